// WM_PARENTNOTIFY up the parent chain (creation, destruction, a button going down) and the
// default WM_PRINT (frame, background, client and children drawn into a given DC).
#include "WinTestUtil.h"

#include <map>

using namespace win;
using namespace wintest;
namespace wt = win::testing;

namespace {

// Each test fills Names with its windows and clears gLog before the part it checks; Trace then
// reads gLog.
class Commands : public TWinTest {
protected:
    // One line per message of interest, naming windows by the test's names.
    std::vector<std::string> Trace(const std::vector<UINT>& msgs) {
        std::vector<std::string> out;
        for (const TLogEntry& e : gLog) {
            if (std::find(msgs.begin(), msgs.end(), e.Msg) == msgs.end()) continue;
            std::string line = Name(e.Hwnd) + " ";
            if (e.Msg == WM_PARENTNOTIFY) {
                // For WM_PARENTNOTIFY the low word of wParam is the child's event and the high
                // word is printed beside it; lParam is read as the child's handle for creation and
                // destruction, and as an x:y point otherwise.
                UINT event = LOWORD(e.WParam);
                line += "WM_PARENTNOTIFY(" + MsgName(event) + "," +
                        std::to_string(HIWORD(e.WParam)) + ",";
                if (event == WM_CREATE || event == WM_DESTROY)
                    line += Name(reinterpret_cast<HWND>(e.LParam));
                else
                    line += std::to_string(GET_X_LPARAM(e.LParam)) + ":" +
                            std::to_string(GET_Y_LPARAM(e.LParam));
                line += ")";
            } else {
                line += MsgName(e.Msg);
            }
            out.push_back(line);
        }
        return out;
    }
    std::string Name(HWND h) {
        auto it = Names.find(h);
        // Windows the test did not name print as "?".
        return it == Names.end() ? "?" : it->second;
    }
    std::map<HWND, std::string> Names;
};

TEST_F(Commands, ParentNotifyClimbsTheChainUntilAWindowOptsOut) {
    struct TCase {
        DWORD MidExStyle;
        std::vector<std::string> Expected;
    } cases[] = {
        {0,
         {"leaf WM_CREATE", "mid WM_PARENTNOTIFY(WM_CREATE,7,leaf)",
          "top WM_PARENTNOTIFY(WM_CREATE,7,leaf)", "mid WM_PARENTNOTIFY(WM_LBUTTONDOWN,0,15:25)",
          "top WM_PARENTNOTIFY(WM_LBUTTONDOWN,0,25:35)", "leaf WM_LBUTTONDOWN",
          "mid WM_PARENTNOTIFY(WM_DESTROY,7,leaf)", "top WM_PARENTNOTIFY(WM_DESTROY,7,leaf)",
          "leaf WM_DESTROY"}},
        // The middle window tells nobody above it, but still hears of its own children.
        {WS_EX_NOPARENTNOTIFY,
         {"leaf WM_CREATE", "mid WM_PARENTNOTIFY(WM_CREATE,7,leaf)",
          "mid WM_PARENTNOTIFY(WM_LBUTTONDOWN,0,15:25)", "leaf WM_LBUTTONDOWN",
          "mid WM_PARENTNOTIFY(WM_DESTROY,7,leaf)", "leaf WM_DESTROY"}},
    };
    for (auto& k : cases) {
        // Labels any failure with the middle window's extended style.
        SCOPED_TRACE(k.MidExStyle);
        HWND top = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
        HWND mid = MakeWindow(10, 10, 200, 150, WS_CHILD | WS_VISIBLE, k.MidExStyle, kLog, top);
        Names = {{top, "top"}, {mid, "mid"}};
        // Clearing after top and mid exist keeps their own creation out of the trace, so only the
        // leaf's creation onwards is compared.
        gLog.clear();
        // The 7 passed in the menu slot is the child id that appears as the middle number of the
        // create and destroy notices.
        HWND leaf = CreateWindowEx(0, kLog, "leaf", WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, mid, 7,
                                   nullptr, nullptr);
        ASSERT_NE(leaf, nullptr);
        Names[leaf] = "leaf";
        wt::ProcessMessages();
        // (115, 115) client of top; the leaf's client starts at (115, 115) + (10, 10).
        wt::Click(100 + 10 + 5 + 10, 100 + 10 + 5 + 20);
        wt::ProcessMessages();
        DestroyWindow(leaf);
        // The click lands at (10, 20) in the leaf, and each parent gets it in its own client
        // coordinates: mid adds the leaf's (5, 5) offset to get 15:25, and top adds mid's (10, 10)
        // to get 25:35. Parents hear of the button and the destruction before the leaf gets its
        // own message, but hear of creation only after the leaf's WM_CREATE.
        EXPECT_EQ(Trace({WM_CREATE, WM_DESTROY, WM_LBUTTONDOWN, WM_PARENTNOTIFY}), k.Expected);
        DestroyWindow(top);
        wt::AdvanceTime(1000); // no double click with the next case
    }
}

TEST_F(Commands, TopLevelWindowsAndOptedOutChildrenTellNobody) {
    HWND top = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    Names = {{top, "top"}};
    gLog.clear();
    // Neither the opted-out child nor the popup below may send WM_PARENTNOTIFY to top, so the
    // trace must stay empty.
    HWND quiet = MakeWindow(0, 0, 50, 50, WS_CHILD | WS_VISIBLE, WS_EX_NOPARENTNOTIFY, kLog, top);
    HWND other = MakeWindow(0, 0, 50, 50, WS_POPUP, 0, kLog, top); // owned, not a child
    DestroyWindow(quiet);
    DestroyWindow(other);
    EXPECT_EQ(Trace({WM_PARENTNOTIFY}), std::vector<std::string>{});
}

TEST_F(Commands, DefaultPrintDrawsFrameClientAndChildren) {
    // Top is made without WS_VISIBLE, which the first WM_PRINT with PRF_CHECKVISIBLE relies on.
    HWND top = MakeWindow(100, 100, 120, 90, WS_OVERLAPPEDWINDOW);
    HWND kid = MakeWindow(10, 10, 30, 20, WS_CHILD | WS_VISIBLE, 0, kLog, top);
    HWND hidden = MakeWindow(50, 10, 30, 20, WS_CHILD, 0, kLog, top);
    Names = {{top, "top"}, {kid, "kid"}, {hidden, "hidden"}};
    // Each client paints itself in a colour of its own when asked to print.
    std::map<HWND, COLORREF> colours = {{top, 0x00FF00}, {kid, 0x0000FF}, {hidden, 0xFF0000}};
    // Answers only WM_PRINTCLIENT, filling the client rectangle with that window's colour in the
    // DC passed as wParam; other messages return false and go to default handling.
    gHandler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (m != WM_PRINTCLIENT) return false;
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH b = CreateSolidBrush(colours[h]);
        FillRect(reinterpret_cast<HDC>(w), &rc, b);
        DeleteObject(b);
        r = 0;
        return true;
    };
    gfx::TBitmap32 bmp;
    bmp.SetSize(120, 90);
    // Sized to the whole 120x90 window and cleared to 0, so any pixel nothing drew reads 0.
    bmp.Clear(0);
    HDC dc = CreateBitmapDC(&bmp);
    gLog.clear();
    // Hidden, the window prints nothing when asked to check.
    SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CHECKVISIBLE | PRF_CLIENT);
    EXPECT_EQ(bmp.Pixel(60, 60), 0u);
    SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
    DeleteDC(dc);
    // The first WM_PRINT is the checked one that drew nothing; the second draws top and then kid,
    // while hidden, lacking WS_VISIBLE, gets no WM_PRINT at all.
    EXPECT_EQ(Trace({WM_PRINT, WM_ERASEBKGND, WM_PRINTCLIENT}),
              (std::vector<std::string>{"top WM_PRINT", "top WM_PRINT", "top WM_ERASEBKGND",
                                        "top WM_PRINTCLIENT", "kid WM_PRINT", "kid WM_ERASEBKGND",
                                        "kid WM_PRINTCLIENT"}));
    RECT wr;
    GetWindowRect(top, &wr);
    POINT o{0, 0};
    ClientToScreen(top, &o);
    // The bitmap's (0, 0) is the window's top-left corner, so a client point is found by adding
    // the client origin's offset within the window rectangle.
    int cx = o.X - wr.Left, cy = o.Y - wr.Top;
    ASSERT_GT(cy, 0); // a caption
    EXPECT_EQ(bmp.Pixel(cx + 5, cy + 5), gfx::Color32(gfx::TColor(0x00FF00)));
    // Kid covers client (10, 10) to (40, 30), so (15, 15) lies inside it.
    EXPECT_EQ(bmp.Pixel(cx + 15, cy + 15), gfx::Color32(gfx::TColor(0x0000FF))); // the child
    // (55, 15) lies inside the hidden child's rectangle, but since that child is not drawn, top's
    // colour shows there.
    EXPECT_EQ(bmp.Pixel(cx + 55, cy + 15), gfx::Color32(gfx::TColor(0x00FF00))); // not hidden
    EXPECT_EQ(bmp.Pixel(0, 0), gfx::Color32(GetSysColor(COLOR_WINDOWFRAME)));    // the frame
}

} // namespace
