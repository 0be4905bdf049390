// The real-window backend: every top-level window is a borderless SDL window that shows the
// window's composed pixels; input, the clock, the cursor, monitors and the clipboard come from
// SDL. Frames, hit testing and move and size loops stay with the window system.
#pragma once

#include "platform/win/Backend.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

namespace win {

// How the backend shows per-pixel alpha, decided once when it starts.
enum class TSdlAlphaMode {
    Composited, // 32-bit ARGB windows under a running compositor: alpha as drawn
    Shaped,     // no compositor: layered or regioned windows are cut to their non-zero alpha
    Opaque      // not X11: every window is opaque
};

// The SDL backend. One per process at a time; it owns SDL's video subsystem while it lives.
class TSdlBackend : public TBackend {
public:
    // Opens the display; throws std::runtime_error with SDL's reason when it cannot.
    TSdlBackend();
    ~TSdlBackend() override;
    TSdlBackend(const TSdlBackend&) = delete;
    TSdlBackend& operator=(const TSdlBackend&) = delete;

    void SurfaceCreated(HWND hwnd) override;
    void SurfaceDestroyed(HWND hwnd) override;
    void SurfaceBoundsChanged(HWND hwnd, const RECT& bounds) override;
    void SurfaceShown(HWND hwnd, bool shown) override;
    void SurfaceChanged(HWND hwnd) override;
    void ZOrderChanged() override;

    bool PeekInput(TInputEvent& event) override;
    // Shows what changed, then sleeps until input arrives or the time is up; always true, as
    // input can come at any time.
    bool WaitForInput(uint32_t timeoutMs) override;
    uint64_t Now() override;
    void SetCursorShape(TCursorShape shape) override;
    void WarpCursor(POINT pt) override;
    std::vector<TMonitorDesc> Monitors() override;
    bool DeliversText() const override { return true; }
    bool ClipboardText(std::string& text) override;
    void SetClipboardText(const std::string& text) override;
    void ClearClipboard() override;

    TSdlAlphaMode AlphaMode() const { return FAlphaMode; }
    // Whether a window manager runs on the display (X11), found when the backend starts.
    bool WindowManager() const;
    // Shows every changed surface now (WaitForInput does it before sleeping).
    void Present();
    // The native X11 window of a top-level window (0 while it has none), for tests and tools.
    unsigned long NativeWindow(HWND hwnd);

private:
    struct TNative;
    struct TState;
    TNative* NativeOf(HWND hwnd);
    void EnsureNative(HWND hwnd, TNative& n);
    void DestroyNative(TNative& n);
    void PresentOne(HWND hwnd, TNative& n);
    void Restack();
    void Pump();
    void SyncWithWindowSystem();
    void Translate(const void* sdlEvent);
    HWND HandleOfWindowId(uint32_t id);

    std::unique_ptr<TState> FState;
    std::unordered_map<HWND, std::unique_ptr<TNative>> FNatives;
    std::deque<TInputEvent> FInput;
    std::vector<TMonitorDesc> FMonitors;
    TSdlAlphaMode FAlphaMode = TSdlAlphaMode::Opaque;
};

} // namespace win
