// Feeds arbitrary bytes to the window system as text from outside: input-method compositions
// and commits, and names of dropped files. Every name must read back whole at its full length,
// a short buffer must never be overrun nor end inside a character, and nothing may crash.
#include "platform/win/HeadlessBackend.h"
#include "platform/win/Windows.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gNames;
win::HDROP gDrop = nullptr;

win::LRESULT Proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    if (m == win::WM_DROPFILES) gDrop = reinterpret_cast<win::HDROP>(w);
    if (m == win::WM_IME_COMPOSITION) {
        win::HIMC imc = win::ImmGetContext(h);
        char buf[7];
        long n = win::ImmGetCompositionString(imc, win::GCS_COMPSTR, buf, sizeof buf);
        if (n < -1 || n > long(sizeof buf)) std::abort();
    }
    return win::DefWindowProc(h, m, w, l);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static win::HWND wnd = [] {
        win::testing::ResetDesktop();
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "FuzzText";
        win::RegisterClass(wc);
        win::HWND h = win::CreateWindowEx(0, "FuzzText", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                          100, 100, nullptr, 0, nullptr, nullptr);
        win::DragAcceptFiles(h, true);
        win::SetFocus(h);
        return h;
    }();
    // Pieces separated by zero bytes; the first byte of each says what it is.
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i)
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += char(data[i]);
    gNames.clear();
    for (const std::string& p : pieces) {
        std::string rest = p.empty() ? p : p.substr(1);
        switch (p.empty() ? 0 : p[0] % 4) {
        case 0:
            win::testing::Compose(rest, int(rest.size()));
            break;
        case 1:
            win::testing::Commit(rest);
            break;
        case 2:
            gNames.push_back(rest);
            break;
        default: {
            // Input method off, or a fresh context of its own (the last one goes).
            static win::HIMC own = nullptr;
            win::ImmAssociateContext(wnd, nullptr);
            if (own) win::ImmDestroyContext(own);
            own = (p[0] & 4) ? nullptr : win::ImmCreateContext();
            win::ImmAssociateContext(wnd, own);
            break;
        }
        }
    }
    gDrop = nullptr;
    win::testing::DropFiles(50, 50, gNames);
    win::testing::ProcessMessages();
    if (gDrop) {
        if (win::DragQueryFile(gDrop, 0xFFFFFFFF, nullptr, 0) != gNames.size()) std::abort();
        for (win::UINT i = 0; i < gNames.size(); ++i) {
            win::UINT len = win::DragQueryFile(gDrop, i, nullptr, 0);
            std::string full(len + 1, '\0');
            if (len != gNames[i].size() ||
                win::DragQueryFile(gDrop, i, full.data(), len + 1) != len ||
                full.compare(0, len, gNames[i]) != 0)
                std::abort();
            char small[5];
            win::UINT n = win::DragQueryFile(gDrop, i, small, sizeof small);
            if (n >= sizeof small || small[n] != 0 || gNames[i].compare(0, n, small, n) != 0)
                std::abort();
        }
        win::DragFinish(gDrop);
    } else if (!gNames.empty()) {
        std::abort();
    }
    return 0;
}
