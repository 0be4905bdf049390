// The list box: selection in its three modes by mouse and keyboard, search by typing on the
// virtual clock, owner-drawn item rectangles (fixed and variable), columns, the window's scroll
// bar and the list box messages that keep indexes in step when items come and go.
#include "VclTestUtil.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace vcl;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

std::string Str(const TRect& R) {
    return "(" + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " +
           std::to_string(R.Right) + ", " + std::to_string(R.Bottom) + ")";
}

class ListBoxTest : public vcltest::TVclTest {
protected:
    // A shown list of N items "Item 0".. with 20-pixel rows, 5 of them visible.
    TListBox* MakeList(int N = 20) {
        F = MakeForm(100, 100, 400, 300);
        F->Show();
        auto* lb = new TListBox(F);
        lb->SetParent(F);
        lb->SetItemHeight(20);
        lb->SetBounds(10, 10, 150, 100);
        lb->HandleNeeded();
        for (int i = 0; i < N; ++i)
            lb->Items()->Add("Item " + std::to_string(i));
        lb->OnClick = [](TObject*) { gEvents.push_back("click"); };
        wt::ProcessMessages();
        return lb;
    }
    // The selected items as text.
    std::string Sel(TListBox* Lb) {
        std::string s;
        for (int i = 0; i < Lb->Count(); ++i)
            if (Lb->Selected(i)) s += (s.empty() ? "" : ",") + std::to_string(i);
        return s;
    }
    // Clicks item I (its middle) with the given modifier keys held.
    void ClickItem(TListBox* Lb, int I, std::vector<int> Mods = {}) {
        TRect r = Lb->ItemRect(I);
        TPoint p = Lb->ClientToScreen({r.Left + 10, r.Top + r.Height() / 2});
        for (int m : Mods)
            wt::KeyDown(m);
        wt::Click(p.X, p.Y);
        for (int m : Mods)
            wt::KeyUp(m);
        wt::ProcessMessages();
    }
    void Keys(std::vector<int> Vks, std::vector<int> Mods = {}) {
        for (int m : Mods)
            wt::KeyDown(m);
        for (int vk : Vks)
            wt::Key(vk);
        for (int m : Mods)
            wt::KeyUp(m);
        wt::ProcessMessages();
    }
    TForm* F = nullptr;
};

constexpr int kShift = win::VK_SHIFT, kCtrl = win::VK_CONTROL;

TEST_F(ListBoxTest, ClickSelectionInEachMode) {
    struct Step {
        int Item;
        std::vector<int> Mods;
        std::string Selected;
    };
    struct Case {
        const char* Name;
        bool Multi, Extended;
        std::vector<Step> Steps;
    } cases[] = {
        {"single", false, false, {{2, {}, "2"}, {4, {kShift}, "4"}, {1, {kCtrl}, "1"}}},
        {"simple multiple",
         true,
         false,
         {{2, {}, "2"}, {4, {}, "2,4"}, {2, {}, "4"}, {3, {kShift}, "3,4"}}},
        {"extended",
         true,
         true,
         {{1, {}, "1"},
          {3, {kShift}, "1,2,3"},
          {0, {kShift}, "0,1"}, // the range runs from the anchor (1)
          {4, {kCtrl}, "0,1,4"},
          {4, {kCtrl}, "0,1"},
          {2, {kCtrl}, "0,1,2"},
          {4, {kShift, kCtrl}, "0,1,2,3,4"}, // adds the range from the new anchor (2)
          {3, {}, "3"}}},
    };
    for (const Case& c : cases) {
        TListBox* lb = MakeList(6);
        lb->SetMultiSelect(c.Multi);
        lb->SetExtendedSelect(c.Extended);
        for (const Step& s : c.Steps) {
            gEvents.clear();
            ClickItem(lb, s.Item, s.Mods);
            EXPECT_EQ(Sel(lb), s.Selected) << c.Name << " click " << s.Item;
            EXPECT_EQ(lb->ItemIndex(), s.Item) << c.Name;
            EXPECT_EQ(gEvents, (vcltest::Strings{"click"})) << c.Name;
        }
        EXPECT_EQ(lb->SelCount(), c.Multi ? int(std::count(c.Steps.back().Selected.begin(),
                                                           c.Steps.back().Selected.end(), ',')) +
                                                1
                                          : -1)
            << c.Name;
        EXPECT_TRUE(lb->Focused());
        delete F;
    }
}

TEST_F(ListBoxTest, KeyboardNavigationAndSelection) {
    TListBox* lb = MakeList(20); // rows of 20 pixels, 5 visible
    struct Step {
        std::vector<int> Keys, Mods;
        int Index, Top;
    } single[] = {
        {{win::VK_DOWN}, {}, 0, 0}, // nothing selected yet: the first item
        {{win::VK_DOWN, win::VK_DOWN}, {}, 2, 0},
        {{win::VK_NEXT}, {}, 4, 0},  // to the last row in view
        {{win::VK_NEXT}, {}, 8, 4},  // then a page on
        {{win::VK_PRIOR}, {}, 4, 4}, // to the first row in view
        {{win::VK_END}, {}, 19, 15},
        {{win::VK_DOWN}, {}, 19, 15},
        {{win::VK_HOME}, {}, 0, 0},
        {{win::VK_UP}, {}, 0, 0},
    };
    lb->SetFocus();
    for (const Step& s : single) {
        Keys(s.Keys, s.Mods);
        EXPECT_EQ(lb->ItemIndex(), s.Index);
        EXPECT_EQ(lb->TopIndex(), s.Top);
    }
    gEvents.clear();
    Keys({win::VK_UP}); // no change, no click
    EXPECT_TRUE(gEvents.empty());

    lb->SetMultiSelect(true); // extended
    ClickItem(lb, 1);
    Keys({win::VK_DOWN, win::VK_DOWN}, {kShift});
    EXPECT_EQ(Sel(lb), "1,2,3");
    Keys({win::VK_DOWN}, {kCtrl}); // the focus moves alone
    EXPECT_EQ(lb->ItemIndex(), 4);
    EXPECT_EQ(Sel(lb), "1,2,3");
    Keys({win::VK_SPACE}, {kCtrl});
    EXPECT_EQ(Sel(lb), "1,2,3,4");
    Keys({win::VK_DOWN});
    EXPECT_EQ(Sel(lb), "5");

    lb->SetExtendedSelect(false); // simple: the keys move the focus, Space toggles
    Keys({win::VK_DOWN, win::VK_SPACE, win::VK_DOWN, win::VK_DOWN, win::VK_SPACE});
    EXPECT_EQ(Sel(lb), "5,6,8");
}

TEST_F(ListBoxTest, TypingSearchesByPrefixWithinHalfASecond) {
    F = MakeForm();
    F->Show();
    auto* lb = new TListBox(F);
    lb->SetParent(F);
    for (const char* s : {"apple", "Banana", "berry", "blueberry", "cherry", "bluebell"})
        lb->Items()->Add(s);
    lb->SetFocus();
    wt::ProcessMessages();
    auto type = [&](const char* t) {
        wt::TypeText(t);
        wt::ProcessMessages();
    };
    type("b");
    EXPECT_EQ(lb->ItemIndex(), 1); // case does not matter
    type("b");
    EXPECT_EQ(lb->ItemIndex(), 2); // the same letter again: the next one
    wt::AdvanceTime(600);
    type("blue");
    EXPECT_EQ(lb->ItemIndex(), 3);
    type("be");
    EXPECT_EQ(lb->ItemIndex(), 3); // "bluebe": still a match, it stays
    type("l");
    EXPECT_EQ(lb->ItemIndex(), 5); // "bluebel": the next that matches
    wt::AdvanceTime(500);
    type("c");
    EXPECT_EQ(lb->ItemIndex(), 4);
    type("x"); // "cx": nothing matches, nothing moves
    EXPECT_EQ(lb->ItemIndex(), 4);
    wt::AdvanceTime(500);
    type("b");
    EXPECT_EQ(lb->ItemIndex(), 5); // wraps around from the current item
}

TEST_F(ListBoxTest, OwnerDrawnItemsGetTheirRectangles) {
    TListBox* lb = MakeList(10);
    lb->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    std::vector<std::string> drawn;
    lb->OnDrawItem = [&](TWinControl*, int Index, TRect R, TOwnerDrawState State) {
        drawn.push_back(std::to_string(Index) + " " + Str(R) +
                        (State.Contains(TOwnerDrawStateFlag::odSelected) ? " sel" : "") +
                        (State.Contains(TOwnerDrawStateFlag::odFocused) ? " focus" : ""));
    };
    lb->SetItemIndex(7); // scrolls it into view: top 3
    lb->SetFocus();
    lb->Repaint();
    wt::ProcessMessages();
    int w = lb->ClientWidth();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0], "3 " + Str(gfx::Rect(0, 0, w, 20)));
    EXPECT_EQ(drawn[4], "7 " + Str(gfx::Rect(0, 80, w, 100)) + " sel focus");
    EXPECT_EQ(lb->ItemAtPos({5, 85}, true), 7);
    EXPECT_EQ(Str(lb->ItemRect(1)), Str(gfx::Rect(0, -40, w, -20)));

    // Variable heights: each item measured as it comes.
    lb->Clear();
    lb->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
    lb->OnMeasureItem = [](TWinControl*, int Index, int& H) { H = 10 + 5 * Index; };
    for (int i = 0; i < 8; ++i)
        lb->Items()->Add("v" + std::to_string(i));
    EXPECT_EQ(Str(lb->ItemRect(3)), Str(gfx::Rect(0, 45, w, 70))); // 10 + 15 + 20 above
    EXPECT_EQ(lb->ItemAtPos({5, 44}, true), 2);
    EXPECT_EQ(lb->ItemAtPos({5, 45}, true), 3);
    EXPECT_EQ(lb->ItemAtPos({5, 99}, true), 4); // item 4 spans 70..100
    EXPECT_EQ(lb->ItemAtPos({5, 99}, false), 4);
    lb->SetTopIndex(99); // out of the list: refused
    EXPECT_EQ(lb->TopIndex(), 0);
    lb->SetItemIndex(7); // the last page holds items 6 and 7 (40 + 45; with 35 more, > 100)
    EXPECT_EQ(lb->TopIndex(), 6);
    lb->SetTopIndex(0);
    drawn.clear();
    lb->Repaint();
    wt::ProcessMessages();
    EXPECT_EQ(drawn.size(), 5u); // 10 + 15 + 20 + 25 + 30 reaches past 100: the last cut
    EXPECT_EQ(lb->ItemAtPos({5, 150}, true), -1);
}

TEST_F(ListBoxTest, IndexesFollowInsertionsAndDeletions) {
    TListBox* lb = MakeList(6);
    lb->SetItemIndex(3);
    lb->Items()->Insert(0, "new");
    EXPECT_EQ(lb->ItemIndex(), 4);
    EXPECT_EQ(lb->Items()->Strings(4), "Item 3");
    lb->Items()->Delete(4);
    EXPECT_EQ(lb->ItemIndex(), -1);
    lb->SetMultiSelect(true);
    lb->SetSelected(5, true);
    lb->Items()->Delete(0);
    EXPECT_EQ(Sel(lb), "4");
    EXPECT_EQ(lb->Items()->IndexOf("ITEM 5"), 4);
    EXPECT_THROW(lb->Items()->Delete(5), EListError);
    EXPECT_THROW(lb->Items()->Strings(-1), EListError);
    EXPECT_THROW(lb->Items()->Insert(7, "x"), EListError);
    EXPECT_THROW(lb->Selected(5), EListError);
    lb->Clear();
    EXPECT_EQ(lb->Count(), 0);
    EXPECT_EQ(lb->ItemIndex(), -1);
    EXPECT_EQ(lb->TopIndex(), 0);
}

TEST_F(ListBoxTest, WindowScrollBarFollowsTheListAndDrivesIt) {
    TListBox* lb = MakeList(4);
    auto info = [&](int Bar) {
        win::SCROLLINFO si;
        si.fMask = win::SIF_ALL;
        win::GetScrollInfo(lb->Handle(), Bar, &si);
        return std::to_string(si.nMin) + ".." + std::to_string(si.nMax) + " page " +
               std::to_string(si.nPage) + " pos " + std::to_string(si.nPos);
    };
    EXPECT_EQ(lb->ClientWidth(), 150); // 4 items fit: no bar
    lb->Items()->Add("Item 4");
    lb->Items()->Add("Item 5");
    EXPECT_LT(lb->ClientWidth(), 150);
    EXPECT_EQ(info(win::SB_VERT), "0..5 page 5 pos 0");
    lb->Perform(win::WM_VSCROLL, win::SB_LINEDOWN, 0);
    EXPECT_EQ(lb->TopIndex(), 1);
    EXPECT_EQ(info(win::SB_VERT), "0..5 page 5 pos 1");

    // 100,000 items: a position past 16 bits reaches the list whole when the bar's drag has it.
    lb->Items()->BeginUpdate();
    for (int i = 6; i < 100000; ++i)
        lb->Items()->Add("Item " + std::to_string(i));
    lb->Items()->EndUpdate();
    EXPECT_EQ(info(win::SB_VERT), "0..99999 page 5 pos 1");
    lb->Perform(win::WM_VSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, 70000 & 0xFFFF), 0);
    EXPECT_EQ(lb->TopIndex(), 70000 & 0xFFFF); // the message alone: its 16 bits
    lb->Perform(win::WM_VSCROLL, win::SB_BOTTOM, 0);
    EXPECT_EQ(lb->TopIndex(), 99995);
    // The wheel: three rows a notch.
    TPoint p = vcltest::Centre(lb);
    wt::MoveMouse(p.X, p.Y);
    wt::Wheel(120);
    wt::ProcessMessages();
    EXPECT_EQ(lb->TopIndex(), 99992);
}

TEST_F(ListBoxTest, ColumnsScrollAcross) {
    TListBox* lb = MakeList(0);
    lb->SetColumns(2);
    for (int i = 0; i < 30; ++i)
        lb->Items()->Add("c" + std::to_string(i));
    int rows = lb->ClientHeight() / 20;
    int cw = lb->ClientWidth() / 2;
    EXPECT_EQ(Str(lb->ItemRect(rows + 1)), Str(gfx::Rect(cw, 20, 2 * cw, 40)));
    EXPECT_EQ(lb->ItemAtPos({cw + 1, 21}, true), rows + 1);
    lb->SetFocus();
    Keys({win::VK_RIGHT}); // from nothing: the first, then a column on
    Keys({win::VK_RIGHT});
    EXPECT_EQ(lb->ItemIndex(), rows);
    Keys({win::VK_END});
    EXPECT_EQ(lb->ItemIndex(), 29);
    int cols = (30 + rows - 1) / rows;
    EXPECT_EQ(lb->TopIndex(), (cols - 2) * rows);
    win::SCROLLINFO si;
    si.fMask = win::SIF_ALL;
    win::GetScrollInfo(lb->Handle(), win::SB_HORZ, &si);
    EXPECT_EQ(si.nMax, cols - 1);
    EXPECT_EQ(si.nPage, 2u);
    EXPECT_EQ(si.nPos, cols - 2);
    lb->Perform(win::WM_HSCROLL, win::SB_LINEUP, 0);
    EXPECT_EQ(lb->TopIndex(), (cols - 3) * rows);
}

TEST_F(ListBoxTest, DraggingExtendsTheSelection) {
    TListBox* lb = MakeList(20);
    lb->SetMultiSelect(true);
    TPoint a = lb->ClientToScreen({10, 10});
    wt::Press(a.X, a.Y);
    TPoint b = lb->ClientToScreen({10, 50});
    wt::MoveMouse(b.X, b.Y);
    wt::ProcessMessages();
    EXPECT_EQ(Sel(lb), "0,1,2");
    TPoint below = lb->ClientToScreen({10, 130}); // past the bottom: scrolls on
    wt::MoveMouse(below.X, below.Y);
    wt::ProcessMessages();
    EXPECT_EQ(lb->TopIndex(), 1);
    EXPECT_EQ(Sel(lb), "0,1,2,3,4,5");
    wt::MoveMouse(b.X, b.Y); // back: the range shrinks to the pointer
    wt::ProcessMessages();
    wt::Release(b.X, b.Y);
    wt::ProcessMessages();
    EXPECT_EQ(Sel(lb), "0,1,2,3"); // row 2 under a top of 1
}

} // namespace

namespace {

// Heights from a form file or a handler that the list cannot take are refused or held.
TEST_F(ListBoxTest, ItemHeightsOutsideWhatTheListTakes) {
    TListBox* lb = MakeList(3);
    for (int h : {0, -5, 256, std::numeric_limits<int>::max()}) {
        lb->SetItemHeight(h);
        EXPECT_EQ(lb->ItemHeight(), 20) << h;
        EXPECT_EQ(lb->Perform(LB_SETITEMHEIGHT, 0, h), LB_ERR) << h;
    }
    lb->SetItemHeight(255);
    EXPECT_EQ(lb->ItemHeight(), 255);
    lb->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
    lb->OnMeasureItem = [](TWinControl*, int Index, int& H) {
        H = Index == 3 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    };
    lb->Items()->Add("huge");
    lb->Items()->Add("negative");
    EXPECT_EQ(lb->Perform(LB_GETITEMHEIGHT, 3, 0), 255);
    EXPECT_EQ(lb->Perform(LB_GETITEMHEIGHT, 4, 0), 1);
    lb->SetTopIndex(4);
    EXPECT_EQ(lb->ItemRect(0).Top, -(255 * 4)); // 255 each (the style change measured none)
    lb->Repaint();
    wt::ProcessMessages();
}

} // namespace
