#include "core/uKvGr32Lib.h"

#include "core/uGR32_Png.h"
#include "core/uKvRecolourCache.h"
#include "platform/gfx/Transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace vadiro {

using namespace gfx;

namespace {

// Byte-scaled lightness and saturation of every colour, indexed by its largest and smallest
// channel (max << 8 | min): the two depend on nothing else, and come from RGBtoHSL itself.
const std::vector<uint16_t>& LightSatTable() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536, 0);
        for (int mx = 0; mx < 256; ++mx)
            for (int mn = 0; mn <= mx; ++mn) {
                uint8_t h, s, l;
                RGBtoHSL(Color32(uint8_t(mx), uint8_t(mn), uint8_t(mn)), h, s, l);
                t[size_t(mx << 8 | mn)] = uint16_t(l | s << 8);
            }
        return t;
    }();
    return table;
}

// ApplyHSL's shift of one colour in integers, giving exactly what the floating-point round
// trip RGBtoHSL, shift, HSLtoRGB gives.
//
// Hue: the byte hue is round(85 * x / (2 d)) with d = max - min and x the channel difference
// plus the sector's offset times d; rounding is correct whatever the floating-point error,
// except on a tie (85 x an odd multiple of d), where the floating-point result is taken as it
// is. Lightness and saturation come from a table (LightSatTable).
//
// Back to RGB: with l and s the shifted bytes, Q = 65025 q = l (255 + s) below half lightness,
// else 255 (l + s) - l s, and P = 65025 p = 510 l - Q. Each channel is p + (q - p) w, w being
// a piecewise linear weight of the channel's hue u (in 1/255 turns) that is a whole number of
// 1/255ths: 255 times the channel is (255 P + B(u) (Q - P)) / 65025 with B(u) = 6 u, 255,
// 6 (170 - u) or 0. The odd denominator leaves no ties for the rounding, and at the one
// boundary the floating-point comparison can take either way (u = 170) both sides agree.
class THSLShift {
public:
    THSLShift(int hueShift, int dS, int satShift, int lumShift)
        : FLightSat(LightSatTable()), FHueShift(hueShift) {
        for (int v = 0; v < 256; ++v) {
            const int sat = dS > 0 ? v + satShift : v + v * satShift / 100;
            FSat[size_t(v)] = uint8_t(std::clamp(sat, 0, 255));
            FLum[size_t(v)] = uint8_t(std::clamp(v + lumShift, 0, 255));
        }
        const auto weight = [](int u) {
            if (u < 0) u += 255;
            if (u > 255) u -= 255;
            if (u <= 42) return 6 * u;
            if (u <= 127) return 255;
            if (u < 170) return 6 * (170 - u);
            return 0;
        };
        for (int h = 0; h < 256; ++h)
            FWeights[size_t(h)] = {uint32_t(weight(h + 85)), uint32_t(weight(h)),
                                   uint32_t(weight(h - 85))};
    }

    TColor32 operator()(TColor32 rgb) const {
        const int r = int(RedComponent(rgb)), g = int(GreenComponent(rgb)),
                  b = int(BlueComponent(rgb));
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        const int d = mx - mn;
        const unsigned ls = FLightSat[size_t(mx << 8 | mn)];
        int h = 0;
        if (d != 0) {
            int x;
            if (mx == r)
                x = g - b + (g < b ? 6 * d : 0);
            else if (mx == g)
                x = b - r + 2 * d;
            else
                x = r - g + 4 * d;
            const uint32_t X = uint32_t(85 * x), m = uint32_t(2 * d);
            const uint32_t q = SmallQuotient(X, m);
            const uint32_t rem = X - q * m;
            if (rem == uint32_t(d)) {
                uint8_t hh, ss, ll;
                RGBtoHSL(rgb, hh, ss, ll);
                h = hh;
            } else {
                h = int(q + (rem > uint32_t(d)));
            }
        }
        const uint32_t l = FLum[ls & 0xFF], s = FSat[ls >> 8];
        const uint32_t Q = l < 128 ? l * (255 + s) : 255 * (l + s) - l * s;
        const uint32_t P = 510 * l - Q;
        const uint32_t base = 255 * P + 32512, D = Q - P;
        const auto& w = FWeights[size_t((h + FHueShift) & 0xFF)];
        return Color32(uint8_t((base + w[0] * D) / 65025), uint8_t((base + w[1] * D) / 65025),
                       uint8_t((base + w[2] * D) / 65025), 0);
    }

private:
    const std::vector<uint16_t>& FLightSat;
    int FHueShift;
    std::array<uint8_t, 256> FSat{}, FLum{};
    std::array<std::array<uint32_t, 3>, 256> FWeights{};
};

} // namespace

void ApplyHSL(TBitmap32& Bitmap, int dH, int dS, int dL) {
    if (dH == 0 && dS == 0 && dL == 0) return;
    // Modulo 256, also for negative shifts. The shifts may come from a settings file: taken to
    // where they saturate (-100 percent leaves no saturation, 255 reaches either end) they
    // give the same result and cannot overflow.
    const int hueShift = dH & 0xFF;
    const int satShift = dS > 0 ? std::min(dS, 255) : std::max(dS, -100);
    const int lumShift = std::clamp(dL, -255, 255);
    const THSLShift recolour(hueShift, dS, satShift, lumShift);
    // Clear pixels keep their colour.
    RecolourPixels(Bitmap.Bits(), size_t(Bitmap.Width()) * size_t(Bitmap.Height()), recolour,
                   [](TColor32 c) { return AlphaComponent(c) == 0; });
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

// --- Cutting frames and pieces ---

namespace {

// A fresh image with Src's draw settings holding the r part of Src, copied by the eight-pass
// transfer.
std::unique_ptr<TVaDiroImage> CutPiece(const TBitmap32& Src, const TRect& r) {
    auto img = std::make_unique<TVaDiroImage>();
    img->CopyDrawSettings(Src);
    img->SetSize(r.Width(), r.Height());
    TAffineTransformation t;
    t.SrcRect = r;
    t.Translate(-r.Left, -r.Top);
    EightPassTransfer(*img, Src, t);
    return img;
}

void CutFrames(const TBitmap32* Src, int Count, bool Vertical, TDynVaDiroImage& Result) {
    Result.clear();
    // A count of 0 would divide by zero.
    if (!Src || Count <= 0) return;
    const int fw = Vertical ? Src->Width() : Src->Width() / Count;
    const int fh = Vertical ? Src->Height() / Count : Src->Height();
    // Frames less than a pixel across are all empty, but callers pick frames by state index,
    // so they still get Count of them; only as many as kMaxEmptyFrames, since the count may
    // come from a form file and every frame is an object of its own.
    const bool empty = fw <= 0 || fh <= 0;
    const int n = empty ? std::min(Count, kMaxEmptyFrames) : Count;
    Result.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (empty) {
            Result.push_back(std::make_unique<TVaDiroImage>());
            Result.back()->CopyDrawSettings(*Src);
        } else {
            Result.push_back(
                CutPiece(*Src, Vertical ? Bounds(0, i * fh, fw, fh) : Bounds(i * fw, 0, fw, fh)));
        }
    }
}

} // namespace

void SpliteImg(const TBitmap32* Src, int Count, TDynVaDiroImage& Result) {
    CutFrames(Src, Count, false, Result);
}

void SpliteVertImg(const TBitmap32* Src, int Count, TDynVaDiroImage& Result) {
    CutFrames(Src, Count, true, Result);
}

void SpliteHorz3Img(const TBitmap32* Src, int LeftRightSize, TDynVaDiroImage& Result) {
    if (!Src || LeftRightSize <= 0 || LeftRightSize >= Src->Width() / 3) {
        SpliteImg(Src, 3, Result);
        return;
    }
    Result.clear();
    const int w = Src->Width(), h = Src->Height();
    Result.push_back(CutPiece(*Src, {0, 0, LeftRightSize, h}));
    Result.push_back(CutPiece(*Src, {LeftRightSize, 0, w - LeftRightSize, h}));
    Result.push_back(CutPiece(*Src, {w - LeftRightSize, 0, w, h}));
}

std::unique_ptr<TVaDiroImage> SpliteImgCenterPart(const TBitmap32* Src, int h, int w) {
    if (!Src) return nullptr;
    auto img = std::make_unique<TVaDiroImage>();
    // In 64 bits: a height near INT_MIN (read from a form) overflows the difference.
    const int64_t c = (int64_t(Src->Height()) - h) / 2;
    if (h <= 0 || c + h > Src->Height() || w <= 0 || w > Src->Width()) {
        img->Assign(*Src);
        return img;
    }
    img->CopyDrawSettings(*Src);
    img->SetSize(w, h);
    img->Draw(0, 0, {0, int(c), w, int(c + h)}, *Src);
    return img;
}

// --- Nine-block and three-slice stretches ---

void DrawBitmapCapInsets(const TBitmap32& SrcBitmap, TBitmap32& DestBitmap,
                         const TRect& CapInsetsRect, bool Blend) {
    if (SrcBitmap.Empty() || DestBitmap.Empty()) return;
    // Insets far outside any image would overflow the piece arithmetic below.
    constexpr int kFar = 1 << 29;
    const TRect& c = CapInsetsRect;
    for (int v : {c.Left, c.Top, c.Right, c.Bottom})
        if (v < -kFar || v > kFar) return;
    const int sw = SrcBitmap.Width(), sh = SrcBitmap.Height();
    const int dw = DestBitmap.Width(), dh = DestBitmap.Height();
    const int L = c.Left, T = c.Top, R = c.Right, B = c.Bottom;
    const int dR = dw - (sw - R), dB = dh - (sh - B);

    struct TPiece {
        TRect Src, Dst;
        bool Tiled; // the top and bottom edges, without Blend
    };
    const TPiece pieces[9] = {
        {{L, T, R, B}, {L, T, dR, dB}, false},     // centre
        {{0, T, L, B}, {0, T, L, dB}, false},      // left edge
        {{L, 0, R, T}, {L, 0, dR, T}, true},       // top edge
        {{R, T, sw, B}, {dR, T, dw, dB}, false},   // right edge
        {{L, B, R, sh}, {L, dB, dR, dh}, true},    // bottom edge
        {{0, 0, L, T}, {0, 0, L, T}, false},       // top-left corner
        {{R, 0, sw, T}, {dR, 0, dw, T}, false},    // top-right corner
        {{0, B, L, sh}, {0, dB, L, dh}, false},    // bottom-left corner
        {{R, B, sw, sh}, {dR, dB, dw, dh}, false}, // bottom-right corner
    };
    DestBitmap.BeginUpdate();
    for (const TPiece& p : pieces) {
        if (p.Src.IsEmpty() || p.Dst.IsEmpty()) continue;
        if (Blend)
            StretchCopy(DestBitmap, p.Dst, SrcBitmap, p.Src);
        else if (p.Tiled)
            TileBitmap(SrcBitmap, DestBitmap, p.Src, p.Dst);
        else
            DestBitmap.Draw(p.Dst, p.Src, SrcBitmap);
    }
    DestBitmap.EndUpdate();
}

void StretchBitmap(const TBitmap32& Src, TBitmap32& Dest, bool Blend) {
    const int w3 = std::max(Src.Width() / 3, 1), h3 = std::max(Src.Height() / 3, 1);
    TRect insets{w3, h3, 2 * w3, 2 * h3};
    if (Src.Width() == Dest.Width()) insets = {0, h3, 0, 2 * h3};
    if (Src.Height() == Dest.Height()) insets = {w3, 0, 2 * w3, 0};
    DrawBitmapCapInsets(Src, Dest, insets, Blend);
}

std::unique_ptr<TVaDiroImage> ResizeImg(const TBitmap32* Src, int Width, int Height) {
    if (!Src) return nullptr;
    auto img = std::make_unique<TVaDiroImage>();
    img->CopyDrawSettings(*Src);
    img->SetSize(Width, Height);
    StretchBitmap(*Src, *img, true);
    return img;
}

std::unique_ptr<TVaDiroImage> ResizeVertImg(const TBitmap32* Src, int Height) {
    if (!Src) return nullptr;
    auto img = std::make_unique<TVaDiroImage>();
    img->CopyDrawSettings(*Src);
    if (Height <= 0) return img;
    const int w = Src->Width();
    img->SetSize(w, Height);
    TDynVaDiroImage parts;
    SpliteVertImg(Src, 3, parts);
    if (parts.size() != 3 || parts[1]->Empty())
        return img; // a source under three rows has no thirds
    const TBitmap32 &top = *parts[0], &middle = *parts[1], &bottom = *parts[2];
    const int th = top.Height(), bh = bottom.Height();
    if (middle.Height() < Height) {
        StretchCopy(*img, {0, th, w, Height - bh}, middle, middle.BoundsRect());
        StretchCopy(*img, {0, 0, w, th}, top, top.BoundsRect());
        StretchCopy(*img, {0, Height - bh, w, Height}, bottom, bottom.BoundsRect());
    } else {
        const TBitmap32& piece = Height > 3 ? middle : top;
        img->Draw(img->BoundsRect(), piece.BoundsRect(), piece);
    }
    return img;
}

std::unique_ptr<TVaDiroImage> ResizeHorzImg(const TBitmap32* Src, int Width, int LeftRightSize) {
    if (!Src) return nullptr;
    auto img = std::make_unique<TVaDiroImage>();
    img->CopyDrawSettings(*Src);
    if (Width <= 0) return img;
    const int h = Src->Height();
    img->SetSize(Width, h);
    TDynVaDiroImage parts;
    if (LeftRightSize != 0)
        SpliteHorz3Img(Src, LeftRightSize, parts);
    else
        SpliteImg(Src, 3, parts);
    if (parts.size() != 3 || parts[1]->Empty())
        return img; // a source under three columns has no thirds
    const TBitmap32 &left = *parts[0], &middle = *parts[1], &right = *parts[2];
    const int lw = left.Width(), rw = right.Width();
    if (lw < Width) {
        if (LeftRightSize != 0) {
            const bool roomForMiddle = int64_t(LeftRightSize) + 3 < Width;
            if (roomForMiddle)
                StretchCopy(*img, {lw, 0, Width - rw, h}, middle, middle.BoundsRect());
            StretchCopy(*img, {0, 0, lw, h}, left, left.BoundsRect());
            if (roomForMiddle)
                StretchCopy(*img, {Width - rw, 0, Width, h}, right, right.BoundsRect());
        } else {
            StretchCopy(*img, {lw, 0, Width - lw, h}, middle, middle.BoundsRect());
            StretchCopy(*img, Bounds(0, 0, lw, h), left, left.BoundsRect());
            StretchCopy(*img, Bounds(Width - rw, 0, rw, h), right, right.BoundsRect());
        }
    } else {
        img->Draw({0, 0, lw, h}, left.BoundsRect(), left);
    }
    return img;
}

// --- Tiling, cover stretch and fill types ---

void TileBitmap(const TBitmap32& Source, TBitmap32& Dest, int OffsetX, int OffsetY) {
    if (Source.Empty() || Dest.Empty()) return;
    const int sw = Source.Width(), sh = Source.Height();
    const int tx = Dest.Width() / sw, ty = Dest.Height() / sh;
    Dest.BeginUpdate();
    for (int j = 0; j <= ty; ++j) {
        const int64_t y = int64_t(j) * sh + OffsetY;
        if (y >= Dest.Height() || y + sh <= 0) continue;
        for (int i = 0; i <= tx; ++i) {
            const int64_t x = int64_t(i) * sw + OffsetX;
            if (x >= Dest.Width() || x + sw <= 0) continue;
            Dest.Draw(int(x), int(y), Source);
        }
    }
    Dest.EndUpdate();
}

void TileBitmap(const TBitmap32& Src, TBitmap32& Dest, const TRect& SrcRect,
                const TRect& DestRect) {
    const int64_t dx = std::max<int64_t>(int64_t(SrcRect.Right) - SrcRect.Left, 1);
    const int64_t dy = std::max<int64_t>(int64_t(SrcRect.Bottom) - SrcRect.Top, 1);
    const int64_t a = std::max<int64_t>(int64_t(DestRect.Right) - DestRect.Left, 0);
    const int64_t b = std::max<int64_t>(int64_t(DestRect.Bottom) - DestRect.Top, 0);
    const bool down = dx == a;
    if (!down && dy != b) return;
    if (Src.Empty() || Dest.Empty() || SrcRect.IsEmpty()) return;
    // Tiles along the run from `start` to `end` in steps of `step`; only those that can reach
    // the destination image (0 .. `limit`) are drawn.
    const int64_t start = down ? DestRect.Top : DestRect.Left;
    const int64_t end = down ? DestRect.Bottom : DestRect.Right;
    const int64_t step = down ? dy : dx;
    const int64_t limit = down ? Dest.Height() : Dest.Width();
    int64_t pos = start;
    if (pos + step <= 0) pos += (-pos) / step * step; // skip whole tiles before the image
    Dest.BeginUpdate();
    for (; pos < end && pos < limit; pos += step) {
        const int64_t len = std::min(step, end - pos);
        TRect s = SrcRect;
        if (down) {
            s.Bottom = int(s.Top + len);
            Dest.Draw(DestRect.Left, int(pos), s, Src);
        } else {
            s.Right = int(s.Left + len);
            Dest.Draw(int(pos), DestRect.Top, s, Src);
        }
    }
    Dest.EndUpdate();
}

void TileBitmap(const TBitmap32& Source, TBitmap32& Dest, const TRect& DestRect) {
    if (Source.Empty() || Dest.Empty()) return;
    // The rectangle may span the whole int range (a size from a form file), where its width
    // no longer fits an int: the scale is worked out in 64 bits and the transfer itself only
    // visits the pixels of Dest.
    const int64_t dw = int64_t(DestRect.Right) - DestRect.Left;
    const int64_t dh = int64_t(DestRect.Bottom) - DestRect.Top;
    if (dw <= 0 || dh <= 0) return;
    if (dw == Source.Width() && dh == Source.Height()) {
        Dest.Draw(DestRect.Left, DestRect.Top, Source);
        return;
    }
    TAffineTransformation t;
    t.SrcRect = Source.BoundsRect();
    t.Scale(double(dw) / Source.Width(), double(dh) / Source.Height());
    t.Translate(DestRect.Left, DestRect.Top);
    Transform(Dest, Source, t);
}

void AutoStretchBitmap(TBitmap32* Source, TBitmap32* Dest, bool /*Zoom*/, float factor) {
    if (!Source || !Dest) return;
    Source->SetResampler(std::make_unique<TLinearResampler>(TPixelAccessMode::pamTransparentEdge));
    // An empty source has no ratio to scale by.
    if (Source->Empty() || Dest->Empty()) return;
    const double s = std::max(double(Dest->Width()) / Source->Width(),
                              double(Dest->Height()) / Source->Height()) +
                     double(factor);
    if (!(s > 0) || !std::isfinite(s)) return;
    TAffineTransformation t;
    t.SrcRect = Source->BoundsRect();
    t.Scale(s, s);
    // The scaled picture is as large as its rounded transformed bounds and lies centred on
    // Dest. Only the part that lands on Dest is rendered: the rest would be cut anyway, and a
    // large factor would otherwise ask for an image of any size.
    const TFloatRect b = t.GetTransformedBounds();
    const double bw = std::nearbyint(b.Right) - std::nearbyint(b.Left);
    const double bh = std::nearbyint(b.Bottom) - std::nearbyint(b.Top);
    const double ox = std::trunc((Dest->Width() - bw) / 2),
                 oy = std::trunc((Dest->Height() - bh) / 2);
    const int x0 = int(std::max(ox, 0.0)), y0 = int(std::max(oy, 0.0));
    const int x1 = int(std::min(ox + bw, double(Dest->Width())));
    const int y1 = int(std::min(oy + bh, double(Dest->Height())));
    if (x1 <= x0 || y1 <= y0) return;
    TBitmap32 visible(x1 - x0, y1 - y0);
    t.Translate(ox - x0, oy - y0);
    Transform(visible, *Source, t);
    Dest->Draw(x0, y0, visible);
}

void AutoStretchBitmapEx(TBitmap32* Source, TBitmap32* Dest) {
    AutoStretchBitmap(Source, Dest, false, 0);
}

void DrawImage(const TBitmap32& Src, TBitmap32& Dest, TKvPngFillType FillType) {
    switch (FillType) {
    case TKvPngFillType::ftNormal:
        Dest.Draw(0, 0, Src);
        break;
    case TKvPngFillType::ftTile:
        TileBitmap(Src, Dest);
        break;
    case TKvPngFillType::ftAutoStretch:
        StretchBitmap(Src, Dest, false);
        break;
    case TKvPngFillType::ftCenter:
        Dest.Draw((Dest.Width() - Src.Width()) / 2, (Dest.Height() - Src.Height()) / 2, Src);
        break;
    case TKvPngFillType::ftStretch:
        Dest.Draw(Dest.BoundsRect(), Src.BoundsRect(), Src);
        break;
    case TKvPngFillType::ftGradient:
        break;
    }
}

// --- Pixel operations ---

void PremultiplyBitmap(TBitmap32& Bitmap) {
    if (Bitmap.Empty()) return;
    TColor32* p = Bitmap.Bits();
    const size_t n = size_t(Bitmap.Width()) * size_t(Bitmap.Height());
    for (size_t i = 0; i < n; ++i) {
        const int a = AlphaComponent(p[i]);
        if (a == 255) continue;
        TColor32 out = p[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= TColor32(Div255Round(int((p[i] >> shift) & 0xFF) * a)) << shift;
        p[i] = out;
    }
    Bitmap.Changed();
}

void ShakeBitmap(TBitmap32& Bitmap, float Angle) {
    if (Bitmap.Empty() || !std::isfinite(Angle)) return;
    std::mt19937 gen{std::random_device{}()};
    const double r = std::uniform_int_distribution<int>(3, 9)(gen) / 10.0;
    const int w = Bitmap.Width(), h = Bitmap.Height();
    TAffineTransformation t;
    t.SrcRect = Bitmap.BoundsRect();
    t.Translate(-r * w, -r * h);
    t.Rotate(-Angle);
    const TFloatRect turned = t.GetTransformedBounds();
    t.Translate(r * turned.Width(), r * turned.Height());
    TBitmap32 result(w, h);
    result.Clear(Color32(clNone));
    Transform(result, Bitmap, t);
    std::copy(result.Bits(), result.Bits() + size_t(w) * size_t(h), Bitmap.Bits());
    Bitmap.Changed();
}

// --- JPEG ---

void Bmp32ToJpg(const TBitmap32& Bitmap, TJpegImage& Jpg) {
    Jpg.SetSize(uint32_t(Bitmap.Width()), uint32_t(Bitmap.Height()));
    std::transform(Bitmap.Bits(), Bitmap.Bits() + Jpg.Pixels().size(), Jpg.Pixels().begin(),
                   [](TColor32 c) { return c | 0xFF000000u; });
}

void Bmp32ToJpg(const TBitmap32& Bitmap, const std::filesystem::path& FileName) {
    TJpegImage jpg;
    Bmp32ToJpg(Bitmap, jpg);
    jpg.SaveToFile(FileName);
}

std::string ResizeJpgImage(const std::string& JpgFileName, int DestWidth, int DestHeight) {
    std::error_code ec;
    if (JpgFileName.empty() || !std::filesystem::exists(JpgFileName, ec)) return {};
    if (DestWidth <= 0 || DestHeight <= 0) return {};
    if (uint32_t(DestWidth) > TJpegImage::kMaxSide || uint32_t(DestHeight) > TJpegImage::kMaxSide ||
        uint64_t(DestWidth) * uint64_t(DestHeight) > TJpegImage::kMaxPixels)
        throw EJpegError("JPEG image too large");
    TJpegImage jpg;
    jpg.LoadFromFile(JpgFileName);
    TBitmap32 src(int(jpg.Width()), int(jpg.Height()));
    std::copy(jpg.Pixels().begin(), jpg.Pixels().end(), src.Bits());
    TBitmap32 dest(DestWidth, DestHeight);
    AutoStretchBitmap(&src, &dest, true, 0);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%dx%d.jpg", DestWidth, DestHeight);
    const std::string name = JpgFileName + suffix;
    Bmp32ToJpg(dest, name);
    return name;
}

} // namespace vadiro

namespace vadiro {

using namespace gfx;

// --- Rectangles and fixed point ---

namespace {

// Rounds to nearest with halves to even, whatever the floating-point rounding mode, and
// saturates: a float outside the int range (or NaN) has no defined int conversion.
int RoundToIntSaturated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    double f = std::floor(v);
    const double frac = v - f; // exact in this range
    if (frac > 0.5 || (frac == 0.5 && std::fmod(f, 2) != 0)) f += 1;
    return int(f);
}

TFixed ToFixed(int v) {
    if (v > 32767) return std::numeric_limits<TFixed>::max();
    if (v < -32768) return std::numeric_limits<TFixed>::min();
    return TFixed(v * FixedOne);
}

} // namespace

TFloatRect RectToFloatRect(const TRect& R) {
    return FloatRect(R);
}

TRect IntRect(const TFloatRect& R) {
    return IntRect(R.Left, R.Top, R.Right, R.Bottom);
}

TRect IntRect(double Left, double Top, double Right, double Bottom) {
    return {RoundToIntSaturated(Left), RoundToIntSaturated(Top), RoundToIntSaturated(Right),
            RoundToIntSaturated(Bottom)};
}

TRectFixedPoint RectToFixedPoint(const TRect& R) {
    const TFixed l = ToFixed(R.Left), t = ToFixed(R.Top), r = ToFixed(R.Right),
                 b = ToFixed(R.Bottom);
    return {TFixedPoint{l, t}, TFixedPoint{r, t}, TFixedPoint{r, b}, TFixedPoint{l, b}};
}

TRect uKvGr32Lib::FloatRectToRect(const TFloatRect& R) {
    return IntRect(R);
}

// --- Arrays of 32-bit images ---

void FreeArrayBmps(TBmp32Array& Bmps) {
    for (auto& b : Bmps)
        b.reset();
}

void FreeArray9BlockBmp(TBmp32Array9Block& Bmps) {
    for (auto& b : Bmps)
        b.reset();
}

void ClearBmp32(TBitmap32& Bmp) {
    Bmp.SetSize(0, 0);
}

// --- PNG objects ---

namespace {

// An empty PNG with Src's description: colour type, transparency, interlace, compression.
// Sizing it keeps that description.
TPngImage PngLike(const TPngImage& Src) {
    TPngImage out = Src;
    out.SetSize(0, 0);
    return out;
}

bool InsidePng(const TPngImage& Png, const TRect& R) {
    return !R.IsEmpty() && R.Left >= 0 && R.Top >= 0 && int64_t(R.Right) <= Png.Width() &&
           int64_t(R.Bottom) <= Png.Height();
}

// Fills DestRect of Dst (clipped to it) with the SrcRect block of Src (which must lie inside
// Src) repeated from DestRect's top-left corner. A block as large as DestRect is a plain copy.
void RepeatBlock(const TPngImage& Src, const TRect& SrcRect, TPngImage& Dst,
                 const TRect& DestRect) {
    if (SrcRect.IsEmpty()) return;
    TRect clip;
    if (!IntersectRect(clip, DestRect, {0, 0, int(Dst.Width()), int(Dst.Height())})) return;
    const int64_t sw = SrcRect.Width(), sh = SrcRect.Height();
    const TColor32* in = Src.Pixels().data();
    TColor32* out = Dst.Pixels().data();
    for (int y = clip.Top; y < clip.Bottom; ++y) {
        const int64_t sy = SrcRect.Top + (int64_t(y) - DestRect.Top) % sh;
        const TColor32* row = in + size_t(sy) * Src.Width();
        TColor32* d = out + size_t(y) * Dst.Width();
        int64_t sx = (int64_t(clip.Left) - DestRect.Left) % sw;
        for (int x = clip.Left; x < clip.Right; ++x) {
            d[x] = row[SrcRect.Left + sx];
            if (++sx == sw) sx = 0;
        }
    }
}

std::unique_ptr<TPngImage> CutPng(const TPngImage& Like, const TPngImage& Src, const TRect& R) {
    auto out = std::make_unique<TPngImage>(Like);
    if (R.IsEmpty()) return out;
    out->SetSize(uint32_t(R.Width()), uint32_t(R.Height()));
    RepeatBlock(Src, R, *out, {0, 0, R.Width(), R.Height()});
    return out;
}

// The nine-block insets at the thirds of a Width x Height image, each third at least 1 and
// every inset within the image.
struct TThirds {
    int Cols[4], Rows[4];
};
TThirds Thirds(int Width, int Height) {
    const int w3 = std::max(Width / 3, 1), h3 = std::max(Height / 3, 1);
    return {{0, std::min(w3, Width), std::min(2 * w3, Width), Width},
            {0, std::min(h3, Height), std::min(2 * h3, Height), Height}};
}

// Src laid into a Width x Height PNG by the nine-block with insets (L, T, R, B): pieces in
// DrawBitmapCapInsets' order, the corners last, repeated instead of stretched.
TPngImage NineBlockPng(const TPngImage& Src, int Width, int Height, int L, int T, int R, int B) {
    TPngImage out = PngLike(Src);
    if (Width <= 0 || Height <= 0 || Src.Width() == 0 || Src.Height() == 0) return out;
    // A size from a form must not make an allocation of any size: the reader's own limits.
    if (uint32_t(Width) > TPngImage::kMaxSide || uint32_t(Height) > TPngImage::kMaxSide ||
        uint64_t(Width) * uint64_t(Height) > TPngImage::kMaxPixels)
        throw EPngError("image too large");
    out.SetSize(uint32_t(Width), uint32_t(Height));
    // What no piece covers (around an empty middle band) stays transparent.
    std::fill(out.Pixels().begin(), out.Pixels().end(), 0);
    const int sw = int(Src.Width()), sh = int(Src.Height());
    const int dR = Width - (sw - R), dB = Height - (sh - B);
    const TRect pieces[9][2] = {{{L, T, R, B}, {L, T, dR, dB}},
                                {{0, T, L, B}, {0, T, L, dB}},
                                {{L, 0, R, T}, {L, 0, dR, T}},
                                {{R, T, sw, B}, {dR, T, Width, dB}},
                                {{L, B, R, sh}, {L, dB, dR, Height}},
                                {{0, 0, L, T}, {0, 0, L, T}},
                                {{R, 0, sw, T}, {dR, 0, Width, T}},
                                {{0, B, L, sh}, {0, dB, L, Height}},
                                {{R, B, sw, sh}, {dR, dB, Width, Height}}};
    for (const auto& p : pieces)
        RepeatBlock(Src, p[0], out, p[1]);
    return out;
}

} // namespace

TPngImage ConvertBmpToPng(const vcl::TBitmap& Bitmap) {
    TPngImage png;
    const bool alpha = Bitmap.PixelFormat() == vcl::TPixelFormat::pf32bit;
    png.ColorType = alpha ? TPngColorType::RGBAlpha : TPngColorType::RGB;
    if (Bitmap.Empty()) return png;
    png.SetSize(uint32_t(Bitmap.Width()), uint32_t(Bitmap.Height()));
    const size_t w = size_t(Bitmap.Width());
    for (int y = 0; y < Bitmap.Height(); ++y) {
        const TColor32* row = Bitmap.ScanLine(y);
        TColor32* d = png.Pixels().data() + size_t(y) * w;
        for (size_t x = 0; x < w; ++x)
            d[x] = alpha ? row[x] : row[x] | 0xFF000000u;
    }
    return png;
}

TPngImage GetPngFromImageList(const vcl::TCustomImageList& ImageList, int Index) {
    vcl::TBitmap bmp;
    const bool alpha = ImageList.ColorDepth() == vcl::TColorDepth::cd32Bit;
    bmp.SetPixelFormat(alpha ? vcl::TPixelFormat::pf32bit : vcl::TPixelFormat::pf24bit);
    bmp.SetSize(ImageList.Width(), ImageList.Height());
    constexpr TColor32 kKey = 0x00FF00FF;
    for (int y = 0; y < bmp.Height(); ++y)
        std::fill_n(bmp.ScanLine(y), bmp.Width(), alpha ? TColor32(0) : kKey | 0xFF000000u);
    ImageList.Draw(*bmp.Canvas(), 0, 0, Index, true);
    TPngImage png = ConvertBmpToPng(bmp);
    if (!alpha) {
        png.ColorType = TPngColorType::RGBAlpha;
        for (TColor32& c : png.Pixels())
            if ((c & 0x00FFFFFFu) == kKey) c = kKey;
    }
    return png;
}

void CropPNG(const TPngImage& Source, int Left, int Top, int Width, int Height, TPngImage& Target) {
    const TRect r{Left, Top, int(std::clamp<int64_t>(int64_t(Left) + Width, INT32_MIN, INT32_MAX)),
                  int(std::clamp<int64_t>(int64_t(Top) + Height, INT32_MIN, INT32_MAX))};
    if (Width <= 0 || Height <= 0 || !InsidePng(Source, r))
        throw std::runtime_error("Invalid position/size");
    Target = std::move(*CutPng(PngLike(Source), Source, r));
}

void CopyPng(const TPngImage& Source, TPngImage& Target) {
    if (&Source == &Target) return;
    if (Source.Width() == 0 || Source.Height() == 0) {
        Target = PngLike(Source);
        return;
    }
    CropPNG(Source, 0, 0, int(Source.Width()), int(Source.Height()), Target);
}

TPngImage CopyPng(const TPngImage& Source, const TRect& SrcRect) {
    TPngImage out;
    CropPNG(Source, SrcRect.Left, SrcRect.Top,
            int(std::clamp<int64_t>(int64_t(SrcRect.Right) - SrcRect.Left, INT32_MIN, INT32_MAX)),
            int(std::clamp<int64_t>(int64_t(SrcRect.Bottom) - SrcRect.Top, INT32_MIN, INT32_MAX)),
            out);
    return out;
}

void FillPng(const TPngImage& Source, TPngImage& Target, const TRect& DestRect) {
    if (Source.Width() == 0 || Source.Height() == 0) return;
    if (&Source == &Target) {
        const TPngImage copy = Source;
        FillPng(copy, Target, DestRect);
        return;
    }
    RepeatBlock(Source, {0, 0, int(Source.Width()), int(Source.Height())}, Target, DestRect);
}

void SplitePng(const TPngImage& Src, int Count, TPngArray& Result) {
    Result.clear();
    if (Count <= 0) return;
    const TPngImage like = PngLike(Src);
    const int fw = int(Src.Width()) / Count, fh = int(Src.Height());
    const bool empty = fw <= 0 || fh <= 0;
    const int n = empty ? std::min(Count, kMaxEmptyFrames) : Count;
    Result.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        Result.push_back(CutPng(like, Src, empty ? TRect{} : Bounds(i * fw, 0, fw, fh)));
}

void SplitePngTo9Block(const TPngImage& Src, TPngArray9Block& Result) {
    const TThirds t = Thirds(int(Src.Width()), int(Src.Height()));
    const TPngImage like = PngLike(Src);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Result[size_t(r)][size_t(c)] =
                CutPng(like, Src, {t.Cols[c], t.Rows[r], t.Cols[c + 1], t.Rows[r + 1]});
}

void SplitePngTo3vertBlock(const TPngImage& Src, TPngArray3Block& Result) {
    const TThirds t = Thirds(int(Src.Width()), int(Src.Height()));
    const TPngImage like = PngLike(Src);
    for (int r = 0; r < 3; ++r)
        Result[size_t(r)] = CutPng(like, Src, {0, t.Rows[r], int(Src.Width()), t.Rows[r + 1]});
}

void SplitePngTo3horzBlock(const TPngImage& Src, TPngArray3Block& Result) {
    const TThirds t = Thirds(int(Src.Width()), int(Src.Height()));
    const TPngImage like = PngLike(Src);
    for (int c = 0; c < 3; ++c)
        Result[size_t(c)] = CutPng(like, Src, {t.Cols[c], 0, t.Cols[c + 1], int(Src.Height())});
}

void SpliteImgTo9Block(const TBitmap32& Src, TBmp32Array9Block& Result) {
    const TThirds t = Thirds(Src.Width(), Src.Height());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            auto piece = std::make_unique<TBitmap32>();
            piece->CopyDrawSettings(Src);
            const TRect rect{t.Cols[c], t.Rows[r], t.Cols[c + 1], t.Rows[r + 1]};
            if (!rect.IsEmpty()) {
                piece->SetSize(rect.Width(), rect.Height());
                StretchCopy(*piece, piece->BoundsRect(), Src, rect);
            }
            Result[size_t(r * 3 + c)] = std::move(piece);
        }
}

TPngImage ResizePng(const TPngImage& Src, int Width, int Height) {
    const TThirds t = Thirds(int(Src.Width()), int(Src.Height()));
    return NineBlockPng(Src, Width, Height, t.Cols[1], t.Rows[1], t.Cols[2], t.Rows[2]);
}

TPngImage ResizeVertPng(const TPngImage& Src, int Height) {
    const TThirds t = Thirds(int(Src.Width()), int(Src.Height()));
    return NineBlockPng(Src, int(Src.Width()), Height, 0, t.Rows[1], int(Src.Width()), t.Rows[2]);
}

TPngImage ResizeHorzPng(const TPngImage& Src, int Width) {
    const TThirds t = Thirds(int(Src.Width()), int(Src.Height()));
    return NineBlockPng(Src, Width, int(Src.Height()), t.Cols[1], 0, t.Cols[2], int(Src.Height()));
}

void Png2Bitmap(const TPngImage& Png, TBitmap32& Bmp) {
    bool alpha = false;
    Bmp.BeginUpdate();
    LoadPNGintoBitmap32(Bmp, Png, alpha);
    Bmp.SetDrawMode(alpha ? TDrawMode::dmBlend : TDrawMode::dmOpaque);
    Bmp.EndUpdate();
}

void Pngs2Bmps(const TPngArray& Pngs, TBmp32Array& Bmps) {
    Bmps.clear();
    Bmps.reserve(Pngs.size());
    for (const auto& png : Pngs) {
        if (!png) {
            Bmps.push_back(nullptr);
            continue;
        }
        auto bmp = std::make_unique<TBitmap32>();
        Png2Bitmap(*png, *bmp);
        Bmps.push_back(std::move(bmp));
    }
}

void DrawPng(const TPngImage& Png, TBitmap32& Dest, TKvPngFillType FillType) {
    if (FillType == TKvPngFillType::ftGradient) return;
    TBitmap32 bmp;
    Png2Bitmap(Png, bmp);
    DrawImage(bmp, Dest, FillType);
}

void TileBitmap(const TPngImage& Source, TBitmap32& Dest) {
    TBitmap32 bmp;
    Png2Bitmap(Source, bmp);
    TileBitmap(bmp, Dest);
}

} // namespace vadiro
