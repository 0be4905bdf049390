// Constant-opacity blends on device contexts: tints, row fades and the edge fade of pictures.
#include "core/uBitmapHelper.h"
#include "platform/win/HeadlessBackend.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace gfx;
using namespace vadiro;
using testing_support::Hex;

namespace {

// A 32-bit image with a DC on it, on a fresh desktop.
struct TDCImage {
    // Pixels the DC draws into; the tests read results straight from here rather than through the
    // DC.
    TBitmap32 Image;
    win::HDC DC = nullptr;
    // Clears before creating the DC, so the first drawing already sees the fill; a fill of 0 gives
    // a fully transparent black source.
    TDCImage(int w, int h, TColor32 fill) : Image(w, h) {
        Image.Clear(fill);
        DC = win::CreateBitmapDC(&Image);
    }
    // Runs before the members are destroyed, so the DC is deleted while the bitmap it draws on
    // still exists.
    ~TDCImage() { win::DeleteDC(DC); }
};

struct FadeTest : ::testing::Test {
    // Resetting before each test keeps clip regions and other desktop state from one test out of
    // the next.
    void SetUp() override { win::testing::ResetDesktop(); }
};

} // namespace

TEST_F(FadeTest, AlphaBlendAtConstantOpacityAndWithPerPixelAlpha) {
    TDCImage dst(4, 1, clWhite32), src(2, 1, 0);
    src.Image.SetPixel(0, 0, clRed32);
    src.Image.SetPixel(1, 0, 0x80FF0000);
    win::BLENDFUNCTION half;
    half.SourceConstantAlpha = 128;
    // Stretched 2 -> 4 columns at constant opacity: every channel, alpha included, moves half way.
    ASSERT_TRUE(win::AlphaBlend(dst.DC, 0, 0, 4, 1, src.DC, 0, 0, 2, 1, half));
    // Red over white at 128: green and blue go from 255 to 255 - 255 * 128 / 255 = 127, and alpha
    // stays 0xFF since both pixels are opaque.
    EXPECT_EQ(Hex(dst.Image.Pixel(0, 0)), Hex(0xFFFF7F7F));
    // Column 3 reads source column 1, 0x80FF0000, whose alpha 0x80 pulls the white's 0xFF half
    // way, to 0xBF.
    EXPECT_EQ(Hex(dst.Image.Pixel(3, 0)), Hex(0xBFFF7F7F));
    win::BLENDFUNCTION perPixel;
    perPixel.AlphaFormat = win::AC_SRC_ALPHA;
    dst.Image.Clear(clWhite32);
    ASSERT_TRUE(win::AlphaBlend(dst.DC, 0, 0, 2, 1, src.DC, 0, 0, 2, 1, perPixel));
    // With per-pixel alpha an opaque source pixel replaces the destination outright.
    EXPECT_EQ(Hex(dst.Image.Pixel(0, 0)), Hex(clRed32));
    EXPECT_EQ(Hex(dst.Image.Pixel(1, 0)), Hex(0xFFFF7F7F)) << "straight alpha over white";
    // The destination clip holds.
    dst.Image.Clear(clWhite32);
    // Only pixel (0, 0) stays drawable, so the stretched blend must leave column 1 white.
    win::IntersectClipRect(dst.DC, 0, 0, 1, 1);
    ASSERT_TRUE(win::AlphaBlend(dst.DC, 0, 0, 4, 1, src.DC, 0, 0, 2, 1, half));
    EXPECT_EQ(Hex(dst.Image.Pixel(1, 0)), Hex(clWhite32));
    // A zero destination width is refused with false.
    EXPECT_FALSE(win::AlphaBlend(dst.DC, 0, 0, 0, 1, src.DC, 0, 0, 2, 1, half));
}

TEST_F(FadeTest, ColorBlendTintsTheRectangleOnly) {
    TDCImage img(4, 2, clWhite32);
    // Rect(1, 0, 3, 2) covers columns 1 and 2: column 3 staying white shows the right edge is
    // exclusive, and opacity 128 gives the same 0x7F half-way value as AlphaBlend.
    ColorBlend(img.DC, Rect(1, 0, 3, 2), clRed, 128);
    EXPECT_EQ(Hex(img.Image.Pixel(1, 1)), Hex(0xFFFF7F7F));
    EXPECT_EQ(Hex(img.Image.Pixel(0, 0)), Hex(clWhite32));
    EXPECT_EQ(Hex(img.Image.Pixel(3, 0)), Hex(clWhite32));
    // At opacity 255 the tint replaces the pixel outright, so the result shows the resolved colour
    // exactly.
    ColorBlend(img.DC, Rect(0, 0, 1, 1), clBtnFace, 255);
    EXPECT_EQ(Hex(img.Image.Pixel(0, 0)), Hex(0xFFF0F0F0)) << "system colours are resolved";
}

TEST_F(FadeTest, VerticalTransitionFadesRowByRow) {
    TDCImage dst(1, 100, clWhite32), src(1, 100, clBlack32);
    // Black over white makes each row's red the complement of its opacity; row 99 traces as 99 x
    // 2.55 = 252.45, rounded to 252, so the opacity is 3.
    DrawVerticalTransition(dst.DC, src.DC, Rect(0, 0, 1, 100), 0, 100);
    struct Row {
        int c;
        uint8_t value; // 255 - opacity, the opacity being 255 - round(c * 2.55)
    } rows[] = {{0, 0}, {50, 127}, {99, 252}}; // 50 x 2.55 is just below 127.5 in binary
    for (const auto& r : rows)
        EXPECT_EQ(RedComponent(dst.Image.Pixel(0, r.c)), r.value) << r.c;
}

TEST_F(FadeTest, MakeBmpOfAHundredSquareKeepsOnlyTheCornerFade) {
    vcl::TBitmap bmp(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            bmp.ScanLine(y)[x] = x < 50 ? clBlack32 : clWhite32;
    // Starts at -1 so the check below proves that MakeBmp writes the average out.
    TColor average = -1;
    MakeBmp(bmp, average, {TSmoothSide::ssRight, TSmoothSide::ssBottom});
    // Fifty black and fifty white columns: the mean red is 127.5, truncated to 0x7F.
    EXPECT_EQ(average, 0x7F7F7F);
    // The 32-bit picture comes back as 24-bit.
    EXPECT_EQ(bmp.PixelFormat(), vcl::TPixelFormat::pf24bit);
    EXPECT_EQ(bmp.ScanLine(0)[0] & 0xFFFFFF, 0u) << "the top-left pixel is the picture's own";
    // Far from the corner's origin the average colour all but covers the picture; near it the
    // picture shows through: at distance 10 the opacity is 255 - round(25.5) = 229.
    EXPECT_NEAR(RedComponent(bmp.ScanLine(99)[99]), 0x7F, 2);
    EXPECT_NEAR(RedComponent(bmp.ScanLine(0)[99]), 0x7F, 2);
    // Pixel (10, 0) is black; 127 * 229 / 255 is 114 in integer arithmetic, so the expected red is
    // 13.
    EXPECT_NEAR(RedComponent(bmp.ScanLine(0)[10]), 127 - 127 * 229 / 255, 1);
}

TEST_F(FadeTest, MakeBmpFadesTheRightAndBottomBandsOfALargerPicture) {
    vcl::TBitmap bmp(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            bmp.ScanLine(y)[x] = clWhite32;
    // A single black pixel among 60000 white ones, inside the area that is not faded.
    bmp.ScanLine(10)[10] = clBlack32;
    TColor average = 0;
    MakeBmp(bmp, average, {TSmoothSide::ssRight, TSmoothSide::ssBottom});
    // The mean red is 59999 * 255 / 60000, about 254.996, truncated to 254.
    EXPECT_EQ(average, 0xFEFEFE) << "the mean is truncated";
    EXPECT_EQ(bmp.ScanLine(10)[10] & 0xFFFFFF, 0u) << "the inner area is copied unchanged";
    // (250, 150) lies in both the right and the bottom band.
    EXPECT_EQ(bmp.ScanLine(150)[250] & 0xFFFFFF, 0xFEFEFEu) << "the corner fades into the mean";
    EXPECT_EQ(bmp.ScanLine(150)[0] & 0xFFFFFF, 0xFFFFFFu) << "the bottom band starts opaque";
    EXPECT_EQ(bmp.ScanLine(199)[0] & 0xFFFFFF, 0xFEFEFEu) << "and ends in the mean";
}
