/*
 * Runs a private X server for tests. The constructor picks a display number that has neither a
 * lock file nor a socket, forks Xvfb on it and polls until a connection opens. With `composite` it
 * then starts picom and waits for it to own the compositing selection, and finally checks for
 * XTEST. Any failure records a reason and calls Stop, which leaves FDisplay null, so Ok() is
 * false. The kept connection serves screen reads and injected input, and every injection ends in
 * XSync so the server has handled it before the call returns.
 */
#include "tests/sdl/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sdltest {

namespace {

using Clock = std::chrono::steady_clock;

// In the child, exit code 126 means the redirect failed and 127 means execvp failed. The parent
// gets the pid, and WaitFor sees a dead child instead of sitting out its whole deadline.
pid_t Spawn(const std::vector<std::string>& args, const std::string& display) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    // Quiet: the servers' chatter is not the test's output.
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Non-blocking reap: true only once this pid has ended and been collected. A running child (0) or
// an error (-1) both give false.
bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// SIGTERM first, polling every 5 ms for up to 3 seconds, then SIGKILL and a blocking wait. Zeroing
// the pid makes a later call, such as the destructor's after a failed start, do nothing.
void Kill(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    auto end = Clock::now() + std::chrono::seconds(3);
    while (!Exited(pid)) {
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = 0;
}

// Polls `ready` every few milliseconds until it holds, `pid` dies, or the deadline passes.
template <class F> bool WaitFor(F ready, pid_t pid, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (ready()) return true;
        if (pid > 0 && Exited(pid)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline, so a condition that came true during the final sleep
    // still counts.
    return ready();
}

} // namespace

TXServer::TXServer(bool composite) {
    // A display number no other server holds, spread by process so that parallel test
    // programs rarely meet.
    int n = 90 + int(getpid() % 100);
    // The search starts at 90 + pid % 100; pid 12345 gives 135. If 200 tries find nothing free,
    // the loop uses whatever n has reached (335 here).
    for (int tries = 0; tries < 200; ++tries, ++n) {
        struct stat st;
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (stat(lock.c_str(), &st) != 0 && stat(sock.c_str(), &st) != 0) break;
    }
    FName = ":" + std::to_string(n);
    FXvfb = Spawn({"Xvfb", FName, "-screen", "0", "1024x768x24", "+extension", "Composite",
                   "-nolisten", "tcp", "-br", "-noreset"},
                  "");
    Display* dpy = nullptr;
    // Each poll tries a fresh XOpenDisplay and keeps the first success in dpy.
    bool up = WaitFor([&] { return (dpy = XOpenDisplay(FName.c_str())) != nullptr; }, FXvfb, 10);
    if (!up) {
        FReason = "Xvfb could not start on " + FName + " (is it installed?)";
        Stop();
        return;
    }
    if (composite) {
        FPicom = Spawn({"picom", "--backend", "xrender", "--config", "/dev/null"}, FName);
        // A running compositor owns this selection for screen 0, so an owner appearing means picom
        // is ready.
        Atom cm = XInternAtom(dpy, "_NET_WM_CM_S0", False);
        if (!WaitFor([&] { return XGetSelectionOwner(dpy, cm) != 0; }, FPicom, 10)) {
            FReason = "picom could not start a compositor on " + FName + " (is it installed?)";
            XCloseDisplay(dpy);
            Stop();
            return;
        }
    }
    int ev, err, major, minor;
    if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
        FReason = "the X server has no XTEST extension";
        XCloseDisplay(dpy);
        Stop();
        return;
    }
    FDisplay = dpy;
}

TXServer::~TXServer() {
    Stop();
}

void TXServer::Stop() {
    if (FDisplay) XCloseDisplay(static_cast<Display*>(FDisplay));
    FDisplay = nullptr;
    Kill(FPicom);
    Kill(FXvfb);
}

// Alpha is forced to FF and only the low 24 bits of each pixel are kept. On failure `out` is left
// untouched.
bool TXServer::ReadScreen(const win::RECT& r, gfx::TBitmap32& out) {
    auto* dpy = static_cast<Display*>(FDisplay);
    if (!dpy || r.IsEmpty()) return false;
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), r.Left, r.Top, unsigned(r.Width()),
                            unsigned(r.Height()), AllPlanes, ZPixmap);
    if (!img) return false;
    out.SetSize(r.Width(), r.Height());
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            out.SetPixel(x, y, gfx::TColor32(0xFF000000u | (XGetPixel(img, x, y) & 0xFFFFFF)));
    XDestroyImage(img);
    return true;
}

void TXServer::MovePointer(int x, int y) {
    auto* dpy = static_cast<Display*>(FDisplay);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XSync(dpy, False);
}

void TXServer::Button(int button, bool down) {
    auto* dpy = static_cast<Display*>(FDisplay);
    XTestFakeButtonEvent(dpy, unsigned(button), down ? True : False, CurrentTime);
    XSync(dpy, False);
}

// An unknown name gives keysym 0, and a keysym missing from the server's keymap gives keycode 0.
// Both return false without sending an event.
bool TXServer::Key(const char* keysym, bool down) {
    auto* dpy = static_cast<Display*>(FDisplay);
    KeySym sym = XStringToKeysym(keysym);
    KeyCode code = sym ? XKeysymToKeycode(dpy, sym) : 0;
    if (!code) return false;
    XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
    XSync(dpy, False);
    return true;
}

void TXServer::Focus(unsigned long window) {
    auto* dpy = static_cast<Display*>(FDisplay);
    XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
    XSync(dpy, False);
}

// Translating the window's (0, 0) into root coordinates gives its top-left. On failure `origin` is
// left untouched.
bool TXServer::WindowOrigin(unsigned long window, win::POINT& origin) {
    auto* dpy = static_cast<Display*>(FDisplay);
    int x = 0, y = 0;
    Window child;
    if (!window ||
        !XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
        return false;
    origin = {x, y};
    return true;
}

bool TXServer::Viewable(unsigned long window) {
    auto* dpy = static_cast<Display*>(FDisplay);
    XWindowAttributes a;
    return window && XGetWindowAttributes(dpy, window, &a) && a.map_state == IsViewable;
}

} // namespace sdltest
