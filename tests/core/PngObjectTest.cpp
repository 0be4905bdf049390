// Cutting, filling and laying out decoded PNG images, and their way into 32-bit images.
#include "core/uGR32_Png.h"
#include "core/uKvGr32Lib.h"
#include "support/PngBuilder.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <climits>

using namespace gfx;
using namespace vadiro;
using testing_support::Hex;
using testing_support::PngBuilder;

namespace {

// A PNG whose every pixel names its own place: red = x, green = y, blue = tag, alpha = 200 +
// (x + y) % 50 so that alpha is carried along too.
TPngImage CodedPng(int w, int h, uint8_t tag = 9) {
    // Alpha runs from 200 to 249 and is never 255, so a conversion that forced pixels opaque would
    // show. Red and green hold the coordinates as bytes, which only recover them while sides stay
    // below 256, as every image here does.
    TPngImage png;
    png.ColorType = TPngColorType::RGBAlpha;
    png.SetSize(uint32_t(w), uint32_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            png.Pixels()[size_t(y * w + x)] =
                Color32(uint8_t(x), uint8_t(y), tag, uint8_t(200 + (x + y) % 50));
    return png;
}

// Reads row-major at y * Width + x without bounds checks; for example, (3, 1) in a 10-wide image
// is element 13.
TColor32 At(const TPngImage& png, int x, int y) {
    return png.Pixels()[size_t(y) * png.Width() + size_t(x)];
}

struct TPos {
    int X, Y;
};
// Reads back the coordinates that CodedPng wrote into red and green, so a pixel in a cut or
// repeated piece tells which source pixel it came from.
TPos SourceOf(TColor32 c) {
    return {RedComponent(c), GreenComponent(c)};
}

// Also checks that the pixel buffer holds exactly w * h entries, so the size and the storage
// agree; a 0 x 0 image must have an empty buffer.
void ExpectSize(const TPngImage& png, int w, int h) {
    EXPECT_EQ(int(png.Width()), w);
    EXPECT_EQ(int(png.Height()), h);
    EXPECT_EQ(png.Pixels().size(), size_t(w) * size_t(h));
}

// Along one axis of a nine-block laid by repetition: caps one to one, the middle band
// [lo, hi) of the source repeated from the band's first destination position.
int RepeatedSource(int pos, int lo, int hi, int s, int d) {
    // dHi is where the far cap begins in the destination: the cap keeps its source width s - hi.
    // With s = 9, lo = 3, hi = 6, d = 20, dHi is 17. Position 19 maps to 6 + 2 = 8, and position
    // 10 maps to 3 + 7 % 3 = 4. The near cap is tested first, so this matches ResizePng only where
    // the caps do not overlap, which holds for every call here (d >= s).
    const int dHi = d - (s - hi);
    if (pos < lo) return pos;
    if (pos >= dHi) return hi + (pos - dHi);
    return lo + (pos - lo) % (hi - lo);
}

} // namespace

// --- Conversion from the platform bitmap ---

TEST(ConvertBmpToPng, ThirtyTwoBitKeepsAlphaTwentyFourBitIsOpaqueRGB) {
    vcl::TBitmap bmp(3, 2);
    bmp.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    // ScanLine values are taken as 0xAARRGGBB, so this pixel has alpha 0x80, and pixel (2, 1)
    // below has alpha 0 with its colour bytes kept.
    bmp.ScanLine(0)[0] = 0x80102030;
    bmp.ScanLine(1)[2] = 0x00FFEEDD;
    const TPngImage png = ConvertBmpToPng(bmp);
    EXPECT_EQ(png.ColorType, TPngColorType::RGBAlpha);
    ExpectSize(png, 3, 2);
    EXPECT_EQ(Hex(At(png, 0, 0)), Hex(0x80102030));
    EXPECT_EQ(Hex(At(png, 2, 1)), Hex(0x00FFEEDD));
    // Through the codec and back the alpha survives.
    TBitmap32 back;
    bool alpha = false;
    // Saving to memory and loading again must report alpha in use and give back the same
    // half-transparent pixel.
    LoadPNGintoBitmap32(back, png.SaveToMemory(), alpha);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(Hex(back.Pixel(0, 0)), Hex(0x80102030));

    // The existing pixels stay. At 24 bits their alpha byte is replaced by 0xFF, so 0x80102030
    // reads back as 0xFF102030, and the colour type becomes plain RGB.
    bmp.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    bmp.ScanLine(0)[1] = 0x00445566; // alpha bytes mean nothing at 24 bits
    const TPngImage rgb = ConvertBmpToPng(bmp);
    EXPECT_EQ(rgb.ColorType, TPngColorType::RGB);
    EXPECT_EQ(Hex(At(rgb, 1, 0)), Hex(0xFF445566));
    EXPECT_EQ(Hex(At(rgb, 0, 0)), Hex(0xFF102030));

    // A bitmap with no size converts to a 0 x 0 PNG rather than raising.
    vcl::TBitmap none;
    ExpectSize(ConvertBmpToPng(none), 0, 0);
    // A bitmap wider than a PNG may be is refused, not truncated.
    vcl::TBitmap wide(int(TPngImage::kMaxSide) + 1, 1);
    EXPECT_THROW(ConvertBmpToPng(wide), EPngError);
}

// --- Cropping and copying ---

TEST(CropPNG, CopiesTheBlockWithTheSourcesDescription) {
    TPngImage src = CodedPng(10, 8);
    src.InterlaceMethod = TPngInterlace::imAdam7;
    src.CompressionLevel = 3;
    // The target starts as a differently tagged 2 x 2 image, so any pixel, size or setting the
    // crop failed to replace would show.
    TPngImage target = CodedPng(2, 2, 1);
    // The arguments are left, top, width, height: a 5 x 4 block from (3, 2), whose last pixel read
    // is source (7, 5).
    CropPNG(src, 3, 2, 5, 4, target);
    ExpectSize(target, 5, 4);
    EXPECT_EQ(target.ColorType, TPngColorType::RGBAlpha);
    EXPECT_EQ(target.InterlaceMethod, TPngInterlace::imAdam7);
    EXPECT_EQ(target.CompressionLevel, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(Hex(At(target, x, y)), Hex(At(src, x + 3, y + 2))) << x << "," << y;
    // The whole image, and into the source itself.
    CropPNG(src, 0, 0, 10, 8, target);
    EXPECT_EQ(target.Pixels(), src.Pixels());
    // Source and target are the same object here. Pixel (9, 7) has alpha 200 + 16 % 50 = 216,
    // which is the colour expected below.
    CropPNG(src, 9, 7, 1, 1, src);
    ExpectSize(src, 1, 1);
    EXPECT_EQ(Hex(src.Pixels()[0]), Hex(Color32(9, 7, 9, 216)));
}

TEST(CropPNG, AColourKeyedPngKeepsItsTransparentColour) {
    // An RGB PNG whose tRNS colour is (1, 2, 3): its pixels carry no alpha, the key does.
    const auto data =
        PngBuilder(3, 1, 8, 2).Trns({0, 1, 0, 2, 0, 3}).Rows({{1, 2, 3, 9, 9, 9, 1, 2, 3}}).Build();
    TPngImage src;
    src.LoadFromMemory(data);
    TPngImage crop;
    // Cropping from x = 1 keeps (9, 9, 9) and then (1, 2, 3). In the bitmap, the first must be
    // opaque and the second, the key colour, transparent.
    CropPNG(src, 1, 0, 2, 1, crop);
    EXPECT_TRUE(crop.HasTransparentColor());
    EXPECT_EQ(crop.TransparencyMode(), TPngTransparencyMode::ptmBit);
    TBitmap32 bmp;
    Png2Bitmap(crop, bmp);
    EXPECT_EQ(bmp.DrawMode(), TDrawMode::dmBlend);
    EXPECT_EQ(AlphaComponent(bmp.Pixel(0, 0)), 255);
    EXPECT_EQ(AlphaComponent(bmp.Pixel(1, 0)), 0) << "the key colour stays transparent";
}

TEST(CropPNG, ABlockLeavingTheSourceRaisesAndLeavesTheTargetAlone) {
    const TPngImage src = CodedPng(6, 4);
    struct TCase {
        int Left, Top, Width, Height;
    } cases[] = {
        {-1, 0, 2, 2},
        {0, -1, 2, 2},
        {5, 0, 2, 1},
        {0, 3, 1, 2},
        {0, 0, 7, 4},
        {0, 0, 6, 5},
        {6, 0, 1, 1},
        {0, 0, 0, 2},
        {0, 0, 2, 0},
        {0, 0, -3, 2},
        {2, 2, INT_MAX, 1},
        {2, 2, 1, INT_MAX},
        {INT_MAX, 0, 1, 1},
        {INT_MIN, 0, INT_MAX, 1},
        {0, INT_MIN, 1, INT_MIN},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const TCase& c : cases) {
        // The target is rebuilt for each case, so the checks after the try show that a refused
        // crop changed neither its size nor its pixels.
        TPngImage target = CodedPng(2, 3, 1);
        const auto before = target.Pixels();
        try {
            CropPNG(src, c.Left, c.Top, c.Width, c.Height, target);
            ADD_FAILURE() << "no error for " << c.Left << "," << c.Top << " " << c.Width << " x "
                          << c.Height;
        } catch (const std::runtime_error& e) {
            // Only std::runtime_error and types derived from it are caught, and the message must
            // match exactly; any other exception type escapes and fails the test.
            EXPECT_STREQ(e.what(), "Invalid position/size");
        }
        ExpectSize(target, 2, 3);
        EXPECT_EQ(target.Pixels(), before);
    }
    // An empty source has no block to give.
    TPngImage empty, target;
    EXPECT_THROW(CropPNG(empty, 0, 0, 1, 1, target), std::runtime_error);
}

TEST(CopyPng, WholeOrABlockThroughTheSameChecks) {
    const TPngImage src = CodedPng(7, 5);
    TPngImage whole;
    CopyPng(src, whole);
    EXPECT_EQ(whole.Pixels(), src.Pixels());
    ExpectSize(whole, 7, 5);
    // TRect is Left, Top, Right, Bottom, so {2, 1, 6, 3} is 4 x 2, and block pixel (3, 1) is
    // source (5, 2).
    const TPngImage block = CopyPng(src, TRect{2, 1, 6, 3});
    ExpectSize(block, 4, 2);
    EXPECT_EQ(Hex(At(block, 3, 1)), Hex(At(src, 5, 2)));
    EXPECT_THROW(CopyPng(src, TRect{2, 1, 8, 3}), std::runtime_error);
    EXPECT_THROW(CopyPng(src, TRect{3, 3, 2, 4}), std::runtime_error) << "reversed";
    EXPECT_THROW(CopyPng(src, TRect{INT_MIN, 0, INT_MAX, 1}), std::runtime_error);
    TPngImage empty;
    // Copying a whole empty image gives an empty image, whereas cropping a block from one raises.
    CopyPng(empty, whole);
    ExpectSize(whole, 0, 0);
}

// --- Filling ---

TEST(FillPng, RepeatsTheSourceFromTheBlocksCornerClippedToTheTarget) {
    const TPngImage src = CodedPng(3, 2);
    const TColor32 bg = 0xFF0A0B0C;
    struct TCase {
        TRect R;
    } cases[] = {{{1, 1, 9, 6}},
                 {{-4, -3, 5, 4}},
                 {{0, 0, 3, 2}},
                 {{6, 4, 20, 20}},
                 {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
                 {{INT_MIN + 1, -7, 4, INT_MAX}},
                 {{5, 5, 2, 2}},
                 {{0, 0, 10, 0}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.R.Left << "," << c.R.Top << "," << c.R.Right << "," << c.R.Bottom);
        TPngImage dest;
        dest.SetSize(10, 7);
        // The target is filled with an opaque background first, so pixels outside the block must
        // keep it, and any write outside the block would show.
        std::fill(dest.Pixels().begin(), dest.Pixels().end(), bg);
        FillPng(src, dest, c.R);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x) {
                TColor32 want = bg;
                if (x >= c.R.Left && x < c.R.Right && y >= c.R.Top && y < c.R.Bottom)
                    want =
                        At(src, int((int64_t(x) - c.R.Left) % 3), int((int64_t(y) - c.R.Top) % 2));
                ASSERT_EQ(Hex(At(dest, x, y)), Hex(want)) << x << "," << y;
            }
    }
    // An empty source fills nothing; filling an image from itself reads it as it was.
    TPngImage dest = CodedPng(4, 4);
    const auto before = dest.Pixels();
    FillPng(TPngImage{}, dest, {0, 0, 4, 4});
    EXPECT_EQ(dest.Pixels(), before);
    // Pixel (3, 3) sits at offset (2, 2) from the block's corner, and source (2, 2) lies inside
    // the block. It must therefore be read as it was before the fill, not as the already written
    // copy of (1, 1).
    FillPng(dest, dest, {1, 1, 4, 4});
    EXPECT_EQ(Hex(At(dest, 3, 3)), Hex(before[2 * 4 + 2]));
    EXPECT_EQ(Hex(At(dest, 1, 1)), Hex(before[0]));
}

// --- Cutting ---

TEST(SplitePng, CountFramesLeftToRightEmptyOnesWhenNarrowerThanAPixel) {
    const TPngImage src = CodedPng(14, 3);
    TPngArray frames;
    frames.push_back(std::make_unique<TPngImage>(CodedPng(1, 1)));
    // The array already holds a stale 1 x 1 frame, and the result must have exactly four entries,
    // so the call replaces the contents rather than appending. 14 / 4 gives 3 columns per frame.
    SplitePng(src, 4, frames); // 3 columns each, the last 2 columns unused
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        ExpectSize(*frames[size_t(i)], 3, 3);
        EXPECT_EQ(Hex(At(*frames[size_t(i)], 2, 1)), Hex(At(src, i * 3 + 2, 1)));
        EXPECT_EQ(frames[size_t(i)]->ColorType, TPngColorType::RGBAlpha);
    }
    struct TCase {
        int Count;
        size_t Frames;
    } cases[] = {{0, 0}, {-3, 0}, {15, 15}, {INT_MAX, size_t(kMaxEmptyFrames)}};
    for (const TCase& c : cases) {
        SplitePng(src, c.Count, frames);
        ASSERT_EQ(frames.size(), c.Frames) << c.Count;
        for (const auto& f : frames)
            ExpectSize(*f, 0, 0);
    }
}

TEST(SplitePng, NineAndThreeBlocksCutAtTheThirds) {
    // 10 x 7: columns 0..3, 3..6, 6..10; rows 0..2, 2..4, 4..7.
    const TPngImage src = CodedPng(10, 7);
    // Thirds are the integer division of each side, with the last band taking the remainder: 10 /
    // 3 = 3 gives columns 0, 3, 6, 10, and 7 / 3 = 2 gives rows 0, 2, 4, 7.
    const int cols[4] = {0, 3, 6, 10}, rows[4] = {0, 2, 4, 7};
    TPngArray9Block nine;
    SplitePngTo9Block(src, nine);
    TBitmap32 bmp;
    Png2Bitmap(src, bmp);
    TBmp32Array9Block bmpNine;
    SpliteImgTo9Block(bmp, bmpNine);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "piece " << r << "," << c);
            const TPngImage& p = *nine[size_t(r)][size_t(c)];
            const int w = cols[c + 1] - cols[c], h = rows[r + 1] - rows[r];
            ExpectSize(p, w, h);
            // The PNG pieces are indexed [row][column], while the bitmap pieces sit in one flat
            // array at row * 3 + column.
            const TBitmap32& b = *bmpNine[size_t(r * 3 + c)];
            ASSERT_EQ(b.Width(), w);
            ASSERT_EQ(b.Height(), h);
            EXPECT_EQ(b.DrawMode(), bmp.DrawMode());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(Hex(At(p, x, y)), Hex(At(src, cols[c] + x, rows[r] + y)));
                    ASSERT_EQ(Hex(b.Pixel(x, y)), Hex(At(src, cols[c] + x, rows[r] + y)));
                }
        }
    TPngArray3Block three;
    SplitePngTo3vertBlock(src, three);
    for (int r = 0; r < 3; ++r) {
        ExpectSize(*three[size_t(r)], 10, rows[r + 1] - rows[r]);
        // Green holds the source row, so the first row of each horizontal band must come from that
        // band's starting row.
        EXPECT_EQ(SourceOf(At(*three[size_t(r)], 9, 0)).Y, rows[r]);
    }
    SplitePngTo3horzBlock(src, three);
    for (int c = 0; c < 3; ++c) {
        ExpectSize(*three[size_t(c)], cols[c + 1] - cols[c], 7);
        EXPECT_EQ(SourceOf(At(*three[size_t(c)], 0, 6)).X, cols[c]);
    }
    // A source under three pixels has thirds of one pixel and an empty last band.
    SplitePngTo3horzBlock(CodedPng(2, 2), three);
    ExpectSize(*three[0], 1, 2);
    ExpectSize(*three[1], 1, 2);
    // The last band would be 2 - 1 - 1 = 0 pixels wide, and an empty piece is 0 x 0 rather than 0
    // x 2.
    ExpectSize(*three[2], 0, 0);
    // Each of the nine pieces still exists for an empty source and is dereferenced; each must be 0
    // x 0.
    SplitePngTo9Block(TPngImage{}, nine);
    for (const auto& row : nine)
        for (const auto& p : row)
            ExpectSize(*p, 0, 0);
}

// --- Resizing by repetition ---

TEST(ResizePng, CornersKeepTheirSizeEdgesAndCentreRepeat) {
    // 9 x 8: insets (3, 2, 6, 4). Into 20 x 13 the caps stay one to one, and the middle bands
    // repeat, ending with cut copies.
    const TPngImage src = CodedPng(9, 8);
    const TPngImage out = ResizePng(src, 20, 13);
    ExpectSize(out, 20, 13);
    EXPECT_EQ(out.ColorType, TPngColorType::RGBAlpha);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 20; ++x) {
            // For example, output (10, 7) maps to x = 3 + 7 % 3 = 4 and y = 2 + 5 % 2 = 3, since
            // the bottom caps start at row 13 - 4 = 9. The corner (19, 12) maps to source (8, 7).
            const int sx = RepeatedSource(x, 3, 6, 9, 20), sy = RepeatedSource(y, 2, 4, 8, 13);
            ASSERT_EQ(Hex(At(out, x, y)), Hex(At(src, sx, sy))) << x << "," << y;
        }
    // The same size copies; a smaller one keeps the corners, the far ones drawn last.
    EXPECT_EQ(ResizePng(src, 9, 8).Pixels(), src.Pixels());
    // The right caps are 3 wide and start at column 4 - 3 = 1, covering the left caps from column
    // 1 on. The bottom caps are 4 tall and start at row -1, so output row 0 is source row 5.
    const TPngImage small = ResizePng(src, 4, 3);
    ExpectSize(small, 4, 3);
    // The bottom caps start a row above the target (3 - 4) and cover the top ones.
    EXPECT_EQ(Hex(At(small, 0, 0)), Hex(At(src, 0, 5)));
    EXPECT_EQ(Hex(At(small, 0, 2)), Hex(At(src, 0, 7)));
    EXPECT_EQ(Hex(At(small, 3, 2)), Hex(At(src, 8, 7)));
    EXPECT_EQ(Hex(At(small, 1, 0)), Hex(At(src, 6, 5))) << "the right caps from column 1";
}

TEST(ResizePng, ThreeSliceFormsRepeatTheMiddleBand) {
    const TPngImage src = CodedPng(9, 8);
    // With a target height of 17, the bottom cap covers rows 13 to 16 from source rows 4 to 7, and
    // rows 2 to 12 alternate between source rows 2 and 3.
    const TPngImage tall = ResizeVertPng(src, 17);
    ExpectSize(tall, 9, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(Hex(At(tall, x, y)), Hex(At(src, x, RepeatedSource(y, 2, 4, 8, 17))))
                << x << "," << y;
    const TPngImage wide = ResizeHorzPng(src, 16);
    ExpectSize(wide, 16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(Hex(At(wide, x, y)), Hex(At(src, RepeatedSource(x, 3, 6, 9, 16), y)))
                << x << "," << y;
}

TEST(ResizePng, SizesFromNothingToBeyondTheReadersLimits) {
    // A size read from a form: below 1 gives an empty PNG, beyond what the reader would accept
    // an error before anything is allocated.
    const TPngImage src = CodedPng(9, 8);
    struct TCase {
        int W, H;
        bool Throws;
    } cases[] = {
        {0, 5, false},      {5, 0, false},    {-1, 5, false},           {INT_MIN, 5, false},
        {32768, 1, true},   {1, 32768, true}, {INT_MAX, INT_MAX, true}, {32767, 32767, true},
        {8193, 8193, true}, {8192, 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        if (c.Throws) {
            EXPECT_THROW(ResizePng(src, c.W, c.H), EPngError);
        } else {
            const TPngImage out = ResizePng(src, c.W, c.H);
            ExpectSize(out, c.W > 0 && c.H > 0 ? c.W : 0, c.W > 0 && c.H > 0 ? c.H : 0);
        }
    }
    EXPECT_THROW(ResizeVertPng(src, INT_MAX), EPngError);
    EXPECT_THROW(ResizeHorzPng(src, INT_MAX), EPngError);
    // A negative height gives an empty image rather than an error, just as a width or height of
    // zero or below does for ResizePng.
    ExpectSize(ResizeVertPng(src, INT_MIN), 0, 0);
    ExpectSize(ResizePng(TPngImage{}, 5, 5), 0, 0);
}

// --- Into 32-bit images ---

TEST(Png2Bitmap, AlphaRulesOfTheReaderAndBlendModeExactlyWhenAlphaIsUsed) {
    const TPngImage src = CodedPng(3, 2);
    TBitmap32 bmp;
    Png2Bitmap(src, bmp);
    EXPECT_EQ(bmp.DrawMode(), TDrawMode::dmBlend);
    EXPECT_EQ(Hex(bmp.Pixel(2, 1)), Hex(At(src, 2, 1)));
    TPngImage opaque = src;
    // The same pixel data marked as RGB converts with alpha forced to 0xFF and the colour bytes
    // kept, and the bitmap becomes opaque.
    opaque.ColorType = TPngColorType::RGB;
    Png2Bitmap(opaque, bmp);
    EXPECT_EQ(bmp.DrawMode(), TDrawMode::dmOpaque);
    EXPECT_EQ(Hex(bmp.Pixel(2, 1)), Hex(At(src, 2, 1) | 0xFF000000u));

    TPngArray pngs;
    pngs.push_back(std::make_unique<TPngImage>(src));
    // A null entry must give a null bitmap at the same index. The stale 1 x 1 bitmap already in
    // the output is replaced, leaving exactly two entries.
    pngs.push_back(nullptr);
    TBmp32Array bmps;
    bmps.push_back(std::make_unique<TBitmap32>(1, 1));
    Pngs2Bmps(pngs, bmps);
    ASSERT_EQ(bmps.size(), 2u);
    ASSERT_TRUE(bmps[0]);
    EXPECT_EQ(Hex(bmps[0]->Pixel(1, 1)), Hex(At(src, 1, 1)));
    EXPECT_FALSE(bmps[1]);
}

TEST(DrawPng, EachFillTypeAsTheConvertedImageDrawsIt) {
    TPngImage src = CodedPng(6, 6);
    src.ColorType = TPngColorType::RGB; // opaque, so every fill type shows all of it
    TBitmap32 converted;
    Png2Bitmap(src, converted);
    for (TKvPngFillType ft :
         {TKvPngFillType::ftNormal, TKvPngFillType::ftTile, TKvPngFillType::ftAutoStretch,
          TKvPngFillType::ftCenter, TKvPngFillType::ftStretch, TKvPngFillType::ftGradient}) {
        SCOPED_TRACE(int(ft));
        // The 17 x 11 target is no multiple of 6 in either direction, so tiled and centred layouts
        // end in cut copies. Both targets start from the same background, so untouched pixels are
        // compared too.
        TBitmap32 viaPng(17, 11), viaBmp(17, 11);
        viaPng.Clear(0xFF405060);
        viaBmp.Clear(0xFF405060);
        DrawPng(src, viaPng, ft);
        DrawImage(converted, viaBmp, ft);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(Hex(viaPng.Pixel(x, y)), Hex(viaBmp.Pixel(x, y))) << x << "," << y;
    }
    TBitmap32 tiled(13, 8);
    // Each target pixel (x, y) takes source (x % 6, y % 6), made opaque; for example, (12, 7)
    // comes from (0, 1).
    TileBitmap(src, tiled);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(Hex(tiled.Pixel(x, y)), Hex(At(src, x % 6, y % 6) | 0xFF000000u));
}
