// The packing tool itself builds the built-in skin, so it runs without one.
#include "resources/uVaDiroResDM.h"

std::span<const uint8_t> vadiro::BuiltInResDMStream() {
    return {};
}

std::span<const vadiro::TBuiltInImageLayout> vadiro::BuiltInImageLayouts() {
    return {};
}

std::span<const uint8_t> vadiro::BuiltInScaledImagesStream() {
    return {};
}
