// The size grip: its image one pixel in from the corner, sizing the form from the bottom-right
// corner by dragging it, nothing while the form is maximized, and no hold on a destroyed form.
#include "forms/uVaDiroSizeGrip.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace vadiro;
namespace wt = win::testing;

namespace {

class SizeGrip : public vcltest::TVclTest {
protected:
    TVaDiroSizeGrip* Make() {
        F = MakeForm(100, 100, 400, 300);
        F->SetBorderStyle(TBorderStyle::bsNone);
        F->SetBounds(100, 100, 400, 300);
        F->Show();
        auto* g = new TVaDiroSizeGrip(F);
        g->SetParent(F);
        g->SetBounds(F->ClientWidth() - 20, F->ClientHeight() - 20, 20, 20);
        g->Invalidate();
        wt::ProcessMessages();
        return g;
    }
    TForm* F = nullptr;
};

TEST_F(SizeGrip, DraggingTheGripSizesTheFormFromTheCorner) {
    TVaDiroSizeGrip* g = Make();
    ASSERT_TRUE(g->Dragged());
    EXPECT_EQ(g->DestForm(), F);
    EXPECT_EQ(g->Cursor(), crSizeNWSE);
    TPoint p = g->ClientToScreen({10, 10});
    wt::Press(p.X, p.Y);
    wt::MoveMouse(p.X + 30, p.Y + 20);
    wt::Release(p.X + 30, p.Y + 20);
    wt::ProcessMessages();
    EXPECT_EQ(F->Width(), 430);
    EXPECT_EQ(F->Height(), 320);
    // The grip follows the corner.
    EXPECT_EQ(g->Left(), F->ClientWidth() - 20);
}

TEST_F(SizeGrip, AMaximizedFormIsNotSizedByTheGrip) {
    TVaDiroSizeGrip* g = Make();
    F->SetWindowState(TWindowState::wsMaximized);
    g->Invalidate();
    wt::ProcessMessages();
    EXPECT_FALSE(g->Dragged());
    TRect before = F->BoundsRect();
    TPoint p = g->ClientToScreen({10, 10});
    wt::Press(p.X, p.Y);
    wt::MoveMouse(p.X - 30, p.Y - 20);
    wt::Release(p.X - 30, p.Y - 20);
    wt::ProcessMessages();
    EXPECT_EQ(F->BoundsRect(), before);
}

TEST_F(SizeGrip, TheGripLetsGoOfADestroyedForm) {
    TVaDiroSizeGrip* g = Make();
    auto* other = MakeForm(600, 100, 300, 200);
    // A grip owned elsewhere, first painted on a form that is then destroyed.
    auto* grip = new TVaDiroSizeGrip(other);
    grip->SetParent(F);
    grip->SetBounds(0, 0, 20, 20);
    grip->Invalidate();
    wt::ProcessMessages();
    ASSERT_EQ(grip->DestForm(), F);
    (void)g;
    grip->SetParent(nullptr);
    delete F;
    F = nullptr;
    wt::ProcessMessages();
    EXPECT_EQ(grip->DestForm(), nullptr);
    // A press on the grip now, on a form of its own, sizes nothing and does not crash.
    grip->SetParent(other);
    grip->Perform(win::WM_LBUTTONDOWN, 0, 0);
}

} // namespace
