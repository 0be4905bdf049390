// The skinned form driving its layered border: placed around the form when it first shows,
// following moves and sizes, blank while minimized, maximized or hidden; a border that is not
// transparent hosts the title-bar controls (painted once, there) and, for a picture-style form,
// draws the frame instead of the form without changing the form's settings.
#include "uVaDiroFormTestUtil.h"

#include "forms/uKvFormBorder.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "resources/uVaDiroResManager.h"

using namespace vcl;
using namespace vadiro;
using namespace formtest;
namespace wt = win::testing;

namespace {

void Settle() {
    wt::ProcessMessages();
    wt::AdvanceTime(60);
    wt::ProcessMessages();
}

win::RECT WinRect(TkvFormLayerWindow* W) {
    win::RECT r;
    win::GetWindowRect(W->Handle(), &r);
    return r;
}

// A title-bar control that fills its rectangle and counts its paints.
class TCountedSwatch : public TVaDiroNCCtrlBase {
public:
    explicit TCountedSwatch(TComponent* AOwner) : TVaDiroNCCtrlBase(AOwner) {
        Pos()->SetXValue(40);
        Pos()->SetYValue(4);
        Pos()->SetWidth(16);
        Pos()->SetHeight(12);
    }
    int Paints = 0;
    void Paint(gfx::TBitmap32* Canvas) override {
        TVaDiroNCCtrlBase::Paint(Canvas);
        ++Paints;
        Canvas->FillRectS(GetRect(), gfx::clRed32);
    }
};

} // namespace

class SkinFormBorder : public SkinForm {
protected:
    // A skinned 400 x 300 form at (100, 100) with a border of the given mode, not yet shown.
    TForm* MakeBordered(bool Transparent, TVaDiroStyle Style = TVaDiroStyle::ssColor) {
        TForm* form = MakeForm(100, 100, 400, 300);
        FSkin = new TVaDiroForm(form);
        FSkin->SetStyle(Style);
        FBorder = new TKvFormLayerBorder(form);
        FBorder->SetTransparent(Transparent);
        FSkin->SetImageBorder(FBorder);
        return form;
    }
    TVaDiroForm* FSkin = nullptr;
    TKvFormLayerBorder* FBorder = nullptr;
};

TEST_F(SkinFormBorder, TheBorderFollowsTheFormThroughMovesSizesAndStates) {
    TForm* form = MakeBordered(true);
    EXPECT_EQ(FSkin->ImageBorder(), FBorder);
    ShowSkinned(form);
    ASSERT_NE(FBorder->TopBorder, nullptr);
    EXPECT_TRUE(FBorder->Visible());
    // The defaults around a 400 x 300 form at (100, 100).
    EXPECT_EQ(WinRect(FBorder->TopBorder), gfx::Bounds(92, 92, 416, 13));
    EXPECT_EQ(WinRect(FBorder->LeftBorder), gfx::Bounds(92, 105, 13, 290));
    // Dragged by the title bar: the border comes along.
    wt::Press(250, 110);
    wt::MoveMouse(280, 150);
    wt::Release(280, 150);
    wt::ProcessMessages();
    EXPECT_EQ(WinRect(FBorder->TopBorder), gfx::Bounds(122, 132, 416, 13));
    // Sized: the side windows are cut again.
    form->SetBounds(130, 140, 500, 300);
    Settle();
    EXPECT_EQ(WinRect(FBorder->TopBorder), gfx::Bounds(122, 132, 516, 13));
    // Maximized: blank; restored: back.
    win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
    Settle();
    EXPECT_TRUE(FBorder->Minimized());
    win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    Settle();
    EXPECT_FALSE(FBorder->Minimized());
    EXPECT_EQ(WinRect(FBorder->TopBorder), gfx::Bounds(122, 132, 516, 13));
    // Minimized: blank, and kept blank while iconic; restored: back.
    win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
    Settle();
    EXPECT_TRUE(FBorder->Minimized());
    wt::AdvanceTime(600);
    EXPECT_TRUE(FBorder->Minimized());
    win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    Settle();
    EXPECT_FALSE(FBorder->Minimized());
    EXPECT_FALSE(FBorder->Hidden());
    // Hidden with the form.
    form->Hide();
    Settle();
    EXPECT_TRUE(FBorder->Hidden());
    form->Show();
    Settle();
    EXPECT_FALSE(FBorder->Hidden());
}

TEST_F(SkinFormBorder, AnOpaqueBorderHostsTheTitleBarControlsAndPaintsThemOnce) {
    TForm* form = MakeBordered(false);
    auto* swatch = new TCountedSwatch(form);
    ShowSkinned(form);
    ASSERT_EQ(FSkin->NCCtrlList()->Count(), 1);
    // The control moved onto the top border window; the title does not paint it.
    EXPECT_EQ(swatch->FForm, FBorder->TopBorder);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_NE(img.Pixel(45, 8), gfx::clRed32);
    // One frame repaint paints it once, relayed to the border's top window.
    swatch->Paints = 0;
    FSkin->InvalidateNC();
    EXPECT_EQ(swatch->Paints, 1);
    // The colour style keeps its own frame beside an opaque border.
    EXPECT_EQ(ClientOffset(form), (win::POINT{2, 27}));
}

TEST_F(SkinFormBorder, APictureFormGivesItsFrameToAnOpaqueBorderWithoutLosingItsSettings) {
    gfx::TBitmap32 pic(4, 4);
    pic.Clear(gfx::clLime32);
    TVaDiroResManagerObj()->AddRes(pic, "FormBorderTestLime", "");
    TForm* form = MakeBordered(false, TVaDiroStyle::ssPicture);
    FSkin->SetFillStyle(TKvFillStyle::mfsTile);
    FSkin->SetCustomPicture("FormBorderTestLime");
    ShowSkinned(form);
    // No frame strips, no resize zones, no frame lines, no rounded corners...
    EXPECT_EQ(ClientOffset(form), (win::POINT{0, 27}));
    EXPECT_EQ(HitAt(form, 1, 150), win::HTCLIENT);
    EXPECT_EQ(HitAt(form, 200, 1), win::HTCAPTION);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    // ... and every row of the title band painted.
    for (int y = 0; y < 27; ++y)
        ASSERT_EQ(img.Pixel(200, y), gfx::clLime32) << y;
    EXPECT_EQ(img.Pixel(0, 0), gfx::clLime32);
    // The settings are as the application made them.
    EXPECT_FALSE(FSkin->FlatFrame());
    EXPECT_EQ(FSkin->HitTestWidth(), 5);
    EXPECT_EQ(FSkin->RealFrameWidth(), 2);
    EXPECT_TRUE(FSkin->RoundWindow());
    // Without the border the form has its own frame again.
    FSkin->SetImageBorder(nullptr);
    FSkin->Repaint();
    Settle();
    EXPECT_EQ(ClientOffset(form), (win::POINT{2, 27}));
    EXPECT_EQ(HitAt(form, 1, 150), win::HTLEFT);
    TVaDiroResManagerObj()->Delete("FormBorderTestLime");
}

TEST_F(SkinFormBorder, ATiledBorderPlacesThePictureTheSameAfterARebuild) {
    gfx::TBitmap32 pic(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            pic.SetPixel(x, y, gfx::Color32(uint8_t(40 * x + 20), uint8_t(40 * y + 20), 200));
    TVaDiroResManagerObj()->AddRes(pic, "FormBorderTestTile", "");
    TForm* form = MakeBordered(true, TVaDiroStyle::ssPicture);
    FBorder->SetStretchKind(TKvStretchKind::skTile);
    FSkin->SetFillStyle(TKvFillStyle::mfsTile);
    FSkin->SetCustomPicture("FormBorderTestTile");
    FSkin->SetFlatFrame(true);
    FSkin->SetRoundWindow(false);
    ShowSkinned(form);
    // The picture continues the border's tiling: it starts at (F - 8, T - 8) in the window.
    const int ox = 2 - 8, oy = 27 - 8;
    auto expected = [&](int x, int y) {
        return pic.Pixel(((x - ox) % 3 + 3) % 3, ((y - oy) % 3 + 3) % 3);
    };
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 400; x += 5)
            ASSERT_EQ(img.Pixel(x, y), expected(x, y)) << x << ", " << y;
    // Grown past the background's margin, it is built again with the same placement.
    form->SetBounds(100, 100, 460, 340);
    Settle();
    wt::CaptureWindow(form->Handle(), img);
    for (int y = 0; y < 340; y += 7)
        for (int x = 0; x < 460; x += 5)
            ASSERT_EQ(img.Pixel(x, y), expected(x, y)) << x << ", " << y;
    TVaDiroResManagerObj()->Delete("FormBorderTestTile");
}

TEST_F(SkinFormBorder, MinimizeAndRestoreKeepTheAlphaWithABorder) {
    TForm* form = MakeBordered(true);
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(190);
    ShowSkinned(form);
    for (int i = 0; i < 2; ++i) {
        win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
        Settle();
        EXPECT_EQ(form->AlphaBlendValue(), 0);
        EXPECT_TRUE(FBorder->Minimized());
        win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
        Settle();
        EXPECT_EQ(form->AlphaBlendValue(), 190);
        EXPECT_FALSE(FBorder->Minimized());
    }
    // Deleting the border clears the form's reference.
    delete FBorder;
    EXPECT_EQ(FSkin->ImageBorder(), nullptr);
    win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
    Settle();
    EXPECT_TRUE(win::IsZoomed(form->Handle()));
}
