// The skinned page control: tab and page geometry per tab position at 100 % and 150 %, shared
// tab widths, the shifted tab row (drawn and clicked), tab changes refused by either event and
// named correctly for clicks and keys, hidden and shown tabs, and the sheet's tinted background
// as its children see it.
#include "composite/uVaDiroTabs.h"
#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroPanel.h"
#include "core/uKvComm.h"
#include "core/uVaDiroIntf.h"
#include "platform/vcl/Streaming.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
namespace wt = win::testing;

namespace {

// Formats a rectangle as "(Left, Top, Right, Bottom)" so expected geometry reads as one string and
// a mismatch prints all four edges at once.
std::string Str(const TRect& R) {
    return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " +
           std::to_string(R.Right) + ", " + std::to_string(R.Bottom) + ")";
}

class SkinPages : public vcltest::TVclTest {
protected:
    // Several tests set the global high-DPI flag; clearing it here keeps it from reaching the next
    // test, whether that test passed or failed.
    void TearDown() override {
        gActiveHighDPI = false;
        vcltest::TVclTest::TearDown();
    }
    // Builds a 500 x 300 form holding one page control at (10, 10), W x H in size, with N sheets
    // captioned "Page 0" to "Page N-1", fixes the tab width at 80 and lays the tabs out. Showing
    // the form and pumping messages lets it be created and painted before any test reads geometry
    // or sends input; the control is also kept in pc and the form in F.
    TVaDiroPageControl* Make(int N, int W = 300, int H = 200) {
        F = MakeForm(100, 100, 500, 300);
        pc = new TVaDiroPageControl(F);
        pc->SetParent(F);
        pc->SetBounds(10, 10, W, H);
        for (int i = 0; i < N; ++i) {
            auto* s = new TVaDiroTabSheet(F);
            s->SetPageControl(pc);
            s->SetCaption("Page " + std::to_string(i));
        }
        pc->SetTabWidth(80);
        pc->UpDateTabs();
        F->Show();
        wt::ProcessMessages();
        return pc;
    }
    // X and Y are in the page control's client coordinates and are turned into screen coordinates
    // for the synthetic click; the queue is pumped so the click is handled before the caller
    // checks anything.
    void ClickAt(int X, int Y) {
        TPoint p = pc->ClientToScreen({X, Y});
        wt::Click(p.X, p.Y);
        wt::ProcessMessages();
    }
    TForm* F = nullptr;
    TVaDiroPageControl* pc = nullptr;
};

TEST_F(SkinPages, GeometryPerTabPositionAt100And150Percent) {
    // Platform tabs of 80 x 26 (x 1.5 when scaled) from (2, 2) along the tab edge.
    struct Case {
        bool HighDpi;
        TTabPosition Pos;
        const char* Tab1;
        const char* Page;
    } cases[] = {
        {false, TTabPosition::tpTop, "(80, 0, 160, 26)", "(0, 25, 300, 200)"},
        {false, TTabPosition::tpBottom, "(80, 174, 160, 200)", "(0, 5, 300, 171)"},
        {false, TTabPosition::tpLeft, "(0, 82, 26, 162)", "(29, -1, 299, 199)"},
        {false, TTabPosition::tpRight, "(274, 82, 300, 162)", "(1, -1, 271, 199)"},
        {true, TTabPosition::tpTop, "(120, 0, 240, 39)", "(0, 38, 300, 200)"},
        {true, TTabPosition::tpBottom, "(120, 161, 240, 200)", "(0, 5, 300, 158)"},
    };
    // One control with three sheets serves every row, so each row sets scale, size, position and
    // layout itself rather than relying on the row before.
    Make(3);
    for (const Case& c : cases) {
        gActiveHighDPI = c.HighDpi;
        // 144 PPI is 150 % of 96, so the 80 x 26 tab becomes 120 x 39 in the scaled rows, as in
        // "(120, 0, 240, 39)".
        pc->ScaleForPPI(c.HighDpi ? 144 : 96);
        // Puts the control back at 300 x 200 after scaling, so every row's expected numbers refer
        // to the same size.
        pc->SetBounds(10, 10, 300, 200);
        pc->SetTabPosition(c.Pos);
        pc->UpDateTabs();
        // Tab 1 of a top row starts one tab width in, at 80 or 120; the streamed position and flag
        // tell which row failed.
        EXPECT_EQ(Str(pc->GetItemRect(1)), c.Tab1) << int(c.Pos) << c.HighDpi;
        // The active page must fill exactly the display rect, which checks both that DisplayRect
        // is right and that the page was moved into it.
        EXPECT_EQ(Str(pc->DisplayRect()), Str(pc->ActivePage()->BoundsRect()));
        EXPECT_EQ(Str(pc->DisplayRect()), c.Page) << int(c.Pos) << c.HighDpi;
    }
}

TEST_F(SkinPages, AutoSizedTabsShareTheWidthAndTheLastReachesTheEdge) {
    Make(4, 401);
    pc->SetTabWidthAutoSize(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pc->GetItemRect(i).Width(), 99) << i;
    EXPECT_EQ(pc->GetItemRect(3).Right, 401);
}

TEST_F(SkinPages, ShiftedTabRowIsDrawnAndClickedWhereItShows) {
    Make(3);
    TRect before = pc->GetItemRect(1);
    // Shifting the row by 10 moves the rectangle reported for each tab by the same 10, checked
    // here on tab 1.
    pc->TabsOffset()->SetX(10);
    TRect after = pc->GetItemRect(1);
    EXPECT_EQ(after.Left, before.Left + 10);
    // The platform lays tab 1 out from before.Left + 2; a click the shift to the right of that
    // selects it, and the hit test answers for the same point.
    int x = before.Left + 2 + 10 + 1;
    EXPECT_EQ(pc->IndexOfTabAt(x, 10), 1);
    // One pixel past where tab 1 used to begin now lies before its shifted start, so the hit test
    // gives tab 0 there.
    EXPECT_EQ(pc->IndexOfTabAt(before.Left + 2 + 1, 10), 0);
    // A real click at the shifted point must agree with IndexOfTabAt and make page 1 active.
    ClickAt(x, 10);
    EXPECT_EQ(pc->ActivePageIndex(), 1);
}

TEST_F(SkinPages, RefusedChangesKeepThePageAndTheEventNamesThePageToCome) {
    Make(3);
    std::vector<std::string> named;
    bool allow = false;
    // Records the caption of the sheet that would become active and answers with allow, which
    // stays false until the refused cases are done.
    pc->OnKvTabChanging = [&](TObject*, TVaDiroTabSheet* Sheet, bool& Allow) {
        named.push_back(Sheet ? Sheet->Caption() : "none");
        Allow = allow;
    };
    // Clicking tab 2 is refused: page 0 stays active and the event has named "Page 2".
    ClickAt(pc->GetItemRect(2).Left + 5, 10);
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // Ctrl+Tab with the mouse resting over the third tab still names the next page.
    pc->SetFocus();
    TPoint over = pc->ClientToScreen({pc->GetItemRect(2).Left + 5, 10});
    wt::MoveMouse(over.X, over.Y);
    // Ctrl+Tab steps to the page after the active one, so from page 0 it names "Page 1" even
    // though the pointer rests over tab 2.
    wt::KeyDown(win::VK_CONTROL);
    wt::Key(win::VK_TAB);
    wt::KeyUp(win::VK_CONTROL);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0], "Page 2");
    EXPECT_EQ(named[1], "Page 1");
    // Once allowed, the same keys move to page 1.
    allow = true;
    wt::KeyDown(win::VK_CONTROL);
    wt::Key(win::VK_TAB);
    wt::KeyUp(win::VK_CONTROL);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    // Without it, the platform's OnChanging decides.
    pc->OnKvTabChanging = nullptr;
    // With only the platform handler left, refusing there keeps page 1 active when tab 0 is
    // clicked.
    pc->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
    ClickAt(pc->GetItemRect(0).Left + 5, 10);
    EXPECT_EQ(pc->ActivePageIndex(), 1);
}

TEST_F(SkinPages, CtrlPageDownAndUpFromAButtonOnAPageAskBeforeChanging) {
    Make(3);
    std::vector<std::string> named;
    bool allow = false;
    pc->OnKvTabChanging = [&](TObject*, TVaDiroTabSheet* Sheet, bool& Allow) {
        named.push_back(Sheet ? Sheet->Caption() : "none");
        Allow = allow;
    };
    // One button on page 0 and one on page 1, so the keyboard focus sits inside a page rather than
    // on the page control itself.
    TVaDiroButton* buttons[2];
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new TVaDiroButton(F);
        buttons[i]->SetParent(pc->Pages(i));
        buttons[i]->SetBounds(10, 10, 80, 24);
    }
    wt::ProcessMessages();
    buttons[0]->SetFocus();
    // Confirms the keys below reach the button's window, so the test really sends them from a
    // child of a page.
    ASSERT_EQ(win::GetFocus(), buttons[0]->Handle());
    // Ctrl stays down across both Page Down presses and the Page Up, and is released only at the
    // end.
    wt::KeyDown(win::VK_CONTROL);
    // Refused: page 0 stays active and "Page 1" is named.
    wt::Key(win::VK_NEXT);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    allow = true;
    wt::Key(win::VK_NEXT);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    // Focus moves to the button on the now active page 1 before Ctrl+Page Up asks for page 0.
    buttons[1]->SetFocus();
    wt::Key(win::VK_PRIOR);
    wt::KeyUp(win::VK_CONTROL);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // One request per key press, the refused one named the same as the allowed one.
    EXPECT_EQ(named, (std::vector<std::string>{"Page 1", "Page 1", "Page 0"}));
}

TEST_F(SkinPages, HideTabsMovesLeftTabsToTheTopAndShowTabsRestores) {
    Make(3);
    pc->SetTabPosition(TTabPosition::tpLeft);
    // Hiding the tabs of a left-side row moves them to the top with a height of 1, so the tab row
    // takes almost no room.
    pc->HideTabs();
    EXPECT_TRUE(pc->TabsHidden());
    EXPECT_EQ(pc->TabPosition(), TTabPosition::tpTop);
    EXPECT_EQ(pc->TabHeight(), 1);
    EXPECT_EQ(pc->GetItemRect(0).Height(), 1);
    // ShowTabs restores the left position; a left-side tab's height runs along X, so the default
    // height is checked below as a width of 26.
    pc->ShowTabs();
    EXPECT_FALSE(pc->TabsHidden());
    EXPECT_EQ(pc->TabPosition(), TTabPosition::tpLeft);
    // No height was remembered (0): the tabs come back at the default height, not at 0.
    EXPECT_EQ(pc->GetItemRect(0).Width(), 26);
}

TEST_F(SkinPages, SheetTintsTheControlBackgroundAndChildrenSeeIt) {
    Make(2);
    F->SetColor(0x000000FF); // red under the transparent control
    pc->Invalidate();
    wt::ProcessMessages();
    auto* s = static_cast<TVaDiroTabSheet*>(pc->Pages(0));
    struct Case {
        uint8_t Alpha;
        gfx::TColor Color;
        gfx::TColor32 Expect;
    } cases[] = {
        {0, 0x00FF0000, 0xFFFF0000},   // the red background unchanged
        {255, 0x00FF0000, 0xFF0000FF}, // the plain blue sheet colour
    };
    // Alpha 0 leaves the form's red showing through the sheet; alpha 255 covers it with the sheet
    // colour. The TColor blue 0x00FF0000, laid out 00BBGGRR, becomes 0xFF0000FF as an AARRGGBB
    // pixel.
    for (const Case& c : cases) {
        s->SetAlpha(c.Alpha);
        s->SetColor(c.Color);
        s->Invalidate();
        wt::ProcessMessages();
        gfx::TBitmap32* bg = s->BackgroundPicture();
        // Guards the pixel read at (20, 20) below against a picture too small to hold it.
        ASSERT_GT(bg->Width(), 20);
        EXPECT_EQ(bg->Pixel(20, 20), c.Expect) << int(c.Alpha);
        // A transparent child of the sheet shows the sheet's picture under it.
        auto* panel = new TVaDiroPanel(F);
        // The panel covers (10, 10) to (40, 40) of the sheet, so pixel (5, 5) of the image under
        // it lies at (15, 15) on the sheet, in the same uniform area as the check above.
        panel->SetParent(s);
        panel->SetBounds(10, 10, 30, 30);
        panel->SetAlpha(0);
        gfx::TBitmap32 under(30, 30);
        GetParentImage(panel, under, panel->BoundsRect());
        EXPECT_EQ(under.Pixel(5, 5), c.Expect) << int(c.Alpha);
        // Deleted on each pass so the next case starts with a sheet that has no children.
        delete panel;
    }
}

} // namespace

namespace {

// Each tab painted in one colour by its state: where tabs land on screen and which is hot.
TEST_F(SkinPages, TabsAreDrawnShiftedAndTheHotTabFollowsTheMouse) {
    Make(3);
    // Opaque, so the control paints its own colour, which the pixel left of the shifted tab 0 is
    // compared with.
    pc->SetTransparent(false);
    // Each tab is filled with one colour: blue when selected, green when hot, red otherwise; the
    // selected test comes first, so a selected tab under the mouse stays blue.
    pc->OnKvDrawTab = [](int, const TRect&, bool Active, bool MouseIn, gfx::TBitmap32& B) {
        B.Clear(Active ? 0xFF0000FF : MouseIn ? 0xFF00FF00 : 0xFFFF0000);
    };
    pc->TabsOffset()->SetX(10);
    // Repaints, captures the whole form window and reads the pixel at client point (X, Y) of the
    // page control, converting from screen coordinates to the captured window's origin through the
    // form's window rect.
    auto shot = [&](int X, int Y) {
        pc->Invalidate();
        wt::ProcessMessages();
        gfx::TBitmap32 all;
        wt::CaptureWindow(F->Handle(), all);
        TRect wr;
        win::GetWindowRect(F->Handle(), &wr);
        TPoint p = pc->ClientToScreen({X, Y});
        return all.Pixel(p.X - wr.Left, p.Y - wr.Top);
    };
    // Tab 0 spans 10..90 now, tab 1 90..170.
    EXPECT_EQ(shot(5, 10), gfx::Color32(gfx::ColorToRGB(pc->Color())));
    // Tab 0 holds the selected page 0, so it is drawn blue; tab 1 is neither selected nor hot, so
    // red.
    EXPECT_EQ(shot(12, 10), 0xFF0000FFu);
    EXPECT_EQ(shot(100, 10), 0xFFFF0000u);
    TPoint over = pc->ClientToScreen({175, 10});
    wt::MoveMouse(over.X, over.Y);
    wt::ProcessMessages();
    // ActiveTabIndex follows the pointer, not the selected page: x = 175 is inside tab 2, which is
    // then drawn green.
    EXPECT_EQ(pc->ActiveTabIndex(), 2);
    EXPECT_EQ(shot(175, 10), 0xFF00FF00u);
    // Leaving the control leaves no tab hot.
    TPoint away = F->ClientToScreen({450, 250});
    wt::MoveMouse(away.X, away.Y);
    wt::ProcessMessages();
    // -1 means no hot tab, and tab 2 goes back to red.
    EXPECT_EQ(pc->ActiveTabIndex(), -1);
    EXPECT_EQ(shot(175, 10), 0xFFFF0000u);
}

} // namespace

namespace {

TEST(SkinPagesStreaming, AFormFileBuildsThePagesInOrderWithTheirSettings) {
    // Starts from an empty desktop and registers the control and sheet classes before reading, so
    // the class names in the text can be resolved.
    win::testing::ResetDesktop();
    RegisterVaDiroTabsClasses();
    TForm form(nullptr);
    form.SetName("Form1");
    ReadComponentFromText("object Form1: TForm\n"
                          "  object Pages1: TVaDiroPageControl\n"
                          "    TabWidthAutoSize = True\n"
                          "    object Sheet1: TVaDiroTabSheet\n      Caption = 'One'\n"
                          "      Alpha = 100\n    end\n"
                          "    object Sheet2: TVaDiroTabSheet\n      Caption = 'Two'\n"
                          "      TabVisible = False\n    end\n"
                          "  end\n"
                          "end\n",
                          &form);
    auto* pc = dynamic_cast<TVaDiroPageControl*>(form.FindComponent("Pages1"));
    ASSERT_NE(pc, nullptr);
    EXPECT_TRUE(pc->TabWidthAutoSize());
    ASSERT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->Pages(0)->Caption(), "One");
    EXPECT_EQ(static_cast<TVaDiroTabSheet*>(pc->Pages(0))->Alpha(), 100);
    EXPECT_FALSE(pc->Pages(1)->TabVisible());
    // Loading leaves the first page active.
    EXPECT_EQ(pc->ActivePage(), pc->Pages(0));
}

} // namespace
