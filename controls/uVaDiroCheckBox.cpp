/*
 * Implements the skinned check box and two helpers it shares with the radio box. DrawBody picks
 * one of four strip frames from FChecked and FMouseInControl and passes it to DrawTwoStateFace.
 * Left-button presses and the space key toggle Checked through SetChecked, which repaints and
 * raises OnChanged. Dispatch answers BM_SETCHECK itself and sends everything else through
 * DispatchTwoStateMessage, which keeps FMouseInControl current on hover. The handlers hold a
 * TComponentRef and test it after inherited calls, so they stop touching the control if that call
 * freed it.
 */
#include "controls/uVaDiroCheckBox.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/gfx/Text.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

namespace vadiro {

using vcl::TComponentRef;
using vcl::TMessage;

// Base control classes are registered on every call. This class's properties go through a
// function-local static, so they are registered only once even though each constructor calls this.
void RegisterVaDiroCheckBoxClasses() {
    RegisterVaDiroCtrlsClasses();
    static const bool done = [] {
        RegisterVaDiroIntfClasses();
        vcl::RegisterClass<TVaDiroCheckBox, TVaDiroCustomControl>("TVaDiroCheckBox")
            .Boolean("Checked", &TVaDiroCheckBox::Checked, &TVaDiroCheckBox::SetChecked)
            .Default(false)
            .String("Pictures", &TVaDiroCheckBox::Pictures, &TVaDiroCheckBox::SetPictures)
            .Default("")
            .Object<TKvLightClass>("Light", &TVaDiroCheckBox::Light);
        return true;
    }();
    (void)done;
}

bool DispatchTwoStateMessage(TVaDiroCustomControl* Control, vcl::TMessage& Message,
                             bool& MouseInControl,
                             const std::function<void(vcl::TMessage&)>& Inherited) {
    // alive is tested after each Inherited call, so the control is not touched if that call freed
    // it.
    TComponentRef<TVaDiroCustomControl> alive(Control);
    switch (Message.Msg) {
    case vcl::CM_DIALOGCHAR:
        // The message is taken only for the caption's accelerator on a control that can take
        // focus. Returning false lets the caller pass it to the base handling.
        if (!vcl::IsAccel(vcl::TWMKey{Message}.CharCode(), Control->Caption()) ||
            !Control->CanFocus())
            return false;
        Control->SetFocus();
        Message.Result = 1;
        return true;
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE:
        Inherited(Message);
        if (!alive) return true;
        // Written only after Inherited and only while alive, because MouseInControl refers to a
        // field of the control.
        MouseInControl = Message.Msg == vcl::CM_MOUSEENTER;
        Control->Invalidate();
        return true;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
        Inherited(Message);
        if (alive) Control->Invalidate();
        return true;
    default:
        return false;
    }
}

void DrawTwoStateFace(vcl::TControl* Control, TBitmap32& Bitmap, const TKvResID& Pictures,
                      int Frame, int Gap, const TKvLightClass& Light) {
    TVaDiroImage* strip = TVaDiroResManagerObj()->GetImageByName(Pictures, true);
    if (!strip) return;
    TDynVaDiroImage frames;
    // DrawBody numbers the four pieces 0 to 3: unchecked, unchecked hot, checked, checked hot.
    SpliteImg(strip, 4, frames);
    // An index outside the produced frames, or an empty frame, draws nothing.
    if (Frame < 0 || size_t(Frame) >= frames.size() || !frames[size_t(Frame)]) return;
    const TBitmap32& box = *frames[size_t(Frame)];
    const int W = Control->Width(), H = Control->Height();
    // The box is centred vertically at x 0. For a 17-pixel control and a 13-pixel box, the top is
    // 8 - 6 = 2.
    Bitmap.Draw(0, H / 2 - box.Height() / 2, box);
    // The caption area starts Gap pixels right of the box and takes the full height, so DT_VCENTER
    // centres the text.
    TRect r{box.Width() + Gap, 0, W, H};
    const std::string caption = Control->Caption();
    const unsigned flags = gfx::DT_SINGLELINE | gfx::DT_VCENTER;
    // The text is drawn through a device context on the bitmap. If no context can be made, the box
    // stays drawn without a caption.
    win::HDC dc = win::CreateBitmapDC(&Bitmap);
    if (!dc) return;
    {
        vcl::TCanvas canvas(dc);
        canvas.Font()->Assign(Control->Font());
        // The glow is drawn before the text so the caption lands on top of it.
        if (Light.Active())
            DrawEffectText(canvas, r, caption, flags, 0, Light.Color(), Light.BlurRadius(), true);
        if (!Control->Enabled()) canvas.Font()->SetColor(13750737); // $00D1D1D1
        // A clear brush stops DrawText from filling the text background over the backdrop.
        canvas.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        win::DrawText(canvas.Handle(), caption, &r, flags);
    }
    win::DeleteDC(dc);
}

TVaDiroCheckBox::TVaDiroCheckBox(vcl::TComponent* AOwner)
    : TVaDiroCustomControl(AOwner), FLight(std::make_unique<TKvLightClass>()) {
    RegisterVaDiroCheckBoxClasses();
    SetTabStop(true);
    SetBounds(Left(), Top(), 113, 17);
}

TVaDiroCheckBox::~TVaDiroCheckBox() = default;

void TVaDiroCheckBox::SetChecked(bool Value) {
    // An equal value returns early, so OnChanged fires only on a real change.
    if (FChecked == Value) return;
    FChecked = Value;
    Invalidate();
    DoChanged();
}

void TVaDiroCheckBox::SetPictures(const TKvResID& Value) {
    if (FPictures == Value) return;
    FPictures = Value;
    Invalidate();
}

void TVaDiroCheckBox::SetLight(const TKvLightClass* Value) {
    // Copies the settings into the owned object instead of replacing it, so pointers from Light()
    // stay usable.
    if (Value) FLight->Assign(Value);
}

void TVaDiroCheckBox::DoChanged() {
    vcl::FireEvent(this, OnChanged, this);
}

void TVaDiroCheckBox::DrawBody(TBitmap32& Bitmap) {
    TVaDiroCustomControl::DrawBody(Bitmap);
    // Checked adds 2 and hover adds 1, so checked and hovered gives frame 3.
    const int frame = FChecked ? (FMouseInControl ? 3 : 2) : (FMouseInControl ? 1 : 0);
    DrawTwoStateFace(this, Bitmap, FPictures, frame, GetDPIScaledPixels(this, 3), *FLight);
}

void TVaDiroCheckBox::CreateWnd() {
    TVaDiroCustomControl::CreateWnd();
    // Passes the stored state to the new window. Dispatch answers that BM_SETCHECK with FChecked.
    win::SendMessage(Handle(), win::BM_SETCHECK, FChecked ? 1 : 0, 0);
}

void TVaDiroCheckBox::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TVaDiroCheckBox> alive(this);
    TVaDiroCustomControl::MouseDown(Button, Shift, X, Y);
    // Stops if the base handling freed the control, or for any button other than the left one.
    if (!alive || Button != vcl::TMouseButton::mbLeft) return;
    if (CanFocus()) SetFocus();
    // SetFocus can run other handlers, so alive is tested again before toggling.
    if (alive) SetChecked(!FChecked);
}

void TVaDiroCheckBox::KeyDown(win::WORD& Key, vcl::TShiftState Shift) {
    TComponentRef<TVaDiroCheckBox> alive(this);
    TVaDiroCustomControl::KeyDown(Key, Shift);
    if (!alive || Key != win::VK_SPACE) return;
    SetChecked(!FChecked);
    if (alive) Invalidate();
}

void TVaDiroCheckBox::Dispatch(TMessage& Message) {
    TComponentRef<TVaDiroCheckBox> alive(this);
    switch (Message.Msg) {
    case win::BM_SETCHECK:
        // Answers the state; the state itself only changes through Checked.
        TVaDiroCustomControl::Dispatch(Message);
        if (!alive) return;
        Message.Result = FChecked ? 1 : 0;
        Invalidate();
        return;
    }
    // Wraps the base handling as a callable so the shared helper can run it partway through its
    // own handling.
    auto inherited = [this](TMessage& M) { TVaDiroCustomControl::Dispatch(M); };
    // Messages the helper does not take go to the base handling unchanged.
    if (!DispatchTwoStateMessage(this, Message, FMouseInControl, inherited)) inherited(Message);
}

} // namespace vadiro
