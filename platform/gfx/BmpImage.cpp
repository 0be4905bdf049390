#include "platform/gfx/BmpImage.h"

#include "platform/gfx/CodecIO.h"

#include <array>
#include <bit>
#include <string>

namespace gfx {

namespace {

constexpr uint32_t kFileHeaderSize = 14;

// Compression values of the info header.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;
constexpr uint32_t BI_JPEG = 4;
constexpr uint32_t BI_PNG = 5;
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// Little-endian reads; the caller has checked that the bytes are there.
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One channel of a bit-field mask, scaled to 8 bits. Masks may be any width (a 5-bit channel
// of a 16-bit file, a full 32-bit mask) or 0, which gives 0.
class TChannel {
public:
    explicit TChannel(uint32_t mask = 0) : FMask(mask) {
        if (mask == 0) return;
        FShift = std::countr_zero(mask);
        FMax = mask >> FShift;
    }
    bool Present() const { return FMask != 0; }
    uint8_t operator()(uint32_t value) const {
        if (FMask == 0) return 0;
        const uint32_t v = (value & FMask) >> FShift;
        if (FMax == 255) return uint8_t(v);
        return uint8_t((uint64_t(v) * 255 + FMax / 2) / FMax);
    }

private:
    uint32_t FMask = 0, FMax = 1;
    int FShift = 0;
};

[[noreturn]] void Fail(const std::string& reason) {
    throw EBmpError("invalid BMP image: " + reason);
}

} // namespace

void TBmpImage::LoadFromMemory(std::span<const uint8_t> data) {
    const uint8_t* d = data.data();
    const uint64_t size = data.size();
    if (size < 2 || d[0] != 'B' || d[1] != 'M') throw EBmpError("not a BMP image");
    if (size > kMaxEncodedBytes) throw EBmpError("BMP data too large");
    if (size < kFileHeaderSize + 4) Fail("header cut short");
    const uint32_t pixelOffset = U32(d + 10);
    const uint32_t headerSize = U32(d + 14);
    switch (headerSize) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        break;
    default:
        Fail("unsupported header size " + std::to_string(headerSize));
    }
    uint64_t headerEnd = uint64_t(kFileHeaderSize) + headerSize;
    if (headerEnd > size) Fail("header cut short");

    const bool core = headerSize == 12;
    int64_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = BI_RGB, colorsUsed = 0;
    if (core) {
        width = U16(d + 18);
        height = U16(d + 20);
        bitCount = U16(d + 24);
    } else {
        width = int32_t(U32(d + 18));
        height = int32_t(U32(d + 22));
        bitCount = U16(d + 28);
        compression = U32(d + 30);
        colorsUsed = U32(d + 46);
    }

    switch (compression) {
    case BI_RGB:
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        break;
    case BI_RLE8:
    case BI_RLE4:
        throw EBmpError("run-length encoded BMP images are not supported");
    case BI_JPEG:
    case BI_PNG:
        throw EBmpError("BMP images holding JPEG or PNG data are not supported");
    default:
        throw EBmpError("unsupported BMP compression " + std::to_string(compression));
    }
    const bool masked = compression != BI_RGB;
    const bool bitCountOk =
        core     ? (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24)
        : masked ? (bitCount == 16 || bitCount == 32)
                 : (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                    bitCount == 24 || bitCount == 32);
    if (!bitCountOk)
        throw EBmpError("unsupported BMP bit count " + std::to_string(bitCount) +
                        (masked ? " with bit-field masks" : ""));

    // A negative height marks rows stored from the top. Computed in 64 bits: the height of
    // INT_MIN has no positive int.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height == 0) Fail("no pixels");
    if (width > kMaxSide || height > kMaxSide ||
        uint64_t(width) * uint64_t(height) > MaxImagePixels())
        throw EBmpError("BMP image too large");

    // Masks: inside headers of 52 bytes (three) and of 56 and more (four, alpha last); after
    // a 40-byte header for the bit-field compressions (with alpha for BI_ALPHABITFIELDS).
    uint32_t masks[4] = {0, 0, 0, 0};
    int maskCount = headerSize >= 56 ? 4 : headerSize == 52 ? 3 : 0;
    if (headerSize == 40 && masked) {
        maskCount = compression == BI_ALPHABITFIELDS ? 4 : 3;
        headerEnd += uint64_t(maskCount) * 4;
        if (headerEnd > size) Fail("bit-field masks cut short");
    }
    for (int i = 0; i < maskCount; ++i)
        masks[i] = U32(d + 54 + 4 * i);
    bool alphaMask = maskCount == 4 && masks[3] != 0;
    if (!masked) {
        // Uncompressed 16- and 32-bit pixels have fixed colour masks. A 32-bit file's fourth
        // byte is alpha, declared by the header's alpha mask or else decided below.
        if (bitCount == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        if (bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        if (bitCount != 32) alphaMask = false;
        masks[3] = bitCount != 32 ? 0 : alphaMask ? masks[3] : 0xFF000000u;
    }

    // The palette follows the header and masks.
    std::array<TColor32, 256> palette;
    palette.fill(0xFF000000u); // indices past the palette's end come out black
    if (bitCount <= 8) {
        const uint32_t most = 1u << bitCount;
        if (colorsUsed > most)
            Fail("palette of " + std::to_string(colorsUsed) + " colours for " +
                 std::to_string(bitCount) + " bits");
        const uint32_t count = colorsUsed ? colorsUsed : most;
        const uint32_t entrySize = core ? 3 : 4;
        if (headerEnd + uint64_t(count) * entrySize > size) Fail("palette runs past the end");
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = d + headerEnd + uint64_t(i) * entrySize;
            palette[i] = Color32(e[2], e[1], e[0], 255);
        }
    }

    // Every row is present before anything the size of the picture is made; the last row may
    // lack its padding.
    const uint64_t rowBits = uint64_t(width) * bitCount;
    const uint64_t stride = (rowBits + 31) / 32 * 4;
    const uint64_t rowBytes = (rowBits + 7) / 8;
    if (pixelOffset < kFileHeaderSize + headerSize) Fail("pixel data inside the header");
    if (pixelOffset >= size) Fail("pixel data offset past the end");
    if (stride * uint64_t(height - 1) + rowBytes > size - pixelOffset) Fail("pixel data cut short");

    const uint32_t w = uint32_t(width), h = uint32_t(height);
    std::vector<TColor32> pixels;
    if (!detail::AllocatePixels(pixels, size_t(w) * h))
        throw EBmpError("out of memory for the BMP image");

    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    const TChannel alpha(masks[3]);
    const bool hasAlpha = alpha.Present();
    bool alphaSeen = false;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* src = d + pixelOffset + stride * (topDown ? y : h - 1 - y);
        TColor32* out = pixels.data() + size_t(y) * w;
        switch (bitCount) {
        case 1:
        case 4:
        case 8: {
            const uint32_t perByte = 8 / bitCount, valueMask = (1u << bitCount) - 1;
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t shift = 8 - bitCount * (x % perByte + 1);
                out[x] = palette[(src[x / perByte] >> shift) & valueMask];
            }
            break;
        }
        case 24:
            for (uint32_t x = 0; x < w; ++x, src += 3)
                out[x] = Color32(src[2], src[1], src[0], 255);
            break;
        default: // 16 or 32 bits through the masks
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = bitCount == 16 ? U16(src + x * 2) : U32(src + x * 4);
                const uint8_t a = hasAlpha ? alpha(v) : 255;
                alphaSeen |= a != 0;
                out[x] = Color32(red(v), green(v), blue(v), a);
            }
            break;
        }
    }
    // A declared alpha mask is taken at its word; the implicit fourth byte of an uncompressed
    // 32-bit file is alpha only when some pixel sets it.
    bool alphaUsed = hasAlpha;
    if (hasAlpha && !alphaMask && !alphaSeen) {
        for (TColor32& c : pixels)
            c |= 0xFF000000u;
        alphaUsed = false;
    }

    FPixels = std::move(pixels);
    FWidth = w;
    FHeight = h;
    FBitCount = int(bitCount);
    FAlphaUsed = alphaUsed;
}

void TBmpImage::LoadFromStream(std::istream& stream) {
    LoadFromMemory(detail::ReadStream<EBmpError>(stream, kMaxEncodedBytes, "BMP"));
}

void TBmpImage::LoadFromFile(const std::filesystem::path& fileName) {
    LoadFromMemory(detail::ReadFile<EBmpError>(fileName, kMaxEncodedBytes, "BMP"));
}

} // namespace gfx
