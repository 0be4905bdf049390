// The nine-block stretch of skin images: a 35 x 35 border into 800 x 600 and a 68 x 27 frame of
// the button strip into 200 x 40, with Blend (pieces copied) and without (pieces drawn over
// what is there), beside cairo painting the same nine scaled pieces (the peer) and a plain
// memcpy of the destination's bytes (the floor). Cutting the strip into its five frames is
// measured as well.
#include "core/uKvGr32Lib.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <vector>

namespace {

// Skin-like artwork: colour gradients, a translucent edge band and a few hard lines.
void MakePicture(gfx::TBitmap32& bmp, int w, int h) {
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            const uint8_t a = edge ? uint8_t(96 + (x + y) % 64) : 255;
            bmp.SetPixel(x, y,
                         gfx::Color32(uint8_t(x * 255 / w), uint8_t(y * 255 / h),
                                      uint8_t((x * 7) ^ (y * 3)), a));
        }
    bmp.SetDrawMode(gfx::TDrawMode::dmBlend);
}

struct TCase {
    const char* Name;
    int SW, SH, DW, DH;
};
constexpr TCase kCases[] = {{"border_35x35_to_800x600", 35, 35, 800, 600},
                            {"button_68x27_to_200x40", 68, 27, 200, 40}};

// The source of a case: the border picture, or frame 0 of the 340 x 27 button strip.
void MakeSource(const TCase& c, gfx::TBitmap32& src) {
    if (c.SW == 68) {
        vadiro::TVaDiroImage strip;
        MakePicture(strip, 340, 27);
        vadiro::TDynVaDiroImage frames;
        vadiro::SpliteImg(&strip, 5, frames);
        src.Assign(*frames[0]);
    } else {
        MakePicture(src, c.SW, c.SH);
    }
}

void BM_StretchBitmap(benchmark::State& state, TCase c, bool blend) {
    gfx::TBitmap32 src, dest(c.DW, c.DH);
    MakeSource(c, src);
    dest.Clear(0xFF336699);
    for (auto _ : state) {
        vadiro::StretchBitmap(src, dest, blend);
        benchmark::DoNotOptimize(dest.Bits());
    }
}

// cairo paints each of the nine pieces as a rectangle filled from the source surface scaled
// into it (nearest pixel, as the catalogue images are drawn), copied (SOURCE) or composited
// (OVER). cairo works premultiplied; converting the source is set-up, not timed.
void BM_CairoNineBlock(benchmark::State& state, TCase c, bool blend) {
    gfx::TBitmap32 pic;
    MakeSource(c, pic);
    const int sw = pic.Width(), sh = pic.Height();
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    unsigned char* data = cairo_image_surface_get_data(src);
    const int stride = cairo_image_surface_get_stride(src);
    for (int y = 0; y < sh; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < sw; ++x) {
            const gfx::TColor32 p = pic.Pixel(x, y);
            const unsigned a = gfx::AlphaComponent(p);
            row[x] = (a << 24) | ((gfx::RedComponent(p) * a / 255) << 16) |
                     ((gfx::GreenComponent(p) * a / 255) << 8) | (gfx::BlueComponent(p) * a / 255);
        }
    }
    cairo_surface_mark_dirty(src);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.DW, c.DH);
    const int w3 = sw / 3, h3 = sh / 3;
    const int xs[4] = {0, w3, 2 * w3, sw}, ys[4] = {0, h3, 2 * h3, sh};
    const int xd[4] = {0, w3, c.DW - (sw - 2 * w3), c.DW},
              yd[4] = {0, h3, c.DH - (sh - 2 * h3), c.DH};
    for (auto _ : state) {
        cairo_t* cr = cairo_create(dst);
        cairo_set_operator(cr, blend ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const double dw = xd[i + 1] - xd[i], dh = yd[j + 1] - yd[j];
                cairo_pattern_t* pat = cairo_pattern_create_for_surface(src);
                cairo_matrix_t m;
                // Pattern space is source space: destination (x, y) reads source
                // xs + (x - xd) * sourceWidth / destinationWidth.
                cairo_matrix_init_translate(&m, xs[i], ys[j]);
                cairo_matrix_scale(&m, (xs[i + 1] - xs[i]) / dw, (ys[j + 1] - ys[j]) / dh);
                cairo_matrix_translate(&m, -xd[i], -yd[j]);
                cairo_pattern_set_matrix(pat, &m);
                cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
                cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
                cairo_set_source(cr, pat);
                cairo_rectangle(cr, xd[i], yd[j], dw, dh);
                cairo_fill(cr);
                cairo_pattern_destroy(pat);
            }
        cairo_destroy(cr);
        cairo_surface_flush(dst);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(dst));
    }
    cairo_surface_destroy(dst);
    cairo_surface_destroy(src);
}

void BM_Memcpy(benchmark::State& state, TCase c) {
    const size_t bytes = size_t(c.DW) * size_t(c.DH) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

void BM_SpliteImg(benchmark::State& state) {
    vadiro::TVaDiroImage strip;
    MakePicture(strip, 340, 27);
    vadiro::TDynVaDiroImage frames;
    for (auto _ : state) {
        vadiro::SpliteImg(&strip, 5, frames);
        benchmark::DoNotOptimize(frames.data());
    }
}

const bool kRegistered = [] {
    for (const TCase& c : kCases) {
        const std::string n = c.Name;
        benchmark::RegisterBenchmark(("BM_StretchBitmap_Blend/" + n).c_str(), BM_StretchBitmap, c,
                                     true);
        benchmark::RegisterBenchmark(("BM_CairoNineBlock_Source/" + n).c_str(), BM_CairoNineBlock,
                                     c, true);
        benchmark::RegisterBenchmark(("BM_StretchBitmap_Draw/" + n).c_str(), BM_StretchBitmap, c,
                                     false);
        benchmark::RegisterBenchmark(("BM_CairoNineBlock_Over/" + n).c_str(), BM_CairoNineBlock, c,
                                     false);
        benchmark::RegisterBenchmark(("BM_Memcpy/" + n).c_str(), BM_Memcpy, c);
        bench_support::RegisterRatio("StretchBitmap Blend / cairo SOURCE, " + n,
                                     "BM_StretchBitmap_Blend/" + n,
                                     "BM_CairoNineBlock_Source/" + n);
        bench_support::RegisterRatio("StretchBitmap no Blend / cairo OVER, " + n,
                                     "BM_StretchBitmap_Draw/" + n, "BM_CairoNineBlock_Over/" + n);
        bench_support::RegisterRatio("StretchBitmap Blend / memcpy, " + n,
                                     "BM_StretchBitmap_Blend/" + n, "BM_Memcpy/" + n);
        bench_support::RegisterRatio("StretchBitmap no Blend / memcpy, " + n,
                                     "BM_StretchBitmap_Draw/" + n, "BM_Memcpy/" + n);
    }
    benchmark::RegisterBenchmark("BM_SpliteImg/strip_340x27_5_frames", BM_SpliteImg);
    return true;
}();

} // namespace
