// Menus: handles and items, popup menu windows of the class "#32768", the modal menu loop
// driven by keyboard and mouse (hover timing on the virtual clock), owner drawing, the
// default look, and context menus from the mouse and the keyboard.
#include "WinTestUtil.h"

#include <cstdio>
#include <cstring>
#include <map>

using namespace win;
using namespace wintest;
namespace wt = win::testing;
using Strings = std::vector<std::string>;

namespace {

const Strings kMenuMsgs = {"WM_CONTEXTMENU",   "WM_ENTERMENULOOP",   "WM_EXITMENULOOP",
                           "WM_INITMENUPOPUP", "WM_UNINITMENUPOPUP", "WM_MENUSELECT",
                           "WM_COMMAND",       "WM_INITMENU"};

// The menus of a test: a popup menu "&Open" (101), "&Recent" (a submenu "&One" 201,
// "&Two" 202), a separator, "E&xit" (103). Logs name menus by the names given here.
struct TMenus {
    HMENU Popup = nullptr, Sub = nullptr;
    std::map<uintptr_t, std::string> Names;
    TMenus() {
        Popup = Add(CreatePopupMenu(), "P");
        Sub = Add(CreatePopupMenu(), "S");
        AppendMenu(Sub, MF_STRING, 201, "&One");
        AppendMenu(Sub, MF_STRING, 202, "&Two");
        AppendMenu(Popup, MF_STRING, 101, "&Open");
        AppendMenu(Popup, MF_POPUP, reinterpret_cast<UINT_PTR>(Sub), "&Recent");
        AppendMenu(Popup, MF_SEPARATOR, 0, nullptr);
        AppendMenu(Popup, MF_STRING, 103, "E&xit");
    }
    HMENU Add(HMENU m, const std::string& name) {
        Names[reinterpret_cast<uintptr_t>(m)] = name;
        return m;
    }
    std::string Name(uintptr_t h) const {
        auto it = Names.find(h);
        return it == Names.end() ? std::to_string(h) : it->second;
    }
};

char Hex[32];
std::string HexOf(unsigned v) {
    std::snprintf(Hex, sizeof Hex, "%X", v);
    return Hex;
}

// The owner's menu messages with their parameters (and, with `times`, the clock).
Strings MenuLog(HWND h, const TMenus& m, bool times = false) {
    Strings out;
    for (const TLogEntry& e : gLog) {
        if (e.Hwnd != h) continue;
        std::string n = MsgName(e.Msg);
        if (std::find(kMenuMsgs.begin(), kMenuMsgs.end(), n) == kMenuMsgs.end()) continue;
        if (e.Msg == WM_MENUSELECT)
            n += " " + std::to_string(LOWORD(e.WParam)) + " " + HexOf(HIWORD(e.WParam)) + " " +
                 (e.LParam ? m.Name(uintptr_t(e.LParam)) : "0");
        else if (e.Msg == WM_INITMENUPOPUP)
            n += " " + m.Name(e.WParam) + " " + std::to_string(LOWORD(uintptr_t(e.LParam)));
        else if (e.Msg == WM_UNINITMENUPOPUP || e.Msg == WM_INITMENU)
            n += " " + m.Name(e.WParam);
        else if (e.Msg == WM_COMMAND || e.Msg == WM_ENTERMENULOOP || e.Msg == WM_EXITMENULOOP)
            n += " " + std::to_string(e.WParam);
        else if (e.Msg == WM_CONTEXTMENU)
            n += " " + std::to_string(GET_X_LPARAM(e.LParam)) + "," +
                 std::to_string(GET_Y_LPARAM(e.LParam));
        if (times) n += " @" + std::to_string(e.Time);
        out.push_back(n);
    }
    return out;
}

std::vector<HWND> MenuWindows() {
    std::vector<HWND> out;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char cls[32];
        GetClassName(w, cls, sizeof cls);
        if (std::strcmp(cls, kMenuClassName) == 0) out.push_back(w);
    }
    return out;
}

} // namespace

// --- Menu handles and items ---

class MenuHandles : public TWinTest {};

TEST_F(MenuHandles, ItemsAreFoundByPositionAndByCommandInsideSubmenus) {
    TMenus m;
    EXPECT_EQ(GetMenuItemCount(m.Popup), 4);
    EXPECT_EQ(GetMenuItemID(m.Popup, 0), 101u);
    EXPECT_EQ(GetMenuItemID(m.Popup, 1), UINT(-1)); // a submenu item has no command
    EXPECT_EQ(GetMenuItemID(m.Popup, 9), UINT(-1));
    EXPECT_EQ(GetSubMenu(m.Popup, 1), m.Sub);
    EXPECT_EQ(GetSubMenu(m.Popup, 0), nullptr);
    // By command the search reaches into the submenu.
    EXPECT_EQ(CheckMenuItem(m.Popup, 202, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(m.Popup, 202, MF_UNCHECKED), MF_CHECKED);
    EXPECT_TRUE(EnableMenuItem(m.Popup, 201, MF_GRAYED));
    EXPECT_EQ(GetMenuState(m.Sub, 0, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(m.Popup, 1, MF_BYPOSITION) & 0xFF, MF_POPUP);
    EXPECT_EQ(GetMenuState(m.Popup, 1, MF_BYPOSITION) >> 8, 2u); // the submenu's item count
    EXPECT_EQ(GetMenuState(m.Popup, 999, MF_BYCOMMAND), UINT(-1));
    char buf[16];
    EXPECT_EQ(GetMenuString(m.Popup, 103, buf, sizeof buf, MF_BYCOMMAND), 5);
    EXPECT_STREQ(buf, "E&xit");

    EXPECT_TRUE(InsertMenu(m.Popup, 103, MF_BYCOMMAND | MF_STRING, 102, "&Save"));
    EXPECT_EQ(GetMenuItemID(m.Popup, 3), 102u);
    EXPECT_TRUE(ModifyMenu(m.Popup, 102, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 104, "Save &as"));
    EXPECT_EQ(GetMenuItemID(m.Popup, 3), 104u);
    EXPECT_EQ(GetMenuState(m.Popup, 104, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_TRUE(RemoveMenu(m.Popup, 104, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(m.Popup), 4);
}

TEST_F(MenuHandles, ItemInfoReadsAndWritesWhatTheMaskNames) {
    HMENU p = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    MENUITEMINFO mi;
    mi.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU;
    mi.fType = MFT_RADIOCHECK | MFT_MENUBREAK;
    mi.fState = MFS_CHECKED | MFS_DEFAULT | MFS_GRAYED;
    mi.wID = 7;
    mi.dwItemData = 0xABCD;
    mi.hSubMenu = sub;
    char text[] = "Gr\xC3\xBC\xC3\x9F"; // "Grüß": 6 bytes
    mi.dwTypeData = text;
    ASSERT_TRUE(InsertMenuItem(p, 0, true, &mi));

    MENUITEMINFO out;
    out.fMask = MIIM_STATE | MIIM_ID | MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU | MIIM_STRING;
    char buf[5]; // room for "Grü" (4 bytes) and the NUL, not for the "ß"
    out.dwTypeData = buf;
    out.cch = sizeof buf;
    ASSERT_TRUE(GetMenuItemInfo(p, 0, true, &out));
    EXPECT_EQ(out.fType, MFT_RADIOCHECK | MFT_MENUBREAK);
    EXPECT_EQ(out.fState, MFS_CHECKED | MFS_DEFAULT | MFS_GRAYED);
    EXPECT_EQ(out.wID, 7u);
    EXPECT_EQ(out.dwItemData, 0xABCDu);
    EXPECT_EQ(out.hSubMenu, sub);
    EXPECT_STREQ(buf, "Gr\xC3\xBC"); // cut at a whole character
    EXPECT_EQ(out.cch, 4u);
    out.dwTypeData = nullptr; // the length only
    ASSERT_TRUE(GetMenuItemInfo(p, 0, true, &out));
    EXPECT_EQ(out.cch, 6u);

    // Only the state changes; the rest stays.
    MENUITEMINFO set;
    set.fMask = MIIM_STATE;
    set.fState = MFS_HILITE;
    ASSERT_TRUE(SetMenuItemInfo(p, 7, false, &set));
    out.fMask = MIIM_STATE | MIIM_ID | MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfo(p, 0, true, &out));
    EXPECT_EQ(out.fState, MFS_HILITE);
    EXPECT_EQ(out.fType, MFT_RADIOCHECK | MFT_MENUBREAK);

    // A menu cannot become its own submenu, and a dead submenu is refused.
    set.fMask = MIIM_SUBMENU;
    set.hSubMenu = p;
    EXPECT_FALSE(SetMenuItemInfo(p, 0, true, &set));
    HMENU dead = CreatePopupMenu();
    DestroyMenu(dead);
    set.hSubMenu = dead;
    EXPECT_FALSE(SetMenuItemInfo(p, 0, true, &set));
    EXPECT_FALSE(AppendMenu(p, MF_POPUP, reinterpret_cast<UINT_PTR>(dead), "x"));
    EXPECT_FALSE(AppendMenu(p, MF_POPUP, reinterpret_cast<UINT_PTR>(p), "x"));
}

TEST_F(MenuHandles, RadioAndDefaultItems) {
    HMENU p = CreatePopupMenu();
    for (UINT id = 10; id < 14; ++id)
        AppendMenu(p, MF_STRING | MF_CHECKED, id, "x");
    ASSERT_TRUE(CheckMenuRadioItem(p, 10, 12, 11, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(p, 10, 0) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(p, 11, 0) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(p, 12, 0) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(p, 13, 0) & MF_CHECKED, MF_CHECKED); // outside the range
    MENUITEMINFO mi;
    mi.fMask = MIIM_FTYPE;
    GetMenuItemInfo(p, 11, false, &mi);
    EXPECT_EQ(mi.fType & MFT_RADIOCHECK, MFT_RADIOCHECK);
    ASSERT_TRUE(SetMenuDefaultItem(p, 2, 1));
    EXPECT_EQ(GetMenuState(p, 12, 0) & MF_DEFAULT, MF_DEFAULT);
    ASSERT_TRUE(SetMenuDefaultItem(p, 13, 0));
    EXPECT_EQ(GetMenuState(p, 12, 0) & MF_DEFAULT, 0u);
}

TEST_F(MenuHandles, StaleHandlesFailWithoutHarm) {
    TMenus m;
    HMENU keep = CreatePopupMenu();
    AppendMenu(m.Popup, MF_POPUP, reinterpret_cast<UINT_PTR>(keep), "Keep");
    // RemoveMenu lets the submenu live, DeleteMenu destroys it.
    EXPECT_TRUE(RemoveMenu(m.Popup, 4, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(keep));
    EXPECT_TRUE(DeleteMenu(m.Popup, 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(m.Sub));
    EXPECT_EQ(GetMenuItemCount(m.Sub), -1);

    HMENU sub2 = CreatePopupMenu();
    AppendMenu(m.Popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub2), "Two");
    HWND h = MakeWindow(100, 100, 300, 200);
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(m.Popup), "&File");
    ASSERT_TRUE(SetMenu(h, bar));
    EXPECT_EQ(GetMenu(h), bar);
    // Destroying the bar destroys its submenus, recursively, and the window has no menu.
    EXPECT_TRUE(DestroyMenu(bar));
    for (HMENU gone : {bar, m.Popup, sub2}) {
        EXPECT_FALSE(IsMenu(gone));
        EXPECT_FALSE(AppendMenu(gone, MF_STRING, 1, "x"));
        EXPECT_FALSE(DestroyMenu(gone));
        EXPECT_EQ(GetMenuItemID(gone, 0), UINT(-1));
        EXPECT_EQ(CheckMenuItem(gone, 0, MF_BYPOSITION | MF_CHECKED), DWORD(-1));
        EXPECT_FALSE(EnableMenuItem(gone, 0, MF_BYPOSITION));
        EXPECT_EQ(TrackPopupMenu(gone, 0, 0, 0, 0, h, nullptr), 0);
    }
    EXPECT_EQ(GetMenu(h), nullptr);
    EXPECT_TRUE(IsMenu(keep));
    EXPECT_FALSE(SetMenu(h, bar));
    EXPECT_EQ(TrackPopupMenu(keep, 0, 0, 0, 0, reinterpret_cast<HWND>(0x1234), nullptr), 0);
}

// --- The menu loop ---

class MenuLoop : public TWinTest {
protected:
    TMenus M;
    HWND Owner = nullptr;
    UINT TrackFlags = TPM_RETURNCMD;
    BOOL Result = -1;

    // A borderless window at (100, 100), 300 by 200, that shows M.Popup as its context menu.
    void SetUp() override {
        TWinTest::SetUp();
        M = TMenus(); // the desktop reset took the menus made before it
        Owner = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
        SetActiveWindow(Owner);
        SetFocus(Owner);
        wt::ProcessMessages();
        gLog.clear();
        gHandler = [this](HWND h, UINT msg, WPARAM, LPARAM l, LRESULT&) {
            if (h != Owner || msg != WM_CONTEXTMENU) return false;
            POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            if (l == -1) pt = {110, 120}; // from the keyboard: a place of the window's own
            Result = TrackPopupMenu(M.Popup, TrackFlags, pt.X, pt.Y, 0, Owner, nullptr);
            return true;
        };
    }
    void ShiftF10() {
        wt::KeyDown(VK_SHIFT);
        wt::Key(VK_F10);
        wt::KeyUp(VK_SHIFT);
    }
};

// Windows is the reference for the order: the test pins the whole keyboard session.
TEST_F(MenuLoop, KeyboardSessionThroughASubmenu) {
    TrackFlags = 0; // the choice comes as WM_COMMAND
    ShiftF10();
    for (int vk : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN})
        wt::Key(vk);
    wt::ProcessMessages();
    EXPECT_EQ(Result, 1);
    EXPECT_EQ(MenuLog(Owner, M),
              (Strings{"WM_CONTEXTMENU -1,-1", "WM_ENTERMENULOOP 1", "WM_INITMENUPOPUP P 0",
                       "WM_MENUSELECT 101 80 P", "WM_MENUSELECT 1 90 P", "WM_INITMENUPOPUP S 1",
                       "WM_MENUSELECT 201 80 S", "WM_MENUSELECT 202 80 S", "WM_UNINITMENUPOPUP S",
                       "WM_MENUSELECT 0 FFFF 0", "WM_UNINITMENUPOPUP P", "WM_EXITMENULOOP 1",
                       "WM_COMMAND 202"}));
    EXPECT_TRUE(MenuWindows().empty());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetActiveWindow(), Owner); // the menu never took the activation
}

TEST_F(MenuLoop, KeysMoveWrapAndCloseOneLevelAtATime) {
    struct TCase {
        std::vector<int> Keys;
        BOOL Result;
    } cases[] = {
        {{VK_UP, VK_RETURN}, 103},                       // wraps to the last item
        {{VK_END, VK_DOWN, VK_RETURN}, 101},             // and from the last to the first
        {{VK_HOME, VK_DOWN, VK_DOWN, VK_RETURN}, 103},   // the separator is skipped
        {{VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, 201}, // Enter opens, then chooses
        {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_UP, VK_RETURN}, 101}, // Esc: one level
        {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE}, 0},
        {{'R', 'T'}, 202}, // mnemonics
        {{'x'}, 0},        // no such key code: nothing
        {{'X'}, 103},
        {{VK_DOWN, VK_ESCAPE, VK_RETURN}, 0}, // the last Esc ends the menu
    };
    for (const TCase& c : cases) {
        Result = -1;
        ShiftF10();
        for (int vk : c.Keys)
            wt::Key(vk);
        wt::Key(VK_ESCAPE);
        wt::Key(VK_ESCAPE);
        wt::Key(VK_ESCAPE);
        wt::ProcessMessages();
        EXPECT_EQ(Result, c.Result) << "case " << (&c - cases);
        EXPECT_TRUE(MenuWindows().empty());
    }
}

TEST_F(MenuLoop, DisabledItemsAreSelectableButNotChosen) {
    EnableMenuItem(M.Popup, 103, MF_GRAYED);
    ShiftF10();
    wt::Key(VK_END);
    wt::Key(VK_RETURN);
    wt::Key('X');
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    EXPECT_EQ(Result, 0);
    Strings log = MenuLog(Owner, M);
    EXPECT_NE(std::find(log.begin(), log.end(), "WM_MENUSELECT 103 81 P"), log.end());
}

// Hover timing on the virtual clock: the submenu opens when the pointer has rested on its
// item for the menu show delay (400 ms unless set), and closes the same delay after the
// pointer moved to another item. The popup opens at the right-click release point
// (150, 150): its items, inside a 1-pixel border, are 20 pixels high from y 151.
TEST_F(MenuLoop, MouseSessionWithHoverDelay) {
    for (UINT delay : {0u, 100u}) {
        gLog.clear();
        wt::ResetDesktop();
        SetUp();
        if (delay) SystemParametersInfo(SPI_SETMENUSHOWDELAY, delay, nullptr, 0);
        DWORD d = 0;
        ASSERT_TRUE(SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &d, 0));
        EXPECT_EQ(d, delay ? delay : 400u);
        wt::Click(150, 150, 1);
        wt::MoveMouse(160, 180); // onto "Recent" at 0
        wt::Wait(d - 1);
        wt::MoveMouse(161, 181); // still resting on it
        wt::Wait(1);             // the submenu opens at d
        wt::Wait(100);
        wt::MoveMouse(160, 160); // onto "Open" at d + 100
        wt::Wait(d);             // the submenu closes at 2d + 100
        wt::Click(160, 160);
        wt::ProcessMessages();
        EXPECT_EQ(Result, 101);
        std::string t1 = std::to_string(d), t2 = std::to_string(d + 100),
                    t3 = std::to_string(2 * d + 100);
        EXPECT_EQ(MenuLog(Owner, M, true),
                  (Strings{"WM_CONTEXTMENU 150,150 @0", "WM_ENTERMENULOOP 1 @0",
                           "WM_INITMENUPOPUP P 0 @0", "WM_MENUSELECT 1 8090 P @0",
                           "WM_INITMENUPOPUP S 1 @" + t1, "WM_MENUSELECT 101 8080 P @" + t2,
                           "WM_UNINITMENUPOPUP S @" + t3, "WM_MENUSELECT 0 FFFF 0 @" + t3,
                           "WM_UNINITMENUPOPUP P @" + t3, "WM_EXITMENULOOP 1 @" + t3}));
    }
}

TEST_F(MenuLoop, ClickOnASubmenuItemOpensItAtOnceAndChoosesInside) {
    wt::Click(150, 150, 1);
    wt::Click(160, 180); // "Recent": opens without waiting
    wt::ProcessMessages();
    // The loop ended for lack of input, the submenu had opened at once.
    EXPECT_EQ(Result, 0);
    Strings log = MenuLog(Owner, M, true);
    EXPECT_NE(std::find(log.begin(), log.end(), "WM_INITMENUPOPUP S 1 @0"), log.end());
}

TEST_F(MenuLoop, ClickOutsideClosesEverythingAndIsEaten) {
    wt::Click(150, 150, 1);
    wt::Key(VK_DOWN);
    wt::Key(VK_DOWN);
    wt::Key(VK_RIGHT);
    wt::Click(120, 300); // below the menus, on the owner
    wt::ProcessMessages();
    EXPECT_EQ(Result, 0);
    EXPECT_TRUE(MenuWindows().empty());
    EXPECT_TRUE(Names(Owner, {"WM_LBUTTONDOWN", "WM_LBUTTONUP"}).empty());
    Strings log = MenuLog(Owner, M);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(Strings(log.end() - 4, log.end()),
              (Strings{"WM_UNINITMENUPOPUP S", "WM_MENUSELECT 0 FFFF 0", "WM_UNINITMENUPOPUP P",
                       "WM_EXITMENULOOP 1"}));
}

TEST_F(MenuLoop, ReleaseOfTheOpeningClickChoosesNothing) {
    // A menu opened on the press: the release over an item must not choose it.
    gHandler = [this](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (h != Owner || msg != WM_LBUTTONDOWN) return false;
        Result = TrackPopupMenu(M.Popup, TPM_RETURNCMD, 150, 150, 0, Owner, nullptr);
        return true;
    };
    wt::Press(160, 160);
    wt::Release(160, 160);
    wt::ProcessMessages();
    EXPECT_EQ(Result, 0);
}

TEST_F(MenuLoop, TimersRunAndCancelModeEndsTheLoop) {
    int ticks = 0;
    auto inner = gHandler;
    gHandler = [&](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
        if (h == Owner && msg == WM_ENTERMENULOOP) SetTimer(Owner, 5, 50, nullptr);
        if (h == Owner && msg == WM_TIMER && w == 5 && ++ticks == 3) {
            KillTimer(Owner, 5);
            SendMessage(Owner, WM_CANCELMODE, 0, 0); // as a title-bar menu switching does
        }
        return inner(h, msg, w, l, r);
    };
    ShiftF10();
    wt::Wait(1000);
    wt::Key(VK_DOWN);
    wt::ProcessMessages();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(Result, 0);
    EXPECT_TRUE(MenuWindows().empty());
    // Ended at 150 ms, inside the wait.
    for (const TLogEntry& e : gLog)
        if (e.Msg == WM_EXITMENULOOP) {
            EXPECT_EQ(e.Time, 150u);
        }
}

TEST_F(MenuLoop, OnlyOneLoopAtATime) {
    BOOL nested = -1;
    auto inner = gHandler;
    gHandler = [&](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
        if (h == Owner && msg == WM_INITMENUPOPUP)
            nested = TrackPopupMenu(M.Sub, TPM_RETURNCMD, 0, 0, 0, Owner, nullptr);
        return inner(h, msg, w, l, r);
    };
    ShiftF10();
    wt::Key('X');
    wt::ProcessMessages();
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(Result, 103);
}

TEST_F(MenuLoop, MenuDestroyedByTheOwnerWhileOpenEndsCleanly) {
    auto inner = gHandler;
    gHandler = [&](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
        if (h == Owner && msg == WM_INITMENUPOPUP && w == reinterpret_cast<WPARAM>(M.Sub))
            DestroyMenu(M.Popup);
        return inner(h, msg, w, l, r);
    };
    ShiftF10();
    for (int vk : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE})
        wt::Key(vk);
    wt::ProcessMessages();
    EXPECT_EQ(Result, 0);
    EXPECT_TRUE(MenuWindows().empty());
}

TEST_F(MenuLoop, OwnerDestroyedWhileOpenEndsCleanly) {
    auto inner = gHandler;
    gHandler = [&](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
        if (h == Owner && msg == WM_MENUSELECT && LOWORD(w) == 1) {
            DestroyWindow(Owner);
            return true;
        }
        return inner(h, msg, w, l, r);
    };
    ShiftF10();
    for (int vk : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN})
        wt::Key(vk);
    wt::ProcessMessages();
    EXPECT_EQ(Result, 0);
    EXPECT_TRUE(MenuWindows().empty());
}

TEST_F(MenuLoop, ContextMenuFromAChildGoesToItsParentAndFromTheMenuKey) {
    HWND child = MakeWindow(10, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, Owner);
    wt::ProcessMessages();
    gLog.clear();
    wt::Click(130, 130, 1); // on the child, (20, 20) of its client
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    Strings names = Names(child, {"WM_RBUTTONUP", "WM_CONTEXTMENU"});
    EXPECT_EQ(names, (Strings{"WM_RBUTTONUP", "WM_CONTEXTMENU"}));
    bool seen = false;
    for (const TLogEntry& e : gLog)
        if (e.Hwnd == Owner && e.Msg == WM_CONTEXTMENU) {
            seen = true;
            EXPECT_EQ(e.WParam, reinterpret_cast<WPARAM>(child));
            EXPECT_EQ(e.LParam, MAKELPARAM(130, 130));
        }
    EXPECT_TRUE(seen);

    gLog.clear();
    SetFocus(Owner);
    wt::Key(VK_APPS);
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    EXPECT_EQ(MenuLog(Owner, M).front(), "WM_CONTEXTMENU -1,-1");
}

// --- The menu window ---

namespace {

struct THookSeen {
    HWND Menu = nullptr;
    LONG_PTR ClassStyle = 0;
    int Erase = 0, NcPaint = 0, Other = 0;
    WNDPROC Old = nullptr;
} gSeen;
HHOOK gHook = nullptr;

LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) {
        ++gSeen.Erase;
        return 1;
    }
    if (m == WM_NCPAINT) {
        ++gSeen.NcPaint;
        return 0;
    }
    ++gSeen.Other;
    return CallWindowProc(gSeen.Old, h, m, w, l);
}

LRESULT MenuHook(int code, WPARAM w, LPARAM l) {
    LRESULT r = CallNextHookEx(gHook, code, w, l);
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
    char cls[21];
    if (cwp->message == WM_CREATE && GetClassName(cwp->hwnd, cls, sizeof cls) == 6 &&
        std::strcmp(cls, "#32768") == 0 && !gSeen.Menu) {
        gSeen.Menu = cwp->hwnd;
        gSeen.ClassStyle = GetClassLong(cwp->hwnd, GCL_STYLE);
        SetClassLong(cwp->hwnd, GCL_STYLE, gSeen.ClassStyle & ~LONG_PTR(CS_DROPSHADOW));
        gSeen.Old = reinterpret_cast<WNDPROC>(
            SetWindowLong(cwp->hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    }
    return r;
}

} // namespace

TEST_F(MenuLoop, AHookSeesTheMenuWindowCreatedAndMaySubclassIt) {
    gSeen = {};
    gHook = SetWindowsHookEx(WH_CALLWNDPROC, MenuHook, nullptr, 0);
    ShiftF10();
    wt::Key(VK_DOWN);
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    UnhookWindowsHookEx(gHook);
    ASSERT_NE(gSeen.Menu, nullptr);
    EXPECT_EQ(gSeen.ClassStyle & CS_DROPSHADOW, CS_DROPSHADOW);
    EXPECT_GT(gSeen.Erase, 0); // swallowed by the subclass
    EXPECT_GT(gSeen.NcPaint, 0);
    EXPECT_GT(gSeen.Other, 0); // the rest went on to the menu's own procedure
    EXPECT_FALSE(IsWindow(gSeen.Menu));
    // The class keeps the change for later menus; give the shadow back for other tests.
    HMENU p = CreatePopupMenu();
    AppendMenu(p, MF_STRING, 1, "x");
    HWND seen = nullptr;
    LONG_PTR style = 0;
    DWORD menuStyle = 0;
    auto inner = gHandler;
    gHandler = [&](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
        if (h == Owner && msg == WM_MENUSELECT && l) {
            seen = MenuWindows().empty() ? nullptr : MenuWindows()[0];
            style = GetClassLong(seen, GCL_STYLE);
            menuStyle = DWORD(GetWindowLong(seen, GWL_STYLE));
            SetClassLong(seen, GCL_STYLE, style | CS_DROPSHADOW);
        }
        return inner(h, msg, w, l, r);
    };
    ShiftF10();
    wt::Key(VK_DOWN);
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(style & CS_DROPSHADOW, 0);
    EXPECT_EQ(menuStyle & (WS_POPUP | WS_CHILD), WS_POPUP);
    EXPECT_FALSE(IsWindow(seen)); // gone with the loop
}

// Owner drawing: measured with the default height proposed, drawn in rectangles of the
// measured sizes stacked in one column as wide as the widest, on a DC of the menu window.
TEST_F(MenuLoop, OwnerDrawnItemsAreMeasuredAndDrawnInTheirRectangles) {
    HMENU p = CreatePopupMenu();
    AppendMenu(p, MF_OWNERDRAW, 11, reinterpret_cast<const char*>(uintptr_t(0x11)));
    AppendMenu(p, MF_SEPARATOR, 0, nullptr);
    AppendMenu(p, MF_OWNERDRAW, 22, reinterpret_cast<const char*>(uintptr_t(0x22)));
    struct TDraw {
        UINT Id, Action, State;
        RECT Rect;
        HWND Wnd;
        RECT WndRect;
    };
    std::vector<UINT> proposed;
    std::vector<TDraw> draws;
    gHandler = [&](HWND h, UINT msg, WPARAM, LPARAM l, LRESULT&) {
        if (h != Owner) return false;
        if (msg == WM_CONTEXTMENU) {
            Result = TrackPopupMenu(p, TPM_RETURNCMD, 150, 150, 0, Owner, nullptr);
            return true;
        }
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            proposed.push_back(mis->itemHeight);
            EXPECT_EQ(mis->CtlType, ODT_MENU);
            mis->itemWidth = mis->itemData == 0x11 ? 120 : 80;
            mis->itemHeight = mis->itemData == 0x11 ? 25 : 30;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            EXPECT_EQ(dis->hwndItem, p);
            EXPECT_EQ(dis->itemData, dis->itemID == 11 ? 0x11u : 0x22u);
            HWND wnd = WindowFromDC(dis->hDC);
            RECT wr;
            GetWindowRect(wnd, &wr);
            draws.push_back({dis->itemID, dis->itemAction, dis->itemState, dis->rcItem, wnd, wr});
            return true;
        }
        return false;
    };
    ShiftF10();
    wt::Key(VK_DOWN);
    wt::Key(VK_RETURN);
    wt::ProcessMessages();
    EXPECT_EQ(Result, 11);
    EXPECT_EQ(proposed, (std::vector<UINT>{20, 20}));
    ASSERT_GE(draws.size(), 3u);
    // First paint: both items, unselected; then item 11 again, selected.
    EXPECT_EQ(draws[0].Id, 11u);
    EXPECT_EQ(draws[0].Rect, gfx::Rect(0, 0, 120, 25));
    EXPECT_EQ(draws[0].State, 0u);
    EXPECT_EQ(draws[1].Id, 22u);
    EXPECT_EQ(draws[1].Rect, gfx::Rect(0, 33, 120, 63)); // after the 8-pixel separator
    EXPECT_EQ(draws[2].Id, 11u);
    EXPECT_EQ(draws[2].State, ODS_SELECTED);
    EXPECT_EQ(draws[0].Action, ODA_DRAWENTIRE);
    EXPECT_EQ(draws[1].Action, ODA_DRAWENTIRE);
    EXPECT_EQ(draws[2].Action, ODA_SELECT); // a selection change draws at once
    EXPECT_EQ(draws[2].Rect, gfx::Rect(0, 0, 120, 25));
    for (const TDraw& d : draws) {
        char cls[16];
        GetClassName(draws[0].Wnd, cls, sizeof cls);
        EXPECT_EQ(d.Wnd, draws[0].Wnd);
        // Client 120 by 63 inside a 1-pixel border, at the point asked for.
        EXPECT_EQ(d.WndRect, gfx::Rect(150, 150, 272, 215));
    }
}

// The default look, captured while the menu is open: the selected item in the highlight
// colour, a check mark in the check column of the checked item only, grey text for the
// disabled item, a submenu arrow.
TEST_F(MenuLoop, DefaultDrawing) {
    CheckMenuItem(M.Popup, 101, MF_CHECKED);
    EnableMenuItem(M.Popup, 103, MF_GRAYED);
    gfx::TBitmap32 shot;
    auto inner = gHandler;
    gHandler = [&](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
        if (h == Owner && msg == WM_ENTERMENULOOP) SetTimer(Owner, 9, 10, nullptr);
        if (h == Owner && msg == WM_TIMER && w == 9) {
            KillTimer(Owner, 9);
            EXPECT_EQ(MenuWindows().size(), 1u);
            if (!MenuWindows().empty()) wt::CaptureWindow(MenuWindows()[0], shot);
        }
        return inner(h, msg, w, l, r);
    };
    wt::Click(150, 150, 1);
    wt::Key(VK_DOWN);
    wt::Key(VK_DOWN); // "Recent" selected
    wt::Wait(20);
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    ASSERT_GT(shot.Width(), 40);
    ASSERT_EQ(shot.Height(), 20 + 20 + 8 + 20 + 2);
    auto px = [&](int x, int y) { return shot.Pixel(x, y) & 0xFFFFFF; };
    auto rgb = [](int index) { return gfx::Color32(gfx::TColor(GetSysColor(index))) & 0xFFFFFF; };
    auto count = [&](int x0, int y0, int x1, int y1, uint32_t c) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += px(x, y) == c;
        return n;
    };
    int W = shot.Width();
    EXPECT_EQ(px(W - 3, 1 + 20 + 1), rgb(COLOR_HIGHLIGHT)) << "selected";
    EXPECT_EQ(px(W - 3, 1 + 2), rgb(COLOR_MENU)) << "unselected";
    EXPECT_GT(count(1, 1, 21, 21, rgb(COLOR_MENUTEXT)), 4) << "check mark";
    EXPECT_EQ(count(1, 49, 21, 69, rgb(COLOR_MENUTEXT)), 0) << "no check mark";
    EXPECT_GT(count(21, 49, W - 17, 69, rgb(COLOR_GRAYTEXT)), 4) << "grey caption";
    EXPECT_EQ(count(21, 49, W - 17, 69, rgb(COLOR_MENUTEXT)), 0);
    EXPECT_GT(count(W - 17, 21, W - 1, 41, rgb(COLOR_HIGHLIGHTTEXT)), 4) << "arrow";
    EXPECT_GT(count(1, 41, W - 1, 49, rgb(COLOR_BTNSHADOW)), W / 2) << "separator";
}

// Moving from the submenu's item to another item arms the submenu's closing; reaching the
// submenu before the delay runs out keeps it open (the item leading to it is selected again).
TEST_F(MenuLoop, EnteringTheSubmenuBeforeTheDelayKeepsItOpen) {
    auto inner = gHandler;
    gHandler = [&](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT& r) {
        if (h == Owner && msg == WM_ENTERMENULOOP) SetTimer(Owner, 3, 550, nullptr);
        if (h == Owner && msg == WM_TIMER && w == 3) {
            KillTimer(Owner, 3);
            RECT one;
            EXPECT_TRUE(GetMenuItemRect(Owner, M.Sub, 0, &one));
            int x = (one.Left + one.Right) / 2, y = (one.Top + one.Bottom) / 2;
            wt::MoveMouse(x, y); // at 600, after the wait queued before
            wt::Wait(500);       // past 900, when the submenu would have closed
            wt::Click(x, y);
            return true;
        }
        return inner(h, msg, w, l, r);
    };
    wt::Click(150, 150, 1);
    wt::MoveMouse(160, 180); // "Recent": the submenu opens at 400
    wt::Wait(500);
    wt::MoveMouse(160, 160); // "Open" at 500: the submenu would close at 900
    wt::Wait(100);
    wt::ProcessMessages();
    EXPECT_EQ(Result, 201);
    Strings log = MenuLog(Owner, M, true);
    EXPECT_NE(std::find(log.begin(), log.end(), "WM_MENUSELECT 1 8090 P @600"), log.end());
}

TEST_F(MenuLoop, AMenuBreakStartsANewColumn) {
    HMENU p = CreatePopupMenu();
    AppendMenu(p, MF_OWNERDRAW, 11, nullptr);
    AppendMenu(p, MF_OWNERDRAW | MF_MENUBREAK, 22, nullptr);
    std::vector<RECT> rects;
    RECT wnd;
    gHandler = [&](HWND h, UINT msg, WPARAM, LPARAM l, LRESULT&) {
        if (h != Owner) return false;
        if (msg == WM_CONTEXTMENU) {
            Result = TrackPopupMenu(p, TPM_RETURNCMD, 150, 150, 0, Owner, nullptr);
            return true;
        }
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            mis->itemWidth = mis->itemID == 11 ? 120 : 80;
            mis->itemHeight = mis->itemID == 11 ? 25 : 30;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            rects.push_back(dis->rcItem);
            GetWindowRect(WindowFromDC(dis->hDC), &wnd);
            return true;
        }
        return false;
    };
    ShiftF10();
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], gfx::Rect(0, 0, 120, 25));
    EXPECT_EQ(rects[1], gfx::Rect(120, 0, 200, 30));
    EXPECT_EQ(wnd.Width(), 202);
    EXPECT_EQ(wnd.Height(), 32);
}

// A menu that would run over the work area's edge opens on the other side of the point.
TEST_F(MenuLoop, NearTheScreenEdgeTheMenuFlipsOntoTheWorkArea) {
    RECT wnd;
    gHandler = [&](HWND h, UINT msg, WPARAM, LPARAM l, LRESULT&) {
        if (h != Owner) return false;
        if (msg == WM_CONTEXTMENU) {
            Result = TrackPopupMenu(M.Popup, TPM_RETURNCMD, 1915, 1035, 0, Owner, nullptr);
            return true;
        }
        if (msg == WM_MENUSELECT && l) GetWindowRect(MenuWindows().at(0), &wnd);
        return false;
    };
    ShiftF10();
    wt::Key(VK_DOWN);
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    EXPECT_EQ(wnd.Right, 1915);
    EXPECT_EQ(wnd.Bottom, 1035);
    EXPECT_GE(wnd.Left, 0);
}

// The menu window can be made layered while its items are drawn (as skins do): what it
// shows is then the content given to it.
TEST_F(MenuLoop, TheMenuWindowCanBeMadeLayered) {
    HMENU p = CreatePopupMenu();
    AppendMenu(p, MF_OWNERDRAW, 11, nullptr);
    gfx::TBitmap32 content, shown;
    bool composed = false;
    gHandler = [&](HWND h, UINT msg, WPARAM w, LPARAM l, LRESULT&) {
        if (h != Owner) return false;
        if (msg == WM_CONTEXTMENU) {
            SetTimer(Owner, 4, 10, nullptr);
            Result = TrackPopupMenu(p, TPM_RETURNCMD, 150, 150, 0, Owner, nullptr);
            return true;
        }
        if (msg == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemWidth = 40;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            HWND wnd = WindowFromDC(reinterpret_cast<DRAWITEMSTRUCT*>(l)->hDC);
            SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
            RECT r;
            GetWindowRect(wnd, &r);
            content.SetSize(r.Width(), r.Height());
            content.Clear(0x80FF0000);
            HDC src = CreateBitmapDC(&content);
            BLENDFUNCTION blend;
            blend.AlphaFormat = AC_SRC_ALPHA;
            POINT at = r.TopLeft(), size{r.Width(), r.Height()}, zero{0, 0};
            EXPECT_TRUE(
                UpdateLayeredWindow(wnd, nullptr, &at, &size, src, &zero, 0, &blend, ULW_ALPHA));
            DeleteDC(src);
            return true;
        }
        if (msg == WM_TIMER && w == 4) {
            KillTimer(Owner, 4);
            composed = ComposeWindowImage(MenuWindows().at(0), shown);
            return true;
        }
        return false;
    };
    ShiftF10();
    wt::Wait(20);
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    ASSERT_TRUE(composed);
    EXPECT_EQ(shown.Width(), 42);
    EXPECT_EQ(shown.Pixel(5, 5), 0x80FF0000u);
}

// --- The menu bar of the default frame ---

class MenuBar : public TWinTest {
protected:
    TMenus M;
    HWND Wnd = nullptr;
    HMENU Bar = nullptr, File = nullptr, Sub2 = nullptr, Edit = nullptr;

    // A captioned window at (100, 100) with the bar "&File" (New 301, Recent > One 311,
    // Exit 302), "&Edit" (Copy 401), "&Go" (501, no submenu).
    void SetUp() override {
        TWinTest::SetUp();
        M = TMenus();
        Bar = M.Add(CreateMenu(), "B");
        File = M.Add(CreatePopupMenu(), "F");
        Sub2 = M.Add(CreatePopupMenu(), "S2");
        Edit = M.Add(CreatePopupMenu(), "E");
        AppendMenu(Sub2, MF_STRING, 311, "&One");
        AppendMenu(File, MF_STRING, 301, "&New");
        AppendMenu(File, MF_POPUP, reinterpret_cast<UINT_PTR>(Sub2), "&Recent");
        AppendMenu(File, MF_STRING, 302, "E&xit");
        AppendMenu(Edit, MF_STRING, 401, "&Copy");
        AppendMenu(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(File), "&File");
        AppendMenu(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Edit), "&Edit");
        AppendMenu(Bar, MF_STRING, 501, "&Go");
        Wnd = MakeWindow(100, 100, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetMenu(Wnd, Bar);
        SetActiveWindow(Wnd);
        SetFocus(Wnd);
        wt::ProcessMessages();
        gLog.clear();
    }
    RECT ItemRect(UINT i) {
        RECT r;
        EXPECT_TRUE(GetMenuItemRect(Wnd, Bar, i, &r));
        return r;
    }
    Strings Commands() {
        Strings out;
        for (const TLogEntry& e : gLog)
            if (e.Hwnd == Wnd && e.Msg == WM_COMMAND) out.push_back(std::to_string(e.WParam));
        return out;
    }
};

TEST_F(MenuBar, TheFrameMakesRoomAndHitTestsIt) {
    int border = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    RECT cr, wr;
    GetClientRect(Wnd, &cr);
    GetWindowRect(Wnd, &wr);
    EXPECT_EQ(cr.Height(), 300 - 2 * border - caption - 20);
    RECT file = ItemRect(0), edit = ItemRect(1);
    EXPECT_EQ(file.Left, 100 + border);
    EXPECT_EQ(file.Top, 100 + border + caption);
    EXPECT_EQ(file.Height(), 20);
    EXPECT_EQ(edit.Left, file.Right);
    EXPECT_EQ(SendMessage(Wnd, WM_NCHITTEST, 0, MAKELPARAM(file.Left + 2, file.Top + 2)), HTMENU);
    EXPECT_EQ(SendMessage(Wnd, WM_NCHITTEST, 0, MAKELPARAM(wr.Right - 20, file.Top + 2)), HTMENU);
    // The bar is drawn in the menu bar colour; removing the menu gives the room back.
    gfx::TBitmap32 shot;
    wt::CaptureWindow(Wnd, shot);
    EXPECT_EQ(shot.Pixel(wr.Width() - border - 3, file.Top - 100 + 10) & 0xFFFFFF,
              gfx::Color32(gfx::TColor(GetSysColor(COLOR_MENUBAR))) & 0xFFFFFF);
    SetMenu(Wnd, nullptr);
    GetClientRect(Wnd, &cr);
    EXPECT_EQ(cr.Height(), 300 - 2 * border - caption);
}

// Windows is the reference: Alt alone enters the bar with its first item selected; the
// arrows move along the bar, Down opens the popup with its first item selected, Right opens a
// submenu, Enter chooses. The whole log is pinned.
TEST_F(MenuBar, KeyboardSessionThroughTheBarAndASubmenu) {
    wt::Key(VK_MENU);
    for (int vk : {VK_RIGHT, VK_LEFT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN})
        wt::Key(vk);
    wt::ProcessMessages();
    EXPECT_EQ(MenuLog(Wnd, M),
              (Strings{"WM_ENTERMENULOOP 0", "WM_INITMENU B", "WM_MENUSELECT 0 90 B",
                       "WM_MENUSELECT 1 90 B", "WM_MENUSELECT 0 90 B", "WM_INITMENUPOPUP F 0",
                       "WM_MENUSELECT 301 80 F", "WM_MENUSELECT 1 90 F", "WM_INITMENUPOPUP S2 1",
                       "WM_MENUSELECT 311 80 S2", "WM_UNINITMENUPOPUP S2", "WM_MENUSELECT 0 FFFF 0",
                       "WM_UNINITMENUPOPUP F", "WM_EXITMENULOOP 0", "WM_COMMAND 311"}));
    EXPECT_TRUE(MenuWindows().empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenuBar, KeysAcrossTheBar) {
    struct TCase {
        std::vector<int> Keys;
        Strings Commands;
    } cases[] = {
        {{VK_F10, VK_DOWN, VK_RIGHT, VK_RETURN}, {"401"}}, // Right from a plain item: next popup
        {{VK_F10, VK_DOWN, VK_LEFT, VK_RETURN}, {"501"}},  // Left from File: "Go", no popup
        {{VK_F10, VK_LEFT, VK_RETURN}, {"501"}},           // wraps to "Go", a command
        {{VK_F10, VK_DOWN, VK_ESCAPE, VK_RIGHT, VK_DOWN, VK_RETURN}, {"401"}}, // Esc: the bar
        {{VK_F10, VK_DOWN, VK_ESCAPE, VK_ESCAPE, VK_DOWN}, {}}, // the second Esc leaves
        {{VK_F10, 'E', VK_RETURN}, {"401"}},                    // a bar mnemonic
        {{VK_F10, 'G'}, {"501"}},
    };
    for (const TCase& c : cases) {
        gLog.clear();
        for (int vk : c.Keys)
            wt::Key(vk);
        wt::Key(VK_ESCAPE);
        wt::Key(VK_ESCAPE);
        wt::Key(VK_ESCAPE);
        wt::ProcessMessages();
        EXPECT_EQ(Commands(), c.Commands) << "case " << (&c - cases);
        EXPECT_TRUE(MenuWindows().empty());
    }
}

TEST_F(MenuBar, AltAndALetterOpensThatItem) {
    wt::KeyDown(VK_MENU);
    wt::Key('E');
    wt::KeyUp(VK_MENU);
    wt::Key(VK_RETURN);
    wt::ProcessMessages();
    EXPECT_EQ(Commands(), Strings{"401"});
    // Alt pressed with another key does not enter the bar when released.
    gLog.clear();
    wt::KeyDown(VK_MENU);
    wt::Key('Q');
    wt::KeyUp(VK_MENU);
    wt::ProcessMessages();
    EXPECT_TRUE(MenuLog(Wnd, M).empty());
}

TEST_F(MenuBar, MouseOpensAndSwitchesPopups) {
    RECT file = ItemRect(0), edit = ItemRect(1);
    wt::Click(file.Left + 4, file.Top + 4);     // File's popup opens on the press
    wt::MoveMouse(edit.Left + 4, edit.Top + 4); // and Edit's replaces it at once
    // Edit's popup lies below its item: its first item 20 pixels high inside a border.
    wt::Click(edit.Left + 10, edit.Bottom + 5);
    wt::ProcessMessages();
    EXPECT_EQ(Commands(), Strings{"401"});
    EXPECT_EQ(MenuLog(Wnd, M),
              (Strings{"WM_ENTERMENULOOP 0", "WM_INITMENU B", "WM_MENUSELECT 0 8090 B",
                       "WM_INITMENUPOPUP F 0", "WM_MENUSELECT 1 8090 B", "WM_UNINITMENUPOPUP F",
                       "WM_INITMENUPOPUP E 1", "WM_MENUSELECT 401 8080 E", "WM_MENUSELECT 0 FFFF 0",
                       "WM_UNINITMENUPOPUP E", "WM_EXITMENULOOP 0", "WM_COMMAND 401"}));
    // A press on the open item's bar entry closes the menus.
    gLog.clear();
    wt::Click(file.Left + 4, file.Top + 4);
    wt::Click(file.Left + 4, file.Top + 4);
    wt::ProcessMessages();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(MenuWindows().empty());
}

// A pause queued between input events: ProcessMessages lets its time pass on the virtual
// clock, timers firing at their own times, before it reads the input after it.
class QueuedPause : public TWinTest {};

TEST_F(QueuedPause, TimersFireInsideAPauseBetweenKeys) {
    HWND h = MakeWindow(100, 100, 200, 100, WS_POPUP | WS_VISIBLE);
    SetActiveWindow(h);
    SetFocus(h);
    wt::ProcessMessages();
    gLog.clear();
    SetTimer(h, 1, 50, nullptr);
    wt::Key('A');
    wt::Wait(120);
    wt::Key('B');
    wt::ProcessMessages();
    Strings seen;
    for (const TLogEntry& e : gLog)
        if (e.Hwnd == h && (e.Msg == WM_KEYDOWN || e.Msg == WM_TIMER))
            seen.push_back(MsgName(e.Msg) + " @" + std::to_string(e.Time));
    EXPECT_EQ(seen, (Strings{"WM_KEYDOWN @0", "WM_TIMER @50", "WM_TIMER @100", "WM_KEYDOWN @120"}));
    EXPECT_EQ(wt::Headless().Now(), 120u);
}
