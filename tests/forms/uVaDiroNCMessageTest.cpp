// The title-bar ticker on the virtual clock: where its text stands tick by tick, looping or
// stopping, what reaches the window, an area reaching past the window's left edge, clicks.
#include "uVaDiroFormTestUtil.h"

#include "forms/uVaDiroNCMessage.h"

#include <vector>

using namespace vcl;
using namespace vadiro;
using namespace formtest;
namespace wt = win::testing;

class NCMessage : public SkinForm {
protected:
    // A skinned form W wide at (100, 100) with a ticker ending XValue pixels from its right
    // edge; shown and painted once.
    TVaDiroNCMessage* MakeTicker(int W, int XValue, int Width, const std::string& Text = "News") {
        FForm = MakeForm(100, 100, W, 200);
        new TVaDiroForm(FForm);
        auto* t = new TVaDiroNCMessage(FForm);
        t->Pos()->SetXValue(XValue);
        t->SetWidth(Width);
        t->SetText(Text);
        t->Font()->SetColor(gfx::clBlack);
        ShowSkinned(FForm);
        return t;
    }
    int TextWidth(TVaDiroNCMessage* T) {
        gfx::TBitmap32 s(1, 1);
        TBitmap32Canvas c(s);
        c.Font()->Assign(T->Font());
        return c.TextWidth(T->Text());
    }
    TForm* FForm = nullptr;
};

TEST_F(NCMessage, TextScrollsByStepEverySpeedMilliseconds) {
    auto* t = MakeTicker(600, 150, 200);
    EXPECT_TRUE(t->Scrolling());
    EXPECT_EQ(t->MessageRect().Left, 250);
    EXPECT_EQ(t->MessageRect().Right, 450);
    // The text enters at the right edge of the area, then moves Step pixels per tick.
    wt::AdvanceTime(t->Speed() - t->Speed() % 100);
    const int start = t->DispX();
    EXPECT_EQ(start, 450);
    wt::AdvanceTime(300);
    EXPECT_EQ(t->DispX(), start - 6);
    t->SetStep(5);
    t->SetSpeed(50);
    wt::AdvanceTime(100);
    EXPECT_EQ(t->DispX(), start - 16);
    // 0 behaves as 1.
    t->SetStep(0);
    EXPECT_EQ(t->Step(), 1);
    wt::AdvanceTime(50);
    EXPECT_EQ(t->DispX(), start - 17);
    // Turned off, it stays where it is.
    t->SetActiveScroll(false);
    wt::AdvanceTime(500);
    EXPECT_EQ(t->DispX(), start - 17);
}

TEST_F(NCMessage, TextShowsOnlyInsideItsArea) {
    auto* t = MakeTicker(600, 150, 200, "Scrolling news");
    wt::AdvanceTime(100 * 40); // 80 pixels in
    gfx::TBitmap32 img;
    wt::CaptureWindow(FForm->Handle(), img);
    const gfx::TRect r = t->MessageRect();
    auto darkIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = x0; x < x1; ++x)
                n += gfx::BlueComponent(img.Pixel(x, y)) < 100; // on a blue title bar
        return n;
    };
    EXPECT_GT(darkIn(t->DispX(), r.Right), 20) << "the text is drawn where it stands";
    EXPECT_EQ(darkIn(r.Left, t->DispX() - 1), 0);
    // A frame repaint puts the last piece back.
    win::RedrawWindow(FForm->Handle(), nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE);
    wt::ProcessMessages();
    wt::CaptureWindow(FForm->Handle(), img);
    EXPECT_GT(darkIn(t->DispX(), r.Right), 20);
}

TEST_F(NCMessage, WithoutLoopModeItStopsOnceTheTextHasLeft) {
    auto* t = MakeTicker(600, 150, 50);
    t->SetLoopMode(false);
    const int tw = TextWidth(t);
    wt::AdvanceTime(100); // enters at the right edge
    // (50 + text width) / 2 ticks to pass the left edge.
    wt::AdvanceTime(100 * ((50 + tw) / 2 + 2));
    EXPECT_FALSE(t->Scrolling());
    EXPECT_LT(t->DispX() + tw, t->MessageRect().Left);
    const int stopped = t->DispX();
    wt::AdvanceTime(1000);
    EXPECT_EQ(t->DispX(), stopped);
}

// An area reaching past the window's left edge (a wide ticker on a narrow form): nothing is
// read or drawn outside the title bar or the text, and the text still loops.
TEST_F(NCMessage, AnAreaPastTheLeftEdgeStaysInBounds) {
    auto* t = MakeTicker(200, 150, 400, "Narrow");
    ASSERT_LT(t->MessageRect().Left, 0);
    const int tw = TextWidth(t);
    int loops = 0, last = t->DispX();
    for (int i = 0; i < 500; ++i) {
        wt::AdvanceTime(100);
        if (t->DispX() > last) ++loops;
        last = t->DispX();
    }
    EXPECT_GE(loops, 1);
    EXPECT_LE(500 * 2 / (400 + tw + 2), loops + 1);
    gfx::TBitmap32 img;
    wt::CaptureWindow(FForm->Handle(), img);
    EXPECT_EQ(img.Width(), 200);
}

TEST_F(NCMessage, PressDragsTheWindowUnlessItTakesClicks) {
    auto* t = MakeTicker(600, 150, 200);
    std::vector<win::WPARAM> commands;
    TWndMethod old = FForm->WindowProc;
    FForm->WindowProc = [&](TMessage& m) {
        if (m.Msg == win::WM_SYSCOMMAND) {
            commands.push_back(m.WParam);
            return;
        }
        old(m);
    };
    int clicks = 0, downs = 0;
    t->OnClick = [&](TObject*) { ++clicks; };
    t->OnLMouseDown = [&](TObject*) { ++downs; };
    win::RECT wr = WindowRect(FForm);
    const int x = wr.Left + 300, y = wr.Top + t->MessageRect().Top + 3;
    wt::MoveMouse(x, y);
    wt::ProcessMessages();
    wt::Click(x, y);
    wt::ProcessMessages();
    EXPECT_EQ(commands, (std::vector<win::WPARAM>{WM_F012}));
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(clicks, 0);
    commands.clear();
    t->SetAllowClick(true);
    wt::MoveMouse(x, y + 60); // out and in again: the hover starts with the clicks allowed
    wt::ProcessMessages();
    wt::AdvanceTime(1000); // no double click
    wt::MoveMouse(x + 1, y);
    wt::ProcessMessages();
    EXPECT_EQ(t->State(), TNCButtonState::bsHot);
    wt::Click(x + 1, y);
    wt::ProcessMessages();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 1);
}

// A width read from a form file is held to what a window can be: the cached background of the
// area never asks for more.
TEST_F(NCMessage, WidthIsHeldToTheWidestWindow) {
    auto* t = MakeTicker(600, 150, 200);
    t->SetWidth(2000000000);
    EXPECT_EQ(t->Width(), win::kMaxWindowSide);
    t->SetWidth(-5);
    EXPECT_EQ(t->Width(), 0);
    wt::AdvanceTime(500); // ticks over an empty area do nothing
    EXPECT_TRUE(t->Scrolling());
}
