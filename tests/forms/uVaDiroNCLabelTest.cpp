// Title-bar labels and images: measuring, the ellipsis within a width limit, the glow, sizes
// from the image store, and presses that drag the window unless the control lets them through.
#include "uVaDiroFormTestUtil.h"

#include "forms/uVaDiroNCButton.h"
#include "forms/uVaDiroNCImage.h"
#include "forms/uVaDiroNCLabel.h"
#include "forms/uVaDiroNCMessage.h"
#include "resources/uVaDiroResManager.h"

#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using namespace formtest;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

bool Dark(gfx::TColor32 p) {
    // Red and green both under 160 mark a dark pixel, which here means black text on a white
    // background.
    return gfx::RedComponent(p) < 160 && gfx::GreenComponent(p) < 160;
}

// Columns [X0, X1) of Bar that hold any dark pixel.
int DarkColumns(const gfx::TBitmap32& Bar, int X0, int X1) {
    int n = 0;
    // Each column is counted at most once: the break stops at its first dark pixel.
    for (int x = X0; x < X1; ++x)
        for (int y = 0; y < Bar.Height(); ++y)
            if (Dark(Bar.Pixel(x, y))) {
                ++n;
                break;
            }
    return n;
}

} // namespace

class NCLabel : public SkinForm {
protected:
    TForm* MakeSkinnedForm() {
        TForm* form = MakeForm(100, 100, 400, 200);
        form->SetCaption("A form caption");
        // The skin component is owned by the form, which gives the form a host for its title-bar
        // controls.
        new TVaDiroForm(form);
        return form;
    }
    void LogCommands(TForm* Form) {
        // WM_SYSCOMMAND is recorded and swallowed, so a drag command never starts a real move
        // loop; every other message goes to the previous window procedure.
        TWndMethod old = Form->WindowProc;
        Form->WindowProc = [this, old](TMessage& m) {
            if (m.Msg == win::WM_SYSCOMMAND) {
                FCommands.push_back(m.WParam);
                return;
            }
            old(m);
        };
    }
    static void PressAt(TForm* Form, int X, int Y) {
        win::RECT wr = WindowRect(Form);
        // Positions are converted from window to screen coordinates through the window rectangle.
        // The cursor moves first so the control is hovered before the click.
        wt::MoveMouse(wr.Left + X, wr.Top + Y);
        wt::ProcessMessages();
        wt::Click(wr.Left + X, wr.Top + Y);
        wt::ProcessMessages();
    }
    std::vector<win::WPARAM> FCommands;
};

TEST_F(NCLabel, MeasuresItsCaptionOnlyAfterAChange) {
    TForm* form = MakeSkinnedForm();
    auto* label = new TVaDiroNCLabel(form);
    // An owned label starts with its form's caption; one without an owner starts as "NCLabel".
    EXPECT_EQ(label->Caption(), "A form caption");
    auto* orphan = new TVaDiroNCLabel(nullptr);
    EXPECT_EQ(orphan->Caption(), "NCLabel");
    delete orphan;
    gfx::TBitmap32 scratch(1, 1);
    TBitmap32Canvas c(scratch);
    c.Font()->Assign(label->Font());
    // The width and height are the caption measured in the label's own font.
    EXPECT_EQ(label->Width(), c.TextWidth("A form caption"));
    EXPECT_EQ(label->Height(), c.TextHeight("A form caption"));
    // Doubling the font size makes the caption measure wider than before.
    label->Font()->SetSize(label->Font()->Size() * 2);
    EXPECT_GT(label->Width(), c.TextWidth("A form caption"));
    label->SetMaxWidth(60);
    // MaxWidth caps the measured width.
    EXPECT_EQ(label->Width(), 60);
}

// A caption too long for MaxWidth ends in the ellipsis inside the limit, for each position.
TEST_F(NCLabel, ALongCaptionEndsInAnEllipsisWithinItsWidth) {
    TForm* form = MakeSkinnedForm();
    auto* label = new TVaDiroNCLabel(form);
    label->SetCaption("A rather long caption for such a narrow title bar");
    label->Font()->SetColor(gfx::clBlack);
    label->Pos()->SetXValue(10);
    // The label starts at X 10 and its width is capped at 100, so the caption may only use columns
    // 10 to 109.
    label->SetMaxWidth(100);
    EXPECT_EQ(label->Width(), 100);
    for (TEllipsisPosition e : {TEllipsisPosition::epEndEllipsis, TEllipsisPosition::epPathEllipsis,
                                TEllipsisPosition::epWordEllipsis}) {
        SCOPED_TRACE(int(e));
        label->SetEllipsisPosition(e);
        gfx::TBitmap32 bar(300, 30);
        bar.Clear(gfx::clWhite32);
        label->Paint(&bar);
        EXPECT_EQ(DarkColumns(bar, 110, 300), 0) << "nothing beyond the limit";
        // More than 60 dark columns show that text, and not just an ellipsis, was drawn inside the
        // limit.
        EXPECT_GT(DarkColumns(bar, 10, 110), 60);
    }
    // Without an ellipsis position the caption is simply cut at the limit.
    label->SetEllipsisPosition(TEllipsisPosition::epNone);
    gfx::TBitmap32 bar(300, 30);
    bar.Clear(gfx::clWhite32);
    label->Paint(&bar);
    EXPECT_EQ(DarkColumns(bar, 110, 300), 0);
}

TEST_F(NCLabel, GlowSurroundsTheCaption) {
    TForm* form = MakeSkinnedForm();
    auto* label = new TVaDiroNCLabel(form);
    label->Font()->SetColor(gfx::clBlack);
    gfx::TBitmap32 plain(200, 30), glow(200, 30);
    // Black text on a black background shows nothing, so any pixel brighter in the glow paint
    // comes from the glow alone.
    plain.Clear(gfx::clBlack32);
    glow.Clear(gfx::clBlack32);
    label->Paint(&plain);
    label->Light()->SetActive(true);
    label->Light()->SetColor(gfx::clWhite);
    label->Light()->SetBlurRadius(3);
    label->Paint(&glow);
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            lit += gfx::RedComponent(glow.Pixel(x, y)) > gfx::RedComponent(plain.Pixel(x, y)) + 20;
    EXPECT_GT(lit, 50);
}

TEST_F(NCLabel, PressOnTheLabelDragsTheWindowUnlessItLetsItThrough) {
    TForm* form = MakeSkinnedForm();
    auto* label = new TVaDiroNCLabel(form);
    ShowSkinned(form);
    LogCommands(form);
    int downs = 0;
    label->OnLMouseDown = [&](TObject*) { ++downs; };
    PressAt(form, 12, 10);
    // A press on a capturing label sends the drag command and also fires its OnLMouseDown.
    EXPECT_EQ(FCommands, (std::vector<win::WPARAM>{WM_F012}));
    EXPECT_EQ(downs, 1);
    // Not capturing, the label takes no press: the title bar under it does (its move loop
    // comes through the window system, not from the label).
    FCommands.clear();
    label->SetCaptureMouse(false);
    // With capture off, OnLMouseDown does not fire for the same press.
    PressAt(form, 12, 10);
    EXPECT_EQ(downs, 1);
}

TEST_F(NCLabel, ImagesTakeTheirSizeFromTheStore) {
    TForm* form = MakeSkinnedForm();
    auto* icon = new TVaDiroNCImage(form);
    // With no picture, the image has zero size.
    EXPECT_EQ(icon->GetWidth(), 0);
    EXPECT_EQ(icon->GetHeight(), 0);
    icon->SetPicture("VaDiroBtn_close");
    // The image is looked up by the same name in the resource store, so its size is the one the
    // image must report.
    TVaDiroImage* strip = TVaDiroResManagerObj()->GetImageByName("VaDiroBtn_close", true);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(icon->GetWidth(), strip->Width());
    EXPECT_EQ(icon->GetHeight(), strip->Height());
    gfx::TBitmap32 bar(200, 30);
    bar.Clear(gfx::clBlack32);
    icon->Paint(&bar);
    EXPECT_EQ(bar.Pixel(1, 1), gfx::clBlack32) << "drawn at (2, 2)";
    int changed = 0;
    for (int y = 2; y < 2 + strip->Height(); ++y)
        for (int x = 2; x < 2 + strip->Width(); ++x)
            changed += bar.Pixel(x, y) != gfx::clBlack32;
    EXPECT_GT(changed, 20);
    // An unknown name gives zero size, and nothing is drawn.
    icon->SetPicture("NoSuchImage");
    EXPECT_EQ(icon->GetWidth(), 0);
    bar.Clear(gfx::clBlack32);
    icon->Paint(&bar);
    EXPECT_EQ(bar.Pixel(10, 10), gfx::clBlack32);
}

// An image that lets presses through leaves them to a control behind it in the list.
TEST_F(NCLabel, ImageNotCapturingPassesThePressOn) {
    TForm* form = MakeSkinnedForm();
    auto* icon = new TVaDiroNCImage(form);
    icon->SetPicture("VaDiroBtn_close");
    // The image and the button overlap near window X 100, and the press at (105, 8) lands on both.
    icon->Pos()->SetXValue(100);
    auto* button = new TVaDiroNCButton(form);
    button->Picture()->SetImage("VaDiroBtn_max");
    button->Pos()->SetXValue(100);
    button->Pos()->SetYValue(2);
    ShowSkinned(form);
    LogCommands(form);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    PressAt(form, 105, 8);
    // The image comes first in the list, so while it captures it takes the press as a drag and the
    // button gets no click.
    EXPECT_EQ(FCommands, (std::vector<win::WPARAM>{WM_F012})) << "the image took it";
    EXPECT_EQ(clicks, 0);
    FCommands.clear();
    icon->SetCaptureMouse(false);
    PressAt(form, 105, 8);
    // Once the image lets presses through, the button clicks and no drag command is sent.
    EXPECT_TRUE(FCommands.empty());
    EXPECT_EQ(clicks, 1);
}

// A form file names the title-bar controls beside its skin form; none has been made before.
TEST_F(NCLabel, TitleBarControlsAreReadFromAFormFile) {
    TForm* form = MakeForm(100, 100, 400, 200);
    // The button's image is never given; it follows from Kind. Step is written as 0, but reads
    // back as 1 below.
    ReadFormText(form, "object Form1: TForm\n"
                       "  object Skin1: TVaDiroForm\n  end\n"
                       "  object Close1: TVaDiroSystemButton\n    Kind = bkMaximize\n"
                       "    Pos.Align = caRight\n    Pos.XValue = 68\n    Pos.YValue = -1\n"
                       "    Pos.UseDefault = True\n  end\n"
                       "  object Label1: TVaDiroNCLabel\n    Caption = 'From a file'\n"
                       "    MaxWidth = 80\n    EllipsisPosition = epEndEllipsis\n"
                       "    CaptureMouse = False\n  end\n"
                       "  object Icon1: TVaDiroNCImage\n    Picture = 'VaDiroBtn_close'\n  end\n"
                       "  object Ticker1: TVaDiroNCMessage\n    Text = 'Hello'\n    Step = 0\n"
                       "    LoopMode = False\n  end\nend\n");
    auto* max = dynamic_cast<TVaDiroSystemButton*>(form->FindComponent("Close1"));
    auto* label = dynamic_cast<TVaDiroNCLabel*>(form->FindComponent("Label1"));
    auto* icon = dynamic_cast<TVaDiroNCImage*>(form->FindComponent("Icon1"));
    auto* ticker = dynamic_cast<TVaDiroNCMessage*>(form->FindComponent("Ticker1"));
    ASSERT_TRUE(max && label && icon && ticker);
    EXPECT_EQ(max->Kind(), TSystemButtonKind::bkMaximize);
    EXPECT_EQ(max->Picture()->Image(), "VaDiroBtn_max");
    EXPECT_EQ(label->Caption(), "From a file");
    // The label's width comes out at its MaxWidth of 80.
    EXPECT_EQ(label->Width(), 80);
    EXPECT_EQ(label->EllipsisPosition(), TEllipsisPosition::epEndEllipsis);
    EXPECT_FALSE(label->CaptureMouse());
    EXPECT_EQ(icon->Picture(), "VaDiroBtn_close");
    EXPECT_EQ(ticker->Text(), "Hello");
    EXPECT_EQ(ticker->Step(), 1);
    EXPECT_FALSE(ticker->LoopMode());
    ShowSkinned(form);
    // Showing the form lists all four title-bar controls read from the file.
    EXPECT_EQ(Skin(form)->NCCtrlList()->Count(), 4);
}
