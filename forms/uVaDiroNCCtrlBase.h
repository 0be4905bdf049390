// Title-bar controls: lightweight components (not windows) that a skinned form lists, paints
// into its title bar and feeds with mouse events derived from non-client messages. This unit
// holds their common base, their position record and the list a host form keeps of them.
#pragma once

#include "core/uVaDiroIntf.h"
#include "forms/uKvMessages.h"
#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Hints.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vadiro {

// Which window edge a title-bar control's horizontal offset is measured from.
enum class TNCCtrlAlign { caLeft, caRight };
// Which layered border window shows a title-bar control.
enum class TSideKind { skdTop, skdBottom, skdLeft, skdRight };

// True while a title-bar control shows its own mouse cursor: the skinned form then leaves the
// cursor alone on WM_SETCURSOR.
extern bool gHookedCursor;

// The form's new pixels per inch, after a change of monitor scale.
using TKvDPIChangedEvent = std::function<void(vcl::TObject* Sender, int NewPPI)>;

// The placement of a title-bar control: offsets and size at 96 DPI, the horizontal offset
// measured from the left or the right edge of the window; X and Y are window coordinates.
class TNCCtrlPos : public vcl::TPersistent {
public:
    explicit TNCCtrlPos(vcl::TForm* AForm);

    // Copies Align, XValue, YValue, Width, Height and UseDefault (not the form, not the event).
    void Assign(const vcl::TPersistent* Source) override;

    TNCCtrlAlign Align() const { return FAlign; }
    void SetAlign(TNCCtrlAlign Value);
    int XValue() const { return FXValue; }
    void SetXValue(int Value);
    int YValue() const { return FYValue; }
    void SetYValue(int Value);
    // Only stores: the system buttons take their built-in position when set.
    bool UseDefault() const { return FUseDefault; }
    void SetUseDefault(bool Value) { FUseDefault = Value; }

    // The left edge in window coordinates, scaled to the form's density.
    int X() const { return GetX(); }
    // The top edge in window coordinates, scaled to the form's density.
    int Y() const { return GetY(); }
    // The stored size at 96 DPI; the setters only store.
    int Width() const { return GetWidth(); }
    void SetWidth(int Value) { FWidth = Value; }
    int Height() const { return GetHeight(); }
    void SetHeight(int Value) { FHeight = Value; }
    // The stored size scaled to the form's density.
    int DisplayWidth() const;
    int DisplayHeight() const;

    vcl::TForm* Form() const { return FForm; }

    // While locked, changes are not announced (not counted: one UnLock ends any number of
    // Locks).
    void Lock() { FLocked = true; }
    void UnLock() { FLocked = false; }
    bool Locked() const { return FLocked; }

    // Align, XValue or YValue took a different value (not while locked).
    vcl::TNotifyEvent OnChanged;

protected:
    virtual int GetX() const;
    virtual int GetY() const;
    virtual int GetHeight() const { return FHeight; }
    virtual int GetWidth() const { return FWidth; }
    virtual void DoChanged();

    int FWidth = 0;
    int FYValue = 0;
    int FHeight = 0;
    int FXValue = 0;
    TNCCtrlAlign FAlign = TNCCtrlAlign::caLeft;
    // The form whose width and density place the control; the record lives inside a control
    // that the form owns.
    vcl::TForm* FForm = nullptr;
    bool FUseDefault = false;
    bool FLocked = false;
};

class TKvNCCtrlList;

// The base of every title-bar control. Created with its form as owner, it asks the form to
// list it (MM_INSERTNCCTRL, naming itself by MessageParam) until a host has done so, follows
// the cursor for hover and hint, and repaints through MM_NCINVALIDATE on the form.
class TVaDiroNCCtrlBase : public vcl::TComponent {
public:
    explicit TVaDiroNCCtrlBase(vcl::TComponent* AOwner);
    ~TVaDiroNCCtrlBase() override;

    // The identity posted as WParam of MM_INSERTNCCTRL and MM_DESTORYNCCTRL. Never reused, so
    // a message that arrives after the control died names nobody.
    win::WPARAM MessageParam() const { return FId; }
    // The living control of that identity; null for an unknown or dead one.
    static TVaDiroNCCtrlBase* FromMessageParam(win::WPARAM Param);

    // Asks the form to drop and free the control (MM_DESTORYNCCTRL). Safe from the control's
    // own event handlers: the host frees it only once the handler has returned.
    void RemoveSelf();
    // Repaints the form's frame (MM_NCINVALIDATE performed on the form).
    void Invalidate();

    // Every 100 ms: registration until listed, and the leave the form cannot see.
    virtual void DoTimer();
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove();
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    // The hit rectangle in window coordinates, shifted by ClientRectOffset.
    virtual gfx::TRect GetRect() const;
    virtual void LMouseDown();
    virtual void LMouseUp();
    // The base draws nothing: it places the control for the window state (one pixel up and
    // left while maximized). Subclasses call it first, then draw at (Pos()->X(), Pos()->Y()).
    virtual void Paint(gfx::TBitmap32* Canvas);
    // Hover tracking from a non-client mouse move; the cursor position is read again.
    virtual void NCMouseMove(const win::POINT& CursorPos);
    virtual void DPIChanged();

    TNCCtrlPos* Pos() const { return FPos.get(); }
    // Copies Value's placement into the control's own record.
    void SetPos(const TNCCtrlPos* Value);
    TSideKind PutSide() const { return FPutSide; }
    void SetPutSide(TSideKind Value) { FPutSide = Value; }
    bool Visible() const { return FVisible; }
    // Repaints when the value changes.
    void SetVisible(bool Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    // Whether the cursor is inside the control.
    bool CursorEnter() const { return FMouseEnter; }
    // Whether a host has listed the control.
    bool Hooked() const { return FHooked; }
    void SetHooked(bool Value);
    // The skin form that listed the control (set by it; cleared when its list goes).
    vcl::TObject* ParentObject() const { return FParentObject; }
    void SetParentObject(vcl::TObject* Value) { FParentObject = Value; }
    win::POINT ClientRectOffset() const { return FClientRectOffset; }
    void SetClientRectOffset(const win::POINT& Value) { FClientRectOffset = Value; }
    gfx::TRect ClientRect() const { return GetRect(); }
    int Data() const { return FData; }
    void SetData(int Value) { FData = Value; }
    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo Value) { FAboutInfo = Value; }
    // The control's own hint window (hidden while it has no handle).
    vcl::THintWindow* HintWindow() const { return FHintWindow.get(); }

    vcl::TNotifyEvent OnLMouseDown;
    vcl::TNotifyEvent OnLMouseUp;
    vcl::TNotifyEvent OnMouseEnter;
    vcl::TNotifyEvent OnMouseLeave;
    TKvDPIChangedEvent OnDPIChanged;

    // The owner form.
    vcl::TForm* FForm = nullptr;
    // The form a border window acts for (set by the layered border).
    vcl::TComponentRef<vcl::TForm> FSourceForm;

protected:
    // Marks the control busy for its lifetime: a deferred free (RemoveSelf) that arrives
    // meanwhile, say from messages a repaint lets run, waits until no such guard is left.
    // Alive() turns false when the control was destroyed outright (then touch nothing).
    class TBusy {
    public:
        explicit TBusy(TVaDiroNCCtrlBase* Ctrl);
        ~TBusy();
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;
        bool Alive() const { return bool(FAlive); }

    private:
        TVaDiroNCCtrlBase* FCtrl;
        vcl::TComponentRef<TVaDiroNCCtrlBase> FAlive;
    };

    bool Designing() const;
    // Runs the housekeeping timer only while it has work: registration or hover. Call it after
    // changing FMouseEnter.
    void UpdateTimer();
    // Runs an event handler; false when the control was destroyed by it (then touch nothing).
    template <class F, class... A> bool RunEvent(const F& Event, A&&... Args);

    std::unique_ptr<vcl::THintWindow> FHintWindow;
    std::unique_ptr<TNCCtrlPos> FPos;
    std::string FHint;
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
    win::POINT FClientRectOffset;
    bool FVisible = true;
    vcl::TObject* FParentObject = nullptr;
    int FData = 0;
    // The designed (XValue, YValue), kept while painting shifts the position.
    win::POINT FOldPos;
    TSideKind FPutSide = TSideKind::skdTop;
    std::unique_ptr<vcl::TTimer> FTimer;
    bool FHooked = false;
    bool FMouseEnter = false;

private:
    friend class TKvNCCtrlList;
    void PostRegistration();
    void ShowHintWindow();
    // The deferred free after RemoveSelf: runs from the message the host posted, or, when that
    // arrives inside one of the control's handlers, once the handler returns.
    void FreeDeferred();

    win::WPARAM FId = 0;
    // The lists holding the control, told when it goes.
    std::vector<TKvNCCtrlList*> FLists;
    // Set once a host took the control out to free it; it is then never listed again.
    bool FFreeRequested = false;
    // The window the free message goes to, and whether it must be posted again once the
    // handlers running have returned.
    win::HWND FFreeHost = nullptr;
    bool FFreeRetry = false;
    int FEventDepth = 0;
};

// The title-bar list of a host (skinned form, alpha form, border window), in registration
// order, which is paint order. It does not own the controls: a destroyed control leaves every
// list holding it, and a destroyed list clears what it set on its controls.
class TKvNCCtrlList {
public:
    TKvNCCtrlList() = default;
    ~TKvNCCtrlList();
    TKvNCCtrlList(const TKvNCCtrlList&) = delete;
    TKvNCCtrlList& operator=(const TKvNCCtrlList&) = delete;

    int Count() const { return int(FItems.size()); }
    // The control at Index; EListError when out of range.
    TVaDiroNCCtrlBase* Items(int Index) const;
    int IndexOf(const TVaDiroNCCtrlBase* Ctrl) const;
    // Appends a control not yet listed here; nothing for null or a listed one.
    void Add(TVaDiroNCCtrlBase* Ctrl);
    // Takes a control out without freeing it; nothing when it is not listed.
    void Remove(TVaDiroNCCtrlBase* Ctrl);

    // MM_INSERTNCCTRL: appends the living control named by Param, sets its Hooked and, when
    // SetParent, its ParentObject. False (and nothing changes) for a dead control, a listed
    // one or one taken out to be freed; the host repaints its frame when true.
    bool InsertFromMessage(win::WPARAM Param, vcl::TObject* ParentObject, bool SetParent = true);
    // MM_DESTORYNCCTRL: takes the control named by Param out (searching from the last entry)
    // and posts the same message to hostWindow, whose handler, calling this again, then frees
    // it: so a control removing itself from its own handler is freed after the handler
    // returns. False when Param names no listed control.
    bool RemoveFromMessage(win::WPARAM Param, win::HWND hostWindow);

    // The controls in order, for a walk that runs user code: a control destroyed meanwhile
    // reads as null.
    std::vector<vcl::TComponentRef<TVaDiroNCCtrlBase>> Snapshot() const;

private:
    friend class TVaDiroNCCtrlBase;
    struct TItem {
        TVaDiroNCCtrlBase* Ctrl;
        // What InsertFromMessage set as its ParentObject (null when it set none).
        vcl::TObject* ParentObject;
    };
    void Erase(size_t Index);
    // The control is being destroyed: drop its entry.
    void Forget(TVaDiroNCCtrlBase* Ctrl);
    std::vector<TItem> FItems;

public:
    // Expires when the list is destroyed: for holders that may outlive the list (a layered
    // border keeps its form's list).
    std::weak_ptr<const void> Lifetime() const { return FLifetime; }

private:
    std::shared_ptr<const void> FLifetime = std::make_shared<char>(0);
};

// Registers the stored properties of the classes above (done by their constructors).
void RegisterNCCtrlBaseClasses();

template <class F, class... A> bool TVaDiroNCCtrlBase::RunEvent(const F& Event, A&&... Args) {
    if (!Event) return true;
    TBusy busy(this);
    F call = Event; // the handler may replace itself
    call(std::forward<A>(Args)...);
    return busy.Alive();
}

} // namespace vadiro
