// Recolouring a picture pixel by pixel through a function of the colour alone, worked out once
// per distinct colour: skin images hold few colours, in runs, and the colour functions (hue,
// saturation and lightness round trips in floating point) cost far more than a look-up.
#pragma once

#include "platform/gfx/Color32.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vadiro {

// Exact quotients of small numbers by small divisors without a division instruction:
// floor(x / d) = (x * ceil(2^40 / d)) >> 40 for x < 2^17 and 1 <= d <= 510, as the rounding up
// adds less than x / 2^40 < 1 / d, too little to reach the next whole number.
inline uint32_t SmallQuotient(uint32_t x, uint32_t d) {
    static const std::array<uint64_t, 511> reciprocals = [] {
        std::array<uint64_t, 511> t{};
        for (uint64_t m = 1; m < t.size(); ++m)
            t[m] = ((uint64_t(1) << 40) + m - 1) / m;
        return t;
    }();
    return uint32_t((uint64_t(x) * reciprocals[d]) >> 40);
}

// Replaces the colour (not the alpha) of each of the N pixels at P with Recolour(rgb), where
// rgb is the pixel's colour with alpha 0 and Recolour returns a colour of the same form.
// Pixels for which Skip(pixel) holds stay as they are. Recolour must depend on rgb only.
template <class F, class S>
void RecolourPixels(gfx::TColor32* P, size_t N, const F& Recolour, const S& Skip) {
    // A direct-mapped table of colours seen: the key carries a mark bit, so the empty entry
    // (0) matches no colour.
    const size_t entries = std::clamp<size_t>(std::bit_ceil(N / 8 + 1), 64, 16384);
    std::vector<uint64_t> seen(entries, 0);
    const unsigned shift = 32 - unsigned(std::countr_zero(entries));
    uint32_t lastIn = 0xFFFFFFFFu, lastOut = 0;
    for (size_t i = 0; i < N; ++i) {
        const gfx::TColor32 c = P[i];
        if (Skip(c)) continue;
        const uint32_t rgb = c & 0x00FFFFFFu;
        if (rgb != lastIn) {
            uint64_t& slot = seen[size_t((rgb * 2654435761u) >> shift)];
            if (uint32_t(slot >> 32) == (rgb | 0x01000000u)) {
                lastOut = uint32_t(slot);
            } else {
                lastOut = Recolour(rgb) & 0x00FFFFFFu;
                slot = uint64_t(rgb | 0x01000000u) << 32 | lastOut;
            }
            lastIn = rgb;
        }
        P[i] = (c & 0xFF000000u) | lastOut;
    }
}

} // namespace vadiro
