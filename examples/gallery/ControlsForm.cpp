/*
 * Builds the controls form: it dresses itself with the given skin settings, fixes its client size,
 * then stacks the four showcases in one column at the left margin, top to bottom.
 */
#include "examples/gallery/ControlsForm.h"

#include "examples/gallery/ShowcaseButtons.h"
#include "examples/gallery/ShowcaseLists.h"
#include "examples/gallery/ShowcasePages.h"
#include "examples/gallery/ShowcasePanels.h"

namespace gallery {

namespace {

// Where each showcase lies on the form's face (client coordinates, 96 DPI), and the face's size.
constexpr int kMargin = 16;
// Each showcase starts 12 pixels below the one above it (200, 162, 200 high): buttons at 228,
// lists at 402, pages at 614, a face of 512 by 830.
constexpr int kPanelsY = kMargin, kButtonsY = kPanelsY + 200 + 12, kListsY = kButtonsY + 162 + 12;
constexpr int kPagesY = kListsY + 200 + 12;
constexpr int kFaceW = 480 + 2 * kMargin, kFaceH = kPagesY + 200 + kMargin;

} // namespace

TControlsForm::TControlsForm(vcl::TComponent* AOwner, vadiro::TVaDiroRes* Settings)
    : TForm(AOwner) {
    SetCaption("Skinned controls");
    FParts = DressForm(this, Settings);
    SetClientWidth(kFaceW);
    SetClientHeight(kFaceH);
    AddPanelsShowcase(this, kMargin, kPanelsY);
    AddButtonsShowcase(this, kMargin, kButtonsY);
    AddListsShowcase(this, kMargin, kListsY);
    AddPagesShowcase(this, kMargin, kPagesY);
}

} // namespace gallery
