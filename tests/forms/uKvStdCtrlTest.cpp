#include "forms/uKvStdCtrl.h"
#include "forms/uKvMessages.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using vcltest::gEvents;

namespace {

// The message the tests follow through the chain.
constexpr UINT kProbe = MM_SKINRESCHANGED;

// A hook that logs the probe as its name, optionally answers it without passing it on, and
// logs its own destruction.
class TLogHook : public TKvHookWindowProc {
public:
    TLogHook(TComponent* AOwner, std::string Name, bool Answer = false)
        : TKvHookWindowProc(AOwner), FLogName(std::move(Name)), FAnswer(Answer) {}
    ~TLogHook() override { gEvents.push_back("delete " + FLogName); }
    void NewWndProc(TMessage& Message) override {
        if (Message.Msg == kProbe) {
            gEvents.push_back(FLogName);
            if (FAnswer) {
                Message.Result = 42;
                return;
            }
        }
        TKvHookWindowProc::NewWndProc(Message);
    }

private:
    std::string FLogName;
    bool FAnswer;
};

// A form whose own handler logs the probe as "form" and runs OnProbe.
class TLogForm : public TForm {
public:
    explicit TLogForm(TComponent* AOwner) : TForm(AOwner) {}
    std::function<void()> OnProbe;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == kProbe) {
            gEvents.push_back("form");
            if (OnProbe) OnProbe();
        }
        TForm::WndProc(Message);
    }
};

class HookWindowProc : public vcltest::TVclTest {
protected:
    TLogForm* MakeLogForm() {
        auto* f = new TLogForm(nullptr);
        f->SetBounds(100, 100, 300, 200);
        FForms.emplace_back(f);
        return f;
    }
    // Who saw one probe sent to the form's window, in order.
    vcltest::Strings Probe(TForm* Form) {
        gEvents.clear();
        win::SendMessage(Form->Handle(), kProbe, 0, 0);
        return gEvents;
    }
};

TEST_F(HookWindowProc, EveryMessageOfTheFormReachesTheHookFirst) {
    // Log every message as the hook and as the form see it; each message the form handles
    // must have just passed through the hook.
    struct TAllHook : TKvHookWindowProc {
        using TKvHookWindowProc::TKvHookWindowProc;
        std::vector<std::pair<char, UINT>>* Log = nullptr;
        void NewWndProc(TMessage& Message) override {
            Log->push_back({'h', Message.Msg});
            TKvHookWindowProc::NewWndProc(Message);
        }
    };
    std::vector<std::pair<char, UINT>> log;
    auto* form = MakeForm();
    // The logger stands for the form's own procedure: the hook goes above it.
    form->WindowProc = [&log, own = form->WindowProc](TMessage& m) {
        log.push_back({'f', m.Msg});
        own(m);
    };
    auto* hook = new TAllHook(form);
    hook->Log = &log;
    EXPECT_EQ(hook->DestForm(), form);

    form->Show();
    form->SetBounds(50, 60, 320, 240);
    form->SetCaption("Hooked");
    win::testing::ProcessMessages();

    ASSERT_GT(log.size(), 10u);
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].first != 'f') continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(log[i - 1], std::make_pair('h', log[i].second)) << "message " << i;
    }
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& e) { return e.first == 'h'; }),
              std::count_if(log.begin(), log.end(), [](auto& e) { return e.first == 'f'; }));
}

TEST_F(HookWindowProc, AHookMayAnswerAMessageInsteadOfTheForm) {
    auto* form = MakeLogForm();
    new TLogHook(form, "A");
    new TLogHook(form, "B", /*Answer=*/true);
    gEvents.clear();
    EXPECT_EQ(win::SendMessage(form->Handle(), kProbe, 0, 0), 42);
    EXPECT_EQ(gEvents, (vcltest::Strings{"B"}));
}

// Three hooks on one form, destroyed in every order: after each destruction a message passes
// through exactly the live hooks, newest first, then the form; at the end the form has its
// own procedure back.
TEST_F(HookWindowProc, HooksDestroyedInAnyOrderLeaveTheOthersChained) {
    const std::array<std::array<int, 3>, 6> orders = {
        {{2, 1, 0}, {0, 1, 2}, {1, 0, 2}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}}};
    const std::array<std::string, 3> names = {"A", "B", "C"};
    for (const auto& order : orders) {
        SCOPED_TRACE(names[order[0]] + names[order[1]] + names[order[2]]);
        auto* form = MakeLogForm();
        const std::type_info& own = form->WindowProc.target_type();
        std::array<TLogHook*, 3> hooks{};
        for (int i = 0; i < 3; ++i)
            hooks[i] = new TLogHook(form, names[i]);
        EXPECT_EQ(Probe(form), (vcltest::Strings{"C", "B", "A", "form"}));

        std::array<bool, 3> live = {true, true, true};
        for (int k : order) {
            delete hooks[k];
            live[k] = false;
            vcltest::Strings expected;
            for (int i = 2; i >= 0; --i)
                if (live[i]) expected.push_back(names[i]);
            expected.push_back("form");
            EXPECT_EQ(Probe(form), expected) << "after deleting " << names[k];
        }
        EXPECT_EQ(form->WindowProc.target_type(), own);
        delete form;
    }
}

TEST_F(HookWindowProc, AnEarlierHookGoesEvenBehindAProcedureOfOtherCode) {
    // Other code may replace the form's procedure between two hooks and restore it blindly
    // later; the destroyed hook must never be reached again.
    auto* form = MakeLogForm();
    auto* a = new TLogHook(form, "A");
    TWndMethod saved = form->WindowProc;
    form->WindowProc = [saved](TMessage& m) {
        if (m.Msg == kProbe) gEvents.push_back("other");
        saved(m);
    };
    auto* b = new TLogHook(form, "B");
    EXPECT_EQ(Probe(form), (vcltest::Strings{"B", "other", "A", "form"}));

    delete a;
    EXPECT_EQ(Probe(form), (vcltest::Strings{"B", "other", "form"}));
    delete b;
    EXPECT_EQ(Probe(form), (vcltest::Strings{"other", "form"}));
    form->WindowProc = saved; // the other code restores what it found: A's procedure
    EXPECT_EQ(Probe(form), (vcltest::Strings{"form"}));
}

TEST_F(HookWindowProc, AHookDestroyedWhileAMessagePassesThroughIt) {
    auto* form = MakeLogForm();
    auto* a = new TLogHook(form, "A");
    new TLogHook(form, "B");
    form->OnProbe = [&a] {
        delete a;
        a = nullptr;
    };
    EXPECT_EQ(Probe(form), (vcltest::Strings{"B", "A", "form", "delete A"}));
    form->OnProbe = nullptr;
    EXPECT_EQ(Probe(form), (vcltest::Strings{"B", "form"}));
}

TEST_F(HookWindowProc, TheFormFreesItsHooksNewestFirst) {
    auto* form = MakeLogForm();
    new TLogHook(form, "A");
    new TLogHook(form, "B");
    gEvents.clear();
    delete form;
    EXPECT_EQ(gEvents, (vcltest::Strings{"delete B", "delete A"}));
}

TEST_F(HookWindowProc, NothingIsHookedOutsideARunningForm) {
    struct Case {
        const char* what;
        std::function<TComponent*()> owner;
    };
    const Case cases[] = {
        {"a windowed control", [] { return new vcltest::TLogWin(nullptr); }},
        {"a plain component", [] { return new TComponent(nullptr); }},
        {"no owner", []() -> TComponent* { return nullptr; }},
        {"a form being designed",
         [this] {
             TForm* f = MakeLogForm();
             f->SetDesigning(true);
             return f;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TComponent* owner = c.owner();
        auto* control = dynamic_cast<TControl*>(owner);
        const std::type_info* own = control ? &control->WindowProc.target_type() : nullptr;
        auto* hook = new TLogHook(owner, "H");
        EXPECT_EQ(hook->DestForm(), nullptr);
        if (control) {
            EXPECT_EQ(control->WindowProc.target_type(), *own);
        }
        gEvents.clear();
        TMessage m{kProbe, 0, 0, 0};
        hook->NewWndProc(m); // nothing to forward to
        EXPECT_EQ(gEvents, (vcltest::Strings{"H"}));
        if (auto* form = dynamic_cast<TLogForm*>(owner)) {
            EXPECT_EQ(Probe(form), (vcltest::Strings{"form"}));
        }
        delete hook;
        if (!dynamic_cast<TForm*>(owner)) delete owner;
    }
}

TEST_F(HookWindowProc, AHookUnhooksEvenWhenItsFormWasLaterPutIntoDesignMode) {
    auto* form = MakeLogForm();
    auto* hook = new TLogHook(form, "H");
    form->SetDesigning(true);
    delete hook;
    form->SetDesigning(false);
    EXPECT_EQ(Probe(form), (vcltest::Strings{"form"}));
}

} // namespace
