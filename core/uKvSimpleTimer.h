// The second, independent lightweight timer service (the animation control and the tray icon):
// the same timers as uSimpleTimer, with their own shared window and counts.
#pragma once

#include "core/uSimpleTimer.h"

namespace vadiro::uKvSimpleTimer {

// A lightweight timer of this service.
class TSimpleTimer : public detail::TSimpleTimerCore {
public:
    TSimpleTimer();
    TSimpleTimer(unsigned AInterval, vcl::TNotifyEvent AOnTimer);
};

// Live timers of this service (0 when it has no shared window).
unsigned GetSimpleTimerCount();
// Timers of this service currently set.
unsigned GetSimpleTimerActiveCount();
// The service's shared window; null when no timer lives.
win::HWND GetSimpleTimerWindow();

} // namespace vadiro::uKvSimpleTimer
