/*
 * Paints the library's panels into a 32-bit bitmap and registers their streamed properties.
 * TVaDiroCustomPanel::DrawBody paints in a fixed order: the inherited body, then either a gradient
 * or Color at Alpha with a background picture, then the caption, an optional OnCustomDraw call and
 * the border lines. Each property setter stores its value and invalidates, so the next paint picks
 * the change up. TVaDiroBorderPanel replaces that body outside design mode with a parent image, a
 * fill and a two-pixel band cut from a skin picture, hot or normal by the mouse and focus flags
 * that Dispatch and UpdateFrame keep. After calls that can free the control, a TComponentRef is
 * checked before the control is touched again.
 */
#include "controls/uVaDiroPanel.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>

namespace vadiro {

using vcl::TComponentRef;
using vcl::TMessage;

namespace {

// Every side. This is the streamed default of BorderSides and the set a border panel starts with.
const TSides kAllSides{TSide::sdLeft, TSide::sdTop, TSide::sdRight, TSide::sdBottom};

// One-pixel lines blended with their colour's alpha, the end point left out, clipped.
void HorzLine(TBitmap32& B, int X1, int X2, int Y, gfx::TColor32 C) {
    // A row outside the bitmap draws nothing. X is clamped to [0, Width), so X1 = -3 and X2 = 500
    // on a 200-wide bitmap cover x 0..199.
    if (Y < 0 || Y >= B.Height()) return;
    X1 = std::max(X1, 0);
    X2 = std::min(X2, B.Width());
    for (int x = X1; x < X2; ++x)
        B.SetPixel(x, Y, gfx::BlendColor32(C, B.Pixel(x, Y)));
}

void VertLine(TBitmap32& B, int X, int Y1, int Y2, gfx::TColor32 C) {
    // The same clipping as HorzLine, applied to columns and Y.
    if (X < 0 || X >= B.Width()) return;
    Y1 = std::max(Y1, 0);
    Y2 = std::min(Y2, B.Height());
    for (int y = Y1; y < Y2; ++y)
        B.SetPixel(X, y, gfx::BlendColor32(C, B.Pixel(X, y)));
}

// A linear two-colour gradient over R (clipped to B), replacing B's pixels. Angle 0 runs from
// C1 at the left edge to C2 at the right edge, 180 the other way; 270 from C1 at the top to C2
// at the bottom, 90 the other way. The first and last pixels along the axis take the colours
// exactly.
void FillLinearGradient(TBitmap32& B, const TRect& R, gfx::TColor32 C1, gfx::TColor32 C2,
                        int Angle) {
    // An empty or inverted rectangle paints nothing. A negative GradientLength therefore draws no
    // gradient at all.
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    const bool horizontal = Angle == 0 || Angle == 180;
    // Swapping the colours lets 180 and 90 reuse the same position-to-weight mapping as 0 and 270.
    if (Angle == 180 || Angle == 90) std::swap(C1, C2);
    // The span is the length of the unclipped rectangle. A rectangle hanging off the bitmap keeps
    // its slope and only loses the pixels outside.
    const int span = horizontal ? R.Right - R.Left : R.Bottom - R.Top;
    const int x1 = std::max(R.Left, 0), x2 = std::min(R.Right, B.Width());
    const int y1 = std::max(R.Top, 0), y2 = std::min(R.Bottom, B.Height());
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const int pos = horizontal ? x - R.Left : y - R.Top;
            // The weight rounds pos * 255 / (span - 1), so the first pixel gets 0 and the last
            // gets 255. For span 5: pos 0 → 0, pos 2 → (510 + 2) / 4 = 128, pos 4 → 1022 / 4 =
            // 255. The 64-bit product keeps pos * 255 in range for spans up to 2^28. A span of 1
            // gives weight 0.
            const unsigned w =
                span > 1 ? unsigned((int64_t(pos) * 255 + (span - 1) / 2) / (span - 1)) : 0;
            B.SetPixel(x, y, gfx::LerpColor32(C2, C1, w));
        }
}

// The gradient's length: GradientSize percent of Extent. Sizes come from form files as they
// stand, so the length is kept where rectangle arithmetic cannot overflow; a gradient that
// long is flat across any panel anyway.
int GradientLength(int GradientSize, int Extent) {
    // The length is clamped to ±2^28. Example: GradientSize 60 on Extent 200 gives 120. A negative
    // size gives a negative length.
    constexpr double kLimit = 1 << 28;
    return int(std::clamp(GradientSize / 100.0 * Extent, -kLimit, kLimit));
}

// Runs Paint with a canvas on the image; nothing when no DC can be made for it.
template <class F> void PaintOnBitmap(TBitmap32& B, F&& Paint) {
    win::HDC dc = win::CreateBitmapDC(&B);
    if (!dc) return;
    {
        // The canvas lives in its own scope, so it is destroyed before the DC it draws on is
        // deleted.
        vcl::TCanvas canvas(dc);
        Paint(canvas);
    }
    win::DeleteDC(dc);
}

} // namespace

// --- Streaming ---

void RegisterVaDiroPanelClasses() {
    // This runs on every call. The panel's own properties below are added only on the first call,
    // through the static initializer.
    RegisterVaDiroCtrlsClasses();
    static const bool done = [] {
        using vcl::RegisterClass;
        const std::vector<std::string> sides{"sdLeft", "sdTop", "sdRight", "sdBottom"};
        // Each Default matches the field initializer in the class.
        RegisterClass<TVaDiroCustomPanel, TVaDiroCustomControl>("TVaDiroCustomPanel")
            .Set<TSide>("BorderSides", &TVaDiroCustomPanel::BorderSides,
                        &TVaDiroCustomPanel::SetBorderSides, sides)
            .Default(kAllSides)
            .Integer("Alpha", &TVaDiroCustomPanel::Alpha, &TVaDiroCustomPanel::SetAlpha)
            .Default(192)
            .Color("BorderColor", &TVaDiroCustomPanel::BorderColor,
                   &TVaDiroCustomPanel::SetBorderColor)
            .Default(gfx::TColor(14273466))
            .Boolean("DoubleBorder", &TVaDiroCustomPanel::DoubleBorder,
                     &TVaDiroCustomPanel::SetDoubleBorder)
            .Default(true)
            .String("BackgroundImage", &TVaDiroCustomPanel::BackgroundImage,
                    &TVaDiroCustomPanel::SetBackgroundImage)
            .Default("")
            .Integer("BackgroundOffsetX", &TVaDiroCustomPanel::BackgroundOffsetX,
                     &TVaDiroCustomPanel::SetBackgroundOffsetX)
            .Default(0)
            .Integer("BackgroundOffsetY", &TVaDiroCustomPanel::BackgroundOffsetY,
                     &TVaDiroCustomPanel::SetBackgroundOffsetY)
            .Default(0)
            .Integer("BorderAlpha", &TVaDiroCustomPanel::BorderAlpha,
                     &TVaDiroCustomPanel::SetBorderAlpha)
            .Default(255)
            .Enumeration<TKvPngFillType>(
                "BackgroundFillType", &TVaDiroCustomPanel::BackgroundFillType,
                &TVaDiroCustomPanel::SetBackgroundFillType,
                {"ftNormal", "ftTile", "ftAutoStretch", "ftCenter", "ftStretch", "ftGradient"})
            .Default(TKvPngFillType::ftNormal)
            .Boolean("CaptionVisible", &TVaDiroCustomPanel::CaptionVisible,
                     &TVaDiroCustomPanel::SetCaptionVisible)
            .Default(false)
            .Integer("GradientSize", &TVaDiroCustomPanel::GradientSize,
                     &TVaDiroCustomPanel::SetGradientSize)
            .Default(60)
            .Color("GradientStartColor", &TVaDiroCustomPanel::GradientStartColor,
                   &TVaDiroCustomPanel::SetGradientStartColor)
            .Default(gfx::TColor(16761926))
            .Enumeration<TGradientAlign>("GradientAlign", &TVaDiroCustomPanel::GradientAlign,
                                         &TVaDiroCustomPanel::SetGradientAlign,
                                         {"gaCenter", "gaLeft", "gaRight"})
            .Default(TGradientAlign::gaCenter)
            .Color("GradientEndColor", &TVaDiroCustomPanel::GradientEndColor,
                   &TVaDiroCustomPanel::SetGradientEndColor)
            .Default(gfx::TColor(16644339))
            .Enumeration<TGradientDirection>(
                "GradientDirection", &TVaDiroCustomPanel::GradientDirection,
                &TVaDiroCustomPanel::SetGradientDirection, {"gdHorizontal", "gdVertical"})
            .Default(TGradientDirection::gdVertical);
        // TVaDiroPanel streams exactly the custom panel's properties.
        RegisterClass<TVaDiroPanel, TVaDiroCustomPanel>("TVaDiroPanel");
        // The border panel adds its skin picture names and the hot-frame switch. Their defaults
        // equal the field initializers.
        RegisterClass<TVaDiroBorderPanel, TVaDiroPanel>("TVaDiroBorderPanel")
            .String("BorderEffectHot", &TVaDiroBorderPanel::BorderEffectHot,
                    &TVaDiroBorderPanel::SetBorderEffectHot)
            .Default("VaDiroBorderHot")
            .String("BorderEffectNormal", &TVaDiroBorderPanel::BorderEffectNormal,
                    &TVaDiroBorderPanel::SetBorderEffectNormal)
            .Default("VaDiroBorderNormal")
            .Boolean("ActiveHotFrame", &TVaDiroBorderPanel::ActiveHotFrame,
                     &TVaDiroBorderPanel::SetActiveHotFrame)
            .Default(true);
        return true;
    }();
    (void)done;
}

// --- TVaDiroCustomPanel -----------------------------------------------------------------------

TVaDiroCustomPanel::TVaDiroCustomPanel(vcl::TComponent* AOwner) : TVaDiroCustomControl(AOwner) {
    // Registration happens here, so that creating any panel also makes its class streamable.
    RegisterVaDiroPanelClasses();
    using F = vcl::TControlStyleFlag;
    SetControlStyle({F::csAcceptsControls, F::csCaptureMouse, F::csClickEvents, F::csDoubleClicks});
    // The default size is 185 × 114, because 185 * 0.618 = 114.33 is truncated.
    SetBounds(Left(), Top(), 185, int(185 * 0.618));
}

TVaDiroCustomPanel::~TVaDiroCustomPanel() = default;

// Each generated setter returns without repainting when the value is unchanged. Otherwise it
// stores the value and invalidates.
#define VADIRO_PANEL_SETTER(Name, Type)                                                            \
    void TVaDiroCustomPanel::Set##Name(Type Value) {                                               \
        if (F##Name == Value) return;                                                              \
        F##Name = Value;                                                                           \
        Invalidate();                                                                              \
    }

VADIRO_PANEL_SETTER(BorderSides, TSides)
VADIRO_PANEL_SETTER(Alpha, uint8_t)
VADIRO_PANEL_SETTER(BorderColor, gfx::TColor)
VADIRO_PANEL_SETTER(DoubleBorder, bool)
VADIRO_PANEL_SETTER(BackgroundImage, const TKvResID&)
VADIRO_PANEL_SETTER(BorderAlpha, uint8_t)
VADIRO_PANEL_SETTER(BackgroundFillType, TKvPngFillType)
VADIRO_PANEL_SETTER(CaptionVisible, bool)
VADIRO_PANEL_SETTER(GradientSize, int)
VADIRO_PANEL_SETTER(GradientStartColor, gfx::TColor)
VADIRO_PANEL_SETTER(GradientAlign, TGradientAlign)
VADIRO_PANEL_SETTER(GradientEndColor, gfx::TColor)
VADIRO_PANEL_SETTER(GradientDirection, TGradientDirection)

#undef VADIRO_PANEL_SETTER

void TVaDiroCustomPanel::SetColor(gfx::TColor Value) {
    if (Value == Color()) return;
    TComponentRef<TVaDiroCustomPanel> alive(this);
    // The base SetColor may run code that frees the panel. Invalidate is therefore called only if
    // the panel still exists.
    vcl::TCustomPaintBox32::SetColor(Value);
    if (alive) Invalidate();
}

void TVaDiroCustomPanel::AdjustClientRect(TRect& Rect) {
    TVaDiroCustomControl::AdjustClientRect(Rect);
    // The client rect shrinks by the width of the border lines on each bordered side: 2 pixels
    // with DoubleBorder, else 1. Example: a 100 × 50 rect with all sides and a double border
    // becomes 96 × 46.
    const int d = FDoubleBorder ? 2 : 1;
    if (FBorderSides.Contains(TSide::sdLeft)) Rect.Left += d;
    if (FBorderSides.Contains(TSide::sdTop)) Rect.Top += d;
    if (FBorderSides.Contains(TSide::sdRight)) Rect.Right -= d;
    if (FBorderSides.Contains(TSide::sdBottom)) Rect.Bottom -= d;
}

void TVaDiroCustomPanel::Dispatch(TMessage& Message) {
    // A font change repaints after the inherited handling, because the caption is drawn with Font.
    if (Message.Msg == vcl::CM_FONTCHANGED) {
        TComponentRef<TVaDiroCustomPanel> alive(this);
        TVaDiroCustomControl::Dispatch(Message);
        if (alive) Invalidate();
        return;
    }
    TVaDiroCustomControl::Dispatch(Message);
}

void TVaDiroCustomPanel::DrawBackgroundImage(TBitmap32& Bitmap) {
    // An empty ID, or a name the image store cannot resolve, draws no picture.
    if (FBackgroundImage.empty()) return;
    TVaDiroImage* image = TVaDiroResManagerObj()->GetImageByName(FBackgroundImage, true);
    if (!image) return;
    // Every fill type other than ftNormal goes to DrawImage, which is not given the offsets. Only
    // ftNormal places the picture at the DPI-scaled BackgroundOffsetX/Y.
    if (FBackgroundFillType != TKvPngFillType::ftNormal) {
        DrawImage(*image, Bitmap, FBackgroundFillType);
        return;
    }
    Bitmap.Draw(GetDPIScaledPixels(this, FBackgroundOffsetX),
                GetDPIScaledPixels(this, FBackgroundOffsetY), *image);
}

void TVaDiroCustomPanel::DrawBody(TBitmap32& Bitmap) {
    TComponentRef<TVaDiroCustomPanel> alive(this);
    TVaDiroCustomControl::DrawBody(Bitmap);
    if (!alive) return;
    // In design mode, colour and picture panels are painted at full opacity whatever Alpha is.
    const bool opaque = IsDesigning(this) || FAlpha == 255;
    // The gradient replaces both the colour fill and the background picture.
    if (FBackgroundFillType == TKvPngFillType::ftGradient) {
        DoFillGradientColor(Bitmap);
    } else {
        // Alpha 0 leaves the inherited body as it is. Otherwise the client area is filled with
        // Color, with alpha forced to 255 when opaque and set to Alpha when not.
        if (FAlpha != 0) {
            const gfx::TColor32 c = gfx::Color32(Color());
            if (opaque)
                Bitmap.FillRect(0, 0, ClientWidth(), ClientHeight(), gfx::SetAlpha(c, 255));
            else
                Bitmap.FillRectT(0, 0, ClientWidth(), ClientHeight(), gfx::SetAlpha(c, FAlpha));
        }
        DrawBackgroundImage(Bitmap);
    }
    DrawCaption(Bitmap);
    // Only translucent panels at run time hand their body to the application.
    if (!opaque) {
        // A false result from FireEvent ends the paint before the border is drawn.
        if (!vcl::FireEvent(this, OnCustomDraw, this, Bitmap)) return;
    }
    DrawBorder(Bitmap);
}

void TVaDiroCustomPanel::DoFillGradientColor(TBitmap32& Bitmap) {
    const int W = Bitmap.Width(), H = Bitmap.Height();
    // The gradient is painted into a separate W × H bitmap in blend mode and then drawn onto
    // Bitmap. Both colours carry Alpha.
    TBitmap32 temp(W, H);
    temp.SetDrawMode(gfx::TDrawMode::dmBlend);
    const gfx::TColor32 c1 = gfx::SetAlpha(gfx::Color32(FGradientStartColor), FAlpha);
    const gfx::TColor32 c2 = gfx::SetAlpha(gfx::Color32(FGradientEndColor), FAlpha);
    if (FGradientDirection == TGradientDirection::gdHorizontal) {
        // hb is H for heights of 2 or more and 2 below that. The rectangle always covers the full
        // height.
        const int hb = std::max(H - 1, 1) + 1;
        const int sz = GradientLength(FGradientSize, W);
        switch (FGradientAlign) {
        // With gaCenter, the start colour sits at the centre and fades outward to the end colour
        // on both sides. Example: W = 200 and GradientSize 60 give sz = 120. The left rectangle is
        // -80..100, clipped to 0..100; its span of 180 means the left edge stops short of the end
        // colour.
        case TGradientAlign::gaCenter: {
            const int c = W / 2;
            FillLinearGradient(temp, {c - sz, 0, c, hb}, c1, c2, 180);
            FillLinearGradient(temp, {c, 0, c + sz, hb}, c1, c2, 0);
            break;
        }
        case TGradientAlign::gaLeft:
            // gaLeft puts the start colour at the left edge and reaches the end colour after sz
            // pixels. gaRight mirrors this from the right edge.
            FillLinearGradient(temp, {0, 0, sz, hb}, c1, c2, 0);
            break;
        case TGradientAlign::gaRight:
            FillLinearGradient(temp, {W - sz, 0, W, hb}, c1, c2, 180);
            break;
        }
    } else {
        // wb is W for widths of 2 or more, else 2.
        const int wb = std::max(W - 1, 1) + 1;
        const int sz = GradientLength(FGradientSize, H);
        switch (FGradientAlign) {
        case TGradientAlign::gaCenter: {
            const int c = H / 2;
            // The upper half runs from the end colour at c - sz to the start colour at the centre.
            // The lower half runs from the centre to the bottom edge.
            FillLinearGradient(temp, {0, c - sz, wb, c}, c1, c2, 90);
            FillLinearGradient(temp, {0, c, wb, H}, c1, c2, 270);
            break;
        }
        case TGradientAlign::gaLeft:
            // gaLeft starts at the top edge in vertical mode, and gaRight starts at the bottom
            // edge.
            FillLinearGradient(temp, {0, 0, wb, sz}, c1, c2, 270);
            break;
        case TGradientAlign::gaRight:
            FillLinearGradient(temp, {0, H - sz, wb, H}, c1, c2, 90);
            break;
        }
    }
    Bitmap.Draw(0, 0, temp);
}

void TVaDiroCustomPanel::DrawCaption(TBitmap32& Bitmap) {
    if (!FCaptionVisible) return;
    // The caption is copied before the canvas lambda uses it.
    const std::string caption = Caption();
    PaintOnBitmap(Bitmap, [&](vcl::TCanvas& canvas) {
        canvas.Font()->Assign(Font());
        // The control's font is copied to the canvas and then scaled for DPI, so text size follows
        // the screen scaling.
        SetDPIScaledFont(this, *canvas.Font());
        const int tw = canvas.TextWidth(caption);
        const int th = canvas.TextHeight(caption);
        canvas.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        // The text is centred on the whole control, not the client rect. Example: Width 185 and
        // text width 40 give x = 72. The clear brush lets the body show between the glyphs.
        canvas.TextOut((Width() - tw) / 2, (Height() - th) / 2, caption);
    });
}

void TVaDiroCustomPanel::DrawBorder(TBitmap32& Bitmap) {
    Bitmap.BeginUpdate();
    const int W = Width(), H = Height();
    // While designing, one guide line is drawn per bordered side in a fixed colour, with no inner
    // line.
    if (IsDesigning(this)) {
        const gfx::TColor32 c = gfx::Color32(23, 180, 187, 176);
        if (FBorderSides.Contains(TSide::sdLeft)) VertLine(Bitmap, 0, 0, H, c);
        if (FBorderSides.Contains(TSide::sdTop)) HorzLine(Bitmap, 0, W, 0, c);
        if (FBorderSides.Contains(TSide::sdRight)) VertLine(Bitmap, W - 1, 0, H, c);
        if (FBorderSides.Contains(TSide::sdBottom)) HorzLine(Bitmap, 0, W, H - 1, c);
    } else {
        // The outer line uses BorderColor and the inner line uses white, both at BorderAlpha.
        const gfx::TColor32 c1 = gfx::SetAlpha(gfx::Color32(FBorderColor), FBorderAlpha);
        const gfx::TColor32 c2 = gfx::SetAlpha(gfx::clWhite32, FBorderAlpha);
        if (FBorderSides.Contains(TSide::sdLeft)) {
            VertLine(Bitmap, 0, 0, H, c1);
            if (FDoubleBorder) VertLine(Bitmap, 1, 1, H, c2);
        }
        if (FBorderSides.Contains(TSide::sdTop)) {
            HorzLine(Bitmap, 0, W, 0, c1);
            if (FDoubleBorder) HorzLine(Bitmap, 1, W, 1, c2);
        }
        if (FBorderSides.Contains(TSide::sdRight)) {
            // The width and height guards stop the right and bottom lines from landing on the left
            // or top lines of a tiny panel. For example, with W = 1 the right line would fall on
            // column 0 and blend over the left line a second time.
            if (W > 1) VertLine(Bitmap, W - 1, 0, H, c1);
            if (FDoubleBorder && W > 2 && H > 1) VertLine(Bitmap, W - 2, 1, H - 1, c2);
        }
        if (FBorderSides.Contains(TSide::sdBottom)) {
            if (W > 1 && H > 1) HorzLine(Bitmap, 0, W, H - 1, c1);
            if (FDoubleBorder && W > 2 && H > 2) HorzLine(Bitmap, 1, W - 1, H - 2, c2);
        }
    }
    Bitmap.EndUpdate();
}

// --- TVaDiroPanel -----------------------------------------------------------------------------

TVaDiroPanel::TVaDiroPanel(vcl::TComponent* AOwner) : TVaDiroCustomPanel(AOwner) {}

// --- TVaDiroBorderPanel -----------------------------------------------------------------------

TVaDiroBorderPanel::TVaDiroBorderPanel(vcl::TComponent* AOwner) : TVaDiroPanel(AOwner) {
    // A border panel starts with no colour fill (Alpha 0) and with all four sides.
    FAlpha = 0;
    FBorderSides = kAllSides;
}

void TVaDiroBorderPanel::SetInControl(bool Value) {
    if (FInControl == Value) return;
    FInControl = Value;
    Invalidate();
}

void TVaDiroBorderPanel::SetOverControl(bool Value) {
    if (FOverControl == Value) return;
    FOverControl = Value;
    // A hover state set from outside is not cleared by the panel's own mouse leave when CMMouse is
    // off.
    FOverByEnter = false;
    Invalidate();
}

void TVaDiroBorderPanel::SetBorderEffectHot(const TKvResID& Value) {
    if (FBorderEffectHot == Value) return;
    FBorderEffectHot = Value;
    Invalidate();
}

void TVaDiroBorderPanel::SetBorderEffectNormal(const TKvResID& Value) {
    if (FBorderEffectNormal == Value) return;
    FBorderEffectNormal = Value;
    Invalidate();
}

void TVaDiroBorderPanel::SetActiveHotFrame(bool Value) {
    if (FActiveHotFrame == Value) return;
    FActiveHotFrame = Value;
    Invalidate();
}

void TVaDiroBorderPanel::UpdateFrame(bool ByMouse, bool Value) {
    // While designing, mouse and focus changes neither alter the flags nor repaint.
    if (IsDesigning(this)) return;
    if (ByMouse) {
        FOverControl = Value;
        // Setting the hover state here clears FOverByEnter, just as SetOverControl does.
        FOverByEnter = false;
    } else {
        FInControl = Value;
    }
    Invalidate();
}

void TVaDiroBorderPanel::AdjustClientRect(TRect& Rect) {
    // The frame band, whatever the border lines would take.
    Rect.Left += FNCSize;
    // The client area does not call the inherited inset. Example: NCSize 2 turns a 100 × 40 rect
    // into 96 × 36.
    Rect.Top += FNCSize;
    Rect.Right -= FNCSize;
    Rect.Bottom -= FNCSize;
}

void TVaDiroBorderPanel::Dispatch(TMessage& Message) {
    TComponentRef<TVaDiroBorderPanel> alive(this);
    switch (Message.Msg) {
    case vcl::CM_MOUSEENTER:
        TVaDiroPanel::Dispatch(Message);
        if (!alive) return;
        // With CMMouse off, an enter on a panel that has the focus changes nothing, because the
        // frame is already hot through InControl.
        if (FCMMouse || !FInControl) {
            UpdateFrame(true, true);
            // A panel that does not follow the mouse itself still set the flag here, so its
            // own leave must clear it again or the hot frame would stay on for good.
            FOverByEnter = !FCMMouse;
        }
        return;
    case vcl::CM_MOUSELEAVE:
        TVaDiroPanel::Dispatch(Message);
        if (!alive) return;
        // A leave clears the hover state only when the panel follows the mouse itself, or when its
        // own enter set that state.
        if (FCMMouse || FOverByEnter) UpdateFrame(true, false);
        return;
    default:
        TVaDiroPanel::Dispatch(Message);
    }
}

void TVaDiroBorderPanel::DrawBody(TBitmap32& Bitmap) {
    TComponentRef<TVaDiroBorderPanel> alive(this);
    // In design mode the plain panel body is painted instead of the skin frame.
    if (IsDesigning(this)) {
        TVaDiroPanel::DrawBody(Bitmap);
        return;
    }
    const int W = Width(), H = Height();
    if (!Transparent()) {
        // When not transparent, the parent's pixels under the panel are copied in. The area inside
        // a 2-pixel margin is then blended with Color at Alpha.
        DrawParentImage(this, Bitmap, {Left(), Top(), Left() + W, Top() + H});
        if (!alive) return;
        Bitmap.FillRectT(2, 2, W - 2, H - 2, gfx::SetAlpha(gfx::Color32(Color()), FAlpha));
    }
    // The inherited panel body is painted only when a background picture is set.
    if (!FBackgroundImage.empty()) {
        TVaDiroPanel::DrawBody(Bitmap);
        if (!alive) return;
    }
    // The frame starts as a W × H copy of the body. If no skin picture is found, the band at the
    // end copies back the same pixels.
    TBitmap32 frame;
    frame.Assign(Bitmap);
    frame.SetSize(W, H);
    // The hot picture is chosen on focus, on hover or on InControl, and only while ActiveHotFrame
    // is on.
    const bool hot = (FInControl || FOverControl || Focused()) && FActiveHotFrame;
    if (TVaDiroImage* image = TVaDiroResManagerObj()->GetImageByName(
            hot ? FBorderEffectHot : FBorderEffectNormal, true))
        StretchBitmap(*image, frame, false);
    DrawCaption(Bitmap);
    // Only a band two pixels wide takes the frame picture; inside it the body stays.
    frame.SetDrawMode(gfx::TDrawMode::dmOpaque);
    // Each rectangle is copied from frame to the same place in Bitmap. The corner squares are
    // copied twice. Example: W = 100 and H = 40 give rows 0–1 and 38–39 and columns 0–1 and 98–99.
    for (const TRect& band :
         {TRect{0, 0, W, 2}, TRect{0, H - 2, W, H}, TRect{0, 0, 2, H}, TRect{W - 2, 0, W, H}})
        Bitmap.Draw(band.Left, band.Top, band, frame);
}

} // namespace vadiro
