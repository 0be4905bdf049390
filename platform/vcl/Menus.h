// Menus of the component model: menu items in a tree, main menus shown as a form's menu bar,
// popup menus (context menus of controls), owner drawing, shortcuts and the global popup list
// whose window receives the notifications of every popup menu's loop.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

using win::HMENU;

// A shortcut: the virtual key in the low byte, modifiers in the high bits.
using TShortCut = WORD;
inline constexpr TShortCut scNone = 0;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// "Ctrl+Shift+S", "F5", "Alt+Del", "Ctrl+Num +"; empty for scNone or an unnamed key.
std::string ShortCutToText(TShortCut ShortCut);
// The reverse of ShortCutToText, ignoring case; scNone when the text names no shortcut.
TShortCut TextToShortCut(const std::string& Text);
// Whether Str's hotkey (the character after a single "&") is the key VK (letters and digits,
// ignoring case).
bool IsAccel(WORD VK, const std::string& Str);
// The caption without its hotkey marks: "&&" becomes "&", a single "&" goes.
std::string StripHotkey(const std::string& Text);

inline const std::string cLineCaption = "-";

// TOwnerDrawState (Controls.h) tells the drawing events how an item shows.

class TBasicAction;
class TMenu;
class TMenuActionLink;
class TMenuItem;
class TPopupMenu;

using TMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

// One item of a menu. Items form a tree under their menu's root item (TMenu::Items); an item
// deletes its subitems when it goes, and leaves its parent. Each item has a command number,
// unique in the process, that names it in WM_COMMAND.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value) { FAutoCheck = Value; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    UINT Command() const { return FCommand; }
    // The submenu of an item with subitems (null for others or before the menu is built).
    HMENU Handle() const { return FHandle; }

    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int Index) const;
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Remove(TMenuItem* Item); // takes the item out; it stays alive
    void Delete(int Index);       // takes the item out; it stays alive
    void Clear();                 // deletes every subitem
    int IndexOf(const TMenuItem* Item) const;
    TMenuItem* Find(const std::string& ACaption) const; // by caption without hotkey marks
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
    bool IsLine() const { return FCaption == cLineCaption; }
    TMenu* GetParentMenu() const;
    TCustomImageList* GetImageList() const;

    // The action the item follows (Caption, Checked, Enabled, Hint, ImageIndex, ShortCut,
    // Visible, GroupIndex) and runs when chosen; cleared when the action is destroyed.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);
    TMenuActionLink* ActionLink() const { return FActionLink.get(); }
    // Lets the action update the item (the form calls it for its menu bar when the application
    // is idle, a popup menu before it shows, a submenu as it opens).
    virtual void InitiateAction();
    // InitiateAction of every subitem.
    void InitiateActions();

    // AutoCheck toggles Checked (unless a linked action does the checking); then OnClick, or
    // the action when the item has one and no OnClick of its own.
    virtual void Click();
    TNotifyEvent OnClick;
    TMenuDrawItemEvent OnDrawItem;
    TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
    TMenuMeasureItemEvent OnMeasureItem;

    // Streaming: items are written inside their parent item or menu.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

    // Owner drawing: OnAdvancedDrawItem, else OnDrawItem, else a plain look.
    virtual void AdvancedDrawItem(TCanvas* ACanvas, TRect ARect, TOwnerDrawState State,
                                  bool TopLevel);
    // OnMeasureItem may change the size proposed by the window system.
    virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);

protected:
    // The link a new action gets.
    virtual std::unique_ptr<TMenuActionLink> CreateActionLink();
    // Takes the action's values; with CheckDefaults only where the item has its default.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TMenu;
    void Changed();
    void AppendTo(HMENU Menu, bool OwnerDraw);
    bool HasVisibleSubitems() const;
    void ItemInfo(win::MENUITEMINFO& mi, std::string& text, bool OwnerDraw) const;
    void DestroyHandle();
    TMenuItem* FindByCommand(UINT Command);
    TMenuItem* FindByHandle(HMENU Handle);
    TMenuItem* FindByShortCut(TShortCut Value);

    std::string FCaption;
    bool FChecked = false, FEnabled = true, FVisible = true, FDefault = false;
    bool FRadioItem = false, FAutoCheck = false;
    int FGroupIndex = 0;
    int FImageIndex = -1;
    TShortCut FShortCut = scNone;
    std::string FHint;
    UINT FCommand = 0;
    HMENU FHandle = nullptr;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr; // for the root item of a menu
    std::unique_ptr<TMenuActionLink> FActionLink;
};

enum class TFindItemKind { fkCommand, fkHandle, fkShortCut };

// A menu: a root item whose subitems are its items, and the window system's menu built from
// them (rebuilt whenever an item changes).
class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;

    TMenuItem* Items() const { return FItems; }
    HMENU Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool Value);
    TCustomImageList* Images() const;
    void SetImages(TCustomImageList* Value);
    bool IsRightToLeft() const { return false; }

    TMenuItem* FindItem(uintptr_t Value, TFindItemKind Kind);
    // The item of this command clicked; false when the command is not this menu's.
    bool DispatchCommand(UINT ACommand);
    // WM_INITMENUPOPUP for one of this menu's submenus: the item whose submenu opens is
    // clicked (its OnClick runs), as the framework does.
    bool DispatchPopup(HMENU AMenuHandle);
    // A key message (WM_KEYDOWN, WM_SYSKEYDOWN) matching an item's shortcut clicks that item.
    bool IsShortCut(const TMessage& Message);
    // WM_MEASUREITEM and WM_DRAWITEM of this menu's owner-drawn items; false for others.
    bool MeasureItemMessage(LPARAM LParam);
    bool DrawItemMessage(LPARAM LParam);

    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

protected:
    virtual HMENU CreateMenuHandle() = 0;
    virtual void MenuChanged();
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TMenuItem;
    void Rebuild();
    bool DrawsItems() const;
    void Sync(HMENU Menu, TMenuItem* Parent);
    TMenuItem* FItems = nullptr;
    HMENU FHandle = nullptr;
    bool FOwnerDraw = false;
    TComponentRef<TComponent> FImages;
};

// A form's menu bar (TCustomForm::SetMenu shows it).
class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;
    // Shows the menu as the bar of a window (null: of none).
    void SetWindowHandle(HWND Value);
    HWND WindowHandle() const { return FWindowHandle; }

protected:
    HMENU CreateMenuHandle() override;
    void MenuChanged() override;

private:
    HWND FWindowHandle = nullptr;
};

// A context menu. With AutoPopup, a control whose PopupMenu it is shows it on WM_CONTEXTMENU
// (right-click release, Shift+F10, the menu key) with PopupComponent set to that control.
class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    TComponent* PopupComponent() const { return FPopupComponent.Get(); }
    void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
    TPoint PopupPoint() const { return FPopupPoint; }
    // OnPopup, then the menu at (X, Y) (screen) in a modal loop owned by the popup list's
    // window; the chosen item's OnClick runs when its WM_COMMAND arrives there.
    virtual void Popup(int X, int Y);
    TNotifyEvent OnPopup;

protected:
    HMENU CreateMenuHandle() override;
    virtual void DoPopup(TObject* Sender);

private:
    bool FAutoPopup = true;
    TComponentRef<TComponent> FPopupComponent;
    TPoint FPopupPoint{-1, -1};
};

// The popup menus of the application and the window that owns their menu loops. WndProc
// receives every notification of those loops (WM_ENTERMENULOOP, WM_INITMENUPOPUP,
// WM_MENUSELECT, WM_EXITMENULOOP, WM_COMMAND, owner drawing) and may be overridden; the
// global PopupList may be replaced by a descendant (and given back).
class TPopupList : public TObject {
public:
    TPopupList();
    ~TPopupList() override;
    TPopupList(const TPopupList&) = delete;
    TPopupList& operator=(const TPopupList&) = delete;
    // The owner window of popup menu loops, made on first use.
    HWND Window();
    void Add(TPopupMenu* Menu);
    void Remove(TPopupMenu* Menu);
    int Count() const { return int(FList.size()); }
    TPopupMenu* Items(int Index) const { return FList.at(size_t(Index)); }
    virtual void WndProc(TMessage& Message);

private:
    std::vector<TPopupMenu*> FList;
    HWND FWindow = nullptr;
};

// The popup list in use (never null: the framework's own list until replaced).
extern TPopupList* PopupList;

// Keys for the menus of a control's form before the control sees them: the PopupMenu
// shortcuts of the control and its parents, then the form's main menu. True when an item was
// clicked.
bool IsMenuKey(TControl* Control, const TMessage& Message);
// WM_CONTEXTMENU for a control with an AutoPopup PopupMenu: shows it (at the control's
// client origin for a request from the keyboard) and answers 1. False otherwise.
bool ContextPopup(TControl* Control, TMessage& Message);

// Registers the menu classes for component streaming (runs once).
void RegisterMenuClasses();

// The popup menu whose menu loop runs (Popup), null when none does or it was freed meanwhile;
// the popup list's window tells by it whose loop a notification belongs to.
TPopupMenu* ActivePopupMenu();

} // namespace vcl
