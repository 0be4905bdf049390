// Builds PNG files chunk by chunk, so tests can make every colour type and transparency the
// format allows, and break them on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
};

class PngBuilder {
public:
    // Header fields; rows are raw scanlines without the filter byte, packed as the colour
    // type and bit depth require.
    PngBuilder(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType,
               uint8_t interlace = 0);

    PngBuilder& Palette(const std::vector<uint8_t>& rgbTriples);
    PngBuilder& Trns(const std::vector<uint8_t>& data);
    PngBuilder& Rows(const std::vector<std::vector<uint8_t>>& rows);
    // A raw image stream (filter bytes included), for interlaced images or broken data.
    PngBuilder& RawImageData(const std::vector<uint8_t>& filtered);
    PngBuilder& Chunk(const std::string& type, const std::vector<uint8_t>& data);

    std::vector<uint8_t> Build() const;

private:
    std::vector<uint8_t> FIhdr;
    std::vector<PngChunk> FBefore; // PLTE, tRNS, others
    std::vector<uint8_t> FImage;   // uncompressed, filtered
};

// A chunk as it appears in a file: length, type, data, CRC.
std::vector<uint8_t> EncodeChunk(const std::string& type, const std::vector<uint8_t>& data);

} // namespace testing_support
