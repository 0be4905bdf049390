/*
 * Implements the label on top of the panel. Caption and font changes go through AdjustBounds,
 * which measures the caption on a scratch bitmap, resizes the control and then invalidates it.
 * Painting reaches DrawBody, which fills either a rounded rectangle in Color at FAlpha or the
 * panel body. PaintText then draws the caption with flags built from the alignment, wrap and
 * ellipsis settings, and records those flags with the target rectangle. AdjustBounds does nothing
 * while the label is being read or loaded, so Loaded measures once at the end.
 */
#include "controls/uVaDiroLabel.h"

#include "core/uKvComm.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>

namespace vadiro {

using vcl::TComponentRef;
using vcl::TMessage;

namespace {

// Either flag counts, so measuring is skipped through the whole streaming-in phase.
bool IsReading(const vcl::TComponent* c) {
    return c->ComponentState().Contains(vcl::TComponentStateFlag::csReading) ||
           c->ComponentState().Contains(vcl::TComponentStateFlag::csLoading);
}

// A rectangle with quarter-circle corners of radius Radius (no more than half of either side).
gfx::TVectorPath RoundRectPath(double W, double H, double Radius) {
    // Radius is clamped to half of each side: for 60×17 and radius 5, r stays 5; for radius 20 it
    // becomes 8.5, which gives fully round ends.
    const double r = std::min({Radius, W / 2, H / 2});
    const double k = 0.5522847498 * r; // control distance of a quarter circle
    gfx::TVectorPath p;
    // The outline starts just after the top-left corner and runs clockwise on screen: top edge,
    // top-right curve, right edge and so on, ending back at (r, 0).
    p.MoveTo({float(r), 0});
    p.LineTo({float(W - r), 0});
    p.CurveTo({float(W - r + k), 0}, {float(W), float(r - k)}, {float(W), float(r)});
    p.LineTo({float(W), float(H - r)});
    p.CurveTo({float(W), float(H - r + k)}, {float(W - r + k), float(H)}, {float(W - r), float(H)});
    p.LineTo({float(r), float(H)});
    p.CurveTo({float(r - k), float(H)}, {0, float(H - r + k)}, {0, float(H - r)});
    p.LineTo({0, float(r)});
    p.CurveTo({0, float(r - k)}, {float(r - k), 0}, {float(r), 0});
    p.ClosePath();
    return p;
}

} // namespace

void RegisterVaDiroLabelClasses() {
    // The control bases are registered first, on every call, before the once-only block.
    RegisterVaDiroCtrlsClasses();
    static const bool done = [] {
        using vcl::RegisterClass;
        RegisterVaDiroIntfClasses();
        // The strings are the names used in the stream, WordWap included.
        RegisterClass<TVaDiroCustomLabel, TVaDiroCustomPanel>("TVaDiroCustomLabel")
            .Object<TKvLightClass>("Light", &TVaDiroCustomLabel::Light)
            .Boolean("AutoSize", &TVaDiroCustomLabel::AutoSize, &TVaDiroCustomLabel::SetAutoSize)
            .Default(true)
            .Enumeration<TVerticalAlignment>("AlignmentVertical",
                                             &TVaDiroCustomLabel::AlignmentVertical,
                                             &TVaDiroCustomLabel::SetAlignmentVertical,
                                             {"taAlignTop", "taAlignBottom", "taVerticalCenter"})
            .Default(TVerticalAlignment::taAlignTop)
            .Enumeration<TAlignment>("AlignmentHorizontal",
                                     &TVaDiroCustomLabel::AlignmentHorizontal,
                                     &TVaDiroCustomLabel::SetAlignmentHorizontal,
                                     {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(TAlignment::taLeftJustify)
            .Boolean("WordWap", &TVaDiroCustomLabel::WordWap, &TVaDiroCustomLabel::SetWordWap)
            .Default(false)
            .Enumeration<TEllipsisPosition>(
                "EllipsisPosition", &TVaDiroCustomLabel::EllipsisPosition,
                &TVaDiroCustomLabel::SetEllipsisPosition,
                {"epNone", "epPathEllipsis", "epEndEllipsis", "epWordEllipsis"})
            .Default(TEllipsisPosition::epNone)
            .Integer("RoundSize", &TVaDiroCustomLabel::RoundSize, &TVaDiroCustomLabel::SetRoundSize)
            .Default(5)
            .Boolean("RoundBackground", &TVaDiroCustomLabel::RoundBackground,
                     &TVaDiroCustomLabel::SetRoundBackground)
            .Default(false);
        RegisterClass<TVaDiroLabel, TVaDiroCustomLabel>("TVaDiroLabel");
        return true;
    }();
    (void)done;
}

// --- TVaDiroCustomLabel -----------------------------------------------------------------------

TVaDiroCustomLabel::TVaDiroCustomLabel(vcl::TComponent* AOwner)
    : TVaDiroCustomPanel(AOwner), FLight(std::make_unique<TKvLightClass>()) {
    // Registering from the constructor covers labels built before any explicit registration call.
    RegisterVaDiroLabelClasses();
    using F = vcl::TControlStyleFlag;
    SetControlStyle({F::csCaptureMouse, F::csClickEvents, F::csSetCaption, F::csDoubleClicks,
                     F::csReplicatable});
    // A moved label then repaints itself and posts CWM_CheckParentBg to its windowed children.
    SetAutoInvalidate(true);
    // No border sides, and alpha 0, so a rounded background stays invisible until
    // SetRoundBackground raises it.
    FBorderSides = TSides{};
    FAlpha = 0;
    // Keeps the position and starts at 60×17; AutoSize later replaces this with the caption's
    // size.
    SetBounds(Left(), Top(), 60, 17);
}

TVaDiroCustomLabel::~TVaDiroCustomLabel() = default;

void TVaDiroCustomLabel::SetLight(const TKvLightClass* Value) {
    if (Value) FLight->Assign(Value);
}

void TVaDiroCustomLabel::SetAutoSize(bool Value) {
    FAutoSize = Value;
    // The flag is set first because AdjustBounds returns early while it is off; turning it off
    // keeps the current size.
    if (Value) AdjustBounds();
}

void TVaDiroCustomLabel::SetAlignmentVertical(TVerticalAlignment Value) {
    if (FAlignmentVertical == Value) return;
    FAlignmentVertical = Value;
    // The alignment is read at paint time; the window is rebuilt only when one exists.
    if (HandleAllocated()) RecreateWnd();
}

void TVaDiroCustomLabel::SetAlignmentHorizontal(TAlignment Value) {
    if (FAlignmentHorizontal == Value) return;
    FAlignmentHorizontal = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TVaDiroCustomLabel::SetEllipsisPosition(TEllipsisPosition Value) {
    if (FEllipsisPosition == Value) return;
    FEllipsisPosition = Value;
    FAutoSize = false;
    Invalidate();
}

void TVaDiroCustomLabel::SetRoundBackground(bool Value) {
    if (FRoundBackground == Value) return;
    FRoundBackground = Value;
    // Dropping the rounded background lets the label take its caption's size again, since
    // AdjustBounds returns while the flag is on; turning it on keeps the size.
    if (!Value) {
        AdjustBounds();
    } else {
        // An alpha of 0 would make the rounded fill invisible, so it becomes fully opaque; a
        // non-zero alpha is kept.
        if (FAlpha == 0) FAlpha = 255;
        Invalidate();
    }
}

void TVaDiroCustomLabel::CreateParams(vcl::TCreateParams& Params) {
    TVaDiroCustomPanel::CreateParams(Params);
    // Without CS_VREDRAW, height changes do not force Windows to repaint the whole window.
    Params.ClassStyle &= ~win::CS_VREDRAW;
}

void TVaDiroCustomLabel::Loaded() {
    TVaDiroCustomPanel::Loaded();
    // AdjustBounds did nothing while properties were read, so the caption is measured once here.
    AdjustBounds();
}

void TVaDiroCustomLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case vcl::CM_TEXTCHANGED: {
        TComponentRef<TVaDiroCustomLabel> alive(this);
        // Neither text nor font messages are passed to the panel; the label resizes, then repaints
        // only if AdjustBounds did not free it.
        AdjustBounds();
        if (alive) Invalidate();
        return;
    }
    case vcl::CM_FONTCHANGED:
        // At run time a label keeps its size and picture when its font changes, unless the
        // screen scale is being followed.
        if (IsDesigning(this) || AppIsHighDPIMode()) {
            TComponentRef<TVaDiroCustomLabel> alive(this);
            AdjustBounds();
            if (alive) Invalidate();
        }
        return;
    default:
        TVaDiroCustomPanel::Dispatch(Message);
    }
}

void TVaDiroCustomLabel::DrawBody(TBitmap32& Bitmap) {
    // A rounded background needs a positive radius; otherwise the panel's own body is drawn.
    if (FRoundBackground && FRoundSize > 0) {
        // The path is one closed outline, so the even-odd rule fills it whole; Color's alpha is
        // replaced by FAlpha.
        gfx::FillPath(Bitmap, RoundRectPath(Width(), Height(), FRoundSize),
                      gfx::SetAlpha(gfx::Color32(Color()), FAlpha), gfx::TFillRule::frEvenOdd);
    } else {
        TComponentRef<TVaDiroCustomLabel> alive(this);
        TVaDiroCustomPanel::DrawBody(Bitmap);
        if (!alive) return;
    }
    // The caption always goes over whichever background was drawn.
    PaintText(Bitmap);
}

unsigned TVaDiroCustomLabel::AlignmentFlags() const {
    // Example: taCenter with taVerticalCenter gives DT_CENTER | DT_VCENTER | DT_SINGLELINE, while
    // left and top add nothing.
    unsigned flags = 0;
    switch (FAlignmentHorizontal) {
    case TAlignment::taLeftJustify:
        break;
    case TAlignment::taRightJustify:
        flags = gfx::DT_RIGHT;
        break;
    case TAlignment::taCenter:
        flags = gfx::DT_CENTER;
        break;
    }
    switch (FAlignmentVertical) {
    case TVerticalAlignment::taAlignTop:
        break;
    case TVerticalAlignment::taAlignBottom:
        // DrawText places text vertically only for single-line output, hence DT_SINGLELINE with
        // bottom and centre.
        flags |= gfx::DT_BOTTOM | gfx::DT_SINGLELINE;
        break;
    case TVerticalAlignment::taVerticalCenter:
        flags |= gfx::DT_VCENTER | gfx::DT_SINGLELINE;
        break;
    }
    return flags;
}

void TVaDiroCustomLabel::PaintText(TBitmap32& Bitmap) {
    TRect r{0, 0, Width(), Height()};
    unsigned flags = AlignmentFlags();
    const std::string caption = Caption();
    win::HDC dc = win::CreateBitmapDC(&Bitmap);
    // Without a DC nothing is drawn, and the last flags and rectangle keep their old values.
    if (!dc) return;
    {
        // The canvas lives in this block, so it is gone before the DC is deleted.
        vcl::TCanvas canvas(dc);
        canvas.Font()->Assign(Font());
        // While designing, a caption in the label's own colour would vanish.
        if (IsDesigning(this) && Font()->Color() == Color())
            Bitmap.FillRect(0, 0, Bitmap.Width(), Bitmap.Height(),
                            gfx::Color32(gfx::TColor(13223619)));
        // Wrapping needs multi-line output, so the single-line flag is dropped and the vertical
        // place is set through the rectangle: for height 40 and a 20-pixel text, centred gives Top
        // 10 and Bottom 30, and bottom gives Top 20 with Bottom left at 40.
        if (FWordWap) {
            const int h = CalcTextHeightW(canvas.Handle(), caption);
            if (FAlignmentVertical == TVerticalAlignment::taVerticalCenter) {
                flags &= ~gfx::DT_SINGLELINE;
                r.Top = (Height() - h) / 2;
                r.Bottom = r.Top + h;
            } else if (FAlignmentVertical == TVerticalAlignment::taAlignBottom) {
                flags &= ~gfx::DT_SINGLELINE;
                r.Top = Height() - h;
            }
            flags |= gfx::DT_WORDBREAK;
        }
        flags |= KvEllipsisFlag(FEllipsisPosition);
        // The recorded flags include the ellipsis flag, and the rectangle is the one adjusted for
        // wrapping.
        FLastTextFlags = flags;
        FLastTextRect = r;
        // The glow is drawn first so the plain caption lands on top of it.
        if (FLight->Active())
            DrawEffectText(canvas, r, caption, flags, 0, FLight->Color(), FLight->BlurRadius(),
                           true);
        // A clear brush keeps DrawText from filling the rectangle behind the letters.
        canvas.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        TRect tr = r;
        win::DrawText(canvas.Handle(), caption, &tr, flags);
    }
    win::DeleteDC(dc);
}

void TVaDiroCustomLabel::AdjustBounds() {
    // Both a rounded background and AutoSize being off keep the label's size.
    if (IsReading(this) || !FAutoSize || FRoundBackground) return;
    const std::string caption = Caption();
    int w = 0, h = 0;
    // A 1×1 bitmap is enough, since only a DC carrying the label's font is needed for measuring.
    TBitmap32 scratch(1, 1);
    if (win::HDC dc = win::CreateBitmapDC(&scratch)) {
        {
            vcl::TCanvas canvas(dc);
            canvas.Font()->Assign(Font());
            w = CalcTextWidthW(canvas.Handle(), caption);
            h = CalcTextHeightW(canvas.Handle(), caption);
        }
        win::DeleteDC(dc);
    }
    // Left and top stay as they are; width and height become the measured caption size.
    SetBounds(Left(), Top(), w, h);
}

// --- TVaDiroLabel -----------------------------------------------------------------------------

TVaDiroLabel::TVaDiroLabel(vcl::TComponent* AOwner) : TVaDiroCustomLabel(AOwner) {}

} // namespace vadiro
