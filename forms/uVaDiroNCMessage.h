// A text ticker in a skinned form's title bar: the text scrolls right to left through an area
// ending at the control's position, redrawn on each tick over a cached copy of the title bar.
#pragma once

#include "core/uSimpleTimer.h"
#include "forms/uVaDiroNCButton.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/Graphics.h"

#include <memory>
#include <string>

namespace vadiro {

class TCustomVaDiroNCMessage : public TVaDiroNCCtrlBase {
public:
    explicit TCustomVaDiroNCMessage(vcl::TComponent* AOwner);
    ~TCustomVaDiroNCMessage() override;

    bool ActiveScroll() const { return FActiveScroll; }
    void SetActiveScroll(bool Value);
    // Whether the ticker takes clicks; else a press on it drags the window. Only stored.
    bool AllowClick() const { return FAllowClick; }
    void SetAllowClick(bool Value) { FAllowClick = Value; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    vcl::TFont* Font() const { return FFont.get(); }
    void SetFont(const vcl::TFont* Value);
    vcl::TFont* HotFont() const { return FHotFont.get(); }
    void SetHotFont(const vcl::TFont* Value);
    // Start over once the text has left the area. Only stored.
    bool LoopMode() const { return FLoopMode; }
    void SetLoopMode(bool Value) { FLoopMode = Value; }
    // Milliseconds per tick.
    unsigned Speed() const { return FSpeed; }
    void SetSpeed(unsigned Value);
    // Pixels per tick; 0 is taken as 1.
    int Step() const { return FStep; }
    void SetStep(int Value);
    // The width of the ticker area, from 0 up to the widest window.
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    vcl::TCursor Cursor() const { return FCursor; }
    void SetCursor(vcl::TCursor Value) { FCursor = Value; }
    TNCButtonState State() const { return FState; }

    void StartScroll();
    void StopScroll();
    // Fires OnClick.
    virtual void Click();
    // Whether the scroll timer runs.
    bool Scrolling() const;
    // Where the text's left edge is (window coordinates) and the area it scrolls through.
    int DispX() const { return FDispX; }
    gfx::TRect MessageRect() const { return FMessageRect; }
    // One tick of the scroll timer.
    void DoScroll();

    gfx::TRect GetRect() const override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove() override;
    void LMouseDown() override;
    void LMouseUp() override;
    void Paint(gfx::TBitmap32* Canvas) override;

    vcl::TNotifyEvent OnClick;

private:
    void DoResetSize();
    // Copies the visible piece straight onto the window's frame.
    void BlitToWindow();

    std::unique_ptr<TSimpleTimer> FTimerObj;
    bool FAllowClick = false;
    std::unique_ptr<vcl::TFont> FFont;
    std::unique_ptr<vcl::TFont> FHotFont;
    std::string FText = "TVaDiroNCMessage";
    bool FLoopMode = true;
    int FWidth = 400;
    int FTextWidth = 0;
    int FTextHeight = 0;
    int FDispX = 0;
    int FNewX = 0;
    gfx::TBitmap32 FBgCanvas;
    gfx::TBitmap32 FTextCanvas;
    gfx::TRect FMessageRect;
    unsigned FSpeed = 100;
    int FStep = 2;
    vcl::TCursor FCursor = vcl::crHandPoint;
    TNCButtonState FState = TNCButtonState::bsNormal;
    bool FActiveScroll = true;
};

// The ticker with everything published.
class TVaDiroNCMessage : public TCustomVaDiroNCMessage {
public:
    using TCustomVaDiroNCMessage::TCustomVaDiroNCMessage;
};

// Registers the stored properties of the classes above (done by their constructors).
void RegisterNCMessageClasses();

} // namespace vadiro
