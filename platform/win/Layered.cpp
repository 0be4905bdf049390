// Layered windows and how every top-level window looks on screen.
#include "platform/win/Internal.h"

#include <algorithm>
#include <utility>

namespace win {
namespace detail {

// Gives the pixel of the window at window coordinates (x, y) as the screen shows it. Anything
// outside the window rectangle or outside its window region composes to 0, fully transparent, so
// whatever lies below shows through.
gfx::TColor32 ComposedPixel(TWindow& w, int x, int y) {
    if (x < 0 || y < 0 || x >= w.WindowRect.Width() || y >= w.WindowRect.Height()) return 0;
    if (w.WindowRgn && !w.WindowRgn->Contains({x, y})) return 0;
    // A window without WS_EX_LAYERED shows its surface pixel. Before it has a surface it shows
    // colour 0, still opaque.
    if (!(w.ExStyle & WS_EX_LAYERED)) {
        gfx::TColor32 c = w.Surface ? w.Surface->PixelS(x, y) : 0;
        return gfx::SetAlpha(c, 255); // an ordinary window is opaque whatever was drawn
    }
    // A layered window composes by the way its content was last supplied. In mode None, neither
    // UpdateLayeredWindow nor SetLayeredWindowAttributes has run yet, so nothing shows.
    switch (w.LayerMode) {
    case TLayerMode::None:
        return 0;
    case TLayerMode::Updated: {
        if (!w.LayerBits) return 0;
        gfx::TColor32 c = w.LayerBits->PixelS(x, y);
        // LayerBits keeps the size of its last update, so after a later resize the window can be
        // larger than the bitmap. The uncovered part stays transparent.
        if (x >= w.LayerBits->Width() || y >= w.LayerBits->Height()) return 0;
        if ((w.LayerFlags & ULW_COLORKEY) && gfx::WinColor(c) == gfx::ColorToRGB(w.ColorKey))
            return 0;
        unsigned a = 255;
        // ULW_OPAQUE overrides ULW_ALPHA. Example with per-pixel alpha: pixel alpha 128 and
        // ConstAlpha 128 give Div255Round(16384) = 64.
        if ((w.LayerFlags & ULW_ALPHA) && !(w.LayerFlags & ULW_OPAQUE))
            a = w.SrcAlpha ? unsigned(gfx::Div255Round(int(gfx::AlphaComponent(c)) * w.ConstAlpha))
                           : w.ConstAlpha;
        return gfx::SetAlpha(c, uint8_t(a));
    }
    // Here the window paints Surface through WM_PAINT. One constant alpha replaces whatever alpha
    // was drawn, and key-coloured pixels vanish.
    case TLayerMode::Attributes: {
        gfx::TColor32 c = w.Surface ? w.Surface->PixelS(x, y) : 0;
        if ((w.LayerFlags & LWA_COLORKEY) && gfx::WinColor(c) == gfx::ColorToRGB(w.ColorKey))
            return 0;
        return gfx::SetAlpha(c, (w.LayerFlags & LWA_ALPHA) ? w.ConstAlpha : 255);
    }
    }
    return 0;
}

} // namespace detail

using namespace detail;

// Accepted only for top-level WS_EX_LAYERED windows. It copies the source DC's pixels into
// LayerBits and records the blend, key and flags. If pptDst or psize differ from the current
// placement, it moves or resizes the window, then has the window composed again. The destination
// HDC is not used.
bool UpdateLayeredWindow(HWND hwnd, HDC, const POINT* pptDst, const POINT* psize, HDC hdcSrc,
                         const POINT* pptSrc, COLORREF crKey, const BLENDFUNCTION* blend,
                         DWORD flags) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild() || !(w->ExStyle & WS_EX_LAYERED)) return false;
    // Once SetLayeredWindowAttributes has switched the window to painting itself, updates are
    // refused. The opposite switch is allowed.
    if (w->LayerMode == TLayerMode::Attributes) return false;
    if (flags & ~(ULW_COLORKEY | ULW_ALPHA | ULW_OPAQUE)) return false;
    int cx = psize ? psize->X : w->WindowRect.Width();
    int cy = psize ? psize->Y : w->WindowRect.Height();
    // The product is taken in 64 bits, so a size such as 70000 by 70000 cannot overflow int before
    // the check. A zero size passes.
    if (cx < 0 || cy < 0 || int64_t(cx) * cy > gfx::TBitmap32::kMaxPixels) return false;
    if (hdcSrc) {
        TDCTarget src;
        if (!GetDCTarget(hdcSrc, &src)) return false;
        POINT at = pptSrc ? *pptSrc : POINT{};
        // Frame after frame of the same size reuses the buffer. The copy is one to one: each
        // row of the source rectangle as it is, 0 where the rectangle leaves the source.
        std::unique_ptr<gfx::TBitmap32> bits = std::move(w->LayerBits);
        if (!bits || bits->Width() != cx || bits->Height() != cy)
            bits = std::make_unique<gfx::TBitmap32>(cx, cy);
        const gfx::TBitmap32& from = *src.Bitmap;
        // The DC's origin on its bitmap plus pptSrc, kept in 64 bits because the sum can exceed
        // int.
        const int64_t sx = int64_t(src.Origin.X) + at.X, sy = int64_t(src.Origin.Y) + at.Y;
        // [in0, in1) are the destination columns that fall inside the source. Example: sx = -3, cx
        // = 10, source width 5 gives in0 = 3 and in1 = 8, so columns 3..7 take source columns
        // 0..4.
        const int in0 = int(std::clamp<int64_t>(-sx, 0, cx));
        const int in1 = int(std::clamp<int64_t>(from.Width() - sx, in0, cx));
        for (int y = 0; y < cy; ++y) {
            gfx::TColor32* row = bits->ScanLine(y);
            // A row above or below the source, or one with no overlapping columns, is cleared
            // whole.
            if (sy + y < 0 || sy + y >= from.Height() || in1 <= in0) {
                std::fill(row, row + cx, gfx::TColor32(0));
                continue;
            }
            const gfx::TColor32* line = from.ScanLine(int(sy + y)) + (sx + in0);
            std::fill(row, row + in0, gfx::TColor32(0));
            std::copy(line, line + (in1 - in0), row + in0);
            std::fill(row + in1, row + cx, gfx::TColor32(0));
        }
        bits->Changed();
        w->LayerBits = std::move(bits);
    } else if (!w->LayerBits) {
        return false; // nothing to show yet
    }
    w->LayerMode = TLayerMode::Updated;
    // With no blend, the constant alpha is 255 and the pixels' own alpha is not used.
    w->ConstAlpha = blend ? blend->SourceConstantAlpha : 255;
    w->SrcAlpha = blend && (blend->AlphaFormat & AC_SRC_ALPHA);
    w->ColorKey = crKey;
    w->LayerFlags = flags;
    RECT wr = w->WindowRect;
    UINT swp = SWP_NOZORDER | SWP_NOACTIVATE;
    // The window moves only for a given, different destination, and resizes only for a given,
    // different size.
    if (!pptDst || (pptDst->X == wr.Left && pptDst->Y == wr.Top)) swp |= SWP_NOMOVE;
    if (!psize || (cx == wr.Width() && cy == wr.Height())) swp |= SWP_NOSIZE;
    if ((swp & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        SetWindowPos(hwnd, nullptr, pptDst ? pptDst->X : wr.Left, pptDst ? pptDst->Y : wr.Top, cx,
                     cy, swp);
    // SetWindowPos sends messages that may destroy the window, so it is looked up again.
    if ((w = Win(hwnd))) SurfaceChanged(*w);
    return true;
}

bool SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE alpha, DWORD flags) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild() || !(w->ExStyle & WS_EX_LAYERED)) return false;
    // Coming from mode None or Updated, the given bitmap is dropped. The whole window, frame and
    // children included, is invalidated so that WM_PAINT fills Surface.
    if (w->LayerMode != TLayerMode::Attributes) {
        // From now on the window paints itself through WM_PAINT.
        w->LayerBits.reset();
        w->LayerMode = TLayerMode::Attributes;
        InvalidateWindow(*w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    w->ColorKey = crKey;
    w->ConstAlpha = alpha;
    w->LayerFlags = flags;
    // The window is composed again with the new key and alpha, even if nothing is repainted.
    SurfaceChanged(*w);
    return true;
}

// Succeeds only in Attributes mode. A window driven by UpdateLayeredWindow, or one never set up,
// reports failure.
bool GetLayeredWindowAttributes(HWND hwnd, COLORREF* crKey, BYTE* alpha, DWORD* flags) {
    TWindow* w = Win(hwnd);
    if (!w || w->LayerMode != TLayerMode::Attributes) return false;
    if (crKey) *crKey = w->ColorKey;
    if (alpha) *alpha = w->ConstAlpha;
    if (flags) *flags = w->LayerFlags;
    return true;
}

namespace detail {

namespace {

// Copies pixels [x0, x1) of row y of `bits` (0 outside it) to `out`, and returns the part of
// [x0, x1) that lay inside.
std::pair<int, int> SourceRow(const gfx::TBitmap32* bits, int y, int x0, int x1,
                              gfx::TColor32* out) {
    // Example: x0 = -2, x1 = 4, width 3 gives out[0..2) = 0, out[2..5) copied, out[5] = 0, and
    // returns {0, 3}. A null bitmap or a row outside it leaves in0 = in1 = x0, so all of out is 0.
    int in0 = x0, in1 = x0;
    if (bits && y >= 0 && y < bits->Height()) {
        in0 = std::clamp(x0, 0, bits->Width());
        in1 = std::clamp(x1, in0, bits->Width());
    }
    std::fill(out, out + (in0 - x0), gfx::TColor32(0));
    if (in1 > in0) std::copy(bits->ScanLine(y) + in0, bits->ScanLine(y) + in1, out + (in0 - x0));
    std::fill(out + (in1 - x0), out + (x1 - x0), gfx::TColor32(0));
    return {in0, in1};
}

} // namespace

// Must give, for each x, exactly what ComposedPixel gives. `out` holds x1 - x0 pixels.
void ComposedRow(TWindow& w, int y, int x0, int x1, gfx::TColor32* out) {
    if (x1 <= x0) return;
    // Window regions and pixels outside the window take the pixel by pixel way.
    if (w.WindowRgn || y < 0 || y >= w.WindowRect.Height() || x0 < 0 || x1 > w.WindowRect.Width()) {
        for (int x = x0; x < x1; ++x)
            out[x - x0] = ComposedPixel(w, x, y);
        return;
    }
    const int n = x1 - x0;
    const gfx::TColor key = gfx::ColorToRGB(w.ColorKey);
    if (!(w.ExStyle & WS_EX_LAYERED)) {
        SourceRow(w.Surface.get(), y, x0, x1, out);
        for (int i = 0; i < n; ++i)
            out[i] |= 0xFF000000u;
        return;
    }
    switch (w.LayerMode) {
    case TLayerMode::None:
        std::fill(out, out + n, gfx::TColor32(0));
        return;
    case TLayerMode::Updated: {
        // Only columns [in0, in1) lie inside LayerBits and need adjusting. The rest are already 0,
        // as ComposedPixel gives there.
        auto [in0, in1] = SourceRow(w.LayerBits.get(), y, x0, x1, out);
        const bool keyed = w.LayerFlags & ULW_COLORKEY;
        const bool alpha = (w.LayerFlags & ULW_ALPHA) && !(w.LayerFlags & ULW_OPAQUE);
        const unsigned constAlpha = w.ConstAlpha;
        // Per-pixel alpha, no key and full constant alpha: the copied pixels are already the
        // answer. This is the case ComposedRowAsGiven serves.
        if (!keyed && alpha && w.SrcAlpha && constAlpha == 255) return; // the pixels as given
        for (gfx::TColor32* p = out + (in0 - x0); p < out + (in1 - x0); ++p) {
            const gfx::TColor32 c = *p;
            if (keyed && gfx::WinColor(c) == key) {
                *p = 0;
                continue;
            }
            unsigned a = 255;
            if (alpha)
                a = w.SrcAlpha
                        ? unsigned(gfx::Div255Round(int(gfx::AlphaComponent(c) * constAlpha)))
                        : constAlpha;
            *p = gfx::SetAlpha(c, uint8_t(a));
        }
        return;
    }
    case TLayerMode::Attributes: {
        SourceRow(w.Surface.get(), y, x0, x1, out);
        const bool keyed = w.LayerFlags & LWA_COLORKEY;
        const uint8_t a = (w.LayerFlags & LWA_ALPHA) ? w.ConstAlpha : 255;
        for (int i = 0; i < n; ++i)
            out[i] = keyed && gfx::WinColor(out[i]) == key ? 0 : gfx::SetAlpha(out[i], a);
        return;
    }
    }
    std::fill(out, out + n, gfx::TColor32(0));
}

// The pointer goes into LayerBits itself and stays valid only until LayerBits is next replaced or
// rewritten. Null tells the caller to use ComposedRow instead.
const gfx::TColor32* ComposedRowAsGiven(const TWindow& w, int y, int x0, int x1) {
    if (!(w.ExStyle & WS_EX_LAYERED) || w.LayerMode != TLayerMode::Updated || !w.LayerBits ||
        w.WindowRgn)
        return nullptr;
    // Of the three flags, exactly ULW_ALPHA must be set.
    if ((w.LayerFlags & (ULW_ALPHA | ULW_OPAQUE | ULW_COLORKEY)) != ULW_ALPHA || !w.SrcAlpha ||
        w.ConstAlpha != 255)
        return nullptr;
    // The whole span must lie inside both the bitmap and the window.
    if (y < 0 || y >= w.LayerBits->Height() || y >= w.WindowRect.Height() || x0 < 0 ||
        x1 > w.LayerBits->Width() || x1 > w.WindowRect.Width())
        return nullptr;
    return w.LayerBits->ScanLine(y) + x0;
}

// Only an ordinary window without a window region counts as opaque. Any layered window counts as
// possibly see-through, whatever its pixels hold.
bool ComposedOpaque(const TWindow& w) {
    return !(w.ExStyle & WS_EX_LAYERED) && !w.WindowRgn;
}

} // namespace detail

// Sizes `image` to the window and fills it row by row with the composed pixels. It fails for a
// child window, a minimised window, or a layered window with no content yet.
bool ComposeWindowImage(HWND hwnd, gfx::TBitmap32& image) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild() || w->Minimized()) return false;
    if ((w->ExStyle & WS_EX_LAYERED) && w->LayerMode == TLayerMode::None) return false;
    int W = w->WindowRect.Width(), H = w->WindowRect.Height();
    image.SetSize(W, H);
    for (int y = 0; y < H; ++y)
        ComposedRow(*w, y, 0, W, image.ScanLine(y));
    return true;
}

} // namespace win
