// What the tests of real windows share: DISPLAY pointed at the private X server for a scope, a
// pump that runs messages and presents until a condition holds, and the comparison of the
// screen with the window system's own composition of the desktop.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdltest {

// DISPLAY set for the scope (unset for null), the old value put back after.
class TDisplayEnv {
public:
    explicit TDisplayEnv(const char* value) {
        if (const char* old = std::getenv("DISPLAY")) FOld = old;
        if (value)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    ~TDisplayEnv() {
        if (FOld)
            setenv("DISPLAY", FOld->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    TDisplayEnv(const TDisplayEnv&) = delete;
    TDisplayEnv& operator=(const TDisplayEnv&) = delete;

private:
    std::optional<std::string> FOld;
};

// Runs messages and shows what changed until `done` holds or `seconds` pass; waits only for
// the X server between rounds.
inline bool PumpUntil(win::TSdlBackend& backend, const std::function<bool()>& done,
                      double seconds = 10) {
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        win::testing::ProcessMessages();
        backend.Present();
        if (done()) return true;
        if (Clock::now() > end) return false;
        backend.WaitForInput(20);
    }
}

// "$AARRGGBB".
std::string Hex(gfx::TColor32 c);

// What the window system composes at each pixel of the virtual screen, and whether that is
// known without the desktop below (some opaque pixel of a window lies under it).
void ComposeDesktop(gfx::TBitmap32& image, std::vector<bool>& known);

// One comparison of the screen with the window system's composition of the desktop within
// rect, wherever that does not depend on the desktop's background, to within `tolerance` per
// channel (the compositor rounds its premultiplied blend). False, with the first difference in
// why, when a pixel differs or no pixel of a window lies in rect.
bool ScreenAgrees(TXServer& x, const win::RECT& rect, int tolerance, std::string& why);

// The screen rectangle of a window.
inline win::RECT WindowRectOf(win::HWND wnd) {
    win::RECT r;
    win::GetWindowRect(wnd, &r);
    return r;
}

// What every real-window test starts from: one private X server for the suite (with or without
// a compositor), and for each test DISPLAY pointed at it, the SDL backend installed and, after
// the test, the desktop reset. A fixture's SetUp calls this one's first and stops when it
// skipped (no X server, or no compositor where one is asked for); its TearDown frees its windows
// before calling this one's.
template <bool Composited> class TRealWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TXServer(Composited); }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        if (!Server->Ok()) GTEST_SKIP() << Server->Reason();
        Env.emplace(Server->Name().c_str());
        auto b = std::make_unique<win::TSdlBackend>();
        Sdl = b.get();
        win::SetBackend(std::move(b));
    }
    void TearDown() override {
        if (Sdl) win::testing::ResetDesktop();
        Sdl = nullptr;
        Env.reset();
    }
    // The base's SetUp skipped the test or failed: the fixture's own set-up must not run.
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // Press at `from`, move in four steps to `to`, release: queued whole, since the move and
    // size loops run inside the dispatch of the press.
    void Drag(win::POINT from, win::POINT to) {
        Server->MovePointer(from.X, from.Y);
        Server->Button(1, true);
        for (int step = 1; step <= 4; ++step)
            Server->MovePointer(from.X + (to.X - from.X) * step / 4,
                                from.Y + (to.Y - from.Y) * step / 4);
        Server->Button(1, false);
    }
    // The screen agrees with the window system's composition within rect (to within
    // `tolerance` per channel), once the pending messages have run and what changed is shown.
    ::testing::AssertionResult ScreenMatches(const win::RECT& rect, int tolerance = 3) {
        std::string why;
        if (PumpUntil(*Sdl, [&] { return ScreenAgrees(*Server, rect, tolerance, why); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why;
    }
    // The same within a window's rectangle, taken anew at each look (it may still be moving).
    ::testing::AssertionResult ScreenMatches(win::HWND wnd) {
        std::string why;
        if (PumpUntil(*Sdl, [&] { return ScreenAgrees(*Server, WindowRectOf(wnd), 3, why); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << why;
    }

    static inline TXServer* Server = nullptr;
    std::optional<TDisplayEnv> Env;
    win::TSdlBackend* Sdl = nullptr;
};

} // namespace sdltest
