/*
 * Implements the skinned push button: it registers the button's stored properties, turns mouse,
 * keyboard and dialog messages into hot, pressed and down states, and paints the button into a
 * 32-bit bitmap. Input handlers set FMouseIn, FMouseDown, FDown and the dropdown-arrow flags, then
 * invalidate. DrawBody reads those flags to pick each picture's state and composes the image,
 * layers, arrow, caption, frames and custom paint. Buttons that share a non-zero GroupIndex
 * release one another through SetDown. FDialogKeyClicked links the CM_DIALOGKEY handling in
 * Dispatch to WndProc's key-down handling, and a 300 ms timer hands over to a 10 ms repeat timer
 * while a press is held.
 */
#include "controls/uKvCustomButton.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/gfx/Text.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streaming.h"

#include <memory>

namespace vadiro {

using namespace win;
using vcl::TComponentRef;
using vcl::TMessage;

namespace {

// Centred both ways, one line, breaking words when the single-line flag is taken away.
constexpr unsigned kCaptionFlags =
    gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_WORDBREAK;
// The caption of a disabled button.
constexpr gfx::TColor kDisabledCaption = 11711154; // $00B2B2B2
// The frame that marks a button at design time.
constexpr gfx::TColor32 kDesignFrame = gfx::Color32(23, 180, 187, 176);

} // namespace

void RegisterCustomButtonClasses() {
    // The function-local static makes the registration run only once, however many buttons are
    // built.
    static const bool done = [] {
        using vcl::RegisterClass;
        // The control layer is registered first because the button registration below names
        // TVaDiroCustomControl as its parent class.
        RegisterVaDiroCtrlsClasses();
        // The offset class is registered on its own so that DropdownMenuOffset, registered below
        // as an object property, can be read from a form file.
        RegisterClass<TKvBtnItemOffset, vcl::TPersistent>("TKvBtnItemOffset")
            .Integer("X", &TKvBtnItemOffset::X, &TKvBtnItemOffset::SetX)
            .Default(0)
            .Integer("Y", &TKvBtnItemOffset::Y, &TKvBtnItemOffset::SetY)
            .Default(0);
        using B = TVaDiroCustomButton;
        RegisterClass<B, TVaDiroCustomControl>("TVaDiroCustomButton")
            .Object<vcl::TFont>("HotFont", &B::HotFont)
            .Integer("GroupIndex", &B::GroupIndex, &B::SetGroupIndex)
            .Default(0)
            .Integer("PressedOffset", &B::PressedOffset, &B::SetPressedOffset)
            .Default(1)
            .Integer("ModalResult", &B::ModalResult, &B::SetModalResult)
            .Default(0)
            .Boolean("Cancel", &B::Cancel, &B::SetCancel)
            .Default(false)
            .Boolean("Default", &B::Default, &B::SetDefault)
            .Default(false)
            .Boolean("CanFocused", &B::CanFocused, &B::SetCanFocused)
            .Default(true)
            .Boolean("WordWrap", &B::WordWrap, &B::SetWordWrap)
            .Default(false)
            .Object<TKvBtnItemOffset>("DropdownMenuOffset", &B::DropdownMenuOffset)
            .Boolean("CycleDownClick", &B::CycleDownClick, &B::SetCycleDownClick)
            .Default(false)
            .Boolean("IgnoreMouse", &B::IgnoreMouse, &B::SetIgnoreMouse)
            .Default(false)
            .Boolean("AllowAllUp", &B::AllowAllUp, &B::SetAllowAllUp)
            .Default(false)
            .Boolean("ShowFocusFrame", &B::ShowFocusFrame, &B::SetShowFocusFrame)
            .Default(false)
            .Boolean("Down", &B::Down, &B::SetDown)
            .Default(false);
        return true;
    }();
    (void)done;
}

// --- TKvBtnItemOffset -------------------------------------------------------------------------

TKvBtnItemOffset::TKvBtnItemOffset(vcl::TWinControl* AOwner) : FOwner(AOwner) {}

// Setting the same value returns without a repaint. An offset made with a null owner, as the
// dropdown offset is, never invalidates anything.
void TKvBtnItemOffset::SetX(int Value) {
    if (Value == FX) return;
    FX = Value;
    if (FOwner) FOwner->Invalidate();
}

void TKvBtnItemOffset::SetY(int Value) {
    if (Value == FY) return;
    FY = Value;
    if (FOwner) FOwner->Invalidate();
}

// Both coordinates are copied, but the owner repaints only when one of them changed. A source that
// is not an offset goes to the TPersistent handling.
void TKvBtnItemOffset::Assign(const vcl::TPersistent* Source) {
    if (auto* s = dynamic_cast<const TKvBtnItemOffset*>(Source)) {
        bool changed = s->FX != FX || s->FY != FY;
        FX = s->FX;
        FY = s->FY;
        if (changed && FOwner) FOwner->Invalidate();
        return;
    }
    vcl::TPersistent::Assign(Source);
}

// --- TVaDiroCustomButton ----------------------------------------------------------------------

TVaDiroCustomButton::TVaDiroCustomButton(vcl::TComponent* AOwner) : TVaDiroCustomControl(AOwner) {
    // Runs before any property is set, so the classes are known when a form file naming the button
    // is read.
    RegisterCustomButtonClasses();
    using F = vcl::TControlStyleFlag;
    // The engine calls Click itself (on release over the button, or from the keyboard).
    FControlStyle = {F::csCaptureMouse, F::csSetCaption, F::csDoubleClicks, F::csReplicatable,
                     F::csReflector};
    FHotFont = std::make_unique<vcl::TFont>();
    FPictures = std::make_unique<TPngPictures>();
    // Any change to the face pictures repaints the button.
    FPictures->SetPicturesChanged([this](vcl::TObject*) { Invalidate(); });
    FDropdownMenuPictures = std::make_unique<TPngPictures>();
    // One picture strip holds four arrow frames: 0 normal, 1 hot, 2 pressed, 3 disabled.
    FDropdownMenuPictures->SetImage("VaDiroDropdownMenu");
    FDropdownMenuPictures->SetCount(4);
    FDropdownMenuPictures->SetNormal(0);
    FDropdownMenuPictures->SetHot(1);
    FDropdownMenuPictures->SetPressed(2);
    FDropdownMenuPictures->SetDisable(3);
    FDropdownMenuPictures->SetActive(true);
    FImageOffset = std::make_unique<TKvBtnItemOffset>(this);
    FCaptionOffset = std::make_unique<TKvBtnItemOffset>(this);
    // This offset has no owner because it only moves where the popup opens, so changing it needs
    // no repaint. It starts at (-4, -4).
    FDropdownMenuOffset = std::make_unique<TKvBtnItemOffset>(nullptr);
    FDropdownMenuOffset->SetX(-4);
    FDropdownMenuOffset->SetY(-4);
    // This timer is switched on only by the 300 ms timer below. Each tick fires OnCycleDownClick,
    // but only while CycleDownClick is set.
    FTimer = std::make_unique<TSimpleTimer>(10, [this](vcl::TObject*) {
        if (FCycleDownClick) vcl::FireEvent(this, OnCycleDownClick, this);
    });
    // The first repeat comes 300 ms after the press; then the 10 ms timer takes over.
    FActiveCycleDown = std::make_unique<TSimpleTimer>(300, [this](vcl::TObject*) {
        // The delay timer switches itself off, so the handover to the repeat timer happens once
        // per press.
        FActiveCycleDown->SetEnabled(false);
        FTimer->SetEnabled(true);
    });
    FLayers = std::make_unique<TPngPictures>();
    FLayers->SetPicturesChanged([this](vcl::TObject*) { Invalidate(); });
    FLayersOffset = std::make_unique<TKvBtnItemOffset>(this);
    SetTabStop(true);
    SetAutoInvalidate(true);
    // Keeps the current position and gives the button a default size of 75 by 25.
    SetBounds(FLeft, FTop, 75, 25);
}

// Members are released in the reverse order of creation. The delay timer, whose callback touches
// FTimer, goes before FTimer.
TVaDiroCustomButton::~TVaDiroCustomButton() {
    FLayersOffset.reset();
    FLayers.reset();
    FActiveCycleDown.reset();
    FTimer.reset();
    FDropdownMenuOffset.reset();
    FCaptionOffset.reset();
    FImageOffset.reset();
    FDropdownMenuPictures.reset();
    FPictures.reset();
    FHotFont.reset();
}

bool TVaDiroCustomButton::IsDesigning() const {
    return ComponentState().Contains(vcl::TComponentStateFlag::csDesigning);
}

// This setter, and the ones below it without a guard, repaint even when the value is unchanged.
void TVaDiroCustomButton::SetCaptionVisible(bool Value) {
    FCaptionVisible = Value;
    Invalidate();
}

void TVaDiroCustomButton::SetHotFont(const vcl::TFont* Value) {
    FHotFont->Assign(Value);
    Invalidate();
}

void TVaDiroCustomButton::SetPictures(const TPngPictures* Value) {
    FPictures->Assign(Value);
    Invalidate();
}

void TVaDiroCustomButton::SetLayers(const TPngPictures* Value) {
    FLayers->Assign(Value);
    Invalidate();
}

void TVaDiroCustomButton::SetGroupIndex(int Value) {
    FGroupIndex = Value;
    Invalidate();
}

void TVaDiroCustomButton::SetLayerMode(bool Value) {
    if (Value == FLayerMode) return;
    FLayerMode = Value;
    Invalidate();
}

void TVaDiroCustomButton::SetShowFocusFrame(bool Value) {
    if (Value == FShowFocusFrame) return;
    FShowFocusFrame = Value;
    Invalidate();
}

void TVaDiroCustomButton::SetStreach(bool Value) {
    if (Value == FStreach) return;
    FStreach = Value;
    Invalidate();
}

void TVaDiroCustomButton::SetImageOffset(const TKvBtnItemOffset* Value) {
    FImageOffset->Assign(Value);
    Invalidate();
}

void TVaDiroCustomButton::SetCaptionOffset(const TKvBtnItemOffset* Value) {
    FCaptionOffset->Assign(Value);
    Invalidate();
}

void TVaDiroCustomButton::SetLayersOffset(const TKvBtnItemOffset* Value) {
    FLayersOffset->Assign(Value);
    Invalidate();
}

// No repaint here, because the offset affects only the popup position.
void TVaDiroCustomButton::SetDropdownMenuOffset(const TKvBtnItemOffset* Value) {
    FDropdownMenuOffset->Assign(Value);
}

// The early return keeps a repeated call from releasing the group again. Going down releases the
// other buttons of the same group.
void TVaDiroCustomButton::SetDown(bool Value) {
    if (Value == FDown) return;
    FDown = Value;
    if (Value) TurnSiblingsOff();
    Invalidate();
}

// Sends the form a focus change naming its active control, which is the message Dispatch uses to
// recompute FActive.
void TVaDiroCustomButton::SetDefault(bool Value) {
    FDefault = Value;
    if (HandleAllocated() && FCanFocused)
        if (vcl::TCustomForm* form = vcl::GetParentForm(this))
            form->Perform(vcl::CM_FOCUSCHANGED, 0, LPARAM(form->ActiveControl()));
}

// Free notification lets Notification clear the menu if it is destroyed. The arrow rectangle is
// emptied first and stays empty when Value is null, since ResetDropdownMenuRect then returns
// early.
void TVaDiroCustomButton::SetDropdownMenu(vcl::TPopupMenu* Value) {
    if (Value == FDropdownMenu.Get()) return;
    if (vcl::TPopupMenu* old = FDropdownMenu.Get()) old->RemoveFreeNotification(this);
    FDropdownMenu = Value;
    FDropdownMenuKey = Value;
    if (Value) Value->FreeNotification(this);
    FDropdownMenuRect = TRect();
    ResetDropdownMenuRect();
    Invalidate();
}

// When the menu is removed, every piece of menu state is cleared, so no later paint or press uses
// it.
void TVaDiroCustomButton::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TVaDiroCustomControl::Notification(AComponent, Operation);
    if (Operation == vcl::TOperation::opRemove && AComponent == FDropdownMenuKey) {
        FDropdownMenu = nullptr;
        FDropdownMenuKey = nullptr;
        FDropdownMenuRect = TRect();
        FMouseInDropdownMenuRect = false;
        FPressedInDropdownMenuRect = false;
        Invalidate();
    }
}

// The arrow area is a full-height strip at the right, as wide as one arrow frame plus 2 scaled
// pixels. For example, with a client width of 75, a 16-pixel frame and 2 pixels at 96 DPI, Left is
// 75 - 16 - 2 = 57.
void TVaDiroCustomButton::ResetDropdownMenuRect() {
    if (!FDropdownMenu) return;
    TRect r = ClientRect();
    r.Left = r.Right - FDropdownMenuPictures->GetSingleWidth() - GetDPIScaledPixels(this, 2);
    FDropdownMenuRect = r;
}

// True from the press until release, covering both the 300 ms delay and the 10 ms repeat.
bool TVaDiroCustomButton::RepeatRunning() const {
    return FTimer->Enabled() || FActiveCycleDown->Enabled();
}

void TVaDiroCustomButton::StopTimers() {
    FActiveCycleDown->SetEnabled(false);
    FTimer->SetEnabled(false);
}

// The matching buttons are collected as references first and released afterwards. A button
// destroyed in between yields null from Get and is skipped.
void TVaDiroCustomButton::TurnSiblingsOff() {
    // Group 0 means no group: such buttons never release one another.
    if (FGroupIndex == 0 || !Parent()) return;
    vcl::TWinControl* parent = Parent();
    std::vector<TComponentRef<TVaDiroCustomButton>> others;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TVaDiroCustomButton*>(parent->Controls(i)))
            if (b != this && b->FGroupIndex == FGroupIndex) others.emplace_back(b);
    for (auto& r : others)
        if (TVaDiroCustomButton* b = r.Get()) b->SetDown(false);
}

// The click time feeds the 100 ms check on accelerators in Dispatch. In a modal form, a focusable
// button sets the form's ModalResult, even when it is 0, before OnClick runs.
void TVaDiroCustomButton::Click() {
    FLastClick = GetTickCount64();
    if (FCanFocused)
        if (vcl::TCustomForm* form = vcl::GetParentForm(this);
            form && form->FormState().Contains(vcl::TFormStateFlag::fsModal))
            form->SetModalResult(FModalResult);
    TVaDiroCustomControl::Click();
}

// --- Mouse ------------------------------------------------------------------------------------

void TVaDiroCustomButton::MouseEnter() {
    TVaDiroCustomControl::MouseEnter();
    // The state change is skipped when mouse input is ignored or at design time, but the base
    // handler still runs.
    if (FIgnoreMouse || IsDesigning()) return;
    FMouseIn = true;
    Invalidate();
}

void TVaDiroCustomButton::MouseLeave() {
    TVaDiroCustomControl::MouseLeave();
    // Leaving clears the press and the arrow state, so dragging off the button shows its normal
    // face. FDown stays as it was.
    if (FIgnoreMouse || IsDesigning()) return;
    FMouseDown = false;
    FMouseIn = false;
    FMouseInDropdownMenuRect = false;
    FPressedInDropdownMenuRect = false;
    Invalidate();
}

void TVaDiroCustomButton::MouseMove(vcl::TShiftState Shift, int X, int Y) {
    // The base handler can run user events that destroy the button. The reference tells whether
    // the object still exists afterwards.
    TComponentRef<TVaDiroCustomButton> alive(this);
    TVaDiroCustomControl::MouseMove(Shift, X, Y);
    if (!alive || FIgnoreMouse || !FDropdownMenu) return;
    // The hot state of the arrow is tracked only while a menu is attached, and a repaint happens
    // only when it flips.
    bool in = FDropdownMenuRect.Contains({X, Y});
    if (in != FMouseInDropdownMenuRect) {
        FMouseInDropdownMenuRect = in;
        Invalidate();
    }
}

void TVaDiroCustomButton::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                    int Y) {
    TComponentRef<TVaDiroCustomButton> alive(this);
    TVaDiroCustomControl::MouseDown(Button, Shift, X, Y);
    // Only the left button presses the button.
    if (!alive || FIgnoreMouse || Button != vcl::TMouseButton::mbLeft) return;
    // A grouped button goes down as soon as it is pressed.
    if (FGroupIndex > 0 && !FDown && !FAllowAllUp) {
        SetDown(true);
        if (!alive) return;
        TurnSiblingsOff();
    }
    bool popup = false;
    // A press in the arrow area opens the menu only after MouseMove has marked the area hot.
    if (FMouseInDropdownMenuRect) {
        popup = true;
    } else if (FDropdownMenu && FDropdownMenuRect.Contains({X, Y})) {
        // The mouse has not yet been seen moving into the arrow area.
        return;
    } else {
        // A press on the body opens the menu only when there is no OnClick handler. It also starts
        // the 300 ms delay before repeating.
        popup = !OnClick && FDropdownMenu;
        FActiveCycleDown->SetEnabled(true);
        FMouseDown = true;
        // An ungrouped button shows as down while it is held. MouseUp raises it again.
        if (!FDown && !FAllowAllUp) {
            FMouseIn = true;
            SetDown(true);
        }
    }
    if (!popup) return;
    FPressedInDropdownMenuRect = true;
    Invalidate();
    vcl::TPopupMenu* menu = FDropdownMenu.Get();
    // The menu opens under the button's bottom-left corner, shifted by the offset, in screen
    // coordinates. For example, Left 10, Top 20, Height 25 and offset (-4, -4) give (6, 41) in the
    // parent's client area, assuming SaneOffset leaves -4 unchanged. Without a parent, the
    // position is used unconverted.
    TPoint p =
        Parent() ? Parent()->ClientToScreen({FLeft + SaneOffset(FDropdownMenuOffset->X()),
                                             FTop + FHeight + SaneOffset(FDropdownMenuOffset->Y())})
                 : TPoint{FLeft, FTop + FHeight};
    menu->SetPopupComponent(this);
    menu->Popup(p.X, p.Y);
    // The menu or its commands may have destroyed the button.
    if (!alive) return;
    // The menu's loop took the release of the button: the press is over. Leaving the button
    // pressed would keep its pressed face, its capture and the auto-repeat running.
    StopTimers();
    FMouseDown = false;
    FPressedInDropdownMenuRect = false;
    if (MouseCapture()) SetMouseCapture(false);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The cursor may have moved while the menu was open, so the hot state is taken from the window
    // actually under it.
    FMouseIn = HandleAllocated() && WindowFromPoint(cursor) == Handle();
    if (!FMouseIn) FMouseInDropdownMenuRect = false;
    SetDown(false);
    Invalidate();
}

void TVaDiroCustomButton::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TVaDiroCustomButton> alive(this);
    TVaDiroCustomControl::MouseUp(Button, Shift, X, Y);
    if (!alive || FIgnoreMouse || Button != vcl::TMouseButton::mbLeft) return;
    // Any release ends the delay and the repeat.
    StopTimers();
    FMouseDown = false;
    // The state is captured before SetDown(false) clears it. For an ungrouped button this is why a
    // press that only opened the menu (raised at 567) does not click as well.
    bool wasDown = FDown;
    POINT cursor{};
    GetCursorPos(&cursor);
    FMouseIn = HandleAllocated() && WindowFromPoint(cursor) == Handle();
    if (FGroupIndex == 0) {
        if (FMouseIn) {
            SetDown(false);
            if (!alive) return;
            if (wasDown || !FDropdownMenu) Click();
            if (!alive) return;
        } else {
            // Released away from the button: it is raised without a click. The repaint below shows
            // the change.
            FDown = false;
        }
    } else if (FMouseIn) {
        // Released over a grouped button: with AllowAllUp it toggles, otherwise it stays down.
        // Either way it clicks. Released elsewhere, it keeps the state set at the press.
        SetDown(FAllowAllUp ? !FDown : true);
        if (!alive) return;
        Click();
        if (!alive) return;
    }
    if (HandleAllocated() && Visible()) Invalidate();
    if (FDropdownMenu) {
        FPressedInDropdownMenuRect = false;
        Invalidate();
    }
}

// --- Messages ---------------------------------------------------------------------------------

void TVaDiroCustomButton::WndProc(TMessage& Message) {
    // The base handler or Click can destroy the button, so each later step checks the reference
    // first.
    TComponentRef<TVaDiroCustomButton> alive(this);
    const UINT msg = Message.Msg;
    const WPARAM key = Message.WParam;
    // Enter reaches the form as a dialog key while its key-down is handled; a button that
    // clicked then must not click again for the key-down itself.
    if (msg == WM_KEYDOWN) FDialogKeyClicked = false;
    TVaDiroCustomControl::WndProc(Message);
    if (!alive) return;
    // Records whether the dialog-key path clicked during this key-down, then resets the flag so
    // the next key-down starts clean.
    const bool clickedAsDialogKey = msg == WM_KEYDOWN && FDialogKeyClicked;
    if (msg == WM_KEYDOWN) FDialogKeyClicked = false;
    // Only focusable buttons react to keys and take focus from the mouse.
    if (!FCanFocused) return;
    switch (msg) {
    case WM_KEYDOWN:
        // Space shows the button pressed on key-down and clicks on key-up.
        if (key == VK_SPACE) {
            SetDown(true);
        } else if (key == VK_RETURN && !clickedAsDialogKey) {
            Click();
        }
        break;
    case WM_KEYUP:
        if (key == VK_SPACE) {
            SetDown(false);
            if (alive) Click();
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A click or double-click gives the button focus when it does not have it and can take it.
        if (!FIgnoreMouse && !IsDesigning() && HandleAllocated() && GetFocus() != Handle() &&
            CanFocus())
            win::SetFocus(Handle());
        break;
    default:
        break;
    }
}

void TVaDiroCustomButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SIZE:
        // The base handler runs first so ClientRect already has the new size when the arrow area
        // is recomputed.
        TVaDiroCustomControl::Dispatch(Message);
        ResetDropdownMenuRect();
        return;
    case vcl::CM_DIALOGCHAR:
        // An accelerator key clicks unless the last click was 100 ms or less ago; repeat mode
        // skips that check. For example, a click at 1000 and the accelerator at 1050 gives 50, so
        // no click, yet Result is still 1 and the base handler is skipped.
        if (vcl::IsAccel(WORD(Message.WParam), Caption()) && CanFocus() && FCanFocused) {
            const uint64_t now = GetTickCount64();
            if (now - FLastClick > 100 || FCycleDownClick) Click();
            Message.Result = 1;
            return;
        }
        break;
    case vcl::CM_DIALOGKEY: {
        const WORD key = WORD(Message.WParam);
        // Enter clicks the active button when it is enabled. Escape clicks a Cancel button only
        // when no shift keys are held. FDialogKeyClicked tells WndProc not to click again.
        if ((FActive && key == VK_RETURN && Enabled()) ||
            (key == VK_ESCAPE && FCancel && FCanFocused &&
             vcl::KeyDataToShiftState(Message.LParam).Empty() && CanFocus())) {
            FDialogKeyClicked = true;
            Click();
            Message.Result = 1;
            return;
        }
        break;
    }
    case vcl::CM_FOCUSCHANGED: {
        // LParam carries the newly focused control. The button is active when it is that control,
        // or when the control is not a button and this is the default button.
        auto* sender = reinterpret_cast<vcl::TWinControl*>(Message.LParam);
        auto* senderButton = dynamic_cast<TVaDiroCustomButton*>(sender);
        FActive = senderButton ? senderButton == this : FDefault;
        // A default button loses its hot look when another button takes focus, and it repaints
        // when focus moves to a control that is not a button.
        if (FCanFocused && FDefault) {
            if (senderButton && senderButton != this && FMouseIn) {
                FMouseIn = false;
                Invalidate();
            } else if (!senderButton && !FMouseIn) {
                Invalidate();
            }
        }
        break;
    }
    default:
        break;
    }
    TVaDiroCustomControl::Dispatch(Message);
}

void TVaDiroCustomButton::CreateWnd() {
    TVaDiroCustomControl::CreateWnd();
    // The active state starts from Default whenever the window is created.
    FActive = FDefault;
}

// --- Face -------------------------------------------------------------------------------------

void TVaDiroCustomButton::DrawCaptionText(TBitmap32& Bitmap, TRect Rect, const vcl::TFont& Font,
                                          gfx::TColor Color, unsigned Flags) {
    vcl::TBitmap32Canvas canvas(Bitmap);
    canvas.SetFont(&Font);
    canvas.Font()->SetColor(Color);
    std::string text = Caption();
    if (FWordWrap) {
        // Word wrap lets the text break into lines, so only the vertical placement needs fixing.
        Flags &= ~gfx::DT_SINGLELINE;
        // The top is where one line of the caption would be centred in the button, whatever
        // the caption offset, so that a caption that fits on one line sits where it would
        // without word wrap.
        TRect one;
        // DT_CALCRECT measures one line without drawing. For example, a bitmap 25 high with a
        // 15-pixel line gives Top = 5.
        int lineHeight = vcl::DrawText(canvas, text, one, gfx::DT_CALCRECT | gfx::DT_SINGLELINE);
        Rect.Top = (Bitmap.Height() - lineHeight) / 2;
    }
    vcl::DrawText(canvas, text, Rect, Flags);
}

void TVaDiroCustomButton::DrawDesignFrame(TBitmap32& Bitmap) {
    if (!IsDesigning()) return;
    const int w = Bitmap.Width(), h = Bitmap.Height();
    // An empty bitmap gets no frame. The h > 1 and w > 1 guards stop a one-pixel-high or
    // one-pixel-wide bitmap from filling the same row or column twice.
    if (w <= 0 || h <= 0) return;
    Bitmap.FillRectT(0, 0, w, 1, kDesignFrame);
    if (h > 1) Bitmap.FillRectT(0, h - 1, w, h, kDesignFrame);
    Bitmap.FillRectT(0, 1, 1, h - 1, kDesignFrame);
    if (w > 1) Bitmap.FillRectT(w - 1, 1, w, h - 1, kDesignFrame);
}

void TVaDiroCustomButton::DrawBody(TBitmap32& Dst) {
    TRect R = ClientRect();
    // The face is composed in a client-sized buffer that starts as a copy of Dst, and the result
    // is copied back at the end.
    TBitmap32 tmp(R.Width(), R.Height());
    tmp.BeginUpdate();
    const TPoint capShift = ScaledOffset(*FCaptionOffset);
    TRect capRect = R;
    capRect.Left += capShift.X;
    capRect.Top += capShift.Y;
    const TPoint imgShift = ScaledOffset(*FImageOffset);
    TPoint imgPos{R.Left + imgShift.X, R.Top + imgShift.Y};
    // The face state is chosen in this order: hot, then disabled, then pressed, then normal. Hot
    // needs the mouse inside and FDown off.
    const bool pressed = FMouseDown || FDown;
    const bool hot = FMouseIn && !FDown;
    TVaDiroImage img;
    bool haveImage = false;
    if (FPictures->Active()) {
        if (hot) {
            haveImage = FPictures->GetHotImage(&img);
        } else if (!Enabled()) {
            haveImage = FPictures->GetDisableImage(&img);
        } else if (pressed) {
            haveImage = FPictures->GetPressedImage(&img);
            // When pressed, the image moves right by PressedShift, and the caption's left edge
            // moves one pixel further. With a shift of 1, the image moves 1 and the caption's left
            // edge moves 2.
            imgPos.X += PressedShift();
            capRect.Left += PressedShift() + 1;
            capRect.Bottom += PressedShift();
        } else {
            haveImage = FPictures->GetNormalImage(&img);
        }
    }
    tmp.Draw(0, 0, Dst);
    if (haveImage) {
        // Stretching draws the whole picture frame over the client rectangle and ignores the image
        // offset.
        if (FStreach)
            tmp.Draw(R, img.BoundsRect(), img);
        else
            tmp.Draw(imgPos.X, imgPos.Y, img);
    }
    if (FLayerMode) DrawLayers(tmp);
    DrawDropdownMenu(tmp);
    if (FCaptionVisible) {
        // Both fonts are scaled to the current DPI on every paint, before the hot or normal font
        // is chosen.
        SetDPIScaledFont(*Font(), *FHotFont);
        const vcl::TFont& font = hot ? *FHotFont : *Font();
        // A disabled caption uses a fixed grey whatever the font colour.
        DrawCaptionText(tmp, capRect, font, Enabled() ? font.Color() : kDisabledCaption,
                        kCaptionFlags);
    }
    // The frames and the custom paint come after the caption, so they draw over it.
    DrawDesignFrame(tmp);
    DrawFocusFrame(tmp);
    DoCustomPaint(tmp);
    Dst.Draw(0, 0, tmp);
    tmp.EndUpdate();
}

TPoint TVaDiroCustomButton::ScaledOffset(const TKvBtnItemOffset& O) const {
    // Each coordinate passes through SaneOffset both before and after DPI scaling.
    return {SaneOffset(GetDPIScaledPixels(this, SaneOffset(O.X()))),
            SaneOffset(GetDPIScaledPixels(this, SaneOffset(O.Y())))};
}

// Uses the same state order as DrawBody, but a pressed layer moves both right and down by
// PressedShift.
void TVaDiroCustomButton::DrawLayers(TBitmap32& Bitmap) {
    if (!FLayers->Active()) return;
    TPoint pos = ScaledOffset(*FLayersOffset);
    TVaDiroImage img;
    bool have;
    if (FMouseIn && !FDown) {
        have = FLayers->GetHotImage(&img);
    } else if (!Enabled()) {
        have = FLayers->GetDisableImage(&img);
    } else if (FMouseDown || FDown) {
        have = FLayers->GetPressedImage(&img);
        pos.X += PressedShift();
        pos.Y += PressedShift();
    } else {
        have = FLayers->GetNormalImage(&img);
    }
    if (have) Bitmap.Draw(pos.X, pos.Y, img);
}

void TVaDiroCustomButton::DrawDropdownMenu(TBitmap32& Bitmap) {
    if (!FDropdownMenu) return;
    TVaDiroImage frame;
    bool have;
    // The arrow frame is chosen as pressed, then hot, then normal.
    if (FPressedInDropdownMenuRect)
        have = FDropdownMenuPictures->GetPressedImage(&frame);
    else if (FMouseInDropdownMenuRect)
        have = FDropdownMenuPictures->GetHotImage(&frame);
    else
        have = FDropdownMenuPictures->GetNormalImage(&frame);
    if (!have) return;
    // The centre part is cut to the button height less 4 scaled pixels and drawn vertically
    // centred. For example, with a height of 25 at 96 DPI the part is 21 high and drawn at top 2.
    std::unique_ptr<TVaDiroImage> part =
        SpliteImgCenterPart(&frame, FHeight - GetDPIScaledPixels(this, 4), frame.Width());
    if (!part) return;
    Bitmap.Draw(FDropdownMenuRect.Left, (FHeight - part->Height()) / 2, *part);
}

// Draws nothing at this level. DrawBody still calls it after the design frame.
void TVaDiroCustomButton::DrawFocusFrame(TBitmap32&) {}

// OnCustomPaint fires last, so the handler paints over everything before the buffer is copied
// back.
void TVaDiroCustomButton::DoCustomPaint(TBitmap32& Bitmap) {
    vcl::FireEvent(this, OnCustomPaint, this, Bitmap);
}

} // namespace vadiro
