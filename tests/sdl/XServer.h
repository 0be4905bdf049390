// A private X server for tests of real windows: Xvfb on a free display, with a compositor when
// asked for; screen reading (XGetImage of the root window) and input injection (XTEST).
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/win/Messages.h"

#include <string>
#include <sys/types.h>

namespace sdltest {

class TXServer {
public:
    // Starts Xvfb (1024 x 768, 24 bits, black root) and, with `composite`, picom. Ok() tells
    // whether it is up; Reason() why not.
    explicit TXServer(bool composite);
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    bool Ok() const { return FDisplay != nullptr; }
    const std::string& Reason() const { return FReason; }
    const std::string& Name() const { return FName; } // ":N"

    // The screen's pixels in rect, opaque $FFRRGGBB.
    bool ReadScreen(const win::RECT& rect, gfx::TBitmap32& out);
    void MovePointer(int x, int y);
    void Button(int button, bool down); // 1 left, 2 middle, 3 right
    // A key by its keysym name ("a", "Return", "Shift_L"); false when the keyboard has none.
    bool Key(const char* keysym, bool down);
    // Gives a window the keyboard focus, as a window manager does when the user switches.
    void Focus(unsigned long window);
    // Where a window's top-left lies on the root window.
    bool WindowOrigin(unsigned long window, win::POINT& origin);
    // Whether a window is mapped, and all its ancestors with it.
    bool Viewable(unsigned long window);

private:
    void Stop();
    pid_t FXvfb = 0;
    pid_t FPicom = 0;
    void* FDisplay = nullptr; // our own connection
    std::string FName;
    std::string FReason;
};

} // namespace sdltest
