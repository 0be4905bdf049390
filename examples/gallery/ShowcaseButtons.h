// The button family in its states, for the gallery.
#pragma once

#include "platform/vcl/Controls.h"

namespace gallery {

// Puts the skinned buttons onto Parent with their top-left at (X, Y), within about 480 x 160
// pixels: standard buttons (normal, hot, pressed, disabled, default, with a drop-down menu),
// colour and corner buttons in the same states and focused, tool buttons with glyphs (one
// group of them latched like radio buttons), an animated button, an image button and a link.
void AddButtonsShowcase(vcl::TWinControl* Parent, int X, int Y);

} // namespace gallery
