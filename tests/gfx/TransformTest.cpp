/*
 * Checks that TAffineTransformation maps points by applying its steps in call order and computes
 * the bounds of its source rectangle, and that Transform draws the SrcRect region of one bitmap
 * into another through that mapping. Each test builds a transformation, sets SrcRect before
 * drawing, and reads single destination pixels; pixels nothing is drawn to stay T. The pass-count
 * argument is checked against repeated calls. Edge resampling, degenerate mappings and
 * out-of-range regions are checked by the pixels they leave.
 */
#include "platform/gfx/Transform.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace gfx;
using testing_support::FillPixels;
using testing_support::Hex;

namespace {
// Alpha is the top byte. T is fully transparent, which is what an untouched destination pixel
// reads as.
constexpr TColor32 R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, T = 0;
}

TEST(AffineTransformation, MapsPointsBothWays) {
    TAffineTransformation t;
    // Steps apply in call order: (2, 3) goes to (1, 1), then to (2, 3), then to (12, 23).
    t.Translate(-1, -2);
    t.Scale(2, 3);
    t.Translate(10, 20);
    EXPECT_EQ(t.Transform({1, 2}), (TFloatPoint{10, 20}));
    EXPECT_EQ(t.Transform({2, 3}), (TFloatPoint{12, 23}));
    EXPECT_EQ(t.ReverseTransform({12, 23}), (TFloatPoint{2, 3}));
    t.Clear();
    // With y pointing down, a 90 degree turn sends (x, y) to (y, -x).
    t.Rotate(90);
    TFloatPoint p = t.Transform({1, 0});
    EXPECT_NEAR(p.X, 0, 1e-12);
    EXPECT_NEAR(p.Y, -1, 1e-12) << "counter-clockwise on screen: right turns to up";
}

TEST(AffineTransformation, TransformedBoundsHoldAllCorners) {
    TAffineTransformation t;
    t.SrcRect = Rect(0, 0, 4, 2);
    // Corners (4, 0), (0, 2) and (4, 2) land on (0, -4), (2, 0) and (2, -4), so the bounds span x
    // 0..2 and y -4..0.
    t.Rotate(90);
    TFloatRect b = t.GetTransformedBounds();
    EXPECT_NEAR(b.Left, 0, 1e-12);
    EXPECT_NEAR(b.Top, -4, 1e-12);
    EXPECT_NEAR(b.Right, 2, 1e-12);
    EXPECT_NEAR(b.Bottom, 0, 1e-12);
}

TEST(Transform, TranslationCopiesTheSourceRegion) {
    TBitmap32 src;
    FillPixels(src, {{R, G, B}, {B, G, R}});
    TBitmap32 dst(3, 3);
    TAffineTransformation t;
    // Only source columns 1 and 2 are drawn, G B over G R. They move one column left and one row
    // down.
    t.SrcRect = Rect(1, 0, 3, 2);
    t.Translate(-1, 1);
    Transform(dst, src, t);
    EXPECT_EQ(dst.Pixel(0, 1), G);
    EXPECT_EQ(dst.Pixel(1, 1), B);
    EXPECT_EQ(dst.Pixel(0, 2), G);
    EXPECT_EQ(dst.Pixel(1, 2), R);
    EXPECT_EQ(dst.Pixel(2, 1), T) << "outside the source region nothing is written";
    EXPECT_EQ(dst.Pixel(0, 0), T);
}

TEST(Transform, RotationByQuarterTurnsMovesPixelsExactly) {
    TBitmap32 src;
    FillPixels(src, {{R, G}});
    TBitmap32 dst(1, 2);
    TAffineTransformation t;
    t.SrcRect = src.BoundsRect();
    t.Rotate(90);
    // The rotation puts R's pixel at y -1..0 and G's at y -2..-1. The shift by 2 brings them to
    // rows 1 and 0.
    t.Translate(0, 2);
    Transform(dst, src, t);
    EXPECT_EQ(dst.Pixel(0, 1), R);
    EXPECT_EQ(dst.Pixel(0, 0), G);
}

TEST(Transform, RepeatedPassesEqualRepeatedTransfers) {
    for (TCombineMode mode : {TCombineMode::cmBlend, TCombineMode::cmMerge}) {
        TBitmap32 src;
        FillPixels(src, {{0x01FF8040, 0x40C81E64, 0x80123456, 0xC0FFFFFF, 0xFE000000, R}});
        src.SetDrawMode(TDrawMode::dmBlend);
        src.SetCombineMode(mode);
        TAffineTransformation t;
        t.SrcRect = src.BoundsRect();
        TBitmap32 once(6, 1), eight(6, 1);
        once.Clear(0x20406080);
        eight.Clear(0x20406080);
        for (int i = 0; i < 8; ++i)
            Transform(once, src, t);
        // The last argument asks for eight passes in one call. The result must match eight single
        // calls exactly, in both combine modes.
        Transform(eight, src, t, 8);
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Hex(eight.Pixel(x, 0)), Hex(once.Pixel(x, 0))) << x;
    }
}

TEST(Transform, TransparentEdgesStayCrispWhenScalingAndSoftWhenRotating) {
    TBitmap32 src(4, 4);
    src.Clear(R);
    src.SetResampler(std::make_unique<TLinearResampler>(TPixelAccessMode::pamTransparentEdge));
    TAffineTransformation t;
    t.SrcRect = src.BoundsRect();
    // Even with transparent edges, an exact 2x scale leaves every destination pixel fully opaque.
    t.Scale(2, 2);
    TBitmap32 dst(8, 8);
    Transform(dst, src, t);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Hex(dst.Pixel(x, y)), Hex(R)) << x << "," << y;

    // A half-pixel offset leaves the first column half covered.
    TBitmap32 shifted(6, 4);
    t.Clear();
    t.Translate(0.5, 0);
    Transform(shifted, src, t);
    EXPECT_EQ(Hex(shifted.Pixel(0, 1)), Hex(0x80FF0000));
    EXPECT_EQ(Hex(shifted.Pixel(1, 1)), Hex(R));
    // After the half-pixel shift the source spans x 0.5..4.5, so column 4 is half covered and
    // column 5 stays empty.
    EXPECT_EQ(Hex(shifted.Pixel(4, 1)), Hex(0x80FF0000));
    EXPECT_EQ(shifted.Pixel(5, 1), T);

    // Rotated by 45 degrees about its centre, the square keeps an opaque core and
    // antialiased edges.
    TBitmap32 rot(8, 8);
    t.Clear();
    t.Rotate(45, 2, 2);
    // Rotating about (2, 2) and then shifting by (2, 2) puts the square's centre at (4, 4).
    t.Translate(2, 2);
    Transform(rot, src, t);
    EXPECT_EQ(AlphaComponent(rot.Pixel(4, 4)), 255);
    int partial = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t a = AlphaComponent(rot.Pixel(x, y));
            if (a > 0 && a < 255) ++partial;
            if (a > 0) {
                EXPECT_EQ(rot.Pixel(x, y) & 0xFFFFFF, 0xFF0000u) << "colour is kept";
            }
        }
    EXPECT_GT(partial, 4);
}

TEST(Transform, DegenerateOrEmptyTransformsDrawNothing) {
    TBitmap32 src(2, 2);
    src.Clear(R);
    TBitmap32 dst(4, 4);
    TAffineTransformation t;
    t.SrcRect = src.BoundsRect();
    // A zero x scale collapses the source to a line with no area.
    t.Scale(0, 1);
    Transform(dst, src, t);
    t.Clear();
    t.SrcRect = Rect(5, 5, 9, 9); // outside the source
    Transform(dst, src, t);
    t.SrcRect = src.BoundsRect();
    t.Translate(100, 100); // outside the destination
    Transform(dst, src, t);
    // A pass count of zero is tried too. Like every case above, it must leave all pixels T.
    Transform(dst, src, t, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.Pixel(x, y), T);
}
