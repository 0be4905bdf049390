// Check box, radio box and switch: the frame each state shows, mouse and keyboard input, the
// radio groups of one parent, and form-file round trips.
#include "controls/uVaDiroCheckBox.h"
#include "controls/uVaDiroRadioBox.h"
#include "controls/uVaDiroSwitchButton.h"
#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"
#include "support/TestUtil.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>

using namespace vcl;
using namespace vadiro;
using testing_support::Hex;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

// White in any byte order. PlainForm fills with it, and FrameDiff blends expected frames over it.
constexpr TColor kBack = 0xFFFFFF;

// Frame Index of the Count-frame strip Name, as the store holds it.
void StripFrame(const std::string& Name, int Count, int Index, TBitmap32& Out) {
    TDynVaDiroImage frames;
    // Cuts the named strip into Count equal frames.
    SpliteImg(TVaDiroResManagerObj()->GetImageByName(Name, true), Count, frames);
    // An ASSERT in a void helper returns at once and leaves Out unchanged. The calling test fails.
    ASSERT_GT(frames.size(), size_t(Index));
    Out.Assign(*frames[size_t(Index)]);
}

// Where B differs from Frame drawn at (X, Y) over the plain background; empty when nowhere.
std::string FrameDiff(const TBitmap32& B, const TBitmap32& Frame, int X, int Y) {
    // Reports only the first mismatch, as "x,y: got not want".
    for (int y = 0; y < Frame.Height(); ++y)
        for (int x = 0; x < Frame.Width(); ++x) {
            // Frames may be partly transparent, so the expected pixel is the frame blended over
            // the white background the control shows through.
            const gfx::TColor32 want = gfx::BlendColor32(Frame.Pixel(x, y), gfx::Color32(kBack));
            const gfx::TColor32 got = B.PixelS(X + x, Y + y);
            if (got != want)
                return std::to_string(x) + "," + std::to_string(y) + ": " + Hex(got) + " not " +
                       Hex(want);
        }
    return {};
}

// The darkest red channel of B's columns from X on.
int Darkest(const TBitmap32& B, int X) {
    // A result of 255 means no pixel in those columns has a red below full, so nothing dark was
    // drawn on the white.
    int d = 255;
    for (int y = 0; y < B.Height(); ++y)
        for (int x = X; x < B.Width(); ++x)
            d = std::min<int>(d, gfx::RedComponent(B.Pixel(x, y)));
    return d;
}

class TwoStateTest : public vcltest::TVclTest {
protected:
    // A borderless form painted plain white, so the pixels behind a control are known exactly.
    TForm* PlainForm() {
        TForm* f = MakeForm(100, 100, 400, 300);
        f->SetBorderStyle(TBorderStyle::bsNone);
        f->OnPaint = [f](TObject*) {
            f->Canvas()->Brush()->SetColor(kBack);
            f->Canvas()->FillRect(f->ClientRect());
        };
        f->Show();
        return f;
    }
    // Name and caption are set alike. Each control logs "<name> changed" and "<name> click" to
    // gEvents, so a test can compare the order of its events.
    template <class T> T* Put(TWinControl* Parent, int X, int Y, const std::string& Name) {
        auto* c = new T(Parent);
        c->SetParent(Parent);
        c->SetLeft(X);
        c->SetTop(Y);
        c->SetName(Name);
        c->SetCaption(Name);
        c->OnChanged = [c](TObject*) { gEvents.push_back(c->Name() + " changed"); };
        c->OnClick = [c](TObject*) { gEvents.push_back(c->Name() + " click"); };
        return c;
    }
    // A point on the control away from its caption.
    static TPoint At(TControl* C) {
        // Five pixels in and halfway down lands on the box or slider, left of the caption.
        TPoint p = C->ClientToScreen({5, C->Height() / 2});
        return p;
    }
};

// --- Faces ------------------------------------------------------------------------------------

TEST_F(TwoStateTest, CheckAndRadioBoxesPickTheirFrames) {
    TForm* f = PlainForm();
    auto* cb = Put<TVaDiroCheckBox>(f, 10, 10, "cb");
    auto* rb = Put<TVaDiroRadioBox>(f, 10, 40, "rb");
    // The default size of a new check box.
    EXPECT_EQ(cb->Width(), 113);
    EXPECT_EQ(cb->Height(), 17);
    EXPECT_TRUE(cb->TabStop());
    struct Case {
        bool Checked, Over;
        int CheckFrame, RadioFrame;
    } cases[] = {
        {false, false, 0, 0}, {false, true, 1, 3}, {true, false, 2, 1}, {true, true, 3, 2}};
    for (const Case& c : cases) {
        cb->SetChecked(c.Checked);
        rb->SetChecked(c.Checked);
        for (TControl* ctl : {static_cast<TControl*>(cb), static_cast<TControl*>(rb)}) {
            // The screen's corner (0, 0) is away from every control, so no control is hot.
            const TPoint p = c.Over ? At(ctl) : TPoint{0, 0};
            wt::MoveMouse(p.X, p.Y);
            wt::ProcessMessages();
            TBitmap32 frame;
            const bool isCheck = ctl == cb;
            StripFrame(isCheck ? "VaDiroCheckBox" : "VaDiroRadiobtn", 4,
                       isCheck ? c.CheckFrame : c.RadioFrame, frame);
            const auto& buffer = static_cast<TVaDiroCustomControl*>(ctl)->Buffer();
            // The frame is centred in the 17-pixel height. For example, a 13-pixel frame would
            // start at row 8 - 6 = 2.
            EXPECT_EQ(FrameDiff(buffer, frame, 0, 17 / 2 - frame.Height() / 2), "")
                << ctl->Name() << " checked " << c.Checked << " over " << c.Over;
        }
    }
}

TEST_F(TwoStateTest, MissingPicturesShowNeitherBoxNorCaption) {
    TForm* f = PlainForm();
    auto* cb = Put<TVaDiroCheckBox>(f, 10, 10, "cb");
    wt::ProcessMessages();
    // Column 20 onward holds the caption, and ink below 128 red means dark text was drawn.
    EXPECT_LT(Darkest(cb->Buffer(), 20), 128); // the caption shows
    cb->SetPictures("NoSuchImage");
    wt::ProcessMessages();
    // Counted from column 0, nothing darker than white remains: neither box nor caption is drawn.
    EXPECT_EQ(Darkest(cb->Buffer(), 0), 255);
}

TEST_F(TwoStateTest, DisabledCaptionIsLightGray) {
    TForm* f = PlainForm();
    auto* cb = Put<TVaDiroCheckBox>(f, 10, 10, "Disabled");
    cb->SetEnabled(false);
    wt::ProcessMessages();
    const int d = Darkest(cb->Buffer(), 20);
    EXPECT_LT(d, 255);
    // Disabled text is drawn, so it is below 255, but no darker than 0xD1 in red.
    EXPECT_GE(d, 0xD1);
}

// --- Check box input --------------------------------------------------------------------------

TEST_F(TwoStateTest, CheckBoxTogglesByMouseAndSpaceButNotByMessage) {
    TForm* f = PlainForm();
    auto* cb = Put<TVaDiroCheckBox>(f, 10, 10, "cb");
    wt::ProcessMessages();
    const TPoint p = At(cb);
    gEvents.clear();
    // The press alone toggles and fires OnChanged. OnClick follows only on release.
    wt::Press(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_TRUE(cb->Checked());
    EXPECT_TRUE(cb->Focused());
    EXPECT_EQ(gEvents, vcltest::Strings{"cb changed"});
    wt::Release(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (vcltest::Strings{"cb changed", "cb click"}));

    gEvents.clear();
    // Space toggles the box back and fires no click.
    wt::Key(win::VK_SPACE);
    wt::ProcessMessages();
    EXPECT_FALSE(cb->Checked());
    EXPECT_EQ(gEvents, vcltest::Strings{"cb changed"});

    // BM_SETCHECK answers the state and leaves it as it is.
    EXPECT_EQ(win::SendMessage(cb->Handle(), win::BM_SETCHECK, 1, 0), 0);
    EXPECT_FALSE(cb->Checked());
    cb->SetChecked(true);
    EXPECT_EQ(win::SendMessage(cb->Handle(), win::BM_SETCHECK, 0, 0), 1);
    EXPECT_TRUE(cb->Checked());
}

TEST_F(TwoStateTest, AcceleratorTakesTheFocusWithoutToggling) {
    TForm* f = PlainForm();
    auto* other = Put<TVaDiroCheckBox>(f, 10, 40, "other");
    auto* cb = Put<TVaDiroCheckBox>(f, 10, 10, "cb");
    cb->SetCaption("&Agree");
    wt::ProcessMessages();
    other->SetFocus();
    // 'A' matches the ampersand letter of "&Agree": the box answers 1 and takes the focus but
    // keeps its state. An unmatched letter answers 0.
    EXPECT_EQ(cb->Perform(CM_DIALOGCHAR, 'A', 0), 1);
    EXPECT_TRUE(cb->Focused());
    EXPECT_FALSE(cb->Checked());
    EXPECT_EQ(cb->Perform(CM_DIALOGCHAR, 'X', 0), 0);
}

// --- Radio boxes ------------------------------------------------------------------------------

TEST_F(TwoStateTest, CheckingFromCodeUnchecksTheGroupWithoutClicks) {
    TForm* f = PlainForm();
    auto* a = Put<TVaDiroRadioBox>(f, 10, 10, "a");
    auto* b = Put<TVaDiroRadioBox>(f, 10, 30, "b");
    auto* c = Put<TVaDiroRadioBox>(f, 10, 50, "c");
    // Only a and b share a group. c is in group 1, and d sits on another parent, so checking b
    // must leave both checked.
    c->SetGroupIndex(1);
    // Created with no parent, so the group walk on the form's children never reaches it.
    auto* inner = new TVaDiroCheckBox(f); // another parent: never touched
    (void)inner;
    auto* p2 = new TVaDiroCustomControl(f);
    p2->SetParent(f);
    p2->SetBounds(200, 0, 150, 100);
    auto* d = Put<TVaDiroRadioBox>(p2, 10, 10, "d");
    c->SetChecked(true);
    d->SetChecked(true);
    a->SetChecked(true);
    gEvents.clear();
    b->SetChecked(true);
    // The old member is unchecked before the new one is checked, so "a changed" comes first.
    EXPECT_EQ(gEvents, (vcltest::Strings{"a changed", "b changed"}));
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(c->Checked());
    EXPECT_TRUE(d->Checked());
}

TEST_F(TwoStateTest, RadioPressChecksOnceAndClicksOnce) {
    TForm* f = PlainForm();
    auto* a = Put<TVaDiroRadioBox>(f, 10, 10, "a");
    auto* b = Put<TVaDiroRadioBox>(f, 10, 30, "b");
    a->SetChecked(true);
    wt::ProcessMessages();
    gEvents.clear();
    wt::Click(At(b).X, At(b).Y);
    wt::ProcessMessages();
    // A mouse click unchecks a, checks b, then fires b's click.
    EXPECT_EQ(gEvents, (vcltest::Strings{"a changed", "b changed", "b click"}));
    EXPECT_TRUE(b->Focused());
    gEvents.clear();
    wt::Click(At(b).X, At(b).Y);
    wt::ProcessMessages();
    // Clicking an already checked radio box changes nothing and fires no click.
    EXPECT_EQ(gEvents, vcltest::Strings{});
    // The keyboard checks from code: no click.
    a->SetFocus();
    wt::Key(win::VK_SPACE);
    wt::ProcessMessages();
    // Space checks a through code: b is unchecked first, and no click event follows.
    EXPECT_EQ(gEvents, (vcltest::Strings{"b changed", "a changed"}));
    EXPECT_TRUE(a->Checked());
    EXPECT_FALSE(b->Checked());
}

// The platform's button notifications: a click checks from code (no OnClick), a double click
// is a double click.
TEST_F(TwoStateTest, RadioAnswersButtonNotifications) {
    TForm* f = PlainForm();
    auto* a = Put<TVaDiroRadioBox>(f, 10, 10, "a");
    auto* b = Put<TVaDiroRadioBox>(f, 10, 30, "b");
    b->OnDblClick = [](TObject*) { gEvents.push_back("b dblclick"); };
    a->SetChecked(true);
    gEvents.clear();
    // The notification code goes in the high word of WPARAM, hence the shift by 16.
    b->Perform(CN_COMMAND, win::WPARAM(win::BN_CLICKED) << 16, 0);
    EXPECT_EQ(gEvents, (vcltest::Strings{"a changed", "b changed"}));
    gEvents.clear();
    b->Perform(CN_COMMAND, win::WPARAM(win::BN_DOUBLECLICKED) << 16, 0);
    EXPECT_EQ(gEvents, vcltest::Strings{"b dblclick"});
}

// A handler that frees another box of the group while the group is being unchecked.
TEST_F(TwoStateTest, GroupSurvivesAHandlerFreeingASibling) {
    TForm* f = PlainForm();
    auto* a = Put<TVaDiroRadioBox>(f, 10, 10, "a");
    auto* b = Put<TVaDiroRadioBox>(f, 10, 30, "b");
    auto* c = Put<TVaDiroRadioBox>(f, 10, 50, "c");
    a->SetChecked(true);
    c->OnChanged = nullptr;
    // While b's check unchecks the group, a's handler deletes c. The group walk must not touch c
    // after that.
    a->OnChanged = [c](TObject*) { delete c; };
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_EQ(f->FindComponent("c"), nullptr);
}

// --- The switch -------------------------------------------------------------------------------

TEST_F(TwoStateTest, SwitchShowsPressedUntilReleaseThenHot) {
    TForm* f = PlainForm();
    auto* s = Put<TVaDiroSwitchButton>(f, 10, 10, "sw");
    // The default switch size. Its 17-pixel frame is centred at row (18 - 17) / 2 = 0.
    EXPECT_EQ(s->Width(), 34);
    EXPECT_EQ(s->Height(), 18);
    wt::ProcessMessages();
    TBitmap32 frame;
    StripFrame("VaDiroSwitch_off", 3, 0, frame);
    EXPECT_EQ(FrameDiff(s->Buffer(), frame, 0, (18 - 17) / 2), "");
    const TPoint p = s->ClientToScreen({10, 9});
    gEvents.clear();
    wt::Press(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, vcltest::Strings{"sw changed"});
    EXPECT_TRUE(s->Checked());
    EXPECT_TRUE(s->Focused());
    // While pressed, the switch shows frame 2 of the "on" strip. After release, with the mouse
    // still over it, it shows frame 1.
    StripFrame("VaDiroSwitch_on", 3, 2, frame);
    EXPECT_EQ(FrameDiff(s->Buffer(), frame, 0, 0), "");
    wt::Release(p.X, p.Y);
    wt::ProcessMessages();
    StripFrame("VaDiroSwitch_on", 3, 1, frame);
    EXPECT_EQ(FrameDiff(s->Buffer(), frame, 0, 0), "");
    EXPECT_EQ(gEvents, (vcltest::Strings{"sw changed", "sw click"}));

    // Space toggles only while the switch may take the focus.
    wt::Key(win::VK_SPACE);
    wt::ProcessMessages();
    EXPECT_FALSE(s->Checked());
    // With CanFocused off, Space no longer toggles the switch.
    s->SetCanFocused(false);
    wt::Key(win::VK_SPACE);
    wt::ProcessMessages();
    EXPECT_FALSE(s->Checked());
}

TEST_F(TwoStateTest, SwitchCaptionSitsBesideTheSlider) {
    TForm* f = PlainForm();
    auto* s = Put<TVaDiroSwitchButton>(f, 10, 10, "sw");
    s->SetBounds(10, 10, 120, 18);
    s->SetCaptionVisible(true);
    s->SetCaptionOFF("Off");
    wt::ProcessMessages();
    // Measures "Off" with the switch's own font on a 1 x 1 bitmap DC. The canvas goes out of scope
    // before the DC is deleted.
    TBitmap32 probe(1, 1);
    win::HDC dc = win::CreateBitmapDC(&probe);
    int tw = 0;
    {
        TCanvas c(dc);
        c.Font()->Assign(s->Font());
        tw = c.TextWidth("Off");
    }
    win::DeleteDC(dc);
    // With the caption on the left, the slider starts at 4 + text width + 6. A 20-pixel caption
    // would put it at 30.
    EXPECT_EQ(s->SliderRect().Left, 4 + tw + 6);
    EXPECT_LT(Darkest(s->Buffer(), 0), 128);
    s->SetCaptionAlign(TKvSwitchButtonCaptionAlign::sbcaRigth);
    wt::ProcessMessages();
    // Aligned to the other side, the caption no longer pushes the slider, so it starts at 0.
    EXPECT_EQ(s->SliderRect().Left, 0);
}

TEST_F(TwoStateTest, SwitchStripWithIndicesBeyondItsFramesDrawsNoSlider) {
    TForm* f = PlainForm();
    auto* s = Put<TVaDiroSwitchButton>(f, 10, 10, "sw");
    // The "off" strip has 3 frames. Index 7 and index -1 point to none of them, so no slider is
    // drawn.
    s->ImageOFF()->SetNormal(7);
    s->ImageOFF()->SetHot(-1);
    s->Invalidate();
    wt::ProcessMessages();
    // The slider rectangle comes out all zero when no frame can be drawn.
    EXPECT_EQ(s->SliderRect(), gfx::Rect(0, 0, 0, 0));
    EXPECT_EQ(Darkest(s->Buffer(), 0), 255);
    wt::MoveMouse(At(s).X, At(s).Y);
    wt::ProcessMessages();
    // Hovering uses the out-of-range hot index, so still nothing is drawn.
    EXPECT_EQ(Darkest(s->Buffer(), 0), 255);
}

// --- Form files -------------------------------------------------------------------------------

TEST_F(TwoStateTest, StatesSurviveAFormFile) {
    TForm* f = PlainForm();
    f->SetName("Boxes");
    auto* cb = Put<TVaDiroCheckBox>(f, 10, 10, "cb");
    cb->SetChecked(true);
    // An empty Pictures equals the declared default, and it must still read back as empty, not as
    // the value a new check box gets.
    cb->SetPictures(""); // the declared default, not what a check box starts with
    auto* rb = Put<TVaDiroRadioBox>(f, 10, 30, "rb");
    rb->SetGroupIndex(3);
    rb->SetChecked(true);
    auto* sw = Put<TVaDiroSwitchButton>(f, 10, 50, "sw");
    sw->SetChecked(true);
    sw->SetCaptionAlign(TKvSwitchButtonCaptionAlign::sbcaRigth);
    sw->ImageON()->SetImage("MySwitch");
    const std::string text = WriteComponentToText(f);
    // The originals are deleted so the read can create controls with the same names on f.
    delete cb;
    delete rb;
    delete sw;
    ReadComponentFromText(text, f);
    auto* rcb = dynamic_cast<TVaDiroCheckBox*>(f->FindComponent("cb"));
    auto* rrb = dynamic_cast<TVaDiroRadioBox*>(f->FindComponent("rb"));
    auto* rsw = dynamic_cast<TVaDiroSwitchButton*>(f->FindComponent("sw"));
    ASSERT_TRUE(rcb && rrb && rsw) << text;
    EXPECT_TRUE(rcb->Checked());
    EXPECT_EQ(rcb->Pictures(), "") << text;
    EXPECT_EQ(rrb->GroupIndex(), 3);
    EXPECT_TRUE(rrb->Checked());
    EXPECT_TRUE(rsw->Checked());
    EXPECT_EQ(rsw->CaptionAlign(), TKvSwitchButtonCaptionAlign::sbcaRigth);
    EXPECT_EQ(rsw->ImageON()->Image(), "MySwitch");
    // An image not set comes back as the switch's default "off" strip.
    EXPECT_EQ(rsw->ImageOFF()->Image(), "VaDiroSwitch_off");
    // The caption left unset reads back as its default text.
    EXPECT_EQ(rsw->CaptionON(), "开启");
}

} // namespace
