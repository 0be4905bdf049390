// Forms, the application and the screen: top-level windows with border styles, window states,
// modal showing and close actions; the message loop; the list of forms and monitors.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Hints.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vcl {

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormStateFlag { fsCreating, fsVisible, fsShowing, fsModal, fsActivated };
using TFormState = TSet<TFormStateFlag>;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrHelp = 9;
inline constexpr TModalResult mrTryAgain = 10;
inline constexpr TModalResult mrContinue = 11;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TMonitorDpiChangedEvent = std::function<void(TObject* Sender, int OldDPI, int NewDPI)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// An operation the object's state does not allow (showing a visible form modally, ...).
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMonitor;

// Registers the form classes with their published properties for component streaming. Runs
// once; constructing any form runs it.
void RegisterFormClasses();

// A top-level window with a frame, shown normally or modally, closed through close actions.
class TMainMenu;

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value);
    uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(uint8_t Value);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    // The menu bar; its shortcuts are taken before the controls see the keys.
    TMainMenu* Menu() const;
    void SetMenu(TMainMenu* Value);
    // Whether the form follows the scale of the monitor it is on: moved onto a monitor of
    // another pixels per inch, it takes the size the window system suggests and scales its
    // controls (positions, sizes, constraints and fonts) by the change.
    bool Scaled() const { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    TFormState FormState() const { return FFormState; }
    bool Active() const { return FActive; }

    // The control that has, or gets when the form is activated, the focus.
    TWinControl* ActiveControl() const { return FActiveControl.Get(); }
    void SetActiveControl(TWinControl* Control);
    // Gives a control of the form the focus (or makes it the active control of a hidden form).
    void FocusControl(TWinControl* Control);
    // Called when a window of the form gets the focus: the exit and enter notifications and
    // CM_FOCUSCHANGED. False when the change was refused.
    bool SetFocusedControl(TWinControl* Control);
    // Takes the focus away from a control that is hidden, disabled or removed.
    void DefocusControl(TWinControl* Control, bool Removing);

    void Show();
    // Shows the form modally: runs messages until ModalResult is set; the result.
    virtual TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    // Asks OnCloseQuery, then OnClose, and does what the close action says.
    void Close();
    virtual bool CloseQuery();
    // Deletes the form once the messages already queued have been handled.
    void Release();
    // The monitor the form lies on most.
    TMonitor* Monitor();
    bool CanFocus() override;
    void SetFocus() override;
    // A form's frame is known once it has its window: asking makes the window.
    TRect ClientRect() override;
    TPoint ClientOrigin() override;

    // The canvas on the client area. While the form paints (OnPaint) it draws on the paint DC;
    // outside painting it takes a DC of the window on first use, and what it draws lasts until
    // the window paints that part again (the DC is let go when the form paints, moves or
    // sizes, and when the application goes idle).
    TCanvas* Canvas();
    // The client area with its controls as the user sees them, painted into a new bitmap of
    // the client area's size (the form need not be showing).
    std::unique_ptr<TBitmap> GetFormImage();

    // Lets the actions of the form's controls update them (InitiateAction of the form and of
    // every control on it, hidden ones too, so that an action can show its control again).
    // The application calls it when idle for each form that shows.
    virtual void UpdateActions();

    // Runs OnCreate; CreateForm calls it once the form is constructed.
    virtual void DoCreate();
    // Streaming: the child controls the form owns, then its other components.
    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

    TNotifyEvent OnCreate;
    // Paints on Canvas when the client area is painted: after the background, before the
    // controls of the form are drawn over it.
    TNotifyEvent OnPaint;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // Around the scaling to a new monitor's pixels per inch.
    TMonitorDpiChangedEvent OnBeforeMonitorDpiChanged;
    TMonitorDpiChangedEvent OnAfterMonitorDpiChanged;

protected:
    void CreateParams(TCreateParams& Params) override;
    // WM_DPICHANGED: the new pixels per inch and the window rectangle suggested for it.
    virtual void ChangeScaleForMonitor(int NewPPI, const TRect* Suggested);
    void Dispatch(TMessage& Message) override;
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void Activate();
    virtual void Deactivate();
    void CloseModal();
    // Places the form as Position says, before it is first shown.
    void ApplyPosition();

    TBorderStyle FBorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                              TBorderIcon::biMaximize};
    TWindowState FWindowState = TWindowState::wsNormal;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    TPosition FPosition = TPosition::poDesigned;
    bool FAlphaBlend = false;
    uint8_t FAlphaBlendValue = 255;
    bool FKeyPreview = false;
    TComponentRef<TComponent> FMenu;
    bool FScaled = true;
    bool FActive = false;
    TFormState FFormState;
    TModalResult FModalResult = mrNone;
    TComponentRef<TWinControl> FActiveControl;
    TComponentRef<TWinControl> FFocusedControl;

    void CreateWnd() override;
    void DestroyWnd() override;
    void PaintWindow(HDC DC) override;
    // Runs OnPaint.
    virtual void Paint();
    // Lets go of the DC the canvas took outside painting.
    void FreeCanvasDC();

private:
    void UpdateLayered();
    void ActivateFocus();
    bool FPositioned = false;
    // Whether the form itself made its window layered (for AlphaBlend), and so may undo it;
    // a window the application made layered is left so.
    bool FLayeredByForm = false;
    // Set while the form's constant alpha holds a window the application made layered.
    bool FAttributesByForm = false;
    // What the application made of the window's layering, carried over a new handle.
    struct TKeptLayer {
        bool Attributes = false;
        win::COLORREF Key = 0;
        win::BYTE Alpha = 255;
        win::DWORD Flags = 0;
        std::unique_ptr<gfx::TBitmap32> Image;
    };
    std::unique_ptr<TKeptLayer> FKeptLayer;
    class TFormCanvas;
    std::unique_ptr<TFormCanvas> FCanvas;
    friend class TApplication;
};

// The form an application designs.
class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// A monitor of the desktop.
class TMonitor : public TObject {
public:
    win::HMONITOR Handle() const { return FHandle; }
    int MonitorNum() const { return FMonitorNum; }
    TRect BoundsRect() const { return FBounds; }
    TRect WorkareaRect() const { return FWorkArea; }
    int Left() const { return FBounds.Left; }
    int Top() const { return FBounds.Top; }
    int Width() const { return FBounds.Width(); }
    int Height() const { return FBounds.Height(); }
    bool Primary() const { return FPrimary; }
    // The monitor's scale: 96 is 100 %.
    int PixelsPerInch() const { return FPixelsPerInch; }

private:
    friend class TScreen;
    win::HMONITOR FHandle = nullptr;
    int FMonitorNum = 0;
    TRect FBounds;
    TRect FWorkArea;
    bool FPrimary = false;
    int FPixelsPerInch = 96;
};

// The screen: the forms of the application, the active form and control, the monitors.
class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    int FormCount() const { return int(FForms.size()); }
    TCustomForm* Forms(int Index) const;
    TCustomForm* ActiveForm() const { return FActiveForm.Get(); }
    TCustomForm* ActiveCustomForm() const { return FActiveForm.Get(); }
    TWinControl* ActiveControl() const { return FActiveControl.Get(); }

    // The monitors as the window system reports them now, the primary one first.
    int MonitorCount();
    TMonitor* Monitors(int Index);
    TMonitor* PrimaryMonitor();
    TMonitor* MonitorFromWindow(HWND Handle);
    TMonitor* MonitorFromPoint(TPoint Point);
    TMonitor* MonitorFromRect(const TRect& Rect);

    // The density the system reports for the desktop (96 unless the desktop is scaled).
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) {
        if (Value > 0) FPixelsPerInch = Value;
    }
    // The primary monitor's work area.
    TRect WorkAreaRect() const;
    int WorkAreaWidth() const { return WorkAreaRect().Width(); }
    int WorkAreaHeight() const { return WorkAreaRect().Height(); }
    // The virtual screen (all monitors).
    TRect DesktopRect() const;
    int Width() const;
    int Height() const;
    // A cursor shown over every control's client area until set back to crDefault (then each
    // control's own shows again at once).
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // The cursor of an identity: one stored here, else the standard shape (crDefault: the
    // arrow). Storing a handle (made by win::CreateCursorFromBitmap) hands it to the screen,
    // which destroys the one it replaces, and the rest when the screen goes; null removes it.
    win::HCURSOR Cursors(TCursor Index) const;
    void SetCursors(TCursor Index, win::HCURSOR Handle);

    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void SetActiveForm(TCustomForm* Form);
    void SetActiveControl(TWinControl* Control);
    void RefreshMonitors();
    std::vector<TCustomForm*> FForms;
    TComponentRef<TCustomForm> FActiveForm;
    TComponentRef<TWinControl> FActiveControl;
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
    int FPixelsPerInch = 96;
    TCursor FCursor = crDefault;
    std::map<TCursor, win::HCURSOR> FCursors;
};

// A hook on the application window's messages: true when it handled the message.
using TWindowHook = std::function<bool(TMessage& Message)>;
using TMessageEvent = std::function<void(win::MSG& Msg, bool& Handled)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
// Lets the application change or refuse (CanShow) a hint about to show.
using TShowHintEvent =
    std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// The application: its forms, its hidden window and its message loop.
class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Prepares the window system unless a backend is installed already: SDL windows when a
    // display can be opened, headless otherwise; --sdl or --headless among the arguments, or
    // VADIRO_BACKEND=sdl|headless, force one (a forced SDL that cannot start throws).
    void Initialize(int argc = 0, char** argv = nullptr);
    // True when the forms are on a desktop no display shows (the headless backend): an
    // application then writes pictures of them (GetFormImage) instead of running its loop.
    bool Headless() const;
    // Makes a form owned by the application; the first becomes the main form.
    template <class T> T* CreateForm() {
        T* form = new T(this);
        if (!FMainForm) FMainForm = form;
        form->DoCreate();
        return form;
    }
    TCustomForm* MainForm() const { return FMainForm.Get(); }
    // Shows the main form and runs messages until Terminate (or, on a headless desktop,
    // until nothing can arrive any more).
    void Run();
    // Handles every message waiting, then returns.
    void ProcessMessages();
    // Handles one message, waiting for one (after the idle work) when none is waiting.
    void HandleMessage();
    void Terminate();
    bool Terminated() const { return FTerminate; }
    // True once a wait found that no message can ever arrive (a headless desktop with no
    // input, timers or painting left); cleared by the next message.
    bool Starved() const { return FStarved; }

    // The hidden application window, made on first use.
    HWND Handle();
    // Hooks run on every message of the application window, newest first; the value names the
    // hook for UnhookMainWindow.
    int HookMainWindow(TWindowHook Hook);
    void UnhookMainWindow(int Hook);

    void Minimize();
    void Restore();
    // Whether the main form's own window stands for the application on the taskbar (the
    // default). Without it the hidden application window does: the main form's SC_MINIMIZE,
    // and its SC_RESTORE while minimised, go to the application window as WM_SYSCOMMAND (where
    // HookMainWindow hooks see them), which minimises or restores the main form and raises
    // OnMinimize or OnRestore.
    bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool Value) { FMainFormOnTaskBar = Value; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool Value) { FShowMainForm = Value; }
    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    std::string ExeName() const { return FExeName; }
    int ModalLevel() const { return FModalLevel; }
    bool Active() const { return FActive; }

    // Hint timing, in milliseconds.
    int HintPause() const { return FHintPause; }
    void SetHintPause(int Value) { FHintPause = Value; }
    int HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int Value) { FHintShortPause = Value; }
    int HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int Value) { FHintHidePause = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    // Hides the hint showing, and forgets the control it belongs to: the next hint waits for
    // HintPause again.
    void CancelHint();
    // Shows the hint of the control under CursorPos (screen) now, as the hint pause would.
    void ActivateHint(TPoint CursorPos);
    // Hides the hint window; the control keeps its claim (moving on shows the next hint after
    // the short pause).
    void HideHint();
    // The hint window, while the application has one.
    THintWindow* HintWindow() const { return FHintWindow.Get(); }
    // Follows the mouse and keyboard for hints; every control calls it for its mouse and key
    // messages.
    void HintMouseMessage(TControl* Control, TMessage& Message);

    TMessageEvent OnMessage;
    TIdleEvent OnIdle;
    TShowHintEvent OnShowHint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;

private:
    friend class TCustomForm;
    bool ProcessMessage(win::MSG& Msg);
    void DispatchMsg(win::MSG& Msg);
    void Idle();
    void WndProc(TMessage& Message);
    TComponentRef<TCustomForm> FMainForm;
    HWND FHandle = nullptr;
    struct THookEntry {
        int Id;
        TWindowHook Hook;
    };
    std::vector<THookEntry> FHooks;
    int FNextHook = 1;
    bool FTerminate = false;
    bool FStarved = false;
    bool FMainFormOnTaskBar = true;
    bool FShowMainForm = true;
    bool FActive = false;
    bool FShowHint = true;
    int FModalLevel = 0;
    int FHintPause = 500;
    int FHintShortPause = 50;
    int FHintHidePause = 2500;
    // What the hint timer waits for.
    enum class THintTimerMode { htmShow, htmHide };
    void StartHintTimer(int Ms, THintTimerMode Mode);
    void StopHintTimer();
    void HintTimerExpired();
    TComponentRef<TControl> FHintControl;
    TComponentRef<THintWindow> FHintWindow;
    THintWindowClass FHintWindowMadeBy = nullptr;
    // Set while a hint shows, and kept over a move to the next control (its short pause).
    bool FHintActive = false;
    // While the cursor stays inside (screen), the hint control stands.
    TRect FHintCursorRect;
    THintTimerMode FHintTimerMode = THintTimerMode::htmShow;
    bool FHintTimerRunning = false;
    std::string FTitle;
    std::string FExeName;
};

// The application and the screen, made at start-up and kept for the life of the process.
extern TApplication* Application;
extern TScreen* Screen;

} // namespace vcl
