#include "forms/uVaDiroHelper.h"
#include "forms/uKvMessages.h"
#include "forms/uKvStdCtrl.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using vcltest::gEvents;

namespace {

// The registry never looks into a skin component: distinct addresses stand in for them.
char gSkinObjects[4];
TVaDiroForm* Skin(int N) {
    return reinterpret_cast<TVaDiroForm*>(&gSkinObjects[N]);
}

// A skin component as the skinned form is one: it registers its form when made and takes its
// own entry out when freed; it logs the skin-change message as its name.
class TRegisteredSkin : public TKvHookWindowProc {
public:
    TRegisteredSkin(TForm* AOwner, std::string Name)
        : TKvHookWindowProc(AOwner), FLogName(std::move(Name)) {
        TKvFormSkinHelperObj()->Add(DestForm(), Identity());
    }
    ~TRegisteredSkin() override { TKvFormSkinHelperObj()->Remove(DestForm(), Identity()); }
    void NewWndProc(TMessage& Message) override {
        if (Message.Msg == MM_SKINRESCHANGED) {
            gEvents.push_back(FLogName);
            if (OnSkinChanged) OnSkinChanged();
        }
        TKvHookWindowProc::NewWndProc(Message);
    }
    std::function<void()> OnSkinChanged;

private:
    TVaDiroForm* Identity() { return reinterpret_cast<TVaDiroForm*>(this); }
    std::string FLogName;
};

class Registries : public vcltest::TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        ASSERT_EQ(Forms()->Count(), 0);
        ASSERT_EQ(Controls()->Count(), 0);
    }
    void TearDown() override {
        while (Forms()->Count() > 0)
            Forms()->Remove(Forms()->Items(0)->Form);
        while (Controls()->Count() > 0)
            Controls()->Remove(Controls()->Items(0));
        TVclTest::TearDown();
    }
    static TKvFormSkinHelper* Forms() { return TKvFormSkinHelperObj(); }
    static TKvWinControlHelper* Controls() { return TKvWinControlHelperObj(); }
    // The skin components of the entries, in order.
    static std::vector<TVaDiroForm*> Skins() {
        std::vector<TVaDiroForm*> r;
        for (int i = 0; i < Forms()->Count(); ++i)
            r.push_back(Forms()->Items(i)->VaDiroObj);
        return r;
    }
};

TEST_F(Registries, TheSameFormTwice) {
    TForm* f = MakeForm();
    TForm* g = MakeForm();
    Forms()->Add(f, Skin(0));
    Forms()->Add(g, Skin(1));
    Forms()->Add(f, Skin(2));
    EXPECT_EQ(Forms()->IndexOf(f), 0);
    EXPECT_EQ(Forms()->IndexOf(g), 1);
    EXPECT_EQ(Forms()->Get(f)->VaDiroObj, Skin(0));
    Forms()->Remove(f);
    EXPECT_EQ(Skins(), (std::vector{Skin(1), Skin(2)}));
    EXPECT_EQ(Forms()->IndexOf(f), 1);
    EXPECT_EQ(Forms()->Get(f)->VaDiroObj, Skin(2));
}

// A skin component takes out its own entry, whichever entry of its form (or, at design time,
// of no form) comes first.
TEST_F(Registries, RemovingTheEntryOfOneSkinComponent) {
    TForm* f = MakeForm();
    struct Entry {
        TForm* form;
        int skin;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        Entry remove;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"the later of two on a form", {{f, 0}, {f, 1}}, {f, 1}, {0}},
        {"the earlier of two on a form", {{f, 0}, {f, 1}}, {f, 0}, {1}},
        {"the later of two at design time", {{nullptr, 0}, {nullptr, 1}}, {nullptr, 1}, {0}},
        {"one not registered", {{f, 0}, {nullptr, 1}}, {f, 1}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : c.entries)
            Forms()->Add(e.form, Skin(e.skin));
        Forms()->Remove(c.remove.form, Skin(c.remove.skin));
        std::vector<TVaDiroForm*> left;
        for (int s : c.left)
            left.push_back(Skin(s));
        EXPECT_EQ(Skins(), left);
        while (Forms()->Count() > 0)
            Forms()->Remove(Forms()->Items(0)->Form);
    }
}

TEST_F(Registries, ADesignTimeEntryHasNoForm) {
    TForm* f = MakeForm();
    Forms()->Add(f, Skin(0));
    Forms()->Add(nullptr, Skin(1));
    ASSERT_NE(Forms()->Get(nullptr), nullptr);
    EXPECT_EQ(Forms()->Get(nullptr)->VaDiroObj, Skin(1));
    EXPECT_EQ(Forms()->IndexOf(nullptr), 1);
    Forms()->Remove(nullptr);
    EXPECT_EQ(Skins(), (std::vector{Skin(0)}));
}

TEST_F(Registries, AFormNotRegistered) {
    TForm* f = MakeForm();
    TForm* g = MakeForm();
    Forms()->Add(f, Skin(0));
    EXPECT_EQ(Forms()->IndexOf(g), -1);
    EXPECT_EQ(Forms()->Get(g), nullptr);
    EXPECT_EQ(Forms()->Get(nullptr), nullptr);
    Forms()->Remove(g);
    Forms()->Remove(nullptr);
    EXPECT_EQ(Forms()->Count(), 1);
    EXPECT_THROW(Forms()->Items(1), EListError);
    EXPECT_THROW(Forms()->Items(-1), EListError);
}

TEST_F(Registries, ADestroyedFormLeavesTheRegistry) {
    // Registered without a skin component that would take the entry out.
    TForm* f = MakeForm();
    TForm* g = MakeForm();
    Forms()->Add(f, Skin(0));
    Forms()->Add(g, Skin(1));
    Forms()->Add(f, Skin(2));
    auto walk = Forms()->Snapshot();
    delete f;
    EXPECT_EQ(Skins(), (std::vector{Skin(1)}));
    ASSERT_EQ(walk.size(), 3u);
    EXPECT_TRUE(walk[0].expired());
    EXPECT_FALSE(walk[1].expired());
    EXPECT_TRUE(walk[2].expired());
}

// The skin-change broadcast walks the forms from the last registered to the first, letting
// messages run before each send. A form closed meanwhile (here by the handler of another
// form) is skipped, never sent to.
TEST_F(Registries, AWalkThatRunsMessagesSkipsAFormClosedMeanwhile) {
    std::vector<TComponentRef<TForm>> forms;
    std::vector<TRegisteredSkin*> skins;
    for (int i = 0; i < 4; ++i) {
        TForm* f = MakeForm(100 + 10 * i, 100);
        f->Show();
        forms.emplace_back(f);
        skins.push_back(new TRegisteredSkin(f, "F" + std::to_string(i)));
    }
    forms[1]->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
    forms[2]->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
    // F3 closes F1 (a form further down the walk), F2 closes itself.
    skins[3]->OnSkinChanged = [&] { forms[1]->Close(); };
    skins[2]->OnSkinChanged = [&] { forms[2]->Close(); };
    win::testing::ProcessMessages();
    gEvents.clear();

    auto walk = Forms()->Snapshot();
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
        Application->ProcessMessages();
        if (auto entry = it->lock())
            win::SendMessage(entry->Form->Handle(), MM_SKINRESCHANGED, 0, 0);
    }
    Application->ProcessMessages();

    EXPECT_EQ(gEvents, (vcltest::Strings{"F3", "F2", "F0"}));
    EXPECT_EQ(forms[1].Get(), nullptr);
    EXPECT_EQ(forms[2].Get(), nullptr);
    EXPECT_EQ(Forms()->Count(), 2);
}

TEST_F(Registries, ControlsLeaveByFirstOccurrenceOrWhenDestroyed) {
    TForm* f = MakeForm();
    auto* a = new vcltest::TLogWin(f);
    auto* b = new vcltest::TLogWin(f);
    Controls()->Add(a);
    Controls()->Add(b);
    Controls()->Add(a);
    Controls()->Remove(a);
    ASSERT_EQ(Controls()->Count(), 2);
    EXPECT_EQ(Controls()->Items(0), b);
    EXPECT_EQ(Controls()->Items(1), a);

    auto walk = Controls()->Snapshot();
    delete b; // without taking itself out
    ASSERT_EQ(Controls()->Count(), 1);
    EXPECT_EQ(Controls()->Items(0), a);
    EXPECT_EQ(walk[0].Get(), nullptr);
    EXPECT_EQ(walk[1].Get(), a);
    Controls()->Remove(b);
    EXPECT_EQ(Controls()->IndexOf(a), 0);
    EXPECT_THROW(Controls()->Items(1), EListError);
}

TEST_F(Registries, OneOfEachPerProcess) {
    EXPECT_EQ(TKvFormSkinHelperObj(), TKvFormSkinHelperObj());
    EXPECT_EQ(TKvWinControlHelperObj(), TKvWinControlHelperObj());
}

} // namespace
