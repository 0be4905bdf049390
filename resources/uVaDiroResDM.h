// The default data module: the component that holds the main image list, VaDiroImageListMain,
// filled from the module's stored form with the built-in skin images.
#pragma once

#include "platform/vcl/Classes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class TBitmap32;
}

namespace vadiro {

class TVaDiroImageList;

// The default data module. The platform has no data module class; a data module is a component
// that owns other components, so this is one.
class TVaDiroResDM : public vcl::TComponent {
public:
    // An empty module: no components until it is read from a stored form.
    explicit TVaDiroResDM(vcl::TComponent* AOwner);
    ~TVaDiroResDM() override;

    // The owned image list named "VaDiroImageListMain"; null when the module has none.
    TVaDiroImageList* VaDiroImageListMain() const;
};

// Registers TVaDiroResDM (and the image list classes) with the component streaming.
void RegisterVaDiroResDMClasses();

// The stored form ("TPF0" binary) the default module is made from: the built-in skin unless
// another was set. An empty one gives a module with an empty image list. The bytes are copied.
void SetDefaultResDMStream(std::span<const uint8_t> Data);
std::span<const uint8_t> DefaultResDMStream();

// The built-in skin's stored form, compiled into the library (the vadiro_skin library, made at
// build time from the skin folder by vadiro_skinpack).
std::span<const uint8_t> BuiltInResDMStream();

// How a built-in image is laid out: Frames equal frames side by side, or stacked when
// Vertical; a single picture has one frame.
struct TBuiltInImageLayout {
    const char* ResID;
    int Frames;
    bool Vertical;
};
// The layouts of the built-in images, in stored order.
std::span<const TBuiltInImageLayout> BuiltInImageLayouts();

// --- Renders of the built-in images for scaled screens ---
//
// The built-in skin is also drawn for 150 %, 200 % and 300 % screens. The store hands out these
// renders as the scale variants of built-in images instead of resizing the 100 % pictures, which
// looks soft. They are kept as a pack of PNG files, all integers little-endian:
//
//   "VDSP", u32 version (1), u32 count, then count entries of
//   u8 identifier length (1..255), the identifier (ASCII letters, digits and underscores),
//   u16 percent (150, 200 or 300), u32 width and u32 height of the 100 % image it was drawn
//   for, u64 fingerprint of that image's pixels (ScaledImageSourceHash), u32 PNG length, the
//   PNG file.
//
// A render is only taken for an image whose size and pixels are those it was drawn for, so a
// built-in image replaced by the application, or another skin read into the list, is resized
// as before. Each render has the size the resize would give (each side scaled, rounded to the
// nearest pixel, halves to even); the frames of a strip are drawn at the pitch the frame cut
// uses (side div frames), any pixels after the last frame left transparent.

// One render of a pack.
struct TKvScaledImage {
    std::string ResID;
    int Percent = 0;
    int SourceWidth = 0;
    int SourceHeight = 0;
    uint64_t SourceHash = 0;
    // The PNG file: a view of the pack's bytes when read, the bytes to write when written.
    std::span<const uint8_t> Png;
};

// The fingerprint of an image's pixels (64-bit FNV-1a over each pixel $AARRGGBB, little-endian,
// rows top first); the size is not part of it.
uint64_t ScaledImageSourceHash(const gfx::TBitmap32& Image);
// Reads a pack; the entries view Data, which must outlive them. Throws vcl::EReadError, naming
// the entry, for a pack that is truncated, longer than its entries, of another kind or version,
// or has an entry with a bad identifier, percent or size. The PNG files are not decoded here.
std::vector<TKvScaledImage> ReadScaledImagePack(std::span<const uint8_t> Data);
// Writes a pack; throws std::invalid_argument for an entry the reader would refuse.
std::vector<uint8_t> WriteScaledImagePack(std::span<const TKvScaledImage> Images);

// The pack of the built-in skin's renders, compiled into the library with the stored form.
std::span<const uint8_t> BuiltInScaledImagesStream();
// The pack the store takes renders from: the built-in one unless another was set. An empty
// one means no renders. The bytes are copied. Throws ReadScaledImagePack's error for a pack it
// cannot read, keeping the pack it had. Variants the store made already stay as they are.
void SetScaledImagesStream(std::span<const uint8_t> Data);
std::span<const uint8_t> ScaledImagesStream();
// The first render of ResID (compared as identifiers are) for Percent in the current pack;
// null when there is none, or when the pack cannot be read (then no render is ever given).
const TKvScaledImage* FindScaledImage(std::string_view ResID, int Percent);

// A new module without owner, read from the stored form and named "VaDiroResDM"; it always has
// an image list "VaDiroImageListMain". Throws the streaming's error for a bad stored form.
TVaDiroResDM* CreateVaDiroResDM();

// The process-wide default module, made by the first call from the stored form; null after
// FreeVaDiroResDM until the next call.
TVaDiroResDM* VaDiroResDM();
// The module if it exists, without making it.
TVaDiroResDM* VaDiroResDMIfAssigned();
// Frees the default module (its image list and every image in it).
void FreeVaDiroResDM();
// Frees the default module and makes a new one from the stored form.
TVaDiroResDM* RecreateVaDiroResDM();

} // namespace vadiro
