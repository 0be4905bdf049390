// The replaced popup list: counted hooking in any order, popup menus made meanwhile kept when
// the framework's list comes back, the menu-loop messages sent to the form that owns the menu,
// and a handler that gives the list back from inside one of those messages.
#include "forms/uKvPopupListEx.h"
#include "forms/uKvMessages.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using vcltest::gEvents;
using vcltest::Strings;
namespace wt = win::testing;

namespace {

// A form that logs the library's menu-loop messages.
class TLogForm : public TForm {
public:
    explicit TLogForm(TComponent* AOwner, std::string Tag) : TForm(AOwner), FTag(std::move(Tag)) {}
    std::function<void()> OnClosed;

protected:
    void WndProc(TMessage& Message) override {
        switch (Message.Msg) {
        case CM_ENTER_MENU_LOOP:
            gEvents.push_back(FTag + " enter");
            break;
        case CM_MENU_CLOSED:
            gEvents.push_back(FTag + " closed");
            if (OnClosed) OnClosed();
            break;
        case CM_EXIT_MENU_LOOP:
            gEvents.push_back(FTag + " exit");
            break;
        }
        TForm::WndProc(Message);
    }

private:
    std::string FTag;
};

class PopupListEx : public vcltest::TVclTest {
protected:
    void TearDown() override {
        while (PopupListHookedCount() > 0)
            TryUnHookPopupList();
        wt::ProcessMessages(); // released lists free themselves
        for (auto* f : {A, B})
            delete f;
        TVclTest::TearDown();
    }
    void SetUp() override {
        TVclTest::SetUp();
        A = new TLogForm(nullptr, "A");
        A->SetBounds(10, 10, 200, 200);
        B = new TLogForm(nullptr, "B");
        B->SetBounds(300, 10, 200, 200);
        B->Show();
        A->Show(); // the active form
    }
    TPopupMenu* NewMenu(TComponent* Owner, const std::string& Name) {
        auto* m = new TPopupMenu(Owner);
        auto* i = new TMenuItem(Owner);
        i->SetName(Name);
        i->SetCaption("&Take");
        i->OnClick = [](TObject* s) {
            gEvents.push_back(static_cast<TComponent*>(s)->Name() + " click");
        };
        m->Items()->Add(i);
        return m;
    }
    TLogForm* A = nullptr;
    TLogForm* B = nullptr;
};

// Hooks and unhooks nested in any order: the replacement stays while anyone holds it, the
// framework's own list is back after the last release, extra releases change nothing.
TEST_F(PopupListEx, HookingIsCountedInAnyOrder) {
    TPopupList* framework = PopupList;
    const char* scripts[] = {"HU", "HHUU", "HUHU", "HHUHUU", "UHU", "HUUU", "HHHUUHUU"};
    for (const char* s : scripts) {
        int held = 0;
        TPopupList* replacement = nullptr;
        for (const char* c = s; *c; ++c) {
            if (*c == 'H') {
                HookPopupList();
                ++held;
                if (held == 1) replacement = PopupList;
                EXPECT_NE(PopupList, framework) << s;
                EXPECT_EQ(PopupList, replacement) << s; // one replacement per holding
                EXPECT_NE(dynamic_cast<TPopupListEx*>(PopupList), nullptr) << s;
            } else {
                TryUnHookPopupList();
                held = std::max(0, held - 1);
                EXPECT_EQ(PopupList == framework, held == 0) << s;
            }
            EXPECT_EQ(PopupListHookedCount(), held) << s;
        }
        EXPECT_EQ(PopupList, framework) << s;
    }
}

// A popup menu made while the list was replaced still works once the framework's list is back:
// its chosen item's command reaches it.
TEST_F(PopupListEx, MenusMadeWhileReplacedSurviveTheUnhook) {
    TPopupMenu* before = NewMenu(A, "Before");
    HookPopupList();
    TPopupMenu* during = NewMenu(A, "During");
    TryUnHookPopupList();
    HookPopupList();
    TryUnHookPopupList();
    for (TPopupMenu* m : {before, during}) {
        wt::Key('T');
        m->Popup(100, 100);
        wt::ProcessMessages();
    }
    EXPECT_EQ(gEvents, (Strings{"Before click", "During click"}));
}

// The messages go to the form that owns the menu (or whose control it pops up for), not to
// whichever form is active; after the last release no such messages come.
TEST_F(PopupListEx, MenuLoopMessagesGoToTheMenusForm) {
    ASSERT_EQ(Screen->ActiveForm(), A);
    TPopupMenu* ofB = NewMenu(B, "OfB");
    HookPopupList();
    wt::Key(win::VK_ESCAPE);
    ofB->Popup(320, 40);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"B enter", "B closed", "B exit"}));
    gEvents.clear();
    // A menu of B shown for a control of A belongs to A.
    auto* onA = new vcltest::TLogWin(A);
    onA->SetParent(A);
    ofB->SetPopupComponent(onA);
    wt::Key(win::VK_ESCAPE);
    ofB->Popup(40, 40);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"A enter", "A closed", "A exit"}));
    gEvents.clear();
    TryUnHookPopupList();
    wt::Key(win::VK_ESCAPE);
    ofB->Popup(320, 40);
    wt::ProcessMessages();
    EXPECT_TRUE(gEvents.empty());
}

// A form that gives the list back from inside CM_MENU_CLOSED: the replacement lives until its
// message is done, the menu loop ends normally and the framework's list is back.
TEST_F(PopupListEx, ReleasedFromInsideItsOwnMessage) {
    TPopupList* framework = PopupList;
    TPopupMenu* menu = NewMenu(A, "Menu");
    HookPopupList();
    A->OnClosed = [] { TryUnHookPopupList(); };
    wt::Key('T');
    menu->Popup(40, 40);
    wt::ProcessMessages();
    EXPECT_EQ(PopupList, framework);
    EXPECT_EQ(PopupListHookedCount(), 0);
    // The command came after the close and reached the item through the framework's list.
    EXPECT_EQ(gEvents, (Strings{"A enter", "A closed", "Menu click"}));
}

} // namespace
