/*
 * Implements the 32-bit image: sizing and clearing its pixel buffer, copying pixels and draw
 * settings between images, filling rectangles, and drawing one image onto another. Each mutating
 * method ends in Changed, which fires OnChange at once or, between BeginUpdate and EndUpdate,
 * records the change for the outermost EndUpdate to announce once. The two positional Draw forms
 * reduce to the rectangle form, which copies or combines pixel for pixel when the sizes match and
 * otherwise hands a scale-and-translate transformation to Transform. StretchCopy and its general
 * twin share one nearest-pixel routine; they differ only in whether bounds are checked per pixel
 * or once per column and row.
 */
#include "platform/gfx/Bitmap32.h"

#include "platform/gfx/Transform.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gfx {

std::unique_ptr<TCustomResampler> TNearestResampler::Clone() const {
    auto r = std::make_unique<TNearestResampler>();
    r->PixelAccessMode = PixelAccessMode;
    return r;
}

std::unique_ptr<TCustomResampler> TLinearResampler::Clone() const {
    return std::make_unique<TLinearResampler>(PixelAccessMode);
}

// Only these two exact names are known; any other name gives null, which SetResamplerClassName
// turns into std::invalid_argument.
std::unique_ptr<TCustomResampler> CreateResampler(std::string_view className) {
    if (className == "TNearestResampler") return std::make_unique<TNearestResampler>();
    if (className == "TLinearResampler") return std::make_unique<TLinearResampler>();
    return nullptr;
}

// Every image starts with a resampler, and SetResampler replaces null with a fresh nearest one, so
// CopyDrawSettings can dereference FResampler.
TBitmap32::TBitmap32() : FResampler(std::make_unique<TNearestResampler>()) {}

TBitmap32::TBitmap32(int width, int height) : TBitmap32() {
    SetSize(width, height);
}

TBitmap32::~TBitmap32() = default;

void TBitmap32::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight) return;
    // The product is taken in 64 bits, so 70000 by 70000 (4.9e9 pixels) is refused rather than
    // wrapping in int.
    if (int64_t(width) * int64_t(height) > kMaxPixels)
        throw std::length_error("TBitmap32: image size too large");
    // A zero side empties both, keeping FWidth * FHeight equal to the buffer size, so no 0-by-10
    // image exists.
    if (width == 0 || height == 0) width = height = 0;
    // A fresh buffer: every pixel of a newly sized image is 0.
    std::vector<TColor32>(size_t(width) * size_t(height), 0).swap(FBits);
    // The size is stored only after the buffer is built, so an allocation that throws leaves the
    // old image whole.
    FWidth = width;
    FHeight = height;
    Changed();
}

void TBitmap32::Clear(TColor32 color) {
    // Clear and white pixels (four equal bytes) take the C library's fill, the fastest there is.
    if (color == (color & 0xFFu) * 0x01010101u) {
        // An empty buffer may have a null data pointer, which memset must not receive.
        if (!FBits.empty())
            std::memset(FBits.data(), int(color & 0xFFu), FBits.size() * sizeof(TColor32));
    } else {
        std::fill(FBits.begin(), FBits.end(), color);
    }
    Changed();
}

void TBitmap32::Assign(const TBitmap32& source) {
    if (&source == this) return;
    // Inside the update pair, the Changed calls of CopyDrawSettings and this method merge into one
    // announcement from EndUpdate.
    BeginUpdate();
    FBits = source.FBits;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    CopyDrawSettings(source);
    Changed();
    EndUpdate();
}

void TBitmap32::CopyDrawSettings(const TBitmap32& source) {
    if (&source == this) return;
    FDrawMode = source.FDrawMode;
    FCombineMode = source.FCombineMode;
    FMasterAlpha = source.FMasterAlpha;
    // Cloning gives this image its own resampler, so a later change to the source's access mode
    // does not reach it.
    FResampler = source.FResampler->Clone();
    Changed();
}

void TBitmap32::SetDrawMode(TDrawMode mode) {
    if (mode == FDrawMode) return;
    FDrawMode = mode;
    Changed();
}

void TBitmap32::SetCombineMode(TCombineMode mode) {
    if (mode == FCombineMode) return;
    FCombineMode = mode;
    Changed();
}

void TBitmap32::SetMasterAlpha(uint8_t alpha) {
    if (alpha == FMasterAlpha) return;
    FMasterAlpha = alpha;
    Changed();
}

void TBitmap32::SetResampler(std::unique_ptr<TCustomResampler> resampler) {
    FResampler = resampler ? std::move(resampler) : std::make_unique<TNearestResampler>();
    Changed();
}

void TBitmap32::SetResamplerClassName(std::string_view className) {
    auto r = CreateResampler(className);
    // On an unknown name the current resampler is kept.
    if (!r) throw std::invalid_argument("TBitmap32: unknown resampler class");
    SetResampler(std::move(r));
}

void TBitmap32::FillRect(int x1, int y1, int x2, int y2, TColor32 color) {
    TRect r;
    if (!IntersectRect(r, {x1, y1, x2, y2}, BoundsRect())) return;
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill(ScanLine(y) + r.Left, ScanLine(y) + r.Right, color);
    Changed();
}

void TBitmap32::FillRectT(int x1, int y1, int x2, int y2, TColor32 color) {
    TRect r;
    if (!IntersectRect(r, {x1, y1, x2, y2}, BoundsRect())) return;
    for (int y = r.Top; y < r.Bottom; ++y) {
        TColor32* p = ScanLine(y);
        for (int x = r.Left; x < r.Right; ++x)
            p[x] = FCombineMode == TCombineMode::cmMerge ? MergeColor32(color, p[x])
                                                         : BlendColor32(color, p[x]);
    }
    Changed();
}

TColor32 CombinePixel(const TBitmap32& source, TColor32 src, TColor32 dst) {
    // In opaque mode the source pixel replaces the destination whole, ignoring master alpha and
    // combine mode.
    if (source.DrawMode() == TDrawMode::dmOpaque) return src;
    return source.CombineMode() == TCombineMode::cmMerge
               ? MergeColor32(src, dst, source.MasterAlpha())
               : BlendColor32(src, dst, source.MasterAlpha());
}

void TBitmap32::Draw(int dstX, int dstY, const TBitmap32& source) {
    Draw(dstX, dstY, source.BoundsRect(), source);
}

void TBitmap32::Draw(int dstX, int dstY, const TRect& srcRect, const TBitmap32& source) {
    // Clipped first, in 64 bits: a position far off this image, or a source rectangle far
    // larger than the source, must not overflow when the size is added to it.
    TRect s;
    if (!IntersectRect(s, srcRect, source.BoundsRect())) return;
    // The destination moves by as much as clipping cut off the source: dstX 10, srcRect.Left -5
    // and s.Left 0 give x = 15.
    const int64_t x = int64_t(dstX) + (int64_t(s.Left) - srcRect.Left);
    const int64_t y = int64_t(dstY) + (int64_t(s.Top) - srcRect.Top);
    // Past these tests x lies between -s.Width() and Width(), so the int casts below are exact.
    if (x >= Width() || y >= Height() || x + s.Width() <= 0 || y + s.Height() <= 0) return;
    Draw(Bounds(int(x), int(y), s.Width(), s.Height()), s, source);
}

void TBitmap32::Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& source) {
    if (dstRect.IsEmpty() || srcRect.IsEmpty() || source.Empty() || Empty()) return;
    // Drawing onto itself would otherwise overwrite source rows before they are read.
    if (&source == this) {
        // Drawing an image onto itself reads a snapshot, so overlapping parts stay intact.
        TBitmap32 copy;
        copy.Assign(source);
        Draw(dstRect, srcRect, copy);
        return;
    }
    if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
        // Same size: pixel for pixel, both rectangles clipped together.
        TRect s;
        if (!IntersectRect(s, srcRect, source.BoundsRect())) return;
        TRect d = Bounds(dstRect.Left + s.Left - srcRect.Left, dstRect.Top + s.Top - srcRect.Top,
                         s.Width(), s.Height());
        TRect dc;
        if (!IntersectRect(dc, d, BoundsRect())) return;
        // Destination pixel (x, y) reads source pixel (x + ox, y + oy): with dstRect at (10, 10)
        // and srcRect at (0, 0), ox is -10 and column 12 reads column 2.
        int ox = s.Left - d.Left, oy = s.Top - d.Top;
        bool opaque = source.DrawMode() == TDrawMode::dmOpaque;
        for (int y = dc.Top; y < dc.Bottom; ++y) {
            // sp is offset by ox, so it can be indexed with destination columns.
            const TColor32* sp = source.ScanLine(y + oy) + ox;
            TColor32* dp = ScanLine(y);
            if (opaque) {
                std::copy(sp + dc.Left, sp + dc.Right, dp + dc.Left);
            } else {
                for (int x = dc.Left; x < dc.Right; ++x)
                    dp[x] = CombinePixel(source, sp[x], dp[x]);
            }
        }
        Changed();
        return;
    }
    // Stretched: the source rectangle mapped onto the destination rectangle.
    TAffineTransformation t;
    t.SrcRect = srcRect;
    t.Translate(-srcRect.Left, -srcRect.Top);
    t.Scale(double(dstRect.Width()) / srcRect.Width(), double(dstRect.Height()) / srcRect.Height());
    t.Translate(dstRect.Left, dstRect.Top);
    Transform(*this, source, t);
}

void TBitmap32::EndUpdate() {
    // An unmatched EndUpdate is ignored, so the count never goes negative.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        Changed();
    }
}

void TBitmap32::Changed() {
    // Only the fact of a change is recorded; the sender gets one OnChange however many changes
    // happened.
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    if (OnChange) OnChange(this);
}

namespace {

void StretchCopyImpl(TBitmap32& dest, const TRect& dstRect, const TBitmap32& source,
                     const TRect& srcRect, bool fast) {
    if (dstRect.IsEmpty() || srcRect.IsEmpty() || source.Empty() || dest.Empty()) return;
    TRect dc;
    if (!IntersectRect(dc, dstRect, dest.BoundsRect())) return;
    const int dw = dstRect.Width(), dh = dstRect.Height();
    const int sw = srcRect.Width(), sh = srcRect.Height();
    // Nearest pixel by centre: destination column x reads source column
    // srcRect.Left + floor((x - dstRect.Left + 0.5) * sw / dw), in exact integer arithmetic.
    std::vector<int> cols(size_t(dc.Width()));
    // Mapping is taken from dstRect, not the clipped dc, so clipping does not shift it; with sw 3
    // and dw 6, columns 0..5 read 0, 0, 1, 1, 2, 2.
    for (int x = dc.Left; x < dc.Right; ++x)
        cols[size_t(x - dc.Left)] =
            srcRect.Left + int((int64_t(2 * (x - dstRect.Left) + 1) * sw) / (2 * int64_t(dw)));
    const TBitmap32* src = &source;
    TBitmap32 snapshot;
    // When source and dest are the same image, rows written early would otherwise be read later;
    // the snapshot keeps the reads on the original pixels.
    if (&source == &dest) {
        snapshot.Assign(source);
        src = &snapshot;
    }
    if (!fast) {
        for (int y = dc.Top; y < dc.Bottom; ++y) {
            int sy =
                srcRect.Top + int((int64_t(2 * (y - dstRect.Top) + 1) * sh) / (2 * int64_t(dh)));
            TColor32* dp = dest.ScanLine(y);
            for (int x = dc.Left; x < dc.Right; ++x)
                dp[x] = src->PixelS(cols[size_t(x - dc.Left)], sy);
        }
        dest.Changed();
        return;
    }
    // The same reads with the bounds checked once: columns outside the source read 0 (as
    // PixelS does), and a row that reads the same source row as the one above is a copy of it.
    const int n = dc.Width();
    const int srcWidth = src->Width();
    std::vector<uint8_t> inside(static_cast<size_t>(n));
    // Column bounds are tested once here instead of once per row.
    for (int i = 0; i < n; ++i)
        inside[size_t(i)] = cols[size_t(i)] >= 0 && cols[size_t(i)] < srcWidth;
    const TColor32* above = nullptr;
    int aboveSy = 0;
    for (int y = dc.Top; y < dc.Bottom; ++y) {
        const int sy =
            srcRect.Top + int((int64_t(2 * (y - dstRect.Top) + 1) * sh) / (2 * int64_t(dh)));
        TColor32* dp = dest.ScanLine(y) + dc.Left;
        // When stretching taller (dh > sh) consecutive rows share a source row; the row above in
        // dest already holds exactly those pixels, so it is copied.
        if (above && sy == aboveSy) {
            std::copy(above, above + n, dp);
        } else if (sy < 0 || sy >= src->Height()) {
            std::fill(dp, dp + n, TColor32(0));
        } else {
            const TColor32* sp = src->ScanLine(sy);
            for (int i = 0; i < n; ++i)
                dp[i] = inside[size_t(i)] ? sp[cols[size_t(i)]] : 0;
        }
        // The row just written, out-of-range rows included, becomes the one the next row may copy.
        above = dp;
        aboveSy = sy;
    }
    dest.Changed();
}

} // namespace

void StretchCopy(TBitmap32& dest, const TRect& dstRect, const TBitmap32& source,
                 const TRect& srcRect) {
    StretchCopyImpl(dest, dstRect, source, srcRect, true);
}

void detail::StretchCopyGeneral(TBitmap32& dest, const TRect& dstRect, const TBitmap32& source,
                                const TRect& srcRect) {
    StretchCopyImpl(dest, dstRect, source, srcRect, false);
}

} // namespace gfx
