#include "examples/gallery/ShowcasePages.h"

#include "composite/uVaDiroTabs.h"
#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroCheckBox.h"
#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"
#include "forms/uVaDiroAlphaForm.h"
#include "forms/uVaDiroNCButton.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/HeadlessBackend.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>
#include <cmath>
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
        const char* Options[3];
    } pages[] = {
        {"General",
         0x00FFFFFF,
         192,
         "A sheet tints the control's background with its colour.",
         {"Start with the system", "Check for updates", "Show tips"}},
        {"Appearance",
         0x00F0D8C0,
         160,
         "This one is bluish, at a lower opacity.",
         {"Follow the system theme", "Large title bar", "Animate menus"}},
        {"Advanced",
         0x00C0E8D0,
         224,
         "Ctrl+Tab and Ctrl+PageDown page through.",
         {"Keep a log", "Use the proxy", "Send reports"}},
    };
    for (const Page& p : pages) {
        auto* s = new vadiro::TVaDiroTabSheet(Parent);
        s->SetPageControl(pc);
        s->SetCaption(p.Caption);
        s->SetColor(p.Color);
        s->SetAlpha(p.Alpha);
        Caption(s, 16, 14, p.Text);
        // A translucent group: the sheet's tint shows through it and through its boxes.
        auto* panel = new vadiro::TVaDiroPanel(Parent);
        panel->SetParent(s);
        panel->SetBounds(16, 40, 240, 96);
        panel->SetAlpha(96);
        for (int i = 0; i < 3; ++i) {
            auto* box = new vadiro::TVaDiroCheckBox(Parent);
            box->SetParent(panel);
            box->SetBounds(12, 12 + i * 26, 210, 18);
            box->Font()->SetColor(0x404040);
            box->SetCaption(p.Options[i]);
            box->SetChecked(i != 1);
        }
        auto* apply = new vadiro::TVaDiroButton(Parent);
        apply->SetParent(s);
        apply->SetBounds(280, 104, 84, 30);
        apply->SetCaption("Apply");
        auto* reset = new vadiro::TVaDiroButton(Parent);
        reset->SetParent(s);
        reset->SetBounds(372, 104, 84, 30);
        reset->SetCaption("Reset");
    }
    pc->UpDateTabs();
    pc->SetActivePageIndex(0);
}

namespace {

// The picture of the gallery's alpha form: a card with a round dial rising out of its top, over
// a soft shadow. Its corners and the space beside the dial are fully transparent, so the
// window takes the shape of the card and clicks there reach what lies below.
constexpr const char* kWidgetID = "GalleryWidget";
constexpr int kWidgetW = 300, kWidgetH = 220;

// Signed distance from a point to the card with its dial (negative inside).
double WidgetDistance(double x, double y) {
    const double r = 18, l = 14, t = 44, rgt = kWidgetW - 14, b = kWidgetH - 16;
    const double cx = std::clamp(x, l + r, rgt - r), cy = std::clamp(y, t + r, b - r);
    const double card = std::hypot(x - cx, y - cy) - r;
    const double dial = std::hypot(x - kWidgetW / 2.0, y - 50) - 40;
    return std::min(card, dial);
}

void AddWidgetImage() {
    vadiro::TVaDiroResManager* store = vadiro::TVaDiroResManagerObj();
    if (store->IndexOfRes(kWidgetID) >= 0) return;
    vadiro::TVaDiroImage img(kWidgetW, kWidgetH);
    // The window's pixels as they are: the alpha form lays the picture onto a transparent one.
    img.SetDrawMode(gfx::TDrawMode::dmOpaque);
    for (int y = 0; y < kWidgetH; ++y)
        for (int x = 0; x < kWidgetW; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double d = WidgetDistance(px, py);
            // Shadow: the shape moved 4 pixels down, fading over 12 pixels.
            const double sd = WidgetDistance(px, py - 4);
            const double shade = 0.32 * std::pow(std::clamp(1 - sd / 12, 0.0, 1.0), 2);
            const double cover = std::clamp(0.5 - d, 0.0, 1.0);
            // Body: a deep blue to violet gradient, lighter along its rim.
            const double t = py / kWidgetH;
            double rr = 42 + (88 - 42) * t, gg = 118 + (70 - 118) * t, bb = 236 + (205 - 236) * t;
            const double rim = std::clamp(1.5 + d, 0.0, 1.0) * 0.35;
            rr += (255 - rr) * rim;
            gg += (255 - gg) * rim;
            bb += (255 - bb) * rim;
            // Straight alpha: the body over the shadow, weighed by the body's coverage.
            const double a = cover + shade * (1 - cover);
            const double k = a > 0 ? cover / a : 0;
            auto ch = [&](double v) { return gfx::TColor32(std::lround(v * k)); };
            img.SetPixel(x, y,
                         (gfx::TColor32(std::lround(a * 255)) << 24) | (ch(rr) << 16) |
                             (ch(gg) << 8) | ch(bb));
        }
    // The dial: a white face with two hands.
    gfx::TVectorPath face;
    const double fx = kWidgetW / 2.0, fy = 50, fr = 31;
    face.MoveTo({fx + fr, fy});
    for (int i = 1; i <= 64; ++i) {
        const double a = i * 2 * 3.14159265358979 / 64;
        face.LineTo({fx + fr * std::cos(a), fy + fr * std::sin(a)});
    }
    face.ClosePath();
    gfx::FillPath(img, face, 0xFFF7FAFF);
    gfx::TStrokeStyle pen;
    pen.Width = 3;
    pen.End = gfx::TEndStyle::esRound;
    gfx::TVectorPath hands;
    hands.MoveTo({fx, fy - 20});
    hands.LineTo({fx, fy});
    hands.LineTo({fx + 14, fy + 8});
    pen.Join = gfx::TJoinStyle::jsRound;
    gfx::StrokePath(img, hands, 0xFF2F66D8, pen);
    TBitmap32Canvas text(img);
    text.Font()->SetName("Segoe UI");
    text.Font()->SetSize(12);
    text.Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
    text.Font()->SetColor(gfx::clWhite);
    const TTextFormat centred{TTextFormats::tfCenter, TTextFormats::tfSingleLine};
    TRect line = gfx::Bounds(14, 100, kWidgetW - 28, 24);
    text.TextRect(line, "Shaped by its picture", centred);
    text.Font()->SetSize(9);
    text.Font()->SetStyle(TFontStyles{});
    text.Font()->SetColor(gfx::TColor(0x00FFE8DC));
    line = gfx::Bounds(14, 130, kWidgetW - 28, 20);
    text.TextRect(line, "Drag it anywhere on the card.", centred);
    line = gfx::Bounds(14, 150, kWidgetW - 28, 20);
    text.TextRect(line, "Clicks beside the dial pass through.", centred);
    store->AddRes(img, kWidgetID, "the gallery's alpha form");
}

} // namespace

vcl::TForm* NewAlphaWidget(vcl::TComponent* Owner, int X, int Y) {
    AddWidgetImage();
    auto* form = new TForm(Owner);
    auto* alpha = new vadiro::TVaDiroAlphaForm(form);
    alpha->SetBackground(kWidgetID);
    form->SetBounds(X, Y, kWidgetW, kWidgetH);
    // A close button at the card's top right corner, below the transparent band beside the
    // dial.
    auto* close = new vadiro::TVaDiroSystemButton(form);
    close->SetKind(vadiro::TSystemButtonKind::bkClose);
    close->SetHint("Close");
    close->Pos()->SetUseDefault(false);
    close->Pos()->SetAlign(vadiro::TNCCtrlAlign::caRight);
    close->Pos()->SetXValue(62);
    close->Pos()->SetYValue(54);
    return form;
}

int RenderAlphaFormShot(const std::filesystem::path& out) {
    const int margin = 24, x0 = 200, y0 = 160;
    const gfx::TRect area =
        gfx::Bounds(x0 - margin, y0 - margin, kWidgetW + 2 * margin, kWidgetH + 2 * margin);
    auto wallpaper = std::make_unique<TForm>(nullptr);
    wallpaper->SetBorderStyle(TBorderStyle::bsNone);
    wallpaper->SetColor(gfx::TColor(0x00E3DED8));
    wallpaper->SetBounds(area.Left, area.Top, area.Width(), area.Height());
    wallpaper->Show();
    std::unique_ptr<TForm> form(NewAlphaWidget(nullptr, x0, y0));
    form->Show();
    // The first picture comes from the alpha form's timer, 50 ms after the form shows.
    win::testing::ProcessMessages();
    win::testing::AdvanceTime(60);
    win::testing::ProcessMessages();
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
