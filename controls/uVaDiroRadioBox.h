// The skinned radio box: a round box from a strip of four frames (unchecked, checked, checked
// hot, unchecked hot) beside its caption. Checking one unchecks the other radio boxes of the same
// parent and GroupIndex.
#pragma once

#include "controls/uVaDiroCtrls.h"
#include "core/uVaDiroIntf.h"

#include <memory>

namespace vadiro {

// Registers the radio box's published properties for component streaming (once).
void RegisterVaDiroRadioBoxClasses();

class TVaDiroRadioBox : public TVaDiroCustomControl {
public:
    explicit TVaDiroRadioBox(vcl::TComponent* AOwner);
    ~TVaDiroRadioBox() override;

    bool Checked() const { return FChecked; }
    // Stores and repaints; checking unchecks the siblings of the group. Raises OnChanged on a
    // change, never OnClick.
    void SetChecked(bool Value);
    // The four-frame strip of the box, in the image store.
    const TKvResID& Pictures() const { return FPictures; }
    void SetPictures(const TKvResID& Value);
    TKvLightClass* Light() const { return FLight.get(); }
    // Copies the given settings (null is ignored).
    void SetLight(const TKvLightClass* Value);
    // Radio boxes of one parent influence each other only within the same index. Only stored.
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value) { FGroupIndex = Value; }
    bool MouseInControl() const { return FMouseInControl; }

    // Raises OnClick only when the state changed since the last click.
    void Click() override;

    vcl::TNotifyEvent OnChanged;

protected:
    // Raises OnChanged.
    virtual void DoChanged();
    // Unchecks every other radio box of the parent with the same GroupIndex.
    void TurnSiblingsOff();

    void DrawBody(TBitmap32& Bitmap) override;
    void CreateWnd() override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
    void KeyUp(win::WORD& Key, vcl::TShiftState Shift) override;
    void Dispatch(vcl::TMessage& Message) override;

private:
    bool FChecked = false;
    bool FOldChecked = false;
    TKvResID FPictures = "VaDiroRadiobtn";
    bool FMouseInControl = false;
    std::unique_ptr<TKvLightClass> FLight;
    int FGroupIndex = 0;
};

} // namespace vadiro
