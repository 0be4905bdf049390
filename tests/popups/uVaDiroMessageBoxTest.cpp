// The message box: button sets with their default and cancel keys, results, layout, the
// don't-show-again box, copying, long and foreign texts, modal behaviour and the style component.
#include "popups/uVaDiroMessageBox.h"

#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroCheckBox.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
namespace wt = win::testing;
using B = TKvMsgBoxButton;

namespace {

// Fixture over the VCL test base. KvMessageBox runs its own modal loop and returns only when the
// box closes, so each test arms WhileShown before the call to act on the box while it shows.
class MessageBox : public vcltest::TVclTest {
protected:
    void TearDown() override {
        // Clears the idle handler so that a WhileShown hook which never fired cannot run during a
        // later test.
        Application->OnIdle = nullptr;
        TVclTest::TearDown();
    }
    // Runs While once, as soon as the dialog is up and idle; it may queue input.
    void WhileShown(std::function<void(TVaDiroMessageForm*)> While) {
        // The flag is shared by every copy of the lambda and outlives this call, because OnIdle
        // keeps the lambda. It makes While run once although idle events keep coming for as long
        // as the box shows.
        auto done = std::make_shared<bool>(false);
        Application->OnIdle = [While, done](TObject*, bool&) {
            if (*done) return;
            // A form qualifies only once its handle exists and its window is visible, so the hook
            // keeps waiting through creation and until the form is shown.
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (auto* f = dynamic_cast<TVaDiroMessageForm*>(Screen->Forms(i));
                    f && f->HandleAllocated() && win::IsWindowVisible(f->Handle())) {
                    *done = true;
                    // A skinned form shows transparent until its frame is painted, a moment
                    // after it shows; clicks pass through it until then.
                    wt::AdvanceTime(50);
                    // While runs inside the idle handler, so any input it queues is handled by the
                    // box's own message loop after the handler returns.
                    While(f);
                    return;
                }
        };
    }
    // Collects the bottom panel's buttons; the cast skips other controls such as the check box.
    static std::vector<TVaDiroButton*> ButtonsOf(TVaDiroMessageForm* F) {
        std::vector<TVaDiroButton*> r;
        for (int i = 0; i < F->FBottomPanel->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TVaDiroButton*>(F->FBottomPanel->Controls(i)))
                r.push_back(b);
        // Sorted by Left, so index 0 is the leftmost button whatever order the panel keeps its
        // controls in.
        std::sort(r.begin(), r.end(), [](auto* a, auto* b) { return a->Left() < b->Left(); });
        return r;
    }
};

// Return must give the default button's result and Escape the cancel button's, with results
// numbered as the next test pairs them (OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6, No 7).
// An empty set still answers Return with 1, and Retry is the default in both sets that hold it.
TEST_F(MessageBox, DefaultAndCancelKeysReturnTheirButtonsResults) {
    struct Case {
        TKvMsgBoxButtons Buttons;
        int Key;
        int Result;
    } cases[] = {
        {{B::mbYes, B::mbNo}, win::VK_ESCAPE, 7},
        {{B::mbYes, B::mbNo}, win::VK_RETURN, 6},
        {{B::mbOK}, win::VK_ESCAPE, 1},
        {{}, win::VK_RETURN, 1},
        {{B::mbOK, B::mbCancel}, win::VK_ESCAPE, 2},
        {{B::mbRetry, B::mbCancel}, win::VK_RETURN, 4},
        {{B::mbAbort, B::mbRetry, B::mbIgnore}, win::VK_RETURN, 4},
        // No cancel button: Esc does nothing; the box then ends as closed (2).
        {{B::mbAbort, B::mbRetry, B::mbIgnore}, win::VK_ESCAPE, 2},
    };
    for (const Case& c : cases) {
        // The hook is re-armed for each case because it fires only once; capturing c by reference
        // is sound since KvMessageBox returns before the loop moves on.
        WhileShown([&](TVaDiroMessageForm*) { wt::Key(c.Key); });
        EXPECT_EQ(KvMessageBox("Title", "Message", TKvMsgBoxIcon::biNone, c.Buttons), c.Result)
            << c.Buttons.Bits() << " key " << c.Key;
    }
}

// All seven buttons are passed in reverse order, yet the captions must come out in one fixed
// order. Clicking the pick-th button from the left must return the result paired with it in all,
// so the table's order is also the on-screen order.
TEST_F(MessageBox, ButtonsShowInFixedOrderAndAClickReturnsTheirResult) {
    const std::vector<std::pair<B, int>> all = {{B::mbOK, 1},     {B::mbYes, 6},   {B::mbNo, 7},
                                                {B::mbCancel, 2}, {B::mbAbort, 3}, {B::mbRetry, 4},
                                                {B::mbIgnore, 5}};
    for (size_t pick = 0; pick < all.size(); ++pick) {
        std::vector<std::string> captions;
        WhileShown([&](TVaDiroMessageForm* f) {
            auto bs = ButtonsOf(f);
            for (auto* b : bs)
                captions.push_back(b->Caption());
            // Clicks the centre of the button at position pick from the left.
            gfx::TPoint p = vcltest::Centre(bs[pick]);
            wt::Click(p.X, p.Y);
        });
        TKvMsgBoxButtons set{B::mbIgnore, B::mbRetry, B::mbAbort, B::mbCancel,
                             B::mbNo,     B::mbYes,   B::mbOK};
        EXPECT_EQ(KvMessageBox("T", "M", TKvMsgBoxIcon::biWarning, set), all[pick].second);
        EXPECT_EQ(captions,
                  (std::vector<std::string>{"确定", "是", "否", "取消", "中止", "重试", "忽略"}));
    }
}

// At 96 dpi without an icon the text sits at (10, 25). The client height is 87 plus the text
// height, and the width is 60 plus the text width plus 10, but at least 70: a 40-pixel text gives
// 60 + max(50, 70) = 130, a 100-pixel text gives 170.
TEST_F(MessageBox, LayoutAt96DpiWithAndWithoutIcon) {
    int msgH = 0, msgW = 0;
    WhileShown([&](TVaDiroMessageForm* f) {
        EXPECT_EQ(f->FMsg->Left(), 10);
        EXPECT_EQ(f->FMsg->Top(), 25);
        msgH = f->FMsg->Height();
        msgW = f->FMsg->Width();
        EXPECT_EQ(f->ClientHeight(), 87 + msgH);
        EXPECT_EQ(f->ClientWidth(), 60 + std::max(10 + msgW, 70));
        wt::Key(win::VK_RETURN);
    });
    KvMessageBox("T", "One line", TKvMsgBoxIcon::biNone, {B::mbOK});
    // A positive height also shows the hook ran and measured the box.
    EXPECT_GT(msgH, 0);
    // With an icon the text moves to x 65. A single line keeps top 25, while a text with a line
    // break starts higher, at 15.
    for (bool cr : {false, true}) {
        WhileShown([&](TVaDiroMessageForm* f) {
            EXPECT_EQ(f->FMsg->Left(), 65);
            EXPECT_EQ(f->FMsg->Top(), cr ? 15 : 25);
            wt::Key(win::VK_RETURN);
        });
        KvMessageBox("T", cr ? "Two\r\nlines" : "One", TKvMsgBoxIcon::biError, {B::mbOK});
    }
}

// For each starting state, one click on the check box and then Return (OK being the default) must
// give 1 and the flipped state. The layout must also hold: 27 pixels from the check box's right
// edge to the first button, and 8 pixels from the last button to the client edge.
TEST_F(MessageBox, DontShowAgainBoxReportsItsFinalState) {
    for (bool initial : {false, true}) {
        int gap = 0, rightMargin = 0;
        WhileShown([&](TVaDiroMessageForm* f) {
            TVaDiroCheckBox* box = nullptr;
            // If the panel held more than one check box, the last one found would be used.
            for (int i = 0; i < f->FBottomPanel->ControlCount(); ++i)
                if (auto* c = dynamic_cast<TVaDiroCheckBox*>(f->FBottomPanel->Controls(i))) box = c;
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->Caption(), "下次不再显示");
            auto bs = ButtonsOf(f);
            gap = bs.front()->Left() - (box->Left() + box->Width());
            rightMargin = f->ClientWidth() - (bs.back()->Left() + bs.back()->Width());
            gfx::TPoint p = vcltest::Centre(box);
            wt::Click(p.X, p.Y);
            wt::Key(win::VK_RETURN);
        });
        // The flag goes in as the check box's starting state and comes back holding its final
        // state.
        bool flag = initial;
        EXPECT_EQ(KvMessageBox("T", "M", TKvMsgBoxIcon::biNone, {B::mbOK, B::mbCancel}, true, flag),
                  1);
        EXPECT_EQ(flag, !initial);
        EXPECT_EQ(rightMargin, 8);
        EXPECT_EQ(gap, 27);
    }
}

TEST_F(MessageBox, OnlyTheCopyShortcutCopiesTitleAndText) {
    // Puts known text on the clipboard, so a box that copied nothing can be told apart from one
    // that copied.
    auto put = [](const std::string& t) {
        ASSERT_TRUE(win::OpenClipboard(nullptr));
        win::EmptyClipboard();
        win::SetClipboardText(t);
        win::CloseClipboard();
    };
    // Returns an empty string when the clipboard cannot be opened.
    auto get = [] {
        std::string t;
        if (win::OpenClipboard(nullptr)) {
            win::GetClipboardText(&t);
            win::CloseClipboard();
        }
        return t;
    };
    put("before");
    WhileShown([&](TVaDiroMessageForm*) {
        wt::KeyDown(win::VK_CONTROL);
        wt::Key(0x63); // NumPad 3 is not the copy shortcut
        wt::KeyUp(win::VK_CONTROL);
        wt::Key(win::VK_ESCAPE);
    });
    KvMessageBox("Title", "Text", TKvMsgBoxIcon::biNone, {B::mbOK});
    // Ctrl with the other key must leave the clipboard untouched.
    EXPECT_EQ(get(), "before");
    WhileShown([&](TVaDiroMessageForm*) {
        wt::KeyDown(win::VK_CONTROL);
        wt::Key('C');
        wt::KeyUp(win::VK_CONTROL);
        wt::Key(win::VK_ESCAPE);
    });
    KvMessageBox("Title", "Text", TKvMsgBoxIcon::biNone, {B::mbOK});
    // The copy is the title and the text, each followed by CR LF.
    EXPECT_EQ(get(), "Title\r\nText\r\n");
}

// Four texts are tried: a 500-character unbroken line, many short lines, a Chinese sentence and a
// string written in Unicode escapes. Each box must fit the work area horizontally, and its label
// must keep the text unchanged.
TEST_F(MessageBox, LongAndForeignTextsStayWithinTheWorkArea) {
    std::string longLine(500, 'W');
    std::string longText;
    // Each line is 48 letters plus CR LF, 50 bytes, so 40 lines make exactly 2000 bytes; the
    // letter wraps back to 'a' on the 27th line.
    for (int i = 0; i < 40; ++i)
        longText += std::string(48, 'a' + char(i % 26)) + "\r\n";
    const std::string texts[] = {longLine, longText.substr(0, 2000),
                                 "这是一条很长的中文消息，用来测试换行。",
                                 "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"};
    const gfx::TRect wa = Screen->WorkAreaRect();
    for (const std::string& t : texts) {
        WhileShown([&](TVaDiroMessageForm* f) {
            EXPECT_LE(f->Width(), wa.Width()) << t.size();
            EXPECT_GE(f->Left(), wa.Left);
            EXPECT_LE(f->Left() + f->Width(), wa.Right);
            EXPECT_GT(f->FMsg->Height(), 0);
            EXPECT_EQ(f->FMsg->Caption(), t);
            wt::Key(win::VK_RETURN);
        });
        EXPECT_EQ(KvMessageBox("T", t, TKvMsgBoxIcon::biInformation, {B::mbOK}), 1);
    }
}

TEST_F(MessageBox, OwnerIsDisabledWhileShownAndGetsItsFocusBack) {
    TForm* main = MakeForm(50, 50, 300, 200);
    auto* edit = new vcltest::TLogWin(main);
    edit->SetParent(main);
    edit->SetBounds(10, 10, 100, 30);
    auto* other = new vcltest::TLogWin(main);
    other->SetParent(main);
    other->SetBounds(10, 60, 100, 30);
    main->Show();
    edit->SetFocus();
    // Lets the focus change settle before the assertion reads it.
    wt::ProcessMessages();
    ASSERT_EQ(win::GetFocus(), edit->Handle());
    bool disabledWhileShown = false;
    WhileShown([&](TVaDiroMessageForm*) {
        // The owner must be disabled while the box shows.
        disabledWhileShown = !win::IsWindowEnabled(main->Handle());
        wt::Key(win::VK_RETURN);
    });
    KvMessageBox("T", "M", TKvMsgBoxIcon::biNone, {B::mbOK});
    // Processes the messages queued when the box closed, so re-enabling the owner and restoring
    // focus are done before the checks.
    wt::ProcessMessages();
    EXPECT_TRUE(disabledWhileShown);
    EXPECT_TRUE(win::IsWindowEnabled(main->Handle()));
    // Focus must return to the control that had it, not to the other control on the form.
    EXPECT_EQ(win::GetFocus(), edit->Handle());
}

TEST_F(MessageBox, StyleSetsCaptionsAndAFreedStyleIsNoLongerUsed) {
    // A style with no owner; its settings apply to boxes shown while it exists.
    auto* style = new TVaDiroMessageBoxStyle(nullptr);
    style->SetDefineOKButtonText("Fine");
    style->ButtonFont()->SetSize(20);
    {
        // Object-valued settings are copied: the caller's font may go at once.
        vcl::TFont font;
        font.SetSize(30);
        style->SetMessageFont(&font);
    }
    std::string caption;
    int fontSize = 0, msgFont = 0;
    // Reads the first button's caption and font size and the message font size, then closes the
    // box with Return.
    auto look = [&](TVaDiroMessageForm* f) {
        caption = ButtonsOf(f).front()->Caption();
        fontSize = ButtonsOf(f).front()->Font()->Size();
        msgFont = f->FMsg->Font()->Size();
        wt::Key(win::VK_RETURN);
    };
    WhileShown(look);
    KvMessageBox("T", "M", TKvMsgBoxIcon::biNone, {B::mbOK});
    EXPECT_EQ(caption, "Fine");
    EXPECT_EQ(fontSize, 20);
    EXPECT_EQ(msgFont, 30);
    delete style; // its fonts, lights, pictures and frame style go with it
    // A second style made and freed straight away must not bring back the first one's fonts; the
    // boxes after it must fall back to other sizes.
    style = new TVaDiroMessageBoxStyle(nullptr);
    delete style;
    WhileShown(look);
    KvMessageBox("T", "M", TKvMsgBoxIcon::biNone, {B::mbOK});
    EXPECT_NE(fontSize, 20);
    EXPECT_NE(msgFont, 30);
    // Caption overrides are plain strings and outlive the component, as set.
    EXPECT_EQ(caption, "Fine");
    // Setting an empty OK text through a style, even one freed at once, restores the built-in
    // caption, the same one the button order test expects.
    auto* reset = new TVaDiroMessageBoxStyle(nullptr);
    reset->SetDefineOKButtonText("");
    delete reset;
    EXPECT_EQ(GetButtonCaption(B::mbOK), "确定");
}

} // namespace
