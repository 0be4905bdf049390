#include "examples/gallery/ShowcasePages.h"

#include "composite/uVaDiroTabs.h"
#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"
#include "forms/uVaDiroAlphaForm.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"

#include <cstdio>
#include <memory>

#include <string>

using namespace vcl;

namespace gallery {

namespace {

vadiro::TVaDiroLabel* Caption(TWinControl* Parent, int X, int Y, const std::string& Text) {
    auto* l = new vadiro::TVaDiroLabel(Parent);
    l->SetParent(Parent);
    l->SetCaption(Text);
    l->Font()->SetColor(0x505050);
    l->SetLeft(X);
    l->SetTop(Y);
    return l;
}

} // namespace

void AddPagesShowcase(TWinControl* Parent, int X, int Y) {
    auto* pc = new vadiro::TVaDiroPageControl(Parent);
    pc->SetParent(Parent);
    pc->SetBounds(X, Y, 480, 200);
    pc->SetTabWidth(110);
    struct Page {
        const char* Caption;
        TColor Color;
        uint8_t Alpha;
        const char* Text;
    } pages[] = {
        {"General", 0x00FFFFFF, 192, "A sheet tints the control's background with its colour."},
        {"Appearance", 0x00F0D8C0, 160, "This one is bluish, at a lower opacity."},
        {"Advanced", 0x00C0E8D0, 224, "Ctrl+Tab and Ctrl+Shift+Tab page through."},
    };
    for (const Page& p : pages) {
        auto* s = new vadiro::TVaDiroTabSheet(Parent);
        s->SetPageControl(pc);
        s->SetCaption(p.Caption);
        s->SetColor(p.Color);
        s->SetAlpha(p.Alpha);
        Caption(s, 16, 16, p.Text);
        auto* panel = new vadiro::TVaDiroPanel(Parent);
        panel->SetParent(s);
        panel->SetBounds(16, 48, 200, 80);
        panel->SetAlpha(96);
    }
    pc->UpDateTabs();
    pc->SetActivePageIndex(0);
}

int RenderAlphaFormShot(const std::filesystem::path& out) {
    const int margin = 24;
    const gfx::TRect area =
        gfx::Bounds(200 - margin, 160 - margin, 320 + 2 * margin, 220 + 2 * margin);
    auto wallpaper = std::make_unique<TForm>(nullptr);
    wallpaper->SetBorderStyle(TBorderStyle::bsNone);
    wallpaper->SetColor(gfx::TColor(0x00E3DED8));
    wallpaper->SetBounds(area.Left, area.Top, area.Width(), area.Height());
    wallpaper->Show();
    auto form = std::make_unique<TForm>(nullptr);
    auto* alpha = new vadiro::TVaDiroAlphaForm(form.get());
    form->SetBounds(200, 160, 320, 220);
    form->Show();
    // The first picture comes from the alpha form's timer, 50 ms after the form shows.
    win::testing::ProcessMessages();
    win::testing::AdvanceTime(60);
    win::testing::ProcessMessages();
    alpha->Invalidate();
    gfx::TBitmap32 desk, shot(area.Width(), area.Height());
    win::testing::CaptureDesktop(desk);
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x)
            shot.SetPixel(x, y, desk.Pixel(area.Left + x, area.Top + y));
    int rc = 0;
    try {
        win::testing::SaveCapture(shot, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not write %s: %s\n", out.c_str(), e.what());
        rc = 1;
    }
    form.reset();
    wallpaper.reset();
    win::testing::ProcessMessages();
    return rc;
}

} // namespace gallery
