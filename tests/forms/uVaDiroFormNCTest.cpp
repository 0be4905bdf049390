// The skinned form with its title-bar controls and the mouse: registration and painting of the
// controls, non-client mouse messages turned into their down, up, enter and leave, dragging and
// sizing by the frame, double clicks on the title bar.
#include "uVaDiroFormTestUtil.h"

#include "forms/uVaDiroNCCtrlBase.h"

#include <algorithm>
#include <string>

using namespace vcl;
using namespace vadiro;
using namespace formtest;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

// A title-bar control that fills its rectangle in one colour and logs its mouse events.
class TSwatch : public TVaDiroNCCtrlBase {
public:
    TSwatch(TComponent* AOwner, std::string LogName, int X, gfx::TColor32 Colour)
        : TVaDiroNCCtrlBase(AOwner), FLog(std::move(LogName)), FColour(Colour) {
        Pos()->SetXValue(X);
        Pos()->SetYValue(4);
        Pos()->SetWidth(16);
        Pos()->SetHeight(12);
        OnLMouseDown = [this](TObject*) { gEvents.push_back(FLog + " down"); };
        OnLMouseUp = [this](TObject*) { gEvents.push_back(FLog + " up"); };
        OnMouseEnter = [this](TObject*) { gEvents.push_back(FLog + " enter"); };
        OnMouseLeave = [this](TObject*) { gEvents.push_back(FLog + " leave"); };
    }
    int Paints = 0;
    void Paint(gfx::TBitmap32* Canvas) override {
        TVaDiroNCCtrlBase::Paint(Canvas);
        ++Paints;
        Canvas->FillRectS(GetRect(), FColour);
    }

private:
    std::string FLog;
    gfx::TColor32 FColour;
};

} // namespace

class SkinFormNC : public SkinForm {
protected:
    // A skinned 300 x 200 form at (100, 100) with two swatches in its title: "a" at x 40 (red)
    // and "b" at x 60 (blue).
    TForm* MakeWithSwatches() {
        TForm* form = MakeForm(100, 100, 300, 200);
        new TVaDiroForm(form);
        FA = new TSwatch(form, "a", 40, gfx::clRed32);
        FB = new TSwatch(form, "b", 60, gfx::clBlue32);
        ShowSkinned(form);
        gEvents.clear();
        return form;
    }
    TSwatch* FA = nullptr;
    TSwatch* FB = nullptr;
};

TEST_F(SkinFormNC, ControlsAreListedAndPaintedInTheTitle) {
    TForm* form = MakeWithSwatches();
    TVaDiroForm* skin = Skin(form);
    ASSERT_NE(skin->NCCtrlList(), nullptr);
    ASSERT_EQ(skin->NCCtrlList()->Count(), 2);
    EXPECT_EQ(skin->NCCtrlList()->Items(0), FA);
    EXPECT_EQ(skin->NCCtrlList()->Items(1), FB);
    EXPECT_TRUE(FA->Hooked());
    EXPECT_EQ(FA->ParentObject(), skin);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(45, 8), gfx::clRed32);
    EXPECT_EQ(img.Pixel(70, 10), gfx::clBlue32);
    // The point over a control is still the caption to the window system.
    EXPECT_EQ(HitAt(form, 45, 8), win::HTCAPTION);
    // Hidden, a control is not painted.
    FB->SetVisible(false);
    wt::ProcessMessages();
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_NE(img.Pixel(70, 10), gfx::clBlue32);
    // Removed, it is freed and leaves the list and the title.
    FA->RemoveSelf();
    wt::ProcessMessages();
    EXPECT_EQ(skin->NCCtrlList()->Count(), 1);
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_NE(img.Pixel(45, 8), gfx::clRed32);
}

TEST_F(SkinFormNC, MouseOverTheTitleReachesTheControls) {
    TForm* form = MakeWithSwatches();
    win::RECT wr = WindowRect(form);
    auto at = [&](int x, int y) { return win::POINT{wr.Left + x, wr.Top + y}; };
    wt::MoveMouse(at(45, 8).X, at(45, 8).Y);
    wt::ProcessMessages();
    wt::Click(at(46, 9).X, at(46, 9).Y);
    wt::ProcessMessages();
    wt::MoveMouse(at(65, 8).X, at(65, 8).Y); // from a to b
    wt::ProcessMessages();
    wt::MoveMouse(at(150, 8).X, at(150, 8).Y); // onto the bare title
    wt::ProcessMessages();
    EXPECT_EQ(gEvents,
              (vcltest::Strings{"a enter", "a down", "a up", "a leave", "b enter", "b leave"}));
    // The click on a control moved nothing.
    EXPECT_EQ(WindowRect(form), wr);
    // Leaving the window straight from a control: its timer notices within 100 ms.
    gEvents.clear();
    wt::MoveMouse(at(65, 8).X, at(65, 8).Y);
    wt::ProcessMessages();
    wt::MoveMouse(1000, 900);
    wt::ProcessMessages();
    wt::AdvanceTime(110);
    EXPECT_EQ(gEvents, (vcltest::Strings{"b enter", "b leave"}));
}

TEST_F(SkinFormNC, TheTitleDragsTheFormAndTheEdgesSizeIt) {
    TForm* form = MakeWithSwatches();
    win::RECT wr = WindowRect(form);
    // Drag by the bare title.
    wt::Press(wr.Left + 150, wr.Top + 10);
    wt::MoveMouse(wr.Left + 170, wr.Top + 40);
    wt::Release(wr.Left + 170, wr.Top + 40);
    wt::ProcessMessages();
    EXPECT_EQ(WindowRect(form), gfx::Bounds(120, 130, 300, 200));
    // Size by the right edge and by the bottom-right corner.
    wr = WindowRect(form);
    wt::Press(wr.Right - 2, wr.Top + 100);
    wt::MoveMouse(wr.Right + 28, wr.Top + 100);
    wt::Release(wr.Right + 28, wr.Top + 100);
    wt::ProcessMessages();
    EXPECT_EQ(WindowRect(form), gfx::Bounds(120, 130, 330, 200));
    wr = WindowRect(form);
    // (The corner pixel itself is cut off by the rounded shape.)
    wt::Press(wr.Right - 3, wr.Bottom - 3);
    wt::MoveMouse(wr.Right + 7, wr.Bottom + 17);
    wt::Release(wr.Right + 7, wr.Bottom + 17);
    wt::ProcessMessages();
    EXPECT_EQ(WindowRect(form), gfx::Bounds(120, 130, 340, 220));
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(SkinFormNC, AControlInsideAResizeZoneDoesNotTakeTheClick) {
    TForm* form = MakeForm(100, 100, 300, 200);
    new TVaDiroForm(form);
    auto* corner = new TSwatch(form, "corner", 0, gfx::clRed32);
    corner->Pos()->SetYValue(0);
    ShowSkinned(form);
    gEvents.clear();
    win::RECT wr = WindowRect(form);
    // (2, 2) is the top-left sizing corner; (10, 8) is the control only.
    wt::MoveMouse(wr.Left + 10, wr.Top + 8);
    wt::Press(wr.Left + 2, wr.Top + 2);
    wt::MoveMouse(wr.Left - 8, wr.Top - 8);
    wt::Release(wr.Left - 8, wr.Top - 8);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (vcltest::Strings{"corner enter"}));
    EXPECT_EQ(WindowRect(form), gfx::Rect(90, 90, 400, 300));
    gEvents.clear();
    wr = WindowRect(form);
    wt::Click(wr.Left + 10, wr.Top + 8);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (vcltest::Strings{"corner down", "corner up"}));
}

TEST_F(SkinFormNC, DoubleClickOnTheTitleMaximizesAndRestores) {
    TForm* form = MakeWithSwatches();
    const win::RECT normal = WindowRect(form);
    wt::DoubleClick(normal.Left + 150, normal.Top + 10);
    wt::ProcessMessages();
    wt::AdvanceTime(60);
    EXPECT_TRUE(win::IsZoomed(form->Handle()));
    EXPECT_EQ(WindowRect(form), gfx::Rect(0, 0, 1920, 1040));
    wt::DoubleClick(150, 10);
    wt::ProcessMessages();
    wt::AdvanceTime(60);
    EXPECT_FALSE(win::IsZoomed(form->Handle()));
    EXPECT_EQ(WindowRect(form), normal);
    // On a control a double click is two clicks of the control, and no maximize.
    gEvents.clear();
    wt::DoubleClick(normal.Left + 45, normal.Top + 8);
    wt::ProcessMessages();
    EXPECT_FALSE(win::IsZoomed(form->Handle()));
    EXPECT_EQ(gEvents.front(), "a enter");
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "a down"), 1);
}

TEST_F(SkinFormNC, AFormWithoutMaximizeIgnoresTitleDoubleClicks) {
    TForm* form = MakeForm(100, 100, 300, 200);
    form->SetBorderIcons({TBorderIcon::biSystemMenu, TBorderIcon::biMinimize});
    new TVaDiroForm(form);
    ShowSkinned(form);
    wt::DoubleClick(250, 110);
    wt::ProcessMessages();
    EXPECT_FALSE(win::IsZoomed(form->Handle()));
}

TEST_F(SkinFormNC, AControlRemovingAnotherFromItsHandlerIsSafe) {
    TForm* form = MakeWithSwatches();
    // "a" removes "b" and itself on its click; the walk reaches neither afterwards.
    TSwatch* b = FB;
    FA->OnLMouseDown = [&](TObject*) {
        gEvents.push_back("a down");
        b->RemoveSelf();
        FA->RemoveSelf();
    };
    win::RECT wr = WindowRect(form);
    wt::MoveMouse(wr.Left + 45, wr.Top + 8);
    wt::Click(wr.Left + 45, wr.Top + 8);
    wt::ProcessMessages();
    EXPECT_EQ(Skin(form)->NCCtrlList()->Count(), 0);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "a down"), 1);
}

TEST_F(SkinFormNC, DragFullWindowsHoldsForOneDragOnly) {
    TForm* form = MakeWithSwatches();
    Skin(form)->Options()->SetDragFullWindows(TDragFullWindowsKind::wkDisable);
    win::BOOL full = 0;
    win::SystemParametersInfo(win::SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    ASSERT_TRUE(full);
    // While the drag runs, the system draws an outline.
    int during = -1;
    form->WindowProc = [&, old = form->WindowProc](TMessage& m) {
        if (m.Msg == win::WM_ENTERSIZEMOVE) {
            win::BOOL v = 0;
            win::SystemParametersInfo(win::SPI_GETDRAGFULLWINDOWS, 0, &v, 0);
            during = v;
        }
        old(m);
    };
    win::RECT wr = WindowRect(form);
    wt::Press(wr.Left + 150, wr.Top + 10);
    wt::MoveMouse(wr.Left + 170, wr.Top + 30);
    wt::MoveMouse(wr.Left + 190, wr.Top + 50);
    wt::Release(wr.Left + 190, wr.Top + 50);
    wt::ProcessMessages();
    EXPECT_EQ(during, 0);
    EXPECT_EQ(WindowRect(form), gfx::Bounds(140, 140, 300, 200));
    // The system setting is what it was.
    win::SystemParametersInfo(win::SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    EXPECT_TRUE(full);
}

TEST_F(SkinFormNC, AMoveToADenserMonitorScalesTheTitleAndTellsTheControls) {
    wt::ResetDesktop(
        {{gfx::Rect(0, 0, 1920, 1080), gfx::Rect(0, 0, 1920, 1040), true, 96},
         {gfx::Rect(1920, 0, 3840, 1080), gfx::Rect(1920, 0, 3840, 1040), false, 144}});
    THighDPI dpi(true);
    TForm* form = MakeWithSwatches();
    int told = 0;
    FA->OnDPIChanged = [&](TObject*, int ppi) { told = ppi; };
    EXPECT_EQ(ClientOffset(form), (win::POINT{2, 27}));
    form->SetBounds(2100, 100, 300, 200);
    wt::ProcessMessages();
    EXPECT_EQ(form->CurrentPPI(), 144);
    EXPECT_EQ(told, 144);
    EXPECT_EQ(ClientOffset(form), (win::POINT{2, 41}));
    EXPECT_EQ(HitAt(form, 150, 40), win::HTCAPTION);
}

TEST_F(SkinFormNC, EraseBackgroundCursorAndBroadcast) {
    TForm* form = MakeWithSwatches();
    TVaDiroForm* skin = Skin(form);
    // WM_ERASEBKGND paints the background only when asked to, and is always answered.
    gfx::TBitmap32 bmp(10, 10);
    bmp.Clear(gfx::clRed32);
    win::HDC dc = win::CreateBitmapDC(&bmp);
    EXPECT_EQ(win::SendMessage(form->Handle(), win::WM_ERASEBKGND, win::WPARAM(dc), 0), 1);
    EXPECT_EQ(bmp.Pixel(5, 5), gfx::clRed32);
    skin->SetEraseBackGround(true);
    win::SendMessage(form->Handle(), win::WM_ERASEBKGND, win::WPARAM(dc), 0);
    EXPECT_EQ(bmp.Pixel(5, 5), skin->BackgroundPicture()->Pixel(5, 5));
    win::DeleteDC(dc);
    // A control showing its own cursor keeps it over the form.
    win::SetCursor(win::LoadCursor(nullptr, win::IDC_HAND));
    gHookedCursor = true;
    win::SendMessage(form->Handle(), win::WM_SETCURSOR, win::WPARAM(form->Handle()),
                     win::MAKELPARAM(win::HTCAPTION, win::WM_MOUSEMOVE));
    gHookedCursor = false;
    EXPECT_EQ(win::GetCursor(), win::LoadCursor(nullptr, win::IDC_HAND));
    // BroadcastMsg posts to the form's direct windowed children.
    auto* child = new vcltest::TLogWin(form);
    child->SetParent(form);
    int got = 0;
    child->WindowProc = [&, old = child->WindowProc](TMessage& m) {
        if (m.Msg == CWM_CheckParentBg) ++got;
        old(m);
    };
    skin->BroadcastMsg(CWM_CheckParentBg);
    wt::ProcessMessages();
    EXPECT_EQ(got, 1);
}
