// Controls that paint into a 32-bit off-screen buffer: the paint box (the buffer is repainted
// only when invalid, resized with the control and copied to the window) and a minimal image
// view (a base bitmap under a list of layers).
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/Controls.h"

#include <memory>
#include <vector>

namespace vcl {

// A windowed control with a buffer of its client size: WM_PAINT runs DoPaintBuffer when the
// buffer is invalid, then copies the buffer to the window.
class TCustomPaintBox32 : public TCustomControl {
public:
    explicit TCustomPaintBox32(TComponent* AOwner);

    gfx::TBitmap32& Buffer() { return FBuffer; }
    bool BufferValid() const { return FBufferValid; }
    void SetBufferValid(bool Value) { FBufferValid = Value; }
    // Extra pixels of buffer on every side of the client area.
    int BufferOversize() const { return FBufferOversize; }
    void SetBufferOversize(int Value);
    // Marks the buffer invalid and the window for repainting.
    void Invalidate() override;
    // Resizes the buffer to the client area (plus the oversize).
    void ResizeBuffer();

    // Paints the buffer when no DoPaintBuffer override does.
    TNotifyEvent OnPaintBuffer;

protected:
    // Fills the buffer; the base fires OnPaintBuffer and marks the buffer valid.
    virtual void DoPaintBuffer();
    // Called after the buffer changed its size.
    virtual void DoBufferResized(int OldWidth, int OldHeight);
    void Resize() override;
    void PaintWindow(HDC DC) override;
    void Dispatch(TMessage& Message) override;

    gfx::TBitmap32 FBuffer;
    bool FBufferValid = false;
    int FBufferOversize = 0;
};

class TCustomImage32;

// A layer of an image view: painted over the base bitmap, in list order.
class TCustomLayer : public TPersistent {
public:
    explicit TCustomLayer(TCustomImage32* Owner);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TCustomImage32* Owner() const { return FOwner; }
    // Repaints the view the layer lies on.
    void Changed();
    // Paints the layer into the view's buffer.
    virtual void Paint(gfx::TBitmap32& Buffer) = 0;

private:
    TCustomImage32* FOwner;
    bool FVisible = true;
};

// An image view: the buffer shows Color, the base Bitmap at (0, 0) and the visible layers.
class TCustomImage32 : public TCustomPaintBox32 {
public:
    explicit TCustomImage32(TComponent* AOwner);
    ~TCustomImage32() override;

    // The base bitmap; a change to it (its OnChange) repaints the view.
    gfx::TBitmap32& Bitmap() { return FBitmap; }
    int LayerCount() const { return int(FLayers.size()); }
    TCustomLayer* Layers(int Index) const;
    // Takes a layer over (the view deletes it); the layer goes on top.
    template <class T, class... A> T* AddLayer(A&&... Args) {
        auto layer = std::make_unique<T>(this, std::forward<A>(Args)...);
        T* p = layer.get();
        FLayers.push_back(std::move(layer));
        Invalidate();
        return p;
    }
    void DeleteLayer(int Index);
    void ClearLayers();

protected:
    void DoPaintBuffer() override;

private:
    gfx::TBitmap32 FBitmap;
    std::vector<std::unique_ptr<TCustomLayer>> FLayers;
};

} // namespace vcl
