// Common colour helpers of the library.
#pragma once

#include "platform/gfx/Color32.h"
#include "platform/gfx/PngImage.h"
#include "platform/gfx/Types.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Windows.h"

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

// The platform's text drawing of AText in Bounds with Flag on the DC, in its selected font;
// returns the text height (with DT_CALCRECT Bounds is measured instead).
int KvDrawSkinText(win::HDC DC, std::string_view AText, gfx::TRect& Bounds, unsigned Flag);
// Width and height of Str in the DC's font (0 for an empty string).
int CalcTextWidthW(win::HDC DC, std::string_view Str);
int CalcTextHeightW(win::HDC DC, std::string_view Str);

// --- Gradients ---

// Fills rect of the canvas, opaque, with a two-colour gradient: column by column from the left
// (Horizontal) or row by row from the top, each channel c1 + floor((c2 - c1) * g / span) at
// step g, in 24-bit fixed point. The last column or row stops one step short of Color2, so a
// span of one is all Color1. System colours are resolved first; an empty or reversed rectangle
// draws nothing.
void FillGradient(vcl::TCanvas& Canvas, gfx::TColor Color1, gfx::TColor Color2,
                  const gfx::TRect& rect, bool Horizontal);

// --- Rounded shapes ---

// Fills R of the canvas with a rounded rectangle of corner radius Radius in AColor, opaque and
// antialiased against what the canvas holds.
void DrawRoundRectangle(vcl::TCanvas& ACanvas, const gfx::TRect& R, gfx::TColor AColor, int Radius);
// A closed rounded-rectangle path in (X, Y, Width, Height): its corners are quarter arcs of the
// ellipse inscribed in a D x D square, D = radius div 2 (so the corner radius is D / 2; a radius
// below 2 gives square corners).
gfx::TVectorPath CreateRoundRectangle(const gfx::TFloatRect& Rectangle, int radius);

// A circular picture: on what lies under ACircleRect of the DC, the ellipse inscribed in it is
// filled, antialiased, with BgColor and AGPImage drawn over it: at its own size when it fits
// (centred across, at the bottom), else scaled down in proportion to fit the width (at the
// bottom) or the height (centred across). Nothing without a DC; no picture leaves BgColor.
void DrawImageInCircle(win::HDC DC, const gfx::TRect& ACircleRect, const gfx::TBitmap32* AGPImage,
                       gfx::TColor BgColor);

// Makes Bmp a 32-bit bitmap whose every pixel is black with alpha Alpha.
void SetBitmapAlpha(vcl::TBitmap& Bmp, uint8_t Alpha);

// --- Screen scale ---
// Every routine here is the identity (and the scale 1.0) while gActiveHighDPI is off; the
// reference density is 96 pixels per inch.

// gActiveHighDPI, the application's switch.
bool AppIsHighDPIMode();
// The scale of Control (pixels per inch / 96), else of the main form, the active form or the
// screen, whichever comes first.
double GetDPIScaleValue(const vcl::TControl* Control = nullptr);
// True when the scale of the application (no control) is above 1.
bool AppInHighDPIMode();
// Pixels at Control's density (the screen's for none), rounded halves away from zero.
int GetDPIScaledPixels(const vcl::TControl* Control, int Pixels);
gfx::TRect GetDPIScaledPixels(const vcl::TControl* Control, const gfx::TRect& R);
gfx::TPoint GetDPIScaledPixels(const vcl::TControl* Control, const gfx::TPoint& P);
// A font size for a scaled screen: the scaled pixels times 0.75, halves to even.
int GetDPIScaledFontSize(const vcl::TControl* Control, int Size);
// Scales Font's point size to Control's density.
void SetDPIScaledFont(const vcl::TControl* Control, vcl::TFont& Font);
// Keeps Target (a hover or pressed font) in step with a scaled main font Source: Source's face
// and size, Target's own style and colour.
void SetDPIScaledFont(const vcl::TFont& Source, vcl::TFont& Target);

// --- Monitors and windows ---

// The work area (WorkArea true) or the whole area of the monitor nearest to Wnd. With several
// monitors and a failed query, Result keeps what the caller put there.
void GetMonitorWorkArea(win::HWND Wnd, bool WorkArea, gfx::TRect& Result);
gfx::TRect GetMonitorWorkArea(win::HWND Wnd, bool WorkArea);
// Brings DestWindow to the front and activates it.
void BringToFrontEx(win::HWND DestWindow);
// True when Wnd cannot answer messages. Windows of this window system answer while they
// exist, so only a window that is gone counts as hung (callers then do not wait for it).
bool IsHungAppWindowNT(win::HWND Wnd);

// --- Parent background ---
// What lies under a control in its parent, so that the control can paint itself transparently
// into a buffer of its own. ARect is the control's rectangle in the parent's client area.
// Skinned parents hand over their finished picture (a skinned form's background, a skinned
// control's buffer); any other parent, and every parent while designing, paints itself again
// into the destination together with the windowless siblings beneath the control.

// Fills Dest with the parent's picture of ARect (opaque white when Control has no parent).
// The classic capture, for other parents and for an empty ARect, always takes the control's
// own bounds.
void GetParentImage(vcl::TControl* Control, gfx::TBitmap32& Dest, const gfx::TRect& ARect);
// The same onto a canvas: only a form carrying a skin form hands over a picture; a missing
// parent fills (0, 0, width, height of ARect) with a white brush.
void GetParentImage(vcl::TControl* Control, vcl::TCanvas& Dest, const gfx::TRect& ARect);
// Always lets the parent paint itself onto the canvas (white when there is no parent).
void GetParentImageEx(vcl::TControl* Control, vcl::TCanvas& Dest);
void DrawParentImage(vcl::TControl* Control, gfx::TBitmap32& Dest, const gfx::TRect& ARect);
void DrawParentImage(vcl::TControl* Control, vcl::TCanvas& Dest, const gfx::TRect& ARect);
// Paints OwnerControl's visible windowless children onto DC, each over its own parent picture,
// through a memory image of the owner's size, shifted by Offset. A child whose pixel at its
// top-left corner in the memory image comes out magenta ($00FF00FF) is not copied. ChangeCache
// and AHandle take no part.
void PaintControls(win::HDC DC, vcl::TWinControl* OwnerControl, bool ChangeCache,
                   const gfx::TPoint& Offset, unsigned AHandle);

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

// The folder the library's tools and design-time files live in, with a trailing separator; empty
// when none is configured. It is $VADIRO_HOME when set, else the first line of
// "vadiro/install-path" in the user's configuration folder ($XDG_CONFIG_HOME, or ~/.config).
std::string GetVaDiroInstallPath();

// --- Screen scale of image-list images ---

// A copy of image ItemIndex of ImageList scaled to Control's density: the image drawn enabled
// (by the list's own drawing) at (0, 0) into a transparent image of the list's size in blend
// draw mode, then resized by the scale with ResizeBitmap32 into Dest, which is left in blend
// draw mode. False, and Dest untouched, when the scale is not above 1 (always while
// gActiveHighDPI is off) or there is no list. An index outside the list gives a transparent
// copy of the scaled size.
bool GetDPIScaledImageList(const vcl::TControl* Control, const vcl::TCustomImageList* ImageList,
                           int ItemIndex, gfx::TBitmap32& Dest);
// The same copy as a PNG with its alpha channel (Dest untouched on false).
bool GetDPIScaledImageList(const vcl::TControl* Control, const vcl::TCustomImageList* ImageList,
                           int ItemIndex, gfx::TPngImage& Dest);

// The component is being designed (csDesigning): no timers, hooks or live behaviour then.
bool IsDesigning(const vcl::TComponent* C);

} // namespace vadiro
