// The gallery's pages corner: a skinned page control with three sheets, each tinting the
// control's background in its own colour and holding a few skinned controls.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

#include <filesystem>

namespace gallery {

// Puts the showcase onto Parent with its top-left at (X, Y); it takes about 480 x 200 pixels.
void AddPagesShowcase(vcl::TWinControl* Parent, int X, int Y);

// A new form (not yet shown) at (X, Y) made into an alpha form by a picture of its own: a card
// with a round dial rising from its top, 300 x 220 with its shadow, and a close button.
vcl::TForm* NewAlphaWidget(vcl::TComponent* Owner, int X, int Y);

// Shows the alpha widget over a light wallpaper window, captures the desktop round it into a
// PNG at out, and closes both again. 0 on success.
int RenderAlphaFormShot(const std::filesystem::path& out);

} // namespace gallery
