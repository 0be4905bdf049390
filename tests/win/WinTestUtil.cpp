/*
 * Gives each window test a freshly reset desktop and an empty log, and registers two logging
 * window classes once per process. Every message to such a window is appended to gLog before an
 * optional per-test gHandler may answer it in place of DefWindowProc. Names and MsgName read the
 * log back as message names, filtered by window and by a wanted list. SetUp and TearDown both
 * clear gHandler and the log, so nothing from one test reaches the next.
 */
#include "WinTestUtil.h"

#include <map>

using namespace win;

namespace wintest {

std::vector<TLogEntry> gLog;
std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> gHandler;

LRESULT LogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The entry is logged before any handler runs, so the log holds every message, including those
    // a handler answers.
    TLogEntry e{h, m, w, l, {}, GetTickCount()};
    // Only these two messages carry a WINDOWPOS pointer in lParam; it is copied because it lives
    // only during the call, and a zero lParam is not read.
    if ((m == WM_WINDOWPOSCHANGING || m == WM_WINDOWPOSCHANGED) && l)
        e.Pos = *reinterpret_cast<WINDOWPOS*>(l);
    gLog.push_back(e);
    // A handler returning false falls through to DefWindowProc, so it can watch without changing
    // behaviour.
    if (gHandler) {
        LRESULT r = 0;
        if (gHandler(h, m, w, l, r)) return r;
    }
    return DefWindowProc(h, m, w, l);
}

std::string MsgName(UINT msg) {
    static const std::map<UINT, std::string> names = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_SETTEXT, "WM_SETTEXT"},
        {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_DPICHANGED, "WM_DPICHANGED"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
        {WM_PRINT, "WM_PRINT"},
        {WM_PRINTCLIENT, "WM_PRINTCLIENT"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_NOTIFY, "WM_NOTIFY"},
        {WM_GETDLGCODE, "WM_GETDLGCODE"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_SETCURSOR, "WM_SETCURSOR"},
        {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
        {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {WM_NCHITTEST, "WM_NCHITTEST"},
        {WM_NCPAINT, "WM_NCPAINT"},
        {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
        {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
        {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
        {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_TIMER, "WM_TIMER"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
        {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
        {WM_SIZING, "WM_SIZING"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
        {WM_MOVING, "WM_MOVING"},
        {WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
        {WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"},
        {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
        {WM_NCMOUSELEAVE, "WM_NCMOUSELEAVE"},
        {WM_CANCELMODE, "WM_CANCELMODE"},
        {WM_USER, "WM_USER"},
        {WM_STYLECHANGING, "WM_STYLECHANGING"},
        {WM_STYLECHANGED, "WM_STYLECHANGED"},
        {WM_GETTEXT, "WM_GETTEXT"},
        {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
        {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"},
        {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_INITMENU, "WM_INITMENU"},
        {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
        {WM_UNINITMENUPOPUP, "WM_UNINITMENUPOPUP"},
        {WM_MENUSELECT, "WM_MENUSELECT"},
        {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"},
        {WM_EXITMENULOOP, "WM_EXITMENULOOP"},
        {WM_MEASUREITEM, "WM_MEASUREITEM"},
        {WM_DRAWITEM, "WM_DRAWITEM"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_HSCROLL, "WM_HSCROLL"},
        {WM_VSCROLL, "WM_VSCROLL"},
        {WM_DROPFILES, "WM_DROPFILES"},
        {WM_IME_STARTCOMPOSITION, "WM_IME_STARTCOMPOSITION"},
        {WM_IME_COMPOSITION, "WM_IME_COMPOSITION"},
        {WM_IME_ENDCOMPOSITION, "WM_IME_ENDCOMPOSITION"},
        {WM_IME_CHAR, "WM_IME_CHAR"},
    };
    auto it = names.find(msg);
    // Numbers missing from the table still yield a text built from the number, so sequences with
    // unlisted messages compare.
    return it == names.end() ? "0x" + std::to_string(msg) : it->second;
}

// Keeps log order; since filtering is by name, an unlisted message matches only its number text.
std::vector<std::string> Names(HWND hwnd, const std::vector<std::string>& only) {
    std::vector<std::string> out;
    for (const TLogEntry& e : gLog) {
        if (e.Hwnd != hwnd) continue;
        std::string n = MsgName(e.Msg);
        if (!only.empty() && std::find(only.begin(), only.end(), n) == only.end()) continue;
        out.push_back(n);
    }
    return out;
}

// The reset comes before the log is cleared, so any messages it produces are not left in this
// test's log.
void TWinTest::SetUp() {
    win::testing::ResetDesktop();
    // Classes outlive a single test, so this runs once; CS_DBLCLKS is set after the first
    // RegisterClass, so only kLogDbl has it.
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.lpfnWndProc = LogProc;
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = kLog;
        RegisterClass(wc);
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = kLogDbl;
        RegisterClass(wc);
        registered = true;
    }
    gLog.clear();
    gHandler = nullptr;
}

// The handler goes first because test lambdas capture locals by reference and must not run during
// teardown; the log is cleared last to drop teardown messages.
void TWinTest::TearDown() {
    gHandler = nullptr;
    win::testing::ResetDesktop();
    gLog.clear();
}

HWND TWinTest::MakeWindow(int x, int y, int w, int h, DWORD style, DWORD exStyle, const char* cls,
                          HWND parent) {
    return CreateWindowEx(exStyle, cls, "Test", style, x, y, w, h, parent, 0, nullptr, nullptr);
}

} // namespace wintest
