/*
 * Drives the timer component from a hidden window whose procedure turns WM_TIMER into Timer. Each
 * change to Enabled or Interval goes through UpdateTimer, which kills timer 1 and sets it again
 * only when Interval is non-zero and the timer is enabled.
 */
#include "platform/vcl/ExtCtrls.h"

namespace vcl {

using namespace win;

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    FWindowHandle = AllocateHWnd([this](TMessage& m) {
        if (m.Msg == WM_TIMER)
            Timer();
        else
            m.Result = DefWindowProc(FWindowHandle, m.Msg, m.WParam, m.LParam);
    });
    UpdateTimer();
}

TTimer::~TTimer() {
    // Cleared first, so that a WM_TIMER still handled during teardown reaches Timer but no longer
    // fires OnTimer.
    FEnabled = false;
    if (FWindowHandle) {
        KillTimer(FWindowHandle, 1);
        DeallocateHWnd(FWindowHandle);
    }
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    if (!FWindowHandle || !IsWindow(FWindowHandle)) return;
    KillTimer(FWindowHandle, 1);
    if (FInterval != 0 && FEnabled) SetTimer(FWindowHandle, 1, FInterval, nullptr);
}

void TTimer::Timer() {
    if (FEnabled) FireEvent(this, OnTimer, this);
}

} // namespace vcl
