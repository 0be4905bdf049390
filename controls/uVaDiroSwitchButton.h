// The skinned switch: an on/off slider drawn from one of two state strips (normal, hot,
// pressed), with an optional caption on its left or right. Every press toggles it.
#pragma once

#include "controls/uVaDiroCtrls.h"
#include "core/uVaDiroIntf.h"

#include <functional>
#include <memory>
#include <string>

namespace vadiro {

using TSWBCustomDraw = std::function<void(vcl::TObject* Sender, TBitmap32& Bmp32)>;

// Registers the switch's published properties for component streaming (once).
void RegisterVaDiroSwitchButtonClasses();

class TVaDiroSwitchButton : public TVaDiroCustomControl {
public:
    explicit TVaDiroSwitchButton(vcl::TComponent* AOwner);
    ~TVaDiroSwitchButton() override;

    // The strips of the off and on states; setting copies the given strip.
    TPngPictures* ImageOFF() const { return FImageOFF.get(); }
    void SetImageOFF(const TPngPictures* Value);
    TPngPictures* ImageON() const { return FImageON.get(); }
    void SetImageON(const TPngPictures* Value);
    bool Checked() const { return FChecked; }
    // Stores, repaints and raises OnChanged when the value changes.
    void SetChecked(bool Value);
    // Whether the switch takes the focus and the space key. Only stored.
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool Value) { FCanFocused = Value; }
    bool CaptionVisible() const { return FCaptionVisible; }
    void SetCaptionVisible(bool Value);
    const std::string& CaptionOFF() const { return FCaptionOFF; }
    void SetCaptionOFF(const std::string& Value);
    const std::string& CaptionON() const { return FCaptionON; }
    void SetCaptionON(const std::string& Value);
    TKvSwitchButtonCaptionAlign CaptionAlign() const { return FCaptionAlign; }
    void SetCaptionAlign(TKvSwitchButtonCaptionAlign Value);
    // Where the slider was last drawn, in the control (empty before the first paint or when
    // no frame could be drawn).
    TRect SliderRect() const { return FSliderRect; }

    vcl::TNotifyEvent OnChanged;
    // Raised at the end of every paint with the buffer.
    TSWBCustomDraw CustomDraw;

protected:
    // Repaints and raises OnChanged.
    virtual void DoChange();

    void DrawBody(TBitmap32& Bitmap) override;
    void WndProc(vcl::TMessage& Message) override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void Dispatch(vcl::TMessage& Message) override;

    bool FMouseIn = false;
    bool FMouseDown = false;

private:
    std::unique_ptr<TPngPictures> FImageOFF;
    std::unique_ptr<TPngPictures> FImageON;
    bool FChecked = false;
    bool FCanFocused = true;
    bool FCaptionVisible = false;
    std::string FCaptionOFF = "关闭";
    std::string FCaptionON = "开启";
    TKvSwitchButtonCaptionAlign FCaptionAlign = TKvSwitchButtonCaptionAlign::sbcaLeft;
    TRect FSliderRect{};
};

} // namespace vadiro
