// The gallery's skinned forms: two forms that take their frame, title bar and background from
// the skin, each with a soft shadow border, sharing one set of skin settings. Changing the
// settings (a colour scheme, a recolouring) reaches every open skinned form at once.
#pragma once

#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroNCCtrlBase.h"

#include "platform/vcl/Forms.h"

#include <string>

namespace vadiro {
class TKvFormLayerBorder;
class TVaDiroRes;
} // namespace vadiro

namespace gallery {

class TDemoButton;

// A title-bar control drawing its form's caption at its left offset, centred on the title bar.
// Like a label, it lets clicks through to the title bar.
class TCaptionText : public vadiro::TVaDiroNCCtrlBase {
public:
    explicit TCaptionText(vcl::TComponent* AOwner);
    void Paint(gfx::TBitmap32* Canvas) override;
    int GetWidth() const override;
    gfx::TRect GetRect() const override;
};

// A form skinned with a shadow border, a caption on its title bar and a button on its face.
class TSkinnedForm : public vcl::TForm {
public:
    TSkinnedForm(vcl::TComponent* AOwner, const std::string& Caption, vadiro::TVaDiroRes* Settings);

    vadiro::TVaDiroForm* Skin() const { return FSkin; }
    vadiro::TKvFormLayerBorder* Border() const { return FBorder; }
    TDemoButton* Button() const { return FButton; }

private:
    vadiro::TVaDiroForm* FSkin = nullptr;
    vadiro::TKvFormLayerBorder* FBorder = nullptr;
    TDemoButton* FButton = nullptr;
};

// The colour schemes the gallery offers, in order; the last one recolours the first.
struct TColorScheme {
    const char* Name;
    gfx::TColor TitlerColor;
    gfx::TColor Color;
    int Hue, Saturation, Brightness;
};
int ColorSchemeCount();
const TColorScheme& ColorScheme(int Index);

// Applies a scheme through the settings: one broadcast reaches every open skinned form.
void ApplyColorScheme(vadiro::TVaDiroRes* Settings, int Index);

} // namespace gallery
