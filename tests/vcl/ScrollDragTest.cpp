// Scrolling controls (the scroll bar control, ScrollBy, the wheel under the pointer) and drag
// and drop between controls (sessions, acceptance and cursor, Escape, drag images).
#include "VclTestUtil.h"

#include "platform/vcl/DragDrop.h"
#include "platform/vcl/StdCtrls.h"

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;

namespace {

// Fixture for the scrolling tests. It adds nothing to TVclTest, so each test makes its own form
// with MakeForm and shows it before sending input.
class Scrolling : public TVclTest {};

// Names a scroll code for the event log by indexing the table with the code's integer value. The
// table must therefore keep the enumeration's order, and it covers only these nine codes.
std::string CodeName(TScrollCode c) {
    static const char* names[] = {"scLineUp", "scLineDown", "scPageUp", "scPageDown", "scPosition",
                                  "scTrack",  "scTop",      "scBottom", "scEndScroll"};
    return names[int(c)];
}

// A vertical bar of 217 pixels: arrows of 17, and with 0..1000 and a page of 100 an 18-pixel
// thumb over a 165-pixel run.
TEST_F(Scrolling, ScrollBarControlFollowsTheUsersScrolling) {
    TForm* form = MakeForm();
    auto* bar = new TScrollBar(form);
    bar->SetKind(TScrollBarKind::sbVertical);
    // After SetKind the bar measures 17 by 121. SetBounds then gives it the 217-pixel height that
    // the thumb arithmetic above assumes.
    EXPECT_EQ(bar->Width(), 17);
    EXPECT_EQ(bar->Height(), 121);
    bar->SetBounds(10, 10, 17, 217);
    bar->SetParent(form);
    bar->SetParams(0, 0, 1000);
    bar->SetPageSize(100);
    // A line step moves the position by 5 and a page step by 50. The page size of 100 sizes the
    // thumb and limits the highest position.
    bar->SetSmallChange(5);
    bar->SetLargeChange(50);
    Strings seen;
    // OnScroll and OnChange append to the same log, so one expectation checks the order of the two
    // events as well as their values.
    bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
        seen.push_back(CodeName(code) + " " + std::to_string(pos));
    };
    bar->OnChange = [&](TObject*) { seen.push_back("change " + std::to_string(bar->Position())); };
    form->Show();
    wt::ProcessMessages();
    // Input is in screen coordinates, so each click is offset from the bar's client origin. x 8
    // lies midway across the 17-pixel bar.
    gfx::TPoint o = bar->ClientToScreen({0, 0});
    // y 210 falls within the last 17 pixels of the bar, 200 to 216.
    wt::Click(o.X + 8, o.Y + 210); // the down arrow
    // After the line step the thumb starts at 17 + 5 * 165 / 901 = 17, because 825 / 901 rounds
    // down to 0. It covers 17 to 34, so y 150 lies on the track below the thumb.
    wt::Click(o.X + 8, o.Y + 150); // the track after the thumb
    wt::ProcessMessages();
    // The arrow moves by SmallChange and the track click by LargeChange, not by the page size: 0 +
    // 5 = 5, then 5 + 50 = 55. Each user action closes with scEndScroll.
    EXPECT_EQ(seen, (Strings{"scLineDown 5", "change 5", "scEndScroll 5", "scPageDown 55",
                             "change 55", "scEndScroll 55"}));
    EXPECT_EQ(win::GetScrollPos(bar->Handle(), win::SB_VERT), 55);
    // The thumb of 55 starts at 17 + 55 * 165 / 901 = 27; dragged to the end.
    seen.clear();
    // y 30 lands inside the 18-pixel thumb that starts at 27. Moving far past the end of the bar
    // takes the thumb to the last position, 1000 - 100 + 1 = 901.
    wt::Press(o.X + 8, o.Y + 30);
    wt::MoveMouse(o.X + 8, o.Y + 400);
    wt::Release(o.X + 8, o.Y + 400);
    wt::ProcessMessages();
    // The move reports scTrack and the release reports scPosition, both at 901. OnChange fires
    // once, after scTrack, because the position changes only then.
    EXPECT_EQ(seen, (Strings{"scTrack 901", "change 901", "scPosition 901", "scEndScroll 901"}));
    // Positions set by the program are held within the range, and raise OnChange only when
    // they change.
    seen.clear();
    // 5000 is held to 901, which is already the position, and setting 901 again changes nothing.
    // Neither call reaches OnChange.
    bar->SetPosition(5000);
    bar->SetPosition(901);
    bar->SetPageSize(5000); // refused: larger than the range
    EXPECT_EQ(bar->PageSize(), 100);
    EXPECT_EQ(seen, Strings{});
    // Lowering the maximum pulls the position down to the new last position, 500 - 100 + 1 = 401,
    // and raises one OnChange.
    bar->SetMax(500);
    EXPECT_EQ(bar->Position(), 401);
    EXPECT_EQ(seen, Strings{"change 401"});
}

// ScrollBy offsets every child by (5, -20), whether or not the child has a window: (10, 50)
// becomes (15, 30) and (60, 50) becomes (65, 30).
TEST_F(Scrolling, ScrollByMovesEveryChild) {
    TForm* form = MakeForm();
    auto* box = new TLogWin(form);
    box->SetBounds(0, 0, 200, 200);
    box->SetParent(form);
    auto* windowed = new TLogWin(form);
    windowed->SetBounds(10, 50, 30, 30);
    windowed->SetParent(box);
    auto* graphic = new TLogGraphic(form);
    graphic->SetBounds(60, 50, 30, 30);
    graphic->SetParent(box);
    form->Show();
    wt::ProcessMessages();
    box->ScrollBy(5, -20);
    wt::ProcessMessages();
    EXPECT_EQ(windowed->BoundsRect(), gfx::Bounds(15, 30, 30, 30));
    EXPECT_EQ(graphic->BoundsRect(), gfx::Bounds(65, 30, 30, 30));
    // The windowed child's native window moves as well: its screen rectangle starts at the
    // control's client origin.
    win::RECT wr;
    win::GetWindowRect(windowed->Handle(), &wr);
    EXPECT_EQ(wr.TopLeft(), windowed->ClientToScreen({0, 0}));
}

TEST_F(Scrolling, WheelReachesTheControlUnderThePointerNotTheFocus) {
    TForm* form = MakeForm();
    auto* focused = new TLogWin(form);
    focused->SetBounds(0, 0, 100, 100);
    focused->SetParent(form);
    auto* under = new TLogWin(form);
    under->SetBounds(150, 0, 100, 100);
    under->SetParent(form);
    Strings seen;
    // Each handler captures its own control by value, so the shared lambda body can record which
    // control received the event.
    for (TLogWin* c : {focused, under})
        c->OnMouseWheel = [&seen, c, focused](TObject*, TShiftState, int delta, TPoint,
                                              bool& handled) {
            seen.push_back((c == focused ? "focused " : "under ") + std::to_string(delta));
            handled = true;
        };
    form->Show();
    focused->SetFocus();
    gfx::TPoint p = Centre(under);
    wt::MoveMouse(p.X, p.Y);
    wt::Wheel(-240);
    wt::ProcessMessages();
    EXPECT_TRUE(focused->Focused());
    // The log holds one entry: the control under the pointer got the delta of -240 unchanged, and
    // the focused control's handler never ran.
    EXPECT_EQ(seen, Strings{"under -240"});
}

// Three 100x100 controls sit side by side on a 400x200 form: Src at x 10, Refuser at 140 and Dst
// at 270. Moving between their centres therefore always crosses from one control into another.
class Dragging : public TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        Form = MakeForm(100, 100, 400, 200);
        Src = Make(10);
        Refuser = Make(140);
        Dst = Make(270);
        Form->Show();
        wt::ProcessMessages();
    }
    TLogWin* Make(int x) {
        auto* c = new TLogWin(Form);
        c->SetBounds(x, 10, 100, 100);
        c->SetParent(Form);
        return c;
    }
    // Labels the objects passed to drag events for the log. A null target prints "none", which is
    // how an end without a drop shows up.
    std::string NameOf(TObject* o) const {
        return o == Src       ? "src"
               : o == Dst     ? "dst"
               : o == Refuser ? "refuser"
               : o            ? "other"
                              : "none";
    }
    // Logs every drag event of the three controls; Dst accepts what comes from Src.
    void LogDrags() {
        Src->OnStartDrag = [this](TObject*, TDragObject*&) { Log.push_back("src start"); };
        Src->OnEndDrag = [this](TObject* s, TObject* target, int, int) {
            Log.push_back(NameOf(s) + " end " + NameOf(target));
        };
        for (TLogWin* c : {Refuser, Dst}) {
            c->OnDragOver = [this, c](TObject* s, TObject* source, int, int, TDragState st,
                                      bool& accept) {
                // The table is indexed by the drag state's integer value, so its order must be
                // enter, leave, move.
                static const char* states[] = {"enter", "leave", "move"};
                Log.push_back(NameOf(s) + " " + states[int(st)] + " " + NameOf(source));
                // Only Dst accepts, and only a drag that comes from Src. Refuser's refusal is what
                // puts the No cursor on screen.
                accept = c == Dst && source == Src;
            };
            // Drop coordinates are in the target's client space; for example, the centre of a
            // 100x100 control is 50,50.
            c->OnDragDrop = [this](TObject* s, TObject* source, int x, int y) {
                Log.push_back(NameOf(s) + " drop " + NameOf(source) + " at " + std::to_string(x) +
                              "," + std::to_string(y));
            };
        }
    }
    TForm* Form = nullptr;
    TLogWin *Src = nullptr, *Refuser = nullptr, *Dst = nullptr;
    Strings Log;
};

TEST_F(Dragging, SessionFromBeginDragToDropWithTheCursorShowingAcceptance) {
    LogDrags();
    Src->SetDragCursor(crHandPoint);
    Src->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
        Src->BeginDrag(false); // after the default threshold
    };
    gfx::TPoint s = Centre(Src), r = Centre(Refuser), d = Centre(Dst);
    wt::Press(s.X, s.Y);
    wt::MoveMouse(s.X + 3, s.Y); // within the threshold: nothing yet
    wt::ProcessMessages();
    // Src already counts as dragging and OnStartDrag has run, yet no control has had a drag-over
    // event.
    EXPECT_TRUE(Src->Dragging());
    EXPECT_EQ(Log, Strings{"src start"});
    wt::MoveMouse(r.X, r.Y);
    wt::ProcessMessages();
    // Over Refuser, which refuses, the cursor shows the No shape. Over Dst, which accepts, it
    // shows the Hand shape of crHandPoint.
    EXPECT_EQ(wt::Headless().CursorShape(), win::TCursorShape::No);
    wt::MoveMouse(d.X, d.Y);
    wt::ProcessMessages();
    EXPECT_EQ(wt::Headless().CursorShape(), win::TCursorShape::Hand);
    ASSERT_NE(DragObject(), nullptr);
    EXPECT_EQ(DragObject()->DragTarget(), Dst);
    wt::Release(d.X, d.Y);
    wt::ProcessMessages();
    // Each control gets enter, move and leave in turn. The target is left before the drop, and
    // OnEndDrag names the target that accepted.
    EXPECT_EQ(Log, (Strings{"src start", "refuser enter src", "refuser move src",
                            "refuser leave src", "dst enter src", "dst move src",
                            "dst move src", // the release comes with a move to its point
                            "dst leave src", "dst drop src at 50,50", "src end dst"}));
    EXPECT_FALSE(Src->Dragging());
    EXPECT_EQ(DragObject(), nullptr);
}

// Escape ends the drag with no target even while the pointer is over a control that accepts. A
// release over a refusing control ends it the same way.
TEST_F(Dragging, EscapeCancelsAnAutomaticDrag) {
    LogDrags();
    Src->SetDragMode(TDragMode::dmAutomatic);
    bool pressed = false;
    Src->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { pressed = true; };
    gfx::TPoint s = Centre(Src), d = Centre(Dst);
    wt::Press(s.X, s.Y); // starts at once, and takes the press
    wt::MoveMouse(d.X, d.Y);
    wt::Key(win::VK_ESCAPE);
    wt::Release(d.X, d.Y);
    wt::ProcessMessages();
    EXPECT_FALSE(pressed);
    EXPECT_EQ(Log, (Strings{"src start", "dst enter src", "dst move src", "dst leave src",
                            "src end none"}));
    EXPECT_FALSE(Src->Dragging());
    // A release on a target that refuses ends the drag without a drop, too.
    Log.clear();
    // dmAutomatic is still set, so this press starts a second drag at once.
    wt::Press(s.X, s.Y);
    wt::MoveMouse(Centre(Refuser).X, Centre(Refuser).Y);
    wt::Release(Centre(Refuser).X, Centre(Refuser).Y);
    wt::ProcessMessages();
    // Releasing over a refusing control brings the extra move, a leave and an end with no target,
    // but no drop.
    EXPECT_EQ(Log, (Strings{"src start", "refuser enter src", "refuser move src",
                            "refuser move src", "refuser leave src", "src end none"}));
}

TEST_F(Dragging, ControlsFreedDuringTheDragAreForgotten) {
    LogDrags();
    gfx::TPoint s = Centre(Src), d = Centre(Dst);
    // BeginDrag(true) starts the drag at once, so the pointer is placed over Src first.
    wt::MoveMouse(s.X, s.Y);
    wt::ProcessMessages();
    Src->BeginDrag(true);
    wt::MoveMouse(d.X, d.Y);
    wt::ProcessMessages();
    ASSERT_NE(DragObject(), nullptr);
    delete Dst; // the target goes while the pointer is over it
    Dst = nullptr;
    wt::MoveMouse(d.X + 1, d.Y);
    wt::ProcessMessages();
    // Once Dst is deleted, the next move makes the form, which now lies under the pointer, the
    // target.
    EXPECT_EQ(DragObject()->DragTarget(), Form); // what now lies under the pointer
    delete Src;                                  // and the dragged control too
    Src = nullptr;
    wt::Release(d.X + 1, d.Y);
    wt::ProcessMessages();
    EXPECT_EQ(DragObject(), nullptr);
    // After the deletions the log gains nothing: no leave, drop or end is reported for the freed
    // controls.
    EXPECT_EQ(Log, (Strings{"src start", "dst enter src", "dst move src"}));
    // A new drag can start.
    Refuser->BeginDrag(true);
    EXPECT_TRUE(Refuser->Dragging());
    Refuser->EndDrag(false);
    EXPECT_FALSE(Refuser->Dragging());
}

// A drag object of its own, freed by the drag, with an image shown under the pointer.
int gImageObjects = 0;
// Counts its live instances in gImageObjects from constructor to destructor, so a test can check
// that the drag frees the object it was given. It logs how the drag finished after the base class
// has handled the end.
class TImageDragObject : public TDragObjectEx {
public:
    TImageDragObject(TDragImageList* Images, Strings& Log) : FImages(Images), FLog(Log) {
        ++gImageObjects;
        SetAlwaysShowDragImages(true);
    }
    ~TImageDragObject() override { --gImageObjects; }
    TDragImageList* GetDragImages() override { return FImages; }
    void Finished(TObject* Target, int X, int Y, bool Accepted) override {
        TDragObjectEx::Finished(Target, X, Y, Accepted);
        FLog.push_back(std::string("finished ") + (Accepted ? "accepted" : "refused"));
    }

private:
    // The image list is not owned here. It lives on the test's stack and must outlive the drag.
    TDragImageList* FImages;
    // The log belongs to the fixture and is held by reference.
    Strings& FLog;
};

TEST_F(Dragging, DragImageFollowsThePointerAsAClickThroughLayeredWindow) {
    TDragImageList images(10, 10);
    gfx::TBitmap32 red;
    red.SetSize(10, 10);
    red.Clear(gfx::Color32(255, 0, 0, 255));
    images.Add(red);
    // Image 0 has its hot spot at (2, 3). The window is placed so that this point sits under the
    // pointer: a 10x10 window spanning d.X - 2 to d.X + 8 and d.Y - 3 to d.Y + 7.
    images.SetDragImage(0, 2, 3);
    TObject* source = nullptr;
    // Assigning the object in OnStartDrag replaces the default drag object. The drag frees it at
    // the end, which brings the count back to 0.
    Src->OnStartDrag = [&](TObject*, TDragObject*& object) {
        object = new TImageDragObject(&images, Log);
    };
    Dst->OnDragOver = [&](TObject*, TObject* s, int, int, TDragState, bool& accept) {
        source = s;
        accept = true;
    };
    gfx::TPoint d = Centre(Dst);
    wt::MoveMouse(Centre(Src).X, Centre(Src).Y);
    wt::ProcessMessages();
    Src->BeginDrag(true);
    EXPECT_EQ(gImageObjects, 1);
    wt::MoveMouse(d.X, d.Y);
    wt::ProcessMessages();
    win::HWND w = images.DragWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(win::IsWindowVisible(w));
    win::RECT wr;
    win::GetWindowRect(w, &wr);
    EXPECT_EQ(wr, gfx::Rect(d.X - 2, d.Y - 3, d.X + 8, d.Y + 7));
    EXPECT_NE(win::WindowFromPoint(d), w); // the drag still sees the control below
    gfx::TBitmap32 desk;
    wt::CaptureDesktop(desk);
    // The image really appears on screen: the captured desktop is red at the pointer.
    EXPECT_EQ(desk.Pixel(d.X, d.Y), gfx::Color32(255, 0, 0, 255));
    EXPECT_EQ(source, DragObject()); // not a control's drag: the object is the source
    wt::Release(d.X, d.Y);
    wt::ProcessMessages();
    // Only Finished writes to the log in this test, because LogDrags is not called. Dst accepted,
    // so it logs "accepted".
    EXPECT_EQ(Log, Strings{"finished accepted"});
    EXPECT_EQ(images.DragWindow(), nullptr);
    EXPECT_EQ(gImageObjects, 0);
}

} // namespace
