// Mouse capture, activation and focus, the window under a point, mouse-leave tracking, the
// cursor and the key state.
#include "platform/win/Internal.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace win {
namespace detail {

// Converts the screen point to window coordinates and hits only where the composed pixel has
// non-zero alpha. Fully transparent parts of a layered window therefore let the point through to
// what lies below.
bool LayeredPixelHit(TWindow& w, POINT screen) {
    RECT r = ScreenWindowRect(w);
    return gfx::AlphaComponent(ComposedPixel(w, screen.X - r.Left, screen.Y - r.Top)) != 0;
}

namespace {

// Walks the list in order, and the first window that takes the point wins. For top-level windows,
// click-through and layered alpha are tested. For children, a disabled child leaves the point to
// its parent.
HWND FindIn(const std::vector<HWND>& list, POINT pt, const std::set<HWND>& excluded, bool top) {
    for (HWND h : list) {
        TWindow* w = Win(h);
        if (!w || !w->Visible() || w->Minimized()) continue;
        RECT r = ScreenWindowRect(*w);
        if (!r.Contains(pt)) continue;
        if (top) {
            if (w->ExStyle & WS_EX_TRANSPARENT) continue; // click-through
            if ((w->ExStyle & WS_EX_LAYERED) && !LayeredPixelHit(*w, pt)) continue;
        } else if (w->Style & WS_DISABLED) {
            continue; // the point belongs to the parent
        }
        if (w->WindowRgn && !w->WindowRgn->Contains({pt.X - r.Left, pt.Y - r.Top})) continue;
        // Descends into children only inside the client area, so points in the non-client area
        // stay with the window itself.
        if (ScreenClientRect(*w).Contains(pt))
            if (HWND c = FindIn(w->Children, pt, excluded, false)) return c;
        // Exclusion is tested after the children. A window whose WM_NCHITTEST answered
        // HTTRANSPARENT still hands client-area points to its children; only the window itself is
        // skipped, and the search goes on below it.
        if (excluded.count(h)) continue;
        return h;
    }
    return nullptr;
}

} // namespace

// Each round finds a candidate and asks it for its hit code. If the answer is HTTRANSPARENT, or
// the handler destroyed the window, that window is excluded and the search restarts on a fresh
// copy of TopLevels. The loop ends because every round either returns or excludes one more window.
HWND WindowFromPointEx(POINT pt, LRESULT* hitOut) {
    std::set<HWND> excluded;
    for (;;) {
        std::vector<HWND> tops = Sys().TopLevels;
        HWND h = FindIn(tops, pt, excluded, true);
        if (!h) return nullptr;
        LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(pt.X, pt.Y));
        if (!Win(h) || hit == HTTRANSPARENT) {
            excluded.insert(h);
            continue;
        }
        if (hitOut) *hitOut = hit;
        return h;
    }
}

void ActivateWindow(HWND hwnd, WORD how) {
    TSystem& s = Sys();
    if (hwnd == s.Active) return;
    if (hwnd && !Win(hwnd)) return;
    // The old window receives deactivation messages only if it is still alive.
    HWND old = s.Active && Win(s.Active) ? s.Active : nullptr;
    // Set before any message is sent, so handlers already see the new active window.
    s.Active = hwnd;
    if (hwnd) {
        // An activated window comes to the top of its band, unless only windows it owns lie
        // above it there.
        TWindow* w = Win(hwnd);
        bool raise = false;
        // Walks the windows above hwnd and stops at the first one with a different WS_EX_TOPMOST
        // bit. Example: a dialog owned by window M lies above M, so activating M does not raise M
        // over its own dialog.
        for (HWND h = GetWindow(hwnd, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
            TWindow* p = Win(h);
            if (!p || ((p->ExStyle ^ w->ExStyle) & WS_EX_TOPMOST)) break;
            if (GetAncestor(h, GA_ROOTOWNER) != GetAncestor(hwnd, GA_ROOTOWNER) || !p->Owner)
                raise = true;
            else {
                HWND o = p->Owner;
                while (o && o != hwnd)
                    o = Win(o) ? Win(o)->Owner : nullptr;
                if (!o) raise = true;
            }
        }
        // SWP_NOACTIVATE keeps SetWindowPos from starting activation again.
        if (raise)
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // The old window is told first. lParam names the new window, and the high word of wParam says
    // whether the old window is minimized.
    if (old) {
        SendMessage(old, WM_NCACTIVATE, 0, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                    reinterpret_cast<LPARAM>(hwnd));
    }
    // Rechecked because the old window's handlers may have destroyed hwnd or activated another
    // window, and that newer activation already sent its own messages.
    if (hwnd && Win(hwnd) && s.Active == hwnd) {
        SendMessage(hwnd, WM_NCACTIVATE, 1, 0);
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0),
                    reinterpret_cast<LPARAM>(old));
    }
    // Focus never stays in a window that is no longer active.
    if (s.Focus && s.Active != GetAncestor(s.Focus, GA_ROOT)) {
        HWND f = s.Focus;
        // Cleared before WM_KILLFOCUS, whose wParam of 0 names no successor.
        s.Focus = nullptr;
        SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
}

// Prefers the leaving window's owner, then the first eligible window in TopLevels order. If none
// qualifies, ActivateWindow(nullptr) leaves nothing active.
void ActivateNextAfter(HWND leaving) {
    TWindow* lw = Win(leaving);
    auto eligible = [&](HWND h) {
        TWindow* w = Win(h);
        return w && h != leaving && !w->Destroying && w->Visible() && !w->Minimized() &&
               !(w->Style & WS_DISABLED) && !(w->ExStyle & WS_EX_NOACTIVATE);
    };
    HWND next = nullptr;
    if (lw && lw->Owner && eligible(lw->Owner)) next = lw->Owner;
    if (!next)
        for (HWND h : Sys().TopLevels)
            if (eligible(h)) {
                next = h;
                break;
            }
    ActivateWindow(next, WA_ACTIVE);
}

// Drops every system-wide reference to the handle without sending messages, and frees the regions
// the window owned.
void WindowGone(TWindow& w) {
    TSystem& s = Sys();
    HWND h = w.Handle;
    if (s.Active == h) s.Active = nullptr;
    if (s.Focus == h) s.Focus = nullptr;
    if (s.Capture == h) s.Capture = nullptr;
    if (s.MouseWindow == h) s.MouseWindow = nullptr;
    if (s.LastClickWindow == h) s.LastClickWindow = nullptr;
    if (s.ClipboardOwner == h) s.ClipboardOwner = nullptr;
    for (auto it = s.OwnedRegions.begin(); it != s.OwnedRegions.end();) {
        if (it->second == h) {
            s.Regions.erase(it->first);
            it = s.OwnedRegions.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace detail

using namespace detail;

// The previous capture window is told of the loss, with lParam naming the new one. Setting the
// same window again sends nothing.
HWND SetCapture(HWND hwnd) {
    if (!Win(hwnd)) return nullptr;
    TSystem& s = Sys();
    HWND old = s.Capture;
    s.Capture = hwnd;
    if (old && old != hwnd && Win(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

bool ReleaseCapture() {
    TSystem& s = Sys();
    HWND old = s.Capture;
    if (!old) return true;
    s.Capture = nullptr;
    if (Win(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() {
    return Win(Sys().Capture) ? Sys().Capture : nullptr;
}

// A null hwnd just takes focus away and sends WM_KILLFOCUS to the old focus window.
HWND SetFocus(HWND hwnd) {
    TSystem& s = Sys();
    HWND old = s.Focus && Win(s.Focus) ? s.Focus : nullptr;
    if (!hwnd) {
        s.Focus = nullptr;
        if (old) SendMessage(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    TWindow* w = Win(hwnd);
    // Neither a disabled window nor a child with a disabled ancestor in its parent chain can take
    // focus. These cases return null and leave the focus as it was.
    if (!w || (w->Style & WS_DISABLED)) return nullptr;
    for (TWindow* p = w; p && p->IsChild(); p = Win(p->Parent))
        if (Win(p->Parent) && (Win(p->Parent)->Style & WS_DISABLED)) return nullptr;
    // Focusing into an inactive top-level window activates it first. Activation can kill the focus
    // or destroy hwnd, so old is read again afterwards.
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top != s.Active) {
        ActivateWindow(top, WA_ACTIVE);
        if (!Win(hwnd)) return nullptr;
        old = s.Focus && Win(s.Focus) ? s.Focus : nullptr;
    }
    if (old == hwnd) return old;
    s.Focus = hwnd;
    if (old) SendMessage(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    // Rechecked in case the WM_KILLFOCUS handler moved the focus elsewhere or destroyed hwnd.
    if (s.Focus == hwnd && Win(hwnd)) SendMessage(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

HWND GetFocus() {
    return Win(Sys().Focus) ? Sys().Focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild()) return nullptr;
    HWND old = GetActiveWindow();
    ActivateWindow(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    return Win(Sys().Active) ? Sys().Active : nullptr;
}

HWND GetForegroundWindow() {
    return GetActiveWindow();
}

// Returns true when a window was active before the call, or when hwnd is active afterwards.
bool SetForegroundWindow(HWND hwnd) {
    return SetActiveWindow(hwnd) != nullptr || GetActiveWindow() == hwnd;
}

bool TrackMouseEvent(TRACKMOUSEEVENT* tme) {
    // Only leave tracking is offered; a request for anything else fails.
    if (!tme || (tme->dwFlags & ~(TME_LEAVE | TME_NONCLIENT | TME_QUERY | TME_CANCEL)))
        return false;
    TSystem& s = Sys();
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = 0;
        tme->hwndTrack = nullptr;
        // Reports a tracking window, namely the last one with a tracking flag met while iterating
        // Windows.
        for (auto& [h, w] : s.Windows)
            if (w->TrackFlags) {
                tme->dwFlags =
                    (w->TrackFlags & TME_NONCLIENT) ? (TME_LEAVE | TME_NONCLIENT) : TME_LEAVE;
                tme->hwndTrack = w->Handle;
            }
        return true;
    }
    TWindow* w = Win(tme->hwndTrack);
    if (!w) return false;
    // Client and non-client leave tracking are separate bits on each window; each request acts on
    // one of them.
    DWORD bit = (tme->dwFlags & TME_NONCLIENT) ? TME_NONCLIENT : TME_LEAVE;
    if (tme->dwFlags & TME_CANCEL) {
        w->TrackFlags &= ~bit;
        return true;
    }
    if (!(tme->dwFlags & TME_LEAVE)) return true;
    // Inside means the mouse is over this window in the matching area: HTCLIENT for plain leave
    // tracking, anything else for non-client tracking. Example: with the mouse over the title bar,
    // a plain leave request gets WM_MOUSELEAVE posted at once.
    bool inClient = s.MouseHit == HTCLIENT;
    bool inside = s.MouseWindow == tme->hwndTrack && (bit == TME_LEAVE ? inClient : !inClient);
    if (!inside) {
        // Already outside: the leave is reported at once.
        PostMessage(tme->hwndTrack, bit == TME_LEAVE ? WM_MOUSELEAVE : WM_NCMOUSELEAVE, 0, 0);
        return true;
    }
    w->TrackFlags |= bit;
    return true;
}

bool GetCursorPos(POINT* pt) {
    if (!pt) return false;
    *pt = Sys().CursorPos;
    return true;
}

// Moves the stored position and the backend's cursor; no mouse message is generated here.
bool SetCursorPos(int x, int y) {
    Sys().CursorPos = {x, y};
    Back().WarpCursor({x, y});
    return true;
}

namespace {

struct TCursorId {
    int Id;
    TCursorShape Shape;
};
// Standard cursor identities and the backend shapes they show. LoadCursor hands back the identity
// itself as the handle.
constexpr TCursorId kCursors[] = {
    {IDC_ARROW, TCursorShape::Arrow},
    {IDC_IBEAM, TCursorShape::IBeam},
    {IDC_WAIT, TCursorShape::Wait},
    {IDC_CROSS, TCursorShape::Cross},
    {IDC_UPARROW, TCursorShape::UpArrow},
    {IDC_SIZENWSE, TCursorShape::SizeNWSE},
    {IDC_SIZENESW, TCursorShape::SizeNESW},
    {IDC_SIZEWE, TCursorShape::SizeWE},
    {IDC_SIZENS, TCursorShape::SizeNS},
    {IDC_SIZEALL, TCursorShape::SizeAll},
    {IDC_NO, TCursorShape::No},
    {IDC_HAND, TCursorShape::Hand},
    {IDC_APPSTARTING, TCursorShape::AppStarting},
    {IDC_HELP, TCursorShape::Help},
};

} // namespace

HCURSOR LoadCursor(HINSTANCE, int id) {
    for (const TCursorId& c : kCursors)
        if (c.Id == id) return reinterpret_cast<HCURSOR>(uintptr_t(id));
    return nullptr;
}

namespace {

struct TCustomCursor {
    gfx::TBitmap32 Image;
    POINT Hot;
};

// Colour cursors by handle value. Like classes, they belong to the process and outlive a
// desktop reset; handles are never reused.
std::map<uintptr_t, std::unique_ptr<TCustomCursor>>& CustomCursors() {
    static std::map<uintptr_t, std::unique_ptr<TCustomCursor>> m;
    return m;
}

// Far above the standard identities.
uintptr_t gNextCursor = 0x100000;

} // namespace

// Example: a 32 by 32 image with hot spot (40,-3) gets (31,0). Handles come from an increasing
// counter, so they are never reused.
HCURSOR CreateCursorFromBitmap(const gfx::TBitmap32& image, int hotX, int hotY) {
    int w = image.Width(), h = image.Height();
    if (w <= 0 || h <= 0 || w > kMaxCursorSide || h > kMaxCursorSide) return nullptr;
    auto c = std::make_unique<TCustomCursor>();
    c->Image.Assign(image);
    c->Hot = {std::clamp(hotX, 0, w - 1), std::clamp(hotY, 0, h - 1)};
    uintptr_t id = gNextCursor++;
    CustomCursors()[id] = std::move(c);
    return reinterpret_cast<HCURSOR>(id);
}

// A cursor in use is replaced by the arrow first, so Sys().Cursor never keeps a destroyed handle.
// The backend is told only while one is installed.
bool DestroyCursor(HCURSOR cursor) {
    auto& m = CustomCursors();
    auto it = m.find(reinterpret_cast<uintptr_t>(cursor));
    if (it == m.end()) return false;
    if (Sys().Cursor == cursor) SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (BackendInstalled()) Back().CustomCursorDestroyed(it->first);
    m.erase(it);
    return true;
}

bool GetCursorImage(HCURSOR cursor, gfx::TBitmap32& image, POINT& hotSpot) {
    auto& m = CustomCursors();
    auto it = m.find(reinterpret_cast<uintptr_t>(cursor));
    if (it == m.end()) return false;
    image.Assign(it->second->Image);
    hotSpot = it->second->Hot;
    return true;
}

// The handle is always stored. The backend hears of it only when it is a standard identity or a
// live colour cursor; any other value, such as null, changes nothing on screen.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = Sys().Cursor;
    Sys().Cursor = cursor;
    uintptr_t v = reinterpret_cast<uintptr_t>(cursor);
    for (const TCursorId& c : kCursors)
        if (v == uintptr_t(c.Id)) Back().SetCursorShape(c.Shape);
    auto& m = CustomCursors();
    if (auto it = m.find(v); it != m.end())
        Back().SetCustomCursor(v, it->second->Image, it->second->Hot);
    return old;
}

HCURSOR GetCursor() {
    return Sys().Cursor;
}

// Bit 0x80 of the state byte means down and becomes the sign bit 0x8000; bit 1 is the toggle.
// Example: a byte of 0x81 gives 0x8001. Only the low byte of vk is used.
int16_t GetKeyState(int vk) {
    uint8_t k = Sys().KeyState[vk & 0xFF];
    return int16_t(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// Reports only the down bit; there is no toggle.
int16_t GetAsyncKeyState(int vk) {
    return int16_t((Sys().AsyncKeyState[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

UINT GetDoubleClickTime() {
    return 500;
}

} // namespace win
