#include "core/uKvGr32Lib.h"

#include <algorithm>

namespace vadiro {

using namespace gfx;

void ApplyHSL(TBitmap32& Bitmap, int dH, int dS, int dL) {
    if (dH == 0 && dS == 0 && dL == 0) return;
    TColor32* p = Bitmap.Bits();
    const size_t n = size_t(Bitmap.Width()) * size_t(Bitmap.Height());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t a = AlphaComponent(p[i]);
        if (a == 0) continue;
        uint8_t h, s, l;
        RGBtoHSL(p[i], h, s, l);
        const int hue = (int(h) + dH) & 0xFF; // modulo 256, also for negative shifts
        const int sat = dS > 0 ? s + dS : s + s * dS / 100;
        const int lum = l + dL;
        p[i] = HSLtoRGB(uint8_t(hue), uint8_t(std::clamp(sat, 0, 255)),
                        uint8_t(std::clamp(lum, 0, 255)), a);
    }
    Bitmap.Changed();
}

void ApplyAlpha(TBitmap32& Bitmap, int Alpha) {
    if (Alpha < 0 || Alpha > 255) return;
    Bitmap.BeginUpdate();
    Bitmap.SetDrawMode(TDrawMode::dmBlend);
    Bitmap.SetMasterAlpha(uint8_t(Alpha));
    Bitmap.EndUpdate();
}

TColor GetAverageColor(const TBitmap32& Bitmap) {
    // 64-bit sums: 32 bits overflow from about 16 million white pixels on.
    uint64_t r = 0, g = 0, b = 0;
    const TColor32* p = Bitmap.Bits();
    const uint64_t n = uint64_t(Bitmap.Width()) * uint64_t(Bitmap.Height());
    for (uint64_t i = 0; i < n; ++i) {
        r += RedComponent(p[i]);
        g += GreenComponent(p[i]);
        b += BlueComponent(p[i]);
    }
    const uint64_t count = std::max<uint64_t>(n, 1);
    return TColor(r / count) | TColor((g / count) << 8) | TColor((b / count) << 16);
}

} // namespace vadiro
