// Update regions, WM_PAINT and WM_NCPAINT, device contexts with origin and clip, brushes and
// the pixel operations on DCs.
#include "platform/win/Internal.h"

#include <algorithm>
#include <optional>

namespace win {
namespace detail {

namespace {

// The whole client area in the window's own client coordinates, so its top-left corner is always
// (0,0) whatever the window's position.
TRegion ClientBounds(const TWindow& w) {
    return TRegion(gfx::Rect(0, 0, w.ClientRect.Width(), w.ClientRect.Height()));
}

TRegion Shifted(TRegion r, POINT d) {
    r.Offset(d.X, d.Y);
    return r;
}

// Looks a DC handle up in the system table and gives null for a handle that is not there. The
// shared pointer it returns keeps the record alive for the caller even if the table entry is
// erased meanwhile.
std::shared_ptr<TDC> DCOf(HDC dc) {
    auto& m = Sys().DCs;
    auto it = m.find(reinterpret_cast<uintptr_t>(dc));
    return it == m.end() ? nullptr : it->second;
}

// The DC's clip in target coordinates: the visible region and the application's clip.
TRegion EffectiveClip(const TDC& dc) {
    // Visible is already in target coordinates, but AppClip is kept relative to BaseOrigin. For
    // example, AppClip (10,0,15,5) with BaseOrigin (100,50) becomes (110,50,115,55) here. The last
    // step cuts the result to the image, which matters for bitmap DCs whose visible region is
    // unbounded.
    TRegion clip = dc.Visible;
    if (dc.State.AppClip) clip.Intersect(Shifted(*dc.State.AppClip, dc.BaseOrigin));
    if (dc.Target) clip.Intersect(TRegion(dc.Target->BoundsRect()));
    return clip;
}

// Logical point to target coordinates.
POINT ToTarget(const TDC& dc, POINT p) {
    // The sums are done in 64 bits so that adding both origins to a large coordinate cannot
    // overflow int before ClampCoord brings the result back into range.
    return {ClampCoord(int64_t(p.X) + dc.State.Origin.X + dc.BaseOrigin.X),
            ClampCoord(int64_t(p.Y) + dc.State.Origin.Y + dc.BaseOrigin.Y)};
}

// A rectangle given by a caller, with its corners held within the coordinate limits.
RECT Clamped(const RECT& r) {
    return {ClampCoord(r.Left), ClampCoord(r.Top), ClampCoord(r.Right), ClampCoord(r.Bottom)};
}

// Window, client and paint DCs all draw into the top-level window's surface. BaseOrigin is where
// the window's client area, or its whole frame for TDCKind::Window, starts on that surface.
HDC NewWindowDC(TWindow& w, TDCKind kind, const TRegion* paintRgn) {
    TWindow* top = TopLevelOf(&w);
    auto dc = std::make_shared<TDC>();
    dc->Handle = reinterpret_cast<HDC>(NewHandle());
    dc->Kind = kind;
    dc->Window = w.Handle;
    dc->Target = top->Surface.get();
    bool client = kind != TDCKind::Window;
    dc->BaseOrigin = client ? SurfaceClientRect(w).TopLeft() : SurfaceRect(w).TopLeft();
    dc->Visible = VisibleRegion(w, client, (w.Style & WS_CLIPCHILDREN) != 0);
    // The paint region arrives in client coordinates and is moved into surface coordinates before
    // cutting the visible region, so a paint DC reaches only the invalid part.
    if (paintRgn) dc->Visible.Intersect(Shifted(*paintRgn, dc->BaseOrigin));
    Sys().DCs[reinterpret_cast<uintptr_t>(dc->Handle)] = dc;
    return dc->Handle;
}

// Handles 1 to COLOR_ENDCOLORS+1 are the system-colour brushes that GetSysColorBrush makes: handle
// 6 gives GetSysColor(5). Any other handle must be a solid brush in the table, otherwise ok is
// false.
COLORREF BrushColor(HBRUSH b, bool& ok) {
    uintptr_t v = reinterpret_cast<uintptr_t>(b);
    ok = true;
    if (v >= 1 && v <= uintptr_t(gfx::COLOR_ENDCOLORS) + 1)
        return COLORREF(GetSysColor(int(v - 1)));
    auto it = Sys().Brushes.find(v);
    if (it != Sys().Brushes.end()) return it->second;
    ok = false;
    return 0;
}

// Paints this window first, then its children in reverse list order. Because earlier children lie
// above later ones, the topmost sibling is painted last.
void PaintTree(HWND h, bool children) {
    TWindow* w = Win(h);
    if (!w || !IsVisibleChain(*w)) return;
    if (NeedsPaint(*w)) SendMessage(h, WM_PAINT, 0, 0);
    if (!children) return;
    // The WM_PAINT handler may destroy the window, so it is looked up again. The child list is
    // copied because the handlers of the child paints may change it.
    if (!(w = Win(h))) return;
    std::vector<HWND> kids = w->Children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        PaintTree(*it, true);
}

} // namespace

bool NeedsPaint(const TWindow& w) {
    return !w.Update.IsEmpty() || w.NCDirty || w.InternalPaint;
}

void SurfaceChanged(TWindow& w) {
    TWindow* top = TopLevelOf(&w);
    if (top) Back().SurfaceChanged(top->Handle);
}

// Works in surface coordinates. Each ancestor's client rectangle and window region cut the area,
// and so do siblings above it when WS_CLIPSIBLINGS is set. Visible children are cut away when
// clipChildren is true. A window that is hidden anywhere up its chain gets an empty region.
TRegion VisibleRegion(TWindow& w, bool client, bool clipChildren) {
    TRegion vis(client ? SurfaceClientRect(w) : SurfaceRect(w));
    if (!IsVisibleChain(w)) return {};
    auto windowRgn = [](const TWindow& x) {
        return Shifted(*x.WindowRgn, SurfaceRect(x).TopLeft());
    };
    if (w.WindowRgn) vis.Intersect(windowRgn(w));
    for (TWindow* x = &w; x && x->IsChild(); x = Win(x->Parent)) {
        TWindow* p = Win(x->Parent);
        if (!p) break;
        vis.Intersect(TRegion(SurfaceClientRect(*p)));
        if (p->WindowRgn) vis.Intersect(windowRgn(*p));
        if (x->Style & WS_CLIPSIBLINGS) {
            for (HWND s : p->Children) {
                if (s == x->Handle) break; // the ones before it lie above it
                TWindow* sw = Win(s);
                if (!sw || !sw->Visible()) continue;
                vis.Subtract(sw->WindowRgn ? windowRgn(*sw) : TRegion(SurfaceRect(*sw)));
            }
        }
    }
    if (clipChildren)
        for (HWND c : w.Children) {
            TWindow* cw = Win(c);
            if (!cw || !cw->Visible()) continue;
            vis.Subtract(cw->WindowRgn ? windowRgn(*cw) : TRegion(SurfaceRect(*cw)));
        }
    return vis;
}

// The area is first cut to the client bounds. Flags that set state are applied before flags that
// clear it. Once the update region becomes empty, the erase flag is dropped too, since there is
// nothing left to erase.
void InvalidateWindow(TWindow& w, const TRegion* clientRgn, UINT flags) {
    if (!IsVisibleChain(w)) return;
    TRegion area = clientRgn ? *clientRgn : ClientBounds(w);
    area.Intersect(ClientBounds(w));
    if (flags & RDW_INVALIDATE) {
        w.Update.Union(area);
        if ((flags & RDW_ERASE) && !area.IsEmpty()) w.EraseDirty = true;
        if (flags & RDW_FRAME) w.NCDirty = true;
        if (flags & RDW_INTERNALPAINT) w.InternalPaint = true;
    }
    if (flags & RDW_VALIDATE) {
        w.Update.Subtract(area);
        if (flags & RDW_NOFRAME) w.NCDirty = false;
        if (flags & RDW_NOERASE) w.EraseDirty = false;
        if (flags & RDW_NOINTERNALPAINT) w.InternalPaint = false;
        if (w.Update.IsEmpty()) w.EraseDirty = false;
    }
    // The area goes down to children if RDW_ALLCHILDREN asks for it. Otherwise it goes down only
    // when RDW_NOCHILDREN is absent and the parent does not clip its children, since a clipping
    // parent's paint cannot cover them.
    bool children =
        (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w.Style & WS_CLIPCHILDREN));
    if (!children) return;
    std::vector<HWND> kids = w.Children;
    for (HWND c : kids) {
        TWindow* cw = Win(c);
        if (!cw || !cw->Visible()) continue;
        // Into the child's client coordinates.
        TRegion sub = Shifted(area, {-cw->ClientRect.Left, -cw->ClientRect.Top});
        UINT f = flags;
        // A child whose area is touched and which has a frame (window rectangle differs from
        // client rectangle) has its frame marked dirty as well as its client area.
        if ((flags & RDW_INVALIDATE) && area.Intersects(cw->WindowRect) &&
            cw->WindowRect != cw->ClientRect)
            f |= RDW_FRAME;
        if (!area.Intersects(cw->WindowRect)) continue;
        InvalidateWindow(*cw, &sub, f);
    }
}

TDCState* DCStateOf(HDC dc) {
    auto d = DCOf(dc);
    return d ? &d->State : nullptr;
}

// Drops every DC made for the window. The erase call returns the next iterator, so the loop stays
// valid while it removes entries.
void ForgetDCsOf(HWND hwnd) {
    auto& m = Sys().DCs;
    for (auto it = m.begin(); it != m.end();)
        it = it->second->Window == hwnd ? m.erase(it) : std::next(it);
}

} // namespace detail

using namespace detail;

HDC GetDC(HWND hwnd) {
    TWindow* w = Win(hwnd);
    return w ? NewWindowDC(*w, TDCKind::Client, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
    TWindow* w = Win(hwnd);
    return w ? NewWindowDC(*w, TDCKind::Window, nullptr) : nullptr;
}

// Only window and client DCs are released here. Paint DCs belong to EndPaint and bitmap DCs to
// DeleteDC, and a handle passed with the wrong window is refused with 0.
int ReleaseDC(HWND hwnd, HDC dc) {
    auto d = DCOf(dc);
    if (!d || d->Window != hwnd || d->Kind == TDCKind::Bitmap || d->Kind == TDCKind::Paint)
        return 0;
    Sys().DCs.erase(reinterpret_cast<uintptr_t>(dc));
    if (TWindow* w = Win(hwnd)) SurfaceChanged(*w);
    return 1;
}

HDC CreateBitmapDC(gfx::TBitmap32* bitmap) {
    if (!bitmap) return nullptr;
    auto dc = std::make_shared<TDC>();
    dc->Handle = reinterpret_cast<HDC>(NewHandle());
    dc->Kind = TDCKind::Bitmap;
    dc->Target = bitmap;
    // A region far larger than any image; EffectiveClip cuts it down to the bitmap's bounds each
    // time it is used.
    dc->Visible = TRegion(gfx::Rect(0, 0, 1 << 30, 1 << 30)); // cut to the image on use
    Sys().DCs[reinterpret_cast<uintptr_t>(dc->Handle)] = dc;
    return dc->Handle;
}

bool DeleteDC(HDC dc) {
    auto d = DCOf(dc);
    if (!d || d->Kind != TDCKind::Bitmap) return false;
    Sys().DCs.erase(reinterpret_cast<uintptr_t>(dc));
    return true;
}

HWND WindowFromDC(HDC dc) {
    auto d = DCOf(dc);
    return d && Win(d->Window) ? d->Window : nullptr;
}

// The frame flag is cleared before WM_NCPAINT is sent, so a nested paint does not repeat it. The
// window is looked up again in case the handler destroyed it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    TWindow* w = Win(hwnd);
    if (!w || !ps) return nullptr;
    if (w->NCDirty) {
        w->NCDirty = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (!(w = Win(hwnd))) return nullptr;
    }
    // The update state is taken and cleared before any message is sent. Invalidations made while
    // painting therefore collect for the next pass instead of being lost when painting ends.
    TRegion update = w->Update;
    bool erase = w->EraseDirty;
    w->Update = TRegion();
    w->EraseDirty = false;
    w->InternalPaint = false;
    HDC dc = NewWindowDC(*w, TDCKind::Paint, &update);
    ps->hdc = dc;
    ps->rcPaint = update.Bounds();
    ps->fErase = 0;
    if (erase) {
        LRESULT r = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        // fErase tells the painter that the background is still to be drawn. It is 1 only when
        // WM_ERASEBKGND was sent and its handler returned 0.
        ps->fErase = r == 0 ? 1 : 0;
    }
    return dc;
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return false;
    auto d = DCOf(ps->hdc);
    if (!d || d->Kind != TDCKind::Paint) return false;
    Sys().DCs.erase(reinterpret_cast<uintptr_t>(ps->hdc));
    if (TWindow* w = Win(hwnd)) SurfaceChanged(*w);
    return true;
}

int SaveDC(HDC dc) {
    auto d = DCOf(dc);
    if (!d) return 0;
    d->Saved.push_back(d->State);
    return int(d->Saved.size());
}

// A negative value counts back from the newest save. With three saves, -1 means level 3 and -3
// means level 1. The saved state is restored and that level and every later one are discarded, so
// restoring level 1 empties the stack.
bool RestoreDC(HDC dc, int saved) {
    auto d = DCOf(dc);
    if (!d) return false;
    int n = int(d->Saved.size());
    int level = saved < 0 ? n + saved + 1 : saved;
    if (level < 1 || level > n) return false;
    d->State = d->Saved[size_t(level - 1)];
    d->Saved.resize(size_t(level - 1));
    return true;
}

bool SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    auto d = DCOf(dc);
    if (!d) return false;
    if (old) *old = d->State.Origin;
    d->State.Origin = {ClampCoord(x), ClampCoord(y)};
    return true;
}

bool GetViewportOrgEx(HDC dc, POINT* pt) {
    auto d = DCOf(dc);
    if (!d || !pt) return false;
    *pt = d->State.Origin;
    return true;
}

namespace {

// NULLREGION when the region is empty, SIMPLEREGION when it is one rectangle, and COMPLEXREGION
// when it needs more than one.
int RegionKind(const TRegion& r) {
    return r.IsEmpty() ? NULLREGION : r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int ClipKind(const TDC& d) {
    return RegionKind(EffectiveClip(d));
}

} // namespace

int SelectClipRgn(HDC dc, HRGN rgn) {
    auto d = DCOf(dc);
    if (!d) return RGN_ERROR;
    if (!rgn) {
        d->State.AppClip.reset();
    } else {
        const TRegion* r = RegionOf(rgn);
        if (!r) return RGN_ERROR;
        d->State.AppClip = *r;
    }
    return ClipKind(*d);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    auto d = DCOf(dc);
    if (!d) return RGN_ERROR;
    RECT r = Clamped(gfx::Rect(left, top, right, bottom));
    // The application clip is kept in device coordinates relative to BaseOrigin. So the viewport
    // origin is applied here, at the time of the call: with origin (10,0), the rectangle (0,0,5,5)
    // is stored as (10,0,15,5).
    r.Offset(d->State.Origin.X, d->State.Origin.Y);
    if (!d->State.AppClip)
        d->State.AppClip = TRegion(r);
    else
        d->State.AppClip->Intersect(TRegion(r));
    return ClipKind(*d);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    auto d = DCOf(dc);
    if (!d) return RGN_ERROR;
    RECT r = Clamped(gfx::Rect(left, top, right, bottom));
    r.Offset(d->State.Origin.X, d->State.Origin.Y);
    if (!d->State.AppClip)
        d->State.AppClip = Shifted(d->Visible, {-d->BaseOrigin.X, -d->BaseOrigin.Y});
    d->State.AppClip->Subtract(TRegion(r));
    return ClipKind(*d);
}

int GetClipBox(HDC dc, RECT* rect) {
    auto d = DCOf(dc);
    if (!d || !rect) return RGN_ERROR;
    TRegion clip = EffectiveClip(*d);
    RECT b = clip.Bounds();
    // The box is turned back into logical coordinates by undoing both origins. An empty clip's
    // bounds are left as they are.
    if (!clip.IsEmpty())
        b.Offset(-d->BaseOrigin.X - d->State.Origin.X, -d->BaseOrigin.Y - d->State.Origin.Y);
    *rect = b;
    return RegionKind(clip);
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    // With no window, every top-level window is invalidated together with its frame.
    if (!hwnd)
        return RedrawWindow(nullptr, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    TWindow* w = Win(hwnd);
    if (!w) return false;
    TRegion r = rect ? TRegion(*rect)
                     : TRegion(gfx::Rect(0, 0, w->ClientRect.Width(), w->ClientRect.Height()));
    InvalidateWindow(*w, &r, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    return true;
}

bool InvalidateRgn(HWND hwnd, HRGN rgn, bool erase) {
    TWindow* w = Win(hwnd);
    if (!w) return false;
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    const TRegion* r = RegionOf(rgn);
    if (!r) return false;
    InvalidateWindow(*w, r, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    return true;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase) {
    TWindow* w = Win(hwnd);
    if (!w) return false;
    if (rect) *rect = w->Update.Bounds();
    // Bounds are taken before erasing. The erase uses a temporary client DC limited to the update
    // region, and that DC is removed right after the message returns.
    if (erase && w->EraseDirty && !w->Update.IsEmpty()) {
        HDC dc = NewWindowDC(*w, TDCKind::Client, &w->Update);
        w->EraseDirty = false;
        SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        Sys().DCs.erase(reinterpret_cast<uintptr_t>(dc));
        if (!(w = Win(hwnd))) return false;
    }
    return !w->Update.IsEmpty();
}

// The region handle must already exist in the region table, and it receives a copy of the update
// region. Erasing, if requested, happens first through GetUpdateRect.
int GetUpdateRgn(HWND hwnd, HRGN rgn, bool erase) {
    TWindow* w = Win(hwnd);
    auto it = Sys().Regions.find(reinterpret_cast<uintptr_t>(rgn));
    if (!w || it == Sys().Regions.end()) return RGN_ERROR;
    GetUpdateRect(hwnd, nullptr, erase);
    if (!(w = Win(hwnd))) return RGN_ERROR;
    *it->second = w->Update;
    return RegionKind(w->Update);
}

bool RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    if (!hwnd) {
        // The whole desktop: every top-level window.
        std::vector<HWND> tops = Sys().TopLevels;
        for (HWND t : tops)
            RedrawWindow(t, nullptr, nullptr, flags | RDW_FRAME);
        return true;
    }
    TWindow* w = Win(hwnd);
    if (!w) return false;
    std::optional<TRegion> area;
    // A region, when given, takes precedence over a rectangle. With neither, InvalidateWindow uses
    // the whole client area.
    if (rgn) {
        const TRegion* r = RegionOf(rgn);
        if (!r) return false;
        area = *r;
    } else if (rect) {
        area = TRegion(*rect);
    }
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE))
        InvalidateWindow(*w, area ? &*area : nullptr, flags);
    // RDW_UPDATENOW paints the window now, and its children only with RDW_ALLCHILDREN.
    // RDW_ERASENOW only paints the frame and erases the background, leaving WM_PAINT for later.
    if (flags & RDW_UPDATENOW) {
        PaintTree(hwnd, (flags & RDW_ALLCHILDREN) != 0);
    } else if (flags & RDW_ERASENOW) {
        if (w->NCDirty) {
            w->NCDirty = false;
            SendMessage(hwnd, WM_NCPAINT, 1, 0);
            if (!(w = Win(hwnd))) return true;
        }
        GetUpdateRect(hwnd, nullptr, true);
    }
    return true;
}

bool UpdateWindow(HWND hwnd) {
    if (!Win(hwnd)) return false;
    PaintTree(hwnd, true);
    return true;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    uintptr_t h = NewHandle();
    Sys().Brushes[h] = color;
    return reinterpret_cast<HBRUSH>(h);
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index > gfx::COLOR_ENDCOLORS) return nullptr;
    // The index is shifted up by one so that index 0 still gives a non-null handle; BrushColor
    // undoes the shift.
    return reinterpret_cast<HBRUSH>(uintptr_t(index + 1));
}

bool DeleteObject(void* object) {
    uintptr_t v = reinterpret_cast<uintptr_t>(object);
    TSystem& s = Sys();
    // System brushes are not owned by anyone, so deleting one reports success and changes nothing.
    // A region that belongs to a window is refused.
    if (v >= 1 && v <= uintptr_t(gfx::COLOR_ENDCOLORS) + 1) return true; // system brushes stay
    if (s.Brushes.erase(v)) return true;
    if (s.Fonts.erase(v)) return true;
    if (s.OwnedRegions.count(v)) return false; // a window's region belongs to the window
    return s.Regions.erase(v) > 0;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    auto d = DCOf(dc);
    bool ok = false;
    COLORREF c = BrushColor(brush, ok);
    // Both corners go through the DC's origins into target coordinates. The rectangle is cut by
    // the clip and each remaining rectangle is filled.
    if (!d || !rect || !ok || !d->Target) return 0;
    RECT given = Clamped(*rect);
    POINT tl = ToTarget(*d, given.TopLeft());
    POINT br = ToTarget(*d, given.BottomRight());
    RECT r = gfx::Rect(tl.X, tl.Y, br.X, br.Y);
    TRegion area = EffectiveClip(*d);
    area.Intersect(TRegion(r));
    gfx::TColor32 px = gfx::Color32(c);
    for (const RECT& part : area.Rects())
        d->Target->FillRectS(part, px);
    return 1;
}

bool BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    auto d = DCOf(dst);
    auto s = DCOf(src);
    // Only plain copying (SRCCOPY) is done. A width or height of zero or less is refused.
    if (!d || !s || rop != SRCCOPY || !d->Target || !s->Target || cx <= 0 || cy <= 0) return false;
    cx = std::min(cx, kMaxCoord);
    cy = std::min(cy, kMaxCoord);
    POINT dt = ToTarget(*d, {ClampCoord(x), ClampCoord(y)});
    POINT st = ToTarget(*s, {ClampCoord(x1), ClampCoord(y1)});
    // What is copied: inside the destination clip, and there in the source image.
    RECT srcIn;
    // The copy is first cut to the part that lies inside the source image and then moved to the
    // destination. For example, dt (100,100), st (0,0), cx 50 and a source 30 pixels wide give
    // (100..130). No overlap counts as success with nothing copied.
    if (!gfx::IntersectRect(srcIn, gfx::Bounds(st.X, st.Y, cx, cy), s->Target->BoundsRect()))
        return true;
    srcIn.Offset(dt.X - st.X, dt.Y - st.Y);
    TRegion area = EffectiveClip(*d);
    area.Intersect(TRegion(srcIn));
    if (area.IsEmpty()) return true;
    // Through a buffer of that size only: source and destination may be the same image.
    RECT b = area.Bounds();
    gfx::TBitmap32 buf(b.Width(), b.Height());
    gfx::StretchCopy(buf, buf.BoundsRect(), *s->Target,
                     gfx::Bounds(b.Left - dt.X + st.X, b.Top - dt.Y + st.Y, b.Width(), b.Height()));
    for (const RECT& part : area.Rects()) {
        RECT from = part;
        from.Offset(-b.Left, -b.Top);
        gfx::StretchCopy(*d->Target, part, buf, from);
    }
    return true;
}

bool AlphaBlend(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, int cx1, int cy1,
                BLENDFUNCTION blend) {
    auto d = DCOf(dst);
    auto s = DCOf(src);
    if (!d || !s || !d->Target || !s->Target || cx <= 0 || cy <= 0 || cx1 <= 0 || cy1 <= 0 ||
        blend.BlendOp != AC_SRC_OVER)
        return false;
    cx = std::min(cx, kMaxCoord);
    cy = std::min(cy, kMaxCoord);
    cx1 = std::min(cx1, kMaxCoord);
    cy1 = std::min(cy1, kMaxCoord);
    POINT dt = ToTarget(*d, {ClampCoord(x), ClampCoord(y)});
    POINT st = ToTarget(*s, {ClampCoord(x1), ClampCoord(y1)});
    TRegion area = EffectiveClip(*d);
    area.Intersect(TRegion(gfx::Bounds(dt.X, dt.Y, cx, cy)));
    if (area.IsEmpty()) return true;
    // The source, stretched to the destination's size, for the covered area only (a buffer
    // also keeps a blend of an image onto itself from reading what it wrote).
    RECT b = area.Bounds();
    gfx::TBitmap32 buf(b.Width(), b.Height());
    // The source rectangle cx1 by cy1 is stretched to cx by cy, placed relative to the buffer's
    // top-left corner b.
    gfx::StretchCopy(buf, gfx::Bounds(dt.X - b.Left, dt.Y - b.Top, cx, cy), *s->Target,
                     gfx::Bounds(st.X, st.Y, cx1, cy1));
    const unsigned constant = blend.SourceConstantAlpha;
    const bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
    for (const RECT& part : area.Rects())
        for (int py = part.Top; py < part.Bottom; ++py) {
            gfx::TColor32* out = d->Target->ScanLine(py);
            // The row pointer is moved back by b.Left so that in[px] uses the same target x as
            // out[px].
            const gfx::TColor32* in = buf.ScanLine(py - b.Top) - b.Left;
            for (int px = part.Left; px < part.Right; ++px)
                // Constant opacity moves every channel, alpha included, toward the source;
                // with per-pixel alpha the source (straight alpha) goes over the destination.
                out[px] = perPixel ? gfx::MergeColor32(in[px], out[px], constant)
                                   : gfx::LerpColor32(in[px], out[px], constant);
        }
    // Notifies the surface's owner only when the DC belongs to a window.
    DCChanged(dst);
    return true;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    auto d = DCOf(dc);
    if (!d || !d->Target) return gfx::clNone;
    POINT p = ToTarget(*d, {x, y});
    // Reading outside the clip, or from an unknown DC, gives clNone instead of a pixel.
    if (!EffectiveClip(*d).Contains(p)) return gfx::clNone;
    return gfx::WinColor(d->Target->Pixel(p.X, p.Y));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    auto d = DCOf(dc);
    if (!d || !d->Target) return -1;
    POINT p = ToTarget(*d, {x, y});
    if (!EffectiveClip(*d).Contains(p)) return -1;
    d->Target->SetPixel(p.X, p.Y, gfx::Color32(color));
    // Returns the colour passed in, through ColorToRGB. It returns -1 when the DC is unknown or
    // the point lies outside the clip.
    return gfx::ColorToRGB(color);
}

bool GetDCTarget(HDC dc, TDCTarget* target) {
    auto d = DCOf(dc);
    if (!d || !target || !d->Target) return false;
    target->Bitmap = d->Target;
    // Origin is where logical (0,0) falls in the target. This lets outside drawing code place
    // itself the same way the DC's own calls do.
    target->Origin = ToTarget(*d, {0, 0});
    target->Clip = EffectiveClip(*d);
    return true;
}

void DCChanged(HDC dc) {
    auto d = DCOf(dc);
    if (!d) return;
    // DCs without a live window, such as bitmap DCs, notify nothing.
    if (TWindow* w = Win(d->Window)) SurfaceChanged(*w);
}

} // namespace win
