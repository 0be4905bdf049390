// The plain surfaces of the library: a panel painting a translucent colour, a background picture
// or a two-colour gradient under a one- or two-line border and an optional centred caption, and
// a border panel framed by a nine-block skin picture that turns hot under the mouse or with the
// focus. Most composite controls derive from one of them.
#pragma once

#include "controls/uVaDiroCtrls.h"
#include "core/uVaDiroIntf.h"

#include <cstdint>

namespace vadiro {

// Registers the panels' published properties for component streaming (once; the
// constructors do it).
void RegisterVaDiroPanelClasses();

// A container painting Color at Alpha (or a background picture, or a gradient), its caption
// and a border, over what lies under it.
class TVaDiroCustomPanel : public TVaDiroCustomControl {
public:
    explicit TVaDiroCustomPanel(vcl::TComponent* AOwner);
    ~TVaDiroCustomPanel() override;

    TSides BorderSides() const { return FBorderSides; }
    void SetBorderSides(TSides Value);
    // Opacity of Color (and of the gradient colours); 255 paints the panel opaque.
    uint8_t Alpha() const { return FAlpha; }
    void SetAlpha(uint8_t Value);
    gfx::TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(gfx::TColor Value);
    // An inner white line inside the outer BorderColor line.
    bool DoubleBorder() const { return FDoubleBorder; }
    void SetDoubleBorder(bool Value);
    // A picture of the image store drawn over the colour.
    const TKvResID& BackgroundImage() const { return FBackgroundImage; }
    void SetBackgroundImage(const TKvResID& Value);
    // Where a picture of fill type ftNormal is drawn (scaled pixels). Only stored: the new
    // place shows at the next repaint.
    int BackgroundOffsetX() const { return FBackgroundOffsetX; }
    void SetBackgroundOffsetX(int Value) { FBackgroundOffsetX = Value; }
    int BackgroundOffsetY() const { return FBackgroundOffsetY; }
    void SetBackgroundOffsetY(int Value) { FBackgroundOffsetY = Value; }
    uint8_t BorderAlpha() const { return FBorderAlpha; }
    void SetBorderAlpha(uint8_t Value);
    TKvPngFillType BackgroundFillType() const { return FBackgroundFillType; }
    void SetBackgroundFillType(TKvPngFillType Value);
    bool CaptionVisible() const { return FCaptionVisible; }
    void SetCaptionVisible(bool Value);
    // The gradient's length in percent of the panel's width or height.
    int GradientSize() const { return FGradientSize; }
    void SetGradientSize(int Value);
    gfx::TColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(gfx::TColor Value);
    TGradientAlign GradientAlign() const { return FGradientAlign; }
    void SetGradientAlign(TGradientAlign Value);
    gfx::TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(gfx::TColor Value);
    TGradientDirection GradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(TGradientDirection Value);
    // Stores and repaints on a change.
    void SetColor(gfx::TColor Value);

    // Raised after the body of a translucent panel (Alpha below 255), outside design mode,
    // before the border is drawn.
    TKvCustomDrawEvent OnCustomDraw;

protected:
    // The border lines (or, while designing, a guide line on each side of BorderSides).
    virtual void DrawBorder(TBitmap32& Bitmap);

    void DrawBody(TBitmap32& Bitmap) override;
    void AdjustClientRect(TRect& Rect) override;
    void Dispatch(vcl::TMessage& Message) override;

    // The caption, centred, when CaptionVisible.
    void DrawCaption(TBitmap32& Bitmap);
    // The gradient, over what Bitmap holds.
    void DoFillGradientColor(TBitmap32& Bitmap);
    // The picture of BackgroundImage by BackgroundFillType; nothing without one.
    void DrawBackgroundImage(TBitmap32& Bitmap);

    TSides FBorderSides{TSide::sdLeft, TSide::sdTop, TSide::sdRight, TSide::sdBottom};
    uint8_t FAlpha = 192;
    gfx::TColor FBorderColor = 14273466; // $00D9CBBA
    bool FDoubleBorder = true;
    TKvResID FBackgroundImage;
    int FBackgroundOffsetX = 0;
    int FBackgroundOffsetY = 0;
    uint8_t FBorderAlpha = 255;
    TKvPngFillType FBackgroundFillType = TKvPngFillType::ftNormal;
    bool FCaptionVisible = false;
    int FGradientSize = 60;
    gfx::TColor FGradientStartColor = 16761926; // $00FFC446
    TGradientAlign FGradientAlign = TGradientAlign::gaCenter;
    gfx::TColor FGradientEndColor = 16644339; // $00FDF8F3
    TGradientDirection FGradientDirection = TGradientDirection::gdVertical;
};

// The panel with its properties published.
class TVaDiroPanel : public TVaDiroCustomPanel {
public:
    explicit TVaDiroPanel(vcl::TComponent* AOwner);
};

// A panel framed by a nine-block skin picture, "VaDiroBorderHot" while the mouse is over it or
// it has the focus, else "VaDiroBorderNormal". Its client area leaves NCSize free on every side.
class TVaDiroBorderPanel : public TVaDiroPanel {
public:
    explicit TVaDiroBorderPanel(vcl::TComponent* AOwner);

    // The control has the focus (descendants set it through UpdateFrame).
    bool InControl() const { return FInControl; }
    void SetInControl(bool Value);
    // The mouse is over the control.
    bool OverControl() const { return FOverControl; }
    void SetOverControl(bool Value);
    // The panel follows mouse enter and leave itself; descendants that watch the mouse over
    // their inner controls turn it off. Only stored.
    bool CMMouse() const { return FCMMouse; }
    void SetCMMouse(bool Value) { FCMMouse = Value; }
    const TKvResID& BorderEffectHot() const { return FBorderEffectHot; }
    void SetBorderEffectHot(const TKvResID& Value);
    const TKvResID& BorderEffectNormal() const { return FBorderEffectNormal; }
    void SetBorderEffectNormal(const TKvResID& Value);
    // Whether the hot frame is used at all.
    bool ActiveHotFrame() const { return FActiveHotFrame; }
    void SetActiveHotFrame(bool Value);
    // The width of the frame band the client area leaves free. Only stored.
    int NCSize() const { return FNCSize; }
    void SetNCSize(int Value) { FNCSize = Value; }

    // ByMouse: the mouse is over the control (Value) or not; otherwise the focus. Repaints;
    // nothing while designing.
    virtual void UpdateFrame(bool ByMouse, bool Value);

protected:
    void DrawBody(TBitmap32& Bitmap) override;
    void AdjustClientRect(TRect& Rect) override;
    void Dispatch(vcl::TMessage& Message) override;

    bool FInControl = false;
    bool FOverControl = false;
    bool FCMMouse = true;
    TKvResID FBorderEffectHot = "VaDiroBorderHot";
    TKvResID FBorderEffectNormal = "VaDiroBorderNormal";
    bool FActiveHotFrame = true;
    int FNCSize = 2;

private:
    // OverControl was set by the panel's own mouse enter, so its mouse leave clears it even
    // when CMMouse is off.
    bool FOverByEnter = false;
};

} // namespace vadiro
