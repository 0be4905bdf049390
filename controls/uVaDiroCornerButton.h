// The corner button: a colour button whose corners are each rounded or square and whose sides
// each carry a border of a given width.
#pragma once

#include "controls/uVaDiroColorButton.h"

namespace vadiro {

// The corner button's behaviour; TVaDiroCornerButton publishes it.
class TVaDiroCustomCornerButton : public TVaDiroCustomColorButton {
public:
    explicit TVaDiroCustomCornerButton(vcl::TComponent* AOwner);

    // The corners drawn rounded (radius RoundSize); the others are square.
    TKvCorners Corners() const { return FCorners; }
    void SetCorners(TKvCorners Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);

protected:
    void DrawBody(TBitmap32& Bitmap) override;
    // No focus frame on this face.
    void DrawFocusFrame(TBitmap32&) override {}

    TKvCorners FCorners{TKvCorner::TopLeft, TKvCorner::TopRight, TKvCorner::BottomLeft,
                        TKvCorner::BottomRight};
    int FBorderWidth = 1;
};

// The corner button with its properties published.
class TVaDiroCornerButton : public TVaDiroCustomCornerButton {
public:
    explicit TVaDiroCornerButton(vcl::TComponent* AOwner);
};

// Registers the published properties of the corner button for streaming (done by their
// constructors).
void RegisterCornerButtonClasses();

} // namespace vadiro
