// Window timers on the backend's clock.
#include "platform/win/Internal.h"

#include <algorithm>

namespace win {
namespace detail {

// Picks the due timer with the earliest Due, and on a tie the lower Seq, which is the one set
// longer ago. With a filter, only timers of that window or its children count. The message carries
// the id in wParam and the procedure in lParam.
bool NextTimerMessage(MSG& msg, HWND filter, bool remove) {
    TSystem& s = Sys();
    uint64_t now = GetTickCount64();
    TTimer* best = nullptr;
    for (TTimer& t : s.Timers) {
        if (t.Due > now) continue;
        if (filter && t.Window != filter && !IsChild(filter, t.Window)) continue;
        if (!best || t.Due < best->Due || (t.Due == best->Due && t.Seq < best->Seq)) best = &t;
    }
    if (!best) return false;
    msg = MSG{best->Window, WM_TIMER,   best->Id, reinterpret_cast<LPARAM>(best->Proc),
              DWORD(now),   s.CursorPos};
    // One message per expiry, however late it is taken; the next one is an interval later.
    if (remove) best->Due = now + best->Elapse;
    return true;
}

// Removes each timer of the window and keeps the rest in their order.
void KillTimersOf(HWND hwnd) {
    auto& v = Sys().Timers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const TTimer& t) { return t.Window == hwnd; }),
            v.end());
}

} // namespace detail

using namespace detail;

// A timer without a window ignores idEvent and takes the next free id. Setting an existing window
// and id pair replaces it, restarts its interval and gives it a new Seq.
uintptr_t SetTimer(HWND hwnd, uintptr_t idEvent, UINT elapse, TIMERPROC proc) {
    if (hwnd && !Win(hwnd)) return 0;
    TSystem& s = Sys();
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    if (!hwnd) {
        idEvent = s.NextFreeTimerId++;
    }
    auto it = std::find_if(s.Timers.begin(), s.Timers.end(),
                           [&](const TTimer& t) { return t.Window == hwnd && t.Id == idEvent; });
    TTimer t{hwnd, idEvent, elapse, proc, GetTickCount64() + elapse, s.TimerSeq++};
    if (it != s.Timers.end())
        *it = t;
    else
        s.Timers.push_back(t);
    // A window timer set with id 0 still reports a nonzero result, 1.
    return hwnd ? (idEvent ? idEvent : 1) : idEvent;
}

bool KillTimer(HWND hwnd, uintptr_t idEvent) {
    auto& v = Sys().Timers;
    auto it = std::find_if(v.begin(), v.end(),
                           [&](const TTimer& t) { return t.Window == hwnd && t.Id == idEvent; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

// Truncated to 32 bits, this count wraps about every 49.7 days (2^32 milliseconds).
DWORD GetTickCount() {
    return DWORD(Back().Now());
}

uint64_t GetTickCount64() {
    return Back().Now();
}

} // namespace win
