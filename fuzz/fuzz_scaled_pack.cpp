// Feeds arbitrary bytes to the reader of the pack of scaled renders: it must take the entries or
// refuse the pack with EReadError, never crash, and what it takes must write back to the same
// bytes (the layout has one spelling, and nothing may follow the last entry).
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResDM.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> pack(data, size);
    try {
        const auto images = vadiro::ReadScaledImagePack(pack);
        const std::vector<uint8_t> again = vadiro::WriteScaledImagePack(images);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    } catch (const vcl::EReadError&) {
    }
    return 0;
}
