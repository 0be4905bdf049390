/*
 * Assembles PNG bytes without checking them, so broken files can be made on purpose. The
 * constructor packs the IHDR fields; Palette, Trns and Chunk queue extra chunks in call order;
 * Rows or RawImageData set the uncompressed image stream. Build writes the signature, IHDR, the
 * queued chunks, one zlib-compressed IDAT and an empty IEND.
 */
#include "support/PngBuilder.h"

#include <zlib.h>

#include <stdexcept>

namespace testing_support {

namespace {
// Most significant byte first, as PNG stores integers: 0x01020304 gives 01 02 03 04.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
} // namespace

// The CRC covers the type and then the data, never the length. Chaining crc32 from the type's CRC
// equals one pass over both.
std::vector<uint8_t> EncodeChunk(const std::string& type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    PutU32(out, uint32_t(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), uInt(type.size()));
    if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
    PutU32(out, uint32_t(crc));
    return out;
}

PngBuilder::PngBuilder(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
                       uint8_t interlace) {
    PutU32(FIhdr, width);
    PutU32(FIhdr, height);
    // Compression and filter methods are always written as 0.
    FIhdr.insert(FIhdr.end(), {bitDepth, colorType, 0, 0, interlace});
}

PngBuilder& PngBuilder::Palette(const std::vector<uint8_t>& rgbTriples) {
    return Chunk("PLTE", rgbTriples);
}

PngBuilder& PngBuilder::Trns(const std::vector<uint8_t>& data) {
    return Chunk("tRNS", data);
}

PngBuilder& PngBuilder::Rows(const std::vector<std::vector<uint8_t>>& rows) {
    // Each call replaces the whole stream, and each row gains a leading filter byte, so a 3-byte
    // row adds 4 bytes.
    FImage.clear();
    for (const auto& row : rows) {
        FImage.push_back(0); // filter: none
        FImage.insert(FImage.end(), row.begin(), row.end());
    }
    return *this;
}

PngBuilder& PngBuilder::RawImageData(const std::vector<uint8_t>& filtered) {
    FImage = filtered;
    return *this;
}

PngBuilder& PngBuilder::Chunk(const std::string& type, const std::vector<uint8_t>& data) {
    FBefore.push_back({type, data});
    return *this;
}

std::vector<uint8_t> PngBuilder::Build() const {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto append = [&](const std::vector<uint8_t>& v) { out.insert(out.end(), v.begin(), v.end()); };
    append(EncodeChunk("IHDR", FIhdr));
    for (const auto& c : FBefore)
        append(EncodeChunk(c.type, c.data));
    // compressBound leaves room for the worst case, and on Z_OK `size` shrinks to the real length.
    uLongf size = compressBound(uLong(FImage.size()));
    std::vector<uint8_t> z(size);
    if (compress(z.data(), &size, FImage.data(), uLong(FImage.size())) != Z_OK)
        throw std::runtime_error("zlib failed");
    z.resize(size);
    append(EncodeChunk("IDAT", z));
    append(EncodeChunk("IEND", {}));
    return out;
}

} // namespace testing_support
