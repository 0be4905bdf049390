#include "examples/gallery/SkinnedForms.h"

#include "examples/gallery/Gallery.h"

#include "core/uKvComm.h"
#include "core/uKvFormSkinVar.h"
#include "forms/uKvFormBorder.h"
#include "resources/uVaDiroRes.h"
#include "resources/uVaDiroResManager.h"

#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace vcl;

namespace gallery {

namespace {

// The caption's left margin and font size at 96 pixels per inch.
constexpr int kCaptionX = 12;
constexpr int kCaptionSize = 10;

void SetCaptionFont(TFont& Font, const TControl* Form) {
    Font.SetName("Segoe UI");
    // In pixels, so that the caption follows the title bar's scale.
    Font.SetHeight(-vadiro::GetDPIScaledPixels(Form, kCaptionSize * 96 / 72));
    Font.SetStyle(TFontStyles{TFontStyle::fsBold});
    Font.SetColor(gfx::clWhite);
}

const TColorScheme kSchemes[] = {
    // The built-in look: a sky-blue title over a pale body.
    {"Sky", 16761926, 15920353, 0, 0, 0},
    // A green title over a pale green body.
    {"Forest", 0x0064A02E, 0x00EBF2E8, 0, 0, 0},
    // The built-in colours turned to coral by the recolouring numbers alone.
    {"Coral (recoloured)", 16761926, 15920353, 170, 10, 0},
};

// The gallery's own shadow: deeper and wider than the built-in skin's, to show the border.
constexpr const char* kShadowID = "GalleryShadow";
// How far the shadow reaches out of the form on each side.
constexpr int kShadowSize = 14;

// A shadow image for the border's nine-block stretch: the form's place in the middle, dark
// under the form and fading out over kShadowSize pixels around it. The corner blocks (a third
// of each side) hold the whole fade, so it keeps its width at any form size.
void AddShadowImage() {
    vadiro::TVaDiroResManager* store = vadiro::TVaDiroResManagerObj();
    if (store->IndexOfRes(kShadowID) >= 0) return;
    constexpr int side = 3 * 24;
    constexpr double deepest = 0.30 * 255;
    vadiro::TVaDiroImage img(side, side);
    // Opaque drawing: the border lays the image onto transparent pixels, and a blend would
    // weigh its alpha twice.
    img.SetDrawMode(gfx::TDrawMode::dmOpaque);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance from the form's rectangle, with rounded corners like the form's.
            const double dx =
                std::max({kShadowSize + 0.5 - (x + 0.5), x + 0.5 - (side - kShadowSize), 0.0});
            const double dy =
                std::max({kShadowSize + 0.5 - (y + 0.5), y + 0.5 - (side - kShadowSize), 0.0});
            const double t = std::clamp(1.0 - std::hypot(dx, dy) / kShadowSize, 0.0, 1.0);
            img.SetPixel(x, y, gfx::TColor32(std::lround(deepest * t * t)) << 24);
        }
    store->AddRes(img, kShadowID, "the gallery's form shadow");
}

} // namespace

// --- TCaptionText ----------------------------------------------------------------------------

TCaptionText::TCaptionText(TComponent* AOwner) : TVaDiroNCCtrlBase(AOwner) {
    Pos()->SetXValue(kCaptionX);
}

int TCaptionText::GetWidth() const {
    if (!FForm) return 0;
    gfx::TBitmap32 scratch(1, 1);
    TBitmap32Canvas c(scratch);
    SetCaptionFont(*c.Font(), FForm);
    return c.TextWidth(FForm->Caption());
}

gfx::TRect TCaptionText::GetRect() const {
    // Empty: the caption takes no clicks, so the title bar under it still drags the form.
    return gfx::Bounds(Pos()->X(), Pos()->Y(), 0, 0);
}

void TCaptionText::Paint(gfx::TBitmap32* Canvas) {
    TVaDiroNCCtrlBase::Paint(Canvas);
    if (!Canvas || !FForm || !Visible()) return;
    TBitmap32Canvas c(*Canvas);
    SetCaptionFont(*c.Font(), FForm);
    // Centred on the title bar, whatever its height at this scale.
    const int y = (Canvas->Height() - c.TextHeight("Ag")) / 2;
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.TextOut(Pos()->X(), std::max(0, y), FForm->Caption());
}

// --- TSkinnedForm ----------------------------------------------------------------------------

TSkinnedForm::TSkinnedForm(TComponent* AOwner, const std::string& Caption,
                           vadiro::TVaDiroRes* Settings)
    : TForm(AOwner) {
    SetCaption(Caption);
    SetBounds(0, 0, 300, 190);
    FSkin = new vadiro::TVaDiroForm(this);
    AddShadowImage();
    FBorder = new vadiro::TKvFormLayerBorder(this);
    FBorder->SetImage(kShadowID);
    for (auto set : {&vadiro::TKvBorderSize::SetLeft, &vadiro::TKvBorderSize::SetTop,
                     &vadiro::TKvBorderSize::SetRight, &vadiro::TKvBorderSize::SetBottom})
        (FBorder->Size()->*set)(kShadowSize);
    FSkin->SetImageBorder(FBorder);
    FSkin->SetSkinRes(Settings);
    new TCaptionText(this);
    FButton = new TDemoButton(this);
    FButton->SetParent(this);
    FButton->SetBounds(24, 40, 120, 34);
    FButton->SetCaption("Button");
}

// --- Colour schemes --------------------------------------------------------------------------

int ColorSchemeCount() {
    return int(std::size(kSchemes));
}

const TColorScheme& ColorScheme(int Index) {
    return kSchemes[size_t(std::clamp(Index, 0, ColorSchemeCount() - 1))];
}

void ApplyColorScheme(vadiro::TVaDiroRes* Settings, int Index) {
    const TColorScheme& s = ColorScheme(Index);
    vadiro::TKvFormSkinRes* f = Settings->Form();
    // One update: the settings broadcast once, when it closes.
    f->BeginUpdate();
    f->SetStyle(vadiro::TVaDiroStyle::ssColor);
    f->SetTitlerColor(s.TitlerColor);
    f->SetColor(s.Color);
    vadiro::gHSB = {s.Hue, s.Saturation, s.Brightness};
    f->EndUpdate();
}

} // namespace gallery
