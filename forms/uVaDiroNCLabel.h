// The caption text of a skinned form's title bar, with optional glow and ellipsis. A press on
// it drags the window, as on the bare title bar.
#pragma once

#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "platform/vcl/Graphics.h"

#include <memory>
#include <string>

namespace vadiro {

// A title-bar label: measured only after a change of caption, font, width limit or density.
class TVaDiroNCLabel : public TVaDiroNCCtrlBase {
public:
    explicit TVaDiroNCLabel(vcl::TComponent* AOwner);
    ~TVaDiroNCLabel() override;

    vcl::TFont* Font() const { return FFont.get(); }
    void SetFont(const vcl::TFont* Value);
    const std::string& Caption() const { return FCaption; }
    // Always measures again and repaints, even for the same text.
    void SetCaption(const std::string& Value);
    // Whether a press on the label is taken (and drags the window); else the title bar under
    // it gets the press. Only stored.
    bool CaptureMouse() const { return FCaptureMouse; }
    void SetCaptureMouse(bool Value) { FCaptureMouse = Value; }
    TKvLightClass* Light() const { return FLight.get(); }
    void SetLight(const TKvLightClass* Value);
    // Only stored.
    bool RenderText() const { return FRenderText; }
    void SetRenderText(bool Value) { FRenderText = Value; }
    // A fixed width in which the caption ends in an ellipsis; 0 measures the caption.
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value);
    TEllipsisPosition EllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition Value);
    // The measured size.
    int Width() const { return GetWidth(); }
    int Height() const { return GetHeight(); }

    int GetWidth() const override;
    int GetHeight() const override;
    void LMouseDown() override;
    void Paint(gfx::TBitmap32* Canvas) override;
    void DPIChanged() override;

private:
    // Flags a new measurement and repaints.
    void DoChanged();
    void DoResetSize() const;
    // The label's font as it draws: scaled to the form's density.
    void PrepareFont(vcl::TFont& Target) const;

    std::unique_ptr<vcl::TFont> FFont;
    std::string FCaption;
    bool FCaptureMouse = true;
    std::unique_ptr<TKvLightClass> FLight;
    mutable int FWidth = 0;
    mutable int FHeight = 0;
    bool FRenderText = false;
    int FMaxWidth = 0;
    TEllipsisPosition FEllipsisPosition = TEllipsisPosition::epNone;
    mutable bool FResetSize = true;
};

// Registers the stored properties of the class above (done by its constructor).
void RegisterNCLabelClasses();

} // namespace vadiro
