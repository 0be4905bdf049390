// Window scroll bars: their frame space and hit testing, the scroll state's limits, the
// messages a press, a held arrow, the track and the thumb send, and ScrollWindowEx.
#include "WinTestUtil.h"

using namespace win;
using namespace wintest;
namespace wt = win::testing;
using Strings = std::vector<std::string>;

namespace {

class ScrollBars : public TWinTest {
protected:
    // Answers WM_VSCROLL as an application does (moving the bar itself) and logs each code with
    // the position it leaves, and the thumb's whole position from GetScrollInfo.
    void AnswerLikeAnApp() {
        gHandler = [this](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& r) {
            if (m != WM_VSCROLL) return false;
            SCROLLINFO si;
            si.fMask = SIF_ALL;
            GetScrollInfo(h, SB_VERT, &si);
            int pos = si.nPos;
            static const char* names[] = {"SB_LINEUP",   "SB_LINEDOWN",      "SB_PAGEUP",
                                          "SB_PAGEDOWN", "SB_THUMBPOSITION", "SB_THUMBTRACK",
                                          "SB_TOP",      "SB_BOTTOM",        "SB_ENDSCROLL"};
            switch (LOWORD(w)) {
            case SB_LINEUP:
                pos -= 1;
                break;
            case SB_LINEDOWN:
                pos += 1;
                break;
            case SB_PAGEUP:
                pos -= int(si.nPage);
                break;
            case SB_PAGEDOWN:
                pos += int(si.nPage);
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                pos = si.nTrackPos;
                HighWords.push_back(HIWORD(w));
                break;
            }
            SetScrollPos(h, SB_VERT, pos, true);
            Codes.push_back(std::string(names[LOWORD(w)]) + " " +
                            std::to_string(GetScrollPos(h, SB_VERT)));
            r = 0;
            return true;
        };
    }
    Strings Codes;
    std::vector<int> HighWords;
};

TEST_F(ScrollBars, TakeFrameSpaceAndAnswerHitTests) {
    HWND h = MakeWindow(0, 0, 200, 100, WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
    RECT cr;
    GetClientRect(h, &cr);
    EXPECT_EQ(cr, gfx::Rect(0, 0, 183, 83));
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(190, 40)), HTVSCROLL);
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(40, 90)), HTHSCROLL);
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(40, 40)), HTCLIENT);
    // Painted: the thumb at the top of the track (position 0 of 0..100), the track below it.
    wt::ProcessMessages();
    HDC dc = GetWindowDC(h);
    EXPECT_EQ(GetPixel(dc, 191, 25), COLORREF(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(GetPixel(dc, 191, 60), COLORREF(GetSysColor(COLOR_SCROLLBAR)));
    ReleaseDC(h, dc);
    EXPECT_TRUE(ShowScrollBar(h, SB_BOTH, false));
    GetClientRect(h, &cr);
    EXPECT_EQ(cr, gfx::Rect(0, 0, 200, 100));
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
}

TEST_F(ScrollBars, StateIsKeptWithinItsLimits) {
    HWND h = MakeWindow(0, 0, 200, 100, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    struct TCase {
        UINT Mask;
        int Min, Max;
        UINT Page;
        int Pos;
        int WantPos;
        UINT WantPage;
        bool WantShown;
    } cases[] = {
        {SIF_ALL, 0, 99, 10, 95, 90, 10, true},                        // last full page
        {SIF_ALL, 0, 99, 10, -5, 0, 10, true},                         // below the range
        {SIF_ALL, 0, 99, 200, 50, 0, 100, false},                      // all fits: hidden
        {SIF_ALL | SIF_DISABLENOSCROLL, 0, 99, 200, 50, 0, 100, true}, // ... or only greyed
        {SIF_ALL, 0, 100000, 100, 99990, 99901, 100, true},            // beyond 16 bits
        {SIF_RANGE | SIF_POS, 10, 5, 0, 0, 10, 1, false},              // empty range
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pos);
        ShowScrollBar(h, SB_VERT, true);
        SCROLLINFO si;
        si.fMask = c.Mask;
        si.nMin = c.Min;
        si.nMax = c.Max;
        si.nPage = c.Page;
        si.nPos = c.Pos;
        EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, true), c.WantPos);
        SCROLLINFO got;
        got.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
        EXPECT_EQ(got.nPos, c.WantPos);
        EXPECT_EQ(got.nTrackPos, c.WantPos);
        EXPECT_EQ(got.nPage, c.WantPage);
        EXPECT_EQ((GetWindowLong(h, GWL_STYLE) & WS_VSCROLL) != 0, c.WantShown);
    }
    SetScrollRange(h, SB_VERT, 0, 50, false);
    SetScrollPos(h, SB_VERT, 20, false);
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 30, false), 20);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(h, SB_VERT, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
    // A window that is gone, and a bar that does not exist, are refused.
    DestroyWindow(h);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &si));
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 3, false), 0);
    EXPECT_FALSE(ShowScrollBar(h, SB_VERT, true));
}

// The bar is 217 pixels long: arrows of 17, a 183-pixel track, and with 0..1000 and a page of
// 100 an 18-pixel thumb moving over 165 pixels for positions 0..901.
TEST_F(ScrollBars, LinePageAndThumbSequences) {
    HWND h = MakeWindow(0, 0, 200, 217, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMax = 1000;
    si.nPage = 100;
    SetScrollInfo(h, SB_VERT, &si, true);
    AnswerLikeAnApp();

    wt::Click(190, 210); // the down arrow
    wt::ProcessMessages();
    EXPECT_EQ(Codes, (Strings{"SB_LINEDOWN 1", "SB_ENDSCROLL 1"}));

    // Held: again after 400 ms, then every 50 ms, until the release.
    Codes.clear();
    wt::Press(190, 210);
    wt::Wait(470);
    wt::Release(190, 210);
    wt::ProcessMessages();
    EXPECT_EQ(Codes,
              (Strings{"SB_LINEDOWN 2", "SB_LINEDOWN 3", "SB_LINEDOWN 4", "SB_ENDSCROLL 4"}));

    Codes.clear();
    wt::Click(190, 100); // the track below the thumb
    wt::ProcessMessages();
    EXPECT_EQ(Codes, (Strings{"SB_PAGEDOWN 104", "SB_ENDSCROLL 104"}));

    // The thumb of 104 spans 36..54; grabbed 4 pixels down and dragged, then past the end.
    Codes.clear();
    wt::Press(190, 40);
    wt::MoveMouse(190, 60);
    wt::MoveMouse(190, 400);
    wt::Release(190, 400);
    wt::ProcessMessages();
    EXPECT_EQ(Codes, (Strings{"SB_THUMBTRACK 213", "SB_THUMBTRACK 901", "SB_THUMBPOSITION 901",
                              "SB_ENDSCROLL 901"}));
    EXPECT_EQ(Names(h, {"WM_VSCROLL"}).size(), 12u);
}

TEST_F(ScrollBars, HorizontalBarSendsHorizontalCodes) {
    // 200 wide: arrows of 17 at both ends, the thumb (17 wide for range 0..100) at the left.
    HWND h = MakeWindow(0, 0, 200, 100, WS_POPUP | WS_VISIBLE | WS_HSCROLL);
    std::vector<std::pair<WORD, int>> seen;
    gHandler = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_HSCROLL) seen.push_back({LOWORD(w), HIWORD(w)});
        return m == WM_HSCROLL || m == WM_VSCROLL;
    };
    wt::Click(190, 90); // right arrow
    wt::Click(5, 90);   // left arrow
    wt::Click(100, 90); // track right of the thumb
    wt::Press(25, 90);  // the thumb: dragged to the middle of its run
    wt::MoveMouse(108, 90);
    wt::Release(108, 90);
    wt::ProcessMessages();
    using P = std::pair<WORD, int>;
    EXPECT_EQ(seen, (std::vector<P>{{SB_LINERIGHT, 0},
                                    {SB_ENDSCROLL, 0},
                                    {SB_LINELEFT, 0},
                                    {SB_ENDSCROLL, 0},
                                    {SB_PAGERIGHT, 0},
                                    {SB_ENDSCROLL, 0},
                                    {SB_THUMBTRACK, 56},
                                    {SB_THUMBPOSITION, 56},
                                    {SB_ENDSCROLL, 0}}));
    EXPECT_TRUE(Names(h, {"WM_VSCROLL"}).empty());
}

TEST_F(ScrollBars, ThumbTrackGivesTheWholePositionThroughGetScrollInfo) {
    HWND h = MakeWindow(0, 0, 200, 217, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMax = 100000;
    si.nPage = 100;
    SetScrollInfo(h, SB_VERT, &si, true);
    std::vector<int> tracked;
    gHandler = [&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT&) {
        if (m == WM_VSCROLL && LOWORD(wp) == SB_THUMBTRACK) {
            SCROLLINFO t;
            t.fMask = SIF_TRACKPOS | SIF_POS;
            GetScrollInfo(w, SB_VERT, &t);
            tracked.push_back(t.nTrackPos);
            EXPECT_EQ(t.nPos, 0); // the bar waits for the application
            EXPECT_EQ(HIWORD(wp), WORD(t.nTrackPos));
        }
        return false;
    };
    wt::Press(190, 20);
    wt::MoveMouse(190, 216);
    wt::Release(190, 216);
    wt::ProcessMessages();
    EXPECT_EQ(tracked, (std::vector<int>{99901}));
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(h, SB_VERT, &si);
    EXPECT_EQ(si.nTrackPos, 0); // tracking over: the position again
}

TEST_F(ScrollBars, ScrollWindowMovesPixelsAndChildrenAndInvalidatesTheRest) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND child = MakeWindow(10, 60, 20, 20, WS_CHILD | WS_VISIBLE, 0, kLog, h);
    wt::ProcessMessages();
    ShowWindow(child, SW_HIDE);
    HDC dc = GetDC(h);
    HBRUSH red = CreateSolidBrush(gfx::clRed), blue = CreateSolidBrush(gfx::clBlue);
    RECT top = gfx::Rect(0, 0, 100, 50), bottom = gfx::Rect(0, 50, 100, 100);
    FillRect(dc, &top, red);
    FillRect(dc, &bottom, blue);
    ValidateRect(h, nullptr);
    RECT pending = gfx::Rect(0, 60, 10, 70); // waiting to be painted: moves along
    InvalidateRect(h, &pending, false);
    RECT upd;
    EXPECT_EQ(ScrollWindowEx(h, 0, -20, nullptr, nullptr, nullptr, &upd,
                             SW_INVALIDATE | SW_SCROLLCHILDREN),
              SIMPLEREGION);
    EXPECT_EQ(GetPixel(dc, 50, 25), gfx::clRed);  // from 45
    EXPECT_EQ(GetPixel(dc, 50, 35), gfx::clBlue); // from 55
    EXPECT_EQ(upd, gfx::Rect(0, 80, 100, 100));
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, rgn, false);
    EXPECT_TRUE(PtInRegion(rgn, 5, 45));
    EXPECT_FALSE(PtInRegion(rgn, 5, 65));
    EXPECT_TRUE(PtInRegion(rgn, 50, 90));
    EXPECT_FALSE(PtInRegion(rgn, 50, 60));
    DeleteObject(rgn);
    RECT wr;
    GetWindowRect(child, &wr);
    EXPECT_EQ(wr, gfx::Rect(10, 40, 30, 60));
    ReleaseDC(h, dc);
    DeleteObject(red);
    DeleteObject(blue);
}

} // namespace
