// Notifications: placement and stacking at 100 % and 150 %, fading on the virtual clock, the
// hover pause, the button, and the component freed while its windows show.
#include "popups/uVaDiroPopupMessage.h"

#include "controls/uVaDiroButton.h"
#include "core/uVaDiroIntf.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
namespace wt = win::testing;

namespace {

// Each test gets a fresh, unowned component. A test that frees it itself sets the pointer to null,
// and the delete in TearDown is then a no-op.
class PopupMessage : public vcltest::TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        Msg = new TVaDiroPopupMessage(nullptr);
    }
    void TearDown() override {
        delete Msg;
        // Handles the messages that free the component's windows before the next test starts.
        wt::ProcessMessages();
        // Resets the scale state that the stacking test changes.
        gActiveHighDPI = false;
        Screen->SetPixelsPerInch(96);
        TVclTest::TearDown();
    }
    // Live notification windows on the screen.
    static int LiveWindows() {
        int n = 0;
        for (int i = 0; i < Screen->FormCount(); ++i)
            n += dynamic_cast<TVaDiroPopupForm*>(Screen->Forms(i)) != nullptr;
        return n;
    }
    TVaDiroPopupMessage* Msg = nullptr;
};

// The monitor is 1200 by 430 with a 1200 by 400 work area. Windows stack from the bottom-right
// corner upwards with 1-pixel gaps. At 96 dpi two rows need 2 × 148 = 296 ≤ 400, so the third
// starts a new column. At 144 dpi 2 × 222 = 444 > 400, so the second already starts one.
TEST_F(PopupMessage, StacksUpwardsAndStartsANewColumnAtEachScale) {
    struct Case {
        int PPI;
        int Height; // of a one-line notification without icon or button
        int Width;
    } cases[] = {{96, 147, 228}, {144, 221, 342}};
    for (const Case& c : cases) {
        // Room for two rows at 100 %, one at 150 %: then a new column starts.
        wt::ResetDesktop({{gfx::Rect(0, 0, 1200, 430), gfx::Rect(0, 0, 1200, 400), true, c.PPI}});
        gActiveHighDPI = c.PPI != 96;
        Screen->SetPixelsPerInch(c.PPI); // no main form: the screen's scale applies
        std::vector<TVaDiroPopupForm*> w;
        for (int i = 0; i < 3; ++i)
            w.push_back(Msg->Popup("Title", "One line"));
        wt::ProcessMessages();
        for (auto* f : w) {
            EXPECT_EQ(f->Width(), c.Width) << c.PPI;
            EXPECT_EQ(f->Height(), c.Height) << c.PPI;
        }
        // A 1-pixel margin from the work area's right and bottom: 1200 − 228 − 1 = 971, and at 96
        // dpi 400 − 147 − 1 = 252.
        EXPECT_EQ(w[0]->Left(), 1200 - c.Width - 1);
        EXPECT_EQ(w[0]->Top(), 400 - c.Height - 1);
        if (2 * (c.Height + 1) <= 400) {
            EXPECT_EQ(w[1]->Left(), w[0]->Left());
            EXPECT_EQ(w[1]->Top() + w[1]->Height() + 1, w[0]->Top()) << c.PPI;
            EXPECT_EQ(w[2]->Left(), w[1]->Left() - c.Width - 1);
            EXPECT_EQ(w[2]->Top(), 400 - c.Height - 1);
        } else {
            EXPECT_EQ(w[1]->Left(), w[0]->Left() - c.Width - 1);
        }
        // No two windows overlap, whatever the scale.
        for (size_t i = 0; i < w.size(); ++i)
            for (size_t j = i + 1; j < w.size(); ++j) {
                gfx::TRect a = w[i]->BoundsRect(), b = w[j]->BoundsRect();
                bool overlap =
                    a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
                EXPECT_FALSE(overlap) << c.PPI << " " << i << " " << j;
            }
        // Closing the windows must empty the component's list once messages are processed.
        for (auto* f : w)
            f->Close();
        wt::ProcessMessages();
        EXPECT_TRUE(Msg->List().empty());
        EXPECT_EQ(LiveWindows(), 0);
    }
}

// With a 1000 ms pause, opacity climbs one step a millisecond, reaching 250 at 250 ms and capping
// at 255. The window is still shown at 960 ms and fading at 1060 ms. After 400 ms more it frees
// itself, OnClose reports its ID once and the list is empty.
TEST_F(PopupMessage, FadesInStaysThenFadesOutAndFreesItself) {
    Msg->SetClosePause(1000);
    std::vector<std::string> closed;
    Msg->OnClose = [&](TObject* s) { closed.push_back(static_cast<TVaDiroPopupForm*>(s)->ID()); };
    TVaDiroPopupForm* f = Msg->Popup("T", "Text", TKvMessageIcon::miNone, "first", 0, 0);
    // The reference turns false when the form is freed, so the self-free can be checked without
    // touching a dangling pointer.
    TComponentRef<TVaDiroPopupForm> alive(f);
    EXPECT_EQ(f->AlphaBlendValue(), 0);
    wt::AdvanceTime(250);
    EXPECT_EQ(f->AlphaBlendValue(), 250);
    wt::AdvanceTime(10);
    EXPECT_EQ(f->AlphaBlendValue(), 255);
    wt::AdvanceTime(700); // 960 ms: still shown
    EXPECT_FALSE(f->BlendHide());
    wt::AdvanceTime(100);
    EXPECT_TRUE(f->BlendHide());
    wt::AdvanceTime(400);
    wt::ProcessMessages();
    EXPECT_FALSE(alive);
    EXPECT_EQ(closed, std::vector<std::string>{"first"});
    EXPECT_TRUE(Msg->List().empty());
}

// With a 500 ms pause the window is already fading by 700 ms. Hovering makes it opaque and keeps
// it for as long as the mouse stays. Leaving restarts the full pause: it is still opaque 400 ms
// later and gone after 1000 ms more.
TEST_F(PopupMessage, HoverMakesOpaqueAndRestartsThePause) {
    Msg->SetClosePause(500);
    TVaDiroPopupForm* f = Msg->Popup("T", "Text");
    TComponentRef<TVaDiroPopupForm> alive(f);
    wt::AdvanceTime(700); // faded in, pause over, fading out
    ASSERT_TRUE(f->BlendHide());
    ASSERT_LT(f->AlphaBlendValue(), 255);
    f->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(f->AlphaBlendValue(), 255);
    wt::AdvanceTime(2000);
    EXPECT_TRUE(alive); // stays while hovered
    f->Perform(CM_MOUSELEAVE, 0, 0);
    wt::AdvanceTime(400);
    EXPECT_TRUE(alive);
    EXPECT_EQ(f->AlphaBlendValue(), 255);
    wt::AdvanceTime(1000);
    wt::ProcessMessages();
    EXPECT_FALSE(alive);

    // A pause of 0 means the window never closes by itself, even after a hover.
    Msg->SetClosePause(0);
    f = Msg->Popup("T", "Forever");
    alive = f;
    wt::AdvanceTime(5000);
    f->Perform(CM_MOUSEENTER, 0, 0);
    f->Perform(CM_MOUSELEAVE, 0, 0);
    wt::AdvanceTime(10000);
    EXPECT_TRUE(alive);
}

// PopupXY closes the other notifications; with animation off they go as soon as messages are
// handled.
TEST_F(PopupMessage, ExplicitPlaceClosesTheOthers) {
    Msg->SetActiveAnimate(false);
    Msg->Popup("A", "a");
    Msg->Popup("B", "b");
    TVaDiroPopupForm* f = Msg->PopupXY("C", "c", TKvMessageIcon::miNone, 300, 400);
    wt::ProcessMessages();
    ASSERT_EQ(Msg->List().size(), 1u);
    EXPECT_EQ(Msg->List()[0], f);
    EXPECT_EQ(LiveWindows(), 1);
    // The window's left is one less than X and its bottom lies one pixel above Y: 300 gives 299,
    // and 400 − 147 − 1 = 252.
    EXPECT_EQ(f->Left(), 299);
    EXPECT_EQ(f->Top(), 400 - 147 - 1);
}

// SetButton copies the settings, so the caption survives the source button's destruction. A
// visible button adds 35 to the one-line height of 147, sits 31 pixels above the bottom and is
// centred horizontally.
TEST_F(PopupMessage, ButtonSetterCopiesAndButtonSitsAboveTheBottom) {
    {
        TMsgButton other;
        other.SetVisible(true);
        other.SetCaption("Open");
        Msg->SetButton(&other);
    } // the component's button does not go with it
    EXPECT_EQ(Msg->Button()->Caption(), "Open");
    TVaDiroPopupForm* f = Msg->Popup("T", "Text");
    wt::ProcessMessages();
    EXPECT_EQ(f->Height(), 147 + 35);
    TVaDiroButton* b = nullptr;
    for (int i = 0; i < f->ControlCount(); ++i)
        if (auto* c = dynamic_cast<TVaDiroButton*>(f->Controls(i))) b = c;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), "Open");
    EXPECT_EQ(f->Height() - (b->Top() + b->Height()), 31);
    EXPECT_EQ(b->Left(), (f->Width() - b->Width()) / 2);
}

// First the component is freed while three windows fade, and 10 s of timer time must find no
// window left. Then it is freed from inside its own button's click handler, with two windows
// showing.
TEST_F(PopupMessage, FreeingTheComponentClosesItsWindows) {
    // Freed while three show and fade: the windows go with it and their timers reach nothing.
    for (int i = 0; i < 3; ++i)
        Msg->Popup("T", "Text " + std::to_string(i));
    wt::AdvanceTime(100);
    delete Msg;
    Msg = nullptr;
    wt::AdvanceTime(10000);
    EXPECT_EQ(LiveWindows(), 0);

    // Freed by its own button's handler.
    Msg = new TVaDiroPopupMessage(nullptr);
    Msg->Button()->SetVisible(true);
    Msg->SetActiveAnimate(false);
    TVaDiroPopupForm* f = Msg->Popup("T", "Text");
    Msg->Popup("T", "Other");
    // Captures this so the handler clears the fixture's pointer, which both the final check and
    // TearDown rely on.
    Msg->OnButtonClick = [this](TObject*) {
        delete Msg;
        Msg = nullptr;
    };
    wt::AdvanceTime(50); // the skinned frame shows a moment after the window
    TVaDiroButton* b = nullptr;
    for (int i = 0; i < f->ControlCount(); ++i)
        if (auto* c = dynamic_cast<TVaDiroButton*>(f->Controls(i))) b = c;
    ASSERT_NE(b, nullptr);
    gfx::TPoint p = vcltest::Centre(b);
    wt::Click(p.X, p.Y);
    wt::ProcessMessages();
    wt::AdvanceTime(1000);
    EXPECT_EQ(Msg, nullptr);
    EXPECT_EQ(LiveWindows(), 0);
}

} // namespace
