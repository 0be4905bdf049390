// The gallery's pages corner: a skinned page control with three sheets, each tinting the
// control's background in its own colour and holding a few skinned controls.
#pragma once

#include "platform/vcl/Controls.h"

#include <filesystem>

namespace gallery {

// Puts the showcase onto Parent with its top-left at (X, Y); it takes about 480 x 200 pixels.
void AddPagesShowcase(vcl::TWinControl* Parent, int X, int Y);

// Shows an alpha form (the skin's preview face, 320 x 220) over a light wallpaper window,
// captures the desktop round it into a PNG at out, and closes both again. 0 on success.
int RenderAlphaFormShot(const std::filesystem::path& out);

} // namespace gallery
