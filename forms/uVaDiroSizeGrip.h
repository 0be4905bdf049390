// The size grip: a 20 x 20 skinned control anchored to its form's bottom-right corner that
// shows a grip image and, pressed, starts sizing the form from that corner.
#pragma once

#include "controls/uVaDiroCtrls.h"
#include "platform/vcl/Forms.h"

namespace vadiro {

class TVaDiroSizeGrip : public TVaDiroCustomControl {
public:
    explicit TVaDiroSizeGrip(vcl::TComponent* AOwner);

    const TKvResID& Image() const { return FImage; }
    void SetImage(const TKvResID& Value);
    // Whether a press sizes the form (set at every paint).
    bool Dragged() const { return FDragged; }
    // The top-level form the grip sizes, once painted; null after that form is gone.
    vcl::TCustomForm* DestForm() const { return FDestForm.Get(); }

protected:
    void DrawBody(TBitmap32& Bitmap) override;
    void WndProc(vcl::TMessage& Message) override;

    TKvResID FImage = "VaDiroDrag_flag";
    bool FDragged = false;
    // Weak: the grip may outlive the form it was first painted on (moved to another parent).
    vcl::TComponentRef<vcl::TCustomForm> FDestForm;
};

} // namespace vadiro
