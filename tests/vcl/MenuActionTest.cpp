// Menu items linked to actions: the item follows the action's caption and state while it shows
// the action's values, choosing it runs the action, OnUpdate at idle reaches the items of the
// form's menu bar (and of a popup menu as it shows), links let go when either side dies first,
// and the link travels in form files.
#include "VclTestUtil.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Streaming.h"

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;

namespace {

class MenuActions : public TVclTest {
protected:
    // A form with a menu bar "&File" (Save, linked to Act) and a button linked to Act.
    void SetUp() override {
        TVclTest::SetUp();
        Form = MakeForm();
        List = new TActionList(Form);
        Act = new TAction(Form);
        Act->SetName("Act");
        Act->SetActionList(List);
        Act->SetCaption("&Save");
        Act->SetHint("Saves it");
        Act->SetShortCut(ShortCut('S', {TShiftStateFlag::ssCtrl}));
        Act->OnExecute = [](TObject*) { gEvents.push_back("execute Act"); };
        Button = new TLogWin(Form);
        Button->SetName("Button");
        Button->SetParent(Form);
        Button->SetBounds(10, 10, 80, 25);
        Main = new TMainMenu(Form);
        File = new TMenuItem(Form);
        File->SetCaption("&File");
        Main->Items()->Add(File);
        Save = new TMenuItem(Form);
        Save->SetName("Save1");
        File->Add(Save);
        Form->SetMenu(Main);
        Form->Show();
        wt::ProcessMessages();
    }
    // Lets the application go idle once (it then finds nothing more can arrive).
    void GoIdle() {
        wt::ProcessMessages();
        Application->HandleMessage();
    }
    // Alt, Down (File opens), Enter (its first item is chosen).
    void ChooseSave() {
        wt::Key(win::VK_MENU);
        wt::Key(win::VK_DOWN);
        wt::Key(win::VK_RETURN);
        wt::ProcessMessages();
    }
    UINT SaveState() { return win::GetMenuState(File->Handle(), 0, win::MF_BYPOSITION); }

    TForm* Form = nullptr;
    TActionList* List = nullptr;
    TAction* Act = nullptr;
    TLogWin* Button = nullptr;
    TMainMenu* Main = nullptr;
    TMenuItem *File = nullptr, *Save = nullptr;
};

TEST_F(MenuActions, AnActionDisabledInOnUpdateDisablesItsMenuItemAndButton) {
    bool canSave = true;
    Act->OnUpdate = [&](TObject* s) { static_cast<TAction*>(s)->SetEnabled(canSave); };
    Save->SetAction(Act);
    Button->SetAction(Act);
    EXPECT_EQ(Save->Caption(), "&Save");
    ASSERT_NE(File->Handle(), nullptr);
    char buf[32];
    win::GetMenuString(File->Handle(), 0, buf, sizeof buf, win::MF_BYPOSITION);
    EXPECT_STREQ(buf, "&Save\tCtrl+S");
    GoIdle();
    EXPECT_TRUE(Save->Enabled());
    ChooseSave();
    EXPECT_EQ(gEvents, (Strings{"execute Act"}));

    gEvents.clear();
    canSave = false;
    GoIdle();
    EXPECT_FALSE(Save->Enabled());
    EXPECT_FALSE(Button->Enabled());
    EXPECT_FALSE(win::IsWindowEnabled(Button->Handle()));
    win::MENUITEMINFO mi;
    mi.fMask = win::MIIM_STATE;
    ASSERT_TRUE(win::GetMenuItemInfo(File->Handle(), 0, true, &mi));
    EXPECT_EQ(mi.fState & win::MFS_DISABLED, win::MFS_DISABLED);
    EXPECT_EQ(SaveState() & win::MF_GRAYED, win::MF_GRAYED);
    // Choosing the item, or its shortcut, does nothing.
    ChooseSave();
    wt::KeyDown(win::VK_CONTROL);
    wt::Key('S');
    wt::KeyUp(win::VK_CONTROL);
    wt::ProcessMessages();
    EXPECT_TRUE(gEvents.empty());

    canSave = true;
    GoIdle();
    EXPECT_EQ(SaveState() & win::MF_GRAYED, 0u);
    EXPECT_TRUE(Button->Enabled());

    // Without the button the menu bar's item alone still brings its action's update at idle.
    Button->SetAction(nullptr);
    canSave = false;
    GoIdle();
    EXPECT_FALSE(Save->Enabled());
}

// Each value the item still shares with the action follows it; an item given a value of its
// own keeps it.
TEST_F(MenuActions, ItemFollowsWhatItStillShares) {
    Save->SetAction(Act);
    Act->SetCaption("Sa&ve all");
    Act->SetHint("Saves all");
    Act->SetImageIndex(2);
    Act->SetShortCut(ShortCut(win::VK_F1 + 1, {}));
    Act->SetChecked(true);
    EXPECT_EQ(Save->Caption(), "Sa&ve all");
    EXPECT_EQ(Save->Hint(), "Saves all");
    EXPECT_EQ(Save->ImageIndex(), 2);
    EXPECT_EQ(Save->ShortCut(), ShortCut(win::VK_F1 + 1, {}));
    EXPECT_TRUE(Save->Checked());
    EXPECT_EQ(SaveState() & win::MF_CHECKED, win::MF_CHECKED);
    Act->SetVisible(false);
    EXPECT_FALSE(Save->Visible());
    EXPECT_EQ(File->Handle(), nullptr); // its only item hidden: no submenu
    Act->SetVisible(true);

    Save->SetCaption("Mine");
    Save->SetHint("My hint");
    Act->SetCaption("Theirs");
    Act->SetHint("Their hint");
    Act->SetEnabled(false);
    EXPECT_EQ(Save->Caption(), "Mine");
    EXPECT_EQ(Save->Hint(), "My hint");
    EXPECT_FALSE(Save->Enabled());
}

TEST_F(MenuActions, GroupsShowAsRadioItemsAndChoosingChecks) {
    auto* b = new TAction(Form);
    b->SetActionList(List);
    b->SetCaption("Other");
    for (TAction* a : {Act, b}) {
        a->SetGroupIndex(1);
        a->SetAutoCheck(true);
    }
    auto* other = new TMenuItem(Form);
    File->Add(other);
    Save->SetAction(Act);
    other->SetAction(b);
    EXPECT_TRUE(Save->RadioItem());
    EXPECT_EQ(other->GroupIndex(), 1);
    // Choosing Save checks its action, which checks the item (once: the item does not toggle
    // itself as well), and unchecks the other.
    ChooseSave();
    EXPECT_TRUE(Act->Checked());
    EXPECT_TRUE(Save->Checked());
    b->SetChecked(true);
    EXPECT_FALSE(Act->Checked());
    EXPECT_FALSE(Save->Checked());
    EXPECT_TRUE(other->Checked());
    win::MENUITEMINFO mi;
    mi.fMask = win::MIIM_FTYPE | win::MIIM_STATE;
    ASSERT_TRUE(win::GetMenuItemInfo(File->Handle(), 1, true, &mi));
    EXPECT_EQ(mi.fType & win::MFT_RADIOCHECK, win::MFT_RADIOCHECK);
    EXPECT_EQ(mi.fState & win::MFS_CHECKED, win::MFS_CHECKED);
}

TEST_F(MenuActions, AnItemsOwnOnClickRunsInsteadOfItsAction) {
    Save->SetAction(Act);
    Save->OnClick = [](TObject*) { gEvents.push_back("Save1 click"); };
    ChooseSave();
    EXPECT_EQ(gEvents, (Strings{"Save1 click"}));
    gEvents.clear();
    Save->OnClick = nullptr;
    Save->Click();
    EXPECT_EQ(gEvents, (Strings{"execute Act"}));
    EXPECT_EQ(Act->ActionComponent(), nullptr); // only while it runs
}

TEST_F(MenuActions, PopupItemsAreUpdatedBeforeTheyShow) {
    auto* popup = new TPopupMenu(Form);
    auto* copy = new TMenuItem(Form);
    popup->Items()->Add(copy);
    copy->SetAction(Act);
    Act->OnUpdate = [](TObject* s) {
        gEvents.push_back("update");
        static_cast<TAction*>(s)->SetEnabled(false);
    };
    Form->SetPopupMenu(popup);
    gfx::TPoint c = Form->ClientToScreen({200, 150});
    // The popup shows its item disabled: Enter in it chooses nothing.
    wt::Click(c.X, c.Y, 1);
    wt::Key(win::VK_DOWN);
    wt::Key(win::VK_RETURN);
    wt::ProcessMessages();
    EXPECT_FALSE(copy->Enabled());
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "execute Act"), 0);
    EXPECT_GE(std::count(gEvents.begin(), gEvents.end(), "update"), 1);
}

// Either side may go first: the other lets go of it (ASan watches the links).
TEST_F(MenuActions, DestroyedInEitherOrder) {
    Save->SetAction(Act);
    Button->SetAction(Act);
    delete Act;
    EXPECT_EQ(Save->Action(), nullptr);
    EXPECT_EQ(Save->ActionLink(), nullptr);
    GoIdle();
    Save->Click(); // nothing to run, nothing to crash

    auto* a = new TAction(Form);
    a->OnUpdate = [](TObject*) { gEvents.push_back("update"); };
    Save->SetAction(a);
    EXPECT_EQ(a->ClientCount(), 1);
    delete Save;
    EXPECT_EQ(a->ClientCount(), 0);
    GoIdle();
    EXPECT_TRUE(gEvents.empty());

    // A whole menu with linked items goes before its action, and an action list before them.
    auto* item = new TMenuItem(Form);
    File->Add(item);
    item->SetAction(a);
    delete Main;
    EXPECT_EQ(a->ClientCount(), 0);
    auto* popup = new TPopupMenu(Form);
    auto* late = new TMenuItem(Form);
    popup->Items()->Add(late);
    auto* b = new TAction(Form);
    b->SetActionList(List);
    late->SetAction(b);
    delete List; // deletes b
    EXPECT_EQ(late->Action(), nullptr);
    delete Form;
}

TEST_F(MenuActions, TheItemsActionTravelsInFormFiles) {
    auto* root = new TForm(nullptr);
    FForms.emplace_back(root);
    root->SetName("Root");
    auto* list = new TActionList(root);
    list->SetName("List");
    auto* a = new TAction(root);
    a->SetName("SaveAct");
    a->SetActionList(list);
    a->SetCaption("Save");
    auto* menu = new TMainMenu(root);
    menu->SetName("Menu");
    auto* item = new TMenuItem(root);
    item->SetName("SaveItem");
    menu->Items()->Add(item);
    item->SetAction(a);
    std::string text = WriteComponentToText(root);
    EXPECT_NE(text.find("Action = SaveAct"), std::string::npos) << text;
    auto* copy = new TForm(nullptr);
    FForms.emplace_back(copy);
    ReadComponentFromText(text, copy);
    auto* read = dynamic_cast<TMenuItem*>(copy->FindComponent("SaveItem"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Action(), copy->FindComponent("SaveAct"));
    EXPECT_EQ(read->Caption(), "Save");
    static_cast<TAction*>(copy->FindComponent("SaveAct"))->SetCaption("Store");
    EXPECT_EQ(read->Caption(), "Store");
}

} // namespace
