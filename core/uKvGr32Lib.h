// Whole-picture operations on 32-bit skin images, and the geometry that lays a small skin
// image into a target of another size: frames cut from strips, the nine-block stretch with cap
// insets, three-slice bars, tiling, the cover stretch and the fill types of panels.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/JpegImage.h"
#include "platform/gfx/PngImage.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vadiro {

// --- Rectangles and fixed point ---

// A 16.16 fixed-point number (65536 is 1.0) and a point of two.
using TFixed = int32_t;
inline constexpr TFixed FixedOne = 65536;
struct TFixedPoint {
    TFixed X = 0;
    TFixed Y = 0;
    friend bool operator==(const TFixedPoint&, const TFixedPoint&) = default;
};
// The corners of a rectangle: top-left, top-right, bottom-right, bottom-left.
using TRectFixedPoint = std::array<TFixedPoint, 4>;

// The float rectangle with the same coordinates.
gfx::TFloatRect RectToFloatRect(const gfx::TRect& R);
// Each coordinate rounded to nearest, halves to even. Values beyond the int range saturate at
// its ends, and a NaN becomes 0, so any float rectangle converts to something defined.
gfx::TRect IntRect(const gfx::TFloatRect& R);
gfx::TRect IntRect(double Left, double Top, double Right, double Bottom);
// The four corners of R in 16.16 fixed point; coordinates beyond what 16.16 holds
// (-32768 .. 32767) saturate at its ends instead of wrapping.
TRectFixedPoint RectToFixedPoint(const gfx::TRect& R);

// This unit's FloatRectToRect rounds, while the image store's (vadiro::FloatRectToRect)
// truncates; both keep their name, so this one is reached through the unit's name.
namespace uKvGr32Lib {
// IntRect(R).
gfx::TRect FloatRectToRect(const gfx::TFloatRect& R);
} // namespace uKvGr32Lib

// --- Arrays of 32-bit images ---

// Nine pieces of an image, row by row (top-left, top, top-right, left, ..., bottom-right).
using TBmp32Array9Block = std::array<std::unique_ptr<gfx::TBitmap32>, 9>;
using TBmp32Array = std::vector<std::unique_ptr<gfx::TBitmap32>>;
// Free every element that is set and leave it null; the array keeps its length.
void FreeArrayBmps(TBmp32Array& Bmps);
void FreeArray9BlockBmp(TBmp32Array9Block& Bmps);

// Makes the image 0 x 0, its pixels freed; its draw settings are kept.
void ClearBmp32(gfx::TBitmap32& Bmp);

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

// --- PNG objects ---
// The same cutting and laying out for decoded PNG images (gfx::TPngImage, straight-alpha
// pixels). Pieces are copied pixel for pixel; where a piece must grow, its rows and columns
// are repeated (FillPng) rather than stretched. A piece or result that would have no pixels is
// an empty PNG (0 x 0).

// A PNG of the bitmap: a 32-bit bitmap gives an RGB PNG with an alpha channel, its pixels
// copied as they are; a 24-bit one an RGB PNG of its colours. gfx::EPngError for a bitmap
// wider or higher than TPngImage::kMaxSide.
gfx::TPngImage ConvertBmpToPng(const vcl::TBitmap& Bitmap);

// A PNG of image Index of the list, drawn enabled at (0, 0) onto a platform bitmap of the
// list's size. A list of 32-bit colour depth draws into a 32-bit bitmap cleared to transparent
// black and gives an RGB PNG with an alpha channel, its pixels as drawn. A list of any other
// depth draws onto a 24-bit bitmap filled with fuchsia ($FF00FF), whose fuchsia pixels are the
// transparent ones: they come out fully transparent ($00FF00FF) in an RGB PNG with an alpha
// channel, every other pixel opaque. An index outside the list draws nothing.
gfx::TPngImage GetPngFromImageList(const vcl::TCustomImageList& ImageList, int Index);

// Target becomes the Width x Height block of Source at (Left, Top), with Source's description
// (colour type, transparent colour, interlace, compression). std::runtime_error "Invalid
// position/size" when the block is empty or does not lie wholly inside Source; Target is
// unchanged then. Target may be Source.
void CropPNG(const gfx::TPngImage& Source, int Left, int Top, int Width, int Height,
             gfx::TPngImage& Target);
// Target becomes a copy of all of Source.
void CopyPng(const gfx::TPngImage& Source, gfx::TPngImage& Target);
// The SrcRect block of Source, as CropPNG gives it (and raises).
gfx::TPngImage CopyPng(const gfx::TPngImage& Source, const gfx::TRect& SrcRect);

// Fills DestRect of Target (clipped to it) with Source repeated from DestRect's top-left
// corner: pixel (x, y) takes Source's pixel ((x - Left) mod width, (y - Top) mod height),
// alpha included. Nothing for an empty Source.
void FillPng(const gfx::TPngImage& Source, gfx::TPngImage& Target, const gfx::TRect& DestRect);

// Count frames side by side (Result emptied first), as SpliteImg cuts them: frames narrower
// than a pixel are empty PNGs, at most kMaxEmptyFrames of them; nothing for a Count below 1.
void SplitePng(const gfx::TPngImage& Src, int Count, TPngArray& Result);
// The pieces of the nine-block with insets at the thirds (each at least 1), as StretchBitmap
// uses them: columns 0 .. W3, W3 .. 2 W3 and 2 W3 .. width, and rows likewise.
void SplitePngTo9Block(const gfx::TPngImage& Src, TPngArray9Block& Result);
// Top, middle and bottom thirds, cut as the nine-block's rows.
void SplitePngTo3vertBlock(const gfx::TPngImage& Src, TPngArray3Block& Result);
// Left, middle and right thirds, cut as the nine-block's columns.
void SplitePngTo3horzBlock(const gfx::TPngImage& Src, TPngArray3Block& Result);
// The nine pieces of a 32-bit image (row by row), with its draw settings.
void SpliteImgTo9Block(const gfx::TBitmap32& Src, TBmp32Array9Block& Result);

// Src laid into Width x Height by its nine-block at the thirds: corners at their size, edges
// and centre repeated along their length (FillPng). Src's description is kept; empty for a
// size below 1 or an empty Src. Into a target smaller than the caps, the bottom and right
// ones are drawn last, over the others. gfx::EPngError for a size beyond what the PNG reader
// accepts (TPngImage::kMaxSide, kMaxPixels), before anything is allocated.
gfx::TPngImage ResizePng(const gfx::TPngImage& Src, int Width, int Height);
// Src width x Height from Src's three row bands: top and bottom at their size, the middle one
// repeated between them.
gfx::TPngImage ResizeVertPng(const gfx::TPngImage& Src, int Height);
// Width x Src height from Src's three column bands likewise.
gfx::TPngImage ResizeHorzPng(const gfx::TPngImage& Src, int Width);

// Bmp becomes the PNG's picture with its alpha as LoadPNGintoBitmap32 reads it, in blend draw
// mode exactly when that uses alpha.
void Png2Bitmap(const gfx::TPngImage& Png, gfx::TBitmap32& Bmp);
// Each PNG as Png2Bitmap gives it (an unset PNG gives an unset bitmap); Bmps emptied first.
void Pngs2Bmps(const TPngArray& Pngs, TBmp32Array& Bmps);
// Lays the PNG into Dest as DrawImage lays a 32-bit image by FillType.
void DrawPng(const gfx::TPngImage& Png, gfx::TBitmap32& Dest, TKvPngFillType FillType);
// The PNG tiled over all of Dest from (0, 0).
void TileBitmap(const gfx::TPngImage& Source, gfx::TBitmap32& Dest);

} // namespace vadiro
