/*
 * Draws a store image into the title bar and turns a press on it into a window drag. The size is
 * looked up in the store by Picture on every call, so a changed store image also changes the hit
 * rectangle. LMouseDown starts the drag before the base press handling, which runs only if the
 * control survived.
 */
#include "forms/uVaDiroNCImage.h"

#include "forms/uVaDiroForm.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

namespace vadiro {

// A missing, dying or handle-less form is left alone; the form's handler runs before SendMessage
// returns, so callers must expect their control may be gone afterwards.
void NCStartFormDrag(vcl::TForm* Form) {
    if (!Form || Form->ComponentState().Contains(vcl::TComponentStateFlag::csDestroying) ||
        !Form->HandleAllocated())
        return;
    win::ReleaseCapture();
    win::SendMessage(Form->Handle(), win::WM_SYSCOMMAND, WM_F012, 0);
}

TVaDiroNCImage::TVaDiroNCImage(vcl::TComponent* AOwner) : TVaDiroNCCtrlBase(AOwner) {
    RegisterNCImageClasses();
    FPos->SetXValue(2);
    FPos->SetYValue(2);
}

void TVaDiroNCImage::SetPicture(const TKvResID& Value) {
    if (FPicture == Value) return;
    FPicture = Value;
    Invalidate();
}

int TVaDiroNCImage::GetWidth() const {
    if (FPicture.empty()) return 0;
    TVaDiroImage* img = TVaDiroResManagerObj()->GetImageByName(FPicture, true);
    return img ? img->Width() : 0;
}

int TVaDiroNCImage::GetHeight() const {
    if (FPicture.empty()) return 0;
    TVaDiroImage* img = TVaDiroResManagerObj()->GetImageByName(FPicture, true);
    return img ? img->Height() : 0;
}

void TVaDiroNCImage::LMouseDown() {
    // The drag may destroy the image; the guard tells whether the base handler, which fires
    // OnLMouseDown, may still run.
    TBusy busy(this);
    if (FCaptureMouse) NCStartFormDrag(FForm);
    if (busy.Alive()) TVaDiroNCCtrlBase::LMouseDown();
}

void TVaDiroNCImage::Paint(gfx::TBitmap32* Canvas) {
    TVaDiroNCCtrlBase::Paint(Canvas);
    if (!Canvas || FPicture.empty()) return;
    // Held for the draw: the store may let its raw image go meanwhile.
    std::shared_ptr<TVaDiroImage> img = TVaDiroResManagerObj()->GetImageRefByName(FPicture, true);
    if (!img) return;
    int x = FPos->X();
    // While maximized, the skin form's real frame width is also taken off x, on top of the base's
    // one-pixel shift.
    if (FForm && FForm->WindowState() == vcl::TWindowState::wsMaximized)
        if (auto* skin = dynamic_cast<TVaDiroForm*>(ParentObject())) x -= skin->RealFrameWidth();
    // The draw mode belongs to the shared store image, so it is restored after the blended draw.
    const gfx::TDrawMode old = img->DrawMode();
    img->SetDrawMode(gfx::TDrawMode::dmBlend);
    Canvas->Draw(x, FPos->Y(), *img);
    img->SetDrawMode(old);
}

void RegisterNCImageClasses() {
    static const bool done = [] {
        RegisterNCCtrlBaseClasses();
        using vcl::RegisterClass;
        RegisterClass<TVaDiroNCImage, TVaDiroNCCtrlBase>("TVaDiroNCImage")
            .String("Picture", &TVaDiroNCImage::Picture, &TVaDiroNCImage::SetPicture)
            .Default("")
            .Boolean("CaptureMouse", &TVaDiroNCImage::CaptureMouse,
                     &TVaDiroNCImage::SetCaptureMouse)
            .Default(true);
        return true;
    }();
    (void)done;
}

} // namespace vadiro
