// The eight-pass transfer, the uniform resize of skin images, and the conversion between PNG
// data and 32-bit images.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/PngImage.h"
#include "platform/gfx/Transform.h"

#include <filesystem>
#include <iosfwd>
#include <span>

namespace vadiro {

// Transfers the transformed region of `source` into `dest` eight times in a row. In blend draw
// mode every pass moves each destination pixel toward its source sample by the sample's alpha,
// so a transparent destination ends up equal to the source within one step of 255 wherever the
// source alpha is 128 or more, while very faint pixels stay fainter than in the source.
void EightPassTransfer(gfx::TBitmap32& dest, const gfx::TBitmap32& source,
                       const gfx::TAffineTransformation& t);

// Dest becomes Source scaled by `factor` in both directions: its size is the scaled size with
// each side rounded to nearest, halves to even (17 by 1.5 gives 26), then the scaled source is
// transferred onto it (cleared first) by the eight-pass transfer. Source's resampler is set to
// the linear resampler with transparent edges, and stays so. A factor that is not positive,
// or an empty source, leaves Dest empty.
void ResizeBitmap32(gfx::TBitmap32& source, gfx::TBitmap32& dest, float factor);

// Decodes a PNG into Dest: colours as stored, alpha by the PNG's transparency:
//  - none: every pixel opaque; alphaChannelUsed false;
//  - a transparent colour of a gray or RGB image: pixels of that colour get alpha 0 (their
//    colour kept); alphaChannelUsed true;
//  - an alpha channel: each pixel's alpha; alphaChannelUsed true;
//  - a palette with transparent or translucent entries: each pixel's entry alpha;
//    alphaChannelUsed true.
// Dest's draw settings are left alone: callers set blend mode exactly when alphaChannelUsed.
// Throws gfx::EPngError for data that is not a readable PNG (Dest unchanged).
void LoadPNGintoBitmap32(gfx::TBitmap32& dest, std::span<const uint8_t> data,
                         bool& alphaChannelUsed);
void LoadPNGintoBitmap32(gfx::TBitmap32& dest, std::istream& stream, bool& alphaChannelUsed);
void LoadPNGintoBitmap32(gfx::TBitmap32& dest, const std::filesystem::path& fileName,
                         bool& alphaChannelUsed);
// The same for a PNG already decoded.
void LoadPNGintoBitmap32(gfx::TBitmap32& dest, const gfx::TPngImage& png, bool& alphaChannelUsed);

// The PNG form of an image: RGB with the colours as they are when `transparent` is false,
// else RGB with an alpha channel taken from each pixel. `bgColor32` names the transparent
// colour of a paletted PNG; the writer makes no paletted PNGs, so it is kept for callers only.
gfx::TPngImage Bitmap32ToPNG(const gfx::TBitmap32& source, bool transparent,
                             gfx::TColor32 bgColor32, int compressionLevel,
                             gfx::TPngInterlace interlaceMethod);

// Writes `source` as a PNG file; false on any failure (nothing is thrown).
bool SaveBitmap32ToPNG(const gfx::TBitmap32& source, bool transparent, gfx::TColor32 bgColor32,
                       const std::filesystem::path& fileName, int compressionLevel = 9,
                       gfx::TPngInterlace interlaceMethod = gfx::TPngInterlace::imNone);
// Fills `png` with the image: alpha channel on, no interlace, compression level 9, black as
// background colour; false on failure (an empty image).
bool SaveBitmap32ToPNG(const gfx::TBitmap32& source, gfx::TPngImage& png);

} // namespace vadiro
