// Files dropped from outside the application: the windows that accept them, and the HDROP
// handles that carry the names to them.
#include "platform/win/Internal.h"

#include <cstring>

namespace win {
namespace detail {

namespace {

struct TDrop {
    std::vector<std::string> Files;
    POINT Pt;           // client coordinates of the receiver
    bool Client = true; // the point lies in its client area
};

std::unordered_map<uintptr_t, TDrop>& Drops() {
    static std::unordered_map<uintptr_t, TDrop> drops;
    return drops;
}

TDrop* DropOf(HDROP h) {
    auto it = Drops().find(reinterpret_cast<uintptr_t>(h));
    return it == Drops().end() ? nullptr : &it->second;
}

// The length of the longest prefix of s, at most max bytes, that ends on a character boundary.
size_t WholeChars(const std::string& s, size_t max) {
    if (max >= s.size()) return s.size();
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

bool DeliverDropFiles(const TInputEvent& e, MSG& out) {
    if (e.Files.empty()) return false;
    // The window under the drop point, or the nearest parent of it that accepts files.
    HWND target = WindowFromPoint(e.Pos);
    while (target && Win(target) && !(Win(target)->ExStyle & WS_EX_ACCEPTFILES))
        target = Win(target)->IsChild() ? Win(target)->Parent : nullptr;
    TWindow* w = target ? Win(target) : nullptr;
    if (!w || !IsWindowEnabled(target)) return false;
    TDrop d;
    d.Files = e.Files;
    RECT cr = ScreenClientRect(*w);
    d.Pt = {e.Pos.X - cr.Left, e.Pos.Y - cr.Top};
    d.Client = cr.Contains(e.Pos);
    uintptr_t h = NewHandle();
    Drops().emplace(h, std::move(d));
    out.hwnd = target;
    out.message = WM_DROPFILES;
    out.wParam = WPARAM(h);
    out.lParam = 0;
    out.pt = e.Pos;
    return true;
}

} // namespace detail

using namespace detail;

void DragAcceptFiles(HWND hwnd, bool accept) {
    TWindow* w = Win(hwnd);
    if (!w) return;
    if (accept)
        w->ExStyle |= WS_EX_ACCEPTFILES;
    else
        w->ExStyle &= ~WS_EX_ACCEPTFILES;
}

UINT DragQueryFile(HDROP drop, UINT file, char* buffer, UINT size) {
    TDrop* d = DropOf(drop);
    if (!d) return 0;
    if (file == 0xFFFFFFFFu) return UINT(d->Files.size());
    if (file >= d->Files.size()) return 0;
    const std::string& name = d->Files[file];
    if (!buffer) return UINT(name.size());
    if (size == 0) return 0;
    size_t n = WholeChars(name, size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return UINT(n);
}

bool DragQueryPoint(HDROP drop, POINT* pt) {
    TDrop* d = DropOf(drop);
    if (!d) return false;
    if (pt) *pt = d->Pt;
    return d->Client;
}

void DragFinish(HDROP drop) {
    Drops().erase(reinterpret_cast<uintptr_t>(drop));
}

} // namespace win
