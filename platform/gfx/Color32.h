// 32-bit colours ($AARRGGBB, straight alpha), platform colours ($00BBGGRR) and the exact
// straight-alpha combine arithmetic every drawing operation of the graphics layer uses.
#pragma once

#include <cstdint>

namespace gfx {

// $AARRGGBB, straight (not premultiplied) alpha; in memory the bytes are B, G, R, A.
using TColor32 = uint32_t;

// Platform colour: $00BBGGRR, or a system colour ($FF0000nn, nn the system colour index),
// or one of the special values clNone and clDefault.
using TColor = int32_t;

inline constexpr TColor clSystemColor = int32_t(0xFF000000u);
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

// System colour indices, as the platform numbers them.
enum : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30,
    COLOR_ENDCOLORS = 30,
};

inline constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
inline constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
inline constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
inline constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
inline constexpr TColor clMenu = clSystemColor | COLOR_MENU;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
inline constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
inline constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
inline constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
inline constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
inline constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
inline constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
inline constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
inline constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
inline constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
inline constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
inline constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
inline constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
inline constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
inline constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
inline constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
inline constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
inline constexpr TColor clMenuHighlight = clSystemColor | COLOR_MENUHILIGHT;
inline constexpr TColor clMenuBar = clSystemColor | COLOR_MENUBAR;

inline constexpr TColor32 clBlack32 = 0xFF000000;
inline constexpr TColor32 clWhite32 = 0xFFFFFFFF;
inline constexpr TColor32 clGray32 = 0xFF7F7F7F;
inline constexpr TColor32 clRed32 = 0xFFFF0000;
inline constexpr TColor32 clLime32 = 0xFF00FF00;
inline constexpr TColor32 clBlue32 = 0xFF0000FF;
inline constexpr TColor32 clTransparent32 = 0x00000000;

constexpr uint8_t AlphaComponent(TColor32 c) {
    return uint8_t(c >> 24);
}
constexpr uint8_t RedComponent(TColor32 c) {
    return uint8_t(c >> 16);
}
constexpr uint8_t GreenComponent(TColor32 c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t BlueComponent(TColor32 c) {
    return uint8_t(c);
}

constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
constexpr TColor32 Gray32(uint8_t intensity, uint8_t a = 255) {
    return Color32(intensity, intensity, intensity, a);
}
constexpr TColor32 SetAlpha(TColor32 c, uint8_t a) {
    return (c & 0x00FFFFFF) | (TColor32(a) << 24);
}

// The $00RRGGBB value of system colour `index` (the platform's default scheme); black for an
// index that names no colour.
uint32_t SysColorRGB(int index);

// A platform colour as an opaque 32-bit colour; system colours are resolved, clNone gives
// the fully transparent clTransparent32.
TColor32 Color32(TColor c);

// The platform colour ($00BBGGRR) of a 32-bit colour; alpha is dropped.
constexpr TColor WinColor(TColor32 c) {
    return TColor(RedComponent(c)) | (TColor(GreenComponent(c)) << 8) |
           (TColor(BlueComponent(c)) << 16);
}

// Resolves a system colour to its $00BBGGRR value; other colours pass unchanged.
TColor ColorToRGB(TColor c);

// x / 255 rounded to nearest, halves away from zero; exact for |x| <= 255 * 255.
constexpr int Div255Round(int x) {
    return (x + (x >= 0 ? 127 : -127)) / 255;
}

// One blend step: all four channels of `dst`, alpha included, move toward those of `src` by
// the fraction weight / 255 (dst + (src - dst) * weight / 255, rounded to nearest). A weight of
// 255 gives src exactly and 0 leaves dst unchanged.
constexpr TColor32 LerpColor32(TColor32 src, TColor32 dst, unsigned weight) {
    if (weight == 0) return dst;
    if (weight >= 255) return src;
    TColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int s = int((src >> shift) & 0xFF);
        int d = int((dst >> shift) & 0xFF);
        result |= TColor32(d + Div255Round((s - d) * int(weight))) << shift;
    }
    return result;
}

// The blend combine: `src` over `dst` by the source alpha scaled by master alpha, moving all
// four channels (this is what a blend-mode draw does to every pixel).
constexpr TColor32 BlendColor32(TColor32 src, TColor32 dst, unsigned masterAlpha = 255) {
    unsigned a = AlphaComponent(src);
    if (masterAlpha < 255) a = unsigned(Div255Round(int(a * masterAlpha)));
    return LerpColor32(src, dst, a);
}

// The merge combine: straight-alpha "over" compositing, the result's alpha being the union of
// both coverages; colours are weighted by their alphas, so a transparent destination takes the
// source's colour unchanged.
TColor32 MergeColor32(TColor32 src, TColor32 dst, unsigned masterAlpha = 255);

// Byte-scaled HSL: hue, saturation and lightness each 0..255, hue 0 red, 85 green, 170 blue
// (a full circle is 256 steps, so hue arithmetic wraps modulo 256).
void RGBtoHSL(TColor32 c, uint8_t& h, uint8_t& s, uint8_t& l);
// The colour of byte-scaled HSL values, with alpha `a`.
TColor32 HSLtoRGB(uint8_t h, uint8_t s, uint8_t l, uint8_t a = 255);

} // namespace gfx
