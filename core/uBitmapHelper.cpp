#include "core/uBitmapHelper.h"

#include "core/uKvFormSkinVar.h"
#include "core/uKvGr32Lib.h"
#include "core/uKvRecolourCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace vadiro {

using namespace gfx;

namespace {
int Clamp255(int v) {
    return std::clamp(v, 0, 255);
}

// A hue shift within one turn either way; beyond it, what is left over after whole turns (a
// turn added once wraps the hue once, as the recolouring expects).
int SaneHue(int hue) {
    return hue < -kHSBMaxHue || hue > kHSBMaxHue ? hue % kHSBMaxHue : hue;
}

// The colour of the shifted hue H (degrees, one turn either way at most) at the pixel's
// saturation S and lightness L: the two extreme channels keep their values and the middle one
// follows the hue within its sixty-degree sector.
void PlaceHue(int H, int S, int L, int Max, int Min, int& R, int& G, int& B) {
    if (H < 0)
        H += 360;
    else if (H > 360)
        H -= 360;
    const int Sector = H / 60;
    int F = H % 60;
    if (Sector % 2 != 0) F = 60 - F;
    F = (F * 255 + 30) / 60;
    int M = F - (F - 128) * (255 - S) / 255;
    const int Lum = L - 128;
    if (Lum > 0)
        M = M + ((255 - M) * Lum + 64) / 128;
    else if (Lum < 0)
        M = M + M * Lum / 128;
    M = Clamp255(M);
    switch (Sector) {
    case 1:
        R = M, G = Max, B = Min;
        break;
    case 2:
        R = Min, G = Max, B = M;
        break;
    case 3:
        R = Min, G = M, B = Max;
        break;
    case 4:
        R = M, G = Min, B = Max;
        break;
    case 5:
        R = Max, G = Min, B = M;
        break;
    default:
        R = Max, G = M, B = Min;
        break;
    }
}

// A saturation or brightness change in percent, limited to its range and scaled to -255..255.
int ScaledPercent(int value) {
    return std::clamp(value, -kHSBMaxPercent, kHSBMaxPercent) * 255 / 100;
}
} // namespace

void SetBright(int& R, int& G, int& B, int bValue) {
    if (bValue == 0) return;
    // Beyond 255 either way every channel already reaches white or black.
    bValue = std::clamp(bValue, -255, 255);
    for (int* c : {&R, &G, &B}) {
        if (bValue > 0)
            *c = *c + (255 - *c) * bValue / 255;
        else
            *c = *c + *c * bValue / 255;
        *c = Clamp255(*c);
    }
}

void SetHueAndSaturation(int& R, int& G, int& B, int hue, int sat) {
    hue = SaneHue(hue);
    sat = std::clamp(sat, -255, 255);
    int Max = R, Mid = G, Min = B;
    if (Max < Mid) std::swap(Max, Mid);
    if (Max < Min) std::swap(Max, Min);
    if (Min > Mid) std::swap(Min, Mid);
    const int Delta = Max - Min;
    if (Delta == 0) return;
    const int Sum = Max + Min;
    const int L = Sum / 2;
    const int S = L < 128 ? Delta * 255 / Sum : Delta * 255 / (510 - Sum);

    if (hue != 0) {
        int H;
        if (R == Max)
            H = (G - B) * 60 / Delta;
        else if (G == Max)
            H = (B - R) * 60 / Delta + 120;
        else
            H = (R - G) * 60 / Delta + 240;
        PlaceHue(H + hue, S, L, Max, Min, R, G, B);
    }

    if (sat != 0) {
        if (sat > 0) {
            // S is at least 1 for any non-gray pixel, so D is never 0.
            const int D = sat + S >= 255 ? S : 255 - sat;
            sat = 65025 / D - 255;
        }
        for (int* c : {&R, &G, &B})
            *c = Clamp255(*c + (*c - L) * sat / 255);
    }
}

namespace {
// The recolouring sequence shared by a single colour and every pixel of a picture.
void Recolour(int& R, int& G, int& B, int h, int s, int b) {
    if (s > 0 && b != 0) SetBright(R, G, B, b);
    SetHueAndSaturation(R, G, B, h, s);
    if (s <= 0 && b != 0) SetBright(R, G, B, b);
}
} // namespace

void MakeHSBColor(TColor Source, int hValue, int sValue, int bValue, TColor& DestColor) {
    const uint32_t rgb = uint32_t(ColorToRGB(Source));
    int R = int(rgb & 0xFF), G = int((rgb >> 8) & 0xFF), B = int((rgb >> 16) & 0xFF);
    Recolour(R, G, B, SaneHue(hValue), ScaledPercent(sValue), ScaledPercent(bValue));
    DestColor = R + G * 256 + B * 65536;
}

TColor MakeHSBColor(TColor Source, int hValue, int sValue, int bValue) {
    TColor result = 0;
    MakeHSBColor(Source, hValue, sValue, bValue, result);
    return result;
}

namespace {

// The saturation SetHueAndSaturation works with, for every largest and smallest channel
// (max << 8 | min, max > min), by its own formula.
const std::vector<uint8_t>& HSBSaturationTable() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(65536, 0);
        for (int mx = 1; mx < 256; ++mx)
            for (int mn = 0; mn < mx; ++mn) {
                const int delta = mx - mn, sum = mx + mn;
                t[size_t(mx << 8 | mn)] =
                    uint8_t(sum / 2 < 128 ? delta * 255 / sum : delta * 255 / (510 - sum));
            }
        return t;
    }();
    return table;
}

// Recolour (brightness, hue and saturation) for many pixels: the same integer steps, with the
// divisions by variable amounts taken from tables made once per picture (brightness of every
// channel value, the saturation factor of every saturation) or once for all (the saturation of
// every largest and smallest channel), and the hue's division by the channel spread done by
// multiplication (SmallQuotient).
class THSBShift {
public:
    THSBShift(int h, int s, int b)
        : FSatOf(HSBSaturationTable()), FHue(SaneHue(h)), FSat(std::clamp(s, -255, 255)),
          FBrightFirst(s > 0 && b != 0), FBrightAfter(s <= 0 && b != 0) {
        for (int v = 0; v < 256; ++v) {
            int R = v, G = v, B = v;
            SetBright(R, G, B, b);
            FBrightened[size_t(v)] = uint8_t(R);
            // S is at least 1 for any pixel with a spread, so D is never 0 where it is used.
            if (FSat > 0 && v > 0) {
                const int D = FSat + v >= 255 ? v : 255 - FSat;
                FSatFactor[size_t(v)] = 65025 / D - 255;
            } else {
                FSatFactor[size_t(v)] = FSat;
            }
        }
    }

    TColor32 operator()(TColor32 rgb) const {
        int R = int(RedComponent(rgb)), G = int(GreenComponent(rgb)), B = int(BlueComponent(rgb));
        if (FBrightFirst) Brighten(R, G, B);
        HueAndSaturation(R, G, B);
        if (FBrightAfter) Brighten(R, G, B);
        return Color32(uint8_t(R), uint8_t(G), uint8_t(B), 0);
    }

private:
    void Brighten(int& R, int& G, int& B) const {
        R = FBrightened[size_t(R)];
        G = FBrightened[size_t(G)];
        B = FBrightened[size_t(B)];
    }

    // SetHueAndSaturation, step for step.
    void HueAndSaturation(int& R, int& G, int& B) const {
        const int Max = std::max({R, G, B}), Min = std::min({R, G, B});
        const int Delta = Max - Min;
        if (Delta == 0) return;
        const int L = (Max + Min) / 2;
        const int S = FSatOf[size_t(Max << 8 | Min)];
        if (FHue != 0) {
            // The difference times 60 over Delta, rounded toward zero as C divides.
            const auto sixtieths = [&](int diff) {
                const int q = int(SmallQuotient(uint32_t(std::abs(diff) * 60), uint32_t(Delta)));
                return diff < 0 ? -q : q;
            };
            int H;
            if (R == Max)
                H = sixtieths(G - B);
            else if (G == Max)
                H = sixtieths(B - R) + 120;
            else
                H = sixtieths(R - G) + 240;
            PlaceHue(H + FHue, S, L, Max, Min, R, G, B);
        }
        if (FSat != 0) {
            const int sat = FSatFactor[size_t(S)];
            R = Clamp255(R + (R - L) * sat / 255);
            G = Clamp255(G + (G - L) * sat / 255);
            B = Clamp255(B + (B - L) * sat / 255);
        }
    }

    const std::vector<uint8_t>& FSatOf;
    int FHue, FSat;
    bool FBrightFirst, FBrightAfter;
    std::array<uint8_t, 256> FBrightened{};
    std::array<int, 256> FSatFactor{};
};

} // namespace

void GdipHSBAdjustment(TBitmap32& Bmp, int hValue, int sValue, int bValue) {
    if (hValue == 0 && sValue == 0 && bValue == 0) return;
    const THSBShift recolour(SaneHue(hValue), ScaledPercent(sValue), ScaledPercent(bValue));
    RecolourPixels(Bmp.Bits(), size_t(Bmp.Width()) * size_t(Bmp.Height()), recolour,
                   [](TColor32) { return false; });
    Bmp.Changed();
}

namespace {

// Blends the w x h block at (sx, sy) of `src` over (dx, dy) of `dst` at a constant opacity.
void BlendBlock(win::HDC dst, int dx, int dy, win::HDC src, int sx, int sy, int w, int h,
                int opacity) {
    win::BLENDFUNCTION bf;
    bf.SourceConstantAlpha = uint8_t(std::clamp(opacity, 0, 255));
    win::AlphaBlend(dst, dx, dy, w, h, src, sx, sy, w, h, bf);
}

// Rounds to nearest, halves to even.
int RoundEven(double v) {
    return int(std::nearbyint(v));
}

} // namespace

void FillSolidRect(win::HDC DC, int x, int y, int cx, int cy, TColor clr) {
    const gfx::TRect r = gfx::Bounds(x, y, cx, cy);
    win::HBRUSH brush = win::CreateSolidBrush(ColorToRGB(clr));
    win::FillRect(DC, &r, brush);
    win::DeleteObject(brush);
}

void DrawBKImageCross(win::HDC dc, win::HDC dcTemp, int nWidth, int nHeight, TColor clrCustomBK) {
    const int E = m_nOverRegio, x0 = nWidth - E, y0 = nHeight - E;
    FillSolidRect(dc, x0, y0, E, E, clrCustomBK);
    for (int j = 0; j < E; ++j)
        for (int i = 0; i < E; ++i) {
            const double d = std::min(std::sqrt(double(i * i + j * j)), 99.0);
            BlendBlock(dc, x0 + i, y0 + j, dcTemp, x0 + i, y0 + j, 1, 1,
                       255 - RoundEven(d / 100 * 100 * 2.55));
        }
}

void DrawVerticalTransition(win::HDC dcDes, win::HDC dcSrc, const gfx::TRect& rc,
                            int nBeginTransparent, int nEndTransparent) {
    const int h = rc.Height();
    if (h <= 0 || rc.Width() <= 0) return;
    const int a = (100 - std::max(nBeginTransparent, nEndTransparent)) * 255 / 100;
    const int b = 255 - std::min(nBeginTransparent, nEndTransparent) * 255 / 100;
    const double step = double(b - a) / h;
    for (int c = 0; c < h; ++c) {
        const int opacity =
            nEndTransparent > nBeginTransparent ? b - RoundEven(c * step) : a + RoundEven(c * step);
        BlendBlock(dcDes, rc.Left, rc.Top + c, dcSrc, rc.Left, rc.Top + c, rc.Width(), 1, opacity);
    }
}

void MakeBmp(vcl::TBitmap& Bmp, TColor& AverageColor, TSmoothSides /*Sides*/) {
    Bmp.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    const int W = Bmp.Width(), H = Bmp.Height(), E = m_nOverRegio;
    gfx::TBitmap32 picture;
    Bmp.AssignTo(picture);
    AverageColor = GetAverageColor(picture);
    if (W <= 0 || H <= 0) return;

    vcl::TBitmap out(W, H);
    win::HDC src = Bmp.Canvas()->Handle();
    win::HDC dst = out.Canvas()->Handle();
    if (W > E && H > E) win::BitBlt(dst, 0, 0, W - E, H - E, src, 0, 0, win::SRCCOPY);
    FillSolidRect(dst, W - E, 0, E, H - E, AverageColor);
    FillSolidRect(dst, 0, H - E, W - E, E, AverageColor);
    // The right band, column by column.
    for (int i = 0; i < E; ++i)
        if (H - E > 0)
            BlendBlock(dst, W - E + i, 0, src, W - E + i, 0, 1, H - E, 255 - RoundEven(i * 2.55));
    DrawBKImageCross(dst, src, W, H, AverageColor);
    DrawVerticalTransition(dst, src, gfx::Rect(0, H - E, W - E, H), 0, 100);
    Bmp.Assign(&out);
}

void ColorBlend(win::HDC ACanvas, const gfx::TRect& ARect, TColor ABlendColor, int ABlendValue) {
    const int w = ARect.Width(), h = ARect.Height();
    if (w <= 0 || h <= 0) return;
    gfx::TBitmap32 surface(w, h);
    surface.Clear(Color32(ColorToRGB(ABlendColor)));
    win::HDC memory = win::CreateBitmapDC(&surface);
    BlendBlock(ACanvas, ARect.Left, ARect.Top, memory, 0, 0, w, h, ABlendValue);
    win::DeleteDC(memory);
}

} // namespace vadiro
