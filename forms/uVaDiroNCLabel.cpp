/*
 * Measures and draws a title-bar caption. The size is cached: every change of caption, font, width
 * limit or density goes through DoChanged, which sets FResetSize. The next GetWidth, GetHeight or
 * Paint then measures again with the form-scaled font. Paint draws either the whole caption, or,
 * with a MaxWidth, the caption clipped to that width with the chosen ellipsis flags. An active
 * Light draws its glow before the text.
 */
#include "forms/uVaDiroNCLabel.h"

#include "core/uKvComm.h"
#include "forms/uVaDiroNCImage.h"
#include "platform/vcl/Streaming.h"

namespace vadiro {

TVaDiroNCLabel::TVaDiroNCLabel(vcl::TComponent* AOwner)
    : TVaDiroNCCtrlBase(AOwner), FFont(std::make_unique<vcl::TFont>()),
      FLight(std::make_unique<TKvLightClass>()) {
    RegisterNCLabelClasses();
    FPos->SetXValue(5);
    FPos->SetYValue(5);
    // With no form owner, the caption starts as the placeholder text.
    FCaption = FForm ? FForm->Caption() : "NCLabel";
    // A font change remeasures; a Light change only repaints, since the glow does not alter the
    // size.
    FFont->OnChange = [this](vcl::TObject*) { DoChanged(); };
    FLight->OnChanged = [this](vcl::TObject*) { Invalidate(); };
}

TVaDiroNCLabel::~TVaDiroNCLabel() = default;

void TVaDiroNCLabel::DoChanged() {
    FResetSize = true;
    Invalidate();
}

void TVaDiroNCLabel::SetFont(const vcl::TFont* Value) {
    if (Value && Value != FFont.get()) FFont->Assign(Value);
}

void TVaDiroNCLabel::SetCaption(const std::string& Value) {
    FCaption = Value;
    DoChanged();
}

void TVaDiroNCLabel::SetLight(const TKvLightClass* Value) {
    if (Value && Value != FLight.get()) FLight->Assign(Value);
}

void TVaDiroNCLabel::SetMaxWidth(int Value) {
    if (FMaxWidth == Value) return;
    FMaxWidth = Value;
    DoChanged();
}

void TVaDiroNCLabel::SetEllipsisPosition(TEllipsisPosition Value) {
    if (FEllipsisPosition == Value) return;
    FEllipsisPosition = Value;
    Invalidate();
}

void TVaDiroNCLabel::PrepareFont(vcl::TFont& Target) const {
    Target.Assign(FFont.get());
    if (FForm) SetDPIScaledFont(FForm, Target);
}

void TVaDiroNCLabel::DoResetSize() const {
    if (!FResetSize) return;
    // A one-pixel scratch bitmap supplies a device context, so the size is known before any paint
    // happens.
    gfx::TBitmap32 scratch(1, 1);
    vcl::TBitmap32Canvas c(scratch);
    PrepareFont(*c.Font());
    // With a MaxWidth the width is that limit as stored; for example, MaxWidth 120 gives width 120
    // however long the caption is. The height is always measured from the caption.
    FWidth = FMaxWidth != 0 ? FMaxWidth : CalcTextWidthW(c.Handle(), FCaption);
    FHeight = CalcTextHeightW(c.Handle(), FCaption);
    FResetSize = false;
}

int TVaDiroNCLabel::GetWidth() const {
    DoResetSize();
    return FWidth;
}

int TVaDiroNCLabel::GetHeight() const {
    DoResetSize();
    return FHeight;
}

void TVaDiroNCLabel::DPIChanged() {
    TBusy busy(this);
    TVaDiroNCCtrlBase::DPIChanged();
    // The base handler fires OnDPIChanged, which may destroy the label; only a surviving label
    // remeasures for the new density.
    if (busy.Alive()) DoChanged();
}

void TVaDiroNCLabel::LMouseDown() {
    TBusy busy(this);
    if (FCaptureMouse) NCStartFormDrag(FForm);
    if (busy.Alive()) TVaDiroNCCtrlBase::LMouseDown();
}

void TVaDiroNCLabel::Paint(gfx::TBitmap32* Canvas) {
    TVaDiroNCCtrlBase::Paint(Canvas);
    if (!Canvas) return;
    vcl::TBitmap32Canvas c(*Canvas);
    PrepareFont(*c.Font());
    c.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    DoResetSize();
    const int X = FPos->X();
    const int Y = FPos->Y();
    gfx::TRect TR{X, Y, X + FWidth, Y + FHeight};
    // With no width limit, the glow is drawn in the measured box, vertically centred, and TextOut
    // then draws the caption unclipped at the position.
    if (FMaxWidth == 0) {
        if (FLight->Active())
            DrawEffectText(c, TR, FCaption, gfx::DT_VCENTER, 0, FLight->Color(),
                           FLight->BlurRadius(), true);
        c.TextOut(X, Y, FCaption);
        return;
    }
    // With a limit, the box is cut to MaxWidth, and DrawText clips the caption with the ellipsis
    // flags. For example, X 5 and MaxWidth 100 give a box from 5 to 105.
    const unsigned flags = KvEllipsisFlag(FEllipsisPosition);
    TR.Right = TR.Left + FMaxWidth;
    if (FLight->Active())
        DrawEffectText(c, TR, FCaption, flags, 0, FLight->Color(), FLight->BlurRadius(), true);
    win::RECT r = TR;
    win::DrawText(c.Handle(), FCaption, &r, flags);
}

void RegisterNCLabelClasses() {
    static const bool done = [] {
        RegisterNCCtrlBaseClasses();
        RegisterVaDiroIntfClasses();
        using vcl::RegisterClass;
        // Light and Font are registered with getters only: the label keeps its own objects, and
        // SetLight and SetFont copy into them.
        RegisterClass<TVaDiroNCLabel, TVaDiroNCCtrlBase>("TVaDiroNCLabel")
            .Object<TKvLightClass>("Light", &TVaDiroNCLabel::Light)
            .Enumeration<TEllipsisPosition>("EllipsisPosition", &TVaDiroNCLabel::EllipsisPosition,
                                            &TVaDiroNCLabel::SetEllipsisPosition,
                                            kEllipsisPositionNames)
            .Default(TEllipsisPosition::epNone)
            .String("Caption", &TVaDiroNCLabel::Caption, &TVaDiroNCLabel::SetCaption)
            .Object<vcl::TFont>("Font", &TVaDiroNCLabel::Font)
            .Boolean("CaptureMouse", &TVaDiroNCLabel::CaptureMouse,
                     &TVaDiroNCLabel::SetCaptureMouse)
            .Default(true)
            .Boolean("RenderText", &TVaDiroNCLabel::RenderText, &TVaDiroNCLabel::SetRenderText)
            .Default(false)
            .Integer("MaxWidth", &TVaDiroNCLabel::MaxWidth, &TVaDiroNCLabel::SetMaxWidth)
            .Default(0);
        return true;
    }();
    (void)done;
}

} // namespace vadiro
