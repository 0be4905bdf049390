// The gallery's skinned forms: two forms that take their frame, title bar and background from
// the skin, each with a soft shadow border, sharing one set of skin settings. Changing the
// settings (a colour scheme, a recolouring) reaches every open skinned form at once.
#pragma once

#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroNCButton.h"
#include "forms/uVaDiroNCImage.h"
#include "forms/uVaDiroNCLabel.h"

#include "platform/vcl/Forms.h"

#include <string>
#include <vector>

namespace vadiro {
class TKvFormLayerBorder;
class TVaDiroRes;
} // namespace vadiro

namespace gallery {

class TDemoButton;

// What the skin puts on a gallery form: frame and title bar, a soft shadow border, the icon,
// the caption and the three system buttons.
struct TFormSkin {
    vadiro::TVaDiroForm* Skin = nullptr;
    vadiro::TKvFormLayerBorder* Border = nullptr;
    vadiro::TVaDiroNCImage* Icon = nullptr;
    vadiro::TVaDiroNCLabel* Caption = nullptr;
    vadiro::TVaDiroSystemButton* Minimize = nullptr;
    vadiro::TVaDiroSystemButton* Maximize = nullptr;
    vadiro::TVaDiroSystemButton* Close = nullptr;
};

// Dresses Form in the skin (Settings may be null: the global style). The caption follows the
// form's caption and stays centred on the title bar at every screen scale.
TFormSkin DressForm(vcl::TForm* Form, vadiro::TVaDiroRes* Settings);

// A red pill with a count on the title bar, left of the system buttons.
vadiro::TVaDiroNCButton* AddTitleBadge(vcl::TForm* Form, const std::string& Count);
// A small light label on the title bar ending FromRight pixels (at 96 DPI) from the right edge;
// it lets presses through to the title bar.
vadiro::TVaDiroNCLabel* AddTitleLabel(vcl::TForm* Form, const std::string& Text, int FromRight);

// A title-bar button standing for a menu bar entry: a light plate while hovered or pressed.
vadiro::TVaDiroNCButton* AddTitleMenuButton(vcl::TForm* Form, const std::string& Caption);
// Lines the menu buttons up after the caption, again whenever the screen scale changes.
void PlaceTitleMenus(vcl::TForm* Form, vadiro::TVaDiroNCLabel* Caption,
                     const std::vector<vadiro::TVaDiroNCButton*>& Menus);

// A form skinned with a shadow border, a caption on its title bar and a button on its face.
class TSkinnedForm : public vcl::TForm {
public:
    TSkinnedForm(vcl::TComponent* AOwner, const std::string& Caption, vadiro::TVaDiroRes* Settings);

    vadiro::TVaDiroForm* Skin() const { return FParts.Skin; }
    vadiro::TKvFormLayerBorder* Border() const { return FParts.Border; }
    const TFormSkin& Parts() const { return FParts; }
    TDemoButton* Button() const { return FButton; }

private:
    TFormSkin FParts;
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
