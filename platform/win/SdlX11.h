// The few X11 calls the SDL backend makes itself, kept in their own source file so that Xlib's
// macros (None, Bool, Status ...) never meet the window system's names.
#pragma once

#include "platform/win/Messages.h"

#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace win::sdlx11 {

// What the display offers, read once through a short-lived connection of our own.
struct TDisplayInfo {
    bool Compositor = false;      // _NET_WM_CM_S<screen> has an owner
    bool WindowManager = false;   // _NET_SUPPORTING_WM_CHECK names a window
    unsigned long ArgbVisual = 0; // a 32-bit TrueColor visual with an alpha channel, or 0
};
// False when the display named by DISPLAY cannot be opened.
bool ProbeDisplay(TDisplayInfo& info);

// The X window behind an SDL window, or 0 (not X11).
unsigned long XWindowOf(SDL_Window* window);
// Stacks the windows in the given order, the first on top, directly above one another.
void Restack(const std::vector<SDL_Window*>& topFirst);
// The root position of a pointer event (motion, button, crossing) that SDL passed on as a
// window-system message; false for other events.
bool PointerRootPos(const SDL_SysWMmsg* msg, POINT& root);
// Where the window an event names had its top-left on the root window when the display made
// the event: a core pointer event gives its root position less its place in the window, a
// move of the window its new place (a window manager's own report always, the server's only
// when `rootChild`: without a window manager our windows are children of the root). False for
// events that tell nothing of it. Pointer moves inside a window come as input extension
// events, which SDL does not pass on readable; their root position is this origin plus their
// place in the window.
bool WindowOrigin(const SDL_SysWMmsg* msg, bool rootChild, unsigned long& window, POINT& origin);

} // namespace win::sdlx11
