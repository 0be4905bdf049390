// The engine of every skinned push button: the press state machine (hover, pressed, latched
// down, disabled) with radio-like groups, keyboard handling (Space, Enter, accelerators,
// default and cancel buttons, modal results), an optional drop-down menu with its own arrow
// area, auto-repeat while held, and a default face drawn from state strips.
#pragma once

#include "controls/uVaDiroCtrls.h"
#include "core/uSimpleTimer.h"
#include "core/uVaDiroIntf.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

#include <cstdint>
#include <memory>

namespace vadiro {

// An (X, Y) pair of pixel offsets owned by a button; a change repaints the button.
class TKvBtnItemOffset : public vcl::TPersistent {
public:
    explicit TKvBtnItemOffset(vcl::TWinControl* AOwner);
    int X() const { return FX; }
    void SetX(int Value);
    int Y() const { return FY; }
    void SetY(int Value);
    // Copies X and Y from another offset (repainting the owner when one changed).
    void Assign(const vcl::TPersistent* Source) override;

private:
    vcl::TWinControl* FOwner;
    int FX = 0;
    int FY = 0;
};

// The common skinned push button. Descendants replace DrawBody and keep the state machine.
class TVaDiroCustomButton : public TVaDiroCustomControl {
public:
    explicit TVaDiroCustomButton(vcl::TComponent* AOwner);
    ~TVaDiroCustomButton() override;

    bool CaptionVisible() const { return FCaptionVisible; }
    void SetCaptionVisible(bool Value);
    // The font of the caption while the mouse is over the button (set it with Font: in
    // high-DPI mode its face and size follow Font's).
    vcl::TFont* HotFont() const { return FHotFont.get(); }
    void SetHotFont(const vcl::TFont* Value);
    // The state strip of the face.
    TPngPictures* Pictures() const { return FPictures.get(); }
    void SetPictures(const TPngPictures* Value);
    // Buttons of the same non-zero group behave like radio buttons.
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool LayerMode() const { return FLayerMode; }
    void SetLayerMode(bool Value);
    // A menu shown from the arrow area at the right edge (or from the whole button when the
    // button has no OnClick). Forgotten when the menu is destroyed.
    vcl::TPopupMenu* DropdownMenu() const { return FDropdownMenu.Get(); }
    void SetDropdownMenu(vcl::TPopupMenu* Value);
    // The arrow area in client coordinates (empty without a menu).
    TRect DropdownMenuRect() const { return FDropdownMenuRect; }
    TKvBtnItemOffset* ImageOffset() const { return FImageOffset.get(); }
    void SetImageOffset(const TKvBtnItemOffset* Value);
    TKvBtnItemOffset* CaptionOffset() const { return FCaptionOffset.get(); }
    void SetCaptionOffset(const TKvBtnItemOffset* Value);
    // How far the face moves while pressed. Only stored.
    int PressedOffset() const { return FPressedOffset; }
    void SetPressedOffset(int Value) { FPressedOffset = Value; }
    // The result a click gives the modal form the button lies on.
    vcl::TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(vcl::TModalResult Value) { FModalResult = Value; }
    // Esc clicks a cancel button.
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // Enter clicks the default button while the focus is on a control that is not a button.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    // Whether the button takes the focus and answers keys. Only stored.
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool Value) { FCanFocused = Value; }
    // Only stored.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    // Where the menu shows, relative to the button's bottom-left. Only stored.
    TKvBtnItemOffset* DropdownMenuOffset() const { return FDropdownMenuOffset.get(); }
    void SetDropdownMenuOffset(const TKvBtnItemOffset* Value);
    // Fires OnCycleDownClick 300 ms after a press and then every 10 ms until release. Only
    // stored.
    bool CycleDownClick() const { return FCycleDownClick; }
    void SetCycleDownClick(bool Value) { FCycleDownClick = Value; }
    // The button ignores the mouse. Only stored.
    bool IgnoreMouse() const { return FIgnoreMouse; }
    void SetIgnoreMouse(bool Value) { FIgnoreMouse = Value; }
    TPngPictures* Layers() const { return FLayers.get(); }
    void SetLayers(const TPngPictures* Value);
    TKvBtnItemOffset* LayersOffset() const { return FLayersOffset.get(); }
    void SetLayersOffset(const TKvBtnItemOffset* Value);
    // A grouped button may be clicked up again. Only stored.
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
    // The state image stretched over the whole button instead of drawn at its size.
    bool Streach() const { return FStreach; }
    void SetStreach(bool Value);
    bool ShowFocusFrame() const { return FShowFocusFrame; }
    void SetShowFocusFrame(bool Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);

    // The state the face shows, for descendants and tests.
    bool MouseIn() const { return FMouseIn; }
    bool MouseDown() const { return FMouseDown; }
    bool IsHot() const { return FMouseIn && !FDown; }
    bool IsPressed() const { return FMouseDown || FDown; }
    // True while the 300 ms or the 10 ms timer of the auto-repeat runs.
    bool RepeatRunning() const;

    void Click() override;

    vcl::TNotifyEvent OnCycleDownClick;
    TCustomPaintEvent OnCustomPaint;

protected:
    // Sets Down false on the other buttons of this one's group among the parent's children.
    virtual void TurnSiblingsOff();
    virtual void DrawDropdownMenu(TBitmap32& Bitmap);
    virtual void DrawLayers(TBitmap32& Bitmap);
    // Empty here; a button that shows a focus frame draws it.
    virtual void DrawFocusFrame(TBitmap32& Bitmap);
    void DoCustomPaint(TBitmap32& Bitmap);

    void DrawBody(TBitmap32& Bitmap) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void WndProc(vcl::TMessage& Message) override;
    void Dispatch(vcl::TMessage& Message) override;
    void CreateWnd() override;
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

    // The arrow area: the client rectangle's right part, as wide as one frame of the arrow
    // strip plus 2 scaled pixels. Nothing without a menu.
    void ResetDropdownMenuRect();
    // The caption in Rect of Bitmap, in Font (the colour Color), centred; with WordWrap the
    // text may break and its top is where one line would be centred.
    void DrawCaptionText(TBitmap32& Bitmap, TRect Rect, const vcl::TFont& Font, gfx::TColor Color,
                         unsigned Flags);
    bool IsDesigning() const;
    // Offsets as faces use them: scaled to the screen and kept within kMaxOffset pixels, so
    // that the extreme values a damaged form file may hold draw far away instead of
    // overflowing.
    static constexpr int kMaxOffset = 1 << 16;
    static int SaneOffset(int V) {
        return V < -kMaxOffset ? -kMaxOffset : V > kMaxOffset ? kMaxOffset : V;
    }
    TPoint ScaledOffset(const TKvBtnItemOffset& O) const;
    int PressedShift() const { return SaneOffset(FPressedOffset); }
    // Draws the one-pixel design-time frame.
    void DrawDesignFrame(TBitmap32& Bitmap);

    bool FCaptionVisible = false;
    std::unique_ptr<vcl::TFont> FHotFont;
    std::unique_ptr<TPngPictures> FPictures;
    std::unique_ptr<TPngPictures> FDropdownMenuPictures;
    int FGroupIndex = 0;
    bool FLayerMode = false;
    vcl::TComponentRef<vcl::TPopupMenu> FDropdownMenu;
    // The menu's identity, to recognise it in Notification once its reference is cleared.
    const vcl::TComponent* FDropdownMenuKey = nullptr;
    TRect FDropdownMenuRect;
    bool FMouseInDropdownMenuRect = false;
    bool FPressedInDropdownMenuRect = false;
    std::unique_ptr<TKvBtnItemOffset> FImageOffset;
    std::unique_ptr<TKvBtnItemOffset> FCaptionOffset;
    int FPressedOffset = 1;
    vcl::TModalResult FModalResult = vcl::mrNone;
    bool FCancel = false;
    bool FDefault = false;
    bool FCanFocused = true;
    bool FActive = false;
    bool FWordWrap = false;
    std::unique_ptr<TKvBtnItemOffset> FDropdownMenuOffset;
    std::unique_ptr<TSimpleTimer> FTimer;
    std::unique_ptr<TSimpleTimer> FActiveCycleDown;
    bool FCycleDownClick = false;
    bool FIgnoreMouse = false;
    std::unique_ptr<TPngPictures> FLayers;
    std::unique_ptr<TKvBtnItemOffset> FLayersOffset;
    bool FAllowAllUp = false;
    bool FStreach = false;
    bool FShowFocusFrame = false;
    uint64_t FLastClick = 0;
    bool FMouseIn = false;
    bool FMouseDown = false;
    bool FDown = false;

private:
    void StopTimers();
    // Set while a dialog key (Enter) clicked the button, so that the same key's own key-down
    // does not click it a second time.
    bool FDialogKeyClicked = false;
};

// Registers the engine's published properties for streaming (done by its constructor): a
// program that reads a form file naming a button before making any calls the registration of
// the button's unit first.
void RegisterCustomButtonClasses();

} // namespace vadiro
