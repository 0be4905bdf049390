#include "platform/win/SdlBackend.h"

#include "platform/win/HeadlessBackend.h"
#include "platform/win/Internal.h"
#include "platform/win/SdlX11.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace win {

namespace {

using TKind = TInputEvent::TKind;

// The virtual key of an SDL key. Letters and digits follow what the key types on the active
// layout (as the platform's VK_A..VK_Z do); keys that type something else on this layout take
// the code of the US key at the same place, and the rest go by their name.
int VirtualKey(SDL_Keycode sym, SDL_Scancode scan) {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + (sym - SDLK_F1);
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return VK_F1 + 12 + (sym - SDLK_F13);
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (sym - SDLK_KP_1);
    struct TPair {
        SDL_Keycode Sym;
        int Vk;
    };
    static constexpr TPair kNamed[] = {
        {SDLK_BACKSPACE, VK_BACK},
        {SDLK_TAB, VK_TAB},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_SPACE, VK_SPACE},
        {SDLK_LSHIFT, VK_SHIFT},
        {SDLK_RSHIFT, VK_SHIFT},
        {SDLK_LCTRL, VK_CONTROL},
        {SDLK_RCTRL, VK_CONTROL},
        {SDLK_LALT, VK_MENU},
        {SDLK_RALT, VK_MENU},
        {SDLK_LGUI, VK_LWIN},
        {SDLK_RGUI, VK_RWIN},
        {SDLK_APPLICATION, VK_APPS},
        {SDLK_PAUSE, VK_PAUSE},
        {SDLK_CAPSLOCK, VK_CAPITAL},
        {SDLK_PRINTSCREEN, VK_SNAPSHOT},
        {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
        {SDLK_SCROLLLOCK, VK_SCROLL},
        {SDLK_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_END, VK_END},
        {SDLK_HOME, VK_HOME},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_UP, VK_UP},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_INSERT, VK_INSERT},
        {SDLK_DELETE, VK_DELETE},
        {SDLK_KP_0, VK_NUMPAD0},
        {SDLK_KP_MULTIPLY, VK_MULTIPLY},
        {SDLK_KP_PLUS, VK_ADD},
        {SDLK_KP_MINUS, VK_SUBTRACT},
        {SDLK_KP_PERIOD, VK_DECIMAL},
        {SDLK_KP_DIVIDE, VK_DIVIDE},
    };
    for (const TPair& p : kNamed)
        if (p.Sym == sym) return p.Vk;
    struct TScan {
        SDL_Scancode Scan;
        int Vk;
    };
    static constexpr TScan kPlaced[] = {
        {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_2, '2'},
        {SDL_SCANCODE_3, '3'},
        {SDL_SCANCODE_4, '4'},
        {SDL_SCANCODE_5, '5'},
        {SDL_SCANCODE_6, '6'},
        {SDL_SCANCODE_7, '7'},
        {SDL_SCANCODE_8, '8'},
        {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
        {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
        {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
        {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
        {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
        {SDL_SCANCODE_SLASH, VK_OEM_2},
        {SDL_SCANCODE_GRAVE, VK_OEM_3},
        {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
        {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
        {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
        {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
        {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    };
    for (const TScan& p : kPlaced)
        if (p.Scan == scan) return p.Vk;
    return 0;
}

SDL_SystemCursor SdlCursor(TCursorShape shape) {
    switch (shape) {
    case TCursorShape::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case TCursorShape::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case TCursorShape::Cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case TCursorShape::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case TCursorShape::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case TCursorShape::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case TCursorShape::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case TCursorShape::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case TCursorShape::No:
        return SDL_SYSTEM_CURSOR_NO;
    case TCursorShape::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case TCursorShape::AppStarting:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// Whether an owner of the window, or its owner's owner, is minimised: owned windows (tool
// palettes, badges, drop shadows) go with their owner, as on the platform.
bool OwnerMinimized(const detail::TWindow& w) {
    int depth = 0;
    for (HWND o = w.Owner; o && depth < 64; ++depth) {
        const detail::TWindow* ow = detail::Win(o);
        if (!ow) break;
        if (ow->Minimized()) return true;
        o = ow->Owner;
    }
    return false;
}

// Straight alpha to the premultiplied form a compositor expects, rounded to nearest.
inline uint32_t Premultiply(gfx::TColor32 c) {
    uint32_t a = c >> 24;
    if (a == 255) return c;
    auto ch = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (a << 24) | (ch((c >> 16) & 0xFF) << 16) | (ch((c >> 8) & 0xFF) << 8) | ch(c & 0xFF);
}

// The hint values SDL reads when windows are made; put back when the backend goes.
constexpr const char* kHints[] = {
    SDL_HINT_VIDEODRIVER,
    SDL_HINT_NO_SIGNAL_HANDLERS,
    SDL_HINT_FRAMEBUFFER_ACCELERATION,
    SDL_HINT_VIDEO_X11_WINDOW_VISUALID,
    SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR,
    SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH,
    SDL_HINT_IME_SHOW_UI,
    SDL_HINT_VIDEO_ALLOW_SCREENSAVER,
    SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN,
};

} // namespace

// A native window and what the backend knows of it.
struct TSdlBackend::TNative {
    SDL_Window* Window = nullptr;
    bool Shaped = false; // made by SDL_CreateShapedWindow
    RECT Bounds;
    bool Shown = false;         // the window system shows it
    bool Mapped = false;        // the native window is shown
    bool Dirty = true;          // pixels changed since the last upload
    bool Topmost = false;       // as last given to SDL
    bool HiddenByOwner = false; // hidden last time as an owner of it was minimised
    std::string Title;
    std::vector<uint8_t> ShapeMask; // the binary alpha last given (shaped windows)
};

// SDL state that the header keeps out of sight.
struct TSdlBackend::TState {
    bool Composing = false;           // the input method shows a composition
    bool Dropping = false;            // between SDL_DROPBEGIN and SDL_DROPCOMPLETE
    std::vector<std::string> Dropped; // the names of the drop so far
    std::array<SDL_Cursor*, 14> Cursors{};
    TCursorShape Cursor = TCursorShape::Arrow;
    std::map<uintptr_t, SDL_Cursor*> CustomCursors; // colour cursors by handle value
    uintptr_t CustomShowing = 0;
    bool WindowManager = false;
    bool Captured = false;
    HWND FocusGiven = nullptr; // the window we last asked the display to focus
    HWND ActiveSeen = nullptr; // the active window when the backend last looked
    bool FocusPending = false; // ... and its focus has not been reported yet
    uint64_t FocusAskedAt = 0; // a request never answered stops counting after a while
    bool RootKnown = false;    // RootPos holds the pointer's last root position
    POINT RootPos;
    // Where each of our X windows lay at the point of the display's event stream read last.
    std::unordered_map<unsigned long, POINT> Origins;
    uint64_t DirtySince = 0; // when a surface first changed since the last Present
    bool AnyDirty = false;
    gfx::TBitmap32 Image; // scratch for composing
};

TSdlBackend::TSdlBackend() : FState(std::make_unique<TState>()) {
    auto hint = [](const char* name, const char* value) {
        SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE);
    };
    // Ctrl+C and SIGTERM end the process as usual rather than becoming window events.
    hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The plain framebuffer keeps the window's alpha; the accelerated path drops it.
    hint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    hint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    hint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    hint(SDL_HINT_IME_SHOW_UI, "1");
    // An idle form must not keep the screen saver away.
    hint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // X11: our windows place themselves on one global desktop, which Wayland does not let a
    // client do (SDL_VIDEODRIVER=wayland still tries it). SDL's fallbacks (off-screen, frame
    // buffer console) would take over silently where no display is: they count as failure.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    hint(SDL_HINT_VIDEODRIVER, asked && *asked ? asked : "x11");
    bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    if (started &&
        (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no desktop display (SDL chose the %s driver)", driver ? driver : "no");
        started = false;
    }
    if (!started) {
        std::string why = SDL_GetError();
        for (const char* h : kHints)
            SDL_ResetHint(h);
        throw std::runtime_error("cannot open a display through SDL: " + why);
    }
    if (std::strcmp(driver, "x11") == 0) {
        sdlx11::TDisplayInfo info;
        sdlx11::ProbeDisplay(info);
        FState->WindowManager = info.WindowManager;
        if (info.Compositor && info.ArgbVisual) {
            FAlphaMode = TSdlAlphaMode::Composited;
            hint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(info.ArgbVisual).c_str());
        } else {
            FAlphaMode = TSdlAlphaMode::Shaped;
        }
        // Pointer events carry root coordinates only in the display's own form.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    SDL_StartTextInput();
}

TSdlBackend::~TSdlBackend() {
    for (auto& [h, n] : FNatives)
        DestroyNative(*n);
    FNatives.clear();
    for (SDL_Cursor* c : FState->Cursors)
        if (c) SDL_FreeCursor(c);
    for (auto& [id, c] : FState->CustomCursors)
        if (c) SDL_FreeCursor(c);
    SDL_StopTextInput();
    // Only what we started: an application may use other parts of SDL itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    for (const char* h : kHints)
        SDL_ResetHint(h);
}

// --- Surfaces ---------------------------------------------------------------------------

TSdlBackend::TNative* TSdlBackend::NativeOf(HWND hwnd) {
    auto it = FNatives.find(hwnd);
    return it == FNatives.end() ? nullptr : it->second.get();
}

void TSdlBackend::SurfaceCreated(HWND hwnd) {
    FNatives[hwnd] = std::make_unique<TNative>();
}

void TSdlBackend::SurfaceDestroyed(HWND hwnd) {
    auto it = FNatives.find(hwnd);
    if (it == FNatives.end()) return;
    DestroyNative(*it->second);
    if (FState->FocusGiven == hwnd) FState->FocusGiven = nullptr;
    if (FState->ActiveSeen == hwnd) FState->ActiveSeen = nullptr;
    FNatives.erase(it);
}

void TSdlBackend::SurfaceBoundsChanged(HWND hwnd, const RECT& bounds) {
    TNative* n = NativeOf(hwnd);
    if (!n) return;
    RECT old = n->Bounds;
    n->Bounds = bounds;
    if (!n->Window) return;
    if (bounds.Width() != old.Width() || bounds.Height() != old.Height()) {
        SDL_SetWindowSize(n->Window, std::max(1, bounds.Width()), std::max(1, bounds.Height()));
        n->Dirty = true;
        n->ShapeMask.clear();
    }
    if (bounds.TopLeft() != old.TopLeft())
        SDL_SetWindowPosition(n->Window, bounds.Left, bounds.Top);
}

void TSdlBackend::SurfaceShown(HWND hwnd, bool shown) {
    TNative* n = NativeOf(hwnd);
    if (!n) return;
    n->Shown = shown;
    n->Dirty = true;
    if (!shown && n->Window && n->Mapped) {
        SDL_HideWindow(n->Window);
        n->Mapped = false;
    }
    // Showing waits for the first upload, so that no empty window flashes up.
    if (shown) SurfaceChanged(hwnd);
}

void TSdlBackend::SurfaceChanged(HWND hwnd) {
    TNative* n = NativeOf(hwnd);
    if (!n) return;
    n->Dirty = true;
    if (!FState->AnyDirty) FState->DirtySince = Now();
    FState->AnyDirty = true;
}

void TSdlBackend::ZOrderChanged() {
    Restack();
}

void TSdlBackend::EnsureNative(HWND hwnd, TNative& n) {
    detail::TWindow* w = detail::Win(hwnd);
    if (!w) return;
    bool wantShape = FAlphaMode == TSdlAlphaMode::Shaped &&
                     ((w->ExStyle & WS_EX_LAYERED) || w->WindowRgn.has_value());
    if (n.Window && wantShape == n.Shaped) return;
    DestroyNative(n);
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    bool noActivate = (w->ExStyle & WS_EX_NOACTIVATE) != 0;
    // Windows that never take the focus are placed exactly and left alone by the window
    // manager, as menus and tips are.
    // SDL takes one window kind at most.
    if (noActivate)
        flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
    else if (w->ExStyle & WS_EX_TOOLWINDOW)
        flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
    if (w->ExStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    n.Title = w->Text;
    int width = std::max(1, n.Bounds.Width()), height = std::max(1, n.Bounds.Height());
    if (wantShape)
        n.Window =
            SDL_CreateShapedWindow(n.Title.c_str(), 0, 0, unsigned(width), unsigned(height), flags);
    else
        n.Window =
            SDL_CreateWindow(n.Title.c_str(), n.Bounds.Left, n.Bounds.Top, width, height, flags);
    if (!n.Window) return;
    n.Shaped = wantShape;
    n.Topmost = (w->ExStyle & WS_EX_TOPMOST) != 0;
    n.Mapped = false;
    n.Dirty = true;
    n.ShapeMask.clear();
    SDL_SetWindowPosition(n.Window, n.Bounds.Left, n.Bounds.Top);
}

void TSdlBackend::DestroyNative(TNative& n) {
    if (n.Window) {
        FState->Origins.erase(sdlx11::XWindowOf(n.Window));
        SDL_DestroyWindow(n.Window);
    }
    n.Window = nullptr;
    n.Mapped = false;
    n.Shaped = false;
    n.ShapeMask.clear();
}

void TSdlBackend::PresentOne(HWND hwnd, TNative& n) {
    n.Dirty = false;
    detail::TWindow* w = detail::Win(hwnd);
    gfx::TBitmap32& img = FState->Image;
    // Hidden, minimised, and layered windows never given content show nothing.
    n.HiddenByOwner = w && OwnerMinimized(*w);
    bool show = w && n.Shown && !w->Minimized() && !n.HiddenByOwner &&
                ComposeWindowImage(hwnd, img) && img.Width() > 0 && img.Height() > 0;
    if (!show) {
        if (n.Window && n.Mapped) {
            if (w && w->Minimized() && FState->WindowManager)
                SDL_MinimizeWindow(n.Window);
            else
                SDL_HideWindow(n.Window);
            n.Mapped = false;
        }
        return;
    }
    EnsureNative(hwnd, n);
    if (!n.Window) return;
    if (w->Text != n.Title) {
        n.Title = w->Text;
        SDL_SetWindowTitle(n.Window, n.Title.c_str());
    }
    int width = img.Width(), height = img.Height();
    if (n.Shaped) {
        std::vector<uint8_t> mask(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            const gfx::TColor32* row = img.ScanLine(y);
            for (int x = 0; x < width; ++x)
                mask[size_t(y) * size_t(width) + size_t(x)] = (row[x] >> 24) ? 1 : 0;
        }
        if (mask != n.ShapeMask) {
            SDL_Surface* shape =
                SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (shape) {
                for (int y = 0; y < height; ++y) {
                    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(shape->pixels) +
                                                            size_t(y) * size_t(shape->pitch));
                    for (int x = 0; x < width; ++x)
                        dst[x] = mask[size_t(y) * size_t(width) + size_t(x)] ? 0xFF000000u : 0u;
                }
                SDL_WindowShapeMode mode;
                mode.mode = ShapeModeBinarizeAlpha;
                mode.parameters.binarizationCutoff = 1;
                SDL_SetWindowShape(n.Window, shape, &mode);
                SDL_FreeSurface(shape);
                // Setting a shape may move the window to where it was first asked for.
                SDL_SetWindowPosition(n.Window, n.Bounds.Left, n.Bounds.Top);
            }
            n.ShapeMask = std::move(mask);
        }
    }
    SDL_Surface* surface = SDL_GetWindowSurface(n.Window);
    if (!surface || surface->format->BytesPerPixel != 4) return;
    bool alpha = FAlphaMode == TSdlAlphaMode::Composited && surface->format->Amask != 0;
    int cw = std::min(width, surface->w), ch = std::min(height, surface->h);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int y = 0; y < ch; ++y) {
        const gfx::TColor32* src = img.ScanLine(y);
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                size_t(y) * size_t(surface->pitch));
        // Both are $AARRGGBB in a 32-bit word.
        if (alpha)
            for (int x = 0; x < cw; ++x)
                dst[x] = Premultiply(src[x]);
        else
            for (int x = 0; x < cw; ++x)
                dst[x] = src[x] | 0xFF000000u;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!n.Mapped) {
        bool noActivate = (w->ExStyle & WS_EX_NOACTIVATE) != 0;
        SDL_SetHintWithPriority(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, noActivate ? "1" : "0",
                                SDL_HINT_OVERRIDE);
        SDL_ShowWindow(n.Window);
        SDL_SetWindowPosition(n.Window, n.Bounds.Left, n.Bounds.Top);
        n.Mapped = true;
        // Without a window manager SDL gives every window it shows the focus. That report is
        // ours, not a switch by the user; the focus goes back to the active window next.
        FState->FocusGiven = hwnd;
        FState->FocusPending = true;
        FState->FocusAskedAt = Now();
        Restack();
    }
    SDL_UpdateWindowSurface(n.Window);
}

void TSdlBackend::Present() {
    FState->AnyDirty = false;
    // In the window system's z-order, so that what lies on top appears last.
    std::vector<HWND> order(detail::Sys().TopLevels.rbegin(), detail::Sys().TopLevels.rend());
    for (HWND h : order) {
        TNative* n = NativeOf(h);
        if (!n) continue;
        // An owner's change of state changes nothing of the owned window itself.
        detail::TWindow* w = detail::Win(h);
        if (n->Dirty || (w && OwnerMinimized(*w) != n->HiddenByOwner)) PresentOne(h, *n);
    }
}

void TSdlBackend::Restack() {
    std::vector<SDL_Window*> top;
    for (HWND h : detail::Sys().TopLevels) {
        TNative* n = NativeOf(h);
        if (!n || !n->Window || !n->Mapped) continue;
        bool topmost = (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        if (topmost != n->Topmost) {
            SDL_SetWindowAlwaysOnTop(n->Window, topmost ? SDL_TRUE : SDL_FALSE);
            n->Topmost = topmost;
        }
        top.push_back(n->Window);
    }
    sdlx11::Restack(top);
}

bool TSdlBackend::WindowManager() const {
    return FState->WindowManager;
}

unsigned long TSdlBackend::NativeWindow(HWND hwnd) {
    TNative* n = NativeOf(hwnd);
    return n && n->Window ? sdlx11::XWindowOf(n->Window) : 0;
}

// --- Input ------------------------------------------------------------------------------

HWND TSdlBackend::HandleOfWindowId(uint32_t id) {
    SDL_Window* sw = SDL_GetWindowFromID(id);
    if (!sw) return nullptr;
    for (auto& [h, n] : FNatives)
        if (n->Window == sw) return h;
    return nullptr;
}

void TSdlBackend::SyncWithWindowSystem() {
    // The pointer stays with us while a move, size or caption-button loop runs, even outside
    // our windows. A plain SetCapture needs nothing more: SDL keeps the pointer while a button
    // is held, and without a button held other applications keep theirs, as on the platform.
    bool wantCapture = !detail::Sys().Loops.empty();
    if (wantCapture != FState->Captured)
        FState->Captured = SDL_CaptureMouse(wantCapture ? SDL_TRUE : SDL_FALSE) == 0
                               ? wantCapture
                               : FState->Captured;
    HWND active = GetActiveWindow();
    // Without a window manager there is no task bar or icon to bring a minimised window back
    // from: the application activating it (SetActiveWindow, SetForegroundWindow, Show) is
    // the only way left, so that restores it.
    if (active != FState->ActiveSeen) {
        FState->ActiveSeen = active;
        if (active && IsIconic(active) && !FState->WindowManager)
            PostMessage(active, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    // Keys go to the display's focus window: it follows the active window.
    if (active != FState->FocusGiven) {
        TNative* n = NativeOf(active);
        if (n && n->Window && n->Mapped &&
            !(GetWindowLong(active, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
            SDL_SetWindowInputFocus(n->Window);
            FState->FocusGiven = active;
            FState->FocusPending = true;
            FState->FocusAskedAt = Now();
        }
    }
}

void TSdlBackend::Pump() {
    SyncWithWindowSystem();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Translate(&e);
}

void TSdlBackend::Translate(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    TState& st = *FState;
    // SDL gives pointer positions in the window's coordinates. The window's place comes from
    // the display's event stream, in step with the event: a move loop moves the window while
    // older events, made before the move, wait in the queue.
    auto pointer = [&](uint32_t windowId, int x, int y) {
        SDL_Window* sw = SDL_GetWindowFromID(windowId);
        if (!sw) return st.RootKnown ? st.RootPos : POINT{x, y};
        auto it = st.Origins.find(sdlx11::XWindowOf(sw));
        if (it != st.Origins.end()) return POINT{it->second.X + x, it->second.Y + y};
        // Not X11, or nothing heard of the window yet: where SDL believes it is.
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(sw, &wx, &wy);
        return POINT{wx + x, wy + y};
    };
    auto push = [&](TKind kind, POINT pos, int button = 0) {
        TInputEvent ev;
        ev.Kind = kind;
        ev.Pos = pos;
        ev.Button = button;
        FInput.push_back(ev);
    };
    if (e.type == SDL_SYSWMEVENT) {
        POINT root;
        if (sdlx11::PointerRootPos(e.syswm.msg, root)) {
            st.RootPos = root;
            st.RootKnown = true;
        }
        unsigned long xw = 0;
        POINT origin;
        if (sdlx11::WindowOrigin(e.syswm.msg, !st.WindowManager, xw, origin))
            st.Origins[xw] = origin;
        return; // comes just before the event SDL makes of it, and changes nothing else
    }
    switch (e.type) {
    case SDL_MOUSEMOTION:
        push(TKind::MouseMove, pointer(e.motion.windowID, e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                     : e.button.button == SDL_BUTTON_RIGHT  ? 1
                     : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                            : -1;
        if (button < 0) break;
        push(e.type == SDL_MOUSEBUTTONDOWN ? TKind::ButtonDown : TKind::ButtonUp,
             pointer(e.button.windowID, e.button.x, e.button.y), button);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (steps == 0) break;
        TInputEvent ev;
        ev.Kind = TKind::Wheel;
        ev.WheelDelta = steps * WHEEL_DELTA;
        FInput.push_back(ev);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = VirtualKey(e.key.keysym.sym, e.key.keysym.scancode);
        if (!vk) break;
        TInputEvent ev;
        ev.Kind = e.type == SDL_KEYDOWN ? TKind::KeyDown : TKind::KeyUp;
        ev.Key = vk;
        FInput.push_back(ev);
        break;
    }
    case SDL_TEXTEDITING: {
        // The composition as it stands; empty when the input method gave it up.
        TInputEvent ev;
        ev.Kind = TKind::Composition;
        ev.Text = e.edit.text;
        ev.Cursor = e.edit.start;
        if (ev.Text.empty() && !st.Composing) break;
        st.Composing = !ev.Text.empty();
        FInput.push_back(ev);
        break;
    }
    case SDL_DROPBEGIN:
        st.Dropping = true;
        st.Dropped.clear();
        break;
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE: {
        if (e.type == SDL_DROPFILE && e.drop.file) {
            st.Dropped.emplace_back(e.drop.file);
            SDL_free(e.drop.file);
        }
        // A drop ends with SDL_DROPCOMPLETE; a lone file from a source that sends no
        // SDL_DROPBEGIN is a drop of its own. SDL tells no drop point: the pointer's is used.
        if (e.type == SDL_DROPFILE && st.Dropping) break;
        st.Dropping = false;
        if (st.Dropped.empty()) break;
        TInputEvent ev;
        ev.Kind = TKind::DropFiles;
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        ev.Pos = POINT{x, y};
        ev.Files = std::move(st.Dropped);
        st.Dropped.clear();
        FInput.push_back(ev);
        break;
    }
    case SDL_DROPTEXT:
        SDL_free(e.drop.file);
        break;
    case SDL_TEXTINPUT: {
        if (st.Composing) {
            // The input method committed its composition.
            st.Composing = false;
            TInputEvent ev;
            ev.Kind = TKind::Commit;
            ev.Text = e.text.text;
            FInput.push_back(ev);
            break;
        }
        std::vector<char32_t> text = Utf8CodePoints(e.text.text);
        for (char32_t c : text) {
            TInputEvent ev;
            ev.Kind = TKind::Char;
            ev.Char = c;
            FInput.push_back(ev);
        }
        break;
    }
    case SDL_WINDOWEVENT: {
        HWND h = HandleOfWindowId(e.window.windowID);
        switch (e.window.event) {
        case SDL_WINDOWEVENT_LEAVE:
            // Where the pointer went, so that leave tracking sees it outside.
            if (st.RootKnown) push(TKind::MouseMove, st.RootPos);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: // the window's pixels are made anew
        case SDL_WINDOWEVENT_EXPOSED:
            if (TNative* n = NativeOf(h)) {
                n->Dirty = true;
                st.AnyDirty = true;
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (h) PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (h && IsIconic(h)) PostMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!h || (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) break;
            if (h == st.FocusGiven) {
                st.FocusPending = false;
            } else if ((!st.FocusPending || Now() - st.FocusAskedAt > 500) &&
                       h != GetActiveWindow()) {
                // The user or the window manager switched to this window. (While a request
                // of ours is on its way, a report for another window is an older one.)
                SetActiveWindow(h);
                st.FocusGiven = h;
            }
            break;
        }
        break;
    }
    case SDL_DISPLAYEVENT:
        FMonitors.clear();
        break;
    }
}

bool TSdlBackend::PeekInput(TInputEvent& event) {
    if (FInput.empty()) Pump();
    // A busy application still shows what it draws, a few dozen times a second.
    if (FState->AnyDirty && Now() - FState->DirtySince >= 30) Present();
    if (FInput.empty()) return false;
    event = FInput.front();
    FInput.pop_front();
    return true;
}

bool TSdlBackend::WaitForInput(uint32_t timeoutMs) {
    Pump();
    if (!FInput.empty()) return true;
    Present();
    int timeout = timeoutMs > uint32_t(INT32_MAX) ? -1 : int(timeoutMs);
    SDL_WaitEventTimeout(nullptr, timeout);
    return true;
}

uint64_t TSdlBackend::Now() {
    return SDL_GetTicks64();
}

void TSdlBackend::SetCursorShape(TCursorShape shape) {
    if (shape == FState->Cursor && !FState->CustomShowing) return;
    FState->Cursor = shape;
    FState->CustomShowing = 0;
    size_t i = size_t(shape);
    if (i >= FState->Cursors.size()) return;
    if (!FState->Cursors[i]) FState->Cursors[i] = SDL_CreateSystemCursor(SdlCursor(shape));
    if (FState->Cursors[i]) SDL_SetCursor(FState->Cursors[i]);
}

void TSdlBackend::SetCustomCursor(uintptr_t id, const gfx::TBitmap32& image, POINT hot) {
    if (FState->CustomShowing == id) return;
    SDL_Cursor*& c = FState->CustomCursors[id];
    if (!c) {
        int w = image.Width(), h = image.Height();
        std::vector<uint32_t> px(image.Bits(), image.Bits() + size_t(w) * size_t(h));
        // The X11 driver hands the pixels to Xcursor, which takes premultiplied alpha.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0)
            for (uint32_t& p : px) {
                uint32_t a = p >> 24;
                auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
                p = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) |
                    mul(p & 0xFF);
            }
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        c = SDL_CreateColorCursor(s, hot.X, hot.Y);
        SDL_FreeSurface(s);
        if (!c) return;
    }
    SDL_SetCursor(c);
    FState->CustomShowing = id;
}

void TSdlBackend::CustomCursorDestroyed(uintptr_t id) {
    auto it = FState->CustomCursors.find(id);
    if (it == FState->CustomCursors.end()) return;
    if (FState->CustomShowing == id) {
        // SDL must not be left pointing at a freed cursor.
        FState->CustomShowing = 0;
        TCursorShape shape = FState->Cursor;
        FState->Cursor = TCursorShape(-1);
        SetCursorShape(shape);
    }
    if (it->second) SDL_FreeCursor(it->second);
    FState->CustomCursors.erase(it);
}

void TSdlBackend::WarpCursor(POINT pt) {
    SDL_WarpMouseGlobal(pt.X, pt.Y);
}

std::vector<TMonitorDesc> TSdlBackend::Monitors() {
    if (FMonitors.empty()) {
        int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            SDL_Rect b, u;
            if (SDL_GetDisplayBounds(i, &b) != 0) continue;
            if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
            TMonitorDesc m{gfx::Bounds(b.x, b.y, b.w, b.h), gfx::Bounds(u.x, u.y, u.w, u.h),
                           i == 0};
            float ddpi = 0, hdpi = 0, vdpi = 0;
            if (SDL_GetDisplayDPI(i, &ddpi, &hdpi, &vdpi) != 0) hdpi = 0;
            m.PixelsPerInch = PixelsPerInchOfDpi(hdpi);
            FMonitors.push_back(m);
        }
    }
    // VADIRO_SCALE sets the scale of every monitor, for displays that misreport their size
    // and for trying an application at another scale; an invalid value is ignored. It is read
    // on each call, so that it may change while the application runs.
    const char* over = std::getenv("VADIRO_SCALE");
    int ppi = over ? ScaleOverridePixelsPerInch(over) : 0;
    std::vector<TMonitorDesc> result = FMonitors;
    if (ppi > 0)
        for (TMonitorDesc& m : result)
            m.PixelsPerInch = ppi;
    return result;
}

void TSdlBackend::SetTextInputRect(const RECT& screen) {
    // SDL wants it relative to the window that has the keyboard.
    SDL_Window* focus = SDL_GetKeyboardFocus();
    int wx = 0, wy = 0;
    if (focus) SDL_GetWindowPosition(focus, &wx, &wy);
    SDL_Rect r{screen.Left - wx, screen.Top - wy, std::max(screen.Width(), 1),
               std::max(screen.Height(), 1)};
    SDL_SetTextInputRect(&r);
}

bool TSdlBackend::ClipboardText(std::string& text) {
    if (!SDL_HasClipboardText()) return false;
    char* s = SDL_GetClipboardText();
    if (!s) return false;
    text = s;
    SDL_free(s);
    return !text.empty();
}

void TSdlBackend::SetClipboardText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

void TSdlBackend::ClearClipboard() {
    SDL_SetClipboardText("");
}

// --- Text and scale ----------------------------------------------------------------------

std::vector<char32_t> Utf8CodePoints(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned char c = byte(i);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The length a lead byte announces, and the range its first continuation byte must
        // lie in: narrower after E0 and F0 (no overlong forms), ED (no surrogates) and F4
        // (nothing past U+10FFFF). C0, C1 and F5 to FF never begin a character.
        size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        if (len == 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = c & (0xFF >> (len + 1));
        size_t k = 1;
        for (; k < len && i + k < n; ++k) {
            unsigned char cc = byte(i + k);
            if (cc < (k == 1 ? lo : 0x80) || cc > (k == 1 ? hi : 0xBF)) break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(k == len ? cp : char32_t(0xFFFD));
        i += k; // a cut sequence: the byte that broke it starts afresh
    }
    return out;
}

int ScaleOverridePixelsPerInch(std::string_view v) {
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!v.empty() && space(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && space(v.back()))
        v.remove_suffix(1);
    bool percent = !v.empty() && v.back() == '%';
    if (percent) v.remove_suffix(1);
    // Digits with one optional point; long strings of digits only make the number large.
    double value = 0, scale = 1;
    bool point = false, digits = false;
    for (char c : v) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point)
                value += (c - '0') * (scale /= 10);
            else
                value = value * 10 + (c - '0');
        } else {
            return 0;
        }
    }
    if (!digits) return 0;
    if (!percent && value < 10) value *= 100;
    if (!(value >= 50 && value <= 500)) return 0;
    return int(value * 96 / 100 + 0.5);
}

int PixelsPerInchOfDpi(float dpi) {
    if (!(dpi >= 50 && dpi <= 500)) return 96;
    int steps = int(dpi / 24 + 0.5f);
    return std::clamp(steps, 4, 20) * 24;
}

// --- Choosing the backend ----------------------------------------------------------------

bool BackendInstalled() {
    return detail::Sys().Backend != nullptr;
}

TBackendChoice BackendChoice(int argc, char** argv) {
    auto parse = [](std::string_view s, TBackendChoice& c) {
        if (s == "sdl")
            c = TBackendChoice::Sdl;
        else if (s == "headless")
            c = TBackendChoice::Headless;
        else
            return false;
        return true;
    };
    TBackendChoice choice = TBackendChoice::Auto;
    bool given = false;
    for (int i = 1; argv && i < argc; ++i)
        if (argv[i] && std::strncmp(argv[i], "--", 2) == 0 && parse(argv[i] + 2, choice))
            given = true;
    if (given) return choice;
    if (const char* env = std::getenv("VADIRO_BACKEND")) parse(env, choice);
    return choice;
}

void InstallBackend(TBackendChoice choice) {
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (choice == TBackendChoice::Headless || (choice == TBackendChoice::Auto && !display)) {
        SetBackend(std::make_unique<THeadlessBackend>());
        return;
    }
    try {
        SetBackend(std::make_unique<TSdlBackend>());
    } catch (const std::runtime_error&) {
        if (choice == TBackendChoice::Sdl) throw;
        SetBackend(std::make_unique<THeadlessBackend>());
    }
}

} // namespace win
