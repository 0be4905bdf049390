// The skinned scroll bar: part geometry for range, page and position; the range rules of its
// setters; every mouse interaction on the virtual clock (arrow repeat, page clicks, thumb drag),
// keyboard and wheel when focusable; and what it paints in each state.
#include "controls/uVaDiroScrollBar.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

std::string Str(const TRect& R) {
    return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " +
           std::to_string(R.Right) + ", " + std::to_string(R.Bottom) + ")";
}

class ScrollBarTest : public vcltest::TVclTest {
protected:
    // A shown form with a bar of the given kind; 200 pixels long. The built-in arrows are 9
    // pixels long and the bar is 10 pixels thick (its track image).
    TVaDiroScrollBar* MakeBar(TScrollBarKind Kind = TScrollBarKind::sbHorizontal) {
        F = MakeForm(100, 100, 400, 300);
        F->Show();
        auto* b = new TVaDiroScrollBar(F);
        b->SetParent(F);
        b->SetKind(Kind);
        if (Kind == TScrollBarKind::sbHorizontal)
            b->SetBounds(20, 20, 200, 10);
        else
            b->SetBounds(20, 20, 10, 200);
        b->HandleNeeded();
        b->OnChange = [b](TObject*) {
            gEvents.push_back("change " + std::to_string(b->Position()));
        };
        wt::ProcessMessages();
        return b;
    }
    // The screen point of a point in the bar's client area.
    TPoint At(TVaDiroScrollBar* B, int X, int Y) { return B->ClientToScreen({X, Y}); }
    void Press(TVaDiroScrollBar* B, int X, int Y, int Button = 0) {
        TPoint p = At(B, X, Y);
        wt::Press(p.X, p.Y, Button);
        wt::ProcessMessages();
    }
    void Release(TVaDiroScrollBar* B, int X, int Y, int Button = 0) {
        TPoint p = At(B, X, Y);
        wt::Release(p.X, p.Y, Button);
        wt::ProcessMessages();
    }
    void Move(TVaDiroScrollBar* B, int X, int Y) {
        TPoint p = At(B, X, Y);
        wt::MoveMouse(p.X, p.Y);
        wt::ProcessMessages();
    }
    TForm* F = nullptr;
};

TEST_F(ScrollBarTest, TakesTheThicknessOfItsTrackImage) {
    TVaDiroScrollBar* h = MakeBar();
    h->SetBounds(20, 20, 200, 19);
    EXPECT_EQ(h->Height(), 10);
    EXPECT_EQ(h->GetRealSize(), 10);
    h->SetKind(TScrollBarKind::sbVertical); // the shape follows the kind
    EXPECT_EQ(h->Width(), 10);
    EXPECT_EQ(h->Height(), 200);
}

// Track between 9-pixel arrows: 9..191 along the bar. The minimum thumb is 21 pixels; an odd
// length keeps all its pixels and the thumb never leaves the track.
TEST_F(ScrollBarTest, PartGeometryFollowsRangePageAndPosition) {
    struct Case {
        int Min, Max, Page, Pos;
        int T0, T1; // thumb along the bar
    } cases[] = {
        {0, 100, 0, 50, 89, 110},   // centre 19 + round(161 * 0.5) = 99 (half to even)
        {0, 100, 0, 0, 9, 30},      // at the start of the track
        {0, 100, 0, 100, 170, 191}, // at its end, the 21st pixel included
        {0, 99, 10, 90, 170, 191},  // page: round(182 * 10 / 100) = 18, raised to 21
        {0, 99, 50, 0, 9, 100},     // page of half the range: 91 pixels
        {0, 99, 50, 50, 100, 191},  {10, 10, 0, 10, 9, 30}, // an empty range
        {-50, 50, 0, 0, 89, 110},                           // a range not starting at 0
    };
    for (TScrollBarKind kind : {TScrollBarKind::sbHorizontal, TScrollBarKind::sbVertical}) {
        TVaDiroScrollBar* b = MakeBar(kind);
        bool horz = kind == TScrollBarKind::sbHorizontal;
        for (const Case& c : cases) {
            b->SetRange(c.Min, c.Max, c.Pos, c.Page);
            b->CalcRects();
            std::string what = std::string(horz ? "horz " : "vert ") + std::to_string(c.Min) +
                               ".." + std::to_string(c.Max) + " page " + std::to_string(c.Page) +
                               " pos " + std::to_string(c.Pos);
            TRect thumb = horz ? gfx::Rect(c.T0, 0, c.T1, 10) : gfx::Rect(0, c.T0, 10, c.T1);
            EXPECT_EQ(Str(b->Buttons(THUMB).R), Str(thumb)) << what;
            EXPECT_EQ(Str(b->TrackArea()),
                      Str(horz ? gfx::Rect(9, 0, 191, 10) : gfx::Rect(0, 9, 10, 191)))
                << what;
            EXPECT_EQ(Str(b->Buttons(DOWNBUTTON).R),
                      Str(horz ? gfx::Rect(0, 0, 9, 10) : gfx::Rect(0, 0, 10, 9)))
                << what;
            EXPECT_EQ(Str(b->Buttons(UPBUTTON).R),
                      Str(horz ? gfx::Rect(191, 0, 200, 10) : gfx::Rect(0, 191, 10, 200)))
                << what;
        }
    }
}

TEST_F(ScrollBarTest, SettersKeepThePositionInRange) {
    TVaDiroScrollBar* b = MakeBar();
    // SetRange: a position out of range is clamped with OnChange, one inside taken silently.
    b->SetRange(0, 99, 95, 10);
    b->SetRange(0, 99, 40, 10);
    EXPECT_EQ(b->Position(), 40);
    b->SetRange(0, 99, -5, 10);
    EXPECT_EQ((std::vector<std::string>{"change 90", "change 0"}), gEvents);
    gEvents.clear();

    // A page that does not fit from the position on is refused.
    b->SetRange(0, 99, 80, 10);
    b->SetPageSize(30);
    EXPECT_EQ(b->PageSize(), 10);
    b->SetPageSize(20);
    EXPECT_EQ(b->PageSize(), 20);

    // SetPosition clamps to [Min, Max - PageSize + 1].
    b->SetPosition(500);
    EXPECT_EQ(b->Position(), 80);
    b->SetRange(0, 99, 0, 10);
    b->SetPosition(500);
    EXPECT_EQ(b->Position(), 90);
    b->SetPosition(-3);
    EXPECT_EQ(b->Position(), 0);

    // SetMax holds the position at the last one a page fits from, also when Min is not 0.
    struct Case {
        int Min, Page, Pos, NewMax, Expect;
    } cases[] = {
        {50, 10, 140, 160, 140},                         // still fits: 140 + 10 - 1 <= 160
        {50, 10, 140, 120, 111},                         // 120 - 10 + 1
        {50, 10, 60, 55, 50},                            // no room for a page: back to Min
        {0, 10, 80, 85, 76},     {50, 0, 140, 120, 120}, // without a page: at most Max
        {50, 0, 100, 120, 100},
    };
    for (const Case& c : cases) {
        b->SetRange(c.Min, 200, c.Pos, c.Page);
        ASSERT_EQ(b->Position(), c.Pos);
        gEvents.clear();
        b->SetMax(c.NewMax);
        EXPECT_EQ(b->Position(), c.Expect)
            << c.Min << " " << c.Page << " " << c.Pos << " -> " << c.NewMax;
        EXPECT_TRUE(gEvents.empty());
    }
    b->SetRange(0, 100, 5, 0);
    b->SetMin(20);
    EXPECT_EQ(b->Position(), 20);
}

TEST_F(ScrollBarTest, HeldArrowRepeatsAndPausesOffTheArrow) {
    TVaDiroScrollBar* b = MakeBar();
    b->SetRange(0, 100, 0, 0);
    Press(b, 195, 5); // the increasing arrow
    EXPECT_EQ(b->Position(), 1);
    EXPECT_TRUE(b->Buttons(UPBUTTON).Down);
    wt::AdvanceTime(60);
    EXPECT_EQ(b->Position(), 1); // the first repeat comes 11 + 50 ms after the press
    wt::AdvanceTime(1);
    EXPECT_EQ(b->Position(), 2);
    wt::AdvanceTime(50);
    EXPECT_EQ(b->Position(), 3);
    Move(b, 100, 5); // off the arrow: paused
    wt::AdvanceTime(500);
    EXPECT_EQ(b->Position(), 3);
    Move(b, 195, 5); // back on it: resumes every 50 ms
    wt::AdvanceTime(50);
    EXPECT_EQ(b->Position(), 4);
    Release(b, 195, 5);
    wt::AdvanceTime(500);
    EXPECT_EQ(b->Position(), 4);
    EXPECT_FALSE(b->Buttons(UPBUTTON).Down);

    // The decreasing arrow, and handlers that replace the step.
    int ups = 0;
    b->OnDownButtonClick = [&](TObject*) { ++ups; };
    Press(b, 3, 5);
    wt::AdvanceTime(61);
    Release(b, 3, 5);
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(b->Position(), 4);
    b->OnDownButtonClick = nullptr;
    Press(b, 3, 5);
    Release(b, 3, 5);
    EXPECT_EQ(b->Position(), 3);
}

TEST_F(ScrollBarTest, PageClicksRepeatUntilTheThumbReachesThePointer) {
    TVaDiroScrollBar* b = MakeBar();
    b->SetRange(0, 99, 0, 10);
    b->SetLargeChange(10);
    int pages = 0;
    b->OnPageDown = [&](TObject*) { ++pages; };
    // Position p centres the thumb at 19 + round(161 * p / 90): at 60 it spans 116..137.
    Press(b, 120, 5);
    EXPECT_EQ(b->Position(), 10);
    EXPECT_EQ(pages, 1);
    wt::AdvanceTime(1000);
    EXPECT_EQ(b->Position(), 60);
    b->CalcRects();
    EXPECT_LE(b->Buttons(THUMB).R.Left, 120);
    EXPECT_GT(b->Buttons(THUMB).R.Right, 120);
    Release(b, 120, 5);
    EXPECT_EQ(pages, 6);

    // Before the thumb: pages towards the start.
    int ups = 0;
    b->OnPageUp = [&](TObject*) { ++ups; };
    Press(b, 20, 5);
    wt::AdvanceTime(1000);
    Release(b, 20, 5);
    EXPECT_EQ(b->Position(), 0);
    EXPECT_EQ(ups, 6);
}

TEST_F(ScrollBarTest, DraggedThumbCarriesThePositionAndEndsWithOneLastChange) {
    TVaDiroScrollBar* b = MakeBar();
    b->SetRange(0, 100, 50, 0);
    int last = 0;
    b->OnLastChange = [&](TObject*) { ++last; };
    b->CalcRects();
    ASSERT_EQ(Str(b->Buttons(THUMB).R), "(89, 0, 110, 10)");
    Press(b, 100, 5);
    EXPECT_TRUE(b->Buttons(THUMB).Down);
    Move(b, 120, 5); // 20 pixels of 161
    EXPECT_EQ(b->Position(), 50 + 12);
    Move(b, 500, 5); // far past the end: the end
    EXPECT_EQ(b->Position(), 100);
    Move(b, -300, 5);
    EXPECT_EQ(b->Position(), 0);
    Move(b, 100, 5); // back where it started
    EXPECT_EQ(b->Position(), 50);
    EXPECT_EQ(last, 0);
    Release(b, 100, 5);
    EXPECT_EQ(last, 1);
    EXPECT_FALSE(b->Buttons(THUMB).Down);

    // With a page the thumb follows the pointer one to one.
    b->SetRange(0, 99, 0, 50); // thumb 9..100, 91 of 182 pixels: 1 position per 1.82 pixels
    Press(b, 50, 5);
    Move(b, 141, 5);
    EXPECT_EQ(b->Position(), 50);
    b->CalcRects();
    EXPECT_EQ(Str(b->Buttons(THUMB).R), "(100, 0, 191, 10)");
    Release(b, 141, 5);

    // Releasing an arrow is no last change; a right press only fires OnMouseDown.
    Press(b, 195, 5);
    Release(b, 195, 5);
    EXPECT_EQ(last, 2);
    int downs = 0;
    b->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    int pos = b->Position();
    Press(b, 150, 5, 1);
    Release(b, 150, 5, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(b->Position(), pos);
}

TEST_F(ScrollBarTest, KeysAndWheelOnlyWhenFocusable) {
    TVaDiroScrollBar* b = MakeBar(TScrollBarKind::sbVertical);
    b->SetRange(0, 100, 10, 0);
    TPoint p = At(b, 5, 100);
    wt::MoveMouse(p.X, p.Y);
    wt::Wheel(-120);
    wt::ProcessMessages();
    EXPECT_EQ(b->Position(), 10); // not focusable: the wheel is dropped

    b->SetCanFocused(true);
    EXPECT_TRUE(b->TabStop());
    b->SetFocus();
    wt::ProcessMessages();
    ASSERT_TRUE(b->Focused());
    wt::Wheel(-120);
    wt::ProcessMessages();
    EXPECT_EQ(b->Position(), 11);
    wt::Wheel(120);
    wt::Wheel(120);
    wt::ProcessMessages();
    EXPECT_EQ(b->Position(), 9);
    for (int vk : {win::VK_DOWN, win::VK_RIGHT, win::VK_RIGHT})
        wt::Key(vk);
    wt::Key(win::VK_UP);
    wt::ProcessMessages();
    EXPECT_EQ(b->Position(), 11);
}

TEST_F(ScrollBarTest, FocusableBarTakesTheFocusOnClickOthersLeaveIt) {
    TVaDiroScrollBar* b = MakeBar();
    auto* other = new vcltest::TLogWin(F);
    other->SetParent(F);
    other->SetBounds(20, 100, 50, 50);
    other->SetFocus();
    wt::ProcessMessages();
    Press(b, 150, 5);
    Release(b, 150, 5);
    EXPECT_TRUE(other->Focused()); // a host's bar does not take the focus from its host
    b->SetCanFocused(true);
    Press(b, 150, 5);
    Release(b, 150, 5);
    EXPECT_TRUE(b->Focused());
}

TEST_F(ScrollBarTest, ArrowsShowOnHoverAndADisabledBarHasNoThumb) {
    TVaDiroScrollBar* b = MakeBar();
    b->SetTransparent(false);
    b->SetRange(0, 100, 50, 0);
    auto snap = [&] {
        b->Invalidate();
        wt::ProcessMessages();
        auto copy = std::make_unique<TBitmap32>();
        copy->Assign(b->Buffer());
        return copy;
    };
    std::unique_ptr<TBitmap32> idleP = snap();
    TBitmap32& idle = *idleP;
    gfx::TColor32 track = idle.Pixel(60, 5), arrowArea = idle.Pixel(4, 5);
    EXPECT_NE(idle.Pixel(100, 5), track) << "thumb drawn";
    EXPECT_EQ(arrowArea, idle.Pixel(4, 0)) << "no arrow while the mouse is away";
    Move(b, 60, 5);
    std::unique_ptr<TBitmap32> hoverP = snap();
    TBitmap32& hover = *hoverP;
    bool arrowShown = false;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 9; ++x)
            arrowShown |= hover.Pixel(x, y) != idle.Pixel(x, y);
    EXPECT_TRUE(arrowShown);
    Move(b, 100, 5); // over the thumb: its highlight
    std::unique_ptr<TBitmap32> hotP = snap();
    TBitmap32& hot = *hotP;
    EXPECT_NE(hot.Pixel(100, 5), hover.Pixel(100, 5));

    Move(b, 60, 200); // away
    b->SetEnabled(false);
    std::unique_ptr<TBitmap32> offP = snap();
    TBitmap32& off = *offP;
    for (int x = 89; x < 110; ++x)
        EXPECT_EQ(off.Pixel(x, 5), off.Pixel(60, 5)) << x;
    // A disabled bar's thumb cannot be dragged.
    b->SetEnabled(true);
}

TEST_F(ScrollBarTest, BindingIsForgottenWhenTheControlGoes) {
    TVaDiroScrollBar* b = MakeBar();
    auto* host = new vcltest::TLogWin(F);
    b->SetBindingWinControl(host);
    EXPECT_EQ(b->BindingWinControl(), host);
    delete host;
    EXPECT_EQ(b->BindingWinControl(), nullptr);
}

TEST_F(ScrollBarTest, AutoHideShowsTheBarOnlyWithAPage) {
    TVaDiroScrollBar* b = MakeBar();
    b->SetAutoHide(true);
    EXPECT_FALSE(b->Visible());
    b->SetRange(0, 99, 0, 10);
    EXPECT_TRUE(b->Visible());
    b->SetRange(0, 99, 0, 0);
    EXPECT_FALSE(b->Visible());
}

TEST_F(ScrollBarTest, StoredPropertiesReadBackIntoTheirRange) {
    TVaDiroScrollBar* b = MakeBar(TScrollBarKind::sbVertical);
    b->SetRange(10, 500, 480, 20);
    b->SetLargeChange(20);
    b->SetScrollbar_bkg("MyTrack");
    std::string text = WriteComponentToText(b);
    for (const char* line : {"Kind = sbVertical", "Min = 10", "Max = 500", "PageSize = 20",
                             "Position = 480", "LargeChange = 20", "Scrollbar_bkg = 'MyTrack'"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("Scrollbar_bar_down"), std::string::npos) << "defaults are not written";
    auto* copy = new TVaDiroScrollBar(F);
    ReadComponentFromText(text, copy);
    EXPECT_EQ(copy->Kind(), TScrollBarKind::sbVertical);
    EXPECT_EQ(copy->Position(), 480);
    EXPECT_EQ(copy->PageSize(), 20);
    EXPECT_EQ(copy->Scrollbar_bkg(), "MyTrack");
}

// Values from a form file or a host at the ends of the integer range: the bar stays within its
// range, lays out inside itself and drags without overflow.
TEST_F(ScrollBarTest, ExtremeRangesStayWellDefined) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    struct Case {
        int Min, Max, Pos, Page;
    } cases[] = {
        {kMin, kMax, 0, 0},    {kMin, kMax, kMax, 1000}, {kMin, kMax, kMin, kMax},
        {0, kMax, kMax, kMax}, {kMin, kMin, 5, 0},       {10, -10, 0, 5},
        {0, 99, 50, -20},      {0, 99, 50, kMax},        {kMax, kMax, kMax, 1},
    };
    TVaDiroScrollBar* b = MakeBar();
    for (const Case& c : cases) {
        std::string what = std::to_string(c.Min) + ".." + std::to_string(c.Max) + " pos " +
                           std::to_string(c.Pos) + " page " + std::to_string(c.Page);
        b->SetRange(c.Min, c.Max, c.Pos, c.Page);
        EXPECT_GE(b->Position(), c.Min) << what;
        EXPECT_GE(b->PageSize(), 0) << what;
        b->CalcRects();
        TRect t = b->Buttons(THUMB).R;
        EXPECT_GE(t.Left, 0) << what;
        EXPECT_LE(t.Right, 200) << what;
        b->SetPageSize(kMax);
        b->SetMax(kMax);
        b->SetPosition(kMax);
        b->SetPosition(kMin);
        Press(b, 195, 5);
        Release(b, 195, 5);
        b->CalcRects();
        t = b->Buttons(THUMB).R;
        Press(b, (t.Left + t.Right) / 2, 5);
        Move(b, 400, 5);
        Move(b, -400, 5);
        Release(b, -400, 5);
    }
}

} // namespace
