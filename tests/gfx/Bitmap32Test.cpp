/*
 * Exercises the 32-bit bitmap: sizing and its transparent start, change notification batched by
 * update nesting, Assign, resampler lookup by class name, clipped pixel and rectangle access, and
 * drawing at the same size, stretched, onto itself and from positions across the whole int range.
 * Colours are written as 0xAARRGGBB constants, and Rows flattens a bitmap so a whole image
 * compares against a literal in one expectation.
 */
#include "platform/gfx/Bitmap32.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <limits>

using namespace gfx;
using testing_support::FillPixels;
using testing_support::Hex;

namespace {
// Opaque red, green, blue and white, and T, the all-zero transparent pixel that a fresh bitmap
// holds.
constexpr TColor32 R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, T = 0;

// Reads the pixels top row first, each row left to right; an empty bitmap gives no rows.
std::vector<std::vector<TColor32>> Rows(const TBitmap32& bmp) {
    std::vector<std::vector<TColor32>> rows(size_t(bmp.Height()));
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            rows[size_t(y)].push_back(bmp.Pixel(x, y));
    return rows;
}
} // namespace

TEST(Bitmap32, SetSizeStartsTransparentAndKeepsPixelsAtTheSameSize) {
    TBitmap32 bmp;
    EXPECT_TRUE(bmp.Empty());
    bmp.SetSize(3, 2);
    EXPECT_EQ(Rows(bmp), (std::vector<std::vector<TColor32>>{{T, T, T}, {T, T, T}}));
    bmp.Clear(R);
    // Setting the size the bitmap already has keeps its pixels; a new size starts over as
    // transparent, as (1, 1) shows after shrinking to 2 x 2.
    bmp.SetSize(3, 2);
    EXPECT_EQ(bmp.Pixel(2, 1), R);
    bmp.SetSize(2, 2);
    EXPECT_EQ(bmp.Pixel(1, 1), T);
    // A negative side empties the bitmap rather than failing.
    bmp.SetSize(-5, 4);
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    // 100000 x 100000 is 10^10 pixels: the request throws std::length_error and the bitmap is left
    // empty.
    EXPECT_THROW(bmp.SetSize(100000, 100000), std::length_error);
    EXPECT_TRUE(bmp.Empty());
}

TEST(Bitmap32, ChangesInsideAnUpdateAreAnnouncedOnce) {
    TBitmap32 bmp;
    int changes = 0;
    bmp.OnChange = [&](TBitmap32* sender) {
        EXPECT_EQ(sender, &bmp);
        ++changes;
    };
    bmp.SetSize(2, 2);
    EXPECT_EQ(changes, 1);
    // Nested updates are counted: only the outermost EndUpdate announces, and it announces once
    // however many changes were made inside.
    bmp.BeginUpdate();
    bmp.BeginUpdate();
    bmp.Clear(R);
    bmp.FillRect(0, 0, 1, 1, G);
    bmp.EndUpdate();
    EXPECT_EQ(changes, 1);
    bmp.EndUpdate();
    EXPECT_EQ(changes, 2);
    bmp.BeginUpdate();
    bmp.EndUpdate();
    EXPECT_EQ(changes, 2) << "an update without a change announces nothing";
    bmp.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(bmp.UpdateCount(), 0);
}

TEST(Bitmap32, AssignCopiesPixelsAndDrawSettingsButNotTheEvent) {
    TBitmap32 src;
    FillPixels(src, {{R, G}, {B, W}});
    src.SetDrawMode(TDrawMode::dmBlend);
    src.SetCombineMode(TCombineMode::cmMerge);
    src.SetMasterAlpha(77);
    src.SetResampler(std::make_unique<TLinearResampler>(TPixelAccessMode::pamTransparentEdge));
    bool srcEvent = false;
    src.OnChange = [&](TBitmap32*) { srcEvent = true; };
    TBitmap32 dst;
    // The destination gets a resampler of the same class with the same access mode; the source's
    // handler is neither copied nor fired by being read.
    dst.Assign(src);
    EXPECT_EQ(Rows(dst), Rows(src));
    EXPECT_EQ(dst.DrawMode(), TDrawMode::dmBlend);
    EXPECT_EQ(dst.CombineMode(), TCombineMode::cmMerge);
    EXPECT_EQ(dst.MasterAlpha(), 77);
    EXPECT_EQ(dst.ResamplerClassName(), "TLinearResampler");
    EXPECT_EQ(dst.Resampler().PixelAccessMode, TPixelAccessMode::pamTransparentEdge);
    EXPECT_FALSE(dst.OnChange);
    EXPECT_FALSE(srcEvent);
}

TEST(Bitmap32, ResamplersAreKnownByClassName) {
    TBitmap32 bmp;
    EXPECT_EQ(bmp.ResamplerClassName(), "TNearestResampler");
    bmp.SetResamplerClassName("TLinearResampler");
    EXPECT_EQ(bmp.Resampler().Kind(), TResamplerKind::Linear);
    // An unknown name throws std::invalid_argument and keeps the current resampler, while
    // CreateResampler reports it as nullptr; setting nullptr goes back to the default nearest
    // resampler.
    EXPECT_THROW(bmp.SetResamplerClassName("TNoSuchResampler"), std::invalid_argument);
    EXPECT_EQ(bmp.ResamplerClassName(), "TLinearResampler");
    EXPECT_EQ(CreateResampler("TNoSuchResampler"), nullptr);
    bmp.SetResampler(nullptr);
    EXPECT_EQ(bmp.ResamplerClassName(), "TNearestResampler");
}

TEST(Bitmap32, SafePixelAccessIgnoresOutside) {
    TBitmap32 bmp(2, 2);
    // The S variants clip: writes outside are dropped, reads outside give transparent, and the
    // write inside lands in the memory that ScanLine exposes.
    bmp.SetPixelS(-1, 0, R);
    bmp.SetPixelS(2, 1, R);
    bmp.SetPixelS(1, 1, G);
    EXPECT_EQ(bmp.PixelS(1, 1), G);
    EXPECT_EQ(bmp.PixelS(5, 5), T);
    EXPECT_EQ(bmp.ScanLine(1)[1], G);
}

TEST(Bitmap32, FillRectIsClippedAndReversedRectanglesFillNothing) {
    TBitmap32 bmp(3, 2);
    // (-5, -5, 2, 1) clips to the first two pixels of row 0 and {2, 1, 10, 10} to the last pixel
    // of row 1.
    bmp.FillRect(-5, -5, 2, 1, R);
    bmp.FillRectS({2, 1, 10, 10}, G);
    bmp.FillRect(3, 2, 0, 0, B); // reversed
    EXPECT_EQ(Rows(bmp), (std::vector<std::vector<TColor32>>{{R, R, T}, {T, T, G}}));
}

TEST(Bitmap32, FillRectTCombinesByCombineMode) {
    TBitmap32 bmp(2, 1);
    bmp.Clear(0xFF0000FF);
    // Under the default combine mode a half-transparent red over opaque blue mixes the two;
    // merging onto a fully transparent pixel takes the source as it is.
    bmp.FillRectT(0, 0, 1, 1, 0x80FF0000);
    EXPECT_EQ(Hex(bmp.Pixel(0, 0)), Hex(0xBF80007F));
    bmp.Clear(0);
    bmp.SetCombineMode(TCombineMode::cmMerge);
    bmp.FillRectT(0, 0, 2, 1, 0x80FF0000);
    EXPECT_EQ(Hex(bmp.Pixel(1, 0)), Hex(0x80FF0000)) << "merge onto transparent keeps the colour";
}

TEST(Bitmap32, DrawAtTheSameSizeReplacesOrCombines) {
    TBitmap32 src;
    FillPixels(src, {{0x80FF0000, R}});
    TBitmap32 dst(3, 1);
    dst.Clear(B);
    dst.Draw(1, 0, src);
    EXPECT_EQ(Rows(dst), (std::vector<std::vector<TColor32>>{{B, 0x80FF0000, R}}))
        << "opaque mode copies all four channels";
    dst.Clear(B);
    src.SetDrawMode(TDrawMode::dmBlend);
    // At x = -1 only the opaque red second pixel lands, at column 0, so blending leaves it pure
    // red.
    dst.Draw(-1, 0, src); // the first source pixel falls outside
    EXPECT_EQ(Rows(dst), (std::vector<std::vector<TColor32>>{{R, B, B}}));
    dst.Clear(B);
    dst.Draw(0, 0, src);
    EXPECT_EQ(Hex(dst.Pixel(0, 0)), Hex(0xBF80007F));
    // Master alpha 0 scales every source pixel to nothing, so the target keeps its blue.
    src.SetMasterAlpha(0);
    dst.Clear(B);
    dst.Draw(0, 0, src);
    EXPECT_EQ(Rows(dst), (std::vector<std::vector<TColor32>>{{B, B, B}}));
}

TEST(Bitmap32, DrawOntoItselfReadsTheOriginal) {
    TBitmap32 bmp;
    FillPixels(bmp, {{R, G, B, W}});
    // Copying columns 0..2 one to the right within the same bitmap gives R, R, G, B; reading
    // pixels already overwritten would spread red across the row instead.
    bmp.Draw(1, 0, Rect(0, 0, 3, 1), bmp);
    EXPECT_EQ(Rows(bmp), (std::vector<std::vector<TColor32>>{{R, R, G, B}}));
}

TEST(Bitmap32, DrawStretchesThroughTheNearestResampler) {
    TBitmap32 src;
    FillPixels(src, {{R, G}});
    TBitmap32 dst(4, 2);
    // Doubling 2 x 1 into 4 x 2 maps destination centres 0.5, 1.5, 2.5, 3.5 to 0.25, 0.75, 1.25,
    // 1.75, so columns 0-1 read red and 2-3 green.
    dst.Draw(Rect(0, 0, 4, 2), src.BoundsRect(), src);
    EXPECT_EQ(Rows(dst), (std::vector<std::vector<TColor32>>{{R, R, G, G}, {R, R, G, G}}));
    TBitmap32 small(1, 1);
    small.Draw(Rect(0, 0, 1, 1), Rect(0, 0, 2, 1), src);
    EXPECT_EQ(small.Pixel(0, 0), G) << "the pixel centre 1.0 lies in the second source pixel";
}

TEST(Bitmap32, LinearStretchLendsNoColourFromTransparentPixels) {
    TBitmap32 src;
    FillPixels(src, {{0x00000000, 0xFFFF0000}});
    src.SetResamplerClassName("TLinearResampler");
    TBitmap32 dst(4, 1);
    dst.Draw(Rect(0, 0, 4, 1), src.BoundsRect(), src);
    // Centres map to 0.25, 0.75, 1.25, 1.75: the middle two mix alpha, never colour.
    EXPECT_EQ(Hex(dst.Pixel(0, 0)), Hex(0x00000000));
    // Centre 0.75 lies a quarter of the way from source centre 0.5 to 1.5, so alpha is a quarter
    // of 255, 0x40, while the red comes only from the opaque pixel; 1.75 lies past the last centre
    // and reads it whole.
    EXPECT_EQ(Hex(dst.Pixel(1, 0)), Hex(0x40FF0000));
    EXPECT_EQ(Hex(dst.Pixel(2, 0)), Hex(0xBFFF0000));
    EXPECT_EQ(Hex(dst.Pixel(3, 0)), Hex(0xFFFF0000));
}

TEST(Bitmap32, EmptyOrReversedRectanglesDrawNothing) {
    TBitmap32 src(2, 2);
    src.Clear(R);
    TBitmap32 dst(2, 2);
    // A reversed target rectangle, a zero-width source rectangle, an empty source and an empty
    // target each draw nothing, so dst stays as SetSize left it.
    dst.Draw(Rect(2, 2, 0, 0), src.BoundsRect(), src);
    dst.Draw(Rect(0, 0, 2, 2), Rect(1, 1, 1, 2), src);
    TBitmap32 empty;
    dst.Draw(0, 0, empty);
    empty.Draw(0, 0, src);
    EXPECT_EQ(Rows(dst), (std::vector<std::vector<TColor32>>{{T, T}, {T, T}}));
}

// Positions and source rectangles from anywhere in the int range: what overlaps is drawn, the
// rest is not, and nothing overflows on the way.
TEST(Bitmap32, DrawAtPositionsAcrossTheIntRange) {
    TBitmap32 src;
    src.SetSize(2, 2);
    src.Clear(0xFF00FF00);
    src.SetDrawMode(TDrawMode::dmOpaque);
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        int x, y;
        TRect srcRect;
        int painted; // pixels of the 4 x 4 target that change
    } const cases[] = {
        {kMax, 0, {0, 0, 2, 2}, 0},          {0, kMax, {0, 0, 2, 2}, 0},
        {kMin, kMin, {0, 0, 2, 2}, 0},       {kMax - 1, kMax - 1, {0, 0, 2, 2}, 0},
        {-1, -1, {0, 0, 2, 2}, 1},           {3, 3, {0, 0, 2, 2}, 1},
        {1, 1, {kMin, kMin, kMax, kMax}, 0}, {kMin, kMin, {kMin, kMin, kMax, kMax}, 4},
        {kMax, 0, {1, 0, 2, 2}, 0},
    };
    // Each case draws the 2 x 2 green source onto a fresh 4 x 4 target, where source pixel sx
    // lands at x + sx - srcRect.Left. For {-1, -1} only source (1, 1) lands, at (0, 0); for {kMin,
    // kMin} with a source rectangle starting at kMin the offsets cancel and all four land at (0,
    // 0)-(1, 1); from kMax - 1 the pixels would sit at kMax - 1 and kMax, far past the target.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        TBitmap32 dst;
        dst.SetSize(4, 4);
        dst.Draw(c.x, c.y, c.srcRect, src);
        int painted = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                painted += dst.Pixel(x, y) == 0xFF00FF00;
        EXPECT_EQ(painted, c.painted);
    }
}

TEST(Bitmap32, StretchCopyReplacesAllFourChannels) {
    TBitmap32 src;
    FillPixels(src, {{0x00FF0000, 0x8000FF00, B}});
    src.SetDrawMode(TDrawMode::dmBlend); // a raw copy ignores draw settings
    TBitmap32 dst(2, 2);
    dst.Clear(W);
    // StretchCopy copies raw pixels, so the fully transparent red arrives unchanged over opaque
    // white.
    StretchCopy(dst, Rect(0, 0, 2, 2), src, src.BoundsRect());
    // Columns 0 and 1 read source columns floor(0.75) = 0 and floor(2.25) = 2.
    EXPECT_EQ(Rows(dst), (std::vector<std::vector<TColor32>>{{0x00FF0000, B}, {0x00FF0000, B}}));
    // Between equal 1 x 1 rectangles the pixel arrives exactly, alpha 0x80 included.
    StretchCopy(dst, Rect(1, 0, 2, 1), src, Rect(1, 0, 2, 1));
    EXPECT_EQ(dst.Pixel(1, 0), 0x8000FF00u);
}
