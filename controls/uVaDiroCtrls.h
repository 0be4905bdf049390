// The bases of the skinned controls: a windowed control painting into a 32-bit buffer in a fixed
// order (what lies under it, then its body), a layered image view that captures what lies under
// it only when needed, and a plain double-buffered paint box.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/PaintBox32.h"

#include <functional>

namespace vadiro {

// The timer of the delayed refresh, on the control's own window.
inline constexpr uintptr_t TMID_CtrlsSIZE = 10000;

using TKvCustomDrawEvent = std::function<void(TObject* Sender, TBitmap32& ACanvas)>;
using TKvBackgroundEvent =
    std::function<void(TObject* Sender, TBitmap32& Background, bool& Handled)>;

// The base of nearly every skinned control. Painting fills the buffer with the picture of the
// parent under the control (Transparent) or with Color, then the body (DrawBody); the buffer is
// then copied to the window. After a paint the buffer is the picture children take their own
// background from.
class TVaDiroCustomControl : public vcl::TCustomPaintBox32 {
public:
    explicit TVaDiroCustomControl(vcl::TComponent* AOwner);
    ~TVaDiroCustomControl() override;

    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo) {}
    // Shows what lies under the control (default) instead of Color. Takes effect at the next
    // repaint.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    // Repaints the control and tells its windowed children when it moves. Only stored.
    bool AutoInvalidate() const { return FAutoInvalidate; }
    void SetAutoInvalidate(bool Value) { FAutoInvalidate = Value; }
    // Copies the buffer onto a DC that WM_ERASEBKGND brings with lParam 1. Only stored.
    bool EraseBackground() const { return FEraseBackground; }
    void SetEraseBackground(bool Value) { FEraseBackground = Value; }
    // During a run of size changes the body is left out until 10 ms after the last. Only stored.
    bool DelayRefresh() const { return FDelayRefresh; }
    void SetDelayRefresh(bool Value) { FDelayRefresh = Value; }
    // The finished paint buffer: background and body.
    TBitmap32* BackgroundPicture() { return GetBackgroundPicture(); }

    // Posts CWM_CheckParentBg to every windowed child (nothing with All or while designing).
    void RefreshSubControl(bool All);
    // Repaints the non-client border, when the control has one.
    void InvalidateNC();

    TKvBackgroundEvent OnBackgroundChanging;
    TKvCustomDrawEvent OnBackgroundChanged;
    vcl::TNotifyEvent OnVisibleChanged;
    TKvDPIChangedEvent OnDPIChanged;

    void ScaleControlsForDpi(int NewPPI) override;

    virtual TBitmap32* GetBackgroundPicture();

protected:
    // Draws the control's face into the buffer, over the background; empty here.
    virtual void DrawBody(TBitmap32& Bitmap);
    // A second buffer a descendant keeps for itself; none here.
    virtual TBitmap32* GetDoubleBuffer();
    // Fires OnBackgroundChanging: a handler that sets Handled painted the background itself.
    virtual void DoOnBackgroundChanging(TBitmap32& Bitmap, bool& Handled);
    virtual void DoOnBackgroundChanged(TBitmap32& Bitmap);
    // Fires OnVisibleChanged, except while designing.
    virtual void DoVisibleChanged();

    void AdjustClientRect(TRect& Rect) override;
    void CreateParams(vcl::TCreateParams& Params) override;
    void DoPaintBuffer() override;
    void Resize() override;
    void Dispatch(vcl::TMessage& Message) override;

    int FXOffset = 0;
    int FYOffset = 0;
    bool FStopDrawBody = false;

private:
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
    bool FTransparent = true;
    bool FAutoInvalidate = false;
    bool FEraseBackground = false;
    bool FDelayRefresh = false;
    bool FRegistered = false;
};

// The base of controls built on a layered image view: the base bitmap holds what lies under the
// control (Transparent) or Color, captured again only after a move, a resize, CWM_CheckParentBg
// or a change of Transparent.
class TVaDiroCustomLayerControl : public vcl::TCustomImage32 {
public:
    explicit TVaDiroCustomLayerControl(vcl::TComponent* AOwner);
    ~TVaDiroCustomLayerControl() override;

    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo) {}
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Whether painting captures the background at all.
    bool HookPaintBufferProc() const { return FHookPaintBufferProc; }
    void SetHookPaintBufferProc(bool Value) { FHookPaintBufferProc = Value; }
    // True until the next capture of the background.
    bool RedrawBackground() const { return FRedrawBackground; }

    // Does not scale through the platform: each such control scales itself in
    // DoDpiChangedProc.
    void ScaleControlsForDpi(int NewPPI) override;

protected:
    virtual void DoDpiChangedProc(int NewPPI);
    void DoPaintBuffer() override;
    void Dispatch(vcl::TMessage& Message) override;

private:
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
    bool FTransparent = false;
    bool FRedrawBackground = true;
    bool FHookPaintBufferProc = true;
    bool FRegistered = false;
};

// A plain double-buffered paint box with no skin pipeline; it repaints when told that its
// parent's background changed.
class TKvCustomControl : public vcl::TCustomPaintBox32 {
public:
    explicit TKvCustomControl(vcl::TComponent* AOwner);

    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo) {}

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void Dispatch(vcl::TMessage& Message) override;

private:
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
};

// Registers the stored properties of the skinned control bases (done by their constructors);
// the registrations of the skinned controls call it first.
void RegisterVaDiroCtrlsClasses();

} // namespace vadiro
