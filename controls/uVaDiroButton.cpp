/*
 * Implements the skinned buttons that draw from skin strips, plus a label that acts as a
 * hyperlink, and registers their published properties for streaming. Every constructor calls
 * RegisterButtonClasses, which registers the base classes first and then this unit's classes, the
 * latter only once per process. The standard and tool buttons build their face in an off-screen
 * bitmap seeded with what Dst already holds. StateOf picks a state frame, GetFrame fetches it and
 * it is stretched over the bitmap; layers, the drop-down arrow, the icon or caption, the design
 * frame and custom paint follow, then the result is copied back. The animated button cuts a strip
 * into frames and steps through them on a timer. The image button has no DrawBody of its own and
 * keeps the engine's face.
 */
#include "controls/uVaDiroButton.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/gfx/Text.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>

namespace vadiro {

using vcl::TComponentRef;

namespace {

// Holds both SINGLELINE and WORDBREAK. The standard button passes them all to DrawCaptionText, and
// the tool button removes one of the two depending on WordWrap.
constexpr unsigned kCaptionFlags =
    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_WORDBREAK;
// The caption colour of a disabled standard button, used in place of the font's own colour.
constexpr gfx::TColor kDisabledCaption = 11711154; // $00B2B2B2

// A function-local static is initialised once, and C++ makes that start-up thread-safe, so every
// later call from a constructor does nothing. Each Default applies to the property registered just
// before it.
void RegisterButtonClassesOnce() {
    static const bool done = [] {
        using vcl::RegisterClass;
        using vcl::TPopupMenu;
        {
            using T = TVaDiroImageButton;
            RegisterClass<T, TVaDiroCustomButton>("TVaDiroImageButton")
                .Boolean("Streach", &T::Streach, &T::SetStreach)
                .Default(false)
                .Object<TPngPictures>("Pictures", &T::Pictures)
                .Boolean("LayerMode", &T::LayerMode, &T::SetLayerMode)
                .Default(false)
                .Object<TPngPictures>("Layers", &T::Layers)
                .Object<TKvBtnItemOffset>("LayersOffset", &T::LayersOffset)
                .Boolean("CaptionVisible", &T::CaptionVisible, &T::SetCaptionVisible)
                .Default(false)
                .Object<TKvBtnItemOffset>("CaptionOffset", &T::CaptionOffset)
                .Object<TKvBtnItemOffset>("ImageOffset", &T::ImageOffset)
                .Component<TPopupMenu>("DropdownMenu", &T::DropdownMenu, &T::SetDropdownMenu);
        }
        {
            using T = TVaDiroButton;
            // CaptionVisible carries no Default here, while the constructor sets it true. This
            // class registers no CaptionOffset or ImageOffset.
            RegisterClass<T, TVaDiroCustomButton>("TVaDiroButton")
                .Component<TPopupMenu>("DropdownMenu", &T::DropdownMenu, &T::SetDropdownMenu)
                .Object<TPngPictures>("Pictures", &T::Pictures)
                .Boolean("CaptionVisible", &T::CaptionVisible, &T::SetCaptionVisible)
                .Boolean("LayerMode", &T::LayerMode, &T::SetLayerMode)
                .Default(false)
                .Object<TPngPictures>("Layers", &T::Layers)
                .Object<TKvBtnItemOffset>("LayersOffset", &T::LayersOffset);
        }
        {
            using T = TVaDiroToolButton;
            RegisterClass<T, TVaDiroCustomButton>("TVaDiroToolButton")
                .Component<TPopupMenu>("DropdownMenu", &T::DropdownMenu, &T::SetDropdownMenu)
                .Object<TPngPictures>("Pictures", &T::Pictures)
                .Boolean("LayerMode", &T::LayerMode, &T::SetLayerMode)
                .Default(false)
                .Object<TPngPictures>("Layers", &T::Layers)
                .Object<TKvBtnItemOffset>("LayersOffset", &T::LayersOffset)
                .Boolean("CaptionVisible", &T::CaptionVisible, &T::SetCaptionVisible)
                .Object<TKvBtnItemOffset>("CaptionOffset", &T::CaptionOffset)
                .Object<TKvBtnItemOffset>("ImageOffset", &T::ImageOffset)
                .String("Image", &T::Image, &T::SetImage)
                .Default("")
                .Object<TKvLightClass>("Light", &T::Light);
        }
        // The URL button inherits the label's registration and adds only FontHot.
        RegisterClass<TKvURLButton, TVaDiroLabel>("TKvURLButton")
            .Object<vcl::TFont>("FontHot", &TKvURLButton::FontHot);
        // Registered so that the animated button's Animate object can stream its Picture and
        // Count.
        RegisterClass<TKvAnimatePicture, vcl::TPersistent>("TKvAnimatePicture")
            .String("Picture", &TKvAnimatePicture::Picture, &TKvAnimatePicture::SetPicture)
            .Default("")
            .Integer("Count", &TKvAnimatePicture::Count, &TKvAnimatePicture::SetCount);
        {
            using T = TVaDiroAnimateButton;
            RegisterClass<T, TVaDiroCustomButton>("TVaDiroAnimateButton")
                .Object<TKvBtnItemOffset>("CaptionOffset", &T::CaptionOffset)
                .Boolean("CaptionVisible", &T::CaptionVisible, &T::SetCaptionVisible)
                .Object<TKvAnimatePicture>("Animate", &T::Animate)
                .Integer("AnimateSpeed", &T::AnimateSpeed, &T::SetAnimateSpeed)
                .Default(80);
        }
        return true;
    }();
    (void)done;
}

// The frame of a strip for a state, first match winning: hot, disabled, pressed, normal.
// Disabled is skipped for strips without a disabled frame.
enum class TFaceState { fsNormal, fsHot, fsDisabled, fsPressed };

// Order decides ties. IsHot is false while Down, so a latched button under the mouse shows
// pressed. With HasDisabled false, a disabled button that is down still shows pressed, and one at
// rest shows normal.
TFaceState StateOf(const TVaDiroCustomButton& B, bool HasDisabled) {
    if (B.IsHot()) return TFaceState::fsHot;
    if (HasDisabled && !B.Enabled()) return TFaceState::fsDisabled;
    if (B.IsPressed()) return TFaceState::fsPressed;
    return TFaceState::fsNormal;
}

// Each getter reports whether the strip had that frame. On false the callers draw no frame at all,
// and do not fall back to the normal one.
bool GetFrame(TPngPictures& P, TFaceState S, TBitmap32& Img) {
    switch (S) {
    case TFaceState::fsHot:
        return P.GetHotImage(&Img);
    case TFaceState::fsDisabled:
        return P.GetDisableImage(&Img);
    case TFaceState::fsPressed:
        return P.GetPressedImage(&Img);
    case TFaceState::fsNormal:
        break;
    }
    return P.GetNormalImage(&Img);
}

} // namespace

// The base registrations run before this unit's, whose classes name TVaDiroCustomButton and
// TVaDiroLabel as their parents.
void RegisterButtonClasses() {
    RegisterCustomButtonClasses(); // the skinned control base too
    RegisterVaDiroPanelClasses();
    RegisterVaDiroLabelClasses();
    RegisterButtonClassesOnce();
}

// --- TVaDiroImageButton -----------------------------------------------------------------------

TVaDiroImageButton::TVaDiroImageButton(vcl::TComponent* AOwner) : TVaDiroCustomButton(AOwner) {
    RegisterButtonClasses();
}

// --- TVaDiroButton ----------------------------------------------------------------------------

TVaDiroButton::TVaDiroButton(vcl::TComponent* AOwner) : TVaDiroCustomButton(AOwner) {
    RegisterButtonClasses();
    FCaptionVisible = true;
    // The five-frame strip maps frames 0 to 3 to normal, hot, pressed and disabled; frame 4 is
    // given no role here.
    FPictures->Lock();
    FPictures->SetImage("VaDiroButton");
    FPictures->SetCount(5);
    FPictures->SetNormal(0);
    FPictures->SetHot(1);
    FPictures->SetPressed(2);
    FPictures->SetDisable(3);
    FPictures->SetActive(true);
    FPictures->UnLock();
    // Keeps the current position and sets the default size of 75 by 27.
    SetBounds(FLeft, FTop, 75, 27);
}

void TVaDiroButton::DrawBody(TBitmap32& Dst) {
    TRect R = ClientRect();
    // Copying Dst in first keeps the background where the frame is transparent.
    TBitmap32 tmp(R.Width(), R.Height());
    tmp.BeginUpdate();
    tmp.Draw(0, 0, Dst);
    if (FPictures->Active()) {
        TVaDiroImage frame;
        TFaceState state = StateOf(*this, true);
        // Only the caption rectangle moves; the frame is stretched over the whole bitmap. With
        // PressedOffset 1, the text shifts one pixel right and down while the frame stays put.
        if (state == TFaceState::fsPressed) R.Offset(PressedShift(), PressedShift());
        if (GetFrame(*FPictures, state, frame)) StretchBitmap(frame, tmp, false);
    }
    if (FLayerMode) DrawLayers(tmp);
    DrawDropdownMenu(tmp);
    if (FCaptionVisible) {
        // Brings the hot font in line with Font before choosing between them.
        SetDPIScaledFont(*Font(), *FHotFont);
        const vcl::TFont& font = IsHot() ? *FHotFont : *Font();
        TRect text = R;
        // The width is zero without a menu. With an arrow area 12 pixels wide on a 75-pixel
        // button, the caption is centred in the left 63 pixels.
        text.Right -= FDropdownMenuRect.Width();
        DrawCaptionText(tmp, text, font, Enabled() ? font.Color() : kDisabledCaption,
                        kCaptionFlags);
    }
    DrawDesignFrame(tmp);
    DrawFocusFrame(tmp);
    // Custom paint comes last, so OnCustomPaint draws over the frame, caption and focus frame.
    DoCustomPaint(tmp);
    Dst.Draw(0, 0, tmp);
    tmp.EndUpdate();
}

// --- TVaDiroToolButton ------------------------------------------------------------------------

TVaDiroToolButton::TVaDiroToolButton(vcl::TComponent* AOwner) : TVaDiroCustomButton(AOwner) {
    RegisterButtonClasses();
    // Any change to the glow repaints the button. FLight is never replaced, so this handler stays
    // attached.
    FLight = std::make_unique<TKvLightClass>();
    FLight->OnChanged = [this](vcl::TObject*) { Invalidate(); };
    FPictures->Lock();
    FPictures->SetActive(true);
    FPictures->SetImage("VaDiroFlatBtn");
    // Three frames and no disabled frame, which is why DrawBody asks StateOf to skip the disabled
    // state.
    FPictures->SetCount(3);
    FPictures->SetNormal(0);
    FPictures->SetHot(1);
    FPictures->SetPressed(2);
    FPictures->UnLock();
    SetBounds(FLeft, FTop, 22, 22);
}

TVaDiroToolButton::~TVaDiroToolButton() = default;

void TVaDiroToolButton::SetImage(const TKvResID& Value) {
    // Setting the same identifier again does not repaint.
    if (Value == FImage) return;
    FImage = Value;
    Invalidate();
}

void TVaDiroToolButton::SetLight(const TKvLightClass* Value) {
    FLight->Assign(Value);
}

void TVaDiroToolButton::DrawBody(TBitmap32& Dst) {
    const TRect R = ClientRect();
    TBitmap32 tmp(R.Width(), R.Height());
    tmp.BeginUpdate();
    tmp.Draw(0, 0, Dst);
    TRect Cr = R, Ir = R;
    // The offsets are DPI-scaled and clamped. Only Left and Top move; the icon and caption are
    // placed by their top-left corners.
    const TPoint cap = ScaledOffset(*FCaptionOffset), img = ScaledOffset(*FImageOffset);
    Cr.Left += cap.X;
    Cr.Top += cap.Y;
    Ir.Left += img.X;
    Ir.Top += img.Y;
    // A tool button has no disabled frame: disabled, it shows the frame of its other state.
    TFaceState state = StateOf(*this, false);
    if (state == TFaceState::fsPressed) {
        // The caption moves a fixed one pixel right whenever PressedOffset is positive, while the
        // icon moves by the clamped PressedOffset. With PressedOffset 3, the caption moves 1 pixel
        // and the icon 3, and neither moves down.
        if (FPressedOffset > 0) {
            Cr.Left += 1;
            Cr.Bottom += 1;
        }
        Ir.Left += PressedShift();
    }
    if (FPictures->Active()) {
        TVaDiroImage frame;
        if (GetFrame(*FPictures, state, frame)) StretchBitmap(frame, tmp, false);
    }
    if (FLayerMode) DrawLayers(tmp);
    DrawDropdownMenu(tmp);
    // The icon is drawn at its own size at Ir's corner. A name the store cannot resolve draws
    // nothing.
    if (!FImage.empty())
        if (TVaDiroImage* icon = TVaDiroResManagerObj()->GetImageByName(FImage, true))
            tmp.Draw(Ir.Left, Ir.Top, *icon);
    if (FCaptionVisible) {
        const std::string text = Caption();
        vcl::TBitmap32Canvas canvas(tmp);
        canvas.SetFont(IsHot() ? FHotFont.get() : Font());
        const int w = CalcTextWidthW(canvas.Handle(), text);
        const int h = CalcTextHeightW(canvas.Handle(), text);
        // The rectangle is exactly the measured text size, so the centring flags have no spare
        // room to work with.
        TRect tr{Cr.Left, Cr.Top, Cr.Left + w, Cr.Top + h};
        const unsigned flags =
            FWordWrap ? kCaptionFlags & ~gfx::DT_SINGLELINE : kCaptionFlags & ~gfx::DT_WORDBREAK;
        // The glow is drawn first and the text over it.
        if (FLight->Active())
            DrawEffectText(canvas, tr, text, flags, 0, FLight->Color(), FLight->BlurRadius(), true);
        // Without word wrap, TextOut draws at the corner and ignores the flags.
        if (FWordWrap)
            vcl::DrawText(canvas, text, tr, flags);
        else
            canvas.TextOut(tr.Left, tr.Top, text);
    }
    DrawDesignFrame(tmp);
    DoCustomPaint(tmp);
    Dst.Draw(0, 0, tmp);
    tmp.EndUpdate();
}

// --- TKvAnimatePicture ------------------------------------------------------------------------

TKvAnimatePicture::TKvAnimatePicture(vcl::TControl* AOwner) : FOwner(AOwner) {}

void TKvAnimatePicture::SetPicture(const TKvResID& Value) {
    if (Value == FPicture) return;
    FPicture = Value;
    if (OnChanged) OnChanged(this);
}

void TKvAnimatePicture::SetCount(int Value) {
    // Unlike SetPicture, fires OnChanged even when the count is unchanged.
    FCount = Value;
    if (OnChanged) OnChanged(this);
}

// Copying from another animate picture always fires OnChanged at least once, through SetCount, and
// twice when the picture differs. Any other source goes to the base Assign.
void TKvAnimatePicture::Assign(const vcl::TPersistent* Source) {
    if (auto* s = dynamic_cast<const TKvAnimatePicture*>(Source)) {
        SetPicture(s->FPicture);
        SetCount(s->FCount);
        return;
    }
    vcl::TPersistent::Assign(Source);
}

// --- TVaDiroAnimateButton ---------------------------------------------------------------------

TVaDiroAnimateButton::TVaDiroAnimateButton(vcl::TComponent* AOwner) : TVaDiroCustomButton(AOwner) {
    RegisterButtonClasses();
    // The timer has no owner and starts disabled. Its handler captures this, so the unique_ptr
    // ties the timer's life to the button.
    FTimer = std::make_unique<vcl::TTimer>(nullptr);
    FTimer->SetEnabled(false);
    FTimer->OnTimer = [this](vcl::TObject*) { TimerTick(); };
    FAnimate = std::make_unique<TKvAnimatePicture>(this);
    FAnimate->OnChanged = [this](vcl::TObject*) { AnimateChanged(); };
    FCaptionVisible = false;
    SetBounds(FLeft, FTop, 48, 48);
}

TVaDiroAnimateButton::~TVaDiroAnimateButton() {
    // The timer goes first, and FCurrentImg is cleared before FDynImg, so the pointer never refers
    // to cleared frames.
    FTimer.reset();
    FCurrentImg = nullptr;
    FDynImg.clear();
}

void TVaDiroAnimateButton::SetAnimate(const TKvAnimatePicture* Value) {
    FAnimate->Assign(Value);
}

void TVaDiroAnimateButton::SetAnimateSpeed(unsigned Value) {
    if (Value == FAnimateSpeed) return;
    FAnimateSpeed = Value;
    AnimateChanged();
}

void TVaDiroAnimateButton::ScaleControlsForDpi(int NewPPI) {
    TVaDiroCustomButton::ScaleControlsForDpi(NewPPI);
    AnimateChanged();
}

void TVaDiroAnimateButton::AnimateChanged() {
    // A count of zero or less drops every frame and repaints, leaving the face empty.
    if (FAnimate->Count() <= 0) {
        FCurrentImg = nullptr;
        FDynImg.clear();
        Invalidate();
        return;
    }
    TVaDiroImage* strip = TVaDiroResManagerObj()->GetImageByName(FAnimate->Picture(), true);
    // With a missing strip, the previous frames and interval stay as they were and nothing
    // repaints.
    if (!strip) return;
    FCurrentImg = nullptr;
    SpliteImg(strip, FAnimate->Count(), FDynImg);
    // One tick per frame, so a pass lasts about AnimateSpeed. For example, 80 / 4 gives 20 ms,
    // while 80 / 20 gives 4, which is raised to 5.
    FTimer->SetInterval(std::max(5u, FAnimateSpeed / unsigned(FAnimate->Count())));
    Invalidate();
}

int TVaDiroAnimateButton::CurrentFrame() const {
    // A linear search by address. It gives -1 when FCurrentImg is null or not among the frames.
    for (size_t i = 0; i < FDynImg.size(); ++i)
        if (FDynImg[i].get() == FCurrentImg) return int(i);
    return -1;
}

void TVaDiroAnimateButton::MouseEnter() {
    TVaDiroCustomButton::MouseEnter();
    // Restarts the forward pass from the first frame, even if a backward pass was halfway through.
    FAnimateIndex = 0;
    if (!IsDesigning()) FTimer->SetEnabled(true);
}

void TVaDiroAnimateButton::MouseLeave() {
    TVaDiroCustomButton::MouseLeave();
    // The index is kept, so the backward pass starts from the frame where the forward pass
    // stopped.
    if (!IsDesigning()) FTimer->SetEnabled(true);
}

void TVaDiroAnimateButton::TimerTick() {
    const int count = int(FDynImg.size());
    // An index outside the frames, as with no frames, returns without showing anything or stopping
    // the timer.
    if (FAnimateIndex < 0 || FAnimateIndex >= count) return;
    FCurrentImg = FDynImg[size_t(FAnimateIndex)].get();
    Invalidate();
    // With 4 frames and the mouse in, ticks show 0, 1, 2 and 3, and the timer stops with the index
    // at 3. After leaving, ticks show 3, 2, 1 and 0, and the timer stops at 0.
    if (FMouseIn) {
        if (FAnimateIndex + 1 >= count)
            FTimer->SetEnabled(false);
        else
            ++FAnimateIndex;
    } else {
        if (FAnimateIndex - 1 < 0)
            FTimer->SetEnabled(false);
        else
            --FAnimateIndex;
    }
}

void TVaDiroAnimateButton::DrawBody(TBitmap32& Dst) {
    const TRect R = ClientRect();
    TBitmap32 tmp(R.Width(), R.Height());
    tmp.BeginUpdate();
    tmp.Draw(0, 0, Dst);
    TVaDiroImage* first = FDynImg.empty() ? nullptr : FDynImg.front().get();
    // While hot or animating, the current frame is shown, falling back to the first when there is
    // none; at rest the first frame is shown.
    TVaDiroImage* img = (IsHot() || FTimer->Enabled()) ? FCurrentImg : first;
    if (!img) img = first;
    if (img) {
        // The press shift is a fixed one pixel here, not PressedOffset.
        const int at = IsPressed() ? 1 : 0;
        tmp.Draw(at, at, *img);
    }
    if (FCaptionVisible) {
        vcl::TBitmap32Canvas canvas(tmp);
        canvas.SetFont(Font());
        // The caption offset is clamped but not DPI-scaled, unlike the tool button's.
        canvas.TextOut(R.Left + SaneOffset(FCaptionOffset->X()),
                       R.Top + SaneOffset(FCaptionOffset->Y()), Caption());
    }
    DrawDesignFrame(tmp);
    DoCustomPaint(tmp);
    Dst.Draw(0, 0, tmp);
    tmp.EndUpdate();
}

// --- TKvURLButton ------------------------------------------------------------------------------

TKvURLButton::TKvURLButton(vcl::TComponent* AOwner) : TVaDiroLabel(AOwner) {
    RegisterButtonClasses();
    FFontHot = std::make_unique<vcl::TFont>();
    // A blue hot font and a hand cursor by default.
    FFontHot->SetColor(gfx::clBlue);
    SetCursor(vcl::crHandPoint);
}

TKvURLButton::~TKvURLButton() {
    FFontHot.reset();
}

void TKvURLButton::SetFontHot(const vcl::TFont* Value) {
    // Repaints after copying, since the hot font may be the one on show.
    FFontHot->Assign(Value);
    Invalidate();
}

void TKvURLButton::MouseEnter() {
    // Does not call the label's handler; it only flags the state and repaints.
    FMouseIn = true;
    Invalidate();
}

void TKvURLButton::MouseLeave() {
    FMouseIn = false;
    Invalidate();
}

void TKvURLButton::Click() {
    // alive is taken before the label's Click and tested after it, so focus is requested only if
    // the reference still holds the link once the click handlers have run.
    TComponentRef<TKvURLButton> alive(this);
    TVaDiroLabel::Click();
    if (alive && CanFocus()) SetFocus();
}

void TKvURLButton::PaintText(TBitmap32& Bitmap) {
    // Auto-size adjusts the bounds only for an unaligned label, before the rectangle is taken from
    // Width and Height.
    if (FAutoSize && Align() == vcl::TAlign::alNone) AdjustBounds();
    TRect r{0, 0, Width(), Height()};
    unsigned flags = AlignmentFlags();
    SetDPIScaledFont(*Font(), *FFontHot);
    const std::string caption = Caption();
    vcl::TBitmap32Canvas canvas(Bitmap);
    canvas.SetFont(FMouseIn ? FFontHot.get() : Font());
    // The glow goes under the text, which always uses the label's alignment flags.
    if (FLight->Active())
        DrawEffectText(canvas, r, caption, flags, 0, FLight->Color(), FLight->BlurRadius(), true);
    vcl::DrawText(canvas, caption, r, flags);
}

} // namespace vadiro
