// The skinned list box: its scroll bar exists exactly while the items overflow and stays in
// step with the list both ways (wheel, keys, bar arrows and thumb, 100,000 items); layout of
// list and bar inside the frame; how items are drawn (text inset, colours, owner drawing,
// states in every selection mode); events raised for the outer control.
#include "composite/uVaDiroBoxCtrls.h"
#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroCheckBox.h"
#include "controls/uVaDiroRadioBox.h"
#include "controls/uVaDiroScrollBar.h"
#include "controls/uVaDiroSwitchButton.h"
#include "platform/vcl/Streaming.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

// Renders a rectangle as text, so a failed comparison prints readable coordinates instead of two
// opaque structures.
std::string Str(const TRect& R) {
    return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " +
           std::to_string(R.Right) + ", " + std::to_string(R.Bottom) + ")";
}

// Each test builds its own form through MakeList and checks the list box's scroll bar, layout,
// painting and events on real windows.
class SkinnedListBox : public vcltest::TVclTest {
protected:
    // With the defaults of 160 by 126, the frame takes 6 pixels, leaving the list 120 pixels.
    TVaDiroListBox* MakeList(int N, int W = 160, int H = 126) {
        F = MakeForm(100, 100, 400, 300);
        F->Show();
        auto* lb = new TVaDiroListBox(F);
        lb->SetParent(F);
        lb->SetBounds(10, 10, W, H); // 120 pixels of list: 6 rows of 20
        for (int i = 0; i < N; ++i)
            lb->Items()->Add("Item " + std::to_string(i));
        // Lets the control lay itself out and decide on its scroll bar before the test looks at
        // it.
        wt::ProcessMessages();
        return lb;
    }
    // The list box's window as the screen shows it.
    void Capture(TVaDiroListBox* Lb, gfx::TBitmap32& Out) {
        // Both the outer control and the inner list are invalidated, so the capture shows a fresh
        // paint of each.
        Lb->Invalidate();
        Lb->ListBox()->Invalidate();
        wt::ProcessMessages();
        gfx::TBitmap32 all;
        // The capture starts at the form window's top-left corner, frame included, not at its
        // client area.
        wt::CaptureWindow(F->Handle(), all);
        TPoint o = Lb->ClientToScreen({0, 0});
        TPoint fo = F->ClientToScreen({0, 0});
        TRect wr;
        win::GetWindowRect(F->Handle(), &wr);
        // Each pixel is copied from the control's screen origin made relative to the window
        // rectangle, matching the capture's coordinate system.
        Out.SetSize(Lb->Width(), Lb->Height());
        for (int y = 0; y < Lb->Height(); ++y)
            for (int x = 0; x < Lb->Width(); ++x)
                Out.SetPixel(x, y, all.Pixel(o.X - wr.Left + x, o.Y - wr.Top + y));
        (void)fo;
    }
    // The form of the current test, made by MakeList and used by Capture.
    TForm* F = nullptr;
};

TEST_F(SkinnedListBox, ScrollBarExistsExactlyWhileTheItemsOverflow) {
    TVaDiroListBox* lb = MakeList(6);
    EXPECT_EQ(lb->ScrollBar(), nullptr); // 6 rows fit
    lb->Items()->Add("Item 6");
    ASSERT_NE(lb->ScrollBar(), nullptr);
    EXPECT_EQ(lb->ScrollBar()->Kind(), TScrollBarKind::sbVertical);
    // With 7 items, Max is the last index (6) and PageSize is the 6 rows shown, so the bar can
    // scroll by one row.
    EXPECT_EQ(lb->ScrollBar()->Max(), 6);
    EXPECT_EQ(lb->ScrollBar()->PageSize(), 6);
    // Going back to 6 items removes the bar again, and no horizontal bar is ever made for a
    // single-column list.
    lb->Items()->Delete(6);
    EXPECT_EQ(lb->ScrollBar(), nullptr);
    EXPECT_EQ(lb->HScrollBar(), nullptr);

    // Sized to its rows, the control shows every row whole and needs no bar for that many.
    lb->Clear();
    for (int i = 0; i < 5; ++i)
        lb->Items()->Add("r" + std::to_string(i));
    lb->SetRowCount(5);
    // The height is 5 rows of 20 plus NCSize + 1 on each side, so the inner list gets exactly 100
    // pixels.
    EXPECT_EQ(lb->Height(), 5 * 20 + 2 * (lb->NCSize() + 1));
    EXPECT_EQ(lb->ListBox()->Height(), 100);
    EXPECT_EQ(lb->ScrollBar(), nullptr);
    // A sixth row is one more than the 5 shown, so the bar appears; deleting it removes the bar
    // again.
    lb->Items()->Add("r5");
    EXPECT_NE(lb->ScrollBar(), nullptr);
    lb->Items()->Delete(5);
    EXPECT_EQ(lb->ScrollBar(), nullptr);
}

TEST_F(SkinnedListBox, ListAndBarShareTheFrame) {
    TVaDiroListBox* lb = MakeList(3);
    int N = lb->NCSize(), W = lb->Width(), H = lb->Height();
    // Without a bar, the list fills the frame, inset by NCSize + 1 on every side.
    EXPECT_EQ(Str(lb->ListBox()->BoundsRect()), Str(gfx::Rect(N + 1, N + 1, W - N - 1, H - N - 1)));
    for (int i = 3; i < 20; ++i)
        lb->Items()->Add("Item " + std::to_string(i));
    TVaDiroScrollBar* bar = lb->ScrollBar();
    ASSERT_NE(bar, nullptr);
    int S = bar->GetRealSize();
    // With 20 items the vertical bar, GetRealSize wide, sits at the right inside the frame, and
    // the list ends where the bar begins.
    EXPECT_EQ(Str(bar->BoundsRect()),
              Str(gfx::Rect(W - S - 2 * N + 1, N + 1, W - 2 * N + 1, H - N - 1)));
    EXPECT_EQ(Str(lb->ListBox()->BoundsRect()),
              Str(gfx::Rect(N + 1, N + 1, bar->Left(), H - N - 1)));

    // Columns: a horizontal bar along the bottom.
    lb->SetColumns(2);
    bar = lb->ScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Kind(), TScrollBarKind::sbHorizontal);
    EXPECT_EQ(Str(bar->BoundsRect()),
              Str(gfx::Rect(N + 1, H - S - 2 * N + 1, W - N - 1, H - 2 * N + 1)));
    EXPECT_EQ(lb->ListBox()->BoundsRect().Bottom, bar->Top());
    // Columns 0 restores the single vertical column, and the 20 items still overflow, so a
    // vertical bar returns.
    lb->SetColumns(0);
    ASSERT_NE(lb->ScrollBar(), nullptr);
    EXPECT_EQ(lb->ScrollBar()->Kind(), TScrollBarKind::sbVertical);
}

TEST_F(SkinnedListBox, BarAndListStayInStepBothWays) {
    TVaDiroListBox* lb = MakeList(30);
    TVaDiroScrollBar* bar = lb->ScrollBar();
    ASSERT_NE(bar, nullptr);
    // A wheel notch over the list: one line, and the thumb follows.
    TPoint p = vcltest::Centre(lb->ListBox());
    wt::MoveMouse(p.X, p.Y);
    // A wheel delta of -120 is one notch toward the end.
    wt::Wheel(-120);
    wt::ProcessMessages();
    EXPECT_EQ(lb->TopIndex(), 1);
    EXPECT_EQ(bar->Position(), 1);
    // Keys in the list.
    lb->ListBox()->SetFocus();
    wt::Key(win::VK_END);
    wt::ProcessMessages();
    // End with 30 items and 6 visible rows puts item 24 at the top (30 - 6).
    EXPECT_EQ(lb->TopIndex(), 24);
    EXPECT_EQ(bar->Position(), 24);
    // The bar's arrow moves the list.
    TPoint up = bar->ClientToScreen({bar->Width() / 2, 2});
    wt::MoveMouse(up.X, up.Y);
    wt::Click(up.X, up.Y);
    wt::ProcessMessages();
    EXPECT_EQ(bar->Position(), 23);
    EXPECT_EQ(lb->TopIndex(), 23);
    // A page click below the thumb.
    bar->CalcRects();
    TRect t = bar->Buttons(THUMB).R;
    TPoint below = bar->ClientToScreen({bar->Width() / 2, t.Bottom + 1});
    // The page click is only tried when there is track left below the thumb, and then only
    // agreement of list and bar is checked, not the distance.
    if (t.Bottom + 1 < bar->TrackArea().Bottom) {
        wt::Click(below.X, below.Y);
        wt::ProcessMessages();
        EXPECT_EQ(lb->TopIndex(), bar->Position());
    }
}

TEST_F(SkinnedListBox, HundredThousandItemsScrollToTheEndThroughTheThumb) {
    TVaDiroListBox* lb = MakeList(0);
    // Updates are held while 100,000 items are added, so the layout and bar are settled once at
    // EndUpdate.
    lb->Items()->BeginUpdate();
    for (int i = 0; i < 100000; ++i)
        lb->Items()->Add("Item " + std::to_string(i));
    lb->Items()->EndUpdate();
    wt::ProcessMessages();
    TVaDiroScrollBar* bar = lb->ScrollBar();
    ASSERT_NE(bar, nullptr);
    // Max is the last index, 100000 - 1.
    EXPECT_EQ(bar->Max(), 99999);
    // The list's own scroll bar never takes room: the list is all client area.
    EXPECT_EQ(lb->ListBox()->ClientWidth(), lb->ListBox()->Width());
    bar->CalcRects();
    TRect t = bar->Buttons(THUMB).R;
    TPoint from = bar->ClientToScreen({bar->Width() / 2, (t.Top + t.Bottom) / 2});
    // Dragging to 50 pixels past the bar's end pins the thumb at the bottom.
    TPoint to = bar->ClientToScreen({bar->Width() / 2, bar->Height() + 50});
    wt::Press(from.X, from.Y);
    wt::MoveMouse(to.X, to.Y);
    wt::Release(to.X, to.Y);
    wt::ProcessMessages();
    // The last top index with 6 rows visible is 100000 - 6 = 99994.
    EXPECT_EQ(bar->Position(), 100000 - 6);
    EXPECT_EQ(lb->TopIndex(), 100000 - 6); // past 16 bits, whole
    TPoint mid = bar->ClientToScreen({bar->Width() / 2, bar->Height() / 2});
    bar->CalcRects();
    t = bar->Buttons(THUMB).R;
    TPoint grab = bar->ClientToScreen({bar->Width() / 2, (t.Top + t.Bottom) / 2});
    wt::Press(grab.X, grab.Y);
    wt::MoveMouse(mid.X, mid.Y);
    wt::Release(mid.X, mid.Y);
    wt::ProcessMessages();
    // Halfway along a range of about 100,000 positions is near 50,000, so a top index above 32767
    // shows the thumb's position was not squeezed into 16 bits.
    EXPECT_GT(lb->TopIndex(), 65535 / 2);
    EXPECT_EQ(lb->TopIndex(), bar->Position());
}

TEST_F(SkinnedListBox, ItemsAreDrawnInTheirColoursWithTheTextInset) {
    TVaDiroListBox* lb = MakeList(0);
    lb->Items()->Add("\u2588\u2588"); // full blocks: ink from the text's very first pixel
    lb->Items()->Add("\u2588\u2588");
    lb->SetItemIndex(1);
    gfx::TBitmap32 img;
    Capture(lb, img);
    TRect r0 = lb->ItemRect(0);
    int ox = lb->ListBox()->Left(), oy = lb->ListBox()->Top();
    int y = oy + r0.Top + r0.Height() / 2;
    gfx::TColor32 bg = img.Pixel(ox + 1, y);
    // Captured pixels are opaque, so the expected colour gets the full alpha byte set by the OR
    // with 0xFF000000.
    EXPECT_EQ(bg, gfx::Color32(gfx::clWindow) | 0xFF000000u);
    int ink = -1;
    // The first pixel in the full text colour (the glyph's antialiased edge may touch the one
    // before it).
    for (int x = ox; x < ox + 40 && ink < 0; ++x)
        if (img.Pixel(x, y) == 0xFF000000u) ink = x - ox;
    EXPECT_EQ(ink, 4); // 2 for the text rectangle and 2 more
    // The selected row: the selection colour behind it.
    TRect r1 = lb->ItemRect(1);
    // Row 1 was made current by SetItemIndex(1), so its background is the highlight colour.
    EXPECT_EQ(img.Pixel(ox + 1, oy + r1.Top + 1), gfx::Color32(gfx::clHighlight) | 0xFF000000u);

    // The list's own font colour becomes the text colour of unselected items.
    auto red = std::make_unique<TFont>();
    red->Assign(lb->ListBoxFont());
    red->SetColor(gfx::clRed);
    lb->SetListBoxFont(red.get());
    EXPECT_EQ(lb->ListBox()->ItemNormalFontColor(), gfx::clRed);
    Capture(lb, img);
    // x = 6 lies inside the block glyph that starts 4 pixels in, so it shows the new text colour.
    EXPECT_EQ(img.Pixel(ox + 6, y), gfx::Color32(gfx::clRed) | 0xFF000000u);
}

TEST_F(SkinnedListBox, OwnerDrawingAndItemStates) {
    TVaDiroListBox* lb = MakeList(4);
    std::vector<std::string> log;
    // Each draw call is logged as sender, index, size, rectangle and the selected and focused
    // states.
    lb->OnDrawItem = [&](TObject* Sender, TCanvas&, int Index, int W, int H, TRect R,
                         TOwnerDrawState State) {
        log.push_back(std::string(Sender == lb->ListBox() ? "inner " : "? ") +
                      std::to_string(Index) + " " + std::to_string(W) + "x" + std::to_string(H) +
                      " " + Str(R) +
                      (State.Contains(TOwnerDrawStateFlag::odSelected) ? " sel" : "") +
                      (State.Contains(TOwnerDrawStateFlag::odFocused) ? " focus" : ""));
    };
    lb->SetItemIndex(2);
    lb->ListBox()->SetFocus();
    lb->ListBox()->Repaint();
    wt::ProcessMessages();
    int w = lb->ListBox()->Width();
    ASSERT_EQ(log.size(), 4u);
    // The rectangle is in the item's own coordinates (top 0), inset 2 pixels on each side; item 2
    // is current and the list has focus, so it is both selected and focused.
    EXPECT_EQ(log[2], "inner 2 " + std::to_string(w) + "x20 " + Str(gfx::Rect(2, 0, w - 2, 20)) +
                          " sel focus");
    EXPECT_EQ(log[0], "inner 0 " + std::to_string(w) + "x20 " + Str(gfx::Rect(2, 0, w - 2, 20)));

    // With several selectable items the focused one shows selected only when it is.
    lb->SetMultiSelect(true);
    lb->SetSelected(0, true);
    lb->SetSelected(2, false);
    lb->SetItemIndex(2);
    EXPECT_FALSE(lb->ItemDrawState(2).Contains(TOwnerDrawStateFlag::odSelected));
    EXPECT_TRUE(lb->ItemDrawState(2).Contains(TOwnerDrawStateFlag::odFocused));
    EXPECT_TRUE(lb->ItemDrawState(0).Contains(TOwnerDrawStateFlag::odSelected));
    // An index past the items gives an empty state.
    EXPECT_TRUE(lb->ItemDrawState(99).Empty());
}

TEST_F(SkinnedListBox, InnerEventsReachTheOuterControl) {
    TVaDiroListBox* lb = MakeList(4);
    auto name = [lb](TObject* S) { return std::string(S == lb ? "outer" : "other"); };
    lb->OnListBoxClick = [&](TObject* S) { gEvents.push_back(name(S) + " click"); };
    lb->OnListBoxDblClick = [&](TObject* S) { gEvents.push_back(name(S) + " dblclick"); };
    lb->OnListBoxMouseDown = [&](TObject* S, TMouseButton, TShiftState, int, int) {
        gEvents.push_back(name(S) + " down");
    };
    lb->OnListBoxMouseUp = [&](TObject* S, TMouseButton, TShiftState, int, int) {
        gEvents.push_back(name(S) + " up");
    };
    lb->OnListBoxKeyDown = [&](TObject* S, win::WORD&, TShiftState) {
        gEvents.push_back(name(S) + " key");
    };
    lb->OnListBoxKeyPress = [&](TObject* S, char32_t&) { gEvents.push_back(name(S) + " char"); };
    TRect r = lb->ItemRect(1);
    TPoint p = lb->ListBox()->ClientToScreen({r.Left + 5, r.Top + 5});
    wt::Click(p.X, p.Y);
    wt::ProcessMessages();
    // A click on row 1 raises down, click and up in that order, each reported with the outer
    // control as sender.
    EXPECT_EQ(gEvents, (vcltest::Strings{"outer down", "outer click", "outer up"}));
    EXPECT_EQ(lb->ItemIndex(), 1);
    EXPECT_TRUE(lb->InControl()); // the focus frame
    gEvents.clear();
    wt::DoubleClick(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), "outer dblclick"), gEvents.end());
    gEvents.clear();
    wt::Key(win::VK_DOWN);
    wt::TypeText("i");
    wt::ProcessMessages();
    // Each key that changes the selection is followed by a click: Down after its key event, and
    // typing i after its char event.
    EXPECT_EQ(gEvents, (vcltest::Strings{"outer key", "outer click", "outer char", "outer click"}));
}

TEST_F(SkinnedListBox, GoesCleanlyWithItsBarAndList) {
    TVaDiroListBox* lb = MakeList(30);
    ASSERT_NE(lb->ScrollBar(), nullptr);
    TPoint p = vcltest::Centre(lb->ListBox());
    wt::MoveMouse(p.X, p.Y);
    wt::Wheel(-120);
    TComponentRef<TKvListBox> inner(lb->ListBox());
    TComponentRef<TVaDiroScrollBar> bar(lb->ScrollBar());
    delete lb; // with a wheel message still queued for the inner list
    wt::ProcessMessages();
    // The component references turn false once their targets are destroyed, so both the inner list
    // and the bar went with the outer control, and the queued wheel message reached neither.
    EXPECT_FALSE(inner);
    EXPECT_FALSE(bar);
}

} // namespace

namespace {

TEST_F(SkinnedListBox, StoredItemsAndSelectionReadBack) {
    TVaDiroListBox* lb = MakeList(3);
    lb->SetDefaultItemHeight(24);
    lb->SetItemIndex(2);
    lb->SetColumns(2);
    std::string text = WriteComponentToText(lb);
    for (const char* line :
         {"DefaultItemHeight = 24", "ItemIndex = 2", "Columns = 2", "'Item 0'", "'Item 2'"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    auto* copy = new TVaDiroListBox(F);
    copy->SetParent(F);
    // Read into a fresh control on the same form, so the properties are checked through a real
    // round trip.
    ReadComponentFromText(text, copy);
    EXPECT_EQ(copy->Items()->Count(), 3);
    EXPECT_EQ(copy->ItemIndex(), 2);
    // The stored DefaultItemHeight reaches the inner list as its item height.
    EXPECT_EQ(copy->ListBox()->ItemHeight(), 24);
    EXPECT_EQ(copy->Columns(), 2);
}

} // namespace

namespace {

TEST_F(SkinnedListBox, DragEventsOfTheInnerListReachTheOuterHandlers) {
    TVaDiroListBox* lb = MakeList(3);
    TKvListBox* inner = lb->ListBox();
    bool accept = true;
    // The inner list's handlers are called directly instead of simulating a mouse drag.
    inner->OnDragOver(inner, lb, 5, 5, TDragState::dsDragMove, accept);
    EXPECT_FALSE(accept); // no handler: no drop here
    std::vector<std::string> log;
    lb->OnListBoxDragOver = [&](TObject* S, TObject*, int X, int, TDragState, bool& A) {
        log.push_back(std::string(S == inner ? "inner" : "?") + " over " + std::to_string(X));
        A = true;
    };
    lb->OnListBoxDragDrop = [&](TObject* S, TObject*, int, int Y) {
        log.push_back(std::string(S == inner ? "inner" : "?") + " drop " + std::to_string(Y));
    };
    accept = false;
    // With the outer handlers set, the inner list passes its own pointer as sender and the
    // coordinates unchanged.
    inner->OnDragOver(inner, lb, 7, 5, TDragState::dsDragMove, accept);
    inner->OnDragDrop(inner, lb, 7, 9);
    EXPECT_TRUE(accept);
    EXPECT_EQ(log, (std::vector<std::string>{"inner over 7", "inner drop 9"}));
    // The outer control's drag mode is forwarded to the inner list.
    lb->SetListBoxDragMode(TDragMode::dmAutomatic);
    EXPECT_EQ(inner->DragMode(), TDragMode::dmAutomatic);
}

} // namespace

namespace {

TEST_F(SkinnedListBox, RowCountsNoWindowCouldShowAreHeld) {
    TVaDiroListBox* lb = MakeList(3);
    lb->SetRowCount(std::numeric_limits<int>::max());
    // A row count too large for any window is capped at kMaxListBoxHeight, and a negative one
    // gives height 0.
    EXPECT_EQ(lb->Height(), kMaxListBoxHeight);
    lb->SetRowCount(std::numeric_limits<int>::min());
    EXPECT_EQ(lb->Height(), 0);
    lb->SetDefaultItemHeight(1000); // taller than a list takes: the list keeps its height
    EXPECT_EQ(lb->ListBox()->ItemHeight(), 20);
    lb->SetRowCount(2);
    // Two rows of 20 plus the frame; three items no longer fit, so the bar appears.
    EXPECT_EQ(lb->Height(), 2 * 20 + 2 * (lb->NCSize() + 1));
    EXPECT_NE(lb->ScrollBar(), nullptr);
    wt::ProcessMessages();
}

} // namespace

namespace {

// A form file with values at the ends of every range: it reads, shows, takes input and paints.
TEST_F(SkinnedListBox, FormFileWithExtremeValuesIsUsable) {
    TForm host(nullptr);
    new TVaDiroListBox(&host); // registers the classes
    new TVaDiroScrollBar(&host);
    const char* text = R"(object ListForm: TForm
  Left = 10
  Top = 10
  Width = 400
  Height = 300
  object C: TVaDiroListBox
    Left = 8
    Top = 8
    Width = 200
    Height = 90
    Columns = 2147483647
    RowCount = -2147483648
    DefaultItemHeight = -3
    Items.Strings = (
      'a'
      'b'
      'c')
    ItemIndex = 99999
  end
  object V: TVaDiroScrollBar
    Left = 220
    Top = 10
    Width = 10
    Height = 150
    Kind = sbVertical
    Min = -2147483648
    Max = 2147483647
    PageSize = 2147483647
    Position = 2147483647
    LargeChange = 2147483647
    SmallChange = -2147483648
  end
end
)";
    // Only the listed class names may be created while reading.
    std::unique_ptr<TComponent> root(ReadComponentFromText(
        text, nullptr, nullptr, {"TForm", "TVaDiroListBox", "TVaDiroScrollBar"}));
    auto* form = dynamic_cast<TForm*>(root.get());
    ASSERT_NE(form, nullptr);
    form->Show();
    wt::ProcessMessages();
    auto* list = dynamic_cast<TVaDiroListBox*>(form->FindComponent("C"));
    auto* bar = dynamic_cast<TVaDiroScrollBar*>(form->FindComponent("V"));
    ASSERT_TRUE(list && bar);
    // ItemIndex 99999 with three items is read back as -1, meaning no item.
    EXPECT_EQ(list->ItemIndex(), -1);
    // The same gestures are sent to the list and the bar: a drag far outside, a wheel notch and
    // End, with time advanced so timers can fire.
    for (TControl* c : {static_cast<TControl*>(list->ListBox()), static_cast<TControl*>(bar)}) {
        TPoint p = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
        wt::Press(p.X, p.Y);
        wt::MoveMouse(p.X + 30, p.Y + 300);
        wt::Release(p.X + 30, p.Y + 300);
        wt::MoveMouse(p.X, p.Y);
        wt::Wheel(-120);
        wt::Key(win::VK_END);
        wt::AdvanceTime(200);
        wt::ProcessMessages();
    }
    // Even with Min, Max and PageSize at the ends of int, the position never falls below Min.
    EXPECT_GE(bar->Position(), bar->Min());
}

} // namespace

namespace {

TEST_F(SkinnedListBox, ShiftedTextFollowsTheListsWidth) {
    TVaDiroListBox* lb = MakeList(3);
    TKvListBox* inner = lb->ListBox();
    // The text starts shifted 10 pixels.
    inner->SetHorizontalExtentValue(10);
    lb->SetWidth(lb->Width() - 20); // the list narrows by 20: the text shifts 20 more
    // Narrowing by 20 adds 20 to the shift: 10 + 20 = 30.
    EXPECT_EQ(inner->HorizontalExtentValue(), 30);
    lb->SetWidth(lb->Width() + 50); // widening gives it back, not below 0
    // Widening by 50 would give 30 - 50; the shift stops at 0.
    EXPECT_EQ(inner->HorizontalExtentValue(), 0);
    lb->SetWidth(lb->Width() - 5);
    EXPECT_EQ(inner->HorizontalExtentValue(), 0); // 0 stays: nothing was shifted
}

// Every test runs in a process of its own: here no skinned control has been made before the
// form file is read, so each registration must bring the bases it builds on.
TEST(SkinnedControlsFormFile, ReadsBeforeAnyControlWasMade) {
    // The registrations are the only setup before reading: no control is constructed first.
    RegisterVaDiroBoxCtrlsClasses();
    RegisterButtonClasses();
    RegisterVaDiroCheckBoxClasses();
    RegisterVaDiroRadioBoxClasses();
    RegisterVaDiroSwitchButtonClasses();
    RegisterVaDiroScrollBarClasses();
    TForm form(nullptr);
    form.SetName("Form1");
    ReadComponentFromText("object Form1: TForm\n"
                          "  object List1: TVaDiroListBox\n  end\n"
                          "  object Button1: TVaDiroButton\n    Caption = 'OK'\n  end\n"
                          "  object Check1: TVaDiroCheckBox\n    Checked = True\n  end\n"
                          "  object Radio1: TVaDiroRadioBox\n  end\n"
                          "  object Switch1: TVaDiroSwitchButton\n  end\n"
                          "  object Bar1: TVaDiroScrollBar\n  end\n"
                          "end\n",
                          &form);
    EXPECT_NE(dynamic_cast<TVaDiroListBox*>(form.FindComponent("List1")), nullptr);
    auto* check = dynamic_cast<TVaDiroCheckBox*>(form.FindComponent("Check1"));
    ASSERT_NE(check, nullptr);
    // The stored Checked = True is read into the check box.
    EXPECT_TRUE(check->Checked());
    EXPECT_NE(dynamic_cast<TVaDiroScrollBar*>(form.FindComponent("Bar1")), nullptr);
}

} // namespace
