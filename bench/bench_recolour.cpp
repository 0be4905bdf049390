// Recolouring a full-HD picture by a hue, saturation and lightness shift, and the box blur of
// effect text, beside ImageMagick's -modulate and blur (single-threaded) on the same pictures.
#include "core/uBitmapHelper.h"
#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#if VADIRO_BENCH_WITH_MAGICK
#include <Magick++.h>
#endif

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// Colourful, opaque: every pixel takes part in the shift.
gfx::TColor32 PixelAt(int x, int y, int w, int h) {
    // Each channel is a gradient or a wrapped sum. Red is x * 255 / w, running from 0 to 254
    // across a row (1919 * 255 / 1920 = 254), and green does the same down the picture. Blue is (x
    // + y) & 0xFF, so it repeats every 256 steps. The products stay well inside int, at most 1919
    // * 255 = 489345.
    return gfx::Color32(uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x + y) & 0xFF));
}

void BM_ApplyHSL(benchmark::State& state) {
    // The picture's 2,073,600 pixels are filled once, before the timed loop, so building it is
    // set-up. Each iteration hands the same bitmap to ApplyHSL again.
    gfx::TBitmap32 picture(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            picture.SetPixel(x, y, PixelAt(x, y, kW, kH));
    // Only the recolouring call sits in the timed loop. DoNotOptimize on the pixel pointer keeps
    // its result counted as used.
    for (auto _ : state) {
        vadiro::ApplyHSL(picture, 20, 10, 5);
        benchmark::DoNotOptimize(picture.Bits());
    }
}

// The same on a picture of random colours, nearly all distinct: the worst case for a
// recolouring that works each colour out once.
void BM_ApplyHSL_Noise(benchmark::State& state) {
    gfx::TBitmap32 picture(kW, kH);
    // A fixed seed gives the same noise on every run, so timings compare between runs. Each 32-bit
    // draw becomes one pixel, and the OR forces its top byte to 0xFF.
    std::mt19937 rng(26);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            picture.SetPixel(x, y, gfx::TColor32(rng()) | 0xFF000000u);
    for (auto _ : state) {
        vadiro::ApplyHSL(picture, 20, 10, 5);
        benchmark::DoNotOptimize(picture.Bits());
    }
}

// This uses the same gradient picture and the same three arguments as BM_ApplyHSL, so both
// recolourings share the one memcpy floor.
void BM_GdipHSBAdjustment(benchmark::State& state) {
    gfx::TBitmap32 picture(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            picture.SetPixel(x, y, PixelAt(x, y, kW, kH));
    for (auto _ : state) {
        vadiro::GdipHSBAdjustment(picture, 20, 10, 5);
        benchmark::DoNotOptimize(picture.Bits());
    }
}

// Seeded with 26 like BM_ApplyHSL_Noise, so both recolourings see identical noise.
void BM_GdipHSBAdjustment_Noise(benchmark::State& state) {
    gfx::TBitmap32 picture(kW, kH);
    std::mt19937 rng(26);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            picture.SetPixel(x, y, gfx::TColor32(rng()) | 0xFF000000u);
    for (auto _ : state) {
        vadiro::GdipHSBAdjustment(picture, 20, 10, 5);
        benchmark::DoNotOptimize(picture.Bits());
    }
}

// The floor: copying the picture's bytes.
void BM_Memcpy(benchmark::State& state) {
    // 1920 * 1080 * 4 = 8,294,400 bytes, four bytes per pixel, the size of the picture the
    // recolourings walk.
    const size_t bytes = size_t(kW) * size_t(kH) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        // DoNotOptimize on the destination and ClobberMemory together make the copied bytes count
        // as used, so the compiler cannot drop the memcpy.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

void BM_KvBoxBlur(benchmark::State& state) {
    // Width and height come from the Args pairs registered below: 200 x 30 and the full 1920 x
    // 1080.
    const int w = int(state.range(0)), h = int(state.range(1));
    vcl::TBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.ScanLine(y)[x] = PixelAt(x, y, w, h);
    for (auto _ : state) {
        // Radius 1, two row passes and three column passes: the blur of effect text.
        vadiro::KvBoxBlur(bmp, 1, 2);
        benchmark::DoNotOptimize(bmp.ScanLine(0));
    }
}

BENCHMARK(BM_ApplyHSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyHSL_Noise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdipHSBAdjustment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdipHSBAdjustment_Noise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// The lambda runs during static initialisation, before any benchmark runs. The names it passes
// must match the registered run names exactly.
const bool kRatios = [] {
    bench_support::RegisterRatio("ApplyHSL / memcpy, 1920x1080", "BM_ApplyHSL", "BM_Memcpy");
    bench_support::RegisterRatio("ApplyHSL of noise / memcpy, 1920x1080", "BM_ApplyHSL_Noise",
                                 "BM_Memcpy");
    bench_support::RegisterRatio("GdipHSBAdjustment / memcpy, 1920x1080", "BM_GdipHSBAdjustment",
                                 "BM_Memcpy");
    bench_support::RegisterRatio("GdipHSBAdjustment of noise / memcpy, 1920x1080",
                                 "BM_GdipHSBAdjustment_Noise", "BM_Memcpy");
    return true;
}();
// The two Args pairs name the runs BM_KvBoxBlur/200/30 and BM_KvBoxBlur/1920/1080. The ImageMagick
// ratios below refer to those exact strings.
BENCHMARK(BM_KvBoxBlur)->Args({200, 30})->Args({kW, kH})->Unit(benchmark::kMicrosecond);

#if VADIRO_BENCH_WITH_MAGICK

Magick::Image MagickPicture(int w, int h) {
    // The buffer holds packed 8-bit RGB, three bytes per pixel, no alpha, with rows back to back.
    // For example, pixel (5, 2) of a 200-wide picture starts at byte (2 * 200 + 5) * 3 = 1215.
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const gfx::TColor32 c = PixelAt(x, y, w, h);
            uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = gfx::RedComponent(c);
            p[1] = gfx::GreenComponent(c);
            p[2] = gfx::BlueComponent(c);
        }
    // The "RGB" map and CharPixel tell Magick++ to read the buffer in that layout, one byte per
    // channel.
    return Magick::Image(size_t(w), size_t(h), "RGB", Magick::CharPixel, rgb.data());
}

void BM_MagickModulate(benchmark::State& state) {
    Magick::Image image = MagickPicture(kW, kH);
    for (auto _ : state) {
        // Brightness, saturation and hue in percent, 100 meaning unchanged.
        image.modulate(105, 110, 115);
        benchmark::DoNotOptimize(image.getConstPixels(0, 0, 1, 1));
    }
}

void BM_MagickBlur(benchmark::State& state) {
    // Sized by the same Args pairs as BM_KvBoxBlur, so each blur ratio compares pictures of equal
    // size.
    Magick::Image image = MagickPicture(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // Radius 1 and sigma 1. From the second iteration on, each call blurs the already blurred
        // image.
        image.blur(1, 1);
        benchmark::DoNotOptimize(image.getConstPixels(0, 0, 1, 1));
    }
}

BENCHMARK(BM_MagickModulate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagickBlur)->Args({200, 30})->Args({kW, kH})->Unit(benchmark::kMicrosecond);

const bool kMagick = [] {
    // Runs during static initialisation, so the library is initialised before any benchmark calls
    // MagickPicture.
    Magick::InitializeMagick(nullptr);
    // One thread, as ours runs.
    Magick::ResourceLimits::thread(1);
    bench_support::RegisterRatio("ApplyHSL / ImageMagick -modulate, 1920x1080", "BM_ApplyHSL",
                                 "BM_MagickModulate");
    bench_support::RegisterRatio("ApplyHSL of noise / ImageMagick -modulate, 1920x1080",
                                 "BM_ApplyHSL_Noise", "BM_MagickModulate");
    bench_support::RegisterRatio("GdipHSBAdjustment / ImageMagick -modulate, 1920x1080",
                                 "BM_GdipHSBAdjustment", "BM_MagickModulate");
    bench_support::RegisterRatio("GdipHSBAdjustment of noise / ImageMagick -modulate, 1920x1080",
                                 "BM_GdipHSBAdjustment_Noise", "BM_MagickModulate");
    bench_support::RegisterRatio("KvBoxBlur / ImageMagick blur, 200x30", "BM_KvBoxBlur/200/30",
                                 "BM_MagickBlur/200/30");
    bench_support::RegisterRatio("KvBoxBlur / ImageMagick blur, 1920x1080",
                                 "BM_KvBoxBlur/1920/1080", "BM_MagickBlur/1920/1080");
    return true;
}();

#endif

} // namespace
