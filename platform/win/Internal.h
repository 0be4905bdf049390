// The window system's own state, shared by its source files only.
#pragma once

#include "platform/gfx/Font.h"
#include "platform/win/Backend.h"
#include "platform/win/Windows.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace win::detail {

struct TWndClass {
    std::string Name;
    ATOM Atom = 0;
    UINT Style = 0;
    WNDPROC WndProc = nullptr;
    HCURSOR Cursor = nullptr;
    HBRUSH Background = nullptr;
};

enum class TLayerMode { None, Updated, Attributes };

struct TWindow {
    HWND Handle = nullptr;
    std::shared_ptr<TWndClass> Class;
    WNDPROC WndProc = nullptr;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    HWND Parent = nullptr; // null for a top-level window
    HWND Owner = nullptr;
    std::vector<HWND> Children; // z-order, top first
    RECT WindowRect;            // parent client coordinates (screen for top-level)
    RECT ClientRect;            // same coordinates as WindowRect
    RECT NormalRect;            // restored placement while minimised or maximised
    std::string Text;
    LONG_PTR UserData = 0;
    LONG_PTR Id = 0;
    bool Destroying = false;
    bool RestoreMaximized = false; // minimised from maximised: SW_RESTORE maximises again

    // Painting: the update region in client coordinates, whether the frame needs painting,
    // and whether the background needs erasing.
    TRegion Update;
    bool NCDirty = false;
    bool EraseDirty = false;
    bool InternalPaint = false;
    std::unique_ptr<gfx::TBitmap32> Surface; // top-level windows only, window-sized
    std::optional<TRegion> WindowRgn;        // window coordinates

    // Layered windows.
    TLayerMode LayerMode = TLayerMode::None;
    std::unique_ptr<gfx::TBitmap32> LayerBits; // content given by UpdateLayeredWindow
    BYTE ConstAlpha = 255;
    COLORREF ColorKey = 0;
    DWORD LayerFlags = 0;
    bool SrcAlpha = false; // UpdateLayeredWindow's blend had AC_SRC_ALPHA

    DWORD TrackFlags = 0; // TME_LEAVE | TME_NONCLIENT while tracked

    // Top-level windows: the scale of the monitor the window lies on, and whether it is being
    // told of a new one (so that its answer does not start another change).
    int Dpi = 96;
    bool InDpiChange = false;

    // Scroll bars of the non-client area (made on first use), and the input context when the
    // window was given its own with ImmAssociateContext.
    std::shared_ptr<struct TScrollBars> Scroll;
    bool OwnImc = false;
    HIMC Imc = nullptr;

    bool IsChild() const { return (Style & WS_CHILD) != 0 && Parent; }
    bool Visible() const { return (Style & WS_VISIBLE) != 0; }
    bool Minimized() const { return (Style & WS_MINIMIZE) != 0; }
    bool Maximized() const { return (Style & WS_MAXIMIZE) != 0; }
};

struct THook {
    HHOOK Handle = nullptr;
    HOOKPROC Proc = nullptr;
    bool Removed = false;
};

struct TTimer {
    HWND Window = nullptr;
    uintptr_t Id = 0;
    UINT Elapse = 0;
    TIMERPROC Proc = nullptr;
    uint64_t Due = 0;
    uint64_t Seq = 0; // creation order, breaks ties between equal due times
};

enum class TDCKind { Client, Window, Paint, Bitmap };

struct TDCState {
    POINT Origin;
    std::optional<TRegion> AppClip; // DC coordinates
    // Text state: the selected font (null: the system font), colours and background mode.
    HFONT Font = nullptr;
    COLORREF TextColor = gfx::clBlack;
    COLORREF BkColor = gfx::clWhite;
    int BkMode = OPAQUE;
};

struct TDC {
    HDC Handle = nullptr;
    TDCKind Kind = TDCKind::Bitmap;
    HWND Window = nullptr;
    gfx::TBitmap32* Target = nullptr; // Bitmap DCs
    POINT BaseOrigin;                 // where the DC's (0, 0) lies on the target
    TRegion Visible;                  // target coordinates
    TDCState State;
    std::vector<TDCState> Saved;
};

// A modal move, size or caption-button loop that DefWindowProc runs.
struct TModalLoop {
    HWND Window = nullptr;
    bool Cancelled = false; // ended by lost capture or WM_CANCELMODE
};

// A menu (HMENU) and its items. Submenus are named by handle, so a destroyed submenu is seen
// as gone wherever it was attached.
struct TMenuItemRec {
    UINT Type = 0;  // MFT_ bits
    UINT State = 0; // MFS_ bits
    UINT Id = 0;
    HMENU SubMenu = nullptr;
    ULONG_PTR Data = 0;
    HBITMAP Bitmap = nullptr;
    std::string Text;
};

struct TMenuRec {
    HMENU Handle = nullptr;
    bool Popup = false; // CreatePopupMenu (else CreateMenu: a menu bar)
    std::vector<TMenuItemRec> Items;
};

struct TSystem {
    std::unique_ptr<TBackend> Backend;
    uintptr_t NextHandle = 0x10000;

    std::vector<std::shared_ptr<TWndClass>> Classes;
    std::unordered_map<uintptr_t, std::shared_ptr<TWindow>> Windows;
    std::vector<HWND> TopLevels;                    // z-order, top first; topmost band first
    std::map<std::string, UINT> RegisteredMessages; // upper-cased name
    UINT NextAtom = 0xC000;

    std::deque<MSG> Posted;
    bool QuitPosted = false;
    int QuitCode = 0;
    DWORD MessageTime = 0;

    std::vector<std::shared_ptr<THook>> Hooks; // newest first
    struct THookFrame {
        std::vector<std::shared_ptr<THook>> Chain;
        size_t Next = 0;
    };
    std::vector<THookFrame> HookFrames;

    std::unordered_map<uintptr_t, std::shared_ptr<TDC>> DCs;
    std::unordered_map<uintptr_t, std::shared_ptr<TRegion>> Regions;
    std::unordered_map<uintptr_t, HWND> OwnedRegions; // region handle -> owning window
    std::unordered_map<uintptr_t, COLORREF> Brushes;
    std::unordered_map<uintptr_t, gfx::TFontDesc> Fonts;
    std::unordered_map<uintptr_t, std::vector<WINDOWPOS>> Defers;

    std::vector<TTimer> Timers;
    uint64_t TimerSeq = 0;
    uintptr_t NextFreeTimerId = 1;

    HWND Capture = nullptr;
    HWND Focus = nullptr;
    HWND Active = nullptr;
    POINT CursorPos;
    HCURSOR Cursor = nullptr;
    uint8_t KeyState[256] = {};      // bit 7 down, bit 0 toggled, as of processed input
    uint8_t AsyncKeyState[256] = {}; // bit 7 down
    // Double-click detection.
    DWORD LastClickTime = 0;
    POINT LastClickPos;
    int LastClickButton = -1;
    HWND LastClickWindow = nullptr;
    bool LastClickClient = false;
    bool LastWasDouble = false;
    // Where the mouse last was, for WM_MOUSELEAVE and WM_NCMOUSELEAVE.
    HWND MouseWindow = nullptr;
    LRESULT MouseHit = HTNOWHERE;
    std::vector<TModalLoop*> Loops;

    bool DragFullWindows = true;
    bool MenuAnimation = true;
    bool MenuFade = true;
    bool SelectionFade = true;
    DWORD MenuShowDelay = 400; // SPI_GETMENUSHOWDELAY, milliseconds

    std::unordered_map<uintptr_t, std::shared_ptr<TMenuRec>> Menus;
    std::unordered_map<uintptr_t, HMENU> WindowMenus; // SetMenu: window -> menu bar
    bool InMenuLoop = false;
    bool AltAlone = false; // Alt is down and no other key was pressed since

    bool ClipboardOpen = false;
    HWND ClipboardOwner = nullptr;
    bool ClipboardEmptied = false;
};

TSystem& Sys();
TBackend& Back();
uintptr_t NewHandle();

// Window lookup: null for a handle that names no living window.
TWindow* Win(HWND hwnd);
std::shared_ptr<TWindow> WinRef(HWND hwnd);

// Geometry helpers.
RECT ScreenWindowRect(const TWindow& w);
RECT ScreenClientRect(const TWindow& w);
TWindow* TopLevelOf(TWindow* w);
// The window's rectangle relative to its top-level window's top-left (its surface).
RECT SurfaceRect(const TWindow& w);
RECT SurfaceClientRect(const TWindow& w);
bool IsVisibleChain(const TWindow& w);

// Painting helpers.
void InvalidateWindow(TWindow& w, const TRegion* clientRgn, UINT flags);
bool NeedsPaint(const TWindow& w);
void SurfaceChanged(TWindow& w);
TRegion VisibleRegion(TWindow& w, bool client, bool clipChildren);
void ResizeSurface(TWindow& w);
void ForgetDCsOf(HWND hwnd);
// The text and drawing state of a live DC, or null.
TDCState* DCStateOf(HDC dc);

// Messages.
LRESULT SendRaw(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PurgePosted(HWND hwnd);
// Takes one raw input event and turns it into a message; false when none is waiting.
bool NextInputMessage(MSG& msg);
// Posted messages, WM_PAINT and WM_TIMER, without touching input (for modal loops).
bool PeekNonInput(MSG& msg);
void ProcessInputEvent(const TInputEvent& e, MSG& out, bool& produced);

// Hit testing and DefWindowProc helpers.
HWND WindowFromPointEx(POINT pt, LRESULT* hit);
void RunMoveSizeLoop(HWND hwnd, WPARAM cmd, POINT start);
bool LayeredPixelHit(TWindow& w, POINT screen);
// The pixel (x, y) of a top-level window as the screen shows it (straight alpha; alpha 0
// where the window shows nothing).
gfx::TColor32 ComposedPixel(TWindow& w, int x, int y);
// ComposedPixel(w, x, y) for x0 <= x < x1, into out[0 .. x1 - x0).
void ComposedRow(TWindow& w, int y, int x0, int x1, gfx::TColor32* out);
// The pixels ComposedRow would give, where they are the layered window's content as it was
// handed over (per-pixel alpha at full constant alpha): straight from it; else null.
const gfx::TColor32* ComposedRowAsGiven(const TWindow& w, int y, int x0, int x1);
// Whether every pixel of the window's rectangle composes opaque (and hides what lies below).
bool ComposedOpaque(const TWindow& w);

// Activation and focus.
// WM_PARENTNOTIFY up the parent chain of a child window, from its parent upwards, until a
// window on the way has WS_EX_NOPARENTNOTIFY or a top-level window was told. For WM_CREATE
// and WM_DESTROY LParam is the child; for a button going down, the point (screen) in each
// receiving window's client coordinates.
void NotifyParents(HWND child, WORD event, POINT screen);
void ActivateWindow(HWND hwnd, WORD how);
void ActivateNextAfter(HWND leaving);
void WindowGone(TWindow& w);

// Menus: lookup (null for a handle that names no living menu), and the menu bar of the
// default frame (its height for a window, 0 without one; painting; hit testing).
TMenuRec* MenuOf(HMENU menu);
int MenuBarHeight(const TWindow& w);
// The bar's rectangle in window coordinates (empty without a bar).
RECT MenuBarRect(const TWindow& w);
void PaintMenuBar(HWND hwnd, HDC windowDC);
void ForgetWindowMenu(HWND hwnd);
// The menu loop on a window's menu bar: from the keyboard (SC_KEYMENU; `ch` 0 selects the first
// bar item, a character opens the bar item with that mnemonic) or from a press on the bar at
// a screen point.
void TrackMenuBarKey(HWND hwnd, char32_t ch);
void TrackMenuBarMouse(HWND hwnd, POINT screen);

// Timers.
bool NextTimerMessage(MSG& msg, HWND filter, bool remove);
void KillTimersOf(HWND hwnd);

// Monitors.
std::vector<TMonitorDesc> MonitorList();
TMonitorDesc MonitorOfRect(const RECT& r);
// A monitor's pixels per inch, 96 for a backend that reports none.
int MonitorDpi(const TMonitorDesc& m);
// Sends WM_DPICHANGED to a top-level window that now lies mostly on a monitor of another scale.
void CheckWindowDpi(HWND hwnd);

// Default frame metrics of a window (DefWindowProc's non-client area).
struct TFrameMetrics {
    int Border = 0;  // on every side
    int Caption = 0; // below the top border
};
TFrameMetrics DefaultFrame(DWORD style, DWORD exStyle);

// Scroll bars of the default frame (ScrollBars.cpp): the space they take from the client
// rectangle (window coordinates), hit testing (0 when the point is on neither), painting, and
// the mouse loop of a press on one.
void ScrollBarsCalcSize(const TWindow& w, RECT& client);
LRESULT ScrollBarHitTest(const TWindow& w, POINT windowPt);
void PaintScrollBars(HWND hwnd, TWindow& w, HDC windowDC);
void TrackScrollBar(HWND hwnd, LRESULT hit, POINT screen);
// The mouse loop of DefWindowProc (see ModalLoop there).
void RunModalLoop(HWND hwnd, const std::function<bool(const TInputEvent&)>& step);

// Input method and files dropped (Ime.cpp, DropFiles.cpp): raw input turned into messages.
// The input method's messages are sent at once; a drop is posted as `out` (true when some
// window takes it).
void DeliverComposition(const TInputEvent& e);
bool DeliverDropFiles(const TInputEvent& e, MSG& out);
LRESULT DefImeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace win::detail
