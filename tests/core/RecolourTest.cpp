/*
 * Checks the recolouring routines. MakeHSBColor recolours one TColor by hue in degrees and by
 * saturation and brightness in -100 to 100. GdipHSBAdjustment does the same in place on a
 * TBitmap32, keeping alpha. ApplyHSL shifts byte-scaled HSL values from RGBtoHSL and HSLtoRGB.
 * Out-of-range arguments are held to clamped or wrapped equivalents, whole pictures are compared
 * with pixels recoloured one at a time, and exhaustive runs compare GdipHSBAdjustment with
 * MakeHSBColor and ApplyHSL with a reference built on RGBtoHSL and HSLtoRGB. ApplyAlpha,
 * GetAverageColor and the colour-splitting helpers are covered too.
 */
#include "core/uBitmapHelper.h"
#include "core/uKvComm.h"
#include "core/uKvFormSkinVar.h"
#include "core/uKvGr32Lib.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <random>

using namespace gfx;
using namespace vadiro;
using testing_support::FillPixels;
using testing_support::Hex;

TEST(MakeHSBColor, FollowsTheIntegerRecolouring) {
    struct Case {
        const char* what;
        TColor source;
        int h, s, b;
        TColor expected;
    } cases[] = {
        {"no change", 0x3366CC, 0, 0, 0, 0x3366CC},
        {"gray keeps its value under hue and saturation", 0x808080, 90, 40, 0, 0x808080},
        {"gray 128 with brightness 50", 0x808080, 0, 0, 50, 0xBFBFBF},
        {"red with hue 120 is green", 0x0000FF, 120, 0, 0, 65280},
        {"red with hue -120 wraps to blue", 0x0000FF, -120, 0, 0, 0xFF0000},
        {"a hue of exactly 360 keeps red", 0x0000FF, 360, 0, 0, 0x0000FF},
        {"saturation -100 gives the gray of the lightness", 0xCC6633, 0, -100, 0, 0x7F7F7F},
        {"brightness 100 gives white", 0x3366CC, 0, 0, 100, 0xFFFFFF},
        {"brightness -100 gives black", 0x3366CC, 0, 0, -100, 0x000000},
        {"system colours are resolved first", clBtnFace, 0, 0, 0, 0xF0F0F0},
    };
    for (const auto& c : cases) {
        // out starts at -1, so a call that failed to write it would show. TColor keeps red in the
        // low byte, which is why 0x0000FF is red here.
        TColor out = -1;
        MakeHSBColor(c.source, c.h, c.s, c.b, out);
        EXPECT_EQ(Hex(TColor32(out)), Hex(TColor32(c.expected))) << c.what;
    }
}

TEST(GdipHSBAdjustment, RecoloursPixelsAndKeepsAlpha) {
    TBitmap32 bmp;
    FillPixels(bmp, {{0x80FF0000, 0x40808080}});
    int changes = 0;
    // The counter shows that an all-zero adjustment changes nothing and sends no notice, while a
    // real one notifies once for the whole bitmap rather than once per pixel.
    bmp.OnChange = [&](TBitmap32*) { ++changes; };
    GdipHSBAdjustment(bmp, 0, 0, 0);
    EXPECT_EQ(changes, 0);
    GdipHSBAdjustment(bmp, 120, 0, 50);
    // Red turned by 120 degrees becomes 0x00FF00. Brightness 50 then lifts the zero channels to
    // 255 * 50 / 100 = 127, which is 0x7F, and alpha 0x80 is kept.
    EXPECT_EQ(Hex(bmp.Pixel(0, 0)), Hex(0x807FFF7F)) << "green, then brightened";
    EXPECT_EQ(Hex(bmp.Pixel(1, 0)), Hex(0x40BFBFBF));
    EXPECT_EQ(changes, 1);
}

// Hue runs over a byte, so the three primaries fall at 0, 85 and 170. Full-saturation primaries
// have lightness 128, not 127.
TEST(ByteScaledHSL, HasRedGreenAndBlueAtZero85And170) {
    struct Case {
        TColor32 c;
        uint8_t h, s, l;
    } cases[] = {
        {0xFFFF0000, 0, 255, 128}, {0xFF00FF00, 85, 255, 128}, {0xFF0000FF, 170, 255, 128},
        {0xFF808080, 0, 0, 128},   {0xFFFFFFFF, 0, 0, 255},
    };
    for (const auto& c : cases) {
        uint8_t h, s, l;
        RGBtoHSL(c.c, h, s, l);
        EXPECT_EQ(int(h), int(c.h)) << Hex(c.c);
        EXPECT_EQ(int(s), int(c.s)) << Hex(c.c);
        EXPECT_EQ(int(l), int(c.l)) << Hex(c.c);
    }
    // Converting there and back moves no channel by more than the byte scale's step.
    for (TColor32 c : {0xFF123456u, 0xFFFEDCBAu, 0xFF00FF80u, 0xFF7F7F80u, 0xFFC81E64u}) {
        uint8_t h, s, l;
        RGBtoHSL(c, h, s, l);
        TColor32 back = HSLtoRGB(h, s, l);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs(int((back >> shift) & 0xFF) - int((c >> shift) & 0xFF)), 3)
                << Hex(c) << " came back as " << Hex(back);
    }
}

TEST(ApplyHSL, ShiftsVisiblePixelsOnly) {
    TBitmap32 bmp;
    FillPixels(bmp, {{0xFFFF0000, 0x00FF0000, 0x80FF0000, 0xFF808080}});
    TBitmap32 same;
    same.Assign(bmp);
    // An all-zero shift must leave every pixel bit for bit as it was, transparent ones included.
    ApplyHSL(same, 0, 0, 0);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(same.Pixel(x, 0), bmp.Pixel(x, 0)) << "no shift, no change";

    // Pixels with alpha 0 are skipped entirely. Half-transparent ones are recoloured but keep
    // their alpha.
    ApplyHSL(bmp, 120, 0, 0);
    EXPECT_EQ(Hex(bmp.Pixel(1, 0)), Hex(0x00FF0000)) << "alpha 0 is left alone";
    EXPECT_EQ(AlphaComponent(bmp.Pixel(2, 0)), 0x80);
    uint8_t h, s, l;
    RGBtoHSL(bmp.Pixel(0, 0), h, s, l);
    EXPECT_NEAR(h, 120, 1) << "the hue byte moves by 120 of 256, not a third of a turn";
    EXPECT_EQ(Hex(bmp.Pixel(3, 0)), Hex(0xFF808080)) << "gray has no hue to shift";

    TBitmap32 other;
    FillPixels(other, {{0xFFC83214, 0xFF102030}});
    ApplyHSL(other, 0, -100, 0);
    EXPECT_EQ(RedComponent(other.Pixel(0, 0)), GreenComponent(other.Pixel(0, 0)));
    EXPECT_EQ(GreenComponent(other.Pixel(0, 0)), BlueComponent(other.Pixel(0, 0)));
    // A lightness shift of 255 drives any colour to white, whatever the hue shift.
    ApplyHSL(other, -7, 0, 255);
    EXPECT_EQ(Hex(other.Pixel(1, 0)), Hex(0xFFFFFFFF));
}

// Recolouring numbers come from settings files and may be anything an int holds: beyond their
// ranges they count as the range's ends (saturation, brightness) or by what is left over after
// whole turns (hue), never overflowing on the way.
TEST(Recolouring, NumbersBeyondTheirRangesActAsTheirEquivalents) {
    struct Case {
        int h, s, b;    // as given
        int eh, es, eb; // what they count as
    } cases[] = {
        {INT_MAX, 0, 0, INT_MAX % 360, 0, 0},
        {INT_MIN, 0, 0, INT_MIN % 360, 0, 0},
        {400, 0, 0, 40, 0, 0},
        {-725, 0, 0, -5, 0, 0},
        {0, INT_MAX, 0, 0, 100, 0},
        {0, INT_MIN, 0, 0, -100, 0},
        {0, 0, INT_MAX, 0, 0, 100},
        {0, 0, INT_MIN, 0, 0, -100},
        {30, 8421505, -8421505, 30, 100, -100}, // the first values whose x 255 overflows
        {INT_MIN, INT_MAX, INT_MIN, INT_MIN % 360, 100, -100},
        {INT_MAX, INT_MIN, INT_MAX, INT_MAX % 360, -100, 100},
    };
    const TColor sources[] = {0x3366CC, 0x0000FF, 0x808080, 0x10E0A0};
    for (const auto& c : cases) {
        for (TColor source : sources)
            EXPECT_EQ(Hex(TColor32(MakeHSBColor(source, c.h, c.s, c.b))),
                      Hex(TColor32(MakeHSBColor(source, c.eh, c.es, c.eb))))
                << Hex(TColor32(source)) << " with " << c.h << ", " << c.s << ", " << c.b;
        TBitmap32 bmp, expected;
        FillPixels(bmp, {{0xFF3366CC, 0x80FF0000, 0xFF10E0A0}});
        expected.Assign(bmp);
        GdipHSBAdjustment(bmp, c.h, c.s, c.b);
        GdipHSBAdjustment(expected, c.eh, c.es, c.eb);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Hex(bmp.Pixel(x, 0)), Hex(expected.Pixel(x, 0)))
                << c.h << ", " << c.s << ", " << c.b;
    }
    // The pixel steps themselves, with values already scaled.
    int R = 200, G = 50, B = 20;
    SetBright(R, G, B, INT_MAX);
    EXPECT_EQ((std::array{R, G, B}), (std::array{255, 255, 255}));
    R = 200, G = 50, B = 20;
    SetBright(R, G, B, INT_MIN);
    EXPECT_EQ((std::array{R, G, B}), (std::array{0, 0, 0}));
    for (int sat : {INT_MIN, INT_MAX}) {
        int r1 = 200, g1 = 50, b1 = 20, r2 = 200, g2 = 50, b2 = 20;
        SetHueAndSaturation(r1, g1, b1, INT_MAX, sat);
        SetHueAndSaturation(r2, g2, b2, INT_MAX % 360, sat < 0 ? -255 : 255);
        EXPECT_EQ((std::array{r1, g1, b1}), (std::array{r2, g2, b2})) << sat;
    }
}

TEST(ApplyHSL, ShiftsBeyondTheByteRangeActAsTheirEquivalents) {
    struct Case {
        int h, s, l;
        int eh, es, el;
    } cases[] = {
        {INT_MAX, 0, 0, 255, 0, 0},
        {INT_MIN, 0, 1, 0, 0, 1},
        {-1, 0, 0, 255, 0, 0},
        {0, INT_MAX, 0, 0, 255, 0},
        {0, INT_MIN, 0, 0, -100, 0},
        {0, -250, 0, 0, -100, 0},
        {0, 0, INT_MAX, 0, 0, 255},
        {0, 0, INT_MIN, 0, 0, -255},
        {INT_MIN, INT_MIN, INT_MAX, 0, -100, 255},
    };
    for (const auto& c : cases) {
        TBitmap32 bmp, expected;
        FillPixels(bmp, {{0xFFC83214, 0x80102030, 0xFF40A0E0}});
        expected.Assign(bmp);
        ApplyHSL(bmp, c.h, c.s, c.l);
        ApplyHSL(expected, c.eh, c.es, c.el);
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Hex(bmp.Pixel(x, 0)), Hex(expected.Pixel(x, 0)))
                << c.h << ", " << c.s << ", " << c.l;
    }
}

TEST(ApplyAlpha, SetsBlendAndMasterAlphaWithinRange) {
    struct Case {
        int alpha;
        TDrawMode mode;
        uint8_t master;
    } cases[] = {{-1, TDrawMode::dmOpaque, 255},
                 {0, TDrawMode::dmBlend, 0},
                 {128, TDrawMode::dmBlend, 128},
                 {255, TDrawMode::dmBlend, 255},
                 {256, TDrawMode::dmOpaque, 255}};
    for (const auto& c : cases) {
        TBitmap32 bmp(1, 1);
        ApplyAlpha(bmp, c.alpha);
        EXPECT_EQ(bmp.DrawMode(), c.mode) << c.alpha;
        EXPECT_EQ(bmp.MasterAlpha(), c.master) << c.alpha;
    }
}

TEST(GetAverageColor, AveragesColourIgnoringAlphaWithoutOverflow) {
    TBitmap32 bmp;
    // Alpha is ignored, so the red pixel with alpha 0 counts in full: each channel is 255 / 4 =
    // 63, which is 0x3F.
    FillPixels(bmp, {{0xFF0000FF, 0x00FF0000}, {0x80000000, 0xFF00FF00}});
    EXPECT_EQ(Hex(TColor32(GetAverageColor(bmp))), Hex(0x3F3F3F));
    TBitmap32 empty;
    EXPECT_EQ(GetAverageColor(empty), clBlack);
    // 4096 x 4097 white pixels: each channel sums past 2^32.
    TBitmap32 big(4096, 4097);
    big.Clear(0xFFFFFFFF);
    EXPECT_EQ(Hex(TColor32(GetAverageColor(big))), Hex(0xFFFFFF));
}

TEST(ColourHelpers, WebColoursAndChannelSplitting) {
    // The low three bytes are reordered from web RRGGBB into TColor BBGGRR, so 0xFF8000 becomes
    // 0x0080FF, which is 33023. In the second call the top byte stays in place.
    EXPECT_EQ(WebColorToTColor(0xFF8000), 33023);
    EXPECT_EQ(Hex(TColor32(WebColorToTColor(int32_t(0xFF800080)))), Hex(0x800080FF));
    uint8_t r, g, b;
    TColor2RGB(0x00336699, r, g, b);
    EXPECT_EQ(int(r), 0x99);
    EXPECT_EQ(int(g), 0x66);
    EXPECT_EQ(int(b), 0x33);
    // A system colour constant is split as its raw value, not resolved first as MakeHSBColor does.
    TColor2RGB(clBtnFace, r, g, b);
    EXPECT_EQ(int(r), 15) << "system colours are taken as they are";
    EXPECT_EQ(gHSB, THSBRec{}) << "no recolouring at start-up";
}

// Pictures are recoloured once per distinct colour: a picture of many colours (more than are
// remembered, so that remembered ones are pushed out), runs of one colour, colours differing
// only in alpha and clear pixels gives each pixel what that pixel alone would get.
TEST(Recolouring, PicturesGetWhatEachPixelAloneGets) {
    // A fixed seed gives the same picture on every run. Every third row has runs of five equal
    // pixels cycling through few, which holds one colour at three alphas, and every seventh column
    // has its alpha cleared.
    std::mt19937 rng(26);
    TBitmap32 picture(301, 203);
    const TColor32 few[] = {0xFF336699, 0x80336699, 0x00336699, 0xFFFFFFFF, 0xFF000000};
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            TColor32 c = TColor32(rng());
            if (y % 3 == 0) c = few[(x / 5) % 5];
            if (x % 7 == 0) c &= 0x00FFFFFF;
            picture.SetPixel(x, y, c);
        }
    using TRecolour = std::function<void(TBitmap32&)>;
    const struct {
        const char* Name;
        TRecolour Apply;
    } kCases[] = {
        {"ApplyHSL", [](TBitmap32& b) { ApplyHSL(b, 37, -20, 11); }},
        {"ApplyHSL saturate", [](TBitmap32& b) { ApplyHSL(b, -90, 40, -30); }},
        {"GdipHSBAdjustment", [](TBitmap32& b) { GdipHSBAdjustment(b, 120, 30, -15); }},
        {"GdipHSBAdjustment desaturate", [](TBitmap32& b) { GdipHSBAdjustment(b, -40, -60, 20); }},
    };
    for (const auto& c : kCases) {
        TBitmap32 whole;
        whole.Assign(picture);
        c.Apply(whole);
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                // Each of the 301 x 203 pixels is recoloured alone in a 1 x 1 bitmap, so nothing
                // carried over from the pixels before it can affect the result.
                TBitmap32 one(1, 1);
                one.SetPixel(0, 0, picture.Pixel(x, y));
                c.Apply(one);
                ASSERT_EQ(Hex(whole.Pixel(x, y)), Hex(one.Pixel(0, 0)))
                    << c.Name << ", pixel " << x << "," << y << " of " << Hex(picture.Pixel(x, y));
            }
    }
}

// ApplyHSL works in integers; every colour must come out as the floating-point round trip
// through byte-scaled HSL gives it, including the colours whose hue lies exactly between two
// bytes. An optimised build checks every colour, others an evenly spread 64th of them.
TEST(ApplyHSL, GivesEveryColourTheFloatingPointRoundTrip) {
    const auto reference = [](TColor32 rgb, int dH, int dS, int dL) {
        const int hueShift = dH & 0xFF;
        // A positive saturation shift adds up to 255. A negative one scales s in proportion with
        // truncating division: s = 200 with dS = -45 gives 200 - 90 = 110.
        const int satShift = dS > 0 ? std::min(dS, 255) : std::max(dS, -100);
        const int lumShift = std::clamp(dL, -255, 255);
        uint8_t h, s, l;
        RGBtoHSL(rgb, h, s, l);
        const int hue = (int(h) + hueShift) & 0xFF;
        const int sat = dS > 0 ? s + satShift : s + s * satShift / 100;
        const int lum = l + lumShift;
        // The fourth argument forces alpha to 0xFF, matching the opaque pixels the test writes.
        return HSLtoRGB(uint8_t(hue), uint8_t(std::clamp(sat, 0, 255)),
                        uint8_t(std::clamp(lum, 0, 255)), 0xFF);
    };
#ifdef NDEBUG
    constexpr uint32_t kStep = 1;
#else
    constexpr uint32_t kStep = 64;
#endif
    constexpr uint32_t kSide = 4096;
    // 2^24 colours divided by the step: 16777216 fill a 4096 x 4096 picture, or 262144 fill 4096 x
    // 64 when the step is 64.
    const uint32_t count = (uint32_t(1) << 24) / kStep;
    TBitmap32 picture(int(kSide), int(count / kSide));
    // An odd multiplier visits distinct colours in a scattered order, all of them in steps of 1.
    const auto colourAt = [](uint32_t i) { return TColor32((i * 0x9E3779B1u) & 0xFFFFFFu); };
    const struct {
        int H, S, L;
    } kShifts[] = {{20, 10, 5},     {0, 0, 1},     {128, -100, 0}, {-37, -45, -60},
                   {255, 255, 255}, {1, 60, -255}, {85, 0, 0},     {-170, -1, 30}};
    for (const auto& shift : kShifts) {
        TColor32* bits = picture.Bits();
        for (uint32_t i = 0; i < count; ++i)
            bits[i] = colourAt(i) | 0xFF000000u;
        ApplyHSL(picture, shift.H, shift.S, shift.L);
        for (uint32_t i = 0; i < count; ++i) {
            const TColor32 expected = reference(colourAt(i), shift.H, shift.S, shift.L);
            if (bits[i] != expected) {
                ADD_FAILURE() << "shift " << shift.H << "," << shift.S << "," << shift.L << " of "
                              << Hex(colourAt(i)) << ": " << Hex(bits[i]) << " instead of "
                              << Hex(expected);
                // Only the first mismatch per shift is reported, so a systematic error cannot
                // flood the output.
                break;
            }
        }
    }
}

// GdipHSBAdjustment takes its divisions from tables; every colour must come out as
// MakeHSBColor, which does each division, recolours it. An optimised build checks every colour,
// others an evenly spread 256th of them.
TEST(GdipHSBAdjustment, GivesEveryColourWhatMakeHSBColorGives) {
#ifdef NDEBUG
    constexpr uint32_t kStep = 1;
#else
    constexpr uint32_t kStep = 256;
#endif
    constexpr uint32_t kSide = 4096;
    // With a step of 256 there are 65536 colours, a 4096 x 16 picture.
    const uint32_t count = (uint32_t(1) << 24) / kStep;
    TBitmap32 picture(int(kSide), int(count / kSide));
    const auto colourAt = [](uint32_t i) { return TColor32((i * 0x9E3779B1u) & 0xFFFFFFu); };
    const struct {
        int H, S, B;
    } kShifts[] = {{20, 10, 5},   {0, 0, 1},    {120, -100, 0}, {-37, -45, -60}, {360, 100, 100},
                   {1, 60, -100}, {-359, 0, 0}, {200, -1, 30},  {0, 100, 0},     {45, 99, -7}};
    for (const auto& shift : kShifts) {
        TColor32* bits = picture.Bits();
        for (uint32_t i = 0; i < count; ++i)
            bits[i] = colourAt(i) | 0xFF000000u;
        GdipHSBAdjustment(picture, shift.H, shift.S, shift.B);
        for (uint32_t i = 0; i < count; ++i) {
            const TColor32 c = colourAt(i);
            // MakeHSBColor takes a TColor with red in the low byte, so the channels are
            // reassembled in that order. Alpha is left out of both sides because a TColor carries
            // none.
            const TColor expected = MakeHSBColor(
                TColor(RedComponent(c) | GreenComponent(c) << 8 | BlueComponent(c) << 16), shift.H,
                shift.S, shift.B);
            const TColor got = TColor(RedComponent(bits[i]) | GreenComponent(bits[i]) << 8 |
                                      BlueComponent(bits[i]) << 16);
            if (got != expected) {
                ADD_FAILURE() << "shift " << shift.H << "," << shift.S << "," << shift.B << " of "
                              << Hex(c) << ": " << std::hex << got << " instead of " << expected;
                break;
            }
        }
    }
}
