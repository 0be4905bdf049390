/*
 * Implements the three control bases. Each constructor runs the one-time property registration,
 * and the two skinned bases also join the window helper at run time and leave it on destruction.
 * In TVaDiroCustomControl, DoPaintBuffer fills FBuffer inside one buffer update in a fixed order:
 * OnBackgroundChanging, then the parent picture or Color, then OnBackgroundChanged, then DrawBody.
 * It then records whether the buffer can be reused, while Dispatch turns size, move, timer and
 * position messages into invalidations, buffer resizes and the delayed-refresh state. The layer
 * base instead keeps a redraw flag that moves, resizes and CWM_CheckParentBg set and its paint
 * clears. After each call that can free the control, a component reference is tested before any
 * member is touched again.
 */
#include "controls/uVaDiroCtrls.h"

#include "core/uKvComm.h"
#include "forms/uVaDiroHelper.h"
#include "platform/vcl/Streaming.h"

namespace vadiro {

using namespace win;
using vcl::TComponentRef;
using vcl::TMessage;

namespace {

// True while the component is being torn down; position messages then leave the buffer alone.
bool IsDestroying(const vcl::TComponent* c) {
    return c->ComponentState().Contains(vcl::TComponentStateFlag::csDestroying);
}

// Ends a buffer update however the painting between ends, unless the control went with it.
class TBufferUpdate {
public:
    // BeginUpdate runs at once; the destructor calls EndUpdate only while the control reference is
    // still set, so an early return after the control was freed does not touch its buffer again.
    TBufferUpdate(vcl::TCustomPaintBox32* Control, TBitmap32& Buffer)
        : FControl(Control), FBuffer(Buffer) {
        FBuffer.BeginUpdate();
    }
    ~TBufferUpdate() {
        if (FControl) FBuffer.EndUpdate();
    }
    TBufferUpdate(const TBufferUpdate&) = delete;
    TBufferUpdate& operator=(const TBufferUpdate&) = delete;

private:
    TComponentRef<vcl::TCustomPaintBox32> FControl;
    TBitmap32& FBuffer;
};

// The published properties, registered once for component streaming. About only shows in the
// designer: never written.
void RegisterCtrlsClasses() {
    // The function-local static runs the lambda once, on the first call, however many controls are
    // built; later calls find it done.
    static const bool done = [] {
        using vcl::RegisterClass;
        // Transparent defaults to true here, matching this base's field initializer, while the
        // layer base below defaults to false.
        RegisterClass<TVaDiroCustomControl, vcl::TCustomPaintBox32>("TVaDiroCustomControl")
            .Enumeration<TKvAboutInfo>("About", &TVaDiroCustomControl::About,
                                       &TVaDiroCustomControl::SetAbout, {"aiVaDiroComponent"})
            .Stored(false)
            .Boolean("Transparent", &TVaDiroCustomControl::Transparent,
                     &TVaDiroCustomControl::SetTransparent)
            .Default(true)
            .Boolean("AutoInvalidate", &TVaDiroCustomControl::AutoInvalidate,
                     &TVaDiroCustomControl::SetAutoInvalidate)
            .Default(false)
            .Boolean("EraseBackground", &TVaDiroCustomControl::EraseBackground,
                     &TVaDiroCustomControl::SetEraseBackground)
            .Default(false);
        RegisterClass<TVaDiroCustomLayerControl, vcl::TCustomImage32>("TVaDiroCustomLayerControl")
            .Enumeration<TKvAboutInfo>("About", &TVaDiroCustomLayerControl::About,
                                       &TVaDiroCustomLayerControl::SetAbout, {"aiVaDiroComponent"})
            .Stored(false)
            .Boolean("Transparent", &TVaDiroCustomLayerControl::Transparent,
                     &TVaDiroCustomLayerControl::SetTransparent)
            .Default(false);
        RegisterClass<TKvCustomControl, vcl::TCustomPaintBox32>("TKvCustomControl")
            .Enumeration<TKvAboutInfo>("About", &TKvCustomControl::About,
                                       &TKvCustomControl::SetAbout, {"aiVaDiroComponent"})
            .Stored(false);
        return true;
    }();
    (void)done;
}

} // namespace

void RegisterVaDiroCtrlsClasses() {
    // The paint box base registers itself when the first one is made.
    if (!vcl::TClassRegistry::Instance().FindClass(typeid(vcl::TCustomPaintBox32)))
        delete new vcl::TCustomPaintBox32(nullptr);
    // Runs after the check, so the paint box is known when the bases that name it as parent are
    // registered.
    RegisterCtrlsClasses();
}

// --- TVaDiroCustomControl ---------------------------------------------------------------------

TVaDiroCustomControl::TVaDiroCustomControl(vcl::TComponent* AOwner)
    : vcl::TCustomPaintBox32(AOwner) {
    // Registering from the constructor covers controls built before any explicit registration
    // call.
    RegisterCtrlsClasses();
    FColor = gfx::clWhite;
    FParentColor = false;
    SetBufferOversize(0);
    // Only run-time controls join the helper; FRegistered records this so the destructor removes
    // exactly the ones added.
    if (!IsDesigning(this)) {
        TKvWinControlHelperObj()->Add(this);
        FRegistered = true;
    }
}

TVaDiroCustomControl::~TVaDiroCustomControl() {
    if (FRegistered) TKvWinControlHelperObj()->Remove(this);
}

TBitmap32* TVaDiroCustomControl::GetBackgroundPicture() {
    return &FBuffer;
}

void TVaDiroCustomControl::DrawBody(TBitmap32&) {}

TBitmap32* TVaDiroCustomControl::GetDoubleBuffer() {
    return nullptr;
}

void TVaDiroCustomControl::DoOnBackgroundChanging(TBitmap32& Bitmap, bool& Handled) {
    vcl::FireEvent(this, OnBackgroundChanging, this, Bitmap, Handled);
}

void TVaDiroCustomControl::DoOnBackgroundChanged(TBitmap32& Bitmap) {
    vcl::FireEvent(this, OnBackgroundChanged, this, Bitmap);
}

void TVaDiroCustomControl::DoVisibleChanged() {
    if (!IsDesigning(this)) vcl::FireEvent(this, OnVisibleChanged, this);
}

void TVaDiroCustomControl::RefreshSubControl(bool All) {
    if (IsDesigning(this) || All) return;
    // Only windowed children get the message, and it is posted rather than sent, so each child
    // repaints after the current message is handled.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* child = dynamic_cast<vcl::TWinControl*>(Controls(i)))
            PostMessage(child->Handle(), CWM_CheckParentBg, 0, 0);
}

void TVaDiroCustomControl::InvalidateNC() {
    if (!HandleAllocated()) return;
    // Client and outer sizes differ only when there is a non-client border; WM_NCPAINT is sent
    // synchronously so the border repaints now.
    if (ClientWidth() != Width() || ClientHeight() != Height())
        SendMessage(Handle(), WM_NCPAINT, 0, 0);
}

void TVaDiroCustomControl::ScaleControlsForDpi(int NewPPI) {
    TComponentRef<TVaDiroCustomControl> alive(this);
    vcl::TCustomPaintBox32::ScaleControlsForDpi(NewPPI);
    // The base scaling can free the control, so OnDPIChanged fires only if the control survived
    // it.
    if (alive) vcl::FireEvent(this, OnDPIChanged, this, NewPPI);
}

void TVaDiroCustomControl::AdjustClientRect(TRect& Rect) {
    vcl::TCustomPaintBox32::AdjustClientRect(Rect);
    if (!IsDesigning(this)) Invalidate();
}

void TVaDiroCustomControl::CreateParams(vcl::TCreateParams& Params) {
    vcl::TCustomPaintBox32::CreateParams(Params);
    // Painting this window then leaves its child windows and overlapping sibling windows
    // untouched.
    Params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

void TVaDiroCustomControl::DoPaintBuffer() {
    TComponentRef<TVaDiroCustomControl> alive(this);
    {
        // Everything up to the closing brace runs inside one buffer update. Each early return,
        // taken when a handler or DrawParentImage freed the control, skips the rest, FBufferValid
        // included.
        TBufferUpdate update(this, FBuffer);
        bool handled = false;
        DoOnBackgroundChanging(FBuffer, handled);
        if (!alive) return;
        // A handler that set handled has already filled the background, so neither the parent
        // picture nor Color is drawn.
        if (!handled) {
            if (FTransparent) {
                // The parent's area under the control, shifted by the offsets: at Left 10, Top 5,
                // size 50×20 and offsets 2, 0 it is (12, 5)-(62, 25).
                const TRect r{FLeft + FXOffset, FTop + FYOffset, FLeft + FWidth + FXOffset,
                              FTop + FHeight + FYOffset};
                DrawParentImage(this, FBuffer, r);
                if (!alive) return;
            } else {
                // Setting the alpha byte of the 32-bit colour makes the Color fill fully opaque.
                FBuffer.FillRect(0, 0, FWidth, FHeight, gfx::Color32(FColor) | 0xFF000000u);
            }
        }
        DoOnBackgroundChanged(FBuffer);
        if (!alive) return;
        // The body goes on last, over the background and whatever OnBackgroundChanged added.
        DrawBody(FBuffer);
        if (!alive) return;
    }
    // A control that sticks out of its parent paints in full every time: the part outside
    // shows through other windows' repaints and its buffer cannot be trusted.
    FBufferValid =
        !FParent || (FLeft + FWidth <= FParent->Width() && FTop + FHeight <= FParent->Height());
}

void TVaDiroCustomControl::Resize() {
    TComponentRef<TVaDiroCustomControl> alive(this);
    TBufferUpdate update(this, FBuffer);
    vcl::TCustomPaintBox32::Resize();
    if (!alive) return;
    // Within the same update, the resized buffer is filled with opaque Color, so it holds a
    // defined picture until the next paint.
    FBuffer.FillRect(0, 0, FWidth, FHeight, gfx::Color32(FColor) | 0xFF000000u);
}

void TVaDiroCustomControl::Dispatch(TMessage& Message) {
    TComponentRef<TVaDiroCustomControl> alive(this);
    switch (Message.Msg) {
    // Repaints both the client area and the border; the message is not passed to the base.
    case CWM_CheckParentBg:
        if (!IsDesigning(this)) {
            Invalidate();
            InvalidateNC();
        }
        return;
    case WM_SIZE:
        // Each WM_SIZE restarts the 10 ms timer, so during a drag the timer fires only 10 ms after
        // the last size change; the message still goes on to the base.
        if (FDelayRefresh && !IsDesigning(this) && HandleAllocated()) {
            FStopDrawBody = true;
            KillTimer(Handle(), TMID_CtrlsSIZE);
            SetTimer(Handle(), TMID_CtrlsSIZE, 10, nullptr);
        }
        break;
    case WM_TIMER:
        // Only the delayed-refresh timer is handled and swallowed here; other timers go to the
        // base.
        if (Message.WParam == TMID_CtrlsSIZE) {
            KillTimer(Handle(), TMID_CtrlsSIZE);
            FStopDrawBody = false;
            Invalidate();
            return;
        }
        break;
    case WM_MOVE:
        // The base handles the move first; if that freed the control, nothing more is done.
        vcl::TCustomPaintBox32::Dispatch(Message);
        if (alive && FAutoInvalidate) {
            Invalidate();
            RefreshSubControl(false);
        }
        return;
    case WM_WINDOWPOSCHANGED:
        if (!IsDesigning(this) && !IsDestroying(this)) {
            // At run time the buffer follows the new size and is marked stale, so the next paint
            // redraws in full; during destruction it is left alone.
            ResizeBuffer();
            FBufferValid = false;
        }
        break;
    case WM_ERASEBKGND:
        // The buffer is copied only for a DC in wParam with lParam 1; in every case Result 1
        // reports the background as erased and the base never sees the message.
        if (FEraseBackground && Message.WParam && Message.LParam == 1) {
            HDC dc = reinterpret_cast<HDC>(Message.WParam);
            if (HDC src = CreateBitmapDC(&FBuffer)) {
                BitBlt(dc, 0, 0, FBuffer.Width(), FBuffer.Height(), src, 0, 0, SRCCOPY);
                DeleteDC(src);
            }
        }
        Message.Result = 1;
        return;
    case vcl::CM_TEXTCHANGED:
    case vcl::CM_ENABLEDCHANGED:
        // The base runs first, then a repaint happens only if the control survived.
        vcl::TCustomPaintBox32::Dispatch(Message);
        if (alive) Invalidate();
        return;
    case vcl::CM_VISIBLECHANGED:
        vcl::TCustomPaintBox32::Dispatch(Message);
        if (alive) DoVisibleChanged();
        return;
    }
    // Messages not returned above reach the base here, including WM_SIZE, WM_WINDOWPOSCHANGED and
    // other timers.
    vcl::TCustomPaintBox32::Dispatch(Message);
}

// --- TVaDiroCustomLayerControl ----------------------------------------------------------------

TVaDiroCustomLayerControl::TVaDiroCustomLayerControl(vcl::TComponent* AOwner)
    : vcl::TCustomImage32(AOwner) {
    RegisterCtrlsClasses();
    if (!IsDesigning(this)) {
        TKvWinControlHelperObj()->Add(this);
        FRegistered = true;
    }
}

TVaDiroCustomLayerControl::~TVaDiroCustomLayerControl() {
    if (FRegistered) TKvWinControlHelperObj()->Remove(this);
}

void TVaDiroCustomLayerControl::SetTransparent(bool Value) {
    // Setting the same value does nothing; a change forces a new background capture at the next
    // paint.
    if (Value == FTransparent) return;
    FTransparent = Value;
    FRedrawBackground = true;
    Invalidate();
}

void TVaDiroCustomLayerControl::ScaleControlsForDpi(int NewPPI) {
    // The platform's own scaling is never called; DoDpiChangedProc, empty here, is the only step.
    DoDpiChangedProc(NewPPI);
}

void TVaDiroCustomLayerControl::DoDpiChangedProc(int) {}

void TVaDiroCustomLayerControl::DoPaintBuffer() {
    // The background is captured before the view paints, so that one paint shows it.
    if (FHookPaintBufferProc && FRedrawBackground && !IsDesigning(this) && FWidth > 0 &&
        FHeight > 0) {
        // Cleared first, so later paints reuse this capture until a move, resize, message or
        // Transparent change sets the flag again.
        FRedrawBackground = false;
        TBitmap32& base = Bitmap();
        base.BeginUpdate();
        // The base bitmap takes the control's current size at each capture.
        base.SetSize(FWidth, FHeight);
        if (FTransparent) {
            TComponentRef<TVaDiroCustomLayerControl> alive(this);
            // Unlike the paint-box base, no offset is added: the rectangle is the control's own
            // bounds in the parent.
            DrawParentImage(this, base, TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight});
            if (!alive) return;
        } else {
            base.FillRect(0, 0, FWidth, FHeight, gfx::Color32(FColor) | 0xFF000000u);
        }
        // The view repaints below: no change notice, which would ask for another paint.
        auto held = std::move(base.OnChange);
        base.OnChange = nullptr;
        base.EndUpdate();
        // The handler is restored so that later changes to the bitmap are still reported.
        base.OnChange = std::move(held);
    }
    // The view then paints over the base bitmap, whether or not a capture happened on this pass.
    vcl::TCustomImage32::DoPaintBuffer();
}

void TVaDiroCustomLayerControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CWM_CheckParentBg:
        if (!IsDesigning(this)) {
            FRedrawBackground = true;
            Invalidate();
        }
        return;
    case WM_SIZE:
    case WM_MOVE:
        // A move or resize makes the captured background stale; the message still reaches the
        // base.
        FRedrawBackground = true;
        break;
    }
    vcl::TCustomImage32::Dispatch(Message);
}

// --- TKvCustomControl -------------------------------------------------------------------------

TKvCustomControl::TKvCustomControl(vcl::TComponent* AOwner) : vcl::TCustomPaintBox32(AOwner) {
    RegisterCtrlsClasses();
}

void TKvCustomControl::CreateParams(vcl::TCreateParams& Params) {
    vcl::TCustomPaintBox32::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

void TKvCustomControl::Dispatch(TMessage& Message) {
    // This box only repaints, and the message stops here.
    if (Message.Msg == CWM_CheckParentBg) {
        Invalidate();
        return;
    }
    vcl::TCustomPaintBox32::Dispatch(Message);
}

} // namespace vadiro
