// The colour button: a flat or rounded fill in a colour per state, optional border sides, icon
// images for rest and hover, and an optional dotted focus frame.
#pragma once

#include "controls/uKvCustomButton.h"
#include "platform/gfx/VectorPath.h"

namespace vadiro {

// The colour button's behaviour; TVaDiroColorButton publishes it.
class TVaDiroCustomColorButton : public TVaDiroCustomButton {
public:
    explicit TVaDiroCustomColorButton(vcl::TComponent* AOwner);

    // The icon at ImageOffset, and the one shown while hot or pressed (Image when empty).
    const TKvResID& Image() const { return FImage; }
    void SetImage(const TKvResID& Value);
    const TKvResID& HotImage() const { return FHotImage; }
    void SetHotImage(const TKvResID& Value);
    gfx::TColor HotColor() const { return FHotColor; }
    void SetHotColor(gfx::TColor Value);
    gfx::TColor NormalColor() const { return FNormalColor; }
    void SetNormalColor(gfx::TColor Value);
    gfx::TColor PressedColor() const { return FPressedColor; }
    void SetPressedColor(gfx::TColor Value);
    // The opacity of the fill over what lies under the button.
    uint8_t Alpha() const { return FAlpha; }
    void SetAlpha(uint8_t Value);
    // Rounded corners: antialiased with SmoothRound, else a rounded window region.
    bool RoundFrame() const { return FRoundFrame; }
    void SetRoundFrame(bool Value);
    int RoundSize() const { return FRoundSize; }
    void SetRoundSize(int Value);
    // Only stored: shows at the next repaint.
    gfx::TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(gfx::TColor Value) { FBorderColor = Value; }
    TSides BorderSides() const { return FBorderSides; }
    void SetBorderSides(TSides Value);
    bool SmoothRound() const { return FSmoothRound; }
    void SetSmoothRound(bool Value);

protected:
    void DrawBody(TBitmap32& Bitmap) override;
    void DrawFocusFrame(TBitmap32& Bitmap) override;
    void CreateWnd() override;
    void Dispatch(vcl::TMessage& Message) override;

    // The fill colour of the current state, at Alpha.
    gfx::TColor32 StateColor32();
    // The caption and icon rectangles of the current state (pressed shifts them).
    void FaceRects(TRect& Cr, TRect& Ir);
    // The icon of the current state at Ir's top-left, then the caption in Cr less RightCut.
    void DrawIconAndCaption(TBitmap32& Bitmap, const TRect& Cr, const TRect& Ir, int RightCut);

    TKvResID FImage;
    TKvResID FHotImage;
    gfx::TColor FHotColor = 4408288;    // $004343E0
    gfx::TColor FNormalColor = 3691775; // $003854FF
    uint8_t FAlpha = 255;
    bool FRoundFrame = false;
    int FRoundSize = 3;
    gfx::TColor FBorderColor = 14666683; // $00DFCBBB
    TSides FBorderSides;
    bool FSmoothRound = true;
    gfx::TColor FPressedColor = 14326102; // $00DA9956
};

// The colour button with its properties published.
class TVaDiroColorButton : public TVaDiroCustomColorButton {
public:
    explicit TVaDiroColorButton(vcl::TComponent* AOwner);
};

// A closed rounded rectangle over R with corners of radius Radius (at most half the shorter
// side; 0 gives a plain rectangle).
gfx::TVectorPath KvRoundRectPath(const gfx::TFloatRect& R, int Radius);

// Registers the published properties of the colour button for streaming (done by their
// constructors).
void RegisterColorButtonClasses();

} // namespace vadiro
