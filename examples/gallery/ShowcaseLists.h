// The gallery's lists corner: a skinned list box with its skinned scroll bar, and standalone
// skinned scroll bars in their states.
#pragma once

#include "platform/vcl/Controls.h"

namespace gallery {

// Puts the showcase onto Parent with its top-left at (X, Y); it takes about 480 x 200 pixels.
void AddListsShowcase(vcl::TWinControl* Parent, int X, int Y);

} // namespace gallery
