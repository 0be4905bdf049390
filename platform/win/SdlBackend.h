// The real-window backend: every top-level window is a borderless SDL window that shows the
// window's composed pixels; input, the clock, the cursor, monitors and the clipboard come from
// SDL. Frames, hit testing and move and size loops stay with the window system.
#pragma once

#include "platform/win/Backend.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    void SetCustomCursor(uintptr_t id, const gfx::TBitmap32& image, POINT hot) override;
    void CustomCursorDestroyed(uintptr_t id) override;
    void WarpCursor(POINT pt) override;
    std::vector<TMonitorDesc> Monitors() override;
    bool DeliversText() const override { return true; }
    bool ClipboardText(std::string& text) override;
    void SetClipboardText(const std::string& text) override;
    void ClearClipboard() override;
    void SetTextInputRect(const RECT& screen) override;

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

// The code points of UTF-8 text, as SDL delivers typed text. Whatever is not well-formed UTF-8
// (a stray continuation byte, a lead byte cut short, an overlong form, a surrogate, a value
// past U+10FFFF, a byte that never starts a character) becomes U+FFFD, one for each maximal
// part that could have begun a character, and decoding goes on at the next byte; the text
// never yields a code point it does not spell.
std::vector<char32_t> Utf8CodePoints(std::string_view text);

// The pixels per inch that a VADIRO_SCALE value asks for, or 0 when the value is not valid.
// The value is a percentage ("150", "125%", "137.5") or, below 10, a factor ("1.5", "2"),
// between 50 % and 500 %, with spaces around it allowed; the result is 96 times the scale,
// rounded to nearest. Anything else (empty, signs, exponents, other words) is refused.
int ScaleOverridePixelsPerInch(std::string_view value);
// The pixels per inch of a monitor whose display measures `dpi` dots per inch (0 or less when
// it cannot tell): the nearest step of 25 % (24 pixels per inch), 100 % to 500 %. A
// measurement outside 50 to 500 comes from a display that misreports its size, and counts
// as unknown; unknown is 96.
int PixelsPerInchOfDpi(float dpi);

} // namespace win
