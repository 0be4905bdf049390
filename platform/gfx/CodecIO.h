// The byte plumbing the image codecs share: whole streams and files in and out, with the
// codec's own error type and a bound on what is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace gfx::detail {

// The rest of the stream; E("<format> data too large") beyond maxBytes, before reading more.
template <class E>
std::vector<uint8_t> ReadStream(std::istream& stream, size_t maxBytes, const char* format) {
    std::vector<uint8_t> data;
    char chunk[65536];
    while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
        if (data.size() + size_t(stream.gcount()) > maxBytes)
            throw E(std::string(format) + " data too large");
        data.insert(data.end(), chunk, chunk + stream.gcount());
    }
    return data;
}

template <class E>
std::vector<uint8_t> ReadFile(const std::filesystem::path& fileName, size_t maxBytes,
                              const char* format) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw E("cannot open file \"" + fileName.string() + "\"");
    return ReadStream<E>(file, maxBytes, format);
}

template <class E>
void WriteStream(std::ostream& stream, const std::vector<uint8_t>& data, const char* format) {
    stream.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!stream) throw E(std::string("cannot write ") + format + " data to the stream");
}

template <class E>
void WriteFile(const std::filesystem::path& fileName, const std::vector<uint8_t>& data) {
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file) throw E("cannot create file \"" + fileName.string() + "\"");
    file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    file.close();
    if (!file) throw E("cannot write file \"" + fileName.string() + "\"");
}

} // namespace gfx::detail
