// The renders of the skin for scaled screens, packed for the library (the pack's layout is
// described in resources/uVaDiroResDM.h).
#pragma once

#include "Catalogue.h"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace skinpack {

// Packs, for each (percent, folder) of Folders, the render <folder>/<identifier>.png of every
// catalogue row, with the fingerprint Hashes[i] of row i's 100 % image. Each render must be a
// PNG of the size the image store gives the variant (each side scaled, rounded to the nearest
// pixel, halves to even) whose pixels after the last frame are transparent. Throws
// std::runtime_error naming the file otherwise, and the PNG reader's error for a file it cannot
// decode.
std::vector<uint8_t>
BuildScaledPack(const std::vector<TCatalogueRow>& Rows, const std::vector<uint64_t>& Hashes,
                const std::vector<std::pair<int, std::filesystem::path>>& Folders);

} // namespace skinpack
