// Cutting skin images into frames and pieces, and laying them into targets of other sizes.
#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/gfx/Transform.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace gfx;
using namespace vadiro;
using testing_support::FillPixels;
using testing_support::Hex;

namespace {

// An opaque image whose every pixel names its own place: red = x, green = y, blue = tag. Drawn
// anywhere, a pixel tells which source pixel it came from.
void MakeCoded(TBitmap32& bmp, int w, int h, uint8_t tag = 7) {
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), tag));
}

struct TSrcPos {
    int X, Y;
};
TSrcPos SourceOf(TColor32 c) {
    return {RedComponent(c), GreenComponent(c)};
}

// Where a destination coordinate along one axis may read from: a cap copied one to one, or a
// stretched band of source coordinates.
struct TAxisRule {
    int SrcLo, SrcHi; // the source range the coordinate must read from, half-open
    bool Exact;       // cap: the source coordinate is fixed by the destination one
    int Shift;        // for a cap: source = destination + Shift
};

// The axis rule of a nine-block with insets (lo, hi) of a source `s` long into `d`.
TAxisRule NineBlockAxis(int pos, int lo, int hi, int s, int d) {
    const int dHi = d - (s - hi);
    if (pos < lo) return {0, lo, true, 0};
    if (pos >= dHi) return {hi, s, true, hi - dHi};
    return {lo, hi, false, 0};
}

void ExpectNineBlock(const TBitmap32& dest, int sw, int sh, const TRect& insets) {
    for (int y = 0; y < dest.Height(); ++y)
        for (int x = 0; x < dest.Width(); ++x) {
            const TSrcPos p = SourceOf(dest.Pixel(x, y));
            const TAxisRule ax = NineBlockAxis(x, insets.Left, insets.Right, sw, dest.Width());
            const TAxisRule ay = NineBlockAxis(y, insets.Top, insets.Bottom, sh, dest.Height());
            ASSERT_EQ(AlphaComponent(dest.Pixel(x, y)), 255) << x << "," << y;
            if (ax.Exact)
                ASSERT_EQ(p.X, x + ax.Shift) << x << "," << y;
            else
                ASSERT_TRUE(p.X >= ax.SrcLo && p.X < ax.SrcHi) << x << "," << y << " reads " << p.X;
            if (ay.Exact)
                ASSERT_EQ(p.Y, y + ay.Shift) << x << "," << y;
            else
                ASSERT_TRUE(p.Y >= ay.SrcLo && p.Y < ay.SrcHi) << x << "," << y << " reads " << p.Y;
        }
}

void ExpectSame(const TBitmap32& a, const TBitmap32& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(Hex(a.Pixel(x, y)), Hex(b.Pixel(x, y))) << x << "," << y;
}

constexpr TColor32 kBackground = 0xFF102030;

} // namespace

// --- Nine-block ---

TEST(NineBlock, BorderImageInto200x100KeepsCornersAndStretchesTheCentre) {
    // The 35 x 35 border: insets at the thirds (11, 11, 22, 22); corners 11 x 11, 13 x 11,
    // 11 x 13 and 13 x 13 keep their size; the centre fills (11, 11, 187, 87).
    TBitmap32 src;
    MakeCoded(src, 35, 35);
    for (bool blend : {true, false}) {
        SCOPED_TRACE(blend ? "Blend" : "no Blend");
        TBitmap32 dest(200, 100);
        StretchBitmap(src, dest, blend);
        // Along x: caps 0..11 and 187..200, the centre between; along y: 0..11 and 87..100.
        ExpectNineBlock(dest, 35, 35, {11, 11, 22, 22});
        // The bottom-right corner is the source's last 13 x 13 pixels, one to one.
        EXPECT_EQ(Hex(dest.Pixel(187, 87)), Hex(src.Pixel(22, 22)));
        EXPECT_EQ(Hex(dest.Pixel(199, 99)), Hex(src.Pixel(34, 34)));
        // The centre's far corner reads the centre's last source pixel.
        EXPECT_EQ(Hex(dest.Pixel(186, 86)), Hex(src.Pixel(21, 21)));
    }
}

TEST(NineBlock, SameWidthStretchesOnlyTheMiddleRowsAndSameSizeCopies) {
    TBitmap32 src;
    MakeCoded(src, 35, 35);
    for (bool blend : {true, false}) {
        SCOPED_TRACE(blend ? "Blend" : "no Blend");
        TBitmap32 tall(35, 80);
        StretchBitmap(src, tall, blend);
        // Columns one to one across the full width; rows 11..22 of the source fill 11..67.
        ExpectNineBlock(tall, 35, 35, {0, 11, 0, 22});
        TBitmap32 wide(90, 35);
        StretchBitmap(src, wide, blend);
        ExpectNineBlock(wide, 35, 35, {11, 0, 22, 0});
        // The middle band of columns travels as the bottom edge: without Blend it is tiled
        // across, rows included; with Blend stretched.
        for (int x = 11; x < 77; ++x) {
            const int sx = SourceOf(wide.Pixel(x, 17)).X;
            if (!blend) {
                ASSERT_EQ(sx, 11 + (x - 11) % 11) << x;
            } else {
                ASSERT_GE(sx, SourceOf(wide.Pixel(x - 1, 17)).X) << x;
            }
        }
        TBitmap32 same(35, 35);
        StretchBitmap(src, same, blend);
        ExpectSame(same, src);
    }
}

TEST(NineBlock, TopAndBottomEdgesAreTiledWithoutBlendAndEndWithACutTile) {
    // Into 205 wide the top edge runs from 11 to 192: 16 whole tiles of the source's columns
    // 11..22 and a last one of 5 columns.
    TBitmap32 src;
    MakeCoded(src, 35, 35);
    TBitmap32 dest(205, 100);
    DrawBitmapCapInsets(src, dest, {11, 11, 22, 22}, false);
    for (int y : {0, 10, 90, 99})
        for (int x = 11; x < 192; ++x) {
            ASSERT_EQ(SourceOf(dest.Pixel(x, y)).X, 11 + (x - 11) % 11) << x << "," << y;
        }
    EXPECT_EQ(SourceOf(dest.Pixel(191, 0)).X, 15) << "the cut tile ends after 5 columns";
    EXPECT_EQ(SourceOf(dest.Pixel(192, 0)).X, 22) << "the top-right corner starts";
    // With Blend the same edge is stretched: its columns only ever advance.
    TBitmap32 stretched(205, 100);
    DrawBitmapCapInsets(src, stretched, {11, 11, 22, 22}, true);
    for (int x = 12; x < 192; ++x)
        ASSERT_GE(SourceOf(stretched.Pixel(x, 0)).X, SourceOf(stretched.Pixel(x - 1, 0)).X) << x;
}

TEST(NineBlock, BlendOverwritesWhatIsThereAndNoBlendCombinesWithIt) {
    // A half-transparent white frame over an opaque background.
    TBitmap32 src(6, 6);
    src.Clear(0x80FFFFFF);
    src.SetDrawMode(TDrawMode::dmBlend);
    TBitmap32 over(12, 12), replaced(12, 12);
    over.Clear(kBackground);
    replaced.Clear(kBackground);
    DrawBitmapCapInsets(src, over, {2, 2, 4, 4}, false);
    DrawBitmapCapInsets(src, replaced, {2, 2, 4, 4}, true);
    for (TPoint p : {TPoint{0, 0}, TPoint{6, 0}, TPoint{6, 6}, TPoint{11, 11}}) {
        EXPECT_EQ(Hex(replaced.Pixel(p.X, p.Y)), Hex(0x80FFFFFF)) << p.X << "," << p.Y;
        EXPECT_EQ(Hex(over.Pixel(p.X, p.Y)), Hex(BlendColor32(0x80FFFFFF, kBackground)))
            << p.X << "," << p.Y;
    }
}

TEST(NineBlock, InsetsOutsideTheSourceOrEmptyImagesDrawNothingHarmful) {
    TBitmap32 src;
    MakeCoded(src, 9, 9);
    TBitmap32 empty, dest(20, 20);
    dest.Clear(kBackground);
    DrawBitmapCapInsets(empty, dest, {3, 3, 6, 6}, false);
    DrawBitmapCapInsets(src, empty, {3, 3, 6, 6}, true);
    EXPECT_TRUE(empty.Empty());
    for (const TRect& insets :
         {TRect{INT32_MIN, 0, INT32_MAX, 9}, TRect{-1000, -1000, 1000, 1000}, TRect{6, 6, 3, 3}}) {
        DrawBitmapCapInsets(src, dest, insets, false);
        DrawBitmapCapInsets(src, dest, insets, true);
    }
    // A source smaller than three pixels still has thirds of one pixel.
    TBitmap32 tiny, out(5, 5);
    MakeCoded(tiny, 2, 2);
    StretchBitmap(tiny, out, true);
    EXPECT_EQ(Hex(out.Pixel(0, 0)), Hex(tiny.Pixel(0, 0)));
    EXPECT_EQ(Hex(out.Pixel(4, 4)), Hex(tiny.Pixel(1, 1)));
}

// --- Cutting frames ---

TEST(SpliteImg, CheckBoxStripGivesFourSquareFramesOfItsColumns) {
    TVaDiroImage strip;
    MakeCoded(strip, 68, 17);
    // Alpha of 128 and more arrives within one step through the eight-pass transfer.
    for (int x = 0; x < 68; x += 5)
        strip.SetPixel(x, 3, Color32(200, 100, 50, 140));
    strip.SetDrawMode(TDrawMode::dmBlend);
    strip.SetMasterAlpha(250);
    TDynVaDiroImage frames;
    frames.push_back(std::make_unique<TVaDiroImage>(1, 1)); // emptied first
    SpliteImg(&strip, 4, frames);
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const TVaDiroImage& f = *frames[size_t(i)];
        ASSERT_EQ(f.Width(), 17);
        ASSERT_EQ(f.Height(), 17);
        EXPECT_EQ(f.DrawMode(), TDrawMode::dmBlend) << "draw settings come along";
        EXPECT_EQ(f.MasterAlpha(), 250);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 17; ++x) {
                const TColor32 want = strip.Pixel(i * 17 + x, y), got = f.Pixel(x, y);
                for (int s = 0; s < 32; s += 8)
                    ASSERT_LE(std::abs(int((want >> s) & 0xFF) - int((got >> s) & 0xFF)), 1)
                        << "frame " << i << " at " << x << "," << y;
            }
    }
}

TEST(SpliteImg, VerticalFramesAndUnusedRemainder) {
    TVaDiroImage strip;
    MakeCoded(strip, 4, 14); // 3 frames of 4 rows, rows 12 and 13 unused
    TDynVaDiroImage frames;
    SpliteVertImg(&strip, 3, frames);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(frames[size_t(i)]->Width(), 4);
        ASSERT_EQ(frames[size_t(i)]->Height(), 4);
        EXPECT_EQ(Hex(frames[size_t(i)]->Pixel(3, 3)), Hex(strip.Pixel(3, i * 4 + 3)));
    }
}

TEST(SpliteImg, NothingToCutGivesAnEmptyResult) {
    // A count of 0 or below used to divide by zero; an empty source or frames narrower than a
    // pixel leave nothing to cut either.
    TVaDiroImage img, empty;
    MakeCoded(img, 6, 6);
    struct TCase {
        const char* Name;
        const TBitmap32* Src;
        int Count;
    } cases[] = {{"no source", nullptr, 3},
                 {"count 0", &img, 0},
                 {"negative count", &img, -2},
                 {"lowest count", &img, INT32_MIN}};
    for (const TCase& c : cases) {
        TDynVaDiroImage frames;
        frames.push_back(std::make_unique<TVaDiroImage>(2, 2));
        SpliteImg(c.Src, c.Count, frames);
        EXPECT_TRUE(frames.empty()) << c.Name;
        frames.push_back(std::make_unique<TVaDiroImage>(2, 2));
        SpliteVertImg(c.Src, c.Count, frames);
        EXPECT_TRUE(frames.empty()) << c.Name << " (vertical)";
    }
}

TEST(SpliteImg, FramesNarrowerThanAPixelAreEmptyButCountedSoAStateIndexStaysInRange) {
    // A strip asked for more frames than it has columns (or rows) still gives Count frames:
    // a control picks its frame by state index and must not run past the end. They are
    // empty, carry the source's draw settings, and a count from a bad form is bounded.
    TVaDiroImage img, empty;
    MakeCoded(img, 6, 4);
    img.SetDrawMode(TDrawMode::dmBlend);
    img.SetMasterAlpha(99);
    struct TCase {
        const char* Name;
        const TBitmap32* Src;
        int Count;
        bool Vertical;
        size_t Frames;
    } cases[] = {
        {"count beyond width", &img, 7, false, 7},
        {"count beyond height", &img, 5, true, 5},
        {"count of the width, vertical", &img, 6, true, 6},
        {"0 x 0 source", &empty, 3, false, 3},
        {"0 x 0 source, vertical", &empty, 4, true, 4},
        {"huge count", &img, INT32_MAX, false, size_t(kMaxEmptyFrames)},
        {"huge count, vertical", &img, INT32_MAX, true, size_t(kMaxEmptyFrames)},
    };
    for (const TCase& c : cases) {
        TDynVaDiroImage frames;
        frames.push_back(std::make_unique<TVaDiroImage>(2, 2)); // emptied first
        (c.Vertical ? SpliteVertImg : SpliteImg)(c.Src, c.Count, frames);
        ASSERT_EQ(frames.size(), c.Frames) << c.Name;
        for (const auto& f : frames) {
            ASSERT_TRUE(f) << c.Name;
            ASSERT_TRUE(f->Empty()) << c.Name;
            ASSERT_EQ(f->DrawMode(), c.Src->DrawMode()) << c.Name;
            ASSERT_EQ(f->MasterAlpha(), c.Src->MasterAlpha()) << c.Name;
        }
    }
    // The frames that are a pixel wide are still cut.
    img.SetDrawMode(TDrawMode::dmOpaque);
    TDynVaDiroImage frames;
    SpliteImg(&img, 6, frames);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[5]->Width(), 1);
    EXPECT_EQ(Hex(frames[5]->Pixel(0, 3)), Hex(img.Pixel(5, 3)));
}

TEST(SpliteHorz3Img, CapsOfTheGivenSizeOrThirds) {
    TVaDiroImage bar;
    MakeCoded(bar, 30, 4);
    struct TCase {
        int LeftRightSize;
        int Widths[3];
    } cases[] = {{5, {5, 20, 5}},
                 {9, {9, 12, 9}},
                 {0, {10, 10, 10}},
                 {10, {10, 10, 10}},
                 {-4, {10, 10, 10}}};
    for (const TCase& c : cases) {
        TDynVaDiroImage parts;
        SpliteHorz3Img(&bar, c.LeftRightSize, parts);
        ASSERT_EQ(parts.size(), 3u) << c.LeftRightSize;
        int x = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(parts[size_t(i)]->Width(), c.Widths[i]) << c.LeftRightSize << " piece " << i;
            EXPECT_EQ(SourceOf(parts[size_t(i)]->Pixel(0, 0)).X, x);
            x += c.Widths[i];
        }
    }
}

TEST(SpliteImgCenterPart, CutsABandCentredVerticallyFromColumnZero) {
    TVaDiroImage src;
    MakeCoded(src, 10, 12);
    auto band = SpliteImgCenterPart(&src, 4, 6);
    ASSERT_TRUE(band);
    ASSERT_EQ(band->Width(), 6);
    ASSERT_EQ(band->Height(), 4);
    EXPECT_EQ(Hex(band->Pixel(0, 0)), Hex(src.Pixel(0, 4)));
    EXPECT_EQ(Hex(band->Pixel(5, 3)), Hex(src.Pixel(5, 7)));
    // Bands that do not fit give a whole copy.
    for (auto [h, w] : {std::pair{0, 6}, {13, 6}, {4, 0}, {4, 11}}) {
        auto copy = SpliteImgCenterPart(&src, h, w);
        ASSERT_TRUE(copy);
        ExpectSame(*copy, src);
    }
    EXPECT_FALSE(SpliteImgCenterPart(nullptr, 4, 6));
}

TEST(SpliteImgCenterPart, HeightsAndWidthsFromTheEdgesOfTheIntRangeGiveAWholeCopy) {
    // A band size read from a form may be anything: the centring arithmetic must not
    // overflow (the height's difference to the source's height did for the lowest ints), and
    // no band larger than the source is made.
    TVaDiroImage src;
    MakeCoded(src, 10, 12);
    struct TCase {
        int H, W;
    } cases[] = {{INT32_MIN, 6}, {INT32_MIN + 1, 6},     {-INT32_MAX / 2, 6},
                 {INT32_MAX, 6}, {INT32_MAX - 1, 6},     {4, INT32_MAX},
                 {4, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN},
                 {13, 10},       {INT32_MAX / 2 + 7, 10}};
    for (const TCase& c : cases) {
        auto copy = SpliteImgCenterPart(&src, c.H, c.W);
        ASSERT_TRUE(copy) << c.H << " x " << c.W;
        ExpectSame(*copy, src);
    }
    // The largest band that fits is the whole height.
    auto whole = SpliteImgCenterPart(&src, 12, 10);
    ASSERT_TRUE(whole);
    ExpectSame(*whole, src);
}

// --- Three-slice and resized copies ---

TEST(ResizeImg, NineBlockCopyWithTheSourcesDrawSettings) {
    TVaDiroImage src;
    MakeCoded(src, 35, 35);
    src.SetDrawMode(TDrawMode::dmBlend);
    auto img = ResizeImg(&src, 200, 100);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->DrawMode(), TDrawMode::dmBlend);
    ExpectNineBlock(*img, 35, 35, {11, 11, 22, 22});
    EXPECT_FALSE(ResizeImg(nullptr, 10, 10));
}

TEST(ResizeVertImg, CapsAtTheirSizeAndTheMiddleThirdStretched) {
    TVaDiroImage src;
    MakeCoded(src, 4, 9);
    auto tall = ResizeVertImg(&src, 20);
    ASSERT_TRUE(tall);
    ASSERT_EQ(tall->Width(), 4);
    ASSERT_EQ(tall->Height(), 20);
    ExpectNineBlock(*tall, 4, 9, {0, 3, 4, 6});
    // Not taller than the middle third: that third alone over the whole image, or for three
    // rows and less the top one.
    auto three = ResizeVertImg(&src, 3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(SourceOf(three->Pixel(0, y)).Y, y);
    auto two = ResizeVertImg(&src, 2);
    for (int y = 0; y < 2; ++y)
        EXPECT_LT(SourceOf(two->Pixel(0, y)).Y, 3);
    auto none = ResizeVertImg(&src, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Empty());
    EXPECT_FALSE(ResizeVertImg(nullptr, 5));
    // A source under three rows has no thirds: a transparent image of the asked size.
    TVaDiroImage flat;
    MakeCoded(flat, 4, 2);
    auto blank = ResizeVertImg(&flat, 7);
    ASSERT_EQ(blank->Height(), 7);
    EXPECT_EQ(blank->Pixel(0, 0), 0u);
}

TEST(ResizeHorzImg, CapsAtTheirSizeAndTheMiddleStretched) {
    TVaDiroImage src;
    MakeCoded(src, 12, 3);
    struct TCase {
        int Width, LeftRightSize, Caps;
    } cases[] = {{20, 0, 4}, {31, 2, 2}, {31, -1, 4}};
    for (const TCase& c : cases) {
        auto img = ResizeHorzImg(&src, c.Width, c.LeftRightSize);
        ASSERT_TRUE(img);
        ASSERT_EQ(img->Width(), c.Width);
        ASSERT_EQ(img->Height(), 3);
        ExpectNineBlock(*img, 12, 3, {c.Caps, 0, 12 - c.Caps, 3});
    }
    // No wider than the left cap: the left cap alone, cut by the image's edge.
    auto narrow = ResizeHorzImg(&src, 3, 0);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(SourceOf(narrow->Pixel(x, 1)).X, x);
    EXPECT_TRUE(ResizeHorzImg(&src, -5, 0)->Empty());
    EXPECT_FALSE(ResizeHorzImg(nullptr, 5, 0));
}

// --- Tiling ---

TEST(TileBitmap, RepeatsFromTheOffsetAndLeavesTheStripBefore) {
    TBitmap32 src;
    MakeCoded(src, 3, 2);
    for (TPoint off : {TPoint{0, 0}, TPoint{2, 1}, TPoint{-1, -1}}) {
        TBitmap32 dest(8, 5);
        dest.Clear(kBackground);
        TileBitmap(src, dest, off.X, off.Y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                const TColor32 got = dest.Pixel(x, y);
                if (x < off.X || y < off.Y) {
                    ASSERT_EQ(got, kBackground) << x << "," << y;
                } else {
                    const int sx = ((x - off.X) % 3 + 3) % 3, sy = ((y - off.Y) % 2 + 2) % 2;
                    ASSERT_EQ(Hex(got), Hex(src.Pixel(sx, sy))) << x << "," << y;
                }
            }
    }
}

TEST(TileBitmap, RectangleFormTilesOneWayWithACutLastTile) {
    TBitmap32 src;
    MakeCoded(src, 10, 10);
    const TRect piece{2, 3, 5, 7}; // 3 x 4
    // Widths match: down, 4-row tiles, the last one 2 rows.
    TBitmap32 down(10, 20);
    TileBitmap(src, down, piece, {1, 1, 4, 11});
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 4; ++x)
            ASSERT_EQ(Hex(down.Pixel(x, y)), Hex(src.Pixel(x + 1, 3 + (y - 1) % 4)))
                << x << "," << y;
    EXPECT_EQ(down.Pixel(1, 11), 0u) << "nothing past the rectangle";
    // Heights match: across.
    TBitmap32 across(20, 10);
    TileBitmap(src, across, piece, {0, 0, 8, 4});
    for (int x = 0; x < 8; ++x)
        ASSERT_EQ(SourceOf(across.Pixel(x, 0)).X, 2 + x % 3) << x;
    EXPECT_EQ(across.Pixel(8, 0), 0u);
    // A rectangle far longer than the image ends at the image's edge.
    TileBitmap(src, across, piece, {-1000000, 0, INT32_MAX, 4});
    EXPECT_EQ(SourceOf(across.Pixel(0, 0)).X, 2 + 1000000 % 3);
}

TEST(TileBitmap, StretchFormTakesRectanglesAcrossTheWholeIntRange) {
    // A rectangle from a form may reach INT_MIN and INT_MAX: its width does not fit an int.
    // The source is still stretched over it as the exact scale says, and only the pixels of
    // the target are visited. Each target pixel reads the source pixel under its centre:
    // column floor((x - Left + 1/2) * SW / (Right - Left)).
    TBitmap32 src;
    MakeCoded(src, 3, 2);
    constexpr int lo = INT32_MIN, hi = INT32_MAX;
    const TRect cases[] = {
        {lo, lo, hi, hi},         // the whole range: every pixel reads the middle column
        {0, 0, hi, hi},           // from the origin: every pixel reads (0, 0)
        {lo, 0, 4, 6},            // from far left to x = 4, rows stretched normally
        {-3, -1, hi, 3},          // to the far right and bottom
        {5, lo, 7, hi},           // a two-column band across all rows
        {lo + 1, lo + 1, -1, hi}, // ends left of the target
        {hi - 2, 0, hi, 5},       // far right, source-sized along y
        {lo, lo, lo + 3, lo + 2}, // source-sized, far away
        {hi, hi, lo, lo},         // reversed
        {lo, 0, hi, 0},           // empty
    };
    for (const TRect& r : cases) {
        SCOPED_TRACE(testing::Message()
                     << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom);
        TBitmap32 dest(8, 5);
        dest.Clear(kBackground);
        TileBitmap(src, dest, r);
        const int64_t w = int64_t(r.Right) - r.Left, h = int64_t(r.Bottom) - r.Top;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                TColor32 want = kBackground;
                if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) {
                    const auto sx = (2 * (int64_t(x) - r.Left) + 1) * 3 / (2 * w);
                    const auto sy = (2 * (int64_t(y) - r.Top) + 1) * 2 / (2 * h);
                    want = src.Pixel(int(sx), int(sy));
                }
                ASSERT_EQ(Hex(dest.Pixel(x, y)), Hex(want)) << x << "," << y;
            }
    }
}

TEST(TileBitmap, ReversedOrEmptyRectanglesAndMismatchedSizesDrawNothing) {
    TBitmap32 src;
    MakeCoded(src, 6, 6);
    TBitmap32 dest(12, 12);
    dest.Clear(kBackground);
    const TRect piece{0, 0, 3, 3};
    TileBitmap(src, dest, piece, {0, 0, 5, 5});        // both sizes differ
    TileBitmap(src, dest, piece, {8, 8, 2, 2});        // reversed
    TileBitmap(src, dest, {3, 3, 3, 3}, {0, 0, 1, 6}); // empty piece, one pixel wide
    TileBitmap(src, dest, TRect{9, 9, 1, 1});          // reversed stretch target
    TileBitmap(src, dest, TRect{4, 4, 4, 9});          // empty stretch target
    DrawImage(src, dest, TKvPngFillType::ftGradient);
    TBitmap32 empty;
    TileBitmap(empty, dest);
    TileBitmap(src, empty);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(dest.Pixel(x, y), kBackground) << x << "," << y;
}

// --- Fill types ---

TEST(DrawImage, EachFillTypeLaysTheImageItsWay) {
    TBitmap32 src;
    MakeCoded(src, 2, 2);
    struct TCase {
        TKvPngFillType Type;
        TPoint At;     // a destination pixel
        TColor32 Want; // what it holds
    } cases[] = {
        {TKvPngFillType::ftNormal, {1, 1}, src.Pixel(1, 1)},
        {TKvPngFillType::ftNormal, {2, 2}, kBackground},
        {TKvPngFillType::ftTile, {4, 3}, src.Pixel(0, 1)},
        {TKvPngFillType::ftCenter, {1, 1}, src.Pixel(0, 0)},
        {TKvPngFillType::ftCenter, {0, 0}, kBackground},
        {TKvPngFillType::ftStretch, {4, 4}, src.Pixel(1, 1)},
        {TKvPngFillType::ftStretch, {0, 4}, src.Pixel(0, 1)},
        {TKvPngFillType::ftAutoStretch, {4, 0}, src.Pixel(1, 0)},
        {TKvPngFillType::ftGradient, {0, 0}, kBackground},
    };
    for (const TCase& c : cases) {
        TBitmap32 dest(5, 5);
        dest.Clear(kBackground);
        DrawImage(src, dest, c.Type);
        EXPECT_EQ(Hex(dest.Pixel(c.At.X, c.At.Y)), Hex(c.Want))
            << kKvPngFillTypeNames[size_t(c.Type)] << " at " << c.At.X << "," << c.At.Y;
    }
}

// --- Cover stretch ---

namespace {

// The cover stretch done the long way: the whole scaled picture in a buffer, drawn centred.
void CoverByBuffer(TBitmap32& source, TBitmap32& dest, float factor) {
    source.SetResampler(std::make_unique<TLinearResampler>(TPixelAccessMode::pamTransparentEdge));
    const double s =
        std::max(double(dest.Width()) / source.Width(), double(dest.Height()) / source.Height()) +
        factor;
    TAffineTransformation t;
    t.SrcRect = source.BoundsRect();
    t.Scale(s, s);
    const TFloatRect b = t.GetTransformedBounds();
    TBitmap32 buffer(int(std::nearbyint(b.Right)), int(std::nearbyint(b.Bottom)));
    Transform(buffer, source, t);
    dest.Draw((dest.Width() - buffer.Width()) / 2, (dest.Height() - buffer.Height()) / 2, buffer);
}

} // namespace

TEST(AutoStretchBitmap, CoversTheTargetCentredAsTheWholeScaledPictureWould) {
    struct TCase {
        int SW, SH, DW, DH;
        float Factor;
    } cases[] = {{10, 20, 40, 40, 0}, {20, 10, 41, 40, 0},     {7, 5, 30, 11, 0.5f},
                 {16, 16, 9, 9, 0},   {33, 17, 50, 31, 0.25f}, {5, 5, 8, 8, -0.3f}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SW << "x" << c.SH << " into " << c.DW << "x" << c.DH
                                        << " + " << c.Factor);
        TBitmap32 src, want(c.DW, c.DH), got(c.DW, c.DH);
        MakeCoded(src, c.SW, c.SH);
        src.SetPixel(0, 0, 0x40FF0000); // an edge that blends
        want.Clear(kBackground);
        got.Clear(kBackground);
        CoverByBuffer(src, want, c.Factor);
        src.SetResampler(nullptr);
        AutoStretchBitmap(&src, &got, true, c.Factor);
        EXPECT_EQ(src.ResamplerClassName(), "TLinearResampler")
            << "the setting stays on the source";
        ExpectSame(got, want);
    }
}

TEST(AutoStretchBitmap, NothingWithoutImagesAndNoHugeBufferForALargeFactor) {
    TBitmap32 src, empty, dest(6, 4);
    MakeCoded(src, 3, 3);
    dest.Clear(kBackground);
    AutoStretchBitmap(nullptr, &dest, true, 0);
    AutoStretchBitmap(&src, nullptr, true, 0);
    AutoStretchBitmap(&empty, &dest, true, 0); // a 0 x 0 source used to divide by zero
    AutoStretchBitmap(&src, &dest, true, -10); // scaled to nothing
    EXPECT_EQ(dest.Pixel(0, 0), kBackground);
    // Scaled by 100000 the whole picture would be 300000 pixels square; only what shows is made.
    AutoStretchBitmap(&src, &dest, true, 100000);
    EXPECT_EQ(Hex(dest.Pixel(0, 0)), Hex(src.Pixel(1, 1)));
    AutoStretchBitmapEx(&src, &dest);
    EXPECT_EQ(Hex(dest.Pixel(5, 3)), Hex(src.Pixel(2, 2)));
}

// --- Pixel operations ---

TEST(PremultiplyBitmap, ScalesColoursByAlphaAndKeepsOpaquePixels) {
    TBitmap32 bmp;
    FillPixels(bmp, {{0xFFFFFFFF, 0xFF123456, 0x80FFFFFF, 0x00FFFFFF, 0x40808080, 0x01FF0000}});
    PremultiplyBitmap(bmp);
    // Opaque pixels are exactly as they were (a 16-bit shift of A * 257 * c turns 255 into 254).
    EXPECT_EQ(Hex(bmp.Pixel(0, 0)), Hex(0xFFFFFFFF));
    EXPECT_EQ(Hex(bmp.Pixel(1, 0)), Hex(0xFF123456));
    EXPECT_EQ(Hex(bmp.Pixel(2, 0)), Hex(0x80808080));
    EXPECT_EQ(Hex(bmp.Pixel(3, 0)), Hex(0x00000000));
    EXPECT_EQ(Hex(bmp.Pixel(4, 0)), Hex(0x40202020));
    EXPECT_EQ(Hex(bmp.Pixel(5, 0)), Hex(0x01010000));
    TBitmap32 empty;
    PremultiplyBitmap(empty);
    EXPECT_TRUE(empty.Empty());
}

TEST(ShakeBitmap, TurnsAboutAPointBetweenThreeAndNineTenths) {
    TBitmap32 src, still;
    MakeCoded(src, 10, 10);
    still.Assign(src);
    ShakeBitmap(still, 0);
    ExpectSame(still, src);
    // A half turn about (k, k), k = 10 r, sends pixel x to 2k - 1 - x; what comes from outside
    // the picture is transparent.
    std::set<int> seen;
    for (int run = 0; run < 40; ++run) {
        TBitmap32 turned;
        turned.Assign(src);
        ShakeBitmap(turned, 180);
        ASSERT_EQ(turned.Width(), 10);
        int k = -1;
        for (int candidate = 3; candidate <= 9 && k < 0; ++candidate) {
            bool all = true;
            for (int y = 0; y < 10 && all; ++y)
                for (int x = 0; x < 10 && all; ++x) {
                    const int sx = 2 * candidate - 1 - x, sy = 2 * candidate - 1 - y;
                    const TColor32 want = sx < 10 && sy < 10 && sx >= 0 && sy >= 0
                                              ? src.Pixel(sx, sy)
                                              : Color32(clNone);
                    all = turned.Pixel(x, y) == want;
                }
            if (all) k = candidate;
        }
        ASSERT_GE(k, 3) << "run " << run << " is no half turn about a point of the range";
        seen.insert(k);
    }
    EXPECT_GT(seen.size(), 1u) << "the point is picked anew on every call";
    TBitmap32 empty;
    ShakeBitmap(empty, 30);
    EXPECT_TRUE(empty.Empty());
}

// --- Gradient ---

namespace {

TColor PixelOf(vcl::TBitmap& bmp, int x, int y) {
    return WinColor(bmp.ScanLine(y)[x]);
}

} // namespace

TEST(FillGradient, ChannelsStepInFixedPointAndStopShortOfTheSecondColour) {
    vcl::TBitmap bmp(256, 4);
    // Black to white over 256 columns: column g holds floor(255 * g / 256).
    FillGradient(*bmp.Canvas(), clBlack, clWhite, {0, 0, 256, 4}, true);
    for (int g : {0, 1, 128, 255})
        EXPECT_EQ(PixelOf(bmp, g, 3), TColor(0x010101 * (255 * g / 256))) << g;
    EXPECT_EQ(PixelOf(bmp, 255, 0), 0xFEFEFE) << "one step short of white";
    // Three columns: the products pass 2^31 (255 * 2 * 5592405), and falling channels floor.
    vcl::TBitmap three(3, 1);
    FillGradient(*three.Canvas(), TColor(0x00FF00), TColor(0xFF0000), {0, 0, 3, 1}, true);
    const TColor want[3] = {0x00FF00, 0x54AA00 /* 84, 170 */, 0xA95500 /* 169, 85 */};
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(PixelOf(three, g, 0), want[g]) << g;
}

TEST(FillGradient, OnePixelHighVerticalIsAllTheFirstColourAndRowsRunDown) {
    vcl::TBitmap bmp(6, 6);
    bmp.Canvas()->Brush()->SetColor(clBlue);
    bmp.Canvas()->FillRect({0, 0, 6, 6});
    FillGradient(*bmp.Canvas(), clRed, clLime, {1, 2, 5, 3}, false);
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(PixelOf(bmp, x, 2), clRed) << x;
    EXPECT_EQ(PixelOf(bmp, 0, 2), clBlue);
    EXPECT_EQ(PixelOf(bmp, 5, 2), clBlue);
    EXPECT_EQ(PixelOf(bmp, 1, 3), clBlue);
    FillGradient(*bmp.Canvas(), clBlack, clWhite, {0, 0, 6, 4}, false);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(PixelOf(bmp, 5, y), TColor(0x010101 * (255 * y / 4))) << y;
}

TEST(FillGradient, SystemColoursResolveAndEmptyOrFarRectanglesAreSafe) {
    vcl::TBitmap bmp(10, 10);
    bmp.Canvas()->Brush()->SetColor(clBlue);
    bmp.Canvas()->FillRect({0, 0, 10, 10});
    for (const TRect& r : {TRect{5, 5, 5, 9}, TRect{8, 8, 2, 2}, TRect{20, 20, 30, 30}})
        FillGradient(*bmp.Canvas(), clRed, clLime, r, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(PixelOf(bmp, x, y), clBlue) << x << "," << y;
    const TColor sys = clSystemColor | 15; // the button face
    FillGradient(*bmp.Canvas(), sys, sys, {0, 0, 10, 1}, true);
    EXPECT_EQ(PixelOf(bmp, 9, 0), ColorToRGB(sys));
    // A rectangle much larger than the canvas: only the visible part is made, with the steps
    // of the whole span (here 0 at x = -5 ... 255 at the far end).
    FillGradient(*bmp.Canvas(), clBlack, clWhite, {-5, 0, 1000000, 10}, true);
    EXPECT_EQ(PixelOf(bmp, 0, 5), TColor(0)) << "5 of a million steps";
    // Over a million steps the rounded step overshoots: the far end would pass white (258)
    // and wrap to nearly black; it stays at white.
    FillGradient(*bmp.Canvas(), clBlack, clWhite, {-999990, 0, 10, 10}, true);
    EXPECT_EQ(PixelOf(bmp, 9, 5), TColor(0xFFFFFF));
}

// --- Rectangles and fixed point ---

TEST(IntRect, RoundsHalvesToEvenAndSaturatesOutOfRangeAndNaN) {
    // A float rectangle may come from any arithmetic: every value must convert to something
    // defined (a plain int conversion of 3e9 or NaN is undefined behaviour).
    constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        double In;
        int Out;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {1.4999999, 1},
        {-1.5000001, -2},
        {2.5000001, 3},
        {4.9e-324, 0},
        {2147483646.5, 2147483646},
        {2147483646.6, kMax},
        {2147483647.0, kMax},
        {2147483647.5, kMax},
        {3e9, kMax},
        {1e300, kMax},
        {inf, kMax},
        {-2147483647.5, kMin},
        {-2147483647.4, -2147483647},
        {-2147483648.0, kMin},
        {-2147483648.5, kMin},
        {-3e9, kMin},
        {-inf, kMin},
        {nan, 0},
        {-nan, 0},
    };
    for (const TCase& c : cases) {
        const TRect r = IntRect(c.In, -c.In, c.In, c.In);
        EXPECT_EQ(r.Left, c.Out) << c.In;
        EXPECT_EQ(r.Right, c.Out) << c.In;
        EXPECT_EQ(IntRect(TFloatRect{0, c.In, 0, 0}).Top, c.Out) << c.In;
        EXPECT_EQ(uKvGr32Lib::FloatRectToRect({0, 0, 0, c.In}).Bottom, c.Out) << c.In;
    }
}

TEST(IntRect, RoundsEachCoordinateAndRoundTripsEveryIntRectangle) {
    // The image store's FloatRectToRect truncates (1, -1, 2, 0); this unit's rounds.
    EXPECT_EQ(uKvGr32Lib::FloatRectToRect({1.9, -1.9, 2.5, -0.5}), (TRect{2, -2, 2, 0}));
    EXPECT_EQ(IntRect({0.49, 0.51, -0.51, 3.5}), (TRect{0, 1, -1, 4}));
    for (TRect r :
         {TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, TRect{-7, 3, 9, -12}, TRect{}}) {
        const TFloatRect f = RectToFloatRect(r);
        EXPECT_EQ(f.Left, r.Left);
        EXPECT_EQ(f.Bottom, r.Bottom);
        EXPECT_EQ(IntRect(f), r);
    }
}

TEST(RectToFixedPoint, CornersClockwiseFromTopLeftSaturatingBeyond16Bits) {
    const TRectFixedPoint p = RectToFixedPoint({1, 2, 30, 40});
    const TRectFixedPoint want = {TFixedPoint{65536, 131072}, TFixedPoint{30 * 65536, 131072},
                                  TFixedPoint{30 * 65536, 40 * 65536},
                                  TFixedPoint{65536, 40 * 65536}};
    EXPECT_EQ(p, want);
    // 16.16 holds -32768 .. 32767.99998: beyond that the corners stop at the ends instead of
    // wrapping (32768 shifted by 16 would turn negative).
    struct TCase {
        int In;
        TFixed Out;
    } cases[] = {{0, 0},
                 {-1, -65536},
                 {32767, 32767 * 65536},
                 {32768, INT32_MAX},
                 {INT32_MAX, INT32_MAX},
                 {-32768, INT32_MIN},
                 {-32769, INT32_MIN},
                 {INT32_MIN, INT32_MIN}};
    for (const TCase& c : cases) {
        const TRectFixedPoint q = RectToFixedPoint({c.In, 0, 0, c.In});
        EXPECT_EQ(q[0].X, c.Out) << c.In;
        EXPECT_EQ(q[3].X, c.Out) << c.In;
        EXPECT_EQ(q[2].Y, c.Out) << c.In;
        EXPECT_EQ(q[1].X, 0) << c.In;
    }
}

TEST(Bmp32Arrays, FreeingEmptiesEverySetElementAndClearingEmptiesTheImage) {
    TBmp32Array list;
    list.push_back(std::make_unique<TBitmap32>(2, 2));
    list.push_back(nullptr);
    list.push_back(std::make_unique<TBitmap32>(1, 3));
    FreeArrayBmps(list);
    ASSERT_EQ(list.size(), 3u);
    for (const auto& b : list)
        EXPECT_FALSE(b);
    TBmp32Array9Block nine;
    nine[0] = std::make_unique<TBitmap32>(1, 1);
    nine[8] = std::make_unique<TBitmap32>(1, 1);
    FreeArray9BlockBmp(nine);
    for (const auto& b : nine)
        EXPECT_FALSE(b);

    TBitmap32 bmp(5, 4);
    bmp.SetDrawMode(TDrawMode::dmBlend);
    ClearBmp32(bmp);
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.DrawMode(), TDrawMode::dmBlend);
}
