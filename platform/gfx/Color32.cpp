#include "platform/gfx/Color32.h"

#include <array>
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

} // namespace gfx
