// The default data module: the component that holds the main image list, VaDiroImageListMain,
// filled from the module's stored form with the built-in skin images.
#pragma once

#include "platform/vcl/Classes.h"

#include <cstdint>
#include <span>
#include <vector>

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
