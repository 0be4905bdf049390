// Feeds arbitrary bytes to the PNG reader: it must either decode within its limits or throw
// EPngError, never crash or read out of bounds.
#include "core/uGR32_Png.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::TBitmap32 bmp;
    bool alphaUsed = false;
    try {
        vadiro::LoadPNGintoBitmap32(bmp, std::span(data, size), alphaUsed);
    } catch (const gfx::EPngError&) {
    }
    return 0;
}
