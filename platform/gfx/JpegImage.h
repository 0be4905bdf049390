// JPEG files: decoding into opaque 32-bit pixels and encoding them, through libjpeg-turbo.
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

// A JPEG that cannot be read or written.
class EJpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JPEG picture held as opaque $FFRRGGBB pixels, row by row.
class TJpegImage {
public:
    // Limits of what the reader accepts: each side, the number of pixels (256 MiB decoded;
    // the reader applies MaxImagePixels(), which applications may lower), the encoded input,
    // and the scans of a progressive file (each scan revisits the whole picture, so a small
    // file of many scans would otherwise cost unbounded time).
    static constexpr uint32_t kMaxSide = 65500;
    static constexpr uint64_t kMaxPixels = kDefaultMaxImagePixels;
    static constexpr size_t kMaxEncodedBytes = size_t(1) << 30;
    static constexpr int kMaxScans = 500;

    // Decoding of baseline and progressive, gray and colour JPEGs. Each throws EJpegError with
    // the reason for data that is not a readable JPEG within the limits above, is cut short or
    // is corrupt; the image is unchanged then. CMYK files are refused, and so is a file with
    // less than one bit of coded data per 8 x 8 block: no Huffman-coded file is that small,
    // and only an almost flat arithmetic-coded one could be. The picture's memory grows with
    // the rows actually decoded. The file form reads regular files only: a FIFO, a directory
    // or a device is refused without waiting on it.
    void LoadFromMemory(std::span<const uint8_t> data);
    void LoadFromStream(std::istream& stream);
    void LoadFromFile(const std::filesystem::path& fileName);

    // Encoding of Pixels (alpha ignored) at CompressionQuality. Each throws EJpegError on
    // failure, an empty image included.
    std::vector<uint8_t> SaveToMemory() const;
    void SaveToStream(std::ostream& stream) const;
    void SaveToFile(const std::filesystem::path& fileName) const;

    // Sizes the image for encoding: pixels opaque black. EJpegError beyond kMaxSide.
    void SetSize(uint32_t width, uint32_t height);

    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    // 1 (smallest file) .. 100 (best picture), for writing.
    int CompressionQuality = 90;

    const std::vector<TColor32>& Pixels() const { return FPixels; }
    std::vector<TColor32>& Pixels() { return FPixels; }

private:
    uint32_t FWidth = 0, FHeight = 0;
    std::vector<TColor32> FPixels;
};

} // namespace gfx
