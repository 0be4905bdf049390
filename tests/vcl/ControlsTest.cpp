// Controls: ownership and parents, message routing and WindowProc chains, windows made when
// needed, alignment and anchors, mouse events and focus.
#include "VclTestUtil.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/Streaming.h"

#include <climits>

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;

namespace {

// Hears of the destruction of the components it watches.
class TWatcher : public TComponent {
public:
    using TComponent::TComponent;
    // Records the names of watched components in the order their removal is reported.
    Strings Removed;

protected:
    // Calls the base first, then records only opRemove. The ownership test expects Label before
    // Button, matching the order in which the owner deletes them.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove) Removed.push_back(AComponent->Name());
    }
};

// A container whose aligned children keep a margin, as a bordered panel does.
class TInsetPanel : public TCustomControl {
public:
    // csAcceptsControls is set in the constructor so controls can be parented to this panel
    // straight away.
    explicit TInsetPanel(TComponent* AOwner) : TCustomControl(AOwner) {
        FControlStyle.Include(TControlStyleFlag::csAcceptsControls);
    }
    int Inset = 0;
    // Shrinks each side of the base client rectangle by Inset, and alignment lays children out in
    // the result. For example, a 300×120 panel with Inset 2 aligns within (2,2)–(298,118). An
    // Inset of 0 leaves the rectangle unchanged.
    void AdjustClientRect(TRect& Rect) override {
        TCustomControl::AdjustClientRect(Rect);
        Rect.Left += Inset;
        Rect.Top += Inset;
        Rect.Right -= Inset;
        Rect.Bottom -= Inset;
    }
};

// Shows what CreateParams gives the window.
class TFramedControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Read only in CreateParams, so a change takes effect only when the window is made again, as
    // RecreateWnd does.
    bool Framed = false;
    // Counts each CreateWnd once the base has returned.
    int Created = 0;

protected:
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        if (Framed) Params.Style |= win::WS_BORDER;
    }
    void CreateWnd() override {
        TCustomControl::CreateWnd();
        ++Created;
    }
};

} // namespace

// --- owners and parents ---

class Ownership : public TVclTest {};

// Owned components are deleted newest first: Label, then Button, then Panel. Only Button and Label
// asked for free notification, so the watcher hears of those two and not of Panel. Deleting the
// form also destroys the windows of its controls.
TEST_F(Ownership, OwnerDeletesNewestFirstAndPartnersHearOfIt) {
    TForm* form = MakeForm();
    auto* panel = new TLogWin(form);
    panel->SetName("Panel");
    panel->SetParent(form);
    auto* button = new TLogWin(form);
    button->SetName("Button");
    button->SetParent(panel);
    auto* label = new TLogGraphic(form);
    label->SetName("Label");
    label->SetParent(panel);
    TWatcher watcher(nullptr);
    button->FreeNotification(&watcher);
    label->FreeNotification(&watcher);
    form->Show();
    wt::ProcessMessages();
    win::HWND buttonWnd = button->Handle();
    ASSERT_TRUE(win::IsWindow(buttonWnd));

    delete form;
    EXPECT_EQ(gEvents, (Strings{"delete Label", "delete Button", "delete Panel"}));
    EXPECT_EQ(watcher.Removed, (Strings{"Label", "Button"}));
    EXPECT_FALSE(win::IsWindow(buttonWnd));
}

// panel was made after its children, so deleting it directly must detach them. They lose their
// parent and Button's window, but they still belong to the form. That leaves two components (child
// and graphic) and no controls on the form.
TEST_F(Ownership, ParentDeletedFirstLetsItsChildrenGo) {
    TForm* form = MakeForm();
    auto* child = new TLogWin(form);
    child->SetName("Child");
    auto* graphic = new TLogGraphic(form);
    auto* panel = new TLogWin(form); // newer than its children
    panel->SetParent(form);
    child->SetParent(panel);
    graphic->SetParent(panel);
    form->Show();
    wt::ProcessMessages();
    win::HWND childWnd = child->Handle();

    delete panel;
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(graphic->Parent(), nullptr);
    EXPECT_FALSE(child->HandleAllocated());
    EXPECT_FALSE(win::IsWindow(childWnd));
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->ControlCount(), 0);
}

// The menu has no owner. Deleting it must still null the control's PopupMenu, so the control never
// refers to a deleted menu.
TEST_F(Ownership, PopupMenuSlotIsClearedWhenItsComponentGoes) {
    TForm* form = MakeForm();
    auto* c = new TLogWin(form);
    auto* menu = new TPopupMenu(nullptr);
    c->SetPopupMenu(menu);
    EXPECT_EQ(c->PopupMenu(), menu);
    delete menu;
    EXPECT_EQ(c->PopupMenu(), nullptr);
}

// --- windows and messages ---

class Windows : public TVclTest {};

// A handle is made on first use together with the parent's. The window is placed at the control's
// bounds relative to the form's client area and is hidden until the form is shown.
TEST_F(Windows, HandlesAreMadeWhenNeededAndFollowTheParent) {
    TForm* form = MakeForm();
    auto* c = new TLogWin(form);
    c->SetBounds(10, 20, 50, 30);
    c->SetParent(form);
    EXPECT_FALSE(c->HandleAllocated()); // the form has no window yet
    win::HWND h = c->Handle();          // asking makes the parent's window too
    EXPECT_TRUE(form->HandleAllocated());
    EXPECT_EQ(win::GetParent(h), form->Handle());
    win::RECT r;
    win::GetWindowRect(h, &r);
    gfx::TPoint o = form->ClientToScreen({10, 20});
    EXPECT_EQ(r, gfx::Bounds(o.X, o.Y, 50, 30));
    EXPECT_EQ(FindControl(h), c);
    EXPECT_FALSE(win::IsWindowVisible(h));
    form->Show();
    EXPECT_TRUE(win::IsWindowVisible(h));
    c->Hide();
    EXPECT_FALSE(win::IsWindowVisible(h));
}

// Recreating swaps the window for a new one built with the current CreateParams. The added
// WS_BORDER takes part of the 60-pixel width, so the client is narrower. The control stays
// visible, and Created shows CreateWnd ran twice.
TEST_F(Windows, RecreateWndAppliesNewCreateParams) {
    TForm* form = MakeForm();
    auto* c = new TFramedControl(form);
    c->SetBounds(10, 10, 60, 40);
    c->SetParent(form);
    form->Show();
    win::HWND first = c->Handle();
    EXPECT_EQ(c->ClientWidth(), 60);
    c->Framed = true;
    c->RecreateWnd();
    win::HWND second = c->Handle();
    EXPECT_NE(first, second);
    EXPECT_FALSE(win::IsWindow(first));
    EXPECT_TRUE(win::GetWindowLong(second, win::GWL_STYLE) & win::WS_BORDER);
    EXPECT_LT(c->ClientWidth(), 60);
    EXPECT_EQ(c->Created, 2);
    EXPECT_TRUE(win::IsWindowVisible(second));
}

// The replacement WindowProc forwards everything except WM_USER+1 to the saved original. SetText
// therefore still sets the window text and is counted once. After the original is put back, the
// second SetText is not counted, and WM_USER+1 reaches default handling, which answers 0.
TEST_F(Windows, WindowProcChainsAndRestores) {
    TForm* form = MakeForm();
    auto* c = new TLogWin(form);
    c->SetParent(form);
    form->Show();
    TWndMethod original = c->WindowProc;
    int seen = 0;
    c->WindowProc = [&, original](TMessage& m) {
        if (m.Msg == CM_TEXTCHANGED) ++seen;
        if (m.Msg == win::WM_USER + 1) {
            m.Result = 42; // answered by the hook alone
            return;
        }
        original(m);
    };
    c->SetText("one");
    EXPECT_EQ(win::SendMessage(c->Handle(), win::WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(win::GetWindowText(c->Handle()), "one"); // the default handling still ran
    c->WindowProc = original;
    c->SetText("two");
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(c->Perform(win::WM_USER + 1), 0);
}

// Each notification constant must equal the fixed number listed, so any change to one of them
// fails here.
TEST_F(Windows, NotificationsCarryThePlatformNumbers) {
    EXPECT_EQ(CM_DIALOGKEY, 0xB005u);
    EXPECT_EQ(CM_DIALOGCHAR, 0xB006u);
    EXPECT_EQ(CM_FOCUSCHANGED, 0xB007u);
    EXPECT_EQ(CM_VISIBLECHANGED, 0xB00Bu);
    EXPECT_EQ(CM_ENABLEDCHANGED, 0xB00Cu);
    EXPECT_EQ(CM_TEXTCHANGED, 0xB012u);
    EXPECT_EQ(CM_MOUSEENTER, 0xB013u);
    EXPECT_EQ(CM_MOUSELEAVE, 0xB014u);
    EXPECT_EQ(CM_SHOWINGCHANGED, 0xB019u);
    EXPECT_EQ(CM_RELEASE, 0xB021u);
}

// Each property setter must send its CM_ notification once, and only when the value changes, so
// the repeated caption adds nothing. Setting a colour clears ParentColor. A later change to the
// form's colour then reaches d, which follows its parent, but not c.
TEST_F(Windows, PropertyChangesNotifyTheControl) {
    TForm* form = MakeForm();
    auto* c = new TLogGraphic(form);
    c->SetParent(form);
    Strings seen;
    TWndMethod original = c->WindowProc;
    c->WindowProc = [&, original](TMessage& m) {
        if (m.Msg == CM_TEXTCHANGED) seen.push_back("text");
        if (m.Msg == CM_ENABLEDCHANGED) seen.push_back("enabled");
        if (m.Msg == CM_VISIBLECHANGED) seen.push_back("visible");
        if (m.Msg == CM_COLORCHANGED) seen.push_back("color");
        original(m);
    };
    c->SetCaption("a");
    c->SetCaption("a"); // unchanged: nothing
    c->SetEnabled(false);
    c->SetVisible(false);
    c->SetColor(gfx::clRed);
    EXPECT_EQ(seen, (Strings{"text", "enabled", "visible", "color"}));
    EXPECT_FALSE(c->ParentColor());
    // A parent colour reaches children that follow it.
    auto* d = new TLogGraphic(form);
    d->SetParent(form);
    form->SetColor(gfx::clBlue);
    EXPECT_EQ(d->Color(), gfx::clBlue);
    EXPECT_EQ(c->Color(), gfx::clRed);
}

// --- alignment ---

class Alignment : public TVclTest {};

// On the 200×100 panel, alignment goes top, bottom, left, right, then client. Top takes
// (0,0,200,10) and bottom (0,80,200,100). Left then gets (0,10,30,80) and right (160,10,200,80) in
// the band between them, and client gets the rest, (30,10,160,80).
TEST_F(Alignment, SidesThenClientShareTheParent) {
    TForm* form = MakeForm();
    auto* panel = new TInsetPanel(form);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetParent(form);
    struct TCase {
        TAlign Align;
        int W, H;
        TRect Expected;
    };
    // The order of creation is not the order of alignment: top, bottom, left, right, client.
    const TCase cases[] = {
        {TAlign::alClient, 5, 5, gfx::Rect(30, 10, 160, 80)},
        {TAlign::alRight, 40, 5, gfx::Rect(160, 10, 200, 80)},
        {TAlign::alLeft, 30, 5, gfx::Rect(0, 10, 30, 80)},
        {TAlign::alBottom, 5, 20, gfx::Rect(0, 80, 200, 100)},
        {TAlign::alTop, 5, 10, gfx::Rect(0, 0, 200, 10)},
    };
    std::vector<TControl*> kids;
    for (const TCase& c : cases) {
        // Children alternate between windowed (even index) and windowless (odd index), so both
        // kinds are aligned the same way.
        TControl* k = (kids.size() % 2) ? static_cast<TControl*>(new TLogGraphic(form))
                                        : static_cast<TControl*>(new TLogWin(form));
        k->SetBounds(0, 0, c.W, c.H);
        k->SetParent(panel);
        k->SetAlign(c.Align);
        kids.push_back(k);
    }
    for (size_t i = 0; i < kids.size(); ++i)
        EXPECT_EQ(kids[i]->BoundsRect(), cases[i].Expected) << "case " << i;

    // AdjustClientRect leaves a margin; a new parent size realigns.
    panel->Inset = 2;
    // With Inset 2 the 300×120 panel aligns within (2,2)–(298,118). Top becomes (2,2,298,12) and
    // bottom (2,98,298,118), then left (2,12,32,98), right (258,12,298,98) and client
    // (32,12,258,98).
    panel->SetBounds(0, 0, 300, 120);
    const TRect after[] = {gfx::Rect(32, 12, 258, 98), gfx::Rect(258, 12, 298, 98),
                           gfx::Rect(2, 12, 32, 98), gfx::Rect(2, 98, 298, 118),
                           gfx::Rect(2, 2, 298, 12)};
    for (size_t i = 0; i < kids.size(); ++i)
        EXPECT_EQ(kids[i]->BoundsRect(), after[i]) << "case " << i;

    // A hidden control gives its place up.
    kids[4]->Hide();
    // kids[4] is the top control. Once it is hidden, the left control grows up to the inset edge
    // at y 2.
    EXPECT_EQ(kids[2]->BoundsRect(), gfx::Rect(2, 2, 32, 98));
}

// Both are aligned to the top, and their order comes from their positions before alignment, not
// from the order of SetAlign. b lay at y 0 and a at y 50, so b takes 0–20 and a takes the 10
// pixels below it.
TEST_F(Alignment, TwoTopControlsStackInTheirOrder) {
    TForm* form = MakeForm();
    auto* panel = new TInsetPanel(form);
    panel->SetBounds(0, 0, 100, 100);
    panel->SetParent(form);
    auto* a = new TLogGraphic(form);
    a->SetBounds(0, 50, 10, 10);
    a->SetParent(panel);
    auto* b = new TLogGraphic(form);
    b->SetBounds(0, 0, 10, 20);
    b->SetParent(panel);
    a->SetAlign(TAlign::alTop);
    b->SetAlign(TAlign::alTop);
    // b lay above a: it stays above.
    EXPECT_EQ(b->BoundsRect(), gfx::Rect(0, 0, 100, 20));
    EXPECT_EQ(a->BoundsRect(), gfx::Rect(0, 20, 100, 30));
}

// The panel grows from 200×100 to 260×130. stretch keeps its left and right distances, so its
// right edge moves from 110 to 170. corner keeps its right and bottom distances, so it moves by
// (60,30) to (210,90) and stays 40×30. limited is asked for 10×40 but gets MinWidth 50 and
// MaxHeight 15.
TEST_F(Alignment, AnchorsKeepDistancesAndConstraintsLimit) {
    TForm* form = MakeForm();
    auto* panel = new TInsetPanel(form);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetParent(form);
    auto* stretch = new TLogGraphic(form);
    stretch->SetBounds(10, 10, 100, 20);
    stretch->SetParent(panel);
    stretch->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight});
    auto* corner = new TLogWin(form);
    corner->SetBounds(150, 60, 40, 30);
    corner->SetParent(panel);
    corner->SetAnchors({TAnchorKind::akRight, TAnchorKind::akBottom});
    auto* limited = new TLogGraphic(form);
    limited->SetParent(panel);
    limited->Constraints()->SetMaxHeight(15);
    limited->Constraints()->SetMinWidth(50);
    limited->SetBounds(0, 0, 10, 40);
    EXPECT_EQ(limited->BoundsRect(), gfx::Rect(0, 0, 50, 15));

    panel->SetBounds(0, 0, 260, 130);
    EXPECT_EQ(stretch->BoundsRect(), gfx::Rect(10, 10, 170, 30));
    EXPECT_EQ(corner->BoundsRect(), gfx::Rect(210, 90, 250, 120));
}

// Bounds from a form file (or from code) are held within what the window system can place, so
// that no sum of a position and a size overflows, in the control or in the anchor rules.
TEST_F(Alignment, HugeBoundsFromAFormFileAreHeldToTheCoordinateLimits) {
    // Each case is a child description: its class name, then one property per line. It is spliced
    // into a form whose own Left is already at the integer maximum.
    struct TCase {
        const char* Name;
        const char* Child; // the child's class and properties
    };
    const TCase cases[] = {
        {"window far right", "TCustomControl\n Left = 2147483647\n Width = 50\n Height = 20"},
        {"window far left", "TCustomControl\n Left = -2147483648\n Top = -2147483648"},
        {"windowless far right",
         "TGraphicControl\n Left = 2147483647\n Top = 2147483647\n Width = 50\n Height = 20"},
        {"huge size", "TCustomControl\n Width = 2147483647\n Height = 2147483647"},
        {"windowless huge size", "TGraphicControl\n Left = 2147483000\n Width = 2147483000"},
        {"anchored right", "TGraphicControl\n Left = 2147483600\n Width = 40\n Height = 20\n"
                           " Anchors = [akRight, akBottom]"},
        {"anchored centre", "TCustomControl\n Left = 2147483647\n Top = 2147483647\n"
                            " Width = 2147483647\n Height = 2147483647\n Anchors = []"},
        {"stretched", "TGraphicControl\n Left = -2147483648\n Width = 2147483647\n"
                      " Anchors = [akLeft, akTop, akRight, akBottom]"},
        {"constrained", "TCustomControl\n Constraints.MinWidth = 2147483647\n"
                        " Constraints.MinHeight = 2147483647"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The text has an object block for form F with one nested object block for C. Each
        // property sits on its own indented line, and each block closes with end.
        std::string text = std::string("object F: TForm\n Left = 2147483647\n Width = 200\n"
                                       " Height = 150\n BorderStyle = bsNone\n"
                                       " object C: ") +
                           c.Child + "\n end\nend\n";
        TForm* form = MakeForm();
        ReadComponentFromText(text, form);
        auto* child = dynamic_cast<TControl*>(form->FindComponent("C"));
        ASSERT_NE(child, nullptr);
        form->Show();
        wt::ProcessMessages();
        // Moving and resizing the form makes the anchored children move, and the repaint and
        // invalidation then make painting run with the limited bounds.
        form->SetBounds(0, 0, 300, 250); // moves the anchored child
        form->Repaint();
        child->Invalidate();
        wt::ProcessMessages();
        // Both the form and the child must end with positions within ±kMaxCoord and sizes between
        // 0 and kMaxWindowSide. The form must also end with exactly the bounds just set.
        for (TControl* k : {static_cast<TControl*>(form), child}) {
            EXPECT_GE(k->Left(), -win::kMaxCoord);
            EXPECT_LE(k->Left(), win::kMaxCoord);
            EXPECT_GE(k->Top(), -win::kMaxCoord);
            EXPECT_LE(k->Top(), win::kMaxCoord);
            EXPECT_GE(k->Width(), 0);
            EXPECT_LE(k->Width(), win::kMaxWindowSide);
            EXPECT_GE(k->Height(), 0);
            EXPECT_LE(k->Height(), win::kMaxWindowSide);
        }
        EXPECT_EQ(form->BoundsRect(), gfx::Rect(0, 0, 300, 250));
        delete form;
    }
}

TEST_F(Alignment, HugeBoundsFromCodeAreHeldToTheCoordinateLimits) {
    TForm* form = MakeForm(0, 0, 200, 150);
    auto* graphic = new TLogGraphic(form);
    graphic->SetParent(form);
    auto* window = new TLogWin(form);
    window->SetParent(form);
    form->Show();
    for (TControl* c : {static_cast<TControl*>(graphic), static_cast<TControl*>(window)}) {
        // INT_MAX and INT_MIN are limited to kMaxCoord, -kMaxCoord and kMaxWindowSide for both
        // kinds of control. The client-size setters are limited the same way, with a negative
        // height held at 0. Ordinary bounds afterwards are taken exactly, so the limiting leaves
        // nothing behind.
        c->SetBounds(INT_MAX, INT_MIN, INT_MAX, INT_MAX);
        wt::ProcessMessages();
        EXPECT_EQ(c->BoundsRect(), gfx::Bounds(win::kMaxCoord, -win::kMaxCoord, win::kMaxWindowSide,
                                               win::kMaxWindowSide));
        c->SetClientWidth(INT_MAX);
        c->SetClientHeight(INT_MIN);
        EXPECT_EQ(c->Width(), win::kMaxWindowSide);
        EXPECT_EQ(c->Height(), 0);
        c->SetBounds(10, 20, 30, 40);
        EXPECT_EQ(c->BoundsRect(), gfx::Bounds(10, 20, 30, 40));
    }
}

// --- mouse ---

class Mouse : public TVclTest {
protected:
    // A form with a windowed control A and a windowless control B side by side.
    void SetUp() override {
        // With no border, the form's client area starts at screen (100,100). A therefore covers
        // screen x 110–160 and B covers x 200–250, both at y 110–160. The log is cleared so the
        // tests see only their own events.
        TVclTest::SetUp();
        Form = MakeForm(100, 100, 300, 200);
        Form->SetBorderStyle(TBorderStyle::bsNone);
        A = new TLogWin(Form);
        A->SetName("A");
        A->SetBounds(10, 10, 50, 50);
        A->SetParent(Form);
        B = new TLogGraphic(Form);
        B->SetName("B");
        B->SetBounds(100, 10, 50, 50);
        B->SetParent(Form);
        LogMouse(A);
        LogMouse(B);
        Form->Show();
        wt::ProcessMessages();
        gEvents.clear();
    }
    TForm* Form = nullptr;
    TLogWin* A = nullptr;
    TLogGraphic* B = nullptr;
};

// (135,135) lies in A and (140,140) is still in A. (225,135) lies in B, (300,250) is form
// background, and (20,20) is off the form. Each control gets exactly one enter and one leave, and
// no control is under the mouse at the end.
TEST_F(Mouse, CrossingTwoControlsEntersAndLeavesInOrder) {
    wt::MoveMouse(50, 50); // desktop
    wt::MoveMouse(135, 135);
    wt::MoveMouse(140, 140); // inside A: nothing new
    wt::MoveMouse(225, 135);
    wt::MoveMouse(300, 250); // the form's background
    wt::MoveMouse(20, 20);   // off the form
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"A enter", "A leave", "B enter", "B leave"}));
    EXPECT_EQ(MouseControl(), nullptr);
}

TEST_F(Mouse, LeavingTheWindowStraightToTheDesktopLeaves) {
    wt::MoveMouse(135, 135);
    wt::MoveMouse(5, 5);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"A enter", "A leave"}));
}

// The pointer stays where the previous case left it, so clicking B after A starts with "A leave"
// and "B enter".
TEST_F(Mouse, ClickGivesDownClickUpOnBothKinds) {
    struct TCase {
        TControl* Control;
        Strings Expected;
    };
    const TCase cases[] = {{A, {"A enter", "A down", "A click", "A up"}},
                           {B, {"A leave", "B enter", "B down", "B click", "B up"}}};
    for (const TCase& c : cases) {
        gEvents.clear();
        gfx::TPoint p = Centre(c.Control);
        wt::Click(p.X, p.Y);
        wt::ProcessMessages();
        EXPECT_EQ(gEvents, c.Expected);
    }
}

TEST_F(Mouse, ReleaseOutsideGivesNoClick) {
    gfx::TPoint p = Centre(A);
    wt::Press(p.X, p.Y);
    // The release is off A but is still delivered to A as "A up". No click fires because the
    // button went up outside the control.
    wt::Release(p.X + 200, p.Y + 100);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"A enter", "A down", "A leave", "A up"}));
}

TEST_F(Mouse, DoubleClickFollowsThePlatformSequence) {
    std::vector<win::UINT> messages;
    TWndMethod original = A->WindowProc;
    A->WindowProc = [&, original](TMessage& m) {
        // Collects the raw left-button messages; WM_LBUTTONDOWN, WM_LBUTTONUP and WM_LBUTTONDBLCLK
        // are consecutive numbers, so one range test covers all three.
        if (m.Msg >= win::WM_LBUTTONDOWN && m.Msg <= win::WM_LBUTTONDBLCLK)
            messages.push_back(m.Msg);
        original(m);
    };
    gfx::TPoint p = Centre(A);
    wt::DoubleClick(p.X, p.Y);
    wt::ProcessMessages();
    A->WindowProc = original;
    EXPECT_EQ(messages, (std::vector<win::UINT>{win::WM_LBUTTONDOWN, win::WM_LBUTTONUP,
                                                win::WM_LBUTTONDBLCLK, win::WM_LBUTTONUP}));
    // The first up gives the click. The second press arrives as WM_LBUTTONDBLCLK, which is logged
    // as "dblclick" followed by a down flagged as double.
    EXPECT_EQ(gEvents, (Strings{"A enter", "A down", "A click", "A up", "A dblclick",
                                "A down(double)", "A up"}));

    // A control that takes no double clicks sees two clicks instead.
    gEvents.clear();
    B->SetControlStyle(B->ControlStyle() - TControlStyle{TControlStyleFlag::csDoubleClicks});
    // The clock is moved 1000 ms on so the clicks on A fall outside the double-click time. B,
    // which lacks csDoubleClicks, then gets two plain down/click/up runs.
    wt::Headless().SetNow(win::GetTickCount64() + 1000);
    p = Centre(B);
    wt::DoubleClick(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"A leave", "B enter", "B down", "B click", "B up", "B down",
                                "B click", "B up"}));
}

TEST_F(Mouse, ControlsThatClickThemselvesAfterTheUpGiveDownUpClick) {
    // A button-like control: no click events of the base; it clicks once the up is handled.
    class TPushButton : public TCustomControl {
    public:
        // Without csClickEvents the base fires no click on the mouse-up.
        explicit TPushButton(TComponent* o) : TCustomControl(o) {
            FControlStyle.Exclude(TControlStyleFlag::csClickEvents);
        }

    protected:
        // Click is called after the base has handled WM_LBUTTONUP, which is why "P click" comes
        // after "P up".
        void Dispatch(TMessage& m) override {
            TCustomControl::Dispatch(m);
            if (m.Msg == win::WM_LBUTTONUP) Click();
        }
    };
    auto* b = new TPushButton(Form);
    b->SetName("P");
    b->SetBounds(10, 100, 50, 30);
    b->SetParent(Form);
    LogMouse(b);
    gfx::TPoint p = Centre(b);
    wt::Click(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_EQ(gEvents, (Strings{"P enter", "P down", "P up", "P click"}));
}

TEST_F(Mouse, DeletingAControlInItsOwnMouseDownIsSafe) {
    // The reference tracks B and tests false once B is deleted, so the test can check the deletion
    // without touching the deleted control.
    TComponentRef<TControl> b(B);
    B->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { delete B; };
    gfx::TPoint p = Centre(B);
    wt::Click(p.X, p.Y);
    wt::ProcessMessages();
    // The click must finish without using B after its own OnMouseDown deleted it, leaving only A
    // on the form.
    EXPECT_FALSE(b);
    EXPECT_EQ(Form->ControlCount(), 1);
}

// --- focus and keys ---

class Focus : public TVclTest {};

TEST_F(Focus, TabFollowsTabOrderAndEnterExitAreSent) {
    TForm* form = MakeForm();
    TLogWin* c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = new TLogWin(form);
        c[i]->SetName(std::string("C") + char('0' + i));
        c[i]->SetBounds(10, 10 + 40 * i, 50, 30);
        c[i]->SetParent(form);
        c[i]->OnEnter = [](TObject* s) {
            gEvents.push_back(static_cast<TComponent*>(s)->Name() + " enter");
        };
        c[i]->OnExit = [](TObject* s) {
            gEvents.push_back(static_cast<TComponent*>(s)->Name() + " exit");
        };
    }
    // Moving C2 to tab order 0 puts C0 and C1 after it. C1 is no tab stop, so Tab goes from C2 to
    // C0 and Shift+Tab goes back to C2. Each move gives an exit followed by an enter.
    c[2]->SetTabOrder(0);
    c[1]->SetTabStop(false);
    form->Show();
    wt::ProcessMessages();
    // Activation focuses the first control in tab order.
    EXPECT_EQ(form->ActiveControl(), c[2]);
    EXPECT_TRUE(c[2]->Focused());
    wt::Key(win::VK_TAB);
    wt::ProcessMessages();
    EXPECT_TRUE(c[0]->Focused());
    wt::KeyDown(win::VK_SHIFT);
    wt::Key(win::VK_TAB);
    wt::KeyUp(win::VK_SHIFT);
    wt::ProcessMessages();
    EXPECT_TRUE(c[2]->Focused());
    EXPECT_EQ(gEvents, (Strings{"C2 enter", "C2 exit", "C0 enter", "C0 exit", "C2 enter"}));
    EXPECT_EQ(Screen->ActiveControl(), c[2]);
    // Hiding the focused control takes the focus away from it.
    c[2]->Hide();
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_FALSE(c[2]->Focused());
}

TEST_F(Focus, KeyPreviewSeesKeysFirstAndMayTakeThem) {
    TForm* form = MakeForm();
    auto* c = new TLogWin(form);
    c->SetParent(form);
    c->OnKeyDown = [](TObject*, WORD& key, TShiftState) {
        gEvents.push_back("control " + std::to_string(key));
    };
    c->OnKeyPress = [](TObject*, char32_t& ch) {
        gEvents.push_back(std::string("press ") + char(ch));
    };
    form->OnKeyDown = [](TObject*, WORD& key, TShiftState) {
        gEvents.push_back("form " + std::to_string(key));
        // Setting key to 0 in the form's OnKeyDown keeps the key from the control's OnKeyDown.
        if (key == 'B') key = 0;
    };
    form->Show();
    wt::ProcessMessages();
    ASSERT_TRUE(c->Focused());
    wt::Key('A');
    wt::ProcessMessages();
    // Without KeyPreview the form's handler is never called. The character arrives in lowercase
    // because no Shift was held.
    EXPECT_EQ(gEvents, (Strings{"control 65", "press a"}));
    gEvents.clear();
    form->SetKeyPreview(true);
    wt::Key('A');
    wt::Key('B');
    wt::ProcessMessages();
    // A key taken in OnKeyDown has still typed its character, as on the platform.
    EXPECT_EQ(gEvents, (Strings{"form 65", "control 65", "press a", "form 66", "press b"}));
}

// --- fonts and painting ---

class Painting : public TVclTest {};

TEST_F(Painting, FontsFollowTheParentUntilSetThemselves) {
    TForm* form = MakeForm();
    auto* panel = new TInsetPanel(form);
    panel->SetParent(form);
    auto* label = new TLogGraphic(form);
    label->SetParent(panel);
    int changes = 0;
    TWndMethod original = label->WindowProc;
    label->WindowProc = [&, original](TMessage& m) {
        if (m.Msg == CM_FONTCHANGED) ++changes;
        original(m);
    };
    // The height flows from the form through the panel to the label, which gets a single
    // CM_FONTCHANGED. Changing the label's own font colour clears ParentFont, so the later -30
    // does not reach it. SetParentFont(true) takes the form's whole font again, colour included.
    form->Font()->SetHeight(-20);
    EXPECT_EQ(panel->Font()->Height(), -20);
    EXPECT_EQ(label->Font()->Height(), -20);
    EXPECT_TRUE(label->ParentFont());
    EXPECT_EQ(changes, 1);
    label->Font()->SetColor(gfx::clRed);
    EXPECT_FALSE(label->ParentFont());
    form->Font()->SetHeight(-30);
    EXPECT_EQ(label->Font()->Height(), -20);
    label->SetParentFont(true);
    EXPECT_EQ(label->Font()->Height(), -30);
    EXPECT_EQ(label->Font()->Color(), form->Font()->Color());
}

namespace {

// Fills its rectangle through its canvas.
class TFilledGraphic : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // Read in Paint, so a change shows only after the next repaint.
    TColor Fill = gfx::clRed;
    // Counts calls to Paint, so a test can check that a repaint took place.
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(gfx::Rect(0, 0, Width(), Height()));
    }
};

class TFilledWin : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(gfx::clBlue);
        Canvas()->FillRect(gfx::Rect(2, 2, Width() - 2, Height() - 2));
    }
};

// Captures the whole desktop on each call and returns the one pixel asked for.
gfx::TColor32 ScreenPixel(int x, int y) {
    gfx::TBitmap32 img;
    wt::CaptureDesktop(img);
    return img.Pixel(x, y);
}

} // namespace

TEST_F(Painting, ControlsPaintThroughTheirCanvasOverTheFormsColour) {
    TForm* form = MakeForm(100, 100, 200, 100);
    form->SetBorderStyle(TBorderStyle::bsNone);
    form->SetColor(gfx::clLime);
    auto* g = new TFilledGraphic(form);
    g->SetBounds(10, 10, 20, 20);
    g->SetParent(form);
    auto* w = new TFilledWin(form);
    w->SetBounds(50, 10, 20, 20);
    w->SetColor(gfx::clYellow);
    w->SetParent(form);
    form->Show();
    wt::ProcessMessages();
    // The form's client area starts at (100,100). g covers screen x and y 110–129, so 129 is red
    // and 130 is the form's lime. w starts at x 150, where its 2-pixel frame is erased in yellow,
    // and its blue fill starts at 152.
    EXPECT_EQ(ScreenPixel(105, 105), gfx::clLime32);
    EXPECT_EQ(ScreenPixel(110, 110), gfx::clRed32);
    EXPECT_EQ(ScreenPixel(129, 129), gfx::clRed32);
    EXPECT_EQ(ScreenPixel(130, 130), gfx::clLime32);
    EXPECT_EQ(ScreenPixel(150, 110), gfx::Color32(gfx::clYellow)); // erased in its colour
    EXPECT_EQ(ScreenPixel(152, 112), gfx::clBlue32);
    int paints = g->Paints;
    g->Fill = gfx::clBlue;
    g->Invalidate();
    wt::ProcessMessages();
    // Invalidate followed by draining the queue must give exactly one more Paint.
    EXPECT_EQ(g->Paints, paints + 1);
    EXPECT_EQ(ScreenPixel(115, 115), gfx::clBlue32);
    // Hidden, it leaves the form's colour behind.
    g->Hide();
    wt::ProcessMessages();
    EXPECT_EQ(ScreenPixel(115, 115), gfx::clLime32);
}

// --- stacking, scaling, accelerators, cursors ---

class Stacking : public TVclTest {};

TEST_F(Stacking, TheTopmostChildTakesTheMouseAndBringToFrontChangesIt) {
    TForm* form = MakeForm(100, 100, 300, 200);
    form->SetBorderStyle(TBorderStyle::bsNone);
    struct TKind {
        bool Windowed;
    };
    for (TKind k : {TKind{true}, TKind{false}}) {
        gEvents.clear();
        // a and b share the same bounds, and b, made later, lies on top. The clicks therefore go
        // to b, then to a after BringToFront, then to b after SendToBack. Both kinds are tried,
        // and the pair is deleted so the second pass starts with only the new controls.
        TControl* a = k.Windowed ? static_cast<TControl*>(new TLogWin(form))
                                 : static_cast<TControl*>(new TLogGraphic(form));
        TControl* b = k.Windowed ? static_cast<TControl*>(new TLogWin(form))
                                 : static_cast<TControl*>(new TLogGraphic(form));
        a->SetName(k.Windowed ? "WA" : "GA");
        b->SetName(k.Windowed ? "WB" : "GB");
        for (TControl* c : {a, b}) {
            c->SetBounds(10, 10, 50, 50);
            c->SetParent(form);
            LogMouse(c);
            // Enter and leave handlers are removed so the log holds only down, click and up.
            c->OnMouseEnter = c->OnMouseLeave = nullptr;
        }
        form->Show();
        wt::ProcessMessages();
        auto click = [] {
            wt::Click(130, 130);
            wt::ProcessMessages();
            // The clock is moved on after each click so the next click at the same point is not
            // taken as a double click.
            wt::Headless().SetNow(win::GetTickCount64() + 1000); // no double click
        };
        click();
        a->BringToFront();
        click();
        a->SendToBack();
        click();
        std::string na = a->Name(), nb = b->Name();
        EXPECT_EQ(gEvents,
                  (Strings{nb + " down", nb + " click", nb + " up", na + " down", na + " click",
                           na + " up", nb + " down", nb + " click", nb + " up"}));
        delete a;
        delete b;
    }
}

TEST_F(Stacking, ScalingForPixelsPerInchScalesBoundsAndChildren) {
    TForm* form = MakeForm();
    auto* panel = new TInsetPanel(form);
    panel->SetBounds(10, 20, 100, 50);
    panel->SetParent(form);
    auto* child = new TLogGraphic(form);
    child->SetBounds(4, 6, 30, 10);
    child->Constraints()->SetMinWidth(20);
    child->SetParent(panel);
    // Scaling to 144 multiplies everything by 1.5 here. The panel's 10,20,100,50 becomes
    // 15,30,150,75, the child's 4,6,30,10 becomes 6,9,45,15, and MinWidth 20 becomes 30.
    panel->ScaleForPPI(144);
    EXPECT_EQ(panel->BoundsRect(), gfx::Bounds(15, 30, 150, 75));
    EXPECT_EQ(child->BoundsRect(), gfx::Bounds(6, 9, 45, 15));
    EXPECT_EQ(child->Constraints()->MinWidth(), 30);
    EXPECT_EQ(child->CurrentPPI(), 144);
}

TEST_F(Stacking, AltKeysReachTheFormAsDialogChars) {
    TForm* form = MakeForm();
    auto* c = new TLogWin(form);
    c->SetParent(form);
    std::vector<win::WPARAM> chars;
    TWndMethod original = c->WindowProc;
    // Takes CM_DIALOGCHAR itself and answers 1, so with Alt held the O key arrives here as the
    // dialog character 'o', in lowercase.
    c->WindowProc = [&, original](TMessage& m) {
        if (m.Msg == CM_DIALOGCHAR) {
            chars.push_back(m.WParam);
            m.Result = 1;
            return;
        }
        original(m);
    };
    form->Show();
    wt::ProcessMessages();
    wt::KeyDown(win::VK_MENU);
    wt::Key('O');
    wt::KeyUp(win::VK_MENU);
    wt::ProcessMessages();
    c->WindowProc = original;
    EXPECT_EQ(chars, (std::vector<win::WPARAM>{'o'}));
}

TEST_F(Stacking, TheCursorOfTheControlUnderTheMouseShows) {
    TForm* form = MakeForm(100, 100, 300, 200);
    form->SetBorderStyle(TBorderStyle::bsNone);
    auto* g = new TLogGraphic(form);
    g->SetBounds(10, 10, 50, 50);
    g->SetCursor(crHandPoint);
    g->SetParent(form);
    auto* w = new TLogWin(form);
    w->SetBounds(100, 10, 50, 50);
    w->SetCursor(crIBeam);
    w->SetParent(form);
    form->Show();
    struct TCase {
        int X, Y;
        win::TCursorShape Shape;
    };
    // (130,130) lies in g, (220,130) lies in w, and (300,250) is the form's background, which
    // shows the arrow.
    for (TCase c :
         {TCase{130, 130, win::TCursorShape::Hand}, TCase{220, 130, win::TCursorShape::IBeam},
          TCase{300, 250, win::TCursorShape::Arrow}}) {
        wt::MoveMouse(c.X, c.Y);
        wt::ProcessMessages();
        EXPECT_EQ(wt::Headless().CursorShape(), c.Shape) << c.X;
    }
}

TEST_F(Stacking, RecreatingAParentRemakesItsChildrenShown) {
    TForm* form = MakeForm(100, 100, 300, 200);
    auto* panel = new TInsetPanel(form);
    panel->SetBounds(10, 10, 100, 100);
    panel->SetParent(form);
    auto* child = new TLogWin(form);
    child->SetBounds(5, 5, 20, 20);
    child->SetParent(panel);
    form->Show();
    win::HWND oldForm = form->Handle(), oldChild = child->Handle();
    // Changing the border style of a shown form makes a new window. The old form and child windows
    // are destroyed, and the child is remade visible under the panel with its bounds kept.
    form->SetBorderStyle(TBorderStyle::bsSingle); // a new window
    EXPECT_FALSE(win::IsWindow(oldForm));
    EXPECT_FALSE(win::IsWindow(oldChild));
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_TRUE(win::IsWindowVisible(child->Handle()));
    EXPECT_EQ(win::GetParent(child->Handle()), panel->Handle());
    EXPECT_EQ(win::GetParent(panel->Handle()), form->Handle());
    EXPECT_EQ(child->BoundsRect(), gfx::Bounds(5, 5, 20, 20));
}

TEST_F(Stacking, UnhandledWheelGoesToTheParent) {
    TForm* form = MakeForm();
    auto* c = new TLogWin(form);
    c->SetBounds(10, 10, 50, 50);
    c->SetParent(form);
    Strings seen;
    c->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        seen.push_back("control " + std::to_string(delta));
        // The control marks only negative deltas as handled, so the +120 turn goes on to the form
        // and the -120 turn does not.
        handled = delta < 0;
    };
    form->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        seen.push_back("form " + std::to_string(delta));
        handled = true;
    };
    form->Show();
    wt::ProcessMessages();
    ASSERT_TRUE(c->Focused());
    wt::MoveMouse(Centre(c).X, Centre(c).Y); // the wheel turns what lies under the pointer
    wt::Wheel(-120);
    wt::Wheel(120);
    wt::ProcessMessages();
    EXPECT_EQ(seen, (Strings{"control -120", "control 120", "form 120"}));
}

TEST_F(Painting, AControlPaintsIntoAGivenDC) {
    // What lies under a transparent control is taken by letting its parent paint into an image.
    TForm* form = MakeForm(100, 100, 200, 100);
    auto* panel = new TInsetPanel(form);
    panel->SetBounds(0, 0, 60, 40);
    panel->SetColor(gfx::clLime);
    panel->SetParent(form);
    auto* g = new TFilledGraphic(form);
    g->SetBounds(10, 10, 20, 20);
    g->SetParent(panel);
    form->Show();
    wt::ProcessMessages();
    gfx::TBitmap32 img(60, 40);
    img.Clear(gfx::clBlack32);
    win::HDC dc = win::CreateBitmapDC(&img);
    // The erase is sent before the paint, so g's red lands on top of the panel's lime rather than
    // under it. Pixels outside g, such as (35,35), must show lime, not the black the image was
    // cleared to.
    panel->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0);
    panel->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc), 0);
    win::DeleteDC(dc);
    EXPECT_EQ(img.Pixel(2, 2), gfx::clLime32);
    EXPECT_EQ(img.Pixel(15, 15), gfx::clRed32);
    EXPECT_EQ(img.Pixel(35, 35), gfx::clLime32);
}
