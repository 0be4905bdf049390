// The eight-pass transfer, the uniform resize and a linear stretched draw by 1.5, on a button
// strip and on a full-HD picture, beside cairo scaling the same picture bilinearly (the peer)
// and a plain memcpy of the destination's bytes (the floor).
#include "core/uGR32_Png.h"
#include "platform/gfx/PixelKernels.h"
#include "platform/gfx/Transform.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <vector>

namespace {

// A picture with colour and alpha gradients and a few hard edges, like skin artwork.
void MakePicture(gfx::TBitmap32& bmp, int w, int h) {
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha is 255 on every third cell of a 7 x 5 grid, which gives hard edges; elsewhere
            // it climbs with x from 64 towards 254. For a 340-wide strip, (0, 0) is opaque, while
            // (7, 0) lies in cell 1 and gets 64 + 7 * 191 / 340 = 67.
            uint8_t a = (x / 7 + y / 5) % 3 == 0 ? 255 : uint8_t(64 + (x * 191) / w);
            bmp.SetPixel(x, y,
                         gfx::Color32(uint8_t(x * 255 / w), uint8_t(y * 255 / h),
                                      uint8_t((x ^ y) & 0xFF), a));
        }
    bmp.SetDrawMode(gfx::TDrawMode::dmBlend);
}

void BM_ResizeBitmap32(benchmark::State& state, int w, int h) {
    gfx::TBitmap32 src, dst;
    MakePicture(src, w, h);
    for (auto _ : state) {
        // dst starts empty and is never sized here, so any sizing happens inside ResizeBitmap32
        // and falls within the timing.
        vadiro::ResizeBitmap32(src, dst, 1.5f);
        benchmark::DoNotOptimize(dst.Bits());
    }
}

void BM_EightPassTransfer(benchmark::State& state, int w, int h) {
    gfx::TBitmap32 src, dst;
    MakePicture(src, w, h);
    gfx::TAffineTransformation t;
    // The transform covers the whole source rectangle scaled by 1.5, so a 340 x 27 strip spans 510
    // x 40.5 destination pixels.
    t.SrcRect = src.BoundsRect();
    t.Scale(1.5);
    for (auto _ : state) {
        // Shrinking to 0 x 0 first means the next SetSize never receives the size the bitmap
        // already has. The destination is therefore set up again on every iteration, and that cost
        // is timed with the transfer. For the strip it is 510 x 40 in integer arithmetic.
        dst.SetSize(0, 0);
        dst.SetSize(w * 3 / 2, h * 3 / 2);
        vadiro::EightPassTransfer(dst, src, t);
        benchmark::DoNotOptimize(dst.Bits());
    }
}

// A stretched draw by 1.5 through the linear resampler, blended once onto what is there.
void BM_DrawLinear(benchmark::State& state, int w, int h) {
    // The destination is w * 3 / 2 by h * 3 / 2 in integer arithmetic: 510 x 40 for the strip and
    // 2880 x 1620 for the picture.
    gfx::TBitmap32 src, dst(w * 3 / 2, h * 3 / 2);
    MakePicture(src, w, h);
    src.SetResampler(std::make_unique<gfx::TLinearResampler>());
    // The destination is cleared once, outside the loop, so from the second iteration each Draw
    // lands on the previous result rather than on the plain colour.
    dst.Clear(0xFF336699);
    for (auto _ : state) {
        // Draws the whole source rectangle into the whole destination rectangle, a 1.5 stretch in
        // both directions.
        dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
        benchmark::DoNotOptimize(dst.Bits());
    }
}

// The same work through the SSE2 forms alone, as on a processor without AVX2.
void AtSse2(benchmark::State& state, int w, int h, void (*work)(benchmark::State&, int, int)) {
    // Plain has no SIMD forms to pin, so the run is reported as skipped and its timed loop never
    // runs.
    if (gfx::detail::SupportedSimdLevel() == gfx::detail::TSimdLevel::Plain) {
        state.SkipWithError("no SSE2 forms on this processor");
        return;
    }
    // The SIMD level is process-wide. It is pinned only for this call and then put back to the
    // highest supported level, so benchmarks that run afterwards use the full level again.
    gfx::detail::SetSimdLevel(gfx::detail::TSimdLevel::SSE2);
    work(state, w, h);
    gfx::detail::SetSimdLevel(gfx::detail::SupportedSimdLevel());
}

// The same work through the AVX2 forms, as on a processor without AVX-512.
void AtAvx2(benchmark::State& state, int w, int h, void (*work)(benchmark::State&, int, int)) {
    // The levels are compared as integers, by their order in the enumeration. Any supported level
    // below AVX2, SSE2 included, skips the run.
    if (int(gfx::detail::SupportedSimdLevel()) < int(gfx::detail::TSimdLevel::AVX2)) {
        state.SkipWithError("no AVX2 forms on this processor");
        return;
    }
    // Pins AVX2 even where a higher level is supported, then restores the supported level
    // afterwards, just as AtSse2 does.
    gfx::detail::SetSimdLevel(gfx::detail::TSimdLevel::AVX2);
    work(state, w, h);
    gfx::detail::SetSimdLevel(gfx::detail::SupportedSimdLevel());
}

// Each wrapper has the (state, w, h) shape that BENCHMARK_CAPTURE calls with, and forwards to the
// plain benchmark at a pinned level.
void BM_ResizeBitmap32Avx2(benchmark::State& state, int w, int h) {
    AtAvx2(state, w, h, BM_ResizeBitmap32);
}

void BM_DrawLinearAvx2(benchmark::State& state, int w, int h) {
    AtAvx2(state, w, h, BM_DrawLinear);
}

void BM_ResizeBitmap32Sse2(benchmark::State& state, int w, int h) {
    AtSse2(state, w, h, BM_ResizeBitmap32);
}

void BM_EightPassTransferSse2(benchmark::State& state, int w, int h) {
    AtSse2(state, w, h, BM_EightPassTransfer);
}

void BM_DrawLinearSse2(benchmark::State& state, int w, int h) {
    AtSse2(state, w, h, BM_DrawLinear);
}

void BM_CairoBilinearScale(benchmark::State& state, int w, int h) {
    gfx::TBitmap32 pic;
    MakePicture(pic, w, h);
    // cairo works premultiplied; the conversion is set-up, not part of the timing.
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Rows are addressed through the surface's stride, which can be larger than w * 4.
    unsigned char* data = cairo_image_surface_get_data(src);
    const int stride = cairo_image_surface_get_stride(src);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            gfx::TColor32 c = pic.Pixel(x, y);
            unsigned a = gfx::AlphaComponent(c);
            // Each colour channel is multiplied by alpha and divided by 255, truncating: red 200
            // at alpha 64 becomes 200 * 64 / 255 = 50. Alpha goes in the top byte and blue in the
            // low byte.
            row[x] = (a << 24) | ((gfx::RedComponent(c) * a / 255) << 16) |
                     ((gfx::GreenComponent(c) * a / 255) << 8) | (gfx::BlueComponent(c) * a / 255);
        }
    }
    // Tells cairo its pixel data was written directly, before the surface is used as a source.
    cairo_surface_mark_dirty(src);
    // This rounds up, unlike the w * 3 / 2 of the other destinations. For example, 27 rows give 41
    // here against 40 there, while 1080 gives 1620 in both.
    const int dw = (w * 3 + 1) / 2, dh = (h * 3 + 1) / 2;
    for (auto _ : state) {
        // A fresh, transparent surface and its context are made and destroyed inside the loop, so
        // their creation is timed along with the paint.
        cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dw, dh);
        cairo_t* cr = cairo_create(dst);
        // The scale is set before the source, so the pattern is locked to the 1.5 user space, and
        // the 340 x 27 source covers 510 x 40.5 of the 510 x 41 surface.
        cairo_scale(cr, 1.5, 1.5);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Flushing completes cairo's drawing into the surface before its data pointer is handed to
        // DoNotOptimize.
        cairo_surface_flush(dst);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(dst));
        cairo_surface_destroy(dst);
    }
    cairo_surface_destroy(src);
}

// An affine transfer (turned by 10 degrees and enlarged by 1.5 about the picture's centre)
// through the linear resampler with transparent edges, blended onto an opaque background.
void BM_AffineTransfer(benchmark::State& state, int w, int h) {
    gfx::TBitmap32 src, dst(w * 3 / 2, h * 3 / 2);
    MakePicture(src, w, h);
    src.SetResampler(
        std::make_unique<gfx::TLinearResampler>(gfx::TPixelAccessMode::pamTransparentEdge));
    gfx::TAffineTransformation t;
    t.SrcRect = src.BoundsRect();
    // -w/2, -h/2 is minus the source centre, and w * 0.75, h * 0.75 is the centre of a destination
    // 1.5 times the source size. For 340 x 27 these are (170, 13.5) and (255, 20.25).
    t.Translate(-w / 2.0, -h / 2.0);
    t.Rotate(10);
    t.Scale(1.5);
    t.Translate(w * 0.75, h * 0.75);
    // The background is filled once, so every Transform after the first lands on the previous
    // result.
    dst.Clear(0xFF336699);
    for (auto _ : state) {
        gfx::Transform(dst, src, t);
        benchmark::DoNotOptimize(dst.Bits());
    }
}

// The same turn and scale in cairo, bilinear, painted over an opaque background.
void BM_CairoAffine(benchmark::State& state, int w, int h) {
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    gfx::TBitmap32 pic;
    MakePicture(pic, w, h);
    unsigned char* data = cairo_image_surface_get_data(src);
    const int stride = cairo_image_surface_get_stride(src);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            gfx::TColor32 c = pic.Pixel(x, y);
            unsigned a = gfx::AlphaComponent(c);
            row[x] = (a << 24) | ((gfx::RedComponent(c) * a / 255) << 16) |
                     ((gfx::GreenComponent(c) * a / 255) << 8) | (gfx::BlueComponent(c) * a / 255);
        }
    }
    cairo_surface_mark_dirty(src);
    // This destination is w * 3 / 2 by h * 3 / 2, the same size as the gfx transfer's, and is
    // painted opaque once before the loop.
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * 3 / 2, h * 3 / 2);
    cairo_t* cr = cairo_create(dst);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_paint(cr);
    // cairo applies the last transform first to source points, so these calls read bottom up. The
    // source centre moves to the origin, is rotated, is scaled by 1.5, and is then moved to
    // (0.75w, 0.75h), the same chain of steps as t.
    cairo_translate(cr, w * 0.75, h * 0.75);
    cairo_scale(cr, 1.5, 1.5);
    // The angle is given in radians and negated: -10 degrees is about -0.1745.
    cairo_rotate(cr, -10 * 3.14159265358979 / 180);
    cairo_translate(cr, -w / 2.0, -h / 2.0);
    // The source is set after the transforms, so its pattern keeps the whole chain; the loop only
    // repaints.
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    for (auto _ : state) {
        cairo_paint(cr);
        cairo_surface_flush(dst);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(dst));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
}

void BM_Memcpy(benchmark::State& state, int w, int h) {
    // This is 510 * 40 * 4 = 81,600 bytes for the strip and 2880 * 1620 * 4 = 18,662,400 for the
    // picture, matching the destinations the transfers write.
    const size_t bytes = size_t(w * 3 / 2) * size_t(h * 3 / 2) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

// The affine transfer has an AVX2 wrapper but no SSE2 one.
void BM_AffineTransferAvx2(benchmark::State& state, int w, int h) {
    AtAvx2(state, w, h, BM_AffineTransfer);
}

// BENCHMARK_CAPTURE names each run function/label, such as BM_ResizeBitmap32/strip_340x27. The
// strip runs keep the default nanosecond unit.
BENCHMARK_CAPTURE(BM_ResizeBitmap32, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_EightPassTransfer, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_DrawLinear, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_CairoBilinearScale, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_Memcpy, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_AffineTransfer, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_CairoAffine, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_ResizeBitmap32Avx2, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_DrawLinearAvx2, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_AffineTransferAvx2, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_ResizeBitmap32Sse2, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_EightPassTransferSse2, strip_340x27, 340, 27);
BENCHMARK_CAPTURE(BM_DrawLinearSse2, strip_340x27, 340, 27);
// The full-HD runs report in milliseconds, because each takes far longer than a strip.
BENCHMARK_CAPTURE(BM_ResizeBitmap32, picture_1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EightPassTransfer, picture_1920x1080, 1920, 1080)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawLinear, picture_1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CairoBilinearScale, picture_1920x1080, 1920, 1080)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, picture_1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeBitmap32Avx2, picture_1920x1080, 1920, 1080)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawLinearAvx2, picture_1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AffineTransferAvx2, picture_1920x1080, 1920, 1080)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeBitmap32Sse2, picture_1920x1080, 1920, 1080)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EightPassTransferSse2, picture_1920x1080, 1920, 1080)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawLinearSse2, picture_1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AffineTransfer, picture_1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CairoAffine, picture_1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);

const bool kRatios = [] {
    // Both labels are spelled exactly as in the BENCHMARK_CAPTURE lines, because each ratio names
    // its runs as function/label built from them.
    for (const char* size : {"strip_340x27", "picture_1920x1080"}) {
        const std::string s = size;
        bench_support::RegisterRatio("ResizeBitmap32 / cairo bilinear, " + s,
                                     "BM_ResizeBitmap32/" + s, "BM_CairoBilinearScale/" + s);
        bench_support::RegisterRatio("ResizeBitmap32 / memcpy, " + s, "BM_ResizeBitmap32/" + s,
                                     "BM_Memcpy/" + s);
        bench_support::RegisterRatio("linear stretched draw / cairo bilinear, " + s,
                                     "BM_DrawLinear/" + s, "BM_CairoBilinearScale/" + s);
        bench_support::RegisterRatio("affine transfer / cairo affine, " + s,
                                     "BM_AffineTransfer/" + s, "BM_CairoAffine/" + s);
        bench_support::RegisterRatio("affine transfer / memcpy, " + s, "BM_AffineTransfer/" + s,
                                     "BM_Memcpy/" + s);
        bench_support::RegisterRatio("linear stretched draw / memcpy, " + s, "BM_DrawLinear/" + s,
                                     "BM_Memcpy/" + s);
        bench_support::RegisterRatio("eight-pass transfer / memcpy, " + s,
                                     "BM_EightPassTransfer/" + s, "BM_Memcpy/" + s);
        bench_support::RegisterRatio("eight-pass transfer / cairo bilinear, " + s,
                                     "BM_EightPassTransfer/" + s, "BM_CairoBilinearScale/" + s);
        // The pinned-level ratios measure against the same cairo runs as the full-level ones. They
        // cover only the operations that have a wrapper at that level.
        bench_support::RegisterRatio("AVX2 only: ResizeBitmap32 / cairo bilinear, " + s,
                                     "BM_ResizeBitmap32Avx2/" + s, "BM_CairoBilinearScale/" + s);
        bench_support::RegisterRatio("AVX2 only: linear stretched draw / cairo bilinear, " + s,
                                     "BM_DrawLinearAvx2/" + s, "BM_CairoBilinearScale/" + s);
        bench_support::RegisterRatio("AVX2 only: affine transfer / cairo affine, " + s,
                                     "BM_AffineTransferAvx2/" + s, "BM_CairoAffine/" + s);
        bench_support::RegisterRatio("SSE2 only: ResizeBitmap32 / cairo bilinear, " + s,
                                     "BM_ResizeBitmap32Sse2/" + s, "BM_CairoBilinearScale/" + s);
        bench_support::RegisterRatio("SSE2 only: linear stretched draw / cairo bilinear, " + s,
                                     "BM_DrawLinearSse2/" + s, "BM_CairoBilinearScale/" + s);
        bench_support::RegisterRatio("SSE2 only: eight-pass transfer / cairo bilinear, " + s,
                                     "BM_EightPassTransferSse2/" + s, "BM_CairoBilinearScale/" + s);
    }
    return true;
}();

} // namespace
