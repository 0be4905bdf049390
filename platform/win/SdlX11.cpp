/*
 * Makes the X11 calls of the SDL backend: a one-time probe of the display, the lookup of the X
 * window behind an SDL window, restacking of the backend's windows, and reading root positions and
 * window origins out of raw X events that SDL passes on. ProbeDisplay opens and closes a
 * connection of its own. Restack uses the connection SDL reports for the first window. The event
 * readers only read the event they are given. Every function answers false or 0 when SDL is not
 * running on X11.
 */
#include "platform/win/SdlX11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace win::sdlx11 {

namespace {

// True only when the root's property holds exactly one nonzero window id; the returned data is
// freed whether or not it matched.
bool HasWmCheck(Display* dpy, Window root) {
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        found = type == XA_WINDOW && count == 1 && *reinterpret_cast<Window*>(data) != 0;
    }
    if (data) XFree(data);
    return found;
}

} // namespace

bool ProbeDisplay(TDisplayInfo& info) {
    // Reset first, so a display that cannot be opened leaves every field at its default.
    info = {};
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int screen = DefaultScreen(dpy);
    // The compositor selection is per screen: on screen 0 the name is _NET_WM_CM_S0.
    std::string cm = "_NET_WM_CM_S" + std::to_string(screen);
    info.Compositor = XGetSelectionOwner(dpy, XInternAtom(dpy, cm.c_str(), False)) != 0;
    info.WindowManager = HasWmCheck(dpy, RootWindow(dpy, screen));
    XVisualInfo want{};
    want.screen = screen;
    want.depth = 32;
    want.c_class = TrueColor;
    int n = 0;
    XVisualInfo* list =
        XGetVisualInfo(dpy, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &n);
    // The loop ends at the first fitting visual, because a nonzero ArgbVisual fails the condition.
    for (int i = 0; i < n && !info.ArgbVisual; ++i) {
        const XVisualInfo& v = list[i];
        // The alpha channel is what the colour masks leave of the 32 bits.
        unsigned long rgb = v.red_mask | v.green_mask | v.blue_mask;
        // Red must be exactly 0xFF0000 and the three masks together exactly 0xFFFFFF, so the
        // colours fill the low 24 bits and the top byte is left for alpha.
        if (rgb == 0xFFFFFF && v.red_mask == 0xFF0000) info.ArgbVisual = v.visualid;
    }
    if (list) XFree(list);
    XCloseDisplay(dpy);
    return true;
}

unsigned long XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return 0;
    return wm.info.x11.window;
}

void Restack(const std::vector<SDL_Window*>& topFirst) {
    if (topFirst.empty()) return;
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    // The display connection is taken from the first window; windows that have no X window are
    // skipped, so fewer ids than windows may be stacked.
    if (!SDL_GetWindowWMInfo(topFirst.front(), &wm) || wm.subsystem != SDL_SYSWM_X11) return;
    std::vector<Window> ids;
    for (SDL_Window* w : topFirst)
        if (unsigned long x = XWindowOf(w)) ids.push_back(x);
    if (ids.empty()) return;
    // The topmost of ours goes above everything else, the rest follow it down.
    XRaiseWindow(wm.info.x11.display, ids.front());
    // XRestackWindows puts each following window directly below the one before it; a single window
    // needs only the raise.
    if (ids.size() > 1) XRestackWindows(wm.info.x11.display, ids.data(), int(ids.size()));
    // Flushes so that the requests reach the server now rather than at the next event read.
    XFlush(wm.info.x11.display);
}

// Other event types leave `root` untouched.
bool PointerRootPos(const SDL_SysWMmsg* msg, POINT& root) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = msg->msg.x11.event;
    switch (e.type) {
    case MotionNotify:
        root = {e.xmotion.x_root, e.xmotion.y_root};
        return true;
    case ButtonPress:
    case ButtonRelease:
        root = {e.xbutton.x_root, e.xbutton.y_root};
        return true;
    case EnterNotify:
    case LeaveNotify:
        root = {e.xcrossing.x_root, e.xcrossing.y_root};
        return true;
    }
    return false;
}

// For pointer events the origin is the root position less the position in the window: x_root 500
// with x 20 gives 480. The result is the event's same_screen, so an event from another screen
// gives false even though `window` and `origin` were written.
bool WindowOrigin(const SDL_SysWMmsg* msg, bool rootChild, unsigned long& window, POINT& origin) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = msg->msg.x11.event;
    switch (e.type) {
    case MotionNotify:
        window = e.xmotion.window;
        origin = {e.xmotion.x_root - e.xmotion.x, e.xmotion.y_root - e.xmotion.y};
        return e.xmotion.same_screen;
    case ButtonPress:
    case ButtonRelease:
        window = e.xbutton.window;
        origin = {e.xbutton.x_root - e.xbutton.x, e.xbutton.y_root - e.xbutton.y};
        return e.xbutton.same_screen;
    case EnterNotify:
    case LeaveNotify:
        window = e.xcrossing.window;
        origin = {e.xcrossing.x_root - e.xcrossing.x, e.xcrossing.y_root - e.xcrossing.y};
        return e.xcrossing.same_screen;
    case ConfigureNotify:
        // The server's own report is relative to the parent, which a window manager may have
        // put around the window; its synthetic report is in root coordinates.
        if (!e.xconfigure.send_event && !rootChild) return false;
        window = e.xconfigure.window;
        // The reported x and y are the outer corner of the border; adding border_width gives the
        // inside corner, so x 100 with border 2 gives 102.
        origin = {e.xconfigure.x + e.xconfigure.border_width,
                  e.xconfigure.y + e.xconfigure.border_width};
        return true;
    }
    return false;
}

} // namespace win::sdlx11
