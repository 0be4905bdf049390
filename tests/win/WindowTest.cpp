// Window lifetime, window states and their message sequences, geometry, z-order, styles,
// subclassing and stale handles.
#include "WinTestUtil.h"

using namespace win;
using namespace wintest;
namespace wt = win::testing;
using Strings = std::vector<std::string>;

namespace {

// Passed to Names to keep lifetime, show, activation and focus messages and drop painting and
// hit-testing; Names keeps log order, so the order here does not matter.
const Strings kLifecycle = {"WM_GETMINMAXINFO",
                            "WM_NCCREATE",
                            "WM_NCCALCSIZE",
                            "WM_CREATE",
                            "WM_SIZE",
                            "WM_MOVE",
                            "WM_SHOWWINDOW",
                            "WM_WINDOWPOSCHANGING",
                            "WM_WINDOWPOSCHANGED",
                            "WM_NCACTIVATE",
                            "WM_ACTIVATE",
                            "WM_SETFOCUS",
                            "WM_KILLFOCUS",
                            "WM_DESTROY",
                            "WM_NCDESTROY",
                            "WM_CLOSE"};

// The WINDOWPOS flags of the logged WM_WINDOWPOSCHANGING messages of a window.
std::vector<UINT> ChangingFlags(HWND h) {
    std::vector<UINT> f;
    for (const TLogEntry& e : gLog)
        if (e.Hwnd == h && e.Msg == WM_WINDOWPOSCHANGING) f.push_back(e.Pos.flags);
    return f;
}

// Keeps overwriting while scanning, so the result is the latest match, or nullptr if the window
// never got that message.
const TLogEntry* Last(HWND h, UINT msg) {
    const TLogEntry* found = nullptr;
    for (const TLogEntry& e : gLog)
        if (e.Hwnd == h && e.Msg == msg) found = &e;
    return found;
}

} // namespace

class WindowLifecycle : public TWinTest {};

// The log is cleared before each step so each expectation covers only that step's messages.
TEST_F(WindowLifecycle, CreateShowMoveResizeMinimiseMaximiseRestoreClose) {
    HWND h = MakeWindow(100, 100, 400, 300);
    ASSERT_TRUE(IsWindow(h));
    // Without WS_VISIBLE creation stops after WM_MOVE: no show or activation messages.
    EXPECT_EQ(Names(h, kLifecycle), (Strings{"WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCCALCSIZE",
                                             "WM_CREATE", "WM_SIZE", "WM_MOVE"}));
    // The default frame: a 4-pixel sizing border and a 23-pixel caption.
    RECT c;
    GetClientRect(h, &c);
    // 400 - 2 * 4 = 392 wide; 300 - 2 * 4 - 23 = 269 high.
    EXPECT_EQ(c, gfx::Rect(0, 0, 392, 269));

    gLog.clear();
    ShowWindow(h, SW_SHOW);
    EXPECT_EQ(Names(h, kLifecycle),
              (Strings{"WM_SHOWWINDOW", "WM_WINDOWPOSCHANGING", "WM_NCACTIVATE", "WM_ACTIVATE",
                       "WM_SETFOCUS", "WM_WINDOWPOSCHANGED"}));
    // A show sends exactly one WM_WINDOWPOSCHANGING, and its flags are kShowFlags.
    EXPECT_EQ(ChangingFlags(h), std::vector<UINT>{kShowFlags});
    // Real values even with SWP_NOMOVE | SWP_NOSIZE.
    const TLogEntry* ch = Last(h, WM_WINDOWPOSCHANGING);
    EXPECT_EQ(ch->Pos.x, 100);
    EXPECT_EQ(ch->Pos.cx, 400);
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(GetFocus(), h);

    gLog.clear();
    MoveWindow(h, 150, 120, 400, 300, true);
    // WM_SIZE is in the filter so that its absence is checked: the size did not change.
    EXPECT_EQ(Names(h, {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE", "WM_SIZE"}),
              (Strings{"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE"}));
    // WM_MOVE carries the client origin on screen: 150 + 4 = 154, and 120 + 4 + 23 = 147.
    EXPECT_EQ(Last(h, WM_MOVE)->LParam, MAKELPARAM(154, 147)); // client origin

    gLog.clear();
    MoveWindow(h, 150, 120, 500, 350, true);
    // The size limits are asked for and the frame recomputed before the change applies; WM_MOVE is
    // filtered in and must not appear, since the position is unchanged.
    EXPECT_EQ(Names(h, {"WM_WINDOWPOSCHANGING", "WM_GETMINMAXINFO", "WM_NCCALCSIZE",
                        "WM_WINDOWPOSCHANGED", "WM_MOVE", "WM_SIZE"}),
              (Strings{"WM_WINDOWPOSCHANGING", "WM_GETMINMAXINFO", "WM_NCCALCSIZE",
                       "WM_WINDOWPOSCHANGED", "WM_SIZE"}));
    EXPECT_EQ(Last(h, WM_SIZE)->WParam, SIZE_RESTORED);
    // The new client size: 500 - 8 = 492, and 350 - 8 - 23 = 319.
    EXPECT_EQ(Last(h, WM_SIZE)->LParam, MAKELPARAM(492, 319));

    gLog.clear();
    SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(h));
    // A minimise deactivates the window and takes its focus, after which GetActiveWindow returns
    // nullptr.
    EXPECT_EQ(Names(h, kLifecycle),
              (Strings{"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE", "WM_SIZE",
                       "WM_NCACTIVATE", "WM_ACTIVATE", "WM_KILLFOCUS"}));
    ASSERT_EQ(ChangingFlags(h).size(), 1u);
    EXPECT_EQ(ChangingFlags(h)[0] & 0x0170u, 0x0170u); // how a minimise is recognised
    EXPECT_EQ(Last(h, WM_SIZE)->WParam, SIZE_MINIMIZED);
    EXPECT_EQ(GetActiveWindow(), nullptr);

    gLog.clear();
    SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(h));
    RECT r;
    GetWindowRect(h, &r);
    // Restore brings back the 500 x 350 rectangle at (150, 120) from before the minimise.
    EXPECT_EQ(r, gfx::Rect(150, 120, 650, 470));
    ASSERT_EQ(ChangingFlags(h).size(), 1u);
    // The restore's single change lacks the pattern that marks a minimise, and it carries
    // kStateFlags.
    EXPECT_NE(ChangingFlags(h)[0] & 0x0170u, 0x0170u);
    EXPECT_EQ(ChangingFlags(h)[0], kStateFlags);
    EXPECT_EQ(Last(h, WM_SIZE)->WParam, SIZE_RESTORED);
    EXPECT_EQ(GetActiveWindow(), h);

    gLog.clear();
    SendMessage(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(h));
    // Only the first message is checked: the size limits are asked for before the maximised
    // rectangle applies.
    EXPECT_EQ(
        Names(h, {"WM_GETMINMAXINFO", "WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_SIZE"})
            .front(),
        "WM_GETMINMAXINFO");
    GetWindowRect(h, &r);
    // The work area (1920 by 1040) with the sizing border outside it.
    EXPECT_EQ(r, gfx::Rect(-4, -4, 1924, 1044));
    EXPECT_EQ(Last(h, WM_SIZE)->WParam, SIZE_MAXIMIZED);
    EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_MAXIMIZE);

    // A restore from maximised returns to the rectangle from before the maximise.
    SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
    GetWindowRect(h, &r);
    EXPECT_EQ(r, gfx::Rect(150, 120, 650, 470));

    gLog.clear();
    // The log outlives the window, so Names still finds its messages after IsWindow turns false;
    // the hide uses kHideFlags.
    SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(Names(h, kLifecycle),
              (Strings{"WM_CLOSE", "WM_WINDOWPOSCHANGING", "WM_NCACTIVATE", "WM_ACTIVATE",
                       "WM_KILLFOCUS", "WM_WINDOWPOSCHANGED", "WM_DESTROY", "WM_NCDESTROY"}));
    EXPECT_EQ(ChangingFlags(h), std::vector<UINT>{kHideFlags});
}

// A minimise from maximised remembers the maximised state; the first restore goes back to
// maximised, and only the second goes back to 300 x 200 at (10, 10).
TEST_F(WindowLifecycle, MinimiseFromMaximisedRestoresToMaximised) {
    HWND h = MakeWindow(10, 10, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ShowWindow(h, SW_MAXIMIZE);
    ShowWindow(h, SW_MINIMIZE);
    ShowWindow(h, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(h));
    ShowWindow(h, SW_RESTORE);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, gfx::Rect(10, 10, 310, 210));
}

// WM_NCCREATE refuses by answering 0 and WM_CREATE by answering -1; either way creation returns
// nullptr and the partly made window still gets WM_DESTROY and WM_NCDESTROY.
TEST_F(WindowLifecycle, CreateRefusedByNcCreateOrCreate) {
    for (UINT refuse : {WM_NCCREATE, WM_CREATE}) {
        gHandler = [refuse](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            if (m != refuse) return false;
            r = m == WM_CREATE ? -1 : 0;
            return true;
        };
        gLog.clear();
        HWND h = MakeWindow(0, 0, 100, 100);
        EXPECT_EQ(h, nullptr) << MsgName(refuse);
        ASSERT_FALSE(gLog.empty());
        // The handle is never returned, so it is taken from the first logged message, sent before
        // the refusal.
        EXPECT_FALSE(IsWindow(gLog.front().Hwnd));
        EXPECT_EQ(Names(gLog.front().Hwnd, {"WM_DESTROY", "WM_NCDESTROY"}),
                  (Strings{"WM_DESTROY", "WM_NCDESTROY"}));
    }
}

TEST_F(WindowLifecycle, StaleHandlesFailSafelyAndAreNeverReused) {
    HWND a = MakeWindow(0, 0, 100, 100);
    // Posted before the destroy, so the queue still holds a message for the dead handle when
    // ProcessMessages runs below.
    PostMessage(a, WM_USER, 1, 2);
    DestroyWindow(a);
    HWND b = MakeWindow(0, 0, 100, 100);
    EXPECT_NE(a, b);
    EXPECT_FALSE(IsWindow(a));
    gLog.clear();
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    EXPECT_FALSE(SetWindowPos(a, nullptr, 1, 1, 1, 1, 0));
    EXPECT_FALSE(ShowWindow(a, SW_SHOW));
    EXPECT_EQ(GetDC(a), nullptr);
    EXPECT_FALSE(DestroyWindow(a));
    MSG m{a, WM_USER, 0, 0, 0, {}};
    EXPECT_EQ(DispatchMessage(&m), 0);
    win::testing::ProcessMessages(); // the message posted before the destroy is dropped
    // Nothing reached the stale handle after the log was cleared, not even through the direct
    // DispatchMessage.
    EXPECT_TRUE(Names(a).empty());
}

TEST_F(WindowLifecycle, DestroyingAParentDestroysChildrenAndOwnedWindows) {
    HWND owner = MakeWindow(0, 0, 300, 300);
    HWND child = MakeWindow(10, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, owner);
    HWND owned = MakeWindow(20, 20, 80, 80, WS_POPUP, 0, kLog, owner);
    EXPECT_EQ(GetParent(child), owner);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    gLog.clear();
    DestroyWindow(owner);
    Strings order;
    // Each handle other than owner and child is labelled owned.
    for (const TLogEntry& e : gLog)
        if (e.Msg == WM_DESTROY || e.Msg == WM_NCDESTROY)
            order.push_back(MsgName(e.Msg) + (e.Hwnd == owner   ? " owner"
                                              : e.Hwnd == child ? " child"
                                                                : " owned"));
    // The owned window is destroyed in full first; the owner then gets WM_DESTROY, its child is
    // destroyed in full, and the owner's WM_NCDESTROY comes last.
    EXPECT_EQ(order, (Strings{"WM_DESTROY owned", "WM_NCDESTROY owned", "WM_DESTROY owner",
                              "WM_DESTROY child", "WM_NCDESTROY child", "WM_NCDESTROY owner"}));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(owned));
}

// The window is destroyed inside its own procedure, yet SendMessage must still return that call's
// result, 7.
TEST_F(WindowLifecycle, DestroyInsideItsOwnMessageIsSafe) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    gHandler = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_USER) return false;
        DestroyWindow(w);
        r = 7;
        return true;
    };
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 7);
    EXPECT_FALSE(IsWindow(h));
}

class WindowGeometry : public TWinTest {};

TEST_F(WindowGeometry, MinMaxInfoClampsSizing) {
    gHandler = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r) {
        if (m != WM_GETMINMAXINFO) return false;
        auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
        mmi->ptMinTrackSize = {200, 150};
        mmi->ptMaxTrackSize = {600, 400};
        r = 0;
        return true;
    };
    HWND h = MakeWindow(0, 0, 300, 300);
    struct TCase {
        int cx, cy, wantX, wantY;
    } cases[] = {{100, 100, 200, 150}, {900, 900, 600, 400}, {300, 200, 300, 200}};
    for (const TCase& c : cases) {
        SetWindowPos(h, nullptr, 0, 0, c.cx, c.cy, SWP_NOZORDER | SWP_NOMOVE);
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_EQ(r.Width(), c.wantX);
        EXPECT_EQ(r.Height(), c.wantY);
    }
}

TEST_F(WindowGeometry, NcCalcSizeAnswerBecomesTheClientArea) {
    // As a skinned frame answers: F = 2, T = 27.
    gHandler = [](HWND, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
        // Only the form with wParam set is answered; the other goes to DefWindowProc.
        if (m != WM_NCCALCSIZE || !w) return false;
        RECT& c = reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0];
        c.Left += 2;
        c.Top += 27;
        c.Right -= 2;
        c.Bottom -= 2;
        r = 0;
        return true;
    };
    HWND h = MakeWindow(0, 0, 400, 300);
    // SWP_FRAMECHANGED alone, with no move or size, makes the frame be recomputed through the
    // handler.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
    RECT c;
    GetClientRect(h, &c);
    // 400 - 2 - 2 = 396 wide; 300 - 27 - 2 = 271 high.
    EXPECT_EQ(c, gfx::Rect(0, 0, 396, 271));
    POINT p{0, 0};
    ClientToScreen(h, &p);
    EXPECT_EQ(p, gfx::Point(2, 27));
}

TEST_F(WindowGeometry, DefaultNcCalcSizeToleratesANullRectangle) {
    // Both forms of the message with no rectangle: nothing to compute, and nothing read.
    HWND h = MakeWindow(0, 0, 400, 300);
    for (WPARAM calcValidRects : {WPARAM(0), WPARAM(1)})
        EXPECT_EQ(DefWindowProc(h, WM_NCCALCSIZE, calcValidRects, 0), 0) << calcValidRects;
    RECT c;
    GetClientRect(h, &c);
    EXPECT_FALSE(c.Width() <= 0 || c.Height() <= 0);
}

TEST_F(WindowGeometry, MovingOntoAMonitorOfAnotherScaleSendsDpiChanged) {
    // The first monitor is at 96 DPI with a work area 40 pixels shorter; the second lies to its
    // right at 144 DPI, 1.5 times the scale. A Rect is left, top, right, bottom.
    wt::ResetDesktop({{gfx::Rect(0, 0, 1000, 800), gfx::Rect(0, 0, 1000, 760), true, 96},
                      {gfx::Rect(1000, 0, 2000, 800), gfx::Rect(1000, 0, 2000, 800), false, 144}});
    struct TSeen {
        WPARAM WParam;
        RECT Suggested;
    };
    std::vector<TSeen> seen;
    // Answers without moving the window, so its size stays; lParam points at the suggested
    // rectangle, which is copied.
    gHandler = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
        if (m != WM_DPICHANGED) return false;
        const RECT& s = *reinterpret_cast<const RECT*>(l);
        seen.push_back({w, s});
        r = 0;
        return true;
    };
    UINT x = 0, y = 0;
    // MONITOR_DEFAULTTONULL gives nullptr for a point off every monitor, so this also checks that
    // (1500, 10) is on the second monitor.
    ASSERT_TRUE(GetDpiForMonitor(MonitorFromPoint({1500, 10}, MONITOR_DEFAULTTONULL),
                                 MDT_EFFECTIVE_DPI, &x, &y));
    EXPECT_EQ(x, 144u);
    EXPECT_EQ(y, 144u);

    HWND h = MakeWindow(100, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetDpiForWindow(h), 96u);
    SetWindowPos(h, nullptr, 300, 200, 250, 150, SWP_NOZORDER); // within the first monitor
    EXPECT_TRUE(seen.empty());

    // Mostly on the second monitor: one message; the default procedure leaves the window.
    SetWindowPos(h, nullptr, 950, 100, 200, 150, SWP_NOZORDER | SWP_NOSIZE);
    // SWP_NOSIZE keeps 250 x 150, so at x 950 the window spans 50 pixels of the first monitor and
    // 200 of the second.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].WParam, MAKEWPARAM(144, 144));
    // The suggestion keeps the top-left and scales the size by 144 / 96, so 250 x 150 becomes 375
    // x 225.
    EXPECT_EQ(seen[0].Suggested, gfx::Bounds(950, 100, 375, 225));
    EXPECT_EQ(GetDpiForWindow(h), 144u);
    EXPECT_EQ(Names(h, {"WM_DPICHANGED"}), (Strings{"WM_DPICHANGED"}));
    gHandler = nullptr;
    seen.clear();
    // This handler only records and returns false, so DefWindowProc handles the message.
    gHandler = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT&) {
        if (m == WM_DPICHANGED) seen.push_back({w, *reinterpret_cast<const RECT*>(l)});
        return false; // to DefWindowProc
    };
    RECT before;
    GetWindowRect(h, &before);
    // This move stays on the second monitor, so the scale does not change and no message is sent.
    SetWindowPos(h, nullptr, 1200, 300, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EXPECT_TRUE(seen.empty());
    SetWindowPos(h, nullptr, 100, 300, 0, 0, SWP_NOZORDER | SWP_NOSIZE); // back
    ASSERT_EQ(seen.size(), 1u);
    // The window was still 250 x 150: 250 * 96 / 144 = 166.7 rounds to 167, and 150 * 2 / 3 = 100.
    EXPECT_EQ(seen[0].WParam, MAKEWPARAM(96, 96));
    EXPECT_EQ(seen[0].Suggested, gfx::Bounds(100, 300, 167, 100)); // 250 x 150 at two thirds
    RECT after;
    GetWindowRect(h, &after);
    // Only the position changed; the 167 x 100 suggestion was not applied.
    EXPECT_EQ(after, gfx::Bounds(100, 300, before.Width(), before.Height()));

    // A window that applies the suggestion is not told again; children never are.
    seen.clear();
    // This handler applies the suggestion from inside the message, and the assertion below shows
    // that the move does not cause a second WM_DPICHANGED.
    gHandler = [&](HWND hh, UINT m, WPARAM w, LPARAM l, LRESULT& r) {
        if (m != WM_DPICHANGED) return false;
        const RECT s = *reinterpret_cast<const RECT*>(l);
        seen.push_back({w, s});
        SetWindowPos(hh, nullptr, s.Left, s.Top, s.Width(), s.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        r = 0;
        return true;
    };
    // The child is made at 96 DPI; it follows its parent to 144 without ever getting the message.
    HWND child = MakeWindow(0, 0, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, h);
    SetWindowPos(h, nullptr, 1400, 300, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    ASSERT_EQ(seen.size(), 1u);
    GetWindowRect(h, &after);
    // 250 x 150 at 1.5 gives 375 x 225, applied at the new position.
    EXPECT_EQ(after, gfx::Bounds(1400, 300, 375, 225));
    EXPECT_EQ(GetDpiForWindow(child), 144u);
    EXPECT_TRUE(Names(child, {"WM_DPICHANGED"}).empty());

    // Made on the second monitor: its scale from the start, no message.
    seen.clear();
    HWND there = MakeWindow(1500, 100, 100, 100, WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetDpiForWindow(there), 144u);
    EXPECT_TRUE(seen.empty());
}

TEST_F(WindowGeometry, ChildCoordinatesFollowTheParentClient) {
    HWND parent = MakeWindow(100, 50, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND child = MakeWindow(10, 20, 50, 40, WS_CHILD | WS_VISIBLE, 0, kLog, parent);
    RECT r;
    GetWindowRect(child, &r);
    // A popup has no frame, so the client origin is (100, 50); the child goes to (110, 70) and its
    // 50 x 40 size gives right 160 and bottom 110.
    EXPECT_EQ(r, gfx::Rect(110, 70, 160, 110));
    POINT p{0, 0};
    MapWindowPoints(child, parent, &p, 1);
    EXPECT_EQ(p, gfx::Point(10, 20));
    EXPECT_EQ(ChildWindowFromPoint(parent, {15, 25}), child);
    EXPECT_EQ(WindowFromPoint({115, 75}), child);
    // (105, 55) lies in the popup but at (5, 5) of its client, left of and above the child.
    EXPECT_EQ(WindowFromPoint({105, 55}), parent);
}

TEST_F(WindowGeometry, ZOrderKeepsTheTopmostBandAndOwnedWindowsAboveOwners) {
    HWND a = MakeWindow(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
    HWND top = MakeWindow(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    HWND b = MakeWindow(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
    HWND owned = MakeWindow(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, 0, kLog, a);
    // Lists the top-level windows from GetTopWindow down the GW_HWNDNEXT chain, top first.
    auto order = [] {
        std::vector<HWND> v;
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            v.push_back(h);
        return v;
    };
    // The topmost window stays first; the later normal windows stack above earlier ones.
    EXPECT_EQ(order(), (std::vector<HWND>{top, owned, b, a}));
    // Bringing the owner up brings its owned window along, above it; the topmost band stays.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{top, owned, a, b}));
    // An owned window cannot go below its owner.
    SetWindowPos(owned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{top, owned, a, b}));
    // b moves into the topmost band, above the existing topmost window, and gains WS_EX_TOPMOST.
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{b, top, owned, a}));
    EXPECT_TRUE(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The flag is cleared, but the order is unchanged, since top already sits just above the
    // normal band.
    EXPECT_EQ(order(), (std::vector<HWND>{b, top, owned, a}));
    EXPECT_FALSE(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// Moves wait in the HDWP until EndDeferWindowPos, which applies them together and uses up the
// handle.
TEST_F(WindowGeometry, DeferredPositionsApplyTogetherAtTheEnd) {
    HWND a = MakeWindow(0, 0, 50, 50, WS_POPUP);
    HWND b = MakeWindow(0, 0, 50, 50, WS_POPUP);
    HDWP d = BeginDeferWindowPos(2);
    d = DeferWindowPos(d, a, nullptr, 10, 10, 20, 20, SWP_NOZORDER);
    d = DeferWindowPos(d, b, nullptr, 30, 30, 40, 40, SWP_NOZORDER);
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r, gfx::Rect(0, 0, 50, 50)); // nothing yet
    EXPECT_TRUE(EndDeferWindowPos(d));
    GetWindowRect(a, &r);
    // x 10 plus width 20 gives right 30.
    EXPECT_EQ(r, gfx::Rect(10, 10, 30, 30));
    GetWindowRect(b, &r);
    EXPECT_EQ(r, gfx::Rect(30, 30, 70, 70));
    EXPECT_FALSE(EndDeferWindowPos(d)); // used up
}

TEST_F(WindowGeometry, ShowCommandsActivateOrNot) {
    HWND a = MakeWindow(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
    HWND b = MakeWindow(0, 0, 50, 50, WS_POPUP);
    ShowWindow(b, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), a);
    // SW_SHOWNA must not activate or reorder, which its flags show, while a plain SW_SHOW
    // activates.
    EXPECT_EQ(ChangingFlags(b).back(), kShowFlags | SWP_NOACTIVATE | SWP_NOZORDER);
    ShowWindow(b, SW_HIDE);
    ShowWindow(b, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), b);
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), a); // the next window takes over
}

class WindowData : public TWinTest {};

TEST_F(WindowData, TextUserDataStylesAndClass) {
    HWND h = MakeWindow(0, 0, 50, 50);
    EXPECT_EQ(GetWindowText(h), "Test");
    EXPECT_TRUE(SetWindowText(h, "Größe"));
    EXPECT_EQ(GetWindowText(h), "Größe");
    char small[4];
    // "ö" takes two bytes, so G, r, ö and the terminator would need 5 bytes of the 4.
    EXPECT_EQ(GetWindowText(h, small, 4), 2); // "ö" does not fit whole: left out
    EXPECT_STREQ(small, "Gr");
    SetWindowLong(h, GWL_USERDATA, 1234);
    EXPECT_EQ(GetWindowLong(h, GWL_USERDATA), 1234);
    char cls[16];
    // The length excludes the terminator: "Log" is 3.
    EXPECT_EQ(GetClassName(h, cls, 16), 3);
    EXPECT_STREQ(cls, "Log");

    gLog.clear();
    LONG_PTR style = GetWindowLong(h, GWL_STYLE);
    SetWindowLong(h, GWL_STYLE, style & ~LONG_PTR(WS_SYSMENU));
    EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_SYSMENU);
    // A style change sends exactly these two messages.
    EXPECT_EQ(Names(h), (Strings{"WM_STYLECHANGING", "WM_STYLECHANGED"}));
    // The visible bit is the window system's own.
    SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(h));

    // The old value is written back because the class is shared by all later tests in the process.
    LONG_PTR old = SetClassLong(h, GCL_STYLE, GetClassLong(h, GCL_STYLE) | CS_DROPSHADOW);
    EXPECT_TRUE(GetClassLong(h, GCL_STYLE) & CS_DROPSHADOW);
    SetClassLong(h, GCL_STYLE, old);
}

// Registered numbers are 0xC000 or above, names match regardless of case, and an empty name gets
// 0.
TEST_F(WindowData, RegisteredMessagesSkipTheLibraryRange) {
    UINT first = RegisterWindowMessage("First");
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("FIRST"), first);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    for (int i = 0; i < 0x1000; ++i) {
        UINT m = RegisterWindowMessage(("msg" + std::to_string(i)).c_str());
        ASSERT_NE(m, 0u);
        // None of 4096 further registrations may fall in 0xCB59 to 0xCB5B inclusive.
        ASSERT_TRUE(m < 0xCB59 || m > 0xCB5B) << std::hex << m;
    }
}

namespace {

// The procedure in place before Subclass was installed; Subclass passes every message on to it.
WNDPROC gSaved = nullptr;
int gSubclassCalls = 0;

// WM_USER is counted and passed on as WM_USER + 1 with wParam times ten, so the log shows the
// change.
LRESULT Subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
        ++gSubclassCalls;
        return CallWindowProc(gSaved, h, WM_USER + 1, w * 10, l); // changed on the way
    }
    return CallWindowProc(gSaved, h, m, w, l);
}

} // namespace

TEST_F(WindowData, SubclassingSeesAndChangesMessagesAndRestores) {
    HWND h = MakeWindow(0, 0, 50, 50);
    // Installing Subclass returns the class procedure, LogProc, which is kept both to forward to
    // and to restore.
    gSaved = reinterpret_cast<WNDPROC>(
        SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    EXPECT_EQ(gSaved, &LogProc);
    gSubclassCalls = 0;
    gLog.clear();
    SendMessage(h, WM_USER, 4, 0);
    EXPECT_EQ(gSubclassCalls, 1);
    // Only the changed message reaches LogProc: WM_USER became WM_USER + 1 and 4 became 40.
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(gLog[0].Msg, WM_USER + 1);
    EXPECT_EQ(gLog[0].WParam, 40u);
    // Once LogProc is back, the second send bypasses Subclass and the count stays 1.
    SetWindowLong(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gSaved));
    SendMessage(h, WM_USER, 4, 0);
    EXPECT_EQ(gSubclassCalls, 1);
}

TEST_F(WindowGeometry, OversizedWindowsAndOwnerLoopsAreRefusedSafely) {
    // Sizes beyond what message parameters carry are cut; a surface too large for an image is
    // not made, so such a window shows nothing instead of failing.
    HWND h = MakeWindow(0, 0, 1 << 20, 40000, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(IsWindow(h));
    RECT r;
    GetWindowRect(h, &r);
    // 1 << 20 and 40000 both end up at the same kMaxWindowSide limit.
    EXPECT_EQ(r, gfx::Rect(0, 0, kMaxWindowSide, kMaxWindowSide));
    HDC dc = GetDC(h);
    RECT all = gfx::Rect(0, 0, 100, 100);
    EXPECT_EQ(FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW)), 1);
    ReleaseDC(h, dc);
    MoveWindow(h, 0, 0, 10, 10, true);
    GetWindowRect(h, &r);
    // Once sized down, the window takes ordinary sizes again.
    EXPECT_EQ(r, gfx::Rect(0, 0, 10, 10));

    HWND a = MakeWindow(0, 0, 10, 10, WS_POPUP);
    HWND b = MakeWindow(0, 0, 10, 10, WS_POPUP, 0, kLog, a);
    // a owns b, so making b the owner of a would form a loop; afterwards a still has no owner and
    // b's root owner is still a.
    EXPECT_EQ(SetWindowLong(a, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(b)), 0);
    EXPECT_EQ(GetWindow(a, GW_OWNER), nullptr);
    EXPECT_EQ(GetAncestor(b, GA_ROOTOWNER), a);
    EXPECT_EQ(MapWindowPoints(a, b, nullptr, 1), 0);
}

TEST_F(WindowLifecycle, StateChangeFlagsTable) {
    // The WINDOWPOS flags of each state change, from a visible normal, maximised or
    // minimised window.
    struct TCase {
        int from; // SW_SHOWNORMAL, SW_MAXIMIZE or SW_MINIMIZE
        int cmd;
        UINT flags;
    } cases[] = {
        {SW_SHOWNORMAL, SW_MINIMIZE, kMinimizeFlags},
        {SW_SHOWNORMAL, SW_SHOWMINNOACTIVE, kMinimizeFlags},
        {SW_SHOWNORMAL, SW_MAXIMIZE, kStateFlags},
        {SW_MAXIMIZE, SW_RESTORE, kStateFlags},
        {SW_MAXIMIZE, SW_MINIMIZE, kMinimizeFlags},
        {SW_MINIMIZE, SW_RESTORE, kStateFlags},
        {SW_MINIMIZE, SW_SHOWNOACTIVATE, kStateFlags | SWP_NOACTIVATE},
        {SW_MINIMIZE, SW_MAXIMIZE, kStateFlags},
        {SW_SHOWNORMAL, SW_HIDE, kHideFlags},
    };
    for (const TCase& c : cases) {
        wt::ResetDesktop();
        // Each case gets a fresh desktop and window, so a remembered maximise from an earlier case
        // cannot carry over.
        HWND h = MakeWindow(10, 10, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ShowWindow(h, c.from);
        gLog.clear();
        ShowWindow(h, c.cmd);
        std::vector<UINT> f = ChangingFlags(h);
        ASSERT_FALSE(f.empty()) << c.from << "->" << c.cmd;
        EXPECT_EQ(f.front(), c.flags) << c.from << "->" << c.cmd;
        // Only the two minimising commands may produce the flag pattern that marks a minimise.
        bool minimise = c.cmd == SW_MINIMIZE || c.cmd == SW_SHOWMINNOACTIVE;
        EXPECT_EQ((f.front() & 0x0170u) == 0x0170u, minimise) << c.from << "->" << c.cmd;
    }
}
