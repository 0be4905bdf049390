#include "platform/gfx/JpegImage.h"

#include "platform/gfx/CodecIO.h"
#include "platform/gfx/ImageLimits.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>

#include <jerror.h>
#include <jpeglib.h>

namespace gfx {

namespace {

static_assert(sizeof(TColor32) == 4 && sizeof(JSAMPLE) == 1);

// libjpeg reports fatal errors through error_exit, which must not return. It is C code, so no
// C++ exception may pass through it: we jump back to the setjmp of the function that called
// into libjpeg. Those functions keep nothing with a destructor alive across the calls, so the
// jump skips no cleanup.
struct TErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

[[noreturn]] void Fail(j_common_ptr cinfo, const char* message) {
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", message);
    std::longjmp(err->jump, 1);
}

// libjpeg only warns about data that ends early or is damaged, and goes on with grey or
// repeated blocks. A picture with such holes is not what the file was meant to hold, so these
// warnings are errors here; harmless ones (unknown revision numbers, extra bytes between
// segments) are let through.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        ErrorExit(cinfo);
    default:
        break;
    }
}

void LimitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > TJpegImage::kMaxScans)
        Fail(cinfo, "JPEG has too many scans");
}

// Pixels in memory are B, G, R, A from the lowest address on little-endian machines.
constexpr J_COLOR_SPACE kPixelSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kPixelSpaceIn =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// The 8 x 8 blocks of all components of the picture, as libjpeg counts them after the header.
uint64_t CountBlocks(const jpeg_decompress_struct& cinfo) {
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks +=
            uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
    return blocks;
}

// Decodes into width, height and pixels; false with `message` filled on failure.
bool Decode(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height,
            std::vector<TColor32>& pixels, char* message) {
    jpeg_decompress_struct cinfo{};
    TErrorManager err;
    jpeg_progress_mgr progress{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = LimitScans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > TJpegImage::kMaxSide || cinfo.image_height > TJpegImage::kMaxSide ||
        uint64_t(cinfo.image_width) * cinfo.image_height > MaxImagePixels())
        Fail(reinterpret_cast<j_common_ptr>(&cinfo), "JPEG image too large");
    // Every block of every component costs at least one bit of coded data (a Huffman code is
    // never shorter), so a file with fewer bits than blocks is cut short or lying about its
    // size. Checked before libjpeg sizes anything by the header: a progressive file has all
    // its coefficients (128 bytes a block) allocated at the start.
    const uint64_t blocks = CountBlocks(cinfo);
    if (blocks > uint64_t(size) * 8)
        Fail(reinterpret_cast<j_common_ptr>(&cinfo), "JPEG data too short for its size");
    if (jpeg_has_multiple_scans(&cinfo))
        detail::NotePixelAllocation(size_t(blocks) * sizeof(JBLOCK));
    cinfo.out_color_space = kPixelSpace;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4)
        Fail(reinterpret_cast<j_common_ptr>(&cinfo), "unsupported JPEG colour space");
    const uint32_t w = cinfo.output_width, h = cinfo.output_height;
    // Rows are stored as they are decoded, so that data cut short fails before the whole
    // picture is made.
    while (cinfo.output_scanline < h) {
        if (!detail::GrowRows(pixels, w, size_t(cinfo.output_scanline) + 1, h))
            Fail(reinterpret_cast<j_common_ptr>(&cinfo), "out of memory for the JPEG image");
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(pixels.data() + size_t(cinfo.output_scanline) * w);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    width = w;
    height = h;
    return true;
}

// Encodes into a buffer libjpeg allocates with malloc (the caller frees it); false with
// `message` filled on failure.
bool Encode(const TColor32* pixels, uint32_t width, uint32_t height, int quality,
            unsigned char** buffer, unsigned long* size, char* message) {
    jpeg_compress_struct cinfo{};
    TErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = [](j_common_ptr, int) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 4;
    cinfo.in_color_space = kPixelSpaceIn;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height) {
        // libjpeg takes rows as non-const but only reads them.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<TColor32*>(pixels + size_t(cinfo.next_scanline) * width));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

void TJpegImage::LoadFromMemory(std::span<const uint8_t> data) {
    if (data.empty()) throw EJpegError("JPEG data is empty");
    if (data.size() > kMaxEncodedBytes) throw EJpegError("JPEG data too large");
    uint32_t w = 0, h = 0;
    std::vector<TColor32> pixels;
    char message[JMSG_LENGTH_MAX] = {};
    if (!Decode(data.data(), data.size(), w, h, pixels, message))
        throw EJpegError(std::string("cannot read JPEG: ") + message);
    FWidth = w;
    FHeight = h;
    FPixels = std::move(pixels);
}

void TJpegImage::LoadFromStream(std::istream& stream) {
    LoadFromMemory(detail::ReadStream<EJpegError>(stream, kMaxEncodedBytes, "JPEG"));
}

void TJpegImage::LoadFromFile(const std::filesystem::path& fileName) {
    LoadFromMemory(detail::ReadFile<EJpegError>(fileName, kMaxEncodedBytes, "JPEG"));
}

void TJpegImage::SetSize(uint32_t width, uint32_t height) {
    if (width > kMaxSide || height > kMaxSide || uint64_t(width) * height > kMaxPixels)
        throw EJpegError("JPEG image too large");
    FPixels.assign(size_t(width) * height, 0xFF000000u);
    FWidth = width;
    FHeight = height;
}

std::vector<uint8_t> TJpegImage::SaveToMemory() const {
    if (Empty()) throw EJpegError("cannot write an empty image");
    if (FPixels.size() != size_t(FWidth) * FHeight)
        throw EJpegError("JPEG pixels do not match the image size");
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok =
        Encode(FPixels.data(), FWidth, FHeight, CompressionQuality, &buffer, &size, message);
    std::vector<uint8_t> data;
    if (ok) {
        try {
            data.assign(buffer, buffer + size);
        } catch (...) {
            std::free(buffer);
            throw;
        }
    }
    std::free(buffer);
    if (!ok) throw EJpegError(std::string("cannot write JPEG: ") + message);
    return data;
}

void TJpegImage::SaveToStream(std::ostream& stream) const {
    detail::WriteStream<EJpegError>(stream, SaveToMemory(), "JPEG");
}

void TJpegImage::SaveToFile(const std::filesystem::path& fileName) const {
    detail::WriteFile<EJpegError>(fileName, SaveToMemory());
}

} // namespace gfx
