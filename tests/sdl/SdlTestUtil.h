// What the tests of real windows share: DISPLAY pointed at the private X server for a scope, a
// pump that runs messages and presents until a condition holds, and the comparison of the
// screen with the window system's own composition of the desktop.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "tests/sdl/XServer.h"

#include <chrono>
#include <cstdlib>
#include <functional>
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

} // namespace sdltest
