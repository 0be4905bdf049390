// The animation control: plays the images of an image list as frames, forward, backward or
// back and forth, on a lightweight timer.
#pragma once

#include "controls/uVaDiroCtrls.h"
#include "core/uKvSimpleTimer.h"
#include "platform/vcl/ImgList.h"

#include <memory>

namespace vadiro {

// Plays Images frame by frame every Delay milliseconds.
class TVaDiroCustomAnimation : public TVaDiroCustomControl {
public:
    explicit TVaDiroCustomAnimation(vcl::TComponent* AOwner);
    ~TVaDiroCustomAnimation() override;

    // Plays from the first frame (from the last, past the end, when Reverse without Loop),
    // going forward first when playing back and forth.
    virtual void Start();
    // Stops and goes back to frame 0.
    virtual void Stop();
    // Stops at the current frame.
    virtual void Pause();

    // The frame shown (kept within the list when drawn).
    int CurrentFrame() const { return FCurFrame; }
    void SetCurrentFrame(int Value) { FCurFrame = Value; }
    // Takes the size of the list's images when they are set. Only stored.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    // The frames; not owned, forgotten when the list is destroyed.
    vcl::TCustomImageList* Images() const { return FImages; }
    void SetImages(vcl::TCustomImageList* Value);
    // Milliseconds per frame (68); a new value applies at the next Start.
    int Delay() const { return FDelay; }
    void SetDelay(int Value) { FDelay = Value; }
    // Starts over after the last frame (true); with Reverse, plays back and forth. Only stored.
    bool Loop() const { return FLoop; }
    void SetLoop(bool Value) { FLoop = Value; }
    // Plays from the last frame to the first. Only stored.
    bool Reverse() const { return FReverse; }
    void SetReverse(bool Value) { FReverse = Value; }
    // True while the frames advance.
    bool Playing() const { return FTimer->Enabled(); }

    // Each frame reached by a step (not the starts of a loop).
    vcl::TNotifyEvent OnProcess;
    // The end of a play without Loop.
    vcl::TNotifyEvent OnFinish;

protected:
    void DrawBody(TBitmap32& Bitmap) override;
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
    // One step of the play.
    void DoOnTimer();
    void ImagesChange(vcl::TObject* Sender);

private:
    int ImageCount() const { return FImages ? FImages->Count() : 0; }

    std::unique_ptr<uKvSimpleTimer::TSimpleTimer> FTimer;
    vcl::TCustomImageList* FImages = nullptr;
    vcl::TChangeLink FImagesChangeLink;
    bool FLoop = true;
    int FDelay = 68;
    bool FAutoSize = true;
    int FCurFrame = 0;
    bool FReverse = false;
    bool FForth = true;
};

// The animation control with its settings published.
class TVaDiroAnimation : public TVaDiroCustomAnimation {
public:
    explicit TVaDiroAnimation(vcl::TComponent* AOwner);
};

} // namespace vadiro
