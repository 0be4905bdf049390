// The byte plumbing the image codecs share: whole streams and files in and out, with the
// codec's own error type and a bound on what is read, and the pixel storage of the readers.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// The whole of a regular file. Anything else (a FIFO, a directory, a device) is refused with
// E: reading a FIFO with no writer, or a terminal, would wait forever, and a device may never
// end. The file is opened without blocking so that the check happens after the open, on the
// very file that is read.
template <class E>
std::vector<uint8_t> ReadFile(const std::filesystem::path& fileName, size_t maxBytes,
                              const char* format) {
    // Built piece by piece: "literal" + std::string&& makes GCC 12 at -O3 warn falsely
    // (-Wrestrict) inside the library's own string code.
    std::string name(1, '"');
    name += fileName.string();
    name += '"';
#if defined(_WIN32)
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec) && !std::filesystem::is_regular_file(fileName, ec))
        throw E(name + " is not a regular file");
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw E("cannot open file " + name);
    return ReadStream<E>(file, maxBytes, format);
#else
    struct TDescriptor {
        int fd;
        ~TDescriptor() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) throw E("cannot open file " + name);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) throw E("cannot open file " + name);
    if (!S_ISREG(info.st_mode)) throw E(name + " is not a regular file");
    if (info.st_size < 0 || uint64_t(info.st_size) > maxBytes)
        throw E(std::string(format) + " data too large");
    std::vector<uint8_t> data;
    data.reserve(size_t(info.st_size));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw E("cannot read file " + name);
        if (n == 0) break;
        // The file may have grown since it was measured.
        if (data.size() + size_t(n) > maxBytes) throw E(std::string(format) + " data too large");
        data.insert(data.end(), chunk, chunk + n);
    }
    return data;
#endif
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

// Every pixel buffer a reader allocates is noted here first, so that tests can check that a
// small file claiming a huge picture never gets a large buffer (ImageLimits.cpp).
void NotePixelAllocation(size_t bytes);
// The largest buffer noted since the last reset.
size_t LargestPixelAllocation();
void ResetLargestPixelAllocation();

// Sizes `pixels` to exactly `count` elements, noted; false when out of memory.
template <class T> bool AllocatePixels(std::vector<T>& pixels, size_t count) noexcept {
    NotePixelAllocation(count * sizeof(T));
    try {
        pixels.assign(count, T());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Makes `pixels` hold the first `rows` rows of `rowLength` elements of an image of
// `totalRows` rows. The capacity doubles as rows arrive and never passes the whole image, so
// memory follows the data actually decoded rather than the size a header claims. False when
// out of memory.
template <class T>
bool GrowRows(std::vector<T>& pixels, size_t rowLength, size_t rows, size_t totalRows) noexcept {
    const size_t need = rows * rowLength;
    try {
        if (need > pixels.capacity()) {
            const size_t whole = totalRows * rowLength;
            const size_t grown = std::min(whole, std::max(need, pixels.capacity() * 2));
            NotePixelAllocation(grown * sizeof(T));
            pixels.reserve(grown);
        }
        pixels.resize(need);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace gfx::detail
