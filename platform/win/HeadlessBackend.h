// The headless backend: a virtual desktop of configurable monitors, a virtual clock that only
// tests move, input queued by tests, and captures of what the screen would show.
#pragma once

#include "platform/win/Backend.h"
#include "platform/win/Windows.h"

#include <deque>
#include <filesystem>

namespace win {

class THeadlessBackend : public TBackend {
public:
    // One 1920 by 1080 monitor with a 40-pixel taskbar at the bottom.
    THeadlessBackend();
    explicit THeadlessBackend(std::vector<TMonitorDesc> monitors);

    bool PeekInput(TInputEvent& event) override;
    // Never waits for real: the virtual clock only moves when told. True while input is queued.
    // A pause queued with QueueWait at the head of the input is taken here: the clock moves on
    // by the pause, or by timeoutMs when that comes first (the rest of the pause stays queued).
    bool WaitForInput(uint32_t timeoutMs) override;
    uint64_t Now() override { return FNow; }
    void SetCursorShape(TCursorShape shape) override {
        FCursor = shape;
        FCustomCursor = 0;
    }
    void SetCustomCursor(uintptr_t id, const gfx::TBitmap32&, POINT) override {
        FCustomCursor = id;
    }
    void CustomCursorDestroyed(uintptr_t id) override {
        if (FCustomCursor == id) FCustomCursor = 0;
    }
    void WarpCursor(POINT pt) override;
    std::vector<TMonitorDesc> Monitors() override { return FMonitors; }
    // Off by default: keys type their own characters. On, it stands in for a backend whose
    // keyboard layout types the text (tests then type it with TypeText).
    bool DeliversText() const override { return FDeliversText; }
    bool Headless() const override { return true; }
    void SetDeliversText(bool Value) { FDeliversText = Value; }
    bool ClipboardText(std::string& text) override;
    void SetClipboardText(const std::string& text) override;
    void ClearClipboard() override;
    void SetTextInputRect(const RECT& screen) override { FTextInputRect = screen; }
    // Where the input method was last asked to show its composition (screen).
    RECT TextInputRect() const { return FTextInputRect; }

    void QueueInput(const TInputEvent& event) { FInput.push_back({event, 0}); }
    // A pause of the virtual clock between queued input events: input after it is not read
    // until a loop waiting for input (a modal loop, ProcessMessages) has let the time pass.
    void QueueWait(uint64_t ms) {
        if (ms) FInput.push_back({{}, ms});
    }
    // The pause at the head of the input (0 when input or nothing comes first).
    uint64_t PendingWait() const { return FInput.empty() ? 0 : FInput.front().Wait; }
    size_t QueuedInput() const { return FInput.size(); }
    void SetNow(uint64_t ms) { FNow = ms; }
    void SetMonitors(std::vector<TMonitorDesc> monitors) { FMonitors = std::move(monitors); }
    // The standard shape shown last, and the colour cursor showing (its handle's value; 0 while a
    // standard shape shows).
    TCursorShape CursorShape() const { return FCursor; }
    uintptr_t CustomCursor() const { return FCustomCursor; }

private:
    std::vector<TMonitorDesc> FMonitors;
    struct TQueued {
        TInputEvent Event;
        uint64_t Wait = 0; // non-zero: a pause rather than an event
    };
    std::deque<TQueued> FInput;
    uint64_t FNow = 0;
    TCursorShape FCursor = TCursorShape::Arrow;
    uintptr_t FCustomCursor = 0;
    bool FDeliversText = false;
    RECT FTextInputRect;
    bool FHasClipboard = false;
    std::string FClipboard;
};

// What tests use to drive a headless desktop. Input calls only queue events; they are turned
// into messages by ProcessMessages (or by any message loop), so a whole gesture can be queued
// before a modal loop that it starts runs.
namespace testing {

// Destroys every window and installs a fresh headless backend (with the default monitor, or
// the given ones) and a clock at 0; key and button state, cursor, double-click memory, the
// quit request and the system settings start over. Handles of the old windows stay invalid;
// classes, hooks and registered messages remain.
THeadlessBackend& ResetDesktop();
THeadlessBackend& ResetDesktop(std::vector<TMonitorDesc> monitors);
// The headless backend in use (installing one when another backend is in use).
THeadlessBackend& Headless();

void MoveMouse(int x, int y);
void Press(int x, int y, int button = 0);   // moves there first
void Release(int x, int y, int button = 0); // moves there first
void Click(int x, int y, int button = 0);
void DoubleClick(int x, int y, int button = 0);
void Wheel(int delta);
void KeyDown(int vk);
void KeyUp(int vk);
void Key(int vk);                       // down and up
void TypeText(const std::string& utf8); // WM_CHAR per code point, to the focus window
// The input method: the composition becomes `text` with the caret at `cursor` (characters; an
// empty text cancels it), or `text` is committed.
void Compose(const std::string& text, int cursor);
void Commit(const std::string& text);
// Files dropped from outside at a screen point (names in UTF-8).
void DropFiles(int x, int y, const std::vector<std::string>& files);
// Queues a pause of the virtual clock between input events (see THeadlessBackend::QueueWait),
// so that a gesture timed inside a modal loop (a menu's hover delay) can be queued whole.
void Wait(uint64_t ms);

// Dispatches (with TranslateMessage) until the queue is idle, or `limit` messages ran;
// returns how many ran.
int ProcessMessages(int limit = 100000);
// Moves the virtual clock forward by `ms`, stopping at each due timer on the way so that
// timers fire in due order at their own times; messages are processed at every stop.
void AdvanceTime(uint64_t ms);

// The desktop as the screen shows it (the virtual screen: all monitors): background colour
// COLOR_BACKGROUND, then each visible top-level window from the bottom of the z-order up,
// composited over what lies below by its composed (straight) alpha.
void CaptureDesktop(gfx::TBitmap32& out);
// The part of the desktop capture under a window's rectangle.
void CaptureWindow(HWND hwnd, gfx::TBitmap32& out);
// Writes an image as an RGBA PNG; throws gfx::EPngError on failure.
void SaveCapture(const gfx::TBitmap32& image, const std::filesystem::path& file);

} // namespace testing
} // namespace win
