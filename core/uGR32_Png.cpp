/*
 * Converts between PNG images and 32-bit bitmaps, and scales bitmaps. The PNG loaders decode from
 * memory, a stream, a file or an existing image into one pixel-copying routine that settles each
 * pixel's alpha from the PNG's transparency. The save functions build an image from the bitmap's
 * pixels and turn failures into a false result.
 */
#include "core/uGR32_Png.h"

#include <cmath>
#include <fstream>

namespace vadiro {

using namespace gfx;

void EightPassTransfer(TBitmap32& dest, const TBitmap32& source, const TAffineTransformation& t) {
    Transform(dest, source, t, 8);
}

void ResizeBitmap32(TBitmap32& source, TBitmap32& dest, float factor) {
    // The resampler is set on the source even when the function returns early below.
    source.SetResampler(std::make_unique<TLinearResampler>(TPixelAccessMode::pamTransparentEdge));
    // An empty source, or a factor that is zero, negative, NaN or infinite, gives a 0 x 0
    // destination.
    if (source.Empty() || !(factor > 0) || !std::isfinite(factor)) {
        dest.SetSize(0, 0);
        return;
    }
    TAffineTransformation t;
    t.SrcRect = source.BoundsRect();
    t.Scale(factor, factor);
    const TFloatRect b = t.GetTransformedBounds();
    // nearbyint rounds halves to even in the default rounding mode.
    const double w = std::nearbyint(b.Right) - std::nearbyint(b.Left);
    const double h = std::nearbyint(b.Bottom) - std::nearbyint(b.Top);
    dest.BeginUpdate();
    // Capping at 1e9 keeps the conversion to int in range for huge factors.
    dest.SetSize(int(std::min(w, 1e9)), int(std::min(h, 1e9)));
    // A destination that already had this size keeps its pixels through SetSize; the transfer
    // must start from transparent.
    dest.Clear(0);
    EightPassTransfer(dest, source, t);
    dest.EndUpdate();
}

namespace {

void AssignPng(TBitmap32& dest, const TPngImage& png, bool& alphaChannelUsed) {
    const bool colorKey = png.HasTransparentColor();
    const bool usesAlpha = png.TransparencyMode() != TPngTransparencyMode::ptmNone;
    const TColor32 key = png.TransparentColor();
    dest.BeginUpdate();
    dest.SetSize(int(png.Width()), int(png.Height()));
    TColor32* out = dest.Bits();
    const std::vector<TColor32>& in = png.Pixels();
    for (size_t i = 0; i < in.size(); ++i) {
        TColor32 c = in[i];
        // Without transparency every pixel is made opaque; with a colour key, pixels matching the
        // key once made opaque become fully transparent and keep their colour; otherwise the PNG's
        // own alpha is kept.
        if (!usesAlpha)
            c |= 0xFF000000u;
        else if (colorKey)
            c = (c | 0xFF000000u) == key ? (c & 0x00FFFFFFu) : (c | 0xFF000000u);
        out[i] = c;
    }
    dest.Changed();
    dest.EndUpdate();
    // Reports whether the PNG declared any transparency, whether or not a pixel used it.
    alphaChannelUsed = usesAlpha;
}

} // namespace

void LoadPNGintoBitmap32(TBitmap32& dest, std::span<const uint8_t> data, bool& alphaChannelUsed) {
    TPngImage png;
    png.LoadFromMemory(data);
    AssignPng(dest, png, alphaChannelUsed);
}

void LoadPNGintoBitmap32(TBitmap32& dest, std::istream& stream, bool& alphaChannelUsed) {
    TPngImage png;
    png.LoadFromStream(stream);
    AssignPng(dest, png, alphaChannelUsed);
}

void LoadPNGintoBitmap32(TBitmap32& dest, const std::filesystem::path& fileName,
                         bool& alphaChannelUsed) {
    TPngImage png;
    png.LoadFromFile(fileName);
    AssignPng(dest, png, alphaChannelUsed);
}

void LoadPNGintoBitmap32(TBitmap32& dest, const TPngImage& png, bool& alphaChannelUsed) {
    AssignPng(dest, png, alphaChannelUsed);
}

TPngImage Bitmap32ToPNG(const TBitmap32& source, bool transparent, TColor32 /*bgColor32*/,
                        int compressionLevel, TPngInterlace interlaceMethod) {
    TPngImage png;
    // Pixels are copied unchanged whichever colour type is chosen; bgColor32 is not used.
    png.ColorType = transparent ? TPngColorType::RGBAlpha : TPngColorType::RGB;
    png.CompressionLevel = compressionLevel;
    png.InterlaceMethod = interlaceMethod;
    png.SetSize(uint32_t(source.Width()), uint32_t(source.Height()));
    std::copy(source.Bits(), source.Bits() + png.Pixels().size(), png.Pixels().begin());
    return png;
}

bool SaveBitmap32ToPNG(const TBitmap32& source, bool transparent, TColor32 bgColor32,
                       const std::filesystem::path& fileName, int compressionLevel,
                       TPngInterlace interlaceMethod) {
    try {
        // An empty bitmap writes nothing and returns false, and any exception while building or
        // saving also yields false.
        if (source.Empty()) return false;
        Bitmap32ToPNG(source, transparent, bgColor32, compressionLevel, interlaceMethod)
            .SaveToFile(fileName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SaveBitmap32ToPNG(const TBitmap32& source, TPngImage& png) {
    try {
        if (source.Empty()) return false;
        // The image is built as RGBA at compression level 9 without interlacing, and png is
        // assigned only once building succeeds.
        png = Bitmap32ToPNG(source, true, clBlack32, 9, TPngInterlace::imNone);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vadiro
