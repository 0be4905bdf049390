/*
 * Registers TVaDiroPng with streaming once, from its constructor or a direct call.
 */
#include "resources/uVaDiroPng.h"

#include "platform/vcl/Streaming.h"

namespace vadiro {

void RegisterVaDiroPngClass() {
    // The static initializer runs only once, however often this is called.
    static const bool registered = [] {
        vcl::RegisterClass<TVaDiroPng, vcl::TComponent>("TVaDiroPng");
        return true;
    }();
    (void)registered;
}

TVaDiroPng::TVaDiroPng(vcl::TComponent* AOwner) : TComponent(AOwner) {
    RegisterVaDiroPngClass();
}

} // namespace vadiro
