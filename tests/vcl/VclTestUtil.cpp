/*
 * Gives each test a freshly reset headless desktop, an empty shared event log and a way to make
 * unowned forms that are deleted at teardown. LogMouse points a control's mouse, click and
 * enter/leave handlers at gEvents, and the two logging control classes add a "delete <Name>" line
 * when destroyed, so tests can check both event order and destruction order. Centre turns a
 * control's middle into screen coordinates for simulated clicks.
 */
#include "VclTestUtil.h"

namespace vcltest {

using namespace vcl;

Strings gEvents;

void TVclTest::SetUp() {
    win::testing::ResetDesktop();
    gEvents.clear();
}

void TVclTest::TearDown() {
    // MakeForm gives forms no owner, so each must be deleted here; any "delete" lines this adds to
    // gEvents come after the test's checks and are cleared by the next SetUp.
    for (auto& f : FForms)
        delete f.Get();
    FForms.clear();
    win::testing::ResetDesktop();
}

TForm* TVclTest::MakeForm(int x, int y, int w, int h) {
    auto* f = new TForm(nullptr);
    f->SetBounds(x, y, w, h);
    FForms.emplace_back(f);
    return f;
}

namespace {

std::string Name(TObject* Sender) {
    auto* c = dynamic_cast<TComponent*>(Sender);
    // Senders that are not components are logged as "?".
    return c ? c->Name() : "?";
}

} // namespace

void LogMouse(TControl* Control) {
    Control->OnMouseDown = [](TObject* s, TMouseButton, TShiftState shift, int, int) {
        // A second press counted as a double click arrives with ssDouble in the shift state and is
        // logged as "down(double)" rather than "down".
        gEvents.push_back(Name(s) +
                          (shift.Contains(TShiftStateFlag::ssDouble) ? " down(double)" : " down"));
    };
    Control->OnMouseUp = [](TObject* s, TMouseButton, TShiftState, int, int) {
        gEvents.push_back(Name(s) + " up");
    };
    Control->OnClick = [](TObject* s) { gEvents.push_back(Name(s) + " click"); };
    Control->OnDblClick = [](TObject* s) { gEvents.push_back(Name(s) + " dblclick"); };
    Control->OnMouseEnter = [](TObject* s) { gEvents.push_back(Name(s) + " enter"); };
    Control->OnMouseLeave = [](TObject* s) { gEvents.push_back(Name(s) + " leave"); };
}

TLogWin::TLogWin(TComponent* AOwner) : TCustomControl(AOwner) {
    SetTabStop(true);
}

TLogWin::~TLogWin() {
    gEvents.push_back("delete " + Name());
}

TLogGraphic::TLogGraphic(TComponent* AOwner) : TGraphicControl(AOwner) {}

TLogGraphic::~TLogGraphic() {
    gEvents.push_back("delete " + Name());
}

gfx::TPoint Centre(TControl* Control) {
    // Halves the width and height in client coordinates, e.g. a 50x20 control gives (25, 10), then
    // maps that to the screen.
    return Control->ClientToScreen({Control->Width() / 2, Control->Height() / 2});
}

} // namespace vcltest
