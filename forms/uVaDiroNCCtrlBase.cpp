#include "forms/uVaDiroNCCtrlBase.h"

#include "core/uKvComm.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace vadiro {

bool gHookedCursor = false;

namespace {

// The living title-bar controls by identity. Made once and never freed, so that controls
// destroyed during program exit still find it.
std::unordered_map<win::WPARAM, TVaDiroNCCtrlBase*>& Registry() {
    static auto* registry = new std::unordered_map<win::WPARAM, TVaDiroNCCtrlBase*>();
    return *registry;
}

win::WPARAM lNextId = 0;

bool IsDestroying(const vcl::TComponent* C) {
    return C->ComponentState().Contains(vcl::TComponentStateFlag::csDestroying);
}

} // namespace

// --- TNCCtrlPos ---

TNCCtrlPos::TNCCtrlPos(vcl::TForm* AForm) : FForm(AForm) {
    RegisterNCCtrlBaseClasses();
}

void TNCCtrlPos::Assign(const vcl::TPersistent* Source) {
    auto* src = dynamic_cast<const TNCCtrlPos*>(Source);
    if (!src) {
        vcl::TPersistent::Assign(Source);
        return;
    }
    bool changed = FAlign != src->FAlign || FXValue != src->FXValue || FYValue != src->FYValue;
    FAlign = src->FAlign;
    FXValue = src->FXValue;
    FYValue = src->FYValue;
    FWidth = src->FWidth;
    FHeight = src->FHeight;
    FUseDefault = src->FUseDefault;
    if (changed) DoChanged();
}

void TNCCtrlPos::SetAlign(TNCCtrlAlign Value) {
    if (FAlign == Value) return;
    FAlign = Value;
    DoChanged();
}

void TNCCtrlPos::SetXValue(int Value) {
    if (FXValue == Value) return;
    FXValue = Value;
    DoChanged();
}

void TNCCtrlPos::SetYValue(int Value) {
    if (FYValue == Value) return;
    FYValue = Value;
    DoChanged();
}

int TNCCtrlPos::DisplayWidth() const {
    return GetDPIScaledPixels(FForm, GetWidth());
}

int TNCCtrlPos::DisplayHeight() const {
    return GetDPIScaledPixels(FForm, GetHeight());
}

int TNCCtrlPos::GetX() const {
    int x = GetDPIScaledPixels(FForm, FXValue);
    if (FAlign == TNCCtrlAlign::caLeft) return x;
    // The left edge of a control whose offset is measured from the window's right edge.
    return (FForm ? FForm->Width() : 0) - x;
}

int TNCCtrlPos::GetY() const {
    return GetDPIScaledPixels(FForm, FYValue);
}

void TNCCtrlPos::DoChanged() {
    if (FLocked || !OnChanged) return;
    vcl::TNotifyEvent call = OnChanged;
    call(this);
}

// --- TVaDiroNCCtrlBase::TBusy ---

TVaDiroNCCtrlBase::TBusy::TBusy(TVaDiroNCCtrlBase* Ctrl) : FCtrl(Ctrl), FAlive(Ctrl) {
    ++Ctrl->FEventDepth;
}

TVaDiroNCCtrlBase::TBusy::~TBusy() {
    if (!FAlive) return;
    if (--FCtrl->FEventDepth > 0 || !FCtrl->FFreeRetry) return;
    // The free message came while we were busy: ask for it again, now that nothing of ours
    // is running. Posting it rather than freeing here keeps our callers' frames valid too.
    FCtrl->FFreeRetry = false;
    if (!win::PostMessage(FCtrl->FFreeHost, MM_DESTORYNCCTRL, FCtrl->FId, 0) && FCtrl->FForm &&
        FCtrl->FForm->HandleAllocated())
        win::PostMessage(FCtrl->FForm->Handle(), MM_DESTORYNCCTRL, FCtrl->FId, 0);
}

// --- TVaDiroNCCtrlBase ---

TVaDiroNCCtrlBase::TVaDiroNCCtrlBase(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FForm(dynamic_cast<vcl::TForm*>(AOwner)) {
    RegisterNCCtrlBaseClasses();
    FId = ++lNextId;
    Registry()[FId] = this;
    FHintWindow = std::make_unique<vcl::THintWindow>(nullptr);
    FPos = std::make_unique<TNCCtrlPos>(FForm);
    // Every real change of the placement is the new design; painting changes it locked.
    FPos->OnChanged = [this](vcl::TObject*) { FOldPos = {FPos->XValue(), FPos->YValue()}; };
    FPos->SetWidth(25);
    FPos->SetHeight(25);
    FTimer = std::make_unique<vcl::TTimer>(nullptr);
    FTimer->SetInterval(100);
    FTimer->OnTimer = [this](vcl::TObject*) { DoTimer(); };
    FTimer->SetEnabled(true);
    PostRegistration();
}

TVaDiroNCCtrlBase::~TVaDiroNCCtrlBase() {
    // First of all leave every list and the registry, so that no host reaches a control
    // half torn down.
    Registry().erase(FId);
    const bool listed = !FLists.empty();
    for (TKvNCCtrlList* list : FLists)
        list->Forget(this);
    FLists.clear();
    // Deleted while a host still drew it (not taken out first): the host draws again without
    // it, once this destructor is done.
    if (listed && FForm && !IsDestroying(FForm) && FForm->HandleAllocated())
        win::PostMessage(FForm->Handle(), MM_NCINVALIDATE, 0, 0);
    FTimer.reset();
    FHintWindow.reset();
    FPos.reset();
}

TVaDiroNCCtrlBase* TVaDiroNCCtrlBase::FromMessageParam(win::WPARAM Param) {
    auto& registry = Registry();
    auto it = registry.find(Param);
    if (it == registry.end() || IsDestroying(it->second)) return nullptr;
    return it->second;
}

bool TVaDiroNCCtrlBase::Designing() const {
    return ComponentState().Contains(vcl::TComponentStateFlag::csDesigning);
}

void TVaDiroNCCtrlBase::PostRegistration() {
    if (!FForm || Designing() || FFreeRequested || IsDestroying(FForm)) return;
    win::PostMessage(FForm->Handle(), MM_INSERTNCCTRL, FId, 0);
}

void TVaDiroNCCtrlBase::RemoveSelf() {
    // A control already on its way out is freed once only.
    if (IsDestroying(this) || !FForm || FFreeRequested || IsDestroying(FForm)) return;
    win::SendMessage(FForm->Handle(), MM_DESTORYNCCTRL, FId, 0);
}

void TVaDiroNCCtrlBase::FreeDeferred() {
    if (FEventDepth > 0) {
        // Something of ours still runs (a handler, a repaint that let messages run): the last
        // one to return asks again.
        FFreeRetry = true;
        return;
    }
    delete this;
}

void TVaDiroNCCtrlBase::Invalidate() {
    if (Designing() || !FForm || IsDestroying(FForm)) return;
    FForm->Perform(MM_NCINVALIDATE, 0, 0);
}

void TVaDiroNCCtrlBase::SetPos(const TNCCtrlPos* Value) {
    if (Value && Value != FPos.get()) FPos->Assign(Value);
}

void TVaDiroNCCtrlBase::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    // A hidden control gets no leave, so its hint would stay on the screen.
    if (!Value) FHintWindow->ReleaseHandle();
    Invalidate();
}

int TVaDiroNCCtrlBase::GetWidth() const {
    return FPos->Width();
}

int TVaDiroNCCtrlBase::GetHeight() const {
    return FPos->Height();
}

gfx::TRect TVaDiroNCCtrlBase::GetRect() const {
    int x = FPos->X() + FClientRectOffset.X;
    int y = FPos->Y() + FClientRectOffset.Y;
    return {x, y, x + GetWidth(), y + GetHeight()};
}

void TVaDiroNCCtrlBase::Paint(gfx::TBitmap32* /*Canvas*/) {
    if (!FForm) return;
    // Locked, so that the shift is not taken for a new design; a lock of the caller's own
    // stays in force.
    struct TRelock {
        TNCCtrlPos* Pos;
        bool WasLocked;
        ~TRelock() {
            if (!WasLocked) Pos->UnLock();
        }
    } relock{FPos.get(), FPos->Locked()};
    FPos->Lock();
    int shift = FForm->WindowState() == vcl::TWindowState::wsMaximized ? 1 : 0;
    FPos->SetXValue(FOldPos.X - shift);
    FPos->SetYValue(FOldPos.Y - shift);
}

void TVaDiroNCCtrlBase::ShowHintWindow() {
    vcl::TCanvas* canvas = FHintWindow->Canvas();
    canvas->Font()->Assign(FHintWindow->Font());
    int w = canvas->TextWidth(FHint);
    int h = canvas->TextHeight(FHint);
    win::POINT c;
    if (!win::GetCursorPos(&c)) return;
    FHintWindow->ActivateHint({c.X + 16, c.Y + 16, c.X + 16 + w + 8, c.Y + 16 + h + 2}, FHint);
}

void TVaDiroNCCtrlBase::MouseEnter() {
    if (!FVisible) return;
    TBusy busy(this);
    Invalidate();
    if (!busy.Alive()) return;
    if (!FHint.empty()) ShowHintWindow();
    RunEvent(OnMouseEnter, this);
}

void TVaDiroNCCtrlBase::MouseLeave() {
    if (!FVisible) return;
    TBusy busy(this);
    Invalidate();
    if (!busy.Alive()) return;
    FHintWindow->ReleaseHandle();
    RunEvent(OnMouseLeave, this);
}

void TVaDiroNCCtrlBase::MouseMove() {}

void TVaDiroNCCtrlBase::LMouseDown() {
    TBusy busy(this);
    Invalidate();
    if (busy.Alive()) RunEvent(OnLMouseDown, this);
}

void TVaDiroNCCtrlBase::LMouseUp() {
    TBusy busy(this);
    Invalidate();
    if (busy.Alive()) RunEvent(OnLMouseUp, this);
}

void TVaDiroNCCtrlBase::DPIChanged() {
    RunEvent(OnDPIChanged, this, FForm ? FForm->CurrentPPI() : 96);
}

void TVaDiroNCCtrlBase::NCMouseMove(const win::POINT& /*CursorPos*/) {
    if (Designing() || !FForm) return;
    // Hover tracking must not break the form's message handling.
    try {
        TBusy busy(this);
        win::POINT p;
        if (!win::GetCursorPos(&p)) return;
        if (vcl::TWinControl* parent = FForm->Parent()) p = parent->ScreenToClient(p);
        p.X -= FForm->Left();
        p.Y -= FForm->Top();
        gfx::TRect r = GetRect();
        bool inside = p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
        if (inside) {
            MouseMove();
            if (!busy.Alive()) return;
        }
        if (inside == FMouseEnter) return;
        FMouseEnter = inside;
        UpdateTimer();
        if (inside)
            MouseEnter();
        else
            MouseLeave();
    } catch (...) {
    }
}

void TVaDiroNCCtrlBase::DoTimer() {
    if (Designing()) return;
    try {
        TBusy busy(this);
        win::POINT p;
        if (!win::GetCursorPos(&p)) return;
        // Until a host lists us; a posted message is handled before the next tick, and the
        // host refuses a second entry anyway.
        if (!FHooked) PostRegistration();
        if (!FMouseEnter || !FForm) return;
        win::HWND under = win::WindowFromPoint(p);
        if (FForm->HandleAllocated() && under == FForm->Handle()) return;
        // The cursor left the window without a non-client move to tell us.
        FMouseEnter = false;
        UpdateTimer();
        MouseLeave();
    } catch (...) {
    }
}

void TVaDiroNCCtrlBase::SetHooked(bool Value) {
    FHooked = Value;
    UpdateTimer();
}

void TVaDiroNCCtrlBase::UpdateTimer() {
    // The timer has work only until a host lists the control, and while the cursor is inside
    // it (to see it leave the window): otherwise an idle title bar would wake ten times a
    // second for nothing.
    if (FTimer) FTimer->SetEnabled(!FFreeRequested && (!FHooked || FMouseEnter));
}

// --- TKvNCCtrlList ---

TKvNCCtrlList::~TKvNCCtrlList() {
    for (const TItem& item : FItems) {
        TVaDiroNCCtrlBase* c = item.Ctrl;
        std::erase(c->FLists, this);
        // What this host set on the control goes with it: the control asks the next host.
        if (item.ParentObject && c->FParentObject == item.ParentObject) c->FParentObject = nullptr;
        if (c->FLists.empty()) {
            c->FHooked = false;
            c->UpdateTimer();
        }
    }
}

TVaDiroNCCtrlBase* TKvNCCtrlList::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw vcl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[size_t(Index)].Ctrl;
}

int TKvNCCtrlList::IndexOf(const TVaDiroNCCtrlBase* Ctrl) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Ctrl == Ctrl) return int(i);
    return -1;
}

void TKvNCCtrlList::Add(TVaDiroNCCtrlBase* Ctrl) {
    if (!Ctrl || IndexOf(Ctrl) >= 0) return;
    FItems.push_back({Ctrl, nullptr});
    Ctrl->FLists.push_back(this);
}

void TKvNCCtrlList::Remove(TVaDiroNCCtrlBase* Ctrl) {
    if (int i = IndexOf(Ctrl); i >= 0) Erase(size_t(i));
}

void TKvNCCtrlList::Erase(size_t Index) {
    TVaDiroNCCtrlBase* c = FItems[Index].Ctrl;
    FItems.erase(FItems.begin() + std::ptrdiff_t(Index));
    std::erase(c->FLists, this);
}

void TKvNCCtrlList::Forget(TVaDiroNCCtrlBase* Ctrl) {
    std::erase_if(FItems, [Ctrl](const TItem& i) { return i.Ctrl == Ctrl; });
}

bool TKvNCCtrlList::InsertFromMessage(win::WPARAM Param, vcl::TObject* ParentObject,
                                      bool SetParent) {
    TVaDiroNCCtrlBase* c = TVaDiroNCCtrlBase::FromMessageParam(Param);
    // The constructor and the timer may both have posted before we ran: list it once only.
    if (!c || c->FFreeRequested || IndexOf(c) >= 0) return false;
    Add(c);
    c->FHooked = true;
    c->UpdateTimer();
    if (SetParent) {
        c->FParentObject = ParentObject;
        FItems.back().ParentObject = ParentObject;
    }
    return true;
}

bool TKvNCCtrlList::RemoveFromMessage(win::WPARAM Param, win::HWND hostWindow) {
    TVaDiroNCCtrlBase* c = TVaDiroNCCtrlBase::FromMessageParam(Param);
    if (!c) return false;
    for (size_t i = FItems.size(); i-- > 0;) {
        if (FItems[i].Ctrl != c) continue;
        Erase(i);
        c->FFreeRequested = true;
        c->FFreeHost = hostWindow;
        // It must not ask to be listed again while it waits.
        c->FTimer->SetEnabled(false);
        // Freed from our own message, once the caller (perhaps a handler of the control)
        // has returned. Without a host window to come back to, its form's will do: a control
        // that no message reaches is still freed by its owner.
        if (!win::PostMessage(hostWindow, MM_DESTORYNCCTRL, Param, 0) && c->FForm &&
            c->FForm->HandleAllocated())
            win::PostMessage(c->FForm->Handle(), MM_DESTORYNCCTRL, Param, 0);
        return true;
    }
    // Our posted message for a control taken out earlier: free it now.
    if (c->FFreeRequested) c->FreeDeferred();
    return false;
}

std::vector<vcl::TComponentRef<TVaDiroNCCtrlBase>> TKvNCCtrlList::Snapshot() const {
    std::vector<vcl::TComponentRef<TVaDiroNCCtrlBase>> result;
    result.reserve(FItems.size());
    for (const TItem& i : FItems)
        result.emplace_back(i.Ctrl);
    return result;
}

// --- Streaming ---

void RegisterNCCtrlBaseClasses() {
    static const bool done = [] {
        using vcl::RegisterClass;
        // No defaults: the placement is always written.
        RegisterClass<TNCCtrlPos, vcl::TPersistent>("TNCCtrlPos")
            .Enumeration<TNCCtrlAlign>("Align", &TNCCtrlPos::Align, &TNCCtrlPos::SetAlign,
                                       {"caLeft", "caRight"})
            .Integer("XValue", &TNCCtrlPos::XValue, &TNCCtrlPos::SetXValue)
            .Integer("YValue", &TNCCtrlPos::YValue, &TNCCtrlPos::SetYValue)
            .Boolean("UseDefault", &TNCCtrlPos::UseDefault, &TNCCtrlPos::SetUseDefault);
        // Tag comes with the component. About only shows in the designer: never written.
        RegisterClass<TVaDiroNCCtrlBase, vcl::TComponent>("TVaDiroNCCtrlBase")
            .Enumeration<TKvAboutInfo>("About", &TVaDiroNCCtrlBase::About,
                                       &TVaDiroNCCtrlBase::SetAbout, {"aiVaDiroComponent"})
            .Stored(false)
            .Enumeration<TSideKind>("PutSide", &TVaDiroNCCtrlBase::PutSide,
                                    &TVaDiroNCCtrlBase::SetPutSide,
                                    {"skdTop", "skdBottom", "skdLeft", "skdRight"})
            .Default(TSideKind::skdTop)
            .Object<TNCCtrlPos>("Pos", &TVaDiroNCCtrlBase::Pos)
            .String("Hint", &TVaDiroNCCtrlBase::Hint, &TVaDiroNCCtrlBase::SetHint)
            .Default("")
            .Boolean("Visible", &TVaDiroNCCtrlBase::Visible, &TVaDiroNCCtrlBase::SetVisible)
            .Default(true);
        return true;
    }();
    (void)done;
}

} // namespace vadiro
