// Mouse and keyboard input: hit testing, the move and size loops, double clicks, activation,
// focus, capture, mouse-leave tracking, keys and the wheel.
#include "WinTestUtil.h"

using namespace win;
using namespace wintest;
namespace wt = win::testing;
using Strings = std::vector<std::string>;

namespace {

// A borderless window that answers hit tests as a skinned form does: a 30-pixel caption at
// the top, a 10-pixel bottom-right size zone, client elsewhere.
bool SkinHitTest(HWND h, UINT m, WPARAM, LPARAM l, LRESULT& r) {
    // Only WM_NCHITTEST is answered; every other message returns false and goes to default
    // handling.
    if (m != WM_NCHITTEST) return false;
    RECT wr;
    GetWindowRect(h, &wr);
    // The lParam holds screen coordinates, made relative to the window's top-left corner here.
    int x = GET_X_LPARAM(l) - wr.Left, y = GET_Y_LPARAM(l) - wr.Top;
    // The corner zone is tested before the caption, so it wins where the two overlap. For the 300
    // x 200 window at (100, 100), a press at (395, 295) gives x = 295, y = 195, hence
    // HTBOTTOMRIGHT.
    if (x >= wr.Width() - 10 && y >= wr.Height() - 10)
        r = HTBOTTOMRIGHT;
    else if (y < 30)
        r = HTCAPTION;
    else
        r = HTCLIENT;
    // Returning true makes r the answer to the hit test.
    return true;
}

RECT WinRect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
}

// The messages kept by Names when these tests compare logged sequences.
const Strings kLoop = {"WM_NCLBUTTONDOWN", "WM_NCLBUTTONUP",   "WM_LBUTTONUP",
                       "WM_SYSCOMMAND",    "WM_ENTERSIZEMOVE", "WM_MOVING",
                       "WM_SIZING",        "WM_EXITSIZEMOVE",  "WM_CAPTURECHANGED"};

} // namespace

class MoveSizeLoop : public TWinTest {
protected:
    // The hit-test handler is installed before the window exists, so every hit test uses it.
    // Pending messages are then processed and the log cleared, leaving only the test's own input
    // to compare.
    HWND MakeSkinned() {
        gHandler = SkinHitTest;
        HWND h = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
        wt::ProcessMessages();
        gLog.clear();
        return h;
    }
};

TEST_F(MoveSizeLoop, CaptionPressMovesByTheMouseOffset) {
    HWND h = MakeSkinned();
    wt::Press(150, 110);
    // The press at (150, 110) is 10 pixels into the caption. The release at (190, 140) is an
    // offset of (40, 30), moving the 300 x 200 window from (100, 100) to (140, 130).
    wt::MoveMouse(160, 115);
    wt::MoveMouse(190, 140);
    wt::Release(190, 140);
    wt::MoveMouse(195, 145); // after the loop: an ordinary move again
    wt::ProcessMessages();
    EXPECT_EQ(WinRect(h), gfx::Rect(140, 130, 440, 330));
    // The loop consumes the release, so neither WM_NCLBUTTONUP nor WM_LBUTTONUP is logged. There
    // is one WM_MOVING per mouse move, and capture changes before WM_EXITSIZEMOVE.
    EXPECT_EQ(Names(h, kLoop),
              (Strings{"WM_NCLBUTTONDOWN", "WM_SYSCOMMAND", "WM_ENTERSIZEMOVE", "WM_MOVING",
                       "WM_MOVING", "WM_CAPTURECHANGED", "WM_EXITSIZEMOVE"}));
    for (const TLogEntry& e : gLog) {
        if (e.Msg == WM_SYSCOMMAND) {
            EXPECT_EQ(e.WParam, 0xF012u);
        }
    }
    EXPECT_EQ(GetCapture(), nullptr);
    // The left button must read as up once the loop has ended.
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(MoveSizeLoop, BottomRightZoneResizes) {
    HWND h = MakeSkinned();
    wt::Press(395, 295);
    wt::MoveMouse(425, 315);
    wt::Release(425, 315);
    wt::ProcessMessages();
    // The offset (30, 20) moves only the right and bottom edges: 400 + 30 = 430 and 300 + 20 =
    // 320.
    EXPECT_EQ(WinRect(h), gfx::Rect(100, 100, 430, 320));
    EXPECT_EQ(Names(h, kLoop), (Strings{"WM_NCLBUTTONDOWN", "WM_SYSCOMMAND", "WM_ENTERSIZEMOVE",
                                        "WM_SIZING", "WM_CAPTURECHANGED", "WM_EXITSIZEMOVE"}));
    for (const TLogEntry& e : gLog) {
        if (e.Msg == WM_SYSCOMMAND) {
            EXPECT_EQ(e.WParam, 0xF008u);
        }
        if (e.Msg == WM_SIZING) {
            EXPECT_EQ(e.WParam, WMSZ_BOTTOMRIGHT);
        }
    }
}

TEST_F(MoveSizeLoop, MovingRectangleIsWritable) {
    HWND h = MakeSkinned();
    // Writing to the rectangle in lParam changes where the window goes. Other messages still get
    // the skinned hit test.
    gHandler = [](HWND w, UINT m, WPARAM wp, LPARAM l, LRESULT& r) {
        if (m == WM_MOVING) {
            // Dock to the left edge when close to it.
            RECT* rc = reinterpret_cast<RECT*>(l);
            if (rc->Left < 20) rc->Offset(-rc->Left, 0);
            r = 1;
            return true;
        }
        return SkinHitTest(w, m, wp, l, r);
    };
    wt::Press(150, 110);
    wt::MoveMouse(60, 110);
    wt::Release(60, 110);
    wt::ProcessMessages();
    // Moving by -90 would put the left edge at 10, which is below 20, so the handler shifts it to
    // 0.
    EXPECT_EQ(WinRect(h).Left, 0);
}

TEST_F(MoveSizeLoop, EscapeRestoresAndOutlineDragMovesOnceAtTheEnd) {
    HWND h = MakeSkinned();
    wt::Press(150, 110);
    wt::MoveMouse(200, 200);
    // Escape during the drag puts the window back where the loop started.
    wt::Key(VK_ESCAPE);
    wt::ProcessMessages();
    EXPECT_EQ(WinRect(h), gfx::Rect(100, 100, 400, 300));
    wt::Release(200, 200);
    // Later than a double click.
    wt::Headless().SetNow(GetTickCount64() + 1000);

    // This switches off full-window dragging, and the read-back confirms 0.
    SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, 0, nullptr, 0);
    BOOL full = 1;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    EXPECT_EQ(full, 0);
    gLog.clear();
    wt::Press(150, 110);
    wt::MoveMouse(160, 120);
    wt::MoveMouse(170, 130);
    wt::Release(170, 130);
    wt::ProcessMessages();
    SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, 1, nullptr, 0);
    // The offset (20, 20) is applied once at the release, so only one WM_WINDOWPOSCHANGED is
    // logged although the mouse moved twice.
    EXPECT_EQ(WinRect(h), gfx::Rect(120, 120, 420, 320));
    EXPECT_EQ(Names(h, {"WM_WINDOWPOSCHANGED"}).size(), 1u);
}

TEST_F(MoveSizeLoop, SizeGripStartsTheLoopFromAClientPress) {
    // As a size grip does: on a client press, release the capture and send SC_SIZE + 8.
    gHandler = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_LBUTTONDOWN) return false;
        ReleaseCapture();
        // Sending WM_SYSCOMMAND from inside WM_LBUTTONDOWN starts the size loop, with
        // WMSZ_BOTTOMRIGHT as the dragged corner.
        SendMessage(w, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, 0);
        r = 0;
        return true;
    };
    HWND h = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    wt::Press(390, 290);
    wt::MoveMouse(400, 280);
    wt::Release(400, 280);
    wt::ProcessMessages();
    // The move of (+10, -10) from (390, 290) sets the right edge to 410 and the bottom to 290.
    EXPECT_EQ(WinRect(h), gfx::Rect(100, 100, 410, 290));
    EXPECT_TRUE(Names(h, {"WM_LBUTTONUP"}).empty()); // eaten by the loop
}

TEST_F(MoveSizeLoop, CancelModeEndsTheLoop) {
    HWND h = MakeSkinned();
    gHandler = [](HWND w, UINT m, WPARAM wp, LPARAM l, LRESULT& r) {
        // The cancel is posted, not sent, so it is queued behind the current step.
        if (m == WM_SIZING) PostMessage(w, WM_CANCELMODE, 0, 0);
        return SkinHitTest(w, m, wp, l, r);
    };
    wt::Press(395, 295);
    wt::MoveMouse(405, 305);
    wt::MoveMouse(500, 500);
    wt::Release(500, 500);
    wt::ProcessMessages();
    // One step, then the posted WM_CANCELMODE ended the loop; later input is plain input.
    EXPECT_EQ(WinRect(h), gfx::Rect(100, 100, 410, 310));
    EXPECT_EQ(Names(h, {"WM_SIZING"}).size(), 1u);
    EXPECT_EQ(Names(h, {"WM_EXITSIZEMOVE"}).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
}

class HitTesting : public TWinTest {};

TEST_F(HitTesting, DefaultFrameCodes) {
    HWND h = MakeWindow(0, 0, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Points are window coordinates, which equal screen ones here because the window sits at the
    // origin.
    struct TCase {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {1, 1, HTTOPLEFT},      {200, 1, HTTOP},           {398, 1, HTTOPRIGHT},
        {398, 150, HTRIGHT},    {398, 298, HTBOTTOMRIGHT}, {200, 298, HTBOTTOM},
        {1, 298, HTBOTTOMLEFT}, {1, 150, HTLEFT},          {100, 10, HTCAPTION},
        {385, 10, HTCLOSE},     {357, 10, HTMAXBUTTON},    {329, 10, HTMINBUTTON},
        {200, 150, HTCLIENT},   {500, 500, HTNOWHERE},     {2, 10, HTTOPLEFT},
    };
    // (2, 10) lies in the caption row yet answers HTTOPLEFT, so the corner zone reaches down the
    // left edge.
    for (const TCase& c : cases)
        EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit)
            << c.x << "," << c.y;
    // Once maximized, the same corner point answers HTBORDER instead of a sizing code.
    ShowWindow(h, SW_MAXIMIZE);
    RECT wr = WinRect(h);
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(wr.Left + 1, wr.Top + 1)), HTBORDER);
}

TEST_F(HitTesting, CaptionButtonsAndCaptionDoubleClick) {
    HWND h = MakeWindow(0, 0, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // A double click on the caption maximizes. The window then moves, so the second double click
    // uses its new top.
    wt::DoubleClick(100, 10);
    wt::ProcessMessages();
    EXPECT_TRUE(IsZoomed(h));
    RECT wr = WinRect(h);
    wt::DoubleClick(200, wr.Top + 10);
    wt::ProcessMessages();
    EXPECT_FALSE(IsZoomed(h));
    // Pressing the close box and releasing elsewhere does nothing; on the box it closes.
    wt::Press(385, 10);
    wt::Release(200, 150);
    wt::ProcessMessages();
    EXPECT_TRUE(IsWindow(h));
    // The clock is pushed ahead so this click is not paired with the earlier press on the close
    // box.
    wt::Headless().SetNow(GetTickCount64() + 1000);
    wt::Click(385, 10);
    wt::ProcessMessages();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(HitTesting, SetCursorFollowsTheHitCode) {
    MakeWindow(0, 0, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    struct TCase {
        int x, y;
        TCursorShape shape;
    } cases[] = {{398, 150, TCursorShape::SizeWE},
                 {200, 298, TCursorShape::SizeNS},
                 {398, 298, TCursorShape::SizeNWSE},
                 {398, 1, TCursorShape::SizeNESW},
                 {200, 150, TCursorShape::Arrow}};
    // Each move over a frame edge or the client must set the backend's cursor shape for that hit
    // code.
    for (const TCase& c : cases) {
        wt::MoveMouse(c.x, c.y);
        wt::ProcessMessages();
        EXPECT_EQ(wt::Headless().CursorShape(), c.shape) << c.x << "," << c.y;
    }
}

class Mouse : public TWinTest {};

TEST_F(Mouse, DoubleClicksNeedTheClassStyleInTheClientArea) {
    struct TCase {
        const char* cls;
        int y; // 10: caption, 100: client
        const char* second;
    } cases[] = {{kLogDbl, 100, "WM_LBUTTONDBLCLK"},
                 {kLog, 100, "WM_LBUTTONDOWN"},
                 {kLog, 10, "WM_NCLBUTTONDBLCLK"},
                 {kLogDbl, 10, "WM_NCLBUTTONDBLCLK"}};
    for (const TCase& c : cases) {
        // Each case starts from a fresh desktop so no click from an earlier case pairs with this
        // one.
        wt::ResetDesktop();
        gHandler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
            // Keep the caption press from starting a move loop.
            if (m != WM_NCLBUTTONDOWN && m != WM_NCLBUTTONDBLCLK) return false;
            r = 0;
            return true;
        };
        HWND h = MakeWindow(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, c.cls);
        wt::ProcessMessages();
        gLog.clear();
        wt::DoubleClick(50, c.y);
        // A third click soon after starts over.
        wt::Click(50, c.y);
        wt::ProcessMessages();
        Strings downs = Names(
            h, {"WM_LBUTTONDOWN", "WM_LBUTTONDBLCLK", "WM_NCLBUTTONDOWN", "WM_NCLBUTTONDBLCLK"});
        // A double click plus one click yields three presses: a down, the case's second message,
        // then a plain down again.
        ASSERT_EQ(downs.size(), 3u) << c.cls << " " << c.y;
        EXPECT_EQ(downs[1], c.second) << c.cls << " " << c.y;
        EXPECT_EQ(downs[2], c.y == 10 ? "WM_NCLBUTTONDOWN" : "WM_LBUTTONDOWN");
    }
    // Too slow or too far apart: two single clicks.
    wt::ResetDesktop();
    HWND h = MakeWindow(0, 0, 300, 200, WS_POPUP | WS_VISIBLE, 0, kLogDbl);
    gLog.clear();
    wt::Click(50, 100);
    wt::ProcessMessages();
    // Past the double-click time the second click stands alone. The third comes at once but 5
    // pixels to the side, and this expectation treats that as too far to pair.
    wt::Headless().SetNow(GetTickCount64() + GetDoubleClickTime() + 1);
    wt::Click(50, 100);
    wt::Click(55, 100);
    wt::ProcessMessages();
    EXPECT_TRUE(Names(h, {"WM_LBUTTONDBLCLK"}).empty());
}

TEST_F(Mouse, ClickActivationAndNoActivate) {
    HWND a = MakeWindow(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND b = MakeWindow(200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    // The window created last is the active one.
    EXPECT_EQ(GetActiveWindow(), b);
    gLog.clear();
    wt::Click(50, 50);
    wt::ProcessMessages();
    EXPECT_EQ(GetActiveWindow(), a);
    // Activation comes before the button-down message.
    EXPECT_EQ(Names(a, {"WM_MOUSEACTIVATE", "WM_ACTIVATE", "WM_LBUTTONDOWN"}),
              (Strings{"WM_MOUSEACTIVATE", "WM_ACTIVATE", "WM_LBUTTONDOWN"}));
    for (const TLogEntry& e : gLog) {
        if (e.Hwnd == a && e.Msg == WM_ACTIVATE) {
            EXPECT_EQ(LOWORD(e.WParam), WA_CLICKACTIVE);
        }
    }
    // A window that answers MA_NOACTIVATE gets the click but not the activation.
    gHandler = [b](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (w != b || m != WM_MOUSEACTIVATE) return false;
        r = MA_NOACTIVATE;
        return true;
    };
    gLog.clear();
    wt::Click(250, 50);
    wt::ProcessMessages();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(Names(b, {"WM_LBUTTONDOWN", "WM_LBUTTONUP"}),
              (Strings{"WM_LBUTTONDOWN", "WM_LBUTTONUP"}));
}

TEST_F(Mouse, CaptureTakesAllMouseInputInClientCoordinates) {
    HWND a = MakeWindow(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    MakeWindow(200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    // With capture on a, a click over the other window goes to a, and no WM_NCHITTEST is sent.
    SetCapture(a);
    gLog.clear();
    wt::Click(250, 50);
    wt::ProcessMessages();
    Strings got = Names(a, {"WM_MOUSEMOVE", "WM_LBUTTONDOWN", "WM_LBUTTONUP", "WM_NCHITTEST"});
    EXPECT_EQ(got, (Strings{"WM_MOUSEMOVE", "WM_LBUTTONDOWN", "WM_LBUTTONUP"}));
    for (const TLogEntry& e : gLog) {
        // a sits at the origin, so its client coordinates equal the screen point (250, 50).
        if (e.Msg == WM_LBUTTONUP) {
            EXPECT_EQ(e.LParam, MAKELPARAM(250, 50));
        }
    }
    gLog.clear();
    // WM_CANCELMODE sent to the capturing window releases capture and reports the change once.
    SendMessage(a, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Names(a, {"WM_CAPTURECHANGED"}).size(), 1u);
}

TEST_F(Mouse, LeaveTrackingClientAndNonClient) {
    HWND h = MakeWindow(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    wt::MoveMouse(100, 100);
    wt::ProcessMessages();
    // Client-area leave tracking starts while the pointer is already inside the client area at
    // (100, 100).
    TRACKMOUSEEVENT t{TME_LEAVE, h, 0};
    EXPECT_TRUE(TrackMouseEvent(&t));
    gLog.clear();
    wt::MoveMouse(100, 10); // into the caption: leaves the client area
    wt::ProcessMessages();
    // Entering the caption counts as leaving the client area, and only WM_MOUSELEAVE is sent.
    EXPECT_EQ(Names(h, {"WM_MOUSELEAVE", "WM_NCMOUSELEAVE"}), Strings{"WM_MOUSELEAVE"});
    TRACKMOUSEEVENT nc{TME_LEAVE | TME_NONCLIENT, h, 0};
    EXPECT_TRUE(TrackMouseEvent(&nc));
    gLog.clear();
    wt::MoveMouse(500, 500);
    wt::ProcessMessages();
    // Leaving the window while non-client tracking is on gives WM_NCMOUSELEAVE alone.
    EXPECT_EQ(Names(h, {"WM_MOUSELEAVE", "WM_NCMOUSELEAVE"}), Strings{"WM_NCMOUSELEAVE"});
    TRACKMOUSEEVENT hover{0x1, h, 100}; // hover tracking is not offered
    EXPECT_FALSE(TrackMouseEvent(&hover));
    // Tracking from outside reports at once.
    gLog.clear();
    EXPECT_TRUE(TrackMouseEvent(&t));
    wt::ProcessMessages();
    EXPECT_EQ(Names(h, {"WM_MOUSELEAVE"}).size(), 1u);
}

TEST_F(Mouse, WheelGoesToTheWindowUnderThePointerAndUpToTheParent) {
    HWND parent = MakeWindow(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND child = MakeWindow(10, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, parent);
    HWND focused = MakeWindow(100, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, parent);
    SetFocus(focused);
    // The pointer at (20, 20) is over the child, which spans 10 to 60, not over the focused
    // window.
    wt::MoveMouse(20, 20);
    wt::ProcessMessages();
    gLog.clear();
    wt::Wheel(-WHEEL_DELTA);
    wt::ProcessMessages();
    EXPECT_TRUE(Names(focused, {"WM_MOUSEWHEEL"}).empty());
    // The child gets the wheel, and the parent receives it exactly once, with the delta unchanged.
    ASSERT_EQ(Names(child, {"WM_MOUSEWHEEL"}).size(), 1u);
    ASSERT_EQ(Names(parent, {"WM_MOUSEWHEEL"}).size(), 1u);
    for (const TLogEntry& e : gLog) {
        if (e.Msg == WM_MOUSEWHEEL) {
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(e.WParam), -WHEEL_DELTA);
        }
    }
}

class Keyboard : public TWinTest {};

TEST_F(Keyboard, KeysCharsAndFocus) {
    HWND top = MakeWindow(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND a = MakeWindow(0, 0, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, top);
    HWND b = MakeWindow(60, 0, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, top);
    SetFocus(a);
    gLog.clear();
    SetFocus(b);
    // SetFocus sends both messages at once, without ProcessMessages: WM_KILLFOCUS to a naming b,
    // then WM_SETFOCUS to b.
    ASSERT_EQ(gLog.size(), 2u);
    EXPECT_EQ(gLog[0].Hwnd, a);
    EXPECT_EQ(gLog[0].Msg, WM_KILLFOCUS);
    EXPECT_EQ(gLog[0].WParam, WPARAM(reinterpret_cast<uintptr_t>(b)));
    EXPECT_EQ(gLog[1].Hwnd, b);
    EXPECT_EQ(gLog[1].Msg, WM_SETFOCUS);
    gLog.clear();
    wt::KeyDown(VK_SHIFT);
    wt::Key('A');
    wt::KeyUp(VK_SHIFT);
    wt::Key('1');
    wt::TypeText("é€");
    wt::ProcessMessages();
    std::vector<WPARAM> chars;
    for (const TLogEntry& e : gLog)
        if (e.Hwnd == b && e.Msg == WM_CHAR) chars.push_back(e.WParam);
    // Shift held over 'A' gives 'A'. TypeText adds U+00E9 and U+20AC, each as a single WM_CHAR
    // value.
    EXPECT_EQ(chars, (std::vector<WPARAM>{'A', '1', 0xE9, 0x20AC}));
    EXPECT_EQ(Names(b, {"WM_KEYDOWN", "WM_CHAR", "WM_KEYUP"}).front(), "WM_KEYDOWN");
    // The shift state is released after KeyUp.
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_TRUE(Names(a, {"WM_KEYDOWN", "WM_CHAR"}).empty());
    // A disabled window cannot take the focus.
    EnableWindow(a, false);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(Keyboard, ABackendThatTypesTextGetsCharactersOnlyForControlKeysFromKeys) {
    HWND w = MakeWindow(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    SetFocus(w);
    // The backend now types text itself.
    wt::Headless().SetDeliversText(true);
    gLog.clear();
    // The layout types "a" and " " itself; Return, Backspace and Ctrl+C are keys, not text.
    wt::Key('A');
    wt::TypeText("a");
    wt::Key(VK_SPACE);
    wt::TypeText(" ");
    wt::Key(VK_RETURN);
    wt::Key(VK_BACK);
    wt::KeyDown(VK_CONTROL);
    wt::Key('C');
    wt::KeyUp(VK_CONTROL);
    wt::ProcessMessages();
    std::vector<WPARAM> chars;
    for (const TLogEntry& e : gLog)
        if (e.Hwnd == w && e.Msg == WM_CHAR) chars.push_back(e.WParam);
    // Eight input events yield five characters. The 'A' and space key presses add none; Return
    // gives a carriage return, Backspace gives VK_BACK and Ctrl+C gives the control code 3.
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', ' ', '\r', VK_BACK, 3}));
}

TEST_F(Keyboard, MalformedTextBecomesReplacementCharacters) {
    HWND h = MakeWindow(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    SetFocus(h);
    gLog.clear();
    wt::TypeText(std::string("a\xC3", 2) + "\xE2\x82" + "\xFF");
    wt::ProcessMessages();
    std::vector<WPARAM> chars;
    for (const TLogEntry& e : gLog)
        if (e.Msg == WM_CHAR) chars.push_back(e.WParam);
    // Expected: 'a', then four U+FFFD. That is one for 0xC3, two for the truncated 0xE2 0x82 and
    // one for 0xFF.
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}));
}

TEST_F(Mouse, SetCursorPosMovesThePointerAsInput) {
    HWND parent = MakeWindow(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND child = MakeWindow(10, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, parent);
    SetCursorPos(20, 30);
    POINT p;
    // SetCursorPos updates the position at once. The matching WM_MOUSEMOVE is delivered only when
    // messages are processed.
    GetCursorPos(&p);
    EXPECT_EQ(p, gfx::Point(20, 30));
    gLog.clear();
    wt::ProcessMessages();
    ASSERT_EQ(Names(child, {"WM_MOUSEMOVE"}).size(), 1u);
    // Input for a window inside a disabled one is dropped.
    EnableWindow(parent, false);
    gLog.clear();
    // With the parent disabled, both the click and the move for its child are dropped.
    wt::Click(20, 30);
    wt::ProcessMessages();
    EXPECT_TRUE(Names(child, {"WM_LBUTTONDOWN", "WM_MOUSEMOVE"}).empty());
}

TEST_F(Mouse, TransparentHitPassesToTheWindowBelow) {
    HWND parent = MakeWindow(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND child = MakeWindow(10, 10, 50, 50, WS_CHILD | WS_VISIBLE, 0, kLog, parent);
    gHandler = [child](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (w != child || m != WM_NCHITTEST) return false;
        r = HTTRANSPARENT;
        return true;
    };
    // HTTRANSPARENT from the child makes WindowFromPoint and the click pass through to the parent
    // beneath.
    EXPECT_EQ(WindowFromPoint({20, 20}), parent);
    gLog.clear();
    wt::Click(20, 20);
    wt::ProcessMessages();
    EXPECT_EQ(Names(parent, {"WM_LBUTTONDOWN"}).size(), 1u);
    EXPECT_TRUE(Names(child, {"WM_LBUTTONDOWN"}).empty());
}

TEST_F(MoveSizeLoop, NonActivatingHelperWindowDragsItsForm) {
    // A helper window beside a form, as a layered border is: every point non-client
    // (HTOBJECT), never activated, and a press drags the form through $F011.
    HWND form = MakeWindow(100, 100, 200, 150, WS_POPUP | WS_VISIBLE);
    HWND helper = MakeWindow(90, 100, 10, 150, WS_POPUP, WS_EX_LAYERED | WS_EX_NOACTIVATE);
    gfx::TBitmap32 side(10, 150);
    side.Clear(0xFF808080);
    HDC mem = CreateBitmapDC(&side);
    POINT size{10, 150}, src{0, 0};
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The helper takes its image from the memory DC here, so the DC can be deleted right after.
    UpdateLayeredWindow(helper, nullptr, nullptr, &size, mem, &src, gfx::clNone, &bf, ULW_ALPHA);
    DeleteDC(mem);
    // SW_SHOWNA shows the helper without activating it.
    ShowWindow(helper, SW_SHOWNA);
    gHandler = [helper, form](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (w != helper) return false;
        if (m == WM_NCHITTEST) {
            r = HTOBJECT;
            return true;
        }
        if (m == WM_MOUSEACTIVATE) {
            r = MA_NOACTIVATE;
            return true;
        }
        // The press releases capture and sends the form a system command, so the form's own loop
        // takes the drag.
        if (m == WM_NCLBUTTONDOWN) {
            ReleaseCapture();
            SendMessage(form, WM_SYSCOMMAND, 0xF011, 0);
            r = 0;
            return true;
        }
        return false;
    };
    wt::ProcessMessages();
    gLog.clear();
    wt::Press(95, 150);
    wt::MoveMouse(145, 170);
    wt::Release(145, 170);
    wt::ProcessMessages();
    // The drag from (95, 150) to (145, 170) is an offset of (50, 20), moving the form from (100,
    // 100) to (150, 120).
    EXPECT_EQ(WinRect(form), gfx::Rect(150, 120, 350, 270));
    // The form stays active, and the helper sees only the non-client press. One mouse move gives
    // one WM_MOVING.
    EXPECT_EQ(GetActiveWindow(), form);
    EXPECT_EQ(Names(helper, {"WM_NCLBUTTONDOWN", "WM_LBUTTONDOWN", "WM_NCLBUTTONUP"}),
              Strings{"WM_NCLBUTTONDOWN"});
    EXPECT_EQ(Names(form, {"WM_ENTERSIZEMOVE", "WM_MOVING", "WM_EXITSIZEMOVE"}),
              (Strings{"WM_ENTERSIZEMOVE", "WM_MOVING", "WM_EXITSIZEMOVE"}));
}

TEST_F(Keyboard, SwitchingActiveWindowsMessageOrder) {
    HWND a = MakeWindow(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND b = MakeWindow(200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    SetActiveWindow(a);
    // Activating a popup gives it the focus too.
    ASSERT_EQ(GetFocus(), a);
    gLog.clear();
    SetActiveWindow(b);
    Strings order;
    for (const TLogEntry& e : gLog) {
        std::string n = MsgName(e.Msg);
        if (n == "WM_NCACTIVATE" || n == "WM_ACTIVATE" || n == "WM_SETFOCUS" || n == "WM_KILLFOCUS")
            order.push_back((e.Hwnd == a ? "a " : "b ") + n);
    }
    // Deactivation of a finishes before b is activated, and focus moves only after both.
    EXPECT_EQ(order, (Strings{"a WM_NCACTIVATE", "a WM_ACTIVATE", "b WM_NCACTIVATE",
                              "b WM_ACTIVATE", "a WM_KILLFOCUS", "b WM_SETFOCUS"}));
    for (const TLogEntry& e : gLog) {
        if (e.Msg == WM_ACTIVATE && e.Hwnd == a) {
            EXPECT_EQ(LOWORD(e.WParam), WA_INACTIVE);
            // a's WM_ACTIVATE carries WA_INACTIVE and names b as the window being activated.
            EXPECT_EQ(e.LParam, reinterpret_cast<LPARAM>(b));
        }
    }
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), nullptr); // activation brought it to the top
}

TEST_F(Keyboard, AltF4ClosesTheActiveWindow) {
    HWND h = MakeWindow(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    gLog.clear();
    wt::KeyDown(VK_MENU);
    wt::Key(VK_F4);
    wt::KeyUp(VK_MENU);
    wt::ProcessMessages();
    EXPECT_FALSE(IsWindow(h));
    // Alt+F4 becomes WM_SYSCOMMAND and then WM_CLOSE, and the window is gone afterwards.
    EXPECT_EQ(Names(h, {"WM_SYSCOMMAND", "WM_CLOSE"}), (Strings{"WM_SYSCOMMAND", "WM_CLOSE"}));
}
