// Whole-picture operations on 32-bit skin images.
#pragma once

#include "platform/gfx/Bitmap32.h"

namespace vadiro {

// Shifts every pixel with alpha above 0 in byte-scaled HSL: hue by dH (wrapping at 256),
// saturation up by dS or, for dS <= 0, scaled by (100 + dS) percent, lightness by dL. Alpha and
// fully transparent pixels are kept; nothing changes when all three are 0.
void ApplyHSL(gfx::TBitmap32& Bitmap, int dH, int dS, int dL);

// Draw the image translucently: blend draw mode with master alpha Alpha, for 0 <= Alpha <= 255;
// other values change nothing.
void ApplyAlpha(gfx::TBitmap32& Bitmap, int Alpha);

// The mean red, green and blue of all pixels (alpha ignored) as a platform colour; black for
// an empty image.
gfx::TColor GetAverageColor(const gfx::TBitmap32& Bitmap);

} // namespace vadiro
