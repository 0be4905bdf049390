/*
 * Implements forms, the screen and the application object. A form builds its window style from its
 * border, icon and style properties, keeps or restores layering when its window is recreated, and
 * scales on DPI changes. Its Dispatch routes focus, activation, closing and menu messages. TScreen
 * keeps the list of live forms with the active one first, rebuilds the monitor list on each query
 * and holds the cursor table. TApplication runs the message loop: HandleMessage dispatches one
 * message or idles, and ShowModal nests that loop until the form gets a modal result, while hints
 * follow mouse messages and a timer on the application window.
 */
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

#include "platform/vcl/Streaming.h"
#include "platform/win/Backend.h"

#include <algorithm>
#include <filesystem>

namespace vcl {

using namespace win;

namespace {

// The application window's timer for hints.
constexpr uintptr_t kHintTimerId = 1;

} // namespace

// Both objects exist from static initialisation on; form constructors and destructors still check
// Screen before using it.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

void RegisterFormClasses() {
    // The static flag makes registration run once per process, however many forms are constructed.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterControlClasses();
    // Each property is registered with its name, getter and setter, and the Default chained after
    // it gives that property's default value.
    RegisterClass<TCustomForm, TWinControl>("TCustomForm")
        .Enumeration<TBorderStyle>(
            "BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle,
            {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"})
        .Default(TBorderStyle::bsSizeable)
        .Set<TBorderIcon>("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
                          {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"})
        .Default(TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                              TBorderIcon::biMaximize})
        .Enumeration<TWindowState>("WindowState", &TCustomForm::WindowState,
                                   &TCustomForm::SetWindowState,
                                   {"wsNormal", "wsMinimized", "wsMaximized"})
        .Default(TWindowState::wsNormal)
        .Enumeration<TFormStyle>("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle,
                                 {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"})
        .Default(TFormStyle::fsNormal)
        .Enumeration<TPosition>("Position", &TCustomForm::Position, &TCustomForm::SetPosition,
                                {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                                 "poScreenCenter", "poDesktopCenter", "poMainFormCenter",
                                 "poOwnerFormCenter"})
        .Default(TPosition::poDesigned)
        .Boolean("AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend)
        .Default(false)
        .Integer("AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue)
        .Default(255)
        .Boolean("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
        .Default(false)
        .Boolean("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled)
        .Default(true);
    // TForm adds no streamed properties of its own and inherits all of the above.
    RegisterClass<TForm, TCustomForm>("TForm");
    RegisterMenuClasses(); // forms stream their menus
}

// --- TCustomForm --------------------------------------------------------------------------------

// The form's canvas: the paint DC while painting, else a DC of the window taken on demand.
class TCustomForm::TFormCanvas : public TCanvas {
public:
    // The form owns this canvas through FCanvas, so FForm is not freed here.
    explicit TFormCanvas(TCustomForm* Form) : FForm(Form) {}
    ~TFormCanvas() override { FreeOwnDC(); }
    // Does nothing unless CreateHandle took a DC. The canvas is detached from the handle before
    // ReleaseDC, so it never holds a released DC.
    void FreeOwnDC() {
        if (!FOwnDC) return;
        if (HandleAllocated()) SetHandle(nullptr);
        ReleaseDC(FWnd, FOwnDC);
        FOwnDC = nullptr;
        FWnd = nullptr;
    }

protected:
    // Runs when the canvas needs a handle outside painting. Any DC taken earlier is released
    // first, so at most one window DC is held per form.
    void CreateHandle() override {
        FreeOwnDC();
        FWnd = FForm->Handle();
        FOwnDC = GetDC(FWnd);
        // If GetDC fails, the canvas stays without a handle.
        if (!FOwnDC) return;
        SetFont(FForm->Font());
        SetHandle(FOwnDC);
    }

private:
    TCustomForm* FForm;
    HWND FWnd = nullptr;
    HDC FOwnDC = nullptr;
};

// A form starts hidden, uses its own button-face colour rather than its parent's, and is 320 by
// 240. It joins Screen's form list at once, so ShowModal and Idle see it.
TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    RegisterFormClasses();
    FVisible = false;
    FParentColor = false;
    FColor = gfx::clBtnFace;
    FWidth = 320;
    FHeight = 240;
    FControlStyle = {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                     TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                     TControlStyleFlag::csDoubleClicks};
    if (Screen) Screen->AddForm(this);
}

// OnDestroy fires before the owned components are destroyed, so handlers can still use them. The
// form leaves Screen's list last.
TCustomForm::~TCustomForm() {
    Destroying();
    FireEvent(this, OnDestroy, this);
    FCanvas.reset();
    DestroyComponents();
    if (Screen) Screen->RemoveForm(this);
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    TWinControl::GetChildren(Proc, Root);
    // When the form is the streaming root, owned components without a parent (they are not among
    // the controls) are streamed as children too.
    if (Root == this)
        for (int i = 0; i < ComponentCount(); ++i)
            if (TComponent* c = Components(i); !c->HasParent()) Proc(c);
}

void TCustomForm::DoCreate() {
    FireEvent(this, OnCreate, this);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // The style from TWinControl is replaced rather than extended; the frame bits are added below.
    Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    Params.ExStyle = 0;
    Params.WndParent = FParentWindow;
    // A form placed in a parent control becomes a child window of it, whatever FParentWindow says.
    if (FParent) {
        Params.Style |= WS_CHILD;
        Params.WndParent = FParent->Handle();
    } else if (!FParentWindow) {
        // Forms other than the main form stay above it.
        TCustomForm* main = Application ? Application->MainForm() : nullptr;
        // The main form must already have a window; a form created before that gets no owner
        // window here.
        if (main && main != this && main->HandleAllocated()) Params.WndParent = main->Handle();
    }
    DWORD icons = 0;
    // The minimise and maximise boxes need the system menu: without biSystemMenu, icons stays 0
    // and no box appears.
    if (FBorderIcons.Contains(TBorderIcon::biSystemMenu)) {
        icons |= WS_SYSMENU;
        if (FBorderIcons.Contains(TBorderIcon::biMinimize)) icons |= WS_MINIMIZEBOX;
        if (FBorderIcons.Contains(TBorderIcon::biMaximize)) icons |= WS_MAXIMIZEBOX;
    }
    // Example: bsDialog with icons {biSystemMenu, biMinimize} gives WS_POPUP | WS_CAPTION |
    // WS_SYSMENU; the minimise box is masked out, as it is for both tool-window styles.
    switch (FBorderStyle) {
    case TBorderStyle::bsNone:
        // Only a top-level borderless form is a popup; as a child it keeps WS_CHILD and has no
        // frame.
        if (!FParent) Params.Style |= WS_POPUP;
        break;
    case TBorderStyle::bsSingle:
        Params.Style |= WS_CAPTION | icons;
        break;
    case TBorderStyle::bsSizeable:
        Params.Style |= WS_CAPTION | WS_THICKFRAME | icons;
        break;
    case TBorderStyle::bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION | (icons & WS_SYSMENU);
        break;
    case TBorderStyle::bsToolWindow:
        Params.Style |= WS_CAPTION | (icons & WS_SYSMENU);
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case TBorderStyle::bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_THICKFRAME | (icons & WS_SYSMENU);
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (!FEnabled) Params.Style |= WS_DISABLED;
    if (FFormStyle == TFormStyle::fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    // With AlphaBlend set, the window is layered from creation; UpdateLayered then applies the
    // alpha value when the form is shown.
    if (FAlphaBlend) Params.ExStyle |= WS_EX_LAYERED;
}

void TCustomForm::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    // Style bits are only read in CreateParams, so the window is rebuilt to apply them.
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (Value == FBorderIcons) return;
    FBorderIcons = Value;
    // Recreated for the same reason as the border style.
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (Value == FFormStyle) return;
    FFormStyle = Value;
    // Topmost is switched in place on an existing top-level window without recreating it. Without
    // a handle, CreateParams picks it up when the window is made.
    if (FHandle && !FParent)
        SetWindowPos(FHandle, Value == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0,
                     0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (Value == FWindowState) return;
    FWindowState = Value;
    // Applied only to a window already showing; otherwise CM_SHOWINGCHANGED shows the window in
    // the stored state.
    if (FHandle && FShowing)
        ShowWindow(FHandle, Value == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
                            : Value == TWindowState::wsMinimized ? SW_MINIMIZE
                                                                 : SW_RESTORE);
}

void TCustomForm::SetAlphaBlend(bool Value) {
    if (Value == FAlphaBlend) return;
    FAlphaBlend = Value;
    UpdateLayered();
}

void TCustomForm::SetAlphaBlendValue(uint8_t Value) {
    if (Value == FAlphaBlendValue) return;
    FAlphaBlendValue = Value;
    UpdateLayered();
}

// FLayeredByForm marks layering the form added itself, which it may also remove. FAttributesByForm
// marks a window layered by someone else on which the form set only the alpha. Turning AlphaBlend
// off undoes only what the form did: it removes the style it added, or resets the alpha to 255 on
// foreign layering.
void TCustomForm::UpdateLayered() {
    // Without a window nothing happens; showing the form calls this again.
    if (!FHandle) return;
    DWORD ex = DWORD(GetWindowLong(FHandle, GWL_EXSTYLE));
    if (FAlphaBlend) {
        if (!(ex & WS_EX_LAYERED)) {
            SetWindowLong(FHandle, GWL_EXSTYLE, LONG_PTR(ex | WS_EX_LAYERED));
            FLayeredByForm = true;
        } else if (!FLayeredByForm) {
            FAttributesByForm = true;
        }
        // Applies the alpha of 0 to 255 with LWA_ALPHA; the colour key argument is not used.
        SetLayeredWindowAttributes(FHandle, 0, FAlphaBlendValue, LWA_ALPHA);
    } else if ((ex & WS_EX_LAYERED) && FLayeredByForm) {
        FLayeredByForm = false;
        SetWindowLong(FHandle, GWL_EXSTYLE, LONG_PTR(ex & ~WS_EX_LAYERED));
        // Once the layered style is removed, the window is repainted with its frame and all
        // children.
        RedrawWindow(FHandle, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    } else if ((ex & WS_EX_LAYERED) && FAttributesByForm) {
        // The layering is the application's: only the form's translucency goes.
        FAttributesByForm = false;
        SetLayeredWindowAttributes(FHandle, 0, 255, LWA_ALPHA);
    }
}

// Created on first use with the form's colour as brush and the form's font.
TCanvas* TCustomForm::Canvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TFormCanvas>(this);
        FCanvas->Brush()->SetColor(FColor);
        FCanvas->SetFont(FFont.get());
    }
    return FCanvas.get();
}

void TCustomForm::FreeCanvasDC() {
    if (FCanvas) FCanvas->FreeOwnDC();
}

// Paints into the DC supplied by the caller. Any DC the canvas took on demand is released first,
// and the lock makes a nested paint return at once.
void TCustomForm::PaintWindow(HDC DC) {
    TCanvas* canvas = Canvas();
    if (canvas->LockCount() > 0) return; // painting already
    FreeCanvasDC();
    canvas->Lock();
    canvas->SetHandle(DC);
    canvas->SetFont(FFont.get());
    // OnPaint may free the form; the canvas goes with it and must not be touched afterwards.
    TComponentRef<TCustomForm> alive(this);
    Paint();
    if (!alive) return;
    // The caller owns DC, so it is only detached here, not released.
    canvas->SetHandle(nullptr);
    canvas->Unlock();
}

void TCustomForm::Paint() {
    FireEvent(this, OnPaint, this);
}

// Example: with the window's top-left at (100,100) on screen and the client origin at (108,131),
// PaintTo draws at (-8,-31). The client area then lands at (0,0) and the frame falls outside the
// bitmap.
std::unique_ptr<TBitmap> TCustomForm::GetFormImage() {
    TRect client = ClientRect();
    auto image = std::make_unique<TBitmap>(client.Width(), client.Height());
    HDC dc = image->Canvas()->Handle();
    // Without a DC, the bitmap is returned at its size but unpainted.
    if (!dc) return image;
    // The client area goes to the image's origin, wherever the frame puts it in the window.
    POINT o{0, 0};
    win::ClientToScreen(Handle(), &o);
    RECT wr;
    GetWindowRect(Handle(), &wr);
    PaintTo(dc, wr.Left - o.X, wr.Top - o.Y);
    return image;
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    if (!FHandle) return;
    if (TMainMenu* m = Menu()) m->SetWindowHandle(FHandle);
    // With AlphaBlend set, CreateParams made this window layered, so the layering counts as the
    // form's own.
    FLayeredByForm = FAlphaBlend;
    FAttributesByForm = false;
    // Layering that DestroyWnd kept from an application-layered window is applied once to the new
    // window and then dropped.
    std::unique_ptr<TKeptLayer> kept = std::move(FKeptLayer);
    if (!kept) return;
    // The application's layering comes back on the new window, with what it showed.
    DWORD ex = DWORD(GetWindowLong(FHandle, GWL_EXSTYLE));
    if (!(ex & WS_EX_LAYERED)) SetWindowLong(FHandle, GWL_EXSTYLE, LONG_PTR(ex | WS_EX_LAYERED));
    // The kept attributes (key, alpha, flags) are put back when there were any; otherwise the
    // captured image, if there is one, is given back through UpdateLayeredWindow.
    if (kept->Attributes) {
        SetLayeredWindowAttributes(FHandle, kept->Key, kept->Alpha, kept->Flags);
    } else if (kept->Image) {
        HDC dc = CreateBitmapDC(kept->Image.get());
        BLENDFUNCTION blend;
        blend.AlphaFormat = AC_SRC_ALPHA;
        // The image is drawn from its top-left at its own size, and the null position leaves the
        // window where it is.
        POINT at{0, 0};
        POINT size{kept->Image->Width(), kept->Image->Height()};
        UpdateLayeredWindow(FHandle, nullptr, nullptr, &size, dc, &at, 0, &blend, ULW_ALPHA);
        DeleteDC(dc);
    }
}

void TCustomForm::DestroyWnd() {
    // The canvas's own DC belongs to the window about to go, so it is released first.
    FreeCanvasDC();
    FKeptLayer.reset();
    // Kept only for a top-level window layered by someone other than the form, and not while the
    // form itself is being destroyed.
    if (FHandle && !FParent && !FLayeredByForm &&
        (DWORD(GetWindowLong(FHandle, GWL_EXSTYLE)) & WS_EX_LAYERED) &&
        !ComponentState().Contains(TComponentStateFlag::csDestroying)) {
        auto kept = std::make_unique<TKeptLayer>();
        // Under the form's own alpha only the style is the application's (AlphaBlend sets the
        // alpha again on showing).
        if (!FAttributesByForm &&
            GetLayeredWindowAttributes(FHandle, &kept->Key, &kept->Alpha, &kept->Flags))
            kept->Attributes = true;
        if (!FAttributesByForm && !kept->Attributes) {
            // Content given by UpdateLayeredWindow, as the screen shows it.
            auto image = std::make_unique<gfx::TBitmap32>();
            if (ComposeWindowImage(FHandle, *image)) kept->Image = std::move(image);
        }
        // Stored even when neither the attributes nor an image were captured; the layered style is
        // still restored then.
        FKeptLayer = std::move(kept);
    }
    TWinControl::DestroyWnd();
}

void TCustomForm::ChangeScaleForMonitor(int NewPPI, const TRect* Suggested) {
    int old = FCurrentPPI;
    // Only scaled top-level forms react. A DPI of zero or less, or no change, does nothing.
    if (!FScaled || FParent || NewPPI <= 0 || NewPPI == old) return;
    TComponentRef<TCustomForm> alive(this);
    // A false result from FireEvent ends the scaling before anything has changed.
    if (!FireEvent(this, OnBeforeMonitorDpiChanged, this, old, NewPPI)) return;
    // The form takes its new size first, so that the children scaled after it record their
    // anchors against the new client area and the realignment at the end moves nothing twice.
    DisableAlign();
    FCurrentPPI = NewPPI;
    auto& c = FConstraints;
    // OnChange is held off while the four limits change, so no handler runs between them. Example:
    // MinWidth 200 going from 96 to 144 PPI becomes MulDiv(200, 144, 96) = 300.
    auto onChange = std::move(c.OnChange);
    c.OnChange = nullptr;
    c.SetMinWidth(gfx::MulDiv(c.MinWidth(), NewPPI, old));
    c.SetMinHeight(gfx::MulDiv(c.MinHeight(), NewPPI, old));
    c.SetMaxWidth(gfx::MulDiv(c.MaxWidth(), NewPPI, old));
    c.SetMaxHeight(gfx::MulDiv(c.MaxHeight(), NewPPI, old));
    c.OnChange = std::move(onChange);
    // Changing the font can reset ParentFont, so the flag is saved here and put back afterwards.
    bool parentFont = FParentFont;
    // Example: a height of -12 at 96 PPI becomes -18 at 144 PPI; the sign, which marks character
    // height, is kept.
    FFont->SetHeight(gfx::MulDiv(FFont->Height(), NewPPI, old));
    FParentFont = parentFont;
    // Suggested is the rectangle proposed with WM_DPICHANGED; without it the form keeps its
    // bounds.
    if (Suggested)
        SetBounds(Suggested->Left, Suggested->Top, Suggested->Width(), Suggested->Height());
    // Scaling the children may free the form; in that case alignment and the after-event are
    // skipped.
    if (alive) ScaleControlsForDpi(NewPPI);
    if (!alive) return;
    // Alignment is re-enabled only after the form and all its children have their new sizes, and
    // Realign then lays them out once.
    EnableAlign();
    Realign();
    FireEvent(this, OnAfterMonitorDpiChanged, this, old, NewPPI);
}

void TCustomForm::Show() {
    SetVisible(true);
    // Also brings an already visible top-level form to the top of the Z order.
    if (FHandle && !FParent) SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TCustomForm::ApplyPosition() {
    // Runs once per form, guarded by FPositioned, and never for a child form; positions other than
    // the centring ones leave the bounds as they are.
    if (FPositioned || FParent) return;
    FPositioned = true;
    TRect area;
    switch (FPosition) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter: {
        TMonitor* m = Screen->PrimaryMonitor();
        area = FPosition == TPosition::poDesktopCenter ? Screen->DesktopRect()
               : m                                     ? m->BoundsRect()
                                                       : Screen->DesktopRect();
        break;
    }
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
        TCustomForm* other = FPosition == TPosition::poMainFormCenter
                                 ? Application->MainForm()
                                 : dynamic_cast<TCustomForm*>(Owner());
        // With no main or owner form, or when that form is this one, the primary monitor is used
        // instead.
        if (!other || other == this) {
            TMonitor* m = Screen->PrimaryMonitor();
            area = m ? m->BoundsRect() : Screen->DesktopRect();
        } else {
            area = other->BoundsRect();
        }
        break;
    }
    default:
        return;
    }
    // Example: with an area of (0,0)-(1920,1080) and a 320x240 form, left = (1920-320)/2 = 800 and
    // top = (1080-240)/2 = 420.
    SetBounds(area.Left + (area.Width() - FWidth) / 2, area.Top + (area.Height() - FHeight) / 2,
              FWidth, FHeight);
}

void TCustomForm::DoShow() {
    FireEvent(this, OnShow, this);
}

void TCustomForm::DoHide() {
    FireEvent(this, OnHide, this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    FireEvent(this, OnClose, this, Action);
}

void TCustomForm::Activate() {
    FireEvent(this, OnActivate, this);
}

void TCustomForm::Deactivate() {
    FireEvent(this, OnDeactivate, this);
}

// Any visible owned form that refuses ends the query before this form's own OnCloseQuery runs.
bool TCustomForm::CloseQuery() {
    bool can = true;
    // Owned forms are asked first.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* f = dynamic_cast<TCustomForm*>(Components(i)); f && f->Visible())
            if (!f->CloseQuery()) return false;
    // OnCloseQuery receives can and decides the answer; without a handler the answer stays true.
    FireEvent(this, OnCloseQuery, this, can);
    return can;
}

void TCustomForm::Close() {
    // A modal form is not closed here. Setting mrCancel lets ShowModal's loop run CloseModal on
    // its next turn.
    if (FFormState.Contains(TFormStateFlag::fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    TComponentRef<TCustomForm> alive(this);
    // A CloseQuery handler may free the form; then nothing more is done.
    if (!CloseQuery() || !alive) return;
    // caHide is the action unless OnClose changes it, and caNone cancels the close.
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (!alive || action == TCloseAction::caNone) return;
    // Closing the main form ends the application whatever action other than caNone was chosen.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else if (action == TCloseAction::caHide)
        Hide();
    else if (action == TCloseAction::caMinimize)
        SetWindowState(TWindowState::wsMinimized);
    else
        Release();
}

// ShowModal calls this once a modal result is set. A refused CloseQuery or caNone clears the
// result, so the modal loop keeps running. caFree releases the form, and any other action leaves
// the hiding to ShowModal.
void TCustomForm::CloseModal() {
    TComponentRef<TCustomForm> alive(this);
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery() && alive) {
        action = TCloseAction::caHide;
        DoClose(action);
    }
    if (!alive) return;
    switch (action) {
    case TCloseAction::caNone:
        FModalResult = mrNone;
        break;
    case TCloseAction::caFree:
        Release();
        break;
    default:
        break;
    }
}

void TCustomForm::Release() {
    // The form is deleted later, when Dispatch handles the posted CM_RELEASE, so code still
    // running on the form's behalf can finish first.
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

TModalResult TCustomForm::ShowModal() {
    // A form that is already visible, disabled, already modal or an MDI child cannot be shown
    // modally.
    if (FVisible || !FEnabled || FFormState.Contains(TFormStateFlag::fsModal) ||
        FFormStyle == TFormStyle::fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    // Any mouse capture is cancelled and released first, so no control outside the form keeps
    // receiving mouse input.
    if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    TComponentRef<TCustomForm> alive(this);
    FFormState.Include(TFormStateFlag::fsModal);
    // Every other enabled top-level form waits while this one is shown.
    std::vector<HWND> disabled;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        if (f == this || f->FParent || !f->HandleAllocated()) continue;
        HWND h = f->FHandle;
        if (IsWindowVisible(h) && IsWindowEnabled(h)) {
            EnableWindow(h, false);
            disabled.push_back(h);
        }
    }
    // FModalLevel counts nested modal loops on the application.
    ++Application->FModalLevel;
    TModalResult result = mrNone;
    Show();
    if (alive) {
        FModalResult = mrNone;
        do {
            // Each turn handles one message or idles and waits. A form freed meanwhile ends the
            // loop at once.
            Application->HandleMessage();
            if (!alive) break;
            // A terminating application or a failed message queue ends the loop with mrCancel.
            if (Application->Terminated())
                FModalResult = mrCancel;
            else if (FModalResult != mrNone)
                CloseModal();
            else if (Application->Starved())
                FModalResult = mrCancel; // no input can come to close it
            if (!alive) break;
            result = FModalResult;
        } while (FModalResult == mrNone);
    }
    --Application->FModalLevel;
    // The other forms are enabled again even when this one was freed during the loop.
    for (HWND h : disabled)
        EnableWindow(h, true);
    // When the form survives, its own modal result is returned; otherwise the last value seen in
    // the loop is.
    if (TCustomForm* f = alive.Get()) {
        f->Hide();
        f->FFormState.Exclude(TFormStateFlag::fsModal);
        result = f->FModalResult;
    }
    return result;
}

TMonitor* TCustomForm::Monitor() {
    // Without a window, the monitor nearest to the form's bounds is used.
    if (FHandle) return Screen->MonitorFromWindow(FHandle);
    return Screen->MonitorFromRect(BoundsRect());
}

TRect TCustomForm::ClientRect() {
    // The window is created first, so the client size accounts for the actual frame.
    HandleNeeded();
    return TWinControl::ClientRect();
}

TPoint TCustomForm::ClientOrigin() {
    HandleNeeded();
    return TWinControl::ClientOrigin();
}

bool TCustomForm::CanFocus() {
    // Every control from the form up its parent chain must be visible and enabled.
    for (TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TCustomForm::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    win::SetFocus(Handle());
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (Control == FActiveControl.Get()) return;
    // The control must lie inside this form and may not be the form itself; null clears the active
    // control.
    if (Control && (Control == this || GetParentForm(Control) != this))
        throw EInvalidOperation("Invalid active control");
    FActiveControl = Control;
    // Focus moves at once only while the form is active; otherwise it is only recorded.
    if (FActive && Control && Control->CanFocus()) win::SetFocus(Control->Handle());
}

void TCustomForm::FocusControl(TWinControl* Control) {
    if (!Control) return;
    // Unlike SetActiveControl there is no check here, and passing the form itself clears the
    // active control.
    FActiveControl = Control != this ? Control : nullptr;
    if (FShowing && Control->CanFocus()) win::SetFocus(Control->Handle());
}

// Returns false when an exit or enter handler frees Control. Example: moving from Edit1 in Panel1
// to Edit2 in Panel2 on the same form sends CM_EXIT to Edit1 and then Panel1, and CM_ENTER to
// Panel2 and then Edit2.
bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    TWinControl* old = FFocusedControl.Get();
    if (Control == old) return true;
    FFocusedControl = Control;
    // The form itself never becomes the active control.
    if (Control != this) FActiveControl = Control;
    if (FActive || Screen->ActiveForm() == this) Screen->SetActiveControl(Control);
    // Handlers run below may free controls; the references detect that.
    TComponentRef<TWinControl> target(Control);
    // Exit notifications from the old control up to the common parent, then enter
    // notifications from below that parent down to the new control.
    std::vector<TComponentRef<TWinControl>> exits;
    for (TWinControl* c = old; c && !c->ContainsControl(Control); c = c->Parent())
        exits.emplace_back(c);
    for (auto& r : exits)
        if (TWinControl* c = r.Get()) c->Perform(CM_EXIT, 0, 0);
    if (!target) return false;
    std::vector<TComponentRef<TWinControl>> enters;
    for (TWinControl* c = Control; c && !(old && c->ContainsControl(old)) && c != this;
         c = c->Parent())
        enters.emplace_back(c);
    for (auto it = enters.rbegin(); it != enters.rend(); ++it)
        if (TWinControl* c = it->Get()) c->Perform(CM_ENTER, 0, 0);
    if (!target) return false;
    // Sent only when the new control has survived all the exit and enter handlers.
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    return target.Get() != nullptr;
}

// When Removing is true, the focus record moves from inside Control to Control's parent. An active
// control inside Control is cleared, and if the real focus lies in Control's window, it goes to
// the form's window unless the form is being destroyed.
void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    if (TWinControl* f = FFocusedControl.Get(); Removing && f && Control->ContainsControl(f))
        FFocusedControl = Control->Parent();
    if (TWinControl* a = FActiveControl.Get(); a && Control->ContainsControl(a)) {
        FActiveControl = nullptr;
        HWND focus = GetFocus();
        if (FHandle && focus && Control->HandleAllocated() &&
            (focus == Control->FHandle || IsChild(Control->FHandle, focus)) &&
            !ComponentState().Contains(TComponentStateFlag::csDestroying))
            win::SetFocus(FHandle);
    }
}

// Restores focus on activation. Without an active control, FindNextControl chooses one, and the
// form's own window takes the focus when no control can.
void TCustomForm::ActivateFocus() {
    TWinControl* c = FActiveControl.Get();
    if (!c) {
        c = FindNextControl(nullptr, true, true, false);
        FActiveControl = c;
    }
    if (c && c->CanFocus())
        win::SetFocus(c->Handle());
    else
        win::SetFocus(FHandle);
}

TMainMenu* TCustomForm::Menu() const {
    // FMenu is only ever set through SetMenu, which takes a TMainMenu, so the cast holds.
    return static_cast<TMainMenu*>(FMenu.Get());
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (Value == Menu()) return;
    // The old menu is detached from the window before the new one is stored.
    if (TMainMenu* old = Menu()) old->SetWindowHandle(nullptr);
    FMenu = Value;
    if (!Value) return;
    // FreeNotification lets the form learn when the menu is freed.
    Value->FreeNotification(this);
    // Without a window, CreateWnd attaches the menu when the window is made.
    if (FHandle) Value->SetWindowHandle(FHandle);
}

void TCustomForm::Dispatch(TMessage& Message) {
    // The menu bar's commands, popups and owner drawing come to the form.
    if (TMainMenu* m = Menu()) {
        switch (Message.Msg) {
        case WM_COMMAND:
            // Commands with notification code 0 are offered to the menu; those it does not claim
            // go on to normal handling.
            if (HIWORD(Message.WParam) == 0 && m->DispatchCommand(LOWORD(Message.WParam))) return;
            break;
        case WM_INITMENUPOPUP:
            if (m->DispatchPopup(reinterpret_cast<HMENU>(Message.WParam))) return;
            break;
        case WM_MEASUREITEM:
            if (m->MeasureItemMessage(Message.LParam)) {
                // A result of 1 tells the system the menu handled the item.
                Message.Result = 1;
                return;
            }
            break;
        case WM_DRAWITEM:
            if (m->DrawItemMessage(Message.LParam)) {
                Message.Result = 1;
                return;
            }
            break;
        }
    }
    switch (Message.Msg) {
    case CM_SHOWINGCHANGED: {
        TComponentRef<TCustomForm> alive(this);
        if (FShowing) {
            // DoShow runs before the window appears, so OnShow can still change the form. A
            // handler that frees or hides the form stops the showing.
            DoShow();
            if (!alive || !FShowing) return;
            ApplyPosition();
            // Applies AlphaBlend now that the window exists and is about to appear.
            UpdateLayered();
            int cmd = FWindowState == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
                      : FWindowState == TWindowState::wsMinimized ? SW_SHOWMINIMIZED
                                                                  : SW_SHOWNORMAL;
            // A child form is shown without taking activation.
            if (FParent) cmd = SW_SHOWNA;
            ShowWindow(FHandle, cmd);
            if (alive) FFormState.Include(TFormStateFlag::fsVisible);
        } else {
            if (FHandle) ShowWindow(FHandle, SW_HIDE);
            if (!alive) return;
            // OnHide runs after the window is already hidden.
            FFormState.Exclude(TFormStateFlag::fsVisible);
            DoHide();
        }
        return;
    }
    case WM_CLOSE:
        Close();
        return;
    case WM_WINDOWPOSCHANGED:
        FreeCanvasDC(); // its clip was made for the old place
        break;
    case CM_COLORCHANGED:
        if (FCanvas) FCanvas->Brush()->SetColor(FColor);
        break;
    case WM_DPICHANGED:
        // The low word of WParam holds the new DPI, and LParam points at the rectangle the system
        // suggests for the window.
        ChangeScaleForMonitor(LOWORD(Message.WParam),
                              reinterpret_cast<const TRect*>(Message.LParam));
        Message.Result = 0;
        return;
    case CM_RELEASE:
        // The form is deleted inside its own handler, so nothing after this line may touch its
        // members.
        delete this;
        return;
    case WM_ACTIVATE: {
        TComponentRef<TCustomForm> alive(this);
        bool active = LOWORD(Message.WParam) != WA_INACTIVE;
        // An activation message that does not change the state is ignored.
        if (active == FActive) return;
        FActive = active;
        if (active) {
            FFormState.Include(TFormStateFlag::fsActivated);
            Screen->SetActiveForm(this);
            // Each step below can free the form, so each one checks again.
            if (alive) Screen->SetActiveControl(FFocusedControl.Get());
            if (alive) Activate();
            // A non-zero high word means the window is minimised, so the focus is left alone.
            if (alive && FActive && !HIWORD(Message.WParam)) ActivateFocus();
        } else {
            Deactivate();
        }
        return;
    }
    case WM_GETMINMAXINFO: {
        // The system's default limits are filled in first; only constraints above 0 replace them.
        // For example, MinWidth 0 keeps the system's minimum tracking width.
        DefaultHandler(Message);
        auto* mmi = reinterpret_cast<MINMAXINFO*>(Message.LParam);
        if (!mmi) return;
        if (FConstraints.MinWidth() > 0) mmi->ptMinTrackSize.X = FConstraints.MinWidth();
        if (FConstraints.MinHeight() > 0) mmi->ptMinTrackSize.Y = FConstraints.MinHeight();
        if (FConstraints.MaxWidth() > 0) mmi->ptMaxTrackSize.X = FConstraints.MaxWidth();
        if (FConstraints.MaxHeight() > 0) mmi->ptMaxTrackSize.Y = FConstraints.MaxHeight();
        return;
    }
    case WM_SIZE:
        if (!FParent) {
            if (Message.WParam == SIZE_MAXIMIZED)
                FWindowState = TWindowState::wsMaximized;
            else if (Message.WParam == SIZE_MINIMIZED)
                FWindowState = TWindowState::wsMinimized;
            // The WM_SIZE of a window being made, before it is shown, says nothing of the
            // state the form was given to show in.
            else if (FHandle && IsWindowVisible(FHandle) && !IsIconic(FHandle) &&
                     !IsZoomed(FHandle))
                FWindowState = TWindowState::wsNormal;
        }
        break;
    case WM_SYSCOMMAND: {
        // Off the taskbar, the application window stands for the application: the main
        // form's minimising, and its restoring from minimised, are the application's.
        WPARAM cmd = Message.WParam & 0xFFF0;
        if (!FParent && Application && Application->MainForm() == this &&
            !Application->MainFormOnTaskBar() &&
            (cmd == SC_MINIMIZE || (cmd == SC_RESTORE && FHandle && IsIconic(FHandle)))) {
            Message.Result =
                SendMessage(Application->Handle(), WM_SYSCOMMAND, Message.WParam, Message.LParam);
            return;
        }
        break;
    }
    case CM_DIALOGKEY:
        // GetKeyState is negative while a key is down, so this branch runs only while Alt is up.
        if (GetKeyState(VK_MENU) >= 0) {
            WORD key = WORD(Message.WParam);
            // Tab without Ctrl moves through the form's controls, and Shift moves backwards.
            if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl.Get(), GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
                if (TWinControl* a = FActiveControl.Get(); a && a->Parent()) {
                    // Right and Down move forward, Left and Up backwards, among the controls
                    // inside the active control's parent.
                    a->Parent()->SelectNext(a, key == VK_RIGHT || key == VK_DOWN, false);
                    Message.Result = 1;
                }
                return;
            }
        }
        break;
    }
    TWinControl::Dispatch(Message);
}

namespace {

// The children are listed first because InitiateAction handlers may add, remove or move controls.
// Controls that are freed or moved to another parent are skipped, and the walk stops if the
// container itself is freed.
void TraverseClients(TWinControl* Container) {
    std::vector<TComponentRef<TControl>> list;
    for (int i = 0; i < Container->ControlCount(); ++i)
        list.emplace_back(Container->Controls(i));
    TComponentRef<TWinControl> alive(Container);
    for (auto& r : list) {
        TControl* c = r.Get();
        if (!c || c->Parent() != Container) continue;
        c->InitiateAction();
        if (auto* w = dynamic_cast<TWinControl*>(r.Get())) TraverseClients(w);
        if (!alive) return;
    }
}

// Walks the menu tree the same way as TraverseClients, skipping items freed or moved during the
// walk.
void TraverseMenu(TMenuItem* Item) {
    std::vector<TComponentRef<TMenuItem>> list;
    for (int i = 0; i < Item->Count(); ++i)
        list.emplace_back(Item->Items(i));
    TComponentRef<TMenuItem> alive(Item);
    for (auto& r : list) {
        TMenuItem* i = r.Get();
        if (!i || i->Parent() != Item) continue;
        i->InitiateAction();
        if (r) TraverseMenu(r.Get());
        if (!alive) return;
    }
}

} // namespace

// Not at design time. The form's own action goes first, then its menu bar items, then every
// control depth-first.
void TCustomForm::UpdateActions() {
    if (ComponentState().Contains(TComponentStateFlag::csDesigning)) return;
    TComponentRef<TCustomForm> alive(this);
    InitiateAction();
    // The items of the menu bar, submenus included, show their actions' state while closed.
    if (alive)
        if (TMainMenu* m = Menu()) TraverseMenu(m->Items());
    if (alive) TraverseClients(this);
}

// --- TScreen ------------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
    // Custom cursors set through SetCursors belong to the screen and are destroyed with it.
    for (auto& [index, h] : FCursors)
        DestroyCursor(h);
}

TCustomForm* TScreen::Forms(int Index) const {
    // Out-of-range indices throw, with the index in the message.
    if (Index < 0 || Index >= FormCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FForms[size_t(Index)];
}

void TScreen::AddForm(TCustomForm* Form) {
    FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
    // Also drops the active-form reference, so it never points at a removed form.
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    if (FActiveForm.Get() == Form) FActiveForm = nullptr;
}

// Example: with forms [A, B, C], activating C gives [C, A, B]; the rest keep their order.
void TScreen::SetActiveForm(TCustomForm* Form) {
    if (Form == FActiveForm.Get()) return;
    FActiveForm = Form;
    // The active form goes first in the list.
    auto it = std::find(FForms.begin(), FForms.end(), Form);
    if (it != FForms.end()) std::rotate(FForms.begin(), it, it + 1);
    FireEvent(this, OnActiveFormChange, this);
}

void TScreen::SetActiveControl(TWinControl* Control) {
    if (Control == FActiveControl.Get()) return;
    FActiveControl = Control;
    FireEvent(this, OnActiveControlChange, this);
}

// Rebuilt on every query, so added or removed displays are seen. A TMonitor pointer stays valid
// while its monitor remains; objects for monitors that are gone are freed when old goes out of
// scope.
void TScreen::RefreshMonitors() {
    struct TCollect {
        std::vector<HMONITOR> List;
    } c;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, RECT*, LPARAM data) {
            reinterpret_cast<TCollect*>(data)->List.push_back(m);
            return true;
        },
        reinterpret_cast<LPARAM>(&c));
    // Monitors that are still there keep their objects.
    std::vector<std::unique_ptr<TMonitor>> old = std::move(FMonitors);
    FMonitors.clear();
    for (HMONITOR h : c.List) {
        MONITORINFO info;
        // A monitor whose information cannot be read is left out of the list.
        if (!GetMonitorInfo(h, &info)) continue;
        std::unique_ptr<TMonitor> m;
        for (auto& o : old)
            if (o && o->FHandle == h) m = std::move(o);
        if (!m) m = std::make_unique<TMonitor>();
        m->FHandle = h;
        m->FBounds = info.rcMonitor;
        m->FWorkArea = info.rcWork;
        m->FPrimary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        // If the DPI query fails, 96 is kept.
        UINT dpi = 96;
        GetDpiForMonitor(h, MDT_EFFECTIVE_DPI, &dpi, nullptr);
        m->FPixelsPerInch = int(dpi);
        FMonitors.push_back(std::move(m));
    }
    // The primary monitor moves to index 0 and the others keep their enumeration order, so
    // PrimaryMonitor can return the front.
    std::stable_partition(FMonitors.begin(), FMonitors.end(),
                          [](const std::unique_ptr<TMonitor>& m) { return m->FPrimary; });
    for (size_t i = 0; i < FMonitors.size(); ++i)
        FMonitors[i]->FMonitorNum = int(i);
}

int TScreen::MonitorCount() {
    // Each call rebuilds the list, so a count and a later index can disagree if a display changes
    // in between.
    RefreshMonitors();
    return int(FMonitors.size());
}

TMonitor* TScreen::Monitors(int Index) {
    RefreshMonitors();
    if (Index < 0 || Index >= int(FMonitors.size()))
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FMonitors[size_t(Index)].get();
}

TMonitor* TScreen::PrimaryMonitor() {
    RefreshMonitors();
    return FMonitors.empty() ? nullptr : FMonitors.front().get();
}

namespace {

// Falls back to the first monitor, the primary one, when the handle is not in the list; returns
// null only when the list is empty.
TMonitor* FindMonitor(const std::vector<std::unique_ptr<TMonitor>>& list, HMONITOR h) {
    for (auto& m : list)
        if (m->Handle() == h) return m.get();
    return list.empty() ? nullptr : list.front().get();
}

} // namespace

TMonitor* TScreen::MonitorFromWindow(HWND Handle) {
    RefreshMonitors();
    // MONITOR_DEFAULTTONEAREST means a window lying off every monitor still maps to the nearest
    // one.
    return FindMonitor(FMonitors, win::MonitorFromWindow(Handle, MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromPoint(TPoint Point) {
    RefreshMonitors();
    return FindMonitor(FMonitors, win::MonitorFromPoint(Point, MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromRect(const TRect& Rect) {
    RefreshMonitors();
    return FindMonitor(FMonitors, win::MonitorFromRect(&Rect, MONITOR_DEFAULTTONEAREST));
}

TRect TScreen::WorkAreaRect() const {
    RECT r;
    // This is the primary monitor's work area, not the union of all monitors.
    SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

TRect TScreen::DesktopRect() const {
    // The virtual screen spans all monitors, and its left or top may be negative.
    return gfx::Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

int TScreen::Width() const {
    // Width and Height below are those of the primary monitor.
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const {
    return GetSystemMetrics(SM_CYSCREEN);
}

void TScreen::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    FCursor = Value;
    if (Value != crDefault) {
        // A specific cursor is looked up in the table and set at once.
        if (HCURSOR h = Cursors(Value)) win::SetCursor(h);
        return;
    }
    // Back to each control's own: the window under the pointer chooses again.
    POINT p;
    GetCursorPos(&p);
    // Sends WM_SETCURSOR to the window under the pointer with the hit-test code that window
    // reports, as a mouse move would.
    if (HWND h = WindowFromPoint(p))
        SendMessage(
            h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h),
            MAKELPARAM(WORD(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(p.X, p.Y))), WM_MOUSEMOVE));
    else
        win::SetCursor(Cursors(crArrow));
}

HCURSOR TScreen::Cursors(TCursor Index) const {
    // Custom cursors come first; otherwise a standard cursor is used, with crDefault meaning the
    // arrow.
    if (auto it = FCursors.find(Index); it != FCursors.end()) return it->second;
    return StandardCursor(Index == crDefault ? crArrow : Index);
}

// Replacing a cursor, or clearing one with a null handle, destroys the previous custom cursor.
// Setting the same handle again does nothing, so a cursor in use is not destroyed.
void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
    auto it = FCursors.find(Index);
    if (it != FCursors.end()) {
        if (it->second == Handle) return;
        DestroyCursor(it->second);
        FCursors.erase(it);
    }
    if (Handle) FCursors[Index] = Handle;
}

// --- TApplication -------------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
    Destroying();
    // The owned components are destroyed before the hidden application window goes.
    DestroyComponents();
    if (FHandle) DeallocateHWnd(FHandle);
}

void TApplication::Initialize(int argc, char** argv) {
    // Real windows when a display is there (or when asked for), headless otherwise; a backend
    // installed before (by a test, or by the window system's first use) is kept.
    if (!BackendInstalled()) InstallBackend(BackendChoice(argc, argv));
    if (argc > 0 && argv && argv[0]) {
        FExeName = argv[0];
        // The title defaults to the executable's file name without its folder or extension; for
        // example, argv[0] "bin/editor.exe" gives "editor".
        if (FTitle.empty()) FTitle = std::filesystem::path(FExeName).stem().string();
    }
}

bool TApplication::Headless() const {
    // False when no backend is installed yet.
    return BackendInstalled() && Backend().Headless();
}

HWND TApplication::Handle() {
    // The window is created on first use, and again if it has been destroyed.
    if (!FHandle || !IsWindow(FHandle)) FHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    return FHandle;
}

int TApplication::HookMainWindow(TWindowHook Hook) {
    // Ids only grow, so unhooking by id never removes a hook added later.
    int id = FNextHook++;
    FHooks.push_back({id, std::move(Hook)});
    return id;
}

void TApplication::UnhookMainWindow(int Hook) {
    FHooks.erase(std::remove_if(FHooks.begin(), FHooks.end(),
                                [&](const THookEntry& e) { return e.Id == Hook; }),
                 FHooks.end());
}

void TApplication::WndProc(TMessage& Message) {
    // Newest hook first; a hook may unhook itself or others while it runs.
    std::vector<int> ids;
    for (auto it = FHooks.rbegin(); it != FHooks.rend(); ++it)
        ids.push_back(it->Id);
    for (int id : ids) {
        auto it = std::find_if(FHooks.begin(), FHooks.end(),
                               [&](const THookEntry& e) { return e.Id == id; });
        if (it == FHooks.end()) continue;
        // The hook is copied, so it stays valid if it unhooks itself and the vector shifts.
        TWindowHook hook = it->Hook;
        // A hook that returns true has handled the message, and nothing else sees it.
        if (hook && hook(Message)) return;
    }
    switch (Message.Msg) {
    case WM_TIMER:
        if (Message.WParam == kHintTimerId) {
            HintTimerExpired();
            return;
        }
        break;
    case WM_SYSCOMMAND:
        // The low four bits of the command are the system's, so they are masked off.
        switch (Message.WParam & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            return;
        case SC_RESTORE:
            Restore();
            return;
        default:
            break;
        }
        break;
    case WM_ACTIVATE:
        // The low word gives the activation state; any value other than WA_INACTIVE counts as
        // active.
        FActive = LOWORD(Message.WParam) != WA_INACTIVE;
        FireEvent(this, FActive ? OnActivate : OnDeactivate, this);
        return;
    }
    Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// --- hints --------------------------------------------------------------------------------------

namespace {

// The hint stands this far below the cursor's hot spot, clear of the arrow.
constexpr int kHintCursorMargin = 20;

// The control whose hint counts for Control: the nearest one, itself included, that shows hints.
TControl* GetHintControl(TControl* Control) {
    // Example: a button without ShowHint on a panel with ShowHint gives the panel; with neither
    // set up to the form, the result is null.
    while (Control && !Control->ShowHint())
        Control = Control->Parent();
    return Control;
}

// Any button press, double click, wheel turn or key press hides the hint.
bool IsHintMouseDown(UINT Msg) {
    switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return true;
    default:
        return false;
    }
}

// Moves R from Control's client coordinates to screen coordinates.
TRect ScreenRectOf(TControl* Control, const TRect& R) {
    TPoint o = Control->ClientToScreen({0, 0});
    return {R.Left + o.X, R.Top + o.Y, R.Right + o.X, R.Bottom + o.Y};
}

} // namespace

void TApplication::SetShowHint(bool Value) {
    if (FShowHint == Value) return;
    FShowHint = Value;
    // Turning hints off also hides any hint on show and forgets the hint control.
    if (!Value) CancelHint();
}

void TApplication::StartHintTimer(int Ms, THintTimerMode Mode) {
    // Only one hint timer runs at a time; the mode says what its expiry does.
    StopHintTimer();
    FHintTimerMode = Mode;
    // A pause of 0 still waits for the timer, so the hint follows the messages in the queue.
    if (SetTimer(Handle(), kHintTimerId, UINT(std::max(Ms, 0)), nullptr)) FHintTimerRunning = true;
}

void TApplication::StopHintTimer() {
    // FHintTimerRunning is set only when SetTimer succeeded, so a failed start is not killed.
    if (!FHintTimerRunning) return;
    FHintTimerRunning = false;
    // The window may already be gone at shutdown.
    if (FHandle && IsWindow(FHandle)) KillTimer(FHandle, kHintTimerId);
}

void TApplication::HideHint() {
    // The hint window object is kept for reuse; only its window handle is released.
    if (THintWindow* w = FHintWindow.Get(); w && w->Active()) w->ReleaseHandle();
}

void TApplication::CancelHint() {
    StopHintTimer();
    HideHint();
    FHintControl = nullptr;
    FHintActive = false;
    FHintCursorRect = {};
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
    if (!Control) return;
    if (Message.Msg == WM_MOUSEMOVE) {
        TPoint p = Control->ClientToScreen(TWMMouse{Message}.Pos());
        // The hint control is the control under the pointer or its nearest ancestor with ShowHint;
        // with hints off there is none.
        TControl* hc = FShowHint ? GetHintControl(FindDragTarget(p, true)) : nullptr;
        if (!hc) {
            CancelHint();
            return;
        }
        // Movement within the current hint control's rectangle changes nothing.
        if (hc == FHintControl.Get() && FHintCursorRect.Contains(p)) return;
        // Moving on from a hint that shows takes only the short pause.
        bool wasActive = FHintActive;
        StopHintTimer();
        HideHint();
        FHintActive = wasActive;
        FHintControl = hc;
        FHintCursorRect = ScreenRectOf(hc, hc->ClientRect());
        // Example: while a hint shows, moving to another control waits FHintShortPause; from no
        // hint, it waits the full FHintPause.
        StartHintTimer(wasActive ? FHintShortPause : FHintPause, THintTimerMode::htmShow);
        return;
    }
    if (Message.Msg == WM_MOUSELEAVE) {
        // Out of the application's windows altogether.
        POINT p;
        GetCursorPos(&p);
        // Leaving one of the application's windows for another keeps the hint state.
        if (!FindDragTarget(p, true)) CancelHint();
        return;
    }
    if (IsHintMouseDown(Message.Msg)) CancelHint();
}

void TApplication::HintTimerExpired() {
    THintTimerMode mode = FHintTimerMode;
    // Window timers repeat, so the timer is stopped before its expiry is acted on.
    StopHintTimer();
    if (mode == THintTimerMode::htmHide) {
        // The hint control keeps its claim, so the hint does not come back until the cursor
        // leaves it; the next control waits the whole pause.
        HideHint();
        FHintActive = false;
        return;
    }
    POINT p;
    GetCursorPos(&p);
    // The hint is for where the pointer is now, not where it was when the timer started.
    ActivateHint(p);
}

void TApplication::ActivateHint(TPoint CursorPos) {
    TControl* c = FHintControl.Get();
    // Without a stored hint control, the one under the cursor is looked up.
    if (!c) c = GetHintControl(FindDragTarget(CursorPos, true));
    if (!c || !FShowHint) {
        CancelHint();
        return;
    }
    FHintControl = c;
    THintInfo info;
    info.HintControl = c;
    info.HintWindowClass = HintWindowClass;
    // Example: a cursor at (500,300) puts the hint's top-left at (500,320).
    info.HintPos = {CursorPos.X, CursorPos.Y + kHintCursorMargin};
    info.HintMaxWidth = Screen ? Screen->Width() : 1024;
    info.HintColor = gfx::clInfoBk;
    info.CursorRect = c->ClientRect();
    info.CursorPos = c->ScreenToClient(CursorPos);
    info.HideTimeout = FHintHidePause;
    info.HintStr = GetShortHint(c->Hint());
    TComponentRef<TControl> alive(c);
    TComponentRef<TApplication> self(this);
    // A control that answers CM_HINTSHOW with a non-zero result vetoes the hint.
    bool canShow = c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (!self) return;
    // OnShowHint gets the string, the permission and the info; it runs only while the hint is
    // still allowed.
    if (canShow && OnShowHint) {
        TShowHintEvent call = OnShowHint;
        call(info.HintStr, canShow, info);
        if (!self) return;
    }
    if (!alive) {
        CancelHint();
        return;
    }
    // The area the pointer must leave before the hint is evaluated again, taken from CursorRect as
    // the handlers left it.
    FHintCursorRect = ScreenRectOf(c, info.CursorRect);
    if (!canShow || info.HintStr.empty() || !info.HintWindowClass) {
        HideHint();
        FHintActive = false;
        return;
    }
    THintWindow* w = FHintWindow.Get();
    // Asking for a different window class means the old hint window is deleted and a new one made.
    if (w && FHintWindowMadeBy != info.HintWindowClass) {
        delete w;
        w = nullptr;
    }
    if (!w) {
        w = info.HintWindowClass(this);
        FHintWindow = w;
        FHintWindowMadeBy = info.HintWindowClass;
        // A class function that returns null leaves no hint shown.
        if (!w) return;
    }
    w->SetColor(info.HintColor);
    TRect r = w->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    // Only the size comes from CalcHintRect; the position is HintPos.
    r = gfx::Bounds(info.HintPos.X, info.HintPos.Y, r.Width(), r.Height());
    // Kept on the monitor's work area; a hint that does not fit below the cursor goes above it.
    MONITORINFO mi;
    if (GetMonitorInfo(win::MonitorFromPoint(CursorPos, MONITOR_DEFAULTTONEAREST), &mi)) {
        const RECT& work = mi.rcWork;
        // Example: with a work-area right edge of 1920 and a 200-wide hint starting at 1800, the
        // right edge would be 2000, so the hint moves to left 1720.
        if (r.Right > work.Right)
            r = gfx::Bounds(work.Right - r.Width(), r.Top, r.Width(), r.Height());
        if (r.Bottom > work.Bottom)
            r = gfx::Bounds(r.Left, CursorPos.Y - r.Height() - 1, r.Width(), r.Height());
        // The left and top clamps come last, so they win over the right and bottom moves when a
        // hint is larger than the work area.
        if (r.Left < work.Left) r = gfx::Bounds(work.Left, r.Top, r.Width(), r.Height());
        if (r.Top < work.Top) r = gfx::Bounds(r.Left, work.Top, r.Width(), r.Height());
    }
    TComponentRef<THintWindow> wAlive(w);
    w->ActivateHintData(r, info.HintStr, info.HintData);
    // Showing the hint can free the application or the hint window.
    if (!self || !wAlive) return;
    FHintActive = true;
    // A reshow timeout evaluates the hint again after its pause; otherwise a hide timeout hides
    // it.
    if (info.ReshowTimeout > 0)
        StartHintTimer(info.ReshowTimeout, THintTimerMode::htmShow);
    else if (info.HideTimeout > 0)
        StartHintTimer(info.HideTimeout, THintTimerMode::htmHide);
}

void TApplication::Minimize() {
    // The main form's window is minimised, when it has one, and then OnMinimize fires.
    if (TCustomForm* f = MainForm(); f && f->HandleAllocated())
        ShowWindow(f->Handle(), SW_MINIMIZE);
    FireEvent(this, OnMinimize, this);
}

void TApplication::Restore() {
    if (TCustomForm* f = MainForm(); f && f->HandleAllocated()) ShowWindow(f->Handle(), SW_RESTORE);
    FireEvent(this, OnRestore, this);
}

void TApplication::DispatchMsg(MSG& Msg) {
    // Any message ends starvation.
    FStarved = false;
    // WM_QUIT is never dispatched; it only marks termination.
    if (Msg.message == WM_QUIT) {
        FTerminate = true;
        return;
    }
    bool handled = false;
    if (OnMessage) {
        // The handler is copied, so it can replace OnMessage while it runs.
        TMessageEvent call = OnMessage;
        call(Msg, handled);
    }
    if (handled) return;
    // TranslateMessage runs before dispatch, so key messages also produce character messages.
    TranslateMessage(&Msg);
    DispatchMessage(&Msg);
}

bool TApplication::ProcessMessage(MSG& Msg) {
    // Non-blocking: returns false at once when the queue is empty.
    if (!PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    DispatchMsg(Msg);
    return true;
}

void TApplication::ProcessMessages() {
    MSG m;
    while (ProcessMessage(m)) {
    }
}

void TApplication::Idle() {
    // Device contexts taken by form canvases outside painting go back while nothing happens.
    if (Screen)
        for (int i = 0; i < Screen->FormCount(); ++i)
            Screen->Forms(i)->FreeCanvasDC();
    // Actions bring the state of the controls that show them up to date.
    if (Screen) {
        // The forms are listed first because UpdateActions handlers can free or create forms.
        std::vector<TComponentRef<TCustomForm>> forms;
        for (int i = 0; i < Screen->FormCount(); ++i)
            forms.emplace_back(Screen->Forms(i));
        for (auto& f : forms)
            if (TCustomForm* form = f.Get();
                form && form->HandleAllocated() && IsWindowVisible(form->Handle()))
                form->UpdateActions();
    }
    bool done = true;
    if (OnIdle) {
        TIdleEvent call = OnIdle;
        call(this, done);
    }
}

void TApplication::HandleMessage() {
    MSG m;
    // Queued messages come first. Idle runs and GetMessage waits only when the queue is empty.
    if (ProcessMessage(m)) return;
    Idle();
    int r = GetMessage(&m, nullptr, 0, 0);
    // GetMessage returns -1 on failure. Starved then stops Run and ShowModal, since no input can
    // arrive.
    if (r == -1) {
        FStarved = true;
        return;
    }
    // A return of 0 means WM_QUIT was retrieved.
    if (r == 0) {
        FTerminate = true;
        return;
    }
    DispatchMsg(m);
}

void TApplication::Terminate() {
    // The flag takes effect for the loops at once, and the posted WM_QUIT wakes a GetMessage that
    // is waiting.
    FTerminate = true;
    PostQuitMessage(0);
}

void TApplication::Run() {
    FTerminate = false;
    FStarved = false;
    // The main form is shown only when ShowMainForm is set; the loop ends on termination or
    // starvation.
    if (TCustomForm* f = MainForm(); f && FShowMainForm) f->Show();
    while (!FTerminate && !FStarved)
        HandleMessage();
}

} // namespace vcl
