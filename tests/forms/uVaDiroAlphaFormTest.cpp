// The alpha form: its shape comes from the picture (clicks pass through transparent pixels),
// resize bands answer the hit test, a press elsewhere moves the window, the layered style
// survives a new window handle, drawing lets no other message run, title-bar controls take
// the presses over them, and registrations close together give one draw.
#include "forms/uVaDiroAlphaForm.h"
#include "forms/uVaDiroNCImage.h"
#include "resources/uVaDiroResManager.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
namespace wt = win::testing;

namespace {

// A title-bar control that counts the times it is painted and logs its presses.
class TProbe : public TVaDiroNCCtrlBase {
public:
    TProbe(TForm* Owner, std::string AName, std::vector<std::string>& ALog)
        : TVaDiroNCCtrlBase(Owner), Name(std::move(AName)), Log(ALog) {
        Pos()->SetXValue(40);
        Pos()->SetYValue(40);
    }
    void Paint(gfx::TBitmap32* Canvas) override {
        TVaDiroNCCtrlBase::Paint(Canvas);
        ++Paints;
    }
    void LMouseDown() override {
        Log.push_back(Name + " down");
        TVaDiroNCCtrlBase::LMouseDown();
    }
    void LMouseUp() override {
        Log.push_back(Name + " up");
        TVaDiroNCCtrlBase::LMouseUp();
    }
    std::string Name;
    std::vector<std::string>& Log;
    int Paints = 0;
};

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

// A fully opaque face, title-bar controls over (40, 40)-(65, 65) of the form, the mouse
// parked away from the form.
class AlphaFormTitleBar : public AlphaForm {
protected:
    void SetUp() override {
        AlphaForm::SetUp();
        Face->Clear(0xFF2040C0);
        wt::MoveMouse(10, 10);
        wt::ProcessMessages();
    }
    // Lets the controls register and the window take its picture.
    void Settle() {
        wt::ProcessMessages();
        wt::AdvanceTime(60);
        wt::ProcessMessages();
    }
    // A press at form point (X, Y), a drag by (30, 20) and the release; long after the last
    // press, so that it is no double click.
    void PressAndDrag(int X, int Y) {
        wt::AdvanceTime(1000);
        wt::ProcessMessages();
        int x = F->Left() + X, y = F->Top() + Y;
        wt::MoveMouse(x, y);
        wt::ProcessMessages();
        wt::Press(x, y);
        wt::MoveMouse(x + 30, y + 20);
        wt::Release(x + 30, y + 20);
        wt::ProcessMessages();
    }
    std::vector<std::string> Log;
};

TEST_F(AlphaFormTitleBar, APressOverAControlGoesToItAndDoesNotMoveTheWindow) {
    auto* probe = new TProbe(F, "probe", Log);
    Settle();
    ASSERT_TRUE(probe->Hooked());
    ASSERT_EQ(A->NCCtrlList()->IndexOf(probe), 0);
    int paints = probe->Paints;
    wt::MoveMouse(150, 150);
    wt::ProcessMessages();
    wt::Click(150, 150);
    wt::ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"probe down", "probe up"}));
    // Each press and each release redraws the window (and the control's own repaints too).
    EXPECT_GE(probe->Paints, paints + 2);
    // A drag that starts on the control does not move the window; the release away from the
    // control is not its own.
    Log.clear();
    PressAndDrag(50, 50);
    EXPECT_EQ(Log, (std::vector<std::string>{"probe down"}));
    EXPECT_EQ(F->Left(), 100);
    EXPECT_EQ(F->Top(), 100);
    // Beside the control the press moves the window.
    Log.clear();
    PressAndDrag(150, 100);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(F->Left(), 130);
    EXPECT_EQ(F->Top(), 120);
}

TEST_F(AlphaFormTitleBar, AnImageThatDoesNotCaptureTheMouseIsPassedOver) {
    // Listed first, over the same spot as the probe behind it.
    auto* image = new TVaDiroNCImage(F);
    image->SetPicture("AlphaFace"); // 6 x 6
    image->Pos()->SetXValue(40);
    image->Pos()->SetYValue(40);
    image->SetCaptureMouse(false);
    image->OnLMouseDown = [this](TObject*) { Log.push_back("image down"); };
    auto* probe = new TProbe(F, "probe", Log);
    Settle();
    ASSERT_EQ(A->NCCtrlList()->IndexOf(image), 0);
    ASSERT_EQ(A->NCCtrlList()->IndexOf(probe), 1);

    PressAndDrag(42, 42);
    EXPECT_EQ(Log, (std::vector<std::string>{"probe down"}));
    EXPECT_EQ(F->Left(), 100);

    // With nothing behind it, the press moves the window as on a bare face ...
    Log.clear();
    probe->SetVisible(false);
    PressAndDrag(42, 42);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(F->Left(), 130);
    EXPECT_EQ(F->Top(), 120);
    // ... and only redraws when moving is off.
    A->SetEnabledMove(false);
    PressAndDrag(80, 70);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(F->Left(), 130);

    // An image that captures the mouse takes the press itself, before the probe.
    probe->SetVisible(true);
    image->SetCaptureMouse(true);
    PressAndDrag(42, 42);
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ(Log.front(), "image down");
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "probe down"), 0);
}

TEST_F(AlphaFormTitleBar, RegistrationsCloseTogetherGiveOneDraw) {
    gfx::TBitmap32 saved;
    A->SaveBitmap = &saved;
    auto* first = new TProbe(F, "first", Log);
    wt::ProcessMessages();
    ASSERT_TRUE(first->Hooked());
    wt::AdvanceTime(30);
    wt::ProcessMessages();
    EXPECT_EQ(first->Paints, 0);
    // The second registration, 30 ms after the first, starts the wait again.
    auto* second = new TProbe(F, "second", Log);
    second->Pos()->SetXValue(100);
    wt::ProcessMessages();
    ASSERT_TRUE(second->Hooked());
    wt::AdvanceTime(30);
    wt::ProcessMessages();
    EXPECT_EQ(first->Paints, 0);
    EXPECT_EQ(saved.Width(), 0);
    wt::AdvanceTime(25);
    wt::ProcessMessages();
    EXPECT_EQ(first->Paints, 1);
    EXPECT_EQ(second->Paints, 1);
    EXPECT_EQ(saved.Width(), 300);
    // The timer fired once only.
    wt::AdvanceTime(500);
    wt::ProcessMessages();
    EXPECT_EQ(first->Paints, 1);
    A->SaveBitmap = nullptr;
}

// Whether it removes itself from its own handler or its owner deletes it, a control that goes
// leaves the window's picture.
TEST_F(AlphaFormTitleBar, AControlThatGoesLeavesThePicture) {
    auto dot = std::make_shared<TVaDiroImage>();
    dot->SetSize(6, 6);
    dot->Clear(0xFFE02020);
    TVaDiroResManagerObj()->OnGetImage = [this, dot](TObject*, const std::string& Id,
                                                     std::shared_ptr<TVaDiroImage>& Image) {
        if (Id == "AlphaFace") Image = Face;
        if (Id == "Dot") Image = dot;
    };
    for (bool directly : {false, true}) {
        SCOPED_TRACE(directly ? "deleted directly" : "removed itself");
        auto* image = new TVaDiroNCImage(F);
        image->SetPicture("Dot");
        image->Pos()->SetXValue(40);
        image->Pos()->SetYValue(40);
        gfx::TBitmap32 saved;
        A->SaveBitmap = &saved;
        Settle();
        ASSERT_EQ(saved.Pixel(42, 42), 0xFFE02020u);
        vcl::TComponentRef<TVaDiroNCImage> alive(image);
        if (directly)
            delete image;
        else
            image->RemoveSelf();
        wt::ProcessMessages();
        ASSERT_FALSE(alive);
        EXPECT_EQ(saved.Pixel(42, 42), 0xFF2040C0u);
        A->SaveBitmap = nullptr;
    }
}

} // namespace
