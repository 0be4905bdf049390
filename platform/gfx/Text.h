// Text on 32-bit images: measuring, TextOut and the platform's DrawText with its flags.
// Text is UTF-8. Glyphs are rasterised by pango and cairo as grayscale coverage with full
// hinting and combined into the image with straight alpha (MergeColor32): on transparent pixels
// text becomes coloured pixels with the coverage as alpha; on opaque pixels it blends. Laid-out
// text is cached, so drawing a caption again costs a lookup and the combine. A line whose ink
// would exceed 32767 pixels in width or height, or 2^24 pixels in all, is measured but not drawn.
// GUI thread only.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/Font.h"

#include <span>
#include <string_view>
#include <vector>

namespace gfx {

// DrawText flags, as the platform numbers them.
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;

// A width and a height.
struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Where text goes: an image, the offset added to every coordinate given (a device context's
// origin) and the clip in image pixels: one rectangle, or the disjoint rectangles of a region.
// Clip rectangles are intersected with the image.
class TTextTarget {
public:
    explicit TTextTarget(TBitmap32& bitmap) : Bitmap(bitmap), FClip(bitmap.BoundsRect()) {}
    TTextTarget(TBitmap32& bitmap, TPoint origin, const TRect& clip)
        : Bitmap(bitmap), Origin(origin), FClip(clip) {}
    TTextTarget(TBitmap32& bitmap, TPoint origin, std::vector<TRect> clipRects)
        : Bitmap(bitmap), Origin(origin), FRects(std::move(clipRects)), FUseRects(true) {}

    std::span<const TRect> ClipRects() const {
        return FUseRects ? std::span<const TRect>(FRects) : std::span<const TRect>(&FClip, 1);
    }

    TBitmap32& Bitmap;
    TPoint Origin;

private:
    TRect FClip;
    std::vector<TRect> FRects;
    bool FUseRects = false;
};

// How text is painted: its colour (the alpha scales the coverage) and, when Opaque, the
// background colour that first fills each line's cell, as the platform's opaque background mode
// does.
struct TTextPaint {
    TColor32 Color = clBlack32;
    bool Opaque = false;
    TColor32 BkColor = clWhite32;
};

// Width of one line of text (no line breaks, no prefix characters interpreted).
int TextWidth(const TResolvedFont& font, std::string_view text);

// Width and height of one line of text; the height is the font's tmHeight, also for "".
TSize TextExtent(const TResolvedFont& font, std::string_view text);

// The advance of every character (code point) of one line of text as laid out there; they add
// up to TextWidth. Characters that shape together share their cluster's width.
std::vector<int> CharWidths(const TResolvedFont& font, std::string_view text);

// Draws one line of text with its cell's top-left at (x, y); clipped to the target only.
void TextOut(const TTextTarget& target, int x, int y, const TResolvedFont& font,
             std::string_view text, const TTextPaint& paint = {});

// The platform's DrawText: formats `text` in `rect` by `flags` (DT_*) and draws it, or with
// DT_CALCRECT only measures: rect.Right and rect.Bottom then bound the text (with
// DT_WORDBREAK the lines are wrapped at the rectangle's width first). Returns the height of the
// text; with DT_SINGLELINE and DT_VCENTER or DT_BOTTOM, the offset from rect.Top to the bottom
// of the text.
//  - Lines end at CR LF, LF or CR (a break at the very end adds no line; "" has no lines) unless
//    DT_SINGLELINE, where they are blanks. Every line is tmHeight high and aligned on its own.
//  - DT_VCENTER and DT_BOTTOM act only with DT_SINGLELINE; centring divides truncating.
//  - DT_WORDBREAK wraps at spaces and between ideographs; trailing blanks of a wrapped line do
//    not count. A word wider than the rectangle overflows, unless DT_EDITCONTROL breaks it
//    between characters. DT_EDITCONTROL also shows no partly visible last line (the first line
//    always shows).
//  - DT_END_ELLIPSIS and DT_WORD_ELLIPSIS cut a line too wide for the rectangle and end it with
//    "..."; in wrapped text the end ellipsis acts on the last line only, the word ellipsis on
//    every line. With DT_EDITCONTROL the last shown line ends in "..." when lines are hidden.
//    DT_PATH_ELLIPSIS takes characters out before the last "\" or "/" (out of the middle without
//    one). Ellipses also apply with DT_CALCRECT, so measuring matches drawing.
//  - Without DT_NOPREFIX, "&" underlines the next character and is not shown, "&&" shows "&".
//  - DT_EXPANDTABS puts tab stops every 8 tmAveCharWidth; otherwise a tab is a blank.
//  - Drawing is clipped to `rect` unless DT_NOCLIP, and always to the target.
int DrawText(const TTextTarget& target, const TResolvedFont& font, std::string_view text,
             TRect& rect, unsigned flags, const TTextPaint& paint = {});

// DrawText with DT_CALCRECT added, without a target.
int CalcTextRect(const TResolvedFont& font, std::string_view text, TRect& rect, unsigned flags);

} // namespace gfx
