/*
 * Tests for the effect-text helpers. The box blur is checked against a plain reference that
 * averages every window, with the end pixels repeated past the edges: each row gets rep passes,
 * each column rep + 1, and the result is then made gray. The glow drawn by DrawEffectText is
 * compared with a reference that blurs a text mask and pulls each background channel toward the
 * glow colour once per pass. Further tests cover text measuring on a device context, rounded
 * rectangle paths and fills, SetBitmapAlpha and where DrawImageInCircle places pictures of each
 * shape. Each comparison starts the real function and its reference from identical pixels.
 */
#include "core/uKvComm.h"
#include "platform/win/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

using namespace vadiro;
using gfx::TColor32;

namespace {

// Only the red channel is read. The inputs here are black and white, or end up gray, so red stands
// for every channel.
std::vector<int> RedRow(vcl::TBitmap& bmp, int y) {
    std::vector<int> row;
    for (int x = 0; x < bmp.Width(); ++x)
        row.push_back(gfx::RedComponent(bmp.ScanLine(y)[x]));
    return row;
}

} // namespace

TEST(KvBoxBlur, AveragesRowsThenColumnsThenTurnsGray) {
    struct Case {
        int radius, rep;
        std::vector<int> out;
    } cases[] = {
        {1, 1, {0, 85, 85, 85, 0}},
        {1, 2, {28, 56, 85, 56, 28}},
        {0, 3, {0, 0, 255, 0, 0}}, // no radius, no blur
    };
    // Take the row 0 0 255 0 0 with radius 1. Each pixel becomes the sum of itself and its two
    // neighbours over 3, with the end pixels repeated. One pass gives 0 85 85 85 0, and a second
    // gives 28 56 85 56 28 (85 / 3 and 170 / 3). A column one pixel high only averages copies of
    // itself, so the column passes change nothing here.
    for (const auto& c : cases) {
        vcl::TBitmap bmp(5, 1);
        for (int x = 0; x < 5; ++x)
            bmp.ScanLine(0)[x] = x == 2 ? 0xFFFFFFFF : 0xFF000000;
        KvBoxBlur(bmp, c.radius, c.rep);
        EXPECT_EQ(RedRow(bmp, 0), c.out) << c.radius << "/" << c.rep;
    }
    // Columns get one pass more than rows: a lone pixel in a column spreads twice as far.
    vcl::TBitmap column(1, 5);
    for (int y = 0; y < 5; ++y)
        column.ScanLine(y)[0] = y == 2 ? 0xFFFFFFFF : 0xFF000000;
    // The width-1 row passes leave the column alone. Its two column passes then give 28 at y 0 and
    // 85 at y 2, as in the row case with rep 2.
    KvBoxBlur(column, 1, 1);
    EXPECT_EQ(gfx::RedComponent(column.ScanLine(0)[0]), 28);
    EXPECT_EQ(gfx::RedComponent(column.ScanLine(2)[0]), 85);
}

TEST(KvBoxBlur, OneColourStaysOneColourThenGray) {
    vcl::TBitmap bmp(7, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            bmp.ScanLine(y)[x] = gfx::Color32(30, 60, 90);
    // Any window over a single colour averages to that colour. Graying then gives (30 + 60 + 90) /
    // 3 = 60, which is 0x3C in each channel.
    KvBoxBlur(bmp, 2, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(bmp.ScanLine(y)[x] & 0xFFFFFF, 0x3C3C3Cu);
}

namespace {

// A white 80 x 24 canvas to draw glows on.
struct GlowFixture : ::testing::Test {
    vcl::TBitmap target{80, 24};
    // The alpha byte is forced to opaque, so the comparisons see only the colour channels.
    std::vector<TColor32> Pixels() {
        std::vector<TColor32> out;
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x)
                out.push_back(target.ScanLine(y)[x] | 0xFF000000u);
        return out;
    }
};

} // namespace

TEST_F(GlowFixture, NoRadiusOrBlankTextLeavesTheCanvasAsItWas) {
    const auto before = Pixels();
    const gfx::TRect r{0, 0, 80, 24};
    // Radius 0 here, and text of only whitespace below, must each leave every pixel as it was.
    DrawEffectText(*target.Canvas(), r, "Glow", gfx::DT_SINGLELINE, 0, gfx::clBlue, 0, true);
    EXPECT_EQ(Pixels(), before);
    DrawEffectText(*target.Canvas(), r, " \t\r\n ", gfx::DT_SINGLELINE, 0, gfx::clBlue, 3, true);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(GlowFixture, GlowGathersAroundTheTextOnly) {
    const gfx::TRect r{10, 2, 70, 22};
    DrawEffectText(*target.Canvas(), r, "Glow", gfx::DT_SINGLELINE | gfx::DT_VCENTER, 0,
                   gfx::clBlue, 2, true);
    int deep = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            const TColor32 c = target.ScanLine(y)[x];
            // The rectangle is half-open: pixels at Right and Bottom lie outside it.
            const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            if (!inside) {
                ASSERT_EQ(c & 0xFFFFFF, 0xFFFFFFu) << "outside the rectangle at " << x << "," << y;
                continue;
            }
            // Blue stays 255; red and green only fall toward the glow's 0.
            ASSERT_EQ(gfx::BlueComponent(c), 255);
            // Red and green start equal on white and the glow pulls both toward the same value, so
            // they stay equal.
            ASSERT_EQ(gfx::RedComponent(c), gfx::GreenComponent(c));
            if (gfx::RedComponent(c) < 160) ++deep;
        }
    // With radius 2 the glow makes 4 passes. Where the mask is 255, a white channel goes from 255
    // to floor(255 * 255 / 256) = 254 in one pass, and 254 to 253 in the next. So the pixel
    // checked below stays at or above 251.
    EXPECT_GT(deep, 10) << "pixels on and near the glyphs take the glow colour";
    // Far from the glyphs (the mask is 255) a pass moves a channel by one step at most.
    EXPECT_GE(gfx::RedComponent(target.ScanLine(3)[68]), 255 - 4);
}

namespace {

// The box blur as written down: every window position visited, the edge pixels standing in
// beyond the ends, each pass from the line as it was.
void ReferenceBlurLine(std::vector<TColor32*> line, int radius) {
    // The line is given as pointers, so the same routine blurs a row or a column in place.
    const int n = int(line.size());
    // The values are copied first, so every output reads the line as it was before this pass,
    // never a pixel already blurred in it.
    std::vector<TColor32> was;
    for (TColor32* p : line)
        was.push_back(*p);
    for (int x = 0; x < n; ++x) {
        // The alpha byte of the centre pixel is carried over unchanged.
        TColor32 out = was[size_t(x)] & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            // Clamping the index repeats the end pixel for every window position beyond the line.
            for (int k = x - radius; k <= x + radius; ++k)
                sum += int((was[size_t(std::clamp(k, 0, n - 1))] >> (8 * c)) & 0xFF);
            // Integer division truncates, which is why 255 / 3 gives 85 and 85 / 3 gives 28.
            out |= TColor32(sum / (2 * radius + 1)) << (8 * c);
        }
        *line[size_t(x)] = out;
    }
}

void ReferenceBoxBlur(vcl::TBitmap& bmp, int radius, int rep) {
    const int w = bmp.Width(), h = bmp.Height();
    // An empty bitmap or a radius of 0 or less returns at once, with no blur and no graying. The
    // {0, 3} case above relies on this.
    if (w <= 0 || h <= 0 || radius <= 0) return;
    for (int y = 0; y < h; ++y)
        for (int r = 0; r < rep; ++r) {
            std::vector<TColor32*> line;
            for (int x = 0; x < w; ++x)
                line.push_back(&bmp.ScanLine(y)[x]);
            ReferenceBlurLine(line, radius);
        }
    // Columns get rep + 1 passes, one more than the rows.
    for (int x = 0; x < w; ++x)
        for (int r = 0; r < rep + 1; ++r) {
            std::vector<TColor32*> line;
            for (int y = 0; y < h; ++y)
                line.push_back(&bmp.ScanLine(y)[x]);
            ReferenceBlurLine(line, radius);
        }
    // Gray is the truncated mean of red, green and blue, with alpha kept.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TColor32& p = bmp.ScanLine(y)[x];
            const uint8_t g = uint8_t(
                (gfx::RedComponent(p) + gfx::GreenComponent(p) + gfx::BlueComponent(p)) / 3);
            p = gfx::Color32(g, g, g, gfx::AlphaComponent(p));
        }
}

// A small picture with different red, green and blue everywhere.
void FillMottled(vcl::TBitmap& bmp) {
    // Each channel follows its own pattern, so mixing up two channels, or losing one, shows in the
    // comparison.
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.ScanLine(y)[x] =
                gfx::Color32(uint8_t((x * 97 + y * 31) % 256), uint8_t((x * 13 + y * 151) % 256),
                             uint8_t((x * y * 53 + 7) % 256));
}

std::vector<TColor32> AllPixels(vcl::TBitmap& bmp) {
    std::vector<TColor32> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            out.push_back(bmp.ScanLine(y)[x]);
    return out;
}

} // namespace

// Negative and zero radii must leave the bitmap untouched. Radii of 3 or more cover the whole 5 x
// 3 picture, so their windows are made up mostly of repeated edge pixels.
TEST(KvBoxBlur, GivesTheWindowAverageForAnyRadius) {
    // Radii around and beyond the picture's size (5 x 3), and none at all.
    const int radii[] = {-7, -1, 0, 1, 2, 3, 4, 5, 6, 11, 40};
    for (int radius : radii)
        for (int rep : {1, 2}) {
            vcl::TBitmap bmp(5, 3), expected(5, 3);
            FillMottled(bmp);
            FillMottled(expected);
            KvBoxBlur(bmp, radius, rep);
            ReferenceBoxBlur(expected, radius, rep);
            EXPECT_EQ(AllPixels(bmp), AllPixels(expected)) << "radius " << radius << " rep " << rep;
        }
}

TEST(KvBoxBlur, HugeRadiiCountTheStandInsWithoutOverflow) {
    for (int radius : {1 << 30, INT_MAX}) {
        // Row 0 55 255: at x the window holds r + 1 - x copies of 0 (pixel 0 and its
        // stand-ins), the 55 once and r - 1 + x copies of 255.
        vcl::TBitmap bmp(3, 1);
        bmp.ScanLine(0)[0] = 0xFF000000;
        bmp.ScanLine(0)[1] = 0xFF373737;
        bmp.ScanLine(0)[2] = 0xFFFFFFFF;
        KvBoxBlur(bmp, radius, 1);
        // 2 * r + 1 does not fit in int for INT_MAX, so the expected values are computed in 64
        // bits. For 1 << 30 the divisor is 2^31 + 1, and each of the three sums comes out just
        // under or just over 127.5 times it, so each pixel is 127.
        const int64_t r = radius, d = 2 * r + 1;
        const int64_t expected[3] = {(55 + 255 * (r - 1)) / d, (55 + 255 * r) / d,
                                     (55 + 255 * (r + 1)) / d};
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(gfx::RedComponent(bmp.ScanLine(0)[x]), expected[x])
                << "radius " << radius << " at " << x;
        // A single pixel is its own window, whatever its size.
        vcl::TBitmap one(1, 1);
        one.ScanLine(0)[0] = gfx::Color32(30, 60, 90);
        KvBoxBlur(one, radius, 2);
        // The single pixel's window holds only copies of itself, so after graying it is 60 in each
        // channel, as in the one-colour test.
        EXPECT_EQ(one.ScanLine(0)[0] & 0xFFFFFF, 0x3C3C3Cu);
    }
}

namespace {

// The glow as written down: the mask drawn and blurred as the glow draws it, then
// 2 x BlurRadius passes over the background, every one of them.
std::vector<TColor32> ReferenceGlow(vcl::TBitmap& canvas, const gfx::TRect& r,
                                    std::string_view text, unsigned flags, gfx::TColor glow,
                                    int passes) {
    // The rectangle's pixels are copied into a bitmap of its own size, so the passes work in
    // coordinates relative to the rectangle.
    const int w = r.Width(), h = r.Height();
    vcl::TBitmap background(w, h);
    background.Canvas()->CopyRect({0, 0, w, h}, *canvas.Canvas(), r);
    vcl::TBitmap mask(w, h);
    // The mask uses the canvas font with a clear brush, so the text is laid out as DrawEffectText
    // lays it out on the canvas.
    mask.Canvas()->SetFont(canvas.Canvas()->Font());
    mask.Canvas()->Font()->SetColor(gfx::clRed);
    mask.Canvas()->Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    gfx::TRect textRect{0, 0, w, h};
    vcl::DrawText(*mask.Canvas(), text, textRect, flags);
    KvBoxBlur(mask, 1, 2);
    const uint32_t g = uint32_t(gfx::ColorToRGB(glow));
    // gc[c] lines up the glow colour with the channel at bit 8 * c of a TColor32, reading the
    // bytes of ColorToRGB in reverse order.
    const int gc[3] = {int((g >> 16) & 0xFF), int((g >> 8) & 0xFF), int(g & 0xFF)};
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                TColor32& p = background.ScanLine(y)[x];
                const int m = gfx::RedComponent(mask.ScanLine(y)[x]);
                TColor32 out = p & 0xFF000000u;
                for (int c = 0; c < 3; ++c) {
                    const int v = int((p >> (8 * c)) & 0xFF);
                    // Each pass sets a channel to g + floor((v - g) * m / 256). A mask of 0 gives
                    // the glow colour outright; 255 moves the channel at most one step. For
                    // example v 10, g 200, m 128 gives diff -24320, step -95 and a new value of
                    // 105.
                    const int diff = (v - gc[c]) * m;
                    // floor((v - g) * m / 256), also for negative differences
                    const int step = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
                    out |= TColor32(gc[c] + step) << (8 * c);
                }
                p = out;
            }
    std::vector<TColor32> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(background.ScanLine(y)[x] & 0xFFFFFF);
    return out;
}

} // namespace

TEST_F(GlowFixture, AnyRadiusGivesWhatEveryPassWouldGive) {
    // A background on both sides of the glow colour, so channels rise toward it and fall.
    FillMottled(target);
    const gfx::TRect r{6, 1, 74, 23};
    const unsigned flags = gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_CENTER;
    const gfx::TColor glow = 0x3080C0;
    // Each radius draws on a fresh copy of the mottled target with the target's font, so every
    // call starts from the same pixels the reference reads.
    auto drawn = [&](int radius) {
        vcl::TBitmap copy(80, 24);
        copy.Canvas()->SetFont(target.Canvas()->Font());
        for (int y = 0; y < 24; ++y)
            std::copy_n(target.ScanLine(y), 80, copy.ScanLine(y));
        DrawEffectText(*copy.Canvas(), r, "Glow", flags, 0, glow, radius, true);
        std::vector<TColor32> out;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                out.push_back(copy.ScanLine(y)[x] & 0xFFFFFF);
        return out;
    };
    // The reference runs max(0, 2 * radius) passes, so negative radii and 0 must draw nothing.
    for (int radius : {-3, 0, 1, 2, 7, 40, 200})
        EXPECT_EQ(drawn(radius),
                  ReferenceGlow(target, r, "Glow", flags, glow, std::max(0, 2 * radius)))
            << "radius " << radius;
    // 400 passes leave every pixel where it settles: 600 change nothing more.
    const auto settled = ReferenceGlow(target, r, "Glow", flags, glow, 400);
    ASSERT_EQ(settled, ReferenceGlow(target, r, "Glow", flags, glow, 600));
    ASSERT_NE(settled, drawn(0)) << "the glow shows";
    // For these radii, 2 x radius passes do not fit in int. The drawn result must still match the
    // picture that 400 passes settle on.
    for (int radius : {1 << 30, INT_MAX})
        EXPECT_EQ(drawn(radius), settled) << "radius " << radius;
}

TEST(TextMeasuring, OnADeviceContextInItsFont) {
    win::testing::ResetDesktop();
    gfx::TBitmap32 image(100, 40);
    win::HDC dc = win::CreateBitmapDC(&image);
    // Empty text measures 0 wide. The width and height of "Wg" must match what
    // GetTextExtentPoint32 reports on the same device context.
    EXPECT_EQ(CalcTextWidthW(dc, ""), 0);
    gfx::TSize extent{};
    ASSERT_TRUE(win::GetTextExtentPoint32(dc, "Wg", &extent));
    EXPECT_EQ(CalcTextWidthW(dc, "Wg"), extent.cx);
    EXPECT_EQ(CalcTextHeightW(dc, "Wg"), extent.cy);
    gfx::TRect bounds{0, 0, 100, 40};
    // KvDrawSkinText returns the height of the single line it drew.
    EXPECT_EQ(KvDrawSkinText(dc, "Wg", bounds, gfx::DT_SINGLELINE), extent.cy);
    win::DeleteDC(dc);
}

TEST(RoundShapes, PathCornersFollowHalfTheRadiusGiven) {
    // Radius 1 gives square corners; radius 20 arcs in 10 x 10 squares (corner radius 5).
    auto path = CreateRoundRectangle({10, 20, 110, 70}, 1);
    EXPECT_EQ(path.Bounds(), (gfx::TFloatRect{10, 20, 110, 70}));
    EXPECT_EQ(path.Figures().front().Points.front(), (gfx::TFloatPoint{10, 20}));
    path = CreateRoundRectangle({10, 20, 110, 70}, 20);
    EXPECT_EQ(path.Bounds(), (gfx::TFloatRect{10, 20, 110, 70}));
    const auto& pts = path.Figures().front().Points;
    EXPECT_EQ(pts.front(), (gfx::TFloatPoint{10, 25})) << "the top-left arc starts 5 below";
    // The point 15, 20 is where the top-left arc meets the top edge, 5 pixels right of the corner.
    EXPECT_NE(std::find(pts.begin(), pts.end(), gfx::TFloatPoint{15, 20}), pts.end());
    EXPECT_TRUE(path.Figures().front().Closed);
}

TEST(RoundShapes, RoundRectangleCoversItsAreaButTheCorners) {
    vcl::TBitmap bmp(20, 20);
    DrawRoundRectangle(*bmp.Canvas(), {2, 2, 18, 18}, gfx::clRed, 5);
    // The alpha byte is forced to opaque so only colour is compared. The checks expect untouched
    // pixels to read white.
    auto at = [&](int x, int y) { return bmp.ScanLine(y)[x] | 0xFF000000u; };
    EXPECT_EQ(at(10, 10), 0xFFFF0000u);
    EXPECT_EQ(at(2, 10), 0xFFFF0000u) << "edges are filled";
    EXPECT_EQ(at(2, 2), 0xFFFFFFFFu) << "the corner pixel lies outside the arc";
    EXPECT_EQ(at(1, 10), 0xFFFFFFFFu) << "nothing outside R";
    const TColor32 edge = at(3, 3);
    EXPECT_NE(edge, 0xFFFFFFFFu);
    EXPECT_NE(edge, 0xFFFF0000u) << "the arc is antialiased";
}

TEST(SetBitmapAlpha, MakesEveryPixelBlackWithTheAlpha) {
    vcl::TBitmap bmp(3, 2);
    SetBitmapAlpha(bmp, 0xAA);
    // Besides filling the pixels, the call switches the bitmap to 32 bits per pixel.
    EXPECT_EQ(bmp.PixelFormat(), vcl::TPixelFormat::pf32bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bmp.ScanLine(y)[x], 0xAA000000u);
}

TEST(DrawImageInCircle, FitsAWidePictureToTheWidthAtTheBottom) {
    win::testing::ResetDesktop();
    gfx::TBitmap32 target(60, 60);
    target.Clear(gfx::clWhite32);
    win::HDC dc = win::CreateBitmapDC(&target);
    gfx::TBitmap32 picture(200, 100);
    picture.Clear(gfx::clRed32);
    // A 200 x 100 picture in a 50 x 50 circle at (5, 5): 50 wide, 25 high, rows 30..55.
    DrawImageInCircle(dc, {5, 5, 55, 55}, &picture, gfx::clBlue);
    EXPECT_EQ(target.Pixel(30, 45), gfx::clRed32) << "the picture, near the bottom";
    EXPECT_EQ(target.Pixel(30, 20), gfx::clBlue32) << "the background colour above it";
    EXPECT_EQ(target.Pixel(6, 6), gfx::clWhite32) << "outside the ellipse";
    EXPECT_EQ(target.Pixel(2, 30), gfx::clWhite32) << "outside the rectangle";
    const TColor32 rim = target.Pixel(5, 30);
    EXPECT_NE(rim, gfx::clWhite32);
    EXPECT_NE(rim, gfx::clBlue32) << "the ellipse's edge is antialiased";
    // Without a device context the call draws nothing. Without a picture the whole circle gets the
    // background colour, so the lime check reads a pixel where the red picture was.
    DrawImageInCircle(nullptr, {5, 5, 55, 55}, &picture, gfx::clBlue); // no DC: nothing
    DrawImageInCircle(dc, {5, 5, 55, 55}, nullptr, gfx::clLime);
    EXPECT_EQ(target.Pixel(30, 45), gfx::clLime32) << "no picture: the background colour";
    win::DeleteDC(dc);
}

TEST(DrawImageInCircle, PlacesEachShapeOfPicture) {
    win::testing::ResetDesktop();
    struct Case {
        const char* what;
        int iw, ih;
        gfx::TPoint inside, beside; // a pixel of the picture, and one of the background
    } cases[] = {
        {"small: own size, centred across, at the bottom", 20, 10, {25, 45}, {12, 40}},
        {"tall, fits the height: centred across", 20, 100, {25, 25}, {15, 25}},
        {"wide, fits the width: at the bottom", 100, 20, {25, 45}, {25, 30}},
        {"larger both ways and taller: fits the height", 60, 200, {25, 25}, {12, 25}},
    };
    // In a 50 x 50 circle, the 20 x 10 picture keeps its size at x 15..35 and rows 40..50, so x 12
    // is background. The 20 x 100 picture scales to 10 x 50 at x 20..30. The 100 x 20 picture
    // scales to 50 x 10 on rows 40..50, so row 30 is background. The 60 x 200 picture scales to 15
    // x 50 centred near x 17..32, so x 12 is background.
    for (const auto& c : cases) {
        gfx::TBitmap32 target(50, 50);
        target.Clear(gfx::clWhite32);
        win::HDC dc = win::CreateBitmapDC(&target);
        gfx::TBitmap32 picture(c.iw, c.ih);
        picture.Clear(gfx::clRed32);
        DrawImageInCircle(dc, {0, 0, 50, 50}, &picture, gfx::clBlue);
        EXPECT_EQ(target.Pixel(c.inside.X, c.inside.Y), gfx::clRed32) << c.what;
        EXPECT_EQ(target.Pixel(c.beside.X, c.beside.Y), gfx::clBlue32) << c.what;
        win::DeleteDC(dc);
    }
}
