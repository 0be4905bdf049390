// Regions as lists of rectangles: the shapes that clip painting, hit testing and composition.
#pragma once

#include "platform/gfx/Types.h"

#include <vector>

namespace win {

// A set of pixels kept as disjoint rectangles in bands: each band is a run of rows with the
// same horizontal spans, bands sorted top to bottom and spans left to right, touching bands
// with equal spans merged. Two regions covering the same pixels therefore compare equal.
class TRegion {
public:
    enum class TOp { Or, And, Diff, Xor };

    TRegion() = default;
    explicit TRegion(const gfx::TRect& r);

    // The rounded rectangle (x1, y1)-(x2, y2) with corner ellipses w by h. Pixel rule: the
    // shape covers the pixels (x, y) with x1 <= x < x2 - 1 and y1 <= y < y2 - 1 (one pixel
    // less on the right and bottom than a rectangle region of the same numbers), except in
    // the four corner boxes of size w/2 by h/2, where a pixel is covered when its centre lies
    // inside or on the ellipse that fills a w/2 by h/2 quarter box. Ellipse sizes are clamped
    // to the covered size and to kMaxCorner.
    static TRegion RoundRect(int x1, int y1, int x2, int y2, int w, int h);
    static constexpr int kMaxCorner = 65535;

    bool IsEmpty() const { return FRects.empty(); }
    const std::vector<gfx::TRect>& Rects() const { return FRects; }
    gfx::TRect Bounds() const;
    bool Contains(gfx::TPoint p) const;
    // True when some pixel of r is in the region.
    bool Intersects(const gfx::TRect& r) const;
    // Moves the region; coordinates saturate at the int range.
    void Offset(int dx, int dy);

    static TRegion Combine(const TRegion& a, const TRegion& b, TOp op);
    TRegion& Union(const TRegion& b) { return *this = Combine(*this, b, TOp::Or); }
    TRegion& Intersect(const TRegion& b) { return *this = Combine(*this, b, TOp::And); }
    TRegion& Subtract(const TRegion& b) { return *this = Combine(*this, b, TOp::Diff); }

    friend bool operator==(const TRegion&, const TRegion&) = default;

private:
    std::vector<gfx::TRect> FRects;
};

} // namespace win
