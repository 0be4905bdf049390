#include "core/uBitmapHelper.h"

#include <algorithm>
#include <utility>

namespace vadiro {

using namespace gfx;

namespace {
int Clamp255(int v) {
    return std::clamp(v, 0, 255);
}
} // namespace

void SetBright(int& R, int& G, int& B, int bValue) {
    if (bValue == 0) return;
    for (int* c : {&R, &G, &B}) {
        if (bValue > 0)
            *c = *c + (255 - *c) * bValue / 255;
        else
            *c = *c + *c * bValue / 255;
        *c = Clamp255(*c);
    }
}

void SetHueAndSaturation(int& R, int& G, int& B, int hue, int sat) {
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
        H += hue;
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
    Recolour(R, G, B, hValue, sValue * 255 / 100, bValue * 255 / 100);
    DestColor = R + G * 256 + B * 65536;
}

TColor MakeHSBColor(TColor Source, int hValue, int sValue, int bValue) {
    TColor result = 0;
    MakeHSBColor(Source, hValue, sValue, bValue, result);
    return result;
}

void GdipHSBAdjustment(TBitmap32& Bmp, int hValue, int sValue, int bValue) {
    if (hValue == 0 && sValue == 0 && bValue == 0) return;
    const int s = sValue * 255 / 100, b = bValue * 255 / 100;
    TColor32* p = Bmp.Bits();
    const size_t n = size_t(Bmp.Width()) * size_t(Bmp.Height());
    for (size_t i = 0; i < n; ++i) {
        int R = RedComponent(p[i]), G = GreenComponent(p[i]), B = BlueComponent(p[i]);
        Recolour(R, G, B, hValue, s, b);
        p[i] = Color32(uint8_t(R), uint8_t(G), uint8_t(B), AlphaComponent(p[i]));
    }
    Bmp.Changed();
}

} // namespace vadiro
