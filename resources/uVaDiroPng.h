// A palette component without behaviour of its own.
#pragma once

#include "platform/vcl/Classes.h"

namespace vadiro {

// An empty component kept for form files that carry it.
class TVaDiroPng : public vcl::TComponent {
public:
    explicit TVaDiroPng(vcl::TComponent* AOwner);
};

} // namespace vadiro
