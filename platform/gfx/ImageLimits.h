// The size limit every image reader (PNG, JPEG, BMP) honours, set once for the process.
#pragma once

#include <cstdint>

namespace gfx {

// The default, and the largest value allowed: 2^26 pixels, 256 MiB of 32-bit pixels.
inline constexpr uint64_t kDefaultMaxImagePixels = uint64_t(1) << 26;

// The most pixels (width x height) an image read from a file, stream or memory may have. Each
// reader refuses a larger image with its own error before it allocates the picture.
uint64_t MaxImagePixels();

// Lowers (or restores) the limit for the whole process, for instance in an application that
// shows pictures from untrusted sources. Values above kDefaultMaxImagePixels are taken as
// kDefaultMaxImagePixels; 0 refuses every image.
void SetMaxImagePixels(uint64_t pixels);

} // namespace gfx
