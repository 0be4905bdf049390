// Menus: menu handles and their items, the menu bar of a window's default frame, and popup
// menus tracked in a modal loop (TrackPopupMenu). Included by Windows.h.
//
// Popup menus open as top-level popup windows of the class "#32768", created through the
// ordinary window machinery: WH_CALLWNDPROC hooks see their WM_CREATE, the class style
// (CS_DROPSHADOW) can be read and changed, their window procedure can be subclassed, and
// WindowFromDC finds them from the DC an owner-drawn item is painted on.
#pragma once

#include "platform/win/Windows.h"

namespace win {

struct HMENU__;
struct HBITMAP__;
using HMENU = HMENU__*;
using HBITMAP = HBITMAP__*; // only stored with an item (MIIM_BITMAP), never drawn
using ULONG_PTR = uintptr_t;
using UINT_PTR = uintptr_t;

// Messages of menus.
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT WM_UNINITMENUPOPUP = 0x0125;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
// WM_SYSCOMMAND: the keyboard entered the menu bar (Alt, F10); LParam holds the character of
// an Alt+letter, 0 for the bar itself.
inline constexpr WPARAM SC_KEYMENU = 0xF100;

// Flags of AppendMenu/InsertMenu/ModifyMenu, and of WM_MENUSELECT's high word.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT MF_SYSMENU = 0x2000;
inline constexpr UINT MF_MOUSESELECT = 0x8000;

// MENUITEMINFO: fType, fState and fMask.
inline constexpr UINT MFT_STRING = 0x0000;
inline constexpr UINT MFT_BITMAP = 0x0004;
inline constexpr UINT MFT_MENUBARBREAK = 0x0020;
inline constexpr UINT MFT_MENUBREAK = 0x0040;
inline constexpr UINT MFT_OWNERDRAW = 0x0100;
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MFT_SEPARATOR = 0x0800;
inline constexpr UINT MFT_RIGHTORDER = 0x2000;
inline constexpr UINT MFT_RIGHTJUSTIFY = 0x4000;
inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_UNCHECKED = 0x0000;
inline constexpr UINT MFS_UNHILITE = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = 0x0003;
inline constexpr UINT MFS_CHECKED = 0x0008;
inline constexpr UINT MFS_HILITE = 0x0080;
inline constexpr UINT MFS_DEFAULT = 0x1000;
inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010; // MIIM_FTYPE and MIIM_STRING in one (older form)
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_BITMAP = 0x0080;
inline constexpr UINT MIIM_FTYPE = 0x0100;

// One item, as InsertMenuItem takes and GetMenuItemInfo/SetMenuItemInfo read and write the
// members fMask names. Text: dwTypeData points to UTF-8; GetMenuItemInfo copies into it at
// most cch - 1 bytes (whole characters) and a NUL, and sets cch to the text's length (with a
// null dwTypeData only the length).
struct MENUITEMINFO {
    UINT cbSize = sizeof(MENUITEMINFO);
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    HBITMAP hbmpChecked = nullptr;
    HBITMAP hbmpUnchecked = nullptr;
    ULONG_PTR dwItemData = 0;
    char* dwTypeData = nullptr;
    UINT cch = 0;
    HBITMAP hbmpItem = nullptr;
};

// Owner drawing (WM_MEASUREITEM, WM_DRAWITEM) of menu items: CtlType ODT_MENU, hwndItem the
// HMENU, hDC a DC of the menu window, rcItem in the menu window's client coordinates.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_HOTLIGHT = 0x0040;
inline constexpr UINT ODS_NOACCEL = 0x0100;
struct MEASUREITEMSTRUCT {
    UINT CtlType = ODT_MENU;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    ULONG_PTR itemData = 0;
};
struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_MENU;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HMENU hwndItem = nullptr; // the menu the item belongs to
    HDC hDC = nullptr;
    RECT rcItem;
    ULONG_PTR itemData = 0;
};

// TrackPopupMenu(Ex) flags.
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RECURSE = 0x0001;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;
inline constexpr UINT TPM_NOANIMATION = 0x4000;
struct TPMPARAMS {
    UINT cbSize = sizeof(TPMPARAMS);
    RECT rcExclude; // screen rectangle the menu must not cover (tried below, then above)
};

// SystemParametersInfo: the hover delay before a submenu opens (or closes), in milliseconds
// (uiParam for SET, a DWORD through pvParam for GET); 400 until set, per process.
inline constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
inline constexpr UINT SPI_SETMENUSHOWDELAY = 0x006B;

// The class of popup menu windows.
inline constexpr const char* kMenuClassName = "#32768";

// --- Menu handles ---
// Handles are never reused while the process runs; a stale HMENU makes every call fail.
HMENU CreateMenu();      // a menu bar
HMENU CreatePopupMenu(); // a drop-down, submenu or shortcut menu
// Destroys the menu and, recursively, the submenus of its items; a window whose menu bar it
// was has none from then on.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);
// MF_ flags; with MF_POPUP, idOrSub is the submenu's HMENU; text is ignored for MF_SEPARATOR
// and MF_OWNERDRAW (whose item data it becomes, as a pointer-sized value passed in data).
bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSub, const char* text);
// Inserts before the item named by `position` (by command or, with MF_BYPOSITION, by index;
// -1 or past the end appends).
bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, const char* text);
bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSub, const char* text);
// Takes the item out; RemoveMenu keeps its submenu alive, DeleteMenu destroys it.
bool RemoveMenu(HMENU menu, UINT position, UINT flags);
bool DeleteMenu(HMENU menu, UINT position, UINT flags);
bool InsertMenuItem(HMENU menu, UINT item, bool byPosition, const MENUITEMINFO* info);
bool GetMenuItemInfo(HMENU menu, UINT item, bool byPosition, MENUITEMINFO* info);
bool SetMenuItemInfo(HMENU menu, UINT item, bool byPosition, const MENUITEMINFO* info);
int GetMenuItemCount(HMENU menu); // -1 for a stale handle
// The command of the item at a position; -1 (as UINT) for a submenu item or a bad position.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
// MF_ state flags of an item (with MF_POPUP, the submenu's item count in the high byte), -1
// (as UINT) when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, char* buf, int size, UINT flags);
// Return the previous state (MF_CHECKED, or MF_GRAYED | MF_DISABLED bits), -1 (as UINT) for
// no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
bool EnableMenuItem(HMENU menu, UINT item, UINT enable);
// Checks one item of the range first..last (commands or positions) as a radio item and
// unchecks the others.
bool CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
bool SetMenuDefaultItem(HMENU menu, UINT item, UINT byPos);
bool HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite);

// --- Menu bar of a window ---
// The menu bar shown by the default frame of a top-level window below the caption. SetMenu
// recomputes the frame (WM_NCCALCSIZE); a null menu removes the bar.
bool SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
bool DrawMenuBar(HWND hwnd);
// The screen rectangle of an item (by position) of a window's menu bar, or of a popup menu
// while it is open.
bool GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* rect);

// --- Popup menus ---
// Shows the menu at (x, y) (screen; aligned by the TPM_ flags and kept on the monitor) and runs
// the modal menu loop until an item is chosen or the menu is dismissed. Without
// TPM_RETURNCMD the chosen item's WM_COMMAND (WParam: the id, LParam 0) is posted to the owner
// and the result is nonzero when the menu was shown; with it, the result is the chosen id (0
// for none). TPM_NONOTIFY sends the owner none of the menu-loop notifications. One menu loop
// at a time: while one runs, another TrackPopupMenu fails (returns 0).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
// Ends the menu loop that runs (as WM_CANCELMODE to its owner does).
bool EndMenu();

} // namespace win
