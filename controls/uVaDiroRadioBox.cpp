/*
 * A skinned radio button that keeps its state in FChecked and paints one frame of a picture strip
 * chosen by the checked and hover flags. SetChecked (from the property, the Space key or
 * BN_CLICKED) and MouseDown both check the box, uncheck the other radio boxes of the parent with
 * the same GroupIndex and raise OnChanged. FOldChecked holds the state as of the last Click, and
 * OnClick is raised only when the two differ. SetChecked updates it first, but MouseDown does not,
 * so only a later Click after a mouse check raises OnClick. Messages not handled here go to
 * DispatchTwoStateMessage along with FMouseInControl.
 */
#include "controls/uVaDiroRadioBox.h"

#include "controls/uVaDiroCheckBox.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Streaming.h"

#include <vector>

namespace vadiro {

using vcl::TComponentRef;
using vcl::TMessage;

void RegisterVaDiroRadioBoxClasses() {
    RegisterVaDiroCtrlsClasses();
    static const bool done = [] {
        RegisterVaDiroIntfClasses();
        // Light streams as an object property without a setter. Its settings are read into the
        // owned TKvLightClass.
        vcl::RegisterClass<TVaDiroRadioBox, TVaDiroCustomControl>("TVaDiroRadioBox")
            .Boolean("Checked", &TVaDiroRadioBox::Checked, &TVaDiroRadioBox::SetChecked)
            .Default(false)
            .String("Pictures", &TVaDiroRadioBox::Pictures, &TVaDiroRadioBox::SetPictures)
            .Default("")
            .Object<TKvLightClass>("Light", &TVaDiroRadioBox::Light)
            .Integer("GroupIndex", &TVaDiroRadioBox::GroupIndex, &TVaDiroRadioBox::SetGroupIndex)
            .Default(0);
        return true;
    }();
    (void)done;
}

TVaDiroRadioBox::TVaDiroRadioBox(vcl::TComponent* AOwner)
    : TVaDiroCustomControl(AOwner), FLight(std::make_unique<TKvLightClass>()) {
    RegisterVaDiroRadioBoxClasses();
    SetTabStop(true);
    // The default size is 113 × 17, and the box takes part in tab order.
    SetBounds(Left(), Top(), 113, 17);
}

TVaDiroRadioBox::~TVaDiroRadioBox() = default;

void TVaDiroRadioBox::SetChecked(bool Value) {
    TComponentRef<TVaDiroRadioBox> alive(this);
    // An unchanged value skips the events but still repaints.
    if (FChecked != Value) {
        FChecked = Value;
        // Updating FOldChecked here makes the Click call below find no change.
        FOldChecked = Value;
        if (Value) {
            TurnSiblingsOff();
            if (!alive) return;
            Click(); // no OnClick: the state has been recorded already
            if (!alive) return;
        }
        DoChanged();
        if (!alive) return;
    }
    Invalidate();
}

void TVaDiroRadioBox::SetPictures(const TKvResID& Value) {
    if (FPictures == Value) return;
    FPictures = Value;
    Invalidate();
}

void TVaDiroRadioBox::SetLight(const TKvLightClass* Value) {
    // The settings are copied; the caller keeps its object.
    if (Value) FLight->Assign(Value);
}

void TVaDiroRadioBox::DoChanged() {
    vcl::FireEvent(this, OnChanged, this);
}

void TVaDiroRadioBox::Click() {
    // Only a state that differs from the one at the last Click passes on to the inherited Click.
    if (FChecked == FOldChecked) return;
    FOldChecked = FChecked;
    TVaDiroCustomControl::Click();
}

void TVaDiroRadioBox::TurnSiblingsOff() {
    vcl::TWinControl* parent = Parent();
    if (!parent) return;
    // Handlers of the siblings may free controls: take the list first, and skip the gone.
    std::vector<TComponentRef<TVaDiroRadioBox>> group;
    // Sibling SetChecked(false) calls do not turn siblings off again, so there is no recursion.
    // Controls that are not radio boxes, and other group indexes, are skipped.
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* r = dynamic_cast<TVaDiroRadioBox*>(parent->Controls(i)))
            if (r != this && r->FGroupIndex == FGroupIndex) group.emplace_back(r);
    for (auto& r : group)
        if (r) r->SetChecked(false);
}

void TVaDiroRadioBox::DrawBody(TBitmap32& Bitmap) {
    TVaDiroCustomControl::DrawBody(Bitmap);
    // Frame 0 is unchecked, 1 checked, 2 checked with the mouse over it, and 3 unchecked with the
    // mouse over it.
    const int frame = FChecked ? (FMouseInControl ? 2 : 1) : (FMouseInControl ? 3 : 0);
    DrawTwoStateFace(this, Bitmap, FPictures, frame, 3, *FLight);
}

void TVaDiroRadioBox::CreateWnd() {
    TVaDiroCustomControl::CreateWnd();
    // A newly created window handle is told the current checked state.
    win::SendMessage(Handle(), win::BM_SETCHECK, FChecked ? 1 : 0, 0);
}

void TVaDiroRadioBox::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TVaDiroRadioBox> alive(this);
    TVaDiroCustomControl::MouseDown(Button, Shift, X, Y);
    // Only the left button takes focus and checks the box. A box that is already checked does
    // nothing more.
    if (!alive || Button != vcl::TMouseButton::mbLeft) return;
    if (CanFocus()) SetFocus();
    if (!alive || FChecked) return;
    // FChecked is set without FOldChecked, so a following Click sees the change and raises
    // OnClick.
    FChecked = true;
    TurnSiblingsOff();
    if (alive) DoChanged();
}

void TVaDiroRadioBox::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TVaDiroRadioBox> alive(this);
    TVaDiroCustomControl::MouseUp(Button, Shift, X, Y);
    if (alive) Invalidate();
}

void TVaDiroRadioBox::KeyDown(win::WORD& Key, vcl::TShiftState Shift) {
    TComponentRef<TVaDiroRadioBox> alive(this);
    TVaDiroCustomControl::KeyDown(Key, Shift);
    // Space checks the box through SetChecked, which raises OnChanged but not OnClick.
    if (alive && Key == win::VK_SPACE) SetChecked(true);
}

void TVaDiroRadioBox::KeyUp(win::WORD& Key, vcl::TShiftState Shift) {
    TComponentRef<TVaDiroRadioBox> alive(this);
    TVaDiroCustomControl::KeyUp(Key, Shift);
    if (alive && Key == win::VK_SPACE) Invalidate();
}

void TVaDiroRadioBox::Dispatch(TMessage& Message) {
    TComponentRef<TVaDiroRadioBox> alive(this);
    switch (Message.Msg) {
    case win::BM_SETCHECK:
        TVaDiroCustomControl::Dispatch(Message);
        if (!alive) return;
        // After the inherited handling, the message answers with the control's own checked state.
        Message.Result = FChecked ? 1 : 0;
        Invalidate();
        return;
    // Button notifications are handled here only and are not passed on.
    case vcl::CN_COMMAND:
        switch (win::HIWORD(uintptr_t(Message.WParam))) {
        case win::BN_CLICKED:
            SetChecked(true);
            break;
        case win::BN_DOUBLECLICKED:
            DblClick();
            break;
        }
        return;
    }
    auto inherited = [this](TMessage& M) { TVaDiroCustomControl::Dispatch(M); };
    if (!DispatchTwoStateMessage(this, Message, FMouseInControl, inherited)) inherited(Message);
}

} // namespace vadiro
