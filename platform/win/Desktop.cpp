// The backend in use, monitors and work areas, system metrics and settings, the clipboard.
#include "platform/win/HeadlessBackend.h"
#include "platform/win/Internal.h"

#include <algorithm>
#include <climits>

namespace win {
namespace detail {

// The backend's monitors with two guarantees the rest of the file relies on: the list is never
// empty (a single 1024x768 primary stands in when the backend has none), and index 0 is the
// primary. The rotate keeps the others in order, so [A, B(primary), C] becomes [B, A, C]. When no
// monitor is flagged primary, the first one is marked.
std::vector<TMonitorDesc> MonitorList() {
    std::vector<TMonitorDesc> m = Back().Monitors();
    if (m.empty()) m.push_back({gfx::Rect(0, 0, 1024, 768), gfx::Rect(0, 0, 1024, 768), true});
    // The primary monitor comes first.
    auto p = std::find_if(m.begin(), m.end(), [](const TMonitorDesc& d) { return d.Primary; });
    if (p == m.end())
        m.front().Primary = true;
    else
        std::rotate(m.begin(), p, p + 1);
    return m;
}

namespace {

// The intersection's area, computed in long long so that the product of two large sides cannot
// overflow int; 0 when the rectangles are disjoint.
long long Overlap(const RECT& a, const RECT& b) {
    RECT x;
    return gfx::IntersectRect(x, a, b) ? (long long)x.Width() * x.Height() : 0;
}

// The squared gap on each axis, 0 on an axis where the spans overlap. The +1 makes rectangles that
// only touch count as 1 apart: with r.Right = 100 and m.Left = 100 they share no pixel, so dx = 1;
// with r.Right = 90, dx = 11.
long long Distance2(const RECT& r, const RECT& m) {
    long long dx = r.Right <= m.Left   ? m.Left - r.Right + 1
                   : r.Left >= m.Right ? r.Left - m.Right + 1
                                       : 0;
    long long dy = r.Bottom <= m.Top   ? m.Top - r.Bottom + 1
                   : r.Top >= m.Bottom ? r.Top - m.Bottom + 1
                                       : 0;
    return dx * dx + dy * dy;
}

// -1 when no monitor qualifies.
int MonitorIndex(const RECT& r, DWORD flags) {
    std::vector<TMonitorDesc> m = MonitorList();
    int best = -1;
    long long bestArea = 0;
    // An empty rectangle overlaps nothing, so it is probed as the single pixel at its top-left
    // corner.
    RECT probe = r.IsEmpty() ? gfx::Bounds(r.Left, r.Top, 1, 1) : r;
    for (size_t i = 0; i < m.size(); ++i) {
        long long a = Overlap(probe, m[i].Bounds);
        // The strict comparison leaves ties with the lower index, and the primary comes first.
        if (a > bestArea) {
            bestArea = a;
            best = int(i);
        }
    }
    if (best >= 0) return best;
    // Index 0 is always the primary, since MonitorList puts it there.
    if (flags == MONITOR_DEFAULTTOPRIMARY) return 0;
    // The list is never empty, so this branch always yields an index. Ties again keep the lower
    // index.
    if (flags == MONITOR_DEFAULTTONEAREST) {
        long long bestD = LLONG_MAX;
        for (size_t i = 0; i < m.size(); ++i)
            if (long long d = Distance2(probe, m[i].Bounds); d < bestD) {
                bestD = d;
                best = int(i);
            }
        return best;
    }
    return -1;
}

// A handle is 0x1000 plus a position in MonitorList (index 2 gives 0x1002), so it names a position
// rather than a particular monitor. GetMonitorInfo and GetDpiForMonitor decode it by subtracting
// 0x1000.
HMONITOR MonitorHandle(int index) {
    return index < 0 ? nullptr : reinterpret_cast<HMONITOR>(uintptr_t(0x1000 + index));
}

} // namespace

// Nearest is always found because the list is never empty, so the index is never -1.
TMonitorDesc MonitorOfRect(const RECT& r) {
    return MonitorList()[size_t(MonitorIndex(r, MONITOR_DEFAULTTONEAREST))];
}

// A monitor that reports no density counts as 96; for example, 4000 is held to 1536.
int MonitorDpi(const TMonitorDesc& m) {
    // Held to what a real display can have, so that scaled sizes stay within the limits.
    return m.PixelsPerInch > 0 ? std::clamp(m.PixelsPerInch, 24, 96 * 16) : 96;
}

// Children are skipped because GetDpiForWindow reports their root's value. InDpiChange stops the
// WM_DPICHANGED handler from starting another change when it moves the window.
void CheckWindowDpi(HWND hwnd) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild() || w->Destroying || w->Minimized() || w->InDpiChange) return;
    int dpi = MonitorDpi(MonitorOfRect(w->WindowRect));
    int old = w->Dpi;
    if (dpi == old) return;
    // Stored before the message is sent, so a check made from inside the handler sees no change.
    w->Dpi = dpi;
    // As per-monitor aware windows are told: the window's rectangle scaled by the change of
    // scale, at the same place; the window applies it (or not) itself.
    RECT r = w->WindowRect;
    auto scale = [&](int v) {
        // Rounded to nearest in 64 bits, then clamped. For example, a width of 800 going from 96
        // to 144 gives (800*144 + 48) / 96 = 1200.
        return int(std::clamp<int64_t>((int64_t(v) * dpi + old / 2) / old, 0, kMaxWindowSide));
    };
    RECT suggested = gfx::Bounds(r.Left, r.Top, scale(r.Width()), scale(r.Height()));
    w->InDpiChange = true;
    // The suggested rectangle lives on this stack frame, so the handler may read it only during
    // this call.
    SendMessage(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    // Looked up again rather than reusing w, because the handler may have destroyed the window.
    if ((w = Win(hwnd))) w->InDpiChange = false;
}

} // namespace detail

using namespace detail;

// Top-level windows are destroyed while the old backend is still installed. The loop runs over a
// copy so it does not depend on TopLevels staying unchanged while windows go. Posted messages and
// timers are dropped before the backend is replaced.
void SetBackend(std::unique_ptr<TBackend> backend) {
    TSystem& s = Sys();
    std::vector<HWND> tops = s.TopLevels;
    for (HWND h : tops)
        DestroyWindow(h);
    s.Posted.clear();
    s.Timers.clear();
    s.Backend = std::move(backend);
}

TBackend& Backend() {
    return Back();
}

// A null rectangle gives null whatever the flags.
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) return nullptr;
    return MonitorHandle(MonitorIndex(*rect, flags));
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
    RECT r = gfx::Bounds(pt.X, pt.Y, 1, 1);
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    TWindow* w = Win(hwnd);
    // An unknown window maps to the primary unless the caller asked for null.
    if (!w) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
    // A minimized window is placed by its restored rectangle.
    RECT r = w->Minimized() ? w->NormalRect : ScreenWindowRect(*w);
    return MonitorFromRect(&r, flags);
}

bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    uintptr_t v = reinterpret_cast<uintptr_t>(monitor);
    std::vector<TMonitorDesc> m = MonitorList();
    // Only handles 0x1000 through 0x1000 + count - 1 decode.
    if (!info || v < 0x1000 || v >= 0x1000 + m.size()) return false;
    const TMonitorDesc& d = m[v - 0x1000];
    info->rcMonitor = d.Bounds;
    info->rcWork = d.WorkArea;
    // Only index 0 is flagged primary.
    info->dwFlags = v == 0x1000 ? MONITORINFOF_PRIMARY : 0;
    return true;
}

// The second parameter is ignored, and both axes get the same clamped value. Either output pointer
// may be null.
bool GetDpiForMonitor(HMONITOR monitor, int, UINT* dpiX, UINT* dpiY) {
    uintptr_t v = reinterpret_cast<uintptr_t>(monitor);
    std::vector<TMonitorDesc> m = MonitorList();
    if (v < 0x1000 || v >= 0x1000 + m.size()) return false;
    UINT dpi = UINT(MonitorDpi(m[v - 0x1000]));
    if (dpiX) *dpiX = dpi;
    if (dpiY) *dpiY = dpi;
    return true;
}

UINT GetDpiForWindow(HWND hwnd) {
    TWindow* w = Win(hwnd);
    if (!w) return 0;
    // CheckWindowDpi updates only top-level windows, so a child reports its root's value; an
    // unknown window gives 0.
    TWindow* root = Win(GetAncestor(hwnd, GA_ROOT));
    return UINT(root ? root->Dpi : w->Dpi);
}

// The device context is ignored and null is passed on. With a clip, each monitor's rectangle is
// cut to it and monitors outside it are skipped. The result is true even when the callback stops
// the walk early.
bool EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc) return false;
    std::vector<TMonitorDesc> m = MonitorList();
    for (size_t i = 0; i < m.size(); ++i) {
        RECT r = m[i].Bounds;
        if (clip && !gfx::IntersectRect(r, r, *clip)) continue;
        if (!proc(MonitorHandle(int(i)), nullptr, &r, data)) break;
    }
    return true;
}

// virt is the union of all monitor rectangles, while screen size comes from the primary alone.
int GetSystemMetrics(int index) {
    std::vector<TMonitorDesc> m = MonitorList();
    RECT virt;
    for (const TMonitorDesc& d : m)
        virt = gfx::UnionRect(virt, d.Bounds);
    switch (index) {
    case SM_CXSCREEN:
        return m[0].Bounds.Width();
    case SM_CYSCREEN:
        return m[0].Bounds.Height();
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXSIZE:
        return 28;
    case SM_CYSIZE:
        return 22;
    case SM_CXMINTRACK:
        return 136;
    case SM_CYMINTRACK:
        return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXMINIMIZED:
        return 160;
    case SM_CYMINIMIZED:
        return 28;
    case SM_CXMAXTRACK:
        // The largest track size is the virtual screen plus a frame of 4 (SM_CXFRAME) on each
        // side.
        return virt.Width() + 2 * 4;
    case SM_CYMAXTRACK:
        return virt.Height() + 2 * 4;
    case SM_XVIRTUALSCREEN:
        return virt.Left;
    case SM_YVIRTUALSCREEN:
        return virt.Top;
    case SM_CXVIRTUALSCREEN:
        return virt.Width();
    case SM_CYVIRTUALSCREEN:
        return virt.Height();
    case SM_CMONITORS:
        return int(m.size());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    }
    // Any index not listed gives 0.
    return 0;
}

bool SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT) {
    TSystem& s = Sys();
    // Writes a BOOL as 1 or 0; fails when there is no place to write it.
    auto get = [&](bool value) {
        if (!pvParam) return false;
        *static_cast<BOOL*>(pvParam) = value ? 1 : 0;
        return true;
    };
    switch (action) {
    case SPI_GETWORKAREA:
        if (!pvParam) return false;
        *static_cast<RECT*>(pvParam) = MonitorList()[0].WorkArea;
        return true;
    case SPI_GETDRAGFULLWINDOWS:
        return get(s.DragFullWindows);
    case SPI_SETDRAGFULLWINDOWS:
        // This setting takes its value from uiParam, whereas the menu and fade settings below take
        // theirs from whether pvParam is non-null.
        s.DragFullWindows = uiParam != 0;
        return true;
    case SPI_GETMENUANIMATION:
        return get(s.MenuAnimation);
    case SPI_SETMENUANIMATION:
        s.MenuAnimation = pvParam != nullptr;
        return true;
    case SPI_GETMENUFADE:
        return get(s.MenuFade);
    case SPI_SETMENUFADE:
        s.MenuFade = pvParam != nullptr;
        return true;
    case SPI_GETSELECTIONFADE:
        return get(s.SelectionFade);
    case SPI_SETSELECTIONFADE:
        s.SelectionFade = pvParam != nullptr;
        return true;
    case SPI_GETMENUSHOWDELAY:
        if (!pvParam) return false;
        *static_cast<DWORD*>(pvParam) = s.MenuShowDelay;
        return true;
    case SPI_SETMENUSHOWDELAY:
        s.MenuShowDelay = uiParam;
        return true;
    }
    // Unknown actions fail; the last parameter is ignored.
    return false;
}

DWORD GetSysColor(int index) {
    // The index is ORed into the system-color flag and resolved through gfx::ColorToRGB.
    return DWORD(gfx::ColorToRGB(gfx::clSystemColor | index));
}

bool OpenClipboard(HWND owner) {
    TSystem& s = Sys();
    // Only one open at a time, and the owner must be a known window or null.
    if (s.ClipboardOpen || (owner && !Win(owner))) return false;
    s.ClipboardOpen = true;
    s.ClipboardOwner = owner;
    // Writing needs a fresh EmptyClipboard after each open; CloseClipboard resets this too.
    s.ClipboardEmptied = false;
    return true;
}

bool CloseClipboard() {
    TSystem& s = Sys();
    if (!s.ClipboardOpen) return false;
    s.ClipboardOpen = false;
    s.ClipboardEmptied = false;
    return true;
}

bool EmptyClipboard() {
    TSystem& s = Sys();
    if (!s.ClipboardOpen) return false;
    Back().ClearClipboard();
    s.ClipboardEmptied = true;
    return true;
}

bool IsClipboardFormatAvailable(UINT format) {
    std::string t;
    // Only CF_UNICODETEXT is offered. The text is read into a throwaway string just to learn
    // whether any is present, and the clipboard need not be open.
    return format == CF_UNICODETEXT && Back().ClipboardText(t);
}

bool SetClipboardText(const std::string& text) {
    TSystem& s = Sys();
    if (!s.ClipboardOpen || !s.ClipboardEmptied) return false;
    Back().SetClipboardText(text);
    return true;
}

bool GetClipboardText(std::string* text) {
    if (!Sys().ClipboardOpen || !text) return false;
    return Back().ClipboardText(*text);
}

} // namespace win
