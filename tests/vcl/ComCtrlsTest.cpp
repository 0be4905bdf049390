// The page control: tab layout per tab position and in several rows, the display area the pages
// fill, selection by mouse (and refusal through OnChanging), Ctrl+Tab and Ctrl+PageDown/Up from
// a control inside a page and on the focused control.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>

using namespace vcl;
namespace wt = win::testing;

namespace {

std::string Str(const TRect& R) {
    return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " +
           std::to_string(R.Right) + ", " + std::to_string(R.Bottom) + ")";
}

class PageControl : public vcltest::TVclTest {
protected:
    TPageControl* Make(int N) {
        F = MakeForm(100, 100, 400, 300);
        pc = new TPageControl(F);
        pc->SetParent(F);
        pc->SetBounds(10, 10, 300, 200);
        for (int i = 0; i < N; ++i) {
            auto* s = new TTabSheet(F);
            s->SetPageControl(pc);
            s->SetCaption("Page " + std::to_string(i));
        }
        pc->Perform(TCM_SETITEMSIZE, 0, win::MAKELPARAM(80, 24));
        F->Show();
        wt::ProcessMessages();
        return pc;
    }
    // A left click at a client point of the page control.
    void ClickAt(int X, int Y) {
        TPoint p = pc->ClientToScreen({X, Y});
        wt::Click(p.X, p.Y);
        wt::ProcessMessages();
    }
    TForm* F = nullptr;
    TPageControl* pc = nullptr;
};

TEST_F(PageControl, TabRectanglesAndDisplayAreaFollowTheTabPosition) {
    struct Case {
        TTabPosition Pos;
        const char* Tab1;
        const char* Display;
    } cases[] = {
        {TTabPosition::tpTop, "(82, 2, 162, 26)", "(4, 30, 296, 196)"},
        {TTabPosition::tpBottom, "(82, 174, 162, 198)", "(4, 4, 296, 170)"},
        {TTabPosition::tpLeft, "(2, 82, 26, 162)", "(30, 4, 296, 196)"},
        {TTabPosition::tpRight, "(274, 82, 298, 162)", "(4, 4, 270, 196)"},
    };
    Make(3);
    for (const Case& c : cases) {
        pc->SetTabPosition(c.Pos);
        EXPECT_EQ(Str(pc->TabRect(1)), c.Tab1) << int(c.Pos);
        EXPECT_EQ(Str(pc->DisplayRect()), c.Display) << int(c.Pos);
        // The active page fills the display area.
        EXPECT_EQ(Str(pc->ActivePage()->BoundsRect()), c.Display) << int(c.Pos);
    }
    EXPECT_TRUE(pc->TabRect(3).Width() == 0);
}

TEST_F(PageControl, MultiLineWrapsTabsIntoRowsAndGrowsTheStrip) {
    Make(5); // 5 x 80 does not fit in 296
    EXPECT_EQ(pc->RowCount(), 1);
    pc->SetMultiLine(true);
    EXPECT_EQ(pc->RowCount(), 2);
    EXPECT_EQ(Str(pc->TabRect(3)), "(2, 26, 82, 50)");
    EXPECT_EQ(pc->DisplayRect().Top, 2 + 2 * 24 + 4);
}

TEST_F(PageControl, ClickSelectsUnlessOnChangingRefuses) {
    Make(3);
    int changes = 0;
    pc->OnChange = [&](TObject*) { ++changes; };
    ASSERT_EQ(pc->ActivePageIndex(), 0);
    ClickAt(90, 10);
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    EXPECT_TRUE(pc->Pages(1)->Visible());
    EXPECT_FALSE(pc->Pages(0)->Visible());
    EXPECT_EQ(changes, 1);
    pc->OnChanging = [](TObject*, bool& Allow) { Allow = false; };
    ClickAt(170, 10);
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    EXPECT_EQ(changes, 1);
    // A page whose tab is hidden takes no place in the row.
    pc->OnChanging = nullptr;
    pc->Pages(1)->SetTabVisible(false);
    EXPECT_EQ(pc->Pages(2)->TabIndex(), 1);
    ClickAt(90, 10);
    EXPECT_EQ(pc->ActivePage(), pc->Pages(2));
}

TEST_F(PageControl, CtrlTabFromInsideAPageAndCtrlPageDownOnTheControl) {
    Make(3);
    auto* inner = new vcltest::TLogWin(F);
    inner->SetParent(pc->Pages(0));
    inner->SetBounds(5, 5, 50, 20);
    wt::ProcessMessages();
    inner->SetFocus();
    wt::KeyDown(win::VK_CONTROL);
    wt::Key(win::VK_TAB);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    wt::KeyDown(win::VK_SHIFT);
    wt::Key(win::VK_TAB);
    wt::KeyUp(win::VK_SHIFT);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // Ctrl+PageUp on the focused control wraps round to the last page.
    pc->SetFocus();
    wt::Key(win::VK_PRIOR);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    wt::Key(win::VK_NEXT);
    wt::KeyUp(win::VK_CONTROL);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // Ctrl+Tab with the focus outside the control leaves it alone.
    auto* outside = new vcltest::TLogWin(F);
    outside->SetParent(F);
    outside->SetBounds(320, 10, 50, 20);
    wt::ProcessMessages();
    outside->SetFocus();
    wt::KeyDown(win::VK_CONTROL);
    wt::Key(win::VK_TAB);
    wt::KeyUp(win::VK_CONTROL);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 0);
}

TEST_F(PageControl, DeletingPagesMovesTheActivePageOn) {
    Make(3);
    pc->SetActivePageIndex(1);
    delete pc->Pages(1);
    EXPECT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->ActivePage(), pc->Pages(1));
    delete pc;
    pc = nullptr;
    wt::ProcessMessages();
}

TEST_F(PageControl, CtrlPageDownAndUpFromControlsOnThePages) {
    Make(3);
    auto* list = new TListBox(F);
    list->SetParent(pc->Pages(0));
    list->SetBounds(5, 5, 100, 60);
    for (int i = 0; i < 20; ++i)
        list->Items()->Add("Item " + std::to_string(i));
    list->SetItemIndex(0);
    auto* other = new vcltest::TLogWin(F);
    other->SetParent(pc->Pages(1));
    other->SetBounds(5, 5, 50, 20);
    wt::ProcessMessages();
    list->SetFocus();
    // PageDown alone stays with the list.
    wt::Key(win::VK_NEXT);
    wt::ProcessMessages();
    int item = list->ItemIndex();
    EXPECT_GT(item, 0);
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // With Ctrl the page control takes it, once, and the list stays where it was.
    wt::KeyDown(win::VK_CONTROL);
    wt::Key(win::VK_NEXT);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 1);
    EXPECT_EQ(list->ItemIndex(), item);
    other->SetFocus();
    wt::Key(win::VK_PRIOR);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 0);
    // Backwards from the first page wraps round to the last.
    list->SetFocus();
    wt::Key(win::VK_PRIOR);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    EXPECT_EQ(list->ItemIndex(), item);
    // Outside the page control the keys are the focused control's own.
    pc->SetActivePageIndex(0);
    auto* outside = new TListBox(F);
    outside->SetParent(F);
    outside->SetBounds(320, 10, 60, 60);
    for (int i = 0; i < 20; ++i)
        outside->Items()->Add("Item " + std::to_string(i));
    wt::ProcessMessages();
    outside->SetFocus();
    wt::Key(win::VK_NEXT);
    wt::KeyUp(win::VK_CONTROL);
    wt::ProcessMessages();
    EXPECT_EQ(pc->ActivePageIndex(), 0);
}

// Pixels of the hot caption colour in a tab of the control, as the screen shows it.
int HotPixels(TPageControl* Pc, int Tab) {
    gfx::TBitmap32 shot;
    wt::CaptureWindow(Pc->Handle(), shot);
    const gfx::TColor32 hot = gfx::Color32(gfx::ColorToRGB(gfx::clHotLight));
    TRect r = Pc->TabRect(Tab);
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if ((shot.Pixel(x, y) | 0xFF000000u) == hot) ++n;
    return n;
}

TEST_F(PageControl, HotTrackLightsTheTabUnderTheMouseUntilItLeaves) {
    Make(3);
    auto hover = [&](int Tab) {
        TRect r = pc->TabRect(Tab);
        TPoint p = pc->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        wt::MoveMouse(p.X, p.Y);
        wt::ProcessMessages();
    };
    // Off by default.
    hover(1);
    EXPECT_EQ(HotPixels(pc, 1), 0);
    pc->SetHotTrack(true);
    hover(2);
    EXPECT_EQ(HotPixels(pc, 1), 0);
    EXPECT_GT(HotPixels(pc, 2), 0);
    hover(1);
    EXPECT_GT(HotPixels(pc, 1), 0);
    EXPECT_EQ(HotPixels(pc, 2), 0);
    // The selected tab keeps its own look.
    hover(0);
    EXPECT_EQ(HotPixels(pc, 0), 0);
    // Leaving the control, or switching tracking off, leaves no tab hot.
    hover(2);
    ASSERT_GT(HotPixels(pc, 2), 0);
    TPoint out = F->ClientToScreen({390, 290});
    wt::MoveMouse(out.X, out.Y);
    wt::ProcessMessages();
    EXPECT_EQ(HotPixels(pc, 2), 0);
    hover(2);
    ASSERT_GT(HotPixels(pc, 2), 0);
    pc->SetHotTrack(false);
    wt::ProcessMessages();
    EXPECT_EQ(HotPixels(pc, 2), 0);
}

} // namespace
