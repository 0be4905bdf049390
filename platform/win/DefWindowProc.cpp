// DefWindowProc: the default frame (size, hit testing, painting), non-client mouse handling,
// system commands with the modal move and size loops, cursor, activation and text.
#include "platform/win/Internal.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace win {
namespace detail {

// Used by WM_WINDOWPOSCHANGING and by the sizing loop. ClampTrackSize changes cx and cy in place.
bool TracksMinMax(const TWindow& w);
void ClampTrackSize(TWindow& w, int& cx, int& cy);

namespace {

// The caption buttons of the default frame, in window coordinates.
struct TCaptionButtons {
    // When the style has no such button, that rectangle keeps its default value. Callers test it
    // with IsEmpty or Contains.
    RECT Close, Max, Min;
};

// Buttons are laid right to left from the inside of the right border, each SM_CXSIZE wide and as
// tall as the caption. With W 400, Border 4 and bw 20, Close is 376..396, Max is 356..376 and Min
// is 336..356. Either box style brings both Max and Min. No caption or no WS_SYSMENU gives no
// buttons.
TCaptionButtons CaptionButtons(const TWindow& w) {
    TFrameMetrics f = DefaultFrame(w.Style, w.ExStyle);
    int W = w.WindowRect.Width();
    int bw = GetSystemMetrics(SM_CXSIZE);
    TCaptionButtons b;
    if (f.Caption == 0 || !(w.Style & WS_SYSMENU)) return b;
    int right = W - f.Border;
    b.Close = gfx::Rect(right - bw, f.Border, right, f.Border + f.Caption);
    right -= bw;
    if (w.Style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        b.Max = gfx::Rect(right - bw, f.Border, right, f.Border + f.Caption);
        b.Min = gfx::Rect(right - 2 * bw, f.Border, right - bw, f.Border + f.Caption);
    }
    return b;
}

// Default hit testing, pt in window coordinates. Resize zones: the sizing border, with the
// corner codes over the first SM_CXSIZE pixels of each edge from a corner.
LRESULT DefaultHitTest(const TWindow& w, POINT pt) {
    int W = w.WindowRect.Width(), H = w.WindowRect.Height();
    if (!gfx::Rect(0, 0, W, H).Contains(pt)) return HTNOWHERE;
    if (w.Minimized()) return HTCAPTION;
    RECT client = w.ClientRect;
    // ClientRect shares WindowRect's coordinates. Subtracting the window's origin puts it into the
    // window coordinates that pt uses.
    client.Offset(-w.WindowRect.Left, -w.WindowRect.Top);
    if (client.Contains(pt)) return HTCLIENT;
    TFrameMetrics f = DefaultFrame(w.Style, w.ExStyle);
    bool inBorder =
        pt.X < f.Border || pt.X >= W - f.Border || pt.Y < f.Border || pt.Y >= H - f.Border;
    if (inBorder) {
        // A border that cannot resize, because the frame is not thick or the window is maximised,
        // is plain HTBORDER.
        if (!(w.Style & WS_THICKFRAME) || w.Maximized()) return HTBORDER;
        int c = GetSystemMetrics(SM_CXSIZE);
        bool left = pt.X < c, right = pt.X >= W - c, top = pt.Y < c, bottom = pt.Y >= H - c;
        // The top and bottom bands are tested before the sides, so a corner pixel resolves through
        // them. With W 300, c 20 and Border 4, (10,2) is HTTOPLEFT, (150,2) is HTTOP and (298,150)
        // is HTRIGHT.
        if (pt.Y < f.Border) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (pt.Y >= H - f.Border) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (pt.X < f.Border) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    // Inside the border, the order is: scroll bars, then the menu bar, then the caption and its
    // buttons. Any other non-client point is HTBORDER.
    if (LRESULT sb = ScrollBarHitTest(w, pt)) return sb;
    if (MenuBarRect(w).Contains(pt)) return HTMENU;
    if (f.Caption && pt.Y < f.Border + f.Caption) {
        TCaptionButtons b = CaptionButtons(w);
        if (b.Close.Contains(pt)) return HTCLOSE;
        if (b.Max.Contains(pt)) return HTMAXBUTTON;
        if (b.Min.Contains(pt)) return HTMINBUTTON;
        return HTCAPTION;
    }
    return HTBORDER;
}

// A plain frame: border, caption bar with the window text, and caption button glyphs.
void PaintDefaultFrame(HWND hwnd, TWindow& w, HDC into = nullptr) {
    TFrameMetrics f = DefaultFrame(w.Style, w.ExStyle);
    // With no border, no caption and no menu bar there is nothing to draw.
    if (f.Border == 0 && f.Caption == 0 && !MenuBarHeight(w)) return;
    // A DC passed in (WM_PRINT) is borrowed. Otherwise the window DC is taken here and released at
    // the end.
    HDC dc = into ? into : GetWindowDC(hwnd);
    if (!dc) return;
    int W = w.WindowRect.Width(), H = w.WindowRect.Height();
    bool active = Sys().Active == hwnd;
    HBRUSH border = GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
    RECT r;
    // The four bands overlap at the corners. The one-pixel frame line is painted over them
    // afterwards.
    r = gfx::Rect(0, 0, W, f.Border);
    FillRect(dc, &r, border);
    r = gfx::Rect(0, H - f.Border, W, H);
    FillRect(dc, &r, border);
    r = gfx::Rect(0, 0, f.Border, H);
    FillRect(dc, &r, border);
    r = gfx::Rect(W - f.Border, 0, W, H);
    FillRect(dc, &r, border);
    // The outermost line.
    for (RECT e : {gfx::Rect(0, 0, W, 1), gfx::Rect(0, H - 1, W, H), gfx::Rect(0, 0, 1, H),
                   gfx::Rect(W - 1, 0, W, H)})
        FillRect(dc, &e, frame);
    if (f.Caption) {
        r = gfx::Rect(f.Border, f.Border, W - f.Border, f.Border + f.Caption);
        FillRect(dc, &r, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        COLORREF ink = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
        TCaptionButtons b = CaptionButtons(w);
        // The text runs from a small margin to the leftmost caption button, cut with an
        // ellipsis when it does not fit.
        int textRight = r.Right;
        for (const RECT& btn : {b.Close, b.Max, b.Min})
            if (!btn.IsEmpty()) textRight = std::min(textRight, btn.Left);
        // Example: with caption Left 4 and the leftmost button at 336, the text box runs from 10
        // to 332.
        RECT text = gfx::Rect(r.Left + 6, r.Top, textRight - 4, r.Bottom);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ink);
        DrawText(dc, w.Text, &text,
                 gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_END_ELLIPSIS | gfx::DT_NOPREFIX);
        auto glyphBox = [](const RECT& btn) {
            // This gives a centred square a third of the button's smaller side. A 20×18 button at
            // 376..396, 4..22 gives s 6, centre (386,13) and box 383..389, 10..16.
            int s = std::min(btn.Width(), btn.Height()) / 3;
            int cx = (btn.Left + btn.Right) / 2, cy = (btn.Top + btn.Bottom) / 2;
            return gfx::Rect(cx - s / 2, cy - s / 2, cx - s / 2 + s, cy - s / 2 + s);
        };
        if (!b.Close.IsEmpty()) {
            RECT g = glyphBox(b.Close);
            // Two one-pixel diagonals are drawn pixel by pixel, forming an X across the box.
            for (int i = 0; i < g.Width(); ++i) {
                SetPixel(dc, g.Left + i, g.Top + i, ink);
                SetPixel(dc, g.Right - 1 - i, g.Top + i, ink);
            }
        }
        if (!b.Max.IsEmpty()) {
            RECT g = glyphBox(b.Max);
            HBRUSH inkBrush = CreateSolidBrush(ink);
            for (RECT e : {gfx::Rect(g.Left, g.Top, g.Right, g.Top + 1),
                           gfx::Rect(g.Left, g.Bottom - 1, g.Right, g.Bottom),
                           gfx::Rect(g.Left, g.Top, g.Left + 1, g.Bottom),
                           gfx::Rect(g.Right - 1, g.Top, g.Right, g.Bottom)})
                FillRect(dc, &e, inkBrush);
            // The minimise bar is drawn in this branch because CaptionButtons always makes Max and
            // Min together.
            RECT m = glyphBox(b.Min);
            RECT bar = gfx::Rect(m.Left, m.Bottom - 1, m.Right, m.Bottom);
            FillRect(dc, &bar, inkBrush);
            DeleteObject(inkBrush);
        }
    }
    if (MenuBarHeight(w)) PaintMenuBar(hwnd, dc);
    if (!into) ReleaseDC(hwnd, dc);
}

// WM_PRINT: the window as it would paint itself, drawn into dc with the window's top-left at
// the DC's origin: the default frame, then the background and the client area through
// WM_ERASEBKGND and WM_PRINTCLIENT (with the origin at the client area), then each visible
// child through its own WM_PRINT, bottom of the z-order first.
void PrintWindowInto(HWND hwnd, HDC dc, LPARAM flags) {
    TWindow* w = Win(hwnd);
    if (!w || !dc) return;
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return;
    // SaveDC and RestoreDC bracket the origin and clip changes made below, so the caller gets its
    // DC back as it was.
    int saved = SaveDC(dc);
    POINT org;
    GetViewportOrgEx(dc, &org);
    if (flags & PRF_NONCLIENT) {
        PaintDefaultFrame(hwnd, *w, dc);
        PaintScrollBars(hwnd, *w, dc);
    }
    RECT wr = ScreenWindowRect(*w);
    RECT cr = ScreenClientRect(*w);
    // The client origin is the DC origin plus the client area's offset inside the window. With the
    // origin at (0,0), the window at screen (100,50) and the client at (104,80), the viewport
    // becomes (4,30).
    int cx = org.X + cr.Left - wr.Left, cy = org.Y + cr.Top - wr.Top;
    SetViewportOrgEx(dc, cx, cy, nullptr);
    // Clipping to the client area keeps the erase and the client painting off the frame.
    IntersectClipRect(dc, 0, 0, cr.Width(), cr.Height());
    if (flags & PRF_ERASEBKGND) SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    // Win(hwnd) is checked again because WM_ERASEBKGND may destroy the window. After that, w must
    // not be used.
    if ((flags & PRF_CLIENT) && Win(hwnd))
        SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    if ((flags & PRF_CHILDREN) && Win(hwnd)) {
        // This copy walks Children from its end. The copy also keeps the walk valid if a child's
        // WM_PRINT changes the list.
        std::vector<HWND> kids(w->Children.rbegin(), w->Children.rend());
        for (HWND k : kids) {
            TWindow* c = Win(k);
            if (!c || !(c->Style & WS_VISIBLE)) continue;
            int s2 = SaveDC(dc);
            // Adding cx and cy moves the child's rectangle, which is in the parent's client
            // coordinates, into the DC's coordinates.
            RECT kr = c->WindowRect; // the parent's client coordinates
            SetViewportOrgEx(dc, cx + kr.Left, cy + kr.Top, nullptr);
            // Visibility was already checked through WS_VISIBLE, so PRF_CHECKVISIBLE is dropped
            // for the child.
            SendMessage(k, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags & ~PRF_CHECKVISIBLE);
            RestoreDC(dc, s2);
        }
    }
    RestoreDC(dc, saved);
}

// Runs a modal loop on the window's own input: `step` sees each raw input event and returns
// false to end the loop. Other queued work (posted messages, paint, timers) is dispatched
// while input is awaited. The loop also ends when the window loses the capture, is
// destroyed, or when no input can arrive any more (a headless desktop whose input ran out).
void ModalLoop(HWND hwnd, const std::function<bool(const TInputEvent&)>& step) {
    TSystem& s = Sys();
    TModalLoop loop{hwnd};
    // Registering in Sys().Loops lets WM_CANCELMODE mark this loop Cancelled. The entry is removed
    // when the loop ends.
    s.Loops.push_back(&loop);
    SetCapture(hwnd);
    for (;;) {
        // These checks run on every turn, so a destroyed window, a cancel or a capture taken
        // elsewhere ends the loop before the next event.
        if (!Win(hwnd) || loop.Cancelled || GetCapture() != hwnd) break;
        MSG m;
        if (!s.Posted.empty() && PeekNonInput(m)) {
            // Posted messages come before input, as in any message loop.
            DispatchMessage(&m);
            continue;
        }
        TInputEvent e;
        if (Back().PeekInput(e)) {
            // Time, cursor position and key state are updated before `step` runs. The step, and
            // anything it sends, then sees the state that includes this event.
            s.MessageTime = GetTickCount();
            using K = TInputEvent::TKind;
            if (e.Kind == K::MouseMove || e.Kind == K::ButtonDown || e.Kind == K::ButtonUp)
                s.CursorPos = e.Pos;
            if (e.Kind == K::ButtonDown || e.Kind == K::ButtonUp || e.Kind == K::KeyDown ||
                e.Kind == K::KeyUp) {
                // Keys are indexed by the low byte of their virtual key. For mouse buttons, 1 is
                // VK_RBUTTON, 2 is VK_MBUTTON and anything else is VK_LBUTTON.
                int vk = e.Kind == K::KeyDown || e.Kind == K::KeyUp
                             ? (e.Key & 0xFF)
                             : (e.Button == 1   ? VK_RBUTTON
                                : e.Button == 2 ? VK_MBUTTON
                                                : VK_LBUTTON);
                bool down = e.Kind == K::ButtonDown || e.Kind == K::KeyDown;
                // KeyState keeps its low bits and sets or clears only 0x80. AsyncKeyState is
                // overwritten whole.
                s.KeyState[vk] =
                    down ? uint8_t(s.KeyState[vk] | 0x80) : uint8_t(s.KeyState[vk] & 0x7F);
                s.AsyncKeyState[vk] = down ? 0x80 : 0;
            }
            if (!step(e)) break;
            continue;
        }
        if (PeekNonInput(m)) {
            DispatchMessage(&m);
            continue;
        }
        // The wait lasts until the earliest timer is due. A timer already overdue gives 0, and no
        // timers give no limit. Timers due at now+30 and now+250 give a wait of 30.
        uint32_t wait = UINT32_MAX;
        uint64_t now = GetTickCount64();
        for (const TTimer& t : s.Timers)
            wait = uint32_t(std::min<uint64_t>(wait, t.Due > now ? t.Due - now : 0));
        // False means no input can ever come, so the loop ends instead of spinning.
        if (!Back().WaitForInput(wait)) break;
    }
    s.Loops.erase(std::remove(s.Loops.begin(), s.Loops.end(), &loop), s.Loops.end());
    // Capture is released only if this window still holds it. A capture taken by another window is
    // left alone.
    if (Win(hwnd) && GetCapture() == hwnd) ReleaseCapture();
}

// This converts a screen rectangle into what SetWindowPos takes: the parent's client coordinates
// for a child with a live parent, otherwise screen coordinates unchanged.
RECT ToParent(const TWindow& w, RECT screen) {
    if (w.IsChild())
        if (TWindow* p = Win(w.Parent)) {
            RECT pc = ScreenClientRect(*p);
            screen.Offset(-pc.Left, -pc.Top);
        }
    return screen;
}

// The command is sent only when the left button is released over the same button that was pressed.
// A press on Close that is released over the caption does nothing.
void TrackCaptionButton(HWND hwnd, LRESULT hit) {
    bool released = false;
    POINT at;
    ModalLoop(hwnd, [&](const TInputEvent& e) {
        if (e.Kind == TInputEvent::TKind::ButtonUp && e.Button == 0) {
            released = true;
            at = e.Pos;
            return false;
        }
        return true;
    });
    TWindow* w = Win(hwnd);
    if (!w || !released) return;
    RECT wr = ScreenWindowRect(*w);
    if (DefaultHitTest(*w, {at.X - wr.Left, at.Y - wr.Top}) != hit) return;
    // The max button toggles: it sends SC_RESTORE on a maximised window and SC_MAXIMIZE otherwise.
    WPARAM cmd = hit == HTCLOSE       ? SC_CLOSE
                 : hit == HTMINBUTTON ? SC_MINIMIZE
                 : w->Maximized()     ? SC_RESTORE
                                      : SC_MAXIMIZE;
    SendMessage(hwnd, WM_SYSCOMMAND, cmd, MAKELPARAM(at.X, at.Y));
}

} // namespace

// This makes ModalLoop reachable from outside this file's unnamed namespace.
void RunModalLoop(HWND hwnd, const std::function<bool(const TInputEvent&)>& step) {
    ModalLoop(hwnd, step);
}

void RunMoveSizeLoop(HWND hwnd, WPARAM cmd, POINT) {
    TWindow* w = Win(hwnd);
    if (!w || w->Minimized()) return;
    TSystem& s = Sys();
    // The low four bits of cmd carry the WMSZ_ edge for sizing. The remaining bits choose between
    // move and size.
    bool sizing = (cmd & 0xFFF0) == SC_SIZE;
    int edge = int(cmd & 0xF);
    if (sizing && (edge < int(WMSZ_LEFT) || edge > int(WMSZ_BOTTOMRIGHT))) return;
    if (!sizing && w->Maximized()) return; // a maximised window stays put
    // The loop follows a held left button; without one there is nothing to drag.
    if (!(s.KeyState[VK_LBUTTON] & 0x80)) return;
    RECT orig = ScreenWindowRect(*w);
    // The drag is measured from the cursor position recorded at entry, against the window
    // rectangle recorded at entry.
    POINT start = s.CursorPos;
    RECT cur = orig;
    // With full-window drag, every move is applied at once. Otherwise only the final rectangle is
    // applied, after the loop.
    bool full = s.DragFullWindows;
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    // The WM_ENTERSIZEMOVE handler may destroy the window.
    if (!Win(hwnd)) return;
    auto place = [&](const RECT& r) {
        TWindow* x = Win(hwnd);
        if (!x) return;
        RECT p = ToParent(*x, r);
        // A move passes SWP_NOSIZE so only the position changes.
        SetWindowPos(hwnd, nullptr, p.Left, p.Top, p.Width(), p.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
    };
    bool left = edge == int(WMSZ_LEFT) || edge == int(WMSZ_TOPLEFT) || edge == int(WMSZ_BOTTOMLEFT);
    bool right =
        edge == int(WMSZ_RIGHT) || edge == int(WMSZ_TOPRIGHT) || edge == int(WMSZ_BOTTOMRIGHT);
    bool top = edge == int(WMSZ_TOP) || edge == int(WMSZ_TOPLEFT) || edge == int(WMSZ_TOPRIGHT);
    bool bottom =
        edge == int(WMSZ_BOTTOM) || edge == int(WMSZ_BOTTOMLEFT) || edge == int(WMSZ_BOTTOMRIGHT);
    bool restore = false;
    POINT last = start;
    ModalLoop(hwnd, [&](const TInputEvent& e) {
        using K = TInputEvent::TKind;
        // Releasing the left button or pressing Enter accepts the current rectangle. Escape puts
        // the original back.
        if (e.Kind == K::ButtonUp && e.Button == 0) return false; // eaten
        if (e.Kind == K::KeyDown && e.Key == VK_ESCAPE) {
            restore = true;
            return false;
        }
        if (e.Kind == K::KeyDown && e.Key == VK_RETURN) return false;
        // Only mouse moves to a new point do any work. Everything else keeps the loop running.
        if (e.Kind != K::MouseMove || e.Pos == last) return true;
        last = e.Pos;
        // Offsets are always taken from start and applied to orig, not added up, so each move sets
        // the rectangle afresh. Dragging a right edge at 300 of a window spanning 100..300 to x
        // 340 gives Right 340.
        int dx = e.Pos.X - start.X, dy = e.Pos.Y - start.Y;
        RECT r = orig;
        if (!sizing) {
            r.Offset(dx, dy);
        } else {
            if (left) r.Left += dx;
            if (right) r.Right += dx;
            if (top) r.Top += dy;
            if (bottom) r.Bottom += dy;
            int cx = r.Width(), cy = r.Height();
            if (TWindow* x = Win(hwnd)) ClampTrackSize(*x, cx, cy);
            // The clamped size is reapplied from the edge that is not being dragged. With a
            // minimum width of 150, dragging the left edge of 100..300 to 280 clamps the width
            // from 20 to 150 and gives Left 150.
            if (left)
                r.Left = r.Right - cx;
            else
                r.Right = r.Left + cx;
            if (top)
                r.Top = r.Bottom - cy;
            else
                r.Bottom = r.Top + cy;
        }
        // The handler gets r by pointer and may change it before it is kept and placed.
        SendMessage(hwnd, sizing ? WM_SIZING : WM_MOVING, sizing ? WPARAM(edge) : 0,
                    reinterpret_cast<LPARAM>(&r));
        cur = r;
        if (full) place(cur);
        return true;
    });
    // The window may have been destroyed during the loop.
    if (!Win(hwnd)) return;
    // Escape restores orig. Without full drag, the final rectangle is applied once, and only if it
    // differs from orig.
    if (restore)
        place(orig);
    else if (!full && cur != orig)
        place(cur);
    SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace detail

using namespace detail;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWindow* w = Win(hwnd);
    // An unknown window gets 0 for every message.
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName) w->Text = cs->lpszName;
        // Returning 1 lets creation go on.
        return 1;
    }
    case WM_NCCALCSIZE: {
        // No rectangle in either form: nothing to compute (and nothing to reach through).
        if (!lParam || w->Minimized()) return 0;
        // wParam chooses the form: the first rectangle of NCCALCSIZE_PARAMS, or a bare RECT. A
        // window at 0,0,400,300 with Border 4, Caption 22 and no menu gets the client area
        // 4,26,396,296 before scroll bars. The last two lines keep the width and height from going
        // negative.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                         : reinterpret_cast<RECT*>(lParam);
        TFrameMetrics f = DefaultFrame(w->Style, w->ExStyle);
        r->Left += f.Border;
        r->Right -= f.Border;
        r->Top += f.Border + f.Caption + MenuBarHeight(*w);
        r->Bottom -= f.Border;
        ScrollBarsCalcSize(*w, *r);
        r->Right = std::max(r->Right, r->Left);
        r->Bottom = std::max(r->Bottom, r->Top);
        return 0;
    }
    case WM_NCHITTEST: {
        RECT wr = ScreenWindowRect(*w);
        // The screen point in lParam becomes window coordinates for DefaultHitTest.
        return DefaultHitTest(*w, {GET_X_LPARAM(lParam) - wr.Left, GET_Y_LPARAM(lParam) - wr.Top});
    }
    case WM_NCPAINT:
        PaintDefaultFrame(hwnd, *w);
        PaintScrollBars(hwnd, *w, nullptr);
        return 0;
    case WM_PRINT:
        PrintWindowInto(hwnd, reinterpret_cast<HDC>(wParam), lParam);
        return 0;
    case WM_NCACTIVATE:
        // An empty region with RDW_FRAME asks for the frame to repaint, so the caption can take
        // its active or inactive colours.
        if (DefaultFrame(w->Style, w->ExStyle).Border) {
            TRegion none;
            InvalidateWindow(*w, &none, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        }
        return 1;
    case WM_ERASEBKGND: {
        HBRUSH b = w->Class->Background;
        // With no class brush or no DC, nothing is erased and the result is 0.
        if (!b || !wParam) return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint are called with nothing drawn between them.
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(lParam);
        w->Text = t ? t : "";
        // Only a window with both bits of WS_CAPTION repaints its frame for the new text.
        if ((w->Style & WS_CAPTION) == WS_CAPTION) {
            TRegion none;
            InvalidateWindow(*w, &none, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        }
        return 1;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0) return 0;
        // wParam counts the terminator. For "héllo" (6 bytes) and wParam 3, n is 2, which is the
        // second byte of é, so n drops to 1 and only "h" is copied.
        size_t n = std::min(w->Text.size(), size_t(wParam) - 1);
        // A short buffer gets whole characters only: no UTF-8 sequence is cut.
        while (n > 0 && n < w->Text.size() &&
               (static_cast<unsigned char>(w->Text[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(buf, w->Text.data(), n);
        buf[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        // The length is in UTF-8 bytes, not characters.
        return LRESULT(w->Text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off because SC_SIZE carries its edge there.
        switch (wParam & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE:
            RunMoveSizeLoop(hwnd, wParam, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_KEYMENU:
            TrackMenuBarKey(hwnd, char32_t(lParam));
            break;
        }
        return 0;
    case WM_NCLBUTTONDOWN: {
        LRESULT hit = LRESULT(wParam);
        // Resize hits map onto the sizing edges by offset, which relies on HTLEFT..HTBOTTOMRIGHT
        // and WMSZ_LEFT..WMSZ_BOTTOMRIGHT sharing one order. HTLEFT gives WMSZ_LEFT and
        // HTBOTTOMRIGHT gives WMSZ_BOTTOMRIGHT.
        if (hit == HTCAPTION)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + WPARAM(hit - HTLEFT + WMSZ_LEFT), lParam);
        else if (hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON)
            TrackCaptionButton(hwnd, hit);
        else if (hit == HTMENU)
            TrackMenuBarMouse(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else if (hit == HTHSCROLL || hit == HTVSCROLL)
            TrackScrollBar(hwnd, hit, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        // A double click on the caption toggles maximise, but only for a top-level window with a
        // maximise box.
        if (wParam == WPARAM(HTCAPTION) && (w->Style & WS_MAXIMIZEBOX) && !w->IsChild())
            SendMessage(hwnd, WM_SYSCOMMAND, w->Maximized() ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (wParam == WPARAM(HTHSCROLL) || wParam == WPARAM(HTVSCROLL))
            // A quick second press on a scroll bar scrolls again.
            TrackScrollBar(hwnd, LRESULT(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SETCURSOR: {
        // A parent may take the decision for its children.
        if (w->IsChild() && SendMessage(w->Parent, WM_SETCURSOR, wParam, lParam)) return 1;
        // The hit code goes through int16_t so negative codes in the low word keep their sign.
        int hit = int(int16_t(LOWORD(uintptr_t(lParam))));
        int id = IDC_ARROW;
        switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            id = IDC_SIZEWE;
            break;
        case HTTOP:
        case HTBOTTOM:
            id = IDC_SIZENS;
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            id = IDC_SIZENWSE;
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            id = IDC_SIZENESW;
            break;
        }
        // In the client area the class cursor wins when there is one. Elsewhere the cursor chosen
        // above is used, and any hit that is not a resize edge gets the arrow.
        if (hit == HTCLIENT && w->Class->Cursor)
            SetCursor(w->Class->Cursor);
        else if (hit != HTCLIENT || !w->Class->Cursor)
            SetCursor(LoadCursor(nullptr, id));
        return 0;
    }
    case WM_MOUSEACTIVATE:
        if (w->IsChild()) {
            // A non-zero answer from the parent decides for the child.
            if (LRESULT r = SendMessage(w->Parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // Activation that is not by a minimised window moves the focus to the window.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        // Only real size changes are clamped. State changes are not, nor are minimised or
        // maximised windows, nor windows without min/max tracking.
        if (wp && !(wp->flags & SWP_NOSIZE) && !(wp->flags & SWP_STATECHANGED) && !w->Minimized() &&
            !w->Maximized() && TracksMinMax(*w))
            ClampTrackSize(*w, wp->cx, wp->cy);
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp) return 0;
        // WM_MOVE carries the client area's new origin.
        if (!(wp->flags & SWP_NOCLIENTMOVE))
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(w->ClientRect.Left, w->ClientRect.Top));
        // The WM_MOVE handler may destroy the window.
        if (!Win(hwnd)) return 0;
        // A state change sends WM_SIZE even with an unchanged client size, so minimise, maximise
        // and restore are always reported.
        if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED)) {
            WPARAM kind = w->Minimized()   ? SIZE_MINIMIZED
                          : w->Maximized() ? SIZE_MAXIMIZED
                                           : SIZE_RESTORED;
            SendMessage(hwnd, WM_SIZE, kind,
                        MAKELPARAM(w->ClientRect.Width(), w->ClientRect.Height()));
        }
        return 0;
    }
    case WM_CANCELMODE:
        // Every modal loop of this window is marked. Each loop checks the flag at the top of its
        // next turn and ends.
        for (TModalLoop* l : Sys().Loops)
            if (l->Window == hwnd) l->Cancelled = true;
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_CHAR:
        return DefImeProc(hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL:
        // The wheel passes up through the parents. A top-level window answers 0.
        if (w->IsChild()) return SendMessage(w->Parent, msg, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        // The release of a right click asks for a context menu, at the pointer (screen).
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // lParam is in client coordinates. WM_CONTEXTMENU takes screen coordinates.
        ClientToScreen(hwnd, &pt);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.X, pt.Y));
        return 0;
    }
    case WM_CONTEXTMENU:
        // Unanswered, the request goes up to the parent (WParam keeps the window it came from).
        if (w->IsChild()) SendMessage(w->Parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        // Any other key between Alt's press and release stops Alt alone from entering the menu.
        Sys().AltAlone = false;
        return 0;
    case WM_SYSKEYUP:
        // Alt pressed and released with no other key between, or F10 (without Shift), enters
        // the menu bar (of the top-level window, for a child).
        if ((wParam == WPARAM(VK_MENU) && Sys().AltAlone) ||
            (wParam == WPARAM(VK_F10) && !(GetKeyState(VK_SHIFT) & 0x8000))) {
            // The flag is cleared before entering the menu. The command goes to the root window,
            // which owns the menu bar.
            Sys().AltAlone = false;
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Alt and a letter: the bar item with that mnemonic opens.
        if (lParam & (LPARAM(1) << 29))
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
        return 0;
    case WM_KEYUP:
        // The menu key asks for a context menu from the keyboard: LParam -1 (no position).
        if (wParam == WPARAM(VK_APPS))
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        return 0;
    case WM_SYSKEYDOWN:
        // A repeat of a held Alt (bit 30: it was down already) keeps the state.
        if (wParam == WPARAM(VK_MENU)) {
            // Bit 30 marks a repeat of a key already down. Only the first press of Alt sets the
            // flag.
            if (!(lParam & (LPARAM(1) << 30))) Sys().AltAlone = true;
        } else {
            Sys().AltAlone = false;
        }
        // Alt+F4 closes only top-level windows; bit 29 is the Alt flag.
        if (wParam == WPARAM(VK_F4) && (lParam & (LPARAM(1) << 29)) && !w->IsChild())
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); // Alt+F4
        // Shift+F10 does what the menu key does.
        if (wParam == WPARAM(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000))
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        return 0;
    }
    return 0;
}

} // namespace win
