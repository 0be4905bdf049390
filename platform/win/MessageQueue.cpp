// The message queue: posted messages, input turned into mouse and key messages, WM_PAINT and
// WM_TIMER generated when nothing else is waiting, and registered message numbers.
#include "platform/win/Internal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace win {
namespace detail {

namespace {

// Input already turned into messages but not yet taken (PeekMessage with PM_NOREMOVE).
std::deque<MSG>& PendingInput() {
    // Messages already made from backend input events but left in place by a PeekMessage without
    // PM_REMOVE. The next peek returns the same message instead of converting another event, and
    // input that fails a filtered peek waits here in arrival order.
    static std::deque<MSG> q;
    return q;
}

// A filter of -1 selects only messages with a null window. A null filter selects every message.
// Any other handle selects that window and its descendants. A range of 0..0 means no range;
// otherwise both ends are inclusive, so lo = hi = WM_TIMER matches WM_TIMER alone.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) {
        return false;
    }
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Builds the MK_ flags for a client mouse message's wParam from the high (down) bit of each entry
// in the key state table.
WPARAM MouseKeyFlags() {
    const uint8_t* k = Sys().KeyState;
    WPARAM f = 0;
    if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

// Button numbering used by input events: 1 is right, 2 is middle, and anything else counts as
// left.
int ButtonKey(int button) {
    return button == 1 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON;
}

// The window under the mouse for leave tracking: with capture, the capture window while the
// pointer is over it; otherwise the hit-tested window.
void UpdateMouseTracking(HWND over, bool inClient) {
    // The handles are gathered first and each is looked up again by handle, so an entry that no
    // longer resolves is skipped.
    TSystem& s = Sys();
    std::vector<HWND> tracked;
    for (auto& [h, w] : s.Windows)
        if (w->TrackFlags) tracked.push_back(w->Handle);
    for (HWND h : tracked) {
        TWindow* w = Win(h);
        if (!w) continue;
        // Leave tracking fires once. When the pointer is no longer over this window's client area,
        // the flag is cleared and WM_MOUSELEAVE is posted, so the window must ask again to hear of
        // the next leave. Nonclient tracking below works the same way for the frame.
        if ((w->TrackFlags & TME_LEAVE) && !(over == h && inClient)) {
            w->TrackFlags &= ~TME_LEAVE;
            PostMessage(h, WM_MOUSELEAVE, 0, 0);
        }
        if ((w->TrackFlags & TME_NONCLIENT) && !(over == h && !inClient)) {
            w->TrackFlags &= ~TME_NONCLIENT;
            PostMessage(h, WM_NCMOUSELEAVE, 0, 0);
        }
    }
    s.MouseWindow = over;
    // Only HTCLIENT or HTNOWHERE is recorded here, not the exact nonclient hit code.
    s.MouseHit = inClient ? HTCLIENT : HTNOWHERE;
}

LPARAM ClientPoint(HWND hwnd, POINT screen) {
    ScreenToClient(hwnd, &screen);
    return MAKELPARAM(screen.X, screen.Y);
}

} // namespace

// Drops every posted and pending-input message addressed to hwnd. Messages addressed to other
// windows keep their order.
void PurgePosted(HWND hwnd) {
    auto& q = Sys().Posted;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
            q.end());
    auto& p = PendingInput();
    p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
            p.end());
}

// Turns one backend event into at most one MSG. The cursor position, key tables, message time and
// leave tracking are updated even when `produced` stays false. That happens when there is no
// target, when a disabled ancestor or an eating activation swallows the event, or when the event
// is handled directly.
void ProcessInputEvent(const TInputEvent& e, MSG& out, bool& produced) {
    TSystem& s = Sys();
    produced = false;
    s.MessageTime = GetTickCount();
    out.time = s.MessageTime;
    using K = TInputEvent::TKind;
    switch (e.Kind) {
    case K::MouseMove:
    case K::ButtonDown:
    case K::ButtonUp: {
        s.CursorPos = e.Pos;
        out.pt = e.Pos;
        UINT base = 0; // 0 move, else the client down message of the button
        if (e.Kind != K::MouseMove) {
            int vk = ButtonKey(e.Button);
            if (e.Kind == K::ButtonDown) {
                // The high bit means down, and the low bit flips on each press. Starting from
                // 0x00, a press gives 0x81, a release 0x01, and the next press 0x80.
                s.KeyState[vk] = uint8_t((s.KeyState[vk] ^ 1) | 0x80);
                s.AsyncKeyState[vk] = 0x80;
            } else {
                s.KeyState[vk] &= 0x7F;
                s.AsyncKeyState[vk] = 0;
            }
            // Up is base + 1 and double click is base + 2, following the order of the
            // WM_xBUTTONDOWN/UP/DBLCLK numbers.
            base = e.Button == 1 ? WM_RBUTTONDOWN : e.Button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        }
        HWND target;
        LRESULT hit = HTCLIENT;
        // While a window has the capture, it gets every mouse event. Tracking treats it as under
        // the pointer only inside its window rectangle, and as client only inside its client
        // rectangle.
        if (s.Capture && Win(s.Capture)) {
            target = s.Capture;
            TWindow* w = Win(target);
            RECT wr = ScreenWindowRect(*w);
            bool over = wr.Contains(e.Pos);
            UpdateMouseTracking(over ? target : nullptr, ScreenClientRect(*w).Contains(e.Pos));
        } else {
            target = WindowFromPointEx(e.Pos, &hit);
            UpdateMouseTracking(target, hit == HTCLIENT);
        }
        // With nothing under the pointer, a move only resets the cursor shape and no message is
        // produced.
        if (!target) {
            if (e.Kind == K::MouseMove) Back().SetCursorShape(TCursorShape::Arrow);
            return;
        }
        UINT mouseMsg = e.Kind == K::MouseMove    ? WM_MOUSEMOVE
                        : e.Kind == K::ButtonDown ? base
                                                  : base + 1;
        // Disabled windows, and windows inside disabled ones, take no mouse input.
        for (HWND a = target; a; a = GetAncestor(a, GA_PARENT))
            if (!IsWindowEnabled(a)) return;
        // WM_MOUSEACTIVATE and WM_SETCURSOR are sent only when no window has the capture.
        if (!s.Capture) {
            // Mouse activation of an inactive top-level window.
            if (e.Kind == K::ButtonDown) {
                HWND top = GetAncestor(target, GA_ROOT);
                TWindow* tw = Win(top);
                // A return of 0 counts as MA_ACTIVATE. Both eat answers drop the click after
                // activation has been decided.
                if (tw && top != s.Active && !(tw->ExStyle & WS_EX_NOACTIVATE)) {
                    LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, WPARAM(top),
                                             MAKELPARAM(int(hit), int(mouseMsg)));
                    // The handler may destroy the target, so every send is followed by a check
                    // that the handle still resolves.
                    if (!Win(target)) return;
                    if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0)
                        ActivateWindow(top, WA_CLICKACTIVE);
                    if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
                    if (!Win(target)) return;
                }
            }
            SendMessage(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(int(hit), int(mouseMsg)));
            if (!Win(target)) return;
        }
        // hit stays HTCLIENT under capture, so the capture window always gets client messages,
        // even when the pointer is over another window.
        bool client = hit == HTCLIENT || s.Capture == target;
        if (e.Kind == K::ButtonDown && !s.Capture) {
            // The parents hear of a button going down over a child before the child does.
            NotifyParents(target, WORD(base), e.Pos);
            if (!Win(target)) return;
        }
        out.hwnd = target;
        if (e.Kind == K::ButtonDown) {
            // Double clicks: the same button on the same window and area, soon enough and
            // close enough, and not right after another double click.
            bool dbl =
                s.LastClickButton == e.Button && s.LastClickWindow == target &&
                s.LastClickClient == client && !s.LastWasDouble &&
                out.time - s.LastClickTime <= GetDoubleClickTime() &&
                std::abs(e.Pos.X - s.LastClickPos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                std::abs(e.Pos.Y - s.LastClickPos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            // A window class needs CS_DBLCLKS only for client double clicks; nonclient double
            // clicks are always made. Example: two left clicks on one client area, 1 pixel and 100
            // ms apart, give WM_LBUTTONDOWN then WM_LBUTTONDBLCLK. A third click gives
            // WM_LBUTTONDOWN again because LastWasDouble is set.
            if (dbl && client && !(Win(target)->Class->Style & CS_DBLCLKS)) dbl = false;
            s.LastClickButton = e.Button;
            s.LastClickWindow = target;
            s.LastClickClient = client;
            s.LastClickTime = out.time;
            s.LastClickPos = e.Pos;
            s.LastWasDouble = dbl;
            if (dbl) mouseMsg = base + 2;
        }
        if (client) {
            out.message = mouseMsg;
            out.wParam = MouseKeyFlags();
            out.lParam = ClientPoint(target, e.Pos);
        } else {
            // Maps each client message to its nonclient counterpart by the same offset from
            // WM_MOUSEMOVE. wParam carries the hit code and lParam carries screen coordinates.
            out.message = mouseMsg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
            out.wParam = WPARAM(hit);
            out.lParam = MAKELPARAM(e.Pos.X, e.Pos.Y);
        }
        produced = true;
        return;
    }
    case K::Wheel: {
        // The wheel turns whatever lies under the pointer, focused or not (the window with the
        // capture while there is one); unhandled, DefWindowProc hands it to the parent.
        HWND target = s.Capture && Win(s.Capture) ? s.Capture : WindowFromPoint(s.CursorPos);
        // The capture window is checked above, but the window from WindowFromPoint is checked here
        // too.
        if (!target || !Win(target)) return;
        for (HWND a = target; a; a = GetAncestor(a, GA_PARENT))
            if (!IsWindowEnabled(a)) return;
        out.hwnd = target;
        out.message = WM_MOUSEWHEEL;
        // The low word holds the MK_ flags and the high word the signed wheel delta. The point is
        // in screen coordinates, unlike client mouse messages.
        out.wParam = MAKEWPARAM(int(MouseKeyFlags()), e.WheelDelta);
        out.lParam = MAKELPARAM(s.CursorPos.X, s.CursorPos.Y);
        out.pt = s.CursorPos;
        produced = true;
        return;
    }
    case K::KeyDown:
    case K::KeyUp: {
        // Only the low byte is kept, so the index stays within the 256-entry key tables.
        int vk = e.Key & 0xFF;
        bool down = e.Kind == K::KeyDown;
        // A key that is already down is an autorepeat. It keeps its toggle bit and sets bit 30 of
        // lParam.
        bool wasDown = (s.KeyState[vk] & 0x80) != 0;
        if (down)
            s.KeyState[vk] = uint8_t((wasDown ? s.KeyState[vk] : (s.KeyState[vk] ^ 1)) | 0x80);
        else
            s.KeyState[vk] &= 0x7F;
        s.AsyncKeyState[vk] = down ? 0x80 : 0;
        // The release of Alt itself still counts as an Alt keystroke, so it comes as WM_SYSKEYUP.
        bool alt = (s.KeyState[VK_MENU] & 0x80) || (vk == VK_MENU && !down);
        HWND target = s.Focus && Win(s.Focus) ? s.Focus : nullptr;
        // With no focus, keys go to the active window as system keys. With neither a focus nor an
        // active window, they are dropped.
        bool sys = alt || vk == VK_F10 || !target;
        if (!target) target = s.Active && Win(s.Active) ? s.Active : nullptr;
        if (!target) return;
        out.hwnd = target;
        out.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        out.wParam = WPARAM(vk);
        // Repeat count 1, bit 29 for Alt, bit 30 for the previous state. A release sets bits 30
        // and 31.
        LPARAM lp = 1;
        if (alt) lp |= LPARAM(1) << 29;
        if (wasDown) lp |= LPARAM(1) << 30;
        if (!down) lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
        out.lParam = lp;
        out.pt = s.CursorPos;
        produced = true;
        return;
    }
    // Composition and commit events are delivered directly and never produce a queued message.
    case K::Composition:
    case K::Commit:
        DeliverComposition(e);
        return;
    case K::DropFiles:
        produced = DeliverDropFiles(e, out);
        return;
    case K::Char: {
        // Characters from the backend go only to the focus window, with no fallback to the active
        // window.
        HWND target = s.Focus && Win(s.Focus) ? s.Focus : nullptr;
        if (!target) return;
        out.hwnd = target;
        out.message = WM_CHAR;
        out.wParam = WPARAM(e.Char);
        out.lParam = 1;
        out.pt = s.CursorPos;
        produced = true;
        return;
    }
    }
}

// Consumes backend events until one produces a message. Events that produce nothing are gone for
// good. Returns false once the backend has nothing left.
bool NextInputMessage(MSG& msg) {
    TInputEvent e;
    while (Back().PeekInput(e)) {
        bool produced = false;
        ProcessInputEvent(e, msg, produced);
        if (produced) return true;
    }
    return false;
}

namespace {

// The first window of a tree, parents before children, that needs painting.
HWND FindPaint(HWND h, HWND filter) {
    // A hidden window hides its whole subtree. Children are searched even when their parent fails
    // the filter.
    TWindow* w = Win(h);
    if (!w || !w->Visible()) return nullptr;
    if (NeedsPaint(*w) && (!filter || filter == h || IsChild(filter, h))) return h;
    for (HWND c : w->Children)
        if (HWND p = FindPaint(c, filter)) return p;
    return nullptr;
}

bool NextPaintMessage(MSG& msg, HWND filter) {
    // WM_PAINT is made on demand rather than queued. The same window keeps coming back while
    // NeedsPaint holds for it. Top-level windows are searched in the order of TopLevels.
    std::vector<HWND> tops = Sys().TopLevels;
    for (HWND t : tops)
        if (HWND h = FindPaint(t, filter)) {
            msg = MSG{h, WM_PAINT, 0, 0, GetTickCount(), Sys().CursorPos};
            return true;
        }
    return false;
}

// The same 0..0 rule as the range part of Matches.
bool InRange(UINT m, UINT lo, UINT hi) {
    return (lo == 0 && hi == 0) || (m >= lo && m <= hi);
}

} // namespace

// Takes the oldest posted message of any window, else a paint, else a timer. The timer is
// consumed, and input and quit are never considered.
bool PeekNonInput(MSG& msg) {
    TSystem& s = Sys();
    if (!s.Posted.empty()) {
        msg = s.Posted.front();
        s.Posted.pop_front();
        return true;
    }
    if (NextPaintMessage(msg, nullptr)) return true;
    return NextTimerMessage(msg, nullptr, true);
}

} // namespace detail

using namespace detail;

// A null window is allowed and makes a message with no window. The time and cursor position are
// stamped when the message is posted.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Win(hwnd)) return false;
    Sys().Posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), Sys().CursorPos});
    return true;
}

// Quit is a flag rather than a queued message. A second call only replaces the code, and
// PeekMessage returns it after posted messages and input.
void PostQuitMessage(int exitCode) {
    Sys().QuitPosted = true;
    Sys().QuitCode = exitCode;
}

// Sources in order: posted messages, input, quit, paint, then timers. Each respects the window
// filter and message range.
bool PeekMessage(MSG* out, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    TSystem& s = Sys();
    MSG m;
    size_t postedBefore;
again:
    postedBefore = s.Posted.size();
    // Posted messages first, in order.
    for (auto it = s.Posted.begin(); it != s.Posted.end(); ++it) {
        if (!Matches(*it, hwnd, lo, hi)) continue;
        m = *it;
        // The function returns right after erasing, so the invalidated iterator is never used
        // again.
        if (remove & PM_REMOVE) s.Posted.erase(it);
        if (out) *out = m;
        // Input messages stamped the message time when they were made. Paint messages do not
        // change it.
        s.MessageTime = m.time;
        return true;
    }
    // Then input.
    bool wantInput = (lo == 0 && hi == 0) || (lo <= WM_MOUSEWHEEL && hi >= WM_KEYDOWN) ||
                     (lo <= WM_NCMBUTTONDBLCLK && hi >= WM_NCMOUSEMOVE);
    // Input is read only when the range overlaps the key-to-wheel or nonclient-mouse messages. A
    // peek for WM_TIMER alone leaves backend events unread.
    if (wantInput) {
        auto& pend = PendingInput();
        // A matching pending message is returned. Otherwise one more event is converted and
        // appended. Non-matching input stays pending for later, unfiltered reads.
        for (;;) {
            for (auto it = pend.begin(); it != pend.end(); ++it) {
                if (!Matches(*it, hwnd, lo, hi)) continue;
                m = *it;
                if (remove & PM_REMOVE) pend.erase(it);
                if (out) *out = m;
                return true;
            }
            MSG in;
            if (!NextInputMessage(in)) break;
            pend.push_back(in);
        }
        // Input handling may post (WM_MOUSELEAVE); those come before paint and timers.
        if (s.Posted.size() > postedBefore) goto again;
    }
    // Quit is seen only by a null or -1 window filter.
    if (s.QuitPosted && (!hwnd || hwnd == reinterpret_cast<HWND>(-1)) && InRange(WM_QUIT, lo, hi)) {
        m = MSG{nullptr, WM_QUIT, WPARAM(s.QuitCode), 0, GetTickCount(), s.CursorPos};
        if (remove & PM_REMOVE) s.QuitPosted = false;
        if (out) *out = m;
        return true;
    }
    HWND winFilter = hwnd == reinterpret_cast<HWND>(-1) ? nullptr : hwnd;
    // A filter of -1 gets no paint messages.
    if (hwnd != reinterpret_cast<HWND>(-1) && InRange(WM_PAINT, lo, hi) &&
        NextPaintMessage(m, winFilter)) {
        if (out) *out = m;
        return true;
    }
    // With a filter of -1, winFilter is null, so timers of every window are eligible.
    if (InRange(WM_TIMER, lo, hi) && NextTimerMessage(m, winFilter, remove & PM_REMOVE)) {
        if (out) *out = m;
        s.MessageTime = m.time;
        return true;
    }
    return false;
}

// Returns 0 for WM_QUIT, 1 for any other message, and -1 if the backend wait fails. The wait lasts
// until the nearest timer is due. For example, a timer due in 250 ms gives a wait of 250, an
// overdue one 0, and no timers UINT32_MAX.
int GetMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
    for (;;) {
        if (PeekMessage(msg, hwnd, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? 0 : 1;
        uint32_t wait = UINT32_MAX;
        uint64_t now = GetTickCount64();
        for (const TTimer& t : Sys().Timers)
            wait = uint32_t(std::min<uint64_t>(wait, t.Due > now ? t.Due - now : 0));
        if (!Back().WaitForInput(wait)) return -1;
    }
}

// Only key-down messages make characters. With Ctrl, letters give control codes (Ctrl+C gives 3).
// Shift gives capitals and the table's symbols for digits, so '1' gives '!'. Enter becomes '\r',
// and Space, Backspace, Tab and Escape keep their own codes.
bool TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
    const uint8_t* k = Sys().KeyState;
    bool shift = k[VK_SHIFT] & 0x80;
    bool ctrl = k[VK_CONTROL] & 0x80;
    int vk = int(msg->wParam);
    int ch = 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            ch = vk - 'A' + 1;
        else
            ch = shift ? vk : vk - 'A' + 'a';
    } else if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        ch = shift ? shifted[vk - '0'] : vk;
    } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB ||
               vk == VK_ESCAPE) {
        ch = vk == VK_RETURN ? '\r' : vk;
    }
    if (!ch) return false;
    // Printable text from a backend that types it (layouts, dead keys, input methods) comes as
    // its own characters; making it here again would type every letter twice.
    if (msg->message == WM_KEYDOWN && ch >= 0x20 && Backend().DeliversText()) return false;
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character is appended to the posted queue, so it comes after anything already posted.
    Sys().Posted.push_back(MSG{msg->hwnd, charMsg, WPARAM(ch), msg->lParam, msg->time, msg->pt});
    return true;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A WM_TIMER whose lParam holds a callback calls that callback instead of a window procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (msg->hwnd && !Win(msg->hwnd)) return 0;
        // The callback runs only while its timer still exists.
        bool alive = false;
        for (const TTimer& t : Sys().Timers)
            if (t.Window == msg->hwnd && t.Id == msg->wParam && t.Proc == proc) alive = true;
        if (alive) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    // Messages with no window, or whose window is gone, are not dispatched and give 0.
    TWindow* w = Win(msg->hwnd);
    if (!w) return 0;
    Sys().MessageTime = msg->time;
    return w->WndProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Names compare case-insensitively, using ASCII upper case. The same name always gives the same
// number. A null or empty name gives 0, and so does any new name once numbers pass 0xFFFF.
UINT RegisterWindowMessage(const char* name) {
    if (!name || !*name) return 0;
    std::string key = name;
    for (char& c : key)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    auto& m = Sys().RegisteredMessages;
    if (auto it = m.find(key); it != m.end()) return it->second;
    UINT& next = Sys().NextAtom;
    if (next >= 0xCB59 && next <= 0xCB5B) next = 0xCB5C;
    if (next > 0xFFFF) return 0;
    m[key] = next;
    return next++;
}

// The time of the last message taken from the queue or dispatched, or of the last input event
// converted.
DWORD GetMessageTime() {
    return Sys().MessageTime;
}

} // namespace win
