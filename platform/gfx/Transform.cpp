#include "platform/gfx/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

void TAffineTransformation::Clear() {
    A = D = 1;
    B = C = E = F = 0;
}

void TAffineTransformation::Translate(double dx, double dy) {
    E += dx;
    F += dy;
}

void TAffineTransformation::Scale(double sx, double sy) {
    A *= sx;
    C *= sx;
    E *= sx;
    B *= sy;
    D *= sy;
    F *= sy;
}

void TAffineTransformation::Rotate(double degrees, double cx, double cy) {
    const double rad = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    Translate(-cx, -cy);
    // Counter-clockwise on a screen whose y axis points down.
    const double a = A * c + B * s, b = -A * s + B * c;
    const double cc = C * c + D * s, d = -C * s + D * c;
    const double e = E * c + F * s, f = -E * s + F * c;
    A = a;
    B = b;
    C = cc;
    D = d;
    E = e;
    F = f;
    Translate(cx, cy);
}

TFloatPoint TAffineTransformation::Transform(TFloatPoint p) const {
    return {A * p.X + C * p.Y + E, B * p.X + D * p.Y + F};
}

TFloatPoint TAffineTransformation::ReverseTransform(TFloatPoint p) const {
    const double det = A * D - B * C;
    if (det == 0) return {};
    const double x = p.X - E, y = p.Y - F;
    return {(D * x - C * y) / det, (-B * x + A * y) / det};
}

TFloatRect TAffineTransformation::GetTransformedBounds() const {
    const TFloatPoint corners[4] = {
        Transform({double(SrcRect.Left), double(SrcRect.Top)}),
        Transform({double(SrcRect.Right), double(SrcRect.Top)}),
        Transform({double(SrcRect.Right), double(SrcRect.Bottom)}),
        Transform({double(SrcRect.Left), double(SrcRect.Bottom)}),
    };
    TFloatRect r{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
    for (const auto& p : corners) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    return r;
}

namespace {

// Bilinear sample at (u, v) in pixel-area coordinates (pixel i spans [i, i + 1)), taps clamped
// to `area`. Colours are weighted by alpha, so transparent neighbours lend no colour.
TColor32 SampleLinear(const TBitmap32& src, const TRect& area, double u, double v) {
    const double fx = u - 0.5, fy = v - 0.5;
    const double flx = std::floor(fx), fly = std::floor(fy);
    const int wx = int((fx - flx) * 256.0 + 0.5), wy = int((fy - fly) * 256.0 + 0.5);
    const int x0 = int(flx), y0 = int(fly);
    const int xa = std::clamp(x0, area.Left, area.Right - 1);
    const int xb = std::clamp(x0 + 1, area.Left, area.Right - 1);
    const int ya = std::clamp(y0, area.Top, area.Bottom - 1);
    const int yb = std::clamp(y0 + 1, area.Top, area.Bottom - 1);
    const TColor32 c[4] = {src.Pixel(xa, ya), src.Pixel(xb, ya), src.Pixel(xa, yb),
                           src.Pixel(xb, yb)};
    if (c[0] == c[1] && c[0] == c[2] && c[0] == c[3]) return c[0];
    const uint64_t w[4] = {uint64_t((256 - wx) * (256 - wy)), uint64_t(wx * (256 - wy)),
                           uint64_t((256 - wx) * wy), uint64_t(wx * wy)};
    uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t wa = w[i] * AlphaComponent(c[i]);
        sa += wa;
        sr += wa * RedComponent(c[i]);
        sg += wa * GreenComponent(c[i]);
        sb += wa * BlueComponent(c[i]);
    }
    if (sa == 0) return 0;
    return Color32(uint8_t((sr + sa / 2) / sa), uint8_t((sg + sa / 2) / sa),
                   uint8_t((sb + sa / 2) / sa), uint8_t((sa + 32768) >> 16));
}

// Fraction of a destination pixel inside an edge whose signed distance from the pixel centre
// is `d` destination pixels (positive inside).
double EdgeCoverage(double d) {
    return std::clamp(0.5 + d, 0.0, 1.0);
}

} // namespace

void Transform(TBitmap32& dest, const TBitmap32& source, const TAffineTransformation& t,
               int passes) {
    if (passes < 1 || dest.Empty() || source.Empty()) return;
    TRect area;
    if (!IntersectRect(area, t.SrcRect, source.BoundsRect())) return;
    const double det = t.A * t.D - t.B * t.C;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return;
    if (&source == &dest) {
        TBitmap32 copy;
        copy.Assign(source);
        Transform(dest, copy, t, passes);
        return;
    }
    // The inverse map: source position (u, v) of destination point (x, y).
    const double ia = t.D / det, ic = -t.C / det, ib = -t.B / det, id = t.A / det;
    const double ie = -(ia * t.E + ic * t.F), iff = -(ib * t.E + id * t.F);

    const TFloatRect b = t.GetTransformedBounds();
    TRect span{int(std::floor(b.Left)), int(std::floor(b.Top)), int(std::ceil(b.Right)),
               int(std::ceil(b.Bottom))};
    if (!IntersectRect(span, span, dest.BoundsRect())) return;

    const TCustomResampler& rs = source.Resampler();
    const bool linear = rs.Kind() == TResamplerKind::Linear;
    const bool fadeEdges = linear && rs.PixelAccessMode == TPixelAccessMode::pamTransparentEdge;
    // Lengths of the gradients of u and v: distances in source pixels divided by these are
    // distances in destination pixels.
    const double gu = std::hypot(ia, ic), gv = std::hypot(ib, id);
    const bool opaque = source.DrawMode() == TDrawMode::dmOpaque;

    for (int y = span.Top; y < span.Bottom; ++y) {
        TColor32* dp = dest.ScanLine(y);
        const double cy = y + 0.5;
        for (int x = span.Left; x < span.Right; ++x) {
            const double cx = x + 0.5;
            const double u = ia * cx + ic * cy + ie;
            const double v = ib * cx + id * cy + iff;
            TColor32 s;
            if (fadeEdges) {
                const double cover =
                    EdgeCoverage((u - area.Left) / gu) * EdgeCoverage((area.Right - u) / gu) *
                    EdgeCoverage((v - area.Top) / gv) * EdgeCoverage((area.Bottom - v) / gv);
                if (cover <= 0) continue;
                s = SampleLinear(source, area, u, v);
                if (cover < 1) s = SetAlpha(s, uint8_t(std::lround(AlphaComponent(s) * cover)));
            } else {
                if (!(u >= area.Left && u < area.Right && v >= area.Top && v < area.Bottom))
                    continue;
                s = linear ? SampleLinear(source, area, u, v)
                           : source.Pixel(int(std::floor(u)), int(std::floor(v)));
            }
            if (opaque) {
                dp[x] = s;
                continue;
            }
            TColor32 d = dp[x];
            for (int p = 0; p < passes; ++p)
                d = CombinePixel(source, s, d);
            dp[x] = d;
        }
    }
    dest.Changed();
}

} // namespace gfx
