// Vector paths and their antialiased drawing onto 32-bit images: filling with the even-odd or
// non-zero rule, stroking with joins, ends and a miter limit, and cutting outlines into dashes.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/Types.h"

#include <cstddef>
#include <span>
#include <vector>

namespace gfx {

// Which parts of a self-overlapping outline are inside: those crossed an odd number of times
// (frEvenOdd), or those the outline winds around at all (frNonZero).
enum class TFillRule { frEvenOdd, frNonZero };

// How two stroked segments meet: a sharp point (cut to a bevel beyond the miter limit), a
// bevel, or a round corner.
enum class TJoinStyle { jsMiter, jsBevel, jsRound };

// How an open stroke ends: flat at the end point, a half-width square past it, or round.
enum class TEndStyle { esButt, esSquare, esRound };

// One figure of a path: a polyline, closed back to its first point or left open.
struct TPathFigure {
    std::vector<TFloatPoint> Points;
    bool Closed = false;
};

// A path in pixel coordinates, pixel (x, y) covering x..x+1 and y..y+1: figures of straight
// lines. Curves are flattened into lines as they are added.
class TVectorPath {
public:
    // Coordinates are pulled into -kMaxCoord..kMaxCoord as they are added (a non-number counts
    // as 0), which keeps every figure's length, and so the work of dashing it, bounded.
    static constexpr double kMaxCoord = 4194304.0;
    // The most lines one curve is flattened into.
    static constexpr int kMaxCurveSegments = 128;
    // No limit on the points of a path (see SetPointLimit).
    static constexpr size_t kNoPointLimit = static_cast<size_t>(-1);

    // Starts a new figure at p.
    void MoveTo(TFloatPoint p);
    // A straight line from the current point. After ClosePath, or before any MoveTo, it starts
    // a new figure at the current point.
    void LineTo(TFloatPoint p);
    // A cubic Bezier curve from the current point through control points c1 and c2 to p,
    // flattened so that no line strays more than a tenth of a pixel from the curve. A curve
    // whose control points all lie beyond the flattening area on one side of it is added as
    // the line from its start to its end (see SetFlattenArea).
    void CurveTo(TFloatPoint c1, TFloatPoint c2, TFloatPoint p);
    // Closes the current figure; the current point returns to its first point.
    void ClosePath();
    // Removes every figure and clears Overflowed; the limit and the flattening area stay.
    void Clear();

    // The area of the target whose pixels the path will be drawn on, with any stroke's reach
    // around it: curves that lie beyond it change no pixel there whether they are flattened
    // finely or drawn as their chord, so they cost one point instead of up to
    // kMaxCurveSegments. Without an area (the default) every curve is flattened finely.
    void SetFlattenArea(const TFloatRect& area);
    void ClearFlattenArea() { FHasFlattenArea = false; }

    // The most points the path holds: a point that would pass the limit is left out (and so is
    // everything after it) and Overflowed becomes true. The points of a path are what drawing
    // it costs, in time and memory, so a path read from outside data is given a limit.
    void SetPointLimit(size_t limit) { FPointLimit = limit; }
    size_t PointLimit() const { return FPointLimit; }
    // Points left out because of the limit since the last Clear.
    bool Overflowed() const { return FOverflowed; }
    // All the points of all the figures.
    size_t PointCount() const { return FPointCount; }

    bool Empty() const { return FFigures.empty(); }
    TFloatPoint CurrentPoint() const { return FCurrent; }
    const std::vector<TPathFigure>& Figures() const { return FFigures; }
    // The smallest rectangle holding every point; all zero for an empty path.
    TFloatRect Bounds() const;

private:
    TPathFigure& OpenFigure();
    // Makes room for `n` more points within the limit; false (and Overflowed) when there is none.
    bool Reserve(size_t n);

    std::vector<TPathFigure> FFigures;
    TFloatPoint FCurrent;
    bool FFigureOpen = false; // the last figure still takes points
    size_t FPointCount = 0;
    size_t FPointLimit = kNoPointLimit;
    bool FOverflowed = false;
    TFloatRect FFlattenArea;
    bool FHasFlattenArea = false;
};

// How a path is stroked. Widths are in pixels; the miter limit is the longest miter allowed,
// as a multiple of the width, before a join is cut to a bevel.
struct TStrokeStyle {
    double Width = 1.0;
    TJoinStyle Join = TJoinStyle::jsMiter;
    TEndStyle End = TEndStyle::esButt;
    double MiterLimit = 4.0;
    // Lengths of dash, gap, dash, gap ... in pixels, not scaled by the width; empty for a solid
    // stroke. See DashPath.
    std::vector<double> Dashes;
};

// Fills the area of `path` with `color`, antialiased; open figures are filled as if closed.
// The colour is composited over dest through its coverage (FillCoverage).
void FillPath(TBitmap32& dest, const TVectorPath& path, TColor32 color,
              TFillRule rule = TFillRule::frEvenOdd);

// Strokes every figure of `path` (closed ones all round, open ones with ends), antialiased;
// overlapping parts of the stroke are covered once. Combined as FillPath combines. A width
// that is not positive draws nothing; one above 8192 pixels is drawn 8192 wide, and a miter
// limit is lowered where a miter would reach beyond 32768 pixels.
void StrokePath(TBitmap32& dest, const TVectorPath& path, TColor32 color,
                const TStrokeStyle& style);

// Cuts every figure into dashes by `pattern` (dash, gap, dash ... lengths in pixels; an odd
// count is used twice over), starting afresh at each figure's first point with a dash. Each
// dash is an open figure, turning with the outline it follows; the last dash of a closed
// figure is not joined to its first. With `clip`, dashes are produced only inside it: the
// pattern keeps running outside, so what lies inside is the same. A pattern that is empty, has
// a negative or non-finite length, or adds up to 0 leaves the path as it is.
TVectorPath DashPath(const TVectorPath& path, std::span<const double> pattern,
                     const TFloatRect* clip = nullptr);

} // namespace gfx
