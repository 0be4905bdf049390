// The skinned check box: a box taken from a strip of four frames (unchecked, unchecked hot,
// checked, checked hot) beside its caption, over what lies under it. Every press toggles it.
#pragma once

#include "controls/uVaDiroCtrls.h"
#include "core/uVaDiroIntf.h"

#include <functional>
#include <memory>

namespace vadiro {

// Registers the check box's published properties for component streaming (once).
void RegisterVaDiroCheckBoxClasses();

// Draws the face shared by the check box and the radio box: frame Frame of the four-frame strip
// Pictures, centred vertically at the left, and Control's caption Gap pixels to its right (in
// $00D1D1D1 when the control is disabled), with Light's glow behind it when active. Without the
// strip nothing is drawn, not even the caption.
void DrawTwoStateFace(vcl::TControl* Control, TBitmap32& Bitmap, const TKvResID& Pictures,
                      int Frame, int Gap, const TKvLightClass& Light);

// The messages the check box and the radio box answer alike: its accelerator in a dialog
// character focuses it, the mouse coming or going lights it (MouseInControl), a focus change
// repaints it. Inherited is the control's base handling. True when Message was taken here; the
// control may have been freed by then.
bool DispatchTwoStateMessage(TVaDiroCustomControl* Control, vcl::TMessage& Message,
                             bool& MouseInControl,
                             const std::function<void(vcl::TMessage&)>& Inherited);

class TVaDiroCheckBox : public TVaDiroCustomControl {
public:
    explicit TVaDiroCheckBox(vcl::TComponent* AOwner);
    ~TVaDiroCheckBox() override;

    bool Checked() const { return FChecked; }
    // Stores, repaints and raises OnChanged when the value changes.
    void SetChecked(bool Value);
    // The four-frame strip of the box, in the image store.
    const TKvResID& Pictures() const { return FPictures; }
    void SetPictures(const TKvResID& Value);
    // The glow behind the caption, owned; setting copies the given settings (null is ignored).
    TKvLightClass* Light() const { return FLight.get(); }
    void SetLight(const TKvLightClass* Value);
    // The mouse is over the control.
    bool MouseInControl() const { return FMouseInControl; }

    vcl::TNotifyEvent OnChanged;

protected:
    // Raises OnChanged.
    virtual void DoChanged();

    void DrawBody(TBitmap32& Bitmap) override;
    void CreateWnd() override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
    void Dispatch(vcl::TMessage& Message) override;

private:
    bool FChecked = false;
    TKvResID FPictures = "VaDiroCheckBox";
    bool FMouseInControl = false;
    std::unique_ptr<TKvLightClass> FLight;
};

} // namespace vadiro
