// Actions: controls following their action, OnUpdate when the application goes idle, clicks
// running the action, the action list's handlers, checking, and clients and actions destroyed
// in either order.
#include "VclTestUtil.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Streaming.h"

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;

namespace {

class Actions : public TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        Form = MakeForm(100, 100, 300, 200);
        List = new TActionList(Form);
        Act = new TAction(Form);
        Act->SetName("Act");
        Act->SetActionList(List);
        Act->SetCaption("Save");
        Act->SetHint("Saves it");
        Button = new TLogWin(Form);
        Button->SetName("Button");
        Button->SetParent(Form);
        Button->SetBounds(10, 10, 80, 25);
        Form->Show();
        wt::ProcessMessages();
    }
    // Lets the application go idle once (it then finds nothing more can arrive).
    void GoIdle() {
        wt::ProcessMessages();
        Application->HandleMessage();
    }
    TForm* Form = nullptr;
    TActionList* List = nullptr;
    TAction* Act = nullptr;
    TLogWin* Button = nullptr;
};

TEST_F(Actions, DisabledInOnUpdateDisablesItsButton) {
    bool canSave = true;
    Act->OnUpdate = [&](TObject* s) {
        gEvents.push_back("update " + static_cast<TAction*>(s)->Name());
        static_cast<TAction*>(s)->SetEnabled(canSave);
    };
    Button->SetAction(Act);
    EXPECT_EQ(Button->Caption(), "Save");
    EXPECT_EQ(Button->Hint(), "Saves it");
    GoIdle();
    EXPECT_TRUE(Button->Enabled());
    canSave = false;
    GoIdle();
    EXPECT_FALSE(Button->Enabled());
    EXPECT_FALSE(win::IsWindowEnabled(Button->Handle()));
    canSave = true;
    GoIdle();
    EXPECT_TRUE(Button->Enabled());
    EXPECT_EQ(gEvents, (Strings{"update Act", "update Act", "update Act"}));
    // A form that does not show is not updated.
    Form->Hide();
    GoIdle();
    EXPECT_EQ(gEvents.size(), 3u);
}

TEST_F(Actions, ControlFollowsWhatItStillShares) {
    Button->SetAction(Act);
    Act->SetCaption("Save all");
    Act->SetVisible(false);
    EXPECT_EQ(Button->Caption(), "Save all");
    EXPECT_FALSE(Button->Visible());
    // Hidden controls are updated too, so that an action can show its control again.
    Act->OnUpdate = [](TObject* s) { static_cast<TAction*>(s)->SetVisible(true); };
    GoIdle();
    EXPECT_TRUE(Button->Visible());
    // A caption of the control's own stops the caption following; the rest still follows.
    Button->SetCaption("Mine");
    Act->SetCaption("Save as");
    Act->SetEnabled(false);
    Act->SetHint("Saves elsewhere");
    EXPECT_EQ(Button->Caption(), "Mine");
    EXPECT_FALSE(Button->Enabled());
    EXPECT_EQ(Button->Hint(), "Saves elsewhere");
    EXPECT_EQ(Act->ClientCount(), 1);
    Button->SetAction(nullptr);
    EXPECT_EQ(Act->ClientCount(), 0);
    EXPECT_EQ(Button->Action(), nullptr);
}

TEST_F(Actions, LinkingTakesTheActionsValues) {
    Button->SetCaption("Own");
    auto* a = new TAction(Form);
    a->SetCaption("Theirs");
    a->SetEnabled(false);
    Button->SetAction(a);
    EXPECT_EQ(Button->Caption(), "Theirs");
    EXPECT_FALSE(Button->Enabled());
}

TEST_F(Actions, ClickRunsTheAction) {
    TComponent* by = nullptr;
    Act->OnExecute = [&](TObject* s) {
        by = static_cast<TAction*>(s)->ActionComponent();
        gEvents.push_back("execute");
    };
    Button->SetAction(Act);
    TPoint c = Centre(Button);
    wt::Click(c.X, c.Y);
    wt::ProcessMessages();
    EXPECT_EQ(by, Button);
    EXPECT_EQ(Act->ActionComponent(), nullptr);
    // A disabled action does nothing; an OnClick of the control's own comes first.
    Act->SetEnabled(false);
    Button->Click();
    Act->SetEnabled(true);
    Button->OnClick = [](TObject*) { gEvents.push_back("own click"); };
    wt::AdvanceTime(1000); // not a double click
    wt::Click(c.X, c.Y);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"execute", "own click"}));
}

TEST_F(Actions, ListHandlersComeFirst) {
    struct TCase {
        bool ListHandles;
        Strings Expected;
    } cases[] = {
        {true, {"list execute Act", "list update Act"}},
        {false, {"list execute Act", "execute", "list update Act", "update"}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.ListHandles);
        gEvents.clear();
        bool handles = k.ListHandles;
        // Execute updates first: the update the list sees then is not counted here.
        List->OnExecute = [&](TBasicAction* a, bool& h) {
            gEvents.push_back("list execute " + a->Name());
            h = handles;
        };
        Act->OnExecute = [](TObject*) { gEvents.push_back("execute"); };
        List->OnUpdate = nullptr;
        Act->OnUpdate = nullptr;
        EXPECT_EQ(Act->Execute(), true);
        List->OnUpdate = [&](TBasicAction* a, bool& h) {
            gEvents.push_back("list update " + a->Name());
            h = handles;
        };
        Act->OnUpdate = [](TObject*) { gEvents.push_back("update"); };
        Act->Update();
        EXPECT_EQ(gEvents, k.Expected);
    }
}

TEST_F(Actions, AutoCheckAndGroups) {
    auto* b = new TAction(Form);
    b->SetActionList(List);
    for (TAction* a : {Act, b}) {
        a->SetAutoCheck(true);
        a->SetGroupIndex(1);
    }
    Act->Execute();
    EXPECT_TRUE(Act->Checked());
    b->Execute();
    EXPECT_TRUE(b->Checked());
    EXPECT_FALSE(Act->Checked());
    b->Execute(); // within a group, only towards checked
    EXPECT_TRUE(b->Checked());
    b->SetGroupIndex(0);
    b->Execute();
    EXPECT_FALSE(b->Checked());
}

TEST_F(Actions, DestroyedInEitherOrder) {
    Button->SetAction(Act);
    auto* other = new TLogWin(Form);
    other->SetParent(Form);
    other->SetAction(Act);
    EXPECT_EQ(Act->ClientCount(), 2);
    delete other;
    EXPECT_EQ(Act->ClientCount(), 1);
    // The action goes first: its client lets go and a click does nothing.
    delete Act;
    Act = nullptr;
    EXPECT_EQ(Button->Action(), nullptr);
    EXPECT_EQ(Button->ActionLink(), nullptr);
    Button->Click();
    GoIdle();
    // An action list deletes its actions, and their clients let go.
    auto* a = new TAction(Form);
    a->SetActionList(List);
    Button->SetAction(a);
    EXPECT_EQ(List->ActionCount(), 1);
    delete List;
    List = nullptr;
    EXPECT_EQ(Button->Action(), nullptr);
    GoIdle();
    // A list newer than its actions goes first when their owner goes, taking them along.
    auto* late = new TAction(Form);
    auto* newer = new TActionList(Form);
    late->SetActionList(newer);
    Button->SetAction(late);
    gEvents.clear();
    delete Form;
    EXPECT_EQ(gEvents, Strings{"delete Button"});
}

TEST_F(Actions, ActionDeletedByItsOwnExecute) {
    Button->SetAction(Act);
    Act->OnExecute = [&](TObject*) {
        delete Act;
        Act = nullptr;
    };
    Button->Click();
    EXPECT_EQ(Button->Action(), nullptr);
}

TEST_F(Actions, ImagesClearedWhenTheirListGoes) {
    auto* images = new TImageList(Form);
    List->SetImages(images);
    EXPECT_EQ(List->Images(), images);
    delete images;
    EXPECT_EQ(List->Images(), nullptr);
}

TEST_F(Actions, ActionListInTheTextForm) {
    auto* root = new TForm(nullptr);
    FForms.emplace_back(root);
    root->SetName("Root");
    auto* list = new TActionList(root);
    list->SetName("List");
    auto* images = new TImageList(root);
    images->SetName("Images");
    list->SetImages(images);
    auto* a = new TAction(root);
    a->SetName("SaveAct");
    a->SetActionList(list);
    a->SetCaption("Save");
    a->SetShortCut(0x4053); // Ctrl+S
    a->SetImageIndex(3);
    a->SetCategory("File");
    std::string text = WriteComponentToText(root);
    EXPECT_NE(text.find("object SaveAct: TAction"), std::string::npos) << text;
    auto* copy = new TForm(nullptr);
    FForms.emplace_back(copy);
    ReadComponentFromText(text, copy);
    auto* read = dynamic_cast<TActionList*>(copy->FindComponent("List"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Images(), copy->FindComponent("Images"));
    ASSERT_EQ(read->ActionCount(), 1);
    auto* b = dynamic_cast<TAction*>(read->Actions(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), "Save");
    EXPECT_EQ(b->ShortCut(), 0x4053);
    EXPECT_EQ(b->ImageIndex(), 3);
    EXPECT_EQ(b->Category(), "File");
    // A control names its action, and follows it once read.
    auto* ctl = new TCustomControl(root);
    ctl->SetName("Ctl");
    ctl->SetParent(root);
    ctl->SetAction(a);
    text = WriteComponentToText(root);
    EXPECT_NE(text.find("Action = SaveAct"), std::string::npos) << text;
    auto* third = new TForm(nullptr);
    FForms.emplace_back(third);
    ReadComponentFromText(text, third);
    auto* ctl2 = dynamic_cast<TControl*>(third->FindComponent("Ctl"));
    ASSERT_NE(ctl2, nullptr);
    EXPECT_EQ(ctl2->Action(), third->FindComponent("SaveAct"));
    EXPECT_EQ(ctl2->Caption(), "Save");
    static_cast<TAction*>(third->FindComponent("SaveAct"))->SetCaption("Store");
    EXPECT_EQ(ctl2->Caption(), "Store");
}

} // namespace
