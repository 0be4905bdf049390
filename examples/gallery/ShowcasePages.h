// The gallery's pages corner: a skinned page control with three sheets, each tinting the
// control's background in its own colour and holding a few skinned controls.
#pragma once

#include "platform/vcl/Controls.h"

namespace gallery {

// Puts the showcase onto Parent with its top-left at (X, Y); it takes about 480 x 200 pixels.
void AddPagesShowcase(vcl::TWinControl* Parent, int X, int Y);

} // namespace gallery
