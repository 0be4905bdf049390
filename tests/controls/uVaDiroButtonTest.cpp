// The standard, tool and animated buttons: their frames per state, the icon and caption of the
// tool button, the frames an animated button plays on the virtual clock, and form files.
#include "controls/uVaDiroButton.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"
#include "support/TestUtil.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using gfx::TColor32;
using testing_support::Hex;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

// Frame i of the test strip is kFrames[i]. The tests make index 3 the disabled frame, so a
// disabled standard button must show the grey kFrames[3].
constexpr TColor32 kFrames[5] = {0xFF102030, 0xFF20A040, 0xFF3050C0, 0xFF808080, 0xFFFF00FF};
// The icon's colour matches no frame colour, so finding it at a pixel shows the icon was drawn
// there.
constexpr TColor32 kIcon = 0xFFE01010;

// A strip of Count frames, each W x H of one colour: Colours[i % size].
void AddStrip(const std::string& Name, int Count, int W, int H,
              const std::vector<TColor32>& Colours) {
    // Returns early when the store already holds Name, so a SetUp that runs before every test
    // never adds the strip twice.
    if (TVaDiroResManagerObj()->IndexOfRes(Name) >= 0) return;
    // Frames lie side by side: five frames of 6 x 6 make a 30 x 6 strip.
    TBitmap32 strip(Count * W, H);
    // Frame f covers columns f*W to f*W+W. Colours repeat by modulo, so a one-colour list paints
    // every frame alike. Colours must not be empty.
    for (int f = 0; f < Count; ++f)
        strip.FillRect(f * W, 0, f * W + W, H, Colours[size_t(f) % Colours.size()]);
    TVaDiroResManagerObj()->AddRes(strip, Name, "test");
}

class FamilyTest : public vcltest::TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        // Five 6 x 6 frames, each a colour of kFrames in order.
        AddStrip("TestFamilyStrip", 5, 6, 6, {std::begin(kFrames), std::end(kFrames)});
        AddStrip("TestFamilyIcon", 1, 4, 4, {kIcon});
        Form = MakeForm(100, 100, 300, 200);
        Form->Show();
        // Lets the shown form finish its first messages before any test adds buttons.
        wt::ProcessMessages();
    }
    // Each button is owned by the form and put on it before it gets its bounds.
    template <class T> T* Add(int X, int Y, int W, int H) {
        auto* b = new T(Form);
        b->SetParent(Form);
        b->SetBounds(X, Y, W, H);
        return b;
    }
    // Pumps messages first so that a repaint queued by a state change reaches the buffer before
    // the pixel is read.
    TColor32 At(TVaDiroCustomButton* B, int X, int Y) {
        wt::ProcessMessages();
        return B->Buffer().Pixel(X, Y);
    }
    TForm* Form = nullptr;
};

TEST_F(FamilyTest, StandardAndToolButtonsPickTheirFrames) {
    // The tool button's strip has no disabled frame: disabled, it shows the normal one.
    struct TCase {
        const char* Name;
        bool Tool;
        bool Disabled;
        bool Hover;
        TColor32 Expected;
    };
    // Every case builds a fresh 30 x 30 button at the same spot and deletes it at the end, so no
    // case sees the state left by the one before.
    for (TCase c : {TCase{"button normal", false, false, false, kFrames[0]},
                    TCase{"button hot", false, false, true, kFrames[1]},
                    TCase{"button disabled", false, true, false, kFrames[3]},
                    TCase{"tool normal", true, false, false, kFrames[0]},
                    TCase{"tool hot", true, false, true, kFrames[1]},
                    TCase{"tool disabled", true, true, false, kFrames[0]}}) {
        SCOPED_TRACE(c.Name);
        // Screen point (5, 5) lies outside the form at (100, 100), so the new button starts
        // without the mouse over it.
        wt::MoveMouse(5, 5);
        TVaDiroCustomButton* b;
        if (c.Tool) {
            auto* t = Add<TVaDiroToolButton>(10, 10, 30, 30);
            EXPECT_EQ(t->Pictures()->Image(), "VaDiroFlatBtn");
            b = t;
        } else {
            auto* s = Add<TVaDiroButton>(10, 10, 30, 30);
            EXPECT_EQ(s->Pictures()->Image(), "VaDiroButton");
            // An empty caption keeps text off the sampled pixel.
            s->SetCaption("");
            b = s;
        }
        b->Pictures()->SetImage("TestFamilyStrip");
        b->Pictures()->SetCount(5);
        // Makes frame 3 the disabled frame. The tool button still shows frame 0 when disabled, as
        // the case list expects.
        b->Pictures()->SetDisable(3);
        b->SetEnabled(!c.Disabled);
        if (c.Hover) wt::MoveMouse(vcltest::Centre(b).X, vcltest::Centre(b).Y);
        // Pixel (15, 15) is the centre of the button's own 30 x 30 buffer.
        EXPECT_EQ(Hex(At(b, 15, 15)), Hex(c.Expected));
        delete b;
    }
}

TEST_F(FamilyTest, StandardButtonGreysItsCaptionWhenDisabled) {
    auto* b = Add<TVaDiroButton>(10, 10, 80, 27);
    b->Pictures()->SetImage("TestFamilyStrip");
    // TColor keeps blue in the high byte, so 0x00FFFF is yellow, which reads back in the buffer as
    // 0xFFFFFF00.
    b->Font()->SetColor(0x00FFFF); // yellow
    b->Font()->SetSize(14);
    b->SetCaption("HHH");
    // Counts the buffer pixels that equal c exactly, after pumping messages so the latest face is
    // drawn.
    auto count = [&](TColor32 c) {
        wt::ProcessMessages();
        int n = 0;
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x)
                n += b->Buffer().Pixel(x, y) == c;
        return n;
    };
    EXPECT_GT(count(0xFFFFFF00), 10);
    b->SetEnabled(false);
    EXPECT_EQ(count(0xFFFFFF00), 0);
    // Disabled, the caption ink turns the grey 0xFFB2B2B2 and no yellow is left.
    EXPECT_GT(count(0xFFB2B2B2), 10);
}

TEST_F(FamilyTest, ToolButtonDrawsItsIconAtTheOffsetAndShiftsItWhenPressed) {
    auto* b = Add<TVaDiroToolButton>(10, 10, 30, 30);
    b->Pictures()->SetActive(false);
    b->SetImage("TestFamilyIcon");
    b->ImageOffset()->SetX(5);
    b->ImageOffset()->SetY(3);
    b->SetPressedOffset(2);
    // The icon's top left corner sits at the offset (5, 3), so the pixel just left of it is not
    // icon.
    EXPECT_EQ(Hex(At(b, 5, 3)), Hex(kIcon));
    EXPECT_NE(Hex(At(b, 4, 3)), Hex(kIcon));
    gfx::TPoint p = vcltest::Centre(b);
    wt::Press(p.X, p.Y);
    // Pressing moves the icon right by PressedOffset: 5 + 2 puts its left edge at column 7.
    EXPECT_EQ(Hex(At(b, 7, 3)), Hex(kIcon));
    EXPECT_NE(Hex(At(b, 6, 3)), Hex(kIcon));
    // Released first, so the missing-icon check runs on the unpressed button.
    wt::Release(p.X, p.Y);
    b->SetImage("NoSuchImage");
    EXPECT_NE(Hex(At(b, 5, 3)), Hex(kIcon)); // a missing icon draws nothing
}

TEST_F(FamilyTest, AnimatedButtonPlaysForwardOnHoverAndBackOnLeave) {
    std::vector<TColor32> colours;
    // Eight frames whose red rises by 20 each (0, 20, ... 140), so each frame has its own colour.
    for (int i = 0; i < 8; ++i)
        colours.push_back(gfx::Color32(uint8_t(20 * i), 40, 80));
    AddStrip("TestAnimStrip", 8, 10, 10, colours);
    auto* b = Add<TVaDiroAnimateButton>(10, 10, 48, 48);
    b->Animate()->SetPicture("TestAnimStrip");
    b->Animate()->SetCount(8);
    EXPECT_EQ(b->FrameCount(), 8);
    // The intervals checked in this file fit AnimateSpeed divided by the frame count with a floor
    // of 5. Speed 200 over 5 frames gives 40, and speed 80 over 40 frames would give 2 but gives
    // 5.
    EXPECT_EQ(b->Timer()->Interval(), 10u);
    wt::ProcessMessages();
    // Moves the virtual clock one 10 ms tick at a time and records the frame after each tick, as a
    // string of digits.
    auto play = [&](int Ticks) {
        std::string s;
        for (int i = 0; i < Ticks; ++i) {
            wt::AdvanceTime(10);
            s += std::to_string(b->CurrentFrame());
        }
        return s;
    };
    gfx::TPoint p = vcltest::Centre(b);
    wt::MoveMouse(p.X, p.Y);
    wt::ProcessMessages();
    // Forward from 0, then it holds the last frame. The timer stops once frame 7 is reached.
    EXPECT_EQ(play(10), "0123456777");
    EXPECT_FALSE(b->Timer()->Enabled());
    EXPECT_EQ(Hex(At(b, 2, 2)), Hex(colours[7]));
    wt::MoveMouse(5, 5);
    wt::ProcessMessages();
    // On leave it plays back from 7 to 0 and stops there.
    EXPECT_EQ(play(10), "7654321000");
    EXPECT_FALSE(b->Timer()->Enabled());
    EXPECT_EQ(Hex(At(b, 2, 2)), Hex(colours[0]));
    // Back over it half-way through the way back: it starts again from the first frame.
    wt::MoveMouse(p.X, p.Y);
    wt::ProcessMessages();
    // Coming back mid-way restarts at frame 0, not at the frame it had reached.
    EXPECT_EQ(play(3), "012");
    // Pressed, the frame moves by one pixel.
    wt::Press(p.X, p.Y);
    wt::ProcessMessages();
    // A one-pixel shift makes the corner pixel differ from its diagonal neighbour.
    EXPECT_NE(Hex(At(b, 0, 0)), Hex(At(b, 1, 1)));

    b->SetAnimateSpeed(80);
    b->Animate()->SetCount(40);
    EXPECT_EQ(b->Timer()->Interval(), 5u);
    b->Animate()->SetCount(0);
    // A count of zero leaves no frames.
    EXPECT_EQ(b->FrameCount(), 0);
    wt::Release(p.X, p.Y);
    wt::ProcessMessages();
}

TEST_F(FamilyTest, URLButtonIsALinkThatTakesTheFocus) {
    auto* u = new TKvURLButton(Form);
    u->SetParent(Form);
    u->SetLeft(10);
    u->SetTop(10);
    u->Font()->SetSize(12);
    u->SetCaption("Link");
    EXPECT_EQ(u->Cursor(), crHandPoint);
    EXPECT_GT(u->Width(), 10); // sized to its caption
    int clicks = 0;
    u->OnClick = [&](TObject*) { ++clicks; };
    wt::ProcessMessages();
    // Rows and columns that carry ink of a colour (near it: text is antialiased).
    auto ink = [&](TColor32 C, int& Top, int& Bottom) {
        wt::ProcessMessages();
        int n = 0;
        Top = 1 << 20;
        Bottom = -1;
        for (int y = 0; y < u->Height(); ++y)
            for (int x = 0; x < u->Width(); ++x)
                if (u->Buffer().Pixel(x, y) == C) {
                    ++n;
                    Top = std::min(Top, y);
                    Bottom = std::max(Bottom, y);
                }
        return n;
    };
    int top, bottom;
    EXPECT_GT(ink(0xFF000000, top, bottom), 5); // black at rest
    gfx::TPoint p = vcltest::Centre(u);
    wt::MoveMouse(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_TRUE(u->MouseIn());
    // Hovered, no black is left: the whole caption turns the hot colour.
    EXPECT_EQ(ink(0xFF000000, top, bottom), 0);
    EXPECT_GT(ink(0xFF0000FF, top, bottom), 5); // blue while hovered
    wt::Click(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(u->Focused());
    wt::MoveMouse(5, 5);
    wt::ProcessMessages();
    EXPECT_FALSE(u->MouseIn());

    // Aligned bottom in a taller rectangle, the text sits on its bottom line.
    u->SetAutoSize(false);
    u->SetBounds(10, 10, 80, 60);
    u->SetAlignmentVertical(TVerticalAlignment::taAlignBottom);
    EXPECT_GT(ink(0xFF000000, top, bottom), 5);
    // In a 60-pixel-high button aligned to the bottom, the text's ink starts below row 35 and
    // reaches row 50.
    EXPECT_GT(top, 35);
    EXPECT_GE(bottom, 50);
}

TEST_F(FamilyTest, FamilySettingsTravelInFormFiles) {
    auto* s = Add<TVaDiroButton>(10, 10, 80, 27);
    s->SetName("Std");
    s->SetCaptionVisible(false);
    s->SetLayerMode(true);
    auto* t = Add<TVaDiroToolButton>(10, 50, 30, 30);
    t->SetName("Tool");
    t->SetImage("TestFamilyIcon");
    t->Light()->SetActive(true);
    t->Light()->SetColor(0x00FF00);
    t->CaptionOffset()->SetX(6);
    auto* a = Add<TVaDiroAnimateButton>(10, 90, 48, 48);
    a->SetName("Anim");
    a->Animate()->SetPicture("TestFamilyStrip");
    a->Animate()->SetCount(5);
    a->SetAnimateSpeed(200);
    auto* u = new TKvURLButton(Form);
    u->SetParent(Form);
    u->SetName("Url");
    u->SetCaption("Link");
    u->FontHot()->SetColor(0x00FF00);
    // Writes the whole form with all four buttons, then reads it into a new, empty form.
    std::string text = WriteComponentToText(Form);

    TForm* copy = MakeForm();
    ReadComponentFromText(text, copy);
    auto* u2 = dynamic_cast<TKvURLButton*>(copy->FindComponent("Url"));
    ASSERT_NE(u2, nullptr) << text;
    EXPECT_EQ(u2->FontHot()->Color(), TColor(0x00FF00));
    EXPECT_EQ(u2->Caption(), "Link");
    auto* s2 = dynamic_cast<TVaDiroButton*>(copy->FindComponent("Std"));
    auto* t2 = dynamic_cast<TVaDiroToolButton*>(copy->FindComponent("Tool"));
    auto* a2 = dynamic_cast<TVaDiroAnimateButton*>(copy->FindComponent("Anim"));
    ASSERT_TRUE(s2 && t2 && a2) << text;
    EXPECT_FALSE(s2->CaptionVisible());
    EXPECT_TRUE(s2->LayerMode());
    // An image name left at its default still reads back.
    EXPECT_EQ(s2->Pictures()->Image(), "VaDiroButton");
    EXPECT_EQ(t2->Image(), "TestFamilyIcon");
    EXPECT_TRUE(t2->Light()->Active());
    EXPECT_EQ(t2->Light()->Color(), TColor(0x00FF00));
    EXPECT_EQ(t2->CaptionOffset()->X(), 6);
    EXPECT_EQ(a2->Animate()->Picture(), "TestFamilyStrip");
    EXPECT_EQ(a2->Animate()->Count(), 5);
    EXPECT_EQ(a2->AnimateSpeed(), 200u);
    EXPECT_EQ(a2->FrameCount(), 5);
    // The interval is worked out again after reading: speed 200 over 5 frames gives 40.
    EXPECT_EQ(a2->Timer()->Interval(), 40u);
}

} // namespace
