/*
 * Implements a control that paints through a 32-bit off-screen buffer, and an image view built on
 * it. The buffer is the client area plus BufferOversize pixels on every side. Invalidate, Resize
 * and a change of oversize mark it invalid. PaintWindow refills it through DoPaintBuffer only
 * while it is invalid, then copies it to the window. The image view overrides DoPaintBuffer to
 * fill with Color, draw its base bitmap and then each visible layer in list order. Changes to its
 * bitmap and its layer list invalidate it.
 */
#include "platform/vcl/PaintBox32.h"

#include "platform/vcl/Streaming.h"

#include <algorithm>

namespace vcl {

using namespace win;

// --- TCustomPaintBox32 --------------------------------------------------------------------------

TCustomPaintBox32::TCustomPaintBox32(TComponent* AOwner) : TCustomControl(AOwner) {
    // The function-local flag lets only the first construction register the two streaming classes;
    // later instances skip it.
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterClass<TCustomPaintBox32, TCustomControl>("TCustomPaintBox32");
        RegisterClass<TCustomImage32, TCustomPaintBox32>("TCustomImage32");
    }
    FControlStyle = {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                     TControlStyleFlag::csClickEvents,     TControlStyleFlag::csDoubleClicks,
                     TControlStyleFlag::csReplicatable,    TControlStyleFlag::csOpaque};
    FWidth = 192;
    FHeight = 192;
    // Sizes the buffer to the initial 192 x 192 before any window exists.
    ResizeBuffer();
}

void TCustomPaintBox32::SetBufferOversize(int Value) {
    Value = std::max(Value, 0);
    if (Value == FBufferOversize) return;
    FBufferOversize = Value;
    ResizeBuffer();
    // The resized buffer holds no finished picture, so it is marked for a repaint.
    FBufferValid = false;
}

void TCustomPaintBox32::ResizeBuffer() {
    // Without a window the client area is the control's size.
    TRect r = HandleAllocated() ? ClientRect() : gfx::Rect(0, 0, FWidth, FHeight);
    // Example: a 100 x 50 client area with oversize 4 gives a 108 x 58 buffer; the max keeps each
    // side at zero or more.
    int w = std::max(r.Width() + 2 * FBufferOversize, 0);
    int h = std::max(r.Height() + 2 * FBufferOversize, 0);
    // An unchanged size returns here, so DoBufferResized runs only on a real change, with the old
    // size.
    if (w == FBuffer.Width() && h == FBuffer.Height()) return;
    int ow = FBuffer.Width(), oh = FBuffer.Height();
    FBuffer.SetSize(w, h);
    DoBufferResized(ow, oh);
}

void TCustomPaintBox32::DoBufferResized(int, int) {}

void TCustomPaintBox32::Invalidate() {
    FBufferValid = false;
    TCustomControl::Invalidate();
}

void TCustomPaintBox32::Resize() {
    ResizeBuffer();
    FBufferValid = false;
    TCustomControl::Resize();
}

void TCustomPaintBox32::DoPaintBuffer() {
    // The handler may free the control; the reference tells whether the flag may still be written.
    TComponentRef<TControl> alive(this);
    FireEvent(this, OnPaintBuffer, this);
    if (alive) FBufferValid = true;
}

void TCustomPaintBox32::PaintWindow(HDC DC) {
    if (!FBufferValid) {
        TComponentRef<TControl> alive(this);
        DoPaintBuffer();
        if (!alive) return;
    }
    HDC src = CreateBitmapDC(&FBuffer);
    if (!src) return;
    // The buffer's origin lies BufferOversize pixels above and left of the client origin, so it is
    // copied shifted back by that amount.
    BitBlt(DC, -FBufferOversize, -FBufferOversize, FBuffer.Width(), FBuffer.Height(), src, 0, 0,
           SRCCOPY);
    DeleteDC(src);
    TCustomControl::PaintWindow(DC);
}

void TCustomPaintBox32::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_ERASEBKGND) {
        // The buffer covers the whole client area: nothing to erase.
        Message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(Message);
}

// --- TCustomLayer -------------------------------------------------------------------------------

TCustomLayer::TCustomLayer(TCustomImage32* Owner) : FOwner(Owner) {}

void TCustomLayer::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Changed();
}

void TCustomLayer::Changed() {
    // A layer without an owner view has nothing to repaint.
    if (FOwner) FOwner->Invalidate();
}

// --- TCustomImage32 -----------------------------------------------------------------------------

TCustomImage32::TCustomImage32(TComponent* AOwner) : TCustomPaintBox32(AOwner) {
    // Every change to the base bitmap invalidates the view; the destructor clears the handler so a
    // bitmap change during destruction reaches no half-destroyed view.
    FBitmap.OnChange = [this](gfx::TBitmap32*) { Invalidate(); };
}

TCustomImage32::~TCustomImage32() {
    FBitmap.OnChange = nullptr;
}

TCustomLayer* TCustomImage32::Layers(int Index) const {
    if (Index < 0 || Index >= LayerCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FLayers[size_t(Index)].get();
}

void TCustomImage32::DeleteLayer(int Index) {
    if (Index < 0 || Index >= LayerCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FLayers.erase(FLayers.begin() + Index);
    Invalidate();
}

void TCustomImage32::ClearLayers() {
    FLayers.clear();
    Invalidate();
}

void TCustomImage32::DoPaintBuffer() {
    // Order matters: background colour first, then the bitmap at the origin, then visible layers
    // bottom to top, and only then the base step that fires OnPaintBuffer and marks the buffer
    // valid.
    FBuffer.Clear(gfx::Color32(FColor));
    FBuffer.Draw(0, 0, FBitmap);
    for (auto& layer : FLayers)
        if (layer->Visible()) layer->Paint(FBuffer);
    TCustomPaintBox32::DoPaintBuffer();
}

} // namespace vcl
