/*
 * Checks the 32-bit bitmap routines. It covers how closely the eight-pass transfer keeps each
 * alpha level, the sizes, alpha and reset behaviour of ResizeBitmap32, PNG loading across colour
 * types together with the alphaUsed flag it reports, and saving to files or into a PNG object.
 * Each test fills bitmaps with known pixels, runs the routine and compares pixel by pixel,
 * printing colours through Hex so failures read as colour values. Identity supplies a
 * transformation over the whole source, and ChannelDistance gives the largest per-byte gap between
 * two colours.
 */
#include "core/uGR32_Png.h"
#include "support/PngBuilder.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace gfx;
using namespace vadiro;
using testing_support::FillPixels;
using testing_support::Hex;
using testing_support::PngBuilder;
using testing_support::TempDir;

namespace {

// Only the source rectangle is set and every other field keeps its default; with equal-sized
// source and dest the first test expects this to map each pixel onto itself.
TAffineTransformation Identity(const TBitmap32& src) {
    TAffineTransformation t;
    t.SrcRect = src.BoundsRect();
    return t;
}

// Walks the four bytes at shifts 0, 8, 16 and 24 and keeps the largest absolute difference, so
// alpha counts like any colour channel; 0xFF102030 against 0xFE102032 gives max(1, 0, 0, 2) = 2.
int ChannelDistance(TColor32 a, TColor32 b) {
    int d = 0;
    for (int s = 0; s < 32; s += 8)
        d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
}

} // namespace

TEST(EightPassTransfer, ReproducesAnOpaqueSourceExactly) {
    TBitmap32 src;
    FillPixels(src, {{0xFF123456, 0xFFFFFFFF}, {0xFF000000, 0xFFABCDEF}});
    // Opaque pixels must come through unchanged whether the source copies or blends, so both draw
    // modes are run.
    for (TDrawMode mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend}) {
        src.SetDrawMode(mode);
        // A fresh dest each round keeps the first mode's result from hiding a fault in the second.
        TBitmap32 dst(2, 2);
        EightPassTransfer(dst, src, Identity(src));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(Hex(dst.Pixel(x, y)), Hex(src.Pixel(x, y)));
    }
}

TEST(EightPassTransfer, ComesWithinOneStepForAlphaOf128AndMore) {
    // Every alpha from 128 up, against colour channels from 0 to 255, onto transparent black.
    TBitmap32 src(256, 128);
    // Row y holds alpha y + 128 and column x the channel value, with green running the other way
    // and blue at half, so one transfer covers 256 by 128 = 32768 combinations.
    for (int a = 128; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            src.SetPixel(c, a - 128,
                         Color32(uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), uint8_t(a)));
    src.SetDrawMode(TDrawMode::dmBlend);
    TBitmap32 dst(256, 128);
    EightPassTransfer(dst, src, Identity(src));
    // worst is the largest single-channel error over every pixel; a bound of 1 allows only one
    // rounding step's loss in total across the eight passes.
    int worst = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            worst = std::max(worst, ChannelDistance(dst.Pixel(x, y), src.Pixel(x, y)));
    EXPECT_LE(worst, 1);
}

TEST(EightPassTransfer, FaintPixelsStayFainter) {
    TBitmap32 src(1, 1);
    src.SetDrawMode(TDrawMode::dmBlend);
    // These alphas all lie below the 128 threshold of the previous test, where the passes are
    // allowed to lose more than one step.
    for (uint8_t a : {uint8_t(1), uint8_t(16), uint8_t(64), uint8_t(100)}) {
        src.SetPixel(0, 0, Color32(255, 255, 255, a));
        TBitmap32 dst(1, 1);
        EightPassTransfer(dst, src, Identity(src));
        uint8_t got = AlphaComponent(dst.Pixel(0, 0));
        // Every faint alpha must lose something, yet from 16 up something must survive, while
        // alpha 1 may vanish to 0.
        EXPECT_LT(got, a) << int(a);
        if (a >= 16) {
            EXPECT_GT(got, 0) << int(a);
        }
    }
    // Pinning one exact result catches a change in per-pass rounding that the looser bounds above
    // would still let through.
    src.SetPixel(0, 0, 0x40FFFFFF);
    TBitmap32 dst(1, 1);
    EightPassTransfer(dst, src, Identity(src));
    EXPECT_EQ(AlphaComponent(dst.Pixel(0, 0)), 58) << "64 arrives at 58 after eight rounded steps";
}

TEST(ResizeBitmap32, SizesAreTheScaledSizesRoundedHalfToEven) {
    // Source size, scale factor and the expected dest size.
    struct Case {
        int w, h;
        float factor;
        int outW, outH;
    } cases[] = {
        {17, 17, 1.5f, 26, 26},  // 25.5 rounds to even
        {68, 27, 1.5f, 102, 40}, // 40.5 rounds to even
        {340, 27, 2.0f, 680, 54}, {35, 35, 3.0f, 105, 105},
        {5, 3, 1.0f, 5, 3},       {3, 3, 0.5f, 2, 2}, // 1.5 rounds to 2
        {5, 5, 0.5f, 2, 2},                           // 2.5 rounds to 2
        {4, 4, 0.0f, 0, 0},       {4, 4, -2.0f, 0, 0},
        {4, 4, NAN, 0, 0},        {0, 0, 2.0f, 0, 0},
    };
    // Every dest starts at 1 by 1, so the zero results for zero, negative or NaN factors and for
    // an empty source show that the dest is resized down, not left as it was.
    for (const auto& c : cases) {
        TBitmap32 src(c.w, c.h), dst(1, 1);
        ResizeBitmap32(src, dst, c.factor);
        EXPECT_EQ(dst.Width(), c.outW) << c.w << " by " << c.factor;
        EXPECT_EQ(dst.Height(), c.outH) << c.h << " by " << c.factor;
        // The resize leaves a side effect on the source: a linear resampler that reads transparent
        // beyond the edges, which the caller still sees afterwards.
        EXPECT_EQ(src.ResamplerClassName(), "TLinearResampler");
        EXPECT_EQ(src.Resampler().PixelAccessMode, TPixelAccessMode::pamTransparentEdge);
    }
}

TEST(ResizeBitmap32, KeepsOpaqueImagesOpaqueAndExactAtFactorOne) {
    TBitmap32 src;
    FillPixels(src, {{0xFF102030, 0xFFFFFFFF, 0xFF808080}, {0xFF000000, 0xFF0000FF, 0xFFFF0000}});
    src.SetDrawMode(TDrawMode::dmBlend);
    TBitmap32 same;
    ResizeBitmap32(src, same, 1.0f);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Hex(same.Pixel(x, y)), Hex(src.Pixel(x, y)));

    // Doubling the 3 by 2 image gives 6 by 4, so (0, 0) and (5, 3) are the corners that must match
    // the source's first and last pixels.
    TBitmap32 big;
    ResizeBitmap32(src, big, 2.0f);
    // Transparent-edge sampling must not leak into the alpha at the border; ASSERT stops at the
    // first bad pixel instead of flooding the log.
    for (int y = 0; y < big.Height(); ++y)
        for (int x = 0; x < big.Width(); ++x)
            ASSERT_EQ(AlphaComponent(big.Pixel(x, y)), 255)
                << "edges stay opaque at " << x << "," << y;
    EXPECT_EQ(Hex(big.Pixel(0, 0)), Hex(0xFF102030)) << "corners keep their colour";
    EXPECT_EQ(Hex(big.Pixel(5, 3)), Hex(0xFFFF0000));
}

TEST(ResizeBitmap32, StartsFromTransparentEvenWhenDestHadTheSize) {
    TBitmap32 src(2, 2);
    src.Clear(0x80FF0000);
    src.SetDrawMode(TDrawMode::dmBlend);
    // 2 by 1.5 is 3, so reused already has the target size and starts opaque green; both results
    // matching shows the dest is cleared before drawing rather than blended onto its old contents.
    TBitmap32 clean, reused(3, 3);
    reused.Clear(0xFF00FF00);
    ResizeBitmap32(src, clean, 1.5f);
    ResizeBitmap32(src, reused, 1.5f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Hex(reused.Pixel(x, y)), Hex(clean.Pixel(x, y)));
}

namespace {

// One single-row PNG, the alphaUsed flag the loader should report and the expected pixels from
// left to right.
struct LoadCase {
    const char* name;
    std::vector<uint8_t> file;
    bool alphaUsed;
    std::vector<TColor32> pixels;
};

// PngBuilder takes width, height, bit depth and PNG colour type (0 gray, 2 RGB, 3 palette, 4 gray
// with alpha, 6 RGBA, as in the PNG standard), and Trns adds transparency; in the 16-bit case the
// samples 0xFFFF, 0x8000, 0x0000 and 0x4000 become 0x40FF8000, so each channel keeps its high
// byte.
std::vector<LoadCase> LoadCases() {
    return {
        {"opaque RGB",
         PngBuilder(2, 1, 8, 2).Rows({{255, 0, 0, 1, 2, 3}}).Build(),
         false,
         {0xFFFF0000, 0xFF010203}},
        {"RGB with a transparent colour",
         PngBuilder(3, 1, 8, 2)
             .Trns({0, 1, 0, 2, 0, 3})
             .Rows({{255, 0, 0, 1, 2, 3, 1, 2, 4}})
             .Build(),
         true,
         {0xFFFF0000, 0x00010203, 0xFF010204}},
        {"gray with a transparent value",
         PngBuilder(2, 1, 8, 0).Trns({0, 7}).Rows({{7, 8}}).Build(),
         true,
         {0x00070707, 0xFF080808}},
        {"gray with alpha",
         PngBuilder(2, 1, 8, 4).Rows({{10, 0, 20, 128}}).Build(),
         true,
         {0x000A0A0A, 0x80141414}},
        {"RGBA keeps straight colours",
         PngBuilder(2, 1, 8, 6).Rows({{255, 0, 0, 64, 0, 128, 255, 255}}).Build(),
         true,
         {0x40FF0000, 0xFF0080FF}},
        {"RGBA 16 bit",
         PngBuilder(1, 1, 16, 6).Rows({{0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00}}).Build(),
         true,
         {0x40FF8000}},
        {"palette",
         PngBuilder(2, 1, 8, 3).Palette({255, 0, 0, 0, 0, 255}).Rows({{1, 0}}).Build(),
         false,
         {0xFF0000FF, 0xFFFF0000}},
        {"palette with a transparent entry",
         PngBuilder(2, 1, 8, 3).Palette({255, 0, 0, 0, 0, 255}).Trns({0}).Rows({{1, 0}}).Build(),
         true,
         {0xFF0000FF, 0x00FF0000}},
        {"palette with translucent entries",
         PngBuilder(3, 1, 8, 3)
             .Palette({255, 0, 0, 0, 0, 255, 9, 9, 9})
             .Trns({255, 100})
             .Rows({{0, 1, 2}})
             .Build(),
         true,
         {0xFFFF0000, 0x640000FF, 0xFF090909}},
    };
}

} // namespace

TEST(LoadPNGintoBitmap32, AlphaFollowsThePngTransparency) {
    for (const auto& c : LoadCases()) {
        SCOPED_TRACE(c.name);
        TBitmap32 bmp;
        // The flag starts opposite to the expected value, so a loader that never writes it fails
        // the check.
        bool alphaUsed = !c.alphaUsed;
        LoadPNGintoBitmap32(bmp, c.file, alphaUsed);
        EXPECT_EQ(alphaUsed, c.alphaUsed);
        ASSERT_EQ(bmp.Width(), int(c.pixels.size()));
        ASSERT_EQ(bmp.Height(), 1);
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(Hex(bmp.Pixel(int(i), 0)), Hex(c.pixels[i])) << i;
        // Loading sets pixels only and leaves the bitmap in the opaque draw mode even when alpha
        // is used.
        EXPECT_EQ(bmp.DrawMode(), TDrawMode::dmOpaque) << "the caller sets the draw mode";
    }
}

TEST(LoadPNGintoBitmap32, ReadsStreamsAndFilesAndLeavesDestAloneOnError) {
    TempDir dir;
    const auto file = PngBuilder(1, 2, 8, 2).Rows({{1, 2, 3}, {4, 5, 6}}).Build();
    testing_support::WriteFile(dir / "ok.png", file);
    // The first 40 bytes of a valid file make a truncated PNG.
    testing_support::WriteFile(dir / "bad.png", {file.begin(), file.begin() + 40});
    TBitmap32 bmp;
    bool alphaUsed = true;
    LoadPNGintoBitmap32(bmp, dir / "ok.png", alphaUsed);
    EXPECT_FALSE(alphaUsed);
    EXPECT_EQ(bmp.Pixel(0, 1), 0xFF040506u);

    std::stringstream ss(std::string(file.begin(), file.end()));
    TBitmap32 fromStream;
    LoadPNGintoBitmap32(fromStream, ss, alphaUsed);
    EXPECT_EQ(fromStream.Pixel(0, 0), 0xFF010203u);

    // Counting change notifications proves that a failed load neither starts to write into bmp nor
    // signals a change.
    int changes = 0;
    bmp.OnChange = [&](TBitmap32*) { ++changes; };
    EXPECT_THROW(LoadPNGintoBitmap32(bmp, dir / "bad.png", alphaUsed), EPngError);
    EXPECT_THROW(LoadPNGintoBitmap32(bmp, dir / "missing.png", alphaUsed), EPngError);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(bmp.Pixel(0, 1), 0xFF040506u);
}

TEST(SaveBitmap32ToPNG, WritesAlphaOnlyWhenAskedAndReportsFailure) {
    TempDir dir;
    TBitmap32 bmp;
    FillPixels(bmp, {{0x80FF0000, 0x00123456}, {0xFF00FF00, 0xC0010203}});
    bool alphaUsed = false;

    // An alpha save must round-trip every pixel exactly, including the fully transparent
    // 0x00123456, whose colour bytes survive.
    ASSERT_TRUE(SaveBitmap32ToPNG(bmp, true, clBlack32, dir / "alpha.png"));
    TBitmap32 back;
    LoadPNGintoBitmap32(back, dir / "alpha.png", alphaUsed);
    EXPECT_TRUE(alphaUsed);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(Hex(back.Pixel(x, y)), Hex(bmp.Pixel(x, y)));

    // Saved without alpha at level 1 and interlaced, the transparent pixel comes back as
    // 0xFF123456, not black, so alpha is dropped rather than composited onto the clBlack32
    // background.
    ASSERT_TRUE(
        SaveBitmap32ToPNG(bmp, false, clBlack32, dir / "opaque.png", 1, TPngInterlace::imAdam7));
    LoadPNGintoBitmap32(back, dir / "opaque.png", alphaUsed);
    EXPECT_FALSE(alphaUsed);
    EXPECT_EQ(Hex(back.Pixel(1, 0)), Hex(0xFF123456));

    // A folder that does not exist and an empty bitmap both give false, and the empty case writes
    // no file at all.
    EXPECT_FALSE(SaveBitmap32ToPNG(bmp, true, clBlack32, dir / "missing" / "x.png"));
    TBitmap32 empty;
    EXPECT_FALSE(SaveBitmap32ToPNG(empty, true, clBlack32, dir / "empty.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
}

TEST(SaveBitmap32ToPNG, IntoAPngObjectUsesAlphaLevel9AndNoInterlace) {
    TBitmap32 bmp;
    FillPixels(bmp, {{0x80FF0000, 0x00123456}});
    TPngImage png;
    png.InterlaceMethod = TPngInterlace::imAdam7;
    // The object's Adam7 setting is overwritten: saving into a PNG object forces RGBA, level 9 and
    // no interlace, and stores the pixel in the same ARGB layout.
    ASSERT_TRUE(SaveBitmap32ToPNG(bmp, png));
    EXPECT_EQ(png.ColorType, TPngColorType::RGBAlpha);
    EXPECT_EQ(png.CompressionLevel, 9);
    EXPECT_EQ(png.InterlaceMethod, TPngInterlace::imNone);
    EXPECT_EQ(png.Pixels()[0], 0x80FF0000u);
    TBitmap32 empty;
    EXPECT_FALSE(SaveBitmap32ToPNG(empty, png));
}
