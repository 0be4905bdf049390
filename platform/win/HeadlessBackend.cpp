/*
 * Implements a backend with no real display: monitors fixed at construction, an in-memory
 * clipboard, and a queue of input events mixed with pauses that move a simulated clock. The
 * testing helpers build on it. ResetDesktop installs a fresh headless backend and restores input
 * and settings state. The input helpers queue synthetic mouse, key, text and drop events.
 * ProcessMessages pumps the message queue and spends queued pauses, stopping at each timer's due
 * time so timers fire in order. AdvanceTime moves the clock from timer to timer. CaptureDesktop
 * composites the visible top-level windows row by row into a bitmap, which CaptureWindow crops and
 * SaveCapture writes as a PNG.
 */
#include "platform/win/HeadlessBackend.h"

#include "platform/gfx/Coverage.h"
#include "platform/gfx/PngImage.h"
#include "platform/win/Internal.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win {

THeadlessBackend::THeadlessBackend()
    : THeadlessBackend({{gfx::Rect(0, 0, 1920, 1080), gfx::Rect(0, 0, 1920, 1040), true}}) {}

THeadlessBackend::THeadlessBackend(std::vector<TMonitorDesc> monitors)
    : FMonitors(std::move(monitors)) {}

bool THeadlessBackend::PeekInput(TInputEvent& event) {
    // A pause at the front holds back every event behind it until WaitForInput has spent it.
    if (FInput.empty() || FInput.front().Wait) return false;
    event = FInput.front().Event;
    FInput.pop_front();
    return true;
}

// Spends at most timeoutMs of the pause at the front and advances the clock by the same amount.
// For example, a pause of 500 with a timeout of 200 moves FNow by 200 and leaves 300. An event at
// the front changes nothing. The result is false only when the queue is empty.
bool THeadlessBackend::WaitForInput(uint32_t timeoutMs) {
    if (FInput.empty()) return false;
    uint64_t& wait = FInput.front().Wait;
    if (wait) {
        uint64_t step = std::min<uint64_t>(wait, timeoutMs);
        FNow += step;
        wait -= step;
        if (!wait) FInput.pop_front();
    }
    return true;
}

// Moving the cursor is queued as a mouse move, so it reaches windows through the same input path
// as other mouse input.
void THeadlessBackend::WarpCursor(POINT pt) {
    TInputEvent e;
    e.Kind = TInputEvent::TKind::MouseMove;
    e.Pos = pt;
    QueueInput(e);
}

// FHasClipboard separates an empty text from no text, so setting "" still counts as available
// until ClearClipboard.
bool THeadlessBackend::ClipboardText(std::string& text) {
    if (!FHasClipboard) return false;
    text = FClipboard;
    return true;
}

void THeadlessBackend::SetClipboardText(const std::string& text) {
    FClipboard = text;
    FHasClipboard = true;
}

void THeadlessBackend::ClearClipboard() {
    FClipboard.clear();
    FHasClipboard = false;
}

namespace testing {

using TKind = TInputEvent::TKind;

namespace {

// Input state and system settings back to their starting values.
void ResetState() {
    detail::TSystem& s = detail::Sys();
    std::fill(std::begin(s.KeyState), std::end(s.KeyState), uint8_t(0));
    std::fill(std::begin(s.AsyncKeyState), std::end(s.AsyncKeyState), uint8_t(0));
    s.CursorPos = {};
    s.Cursor = nullptr;
    s.LastClickTime = 0;
    s.LastClickButton = -1;
    s.LastClickWindow = nullptr;
    s.LastWasDouble = false;
    s.MouseWindow = nullptr;
    s.MouseHit = HTNOWHERE;
    s.QuitPosted = false;
    // The settings that SystemParametersInfo reads and writes go back to their defaults: all on,
    // menu delay 400.
    s.DragFullWindows = s.MenuAnimation = s.MenuFade = s.SelectionFade = true;
    s.MenuShowDelay = 400;
    s.Menus.clear();
    s.WindowMenus.clear();
    s.ClipboardOpen = false;
    s.ClipboardOwner = nullptr;
}

} // namespace

// SetBackend first destroys the windows and drops posted messages and timers, then the input state
// is cleared.
THeadlessBackend& ResetDesktop() {
    SetBackend(std::make_unique<THeadlessBackend>());
    ResetState();
    return Headless();
}

THeadlessBackend& ResetDesktop(std::vector<TMonitorDesc> monitors) {
    SetBackend(std::make_unique<THeadlessBackend>(std::move(monitors)));
    ResetState();
    return Headless();
}

THeadlessBackend& Headless() {
    // If another backend is installed, a new headless one replaces it, which through SetBackend
    // destroys every top-level window.
    auto* h = dynamic_cast<THeadlessBackend*>(&Backend());
    if (!h) {
        SetBackend(std::make_unique<THeadlessBackend>());
        h = dynamic_cast<THeadlessBackend*>(&Backend());
    }
    return *h;
}

namespace {

void Queue(TKind kind, POINT pos = {}, int button = 0) {
    TInputEvent e;
    e.Kind = kind;
    e.Pos = pos;
    e.Button = button;
    Headless().QueueInput(e);
}

} // namespace

void MoveMouse(int x, int y) {
    Queue(TKind::MouseMove, {x, y});
}

// A move is queued before the button so the press lands where the pointer is; Click needs no
// second move before its release.
void Press(int x, int y, int button) {
    MoveMouse(x, y);
    Queue(TKind::ButtonDown, {x, y}, button);
}

void Release(int x, int y, int button) {
    MoveMouse(x, y);
    Queue(TKind::ButtonUp, {x, y}, button);
}

void Click(int x, int y, int button) {
    Press(x, y, button);
    Queue(TKind::ButtonUp, {x, y}, button);
}

void DoubleClick(int x, int y, int button) {
    Click(x, y, button);
    Click(x, y, button);
}

void Wheel(int delta) {
    TInputEvent e;
    e.Kind = TKind::Wheel;
    e.WheelDelta = delta;
    Headless().QueueInput(e);
}

void Compose(const std::string& text, int cursor) {
    TInputEvent e;
    e.Kind = TKind::Composition;
    e.Text = text;
    e.Cursor = cursor;
    Headless().QueueInput(e);
}

void Commit(const std::string& text) {
    TInputEvent e;
    e.Kind = TKind::Commit;
    e.Text = text;
    Headless().QueueInput(e);
}

void DropFiles(int x, int y, const std::vector<std::string>& files) {
    MoveMouse(x, y);
    TInputEvent e;
    e.Kind = TKind::DropFiles;
    e.Pos = {x, y};
    e.Files = files;
    Headless().QueueInput(e);
}

void KeyDown(int vk) {
    TInputEvent e;
    e.Kind = TKind::KeyDown;
    e.Key = vk;
    Headless().QueueInput(e);
}

void KeyUp(int vk) {
    TInputEvent e;
    e.Kind = TKind::KeyUp;
    e.Key = vk;
    Headless().QueueInput(e);
}

void Key(int vk) {
    KeyDown(vk);
    KeyUp(vk);
}

void TypeText(const std::string& s) {
    // UTF-8 to code points; a malformed byte stands for U+FFFD.
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        // Classifies the lead byte: under 0x80 is one byte, 110xxxxx two, 1110xxxx three, 11110xxx
        // four; a continuation byte or 0xF8 and above gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // An invalid lead byte or a sequence cut off by the end of the string yields U+FFFD and
        // consumes one byte.
        if (n == 0 || i + n > s.size()) {
            ++i;
        } else {
            // 0x7F >> n keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for
            // 4. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            cp = n == 1 ? c : char32_t(c & (0x7F >> n));
            bool ok = true;
            for (size_t k = 1; k < n; ++k) {
                unsigned char cc = static_cast<unsigned char>(s[i + k]);
                if ((cc & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (cc & 0x3F);
            }
            // On a bad continuation only the lead byte is consumed, so the next byte is read again
            // as a new lead.
            if (!ok) {
                cp = 0xFFFD;
                n = 1;
            }
            i += n;
        }
        TInputEvent e;
        e.Kind = TKind::Char;
        e.Char = cp;
        Headless().QueueInput(e);
    }
}

int ProcessMessages(int limit) {
    int n = 0;
    MSG m;
    for (;;) {
        while (n < limit && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // Returns without counting the quit; reposting it leaves it for the application's
                // own loop.
                PostQuitMessage(int(m.wParam)); // leave it for the application's loop
                return n;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
            ++n;
        }
        // A queued pause: let its time pass (timers fire on the way), then read on. Only the
        // headless backend queues pauses; tests of a real backend pump through here too, and
        // must keep the backend they installed.
        auto* h = dynamic_cast<THeadlessBackend*>(&Backend());
        uint64_t wait = h ? h->PendingWait() : 0;
        if (n >= limit || !wait) return n;
        // Waits until the end of the pause or the next timer due, whichever comes first, so timers
        // are handled at their own times. For example, at 1000 with a pause of 500 and a timer due
        // at 1200, it waits 200, handles the timer, then spends the remaining 300.
        uint64_t next = h->Now() + wait;
        for (const detail::TTimer& t : detail::Sys().Timers)
            if (t.Due > h->Now()) next = std::min(next, t.Due);
        // The wait is clamped to fit the 32-bit timeout.
        h->WaitForInput(uint32_t(std::min<uint64_t>(next - h->Now(), UINT32_MAX)));
    }
}

void Wait(uint64_t ms) {
    // The pause takes effect only when ProcessMessages reaches it in the queue.
    Headless().QueueWait(ms);
}

void AdvanceTime(uint64_t ms) {
    THeadlessBackend& h = Headless();
    uint64_t end = h.Now() + ms;
    ProcessMessages();
    // Each pass jumps the clock to the next timer due before end, or to end itself, and processes
    // messages there. Timers set by handlers are therefore seen on the next pass. For example, a
    // 30 ms timer over 100 ms stops at 30, 60, 90, then 100.
    for (;;) {
        // The next due time still ahead (timers already due were just processed).
        uint64_t next = end;
        for (const detail::TTimer& t : detail::Sys().Timers)
            if (t.Due > h.Now()) next = std::min(next, t.Due);
        h.SetNow(next);
        ProcessMessages();
        if (next >= end) break;
    }
}

namespace {

// A straight-alpha pixel over what lies below: MergeColor32, with the cases of a desktop
// capture (clear, opaque, an opaque destination) taken first.
inline gfx::TColor32 Over(gfx::TColor32 src, gfx::TColor32 dst) {
    // Transparent source keeps the destination, opaque source replaces it, and an opaque
    // destination needs only MergeCoverage; only the rest takes the general MergeColor32.
    const unsigned sa = gfx::AlphaComponent(src);
    if (sa == 0) return dst;
    if (sa == 255) return src;
    const unsigned da = gfx::AlphaComponent(dst);
    if (da == 255) return gfx::MergeCoverage(src, sa, dst);
    return gfx::MergeColor32(src, dst);
}

// Over for a row: D[i] = Over(S[i], D[i]). Four pixels at a time where all four destination
// pixels are opaque, as on a desktop nearly all are: then the result is
// (s a + d (255 - a) + 128) / 255 rounded as MergeCoverage rounds, alpha 255, which gives s for
// a = 255 and d for a = 0 as well.
void OverRow(gfx::TColor32* D, const gfx::TColor32* S, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphas = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i k255 = _mm_set1_epi16(255), k128 = _mm_set1_epi16(128);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D + i));
        // Compares each pixel's alpha byte with 255; a full 0xFFFF mask means all four are opaque,
        // otherwise these four go through Over one by one.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, alphas), alphas)) != 0xFFFF) {
            for (int k = i; k < i + 4; ++k)
                D[k] = Over(S[k], D[k]);
            continue;
        }
        // Each pixel's alpha in the four 16-bit lanes of its channels.
        const __m128i a32 = _mm_srli_epi32(sv, 24);
        const __m128i a2 = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
        const auto half = [&](__m128i a16, __m128i s16, __m128i d16) {
            const __m128i x =
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a16),
                                            _mm_mullo_epi16(d16, _mm_sub_epi16(k255, a16))),
                              k128);
            // At most 255*255 + 128 = 65153, so x fits 16 bits. (x + (x >> 8)) >> 8 divides by 255
            // with rounding. For example, s = 200, d = 100, a = 128 gives 38428, then 150.
            return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
        };
        const __m128i lo = half(_mm_unpacklo_epi32(a2, a2), _mm_unpacklo_epi8(sv, zero),
                                _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = half(_mm_unpackhi_epi32(a2, a2), _mm_unpackhi_epi8(sv, zero),
                                _mm_unpackhi_epi8(dv, zero));
        // The alpha lane is computed like the colour lanes, but it is forced back to 255 because
        // the destination was opaque.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), alphas));
    }
#endif
    for (; i < n; ++i)
        D[i] = Over(S[i], D[i]);
}

// Half-open spans of a row, sorted and disjoint.
using TSpans = std::vector<std::pair<int, int>>;

// The parts of [a, b) outside `covered`.
void Uncovered(int a, int b, const TSpans& covered, TSpans& out) {
    out.clear();
    for (const auto& [c0, c1] : covered) {
        // covered must be sorted and disjoint. For example, [0, 10) against {[2, 4), [6, 8)} gives
        // [0, 2), [4, 6), [8, 10).
        if (c1 <= a) continue;
        if (c0 >= b) break;
        if (c0 > a) out.emplace_back(a, c0);
        a = std::max(a, c1);
        if (a >= b) return;
    }
    if (a < b) out.emplace_back(a, b);
}

void Cover(int a, int b, TSpans& covered) {
    TSpans merged;
    merged.reserve(covered.size() + 1);
    bool placed = false;
    for (const auto& span : covered) {
        // Strict comparisons make touching spans merge too: {[0, 2), [5, 7)} plus [2, 5) becomes
        // {[0, 7)}, which keeps the list sorted and disjoint.
        if (span.second < a) {
            merged.push_back(span);
        } else if (span.first > b) {
            if (!placed) merged.emplace_back(a, b), placed = true;
            merged.push_back(span);
        } else {
            a = std::min(a, span.first);
            b = std::max(b, span.second);
        }
    }
    if (!placed) merged.emplace_back(a, b);
    covered.swap(merged);
}

} // namespace

void CaptureDesktop(gfx::TBitmap32& out) {
    RECT virt =
        gfx::Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    out.SetSize(virt.Width(), virt.Height());
    const gfx::TColor32 background = gfx::Color32(gfx::clBackground);

    // The windows on screen from the top of the z-order down, each with its rectangle on the
    // capture. Row by row, a window is composed only where no opaque window above it hides
    // it, and the background only where no opaque window does: what an opaque pixel hides
    // cannot change the result.
    struct TLayer {
        detail::TWindow* W;
        RECT Window; // on the capture
        RECT Shown;  // the part inside the capture
    };
    std::vector<TLayer> layers;
    // Walked from the top of the z-order down, so layers[0] is frontmost.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        detail::TWindow* w = detail::Win(h);
        if (!w || !IsWindowVisible(h) || w->IsChild() || w->Minimized()) continue;
        // A layered window whose layer mode is still None is not drawn.
        if ((w->ExStyle & WS_EX_LAYERED) && w->LayerMode == detail::TLayerMode::None) continue;
        RECT wr;
        GetWindowRect(h, &wr);
        wr.Offset(-virt.Left, -virt.Top);
        RECT shown;
        if (!gfx::IntersectRect(shown, wr, out.BoundsRect())) continue;
        layers.push_back({w, wr, shown});
    }

    // Wide enough for any span of a row.
    std::vector<gfx::TColor32> scratch(size_t(std::max(out.Width(), 0)));
    std::vector<TSpans> todo(layers.size());
    TSpans covered, spans;
    for (int y = 0; y < out.Height(); ++y) {
        covered.clear();
        for (size_t i = 0; i < layers.size(); ++i) {
            const TLayer& l = layers[i];
            todo[i].clear();
            if (y < l.Shown.Top || y >= l.Shown.Bottom) continue;
            // This layer's visible part of the row is whatever the opaque layers above it leave.
            Uncovered(l.Shown.Left, l.Shown.Right, covered, todo[i]);
            // A fully hidden opaque layer adds nothing new to covered, so it is not merged.
            if (!todo[i].empty() && detail::ComposedOpaque(*l.W))
                Cover(l.Shown.Left, l.Shown.Right, covered);
        }
        gfx::TColor32* row = out.ScanLine(y);
        Uncovered(0, out.Width(), covered, spans);
        for (const auto& [a, b] : spans)
            std::fill(row + a, row + b, background);
        // Composed back to front so that translucent layers blend over what lies beneath them.
        for (size_t i = layers.size(); i-- > 0;) {
            const TLayer& l = layers[i];
            for (const auto& [a, b] : todo[i]) {
                // An opaque window's pixels replace what is below: composed in place.
                const int wy = y - l.Window.Top, x0 = a - l.Window.Left, x1 = b - l.Window.Left;
                if (detail::ComposedOpaque(*l.W)) {
                    detail::ComposedRow(*l.W, wy, x0, x1, row + a);
                } else if (const gfx::TColor32* given =
                               detail::ComposedRowAsGiven(*l.W, wy, x0, x1)) {
                    OverRow(row + a, given, b - a);
                } else {
                    detail::ComposedRow(*l.W, wy, x0, x1, scratch.data());
                    OverRow(row + a, scratch.data(), b - a);
                }
            }
        }
    }
    // The bitmap is told once that its pixels changed, after every row is written.
    out.Changed();
}

void CaptureWindow(HWND hwnd, gfx::TBitmap32& out) {
    RECT wr;
    // Emptied first, so an unknown window leaves a 0x0 image.
    out.SetSize(0, 0);
    if (!GetWindowRect(hwnd, &wr)) return;
    gfx::TBitmap32 desk;
    CaptureDesktop(desk);
    out.SetSize(wr.Width(), wr.Height());
    int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The window's screen rectangle is moved into capture coordinates. The source and destination
    // are the same size, so nothing is scaled.
    gfx::StretchCopy(out, out.BoundsRect(), desk,
                     gfx::Bounds(wr.Left - vx, wr.Top - vy, wr.Width(), wr.Height()));
}

void SaveCapture(const gfx::TBitmap32& image, const std::filesystem::path& file) {
    gfx::TPngImage png;
    png.SetSize(uint32_t(image.Width()), uint32_t(image.Height()));
    png.ColorType = gfx::TPngColorType::RGBAlpha;
    // Width * Height pixels are copied from Bits in one run.
    std::copy(image.Bits(), image.Bits() + size_t(image.Width()) * size_t(image.Height()),
              png.Pixels().begin());
    png.SaveToFile(file);
}

} // namespace testing
} // namespace win
