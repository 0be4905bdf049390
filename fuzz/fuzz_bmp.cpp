// Feeds arbitrary bytes to the Windows bitmap reader: it must either decode within its limits
// or throw EBmpError, never crash, read out of bounds or allocate more than the data can fill.
#include "platform/gfx/BmpImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::TBmpImage bmp;
    try {
        bmp.LoadFromMemory(std::span(data, size));
    } catch (const gfx::EBmpError&) {
        return 0;
    }
    // What was read is whole: one pixel for every place in the picture.
    if (bmp.Pixels().size() != size_t(bmp.Width()) * bmp.Height()) __builtin_trap();
    return 0;
}
