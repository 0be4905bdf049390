#include "examples/gallery/Gallery.h"

#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstdio>

using namespace vcl;
using namespace win;

namespace gallery {

namespace {

// A rectangle with round corners of radius r, as a path.
gfx::TVectorPath RoundRectPath(double x, double y, double w, double h, double r) {
    const double k = 0.5523 * r; // control distance of a quarter circle
    gfx::TVectorPath p;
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

struct TFace {
    const char* Name;
    gfx::TColor32 Fill;
    gfx::TColor32 Border;
    gfx::TColor Text;
};
constexpr TFace kFaces[] = {
    {"Normal", 0xFFE1E1E1, 0xFFADADAD, gfx::clBlack},
    {"Hot", 0xFFE5F1FB, 0xFF0078D7, gfx::clBlack},
    {"Pressed", 0xFFCCE4F7, 0xFF005499, gfx::clBlack},
    {"Disabled", 0xFFF0F0F0, 0xFFBFBFBF, gfx::clGray},
};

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

const TTextFormat kCentered{TTextFormats::tfCenter, TTextFormats::tfVerticalCenter,
                            TTextFormats::tfSingleLine};

LRESULT BadgeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace

// --- TStatesBox -------------------------------------------------------------------------

TStatesBox::TStatesBox(TComponent* AOwner) : TCustomPaintBox32(AOwner) {}

void TStatesBox::DoPaintBuffer() {
    gfx::TBitmap32& b = Buffer();
    b.Clear(gfx::Color32(gfx::clBtnFace));
    TBitmap32Canvas canvas(b);
    const int n = int(std::size(kFaces)), gap = 12;
    const int w = (b.Width() - gap * (n + 1)) / n, h = std::max(0, b.Height() - 30);
    for (int i = 0; i < n; ++i) {
        const TFace& f = kFaces[i];
        double x = gap + i * (w + gap) + 0.5, y = 4.5;
        gfx::TVectorPath path = RoundRectPath(x, y, w - 1, h - 1, 5);
        gfx::FillPath(b, path, f.Fill);
        gfx::StrokePath(b, path, f.Border, gfx::TStrokeStyle{});
        canvas.Font()->SetColor(f.Text);
        TRect face = gfx::Bounds(int(x), int(y), w, h);
        canvas.TextRect(face, "Button", kCentered);
        canvas.Font()->SetColor(gfx::clBlack);
        TRect label = gfx::Bounds(int(x), h + 8, w, 20);
        canvas.TextRect(label, f.Name, kCentered);
    }
    TCustomPaintBox32::DoPaintBuffer();
}

// --- TDemoButton ------------------------------------------------------------------------

TDemoButton::TDemoButton(TComponent* AOwner) : TCustomControl(AOwner) {
    SetCaption("Click me");
}

gfx::TColor TDemoButton::FaceColor() const {
    // The states box's colours, as platform colours ($00BBGGRR).
    const TFace& f = kFaces[!Enabled() ? 3 : FPressed ? 2 : FHot ? 1 : 0];
    return gfx::TColor(((f.Fill & 0xFF) << 16) | (f.Fill & 0xFF00) | ((f.Fill >> 16) & 0xFF));
}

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
    r = gfx::Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
    c.TextRect(r, Caption(), kCentered);
}

void TDemoButton::MouseEnter() {
    FHot = true;
    Invalidate();
}

void TDemoButton::MouseLeave() {
    FHot = false;
    Invalidate();
}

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
    SetTabStop(true);
}

void TKeyBox::ClearInput() {
    FTyped.clear();
    FKeys.clear();
    Invalidate();
}

void TKeyBox::Paint() {
    TCanvas& c = *Canvas();
    bool focused = Focused();
    c.Brush()->SetColor(gfx::clWhite);
    c.Pen()->SetColor(focused ? gfx::TColor(0xD77800) : gfx::clGray);
    TRect r = ClientRect();
    c.Rectangle(r);
    std::string text = FTyped.empty()
                           ? (focused ? "Type here" : "Click, then type")
                           : Utf8(FTyped.substr(FTyped.size() > 40 ? FTyped.size() - 40 : 0));
    if (!FKeys.empty()) {
        char last[32];
        std::snprintf(last, sizeof last, "   [key $%02X]", FKeys.back());
        text += last;
    }
    c.Font()->SetColor(FTyped.empty() ? gfx::clGray : gfx::clBlack);
    r = gfx::Rect(r.Left + 6, r.Top + 2, r.Right - 6, r.Bottom - 2);
    c.TextRect(
        r, text,
        {TTextFormats::tfVerticalCenter, TTextFormats::tfSingleLine, TTextFormats::tfEndEllipsis});
}

void TKeyBox::KeyDown(WORD& Key, TShiftState Shift) {
    FKeys.push_back(Key);
    Invalidate();
    TCustomControl::KeyDown(Key, Shift);
}

void TKeyBox::KeyPress(char32_t& Key) {
    if (Key == 8) {
        if (!FTyped.empty()) FTyped.pop_back();
    } else if (Key >= 32) {
        FTyped += Key;
    }
    Invalidate();
    TCustomControl::KeyPress(Key);
}

void TKeyBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (CanFocus()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TKeyBox::Dispatch(TMessage& Message) {
    TCustomControl::Dispatch(Message);
    // The frame shows whether the box has the focus.
    if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
}

// --- TGalleryForm -----------------------------------------------------------------------

TGalleryForm::TGalleryForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("VaDiro gallery");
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
}

TGalleryForm::~TGalleryForm() {
    if (FBadge) DestroyWindow(FBadge);
}

void TGalleryForm::DoShow() {
    TForm::DoShow();
    if (FBadge && IsWindow(FBadge)) return;
    static const char* kClass = "VaDiroGalleryBadge";
    WNDCLASS wc;
    wc.lpfnWndProc = BadgeProc;
    wc.lpszClassName = kClass;
    RegisterClass(wc); // fails harmlessly when registered already
    // Owned by the form, so that it stays above it.
    FBadge = CreateWindowEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClass, "",
                            WS_POPUP, 0, 0, kBadgeW, kBadgeH, Handle(), 0, nullptr, nullptr);
    if (!FBadge) return;
    // The plate: half transparent, with an antialiased edge; its text is opaque.
    gfx::TBitmap32 img;
    img.SetSize(kBadgeW, kBadgeH);
    img.Clear(0);
    gfx::FillPath(img, RoundRectPath(0, 0, kBadgeW, kBadgeH, 14), kBadgeColor);
    {
        TBitmap32Canvas canvas(img);
        canvas.Font()->SetColor(gfx::clWhite);
        canvas.Font()->SetSize(14);
        TRect r = gfx::Bounds(0, kBadgeH / 2, kBadgeW, kBadgeH / 2);
        canvas.TextRect(r, "50 % alpha", kCentered);
    }
    HDC dc = CreateBitmapDC(&img);
    POINT size{kBadgeW, kBadgeH}, src{0, 0};
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    UpdateLayeredWindow(FBadge, nullptr, nullptr, &size, dc, &src, 0, &blend, ULW_ALPHA);
    DeleteDC(dc);
    PlaceBadge();
    ShowWindow(FBadge, SW_SHOWNA);
}

void TGalleryForm::PlaceBadge() {
    if (!FBadge || !HandleAllocated()) return;
    RECT r;
    GetWindowRect(Handle(), &r);
    SetWindowPos(FBadge, HWND_TOP, r.Left + kBadgeX, r.Top + kBadgeY, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
}

void TGalleryForm::Dispatch(TMessage& Message) {
    TForm::Dispatch(Message);
    switch (Message.Msg) {
    case WM_WINDOWPOSCHANGED:
        PlaceBadge();
        break;
    case WM_SHOWWINDOW:
        if (FBadge) ShowWindow(FBadge, Message.WParam ? SW_SHOWNA : SW_HIDE);
        break;
    }
}

} // namespace gallery
