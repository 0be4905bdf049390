/*
 * The grip finds its outermost form at paint time and remembers it weakly. Each paint decides
 * whether a press may size that form. A left press then starts the system's sizing from the
 * bottom-right corner instead of reaching the base control.
 */
#include "forms/uVaDiroSizeGrip.h"

#include "resources/uVaDiroResManager.h"

namespace vadiro {

using namespace win;

TVaDiroSizeGrip::TVaDiroSizeGrip(vcl::TComponent* AOwner) : TVaDiroCustomControl(AOwner) {
    SetAutoInvalidate(true);
    FCursor = vcl::crSizeNWSE;
    FAnchors = vcl::TAnchors{vcl::TAnchorKind::akRight, vcl::TAnchorKind::akBottom};
    FWidth = 20;
    FHeight = 20;
}

void TVaDiroSizeGrip::SetImage(const TKvResID& Value) {
    if (FImage == Value) return;
    FImage = Value;
    Invalidate();
}

namespace {
// Walks every parent and keeps the last form seen, so the outermost form wins over nearer ones;
// returns null when there is none.
vcl::TCustomForm* TopForm(vcl::TControl* C) {
    vcl::TWinControl* p = C->Parent();
    vcl::TCustomForm* found = nullptr;
    for (; p; p = p->Parent())
        if (auto* f = dynamic_cast<vcl::TCustomForm*>(p)) found = f;
    return found;
}
} // namespace

void TVaDiroSizeGrip::DrawBody(TBitmap32& Bitmap) {
    vcl::TComponentRef<TVaDiroSizeGrip> alive(this);
    TVaDiroCustomControl::DrawBody(Bitmap);
    // Base drawing may free the grip; stop if it did.
    if (!alive) return;
    // Looked up again only once the weak reference has gone null.
    if (!FDestForm) FDestForm = TopForm(this);
    vcl::TCustomForm* f = FDestForm.Get();
    // A maximized form, or no form, turns the grip off until the next paint.
    FDragged = f && f->WindowState() != vcl::TWindowState::wsMaximized;
    if (!FDragged) return;
    FCursor = vcl::crSizeNWSE;
    if (TVaDiroImage* img = TVaDiroResManagerObj()->GetImageByName(FImage, true))
        Bitmap.Draw(Width() - img->Width() - 1, Height() - img->Height() - 1, *img);
}

void TVaDiroSizeGrip::WndProc(vcl::TMessage& Message) {
    vcl::TCustomForm* f = FDestForm.Get();
    bool designing = ComponentState().Contains(vcl::TComponentStateFlag::csDesigning);
    if (FDragged && f && Message.Msg == WM_LBUTTONDOWN && !designing &&
        f->WindowState() != vcl::TWindowState::wsMaximized) {
        // Capture is released so the sizing that follows can take the mouse.
        ReleaseCapture();
        f->Perform(WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, 0);
        return;
    }
    TVaDiroCustomControl::WndProc(Message);
}

} // namespace vadiro
