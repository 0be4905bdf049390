// The skinned form's message side: client area, hit testing, frame repaint, title-bar mouse
// routing, window states with the layered border and the flash suppression, the window shape.
#include "core/uKvComm.h"
#include "forms/uKvMessages.h"
#include "forms/uVaDiroForm.h"

#include <algorithm>

namespace vadiro {

using namespace win;

namespace {

// Relies on the Win32 hit-test codes for the eight sizing edges and corners running without a gap
// from HTLEFT to HTBOTTOMRIGHT; caption, client and nowhere fall outside that range.
bool IsResizeCode(LRESULT Hit) {
    return Hit >= HTLEFT && Hit <= HTBOTTOMRIGHT;
}

} // namespace

// The alive reference reads false once the form is destroyed during a nested call, so each branch
// that does more work after forwarding checks it first. While FReleasing is set, every message
// goes straight to the hooked procedure.
void TVaDiroForm::NewWndProc(vcl::TMessage& Message) {
    vcl::TComponentRef<vcl::TComponent> alive(this);
    auto forward = [&] { TKvHookWindowProc::NewWndProc(Message); };
    if (FReleasing) return forward();
    switch (Message.Msg) {
    case WM_SIZE: {
        // Forwarded first, so the window already has its new size when the region is flagged and
        // the border is resized.
        forward();
        if (!alive) return;
        FRgnChanged = true;
        if (HWND h = FormHandle()) {
            // Restarting the timer folds a burst of size messages into one frame repaint, 50 ms
            // after the last of them.
            KillTimer(h, kTimerNCRepaint);
            SetTimer(h, kTimerNCRepaint, 50, nullptr);
        }
        BorderDo(TBorderOp::boSetBounds);
        // Only the stretched and nine-block picture fills depend on the window size, so only they
        // are redrawn on a resize.
        if (FStyle == TVaDiroStyle::ssPicture &&
            (FFillStyle == TKvFillStyle::mfsStretch || FFillStyle == TKvFillStyle::mfs9Block))
            DoChanged();
        return;
    }
    case WM_PAINT: {
        // A non-zero WParam is a device context supplied by the sender; otherwise BeginPaint and
        // EndPaint validate the update region. The hooked procedure never sees the paint.
        if (Message.WParam) {
            DrawClient(reinterpret_cast<HDC>(Message.WParam));
        } else if (HWND h = FormHandle()) {
            PAINTSTRUCT ps;
            if (HDC dc = BeginPaint(h, &ps)) {
                DrawClient(dc);
                EndPaint(h, &ps);
            }
        }
        Message.Result = 1;
        return;
    }
    case WM_ERASEBKGND:
        // Returning 1 tells Windows the background is erased even when FEraseBackGround is off, so
        // the class brush is never painted under the skinned client.
        Message.Result = 1;
        if (FEraseBackGround) DrawERASEBKGND(reinterpret_cast<HDC>(Message.WParam));
        return;
    case WM_SETCURSOR:
        // With the cursor hooked, the message for the form's own window is swallowed and the
        // cursor set elsewhere stays; child windows still take the default path.
        if (reinterpret_cast<HWND>(Message.WParam) == FormHandle() && HookedCursor()) return;
        forward();
        return;
    case WM_GETMINMAXINFO:
        // The form's limits are written first; the forwarded call then sees them in the structure.
        WMGetMinMaxInfo(Message);
        forward();
        return;
    case WM_WINDOWPOSCHANGING:
        // Either helper can change the border or the focus and so free the form; the forward is
        // guarded for that reason.
        WMWindowPosChanging(Message);
        if (alive) forward();
        return;
    case WM_WINDOWPOSCHANGED:
        WMWindowPosChanged(Message);
        if (alive) forward();
        return;
    case WM_NCCALCSIZE:
        // WMNCCalcSize and WMNCHitTest return false when they leave the work to the default
        // procedure.
        if (!WMNCCalcSize(Message)) forward();
        return;
    case WM_NCHITTEST:
        if (!WMNCHitTest(Message)) forward();
        return;
    case WM_NCPAINT:
        // The default frame painting never runs; while skinning is active, the window shape is
        // rebuilt before the skinned frame is drawn.
        if (FActive) {
            CreateNewRegion();
            DrawNCRect();
        }
        Message.Result = 1;
        return;
    case WM_NCACTIVATE:
        // Returning 1 without default processing allows the activation change and keeps Windows
        // from drawing its own caption over the skin.
        Message.Result = 1;
        return;
    case WM_NCMOUSEMOVE:
        forward();
        // Every title-bar control hears the move after the default handling, unless that handling
        // freed the form.
        if (alive) NCMouseMoveAll(Message);
        return;
    case WM_MOUSEMOVE:
        forward();
        // The cursor went from a title-bar control straight into the client area: no
        // non-client move tells the control, and the window under the cursor is still ours.
        if (alive && NCCtrlUnderCursor()) NCMouseMoveAll(Message);
        return;
    case WM_NCLBUTTONDOWN:
        WMNCLButtonDown(Message);
        return;
    case WM_NCLBUTTONUP:
        // A button release goes to a title-bar control first when skinning is active; it is
        // forwarded only when no control took it.
        if (!(FActive && DoNCLButton(false)) && alive) forward();
        return;
    case WM_NCLBUTTONDBLCLK:
        WMNCLButtonDblClk(Message);
        return;
    case WM_SYSCOMMAND:
        WMSysCommand(Message);
        return;
    case WM_TIMER:
        // Only the form's own timer ids, which must form one unbroken range, are handled here; any
        // other timer on this window is forwarded.
        if (Message.WParam >= kTimerNCRepaint && Message.WParam <= kTimerIconic)
            WMTimer(Message);
        else
            forward();
        return;
    case WM_DPICHANGED:
        // Forwarded first so the window takes its new size. The controls rescale next, then the
        // background is rebuilt; the form can be freed in between, so alive is checked after each
        // step.
        forward();
        if (!alive) return;
        NCDPIChanged();
        if (!alive) return;
        if (FStyle == TVaDiroStyle::ssColor)
            ResetBkColor();
        else
            ResetBkGraphic();
        DoChanged();
        return;
    case MM_NCINVALIDATE:
        NCInvalidate(Message);
        return;
    case MM_HSBCHANGED:
        if (FStyle == TVaDiroStyle::ssColor)
            ResetBkColor();
        else
            ResetBkGraphic();
        DoChanged();
        return;
    case MM_SKINRESCHANGED:
        // The flag marks that the skin is being applied because the shared settings changed; it is
        // cleared only if the form survived UseMainSkin.
        FMM_SKINRESCHANGED = true;
        UseMainSkin();
        if (alive) FMM_SKINRESCHANGED = false;
        return;
    case MM_INSERTNCCTRL:
        InsertNCCtrl(Message);
        return;
    case MM_DESTORYNCCTRL:
        RemoveNCCtrl(Message);
        return;
    case vcl::CM_VISIBLECHANGED:
        forward();
        if (!alive) return;
        // After the visibility change the border follows: a visible form restores it, a hidden one
        // puts it into the minimizing state.
        if (vcl::TForm* f = Form())
            BorderDo(f->Visible() ? TBorderOp::boRestoring : TBorderOp::boMinimizing);
        return;
    case vcl::CM_SHOWINGCHANGED:
        CMShowingChanged(Message);
        return;
    case CM_MENU_CLOSED:
        // The title-bar menu is not part of this form; nothing waits to open.
        return;
    default:
        forward();
        return;
    }
}

// --- Client area and hit testing ---

bool TVaDiroForm::WMNCCalcSize(vcl::TMessage& Message) {
    vcl::TForm* form = Form();
    // The -1 values tell the hit test and the double-click handler to ask FrameMetrics again
    // instead of reusing the last calculated sizes.
    if (!FActive || !form || form->BorderStyle() == vcl::TBorderStyle::bsNone || !Message.LParam) {
        FCalcTitle = FCalcFrame = -1;
        return false;
    }
    // A non-zero WParam means LParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
    // proposed window rectangle and becomes the client rectangle; zero means a plain RECT.
    RECT* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                             : reinterpret_cast<RECT*>(Message.LParam);
    TKvFrameMetrics m = FrameMetrics();
    // The client area stays inside the window, however tall the title.
    m.Title = std::min(m.Title, std::max(0, r->Height()));
    // The state flag is already set when a maximize or restore asks for the new client area.
    FCalcTitle = m.Title;
    FCalcFrame = m.Frame;
    // The title takes the place of the top frame; the frame width is cut from the left, right and
    // bottom. Example: a 400x300 rectangle with frame 4 and title 30 gives a 392x266 client.
    r->Left += m.Frame;
    r->Top += m.Title;
    r->Right -= m.Frame;
    r->Bottom -= m.Frame;
    // A window narrower or shorter than its frames yields an empty rectangle, not an inverted one.
    // Example: left 4 and right 2 become left 4 and right 4.
    r->Right = std::max(r->Right, r->Left);
    r->Bottom = std::max(r->Bottom, r->Top);
    Message.Result = 0;
    return true;
}

bool TVaDiroForm::WMNCHitTest(vcl::TMessage& Message) {
    vcl::TForm* form = Form();
    HWND h = FormHandle();
    if (!FActive || !form || !h || form->BorderStyle() == vcl::TBorderStyle::bsNone) return false;
    RECT wr;
    GetWindowRect(h, &wr);
    const int W = wr.Width(), H = wr.Height();
    // LParam holds signed screen coordinates (negative on monitors left of the primary one);
    // subtracting the window origin gives a window-relative point.
    POINT p{GET_X_LPARAM(Message.LParam) - wr.Left, GET_Y_LPARAM(Message.LParam) - wr.Top};
    TKvFrameMetrics m = FrameMetrics();
    // Uses the sizes last given to Windows, so the zones match the real client area, for example a
    // title clamped on a short window.
    const int T = FCalcTitle >= 0 ? FCalcTitle : m.Title;
    const int F = FCalcFrame >= 0 ? FCalcFrame : m.Frame;
    const int w = m.HitTest;
    vcl::TBorderStyle bs = form->BorderStyle();
    // Resize zones exist only for the sizable border styles and never while the window is
    // maximized.
    bool canResize =
        (bs == vcl::TBorderStyle::bsSizeable || bs == vcl::TBorderStyle::bsSizeToolWin) &&
        !IsZoomed(h);
    auto in = [&](int l, int t, int r, int b) { return gfx::Rect(l, t, r, b).Contains(p); };
    LRESULT hit;
    // The resize strips are tested before the caption, so they win in the top w pixels. Example:
    // W=400, H=300, w=5, T=30, F=4: (200,3) gives HTTOP, (200,20) HTCAPTION, (200,100) HTCLIENT,
    // and (2,100) on a fixed-size window HTNOWHERE.
    if (canResize && in(0, 0, w, w))
        hit = HTTOPLEFT;
    else if (canResize && in(w, 0, W - w, w))
        hit = HTTOP;
    else if (canResize && in(W - w, 0, W, w))
        hit = HTTOPRIGHT;
    else if (canResize && in(W - w, w, W, H - w))
        hit = HTRIGHT;
    else if (canResize && in(W - w, H - w, W, H))
        hit = HTBOTTOMRIGHT;
    else if (canResize && in(w, H - w, W - w, H))
        hit = HTBOTTOM;
    else if (canResize && in(0, H - w, w, H))
        hit = HTBOTTOMLEFT;
    else if (canResize && in(0, w, w, H - w))
        hit = HTLEFT;
    else if (in(0, 0, W, T))
        hit = HTCAPTION;
    else if (in(F, T, W - F, H - F))
        hit = HTCLIENT;
    else
        hit = HTNOWHERE; // the frame strips outside the resize zones, and outside the window
    // While the cursor is on a resize zone, DoNCLButton ignores title-bar controls that overlap
    // the strip.
    FIgnoreNCHit = IsResizeCode(hit);
    Message.Result = hit;
    return true;
}

// --- Maximized size ---

void TVaDiroForm::WMGetMinMaxInfo(vcl::TMessage& Message) {
    vcl::TForm* form = Form();
    HWND h = FormHandle();
    auto* mmi = reinterpret_cast<MINMAXINFO*>(Message.LParam);
    if (!form || !h || !mmi || !FActive || form->BorderStyle() == vcl::TBorderStyle::bsNone) return;
    // The monitor the window is on, or will come back to from minimized.
    RECT r;
    // Minimized, the window rectangle is not the restored position, so the rectangle from
    // GetNormalRect picks the monitor instead.
    if (IsIconic(h) ? !GetNormalRect(h, &r) : !GetWindowRect(h, &r)) return;
    MONITORINFO mi;
    HMONITOR mon = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    if (mon && GetMonitorInfo(mon, &mi)) {
        // Maximized, the window covers its own monitor's work area exactly: not the taskbar,
        // not a neighbouring monitor. The position is relative to that monitor.
        mmi->ptMaxPosition = {mi.rcWork.Left - mi.rcMonitor.Left, mi.rcWork.Top - mi.rcMonitor.Top};
        // Example: a monitor starting at x=1920 with a 40-pixel taskbar on its left has
        // rcWork.Left=1960, so ptMaxPosition.x is 40.
        mmi->ptMaxSize = {mi.rcWork.Width(), mi.rcWork.Height()};
    }
    const int T = FrameMetrics().Title;
    const vcl::TSizeConstraints* c = form->Constraints();
    // A zero constraint means none is set. Example: title 28 with a flat frame gives a minimum
    // height of 58; the default minimum width is 120.
    mmi->ptMinTrackSize.Y = c->MinHeight() ? c->MinHeight() : T + (FFlatFrame ? 30 : 6);
    mmi->ptMinTrackSize.X = c->MinWidth() ? c->MinWidth() : 120;
    // Maximum track sizes are overridden only when a constraint is set; otherwise the system
    // values stay.
    if (c->MaxWidth()) mmi->ptMaxTrackSize.X = c->MaxWidth();
    if (c->MaxHeight()) mmi->ptMaxTrackSize.Y = c->MaxHeight();
}

// --- Window states ---

void TVaDiroForm::WMWindowPosChanging(vcl::TMessage& Message) {
    auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam);
    HWND h = FormHandle();
    if (!wp || !h) return;
    const UINT flags = wp->flags;
    const bool isMain = vcl::Application && vcl::Application->MainForm() == Form();
    // Two flag combinations are taken as the start of a minimize, the second only for the main
    // form; a window that is not visible is not held transparent.
    if ((flags & 0x0170) == 0x0170 || ((flags & 0x0097) == 0x0097 && isMain)) {
        if (IsWindowVisible(h)) StartMinimizing();
    } else if (!isMain && HasBorder()) {
        if (flags & SWP_HIDEWINDOW) BorderDo(TBorderOp::boMinimizing);
        if ((flags & SWP_SHOWWINDOW) && !IsIconic(h)) BorderDo(TBorderOp::boRestoring);
    }
}

void TVaDiroForm::WMWindowPosChanged(vcl::TMessage& Message) {
    auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam);
    HWND h = FormHandle();
    if (!wp || !h) return;
    // Maximized, the frame width is zero and the border is hidden; minimized, only the border is
    // hidden; otherwise the saved frame width returns and the border moves to the new window
    // position.
    if (IsZoomed(h)) {
        FFramWidth = 0;
        BorderDo(TBorderOp::boHide);
    } else if (IsIconic(h)) {
        BorderDo(TBorderOp::boHide);
    } else {
        FFramWidth = FOldFramWidth;
        BorderDo(TBorderOp::boMove, wp->x, wp->y);
    }
    // A minimized form that comes back by any way (its WindowState, ShowWindow, the taskbar)
    // gets its alpha back, not only one restored by its system command.
    if (!IsIconic(h) && (FFormState & FS_ANIMMINIMIZING) && IsWindowVisible(h)) StartRestoring();
}

void TVaDiroForm::WMSysCommand(vcl::TMessage& Message) {
    vcl::TComponentRef<vcl::TComponent> alive(this);
    HWND h = FormHandle();
    // The low four bits of a system command are used by the system, so they are masked off before
    // comparing.
    switch (Message.WParam & 0xFFF0) {
    case SC_MINIMIZE:
        TKvHookWindowProc::NewWndProc(Message);
        // The minimize runs first; StartMinimizing copes with WMWindowPosChanging having started
        // it already.
        if (alive) StartMinimizing();
        return;
    case SC_MAXIMIZE:
        // Zeroed before forwarding, so the size messages the maximize sends already see no frame.
        FFramWidth = 0;
        TKvHookWindowProc::NewWndProc(Message);
        if (alive) BorderDo(TBorderOp::boReAlign);
        return;
    case SC_RESTORE:
        TKvHookWindowProc::NewWndProc(Message);
        if (!alive) return;
        // The old frame width returns only if one was saved and the window really left the
        // minimized state.
        if (FOldFramWidth != 0 && h && !IsIconic(h)) FFramWidth = FOldFramWidth;
        StartRestoring();
        if (!alive) return;
        BorderDo(TBorderOp::boReAlign);
        // After the realign, the border is placed at the form's current position.
        if (vcl::TForm* f = Form()) BorderDo(TBorderOp::boMove, f->Left(), f->Top());
        return;
    default:
        TKvHookWindowProc::NewWndProc(Message);
        return;
    }
}

void TVaDiroForm::HoldTransparent() {
    vcl::TForm* f = Form();
    // FAlphaHeld stops a second hold from saving the zero alpha as the original pair.
    if (!f || FAlphaHeld) return;
    FOldAlphaBlend = {f->AlphaBlend(), f->AlphaBlendValue()};
    FAlphaHeld = true;
    // The value is zeroed before blending is switched on, so the window is never blended at the
    // old value in between.
    f->SetAlphaBlendValue(0);
    f->SetAlphaBlend(true);
}

void TVaDiroForm::ReleaseTransparent() {
    vcl::TForm* f = Form();
    if (!f || !FAlphaHeld) return;
    FAlphaHeld = false;
    // An application that changed the alpha while the form was held keeps what it set.
    if (!f->AlphaBlend() || f->AlphaBlendValue() != 0) return;
    // Example: a saved pair of disabled and 255 restores the value 255, then switches blending
    // off.
    f->SetAlphaBlendValue(FOldAlphaBlend.Value);
    f->SetAlphaBlend(FOldAlphaBlend.Enabled);
}

void TVaDiroForm::StartMinimizing() {
    // FAlphaHeld and FS_ANIMMINIMIZING are what WMWindowPosChanged and StartRestoring later use to
    // notice the return.
    FFormState = (FFormState & ~0x0300u) | FS_ANIMMINIMIZING;
    // A second start (the system command and the position change both announce one minimize)
    // finds the form held already and keeps the pair saved by the first.
    if (FBlockUIFlash) HoldTransparent();
    BorderDo(TBorderOp::boMinimizing);
}

void TVaDiroForm::StartRestoring() {
    // While FS_ANIMRESTORING is set, the several paths that announce one restore do the work only
    // once.
    if (FFormState & FS_ANIMRESTORING) return;
    FFormState = (FFormState & ~0x0100u) | FS_ANIMRESTORING;
    vcl::TComponentRef<vcl::TComponent> alive(this);
    ReleaseTransparent();
    vcl::TForm* f = Form();
    // Focus goes to the restored form unless it is already there or in a child; SetFocus sends
    // messages that can free the form, hence the check before the border call.
    if (f && f->CanFocus()) {
        if (HWND h = FormHandle(); h && GetFocus() != h && !IsChild(h, GetFocus())) SetFocus(h);
    }
    if (alive) BorderDo(TBorderOp::boRestoring);
}

bool TVaDiroForm::MainWindowHook(vcl::TMessage& Message) {
    vcl::TForm* main =
        vcl::Application ? dynamic_cast<vcl::TForm*>(vcl::Application->MainForm()) : nullptr;
    if (Message.Msg == WM_WINDOWPOSCHANGING) {
        auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam);
        // Only a position change whose flags are exactly these three, with no size or move, is
        // taken as the application coming back.
        if (wp && wp->flags == (SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE)) StartRestoring();
        return false;
    }
    // Only when the main form has no taskbar button of its own are the application's minimize and
    // restore done here.
    if (Message.Msg != WM_SYSCOMMAND || !FActive || vcl::Application->MainFormOnTaskBar())
        return false;
    switch (Message.WParam & 0xFFF0) {
    case SC_MINIMIZE:
        // Minimizes only when the application is not already minimized and the main form is
        // visible; returning false still lets the default run.
        if (!IsIconic(vcl::Application->Handle()) && main && main->Visible()) {
            vcl::Application->Minimize();
            StartMinimizing();
        }
        return false;
    case SC_RESTORE:
        if (!main) return false;
        vcl::Application->Restore();
        StartRestoring();
        BorderDo(TBorderOp::boReAlign);
        if (vcl::TForm* f = Form()) BorderDo(TBorderOp::boMove, f->Left(), f->Top());
        // Returning true skips the default restore, since the application has already restored.
        return true;
    }
    return false;
}

void TVaDiroForm::CMShowingChanged(vcl::TMessage& Message) {
    vcl::TComponentRef<vcl::TComponent> alive(this);
    vcl::TForm* form = Form();
    if (!form) return TKvHookWindowProc::NewWndProc(Message);
    if (!form->Showing()) {
        // Hiding: the default runs first, then the border is hidden.
        TKvHookWindowProc::NewWndProc(Message);
        if (alive) BorderDo(TBorderOp::boHide);
        return;
    }
    HWND h = form->Handle();
    vcl::TCustomForm* main = vcl::Application ? vcl::Application->MainForm() : nullptr;
    // A secondary form gets its own taskbar button and loses its owner window.
    if (FOptions->MinimizeToTaskbar() && main && main != form) {
        SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | LONG_PTR(WS_EX_APPWINDOW));
        SetWindowLong(h, GWL_HWNDPARENT, 0);
    }
    // Applied after the step above, so HideInTaskbar wins when both options are set: a tool window
    // without the app-window style stays off the taskbar.
    if (FOptions->HideInTaskbar() && main) {
        LONG_PTR ex = GetWindowLong(h, GWL_EXSTYLE);
        SetWindowLong(h, GWL_EXSTYLE,
                      (ex & ~LONG_PTR(WS_EX_APPWINDOW)) | LONG_PTR(WS_EX_TOOLWINDOW));
    }
    // The system menu style is stripped before the window is shown, and FRemovedStyle records that
    // it was removed.
    if (LONG_PTR st = GetWindowLong(h, GWL_STYLE); st & LONG_PTR(WS_SYSMENU)) {
        FRemovedStyle |= WS_SYSMENU;
        SetWindowLong(h, GWL_STYLE, st & ~LONG_PTR(WS_SYSMENU));
    }
    BorderDo(TBorderOp::boInitAndShow);
    // With shared settings, UseMainSkin has already built the background.
    if (!SkinRes()) {
        if (FStyle == TVaDiroStyle::ssColor)
            ResetBkColor();
        else
            ResetBkGraphic();
    }
    if (!FFixedStartFlash) {
        // The first showing happens fully transparent: the unskinned window never shows.
        FFixedStartFlash = true;
        HoldTransparent();
        // This timer repeats every 500 ms; WMTimer never kills it and hides the border whenever
        // the window is minimized.
        if (HasBorder()) SetTimer(h, kTimerIconic, 500, nullptr);
    }
    TKvHookWindowProc::NewWndProc(Message);
    if (!alive) return;
    h = FormHandle();
    if (h && IsWindowVisible(h)) {
        // After 30 ms WMTimer shows the border with the form and releases the alpha held on the
        // first showing.
        SetTimer(h, kTimerShown, 30, nullptr);
        // A form that started maximized keeps a zero frame width.
        if (FOldWS == vcl::TWindowState::wsMaximized && IsZoomed(h)) {
            FOldWS = vcl::TWindowState::wsNormal;
            FFramWidth = 0;
        }
    }
}

void TVaDiroForm::WMTimer(vcl::TMessage& Message) {
    HWND h = FormHandle();
    if (!h) return;
    switch (Message.WParam) {
    case kTimerNCRepaint:
        // Each timer except kTimerIconic is killed first, so it fires only once.
        KillTimer(h, kTimerNCRepaint);
        // The size change invalidated the frame: only when no paint has come since (the shape
        // is still to be cut) is the frame painted from here.
        if (FRgnChanged) SendMessage(h, WM_NCPAINT, 1, 0);
        return;
    case kTimerShown:
        KillTimer(h, kTimerShown);
        BorderDo(TBorderOp::boShowWithForm);
        // Shown skinned: the form becomes visible with the alpha the application set last.
        // A maximized form keeps its size (it is not nudged to repaint).
        ReleaseTransparent();
        return;
    case kTimerMenu:
        KillTimer(h, kTimerMenu);
        return;
    case kTimerIconic:
        // Left running, so every 500 ms a minimized window gets its border put into the iconic
        // state.
        if (IsIconic(h)) BorderDo(TBorderOp::boIconic);
        return;
    }
}

// --- Frame repaint and title-bar controls ---

void TVaDiroForm::NCInvalidate(vcl::TMessage& Message) {
    HWND h = FormHandle();
    // A minimized window has no frame to paint.
    if (!h || IsIconic(h)) return;
    if (FActive) {
        CreateNewRegion();
        DrawNCRect();
    }
    // The top border window is told even when skinning is off.
    BorderRelayNC(Message);
}

void TVaDiroForm::WMNCLButtonDown(vcl::TMessage& Message) {
    vcl::TComponentRef<vcl::TComponent> alive(this);
    const LRESULT hit = LRESULT(Message.WParam);
    BOOL oldDrag = 0;
    bool changed = false;
    // The system drag-full-windows setting is switched only for a caption or resize drag: on for
    // wkActive, off otherwise; wkSystem leaves it alone. The default handler runs the whole drag
    // loop, and the old value is put back afterwards only if the switch succeeded.
    if (FOptions->DragFullWindows() != TDragFullWindowsKind::wkSystem &&
        (hit == HTCAPTION || IsResizeCode(hit))) {
        SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &oldDrag, 0);
        changed = SystemParametersInfo(
            SPI_SETDRAGFULLWINDOWS,
            FOptions->DragFullWindows() == TDragFullWindowsKind::wkActive ? 1 : 0, nullptr, 0);
    }
    // A title-bar control takes the press first; only otherwise does the default handling, which
    // may be the drag loop, run.
    if (!(FActive && DoNCLButton(true)) && alive) TKvHookWindowProc::NewWndProc(Message);
    if (alive)
        if (vcl::TForm* f = Form()) BorderDo(TBorderOp::boMove, f->Left(), f->Top());
    if (changed) SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, UINT(oldDrag), nullptr, 0);
}

void TVaDiroForm::WMNCLButtonDblClk(vcl::TMessage& Message) {
    vcl::TForm* form = Form();
    HWND h = FormHandle();
    // Never forwarded: a double click over a title-bar control, or anywhere outside the title
    // strip, does nothing.
    if (!form || !h || NCCtrlUnderCursor()) return;
    vcl::TBorderStyle bs = form->BorderStyle();
    // Requires the maximize icon to be among FOldBorderIcons and a sizable or single border.
    if (!FOldBorderIcons.Contains(vcl::TBorderIcon::biMaximize) ||
        (bs != vcl::TBorderStyle::bsSizeable && bs != vcl::TBorderStyle::bsSingle))
        return;
    RECT wr;
    GetWindowRect(h, &wr);
    POINT p{GET_X_LPARAM(Message.LParam) - wr.Left, GET_Y_LPARAM(Message.LParam) - wr.Top};
    int T = FCalcTitle >= 0 ? FCalcTitle : FrameMetrics().Title;
    if (!gfx::Rect(0, 0, wr.Width(), T).Contains(p)) return;
    bool zoomed = (DWORD(GetWindowLong(h, GWL_STYLE)) & WS_MAXIMIZE) != 0;
    // The WS_MAXIMIZE style picks restore or maximize; sending the system command lets
    // WMSysCommand do its border and frame work.
    SendMessage(h, WM_SYSCOMMAND, zoomed ? SC_RESTORE : SC_MAXIMIZE, Message.LParam);
}

} // namespace vadiro
