// The window system's message loop and the antialiased path fill (layered composition has a
// benchmark of its own, bench_layered). A million posted messages taken off the queue and
// dispatched to a window procedure, beside the same messages through a plain deque and a direct
// call (the floor of any queue) and a memcpy of as many messages; filling a flower of curves on a
// 256 x 256 opaque image, beside cairo filling the same path on its own surface and a memcpy of
// the image.
#include "platform/gfx/VectorPath.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/Windows.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace {

using namespace win;

constexpr int kMessages = 1000000, kBatch = 1000;
long gCount = 0;

LRESULT CountProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) {
        gCount += long(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void BM_MessageDispatch(benchmark::State& state) {
    testing::ResetDesktop();
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.lpfnWndProc = CountProc;
        wc.lpszClassName = "BenchCount";
        RegisterClass(wc);
        registered = true;
    }
    HWND hwnd =
        CreateWindowEx(0, "BenchCount", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr);
    // Whatever creating the window queued goes first.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    for (auto _ : state) {
        // Posted in batches, as a busy program posts and drains.
        for (int done = 0; done < kMessages; done += kBatch) {
            for (int i = 0; i < kBatch; ++i)
                PostMessage(hwnd, WM_APP, 1, 0);
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
        }
        benchmark::DoNotOptimize(gCount);
    }
    DestroyWindow(hwnd);
    testing::ResetDesktop();
}

void BM_DequeDispatch(benchmark::State& state) {
    std::deque<MSG> queue;
    WNDPROC proc = CountProc;
    benchmark::DoNotOptimize(proc);
    for (auto _ : state) {
        for (int done = 0; done < kMessages; done += kBatch) {
            for (int i = 0; i < kBatch; ++i) {
                MSG m;
                m.message = WM_APP;
                m.wParam = 1;
                queue.push_back(m);
            }
            while (!queue.empty()) {
                const MSG m = queue.front();
                queue.pop_front();
                proc(m.hwnd, m.message, m.wParam, m.lParam);
            }
        }
        benchmark::DoNotOptimize(gCount);
    }
}

void BM_MemcpyMessages(benchmark::State& state) {
    std::vector<MSG> a(kMessages), b(kMessages);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(MSG));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

// A flower of eight petals drawn as cubic curves around (128, 128).
template <class F> void Flower(F&& curveTo) {
    const double pi = 3.14159265358979;
    for (int k = 0; k < 8; ++k) {
        const double a0 = k * pi / 4, a1 = (k + 1) * pi / 4;
        const auto at = [](double a, double r) {
            return gfx::TFloatPoint{128 + r * std::cos(a), 128 + r * std::sin(a)};
        };
        curveTo(at(a0 + 0.1, 150), at(a1 - 0.1, 150), at(a1, 40));
    }
}

gfx::TVectorPath FlowerPath() {
    gfx::TVectorPath path;
    path.MoveTo({128 + 40, 128});
    Flower([&](gfx::TFloatPoint c1, gfx::TFloatPoint c2, gfx::TFloatPoint p) {
        path.CurveTo(c1, c2, p);
    });
    path.ClosePath();
    return path;
}

void BM_FillPath(benchmark::State& state) {
    gfx::TBitmap32 bmp(256, 256);
    bmp.Clear(0xFFF0F0F0);
    const gfx::TVectorPath path = FlowerPath();
    for (auto _ : state) {
        gfx::FillPath(bmp, path, 0xC0336699, gfx::TFillRule::frNonZero);
        benchmark::DoNotOptimize(bmp.Bits());
    }
}

void BM_CairoFillPath(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 0.75);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        cairo_move_to(cr, 128 + 40, 128);
        Flower([&](gfx::TFloatPoint c1, gfx::TFloatPoint c2, gfx::TFloatPoint p) {
            cairo_curve_to(cr, c1.X, c1.Y, c2.X, c2.Y, p.X, p.Y);
        });
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_MemcpyImage(benchmark::State& state) {
    std::vector<uint32_t> a(256 * 256, 1), b(256 * 256);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_MessageDispatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DequeDispatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyMessages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoFillPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMicrosecond);

const bool kRatios = [] {
    bench_support::RegisterRatio("1M messages / deque and call", "BM_MessageDispatch",
                                 "BM_DequeDispatch");
    bench_support::RegisterRatio("1M messages / memcpy", "BM_MessageDispatch", "BM_MemcpyMessages");
    bench_support::RegisterRatio("path fill / cairo fill, 256x256", "BM_FillPath",
                                 "BM_CairoFillPath");
    bench_support::RegisterRatio("path fill / memcpy, 256x256", "BM_FillPath", "BM_MemcpyImage");
    return true;
}();

} // namespace
