// The gallery's corner for panels, labels, check boxes, radio boxes and switches: each in its
// states, once over a picture and once over the plain form.
#pragma once

#include "platform/vcl/Controls.h"

namespace gallery {

// Puts the showcase onto Parent with its top-left corner at (X, Y); it takes about 480 x 200
// pixels. The controls are owned by Parent.
void AddPanelsShowcase(vcl::TWinControl* Parent, int X, int Y);

} // namespace gallery
