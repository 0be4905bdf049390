// What the tests of real windows share: DISPLAY pointed at the private X server for a scope,
// and a pump that runs messages and presents until a condition holds.
#pragma once

#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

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

} // namespace sdltest
