#include "core/uKvComm.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vadiro {

gfx::TColor WebColorToTColor(int32_t webcolor) {
    const uint32_t v = uint32_t(webcolor);
    if ((v >> 24) == 0) return gfx::TColor(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
    return gfx::TColor(((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24));
}

void TColor2RGB(gfx::TColor Color, uint8_t& R, uint8_t& G, uint8_t& B) {
    const uint32_t v = uint32_t(Color);
    R = uint8_t(v);
    G = uint8_t(v >> 8);
    B = uint8_t(v >> 16);
}

namespace {

// One pass of the box blur along a line of `n` pixels `step` apart, all three channels, from
// the line as it was before the pass.
void BlurLine(gfx::TColor32* first, int n, std::ptrdiff_t step, int radius,
              std::vector<gfx::TColor32>& scratch) {
    scratch.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        scratch[size_t(i)] = first[i * step];
    const int d = 2 * radius + 1;
    auto at = [&](int i) { return scratch[size_t(std::clamp(i, 0, n - 1))]; };
    // Running sums of the window around x, per channel.
    int sum[3] = {0, 0, 0};
    for (int k = -radius; k <= radius; ++k)
        for (int c = 0; c < 3; ++c)
            sum[c] += int((at(k) >> (8 * c)) & 0xFF);
    for (int x = 0; x < n; ++x) {
        gfx::TColor32& out = first[x * step];
        out = (out & 0xFF000000u) | gfx::TColor32(sum[2] / d) << 16 |
              gfx::TColor32(sum[1] / d) << 8 | gfx::TColor32(sum[0] / d);
        const gfx::TColor32 leaving = at(x - radius), entering = at(x + radius + 1);
        for (int c = 0; c < 3; ++c)
            sum[c] += int((entering >> (8 * c)) & 0xFF) - int((leaving >> (8 * c)) & 0xFF);
    }
}

bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) <= ' '; });
}

} // namespace

void KvBoxBlur(vcl::TBitmap& Bitmap, int radius, int rep) {
    const int w = Bitmap.Width(), h = Bitmap.Height();
    if (w <= 0 || h <= 0 || radius <= 0) return;
    std::vector<gfx::TColor32> scratch;
    for (int y = 0; y < h; ++y)
        for (int r = 0; r < rep; ++r)
            BlurLine(Bitmap.ScanLine(y), w, 1, radius, scratch);
    const std::ptrdiff_t stride = h > 1 ? Bitmap.ScanLine(1) - Bitmap.ScanLine(0) : 0;
    for (int x = 0; x < w; ++x)
        for (int r = 0; r < rep + 1; ++r)
            BlurLine(Bitmap.ScanLine(0) + x, h, stride, radius, scratch);
    for (int y = 0; y < h; ++y) {
        gfx::TColor32* p = Bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t g = uint8_t(
                (gfx::RedComponent(p[x]) + gfx::GreenComponent(p[x]) + gfx::BlueComponent(p[x])) /
                3);
            p[x] = gfx::Color32(g, g, g, gfx::AlphaComponent(p[x]));
        }
    }
}

void DrawEffectText(vcl::TCanvas& Canvas, const gfx::TRect& ARect, std::string_view Text,
                    unsigned Flags, int /*ShadowDistance*/, gfx::TColor ShadowColor, int BlurRadius,
                    bool /*TextVisible*/) {
    if (IsBlankText(Text)) return;
    const int w = ARect.Width(), h = ARect.Height();
    if (w <= 0 || h <= 0) return;
    const gfx::TRect local{0, 0, w, h};

    vcl::TBitmap background(w, h);
    background.Canvas()->CopyRect(local, Canvas, ARect);

    // The text in pure red on white, blurred and turned gray: 255 far from the glyphs, darker
    // on and near them.
    vcl::TBitmap mask(w, h);
    vcl::TCanvas& mc = *mask.Canvas();
    mc.SetFont(Canvas.Font());
    mc.Font()->SetColor(gfx::clRed);
    mc.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    gfx::TRect textRect = local;
    vcl::DrawText(mc, Text, textRect, Flags & ~gfx::DT_CALCRECT);
    KvBoxBlur(mask, 1, 2);

    const uint32_t glow = uint32_t(gfx::ColorToRGB(ShadowColor));
    const int g[3] = {int((glow >> 16) & 0xFF), int((glow >> 8) & 0xFF), int(glow & 0xFF)};
    for (int pass = 0; pass < 2 * BlurRadius; ++pass)
        for (int y = 0; y < h; ++y) {
            gfx::TColor32* p = background.ScanLine(y);
            const gfx::TColor32* m = mask.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int mv = gfx::RedComponent(m[x]);
                gfx::TColor32 out = p[x] & 0xFF000000u;
                // Blue, green, red of the pixel against the glow's blue, green, red; the shift
                // floors, so each pass pulls toward the glow colour.
                for (int c = 0; c < 3; ++c) {
                    const int v = int((p[x] >> (8 * c)) & 0xFF);
                    out |= gfx::TColor32(g[c] + (((v - g[c]) * mv) >> 8)) << (8 * c);
                }
                p[x] = out;
            }
        }
    Canvas.Draw(ARect.Left, ARect.Top, &background);
}

bool IsNullRect(const gfx::TRect& R) {
    return R.Right - R.Left < 1 || R.Bottom - R.Top < 1;
}

bool RectInRect(const gfx::TRect& R1, const gfx::TRect& R2) {
    return R2.Contains(R1.TopLeft()) && R2.Contains(R1.BottomRight());
}

bool PointInRect(const gfx::TRect& R, const gfx::TPoint& P) {
    return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

void IncRect(gfx::TRect& R, int X, int Y) {
    R.Offset(X, Y);
}

std::string GetAbsolutePathEx(const std::string& BasePath, const std::string& RelativePath) {
    namespace fs = std::filesystem;
    const fs::path relative(RelativePath);
    fs::path joined = relative.is_absolute() ? relative : fs::path(BasePath) / relative;
    joined = joined.lexically_normal();
    std::string result = joined.string();
    // Folding "a/b/.." leaves "a/"; the folder is "a".
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

} // namespace vadiro
