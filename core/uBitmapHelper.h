// Integer recolouring of colours and pictures by hue (degrees), saturation and brightness
// (percent), as skinned forms recolour their title and body colours.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"

namespace vadiro {

// Brightness of one pixel; bValue is already scaled to -255..255 (values beyond count as its
// ends). Channels are clamped.
void SetBright(int& R, int& G, int& B, int bValue);

// Hue (degrees) and saturation (scaled to -255..255) of one pixel. Grays are left exactly as
// they are. A hue beyond a full turn either way counts by what it leaves over after whole
// turns; a saturation beyond -255..255 as its ends.
void SetHueAndSaturation(int& R, int& G, int& B, int hue, int sat);

// Source recoloured: saturation and brightness percent are scaled by 255 / 100; brightness is
// applied before hue and saturation when saturation rises, after them otherwise. System
// colours are resolved to their RGB value first. Any int is taken: saturation and brightness
// beyond -100..100 count as the ends of that range, a hue beyond a turn by its remainder.
void MakeHSBColor(gfx::TColor Source, int hValue, int sValue, int bValue, gfx::TColor& DestColor);
gfx::TColor MakeHSBColor(gfx::TColor Source, int hValue, int sValue, int bValue);

// Every pixel of Bmp recoloured as MakeHSBColor recolours a colour, alpha untouched; nothing
// happens when all three values are 0.
void GdipHSBAdjustment(gfx::TBitmap32& Bmp, int hValue, int sValue, int bValue);

// The sides of a picture MakeBmp may fade.
enum class TSmoothSide { ssLeft, ssTop, ssRight, ssBottom };
using TSmoothSides = vcl::TSet<TSmoothSide>;

// Width in pixels of the faded edge bands of MakeBmp.
inline constexpr int m_nOverRegio = 100;

// Fades the right and bottom edge bands (m_nOverRegio wide) of Bmp into its average colour,
// which it returns in AverageColor: the picture fades out toward the right, toward the bottom,
// and radially in the bottom-right corner. Bmp becomes 24-bit. Only the right and bottom edges
// are faded; Sides is what the caller asks for (always right and bottom in the library).
void MakeBmp(vcl::TBitmap& Bmp, gfx::TColor& AverageColor, TSmoothSides Sides);

// Fills (x, y, x + cx, y + cy) of the DC with clr.
void FillSolidRect(win::HDC DC, int x, int y, int cx, int cy, gfx::TColor clr);

// The radial corner fade: the m_nOverRegio square at the bottom-right of an nWidth x nHeight
// picture is filled with clrCustomBK, then each pixel of dcTemp there is blended over it at an
// opacity falling with its distance from the square's top-left corner.
void DrawBKImageCross(win::HDC dc, win::HDC dcTemp, int nWidth, int nHeight,
                      gfx::TColor clrCustomBK);

// Blends rc of dcSrc over rc of dcDes row by row, the opacity running from
// 100 - nBeginTransparent percent at the top to 100 - nEndTransparent percent at the bottom.
void DrawVerticalTransition(win::HDC dcDes, win::HDC dcSrc, const gfx::TRect& rc,
                            int nBeginTransparent, int nEndTransparent);

// Tints ARect of the DC with ABlendColor at constant opacity ABlendValue / 255 (0..255).
void ColorBlend(win::HDC ACanvas, const gfx::TRect& ARect, gfx::TColor ABlendColor,
                int ABlendValue);

} // namespace vadiro
