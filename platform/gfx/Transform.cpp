#include "platform/gfx/Transform.h"

#include "platform/gfx/PixelKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the deliberately undefined vectors inside its AVX-512 headers for uninitialised
// values once they are inlined; the warnings point into the header, so they are silenced there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define VADIRO_TURNED_X86 1
#endif

namespace gfx {

void TAffineTransformation::Clear() {
    A = D = 1;
    B = C = E = F = 0;
}

void TAffineTransformation::Translate(double dx, double dy) {
    E += dx;
    F += dy;
}

void TAffineTransformation::Scale(double sx, double sy) {
    A *= sx;
    C *= sx;
    E *= sx;
    B *= sy;
    D *= sy;
    F *= sy;
}

void TAffineTransformation::Rotate(double degrees, double cx, double cy) {
    const double rad = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    Translate(-cx, -cy);
    // Counter-clockwise on a screen whose y axis points down.
    const double a = A * c + B * s, b = -A * s + B * c;
    const double cc = C * c + D * s, d = -C * s + D * c;
    const double e = E * c + F * s, f = -E * s + F * c;
    A = a;
    B = b;
    C = cc;
    D = d;
    E = e;
    F = f;
    Translate(cx, cy);
}

TFloatPoint TAffineTransformation::Transform(TFloatPoint p) const {
    return {A * p.X + C * p.Y + E, B * p.X + D * p.Y + F};
}

TFloatPoint TAffineTransformation::ReverseTransform(TFloatPoint p) const {
    const double det = A * D - B * C;
    if (det == 0) return {};
    const double x = p.X - E, y = p.Y - F;
    return {(D * x - C * y) / det, (-B * x + A * y) / det};
}

TFloatRect TAffineTransformation::GetTransformedBounds() const {
    const TFloatPoint corners[4] = {
        Transform({double(SrcRect.Left), double(SrcRect.Top)}),
        Transform({double(SrcRect.Right), double(SrcRect.Top)}),
        Transform({double(SrcRect.Right), double(SrcRect.Bottom)}),
        Transform({double(SrcRect.Left), double(SrcRect.Bottom)}),
    };
    TFloatRect r{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
    for (const auto& p : corners)
        r.Include(p);
    return r;
}

namespace {

// The two taps of a linear sample along one axis and the weight (0..256) of the second.
struct TTap {
    int a = 0, b = 0, w = 0;
};

// Taps around position u (pixel i spans [i, i + 1)), clamped to [lo, hi].
[[gnu::always_inline]] inline TTap MakeTap(double u, int lo, int hi) {
    const double f = u - 0.5;
    double fl = std::floor(f);
    int w = int((f - fl) * 256.0 + 0.5);
    if (w == 256) {
        fl += 1;
        w = 0;
    }
    const int i = int(std::clamp(fl, double(lo) - 1, double(hi) + 1));
    return {std::clamp(i, lo, hi), std::clamp(i + 1, lo, hi), w};
}

// Bilinear mix of four pixels. Colours are weighted by alpha, so transparent neighbours lend
// no colour.
TColor32 Bilinear(TColor32 c00, TColor32 c10, TColor32 c01, TColor32 c11, int wx, int wy) {
    if (c00 == c10 && c00 == c01 && c00 == c11) return c00;
    const uint32_t w[4] = {uint32_t((256 - wx) * (256 - wy)), uint32_t(wx * (256 - wy)),
                           uint32_t((256 - wx) * wy), uint32_t(wx * wy)};
    const TColor32 c[4] = {c00, c10, c01, c11};
    const unsigned a0 = AlphaComponent(c00);
    if (a0 == AlphaComponent(c10) && a0 == AlphaComponent(c01) && a0 == AlphaComponent(c11)) {
        // Equal alphas cancel out of the weighting: a plain interpolation of the colours.
        TColor32 result = TColor32(a0) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t sum = 32768;
            for (int i = 0; i < 4; ++i)
                sum += w[i] * ((c[i] >> shift) & 0xFF);
            result |= (sum >> 16) << shift;
        }
        return result;
    }
    uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t wa = uint64_t(w[i]) * AlphaComponent(c[i]);
        sa += wa;
        sr += wa * RedComponent(c[i]);
        sg += wa * GreenComponent(c[i]);
        sb += wa * BlueComponent(c[i]);
    }
    if (sa == 0) return 0;
    // One reciprocal instead of three divisions; the quotients stay within 0..255.
    const double inv = 1.0 / double(sa);
    return Color32(uint8_t(double(sr) * inv + 0.5), uint8_t(double(sg) * inv + 0.5),
                   uint8_t(double(sb) * inv + 0.5), uint8_t((sa + 32768) >> 16));
}

TColor32 SampleLinear(const TBitmap32& src, const TRect& area, double u, double v) {
    const TTap tx = MakeTap(u, area.Left, area.Right - 1);
    const TTap ty = MakeTap(v, area.Top, area.Bottom - 1);
    const TColor32* ra = src.ScanLine(ty.a);
    const TColor32* rb = src.ScanLine(ty.b);
    return Bilinear(ra[tx.a], ra[tx.b], rb[tx.a], rb[tx.b], tx.w, ty.w);
}

// Fraction of a destination pixel inside an edge whose signed distance from the pixel centre
// is `d` destination pixels (positive inside).
double EdgeCoverage(double d) {
    return std::clamp(0.5 + d, 0.0, 1.0);
}

TColor32 ApplyCoverage(TColor32 s, double cover) {
    return cover >= 1 ? s : SetAlpha(s, uint8_t(std::lround(AlphaComponent(s) * cover)));
}

// What is left of a channel's distance to the source after eight blend steps at one weight:
// a step maps the distance D to D - round(D * w / 255), whatever the channel values are, so the
// whole sequence is one table lookup per channel.
class TEightPassTable {
public:
    TEightPassTable() {
        for (int w = 0; w < 256; ++w)
            for (int d = -255; d <= 255; ++d) {
                int r = d;
                for (int p = 0; p < 8; ++p)
                    r -= Div255Round(r * w);
                FRest[size_t(w)][size_t(d + 255)] = int16_t(r);
            }
    }
    TColor32 Apply(TColor32 src, TColor32 dst, unsigned w) const {
        const auto& rest = FRest[w];
        const auto channel = [&](int shift) {
            const int s = int((src >> shift) & 0xFF), d = int((dst >> shift) & 0xFF);
            return TColor32(s - rest[size_t(s - d + 255)]) << shift;
        };
        return channel(24) | channel(16) | channel(8) | channel(0);
    }

private:
    int16_t FRest[256][511];
};

const TEightPassTable& EightPassTable() {
    static const TEightPassTable table;
    return table;
}

// Combines samples into destination pixels as `passes` draws of the source in a row would.
class TCombiner {
public:
    TCombiner(const TBitmap32& source, int passes)
        : FOpaque(source.DrawMode() == TDrawMode::dmOpaque),
          FMerge(source.CombineMode() == TCombineMode::cmMerge), FMaster(source.MasterAlpha()),
          FPasses(passes) {
        if (!FOpaque && !FMerge && passes == 8) FTable = &EightPassTable();
    }
    TColor32 operator()(TColor32 s, TColor32 d) const {
        if (FOpaque) return s;
        if (FMerge) {
            for (int p = 0; p < FPasses; ++p)
                d = MergeColor32(s, d, FMaster);
            return d;
        }
        unsigned a = AlphaComponent(s);
        if (FMaster < 255) a = unsigned(Div255Round(int(a * FMaster)));
        if (a == 0) return d;
        if (a == 255) return s;
        if (FTable) return FTable->Apply(s, d, a);
        for (int p = 0; p < FPasses; ++p)
            d = LerpColor32(s, d, a);
        return d;
    }

private:
    bool FOpaque, FMerge;
    unsigned FMaster;
    int FPasses;
    const TEightPassTable* FTable = nullptr;
};

// Where one destination column (or row) samples along its axis.
struct TAxisSample {
    bool valid = false;
    double cover = 1;
    int nearest = 0;
    TTap tap;
};

// Samples of destination columns (or rows) first .. last - 1 under u = scale * (x + 0.5) + offset.
std::vector<TAxisSample> WorkOutAxisSamples(int first, int last, double scale, double offset,
                                            int lo, int hi, bool linear, bool fadeEdges) {
    std::vector<TAxisSample> out(size_t(std::max(0, last - first)));
    const double g = std::abs(scale);
    for (int x = first; x < last; ++x) {
        TAxisSample& s = out[size_t(x - first)];
        const double u = scale * (x + 0.5) + offset;
        if (fadeEdges) {
            s.cover = EdgeCoverage((u - lo) / g) * EdgeCoverage((hi - u) / g);
            s.valid = s.cover > 0;
        } else {
            s.valid = u >= lo && u < hi;
        }
        if (!s.valid) continue;
        if (linear)
            s.tap = MakeTap(u, lo, hi - 1);
        else
            s.nearest = int(std::floor(u));
    }
    return out;
}

std::shared_ptr<const std::vector<TAxisSample>> FreshAxisSamples(int first, int last, double scale,
                                                                 double offset, int lo, int hi,
                                                                 bool linear, bool fadeEdges) {
    return std::make_shared<const std::vector<TAxisSample>>(
        WorkOutAxisSamples(first, last, scale, offset, lo, hi, linear, fadeEdges));
}

// The samples of one axis, kept for the last few axes asked for: the same picture drawn at
// the same size again and again (a skin redrawn, a resize repeated) works them out once.
std::shared_ptr<const std::vector<TAxisSample>> AxisSamples(int first, int last, double scale,
                                                            double offset, int lo, int hi,
                                                            bool linear, bool fadeEdges) {
    struct TEntry {
        int First = 0, Last = 0, Lo = 0, Hi = 0;
        double Scale = 0, Offset = 0;
        bool Linear = false, FadeEdges = false;
        std::shared_ptr<const std::vector<TAxisSample>> Samples;
    };
    thread_local std::array<TEntry, 4> cache;
    thread_local size_t next = 0;
    for (const TEntry& e : cache)
        // Exact comparison: only the very same axis has the very same samples.
        if (e.Samples && e.First == first && e.Last == last && e.Lo == lo && e.Hi == hi &&
            std::memcmp(&e.Scale, &scale, sizeof scale) == 0 &&
            std::memcmp(&e.Offset, &offset, sizeof offset) == 0 && e.Linear == linear &&
            e.FadeEdges == fadeEdges)
            return e.Samples;
    TEntry& e = cache[next];
    next = (next + 1) % cache.size();
    e = {first,
         last,
         lo,
         hi,
         scale,
         offset,
         linear,
         fadeEdges,
         std::make_shared<const std::vector<TAxisSample>>(
             WorkOutAxisSamples(first, last, scale, offset, lo, hi, linear, fadeEdges))};
    return e.Samples;
}

// How the samples of a row are combined into the destination; each is the same arithmetic as
// TCombiner for that case, with the choice made once per transfer instead of per pixel.
enum class TRowCombine { Copy, Blend, BlendTable, Other };

// Combines a row by `f`, reusing the result of the pixel before when the sample and the
// destination pixel are both the same: enlarged images and uniform backgrounds repeat them in
// runs, and the costlier combines are then worked out once a run.
template <typename F> void CombineRepeating(TColor32* d, const TColor32* s, int n, const F& f) {
    TColor32 lastS = 0, lastD = 0, last = f(TColor32(0), TColor32(0));
    for (int i = 0; i < n; ++i) {
        const TColor32 sc = s[i], dc = d[i];
        if (sc != lastS || dc != lastD) {
            lastS = sc;
            lastD = dc;
            last = f(sc, dc);
        }
        d[i] = last;
    }
}

template <TRowCombine Kind>
void CombineRow(TColor32* d, const TColor32* s, int n, const TCombiner& combine,
                const TEightPassTable* table) {
    if constexpr (Kind == TRowCombine::Copy) {
        std::copy(s, s + n, d);
    } else if constexpr (Kind == TRowCombine::Blend) {
        // One pass at full master alpha: BlendColor32, d + round((s - d) * a / 255) for every
        // channel. That is round((s * a + d * (255 - a)) / 255), never a tie as 255 is odd,
        // and for v + 127 below 2^16, floor(v / 255) is (v + 1 + (v >> 8)) >> 8. The channel
        // pairs B, R and G, A each fit one 32-bit word with no carry between them, so there
        // are two multiplications per pair. Skin images are mostly opaque or clear, and those
        // pixels need no arithmetic at all.
        for (int i = 0; i < n; ++i) {
            const TColor32 sc = s[i], dc = d[i];
            const uint32_t a = sc >> 24, na = 255 - a;
            if (a == 255) {
                d[i] = sc;
                continue;
            }
            if (a == 0) continue;
            uint32_t br = (sc & 0x00FF00FF) * a + (dc & 0x00FF00FF) * na + 0x007F007F;
            br = ((br + 0x00010001 + ((br >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
            uint32_t ga = ((sc >> 8) & 0x00FF00FF) * a + ((dc >> 8) & 0x00FF00FF) * na + 0x007F007F;
            ga = (ga + 0x00010001 + ((ga >> 8) & 0x00FF00FF)) & 0xFF00FF00;
            d[i] = br | ga;
        }
    } else if constexpr (Kind == TRowCombine::BlendTable) {
        // Eight passes at full master alpha.
        CombineRepeating(d, s, n, [table](TColor32 sc, TColor32 dc) {
            const unsigned a = AlphaComponent(sc);
            return a == 0 ? dc : a == 255 ? sc : table->Apply(sc, dc, a);
        });
    } else {
        CombineRepeating(d, s, n, combine);
    }
}

// The scaling-only transfer once the samples of every column and row are known. Destination
// rows that sample the same source row(s) alike reuse the samples of the row before, and the
// combine is chosen once. False when the valid columns are not one run (then the caller's
// per-pixel loop does the work).
bool ScaledTransferFast(TBitmap32& dest, const TBitmap32& source, const TRect& span,
                        const std::vector<TAxisSample>& cols, const std::vector<TAxisSample>& rows,
                        bool linear, int passes) {
    int first = 0, last = int(cols.size());
    while (first < last && !cols[size_t(first)].valid)
        ++first;
    while (last > first && !cols[size_t(last - 1)].valid)
        --last;
    for (int i = first; i < last; ++i)
        if (!cols[size_t(i)].valid) return false;
    const int n = last - first;
    if (n == 0) return true;
    const TAxisSample* cs = cols.data() + first;
    const int x0 = span.Left + first;

    const TCombiner combine(source, passes);
    const bool full = source.MasterAlpha() == 255;
    TRowCombine kind = TRowCombine::Other;
    const TEightPassTable* table = nullptr;
    if (source.DrawMode() == TDrawMode::dmOpaque) {
        kind = TRowCombine::Copy;
    } else if (source.CombineMode() == TCombineMode::cmBlend && full && passes == 1) {
        kind = TRowCombine::Blend;
    } else if (source.CombineMode() == TCombineMode::cmBlend && full && passes == 8) {
        table = &EightPassTable();
        kind = TRowCombine::BlendTable;
    }
    const bool vector = detail::SimdLevel() != detail::TSimdLevel::Plain;
    const auto combineRow = [&](TColor32* d, const TColor32* s) {
        if (vector && kind == TRowCombine::Blend) return detail::BlendRow(d, s, n);
        if (vector && kind == TRowCombine::BlendTable) return detail::BlendRowEightPass(d, s, n);
        switch (kind) {
        case TRowCombine::Copy:
            return CombineRow<TRowCombine::Copy>(d, s, n, combine, table);
        case TRowCombine::Blend:
            return CombineRow<TRowCombine::Blend>(d, s, n, combine, table);
        case TRowCombine::BlendTable:
            return CombineRow<TRowCombine::BlendTable>(d, s, n, combine, table);
        case TRowCombine::Other:
            return CombineRow<TRowCombine::Other>(d, s, n, combine, table);
        }
    };

    std::vector<TColor32> samples(static_cast<size_t>(n));
    // The column taps laid out for the row kernels (the nearest column in colA when not
    // linear), and the columns whose cover is partial.
    std::vector<int32_t> colA, colB, colW, partial;
    if (!linear) {
        colA.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            colA[size_t(i)] = cs[i].nearest;
    } else {
        colA.resize(size_t(n));
        colB.resize(size_t(n));
        colW.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            colA[size_t(i)] = cs[i].tap.a;
            colB[size_t(i)] = cs[i].tap.b;
            colW[size_t(i)] = cs[i].tap.w;
            if (!(cs[i].cover >= 1)) partial.push_back(i);
        }
    }
    // The two columns each destination pixel samples, picked out of a source row once for
    // all the destination rows (two or three when enlarging) that sample that row.
    struct TExpandedRow {
        int Row = -1;
        std::vector<TColor32> A, B;
    };
    TExpandedRow slots[2];
    const auto expanded = [&](int row, int keep) -> const TExpandedRow& {
        for (TExpandedRow& e : slots)
            if (e.Row == row) return e;
        TExpandedRow& e = slots[0].Row == keep ? slots[1] : slots[0];
        const TColor32* r = source.ScanLine(row);
        e.Row = row;
        e.A.resize(size_t(n));
        e.B.resize(size_t(n));
        detail::GatherRow(r, source.Width(), colA.data(), e.A.data(), n);
        detail::GatherRow(r, source.Width(), colB.data(), e.B.data(), n);
        return e;
    };
    const TAxisSample* previous = nullptr;
    for (int y = span.Top; y < span.Bottom; ++y) {
        const TAxisSample& ry = rows[size_t(y - span.Top)];
        if (!ry.valid) continue;
        const bool same = previous && previous->cover == ry.cover &&
                          (linear ? previous->tap.a == ry.tap.a && previous->tap.b == ry.tap.b &&
                                        previous->tap.w == ry.tap.w
                                  : previous->nearest == ry.nearest);
        if (!same) {
            if (linear) {
                const TExpandedRow& above = expanded(ry.tap.a, -1);
                const TExpandedRow& below = expanded(ry.tap.b, ry.tap.a);
                detail::BilinearRow(above.A.data(), above.B.data(), below.A.data(), below.B.data(),
                                    colW.data(), uint32_t(ry.tap.w), samples.data(), n);
                // Covers never exceed 1, so a whole row only makes every pixel partial.
                const auto cover = [&](int i) {
                    const double c = cs[i].cover * ry.cover;
                    if (!(c >= 1)) samples[size_t(i)] = ApplyCoverage(samples[size_t(i)], c);
                };
                if (ry.cover >= 1)
                    for (int i : partial)
                        cover(i);
                else
                    for (int i = 0; i < n; ++i)
                        cover(i);
            } else {
                // Without transparent edges every cover is 1.
                detail::GatherRow(source.ScanLine(ry.nearest), source.Width(), colA.data(),
                                  samples.data(), n);
            }
            previous = &ry;
        }
        combineRow(dest.ScanLine(y) + x0, samples.data());
    }
    return true;
}

} // namespace

namespace {

// The inverse map of a transfer, u = A x + C y + E and v = B x + D y + F, with the lengths of
// the gradients of u and v.
struct TInverseMap {
    double A, B, C, D, E, F, Gu, Gv;
};

// The arrays a turned row is worked out into, one entry per destination pixel.
struct TTurnedRow {
    TColor32 *C00, *C10, *C01, *C11;
    int32_t *Wx, *Wy;
    double* Cover;
    uint8_t* Inside;
};

#if VADIRO_TURNED_X86

#define VADIRO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

// Clamp of Lanes to [Lo, Hi] as std::clamp does it for numbers (never NaN here).
VADIRO_AVX512 inline __m512d ClampPd(__m512d v, double lo, double hi) {
    return _mm512_min_pd(_mm512_max_pd(v, _mm512_set1_pd(lo)), _mm512_set1_pd(hi));
}

// EdgeCoverage of D / G for eight distances.
VADIRO_AVX512 inline __m512d EdgeCovers(__m512d d, __m512d g) {
    return _mm512_min_pd(
        _mm512_max_pd(_mm512_add_pd(_mm512_set1_pd(0.5), _mm512_div_pd(d, g)), _mm512_setzero_pd()),
        _mm512_set1_pd(1.0));
}

// The source pixels at Row + Col of eight lanes, those outside In clear.
VADIRO_AVX512 inline __m256i PickPixels(const int32_t* bits, __m256i row, __m256i col,
                                        __mmask8 in) {
    return _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), in, _mm256_add_epi32(row, col),
                                        bits, 4);
}

// MakeTap for eight positions, step by step as it is done for one. The rounding forms of the
// products keep the compiler from fusing them into the sums that follow.
VADIRO_AVX512 inline void MakeTaps(__m512d u, int lo, int hi, __m256i& a, __m256i& b, __m256i& w) {
    constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    const __m512d f = _mm512_sub_pd(u, _mm512_set1_pd(0.5));
    __m512d fl = _mm512_roundscale_pd(f, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    w = _mm512_cvttpd_epi32(_mm512_add_round_pd(
        _mm512_mul_round_pd(_mm512_sub_pd(f, fl), _mm512_set1_pd(256.0), kNearest),
        _mm512_set1_pd(0.5), kNearest));
    const __mmask8 full = _mm256_cmpeq_epi32_mask(w, _mm256_set1_epi32(256));
    fl = _mm512_mask_add_pd(fl, full, fl, _mm512_set1_pd(1.0));
    w = _mm256_mask_mov_epi32(w, full, _mm256_setzero_si256());
    const __m256i i = _mm512_cvttpd_epi32(ClampPd(fl, double(lo) - 1, double(hi) + 1));
    const __m256i vlo = _mm256_set1_epi32(lo), vhi = _mm256_set1_epi32(hi);
    a = _mm256_min_epi32(_mm256_max_epi32(i, vlo), vhi);
    b = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(i, _mm256_set1_epi32(1)), vlo), vhi);
}

// The positions, edge covers, taps and neighbours of destination pixels x0 .. x0 + n - 1 of
// row y, eight at a time, exactly as the per-pixel loop of TurnedLinearTransfer works them out;
// returns how many it did (a multiple of eight) and marks the inside ones in Row.Inside.
VADIRO_AVX512 int TurnedRowAvx512(const TBitmap32& source, const TRect& area, const TInverseMap& m,
                                  bool fadeEdges, int x0, int n, double cy, const TTurnedRow& row) {
    constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    const double ccy = m.C * cy, dcy = m.D * cy;
    const __m512d left = _mm512_set1_pd(area.Left), right = _mm512_set1_pd(area.Right),
                  top = _mm512_set1_pd(area.Top), bottom = _mm512_set1_pd(area.Bottom);
    const __m512d gu = _mm512_set1_pd(m.Gu), gv = _mm512_set1_pd(m.Gv);
    const __m512d ngu = _mm512_set1_pd(-m.Gu), ngv = _mm512_set1_pd(-m.Gv);
    const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
    const int32_t* bits = reinterpret_cast<const int32_t*>(source.ScanLine(0));
    const __m256i stride = _mm256_set1_epi32(source.Width());
    const __m512d steps = _mm512_setr_pd(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        // x + 0.5 for each of the eight, exact.
        const __m512d cx = _mm512_add_pd(_mm512_set1_pd(double(x0 + k)), steps);
        const __m512d u = _mm512_add_round_pd(
            _mm512_add_round_pd(_mm512_mul_round_pd(_mm512_set1_pd(m.A), cx, kNearest),
                                _mm512_set1_pd(ccy), kNearest),
            _mm512_set1_pd(m.E), kNearest);
        const __m512d v = _mm512_add_round_pd(
            _mm512_add_round_pd(_mm512_mul_round_pd(_mm512_set1_pd(m.B), cx, kNearest),
                                _mm512_set1_pd(dcy), kNearest),
            _mm512_set1_pd(m.F), kNearest);
        __m512d c = one;
        __mmask8 in;
        if (fadeEdges) {
            const __m512d dl = _mm512_sub_pd(u, left), dr = _mm512_sub_pd(right, u),
                          dt = _mm512_sub_pd(v, top), db = _mm512_sub_pd(bottom, v);
            const __mmask8 out =
                _mm512_cmp_pd_mask(dl, ngu, _CMP_LE_OQ) | _mm512_cmp_pd_mask(dr, ngu, _CMP_LE_OQ) |
                _mm512_cmp_pd_mask(dt, ngv, _CMP_LE_OQ) | _mm512_cmp_pd_mask(db, ngv, _CMP_LE_OQ);
            const __mmask8 deep =
                _mm512_cmp_pd_mask(dl, gu, _CMP_GE_OQ) & _mm512_cmp_pd_mask(dr, gu, _CMP_GE_OQ) &
                _mm512_cmp_pd_mask(dt, gv, _CMP_GE_OQ) & _mm512_cmp_pd_mask(db, gv, _CMP_GE_OQ);
            const __mmask8 band = __mmask8(~(out | deep));
            if (band) {
                const __m512d product = _mm512_mul_round_pd(
                    _mm512_mul_round_pd(
                        _mm512_mul_round_pd(EdgeCovers(dl, gu), EdgeCovers(dr, gu), kNearest),
                        EdgeCovers(dt, gv), kNearest),
                    EdgeCovers(db, gv), kNearest);
                c = _mm512_mask_mov_pd(c, band, product);
            }
            c = _mm512_mask_mov_pd(c, out, zero);
            in = _mm512_cmp_pd_mask(c, zero, _CMP_NLE_UQ);
        } else {
            in = _mm512_cmp_pd_mask(u, left, _CMP_GE_OQ) &
                 _mm512_cmp_pd_mask(u, right, _CMP_LT_OQ) & _mm512_cmp_pd_mask(v, top, _CMP_GE_OQ) &
                 _mm512_cmp_pd_mask(v, bottom, _CMP_LT_OQ);
        }
        const size_t i = size_t(k);
        if (in == 0) {
            // Eight outside pixels: clear neighbours and no weights, as the loop leaves them.
            const __m256i none = _mm256_setzero_si256();
            std::memset(row.Inside + i, 0, 8);
            for (TColor32* p : {row.C00, row.C10, row.C01, row.C11})
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), none);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.Wx + i), none);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.Wy + i), none);
            continue;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row.Inside + i),
                         _mm_maskz_set1_epi8(__mmask16(in), 1));
        _mm512_storeu_pd(row.Cover + i, c);
        __m256i txa, txb, tw, tya, tyb, th;
        MakeTaps(u, area.Left, area.Right - 1, txa, txb, tw);
        MakeTaps(v, area.Top, area.Bottom - 1, tya, tyb, th);
        const __m256i ra = _mm256_mullo_epi32(tya, stride), rb = _mm256_mullo_epi32(tyb, stride);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.C00 + i), PickPixels(bits, ra, txa, in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.C10 + i), PickPixels(bits, ra, txb, in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.C01 + i), PickPixels(bits, rb, txa, in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.C11 + i), PickPixels(bits, rb, txb, in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.Wx + i), _mm256_maskz_mov_epi32(in, tw));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.Wy + i), _mm256_maskz_mov_epi32(in, th));
    }
    return k;
}

#define VADIRO_AVX2 __attribute__((target("avx2")))

// MakeTap for four positions, step by step as it is done for one (AVX2 alone has no fused
// products, so the compiler keeps them apart).
VADIRO_AVX2 inline void MakeTaps4(__m256d u, int lo, int hi, __m128i& a, __m128i& b, __m128i& w) {
    const __m256d f = _mm256_sub_pd(u, _mm256_set1_pd(0.5));
    __m256d fl = _mm256_floor_pd(f);
    w = _mm256_cvttpd_epi32(_mm256_add_pd(
        _mm256_mul_pd(_mm256_sub_pd(f, fl), _mm256_set1_pd(256.0)), _mm256_set1_pd(0.5)));
    // Lanes of weight 256 (all ones in Full) move on a pixel: fl - (-1) is fl + 1 exactly.
    const __m128i full = _mm_cmpeq_epi32(w, _mm_set1_epi32(256));
    fl = _mm256_sub_pd(fl, _mm256_cvtepi32_pd(full));
    w = _mm_andnot_si128(full, w);
    const __m128i i = _mm256_cvttpd_epi32(_mm256_min_pd(
        _mm256_max_pd(fl, _mm256_set1_pd(double(lo) - 1)), _mm256_set1_pd(double(hi) + 1)));
    const __m128i vlo = _mm_set1_epi32(lo), vhi = _mm_set1_epi32(hi);
    a = _mm_min_epi32(_mm_max_epi32(i, vlo), vhi);
    b = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(i, _mm_set1_epi32(1)), vlo), vhi);
}

VADIRO_AVX2 inline __m256d EdgeCovers4(__m256d d, __m256d g) {
    return _mm256_min_pd(
        _mm256_max_pd(_mm256_add_pd(_mm256_set1_pd(0.5), _mm256_div_pd(d, g)), _mm256_setzero_pd()),
        _mm256_set1_pd(1.0));
}

// TurnedRowAvx512 four pixels at a time, for processors without AVX-512.
VADIRO_AVX2 int TurnedRowAvx2(const TBitmap32& source, const TRect& area, const TInverseMap& m,
                              bool fadeEdges, int x0, int n, double cy, const TTurnedRow& row) {
    const double ccy = m.C * cy, dcy = m.D * cy;
    const __m256d left = _mm256_set1_pd(area.Left), right = _mm256_set1_pd(area.Right),
                  top = _mm256_set1_pd(area.Top), bottom = _mm256_set1_pd(area.Bottom);
    const __m256d gu = _mm256_set1_pd(m.Gu), gv = _mm256_set1_pd(m.Gv);
    const __m256d ngu = _mm256_set1_pd(-m.Gu), ngv = _mm256_set1_pd(-m.Gv);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const int* bits = reinterpret_cast<const int*>(source.ScanLine(0));
    const __m128i stride = _mm_set1_epi32(source.Width());
    const __m256d steps = _mm256_setr_pd(0.5, 1.5, 2.5, 3.5);
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d cx = _mm256_add_pd(_mm256_set1_pd(double(x0 + k)), steps);
        const __m256d u = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(m.A), cx), _mm256_set1_pd(ccy)),
            _mm256_set1_pd(m.E));
        const __m256d v = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(m.B), cx), _mm256_set1_pd(dcy)),
            _mm256_set1_pd(m.F));
        __m256d c = one, in;
        if (fadeEdges) {
            const __m256d dl = _mm256_sub_pd(u, left), dr = _mm256_sub_pd(right, u),
                          dt = _mm256_sub_pd(v, top), db = _mm256_sub_pd(bottom, v);
            const __m256d out = _mm256_or_pd(_mm256_or_pd(_mm256_cmp_pd(dl, ngu, _CMP_LE_OQ),
                                                          _mm256_cmp_pd(dr, ngu, _CMP_LE_OQ)),
                                             _mm256_or_pd(_mm256_cmp_pd(dt, ngv, _CMP_LE_OQ),
                                                          _mm256_cmp_pd(db, ngv, _CMP_LE_OQ)));
            const __m256d deep = _mm256_and_pd(
                _mm256_and_pd(_mm256_cmp_pd(dl, gu, _CMP_GE_OQ), _mm256_cmp_pd(dr, gu, _CMP_GE_OQ)),
                _mm256_and_pd(_mm256_cmp_pd(dt, gv, _CMP_GE_OQ),
                              _mm256_cmp_pd(db, gv, _CMP_GE_OQ)));
            if (_mm256_movemask_pd(_mm256_or_pd(out, deep)) != 0xF) {
                const __m256d product = _mm256_mul_pd(
                    _mm256_mul_pd(_mm256_mul_pd(EdgeCovers4(dl, gu), EdgeCovers4(dr, gu)),
                                  EdgeCovers4(dt, gv)),
                    EdgeCovers4(db, gv));
                c = _mm256_blendv_pd(product, one, deep);
            }
            c = _mm256_blendv_pd(c, zero, out);
            in = _mm256_cmp_pd(c, zero, _CMP_NLE_UQ);
        } else {
            in = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(u, left, _CMP_GE_OQ),
                                             _mm256_cmp_pd(u, right, _CMP_LT_OQ)),
                               _mm256_and_pd(_mm256_cmp_pd(v, top, _CMP_GE_OQ),
                                             _mm256_cmp_pd(v, bottom, _CMP_LT_OQ)));
        }
        const int inBits = _mm256_movemask_pd(in);
        const size_t i = size_t(k);
        for (int j = 0; j < 4; ++j)
            row.Inside[i + size_t(j)] = uint8_t((inBits >> j) & 1);
        const __m128i none = _mm_setzero_si128();
        if (inBits == 0) {
            for (TColor32* p : {row.C00, row.C10, row.C01, row.C11})
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), none);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row.Wx + i), none);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row.Wy + i), none);
            continue;
        }
        _mm256_storeu_pd(row.Cover + i, c);
        // The four lanes of In narrowed to 32 bits each.
        const __m128i inMask = _mm256_cvtpd_epi32(_mm256_and_pd(in, _mm256_set1_pd(-1.0)));
        __m128i txa, txb, tw, tya, tyb, th;
        MakeTaps4(u, area.Left, area.Right - 1, txa, txb, tw);
        MakeTaps4(v, area.Top, area.Bottom - 1, tya, tyb, th);
        const __m128i ra = _mm_mullo_epi32(tya, stride), rb = _mm_mullo_epi32(tyb, stride);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.C00 + i),
                         _mm_mask_i32gather_epi32(none, bits, _mm_add_epi32(ra, txa), inMask, 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.C10 + i),
                         _mm_mask_i32gather_epi32(none, bits, _mm_add_epi32(ra, txb), inMask, 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.C01 + i),
                         _mm_mask_i32gather_epi32(none, bits, _mm_add_epi32(rb, txa), inMask, 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.C11 + i),
                         _mm_mask_i32gather_epi32(none, bits, _mm_add_epi32(rb, txb), inMask, 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.Wx + i), _mm_and_si128(tw, inMask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.Wy + i), _mm_and_si128(th, inMask));
    }
    return k;
}
#endif

// The general transfer through the linear resampler, a destination row at a time: the sample
// positions, taps and edge covers are worked out pixel by pixel exactly as the per-pixel loop
// does, the four neighbours of each sample picked into rows, and the mixing and the combine
// done by the row kernels. Pixels outside the region get clear samples, which the blends leave
// alone; the other combines skip them.
void TurnedLinearTransfer(TBitmap32& dest, const TBitmap32& source, const TRect& span,
                          const TRect& area, const TInverseMap& m, bool fadeEdges, int passes) {
    const int n = span.Right - span.Left;
    const TCombiner combine(source, passes);
    const bool blend = source.DrawMode() != TDrawMode::dmOpaque &&
                       source.CombineMode() == TCombineMode::cmBlend &&
                       source.MasterAlpha() == 255 && (passes == 1 || passes == 8);
    const size_t len = static_cast<size_t>(n);
    std::vector<TColor32> c00(len), c10(len), c01(len), c11(len), samples(len);
    std::vector<int32_t> wx(len), wy(len);
    std::vector<double> cover(len);
    std::vector<uint8_t> inside(len);
#if VADIRO_TURNED_X86
    // The eight-at-a-time form gathers by 32-bit offsets into the source.
    const bool gathers = size_t(source.Width()) * size_t(source.Height()) < (size_t(1) << 31);
    const bool wide = gathers && detail::SimdLevel() == detail::TSimdLevel::AVX512;
    const bool wide4 = gathers && detail::SimdLevel() == detail::TSimdLevel::AVX2;
    const TTurnedRow rowArrays{c00.data(), c10.data(), c01.data(),   c11.data(),
                               wx.data(),  wy.data(),  cover.data(), inside.data()};
#endif
    for (int y = span.Top; y < span.Bottom; ++y) {
        const double cy = y + 0.5;
        // The pixels from the first inside the region to the last.
        int first = -1, last = -1;
        int start = span.Left;
#if VADIRO_TURNED_X86
        if (wide || wide4) {
            const int done =
                wide ? TurnedRowAvx512(source, area, m, fadeEdges, span.Left, n, cy, rowArrays)
                     : TurnedRowAvx2(source, area, m, fadeEdges, span.Left, n, cy, rowArrays);
            for (int k = 0; k < done; ++k)
                if (inside[size_t(k)]) {
                    if (first < 0) first = k;
                    last = k;
                }
            start += done;
        }
#endif
        for (int x = start; x < span.Right; ++x) {
            const int k = x - span.Left;
            const double cx = x + 0.5;
            const double u = m.A * cx + m.C * cy + m.E;
            const double v = m.B * cx + m.D * cy + m.F;
            double c = 1;
            bool in;
            if (fadeEdges) {
                const double dl = u - area.Left, dr = area.Right - u, dt = v - area.Top,
                             db = area.Bottom - v;
                // A whole gradient length beyond an edge, that edge's quotient is at most -1
                // and its cover 0; as far inside every edge, each quotient is at least 1 and
                // every cover 1. Only the band along the edges needs the divisions.
                if (dl <= -m.Gu || dr <= -m.Gu || dt <= -m.Gv || db <= -m.Gv)
                    c = 0;
                else if (!(dl >= m.Gu && dr >= m.Gu && dt >= m.Gv && db >= m.Gv))
                    c = EdgeCoverage(dl / m.Gu) * EdgeCoverage(dr / m.Gu) *
                        EdgeCoverage(dt / m.Gv) * EdgeCoverage(db / m.Gv);
                in = !(c <= 0);
            } else {
                in = u >= area.Left && u < area.Right && v >= area.Top && v < area.Bottom;
            }
            const size_t i = size_t(k);
            inside[i] = in;
            if (!in) {
                if (first >= 0) {
                    c00[i] = c10[i] = c01[i] = c11[i] = 0;
                    wx[i] = wy[i] = 0;
                }
                continue;
            }
            if (first < 0) first = k;
            last = k;
            cover[i] = c;
            const TTap tx = MakeTap(u, area.Left, area.Right - 1);
            const TTap ty = MakeTap(v, area.Top, area.Bottom - 1);
            const TColor32* ra = source.ScanLine(ty.a);
            const TColor32* rb = source.ScanLine(ty.b);
            c00[i] = ra[tx.a];
            c10[i] = ra[tx.b];
            c01[i] = rb[tx.a];
            c11[i] = rb[tx.b];
            wx[i] = tx.w;
            wy[i] = ty.w;
        }
        if (first < 0) continue;
        const int count = last + 1 - first;
        const size_t f = size_t(first), e = size_t(last) + 1;
        detail::BilinearRowEach(c00.data() + f, c10.data() + f, c01.data() + f, c11.data() + f,
                                wx.data() + f, wy.data() + f, samples.data() + f, count);
        if (fadeEdges)
            for (size_t k = f; k < e; ++k)
                if (inside[k]) samples[k] = ApplyCoverage(samples[k], cover[k]);
        TColor32* dp = dest.ScanLine(y) + span.Left;
        if (blend) {
            // The four clear neighbours of an outside pixel mix to a clear sample.
            if (passes == 1)
                detail::BlendRow(dp + f, samples.data() + f, count);
            else
                detail::BlendRowEightPass(dp + f, samples.data() + f, count);
        } else {
            for (size_t k = f; k < e; ++k)
                if (inside[k]) dp[k] = combine(samples[k], dp[k]);
        }
    }
}

void TransformImpl(TBitmap32& dest, const TBitmap32& source, const TAffineTransformation& t,
                   int passes, bool fast) {
    if (passes < 1 || dest.Empty() || source.Empty()) return;
    TRect area;
    if (!IntersectRect(area, t.SrcRect, source.BoundsRect())) return;
    const double det = t.A * t.D - t.B * t.C;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return;
    if (&source == &dest) {
        TBitmap32 copy;
        copy.Assign(source);
        TransformImpl(dest, copy, t, passes, fast);
        return;
    }
    // The inverse map: source position (u, v) of destination point (x, y).
    const double ia = t.D / det, ic = -t.C / det, ib = -t.B / det, id = t.A / det;
    const double ie = -(ia * t.E + ic * t.F), iff = -(ib * t.E + id * t.F);

    const TFloatRect b = t.GetTransformedBounds();
    TRect span{int(std::floor(std::max(b.Left, -1.0))), int(std::floor(std::max(b.Top, -1.0))),
               int(std::ceil(std::min(b.Right, double(dest.Width()) + 1))),
               int(std::ceil(std::min(b.Bottom, double(dest.Height()) + 1)))};
    if (!IntersectRect(span, span, dest.BoundsRect())) return;

    const TCustomResampler& rs = source.Resampler();
    const bool linear = rs.Kind() == TResamplerKind::Linear;
    const bool fadeEdges = linear && rs.PixelAccessMode == TPixelAccessMode::pamTransparentEdge;
    const TCombiner combine(source, passes);

    if (ic == 0 && ib == 0) {
        // Scaling and translation only: columns and rows sample independently, so their taps
        // are worked out once.
        // The per-pixel form, the reference of the others, works its samples out afresh.
        const auto samples = fast ? AxisSamples : FreshAxisSamples;
        const auto colSamples =
            samples(span.Left, span.Right, ia, ie, area.Left, area.Right, linear, fadeEdges);
        const auto rowSamples =
            samples(span.Top, span.Bottom, id, iff, area.Top, area.Bottom, linear, fadeEdges);
        const std::vector<TAxisSample>& cols = *colSamples;
        const std::vector<TAxisSample>& rows = *rowSamples;
        if (fast && ScaledTransferFast(dest, source, span, cols, rows, linear, passes)) {
            dest.Changed();
            return;
        }
        for (int y = span.Top; y < span.Bottom; ++y) {
            const TAxisSample& ry = rows[size_t(y - span.Top)];
            if (!ry.valid) continue;
            TColor32* dp = dest.ScanLine(y);
            const TColor32* ra = source.ScanLine(linear ? ry.tap.a : ry.nearest);
            const TColor32* rb = linear ? source.ScanLine(ry.tap.b) : ra;
            for (int x = span.Left; x < span.Right; ++x) {
                const TAxisSample& cx = cols[size_t(x - span.Left)];
                if (!cx.valid) continue;
                TColor32 s = linear ? Bilinear(ra[cx.tap.a], ra[cx.tap.b], rb[cx.tap.a],
                                               rb[cx.tap.b], cx.tap.w, ry.tap.w)
                                    : ra[cx.nearest];
                s = ApplyCoverage(s, cx.cover * ry.cover);
                dp[x] = combine(s, dp[x]);
            }
        }
        dest.Changed();
        return;
    }

    // Lengths of the gradients of u and v: distances in source pixels divided by these are
    // distances in destination pixels.
    const double gu = std::hypot(ia, ic), gv = std::hypot(ib, id);
    if (fast && linear) {
        TurnedLinearTransfer(dest, source, span, area, {ia, ib, ic, id, ie, iff, gu, gv}, fadeEdges,
                             passes);
        dest.Changed();
        return;
    }
    for (int y = span.Top; y < span.Bottom; ++y) {
        TColor32* dp = dest.ScanLine(y);
        const double cy = y + 0.5;
        for (int x = span.Left; x < span.Right; ++x) {
            const double cx = x + 0.5;
            const double u = ia * cx + ic * cy + ie;
            const double v = ib * cx + id * cy + iff;
            TColor32 s;
            if (fadeEdges) {
                const double cover =
                    EdgeCoverage((u - area.Left) / gu) * EdgeCoverage((area.Right - u) / gu) *
                    EdgeCoverage((v - area.Top) / gv) * EdgeCoverage((area.Bottom - v) / gv);
                if (cover <= 0) continue;
                s = ApplyCoverage(SampleLinear(source, area, u, v), cover);
            } else {
                if (!(u >= area.Left && u < area.Right && v >= area.Top && v < area.Bottom))
                    continue;
                s = linear ? SampleLinear(source, area, u, v)
                           : source.Pixel(int(std::floor(u)), int(std::floor(v)));
            }
            dp[x] = combine(s, dp[x]);
        }
    }
    dest.Changed();
}

} // namespace

void Transform(TBitmap32& dest, const TBitmap32& source, const TAffineTransformation& t,
               int passes) {
    TransformImpl(dest, source, t, passes, true);
}

void detail::TransformGeneral(TBitmap32& dest, const TBitmap32& source,
                              const TAffineTransformation& t, int passes) {
    TransformImpl(dest, source, t, passes, false);
}

} // namespace gfx
