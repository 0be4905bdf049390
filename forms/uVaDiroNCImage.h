// An icon or logo in a skinned form's title bar, drawn from the image store. A press on it
// drags the window, as on the bare title bar.
#pragma once

#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroNCCtrlBase.h"

#include <string>

namespace vadiro {

// A title-bar image: its size is the store image's; none gives a zero size.
class TVaDiroNCImage : public TVaDiroNCCtrlBase {
public:
    explicit TVaDiroNCImage(vcl::TComponent* AOwner);

    const TKvResID& Picture() const { return FPicture; }
    void SetPicture(const TKvResID& Value);
    // Whether a press on the image is taken (and drags the window). Only stored.
    bool CaptureMouse() const { return FCaptureMouse; }
    void SetCaptureMouse(bool Value) { FCaptureMouse = Value; }

    int GetWidth() const override;
    int GetHeight() const override;
    void LMouseDown() override;
    void Paint(gfx::TBitmap32* Canvas) override;

private:
    bool FCaptureMouse = true;
    TKvResID FPicture;
};

// Registers the stored properties of the class above (done by its constructor).
void RegisterNCImageClasses();

// Releases the capture and starts the system move of Form, as a press on the title bar would.
void NCStartFormDrag(vcl::TForm* Form);

} // namespace vadiro
