// Feeds arbitrary bytes to the JPEG reader: it must either decode within its limits or throw
// EJpegError, never crash, read out of bounds or allocate without bound.
#include "platform/gfx/JpegImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::TJpegImage jpg;
    try {
        jpg.LoadFromMemory(std::span(data, size));
    } catch (const gfx::EJpegError&) {
    }
    return 0;
}
