// Controls: the visual components. TControl has bounds, a parent, visibility, alignment and
// mouse events; TWinControl owns a window of the window system, created when first needed,
// and routes its messages through a replaceable WindowProc; TGraphicControl and
// TCustomControl are the bases of windowless and windowed painted controls.
#pragma once

#include "platform/gfx/Color32.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

using win::HDC;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WORD;
using win::WPARAM;
using TColor = gfx::TColor;
using TPoint = gfx::TPoint;
using TRect = gfx::TRect;

// The component model's own messages, with the platform's numbers.
inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_ACTIVATE = CM_BASE + 0;
inline constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
inline constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
inline constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
inline constexpr UINT CM_CANCELMODE = CM_BASE + 4;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
inline constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
inline constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
inline constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr UINT CM_HITTEST = CM_BASE + 10;
inline constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
inline constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
inline constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
inline constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
inline constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
inline constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
inline constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
inline constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
inline constexpr UINT CM_ENTER = CM_BASE + 26;
inline constexpr UINT CM_EXIT = CM_BASE + 27;
inline constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
inline constexpr UINT CM_RELEASE = CM_BASE + 33;
inline constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
inline constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
inline constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;

// Messages a parent reflects back to the child control they came from: a WM_COMMAND or
// WM_NOTIFY whose sender is a control's window reaches that control as CN_BASE + the message.
inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_COMMAND = CN_BASE + win::WM_COMMAND;
inline constexpr UINT CN_NOTIFY = CN_BASE + win::WM_NOTIFY;

// A message as a control's WindowProc sees it.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// Typed views of a message's parameters.
struct TWMMouse {
    TMessage& M;
    WPARAM Keys() const { return M.WParam; }
    int XPos() const { return win::GET_X_LPARAM(M.LParam); }
    int YPos() const { return win::GET_Y_LPARAM(M.LParam); }
    TPoint Pos() const { return {XPos(), YPos()}; }
};
struct TWMKey {
    TMessage& M;
    WORD CharCode() const { return WORD(M.WParam); }
    void SetCharCode(WORD Value) { M.WParam = Value; }
    LPARAM KeyData() const { return M.LParam; }
};
struct TWMSize {
    TMessage& M;
    WPARAM SizeType() const { return M.WParam; }
    int Width() const { return win::LOWORD(uintptr_t(M.LParam)); }
    int Height() const { return win::HIWORD(uintptr_t(M.LParam)); }
};

using TWndMethod = std::function<void(TMessage& Message)>;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;
// The state of an owner-drawn item (a list entry, a menu item) as its owner paints it.
enum class TOwnerDrawStateFlag {
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odHotLight,
    odInactive,
    odNoAccel,
    odNoFocusRect,
    odReserved1,
    odReserved2,
    odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;

enum class TControlStyleFlag {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents,
    csNeedsBorderPaint,
    csParentBackground
};
using TControlStyle = TSet<TControlStyleFlag>;

enum class TControlStateFlag {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking,
    csAligning
};
using TControlState = TSet<TControlStateFlag>;

// Cursor identities; negative ones are the standard shapes.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
// The window system's cursor for a cursor identity (one stored in Screen->Cursors first, else
// the standard shape); null for crDefault and unknown ones.
win::HCURSOR CursorHandle(TCursor Cursor);
// The standard cursor of a negative identity (crNone: an invisible one); null for others.
win::HCURSOR StandardCursor(TCursor Cursor);

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TCanResizeEvent =
    std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

// The shift state of a mouse message's key flags, or of the keyboard as of the message.
// --- Drag and drop inside the application (DragDrop.h) ---
inline constexpr UINT CM_DRAG = CM_BASE + 47;
enum class TDragMode { dmManual, dmAutomatic };
enum class TDragKind { dkDrag, dkDock };
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// CM_DRAG's WParam; its LParam points to a TDragRec. Enter, leave and move answer whether the
// control accepts the drop; dmFindTarget answers the control (a TControl*) at the point.
enum class TDragMessage {
    dmDragEnter,
    dmDragLeave,
    dmDragMove,
    dmDragDrop,
    dmDragCancel,
    dmFindTarget
};
class TControl;
class TDragObject;
class TDragImageList;
class TDragDriver;
struct TDragRec {
    TPoint Pos; // screen
    TDragObject* Source = nullptr;
    TControl* Target = nullptr;
};
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

TShiftState KeysToShiftState(WPARAM Keys);
TShiftState KeyDataToShiftState(LPARAM KeyData);

class TWinControl;
class TCustomForm;
class TBasicAction;
class TControlActionLink;
class TPopupMenu;

// Registers the control classes with their published properties for component streaming.
// Runs once; constructing any control runs it.
void RegisterControlClasses();

// Calls an event handler unless it is empty, on a copy (so the handler may replace itself);
// false when the sender was destroyed while it ran.
template <class F, class... A> bool FireEvent(TComponent* Sender, const F& Event, A&&... Args) {
    if (!Event) return true;
    TComponentRef<TComponent> alive(Sender);
    F call = Event;
    call(std::forward<A>(Args)...);
    return alive.Get() != nullptr;
}

// Size limits of a control; 0 means no limit.
class TSizeConstraints : public TPersistent {
public:
    int MinWidth() const { return FMinWidth; }
    int MinHeight() const { return FMinHeight; }
    int MaxWidth() const { return FMaxWidth; }
    int MaxHeight() const { return FMaxHeight; }
    void SetMinWidth(int Value);
    void SetMinHeight(int Value);
    void SetMaxWidth(int Value);
    void SetMaxHeight(int Value);
    void Assign(const TPersistent* Source) override;
    // Called after a limit changed (the control applies its new limits).
    std::function<void()> OnChange;

private:
    void Change();
    int FMinWidth = 0;
    int FMinHeight = 0;
    int FMaxWidth = 0;
    int FMaxHeight = 0;
};

// A visual component: bounds in its parent's client coordinates, alignment, visibility and
// the mouse; messages reach it through WindowProc (Perform) and are handled in WndProc and
// Dispatch overrides that pass what they do not handle to their base.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // The message entry point; replaceable (keep the old value to restore it).
    TWndMethod WindowProc;
    // Sends a message straight to WindowProc; the result.
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    TCustomForm* ParentForm() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // Moves and sizes the control (within its constraints and OnCanResize).
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return gfx::Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    // (0, 0, client width, client height).
    virtual TRect ClientRect();
    int ClientWidth() { return ClientRect().Width(); }
    int ClientHeight() { return ClientRect().Height(); }
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    virtual TPoint ClientOrigin();
    TPoint ClientToScreen(TPoint P);
    TPoint ScreenToClient(TPoint P);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);
    TSizeConstraints* Constraints() { return &FConstraints; }
    void SetConstraints(const TSizeConstraints* Value) { FConstraints.Assign(Value); }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, with every parent visible too.
    bool IsVisibleInParents() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    // The font; changing it sends CM_FONTCHANGED, and the control stops following its parent.
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);

    std::string Caption() const { return FText; }
    void SetCaption(const std::string& Value) { SetText(Value); }
    std::string Text() const { return FText; }
    virtual void SetText(const std::string& Value);
    std::string Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // A popup menu component (cleared when that component is destroyed).
    TPopupMenu* PopupMenu() const;
    void SetPopupMenu(TPopupMenu* Value);

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState Value) { FControlState = Value; }

    // Captures the mouse for this control (its parent's window for a windowless one).
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);

    // Marks the control's area for repainting.
    virtual void Invalidate();
    // Paints the control now.
    virtual void Repaint();
    // Paints what is invalid now.
    virtual void Update();
    void Refresh() { Repaint(); }
    // Moves the control above (or below) its siblings of the same kind.
    void BringToFront();
    void SendToBack();

    // Runs OnClick, or the action when the control has one and no OnClick of its own (and is
    // what a click does).
    virtual void Click();
    // The action the control follows (Caption, Enabled, Hint, Visible) and runs when clicked;
    // cleared when the action is destroyed.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);
    TControlActionLink* ActionLink() const { return FActionLink.get(); }
    // Lets the action update the control (the application calls it when idle).
    virtual void InitiateAction();
    // Scales position and size from the current to the new pixels per inch.
    virtual void ScaleForPPI(int NewPPI);
    int CurrentPPI() const { return FCurrentPPI; }

    bool HasParent() const override { return FParent != nullptr; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;

    // Drag and drop (DragDrop.cpp). With dmAutomatic a left press starts a drag at once.
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind Value) { FDragKind = Value; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    // Starts dragging this control: at once, or once the pointer has moved Threshold pixels
    // (-1: the default, 5) from where it is now. Nothing while another drag runs.
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: dropped where the pointer is, or cancelled.
    void EndDrag(bool Drop);
    bool Dragging() const;
    virtual void DragDrop(TObject* Source, int X, int Y);
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

protected:
    friend class TWinControl;
    friend class TDragDriver;
    friend class TBaseDragControlObject;
    friend class TDragControlObject;
    virtual void DoStartDrag(TDragObject*& DragObject);
    // Source is the dragged control (or the drag object when it is not a control's); Accept
    // starts false and is true after OnDragOver unless the handler says otherwise.
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    virtual TDragImageList* GetDragImages() { return nullptr; }
    void CMDrag(TMessage& Message);
    TDragMode FDragMode = TDragMode::dmManual;
    TDragKind FDragKind = TDragKind::dkDrag;
    TCursor FDragCursor = crDrag;

    // Handles a message before Dispatch: mouse state and double clicks of controls that do not
    // take them.
    virtual void WndProc(TMessage& Message);
    // Calls the handler of a message; unknown ones go to DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);
    void Notification(TComponent* AComponent, TOperation Operation) override;

    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void DblClick();
    // False when the wheel was handled.
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual void Resize();
    virtual bool CanResize(int& NewWidth, int& NewHeight);
    // Applies OnCanResize and the constraints.
    bool CheckNewSize(int& NewWidth, int& NewHeight);
    void ConstrainedResize(int& NewWidth, int& NewHeight);
    virtual void Changed();
    // Asks the parent to align its children again (this one first among equals).
    void RequestAlign();
    // Records where the anchors hold the control in its parent's current client area.
    void UpdateAnchorRules();
    // Invalidates the control's rectangle in its parent.
    void InvalidateControl(bool IsVisible, bool IsOpaque);

    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    void SetZOrder(bool TopMost);
    // The link a new action gets; derived controls follow more of the action with their own.
    virtual std::unique_ptr<TControlActionLink> CreateActionLink();
    // Takes the action's values; with CheckDefaults only where the control has its default.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TWinControl* FParent = nullptr;
    TControlStyle FControlStyle;
    TControlState FControlState;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = gfx::clWindow;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    std::string FText;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = crDefault;
    TAlign FAlign = TAlign::alNone;
    TAnchors FAnchors{TAnchorKind::akLeft, TAnchorKind::akTop};
    TPoint FAnchorRules;
    TPoint FOriginalParentSize;
    bool FAnchorMove = false;
    int FCurrentPPI = 96;
    TSizeConstraints FConstraints;
    TComponentRef<TComponent> FPopupMenu;
    std::unique_ptr<TControlActionLink> FActionLink;

private:
    void HandleMouseButton(TMessage& Message, TMouseButton Button, bool Down, bool Double);
    void HandleMouseWheel(TMessage& Message);
};

// A windowless control: it paints into its parent's window.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);

    // Draws on the parent's paint DC while Paint runs (origin at the control's top-left,
    // clipped to it), with the control's font.
    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    void Dispatch(TMessage& Message) override;
    virtual void Paint() {}

private:
    std::unique_ptr<TCanvas> FCanvas;
};

// Window creation parameters, filled by CreateParams.
struct TCreateParams {
    std::string Caption;
    win::DWORD Style = 0;
    win::DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    UINT ClassStyle = 0;
    std::string WinClassName;
};

// A control with a window of its own; it holds child controls (windowed or not) and is the
// unit of focus and keyboard input.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The window, created on first use (with the windows of its parents).
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the window and makes a new one with the current parameters.
    void RecreateWnd();
    // The window that holds a parentless control (a form owned by another window).
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value);

    int ControlCount() const { return int(FControls.size() + FWinControls.size()); }
    // Windowless children first, then windowed ones, each in z-order from the bottom.
    TControl* Controls(int Index) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(const TControl* Control) const;
    // The topmost child at a point of the client area (windowless ones, and windowed ones
    // too when asked); null when none.
    TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TRect ClientRect() override;
    TPoint ClientOrigin() override;
    // Shrinks the rectangle that aligned children share (borders and the like).
    virtual void AdjustClientRect(TRect& Rect);
    // Aligns the children again.
    void Realign();
    // Scrolls the client area's pixels and moves every child by (DeltaX, DeltaY).
    void ScrollBy(int DeltaX, int DeltaY);
    void DisableAlign();
    void EnableAlign();
    bool Showing() const { return FShowing; }

    int TabOrder() const;
    void SetTabOrder(int Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    // The windowed descendants in tab order, depth first.
    void GetTabOrderList(std::vector<TWinControl*>& List);
    virtual bool CanFocus();
    bool Focused();
    virtual void SetFocus();
    // Moves the focus to the next (or previous) focusable descendant after CurControl.
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                 bool CheckParent);
    // Sends a message to every child until one answers with a result other than 0.
    void Broadcast(TMessage& Message);
    // Sends a message to every child, whatever it answers.
    void NotifyControls(UINT Msg);

    void Invalidate() override;
    void Repaint() override;
    void Update() override;
    // Paints a picture of the control into DC with the control's top-left at (X, Y): its
    // background, itself and its windowless children, then its visible windowed children over
    // them, each clipped to itself. The client area lands where it lies in the window; a
    // frame of the window system is not drawn. Works whether the control shows or not.
    void PaintTo(HDC DC, int X, int Y);
    void PaintTo(TCanvas* Canvas, int X, int Y);
    void SetText(const std::string& Value) override;
    void ScaleForPPI(int NewPPI) override;
    // Scales the children to the new pixels per inch.
    virtual void ScaleControlsForDpi(int NewPPI);
    // Streaming: the child controls that Root owns, in z-order.
    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    friend class TControl;
    friend class TCustomForm;
    friend LRESULT ControlWndProc(HWND, UINT, WPARAM, LPARAM);
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    // Passes the message to the window's default procedure.
    void DefaultHandler(TMessage& Message) override;
    // Aligns the children once everything has been read.
    void Loaded() override;

    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateHandle();
    virtual void CreateWnd();
    virtual void DestroyHandle();
    virtual void DestroyWnd();
    // Called once the window exists (after its children are placed).
    virtual void CreateWindowHandle(const TCreateParams& Params);
    // Shows or hides the window when the control starts or stops showing.
    void UpdateShowing();
    void UpdateControlState();
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    void AlignControl(TControl* AControl);
    // Paints the window (the background and the windowless children follow).
    virtual void PaintWindow(HDC DC);
    // WM_PAINT: into the window through BeginPaint, or into the DC in WParam when there is one
    // (WM_ERASEBKGND with a DC paints the background there too).
    void PaintHandler(TMessage& Message);
    void PaintControls(HDC DC, TControl* First);

    // Key events; true when the key was taken (set to 0).
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);
    // Runs a key-down or key-up handler, the form's first when it previews keys; true when the
    // key was taken (or the control destroyed).
    bool DoKey(TMessage& Message, void (TWinControl::*Handler)(WORD&, TShiftState));
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    virtual void DoEnter();
    virtual void DoExit();

    HWND FHandle = nullptr;
    win::WNDPROC FDefWndProc = nullptr;
    HWND FParentWindow = nullptr;
    std::vector<TControl*> FControls;       // windowless children
    std::vector<TWinControl*> FWinControls; // windowed children
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    bool FShowing = false;
    int FAlignLevel = 0;

private:
    bool IsControlMouseMsg(TMessage& Message);
    void UpdateBounds();
    void DoAlign(TAlign AAlign, TControl* AControl, TRect& Rect);
    void AnchorControls(TRect Client);
    void RemoveFocus(bool Removing);
};

// A windowed control that paints itself in Paint, on Canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    // Draws on the window's paint DC while Paint runs, with the control's font.
    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    void PaintWindow(HDC DC) override;
    virtual void Paint() {}

private:
    std::unique_ptr<TCanvas> FCanvas;
};

// The control that owns a window, or null.
TWinControl* FindControl(HWND Handle);
// The control under a point of the screen: the deepest one, windowless ones included.
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled);
// The control holding the mouse capture (windowless ones included), or null.
TControl* GetCaptureControl();
// The control the mouse is over as last seen by the mouse messages, or null.
TControl* MouseControl();
// The form a control lies on, or null.
TCustomForm* GetParentForm(TControl* Control);

// A hidden window whose messages go to a method (for timers and the like).
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);

} // namespace vcl
