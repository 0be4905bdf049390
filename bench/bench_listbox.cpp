// The skinned list box with 100,000 items on the headless desktop: one line scrolled through its
// skinned bar and repainted (list and bar), and a full repaint of the list; each beside the same
// list holding 100 items, so the ratio shows what the item count costs (ideally nothing).
#include "composite/uVaDiroBoxCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

namespace wt = win::testing;

struct TScene {
    std::unique_ptr<vcl::TForm> Form;
    vadiro::TVaDiroListBox* List = nullptr;

    explicit TScene(int Count) {
        wt::ResetDesktop();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 400);
        List = new vadiro::TVaDiroListBox(Form.get());
        List->SetParent(Form.get());
        List->SetBounds(10, 10, 200, 306);
        List->Items()->BeginUpdate();
        for (int i = 0; i < Count; ++i)
            List->Items()->Add("Item " + std::to_string(i));
        List->Items()->EndUpdate();
        Form->Show();
        wt::ProcessMessages();
    }
    ~TScene() {
        Form.reset();
        wt::ResetDesktop();
    }
};

// One line down (or back up at the end) through the bar, then the repaint it causes.
void BM_ScrollLine(benchmark::State& state, int Count) {
    TScene scene(Count);
    vadiro::TVaDiroScrollBar* bar = scene.List->ScrollBar();
    if (!bar) {
        state.SkipWithError("no scroll bar");
        return;
    }
    int step = 1;
    for (auto _ : state) {
        if (bar->Position() >= bar->Max() - bar->PageSize() + 1) step = -1;
        if (bar->Position() <= bar->Min()) step = 1;
        bar->SetPosition(bar->Position() + step);
        wt::ProcessMessages();
    }
}

void BM_Repaint(benchmark::State& state, int Count) {
    TScene scene(Count);
    scene.List->ListBox()->SetTopIndex(Count / 2);
    for (auto _ : state) {
        scene.List->ListBox()->Invalidate();
        wt::ProcessMessages();
    }
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("BM_ScrollLine/100000", BM_ScrollLine, 100000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ScrollLine/100", BM_ScrollLine, 100)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Repaint/100000", BM_Repaint, 100000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Repaint/100", BM_Repaint, 100)->Unit(benchmark::kMicrosecond);
    bench_support::RegisterRatio("scroll a line: 100,000 items / 100 items", "BM_ScrollLine/100000",
                                 "BM_ScrollLine/100");
    bench_support::RegisterRatio("repaint: 100,000 items / 100 items", "BM_Repaint/100000",
                                 "BM_Repaint/100");
    return true;
}();

} // namespace
