// Images embedded in a program at build time. The CMake function vadiro_embed_images turns a
// list of image files into a named block compiled into a target; a block stands where a
// module's resources would, and TVaDiroResManager::AddRes(Instance, ResourceName, ...) adds
// one of its images to the image store.
//
// A block is reached through the function its generated header declares
// (vadiro_embedded::<Name>(), which also keeps the block linked into a program), or by its name
// with FindEmbeddedImages once main has started.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

namespace vadiro {

// One embedded image file: its resource name (the file name without folder and extension) and
// the bytes of the file.
struct TKvEmbeddedImage {
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};

// A named block of embedded images, made by generated code as a constant.
class TKvEmbeddedImages {
public:
    constexpr TKvEmbeddedImages(const char* AName, std::span<const TKvEmbeddedImage> AImages)
        : FName(AName), FImages(AImages) {}

    std::string_view Name() const { return FName; }
    std::span<const TKvEmbeddedImage> Images() const { return FImages; }
    // The first image whose name equals ResourceName as resource identifiers compare (blanks
    // and control characters trimmed, ASCII case ignored); null when none.
    const TKvEmbeddedImage* Find(std::string_view ResourceName) const;

private:
    const char* FName;
    std::span<const TKvEmbeddedImage> FImages;
};

// A resource that is not there: no block, or no image of that name in it.
class EResNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes Block findable by its name; the generated code calls it while the program starts.
// Block must live as long as the program (generated blocks are constants). A block whose name
// is taken already is not registered (the first stays); the result tells whether it was.
bool RegisterEmbeddedImages(const TKvEmbeddedImages& Block);
// The registered block of that name (compared exactly); null when none.
const TKvEmbeddedImages* FindEmbeddedImages(std::string_view Name);

} // namespace vadiro
