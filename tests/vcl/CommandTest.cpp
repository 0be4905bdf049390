// Commands and notifications reflected to the control that sent them, dialog codes consulted
// before dialog keys and mnemonics, controls printing themselves into a DC, and the
// application window's system commands when the main form is off the taskbar.
#include "VclTestUtil.h"

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;

namespace {

// Prints v in uppercase hexadecimal with no prefix or leading zeros. For example, MAKEWPARAM(7, 5)
// is 0x50007 and prints as "50007", and SC_MINIMIZE prints as "F020". The value is cast to
// unsigned long to match the %lX format.
std::string Hex(uintptr_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lX", static_cast<unsigned long>(v));
    return buf;
}

// Logs the messages of interest that reach a control's WindowProc, answering WM_GETDLGCODE
// with DlgCode and CN_COMMAND/CN_NOTIFY with 42.
class TCmdControl : public TCustomControl {
public:
    explicit TCmdControl(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
    win::LRESULT DlgCode = 0;

protected:
    // Answers CN_COMMAND, CN_NOTIFY and WM_GETDLGCODE itself and returns without calling the base,
    // so the value set here is what the original SendMessage caller gets back. WM_COMMAND,
    // WM_NOTIFY, CM_DIALOGKEY and WM_CHAR are only logged on arrival and then passed to
    // TCustomControl::WndProc, so the base's reflection and dialog handling still run. Because the
    // log entry is written first, a control's own WM_ entry always comes before whatever the base
    // then causes.
    void WndProc(TMessage& m) override {
        switch (m.Msg) {
        case CN_COMMAND:
            gEvents.push_back(Name() + " CN_COMMAND " + Hex(m.WParam));
            m.Result = 42;
            return;
        case CN_NOTIFY:
            // LParam points at the NMHDR that the sender passed. Only its code field is logged, so
            // the WM_NOTIFY test expects "B CN_NOTIFY 99".
            gEvents.push_back(Name() + " CN_NOTIFY " +
                              std::to_string(reinterpret_cast<win::NMHDR*>(m.LParam)->code));
            m.Result = 42;
            return;
        case win::WM_COMMAND:
        case win::WM_NOTIFY:
            gEvents.push_back(Name() + (m.Msg == win::WM_COMMAND ? " WM_COMMAND" : " WM_NOTIFY"));
            break;
        case win::WM_GETDLGCODE:
            gEvents.push_back(Name() + " WM_GETDLGCODE " + std::to_string(m.WParam));
            // Each test sets DlgCode before sending a key, so the answer to WM_GETDLGCODE decides
            // whether the key stays with the control or goes on to dialog navigation.
            m.Result = DlgCode;
            return;
        case CM_DIALOGKEY:
            gEvents.push_back(Name() + " CM_DIALOGKEY " + std::to_string(m.WParam));
            break;
        case win::WM_CHAR:
            gEvents.push_back(Name() + " WM_CHAR " + std::string(1, char(m.WParam)));
            break;
        }
        TCustomControl::WndProc(m);
    }
};

// A form that logs the dialog keys it is given.
class TLogForm : public TForm {
public:
    using TForm::TForm;

protected:
    // Logs CM_DIALOGKEY and CM_DIALOGCHAR as the form receives them, then always passes them to
    // TForm::Dispatch. The form's own navigation therefore still happens, and the tests can check
    // both the log and where focus ended up.
    void Dispatch(TMessage& m) override {
        if (m.Msg == CM_DIALOGKEY)
            gEvents.push_back("form CM_DIALOGKEY " + std::to_string(m.WParam));
        if (m.Msg == CM_DIALOGCHAR)
            gEvents.push_back("form CM_DIALOGCHAR " + std::string(1, char(m.WParam)));
        TForm::Dispatch(m);
    }
};

class Reflection : public TVclTest {
protected:
    // Panel is one of these logging controls with csAcceptsControls added, so A and B can be its
    // children. The form is shown and the queue drained so every test starts with the windows
    // existing and no setup messages still pending.
    void SetUp() override {
        TVclTest::SetUp();
        Form = new TLogForm(nullptr);
        FForms.emplace_back(Form);
        Form->SetBounds(100, 100, 300, 200);
        Panel = Add("Panel", Form, 10, 10);
        TControlStyle st = Panel->ControlStyle();
        st.Include(TControlStyleFlag::csAcceptsControls);
        Panel->SetControlStyle(st);
        A = Add("A", Panel, 5, 5);
        B = Add("B", Panel, 60, 5);
        Form->Show();
        wt::ProcessMessages();
    }
    // Every control is owned by Form, whatever its parent. A control placed directly on the form
    // is 200×100 and one inside Panel is 40×30, so A at (5,5) and B at (60,5) sit side by side
    // without overlapping.
    TCmdControl* Add(const std::string& Name, TWinControl* Parent, int X, int Y) {
        auto* c = new TCmdControl(Form);
        c->SetName(Name);
        c->SetParent(Parent);
        c->SetBounds(X, Y, Parent == Form ? 200 : 40, Parent == Form ? 100 : 30);
        return c;
    }
    TLogForm* Form = nullptr;
    TCmdControl* Panel = nullptr;
    TCmdControl* A = nullptr;
    TCmdControl* B = nullptr;
};

TEST_F(Reflection, CommandsAndNotificationsGoBackToTheirSender) {
    // The low word 7 is the id and the high word 5 is the notification code, giving 0x50007. Since
    // lParam is A's window, Panel reflects the message to A as CN_COMMAND, and A's 42 comes back
    // as the result.
    win::LRESULT r = win::SendMessage(Panel->Handle(), win::WM_COMMAND, win::MAKEWPARAM(7, 5),
                                      reinterpret_cast<win::LPARAM>(A->Handle()));
    EXPECT_EQ(r, 42);
    win::NMHDR hdr;
    hdr.hwndFrom = B->Handle();
    hdr.idFrom = 3;
    hdr.code = 99;
    // hwndFrom names B, so the notification is reflected to B rather than to the window that
    // received it. The result is again B's 42.
    r = win::SendMessage(Panel->Handle(), win::WM_NOTIFY, 3, reinterpret_cast<win::LPARAM>(&hdr));
    EXPECT_EQ(r, 42);
    // Without a sender (a menu or an accelerator), or from a window no control owns, the
    // message stays where it was sent.
    win::SendMessage(Panel->Handle(), win::WM_COMMAND, 100, 0);
    // This window belongs to no control, so a WM_COMMAND naming it has no control to be reflected
    // to. It is destroyed straight after use.
    win::HWND plain = win::CreateWindowEx(0, "TPUtilWindow", "", win::WS_POPUP, 0, 0, 1, 1, nullptr,
                                          0, nullptr, nullptr);
    win::SendMessage(Panel->Handle(), win::WM_COMMAND, 100, reinterpret_cast<win::LPARAM>(plain));
    win::DestroyWindow(plain);
    // Each of the four sends logs "Panel WM_COMMAND" or "Panel WM_NOTIFY" first. Only the two with
    // a control as sender add a CN_ entry after it.
    EXPECT_EQ(gEvents, (Strings{"Panel WM_COMMAND", "A CN_COMMAND 50007", "Panel WM_NOTIFY",
                                "B CN_NOTIFY 99", "Panel WM_COMMAND", "Panel WM_COMMAND"}));
}

// Each case gives a key, A's dialog code, and the filtered log expected. Tab and Right with code 0
// reach the form as CM_DIALOGKEY. DLGC_WANTTAB or DLGC_WANTALLKEYS keeps Tab with A, while
// DLGC_WANTARROWS does not cover Tab. For 'X' only the form's dialog keys are compared, and there
// must be none.
TEST_F(Reflection, DialogCodesKeepKeysFromDialogNavigation) {
    struct TCase {
        int Key;
        win::LRESULT Code;
        Strings Log;
        TWinControl* Focus; // after the key (null: A)
    } cases[] = {
        {win::VK_TAB, 0, {"A WM_GETDLGCODE 9", "form CM_DIALOGKEY 9"}, nullptr},
        {win::VK_TAB, win::DLGC_WANTTAB, {"A WM_GETDLGCODE 9"}, nullptr},
        {win::VK_TAB, win::DLGC_WANTALLKEYS, {"A WM_GETDLGCODE 9"}, nullptr},
        {win::VK_TAB, win::DLGC_WANTARROWS, {"A WM_GETDLGCODE 9", "form CM_DIALOGKEY 9"}, nullptr},
        {win::VK_RIGHT, 0, {"A WM_GETDLGCODE 39", "form CM_DIALOGKEY 39"}, nullptr},
        {win::VK_RIGHT, win::DLGC_WANTARROWS, {"A WM_GETDLGCODE 39"}, nullptr},
        {win::VK_RETURN, 0, {"A WM_GETDLGCODE 13", "form CM_DIALOGKEY 13"}, nullptr},
        {win::VK_RETURN, win::DLGC_WANTALLKEYS, {"A WM_GETDLGCODE 13"}, nullptr},
        {'X', 0, {}, nullptr}, // not a dialog key: nobody is asked
    };
    for (auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.Key) + " " + std::to_string(k.Code));
        // Focus is reset and the log cleared after draining the queue, so the focus messages of
        // one case never enter the next case's log.
        A->SetFocus();
        wt::ProcessMessages();
        gEvents.clear();
        A->DlgCode = k.Code;
        wt::KeyDown(k.Key);
        wt::ProcessMessages();
        wt::KeyUp(k.Key);
        wt::ProcessMessages();
        // The key's own questions and the form's dialog keys (the character the key types
        // is another matter, and a control character is never a mnemonic).
        Strings seen;
        // For every key but 'X' no CM_DIALOGCHAR may appear at all. 'X' types the character x,
        // which can reach the form as a mnemonic, so it is exempt.
        for (auto& e : gEvents) {
            if (k.Key != 'X') {
                EXPECT_EQ(e.find("CM_DIALOGCHAR"), std::string::npos) << e;
            }
            // rfind with position 0 is a prefix test. A's WM_GETDLGCODE is dropped for 'X' because
            // the character it types also asks for the dialog code, with wParam 120.
            if (e.rfind("form CM_DIALOGKEY", 0) == 0 ||
                (e.rfind("A WM_GETDLGCODE", 0) == 0 && k.Key != 'X'))
                seen.push_back(e);
        }
        EXPECT_EQ(seen, k.Log);
        // The focus is expected to move from A to B only when the form handled the key as
        // navigation. For example, VK_RIGHT with DLGC_WANTARROWS stays on A, while VK_TAB with
        // DLGC_WANTARROWS moves on. VK_RETURN reaches the form but does not move focus.
        bool navigated = k.Code == 0 || (k.Key == win::VK_TAB && k.Code == win::DLGC_WANTARROWS);
        if (k.Key == win::VK_RETURN || k.Key == 'X') navigated = false;
        EXPECT_EQ(Form->ActiveControl(), navigated ? static_cast<TWinControl*>(B) : A);
    }
}

TEST_F(Reflection, CharactersGoToMnemonicsUnlessTheControlWantsThem) {
    // A sibling takes 'x' as its mnemonic.
    TWndMethod original = B->WindowProc;
    // Wraps B's WindowProc, holding a copy of the original so every other message is forwarded.
    // Answering CM_DIALOGCHAR 'x' with 1 marks the character as taken. The original is put back
    // once the loop ends.
    B->WindowProc = [&, original](TMessage& m) {
        if (m.Msg == CM_DIALOGCHAR && m.WParam == 'x') {
            gEvents.push_back("B mnemonic");
            m.Result = 1;
            return;
        }
        original(m);
    };
    // With code 0, A gets WM_CHAR, asks for the dialog code with 120 ('x'), and the form offers
    // the character as CM_DIALOGCHAR, which B takes. With DLGC_WANTCHARS the form is never asked.
    for (win::LRESULT code : {win::LRESULT(0), win::DLGC_WANTCHARS}) {
        SCOPED_TRACE(code);
        A->SetFocus();
        wt::ProcessMessages();
        gEvents.clear();
        A->DlgCode = code;
        wt::TypeText("x");
        wt::ProcessMessages();
        if (code == 0)
            EXPECT_EQ(gEvents, (Strings{"A WM_CHAR x", "A WM_GETDLGCODE 120",
                                        "form CM_DIALOGCHAR x", "B mnemonic"}));
        else
            EXPECT_EQ(gEvents, (Strings{"A WM_CHAR x", "A WM_GETDLGCODE 120"}));
    }
    B->WindowProc = original;
}

// Paints its client in its colour with a windowless child in another.
class TPainted : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    // Fills all but a 2-pixel frame in red. For a 40×30 control, red covers (2,2)–(38,28), and the
    // frame shows the background erased in the control's Color.
    void Paint() override {
        Canvas()->Brush()->SetColor(gfx::clRed);
        Canvas()->FillRect(gfx::Rect(2, 2, Width() - 2, Height() - 2));
    }
};

class TBlue : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

protected:
    // Fills the whole client area in blue.
    void Paint() override {
        Canvas()->Brush()->SetColor(gfx::clBlue);
        Canvas()->FillRect(gfx::Rect(0, 0, Width(), Height()));
    }
};

TEST_F(Reflection, PrintClientPaintsAsPaintToDoes) {
    auto* p = new TPainted(Form);
    p->SetParent(Form);
    p->SetBounds(220, 20, 40, 30);
    p->SetColor(gfx::clYellow);
    auto* g = new TBlue(Form);
    // g is windowless and sits at (5,5)–(15,15) in p's coordinates. It is drawn as part of p's own
    // painting, which is why pixel (7,7) is expected to be blue even without PRF_CHILDREN.
    g->SetParent(p);
    g->SetBounds(5, 5, 10, 10);
    wt::ProcessMessages();
    // Makes a fresh 40×30 bitmap (p's size) cleared to 0, runs draw on a DC over it, frees the DC
    // and hands back the bitmap. Each way of drawing therefore starts from the same blank image.
    auto shoot = [&](auto&& draw) {
        auto b = std::make_unique<gfx::TBitmap32>();
        b->SetSize(40, 30);
        b->Clear(0);
        win::HDC dc = win::CreateBitmapDC(b.get());
        draw(dc);
        win::DeleteDC(dc);
        return b;
    };
    auto byPaintTo = shoot([&](win::HDC dc) { p->PaintTo(dc, 0, 0); });
    auto byPrintClient = shoot([&](win::HDC dc) {
        // PRF_CLIENT with PRF_ERASEBKGND and without PRF_CHILDREN is still expected to match
        // PaintTo pixel for pixel, because the only child here is windowless.
        win::SendMessage(p->Handle(), win::WM_PRINTCLIENT, reinterpret_cast<win::WPARAM>(dc),
                         win::PRF_CLIENT | win::PRF_ERASEBKGND);
    });
    auto byPrint = shoot([&](win::HDC dc) {
        win::SendMessage(p->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc),
                         win::PRF_CLIENT | win::PRF_ERASEBKGND | win::PRF_CHILDREN);
    });
    EXPECT_EQ(byPaintTo->Pixel(0, 0), gfx::Color32(gfx::clYellow));
    EXPECT_EQ(byPaintTo->Pixel(3, 3), gfx::Color32(gfx::clRed));
    EXPECT_EQ(byPaintTo->Pixel(7, 7), gfx::Color32(gfx::clBlue));
    // ASSERT_EQ stops at the first differing pixel, so one mismatch does not flood the output with
    // up to 1200 failures.
    for (auto* other : {byPrintClient.get(), byPrint.get()})
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(other->Pixel(x, y), byPaintTo->Pixel(x, y)) << x << "," << y;
    // Only the background when only it is asked for.
    auto eraseOnly = shoot([&](win::HDC dc) {
        win::SendMessage(p->Handle(), win::WM_PRINTCLIENT, reinterpret_cast<win::WPARAM>(dc),
                         win::PRF_ERASEBKGND);
    });
    // Only the erase ran, so where g's blue would be the control's yellow background shows.
    // Neither red nor blue was painted.
    EXPECT_EQ(eraseOnly->Pixel(7, 7), gfx::Color32(gfx::clYellow));
}

TEST(ApplicationWindow, SystemCommandsOffTheTaskbar) {
    wt::ResetDesktop();
    // The first form made through CreateForm becomes the main form, and the assertion checks this
    // before the test relies on it.
    auto* form = Application->CreateForm<TForm>();
    ASSERT_EQ(Application->MainForm(), form);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    wt::ProcessMessages();
    Strings log;
    // The hook only logs WM_SYSCOMMAND reaching the application window. It returns false so the
    // message still gets its normal handling.
    int hook = Application->HookMainWindow([&](TMessage& m) {
        if (m.Msg == win::WM_SYSCOMMAND) log.push_back("app WM_SYSCOMMAND " + Hex(m.WParam));
        return false;
    });
    Application->OnMinimize = [&](TObject*) { log.push_back("OnMinimize"); };
    Application->OnRestore = [&](TObject*) { log.push_back("OnRestore"); };
    // With the main form on the taskbar, minimise and restore are handled by the form, so nothing
    // is logged. Off it, SC_MINIMIZE (F020) and SC_RESTORE (F120) go through the application
    // window and fire OnMinimize and OnRestore. Neither SC_MAXIMIZE nor the restore from maximised
    // is forwarded in either case.
    for (bool onTaskBar : {true, false}) {
        SCOPED_TRACE(onTaskBar);
        log.clear();
        Application->SetMainFormOnTaskBar(onTaskBar);
        win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
        EXPECT_TRUE(win::IsIconic(form->Handle()));
        win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
        EXPECT_FALSE(win::IsIconic(form->Handle()));
        // Restoring from maximised is the form's own business either way.
        win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
        win::SendMessage(form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
        EXPECT_FALSE(win::IsZoomed(form->Handle()));
        if (onTaskBar)
            EXPECT_EQ(log, Strings{});
        else
            EXPECT_EQ(log, (Strings{"app WM_SYSCOMMAND F020", "OnMinimize",
                                    "app WM_SYSCOMMAND F120", "OnRestore"}));
    }
    // Application is shared by all tests, so the hook, the handlers and the taskbar setting are
    // put back, with the setting returned to true as the loop began. The form is deleted before
    // the desktop is reset.
    Application->UnhookMainWindow(hook);
    Application->OnMinimize = nullptr;
    Application->OnRestore = nullptr;
    Application->SetMainFormOnTaskBar(true);
    delete form;
    wt::ResetDesktop();
}

} // namespace
