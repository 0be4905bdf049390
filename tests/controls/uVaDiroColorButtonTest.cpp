// The colour and corner buttons: fill per state, border sides, rounded and square corners,
// window regions, the focus frame, icons, and colours that survive a form file.
#include "controls/uVaDiroColorButton.h"
#include "controls/uVaDiroCornerButton.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"
#include "support/TestUtil.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>

using namespace vcl;
using namespace vadiro;
using gfx::TColor32;
using testing_support::Hex;
namespace wt = win::testing;

namespace {

constexpr TColor32 kIcon = 0xFF10E010;
constexpr TColor32 kHotIcon = 0xFFE010E0;

void AddIcon(const std::string& Name, TColor32 C) {
    if (TVaDiroResManagerObj()->IndexOfRes(Name) >= 0) return;
    TBitmap32 icon(4, 4);
    icon.Clear(C);
    TVaDiroResManagerObj()->AddRes(icon, Name, "test");
}

class ColorButtonTest : public vcltest::TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        AddIcon("TestColorIcon", kIcon);
        AddIcon("TestColorHotIcon", kHotIcon);
        Form = MakeForm(100, 100, 300, 200);
        Form->SetColor(0x000000); // black under the buttons
        Form->Show();
        wt::ProcessMessages();
    }
    template <class T> T* Add(int X, int Y, int W = 40, int H = 20) {
        auto* b = new T(Form);
        b->SetParent(Form);
        b->SetBounds(X, Y, W, H);
        b->SetCaptionVisible(false);
        return b;
    }
    TColor32 At(TVaDiroCustomButton* B, int X, int Y) {
        wt::ProcessMessages();
        return B->Buffer().Pixel(X, Y);
    }
    TForm* Form = nullptr;
};

TColor32 Opaque(TColor C) {
    return gfx::Color32(C);
}

TEST_F(ColorButtonTest, FillFollowsTheState) {
    struct TCase {
        const char* Name;
        int State; // 0 normal, 1 hot, 2 pressed, 3 disabled
        TColor32 Expected;
    };
    for (TCase c :
         {TCase{"normal", 0, Opaque(0x003854FF)}, TCase{"hot", 1, Opaque(0x004343E0)},
          TCase{"pressed", 2, Opaque(0x00DA9956)}, TCase{"disabled", 3, Opaque(0x00D3D3D3)}}) {
        SCOPED_TRACE(c.Name);
        wt::MoveMouse(5, 5);
        wt::ProcessMessages();
        auto* b = Add<TVaDiroColorButton>(10, 10);
        gfx::TPoint p = vcltest::Centre(b);
        if (c.State == 1) wt::MoveMouse(p.X, p.Y);
        if (c.State == 2) wt::Press(p.X, p.Y);
        if (c.State == 3) b->SetEnabled(false);
        EXPECT_EQ(Hex(At(b, 20, 10)), Hex(c.Expected));
        wt::Release(5, 5);
        wt::ProcessMessages();
        delete b;
    }
}

TEST_F(ColorButtonTest, BorderSidesAndHalfTransparentFill) {
    auto* b = Add<TVaDiroColorButton>(10, 10);
    b->SetBorderSides({TSide::sdBottom});
    b->SetBorderColor(0x0000FF); // red
    b->SetNormalColor(0xFFFFFF);
    b->SetAlpha(128);
    const TColor32 half = gfx::MergeColor32(0x80FFFFFF, 0xFF000000);
    for (int x : {0, 20, 39})
        EXPECT_EQ(Hex(At(b, x, 19)), Hex(0xFFFF0000)) << x;
    EXPECT_EQ(Hex(At(b, 0, 18)), Hex(half));
    EXPECT_EQ(Hex(At(b, 0, 0)), Hex(half));
    EXPECT_EQ(Hex(At(b, 39, 10)), Hex(half));
}

TEST_F(ColorButtonTest, RoundFrameIsSmoothOrARegion) {
    // Smooth: the corner pixel shows what lies under the button.
    auto* smooth = Add<TVaDiroColorButton>(10, 10);
    smooth->SetRoundFrame(true);
    smooth->SetRoundSize(8);
    smooth->SetBorderSides({TSide::sdLeft, TSide::sdTop});
    EXPECT_EQ(Hex(At(smooth, 0, 0)), Hex(0xFF000000));
    EXPECT_EQ(Hex(At(smooth, 20, 10)), Hex(Opaque(0x003854FF)));
    EXPECT_EQ(Hex(At(smooth, 0, 10)), Hex(Opaque(0x003854FF))); // no border lines

    // Not smooth: a square fill, no border lines, and a rounded window region that lets the
    // mouse through at the corners.
    auto* region = new TVaDiroColorButton(Form);
    region->SetRoundFrame(true);
    region->SetSmoothRound(false);
    region->SetRoundSize(12);
    region->SetBorderSides({TSide::sdLeft});
    region->SetParent(Form);
    region->SetBounds(10, 60, 40, 20);
    region->SetCaptionVisible(false);
    EXPECT_EQ(Hex(At(region, 0, 10)), Hex(Opaque(0x003854FF)));
    gfx::TPoint corner = region->ClientToScreen({0, 0});
    gfx::TPoint middle = region->ClientToScreen({20, 10});
    EXPECT_NE(win::WindowFromPoint({corner.X, corner.Y}), region->Handle());
    EXPECT_EQ(win::WindowFromPoint({middle.X, middle.Y}), region->Handle());
}

TEST_F(ColorButtonTest, IconsAndFocusFrame) {
    auto* b = Add<TVaDiroColorButton>(10, 10);
    b->SetImage("TestColorIcon");
    b->SetHotImage("TestColorHotIcon");
    b->ImageOffset()->SetX(2);
    b->ImageOffset()->SetY(3);
    EXPECT_EQ(Hex(At(b, 2, 3)), Hex(kIcon));
    gfx::TPoint p = vcltest::Centre(b);
    wt::MoveMouse(p.X, p.Y);
    EXPECT_EQ(Hex(At(b, 2, 3)), Hex(kHotIcon));
    b->SetHotImage("NoSuchImage"); // set but missing: nothing is drawn
    EXPECT_EQ(Hex(At(b, 2, 3)), Hex(Opaque(0x004343E0)));
    wt::MoveMouse(5, 5);

    // The dotted frame lies one pixel inside the edge.
    b->SetShowFocusFrame(true);
    auto changed = [&](int Y) {
        int n = 0;
        for (int x = 8; x < 32; ++x)
            n += At(b, x, Y) != Opaque(0x003854FF);
        return n;
    };
    EXPECT_EQ(changed(1), 0);
    b->SetFocus();
    EXPECT_GE(changed(1), 10);
    EXPECT_EQ(changed(0), 0);
    EXPECT_EQ(changed(2), 0);
}

TEST_F(ColorButtonTest, CornerButtonSquareCornersAreFullyOpaque) {
    auto* b = Add<TVaDiroCornerButton>(10, 10, 60, 30);
    b->SetCorners({});
    b->SetAlpha(128);
    b->SetBorderSides({});
    const TColor32 white = 0xFFFFFFFF;
    const TColor32 body = gfx::MergeColor32(0x80FFFFFF, 0xFF000000);
    for (auto [x, y] : {std::pair{0, 0}, {9, 9}, {59, 0}, {50, 9}, {0, 29}, {59, 29}, {50, 20}})
        EXPECT_EQ(Hex(At(b, x, y)), Hex(white)) << x << "," << y;
    EXPECT_EQ(Hex(At(b, 30, 15)), Hex(body));
}

TEST_F(ColorButtonTest, CornerButtonBordersAndRoundedCorners) {
    auto* b = Add<TVaDiroCornerButton>(10, 10, 60, 30);
    const TColor32 border = Opaque(16742922);
    // Rounded: the very corner shows the form; the sides carry the border; inside is white.
    EXPECT_EQ(Hex(At(b, 0, 0)), Hex(0xFF000000));
    EXPECT_EQ(Hex(At(b, 0, 15)), Hex(border));
    EXPECT_EQ(Hex(At(b, 30, 0)), Hex(border));
    EXPECT_EQ(Hex(At(b, 59, 15)), Hex(border));
    EXPECT_EQ(Hex(At(b, 30, 29)), Hex(border));
    EXPECT_EQ(Hex(At(b, 30, 15)), Hex(0xFFFFFFFF));
    // Square corners with a border three pixels wide: the corner and three columns of border.
    b->SetCorners({});
    b->SetBorderWidth(3);
    for (int x : {0, 1, 2})
        EXPECT_EQ(Hex(At(b, x, 15)), Hex(border)) << x;
    EXPECT_EQ(Hex(At(b, 3, 15)), Hex(0xFFFFFFFF));
    EXPECT_EQ(Hex(At(b, 0, 0)), Hex(border));
    // Only the left side bordered: the top band is the fill.
    b->SetBorderSides({TSide::sdLeft});
    EXPECT_EQ(Hex(At(b, 30, 0)), Hex(0xFFFFFFFF));
    EXPECT_EQ(Hex(At(b, 0, 15)), Hex(border));
    // A huge border width or radius from a form file costs no more than the button's size:
    // the left border band spans the button, and the fill bands of the other sides follow.
    b->SetBorderWidth(1 << 30);
    b->SetRoundSize(1 << 30);
    b->SetCorners({TKvCorner::TopLeft});
    EXPECT_EQ(Hex(At(b, 30, 15)), Hex(0xFFFFFFFF));
}

TEST_F(ColorButtonTest, ShownColoursSurviveAFormFile) {
    auto* c = Add<TVaDiroColorButton>(10, 10);
    c->SetName("Color");
    c->SetPressedColor(1710749); // the declared default, not what a new button has
    c->SetBorderSides({TSide::sdTop, TSide::sdRight});
    c->SetImage("TestColorIcon");
    auto* k = Add<TVaDiroCornerButton>(10, 50);
    k->SetName("Corner");
    k->SetCorners({TKvCorner::TopLeft, TKvCorner::BottomRight});
    k->SetBorderWidth(2);
    std::string text = WriteComponentToText(Form);

    TForm* copy = MakeForm();
    ReadComponentFromText(text, copy);
    auto* c2 = dynamic_cast<TVaDiroColorButton*>(copy->FindComponent("Color"));
    auto* k2 = dynamic_cast<TVaDiroCornerButton*>(copy->FindComponent("Corner"));
    ASSERT_TRUE(c2 && k2) << text;
    EXPECT_EQ(c2->PressedColor(), TColor(1710749));
    EXPECT_EQ(c2->BorderSides(), (TSides{TSide::sdTop, TSide::sdRight}));
    EXPECT_EQ(c2->Image(), "TestColorIcon");
    // The corner button's own colours differ from the declared ones and come back as shown.
    EXPECT_EQ(k2->NormalColor(), TColor(16777215));
    EXPECT_EQ(k2->HotColor(), TColor(13603668));
    EXPECT_EQ(k2->PressedColor(), TColor(16742922));
    EXPECT_EQ(k2->BorderColor(), TColor(16742922));
    EXPECT_EQ(k2->RoundSize(), 10);
    EXPECT_TRUE(k2->RoundFrame());
    EXPECT_EQ(k2->BorderWidth(), 2);
    EXPECT_EQ(k2->Corners(), (TKvCorners{TKvCorner::TopLeft, TKvCorner::BottomRight}));
    EXPECT_EQ(k2->BorderSides(),
              (TSides{TSide::sdLeft, TSide::sdTop, TSide::sdRight, TSide::sdBottom}));
}

} // namespace
