/*
 * Implements the control base classes. TControl keeps the bounds, alignment, anchors and the
 * properties it can inherit from its parent, and routes each message through WindowProc, WndProc,
 * Dispatch and DefaultHandler. TWinControl adds a native window, found through a handle map and
 * served by one shared window procedure, along with the child lists, tab order, focus and keyboard
 * routing; windowless children get their mouse messages and painting through their parent. A
 * message sent with Perform takes the same path as one arriving from the window system through
 * ControlWndProc. The mouse capture and the control under the mouse are kept in module-wide
 * component references that read null once their control is destroyed. Alignment runs
 * AlignControl, then AlignControls, AnchorControls and one DoAlign per side, guarded by csAligning
 * and FAlignLevel.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/DragDrop.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace vcl {

using namespace win;

namespace {

// Windows of controls, by handle.
std::unordered_map<HWND, TWinControl*>& ControlMap() {
    // Function-local static, so the map exists before any control uses it. Entries are added at
    // window creation and removed at WM_NCDESTROY or on destruction.
    static std::unordered_map<HWND, TWinControl*> m;
    return m;
}

// The control whose window is being created: its first messages arrive before
// CreateWindowEx returns the handle.
TWinControl* gCreationControl = nullptr;
// The control that asked for the mouse capture, which may be windowless; the window system's
// capture is then held by its parent's window.
TComponentRef<TControl> gCaptureControl;
// The control last found under the pointer by UpdateMouseControl; it gets CM_MOUSELEAVE when the
// pointer moves off it.
TComponentRef<TControl> gMouseControl;

int MulDivRound(int v, int num, int den) {
    // Computes v*num/den in 64 bits, rounds half away from zero, and clamps to int; a zero den
    // returns v unchanged. Example: 15*144/96 is 2160/96 = 22.5, and (2160+48)/96 gives 23; -15
    // gives -23.
    if (den == 0) return v;
    int64_t p = int64_t(v) * num;
    return int(std::clamp<int64_t>((p >= 0 ? p + den / 2 : p - den / 2) / den, INT_MIN, INT_MAX));
}

// Controls are placed as the window system places windows: positions within its coordinate
// limits and sizes within its largest window side, so that a position plus a size (or an
// anchor distance) never overflows, whatever a form file or a caller asks for.
int ClampSide(int64_t v) {
    // Negative values become 0 and huge ones the largest window side; the 64-bit argument lets
    // callers pass sums that would overflow int.
    return int(std::clamp<int64_t>(v, 0, kMaxWindowSide));
}

// Tells the control now under the mouse and the one before of the change.
void UpdateMouseControl() {
    POINT p;
    GetCursorPos(&p);
    // Disabled controls count too, so they also get enter and leave.
    TControl* now = FindDragTarget(p, true);
    TControl* before = gMouseControl.Get();
    if (now == before) return;
    // The new control is recorded before the messages go out, so handlers that ask MouseControl
    // see it. The enter is sent only if that control survived the leave and is still the recorded
    // one.
    gMouseControl = now;
    TComponentRef<TControl> nowRef(now);
    if (before) before->Perform(CM_MOUSELEAVE, 0, 0);
    if (TControl* c = nowRef.Get(); c && gMouseControl.Get() == c) c->Perform(CM_MOUSEENTER, 0, 0);
}

bool IsMouseMsg(UINT m) {
    // Relies on the platform numbering the client mouse messages contiguously, from WM_MOUSEMOVE
    // through the button and double-click messages to WM_MOUSEWHEEL.
    return m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL;
}

} // namespace

namespace {

// A fully transparent cursor: the pointer disappears while it shows.
HCURSOR NoneCursor() {
    // Made once on first use and kept for the life of the process.
    static HCURSOR h = [] {
        gfx::TBitmap32 b;
        b.SetSize(1, 1);
        b.Clear(0);
        return CreateCursorFromBitmap(b, 0, 0);
    }();
    return h;
}

} // namespace

// --- helpers ----------------------------------------------------------------------------------

HCURSOR CursorHandle(TCursor Cursor) {
    // crDefault means the control has no cursor of its own, and the null answer lets WM_SETCURSOR
    // fall back to the default handling. The screen's cursor table is used when a screen exists.
    if (Cursor == crDefault) return nullptr;
    return Screen ? Screen->Cursors(Cursor) : StandardCursor(Cursor);
}

HCURSOR StandardCursor(TCursor Cursor) {
    // Maps each shape to a system cursor id; any value not listed gives null.
    int id = 0;
    switch (Cursor) {
    case crArrow:
        id = IDC_ARROW;
        break;
    case crCross:
        id = IDC_CROSS;
        break;
    case crIBeam:
        id = IDC_IBEAM;
        break;
    case crSizeNESW:
        id = IDC_SIZENESW;
        break;
    case crSizeNS:
        id = IDC_SIZENS;
        break;
    case crSizeNWSE:
        id = IDC_SIZENWSE;
        break;
    case crSizeWE:
        id = IDC_SIZEWE;
        break;
    case crUpArrow:
        id = IDC_UPARROW;
        break;
    case crHourGlass:
        id = IDC_WAIT;
        break;
    case crNo:
        id = IDC_NO;
        break;
    case crAppStart:
        id = IDC_APPSTARTING;
        break;
    case crHelp:
        id = IDC_HELP;
        break;
    case crHandPoint:
        id = IDC_HAND;
        break;
    case crSizeAll:
        id = IDC_SIZEALL;
        break;
    // The shapes every backend has stand in for the dragging and splitting cursors.
    case crDrag:
    case crMultiDrag:
        id = IDC_ARROW;
        break;
    case crNoDrop:
        id = IDC_NO;
        break;
    case crHSplit:
        id = IDC_SIZEWE;
        break;
    case crVSplit:
        id = IDC_SIZENS;
        break;
    case crSQLWait:
        id = IDC_APPSTARTING;
        break;
    case crNone:
        return NoneCursor();
    default:
        return nullptr;
    }
    return LoadCursor(nullptr, id);
}

TShiftState KeysToShiftState(WPARAM Keys) {
    TShiftState s;
    if (Keys & MK_SHIFT) s.Include(TShiftStateFlag::ssShift);
    if (Keys & MK_CONTROL) s.Include(TShiftStateFlag::ssCtrl);
    if (Keys & MK_LBUTTON) s.Include(TShiftStateFlag::ssLeft);
    if (Keys & MK_RBUTTON) s.Include(TShiftStateFlag::ssRight);
    if (Keys & MK_MBUTTON) s.Include(TShiftStateFlag::ssMiddle);
    // The mouse key flags carry no Alt state, so Alt is read from the keyboard.
    if (GetKeyState(VK_MENU) < 0) s.Include(TShiftStateFlag::ssAlt);
    return s;
}

TShiftState KeyDataToShiftState(LPARAM KeyData) {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0) s.Include(TShiftStateFlag::ssShift);
    if (GetKeyState(VK_CONTROL) < 0) s.Include(TShiftStateFlag::ssCtrl);
    // Bit 29 of a key message's data is set while Alt is held.
    if (KeyData & (LPARAM(1) << 29)) s.Include(TShiftStateFlag::ssAlt);
    return s;
}

TWinControl* FindControl(HWND Handle) {
    // Gives null for any window not made by a control, and for a window already destroyed.
    auto& m = ControlMap();
    auto it = m.find(Handle);
    return it == m.end() ? nullptr : it->second;
}

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled) {
    // Starts at the window under the point and walks down through ControlAtPos with windows
    // allowed, so the result is the deepest visible control at the point. Only windows made by
    // controls are found.
    TWinControl* w = FindControl(WindowFromPoint(Pos));
    if (!w) return nullptr;
    TControl* result = w;
    // Down through the children: windowless ones, and disabled windows that the window system
    // leaves to their parent.
    for (;;) {
        auto* wc = dynamic_cast<TWinControl*>(result);
        if (!wc) break;
        TControl* c = wc->ControlAtPos(wc->ScreenToClient(Pos), AllowDisabled, true);
        if (!c) break;
        result = c;
    }
    return result;
}

TControl* GetCaptureControl() {
    TControl* c = gCaptureControl.Get();
    if (c) {
        HWND h = GetCapture();
        TWinControl* holder =
            dynamic_cast<TWinControl*>(c) ? static_cast<TWinControl*>(c) : c->Parent();
        // The recorded control counts only while the system's capture is still on its window (its
        // own, or its parent's for a windowless control). Otherwise the answer is the control that
        // owns the capture window, or null.
        if (!h || !holder || !holder->HandleAllocated() || holder->Handle() != h) c = nullptr;
    }
    if (!c) c = FindControl(GetCapture());
    return c;
}

TControl* MouseControl() {
    return gMouseControl.Get();
}

TCustomForm* GetParentForm(TControl* Control) {
    // Climbs to the topmost parent; the answer is null when that parent is not a form.
    while (Control && Control->Parent())
        Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}

void RegisterControlClasses() {
    static bool done = false;
    if (done) return;
    // The flag is set before registering, so a re-entrant call returns at once.
    done = true;
    // The graphics classes come first, because the Font property streams a TFont.
    RegisterGraphicsClasses();
    RegisterClass<TSizeConstraints, TPersistent>("TSizeConstraints")
        .Integer("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight)
        .Default(0)
        .Integer("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth)
        .Default(0)
        .Integer("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight)
        .Default(0)
        .Integer("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth)
        .Default(0);
    // Color, Font and ShowHint are stored only when they are not taken from the parent, so
    // inherited values are never written.
    RegisterClass<TControl, TComponent>("TControl")
        .Integer("Left", &TControl::Left, &TControl::SetLeft)
        .Integer("Top", &TControl::Top, &TControl::SetTop)
        .Integer("Width", &TControl::Width, &TControl::SetWidth)
        .Integer("Height", &TControl::Height, &TControl::SetHeight)
        .Enumeration<TAlign>(
            "Align", &TControl::Align, &TControl::SetAlign,
            {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"})
        .Default(TAlign::alNone)
        .Set<TAnchorKind>("Anchors", &TControl::Anchors, &TControl::SetAnchors,
                          {"akLeft", "akTop", "akRight", "akBottom"})
        .Default(TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop})
        .Object<TSizeConstraints>("Constraints", &TControl::Constraints)
        .String("Caption", &TControl::Caption, &TControl::SetCaption)
        .Default("")
        .Color("Color", &TControl::Color, &TControl::SetColor)
        .Stored([](const TControl& c) { return !c.ParentColor(); })
        .Boolean("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Default(true)
        .Object<TFont>("Font", &TControl::Font)
        .Stored([](const TControl& c) { return !c.ParentFont(); })
        .Boolean("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
        .Default(true)
        .Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled)
        .Default(true)
        .Boolean("Visible", &TControl::Visible, &TControl::SetVisible)
        .Default(true)
        .String("Hint", &TControl::Hint, &TControl::SetHint)
        .Default("")
        .Boolean("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
        .Stored([](const TControl& c) { return !c.ParentShowHint(); })
        .Boolean("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
        .Default(true)
        .Integer("Cursor", &TControl::Cursor, &TControl::SetCursor)
        .Default(crDefault)
        .Component<TBasicAction>("Action", &TControl::Action, &TControl::SetAction);
    RegisterClass<TGraphicControl, TControl>("TGraphicControl");
    RegisterClass<TWinControl, TControl>("TWinControl")
        .Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
        .Boolean("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
        .Default(false);
    RegisterClass<TCustomControl, TWinControl>("TCustomControl");
}

// --- TSizeConstraints ---------------------------------------------------------------------------

void TSizeConstraints::SetMinWidth(int Value) {
    if (Value == FMinWidth) return;
    // A negative value becomes 0, and a minimum above a non-zero maximum raises the maximum with
    // it: with a maximum of 100, SetMinWidth(150) leaves both at 150. The equality test compares
    // the raw Value, so SetMinWidth(-5) with a minimum of 0 still calls Change.
    FMinWidth = std::max(Value, 0);
    if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMaxWidth = FMinWidth;
    Change();
}

void TSizeConstraints::SetMinHeight(int Value) {
    if (Value == FMinHeight) return;
    FMinHeight = std::max(Value, 0);
    if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMaxHeight = FMinHeight;
    Change();
}

void TSizeConstraints::SetMaxWidth(int Value) {
    if (Value == FMaxWidth) return;
    // 0 means no maximum. A maximum below the minimum pulls the minimum down: with a minimum of
    // 50, SetMaxWidth(30) leaves both at 30.
    FMaxWidth = std::max(Value, 0);
    if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMinWidth = FMaxWidth;
    Change();
}

void TSizeConstraints::SetMaxHeight(int Value) {
    if (Value == FMaxHeight) return;
    FMaxHeight = std::max(Value, 0);
    if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMinHeight = FMaxHeight;
    Change();
}

void TSizeConstraints::Assign(const TPersistent* Source) {
    if (auto* s = dynamic_cast<const TSizeConstraints*>(Source)) {
        // Copies the four fields as they are, without the setters' rules, and raises a single
        // Change.
        FMinWidth = s->FMinWidth;
        FMinHeight = s->FMinHeight;
        FMaxWidth = s->FMaxWidth;
        FMaxHeight = s->FMaxHeight;
        Change();
        return;
    }
    TPersistent::Assign(Source);
}

void TSizeConstraints::Change() {
    // TControl sets OnChange to reapply its bounds, so new limits take effect at once.
    if (OnChange) OnChange();
}

// --- TControl -----------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    RegisterControlClasses();
    // WindowProc starts as WndProc, and replacing it subclasses the control; Perform and
    // ControlWndProc always call it.
    WindowProc = [this](TMessage& m) { WndProc(m); };
    FControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                     TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks};
    // Reapplies the current bounds whenever a limit changes, so SetBounds clamps them to the new
    // limits.
    FConstraints.OnChange = [this]() { SetBounds(FLeft, FTop, FWidth, FHeight); };
    FFont = std::make_unique<TFont>();
    // A font change marks the font as the control's own. When CM_PARENTFONTCHANGED assigns the
    // parent's font, this clears FParentFont, and that handler sets it back.
    FFont->OnChange = [this](TObject*) {
        FParentFont = false;
        Perform(CM_FONTCHANGED, 0, 0);
    };
}

TControl::~TControl() {
    // The callbacks are cleared after Destroying, so changes made during destruction do not call
    // back into the control. The capture is released and the control leaves its parent.
    Destroying();
    FActionLink.reset();
    FConstraints.OnChange = nullptr;
    FFont->OnChange = nullptr;
    if (gCaptureControl.Get() == this) {
        gCaptureControl = nullptr;
        ReleaseCapture();
    }
    if (FParent) FParent->RemoveControl(this);
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    // A copy of WindowProc is called, so the call survives a handler that replaces WindowProc
    // while it runs. Without a procedure, the answer is 0.
    TWndMethod proc = WindowProc;
    if (proc) proc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& Message) {
    // Drag keys are handled before anything else.
    if (DragKeyMessage(Message)) return;
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (Application) {
            TComponentRef<TControl> alive(this);
            // The hint handling can destroy the control, so alive is checked before going on.
            Application->HintMouseMessage(this, Message);
            if (!alive) return;
        }
        break;
    default:
        break;
    }
    if (IsMouseMsg(Message.Msg)) {
        if (!FControlStyle.Contains(TControlStyleFlag::csDoubleClicks)) {
            switch (Message.Msg) {
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
            case WM_MBUTTONDBLCLK:
                // Each double-click message sits 2 above its button's press, so subtracting that
                // offset turns WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK and WM_MBUTTONDBLCLK into their
                // presses.
                Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
                break;
            }
        }
        if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) {
            // An automatic drag takes the press: no mouse-down events.
            if (FDragMode == TDragMode::dmAutomatic &&
                !(ComponentState().Contains(TComponentStateFlag::csDesigning))) {
                BeginDrag(true);
                return;
            }
            // csLButtonDown records that the left button is down, from the press until
            // WM_LBUTTONUP.
            FControlState.Include(TControlStateFlag::csLButtonDown);
        } else if (Message.Msg == WM_LBUTTONUP)
            FControlState.Exclude(TControlStateFlag::csLButtonDown);
    }
    // A context menu that ContextPopup shows consumes the message.
    if (Message.Msg == WM_CONTEXTMENU && ContextPopup(this, Message)) return;
    Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        return HandleMouseButton(Message, TMouseButton::mbLeft, true, false);
    case WM_LBUTTONUP:
        return HandleMouseButton(Message, TMouseButton::mbLeft, false, false);
    case WM_LBUTTONDBLCLK:
        return HandleMouseButton(Message, TMouseButton::mbLeft, true, true);
    case WM_RBUTTONDOWN:
        return HandleMouseButton(Message, TMouseButton::mbRight, true, false);
    case WM_RBUTTONUP:
        return HandleMouseButton(Message, TMouseButton::mbRight, false, false);
    case WM_RBUTTONDBLCLK:
        return HandleMouseButton(Message, TMouseButton::mbRight, true, true);
    case WM_MBUTTONDOWN:
        return HandleMouseButton(Message, TMouseButton::mbMiddle, true, false);
    case WM_MBUTTONUP:
        return HandleMouseButton(Message, TMouseButton::mbMiddle, false, false);
    case WM_MBUTTONDBLCLK:
        return HandleMouseButton(Message, TMouseButton::mbMiddle, true, true);
    case WM_MOUSEMOVE: {
        TWMMouse m{Message};
        // The default handling runs first, then the OnMouseMove event.
        DefaultHandler(Message);
        MouseMove(KeysToShiftState(m.Keys()), m.XPos(), m.YPos());
        return;
    }
    case WM_MOUSEWHEEL:
        return HandleMouseWheel(Message);
    case CM_DRAG:
        return CMDrag(Message);
    case WM_CANCELMODE:
        if (gCaptureControl.Get() == this) SetMouseCapture(false);
        DefaultHandler(Message);
        return;
    case CM_MOUSEENTER:
        // The parent hears of it too, with the child in LParam; the events fire for the
        // control itself only.
        if (FParent)
            FParent->Perform(CM_MOUSEENTER, 0, Message.LParam ? Message.LParam : LPARAM(this));
        // LParam 0 marks the control's own enter. The parent gets this control, or the original
        // child, in LParam, and passes it on, so every ancestor hears with the same child.
        if (Message.LParam == 0) {
            TComponentRef<TControl> alive(this);
            MouseEnter();
            if (alive) FireEvent(this, OnMouseEnter, this);
        }
        return;
    case CM_MOUSELEAVE:
        if (FParent)
            FParent->Perform(CM_MOUSELEAVE, 0, Message.LParam ? Message.LParam : LPARAM(this));
        if (Message.LParam == 0) {
            TComponentRef<TControl> alive(this);
            MouseLeave();
            if (alive) FireEvent(this, OnMouseLeave, this);
        }
        return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
        Invalidate();
        return;
    case CM_VISIBLECHANGED:
        InvalidateControl(true, FControlStyle.Contains(TControlStyleFlag::csOpaque));
        return;
    case CM_PARENTCOLORCHANGED:
        if (FParentColor && FParent) {
            SetColor(FParent->Color());
            // SetColor clears FParentColor, so the flag is set back to keep following the parent.
            // The same holds for the font and hint cases below.
            FParentColor = true;
        }
        return;
    case CM_PARENTFONTCHANGED:
        if (FParentFont && FParent) {
            FFont->Assign(FParent->Font());
            FParentFont = true;
        }
        return;
    case CM_PARENTSHOWHINTCHANGED:
        if (FParentShowHint && FParent) {
            SetShowHint(FParent->ShowHint());
            FParentShowHint = true;
        }
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_SHOWINGCHANGED:
    case CM_CURSORCHANGED:
    case CM_SHOWHINTCHANGED:
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
    case CM_WANTSPECIALKEY:
        return; // nothing by default; the answer stays 0
    }
    DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::HandleMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double) {
    // The default handling runs first (the window's default procedure, for a windowed control),
    // then the events. A left press arms csClicked, and a release fires Click only while armed and
    // over the control.
    TWMMouse m{Message};
    TComponentRef<TControl> alive(this);
    DefaultHandler(Message);
    if (!alive) return;
    TShiftState shift = KeysToShiftState(m.Keys());
    if (Down) {
        if (Double) {
            // A double click fires DblClick and then MouseDown with ssDouble, and does not arm a
            // click, so the release after it gives no Click.
            shift.Include(TShiftStateFlag::ssDouble);
            if (Button == TMouseButton::mbLeft &&
                FControlStyle.Contains(TControlStyleFlag::csCaptureMouse))
                SetMouseCapture(true);
            if (Button == TMouseButton::mbLeft &&
                FControlStyle.Contains(TControlStyleFlag::csClickEvents)) {
                DblClick();
                if (!alive) return;
            }
        } else if (Button == TMouseButton::mbLeft) {
            if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse)) SetMouseCapture(true);
            if (FControlStyle.Contains(TControlStyleFlag::csClickEvents))
                FControlState.Include(TControlStateFlag::csClicked);
        }
        MouseDown(Button, shift, m.XPos(), m.YPos());
        return;
    }
    if (Button == TMouseButton::mbLeft) {
        if (FControlStyle.Contains(TControlStyleFlag::csCaptureMouse)) SetMouseCapture(false);
        if (FControlState.Contains(TControlStateFlag::csClicked)) {
            FControlState.Exclude(TControlStateFlag::csClicked);
            // In client coordinates: for a 50x20 control, a release at (60,5) ends the press
            // without a Click.
            if (gfx::Rect(0, 0, FWidth, FHeight).Contains(m.Pos())) {
                Click();
                if (!alive) return;
            }
        }
    }
    MouseUp(Button, shift, m.XPos(), m.YPos());
}

void TControl::HandleMouseWheel(TMessage& Message) {
    TShiftState shift = KeysToShiftState(LOWORD(Message.WParam));
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // A handler that sets handled answers 1 and skips the default handling.
    if (!DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(Message.WParam), p)) {
        Message.Result = 1;
        return;
    }
    DefaultHandler(Message);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    FireEvent(this, OnMouseWheel, this, Shift, WheelDelta, MousePos, handled);
    // Answers true when no handler took the wheel, which is the opposite of the event's flag.
    return !handled;
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    FireEvent(this, OnMouseDown, this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    FireEvent(this, OnMouseUp, this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    FireEvent(this, OnMouseMove, this, Shift, X, Y);
}

void TControl::DblClick() {
    FireEvent(this, OnDblClick, this);
}

void TControl::Click() {
    // When ClickRunsAction runs the linked action, OnClick does not fire.
    if (!ClickRunsAction(this, bool(OnClick), FActionLink.get())) FireEvent(this, OnClick, this);
}

TBasicAction* TControl::Action() const {
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TControl::SetAction(TBasicAction* Value) {
    // Marked an action client before the action's values arrive, as they may look at it.
    if (Value) FControlStyle.Include(TControlStyleFlag::csActionClient);
    const bool linked = SetClientAction(
        this, FActionLink, Value, [this] { return CreateActionLink(); },
        [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); });
    // If no link was made, the flag set above is taken away again.
    if (!linked) FControlStyle.Exclude(TControlStyleFlag::csActionClient);
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() {
    return std::make_unique<TControlActionLink>(this);
}

void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (!a) return;
    TComponentRef<TControl> alive(this);
    // With CheckDefaults set, only values still at their defaults take the action's value: an
    // empty caption or hint, Enabled true, or Visible true. Each step checks alive, because the
    // setters can run handlers.
    if (!CheckDefaults || Caption().empty()) SetCaption(a->Caption());
    if (alive && (!CheckDefaults || Enabled())) SetEnabled(a->Enabled());
    if (alive && (!CheckDefaults || Hint().empty())) SetHint(a->Hint());
    if (alive && (!CheckDefaults || Visible())) SetVisible(a->Visible());
}

void TControl::InitiateAction() {
    // Lets the linked action update itself.
    if (FActionLink) FActionLink->Update();
}

void TControl::Resize() {
    FireEvent(this, OnResize, this);
}

bool TControl::CanResize(int& NewWidth, int& NewHeight) {
    bool resize = true;
    FireEvent(this, OnCanResize, this, NewWidth, NewHeight, resize);
    return resize;
}

void TControl::ConstrainedResize(int& NewWidth, int& NewHeight) {
    // The maximum, when non-zero, is applied before the minimum, so the minimum wins: with limits
    // 50 to 200, 300 becomes 200 and 10 becomes 50.
    const TSizeConstraints& c = FConstraints;
    if (c.MaxWidth() > 0) NewWidth = std::min(NewWidth, c.MaxWidth());
    if (c.MaxHeight() > 0) NewHeight = std::min(NewHeight, c.MaxHeight());
    NewWidth = std::max(NewWidth, c.MinWidth());
    NewHeight = std::max(NewHeight, c.MinHeight());
}

bool TControl::CheckNewSize(int& NewWidth, int& NewHeight) {
    // Clamped before OnCanResize so the handler sees usable sizes, and again after, because the
    // handler and the limits may produce any value. A refusal leaves SetBounds with nothing to
    // change, position included.
    int w = ClampSide(NewWidth), h = ClampSide(NewHeight);
    if (!CanResize(w, h)) return false;
    ConstrainedResize(w, h);
    NewWidth = ClampSide(w);
    NewHeight = ClampSide(h);
    return true;
}

void TControl::Changed() {}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!CheckNewSize(AWidth, AHeight)) return;
    // Positions are clamped to the window system's coordinate limits; a call that changes nothing
    // returns before any repaint.
    ALeft = ClampCoord(ALeft);
    ATop = ClampCoord(ATop);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    bool sized = AWidth != FWidth || AHeight != FHeight;
    // Invalidates the old area and then the new one, so the parent repaints both.
    InvalidateControl(FVisible, false);
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // The new bounds become the anchor rules, except during an alignment move (FAnchorMove).
    UpdateAnchorRules();
    InvalidateControl(FVisible, false);
    TComponentRef<TControl> alive(this);
    RequestAlign();
    // Resize fires only for a change of size, and not while loading.
    if (alive && sized && !ComponentState().Contains(TComponentStateFlag::csLoading)) Resize();
}

TRect TControl::ClientRect() {
    return gfx::Rect(0, 0, FWidth, FHeight);
}

void TControl::SetClientWidth(int Value) {
    // The frame is FWidth minus ClientWidth: with width 100 and client width 92, asking for a
    // client width of 200 sets the width to 208. The sum is computed in 64 bits before clamping.
    SetWidth(ClampSide(int64_t(FWidth) - ClientWidth() + Value));
}

void TControl::SetClientHeight(int Value) {
    SetHeight(ClampSide(int64_t(FHeight) - ClientHeight() + Value));
}

TPoint TControl::ClientOrigin() {
    // A control without a parent uses its own position; otherwise positions add up the parent
    // chain until a windowed parent whose window reports its origin.
    if (!FParent) return {FLeft, FTop};
    TPoint p = FParent->ClientOrigin();
    return {ClampCoord(int64_t(p.X) + FLeft), ClampCoord(int64_t(p.Y) + FTop)};
}

TPoint TControl::ClientToScreen(TPoint P) {
    TPoint o = ClientOrigin();
    return {ClampCoord(int64_t(P.X) + o.X), ClampCoord(int64_t(P.Y) + o.Y)};
}

TPoint TControl::ScreenToClient(TPoint P) {
    TPoint o = ClientOrigin();
    return {ClampCoord(int64_t(P.X) - o.X), ClampCoord(int64_t(P.Y) - o.Y)};
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) throw EComponentError("A control cannot be its own parent");
    // Walks up from the new parent; finding this control there means the move would make a cycle.
    for (TControl* p = AParent; p; p = p->FParent)
        if (p == this) throw EComponentError("A control cannot be its own parent");
    // Leaves the old parent before joining the new one, so the control is never in two child
    // lists.
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

TCustomForm* TControl::ParentForm() const {
    return GetParentForm(const_cast<TControl*>(this));
}

TComponent* TControl::GetParentComponent() const {
    return FParent;
}

void TControl::SetParentComponent(TComponent* Value) {
    // Only windowed controls can be parents; any other parent component is ignored.
    if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign) return;
    TAlign old = FAlign;
    FAlign = Value;
    // Aligned controls follow their parent on every side they are stuck to.
    switch (Value) {
    case TAlign::alTop:
        FAnchors = {TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight};
        break;
    case TAlign::alBottom:
        FAnchors = {TAnchorKind::akLeft, TAnchorKind::akRight, TAnchorKind::akBottom};
        break;
    case TAlign::alLeft:
        FAnchors = {TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akBottom};
        break;
    case TAlign::alRight:
        FAnchors = {TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom};
        break;
    case TAlign::alClient:
        FAnchors = {TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight,
                    TAnchorKind::akBottom};
        break;
    default:
        // Leaving an aligned value for alNone or alCustom resets the anchors to left and top;
        // anchors set while already unaligned are kept.
        if (old != TAlign::alNone) FAnchors = {TAnchorKind::akLeft, TAnchorKind::akTop};
        break;
    }
    UpdateAnchorRules();
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
    if (Value == FAnchors) return;
    FAnchors = Value;
    UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
    // Skipped during alignment moves and while the parent aligns, so the rules keep the layout the
    // user set.
    if (FAnchorMove || !FParent) return;
    if (FParent->ControlState().Contains(TControlStateFlag::csAligning)) return;
    TRect c = FParent->ClientRect();
    FOriginalParentSize = {c.Width(), c.Height()};
    bool l = FAnchors.Contains(TAnchorKind::akLeft), r = FAnchors.Contains(TAnchorKind::akRight);
    bool t = FAnchors.Contains(TAnchorKind::akTop), b = FAnchors.Contains(TAnchorKind::akBottom);
    // Left and right keep the width, right only or left only keeps the left, and neither keeps the
    // centre. AnchorControls adds the parent's change of size: a right-anchored control at left
    // 150 in a 200-wide parent moves to 210 when the parent becomes 260.
    FAnchorRules.X = (l && r) ? FWidth : r ? FLeft : l ? FLeft : FLeft + FWidth / 2;
    FAnchorRules.Y = (t && b) ? FHeight : b ? FTop : t ? FTop : FTop + FHeight / 2;
}

void TControl::RequestAlign() {
    if (FParent) FParent->AlignControl(this);
}

bool TControl::IsVisibleInParents() const {
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible) return false;
    return true;
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    // Invalidated before the flag goes off, while it still counts as visible, so its area is
    // repainted after it hides.
    if (!Value) InvalidateControl(true, false);
    FVisible = Value;
    TComponentRef<TControl> alive(this);
    // A handler can destroy the control, so the realign runs only if it survives.
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    if (alive) RequestAlign();
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
    // Setting a colour, even the one already in use, stops the control from following its parent's
    // colour.
    if (Value == FColor) {
        FParentColor = false;
        return;
    }
    FColor = Value;
    FParentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
    if (Value == FParentColor) return;
    FParentColor = Value;
    // Turning the flag on takes the parent's value at once; turning it off keeps the current
    // value.
    if (Value && FParent) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    if (Value == FParentFont) return;
    FParentFont = Value;
    if (Value && FParent) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetText(const std::string& Value) {
    if (Value == FText) return;
    FText = Value;
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
    // Any explicit setting stops the control from following the parent.
    FParentShowHint = false;
    if (Value == FShowHint) return;
    FShowHint = Value;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
    if (Value == FParentShowHint) return;
    FParentShowHint = Value;
    if (Value && FParent) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

TPopupMenu* TControl::PopupMenu() const {
    return static_cast<TPopupMenu*>(FPopupMenu.Get());
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    FPopupMenu = Value;
    // The free notification lets Notification clear the reference when the menu is destroyed.
    if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FPopupMenu.Get()) FPopupMenu = nullptr;
    // A destroyed action has let go of its links already (Action() reads null).
    if (Operation == TOperation::opRemove && FActionLink &&
        (!FActionLink->Action() || FActionLink->Action() == AComponent)) {
        // Removing the link also drops the action-client flag, as SetAction does when linking
        // fails.
        FActionLink.reset();
        FControlStyle.Exclude(TControlStyleFlag::csActionClient);
    }
}

bool TControl::MouseCapture() const {
    return GetCaptureControl() == this;
}

void TControl::SetMouseCapture(bool Value) {
    if (MouseCapture() == Value) return;
    if (Value) {
        // A windowless control captures through its parent's window; with no window to hold it, no
        // capture is taken.
        TWinControl* holder = dynamic_cast<TWinControl*>(this);
        if (!holder) holder = FParent;
        if (!holder) return;
        gCaptureControl = this;
        SetCapture(holder->Handle());
    } else {
        gCaptureControl = nullptr;
        ReleaseCapture();
    }
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    // A windowless control invalidates its bounds in the parent's window, erasing the background
    // unless the control is opaque.
    if (!FParent || !IsVisible || !FParent->HandleAllocated()) return;
    if (dynamic_cast<TWinControl*>(this)) return; // a window repaints itself
    RECT r = BoundsRect();
    InvalidateRect(FParent->Handle(), &r, !IsOpaque);
}

void TControl::Invalidate() {
    InvalidateControl(FVisible, FControlStyle.Contains(TControlStyleFlag::csOpaque));
}

void TControl::Repaint() {
    if (!FVisible || !FParent || !FParent->HandleAllocated()) return;
    // Paints at once, through the parent's update.
    Invalidate();
    FParent->Update();
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::BringToFront() {
    SetZOrder(true);
}

void TControl::SendToBack() {
    SetZOrder(false);
}

void TControl::SetZOrder(bool TopMost) {
    if (!FParent) {
        // Without a parent, only the window's place among top-level windows changes.
        if (auto* w = dynamic_cast<TWinControl*>(this); w && w->FHandle)
            SetWindowPos(w->FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    // Lists run from the bottom to the top; windows follow their list.
    auto move = [&](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        list.erase(it);
        if (TopMost)
            list.push_back(item);
        else
            list.insert(list.begin(), item);
    };
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        move(FParent->FWinControls, w);
        if (w->FHandle)
            SetWindowPos(w->FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        move(FParent->FControls, this);
        // A windowless control is painted in list order by its parent, so only a repaint shows the
        // new order.
        Invalidate();
    }
}

void TControl::ScaleForPPI(int NewPPI) {
    // Example from 96 to 144: a width of 100 becomes 150.
    if (NewPPI <= 0 || NewPPI == FCurrentPPI) return;
    int old = FCurrentPPI;
    FCurrentPPI = NewPPI;
    auto& c = FConstraints;
    // OnChange is detached while the four limits scale, so no SetBounds runs with half-scaled
    // limits; it is then restored to the constructor's lambda.
    FConstraints.OnChange = nullptr;
    c.SetMinWidth(MulDivRound(c.MinWidth(), NewPPI, old));
    c.SetMinHeight(MulDivRound(c.MinHeight(), NewPPI, old));
    c.SetMaxWidth(MulDivRound(c.MaxWidth(), NewPPI, old));
    c.SetMaxHeight(MulDivRound(c.MaxHeight(), NewPPI, old));
    FConstraints.OnChange = [this]() { SetBounds(FLeft, FTop, FWidth, FHeight); };
    // A font of the control's own grows with it; a parent's font reaches it scaled already.
    if (!FParentFont) FFont->SetHeight(MulDivRound(FFont->Height(), NewPPI, old));
    // Bounds are scaled last, so the scaled limits apply to them.
    SetBounds(MulDivRound(FLeft, NewPPI, old), MulDivRound(FTop, NewPPI, old),
              MulDivRound(FWidth, NewPPI, old), MulDivRound(FHeight, NewPPI, old));
}

// --- TGraphicControl ----------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

void TGraphicControl::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_PAINT) {
        // Painted by the parent into its paint DC: WParam is the DC.
        if (Message.WParam && !FCanvas->HandleAllocated()) {
            FCanvas->SetHandle(reinterpret_cast<HDC>(Message.WParam));
            FCanvas->SetFont(FFont.get());
            TComponentRef<TControl> alive(this);
            Paint();
            if (alive) FCanvas->SetHandle(nullptr);
        }
        return;
    }
    TControl::Dispatch(Message);
}

// --- the window procedure of every control window -----------------------------------------------

LRESULT ControlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* c = FindControl(hwnd);
    // A new window's first messages arrive inside CreateWindowEx, before the handle is known. The
    // first unknown window takes the control being created, and clearing the pointer keeps any
    // other window from taking it.
    if (!c && gCreationControl) {
        c = gCreationControl;
        gCreationControl = nullptr;
        c->FHandle = hwnd;
        ControlMap()[hwnd] = c;
    }
    // Windows with no control go to the default procedure.
    if (!c) return DefWindowProc(hwnd, msg, wParam, lParam);
    TMessage m{msg, wParam, lParam, 0};
    TComponentRef<TWinControl> alive(c);
    TWndMethod proc = c->WindowProc;
    if (proc) proc(m);
    // After WM_NCDESTROY the map entry goes, and a surviving control forgets its handle only if it
    // still names this window.
    if (msg == WM_NCDESTROY) {
        ControlMap().erase(hwnd);
        if (TWinControl* x = alive.Get(); x && x->FHandle == hwnd) {
            x->FHandle = nullptr;
            x->FShowing = false;
        }
    }
    return m.Result;
}

namespace {

const char* ControlClassName() {
    return "TWinControl";
}

void RegisterControlClass(const std::string& name, UINT style) {
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = ControlWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name.c_str();
    // Every class uses ControlWndProc; class names come from CreateParams, so each class name gets
    // its own window class.
    RegisterClass(wc); // fails harmlessly when already registered
}

} // namespace

// --- TWinControl --------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
    FDefWndProc = DefWindowProc;
}

TWinControl::~TWinControl() {
    Destroying();
    // Owned components go first; children owned elsewhere are only unparented, taken from the back
    // so each removal erases the last element.
    DestroyComponents();
    // Children stay alive (their owners delete them) but lose this parent.
    while (!FWinControls.empty())
        FWinControls.back()->SetParent(nullptr);
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
    if (gMouseControl.Get() == this) gMouseControl = nullptr;
    if (FHandle) {
        // The derived parts are gone: the window's last messages go to the default procedure.
        HWND h = FHandle;
        ControlMap().erase(h);
        FHandle = nullptr;
        SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProc));
        DestroyWindow(h);
    }
    // Leave the parent here, while this is still a windowed control to it.
    if (FParent) FParent->RemoveControl(this);
}

HWND TWinControl::Handle() {
    if (!FHandle) {
        // Makes the window on demand; a failed creation, for example a child whose parents have no
        // window, throws.
        CreateHandle();
        if (!FHandle) throw EComponentError("Error creating window for " + ClassName());
    }
    return FHandle;
}

void TWinControl::SetParentWindow(HWND Value) {
    // Only for a control with no parent control. An existing window is recreated to move it under
    // the new parent window.
    if (FParent || Value == FParentWindow) return;
    FParentWindow = Value;
    if (FHandle) RecreateWnd();
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (!FEnabled) Params.Style |= WS_DISABLED;
    if (FControlStyle.Contains(TControlStyleFlag::csAcceptsControls))
        Params.Style |= WS_CLIPCHILDREN;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // Asking for the parent's Handle creates the parent windows up the chain as needed.
    if (FParent)
        Params.WndParent = FParent->Handle();
    else
        Params.WndParent = FParentWindow;
    Params.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    Params.WinClassName = ClassName();
}

void TWinControl::CreateHandle() {
    if (FHandle) return;
    CreateWnd();
    if (!FHandle) return;
    // Windows follow the order of the list: the last one lies on top.
    if (FParent) {
        auto& list = FParent->FWinControls;
        auto it = std::find(list.begin(), list.end(), this);
        HWND after = HWND_TOP;
        // The new window goes below the first later sibling that has a window, or on top if none
        // has: for the list [A,B,C] with only C's window made, B's window is put under C's.
        for (auto j = it + 1; j < list.end(); ++j)
            if ((*j)->HandleAllocated()) {
                after = (*j)->FHandle;
                break;
            }
        SetWindowPos(FHandle, after, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    // A child window needs a parent window; without one, no handle is made.
    if ((p.Style & WS_CHILD) && !p.WndParent) return;
    if (p.WinClassName.empty()) p.WinClassName = ControlClassName();
    RegisterControlClass(p.WinClassName, p.ClassStyle);
    CreateWindowHandle(p);
    if (!FHandle) return;
    FDefWndProc = DefWindowProc;
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    // The outer control is saved so that a window created while another is being created leaves
    // the pointer as it was; it is restored only if the window procedure has not already taken it.
    TWinControl* outer = gCreationControl;
    gCreationControl = this;
    HWND h = CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(),
                            Params.Style & ~WS_VISIBLE, Params.X, Params.Y, Params.Width,
                            Params.Height, Params.WndParent, 0, nullptr, nullptr);
    // The window is created hidden; UpdateShowing shows it through CM_SHOWINGCHANGED.
    if (gCreationControl == this) gCreationControl = outer;
    if (h && FHandle != h) {
        FHandle = h;
        ControlMap()[h] = this;
    }
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // csDestroyingHandle is set only while the window is destroyed.
    FControlState.Include(TControlStateFlag::csDestroyingHandle);
    DestroyWnd();
    FControlState.Exclude(TControlStateFlag::csDestroyingHandle);
}

void TWinControl::DestroyWnd() {
    HWND h = FHandle;
    // The window system destroys the child windows with it, and ControlWndProc clears each child's
    // handle at its WM_NCDESTROY.
    DestroyWindow(h);
    ControlMap().erase(h);
    FHandle = nullptr;
    FShowing = false;
}

void TWinControl::RecreateWnd() {
    if (!FHandle) return;
    // The window is made again only if all parents show; otherwise the next Handle call makes it.
    DestroyHandle();
    UpdateControlState();
}

void TWinControl::UpdateShowing() {
    // Called for a control whose parents show (or that has none): its children are made and
    // shown before it, so that it appears whole.
    bool show = FVisible;
    // A hidden control gets no new window, and one that already has a window keeps it, hidden.
    if (show && !FHandle) CreateHandle();
    if (show && FHandle) {
        std::vector<TComponentRef<TWinControl>> kids(FWinControls.begin(), FWinControls.end());
        for (auto& k : kids)
            if (TWinControl* c = k.Get(); c && c->FParent == this) c->UpdateShowing();
    }
    if (FHandle && FShowing != show) {
        FShowing = show;
        Perform(CM_SHOWINGCHANGED, 0, 0);
    }
}

void TWinControl::UpdateControlState() {
    // Any parent not showing leaves the control as it is.
    for (TWinControl* p = FParent; p; p = p->FParent)
        if (!p->FShowing) return;
    UpdateShowing();
}

TControl* TWinControl::Controls(int Index) const {
    // Windowless children come first, then windowed ones: with 2 windowless and 3 windowed, index
    // 3 is FWinControls[1].
    if (Index < 0 || Index >= ControlCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (size_t(Index) < FControls.size()) return FControls[size_t(Index)];
    return FWinControls[size_t(Index) - FControls.size()];
}

void TWinControl::InsertControl(TControl* AControl) {
    AControl->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        FWinControls.push_back(w);
        FTabList.push_back(w);
        // An existing window is moved under this parent's window; if this parent has none, the
        // child's window is destroyed and made again later.
        if (w->FHandle) {
            // A window that already exists moves under this parent.
            if (FHandle)
                win::SetParent(w->FHandle, FHandle);
            else
                w->DestroyHandle();
        }
    } else {
        FControls.push_back(AControl);
    }
    // The child takes on the parent's colour, font and hint settings, then records its anchor
    // rules against this parent.
    AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    AControl->UpdateAnchorRules();
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        // A windowed child shows only once this parent has a window.
        if (FHandle) w->UpdateControlState();
    } else {
        AControl->Invalidate();
    }
    AlignControl(AControl);
}

void TWinControl::RemoveControl(TControl* AControl) {
    if (AControl->FParent != this) return;
    // Capture, the mouse-over record and the focus leave the child before its window goes, so none
    // of them points at a removed control.
    if (gCaptureControl.Get() == AControl) AControl->SetMouseCapture(false);
    if (gMouseControl.Get() == AControl) gMouseControl = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        w->RemoveFocus(true);
        if (w->FHandle) w->DestroyHandle();
        FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), w),
                           FWinControls.end());
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    } else {
        AControl->Invalidate();
        FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    }
    AControl->FParent = nullptr;
    // The remaining children are realigned, except while the parent is being destroyed.
    if (!ComponentState().Contains(TComponentStateFlag::csDestroying)) Realign();
}

bool TWinControl::ContainsControl(const TControl* Control) const {
    for (const TControl* c = Control; c; c = c->FParent)
        if (c == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) {
    // Pos is in this control's client coordinates, tested against each child's bounds. Windowed
    // children are tried before windowless ones, each list from the top of the z-order down.
    auto hit = [&](TControl* c) {
        return c->FVisible && (c->FEnabled || AllowDisabled) && c->BoundsRect().Contains(Pos);
    };
    if (AllowWinControls)
        for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
            if (hit(*it)) return *it;
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if (hit(*it)) return *it;
    return nullptr;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (!CheckNewSize(AWidth, AHeight)) return;
    ALeft = ClampCoord(ALeft);
    ATop = ClampCoord(ATop);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    TComponentRef<TControl> alive(this);
    if (FHandle) {
        // WM_WINDOWPOSCHANGED reads the bounds back (the window system may limit them) and
        // WM_SIZE realigns the children and runs OnResize.
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!alive) return;
    }
    UpdateAnchorRules();
    RequestAlign();
    // Without a window there is no WM_SIZE, so a change of size realigns the children here.
    if (alive && sized && !FHandle) Realign();
}

void TWinControl::UpdateBounds() {
    // The window's real bounds are converted to the parent's client coordinates, and the fields
    // are set without SetBounds, so no new SetWindowPos follows.
    if (!FHandle) return;
    RECT r;
    GetWindowRect(FHandle, &r);
    if (FParent && FParent->FHandle) {
        POINT p = r.TopLeft();
        win::ScreenToClient(FParent->FHandle, &p);
        r = gfx::Bounds(p.X, p.Y, r.Width(), r.Height());
    } else if (HWND owner = GetAncestor(FHandle, GA_PARENT)) {
        POINT p = r.TopLeft();
        win::ScreenToClient(owner, &p);
        r = gfx::Bounds(p.X, p.Y, r.Width(), r.Height());
    }
    if (IsIconic(FHandle)) return; // a minimised window keeps its normal bounds
    if (r.Left == FLeft && r.Top == FTop && r.Width() == FWidth && r.Height() == FHeight) return;
    FLeft = r.Left;
    FTop = r.Top;
    FWidth = r.Width();
    FHeight = r.Height();
    UpdateAnchorRules();
}

TRect TWinControl::ClientRect() {
    // A control without a window has no frame yet (forms make their window to know theirs).
    RECT r;
    if (!FHandle || !GetClientRect(FHandle, &r)) return gfx::Rect(0, 0, FWidth, FHeight);
    return r;
}

TPoint TWinControl::ClientOrigin() {
    if (!FHandle) return TControl::ClientOrigin();
    POINT p;
    win::ClientToScreen(FHandle, &p);
    return p;
}

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::DisableAlign() {
    // A nesting counter: alignment requests made while it is above 0 are only marked.
    ++FAlignLevel;
}

void TWinControl::EnableAlign() {
    // Only the outermost EnableAlign runs the marked alignment; extra calls stop at 0.
    if (--FAlignLevel > 0) return;
    FAlignLevel = 0;
    if (FControlState.Contains(TControlStateFlag::csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() {
    AlignControl(nullptr);
}

void TWinControl::AlignControl(TControl* AControl) {
    if (ComponentState().Contains(TComponentStateFlag::csDestroying)) return;
    // While alignment is disabled or the control is loading, the request is only marked.
    if (FAlignLevel > 0 || ComponentState().Contains(TComponentStateFlag::csLoading)) {
        FControlState.Include(TControlStateFlag::csAlignmentNeeded);
        return;
    }
    // csAligning stops the recursion that children's SetBounds would start through RequestAlign.
    if (FControlState.Contains(TControlStateFlag::csAligning) || ControlCount() == 0) return;
    // The raised level makes children's requests during the pass only mark csAlignmentNeeded; the
    // level is lowered without EnableAlign and the mark is cleared, so those requests start no
    // second pass.
    DisableAlign();
    FControlState.Exclude(TControlStateFlag::csAlignmentNeeded);
    FControlState.Include(TControlStateFlag::csAligning);
    TRect r = ClientRect();
    AlignControls(AControl, r);
    FControlState.Exclude(TControlStateFlag::csAligning);
    FControlState.Exclude(TControlStateFlag::csAlignmentNeeded);
    --FAlignLevel;
    if (FAlignLevel < 0) FAlignLevel = 0;
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    TRect client = Rect;
    // Anchored children use the full client rectangle, while aligned ones use the adjusted one,
    // such as a tab control's display area.
    AdjustClientRect(Rect);
    AnchorControls(client);
    // Top and bottom go first and take the full width; left and right then share the height that
    // is left, and alClient takes the rest.
    for (TAlign a :
         {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient})
        DoAlign(a, AControl, Rect);
}

void TWinControl::AnchorControls(TRect Client) {
    TPoint size{Client.Width(), Client.Height()};
    auto all = std::vector<TControl*>(FControls.begin(), FControls.end());
    all.insert(all.end(), FWinControls.begin(), FWinControls.end());
    for (TControl* c : all) {
        if (c->FAlign != TAlign::alNone) continue;
        // Left and top is the default anchoring, which needs no adjustment.
        if (c->FAnchors == TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop}) continue;
        int dx = size.X - c->FOriginalParentSize.X, dy = size.Y - c->FOriginalParentSize.Y;
        bool l = c->FAnchors.Contains(TAnchorKind::akLeft);
        bool r = c->FAnchors.Contains(TAnchorKind::akRight);
        bool t = c->FAnchors.Contains(TAnchorKind::akTop);
        bool b = c->FAnchors.Contains(TAnchorKind::akBottom);
        int x = c->FLeft, y = c->FTop, w = c->FWidth, h = c->FHeight;
        if (l && r)
            w = c->FAnchorRules.X + dx;
        else if (r)
            x = c->FAnchorRules.X + dx;
        else if (!l)
            x = c->FAnchorRules.X - w / 2 + dx / 2;
        if (t && b)
            h = c->FAnchorRules.Y + dy;
        else if (b)
            y = c->FAnchorRules.Y + dy;
        else if (!t)
            y = c->FAnchorRules.Y - h / 2 + dy / 2;
        // FAnchorMove keeps SetBounds from overwriting the rules with the moved bounds.
        c->FAnchorMove = true;
        c->SetBounds(x, y, std::max(w, 0), std::max(h, 0));
        c->FAnchorMove = false;
    }
}

void TWinControl::DoAlign(TAlign AAlign, TControl* AControl, TRect& Rect) {
    // For top and left, the control nearer that edge comes first; for bottom and right, the one
    // whose far edge is nearer that side comes first.
    auto before = [&](TControl* c1, TControl* c2) {
        switch (AAlign) {
        case TAlign::alTop:
            return c1->FTop < c2->FTop;
        case TAlign::alBottom:
            return c1->FTop + c1->FHeight >= c2->FTop + c2->FHeight;
        case TAlign::alLeft:
            return c1->FLeft < c2->FLeft;
        case TAlign::alRight:
            return c1->FLeft + c1->FWidth >= c2->FLeft + c2->FWidth;
        default:
            return false;
        }
    };
    std::vector<TControl*> list;
    bool designing = ComponentState().Contains(TComponentStateFlag::csDesigning);
    // At design time, hidden controls are aligned too.
    auto take = [&](TControl* c) { return c->FAlign == AAlign && (c->FVisible || designing); };
    // The control that asked goes first among the ones it ties with.
    if (AControl && AControl->FParent == this && take(AControl)) list.push_back(AControl);
    auto all = std::vector<TControl*>(FControls.begin(), FControls.end());
    all.insert(all.end(), FWinControls.begin(), FWinControls.end());
    for (TControl* c : all) {
        if (c == AControl || !take(c)) continue;
        size_t j = 0;
        // Insertion sort: each control goes before the first listed control it precedes.
        while (j < list.size() && !before(c, list[j]))
            ++j;
        list.insert(list.begin() + long(j), c);
    }
    for (TControl* c : list) {
        int w = std::max(Rect.Width(), 0), h = std::max(Rect.Height(), 0);
        c->FAnchorMove = true;
        switch (AAlign) {
        case TAlign::alTop:
            c->SetBounds(Rect.Left, Rect.Top, w, c->FHeight);
            // Controls stack from the edge inward: two alTop controls of heights 20 and 30 get
            // tops 0 and 20, and the rectangle left over starts at 50.
            Rect.Top = ClampCoord(int64_t(Rect.Top) + c->FHeight);
            break;
        case TAlign::alBottom:
            c->SetBounds(Rect.Left, Rect.Bottom - c->FHeight, w, c->FHeight);
            Rect.Bottom = ClampCoord(int64_t(Rect.Bottom) - c->FHeight);
            break;
        case TAlign::alLeft:
            c->SetBounds(Rect.Left, Rect.Top, c->FWidth, h);
            Rect.Left = ClampCoord(int64_t(Rect.Left) + c->FWidth);
            break;
        case TAlign::alRight:
            c->SetBounds(Rect.Right - c->FWidth, Rect.Top, c->FWidth, h);
            Rect.Right = ClampCoord(int64_t(Rect.Right) - c->FWidth);
            break;
        case TAlign::alClient:
            // Every alClient control gets the same remaining rectangle.
            c->SetBounds(Rect.Left, Rect.Top, w, h);
            break;
        default:
            break;
        }
        c->FAnchorMove = false;
    }
}

int TWinControl::TabOrder() const {
    // Answers -1 without a parent.
    if (!FParent) return -1;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : int(it - l.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!FParent) return;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    if (it == l.end()) return;
    l.erase(it);
    // Clamped: among 3 other controls, 10 becomes 3, the end of the list.
    Value = std::clamp(Value, 0, int(l.size()));
    l.insert(l.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
    if (Value == FTabStop) return;
    FTabStop = Value;
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    // Depth first: each control is followed by its own descendants in their tab order.
    for (TWinControl* c : FTabList) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

bool TWinControl::CanFocus() {
    // Focus needs a form at the top and a chain of visible, enabled controls up to it.
    TCustomForm* form = GetParentForm(this);
    if (!form) return false;
    for (TControl* c = this; c; c = c->FParent)
        if (!c->FVisible || !c->FEnabled) return false;
    return true;
}

bool TWinControl::Focused() {
    return FHandle && GetFocus() == FHandle;
}

void TWinControl::SetFocus() {
    // Goes through the form, which keeps track of its focused control. Without a form, the window
    // is focused only if it exists or the control is visible.
    if (TCustomForm* form = GetParentForm(this))
        form->FocusControl(this);
    else if (FHandle || FVisible)
        win::SetFocus(Handle());
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward,
                                          bool CheckTabStop, bool CheckParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int n = int(list.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (list[size_t(i)] == CurControl) start = i;
    // An unknown CurControl starts at the end, so a forward search begins with the first control.
    if (start < 0) start = GoForward ? n - 1 : 0;
    int i = start;
    for (int k = 0; k < n; ++k) {
        i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
        TWinControl* c = list[size_t(i)];
        // Controls in the whole subtree are candidates; CheckParent narrows them to direct
        // children.
        if ((!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this) && c->CanFocus())
            return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, false)) c->SetFocus();
}

void TWinControl::Broadcast(TMessage& Message) {
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        TWndMethod proc = c->WindowProc;
        // Every child gets the same Message, and the first non-zero Result stops the loop and is
        // left for the caller.
        if (proc) proc(Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT Msg) {
    // References are taken first, so children destroyed by an earlier child's handler are skipped.
    std::vector<TComponentRef<TControl>> all;
    for (int i = 0; i < ControlCount(); ++i)
        all.emplace_back(Controls(i));
    for (auto& r : all)
        if (TControl* c = r.Get()) c->Perform(Msg, 0, 0);
}

void TWinControl::RemoveFocus(bool Removing) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, Removing);
}

void TWinControl::Invalidate() {
    // Invalidates the whole window, erasing unless the control is opaque.
    if (FHandle)
        InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(TControlStyleFlag::csOpaque));
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::Update() {
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::SetText(const std::string& Value) {
    if (Value == FText) return;
    FText = Value;
    // The window's own text is kept in step when the window exists.
    if (FHandle) SetWindowText(FHandle, Value);
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TWinControl::ScaleForPPI(int NewPPI) {
    // Alignment is held off while this control and its children scale, and one realign follows.
    DisableAlign();
    TControl::ScaleForPPI(NewPPI);
    ScaleControlsForDpi(NewPPI);
    EnableAlign();
}

void TWinControl::ScaleControlsForDpi(int NewPPI) {
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ScaleForPPI(NewPPI);
}

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
    TControl* c = nullptr;
    TWMMouse m{Message};
    TControl* cap = gCaptureControl.Get();
    // While a windowless child of this control holds the capture, it gets every mouse message.
    // Otherwise the child under the point gets it, except for the wheel.
    if (cap && GetCapture() == FHandle) {
        if (cap->FParent == this) c = cap;
    } else if (Message.Msg != WM_MOUSEWHEEL) {
        c = ControlAtPos(m.Pos(), false);
    }
    if (!c || c == this) return false;
    TPoint p = m.Pos();
    // The point is moved into the child's coordinates by subtracting its position.
    Message.Result =
        c->Perform(Message.Msg, Message.WParam, MAKELPARAM(p.X - c->FLeft, p.Y - c->FTop));
    return true;
}

void TWinControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
        if (Message.Msg == WM_MOUSEMOVE) {
            // Asks for WM_MOUSELEAVE on every move, so leaving the window is reported.
            TRACKMOUSEEVENT t;
            t.dwFlags = TME_LEAVE;
            t.hwndTrack = FHandle;
            TrackMouseEvent(&t);
        }
        {
            TComponentRef<TWinControl> alive(this);
            UpdateMouseControl();
            if (!alive) return;
        }
        break;
    default:
        break;
    }
    if (IsMouseMsg(Message.Msg) && Message.Msg != WM_MOUSEWHEEL) {
        TComponentRef<TWinControl> alive(this);
        // A message given to a windowless child does not reach TControl::WndProc for this window,
        // so none of this control's own mouse events fire.
        if (IsControlMouseMsg(Message)) {
            // The release of a right click over a windowless child still asks this window for
            // a context menu (WM_CONTEXTMENU from the default handling).
            if (Message.Msg == WM_RBUTTONUP && alive && Message.Result == 0 && HandleAllocated())
                DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
            return;
        }
    }
    TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        PaintHandler(Message);
        return;
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        if (dc) {
            // A negative colour stands for a system colour, indexed by its low byte. Result 1
            // marks the background as erased.
            COLORREF c = COLORREF(FColor < 0 ? GetSysColor(FColor & 0xFF) : FColor);
            HBRUSH b = CreateSolidBrush(c);
            RECT r = ClientRect();
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
        Message.Result = 1;
        return;
    }
    case WM_WINDOWPOSCHANGED: {
        TComponentRef<TWinControl> alive(this);
        // Reads back the bounds the window system chose; the default handling then sends WM_SIZE
        // and WM_MOVE.
        UpdateBounds();
        if (!alive) return;
        DefaultHandler(Message);
        return;
    }
    case WM_SIZE: {
        TComponentRef<TWinControl> alive(this);
        // Bounds are read first, so Realign and OnResize see the new size.
        UpdateBounds();
        DefaultHandler(Message);
        if (!alive) return;
        Realign();
        if (!alive) return;
        if (!ComponentState().Contains(TComponentStateFlag::csLoading)) Resize();
        return;
    }
    case WM_SETCURSOR: {
        if (LOWORD(uintptr_t(Message.LParam)) == HTCLIENT) {
            // The screen's cursor, while set, stands for every control's own.
            TCursor cur = Screen ? Screen->Cursor() : crDefault;
            POINT p;
            GetCursorPos(&p);
            for (TControl* c = FindDragTarget(p, true); c && cur == crDefault; c = c->FParent)
                cur = c->FCursor;
            if (HCURSOR h = CursorHandle(cur)) {
                win::SetCursor(h);
                Message.Result = 1;
                return;
            }
        }
        DefaultHandler(Message);
        return;
    }
    case WM_SETFOCUS: {
        TComponentRef<TWinControl> alive(this);
        if (TCustomForm* form = GetParentForm(this))
            if (!form->SetFocusedControl(this)) return;
        if (alive) DefaultHandler(Message);
        return;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        TComponentRef<TWinControl> alive(this);
        // Menu shortcuts come before the control and the form's key events.
        if (IsMenuKey(this, Message) || !alive) return;
        if (DoKeyDown(Message) || !alive) return;
        TWMKey k{Message};
        WORD key = k.CharCode();
        // Dialog navigation takes Tab, the arrows, Enter and Esc unless the control asks for
        // them: CM_WANTSPECIALKEY, or WM_GETDLGCODE (with the key in WParam) answering the
        // key's code, or DLGC_WANTALLKEYS, which asks for every key.
        LRESULT mask = 0;
        switch (key) {
        case VK_TAB:
            mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_ESCAPE:
            mask = DLGC_WANTALLKEYS;
            break;
        case VK_NEXT:
        case VK_PRIOR:
            // Ctrl+PageDown/Up page through a page control from any control on its pages.
            if (GetKeyState(VK_CONTROL) < 0) mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
        }
        // The form gets CM_DIALOGKEY only when the control wants the key through neither
        // CM_WANTSPECIALKEY nor WM_GETDLGCODE; a non-zero answer from the form consumes the key.
        // For example, Tab in a control that does not want tabs goes to the form.
        if (mask && Perform(CM_WANTSPECIALKEY, key, Message.LParam) == 0 && alive &&
            (Perform(WM_GETDLGCODE, key, 0) & (mask | DLGC_WANTALLKEYS)) == 0 && alive) {
            if (TCustomForm* form = GetParentForm(this))
                if (form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0) return;
        }
        if (alive) DefaultHandler(Message);
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        TComponentRef<TWinControl> alive(this);
        if (DoKeyUp(Message) || !alive) return;
        DefaultHandler(Message);
        return;
    }
    case WM_CHAR: {
        TComponentRef<TWinControl> alive(this);
        if (DoKeyPress(Message) || !alive) return;
        // A control that does not ask for characters (DLGC_WANTCHARS) lets the form try the
        // printable ones as mnemonics first.
        const LRESULT wants = DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        // Control characters below space never go to the form as mnemonics.
        if (Message.WParam >= 0x20 && (Perform(WM_GETDLGCODE, Message.WParam, 0) & wants) == 0 &&
            alive)
            if (TCustomForm* form = GetParentForm(this); form && form != this)
                if (form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) return;
        if (alive) DefaultHandler(Message);
        return;
    }
    case WM_COMMAND:
    case WM_NOTIFY: {
        // Sent by a child control's window: it goes back to that control (CN_COMMAND,
        // CN_NOTIFY), which knows what its notifications mean.
        HWND from = nullptr;
        if (Message.Msg == WM_COMMAND)
            from = reinterpret_cast<HWND>(Message.LParam);
        else if (auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam))
            from = hdr->hwndFrom;
        // A notification from this control's own window, or from a window with no control, goes to
        // the default handling.
        if (from && from != FHandle)
            if (TWinControl* c = FindControl(from)) {
                Message.Result = c->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
                return;
            }
        DefaultHandler(Message);
        return;
    }
    case WM_PRINTCLIENT: {
        // The same painting as PaintTo, into the DC given, whose origin is the client area.
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        if (!dc) return;
        TComponentRef<TWinControl> alive(this);
        // A painting copy already under way keeps its csPaintCopy flag; only the outermost copy
        // clears it.
        bool copying = FControlState.Contains(TControlStateFlag::csPaintCopy);
        FControlState.Include(TControlStateFlag::csPaintCopy);
        if (Message.LParam & PRF_ERASEBKGND) Perform(WM_ERASEBKGND, Message.WParam, 0);
        if (alive && (Message.LParam & PRF_CLIENT)) Perform(WM_PAINT, Message.WParam, 0);
        if (alive && !copying) FControlState.Exclude(TControlStateFlag::csPaintCopy);
        return;
    }
    case WM_SYSCHAR: {
        TComponentRef<TWinControl> alive(this);
        // Unlike WM_CHAR, the character is offered to the form even when this control is the form.
        if (TCustomForm* form = GetParentForm(this))
            if (form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) return;
        if (alive) DefaultHandler(Message);
        return;
    }
    case WM_CAPTURECHANGED:
        // LParam is the window gaining the capture. The record of a capture by this control or a
        // windowless child of it is dropped unless the capture stays on this window.
        if (TControl* c = gCaptureControl.Get(); c && (c == this || c->FParent == this) &&
                                                 reinterpret_cast<HWND>(Message.LParam) != FHandle)
            gCaptureControl = nullptr;
        DefaultHandler(Message);
        return;
    case CM_ENABLEDCHANGED:
        // Disabling moves the focus away first.
        if (!FEnabled && FParent) RemoveFocus(false);
        if (FHandle) EnableWindow(FHandle, FEnabled);
        Invalidate();
        return;
    case CM_VISIBLECHANGED:
        if (!FVisible && FParent) RemoveFocus(false);
        UpdateControlState();
        return;
    case CM_SHOWINGCHANGED:
        // Shows or hides the window without moving, sizing or reordering it.
        if (FHandle)
            SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                             (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        return;
    case CM_COLORCHANGED:
        Invalidate();
        // Children that follow the parent pick up the new value.
        NotifyControls(CM_PARENTCOLORCHANGED);
        return;
    case CM_SHOWHINTCHANGED:
        NotifyControls(CM_PARENTSHOWHINTCHANGED);
        return;
    case CM_FONTCHANGED:
        Invalidate();
        NotifyControls(CM_PARENTFONTCHANGED);
        return;
    case CM_PARENTCOLORCHANGED:
    case CM_PARENTFONTCHANGED:
    case CM_PARENTSHOWHINTCHANGED:
        TControl::Dispatch(Message);
        return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
        // Children are offered the key or character in turn, until one answers non-zero.
        Broadcast(Message);
        return;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case WM_NCDESTROY:
        // Skips TControl::Dispatch; ControlWndProc then removes the handle from the map.
        DefaultHandler(Message);
        return;
    }
    TControl::Dispatch(Message);
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    // Only children owned by Root, in Controls order (windowless first).
    for (int i = 0; i < ControlCount(); ++i)
        if (TControl* c = Controls(i); c->Owner() == Root) Proc(c);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Alignment was only marked while loading, so it runs once here.
    Realign();
}

void TWinControl::DefaultHandler(TMessage& Message) {
    // Without a window, nothing runs and the answer stays 0.
    if (!FHandle) return;
    Message.Result =
        CallWindowProc(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

bool TWinControl::DoKey(TMessage& Message, void (TWinControl::*Handler)(WORD&, TShiftState)) {
    TWMKey k{Message};
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    TComponentRef<TWinControl> alive(this);
    // A form with KeyPreview sees the key first and may take it (set it to 0).
    TCustomForm* form = GetParentForm(this);
    // A form with KeyPreview sees the key first; a changed key goes on to the control, so a form
    // that sets it to VK_TAB makes the control see VK_TAB. Answers true when the key was consumed
    // or the control destroyed.
    if (form && form != this && form->KeyPreview()) {
        WORD key = k.CharCode();
        (static_cast<TWinControl*>(form)->*Handler)(key, shift);
        if (!alive) return true;
        k.SetCharCode(key);
        if (key == 0) return true;
    }
    WORD key = k.CharCode();
    (this->*Handler)(key, shift);
    if (!alive) return true;
    k.SetCharCode(key);
    return key == 0;
}

bool TWinControl::DoKeyDown(TMessage& Message) {
    return DoKey(Message, &TWinControl::KeyDown);
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    return DoKey(Message, &TWinControl::KeyUp);
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    char32_t ch = char32_t(Message.WParam);
    TComponentRef<TWinControl> alive(this);
    TCustomForm* form = GetParentForm(this);
    // The same preview rule as DoKey, for characters; a character of 0 is consumed.
    if (form && form != this && form->KeyPreview()) {
        static_cast<TWinControl*>(form)->KeyPress(ch);
        if (!alive) return true;
        Message.WParam = WPARAM(ch);
        if (ch == 0) return true;
    }
    KeyPress(ch);
    if (!alive) return true;
    Message.WParam = WPARAM(ch);
    return ch == 0;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    FireEvent(this, OnKeyDown, this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    FireEvent(this, OnKeyUp, this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key) {
    FireEvent(this, OnKeyPress, this, Key);
}

void TWinControl::DoEnter() {
    FireEvent(this, OnEnter, this);
}

void TWinControl::DoExit() {
    FireEvent(this, OnExit, this);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintHandler(TMessage& Message) {
    // A DC in WParam asks for a painting into it (a picture of the control), outside the
    // window's own update cycle.
    if (HDC given = reinterpret_cast<HDC>(Message.WParam)) {
        TComponentRef<TWinControl> alive(this);
        PaintWindow(given);
        // Windowless children are painted after the control's own painting, so they appear over
        // it.
        if (alive && !FControls.empty()) PaintControls(given, nullptr);
        return;
    }
    if (!FHandle) return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(FHandle, &ps);
    if (!dc) return;
    // The handle is kept, so EndPaint gets the window BeginPaint was called for even if painting
    // destroyed the control.
    HWND h = FHandle;
    TComponentRef<TWinControl> alive(this);
    PaintWindow(dc);
    if (alive && !FControls.empty()) PaintControls(dc, nullptr);
    EndPaint(h, &ps);
}

void TWinControl::PaintTo(HDC DC, int X, int Y) {
    if (!DC) return;
    TComponentRef<TWinControl> alive(this);
    // Where the client area lies in the window (a frame moves it in).
    TPoint client{0, 0};
    if (FHandle) {
        RECT wr;
        GetWindowRect(FHandle, &wr);
        POINT o{0, 0};
        win::ClientToScreen(FHandle, &o);
        client = {o.X - wr.Left, o.Y - wr.Top};
    }
    int saved = SaveDC(DC);
    POINT old;
    GetViewportOrgEx(DC, &old);
    // Clips to the control's bounds at X,Y, then moves the origin to the client area (a 2-pixel
    // frame puts it at X+2,Y+2) and clips to the client size.
    IntersectClipRect(DC, X, Y, int(std::min<int64_t>(int64_t(X) + FWidth, INT_MAX)),
                      int(std::min<int64_t>(int64_t(Y) + FHeight, INT_MAX)));
    SetViewportOrgEx(DC, ClampCoord(int64_t(old.X) + X + client.X),
                     ClampCoord(int64_t(old.Y) + Y + client.Y), nullptr);
    TRect area = ClientRect();
    IntersectClipRect(DC, 0, 0, area.Width(), area.Height());
    FControlState.Include(TControlStateFlag::csPaintCopy);
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    // WM_PAINT with the DC paints the control and its windowless children; windowed children
    // follow, each at its own position.
    if (alive) Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    if (alive) {
        std::vector<TComponentRef<TWinControl>> kids(FWinControls.begin(), FWinControls.end());
        for (auto& k : kids)
            if (TWinControl* c = k.Get(); c && c->FParent == this && c->FVisible)
                c->PaintTo(DC, c->FLeft, c->FTop);
    }
    if (alive) FControlState.Exclude(TControlStateFlag::csPaintCopy);
    RestoreDC(DC, saved);
}

void TWinControl::PaintTo(TCanvas* Canvas, int X, int Y) {
    if (!Canvas) return;
    // The canvas is locked while the painting draws on its DC.
    Canvas->Lock();
    PaintTo(Canvas->Handle(), X, Y);
    Canvas->Unlock();
    if (HDC dc = Canvas->Handle()) DCChanged(dc);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
    // Painting starts at First, or at the bottom of the list, and goes up, so later controls lie
    // on top; the references skip controls destroyed meanwhile.
    auto it = First ? std::find(FControls.begin(), FControls.end(), First) : FControls.begin();
    std::vector<TComponentRef<TControl>> list;
    for (; it != FControls.end(); ++it)
        list.emplace_back(*it);
    for (auto& r : list) {
        TControl* c = r.Get();
        if (!c || !c->FVisible || c->FParent != this) continue;
        RECT clip;
        // An empty clip region ends the loop, since nothing more can show.
        if (GetClipBox(DC, &clip) == NULLREGION) break;
        RECT inter;
        if (!gfx::IntersectRect(inter, clip, c->BoundsRect())) continue;
        int saved = SaveDC(DC);
        POINT old;
        GetViewportOrgEx(DC, &old);
        // Each child paints with its origin at its own top-left and is clipped to its size, so it
        // draws in its own client coordinates.
        SetViewportOrgEx(DC, old.X + c->FLeft, old.Y + c->FTop, nullptr);
        IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        RestoreDC(DC, saved);
    }
}

// --- TCustomControl -----------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

void TCustomControl::PaintWindow(HDC DC) {
    if (FCanvas->HandleAllocated()) return; // painting already
    // The canvas holds the paint DC only while Paint runs, and lets go of it afterwards if the
    // control survived.
    FCanvas->SetHandle(DC);
    FCanvas->SetFont(FFont.get());
    TComponentRef<TControl> alive(this);
    Paint();
    if (alive) FCanvas->SetHandle(nullptr);
}

// --- hidden message windows ---------------------------------------------------------------------

namespace {

std::unordered_map<HWND, TWndMethod>& UtilMethods() {
    // Maps each hidden window to its method; entries are added by AllocateHWnd and removed by
    // DeallocateHWnd.
    static std::unordered_map<HWND, TWndMethod> m;
    return m;
}

LRESULT UtilWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& m = UtilMethods();
    auto it = m.find(hwnd);
    if (it == m.end() || !it->second) return DefWindowProc(hwnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    // A copy of the method is called, so the method can deallocate its own window during the call.
    TWndMethod method = it->second;
    method(message);
    return message.Result;
}

} // namespace

HWND AllocateHWnd(TWndMethod Method) {
    WNDCLASS wc;
    wc.lpfnWndProc = UtilWndProc;
    wc.lpszClassName = "TPUtilWindow";
    RegisterClass(wc);
    // A popup without WS_VISIBLE, so it never shows; it exists only to receive messages. If
    // creation fails, no method is stored.
    HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, "TPUtilWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, 0,
                            nullptr, nullptr);
    if (h) UtilMethods()[h] = std::move(Method);
    return h;
}

void DeallocateHWnd(HWND Wnd) {
    // The method is removed first, so messages sent during destruction go to the default
    // procedure.
    UtilMethods().erase(Wnd);
    DestroyWindow(Wnd);
}

} // namespace vcl
