// The window system: window classes and windows, messages and queues, hooks, geometry and
// window states, painting and device contexts, regions, layered windows, input (capture,
// focus, activation, mouse tracking, keys), timers on one clock, monitors, cursor and
// clipboard. Names, numbers and rules are the platform's, so code above reads as it would
// against the operating system. Single-threaded: every call belongs to the GUI thread.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/Color32.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Text.h"
#include "platform/win/Messages.h"
#include "platform/win/Regions.h"

#include <string>
#include <string_view>
#include <vector>

namespace win {

// Opaque handles. Values are never reused while the process runs, so a stale handle is
// detected and the call fails (false, 0 or null) without touching anything.
struct HDC__;
struct HRGN__;
struct HBRUSH__;
struct HHOOK__;
struct HMONITOR__;
struct HCURSOR__;
struct HDWP__;
struct HFONT__;
using HDC = HDC__*;
using HRGN = HRGN__*;
using HBRUSH = HBRUSH__*;
using HHOOK = HHOOK__*;
using HMONITOR = HMONITOR__*;
using HCURSOR = HCURSOR__*;
using HDWP = HDWP__*;
using HFONT = HFONT__*;
using HINSTANCE = void*;
using ATOM = WORD;
using COLORREF = gfx::TColor;

// System colour indices (GetSysColor, GetSysColorBrush, class background brushes).
using gfx::COLOR_3DDKSHADOW;
using gfx::COLOR_3DLIGHT;
using gfx::COLOR_ACTIVEBORDER;
using gfx::COLOR_ACTIVECAPTION;
using gfx::COLOR_APPWORKSPACE;
using gfx::COLOR_BACKGROUND;
using gfx::COLOR_BTNFACE;
using gfx::COLOR_BTNHIGHLIGHT;
using gfx::COLOR_BTNSHADOW;
using gfx::COLOR_BTNTEXT;
using gfx::COLOR_CAPTIONTEXT;
using gfx::COLOR_ENDCOLORS;
using gfx::COLOR_GRADIENTACTIVECAPTION;
using gfx::COLOR_GRADIENTINACTIVECAPTION;
using gfx::COLOR_GRAYTEXT;
using gfx::COLOR_HIGHLIGHT;
using gfx::COLOR_HIGHLIGHTTEXT;
using gfx::COLOR_HOTLIGHT;
using gfx::COLOR_INACTIVEBORDER;
using gfx::COLOR_INACTIVECAPTION;
using gfx::COLOR_INACTIVECAPTIONTEXT;
using gfx::COLOR_INFOBK;
using gfx::COLOR_INFOTEXT;
using gfx::COLOR_MENU;
using gfx::COLOR_MENUBAR;
using gfx::COLOR_MENUHILIGHT;
using gfx::COLOR_MENUTEXT;
using gfx::COLOR_SCROLLBAR;
using gfx::COLOR_WINDOW;
using gfx::COLOR_WINDOWFRAME;
using gfx::COLOR_WINDOWTEXT;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int code, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, uintptr_t idEvent, DWORD time);
using MONITORENUMPROC = bool (*)(HMONITOR, HDC, RECT*, LPARAM);

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended styles.
// A child with it sends no WM_PARENTNOTIFY (created, destroyed, clicked) up its parent chain.
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_DROPSHADOW = 0x00020000;

// GetWindowLong/SetWindowLong and GetClassLong/SetClassLong indices.
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GCL_HBRBACKGROUND = -10;
inline constexpr int GCL_HCURSOR = -12;
inline constexpr int GCL_STYLE = -26;

// SetWindowPos flags. SWP_NOCLIENTSIZE and SWP_NOCLIENTMOVE are set by the window system in
// the WINDOWPOS of WM_WINDOWPOSCHANGED when the client area kept its size or place;
// SWP_STATECHANGED marks a change of window state (minimise, maximise, restore).
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;
inline constexpr UINT SWP_STATECHANGED = 0x8000;

// The WINDOWPOS flags the window system sends for the state changes of ShowWindow:
//   minimise (SW_MINIMIZE, SW_SHOWMINIMIZED, SW_SHOWMINNOACTIVE, SC_MINIMIZE)
//       SWP_NOCOPYBITS | SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_STATECHANGED
//       = $8170, so every minimise carries all of $0170;
//   maximise, restore: SWP_NOCOPYBITS | SWP_FRAMECHANGED | SWP_STATECHANGED = $8120, plus
//       SWP_SHOWWINDOW when the window was hidden and SWP_NOACTIVATE for SW_SHOWNOACTIVATE;
//       so a restore or maximise of a visible window never carries all of $0170 (only
//       SW_SHOWNOACTIVATE on a hidden minimised window does);
//   hide (SW_HIDE): SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE
//       = $0097;
//   show (SW_SHOW, SW_SHOWNORMAL on a normal window): SWP_SHOWWINDOW | SWP_NOMOVE |
//       SWP_NOSIZE = $0043, plus SWP_NOACTIVATE | SWP_NOZORDER for SW_SHOWNA and
//       SW_SHOWNOACTIVATE.
inline constexpr UINT kMinimizeFlags = 0x8170;
inline constexpr UINT kStateFlags = 0x8120;
inline constexpr UINT kHideFlags = 0x0097;
inline constexpr UINT kShowFlags = 0x0043;

inline const HWND HWND_TOP = reinterpret_cast<HWND>(0);
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

inline constexpr int CW_USEDEFAULT = int(0x80000000u);
// Window widths and heights are kept within 0..32767, so that they fit the 16-bit halves of
// message parameters.
inline constexpr int kMaxWindowSide = 32767;
// Coordinates given to the window system (window positions, DC coordinates and origins, region
// offsets) are held within -kMaxCoord..kMaxCoord, so that no sum of them can overflow.
inline constexpr int kMaxCoord = 1 << 28;
inline int ClampCoord(int64_t v) {
    return int(v < -kMaxCoord ? -kMaxCoord : v > kMaxCoord ? kMaxCoord : v);
}

// GetWindow relations and GetAncestor kinds.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;

// PeekMessage options.
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;

// Hooks.
inline constexpr int WH_CALLWNDPROC = 4;
inline constexpr int HC_ACTION = 0;

// RedrawWindow flags.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// Region kinds (results of CombineRgn and friends) and combine modes.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Raster operation of BitBlt (only the plain copy is offered).
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// Layered windows.
inline constexpr DWORD ULW_COLORKEY = 0x1;
inline constexpr DWORD ULW_ALPHA = 0x2;
inline constexpr DWORD ULW_OPAQUE = 0x4;
inline constexpr DWORD LWA_COLORKEY = 0x1;
inline constexpr DWORD LWA_ALPHA = 0x2;
inline constexpr BYTE AC_SRC_OVER = 0x00;
inline constexpr BYTE AC_SRC_ALPHA = 0x01;

// How a layered window's pixels meet the screen. With AC_SRC_ALPHA the source pixels'
// alpha is used as straight (not premultiplied) alpha, as everywhere in this library.
struct BLENDFUNCTION {
    BYTE BlendOp = AC_SRC_OVER;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

// TrackMouseEvent.
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_NONCLIENT = 0x00000010;
inline constexpr DWORD TME_QUERY = 0x40000000;
inline constexpr DWORD TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};

// Monitors.
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;
};

// SystemParametersInfo actions the library reads or writes. The SET actions of the fades
// and the menu animation take the value in pvParam (as a pointer-sized integer); the drag
// setting takes it in uiParam. The GET actions write a BOOL through pvParam;
// SPI_GETWORKAREA writes the primary monitor's work area (a RECT).
inline constexpr UINT SPI_SETDRAGFULLWINDOWS = 0x0025;
inline constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr UINT SPI_GETMENUANIMATION = 0x1002;
inline constexpr UINT SPI_SETMENUANIMATION = 0x1003;
inline constexpr UINT SPI_GETMENUFADE = 0x1012;
inline constexpr UINT SPI_SETMENUFADE = 0x1013;
inline constexpr UINT SPI_GETSELECTIONFADE = 0x1014;
inline constexpr UINT SPI_SETSELECTIONFADE = 0x1015;

// GetSystemMetrics indices.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXMINIMIZED = 57;
inline constexpr int SM_CYMINIMIZED = 58;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;

// Standard cursors (LoadCursor with a null instance).
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_UPARROW = 32516;
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZENESW = 32643;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_SIZEALL = 32646;
inline constexpr int IDC_NO = 32648;
inline constexpr int IDC_HAND = 32649;
inline constexpr int IDC_APPSTARTING = 32650;
inline constexpr int IDC_HELP = 32651;

// Virtual keys (letters and digits are their upper-case ASCII codes). F1 to F24 are consecutive
// from VK_F1, the numeric keypad's digits from VK_NUMPAD0; the VK_OEM_ keys are named after what
// they type on a US layout.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_OEM_1 = 0xBA;      // ;:
inline constexpr int VK_OEM_PLUS = 0xBB;   // =+
inline constexpr int VK_OEM_COMMA = 0xBC;  // ,<
inline constexpr int VK_OEM_MINUS = 0xBD;  // -_
inline constexpr int VK_OEM_PERIOD = 0xBE; // .>
inline constexpr int VK_OEM_2 = 0xBF;      // /?
inline constexpr int VK_OEM_3 = 0xC0;      // `~
inline constexpr int VK_OEM_4 = 0xDB;      // [{
inline constexpr int VK_OEM_5 = 0xDC;      // \|
inline constexpr int VK_OEM_6 = 0xDD;      // ]}
inline constexpr int VK_OEM_7 = 0xDE;      // '"
inline constexpr int VK_OEM_102 = 0xE2;    // the extra key beside left Shift on ISO keyboards

// Clipboard format of text.
inline constexpr UINT CF_UNICODETEXT = 13;

// A window class.
struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HCURSOR hCursor = nullptr;
    // A brush, or a system colour index plus one (as the platform allows), or null.
    HBRUSH hbrBackground = nullptr;
    const char* lpszClassName = nullptr;
};

// BeginPaint's answer.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = 0; // true when WM_ERASEBKGND left the background to the painter
    RECT rcPaint;    // the update rectangle, client coordinates
};

// --- Classes and windows ---
ATOM RegisterClass(const WNDCLASS& wc);
bool UnregisterClass(const char* className, HINSTANCE instance = nullptr);
// The class name of a window, copied into buf (NUL-terminated, cut to size); its length.
int GetClassName(HWND hwnd, char* buf, int size);
LONG_PTR GetClassLong(HWND hwnd, int index);
LONG_PTR SetClassLong(HWND hwnd, int index, LONG_PTR value);

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, LONG_PTR menuOrId,
                    HINSTANCE instance, void* param);
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
bool IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetAncestor(HWND hwnd, UINT kind);
HWND GetTopWindow(HWND parent);
LONG_PTR GetWindowLong(HWND hwnd, int index);
// GWL_WNDPROC replaces the window procedure (subclassing) and returns the previous one;
// GWL_STYLE and GWL_EXSTYLE send WM_STYLECHANGING and WM_STYLECHANGED.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value);
inline LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    return GetWindowLong(hwnd, index);
}
inline LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return SetWindowLong(hwnd, index, value);
}
bool SetWindowText(HWND hwnd, const std::string& text);
// Copies the text, cut to whole UTF-8 characters that fit with the NUL; its length.
int GetWindowText(HWND hwnd, char* buf, int size);
std::string GetWindowText(HWND hwnd);
int GetWindowTextLength(HWND hwnd);
bool EnableWindow(HWND hwnd, bool enable); // returns whether it was disabled before
bool IsWindowEnabled(HWND hwnd);
bool IsWindowVisible(HWND hwnd); // the window and all its ancestors have WS_VISIBLE
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);

// --- Geometry and window states ---
inline bool PtInRect(const RECT* rect, POINT pt) {
    return rect && rect->Contains(pt);
}
bool GetWindowRect(HWND hwnd, RECT* rect); // screen coordinates
bool GetClientRect(HWND hwnd, RECT* rect); // (0, 0, client width, client height)
bool ClientToScreen(HWND hwnd, POINT* pt);
bool ScreenToClient(HWND hwnd, POINT* pt);
// Converts points from one window's client coordinates to another's (null: the screen).
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count);
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
bool ShowWindow(HWND hwnd, int cmd); // true when the window was visible before
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                    UINT flags);
bool EndDeferWindowPos(HDWP dwp);
bool BringWindowToTop(HWND hwnd);
// The deepest visible window under a screen point. Skipped: minimised windows, top-level
// windows with WS_EX_TRANSPARENT (click-through), layered windows where they show nothing
// (never given content, or composed alpha 0 at that pixel), points outside a window region,
// disabled child windows (the point goes to the parent), and windows answering WM_NCHITTEST
// with HTTRANSPARENT (the search goes on below them).
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt); // pt in parent client coordinates
// The restored (normal) rectangle of a window, kept while it is minimised or maximised.
bool GetNormalRect(HWND hwnd, RECT* rect);

// --- Messages ---
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Delivers posted messages first, then input, then WM_PAINT, then WM_TIMER; false for
// WM_QUIT; -1 when nothing is queued and the backend reports that nothing can ever arrive
// (a headless desktop with no input, no timers and nothing to paint).
int GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Posts WM_CHAR for a WM_KEYDOWN of a key that types a character.
bool TranslateMessage(const MSG* msg);
// Calls the window procedure (or, for a WM_TIMER with a callback, the callback); a message
// for a window destroyed since it was queued is dropped and 0 returned.
LRESULT DispatchMessage(const MSG* msg);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The default handling. The default frame (WM_NCCALCSIZE, WM_NCHITTEST, WM_NCPAINT): a
// border of SM_CXFRAME (WS_THICKFRAME), SM_CXDLGFRAME (WS_DLGFRAME) or SM_CXBORDER (WS_BORDER)
// pixels and, with WS_CAPTION, a caption of SM_CYCAPTION pixels holding boxes SM_CXSIZE wide
// (close with WS_SYSMENU, then maximise and minimise with either box style); resize codes on the
// sizing border, corner codes within SM_CXSIZE of a corner. WM_NCLBUTTONDOWN on HTCAPTION sends
// WM_SYSCOMMAND SC_MOVE + HTCAPTION
// ($F012), on a resize code SC_SIZE + the WMSZ_ edge ($F001-$F008), and tracks the caption
// boxes. WM_SYSCOMMAND SC_MOVE or SC_SIZE (any low bits; SC_SIZE needs an edge) runs the modal
// loop while the left button is held: WM_ENTERSIZEMOVE, then for each pointer move WM_MOVING
// or WM_SIZING with a rectangle the handler may change (sizes first held within
// WM_GETMINMAXINFO's tracking limits), the window following it unless
// SPI_SETDRAGFULLWINDOWS is off (then it moves once at the end); the button release ends the
// loop and is not delivered; the rectangles are in screen coordinates; Escape puts the window back,
// Enter keeps it; losing the capture (WM_CANCELMODE) ends it where it is; then WM_EXITSIZEMOVE. A
// maximised window is not moved.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Registered message numbers come from $C000-$FFFF, skipping $CB59-$CB5B (numbers the
// library above uses for messages of its own); the same name (ignoring case) gives the same
// number. 0 for an empty name or when the range is used up.
UINT RegisterWindowMessage(const char* name);
DWORD GetMessageTime();
DWORD GetCurrentThreadId();

// --- Hooks ---
// Only WH_CALLWNDPROC on the GUI thread (threadId 0 or GetCurrentThreadId()). The newest
// hook runs first; a hook passes the message on with CallNextHookEx. The hook's code is
// HC_ACTION, its wParam 1 (sent by this thread) and its lParam a CWPSTRUCT. Only messages
// sent with SendMessage pass the hooks. A hook removed while a chain runs is skipped from then
// on and never called again.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE instance, DWORD threadId);
bool UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// --- Painting and device contexts ---
// Window DCs draw into the top-level window's surface; a DC carries an origin (where its
// (0, 0) lies on the surface) and a clip region (the visible part of the window: parents'
// clients, WS_CLIPSIBLINGS, WS_CLIPCHILDREN, window regions, and for BeginPaint the update
// region). Memory DCs draw into a caller's TBitmap32, which must outlive the DC.
HDC GetDC(HWND hwnd);       // the client area
HDC GetWindowDC(HWND hwnd); // the whole window, frame included
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateBitmapDC(gfx::TBitmap32* bitmap);
bool DeleteDC(HDC dc);
HWND WindowFromDC(HDC dc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int savedDC); // a negative value counts back from the newest save
bool SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
bool GetViewportOrgEx(HDC dc, POINT* pt);
int SelectClipRgn(HDC dc, HRGN rgn); // null: no clip beyond the visible region
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* rect);
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool InvalidateRgn(HWND hwnd, HRGN rgn, bool erase);
bool ValidateRect(HWND hwnd, const RECT* rect);
bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, bool erase);
bool RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags);
bool UpdateWindow(HWND hwnd);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH GetSysColorBrush(int index);
bool DeleteObject(void* object); // a brush or a region
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
bool BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);
// Blends the source rectangle (stretched, nearest pixel, when the sizes differ) over the
// destination: at constant opacity SourceConstantAlpha every channel, alpha included, moves
// toward the source's; with AC_SRC_ALPHA the source's own straight alpha, scaled by the
// constant, composites it over what is there.
bool AlphaBlend(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, int cx1, int cy1,
                BLENDFUNCTION blend);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Direct access to a DC's pixels, for drawing code of the layers above (blended bitmaps,
// text): the target image, the DC origin on it, and the clip in target coordinates.
struct TDCTarget {
    gfx::TBitmap32* Bitmap = nullptr;
    POINT Origin;
    TRegion Clip;
};
bool GetDCTarget(HDC dc, TDCTarget* target);
// Tells the window system that pixels were written through GetDCTarget.
void DCChanged(HDC dc);

// --- Text on device contexts ---
// A DC draws text in its selected font (the system font until one is selected), its text
// colour, and over its background colour when the background mode is OPAQUE. Fonts, colours
// and mode are saved and restored with SaveDC/RestoreDC. Text is UTF-8.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// The font the system draws captions and DCs' text with until another is selected.
gfx::TFontDesc SystemFontDesc();
HFONT CreateFontIndirect(const gfx::TFontDesc& desc); // freed with DeleteObject
// Selects a font into the DC and returns the one it had (null for the system font); a null
// or deleted font selects the system font.
HFONT SelectObject(HDC dc, HFONT font);
COLORREF SetTextColor(HDC dc, COLORREF color); // returns the previous colour
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode); // TRANSPARENT or OPAQUE; returns the previous mode, 0 on error
int GetBkMode(HDC dc);
// The platform's DrawText (see gfx::DrawText for the flags); returns the text height, 0 on
// error. With DT_CALCRECT only measures into rect.
int DrawText(HDC dc, std::string_view text, RECT* rect, UINT format);
bool TextOut(HDC dc, int x, int y, std::string_view text);
bool GetTextExtentPoint32(HDC dc, std::string_view text, gfx::TSize* size);
bool GetTextMetrics(HDC dc, gfx::TTextMetric* metric);

// --- Regions ---
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* rect);
// See TRegion::RoundRect for which pixels the shape covers.
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
bool PtInRegion(HRGN rgn, int x, int y);
int GetRgnBox(HRGN rgn, RECT* rect);
bool EqualRgn(HRGN a, HRGN b);
bool SetRectRgn(HRGN rgn, int x1, int y1, int x2, int y2);
// The region, in window coordinates; the window owns it from then on (DeleteObject on it
// fails) and deletes it when replaced or destroyed. Null removes the region.
int SetWindowRgn(HWND hwnd, HRGN rgn, bool redraw);
int GetWindowRgn(HWND hwnd, HRGN rgn); // copies the window's region into rgn
// The region behind a handle, for code of the layers above.
const TRegion* RegionOf(HRGN rgn);

// --- Layered windows ---
// hdcSrc holds the new content (straight alpha) at pptSrc, psize pixels; pptDst/psize may
// move or size the window. A layered window shows nothing and takes no mouse input until it
// has been given content by UpdateLayeredWindow or attributes by SetLayeredWindowAttributes
// (after which UpdateLayeredWindow fails, as on the platform).
bool UpdateLayeredWindow(HWND hwnd, HDC hdcDst, const POINT* pptDst, const POINT* psize, HDC hdcSrc,
                         const POINT* pptSrc, COLORREF crKey, const BLENDFUNCTION* blend,
                         DWORD flags);
bool SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE alpha, DWORD flags);
bool GetLayeredWindowAttributes(HWND hwnd, COLORREF* crKey, BYTE* alpha, DWORD* flags);
// How a top-level window looks on screen, window-sized, straight alpha: its surface (or
// layered content) with the window region, constant alpha and colour key applied; opaque
// windows come out with alpha 255. False for a window that shows nothing.
bool ComposeWindowImage(HWND hwnd, gfx::TBitmap32& image);

// --- Input ---
// While a window has the capture every mouse message goes to it as a client message, in its
// client coordinates, and no WM_NCHITTEST or WM_SETCURSOR is sent. Mouse activation: a press
// on an inactive top-level window (without WS_EX_NOACTIVATE) first sends WM_MOUSEACTIVATE;
// MA_NOACTIVATE delivers the press without activating. Double clicks: the same button on the
// same window and area within GetDoubleClickTime() and SM_CXDOUBLECLK by SM_CYDOUBLECLK; in
// the client area only for classes with CS_DBLCLKS, in the non-client area always.
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND hwnd);
// TME_LEAVE posts WM_MOUSELEAVE when the pointer leaves the client area; with TME_NONCLIENT,
// WM_NCMOUSELEAVE when it leaves the non-client area. Either ends that tracking.
bool TrackMouseEvent(TRACKMOUSEEVENT* tme);
bool GetCursorPos(POINT* pt);
bool SetCursorPos(int x, int y);
HCURSOR LoadCursor(HINSTANCE instance, int id);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// A colour cursor made from a copy of a 32-bit image with straight alpha; (hotX, hotY) is the
// pixel that points, clamped into the image. Null for an empty image or one larger than
// kMaxCursorSide on a side. The handle lasts until DestroyCursor.
inline constexpr int kMaxCursorSide = 256;
HCURSOR CreateCursorFromBitmap(const gfx::TBitmap32& image, int hotX, int hotY);
// Destroys a cursor made by CreateCursorFromBitmap (the standard ones are shared and stay); a
// cursor showing is replaced by the arrow first. False for any other handle.
bool DestroyCursor(HCURSOR cursor);
// The image and hot spot of a cursor made by CreateCursorFromBitmap; false for other handles.
bool GetCursorImage(HCURSOR cursor, gfx::TBitmap32& image, POINT& hotSpot);
int16_t GetKeyState(int vk);      // as of the message being processed
int16_t GetAsyncKeyState(int vk); // as of now
UINT GetDoubleClickTime();

// --- Timers and time ---
// A new id for a null window; otherwise idEvent, replacing a timer of the same window and id.
uintptr_t SetTimer(HWND hwnd, uintptr_t idEvent, UINT elapse, TIMERPROC proc);
bool KillTimer(HWND hwnd, uintptr_t idEvent);
DWORD GetTickCount();
uint64_t GetTickCount64();
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// --- Monitors, system settings, clipboard ---
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
bool EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);
// A monitor's pixels per inch (96 is 100 %); one value for both axes. False for an unknown
// monitor.
inline constexpr int MDT_EFFECTIVE_DPI = 0;
bool GetDpiForMonitor(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY);
// The pixels per inch of the monitor a window's top-level window lies on (0 for no window).
// A top-level window moved or sized onto a monitor of another scale is sent WM_DPICHANGED:
// the new value in both words of WParam and, in LParam, a RECT* suggesting the window's
// rectangle scaled to it at the same position; DefWindowProc leaves the window as it is.
UINT GetDpiForWindow(HWND hwnd);
int GetSystemMetrics(int index);
bool SystemParametersInfo(UINT action, UINT uiParam, void* pvParam, UINT winIni);
DWORD GetSysColor(int index); // $00BBGGRR
bool OpenClipboard(HWND owner);
bool CloseClipboard();
bool EmptyClipboard();
bool IsClipboardFormatAvailable(UINT format);
// Text in UTF-8; the clipboard must be open (and, for setting, emptied by this opener).
bool SetClipboardText(const std::string& text);
bool GetClipboardText(std::string* text);

// --- Scroll bars ---
// A window with WS_HSCROLL or WS_VSCROLL gets that scroll bar in its non-client area, between
// the default frame and the client area (SM_CXVSCROLL wide, SM_CYHSCROLL high). A press on it
// sends the window WM_HSCROLL or WM_VSCROLL: SB_LINEUP/DOWN on the arrows and SB_PAGEUP/DOWN
// on the track, repeated while the button is held (first after 400 ms, then every 50 ms), and
// SB_ENDSCROLL at the release; dragging the thumb sends SB_THUMBTRACK at each new position and
// SB_THUMBPOSITION, then SB_ENDSCROLL, at the release. The bar never moves by itself: the
// window answers with SetScrollPos or SetScrollInfo. WParam's high word holds only 16 bits of
// the thumb's position; GetScrollInfo with SIF_TRACKPOS gives the whole one.
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_BOTH = 3;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
inline constexpr UINT ESB_ENABLE_BOTH = 0;
inline constexpr UINT ESB_DISABLE_LTUP = 1;
inline constexpr UINT ESB_DISABLE_RTDN = 2;
inline constexpr UINT ESB_DISABLE_BOTH = 3;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
// How far the pointer moves with a button down before a drag begins.
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
// Sets what fMask names: the page is held within 0..nMax - nMin + 1 and the position within
// nMin..nMax - max(nPage - 1, 0). A range or page that leaves nothing to scroll hides the bar
// (disables it with SIF_DISABLENOSCROLL); one that needs scrolling shows it again. Returns the
// new position (0 for a window that is gone or a bad bar).
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw); // returns the previous position
int GetScrollPos(HWND hwnd, int bar);
bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw);
bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
bool ShowScrollBar(HWND hwnd, int bar, bool show); // SB_HORZ, SB_VERT or SB_BOTH
bool EnableScrollBar(HWND hwnd, int bar, UINT arrows);
// Scrolls the client area's pixels (within `scroll` and `clip`, client coordinates; null: the
// whole client area) by (dx, dy). SW_INVALIDATE adds what was uncovered to the update region
// (and returns it in `update` / `updateRect` when given); SW_SCROLLCHILDREN moves the child
// windows too (ScrollWindow always moves them when `scroll` is null).
inline constexpr UINT SW_SCROLLCHILDREN = 0x0001;
inline constexpr UINT SW_INVALIDATE = 0x0002;
inline constexpr UINT SW_ERASE = 0x0004;
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags);
bool ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

// --- Files dropped from outside ---
// A window that accepts files (WS_EX_ACCEPTFILES, set by DragAcceptFiles) is posted
// WM_DROPFILES with an HDROP in WParam when files are dropped on it or on a child of it that
// does not accept them itself. Names are UTF-8, of any length. The handle is the receiver's
// until DragFinish; a finished or unknown handle is refused by every call.
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
struct HDROP__;
using HDROP = HDROP__*;
void DragAcceptFiles(HWND hwnd, bool accept);
// file 0xFFFFFFFF: the number of names. Otherwise, without a buffer: the name's length in
// bytes (no terminator); with one: copies as many whole characters as fit in size - 1 bytes,
// terminates, and returns the bytes copied. 0 for a bad handle or index.
UINT DragQueryFile(HDROP drop, UINT file, char* buffer, UINT size);
// Where the drop happened, in the receiving window's client coordinates; true when that point
// lies in the client area.
bool DragQueryPoint(HDROP drop, POINT* pt);
void DragFinish(HDROP drop);

// --- Input method ---
// Text composed with an input method reaches the focus window as WM_IME_STARTCOMPOSITION,
// WM_IME_COMPOSITION for each change (GCS_COMPSTR | GCS_CURSORPOS while composing,
// GCS_RESULTSTR with the committed text) and WM_IME_ENDCOMPOSITION. Left to DefWindowProc, a
// result becomes one WM_IME_CHAR per character, and WM_IME_CHAR a posted WM_CHAR. A window
// with no input context (ImmAssociateContext with null) gets typed text as plain WM_CHAR.
struct HIMC__;
using HIMC = HIMC__*;
inline constexpr DWORD CFS_DEFAULT = 0x0000;
inline constexpr DWORD CFS_RECT = 0x0001;
inline constexpr DWORD CFS_POINT = 0x0002;
inline constexpr DWORD CFS_FORCE_POSITION = 0x0020;
// Where the composition shows: ptCurrentPos (and with CFS_RECT the area rcArea), in the
// client coordinates of the window the context serves.
struct COMPOSITIONFORM {
    DWORD dwStyle = CFS_DEFAULT;
    POINT ptCurrentPos;
    RECT rcArea;
};
// The window's input context (null when it has none); every window starts with the shared
// default context.
HIMC ImmGetContext(HWND hwnd);
bool ImmReleaseContext(HWND hwnd, HIMC imc);
// Gives the window another context (null: none) and returns the one it had.
HIMC ImmAssociateContext(HWND hwnd, HIMC imc);
HIMC ImmCreateContext();
bool ImmDestroyContext(HIMC imc); // the default context cannot be destroyed
// GCS_COMPSTR or GCS_RESULTSTR: the string in UTF-8 (bytes copied, or needed when the buffer
// is null or bufLen 0; never more than bufLen, and only whole characters); GCS_CURSORPOS: the caret
// in the composition, in characters. -1 for a bad context or index.
long ImmGetCompositionString(HIMC imc, DWORD index, void* buffer, DWORD bufLen);
bool ImmSetCompositionWindow(HIMC imc, const COMPOSITIONFORM* form);
bool ImmGetCompositionWindow(HIMC imc, COMPOSITIONFORM* form);
bool ImmSetCompositionFont(HIMC imc, const gfx::TFontDesc* font);
bool ImmGetCompositionFont(HIMC imc, gfx::TFontDesc* font);

} // namespace win

#include "platform/win/Menus.h"
