// The skinned scroll bar: a free-standing bar drawn from skin images (track, thumb and two arrows
// that show while the mouse is over it). Host controls keep it fed through SetRange and scroll
// themselves from OnChange.
#pragma once

#include "controls/uVaDiroCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <array>

namespace vadiro {

// One part of the bar: its rectangle in client coordinates and its mouse state.
struct TkvControlButton {
    TRect R{};
    bool MouseIn = false;
    bool Down = false;
    bool Visible = false;
};

// Indexes of the parts. UPBUTTON increases the position (right or bottom end), DOWNBUTTON
// decreases it (left or top end).
inline constexpr int THUMB = 0;
inline constexpr int UPBUTTON = 1;
inline constexpr int DOWNBUTTON = 2;
inline constexpr int BUTCOUNT = 3;

// The auto-repeat timer and the one that makes an aligned parent re-align after AutoHide.
inline constexpr uintptr_t TMID_ScrollRepeat = 1;
inline constexpr uintptr_t TMID_ScrollRealign = 2000;

// A scroll bar drawn entirely from skin images.
class TVaDiroScrollBar : public TVaDiroCustomControl {
public:
    explicit TVaDiroScrollBar(vcl::TComponent* AOwner);
    ~TVaDiroScrollBar() override;

    int Min() const { return FMin; }
    void SetMin(int AValue);
    int Max() const { return FMax; }
    // Keeps Position within the new range; no OnChange.
    void SetMax(int AValue);
    int Position() const { return FPosition; }
    // Clamped to [Min, Max - PageSize + 1] (or [Min, Max] without a page); OnChange on change.
    void SetPosition(int AValue);
    int PageSize() const { return FPageSize; }
    // Accepted only when the page fits the range from Position on.
    void SetPageSize(int AValue);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int AValue);
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int AValue);
    vcl::TScrollBarKind Kind() const { return FKind; }
    // Swaps Width and Height when the shape does not suit the new kind.
    void SetKind(vcl::TScrollBarKind AValue);
    bool AutoHide() const { return FAutoHide; }
    // True hides the bar at once; SetRange then shows it only while there is a page.
    void SetAutoHide(bool AValue);
    bool CanFocused() const { return FCanFocused; }
    // Also sets TabStop: a focusable bar takes the arrow keys and the wheel.
    void SetCanFocused(bool AValue);
    // The control the bar serves. Only stored; cleared when that control is freed.
    vcl::TWinControl* BindingWinControl() const { return FBindingWinControl; }
    void SetBindingWinControl(vcl::TWinControl* AValue);

    // Stores range and page; a position outside the range is clamped through SetPosition (with
    // OnChange), one inside is taken as it is, without OnChange. Nothing while designing.
    void SetRange(int AMin, int AMax, int APosition, int APageSize);
    // The size the bar takes across: its track image's height (horizontal) or width
    // (vertical), or its current size across when that image is missing.
    int GetRealSize();

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The parts as last laid out (THUMB, UPBUTTON, DOWNBUTTON) and the track between arrows.
    const TkvControlButton& Buttons(int Index) const { return FButtons[Index]; }
    TRect TrackArea() const { return NewTrackArea; }
    // Lays the parts out for the current size, range and position.
    void CalcRects();

#define VADIRO_SB_IMAGE(Name)                                                                      \
    const TKvResID& Name() const {                                                                 \
        return F##Name;                                                                            \
    }                                                                                              \
    void Set##Name(const TKvResID& AValue);
    VADIRO_SB_IMAGE(Scrollbar_bar_down)
    VADIRO_SB_IMAGE(Scrollbar_bar_highlight)
    VADIRO_SB_IMAGE(Scrollbar_bar_normal)
    VADIRO_SB_IMAGE(Scrollbar_bkg)
    VADIRO_SB_IMAGE(Scrollbar_horzbar_down)
    VADIRO_SB_IMAGE(Scrollbar_horzbar_highlight)
    VADIRO_SB_IMAGE(Scrollbar_horzbar_normal)
    VADIRO_SB_IMAGE(Scrollbar_horz_bkg)
    VADIRO_SB_IMAGE(Scrollbar_arrowup_normal)
    VADIRO_SB_IMAGE(Scrollbar_arrowup_highlight)
    VADIRO_SB_IMAGE(Scrollbar_arrowup_down)
    VADIRO_SB_IMAGE(Scrollbar_arrowdown_normal)
    VADIRO_SB_IMAGE(Scrollbar_arrowdown_highlight)
    VADIRO_SB_IMAGE(Scrollbar_arrowdown_down)
    VADIRO_SB_IMAGE(Scrollbar_arrowleft_normal)
    VADIRO_SB_IMAGE(Scrollbar_arrowleft_highlight)
    VADIRO_SB_IMAGE(Scrollbar_arrowleft_down)
    VADIRO_SB_IMAGE(Scrollbar_arrowright_normal)
    VADIRO_SB_IMAGE(Scrollbar_arrowright_highlight)
    VADIRO_SB_IMAGE(Scrollbar_arrowright_down)
#undef VADIRO_SB_IMAGE

    // After every position change the user makes (and clamped SetRange positions).
    vcl::TNotifyEvent OnChange;
    // When set, the arrows fire these instead of stepping the position themselves.
    vcl::TNotifyEvent OnUpButtonClick;
    vcl::TNotifyEvent OnDownButtonClick;
    // When the thumb is released after a drag.
    vcl::TNotifyEvent OnLastChange;
    vcl::TNotifyEvent OnPageUp;
    vcl::TNotifyEvent OnPageDown;

protected:
    void DrawBody(TBitmap32& Bitmap) override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
    void Dispatch(vcl::TMessage& Message) override;
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    int CalcValue(int AOffset);
    void ButtonDown(int I);
    void ButtonUp(int I);
    void TestActive(int X, int Y);
    void StartTimer(uintptr_t Id, unsigned Ms);
    void StopTimer(uintptr_t Id);
    void StepBy(int Delta);
    // Fires an event; false when the bar went with it.
    bool Fire(const vcl::TNotifyEvent& Event);
    int Along(int X, int Y) const {
        return FKind == vcl::TScrollBarKind::sbHorizontal ? X : Y;
    }
    bool IsFocusedBar();

    int Offset1 = 0;
    int Offset2 = 0;
    int BOffset = 0;
    TRect NewTrackArea{};
    bool FDown = false;
    bool FMouseInClientRect = false;
    int OMPos = 0;
    int OldPosition = 0;
    int OldBOffset = 0;
    int MX = 0;
    int MY = 0;
    bool MouseD = false;
    TKvResID FScrollbar_bar_down, FScrollbar_bar_highlight, FScrollbar_bar_normal, FScrollbar_bkg;
    TKvResID FScrollbar_horzbar_down, FScrollbar_horzbar_highlight, FScrollbar_horzbar_normal,
        FScrollbar_horz_bkg;
    TKvResID FScrollbar_arrowup_normal, FScrollbar_arrowup_highlight, FScrollbar_arrowup_down;
    TKvResID FScrollbar_arrowdown_normal, FScrollbar_arrowdown_highlight, FScrollbar_arrowdown_down;
    TKvResID FScrollbar_arrowleft_normal, FScrollbar_arrowleft_highlight, FScrollbar_arrowleft_down;
    TKvResID FScrollbar_arrowright_normal, FScrollbar_arrowright_highlight,
        FScrollbar_arrowright_down;
    bool FAutoHide = false;
    vcl::TWinControl* FBindingWinControl = nullptr;
    bool WaitMode = false;
    bool FClicksDisabled = false;
    bool FCanFocused = false;
    int TimerMode = 0;
    int ActiveButton = -1;
    int OldActiveButton = -1;
    int CaptureButton = -1;
    std::array<TkvControlButton, BUTCOUNT> FButtons{};
    int FMin = 0;
    int FMax = 100;
    int FSmallChange = 1;
    int FLargeChange = 1;
    int FPosition = 0;
    vcl::TScrollBarKind FKind = vcl::TScrollBarKind::sbHorizontal;
    int FPageSize = 0;
};

// Registers the stored properties of the skinned scroll bar (done by its constructor): a program
// that reads a form file naming it before making one calls this first.
void RegisterVaDiroScrollBarClasses();

} // namespace vadiro
