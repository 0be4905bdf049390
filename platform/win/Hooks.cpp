// WH_CALLWNDPROC hooks and the sending of messages through them.
#include "platform/win/Internal.h"

#include <algorithm>

namespace win {
namespace detail {

// Calls the next living hook of the innermost running chain; the window procedure when the
// chain is used up.
static LRESULT RunChain(int code, WPARAM wParam, LPARAM lParam) {
    TSystem& s = Sys();
    auto& frame = s.HookFrames.back();
    while (frame.Next < frame.Chain.size()) {
        std::shared_ptr<THook> hook = frame.Chain[frame.Next++];
        if (hook->Removed) continue;
        return hook->Proc(code, wParam, lParam);
    }
    return 0;
}

LRESULT SendRaw(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWindow* w = Win(hwnd);
    if (!w) return 0;
    return w->WndProc(hwnd, msg, wParam, lParam);
}

} // namespace detail

using namespace detail;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Win(hwnd)) return 0; // a message to a destroyed window is dropped
    TSystem& s = Sys();
    if (!s.Hooks.empty()) {
        CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
        s.HookFrames.push_back({s.Hooks, 0});
        // The frame is popped even when a hook throws.
        struct TPop {
            ~TPop() { Sys().HookFrames.pop_back(); }
        } pop;
        RunChain(HC_ACTION, 1, reinterpret_cast<LPARAM>(&cwp));
        msg = cwp.message;
        wParam = cwp.wParam;
        lParam = cwp.lParam;
    }
    return SendRaw(hwnd, msg, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, msg, wParam, lParam);
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (idHook != WH_CALLWNDPROC || !proc) return nullptr;
    if (threadId != 0 && threadId != GetCurrentThreadId()) return nullptr;
    auto hook = std::make_shared<THook>();
    hook->Handle = reinterpret_cast<HHOOK>(NewHandle());
    hook->Proc = proc;
    Sys().Hooks.insert(Sys().Hooks.begin(), hook);
    return hook->Handle;
}

bool UnhookWindowsHookEx(HHOOK handle) {
    auto& hooks = Sys().Hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(),
                           [&](const auto& h) { return h->Handle == handle; });
    if (it == hooks.end()) return false;
    (*it)->Removed = true; // running chains hold it, and skip it from now on
    hooks.erase(it);
    return true;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
    if (Sys().HookFrames.empty()) return 0;
    return RunChain(code, wParam, lParam);
}

DWORD GetCurrentThreadId() {
    return 1;
}

} // namespace win
