// Layered-window composition: a 1024 x 768 window of translucent content over an opaque one of
// the same size, new content handed over with UpdateLayeredWindow each frame. Measured as the
// whole desktop capture (the 1920 x 1080 virtual screen composed) and as the window's own
// composed image (what a screen backend pulls for the window), beside cairo painting the same
// premultiplied content over an opaque surface and a memcpy of the window's pixels.
#include "platform/win/HeadlessBackend.h"
#include "platform/win/Windows.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <vector>

namespace {

using namespace win;

constexpr int kLW = 1024, kLH = 768;

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The two windows, the content and a DC on it; torn down with the desktop.
struct TLayeredScene {
    HWND Back = nullptr, Layer = nullptr;
    gfx::TBitmap32 Content{kLW, kLH};
    HDC Mem = nullptr;

    TLayeredScene() {
        testing::ResetDesktop();
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc;
            wc.lpfnWndProc = PlainProc;
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = "BenchLayered";
            RegisterClass(wc);
            registered = true;
        }
        Back = CreateWindowEx(0, "BenchLayered", "", WS_POPUP | WS_VISIBLE, 0, 0, kLW, kLH, nullptr,
                              0, nullptr, nullptr);
        Layer = CreateWindowEx(WS_EX_LAYERED, "BenchLayered", "", WS_POPUP | WS_VISIBLE, 0, 0, kLW,
                               kLH, nullptr, 0, nullptr, nullptr);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        for (int y = 0; y < kLH; ++y)
            for (int x = 0; x < kLW; ++x)
                Content.SetPixel(x, y, gfx::Color32(uint8_t(x), uint8_t(y), 128, uint8_t(x ^ y)));
        Mem = CreateBitmapDC(&Content);
    }
    ~TLayeredScene() {
        DeleteDC(Mem);
        DestroyWindow(Layer);
        DestroyWindow(Back);
        testing::ResetDesktop();
    }
    void Update() {
        BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        POINT pos{0, 0}, size{kLW, kLH}, src{0, 0};
        UpdateLayeredWindow(Layer, nullptr, &pos, &size, Mem, &src, gfx::clNone, &bf, ULW_ALPHA);
    }
};

// New content handed over and the whole desktop composed, as each frame of a fading or
// shadowed window is in a capture.
void BM_LayeredComposition(benchmark::State& state) {
    TLayeredScene scene;
    gfx::TBitmap32 desktop;
    for (auto _ : state) {
        scene.Update();
        testing::CaptureDesktop(desktop);
        benchmark::DoNotOptimize(desktop.Bits());
    }
}

// New content handed over and the layered window's own image composed.
void BM_LayeredWindowImage(benchmark::State& state) {
    TLayeredScene scene;
    gfx::TBitmap32 image;
    for (auto _ : state) {
        scene.Update();
        ComposeWindowImage(scene.Layer, image);
        benchmark::DoNotOptimize(image.Bits());
    }
}

// The same over in cairo: premultiplied translucent content painted over an opaque surface.
void BM_CairoLayered(benchmark::State& state) {
    cairo_surface_t* content = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kLW, kLH);
    unsigned char* data = cairo_image_surface_get_data(content);
    const int stride = cairo_image_surface_get_stride(content);
    for (int y = 0; y < kLH; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < kLW; ++x) {
            const unsigned a = unsigned(x ^ y) & 0xFF;
            row[x] = a << 24 | ((x & 0xFF) * a / 255) << 16 | ((y & 0xFF) * a / 255) << 8 |
                     (128 * a / 255);
        }
    }
    cairo_surface_mark_dirty(content);
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kLW, kLH);
    cairo_t* cr = cairo_create(screen);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, content, 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(screen);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(screen));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(screen);
    cairo_surface_destroy(content);
}

void BM_MemcpyWindow(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kLW) * kLH, 1), b(size_t(kLW) * kLH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_LayeredComposition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayeredWindowImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLayered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyWindow)->Unit(benchmark::kMillisecond);

const bool kRatios = [] {
    bench_support::RegisterRatio("layered 1024x768 desktop capture / cairo over",
                                 "BM_LayeredComposition", "BM_CairoLayered");
    bench_support::RegisterRatio("layered 1024x768 desktop capture / memcpy",
                                 "BM_LayeredComposition", "BM_MemcpyWindow");
    bench_support::RegisterRatio("layered 1024x768 window image / cairo over",
                                 "BM_LayeredWindowImage", "BM_CairoLayered");
    bench_support::RegisterRatio("layered 1024x768 window image / memcpy", "BM_LayeredWindowImage",
                                 "BM_MemcpyWindow");
    return true;
}();

} // namespace
