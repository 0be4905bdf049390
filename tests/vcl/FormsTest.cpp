// Forms (showing, modal results, close actions, deferred release, dialog keys), the
// application's loop and hooks, the screen, the timer and the paint box.
#include "VclTestUtil.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/PaintBox32.h"
#include "platform/vcl/Streaming.h"

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;

namespace {

// A push button as the library's buttons behave on a dialog: clicking sets the form's modal
// result; Enter clicks the active default button, Esc the cancel button.
class TDialogButton : public TCustomControl {
public:
    // TabStop lets the button take the focus, which the focus-change handling below relies on.
    explicit TDialogButton(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
    // Copied to the parent form on Click unless it is mrNone.
    TModalResult ModalResult = mrNone;
    // Makes the button the one Enter clicks while the focus is on a control that is not a
    // TDialogButton.
    bool Default = false;
    // Makes Escape click this button, whatever has the focus.
    bool Cancel = false;
    // The form's modal result is set before the base Click runs, so OnClick handlers already see
    // it. With no parent form or mrNone, only the base Click happens.
    void Click() override {
        if (TCustomForm* f = ParentForm(); f && ModalResult != mrNone)
            f->SetModalResult(ModalResult);
        TCustomControl::Click();
    }

protected:
    void Dispatch(TMessage& m) override {
        // Result = 1 marks the dialog key as taken, and the early return keeps it from the base
        // Dispatch. Keys this button does not take fall through to the base Dispatch.
        if (m.Msg == CM_DIALOGKEY) {
            WORD key = WORD(m.WParam);
            if ((key == win::VK_RETURN && FActive) || (key == win::VK_ESCAPE && Cancel)) {
                Click();
                m.Result = 1;
                return;
            }
        }
        // LParam carries the control that got the focus. If that control is a dialog button, only
        // that button becomes active. Otherwise each button falls back to its Default flag, so
        // with the focus in an edit, the default OK button answers Enter.
        if (m.Msg == CM_FOCUSCHANGED) {
            auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
            FActive = dynamic_cast<TDialogButton*>(sender) ? sender == this : Default;
        }
        TCustomControl::Dispatch(m);
    }

private:
    // Stays false until a CM_FOCUSCHANGED arrives, so before that Enter clicks nothing.
    bool FActive = false;
};

// Paints its buffer in one colour and counts the paints.
class TCountingBox : public TCustomPaintBox32 {
public:
    using TCustomPaintBox32::TCustomPaintBox32;
    // Counts DoPaintBuffer calls, letting tests tell a buffer repaint from a mere copy of the
    // buffer to the window.
    int Paints = 0;
    gfx::TColor32 Fill = gfx::clRed32;

protected:
    // The whole buffer is cleared to Fill before the base paint runs.
    void DoPaintBuffer() override {
        ++Paints;
        FBuffer.Clear(Fill);
        TCustomPaintBox32::DoPaintBuffer();
    }
};

class TSquareLayer : public TCustomLayer {
public:
    TSquareLayer(TCustomImage32* owner, gfx::TRect r) : TCustomLayer(owner), R(r) {}
    gfx::TRect R;
    // Paints only its rectangle R, in blue, onto the bitmap it is given.
    void Paint(gfx::TBitmap32& b) override { b.FillRectS(R, gfx::clBlue32); }
};

// Takes a fresh capture on each call, so each read sees the desktop after the latest
// ProcessMessages.
gfx::TColor32 DesktopPixel(int x, int y) {
    gfx::TBitmap32 img;
    wt::CaptureDesktop(img);
    return img.Pixel(x, y);
}

} // namespace

// --- forms ---

class Forms : public TVclTest {};

TEST_F(Forms, ShowCallsOnShowAndMakesTheWindowVisibleAndActive) {
    TForm* form = MakeForm(50, 60, 300, 200);
    form->SetCaption("Hello");
    // The handlers log in order, and the final check expects show, activate, hide.
    form->OnShow = [](TObject*) { gEvents.push_back("show"); };
    form->OnActivate = [](TObject*) { gEvents.push_back("activate"); };
    form->OnHide = [](TObject*) { gEvents.push_back("hide"); };
    // No window exists until Show needs one.
    EXPECT_FALSE(form->HandleAllocated());
    form->Show();
    EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
    EXPECT_EQ(win::GetWindowText(form->Handle()), "Hello");
    EXPECT_EQ(Screen->ActiveForm(), form);
    win::RECT r;
    win::GetWindowRect(form->Handle(), &r);
    // The window rectangle matches the 300 x 200 bounds at (50, 60) given to MakeForm.
    EXPECT_EQ(r, gfx::Bounds(50, 60, 300, 200));
    form->Hide();
    EXPECT_EQ(gEvents, (Strings{"show", "activate", "hide"}));
}

TEST_F(Forms, BorderStylesGiveTheirWindowStyles) {
    struct TCase {
        TBorderStyle Style;
        win::DWORD Has, HasNot;
    };
    // Each case needs all of its Has bits set and none of its HasNot bits. bsSizeable's HasNot of
    // 0 makes its second check always pass.
    const TCase cases[] = {
        {TBorderStyle::bsSizeable, win::WS_CAPTION | win::WS_THICKFRAME | win::WS_MAXIMIZEBOX, 0},
        {TBorderStyle::bsSingle, win::WS_CAPTION, win::WS_THICKFRAME},
        {TBorderStyle::bsDialog, win::WS_CAPTION | win::WS_POPUP, win::WS_MAXIMIZEBOX},
        {TBorderStyle::bsNone, win::WS_POPUP, win::WS_CAPTION},
    };
    for (const TCase& c : cases) {
        TForm* form = MakeForm();
        form->SetBorderStyle(c.Style);
        auto style = win::DWORD(win::GetWindowLong(form->Handle(), win::GWL_STYLE));
        EXPECT_EQ(style & c.Has, c.Has) << int(c.Style);
        EXPECT_EQ(style & c.HasNot, 0u) << int(c.Style);
    }
}

TEST_F(Forms, ScreenCenterAndWindowState) {
    TForm* form = MakeForm(0, 0, 400, 300);
    form->SetPosition(TPosition::poScreenCenter);
    form->Show();
    // This assumes a 1920 x 1080 test desktop: (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390.
    EXPECT_EQ(form->Left(), (1920 - 400) / 2);
    EXPECT_EQ(form->Top(), (1080 - 300) / 2);
    form->SetWindowState(TWindowState::wsMaximized);
    EXPECT_TRUE(win::IsZoomed(form->Handle()));
    // Restoring through WM_SYSCOMMAND brings the state back to wsNormal and the width back to 400,
    // the size the form had before it was maximized.
    win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    EXPECT_EQ(form->WindowState(), TWindowState::wsNormal);
    EXPECT_EQ(form->Width(), 400);
}

TEST_F(Forms, ShowModalReturnsTheResultAControlsClickSets) {
    TForm* form = MakeForm(100, 100, 300, 200);
    auto* ok = new TDialogButton(form);
    ok->SetBounds(10, 10, 80, 30);
    ok->SetParent(form);
    ok->ModalResult = mrOk;
    int queries = 0;
    // The first query gives ++queries = 1, which is not above 1, so it refuses. The second gives 2
    // and accepts. The first click's close is therefore turned down and the loop keeps running;
    // only the second click ends it, hence queries == 2.
    form->OnCloseQuery = [&](TObject*, bool& can) { can = ++queries > 1; }; // refuses once
    form->OnClose = [](TObject*, TCloseAction& a) {
        // The log shows which close action a modal form's close starts with; the test expects
        // caHide.
        gEvents.push_back(a == TCloseAction::caHide ? "close hide" : "close other");
    };
    // The whole gesture is queued before the modal loop starts: two clicks, far enough
    // apart not to make a double click.
    gfx::TPoint p = ok->ClientToScreen({20, 15});
    wt::Click(p.X, p.Y);
    // The second click at client x 20 + 30 = 50 still lands inside the 80-wide button.
    wt::Click(p.X + 30, p.Y);
    // ShowModal runs its own loop, and that loop takes the two clicks queued above.
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(gEvents, (Strings{"close hide"}));
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(win::IsWindowVisible(form->Handle()));
    // The fsModal flag is cleared once ShowModal returns.
    EXPECT_FALSE(form->FormState().Contains(TFormStateFlag::fsModal));
}

TEST_F(Forms, ModalFormDisablesTheOthersWhileItRuns) {
    TForm* main = MakeForm(0, 0, 200, 200);
    main->Show();
    TForm* dialog = MakeForm(300, 300, 200, 200);
    bool mainEnabledDuring = true;
    // OnShow runs inside ShowModal after the other forms are disabled, so it records main's state
    // during the modal run.
    dialog->OnShow = [&](TObject*) { mainEnabledDuring = win::IsWindowEnabled(main->Handle()); };
    EXPECT_EQ(dialog->ShowModal(), mrCancel); // no input can come: cancelled
    EXPECT_FALSE(mainEnabledDuring);
    // The other forms are enabled again once the modal loop ends.
    EXPECT_TRUE(win::IsWindowEnabled(main->Handle()));
    // ShowModal refuses a form that is already visible.
    EXPECT_THROW(main->ShowModal(), EInvalidOperation); // visible already
}

TEST_F(Forms, EscapeAndEnterReachTheCancelAndDefaultButtons) {
    struct TCase {
        int Key;
        TModalResult Expected;
    };
    for (TCase c : {TCase{win::VK_ESCAPE, mrCancel}, TCase{win::VK_RETURN, mrOk}}) {
        TForm* form = MakeForm(100, 100, 300, 200);
        auto* edit = new TLogWin(form); // has the focus: not a button
        edit->SetBounds(10, 10, 100, 20);
        edit->SetParent(form);
        auto* ok = new TDialogButton(form);
        ok->SetBounds(10, 50, 80, 30);
        ok->SetParent(form);
        ok->ModalResult = mrOk;
        ok->Default = true;
        auto* cancel = new TDialogButton(form);
        cancel->SetBounds(100, 50, 80, 30);
        cancel->SetParent(form);
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
        // With the focus in a control that is not a button, OK becomes active through its Default
        // flag. Cancel does not, so Enter reaches only OK and Escape only Cancel.
        form->SetActiveControl(edit);
        int clicks = 0;
        // Both buttons share one counter, so exactly one click per key proves the other button
        // stayed out.
        ok->OnClick = cancel->OnClick = [&](TObject*) { ++clicks; };
        // The key is queued before ShowModal, and the modal loop delivers it as a dialog key.
        wt::Key(c.Key);
        EXPECT_EQ(form->ShowModal(), c.Expected) << c.Key;
        EXPECT_EQ(clicks, 1);
        // Pumps what is left after each round before the next form is built.
        wt::ProcessMessages();
    }
}

TEST_F(Forms, FormKeyPreviewCanTakeADialogKey) {
    TForm* form = MakeForm();
    auto* cancel = new TDialogButton(form);
    cancel->SetParent(form);
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    // KeyPreview gives the form's OnKeyDown the key before the focused control. Setting the key to
    // 0 there keeps it from becoming a dialog key, so the cancel button is never clicked.
    form->SetKeyPreview(true);
    int clicks = 0;
    cancel->OnClick = [&](TObject*) { ++clicks; };
    form->OnKeyDown = [](TObject*, WORD& key, TShiftState) {
        if (key == win::VK_ESCAPE) key = 0;
    };
    form->Show();
    wt::Key(win::VK_ESCAPE);
    wt::ProcessMessages();
    EXPECT_EQ(clicks, 0);
}

TEST_F(Forms, CloseActions) {
    struct TCase {
        TCloseAction Action;
        bool Visible, Alive;
    };
    // Visible is the form's visibility after the close; Alive is whether it still exists once the
    // queue has run. caMinimize leaves the form visible but minimized.
    const TCase cases[] = {{TCloseAction::caNone, true, true},
                           {TCloseAction::caHide, false, true},
                           {TCloseAction::caMinimize, true, true},
                           {TCloseAction::caFree, true, false}};
    for (const TCase& c : cases) {
        TForm* form = MakeForm();
        // The reference turns false when the form is deleted, which is how caFree is detected.
        TComponentRef<TForm> ref(form);
        form->OnClose = [&](TObject*, TCloseAction& a) { a = c.Action; };
        form->Show();
        // SendMessage runs the close synchronously, but a caFree deletion only happens when the
        // queue is processed.
        win::SendMessage(form->Handle(), win::WM_CLOSE, 0, 0);
        EXPECT_TRUE(ref) << int(c.Action); // caFree waits for the queue
        wt::ProcessMessages();
        EXPECT_EQ(bool(ref), c.Alive) << int(c.Action);
        // Visibility and state are only read while the form still exists.
        if (ref) {
            EXPECT_EQ(form->Visible(), c.Visible) << int(c.Action);
            EXPECT_EQ(form->WindowState() == TWindowState::wsMinimized,
                      c.Action == TCloseAction::caMinimize);
        }
    }
}

TEST_F(Forms, ReleaseFromAButtonsOnClickDeletesTheFormAfterwards) {
    // Owned by Application, so the final ComponentCount of 0 shows that the released form also
    // left its owner's list.
    auto* form = new TForm(Application);
    form->SetBounds(100, 100, 300, 200);
    TComponentRef<TForm> ref(form);
    auto* button = new TLogWin(form);
    button->SetName("Button");
    button->SetBounds(10, 10, 80, 30);
    button->SetParent(form);
    bool aliveAfterRelease = false;
    // Logs the button's mouse events into gEvents under its name.
    LogMouse(button);
    button->OnClick = [&](TObject* sender) {
        gEvents.push_back("click");
        form->Release();
        // Right after Release, the form still exists and still parents the button.
        aliveAfterRelease = ref && static_cast<TControl*>(sender)->Parent() == form;
    };
    form->Show();
    wt::ProcessMessages();
    // Drops the events logged while showing, leaving only the click's own.
    gEvents.clear();
    gfx::TPoint p = Centre(button);
    wt::Click(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_TRUE(aliveAfterRelease);
    EXPECT_FALSE(ref);
    // The rest of the click (the up event) ran before the form went.
    EXPECT_EQ(gEvents,
              (Strings{"Button enter", "Button down", "click", "Button up", "delete Button"}));
    // The button is deleted with the form, as "delete Button" in the log shows, and nothing stays
    // owned by Application.
    EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST_F(Forms, ClosingTheMainFormEndsTheApplication) {
    // The first form made through CreateForm becomes the main form.
    auto* form = Application->CreateForm<TForm>();
    TComponentRef<TForm> ref(form);
    EXPECT_EQ(Application->MainForm(), form);
    form->SetBounds(100, 100, 200, 150);
    int created = 0;
    form->OnActivate = [&](TObject*) { ++created; };
    // Queue the close before Run: the loop shows the form, closes it and returns.
    win::PostMessage(form->Handle(), win::WM_CLOSE, 0, 0);
    // Run processes the queued WM_CLOSE on the main form, marks the application terminated and
    // returns.
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    // The form was activated exactly once during Run.
    EXPECT_EQ(created, 1);
    delete form;
    // Deleting the main form clears MainForm.
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// --- application ---

class App : public TVclTest {};

TEST_F(App, OnMessageSeesMessagesFirstAndMayEatThem) {
    TForm* form = MakeForm();
    form->Show();
    int posted = 0;
    Application->OnMessage = [&](win::MSG& m, bool& handled) {
        if (m.message == win::WM_USER + 7) {
            ++posted;
            // Setting handled keeps the message from being dispatched, so the wrapped WindowProc
            // never sees it.
            handled = true;
        }
    };
    int reached = 0;
    TWndMethod original = form->WindowProc;
    // The original WindowProc is captured by value so the wrapper can chain to it, and it is put
    // back afterwards.
    form->WindowProc = [&, original](TMessage& m) {
        if (m.Msg == win::WM_USER + 7) ++reached;
        original(m);
    };
    win::PostMessage(form->Handle(), win::WM_USER + 7, 0, 0);
    Application->ProcessMessages();
    Application->OnMessage = nullptr;
    form->WindowProc = original;
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(reached, 0);
}

// Traced: WParam 0 goes to b first, which does not handle it, then to a, logging "b", "a". WParam
// 1 goes to b, which handles it, so a is skipped and only "b" is logged. With b unhooked, only a
// sees the third send. With both unhooked, the last send logs nothing.
TEST_F(App, MainWindowHooksRunNewestFirstUntilOneHandles) {
    Strings seen;
    int a = Application->HookMainWindow([&](TMessage& m) {
        if (m.Msg == win::WM_USER) seen.push_back("a");
        return false;
    });
    int b = Application->HookMainWindow([&](TMessage& m) {
        if (m.Msg != win::WM_USER) return false;
        seen.push_back("b");
        return m.WParam == 1;
    });
    win::SendMessage(Application->Handle(), win::WM_USER, 0, 0);
    win::SendMessage(Application->Handle(), win::WM_USER, 1, 0);
    Application->UnhookMainWindow(b);
    win::SendMessage(Application->Handle(), win::WM_USER, 1, 0);
    Application->UnhookMainWindow(a);
    win::SendMessage(Application->Handle(), win::WM_USER, 1, 0);
    EXPECT_EQ(seen, (Strings{"b", "a", "b", "a"}));
    // Expected default hint delays: 500 before a hint shows, 2500 before it hides.
    EXPECT_EQ(Application->HintPause(), 500);
    EXPECT_EQ(Application->HintHidePause(), 2500);
}

// --- screen ---

class Screens : public TVclTest {};

TEST_F(Screens, MonitorsAndForms) {
    // Each monitor is given as bounds, work area and a primary flag. The desktop rectangle is
    // their union, and the screen's work area is the primary monitor's.
    wt::ResetDesktop({{gfx::Rect(0, 0, 1000, 800), gfx::Rect(0, 0, 1000, 760), true},
                      {gfx::Rect(1000, 0, 1800, 600), gfx::Rect(1000, 0, 1800, 600), false}});
    EXPECT_EQ(Screen->MonitorCount(), 2);
    EXPECT_TRUE(Screen->Monitors(0)->Primary());
    EXPECT_EQ(Screen->Monitors(1)->BoundsRect(), gfx::Rect(1000, 0, 1800, 600));
    EXPECT_EQ(Screen->WorkAreaRect(), gfx::Rect(0, 0, 1000, 760));
    EXPECT_EQ(Screen->DesktopRect(), gfx::Rect(0, 0, 1800, 800));
    int before = Screen->FormCount();
    TForm* form = MakeForm(1200, 100, 200, 100);
    // The form joins the screen's form list when it is created, before it is shown.
    EXPECT_EQ(Screen->FormCount(), before + 1);
    form->Show();
    // A form at x = 1200 lies within the second monitor's 1000 to 1800.
    EXPECT_EQ(form->Monitor(), Screen->Monitors(1));
    EXPECT_EQ(Screen->ActiveForm(), form);
    EXPECT_EQ(Screen->Forms(0), form);
}

// Moving between monitors scales the form by their ratio of pixels per inch: 144 / 96 = 1.5 one
// way, 96 / 144 the other.
TEST_F(Screens, AFormMovedOntoAMonitorOfAnotherScaleTakesItsScale) {
    wt::ResetDesktop({{gfx::Rect(0, 0, 1000, 800), gfx::Rect(0, 0, 1000, 760), true, 96},
                      {gfx::Rect(1000, 0, 2000, 800), gfx::Rect(1000, 0, 2000, 800), false, 144}});
    EXPECT_EQ(Screen->Monitors(0)->PixelsPerInch(), 96);
    EXPECT_EQ(Screen->Monitors(1)->PixelsPerInch(), 144);
    TForm* form = MakeForm(100, 100, 300, 200);
    form->SetBorderStyle(TBorderStyle::bsNone);
    form->Font()->SetHeight(-12);
    auto* box = new TLogGraphic(form);
    box->SetBounds(10, 20, 100, 30);
    box->SetParent(form);
    auto* corner = new TLogWin(form);
    corner->SetBounds(250, 150, 40, 40);
    corner->SetAnchors({TAnchorKind::akRight, TAnchorKind::akBottom});
    corner->SetParent(form);
    std::vector<std::string> seen;
    form->OnAfterMonitorDpiChanged = [&](TObject*, int from, int to) {
        seen.push_back(std::to_string(from) + ">" + std::to_string(to));
    };
    form->Show();
    // A move that stays on the same monitor raises no event.
    form->SetBounds(200, 100, 300, 200); // same monitor
    EXPECT_TRUE(seen.empty());

    // Every scaled value is multiplied by 1.5: the form goes from 300 x 200 to 450 x 300 and the
    // font height from -12 to -18. The box goes from (10, 20, 100, 30) to (15, 30, 150, 45). The
    // right and bottom anchored corner goes from (250, 150, 40, 40) to (375, 225, 60, 60), its
    // position scaled along with the rest.
    form->SetBounds(1100, 100, 300, 200);
    EXPECT_EQ(seen, (Strings{"96>144"}));
    EXPECT_EQ(form->Monitor()->PixelsPerInch(), 144);
    EXPECT_EQ(form->CurrentPPI(), 144);
    EXPECT_EQ(form->BoundsRect(), gfx::Bounds(1100, 100, 450, 300));
    EXPECT_EQ(form->Font()->Height(), -18);
    EXPECT_EQ(box->BoundsRect(), gfx::Bounds(15, 30, 150, 45));
    EXPECT_EQ(box->Font()->Height(), -18); // through the form's font
    EXPECT_EQ(corner->BoundsRect(), gfx::Bounds(375, 225, 60, 60));

    // Moving back at the scaled size of 450 x 300 divides everything by 1.5, and each control
    // returns exactly to its old bounds.
    form->SetBounds(100, 100, 450, 300);
    EXPECT_EQ(seen, (Strings{"96>144", "144>96"}));
    EXPECT_EQ(form->BoundsRect(), gfx::Bounds(100, 100, 300, 200));
    EXPECT_EQ(box->BoundsRect(), gfx::Bounds(10, 20, 100, 30));
    EXPECT_EQ(corner->BoundsRect(), gfx::Bounds(250, 150, 40, 40));

    // A form that does not scale keeps its size.
    form->SetScaled(false);
    // With scaling off, the move to the 144 monitor leaves both the size and CurrentPPI at 96.
    form->SetBounds(1100, 100, 300, 200);
    EXPECT_EQ(form->BoundsRect(), gfx::Bounds(1100, 100, 300, 200));
    EXPECT_EQ(form->CurrentPPI(), 96);
}

// --- timer ---

TEST_F(App, TimerTicksOnTheVirtualClockWhileEnabled) {
    // Traced: with an interval of 100, advancing 350 ms fires at 100, 200 and 300. The timer is
    // disabled at 350, so nothing fires up to 650. Enabling it at 650 starts a fresh interval,
    // giving the tick at 750.
    TTimer timer(nullptr);
    std::vector<uint64_t> ticks;
    timer.OnTimer = [&](TObject*) { ticks.push_back(win::GetTickCount64()); };
    timer.SetInterval(100);
    wt::AdvanceTime(350);
    timer.SetEnabled(false);
    wt::AdvanceTime(300);
    timer.SetEnabled(true);
    wt::AdvanceTime(100);
    EXPECT_EQ(ticks, (std::vector<uint64_t>{100, 200, 300, 750}));
}

// At an interval of 50, 200 ms would give four ticks. Deleting the timer inside its handler leaves
// only the first.
TEST_F(App, TimerDeletedInItsOwnHandlerStops) {
    auto* timer = new TTimer(nullptr);
    int ticks = 0;
    timer->SetInterval(50);
    timer->OnTimer = [&](TObject*) {
        ++ticks;
        delete timer;
    };
    wt::AdvanceTime(200);
    EXPECT_EQ(ticks, 1);
}

// --- paint box ---

class PaintBox : public TVclTest {};

TEST_F(PaintBox, PaintsItsBufferOncePerInvalidationAndReachesTheScreen) {
    TForm* form = MakeForm(100, 100, 300, 200);
    form->SetBorderStyle(TBorderStyle::bsNone);
    // The borderless form at (100, 100) puts the box at screen (120, 130). Its last pixel is (159,
    // 149), and (160, 150) lies outside it.
    auto* box = new TCountingBox(form);
    box->SetBounds(20, 30, 40, 20);
    box->SetParent(form);
    form->Show();
    wt::ProcessMessages();
    EXPECT_EQ(box->Paints, 1);
    EXPECT_EQ(box->Buffer().Width(), 40);
    EXPECT_EQ(DesktopPixel(120, 130), gfx::clRed32);
    EXPECT_EQ(DesktopPixel(159, 149), gfx::clRed32);
    EXPECT_NE(DesktopPixel(160, 150), gfx::clRed32);

    // Repainting the window without invalidating the buffer copies the old buffer.
    win::InvalidateRect(box->Handle(), nullptr, true);
    wt::ProcessMessages();
    EXPECT_EQ(box->Paints, 1);

    box->Fill = gfx::clLime32;
    // Two invalidations before messages are pumped give a single buffer paint.
    box->Invalidate();
    box->Invalidate();
    wt::ProcessMessages();
    EXPECT_EQ(box->Paints, 2);
    EXPECT_EQ(DesktopPixel(140, 140), gfx::clLime32);

    // A new size gives a new buffer of that size, painted once.
    box->SetBounds(20, 30, 60, 25);
    wt::ProcessMessages();
    EXPECT_EQ(box->Buffer().Width(), 60);
    EXPECT_EQ(box->Buffer().Height(), 25);
    EXPECT_EQ(box->Paints, 3);
    // (179, 154) is 100 + 20 + 59, 100 + 30 + 24: the new buffer's last pixel.
    EXPECT_EQ(DesktopPixel(179, 154), gfx::clLime32);
}

TEST_F(PaintBox, ImageShowsItsBitmapUnderItsLayers) {
    TForm* form = MakeForm(100, 100, 300, 200);
    form->SetBorderStyle(TBorderStyle::bsNone);
    auto* image = new TCustomImage32(form);
    image->SetBounds(0, 0, 20, 20);
    image->SetColor(gfx::clWhite);
    image->SetParent(form);
    // The bitmap is drawn unscaled at the image's top left, 10 x 10 inside a 20 x 20 control, so
    // (115, 115) shows the control's white colour.
    image->Bitmap().SetSize(10, 10);
    image->Bitmap().Clear(gfx::clRed32);
    // The layer's square covers screen (105, 105) up to (108, 108) and is drawn over the red
    // bitmap.
    auto* layer = image->AddLayer<TSquareLayer>(gfx::Rect(5, 5, 8, 8));
    form->Show();
    wt::ProcessMessages();
    EXPECT_EQ(DesktopPixel(101, 101), gfx::clRed32);
    EXPECT_EQ(DesktopPixel(106, 106), gfx::clBlue32);
    EXPECT_EQ(DesktopPixel(115, 115), gfx::clWhite32);
    // Hiding the layer and clearing the bitmap both reach the screen with only a message pump,
    // without an explicit Invalidate.
    layer->SetVisible(false);
    wt::ProcessMessages();
    EXPECT_EQ(DesktopPixel(106, 106), gfx::clRed32);
    image->Bitmap().Clear(gfx::clLime32);
    wt::ProcessMessages();
    EXPECT_EQ(DesktopPixel(101, 101), gfx::clLime32);
}

TEST_F(Forms, ActivationEventsFollowTheActiveWindowAndDestroyIsAnnounced) {
    TForm* a = MakeForm(0, 0, 200, 200);
    TForm* b = MakeForm(300, 0, 200, 200);
    a->SetName("A");
    b->SetName("B");
    for (TForm* f : {a, b}) {
        f->OnActivate = [](TObject* s) {
            gEvents.push_back(static_cast<TComponent*>(s)->Name() + " activate");
        };
        f->OnDeactivate = [](TObject* s) {
            gEvents.push_back(static_cast<TComponent*>(s)->Name() + " deactivate");
        };
        f->OnDestroy = [](TObject* s) {
            gEvents.push_back(static_cast<TComponent*>(s)->Name() + " destroy");
        };
    }
    a->Show();
    b->Show();
    wt::Click(50, 100); // into A
    wt::ProcessMessages();
    EXPECT_EQ(Screen->ActiveForm(), a);
    delete b;
    // Traced: showing A activates it; showing B deactivates A and activates B. The click into A
    // moves activation back. Deleting B only announces its destruction, since A is already active.
    EXPECT_EQ(gEvents, (Strings{"A activate", "A deactivate", "B activate", "B deactivate",
                                "A activate", "B destroy"}));
}

TEST_F(Forms, StayOnTopAndAlphaBlend) {
    TForm* top = MakeForm(100, 100, 100, 100);
    top->SetBorderStyle(TBorderStyle::bsNone);
    top->SetFormStyle(TFormStyle::fsStayOnTop);
    top->SetColor(gfx::clWhite);
    top->Show();
    TForm* normal = MakeForm(150, 150, 100, 100);
    normal->Show();
    // Although normal was shown later, the stay-on-top form stays first in z order.
    EXPECT_EQ(win::GetTopWindow(nullptr), top->Handle());
    // Half transparent white over the desktop.
    top->SetAlphaBlend(true);
    top->SetAlphaBlendValue(128);
    wt::ProcessMessages();
    gfx::TColor32 bg = gfx::Color32(gfx::clBackground);
    gfx::TColor32 seen = DesktopPixel(110, 110);
    EXPECT_NE(seen, gfx::clWhite32);
    EXPECT_NE(seen, bg);
    // An alpha of 128 gives about half of each colour, so red comes within 2 of the average of
    // white's 255 and the background's red.
    EXPECT_NEAR(gfx::RedComponent(seen), (255 + gfx::RedComponent(bg)) / 2, 2);
    top->SetAlphaBlend(false);
    wt::ProcessMessages();
    // Turning AlphaBlend off makes the form opaque white again.
    EXPECT_EQ(DesktopPixel(110, 110), gfx::clWhite32);
}

TEST_F(Forms, LayeredStyleTheApplicationSetSurvivesShowHideAndRecreation) {
    // A window made layered by its application (as border and shadow windows are) keeps its
    // style and content whatever the form does; only AlphaBlend's own layering is undone.
    const gfx::TColor32 ink = 0x800000FF; // half transparent blue
    const gfx::TColor32 bg = gfx::Color32(gfx::clBackground);
    TForm* form = MakeForm(100, 100, 40, 30);
    form->SetBorderStyle(TBorderStyle::bsNone);
    form->SetColor(gfx::clWhite);
    // Sets WS_EX_LAYERED directly and pushes a 40 x 30 bitmap of ink with per-pixel alpha through
    // UpdateLayeredWindow, without going through the form's AlphaBlend.
    auto layer = [&] {
        HWND h = form->Handle();
        win::SetWindowLong(h, win::GWL_EXSTYLE,
                           win::GetWindowLong(h, win::GWL_EXSTYLE) | win::WS_EX_LAYERED);
        gfx::TBitmap32 bits(40, 30);
        bits.Clear(ink);
        HDC dc = win::CreateBitmapDC(&bits);
        win::BLENDFUNCTION blend;
        blend.AlphaFormat = win::AC_SRC_ALPHA;
        win::POINT at{0, 0};
        EXPECT_TRUE(win::UpdateLayeredWindow(h, nullptr, nullptr, nullptr, dc, &at, 0, &blend,
                                             win::ULW_ALPHA));
        win::DeleteDC(dc);
    };
    auto layered = [&] {
        return (win::GetWindowLong(form->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED) != 0;
    };
    layer();
    auto check = [&](const std::string& step) {
        wt::ProcessMessages();
        EXPECT_TRUE(layered()) << step;
        gfx::TColor32 seen = DesktopPixel(110, 110);
        // The ink's alpha of 0x80 means each of the three colour channels should come out near the
        // average of the ink and the desktop background.
        for (int c = 0; c < 24; c += 8) // half the ink over the desktop
            EXPECT_NEAR(int(seen >> c & 255), (int(ink >> c & 255) + int(bg >> c & 255)) / 2, 2)
                << step;
    };
    form->Show();
    check("show");
    form->Hide();
    EXPECT_TRUE(layered());
    form->Show();
    check("show again");
    // The handle is destroyed and remade, and the check expects both the layered style and the
    // pushed content to come back.
    form->RecreateWnd();
    check("recreated");
    // The form's own layering comes and goes with AlphaBlend; the application's stays.
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(255);
    // Turning AlphaBlend on and then off again does not remove the layering the application set.
    form->SetAlphaBlend(false);
    EXPECT_TRUE(layered());

    TForm* plain = MakeForm(200, 100, 40, 30);
    // For a form with no application layering, AlphaBlend alone adds WS_EX_LAYERED, and turning it
    // off removes it.
    plain->SetAlphaBlend(true);
    plain->Show();
    EXPECT_TRUE(win::GetWindowLong(plain->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
    plain->SetAlphaBlend(false);
    EXPECT_FALSE(win::GetWindowLong(plain->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
}

TEST_F(Forms, ResizeEventsAndCanResize) {
    TForm* form = MakeForm();
    auto* w = new TLogWin(form);
    w->SetParent(form);
    auto* g = new TLogGraphic(form);
    g->SetParent(form);
    form->Show();
    // Both a windowed and a windowless control must follow the same rules.
    for (TControl* c : {static_cast<TControl*>(w), static_cast<TControl*>(g)}) {
        int resized = 0;
        c->OnResize = [&](TObject*) { ++resized; };
        // OnCanResize caps the width at 100 and refuses a width of 13.
        c->OnCanResize = [](TObject*, int& nw, int&, bool& ok) {
            if (nw > 100) nw = 100;
            ok = nw != 13;
        };
        // Traced: the first call resizes (count 1). The move only changes position and raises no
        // OnResize. The width of 13 is refused, so nothing changes. The width of 200 is capped to
        // 100 with height 30 (count 2), leaving the final (5, 5, 100, 30).
        c->SetBounds(0, 0, 50, 20);
        c->SetBounds(5, 5, 50, 20); // a move only
        c->SetBounds(5, 5, 13, 20); // refused
        c->SetBounds(5, 5, 200, 30);
        EXPECT_EQ(c->BoundsRect(), gfx::Bounds(5, 5, 100, 30));
        EXPECT_EQ(resized, 2);
    }
}

// --- streaming ---

TEST_F(Forms, FormsAndControlsStreamAsText) {
    TForm* form = MakeForm(10, 20, 300, 200);
    form->SetName("Form1");
    form->SetCaption("Hello");
    form->SetBorderStyle(TBorderStyle::bsDialog);
    auto* panel = new TCustomControl(form);
    panel->SetName("Panel1");
    panel->SetParent(form);
    panel->SetHeight(40);
    panel->SetAlign(TAlign::alTop);
    panel->SetColor(gfx::clRed);
    auto* box = new TCustomPaintBox32(form);
    box->SetName("Box");
    box->SetBounds(5, 6, 30, 20);
    box->SetParent(panel);
    box->Font()->SetHeight(-20);
    box->Constraints()->SetMaxWidth(50);
    // Writes the form with its owned panel and box to text; the text is then read into a new form.
    std::string text = WriteComponentToText(form);

    TForm* copy = MakeForm();
    ReadComponentFromText(text, copy);
    EXPECT_EQ(copy->Caption(), "Hello");
    EXPECT_EQ(copy->BorderStyle(), TBorderStyle::bsDialog);
    auto* p = dynamic_cast<TCustomControl*>(copy->FindComponent("Panel1"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Parent(), copy);
    EXPECT_EQ(p->Align(), TAlign::alTop);
    EXPECT_EQ(p->Color(), gfx::clRed);
    // Alignment is applied after reading, so the alTop panel spans the copy's client width.
    EXPECT_EQ(p->Width(), copy->ClientWidth()); // aligned after reading
    auto* b = dynamic_cast<TCustomPaintBox32*>(copy->FindComponent("Box"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Parent(), p);
    EXPECT_EQ(b->BoundsRect(), gfx::Bounds(5, 6, 30, 20));
    EXPECT_EQ(b->Font()->Height(), -20);
    // Setting the font explicitly turns ParentFont off. The colour was never set, so ParentColor
    // stays on and the box takes the panel's red.
    EXPECT_FALSE(b->ParentFont());
    EXPECT_TRUE(b->ParentColor());
    EXPECT_EQ(b->Color(), gfx::clRed);
    EXPECT_EQ(b->Constraints()->MaxWidth(), 50);
    // Writing the copy must give exactly the same text.
    EXPECT_EQ(WriteComponentToText(copy), text);
}
