// Windows bitmap files (BMP): decoding into 32-bit pixels.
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

// A bitmap file that cannot be read.
class EBmpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Windows bitmap held as $AARRGGBB pixels with straight alpha, rows from the top.
//
// Read: 1, 4 and 8 bits with a palette, 16 and 32 bits uncompressed or with bit-field masks
// (BI_RGB, BI_BITFIELDS, BI_ALPHABITFIELDS), 24 bits; rows bottom-up or top-down; the core
// (12-byte), info (40), V2 (52), V3 (56), V4 (108) and V5 (124) headers. Run-length encoded
// files, embedded JPEG or PNG data and CMYK files are refused.
//
// Alpha: a 32-bit file keeps its alpha when its header declares an alpha mask, or, without
// one, when some pixel's fourth byte is not zero. A 32-bit file whose fourth bytes are all
// zero (as most writers leave them) is opaque, and so are all other files; palette entries
// are opaque.
class TBmpImage {
public:
    // Limits of what the reader accepts: each side, and the encoded input. The number of
    // pixels is limited by MaxImagePixels().
    static constexpr uint32_t kMaxSide = 32767;
    static constexpr size_t kMaxEncodedBytes = size_t(1) << 30;

    // Each throws EBmpError with the reason for data that is not a readable bitmap within the
    // limits above, or whose header, palette or pixels lie past the end of the data; the image
    // is unchanged then. The whole picture is checked to be present before it is allocated.
    // The file form reads regular files only: a FIFO, a directory or a device is refused
    // without waiting on it.
    void LoadFromMemory(std::span<const uint8_t> data);
    void LoadFromStream(std::istream& stream);
    void LoadFromFile(const std::filesystem::path& fileName);

    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    // Bits per pixel as stored in the file: 1, 4, 8, 16, 24 or 32.
    int BitCount() const { return FBitCount; }
    // Whether the pixels carry the file's alpha (see the rule above); otherwise all are opaque.
    bool AlphaUsed() const { return FAlphaUsed; }

    const std::vector<TColor32>& Pixels() const { return FPixels; }
    std::vector<TColor32>& Pixels() { return FPixels; }

private:
    uint32_t FWidth = 0, FHeight = 0;
    int FBitCount = 0;
    bool FAlphaUsed = false;
    std::vector<TColor32> FPixels;
};

} // namespace gfx
