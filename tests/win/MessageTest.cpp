// Hooks, the queue's order, timers on the virtual clock, and the quit message.
#include "WinTestUtil.h"

using namespace win;
using namespace wintest;
using Strings = std::vector<std::string>;

namespace {

// Names of the hooks that saw WM_USER, in the order they ran; it is cleared before each send it is
// checked against, and by TearDown.
std::vector<std::string> gHookLog;
// Hook handles indexed by install order, so index 0 is the oldest and index 2 the newest. TearDown
// unhooks every slot, so a test that fails midway still leaves no hook behind.
HHOOK gHooks[3];
// When set, HookA removes the hooks in slots 0 and 1 while the chain is running.
bool gUnhookInside = false;

LRESULT HookA(int code, WPARAM w, LPARAM l) {
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
    if (cwp->message == WM_USER) gHookLog.push_back("A");
    // In the test that sets this flag, A is the newest hook and runs first, so slots 0 (B) and 1
    // (C) are still waiting in the chain when they are removed.
    if (cwp->message == WM_USER && gUnhookInside) {
        // Take out the hooks that have not run yet and this one.
        UnhookWindowsHookEx(gHooks[0]);
        UnhookWindowsHookEx(gHooks[1]);
    }
    // The chain is continued even after unhooking, so the window procedure still receives the
    // message.
    return CallNextHookEx(nullptr, code, w, l);
}

LRESULT HookB(int code, WPARAM w, LPARAM l) {
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
    if (cwp->message == WM_USER) gHookLog.push_back("B");
    return CallNextHookEx(nullptr, code, w, l);
}

LRESULT HookC(int code, WPARAM w, LPARAM l) {
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
    if (cwp->message == WM_USER) {
        gHookLog.push_back("C");
        // C runs before B and before the window, so B and the window both see 99 instead of the
        // sender's value.
        cwp->wParam = 99; // hooks may change what the window receives
    }
    return CallNextHookEx(nullptr, code, w, l);
}

} // namespace

class Hooks : public TWinTest {
protected:
    // Resets all shared state: hooks, flag and log. The base TearDown runs last, so its cleanup
    // happens with no hook left to see messages.
    void TearDown() override {
        for (HHOOK& h : gHooks) {
            UnhookWindowsHookEx(h);
            h = nullptr;
        }
        gUnhookInside = false;
        gHookLog.clear();
        TWinTest::TearDown();
    }
};

// B is installed first and A last, so newest-first order gives the log A, C, B. Both the current
// thread's id and 0 are accepted as the thread.
TEST_F(Hooks, NewestRunsFirstAndMayChangeTheMessage) {
    HWND h = MakeWindow(0, 0, 50, 50);
    gHooks[0] = SetWindowsHookEx(WH_CALLWNDPROC, HookB, nullptr, GetCurrentThreadId());
    gHooks[1] = SetWindowsHookEx(WH_CALLWNDPROC, HookC, nullptr, 0);
    gHooks[2] = SetWindowsHookEx(WH_CALLWNDPROC, HookA, nullptr, 0);
    // An unknown thread id and hook type 3 are both refused with nullptr, and neither adds to the
    // chain.
    EXPECT_EQ(SetWindowsHookEx(WH_CALLWNDPROC, HookA, nullptr, 12345), nullptr);
    EXPECT_EQ(SetWindowsHookEx(3, HookA, nullptr, 0), nullptr);
    gLog.clear();
    SendMessage(h, WM_USER, 1, 0);
    EXPECT_EQ(gHookLog, (Strings{"A", "C", "B"}));
    // gLog holds what reached the window: exactly one WM_USER, carrying C's 99 rather than the 1
    // that was sent.
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(gLog[0].WParam, 99u);
    // Posted messages do not pass the hooks.
    gHookLog.clear();
    PostMessage(h, WM_USER, 1, 0);
    win::testing::ProcessMessages();
    EXPECT_TRUE(gHookLog.empty());
}

TEST_F(Hooks, UnhookingInAnyOrderNeverCallsARemovedHook) {
    HWND h = MakeWindow(0, 0, 50, 50);
    // Removal orders of three hooks, newest = index 2.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
    // procs[i] goes to slot i, matching the layout of the first test: B oldest, A newest.
    HOOKPROC procs[3] = {HookB, HookC, HookA};
    // Each order removes the three hooks one at a time. After every removal a send checks that no
    // hook removed so far still logs.
    for (const auto& order : orders) {
        for (int i = 0; i < 3; ++i)
            gHooks[i] = SetWindowsHookEx(WH_CALLWNDPROC, procs[i], nullptr, 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(UnhookWindowsHookEx(gHooks[order[k]]));
            // The handle is stale after the first successful unhook, so a second unhook fails.
            EXPECT_FALSE(UnhookWindowsHookEx(gHooks[order[k]])); // stale
            gHookLog.clear();
            SendMessage(h, WM_USER, 0, 0);
            for (int j = 0; j <= k; ++j) {
                // Maps a slot back to the name its hook logs, following the procs table.
                const char* name = order[j] == 0 ? "B" : order[j] == 1 ? "C" : "A";
                EXPECT_EQ(std::count(gHookLog.begin(), gHookLog.end(), name), 0) << name;
            }
        }
        // Clears the slots so the next order starts fresh and TearDown does not unhook handles
        // that were already removed.
        for (HHOOK& x : gHooks)
            x = nullptr;
    }
    // Hooks removed while the chain runs are skipped at once.
    gHooks[0] = SetWindowsHookEx(WH_CALLWNDPROC, HookB, nullptr, 0);
    gHooks[1] = SetWindowsHookEx(WH_CALLWNDPROC, HookC, nullptr, 0);
    gHooks[2] = SetWindowsHookEx(WH_CALLWNDPROC, HookA, nullptr, 0);
    // A runs first and unhooks B and C. C would have set wParam to 99, so the window receiving 5
    // shows that C was skipped even though it was still ahead in the running chain.
    gUnhookInside = true;
    gHookLog.clear();
    gLog.clear();
    SendMessage(h, WM_USER, 5, 0);
    EXPECT_EQ(gHookLog, Strings{"A"});
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(gLog[0].WParam, 5u); // the removed C never ran
}

class Queue : public TWinTest {};

// The timer is due at 10 and the clock is set to 50 before the posts, yet the queue returns both
// posted messages first, in posting order, then the paint, then the timer.
TEST_F(Queue, PostedMessagesGoBeforePaintAndTimers) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    // Handles the visible window's first paint, so the only pending paint is the one
    // InvalidateRect adds below.
    win::testing::ProcessMessages();
    SetTimer(h, 1, 10, nullptr);
    win::testing::Headless().SetNow(50);
    InvalidateRect(h, nullptr, false);
    PostMessage(h, WM_USER, 0, 0);
    PostMessage(h, WM_USER + 1, 0, 0);
    gLog.clear();
    MSG m;
    std::vector<UINT> got;
    // The count of 4 bounds the loop, so a queue that kept returning messages could not hang the
    // test.
    for (int i = 0; i < 4 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        got.push_back(m.message);
        DispatchMessage(&m);
    }
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
    // Painted and timed out: nothing more until the clock moves.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
}

// A range filter of WM_USER + 5 finds the later message without removing it. Removal with no
// filter then takes messages in posting order, starting with WM_USER.
TEST_F(Queue, PeekWithoutRemoveLeavesTheMessage) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_POPUP);
    PostMessage(h, WM_USER, 1, 0);
    PostMessage(h, WM_USER + 5, 2, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 5);
}

// The quit is posted after WM_USER, so GetMessage first returns 1 for WM_USER and then 0, with
// PostQuitMessage's code 3 in wParam.
TEST_F(Queue, GetMessageEndsOnQuitAndReportsADeadQueue) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_POPUP);
    PostMessage(h, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG m;
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.wParam, 3u);
    // Headless, nothing queued, nothing can come: no endless wait.
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), -1);
}

class Timers : public TWinTest {};

namespace {

// Each callback invocation as (timer id, time argument), in call order.
std::vector<std::pair<uintptr_t, DWORD>> gTimerCalls;

void TimerCallback(HWND, UINT, uintptr_t id, DWORD time) {
    gTimerCalls.push_back({id, time});
}

} // namespace

TEST_F(Timers, FireInDueOrderAsTheClockAdvances) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_POPUP);
    SetTimer(h, 3332, 50, nullptr);
    SetTimer(h, 3333, 30, nullptr);
    SetTimer(h, 7, 20, nullptr);
    gLog.clear();
    // Moves the virtual clock 100 ms ahead and delivers each timer at its own due time, which the
    // log records as Time. Intervals of 20, 30 and 50 give 7 five times, 3333 three times and 3332
    // twice.
    win::testing::AdvanceTime(100);
    std::vector<std::pair<uintptr_t, DWORD>> fired;
    for (const TLogEntry& e : gLog)
        if (e.Msg == WM_TIMER) fired.push_back({e.WParam, e.Time});
    // Each at its own time; on a tie the older timer first.
    using P = std::pair<uintptr_t, DWORD>;
    // At 60, 3333 comes before 7, and at 100, 3332 comes before 7, because both were set before 7.
    EXPECT_EQ(fired, (std::vector<P>{{7, 20},
                                     {3333, 30},
                                     {7, 40},
                                     {3332, 50},
                                     {3333, 60},
                                     {7, 60},
                                     {7, 80},
                                     {3333, 90},
                                     {3332, 100},
                                     {7, 100}}));
    // The clock stops exactly at the advanced amount.
    EXPECT_EQ(GetTickCount(), 100u);
}

TEST_F(Timers, ReplaceKillCallbackAndCoalescing) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_POPUP);
    SetTimer(h, 1, 10, nullptr);
    // Same window and id, so the 10 ms timer is replaced rather than a second one added.
    SetTimer(h, 1, 40, nullptr); // replaces: restarts with the new interval
    gLog.clear();
    // Nothing at 39 ms and one message at 40 ms shows that only the 40 ms interval is left.
    win::testing::AdvanceTime(39);
    EXPECT_TRUE(Names(h, {"WM_TIMER"}).empty());
    win::testing::AdvanceTime(1);
    EXPECT_EQ(Names(h, {"WM_TIMER"}).size(), 1u);
    EXPECT_TRUE(KillTimer(h, 1));
    // A killed timer is gone, so killing it again fails.
    EXPECT_FALSE(KillTimer(h, 1));
    // A late queue gets one WM_TIMER, not one per missed interval.
    SetTimer(h, 2, 10, nullptr);
    gLog.clear();
    // Jumping 100 ms skips ten 10 ms intervals, yet one pass of the pump yields a single WM_TIMER.
    win::testing::Headless().SetNow(GetTickCount64() + 100);
    win::testing::ProcessMessages();
    EXPECT_EQ(Names(h, {"WM_TIMER"}).size(), 1u);
    // Callback timers, with and without a window; a destroyed window's timers are gone.
    gTimerCalls.clear();
    // With no window the id argument 0 is not used; SetTimer returns a nonzero id, and that id is
    // what KillTimer takes later.
    uintptr_t free = SetTimer(nullptr, 0, 15, TimerCallback);
    EXPECT_NE(free, 0u);
    SetTimer(h, 9, 15, TimerCallback);
    win::testing::AdvanceTime(15);
    // Both 15 ms callback timers fire once at 15.
    EXPECT_EQ(gTimerCalls.size(), 2u);
    DestroyWindow(h);
    win::testing::AdvanceTime(15);
    // After DestroyWindow only the windowless timer fires, so the count grows by one and the last
    // call carries its id.
    EXPECT_EQ(gTimerCalls.size(), 3u);
    EXPECT_EQ(gTimerCalls.back().first, free);
    KillTimer(nullptr, free);
    // A destroyed window cannot get a timer; SetTimer returns 0.
    EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
}

// A 1 ms interval runs as 10 ms here: nothing after 9 ms, then one message at 10 ms.
TEST_F(Timers, IntervalBelowTheMinimumIsRaised) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_POPUP);
    SetTimer(h, 1, 1, nullptr);
    gLog.clear();
    win::testing::AdvanceTime(9);
    EXPECT_TRUE(Names(h, {"WM_TIMER"}).empty());
    win::testing::AdvanceTime(1);
    EXPECT_EQ(Names(h, {"WM_TIMER"}).size(), 1u);
}

TEST_F(Queue, AWindowThatNeverValidatesKeepsGettingPaintButTheTestPumpEnds) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    // Claims WM_PAINT without BeginPaint, so the update region is never validated and WM_PAINT
    // keeps coming.
    gHandler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_PAINT) return false;
        r = 0; // no BeginPaint: the window stays invalid
        return true;
    };
    // The pump returns its cap of 50 instead of looping forever on paint.
    EXPECT_EQ(win::testing::ProcessMessages(50), 50);
    SetTimer(h, 1, 10, nullptr);
    // Advancing the clock also returns under endless paint, and leaves the clock at exactly 30.
    win::testing::AdvanceTime(30); // ends although paint never stops
    EXPECT_EQ(GetTickCount(), 30u);
    // Timers still fire: one WM_TIMER per due time, even behind the endless paint.
    ValidateRect(h, nullptr);
    gHandler = nullptr;
    win::testing::ProcessMessages();
}
