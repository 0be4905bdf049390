// Hints: the pauses on the virtual clock, CM_HINTSHOW and OnShowHint changing or refusing a
// hint, the replaceable hint window class, and the default hint window on the screen.
#include "VclTestUtil.h"

#include "platform/vcl/Hints.h"

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;

namespace {

uint64_t Now() {
    return wt::Headless().Now();
}

// A hint window that logs its showing and hiding with the clock.
class TLogHintWindow : public THintWindow {
public:
    using THintWindow::THintWindow;
    void ActivateHintData(const TRect& Rect, const std::string& Hint, void* AData) override {
        gEvents.push_back("show " + Hint + " @" + std::to_string(Now()));
        LastRect = Rect;
        THintWindow::ActivateHintData(Rect, Hint, AData);
    }
    static inline TRect LastRect;

protected:
    void DestroyWnd() override {
        gEvents.push_back("hide @" + std::to_string(Now()));
        THintWindow::DestroyWnd();
    }
};

// A control that changes or refuses its hint in CM_HINTSHOW.
class THintShowControl : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    std::string NewText;
    bool Refuse = false;
    int Reshow = 0;

protected:
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == CM_HINTSHOW) {
            auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
            gEvents.push_back("CM_HINTSHOW " + info->HintStr + " at " +
                              std::to_string(info->CursorPos.X) + "," +
                              std::to_string(info->CursorPos.Y));
            if (!NewText.empty()) info->HintStr = NewText;
            if (Reshow) info->ReshowTimeout = Reshow;
            Message.Result = Refuse ? 1 : 0;
            return;
        }
        TGraphicControl::Dispatch(Message);
    }
};

class Hints : public TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        Application->CancelHint();
        FOldClass = HintWindowClass;
        HintWindowClass = &HintWindowFactory<TLogHintWindow>;
        Application->SetShowHint(true);
        Application->SetHintPause(500);
        Application->SetHintShortPause(50);
        Application->SetHintHidePause(2500);
        Application->OnShowHint = nullptr;
        Form = MakeForm(100, 100, 400, 300);
        Form->SetShowHint(true);
        A = Add("A", "Alpha", 10);
        B = Add("B", "Beta|the long text of Beta", 110);
        Form->Show();
        wt::ProcessMessages();
    }
    void TearDown() override {
        Application->CancelHint();
        HintWindowClass = FOldClass;
        Application->OnShowHint = nullptr;
        TVclTest::TearDown();
    }
    THintShowControl* Add(const std::string& Name, const std::string& Hint, int Left) {
        auto* c = new THintShowControl(Form);
        c->SetName(Name);
        c->SetParent(Form);
        c->SetBounds(Left, 10, 80, 30);
        c->SetHint(Hint);
        return c;
    }
    void MoveTo(TControl* C, int dx = 0) {
        TPoint p = Centre(C);
        wt::MoveMouse(p.X + dx, p.Y);
        wt::ProcessMessages();
    }
    THintWindowClass FOldClass = nullptr;
    TForm* Form = nullptr;
    THintShowControl* A = nullptr;
    THintShowControl* B = nullptr;
};

TEST_F(Hints, PausesOnTheVirtualClock) {
    MoveTo(A);
    wt::AdvanceTime(499);
    MoveTo(A, 3); // moving inside the control does not start the pause again
    EXPECT_EQ(gEvents, Strings{});
    wt::AdvanceTime(1);
    // Then the next control after the short pause, and hiding after the hide pause.
    wt::AdvanceTime(100);
    MoveTo(B);
    wt::AdvanceTime(50);
    wt::AdvanceTime(2500);
    // Hidden by time, the hint stays away while the cursor stays; the next control waits the
    // whole pause again.
    wt::AdvanceTime(1000);
    MoveTo(A);
    wt::AdvanceTime(500);
    EXPECT_EQ(gEvents, (Strings{"CM_HINTSHOW Alpha at 43,15", "show Alpha @500", "hide @600",
                                "CM_HINTSHOW Beta at 40,15", "show Beta @650", "hide @3150",
                                "CM_HINTSHOW Alpha at 40,15", "show Alpha @4650"}));
    // The window stands below the cursor, at the size the text needs.
    TPoint c = Centre(A);
    EXPECT_EQ(TLogHintWindow::LastRect.Left, c.X);
    EXPECT_EQ(TLogHintWindow::LastRect.Top, c.Y + 20);
    ASSERT_NE(Application->HintWindow(), nullptr);
    TRect need = Application->HintWindow()->CalcHintRect(1920, "Alpha", nullptr);
    EXPECT_EQ(TLogHintWindow::LastRect.Width(), need.Width());
    EXPECT_EQ(TLogHintWindow::LastRect.Height(), need.Height());
}

TEST_F(Hints, MouseDownAndKeysHideTheHint) {
    struct TCase {
        const char* Name;
        std::function<void()> Act;
    } cases[] = {
        {"click", [&] { wt::Press(Centre(A).X, Centre(A).Y); }},
        {"key", [&] { wt::KeyDown(win::VK_SHIFT); }},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.Name);
        MoveTo(A);
        wt::AdvanceTime(500);
        ASSERT_TRUE(Application->HintWindow() && Application->HintWindow()->Active());
        k.Act();
        wt::ProcessMessages();
        EXPECT_FALSE(Application->HintWindow()->Active());
        wt::Release(Centre(A).X, Centre(A).Y);
        wt::KeyUp(win::VK_SHIFT);
        wt::MoveMouse(5, 5); // off the form: nothing pending
        wt::ProcessMessages();
        wt::AdvanceTime(3000);
        EXPECT_FALSE(Application->HintWindow()->Active());
    }
}

TEST_F(Hints, HintShowAndOnShowHintChangeOrRefuse) {
    A->NewText = "Changed";
    Application->OnShowHint = [](std::string& s, bool&, THintInfo& info) {
        gEvents.push_back("OnShowHint " + s + " " + info.HintControl->Name());
        if (s == "Beta") s = "Beta!";
    };
    MoveTo(A);
    wt::AdvanceTime(500);
    MoveTo(B);
    wt::AdvanceTime(50);
    EXPECT_EQ(gEvents, (Strings{"CM_HINTSHOW Alpha at 40,15", "OnShowHint Changed A",
                                "show Changed @500", "hide @500", "CM_HINTSHOW Beta at 40,15",
                                "OnShowHint Beta B", "show Beta! @550"}));
    // Refused by the control, or by OnShowHint: nothing shows, and OnShowHint is not asked
    // about a hint the control refused.
    Application->CancelHint();
    wt::MoveMouse(5, 5);
    wt::ProcessMessages();
    gEvents.clear();
    A->Refuse = true;
    Application->OnShowHint = [](std::string& s, bool& can, THintInfo&) {
        gEvents.push_back("OnShowHint " + s);
        can = false;
    };
    MoveTo(A);
    wt::AdvanceTime(500);
    MoveTo(B);
    wt::AdvanceTime(500);
    EXPECT_EQ(gEvents, (Strings{"CM_HINTSHOW Alpha at 40,15", "CM_HINTSHOW Beta at 40,15",
                                "OnShowHint Beta"}));
}

TEST_F(Hints, EmptyHintShowsNothingAndTheNextWaitsTheWholePause) {
    A->SetHint("");
    MoveTo(A);
    wt::AdvanceTime(500);
    MoveTo(B);
    wt::AdvanceTime(50);
    EXPECT_EQ(gEvents, (Strings{"CM_HINTSHOW  at 40,15"}));
    wt::AdvanceTime(450);
    EXPECT_EQ(gEvents,
              (Strings{"CM_HINTSHOW  at 40,15", "CM_HINTSHOW Beta at 40,15", "show Beta @1000"}));
}

TEST_F(Hints, ShowHintSwitchesFollowParents) {
    // A control that does not show hints leaves it to its parent; the application's switch
    // turns all hints off.
    A->SetShowHint(false);
    MoveTo(A);
    wt::AdvanceTime(500);
    EXPECT_EQ(gEvents, Strings{}); // the form shows hints but has none: nothing is asked of A
    A->SetParentShowHint(true);
    EXPECT_TRUE(A->ShowHint());
    Application->SetShowHint(false);
    MoveTo(B);
    wt::AdvanceTime(3000);
    EXPECT_EQ(gEvents, Strings{});
}

TEST_F(Hints, ReshowTimeoutAsksAgain) {
    A->Reshow = 200;
    MoveTo(A);
    wt::AdvanceTime(500);
    wt::AdvanceTime(200);
    EXPECT_EQ(gEvents, (Strings{"CM_HINTSHOW Alpha at 40,15", "show Alpha @500",
                                "CM_HINTSHOW Alpha at 40,15", "show Alpha @700"}));
}

TEST_F(Hints, ControlDestroyedWhileItsHintWaitsOrShows) {
    MoveTo(A);
    delete A;
    wt::AdvanceTime(3000);
    EXPECT_EQ(gEvents, Strings{}); // nothing asked of a control that is gone
    EXPECT_TRUE(!Application->HintWindow() || !Application->HintWindow()->Active());
    MoveTo(B);
    wt::AdvanceTime(500);
    ASSERT_TRUE(Application->HintWindow()->Active());
    delete B;
    wt::AdvanceTime(3000); // the hide pause runs out over a control that is gone
    EXPECT_FALSE(Application->HintWindow()->Active());
}

TEST_F(Hints, ReplacedClassMakesANewWindow) {
    MoveTo(A);
    wt::AdvanceTime(500);
    THintWindow* first = Application->HintWindow();
    ASSERT_NE(dynamic_cast<TLogHintWindow*>(first), nullptr);
    HintWindowClass = &HintWindowFactory<THintWindow>;
    MoveTo(B);
    wt::AdvanceTime(50);
    THintWindow* second = Application->HintWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(dynamic_cast<TLogHintWindow*>(second), nullptr);
    EXPECT_TRUE(second->Active());
}

TEST_F(Hints, DefaultWindowShowsOnTopWithoutTakingTheActivation) {
    HintWindowClass = &HintWindowFactory<THintWindow>;
    win::HWND active = win::GetActiveWindow();
    MoveTo(A);
    wt::AdvanceTime(500);
    wt::ProcessMessages(); // painting
    THintWindow* w = Application->HintWindow();
    ASSERT_TRUE(w && w->Active());
    win::HWND h = w->Handle();
    EXPECT_TRUE(win::IsWindowVisible(h));
    EXPECT_EQ(win::GetActiveWindow(), active);
    EXPECT_TRUE(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    // The pointer passes through it.
    win::RECT r;
    win::GetWindowRect(h, &r);
    EXPECT_NE(win::WindowFromPoint({r.Left + 2, r.Top + 2}), h);
    // Plain painting: the frame and the hint colour inside.
    gfx::TBitmap32 shot;
    wt::CaptureWindow(h, shot);
    gfx::TColor32 bk = gfx::Color32(gfx::clInfoBk);
    gfx::TColor32 frame = gfx::Color32(gfx::clWindowFrame);
    EXPECT_EQ(shot.Pixel(0, 0), frame);
    EXPECT_EQ(shot.Pixel(1, shot.Height() - 2), bk);
    EXPECT_EQ(shot.Pixel(shot.Width() - 2, 1), bk);
    w->ReleaseHandle();
    EXPECT_FALSE(win::IsWindow(h));
}

} // namespace
