// PNG files: decoding into 8-bit RGBA with the file's own description kept (colour type,
// transparency), and encoding RGB or RGBA images.
#pragma once

#include "platform/gfx/Color32.h"
#include "platform/gfx/ImageLimits.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <vector>

namespace gfx {

// A PNG that cannot be read or written.
class EPngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TPngColorType : uint8_t {
    Gray = 0,
    RGB = 2,
    Palette = 3,
    GrayAlpha = 4,
    RGBAlpha = 6,
};

// The transparency a PNG declares: none; one fully transparent colour (a tRNS colour of a gray
// or RGB image, or a palette whose entries are each fully opaque or fully transparent);
// partial (an alpha channel, or a palette with translucent entries).
enum class TPngTransparencyMode { ptmNone, ptmBit, ptmPartial };

enum class TPngInterlace : uint8_t { imNone = 0, imAdam7 = 1 };

class TPngImage {
public:
    // Limits of what the reader accepts: each side, the number of pixels (256 MiB decoded;
    // the reader applies MaxImagePixels(), which applications may lower), and the encoded
    // input.
    static constexpr uint32_t kMaxSide = 32767;
    static constexpr uint64_t kMaxPixels = kDefaultMaxImagePixels;
    static constexpr size_t kMaxEncodedBytes = size_t(1) << 30;

    // Decoding. Each throws EPngError with the reason for a file that is not a readable PNG
    // within the limits above, is cut short or corrupt, or whose compressed data is too short
    // for the size it claims; the image is unchanged then. The picture's memory grows with the
    // rows actually decoded (an interlaced picture is made whole once its data is found long
    // enough). The file form reads regular files only: a FIFO, a directory or a device is
    // refused without waiting on it.
    void LoadFromMemory(std::span<const uint8_t> data);
    void LoadFromStream(std::istream& stream);
    void LoadFromFile(const std::filesystem::path& fileName);

    // Encoding of Pixels with the header below (ColorType RGB or RGBAlpha; other types are
    // written as RGBAlpha). Each throws EPngError on failure.
    std::vector<uint8_t> SaveToMemory() const;
    void SaveToStream(std::ostream& stream) const;
    void SaveToFile(const std::filesystem::path& fileName) const;

    // Sizes the image for encoding: pixels opaque black.
    void SetSize(uint32_t width, uint32_t height);

    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }

    // Header as read from the file (or to write).
    TPngColorType ColorType = TPngColorType::RGB;
    uint8_t BitDepth = 8;
    TPngInterlace InterlaceMethod = TPngInterlace::imNone;
    int CompressionLevel = 9; // 0..9, for writing

    // Transparency as read from the file.
    TPngTransparencyMode TransparencyMode() const;
    bool HasTransparentColor() const { return FHasTrnsColor; }
    // The tRNS colour of a gray or RGB image, scaled to 8 bits; for a palette, the colour of
    // its first fully transparent entry. Meaningful when the mode is ptmBit.
    TColor32 TransparentColor() const { return FTransparentColor; }

    // Decoded pixels, 8 bits per channel, row by row, $AARRGGBB with straight alpha. The alpha
    // is the file's alpha channel, or the palette entry's tRNS alpha, else 255; a tRNS colour
    // of a gray or RGB image is not applied here (see TransparentColor).
    const std::vector<TColor32>& Pixels() const { return FPixels; }
    std::vector<TColor32>& Pixels() { return FPixels; }

private:
    uint32_t FWidth = 0, FHeight = 0;
    std::vector<TColor32> FPixels;
    bool FHasTrnsColor = false;
    bool FPaletteTrns = false;
    bool FPaletteTrnsPartial = false;
    TColor32 FTransparentColor = 0;
};

} // namespace gfx
