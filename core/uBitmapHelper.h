// Integer recolouring of colours and pictures by hue (degrees), saturation and brightness
// (percent), as skinned forms recolour their title and body colours.
#pragma once

#include "platform/gfx/Bitmap32.h"

namespace vadiro {

// Brightness of one pixel; bValue is already scaled to -255..255. Channels are clamped.
void SetBright(int& R, int& G, int& B, int bValue);

// Hue (degrees) and saturation (scaled to -255..255) of one pixel. Grays are left exactly as
// they are.
void SetHueAndSaturation(int& R, int& G, int& B, int hue, int sat);

// Source recoloured: saturation and brightness percent are scaled by 255 / 100; brightness is
// applied before hue and saturation when saturation rises, after them otherwise. System
// colours are resolved to their RGB value first.
void MakeHSBColor(gfx::TColor Source, int hValue, int sValue, int bValue, gfx::TColor& DestColor);
gfx::TColor MakeHSBColor(gfx::TColor Source, int hValue, int sValue, int bValue);

// Every pixel of Bmp recoloured as MakeHSBColor recolours a colour, alpha untouched; nothing
// happens when all three values are 0.
void GdipHSBAdjustment(gfx::TBitmap32& Bmp, int hValue, int sValue, int bValue);

} // namespace vadiro
