#include "platform/gfx/PixelKernels.h"

#include "platform/gfx/Coverage.h"

#include <algorithm>
#include <atomic>
#include <cstring>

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
#define VADIRO_X86 1
#endif

namespace gfx::detail {

namespace {

TSimdLevel DetectSimdLevel() {
#if VADIRO_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return TSimdLevel::AVX512;
    if (__builtin_cpu_supports("avx2")) return TSimdLevel::AVX2;
    return TSimdLevel::SSE2;
#else
    return TSimdLevel::Plain;
#endif
}

std::atomic<TSimdLevel>& CurrentLevel() {
    static std::atomic<TSimdLevel> level{SupportedSimdLevel()};
    return level;
}

} // namespace

TSimdLevel SupportedSimdLevel() {
    static const TSimdLevel level = DetectSimdLevel();
    return level;
}

TSimdLevel SimdLevel() {
    return CurrentLevel().load(std::memory_order_relaxed);
}

void SetSimdLevel(TSimdLevel Level) {
    if (int(Level) > int(SupportedSimdLevel())) Level = SupportedSimdLevel();
    CurrentLevel().store(Level, std::memory_order_relaxed);
}

// The sums never exceed 255 * 255 * 65536 < 2^32, and the rounding of the alpha-weighted
// case is one reciprocal, one product and half added, in doubles, truncated: every form
// repeats exactly these steps.
TColor32 BilinearPixel(TColor32 c00, TColor32 c10, TColor32 c01, TColor32 c11, uint32_t wx,
                       uint32_t wy) {
    if (c00 == c10 && c00 == c01 && c00 == c11) return c00;
    const uint32_t w0 = (256 - wx) * (256 - wy), w1 = wx * (256 - wy), w2 = (256 - wx) * wy,
                   w3 = wx * wy;
    const uint32_t a0 = c00 >> 24, a1 = c10 >> 24, a2 = c01 >> 24, a3 = c11 >> 24;
    const auto channel = [](TColor32 c, int shift) { return (c >> shift) & 0xFF; };
    if (a0 == a1 && a0 == a2 && a0 == a3) {
        const auto mix = [&](int shift) {
            const uint32_t sum = 32768 + w0 * channel(c00, shift) + w1 * channel(c10, shift) +
                                 w2 * channel(c01, shift) + w3 * channel(c11, shift);
            return (sum >> 16) << shift;
        };
        return (a0 << 24) | mix(16) | mix(8) | mix(0);
    }
    const uint32_t wa0 = w0 * a0, wa1 = w1 * a1, wa2 = w2 * a2, wa3 = w3 * a3;
    const uint32_t sa = wa0 + wa1 + wa2 + wa3;
    if (sa == 0) return 0;
    const auto weighted = [&](int shift) {
        return wa0 * channel(c00, shift) + wa1 * channel(c10, shift) + wa2 * channel(c01, shift) +
               wa3 * channel(c11, shift);
    };
    const double inv = 1.0 / double(sa);
    const auto quotient = [&](int shift) {
        const double product = double(weighted(shift)) * inv;
        return TColor32(uint8_t(product + 0.5)) << shift;
    };
    return quotient(16) | quotient(8) | quotient(0) | ((sa + 32768) >> 16) << 24;
}

namespace {

// Rw, when given, holds each pixel's row weight in place of Wy.
void BilinearRowPlain(const TColor32* aa, const TColor32* ab, const TColor32* ba,
                      const TColor32* bb, const int32_t* tw, uint32_t wy, const int32_t* rw,
                      TColor32* out, int i, int n) {
    for (; i < n; ++i)
        out[i] =
            BilinearPixel(aa[i], ab[i], ba[i], bb[i], uint32_t(tw[i]), rw ? uint32_t(rw[i]) : wy);
}

#if VADIRO_X86

#define VADIRO_AVX2 __attribute__((target("avx2")))

// Unsigned 32-bit lanes to doubles, exactly: the sign bit flipped gives the value less 2^31
// as a signed number.
VADIRO_AVX2 inline __m256d UnsignedToDouble(__m128i v) {
    const __m128i flipped = _mm_xor_si128(v, _mm_set1_epi32(int32_t(0x80000000u)));
    return _mm256_add_pd(_mm256_cvtepi32_pd(flipped), _mm256_set1_pd(2147483648.0));
}

// round-half-up of Num / Sa as BilinearPixel works it out, four lanes of eight at a time.
VADIRO_AVX2 inline __m256i Quotient(__m256i num, __m256d invLo, __m256d invHi) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d lo =
        _mm256_add_pd(_mm256_mul_pd(UnsignedToDouble(_mm256_castsi256_si128(num)), invLo), half);
    const __m256d hi = _mm256_add_pd(
        _mm256_mul_pd(UnsignedToDouble(_mm256_extracti128_si256(num, 1)), invHi), half);
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}

// The channel at Shift of each pixel, in the low byte of its lane: one byte shuffle (the
// lowest channel needs only a mask).
template <int Shift> VADIRO_AVX2 inline __m256i Channel(__m256i c) {
    if constexpr (Shift == 0) return _mm256_and_si256(c, _mm256_set1_epi32(0xFF));
    constexpr char k = Shift / 8, z = -128;
    return _mm256_shuffle_epi8(c, _mm256_setr_epi8(k, z, z, z, char(k + 4), z, z, z, char(k + 8), z,
                                                   z, z, char(k + 12), z, z, z, k, z, z, z,
                                                   char(k + 4), z, z, z, char(k + 8), z, z, z,
                                                   char(k + 12), z, z, z));
}

// x0 * channel of c0 + ... + x3 * channel of c3, in 32-bit lanes.
template <int Shift>
VADIRO_AVX2 inline __m256i Sum4(__m256i x0, __m256i x1, __m256i x2, __m256i x3, __m256i c0,
                                __m256i c1, __m256i c2, __m256i c3) {
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(x0, Channel<Shift>(c0)),
                                             _mm256_mullo_epi32(x1, Channel<Shift>(c1))),
                            _mm256_add_epi32(_mm256_mullo_epi32(x2, Channel<Shift>(c2)),
                                             _mm256_mullo_epi32(x3, Channel<Shift>(c3))));
}

// The equal-alpha mix of eight pixels: alpha kept, each colour channel rounded from its
// weighted sum (the weights sum to 65536).
VADIRO_AVX2 inline __m256i PlainMix(__m256i w0, __m256i w1, __m256i w2, __m256i w3, __m256i c00,
                                    __m256i c10, __m256i c01, __m256i c11) {
    const __m256i kHalf = _mm256_set1_epi32(32768);
    const __m256i b =
        _mm256_srli_epi32(_mm256_add_epi32(kHalf, Sum4<0>(w0, w1, w2, w3, c00, c10, c01, c11)), 16);
    const __m256i g =
        _mm256_srli_epi32(_mm256_add_epi32(kHalf, Sum4<8>(w0, w1, w2, w3, c00, c10, c01, c11)), 16);
    const __m256i r = _mm256_srli_epi32(
        _mm256_add_epi32(kHalf, Sum4<16>(w0, w1, w2, w3, c00, c10, c01, c11)), 16);
    const __m256i alpha = _mm256_andnot_si256(_mm256_set1_epi32(0x00FFFFFF), c00);
    return _mm256_or_si256(_mm256_or_si256(alpha, _mm256_slli_epi32(r, 16)),
                           _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
}

// The alpha of each pixel, or 1 in the lanes of Equal.
VADIRO_AVX2 inline __m256i AlphaFactor(__m256i c, __m256i equal) {
    return _mm256_blendv_epi8(_mm256_srli_epi32(c, 24), _mm256_set1_epi32(1), equal);
}

// The alpha-weighted mix of eight pixels, rounding as BilinearPixel does. Lanes whose four
// alphas are equal (marked in Equal) are weighted by 1 instead of their alpha: their weights
// then sum to 65536, whose reciprocal is exact, so the quotient is exactly the plain mix's
// (sum + 32768) >> 16, and a row that mixes both kinds needs only this one pass.
VADIRO_AVX2 inline __m256i WeightedMix(__m256i w0, __m256i w1, __m256i w2, __m256i w3, __m256i c00,
                                       __m256i c10, __m256i c01, __m256i c11, __m256i equal) {
    const __m256i wa0 = _mm256_mullo_epi32(w0, AlphaFactor(c00, equal)),
                  wa1 = _mm256_mullo_epi32(w1, AlphaFactor(c10, equal)),
                  wa2 = _mm256_mullo_epi32(w2, AlphaFactor(c01, equal)),
                  wa3 = _mm256_mullo_epi32(w3, AlphaFactor(c11, equal));
    const __m256i sa = _mm256_add_epi32(_mm256_add_epi32(wa0, wa1), _mm256_add_epi32(wa2, wa3));
    // The sums of weights stay below 2^24, so they convert as signed numbers.
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d invLo = _mm256_div_pd(one, _mm256_cvtepi32_pd(_mm256_castsi256_si128(sa)));
    const __m256d invHi = _mm256_div_pd(one, _mm256_cvtepi32_pd(_mm256_extracti128_si256(sa, 1)));
    const __m256i b = Quotient(Sum4<0>(wa0, wa1, wa2, wa3, c00, c10, c01, c11), invLo, invHi);
    const __m256i g = Quotient(Sum4<8>(wa0, wa1, wa2, wa3, c00, c10, c01, c11), invLo, invHi);
    const __m256i r = Quotient(Sum4<16>(wa0, wa1, wa2, wa3, c00, c10, c01, c11), invLo, invHi);
    const __m256i alpha = _mm256_blendv_epi8(
        _mm256_slli_epi32(_mm256_srli_epi32(_mm256_add_epi32(sa, _mm256_set1_epi32(32768)), 16),
                          24),
        _mm256_andnot_si256(_mm256_set1_epi32(0x00FFFFFF), c00), equal);
    const __m256i mixed = _mm256_or_si256(_mm256_or_si256(alpha, _mm256_slli_epi32(r, 16)),
                                          _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
    // No alpha at all among the weighted pixels gives a clear pixel.
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(sa, _mm256_setzero_si256()), mixed);
}

template <bool EachRow>
VADIRO_AVX2 void BilinearRowAvx2(const TColor32* aa, const TColor32* ab, const TColor32* ba,
                                 const TColor32* bb, const int32_t* tw, uint32_t wy,
                                 const int32_t* rw, TColor32* out, int n) {
    __m256i vwy = _mm256_set1_epi32(int32_t(wy)), vnwy = _mm256_set1_epi32(int32_t(256 - wy));
    __m256i wy256 = _mm256_slli_epi32(vwy, 8), nwy256 = _mm256_slli_epi32(vnwy, 8);
    const __m256i alphas = _mm256_set1_epi32(int32_t(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        if constexpr (EachRow) {
            vwy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rw + i));
            vnwy = _mm256_sub_epi32(_mm256_set1_epi32(256), vwy);
            wy256 = _mm256_slli_epi32(vwy, 8);
            nwy256 = _mm256_slli_epi32(vnwy, 8);
        }
        const __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tw + i));
        const __m256i c00 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(aa + i));
        const __m256i c10 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ab + i));
        const __m256i c01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ba + i));
        const __m256i c11 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bb + i));
        // (256 - wx) * n = 256 * n - wx * n: two products instead of four.
        const __m256i w1 = _mm256_mullo_epi32(wx, vnwy), w3 = _mm256_mullo_epi32(wx, vwy);
        const __m256i w0 = _mm256_sub_epi32(nwy256, w1), w2 = _mm256_sub_epi32(wy256, w3);
        const __m256i a0 = _mm256_and_si256(c00, alphas);
        const __m256i equal = _mm256_and_si256(
            _mm256_cmpeq_epi32(a0, _mm256_and_si256(c10, alphas)),
            _mm256_and_si256(_mm256_cmpeq_epi32(a0, _mm256_and_si256(c01, alphas)),
                             _mm256_cmpeq_epi32(a0, _mm256_and_si256(c11, alphas))));
        const int mask = _mm256_movemask_epi8(equal);
        __m256i result;
        // Skin images are mostly opaque or of one alpha over wide areas: no division then.
        if (mask == -1)
            result = PlainMix(w0, w1, w2, w3, c00, c10, c01, c11);
        else
            result = WeightedMix(w0, w1, w2, w3, c00, c10, c01, c11, equal);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
    if (i == n) return;
    // The last pixels, fewer than eight, through the same steps on copies.
    TColor32 tail[5][8] = {};
    int32_t tailW[8] = {}, tailRw[8] = {};
    const size_t rest = size_t(n - i);
    std::memcpy(tail[0], aa + i, rest * sizeof(TColor32));
    std::memcpy(tail[1], ab + i, rest * sizeof(TColor32));
    std::memcpy(tail[2], ba + i, rest * sizeof(TColor32));
    std::memcpy(tail[3], bb + i, rest * sizeof(TColor32));
    std::memcpy(tailW, tw + i, rest * sizeof(int32_t));
    if constexpr (EachRow) std::memcpy(tailRw, rw + i, rest * sizeof(int32_t));
    BilinearRowAvx2<EachRow>(tail[0], tail[1], tail[2], tail[3], tailW, wy, tailRw, tail[4], 8);
    std::memcpy(out + i, tail[4], rest * sizeof(TColor32));
}

#define VADIRO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

template <int Shift> VADIRO_AVX512 inline __m512i Channel16(__m512i c) {
    if constexpr (Shift == 0) return _mm512_and_si512(c, _mm512_set1_epi32(0xFF));
    return _mm512_and_si512(_mm512_srli_epi32(c, Shift), _mm512_set1_epi32(0xFF));
}

template <int Shift>
VADIRO_AVX512 inline __m512i Sum16(const __m512i (&x)[4], const __m512i (&c)[4]) {
    return _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(x[0], Channel16<Shift>(c[0])),
                                             _mm512_mullo_epi32(x[1], Channel16<Shift>(c[1]))),
                            _mm512_add_epi32(_mm512_mullo_epi32(x[2], Channel16<Shift>(c[2])),
                                             _mm512_mullo_epi32(x[3], Channel16<Shift>(c[3]))));
}

// round-half-up of Num / Sa as BilinearPixel works it out, eight lanes of sixteen at a time:
// the same reciprocal, product, half added and truncation, in doubles.
template <int Shift>
VADIRO_AVX512 inline __m512i QuotientDouble(const __m512i (&wa)[4], const __m512i (&c)[4],
                                            __m512d invLo, __m512d invHi) {
    constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    const __m512i num = Sum16<Shift>(wa, c);
    const __m512d half = _mm512_set1_pd(0.5);
    // The rounding forms keep the compiler from fusing the product and the sum.
    const __m512d lo = _mm512_add_round_pd(
        _mm512_mul_round_pd(_mm512_cvtepu32_pd(_mm512_castsi512_si256(num)), invLo, kNearest), half,
        kNearest);
    const __m512d hi = _mm512_add_round_pd(
        _mm512_mul_round_pd(_mm512_cvtepu32_pd(_mm512_extracti64x4_epi64(num, 1)), invHi, kNearest),
        half, kNearest);
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(lo)),
                              _mm512_cvttpd_epi32(hi), 1);
}

// BilinearRowAvx2 sixteen pixels at a time, with the same steps.
template <bool EachRow>
VADIRO_AVX512 void BilinearRowAvx512(const TColor32* aa, const TColor32* ab, const TColor32* ba,
                                     const TColor32* bb, const int32_t* tw, uint32_t wy,
                                     const int32_t* rw, TColor32* out, int n) {
    __m512i vwy = _mm512_set1_epi32(int32_t(wy)), vnwy = _mm512_set1_epi32(int32_t(256 - wy));
    __m512i wy256 = _mm512_slli_epi32(vwy, 8), nwy256 = _mm512_slli_epi32(vnwy, 8);
    const __m512i alphas = _mm512_set1_epi32(int32_t(0xFF000000u));
    const __m512i kHalf = _mm512_set1_epi32(32768);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        if constexpr (EachRow) {
            vwy = _mm512_loadu_si512(rw + i);
            vnwy = _mm512_sub_epi32(_mm512_set1_epi32(256), vwy);
            wy256 = _mm512_slli_epi32(vwy, 8);
            nwy256 = _mm512_slli_epi32(vnwy, 8);
        }
        const __m512i wx = _mm512_loadu_si512(tw + i);
        const __m512i c[4] = {_mm512_loadu_si512(aa + i), _mm512_loadu_si512(ab + i),
                              _mm512_loadu_si512(ba + i), _mm512_loadu_si512(bb + i)};
        const __m512i w1 = _mm512_mullo_epi32(wx, vnwy), w3 = _mm512_mullo_epi32(wx, vwy);
        const __m512i w[4] = {_mm512_sub_epi32(nwy256, w1), w1, _mm512_sub_epi32(wy256, w3), w3};
        const __m512i a0 = _mm512_and_si512(c[0], alphas);
        const __mmask16 equal = _mm512_cmpeq_epi32_mask(a0, _mm512_and_si512(c[1], alphas)) &
                                _mm512_cmpeq_epi32_mask(a0, _mm512_and_si512(c[2], alphas)) &
                                _mm512_cmpeq_epi32_mask(a0, _mm512_and_si512(c[3], alphas));
        __m512i result;
        if (equal == 0xFFFF) {
            const __m512i b = _mm512_srli_epi32(_mm512_add_epi32(kHalf, Sum16<0>(w, c)), 16);
            const __m512i g = _mm512_srli_epi32(_mm512_add_epi32(kHalf, Sum16<8>(w, c)), 16);
            const __m512i r = _mm512_srli_epi32(_mm512_add_epi32(kHalf, Sum16<16>(w, c)), 16);
            result = _mm512_or_si512(_mm512_or_si512(a0, _mm512_slli_epi32(r, 16)),
                                     _mm512_or_si512(_mm512_slli_epi32(g, 8), b));
            _mm512_storeu_si512(out + i, result);
            continue;
        }
        const __m512i one = _mm512_set1_epi32(1);
        __m512i wa[4];
        for (int k = 0; k < 4; ++k)
            wa[k] = _mm512_mullo_epi32(
                w[k], _mm512_mask_mov_epi32(_mm512_srli_epi32(c[k], 24), equal, one));
        const __m512i sa =
            _mm512_add_epi32(_mm512_add_epi32(wa[0], wa[1]), _mm512_add_epi32(wa[2], wa[3]));
        // The sums of weights stay below 2^24, so they convert as signed numbers.
        const __m512d one1 = _mm512_set1_pd(1.0);
        const __m512d invLo = _mm512_div_pd(one1, _mm512_cvtepi32_pd(_mm512_castsi512_si256(sa)));
        const __m512d invHi =
            _mm512_div_pd(one1, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(sa, 1)));
        const __m512i b = QuotientDouble<0>(wa, c, invLo, invHi);
        const __m512i g = QuotientDouble<8>(wa, c, invLo, invHi);
        const __m512i r = QuotientDouble<16>(wa, c, invLo, invHi);
        const __m512i alpha = _mm512_mask_mov_epi32(
            _mm512_slli_epi32(_mm512_srli_epi32(_mm512_add_epi32(sa, kHalf), 16), 24), equal, a0);
        const __m512i mixed = _mm512_or_si512(_mm512_or_si512(alpha, _mm512_slli_epi32(r, 16)),
                                              _mm512_or_si512(_mm512_slli_epi32(g, 8), b));
        // No alpha at all among the weighted pixels gives a clear pixel.
        const __mmask16 some = _mm512_test_epi32_mask(sa, sa);
        _mm512_storeu_si512(out + i, _mm512_maskz_mov_epi32(some, mixed));
    }
    if (i == n) return;
    // The last pixels, fewer than sixteen, through the same steps on copies.
    TColor32 tail[5][16] = {};
    int32_t tailW[16] = {}, tailRw[16] = {};
    const size_t rest = size_t(n - i);
    std::memcpy(tail[0], aa + i, rest * sizeof(TColor32));
    std::memcpy(tail[1], ab + i, rest * sizeof(TColor32));
    std::memcpy(tail[2], ba + i, rest * sizeof(TColor32));
    std::memcpy(tail[3], bb + i, rest * sizeof(TColor32));
    std::memcpy(tailW, tw + i, rest * sizeof(int32_t));
    if constexpr (EachRow) std::memcpy(tailRw, rw + i, rest * sizeof(int32_t));
    BilinearRowAvx512<EachRow>(tail[0], tail[1], tail[2], tail[3], tailW, wy, tailRw, tail[4], 16);
    std::memcpy(out + i, tail[4], rest * sizeof(TColor32));
}

#endif

#if VADIRO_X86

// Enlarging, or scaling by little, eight neighbouring indices fall within eight pixels of
// the first: then one load and one lane permutation pick them, and only wider spreads (and
// loads that would pass the row's end) take the gather.
VADIRO_AVX2 void GatherRowAvx2(const TColor32* row, int len, const int32_t* index, TColor32* out,
                               int n, int& i) {
    const int* base = reinterpret_cast<const int*>(row);
    const __m256i seven = _mm256_set1_epi32(7);
    for (; i + 8 <= n; i += 8) {
        const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + i));
        const int first = index[i];
        const __m256i rel = _mm256_sub_epi32(idx, _mm256_set1_epi32(first));
        // rel as unsigned at most 7: no lane below the first or beyond seven past it.
        const bool near = _mm256_testz_si256(rel, _mm256_set1_epi32(~7)) != 0;
        __m256i v;
        if (near && first >= 0 && first <= len - 8)
            v = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + first)),
                _mm256_and_si256(rel, seven));
        else
            v = _mm256_i32gather_epi32(base, idx, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
}

// floor(x / 255) for every unsigned 16-bit lane.
inline __m128i Div255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7);
}

// The alpha of each of the two pixels in 16-bit lanes, spread over its four channels.
inline __m128i SpreadAlpha(__m128i px16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}

// d + round((s - d) * a / 255) = floor((s * a + d * (255 - a) + 127) / 255): never a tie, as
// 255 is odd, and the sum stays below 2^16.
inline __m128i BlendHalf(__m128i s16, __m128i d16) {
    const __m128i a = SpreadAlpha(s16);
    const __m128i na = _mm_sub_epi16(_mm_set1_epi16(255), a);
    const __m128i x = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, na)), _mm_set1_epi16(127));
    return Div255(x);
}

// Eight steps of the same blend. A step takes the distance |s - d| to m - round(m * a / 255)
// (the rounding of a negative distance mirrors that of a positive one), so the distance is
// worked on unsigned and its sign put back at the end. As 255 is odd there is never a tie, so
// m - round(m * a / 255) = round(m * (255 - a) / 255), and for t = m * (255 - a) + 128 that is
// (t + (t >> 8)) >> 8 over the whole range (t + (t >> 8) stays below 2^16), which is the high
// half of t * 257: two products and an addition a step, short for the eight dependent steps.
inline __m128i EightPassStep(__m128i m, __m128i na) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(m, na), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

inline __m128i EightPassHalf(__m128i s16, __m128i d16) {
    const __m128i na = _mm_sub_epi16(_mm_set1_epi16(255), SpreadAlpha(s16));
    const __m128i below = _mm_cmpgt_epi16(d16, s16);
    __m128i m = _mm_sub_epi16(_mm_max_epi16(s16, d16), _mm_min_epi16(s16, d16));
    for (int p = 0; p < 8; ++p)
        m = EightPassStep(m, na);
    return _mm_sub_epi16(s16, _mm_sub_epi16(_mm_xor_si128(m, below), below));
}

template <__m128i (*Half)(__m128i, __m128i)>
void CombineRowSse2(TColor32* d, const TColor32* s, int n, int& i) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphas = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alphas), alphas));
        // Skin images are mostly opaque or clear: those need no arithmetic.
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alphas), zero)) == 0xFFFF) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = Half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = Half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
}

// The same two combines on eight pixels at a time (the unpacking and packing work within each
// 128-bit half, so the pixels come back in their places).
VADIRO_AVX2 inline __m256i Div255x(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

VADIRO_AVX2 inline __m256i SpreadAlphax(__m256i px16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xFF), 0xFF);
}

VADIRO_AVX2 inline __m256i BlendHalfx(__m256i s16, __m256i d16) {
    const __m256i a = SpreadAlphax(s16);
    const __m256i na = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    const __m256i x =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s16, a), _mm256_mullo_epi16(d16, na)),
                         _mm256_set1_epi16(127));
    return Div255x(x);
}

// A blend step's distance for one source alpha, m -> round(m * (255 - alpha) / 255) for m in
// 0..255, is also (m * F + 2^14) >> 15 for a factor F of that alpha (one rounding multiply,
// _mm256_mulhrs_epi16). No formula gives F for every alpha, so each is searched once near
// (255 - alpha) * 2^15 / 255 and checked against every distance; the entries hold F twice, as
// the two 16-bit halves of a pixel's channels.
class TEightPassFactors {
public:
    TEightPassFactors() {
        for (int alpha = 0; alpha < 256; ++alpha) {
            const int na = 255 - alpha, near = na * 32768 / 255;
            int f = -1;
            for (int c = std::max(0, near - 64); c <= std::min(32767, near + 64) && f < 0; ++c) {
                bool exact = true;
                for (int m = 0; m < 256 && exact; ++m)
                    exact = (m * c + 16384) >> 15 == (m * na + 127) / 255;
                if (exact) f = c;
            }
            // Every alpha has one (the tests hold every alpha and distance to the plain form).
            Factor[alpha] = int32_t(uint32_t(f) | uint32_t(f) << 16);
        }
    }
    int32_t Factor[256];
};

const TEightPassFactors& EightPassFactors() {
    static const TEightPassFactors factors;
    return factors;
}

VADIRO_AVX2 void EightPassRowAvx2(TColor32* d, const TColor32* s, int n, int& i) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphas = _mm256_set1_epi32(int32_t(0xFF000000u));
    const int* factors = reinterpret_cast<const int*>(EightPassFactors().Factor);
    for (; i + 16 <= n; i += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 8));
        const __m256i a0 = _mm256_and_si256(s0, alphas), a1 = _mm256_and_si256(s1, alphas);
        const __m256i opaque =
            _mm256_and_si256(_mm256_cmpeq_epi32(a0, alphas), _mm256_cmpeq_epi32(a1, alphas));
        if (_mm256_movemask_epi8(opaque) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), s0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), s1);
            continue;
        }
        if (_mm256_testz_si256(_mm256_or_si256(a0, a1), alphas)) continue;
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 8));
        // Each pixel's factor, spread over its four channels as the unpacking lays them out.
        const __m256i f0 = _mm256_i32gather_epi32(factors, _mm256_srli_epi32(s0, 24), 4);
        const __m256i f1 = _mm256_i32gather_epi32(factors, _mm256_srli_epi32(s1, 24), 4);
        const __m256i f[4] = {_mm256_unpacklo_epi32(f0, f0), _mm256_unpackhi_epi32(f0, f0),
                              _mm256_unpacklo_epi32(f1, f1), _mm256_unpackhi_epi32(f1, f1)};
        __m256i sv[4] = {_mm256_unpacklo_epi8(s0, zero), _mm256_unpackhi_epi8(s0, zero),
                         _mm256_unpacklo_epi8(s1, zero), _mm256_unpackhi_epi8(s1, zero)};
        const __m256i dv[4] = {_mm256_unpacklo_epi8(d0, zero), _mm256_unpackhi_epi8(d0, zero),
                               _mm256_unpacklo_epi8(d1, zero), _mm256_unpackhi_epi8(d1, zero)};
        __m256i below[4], m[4];
        for (int k = 0; k < 4; ++k) {
            below[k] = _mm256_cmpgt_epi16(dv[k], sv[k]);
            m[k] = _mm256_sub_epi16(_mm256_max_epi16(sv[k], dv[k]), _mm256_min_epi16(sv[k], dv[k]));
        }
        for (int p = 0; p < 8; ++p)
            for (int k = 0; k < 4; ++k)
                m[k] = _mm256_mulhrs_epi16(m[k], f[k]);
        for (int k = 0; k < 4; ++k)
            sv[k] = _mm256_sub_epi16(sv[k],
                                     _mm256_sub_epi16(_mm256_xor_si256(m[k], below[k]), below[k]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(sv[0], sv[1]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8),
                            _mm256_packus_epi16(sv[2], sv[3]));
    }
}

// EightPassRowAvx2 thirty-two pixels at a time, with the same steps.
VADIRO_AVX512 void EightPassRowAvx512(TColor32* d, const TColor32* s, int n, int& i) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i alphas = _mm512_set1_epi32(int32_t(0xFF000000u));
    const int* factors = reinterpret_cast<const int*>(EightPassFactors().Factor);
    for (; i + 32 <= n; i += 32) {
        const __m512i s0 = _mm512_loadu_si512(s + i);
        const __m512i s1 = _mm512_loadu_si512(s + i + 16);
        const __m512i a0 = _mm512_and_si512(s0, alphas), a1 = _mm512_and_si512(s1, alphas);
        if ((_mm512_cmpeq_epi32_mask(a0, alphas) & _mm512_cmpeq_epi32_mask(a1, alphas)) == 0xFFFF) {
            _mm512_storeu_si512(d + i, s0);
            _mm512_storeu_si512(d + i + 16, s1);
            continue;
        }
        if (_mm512_test_epi32_mask(_mm512_or_si512(a0, a1), alphas) == 0) continue;
        const __m512i d0 = _mm512_loadu_si512(d + i);
        const __m512i d1 = _mm512_loadu_si512(d + i + 16);
        // Each pixel's factor, spread over its four channels as the unpacking lays them out.
        const __m512i f0 = _mm512_i32gather_epi32(_mm512_srli_epi32(s0, 24), factors, 4);
        const __m512i f1 = _mm512_i32gather_epi32(_mm512_srli_epi32(s1, 24), factors, 4);
        const __m512i f[4] = {_mm512_unpacklo_epi32(f0, f0), _mm512_unpackhi_epi32(f0, f0),
                              _mm512_unpacklo_epi32(f1, f1), _mm512_unpackhi_epi32(f1, f1)};
        __m512i sv[4] = {_mm512_unpacklo_epi8(s0, zero), _mm512_unpackhi_epi8(s0, zero),
                         _mm512_unpacklo_epi8(s1, zero), _mm512_unpackhi_epi8(s1, zero)};
        const __m512i dv[4] = {_mm512_unpacklo_epi8(d0, zero), _mm512_unpackhi_epi8(d0, zero),
                               _mm512_unpacklo_epi8(d1, zero), _mm512_unpackhi_epi8(d1, zero)};
        __m512i below[4], m[4];
        for (int k = 0; k < 4; ++k) {
            below[k] = _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(dv[k], sv[k]));
            m[k] = _mm512_sub_epi16(_mm512_max_epi16(sv[k], dv[k]), _mm512_min_epi16(sv[k], dv[k]));
        }
        for (int p = 0; p < 8; ++p)
            for (int k = 0; k < 4; ++k)
                m[k] = _mm512_mulhrs_epi16(m[k], f[k]);
        for (int k = 0; k < 4; ++k)
            sv[k] = _mm512_sub_epi16(sv[k],
                                     _mm512_sub_epi16(_mm512_xor_si512(m[k], below[k]), below[k]));
        _mm512_storeu_si512(d + i, _mm512_packus_epi16(sv[0], sv[1]));
        _mm512_storeu_si512(d + i + 16, _mm512_packus_epi16(sv[2], sv[3]));
    }
}

VADIRO_AVX2 void BlendRowAvx2(TColor32* d, const TColor32* s, int n, int& i) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphas = _mm256_set1_epi32(int32_t(0xFF000000u));
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i a = _mm256_and_si256(sv, alphas);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphas)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i sl = _mm256_unpacklo_epi8(sv, zero), dl = _mm256_unpacklo_epi8(dv, zero);
        const __m256i sh = _mm256_unpackhi_epi8(sv, zero), dh = _mm256_unpackhi_epi8(dv, zero);
        const __m256i lo = BlendHalfx(sl, dl), hi = BlendHalfx(sh, dh);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
}

#endif

// The plain forms, one pixel at a time.
void BlendPixels(TColor32* d, const TColor32* s, int i, int n, int passes) {
    for (; i < n; ++i) {
        const TColor32 sc = s[i];
        const uint32_t a = sc >> 24;
        if (a == 255) {
            d[i] = sc;
            continue;
        }
        if (a == 0) continue;
        TColor32 dc = d[i];
        for (int p = 0; p < passes; ++p)
            dc = LerpColor32(sc, dc, a);
        d[i] = dc;
    }
}

void MergeCoveragePixels(TColor32* d, const uint8_t* cover, int i, int n, TColor32 color) {
    const unsigned alpha = AlphaComponent(color);
    for (; i < n; ++i) {
        const unsigned c = cover[i];
        if (c == 0) continue;
        const unsigned a = c == 255 ? alpha : unsigned(Div255Round(int(alpha * c)));
        d[i] = MergeCoverage(color, a, d[i]);
    }
}

#if VADIRO_X86

// Text and antialiased shapes mostly land on opaque pixels: four of those at a time take
// MergeCoverage's opaque form, (c * a + d * (255 - a) + 128) with (x + (x >> 8)) >> 8 for the
// division by 255, which stays below 2^16 in every 16-bit lane. Any other four go one by one.
void MergeCoverageRowSse2(TColor32* d, const uint8_t* cover, int n, TColor32 color, int& i) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphas = _mm_set1_epi32(int32_t(0xFF000000u));
    const unsigned alpha = AlphaComponent(color);
    const __m128i col16 = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(color)), zero);
    const __m128i alpha16 = _mm_set1_epi16(int16_t(alpha));
    const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128),
                  k127 = _mm_set1_epi16(127);
    for (; i + 4 <= n; i += 4) {
        int32_t c4;
        std::memcpy(&c4, cover + i, 4);
        if (c4 == 0) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, alphas), alphas)) != 0xFFFF) {
            MergeCoveragePixels(d, cover, i, i + 4, color);
            continue;
        }
        // Each pixel's coverage spread over its four channels.
        __m128i cv = _mm_cvtsi32_si128(c4);
        cv = _mm_unpacklo_epi8(cv, cv);
        cv = _mm_unpacklo_epi16(cv, cv);
        const auto half = [&](__m128i c16, __m128i d16) {
            __m128i a = c16;
            if (alpha < 255)
                a = _mm_srli_epi16(
                    _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(c16, alpha16), k127),
                                    _mm_set1_epi16(int16_t(0x8081))),
                    7);
            __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(col16, a),
                                                    _mm_mullo_epi16(d16, _mm_sub_epi16(k255, a))),
                                      k128);
            return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(cv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(cv, zero), _mm_unpackhi_epi8(dv, zero));
        const __m128i merged = _mm_or_si128(_mm_packus_epi16(lo, hi), alphas);
        // Pixels without coverage stay.
        const __m128i none = _mm_cmpeq_epi32(
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(c4), zero), zero), zero);
        const __m128i out = _mm_or_si128(_mm_and_si128(none, dv), _mm_andnot_si128(none, merged));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
}

#endif

} // namespace

void MergeCoverageRow(TColor32* D, const uint8_t* Cover, int N, TColor32 Color) {
    int i = 0;
#if VADIRO_X86
    if (SimdLevel() != TSimdLevel::Plain) MergeCoverageRowSse2(D, Cover, N, Color, i);
#endif
    MergeCoveragePixels(D, Cover, i, N, Color);
}

#if VADIRO_X86

// The bilinear row in SSE2 alone, four pixels at a time, for processors without AVX2: the
// same steps as BilinearRowAvx2, with the 32-bit products made of two 32 x 32 -> 64 ones.
inline __m128i MulLo32(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

template <int Shift> inline __m128i Channel4(__m128i c) {
    return _mm_and_si128(_mm_srli_epi32(c, Shift), _mm_set1_epi32(0xFF));
}

template <int Shift> inline __m128i Sum4x4(const __m128i (&x)[4], const __m128i (&c)[4]) {
    return _mm_add_epi32(
        _mm_add_epi32(MulLo32(x[0], Channel4<Shift>(c[0])), MulLo32(x[1], Channel4<Shift>(c[1]))),
        _mm_add_epi32(MulLo32(x[2], Channel4<Shift>(c[2])), MulLo32(x[3], Channel4<Shift>(c[3]))));
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Unsigned 32-bit lanes times Inv plus one half, truncated, two lanes at a time.
inline __m128i Quotient4(__m128i num, __m128d invLo, __m128d invHi) {
    const __m128i flipped = _mm_xor_si128(num, _mm_set1_epi32(int32_t(0x80000000u)));
    const __m128d bias = _mm_set1_pd(2147483648.0), half = _mm_set1_pd(0.5);
    const __m128d lo = _mm_add_pd(_mm_cvtepi32_pd(flipped), bias);
    const __m128d hi = _mm_add_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(flipped, 0x0E)), bias);
    const __m128i qlo = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(lo, invLo), half));
    const __m128i qhi = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(hi, invHi), half));
    return _mm_unpacklo_epi64(qlo, qhi);
}

template <bool EachRow>
void BilinearRowSse2(const TColor32* aa, const TColor32* ab, const TColor32* ba, const TColor32* bb,
                     const int32_t* tw, uint32_t wy, const int32_t* rw, TColor32* out, int n,
                     int& i) {
    __m128i vwy = _mm_set1_epi32(int32_t(wy)), vnwy = _mm_set1_epi32(int32_t(256 - wy));
    __m128i wy256 = _mm_slli_epi32(vwy, 8), nwy256 = _mm_slli_epi32(vnwy, 8);
    const __m128i alphas = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i kHalf = _mm_set1_epi32(32768);
    for (; i + 4 <= n; i += 4) {
        if constexpr (EachRow) {
            vwy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rw + i));
            vnwy = _mm_sub_epi32(_mm_set1_epi32(256), vwy);
            wy256 = _mm_slli_epi32(vwy, 8);
            nwy256 = _mm_slli_epi32(vnwy, 8);
        }
        const __m128i wx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tw + i));
        const __m128i c[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(aa + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(ab + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(ba + i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(bb + i))};
        const __m128i w1 = MulLo32(wx, vnwy), w3 = MulLo32(wx, vwy);
        const __m128i w[4] = {_mm_sub_epi32(nwy256, w1), w1, _mm_sub_epi32(wy256, w3), w3};
        const __m128i a0 = _mm_and_si128(c[0], alphas);
        const __m128i equal =
            _mm_and_si128(_mm_cmpeq_epi32(a0, _mm_and_si128(c[1], alphas)),
                          _mm_and_si128(_mm_cmpeq_epi32(a0, _mm_and_si128(c[2], alphas)),
                                        _mm_cmpeq_epi32(a0, _mm_and_si128(c[3], alphas))));
        __m128i result;
        if (_mm_movemask_epi8(equal) == 0xFFFF) {
            const __m128i b = _mm_srli_epi32(_mm_add_epi32(kHalf, Sum4x4<0>(w, c)), 16);
            const __m128i g = _mm_srli_epi32(_mm_add_epi32(kHalf, Sum4x4<8>(w, c)), 16);
            const __m128i r = _mm_srli_epi32(_mm_add_epi32(kHalf, Sum4x4<16>(w, c)), 16);
            result = _mm_or_si128(_mm_or_si128(a0, _mm_slli_epi32(r, 16)),
                                  _mm_or_si128(_mm_slli_epi32(g, 8), b));
        } else {
            // As in WeightedMix: lanes of equal alphas weighted by 1.
            const __m128i one = _mm_set1_epi32(1);
            __m128i wa[4];
            for (int k = 0; k < 4; ++k)
                wa[k] = MulLo32(w[k], Select(equal, one, _mm_srli_epi32(c[k], 24)));
            const __m128i sa =
                _mm_add_epi32(_mm_add_epi32(wa[0], wa[1]), _mm_add_epi32(wa[2], wa[3]));
            const __m128d oneD = _mm_set1_pd(1.0);
            const __m128d invLo = _mm_div_pd(oneD, _mm_cvtepi32_pd(sa));
            const __m128d invHi = _mm_div_pd(oneD, _mm_cvtepi32_pd(_mm_shuffle_epi32(sa, 0x0E)));
            const __m128i b = Quotient4(Sum4x4<0>(wa, c), invLo, invHi);
            const __m128i g = Quotient4(Sum4x4<8>(wa, c), invLo, invHi);
            const __m128i r = Quotient4(Sum4x4<16>(wa, c), invLo, invHi);
            const __m128i alpha =
                Select(equal, a0, _mm_slli_epi32(_mm_srli_epi32(_mm_add_epi32(sa, kHalf), 16), 24));
            const __m128i mixed = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi32(r, 16)),
                                               _mm_or_si128(_mm_slli_epi32(g, 8), b));
            result = _mm_andnot_si128(_mm_cmpeq_epi32(sa, _mm_setzero_si128()), mixed);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
    }
}

#endif

#if VADIRO_X86

// The last pixels of a row, fewer than a vector's Width, through the vector form on copies
// (clear source pixels past the row leave their destination alone).
template <int Width, void (*Row)(TColor32*, const TColor32*, int, int&)>
void CombineTail(TColor32* d, const TColor32* s, int n, int& i) {
    if (i >= n) return;
    TColor32 sw[Width] = {}, dw[Width] = {};
    std::memcpy(sw, s + i, size_t(n - i) * sizeof(TColor32));
    std::memcpy(dw, d + i, size_t(n - i) * sizeof(TColor32));
    int j = 0;
    Row(dw, sw, Width, j);
    std::memcpy(d + i, dw, size_t(n - i) * sizeof(TColor32));
    i = n;
}

#endif

void BlendRow(TColor32* D, const TColor32* S, int N) {
    int i = 0;
#if VADIRO_X86
    if (SimdLevel() >= TSimdLevel::AVX2) {
        BlendRowAvx2(D, S, N, i);
        CombineTail<8, BlendRowAvx2>(D, S, N, i);
    } else if (SimdLevel() == TSimdLevel::SSE2) {
        CombineRowSse2<BlendHalf>(D, S, N, i);
        CombineTail<4, CombineRowSse2<BlendHalf>>(D, S, N, i);
    }
#endif
    BlendPixels(D, S, i, N, 1);
}

void BlendRowEightPass(TColor32* D, const TColor32* S, int N) {
    int i = 0;
#if VADIRO_X86
    if (SimdLevel() == TSimdLevel::AVX512) {
        EightPassRowAvx512(D, S, N, i);
        CombineTail<32, EightPassRowAvx512>(D, S, N, i);
    } else if (SimdLevel() == TSimdLevel::AVX2) {
        EightPassRowAvx2(D, S, N, i);
        CombineTail<16, EightPassRowAvx2>(D, S, N, i);
    } else if (SimdLevel() == TSimdLevel::SSE2) {
        CombineRowSse2<EightPassHalf>(D, S, N, i);
        CombineTail<4, CombineRowSse2<EightPassHalf>>(D, S, N, i);
    }
#endif
    BlendPixels(D, S, i, N, 8);
}

void GatherRow(const TColor32* Row, int RowLength, const int32_t* Index, TColor32* Out, int N) {
    int i = 0;
#if VADIRO_X86
    if (SimdLevel() >= TSimdLevel::AVX2) GatherRowAvx2(Row, RowLength, Index, Out, N, i);
#endif
    for (; i < N; ++i)
        Out[i] = Row[Index[i]];
}

namespace {

template <bool EachRow>
void BilinearRowAt(const TColor32* aa, const TColor32* ab, const TColor32* ba, const TColor32* bb,
                   const int32_t* tw, uint32_t wy, const int32_t* rw, TColor32* out, int n) {
#if VADIRO_X86
    if (SimdLevel() == TSimdLevel::AVX512)
        return BilinearRowAvx512<EachRow>(aa, ab, ba, bb, tw, wy, rw, out, n);
    if (SimdLevel() == TSimdLevel::AVX2)
        return BilinearRowAvx2<EachRow>(aa, ab, ba, bb, tw, wy, rw, out, n);
    int i = 0;
    if (SimdLevel() == TSimdLevel::SSE2)
        BilinearRowSse2<EachRow>(aa, ab, ba, bb, tw, wy, rw, out, n, i);
    return BilinearRowPlain(aa, ab, ba, bb, tw, wy, rw, out, i, n);
#else
    BilinearRowPlain(aa, ab, ba, bb, tw, wy, rw, out, 0, n);
#endif
}

} // namespace

void BilinearRow(const TColor32* AboveA, const TColor32* AboveB, const TColor32* BelowA,
                 const TColor32* BelowB, const int32_t* ColW, uint32_t RowW, TColor32* Out, int N) {
    BilinearRowAt<false>(AboveA, AboveB, BelowA, BelowB, ColW, RowW, nullptr, Out, N);
}

void BilinearRowEach(const TColor32* AboveA, const TColor32* AboveB, const TColor32* BelowA,
                     const TColor32* BelowB, const int32_t* ColW, const int32_t* RowW,
                     TColor32* Out, int N) {
    BilinearRowAt<true>(AboveA, AboveB, BelowA, BelowB, ColW, 0, RowW, Out, N);
}

} // namespace gfx::detail
