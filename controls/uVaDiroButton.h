// The skinned push buttons that draw from skin images: the image button (the engine's face),
// the standard button, the tool button with an icon and a glowing caption, and the animated
// button that plays a strip of frames on hover.
#pragma once

#include "controls/uKvCustomButton.h"
#include "controls/uVaDiroLabel.h"
#include "platform/vcl/ExtCtrls.h"

#include <memory>

namespace vadiro {

// A button drawn with the engine's face: a state image at its offset (or stretched), layers,
// the drop-down arrow and the caption.
class TVaDiroImageButton : public TVaDiroCustomButton {
public:
    explicit TVaDiroImageButton(vcl::TComponent* AOwner);
};

// The standard push button: a frame of "VaDiroButton" stretched over the whole button by
// nine-block slicing, the caption centred.
class TVaDiroButton : public TVaDiroCustomButton {
public:
    explicit TVaDiroButton(vcl::TComponent* AOwner);

protected:
    void DrawBody(TBitmap32& Bitmap) override;
};

// A flat tool button: a frame of "VaDiroFlatBtn" (transparent at rest), an icon from the image
// store at ImageOffset and the caption at CaptionOffset with an optional glow.
class TVaDiroToolButton : public TVaDiroCustomButton {
public:
    explicit TVaDiroToolButton(vcl::TComponent* AOwner);
    ~TVaDiroToolButton() override;

    // The resource identifier of the icon.
    const TKvResID& Image() const { return FImage; }
    void SetImage(const TKvResID& Value);
    // The glow of the caption.
    TKvLightClass* Light() const { return FLight.get(); }
    void SetLight(const TKvLightClass* Value);

protected:
    void DrawBody(TBitmap32& Bitmap) override;

private:
    TKvResID FImage;
    std::unique_ptr<TKvLightClass> FLight;
};

// The frames of an animated button: one strip image of Count equal frames.
class TKvAnimatePicture : public vcl::TPersistent {
public:
    explicit TKvAnimatePicture(vcl::TControl* AOwner);
    const TKvResID& Picture() const { return FPicture; }
    // Reports a change when the identifier differs.
    void SetPicture(const TKvResID& Value);
    int Count() const { return FCount; }
    // Always reports a change, even for the same value.
    void SetCount(int Value);
    void Assign(const vcl::TPersistent* Source) override;

    vcl::TNotifyEvent OnChanged;

private:
    vcl::TControl* FOwner;
    TKvResID FPicture;
    int FCount = 0;
};

// A button that plays the frames of a strip forward while the mouse comes over it and
// backward when it leaves. AnimateSpeed is the length of one whole pass in milliseconds.
class TVaDiroAnimateButton : public TVaDiroCustomButton {
public:
    explicit TVaDiroAnimateButton(vcl::TComponent* AOwner);
    ~TVaDiroAnimateButton() override;

    TKvAnimatePicture* Animate() const { return FAnimate.get(); }
    void SetAnimate(const TKvAnimatePicture* Value);
    unsigned AnimateSpeed() const { return FAnimateSpeed; }
    void SetAnimateSpeed(unsigned Value);

    // The frame shown last, its index, the frames and the timer, for tests.
    int AnimateIndex() const { return FAnimateIndex; }
    int FrameCount() const { return int(FDynImg.size()); }
    // Index of the frame the face shows now in the frames, or -1.
    int CurrentFrame() const;
    vcl::TTimer* Timer() const { return FTimer.get(); }

protected:
    void DrawBody(TBitmap32& Bitmap) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void ScaleControlsForDpi(int NewPPI) override;

private:
    // Cuts the strip into its frames again and sets the timer's interval.
    void AnimateChanged();
    void TimerTick();

    int FAnimateIndex = 0;
    std::unique_ptr<vcl::TTimer> FTimer;
    std::unique_ptr<TKvAnimatePicture> FAnimate;
    TDynVaDiroImage FDynImg;
    TVaDiroImage* FCurrentImg = nullptr; // one of FDynImg
    unsigned FAnimateSpeed = 80;
};

// A label that behaves like a hyperlink: a hand cursor, its caption in FontHot while the mouse
// is over it, and a click that takes the focus.
class TKvURLButton : public TVaDiroLabel {
public:
    explicit TKvURLButton(vcl::TComponent* AOwner);
    ~TKvURLButton() override;

    // The font while the mouse is over the link (in high-DPI mode its face and size follow
    // Font's).
    vcl::TFont* FontHot() const { return FFontHot.get(); }
    void SetFontHot(const vcl::TFont* Value);
    bool MouseIn() const { return FMouseIn; }

    void Click() override;

protected:
    void MouseEnter() override;
    void MouseLeave() override;
    void PaintText(TBitmap32& Bitmap) override;

private:
    bool FMouseIn = false;
    std::unique_ptr<vcl::TFont> FFontHot;
};

// Registers the published properties of the image, standard, tool, animated and URL buttons for
// streaming (done by their constructors).
void RegisterButtonClasses();

} // namespace vadiro
