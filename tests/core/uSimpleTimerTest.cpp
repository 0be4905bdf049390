// Lightweight timers on the virtual clock: ticks, one-shots, interval and handler changes, the
// shared window's lifetime, ticks of timers that are gone, a timer freed inside its own tick,
// thousands of timers, and the two services kept apart.
#include "core/uSimpleTimer.h"
#include "core/uKvSimpleTimer.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vadiro;
namespace wt = win::testing;

namespace {

class SimpleTimer : public vcltest::TVclTest {};

TEST_F(SimpleTimer, TicksEveryIntervalWhileEnabled) {
    int ticks = 0;
    vcl::TObject* sender = nullptr;
    TSimpleTimer t(100, [&](vcl::TObject* s) {
        ++ticks;
        sender = s;
    });
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Tag(), 0);
    wt::AdvanceTime(500);
    EXPECT_EQ(ticks, 0);
    t.SetEnabled(true);
    EXPECT_EQ(GetSimpleTimerActiveCount(), 1u);
    wt::AdvanceTime(350);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(sender, &t);
    t.SetEnabled(false);
    EXPECT_EQ(GetSimpleTimerActiveCount(), 0u);
    wt::AdvanceTime(500);
    EXPECT_EQ(ticks, 3);
}

TEST_F(SimpleTimer, DefaultsOfThePlainConstructor) {
    TSimpleTimer t;
    EXPECT_EQ(t.Interval(), 1000u);
    EXPECT_FALSE(t.OnTimer());
    EXPECT_FALSE(t.Enabled());
    EXPECT_NE(t.TimerId(), 0u);
}

TEST_F(SimpleTimer, AutoDisableFiresOncePerStart) {
    int ticks = 0;
    TSimpleTimer t(50, [&](vcl::TObject*) { ++ticks; });
    t.SetAutoDisable(true);
    t.SetEnabled(true);
    wt::AdvanceTime(500);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(t.Enabled());
    t.SetEnabled(true);
    wt::AdvanceTime(500);
    EXPECT_EQ(ticks, 2);
}

TEST_F(SimpleTimer, IntervalZeroStopsTicksButStaysEnabled) {
    int ticks = 0;
    TSimpleTimer t(100, [&](vcl::TObject*) { ++ticks; });
    t.SetEnabled(true);
    wt::AdvanceTime(250);
    EXPECT_EQ(ticks, 2);
    t.SetInterval(0);
    EXPECT_TRUE(t.Enabled());
    wt::AdvanceTime(1000);
    EXPECT_EQ(ticks, 2);
    t.SetInterval(50);
    wt::AdvanceTime(100);
    EXPECT_EQ(ticks, 4);
    // A start with no interval fails and changes nothing.
    TSimpleTimer z(0, [&](vcl::TObject*) { ++ticks; });
    z.SetEnabled(true);
    EXPECT_FALSE(z.Enabled());
}

TEST_F(SimpleTimer, RemovingTheHandlerStopsTicks) {
    int ticks = 0;
    TSimpleTimer t(100, [&](vcl::TObject*) { ++ticks; });
    t.SetEnabled(true);
    wt::AdvanceTime(100);
    t.SetOnTimer(nullptr);
    EXPECT_TRUE(t.Enabled());
    EXPECT_EQ(GetSimpleTimerActiveCount(), 0u);
    wt::AdvanceTime(1000);
    EXPECT_EQ(ticks, 1);
}

TEST_F(SimpleTimer, SharedWindowLivesWithTheTimers) {
    EXPECT_EQ(GetSimpleTimerCount(), 0u);
    EXPECT_EQ(uSimpleTimer::GetSimpleTimerWindow(), nullptr);
    auto a = std::make_unique<TSimpleTimer>();
    win::HWND w = uSimpleTimer::GetSimpleTimerWindow();
    ASSERT_TRUE(win::IsWindow(w));
    auto b = std::make_unique<TSimpleTimer>();
    EXPECT_EQ(uSimpleTimer::GetSimpleTimerWindow(), w); // one window for all
    EXPECT_EQ(GetSimpleTimerCount(), 2u);
    a.reset();
    EXPECT_EQ(GetSimpleTimerCount(), 1u);
    b.reset();
    EXPECT_EQ(GetSimpleTimerCount(), 0u);
    EXPECT_FALSE(win::IsWindow(w));
    TSimpleTimer c;
    EXPECT_TRUE(win::IsWindow(uSimpleTimer::GetSimpleTimerWindow()));
}

TEST_F(SimpleTimer, IdentitiesAreNeverReused) {
    uintptr_t first;
    {
        TSimpleTimer a;
        first = a.TimerId();
    }
    TSimpleTimer b;
    EXPECT_NE(b.TimerId(), first);
}

// A tick that names a timer which is gone, or any number that is no timer, does nothing (the
// identity is looked up, never taken for an object).
TEST_F(SimpleTimer, TickOfATimerThatIsGoneDoesNothing) {
    int ticks = 0;
    TSimpleTimer keep(1000, [&](vcl::TObject*) { ++ticks; });
    win::HWND w = uSimpleTimer::GetSimpleTimerWindow();
    uintptr_t goneId;
    {
        TSimpleTimer gone(10, [&](vcl::TObject*) { ++ticks; });
        goneId = gone.TimerId();
        gone.SetEnabled(true);
        // Its tick is already queued when it goes.
        win::PostMessage(w, win::WM_TIMER, goneId, 0);
    }
    win::SendMessage(w, win::WM_TIMER, goneId, 0);
    win::SendMessage(w, win::WM_TIMER, 0xDEADBEEF, 0);
    win::SendMessage(w, win::WM_TIMER, reinterpret_cast<uintptr_t>(&keep), 0);
    wt::AdvanceTime(100);
    EXPECT_EQ(ticks, 0);
}

TEST_F(SimpleTimer, FreedInsideItsOwnTick) {
    // The last timer of the service: its shared window goes once the tick has returned.
    int ticks = 0;
    auto* t = new TSimpleTimer(10, nullptr);
    t->SetOnTimer([&](vcl::TObject* s) {
        ++ticks;
        delete static_cast<TSimpleTimer*>(s);
    });
    t->SetEnabled(true);
    wt::AdvanceTime(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(GetSimpleTimerCount(), 0u);
    EXPECT_EQ(uSimpleTimer::GetSimpleTimerWindow(), nullptr);

    // Among others: a neighbour freed by another timer's tick never ticks again.
    int other = 0;
    auto* victim = new TSimpleTimer(20, [&](vcl::TObject*) { ++other; });
    TSimpleTimer killer(10, [&](vcl::TObject*) {
        delete victim;
        victim = nullptr;
    });
    killer.SetAutoDisable(true);
    victim->SetEnabled(true);
    killer.SetEnabled(true);
    wt::AdvanceTime(100);
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(GetSimpleTimerCount(), 1u);
}

TEST_F(SimpleTimer, ThousandsOfTimersTickInTurn) {
    constexpr int kCount = 2000;
    std::vector<int> ticks(kCount, 0);
    std::vector<std::unique_ptr<TSimpleTimer>> timers;
    for (int i = 0; i < kCount; ++i) {
        timers.push_back(std::make_unique<TSimpleTimer>(
            unsigned(100 + (i % 3) * 100), [&ticks, i](vcl::TObject*) { ++ticks[size_t(i)]; }));
        timers.back()->SetEnabled(true);
    }
    EXPECT_EQ(GetSimpleTimerCount(), unsigned(kCount));
    EXPECT_EQ(GetSimpleTimerActiveCount(), unsigned(kCount));
    wt::AdvanceTime(600);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(ticks[size_t(i)], 6 / (1 + i % 3)) << i;
    timers.clear();
    EXPECT_EQ(GetSimpleTimerCount(), 0u);
}

TEST_F(SimpleTimer, TheTwoServicesAreApart) {
    TSimpleTimer a;
    uKvSimpleTimer::TSimpleTimer b, c;
    EXPECT_EQ(GetSimpleTimerCount(), 1u);
    EXPECT_EQ(uKvSimpleTimer::GetSimpleTimerCount(), 2u);
    EXPECT_NE(uSimpleTimer::GetSimpleTimerWindow(), uKvSimpleTimer::GetSimpleTimerWindow());
    b.SetEnabled(true);
    EXPECT_EQ(uKvSimpleTimer::GetSimpleTimerActiveCount(), 1u);
    EXPECT_EQ(GetSimpleTimerActiveCount(), 0u);
}

// The desktop (and every window with it) can go while timers live; a start then makes the
// shared window again.
TEST_F(SimpleTimer, StartsAgainAfterTheDesktopWasReset) {
    int ticks = 0;
    TSimpleTimer t(10, [&](vcl::TObject*) { ++ticks; });
    t.SetEnabled(true);
    wt::ResetDesktop();
    t.SetEnabled(true);
    EXPECT_TRUE(t.Enabled());
    wt::AdvanceTime(25);
    EXPECT_EQ(ticks, 2);
}

} // namespace
