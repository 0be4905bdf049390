// Actions: commands kept apart from the controls and menu items that start them. An action
// holds the caption, state and handlers a command shows; its clients follow it through action
// links, and its OnUpdate runs when the application goes idle so that the state stays current.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TBasicAction;
class TCustomAction;
class TCustomActionList;
class TCustomImageList;

// An action list's handler for any of its actions; Handled stops the action's own handler.
using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

// The link of one client (a control, a menu item) to its action: the action tells its links of
// every change, and the link passes the values the client still shares with the action on to
// it. Derived links know their client.
class TBasicActionLink : public TObject {
public:
    explicit TBasicActionLink(TObject* AClient) : FClient(AClient) {}
    ~TBasicActionLink() override;
    TBasicActionLink(const TBasicActionLink&) = delete;
    TBasicActionLink& operator=(const TBasicActionLink&) = delete;

    TBasicAction* Action() const { return FAction; }
    // Leaves the old action and joins the new one (null: none).
    void SetAction(TBasicAction* Value);
    TObject* Client() const { return FClient; }
    // Runs the action for AComponent (its ActionComponent meanwhile); true when handled.
    virtual bool Execute(TComponent* AComponent = nullptr);
    // Runs the action's update; true when handled.
    virtual bool Update();
    // Whether the client runs the action's OnExecute when it is used.
    virtual bool IsOnExecuteLinked() { return true; }

    // The client is to take all of the action's values again (NotifyClients); Sender is the
    // action.
    TNotifyEvent OnChange;

protected:
    friend class TBasicAction;
    virtual void Change();
    TBasicAction* FAction = nullptr;
    TObject* FClient = nullptr;
};

// A command with an OnExecute and an OnUpdate; it tells its clients' links of its changes.
class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
    ~TBasicAction() override;

    // Runs OnExecute; true when a handler ran.
    virtual bool Execute();
    // Runs OnUpdate; true when a handler ran.
    virtual bool Update();
    // The component that started the current Execute (a button, a menu item), or null.
    TComponent* ActionComponent() const { return FActionComponent.Get(); }
    void SetActionComponent(TComponent* Value) { FActionComponent = Value; }
    int ClientCount() const { return int(FClients.size()); }
    TBasicActionLink* Clients(int Index) const { return FClients.at(size_t(Index)); }
    // Makes every client take all of the action's values again (each link's OnChange).
    void NotifyClients();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;
    TNotifyEvent OnChange;

protected:
    friend class TBasicActionLink;
    // Runs OnChange after a value changed (the clients following it were told already).
    virtual void Change();
    void RegisterChanges(TBasicActionLink* Value);
    void UnRegisterChanges(TBasicActionLink* Value);
    std::vector<TBasicActionLink*> FClients;
    TComponentRef<TComponent> FActionComponent;
};

// An action that belongs to an action list (which sees its Execute and Update first).
class TContainedAction : public TBasicAction {
public:
    explicit TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}
    ~TContainedAction() override;

    TCustomActionList* ActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* Value);
    // Position in the action list; -1 without one.
    int Index() const;
    std::string Category() const { return FCategory; }
    void SetCategory(const std::string& Value);

    // The list's OnExecute first; the action's own handler unless the list handled it.
    bool Execute() override;
    bool Update() override;

    bool HasParent() const override { return FActionList != nullptr; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

private:
    friend class TCustomActionList;
    TCustomActionList* FActionList = nullptr;
    std::string FCategory;
};

// The link of a client that shows an action's caption and state. Each IsXxxLinked tells
// whether the client still shows the action's value (a client given its own value stops
// following); each setter passes a new value on to a client that follows. The base knows no
// client and passes nothing.
class TActionLink : public TBasicActionLink {
public:
    using TBasicActionLink::TBasicActionLink;

    virtual bool IsCaptionLinked();
    virtual bool IsCheckedLinked();
    virtual bool IsEnabledLinked();
    virtual bool IsGroupIndexLinked();
    virtual bool IsHintLinked();
    virtual bool IsImageIndexLinked();
    virtual bool IsShortCutLinked();
    virtual bool IsVisibleLinked();

    virtual void SetAutoCheck(bool) {}
    virtual void SetCaption(const std::string&) {}
    virtual void SetChecked(bool) {}
    virtual void SetEnabled(bool) {}
    virtual void SetGroupIndex(int) {}
    virtual void SetHint(const std::string&) {}
    virtual void SetImageIndex(int) {}
    virtual void SetShortCut(TShortCut) {}
    virtual void SetVisible(bool) {}

protected:
    // The action as a custom action, or null.
    TCustomAction* CustomAction() const;
};

// An action with a caption, check state, enabled and visible state, hint, image and shortcut.
class TCustomAction : public TContainedAction {
public:
    explicit TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool Checked() const { return FChecked; }
    // Checking an action of a group (GroupIndex > 0) unchecks the others of its list's group.
    void SetChecked(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    std::string Hint() const { return FHint; }
    void SetHint(const std::string& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    // Executing toggles Checked (within a group only towards checked).
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value);

    // Updates first; a disabled action does nothing (false).
    bool Execute() override;

private:
    // Calls F on the TActionLink of every client.
    template <class F> void ForLinks(F f);
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    std::string FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FVisible = true;
    int FGroupIndex = 0;
    bool FAutoCheck = false;
    bool FChecking = false;
};

// The action applications place on forms.
class TAction : public TCustomAction {
public:
    explicit TAction(TComponent* AOwner);
};

// A list of actions with the images they name and handlers that see every action first.
class TCustomActionList : public TComponent {
public:
    explicit TCustomActionList(TComponent* AOwner);
    // Deletes its actions.
    ~TCustomActionList() override;

    int ActionCount() const { return int(FActions.size()); }
    TContainedAction* Actions(int Index) const;
    // The images the actions' ImageIndex names (cleared when that list is destroyed).
    TCustomImageList* Images() const { return FImages.Get(); }
    void SetImages(TCustomImageList* Value);

    // Runs OnExecute for Action; true when it handled the action.
    virtual bool ExecuteAction(TBasicAction* Action);
    // Runs OnUpdate for Action; true when it handled the action.
    virtual bool UpdateAction(TBasicAction* Action);

    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    TNotifyEvent OnChange;

protected:
    friend class TContainedAction;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void AddAction(TContainedAction* Action);
    void RemoveAction(TContainedAction* Action);
    virtual void Change();

private:
    std::vector<TContainedAction*> FActions;
    TComponentRef<TCustomImageList> FImages;
};

// The action list applications place on forms.
class TActionList : public TCustomActionList {
public:
    explicit TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}
};

// The link of a control: Caption, Enabled, Hint and Visible follow the action while the
// control shows the action's values.
class TControlActionLink : public TActionLink {
public:
    explicit TControlActionLink(TControl* AClient) : TActionLink(AClient), FControl(AClient) {}

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsVisibleLinked() override;
    void SetCaption(const std::string& Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const std::string& Value) override;
    void SetVisible(bool Value) override;

protected:
    TControl* FControl;
};

// The link of a menu item: Caption, Checked, Enabled, Hint, ImageIndex, ShortCut, Visible,
// GroupIndex (an item of a group shows as a radio item) and AutoCheck follow the action while
// the item shows the action's values.
class TMenuActionLink : public TActionLink {
public:
    explicit TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), FItem(AClient) {}

    bool IsAutoCheckLinked();
    bool IsCaptionLinked() override;
    bool IsCheckedLinked() override;
    bool IsEnabledLinked() override;
    bool IsGroupIndexLinked() override;
    bool IsHintLinked() override;
    bool IsImageIndexLinked() override;
    bool IsShortCutLinked() override;
    bool IsVisibleLinked() override;
    void SetAutoCheck(bool Value) override;
    void SetCaption(const std::string& Value) override;
    void SetChecked(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetGroupIndex(int Value) override;
    void SetHint(const std::string& Value) override;
    void SetImageIndex(int Value) override;
    void SetShortCut(TShortCut Value) override;
    void SetVisible(bool Value) override;

protected:
    TMenuItem* FItem;
};

// How a client (a control, a menu item) is clicked: a handler of its own comes before its
// action; otherwise, outside design mode, the linked action runs. False when the client is to
// fire its own OnClick.
bool ClickRunsAction(TComponent* Client, bool HasOwnHandler, TBasicActionLink* Link);

// Links a client to Value, or drops its link when Value is null. The link is made by Make when
// the client has none; the action notifies the client when it is freed; Changed(action,
// checkDefaults) takes the action's values now (keeping the client's own while the action is
// still loading) and after every change the action reports. True while the client is linked.
template <class TLink, class TMake, class TChanged>
bool SetClientAction(TComponent* Client, std::unique_ptr<TLink>& Link, TBasicAction* Value,
                     TMake Make, TChanged Changed) {
    TBasicAction* old = Link ? Link->Action() : nullptr;
    if (!Value) {
        if (old) old->RemoveFreeNotification(Client);
        Link.reset();
        return false;
    }
    if (Value == old) return true;
    if (!Link) Link = Make();
    if (old) old->RemoveFreeNotification(Client);
    Link->SetAction(Value);
    Link->OnChange = [&Link, Changed](TObject* Sender) {
        if (Sender && Link && Sender == Link->Action()) Changed(Sender, false);
    };
    Value->FreeNotification(Client);
    Changed(Value, Value->ComponentState().Contains(TComponentStateFlag::csLoading));
    return true;
}

// Registers the action classes with their published properties for component streaming.
void RegisterActionClasses();

} // namespace vcl
