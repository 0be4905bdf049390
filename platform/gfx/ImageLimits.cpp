/*
 * Holds two process-wide values as relaxed atomics: the image pixel limit the readers consult, and
 * the largest pixel allocation noted so far. Each is a standalone number read whole, with no
 * ordering needed against other data.
 */
#include "platform/gfx/ImageLimits.h"

#include "platform/gfx/CodecIO.h"

#include <algorithm>
#include <atomic>

namespace gfx {

namespace {

// Atomic so that a reader on a worker thread sees the setting whole.
std::atomic<uint64_t> gMaxImagePixels{kDefaultMaxImagePixels};
std::atomic<size_t> gLargestPixelAllocation{0};

} // namespace

uint64_t MaxImagePixels() {
    return gMaxImagePixels.load(std::memory_order_relaxed);
}

void SetMaxImagePixels(uint64_t pixels) {
    // Values above the default are capped, so the limit can only be lowered or restored.
    gMaxImagePixels.store(std::min(pixels, kDefaultMaxImagePixels), std::memory_order_relaxed);
}

namespace detail {

void NotePixelAllocation(size_t bytes) {
    size_t seen = gLargestPixelAllocation.load(std::memory_order_relaxed);
    // On a failed exchange seen is reloaded. The loop ends once bytes is stored or another thread
    // has stored at least as much, so notes of 10 and 20 leave 20.
    while (bytes > seen &&
           !gLargestPixelAllocation.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
    }
}

size_t LargestPixelAllocation() {
    return gLargestPixelAllocation.load(std::memory_order_relaxed);
}

void ResetLargestPixelAllocation() {
    gLargestPixelAllocation.store(0, std::memory_order_relaxed);
}

} // namespace detail

} // namespace gfx
