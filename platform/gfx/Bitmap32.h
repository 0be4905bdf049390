// The 32-bit image every layer draws into: $AARRGGBB pixels with straight alpha, rows top
// first, with the draw settings (draw mode, combine mode, master alpha, resampler) that say how
// it is put onto another image.
#pragma once

#include "platform/gfx/Color32.h"
#include "platform/gfx/Types.h"

#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace gfx {

class TBitmap32;

// How an image is put onto another: replacing the covered pixels, or combined with them.
enum class TDrawMode { dmOpaque, dmBlend };

// How a blend-mode image is combined: cmBlend moves all four channels of the destination toward
// the source by the source alpha (BlendColor32); cmMerge composites "over" (MergeColor32).
enum class TCombineMode { cmBlend, cmMerge };

// What a resampler reads outside its source rectangle: pamSafe clamps to the edge pixels and
// covers only what maps inside; pamTransparentEdge treats the outside as transparent, so edges
// of a rotated or scaled image are antialiased against the destination.
enum class TPixelAccessMode { pamSafe, pamTransparentEdge };

enum class TResamplerKind { Nearest, Linear };

// How an image is sampled when drawn at another size or through a transformation. The class
// name is part of the stored image form.
class TCustomResampler {
public:
    virtual ~TCustomResampler() = default;
    virtual std::string_view ClassName() const = 0;
    virtual TResamplerKind Kind() const = 0;
    virtual std::unique_ptr<TCustomResampler> Clone() const = 0;

    TPixelAccessMode PixelAccessMode = TPixelAccessMode::pamSafe;
};

// The source pixel whose area holds the sample point.
class TNearestResampler final : public TCustomResampler {
public:
    std::string_view ClassName() const override { return "TNearestResampler"; }
    TResamplerKind Kind() const override { return TResamplerKind::Nearest; }
    std::unique_ptr<TCustomResampler> Clone() const override;
};

// Bilinear interpolation of the four nearest pixel centres, weighted by alpha so that
// transparent pixels lend no colour to their neighbours.
class TLinearResampler final : public TCustomResampler {
public:
    TLinearResampler() = default;
    explicit TLinearResampler(TPixelAccessMode mode) { PixelAccessMode = mode; }
    std::string_view ClassName() const override { return "TLinearResampler"; }
    TResamplerKind Kind() const override { return TResamplerKind::Linear; }
    std::unique_ptr<TCustomResampler> Clone() const override;
};

// A resampler by its class name; null for a name that is not known.
std::unique_ptr<TCustomResampler> CreateResampler(std::string_view className);

// The 32-bit image. Not copyable: images are shared by reference and copied with Assign.
class TBitmap32 {
public:
    // The largest number of pixels an image may hold (1 GiB of pixels); SetSize refuses more.
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

    TBitmap32();
    TBitmap32(int width, int height);
    TBitmap32(const TBitmap32&) = delete;
    TBitmap32& operator=(const TBitmap32&) = delete;
    virtual ~TBitmap32();

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }

    // Resizes; on a change of size every pixel becomes 0 (transparent black). The same size
    // keeps the pixels. Negative sizes count as 0; more than kMaxPixels throws
    // std::length_error.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }
    void Clear(TColor32 color = 0);

    // Copies size, pixels and draw settings (not OnChange).
    virtual void Assign(const TBitmap32& source);
    // Copies draw mode, combine mode, master alpha and resampler.
    void CopyDrawSettings(const TBitmap32& source);

    // Pixels. Pixel/SetPixel need coordinates inside the image; the S forms check and ignore
    // (or read 0) outside. Writing pixels directly does not fire OnChange: call Changed.
    TColor32 Pixel(int x, int y) const {
        assert(x >= 0 && x < FWidth && y >= 0 && y < FHeight);
        return FBits[size_t(y) * size_t(FWidth) + size_t(x)];
    }
    void SetPixel(int x, int y, TColor32 c) {
        assert(x >= 0 && x < FWidth && y >= 0 && y < FHeight);
        FBits[size_t(y) * size_t(FWidth) + size_t(x)] = c;
    }
    TColor32 PixelS(int x, int y) const {
        return (x >= 0 && x < FWidth && y >= 0 && y < FHeight) ? Pixel(x, y) : 0;
    }
    void SetPixelS(int x, int y, TColor32 c) {
        if (x >= 0 && x < FWidth && y >= 0 && y < FHeight) SetPixel(x, y, c);
    }
    TColor32* ScanLine(int y) {
        assert(y >= 0 && y < FHeight);
        return FBits.data() + size_t(y) * size_t(FWidth);
    }
    const TColor32* ScanLine(int y) const {
        assert(y >= 0 && y < FHeight);
        return FBits.data() + size_t(y) * size_t(FWidth);
    }
    TColor32* Bits() { return FBits.data(); }
    const TColor32* Bits() const { return FBits.data(); }

    // Draw settings.
    TDrawMode DrawMode() const { return FDrawMode; }
    void SetDrawMode(TDrawMode mode);
    TCombineMode CombineMode() const { return FCombineMode; }
    void SetCombineMode(TCombineMode mode);
    uint8_t MasterAlpha() const { return FMasterAlpha; }
    void SetMasterAlpha(uint8_t alpha);
    const TCustomResampler& Resampler() const { return *FResampler; }
    // Takes the resampler; a null one restores the default nearest resampler.
    void SetResampler(std::unique_ptr<TCustomResampler> resampler);
    std::string_view ResamplerClassName() const { return FResampler->ClassName(); }
    // Throws std::invalid_argument for a name that is not a known resampler class.
    void SetResamplerClassName(std::string_view className);

    // Filling, clipped to the image. FillRect and FillRectS replace pixels; FillRectT combines
    // the colour by this image's combine mode.
    void FillRect(int x1, int y1, int x2, int y2, TColor32 color);
    void FillRectS(const TRect& r, TColor32 color) {
        FillRect(r.Left, r.Top, r.Right, r.Bottom, color);
    }
    void FillRectT(int x1, int y1, int x2, int y2, TColor32 color);
    void FillRectTS(const TRect& r, TColor32 color) {
        FillRectT(r.Left, r.Top, r.Right, r.Bottom, color);
    }

    // Draws `source` (its srcRect part, or all of it) onto this image, combined by the
    // source's draw mode, combine mode and master alpha. Into a destination rectangle of
    // another size the part is stretched through the source's resampler. Clipped to both
    // images; empty or reversed rectangles draw nothing.
    void Draw(int dstX, int dstY, const TBitmap32& source);
    void Draw(int dstX, int dstY, const TRect& srcRect, const TBitmap32& source);
    void Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& source);
    void DrawTo(TBitmap32& dest, int dstX, int dstY) const { dest.Draw(dstX, dstY, *this); }
    void DrawTo(TBitmap32& dest, const TRect& dstRect, const TRect& srcRect) const {
        dest.Draw(dstRect, srcRect, *this);
    }

    // Change notification: BeginUpdate/EndUpdate nest; changes inside them are announced once,
    // by the outermost EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Changed();
    int UpdateCount() const { return FUpdateCount; }
    std::function<void(TBitmap32* sender)> OnChange;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<TColor32> FBits;
    TDrawMode FDrawMode = TDrawMode::dmOpaque;
    TCombineMode FCombineMode = TCombineMode::cmBlend;
    uint8_t FMasterAlpha = 255;
    std::unique_ptr<TCustomResampler> FResampler;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
};

// Combines one source pixel into a destination pixel the way `source` draws: replace in opaque
// mode, else the combine mode with the master alpha.
TColor32 CombinePixel(const TBitmap32& source, TColor32 src, TColor32 dst);

// The raw stretch copy: the srcRect part of source replaces dstRect of dest, all four channels,
// no blending, nearest pixel when the sizes differ. Clipped to both images.
void StretchCopy(TBitmap32& dest, const TRect& dstRect, const TBitmap32& source,
                 const TRect& srcRect);

namespace detail {
// StretchCopy without its shortcuts: every pixel read on its own through PixelS. StretchCopy
// must give exactly these pixels; the tests hold the two side by side.
void StretchCopyGeneral(TBitmap32& dest, const TRect& dstRect, const TBitmap32& source,
                        const TRect& srcRect);
} // namespace detail

} // namespace gfx
