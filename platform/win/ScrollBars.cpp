// Window scroll bars (WS_HSCROLL, WS_VSCROLL): their state, their place in the non-client area,
// painting, the mouse loop that turns presses into WM_HSCROLL/WM_VSCROLL, and ScrollWindowEx.
#include "platform/win/Internal.h"

#include <algorithm>
#include <cstring>

namespace win {
namespace detail {

// Pos is kept within [Min, MaxPos] by SetScrollInfo. TrackPos only applies while Tracking is true,
// during a thumb drag.
struct TScrollBar {
    int Min = 0;
    int Max = 100;
    UINT Page = 0;
    int Pos = 0;
    int TrackPos = 0;
    bool Tracking = false;
    UINT Disabled = ESB_ENABLE_BOTH; // ESB_DISABLE_ bits
};

// Bar[0] is the horizontal bar and Bar[1] the vertical one.
struct TScrollBars {
    TScrollBar Bar[2]; // SB_HORZ, SB_VERT
};

namespace {

// Scroll state is created on first use, so even read-only callers allocate it. Any value other
// than SB_VERT selects the horizontal bar.
TScrollBar& BarOf(TWindow& w, int bar) {
    if (!w.Scroll) w.Scroll = std::make_shared<TScrollBars>();
    return w.Scroll->Bar[bar == SB_VERT ? 1 : 0];
}

DWORD StyleOf(int bar) {
    return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
}

// The highest position: the last one at which a page still fits.
int MaxPos(const TScrollBar& b) {
    // Example: Min 0, Max 99, Page 10 gives 99 - 9 = 90. A Page of 0 acts like 1, giving Max, and
    // the result is never below Min.
    int64_t m = int64_t(b.Max) - std::max<int64_t>(int64_t(b.Page) - 1, 0);
    return int(std::max<int64_t>(m, b.Min));
}

// The bar's rectangle in window coordinates (empty when the window has no such bar).
RECT BarRect(const TWindow& w, int bar) {
    // Shifting the client rectangle by the window's top-left makes it window-relative. The bars
    // lie just right of and below it, in the space ScrollBarsCalcSize removes from the client
    // area.
    RECT c = w.ClientRect;
    c.Offset(-w.WindowRect.Left, -w.WindowRect.Top);
    if (bar == SB_VERT) {
        if (!(w.Style & WS_VSCROLL)) return {};
        return gfx::Rect(c.Right, c.Top, c.Right + GetSystemMetrics(SM_CXVSCROLL), c.Bottom);
    }
    if (!(w.Style & WS_HSCROLL)) return {};
    return gfx::Rect(c.Left, c.Bottom, c.Right, c.Bottom + GetSystemMetrics(SM_CYHSCROLL));
}

// The parts of a bar along its length: arrow size, track and thumb (start, length; length 0
// when no thumb shows), all relative to the bar's start.
struct TParts {
    int Length = 0;
    int Arrow = 0;
    int ThumbStart = 0;
    int ThumbLength = 0;
};

// The arrows are capped at half the length so they never overlap. No thumb shows when the range is
// empty, the bar or window is disabled, or the thumb would fill the track.
TParts PartsOf(const TWindow& w, const TScrollBar& b, int bar, const RECT& r) {
    TParts p;
    p.Length = bar == SB_VERT ? r.Height() : r.Width();
    p.Arrow =
        std::min(GetSystemMetrics(bar == SB_VERT ? SM_CYVSCROLL : SM_CXHSCROLL), p.Length / 2);
    int track = p.Length - 2 * p.Arrow;
    int64_t span = int64_t(b.Max) - b.Min;
    if (span <= 0 || b.Disabled == ESB_DISABLE_BOTH || !IsWindowEnabled(w.Handle)) return p;
    int minThumb = GetSystemMetrics(bar == SB_VERT ? SM_CYVTHUMB : SM_CXHTHUMB);
    // The thumb's share of the track is Page over the number of positions, but never less than the
    // system minimum. Example: track 100, Min 0, Max 99, Page 10 gives 100 × 10 / 100 = 10.
    int len =
        b.Page ? int(std::max<int64_t>(int64_t(track) * b.Page / (span + 1), minThumb)) : minThumb;
    if (len >= track) return p;
    int pos = b.Tracking ? b.TrackPos : b.Pos;
    int64_t range = int64_t(MaxPos(b)) - b.Min;
    p.ThumbLength = len;
    // Maps the position linearly onto the free track. Example: track 100, thumb 10, MaxPos 90, pos
    // 45 gives 45 × 90 / 90 = 45 past the arrow.
    p.ThumbStart = p.Arrow + (range > 0 ? int((int64_t(pos) - b.Min) * (track - len) / range) : 0);
    return p;
}

// What a point (along the bar, relative to its start) falls on.
enum class TPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Arrows are tested before the thumb. When there is no thumb, the track between the arrows reports
// None, so pressing it does nothing.
TPart PartAt(const TParts& p, int at) {
    if (at < 0 || at >= p.Length) return TPart::None;
    if (at < p.Arrow) return TPart::LineUp;
    if (at >= p.Length - p.Arrow) return TPart::LineDown;
    if (!p.ThumbLength) return TPart::None;
    if (at < p.ThumbStart) return TPart::PageUp;
    if (at >= p.ThumbStart + p.ThumbLength) return TPart::PageDown;
    return TPart::Thumb;
}

void RedrawFrame(HWND hwnd) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Moves nothing, but makes the frame be worked out again, which is how ScrollBarsCalcSize sees a
// changed WS_HSCROLL or WS_VSCROLL style.
void FrameChanged(HWND hwnd) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FillBox(HDC dc, RECT r, int color) {
    FillRect(dc, &r, GetSysColorBrush(color));
}

// A small solid triangle pointing along `dir` (0 up, 1 down, 2 left, 3 right) in the box.
void Arrow(HDC dc, const RECT& box, int dir, COLORREF ink) {
    // Row i of the triangle is 2i + 1 pixels wide. The along offset centres the s rows on the box
    // centre, with the tip at the pointing end; for s = 4 the rows run from cy - 2 to cy + 1.
    int s = std::max(2, std::min(box.Width(), box.Height()) / 4);
    int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
    for (int i = 0; i < s; ++i)
        for (int j = -i; j <= i; ++j) {
            int along = dir == 0 || dir == 2 ? i - s / 2 : s / 2 - i;
            if (dir < 2)
                SetPixel(dc, cx + j, cy + along, ink);
            else
                SetPixel(dc, cx + along, cy + j, ink);
        }
}

void PaintBar(HWND hwnd, TWindow& w, HDC dc, int bar) {
    RECT r = BarRect(w, bar);
    if (r.IsEmpty()) return;
    TScrollBar& b = BarOf(w, bar);
    TParts p = PartsOf(w, b, bar, r);
    bool vert = bar == SB_VERT;
    auto along = [&](int a, int len) {
        return vert ? gfx::Rect(r.Left, r.Top + a, r.Right, r.Top + a + len)
                    : gfx::Rect(r.Left + a, r.Top, r.Left + a + len, r.Bottom);
    };
    FillBox(dc, r, COLOR_SCROLLBAR);
    bool enabled = IsWindowEnabled(hwnd);
    COLORREF on = GetSysColor(COLOR_BTNTEXT), off = GetSysColor(COLOR_GRAYTEXT);
    RECT up = along(0, p.Arrow), down = along(p.Length - p.Arrow, p.Arrow);
    FillBox(dc, up, COLOR_BTNFACE);
    FillBox(dc, down, COLOR_BTNFACE);
    Arrow(dc, up, vert ? 0 : 2, enabled && !(b.Disabled & ESB_DISABLE_LTUP) ? on : off);
    Arrow(dc, down, vert ? 1 : 3, enabled && !(b.Disabled & ESB_DISABLE_RTDN) ? on : off);
    // The thumb is a shadow-coloured box with a face-coloured fill inset one pixel, leaving a
    // one-pixel outline.
    if (p.ThumbLength) {
        RECT t = along(p.ThumbStart, p.ThumbLength);
        FillBox(dc, t, COLOR_BTNSHADOW);
        t = gfx::Rect(t.Left + 1, t.Top + 1, t.Right - 1, t.Bottom - 1);
        FillBox(dc, t, COLOR_BTNFACE);
    }
    (void)hwnd;
}

// The scroll message of a bar, and the code a part sends.
UINT MsgOf(int bar) {
    return bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
}

WORD CodeOf(TPart part) {
    switch (part) {
    case TPart::LineUp:
        return SB_LINEUP;
    case TPart::LineDown:
        return SB_LINEDOWN;
    case TPart::PageUp:
        return SB_PAGEUP;
    case TPart::PageDown:
        return SB_PAGEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

constexpr uintptr_t kRepeatTimer = 0xFFF0;
constexpr UINT kRepeatDelay = 400;
constexpr UINT kRepeatRate = 50;

// The press being repeated (one at a time: the loop holds the capture).
struct TRepeat {
    HWND Window = nullptr;
    int Bar = 0;
    TPart Part = TPart::None;
    POINT Pointer; // screen
} gRepeat;

// The part of the bar under a screen point, with the bar's parts as they are now.
TPart PartUnder(HWND hwnd, int bar, POINT screen) {
    TWindow* w = Win(hwnd);
    if (!w) return TPart::None;
    RECT r = BarRect(*w, bar);
    RECT wr = ScreenWindowRect(*w);
    r.Offset(wr.Left, wr.Top);
    if (!r.Contains(screen)) return TPart::None;
    TParts p = PartsOf(*w, BarOf(*w, bar), bar, r);
    return PartAt(p, bar == SB_VERT ? screen.Y - r.Top : screen.X - r.Left);
}

void RepeatTick(HWND hwnd, UINT, uintptr_t, DWORD) {
    // Re-arms itself on every tick: the first repeat waits kRepeatDelay, and every later one waits
    // kRepeatRate.
    SetTimer(hwnd, kRepeatTimer, kRepeatRate, RepeatTick);
    // Paging stops once the thumb has reached the pointer; an arrow repeats while the pointer
    // stays on it.
    if (PartUnder(hwnd, gRepeat.Bar, gRepeat.Pointer) != gRepeat.Part) return;
    SendMessage(hwnd, MsgOf(gRepeat.Bar), CodeOf(gRepeat.Part), 0);
}

} // namespace

// The client shrinks by the bar sizes but never to a negative width or height.
void ScrollBarsCalcSize(const TWindow& w, RECT& client) {
    if (w.Style & WS_VSCROLL)
        client.Right = std::max(client.Left, client.Right - GetSystemMetrics(SM_CXVSCROLL));
    if (w.Style & WS_HSCROLL)
        client.Bottom = std::max(client.Top, client.Bottom - GetSystemMetrics(SM_CYHSCROLL));
}

// pt is in window coordinates, as BarRect uses. The corner square between two bars lies in neither
// rectangle and gives 0.
LRESULT ScrollBarHitTest(const TWindow& w, POINT pt) {
    if (BarRect(w, SB_VERT).Contains(pt)) return HTVSCROLL;
    if (BarRect(w, SB_HORZ).Contains(pt)) return HTHSCROLL;
    return 0;
}

void PaintScrollBars(HWND hwnd, TWindow& w, HDC into) {
    if (!(w.Style & (WS_HSCROLL | WS_VSCROLL))) return;
    // A DC it obtains itself is released at the end. A DC passed in is left to the caller.
    HDC dc = into ? into : GetWindowDC(hwnd);
    if (!dc) return;
    PaintBar(hwnd, w, dc, SB_VERT);
    PaintBar(hwnd, w, dc, SB_HORZ);
    if ((w.Style & WS_VSCROLL) && (w.Style & WS_HSCROLL)) {
        RECT v = BarRect(w, SB_VERT), h = BarRect(w, SB_HORZ);
        FillBox(dc, gfx::Rect(v.Left, h.Top, v.Right, h.Bottom), COLOR_BTNFACE);
    }
    if (!into) ReleaseDC(hwnd, dc);
}

// Presses on a part whose direction is disabled are ignored.
void TrackScrollBar(HWND hwnd, LRESULT hit, POINT screen) {
    TWindow* w = Win(hwnd);
    if (!w || !IsWindowEnabled(hwnd)) return;
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    bool vert = bar == SB_VERT;
    TPart part = PartUnder(hwnd, bar, screen);
    TScrollBar& b0 = BarOf(*w, bar);
    if (part == TPart::None) return;
    if ((part == TPart::LineUp || part == TPart::PageUp) && (b0.Disabled & ESB_DISABLE_LTUP))
        return;
    if ((part == TPart::LineDown || part == TPart::PageDown) && (b0.Disabled & ESB_DISABLE_RTDN))
        return;
    UINT msg = MsgOf(bar);
    if (part == TPart::Thumb) {
        RECT r = BarRect(*w, bar);
        RECT wr = ScreenWindowRect(*w);
        r.Offset(wr.Left, wr.Top);
        TParts p = PartsOf(*w, b0, bar, r);
        // grab is the pointer's offset into the thumb, so the thumb keeps that same point under
        // the pointer while it is dragged. The drag uses r and p as measured at the press.
        int grab = (vert ? screen.Y - r.Top : screen.X - r.Left) - p.ThumbStart;
        b0.Tracking = true;
        b0.TrackPos = b0.Pos;
        int last = b0.Pos;
        RedrawFrame(hwnd);
        // The thumb follows the pointer; each new position is reported at once.
        RunModalLoop(hwnd, [&](const TInputEvent& e) {
            using K = TInputEvent::TKind;
            TWindow* tw = Win(hwnd);
            if (!tw) return false;
            if (e.Kind == K::ButtonUp && e.Button == 0) return false;
            if (e.Kind != K::MouseMove) return true;
            TScrollBar& b = BarOf(*tw, bar);
            int at = (vert ? e.Pos.Y - r.Top : e.Pos.X - r.Left) - grab;
            int track = p.Length - 2 * p.Arrow - p.ThumbLength;
            int64_t range = int64_t(MaxPos(b)) - b.Min;
            int64_t off = std::clamp<int64_t>(at - p.Arrow, 0, std::max(track, 0));
            // The thumb offset is turned back into a position with rounding. Example: track 80,
            // range 90, offset 40 gives (3600 + 40) / 80 = 45.
            int pos = track > 0 ? int(b.Min + (off * range + track / 2) / track) : b.Min;
            if (pos == last) return true;
            last = pos;
            b.TrackPos = pos;
            RedrawFrame(hwnd);
            SendMessage(hwnd, msg, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
            // The loop ends if a scroll message handler has destroyed the window.
            return Win(hwnd) != nullptr;
        });
        // After the release, SB_THUMBPOSITION is sent with the last tracked position, then the
        // drag state is cleared and SB_ENDSCROLL sent. Each step checks again that the window
        // still exists.
        if (!Win(hwnd)) return;
        SendMessage(hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, last), 0);
        if (TWindow* tw = Win(hwnd)) {
            TScrollBar& b = BarOf(*tw, bar);
            b.Tracking = false;
            RedrawFrame(hwnd);
        }
        if (Win(hwnd)) SendMessage(hwnd, msg, SB_ENDSCROLL, 0);
        return;
    }
    // Arrows and paging send one message at once, then the timer repeats it. The loop only records
    // pointer moves for RepeatTick until the button-0 release.
    gRepeat = {hwnd, bar, part, screen};
    SendMessage(hwnd, msg, CodeOf(part), 0);
    if (!Win(hwnd)) return;
    SetTimer(hwnd, kRepeatTimer, kRepeatDelay, RepeatTick);
    RunModalLoop(hwnd, [&](const TInputEvent& e) {
        using K = TInputEvent::TKind;
        if (e.Kind == K::ButtonUp && e.Button == 0) return false;
        if (e.Kind == K::MouseMove) gRepeat.Pointer = e.Pos;
        return true;
    });
    gRepeat = {};
    if (!Win(hwnd)) return;
    KillTimer(hwnd, kRepeatTimer);
    SendMessage(hwnd, msg, SB_ENDSCROLL, 0);
}

} // namespace detail

using namespace detail;

namespace {

RECT Intersection(const RECT& a, const RECT& b) {
    RECT r;
    return gfx::IntersectRect(r, a, b) ? r : RECT{};
}

// Clears the handle's region, then ORs in each rectangle through a temporary handle. This relies
// on CombineRgn allowing the destination to equal src1.
void RegionInto(HRGN rgn, const TRegion& from) {
    SetRectRgn(rgn, 0, 0, 0, 0);
    for (const RECT& rr : from.Rects()) {
        HRGN part = CreateRectRgnIndirect(&rr);
        CombineRgn(rgn, rgn, part, RGN_OR);
        DeleteObject(part);
    }
}

bool BadBar(int bar) {
    return bar != SB_HORZ && bar != SB_VERT;
}

} // namespace

// Applies the range first, then the page capped at the number of positions, then the position
// clamped. Example: Min 0, Max 9, Page 20 caps Page at 10, so MaxPos is 0 and Pos becomes 0.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw) {
    TWindow* w = Win(hwnd);
    if (!w || !info || BadBar(bar)) return 0;
    TScrollBar& b = BarOf(*w, bar);
    UINT m = info->fMask;
    if (m & SIF_RANGE) {
        b.Min = info->nMin;
        // A Max below Min is raised to Min.
        b.Max = std::max(info->nMax, info->nMin);
    }
    if (m & SIF_PAGE) b.Page = info->nPage;
    int64_t count = int64_t(b.Max) - b.Min + 1;
    if (int64_t(b.Page) > count) b.Page = UINT(count);
    if (m & SIF_POS) b.Pos = info->nPos;
    b.Pos = std::clamp(b.Pos, b.Min, MaxPos(b));
    if (m & (SIF_RANGE | SIF_PAGE)) {
        // A bar with nothing to scroll goes away, or is greyed with SIF_DISABLENOSCROLL.
        bool needed = b.Page ? int64_t(b.Page) <= int64_t(b.Max) - b.Min : b.Max > b.Min;
        if (m & SIF_DISABLENOSCROLL) {
            UINT want = needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
            if (b.Disabled != want) EnableScrollBar(hwnd, bar, want);
        } else if (bool(w->Style & StyleOf(bar)) != needed) {
            ShowScrollBar(hwnd, bar, needed);
        }
        // Showing or hiding the bar sets the window position, which may run other code, so the
        // window is looked up again.
        w = Win(hwnd);
        if (!w) return 0;
    }
    if (redraw) RedrawFrame(hwnd);
    return BarOf(*w, bar).Pos;
}

bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    TWindow* w = Win(hwnd);
    if (!w || !info || BadBar(bar)) return false;
    const TScrollBar& b = BarOf(*w, bar);
    UINT m = info->fMask;
    if (m & SIF_RANGE) {
        info->nMin = b.Min;
        info->nMax = b.Max;
    }
    if (m & SIF_PAGE) info->nPage = b.Page;
    if (m & SIF_POS) info->nPos = b.Pos;
    if (m & SIF_TRACKPOS) info->nTrackPos = b.Tracking ? b.TrackPos : b.Pos;
    // nTrackPos reports Pos when no drag is going on. The result is false when the mask asks for
    // none of the SIF_ALL fields.
    return (m & SIF_ALL) != 0;
}

int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw) {
    TWindow* w = Win(hwnd);
    if (!w || BadBar(bar)) return 0;
    int old = BarOf(*w, bar).Pos;
    // Only the fields named by fMask are read by SetScrollInfo.
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    TWindow* w = Win(hwnd);
    if (!w || BadBar(bar)) return 0;
    return BarOf(*w, bar).Pos;
}

// Goes through SetScrollInfo, so Pos is re-clamped and the bar may be shown or hidden by the new
// range.
bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw) {
    if (!Win(hwnd) || BadBar(bar)) return false;
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return true;
}

bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    TWindow* w = Win(hwnd);
    if (!w || BadBar(bar)) return false;
    const TScrollBar& b = BarOf(*w, bar);
    if (minPos) *minPos = b.Min;
    if (maxPos) *maxPos = b.Max;
    return true;
}

bool ShowScrollBar(HWND hwnd, int bar, bool show) {
    TWindow* w = Win(hwnd);
    if (!w || (BadBar(bar) && bar != SB_BOTH)) return false;
    DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : StyleOf(bar);
    DWORD style = show ? (w->Style | bits) : (w->Style & ~bits);
    // When the style does not change, the frame is not worked out again.
    if (style == w->Style) return true;
    w->Style = style;
    FrameChanged(hwnd);
    return true;
}

bool EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
    TWindow* w = Win(hwnd);
    // The ESB_ value is stored as is for each bar chosen; values above ESB_DISABLE_BOTH are
    // refused.
    if (!w || (BadBar(bar) && bar != SB_BOTH) || arrows > ESB_DISABLE_BOTH) return false;
    for (int b : {SB_HORZ, SB_VERT})
        if (bar == SB_BOTH || bar == b) BarOf(*w, b).Disabled = arrows;
    RedrawFrame(hwnd);
    return true;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags) {
    TWindow* w = Win(hwnd);
    if (!w) return RGN_ERROR;
    dx = ClampCoord(dx);
    dy = ClampCoord(dy);
    // The area is in client coordinates: the client rectangle, cut to the scroll rectangle and
    // then to the clip rectangle.
    RECT client = gfx::Rect(0, 0, w->ClientRect.Width(), w->ClientRect.Height());
    RECT area = scroll ? Intersection(*scroll, client) : client;
    if (clip) area = Intersection(area, *clip);
    // Moves the pixels that stay inside the area; what was uncovered must be painted again.
    TRegion exposed(area);
    // Pixels move only for a visible window with a bitmap target. Otherwise nothing is subtracted
    // and the whole area counts as exposed.
    if (!area.IsEmpty() && IsVisibleChain(*w)) {
        if (HDC dc = GetDC(hwnd)) {
            TDCTarget t;
            if (GetDCTarget(dc, &t) && t.Bitmap) {
                RECT src = area;
                src.Offset(t.Origin.X, t.Origin.Y);
                gfx::TBitmap32 copy;
                copy.SetSize(src.Width(), src.Height());
                for (int y = 0; y < src.Height(); ++y)
                    for (int x = 0; x < src.Width(); ++x)
                        copy.SetPixel(x, y, t.Bitmap->PixelS(src.Left + x, src.Top + y));
                // Only pixels that were visible, and land where the window shows, move.
                TRegion moved = t.Clip;
                moved.Intersect(TRegion(src));
                moved.Offset(dx, dy);
                moved.Intersect(t.Clip);
                moved.Intersect(TRegion(src));
                for (const RECT& rr : moved.Rects())
                    for (int y = rr.Top; y < rr.Bottom; ++y)
                        for (int x = rr.Left; x < rr.Right; ++x)
                            t.Bitmap->SetPixel(x, y,
                                               copy.Pixel(x - dx - src.Left, y - dy - src.Top));
                // Moved back to client coordinates before it is subtracted, so exposed is the area
                // minus the pixels that received moved content.
                moved.Offset(-t.Origin.X, -t.Origin.Y);
                exposed.Subtract(moved);
                DCChanged(dc);
            }
            ReleaseDC(hwnd, dc);
        }
    }
    if ((flags & SW_SCROLLCHILDREN) && (w = Win(hwnd))) {
        // The child list is copied because moving a child can change it. The window is looked up
        // again after every move.
        std::vector<HWND> children = w->Children;
        for (HWND c : children) {
            TWindow* cw = Win(c);
            if (!cw) continue;
            RECT cr = cw->WindowRect;
            if (scroll) {
                RECT inClient = cr;
                inClient.Offset(-w->ClientRect.Left, -w->ClientRect.Top);
                if (Intersection(inClient, *scroll).IsEmpty()) continue;
            }
            // A child's window rectangle shifts by (dx, dy) in the parent's client coordinates;
            // with a scroll rectangle, only children overlapping it move.
            POINT at{cr.Left - w->ClientRect.Left + dx, cr.Top - w->ClientRect.Top + dy};
            SetWindowPos(c, nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (!(w = Win(hwnd))) return RGN_ERROR;
        }
    }
    w = Win(hwnd);
    if (!w) return RGN_ERROR;
    // Parts waiting to be painted move with the pixels they belong to.
    if (!area.IsEmpty() && !w->Update.IsEmpty()) {
        TRegion inside = w->Update, outside = w->Update;
        inside.Intersect(TRegion(area));
        outside.Subtract(TRegion(area));
        inside.Offset(dx, dy);
        inside.Intersect(TRegion(area));
        w->Update = outside.Union(inside);
    }
    if (flags & SW_INVALIDATE) {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        RegionInto(rgn, exposed);
        InvalidateRgn(hwnd, rgn, (flags & SW_ERASE) != 0);
        DeleteObject(rgn);
    }
    if (update) RegionInto(update, exposed);
    if (updateRect) *updateRect = exposed.Bounds();
    return exposed.IsEmpty()             ? NULLREGION
           : exposed.Rects().size() == 1 ? SIMPLEREGION
                                         : COMPLEXREGION;
}

// Children move only when the whole client area scrolls, that is, when no scroll rectangle is
// given.
bool ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != RGN_ERROR;
}

} // namespace win
