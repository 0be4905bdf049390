#include "platform/gfx/VectorPath.h"

#include "platform/gfx/Coverage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace gfx {

namespace {

double Sane(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -TVectorPath::kMaxCoord, TVectorPath::kMaxCoord);
}

TFloatPoint Sane(TFloatPoint p) {
    return {Sane(p.X), Sane(p.Y)};
}

double Distance(TFloatPoint a, TFloatPoint b) {
    return std::hypot(b.X - a.X, b.Y - a.Y);
}

} // namespace

bool TVectorPath::Reserve(size_t n) {
    if (FOverflowed || FPointLimit - FPointCount < n) {
        FOverflowed = true;
        return false;
    }
    FPointCount += n;
    return true;
}

TPathFigure& TVectorPath::OpenFigure() {
    if (!FFigureOpen) {
        // Reserved by the caller together with its own points.
        FFigures.push_back({{FCurrent}, false});
        FFigureOpen = true;
    }
    return FFigures.back();
}

void TVectorPath::SetFlattenArea(const TFloatRect& area) {
    FFlattenArea = area;
    FHasFlattenArea = true;
}

void TVectorPath::MoveTo(TFloatPoint p) {
    if (!Reserve(1)) return;
    FCurrent = Sane(p);
    FFigures.push_back({{FCurrent}, false});
    FFigureOpen = true;
}

void TVectorPath::LineTo(TFloatPoint p) {
    if (!Reserve(FFigureOpen ? 1 : 2)) return;
    TPathFigure& f = OpenFigure();
    FCurrent = Sane(p);
    f.Points.push_back(FCurrent);
}

void TVectorPath::CurveTo(TFloatPoint c1, TFloatPoint c2, TFloatPoint p) {
    const TFloatPoint p0 = FCurrent;
    c1 = Sane(c1);
    c2 = Sane(c2);
    const TFloatPoint p3 = Sane(p);
    // The curve lies within the hull of its control points: beyond the area on one side, it
    // and its chord differ only where nothing is drawn.
    if (FHasFlattenArea) {
        const TFloatPoint q[4] = {p0, c1, c2, p3};
        auto all = [&](auto beyond) { return std::all_of(std::begin(q), std::end(q), beyond); };
        const TFloatRect& a = FFlattenArea;
        if (all([&](TFloatPoint v) { return v.X < a.Left; }) ||
            all([&](TFloatPoint v) { return v.X > a.Right; }) ||
            all([&](TFloatPoint v) { return v.Y < a.Top; }) ||
            all([&](TFloatPoint v) { return v.Y > a.Bottom; })) {
            LineTo(p3);
            return;
        }
    }
    // The polyline of n equal parameter steps strays at most 3/4 * d / n^2 from the curve,
    // d the larger second difference of the control points.
    const double d = std::max(std::hypot(p0.X - 2 * c1.X + c2.X, p0.Y - 2 * c1.Y + c2.Y),
                              std::hypot(c1.X - 2 * c2.X + p3.X, c1.Y - 2 * c2.Y + p3.Y));
    const double tolerance = 0.1;
    const int n =
        int(std::clamp(std::ceil(std::sqrt(0.75 * d / tolerance)), 1.0, double(kMaxCurveSegments)));
    if (!Reserve(size_t(n) + (FFigureOpen ? 0 : 1))) return;
    TPathFigure& f = OpenFigure();
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
        f.Points.push_back(
            {a * p0.X + b * c1.X + c * c2.X + e * p3.X, a * p0.Y + b * c1.Y + c * c2.Y + e * p3.Y});
    }
    f.Points.push_back(p3);
    FCurrent = p3;
}

void TVectorPath::ClosePath() {
    if (!FFigureOpen) return;
    FFigures.back().Closed = true;
    FFigureOpen = false;
    FCurrent = FFigures.back().Points.front();
}

void TVectorPath::Clear() {
    FFigures.clear();
    FCurrent = {};
    FFigureOpen = false;
    FPointCount = 0;
    FOverflowed = false;
}

TFloatRect TVectorPath::Bounds() const {
    bool first = true;
    TFloatRect r;
    for (const TPathFigure& f : FFigures)
        for (const TFloatPoint& p : f.Points) {
            if (first) {
                r = {p.X, p.Y, p.X, p.Y};
                first = false;
            } else {
                r.Include(p);
            }
        }
    return r;
}

namespace {

struct TCairoDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using TSurfacePtr = std::unique_ptr<cairo_surface_t, TCairoDeleter>;
using TContextPtr = std::unique_ptr<cairo_t, TCairoDeleter>;

// The part [t0, t1] of the segment a-b (t from 0 to 1) that lies inside r; false when none.
bool ClipSegment(TFloatPoint a, TFloatPoint b, const TFloatRect& r, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.X - r.Left, r.Right - a.X, a.Y - r.Top, r.Bottom - a.Y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// The part of polygon `poly` (closed) inside r, which winds round every point of r as often
// as the polygon does (Sutherland-Hodgman, one side of r at a time).
std::vector<TFloatPoint> ClipPolygon(std::vector<TFloatPoint> poly, const TFloatRect& r) {
    for (int side = 0; side < 4 && !poly.empty(); ++side) {
        auto inside = [&](TFloatPoint p) {
            switch (side) {
            case 0:
                return p.X >= r.Left;
            case 1:
                return p.X <= r.Right;
            case 2:
                return p.Y >= r.Top;
            default:
                return p.Y <= r.Bottom;
            }
        };
        auto cross = [&](TFloatPoint a, TFloatPoint b) {
            const double t = side == 0   ? (r.Left - a.X) / (b.X - a.X)
                             : side == 1 ? (r.Right - a.X) / (b.X - a.X)
                             : side == 2 ? (r.Top - a.Y) / (b.Y - a.Y)
                                         : (r.Bottom - a.Y) / (b.Y - a.Y);
            TFloatPoint p{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
            // Exactly on the side, whatever the rounding of t.
            if (side == 0) p.X = r.Left;
            if (side == 1) p.X = r.Right;
            if (side == 2) p.Y = r.Top;
            if (side == 3) p.Y = r.Bottom;
            return p;
        };
        std::vector<TFloatPoint> out;
        out.reserve(poly.size() + 4);
        for (size_t i = 0; i < poly.size(); ++i) {
            const TFloatPoint a = poly[i], b = poly[(i + 1) % poly.size()];
            const bool ina = inside(a), inb = inside(b);
            if (ina) out.push_back(a);
            if (ina != inb) out.push_back(cross(a, b));
        }
        poly = std::move(out);
    }
    return poly;
}

// The runs of an outline that lie inside r, as open figures; a closed figure wholly inside
// stays closed, and one cut by r keeps the join at its first point.
void ClipOutline(const TPathFigure& f, const TFloatRect& r, std::vector<TPathFigure>& out) {
    auto inside = [&](TFloatPoint p) {
        return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
    };
    if (std::all_of(f.Points.begin(), f.Points.end(), inside)) {
        out.push_back(f);
        return;
    }
    std::vector<TFloatPoint> pts = f.Points;
    if (f.Closed) pts.push_back(pts.front());
    const size_t firstRun = out.size();
    bool startsAtFirstPoint = false, endsAtLastPoint = false;
    TPathFigure run;
    auto endRun = [&] {
        if (run.Points.size() >= 2) out.push_back(std::move(run));
        run = {};
    };
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const TFloatPoint a = pts[i], b = pts[i + 1];
        double t0, t1;
        if (!ClipSegment(a, b, r, t0, t1)) {
            endRun();
            continue;
        }
        auto at = [&](double t) {
            return TFloatPoint{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
        };
        if (t0 > 0) endRun();
        if (run.Points.empty()) {
            run.Points.push_back(t0 > 0 ? at(t0) : a);
            if (i == 0 && t0 == 0) startsAtFirstPoint = true;
        }
        run.Points.push_back(t1 < 1 ? at(t1) : b);
        if (t1 < 1) endRun();
        if (i + 2 == pts.size() && t1 == 1) endsAtLastPoint = true;
    }
    endRun();
    // Around a closed figure the last run goes on into the first.
    if (f.Closed && startsAtFirstPoint && endsAtLastPoint && out.size() - firstRun >= 2) {
        TPathFigure& first = out[firstRun];
        TPathFigure last = std::move(out.back());
        out.pop_back();
        last.Points.insert(last.Points.end(), first.Points.begin() + 1, first.Points.end());
        first = std::move(last);
    }
}

void AddFigure(cairo_t* cr, const std::vector<TFloatPoint>& points, bool closed) {
    if (points.empty()) return;
    cairo_move_to(cr, points.front().X, points.front().Y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].X, points[i].Y);
    if (closed) cairo_close_path(cr);
}

// Rasterises `draw` into A8 coverage over the part of `bounds` that lies on dest, in tiles,
// and puts `color` through each tile onto dest. cairo computes exactly only with coordinates
// near its image, so `draw` gets each tile's rectangle to clip its figures to; a tile also
// keeps the mask small.
template <class Draw>
void RenderCoverage(TBitmap32& dest, const TFloatRect& bounds, TColor32 color, Draw draw) {
    if (AlphaComponent(color) == 0 || dest.Empty()) return;
    const int left = int(std::max(0.0, std::floor(bounds.Left)));
    const int top = int(std::max(0.0, std::floor(bounds.Top)));
    const int right = int(std::min(double(dest.Width()), std::ceil(bounds.Right)));
    const int bottom = int(std::min(double(dest.Height()), std::ceil(bounds.Bottom)));
    if (left >= right || top >= bottom) return;

    constexpr int kTile = 1024;
    dest.BeginUpdate();
    for (int ty = top; ty < bottom; ty += kTile)
        for (int tx = left; tx < right; tx += kTile) {
            const int tw = std::min(kTile, right - tx), th = std::min(kTile, bottom - ty);
            TSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, tw, th));
            if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) continue;
            TContextPtr cr(cairo_create(surface.get()));
            cairo_translate(cr.get(), -tx, -ty);
            draw(cr.get(), TFloatRect{double(tx), double(ty), double(tx + tw), double(ty + th)});
            cairo_surface_flush(surface.get());
            TCoverageView mask{cairo_image_surface_get_data(surface.get()), tw, th,
                               cairo_image_surface_get_stride(surface.get())};
            if (mask.Bits) FillCoverage(dest, tx, ty, mask, color);
        }
    dest.EndUpdate();
}

TFloatRect Inflate(const TFloatRect& r, double d) {
    return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d};
}

// The widest stroke drawn, and the farthest a miter may reach (as a multiple of the width):
// together they keep what cairo is given within its exact range around a tile.
constexpr double kMaxStrokeWidth = 8192;
constexpr double kMaxMiterReach = 32768;

// How far a stroke reaches beyond the points of its path, antialiasing included.
double StrokeReach(const TStrokeStyle& style) {
    double factor = std::sqrt(2.0); // square ends reach out diagonally
    if (style.Join == TJoinStyle::jsMiter) factor = std::max(factor, style.MiterLimit);
    return style.Width / 2 * factor + 2;
}

} // namespace

void FillPath(TBitmap32& dest, const TVectorPath& path, TColor32 color, TFillRule rule) {
    if (path.Empty()) return;
    RenderCoverage(dest, Inflate(path.Bounds(), 1), color, [&](cairo_t* cr, TFloatRect tile) {
        cairo_set_fill_rule(cr, rule == TFillRule::frEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                             : CAIRO_FILL_RULE_WINDING);
        const TFloatRect box = Inflate(tile, 2);
        for (const TPathFigure& f : path.Figures())
            AddFigure(cr, ClipPolygon(f.Points, box), true);
        cairo_fill(cr);
    });
}

void StrokePath(TBitmap32& dest, const TVectorPath& path, TColor32 color,
                const TStrokeStyle& style) {
    if (path.Empty() || !(style.Width > 0)) return;
    TStrokeStyle s = style;
    s.Width = std::min(s.Width, kMaxStrokeWidth);
    if (!(s.MiterLimit >= 1)) s.MiterLimit = 1;
    s.MiterLimit = std::min(s.MiterLimit, std::max(1.0, kMaxMiterReach / s.Width));
    const double reach = StrokeReach(s);
    TVectorPath dashed;
    const TVectorPath* figures = &path;
    if (!s.Dashes.empty()) {
        const TFloatRect visible = Inflate(FloatRect(dest.BoundsRect()), reach);
        dashed = DashPath(path, s.Dashes, &visible);
        figures = &dashed;
        if (dashed.Empty()) return;
    }
    RenderCoverage(
        dest, Inflate(figures->Bounds(), reach), color, [&](cairo_t* cr, TFloatRect tile) {
            cairo_set_line_width(cr, s.Width);
            cairo_set_miter_limit(cr, s.MiterLimit);
            cairo_set_line_join(cr, s.Join == TJoinStyle::jsMiter   ? CAIRO_LINE_JOIN_MITER
                                    : s.Join == TJoinStyle::jsBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                    : CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_cap(cr, s.End == TEndStyle::esButt     ? CAIRO_LINE_CAP_BUTT
                                   : s.End == TEndStyle::esSquare ? CAIRO_LINE_CAP_SQUARE
                                                                  : CAIRO_LINE_CAP_ROUND);
            // Cut where nothing the cut changes can show on the tile.
            std::vector<TPathFigure> runs;
            for (const TPathFigure& f : figures->Figures())
                ClipOutline(f, Inflate(tile, reach), runs);
            for (const TPathFigure& f : runs)
                AddFigure(cr, f.Points, f.Closed);
            cairo_stroke(cr);
        });
}

namespace {

// Where the pattern stands: which length is running, how much of it is left, and whether it
// is a dash.
struct TDashState {
    std::span<const double> Pattern;
    double Period = 0;
    size_t Index = 0;
    double Left = 0;
    bool On() const { return Index % 2 == 0; }
    void Next() {
        Index = (Index + 1) % Pattern.size();
        Left = Pattern[Index];
    }
    // Moves the pattern along by d without drawing.
    void Skip(double d) {
        if (d < Left) {
            Left -= d;
            return;
        }
        d -= Left;
        Next();
        d = std::fmod(d, Period);
        while (d >= Left) {
            d -= Left;
            Next();
        }
        Left -= d;
    }
};

} // namespace

TVectorPath DashPath(const TVectorPath& path, std::span<const double> pattern,
                     const TFloatRect* clip) {
    std::vector<double> lengths(pattern.begin(), pattern.end());
    double period = 0;
    for (double v : lengths) {
        if (!std::isfinite(v) || v < 0) return path;
        period += v;
    }
    if (lengths.empty() || !(period > 0)) return path;
    if (lengths.size() % 2 == 1) {
        lengths.insert(lengths.end(), pattern.begin(), pattern.end());
        period *= 2;
    }

    TVectorPath result;
    for (const TPathFigure& f : path.Figures()) {
        std::vector<TFloatPoint> pts = f.Points;
        if (f.Closed) pts.push_back(pts.front());
        TDashState state{lengths, period, 0, lengths[0]};
        bool drawing = false; // a dash is open in `result`
        auto stopDash = [&] { drawing = false; };
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const TFloatPoint a = pts[i], b = pts[i + 1];
            const double len = Distance(a, b);
            if (len == 0) continue;
            double t0 = 0, t1 = 1;
            if (clip && !ClipSegment(a, b, *clip, t0, t1)) {
                stopDash();
                state.Skip(len);
                continue;
            }
            auto at = [&](double s) {
                const double t = s / len;
                return TFloatPoint{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
            };
            double pos = t0 * len;
            const double end = t1 * len;
            if (pos > 0) {
                stopDash();
                state.Skip(pos);
            }
            while (pos < end) {
                const double step = std::min(state.Left, end - pos);
                if (state.On() && step > 0) {
                    if (!drawing) {
                        result.MoveTo(at(pos));
                        drawing = true;
                    }
                    result.LineTo(at(pos + step));
                }
                pos += step;
                state.Left -= step;
                if (state.Left <= 0) {
                    if (state.On()) stopDash();
                    state.Next();
                }
            }
            if (end < len) {
                stopDash();
                state.Skip(len - end);
            }
        }
    }
    return result;
}

} // namespace gfx
