/*
 * Builds the panels corner in two halves: a gradient panel 236 pixels wide carrying a translucent
 * panel, a border panel and a set of two-state controls, then the same kinds of controls straight
 * on Parent from X + 246. Make constructs each control with Parent, parents it and sets its
 * bounds. AddTwoStateControls runs once per half, with white text on the picture and black on the
 * form. Hot, focused and pressed looks are forced without a mouse: Hover sends CM_MOUSEENTER,
 * UpdateFrame is called directly on border panels, and TPressedSwitch sets the inherited
 * mouse-down flag in its constructor.
 */
#include "examples/gallery/ShowcasePanels.h"

#include "controls/uVaDiroCheckBox.h"
#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"
#include "controls/uVaDiroRadioBox.h"
#include "controls/uVaDiroSwitchButton.h"

#include <string>

using namespace vadiro;

namespace gallery {

namespace {

// A switch that shows its pressed frame, as it does while the mouse button is held on it.
class TPressedSwitch : public TVaDiroSwitchButton {
public:
    // The flag is set once at construction, before the switch is parented or shown, and nothing
    // here clears it.
    explicit TPressedSwitch(vcl::TComponent* AOwner) : TVaDiroSwitchButton(AOwner) {
        FMouseDown = true;
    }
};

// Parent is passed both to the constructor and to SetParent; callers apply their settings after
// the bounds.
template <class T> T* Make(vcl::TWinControl* Parent, int X, int Y, int W, int H) {
    auto* c = new T(Parent);
    c->SetParent(Parent);
    c->SetBounds(X, Y, W, H);
    return c;
}

// Shows the control as under the mouse.
void Hover(vcl::TControl* C) {
    // Only the enter message is sent; no matching leave follows.
    C->Perform(vcl::CM_MOUSEENTER, 0, 0);
}

// A bold label; with Glow, its light is switched on in 0x5A3A1A. The caption is set after the font
// and light.
TVaDiroLabel* Heading(vcl::TWinControl* Parent, int X, int Y, const std::string& Text,
                      gfx::TColor Color, bool Glow) {
    auto* l = Make<TVaDiroLabel>(Parent, X, Y, 10, 10);
    l->Font()->SetStyle(vcl::TFontStyles{vcl::TFontStyle::fsBold});
    l->Font()->SetColor(Color);
    if (Glow) {
        l->Light()->SetColor(0x5A3A1A);
        l->Light()->SetActive(true);
    }
    l->SetCaption(Text);
    return l;
}

// Check boxes, radio boxes and switches in their states, in two columns from (X, Y).
void AddTwoStateControls(vcl::TWinControl* Parent, int X, int Y, gfx::TColor Text) {
    struct Box {
        const char* Caption;
        bool Checked, Hot, Disabled;
    };
    const Box checks[] = {{"Normal", false, false, false},
                          {"Hot", false, true, false},
                          {"Checked", true, false, false},
                          {"Disabled", true, false, true}};
    // Rows 20 pixels apart, check boxes at X and radio boxes at X + 105; four rows end by Y + 80,
    // so the switches go at Y + 84.
    for (int i = 0; i < 4; ++i) {
        auto* c = Make<TVaDiroCheckBox>(Parent, X, Y + i * 20, 100, 17);
        c->Font()->SetColor(Text);
        c->SetCaption(checks[i].Caption);
        c->SetChecked(checks[i].Checked);
        c->SetEnabled(!checks[i].Disabled);
        if (checks[i].Hot) Hover(c);
    }
    const Box radios[] = {{"Option", false, false, false},
                          {"Hot", false, true, false},
                          {"Selected", true, false, false},
                          {"Disabled", false, false, true}};
    for (int i = 0; i < 4; ++i) {
        auto* r = Make<TVaDiroRadioBox>(Parent, X + 105, Y + i * 20, 100, 17);
        r->Font()->SetColor(Text);
        r->SetCaption(radios[i].Caption);
        r->SetChecked(radios[i].Checked);
        r->SetEnabled(!radios[i].Disabled);
        if (radios[i].Hot) Hover(r);
    }
    // Off, on under the mouse, and held down.
    auto* off = Make<TVaDiroSwitchButton>(Parent, X, Y + 84, 34, 18);
    (void)off;
    // Switches at X, X + 44 and X + 88; the captioned one at X + 130 is 80 wide, ending at X +
    // 210, about the width of both columns.
    auto* on = Make<TVaDiroSwitchButton>(Parent, X + 44, Y + 84, 34, 18);
    on->SetChecked(true);
    Hover(on);
    auto* held = Make<TPressedSwitch>(Parent, X + 88, Y + 84, 34, 18);
    held->SetChecked(true);
    auto* captioned = Make<TVaDiroSwitchButton>(Parent, X + 130, Y + 84, 80, 18);
    captioned->Font()->SetColor(Text);
    // Only the on caption is set, aligned by sbcaRigth, and the switch is checked so that caption
    // is the one in use.
    captioned->SetCaptionON("On");
    captioned->SetCaptionAlign(TKvSwitchButtonCaptionAlign::sbcaRigth);
    captioned->SetCaptionVisible(true);
    captioned->SetChecked(true);
}

} // namespace

void AddPanelsShowcase(vcl::TWinControl* Parent, int X, int Y) {
    // Over a picture: a gradient panel whose children all show it through.
    auto* picture = Make<TVaDiroPanel>(Parent, X, Y, 236, 200);
    picture->SetAlpha(255);
    picture->SetBorderSides(TSides{});
    picture->SetBackgroundFillType(TKvPngFillType::ftGradient);
    picture->SetGradientDirection(TGradientDirection::gdHorizontal);
    picture->SetGradientAlign(TGradientAlign::gaLeft);
    picture->SetGradientSize(100);
    picture->SetGradientStartColor(0x8A4A1E); // deep blue
    picture->SetGradientEndColor(0xC8A040);   // teal
    Heading(picture, 10, 6, "On a picture", gfx::clWhite, true);

    // Alpha 110 lets the gradient show through the panel body, with the border at 160.
    auto* glass = Make<TVaDiroPanel>(picture, 10, 28, 100, 52);
    glass->SetAlpha(110);
    glass->SetBorderAlpha(160);
    glass->Font()->SetColor(gfx::clWhite);
    glass->SetCaption("Translucent");
    glass->SetCaptionVisible(true);

    auto* hot = Make<TVaDiroBorderPanel>(picture, 120, 28, 106, 52);
    // Called with (true, true) for the panel labelled Hot frame; the Focused panel below gets
    // (false, true).
    hot->UpdateFrame(true, true);
    auto* inside = Make<TVaDiroLabel>(hot, 10, 18, 10, 10);
    inside->Font()->SetColor(gfx::clWhite);
    inside->SetCaption("Hot frame");

    AddTwoStateControls(picture, 10, 90, gfx::clWhite);

    // Over the plain parent.
    const int px = X + 246;
    // The second half starts at X + 246: the 236-pixel picture plus a 10-pixel gap.
    Heading(Parent, px + 8, Y + 6, "On the form", 0x404040, false);

    // The three panels of this half step 80 pixels apart, at px, px + 80 and px + 160.
    auto* normal = Make<TVaDiroBorderPanel>(Parent, px, Y + 28, 72, 52);
    auto* l1 = Make<TVaDiroLabel>(normal, 8, 18, 10, 10);
    l1->SetCaption("Normal");
    auto* focused = Make<TVaDiroBorderPanel>(Parent, px + 80, Y + 28, 72, 52);
    focused->UpdateFrame(false, true);
    auto* l2 = Make<TVaDiroLabel>(focused, 8, 18, 10, 10);
    l2->SetCaption("Focused");

    auto* tinted = Make<TVaDiroPanel>(Parent, px + 160, Y + 28, 74, 52);
    tinted->SetColor(0xF7E9D9);
    tinted->SetAlpha(255);
    auto* round = Make<TVaDiroLabel>(tinted, 6, 8, 62, 18);
    round->SetColor(0xD77800); // accent
    round->Font()->SetColor(gfx::clWhite);
    round->SetAlignmentHorizontal(TAlignment::taCenter);
    round->SetAlignmentVertical(TVerticalAlignment::taVerticalCenter);
    round->SetRoundSize(9);
    round->SetRoundBackground(true);
    round->SetBounds(6, 8, 62, 18);
    round->SetCaption("Rounded");
    auto* cut = Make<TVaDiroLabel>(tinted, 6, 30, 62, 17);
    // The caption is meant to outrun the label's 62-pixel width, so that the end ellipsis shows.
    cut->SetEllipsisPosition(TEllipsisPosition::epEndEllipsis);
    cut->SetBounds(6, 30, 62, 17);
    cut->SetCaption("Ellipsis for long text");

    // The same controls as on the picture, moved to px + 8 and drawn in black.
    AddTwoStateControls(Parent, px + 8, Y + 90, gfx::clBlack);
}

} // namespace gallery
