// Common colour helpers of the library.
#pragma once

#include "platform/gfx/Color32.h"
#include "platform/gfx/Types.h"
#include "platform/vcl/Graphics.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vadiro {

// A web colour as a platform colour: $RRGGBB becomes $00BBGGRR; a value with a non-zero top
// byte ($RRGGBBAA) has all four bytes reversed.
gfx::TColor WebColorToTColor(int32_t webcolor);

// The three low bytes of Color as they are (system colours are not resolved).
void TColor2RGB(gfx::TColor Color, uint8_t& R, uint8_t& G, uint8_t& B);

// --- Effect text ---

// Box blur in place: each row `rep` times, then each column rep + 1 times, every pixel the
// mean of the 2 * radius + 1 pixels around it (the edge pixels standing in beyond the ends);
// then every pixel turns gray, (R + G + B) / 3. Nothing for an empty bitmap or a radius of 0
// or less.
void KvBoxBlur(vcl::TBitmap& Bitmap, int radius, int rep);

// Paints a glow of ShadowColor shaped like Text into ARect of the canvas, as the text would
// lie there with Flags in the canvas's font; the text itself is not drawn. The glow deepens
// with BlurRadius (0 leaves the canvas as it was). ShadowDistance and TextVisible take no part.
// Nothing for a text of blanks and control characters only.
void DrawEffectText(vcl::TCanvas& Canvas, const gfx::TRect& ARect, std::string_view Text,
                    unsigned Flags, int ShadowDistance, gfx::TColor ShadowColor, int BlurRadius,
                    bool TextVisible);

// --- Rectangles ---

inline constexpr gfx::TRect NullRect{0, 0, 0, 0};
// True when R covers less than one pixel in either direction (reversed rectangles included).
bool IsNullRect(const gfx::TRect& R);
// True when R1's top-left and bottom-right corners both lie in R2, each tested half-open, so a
// rectangle is not inside itself.
bool RectInRect(const gfx::TRect& R1, const gfx::TRect& R2);
// Closed test: the right and bottom edges count as inside.
bool PointInRect(const gfx::TRect& R, const gfx::TPoint& P);
void IncRect(gfx::TRect& R, int X, int Y);
inline int RectWidth(const gfx::TRect& R) {
    return R.Right - R.Left;
}
inline int RectHeight(const gfx::TRect& R) {
    return R.Bottom - R.Top;
}
inline int GetRectWidth(const gfx::TRect& R) {
    return R.Right - R.Left;
}
inline int GetRectHeight(const gfx::TRect& R) {
    return R.Bottom - R.Top;
}
inline float GetRectWidth(const gfx::TFloatRect& R) {
    return float(R.Right - R.Left);
}
inline float GetRectHeight(const gfx::TFloatRect& R) {
    return float(R.Bottom - R.Top);
}

// RelativePath resolved against BasePath: an absolute RelativePath stands as it is; "." and
// ".." steps are folded and no trailing separator is kept. Either part may be empty.
std::string GetAbsolutePathEx(const std::string& BasePath, const std::string& RelativePath);

} // namespace vadiro
