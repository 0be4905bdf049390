/*
 * Decodes PNG bytes into a TPngImage of $AARRGGBB pixels and encodes such an image back, using
 * libpng with in-memory read and write callbacks. Loading checks the signature, then ReadHeader
 * records the transparency facts and sets libpng to expand every format to 8-bit RGBA. It then
 * checks the compressed size against the claimed dimensions and reads the rows, all at once when
 * interlaced and otherwise one by one as storage grows, turning the bytes into pixels in place.
 * Each libpng step runs in its own small function with its own setjmp; errors land in
 * TPngContext's message, which the caller turns into an EPngError. Saving packs pixels into RGB or
 * RGBA bytes and writes them into a vector, and the file and stream methods wrap the memory forms.
 */
#include "platform/gfx/PngImage.h"

#include "platform/gfx/CodecIO.h"
#include "platform/gfx/ImageLimits.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace gfx {

// libpng reports errors by longjmp. The functions that call into it keep only trivially
// destructible locals after setjmp, and C++ objects (buffers, strings) live in the callers, so
// a jump never skips a destructor.
namespace {

// Shared by all callbacks as both libpng's error and io pointer: reading uses data, size and pos,
// writing uses out, and message keeps the last error text for the exception.
struct TPngContext {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::vector<uint8_t>* out = nullptr;
    char message[256] = {};
};

// The text is copied into the context, cut at 255 characters, so the caller can still read it
// after png_longjmp returns to the setjmp of the wrapper that is running.
void OnError(png_structp png, png_const_charp msg) {
    auto* ctx = static_cast<TPngContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->message, sizeof ctx->message, "%s", msg ? msg : "unknown error");
    png_longjmp(png, 1);
}

// Warnings are dropped and decoding continues.
void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep dest, size_t length) {
    auto* ctx = static_cast<TPngContext*>(png_get_io_ptr(png));
    // Comparing against the bytes left rather than pos + length cannot overflow; with size 100 and
    // pos 96, a request of 8 exceeds the 4 left and fails.
    if (length > ctx->size - ctx->pos) png_error(png, "unexpected end of data");
    std::memcpy(dest, ctx->data + ctx->pos, length);
    ctx->pos += length;
}

void WriteToMemory(png_structp png, png_bytep data, size_t length) {
    auto* ctx = static_cast<TPngContext*>(png_get_io_ptr(png));
    bool ok = true;
    // An exception must not unwind through libpng's C frames, so a failed insert is caught and
    // turned into png_error only after the catch block has ended.
    try {
        ctx->out->insert(ctx->out->end(), data, data + length);
    } catch (...) {
        ok = false;
    }
    if (!ok) png_error(png, "out of memory");
}

// Output goes to a vector, so there is nothing to flush.
void FlushNothing(png_structp) {}

struct THeader {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    bool hasTrnsColor = false;
    bool paletteTrns = false, paletteTrnsPartial = false;
    uint32_t transparentColor = 0;
};

// Maps a sample of bitDepth bits to 0..255: 16 bits keeps the high byte, and depths below 8 scale
// with rounding; a 2-bit 2 gives (2*255 + 1) / 3 = 170.
uint8_t ScaleSample(unsigned value, int bitDepth) {
    if (bitDepth == 16) return uint8_t(value >> 8);
    if (bitDepth == 8) return uint8_t(value);
    const unsigned max = (1u << bitDepth) - 1;
    return uint8_t(((value & max) * 255 + max / 2) / max);
}

// Reads the header and sets up the conversion to 8-bit RGBA rows.
bool ReadHeader(png_structp png, png_infop info, THeader* h) {
    // A png_error anywhere below jumps back here and returns false; h may then be partly filled.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, TPngImage::kMaxSide, TPngImage::kMaxSide);
    png_read_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, &h->interlace,
                 nullptr, nullptr);
    // The product is taken in 64 bits, since two sides that each pass kMaxSide can overflow 32.
    if (uint64_t(h->width) * h->height > MaxImagePixels()) png_error(png, "image too large");

    png_bytep transAlpha = nullptr;
    int numTrans = 0;
    png_color_16p transColor = nullptr;
    if (png_get_valid(png, info, PNG_INFO_tRNS) &&
        png_get_tRNS(png, info, &transAlpha, &numTrans, &transColor)) {
        if (h->colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int numPalette = 0;
            png_get_PLTE(png, info, &palette, &numPalette);
            // Bounded by both counts, as tRNS may list more entries than the palette holds;
            // transparentColor latches the first fully transparent entry, since a set value is
            // never 0.
            for (int i = 0; i < numTrans && i < numPalette; ++i) {
                if (transAlpha[i] != 0 && transAlpha[i] != 255) h->paletteTrnsPartial = true;
                if (transAlpha[i] != 255) h->paletteTrns = true;
                if (transAlpha[i] == 0 && h->transparentColor == 0)
                    h->transparentColor = 0xFF000000u | (uint32_t(palette[i].red) << 16) |
                                          (uint32_t(palette[i].green) << 8) | palette[i].blue;
            }
        } else if (transColor) {
            // The gray or RGB key is scaled to 8 bits like the pixels; those pixels still load
            // opaque, and the key is kept only in transparentColor.
            h->hasTrnsColor = true;
            if (h->colorType == PNG_COLOR_TYPE_GRAY) {
                uint8_t g = ScaleSample(transColor->gray, h->bitDepth);
                h->transparentColor = 0xFF000000u | (uint32_t(g) << 16) | (uint32_t(g) << 8) | g;
            } else {
                h->transparentColor = 0xFF000000u |
                                      (uint32_t(ScaleSample(transColor->red, h->bitDepth)) << 16) |
                                      (uint32_t(ScaleSample(transColor->green, h->bitDepth)) << 8) |
                                      ScaleSample(transColor->blue, h->bitDepth);
            }
        }
    }

    // Palette images become RGB with their tRNS alphas as a channel, low-depth gray goes to 8
    // bits, 16-bit samples lose their low byte, and gray becomes RGB.
    if (h->colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    }
    if (h->colorType == PNG_COLOR_TYPE_GRAY && h->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (h->bitDepth == 16) png_set_strip_16(png);
    if (h->colorType == PNG_COLOR_TYPE_GRAY || h->colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Whatever alpha the conversions above did not add is opaque.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image merge the Adam7 passes into whole rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Every accepted format must now give 4 bytes per pixel, the size of the TColor32 rows libpng
    // writes into.
    if (png_get_rowbytes(png, info) != size_t(h->width) * 4) png_error(png, "unsupported format");
    return true;
}

// Each libpng call has its own wrapper because a jmp_buf is only valid while the function that set
// it is running.
bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

bool ReadRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, row, nullptr);
    return true;
}

bool ReadEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_end(png, nullptr);
    return true;
}

// The bytes of compressed image data (IDAT chunks) present in the file.
uint64_t ImageDataBytes(std::span<const uint8_t> data) {
    // Chunks follow the 8-byte signature as a 4-byte length, 4-byte type, data and 4-byte CRC; the
    // caller must pass at least 8 bytes or the subtraction wraps.
    uint64_t total = 0;
    size_t pos = 8;
    while (data.size() - pos >= 8) {
        const uint8_t* p = data.data() + pos;
        const uint32_t length =
            uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        const size_t rest = data.size() - pos - 8;
        // An IDAT claiming more than is present counts only the bytes actually there.
        if (std::memcmp(p + 4, "IDAT", 4) == 0) total += std::min<uint64_t>(length, rest);
        // Stops at IEND, or when the data and CRC would reach the end so that no further chunk
        // header fits; a 13-byte IHDR at 8 moves pos to 33.
        if (std::memcmp(p + 4, "IEND", 4) == 0 || uint64_t(length) + 4 >= rest) break;
        pos += 12 + size_t(length);
    }
    return total;
}

// Whether the compressed data present can decompress to the picture the header claims.
// Deflate expands at most 1032 times (a 258-byte match in two bits), and the filtered rows
// hold at least every pixel's bits, so a file short of that is cut or lying about its size.
bool DataCanHoldImage(std::span<const uint8_t> data, const THeader& h) {
    int channels = 1;
    switch (h.colorType) {
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        break;
    }
    // Filter bytes are left out, so the bound is lenient; a 1000x1000 8-bit RGBA image (4,000,000
    // bytes) needs at least 3876 IDAT bytes.
    const uint64_t pixelBytes = uint64_t(h.width) * h.height * uint64_t(h.bitDepth * channels) / 8;
    return pixelBytes <= ImageDataBytes(data) * 1032;
}

// Turns a row that libpng wrote as R, G, B, A bytes into $AARRGGBB pixels, in place.
void BytesToPixels(TColor32* row, size_t count) {
    // All four bytes of a pixel are read before its slot is overwritten, which makes the in-place
    // conversion work.
    const auto* bytes = reinterpret_cast<const uint8_t*>(row);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + i * 4;
        const uint8_t r = p[0], g = p[1], b = p[2], a = p[3];
        row[i] = Color32(r, g, b, a);
    }
}

// Passed by pointer so WriteRows keeps only trivially destructible locals after setjmp.
struct TWriteSetup {
    png_uint_32 width, height;
    int colorType, interlace, level;
};

bool WriteRows(png_structp png, png_infop info, const TWriteSetup* s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, s->width, s->height, 8, s->colorType, s->interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, s->level);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

// Partial when a stored alpha channel exists or a palette alpha lies strictly between 0 and 255;
// bit when transparency is only all-or-nothing, by key colour or palette.
TPngTransparencyMode TPngImage::TransparencyMode() const {
    if (ColorType == TPngColorType::GrayAlpha || ColorType == TPngColorType::RGBAlpha ||
        FPaletteTrnsPartial)
        return TPngTransparencyMode::ptmPartial;
    if (FHasTrnsColor || FPaletteTrns) return TPngTransparencyMode::ptmBit;
    return TPngTransparencyMode::ptmNone;
}

void TPngImage::LoadFromMemory(std::span<const uint8_t> data) {
    // Checking the signature first also guarantees the 8 bytes ImageDataBytes skips.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) throw EPngError("not a PNG image");
    TPngContext ctx;
    ctx.data = data.data();
    ctx.size = data.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    if (!png) throw EPngError("PNG reader could not be created");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw EPngError("PNG reader could not be created");
    }
    png_set_read_fn(png, &ctx, ReadFromMemory);

    THeader h;
    bool ok = ReadHeader(png, info, &h);
    std::vector<TColor32> pixels;
    const char* failure = nullptr;
    // Failures found here are kept apart from ok, so their own message is thrown instead of the
    // libpng text.
    if (ok && !DataCanHoldImage(data, h)) failure = "PNG image data too short for its size";
    const size_t width = h.width;
    if (ok && !failure && h.interlace != PNG_INTERLACE_NONE) {
        // The passes of an interlaced image each fill the whole picture, so it is made at
        // once, after the check above.
        std::vector<png_bytep> rows;
        // Row pointers aim into the pixel storage, so libpng writes RGBA bytes straight into it
        // for BytesToPixels to convert.
        if (!detail::AllocatePixels(pixels, width * h.height) ||
            !detail::AllocatePixels(rows, h.height)) {
            failure = "out of memory for the PNG image";
        } else {
            for (png_uint_32 y = 0; y < h.height; ++y)
                rows[y] = reinterpret_cast<png_bytep>(pixels.data() + y * width);
            ok = ReadRows(png, rows.data());
            if (ok) BytesToPixels(pixels.data(), pixels.size());
        }
    } else if (ok && !failure) {
        // Rows are stored as they are decoded: a file cut short or corrupt fails before the
        // whole picture is made.
        for (png_uint_32 y = 0; ok && y < h.height; ++y) {
            if (!detail::GrowRows(pixels, width, y + 1, h.height)) {
                failure = "out of memory for the PNG image";
                break;
            }
            // The row address is taken after GrowRows because growing may move the buffer.
            TColor32* row = pixels.data() + y * width;
            ok = ReadRow(png, reinterpret_cast<png_bytep>(row));
            if (ok) BytesToPixels(row, width);
        }
    }
    // Reads the chunks after the image data; an error there also fails the load.
    if (ok && !failure) ok = ReadEnd(png);
    // Destroyed on every path before any throw.
    png_destroy_read_struct(&png, &info, nullptr);
    if (failure) throw EPngError(failure);
    if (!ok) throw EPngError(std::string("invalid PNG image: ") + ctx.message);

    // The image changes only after a full success, so a failed load leaves its old contents.
    FPixels = std::move(pixels);
    FWidth = h.width;
    FHeight = h.height;
    ColorType = TPngColorType(h.colorType);
    BitDepth = uint8_t(h.bitDepth);
    InterlaceMethod = TPngInterlace(h.interlace);
    FHasTrnsColor = h.hasTrnsColor;
    FPaletteTrns = h.paletteTrns;
    FPaletteTrnsPartial = h.paletteTrnsPartial;
    FTransparentColor = h.transparentColor;
}

void TPngImage::LoadFromStream(std::istream& stream) {
    // Input is capped at kMaxEncodedBytes before decoding.
    LoadFromMemory(detail::ReadStream<EPngError>(stream, kMaxEncodedBytes, "PNG"));
}

void TPngImage::LoadFromFile(const std::filesystem::path& fileName) {
    LoadFromMemory(detail::ReadFile<EPngError>(fileName, kMaxEncodedBytes, "PNG"));
}

void TPngImage::SetSize(uint32_t width, uint32_t height) {
    if (width > kMaxSide || height > kMaxSide) throw EPngError("image too large");
    // New pixels are opaque black; an oversized request throws before anything changes.
    FPixels.assign(size_t(width) * height, 0xFF000000u);
    FWidth = width;
    FHeight = height;
}

std::vector<uint8_t> TPngImage::SaveToMemory() const {
    if (FWidth == 0 || FHeight == 0) throw EPngError("cannot write an empty image");
    // Every colour type other than RGB is written as 8-bit RGBA.
    const bool alpha = ColorType != TPngColorType::RGB;
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> buffer(size_t(FWidth) * FHeight * size_t(channels));
    for (size_t i = 0; i < FPixels.size(); ++i) {
        uint8_t* p = buffer.data() + i * size_t(channels);
        p[0] = RedComponent(FPixels[i]);
        p[1] = GreenComponent(FPixels[i]);
        p[2] = BlueComponent(FPixels[i]);
        if (alpha) p[3] = AlphaComponent(FPixels[i]);
    }
    std::vector<png_bytep> rows(FHeight);
    for (uint32_t y = 0; y < FHeight; ++y)
        rows[y] = buffer.data() + size_t(y) * FWidth * size_t(channels);

    std::vector<uint8_t> out;
    TPngContext ctx;
    ctx.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    if (!png) throw EPngError("PNG writer could not be created");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw EPngError("PNG writer could not be created");
    }
    png_set_write_fn(png, &ctx, WriteToMemory, FlushNothing);
    TWriteSetup setup{FWidth, FHeight, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                      InterlaceMethod == TPngInterlace::imAdam7 ? PNG_INTERLACE_ADAM7
                                                                : PNG_INTERLACE_NONE,
                      std::clamp(CompressionLevel, 0, 9)};
    // On failure the writer is still destroyed below before the error is thrown.
    bool ok = WriteRows(png, info, &setup, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) throw EPngError(std::string("cannot write PNG image: ") + ctx.message);
    return out;
}

void TPngImage::SaveToStream(std::ostream& stream) const {
    detail::WriteStream<EPngError>(stream, SaveToMemory(), "PNG");
}

void TPngImage::SaveToFile(const std::filesystem::path& fileName) const {
    // SaveToMemory finishes encoding before WriteFile receives the bytes.
    detail::WriteFile<EPngError>(fileName, SaveToMemory());
}

} // namespace gfx
