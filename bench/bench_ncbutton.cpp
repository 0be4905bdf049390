// Hovering a system button of a skinned 1024 x 768 form on the headless desktop: the cursor
// goes onto the close button and back to the bare title bar, through the window system's
// input and non-client messages. Each change of hover repaints the frame alone; beside it the
// same moves with the whole window repainted at each change (what a control that invalidates
// its whole window would cost), and the moves over the bare title bar alone (the floor).
#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroNCButton.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kW = 1024, kH = 768, kX = 50, kY = 50;

struct TScene {
    vcl::TForm* Form = nullptr;
    vadiro::TVaDiroSystemButton* Close = nullptr;
    TScene() {
        win::testing::ResetDesktop();
        Form = new vcl::TForm(nullptr);
        Form->SetBounds(kX, kY, kW, kH);
        new vadiro::TVaDiroForm(Form);
        auto* min = new vadiro::TVaDiroSystemButton(Form);
        min->SetKind(vadiro::TSystemButtonKind::bkMinimize);
        auto* max = new vadiro::TVaDiroSystemButton(Form);
        max->SetKind(vadiro::TSystemButtonKind::bkMaximize);
        Close = new vadiro::TVaDiroSystemButton(Form);
        Form->Show();
        win::testing::ProcessMessages();
        win::testing::AdvanceTime(50);
        win::testing::ProcessMessages();
    }
    ~TScene() {
        delete Form;
        win::testing::ResetDesktop();
    }
    void Move(int X, int Y) {
        win::testing::MoveMouse(kX + X, kY + Y);
        win::testing::ProcessMessages();
    }
};

// One iteration: onto the close button and off it again (two changes of hover).
void BM_HoverFrameOnly(benchmark::State& state) {
    TScene s;
    for (auto _ : state) {
        s.Move(kW - 20, 8);
        s.Move(kW / 2, 8);
        benchmark::ClobberMemory();
    }
    if (s.Close->State() != vadiro::TNCButtonState::bsNormal) state.SkipWithError("hover stuck");
}

void BM_HoverWholeWindow(benchmark::State& state) {
    TScene s;
    win::HWND h = s.Form->Handle();
    auto repaint = [h] {
        win::RedrawWindow(h, nullptr, nullptr,
                          win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
    };
    for (auto _ : state) {
        s.Move(kW - 20, 8);
        repaint();
        s.Move(kW / 2, 8);
        repaint();
        benchmark::ClobberMemory();
    }
}

// The same two moves, both over the bare title bar: no hover changes, nothing repainted.
void BM_MoveOverTitle(benchmark::State& state) {
    TScene s;
    for (auto _ : state) {
        s.Move(kW / 2 - 40, 8);
        s.Move(kW / 2, 8);
        benchmark::ClobberMemory();
    }
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("BM_HoverFrameOnly/1024x768", BM_HoverFrameOnly)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HoverWholeWindow/1024x768", BM_HoverWholeWindow)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_MoveOverTitle/1024x768", BM_MoveOverTitle)
        ->Unit(benchmark::kMicrosecond);
    bench_support::RegisterRatio("hover, frame only / whole window", "BM_HoverFrameOnly/1024x768",
                                 "BM_HoverWholeWindow/1024x768");
    bench_support::RegisterRatio("hover, frame only / moves alone", "BM_HoverFrameOnly/1024x768",
                                 "BM_MoveOverTitle/1024x768");
    return true;
}();

} // namespace
