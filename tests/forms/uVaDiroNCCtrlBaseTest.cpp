// Title-bar controls: placement by edge and density, registration with a host form exactly once,
// hover and hint on the virtual clock, the position shift of a maximized paint, and the
// lifetime rules (freed directly, removed from inside its own handler, list destroyed first).
#include "forms/uVaDiroNCCtrlBase.h"
#include "core/uVaDiroIntf.h"
#include "forms/uKvMessages.h"
#include "platform/vcl/Streaming.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using namespace win;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

// A small host: lists the controls that ask, counts frame repaints and routes non-client mouse
// messages to its controls, as a skinned form does.
class THostForm : public TForm {
public:
    explicit THostForm(TComponent* AOwner) : TForm(AOwner) {}
    // Holds the controls this host accepted; references from Snapshot read null once their control
    // is freed, as the lifetime tests show.
    TKvNCCtrlList List;
    // Counts every registration request, including repeats and requests whose control is already
    // gone.
    int InsertMessages = 0; // MM_INSERTNCCTRL received
    int Inserted = 0;       // ... and accepted
    int FramePaints = 0;    // MM_NCINVALIDATE received
    // Paints the visible controls into a title-bar bitmap, in list order.
    void PaintTitle() {
        // A 30-pixel-high strip as wide as the form stands in for the title bar, so painted
        // rectangles are in window coordinates.
        gfx::TBitmap32 bar(Width(), 30);
        // The loop works on a snapshot and checks each Get for null, so a control freed since the
        // snapshot was taken is skipped rather than touched.
        for (auto& ref : List.Snapshot())
            if (auto* c = ref.Get(); c && c->Visible()) c->Paint(&bar);
    }

protected:
    void WndProc(TMessage& Message) override {
        switch (Message.Msg) {
        case MM_INSERTNCCTRL:
            ++InsertMessages;
            // InsertFromMessage refuses an id that is already listed or that names no living
            // control. Only an accepted control repaints the frame, so three requests for one
            // control give one repaint.
            if (List.InsertFromMessage(Message.WParam, this)) {
                ++Inserted;
                Perform(MM_NCINVALIDATE, 0, 0);
            }
            return;
        case MM_DESTORYNCCTRL:
            // Removal is by the id carried in WParam, together with this window's handle.
            List.RemoveFromMessage(Message.WParam, Handle());
            return;
        case MM_NCINVALIDATE:
            ++FramePaints;
            return;
        case WM_NCMOUSEMOVE: {
            // Default processing runs first, then every listed control gets the screen point from
            // LParam and decides enter or leave by its own rectangle.
            TForm::WndProc(Message);
            win::POINT p{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
            for (auto& ref : List.Snapshot())
                if (auto* c = ref.Get()) c->NCMouseMove(p);
            return;
        }
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
            // Only the first visible control in list order whose CursorEnter is set gets the
            // button; the return keeps any later control from seeing the same press.
            for (auto& ref : List.Snapshot()) {
                auto* c = ref.Get();
                if (!c || !c->Visible() || !c->CursorEnter()) continue;
                if (Message.Msg == WM_NCLBUTTONDOWN)
                    c->LMouseDown();
                else
                    c->LMouseUp();
                return;
            }
            // No hovered control took the button, so the message falls through to default
            // title-bar handling.
            break;
        }
        TForm::WndProc(Message);
    }
};

// A form with no host: it only counts the registrations it ignores.
class TPlainForm : public TForm {
public:
    explicit TPlainForm(TComponent* AOwner) : TForm(AOwner) {}
    int InsertMessages = 0;

protected:
    void WndProc(TMessage& Message) override {
        // The request is only counted and then passed on; nothing accepts it, so the control stays
        // unhooked and keeps asking.
        if (Message.Msg == MM_INSERTNCCTRL) ++InsertMessages;
        TForm::WndProc(Message);
    }
};

// A control that logs its events and its destruction under its name, and what its paint saw.
class TLogCtrl : public TVaDiroNCCtrlBase {
public:
    explicit TLogCtrl(TComponent* AOwner, const std::string& AName = "Ctrl")
        : TVaDiroNCCtrlBase(AOwner) {
        // The name is set before the handlers are installed, and every log line carries it, so
        // tests with several controls can tell them apart.
        SetName(AName);
        OnMouseEnter = [this](TObject*) { gEvents.push_back(Name() + " enter"); };
        OnMouseLeave = [this](TObject*) { gEvents.push_back(Name() + " leave"); };
    }
    // The destructor log is how the lifetime tests see exactly when, and how often, a control is
    // freed.
    ~TLogCtrl() override { gEvents.push_back("delete " + Name()); }
    void DoTimer() override {
        // Ticks shows whether the housekeeping timer is running at all; the base DoTimer still
        // runs, so the registration and hover behaviour stays the same.
        ++Ticks;
        TVaDiroNCCtrlBase::DoTimer();
    }
    int Ticks = 0;
    void Paint(gfx::TBitmap32* Canvas) override {
        TVaDiroNCCtrlBase::Paint(Canvas);
        // Taken after the base paint, so it records the rectangle the paint really used, including
        // any shift made while the form is maximized.
        PaintedRect = GetRect();
    }
    gfx::TRect PaintedRect;
};

class NCCtrlBase : public vcltest::TVclTest {
protected:
    void TearDown() override {
        // The high-density mode and the hooked-cursor flag are global, so each is reset here to
        // keep one test's setting out of the next.
        gActiveHighDPI = false;
        gHookedCursor = false;
        vcltest::TVclTest::TearDown();
    }
    // A shown host at (100, 100), 400 by 300: its caption spans window rows 4 to 26.
    THostForm* MakeHost() {
        auto* f = new THostForm(nullptr);
        f->SetBounds(100, 100, 400, 300);
        f->Show();
        FForms.emplace_back(f);
        return f;
    }
    // A control in the caption at window (40, 6), 20 by 16; screen (150, 112) is inside it.
    TLogCtrl* MakeCtrl(TForm* Form, const std::string& Name = "Ctrl") {
        // With the host at (100, 100), window (40, 6) and size 20 by 16 cover screen columns 140
        // to 159 and rows 106 to 121.
        auto* c = new TLogCtrl(Form, Name);
        c->Pos()->SetXValue(40);
        c->Pos()->SetYValue(6);
        c->Pos()->SetWidth(20);
        c->Pos()->SetHeight(16);
        return c;
    }
    // 150 = 100 + 40 + 10 and 112 = 100 + 6 + 6: the middle of the control, in screen coordinates.
    static constexpr int kInX = 150, kInY = 112;
};

// --- Placement ----------------------------------------------------------------------------------

TEST_F(NCCtrlBase, PlacesFromEitherEdgeScaledToTheFormInHighDpiMode) {
    // Worked values: caRight at 96 ppi gives x = 400 - 40 = 360. At 144 ppi in high-density mode
    // the scale is 1.5, so X 40 becomes 60, right-aligned 400 - 60 = 340, Y 6 becomes 9, and the
    // width 25 displays as 37.5 rounded to 38.
    struct Case {
        TNCCtrlAlign align;
        bool highDpi;
        int ppi;
        int x, y, displayWidth;
    } cases[] = {
        {TNCCtrlAlign::caLeft, false, 96, 40, 6, 25},
        {TNCCtrlAlign::caRight, false, 96, 360, 6, 25},
        {TNCCtrlAlign::caRight, true, 144, 340, 9, 38}, // 60 scaled pixels left of 400
        {TNCCtrlAlign::caLeft, true, 144, 60, 9, 38},
        {TNCCtrlAlign::caRight, false, 144, 360, 6, 25}, // density ignored outside the mode
    };
    for (const Case& c : cases) {
        gActiveHighDPI = c.highDpi;
        TForm form(nullptr);
        form.ScaleForPPI(c.ppi);
        form.SetBounds(0, 0, 400, 300);
        // The control is owned by the stack form and goes with it at the end of each iteration.
        auto* ctrl = new TVaDiroNCCtrlBase(&form);
        ctrl->Pos()->SetAlign(c.align);
        ctrl->Pos()->SetXValue(40);
        ctrl->Pos()->SetYValue(6);
        SCOPED_TRACE(c.ppi);
        EXPECT_EQ(ctrl->Pos()->X(), c.x);
        EXPECT_EQ(ctrl->Pos()->Y(), c.y);
        EXPECT_EQ(ctrl->Pos()->DisplayWidth(), c.displayWidth);
        EXPECT_EQ(ctrl->Pos()->Width(), 25) << "stored unscaled";
        ctrl->SetClientRectOffset({2, -1});
        // The hit rectangle uses the stored 25 by 25 size shifted by the offset, not DisplayWidth:
        // caRight at 144 ppi gives (342, 8, 367, 33).
        EXPECT_EQ(ctrl->GetRect(), (gfx::TRect{c.x + 2, c.y - 1, c.x + 27, c.y + 24}));
    }
}

TEST_F(NCCtrlBase, PlacementAnnouncesOnlyRealChangesOfAlignAndOffsets) {
    TNCCtrlPos pos(nullptr);
    int changes = 0;
    pos.OnChanged = [&](TObject*) { ++changes; };
    // X 0 and caLeft announce nothing here, and neither do Width, Height or UseDefault, so the
    // count stays 0.
    pos.SetXValue(0);
    pos.SetAlign(TNCCtrlAlign::caLeft);
    pos.SetWidth(30);
    pos.SetHeight(30);
    pos.SetUseDefault(true);
    EXPECT_EQ(changes, 0);
    // Each of these is a real change of an offset or of the alignment, so each one is announced:
    // three in all.
    pos.SetXValue(5);
    pos.SetYValue(5);
    pos.SetAlign(TNCCtrlAlign::caRight);
    EXPECT_EQ(changes, 3);
    // Two Locks are released by a single UnLock. The X change made under the lock is not announced
    // when unlocking, and the next change is, so the count goes from 3 to 4.
    pos.Lock();
    pos.Lock();
    pos.SetXValue(9);
    pos.UnLock(); // not counted
    pos.SetXValue(10);
    EXPECT_EQ(changes, 4);
}

TEST_F(NCCtrlBase, SetPosCopiesThePlacementAndMakesItTheDesign) {
    THostForm* host = MakeHost();
    TLogCtrl* ctrl = MakeCtrl(host);
    TNCCtrlPos other(host);
    other.SetAlign(TNCCtrlAlign::caRight);
    other.SetXValue(70);
    other.SetYValue(3);
    other.SetWidth(12);
    // SetPos copies values into the control's own record rather than keeping the given one.
    ctrl->SetPos(&other);
    EXPECT_NE(ctrl->Pos(), &other) << "the control keeps its own record";
    // Changing the source after the copy must not reach the control's copied design.
    other.SetXValue(1);
    host->PaintTitle(); // a normal paint puts the design back: it must be the copied one
    EXPECT_EQ(ctrl->Pos()->Align(), TNCCtrlAlign::caRight);
    EXPECT_EQ(ctrl->Pos()->XValue(), 70);
    EXPECT_EQ(ctrl->Pos()->YValue(), 3);
    EXPECT_EQ(ctrl->Pos()->Width(), 12);
}

TEST_F(NCCtrlBase, MaximizedPaintShiftsOnePixelAndTheNextNormalPaintRestoresTheDesign) {
    for (TNCCtrlAlign align : {TNCCtrlAlign::caLeft, TNCCtrlAlign::caRight}) {
        THostForm* host = MakeHost();
        TLogCtrl* ctrl = MakeCtrl(host);
        ctrl->Pos()->SetAlign(align);
        // Lets the queued registration reach the host, so the control is listed and gets painted.
        wt::ProcessMessages();
        ASSERT_EQ(host->List.IndexOf(ctrl), 0);

        host->SetWindowState(TWindowState::wsMaximized);
        host->PaintTitle();
        int W = host->Width();
        // While maximized, X 40 is painted as 39 and Y 6 as 5. Right-aligned, the left edge is W -
        // 39, one pixel further right than W - 40; the 20 by 16 size is unchanged.
        int x = align == TNCCtrlAlign::caLeft ? 39 : W - 39; // one pixel left, or right
        EXPECT_EQ(ctrl->PaintedRect, (gfx::TRect{x, 5, x + 20, 21}));
        EXPECT_EQ(ctrl->Pos()->XValue(), 39);
        EXPECT_EQ(ctrl->Pos()->YValue(), 5);
        // A second maximized paint keeps 39 rather than moving on to 38.
        host->PaintTitle(); // the shift does not add up
        EXPECT_EQ(ctrl->Pos()->XValue(), 39);

        host->SetWindowState(TWindowState::wsNormal);
        host->PaintTitle();
        EXPECT_EQ(ctrl->Pos()->XValue(), 40);
        EXPECT_EQ(ctrl->Pos()->YValue(), 6);
        // After the restore the form is back to width 400, so right-aligned gives 400 - 40 = 360
        // again.
        x = align == TNCCtrlAlign::caLeft ? 40 : 400 - 40;
        EXPECT_EQ(ctrl->PaintedRect, (gfx::TRect{x, 6, x + 20, 22}));

        // A change made while maximized is the new design, and the paint does not unlock a
        // lock of the caller's.
        host->SetWindowState(TWindowState::wsMaximized);
        host->PaintTitle();
        // The X 50 set while maximized becomes the new design, so the normal paint below keeps 50
        // instead of putting back 40.
        ctrl->Pos()->SetXValue(50);
        ctrl->Pos()->Lock();
        host->SetWindowState(TWindowState::wsNormal);
        host->PaintTitle();
        EXPECT_TRUE(ctrl->Pos()->Locked());
        ctrl->Pos()->UnLock();
        EXPECT_EQ(ctrl->Pos()->XValue(), 50);
        // Each alignment gets a fresh host, so no list or window state carries over between
        // iterations.
        delete host;
    }
}

// --- Repainting and events ----------------------------------------------------------------------

TEST_F(NCCtrlBase, VisibleRepaintsTheFrameOnlyWhenItChanges) {
    THostForm* host = MakeHost();
    TLogCtrl* ctrl = MakeCtrl(host);
    wt::ProcessMessages();
    int base = host->FramePaints;
    struct Step {
        bool value;
        int paints;
    } steps[] = {{true, 0}, {false, 1}, {false, 1}, {true, 2}, {true, 2}};
    for (const Step& s : steps) {
        ctrl->SetVisible(s.value);
        EXPECT_EQ(ctrl->Visible(), s.value);
        EXPECT_EQ(host->FramePaints - base, s.paints) << s.value;
    }
}

TEST_F(NCCtrlBase, DpiChangedTellsTheFormsDensity) {
    TForm* form = MakeForm();
    form->ScaleForPPI(144);
    auto* ctrl = new TVaDiroNCCtrlBase(form);
    std::vector<int> seen;
    ctrl->OnDPIChanged = [&](TObject* Sender, int NewPPI) {
        EXPECT_EQ(Sender, ctrl);
        seen.push_back(NewPPI);
    };
    // The handler gets the control as sender and the form's 144 ppi, not the default 96.
    ctrl->DPIChanged();
    EXPECT_EQ(seen, std::vector<int>{144});
}

// --- Hover and hint -----------------------------------------------------------------------------

TEST_F(NCCtrlBase, HoverLeavesWithin100MsWhenTheCursorLeavesTheWindowDirectly) {
    THostForm* host = MakeHost();
    TLogCtrl* ctrl = MakeCtrl(host);
    wt::ProcessMessages();
    wt::MoveMouse(kInX, kInY);
    wt::ProcessMessages();
    EXPECT_TRUE(ctrl->CursorEnter());
    EXPECT_EQ(gEvents, vcltest::Strings{"Ctrl enter"});

    // Straight off the window: the form sees no non-client move that would tell the control.
    wt::MoveMouse(900, 800);
    wt::ProcessMessages();
    // With no non-client move to report the exit, the control still believes it is hovered right
    // after the move.
    EXPECT_TRUE(ctrl->CursorEnter());
    // The housekeeping timer notices the cursor is gone within 100 ms and sends exactly one leave.
    wt::AdvanceTime(100);
    EXPECT_FALSE(ctrl->CursorEnter());
    EXPECT_EQ(gEvents, (vcltest::Strings{"Ctrl enter", "Ctrl leave"}));
    wt::AdvanceTime(300);
    EXPECT_EQ(gEvents.size(), 2u) << "one leave only";
}

// The housekeeping timer runs only while it has work: until the control is listed, and while
// the cursor is inside it. An idle title bar does not wake.
TEST_F(NCCtrlBase, TheTimerSleepsWhileListedAndNotHovered) {
    THostForm* host = MakeHost();
    TLogCtrl* ctrl = MakeCtrl(host);
    wt::ProcessMessages();
    // Checked first so the idle period below starts with registration done; until then the timer
    // is still asking the host.
    ASSERT_TRUE(ctrl->Hooked());
    // Ticks from the registration phase are cleared so only idle ticks are counted.
    ctrl->Ticks = 0;
    wt::AdvanceTime(1000);
    EXPECT_EQ(ctrl->Ticks, 0) << "listed and not hovered";
    wt::MoveMouse(kInX, kInY);
    wt::ProcessMessages();
    // While hovered, the timer runs; 300 ms gives at least two ticks.
    wt::AdvanceTime(300);
    EXPECT_GE(ctrl->Ticks, 2) << "hovered";
    wt::MoveMouse(900, 800);
    wt::AdvanceTime(100);
    EXPECT_FALSE(ctrl->CursorEnter());
    const int afterLeave = ctrl->Ticks;
    wt::AdvanceTime(1000);
    EXPECT_EQ(ctrl->Ticks, afterLeave) << "asleep again after the leave";
}

TEST_F(NCCtrlBase, NonClientMovesEnterAndLeaveByTheHitRectangle) {
    THostForm* host = MakeHost();
    TLogCtrl* ctrl = MakeCtrl(host);
    // Logs CursorEnter from inside the enter handler: the recorded 1 shows the flag is already set
    // before the handler runs.
    ctrl->OnMouseEnter = [&](TObject*) {
        gEvents.push_back("enter " + std::to_string(ctrl->CursorEnter()));
    };
    wt::ProcessMessages();
    // Window column 60 is the first one outside (half-open); 59 the last inside.
    struct Step {
        int x;
        bool inside;
    } steps[] = {{159, true}, {160, false}, {140, true}, {139, false}};
    for (const Step& s : steps) {
        wt::MoveMouse(s.x, kInY);
        wt::ProcessMessages();
        EXPECT_EQ(ctrl->CursorEnter(), s.inside) << s.x;
    }
    EXPECT_EQ(gEvents, (vcltest::Strings{"enter 1", "Ctrl leave", "enter 1", "Ctrl leave"}));
}

TEST_F(NCCtrlBase, HintWindowOnlyForANonEmptyHintAtTheCursorOffset) {
    // Two cases: an empty hint must never create a window, and a non-empty one must show beside
    // the cursor.
    for (std::string hint : {"", "Close the window"}) {
        THostForm* host = MakeHost();
        TLogCtrl* ctrl = MakeCtrl(host);
        ctrl->SetHint(hint);
        wt::ProcessMessages();
        wt::MoveMouse(kInX, kInY);
        wt::ProcessMessages();
        ASSERT_TRUE(ctrl->CursorEnter());
        THintWindow* hw = ctrl->HintWindow();
        SCOPED_TRACE(hint);
        if (hint.empty()) {
            EXPECT_FALSE(hw->Active());
            EXPECT_FALSE(hw->HandleAllocated());
        } else {
            ASSERT_TRUE(hw->Active());
            ASSERT_TRUE(win::IsWindowVisible(hw->Handle()));
            int w = hw->Canvas()->TextWidth(hint), h = hw->Canvas()->TextHeight(hint);
            ASSERT_GT(w, 0);
            win::RECT r;
            win::GetWindowRect(hw->Handle(), &r);
            // The hint window sits 16 pixels right of and below the cursor, and is 8 pixels wider
            // and 2 taller than its text.
            EXPECT_EQ(r, (win::RECT{kInX + 16, kInY + 16, kInX + 16 + w + 8, kInY + 16 + h + 2}));
        }
        // Leaving hides it; so does hiding the control while the hint shows.
        wt::MoveMouse(kInX + 100, kInY);
        wt::ProcessMessages();
        EXPECT_FALSE(hw->Active());
        if (!hint.empty()) {
            wt::MoveMouse(kInX, kInY);
            wt::ProcessMessages();
            ASSERT_TRUE(hw->Active());
            // Hiding the control while its hint shows must also close the hint.
            ctrl->SetVisible(false);
            EXPECT_FALSE(hw->Active());
        }
        delete host;
    }
}

// --- Registration -------------------------------------------------------------------------------

TEST_F(NCCtrlBase, RegistersOnceThoughTheTimerPostedAgainBeforeTheHostRan) {
    THostForm* host = MakeHost();
    TLogCtrl* ctrl = MakeCtrl(host);
    // The constructor only posts a request, so nothing is listed until the host's queue runs.
    EXPECT_FALSE(ctrl->Hooked());
    // The constructor posted; two ticks post again before the host handles any.
    ctrl->DoTimer();
    ctrl->DoTimer();
    wt::ProcessMessages();
    // Three requests arrive (the constructor's and two from the timer), but only the first is
    // accepted, so there is one listed entry and one frame repaint.
    EXPECT_EQ(host->InsertMessages, 3);
    EXPECT_EQ(host->Inserted, 1);
    EXPECT_EQ(host->List.Count(), 1);
    EXPECT_TRUE(ctrl->Hooked());
    EXPECT_EQ(ctrl->ParentObject(), host);
    EXPECT_EQ(host->FramePaints, 1);
    // Once listed it stops asking.
    wt::AdvanceTime(350);
    EXPECT_EQ(host->InsertMessages, 3);
    // The id in a message maps back to the living control it came from.
    EXPECT_EQ(TVaDiroNCCtrlBase::FromMessageParam(ctrl->MessageParam()), ctrl);
}

TEST_F(NCCtrlBase, OnAFormWithoutAHostItKeepsAskingEvery100MsAndIsIgnored) {
    auto* form = new TPlainForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    FForms.emplace_back(form);
    auto* ctrl = new TVaDiroNCCtrlBase(form);
    wt::ProcessMessages();
    // The constructor's request is one; the timer adds one every 100 ms, so after 400 ms the count
    // is 1 + 4 = 5.
    EXPECT_EQ(form->InsertMessages, 1);
    wt::AdvanceTime(100);
    EXPECT_EQ(form->InsertMessages, 2);
    wt::AdvanceTime(300);
    EXPECT_EQ(form->InsertMessages, 5);
    EXPECT_FALSE(ctrl->Hooked());
}

TEST_F(NCCtrlBase, InsertAcceptsOnlyLivingUnlistedControls) {
    TForm* form = MakeForm();
    TKvNCCtrlList list;
    auto* a = new TVaDiroNCCtrlBase(form);
    // The false argument leaves the parent unset while still listing the control and hooking it.
    EXPECT_TRUE(list.InsertFromMessage(a->MessageParam(), nullptr, false));
    EXPECT_FALSE(list.InsertFromMessage(a->MessageParam(), nullptr)) << "listed already";
    EXPECT_TRUE(a->Hooked());
    EXPECT_EQ(a->ParentObject(), nullptr) << "not asked to set it";
    // A zero id and an id that no control owns are both refused.
    EXPECT_FALSE(list.InsertFromMessage(0, nullptr));
    EXPECT_FALSE(list.InsertFromMessage(a->MessageParam() + 1000, nullptr));
    // Add ignores a control already listed and a null pointer, so the count stays 1, and reading
    // index 1 throws EListError.
    list.Add(a);
    list.Add(nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_THROW(list.Items(1), EListError);
}

// --- Lifetime -----------------------------------------------------------------------------------

TEST_F(NCCtrlBase, AControlFreedDirectlyLeavesTheListAndItsQueuedRegistrationDoesNothing) {
    THostForm* host = MakeHost();
    TLogCtrl* a = MakeCtrl(host, "A");
    TLogCtrl* b = MakeCtrl(host, "B");
    wt::ProcessMessages();
    ASSERT_EQ(host->List.Count(), 2);
    auto snapshot = host->List.Snapshot();
    win::WPARAM idA = a->MessageParam();
    // Freeing the control takes it out of the list at once, turns its snapshot reference null and
    // unregisters its id.
    delete a;
    EXPECT_EQ(host->List.Count(), 1);
    EXPECT_EQ(host->List.Items(0), b);
    EXPECT_EQ(snapshot[0].Get(), nullptr);
    EXPECT_EQ(snapshot[1].Get(), b);
    EXPECT_EQ(TVaDiroNCCtrlBase::FromMessageParam(idA), nullptr);

    // Freed before its registration arrives: the message names nobody.
    TLogCtrl* c = MakeCtrl(host, "C");
    win::WPARAM idC = c->MessageParam();
    delete c;
    wt::ProcessMessages();
    EXPECT_EQ(host->InsertMessages, 3);
    EXPECT_EQ(host->Inserted, 2);
    EXPECT_EQ(host->List.Count(), 1);
    // Identities are never reused.
    TLogCtrl* d = MakeCtrl(host, "D");
    EXPECT_NE(d->MessageParam(), idA);
    EXPECT_NE(d->MessageParam(), idC);
    // Removing a control nobody lists changes nothing.
    EXPECT_FALSE(host->List.RemoveFromMessage(d->MessageParam(), host->Handle()));
    wt::ProcessMessages();
    EXPECT_EQ(TVaDiroNCCtrlBase::FromMessageParam(d->MessageParam()), d);
    EXPECT_EQ(host->List.Count(), 2);
}

TEST_F(NCCtrlBase, RemoveSelfInsideItsOwnMouseUpFreesItAfterTheHandlerReturns) {
    struct Case {
        const char* name;
        bool twiceAndPump; // asks twice and lets messages run inside the handler
    } cases[] = {{"plain", false}, {"twice and pump", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        gEvents.clear();
        THostForm* host = MakeHost();
        TLogCtrl* ctrl = MakeCtrl(host);
        ctrl->OnMouseEnter = nullptr;
        ctrl->OnMouseLeave = nullptr;
        win::WPARAM id = ctrl->MessageParam();
        // RemoveSelf takes the control out of the list at once, which the handler sees as index
        // -1. The free is deferred until the handler returns, even if RemoveSelf is asked twice
        // and messages are pumped inside the handler, so touching the control afterwards is still
        // valid.
        ctrl->OnLMouseUp = [&, twice = k.twiceAndPump](TObject* Sender) {
            auto* self = static_cast<TVaDiroNCCtrlBase*>(Sender);
            self->RemoveSelf();
            gEvents.push_back("listed " + std::to_string(host->List.IndexOf(self)));
            if (twice) {
                self->RemoveSelf();
                wt::ProcessMessages();
            }
            self->SetData(7); // still ours to touch
            gEvents.push_back("handler end");
        };
        wt::ProcessMessages();
        wt::Click(kInX, kInY);
        wt::ProcessMessages();
        // The destructor log comes after "handler end", which proves the free waited for the
        // handler.
        EXPECT_EQ(gEvents, (vcltest::Strings{"listed -1", "handler end", "delete Ctrl"}));
        EXPECT_EQ(TVaDiroNCCtrlBase::FromMessageParam(id), nullptr);
        EXPECT_EQ(host->List.Count(), 0);
        // A removed control does not ask to be listed again.
        wt::AdvanceTime(300); // no registration comes back
        EXPECT_EQ(host->List.Count(), 0);
        delete host;
    }
}

TEST_F(NCCtrlBase, ADeferredFreeFindsNothingWhenTheOwnerFreedTheControlFirst) {
    struct Case {
        const char* name;
        bool inHandler;  // RemoveSelf from its own OnLMouseUp, else from outside
        bool deleteForm; // the form goes before the deferred free, else only the control
    } cases[] = {{"form destroyed", false, true},
                 {"control destroyed", false, false},
                 {"from its handler, form destroyed", true, true},
                 {"from its handler, control destroyed", true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        gEvents.clear();
        THostForm* host = MakeHost();
        TLogCtrl* ctrl = MakeCtrl(host);
        wt::ProcessMessages();
        if (k.inHandler) {
            ctrl->OnLMouseUp = [](TObject* Sender) {
                static_cast<TVaDiroNCCtrlBase*>(Sender)->RemoveSelf();
            };
            // LMouseUp is called directly, so the handler runs without any mouse message.
            ctrl->LMouseUp();
        } else {
            ctrl->RemoveSelf();
        }
        // The control leaves the list at once, but its free is still pending.
        EXPECT_EQ(host->List.Count(), 0);
        EXPECT_EQ(gEvents, vcltest::Strings{}) << "not freed yet";
        ctrl->RemoveSelf(); // asked twice: still freed once
        // Whichever owner frees the control first, the pending free must then find nothing, so the
        // destructor runs exactly once.
        if (k.deleteForm)
            delete host;
        else
            delete ctrl;
        wt::ProcessMessages();
        EXPECT_EQ(gEvents, vcltest::Strings{"delete Ctrl"});
        if (!k.deleteForm) delete host;
    }
}

TEST_F(NCCtrlBase, AHandlerMayDestroyTheControlOutright) {
    // Each row destroys the control inside one of its events; nothing may touch it afterwards
    // (the address sanitizer watches), and it leaves the list.
    enum class TWhich { Enter, LeaveByTimer, Down, Up };
    for (TWhich which : {TWhich::Enter, TWhich::LeaveByTimer, TWhich::Down, TWhich::Up}) {
        SCOPED_TRACE(int(which));
        THostForm* host = MakeHost();
        TLogCtrl* ctrl = MakeCtrl(host);
        // Each case installs this in one event handler only; the control must already be out of
        // the list when the event is done.
        auto kill = [ctrl](TObject*) { delete ctrl; };
        switch (which) {
        case TWhich::Enter:
            ctrl->OnMouseEnter = kill;
            break;
        case TWhich::LeaveByTimer:
            ctrl->OnMouseLeave = kill;
            break;
        case TWhich::Down:
            ctrl->OnLMouseDown = kill;
            break;
        case TWhich::Up:
            ctrl->OnLMouseUp = kill;
            break;
        }
        // Cleared after setup, so the last entry must be the destructor log, not an enter or leave
        // line.
        gEvents.clear();
        wt::ProcessMessages();
        wt::MoveMouse(kInX, kInY);
        wt::ProcessMessages();
        if (which == TWhich::Down || which == TWhich::Up) {
            wt::Click(kInX, kInY);
            wt::ProcessMessages();
        }
        if (which == TWhich::LeaveByTimer) {
            // Leaving the window directly means the leave comes from the timer, inside its tick.
            wt::MoveMouse(900, 800);
            wt::AdvanceTime(100);
        }
        EXPECT_EQ(host->List.Count(), 0);
        EXPECT_EQ(gEvents.back(), "delete Ctrl");
        delete host;
    }
}

TEST_F(NCCtrlBase, DestroyedListsAndControlsLeaveNoReferenceToEachOther) {
    TForm* form = MakeForm();
    TObject skinForm, alphaForm;
    auto* a = new TVaDiroNCCtrlBase(form);
    auto* b = new TVaDiroNCCtrlBase(form);
    auto first = std::make_unique<TKvNCCtrlList>();
    auto second = std::make_unique<TKvNCCtrlList>();
    // A is listed in both lists and B only in the first; the second list sets A's parent to
    // alphaForm last.
    ASSERT_TRUE(first->InsertFromMessage(a->MessageParam(), &skinForm));
    ASSERT_TRUE(first->InsertFromMessage(b->MessageParam(), &skinForm));
    ASSERT_TRUE(second->InsertFromMessage(a->MessageParam(), &alphaForm));

    // Destroying a list clears only what is still its own: A keeps the parent set by the second
    // list and stays hooked, while B loses its parent and its hook.
    first.reset();
    EXPECT_EQ(a->ParentObject(), &alphaForm) << "set by the second list: not the first's to clear";
    EXPECT_TRUE(a->Hooked()) << "the second list still holds it";
    EXPECT_EQ(b->ParentObject(), nullptr);
    EXPECT_FALSE(b->Hooked()) << "no host lists it any more: it asks again";

    // Deleting A takes it out of the second list.
    delete a; // leaves the second list
    EXPECT_EQ(second->Count(), 0);
    second.reset();
    // B is freed after both lists are gone, with no list left to tell.
    delete b; // no list left to tell
}

// --- Streaming ----------------------------------------------------------------------------------

TEST_F(NCCtrlBase, PublishedPropertiesRoundTripAndBecomeTheDesign) {
    THostForm* host = MakeHost();
    auto* source = new TVaDiroNCCtrlBase(nullptr);
    source->SetName("Close1");
    source->SetPutSide(TSideKind::skdLeft);
    source->SetHint("Close");
    source->SetVisible(false);
    source->SetTag(3);
    source->Pos()->SetAlign(TNCCtrlAlign::caRight);
    source->Pos()->SetXValue(40);
    source->Pos()->SetYValue(6);
    // UseDefault is written even though it is False, and no About property appears in the text.
    std::string text = WriteComponentToText(source);
    delete source;
    for (const char* line :
         {"PutSide = skdLeft", "Pos.Align = caRight", "Pos.XValue = 40", "Pos.UseDefault = False",
          "Hint = 'Close'", "Visible = False", "Tag = 3"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("About"), std::string::npos) << text;

    auto* copy = new TLogCtrl(host, "Copy");
    ReadComponentFromText(text, copy);
    // Hidden after reading, so the host's paint skips it.
    host->PaintTitle(); // hidden: not painted
    // A direct paint runs in spite of Visible false; the checks below show the read placement
    // survives it as the design.
    copy->Paint(nullptr);
    EXPECT_EQ(copy->PutSide(), TSideKind::skdLeft);
    EXPECT_EQ(copy->Hint(), "Close");
    EXPECT_FALSE(copy->Visible());
    EXPECT_EQ(copy->Tag(), 3);
    EXPECT_EQ(copy->Pos()->Align(), TNCCtrlAlign::caRight);
    EXPECT_EQ(copy->Pos()->XValue(), 40) << "a paint keeps what was read";
    EXPECT_EQ(copy->Pos()->YValue(), 6);
}

} // namespace
