// Repainting skinned controls on the headless desktop: a form of 40 transparent controls over a
// gradient the form paints itself, repainted in full (the form and every control rebuilding its
// buffer from what lies under it, then its body); one control repainted as on hover, on the
// painted form (the form paints its part again under the control) and inside a skinned panel
// (a block copy of the panel's buffer) and on a skinned form (a block copy of its finished
// background); each beside a plain memcpy of the same pixels (the
// floor).
#include "controls/uVaDiroCtrls.h"
#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "forms/uVaDiroForm.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

namespace wt = win::testing;

constexpr int kFormW = 800, kFormH = 600;
constexpr int kCtrlW = 120, kCtrlH = 40;

// Skin-like artwork for the controls' faces: a gradient frame with a translucent edge.
const gfx::TBitmap32& Face() {
    static const gfx::TBitmap32& face = *[] {
        auto* bmp = new gfx::TBitmap32(68, 27);
        gfx::TBitmap32& b = *bmp;
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 68; ++x) {
                const bool edge = x < 2 || y < 2 || x >= 66 || y >= 25;
                b.SetPixel(x, y,
                           gfx::Color32(uint8_t(x * 3), uint8_t(y * 9), 200, edge ? 96 : 160));
            }
        b.SetDrawMode(gfx::TDrawMode::dmBlend);
        b.SetCombineMode(gfx::TCombineMode::cmMerge);
        return bmp;
    }();
    return face;
}

// A transparent control whose body is a nine-block stretch of the face over its background.
class TFaceControl : public vadiro::TVaDiroCustomControl {
public:
    explicit TFaceControl(vcl::TComponent* AOwner) : TVaDiroCustomControl(AOwner) {}

protected:
    void DrawBody(gfx::TBitmap32& Bitmap) override { vadiro::StretchBitmap(Face(), Bitmap, false); }
};

// A shown form painting a gradient over its whole client area.
struct TScene {
    std::unique_ptr<vcl::TForm> Form;
    std::vector<TFaceControl*> Controls;
    TFaceControl* Panel = nullptr;
    TFaceControl* InPanel = nullptr;

    enum TKind { kPainted, kPanel, kSkinned };
    explicit TScene(TKind Kind) {
        const bool WithPanel = Kind == kPanel;
        wt::ResetDesktop();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(0, 0, kFormW, kFormH);
        vcl::TForm* f = Form.get();
        f->OnPaint = [f](vcl::TObject*) {
            vadiro::FillGradient(*f->Canvas(), 0x0000C0, 0xC08000, f->ClientRect(), true);
        };
        if (Kind == kSkinned) new vadiro::TVaDiroForm(f);
        if (WithPanel) {
            Panel = new TFaceControl(f);
            Panel->SetParent(f);
            Panel->SetBounds(100, 100, 400, 300);
            InPanel = new TFaceControl(f);
            InPanel->SetParent(Panel);
            InPanel->SetBounds(40, 40, kCtrlW, kCtrlH);
        } else {
            for (int i = 0; i < 40; ++i) {
                auto* c = new TFaceControl(f);
                c->SetParent(f);
                c->SetBounds(20 + (i % 5) * 155, 20 + (i / 5) * 70, kCtrlW, kCtrlH);
                Controls.push_back(c);
            }
        }
        f->Show();
        wt::ProcessMessages();
        wt::AdvanceTime(40); // a skinned form turns opaque after its first showing
        wt::ProcessMessages();
    }
    ~TScene() {
        Form.reset();
        wt::ResetDesktop();
    }
};

void BM_FormOf40_FullRepaint(benchmark::State& state) {
    TScene scene(TScene::kPainted);
    for (auto _ : state) {
        scene.Form->Invalidate();
        for (TFaceControl* c : scene.Controls)
            c->Invalidate();
        wt::ProcessMessages();
    }
}

void BM_HoverRepaint_OnPaintedForm(benchmark::State& state) {
    TScene scene(TScene::kPainted);
    TFaceControl* c = scene.Controls[12];
    for (auto _ : state) {
        c->Invalidate();
        wt::ProcessMessages();
    }
}

void BM_HoverRepaint_InSkinnedPanel(benchmark::State& state) {
    TScene scene(TScene::kPanel);
    for (auto _ : state) {
        scene.InPanel->Invalidate();
        wt::ProcessMessages();
    }
}

void BM_HoverRepaint_OnSkinnedForm(benchmark::State& state) {
    TScene scene(TScene::kSkinned);
    TFaceControl* c = scene.Controls[12];
    for (auto _ : state) {
        c->Invalidate();
        wt::ProcessMessages();
    }
}

void BM_Memcpy(benchmark::State& state, int w, int h) {
    const size_t bytes = size_t(w) * size_t(h) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("BM_FormOf40_FullRepaint/800x600", BM_FormOf40_FullRepaint)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Memcpy/800x600", BM_Memcpy, kFormW, kFormH)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HoverRepaint_OnPaintedForm/120x40",
                                 BM_HoverRepaint_OnPaintedForm)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HoverRepaint_InSkinnedPanel/120x40",
                                 BM_HoverRepaint_InSkinnedPanel)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HoverRepaint_OnSkinnedForm/120x40",
                                 BM_HoverRepaint_OnSkinnedForm)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Memcpy/120x40", BM_Memcpy, kCtrlW, kCtrlH)
        ->Unit(benchmark::kMicrosecond);
    bench_support::RegisterRatio("form of 40 full repaint / memcpy of the form",
                                 "BM_FormOf40_FullRepaint/800x600", "BM_Memcpy/800x600");
    bench_support::RegisterRatio("hover repaint on the painted form / memcpy of the control",
                                 "BM_HoverRepaint_OnPaintedForm/120x40", "BM_Memcpy/120x40");
    bench_support::RegisterRatio("hover repaint in a skinned panel / memcpy of the control",
                                 "BM_HoverRepaint_InSkinnedPanel/120x40", "BM_Memcpy/120x40");
    bench_support::RegisterRatio("hover repaint on a skinned form / memcpy of the control",
                                 "BM_HoverRepaint_OnSkinnedForm/120x40", "BM_Memcpy/120x40");
    return true;
}();

} // namespace
