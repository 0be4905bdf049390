/*
 * Implements the gallery form and its helper controls. TStatesBox and TDemoButton draw from the
 * same kFaces table. TStatesBox shows every state side by side, while TDemoButton shows only its
 * current one. TKeyBox collects typed text and blinks a caret while it has the focus. The form's
 * constructor builds its children and menus, and its showcase picture is cached and drawn either
 * in OnPaint or, after SkinFrame, in a TShowcaseView. A layered badge window is made in DoShow and
 * follows the form through Dispatch until the destructor removes it.
 */
#include "examples/gallery/Gallery.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroMenu.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"
#include "resources/uVaDiroResDM.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

using namespace vcl;
using namespace win;

namespace gallery {

namespace {

// A rectangle with round corners of radius r, as a path.
gfx::TVectorPath RoundRectPath(double x, double y, double w, double h, double r) {
    // With r 5, k is about 2.76: each corner is one cubic curve whose control points sit k along
    // the tangents from its ends.
    const double k = 0.5523 * r; // control distance of a quarter circle
    gfx::TVectorPath p;
    // Runs clockwise from just after the top-left corner and closes where it began; r is taken to
    // be at most half of w and of h.
    p.MoveTo({x + r, y});
    p.LineTo({x + w - r, y});
    p.CurveTo({x + w - r + k, y}, {x + w, y + r - k}, {x + w, y + r});
    p.LineTo({x + w, y + h - r});
    p.CurveTo({x + w, y + h - r + k}, {x + w - r + k, y + h}, {x + w - r, y + h});
    p.LineTo({x + r, y + h});
    p.CurveTo({x + r - k, y + h}, {x, y + h - r + k}, {x, y + h - r});
    p.LineTo({x, y + r});
    p.CurveTo({x, y + r - k}, {x + r - k, y}, {x + r, y});
    p.ClosePath();
    return p;
}

// One button state's colours: Fill and Border are 32-bit with alpha in the top byte, and Text is a
// platform colour.
struct TFace {
    const char* Name;
    gfx::TColor32 Fill;
    gfx::TColor32 Border;
    gfx::TColor Text;
};
// The order is relied on: TDemoButton indexes 0 normal, 1 hot, 2 pressed, 3 disabled, and
// TStatesBox draws the entries left to right in this order.
constexpr TFace kFaces[] = {
    {"Normal", 0xFFE1E1E1, 0xFFADADAD, gfx::clBlack},
    {"Hot", 0xFFE5F1FB, 0xFF0078D7, gfx::clBlack},
    {"Pressed", 0xFFCCE4F7, 0xFF005499, gfx::clBlack},
    {"Disabled", 0xFFF0F0F0, 0xFFBFBFBF, gfx::clGray},
};

// Encodes each code point into one to four bytes by its range; U+00E9 (233) is below 0x800 and
// gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
std::string Utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One line of text, centred both ways in its rectangle; every centred caption in this file uses
// it.
const TTextFormat kCentered{TTextFormats::tfCenter, TTextFormats::tfVerticalCenter,
                            TTextFormats::tfSingleLine};

// The badge handles no message itself, since its look is set once through UpdateLayeredWindow.
LRESULT BadgeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace

// --- TStatesBox -------------------------------------------------------------------------

TStatesBox::TStatesBox(TComponent* AOwner) : TCustomPaintBox32(AOwner) {}

// Redraws the whole buffer on each paint and lets the base class go on only after drawing.
void TStatesBox::DoPaintBuffer() {
    gfx::TBitmap32& b = Buffer();
    b.Clear(gfx::Color32(gfx::clBtnFace));
    TBitmap32Canvas canvas(b);
    vadiro::SetDPIScaledFont(this, *canvas.Font());
    const int n = int(std::size(kFaces)), gap = 12;
    // Equal columns with 12-pixel gaps, and 30 pixels kept below for the names; the 488 by 96 box
    // of the form gives w = (488 - 60) / 4 = 107 and h = 66.
    const int w = (b.Width() - gap * (n + 1)) / n, h = std::max(0, b.Height() - 30);
    for (int i = 0; i < n; ++i) {
        const TFace& f = kFaces[i];
        // The half-pixel offset puts the one-pixel border on pixel centres, and w - 1 and h - 1
        // keep it inside the column.
        double x = gap + i * (w + gap) + 0.5, y = 4.5;
        gfx::TVectorPath path = RoundRectPath(x, y, w - 1, h - 1, 5);
        gfx::FillPath(b, path, f.Fill);
        gfx::StrokePath(b, path, f.Border, gfx::TStrokeStyle{});
        canvas.Font()->SetColor(f.Text);
        TRect face = gfx::Bounds(int(x), int(y), w, h);
        canvas.TextRect(face, "Button", kCentered);
        canvas.Font()->SetColor(gfx::clBlack);
        // The names sit in the strip kept free below the faces, which end at 4.5 + h.
        TRect label = gfx::Bounds(int(x), h + 8, w, 20);
        canvas.TextRect(label, f.Name, kCentered);
    }
    TCustomPaintBox32::DoPaintBuffer();
}

// --- TDemoButton ------------------------------------------------------------------------

TDemoButton::TDemoButton(TComponent* AOwner) : TCustomControl(AOwner) {
    SetCaption("Click me");
}

// The test order makes disabled win over pressed and pressed over hot. The ARGB fill becomes
// $00BBGGRR by swapping red and blue and dropping alpha, so hot's 0xFFE5F1FB becomes 0xFBF1E5.
gfx::TColor TDemoButton::FaceColor() const {
    // The states box's colours, as platform colours ($00BBGGRR).
    const TFace& f = kFaces[!Enabled() ? 3 : FPressed ? 2 : FHot ? 1 : 0];
    return gfx::TColor(((f.Fill & 0xFF) << 16) | (f.Fill & 0xFF00) | ((f.Fill >> 16) & 0xFF));
}

// The count goes into the caption, singular only for one ("Clicked 1 time", then "Clicked 2
// times"), before the base class handles the click.
void TDemoButton::Click() {
    ++FClicks;
    SetCaption("Clicked " + std::to_string(FClicks) + (FClicks == 1 ? " time" : " times"));
    Invalidate();
    TCustomControl::Click();
}

void TDemoButton::Paint() {
    TCanvas& c = *Canvas();
    const TFace& f = kFaces[!Enabled() ? 3 : FPressed ? 2 : FHot ? 1 : 0];
    c.Brush()->SetColor(FaceColor());
    c.Pen()->SetColor(
        gfx::TColor(((f.Border & 0xFF) << 16) | (f.Border & 0xFF00) | ((f.Border >> 16) & 0xFF)));
    TRect r = ClientRect();
    c.Rectangle(r);
    c.Font()->SetColor(f.Text);
    // Inset by 2 pixels so the caption stays off the border.
    r = gfx::Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
    c.TextRect(r, Caption(), kCentered);
}

// Hot follows only the pointer; FPressed is left as it is.
void TDemoButton::MouseEnter() {
    FHot = true;
    Invalidate();
}

void TDemoButton::MouseLeave() {
    FHot = false;
    Invalidate();
}

// Only the left button presses the face, but every button still reaches the base handler.
void TDemoButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft) {
        FPressed = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDemoButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft) {
        FPressed = false;
        Invalidate();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// --- TKeyBox ----------------------------------------------------------------------------

TKeyBox::TKeyBox(TComponent* AOwner) : TCustomControl(AOwner) {
    // The caret timer starts off; RestartCaret turns it on only while the box has the focus.
    SetTabStop(true);
    FCaretTimer = new TTimer(this);
    FCaretTimer->SetEnabled(false);
    FCaretTimer->SetInterval(530); // the platform's usual blink time
    // Each tick flips the caret and repaints, so it shows for 530 ms and hides for 530 ms.
    FCaretTimer->OnTimer = [this](TObject*) {
        FCaretOn = !FCaretOn;
        Invalidate();
    };
}

// Empties both the text and the key record; the caret and the focus state stay as they are.
void TKeyBox::ClearInput() {
    FTyped.clear();
    FKeys.clear();
    Invalidate();
}

// Turning the timer off and on again starts its interval over, so the caret stays visible a full
// interval after each key; without the focus the timer stays off.
void TKeyBox::RestartCaret() {
    FCaretOn = true;
    FCaretTimer->SetEnabled(false);
    FCaretTimer->SetEnabled(FFocused);
    Invalidate();
}

void TKeyBox::Paint() {
    TCanvas& c = *Canvas();
    c.Brush()->SetColor(gfx::clWhite);
    // $00BBGGRR: 0xD77800 is the blue of the hot border in kFaces.
    c.Pen()->SetColor(FFocused ? gfx::TColor(0xD77800) : gfx::TColor(0xA0A0A0));
    TRect r = ClientRect();
    c.Rectangle(r);
    const TRect inner = gfx::Rect(r.Left + 8, r.Top + 2, r.Right - 8, r.Bottom - 2);
    // Only an empty, unfocused box shows the grey hint; a focused empty box draws its caret at the
    // left instead.
    if (FTyped.empty() && !FFocused) {
        c.Font()->SetColor(gfx::clGray);
        c.TextRect(inner, inner.Left, (r.Height() - c.TextHeight("Ag")) / 2, "Click here and type");
        return;
    }
    // The end of the text stays in sight: a long text scrolls to the left.
    const std::string text = Utf8(FTyped);
    const int w = c.TextWidth(text), h = c.TextHeight("Ag");
    // In a 312-wide box the inner area runs 8 to 304: 100 pixels of text start at 8, but 400 start
    // at 303 - 400 = -97, so the text's end and the caret land at 303 and TextRect clips the rest.
    const int x = std::min(inner.Left, inner.Right - 1 - w), y = (r.Height() - h) / 2;
    c.Font()->SetColor(gfx::clBlack);
    c.TextRect(inner, x, y, text);
    if (CaretShown()) {
        c.Brush()->SetColor(gfx::clBlack);
        // The caret is one pixel wide and as tall as a text line, right after the last character.
        c.FillRect(gfx::Bounds(x + w, y, 1, h));
    }
}

void TKeyBox::KeyDown(WORD& Key, TShiftState Shift) {
    // Recorded before the base handler, which gets Key by reference, so the record keeps the key
    // as it came.
    FKeys.push_back(Key);
    TCustomControl::KeyDown(Key, Shift);
}

void TKeyBox::KeyPress(char32_t& Key) {
    // Backspace (8) removes the last code point, other control characters below 32 are dropped,
    // and all the rest are appended; each key, dropped or not, restarts the caret.
    if (Key == 8) {
        if (!FTyped.empty()) FTyped.pop_back();
    } else if (Key >= 32) {
        FTyped += Key;
    }
    RestartCaret();
    TCustomControl::KeyPress(Key);
}

void TKeyBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The focus state itself is updated in Dispatch when the focus message arrives.
    if (CanFocus()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TKeyBox::Dispatch(TMessage& Message) {
    // The base handling runs first; on WM_KILLFOCUS, FFocused becomes false, so RestartCaret stops
    // the timer and CaretShown turns false.
    TCustomControl::Dispatch(Message);
    // The frame and the caret show whether the box has the focus.
    if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) {
        FFocused = Message.Msg == WM_SETFOCUS;
        RestartCaret();
    }
}

// --- TGalleryForm -----------------------------------------------------------------------

// --- the skin showcase ------------------------------------------------------------------

namespace {

// The frames of a built-in image, cut as the library's components cut them.
std::vector<std::unique_ptr<vadiro::TVaDiroImage>> SkinFrames(std::string_view ResID) {
    // Cuts the strip of each layout with a matching ResID into its number of frames, in the
    // layout's direction. An unknown id gives an empty vector, and frames that cannot be cut are
    // skipped, so later frames move up.
    std::vector<std::unique_ptr<vadiro::TVaDiroImage>> frames;
    for (const auto& layout : vadiro::BuiltInImageLayouts()) {
        if (ResID != layout.ResID) continue;
        vadiro::TPngPictures strip;
        strip.SetCount(layout.Frames);
        strip.SetMultiLineMode(layout.Vertical);
        strip.SetImage(layout.ResID);
        for (int i = 0; i < layout.Frames; ++i) {
            auto frame = std::make_unique<vadiro::TVaDiroImage>();
            if (strip.GetImageByIndex(i, frame.get())) frames.push_back(std::move(frame));
        }
    }
    return frames;
}

// A frame stretched to a size by the nine-block rule, as a skinned control draws its body.
void DrawStretched(gfx::TBitmap32& Dest, const gfx::TBitmap32& Frame, int X, int Y, int W, int H) {
    // The body starts fully transparent, so parts the stretch leaves empty do not cover Dest, and
    // blend mode composites the rest by alpha.
    gfx::TBitmap32 body(W, H);
    body.Clear(0);
    vadiro::StretchBitmap(Frame, body, true);
    body.SetDrawMode(gfx::TDrawMode::dmBlend);
    Dest.Draw(X, Y, body);
}

void DrawFrame(gfx::TBitmap32& Dest, const std::unique_ptr<vadiro::TVaDiroImage>& Frame, int X,
               int Y) {
    // A null frame draws nothing; the draw mode is set on the frame object itself.
    if (!Frame) return;
    Frame->SetDrawMode(gfx::TDrawMode::dmBlend);
    Dest.Draw(X, Y, *Frame);
}

// Blends each colour channel linearly with rounding, from a at t 0 to b at t 1, and always returns
// an opaque colour. For example, 0x17 (23) and 0x1F (31) at t 0.5 give 27 (0x1B).
gfx::TColor32 Mix(gfx::TColor32 a, gfx::TColor32 b, double t) {
    auto ch = [&](int shift) {
        double v = double((a >> shift) & 255) * (1 - t) + double((b >> shift) & 255) * t;
        return gfx::TColor32(std::lround(v)) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

} // namespace

void TGalleryForm::PaintShowcase(TCanvas& Canvas) {
    // Laid out at 96 pixels per inch and drawn at the form's scale; the skin's frames come at
    // that scale already.
    const double k = CurrentPPI() / 96.0;
    // At 144 PPI k is 1.5, so S(14) is 21 and S(92) is 138.
    auto S = [k](double v) { return int(std::lround(v * k)); };
    const int w = FShowcaseView ? FShowcaseView->Width() : kShowcaseW;
    // On the form, the showcase runs from kShowcaseY down to 12 pixels above the client's bottom.
    const int h = FShowcaseView ? FShowcaseView->Height() : ClientHeight() - kShowcaseY - 12;
    if (h < S(40)) return;
    // The picture is rebuilt only when the target size changes, including the first paint when it
    // is empty; other repaints just draw the cached bitmap.
    if (FShowcase.Width() != w || FShowcase.Height() != h) {
        // A diagonal gradient from deep blue through teal to amber, with round corners.
        gfx::TBitmap32 mask(w, h);
        mask.Clear(0);
        // The rounded shape is filled on a transparent mask, and each gradient pixel takes the
        // mask's alpha, so the corners come out transparent with antialiased edges.
        gfx::FillPath(mask, RoundRectPath(0, 0, w, h, S(10)), 0xFFFFFFFF);
        FShowcase.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // t weights x by 0.8 and y by 0.2, from 0 at the top left to 1 at the bottom
                // right. Below 0.55 it blends blue to teal, and above that teal to amber, each
                // part rescaled to 0..1; t 0.275 is half way to teal.
                double t = (0.8 * x / (w - 1) + 0.2 * y / (h - 1));
                gfx::TColor32 c = t < 0.55 ? Mix(0xFF173F8A, 0xFF1F8F95, t / 0.55)
                                           : Mix(0xFF1F8F95, 0xFFF0A040, (t - 0.55) / 0.45);
                FShowcase.SetPixel(x, y, gfx::SetAlpha(c, gfx::AlphaComponent(mask.Pixel(x, y))));
            }
        TBitmap32Canvas text(FShowcase);
        vadiro::SetDPIScaledFont(this, *text.Font());
        text.Font()->SetColor(gfx::clWhite);
        text.Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
        text.TextOut(S(14), S(10), "Built-in skin");
        const int titleWidth = text.TextWidth("Built-in skin");
        text.Font()->SetStyle(TFontStyles{});
        text.Font()->SetColor(gfx::TColor(0xF5E6D8));
        // The subtitle, in regular style, starts 6 units after the bold title's measured width.
        text.TextOut(S(14) + titleWidth + S(6), S(10), "drawn from the skin images");
        // Skinned button bodies in three states, stretched from their frames.
        auto buttons = SkinFrames("VaDiroButton");
        const char* states[] = {"Normal", "Hot", "Pressed"};
        text.Font()->SetColor(gfx::TColor(0x303030));
        // At most three states, fewer if the strip gave fewer frames; the columns are 100 units
        // apart.
        for (int i = 0; i < 3 && i < int(buttons.size()); ++i) {
            const int bx = S(14 + i * 100);
            DrawStretched(FShowcase, *buttons[size_t(i)], bx, S(36), S(92), S(30));
            TRect face = gfx::Bounds(bx, S(36), S(92), S(30));
            text.TextRect(face, states[i], kCentered);
        }
        // Switches, check boxes and radio buttons as their strips hold them.
        int x = S(14);
        for (const char* id : {"VaDiroSwitch_on", "VaDiroSwitch_off"}) {
            auto f = SkinFrames(id);
            if (f.empty()) continue;
            DrawFrame(FShowcase, f.front(), x, S(82));
            x += f.front()->Width() + S(10);
        }
        for (const char* id : {"VaDiroCheckBox", "VaDiroRadiobtn"})
            for (auto& f : SkinFrames(id)) {
                DrawFrame(FShowcase, f, x, S(84));
                x += f->Width() + S(8);
            }
        // The message icons, under the badge: the detail its translucency shows.
        x = S(339);
        for (const char* id : {"VaDiroMsgIcon_Info", "VaDiroMsgIcon_OK", "VaDiroMsgIcon_Warn"}) {
            vadiro::TVaDiroImage* icon = vadiro::TVaDiroResManagerObj()->GetImageByName(id, true);
            if (!icon) continue;
            icon->SetDrawMode(gfx::TDrawMode::dmBlend);
            FShowcase.Draw(x, S(10), *icon);
            x += icon->Width() + S(12);
        }
        // Blend mode lets the transparent corners show what is beneath when the picture is drawn.
        FShowcase.SetDrawMode(gfx::TDrawMode::dmBlend);
    }
    // On the form it stands at its place; in its own view at the view's origin.
    if (FShowcaseView)
        Canvas.Draw(0, 0, FShowcase);
    else
        Canvas.Draw(kShowcaseX, kShowcaseY, FShowcase);
}

// --- TShowcaseView ------------------------------------------------------------------------

TShowcaseView::TShowcaseView(TComponent* AOwner) : TCustomControl(AOwner) {}

void TShowcaseView::Paint() {
    TCanvas& c = *Canvas();
    // What lies under the round corners: the skinned form's own background.
    vadiro::DrawParentImage(this, c, BoundsRect());
    if (OnDraw) OnDraw(c);
}

TGalleryForm::TGalleryForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("VaDiro gallery");
    // The form paints the showcase only until SkinFrame hands it to a TShowcaseView.
    OnPaint = [this](TObject*) { PaintShowcase(*Canvas()); };
    SetBounds(120, 100, 520, 340);
    SetColor(gfx::clBtnFace);
    FStates = new TStatesBox(this);
    FStates->SetParent(this);
    FStates->SetBounds(12, 12, 488, 96);
    FButton = new TDemoButton(this);
    FButton->SetParent(this);
    FButton->SetBounds(12, 124, 160, 40);
    FKeyBox = new TKeyBox(this);
    FKeyBox->SetParent(this);
    FKeyBox->SetBounds(188, 124, 312, 40);
    // The menu bar takes its height from the client area: the form grows by it, so that the
    // showcase keeps its size and the badge its place over it.
    const int client = ClientHeight();
    MakeMenus();
    SetClientHeight(client);
}

void TGalleryForm::SkinFrame() {
    // A set FSkin.Skin marks that the skin is already on, so later calls return at once.
    if (FSkin.Skin) return;
    // The client area keeps its size: the controls and the badge keep their places.
    const int cw = ClientWidth(), ch = ClientHeight();
    FSkin = DressForm(this, nullptr);
    FTitleBadge = AddTitleBadge(this, "3");
    FTitleLabel = AddTitleLabel(this, "Built-in skin", 96 + 10 + 22 + 12);
    // The menu bar's entries move into the title bar, each opening its menu below it.
    for (int i = 0; i < FMainMenu->Items()->Count(); ++i) {
        TMenuItem* item = FMainMenu->Items()->Items(i);
        vadiro::TVaDiroNCButton* b = AddTitleMenuButton(this, StripHotkey(item->Caption()));
        // Opens the entry's menu at the button's lower left, adding the window's screen origin to
        // the button's rectangle.
        b->OnClick = [this, b, item](TObject*) {
            const gfx::TRect r = b->GetRect();
            RECT wr;
            GetWindowRect(Handle(), &wr);
            TrackPopupMenu(item->Handle(), TPM_LEFTALIGN | TPM_TOPALIGN, wr.Left + r.Left,
                           wr.Top + r.Bottom, 0, Handle(), nullptr);
        };
        FTitleMenus.push_back(b);
    }
    // The client size is restored after the title-bar buttons are placed, as before dressing.
    PlaceTitleMenus(this, FSkin.Caption, FTitleMenus);
    SetClientWidth(cw);
    SetClientHeight(ch);
    // The skinned form paints its client area itself: the showcase moves into a view.
    FShowcaseView = new TShowcaseView(this);
    FShowcaseView->SetParent(this);
    // Takes the same height the unskinned form gave the showcase.
    FShowcaseView->SetBounds(kShowcaseX, kShowcaseY, kShowcaseW, ClientHeight() - kShowcaseY - 12);
    FShowcaseView->OnDraw = [this](TCanvas& C) { PaintShowcase(C); };
    // Cleared so the form no longer paints the showcase itself.
    OnPaint = nullptr;
}

TAction* TGalleryForm::NewAction(const std::string& Caption, TShortCut Key) {
    // Each action joins FActions and by default records its caption, passed through StripHotkey,
    // as the last command; actions given their own OnExecute replace this.
    auto* a = new TAction(this);
    a->SetActionList(FActions);
    a->SetCaption(Caption);
    a->SetShortCut(Key);
    a->OnExecute = [this](TObject* Sender) {
        FLastCommand = StripHotkey(static_cast<TAction*>(Sender)->Caption());
    };
    return a;
}

TMenuItem* TGalleryForm::NewItem(TMenuItem* Parent, const std::string& Caption,
                                 TBasicAction* Action) {
    // Items that run an action are made with an empty caption, and the action is assigned last.
    auto* i = new TMenuItem(this);
    i->SetCaption(Caption);
    Parent->Add(i);
    if (Action) i->SetAction(Action);
    return i;
}

void TGalleryForm::MakeMenus() {
    using F = TShiftStateFlag;
    FActions = new TActionList(this);
    TAction* open = NewAction("&Open...", ShortCut('O', {F::ssCtrl}));
    TAction* save = NewAction("&Save", ShortCut('S', {F::ssCtrl}));
    TAction* exit = NewAction("E&xit");
    exit->OnExecute = [this](TObject*) { Close(); };
    TAction* badge = NewAction("Show &badge");
    badge->SetAutoCheck(true);
    badge->SetChecked(true);
    // Shows or hides the badge by its Checked state; SW_SHOWNA shows it without activating it.
    badge->OnExecute = [this](TObject* Sender) {
        FLastCommand = "Show badge";
        if (FBadge)
            ShowWindow(FBadge, static_cast<TAction*>(Sender)->Checked() ? SW_SHOWNA : SW_HIDE);
    };
    TAction* normal = NewAction("&Normal size");
    TAction* compact = NewAction("&Compact size");
    for (TAction* a : {normal, compact}) {
        // Sharing group index 1 with AutoCheck makes the two size actions behave as one radio
        // group.
        a->SetGroupIndex(1);
        a->SetAutoCheck(true);
    }
    normal->SetChecked(true);
    TAction* scheme = NewAction("Next colour &scheme", ShortCut('K', {F::ssCtrl}));
    scheme->OnExecute = [this](TObject*) {
        FLastCommand = "Next colour scheme";
        if (OnNextScheme) OnNextScheme();
    };
    TAction* about = NewAction("&About the gallery...", ShortCut(VK_F1, {}));
    TAction* copy = NewAction("&Copy", ShortCut('C', {F::ssCtrl}));
    TAction* paste = NewAction("&Paste", ShortCut('V', {F::ssCtrl}));
    // There is something to save once something was typed.
    save->OnUpdate = [this](TObject* Sender) {
        // Save is enabled only while the key box holds text.
        static_cast<TAction*>(Sender)->SetEnabled(!FKeyBox->Typed().empty());
    };
    // Items without an action of their own name the command they stand for.
    auto leaf = [this](TMenuItem* Item) {
        // These items have no action, so they record their own caption as the last command.
        Item->OnClick = [this](TObject* Sender) {
            FLastCommand = StripHotkey(static_cast<TMenuItem*>(Sender)->Caption());
        };
    };

    FMainMenu = new TMainMenu(this);
    FFileMenu = NewItem(FMainMenu->Items(), "&File");
    NewItem(FFileMenu, "", open);
    NewItem(FFileMenu, "", save);
    NewItem(FFileMenu, cLineCaption);
    FRecentMenu = NewItem(FFileMenu, "&Recent");
    leaf(NewItem(FRecentMenu, "&1 gallery.dfm"));
    leaf(NewItem(FRecentMenu, "&2 skin_contact_sheet.png"));
    NewItem(FFileMenu, cLineCaption);
    NewItem(FFileMenu, "", exit);
    TMenuItem* view = NewItem(FMainMenu->Items(), "&View");
    NewItem(view, "", badge);
    NewItem(view, cLineCaption);
    NewItem(view, "", normal);
    NewItem(view, "", compact);
    NewItem(view, cLineCaption);
    NewItem(view, "", scheme);
    TMenuItem* help = NewItem(FMainMenu->Items(), "&Help");
    NewItem(help, "", about);
    SetMenu(FMainMenu);

    FContextMenu = new TPopupMenu(this);
    NewItem(FContextMenu->Items(), "", copy);
    NewItem(FContextMenu->Items(), "", paste);
    NewItem(FContextMenu->Items(), "&Undo")->SetEnabled(false);
    NewItem(FContextMenu->Items(), cLineCaption);
    TMenuItem* insert = NewItem(FContextMenu->Items(), "&Insert");
    leaf(NewItem(insert, "&Date"));
    leaf(NewItem(insert, "&Symbol"));
    SetPopupMenu(FContextMenu);
    // Every drop-down and popup menu of the form drawn from the skin.
    new vadiro::TVaDiroMenu(this);
}

TGalleryForm::~TGalleryForm() {
    // The badge is a raw window handle, not a component, so the form has to destroy it itself.
    if (FBadge) DestroyWindow(FBadge);
}

void TGalleryForm::DoShow() {
    TForm::DoShow();
    // Made after the base show, so the form's handle exists as the badge's owner; later shows find
    // the badge already there.
    MakeBadge();
}

void TGalleryForm::MakeBadge() {
    // Returns only for a live window; a badge handle whose window has been destroyed is made
    // again.
    if (FBadge && IsWindow(FBadge)) return;
    static const char* kClass = "VaDiroGalleryBadge";
    WNDCLASS wc;
    wc.lpfnWndProc = BadgeProc;
    wc.lpszClassName = kClass;
    RegisterClass(wc); // fails harmlessly when registered already
    // Owned by the form, so that it stays above it.
    // Drawn at the form's scale.
    const int ppi = CurrentPPI();
    // At 144 PPI the plate is 255 by 150.
    const int bw = kBadgeW * ppi / 96, bh = kBadgeH * ppi / 96;
    FBadge = CreateWindowEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClass, "",
                            WS_POPUP, 0, 0, bw, bh, Handle(), 0, nullptr, nullptr);
    if (!FBadge) return;
    // The plate: half transparent, with an antialiased edge; its text is opaque.
    gfx::TBitmap32 img;
    img.SetSize(bw, bh);
    img.Clear(0);
    gfx::FillPath(img, RoundRectPath(0, 0, bw, bh, 14.0 * ppi / 96), kBadgeColor);
    {
        TBitmap32Canvas canvas(img);
        canvas.Font()->SetColor(gfx::clWhite);
        canvas.Font()->SetSize(14 * ppi / 96);
        // The text fills the plate's lower half.
        TRect r = gfx::Bounds(0, bh / 2, bw, bh / 2);
        canvas.TextRect(r, "50 % alpha", kCentered);
    }
    // The straight-alpha image becomes the layered window's content, so transparency varies per
    // pixel; the device context is freed once it is copied.
    HDC dc = CreateBitmapDC(&img);
    POINT size{bw, bh}, src{0, 0};
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    UpdateLayeredWindow(FBadge, nullptr, nullptr, &size, dc, &src, 0, &blend, ULW_ALPHA);
    DeleteDC(dc);
    PlaceBadge();
    ShowWindow(FBadge, SW_SHOWNA);
}

void TGalleryForm::PlaceBadge() {
    // Without the form's handle there is no window rectangle to place the badge against.
    if (!FBadge || !HandleAllocated()) return;
    RECT r;
    GetWindowRect(Handle(), &r);
    // Its place follows the form's scale (the plate itself keeps its size).
    const int ppi = CurrentPPI();
    // At 144 PPI the badge sits 495 and 330 pixels from the window's top-left corner.
    SetWindowPos(FBadge, HWND_TOP, r.Left + kBadgeX * ppi / 96, r.Top + kBadgeY * ppi / 96, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
}

void TGalleryForm::Dispatch(TMessage& Message) {
    // The base class handles each message first. Moves then drag the badge along, and a DPI change
    // rebuilds it at the new scale while keeping it hidden if it was. Showing or hiding the form
    // does the same to the badge, since a nonzero WParam means shown.
    TForm::Dispatch(Message);
    switch (Message.Msg) {
    case WM_WINDOWPOSCHANGED:
        PlaceBadge();
        break;
    case WM_DPICHANGED:
        // Drawn again at the new scale.
        if (FBadge) {
            const bool shown = IsWindowVisible(FBadge);
            DestroyWindow(FBadge);
            FBadge = nullptr;
            MakeBadge();
            if (FBadge && !shown) ShowWindow(FBadge, SW_HIDE);
        }
        break;
    case WM_SHOWWINDOW:
        if (FBadge) ShowWindow(FBadge, Message.WParam ? SW_SHOWNA : SW_HIDE);
        break;
    }
}

} // namespace gallery
