// Putting a colour onto a 32-bit image through an 8-bit coverage mask: the last step of every
// antialiased shape, whatever rasterised it.
#pragma once

#include "platform/gfx/Bitmap32.h"

#include <cstddef>
#include <cstdint>

namespace gfx {

// A read-only view of an 8-bit coverage mask: Width x Height bytes, 0 for a pixel the shape
// misses and 255 for one it covers entirely, rows Stride bytes apart.
struct TCoverageView {
    const uint8_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    std::ptrdiff_t Stride = 0;

    uint8_t At(int x, int y) const { return Bits[std::ptrdiff_t(y) * Stride + x]; }
};

// `color` at coverage `cov` (0..255, already including the colour's own alpha) composited over
// `dst`: exactly MergeColor32(SetAlpha(color, cov), dst), with the two common cases worked out
// inline: a transparent destination takes the colour at the coverage's alpha; on an opaque one
// the merge is the blend d + (s - d) * cov / 255 rounded to nearest, alpha staying 255,
// computed for red and blue together ((t + (t >> 8)) >> 8 with t = x + 128 is x / 255 rounded,
// for x <= 65025).
inline TColor32 MergeCoverage(TColor32 color, unsigned cov, TColor32 dst) {
    const unsigned da = AlphaComponent(dst);
    if (cov >= 255 || da == 0) return SetAlpha(color, uint8_t(cov));
    if (da < 255) return MergeColor32(SetAlpha(color, uint8_t(cov)), dst);
    const unsigned inv = 255 - cov;
    uint32_t rb = (color & 0xFF00FFu) * cov + (dst & 0xFF00FFu) * inv + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = ((color >> 8) & 0xFFu) * cov + ((dst >> 8) & 0xFFu) * inv + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    return 0xFF000000u | rb | (g << 8);
}

// Composites `color` over `dest` through `mask`, whose top-left pixel lies on (x, y) of dest.
// Every pixel takes the colour with its alpha scaled by the coverage (rounded to nearest) and
// merged over what is there (MergeCoverage), whatever dest's combine mode: antialiased shapes
// and text are drawn content, and must keep their colour and their alpha on transparent
// buffers as on opaque ones. Full coverage of an opaque colour writes the colour exactly, and
// zero coverage leaves a pixel untouched. Clipped to dest; announces one change when anything
// was in reach.
void FillCoverage(TBitmap32& dest, int x, int y, const TCoverageView& mask, TColor32 color);

} // namespace gfx
