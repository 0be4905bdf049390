/*
 * Builds the window system's own picture of the desktop and checks the X server's screen against
 * it. ComposeDesktop merges every visible window's composed image, bottom to top, and marks the
 * pixels an opaque window pixel covers. ScreenAgrees reads the screen within a rectangle and
 * compares only those marked pixels, per colour channel.
 */
#include "tests/sdl/SdlTestUtil.h"

#include <cstdio>
#include <cstdlib>

namespace sdltest {

using namespace win;

// For example, 0xFF2080C0 gives "$FF2080C0".
std::string Hex(gfx::TColor32 c) {
    char s[16];
    std::snprintf(s, sizeof s, "$%08X", unsigned(c));
    return s;
}

void ComposeDesktop(gfx::TBitmap32& image, std::vector<bool>& known) {
    const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    image.SetSize(w, h);
    image.Clear(0);
    known.assign(size_t(w) * size_t(h), false);
    std::vector<HWND> order;
    // The walk runs from the top window down, so inserting at the front puts the bottom window
    // first and the topmost is merged last.
    for (HWND t = GetTopWindow(nullptr); t; t = GetWindow(t, GW_HWNDNEXT))
        order.insert(order.begin(), t);
    gfx::TBitmap32 win;
    for (HWND t : order) {
        RECT r;
        if (!IsWindowVisible(t) || !ComposeWindowImage(t, win) || !GetWindowRect(t, &r)) continue;
        for (int y = 0; y < win.Height(); ++y)
            for (int x = 0; x < win.Width(); ++x) {
                const int dx = r.Left + x, dy = r.Top + y;
                if (dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
                const gfx::TColor32 p = win.Pixel(x, y);
                image.SetPixel(dx, dy, gfx::MergeColor32(p, image.Pixel(dx, dy)));
                // A translucent pixel over the black clear colour would depend on the real desktop
                // below, so only opaque ones count as known.
                if ((p >> 24) == 255) known[size_t(dy) * size_t(w) + size_t(dx)] = true;
            }
    }
}

bool ScreenAgrees(TXServer& x, const RECT& rect, int tolerance, std::string& why) {
    gfx::TBitmap32 desk, actual;
    std::vector<bool> known;
    ComposeDesktop(desk, known);
    if (!x.ReadScreen(rect, actual)) {
        why = "the screen could not be read";
        return false;
    }
    int bad = 0, checked = 0;
    for (int y = 0; y < rect.Height(); ++y)
        for (int xx = 0; xx < rect.Width(); ++xx) {
            const int dx = rect.Left + xx, dy = rect.Top + y;
            if (dx < 0 || dy < 0 || dx >= desk.Width() || dy >= desk.Height() ||
                !known[size_t(dy) * size_t(desk.Width()) + size_t(dx)])
                continue;
            ++checked;
            // The alpha channel is forced opaque and never compared; only the three colour
            // channels are.
            const gfx::TColor32 e = desk.Pixel(dx, dy) | 0xFF000000u, a = actual.Pixel(xx, y);
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((e >> s) & 0xFF) - int((a >> s) & 0xFF)) > tolerance) {
                    // Only the first difference is described, but every differing pixel is
                    // counted.
                    if (!bad++)
                        why = "first at (" + std::to_string(xx) + ", " + std::to_string(y) +
                              "): expected " + Hex(e) + ", screen " + Hex(a);
                    // One failing channel is enough, so a pixel counts once however many channels
                    // differ.
                    break;
                }
        }
    // A rectangle with no known pixel fails instead of passing on nothing.
    if (checked == 0) why = "no pixel of a window to compare";
    if (bad) why = std::to_string(bad) + " pixels differ; " + why;
    return bad == 0 && checked > 0;
}

} // namespace sdltest
