// The button engine: the face of each state, clicks from the mouse and the keyboard, groups,
// auto-repeat on the virtual clock, the drop-down menu, actions, modal results and form files.
#include "controls/uKvCustomButton.h"
#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroCornerButton.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"
#include "support/TestUtil.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using gfx::TColor32;
using testing_support::Hex;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

// One opaque colour per frame of the test strip: normal, hot, pressed, disabled, spare.
constexpr TColor32 kFrames[5] = {0xFF102030, 0xFF20A040, 0xFF3050C0, 0xFF808080, 0xFFFF00FF};

// Registers the test strip only once; the early return keeps later fixtures from adding the same
// name twice. The 30 x 6 strip is five 6-pixel frames side by side, frame f covering x = f*6 to
// f*6+6 in colour kFrames[f].
void AddTestStrip() {
    if (TVaDiroResManagerObj()->IndexOfRes("TestButtonStrip") >= 0) return;
    TBitmap32 strip(30, 6);
    for (int f = 0; f < 5; ++f)
        strip.FillRect(f * 6, 0, f * 6 + 6, 6, kFrames[f]);
    TVaDiroResManagerObj()->AddRes(strip, "TestButtonStrip", "test strip");
}

class ButtonEngine : public vcltest::TVclTest {
protected:
    // Every test starts with the strip registered and a shown 300 x 200 form.
    void SetUp() override {
        TVclTest::SetUp();
        AddTestStrip();
        Form = MakeForm(100, 100, 300, 200);
        Form->Show();
        wt::ProcessMessages();
    }
    // An image button on the form drawing the test strip stretched over itself.
    TVaDiroImageButton* Add(const std::string& Name, int X, int Y, int W = 40, int H = 20) {
        auto* b = new TVaDiroImageButton(Form);
        b->SetName(Name);
        b->SetParent(Form);
        b->SetBounds(X, Y, W, H);
        // Count 5 cuts the strip into its five frames, SetDisable(3) picks frame 3 for the
        // disabled state, and stretching spreads the chosen frame over the whole button, so the
        // centre pixel equals that frame's colour.
        b->Pictures()->SetImage("TestButtonStrip");
        b->Pictures()->SetCount(5);
        b->Pictures()->SetDisable(3);
        b->Pictures()->SetActive(true);
        b->SetStreach(true);
        // Every click appends "<name> click" to the shared event log, which tests compare as a
        // whole.
        b->OnClick = [](TObject* s) {
            gEvents.push_back(static_cast<TComponent*>(s)->Name() + " click");
        };
        return b;
    }
    // The colour at the centre of the button's face after painting.
    TColor32 Face(TVaDiroCustomButton* B) {
        // Pumps pending paint messages first, since Buffer holds only what the last paint drew.
        wt::ProcessMessages();
        return B->Buffer().Pixel(B->Width() / 2, B->Height() / 2);
    }
    void ClickAt(TControl* C) {
        gfx::TPoint p = vcltest::Centre(C);
        wt::Click(p.X, p.Y);
        wt::ProcessMessages();
    }
    TForm* Form = nullptr;
};

TEST_F(ButtonEngine, EachStateShowsItsFrame) {
    struct TCase {
        const char* Name;
        std::function<void(TVaDiroImageButton*, TVaDiroImageButton*)> Setup;
        TColor32 Expected;
    };
    // Each case gets the button under test and a second button it may group with; the expected
    // colour is the frame of kFrames the face should show.
    const std::vector<TCase> cases = {
        {"normal", [](auto*, auto*) {}, kFrames[0]},
        {"hot",
         [](auto* b, auto*) {
             gfx::TPoint p = vcltest::Centre(b);
             wt::MoveMouse(p.X, p.Y);
         },
         kFrames[1]},
        {"pressed",
         [](auto* b, auto*) {
             gfx::TPoint p = vcltest::Centre(b);
             wt::Press(p.X, p.Y);
         },
         kFrames[2]},
        {"disabled", [](auto* b, auto*) { b->SetEnabled(false); }, kFrames[3]},
        // The mouse came over it before it was disabled: hot wins over disabled.
        {"disabled under the mouse",
         [](auto* b, auto*) {
             gfx::TPoint p = vcltest::Centre(b);
             wt::MoveMouse(p.X, p.Y);
             wt::ProcessMessages();
             b->SetEnabled(false);
         },
         kFrames[1]},
        {"focused", [](auto* b, auto*) { b->SetFocus(); }, kFrames[0]},
        // Down in a group, with the mouse elsewhere.
        {"down in a group",
         [](auto* b, auto* other) {
             b->SetGroupIndex(1);
             other->SetGroupIndex(1);
             b->SetDown(true);
         },
         kFrames[2]},
        // Down and under the mouse still shows pressed (hot needs the button up).
        {"down under the mouse",
         [](auto* b, auto*) {
             b->SetGroupIndex(1);
             b->SetDown(true);
             gfx::TPoint p = vcltest::Centre(b);
             wt::MoveMouse(p.X, p.Y);
         },
         kFrames[2]},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The pointer is parked at (5, 5), outside both buttons, so no hover from the previous
        // case carries over.
        wt::MoveMouse(5, 5);
        wt::ProcessMessages();
        // Fresh buttons for each case keep one case's states from reaching the next.
        auto* b = Add("B", 10, 10);
        auto* other = Add("Other", 10, 50);
        wt::ProcessMessages();
        c.Setup(b, other);
        EXPECT_EQ(Hex(Face(b)), Hex(c.Expected));
        // Ends any press left by the pressed case, away from the button, so it logs no click.
        wt::Release(5, 5);
        wt::ProcessMessages();
        delete b;
        delete other;
    }
}

TEST_F(ButtonEngine, ClicksOnlyWhenReleasedOverTheButton) {
    auto* b = Add("B", 10, 10);
    wt::ProcessMessages();
    gfx::TPoint p = vcltest::Centre(b);
    // Down stays true while the mouse button is held over it.
    wt::Press(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_TRUE(b->Down());
    wt::Release(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, vcltest::Strings{"B click"});
    EXPECT_FALSE(b->Down());

    gEvents.clear();
    wt::Press(p.X, p.Y);
    // Released far outside the button: no click, the button comes back up and no longer counts the
    // pointer as inside.
    wt::Release(p.X + 200, p.Y + 100);
    wt::ProcessMessages();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_FALSE(b->Down());
    EXPECT_FALSE(b->MouseIn());
}

TEST_F(ButtonEngine, GroupedButtonsBehaveLikeRadioButtons) {
    // Runs once with plain grouped buttons and once with AllowAllUp set.
    for (bool allowAllUp : {false, true}) {
        SCOPED_TRACE(allowAllUp ? "AllowAllUp" : "plain");
        std::vector<TVaDiroImageButton*> bs = {Add("A", 10, 10), Add("B", 60, 10),
                                               Add("C", 110, 10)};
        for (auto* b : bs) {
            b->SetGroupIndex(1);
            b->SetAllowAllUp(allowAllUp);
        }
        wt::ProcessMessages();
        // Encodes the Down state of A, B and C as a string, "010" meaning only B is down.
        auto downs = [&] {
            std::string s;
            for (auto* b : bs)
                s += b->Down() ? '1' : '0';
            return s;
        };
        ClickAt(bs[0]);
        EXPECT_EQ(downs(), "100");
        ClickAt(bs[1]);
        EXPECT_EQ(downs(), "010");
        wt::AdvanceTime(1000); // no double click
        ClickAt(bs[1]);
        // Clicking the down button again: a plain group keeps one button down, AllowAllUp lets it
        // go up.
        EXPECT_EQ(downs(), allowAllUp ? "000" : "010");
        // Deleted at the end of each pass so the next pass's A, B and C start fresh.
        for (auto* b : bs)
            delete b;
    }
}

TEST_F(ButtonEngine, ButtonsWithoutAGroupLeaveEachOtherAlone) {
    auto* a = Add("A", 10, 10);
    auto* b = Add("B", 60, 10);
    auto* grouped = Add("G", 110, 10);
    grouped->SetGroupIndex(1);
    // A has group index 0; its latched Down must survive clicks on B and on a grouped button.
    a->SetDown(true); // latched by the program
    wt::ProcessMessages();
    ClickAt(b);
    EXPECT_TRUE(a->Down());
    ClickAt(grouped);
    EXPECT_TRUE(a->Down());
    EXPECT_TRUE(grouped->Down());
    // Only the clicked buttons log, in click order.
    EXPECT_EQ(gEvents, (vcltest::Strings{"B click", "G click"}));
}

TEST_F(ButtonEngine, SpaceAndEnterClickTheFocusedButtonOnce) {
    auto* b = Add("B", 10, 10);
    wt::ProcessMessages();
    b->SetFocus();
    wt::ProcessMessages();
    // Space pushes the button down on key down without clicking yet.
    wt::KeyDown(win::VK_SPACE);
    wt::ProcessMessages();
    EXPECT_TRUE(b->Down());
    EXPECT_TRUE(gEvents.empty());
    // The click comes on key up, once.
    wt::KeyUp(win::VK_SPACE);
    wt::ProcessMessages();
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(gEvents, vcltest::Strings{"B click"});

    gEvents.clear();
    // Enter clicks on a single key press.
    wt::Key(win::VK_RETURN);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, vcltest::Strings{"B click"});
}

TEST_F(ButtonEngine, DefaultAndCancelButtonsAnswerEnterAndEsc) {
    // The log window takes the focus, so no button is focused when Enter and Esc arrive.
    auto* edit = new vcltest::TLogWin(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 100, 80, 20);
    auto* ok = Add("Ok", 10, 10);
    auto* cancel = Add("Cancel", 60, 10);
    auto* other = Add("Other", 110, 10);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    wt::ProcessMessages();
    edit->SetFocus();
    wt::ProcessMessages();
    wt::Key(win::VK_RETURN);
    // Enter goes to the default button and Esc to the cancel button, in that order.
    wt::Key(win::VK_ESCAPE);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (vcltest::Strings{"Ok click", "Cancel click"}));

    // With another button focused, Enter is that button's.
    gEvents.clear();
    other->SetFocus();
    wt::ProcessMessages();
    wt::Key(win::VK_RETURN);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, vcltest::Strings{"Other click"});

    // A cancel button that may not take the focus does not answer Esc.
    gEvents.clear();
    cancel->SetCanFocused(false);
    wt::Key(win::VK_ESCAPE);
    wt::ProcessMessages();
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(ButtonEngine, AcceleratorClicksAtMostOnceIn100Ms) {
    auto* edit = new vcltest::TLogWin(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 100, 80, 20);
    auto* b = Add("B", 10, 10);
    // The caption "&Open" makes o the button's accelerator, typed below while the log window has
    // the focus.
    b->SetCaption("&Open");
    wt::ProcessMessages();
    edit->SetFocus();
    wt::ProcessMessages();
    struct TCase {
        uint64_t Gap;
        size_t Clicks;
    };
    // Two presses of o 50 ms apart give one click; 150 ms apart give two, so a repeat within 100
    // ms of the last click is dropped.
    for (TCase c : {TCase{50, 1}, TCase{150, 2}}) {
        SCOPED_TRACE(c.Gap);
        gEvents.clear();
        // The 1000 ms step first moves the previous case's last click out of the 100 ms window.
        wt::AdvanceTime(1000);
        wt::TypeText("o");
        wt::ProcessMessages();
        wt::AdvanceTime(c.Gap);
        wt::TypeText("o");
        wt::ProcessMessages();
        EXPECT_EQ(gEvents.size(), c.Clicks);
    }
}

TEST_F(ButtonEngine, HeldButtonRepeatsOnTheVirtualClock) {
    // The same hold runs with CycleDownClick on and off; only with it on may OnCycleDownClick
    // fire.
    for (bool cycle : {true, false}) {
        SCOPED_TRACE(cycle ? "CycleDownClick" : "plain");
        auto* b = Add("B", 10, 10);
        b->SetCycleDownClick(cycle);
        int repeats = 0;
        b->OnCycleDownClick = [&](TObject*) { ++repeats; };
        wt::ProcessMessages();
        gfx::TPoint p = vcltest::Centre(b);
        wt::Press(p.X, p.Y);
        wt::ProcessMessages();
        // 300 ms of holding gives no repeat yet and 10 more give the first; after another 100 ms
        // the count is 11, one repeat per 10 ms: 1 + 100 / 10.
        wt::AdvanceTime(300);
        EXPECT_EQ(repeats, 0);
        wt::AdvanceTime(10);
        EXPECT_EQ(repeats, cycle ? 1 : 0);
        wt::AdvanceTime(100);
        EXPECT_EQ(repeats, cycle ? 11 : 0);
        wt::Release(p.X, p.Y);
        wt::ProcessMessages();
        // Release stops the repeat timer, and 500 ms more add no repeats.
        EXPECT_FALSE(b->RepeatRunning());
        wt::AdvanceTime(500);
        EXPECT_EQ(repeats, cycle ? 11 : 0);
        delete b;
    }
}

class ButtonMenu : public ButtonEngine {
protected:
    // Each menu test gets a popup menu with one item; OnPopup logs "popup" and keeps in At the
    // point the menu opened at.
    void SetUp() override {
        ButtonEngine::SetUp();
        Menu = new TPopupMenu(Form);
        Menu->SetName("Menu");
        auto* item = new TMenuItem(Form);
        item->SetCaption("Item");
        Menu->Items()->Add(item);
        Menu->OnPopup = [this](TObject*) {
            gEvents.push_back("popup");
            At = Menu->PopupPoint();
        };
    }
    TPopupMenu* Menu = nullptr;
    TPoint At;
};

TEST_F(ButtonMenu, BodyPressWithoutOnClickPopsTheMenuAndEndsThePress) {
    auto* b = Add("B", 20, 30, 60, 24);
    // With no OnClick, a press anywhere on the body opens the menu.
    b->OnClick = nullptr;
    b->SetDropdownMenu(Menu);
    b->SetCycleDownClick(true);
    int repeats = 0;
    b->OnCycleDownClick = [&](TObject*) { ++repeats; };
    wt::ProcessMessages();
    // Assigning a drop-down menu gives the button a non-empty arrow area.
    EXPECT_FALSE(b->DropdownMenuRect().IsEmpty());
    // The menu's loop takes the Esc and the release: the button never sees its button go up.
    wt::Press(b->ClientToScreen({10, 12}).X, b->ClientToScreen({10, 12}).Y);
    wt::Key(win::VK_ESCAPE);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, vcltest::Strings{"popup"});
    // The menu opens at the button's left edge 20 and bottom edge 30 + 24, each less 4, in form
    // client coordinates turned to screen.
    EXPECT_EQ(At, Form->ClientToScreen({20 - 4, 30 + 24 - 4}));
    // After the menu closes the press is over: not down, no mouse press pending and no repeat
    // timer, though CycleDownClick is on.
    EXPECT_FALSE(b->Down());
    EXPECT_FALSE(b->MouseDown());
    EXPECT_FALSE(b->RepeatRunning());
    // A second of clock time with no repeats confirms the timer really stopped.
    wt::AdvanceTime(1000);
    EXPECT_EQ(repeats, 0);
    wt::Release(b->ClientToScreen({10, 12}).X, b->ClientToScreen({10, 12}).Y);
    wt::ProcessMessages();
    // The later release, arriving after the menu closed, clicks nothing.
    EXPECT_EQ(gEvents, vcltest::Strings{"popup"}); // no click follows
}

TEST_F(ButtonMenu, WithOnClickOnlyTheArrowAreaPopsTheMenu) {
    auto* b = Add("B", 20, 30, 60, 24);
    b->SetDropdownMenu(Menu);
    wt::ProcessMessages();
    // With OnClick set, a click at the body's centre is an ordinary click and opens no menu.
    ClickAt(b);
    EXPECT_EQ(gEvents, vcltest::Strings{"B click"});
    gEvents.clear();
    // Keeps the next press from counting as a double click of the first.
    wt::AdvanceTime(1000);
    TRect arrow = b->DropdownMenuRect();
    EXPECT_EQ(arrow, gfx::Rect(60 - 15 - 2, 0, 60, 24)); // a frame of the arrow strip, and 2
    // Reads the arrow area's pixels along row 12 as one hex string so two looks of the arrow can
    // be compared.
    auto arrowFace = [&] {
        wt::ProcessMessages();
        std::string s;
        for (int x = arrow.Left; x < arrow.Right; ++x)
            s += Hex(b->Buffer().Pixel(x, 12));
        return s;
    };
    // Pointer on the body, away from the arrow, to record the arrow's resting face.
    wt::MoveMouse(b->ClientToScreen({5, 12}).X, b->ClientToScreen({5, 12}).Y);
    const std::string atRest = arrowFace();
    gfx::TPoint p = b->ClientToScreen({arrow.Left + 2, 12});
    wt::MoveMouse(p.X, p.Y);
    EXPECT_NE(arrowFace(), atRest); // the arrow's hot frame
    // A press on the arrow opens the menu; Esc closes it and the release then clicks nothing.
    wt::Press(p.X, p.Y);
    wt::Key(win::VK_ESCAPE);
    wt::Release(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, vcltest::Strings{"popup"});
    EXPECT_FALSE(b->Down());
}

TEST_F(ButtonMenu, AMenuThatGoesIsForgotten) {
    auto* b = Add("B", 20, 30, 60, 24);
    b->SetDropdownMenu(Menu);
    wt::ProcessMessages();
    // Deleting the menu clears the button's reference and its arrow area; the button then paints
    // and clicks like one without a menu.
    delete Menu;
    EXPECT_EQ(b->DropdownMenu(), nullptr);
    EXPECT_TRUE(b->DropdownMenuRect().IsEmpty());
    b->Invalidate();
    wt::ProcessMessages();
    ClickAt(b);
    EXPECT_EQ(gEvents, vcltest::Strings{"B click"});
}

TEST_F(ButtonEngine, AnActionDrivesCaptionEnabledAndClick) {
    auto* list = new TActionList(Form);
    auto* act = new TAction(Form);
    act->SetActionList(list);
    act->SetCaption("Run");
    act->OnExecute = [](TObject*) { gEvents.push_back("execute"); };
    auto* b = Add("B", 10, 10);
    b->OnClick = nullptr;
    // Assigning the action copies its caption to the button.
    b->SetAction(act);
    EXPECT_EQ(b->Caption(), "Run");
    // Disabling the action disables the button, and its face shows the disabled frame 3.
    act->SetEnabled(false);
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(Hex(Face(b)), Hex(kFrames[3]));
    act->SetEnabled(true);
    // Later changes to the action reach the button as well.
    act->SetCaption("Go");
    EXPECT_EQ(b->Caption(), "Go");
    ClickAt(b);
    // With OnClick cleared, the click runs the action's OnExecute.
    EXPECT_EQ(gEvents, vcltest::Strings{"execute"});
}

TEST_F(ButtonEngine, ClickSetsTheModalResultOfAModalForm) {
    TForm* dialog = MakeForm(150, 150, 200, 120);
    dialog->Hide();
    auto make = [&](const std::string& Name, int X, TModalResult R) {
        auto* b = new TVaDiroButton(dialog);
        b->SetName(Name);
        b->SetParent(dialog);
        b->SetBounds(X, 10, 60, 25);
        b->SetModalResult(R);
        b->OnClick = [Name](TObject*) { gEvents.push_back(Name + " click"); };
        return b;
    };
    auto* noFocus = make("NoFocus", 10, mrOk);
    noFocus->SetCanFocused(false);
    auto* cancel = make("Cancel", 100, mrCancel);
    // Ok shares X = 10 with NoFocus and is moved down to top 60 so the two do not overlap.
    auto* ok = make("Ok", 10, mrOk);
    ok->SetTop(60);
    // The whole gesture is queued before the modal loop starts.
    gfx::TPoint p1 = noFocus->ClientToScreen({20, 12});
    gfx::TPoint p2 = cancel->ClientToScreen({20, 12});
    // Both clicks wait in the input queue when ShowModal starts, so its loop handles them: NoFocus
    // clicks although it cannot take the focus, and the dialog returns mrCancel, the result of
    // Cancel, clicked last.
    wt::Click(p1.X, p1.Y);
    wt::Click(p2.X, p2.Y);
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(gEvents, (vcltest::Strings{"NoFocus click", "Cancel click"}));

    gEvents.clear();
    gfx::TPoint p3 = ok->ClientToScreen({20, 12});
    // The second modal run ends with Ok's mrOk.
    wt::Click(p3.X, p3.Y);
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(gEvents, vcltest::Strings{"Ok click"});
}

TEST_F(ButtonEngine, WordWrapCentresOneLineWhateverTheCaptionOffset) {
    // The same caption drawn three ways lands on the same pixels: centred on one line, with
    // word wrap, and with word wrap and a caption offset of 5 down.
    std::vector<TBitmap32> faces(3);
    // Three 80 x 30 buttons with the image off so only face and caption paint: case 0 plain, case
    // 1 word wrap, case 2 word wrap with the caption 5 down.
    for (int i = 0; i < 3; ++i) {
        auto* b = Add("B", 10, 10, 80, 30);
        b->Pictures()->SetActive(false);
        b->SetCaptionVisible(true);
        b->SetCaption("Wrap me");
        b->SetWordWrap(i > 0);
        if (i == 2) b->CaptionOffset()->SetY(5);
        wt::ProcessMessages();
        // The face is copied out before the button is deleted, since Buffer belongs to the button.
        faces[size_t(i)].Assign(b->Buffer());
        delete b;
    }
    // Counts pixels unlike the plain face's top-left corner, so the test fails if no caption was
    // drawn and the three faces matched only as blanks.
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            inked += faces[0].Pixel(x, y) != faces[0].Pixel(0, 0);
            ASSERT_EQ(Hex(faces[1].Pixel(x, y)), Hex(faces[0].Pixel(x, y))) << x << "," << y;
            ASSERT_EQ(Hex(faces[2].Pixel(x, y)), Hex(faces[0].Pixel(x, y))) << x << "," << y;
        }
    EXPECT_GT(inked, 20);
}

TEST_F(ButtonEngine, ExtremeValuesFromAFormFilePaintWithoutFault) {
    // Offsets at the ends of their range, as a hostile or damaged form file may hold them.
    const std::string text = R"(object Root: TForm
  object Img: TVaDiroImageButton
    Left = 10
    Top = 10
    Width = 40
    Height = 20
    PressedOffset = 2147483647
    CaptionVisible = True
    Caption = 'Far'
    CaptionOffset.X = 2147483647
    CaptionOffset.Y = -2147483648
    ImageOffset.X = 2147483647
    ImageOffset.Y = -2147483648
    LayersOffset.X = 2147483647
    LayerMode = True
    Pictures.Image = 'TestButtonStrip'
    Pictures.Count = 5
    Pictures.Active = True
    Layers.Image = 'TestButtonStrip'
    Layers.Count = 5
    Layers.Active = True
  end
  object Std: TVaDiroButton
    Left = 60
    Top = 10
    PressedOffset = 2147483647
    WordWrap = True
  end
  object Tool: TVaDiroToolButton
    Left = 10
    Top = 40
    PressedOffset = 2147483647
    CaptionVisible = True
    Caption = 'Far'
    CaptionOffset.X = -2147483648
    ImageOffset.Y = 2147483647
    Image = 'TestButtonStrip'
  end
  object Anim: TVaDiroAnimateButton
    Left = 60
    Top = 40
    AnimateSpeed = -1
    Animate.Picture = 'TestButtonStrip'
    Animate.Count = 2147483647
    CaptionVisible = True
    Caption = 'Far'
    CaptionOffset.X = 2147483647
  end
  object Colour: TVaDiroColorButton
    Left = 10
    Top = 100
    PressedOffset = -2147483648
    RoundFrame = True
    RoundSize = 2147483647
    CaptionOffset.Y = 2147483647
    ImageOffset.X = -2147483648
    Image = 'TestButtonStrip'
  end
  object Region: TVaDiroColorButton
    Left = 100
    Top = 100
    RoundFrame = True
    SmoothRound = False
    RoundSize = -2147483648
  end
  object Corner: TVaDiroCornerButton
    Left = 190
    Top = 100
    PressedOffset = 2147483647
    RoundSize = -2147483648
    BorderWidth = 2147483647
    Corners = []
  end
end
)";
    // A program reading a form file first registers what it names.
    RegisterButtonClasses();
    RegisterCornerButtonClasses();
    TForm* copy = MakeForm();
    copy->SetName("Root");
    ReadComponentFromText(text, copy);
    copy->Show();
    // Each button is hovered, pressed, checked as pressed and released, running the hot, pressed
    // and release painting with the extreme offsets.
    for (const char* name : {"Img", "Std", "Tool", "Anim", "Colour", "Region", "Corner"}) {
        auto* b = dynamic_cast<TVaDiroCustomButton*>(copy->FindComponent(name));
        ASSERT_NE(b, nullptr) << name;
        gfx::TPoint p = vcltest::Centre(b);
        wt::MoveMouse(p.X, p.Y);
        wt::ProcessMessages();
        wt::Press(p.X, p.Y);
        wt::ProcessMessages();
        EXPECT_TRUE(b->IsPressed());
        wt::Release(p.X, p.Y);
        wt::ProcessMessages();
    }
}

TEST_F(ButtonEngine, SettingsTravelInFormFiles) {
    // The menu is named so the button's reference to it can be written by name and found again in
    // the copy.
    auto* menu = new TPopupMenu(Form);
    menu->SetName("Menu");
    auto* b = Add("B", 10, 10);
    b->SetGroupIndex(2);
    b->SetPressedOffset(3);
    b->SetModalResult(mrYes);
    b->SetCancel(true);
    b->SetCanFocused(false);
    b->SetWordWrap(true);
    b->SetCycleDownClick(true);
    b->SetAllowAllUp(true);
    b->SetShowFocusFrame(true);
    b->SetCaptionVisible(true);
    b->SetDropdownMenu(menu);
    b->DropdownMenuOffset()->SetX(7);
    b->CaptionOffset()->SetY(5);
    b->ImageOffset()->SetX(-2);
    b->LayersOffset()->SetY(4);
    b->HotFont()->SetColor(0x123456);
    b->SetCaption("Hello");
    // Writes the whole form, buttons and menu, as text; a new form reads it back and the copy's B
    // is checked field by field.
    std::string text = WriteComponentToText(Form);

    TForm* copy = MakeForm();
    ReadComponentFromText(text, copy);
    auto* c = dynamic_cast<TVaDiroImageButton*>(copy->FindComponent("B"));
    // On failure the written text is printed, to show what was streamed.
    ASSERT_NE(c, nullptr) << text;
    EXPECT_EQ(c->GroupIndex(), 2);
    EXPECT_EQ(c->PressedOffset(), 3);
    EXPECT_EQ(c->ModalResult(), mrYes);
    EXPECT_TRUE(c->Cancel());
    EXPECT_FALSE(c->CanFocused());
    EXPECT_TRUE(c->WordWrap());
    EXPECT_TRUE(c->CycleDownClick());
    EXPECT_TRUE(c->AllowAllUp());
    EXPECT_TRUE(c->ShowFocusFrame());
    EXPECT_TRUE(c->CaptionVisible());
    // Stretching, like the strip settings checked at the end, comes from Add rather than from the
    // setters above.
    EXPECT_TRUE(c->Streach());
    ASSERT_NE(c->DropdownMenu(), nullptr);
    EXPECT_EQ(c->DropdownMenu()->Name(), "Menu");
    EXPECT_EQ(c->DropdownMenuOffset()->X(), 7);
    // The Y offset of the drop-down menu is not set above; the copy reads back -4.
    EXPECT_EQ(c->DropdownMenuOffset()->Y(), -4);
    EXPECT_EQ(c->CaptionOffset()->Y(), 5);
    EXPECT_EQ(c->ImageOffset()->X(), -2);
    EXPECT_EQ(c->LayersOffset()->Y(), 4);
    EXPECT_EQ(c->HotFont()->Color(), TColor(0x123456));
    EXPECT_EQ(c->Pictures()->Image(), "TestButtonStrip");
    EXPECT_EQ(c->Pictures()->Count(), 5);
    EXPECT_TRUE(c->Pictures()->Active());
    EXPECT_EQ(c->Caption(), "Hello");
}

} // namespace
