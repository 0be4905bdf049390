// A contact sheet of the built-in skin: every image of the store's main list, frame by frame,
// as drawn (100 %) and as the store scales it for a 200 % screen.
#pragma once

#include "platform/gfx/Bitmap32.h"

namespace gallery {

// Renders the sheet into Sheet (opaque, on a light checkerboard that shows transparency).
void RenderSkinContactSheet(gfx::TBitmap32& Sheet);

} // namespace gallery
