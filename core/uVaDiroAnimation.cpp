/*
 * Plays an image list as an animation. A timer made in the constructor calls DoOnTimer while
 * playing; DoOnTimer steps FCurFrame and invalidates, and DrawBody paints that frame centred,
 * clamped into the list. Start sets the timer interval from Delay and picks the first frame.
 * FForth steers the steps only when Reverse and Loop are both set. SetImages and Notification keep
 * FImages pointing at a live list.
 */
#include "core/uVaDiroAnimation.h"

#include "platform/vcl/Streaming.h"

#include <algorithm>

namespace vadiro {

using vcl::TComponentRef;

namespace {

void RegisterAnimationClasses() {
    // The static local makes registration run only on the first construction.
    static const bool done = [] {
        using vcl::RegisterClass;
        RegisterClass<TVaDiroCustomAnimation, TVaDiroCustomControl>("TVaDiroCustomAnimation");
        RegisterClass<TVaDiroAnimation, TVaDiroCustomAnimation>("TVaDiroAnimation")
            .Integer("CurrentFrame", &TVaDiroAnimation::CurrentFrame,
                     &TVaDiroAnimation::SetCurrentFrame)
            .Default(0)
            .Boolean("AutoSize", &TVaDiroAnimation::AutoSize, &TVaDiroAnimation::SetAutoSize)
            .Default(true)
            .Integer("Delay", &TVaDiroAnimation::Delay, &TVaDiroAnimation::SetDelay)
            .Default(68)
            .Boolean("Loop", &TVaDiroAnimation::Loop, &TVaDiroAnimation::SetLoop)
            .Default(true)
            .Boolean("Reverse", &TVaDiroAnimation::Reverse, &TVaDiroAnimation::SetReverse)
            .Default(false);
        return true;
    }();
    (void)done;
}

} // namespace

TVaDiroCustomAnimation::TVaDiroCustomAnimation(vcl::TComponent* AOwner)
    : TVaDiroCustomControl(AOwner) {
    RegisterAnimationClasses();
    // Start replaces this interval with Delay. Creating the timer here lets Playing, Stop and
    // Pause use it at any time.
    FTimer = std::make_unique<uKvSimpleTimer::TSimpleTimer>(1000,
                                                            [this](vcl::TObject*) { DoOnTimer(); });
    FImagesChangeLink.OnChange = [this](vcl::TObject* Sender) { ImagesChange(Sender); };
    SetBounds(FLeft, FTop, 105, 105);
}

TVaDiroCustomAnimation::~TVaDiroCustomAnimation() {
    // The timer goes first, so that no tick reaches DoOnTimer during destruction.
    FTimer.reset();
    FImagesChangeLink.SetSender(nullptr);
}

void TVaDiroCustomAnimation::Start() {
    FTimer->SetInterval(unsigned(std::max(FDelay, 0)));
    FTimer->SetEnabled(true);
    // Every play starts out forward, whatever direction a paused back-and-forth play was in.
    FForth = true;
    if (FReverse) {
        // Reverse without Loop starts one past the end. With 5 images FCurFrame is 5, and the
        // first tick shows frame 4.
        if (FImages) FCurFrame = FLoop ? 0 : ImageCount();
    } else {
        FCurFrame = 0;
    }
}

void TVaDiroCustomAnimation::Stop() {
    FTimer->SetEnabled(false);
    FCurFrame = 0;
}

void TVaDiroCustomAnimation::Pause() {
    FTimer->SetEnabled(false);
}

void TVaDiroCustomAnimation::SetImages(vcl::TCustomImageList* Value) {
    // Detaches from the old list before attaching the new one, so its notifications stop reaching
    // this control.
    if (FImages) FImages->RemoveFreeNotification(this);
    FImagesChangeLink.SetSender(nullptr);
    FImages = Value;
    if (FImages) {
        FImagesChangeLink.SetSender(FImages);
        FImages->FreeNotification(this);
        if (FAutoSize) SetBounds(FLeft, FTop, FImages->Width(), FImages->Height());
    }
    Invalidate();
}

void TVaDiroCustomAnimation::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TVaDiroCustomControl::Notification(AComponent, Operation);
    if (Operation == vcl::TOperation::opRemove && AComponent == FImages) {
        FImages = nullptr;
        Invalidate();
    }
}

void TVaDiroCustomAnimation::ImagesChange(vcl::TObject* Sender) {
    if (Sender == FImages) Repaint();
}

void TVaDiroCustomAnimation::DoOnTimer() {
    if (ComponentState().Contains(vcl::TComponentStateFlag::csDesigning)) return;
    const int n = ImageCount();
    // Without frames there is nothing to step through.
    if (n == 0) return;
    // Kept across the event handlers; Invalidate runs only if it still tests true afterwards.
    TComponentRef<TVaDiroCustomAnimation> alive(this);
    // Back and forth with 4 frames: 0,1,2,3, where FForth turns false, then 2,1,0, where it turns
    // true again.
    if (FReverse && FLoop) {
        FCurFrame += FForth ? 1 : -1;
        if (FCurFrame <= 0)
            FForth = true;
        else if (FCurFrame >= n - 1)
            FForth = false;
    } else {
        // Forward play stops stepping at n-1. Reverse play steps from 0 to -1, and the next tick
        // then finishes.
        const int limit = FReverse ? n + 1 : n - 1;
        if (FCurFrame >= 0 && FCurFrame < limit) {
            FCurFrame += FReverse ? -1 : 1;
            // OnProcess fires only for frames inside the list, so the reverse step to -1 raises
            // nothing.
            if (FCurFrame >= 0 && FCurFrame < n && !vcl::FireEvent(this, OnProcess, this)) return;
        } else if (FLoop) {
            FCurFrame = 0;
        } else {
            FTimer->SetEnabled(false);
            if (!vcl::FireEvent(this, OnFinish, this)) return;
        }
    }
    if (alive) Invalidate();
}

void TVaDiroCustomAnimation::DrawBody(TBitmap32& Bitmap) {
    TVaDiroCustomControl::DrawBody(Bitmap);
    const int n = ImageCount();
    if (n == 0) return;
    // Clamping keeps an out-of-range frame, such as the reverse start or a set CurrentFrame,
    // drawable.
    const int index = std::clamp(FCurFrame, 0, n - 1);
    // Centred: a 105-pixel-wide control with 32-pixel images draws at x = 36.
    FImages->Draw(Bitmap, (FWidth - FImages->Width()) / 2, (FHeight - FImages->Height()) / 2, index,
                  true);
}

TVaDiroAnimation::TVaDiroAnimation(vcl::TComponent* AOwner) : TVaDiroCustomAnimation(AOwner) {}

} // namespace vadiro
