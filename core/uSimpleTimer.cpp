/*
 * Runs window-less timers off one hidden window per service. The first timer made creates the
 * service's handler, which maps each timer's identity to the timer. A WM_TIMER on that window
 * carries the identity back to Fire. RefCount counts live timers and ActiveCount set ones. Once
 * the last timer goes, the service frees the handler and its window, waiting until any tick being
 * delivered returns.
 */
#include "core/uSimpleTimer.h"

#include "platform/vcl/Controls.h"

namespace vadiro {
namespace detail {

// --- TSimpleTimerHandler ----------------------------------------------------------------------

TSimpleTimerHandler::TSimpleTimerHandler(TSimpleTimerService* Service) : FService(Service) {
    EnsureWindow();
}

TSimpleTimerHandler::~TSimpleTimerHandler() {
    if (FWindowHandle && win::IsWindow(FWindowHandle)) vcl::DeallocateHWnd(FWindowHandle);
}

win::HWND TSimpleTimerHandler::EnsureWindow() {
    if (FWindowHandle && win::IsWindow(FWindowHandle)) return FWindowHandle;
    // The old window went with its timers (the desktop was reset): none is set any more.
    if (FWindowHandle) vcl::DeallocateHWnd(FWindowHandle);
    ActiveCount = 0;
    FWindowHandle = vcl::AllocateHWnd([this](vcl::TMessage& m) { WndProc(m); });
    return FWindowHandle;
}

uintptr_t TSimpleTimerHandler::AddTimer(TSimpleTimerCore* Timer) {
    // LastId lives in the service, not the handler, so a handler made after an earlier one was
    // freed keeps counting up, and a late tick for an old identity finds nothing.
    const uintptr_t id = ++FService->LastId;
    FTimers.emplace(id, Timer);
    ++RefCount;
    return id;
}

void TSimpleTimerHandler::RemoveTimer(uintptr_t Id) {
    FTimers.erase(Id);
    if (RefCount > 0) --RefCount;
}

void TSimpleTimerHandler::WndProc(vcl::TMessage& Message) {
    if (Message.Msg != win::WM_TIMER) {
        Message.Result =
            win::DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    auto it = FTimers.find(uintptr_t(Message.WParam));
    if (it == FTimers.end()) {
        // A tick still queued for a timer that is gone.
        win::KillTimer(FWindowHandle, Message.WParam);
        return;
    }
    // A counter rather than a flag, so a tick delivered inside another tick's handler (a nested
    // message loop) does not clear it early; Release refuses to free the handler while it is above
    // 0.
    ++FDispatching;
    it->second->Fire();
    --FDispatching;
    // The last timer was freed by its own handler: the service lets go of this handler now.
    if (FDispatching == 0 && RefCount == 0) FService->Release();
}

void TSimpleTimerService::Release() {
    if (!Handler || Handler->RefCount > 0 || Handler->Dispatching()) return;
    delete Handler;
    Handler = nullptr;
}

// --- TSimpleTimerCore -------------------------------------------------------------------------

TSimpleTimerCore::TSimpleTimerCore(TSimpleTimerService& Service, unsigned AInterval,
                                   vcl::TNotifyEvent AOnTimer)
    : FInterval(AInterval), FOnTimer(std::move(AOnTimer)), FService(Service) {
    // The first timer of a service makes its handler, and with it the shared window.
    if (!FService.Handler) FService.Handler = new TSimpleTimerHandler(&FService);
    FId = FService.Handler->AddTimer(this);
}

TSimpleTimerCore::~TSimpleTimerCore() {
    if (FEnabled) Stop(true);
    if (TSimpleTimerHandler* h = FService.Handler) {
        h->RemoveTimer(FId);
        // Inside a tick this does nothing; WndProc frees the handler once that tick returns.
        FService.Release();
    }
}

bool TSimpleTimerCore::Start() {
    if (FInterval == 0) return false;
    // Stopping first keeps ActiveCount at one per set timer when a running timer is restarted, as
    // SetInterval does to apply a new interval.
    if (FEnabled) Stop(true);
    TSimpleTimerHandler* h = FService.Handler;
    if (!h) return false;
    win::HWND wnd = h->EnsureWindow();
    if (!wnd || !win::SetTimer(wnd, FId, FInterval, nullptr)) return false;
    FEnabled = true;
    ++h->ActiveCount;
    return true;
}

bool TSimpleTimerCore::Stop(bool Disable) {
    if (Disable) FEnabled = false;
    TSimpleTimerHandler* h = FService.Handler;
    // A failed kill leaves ActiveCount as it was; with Disable, Enabled is cleared anyway.
    if (!h || !win::KillTimer(h->WindowHandle(), FId)) return false;
    if (h->ActiveCount > 0) --h->ActiveCount;
    return true;
}

void TSimpleTimerCore::SetEnabled(bool Value) {
    if (Value)
        Start();
    else
        Stop(true);
}

void TSimpleTimerCore::SetInterval(unsigned Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    if (!FEnabled) return;
    if (Value > 0)
        Start();
    else
        Stop(false);
}

void TSimpleTimerCore::SetOnTimer(vcl::TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    if (!FOnTimer && FEnabled) Stop(false);
}

void TSimpleTimerCore::Fire() {
    // Stopping before the handler runs lets the handler start the timer again for one more tick.
    if (FAutoDisable) Stop(true);
    if (!FOnTimer) return;
    // The handler may free this timer: it runs on a copy, and nothing of the timer is touched
    // after it returns.
    vcl::TNotifyEvent call = FOnTimer;
    call(this);
}

} // namespace detail

namespace uSimpleTimer {

namespace {
detail::TSimpleTimerService lService;
} // namespace

TSimpleTimer::TSimpleTimer() : TSimpleTimerCore(lService, 1000, nullptr) {}

TSimpleTimer::TSimpleTimer(unsigned AInterval, vcl::TNotifyEvent AOnTimer)
    : TSimpleTimerCore(lService, AInterval, std::move(AOnTimer)) {
    FTag = 0;
}

unsigned GetSimpleTimerCount() {
    return lService.Handler ? lService.Handler->RefCount : 0;
}

unsigned GetSimpleTimerActiveCount() {
    return lService.Handler ? lService.Handler->ActiveCount : 0;
}

win::HWND GetSimpleTimerWindow() {
    return lService.Handler ? lService.Handler->WindowHandle() : nullptr;
}

} // namespace uSimpleTimer
} // namespace vadiro
