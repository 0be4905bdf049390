// A palette component without behaviour of its own.
#pragma once

#include "platform/vcl/Classes.h"

namespace vadiro {

// An empty component kept for form files that carry it.
class TVaDiroPng : public vcl::TComponent {
public:
    explicit TVaDiroPng(vcl::TComponent* AOwner);
};

// Registers TVaDiroPng with the component streaming, so that forms carrying one can be read.
void RegisterVaDiroPngClass();

} // namespace vadiro
