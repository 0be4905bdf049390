// Repainting a skinned 1024 x 768 form on the headless desktop: everything (frame and client,
// through the window system's paint cycle) and the frame alone, beside a memcpy of as many
// pixels (the floor) and cairo painting the same nine-piece frame from the same backgrounds
// (the peer: the title band, the left, right and bottom strips and the client area filled
// from their sources, then the frame lines blended over them).
#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroForm.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kW = 1024, kH = 768;
constexpr int kT = 27, kF = 2, kG = 168;

// The skinned form every benchmark of ours paints, shown and settled.
struct TScene {
    vcl::TForm* Form = nullptr;
    vadiro::TVaDiroForm* Skin = nullptr;
    TScene() {
        win::testing::ResetDesktop();
        Form = new vcl::TForm(nullptr);
        Form->SetBounds(50, 50, kW, kH);
        Skin = new vadiro::TVaDiroForm(Form);
        Form->Show();
        win::testing::ProcessMessages();
        win::testing::AdvanceTime(50);
        win::testing::ProcessMessages();
    }
    ~TScene() {
        delete Form;
        win::testing::ResetDesktop();
    }
};

void BM_FormRepaintAll(benchmark::State& state) {
    TScene s;
    win::HWND h = s.Form->Handle();
    for (auto _ : state) {
        win::RedrawWindow(h, nullptr, nullptr,
                          win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
        benchmark::ClobberMemory();
    }
}

void BM_FormRepaintFrame(benchmark::State& state) {
    TScene s;
    for (auto _ : state) {
        s.Skin->InvalidateNC();
        benchmark::ClobberMemory();
    }
}

void BM_Memcpy(benchmark::State& state, size_t Pixels) {
    std::vector<uint32_t> a(Pixels, 1), b(Pixels);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), Pixels * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

// The colour style's backgrounds as cairo surfaces: the gradient strip (title colour into the
// body colour over kG rows) and the body in the body colour below it.
cairo_surface_t* MakeBackground(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        const int g = std::min(y, kG);
        const uint32_t r = uint32_t(70 + (225 - 70) * g / kG);
        const uint32_t gr = uint32_t(196 + (236 - 196) * g / kG);
        const uint32_t b = uint32_t(255 + (242 - 255) * g / kG);
        const uint32_t px = 0xFF000000u | (r << 16) | (gr << 8) | b;
        for (int x = 0; x < w; ++x)
            row[x] = px;
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// cairo paints the pieces of the window from the background (SOURCE) and strokes the outer
// and inner frame lines (OVER), into a window-sized surface; with Client the client area too.
void BM_CairoFrame(benchmark::State& state, bool Client) {
    cairo_surface_t* bg = MakeBackground(kW + 10, kH + 10);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    struct TPiece {
        int X, Y, W, H;
    };
    std::vector<TPiece> pieces = {{0, 0, kW, kT},
                                  {0, kT, kF, kH - kT - kF},
                                  {kW - kF, kT, kF, kH - kT - kF},
                                  {0, kH - kF, kW, kF}};
    if (Client) pieces.push_back({kF, kT, kW - 2 * kF, kH - kT - kF});
    for (auto _ : state) {
        cairo_t* cr = cairo_create(dst);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, bg, 0, 0);
        for (const TPiece& p : pieces)
            cairo_rectangle(cr, p.X, p.Y, p.W, p.H);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 0, 0, 0, 128 / 255.0);
        cairo_rectangle(cr, 0.5, 0.5, kW - 1, kH - 1);
        cairo_stroke(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 176 / 255.0);
        cairo_rectangle(cr, 1.5, 1.5, kW - 3, kH - 3);
        cairo_stroke(cr);
        cairo_destroy(cr);
        cairo_surface_flush(dst);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(dst));
    }
    cairo_surface_destroy(dst);
    cairo_surface_destroy(bg);
}

const bool kRegistered = [] {
    const size_t all = size_t(kW) * kH;
    const size_t frame = size_t(kW) * kT + 2 * size_t(kF) * (kH - kT - kF) + size_t(kW) * kF;
    benchmark::RegisterBenchmark("BM_FormRepaintAll/1024x768", BM_FormRepaintAll)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_CairoFrame/all/1024x768", BM_CairoFrame, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Memcpy/all/1024x768", BM_Memcpy, all)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FormRepaintFrame/1024x768", BM_FormRepaintFrame)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_CairoFrame/frame/1024x768", BM_CairoFrame, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Memcpy/frame/1024x768", BM_Memcpy, frame)
        ->Unit(benchmark::kMicrosecond);
    bench_support::RegisterRatio("full repaint / cairo", "BM_FormRepaintAll/1024x768",
                                 "BM_CairoFrame/all/1024x768");
    bench_support::RegisterRatio("full repaint / memcpy", "BM_FormRepaintAll/1024x768",
                                 "BM_Memcpy/all/1024x768");
    bench_support::RegisterRatio("frame repaint / cairo", "BM_FormRepaintFrame/1024x768",
                                 "BM_CairoFrame/frame/1024x768");
    bench_support::RegisterRatio("frame repaint / memcpy", "BM_FormRepaintFrame/1024x768",
                                 "BM_Memcpy/frame/1024x768");
    return true;
}();

} // namespace
