/*
 * Runs the single in-application drag-and-drop session and the drag image that follows the
 * pointer. TControl::BeginDrag starts a TDragDriver session. The session sends mouse input to a
 * hidden capture window, whose CaptureProc turns moves into DragTo and a release or cancel into
 * Done. DragTo and Done ask targets through CM_DRAG messages, which TControl::CMDrag turns into
 * DragOver and DragDrop calls. Drag objects pick the cursor and report the outcome through
 * Finished. TDragImageList shows its image in a layered, click-through popup window.
 */
#include "platform/vcl/DragDrop.h"

#include <cstdlib>

using namespace win;

namespace vcl {

namespace {

// Distance in pixels, on either axis, that the pointer must move before a non-immediate drag
// starts.
constexpr int kDefaultDragThreshold = 5;

// What the drag events call the source: the dragged control for a control's drag, the drag
// object itself otherwise.
TObject* SourceOf(TDragObject* Object) {
    // For a control's drag, handlers receive the control rather than the drag object wrapping it.
    if (auto* c = dynamic_cast<TBaseDragControlObject*>(Object)) return c->Control();
    return Object;
}

} // namespace

// The one drag that can run at a time. Mouse input goes to a hidden capture window while it
// runs; moves find the target and ask it (CM_DRAG), the release drops, Escape, a right press or
// a lost capture cancel.
class TDragDriver {
public:
    // State of the running drag; a non-null Current() means a drag is in progress.
    struct TSession {
        // A component reference, so a control destroyed mid-drag reads as null instead of
        // dangling.
        TComponentRef<TControl> Control;
        TDragObject* Object = nullptr;
        // True when the driver must delete Object at the end: an Ex-type object, including the one
        // created when OnStartDrag supplies none.
        bool AutoFree = false;
        TPoint Start;
        int Threshold = kDefaultDragThreshold;
        bool Moving = false; // the threshold has been passed
        HWND Capture = nullptr;
        // Set once Done starts; later calls to DragTo and Done, and a late capture-change message,
        // are ignored.
        bool Ending = false;
    };
    static std::unique_ptr<TSession>& Current() {
        static std::unique_ptr<TSession> session;
        return session;
    }

    // A second BeginDrag while a session exists does nothing. Start is the cursor's screen
    // position at this call.
    static void Begin(TControl* Control, bool Immediate, int Threshold) {
        if (Current()) return;
        auto s = std::make_unique<TSession>();
        s->Control = Control;
        s->Threshold = Threshold < 0 ? kDefaultDragThreshold : Threshold;
        POINT p;
        GetCursorPos(&p);
        s->Start = p;
        TDragObject* object = nullptr;
        TComponentRef<TControl> alive(Control);
        Control->DoStartDrag(object);
        // OnStartDrag may destroy the control; the session is then dropped and only auto-freed
        // object kinds are deleted.
        if (!alive) {
            if (dynamic_cast<TDragObjectEx*>(object) || dynamic_cast<TDragControlObjectEx*>(object))
                delete object;
            return;
        }
        if (!object) object = new TDragControlObjectEx(Control);
        s->Object = object;
        s->AutoFree = dynamic_cast<TDragObjectEx*>(object) != nullptr ||
                      dynamic_cast<TDragControlObjectEx*>(object) != nullptr;
        // Ends the control's own capture first so the hidden window can take the mouse.
        if (Control->MouseCapture()) Control->SetMouseCapture(false);
        s->Capture = AllocateHWnd([](TMessage& m) { CaptureProc(m); });
        // The session must be published before capture and DragTo, because both reach code that
        // reads Current().
        Current() = std::move(s);
        SetCapture(Current()->Capture);
        // An immediate drag skips the threshold and evaluates the start point at once.
        if (Immediate) {
            Current()->Moving = true;
            DragTo(Current()->Start);
        }
    }

    // Sends a CM_DRAG to the target; the answer (accept, or the control found).
    static LRESULT Send(TControl* Target, TDragMessage Msg, TPoint Pos) {
        // The record lives on the stack, so targets may use it only during Perform.
        TDragRec rec;
        rec.Pos = Pos;
        rec.Source = Current() ? Current()->Object : nullptr;
        rec.Target = Target;
        return Target->Perform(CM_DRAG, WPARAM(Msg), reinterpret_cast<LPARAM>(&rec));
    }

    static TControl* FindTarget(TPoint Pos) {
        HWND h = WindowFromPoint(Pos);
        TWinControl* wc = nullptr;
        // Walks up from the window under the point to the nearest window that belongs to a
        // control.
        for (; h && !wc; h = GetParent(h))
            wc = FindControl(h);
        if (!wc || !wc->Enabled()) return nullptr;
        // The control answers with its deepest enabled child at the point; a disabled answer means
        // no target.
        auto* found = reinterpret_cast<TControl*>(Send(wc, TDragMessage::dmFindTarget, Pos));
        return found && found->Enabled() ? found : nullptr;
    }

    static void DragTo(TPoint Pos) {
        TSession* s = Current().get();
        if (!s || s->Ending) return;
        if (!s->Moving) {
            // Example: with Start (100,100) and threshold 5, a move to (103,104) is ignored, while
            // (105,100) starts moving because 5 is not below 5.
            if (std::abs(Pos.X - s->Start.X) < s->Threshold &&
                std::abs(Pos.Y - s->Start.Y) < s->Threshold)
                return;
            s->Moving = true;
        }
        TDragObject* o = s->Object;
        TControl* target = FindTarget(Pos);
        // Each handler may end the drag, so the session is checked again after every message sent.
        if (!Current()) return;
        // When the target changes, the old one gets a leave and the new one an enter before the
        // move.
        if (target != o->FDragTarget.Get()) {
            if (TControl* old = o->FDragTarget.Get()) {
                Send(old, TDragMessage::dmDragLeave, Pos);
                if (!Current()) return;
            }
            o->FDragTarget = target;
            o->FDragPos = Pos;
            if (target) {
                Send(target, TDragMessage::dmDragEnter, Pos);
                if (!Current()) return;
            }
        }
        o->FDragPos = Pos;
        target = o->FDragTarget.Get();
        if (target) o->FDragTargetPos = target->ScreenToClient(Pos);
        // Only the move's answer decides acceptance and the cursor shape; no target means not
        // accepted.
        bool accept = target && Send(target, TDragMessage::dmDragMove, Pos) != 0;
        if (!Current()) return;
        SetCursor(CursorHandle(o->GetDragCursor(accept, Pos.X, Pos.Y)));
        if (TDragImageList* images = o->GetDragImages()) {
            // The image shows when the object always shows it or the target's style asks for it.
            bool show =
                o->FAlwaysShowDragImages ||
                (target && target->ControlStyle().Contains(TControlStyleFlag::csDisplayDragImage));
            if (!show)
                images->HideDragImage();
            else if (!images->Dragging())
                images->BeginDrag(s->Capture, Pos.X, Pos.Y);
            else
                images->DragMove(Pos.X, Pos.Y);
        }
    }

    // Ending is set before anything else, so reentrant calls from the messages below return
    // immediately.
    static void Done(bool Drop) {
        if (!Current() || Current()->Ending) return;
        Current()->Ending = true;
        TSession& s = *Current();
        TDragObject* o = s.Object;
        o->FDropped = Drop;
        o->FCancelling = !Drop;
        if (TDragImageList* images = o->GetDragImages()) images->EndDrag();
        HWND capture = s.Capture;
        // Clearing Capture also stops CaptureProc from passing messages to a window being
        // destroyed.
        s.Capture = nullptr;
        if (GetCapture() == capture) ReleaseCapture();
        DeallocateHWnd(capture);
        POINT pos;
        GetCursorPos(&pos);
        // A drag that never passed the threshold has no target and ends unaccepted.
        TControl* target = s.Moving ? o->FDragTarget.Get() : nullptr;
        bool accepted = false;
        if (target) {
            if (Drop) o->FDragTargetPos = target->ScreenToClient(pos);
            // Leaving by dropping: the target's last word decides.
            accepted = Send(target, TDragMessage::dmDragLeave, o->FDragPos) != 0 && Drop;
            target = o->FDragTarget.Get();
            if (accepted && target) Send(target, TDragMessage::dmDragDrop, o->FDragPos);
        }
        target = o->FDragTarget.Get();
        if (!target) accepted = false;
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // The session is cleared before Finished, so Dragging() is false in OnEndDrag and a new
        // drag may begin there.
        std::unique_ptr<TSession> ended = std::move(Current());
        // An accepted drop reports client coordinates of the target; otherwise the last screen
        // position.
        TPoint at = accepted ? o->FDragTargetPos : o->FDragPos;
        o->Finished(accepted ? target : nullptr, at.X, at.Y, accepted);
        if (ended->AutoFree) delete o;
    }

    static void CaptureProc(TMessage& m) {
        switch (m.Msg) {
        // Uses the screen cursor position, because LParam holds coordinates relative to the
        // capture window.
        case WM_MOUSEMOVE: {
            POINT p;
            GetCursorPos(&p);
            DragTo(p);
            return;
        }
        case WM_LBUTTONUP:
            Done(true);
            return;
        case WM_RBUTTONDOWN:
            Done(false);
            return;
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            // Another window took the mouse.
            if (Current() && !Current()->Ending) Done(false);
            return;
        default:
            break;
        }
        // Messages not handled above get default processing by the capture window.
        if (Current() && Current()->Capture)
            m.Result = DefWindowProc(Current()->Capture, m.Msg, m.WParam, m.LParam);
    }
};

// --- TControl's part ---

void TControl::BeginDrag(bool Immediate, int Threshold) {
    TDragDriver::Begin(this, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop) {
    // Only the control being dragged can end the drag; calls on other controls do nothing.
    if (Dragging()) TDragDriver::Done(Drop);
}

bool TControl::Dragging() const {
    auto& s = TDragDriver::Current();
    return s && s->Control.Get() == this;
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
    FireEvent(this, OnStartDrag, this, DragObject);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // Without an OnDragOver handler the control refuses every drop.
    Accept = false;
    if (OnDragOver) {
        Accept = true;
        FireEvent(this, OnDragOver, this, Source, X, Y, State, Accept);
    }
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    FireEvent(this, OnDragDrop, this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    FireEvent(this, OnEndDrag, this, Target, X, Y);
}

void TControl::CMDrag(TMessage& Message) {
    auto* rec = reinterpret_cast<TDragRec*>(Message.LParam);
    if (!rec) return;
    auto msg = TDragMessage(Message.WParam);
    // Converts the screen position in the record to this control's client coordinates for the
    // handlers.
    TPoint p = ScreenToClient(rec->Pos);
    switch (msg) {
    case TDragMessage::dmFindTarget: {
        TControl* found = this;
        if (auto* wc = dynamic_cast<TWinControl*>(this))
            if (TControl* c = wc->ControlAtPos(p, false)) found = c;
        // Drag and cancel messages leave Result at 0.
        Message.Result = reinterpret_cast<LRESULT>(found);
        return;
    }
    case TDragMessage::dmDragEnter:
    case TDragMessage::dmDragLeave:
    case TDragMessage::dmDragMove: {
        bool accept = false;
        TDragState state = msg == TDragMessage::dmDragEnter   ? TDragState::dsDragEnter
                           : msg == TDragMessage::dmDragLeave ? TDragState::dsDragLeave
                                                              : TDragState::dsDragMove;
        DragOver(SourceOf(rec->Source), p.X, p.Y, state, accept);
        Message.Result = accept ? 1 : 0;
        return;
    }
    case TDragMessage::dmDragDrop:
        DragDrop(SourceOf(rec->Source), p.X, p.Y);
        return;
    case TDragMessage::dmDragCancel:
        return;
    }
}

// --- Drag objects ---

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) {
    // Default cursor: crDrag where a drop is accepted, crNoDrop elsewhere.
    return Accepted ? crDrag : crNoDrop;
}

void TDragObject::Finished(TObject*, int, int, bool) {}

void TDragObject::ShowDragImage() {
    if (TDragImageList* images = GetDragImages()) images->ShowDragImage();
}

void TDragObject::HideDragImage() {
    if (TDragImageList* images = GetDragImages()) images->HideDragImage();
}

void TBaseDragControlObject::Finished(TObject* Target, int X, int Y, bool Accepted) {
    // An unaccepted end reports a null target to OnEndDrag.
    if (!Accepted) Target = nullptr;
    EndDrag(Target, X, Y);
}

void TBaseDragControlObject::EndDrag(TObject* Target, int X, int Y) {
    if (TControl* c = Control()) c->DoEndDrag(Target, X, Y);
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int X, int Y) {
    // An accepted position shows the control's DragCursor; refusal keeps crNoDrop.
    if (Accepted)
        if (TControl* c = Control()) return c->DragCursor();
    return TDragObject::GetDragCursor(Accepted, X, Y);
}

TDragImageList* TDragControlObject::GetDragImages() {
    TControl* c = Control();
    return c ? c->GetDragImages() : nullptr;
}

TDragObject* DragObject() {
    auto& s = TDragDriver::Current();
    // Returns null once the drag is ending, although the object still exists until Done finishes.
    return s && !s->Ending ? s->Object : nullptr;
}

void CancelDrag() {
    // Does nothing when no drag runs or one is already ending.
    TDragDriver::Done(false);
}

// While a drag runs, all key messages are consumed (true); a key-down of Escape also cancels it.
bool DragKeyMessage(TMessage& Message) {
    auto& s = TDragDriver::Current();
    if (!s || s->Ending) return false;
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (Message.WParam == WPARAM(VK_ESCAPE)) TDragDriver::Done(false);
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        return true;
    default:
        return false;
    }
}

// --- Drag images ---

namespace {

// The image window only shows pixels, so default handling is enough.
LRESULT DragImageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

} // namespace

TDragImageList::~TDragImageList() {
    if (FDragWnd) DestroyWindow(FDragWnd);
}

bool TDragImageList::SetDragImage(int Index, int HotSpotX, int HotSpotY) {
    // Rejects indexes outside the list and keeps the previous image.
    if (Index < 0 || Index >= Count()) return false;
    FDragIndex = Index;
    FHotSpot = {HotSpotX, HotSpotY};
    return true;
}

bool TDragImageList::BeginDrag(HWND, int X, int Y) {
    const gfx::TBitmap32* image = Images(FDragIndex);
    // An empty or missing image does not start showing.
    if (!image || image->Width() <= 0 || image->Height() <= 0) return false;
    if (!FDragWnd) {
        WNDCLASS wc;
        wc.lpfnWndProc = DragImageProc;
        wc.lpszClassName = "TDragImageWindow";
        // The class is registered each time a window is created.
        RegisterClass(wc);
        // Click-through and above everything, so that the drag still finds what lies below.
        FDragWnd = CreateWindowEx(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST |
                                      WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                                  "TDragImageWindow", "", WS_POPUP, 0, 0, image->Width(),
                                  image->Height(), nullptr, 0, nullptr, nullptr);
        if (!FDragWnd) return false;
    }
    gfx::TBitmap32 copy;
    // The image is drawn from a copy, so the list's own bitmap is not bound to a DC.
    copy.Assign(*image);
    HDC src = CreateBitmapDC(&copy);
    // Puts the hot spot under the pointer: hot spot (8,8) at pointer (200,150) gives window origin
    // (192,142).
    POINT dst{X - FHotSpot.X, Y - FHotSpot.Y};
    POINT size{image->Width(), image->Height()};
    POINT origin{0, 0};
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    UpdateLayeredWindow(FDragWnd, nullptr, &dst, &size, src, &origin, 0, &blend, ULW_ALPHA);
    DeleteDC(src);
    FPos = {X, Y};
    FDragging = true;
    ShowWindow(FDragWnd, SW_SHOWNA);
    return true;
}

bool TDragImageList::DragMove(int X, int Y) {
    // Moves only between BeginDrag and EndDrag.
    if (!FDragging || !FDragWnd) return false;
    FPos = {X, Y};
    return SetWindowPos(FDragWnd, nullptr, X - FHotSpot.X, Y - FHotSpot.Y, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TDragImageList::EndDrag() {
    if (!FDragging) return false;
    FDragging = false;
    if (FDragWnd) {
        // The window is destroyed so the next BeginDrag creates a new one.
        DestroyWindow(FDragWnd);
        FDragWnd = nullptr;
    }
    return true;
}

void TDragImageList::ShowDragImage() {
    // Showing and hiding do nothing without a window; hiding keeps FDragging, so later moves
    // continue.
    if (FDragWnd) ShowWindow(FDragWnd, SW_SHOWNA);
}

void TDragImageList::HideDragImage() {
    if (FDragWnd) ShowWindow(FDragWnd, SW_HIDE);
}

} // namespace vcl
