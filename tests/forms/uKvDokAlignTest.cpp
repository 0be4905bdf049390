// Edge docking on a two-monitor desktop whose second monitor's work area starts at (1980, 30):
// a drag against each edge clamps to that work area, the docked form hides to a 2-pixel strip
// with the mouse away and comes back with the mouse on the strip, also when the hidden form
// lies mostly on the other monitor; nothing happens maximized or inactive.
#include "forms/uKvDokAlign.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>

using namespace vcl;
using namespace vadiro;
namespace wt = win::testing;

namespace {

std::vector<win::TMonitorDesc> TwoMonitors() {
    return {{gfx::Rect(0, 0, 1920, 1080), gfx::Rect(0, 0, 1920, 1040), true, 96},
            {gfx::Rect(1920, 0, 3200, 1024), gfx::Rect(1980, 30, 3200, 1024), false, 96}};
}

std::string Str(const TRect& R) {
    return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " +
           std::to_string(R.Right) + ", " + std::to_string(R.Bottom) + ")";
}

class EdgeDocking : public vcltest::TVclTest {
protected:
    void SetUp() override {
        vcltest::TVclTest::SetUp();
        wt::ResetDesktop(TwoMonitors());
        F = MakeForm(2400, 300, 300, 500);
        F->SetBorderStyle(TBorderStyle::bsNone);
        F->SetBounds(2400, 300, 300, 500);
        F->Show();
        wt::ProcessMessages();
        ASSERT_TRUE(win::IsWindowVisible(F->Handle()));
        D = new TKvDokAlign(F);
    }
    // The rectangle a drag to (X, Y) leaves after docking had its say.
    TRect Drag(int X, int Y) {
        TRect r = gfx::Bounds(X, Y, 300, 500);
        win::SendMessage(F->Handle(), win::WM_MOVING, 0, win::LPARAM(&r));
        F->SetBounds(r.Left, r.Top, 300, 500);
        return r;
    }
    void Tick(int MouseX, int MouseY) {
        wt::MoveMouse(MouseX, MouseY);
        wt::ProcessMessages();
        wt::AdvanceTime(31);
        wt::ProcessMessages();
    }
    TForm* F = nullptr;
    TKvDokAlign* D = nullptr;
};

TEST_F(EdgeDocking, EachEdgeOfTheOffsetWorkAreaDocksHidesAndShows) {
    struct Case {
        const char* Name;
        TAnchorKind Edge;
        int X, Y;         // where the drag goes
        const char* Rect; // what docking leaves
        int HiddenLeft, HiddenTop;
        int StripX, StripY; // a point of the visible strip
    } cases[] = {
        {"left", TAnchorKind::akLeft, 1940, 300, "(1980, 300, 2280, 800)", 1682, 300, 1981, 400},
        {"top", TAnchorKind::akTop, 2300, 10, "(2300, 30, 2600, 530)", 2300, -468, 2400, 31},
        {"right", TAnchorKind::akRight, 2950, 300, "(2900, 300, 3200, 800)", 3198, 300, 3199, 400},
    };
    for (const Case& c : cases) {
        D->SetAnchors(TAnchors{c.Edge});
        F->SetBounds(2400, 300, 300, 500);
        EXPECT_EQ(Str(Drag(c.X, c.Y)), c.Rect) << c.Name;
        EXPECT_EQ(D->CurAnchors(), TAnchors{c.Edge}) << c.Name;
        EXPECT_TRUE(D->Timer()->Enabled()) << c.Name;
        TRect docked = F->BoundsRect();
        Tick(100, 100); // far away, on the first monitor
        EXPECT_EQ(F->Left(), c.HiddenLeft) << c.Name;
        EXPECT_EQ(F->Top(), c.HiddenTop) << c.Name;
        Tick(c.StripX, c.StripY);
        EXPECT_EQ(Str(F->BoundsRect()), Str(docked)) << c.Name;
    }
}

TEST_F(EdgeDocking, CornerClassifiesAsLeftAndAFreeDragUndocks) {
    D->SetAnchors(TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight});
    Drag(1900, 0);
    EXPECT_EQ(D->CurAnchors(), TAnchors{TAnchorKind::akLeft});
    Drag(2400, 300);
    EXPECT_TRUE(D->CurAnchors().Empty());
    EXPECT_FALSE(D->Timer()->Enabled());
}

TEST_F(EdgeDocking, NothingMovesWhenMaximizedHiddenOrInactive) {
    D->SetAnchors(TAnchors{TAnchorKind::akTop});
    Drag(2300, 10);
    ASSERT_EQ(F->Top(), 30);
    F->SetWindowState(TWindowState::wsMaximized);
    wt::ProcessMessages();
    TRect maxed = F->BoundsRect();
    Tick(100, 100);
    EXPECT_EQ(Str(F->BoundsRect()), Str(maxed));
    F->SetWindowState(TWindowState::wsNormal);
    wt::ProcessMessages();
    // Hidden while docked and shown: the pointer away from it does not slide it out.
    Tick(2400, 40);
    ASSERT_EQ(F->Top(), 30);
    F->Hide();
    Tick(100, 100);
    EXPECT_EQ(F->Top(), 30);
    F->Show();
    wt::ProcessMessages();
    // Inactive: a drag passes through unchanged and the timer leaves the form alone.
    D->SetActive(false);
    EXPECT_EQ(Str(Drag(2300, 5)), "(2300, 5, 2600, 505)");
    Tick(100, 100);
    EXPECT_EQ(F->Top(), 5);
}

TEST_F(EdgeDocking, TheFormsWindowProcedureComesBackWhenTheComponentGoes) {
    delete D;
    D = nullptr;
    TRect r = gfx::Bounds(2300, 5, 300, 500);
    win::SendMessage(F->Handle(), win::WM_MOVING, 0, win::LPARAM(&r));
    EXPECT_EQ(r.Top, 5);
}

// Showing a form classifies it again, without moving it: the next tick decides.
TEST_F(EdgeDocking, ShowingAHiddenFormDocksItAgainWithoutMovingIt) {
    // A form kept at the top of the first monitor, hidden there before the component came.
    delete D;
    D = nullptr;
    F->Hide();
    F->SetBounds(100, -498, 300, 500);
    D = new TKvDokAlign(F);
    ASSERT_TRUE(D->CurAnchors().Empty());
    F->Show();
    EXPECT_EQ(D->CurAnchors(), TAnchors{TAnchorKind::akTop});
    EXPECT_TRUE(D->Timer()->Enabled());
    EXPECT_EQ(F->Top(), -498);
    EXPECT_EQ(F->Left(), 100);
    Tick(200, 1); // on the strip
    EXPECT_EQ(F->Top(), 0);
    Tick(1000, 700);
    EXPECT_EQ(F->Top(), -498);
}

// A form docked and hidden at the side of the second monitor lies mostly on the first; hiding
// and showing it must not take it for a form of the first monitor.
TEST_F(EdgeDocking, HidingAndShowingKeepsTheEdgeAFormDockedAt) {
    struct Case {
        const char* Name;
        TAnchorKind Edge;
        int X; // where the drag goes
        int DockedLeft, HiddenLeft;
        int StripX; // a point of the visible strip
    } cases[] = {
        {"left", TAnchorKind::akLeft, 1940, 1980, 1682, 1981},
        {"right", TAnchorKind::akRight, 1700, 1620, 1918, 1919},
    };
    for (const Case& c : cases) {
        D->SetAnchors(TAnchors{c.Edge});
        F->SetBounds(c.X < 1920 ? 1000 : 2400, 300, 300, 500);
        TRect r = gfx::Bounds(c.X, 300, 300, 500);
        win::SendMessage(F->Handle(), win::WM_MOVING, 0, win::LPARAM(&r));
        F->SetBounds(r.Left, r.Top, 300, 500);
        ASSERT_EQ(F->Left(), c.DockedLeft) << c.Name;
        Tick(100, 900);
        ASSERT_EQ(F->Left(), c.HiddenLeft) << c.Name;
        F->Hide();
        wt::ProcessMessages();
        F->Show();
        wt::ProcessMessages();
        EXPECT_EQ(D->CurAnchors(), TAnchors{c.Edge}) << c.Name;
        EXPECT_EQ(F->Left(), c.HiddenLeft) << c.Name;
        Tick(c.StripX, 400);
        EXPECT_EQ(F->Left(), c.DockedLeft) << c.Name;
    }
}

} // namespace
