// The shortcuts of scaled transfers and stretched copies must give exactly the pixels of the
// plain per-pixel work: both run side by side over random images, sizes, scales, offsets,
// resamplers and draw settings.
#include "platform/gfx/Coverage.h"
#include "platform/gfx/PixelKernels.h"
#include "platform/gfx/Transform.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace gfx;
using testing_support::Hex;

namespace {

// Pixels drawn from a few colours (so that equal neighbours and equal alphas occur, as in skin
// artwork) or entirely at random, with transparent pixels that still carry a colour.
void RandomImage(TBitmap32& bmp, int w, int h, std::mt19937& rng) {
    bmp.SetSize(w, h);
    const TColor32 palette[] = {0xFFFF0000, 0x80FF0000, 0x00FF0000, 0x8000FF00,
                                0xFF102030, 0x00000000, 0x01FFFFFF, 0xFE808080};
    const int style = int(rng() % 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TColor32 c = TColor32(rng());
            if (style == 0 || (style == 2 && rng() % 2)) c = palette[rng() % 8];
            bmp.SetPixel(x, y, c);
        }
}

struct TSettings {
    const char* Name;
    TResamplerKind Kind;
    TPixelAccessMode Access;
    TDrawMode Mode;
    TCombineMode Combine;
    uint8_t MasterAlpha;
    int Passes;
};

constexpr TSettings kSettings[] = {
    {"nearest opaque", TResamplerKind::Nearest, TPixelAccessMode::pamSafe, TDrawMode::dmOpaque,
     TCombineMode::cmBlend, 255, 1},
    {"nearest blend", TResamplerKind::Nearest, TPixelAccessMode::pamSafe, TDrawMode::dmBlend,
     TCombineMode::cmBlend, 255, 1},
    {"nearest blend x8", TResamplerKind::Nearest, TPixelAccessMode::pamSafe, TDrawMode::dmBlend,
     TCombineMode::cmBlend, 255, 8},
    {"nearest merge", TResamplerKind::Nearest, TPixelAccessMode::pamSafe, TDrawMode::dmBlend,
     TCombineMode::cmMerge, 255, 1},
    {"nearest transparent-edge blend master", TResamplerKind::Nearest,
     TPixelAccessMode::pamTransparentEdge, TDrawMode::dmBlend, TCombineMode::cmBlend, 100, 1},
    {"linear opaque", TResamplerKind::Linear, TPixelAccessMode::pamSafe, TDrawMode::dmOpaque,
     TCombineMode::cmBlend, 255, 1},
    {"linear blend x3", TResamplerKind::Linear, TPixelAccessMode::pamSafe, TDrawMode::dmBlend,
     TCombineMode::cmBlend, 255, 3},
    {"linear merge x8 master", TResamplerKind::Linear, TPixelAccessMode::pamSafe,
     TDrawMode::dmBlend, TCombineMode::cmMerge, 200, 8},
    {"linear transparent-edge opaque", TResamplerKind::Linear, TPixelAccessMode::pamTransparentEdge,
     TDrawMode::dmOpaque, TCombineMode::cmBlend, 255, 1},
    {"linear transparent-edge blend", TResamplerKind::Linear, TPixelAccessMode::pamTransparentEdge,
     TDrawMode::dmBlend, TCombineMode::cmBlend, 255, 1},
    {"linear transparent-edge blend x8", TResamplerKind::Linear,
     TPixelAccessMode::pamTransparentEdge, TDrawMode::dmBlend, TCombineMode::cmBlend, 255, 8},
    {"linear transparent-edge merge master", TResamplerKind::Linear,
     TPixelAccessMode::pamTransparentEdge, TDrawMode::dmBlend, TCombineMode::cmMerge, 77, 1},
};

// Scale factors: shrinking far and a little, none, non-integer and integer growth, growth far
// beyond the destination, and mirroring.
constexpr double kScales[] = {0.013, 0.25, 0.5, 0.7, 1, 1, 1.5, 2, 3.3, 7, 40, -1, -1.5};
constexpr double kOffsets[] = {0, 0, 0.5, -0.5, 2.7, -3.25, 11, 1e-9};

} // namespace

namespace {

// Runs a check under every vector form this processor has, the plain one included, and puts
// the widest back afterwards.
class SimdLevels : public ::testing::TestWithParam<detail::TSimdLevel> {
protected:
    void SetUp() override {
        if (int(GetParam()) > int(detail::SupportedSimdLevel()))
            GTEST_SKIP() << "this processor lacks that form";
        detail::SetSimdLevel(GetParam());
    }
    void TearDown() override { detail::SetSimdLevel(detail::SupportedSimdLevel()); }
};

void TransformShortcutsMatch(uint32_t seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](const auto& table) { return table[rng() % std::size(table)]; };
    for (const TSettings& set : kSettings)
        for (int round = 0; round < 60; ++round) {
            TBitmap32 src;
            RandomImage(src, 1 + int(rng() % 23), 1 + int(rng() % 17), rng);
            if (set.Kind == TResamplerKind::Linear)
                src.SetResampler(std::make_unique<TLinearResampler>(set.Access));
            else {
                auto r = std::make_unique<TNearestResampler>();
                r->PixelAccessMode = set.Access;
                src.SetResampler(std::move(r));
            }
            src.SetDrawMode(set.Mode);
            src.SetCombineMode(set.Combine);
            src.SetMasterAlpha(set.MasterAlpha);

            TAffineTransformation t;
            // The whole image, or a part that may reach beyond it.
            t.SrcRect = round % 3 ? src.BoundsRect()
                                  : Rect(int(rng() % 5) - 2, int(rng() % 5) - 2,
                                         int(rng() % 30) - 2, int(rng() % 20) - 2);
            t.Translate(pick(kOffsets), pick(kOffsets));
            t.Scale(pick(kScales), pick(kScales));
            t.Translate(pick(kOffsets) + double(rng() % 9), pick(kOffsets) + double(rng() % 9));

            TBitmap32 fast, general;
            RandomImage(fast, 1 + int(rng() % 64), 1 + int(rng() % 48), rng);
            general.Assign(fast);
            Transform(fast, src, t, set.Passes);
            detail::TransformGeneral(general, src, t, set.Passes);
            for (int y = 0; y < fast.Height(); ++y)
                for (int x = 0; x < fast.Width(); ++x)
                    ASSERT_EQ(Hex(fast.Pixel(x, y)), Hex(general.Pixel(x, y)))
                        << set.Name << ", round " << round << ", pixel " << x << "," << y
                        << ", source " << src.Width() << "x" << src.Height() << ", A " << t.A
                        << ", D " << t.D << ", E " << t.E << ", F " << t.F;
        }
}

} // namespace

TEST(ScalingIdentity, TransformShortcutsMatchPerPixelTransfer) {
    TransformShortcutsMatch(20261213);
}

// The vector forms side by side with the plain per-pixel transfer, on larger odd-sized images
// too, so that every row holds full vectors and a remainder.
TEST_P(SimdLevels, TransformShortcutsMatchPerPixelTransfer) {
    TransformShortcutsMatch(1213 + uint32_t(GetParam()));
    std::mt19937 rng(77);
    for (const TSettings& set : kSettings)
        for (int round = 0; round < 6; ++round) {
            TBitmap32 src, fast, general;
            RandomImage(src, 37 + int(rng() % 90), 5 + int(rng() % 31), rng);
            if (set.Kind == TResamplerKind::Linear)
                src.SetResampler(std::make_unique<TLinearResampler>(set.Access));
            src.SetDrawMode(set.Mode);
            src.SetCombineMode(set.Combine);
            src.SetMasterAlpha(set.MasterAlpha);
            TAffineTransformation t;
            t.SrcRect = src.BoundsRect();
            const double scale = (round % 2 ? 1.5 : 0.7) + 0.01 * round;
            t.Scale(scale, scale);
            RandomImage(fast, int(src.Width() * scale) + 3, int(src.Height() * scale) + 1, rng);
            general.Assign(fast);
            Transform(fast, src, t, set.Passes);
            detail::TransformGeneral(general, src, t, set.Passes);
            ASSERT_TRUE(
                std::equal(fast.Bits(), fast.Bits() + fast.Width() * fast.Height(), general.Bits()))
                << set.Name << ", round " << round;
        }
}

// Transfers that differ from one another only by a fraction of a pixel in offset or scale, or
// by the part of the source, one right after another and each twice: none may take the
// samples worked out for another.
TEST_P(SimdLevels, RepeatedTransfersTakeTheirOwnSamples) {
    std::mt19937 rng(99);
    TBitmap32 src;
    RandomImage(src, 41, 23, rng);
    for (const TSettings& set : kSettings) {
        if (set.Kind == TResamplerKind::Linear)
            src.SetResampler(std::make_unique<TLinearResampler>(set.Access));
        else {
            auto r = std::make_unique<TNearestResampler>();
            r->PixelAccessMode = set.Access;
            src.SetResampler(std::move(r));
        }
        src.SetDrawMode(set.Mode);
        src.SetCombineMode(set.Combine);
        src.SetMasterAlpha(set.MasterAlpha);
        TBitmap32 base;
        RandomImage(base, 70, 40, rng);
        for (int pass = 0; pass < 2; ++pass)
            for (const bool part : {false, true})
                for (const double scale : {1.5, 1.5 + 1e-9, 1.25})
                    for (const double shift : {0.0, 0.25, 0.25 + 1e-9, 0.5, -0.25}) {
                        TAffineTransformation t;
                        t.SrcRect = part ? Rect(1, 2, 40, 21) : src.BoundsRect();
                        t.Scale(scale, scale);
                        t.Translate(shift, shift + 2);
                        TBitmap32 fast, general;
                        fast.Assign(base);
                        general.Assign(base);
                        Transform(fast, src, t, set.Passes);
                        detail::TransformGeneral(general, src, t, set.Passes);
                        ASSERT_TRUE(std::equal(fast.Bits(),
                                               fast.Bits() + fast.Width() * fast.Height(),
                                               general.Bits()))
                            << set.Name << ", shift " << shift << ", scale " << scale
                            << (part ? ", part" : "") << ", pass " << pass;
                    }
    }
}

// Turned transfers take the row kernels too: they must give the per-pixel transfer's pixels
// for every setting, at angles that put edges across pixels and at quarter turns that line
// them up, for whole images and parts that reach beyond them.
TEST_P(SimdLevels, TurnedTransfersMatchPerPixelTransfer) {
    std::mt19937 rng(4242 + uint32_t(GetParam()));
    constexpr double kAngles[] = {10, -33.3, 90, 180, 0.01, 271, 45};
    const auto pick = [&](const auto& table) { return table[rng() % std::size(table)]; };
    for (const TSettings& set : kSettings)
        for (int round = 0; round < 12; ++round) {
            TBitmap32 src, fast, general;
            RandomImage(src, 1 + int(rng() % 40), 1 + int(rng() % 25), rng);
            if (set.Kind == TResamplerKind::Linear)
                src.SetResampler(std::make_unique<TLinearResampler>(set.Access));
            else {
                auto r = std::make_unique<TNearestResampler>();
                r->PixelAccessMode = set.Access;
                src.SetResampler(std::move(r));
            }
            src.SetDrawMode(set.Mode);
            src.SetCombineMode(set.Combine);
            src.SetMasterAlpha(set.MasterAlpha);
            TAffineTransformation t;
            t.SrcRect = round % 3 ? src.BoundsRect()
                                  : Rect(int(rng() % 5) - 2, int(rng() % 5) - 2,
                                         int(rng() % 40) - 2, int(rng() % 25) - 2);
            t.Translate(-src.Width() / 2.0, -src.Height() / 2.0);
            t.Rotate(pick(kAngles));
            const double scale = pick(kScales);
            t.Scale(scale, scale * (round % 4 ? 1 : 0.6));
            t.Translate(20 + pick(kOffsets), 15 + pick(kOffsets));
            RandomImage(fast, 1 + int(rng() % 60), 1 + int(rng() % 45), rng);
            general.Assign(fast);
            Transform(fast, src, t, set.Passes);
            detail::TransformGeneral(general, src, t, set.Passes);
            for (int y = 0; y < fast.Height(); ++y)
                for (int x = 0; x < fast.Width(); ++x)
                    ASSERT_EQ(Hex(fast.Pixel(x, y)), Hex(general.Pixel(x, y)))
                        << set.Name << ", round " << round << ", pixel " << x << "," << y;
        }
}

// The row kernels against their one-pixel forms: every source alpha, source channel and
// destination channel through both blends, and bilinear mixes of random, equal-alpha and
// clear pixels at every weight, in rows whose length leaves a remainder after full vectors.
TEST_P(SimdLevels, RowKernelsMatchTheirPixelForms) {
    std::vector<TColor32> src(256 * 256);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            src[size_t(a * 256 + c)] = TColor32(a) << 24 | TColor32(c) * 0x010101u;
    for (int dv = 0; dv < 256; dv += (dv < 4 || dv > 250) ? 1 : 13) {
        const TColor32 dc = TColor32(dv) * 0x01010101u;
        std::vector<TColor32> once(src.size(), dc), eight(src.size(), dc);
        detail::BlendRow(once.data(), src.data(), int(src.size()) - 3);
        detail::BlendRowEightPass(eight.data(), src.data(), int(src.size()) - 3);
        for (size_t i = 0; i + 3 < src.size(); ++i) {
            const unsigned a = src[i] >> 24;
            TColor32 e = dc;
            for (int p = 0; p < 8; ++p)
                e = LerpColor32(src[i], e, a);
            ASSERT_EQ(Hex(once[i]), Hex(LerpColor32(src[i], dc, a))) << Hex(src[i]) << " " << dv;
            ASSERT_EQ(Hex(eight[i]), Hex(e)) << Hex(src[i]) << " " << dv;
        }
        ASSERT_EQ(once.back(), dc) << "past the row";
    }
    std::mt19937 rng(5 + uint32_t(GetParam()));
    for (int round = 0; round < 240; ++round) {
        const int n = 1 + int(rng() % 45);
        std::vector<TColor32> px[4];
        std::vector<int32_t> w(static_cast<size_t>(n));
        const int style = round % 6;
        const TColor32 shared = TColor32(rng() % 4 ? rng() % 256 : (rng() % 2) * 255) << 24;
        for (auto& row : px)
            for (int i = 0; i < n; ++i) {
                TColor32 c = TColor32(rng());
                if (style == 1) c = (c & 0x00FFFFFF) | 0x80000000u; // one alpha
                if (style == 2 && rng() % 2) c &= 0x00FFFFFF;       // clear, coloured
                if (style == 3) c = (rng() % 2 ? 0xFF000000u : 0u) | (c & 0x00FFFFFF);
                // Pixels of one alpha beside pixels of mixed alphas in the same vector, with
                // colours one apart so that half weights land the mix on a half.
                if (style == 4)
                    c = (i % 3 ? shared : c & 0xFF000000u) | (0x404040u + (c & 0x010101u));
                // Alphas of one to three beside colours two apart: half weights land the
                // alpha-weighted mix exactly on a half (0.25 * (c + 2) + 0.75 * c), the case
                // the single-precision quotient hands back to the double one.
                if (style == 5)
                    c = (rng() % 2 ? 0x40000000u : 0xC0000000u) |
                        (0x303030u + (rng() % 2) * 0x020202u);
                row.push_back(c);
            }
        for (int i = 0; i < n; ++i)
            w[size_t(i)] = int32_t(style >= 4       ? (rng() % 2) * 128
                                   : rng() % 4 == 0 ? (rng() % 2) * 255
                                                    : rng() % 256);
        const uint32_t wy = style >= 4 ? (rng() % 2) * 128 : rng() % 3 == 0 ? 0 : rng() % 256;
        std::vector<TColor32> out(static_cast<size_t>(n)), each(static_cast<size_t>(n));
        detail::BilinearRow(px[0].data(), px[1].data(), px[2].data(), px[3].data(), w.data(), wy,
                            out.data(), n);
        // The same with a row weight of its own for each pixel.
        std::vector<int32_t> rowW(static_cast<size_t>(n));
        for (int32_t& r : rowW)
            r = int32_t(style >= 4 ? (rng() % 2) * 128 : rng() % 256);
        detail::BilinearRowEach(px[0].data(), px[1].data(), px[2].data(), px[3].data(), w.data(),
                                rowW.data(), each.data(), n);
        for (int i = 0; i < n; ++i) {
            const size_t k = size_t(i);
            ASSERT_EQ(Hex(out[k]), Hex(detail::BilinearPixel(px[0][k], px[1][k], px[2][k], px[3][k],
                                                             uint32_t(w[k]), wy)))
                << "round " << round << ", pixel " << i;
            ASSERT_EQ(Hex(each[k]),
                      Hex(detail::BilinearPixel(px[0][k], px[1][k], px[2][k], px[3][k],
                                                uint32_t(w[k]), uint32_t(rowW[k]))))
                << "round " << round << ", pixel " << i << ", each row";
        }
    }
}

// Coverage merged over opaque, translucent and clear pixels, for every coverage and a range of
// colour alphas, in rows that mix them within one vector and leave a remainder.
TEST_P(SimdLevels, CoverageRowMatchesMergeCoverage) {
    std::mt19937 rng(31);
    std::vector<uint8_t> cover(256 * 3 + 5);
    for (size_t i = 0; i < cover.size(); ++i)
        cover[i] = uint8_t(i < 768 ? i / 3 : rng());
    for (const unsigned alpha : {0u, 1u, 77u, 128u, 200u, 254u, 255u})
        for (int round = 0; round < 6; ++round) {
            const TColor32 color = (TColor32(rng()) & 0x00FFFFFF) | alpha << 24;
            std::vector<TColor32> row(cover.size()), expected;
            for (TColor32& d : row) {
                d = TColor32(rng());
                if (round % 3 == 0 || rng() % 8) d |= 0xFF000000u; // mostly opaque
            }
            expected = row;
            for (size_t i = 0; i < row.size(); ++i)
                if (const unsigned c = cover[i])
                    expected[i] = MergeCoverage(
                        color, c == 255 ? alpha : unsigned(Div255Round(int(alpha * c))),
                        expected[i]);
            detail::MergeCoverageRow(row.data(), cover.data(), int(row.size()), color);
            for (size_t i = 0; i < row.size(); ++i)
                ASSERT_EQ(Hex(row[i]), Hex(expected[i]))
                    << "alpha " << alpha << ", round " << round << ", pixel " << i << ", cover "
                    << int(cover[i]);
        }
}

// Rows of every length up to a few vectors, so that each kernel's remainder after its full
// vectors takes every size: every pixel matches the one-pixel form and the pixel past the row
// stays as it was.
TEST_P(SimdLevels, RowsOfEveryLengthEndAtTheirLastPixel) {
    std::mt19937 rng(91 + uint32_t(GetParam()));
    constexpr TColor32 kGuard = 0x5AA55AA5;
    const auto pixel = [&] {
        const TColor32 c = TColor32(rng());
        switch (rng() % 4) {
        case 0:
            return c | 0xFF000000u;
        case 1:
            return c & 0x00FFFFFFu;
        default:
            return c;
        }
    };
    std::vector<TColor32> line(50);
    for (TColor32& c : line)
        c = pixel();
    for (int n = 0; n <= 40; ++n)
        for (int round = 0; round < 4; ++round) {
            const size_t len = size_t(n);
            std::vector<TColor32> src(len), px[4];
            std::vector<int32_t> w(len), index(len);
            const int start = int(rng() % line.size());
            for (size_t i = 0; i < len; ++i) {
                src[i] = pixel();
                w[i] = int32_t(rng() % 256);
                // Random columns, or the runs of an enlargement, up to the row's last pixel.
                index[i] =
                    round % 2 ? int32_t(rng() % line.size())
                              : std::min(int32_t(line.size()) - 1, int32_t(start + int(i) * 2 / 3));
                for (auto& row : px)
                    row.push_back(pixel());
            }
            std::vector<TColor32> dst(len + 1, kGuard);
            for (size_t i = 0; i < len; ++i)
                dst[i] = pixel();
            std::vector<TColor32> once = dst, eight = dst, mixed(len + 1, kGuard),
                                  gathered(len + 1, kGuard);
            detail::BlendRow(once.data(), src.data(), n);
            detail::BlendRowEightPass(eight.data(), src.data(), n);
            const uint32_t wy = rng() % 256;
            detail::BilinearRow(px[0].data(), px[1].data(), px[2].data(), px[3].data(), w.data(),
                                wy, mixed.data(), n);
            detail::GatherRow(line.data(), int(line.size()), index.data(), gathered.data(), n);
            for (size_t i = 0; i < len; ++i) {
                const unsigned a = src[i] >> 24;
                TColor32 e = dst[i];
                for (int p = 0; p < 8; ++p)
                    e = LerpColor32(src[i], e, a);
                ASSERT_EQ(Hex(once[i]), Hex(LerpColor32(src[i], dst[i], a)))
                    << "length " << n << ", pixel " << i;
                ASSERT_EQ(Hex(eight[i]), Hex(e)) << "length " << n << ", pixel " << i;
                ASSERT_EQ(Hex(mixed[i]), Hex(detail::BilinearPixel(px[0][i], px[1][i], px[2][i],
                                                                   px[3][i], uint32_t(w[i]), wy)))
                    << "length " << n << ", pixel " << i;
                ASSERT_EQ(Hex(gathered[i]), Hex(line[size_t(index[i])]))
                    << "length " << n << ", pixel " << i;
            }
            for (const auto* row : {&once, &eight, &mixed, &gathered})
                ASSERT_EQ(Hex(row->back()), Hex(kGuard)) << "past a row of " << n;
        }
}

std::string SimdLevelName(const ::testing::TestParamInfo<detail::TSimdLevel>& Info) {
    switch (Info.param) {
    case detail::TSimdLevel::Plain:
        return "Plain";
    case detail::TSimdLevel::SSE2:
        return "SSE2";
    case detail::TSimdLevel::AVX2:
        return "AVX2";
    case detail::TSimdLevel::AVX512:
        return "AVX512";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(ScalingIdentity, SimdLevels,
                         ::testing::Values(detail::TSimdLevel::Plain, detail::TSimdLevel::SSE2,
                                           detail::TSimdLevel::AVX2, detail::TSimdLevel::AVX512),
                         SimdLevelName);

TEST(ScalingIdentity, StretchCopyShortcutsMatchPerPixelCopy) {
    std::mt19937 rng(1213);
    // Destination sizes against a source part of 1..24 pixels: shrinking, equal, growing a
    // little and far.
    constexpr int kSizes[] = {1, 2, 3, 7, 16, 24, 25, 50, 97, 300};
    const auto pick = [&](const auto& table) { return table[rng() % std::size(table)]; };
    for (int round = 0; round < 400; ++round) {
        TBitmap32 src, fast, general;
        RandomImage(src, 1 + int(rng() % 24), 1 + int(rng() % 24), rng);
        RandomImage(fast, 1 + int(rng() % 80), 1 + int(rng() % 60), rng);
        // Parts of the source that may reach beyond it, and destination rectangles that may
        // reach beyond the destination.
        const int sl = int(rng() % 8) - 3, st = int(rng() % 8) - 3;
        const TRect srcRect = Rect(sl, st, sl + 1 + int(rng() % 24), st + 1 + int(rng() % 24));
        const int dl = int(rng() % 40) - 20, dt = int(rng() % 40) - 20;
        const TRect dstRect = Rect(dl, dt, dl + pick(kSizes), dt + pick(kSizes));
        // Every fourth round copies within one image.
        const bool self = round % 4 == 0;
        general.Assign(fast);
        StretchCopy(fast, dstRect, self ? fast : src, srcRect);
        detail::StretchCopyGeneral(general, dstRect, self ? general : src, srcRect);
        for (int y = 0; y < fast.Height(); ++y)
            for (int x = 0; x < fast.Width(); ++x)
                ASSERT_EQ(Hex(fast.Pixel(x, y)), Hex(general.Pixel(x, y)))
                    << "round " << round << ", pixel " << x << "," << y;
    }
}

TEST(ScalingIdentity, BlendOfEveryAlphaColourAndDestinationMatches) {
    // Column x of the source has every channel x, row y alpha y; the destination takes every
    // channel value in turn, so each combination of source alpha, source channel and
    // destination channel is blended once.
    TBitmap32 src(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            src.SetPixel(x, y, TColor32(y) << 24 | TColor32(x) * 0x010101u);
    src.SetDrawMode(TDrawMode::dmBlend);
    TAffineTransformation t;
    t.SrcRect = src.BoundsRect();
    for (TColor32 d = 0; d < 256; ++d) {
        TBitmap32 fast(256, 256), general(256, 256);
        fast.Clear(d * 0x01010101u);
        general.Clear(d * 0x01010101u);
        Transform(fast, src, t);
        detail::TransformGeneral(general, src, t);
        ASSERT_TRUE(std::equal(fast.Bits(), fast.Bits() + 256 * 256, general.Bits()))
            << "destination " << Hex(d * 0x01010101u);
    }
}
