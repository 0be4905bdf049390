// Painting, device contexts, regions, layered windows and desktop captures.
#include "WinTestUtil.h"

#include "platform/gfx/PngImage.h"
#include "platform/win/Internal.h"
#include "support/TestUtil.h"

using namespace win;
using namespace wintest;
namespace wt = win::testing;
using Strings = std::vector<std::string>;
using testing_support::Hex;

namespace {

// 32-bit colours with alpha in the top byte; these three are fully opaque.
constexpr gfx::TColor32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// A translucent colour over an opaque one, as the screen shows it.
gfx::TColor32 Over(gfx::TColor32 src, gfx::TColor32 dst) {
    // Blends src over dst and forces alpha to 255, because the desktop capture is opaque. For
    // example, 0x80FF0000 over kBlue gives 0xFF80007F, the value a later test checks.
    return gfx::SetAlpha(gfx::BlendColor32(src, dst), 255);
}

// Captures the whole desktop on every call; tests use it to read single pixels.
gfx::TColor32 DesktopPixel(int x, int y) {
    gfx::TBitmap32 d;
    wt::CaptureDesktop(d);
    return d.Pixel(x, y);
}

// Fills a window's whole client area through a client DC.
void FillClient(HWND h, COLORREF c) {
    // Draws outside WM_PAINT through GetDC, so the fill is still subject to the DC's clipping:
    // children, siblings and the window region. The tests below rely on that. The brush is deleted
    // and the DC released before returning.
    HDC dc = GetDC(h);
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(h, dc);
}

// Windows of this test paint their client in the colour stored in their user data.
bool PaintUserColour(HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
    // Takes the fill colour as a COLORREF from GWL_USERDATA. BeginPaint and EndPaint validate the
    // update region, and returning true with r = 0 marks WM_PAINT as handled.
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLong(h, GWL_USERDATA)));
    FillRect(dc, &c, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    r = 0;
    return true;
}

} // namespace

class Painting : public TWinTest {};

TEST_F(Painting, PaintFramesEraseAndClipsToTheUpdateRegion) {
    HWND h = MakeWindow(10, 10, 100, 80, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    gLog.clear();
    wt::ProcessMessages();
    // Names filters the log to these messages, so the check asserts the first paint's order:
    // WM_PAINT, then WM_NCPAINT inside it, then WM_ERASEBKGND.
    EXPECT_EQ(Names(h, {"WM_PAINT", "WM_NCPAINT", "WM_ERASEBKGND"}),
              (Strings{"WM_PAINT", "WM_NCPAINT", "WM_ERASEBKGND"}));
    // Class background in the client, the frame colour at the edge.
    EXPECT_EQ(Hex(DesktopPixel(60, 60)), Hex(gfx::Color32(gfx::clWindow)));
    // The window's outer corner at (10, 10) shows the frame colour; the test expects the border at
    // x = 12 and the caption at y = 20.
    EXPECT_EQ(Hex(DesktopPixel(10, 10)), Hex(gfx::Color32(gfx::clWindowFrame)));
    EXPECT_EQ(Hex(DesktopPixel(12, 50)), Hex(gfx::Color32(gfx::clActiveBorder)));
    EXPECT_EQ(Hex(DesktopPixel(50, 20)), Hex(gfx::Color32(gfx::clActiveCaption)));

    // Only the invalid part is painted; erasing is reported in the PAINTSTRUCT.
    SetWindowLong(h, GWL_USERDATA, LONG_PTR(gfx::WinColor(kRed)));
    BOOL erased = -1;
    // The handler declines to erase, so BeginPaint reports fErase = 1 with rcPaint equal to the 10
    // by 10 part only. After EndPaint it calls PaintUserColour, which then sees an already
    // validated region.
    gHandler = [&erased](HWND w, UINT m, WPARAM wp, LPARAM l, LRESULT& r) {
        if (m == WM_ERASEBKGND) {
            r = 0; // leave erasing to the painter
            return true;
        }
        if (m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        erased = ps.fErase;
        EXPECT_EQ(ps.rcPaint, gfx::Rect(0, 0, 10, 10));
        EndPaint(w, &ps);
        return PaintUserColour(w, m, wp, l, r) || true;
    };
    RECT part = gfx::Rect(0, 0, 10, 10);
    InvalidateRect(h, &part, true);
    gLog.clear();
    wt::ProcessMessages();
    EXPECT_EQ(erased, 1);
    // Invalidating part of the client does not send WM_NCPAINT; the frame is not repainted.
    EXPECT_TRUE(Names(h, {"WM_NCPAINT"}).empty());
}

TEST_F(Painting, UpdateRegionIsTheUnionAndBeginPaintClipsToIt) {
    HWND h = MakeWindow(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
    wt::ProcessMessages();
    FillClient(h, gfx::WinColor(kBlue));
    SetWindowLong(h, GWL_USERDATA, LONG_PTR(gfx::WinColor(kRed)));
    gHandler = PaintUserColour;
    // The two rectangles are disjoint. GetUpdateRect reports their bounding box (0, 0, 30, 25),
    // but painting covers only the two rectangles themselves.
    RECT a = gfx::Rect(0, 0, 5, 5), b = gfx::Rect(20, 20, 30, 25);
    InvalidateRect(h, &a, false);
    InvalidateRect(h, &b, false);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(h, &u, false));
    EXPECT_EQ(u, gfx::Rect(0, 0, 30, 25));
    // UpdateWindow sends WM_PAINT directly, so the region is already empty on return without
    // pumping the queue.
    UpdateWindow(h); // paints now, not through the queue
    EXPECT_FALSE(GetUpdateRect(h, &u, false));
    // (10, 10) lies inside the bounding box but outside both rectangles, so it stays blue. (5, 5)
    // and (29, 25) sit on the excluded right or bottom edges.
    struct TCase {
        int x, y;
        gfx::TColor32 c;
    } cases[] = {{0, 0, kRed},    {4, 4, kRed},   {5, 5, kBlue},
                 {10, 10, kBlue}, {25, 22, kRed}, {29, 25, kBlue}};
    for (const TCase& c : cases)
        EXPECT_EQ(Hex(DesktopPixel(c.x, c.y)), Hex(c.c)) << c.x << "," << c.y;
}

TEST_F(Painting, ClipChildrenAndClipSiblings) {
    // The child covers (10, 10)-(30, 30). The parent's fill runs last, so only WS_CLIPCHILDREN
    // keeps the child's blue at (15, 15). (5, 5) is parent-only and is red either way.
    for (DWORD clip : {DWORD(0), WS_CLIPCHILDREN}) {
        wt::ResetDesktop();
        HWND p = MakeWindow(0, 0, 60, 60, WS_POPUP | WS_VISIBLE | clip);
        HWND c = MakeWindow(10, 10, 20, 20, WS_CHILD | WS_VISIBLE, 0, kLog, p);
        wt::ProcessMessages();
        FillClient(c, gfx::WinColor(kBlue));
        FillClient(p, gfx::WinColor(kRed));
        EXPECT_EQ(Hex(DesktopPixel(15, 15)), Hex(clip ? kBlue : kRed));
        EXPECT_EQ(Hex(DesktopPixel(5, 5)), Hex(kRed));
    }
    for (DWORD clip : {DWORD(0), WS_CLIPSIBLINGS}) {
        wt::ResetDesktop();
        HWND p = MakeWindow(0, 0, 60, 60, WS_POPUP | WS_VISIBLE);
        // low and high overlap in (20, 20)-(30, 30). low is filled after high, so without
        // WS_CLIPSIBLINGS its red covers high's blue at (25, 25).
        HWND low = MakeWindow(0, 0, 30, 30, WS_CHILD | WS_VISIBLE | clip, 0, kLog, p);
        HWND high = MakeWindow(20, 20, 30, 30, WS_CHILD | WS_VISIBLE | clip, 0, kLog, p);
        // GW_CHILD returns the topmost child, which the test expects to be the one created last.
        ASSERT_EQ(GetWindow(p, GW_CHILD), high); // the newer child is on top
        wt::ProcessMessages();
        FillClient(high, gfx::WinColor(kBlue));
        FillClient(low, gfx::WinColor(kRed));
        EXPECT_EQ(Hex(DesktopPixel(25, 25)), Hex(clip ? kBlue : kRed));
        (void)low;
    }
}

TEST_F(Painting, DeviceContextOriginClipSaveAndRestore) {
    HWND h = MakeWindow(0, 0, 40, 40, WS_POPUP | WS_VISIBLE);
    wt::ProcessMessages();
    FillClient(h, gfx::WinColor(kBlue));
    HDC dc = GetDC(h);
    HBRUSH red = CreateSolidBrush(gfx::WinColor(kRed));
    // SaveDC returns a level, and RestoreDC with that level brings back the state from before the
    // origin and clip changes.
    int saved = SaveDC(dc);
    SetViewportOrgEx(dc, 10, 10, nullptr);
    // With the viewport origin at (10, 10), the clip box is reported in logical units as (0, 0, 5,
    // 5). The huge FillRect below therefore reaches only window pixels 10 to 14.
    IntersectClipRect(dc, 0, 0, 5, 5); // logical: (10, 10)-(15, 15) on the window
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, gfx::Rect(0, 0, 5, 5));
    RECT all = gfx::Rect(-100, -100, 100, 100);
    FillRect(dc, &all, red);
    EXPECT_TRUE(RestoreDC(dc, saved));
    EXPECT_FALSE(RestoreDC(dc, saved)); // used up
    RECT corner = gfx::Rect(30, 30, 35, 35);
    FillRect(dc, &corner, red); // no clip, no origin any more
    DeleteObject(red);
    ReleaseDC(h, dc);
    // 9 and 15 lie just outside the clipped square. (32, 32) comes from the corner fill drawn
    // after restore, which uses no origin.
    struct TCase {
        int x, y;
        gfx::TColor32 c;
    } cases[] = {{9, 9, kBlue}, {10, 10, kRed}, {14, 14, kRed}, {15, 15, kBlue}, {32, 32, kRed}};
    for (const TCase& c : cases)
        EXPECT_EQ(Hex(DesktopPixel(c.x, c.y)), Hex(c.c)) << c.x << "," << c.y;
    // A DC already released cannot be released again (result 0), and drawing through it fails.
    EXPECT_EQ(ReleaseDC(h, dc), 0); // a released DC is gone
    EXPECT_EQ(FillRect(dc, &corner, GetSysColorBrush(COLOR_WINDOW)), 0);
}

TEST_F(Painting, BitBltBetweenBitmapsAndWindows) {
    HWND h = MakeWindow(0, 0, 20, 20, WS_POPUP | WS_VISIBLE);
    wt::ProcessMessages();
    gfx::TBitmap32 src(4, 4);
    src.Clear(0x80112233);
    src.SetPixel(0, 0, kGreen);
    HDC mem = CreateBitmapDC(&src);
    HDC dc = GetDC(h);
    EXPECT_TRUE(BitBlt(dc, 5, 5, 4, 4, mem, 0, 0, SRCCOPY));
    // Any raster operation other than SRCCOPY is refused.
    EXPECT_FALSE(BitBlt(dc, 5, 5, 4, 4, mem, 0, 0, 0x00EE0086)); // only plain copies
    gfx::TBitmap32 back(3, 3);
    HDC mem2 = CreateBitmapDC(&back);
    // Reads the window back from (4, 4), so back(1, 1) is window (5, 5), which holds green, and
    // back(2, 2) is window (6, 6).
    EXPECT_TRUE(BitBlt(mem2, 0, 0, 3, 3, dc, 4, 4, SRCCOPY));
    ReleaseDC(h, dc);
    EXPECT_EQ(WindowFromDC(mem2), nullptr);
    DeleteDC(mem);
    DeleteDC(mem2);
    EXPECT_EQ(Hex(DesktopPixel(5, 5)), Hex(kGreen));
    // The window surface holds 0x80112233, but the desktop shows an ordinary window opaque; the
    // read-back bitmap keeps the alpha of 0x80.
    EXPECT_EQ(Hex(DesktopPixel(6, 6)), Hex(0xFF112233)); // an ordinary window shows opaque
    EXPECT_EQ(Hex(back.Pixel(1, 1)), Hex(kGreen));
    EXPECT_EQ(Hex(back.Pixel(2, 2)), Hex(0x80112233)); // the surface keeps what was copied
}

class Regions : public TWinTest {};

TEST_F(Regions, RoundRectPixelRule) {
    // (0, 0, W + 1, H + 1) with a 4 by 4 ellipse covers W by H pixels less one at each corner.
    TRegion r = TRegion::RoundRect(0, 0, 7, 6, 4, 4);
    // Draws the region as a grid. Rows 0 to 4 and columns 0 to 5 are the 6 by 5 pixels of (0, 0,
    // 7, 6), and the last row and column are outside.
    std::string rows;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x)
            rows += r.Contains({x, y}) ? '#' : '.';
        rows += '\n';
    }
    EXPECT_EQ(rows, ".####..\n"
                    "######.\n"
                    "######.\n"
                    "######.\n"
                    ".####..\n"
                    ".......\n");
    // Larger ellipses cut deeper; zero-sized ones cut nothing.
    TRegion big = TRegion::RoundRect(0, 0, 11, 11, 10, 10);
    // With a 10 by 10 ellipse, (1, 0) and (0, 1) are cut but (3, 0) on the top edge is kept.
    EXPECT_FALSE(big.Contains({1, 0}));
    EXPECT_FALSE(big.Contains({0, 1}));
    EXPECT_TRUE(big.Contains({3, 0}));
    EXPECT_TRUE(big.Contains({5, 5}));
    // A zero ellipse gives the plain rectangle one pixel smaller on each far side. (0, 0, 1, 1)
    // covers no pixels, so it is empty whatever the ellipse.
    EXPECT_EQ(TRegion::RoundRect(0, 0, 5, 5, 0, 0), TRegion(gfx::Rect(0, 0, 4, 4)));
    EXPECT_TRUE(TRegion::RoundRect(0, 0, 1, 1, 4, 4).IsEmpty());
}

TEST_F(Regions, CombineModes) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // d only receives results; CombineRgn overwrites it for every case.
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    // a is (0, 0)-(10, 10) and b is (5, 5)-(15, 15). Only AND yields a single rectangle, their 5
    // by 5 overlap, reported as SIMPLEREGION; the other modes need several rectangles and report
    // COMPLEXREGION.
    struct TCase {
        int mode;
        int kind;
        POINT in, out;
    } cases[] = {{RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},
                 {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
                 {RGN_DIFF, COMPLEXREGION, {2, 2}, {7, 7}},
                 {RGN_XOR, COMPLEXREGION, {12, 12}, {7, 7}}};
    for (const TCase& c : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
        EXPECT_TRUE(PtInRegion(d, c.in.X, c.in.Y)) << c.mode;
        EXPECT_FALSE(PtInRegion(d, c.out.X, c.out.Y)) << c.mode;
    }
    // A union of pieces equals the plain rectangle it covers.
    HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
    // The two halves meet at x = 5, so their union compares equal to a by content.
    CombineRgn(d, left, right, RGN_OR);
    EXPECT_TRUE(EqualRgn(d, a));
    // A null source region makes the combine fail with RGN_ERROR.
    EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), RGN_ERROR);
    for (HRGN r : {a, b, d, left, right})
        EXPECT_TRUE(DeleteObject(r));
    // A deleted region handle is gone: deleting it again fails and point tests report false.
    EXPECT_FALSE(DeleteObject(a));
    EXPECT_FALSE(PtInRegion(a, 1, 1));
}

TEST_F(Regions, WindowRegionClipsShowingAndHitTesting) {
    gHandler = PaintUserColour;
    HWND back = MakeWindow(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
    HWND h = MakeWindow(0, 0, 20, 20, WS_POPUP | WS_VISIBLE);
    SetWindowLong(back, GWL_USERDATA, LONG_PTR(gfx::WinColor(kBlue)));
    SetWindowLong(h, GWL_USERDATA, LONG_PTR(gfx::WinColor(kRed)));
    wt::ProcessMessages();
    // Covers 20 by 20 pixels less the corner pixels, so (0, 0) and (19, 19) fall outside and (1,
    // 0) inside.
    HRGN rgn = CreateRoundRectRgn(0, 0, 21, 21, 4, 4);
    EXPECT_EQ(SetWindowRgn(h, rgn, true), 1);
    // After SetWindowRgn accepts the handle, the caller can no longer delete it.
    EXPECT_FALSE(DeleteObject(rgn)); // the window owns it now
    wt::ProcessMessages();
    EXPECT_EQ(Hex(DesktopPixel(0, 0)), Hex(kBlue));
    EXPECT_EQ(Hex(DesktopPixel(1, 0)), Hex(kRed));
    EXPECT_EQ(Hex(DesktopPixel(19, 19)), Hex(kBlue));
    EXPECT_EQ(WindowFromPoint({0, 0}), back);
    EXPECT_EQ(WindowFromPoint({1, 1}), h);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies the window's region into an existing region and returns its kind.
    EXPECT_EQ(GetWindowRgn(h, copy), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(copy, 0, 0));
    // Painting through a DC stays inside the region.
    FillClient(h, gfx::WinColor(kGreen));
    EXPECT_EQ(Hex(DesktopPixel(0, 0)), Hex(kBlue));
    EXPECT_EQ(Hex(DesktopPixel(1, 0)), Hex(kGreen));
    // With the region removed, the corner pixel belongs to h again, and GetWindowRgn reports
    // RGN_ERROR.
    SetWindowRgn(h, nullptr, true);
    EXPECT_EQ(WindowFromPoint({0, 0}), h);
    EXPECT_EQ(GetWindowRgn(h, copy), RGN_ERROR);
    DeleteObject(copy);
}

class Layered : public TWinTest {};

TEST_F(Layered, HalfAlphaOverAnotherWindowComposes) {
    HWND back = MakeWindow(0, 0, 40, 40, WS_POPUP | WS_VISIBLE);
    wt::ProcessMessages();
    FillClient(back, gfx::WinColor(kBlue));
    // A layered window shows nothing and takes no clicks until content is given to it.
    HWND layer = MakeWindow(10, 10, 10, 10, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    // Never updated: shows nothing and takes no clicks.
    EXPECT_EQ(Hex(DesktopPixel(12, 12)), Hex(kBlue));
    EXPECT_EQ(WindowFromPoint({12, 12}), back);

    // Window pixel (x, y) is content pixel (x - 10, y - 10). Desktop (12, 12) is in the opaque
    // left half, (17, 12) in the right half, and (10, 10) is the transparent pixel.
    gfx::TBitmap32 content(10, 10);
    content.Clear(0xFFFF0000);                  // opaque red ...
    content.FillRect(5, 0, 10, 10, 0x80FF0000); // ... right half at alpha 128
    content.SetPixel(0, 0, 0x00FF0000);         // and one fully transparent pixel
    HDC mem = CreateBitmapDC(&content);
    // The constant alpha of 128 scales each pixel's own alpha.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    POINT pos{10, 10}, size{10, 10}, src{0, 0};
    ASSERT_TRUE(
        UpdateLayeredWindow(layer, nullptr, &pos, &size, mem, &src, gfx::clNone, &bf, ULW_ALPHA));
    DeleteDC(mem);
    // Constant alpha 128 over the left half; 128 * 128 / 255 = 64 over the right half.
    EXPECT_EQ(Hex(DesktopPixel(12, 12)), Hex(Over(0x80FF0000, kBlue)));
    // Desktop (10, 10) has alpha 0 after scaling, so blue shows through; 557 gives the 554 result
    // as a number.
    EXPECT_EQ(Hex(DesktopPixel(17, 12)), Hex(Over(0x40FF0000, kBlue)));
    EXPECT_EQ(Hex(DesktopPixel(10, 10)), Hex(kBlue));
    EXPECT_EQ(Hex(DesktopPixel(12, 12)), Hex(0xFF80007F));
    // Alpha-0 pixels let the point through; others belong to the layered window.
    EXPECT_EQ(WindowFromPoint({10, 10}), back);
    // Hit testing follows the composed alpha: the alpha 0 pixel passes to back, and any other
    // pixel hits the layer.
    EXPECT_EQ(WindowFromPoint({17, 12}), layer);
    // Click-through windows are skipped everywhere.
    SetWindowLong(layer, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TRANSPARENT);
    // With WS_EX_TRANSPARENT even the visible pixel at (17, 12) hits back.
    EXPECT_EQ(WindowFromPoint({17, 12}), back);

    gfx::TBitmap32 shot;
    // The capture is window-sized, and its pixel (2, 2) is desktop (12, 12) with the same composed
    // colour.
    wt::CaptureWindow(layer, shot);
    EXPECT_EQ(shot.Width(), 10); // click-through changes input only, not what shows
    EXPECT_EQ(Hex(shot.Pixel(2, 2)), Hex(0xFF80007F));
    // Leaving the layered state and coming back drops the content until the next update.
    SetWindowLong(layer, GWL_EXSTYLE, 0);
    SetWindowLong(layer, GWL_EXSTYLE, WS_EX_LAYERED);
    EXPECT_EQ(Hex(DesktopPixel(12, 12)), Hex(kBlue));
}

TEST_F(Layered, AttributesModeAndItsRules) {
    HWND back = MakeWindow(0, 0, 40, 40, WS_POPUP | WS_VISIBLE);
    wt::ProcessMessages();
    FillClient(back, gfx::WinColor(kBlue));
    HWND layer = MakeWindow(0, 0, 20, 20, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    SetWindowLong(layer, GWL_USERDATA, LONG_PTR(gfx::WinColor(kRed)));
    gHandler = PaintUserColour;
    // Attributes mode is entered with alpha 0: the painted red is not shown and clicks pass to
    // back. Alpha 255 then shows red and takes clicks.
    EXPECT_TRUE(SetLayeredWindowAttributes(layer, 0, 0, LWA_ALPHA));
    wt::ProcessMessages();
    EXPECT_EQ(Hex(DesktopPixel(5, 5)), Hex(kBlue));
    EXPECT_EQ(WindowFromPoint({5, 5}), back); // alpha 0: passes clicks
    SetLayeredWindowAttributes(layer, 0, 255, LWA_ALPHA);
    EXPECT_EQ(Hex(DesktopPixel(5, 5)), Hex(kRed));
    EXPECT_EQ(WindowFromPoint({5, 5}), layer);
    // The colour key makes matching pixels transparent.
    SetLayeredWindowAttributes(layer, gfx::WinColor(kRed), 255, LWA_COLORKEY);
    // The colour key equals the fill colour, so every client pixel is keyed out and blue shows.
    EXPECT_EQ(Hex(DesktopPixel(5, 5)), Hex(kBlue));
    // Once attributes are set, UpdateLayeredWindow is refused.
    gfx::TBitmap32 content(20, 20);
    HDC mem = CreateBitmapDC(&content);
    // Once attributes are in use, UpdateLayeredWindow fails.
    EXPECT_FALSE(UpdateLayeredWindow(layer, nullptr, nullptr, nullptr, mem, nullptr, 0, nullptr,
                                     ULW_OPAQUE));
    DeleteDC(mem);
    BYTE alpha = 0;
    DWORD flags = 0;
    // Each call replaces the attributes, so after the key call the flags are LWA_COLORKEY alone;
    // the stored alpha is 255 from that call.
    EXPECT_TRUE(GetLayeredWindowAttributes(layer, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(flags, LWA_COLORKEY);
}

TEST_F(Layered, DesktopCaptureSavesAsPng) {
    // The window starts at (2, 3), so desktop (0, 0) has no window and shows the background
    // colour.
    HWND h = MakeWindow(2, 3, 5, 4, WS_POPUP | WS_VISIBLE);
    wt::ProcessMessages();
    FillClient(h, gfx::WinColor(kRed));
    gfx::TBitmap32 shot;
    wt::CaptureWindow(h, shot);
    // The PNG round trip must keep the 5 by 4 size and the red first pixel.
    testing_support::TempDir dir;
    wt::SaveCapture(shot, dir / "window.png");
    gfx::TPngImage png;
    png.LoadFromFile(dir / "window.png");
    ASSERT_EQ(png.Width(), 5u);
    ASSERT_EQ(png.Height(), 4u);
    EXPECT_EQ(Hex(png.Pixels()[0]), Hex(kRed));
    gfx::TBitmap32 desk;
    wt::CaptureDesktop(desk);
    // Without a ResetDesktop call the desktop is 1920 pixels wide.
    EXPECT_EQ(desk.Width(), 1920);
    EXPECT_EQ(Hex(desk.Pixel(0, 0)), Hex(gfx::Color32(gfx::clBackground)));
    // Saving into a directory that does not exist throws EPngError.
    EXPECT_THROW(wt::SaveCapture(shot, dir / "missing" / "x.png"), gfx::EPngError);
}

// UpdateLayeredWindow takes the source rectangle one to one; where it leaves the source the
// window shows nothing. A later update of the same size (reusing the window's buffer) leaves
// nothing of the one before.
TEST_F(Layered, UpdateTakesTheSourceRectangleAndNothingOutsideIt) {
    HWND layer = MakeWindow(0, 0, 8, 6, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    // Red and green grow with x and y, so each pixel has its own colour and a shifted copy would
    // show up.
    gfx::TBitmap32 content(7, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x)
            content.SetPixel(x, y, gfx::Color32(uint8_t(40 * x), uint8_t(25 * y), 99, 255));
    HDC mem = CreateBitmapDC(&content);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Each offset places the 8 by 6 window partly or wholly outside the 7 by 9 source. For
    // example, from (-2, 5), window pixel (2, 0) is source (0, 5), while pixels 0 and 1 of that
    // row fall outside.
    const POINT kFrom[] = {{-2, 5}, {3, -4}, {0, 0}, {-20, 0}, {1, 2}};
    for (const POINT& from : kFrom) {
        POINT size{8, 6};
        ASSERT_TRUE(UpdateLayeredWindow(layer, nullptr, nullptr, &size, mem, &from, gfx::clNone,
                                        &bf, ULW_ALPHA));
        gfx::TBitmap32 shown;
        ASSERT_TRUE(ComposeWindowImage(layer, shown));
        // The expected value for every pixel comes from PixelS at the shifted coordinate,
        // including coordinates outside the bitmap.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(Hex(shown.Pixel(x, y)), Hex(content.PixelS(x + from.X, y + from.Y)))
                    << "from " << from.X << "," << from.Y << " at " << x << "," << y;
    }
    DeleteDC(mem);
}

// The desktop capture composes row by row and leaves out what opaque windows hide; it must
// give exactly the pixels of composing every window pixel by pixel over the background, from
// the bottom of the z-order up. The scene mixes opaque, regioned, hidden, off-screen and
// layered windows (alpha, colour key, attributes) that overlap one another.
TEST_F(Layered, DesktopCaptureIsThePixelByPixelComposition) {
    // Same as FillClient, but for any rectangle of the client.
    auto fill = [](HWND h, const RECT& r, COLORREF c) {
        HDC dc = GetDC(h);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(h, dc);
    };
    // Positions the window at (x, y) with the content's size and source origin (0, 0). key and
    // flags choose alpha, colour key or both.
    auto update = [](HWND h, int x, int y, const gfx::TBitmap32& content, DWORD flags,
                     uint8_t constAlpha, COLORREF key) {
        gfx::TBitmap32 copy;
        copy.Assign(content);
        HDC mem = CreateBitmapDC(&copy);
        BLENDFUNCTION bf{AC_SRC_OVER, 0, constAlpha, AC_SRC_ALPHA};
        POINT pos{x, y}, size{content.Width(), content.Height()}, src{0, 0};
        EXPECT_TRUE(UpdateLayeredWindow(h, nullptr, &pos, &size, mem, &src, key, &bf, flags));
        DeleteDC(mem);
    };
    // The alpha byte mixes x, y and seed with XOR, so a pattern has transparent, partial and
    // opaque pixels scattered through it.
    auto pattern = [](int w, int h, int seed) {
        auto b = std::make_unique<gfx::TBitmap32>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b->SetPixel(x, y,
                            gfx::Color32(uint8_t(x * 9 + seed), uint8_t(y * 13), uint8_t(seed * 7),
                                         uint8_t((x * 37) ^ (y * 11) ^ seed)));
        return b;
    };

    // The scene has windows crossing the left and top edges and the right and bottom edges, a
    // never-shown window, and several overlaps near (30, 20).
    HWND a = MakeWindow(-5, -3, 40, 30, WS_POPUP | WS_VISIBLE);
    HWND edge = MakeWindow(1910, 1075, 30, 30, WS_POPUP | WS_VISIBLE);
    HWND alpha = MakeWindow(10, 8, 30, 20, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    HWND shaped = MakeWindow(25, 15, 20, 20, WS_POPUP | WS_VISIBLE);
    HWND attrs = MakeWindow(30, 0, 15, 15, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    HWND keyed = MakeWindow(0, 20, 12, 12, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    HWND hidden = MakeWindow(5, 5, 50, 50, WS_POPUP);
    HWND top = MakeWindow(38, 22, 15, 15, WS_POPUP | WS_VISIBLE);
    HWND fade = MakeWindow(1890, 1060, 40, 40, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    wt::ProcessMessages();
    fill(a, gfx::Bounds(0, 0, 40, 30), gfx::WinColor(kBlue));
    fill(a, gfx::Bounds(7, 4, 9, 11), gfx::WinColor(kRed));
    fill(edge, gfx::Bounds(0, 0, 30, 30), gfx::WinColor(kGreen));
    fill(shaped, gfx::Bounds(0, 0, 20, 20), 0x00336699);
    fill(hidden, gfx::Bounds(0, 0, 50, 50), gfx::WinColor(kGreen));
    fill(top, gfx::Bounds(0, 0, 15, 15), 0x00102030);
    fill(top, gfx::Bounds(3, 3, 6, 9), 0x00A0B0C0);
    // The shaped window's region is (2, 3)-(15, 18) minus the column strip x = 6 to 8, which
    // leaves two pieces.
    HRGN rgn = CreateRectRgn(2, 3, 15, 18);
    HRGN cut = CreateRectRgn(6, 0, 9, 20);
    CombineRgn(rgn, rgn, cut, RGN_DIFF);
    DeleteObject(cut);
    SetWindowRgn(shaped, rgn, true);
    update(alpha, 10, 8, *pattern(30, 20, 1), ULW_ALPHA, 200, 0);
    auto keyContent = pattern(12, 12, 5);
    // The diagonal is 0xFF123456, whose COLORREF form is the key 0x00563412, so the diagonal
    // pixels are keyed out.
    for (int i = 0; i < 12; ++i)
        keyContent->SetPixel(i, i, 0xFF123456);
    update(keyed, 0, 20, *keyContent, ULW_COLORKEY, 255, 0x00563412);
    update(fade, 1890, 1060, *pattern(40, 40, 9), ULW_ALPHA, 255, 0);
    // attrs is painted red through WM_PAINT under alpha 150, then gets an inner square drawn
    // through a DC.
    SetWindowLong(attrs, GWL_USERDATA, LONG_PTR(gfx::WinColor(kRed)));
    gHandler = PaintUserColour;
    SetLayeredWindowAttributes(attrs, 0, 150, LWA_ALPHA);
    wt::ProcessMessages();
    fill(attrs, gfx::Bounds(4, 4, 8, 8), 0x00345678);

    // Round 0 checks the first scene. Round 1 checks it after two layered updates and after top is
    // hidden.
    for (int round = 0; round < 2; ++round) {
        gfx::TBitmap32 desk;
        wt::CaptureDesktop(desk);
        ASSERT_EQ(desk.Width(), 1920);
        ASSERT_EQ(desk.Height(), 1080);
        gfx::TBitmap32 expected(1920, 1080);
        expected.Clear(gfx::Color32(gfx::clBackground));
        // Collects top-level windows from the top of the z-order down; the reversed walk below
        // composes from the bottom up.
        std::vector<HWND> order;
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            order.push_back(h);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            // detail::Win and ComposedPixel give the reference colour of one window pixel. It must
            // equal the window's own image before being merged over what lies below.
            detail::TWindow* w = detail::Win(*it);
            gfx::TBitmap32 image;
            // Hidden windows and windows with no image add nothing.
            if (!IsWindowVisible(*it) || !ComposeWindowImage(*it, image)) continue;
            RECT r;
            GetWindowRect(*it, &r);
            for (int y = 0; y < r.Height(); ++y)
                for (int x = 0; x < r.Width(); ++x) {
                    const gfx::TColor32 c = detail::ComposedPixel(*w, x, y);
                    ASSERT_EQ(Hex(image.Pixel(x, y)), Hex(c))
                        << "window image at " << x << "," << y;
                    // Pixels off the 1920 by 1080 desktop are checked in the window image but not
                    // merged.
                    const int dx = r.Left + x, dy = r.Top + y;
                    if (dx < 0 || dy < 0 || dx >= 1920 || dy >= 1080) continue;
                    expected.SetPixel(dx, dy, gfx::MergeColor32(c, expected.Pixel(dx, dy)));
                }
        }
        // The first differing pixel fails the test with both colours shown.
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                if (desk.Pixel(x, y) != expected.Pixel(x, y))
                    FAIL() << "round " << round << " at " << x << "," << y << ": "
                           << Hex(desk.Pixel(x, y)) << " instead of " << Hex(expected.Pixel(x, y));
        // The next round: the layered windows take new content into the buffers they have,
        // and the one at the top is hidden.
        update(alpha, 10, 8, *pattern(30, 20, 3), ULW_ALPHA | ULW_COLORKEY, 90, 0x00000000);
        // Both layered windows keep their size, so each update refills the buffer it already has.
        update(fade, 1890, 1060, *pattern(40, 40, 4), ULW_ALPHA, 255, 0);
        ShowWindow(top, SW_HIDE);
        (void)hidden;
    }
}

class Desktop : public TWinTest {};

TEST_F(Desktop, MonitorsWorkAreasAndMaximiseOnTheWindowsMonitor) {
    wt::ResetDesktop({{gfx::Rect(0, 0, 800, 600), gfx::Rect(0, 0, 800, 570), true},
                      {gfx::Rect(800, 0, 1824, 768), gfx::Rect(800, 30, 1824, 768), false}});
    // Two monitors are set up: the primary is 800 by 600 with its work area ending at 570, and the
    // second spans x from 800 to 1824 with its work area starting at 30. The window at x = 900
    // lies on the second.
    HWND h = MakeWindow(900, 100, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONULL);
    MONITORINFO mi;
    ASSERT_TRUE(GetMonitorInfo(m, &mi));
    EXPECT_EQ(mi.rcWork, gfx::Rect(800, 30, 1824, 768));
    EXPECT_EQ(mi.dwFlags, 0u);
    EXPECT_EQ(MonitorFromPoint({5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint({5000, 10}, MONITOR_DEFAULTTONEAREST), m);
    EXPECT_NE(MonitorFromPoint({5000, 10}, MONITOR_DEFAULTTOPRIMARY), m);
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work, gfx::Rect(0, 0, 800, 570));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1824);
    int count = 0;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, RECT*, LPARAM p) {
            ++*reinterpret_cast<int*>(p);
            return true;
        },
        reinterpret_cast<LPARAM>(&count));
    EXPECT_EQ(count, 2);
    // The maximised rectangle is the second monitor's work area grown by 4 on every side: (800,
    // 30, 1824, 768) becomes (796, 26, 1828, 772).
    ShowWindow(h, SW_MAXIMIZE);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, gfx::Rect(796, 26, 1828, 772));
    // An unknown monitor handle makes GetMonitorInfo fail.
    EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(uintptr_t(0x1005)), &mi));
}

TEST_F(Desktop, SettingsAndClipboard) {
    BOOL v = -1;
    // The new value is passed as the pointer argument itself, 0 or 1, and read back through &v.
    for (UINT get : {SPI_GETMENUFADE, SPI_GETMENUANIMATION, SPI_GETSELECTIONFADE}) {
        SystemParametersInfo(get + 1, 0, nullptr, 0); // the SET action: off
        SystemParametersInfo(get, 0, &v, 0);
        EXPECT_EQ(v, 0) << get;
        SystemParametersInfo(get + 1, 0, reinterpret_cast<void*>(1), 0);
        SystemParametersInfo(get, 0, &v, 0);
        EXPECT_EQ(v, 1) << get;
    }
    // A GET action with no output pointer fails.
    EXPECT_FALSE(SystemParametersInfo(SPI_GETMENUFADE, 0, nullptr, 0));

    std::string text;
    // Writing needs an open clipboard that this opener has emptied first; a second open fails
    // while the clipboard is open.
    EXPECT_FALSE(SetClipboardText("x")); // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_FALSE(SetClipboardText("x")); // not emptied by this opener
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(SetClipboardText("Grüße"));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // After CloseClipboard the format is still reported as available, but reading needs the
    // clipboard open again.
    EXPECT_FALSE(GetClipboardText(&text));
    OpenClipboard(nullptr);
    EXPECT_TRUE(GetClipboardText(&text));
    CloseClipboard();
    EXPECT_EQ(text, "Grüße");
}

TEST_F(Painting, RedrawWindowFlags) {
    HWND p = MakeWindow(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND c = MakeWindow(10, 10, 20, 20, WS_CHILD | WS_VISIBLE, 0, kLog, p);
    wt::ProcessMessages();
    gLog.clear();
    // RDW_UPDATENOW paints p before returning, including frame and erase. Without RDW_ALLCHILDREN
    // the child's paint waits for the pump.
    RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
    // Painted at once, frame and background included; the child waits for the queue.
    EXPECT_EQ(Names(p, {"WM_PAINT", "WM_NCPAINT", "WM_ERASEBKGND"}),
              (Strings{"WM_PAINT", "WM_NCPAINT", "WM_ERASEBKGND"}));
    EXPECT_TRUE(Names(c, {"WM_PAINT"}).empty());
    wt::ProcessMessages();
    EXPECT_EQ(Names(c, {"WM_PAINT"}).size(), 1u);
    // With RDW_ALLCHILDREN the children are painted at once too; validation stops painting.
    gLog.clear();
    // With RDW_ALLCHILDREN the child gets its WM_PAINT before RedrawWindow returns, not through
    // the pump.
    RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(Names(c, {"WM_PAINT"}).size(), 1u);
    // ValidateRect empties p's own update region, so pumping sends p no WM_PAINT.
    InvalidateRect(p, nullptr, true);
    ValidateRect(p, nullptr);
    gLog.clear();
    wt::ProcessMessages();
    EXPECT_TRUE(Names(p, {"WM_PAINT"}).empty());
    EXPECT_EQ(Names(c, {"WM_PAINT"}).size(), 1u); // the child's own invalidation stays
}

TEST_F(Regions, ExtremeNumbersStayBounded) {
    TRegion huge = TRegion::RoundRect(0, 0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_FALSE(huge.IsEmpty());
    // The corner cut is capped by kMaxCorner, so even INT32_MAX sizes give a bounded number of
    // rectangles while still cutting the corner pixel and keeping the centre.
    EXPECT_LE(huge.Rects().size(), size_t(2 * TRegion::kMaxCorner + 1));
    EXPECT_TRUE(huge.Contains({1 << 30, 1 << 30}));
    EXPECT_FALSE(huge.Contains({0, 0}));
    // A width from INT32_MIN to INT32_MAX does not fit, and the result is an empty region.
    EXPECT_TRUE(TRegion::RoundRect(INT32_MIN, 0, INT32_MAX, 10, 4, 4).IsEmpty());
    // Reversed corners are put in order.
    EXPECT_EQ(TRegion::RoundRect(5, 5, 0, 0, 0, 0), TRegion(gfx::Rect(0, 0, 4, 4)));
}

TEST_F(Painting, BitBltOfHugeSizesCopiesOnlyWhatExists) {
    HWND h = MakeWindow(0, 0, 20, 20, WS_POPUP | WS_VISIBLE);
    wt::ProcessMessages();
    gfx::TBitmap32 src(4, 4);
    src.Clear(kGreen);
    HDC mem = CreateBitmapDC(&src);
    HDC dc = GetDC(h);
    // The source offset matches the destination offset, so source (0, 0) lands on window (0, 0).
    // Only the 4 by 4 source is copied and the call still succeeds.
    EXPECT_TRUE(BitBlt(dc, -1000000, -1000000, 1 << 30, 1 << 30, mem, -1000000, -1000000, SRCCOPY));
    // The second copy covers window pixels 2 to 5, so (5, 5) is green and (6, 6) keeps the window
    // colour.
    EXPECT_TRUE(BitBlt(dc, 2, 2, INT32_MAX, INT32_MAX, mem, 0, 0, SRCCOPY));
    ReleaseDC(h, dc);
    DeleteDC(mem);
    EXPECT_EQ(Hex(DesktopPixel(0, 0)), Hex(kGreen));
    EXPECT_EQ(Hex(DesktopPixel(5, 5)), Hex(kGreen));
    EXPECT_EQ(Hex(DesktopPixel(6, 6)), Hex(gfx::Color32(gfx::clWindow)));
}

TEST_F(Painting, ExtremeCoordinatesDrawNothingAndDoNotOverflow) {
    // Coordinates are clamped to kMaxCoord instead of wrapping.
    HWND h = MakeWindow(INT32_MAX, INT32_MIN, 20, 20, WS_POPUP | WS_VISIBLE);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.Left, kMaxCoord);
    MoveWindow(h, 0, 0, 20, 20, true);
    wt::ProcessMessages();
    HDC dc = GetDC(h);
    // Filling with the origin at INT32_MAX succeeds and returns 1; the test expects the highlight
    // colour at (0, 0) once both fills have run.
    SetViewportOrgEx(dc, INT32_MAX, INT32_MAX, nullptr);
    RECT all = gfx::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(FillRect(dc, &all, GetSysColorBrush(COLOR_HIGHLIGHT)), 1);
    IntersectClipRect(dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    RECT one = gfx::Rect(0, 0, 1, 1);
    FillRect(dc, &one, GetSysColorBrush(COLOR_HIGHLIGHT));
    ReleaseDC(h, dc);
    EXPECT_EQ(Hex(DesktopPixel(0, 0)), Hex(gfx::Color32(gfx::clHighlight)));
    HRGN rgn = CreateRectRgn(0, 0, 10, 10);
    // Offsetting twice by INT32_MAX must not wrap the region back over (5, 5).
    OffsetRgn(rgn, INT32_MAX, INT32_MAX);
    OffsetRgn(rgn, INT32_MAX, INT32_MAX);
    EXPECT_FALSE(PtInRegion(rgn, 5, 5));
    DeleteObject(rgn);
}

TEST_F(Regions, CombineMatchesPixelByPixelSets) {
    // Random small regions: every pixel of a combination is what the set operation says, and
    // the result stays in bands (a second combination with itself changes nothing).
    uint32_t seed = 12345;
    // A small linear congruential generator with a fixed seed, so every run sees the same 200
    // region pairs. rnd(n) takes the high bits modulo n.
    auto rnd = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    // One to four rectangles, each starting at 0 to 15 and 1 to 8 wide, so all pixels lie within 0
    // to 22.
    auto randomRegion = [&] {
        TRegion r;
        for (int k = rnd(4) + 1; k > 0; --k) {
            int x = rnd(16), y = rnd(16);
            r.Union(TRegion(gfx::Rect(x, y, x + rnd(8) + 1, y + rnd(8) + 1)));
        }
        return r;
    };
    using Op = TRegion::TOp;
    for (int round = 0; round < 200; ++round) {
        TRegion a = randomRegion(), b = randomRegion();
        for (Op op : {Op::Or, Op::And, Op::Diff, Op::Xor}) {
            TRegion c = TRegion::Combine(a, b, op);
            // The scan from -1 to 25 covers every pixel a region can hold, plus a border that must
            // stay empty.
            for (int y = -1; y < 26; ++y)
                for (int x = -1; x < 26; ++x) {
                    bool ia = a.Contains({x, y}), ib = b.Contains({x, y});
                    bool want = op == Op::Or     ? ia || ib
                                : op == Op::And  ? ia && ib
                                : op == Op::Diff ? ia && !ib
                                                 : ia != ib;
                    ASSERT_EQ(c.Contains({x, y}), want)
                        << round << " " << int(op) << " " << x << "," << y;
                }
            // Combining the result with itself must return it unchanged, which shows it is already
            // in band form.
            EXPECT_EQ(TRegion::Combine(c, c, Op::Or), c);
        }
    }
}
