/*
 * Draws a two-state switch whose slider comes from one of two three-frame strips, off or on,
 * chosen by FChecked, with an optional caption beside it. A left press or the space key flips
 * FChecked through SetChecked, which repaints and raises OnChanged. The mouse flags FMouseDown and
 * FMouseIn, set by MouseDown, MouseUp and Dispatch, pick the pressed, hot or normal frame at paint
 * time. DrawBody records where the slider landed in FSliderRect. Every override that calls into
 * the base class or raises an event checks afterwards that the control still exists before
 * touching its fields.
 */
#include "controls/uVaDiroSwitchButton.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

namespace vadiro {

using vcl::TComponentRef;
using vcl::TMessage;

namespace {

// Lays out a strip of three frames: frame 0 is normal, 1 is hot and 2 is pressed; the setters run
// between Lock and UnLock.
void InitStrip(TPngPictures& Strip, const char* Image) {
    Strip.Lock();
    Strip.SetImage(Image);
    Strip.SetActive(true);
    Strip.SetCount(3);
    Strip.SetNormal(0);
    Strip.SetHot(1);
    Strip.SetPressed(2);
    Strip.UnLock();
}

} // namespace

void RegisterVaDiroSwitchButtonClasses() {
    // Runs on every call, outside the once-only block, so base classes are registered before this
    // class is.
    RegisterVaDiroCtrlsClasses();
    // A function-local static is initialised once, even across threads, so the property table
    // below is built only on the first call.
    static const bool done = [] {
        RegisterVaDiroIntfClasses();
        // The Default values match the field initialisers in the class: Checked false, CanFocused
        // true, CaptionAlign sbcaLeft.
        vcl::RegisterClass<TVaDiroSwitchButton, TVaDiroCustomControl>("TVaDiroSwitchButton")
            .Object<TPngPictures>("ImageOFF", &TVaDiroSwitchButton::ImageOFF)
            .Object<TPngPictures>("ImageON", &TVaDiroSwitchButton::ImageON)
            .Boolean("Checked", &TVaDiroSwitchButton::Checked, &TVaDiroSwitchButton::SetChecked)
            .Default(false)
            .Boolean("CanFocused", &TVaDiroSwitchButton::CanFocused,
                     &TVaDiroSwitchButton::SetCanFocused)
            .Default(true)
            .Boolean("CaptionVisible", &TVaDiroSwitchButton::CaptionVisible,
                     &TVaDiroSwitchButton::SetCaptionVisible)
            .String("CaptionOFF", &TVaDiroSwitchButton::CaptionOFF,
                    &TVaDiroSwitchButton::SetCaptionOFF)
            .String("CaptionON", &TVaDiroSwitchButton::CaptionON,
                    &TVaDiroSwitchButton::SetCaptionON)
            .Enumeration<TKvSwitchButtonCaptionAlign>(
                "CaptionAlign", &TVaDiroSwitchButton::CaptionAlign,
                &TVaDiroSwitchButton::SetCaptionAlign, {"sbcaLeft", "sbcaRigth"})
            .Default(TKvSwitchButtonCaptionAlign::sbcaLeft);
        return true;
    }();
    (void)done;
}

TVaDiroSwitchButton::TVaDiroSwitchButton(vcl::TComponent* AOwner)
    : TVaDiroCustomControl(AOwner), FImageOFF(std::make_unique<TPngPictures>()),
      FImageON(std::make_unique<TPngPictures>()) {
    // Registration runs from the constructor too, so a control created in code has its properties
    // known for streaming.
    RegisterVaDiroSwitchButtonClasses();
    InitStrip(*FImageOFF, "VaDiroSwitch_off");
    InitStrip(*FImageON, "VaDiroSwitch_on");
    using F = vcl::TControlStyleFlag;
    SetControlStyle({F::csCaptureMouse, F::csClickEvents, F::csDoubleClicks});
    // Keeps the current position and sets a 34 x 18 default size.
    SetBounds(Left(), Top(), 34, 18);
    SetTabStop(true);
}

TVaDiroSwitchButton::~TVaDiroSwitchButton() = default;

void TVaDiroSwitchButton::SetImageOFF(const TPngPictures* Value) {
    // A null strip leaves the current strip as it is but still repaints.
    if (Value) FImageOFF->Assign(Value);
    Invalidate();
}

void TVaDiroSwitchButton::SetImageON(const TPngPictures* Value) {
    if (Value) FImageON->Assign(Value);
    Invalidate();
}

void TVaDiroSwitchButton::SetChecked(bool Value) {
    // Setting the same value again neither repaints nor raises OnChanged.
    if (FChecked == Value) return;
    FChecked = Value;
    DoChange();
}

void TVaDiroSwitchButton::DoChange() {
    Invalidate();
    vcl::FireEvent(this, OnChanged, this);
}

void TVaDiroSwitchButton::SetCaptionVisible(bool Value) {
    if (FCaptionVisible == Value) return;
    FCaptionVisible = Value;
    Invalidate();
}

void TVaDiroSwitchButton::SetCaptionOFF(const std::string& Value) {
    if (FCaptionOFF == Value) return;
    FCaptionOFF = Value;
    Invalidate();
}

void TVaDiroSwitchButton::SetCaptionON(const std::string& Value) {
    if (FCaptionON == Value) return;
    FCaptionON = Value;
    Invalidate();
}

void TVaDiroSwitchButton::SetCaptionAlign(TKvSwitchButtonCaptionAlign Value) {
    if (FCaptionAlign == Value) return;
    FCaptionAlign = Value;
    Invalidate();
}

void TVaDiroSwitchButton::DrawBody(TBitmap32& Bitmap) {
    // The base paint may run user code that destroys the control; alive turns false if it does,
    // and nothing below may touch fields then.
    TComponentRef<TVaDiroSwitchButton> alive(this);
    TVaDiroCustomControl::DrawBody(Bitmap);
    if (!alive) return;
    // Cleared first so that a paint which draws no slider leaves SliderRect empty.
    FSliderRect = {};
    TPngPictures& strip = FChecked ? *FImageON : *FImageOFF;
    const std::string& caption = FChecked ? FCaptionON : FCaptionOFF;
    TDynVaDiroImage frames;
    SpliteImg(TVaDiroResManagerObj()->GetImageByName(strip.Image(), true), strip.Count(), frames);
    if (frames.empty()) return;
    // Pressed wins over hot, and hot wins over normal.
    const int index = FMouseDown ? strip.Pressed() : FMouseIn ? strip.Hot() : strip.Normal();
    // A strip whose state index lies outside its frames draws no slider.
    const TBitmap32* frame =
        index >= 0 && size_t(index) < frames.size() ? frames[size_t(index)].get() : nullptr;
    int x = 0;
    if (FCaptionVisible) {
        // Left-aligned caption sits 4 scaled pixels from the edge, and the slider follows it after
        // a 6-pixel gap; with 4, 6 and a text width of 30, the slider starts at x = 40.
        // Right-aligned text follows the slider at x = 0, and it is drawn only when a frame
        // exists.
        if (win::HDC dc = win::CreateBitmapDC(&Bitmap)) {
            {
                // The canvas lives in its own block so it is destroyed before its DC is deleted.
                vcl::TCanvas canvas(dc);
                canvas.Font()->Assign(Font());
                // Centres the text vertically: 18 high with 14-pixel text gives y = 2.
                const int y = (Height() - canvas.TextHeight(caption)) / 2;
                canvas.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
                if (FCaptionAlign == TKvSwitchButtonCaptionAlign::sbcaLeft) {
                    canvas.TextOut(GetDPIScaledPixels(this, 4), y, caption);
                    x = GetDPIScaledPixels(this, 4) + canvas.TextWidth(caption) +
                        GetDPIScaledPixels(this, 6);
                } else if (frame) {
                    canvas.TextOut(frame->Width() + GetDPIScaledPixels(this, 6), y, caption);
                }
            }
            win::DeleteDC(dc);
        }
    }
    if (frame) {
        // The slider is centred vertically in the same way.
        const int y = (Height() - frame->Height()) / 2;
        Bitmap.Draw(x, y, *frame);
        FSliderRect = {x, y, x + frame->Width(), y + frame->Height()};
    }
    vcl::FireEvent(this, CustomDraw, this, Bitmap);
}

void TVaDiroSwitchButton::WndProc(TMessage& Message) {
    // With CanFocused off, keys and clicks go straight to the base class without toggling by
    // keyboard or taking focus.
    if (FCanFocused) {
        TComponentRef<TVaDiroSwitchButton> alive(this);
        switch (Message.Msg) {
        case win::WM_KEYDOWN:
            // Only the space key toggles; SetChecked may raise OnChanged, so alive is checked
            // before the base call.
            if (Message.WParam == win::WPARAM(win::VK_SPACE)) SetChecked(!FChecked);
            break;
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONDBLCLK:
            // The focus is not taken while the form is being designed.
            if (!IsDesigning(this) && !Focused()) SetFocus();
            break;
        }
        if (!alive) return;
    }
    TVaDiroCustomControl::WndProc(Message);
}

void TVaDiroSwitchButton::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                    int Y) {
    TComponentRef<TVaDiroSwitchButton> alive(this);
    TVaDiroCustomControl::MouseDown(Button, Shift, X, Y);
    if (!alive || Button != vcl::TMouseButton::mbLeft) return;
    // The switch toggles on the press itself, not on release; FMouseDown makes the repaint use the
    // pressed frame.
    FMouseDown = true;
    SetChecked(!FChecked);
}

void TVaDiroSwitchButton::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TVaDiroSwitchButton> alive(this);
    TVaDiroCustomControl::MouseUp(Button, Shift, X, Y);
    if (!alive || Button != vcl::TMouseButton::mbLeft) return;
    // Clears the pressed frame; the checked state stays as the press left it.
    FMouseDown = false;
    Invalidate();
}

void TVaDiroSwitchButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE: {
        TComponentRef<TVaDiroSwitchButton> alive(this);
        TVaDiroCustomControl::Dispatch(Message);
        if (!alive) return;
        // The hot flag is set after the base class has handled the message and only if the control
        // survived it.
        FMouseIn = Message.Msg == vcl::CM_MOUSEENTER;
        Invalidate();
        return;
    }
    }
    TVaDiroCustomControl::Dispatch(Message);
}

} // namespace vadiro
