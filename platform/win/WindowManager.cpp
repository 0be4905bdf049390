// Window classes, windows, their styles and texts, geometry, z-order, SetWindowPos and the
// window states of ShowWindow.
#include "platform/win/HeadlessBackend.h"
#include "platform/win/Internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

namespace win {
namespace detail {

// Returns the one process-wide state object, built on first use. Windows, classes, the top-level
// z-order list, focus, capture, the active window and pending defer batches all live here, and
// every function below reaches them through this call.
TSystem& Sys() {
    static TSystem sys;
    return sys;
}

// Creates a headless backend the first time one is needed if none has been installed. Surface
// notifications below can then always be sent without a setup step.
TBackend& Back() {
    TSystem& s = Sys();
    if (!s.Backend) s.Backend = std::make_unique<THeadlessBackend>();
    return *s.Backend;
}

// Hands out the current counter and advances it by 4, so handles never repeat. For example, if the
// counter holds 8, this returns 8 and the next call returns 12. Window handles and defer-batch
// handles draw from the same counter, so they never collide.
uintptr_t NewHandle() {
    uintptr_t h = Sys().NextHandle;
    Sys().NextHandle += 4;
    return h;
}

// Returns a raw pointer, or null for a handle that is unknown or already erased. Callers re-run
// this after each SendMessage, because a window procedure may destroy the window and make earlier
// pointers dangle.
TWindow* Win(HWND hwnd) {
    auto& m = Sys().Windows;
    auto it = m.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == m.end() ? nullptr : it->second.get();
}

// The shared pointer keeps the TWindow object alive for the caller even if DestroyWindow erases it
// from the map during a message.
std::shared_ptr<TWindow> WinRef(HWND hwnd) {
    auto& m = Sys().Windows;
    auto it = m.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == m.end() ? nullptr : it->second;
}

// Climbs the parent chain until it reaches a window that is not a child. If a parent handle no
// longer resolves, the result is null.
TWindow* TopLevelOf(TWindow* w) {
    while (w && w->IsChild())
        w = Win(w->Parent);
    return w;
}

namespace {
// `r`, held in the coordinates of w's parent's client area (the screen for top-level windows),
// in screen coordinates.
RECT ToScreen(const TWindow& w, RECT r) {
    // Only one level is added here. ScreenClientRect(*p) itself calls ToScreen on the parent, so
    // the offsets add up through every ancestor. For example, a child rect at (10,10) inside a
    // parent whose client area is at screen (100,50) becomes (110,60).
    if (w.IsChild())
        if (TWindow* p = Win(w.Parent)) {
            RECT pc = ScreenClientRect(*p);
            r.Offset(pc.Left, pc.Top);
        }
    return r;
}
} // namespace

RECT ScreenWindowRect(const TWindow& w) {
    return ToScreen(w, w.WindowRect);
}

RECT ScreenClientRect(const TWindow& w) {
    return ToScreen(w, w.ClientRect);
}

// Gives the window rect in the coordinates of its top-level window's surface bitmap, whose origin
// is that top-level window's outer corner. A top-level window therefore always gets a rect at
// (0,0).
RECT SurfaceRect(const TWindow& w) {
    TWindow* top = TopLevelOf(const_cast<TWindow*>(&w));
    RECT r = ScreenWindowRect(w);
    RECT t = ScreenWindowRect(*top);
    r.Offset(-t.Left, -t.Top);
    return r;
}

// Same as SurfaceRect but for the client area. For a top-level window, this is the client's offset
// inside its own frame.
RECT SurfaceClientRect(const TWindow& w) {
    TWindow* top = TopLevelOf(const_cast<TWindow*>(&w));
    RECT r = ScreenClientRect(w);
    RECT t = ScreenWindowRect(*top);
    r.Offset(-t.Left, -t.Top);
    return r;
}

// True only if the window and every parent up to its top-level window carry WS_VISIBLE. Owners are
// not consulted.
bool IsVisibleChain(const TWindow& w) {
    const TWindow* p = &w;
    while (p) {
        if (!p->Visible()) return false;
        p = p->IsChild() ? Win(p->Parent) : nullptr;
    }
    return true;
}

// The border width is chosen by precedence: thick frame first, then dialog frame, then thin
// border. A caption height is added only when every bit of WS_CAPTION is set. The extended-style
// argument is ignored.
TFrameMetrics DefaultFrame(DWORD style, DWORD) {
    TFrameMetrics m;
    if (style & WS_THICKFRAME)
        m.Border = GetSystemMetrics(SM_CXFRAME);
    else if (style & WS_DLGFRAME)
        m.Border = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        m.Border = GetSystemMetrics(SM_CXBORDER);
    if ((style & WS_CAPTION) == WS_CAPTION) m.Caption = GetSystemMetrics(SM_CYCAPTION);
    return m;
}

// Only top-level windows own a surface; children draw into their top-level window's surface. A
// minimised window gets a 0×0 surface.
void ResizeSurface(TWindow& w) {
    if (w.IsChild()) return;
    int cw = w.Minimized() ? 0 : w.WindowRect.Width();
    int ch = w.Minimized() ? 0 : w.WindowRect.Height();
    // A window too large for an image keeps no pixels: it shows nothing and paints nowhere.
    if (int64_t(cw) * ch > gfx::TBitmap32::kMaxPixels) cw = ch = 0;
    if (!w.Surface) w.Surface = std::make_unique<gfx::TBitmap32>();
    // An unchanged size returns early, so the painted pixels are kept and no copy is made.
    if (w.Surface->Width() == cw && w.Surface->Height() == ch) return;
    // Keep what was painted where it still fits; the rest is invalid anyway.
    gfx::TBitmap32 old;
    // The old pixels are copied aside before SetSize so that the still-fitting top-left part can
    // be copied back. For example, going from 800×600 to 640×700 keeps the 640×600 corner.
    old.Assign(*w.Surface);
    w.Surface->SetSize(cw, ch);
    // Source and destination rects are the same size, so the stretch is a 1:1 copy.
    gfx::StretchCopy(*w.Surface,
                     gfx::Rect(0, 0, std::min(cw, old.Width()), std::min(ch, old.Height())), old,
                     gfx::Rect(0, 0, std::min(cw, old.Width()), std::min(ch, old.Height())));
}

namespace {

// A null string yields an empty one. The cast to unsigned char keeps std::toupper defined for
// characters with the high bit set.
std::string Upper(const char* s) {
    std::string r = s ? s : "";
    for (char& c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// A linear, case-insensitive search, so "button" and "BUTTON" name the same class. Each class name
// is upper-cased again on every call.
std::shared_ptr<TWndClass> FindClass(const char* name) {
    std::string u = Upper(name);
    for (auto& c : Sys().Classes)
        if (Upper(c->Name.c_str()) == u) return c;
    return nullptr;
}

// For a child, this is its parent's Children list; otherwise, and also when the parent no longer
// resolves, it is the global top-level list. In both lists, index 0 is the top of the z-order.
std::vector<HWND>& SiblingList(TWindow& w) {
    if (w.IsChild())
        if (TWindow* p = Win(w.Parent)) return p->Children;
    return Sys().TopLevels;
}

// Unknown handles count as not topmost.
bool IsTopmost(HWND h) {
    TWindow* w = Win(h);
    return w && (w->ExStyle & WS_EX_TOPMOST);
}

// Erases every occurrence of the handle, not just the first.
void RemoveFromList(std::vector<HWND>& list, HWND h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Places a window in its sibling list after `after` (HWND_TOP/BOTTOM/TOPMOST/NOTOPMOST or a
// sibling), keeping top-level windows inside their band and owned windows above owners.
void ZInsert(TWindow& w, HWND after) {
    // The window is taken out first, so the positions below are computed as if it were absent and
    // it can never appear twice.
    std::vector<HWND>& list = SiblingList(w);
    RemoveFromList(list, w.Handle);
    // For top-level windows, HWND_TOPMOST and HWND_NOTOPMOST set or clear the style bit and then
    // act as HWND_TOP. For children, they act only as HWND_TOP.
    if (!w.IsChild()) {
        if (after == HWND_TOPMOST) {
            w.ExStyle |= WS_EX_TOPMOST;
            after = HWND_TOP;
        } else if (after == HWND_NOTOPMOST) {
            w.ExStyle &= ~WS_EX_TOPMOST;
            after = HWND_TOP;
        }
    } else if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        after = HWND_TOP;
    }
    bool topmost = !w.IsChild() && (w.ExStyle & WS_EX_TOPMOST);
    // The band: [bandBegin, bandEnd) holds the windows of the same topmost kind.
    size_t bandBegin = 0, bandEnd = list.size();
    if (!w.IsChild()) {
        // Topmost windows are expected to form a leading run of the list. For example, with [T1,
        // T2, N1, N2], firstNormal is 2: a topmost window's band is [0,2) and a normal window's
        // band is [2,4).
        size_t firstNormal = 0;
        while (firstNormal < list.size() && IsTopmost(list[firstNormal]))
            ++firstNormal;
        bandBegin = topmost ? 0 : firstNormal;
        bandEnd = topmost ? firstNormal : list.size();
    }
    size_t pos;
    if (after == HWND_TOP)
        pos = bandBegin;
    else if (after == HWND_BOTTOM)
        pos = bandEnd;
    else {
        // "After" a sibling means directly below it, at that sibling's index + 1. A sibling not in
        // the list sends the window to the top of its band, and the clamp keeps it inside the
        // band. For example, a normal window placed after T1 (index 0) gets pos 1, which is
        // clamped to 2.
        auto it = std::find(list.begin(), list.end(), after);
        pos = it == list.end() ? bandBegin : size_t(it - list.begin()) + 1;
        pos = std::clamp(pos, bandBegin, bandEnd);
    }
    // An owned window never goes below its owner.
    if (!w.IsChild() && w.Owner) {
        // Taking the smaller index puts the window just above its owner whenever the requested
        // spot was lower.
        auto it = std::find(list.begin(), list.end(), w.Owner);
        if (it != list.end()) pos = std::min(pos, size_t(it - list.begin()));
    }
    list.insert(list.begin() + long(pos), w.Handle);
    // Its owned windows stay above it, in their order.
    if (!w.IsChild()) {
        // Owned windows are gathered in their current list order. Each one found below its owner
        // is moved to just above the owner. Inserting every one at the owner's index keeps their
        // relative order: owned A above B ends as [A, B, owner]. An owned topmost window of a
        // non-topmost owner goes to the very front instead.
        std::vector<HWND> owned;
        for (HWND h : list)
            if (TWindow* o = Win(h); o && o->Owner == w.Handle) owned.push_back(h);
        for (HWND h : owned) {
            auto me = std::find(list.begin(), list.end(), w.Handle);
            auto oi = std::find(list.begin(), list.end(), h);
            if (oi > me) {
                list.erase(oi);
                me = std::find(list.begin(), list.end(), w.Handle);
                bool ownedTop = IsTopmost(h);
                size_t at = size_t(me - list.begin());
                if (!ownedTop || topmost)
                    list.insert(list.begin() + long(at), h);
                else
                    list.insert(list.begin(), h);
            }
        }
    }
}

// Fills defaults, then lets the window procedure change them in place; callers read mmi after the
// call. ptMaxPosition is relative to the monitor bounds and is pushed out by the thick-frame
// border so the frame falls outside the work area. For example, with work area equal to bounds
// (0,0)-(1920,1040) and border 4, the result is position (-4,-4) and size 1928×1048. ptReserved
// receives the window's current screen corner.
LRESULT SendMinMax(TWindow& w, MINMAXINFO& mmi) {
    RECT wr = ScreenWindowRect(w);
    TMonitorDesc mon = MonitorOfRect(wr);
    TFrameMetrics f = DefaultFrame(w.Style, w.ExStyle);
    int b = (w.Style & WS_THICKFRAME) ? f.Border : 0;
    mmi.ptReserved = {wr.Left, wr.Top};
    mmi.ptMaxPosition = {mon.WorkArea.Left - mon.Bounds.Left - b,
                         mon.WorkArea.Top - mon.Bounds.Top - b};
    mmi.ptMaxSize = {mon.WorkArea.Width() + 2 * b, mon.WorkArea.Height() + 2 * b};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    return SendMessage(w.Handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
}

} // namespace

// Whether size clamping by WM_GETMINMAXINFO applies to a window.
bool TracksMinMax(const TWindow& w) {
    // True for thick-framed windows and for windows that are neither popup nor child.
    return (w.Style & WS_THICKFRAME) || !(w.Style & (WS_POPUP | WS_CHILD));
}

// The upper bound is raised to at least the minimum, because std::clamp requires lo <= hi. For
// example, a min of 136 with a max of 100 forces the value to 136.
void ClampTrackSize(TWindow& w, int& cx, int& cy) {
    MINMAXINFO mmi;
    SendMinMax(w, mmi);
    cx = std::clamp(cx, mmi.ptMinTrackSize.X, std::max(mmi.ptMinTrackSize.X, mmi.ptMaxTrackSize.X));
    cy = std::clamp(cy, mmi.ptMinTrackSize.Y, std::max(mmi.ptMinTrackSize.Y, mmi.ptMaxTrackSize.Y));
}

// The core of SetWindowPos, also used for the state changes of ShowWindow (whose flags carry
// SWP_STATECHANGED); a minimised window gets an empty client area without WM_NCCALCSIZE.
bool SetWindowPosImpl(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    // A window being destroyed accepts only a hide request; DestroyWindow relies on this to hide
    // it.
    auto ref = WinRef(hwnd);
    if (!ref || (ref->Destroying && !(flags & SWP_HIDEWINDOW))) return false;
    TWindow& w = *ref;
    // When both are given, hide wins over show.
    if (flags & SWP_HIDEWINDOW) flags &= ~SWP_SHOWWINDOW;
    // Showing an already visible window is dropped, except for state changes from ShowWindow,
    // which keep the flag.
    if (w.Visible() && (flags & SWP_SHOWWINDOW) && !(flags & SWP_STATECHANGED))
        flags &= ~SWP_SHOWWINDOW; // nothing to show
    if (!w.Visible() && (flags & SWP_HIDEWINDOW)) flags &= ~SWP_HIDEWINDOW;
    WINDOWPOS wp{hwnd, after, ClampCoord(x), ClampCoord(y), cx, cy, flags};
    // With NOMOVE or NOSIZE, the current values are written into wp so WM_WINDOWPOSCHANGING sees
    // the placement that will actually be used.
    if (flags & SWP_NOMOVE) {
        wp.x = w.WindowRect.Left;
        wp.y = w.WindowRect.Top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w.WindowRect.Width();
        wp.cy = w.WindowRect.Height();
    }
    // A null insert-after tells the handler the z-order is not being changed.
    if (flags & SWP_NOZORDER) wp.hwndInsertAfter = nullptr;
    // Sizes are kept within [0, kMaxWindowSide]; a negative size becomes 0.
    wp.cx = std::clamp(wp.cx, 0, kMaxWindowSide);
    wp.cy = std::clamp(wp.cy, 0, kMaxWindowSide);
    // The handler may write anything into wp. Afterwards, the handle is restored and every
    // coordinate is clamped again, and the call fails if the handler destroyed the window.
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!Win(hwnd)) return false;
        wp.hwnd = hwnd;
        wp.x = ClampCoord(wp.x);
        wp.y = ClampCoord(wp.y);
        wp.cx = std::clamp(wp.cx, 0, kMaxWindowSide);
        wp.cy = std::clamp(wp.cy, 0, kMaxWindowSide);
    }
    // From here on, the flags come from wp, so a handler that adds NOMOVE, NOSIZE or NOZORDER is
    // obeyed.
    flags = wp.flags;
    RECT oldWindow = w.WindowRect, oldClient = w.ClientRect;
    RECT newWindow = gfx::Bounds(wp.x, wp.y, wp.cx, wp.cy);
    if (flags & SWP_NOMOVE) newWindow = gfx::Bounds(oldWindow.Left, oldWindow.Top, wp.cx, wp.cy);
    if (flags & SWP_NOSIZE)
        newWindow =
            gfx::Bounds(newWindow.Left, newWindow.Top, oldWindow.Width(), oldWindow.Height());
    bool moved = newWindow.TopLeft() != oldWindow.TopLeft();
    bool sized = newWindow.Width() != oldWindow.Width() || newWindow.Height() != oldWindow.Height();
    // By default, the client rect moves with the window without being recalculated. For example, a
    // window moved by (+10,+5) gets its client rect offset by the same amount.
    RECT newClient = oldClient;
    newClient.Offset(newWindow.Left - oldWindow.Left, newWindow.Top - oldWindow.Top);
    // WM_NCCALCSIZE is sent only when geometry or the frame changes. rgrc[0] holds the new window
    // rect, rgrc[1] the old window rect and rgrc[2] the old client rect. The handler returns the
    // new client rect in rgrc[0], and an inverted result collapses to an empty rect.
    if (moved || sized || (flags & SWP_FRAMECHANGED)) {
        // A minimised window gets an empty client rect at its top-left, with no message sent.
        if (w.Minimized()) {
            newClient = {newWindow.Left, newWindow.Top, newWindow.Left, newWindow.Top};
        } else {
            NCCALCSIZE_PARAMS p;
            p.rgrc[0] = newWindow;
            p.rgrc[1] = oldWindow;
            p.rgrc[2] = oldClient;
            p.lppos = &wp;
            SendMessage(hwnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
            if (!Win(hwnd)) return false;
            newClient = p.rgrc[0];
            if (newClient.Right < newClient.Left) newClient.Right = newClient.Left;
            if (newClient.Bottom < newClient.Top) newClient.Bottom = newClient.Top;
        }
    }
    // These two flags are computed here only for WM_WINDOWPOSCHANGED receivers; the public
    // SetWindowPos strips them from caller input.
    if (newClient.Width() == oldClient.Width() && newClient.Height() == oldClient.Height())
        flags |= SWP_NOCLIENTSIZE;
    if (newClient.TopLeft() == oldClient.TopLeft()) flags |= SWP_NOCLIENTMOVE;

    // A child leaving uncovers its parent.
    TWindow* parent = w.IsChild() ? Win(w.Parent) : nullptr;
    // The parent is invalidated over the old rect, in its client coordinates, while WS_VISIBLE is
    // still set. This happens only if the whole chain was visible, and hiding counts as leaving.
    if (parent && IsVisibleChain(w) && (moved || sized || (flags & SWP_HIDEWINDOW))) {
        TRegion old(oldWindow);
        InvalidateWindow(*parent, &old, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    // The new geometry is stored before the z-order, visibility and surface are updated, because
    // all of these read it.
    w.WindowRect = newWindow;
    w.ClientRect = newClient;
    if (!(flags & SWP_NOZORDER)) ZInsert(w, wp.hwndInsertAfter);
    bool shown = false, hidden = false;
    // shown and hidden record real transitions only, not requests on a window already in that
    // state.
    if (flags & SWP_SHOWWINDOW) {
        shown = !w.Visible();
        w.Style |= WS_VISIBLE;
    }
    if (flags & SWP_HIDEWINDOW) {
        hidden = w.Visible();
        w.Style &= ~WS_VISIBLE;
    }
    // Surface size and backend notifications apply only to top-level windows. ResizeSurface runs
    // after the style and rect are final, because a minimised window's surface shrinks to 0×0.
    if (!w.IsChild()) {
        ResizeSurface(w);
        if (moved || sized) Back().SurfaceBoundsChanged(hwnd, w.WindowRect);
        if (shown || hidden) Back().SurfaceShown(hwnd, w.Visible());
        if (!(flags & SWP_NOZORDER)) Back().ZOrderChanged();
    }
    // Repaint what changed.
    if (!(flags & SWP_NOREDRAW) && IsVisibleChain(w)) {
        // The whole window is redrawn when it was shown, when its frame changed, or when a class
        // redraw flag matches a changed dimension. For example, with CS_HREDRAW, a width change
        // from 300 to 320 redraws everything, but a height-only change does not trigger it through
        // that flag.
        if (shown || (flags & SWP_FRAMECHANGED) || w.Class->Style & (CS_HREDRAW | CS_VREDRAW)) {
            UINT redraw = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
            bool whole =
                shown || (flags & SWP_FRAMECHANGED) ||
                ((w.Class->Style & CS_HREDRAW) && newClient.Width() != oldClient.Width()) ||
                ((w.Class->Style & CS_VREDRAW) && newClient.Height() != oldClient.Height());
            if (whole) InvalidateWindow(w, nullptr, redraw);
        }
        // The fresh region is the new client area minus the old one, both anchored at (0,0).
        // Growing 300×200 to 320×200 leaves the strip x 300..320. The empty region with RDW_FRAME
        // then redraws only the frame, not the client area.
        if (sized) {
            // The newly uncovered parts of the client area and the frame.
            TRegion fresh(gfx::Rect(0, 0, newClient.Width(), newClient.Height()));
            fresh.Subtract(TRegion(gfx::Rect(0, 0, oldClient.Width(), oldClient.Height())));
            if (!fresh.IsEmpty()) InvalidateWindow(w, &fresh, RDW_INVALIDATE | RDW_ERASE);
            TRegion none;
            InvalidateWindow(w, &none, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        }
        // Children have no surface of their own, so a moved, resized or shown child is repainted
        // entirely.
        if (parent && (moved || sized || shown)) {
            InvalidateWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
    // Activation.
    if (!w.IsChild()) {
        if (shown && !(flags & SWP_NOACTIVATE)) ActivateWindow(hwnd, WA_ACTIVE);
        if (hidden && Sys().Active == hwnd) ActivateNextAfter(hwnd);
        if (!Win(hwnd)) return true;
    }
    // Focus is dropped only when the hidden window is a child. Capture is released in both cases.
    if (hidden) {
        if (Sys().Focus && (Sys().Focus == hwnd || IsChild(hwnd, Sys().Focus))) {
            if (w.IsChild()) SetFocus(nullptr);
        }
        if (Sys().Capture == hwnd) ReleaseCapture();
    }
    // WM_WINDOWPOSCHANGED reports the placement the window actually ended with, together with the
    // derived client flags.
    wp.x = w.WindowRect.Left;
    wp.y = w.WindowRect.Top;
    wp.cx = w.WindowRect.Width();
    wp.cy = w.WindowRect.Height();
    wp.flags = flags;
    // The reported insert-after is the sibling directly above the window, or HWND_TOP if the
    // window is first.
    if (!(flags & SWP_NOZORDER)) {
        // Report where the window ended up: after the window now above it.
        auto& list = SiblingList(w);
        auto it = std::find(list.begin(), list.end(), hwnd);
        wp.hwndInsertAfter = (it == list.begin() || it == list.end()) ? HWND_TOP : *(it - 1);
    }
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (moved || sized) CheckWindowDpi(hwnd);
    return true;
}

} // namespace detail

using namespace detail;

// Rejects a missing or empty name, a missing window procedure, and a name already registered under
// any letter case. The atom is a number obtained from RegisterWindowMessage for a prefixed name,
// so a failure there also fails registration.
ATOM RegisterClass(const WNDCLASS& wc) {
    if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc) return 0;
    if (FindClass(wc.lpszClassName)) return 0;
    auto c = std::make_shared<TWndClass>();
    c->Name = wc.lpszClassName;
    c->Style = wc.style;
    c->WndProc = wc.lpfnWndProc;
    c->Cursor = wc.hCursor;
    c->Background = wc.hbrBackground;
    UINT atom = RegisterWindowMessage(("#class:" + c->Name).c_str());
    if (!atom) return 0;
    c->Atom = ATOM(atom);
    Sys().Classes.push_back(c);
    return c->Atom;
}

// Refuses while any window still uses the class. The instance argument is ignored.
bool UnregisterClass(const char* className, HINSTANCE) {
    auto c = FindClass(className);
    if (!c) return false;
    for (auto& [h, w] : Sys().Windows)
        if (w->Class == c) return false; // still in use
    auto& v = Sys().Classes;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    return true;
}

// Copies at most size - 1 characters, always adds a terminator and returns the copied count. For
// example, "Button" with size 4 gives "But" and returns 3.
int GetClassName(HWND hwnd, char* buf, int size) {
    TWindow* w = Win(hwnd);
    if (!w || !buf || size <= 0) return 0;
    int n = std::min(int(w->Class->Name.size()), size - 1);
    std::memcpy(buf, w->Class->Name.data(), size_t(n));
    buf[n] = 0;
    return n;
}

// Unknown indexes return 0.
LONG_PTR GetClassLong(HWND hwnd, int index) {
    TWindow* w = Win(hwnd);
    if (!w) return 0;
    switch (index) {
    case GCL_STYLE:
        return LONG_PTR(w->Class->Style);
    case GCL_HBRBACKGROUND:
        return reinterpret_cast<LONG_PTR>(w->Class->Background);
    case GCL_HCURSOR:
        return reinterpret_cast<LONG_PTR>(w->Class->Cursor);
    }
    return 0;
}

// The class object is shared by every window of that class, so a change here affects all of them.
// The previous value is returned; an unknown index returns 0 and changes nothing.
LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value) {
    TWindow* w = Win(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetClassLong(hwnd, index);
    switch (index) {
    case GCL_STYLE:
        w->Class->Style = UINT(value);
        break;
    case GCL_HBRBACKGROUND:
        w->Class->Background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCL_HCURSOR:
        w->Class->Cursor = reinterpret_cast<HCURSOR>(value);
        break;
    default:
        return 0;
    }
    return old;
}

// Builds the window, registers it and places it in the z-order and backend before any message is
// sent. It then sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE and the parent
// notifications, and finally applies min/max and visible states through ShowWindow. After each
// message, it checks that the window still exists.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, LONG_PTR menuOrId, HINSTANCE,
                    void* param) {
    auto cls = FindClass(className);
    if (!cls) return nullptr;
    // A parent that is unknown or being destroyed fails creation.
    if (parent && (!Win(parent) || Win(parent)->Destroying)) return nullptr;
    if ((style & WS_CHILD) && !parent) return nullptr;
    auto w = std::make_shared<TWindow>();
    w->Handle = reinterpret_cast<HWND>(NewHandle());
    w->Class = cls;
    w->WndProc = cls->WndProc;
    // The visible and min/max bits are stripped here and applied later through ShowWindow, so the
    // usual show and state messages are sent.
    w->Style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->ExStyle = exStyle;
    // For a child, menuOrId becomes its Id. For a top-level window, a given parent becomes the
    // owner, moved up to its root.
    if (style & WS_CHILD) {
        w->Parent = parent;
        w->Id = menuOrId;
    } else if (parent) {
        // A top-level window's "parent" is its owner, and ownership goes to the root.
        w->Owner = GetAncestor(parent, GA_ROOT);
    }
    // Windows that are neither child nor popup always get WS_CLIPSIBLINGS and a caption.
    if (!(style & (WS_CHILD | WS_POPUP))) w->Style |= WS_CLIPSIBLINGS | WS_CAPTION;
    // Defaults come from the first monitor's work area. y is replaced only together with x. For
    // example, a 1920×1040 work area gives a default size of 1440×780.
    if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
        TMonitorDesc m = MonitorList().front();
        if (x == CW_USEDEFAULT) {
            x = m.WorkArea.Left;
            y = m.WorkArea.Top;
        }
        if (width == CW_USEDEFAULT) {
            width = m.WorkArea.Width() * 3 / 4;
            height = m.WorkArea.Height() * 3 / 4;
        }
    }
    x = ClampCoord(x);
    y = ClampCoord(y);
    // The client rect starts equal to the window rect until WM_NCCALCSIZE sets it.
    w->WindowRect = gfx::Bounds(x, y, std::clamp(width, 0, kMaxWindowSide),
                                std::clamp(height, 0, kMaxWindowSide));
    w->ClientRect = w->WindowRect;
    w->NormalRect = w->WindowRect;
    HWND hwnd = w->Handle;
    // The window enters the map before any message, so Win() resolves it inside its own handlers.
    Sys().Windows[reinterpret_cast<uintptr_t>(hwnd)] = w;
    // A new child is placed at the front of its parent's list, which is the top of its siblings.
    if (w->IsChild())
        Win(parent)->Children.insert(Win(parent)->Children.begin(), hwnd);
    else
        ZInsert(*w, HWND_TOP);
    // Only top-level windows get a DPI, a surface and backend notifications at this point.
    if (!w->IsChild()) {
        w->Dpi = MonitorDpi(MonitorOfRect(w->WindowRect));
        ResizeSurface(*w);
        Back().SurfaceCreated(hwnd);
        Back().SurfaceBoundsChanged(hwnd, w->WindowRect);
    }

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hwndParent = parent;
    cs.hMenu = menuOrId;
    cs.x = x;
    cs.y = y;
    cs.cx = w->WindowRect.Width();
    cs.cy = w->WindowRect.Height();
    cs.style = style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // On failure, the partly built window is destroyed if it still exists, and null is returned.
    auto fail = [&]() -> HWND {
        if (Win(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    };
    // Only the maximum track size is applied at creation; the minimum is not.
    if (TracksMinMax(*w) && !w->IsChild()) {
        MINMAXINFO mmi;
        SendMinMax(*w, mmi);
        if (!Win(hwnd)) return nullptr;
        int cx = std::min(w->WindowRect.Width(), mmi.ptMaxTrackSize.X);
        int cy = std::min(w->WindowRect.Height(), mmi.ptMaxTrackSize.Y);
        w->WindowRect = gfx::Bounds(w->WindowRect.Left, w->WindowRect.Top, cx, cy);
        cs.cx = cx;
        cs.cy = cy;
    }
    // A zero result from WM_NCCREATE or -1 from WM_CREATE aborts creation.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return fail();
    if (!Win(hwnd)) return nullptr;
    {
        RECT r = w->WindowRect;
        // With wParam 0, the message receives the window rect and returns the client rect in the
        // same place.
        SendMessage(hwnd, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
        if (!Win(hwnd)) return nullptr;
        if (r.Right < r.Left) r.Right = r.Left;
        if (r.Bottom < r.Top) r.Bottom = r.Top;
        w->ClientRect = r;
        if (!w->IsChild()) ResizeSurface(*w);
    }
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return fail();
    if (!Win(hwnd)) return nullptr;
    // WM_SIZE and WM_MOVE report the client area. The WM_MOVE position is in parent-client
    // coordinates for children and in screen coordinates otherwise.
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(w->ClientRect.Width(), w->ClientRect.Height()));
    if (!Win(hwnd)) return nullptr;
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(w->ClientRect.Left, w->ClientRect.Top));
    if (!Win(hwnd)) return nullptr;
    // The parents hear of a new child once it is made, before it is shown.
    NotifyParents(hwnd, WM_CREATE, {});
    if (!Win(hwnd)) return nullptr;
    // WS_MINIMIZE shows the window minimised without activating it. WS_MAXIMIZE with WS_VISIBLE
    // shows it maximised. WS_MAXIMIZE without WS_VISIBLE maps to SW_HIDE, which returns at once
    // for a window that is not yet visible.
    if (style & (WS_MINIMIZE | WS_MAXIMIZE))
        ShowWindow(hwnd, (style & WS_MINIMIZE)
                             ? SW_SHOWMINNOACTIVE
                             : ((style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_HIDE));
    // A plain show follows only if the window is still hidden after any state change.
    if ((style & WS_VISIBLE) && Win(hwnd) && !(Win(hwnd)->Visible())) ShowWindow(hwnd, SW_SHOW);
    return Win(hwnd) ? hwnd : nullptr;
}

// Walks up the parent chain, sending WM_PARENTNOTIFY to each parent. It stops at a window that is
// not a child or that carries WS_EX_NOPARENTNOTIFY, so that flag on any link cuts off the
// ancestors above it. For create and destroy, lParam is the original child and the id is its Id.
// Otherwise, the screen point is converted to each parent's client coordinates. For example,
// (500,300) with a parent client at (100,50) becomes (400,250).
void detail::NotifyParents(HWND child, WORD event, POINT screen) {
    HWND from = child;
    for (HWND c = child;;) {
        TWindow* w = Win(c);
        if (!w || !w->IsChild() || (w->ExStyle & WS_EX_NOPARENTNOTIFY)) return;
        HWND parent = w->Parent;
        TWindow* p = Win(parent);
        if (!p) return;
        LPARAM lp;
        if (event == WM_CREATE || event == WM_DESTROY) {
            lp = reinterpret_cast<LPARAM>(from);
        } else {
            RECT pc = ScreenClientRect(*p);
            lp = MAKELPARAM(screen.X - pc.Left, screen.Y - pc.Top);
        }
        WORD id =
            (event == WM_CREATE || event == WM_DESTROY) ? WORD(Win(from) ? Win(from)->Id : 0) : 0;
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), lp);
        c = parent;
    }
}

bool DestroyWindow(HWND hwnd) {
    auto ref = WinRef(hwnd);
    // The Destroying flag makes nested calls for the same window return false.
    if (!ref || ref->Destroying) return false;
    TWindow& w = *ref;
    w.Destroying = true;
    // The parents hear of it before anything is taken down.
    NotifyParents(hwnd, WM_DESTROY, {});
    if (!Win(hwnd)) return true;
    // Owned windows go first.
    if (!w.IsChild()) {
        // Only windows directly owned by this top-level window are collected; each recursive call
        // then handles its own owned windows.
        std::vector<HWND> owned;
        for (auto& [h, o] : Sys().Windows)
            if (o->Owner == hwnd) owned.push_back(o->Handle);
        for (HWND h : owned)
            DestroyWindow(h);
    }
    // Hiding goes through SetWindowPosImpl, which accepts SWP_HIDEWINDOW even though Destroying is
    // set. An active window that was already hidden still passes activation on.
    if (w.Visible())
        SetWindowPosImpl(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    else if (Sys().Active == hwnd)
        ActivateNextAfter(hwnd);
    // WM_DESTROY to the window, then its children, parents first.
    std::vector<std::shared_ptr<TWindow>> all;
    // Pre-order traversal: each window comes before its children. WM_DESTROY therefore reaches
    // parents first, and the reverse loop below sends WM_NCDESTROY to children first.
    std::function<void(const std::shared_ptr<TWindow>&)> collect =
        [&](const std::shared_ptr<TWindow>& x) {
            all.push_back(x);
            for (HWND c : x->Children)
                if (auto cr = WinRef(c)) collect(cr);
        };
    collect(ref);
    // Every window is marked and loses focus and capture before any WM_DESTROY is sent. Focus is
    // cleared directly and WM_KILLFOCUS is sent raw, with no new focus chosen.
    for (auto& x : all) {
        x->Destroying = true;
        if (Sys().Focus == x->Handle) {
            Sys().Focus = nullptr;
            SendRaw(x->Handle, WM_KILLFOCUS, 0, 0);
        }
        if (Sys().Capture == x->Handle) ReleaseCapture();
    }
    for (auto& x : all)
        SendMessage(x->Handle, WM_DESTROY, 0, 0);
    // Per-window teardown runs children first, removing each from its sibling list and from the
    // map. The shared pointers in all keep every TWindow alive until the function returns.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        TWindow& x = **it;
        SendMessage(x.Handle, WM_NCDESTROY, 0, 0);
        KillTimersOf(x.Handle);
        PurgePosted(x.Handle);
        ForgetDCsOf(x.Handle);
        WindowGone(x);
        if (!x.IsChild()) {
            RemoveFromList(Sys().TopLevels, x.Handle);
            Back().SurfaceDestroyed(x.Handle);
        } else if (TWindow* p = Win(x.Parent)) {
            RemoveFromList(p->Children, x.Handle);
        }
        Sys().Windows.erase(reinterpret_cast<uintptr_t>(x.Handle));
    }
    return true;
}

bool IsWindow(HWND hwnd) {
    return Win(hwnd) != nullptr;
}

// True for any descendant reached through parent links; owned windows are not counted.
bool IsChild(HWND parent, HWND hwnd) {
    TWindow* w = Win(hwnd);
    while (w && w->IsChild()) {
        if (w->Parent == parent) return true;
        w = Win(w->Parent);
    }
    return false;
}

// A top-level window reports its owner as its parent.
HWND GetParent(HWND hwnd) {
    TWindow* w = Win(hwnd);
    if (!w) return nullptr;
    return w->IsChild() ? w->Parent : w->Owner;
}

// Refuses a self-parent or a new parent that is one of the window's own descendants. The window is
// hidden and then kept at the same screen position. For example, a screen rect (300,200)-(400,250)
// under a parent client at (100,50) becomes (200,150)-(300,200). The return is the old parent,
// which is null for a former top-level window, the same value as a failure.
HWND SetParent(HWND hwnd, HWND newParent) {
    auto ref = WinRef(hwnd);
    if (!ref || (newParent && !Win(newParent)) || newParent == hwnd || IsChild(hwnd, newParent))
        return nullptr;
    TWindow& w = *ref;
    HWND old = w.IsChild() ? w.Parent : nullptr;
    bool wasVisible = w.Visible();
    if (wasVisible) ShowWindow(hwnd, SW_HIDE);
    RECT screen = ScreenWindowRect(w);
    RECT screenClient = ScreenClientRect(w);
    // DCs of the moved windows point into the surface they leave.
    std::function<void(HWND)> forget = [&](HWND x) {
        ForgetDCsOf(x);
        if (TWindow* xw = Win(x))
            for (HWND c : xw->Children)
                forget(c);
    };
    forget(hwnd);
    if (w.IsChild()) {
        RemoveFromList(Win(w.Parent)->Children, hwnd);
    } else {
        RemoveFromList(Sys().TopLevels, hwnd);
        Back().SurfaceDestroyed(hwnd);
        w.Surface.reset();
    }
    if (newParent) {
        w.Style |= WS_CHILD;
        w.Style &= ~WS_POPUP;
        w.Parent = newParent;
        TWindow* p = Win(newParent);
        p->Children.insert(p->Children.begin(), hwnd);
        RECT pc = ScreenClientRect(*p);
        screen.Offset(-pc.Left, -pc.Top);
        screenClient.Offset(-pc.Left, -pc.Top);
    } else {
        // A window made top-level becomes a popup at the top of the z-order, with a new surface.
        w.Style &= ~WS_CHILD;
        w.Style |= WS_POPUP;
        w.Parent = nullptr;
        ZInsert(w, HWND_TOP);
        Back().SurfaceCreated(hwnd);
    }
    w.WindowRect = screen;
    w.ClientRect = screenClient;
    if (!w.IsChild()) {
        ResizeSurface(w);
        Back().SurfaceBoundsChanged(hwnd, w.WindowRect);
    }
    // The window is shown again without activation.
    if (wasVisible) ShowWindow(hwnd, SW_SHOWNA);
    return old;
}

// NEXT means the sibling below in the z-order and PREV the one above. GW_CHILD is the topmost
// child. An unknown relation gives null.
HWND GetWindow(HWND hwnd, UINT relation) {
    TWindow* w = Win(hwnd);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->IsChild() ? nullptr : w->Owner;
    if (relation == GW_CHILD) return w->Children.empty() ? nullptr : w->Children.front();
    std::vector<HWND>& list = SiblingList(*w);
    auto it = std::find(list.begin(), list.end(), hwnd);
    if (it == list.end()) return nullptr;
    switch (relation) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    case GW_HWNDNEXT:
        return it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == list.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT kind) {
    TWindow* w = Win(hwnd);
    if (!w) return nullptr;
    switch (kind) {
    case GA_PARENT:
        return w->IsChild() ? w->Parent : nullptr;
    case GA_ROOT:
        return TopLevelOf(w)->Handle;
    // Follows owner links from the root for as long as the owners still exist.
    case GA_ROOTOWNER: {
        TWindow* t = TopLevelOf(w);
        while (t->Owner && Win(t->Owner))
            t = Win(t->Owner);
        return t->Handle;
    }
    }
    return nullptr;
}

// With no parent, returns the topmost top-level window.
HWND GetTopWindow(HWND parent) {
    if (!parent) return Sys().TopLevels.empty() ? nullptr : Sys().TopLevels.front();
    return GetWindow(parent, GW_CHILD);
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
    TWindow* w = Win(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->WndProc);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(GetParent(hwnd));
    case GWL_ID:
        return w->Id;
    case GWL_STYLE:
        return LONG_PTR(w->Style);
    case GWL_EXSTYLE:
        return LONG_PTR(w->ExStyle);
    case GWL_USERDATA:
        return w->UserData;
    }
    return 0;
}

// Returns the previous value; unknown indexes return 0 and change nothing. A null window procedure
// is refused.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
    TWindow* w = Win(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_WNDPROC:
        if (!value) return 0;
        w->WndProc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_HWNDPARENT:
        // On a child, this changes nothing but still returns the old value. The new owner is moved
        // up to its root, and the chain is walked to refuse loops. For example, if A owns B,
        // setting A's owner to B walks B to A, finds A and returns 0.
        if (!w->IsChild()) {
            HWND owner = reinterpret_cast<HWND>(value);
            owner = owner && Win(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
            // An owner chain never loops back to the window.
            for (HWND o = owner; o; o = Win(o) ? Win(o)->Owner : nullptr)
                if (o == hwnd) return 0;
            w->Owner = owner;
        }
        break;
    case GWL_ID:
        w->Id = value;
        break;
    case GWL_USERDATA:
        w->UserData = value;
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The window system keeps the visible and state bits itself.
        DWORD kept = index == GWL_STYLE ? (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD) : 0;
        STYLESTRUCT ss{DWORD(old), (DWORD(value) & ~kept) | (DWORD(old) & kept)};
        SendMessage(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
        if (!(w = Win(hwnd))) return 0;
        ss.styleNew = (ss.styleNew & ~kept) | (DWORD(old) & kept);
        if (index == GWL_STYLE)
            w->Style = ss.styleNew;
        else
            w->ExStyle = ss.styleNew;
        // Toggling WS_EX_LAYERED discards any layer mode and bits, and notifies the backend for
        // top-level windows.
        if (index == GWL_EXSTYLE && ((DWORD(old) ^ ss.styleNew) & WS_EX_LAYERED)) {
            w->LayerMode = TLayerMode::None;
            w->LayerBits.reset();
            if (!w->IsChild()) Back().SurfaceChanged(hwnd);
        }
        SendMessage(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
        break;
    }
    default:
        return 0;
    }
    return old;
}

// The window procedure decides where the text is stored; any nonzero result counts as success.
bool SetWindowText(HWND hwnd, const std::string& text) {
    if (!Win(hwnd)) return false;
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

int GetWindowText(HWND hwnd, char* buf, int size) {
    if (!Win(hwnd) || !buf || size <= 0) return 0;
    return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buf)));
}

// Asks for the length, then reads into a buffer one larger. Text longer than the reported length
// is cut off, and a negative result gives an empty string.
std::string GetWindowText(HWND hwnd) {
    int n = GetWindowTextLength(hwnd);
    std::string s(size_t(n) + 1, '\0');
    int got = GetWindowText(hwnd, s.data(), n + 1);
    s.resize(size_t(std::max(got, 0)));
    return s;
}

int GetWindowTextLength(HWND hwnd) {
    if (!Win(hwnd)) return 0;
    return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Returns whether the window was disabled before. A request that changes nothing returns early
// without WM_ENABLE. Disabling drops focus held by the window or any descendant, and releases its
// capture.
bool EnableWindow(HWND hwnd, bool enable) {
    TWindow* w = Win(hwnd);
    if (!w) return false;
    bool wasDisabled = (w->Style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
        w->Style &= ~WS_DISABLED;
    else {
        w->Style |= WS_DISABLED;
        if (Sys().Focus == hwnd || IsChild(hwnd, Sys().Focus)) SetFocus(nullptr);
        if (Sys().Capture == hwnd) ReleaseCapture();
    }
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
    TWindow* w = Win(hwnd);
    return w && !(w->Style & WS_DISABLED);
}

bool IsWindowVisible(HWND hwnd) {
    TWindow* w = Win(hwnd);
    return w && IsVisibleChain(*w);
}

bool IsIconic(HWND hwnd) {
    TWindow* w = Win(hwnd);
    return w && w->Minimized();
}

bool IsZoomed(HWND hwnd) {
    TWindow* w = Win(hwnd);
    return w && w->Maximized();
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
    TWindow* w = Win(hwnd);
    if (!w || !rect) return false;
    *rect = ScreenWindowRect(*w);
    return true;
}

// Client coordinates always start at (0,0), so only the size is taken.
bool GetClientRect(HWND hwnd, RECT* rect) {
    TWindow* w = Win(hwnd);
    if (!w || !rect) return false;
    *rect = gfx::Rect(0, 0, w->ClientRect.Width(), w->ClientRect.Height());
    return true;
}

// NormalRect is reported only while minimised or maximised; otherwise this is the current window
// rect, in parent-client coordinates for a child.
bool GetNormalRect(HWND hwnd, RECT* rect) {
    TWindow* w = Win(hwnd);
    if (!w || !rect) return false;
    *rect = (w->Minimized() || w->Maximized()) ? w->NormalRect : w->WindowRect;
    return true;
}

bool ClientToScreen(HWND hwnd, POINT* pt) {
    TWindow* w = Win(hwnd);
    if (!w || !pt) return false;
    RECT c = ScreenClientRect(*w);
    pt->X += c.Left;
    pt->Y += c.Top;
    return true;
}

bool ScreenToClient(HWND hwnd, POINT* pt) {
    TWindow* w = Win(hwnd);
    if (!w || !pt) return false;
    RECT c = ScreenClientRect(*w);
    pt->X -= c.Left;
    pt->Y -= c.Top;
    return true;
}

// The offset is from's client origin minus to's client origin. For example, from at (100,50) and
// to at (300,80) gives (-200,-30), which is added to each point and also returned packed into the
// result.
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
    if (!pts && count) return 0;
    POINT d;
    if (from) {
        TWindow* w = Win(from);
        if (!w) return 0;
        d = ScreenClientRect(*w).TopLeft();
    }
    if (to) {
        TWindow* w = Win(to);
        if (!w) return 0;
        POINT t = ScreenClientRect(*w).TopLeft();
        d.X -= t.X;
        d.Y -= t.Y;
    }
    for (UINT i = 0; i < count; ++i) {
        pts[i].X += d.X;
        pts[i].Y += d.Y;
    }
    return MAKELPARAM(d.X, d.Y);
}

// The client flags and SWP_STATECHANGED are reserved for internal use and are stripped from caller
// input.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    TWindow* w = Win(hwnd);
    if (!w) return false;
    flags &= ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE | SWP_STATECHANGED);
    // For a minimised window, a move or size only updates NormalRect. For example, moving to
    // (50,60) keeps NormalRect's size at the new corner. Only z-order and visibility then reach
    // SetWindowPosImpl.
    if (w->Minimized() && !(flags & SWP_NOMOVE && flags & SWP_NOSIZE)) {
        // A minimised window keeps its place; the move goes to its restored placement.
        RECT& n = w->NormalRect;
        if (!(flags & SWP_NOMOVE))
            n = gfx::Bounds(ClampCoord(x), ClampCoord(y), n.Width(), n.Height());
        if (!(flags & SWP_NOSIZE))
            n = gfx::Bounds(n.Left, n.Top, std::clamp(cx, 0, kMaxWindowSide),
                            std::clamp(cy, 0, kMaxWindowSide));
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    }
    return SetWindowPosImpl(hwnd, insertAfter, x, y, cx, cy, flags);
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns whether the window was visible before the call.
bool ShowWindow(HWND hwnd, int cmd) {
    auto ref = WinRef(hwnd);
    if (!ref) return false;
    TWindow& w = *ref;
    bool wasVisible = w.Visible();
    bool child = w.IsChild();
    // WM_SHOWWINDOW is sent only when visibility really changes. The lambda reports whether the
    // window survived.
    auto showMessage = [&](bool show) {
        if (show != wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
        return Win(hwnd) != nullptr;
    };
    // State changes: the placement the window takes and the flags of its WINDOWPOS.
    auto changeState = [&](DWORD newState, bool activate) {
        if (!showMessage(true)) return;
        RECT target;
        bool fromNormal = !w.Minimized() && !w.Maximized();
        // NormalRect is saved only when leaving the normal state, so a switch from maximised to
        // minimised keeps the earlier normal rect.
        if (fromNormal) w.NormalRect = w.WindowRect;
        if (newState == WS_MINIMIZE) {
            // A minimised window is parked far off screen at the minimised size.
            target = gfx::Bounds(-32000, -32000, GetSystemMetrics(SM_CXMINIMIZED),
                                 GetSystemMetrics(SM_CYMINIMIZED));
        } else if (newState == WS_MAXIMIZE) {
            MINMAXINFO mmi;
            SendMinMax(w, mmi);
            if (!Win(hwnd)) return;
            // A minimised window's own rect lies off screen, so the monitor is chosen from
            // NormalRect instead. For example, a max position of (-4,-4) on a monitor whose bounds
            // start at x 1920 gives x 1916.
            TMonitorDesc mon = MonitorOfRect(w.Minimized() ? w.NormalRect : ScreenWindowRect(w));
            target =
                gfx::Bounds(mon.Bounds.Left + mmi.ptMaxPosition.X,
                            mon.Bounds.Top + mmi.ptMaxPosition.Y, mmi.ptMaxSize.X, mmi.ptMaxSize.Y);
        } else {
            target = w.NormalRect;
        }
        UINT flags = newState == WS_MINIMIZE ? kMinimizeFlags : kStateFlags;
        if (!w.Visible()) flags |= SWP_SHOWWINDOW;
        if (!activate) flags |= SWP_NOACTIVATE;
        bool wasActive = Sys().Active == hwnd;
        if (newState == WS_MINIMIZE) w.RestoreMaximized = w.Maximized();
        // The state bits are set before SetWindowPosImpl, so it already treats the window as
        // minimised when giving it an empty client rect.
        w.Style = (w.Style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | newState;
        SetWindowPosImpl(hwnd, HWND_TOP, target.Left, target.Top, target.Width(), target.Height(),
                         flags);
        if (!Win(hwnd)) return;
        // Minimising the active window passes activation on; other state changes activate the
        // window only when asked, and only for top-level windows.
        if (newState == WS_MINIMIZE && wasActive)
            ActivateNextAfter(hwnd);
        else if (activate && newState != WS_MINIMIZE && !child)
            ActivateWindow(hwnd, WA_ACTIVE);
    };
    switch (cmd) {
    case SW_HIDE:
        // Hiding a window that is not visible returns false and sends nothing.
        if (!wasVisible) return false;
        if (!showMessage(false)) return true;
        SetWindowPosImpl(hwnd, nullptr, 0, 0, 0, 0, kHideFlags);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        // Every minimise command leaves activation alone. A window already minimised and visible
        // is left as it is.
        if (w.Minimized()) {
            if (!wasVisible) changeState(WS_MINIMIZE, false);
            break;
        }
        changeState(WS_MINIMIZE, false);
        break;
    case SW_SHOWMAXIMIZED:
        // A window already maximised and visible is only activated.
        if (w.Maximized()) {
            if (!wasVisible)
                changeState(WS_MAXIMIZE, true);
            else if (!child)
                ActivateWindow(hwnd, WA_ACTIVE);
            break;
        }
        changeState(WS_MAXIMIZE, true);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE: {
        bool activate = cmd != SW_SHOWNOACTIVATE;
        if (w.Minimized() || w.Maximized()) {
            // A window minimised from maximised goes back to maximised on restore.
            bool toMax = w.Minimized() && w.RestoreMaximized && cmd == SW_RESTORE;
            changeState(toMax ? WS_MAXIMIZE : 0, activate);
            break;
        }
        [[fallthrough]];
    }
    case SW_SHOW:
    case SW_SHOWNA: {
        // SW_SHOWNA and SW_SHOWNOACTIVATE never activate.
        bool activate = cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE;
        if (wasVisible) {
            if (activate && !child) ActivateWindow(hwnd, WA_ACTIVE);
            break;
        }
        if (!showMessage(true)) return false;
        // Without activation, or for a child, NOZORDER is added as well, so the window keeps its
        // z-order position.
        SetWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0,
                         kShowFlags | (activate && !child ? 0 : SWP_NOACTIVATE | SWP_NOZORDER));
        break;
    }
    // Unknown commands do nothing.
    default:
        return wasVisible;
    }
    return wasVisible;
}

HDWP BeginDeferWindowPos(int count) {
    // The count is only checked for a negative value; it is not used to size anything.
    if (count < 0) return nullptr;
    uintptr_t h = NewHandle();
    Sys().Defers[h] = {};
    return reinterpret_cast<HDWP>(h);
}

HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags) {
    // Entries are stored as WINDOWPOS records, applied later in the order they were added.
    auto it = Sys().Defers.find(reinterpret_cast<uintptr_t>(dwp));
    if (it == Sys().Defers.end()) return nullptr;
    if (!Win(hwnd)) {
        Sys().Defers.erase(it); // the whole batch is abandoned, as on the platform
        return nullptr;
    }
    it->second.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
    return dwp;
}

bool EndDeferWindowPos(HDWP dwp) {
    auto it = Sys().Defers.find(reinterpret_cast<uintptr_t>(dwp));
    if (it == Sys().Defers.end()) return false;
    // The batch is moved out and erased before any window is moved, so handlers running during the
    // moves cannot alter it. Every entry is attempted even after a failure, and the result is
    // false if any entry failed.
    std::vector<WINDOWPOS> batch = std::move(it->second);
    Sys().Defers.erase(it);
    bool ok = true;
    for (const WINDOWPOS& p : batch)
        ok = SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags) && ok;
    return ok;
}

HWND WindowFromPoint(POINT pt) {
    return WindowFromPointEx(pt, nullptr);
}

// pt is in the parent's client coordinates. A point outside the client area gives null. Otherwise,
// the result is the first visible child in z-order whose window rect contains the point, looking
// one level deep only, or the parent itself if none does.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    TWindow* p = Win(parent);
    if (!p) return nullptr;
    if (!gfx::Rect(0, 0, p->ClientRect.Width(), p->ClientRect.Height()).Contains(pt))
        return nullptr;
    for (HWND c : p->Children) {
        TWindow* w = Win(c);
        if (w && w->Visible() && w->WindowRect.Contains(pt)) return c;
    }
    return parent;
}

} // namespace win
