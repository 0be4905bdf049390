/*
 * Implements the colour button: registering its streamed properties, setters that store a value
 * and repaint, and painting. DrawBody composes the face in a temporary bitmap seeded from Dst. It
 * fills the state colour from StateColor32, either as a rounded path or as a flat rectangle with
 * border lines. It then draws the icon, the dropdown arrow, the caption, the design and focus
 * frames and the custom paint, and copies the result back. CreateWnd sets a rounded window region
 * for an unsmoothed round frame, and Dispatch repaints on focus changes so the focus frame follows
 * the focus.
 */
#include "controls/uVaDiroColorButton.h"

#include "core/uKvComm.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/Windows.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>

namespace vadiro {

namespace {

// The caption is centred both ways on a single line.
constexpr unsigned kCaptionFlags =
    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_WORDBREAK;
constexpr gfx::TColor kDisabledFill = 13882323;   // $00D3D3D3
constexpr gfx::TColor kDisabledCaption = 9211020; // $008C8C8C

// The function-local static makes the class registration run once, however many buttons are built.
void RegisterColorButtonClassesOnce() {
    static const bool done = [] {
        using T = TVaDiroColorButton;
        vcl::RegisterClass<TVaDiroCustomColorButton, TVaDiroCustomButton>(
            "TVaDiroCustomColorButton");
        // PressedColor's declared default is not the value a new button has: the writer
        // compares with a new button, so the shown colour is written and survives a reload.
        vcl::RegisterClass<T, TVaDiroCustomColorButton>("TVaDiroColorButton")
            .Integer("Alpha", &T::Alpha, &T::SetAlpha)
            .Default(255)
            .Boolean("CaptionVisible", &T::CaptionVisible, &T::SetCaptionVisible)
            .Object<TKvBtnItemOffset>("CaptionOffset", &T::CaptionOffset)
            .Component<vcl::TPopupMenu>("DropdownMenu", &T::DropdownMenu, &T::SetDropdownMenu)
            .Object<TKvBtnItemOffset>("ImageOffset", &T::ImageOffset)
            .String("Image", &T::Image, &T::SetImage)
            .Default("")
            .String("HotImage", &T::HotImage, &T::SetHotImage)
            .Default("")
            .Color("NormalColor", &T::NormalColor, &T::SetNormalColor)
            .Default(gfx::TColor(3691775))
            .Color("PressedColor", &T::PressedColor, &T::SetPressedColor)
            .Default(gfx::TColor(1710749))
            .Color("HotColor", &T::HotColor, &T::SetHotColor)
            .Default(gfx::TColor(4408288))
            .Color("BorderColor", &T::BorderColor, &T::SetBorderColor)
            .Default(gfx::TColor(14666683))
            .Set<TSide>("BorderSides", &T::BorderSides, &T::SetBorderSides, kSideNames)
            .Default(TSides{})
            .Boolean("RoundFrame", &T::RoundFrame, &T::SetRoundFrame)
            .Default(false)
            .Integer("RoundSize", &T::RoundSize, &T::SetRoundSize)
            .Default(3)
            .Boolean("SmoothRound", &T::SmoothRound, &T::SetSmoothRound)
            .Default(true);
        return true;
    }();
    (void)done;
}

} // namespace

// The custom button classes are registered first, since they are the parents of these classes.
void RegisterColorButtonClasses() {
    RegisterCustomButtonClasses();
    RegisterColorButtonClassesOnce();
}

gfx::TVectorPath KvRoundRectPath(const gfx::TFloatRect& R, int Radius) {
    // The core's rounded rectangle takes four times the corner radius.
    const double limit = std::max(0.0, std::min(R.Width(), R.Height()) / 2);
    const int r = int(std::clamp<double>(Radius, 0.0, limit));
    return CreateRoundRectangle(R, r * 4);
}

TVaDiroCustomColorButton::TVaDiroCustomColorButton(vcl::TComponent* AOwner)
    : TVaDiroCustomButton(AOwner) {
    RegisterColorButtonClasses();
    FCaptionVisible = true;
    Font()->SetColor(gfx::clWhite);
    // Copied after the normal font is set, so the hot caption starts in the same colour.
    FHotFont->SetColor(Font()->Color());
    SetBounds(FLeft, FTop, 80, 30);
}

// This setter and the ones below return early on an equal value, so assigning the same value again
// does not repaint.
void TVaDiroCustomColorButton::SetImage(const TKvResID& Value) {
    if (Value == FImage) return;
    FImage = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetHotImage(const TKvResID& Value) {
    if (Value == FHotImage) return;
    FHotImage = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetHotColor(gfx::TColor Value) {
    if (Value == FHotColor) return;
    FHotColor = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetNormalColor(gfx::TColor Value) {
    if (Value == FNormalColor) return;
    FNormalColor = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetPressedColor(gfx::TColor Value) {
    if (Value == FPressedColor) return;
    FPressedColor = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetAlpha(uint8_t Value) {
    if (Value == FAlpha) return;
    FAlpha = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetRoundFrame(bool Value) {
    if (Value == FRoundFrame) return;
    FRoundFrame = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetRoundSize(int Value) {
    if (Value == FRoundSize) return;
    FRoundSize = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetBorderSides(TSides Value) {
    if (Value == FBorderSides) return;
    FBorderSides = Value;
    Invalidate();
}

void TVaDiroCustomColorButton::SetSmoothRound(bool Value) {
    if (Value == FSmoothRound) return;
    FSmoothRound = Value;
    Invalidate();
}

gfx::TColor32 TVaDiroCustomColorButton::StateColor32() {
    // Hot wins over pressed. When the button is disabled, the disabled fill replaces any state
    // colour but keeps FAlpha.
    gfx::TColor c = IsHot() ? FHotColor : IsPressed() ? FPressedColor : FNormalColor;
    if (!Enabled()) c = kDisabledFill;
    uint8_t r, g, b;
    TColor2RGB(c, r, g, b);
    // FAlpha becomes the colour's alpha, so the fill blends with the bitmap's existing content.
    return gfx::Color32(r, g, b, FAlpha);
}

// Both rectangles start as the client rectangle moved by their DPI-scaled offsets. When pressed,
// the caption rectangle shifts whole, but the icon rectangle moves only its top-left corner, which
// is the only part used to place the icon. With PressedShift 1 and zero offsets on an 80 by 30
// button, Cr becomes (1, 1, 81, 31).
void TVaDiroCustomColorButton::FaceRects(TRect& Cr, TRect& Ir) {
    const TRect R = ClientRect();
    const TPoint cap = ScaledOffset(*FCaptionOffset);
    const TPoint img = ScaledOffset(*FImageOffset);
    Cr = R;
    Cr.Offset(cap.X, cap.Y);
    Ir = R;
    Ir.Offset(img.X, img.Y);
    if (IsPressed()) {
        Cr.Offset(PressedShift(), PressedShift());
        Ir.Left += PressedShift();
        Ir.Top += PressedShift();
    }
}

void TVaDiroCustomColorButton::DrawIconAndCaption(TBitmap32& Bitmap, const TRect& Cr,
                                                  const TRect& Ir, int RightCut) {
    const bool active = IsHot() || IsPressed();
    // The hot image is used only while hot or pressed, and only when it is set; otherwise Image is
    // used.
    const TKvResID& icon = active && !FHotImage.empty() ? FHotImage : FImage;
    if (!icon.empty())
        if (TVaDiroImage* img = TVaDiroResManagerObj()->GetImageByName(icon, true))
            Bitmap.Draw(Ir.Left, Ir.Top, *img);
    if (!FCaptionVisible) return;
    const vcl::TFont& font = active ? *FHotFont : *Font();
    TRect text = Cr;
    // RightCut is taken off the caption's right edge.
    text.Right -= RightCut;
    DrawCaptionText(Bitmap, text, font, Enabled() ? font.Color() : kDisabledCaption, kCaptionFlags);
}

void TVaDiroCustomColorButton::DrawBody(TBitmap32& Dst) {
    const TRect R = ClientRect();
    const int W = R.Width(), H = R.Height();
    // The face is composed in a client-sized bitmap that first receives the current Dst content,
    // so an Alpha below 255 shows what lies under the button.
    TBitmap32 tmp(W, H);
    tmp.BeginUpdate();
    tmp.Draw(0, 0, Dst);
    const gfx::TColor32 fill = StateColor32();
    // Only a smooth round frame fills a path. A round frame without smoothing gets the flat fill,
    // and its corners are cut by the window region from CreateWnd.
    if (FRoundFrame && FSmoothRound) {
        gfx::FillPath(tmp, KvRoundRectPath({0, 0, double(W), double(H)}, FRoundSize), fill,
                      gfx::TFillRule::frEvenOdd);
    } else {
        // Composited over what lies under the button, as the rounded fill is.
        tmp.SetCombineMode(gfx::TCombineMode::cmMerge);
        tmp.FillRectT(0, 0, W, H, fill);
        if (!FRoundFrame) {
            // Border lines are always fully opaque, whatever Alpha is.
            const gfx::TColor32 line = gfx::SetAlpha(gfx::Color32(FBorderColor), 255);
            if (FBorderSides.Contains(TSide::sdLeft)) tmp.FillRect(0, 0, 1, H, line);
            if (FBorderSides.Contains(TSide::sdTop)) tmp.FillRect(0, 0, W, 1, line);
            // Each chosen side is a one-pixel line along that edge of the client area.
            if (FBorderSides.Contains(TSide::sdRight)) tmp.FillRect(W - 1, 0, W, H, line);
            if (FBorderSides.Contains(TSide::sdBottom)) tmp.FillRect(0, H - 1, W, H, line);
        }
    }
    TRect Cr, Ir;
    FaceRects(Cr, Ir);
    // The icon first, then the arrow, then the caption.
    const TKvResID& icon = (IsHot() || IsPressed()) && !FHotImage.empty() ? FHotImage : FImage;
    if (!icon.empty())
        if (TVaDiroImage* img = TVaDiroResManagerObj()->GetImageByName(icon, true))
            tmp.Draw(Ir.Left, Ir.Top, *img);
    DrawDropdownMenu(tmp);
    if (FCaptionVisible) {
        const vcl::TFont& font = (IsHot() || IsPressed()) ? *FHotFont : *Font();
        TRect text = Cr;
        // The caption loses FDropdownMenuRect's width from its right edge.
        text.Right -= FDropdownMenuRect.Width();
        DrawCaptionText(tmp, text, font, Enabled() ? font.Color() : kDisabledCaption,
                        kCaptionFlags);
    }
    // The frames and the custom paint come after the caption, so they lie on top of it.
    DrawDesignFrame(tmp);
    DrawFocusFrame(tmp);
    DoCustomPaint(tmp);
    Dst.Draw(0, 0, tmp);
    tmp.EndUpdate();
}

void TVaDiroCustomColorButton::DrawFocusFrame(TBitmap32& Bitmap) {
    // Drawn only when FShowFocusFrame is set, the window exists and it holds the focus.
    if (!FShowFocusFrame || !HandleAllocated() || win::GetFocus() != Handle()) return;
    vcl::TBitmap32Canvas canvas(Bitmap);
    canvas.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    TRect r = ClientRect();
    // The rectangle is inset one pixel on each side, so the dotted frame lies inside the edge
    // lines.
    r.Left += 1;
    r.Top += 1;
    r.Right -= 1;
    r.Bottom -= 1;
    canvas.DrawFocusRect(r);
}

void TVaDiroCustomColorButton::CreateWnd() {
    TVaDiroCustomButton::CreateWnd();
    // A region is set only for a round frame without smoothing. RoundSize serves as both ellipse
    // dimensions of the corners.
    if (FRoundFrame && !FSmoothRound)
        win::SetWindowRgn(Handle(),
                          win::CreateRoundRectRgn(0, 0, Width(), Height(), FRoundSize, FRoundSize),
                          true);
}

void TVaDiroCustomColorButton::Dispatch(vcl::TMessage& Message) {
    TVaDiroCustomButton::Dispatch(Message);
    // Repaints after a focus change so the focus frame appears or goes away.
    if (Message.Msg == vcl::CM_FOCUSCHANGED && FShowFocusFrame) Invalidate();
}

TVaDiroColorButton::TVaDiroColorButton(vcl::TComponent* AOwner)
    : TVaDiroCustomColorButton(AOwner) {}

} // namespace vadiro
