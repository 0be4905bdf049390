// The input method: input contexts, the composition messages sent to the focus window, and
// what DefWindowProc makes of them.
#include "platform/win/Internal.h"

#include <algorithm>
#include <cstring>

namespace win {
namespace detail {

namespace {

// One input context. Composing is true between the WM_IME_STARTCOMPOSITION and
// WM_IME_ENDCOMPOSITION that DeliverComposition sends. CompStr and ResultStr hold UTF-8, while
// Cursor counts code points into CompStr. Form is in the client coordinates of the window using
// the context, which PlaceComposition shifts to the screen.
struct TImc {
    bool Composing = false;
    std::string CompStr;
    std::string ResultStr;
    int Cursor = 0;
    COMPOSITIONFORM Form;
    gfx::TFontDesc Font;
};

// Keyed by handle value. Pointers returned by ImcOf stay valid as entries are added, but not once
// their own entry is erased by ImmDestroyContext.
std::unordered_map<uintptr_t, TImc>& Contexts() {
    static std::unordered_map<uintptr_t, TImc> contexts;
    return contexts;
}

// Made on first use and kept for the process. Every window without its own context shares it, and
// ImmDestroyContext refuses to erase it.
HIMC DefaultImc() {
    static HIMC def = [] {
        uintptr_t h = NewHandle();
        Contexts().emplace(h, TImc{});
        return reinterpret_cast<HIMC>(h);
    }();
    return def;
}

TImc* ImcOf(HIMC imc) {
    if (!imc) return nullptr;
    auto it = Contexts().find(reinterpret_cast<uintptr_t>(imc));
    return it == Contexts().end() ? nullptr : &it->second;
}

// A window with OwnImc set and a null Imc has no input method at all. DeliverComposition then
// turns committed text into plain WM_CHAR messages.
HIMC ContextOfWindow(const TWindow& w) {
    return w.OwnImc ? w.Imc : DefaultImc();
}

// UTF-8 to code points; a malformed byte stands for U+FFFD.
std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4. A stray continuation byte or any other lead gives 0, which is rejected
        // below.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Keeps the lead's payload bits. For n = 2, 0x7F >> 2 = 0x1F keeps five bits; for n = 3,
        // 0x0F keeps four.
        char32_t cp = n == 1 ? c : char32_t(c & (0x7F >> n));
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A bad sequence consumes only its lead byte, so the following bytes are retried as leads.
        // For example, "\xC3A" gives U+FFFD then 'A'.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Tells the backend where the focus window's composition goes.
void PlaceComposition(HIMC imc) {
    TSystem& s = Sys();
    TWindow* w = s.Focus ? Win(s.Focus) : nullptr;
    TImc* c = ImcOf(imc);
    // The rectangle is only sent when the context belongs to the current focus window; otherwise
    // the backend keeps its last one.
    if (!w || !c || ContextOfWindow(*w) != imc) return;
    POINT p = c->Form.ptCurrentPos;
    // Example: a caret point of (10,20) without CFS_RECT gives the rectangle (10,20)-(11,21). With
    // CFS_RECT and rcArea.Bottom 40, it runs down to 40. The max keeps it at least one pixel tall.
    int bottom = c->Form.dwStyle & CFS_RECT ? std::max(c->Form.rcArea.Bottom, p.Y + 1) : p.Y + 1;
    RECT r = gfx::Rect(p.X, p.Y, p.X + 1, bottom);
    RECT cr = ScreenClientRect(*w);
    r.Offset(cr.Left, cr.Top);
    Back().SetTextInputRect(r);
}

} // namespace

void DeliverComposition(const TInputEvent& e) {
    TSystem& s = Sys();
    HWND target = s.Focus && Win(s.Focus) ? s.Focus : nullptr;
    if (!target) return;
    HIMC imc = ContextOfWindow(*Win(target));
    bool commit = e.Kind == TInputEvent::TKind::Commit;
    if (!imc) {
        // No input method for this window: committed text arrives as typed characters, and a
        // composition is not shown.
        if (commit)
            for (char32_t cp : Decode(e.Text))
                PostMessage(target, WM_CHAR, WPARAM(cp), 1);
        return;
    }
    // Looked up afresh after each SendMessage, because the window's handlers can destroy the
    // context and leave a cached pointer dangling.
    auto ctx = [&] { return ImcOf(imc); };
    if (!ctx()) return;
    if (!commit && e.Text.empty()) {
        // The composition was cancelled.
        if (!ctx()->Composing) return;
        // The empty COMPSTR update goes out before the end message, so the window can clear what
        // it shows.
        ctx()->CompStr.clear();
        ctx()->Cursor = 0;
        SendMessage(target, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS);
        if (ctx()) ctx()->Composing = false;
        if (Win(target)) SendMessage(target, WM_IME_ENDCOMPOSITION, 0, 0);
        return;
    }
    // The first update, or a commit with nothing open, opens a composition. If the handler
    // destroyed the window or the context, nothing more is sent.
    if (!ctx()->Composing) {
        ctx()->Composing = true;
        SendMessage(target, WM_IME_STARTCOMPOSITION, 0, 0);
        if (!Win(target) || !ctx()) return;
    }
    std::u32string cps = Decode(e.Text);
    WPARAM first = cps.empty() ? 0 : WPARAM(cps.front());
    if (commit) {
        // Kept for ImmGetCompositionString and DefImeProc to read while the message is handled; it
        // is not cleared afterwards.
        ctx()->ResultStr = e.Text;
        ctx()->CompStr.clear();
        ctx()->Cursor = 0;
        SendMessage(target, WM_IME_COMPOSITION, first, GCS_RESULTSTR);
        if (ctx()) ctx()->Composing = false;
        if (Win(target)) SendMessage(target, WM_IME_ENDCOMPOSITION, 0, 0);
        return;
    }
    ctx()->CompStr = e.Text;
    // Example: text "ab" with cursor 5 becomes 2, and a cursor of -1 becomes 0.
    ctx()->Cursor = std::clamp(e.Cursor, 0, int(cps.size()));
    SendMessage(target, WM_IME_COMPOSITION, first, GCS_COMPSTR | GCS_CURSORPOS);
}

// Default handling: a result is sent back as one WM_IME_CHAR per code point, and each WM_IME_CHAR
// becomes a posted WM_CHAR. A window that ignores the IME messages therefore receives committed
// text as typed characters once the composition messages are done.
LRESULT DefImeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWindow* w = Win(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR)
            if (TImc* c = ImcOf(ContextOfWindow(*w))) {
                std::u32string cps = Decode(c->ResultStr);
                for (char32_t cp : cps) {
                    // Stops part-way through the string if a handler destroyed the window.
                    if (!Win(hwnd)) break;
                    SendMessage(hwnd, WM_IME_CHAR, WPARAM(cp), 1);
                }
            }
        return 0;
    case WM_IME_CHAR:
        PostMessage(hwnd, WM_CHAR, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

} // namespace detail

using namespace detail;

HIMC ImmGetContext(HWND hwnd) {
    TWindow* w = Win(hwnd);
    if (!w) return nullptr;
    HIMC imc = ContextOfWindow(*w);
    return ImcOf(imc) ? imc : nullptr;
}

// There is nothing to release; this only checks that both handles are live.
bool ImmReleaseContext(HWND hwnd, HIMC imc) {
    return Win(hwnd) && ImcOf(imc);
}

// Passing DefaultImc returns the window to the shared context. Passing null sets OwnImc with a
// null Imc, so the window gets no input method. The previous context is returned, or null if there
// was none or it has been destroyed.
HIMC ImmAssociateContext(HWND hwnd, HIMC imc) {
    TWindow* w = Win(hwnd);
    if (!w || (imc && !ImcOf(imc))) return nullptr;
    HIMC old = ContextOfWindow(*w);
    w->OwnImc = imc != DefaultImc();
    w->Imc = w->OwnImc ? imc : nullptr;
    return ImcOf(old) ? old : nullptr;
}

HIMC ImmCreateContext() {
    DefaultImc();
    uintptr_t h = NewHandle();
    Contexts().emplace(h, TImc{});
    return reinterpret_cast<HIMC>(h);
}

// Windows still associated with a destroyed context keep its handle. ImcOf can no longer find it,
// so DeliverComposition stops at its lookup check.
bool ImmDestroyContext(HIMC imc) {
    if (imc == DefaultImc() || !ImcOf(imc)) return false;
    Contexts().erase(reinterpret_cast<uintptr_t>(imc));
    return true;
}

// Returns -1 for an unknown context or index, and the cursor in code points for GCS_CURSORPOS.
// With no buffer, it returns the byte length needed. No terminator is written.
long ImmGetCompositionString(HIMC imc, DWORD index, void* buffer, DWORD bufLen) {
    TImc* c = ImcOf(imc);
    if (!c) return -1;
    if (index == GCS_CURSORPOS) return c->Cursor;
    const std::string* s = index == GCS_COMPSTR     ? &c->CompStr
                           : index == GCS_RESULTSTR ? &c->ResultStr
                                                    : nullptr;
    if (!s) return -1;
    if (!buffer || bufLen == 0) return long(s->size());
    // Whole characters only: a short buffer never ends inside one.
    size_t n = std::min<size_t>(s->size(), bufLen);
    while (n < s->size() && n > 0 && (static_cast<unsigned char>((*s)[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, s->data(), n);
    return long(n);
}

// The form is stored, and the placement reaches the backend at once if the focus window uses this
// context.
bool ImmSetCompositionWindow(HIMC imc, const COMPOSITIONFORM* form) {
    TImc* c = ImcOf(imc);
    if (!c || !form) return false;
    c->Form = *form;
    PlaceComposition(imc);
    return true;
}

bool ImmGetCompositionWindow(HIMC imc, COMPOSITIONFORM* form) {
    TImc* c = ImcOf(imc);
    if (!c || !form) return false;
    *form = c->Form;
    return true;
}

bool ImmSetCompositionFont(HIMC imc, const gfx::TFontDesc* font) {
    TImc* c = ImcOf(imc);
    if (!c || !font) return false;
    c->Font = *font;
    return true;
}

bool ImmGetCompositionFont(HIMC imc, gfx::TFontDesc* font) {
    TImc* c = ImcOf(imc);
    if (!c || !font) return false;
    *font = c->Font;
    return true;
}

} // namespace win
