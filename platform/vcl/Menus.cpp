/*
 * Keeps a tree of menu items, mirrors it into window-system menus, and turns menu messages back
 * into item clicks, measuring and drawing. A TMenu owns a hidden root TMenuItem, and every other
 * item hangs below it. Each item takes a 16-bit command number from a shared set. A setter that
 * changes a value calls Changed, which climbs to the TMenu and resyncs its window-system handle.
 * The handle is updated in place when its shape is unchanged and rebuilt otherwise. Messages are
 * matched to items by command number or submenu handle. Popup menus join a TPopupList whose hidden
 * window receives the messages of TrackPopupMenu; a main menu attaches its handle to a window.
 * Action links copy an action's properties onto an item.
 */
#include "platform/vcl/Menus.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace vcl {

using namespace win;

// --- Shortcuts ---

namespace {

// The names of keys in shortcut texts; letters and digits are themselves.
std::string KeyName(WORD key) {
    // Letters and digits are their own virtual-key codes, so the key 'A' is named "A".
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
    // The function keys are contiguous from VK_F1: VK_F1 + 4 gives "F5", and 24 such keys are
    // covered.
    if (key >= VK_F1 && key < VK_F1 + 24)
        return std::string("F").append(std::to_string(key - VK_F1 + 1));
    // The numeric-pad digits are contiguous too: VK_NUMPAD0 + 7 gives "Num 7".
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return std::string("Num ").append(std::to_string(key - VK_NUMPAD0));
    switch (key) {
    case VK_BACK:
        return "BkSp";
    case VK_TAB:
        return "Tab";
    case VK_RETURN:
        return "Enter";
    case VK_ESCAPE:
        return "Esc";
    case VK_SPACE:
        return "Space";
    case VK_PRIOR:
        return "PgUp";
    case VK_NEXT:
        return "PgDn";
    case VK_END:
        return "End";
    case VK_HOME:
        return "Home";
    case VK_LEFT:
        return "Left";
    case VK_UP:
        return "Up";
    case VK_RIGHT:
        return "Right";
    case VK_DOWN:
        return "Down";
    case VK_INSERT:
        return "Ins";
    case VK_DELETE:
        return "Del";
    case VK_MULTIPLY:
        return "Num *";
    case VK_ADD:
        return "Num +";
    case VK_SUBTRACT:
        return "Num -";
    case VK_DECIMAL:
        return "Num Del";
    case VK_DIVIDE:
        return "Num /";
    }
    // An empty name means the key has no text. ShortCutToText then returns empty, and
    // TextToShortCut never matches that key.
    return {};
}

// Byte-wise prefix test that ignores case; the cast to unsigned char keeps tolower defined for
// bytes above 127. With equal sizes it is a whole-string match, as TextToShortCut uses it.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Gives the upper-cased character after the first single '&', stepping over "&&" pairs, which
// stand for a literal ampersand. For example, "Save && &Quit" gives 'Q'. The loop stops before the
// last character, so a trailing '&' gives -1, as does a caption with no mark.
int HotkeyOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::toupper(static_cast<unsigned char>(text[i + 1]));
    }
    return -1;
}

} // namespace

// Packs a key code and modifier bits into one value. A key with any bit set in its high byte
// cannot fit beside the modifier bits, so it gives scNone. For example, 'S' with ssCtrl gives 'S'
// | scCtrl.
TShortCut ShortCut(WORD Key, TShiftState Shift) {
    if (Key & 0xFF00) return scNone;
    TShortCut s = Key;
    if (Shift.Contains(TShiftStateFlag::ssShift)) s |= scShift;
    if (Shift.Contains(TShiftStateFlag::ssCtrl)) s |= scCtrl;
    if (Shift.Contains(TShiftStateFlag::ssAlt)) s |= scAlt;
    return s;
}

void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift) {
    // Undoes ShortCut: the low byte is the key, and Shift is rebuilt from empty, so any flags it
    // held before are dropped.
    Key = ShortCut & 0xFF;
    Shift = {};
    if (ShortCut & scShift) Shift.Include(TShiftStateFlag::ssShift);
    if (ShortCut & scCtrl) Shift.Include(TShiftStateFlag::ssCtrl);
    if (ShortCut & scAlt) Shift.Include(TShiftStateFlag::ssAlt);
}

std::string ShortCutToText(TShortCut ShortCut) {
    // A key with no name gives an empty text, even when modifiers are set.
    std::string name = KeyName(ShortCut & 0xFF);
    if (name.empty()) return {};
    std::string s;
    // Modifiers are written in a fixed order (Shift, Ctrl, Alt), so Ctrl and Shift with S reads
    // "Shift+Ctrl+S" whatever order the user pressed them in.
    if (ShortCut & scShift) s += "Shift+";
    if (ShortCut & scCtrl) s += "Ctrl+";
    if (ShortCut & scAlt) s += "Alt+";
    return s + name;
}

// Parses what ShortCutToText writes, ignoring case. Prefixes may come in any order and repeat, and
// the outer loop runs until a pass consumes none. The size test keeps a prefix from eating the
// whole text, so "Ctrl+" alone stays whole and matches no key. For example, "ctrl+alt+f5" gives
// Ctrl|Alt, and "f5" then matches VK_F1 + 4.
TShortCut TextToShortCut(const std::string& Text) {
    std::string rest = Text;
    TShortCut mods = 0;
    for (bool again = true; again;) {
        again = false;
        for (auto [prefix, bit] : {std::pair<const char*, TShortCut>{"Shift+", scShift},
                                   {"Ctrl+", scCtrl},
                                   {"Alt+", scAlt}})
            if (StartsWithNoCase(rest, prefix) && rest.size() > std::string(prefix).size()) {
                // Prefixes are tried in turn on the shortened rest within one pass, so
                // "Shift+Ctrl+" is consumed in a single pass.
                mods |= bit;
                rest = rest.substr(std::string(prefix).size());
                again = true;
            }
    }
    // The key is found by naming every code from 1 to 255 and comparing; the first code whose name
    // matches wins.
    for (WORD key = 1; key < 256; ++key) {
        std::string name = KeyName(key);
        if (!name.empty() && name.size() == rest.size() && StartsWithNoCase(rest, name))
            return TShortCut(key | mods);
    }
    return scNone;
}

bool IsAccel(WORD VK, const std::string& Str) {
    // A caption with no hotkey gives -1, which no key can equal.
    int h = HotkeyOf(Str);
    return h >= 0 && h == std::toupper(int(VK & 0xFF));
}

// Drops single '&' marks and keeps one '&' of each "&&" pair: "&File && Edit" becomes "File &
// Edit". A trailing lone '&' is dropped.
std::string StripHotkey(const std::string& Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '&') {
            if (i + 1 < Text.size() && Text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += Text[i];
    }
    return out;
}

// --- Command numbers ---

namespace {

// WM_COMMAND carries a 16-bit command: numbers are handed out from 1 and taken back.
std::set<UINT>& UsedCommands() {
    // The set holds every command number in use. Its order lets NewCommand find the lowest free
    // number by walking it once.
    static std::set<UINT> used;
    return used;
}

// Walks the sorted numbers from 1 and stops at the first gap: with {1, 2, 4} in use, c becomes 3.
// With 1 to 0xFFFF all in use, c ends at 0x10000. Then 0 is returned, a number never handed out,
// which FindItem treats as no match.
UINT NewCommand() {
    auto& used = UsedCommands();
    UINT c = 1;
    for (UINT u : used) {
        if (u != c) break;
        ++c;
    }
    if (c > 0xFFFF) return 0; // all taken: the item cannot be chosen by command
    used.insert(c);
    return c;
}

} // namespace

// --- TMenuItem ---

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
    // Every item reserves a command number as it is built, and its destructor frees it.
    RegisterMenuClasses();
    FCommand = NewCommand();
}

TMenuItem::~TMenuItem() {
    Destroying();
    // The action forgets this item's link before the item goes.
    SetAction(nullptr);
    // Subitems go with their item, newest first.
    while (!FItems.empty()) {
        // Each child is detached before it is deleted. Its own destructor then skips Remove on
        // this item while this loop empties the vector.
        TMenuItem* last = FItems.back();
        FItems.pop_back();
        last->FParent = nullptr;
        delete last;
    }
    // The subitems are gone by now, so only this item's own submenu handle is left to handle.
    DestroyHandle();
    // Leaving the parent goes through Delete, which reports the change, so a live menu rebuilds
    // without this item.
    if (FParent) FParent->Remove(this);
    // The root item of a TMenu holds 0 and frees no number.
    if (FCommand) UsedCommands().erase(FCommand);
}

// Each setter below returns early on an unchanged value, so nothing is rebuilt. Otherwise Changed
// resyncs the owning menu's handle.
void TMenuItem::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    Changed();
}

void TMenuItem::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    // A checked radio item unchecks the others of its group among its siblings.
    if (Value && FRadioItem && FParent)
        for (TMenuItem* s : FParent->FItems)
            if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex) s->FChecked = false;
    // The siblings' flags were cleared directly. The single rebuild here updates them in the
    // window menu along with this item, since Sync walks every item.
    Changed();
}

void TMenuItem::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Changed();
}

void TMenuItem::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Changed();
}

void TMenuItem::SetDefault(bool Value) {
    if (Value == FDefault) return;
    FDefault = Value;
    Changed();
}

void TMenuItem::SetRadioItem(bool Value) {
    if (Value == FRadioItem) return;
    FRadioItem = Value;
    Changed();
}

// No Changed call: the group decides only which siblings SetChecked clears, and it is not part of
// what ItemInfo sends.
void TMenuItem::SetGroupIndex(int Value) {
    FGroupIndex = Value;
}

void TMenuItem::SetImageIndex(int Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
    if (Value == FShortCut) return;
    FShortCut = Value;
    Changed();
}

TMenuItem* TMenuItem::Items(int Index) const {
    // Items(Count()) throws, as does any negative index.
    if (Index < 0 || size_t(Index) >= FItems.size()) throw EListError("Menu index out of bounds");
    return FItems[size_t(Index)];
}

void TMenuItem::Add(TMenuItem* Item) {
    Insert(Count(), Item);
}

// A null item is ignored. An item that already has a parent throws rather than being moved. The
// walk up from this item through its ancestors rejects inserting an item into itself or into one
// of its own descendants.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) return;
    if (Item->FParent) throw EComponentError("Menu inserted twice");
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == Item) throw EComponentError("A menu item cannot contain itself");
    // Out-of-range indexes are clamped: Insert(-3, x) puts x first, and Insert(100, x) appends it.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    Changed();
}

// An item that is not a direct child is left alone.
void TMenuItem::Remove(TMenuItem* Item) {
    int i = IndexOf(Item);
    if (i >= 0) Delete(i);
}

// Items() throws on a bad index before anything changes. The item is detached but not freed, so
// the caller now owns it. It also drops its submenu handle, since it no longer belongs to a built
// menu.
void TMenuItem::Delete(int Index) {
    TMenuItem* item = Items(Index);
    FItems.erase(FItems.begin() + Index);
    item->FParent = nullptr;
    item->DestroyHandle();
    Changed();
}

// Each deleted child removes itself from FItems in its destructor, through FParent->Remove, and
// that is what shortens the vector for this loop.
void TMenuItem::Clear() {
    while (!FItems.empty())
        delete FItems.back();
}

// Linear search over the direct children; -1 when the item is absent.
int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
    // Hotkey marks are ignored on both sides, so Find("File") matches "&File". Case still counts,
    // only direct children are searched, and the first match wins.
    std::string want = StripHotkey(ACaption);
    for (TMenuItem* i : FItems)
        if (StripHotkey(i->FCaption) == want) return i;
    return nullptr;
}

// Climbs to the top item. Only the root item made by a TMenu has FMenu set, so an item in a
// detached subtree gives null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* p = this;
    while (p->FParent)
        p = p->FParent;
    return p->FMenu;
}

TCustomImageList* TMenuItem::GetImageList() const {
    TMenu* m = GetParentMenu();
    // Items use their menu's image list; an item outside a menu has none.
    return m ? m->Images() : nullptr;
}

void TMenuItem::Click() {
    // alive reads false once this item is destroyed. Testing it after SetChecked keeps the click
    // from going on with a freed item.
    TComponentRef<TComponent> alive(this);
    // An action that checks itself checks the item through the link; checking here as well
    // would undo it.
    bool actionChecks = FActionLink && FActionLink->Action() && FActionLink->IsAutoCheckLinked();
    if (FAutoCheck && !actionChecks) SetChecked(!FChecked);
    if (!alive) return;
    // OnClick fires here only when ClickRunsAction reports it did not handle the click through the
    // link.
    if (!ClickRunsAction(this, bool(OnClick), FActionLink.get())) FireEvent(this, OnClick, this);
}

TBasicAction* TMenuItem::Action() const {
    return FActionLink ? FActionLink->Action() : nullptr;
}

// SetClientAction is given a factory for the link and a callback for action changes. Passing
// nullptr unlinks, as the destructor does.
void TMenuItem::SetAction(TBasicAction* Value) {
    SetClientAction(
        this, FActionLink, Value, [this] { return CreateActionLink(); },
        [this](TObject* Sender, bool CheckDefaults) { ActionChange(Sender, CheckDefaults); });
}

std::unique_ptr<TMenuActionLink> TMenuItem::CreateActionLink() {
    return std::make_unique<TMenuActionLink>(this);
}

// Copies an action's properties onto the item. With CheckDefaults set, a property is copied only
// while the item still holds its default: AutoCheck off, empty caption, GroupIndex 0, unchecked,
// enabled, empty hint, negative ImageIndex, no shortcut, visible. Each test is made as its step is
// called, so it sees the values left by earlier steps.
void TMenuItem::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (!a) return;
    TComponentRef<TMenuItem> alive(this);
    // Every step checks alive first, so once a setter's side effects free this item, the remaining
    // steps do nothing.
    auto step = [&](bool isDefault, auto&& set) {
        if (alive && (!CheckDefaults || isDefault)) set();
    };
    step(!FAutoCheck, [&] { SetAutoCheck(a->AutoCheck()); });
    step(FCaption.empty(), [&] { SetCaption(a->Caption()); });
    // The group first, so that a checked item of a group unchecks its radio siblings.
    step(FGroupIndex == 0, [&] {
        SetGroupIndex(a->GroupIndex());
        // A positive group makes the item a radio item, as TMenuActionLink::SetGroupIndex does.
        if (a->GroupIndex() > 0) SetRadioItem(true);
    });
    step(!FChecked, [&] { SetChecked(a->Checked()); });
    step(FEnabled, [&] { SetEnabled(a->Enabled()); });
    step(FHint.empty(), [&] { SetHint(a->Hint()); });
    step(FImageIndex < 0, [&] { SetImageIndex(a->ImageIndex()); });
    step(FShortCut == scNone, [&] { SetShortCut(a->ShortCut()); });
    step(FVisible, [&] { SetVisible(a->Visible()); });
}

void TMenuItem::InitiateAction() {
    // Updating the link refreshes the action, whose state comes back through the link's setters.
    if (FActionLink) FActionLink->Update();
}

void TMenuItem::InitiateActions() {
    // An update may add or free items: walk a copy, skipping the ones that went.
    std::vector<TComponentRef<TMenuItem>> list(FItems.begin(), FItems.end());
    TComponentRef<TMenuItem> alive(this);
    for (auto& r : list) {
        if (!alive) return;
        // Testing the parent skips children that an earlier update moved under another item.
        if (TMenuItem* i = r.Get(); i && i->FParent == this) i->InitiateAction();
    }
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // A destroyed action has let go of its links already (Action() reads null).
    if (Operation == TOperation::opRemove && FActionLink &&
        (!FActionLink->Action() || FActionLink->Action() == AComponent))
        FActionLink.reset();
}

// For streaming, a top-level item reports its TMenu as its parent component rather than the hidden
// root item; deeper items report their parent item.
TComponent* TMenuItem::GetParentComponent() const {
    if (FParent && FParent->FMenu) return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
    // Detaching first keeps Insert from throwing "Menu inserted twice". A Value that is neither a
    // TMenu nor a TMenuItem leaves the item detached.
    if (FParent) FParent->Remove(this);
    if (auto* m = dynamic_cast<TMenu*>(Value))
        m->Items()->Add(this);
    else if (auto* i = dynamic_cast<TMenuItem*>(Value))
        i->Add(this);
}

void TMenuItem::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    // Walks a copy, since Proc may change the list. Only direct children owned by Root are
    // reported.
    for (TMenuItem* i : std::vector<TMenuItem*>(FItems))
        if (i->Owner() == Root) Proc(i);
}

void TMenuItem::Changed() {
    // An item outside a menu has no TMenu, so its changes stay in its fields until it is added to
    // one.
    if (TMenu* m = GetParentMenu()) m->MenuChanged();
}

void TMenuItem::DestroyHandle() {
    // The window system's submenu goes with the menu that holds it; here only forget it.
    for (TMenuItem* i : FItems)
        i->DestroyHandle();
    // Only a submenu handle made by AppendTo is destroyed here. The root item's handle, marked by
    // FMenu, belongs to its TMenu.
    if (FHandle && FMenu == nullptr) win::DestroyMenu(FHandle);
    if (FMenu == nullptr) FHandle = nullptr;
}

// Appends this item to a window-system menu: a separator for "-", a submenu for an item with
// visible subitems; its caption followed by a tab and the shortcut text.
void TMenuItem::AppendTo(HMENU Menu, bool OwnerDraw) {
    // Hidden items get no window entry, so window positions count only visible items. Sync relies
    // on this when it compares shapes.
    if (!FVisible) return;
    MENUITEMINFO mi;
    std::string text;
    ItemInfo(mi, text, OwnerDraw);
    // A submenu is made only when some subitem is visible; an item whose children are all hidden
    // shows as a plain item. FHandle is kept so that FindByHandle can map WM_INITMENUPOPUP back to
    // this item.
    if (HasVisibleSubitems()) {
        FHandle = win::CreatePopupMenu();
        for (TMenuItem* i : FItems)
            i->AppendTo(FHandle, OwnerDraw);
        mi.fMask |= MIIM_SUBMENU;
        mi.hSubMenu = FHandle;
    }
    // The item is appended at the end of Menu, by position.
    InsertMenuItem(Menu, UINT(GetMenuItemCount(Menu)), true, &mi);
}

bool TMenuItem::HasVisibleSubitems() const {
    return std::any_of(FItems.begin(), FItems.end(), [](TMenuItem* i) { return i->FVisible; });
}

// The item as the window system holds it (all but its submenu); Text keeps the caption that
// dwTypeData points to.
void TMenuItem::ItemInfo(MENUITEMINFO& mi, std::string& text, bool OwnerDraw) const {
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA;
    // The command goes in both the ID and the item data. Measure and draw messages find the item
    // by itemID through fkCommand.
    mi.wID = FCommand;
    mi.dwItemData = FCommand;
    // In an owner-drawn menu the separators are the owner's too, so that a menu drawn as one
    // picture (a skin) gets its lines in the same picture.
    mi.fType = (IsLine() ? MFT_SEPARATOR : 0) | (FRadioItem ? MFT_RADIOCHECK : 0) |
               (OwnerDraw ? MFT_OWNERDRAW : 0);
    mi.fState =
        (FChecked ? MFS_CHECKED : 0) | (FEnabled ? 0 : MFS_GRAYED) | (FDefault ? MFS_DEFAULT : 0);
    text = FCaption;
    // The shortcut is shown after a tab, except on the items of a menu bar.
    bool onBar = FParent && dynamic_cast<TMainMenu*>(FParent->FMenu);
    if (FShortCut != scNone && !onBar) {
        text += '\t';
        text += ShortCutToText(FShortCut);
    }
    // dwTypeData points into text, so mi stays valid only while the caller's text lives. Sync and
    // AppendTo keep both as locals around the system call.
    mi.dwTypeData = text.data();
}

TMenuItem* TMenuItem::FindByCommand(UINT Command) {
    // The root item is excluded by its FMenu, so its number never answers a command. Children are
    // searched depth first.
    if (FCommand == Command && !FMenu) return this;
    for (TMenuItem* i : FItems)
        if (TMenuItem* r = i->FindByCommand(Command)) return r;
    return nullptr;
}

TMenuItem* TMenuItem::FindByHandle(HMENU Handle) {
    // A null handle never matches, so items without a submenu are not found by it.
    if (FHandle == Handle && Handle) return this;
    for (TMenuItem* i : FItems)
        if (TMenuItem* r = i->FindByHandle(Handle)) return r;
    return nullptr;
}

// A hidden or disabled item is skipped together with its whole subtree. The search is depth first,
// so an item's own shortcut wins over one of its children's.
TMenuItem* TMenuItem::FindByShortCut(TShortCut Value) {
    for (TMenuItem* i : FItems) {
        if (!i->FVisible || !i->FEnabled) continue;
        if (i->FShortCut == Value) return i;
        if (TMenuItem* r = i->FindByShortCut(Value)) return r;
    }
    return nullptr;
}

// The order of choice is OnAdvancedDrawItem with the full state, then OnDrawItem with only the
// selection, then the plain look below.
void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, TRect ARect, TOwnerDrawState State, bool) {
    if (OnAdvancedDrawItem) {
        FireEvent(this, OnAdvancedDrawItem, this, ACanvas, ARect, State);
        return;
    }
    bool selected = State.Contains(TOwnerDrawStateFlag::odSelected);
    if (OnDrawItem) {
        FireEvent(this, OnDrawItem, this, ACanvas, ARect, selected);
        return;
    }
    // A plain look: the highlight behind a selected item, the caption after the glyph column.
    ACanvas->Brush()->SetColor(selected ? gfx::clHighlight : gfx::clMenu);
    ACanvas->FillRect(ARect);
    if (IsLine()) {
        // A separator is a shadow-coloured line across the middle of the rectangle, one pixel in
        // from each side.
        int y = (ARect.Top + ARect.Bottom) / 2;
        ACanvas->Pen()->SetColor(gfx::clBtnShadow);
        ACanvas->MoveTo(ARect.Left + 1, y);
        ACanvas->LineTo(ARect.Right - 1, y);
        return;
    }
    // An image is drawn only when its index is within the list. It is centred in a column as wide
    // as the image plus 8, so with 16-pixel images it lands at Left + 4.
    if (TCustomImageList* images = GetImageList();
        images && FImageIndex >= 0 && FImageIndex < images->Count()) {
        int glyph = images->Width() + 8;
        images->Draw(*ACanvas, ARect.Left + (glyph - images->Width()) / 2,
                     ARect.Top + (ARect.Height() - images->Height()) / 2, FImageIndex, FEnabled);
    }
    ACanvas->Font()->SetColor(!FEnabled  ? gfx::clGrayText
                              : selected ? gfx::clHighlightText
                                         : gfx::clMenuText);
    TRect r = ARect;
    // The caption starts after the glyph column: the image width plus 8, or 20 pixels without a
    // list, matching MeasureItem.
    r.Left += GetImageList() ? GetImageList()->Width() + 8 : 20;
    ACanvas->Brush()->SetStyle(TBrushStyle::bsClear);
    ACanvas->TextRect(r, FCaption, {TTextFormats::tfSingleLine, TTextFormats::tfVerticalCenter});
}

// The size of the plain look first: the glyph column (the image list's width and a margin, or
// 20 pixels), the caption and shortcut, room for a submenu arrow; a separator is 8 pixels high
// and an image sets the least height. OnMeasureItem may then change both.
void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
    TCustomImageList* images = GetImageList();
    if (IsLine()) {
        // Only the height is set for a separator; Width stays as the window system passed it.
        Height = 8;
    } else {
        int glyph = images ? images->Width() + 8 : 20;
        std::string text = StripHotkey(FCaption);
        if (FShortCut != scNone) text += "    " + ShortCutToText(FShortCut);
        // For example, with no image list and a 100-pixel text, the width is 20 + 100 + 16 = 136.
        Width = glyph + ACanvas->TextWidth(text) + 16;
        // An image list of 16-pixel images makes the height at least 20, while a taller supplied
        // height is kept.
        if (images) Height = std::max(Height, images->Height() + 4);
    }
    FireEvent(this, OnMeasureItem, this, ACanvas, Width, Height);
}

// --- TMenu ---

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
    RegisterMenuClasses();
    // The root item is owned by this menu and marked by FMenu. Its command number goes back to the
    // pool, and 0 takes its place, so no command can reach it.
    FItems = new TMenuItem(this);
    FItems->FMenu = this;
    UsedCommands().erase(FItems->FCommand);
    FItems->FCommand = 0;
}

TMenu::~TMenu() {
    Destroying();
    // Destroying the window menu destroys the submenus it holds as well.
    if (FHandle) win::DestroyMenu(FHandle);
    FHandle = nullptr;
    // The items go with the menu (whoever owns them), no longer reporting changes to it.
    FItems->FHandle = nullptr;
    FItems->FMenu = nullptr;
    delete FItems;
    FItems = nullptr;
}

HMENU TMenu::Handle() {
    // The handle is made on first use and made again if the old one is no longer a menu. The root
    // item shares it, so FindByHandle can match the menu as a whole.
    if (!FHandle || !IsMenu(FHandle)) {
        FHandle = CreateMenuHandle();
        FItems->FHandle = FHandle;
        Rebuild();
    }
    return FHandle;
}

void TMenu::Rebuild() {
    // Before any handle exists there is nothing to sync; Handle() builds everything on first use.
    if (FHandle) Sync(FHandle, FItems);
}

bool TMenu::DrawsItems() const {
    // Images need drawing the window system does not know; a menu with an image list draws its
    // items itself, as an owner-drawn one does.
    return FOwnerDraw || FImages.Get();
}

// Brings a window-system menu in line with an item's subitems. Where the shape is unchanged
// (the same visible items, submenus where there were submenus) the items are updated in place,
// so that a change made while the menu is open (an OnClick run as a submenu opens, say) does
// not pull the submenus away from under the menu loop; otherwise the level is built anew.
void TMenu::Sync(HMENU Menu, TMenuItem* Parent) {
    std::vector<TMenuItem*> shown;
    for (TMenuItem* i : Parent->FItems)
        if (i->FVisible) shown.push_back(i);
    // Window position k holds the k-th visible item, because AppendTo skips hidden ones.
    bool same = GetMenuItemCount(Menu) == int(shown.size());
    for (size_t k = 0; same && k < shown.size(); ++k) {
        HMENU sub = GetSubMenu(Menu, int(k));
        // The k-th item must have a submenu exactly when it has visible subitems, and the submenu
        // must be the handle that item recorded.
        same = shown[k]->HasVisibleSubitems() ? sub && sub == shown[k]->FHandle : !sub;
    }
    if (same) {
        for (size_t k = 0; k < shown.size(); ++k) {
            MENUITEMINFO mi;
            std::string text;
            // ItemInfo does not ask for MIIM_SUBMENU, so updating in place leaves each submenu
            // attached.
            shown[k]->ItemInfo(mi, text, DrawsItems());
            SetMenuItemInfo(Menu, UINT(k), true, &mi);
            if (shown[k]->FHandle) Sync(shown[k]->FHandle, shown[k]);
        }
        return;
    }
    // Emptying the menu destroys the submenus it holds; items then forget their handles.
    for (TMenuItem* i : Parent->FItems)
        i->DestroyHandle();
    // Deleting by position 0 again and again empties the menu whatever its length.
    while (GetMenuItemCount(Menu) > 0)
        win::DeleteMenu(Menu, 0, MF_BYPOSITION);
    for (TMenuItem* i : Parent->FItems)
        i->AppendTo(Menu, DrawsItems());
}

void TMenu::MenuChanged() {
    // Nothing is rebuilt before a handle exists or while the menu is being destroyed.
    if (FHandle && !ComponentState().Contains(TComponentStateFlag::csDestroying)) Rebuild();
}

void TMenu::SetOwnerDraw(bool Value) {
    if (Value == FOwnerDraw) return;
    FOwnerDraw = Value;
    MenuChanged();
}

TCustomImageList* TMenu::Images() const {
    return static_cast<TCustomImageList*>(FImages.Get());
}

void TMenu::SetImages(TCustomImageList* Value) {
    FImages = Value;
    // FreeNotification lets Notification clear FImages when the list is destroyed.
    if (Value) Value->FreeNotification(this);
    MenuChanged();
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FImages.Get()) FImages = nullptr;
}

// A zero value finds nothing for commands or shortcuts, which keeps command 0 of the root item
// from matching.
TMenuItem* TMenu::FindItem(uintptr_t Value, TFindItemKind Kind) {
    switch (Kind) {
    case TFindItemKind::fkCommand:
        return Value ? FItems->FindByCommand(UINT(Value)) : nullptr;
    case TFindItemKind::fkHandle:
        return FItems->FindByHandle(reinterpret_cast<HMENU>(Value));
    case TFindItemKind::fkShortCut:
        return Value ? FItems->FindByShortCut(TShortCut(Value)) : nullptr;
    }
    return nullptr;
}

bool TMenu::DispatchCommand(UINT ACommand) {
    TMenuItem* item = FindItem(ACommand, TFindItemKind::fkCommand);
    // false lets the caller try other menus, as TPopupList::WndProc does.
    if (!item) return false;
    item->Click();
    return true;
}

// Maps a WM_INITMENUPOPUP handle to its item. The root matches when the whole menu opens: its
// actions are refreshed, but no Click runs. A submenu's item runs Click as it opens, which is why
// Sync updates in place.
bool TMenu::DispatchPopup(HMENU AMenuHandle) {
    TMenuItem* item = FindItem(reinterpret_cast<uintptr_t>(AMenuHandle), TFindItemKind::fkHandle);
    if (!item) return false;
    // The submenu's items show their actions' state as it opens.
    TComponentRef<TMenuItem> alive(item);
    item->InitiateActions();
    if (alive && item != FItems) item->Click();
    return true;
}

bool TMenu::IsShortCut(const TMessage& Message) {
    if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN) return false;
    WORD key = WORD(Message.WParam & 0xFF);
    // A bare modifier key never forms a shortcut.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return false;
    // The modifiers come from the message's lParam through KeyDataToShiftState, and the found item
    // must be visible and enabled.
    TShortCut sc = vcl::ShortCut(key, KeyDataToShiftState(Message.LParam));
    TMenuItem* item = FindItem(sc, TFindItemKind::fkShortCut);
    if (!item) return false;
    item->Click();
    return true;
}

bool TMenu::MeasureItemMessage(LPARAM LParam) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(LParam);
    // Only menu items are measured; other owner-drawn controls are left to the caller.
    if (!mis || mis->CtlType != ODT_MENU) return false;
    TMenuItem* item = FindItem(mis->itemID, TFindItemKind::fkCommand);
    if (!item) return false;
    gfx::TBitmap32 scratch;
    // A one-pixel bitmap DC gives a canvas to measure text with, without needing a window DC.
    scratch.SetSize(1, 1);
    HDC dc = CreateBitmapDC(&scratch);
    {
        TCanvas canvas(dc);
        int w = int(mis->itemWidth), h = int(mis->itemHeight);
        TComponentRef<TComponent> alive(this);
        item->MeasureItem(&canvas, w, h);
        // Negative sizes from a handler are clamped to 0 before they go back to the system.
        mis->itemWidth = UINT(std::max(w, 0));
        mis->itemHeight = UINT(std::max(h, 0));
    }
    // The DC is deleted after the inner scope, once the canvas is gone.
    DeleteDC(dc);
    return true;
}

bool TMenu::DrawItemMessage(LPARAM LParam) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(LParam);
    if (!dis || dis->CtlType != ODT_MENU) return false;
    TMenuItem* item = FindItem(dis->itemID, TFindItemKind::fkCommand);
    if (!item) return false;
    // The system's ODS flags are turned into the owner-draw state the item's events receive.
    TOwnerDrawState state;
    if (dis->itemState & ODS_SELECTED) state.Include(TOwnerDrawStateFlag::odSelected);
    if (dis->itemState & ODS_GRAYED) state.Include(TOwnerDrawStateFlag::odGrayed);
    if (dis->itemState & ODS_DISABLED) state.Include(TOwnerDrawStateFlag::odDisabled);
    if (dis->itemState & ODS_CHECKED) state.Include(TOwnerDrawStateFlag::odChecked);
    if (dis->itemState & ODS_DEFAULT) state.Include(TOwnerDrawStateFlag::odDefault);
    TCanvas canvas(dis->hDC);
    // The last argument is true for an item on the top level of this menu.
    item->AdvancedDrawItem(&canvas, dis->rcItem, state, item->Parent() == FItems);
    return true;
}

void TMenu::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    // A menu's streamed children are its root item's children.
    FItems->GetChildren(Proc, Root);
}

// --- TMainMenu ---

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TMainMenu::~TMainMenu() {
    Destroying();
    // The window loses the menu only if it still shows this one. HandleAllocated is tested first
    // so that Handle() does not build a handle just for the comparison.
    if (FWindowHandle && IsWindow(FWindowHandle) && HandleAllocated() &&
        GetMenu(FWindowHandle) == Handle())
        win::SetMenu(FWindowHandle, nullptr);
}

HMENU TMainMenu::CreateMenuHandle() {
    return win::CreateMenu();
}

void TMainMenu::SetWindowHandle(HWND Value) {
    // The old window loses the menu only if it still shows this one. Assigning a window builds the
    // handle through Handle(), and passing null only detaches.
    if (FWindowHandle && IsWindow(FWindowHandle) && FWindowHandle != Value &&
        GetMenu(FWindowHandle) == Handle())
        win::SetMenu(FWindowHandle, nullptr);
    FWindowHandle = Value;
    if (Value && IsWindow(Value)) win::SetMenu(Value, Handle());
}

void TMainMenu::MenuChanged() {
    TMenu::MenuChanged();
    // A menu bar is not redrawn by itself after its items change, so DrawMenuBar follows each
    // rebuild.
    if (FWindowHandle && IsWindow(FWindowHandle)) DrawMenuBar(FWindowHandle);
}

// --- TPopupMenu ---

namespace {

// Every TPopupList registers here, so a popup's destructor can leave lists that are no longer the
// current one.
std::vector<TPopupList*>& AllLists() {
    static std::vector<TPopupList*> lists;
    return lists;
}

// Never destroyed: menus may be freed during shutdown after static objects are gone.
TPopupList& DefaultList() {
    static TPopupList* list = new TPopupList;
    return *list;
}

} // namespace

// The current list starts as the default one; TPopupList's destructor falls back to it.
TPopupList* PopupList = &DefaultList();

namespace {
// The popup whose menu loop is running. As a TComponentRef, it reads null once that menu is freed.
TComponentRef<TPopupMenu> gActivePopupMenu;
} // namespace

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {
    // A popup joins the current list when it is built.
    PopupList->Add(this);
}

TPopupMenu::~TPopupMenu() {
    Destroying();
    // Out of every list, the replaced ones included: none may keep a dangling entry.
    for (TPopupList* l : AllLists())
        l->Remove(this);
}

HMENU TPopupMenu::CreateMenuHandle() {
    return win::CreatePopupMenu();
}

void TPopupMenu::DoPopup(TObject* Sender) {
    FireEvent(this, OnPopup, Sender);
}

// OnPopup runs first and may free the menu; actions are refreshed next. TrackPopupMenu then runs
// the menu loop, with its messages going to PopupList's hidden window. TRestore puts back the
// outer popup when the call returns, and also if it throws.
void TPopupMenu::Popup(int X, int Y) {
    TComponentRef<TComponent> alive(this);
    FPopupPoint = {X, Y};
    DoPopup(this);
    if (!alive) return;
    Items()->InitiateActions();
    if (!alive) return;
    // Known as the menu in its loop until the loop returns (an inner Popup, which the window
    // system refuses while a loop runs, leaves the outer one in place).
    TComponentRef<TPopupMenu> outer = gActivePopupMenu;
    gActivePopupMenu = this;
    struct TRestore {
        TComponentRef<TPopupMenu>& Outer;
        ~TRestore() { gActivePopupMenu = Outer.Get(); }
    } restore{outer};
    TrackPopupMenu(Handle(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, X, Y, 0, PopupList->Window(),
                   nullptr);
}

// --- TPopupList ---

TPopupList::TPopupList() {
    // Each list registers itself so popup destructors can find it.
    AllLists().push_back(this);
}

TPopupList::~TPopupList() {
    auto& all = AllLists();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // When the current list goes away, the default one takes its place.
    if (PopupList == this) PopupList = &DefaultList();
    if (FWindow) DeallocateHWnd(FWindow);
}

HWND TPopupList::Window() {
    if (!FWindow || !IsWindow(FWindow)) {
        if (FWindow) DeallocateHWnd(FWindow);
        // The hidden window is made on first use and made again if it was destroyed.
        FWindow = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    }
    return FWindow;
}

void TPopupList::Add(TPopupMenu* Menu) {
    // Null menus and duplicates are ignored.
    if (Menu && std::find(FList.begin(), FList.end(), Menu) == FList.end()) FList.push_back(Menu);
}

void TPopupList::Remove(TPopupMenu* Menu) {
    FList.erase(std::remove(FList.begin(), FList.end(), Menu), FList.end());
}

void TPopupList::WndProc(TMessage& Message) {
    // The menus are walked on a copy: a handler may create or free popup menus.
    std::vector<TComponentRef<TComponent>> menus(FList.begin(), FList.end());
    // Stops at the first menu that handles the message; menus freed since the copy was taken read
    // null and are passed over.
    auto each = [&](auto&& f) {
        for (auto& ref : menus)
            if (auto* m = static_cast<TPopupMenu*>(ref.Get()); m && f(m)) return true;
        return false;
    };
    switch (Message.Msg) {
    case WM_COMMAND:
        // The command is the low word of WParam, matching the 16-bit numbers NewCommand hands out.
        if (each([&](TPopupMenu* m) { return m->DispatchCommand(LOWORD(Message.WParam)); })) return;
        break;
    case WM_INITMENUPOPUP:
        if (each([&](TPopupMenu* m) {
                return m->DispatchPopup(reinterpret_cast<HMENU>(Message.WParam));
            }))
            return;
        break;
    case WM_MEASUREITEM:
        if (each([&](TPopupMenu* m) { return m->MeasureItemMessage(Message.LParam); })) {
            // A result of 1 tells the system the item was measured or drawn here.
            Message.Result = 1;
            return;
        }
        break;
    case WM_DRAWITEM:
        if (each([&](TPopupMenu* m) { return m->DrawItemMessage(Message.LParam); })) {
            Message.Result = 1;
            return;
        }
        break;
    }
    // Messages no menu handled go to the default window procedure.
    if (FWindow && IsWindow(FWindow))
        Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
}

// --- Controls and forms ---

bool IsMenuKey(TControl* Control, const TMessage& Message) {
    // The popup menus of the control and its parents are tried innermost first, then the form's
    // main menu.
    TComponentRef<TComponent> alive(Control);
    for (TControl* c = Control; c; c = c->Parent())
        if (TPopupMenu* p = c->PopupMenu(); p && p->IsShortCut(Message)) return true;
    // If a handler freed the control, the key counts as handled, and the control is not touched
    // again.
    if (!alive) return true;
    if (TCustomForm* form = GetParentForm(Control))
        if (TMainMenu* m = form->Menu(); m && m->IsShortCut(Message)) return true;
    return false;
}

bool ContextPopup(TControl* Control, TMessage& Message) {
    // A request by the mouse over a windowless child with a menu of its own is that child's.
    if (auto* wc = dynamic_cast<TWinControl*>(Control); wc && Message.LParam != -1) {
        TPoint at =
            wc->ScreenToClient({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        if (TControl* child = wc->ControlAtPos(at, false); child && child->PopupMenu())
            Control = child;
    }
    TPopupMenu* menu = Control->PopupMenu();
    if (!menu || !menu->AutoPopup()) return false;
    TPoint pt{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    // An LParam of -1 marks a request from the keyboard, which places the menu at the control's
    // client origin.
    if (Message.LParam == -1) pt = Control->ClientToScreen({0, 0});
    // The result is set before Popup, which only returns when the menu loop ends.
    menu->SetPopupComponent(Control);
    Message.Result = 1;
    menu->Popup(pt.X, pt.Y);
    return true;
}

// --- TMenuActionLink ---

bool TMenuActionLink::IsAutoCheckLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->AutoCheck() == a->AutoCheck();
}

bool TMenuActionLink::IsCaptionLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->Caption() == a->Caption();
}

bool TMenuActionLink::IsCheckedLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->Checked() == a->Checked();
}

bool TMenuActionLink::IsEnabledLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->Enabled() == a->Enabled();
}

bool TMenuActionLink::IsGroupIndexLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->GroupIndex() == a->GroupIndex();
}

bool TMenuActionLink::IsHintLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->Hint() == a->Hint();
}

bool TMenuActionLink::IsImageIndexLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->ImageIndex() == a->ImageIndex();
}

bool TMenuActionLink::IsShortCutLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->ShortCut() == a->ShortCut();
}

bool TMenuActionLink::IsVisibleLinked() {
    TCustomAction* a = CustomAction();
    return a && FItem->Visible() == a->Visible();
}

void TMenuActionLink::SetAutoCheck(bool Value) {
    if (IsAutoCheckLinked()) FItem->SetAutoCheck(Value);
}

void TMenuActionLink::SetCaption(const std::string& Value) {
    FItem->SetCaption(Value);
}

void TMenuActionLink::SetChecked(bool Value) {
    FItem->SetChecked(Value);
}

void TMenuActionLink::SetEnabled(bool Value) {
    FItem->SetEnabled(Value);
}

void TMenuActionLink::SetGroupIndex(int Value) {
    FItem->SetGroupIndex(Value);
    // An item of an action's group shows as one of a set of choices.
    if (Value > 0) FItem->SetRadioItem(true);
}

void TMenuActionLink::SetHint(const std::string& Value) {
    FItem->SetHint(Value);
}

void TMenuActionLink::SetImageIndex(int Value) {
    FItem->SetImageIndex(Value);
}

void TMenuActionLink::SetShortCut(TShortCut Value) {
    FItem->SetShortCut(Value);
}

void TMenuActionLink::SetVisible(bool Value) {
    FItem->SetVisible(Value);
}

// The static flag makes registration run once. Form classes are registered first because their
// TControl and TCustomForm entries get menu properties below. The defaults recorded here go with
// the streamed properties.
void RegisterMenuClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterFormClasses(); // the menu properties of controls and forms go on their entries
    RegisterClass<TMenuItem, TComponent>("TMenuItem")
        .Component<TBasicAction>("Action", &TMenuItem::Action, &TMenuItem::SetAction)
        .Boolean("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck)
        .Default(false)
        .String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
        .Boolean("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked)
        .Default(false)
        .Boolean("Default", &TMenuItem::Default, &TMenuItem::SetDefault)
        .Default(false)
        .Boolean("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled)
        .Default(true)
        .Integer("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex)
        .Default(0)
        .String("Hint", &TMenuItem::Hint, &TMenuItem::SetHint)
        .Integer("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex)
        .Default(-1)
        .Boolean("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem)
        .Default(false)
        .Integer("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut)
        .Default(0)
        .Boolean("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible)
        .Default(true);
    // Image lists are registered before TMenu names them in its Images property.
    RegisterImageListClasses();
    RegisterClass<TMenu, TComponent>("TMenu")
        .Component<TCustomImageList>("Images", &TMenu::Images, &TMenu::SetImages)
        .Boolean("OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw)
        .Default(false);
    RegisterClass<TMainMenu, TMenu>("TMainMenu");
    RegisterClass<TPopupMenu, TMenu>("TPopupMenu")
        .Boolean("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup)
        .Default(true);
    // The menu properties of controls and forms.
    RegisterClass<TControl, TComponent>("TControl")
        .Component<TPopupMenu>("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu);
    RegisterClass<TCustomForm, TWinControl>("TCustomForm")
        .Component<TMainMenu>("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
}

TPopupMenu* ActivePopupMenu() {
    // Null when no popup loop is running, or once its menu has been freed.
    return gActivePopupMenu.Get();
}

} // namespace vcl
