/*
 * Actions and the links that tie client objects to them: a link registers itself in its action's
 * client list when given the action and leaves it when changed or destroyed. The setters of
 * TCustomAction pass each new value to the links that still follow that property, then store it
 * and fire OnChange. A TContainedAction belongs to a TCustomActionList, whose OnExecute and
 * OnUpdate get the first say before the action's own handlers run. Handlers may destroy the action
 * or its list, so many methods hold a TComponentRef and stop once it reads as gone.
 * RegisterActionClasses makes the classes and their properties known to streaming, once per
 * process.
 */
#include "platform/vcl/ActnList.h"

#include "platform/vcl/ImgList.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>

namespace vcl {

// --- TBasicActionLink ---------------------------------------------------------------------------

TBasicActionLink::~TBasicActionLink() {
    // Unregistering keeps the action's FClients from holding a pointer to a destroyed link.
    if (FAction) FAction->UnRegisterChanges(this);
}

// Setting the same action returns early, which is what keeps a link from being registered twice,
// since RegisterChanges does not check for duplicates.
void TBasicActionLink::SetAction(TBasicAction* Value) {
    if (Value == FAction) return;
    if (FAction) FAction->UnRegisterChanges(this);
    FAction = Value;
    if (FAction) FAction->RegisterChanges(this);
}

// False without an action; otherwise the action's own result. The action component is set only
// while Execute runs.
bool TBasicActionLink::Execute(TComponent* AComponent) {
    TBasicAction* a = FAction;
    if (!a) return false;
    // The handler may delete the action; alive then reads as gone and the action is not touched
    // again.
    TComponentRef<TBasicAction> alive(a);
    a->SetActionComponent(AComponent);
    bool r = a->Execute();
    if (alive) a->SetActionComponent(nullptr);
    return r;
}

bool TBasicActionLink::Update() {
    return FAction && FAction->Update();
}

// Calls a copy, so the handler may reassign or clear OnChange on this link while it runs.
void TBasicActionLink::Change() {
    if (OnChange) {
        TNotifyEvent call = OnChange;
        call(FAction);
    }
}

// --- TBasicAction -------------------------------------------------------------------------------

TBasicAction::~TBasicAction() {
    // Clients may outlive the action: their links let go of it here, before the component
    // base tells the clients (which then drop their links).
    for (TBasicActionLink* l : FClients)
        l->FAction = nullptr;
    FClients.clear();
}

// True whenever OnExecute is assigned, whatever the handler did; false tells callers nothing
// handled the execution.
bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    FireEvent(this, OnExecute, this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    FireEvent(this, OnUpdate, this);
    return true;
}

// Appends without a check; a pointer added twice would be erased in one go by UnRegisterChanges,
// which removes every occurrence.
void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
    FClients.push_back(Value);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
    FClients.erase(std::remove(FClients.begin(), FClients.end(), Value), FClients.end());
}

void TBasicAction::Change() {
    // The clients heard of the value itself from the setter, each only while it still shows
    // the action's value; telling their links here as well would make every client take all
    // of the action's values again, its own ones included.
    FireEvent(this, OnChange, this);
}

void TBasicAction::NotifyClients() {
    // A client may drop its link while it hears of the change: walk a copy, skipping the
    // links that left.
    TComponentRef<TBasicAction> alive(this);
    std::vector<TBasicActionLink*> links = FClients;
    for (TBasicActionLink* l : links) {
        // If a client's Change destroyed the action, FClients is gone with it, so the walk ends
        // here.
        if (!alive) return;
        if (std::find(FClients.begin(), FClients.end(), l) != FClients.end()) l->Change();
    }
}

// --- TContainedAction ---------------------------------------------------------------------------

TContainedAction::~TContainedAction() {
    // Leaving the list keeps its FActions from holding a pointer to a destroyed action.
    if (FActionList) FActionList->RemoveAction(this);
}

// FActionList is set by AddAction and cleared by RemoveAction, not here; passing null only leaves
// the current list.
void TContainedAction::SetActionList(TCustomActionList* Value) {
    if (Value == FActionList) return;
    if (FActionList) FActionList->RemoveAction(this);
    if (Value) Value->AddAction(this);
}

// -1 when the action is in no list; otherwise a linear search of the list's FActions.
int TContainedAction::Index() const {
    if (!FActionList) return -1;
    auto& list = FActionList->FActions;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void TContainedAction::SetCategory(const std::string& Value) {
    if (Value == FCategory) return;
    FCategory = Value;
    // A category change is reported through the list's OnChange, as adding and removing actions
    // are.
    if (FActionList) FActionList->Change();
}

// The list's OnExecute comes first; if it sets handled, the action's own OnExecute does not run.
// If the list's handler destroyed the action, true is returned without touching it.
bool TContainedAction::Execute() {
    TComponentRef<TContainedAction> alive(this);
    if (FActionList && FActionList->ExecuteAction(this)) return true;
    if (!alive) return true;
    return TBasicAction::Execute();
}

// Same order as Execute: the list's OnUpdate first, then the action's own.
bool TContainedAction::Update() {
    TComponentRef<TContainedAction> alive(this);
    if (FActionList && FActionList->UpdateAction(this)) return true;
    if (!alive) return true;
    return TBasicAction::Update();
}

TComponent* TContainedAction::GetParentComponent() const {
    return FActionList;
}

void TContainedAction::SetParentComponent(TComponent* Value) {
    // Only an action list can be the parent; any other component is ignored.
    if (auto* l = dynamic_cast<TCustomActionList*>(Value)) SetActionList(l);
}

// --- TActionLink --------------------------------------------------------------------------------

TCustomAction* TActionLink::CustomAction() const {
    // Null when the action is not a TCustomAction, and then every Is...Linked below reports false.
    return dynamic_cast<TCustomAction*>(FAction);
}

bool TActionLink::IsCaptionLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsCheckedLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsEnabledLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsGroupIndexLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsHintLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsImageIndexLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsShortCutLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsVisibleLinked() {
    return CustomAction() != nullptr;
}

// --- TCustomAction ------------------------------------------------------------------------------

template <class F> void TCustomAction::ForLinks(F f) {
    // The links are told before the value is stored, so that each can still compare its
    // client's value with the old one (a client given a value of its own stops following).
    TComponentRef<TCustomAction> alive(this);
    // A link's setter may drop links or destroy the action, so the walk goes over a copy.
    std::vector<TBasicActionLink*> links = FClients;
    for (TBasicActionLink* l : links) {
        if (!alive) return;
        if (std::find(FClients.begin(), FClients.end(), l) == FClients.end()) continue;
        // Only TActionLink clients receive property values; other links are skipped.
        if (auto* al = dynamic_cast<TActionLink*>(l)) f(al);
    }
}

void TCustomAction::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    ForLinks([&](TActionLink* l) {
        if (l->IsCaptionLinked()) l->SetCaption(Value);
    });
    FCaption = Value;
    Change();
}

void TCustomAction::SetChecked(bool Value) {
    // FChecking stops re-entry: while the group is being unchecked, a SetChecked on this action
    // arriving through a link or handler returns at once.
    if (Value == FChecked || FChecking) return;
    FChecking = true;
    ForLinks([&](TActionLink* l) {
        if (l->IsCheckedLinked()) l->SetChecked(Value);
    });
    FChecked = Value;
    // One checked action per group of the list.
    if (Value && FGroupIndex > 0 && ActionList()) {
        TComponentRef<TCustomAction> alive(this);
        // Example: A, B and C share group 1 and A is checked; checking B calls SetChecked(false)
        // on A and C, and C returns at once because it is already unchecked. ActionList() is read
        // again on each turn because a handler may move this action out of its list.
        for (int i = 0; i < ActionList()->ActionCount(); ++i) {
            auto* a = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
            if (a && a != this && a->FGroupIndex == FGroupIndex) a->SetChecked(false);
            if (!alive || !ActionList()) break;
        }
        if (!alive) return;
    }
    FChecking = false;
    Change();
}

void TCustomAction::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    ForLinks([&](TActionLink* l) {
        if (l->IsEnabledLinked()) l->SetEnabled(Value);
    });
    FEnabled = Value;
    Change();
}

void TCustomAction::SetHint(const std::string& Value) {
    if (Value == FHint) return;
    ForLinks([&](TActionLink* l) {
        if (l->IsHintLinked()) l->SetHint(Value);
    });
    FHint = Value;
    Change();
}

void TCustomAction::SetImageIndex(int Value) {
    if (Value == FImageIndex) return;
    ForLinks([&](TActionLink* l) {
        if (l->IsImageIndexLinked()) l->SetImageIndex(Value);
    });
    FImageIndex = Value;
    Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
    if (Value == FShortCut) return;
    ForLinks([&](TActionLink* l) {
        if (l->IsShortCutLinked()) l->SetShortCut(Value);
    });
    FShortCut = Value;
    Change();
}

void TCustomAction::SetVisible(bool Value) {
    if (Value == FVisible) return;
    ForLinks([&](TActionLink* l) {
        if (l->IsVisibleLinked()) l->SetVisible(Value);
    });
    FVisible = Value;
    Change();
}

void TCustomAction::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    ForLinks([&](TActionLink* l) {
        if (l->IsGroupIndexLinked()) l->SetGroupIndex(Value);
    });
    FGroupIndex = Value;
    Change();
}

void TCustomAction::SetAutoCheck(bool Value) {
    if (Value == FAutoCheck) return;
    // AutoCheck goes to every TActionLink, with no Is...Linked test.
    ForLinks([&](TActionLink* l) { l->SetAutoCheck(Value); });
    FAutoCheck = Value;
    Change();
}

// Update runs first so that OnUpdate can change Enabled before it is tested. With AutoCheck,
// Checked toggles, except that a checked action in a group stays checked: GroupIndex 2 and checked
// skips the toggle, GroupIndex 0 and checked unchecks.
bool TCustomAction::Execute() {
    TComponentRef<TCustomAction> alive(this);
    Update();
    if (!alive || !FEnabled) return false;
    if (FAutoCheck && (!FChecked || FGroupIndex == 0)) {
        SetChecked(!FChecked);
        if (!alive || !FEnabled) return false;
    }
    return TContainedAction::Execute();
}

// Registering here makes the action classes known before any of them can be streamed; later calls
// return at once.
TAction::TAction(TComponent* AOwner) : TCustomAction(AOwner) {
    RegisterActionClasses();
}

// --- TCustomActionList --------------------------------------------------------------------------

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {
    RegisterActionClasses();
}

TCustomActionList::~TCustomActionList() {
    // Called first; RemoveAction fires OnChange only while csDestroying is not set.
    Destroying();
    while (!FActions.empty()) {
        TContainedAction* a = FActions.back();
        // Removed before deletion so the action's destructor finds no list to leave; the list
        // deletes every action it holds, whatever owns it.
        RemoveAction(a);
        delete a;
    }
}

TContainedAction* TCustomActionList::Actions(int Index) const {
    // Out-of-range indexes throw EListError naming the index.
    if (Index < 0 || Index >= ActionCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FActions[size_t(Index)];
}

void TCustomActionList::SetImages(TCustomImageList* Value) {
    if (Value == FImages.Get()) return;
    // The old image list stops notifying this list, and the new one will tell it when it is freed.
    if (TCustomImageList* old = FImages.Get()) old->RemoveFreeNotification(this);
    FImages = Value;
    if (Value) Value->FreeNotification(this);
    Change();
}

// When one of its own actions is removed, it is dropped from FActions.
void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    // Images reads as null by itself once its list is gone.
    if (auto* a = dynamic_cast<TContainedAction*>(AComponent); a && a->FActionList == this)
        RemoveAction(a);
}

// handled starts false; the handler sets it to stop the action's own OnExecute.
bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
    if (!OnExecute) return false;
    bool handled = false;
    FireEvent(this, OnExecute, Action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
    if (!OnUpdate) return false;
    bool handled = false;
    FireEvent(this, OnUpdate, Action, handled);
    return handled;
}

void TCustomActionList::GetChildren(const std::function<void(TComponent*)>& Proc,
                                    TComponent* Root) {
    // Only actions owned by Root are given to Proc.
    for (TContainedAction* a : FActions)
        if (a->Owner() == Root) Proc(a);
}

void TCustomActionList::AddAction(TContainedAction* Action) {
    // Adding an action already in this list does nothing; leaving its old list is left to
    // SetActionList.
    if (!Action || Action->FActionList == this) return;
    FActions.push_back(Action);
    Action->FActionList = this;
    Change();
}

void TCustomActionList::RemoveAction(TContainedAction* Action) {
    if (!Action || Action->FActionList != this) return;
    FActions.erase(std::remove(FActions.begin(), FActions.end(), Action), FActions.end());
    Action->FActionList = nullptr;
    // No OnChange while the list is being destroyed.
    if (!ComponentState().Contains(TComponentStateFlag::csDestroying)) Change();
}

void TCustomActionList::Change() {
    FireEvent(this, OnChange, this);
}

// --- TControlActionLink -------------------------------------------------------------------------

bool TControlActionLink::IsCaptionLinked() {
    // The control follows the caption only while its caption still equals the action's: with the
    // action at "Open" and the control changed to "Load", setting the action to "Save" leaves the
    // control at "Load".
    TCustomAction* a = CustomAction();
    return a && FControl->Caption() == a->Caption();
}

bool TControlActionLink::IsEnabledLinked() {
    TCustomAction* a = CustomAction();
    // The same test as for the caption, here for Enabled, and likewise below for Hint and Visible.
    return a && FControl->Enabled() == a->Enabled();
}

bool TControlActionLink::IsHintLinked() {
    TCustomAction* a = CustomAction();
    return a && FControl->Hint() == a->Hint();
}

bool TControlActionLink::IsVisibleLinked() {
    TCustomAction* a = CustomAction();
    return a && FControl->Visible() == a->Visible();
}

void TControlActionLink::SetCaption(const std::string& Value) {
    FControl->SetCaption(Value);
}

void TControlActionLink::SetEnabled(bool Value) {
    FControl->SetEnabled(Value);
}

void TControlActionLink::SetHint(const std::string& Value) {
    FControl->SetHint(Value);
}

void TControlActionLink::SetVisible(bool Value) {
    FControl->SetVisible(Value);
}

// --- streaming ----------------------------------------------------------------------------------

bool ClickRunsAction(TComponent* Client, bool HasOwnHandler, TBasicActionLink* Link) {
    // A client's own click handler takes precedence, and at design time clicks run no action. True
    // means the action was executed, whatever it returned.
    if (HasOwnHandler || !Link || !Link->Action() ||
        Client->ComponentState().Contains(TComponentStateFlag::csDesigning))
        return false;
    Link->Execute(Client);
    return true;
}

void RegisterActionClasses() {
    // A function-local static is initialised once, even with concurrent callers, so the classes
    // are registered only once.
    static const bool done = [] {
        RegisterControlClasses();
        // Each class is registered with its base class, which comes before it in this list.
        RegisterClass<TBasicAction, TComponent>("TBasicAction");
        RegisterClass<TContainedAction, TBasicAction>("TContainedAction")
            .String("Category", &TContainedAction::Category, &TContainedAction::SetCategory)
            .Default("");
        RegisterClass<TCustomAction, TContainedAction>("TCustomAction")
            .Boolean("AutoCheck", &TCustomAction::AutoCheck, &TCustomAction::SetAutoCheck)
            .Default(false)
            .String("Caption", &TCustomAction::Caption, &TCustomAction::SetCaption)
            .Default("")
            .Boolean("Checked", &TCustomAction::Checked, &TCustomAction::SetChecked)
            .Default(false)
            .Boolean("Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled)
            .Default(true)
            .Integer("GroupIndex", &TCustomAction::GroupIndex, &TCustomAction::SetGroupIndex)
            .Default(0)
            .String("Hint", &TCustomAction::Hint, &TCustomAction::SetHint)
            .Default("")
            .Integer("ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex)
            .Default(-1)
            .Integer("ShortCut", &TCustomAction::ShortCut, &TCustomAction::SetShortCut)
            .Default(0)
            .Boolean("Visible", &TCustomAction::Visible, &TCustomAction::SetVisible)
            .Default(true);
        RegisterClass<TAction, TCustomAction>("TAction");
        RegisterClass<TCustomActionList, TComponent>("TCustomActionList")
            .Component<TCustomImageList>("Images", &TCustomActionList::Images,
                                         &TCustomActionList::SetImages);
        RegisterClass<TActionList, TCustomActionList>("TActionList");
        return true;
    }();
    (void)done;
}

} // namespace vcl
