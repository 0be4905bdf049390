/*
 * Binds the shared timer core to a second service object of its own, so these timers, their
 * identities, shared window and counts stay apart from uSimpleTimer's. The service's handler stays
 * null until this service's first timer is made.
 */
#include "core/uKvSimpleTimer.h"

namespace vadiro::uKvSimpleTimer {

namespace {
detail::TSimpleTimerService lService;
} // namespace

TSimpleTimer::TSimpleTimer() : TSimpleTimerCore(lService, 1000, nullptr) {}

TSimpleTimer::TSimpleTimer(unsigned AInterval, vcl::TNotifyEvent AOnTimer)
    : TSimpleTimerCore(lService, AInterval, std::move(AOnTimer)) {}

unsigned GetSimpleTimerCount() {
    return lService.Handler ? lService.Handler->RefCount : 0;
}

unsigned GetSimpleTimerActiveCount() {
    return lService.Handler ? lService.Handler->ActiveCount : 0;
}

win::HWND GetSimpleTimerWindow() {
    return lService.Handler ? lService.Handler->WindowHandle() : nullptr;
}

} // namespace vadiro::uKvSimpleTimer
