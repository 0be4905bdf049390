#include "platform/gfx/PixelKernels.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VADIRO_X86 1
#endif

namespace gfx::detail {

namespace {

TSimdLevel DetectSimdLevel() {
#if VADIRO_X86
    __builtin_cpu_init();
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

void BilinearRowPlain(const TColor32* ra, const TColor32* rb, const int32_t* ta, const int32_t* tb,
                      const int32_t* tw, uint32_t wy, TColor32* out, int i, int n) {
    for (; i < n; ++i)
        out[i] = BilinearPixel(ra[ta[i]], ra[tb[i]], rb[ta[i]], rb[tb[i]], uint32_t(tw[i]), wy);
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

VADIRO_AVX2 inline __m256i Channel(__m256i c, int shift) {
    return _mm256_and_si256(_mm256_srlv_epi32(c, _mm256_set1_epi32(shift)),
                            _mm256_set1_epi32(0xFF));
}

// x0 * channel of c0 + ... + x3 * channel of c3, in 32-bit lanes.
VADIRO_AVX2 inline __m256i Sum4(__m256i x0, __m256i x1, __m256i x2, __m256i x3, __m256i c0,
                                __m256i c1, __m256i c2, __m256i c3, int shift) {
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(x0, Channel(c0, shift)),
                                             _mm256_mullo_epi32(x1, Channel(c1, shift))),
                            _mm256_add_epi32(_mm256_mullo_epi32(x2, Channel(c2, shift)),
                                             _mm256_mullo_epi32(x3, Channel(c3, shift))));
}

VADIRO_AVX2 void BilinearRowAvx2(const TColor32* ra, const TColor32* rb, const int32_t* ta,
                                 const int32_t* tb, const int32_t* tw, uint32_t wy, TColor32* out,
                                 int n) {
    const __m256i k256 = _mm256_set1_epi32(256), kHalf = _mm256_set1_epi32(32768);
    const __m256i vwy = _mm256_set1_epi32(int32_t(wy)), vnwy = _mm256_set1_epi32(int32_t(256 - wy));
    const __m256d one = _mm256_set1_pd(1.0);
    const auto* pa = reinterpret_cast<const int*>(ra);
    const auto* pb = reinterpret_cast<const int*>(rb);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ta + i));
        const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tb + i));
        const __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tw + i));
        const __m256i c00 = _mm256_i32gather_epi32(pa, ia, 4);
        const __m256i c10 = _mm256_i32gather_epi32(pa, ib, 4);
        const __m256i c01 = _mm256_i32gather_epi32(pb, ia, 4);
        const __m256i c11 = _mm256_i32gather_epi32(pb, ib, 4);
        const __m256i nwx = _mm256_sub_epi32(k256, wx);
        const __m256i w0 = _mm256_mullo_epi32(nwx, vnwy), w1 = _mm256_mullo_epi32(wx, vnwy),
                      w2 = _mm256_mullo_epi32(nwx, vwy), w3 = _mm256_mullo_epi32(wx, vwy);
        const __m256i a0 = _mm256_srli_epi32(c00, 24), a1 = _mm256_srli_epi32(c10, 24),
                      a2 = _mm256_srli_epi32(c01, 24), a3 = _mm256_srli_epi32(c11, 24);
        const __m256i equal = _mm256_and_si256(
            _mm256_cmpeq_epi32(a0, a1),
            _mm256_and_si256(_mm256_cmpeq_epi32(a0, a2), _mm256_cmpeq_epi32(a0, a3)));
        // Equal alphas (the four pixels alike among them: the weights sum to 65536, so the
        // plain mix gives the pixel back).
        __m256i plain = _mm256_slli_epi32(a0, 24);
        for (int shift = 0; shift < 24; shift += 8) {
            const __m256i mix = _mm256_srli_epi32(
                _mm256_add_epi32(kHalf, Sum4(w0, w1, w2, w3, c00, c10, c01, c11, shift)), 16);
            plain = _mm256_or_si256(plain, _mm256_sllv_epi32(mix, _mm256_set1_epi32(shift)));
        }
        // Alphas that differ.
        const __m256i wa0 = _mm256_mullo_epi32(w0, a0), wa1 = _mm256_mullo_epi32(w1, a1),
                      wa2 = _mm256_mullo_epi32(w2, a2), wa3 = _mm256_mullo_epi32(w3, a3);
        const __m256i sa = _mm256_add_epi32(_mm256_add_epi32(wa0, wa1), _mm256_add_epi32(wa2, wa3));
        const __m256d invLo = _mm256_div_pd(one, UnsignedToDouble(_mm256_castsi256_si128(sa)));
        const __m256d invHi = _mm256_div_pd(one, UnsignedToDouble(_mm256_extracti128_si256(sa, 1)));
        __m256i weighted =
            _mm256_slli_epi32(_mm256_srli_epi32(_mm256_add_epi32(sa, kHalf), 16), 24);
        for (int shift = 0; shift < 24; shift += 8) {
            const __m256i q =
                Quotient(Sum4(wa0, wa1, wa2, wa3, c00, c10, c01, c11, shift), invLo, invHi);
            weighted = _mm256_or_si256(weighted, _mm256_sllv_epi32(q, _mm256_set1_epi32(shift)));
        }
        weighted = _mm256_andnot_si256(_mm256_cmpeq_epi32(sa, _mm256_setzero_si256()), weighted);
        const __m256i result = _mm256_blendv_epi8(weighted, plain, equal);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
    BilinearRowPlain(ra, rb, ta, tb, tw, wy, out, i, n);
}

#endif

} // namespace

void BilinearRow(const TColor32* Above, const TColor32* Below, const int32_t* ColA,
                 const int32_t* ColB, const int32_t* ColW, uint32_t RowW, TColor32* Out, int N) {
#if VADIRO_X86
    if (SimdLevel() == TSimdLevel::AVX2)
        return BilinearRowAvx2(Above, Below, ColA, ColB, ColW, RowW, Out, N);
#endif
    BilinearRowPlain(Above, Below, ColA, ColB, ColW, RowW, Out, 0, N);
}

} // namespace gfx::detail
