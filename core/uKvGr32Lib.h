// Whole-picture operations on 32-bit skin images, and the geometry that lays a small skin
// image into a target of another size: frames cut from strips, the nine-block stretch with cap
// insets, three-slice bars, tiling, the cover stretch and the fill types of panels.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/JpegImage.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vadiro {

// Shifts every pixel with alpha above 0 in byte-scaled HSL: hue by dH (wrapping at 256),
// saturation up by dS or, for dS <= 0, scaled by (100 + dS) percent, lightness by dL. Alpha and
// fully transparent pixels are kept; nothing changes when all three are 0.
void ApplyHSL(gfx::TBitmap32& Bitmap, int dH, int dS, int dL);

// Draw the image translucently: blend draw mode with master alpha Alpha, for 0 <= Alpha <= 255;
// other values change nothing.
void ApplyAlpha(gfx::TBitmap32& Bitmap, int Alpha);

// The mean red, green and blue of all pixels (alpha ignored) as a platform colour; black for
// an empty image.
gfx::TColor GetAverageColor(const gfx::TBitmap32& Bitmap);

// --- Cutting frames and pieces ---
// Cut images carry the source's draw settings and are copied by the eight-pass transfer, so an
// opaque or half-transparent source pixel arrives within one step of 255.

// Result becomes Count frames of (Src width div Count) x Src height, left to right; columns
// past Count whole frames are not used. Result is emptied first and stays empty without a
// source or for a Count below 1. When the frames would be less than a pixel wide (a Count
// beyond the width, an empty source) they are all empty images with Src's draw settings, still
// Count of them so that a frame can be picked by index, but no more than kMaxEmptyFrames.
inline constexpr int kMaxEmptyFrames = 4096;
void SpliteImg(const gfx::TBitmap32* Src, int Count, TDynVaDiroImage& Result);
// The same with Count frames one above the other.
void SpliteVertImg(const gfx::TBitmap32* Src, int Count, TDynVaDiroImage& Result);
// Left cap, middle and right cap of a bar: caps LeftRightSize wide; SpliteImg(Src, 3) when
// LeftRightSize <= 0 or LeftRightSize >= Src width div 3.
void SpliteHorz3Img(const gfx::TBitmap32* Src, int LeftRightSize, TDynVaDiroImage& Result);
// A w x h band of Src from column 0, centred vertically, put onto a fresh image by one draw in
// Src's draw mode. When the band does not fit (h or w below 1, too tall or too wide) the result
// is a whole copy of Src. Null without a source.
std::unique_ptr<TVaDiroImage> SpliteImgCenterPart(const gfx::TBitmap32* Src, int h, int w);

// --- Nine-block and three-slice stretches ---

// The nine-block stretch of SrcBitmap over all of DestBitmap. CapInsetsRect (L, T, R, B) is in
// source pixels: columns before L and from R on are the left and right caps, rows before T and
// from B on the top and bottom caps; corners keep their size, edges stretch along their length
// and the centre both ways. With Blend every piece replaces the destination's pixels (alpha
// included, nearest-pixel stretching); without it pieces are drawn in the source's draw mode,
// and the top and bottom edges are tiled across instead of stretched. Empty pieces draw nothing.
void DrawBitmapCapInsets(const gfx::TBitmap32& SrcBitmap, gfx::TBitmap32& DestBitmap,
                         const gfx::TRect& CapInsetsRect, bool Blend);
// DrawBitmapCapInsets with insets at the thirds of Src (each third at least 1). Into a target
// as wide as Src only the middle band of rows stretches; into one as high, only the middle
// band of columns (which wins when both sizes match, so an equal size copies the image).
void StretchBitmap(const gfx::TBitmap32& Src, gfx::TBitmap32& Dest, bool Blend);
// A Width x Height image with Src's draw settings: StretchBitmap(Src, it, true). Null without
// a source.
std::unique_ptr<TVaDiroImage> ResizeImg(const gfx::TBitmap32* Src, int Width, int Height);
// A Src width x Height image with Src's draw settings: the source's top and bottom thirds at
// their size, its middle third stretched between them. A Height not above the middle third's
// gets that third (for Height <= 3 the top one) stretched over the whole image instead, drawn
// in Src's draw mode. Empty for a Height below 1; null without a source.
std::unique_ptr<TVaDiroImage> ResizeVertImg(const gfx::TBitmap32* Src, int Height);
// A Width x Src height image with Src's draw settings from the caps and middle of
// SpliteHorz3Img (LeftRightSize != 0) or of SpliteImg(Src, 3): caps at their size, the middle
// stretched between them. When Width is not above the left cap's width, only the left cap is
// drawn, in Src's draw mode. Empty for a Width below 1; null without a source.
std::unique_ptr<TVaDiroImage> ResizeHorzImg(const gfx::TBitmap32* Src, int Width,
                                            int LeftRightSize);

// --- Tiling, cover stretch and fill types ---

// Whole copies of Source in its draw mode from (OffsetX, OffsetY) on, one more across and
// down than fit whole, so the last ones are cut by Dest's edges. A positive offset leaves the
// strip before it unpainted.
void TileBitmap(const gfx::TBitmap32& Source, gfx::TBitmap32& Dest, int OffsetX = 0,
                int OffsetY = 0);
// Tiles SrcRect of Src along one direction of DestRect: down when the widths match, else
// across when the heights match (the last tile cut to what is left); otherwise nothing.
void TileBitmap(const gfx::TBitmap32& Src, gfx::TBitmap32& Dest, const gfx::TRect& SrcRect,
                const gfx::TRect& DestRect);
// All of Source stretched into DestRect, in its draw mode. Any rectangle in the int range is
// drawn, in time that depends on Dest's size only.
void TileBitmap(const gfx::TBitmap32& Source, gfx::TBitmap32& Dest, const gfx::TRect& DestRect);

// Covers Dest with Source scaled by the larger of the width and height ratios plus `factor`,
// centred, the overhang cut; the covered pixels are replaced. Source's resampler becomes the
// linear one with transparent edges, and stays so. Nothing when either image is missing or
// empty. Zoom has no effect.
void AutoStretchBitmap(gfx::TBitmap32* Source, gfx::TBitmap32* Dest, bool Zoom, float factor);
void AutoStretchBitmapEx(gfx::TBitmap32* Source, gfx::TBitmap32* Dest);

// Lays Src into Dest as a panel's FillType asks: at (0, 0), tiled, nine-block (StretchBitmap
// without Blend), centred, stretched over all of Dest; ftGradient draws nothing.
void DrawImage(const gfx::TBitmap32& Src, gfx::TBitmap32& Dest, TKvPngFillType FillType);

// --- Pixel operations ---

// Multiplies each colour channel by the pixel's alpha (c * A / 255, rounded); alpha and opaque
// pixels are kept as they are.
void PremultiplyBitmap(gfx::TBitmap32& Bitmap);

// Turns the image by Angle degrees (clockwise on screen for positive angles) about a point
// picked at random at 0.3 to 0.9 of its width and height, keeping its size; what is uncovered
// becomes transparent. Used for the trembling of items in edit mode.
void ShakeBitmap(gfx::TBitmap32& Bitmap, float Angle);

// --- JPEG ---

// Jpg becomes the image's colours as they are stored, alpha dropped.
void Bmp32ToJpg(const gfx::TBitmap32& Bitmap, gfx::TJpegImage& Jpg);
// Writes the image's colours as a JPEG file; gfx::EJpegError on failure (an empty image too).
void Bmp32ToJpg(const gfx::TBitmap32& Bitmap, const std::filesystem::path& FileName);
// Cover-stretches the JPEG file JpgFileName into DestWidth x DestHeight and writes it beside
// as JpgFileName followed by "<DestWidth>x<DestHeight>.jpg", returning that name. Empty when the
// file does not exist or a size is below 1. gfx::EJpegError for a file that is not a readable
// JPEG, a size beyond the JPEG limits, or a failed write.
std::string ResizeJpgImage(const std::string& JpgFileName, int DestWidth, int DestHeight);

} // namespace vadiro
