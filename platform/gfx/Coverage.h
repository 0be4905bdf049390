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

// Combines `color` into `dest` through `mask`, whose top-left pixel lies on (x, y) of dest.
// Every pixel takes the colour with its alpha scaled by the coverage (rounded to nearest) and
// combined by dest's combine mode, as FillRectT does: cmBlend moves all four channels toward
// the colour, cmMerge composites over. Full coverage of an opaque colour therefore writes the
// colour exactly in both modes, and zero coverage leaves a pixel untouched. Clipped to dest;
// announces one change when anything was in reach.
void FillCoverage(TBitmap32& dest, int x, int y, const TCoverageView& mask, TColor32 color);

} // namespace gfx
