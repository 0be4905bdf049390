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

// The caption's left margin (after the icon) and font size at 96 pixels per inch.
constexpr int kIconX = 9;
constexpr int kIconSize = 16;
constexpr int kCaptionX = kIconX + kIconSize + 7;
constexpr int kCaptionSize = 10;
constexpr const char* kIconID = "GalleryIcon";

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
    constexpr double deepest = 0.30 * 255;
    // Drawn for each screen scale: a variant the store derives by resampling would lose the
    // draw mode below and weigh the alpha twice.
    const std::pair<const char*, double> levels[] = {{"", 1.0}, {"@DPI150", 1.5}, {"@DPI200", 2.0}};
    for (auto [suffix, k] : levels) {
        const int side = int(std::lround(3 * 24 * k));
        const double reach = kShadowSize * k;
        vadiro::TVaDiroImage img(side, side);
        // Opaque drawing: the border lays the image onto transparent pixels, and a blend would
        // weigh its alpha twice.
        img.SetDrawMode(gfx::TDrawMode::dmOpaque);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Distance from the form's rectangle, with rounded corners like the form's.
                const double dx =
                    std::max({reach + 0.5 - (x + 0.5), x + 0.5 - (side - reach), 0.0});
                const double dy =
                    std::max({reach + 0.5 - (y + 0.5), y + 0.5 - (side - reach), 0.0});
                const double t = std::clamp(1.0 - std::hypot(dx, dy) / reach, 0.0, 1.0);
                img.SetPixel(x, y, gfx::TColor32(std::lround(deepest * t * t)) << 24);
            }
        store->AddRes(img, std::string(kShadowID) + suffix, "the gallery's form shadow");
    }
}

// The gallery's icon: a rounded tile with a diagonal sheen and a white check, drawn for each
// screen scale so that it stays crisp (a resampled 16-pixel icon would blur at 200 %).
void AddIconImages() {
    vadiro::TVaDiroResManager* store = vadiro::TVaDiroResManagerObj();
    if (store->IndexOfRes(kIconID) >= 0) return;
    const std::pair<const char*, double> levels[] = {{"", 1.0}, {"@DPI150", 1.5}, {"@DPI200", 2.0}};
    for (auto [suffix, k] : levels) {
        const int n = int(std::lround(kIconSize * k));
        vadiro::TVaDiroImage img(n, n);
        img.Clear(0);
        const double r = 3.5 * k;
        gfx::TVectorPath tile;
        tile.MoveTo({r, 0});
        tile.LineTo({n - r, 0});
        tile.CurveTo({n - r * 0.45, 0}, {double(n), r * 0.45}, {double(n), r});
        tile.LineTo({double(n), n - r});
        tile.CurveTo({double(n), n - r * 0.45}, {n - r * 0.45, double(n)}, {n - r, double(n)});
        tile.LineTo({r, double(n)});
        tile.CurveTo({r * 0.45, double(n)}, {0, n - r * 0.45}, {0, n - r});
        tile.LineTo({0, r});
        tile.CurveTo({0, r * 0.45}, {r * 0.45, 0}, {r, 0});
        tile.ClosePath();
        gfx::FillPath(img, tile, 0xFFFFFFFF);
        // Inside the white rim: a warm orange tile, lighter towards the top.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const gfx::TColor32 p = img.Pixel(x, y);
                if (gfx::AlphaComponent(p) == 0) continue;
                const double t = double(y) / n;
                const int rr = 255, gg = int(std::lround(170 - 70 * t)),
                          bb = int(std::lround(40 - 30 * t));
                const bool rim = x < 1 || y < 1 || x >= n - 1 || y >= n - 1;
                const gfx::TColor32 c = rim ? 0xFFFFFFFFu
                                            : (0xFF000000u | (gfx::TColor32(rr) << 16) |
                                               (gfx::TColor32(gg) << 8) | gfx::TColor32(bb));
                img.SetPixel(x, y, (c & 0x00FFFFFF) | (p & 0xFF000000));
            }
        gfx::TVectorPath check;
        check.MoveTo({n * 0.26, n * 0.52});
        check.LineTo({n * 0.44, n * 0.70});
        check.LineTo({n * 0.76, n * 0.32});
        gfx::TStrokeStyle pen;
        pen.Width = 2.0 * k;
        pen.Join = gfx::TJoinStyle::jsRound;
        pen.End = gfx::TEndStyle::esRound;
        gfx::StrokePath(img, check, 0xFFFFFFFF, pen);
        store->AddRes(img, std::string(kIconID) + suffix, "the gallery's icon");
    }
}

// The badge's strip: three frames (normal, hot, pressed) of a rounded red pill, drawn for each
// screen scale.
constexpr const char* kBadgeID = "GalleryBadge";
constexpr int kBadgeW = 22, kBadgeH = 16;

void AddBadgeImages() {
    vadiro::TVaDiroResManager* store = vadiro::TVaDiroResManagerObj();
    if (store->IndexOfRes(kBadgeID) >= 0) return;
    const std::pair<const char*, double> levels[] = {{"", 1.0}, {"@DPI150", 1.5}, {"@DPI200", 2.0}};
    const gfx::TColor32 fills[] = {0xFFE5484D, 0xFFF2555A, 0xFFC73A3F};
    for (auto [suffix, k] : levels) {
        const int w = int(std::lround(kBadgeW * k)), h = int(std::lround(kBadgeH * k));
        vadiro::TVaDiroImage img(3 * w, h);
        img.Clear(0);
        for (int i = 0; i < 3; ++i) {
            const double x = i * w + 0.5, y = 0.5, ww = w - 1.0, hh = h - 1.0, r = hh / 2;
            const double c = 0.5523 * r;
            gfx::TVectorPath p;
            p.MoveTo({x + r, y});
            p.LineTo({x + ww - r, y});
            p.CurveTo({x + ww - r + c, y}, {x + ww, y + r - c}, {x + ww, y + r});
            p.CurveTo({x + ww, y + r + c}, {x + ww - r + c, y + hh}, {x + ww - r, y + hh});
            p.LineTo({x + r, y + hh});
            p.CurveTo({x + r - c, y + hh}, {x, y + r + c}, {x, y + r});
            p.CurveTo({x, y + r - c}, {x + r - c, y}, {x + r, y});
            p.ClosePath();
            gfx::FillPath(img, p, fills[i]);
        }
        store->AddRes(img, std::string(kBadgeID) + suffix, "the gallery's title-bar badge");
    }
}

// Puts the caption at the middle of the title bar for the form's present scale.
void CentreCaption(vadiro::TVaDiroForm* Skin, vadiro::TVaDiroNCLabel* Caption, vcl::TForm* Form) {
    const double k = vadiro::GetDPIScaleValue(Form);
    // Measured again: a change of scale reaches this handler before the label re-measures.
    Caption->SetCaption(Caption->Caption());
    const int title = Skin->FrameMetrics().Title;
    const int y = (title - Caption->Height() + 1) / 2;
    Caption->Pos()->SetYValue(int(std::lround(y / k)));
}

// Centres a button's caption on its W x H (at 96 DPI) frame, in a white font of the form's
// scale, Px pixels high at 96 DPI.
void FitCaption(vadiro::TVaDiroNCButton* B, vcl::TForm* Form, int W, int H, int Px, bool Bold) {
    const double k = vadiro::GetDPIScaleValue(Form);
    for (vcl::TFont* f : {B->Font(), B->HotFont()}) {
        f->SetName("Segoe UI");
        f->SetHeight(-int(std::lround(Px * k)));
        f->SetStyle(Bold ? vcl::TFontStyles{vcl::TFontStyle::fsBold} : vcl::TFontStyles{});
        f->SetColor(gfx::clWhite);
    }
    gfx::TBitmap32 scratch(1, 1);
    vcl::TBitmap32Canvas c(scratch);
    c.Font()->Assign(B->Font());
    const int w = int(std::lround(W * k)), h = int(std::lround(H * k));
    B->CaptionOffset()->SetX((w - c.TextWidth(B->Caption()) + 1) / 2);
    B->CaptionOffset()->SetY((h - c.TextHeight(B->Caption()) + 1) / 2);
}

void FitBadge(vadiro::TVaDiroNCButton* Badge, vcl::TForm* Form) {
    FitCaption(Badge, Form, kBadgeW, kBadgeH, 11, true);
}

// The title-bar menu buttons' strip: clear, then a light and a lighter rounded plate.
constexpr const char* kMenuButtonID = "GalleryTitleMenu";
constexpr int kMenuW = 44, kMenuH = 22;

void AddMenuButtonImages() {
    vadiro::TVaDiroResManager* store = vadiro::TVaDiroResManagerObj();
    if (store->IndexOfRes(kMenuButtonID) >= 0) return;
    const std::pair<const char*, double> levels[] = {{"", 1.0}, {"@DPI150", 1.5}, {"@DPI200", 2.0}};
    const gfx::TColor32 fills[] = {0, 0x38FFFFFF, 0x60FFFFFF};
    for (auto [suffix, k] : levels) {
        const int w = int(std::lround(kMenuW * k)), h = int(std::lround(kMenuH * k));
        vadiro::TVaDiroImage img(3 * w, h);
        img.Clear(0);
        for (int i = 1; i < 3; ++i) {
            const double x = i * w, r = 4 * k, c = 0.5523 * r;
            const double ww = w, hh = h;
            gfx::TVectorPath p;
            p.MoveTo({x + r, 0});
            p.LineTo({x + ww - r, 0});
            p.CurveTo({x + ww - r + c, 0}, {x + ww, r - c}, {x + ww, r});
            p.LineTo({x + ww, hh - r});
            p.CurveTo({x + ww, hh - r + c}, {x + ww - r + c, hh}, {x + ww - r, hh});
            p.LineTo({x + r, hh});
            p.CurveTo({x + r - c, hh}, {x, hh - r + c}, {x, hh - r});
            p.LineTo({x, r});
            p.CurveTo({x, r - c}, {x + r - c, 0}, {x + r, 0});
            p.ClosePath();
            gfx::FillPath(img, p, fills[i]);
        }
        store->AddRes(img, std::string(kMenuButtonID) + suffix, "the gallery's title-bar menu");
    }
}

} // namespace

vadiro::TVaDiroNCButton* AddTitleBadge(TForm* Form, const std::string& Count) {
    AddBadgeImages();
    auto* b = new vadiro::TVaDiroNCButton(Form);
    b->Picture()->SetImage(kBadgeID);
    b->Pos()->SetAlign(vadiro::TNCCtrlAlign::caRight);
    b->Pos()->SetXValue(96 + 10 + kBadgeW);
    b->Pos()->SetYValue(5);
    b->SetCaption(Count);
    b->SetHint(Count + " new messages");
    b->SetCursor(crHandPoint);
    FitBadge(b, Form);
    b->OnDPIChanged = [b, Form](TObject*, int) { FitBadge(b, Form); };
    return b;
}

vadiro::TVaDiroNCButton* AddTitleMenuButton(TForm* Form, const std::string& Caption) {
    AddMenuButtonImages();
    auto* b = new vadiro::TVaDiroNCButton(Form);
    b->Picture()->SetImage(kMenuButtonID);
    b->SetCaption(Caption);
    FitCaption(b, Form, kMenuW, kMenuH, 12, false);
    return b;
}

void PlaceTitleMenus(TForm* Form, vadiro::TVaDiroNCLabel* Caption,
                     const std::vector<vadiro::TVaDiroNCButton*>& Menus) {
    auto place = [Form, Caption, Menus] {
        const double k = vadiro::GetDPIScaleValue(Form);
        int x = Caption->Pos()->XValue() + int(std::lround(Caption->Width() / k)) + 14;
        vadiro::TVaDiroForm* skin = nullptr;
        for (int i = 0; i < Form->ComponentCount() && !skin; ++i)
            skin = dynamic_cast<vadiro::TVaDiroForm*>(Form->Components(i));
        const int title = skin ? skin->TitleHeight() : 30;
        for (vadiro::TVaDiroNCButton* b : Menus) {
            b->Pos()->SetXValue(x);
            b->Pos()->SetYValue((title - kMenuH) / 2);
            FitCaption(b, Form, kMenuW, kMenuH, 12, false);
            x += kMenuW + 2;
        }
    };
    place();
    // After the caption has measured itself for a new scale.
    if (!Menus.empty()) Menus.back()->OnDPIChanged = [place](TObject*, int) { place(); };
}

vadiro::TVaDiroNCLabel* AddTitleLabel(TForm* Form, const std::string& Text, int FromRight) {
    auto* l = new vadiro::TVaDiroNCLabel(Form);
    l->SetCaption(Text);
    l->SetCaptureMouse(false);
    l->Font()->SetName("Segoe UI");
    l->Font()->SetSize(9);
    l->Font()->SetColor(gfx::TColor(0x00F8E8D8));
    l->Pos()->SetAlign(vadiro::TNCCtrlAlign::caRight);
    auto place = [l, Form, FromRight] {
        const double k = vadiro::GetDPIScaleValue(Form);
        l->SetCaption(l->Caption()); // measured at the new scale
        l->Pos()->SetYValue(7);
        l->Pos()->SetXValue(FromRight + int(std::lround(l->Width() / k)));
    };
    place();
    l->OnDPIChanged = [place](TObject*, int) { place(); };
    return l;
}

TFormSkin DressForm(TForm* Form, vadiro::TVaDiroRes* Settings) {
    TFormSkin s;
    s.Skin = new vadiro::TVaDiroForm(Form);
    AddShadowImage();
    AddIconImages();
    s.Border = new vadiro::TKvFormLayerBorder(Form);
    s.Border->SetImage(kShadowID);
    // The shadow's reach follows the screen scale, as its image does.
    vadiro::TKvFormLayerBorder* border = s.Border;
    auto reach = [border, Form] {
        for (auto set : {&vadiro::TKvBorderSize::SetLeft, &vadiro::TKvBorderSize::SetTop,
                         &vadiro::TKvBorderSize::SetRight, &vadiro::TKvBorderSize::SetBottom})
            (border->Size()->*set)(vadiro::GetDPIScaledPixels(Form, kShadowSize));
    };
    reach();
    s.Skin->SetImageBorder(s.Border);
    if (Settings) s.Skin->SetSkinRes(Settings);
    s.Icon = new vadiro::TVaDiroNCImage(Form);
    s.Icon->SetPicture(kIconID);
    s.Icon->Pos()->SetXValue(kIconX);
    s.Icon->Pos()->SetYValue((s.Skin->TitleHeight() - kIconSize) / 2);
    s.Icon->OnDPIChanged = [reach](TObject*, int) { reach(); };
    s.Caption = new vadiro::TVaDiroNCLabel(Form);
    s.Caption->Pos()->SetXValue(kCaptionX);
    vcl::TFont* f = s.Caption->Font();
    f->SetName("Segoe UI");
    f->SetSize(kCaptionSize);
    f->SetColor(gfx::clWhite);
    CentreCaption(s.Skin, s.Caption, Form);
    vadiro::TVaDiroNCLabel* caption = s.Caption;
    vadiro::TVaDiroForm* skin = s.Skin;
    s.Caption->OnDPIChanged = [skin, caption, Form](TObject*, int) {
        CentreCaption(skin, caption, Form);
    };
    s.Minimize = new vadiro::TVaDiroSystemButton(Form);
    s.Minimize->SetKind(vadiro::TSystemButtonKind::bkMinimize);
    s.Maximize = new vadiro::TVaDiroSystemButton(Form);
    s.Maximize->SetKind(vadiro::TSystemButtonKind::bkMaximize);
    s.Close = new vadiro::TVaDiroSystemButton(Form);
    s.Minimize->SetHint("Minimize");
    s.Maximize->SetHint("Maximize");
    s.Close->SetHint("Close");
    return s;
}

// --- TSkinnedForm ----------------------------------------------------------------------------

TSkinnedForm::TSkinnedForm(TComponent* AOwner, const std::string& Caption,
                           vadiro::TVaDiroRes* Settings)
    : TForm(AOwner) {
    SetCaption(Caption);
    SetBounds(0, 0, 300, 190);
    FParts = DressForm(this, Settings);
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
