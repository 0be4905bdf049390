// Writing a skin picture as PNG, ours beside libpng called directly at the same settings
// (8-bit RGBA, compression level 9, the default filters, no interlace) and a memcpy of the
// picture's bytes.
#include "core/uGR32_Png.h"
#include "platform/gfx/PngImage.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace {

// Gradients with hard edges and alpha, like skin artwork.
void MakePicture(gfx::TBitmap32& bmp, int w, int h) {
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t a = (x / 7 + y / 5) % 3 == 0 ? 255 : uint8_t(64 + (x * 191) / w);
            bmp.SetPixel(x, y,
                         gfx::Color32(uint8_t(x * 255 / w), uint8_t(y * 255 / h),
                                      uint8_t((x ^ y) & 0xFF), a));
        }
}

void BM_SavePng(benchmark::State& state) {
    gfx::TBitmap32 pic;
    MakePicture(pic, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        gfx::TPngImage png;
        vadiro::SaveBitmap32ToPNG(pic, png);
        png.CompressionLevel = 9;
        benchmark::DoNotOptimize(png.SaveToMemory());
    }
}

// libpng's write callback: the io pointer is the vector handed to png_set_write_fn, so each chunk
// libpng emits is appended to that vector and the whole file builds up in memory.
void AppendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output stays in memory, so a flush has nothing to do.
void FlushNothing(png_structp) {}

void BM_LibpngWrite(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    gfx::TBitmap32 pic;
    MakePicture(pic, w, h);
    // The peer is handed bytes in its own order; the conversion is set-up.
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const gfx::TColor32 c = pic.Pixel(x, y);
            // Pixels are packed row after row at four bytes each; for w = 340, the pixel x = 2, y
            // = 1 starts at (340 + 2) * 4 = 1368.
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = gfx::RedComponent(c);
            p[1] = gfx::GreenComponent(c);
            p[2] = gfx::BlueComponent(c);
            p[3] = gfx::AlphaComponent(c);
        }
    // libpng takes one pointer per row into rgba, w * 4 bytes apart, so rgba must stay alive and
    // unchanged while the timed loop runs.
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = rgba.data() + size_t(y) * size_t(w) * 4;
    for (auto _ : state) {
        std::vector<uint8_t> out;
        // The write and info structs are created and destroyed in every iteration, so their set-up
        // and tear-down are timed along with the encoding.
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // On an error libpng jumps back here; the structs are freed, the run is marked failed and
        // the loop ends.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &out, AppendData, FlushNothing);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        // libpng needs this order: the header (IHDR) first, then the rows, then the end of the
        // file.
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Memcpy(benchmark::State& state) {
    // For a 340 x 27 picture this is 340 * 27 * 4 = 36720 bytes.
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

// Each Args pair becomes range(0) and range(1) (width and height) and is added to the name, as in
// "BM_SavePng/340/27".
BENCHMARK(BM_SavePng)->Args({340, 27})->Args({1024, 768})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpngWrite)->Args({340, 27})->Args({1024, 768})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Args({340, 27})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

const bool kRatios = [] {
    // These sizes must match the names that Args produces, or a ratio would refer to a benchmark
    // that does not exist.
    for (const char* size : {"340/27", "1024/768"}) {
        const std::string s = size;
        bench_support::RegisterRatio("PNG write / libpng, " + s, "BM_SavePng/" + s,
                                     "BM_LibpngWrite/" + s);
        bench_support::RegisterRatio("PNG write / memcpy, " + s, "BM_SavePng/" + s,
                                     "BM_Memcpy/" + s);
    }
    return true;
}();

} // namespace
