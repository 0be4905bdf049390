// The alpha form: its shape comes from the picture (clicks pass through transparent pixels),
// resize bands answer the hit test, a press elsewhere moves the window, the layered style
// survives a new window handle, and drawing lets no other message run.
#include "forms/uVaDiroAlphaForm.h"
#include "resources/uVaDiroResManager.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace vadiro;
namespace wt = win::testing;

namespace {

class AlphaForm : public vcltest::TVclTest {
protected:
    void SetUp() override {
        vcltest::TVclTest::SetUp();
        // A 6 x 6 face: an opaque 2-pixel ring round a transparent middle, which the nine-block
        // stretch turns into a 2-pixel frame round a hole.
        Face = std::make_shared<TVaDiroImage>();
        Face->SetSize(6, 6);
        Face->Clear(0xFF2040C0);
        for (int y = 2; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
                Face->SetPixel(x, y, 0);
        TVaDiroResManagerObj()->OnGetImage = [this](TObject*, const std::string& Id,
                                                    std::shared_ptr<TVaDiroImage>& Image) {
            if (Id == "AlphaFace") Image = Face;
        };
        Below = MakeForm(50, 50, 500, 400);
        Below->Show();
        F = MakeForm(100, 100, 300, 200);
        A = new TVaDiroAlphaForm(F);
        A->SetBackground("AlphaFace");
        F->SetBounds(100, 100, 300, 200);
        F->Show();
        wt::ProcessMessages();
        wt::AdvanceTime(60);
        wt::ProcessMessages();
    }
    void TearDown() override {
        TVaDiroResManagerObj()->OnGetImage = nullptr;
        vcltest::TVclTest::TearDown();
    }
    std::shared_ptr<TVaDiroImage> Face;
    TForm* Below = nullptr;
    TForm* F = nullptr;
    TVaDiroAlphaForm* A = nullptr;
};

TEST_F(AlphaForm, ShapeComesFromThePictureAndClicksPassThroughTheHole) {
    EXPECT_EQ(win::GetWindowLong(F->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED,
              win::LONG_PTR(win::WS_EX_LAYERED));
    EXPECT_EQ(F->BorderStyle(), TBorderStyle::bsNone);
    EXPECT_EQ(win::WindowFromPoint({101, 200}), F->Handle());     // on the frame
    EXPECT_EQ(win::WindowFromPoint({250, 200}), Below->Handle()); // through the hole
}

TEST_F(AlphaForm, ResizeBandsAnswerTheHitTestUnlessMaximized) {
    struct Case {
        int X, Y;
        win::LRESULT Code;
    } cases[] = {
        {295, 3, win::HTTOPRIGHT},      {150, 3, win::HTTOP},      {3, 3, win::HTTOPLEFT},
        {295, 195, win::HTBOTTOMRIGHT}, {150, 195, win::HTBOTTOM}, {3, 100, win::HTLEFT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::SendMessage(F->Handle(), win::WM_NCHITTEST, 0,
                                   win::MAKELPARAM(100 + c.X, 100 + c.Y)),
                  c.Code)
            << c.X << "," << c.Y;
    EXPECT_EQ(win::SendMessage(F->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(250, 200)),
              win::HTCLIENT);
}

TEST_F(AlphaForm, APressOnTheFrameMovesTheWindow) {
    A->SetHitTestWidth(0);
    wt::Press(101, 200);
    wt::MoveMouse(131, 220);
    wt::Release(131, 220);
    wt::ProcessMessages();
    EXPECT_EQ(F->Left(), 130);
    EXPECT_EQ(F->Top(), 120);
    A->SetEnabledMove(false);
    wt::Press(131, 220);
    wt::MoveMouse(161, 240);
    wt::Release(161, 240);
    wt::ProcessMessages();
    EXPECT_EQ(F->Left(), 130);
}

TEST_F(AlphaForm, ANewWindowHandleStaysLayeredAndGetsItsPicture) {
    F->RecreateWnd();
    wt::ProcessMessages();
    EXPECT_EQ(win::GetWindowLong(F->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED,
              win::LONG_PTR(win::WS_EX_LAYERED));
    wt::AdvanceTime(60);
    wt::ProcessMessages();
    EXPECT_EQ(win::WindowFromPoint({101, 200}), F->Handle());
}

TEST_F(AlphaForm, DrawingLetsNoOtherMessageRun) {
    constexpr win::UINT kProbe = win::WM_USER + 55;
    bool seen = false;
    TWndMethod old = F->WindowProc;
    F->WindowProc = [&](TMessage& M) {
        if (M.Msg == kProbe) seen = true;
        old(M);
    };
    gfx::TBitmap32 saved;
    A->SaveBitmap = &saved;
    win::PostMessage(F->Handle(), kProbe, 0, 0);
    A->Invalidate();
    EXPECT_FALSE(seen);
    EXPECT_EQ(saved.Width(), 300);
    EXPECT_EQ(saved.Pixel(150, 100) >> 24, 0u);
    EXPECT_EQ(saved.Pixel(0, 100), 0xFF2040C0u);
    wt::ProcessMessages();
    EXPECT_TRUE(seen);
    A->SaveBitmap = nullptr;
    F->WindowProc = old;
}

} // namespace
