#include "examples/gallery/ShowcasePages.h"

#include "composite/uVaDiroTabs.h"
#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"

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

} // namespace gallery
