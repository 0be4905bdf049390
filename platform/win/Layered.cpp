// Layered windows and how every top-level window looks on screen.
#include "platform/win/Internal.h"

namespace win {
namespace detail {

gfx::TColor32 ComposedPixel(TWindow& w, int x, int y) {
    if (x < 0 || y < 0 || x >= w.WindowRect.Width() || y >= w.WindowRect.Height()) return 0;
    if (w.WindowRgn && !w.WindowRgn->Contains({x, y})) return 0;
    if (!(w.ExStyle & WS_EX_LAYERED)) {
        gfx::TColor32 c = w.Surface ? w.Surface->PixelS(x, y) : 0;
        return gfx::SetAlpha(c, 255); // an ordinary window is opaque whatever was drawn
    }
    switch (w.LayerMode) {
    case TLayerMode::None:
        return 0;
    case TLayerMode::Updated: {
        if (!w.LayerBits) return 0;
        gfx::TColor32 c = w.LayerBits->PixelS(x, y);
        if (x >= w.LayerBits->Width() || y >= w.LayerBits->Height()) return 0;
        if ((w.LayerFlags & ULW_COLORKEY) && gfx::WinColor(c) == gfx::ColorToRGB(w.ColorKey))
            return 0;
        unsigned a = 255;
        if ((w.LayerFlags & ULW_ALPHA) && !(w.LayerFlags & ULW_OPAQUE))
            a = w.SrcAlpha ? unsigned(gfx::Div255Round(int(gfx::AlphaComponent(c)) * w.ConstAlpha))
                           : w.ConstAlpha;
        return gfx::SetAlpha(c, uint8_t(a));
    }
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

bool UpdateLayeredWindow(HWND hwnd, HDC, const POINT* pptDst, const POINT* psize, HDC hdcSrc,
                         const POINT* pptSrc, COLORREF crKey, const BLENDFUNCTION* blend,
                         DWORD flags) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild() || !(w->ExStyle & WS_EX_LAYERED)) return false;
    if (w->LayerMode == TLayerMode::Attributes) return false;
    if (flags & ~(ULW_COLORKEY | ULW_ALPHA | ULW_OPAQUE)) return false;
    int cx = psize ? psize->X : w->WindowRect.Width();
    int cy = psize ? psize->Y : w->WindowRect.Height();
    if (cx < 0 || cy < 0 || int64_t(cx) * cy > gfx::TBitmap32::kMaxPixels) return false;
    if (hdcSrc) {
        TDCTarget src;
        if (!GetDCTarget(hdcSrc, &src)) return false;
        POINT at = pptSrc ? *pptSrc : POINT{};
        auto bits = std::make_unique<gfx::TBitmap32>(cx, cy);
        gfx::StretchCopy(*bits, bits->BoundsRect(), *src.Bitmap,
                         gfx::Bounds(src.Origin.X + at.X, src.Origin.Y + at.Y, cx, cy));
        w->LayerBits = std::move(bits);
    } else if (!w->LayerBits) {
        return false; // nothing to show yet
    }
    w->LayerMode = TLayerMode::Updated;
    w->ConstAlpha = blend ? blend->SourceConstantAlpha : 255;
    w->SrcAlpha = blend && (blend->AlphaFormat & AC_SRC_ALPHA);
    w->ColorKey = crKey;
    w->LayerFlags = flags;
    RECT wr = w->WindowRect;
    UINT swp = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!pptDst || (pptDst->X == wr.Left && pptDst->Y == wr.Top)) swp |= SWP_NOMOVE;
    if (!psize || (cx == wr.Width() && cy == wr.Height())) swp |= SWP_NOSIZE;
    if ((swp & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        SetWindowPos(hwnd, nullptr, pptDst ? pptDst->X : wr.Left, pptDst ? pptDst->Y : wr.Top, cx,
                     cy, swp);
    if ((w = Win(hwnd))) SurfaceChanged(*w);
    return true;
}

bool SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE alpha, DWORD flags) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild() || !(w->ExStyle & WS_EX_LAYERED)) return false;
    if (w->LayerMode != TLayerMode::Attributes) {
        // From now on the window paints itself through WM_PAINT.
        w->LayerBits.reset();
        w->LayerMode = TLayerMode::Attributes;
        InvalidateWindow(*w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    w->ColorKey = crKey;
    w->ConstAlpha = alpha;
    w->LayerFlags = flags;
    SurfaceChanged(*w);
    return true;
}

bool GetLayeredWindowAttributes(HWND hwnd, COLORREF* crKey, BYTE* alpha, DWORD* flags) {
    TWindow* w = Win(hwnd);
    if (!w || w->LayerMode != TLayerMode::Attributes) return false;
    if (crKey) *crKey = w->ColorKey;
    if (alpha) *alpha = w->ConstAlpha;
    if (flags) *flags = w->LayerFlags;
    return true;
}

bool ComposeWindowImage(HWND hwnd, gfx::TBitmap32& image) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild() || w->Minimized()) return false;
    if ((w->ExStyle & WS_EX_LAYERED) && w->LayerMode == TLayerMode::None) return false;
    int W = w->WindowRect.Width(), H = w->WindowRect.Height();
    image.SetSize(W, H);
    for (int y = 0; y < H; ++y) {
        gfx::TColor32* row = image.ScanLine(y);
        for (int x = 0; x < W; ++x)
            row[x] = ComposedPixel(*w, x, y);
    }
    return true;
}

} // namespace win
