#include "platform/gfx/VectorPath.h"
#include "platform/gfx/Coverage.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace gfx;
using testing_support::Hex;

namespace {

TVectorPath Polyline(std::initializer_list<TFloatPoint> points, bool closed) {
    TVectorPath path;
    bool first = true;
    for (TFloatPoint p : points) {
        if (first)
            path.MoveTo(p);
        else
            path.LineTo(p);
        first = false;
    }
    if (closed) path.ClosePath();
    return path;
}

int CountCovered(const TBitmap32& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += b.Pixel(x, y) != 0;
    return n;
}

} // namespace

TEST(FillCoverage, ScalesTheColourByCoverageAndCompositesOverInEitherCombineMode) {
    struct Case {
        TColor32 dst, color;
        uint8_t coverage;
        TColor32 out;
    } cases[] = {
        {0x00000000, 0xFF0000FF, 255, 0xFF0000FF},
        {0x12345678, 0xFF0000FF, 0, 0x12345678},
        {0x00000000, 0xFF0000FF, 128, 0x800000FF}, // keeps its colour on a transparent image
        {0xFFFFFFFF, 0xFF0000FF, 128, 0xFF7F7FFF}, // and stays opaque on an opaque one
        {0x80FF0000, 0xFF0000FF, 128, 0xC05500AA}, // half over half
        // The colour's own alpha and the coverage multiply: 128 * 128 / 255 = 64.
        {0x00000000, 0x800000FF, 128, 0x400000FF},
        {0x00000000, 0x800000FF, 255, 0x800000FF},
    };
    for (TCombineMode mode : {TCombineMode::cmBlend, TCombineMode::cmMerge})
        for (const Case& c : cases) {
            TBitmap32 b(1, 1);
            b.SetCombineMode(mode);
            b.SetPixel(0, 0, c.dst);
            const uint8_t cover = c.coverage;
            FillCoverage(b, 0, 0, {&cover, 1, 1, 1}, c.color);
            EXPECT_EQ(Hex(b.Pixel(0, 0)), Hex(c.out))
                << Hex(c.dst) << " " << Hex(c.color) << " " << int(c.coverage);
        }
}

TEST(FillCoverage, InlineMergeEqualsTheGeneralMerge) {
    for (unsigned cov = 1; cov < 256; cov += 2) // callers skip zero coverage
        for (TColor32 dst : {0x00000000u, 0xFF102030u, 0x80FFFFFFu, 0xFFFFFFFFu, 0x01020304u})
            for (TColor32 color : {0xFF0000FFu, 0xFFC81E64u, 0xFF000000u})
                ASSERT_EQ(Hex(MergeCoverage(color, cov, dst)),
                          Hex(MergeColor32(SetAlpha(color, uint8_t(cov)), dst)))
                    << cov << " " << Hex(dst) << " " << Hex(color);
}

TEST(FillCoverage, ClipsToTheDestinationAndAnnouncesOneChange) {
    // A 4 x 3 mask with a stride wider than its rows; each byte tells its own position.
    std::vector<uint8_t> mask(3 * 6, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            mask[size_t(y * 6 + x)] = 255;
    struct Case {
        int x, y, covered, changes;
    } cases[] = {
        {0, 0, 9, 1},
        {-2, -1, 4, 1},
        {1, 2, 2, 1},
        {3, 3, 0, 0},
        {-4, 0, 0, 0},
        {std::numeric_limits<int>::max(), 0, 0, 0},
        {std::numeric_limits<int>::min(), 0, 0, 0},
    };
    for (const Case& c : cases) {
        TBitmap32 b(3, 3);
        int changes = 0;
        b.OnChange = [&](TBitmap32*) { ++changes; };
        FillCoverage(b, c.x, c.y, {mask.data(), 4, 3, 6}, clRed32);
        EXPECT_EQ(CountCovered(b), c.covered) << c.x << "," << c.y;
        EXPECT_EQ(changes, c.changes) << c.x << "," << c.y;
    }
}

TEST(VectorPath, FiguresFollowMovesAndCloses) {
    TVectorPath path;
    path.LineTo({5, 5}); // no move yet: starts at the origin
    path.MoveTo({10, 10});
    path.LineTo({20, 10});
    path.ClosePath();
    EXPECT_EQ(path.CurrentPoint(), (TFloatPoint{10, 10}));
    path.LineTo({10, 20}); // a new figure from the closed one's start
    const auto& f = path.Figures();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].Points, (std::vector<TFloatPoint>{{0, 0}, {5, 5}}));
    EXPECT_FALSE(f[0].Closed);
    EXPECT_EQ(f[1].Points, (std::vector<TFloatPoint>{{10, 10}, {20, 10}}));
    EXPECT_TRUE(f[1].Closed);
    EXPECT_EQ(f[2].Points, (std::vector<TFloatPoint>{{10, 10}, {10, 20}}));
    EXPECT_FALSE(f[2].Closed);
    EXPECT_EQ(path.Bounds(), (TFloatRect{0, 0, 20, 20}));
}

TEST(VectorPath, CoordinatesArePulledIntoRange) {
    const double inf = std::numeric_limits<double>::infinity();
    TVectorPath path;
    path.MoveTo({-inf, 1e300});
    path.LineTo({std::nan(""), 3});
    const double k = TVectorPath::kMaxCoord;
    EXPECT_EQ(path.Figures()[0].Points, (std::vector<TFloatPoint>{{-k, k}, {0, 3}}));
}

TEST(VectorPath, CurvesAreFlattenedCloseToTheCurve) {
    // A quarter of a circle of radius 100 as a cubic curve: every flattened point lies on
    // the curve, and the chords stray from it by less than 0.1 pixel plus the cubic's own
    // tiny error against the circle.
    const double k = 0.5522847498 * 100;
    TVectorPath path;
    path.MoveTo({100, 0});
    path.CurveTo({100, k}, {k, 100}, {0, 100});
    const auto& pts = path.Figures()[0].Points;
    ASSERT_GT(pts.size(), 4u);
    EXPECT_EQ(pts.back(), (TFloatPoint{0, 100}));
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const TFloatPoint m{(pts[i].X + pts[i + 1].X) / 2, (pts[i].Y + pts[i + 1].Y) / 2};
        EXPECT_LT(100 - std::hypot(m.X, m.Y), 0.15) << i;
        EXPECT_NEAR(std::hypot(pts[i].X, pts[i].Y), 100, 0.05) << i;
    }
    // A huge curve is cut into a bounded number of lines.
    TVectorPath huge;
    huge.MoveTo({0, 0});
    huge.CurveTo({1e7, -1e7}, {-1e7, 1e7}, {1, 1});
    EXPECT_EQ(huge.Figures()[0].Points.size(), size_t(TVectorPath::kMaxCurveSegments) + 1);
}

TEST(VectorPath, PointLimitLeavesOutWhatPassesIt) {
    TVectorPath path;
    path.SetPointLimit(6);
    path.MoveTo({0, 0});
    path.LineTo({1, 0});
    path.ClosePath();
    path.LineTo({2, 0}); // a new figure from the first point: two points
    EXPECT_EQ(path.PointCount(), 4u);
    EXPECT_FALSE(path.Overflowed());
    // A curve of many lines does not fit in the two points left: none of it is added, nor
    // anything after it, even what would fit.
    path.CurveTo({0, 60}, {60, 60}, {60, 0});
    path.LineTo({3, 0});
    EXPECT_TRUE(path.Overflowed());
    EXPECT_EQ(path.PointCount(), 4u);
    ASSERT_EQ(path.Figures().size(), 2u);
    EXPECT_EQ(path.Figures()[1].Points.size(), 2u);
    size_t held = 0;
    for (const TPathFigure& f : path.Figures())
        held += f.Points.size();
    EXPECT_EQ(held, path.PointCount());
    path.Clear();
    EXPECT_FALSE(path.Overflowed());
    EXPECT_EQ(path.PointCount(), 0u);
    EXPECT_EQ(path.PointLimit(), 6u);
    path.MoveTo({0, 1});
    for (int i = 1; i < 6; ++i)
        path.LineTo({double(i), 1});
    EXPECT_EQ(path.PointCount(), 6u) << "a limit reached exactly is no overflow";
    EXPECT_FALSE(path.Overflowed());
}

TEST(VectorPath, CurvesBeyondTheFlattenAreaBecomeTheirChords) {
    const TFloatRect area{0, 0, 48, 48};
    struct Case {
        const char* what;
        TFloatPoint p0, c1, c2, p3;
        bool chord;
    } cases[] = {
        {"wholly left", {-10, 0}, {-100, 90}, {-90, -80}, {-5, 40}, true},
        {"wholly below", {0, 60}, {100, 200}, {-50, 300}, {40, 49}, true},
        {"a control point inside", {-10, 0}, {10, 10}, {-90, -80}, {-5, 40}, false},
        {"round a corner, beyond two sides", {-10, 20}, {-10, -10}, {-10, -10}, {20, -10}, false},
        {"crossing", {-50, 24}, {0, -50}, {50, 100}, {100, 24}, false},
    };
    for (const Case& c : cases) {
        TVectorPath clipped, fine;
        clipped.SetFlattenArea(area);
        for (TVectorPath* p : {&clipped, &fine}) {
            p->MoveTo(c.p0);
            p->CurveTo(c.c1, c.c2, c.p3);
        }
        ASSERT_GT(fine.PointCount(), 10u) << c.what;
        if (c.chord) {
            EXPECT_EQ(clipped.PointCount(), 2u) << c.what;
            EXPECT_EQ(clipped.Figures()[0].Points.back(), c.p3) << c.what;
        } else {
            EXPECT_EQ(clipped.Figures()[0].Points, fine.Figures()[0].Points) << c.what;
        }
    }
}

TEST(FillPath, RulesDecideWhetherAnInnerLoopIsAHole) {
    // An outer square and an inner one wound the same way, joined by a line walked both ways.
    const TVectorPath path = Polyline(
        {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}},
        true);
    struct Case {
        TFillRule rule;
        TColor32 inner;
    } cases[] = {{TFillRule::frEvenOdd, 0}, {TFillRule::frNonZero, clRed32}};
    for (const Case& c : cases) {
        TBitmap32 b(22, 22);
        FillPath(b, path, clRed32, c.rule);
        EXPECT_EQ(Hex(b.Pixel(10, 10)), Hex(c.inner));
        EXPECT_EQ(Hex(b.Pixel(2, 10)), Hex(clRed32));
        EXPECT_EQ(Hex(b.Pixel(21, 10)), Hex(0));
    }
}

TEST(FillPath, FillsOpenFiguresAsIfClosedAndCoversEdgesPartly) {
    TBitmap32 b(12, 12);
    FillPath(b, Polyline({{2, 2}, {10, 2}, {10, 6.5}, {2, 6.5}}, false), clRed32);
    EXPECT_EQ(Hex(b.Pixel(5, 4)), Hex(clRed32));
    EXPECT_EQ(Hex(b.Pixel(5, 1)), Hex(0));
    // Row 6 is half covered: red at alpha 128, its colour kept on the transparent image.
    EXPECT_EQ(Hex(b.Pixel(5, 6)), Hex(0x80FF0000));
}

TEST(StrokePath, JoinsEndsAndWidths) {
    // An L-shaped open line, 4 wide: its corner at (10, 10), its free ends at (2, 10) and
    // (10, 18). Probes: beyond the outer corner, and past an end.
    struct Case {
        TJoinStyle join;
        TEndStyle end;
        double width;
        bool corner, pastEnd;
    } cases[] = {
        {TJoinStyle::jsMiter, TEndStyle::esButt, 4, true, false},
        {TJoinStyle::jsBevel, TEndStyle::esButt, 4, false, false},
        {TJoinStyle::jsRound, TEndStyle::esSquare, 4, false, true},
        {TJoinStyle::jsMiter, TEndStyle::esRound, 4, true, true},
        {TJoinStyle::jsMiter, TEndStyle::esSquare, 0, false, false},
        {TJoinStyle::jsMiter, TEndStyle::esSquare, -3, false, false},
    };
    for (const Case& c : cases) {
        TBitmap32 b(24, 24);
        TStrokeStyle style;
        style.Join = c.join;
        style.End = c.end;
        style.Width = c.width;
        StrokePath(b, Polyline({{2, 10}, {10, 10}, {10, 18}}, false), clRed32, style);
        SCOPED_TRACE(int(c.join) * 10 + int(c.end));
        EXPECT_EQ(b.Pixel(11, 8) == clRed32, c.corner);
        EXPECT_EQ(b.Pixel(0, 10) != 0, c.pastEnd);
        if (c.width > 0) {
            EXPECT_EQ(Hex(b.Pixel(6, 9)), Hex(clRed32));
        }
    }
}

TEST(StrokePath, MiterLimitCutsSharpCornersToBevels) {
    // A narrow spike pointing right to (20, 10); its miter would reach far beyond the tip.
    for (double limit : {4.0, 30.0}) {
        TBitmap32 b(40, 20);
        TStrokeStyle style;
        style.Width = 2;
        style.MiterLimit = limit;
        StrokePath(b, Polyline({{2, 8}, {20, 10}, {2, 12}}, false), clRed32, style);
        EXPECT_EQ(b.Pixel(24, 10) != 0, limit > 4) << limit;
    }
}

TEST(StrokePath, DrawsAcrossTileSeamsOfWideImages) {
    TBitmap32 b(2100, 3);
    TStrokeStyle style;
    style.Width = 2;
    StrokePath(b, Polyline({{-10, 1}, {2200, 1}}, false), clRed32, style);
    for (int x = 0; x < b.Width(); ++x) {
        ASSERT_EQ(b.Pixel(x, 0), clRed32) << x;
        ASSERT_EQ(b.Pixel(x, 1), clRed32) << x;
        ASSERT_EQ(b.Pixel(x, 2), 0u) << x;
    }
}

TEST(StrokePath, DashesLeaveGaps) {
    TBitmap32 b(30, 4);
    TStrokeStyle style;
    style.Width = 2;
    style.Dashes = {4, 2};
    StrokePath(b, Polyline({{0, 2}, {30, 2}}, false), clRed32, style);
    std::string row;
    for (int x = 0; x < 30; ++x)
        row += b.Pixel(x, 2) == clRed32 ? '#' : b.Pixel(x, 2) ? '?' : '.';
    EXPECT_EQ(row, "####..####..####..####..####..");
}

TEST(DashPath, CutsFiguresIntoOpenDashesThatTurnCorners) {
    const double pattern[] = {5, 3};
    // A closed 10 x 10 square, 40 long: dashes at 0-5, 8-13, 16-21, 24-29, 32-37.
    const TVectorPath dashes =
        DashPath(Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), pattern);
    const auto& f = dashes.Figures();
    ASSERT_EQ(f.size(), 5u);
    for (const auto& d : f)
        EXPECT_FALSE(d.Closed);
    EXPECT_EQ(f[0].Points, (std::vector<TFloatPoint>{{0, 0}, {5, 0}}));
    EXPECT_EQ(f[1].Points, (std::vector<TFloatPoint>{{8, 0}, {10, 0}, {10, 3}}));
    EXPECT_EQ(f[2].Points, (std::vector<TFloatPoint>{{10, 6}, {10, 10}, {9, 10}}));
    EXPECT_EQ(f[3].Points, (std::vector<TFloatPoint>{{6, 10}, {1, 10}}));
    EXPECT_EQ(f[4].Points, (std::vector<TFloatPoint>{{0, 8}, {0, 3}}));

    // Every figure starts the pattern afresh; an odd pattern is used twice over.
    TVectorPath two = Polyline({{0, 0}, {7, 0}}, false);
    two.MoveTo({0, 5});
    two.LineTo({7, 5});
    const double odd[] = {3};
    const TVectorPath twoDashed = DashPath(two, odd);
    const auto& g = twoDashed.Figures();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[1].Points, (std::vector<TFloatPoint>{{6, 0}, {7, 0}}));
    EXPECT_EQ(g[2].Points, (std::vector<TFloatPoint>{{0, 5}, {3, 5}}));
}

TEST(DashPath, UnusablePatternsLeaveThePathAlone) {
    const TVectorPath path = Polyline({{0, 0}, {10, 0}}, false);
    const std::vector<std::vector<double>> patterns = {
        {}, {0, 0}, {4, -1}, {std::numeric_limits<double>::infinity(), 2}, {std::nan(""), 1}};
    for (const auto& p : patterns) {
        const TVectorPath d = DashPath(path, p);
        ASSERT_EQ(d.Figures().size(), 1u);
        EXPECT_EQ(d.Figures()[0].Points, path.Figures()[0].Points);
    }
}

TEST(DashPath, ClippingKeepsThePatternInStep) {
    // A line millions of pixels long: only the dashes inside the clip are made, and they sit
    // where the unclipped pattern puts them (period 8, starting at x = -4000000).
    const double pattern[] = {5, 3};
    const TFloatRect clip{0, -1, 20, 1};
    const TVectorPath dashes =
        DashPath(Polyline({{-4000000, 0}, {4000000, 0}}, false), pattern, &clip);
    const auto& f = dashes.Figures();
    ASSERT_EQ(f.size(), 3u);
    const double expected[3][2] = {{0, 5}, {8, 13}, {16, 20}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(f[size_t(i)].Points.size(), 2u);
        EXPECT_NEAR(f[size_t(i)].Points[0].X, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(f[size_t(i)].Points[1].X, expected[i][1], 1e-6) << i;
    }
}

TEST(StrokePath, FiguresReachingFarOutsideKeepTheirCornersInside) {
    // A closed square whose first corner lies on the image and whose other corners are far
    // off: the stroke is cut where it cannot show, but the corner at its first point (where
    // the outline closes) and the one reached last stay mitred, and far-off coordinates draw
    // where they should.
    for (double far : {3000.0, 3.0e6, 1.0e300}) {
        TBitmap32 b(20, 20);
        TStrokeStyle style;
        style.Width = 2;
        StrokePath(b, Polyline({{5, 5}, {far, 5}, {far, far}, {5, far}}, true), clRed32, style);
        SCOPED_TRACE(far);
        EXPECT_EQ(Hex(b.Pixel(4, 4)), Hex(clRed32)); // the mitred first corner
        EXPECT_EQ(Hex(b.Pixel(15, 4)), Hex(clRed32));
        EXPECT_EQ(Hex(b.Pixel(4, 15)), Hex(clRed32));
        EXPECT_EQ(Hex(b.Pixel(15, 15)), Hex(0));
        EXPECT_EQ(Hex(b.Pixel(3, 3)), Hex(0));
    }
}
