// Menus: menu handles and items, popup menu windows of the class "#32768" with their default
// drawing and owner drawing, and the modal menu loop of TrackPopupMenu.
#include "platform/win/Internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace win {
namespace detail {

TMenuRec* MenuOf(HMENU menu) {
    if (!menu) return nullptr;
    auto& all = Sys().Menus;
    auto it = all.find(reinterpret_cast<uintptr_t>(menu));
    return it == all.end() ? nullptr : it->second.get();
}

void ForgetWindowMenu(HWND hwnd) {
    Sys().WindowMenus.erase(reinterpret_cast<uintptr_t>(hwnd));
}

} // namespace detail

using namespace detail;

namespace {

// --- Items ---

// An item found by position or by command. By command the search goes into a submenu before
// its item is compared, as the platform's does; `depth` stops a menu that contains itself.
struct TItemRef {
    TMenuRec* Menu = nullptr;
    int Index = -1;
    TMenuItemRec* Item() const { return Menu ? &Menu->Items[size_t(Index)] : nullptr; }
};

TItemRef FindItem(HMENU menu, UINT item, bool byPos, int depth = 0) {
    TMenuRec* m = MenuOf(menu);
    if (!m || depth > 32) return {};
    if (byPos) {
        if (item >= m->Items.size()) return {};
        return {m, int(item)};
    }
    for (size_t i = 0; i < m->Items.size(); ++i) {
        const TMenuItemRec& it = m->Items[i];
        if (it.SubMenu) {
            TItemRef r = FindItem(it.SubMenu, item, false, depth + 1);
            if (r.Menu) return r;
        }
        // A submenu item answers to the command it was given (MIIM_ID) too.
        if (it.Id == item && !(it.Type & MFT_SEPARATOR)) return {m, int(i)};
    }
    return {};
}

bool IsSeparator(const TMenuItemRec& it) {
    return (it.Type & MFT_SEPARATOR) != 0;
}

bool IsDisabled(const TMenuItemRec& it) {
    return (it.State & MFS_DISABLED) != 0;
}

// Fills an item from the MF_ flags of AppendMenu/InsertMenu/ModifyMenu.
TMenuItemRec ItemFromFlags(UINT flags, UINT_PTR idOrSub, const char* text) {
    TMenuItemRec it;
    it.Type = flags & (MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_SEPARATOR |
                       MFT_RIGHTJUSTIFY | MFT_BITMAP);
    it.State = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP)
        it.SubMenu = reinterpret_cast<HMENU>(idOrSub);
    else
        it.Id = UINT(idOrSub);
    if (flags & MF_OWNERDRAW)
        it.Data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & (MF_SEPARATOR | MF_BITMAP)) && text)
        it.Text = text;
    return it;
}

bool CheckFlags(UINT flags, UINT_PTR idOrSub) {
    // A submenu must be a live menu.
    return !(flags & MF_POPUP) || MenuOf(reinterpret_cast<HMENU>(idOrSub));
}

void DestroyMenuTree(HMENU menu, int depth) {
    TMenuRec* m = MenuOf(menu);
    if (!m || depth > 32) return;
    std::vector<HMENU> subs;
    for (const TMenuItemRec& it : m->Items)
        if (it.SubMenu) subs.push_back(it.SubMenu);
    TSystem& s = Sys();
    s.Menus.erase(reinterpret_cast<uintptr_t>(menu));
    for (auto it = s.WindowMenus.begin(); it != s.WindowMenus.end();)
        it = it->second == menu ? s.WindowMenus.erase(it) : std::next(it);
    for (HMENU sub : subs)
        DestroyMenuTree(sub, depth + 1);
}

// Copies text into a caller's buffer: at most size - 1 bytes, whole UTF-8 characters, a NUL.
int CopyText(const std::string& text, char* buf, int size) {
    if (!buf || size <= 0) return int(text.size());
    size_t n = std::min(text.size(), size_t(size) - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
    return int(n);
}

void MenuChanged(HMENU menu);

} // namespace

HMENU CreateMenu() {
    auto m = std::make_shared<TMenuRec>();
    m->Handle = reinterpret_cast<HMENU>(NewHandle());
    Sys().Menus[reinterpret_cast<uintptr_t>(m->Handle)] = m;
    return m->Handle;
}

HMENU CreatePopupMenu() {
    HMENU h = CreateMenu();
    MenuOf(h)->Popup = true;
    return h;
}

bool DestroyMenu(HMENU menu) {
    if (!MenuOf(menu)) return false;
    DestroyMenuTree(menu, 0);
    return true;
}

bool IsMenu(HMENU menu) {
    return MenuOf(menu) != nullptr;
}

bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSub, const char* text) {
    return InsertMenu(menu, UINT(-1), flags | MF_BYPOSITION, idOrSub, text);
}

bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, const char* text) {
    TMenuRec* m = MenuOf(menu);
    if (!m || !CheckFlags(flags, idOrSub)) return false;
    if (reinterpret_cast<HMENU>(idOrSub) == menu && (flags & MF_POPUP)) return false;
    size_t at = m->Items.size();
    if (flags & MF_BYPOSITION) {
        if (position < m->Items.size()) at = position;
    } else {
        TItemRef r = FindItem(menu, position, false);
        if (r.Menu != m) return false;
        at = size_t(r.Index);
    }
    m->Items.insert(m->Items.begin() + std::ptrdiff_t(at), ItemFromFlags(flags, idOrSub, text));
    MenuChanged(menu);
    return true;
}

bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, const char* text) {
    TItemRef r = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!r.Menu || !CheckFlags(flags, idOrSub)) return false;
    *r.Item() = ItemFromFlags(flags, idOrSub, text);
    MenuChanged(r.Menu->Handle);
    return true;
}

bool RemoveMenu(HMENU menu, UINT position, UINT flags) {
    TItemRef r = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!r.Menu) return false;
    r.Menu->Items.erase(r.Menu->Items.begin() + r.Index);
    MenuChanged(r.Menu->Handle);
    return true;
}

bool DeleteMenu(HMENU menu, UINT position, UINT flags) {
    TItemRef r = FindItem(menu, position, (flags & MF_BYPOSITION) != 0);
    if (!r.Menu) return false;
    HMENU sub = r.Item()->SubMenu;
    HMENU owner = r.Menu->Handle;
    r.Menu->Items.erase(r.Menu->Items.begin() + r.Index);
    if (sub) DestroyMenu(sub);
    MenuChanged(owner);
    return true;
}

namespace {

// Applies the members fMask names; false (and nothing changed) when a submenu is not a live
// menu or would contain its own menu.
bool ApplyInfo(TMenuItemRec& it, HMENU menu, const MENUITEMINFO& mi) {
    if ((mi.fMask & MIIM_SUBMENU) && mi.hSubMenu && (!MenuOf(mi.hSubMenu) || mi.hSubMenu == menu))
        return false;
    if (mi.fMask & (MIIM_FTYPE | MIIM_TYPE)) it.Type = mi.fType;
    if (mi.fMask & MIIM_STATE) it.State = mi.fState;
    if (mi.fMask & MIIM_ID) it.Id = mi.wID;
    if (mi.fMask & MIIM_SUBMENU) it.SubMenu = mi.hSubMenu;
    if (mi.fMask & MIIM_DATA) it.Data = mi.dwItemData;
    if (mi.fMask & MIIM_BITMAP) it.Bitmap = mi.hbmpItem;
    if ((mi.fMask & MIIM_STRING) ||
        ((mi.fMask & MIIM_TYPE) && !(mi.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))))
        it.Text = mi.dwTypeData ? mi.dwTypeData : "";
    return true;
}

} // namespace

bool InsertMenuItem(HMENU menu, UINT item, bool byPosition, const MENUITEMINFO* info) {
    TMenuRec* m = MenuOf(menu);
    if (!m || !info) return false;
    TMenuItemRec it;
    if (!ApplyInfo(it, menu, *info)) return false;
    size_t at = m->Items.size();
    if (byPosition) {
        if (item < m->Items.size()) at = item;
    } else {
        TItemRef r = FindItem(menu, item, false);
        if (r.Menu != m) return false;
        at = size_t(r.Index);
    }
    m->Items.insert(m->Items.begin() + std::ptrdiff_t(at), std::move(it));
    MenuChanged(menu);
    return true;
}

bool GetMenuItemInfo(HMENU menu, UINT item, bool byPosition, MENUITEMINFO* info) {
    TItemRef r = FindItem(menu, item, byPosition);
    if (!r.Menu || !info) return false;
    const TMenuItemRec& it = *r.Item();
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = it.Type;
    if (info->fMask & MIIM_STATE) info->fState = it.State;
    if (info->fMask & MIIM_ID) info->wID = it.Id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = MenuOf(it.SubMenu) ? it.SubMenu : nullptr;
    if (info->fMask & MIIM_DATA) info->dwItemData = it.Data;
    if (info->fMask & MIIM_BITMAP) info->hbmpItem = it.Bitmap;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->dwTypeData && info->cch > 0)
            info->cch = UINT(CopyText(it.Text, info->dwTypeData, int(info->cch)));
        else
            info->cch = UINT(it.Text.size());
    }
    return true;
}

bool SetMenuItemInfo(HMENU menu, UINT item, bool byPosition, const MENUITEMINFO* info) {
    TItemRef r = FindItem(menu, item, byPosition);
    if (!r.Menu || !info) return false;
    TMenuItemRec copy = *r.Item();
    if (!ApplyInfo(copy, r.Menu->Handle, *info)) return false;
    *r.Item() = std::move(copy);
    MenuChanged(r.Menu->Handle);
    return true;
}

int GetMenuItemCount(HMENU menu) {
    TMenuRec* m = MenuOf(menu);
    return m ? int(m->Items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
    TMenuRec* m = MenuOf(menu);
    if (!m || pos < 0 || size_t(pos) >= m->Items.size()) return UINT(-1);
    const TMenuItemRec& it = m->Items[size_t(pos)];
    return it.SubMenu ? UINT(-1) : it.Id;
}

HMENU GetSubMenu(HMENU menu, int pos) {
    TMenuRec* m = MenuOf(menu);
    if (!m || pos < 0 || size_t(pos) >= m->Items.size()) return nullptr;
    HMENU sub = m->Items[size_t(pos)].SubMenu;
    return MenuOf(sub) ? sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    TItemRef r = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!r.Menu) return UINT(-1);
    const TMenuItemRec& it = *r.Item();
    UINT st = it.State | (it.Type & ~MFT_RADIOCHECK);
    if (TMenuRec* sub = MenuOf(it.SubMenu))
        st = (st & 0xFF) | MF_POPUP | (UINT(std::min<size_t>(sub->Items.size(), 255)) << 8);
    return st;
}

int GetMenuString(HMENU menu, UINT item, char* buf, int size, UINT flags) {
    TItemRef r = FindItem(menu, item, (flags & MF_BYPOSITION) != 0);
    if (!r.Menu) return 0;
    return CopyText(r.Item()->Text, buf, size);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    TItemRef r = FindItem(menu, item, (check & MF_BYPOSITION) != 0);
    if (!r.Menu) return DWORD(-1);
    UINT old = r.Item()->State & MF_CHECKED;
    r.Item()->State = (r.Item()->State & ~MF_CHECKED) | (check & MF_CHECKED);
    MenuChanged(r.Menu->Handle);
    return old;
}

bool EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    TItemRef r = FindItem(menu, item, (enable & MF_BYPOSITION) != 0);
    if (!r.Menu) return false;
    r.Item()->State = (r.Item()->State & ~MFS_DISABLED) | (enable & (MF_GRAYED | MF_DISABLED));
    MenuChanged(r.Menu->Handle);
    return true;
}

bool CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    bool byPos = (flags & MF_BYPOSITION) != 0;
    TItemRef c = FindItem(menu, check, byPos);
    if (!c.Menu) return false;
    TMenuRec* m = c.Menu;
    for (size_t i = 0; i < m->Items.size(); ++i) {
        TMenuItemRec& it = m->Items[i];
        UINT key = byPos ? UINT(i) : it.Id;
        if (key < std::min(first, last) || key > std::max(first, last) || it.SubMenu) continue;
        if (int(i) == c.Index) {
            it.State |= MFS_CHECKED;
            it.Type |= MFT_RADIOCHECK;
        } else {
            it.State &= ~MFS_CHECKED;
        }
    }
    MenuChanged(m->Handle);
    return true;
}

bool SetMenuDefaultItem(HMENU menu, UINT item, UINT byPos) {
    TMenuRec* m = MenuOf(menu);
    if (!m) return false;
    TItemRef r;
    if (item != UINT(-1)) {
        r = FindItem(menu, item, byPos != 0);
        if (r.Menu != m) return false;
    }
    for (size_t i = 0; i < m->Items.size(); ++i)
        m->Items[i].State =
            (m->Items[i].State & ~MFS_DEFAULT) | (int(i) == r.Index && r.Menu ? MFS_DEFAULT : 0);
    MenuChanged(menu);
    return true;
}

bool HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite) {
    TItemRef r = FindItem(menu, item, (hilite & MF_BYPOSITION) != 0);
    if (!r.Menu || !IsWindow(hwnd)) return false;
    r.Item()->State = (r.Item()->State & ~MFS_HILITE) | (hilite & MF_HILITE);
    if (GetMenu(hwnd) == r.Menu->Handle) DrawMenuBar(hwnd);
    return true;
}

// --- Menu bar of a window ---

bool SetMenu(HWND hwnd, HMENU menu) {
    TWindow* w = Win(hwnd);
    if (!w || w->IsChild() || (menu && !MenuOf(menu))) return false;
    if (menu)
        Sys().WindowMenus[reinterpret_cast<uintptr_t>(hwnd)] = menu;
    else
        ForgetWindowMenu(hwnd);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

HMENU GetMenu(HWND hwnd) {
    if (!Win(hwnd)) return nullptr;
    auto& all = Sys().WindowMenus;
    auto it = all.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == all.end()) return nullptr;
    if (!MenuOf(it->second)) {
        all.erase(it);
        return nullptr;
    }
    return it->second;
}

bool DrawMenuBar(HWND hwnd) {
    TWindow* w = Win(hwnd);
    if (!w) return false;
    TRegion none;
    InvalidateWindow(*w, &none, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    return true;
}

// --- Layout and drawing of popup menus ---

namespace {

// Measures of the default drawing: a check-mark column on the left, the submenu arrow column
// on the right, a gap between caption and shortcut text.
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kCheckColumn = 20;
constexpr int kArrowColumn = 16;
constexpr int kShortcutGap = 24;
constexpr int kTextMargin = 4;
// The menu bar: one row of items, each its caption with padding on both sides.
constexpr int kBarHeight = 20;
constexpr int kBarPadding = 6;

struct TCaption {
    std::string Text, Shortcut; // split at the first tab
};

TCaption SplitCaption(const std::string& s) {
    size_t tab = s.find('\t');
    if (tab == std::string::npos) return {s, {}};
    return {s.substr(0, tab), s.substr(tab + 1)};
}

HFONT MenuFont(bool bold) {
    static HFONT normal = nullptr, heavy = nullptr;
    // Fonts live in the window system's tables, which a desktop reset keeps.
    HFONT& f = bold ? heavy : normal;
    if (!f) {
        gfx::TFontDesc d = SystemFontDesc();
        d.Bold = bold;
        f = CreateFontIndirect(d);
    }
    return f;
}

int TextWidth(HDC dc, const std::string& text, bool bold) {
    if (text.empty()) return 0;
    HFONT old = SelectObject(dc, MenuFont(bold));
    RECT r = gfx::Rect(0, 0, 0, 0);
    DrawText(dc, text, &r, gfx::DT_SINGLELINE | gfx::DT_CALCRECT);
    SelectObject(dc, old);
    return r.Width();
}

// Item rectangles of a popup menu in its window's client coordinates, and the client size.
// Owner-drawn items are measured by the owner (WM_MEASUREITEM, proposing the default item
// height and a width of 0); their rectangles take exactly the size the owner gives (no
// check-mark column is added) and the width of their column. MFT_MENUBREAK and
// MFT_MENUBARBREAK start a new column.
struct TLayout {
    std::vector<RECT> Rects;
    int Width = 0, Height = 0;
};

TLayout LayoutPopup(HMENU menu, HWND owner) {
    TLayout L;
    TMenuRec* m = MenuOf(menu);
    if (!m) return L;
    gfx::TBitmap32 scratch;
    scratch.SetSize(1, 1);
    HDC dc = CreateBitmapDC(&scratch);
    struct TCell {
        int W, H, Column;
    };
    std::vector<TCell> cells;
    int column = 0;
    size_t count = m->Items.size();
    for (size_t i = 0; i < count; ++i) {
        m = MenuOf(menu); // an owner's answer may have destroyed or changed the menu
        if (!m || i >= m->Items.size()) break;
        TMenuItemRec it = m->Items[i];
        if (i > 0 && (it.Type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) ++column;
        TCell c{0, kItemHeight, column};
        if (it.Type & MFT_OWNERDRAW) {
            MEASUREITEMSTRUCT mis;
            mis.itemID = it.Id;
            mis.itemHeight = kItemHeight;
            mis.itemData = it.Data;
            if (IsWindow(owner))
                SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            c.W = int(std::min<UINT>(mis.itemWidth, kMaxWindowSide));
            c.H = int(std::min<UINT>(mis.itemHeight, kMaxWindowSide));
        } else if (IsSeparator(it)) {
            c.H = kSeparatorHeight;
        } else {
            TCaption cap = SplitCaption(it.Text);
            bool bold = (it.State & MFS_DEFAULT) != 0;
            c.W = kCheckColumn + TextWidth(dc, cap.Text, bold) + kArrowColumn + kTextMargin;
            if (!cap.Shortcut.empty()) c.W += kShortcutGap + TextWidth(dc, cap.Shortcut, bold);
        }
        cells.push_back(c);
    }
    DeleteDC(dc);
    int x = 0;
    for (int col = 0; col <= column; ++col) {
        int w = 0, y = 0;
        for (const TCell& c : cells)
            if (c.Column == col) w = std::max(w, c.W);
        for (const TCell& c : cells)
            if (c.Column == col) {
                L.Rects.push_back(gfx::Rect(x, y, x + w, std::min(y + c.H, kMaxWindowSide)));
                y = std::min(y + c.H, kMaxWindowSide);
            }
        x = std::min(x + w, kMaxWindowSide);
        L.Height = std::max(L.Height, y);
    }
    L.Width = x;
    return L;
}

void DrawCheck(HDC dc, RECT box, bool radio, COLORREF ink) {
    int cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
    HBRUSH b = CreateSolidBrush(ink);
    if (radio) {
        // A small disc: rows of a 6-pixel circle.
        static const int half[6] = {1, 2, 3, 3, 2, 1};
        for (int i = 0; i < 6; ++i) {
            RECT row = gfx::Rect(cx - half[i], cy - 3 + i, cx + half[i], cy - 2 + i);
            FillRect(dc, &row, b);
        }
    } else {
        // A tick, two pixels thick: down to the right, then up.
        for (int i = 0; i < 3; ++i) {
            RECT d = gfx::Rect(cx - 4 + i, cy - 1 + i, cx - 3 + i, cy + 1 + i);
            FillRect(dc, &d, b);
        }
        for (int i = 0; i < 5; ++i) {
            RECT u = gfx::Rect(cx - 1 + i, cy + 1 - i, cx + i, cy + 3 - i);
            FillRect(dc, &u, b);
        }
    }
    DeleteObject(b);
}

void DrawArrow(HDC dc, RECT box, COLORREF ink) {
    int cx = (box.Left + box.Right) / 2 - 2, cy = (box.Top + box.Bottom) / 2;
    HBRUSH b = CreateSolidBrush(ink);
    for (int i = 0; i < 4; ++i) {
        RECT col = gfx::Rect(cx + i, cy - 3 + i, cx + i + 1, cy + 4 - i);
        FillRect(dc, &col, b);
    }
    DeleteObject(b);
}

// The default look of one item: highlight, check mark or radio dot, caption and shortcut
// text, submenu arrow, separator line, grey text for disabled items, bold for the default.
void DrawDefaultItem(HDC dc, const TMenuItemRec& it, RECT r, bool selected, bool bar) {
    if (IsSeparator(it)) {
        int y = (r.Top + r.Bottom) / 2 - 1;
        RECT dark = gfx::Rect(r.Left + 1, y, r.Right - 1, y + 1);
        RECT light = gfx::Rect(r.Left + 1, y + 1, r.Right - 1, y + 2);
        FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
        FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        return;
    }
    bool disabled = IsDisabled(it);
    FillRect(dc, &r,
             GetSysColorBrush(selected ? COLOR_HIGHLIGHT
                              : bar    ? COLOR_MENUBAR
                                       : COLOR_MENU));
    COLORREF ink = disabled   ? GetSysColor(COLOR_GRAYTEXT)
                   : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : GetSysColor(COLOR_MENUTEXT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    HFONT old = SelectObject(dc, MenuFont((it.State & MFS_DEFAULT) != 0));
    TCaption cap = SplitCaption(it.Text);
    if (bar) {
        RECT t = r;
        DrawText(dc, cap.Text, &t, gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_CENTER);
    } else {
        if (it.State & MFS_CHECKED)
            DrawCheck(dc, gfx::Rect(r.Left, r.Top, r.Left + kCheckColumn, r.Bottom),
                      (it.Type & MFT_RADIOCHECK) != 0, ink);
        RECT t = gfx::Rect(r.Left + kCheckColumn, r.Top, r.Right - kArrowColumn, r.Bottom);
        DrawText(dc, cap.Text, &t, gfx::DT_SINGLELINE | gfx::DT_VCENTER);
        if (!cap.Shortcut.empty())
            DrawText(dc, cap.Shortcut, &t, gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_RIGHT);
        if (it.SubMenu)
            DrawArrow(dc, gfx::Rect(r.Right - kArrowColumn, r.Top, r.Right, r.Bottom), ink);
    }
    SelectObject(dc, old);
}

// --- The menu loop ---

// One open popup menu of the loop: its menu, window, item rectangles, selected item and the
// item whose submenu is open as the next level (-1 for none).
struct TLevel {
    HMENU Menu = nullptr;
    HWND Wnd = nullptr;
    std::vector<RECT> Rects;
    int Sel = -1;
    int Child = -1;
};

struct TMenuLoop {
    HWND Owner = nullptr;
    UINT Flags = 0;
    bool Notify = true;
    // The menu bar of the owner's frame, when the loop runs on it: the selected bar item and
    // whether its popup is open (as Levels[0]).
    HMENU Bar = nullptr;
    int BarSel = -1;
    std::vector<TLevel> Levels;
    bool Ended = false;
    bool Chosen = false;
    UINT Command = 0;
    // The hover timer: at HoverDue the levels below HoverLevel + 1 close and the submenu of
    // HoverLevel's selected item opens.
    uint64_t HoverDue = 0;
    int HoverLevel = -1;
    // A button release chooses only after the mouse has moved over the menu or pressed in
    // it, so that the release of the click that opened a menu chooses nothing.
    bool MouseArmed = false;
    bool KeyboardSelect = false; // the last selection came from the keyboard
    POINT LastPos;               // where the pointer was at the last move
};

TMenuLoop* gLoop = nullptr;

void Notify(TMenuLoop& L, UINT msg, WPARAM w, LPARAM l) {
    if (L.Notify && IsWindow(L.Owner)) SendMessage(L.Owner, msg, w, l);
}

TLevel* LevelOfWindow(HWND hwnd) {
    if (!gLoop) return nullptr;
    for (TLevel& lv : gLoop->Levels)
        if (lv.Wnd == hwnd) return &lv;
    return nullptr;
}

void PaintItem(HDC dc, TLevel& lv, int i, UINT action) {
    TMenuRec* m = MenuOf(lv.Menu);
    if (!m || size_t(i) >= m->Items.size() || size_t(i) >= lv.Rects.size()) return;
    const TMenuItemRec it = m->Items[size_t(i)];
    bool selected = lv.Sel == i && !IsSeparator(it);
    if (it.Type & MFT_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.itemID = it.Id;
        dis.itemAction = action;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (it.State & MF_GRAYED ? ODS_GRAYED : 0) |
                        (it.State & MF_DISABLED ? ODS_DISABLED : 0) |
                        (it.State & MFS_CHECKED ? ODS_CHECKED : 0) |
                        (it.State & MFS_DEFAULT ? ODS_DEFAULT : 0);
        dis.hwndItem = lv.Menu;
        dis.hDC = dc;
        dis.rcItem = lv.Rects[size_t(i)];
        dis.itemData = it.Data;
        if (gLoop && IsWindow(gLoop->Owner))
            SendMessage(gLoop->Owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    DrawDefaultItem(dc, it, lv.Rects[size_t(i)], selected, false);
}

// The window procedure of the "#32768" class.
LRESULT MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (!dc) return 0;
        if (TLevel* lv = LevelOfWindow(hwnd)) {
            HMENU menu = lv->Menu;
            size_t n = lv->Rects.size();
            for (size_t i = 0; i < n; ++i) {
                lv = LevelOfWindow(hwnd); // an owner's drawing may have ended the loop
                if (!lv || lv->Menu != menu) break;
                RECT common;
                if (gfx::IntersectRect(common, lv->Rects[i], ps.rcPaint))
                    PaintItem(dc, *lv, int(i), ODA_DRAWENTIRE);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void EnsureMenuClass() {
    static bool done = false;
    if (done) return;
    WNDCLASS wc;
    // Menus on the platform cast a drop shadow; skins take it away through GCL_STYLE.
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = MenuWndProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_MENU);
    wc.lpszClassName = kMenuClassName;
    RegisterClass(wc);
    done = true;
}

// A selection change redraws the two items at once (owner-drawn ones with ODA_SELECT), not
// through WM_PAINT, so the menu shows it even while input keeps coming.
void RepaintItem(TLevel& lv, int i) {
    if (i < 0 || size_t(i) >= lv.Rects.size() || !IsWindowVisible(lv.Wnd)) return;
    HWND wnd = lv.Wnd;
    HDC dc = GetDC(wnd);
    if (!dc) return;
    PaintItem(dc, lv, i, ODA_SELECT);
    ReleaseDC(wnd, dc);
}

// Selects an item of a level (-1: none) and reports it with WM_MENUSELECT: the command (the
// position for a submenu item) and the item's MF_ flags with MF_HILITE, MF_POPUP and
// MF_MOUSESELECT as they apply; LParam the menu.
void Select(TMenuLoop& L, size_t level, int i, bool mouse) {
    if (level >= L.Levels.size()) return;
    TLevel& lv = L.Levels[level];
    TMenuRec* m = MenuOf(lv.Menu);
    if (!m) return;
    if (i >= 0 && (size_t(i) >= m->Items.size() || IsSeparator(m->Items[size_t(i)]))) i = -1;
    L.KeyboardSelect = !mouse;
    if (lv.Sel == i) return;
    int old = lv.Sel;
    lv.Sel = i;
    RepaintItem(lv, old);
    RepaintItem(lv, i);
    if (i < 0) return;
    const TMenuItemRec& it = m->Items[size_t(i)];
    UINT flags = (it.State & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) | MF_HILITE |
                 (it.Type & MFT_OWNERDRAW) | (it.SubMenu ? MF_POPUP : 0) |
                 (mouse ? MF_MOUSESELECT : 0);
    HMENU menu = lv.Menu;
    Notify(L, WM_MENUSELECT, MAKEWPARAM(int(it.SubMenu ? UINT(i) : it.Id), int(flags)),
           reinterpret_cast<LPARAM>(menu));
}

void CloseFrom(TMenuLoop& L, size_t level) {
    while (L.Levels.size() > level) {
        TLevel lv = L.Levels.back();
        L.Levels.pop_back();
        // The menu of a submenu is reported as it goes, before its window does.
        Notify(L, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(lv.Menu), 0);
        if (IsWindow(lv.Wnd)) DestroyWindow(lv.Wnd);
    }
    if (level > 0 && level <= L.Levels.size()) L.Levels[level - 1].Child = -1;
    if (L.HoverLevel >= int(L.Levels.size())) L.HoverDue = 0;
}

RECT WorkAreaAt(POINT pt) {
    MONITORINFO mi;
    GetMonitorInfo(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
    return mi.rcWork;
}

// Opens a popup menu as a new level: WM_INITMENUPOPUP (LParam: the position in the parent
// menu), the menu window (created hidden, so hooks see its WM_CREATE), the owner's
// WM_MEASUREITEM for owner-drawn items, then the window sized, placed on the monitor and
// shown without activation. `anchor` is the screen rectangle the menu opens beside: a
// parent item (to its right, or left when there is no room), a bar item (below it), or a
// point (aligned by the TPM_ flags).
bool OpenLevel(TMenuLoop& L, HMENU menu, int posInParent, RECT anchor, int kind) {
    if (!MenuOf(menu)) return false;
    Notify(L, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(posInParent, 0));
    if (!MenuOf(menu) || L.Ended || !IsWindow(L.Owner)) return false;
    EnsureMenuClass();
    TLevel lv;
    lv.Menu = menu;
    // Created at a nominal size, so that the frame can be told from the client area.
    lv.Wnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuClassName, "",
                            WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS, anchor.Left, anchor.Top, 100,
                            100, L.Owner, 0, nullptr, nullptr);
    if (!lv.Wnd) return false;
    L.Levels.push_back(lv);
    size_t idx = L.Levels.size() - 1;
    TLayout lay = LayoutPopup(menu, L.Owner);
    if (L.Levels.size() <= idx || L.Levels[idx].Wnd != lv.Wnd || !IsWindow(lv.Wnd)) return false;
    L.Levels[idx].Rects = lay.Rects;
    RECT wr, cr;
    GetWindowRect(lv.Wnd, &wr);
    GetClientRect(lv.Wnd, &cr);
    int W = lay.Width + (wr.Width() - cr.Width()), H = lay.Height + (wr.Height() - cr.Height());
    RECT work = WorkAreaAt(anchor.TopLeft());
    int x = anchor.Left, y = anchor.Top;
    if (kind == 0) { // beside a parent item
        x = anchor.Right;
        if (x + W > work.Right && anchor.Left - W >= work.Left) x = anchor.Left - W;
        y = anchor.Top - (wr.Height() - cr.Height()) / 2;
    } else if (kind == 1) { // below a bar item
        y = anchor.Bottom;
        if (y + H > work.Bottom && anchor.Top - H >= work.Top) y = anchor.Top - H;
    } else { // at a point
        if (L.Flags & TPM_RIGHTALIGN)
            x -= W;
        else if (L.Flags & TPM_CENTERALIGN)
            x -= W / 2;
        if (L.Flags & TPM_BOTTOMALIGN)
            y -= H;
        else if (L.Flags & TPM_VCENTERALIGN)
            y -= H / 2;
        // Kept on the monitor: flipped to the other side of the point when it runs over.
        if (x + W > work.Right) x = std::max(work.Left, x - W);
        if (y + H > work.Bottom) y = std::max(work.Top, y - H);
    }
    x = std::clamp(x, work.Left, std::max(work.Left, work.Right - W));
    y = std::clamp(y, work.Top, std::max(work.Top, work.Bottom - H));
    SetWindowPos(lv.Wnd, HWND_TOPMOST, x, y, W, H, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (IsWindow(lv.Wnd)) UpdateWindow(lv.Wnd);
    return IsWindow(lv.Wnd) && L.Levels.size() > idx;
}

RECT ItemScreenRect(const TLevel& lv, int i) {
    RECT r = lv.Rects[size_t(i)];
    POINT o{0, 0};
    ClientToScreen(lv.Wnd, &o);
    r.Offset(o.X, o.Y);
    return r;
}

// Opens the submenu of a level's selected item (closing deeper levels first); with
// `selectFirst` (keyboard) its first item is selected.
void OpenChild(TMenuLoop& L, size_t level, bool selectFirst);

int FirstSelectable(TMenuRec* m, int from, int step) {
    if (!m || m->Items.empty()) return -1;
    int n = int(m->Items.size());
    for (int k = 0; k < n; ++k) {
        int i = ((from + step * k) % n + n) % n;
        if (!IsSeparator(m->Items[size_t(i)])) return i;
    }
    return -1;
}

void OpenChild(TMenuLoop& L, size_t level, bool selectFirst) {
    if (level >= L.Levels.size()) return;
    TLevel& lv = L.Levels[level];
    TMenuRec* m = MenuOf(lv.Menu);
    if (!m || lv.Sel < 0 || size_t(lv.Sel) >= m->Items.size()) return;
    const TMenuItemRec& it = m->Items[size_t(lv.Sel)];
    if (!it.SubMenu || IsDisabled(it) || !MenuOf(it.SubMenu)) return;
    if (lv.Child == lv.Sel && L.Levels.size() > level + 1) {
        if (selectFirst && L.Levels[level + 1].Sel < 0)
            Select(L, level + 1, FirstSelectable(MenuOf(L.Levels[level + 1].Menu), 0, 1), false);
        return;
    }
    CloseFrom(L, level + 1);
    int pos = lv.Sel;
    HMENU sub = it.SubMenu;
    RECT anchor = ItemScreenRect(lv, pos);
    RECT wr;
    GetWindowRect(lv.Wnd, &wr);
    anchor.Left = wr.Left;
    anchor.Right = wr.Right;
    L.Levels[level].Child = pos;
    if (!OpenLevel(L, sub, pos, anchor, 0)) return;
    if (selectFirst && L.Levels.size() > level + 1)
        Select(L, level + 1, FirstSelectable(MenuOf(sub), 0, 1), false);
}

void Choose(TMenuLoop& L, size_t level, int i) {
    if (level >= L.Levels.size()) return;
    TMenuRec* m = MenuOf(L.Levels[level].Menu);
    if (!m || i < 0 || size_t(i) >= m->Items.size()) return;
    const TMenuItemRec& it = m->Items[size_t(i)];
    if (IsSeparator(it) || IsDisabled(it)) return;
    if (it.SubMenu) {
        Select(L, level, i, false);
        OpenChild(L, level, true);
        return;
    }
    L.Chosen = true;
    L.Command = it.Id;
    L.Ended = true;
}

// The level and item under a screen point, deepest level first; level -1 when none.
std::pair<int, int> HitLevel(TMenuLoop& L, POINT pt) {
    for (int k = int(L.Levels.size()) - 1; k >= 0; --k) {
        TLevel& lv = L.Levels[size_t(k)];
        RECT wr;
        if (!GetWindowRect(lv.Wnd, &wr) || !wr.Contains(pt)) continue;
        POINT c = pt;
        ScreenToClient(lv.Wnd, &c);
        for (size_t i = 0; i < lv.Rects.size(); ++i)
            if (lv.Rects[i].Contains(c)) return {k, int(i)};
        return {k, -1};
    }
    return {-1, -1};
}

// The mnemonic of a caption: the character after a single "&", lower-cased (ASCII).
int Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::tolower(static_cast<unsigned char>(text[i + 1]));
    }
    return -1;
}

bool OnBarKey(TMenuLoop& L, int vk);
int BarItemAt(const TWindow& w, POINT screen);
void BarSelect(TMenuLoop& L, int i, bool mouse);
void BarOpen(TMenuLoop& L, bool selectFirst);

// The mouse over the bar of a bar loop: a press opens the item's popup (a press on the item
// whose popup is open ends the loop); moving onto another item moves the selection, and its
// popup replaces the open one at once. True when the event was the bar's.
bool OnBarMouse(TMenuLoop& L, const TInputEvent& e) {
    using K = TInputEvent::TKind;
    TWindow* w = Win(L.Owner);
    int b = w ? BarItemAt(*w, e.Pos) : -1;
    if (b < 0) return false;
    if (e.Kind == K::ButtonDown) {
        if (b == L.BarSel && !L.Levels.empty()) {
            L.Ended = true;
            return true;
        }
        BarSelect(L, b, true);
        BarOpen(L, false);
        L.MouseArmed = true;
    } else if (e.Kind == K::MouseMove && e.Pos != L.LastPos) {
        L.LastPos = e.Pos;
        if (b != L.BarSel) {
            bool wasOpen = !L.Levels.empty();
            BarSelect(L, b, true);
            if (wasOpen) BarOpen(L, false);
        }
    }
    return true;
}

void OnMouse(TMenuLoop& L, const TInputEvent& e) {
    using K = TInputEvent::TKind;
    auto [level, item] = HitLevel(L, e.Pos);
    if (level < 0 && L.Bar && OnBarMouse(L, e)) return;
    bool chooseButton = e.Button == 0 || (L.Flags & TPM_RIGHTBUTTON);
    if (e.Kind == K::ButtonDown) {
        if (level < 0) {
            // A press outside every menu dismisses them all; the press is eaten.
            L.Ended = true;
            return;
        }
        L.MouseArmed = true;
        if (item >= 0) {
            Select(L, size_t(level), item, true);
            OpenChild(L, size_t(level), false);
        }
        return;
    }
    if (e.Kind == K::ButtonUp) {
        if (level >= 0 && item >= 0 && L.MouseArmed && chooseButton) {
            TMenuRec* m = MenuOf(L.Levels[size_t(level)].Menu);
            if (m && size_t(item) < m->Items.size() && !m->Items[size_t(item)].SubMenu)
                Choose(L, size_t(level), item);
        }
        return;
    }
    if (e.Kind != K::MouseMove) return;
    // A move event to where the pointer already was is no movement.
    if (e.Pos == L.LastPos) return;
    L.LastPos = e.Pos;
    if (level < 0) {
        // Off the menus: the deepest level lets go of an item that has no open submenu.
        if (!L.Levels.empty() && !L.KeyboardSelect) {
            TLevel& lv = L.Levels.back();
            if (lv.Child < 0 || lv.Child != lv.Sel) Select(L, L.Levels.size() - 1, -1, true);
        }
        return;
    }
    L.MouseArmed = true;
    // Entering a submenu keeps it open: the items that lead to it are selected again and a
    // pending close of it is dropped.
    for (int k = 0; k < level && size_t(k) < L.Levels.size(); ++k)
        if (L.Levels[size_t(k)].Sel != L.Levels[size_t(k)].Child)
            Select(L, size_t(k), L.Levels[size_t(k)].Child, true);
    if (L.HoverDue && L.HoverLevel < level) L.HoverDue = 0;
    if (size_t(level) >= L.Levels.size()) return;
    TLevel& lv = L.Levels[size_t(level)];
    if (item == lv.Sel && !L.KeyboardSelect) return;
    Select(L, size_t(level), item, true);
    // A submenu opens, and an open one of another item closes, once the pointer has rested
    // for the menu show delay (timed on the clock, so tests pin it with the virtual one).
    TLevel& cur = L.Levels[size_t(level)];
    TMenuRec* m = MenuOf(cur.Menu);
    bool wantsChild = m && cur.Sel >= 0 && m->Items[size_t(cur.Sel)].SubMenu &&
                      !IsDisabled(m->Items[size_t(cur.Sel)]);
    bool deeperOpen = L.Levels.size() > size_t(level) + 1;
    if ((wantsChild && cur.Child != cur.Sel) || (deeperOpen && cur.Child != cur.Sel)) {
        L.HoverLevel = level;
        L.HoverDue = GetTickCount64() + Sys().MenuShowDelay;
    } else if (L.HoverLevel >= level) {
        L.HoverDue = 0;
    }
    // Deeper levels than the one below this item close at once when the pointer comes back.
    if (cur.Child == cur.Sel && cur.Child >= 0) CloseFrom(L, size_t(level) + 2);
}

void OnHoverTimer(TMenuLoop& L) {
    L.HoverDue = 0;
    size_t level = size_t(L.HoverLevel);
    if (level >= L.Levels.size()) return;
    if (L.Levels[level].Child != L.Levels[level].Sel) CloseFrom(L, level + 1);
    OpenChild(L, level, false);
}

void OnKey(TMenuLoop& L, int vk) {
    if (L.Bar && OnBarKey(L, vk)) return;
    if (L.Levels.empty()) {
        L.Ended = true;
        return;
    }
    size_t level = L.Levels.size() - 1;
    TLevel& lv = L.Levels[level];
    TMenuRec* m = MenuOf(lv.Menu);
    if (!m) {
        L.Ended = true;
        return;
    }
    int n = int(m->Items.size());
    switch (vk) {
    case VK_DOWN:
        Select(L, level, FirstSelectable(m, lv.Sel < 0 ? 0 : lv.Sel + 1, 1), false);
        return;
    case VK_UP:
        Select(L, level, FirstSelectable(m, lv.Sel < 0 ? n - 1 : lv.Sel - 1, -1), false);
        return;
    case VK_HOME:
        Select(L, level, FirstSelectable(m, 0, 1), false);
        return;
    case VK_END:
        Select(L, level, FirstSelectable(m, n - 1, -1), false);
        return;
    case VK_RIGHT:
        if (lv.Sel >= 0 && m->Items[size_t(lv.Sel)].SubMenu) OpenChild(L, level, true);
        return;
    case VK_LEFT:
        if (level > 0) CloseFrom(L, level);
        return;
    case VK_RETURN:
        if (lv.Sel >= 0) Choose(L, level, lv.Sel);
        return;
    case VK_ESCAPE:
        // One level closes; the last one ends the loop.
        if (level > 0)
            CloseFrom(L, level);
        else
            L.Ended = true;
        return;
    case VK_MENU:
    case VK_F10:
        L.Ended = true;
        return;
    }
    bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    if (!letter) return;
    // A mnemonic: one item with it is carried out; several are stepped through.
    int c = std::tolower(vk);
    std::vector<int> hits;
    for (int i = 0; i < n; ++i)
        if (!IsSeparator(m->Items[size_t(i)]) && Mnemonic(m->Items[size_t(i)].Text) == c)
            hits.push_back(i);
    if (hits.empty()) return;
    if (hits.size() == 1) {
        Select(L, level, hits[0], false);
        Choose(L, level, hits[0]);
        return;
    }
    auto next = std::upper_bound(hits.begin(), hits.end(), lv.Sel);
    Select(L, level, next == hits.end() ? hits[0] : *next, false);
}

void NoteInput(const TInputEvent& e) {
    TSystem& s = Sys();
    using K = TInputEvent::TKind;
    s.MessageTime = GetTickCount();
    if (e.Kind == K::MouseMove || e.Kind == K::ButtonDown || e.Kind == K::ButtonUp)
        s.CursorPos = e.Pos;
    if (e.Kind == K::ButtonDown || e.Kind == K::ButtonUp || e.Kind == K::KeyDown ||
        e.Kind == K::KeyUp) {
        int vk = e.Kind == K::KeyDown || e.Kind == K::KeyUp ? (e.Key & 0xFF)
                 : e.Button == 1                            ? VK_RBUTTON
                 : e.Button == 2                            ? VK_MBUTTON
                                                            : VK_LBUTTON;
        bool down = e.Kind == K::ButtonDown || e.Kind == K::KeyDown;
        s.KeyState[vk] = down ? uint8_t(s.KeyState[vk] | 0x80) : uint8_t(s.KeyState[vk] & 0x7F);
        s.AsyncKeyState[vk] = down ? 0x80 : 0;
    }
}

// The modal loop: raw input drives the menus; posted messages, paint and timers are
// dispatched meanwhile (application timers keep running while a menu is open). The loop ends
// on a choice, a dismissal, WM_CANCELMODE to the owner (EndMenu), the owner losing the
// capture or being destroyed, or when no input can arrive any more (a headless desktop whose
// queued input ran out).
void RunLoop(TMenuLoop& L) {
    TSystem& s = Sys();
    TModalLoop modal{L.Owner};
    s.Loops.push_back(&modal);
    SetCapture(L.Owner);
    while (!L.Ended) {
        if (!IsWindow(L.Owner) || modal.Cancelled || GetCapture() != L.Owner) break;
        if (L.HoverDue && GetTickCount64() >= L.HoverDue) {
            OnHoverTimer(L);
            continue;
        }
        MSG m;
        if (!s.Posted.empty() && PeekNonInput(m)) {
            DispatchMessage(&m);
            continue;
        }
        TInputEvent e;
        if (Back().PeekInput(e)) {
            NoteInput(e);
            using K = TInputEvent::TKind;
            if (e.Kind == K::KeyDown)
                OnKey(L, e.Key & 0xFF);
            else if (e.Kind == K::MouseMove || e.Kind == K::ButtonDown || e.Kind == K::ButtonUp)
                OnMouse(L, e);
            continue;
        }
        if (PeekNonInput(m)) {
            DispatchMessage(&m);
            continue;
        }
        uint64_t now = GetTickCount64();
        uint64_t wait = UINT32_MAX;
        for (const TTimer& t : s.Timers)
            wait = std::min<uint64_t>(wait, t.Due > now ? t.Due - now : 0);
        if (L.HoverDue) wait = std::min<uint64_t>(wait, L.HoverDue > now ? L.HoverDue - now : 0);
        if (!Back().WaitForInput(uint32_t(wait))) break;
    }
    s.Loops.erase(std::remove(s.Loops.begin(), s.Loops.end(), &modal), s.Loops.end());
    if (IsWindow(L.Owner) && GetCapture() == L.Owner) ReleaseCapture();
}

void MenuChanged(HMENU) {
    // A menu changed while shown is drawn again as it now is (its layout stays until it
    // reopens, as on the platform).
    if (!gLoop) return;
    for (TLevel& lv : gLoop->Levels)
        if (IsWindow(lv.Wnd)) InvalidateRect(lv.Wnd, nullptr, true);
}

// The end of a loop: the submenus' WM_UNINITMENUPOPUP (deepest first), the closing
// WM_MENUSELECT, the first menu's WM_UNINITMENUPOPUP, WM_EXITMENULOOP.
void FinishLoop(TMenuLoop& L, bool popup) {
    if (L.Levels.size() > 1) CloseFrom(L, 1);
    Notify(L, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    CloseFrom(L, 0);
    Notify(L, WM_EXITMENULOOP, popup ? 1 : 0, 0);
    gLoop = nullptr;
    Sys().InMenuLoop = false;
}

// --- The menu bar ---

// Bar items in window coordinates, left to right in one row from the frame's left border.
std::vector<RECT> BarItemRects(const TWindow& w) {
    std::vector<RECT> out;
    TMenuRec* m = MenuOf(GetMenu(w.Handle));
    RECT bar = MenuBarRect(w);
    if (!m || bar.IsEmpty()) return out;
    gfx::TBitmap32 scratch;
    scratch.SetSize(1, 1);
    HDC dc = CreateBitmapDC(&scratch);
    int x = bar.Left;
    for (const TMenuItemRec& it : m->Items) {
        int tw = TextWidth(dc, SplitCaption(it.Text).Text, (it.State & MFS_DEFAULT) != 0);
        int right = std::min(x + tw + 2 * kBarPadding, kMaxWindowSide);
        out.push_back(gfx::Rect(x, bar.Top, right, bar.Bottom));
        x = right;
    }
    DeleteDC(dc);
    return out;
}

int BarItemAt(const TWindow& w, POINT screen) {
    RECT wr = ScreenWindowRect(w);
    POINT p{screen.X - wr.Left, screen.Y - wr.Top};
    std::vector<RECT> items = BarItemRects(w);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Contains(p)) return int(i);
    return -1;
}

void RedrawBar(HWND hwnd) {
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    PaintMenuBar(hwnd, dc);
    ReleaseDC(hwnd, dc);
}

// Selects a bar item and reports it (WM_MENUSELECT with the bar menu in LParam).
void BarSelect(TMenuLoop& L, int i, bool mouse) {
    TMenuRec* m = MenuOf(L.Bar);
    if (!m || i < 0 || size_t(i) >= m->Items.size() || i == L.BarSel) return;
    L.BarSel = i;
    RedrawBar(L.Owner);
    const TMenuItemRec& it = m->Items[size_t(i)];
    UINT flags = (it.State & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) | MF_HILITE |
                 (it.SubMenu ? MF_POPUP : 0) | (mouse ? MF_MOUSESELECT : 0);
    Notify(L, WM_MENUSELECT, MAKEWPARAM(int(it.SubMenu ? UINT(i) : it.Id), int(flags)),
           reinterpret_cast<LPARAM>(L.Bar));
}

// Opens the popup of the selected bar item below it (closing any other); an item without a
// submenu opens nothing.
void BarOpen(TMenuLoop& L, bool selectFirst) {
    CloseFrom(L, 0);
    TMenuRec* m = MenuOf(L.Bar);
    TWindow* w = Win(L.Owner);
    if (!m || !w || L.BarSel < 0 || size_t(L.BarSel) >= m->Items.size()) return;
    const TMenuItemRec& it = m->Items[size_t(L.BarSel)];
    if (!it.SubMenu || IsDisabled(it)) return;
    HMENU sub = it.SubMenu;
    std::vector<RECT> items = BarItemRects(*w);
    if (size_t(L.BarSel) >= items.size()) return;
    RECT anchor = items[size_t(L.BarSel)];
    RECT wr = ScreenWindowRect(*w);
    anchor.Offset(wr.Left, wr.Top);
    if (!OpenLevel(L, sub, L.BarSel, anchor, 1)) return;
    if (selectFirst && !L.Levels.empty()) Select(L, 0, FirstSelectable(MenuOf(sub), 0, 1), false);
}

void BarStep(TMenuLoop& L, int step) {
    TMenuRec* m = MenuOf(L.Bar);
    if (!m || m->Items.empty()) return;
    int n = int(m->Items.size());
    bool open = !L.Levels.empty();
    BarSelect(L, ((L.BarSel + step) % n + n) % n, false);
    if (open) BarOpen(L, true);
}

// Keys while the loop runs on the bar. True when the key was taken.
bool OnBarKey(TMenuLoop& L, int vk) {
    TMenuRec* m = MenuOf(L.Bar);
    if (!m) {
        L.Ended = true;
        return true;
    }
    if (L.Levels.empty()) {
        switch (vk) {
        case VK_LEFT:
            BarStep(L, -1);
            return true;
        case VK_RIGHT:
            BarStep(L, 1);
            return true;
        case VK_DOWN:
        case VK_UP:
        case VK_RETURN:
            if (L.BarSel >= 0 && size_t(L.BarSel) < m->Items.size() &&
                !m->Items[size_t(L.BarSel)].SubMenu) {
                if (vk == VK_RETURN && !IsDisabled(m->Items[size_t(L.BarSel)])) {
                    L.Chosen = true;
                    L.Command = m->Items[size_t(L.BarSel)].Id;
                    L.Ended = true;
                }
                return true;
            }
            BarOpen(L, true);
            return true;
        case VK_ESCAPE:
        case VK_MENU:
        case VK_F10:
            L.Ended = true;
            return true;
        }
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            for (size_t i = 0; i < m->Items.size(); ++i)
                if (Mnemonic(m->Items[i].Text) == std::tolower(vk)) {
                    BarSelect(L, int(i), false);
                    if (m->Items[i].SubMenu) {
                        BarOpen(L, true);
                    } else if (!IsDisabled(m->Items[i])) {
                        L.Chosen = true;
                        L.Command = m->Items[i].Id;
                        L.Ended = true;
                    }
                    return true;
                }
        }
        return true;
    }
    TLevel& deepest = L.Levels.back();
    TMenuRec* dm = MenuOf(deepest.Menu);
    switch (vk) {
    case VK_LEFT:
        // From the bar item's own popup, Left goes to the previous bar item's popup.
        if (L.Levels.size() == 1) {
            BarStep(L, -1);
            return true;
        }
        return false;
    case VK_RIGHT:
        // Right on an item without a submenu goes on to the next bar item's popup.
        if (!dm || deepest.Sel < 0 || !dm->Items[size_t(deepest.Sel)].SubMenu) {
            BarStep(L, 1);
            return true;
        }
        return false;
    case VK_ESCAPE:
        // The bar item's popup closes; the bar stays in menu mode with its item selected.
        if (L.Levels.size() == 1) {
            CloseFrom(L, 0);
            return true;
        }
        return false;
    }
    return false;
}

// The loop on a window's menu bar: WM_ENTERMENULOOP (WParam FALSE), WM_INITMENU with the bar
// menu, then as for popup menus, with the bar items reported by WM_MENUSELECT against the bar
// menu and their popups opened below them.
void RunBar(HWND hwnd, int item, bool open, bool mouse) {
    HMENU bar = GetMenu(hwnd);
    if (!bar || gLoop) return;
    TMenuLoop L;
    L.Owner = hwnd;
    L.Bar = bar;
    GetCursorPos(&L.LastPos);
    L.MouseArmed = mouse;
    gLoop = &L;
    Sys().InMenuLoop = true;
    Notify(L, WM_ENTERMENULOOP, 0, 0);
    Notify(L, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if (!L.Ended && IsWindow(hwnd)) {
        BarSelect(L, item, mouse);
        if (open) BarOpen(L, !mouse);
        RunLoop(L);
    }
    FinishLoop(L, false);
    L.BarSel = -1;
    if (IsWindow(hwnd)) RedrawBar(hwnd);
    if (L.Chosen && IsWindow(hwnd)) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(int(L.Command), 0), 0);
}

} // namespace

// The notifications, in the order tests pin (the platform's): WM_ENTERMENULOOP (WParam TRUE
// for a popup menu), WM_INITMENUPOPUP, then the menu window's creation and WM_MEASUREITEM,
// WM_DRAWITEM while it paints, WM_MENUSELECT for each selection; at the end the open
// submenus' WM_UNINITMENUPOPUP (deepest first), the closing WM_MENUSELECT (high word of WParam
// $FFFF, LParam 0), the top menu's WM_UNINITMENUPOPUP, WM_EXITMENULOOP, and last the posted
// WM_COMMAND of the chosen item.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
    if (!MenuOf(menu) || !IsWindow(owner) || gLoop) return 0;
    TMenuLoop L;
    L.Owner = owner;
    L.Flags = flags;
    L.Notify = !(flags & TPM_NONOTIFY);
    GetCursorPos(&L.LastPos);
    gLoop = &L;
    Sys().InMenuLoop = true;
    Notify(L, WM_ENTERMENULOOP, 1, 0);
    RECT anchor = gfx::Rect(x, y, x, y);
    bool shown = false;
    if (!L.Ended && IsWindow(owner)) {
        if (params) {
            // Below (or else above) the excluded rectangle, from x.
            anchor = gfx::Rect(x, params->rcExclude.Top, x, params->rcExclude.Bottom);
            shown = OpenLevel(L, menu, 0, anchor, 1);
        } else {
            shown = OpenLevel(L, menu, 0, anchor, 2);
        }
    }
    if (shown) RunLoop(L);
    FinishLoop(L, true);
    if (!shown) return 0;
    if (flags & TPM_RETURNCMD) return L.Chosen ? BOOL(L.Command) : 0;
    if (L.Chosen && IsWindow(owner))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(int(L.Command), 0), 0);
    return 1;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

bool GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* rect) {
    TWindow* w = Win(hwnd);
    if (!rect || !MenuOf(menu)) return false;
    if (w && GetMenu(hwnd) == menu) {
        std::vector<RECT> items = BarItemRects(*w);
        if (item >= items.size()) return false;
        *rect = items[item];
        RECT wr = ScreenWindowRect(*w);
        rect->Offset(wr.Left, wr.Top);
        return true;
    }
    if (gLoop)
        for (const TLevel& lv : gLoop->Levels)
            if (lv.Menu == menu && item < lv.Rects.size()) {
                *rect = ItemScreenRect(lv, int(item));
                return true;
            }
    return false;
}

bool EndMenu() {
    if (!gLoop) return false;
    gLoop->Ended = true;
    return true;
}

namespace detail {

int MenuBarHeight(const TWindow& w) {
    if (w.IsChild() || !GetMenu(w.Handle)) return 0;
    return kBarHeight;
}

RECT MenuBarRect(const TWindow& w) {
    int h = MenuBarHeight(w);
    if (!h) return {};
    TFrameMetrics f = DefaultFrame(w.Style, w.ExStyle);
    int W = w.WindowRect.Width();
    return gfx::Rect(f.Border, f.Border + f.Caption, std::max(f.Border, W - f.Border),
                     f.Border + f.Caption + h);
}

void PaintMenuBar(HWND hwnd, HDC dc) {
    TWindow* w = Win(hwnd);
    HMENU bar = GetMenu(hwnd);
    TMenuRec* m = MenuOf(bar);
    if (!w || !m) return;
    RECT r = MenuBarRect(*w);
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENUBAR));
    std::vector<RECT> items = BarItemRects(*w);
    int sel = gLoop && gLoop->Owner == hwnd && gLoop->Bar == bar ? gLoop->BarSel : -1;
    for (size_t i = 0; i < items.size() && i < m->Items.size(); ++i) {
        const TMenuItemRec it = m->Items[i];
        DrawDefaultItem(dc, it, items[i], int(i) == sel || (it.State & MFS_HILITE), true);
    }
}

void TrackMenuBarKey(HWND hwnd, char32_t ch) {
    HMENU bar = GetMenu(hwnd);
    TMenuRec* m = MenuOf(bar);
    if (!m || m->Items.empty() || gLoop) return;
    int item = 0;
    if (ch) {
        item = -1;
        int want = ch < 128 ? std::tolower(int(ch)) : -2;
        for (size_t i = 0; i < m->Items.size(); ++i)
            if (Mnemonic(m->Items[i].Text) == want) {
                item = int(i);
                break;
            }
        if (item < 0) return; // no bar item has that mnemonic
    }
    RunBar(hwnd, item, ch != 0, false);
}

void TrackMenuBarMouse(HWND hwnd, POINT screen) {
    TWindow* w = Win(hwnd);
    if (!w || gLoop) return;
    int item = BarItemAt(*w, screen);
    if (item >= 0) RunBar(hwnd, item, true, true);
}

} // namespace detail

} // namespace win
