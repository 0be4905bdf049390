// The gallery's controls form: a skinned form showing the library's skinned controls in their
// states: panels, labels, check and radio boxes and switches; the button family; a list box
// with its skinned scroll bar and standalone scroll bars; a page control with three sheets.
#pragma once

#include "examples/gallery/SkinnedForms.h"

#include "platform/vcl/Forms.h"

namespace gallery {

class TControlsForm : public vcl::TForm {
public:
    TControlsForm(vcl::TComponent* AOwner, vadiro::TVaDiroRes* Settings);
    const TFormSkin& Parts() const { return FParts; }

private:
    TFormSkin FParts;
};

} // namespace gallery
