#include "resources/uVaDiroEmbeddedRes.h"

#include "resources/uVaDiroImageList.h"

#include <string>
#include <vector>

namespace vadiro {

namespace {

// Made on first use, so that blocks registering from static initialisers of other units
// never find it unconstructed.
std::vector<const TKvEmbeddedImages*>& Registry() {
    static std::vector<const TKvEmbeddedImages*> blocks;
    return blocks;
}

} // namespace

const TKvEmbeddedImage* TKvEmbeddedImages::Find(std::string_view ResourceName) const {
    const std::string key = KvResIDKey(ResourceName);
    if (key.empty()) return nullptr;
    for (const TKvEmbeddedImage& image : FImages)
        if (image.Name && KvResIDKey(image.Name) == key) return &image;
    return nullptr;
}

bool RegisterEmbeddedImages(const TKvEmbeddedImages& Block) {
    if (FindEmbeddedImages(Block.Name())) return false;
    Registry().push_back(&Block);
    return true;
}

const TKvEmbeddedImages* FindEmbeddedImages(std::string_view Name) {
    for (const TKvEmbeddedImages* block : Registry())
        if (block->Name() == Name) return block;
    return nullptr;
}

} // namespace vadiro
