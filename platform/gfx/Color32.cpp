#include "platform/gfx/Color32.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace gfx {

namespace {
// The platform's default colour scheme, $00RRGGBB by system colour index.
constexpr std::array<uint32_t, COLOR_ENDCOLORS + 1> kSysColors = {
    0xC8C8C8, // scroll bar
    0x000000, // desktop
    0x99B4D1, // active caption
    0xBFCDDB, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xF4F7FC, // inactive border
    0xABABAB, // application workspace
    0x0078D7, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // gray text
    0x000000, // button text
    0x000000, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3D dark shadow
    0xE3E3E3, // 3D light
    0x000000, // info text
    0xFFFFE1, // info background
    0x000000, // (unused index)
    0x0066CC, // hot-tracked item
    0xB9D1EA, // gradient of the active caption
    0xD7E4F2, // gradient of the inactive caption
    0x3399FF, // menu highlight
    0xF0F0F0, // menu bar
};
} // namespace

uint32_t SysColorRGB(int index) {
    if (index < 0 || index > COLOR_ENDCOLORS) return 0;
    return kSysColors[std::size_t(index)];
}

TColor ColorToRGB(TColor c) {
    if ((uint32_t(c) & 0xFF000000u) == uint32_t(clSystemColor)) {
        uint32_t rgb = SysColorRGB(int(uint32_t(c) & 0xFF));
        return TColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
    return c;
}

TColor32 Color32(TColor c) {
    if (c == clNone) return clTransparent32;
    uint32_t bgr = uint32_t(ColorToRGB(c));
    return Color32(uint8_t(bgr), uint8_t(bgr >> 8), uint8_t(bgr >> 16));
}

TColor32 MergeColor32(TColor32 src, TColor32 dst, unsigned masterAlpha) {
    unsigned sa = AlphaComponent(src);
    if (masterAlpha < 255) sa = unsigned(Div255Round(int(sa * masterAlpha)));
    if (sa == 0) return dst;
    unsigned da = AlphaComponent(dst);
    if (sa == 255 || da == 0) return SetAlpha(src, uint8_t(sa));
    // Destination weight in 1/255^2 units; the result alpha in 1/255 units.
    unsigned dw = da * (255 - sa);
    unsigned ra255 = sa * 255 + dw; // result alpha times 255
    TColor32 result = TColor32((ra255 + 127) / 255) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned s = (src >> shift) & 0xFF;
        unsigned d = (dst >> shift) & 0xFF;
        unsigned c = (s * sa * 255 + d * dw + ra255 / 2) / ra255;
        result |= TColor32(c) << shift;
    }
    return result;
}

void RGBtoHSL(TColor32 c, uint8_t& h, uint8_t& s, uint8_t& l) {
    const double r = RedComponent(c) / 255.0, g = GreenComponent(c) / 255.0,
                 b = BlueComponent(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double lf = (mx + mn) / 2;
    l = uint8_t(std::lround(lf * 255));
    const double d = mx - mn;
    if (d <= 0) {
        h = s = 0;
        return;
    }
    const double sf = lf <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h6 = mx == r ? (g - b) / d : mx == g ? 2 + (b - r) / d : 4 + (r - g) / d;
    if (h6 < 0) h6 += 6;
    // Sixths of the circle scaled so that green and blue fall on 85 and 170.
    h = uint8_t(std::lround(h6 * 255 / 6) & 0xFF);
    s = uint8_t(std::lround(sf * 255));
}

namespace {
double HueToChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}
} // namespace

TColor32 HSLtoRGB(uint8_t h, uint8_t s, uint8_t l, uint8_t a) {
    const double hf = h / 255.0, sf = s / 255.0, lf = l / 255.0;
    if (s == 0) return Color32(l, l, l, a);
    const double q = lf < 0.5 ? lf * (1 + sf) : lf + sf - lf * sf;
    const double p = 2 * lf - q;
    auto ch = [&](double t) {
        return uint8_t(std::clamp(std::lround(HueToChannel(p, q, t) * 255), 0L, 255L));
    };
    return Color32(ch(hf + 1.0 / 3), ch(hf), ch(hf - 1.0 / 3), a);
}

} // namespace gfx
