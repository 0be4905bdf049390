/*
 * Checks the 32-bit colour helpers against fixed expected values. It covers conversion from
 * platform colours, which swaps the colour byte order and adds full alpha, the conversion back,
 * and the lerp, blend and merge operations. Each table case runs in a loop and prints its inputs
 * on failure.
 */
#include "platform/gfx/Color32.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace gfx;
using testing_support::Hex;

// The third case shows a plain value converted: 0x00336699 has its outer colour bytes swapped and
// gains alpha 0xFF, giving 0xFF996633.
TEST(Color32, FromPlatformColour) {
    struct Case {
        TColor in;
        TColor32 out;
    } cases[] = {
        {clRed, 0xFFFF0000},       {clBlue, 0xFF0000FF},   {0x00336699, 0xFF996633},
        {clBtnFace, 0xFFF0F0F0},   {clWindow, 0xFFFFFFFF}, {clHighlight, 0xFF0078D7},
        {clNone, clTransparent32}, {clBlack, 0xFF000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(Color32(c.in)), Hex(c.out)) << Hex(TColor32(c.in));
}

TEST(Color32, WinColorDropsAlphaAndSwapsOrder) {
    // 0x80112233 loses its alpha byte and has its outer colour bytes swapped, giving 0x00332211.
    EXPECT_EQ(WinColor(0x80112233), 0x00332211);
    EXPECT_EQ(WinColor(Color32(clOlive)), clOlive);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
}

// Weight is the source's share out of 255. For alpha in the last case, 0x10 + (0x40 - 0x10) * 64 /
// 255 is about 28.05, giving 0x1C.
TEST(Color32, LerpMovesEveryChannelIncludingAlpha) {
    struct Case {
        TColor32 src, dst;
        unsigned weight;
        TColor32 out;
    } cases[] = {
        {0xFFFFFFFF, 0x00000000, 255, 0xFFFFFFFF},
        {0xFFFFFFFF, 0x00000000, 0, 0x00000000},
        {0xFFFFFFFF, 0x00000000, 128, 0x80808080},
        {0x00000000, 0xFFFFFFFF, 128, 0x7F7F7F7F}, // 255 - 128.5 rounds away from zero
        {0x40C81E64, 0x10102030, 64, 0x1C3E1F3D},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(LerpColor32(c.src, c.dst, c.weight)), Hex(c.out))
            << Hex(c.src) << " onto " << Hex(c.dst) << " by " << c.weight;
}

// Source alpha 0x80 weights the alpha channel as well: 255 - 127 * 128 / 255 is about 191.25,
// giving 0xBF.
TEST(Color32, BlendUsesSourceAlphaTimesMasterAlpha) {
    EXPECT_EQ(Hex(BlendColor32(0x80FF0000, 0xFF0000FF)), Hex(0xBF80007F)) << "alpha moves too";
    EXPECT_EQ(Hex(BlendColor32(0xFFFF0000, 0xFF0000FF, 128)), Hex(0xFF80007F));
    EXPECT_EQ(Hex(BlendColor32(0xFFFF0000, 0xFF0000FF, 0)), Hex(0xFF0000FF));
    EXPECT_EQ(Hex(BlendColor32(0x00FF0000, 0x12345678)), Hex(0x12345678));
}

// In the last case blue keeps the remaining third, 0.25 / 0.75, giving 0x55.
TEST(Color32, MergeCompositesStraightAlpha) {
    struct Case {
        TColor32 src, dst, out;
    } cases[] = {
        {0x80FF0000, 0x00000000, 0x80FF0000}, // a transparent destination takes the source
        {0xFF00FF00, 0x80FF0000, 0xFF00FF00}, // an opaque source replaces
        {0x00FFFFFF, 0x80123456, 0x80123456}, // a transparent source changes nothing
        {0x80FF0000, 0xFF0000FF, 0xFF80007F}, // over an opaque destination: plain blend
        {0x80FF0000, 0x800000FF, 0xC0AA0055}, // half over half: alpha 3/4, red 2/3
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(MergeColor32(c.src, c.dst)), Hex(c.out))
            << Hex(c.src) << " over " << Hex(c.dst);
}
