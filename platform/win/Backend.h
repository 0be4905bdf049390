// The narrow interface between the window system and what shows its windows: top-level
// surfaces (created, placed, shown, changed), input, the clock, the cursor, monitors and the
// clipboard. Everything above it (hit testing, loops, composition rules) is shared.
#pragma once

#include "platform/win/Messages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx {
class TBitmap32;
}

namespace win {

// One event of raw input, in screen coordinates.
struct TInputEvent {
    enum class TKind {
        MouseMove,
        ButtonDown,
        ButtonUp,
        Wheel,
        KeyDown,
        KeyUp,
        Char,
        Composition, // the input method's composition changed (Text, Cursor; empty: ended)
        Commit,      // the input method committed Text
        DropFiles    // Files dropped at Pos
    };
    TKind Kind = TKind::MouseMove;
    POINT Pos;                      // mouse events
    int Button = 0;                 // 0 left, 1 right, 2 middle
    int WheelDelta = 0;             // Wheel, multiples of WHEEL_DELTA
    int Key = 0;                    // KeyDown, KeyUp: virtual key
    char32_t Char = 0;              // Char: a code point typed as text
    std::string Text;               // Composition, Commit: UTF-8
    int Cursor = 0;                 // Composition: the caret, in characters
    std::vector<std::string> Files; // DropFiles: UTF-8 names
};

// A monitor of the desktop; the first primary one is the primary monitor.
struct TMonitorDesc {
    RECT Bounds;
    RECT WorkArea;
    bool Primary = false;
    int PixelsPerInch = 96; // the monitor's scale: 96 is 100 %
};

enum class TCursorShape {
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
    AppStarting,
    Help
};

class TBackend {
public:
    virtual ~TBackend() = default;

    // Top-level surfaces: the backend shows each visible top-level window at its bounds, in
    // the window system's z-order; it pulls the pixels with ComposeWindowImage when told that
    // a surface changed.
    virtual void SurfaceCreated(HWND) {}
    virtual void SurfaceDestroyed(HWND) {}
    virtual void SurfaceBoundsChanged(HWND, const RECT&) {}
    virtual void SurfaceShown(HWND, bool) {}
    virtual void SurfaceChanged(HWND) {}
    virtual void ZOrderChanged() {}

    // Input: takes the next event if one is waiting.
    virtual bool PeekInput(TInputEvent& event) = 0;
    // Waits up to timeoutMs (UINT32_MAX: no limit) for input; false when none can come.
    virtual bool WaitForInput(uint32_t timeoutMs) = 0;

    // The clock, in milliseconds.
    virtual uint64_t Now() = 0;

    virtual void SetCursorShape(TCursorShape) {}
    // Shows a colour cursor (the image is the window system's copy, valid until
    // CustomCursorDestroyed(id)); a backend may keep what it makes of it under id.
    virtual void SetCustomCursor(uintptr_t /*id*/, const gfx::TBitmap32& /*image*/, POINT /*hot*/) {
    }
    virtual void CustomCursorDestroyed(uintptr_t /*id*/) {}
    // Moves the pointer; the backend reports the move as input.
    virtual void WarpCursor(POINT) = 0;

    virtual std::vector<TMonitorDesc> Monitors() = 0;

    // Where the input method should show its composition (screen coordinates), as the focus
    // window's input context asks.
    virtual void SetTextInputRect(const RECT& /*screen*/) {}

    // True when the backend reports typed text itself (as Char input, after the input method
    // and the keyboard layout); TranslateMessage then makes characters only for control keys.
    virtual bool DeliversText() const { return false; }

    // True for a desktop nobody sees (tests, pictures written to files): windows exist and
    // paint, but no display shows them.
    virtual bool Headless() const { return false; }

    virtual bool ClipboardText(std::string& text) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual void ClearClipboard() = 0;
};

// Installs the backend of the window system; every window must be destroyed first (the
// windows that remain are destroyed). Without one, a headless backend is made on first use.
void SetBackend(std::unique_ptr<TBackend> backend);
TBackend& Backend();
// Whether a backend has been installed or made yet.
bool BackendInstalled();

// The backend an application asks for.
enum class TBackendChoice { Auto, Headless, Sdl };
// The choice made by the arguments (--headless or --sdl; the last one counts), else by the
// environment variable VADIRO_BACKEND (headless or sdl), else Auto.
TBackendChoice BackendChoice(int argc, char** argv);
// Installs the backend of an application: real windows through SDL when asked for, or when
// Auto and a display can be opened; headless otherwise. Throws std::runtime_error when SDL was
// asked for and cannot start.
void InstallBackend(TBackendChoice choice);

} // namespace win
