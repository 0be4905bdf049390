// Regions: the rectangle-list arithmetic and the region handles.
#include "platform/win/Regions.h"

#include "platform/win/Internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace win {

using gfx::TRect;

// A rectangle with no area adds nothing, so every rectangle kept in a region has area and IsEmpty
// only has to check whether the list is empty.
TRegion::TRegion(const TRect& r) {
    if (!r.IsEmpty()) FRects.push_back(r);
}

// Starts from a default TRect and unions each rectangle into it, so an empty region returns that
// default rectangle.
TRect TRegion::Bounds() const {
    TRect b;
    for (const TRect& r : FRects)
        b = gfx::UnionRect(b, r);
    return b;
}

// The rectangles are disjoint, so at most one of them can hold the point; the scan stops at the
// first one that does.
bool TRegion::Contains(gfx::TPoint p) const {
    for (const TRect& r : FRects)
        if (r.Contains(p)) return true;
    return false;
}

// x only receives IntersectRect's output. The result is whether any rectangle overlaps r at all.
bool TRegion::Intersects(const TRect& r) const {
    TRect x;
    for (const TRect& q : FRects)
        if (gfx::IntersectRect(x, q, r)) return true;
    return false;
}

// Each edge is moved in 64-bit and then clamped back into int. Example: Left = INT32_MAX - 5 with
// dx = 10 gives INT32_MAX instead of wrapping to a negative value.
void TRegion::Offset(int dx, int dy) {
    // Saturating, so that far offsets cannot overflow.
    auto sat = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    for (TRect& r : FRects)
        r = {sat(int64_t(r.Left) + dx), sat(int64_t(r.Top) + dy), sat(int64_t(r.Right) + dx),
             sat(int64_t(r.Bottom) + dy)};
    // Rectangles squeezed to nothing at the limits are dropped.
    std::erase_if(FRects, [](const TRect& r) { return r.IsEmpty(); });
}

namespace {

using TSpans = std::vector<std::pair<int, int>>; // [left, right), sorted, disjoint

// Walks a region's bands top to bottom. Every region keeps its rectangles in bands (equal top
// and bottom within a band, bands disjoint and sorted, rectangles left to right), so the
// rectangles covering a row are one run, found by moving forward only.
class TBandCursor {
public:
    // The cursor holds a reference to the rectangle vector, so that vector must outlive the cursor
    // and must not change while the cursor is in use.
    explicit TBandCursor(const std::vector<TRect>& rects) : FRects(rects) {}
    // The spans covering the rows from y (y never decreasing from call to call).
    TSpans SpansAt(int y) {
        // Skips rectangles whose band ends at or above row y. Because y never goes back, a skipped
        // rectangle is never needed again.
        while (FAt < FRects.size() && FRects[FAt].Bottom <= y)
            ++FAt;
        TSpans s;
        // Collects the rectangles that have started by row y and still cover it. The loop stops at
        // the first rectangle that starts below y, since bands are sorted by top.
        for (size_t k = FAt; k < FRects.size() && FRects[k].Top <= y; ++k)
            if (y < FRects[k].Bottom) s.push_back({FRects[k].Left, FRects[k].Right});
        // Sorting and then joining spans that overlap or touch gives sorted, disjoint spans; for
        // example [0,5) and [5,8) become [0,8).
        std::sort(s.begin(), s.end());
        TSpans merged;
        for (auto& sp : s) {
            if (!merged.empty() && sp.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, sp.second);
            else
                merged.push_back(sp);
        }
        return merged;
    }

private:
    const std::vector<TRect>& FRects;
    size_t FAt = 0;
};

// Half-open test: a span [l, r) holds l but not r.
bool Inside(const TSpans& s, int x) {
    for (auto& sp : s)
        if (sp.first <= x && x < sp.second) return true;
    return false;
}

// Cuts the x axis at every span edge of both inputs. Between two neighbouring cuts, membership in
// a and in b cannot change, so testing the left cut decides the whole piece. Example with Diff, a
// = [0,10) and b = [5,15): the cuts are 0, 5, 10, 15. Only [0,5) is in a and not in b, so the
// result is [0,5).
TSpans CombineSpans(const TSpans& a, const TSpans& b, TRegion::TOp op) {
    std::vector<int> xs;
    for (auto& sp : a)
        xs.insert(xs.end(), {sp.first, sp.second});
    for (auto& sp : b)
        xs.insert(xs.end(), {sp.first, sp.second});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    TSpans out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        bool ia = Inside(a, xs[i]), ib = Inside(b, xs[i]);
        bool in = false;
        switch (op) {
        case TRegion::TOp::Or:
            in = ia || ib;
            break;
        case TRegion::TOp::And:
            in = ia && ib;
            break;
        case TRegion::TOp::Diff:
            in = ia && !ib;
            break;
        case TRegion::TOp::Xor:
            in = ia != ib;
            break;
        }
        if (!in) continue;
        // A kept piece that starts where the previous one ended extends it, so the output has one
        // span per continuous run.
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.push_back({xs[i], xs[i + 1]});
    }
    return out;
}

} // namespace

// Does the same cutting in y. Every top and bottom of either region is a cut, and between two cuts
// both regions' spans stay constant, so each slab is worked out once from its top row. Both
// cursors are asked for increasing y, as SpansAt requires.
TRegion TRegion::Combine(const TRegion& a, const TRegion& b, TOp op) {
    std::vector<int> ys;
    for (const TRect& r : a.FRects)
        ys.insert(ys.end(), {r.Top, r.Bottom});
    for (const TRect& r : b.FRects)
        ys.insert(ys.end(), {r.Top, r.Bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    TRegion result;
    TSpans prev;
    size_t prevStart = 0; // index in result of the previous band's first rectangle
    int prevBottom = 0;
    TBandCursor ca(a.FRects), cb(b.FRects);
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        TSpans s = CombineSpans(ca.SpansAt(ys[i]), cb.SpansAt(ys[i]), op);
        // An empty slab leaves prevBottom at the bottom of the last band emitted. A band after a
        // gap therefore fails the prevBottom test and never merges across the gap.
        if (s.empty()) continue;
        if (!result.FRects.empty() && prevBottom == ys[i] && s == prev) {
            // Same spans as the band just above: grow it instead of starting a new band.
            for (size_t k = prevStart; k < result.FRects.size(); ++k)
                result.FRects[k].Bottom = ys[i + 1];
        } else {
            // A new band begins here. Its rectangles, left to right, become the run that the next
            // slab may extend downward.
            prevStart = result.FRects.size();
            for (auto& sp : s)
                result.FRects.push_back({sp.first, ys[i], sp.second, ys[i + 1]});
            prev = s;
        }
        prevBottom = ys[i + 1];
    }
    return result;
}

// Puts the corners in order, then works in the covered size, which is one less than the difference
// in each direction. Example: (0,0)-(10,10) gives cw = ch = 9.
TRegion TRegion::RoundRect(int x1, int y1, int x2, int y2, int w, int h) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int64_t cw64 = int64_t(x2) - x1 - 1, ch64 = int64_t(y2) - y1 - 1; // covered size
    // An empty covered size, or one too large for an int, yields the empty region.
    if (cw64 <= 0 || ch64 <= 0 || cw64 > INT32_MAX || ch64 > INT32_MAX) return {};
    int cw = int(cw64), ch = int(ch64);
    // Corner ellipses larger than kMaxCorner count as kMaxCorner, which keeps the work per
    // region bounded whatever the numbers.
    double rx = std::min({std::abs(double(w)), double(kMaxCorner), double(cw)}) / 2.0;
    double ry = std::min({std::abs(double(h)), double(kMaxCorner), double(ch)}) / 2.0;
    std::vector<TRect> rows;
    // cornerRows is the number of rows at the top, and the same number at the bottom, that get an
    // inset.
    int cornerRows = int(std::ceil(ry));
    // Horizontal inset of row y (0-based from the top edge) within a corner box.
    auto inset = [&](int y) -> int {
        if (rx <= 0 || ry <= 0) return 0;
        // dy is the distance of the row's centre (y + 0.5) from the ellipse centre, in units of
        // ry. Example: rx = ry = 2 gives inset(0) = ceil(2 - 1.32 - 0.5) = 1 and inset(1) = 0.
        double dy = (y + 0.5 - ry) / ry;
        if (dy * dy > 1) return int(std::ceil(rx)); // the row misses the ellipse entirely
        double half = rx * std::sqrt(1 - dy * dy);
        // First x whose pixel centre x + 0.5 >= rx - half.
        int first = int(std::ceil(rx - half - 0.5));
        return std::max(first, 0);
    };
    // A row is emitted only while the left and right insets leave at least one pixel between them.
    auto addRow = [&](int y, int k) {
        if (2 * k < cw) rows.push_back({x1 + k, y1 + y, x1 + cw - k, y1 + y + 1});
    };
    // When the corners meet in the middle, the middle row is drawn only by the top loop. Example:
    // ch = 5 and ry = 2.5 give cornerRows = 3, top = bottom = 3; the top loop draws rows 0 to 2,
    // the bottom loop draws rows 3 and 4 using inset(1) and inset(0), and no straight middle is
    // added.
    int top = std::min(cornerRows, ch);
    int bottom = std::max(ch - cornerRows, top);
    for (int y = 0; y < top; ++y)
        addRow(y, inset(y));
    if (bottom > top) rows.push_back({x1, y1 + top, x1 + cw, y1 + bottom}); // the straight middle
    // Row y takes the inset of row ch - 1 - y, so the bottom corners mirror the top ones.
    for (int y = bottom; y < ch; ++y)
        addRow(y, inset(ch - 1 - y));
    // Rows are disjoint and sorted; a union pass merges equal neighbours into bands.
    TRegion raw;
    raw.FRects = std::move(rows);
    // Or with an empty region puts the rows into canonical bands, merging neighbouring rows that
    // have equal spans.
    return Combine(raw, TRegion(), TOp::Or);
}

} // namespace win

// Region handles.

namespace win {

using namespace detail;

namespace {

// Looks the handle value up in the shared region table and returns null for unknown handles.
// Holding a shared_ptr keeps the region alive even if its table entry is erased while the caller
// is using it.
std::shared_ptr<TRegion> RgnOf(HRGN h) {
    auto& m = Sys().Regions;
    auto it = m.find(reinterpret_cast<uintptr_t>(h));
    return it == m.end() ? nullptr : it->second;
}

HRGN NewRgn(TRegion r) {
    uintptr_t h = NewHandle();
    Sys().Regions[h] = std::make_shared<TRegion>(std::move(r));
    return reinterpret_cast<HRGN>(h);
}

// One rectangle is SIMPLEREGION; any banded shape with more rectangles is COMPLEXREGION.
int Kind(const TRegion& r) {
    return r.IsEmpty() ? NULLREGION : r.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

// The pointer is borrowed from the table entry. It stays valid only while that entry remains in
// the table.
const TRegion* RegionOf(HRGN rgn) {
    return RgnOf(rgn).get();
}

// Corners are ordered first, so either order gives the same region, and equal coordinates give an
// empty one.
HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
    return NewRgn(
        TRegion(gfx::Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return NewRgn(TRegion::RoundRect(x1, y1, x2, y2, w, h));
}

// Fails if the destination has been handed to a window by SetWindowRgn (listed in OwnedRegions).
// RGN_COPY never looks up src2.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    auto d = RgnOf(dst), a = RgnOf(src1);
    if (!d || !a || Sys().OwnedRegions.count(reinterpret_cast<uintptr_t>(dst))) return RGN_ERROR;
    if (mode == RGN_COPY) {
        *d = *a;
        return Kind(*d);
    }
    auto b = RgnOf(src2);
    if (!b) return RGN_ERROR;
    TRegion::TOp op;
    switch (mode) {
    case RGN_AND:
        op = TRegion::TOp::And;
        break;
    case RGN_OR:
        op = TRegion::TOp::Or;
        break;
    case RGN_XOR:
        op = TRegion::TOp::Xor;
        break;
    case RGN_DIFF:
        op = TRegion::TOp::Diff;
        break;
    default:
        return RGN_ERROR;
    }
    *d = TRegion::Combine(*a, *b, op);
    return Kind(*d);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto r = RgnOf(rgn);
    if (!r || Sys().OwnedRegions.count(reinterpret_cast<uintptr_t>(rgn))) return RGN_ERROR;
    r->Offset(dx, dy);
    return Kind(*r);
}

bool PtInRegion(HRGN rgn, int x, int y) {
    auto r = RgnOf(rgn);
    return r && r->Contains({x, y});
}

int GetRgnBox(HRGN rgn, RECT* rect) {
    auto r = RgnOf(rgn);
    if (!r || !rect) return RGN_ERROR;
    *rect = r->Bounds();
    return Kind(*r);
}

// Regions are kept in canonical bands, so comparing the rectangle lists compares the pixel sets.
// Unknown handles compare unequal.
bool EqualRgn(HRGN a, HRGN b) {
    auto x = RgnOf(a), y = RgnOf(b);
    return x && y && *x == *y;
}

bool SetRectRgn(HRGN rgn, int x1, int y1, int x2, int y2) {
    auto r = RgnOf(rgn);
    if (!r || Sys().OwnedRegions.count(reinterpret_cast<uintptr_t>(rgn))) return false;
    *r = TRegion(gfx::Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
    return true;
}

// The window keeps its own copy of the region, and the handle is recorded as owned by the window.
// From then on, CombineRgn, OffsetRgn and SetRectRgn refuse to change that handle.
int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw) {
    TWindow* w = Win(hwnd);
    if (!w) return 0;
    auto r = rgn ? RgnOf(rgn) : nullptr;
    // These checks run before the old region is released, so a refused call leaves the window
    // unchanged. An owned handle, including the window's current one, cannot be passed in again.
    if (rgn && (!r || Sys().OwnedRegions.count(reinterpret_cast<uintptr_t>(rgn)))) return 0;
    // The window's previous region is released.
    for (auto it = Sys().OwnedRegions.begin(); it != Sys().OwnedRegions.end();) {
        if (it->second == hwnd) {
            Sys().Regions.erase(it->first);
            it = Sys().OwnedRegions.erase(it);
        } else {
            ++it;
        }
    }
    if (r) {
        w->WindowRgn = *r;
        Sys().OwnedRegions[reinterpret_cast<uintptr_t>(rgn)] = hwnd;
    } else {
        w->WindowRgn.reset();
    }
    // The whole window, frame and children included, is invalidated. For a child window the parent
    // is also invalidated over the window rectangle, so areas the new shape uncovers get
    // repainted.
    if (redraw && IsVisibleChain(*w)) {
        InvalidateWindow(*w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        if (w->IsChild())
            if (TWindow* p = Win(w->Parent)) {
                TRegion old(w->WindowRect);
                InvalidateWindow(*p, &old, RDW_INVALIDATE | RDW_ERASE);
            }
    }
    // Called whether or not a redraw was asked for.
    SurfaceChanged(*w);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
    TWindow* w = Win(hwnd);
    auto r = RgnOf(rgn);
    // RGN_ERROR also covers a window that has no region set; in that case the caller's region is
    // left as it was.
    if (!w || !r || !w->WindowRgn) return RGN_ERROR;
    *r = *w->WindowRgn;
    return Kind(*r);
}

} // namespace win
