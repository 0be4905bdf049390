// The skinned label: a panel without border that sizes itself to its caption and draws it with
// alignment, word wrap, ellipsis and an optional glow, over what lies under it.
#pragma once

#include "controls/uVaDiroPanel.h"

#include <memory>

namespace vadiro {

// Where the caption sits vertically.
enum class TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
// Where the caption sits horizontally.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Registers the labels' published properties for component streaming (once).
void RegisterVaDiroLabelClasses();

class TVaDiroCustomLabel : public TVaDiroCustomPanel {
public:
    explicit TVaDiroCustomLabel(vcl::TComponent* AOwner);
    ~TVaDiroCustomLabel() override;

    // The glow behind the text, owned; setting copies the given settings (null is ignored).
    TKvLightClass* Light() const { return FLight.get(); }
    void SetLight(const TKvLightClass* Value);
    // The label takes the size of its caption. Setting true measures at once.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TVerticalAlignment AlignmentVertical() const { return FAlignmentVertical; }
    void SetAlignmentVertical(TVerticalAlignment Value);
    TAlignment AlignmentHorizontal() const { return FAlignmentHorizontal; }
    void SetAlignmentHorizontal(TAlignment Value);
    // Wraps the caption at word boundaries. Only stored.
    bool WordWap() const { return FWordWap; }
    void SetWordWap(bool Value) { FWordWap = Value; }
    // Setting another position also turns AutoSize off (without measuring).
    TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition Value);
    // Corner radius of the rounded background. Only stored.
    int RoundSize() const { return FRoundSize; }
    void SetRoundSize(int Value) { FRoundSize = Value; }
    // A rounded background in Color at Alpha (made opaque when Alpha is 0); a label with one
    // keeps its size.
    bool RoundBackground() const { return FRoundBackground; }
    void SetRoundBackground(bool Value);

    // The text flags PaintText last drew with and the rectangle it drew into.
    unsigned LastTextFlags() const { return FLastTextFlags; }
    TRect LastTextRect() const { return FLastTextRect; }

protected:
    // The caption into the buffer by the alignment, wrap and ellipsis settings.
    virtual void PaintText(TBitmap32& Bitmap);
    // The text flags of the horizontal and vertical alignment (a vertically placed caption is
    // one line).
    unsigned AlignmentFlags() const;
    // Takes the caption's size unless AutoSize is off, a rounded background is on or the
    // label is being read.
    virtual void AdjustBounds();

    void DrawBody(TBitmap32& Bitmap) override;
    void CreateParams(vcl::TCreateParams& Params) override;
    void Loaded() override;
    void Dispatch(vcl::TMessage& Message) override;

    std::unique_ptr<TKvLightClass> FLight;
    bool FAutoSize = true;
    TVerticalAlignment FAlignmentVertical = TVerticalAlignment::taAlignTop;
    TAlignment FAlignmentHorizontal = TAlignment::taLeftJustify;
    bool FWordWap = false;
    TEllipsisPosition FEllipsisPosition = TEllipsisPosition::epNone;
    int FRoundSize = 5;
    bool FRoundBackground = false;

private:
    unsigned FLastTextFlags = 0;
    TRect FLastTextRect{};
};

// The label with its properties published.
class TVaDiroLabel : public TVaDiroCustomLabel {
public:
    explicit TVaDiroLabel(vcl::TComponent* AOwner);
};

} // namespace vadiro
