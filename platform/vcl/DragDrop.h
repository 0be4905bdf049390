// Drag and drop inside the application: drag objects, the drag image list shown under the
// pointer, and the drag that runs between BeginDrag and the drop or cancel.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

namespace vcl {

// What is being dragged. The drag passes it to every CM_DRAG and ends with Finished.
class TDragObject : public TObject {
public:
    // The cursor shown while dragging over a target that accepts (or refuses) the drop.
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    // Images shown under the pointer while dragging, or none.
    virtual TDragImageList* GetDragImages() { return nullptr; }
    // Called once when the drag ends: Target is the control dropped on, or null when the drag
    // was cancelled or refused.
    virtual void Finished(TObject* Target, int X, int Y, bool Accepted);
    void ShowDragImage();
    void HideDragImage();

    TPoint DragPos() const { return FDragPos; } // screen
    TControl* DragTarget() const { return FDragTarget.Get(); }
    TPoint DragTargetPos() const { return FDragTargetPos; } // target client coordinates
    bool Cancelling() const { return FCancelling; }
    bool Dropped() const { return FDropped; }
    // Shows the drag images over every control, not only those with csDisplayDragImage.
    bool AlwaysShowDragImages() const { return FAlwaysShowDragImages; }
    void SetAlwaysShowDragImages(bool Value) { FAlwaysShowDragImages = Value; }

private:
    friend class TDragDriver;
    TPoint FDragPos;
    TComponentRef<TControl> FDragTarget;
    TPoint FDragTargetPos;
    bool FCancelling = false;
    bool FDropped = false;
    bool FAlwaysShowDragImages = false;
};

// A drag object the drag frees when it ends.
class TDragObjectEx : public TDragObject {};

// The drag of a control: ending it raises the control's OnEndDrag.
class TBaseDragControlObject : public TDragObject {
public:
    explicit TBaseDragControlObject(TControl* AControl) : FControl(AControl) {}
    TControl* Control() const { return FControl.Get(); }
    void Finished(TObject* Target, int X, int Y, bool Accepted) override;

protected:
    virtual void EndDrag(TObject* Target, int X, int Y);

private:
    TComponentRef<TControl> FControl;
};

// The drag object a control gets when OnStartDrag gives none: the control's DragCursor over
// accepting targets, and the control's drag images.
class TDragControlObject : public TBaseDragControlObject {
public:
    using TBaseDragControlObject::TBaseDragControlObject;
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    TDragImageList* GetDragImages() override;
};

class TDragControlObjectEx : public TDragControlObject {
public:
    using TDragControlObject::TDragControlObject;
};

// An image list that can show one of its images under the pointer while dragging, in a
// click-through layered window above everything.
class TDragImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
    ~TDragImageList() override;

    // The image to show and the pixel of it that sits at the pointer.
    bool SetDragImage(int Index, int HotSpotX, int HotSpotY);
    TPoint DragHotspot() const { return FHotSpot; }
    int DragIndex() const { return FDragIndex; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    // Starts showing the image with its hot spot at (X, Y) (screen); Window is the window the
    // drag started in (kept for the platform's shape; the image always shows on top).
    bool BeginDrag(HWND Window, int X, int Y);
    bool DragMove(int X, int Y);
    bool EndDrag();
    void ShowDragImage();
    void HideDragImage();
    bool Dragging() const { return FDragging; }
    // The layered window showing the image while dragging (null otherwise).
    HWND DragWindow() const { return FDragWnd; }

private:
    int FDragIndex = 0;
    TPoint FHotSpot;
    TPoint FPos;
    TCursor FDragCursor = crNone;
    HWND FDragWnd = nullptr;
    bool FDragging = false;
};

// The drag in progress (null when none), and a way to end it from outside.
TDragObject* DragObject();
void CancelDrag();
// While a drag runs, key messages are the drag's: Escape cancels it, the rest are dropped.
// True when the message was taken.
bool DragKeyMessage(TMessage& Message);

} // namespace vcl
