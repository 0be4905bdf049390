// Lightweight timers: objects without a window of their own whose ticks come, on the GUI
// thread, through one hidden window shared by all the timers of a service. The library keeps
// two independent services: this one, and the one of uKvSimpleTimer.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/win/Windows.h"

#include <cstdint>
#include <unordered_map>

namespace vadiro {

namespace detail {

class TSimpleTimerCore;
struct TSimpleTimerService;

// The shared window of one timer service and the timers it knows. A tick names its timer by an
// identity that is never reused, looked up here: a tick of a timer that is gone finds nothing.
class TSimpleTimerHandler {
public:
    explicit TSimpleTimerHandler(TSimpleTimerService* Service);
    ~TSimpleTimerHandler();
    TSimpleTimerHandler(const TSimpleTimerHandler&) = delete;
    TSimpleTimerHandler& operator=(const TSimpleTimerHandler&) = delete;

    unsigned RefCount = 0;    // live timer objects
    unsigned ActiveCount = 0; // timers currently set
    win::HWND WindowHandle() const { return FWindowHandle; }
    // The shared window, made again if the window system lost it.
    win::HWND EnsureWindow();
    uintptr_t AddTimer(TSimpleTimerCore* Timer);
    void RemoveTimer(uintptr_t Id);
    // True while a tick is being delivered.
    bool Dispatching() const { return FDispatching > 0; }

private:
    void WndProc(vcl::TMessage& Message);
    win::HWND FWindowHandle = nullptr;
    std::unordered_map<uintptr_t, TSimpleTimerCore*> FTimers;
    int FDispatching = 0;
    TSimpleTimerService* FService;
};

// One timer service: its handler, made with the first timer and freed with the last.
struct TSimpleTimerService {
    TSimpleTimerHandler* Handler = nullptr;
    // The last identity given; identities outlive handlers, so none is ever given twice.
    uintptr_t LastId = 0;
    // Frees the handler once no timer is left and no tick is being delivered.
    void Release();
};

// The timer object shared by both services.
class TSimpleTimerCore : public vcl::TObject {
public:
    ~TSimpleTimerCore() override;
    TSimpleTimerCore(const TSimpleTimerCore&) = delete;
    TSimpleTimerCore& operator=(const TSimpleTimerCore&) = delete;

    // True starts the timer, false stops it.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Milliseconds between ticks (1000 by default). 0 on an enabled timer stops the ticks while
    // Enabled stays true; a later non-zero value starts them again.
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    // A timer with AutoDisable ticks once per start.
    bool AutoDisable() const { return FAutoDisable; }
    void SetAutoDisable(bool Value) { FAutoDisable = Value; }
    int Tag() const { return FTag; }
    const vcl::TNotifyEvent& OnTimer() const { return FOnTimer; }
    // Removing the handler of an enabled timer stops the ticks (Enabled stays true).
    void SetOnTimer(vcl::TNotifyEvent Value);

protected:
    TSimpleTimerCore(TSimpleTimerService& Service, unsigned AInterval, vcl::TNotifyEvent AOnTimer);
    // Sets the window timer; false when the interval is 0 or the window system refuses.
    bool Start();
    // Kills the window timer; with Disable, Enabled turns false as well.
    bool Stop(bool Disable);

    uintptr_t FId = 0;
    bool FEnabled = false;
    unsigned FInterval = 1000;
    bool FAutoDisable = false;
    int FTag = 0;
    vcl::TNotifyEvent FOnTimer;

private:
    friend class TSimpleTimerHandler;
    // A tick of this timer.
    void Fire();
    TSimpleTimerService& FService;
};

} // namespace detail

namespace uSimpleTimer {

// A lightweight timer of the common service (buttons, edits, toolbars, tips and the like).
class TSimpleTimer : public detail::TSimpleTimerCore {
public:
    TSimpleTimer();
    TSimpleTimer(unsigned AInterval, vcl::TNotifyEvent AOnTimer);
    // The identity of the timer's window timer on the shared window.
    uintptr_t TimerId() const { return FId; }
    void SetTag(int Value) { FTag = Value; }
};

// Live timers of this service (0 when it has no shared window).
unsigned GetSimpleTimerCount();
// Timers of this service currently set.
unsigned GetSimpleTimerActiveCount();
// The service's shared window; null when no timer lives.
win::HWND GetSimpleTimerWindow();

} // namespace uSimpleTimer

using uSimpleTimer::GetSimpleTimerActiveCount;
using uSimpleTimer::GetSimpleTimerCount;
using uSimpleTimer::TSimpleTimer;

} // namespace vadiro
