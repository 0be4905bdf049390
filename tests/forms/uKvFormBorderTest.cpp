// The layered shadow border on the headless desktop: where the four windows lie for each mode,
// what they show, how they follow their form through moves, sizes and window states, how they
// take (or let through) the mouse, and what happens when the form or the border goes first.
#include "forms/uKvFormBorder.h"
#include "forms/uKvMessages.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"
#include "support/BorderDriver.h"
#include "support/TestUtil.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using bordertest::TBorderDriver;
using testing_support::Hex;

namespace {

using TSide = TkvFormLayerBorderType;
using win::HWND;
using win::POINT;
using win::RECT;
using win::WPARAM;

// Gives the window's screen rectangle, or an all-zero rectangle when the pointer is null or no
// handle exists yet, so the checks below can read a freed or unmade border window without calling
// into it.
RECT WinRect(TkvFormLayerWindow* w) {
    RECT r{};
    if (w && w->HandleAllocated()) win::GetWindowRect(w->Handle(), &r);
    return r;
}

// Prints size before position, for example "416x13 at (92, 92)", so a failed EXPECT_EQ on two
// strings shows both rectangles whole.
std::string Str(const RECT& r) {
    return std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + " at (" +
           std::to_string(r.Left) + ", " + std::to_string(r.Top) + ")";
}

// The windows' composed content is blank: nothing shows anywhere.
bool Blank(TkvFormLayerWindow* w) {
    // A window whose image cannot be composed counts as blank. Otherwise the window is blank only
    // when every pixel has a zero alpha byte (the top 8 bits); colour bits alone do not count.
    gfx::TBitmap32 img;
    if (!win::ComposeWindowImage(w->Handle(), img)) return true;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            if (img.Pixel(x, y) >> 24) return false;
    return true;
}

// A point of a window where its content shows (alpha above `minAlpha`), in screen coordinates,
// outside `avoid`.
bool ShowingPoint(TkvFormLayerWindow* w, const RECT& avoid, POINT& pt, unsigned minAlpha = 0) {
    // The window's rectangle turns image coordinates into screen ones. A found pixel at image (x,
    // y) is reported as (r.Left + x, r.Top + y).
    gfx::TBitmap32 img;
    RECT r = WinRect(w);
    if (!win::ComposeWindowImage(w->Handle(), img)) return false;
    // From the middle out, away from where the side windows overlap the top and bottom ones.
    for (int y = 0; y < img.Height(); ++y)
        for (int i = 0; i < img.Width(); ++i) {
            // Each row is scanned from its middle column, wrapping round through the modulo. In a
            // 416-wide image the order is 208, 209, … 415, 0, … 207.
            int x = (img.Width() / 2 + i) % img.Width();
            // The alpha must be strictly above minAlpha, so the default of 0 accepts any pixel
            // that shows at all. Points inside `avoid`, usually the form's own rectangle, are
            // skipped.
            if ((img.Pixel(x, y) >> 24) > minAlpha && !avoid.Contains({r.Left + x, r.Top + y})) {
                pt = {r.Left + x, r.Top + y};
                return true;
            }
        }
    return false;
}

// Each test gets a form, a border and a driver that forwards the form's messages to the border.
// Tests that build several of them in one loop tear each one down by hand before making the next.
class FormBorder : public vcltest::TVclTest {
protected:
    void SetUp() override {
        vcltest::TVclTest::SetUp();
        // Clears any image hook an earlier test installed, so a border asking for an image gets
        // only what the resource manager itself holds.
        TVaDiroResManagerObj()->OnGetImage = nullptr;
    }
    void TearDown() override {
        // The driver goes first because it holds the border. Border is a component reference that
        // the tests show turning false once the component is freed, so deleting what it holds is
        // harmless when a test has already freed the border.
        Driver.reset();
        delete Border.Get();
        TVaDiroResManagerObj()->OnGetImage = nullptr;
        vcltest::TVclTest::TearDown();
    }
    // A form at (x, y) with a border (configured by `setup`) driven from its messages, shown.
    TForm* MakeBordered(const std::function<void(TKvFormLayerBorder*)>& setup = nullptr,
                        int x = 100, int y = 100, int w = 400, int h = 300) {
        // The form comes first and the border after, with no owner. `setup` runs before the driver
        // and before Show, so transparency, stretch kind, image and sizes are in place when the
        // windows first appear.
        Form = MakeForm(x, y, w, h);
        Border = new TKvFormLayerBorder(nullptr);
        if (setup) setup(Border.Get());
        Driver = std::make_unique<TBorderDriver>(Form, Border.Get());
        Form->Show();
        // The four windows are placed and painted from the form's messages, so the queue is
        // drained before anyone looks at them.
        win::testing::ProcessMessages();
        return Form;
    }
    TKvFormLayerBorder* B() { return Border.Get(); }
    // The order is fixed: top, bottom, left, right. Rects().front() is therefore the top window
    // and Rects().back() the right one.
    std::vector<TkvFormLayerWindow*> Windows() {
        return {B()->TopBorder, B()->BottomBorder, B()->LeftBorder, B()->RightBorder};
    }
    // The four border windows lie directly behind the form.
    ::testing::AssertionResult BehindForm() {
        // Only set membership is checked. Windows in z-order are distinct, so four steps that each
        // land on a border handle prove that all four lie directly under the form.
        std::set<HWND> want;
        for (auto* w : Windows())
            want.insert(w->Handle());
        HWND h = Form->Handle();
        for (int i = 0; i < 4; ++i) {
            // GW_HWNDNEXT walks one step down the z-order from the form each time. Any other
            // window in between fails at the step where it stands.
            h = win::GetWindow(h, win::GW_HWNDNEXT);
            if (!want.count(h))
                return ::testing::AssertionFailure()
                       << "window " << i << " behind the form is not a border window";
        }
        return ::testing::AssertionSuccess();
    }
    bool AllBlank() {
        for (auto* w : Windows())
            if (!Blank(w)) return false;
        return true;
    }
    bool NoneBlank() {
        for (auto* w : Windows())
            if (Blank(w)) return false;
        return true;
    }
    std::vector<RECT> Rects() {
        std::vector<RECT> r;
        for (auto* w : Windows())
            r.push_back(WinRect(w));
        return r;
    }

    // Form is the latest form made by MakeBordered or by the controls fixture. The base test also
    // tracks it through FForms.
    TForm* Form = nullptr;
    TComponentRef<TKvFormLayerBorder> Border;
    std::unique_ptr<TBorderDriver> Driver;
};

// One expected placement of the four windows for one pair of Transparent and stretch kind, all for
// a 400x300 form at (100, 100).
struct TGeometryCase {
    const char* Name;
    bool Transparent;
    TKvStretchKind Kind;
    RECT Top, Bottom, Left, Right;
};

TEST_F(FormBorder, WindowsLieAroundTheFormAsEachModeCutsThem) {
    // With 8-pixel sides and inflate 5, 5, −5, −5, the stretched top is 8 + 5 = 13 high and 400 +
    // 16 = 416 wide at (92, 92). In transparent mode the sides then fill only the 300 − 10 = 290
    // rows between the top and bottom windows. In tiled transparent mode no inflate applies, so
    // every window is 8 thick.
    const TGeometryCase cases[] = {
        {"transparent, stretched", true, TKvStretchKind::skAuto, gfx::Bounds(92, 92, 416, 13),
         gfx::Bounds(92, 395, 416, 13), gfx::Bounds(92, 105, 13, 290),
         gfx::Bounds(495, 105, 13, 290)},
        // Tiled and transparent, the border lies wholly outside the form.
        {"transparent, tiled", true, TKvStretchKind::skTile, gfx::Bounds(92, 92, 416, 8),
         gfx::Bounds(92, 400, 416, 8), gfx::Bounds(92, 100, 8, 300), gfx::Bounds(500, 100, 8, 300)},
        {"not transparent, stretched", false, TKvStretchKind::skAuto, gfx::Bounds(92, 92, 416, 13),
         gfx::Bounds(92, 395, 416, 13), gfx::Bounds(92, 92, 13, 316),
         gfx::Bounds(495, 92, 13, 316)},
        {"not transparent, tiled", false, TKvStretchKind::skTile, gfx::Bounds(92, 92, 416, 13),
         gfx::Bounds(92, 395, 416, 13), gfx::Bounds(92, 92, 13, 316),
         gfx::Bounds(495, 92, 13, 316)},
    };
    // Each case builds and frees its own form, border and driver, so the windows of one case
    // cannot stand in the z-order of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeBordered([&](TKvFormLayerBorder* b) {
            b->SetTransparent(c.Transparent);
            b->SetStretchKind(c.Kind);
        });
        EXPECT_EQ(Str(WinRect(B()->TopBorder)), Str(c.Top));
        EXPECT_EQ(Str(WinRect(B()->BottomBorder)), Str(c.Bottom));
        EXPECT_EQ(Str(WinRect(B()->LeftBorder)), Str(c.Left));
        EXPECT_EQ(Str(WinRect(B()->RightBorder)), Str(c.Right));
        EXPECT_TRUE(BehindForm());
        EXPECT_TRUE(NoneBlank());
        // The user's inflate values stay as they were set, whatever the mode used.
        EXPECT_EQ(B()->InflateSize()->Left(), 5);
        EXPECT_EQ(B()->InflateSize()->Right(), -5);
        // The same teardown order as TearDown: driver, then border, then form. FForms is then
        // cleared, so it no longer lists the freed form.
        Driver.reset();
        delete B();
        delete Form;
        FForms.clear();
    }
}

TEST_F(FormBorder, DefaultsAndSettersKeepWhatTheyAreGiven) {
    // The border is made without owner or form, so it makes no windows; TopBorder stays null and
    // Visible is false.
    TKvFormLayerBorder b(nullptr);
    EXPECT_TRUE(b.Transparent());
    EXPECT_TRUE(b.DragEnabled());
    EXPECT_EQ(b.StretchKind(), TKvStretchKind::skAuto);
    EXPECT_EQ(b.Image(), "VaDiroSlider_Zez_light_bkg");
    EXPECT_EQ((std::vector<int>{b.Size()->Left(), b.Size()->Top(), b.Size()->Right(),
                                b.Size()->Bottom()}),
              (std::vector<int>{8, 8, 8, 8}));
    EXPECT_EQ((std::vector<int>{b.InflateSize()->Left(), b.InflateSize()->Top(),
                                b.InflateSize()->Right(), b.InflateSize()->Bottom()}),
              (std::vector<int>{5, 5, -5, -5}));
    // Width sums the left and right sides, 8 + 8 = 16. After SetSize with 1, 2, 3, 4, Height is
    // top plus bottom, 2 + 4 = 6.
    EXPECT_EQ(b.Size()->Width(), 16);
    EXPECT_FALSE(b.Visible());
    EXPECT_EQ(b.TopBorder, nullptr);
    TKvBorderSize s;
    s.SetLeft(1);
    s.SetTop(2);
    s.SetRight(3);
    s.SetBottom(4);
    // The values are taken from `s`, a local that could go away; the later reads go through
    // b.Size().
    b.SetSize(&s);
    EXPECT_EQ(b.Size()->Height(), 6);
    EXPECT_EQ(b.Size()->Right(), 3);
}

// A border read from a form file takes every published setting; the defaults are left out of
// the text, the image is written even when it is the built-in one.
TEST_F(FormBorder, PublishedSettingsSurviveAFormFile) {
    // The border is owned by the form and named, so it is written as a child in the form's text
    // and can be found by name after reading.
    Form = MakeForm();
    Form->SetName("BorderedForm");
    auto* border = new TKvFormLayerBorder(Form);
    border->SetName("Shadow");
    std::string text = WriteComponentToText(Form);
    // The image is written even at its built-in value, while DragEnabled and the sizes at their
    // defaults are left out of the text.
    EXPECT_NE(text.find("Image = 'VaDiroSlider_Zez_light_bkg'"), std::string::npos) << text;
    EXPECT_EQ(text.find("DragEnabled"), std::string::npos) << text;
    EXPECT_EQ(text.find(" Size.Left"), std::string::npos) << text;

    border->SetDragEnabled(false);
    border->SetStretchKind(TKvStretchKind::skTile);
    border->SetImage("VaDiroButton");
    border->SetTransparent(false);
    border->Size()->SetLeft(3);
    border->Size()->SetBottom(12);
    border->InflateSize()->SetTop(0);
    text = WriteComponentToText(Form);
    // The first border is freed before reading, so the one found under "Shadow" can only be the
    // one read from the text.
    delete border;

    // Only the changed values were written; sides not in the text keep their defaults, giving Size
    // 3, 8, 8, 12 and InflateSize 5, 0, −5, −5.
    ReadComponentFromText(text, Form);
    auto* read = dynamic_cast<TKvFormLayerBorder*>(Form->FindComponent("Shadow"));
    ASSERT_NE(read, nullptr) << text;
    EXPECT_FALSE(read->DragEnabled());
    EXPECT_EQ(read->StretchKind(), TKvStretchKind::skTile);
    EXPECT_EQ(read->Image(), "VaDiroButton");
    EXPECT_FALSE(read->Transparent());
    EXPECT_EQ((std::vector<int>{read->Size()->Left(), read->Size()->Top(), read->Size()->Right(),
                                read->Size()->Bottom()}),
              (std::vector<int>{3, 8, 8, 12}));
    EXPECT_EQ((std::vector<int>{read->InflateSize()->Left(), read->InflateSize()->Top(),
                                read->InflateSize()->Right(), read->InflateSize()->Bottom()}),
              (std::vector<int>{5, 0, -5, -5}));
}

// A probe image as big as the whole border area of a small form: each pixel holds its own
// column in red and row in green, so the stretch copies it unchanged and every pixel of a
// border window tells which pixel of the area it shows.
constexpr int kFormW = 30, kFormH = 20, kSide = 8;
// The area is 30 + 16 = 46 by 20 + 16 = 36 pixels. Both fit in a byte, so the column and row codes
// cannot carry into each other.
constexpr int kAreaW = kFormW + 2 * kSide, kAreaH = kFormH + 2 * kSide;

void InstallProbeImage() {
    // Every pixel is fully opaque, with its column in bits 16–23 and its row in bits 8–15. A copy
    // that moves, scales or blends a pixel therefore changes its value.
    auto probe = std::make_shared<TVaDiroImage>(kAreaW, kAreaH);
    for (int y = 0; y < kAreaH; ++y)
        for (int x = 0; x < kAreaW; ++x)
            probe->SetPixel(x, y, 0xFF000000u | (unsigned(x) << 16) | (unsigned(y) << 8) | 0x80);
    // The hook answers only for "BorderProbe" and leaves `image` alone for any other id. SetUp and
    // TearDown clear it again.
    TVaDiroResManagerObj()->OnGetImage = [probe](vcl::TObject*, const std::string& id,
                                                 std::shared_ptr<TVaDiroImage>& image) {
        if (id == "BorderProbe") image = probe;
    };
}

TEST_F(FormBorder, EveryWindowPixelShowsTheAreaPixelAtItsScreenPlace) {
    InstallProbeImage();
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparent" : "not transparent");
        // The form is 30x20 at (50, 60), so the probe has exactly one pixel for each pixel of the
        // border area around it.
        MakeBordered(
            [&](TKvFormLayerBorder* b) {
                b->SetImage("BorderProbe");
                b->SetTransparent(transparent);
            },
            50, 60, kFormW, kFormH);
        // With 8-pixel sides the area starts at (42, 52). The window pixel drawn at screen (42,
        // 52) must carry column 0 and row 0.
        int originX = 50 - kSide, originY = 60 - kSide; // the area's (0, 0) on the screen
        int bad = 0;
        std::string first;
        for (auto* w : Windows()) {
            gfx::TBitmap32 img;
            ASSERT_TRUE(win::ComposeWindowImage(w->Handle(), img));
            RECT r = WinRect(w);
            // The composed image must be as wide as the window itself, or the screen position
            // worked out from x would be off.
            ASSERT_EQ(img.Width(), r.Width());
            for (int y = 0; y < img.Height(); ++y)
                for (int x = 0; x < img.Width(); ++x) {
                    // The pixel's screen place minus the area origin gives the area pixel it must
                    // show. The difference is taken as unsigned, so a place left of or above the
                    // area wraps to a huge value and cannot match.
                    unsigned ax = unsigned(r.Left + x - originX),
                             ay = unsigned(r.Top + y - originY);
                    gfx::TColor32 want = 0xFF000000u | (ax << 16) | (ay << 8) | 0x80;
                    // `!bad++` is true only on the first mismatch, so `first` keeps the first bad
                    // pixel while `bad` counts them all.
                    if (img.Pixel(x, y) != want && !bad++)
                        first = "window at " + Str(r) + ", pixel (" + std::to_string(x) + ", " +
                                std::to_string(y) + "): " + Hex(img.Pixel(x, y)) + ", wanted " +
                                Hex(want);
                }
        }
        EXPECT_EQ(bad, 0) << first;
        // The left window covers exactly the rows between the top and bottom windows.
        if (transparent) {
            // With the 20-high form the top window spans rows 52 to 65 and the bottom one starts
            // at 60 + 20 − 5 = 75. The left window must cover exactly rows 65 to 75.
            EXPECT_EQ(WinRect(B()->LeftBorder).Top, WinRect(B()->TopBorder).Bottom);
            EXPECT_EQ(WinRect(B()->LeftBorder).Bottom, WinRect(B()->BottomBorder).Top);
        }
        Driver.reset();
        delete B();
        delete Form;
        FForms.clear();
    }
}

TEST_F(FormBorder, AnUnknownImageGivesBlankWindowsInTheirPlaces) {
    // The image id is unknown to the resource manager and no hook is set, so the border has no
    // picture to draw.
    MakeBordered([](TKvFormLayerBorder* b) {
        b->SetImage("NoSuchBorderImage");
        b->SetTransparent(false);
    });
    // The windows are still placed as usual: 416x13 at (92, 92) for the default 400x300 form at
    // (100, 100).
    EXPECT_EQ(Str(WinRect(B()->TopBorder)), Str(gfx::Bounds(92, 92, 416, 13)));
    EXPECT_TRUE(AllBlank());
    // Nothing shows, so nothing takes the mouse: the desktop lies under a border pixel.
    EXPECT_EQ(win::WindowFromPoint({95, 95}), nullptr);
    Form->SetBounds(120, 110, 300, 200);
    win::testing::ProcessMessages();
    // The not-transparent left window spans the full height plus the sides: 200 + 16 = 216 rows
    // from 110 − 8 = 102.
    EXPECT_EQ(Str(WinRect(B()->LeftBorder)), Str(gfx::Bounds(112, 102, 13, 216)));
    EXPECT_TRUE(AllBlank());
}

// The border alone blanks and unblanks its windows: a side window hidden and shown again as a
// form (whose own show handling runs) stays blank while the border is minimized.
TEST_F(FormBorder, AWindowShownAgainStaysBlankWhileTheBorderIsMinimized) {
    MakeBordered();
    // Minimizing is called on the border directly, not through the form, so only the border's own
    // state says the windows are to stay blank.
    B()->Minimizing();
    for (auto* w : Windows()) {
        // Hide and Show run the window's own show handling. The test checks that this handling
        // does not undo the blanking.
        w->Hide();
        w->Show();
        win::testing::ProcessMessages();
        EXPECT_TRUE(w->IsHided());
        EXPECT_TRUE(Blank(w));
    }
    // Restoring alone brings every window's picture back.
    B()->Restoring();
    for (auto* w : Windows())
        EXPECT_FALSE(Blank(w));
}

TEST_F(FormBorder, WindowsFollowTheFormThroughMovesSizesAndStates) {
    MakeBordered();
    // The expected places in transparent stretched mode. For the 320x240 form at (140, 120), the
    // top is 336x13 at (132, 112), the bottom starts at row 120 + 240 − 5 = 355, and the sides are
    // 230 high from row 125.
    auto expectAround = [&](int x, int y, int w, int h) {
        EXPECT_EQ(Str(WinRect(B()->TopBorder)), Str(gfx::Bounds(x - 8, y - 8, w + 16, 13)));
        EXPECT_EQ(Str(WinRect(B()->BottomBorder)), Str(gfx::Bounds(x - 8, y + h - 5, w + 16, 13)));
        EXPECT_EQ(Str(WinRect(B()->LeftBorder)), Str(gfx::Bounds(x - 8, y + 5, 13, h - 10)));
        EXPECT_EQ(Str(WinRect(B()->RightBorder)), Str(gfx::Bounds(x + w - 5, y + 5, 13, h - 10)));
    };
    expectAround(100, 100, 400, 300);
    Form->SetBounds(150, 130, 400, 300);
    win::testing::ProcessMessages();
    expectAround(150, 130, 400, 300);
    EXPECT_TRUE(BehindForm());
    Form->SetBounds(140, 120, 320, 240);
    win::testing::ProcessMessages();
    expectAround(140, 120, 320, 240);

    // Another window comes between; activating the form brings its border back behind it.
    TForm* other = MakeForm(200, 200, 100, 100);
    other->Show();
    win::testing::ProcessMessages();
    win::SetActiveWindow(Form->Handle());
    win::testing::ProcessMessages();
    EXPECT_TRUE(BehindForm());

    // Maximizing blanks the border, and restoring brings back both the pictures and the places
    // from before.
    win::SendMessage(Form->Handle(), win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
    win::testing::ProcessMessages();
    EXPECT_TRUE(AllBlank()) << "maximized";
    win::SendMessage(Form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    win::testing::ProcessMessages();
    EXPECT_TRUE(NoneBlank()) << "restored from maximized";
    expectAround(140, 120, 320, 240);

    win::SendMessage(Form->Handle(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
    win::testing::ProcessMessages();
    EXPECT_TRUE(AllBlank()) << "minimized";
    win::SendMessage(Form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    win::testing::ProcessMessages();
    EXPECT_TRUE(NoneBlank()) << "restored from minimized";
    expectAround(140, 120, 320, 240);
    EXPECT_TRUE(BehindForm());

    // Hiding the form is handled like minimizing: the border windows keep their handles but show
    // nothing.
    Form->Hide();
    win::testing::ProcessMessages();
    EXPECT_TRUE(AllBlank()) << "hidden";
    Form->Show();
    win::testing::ProcessMessages();
    EXPECT_TRUE(NoneBlank()) << "shown again";

    // Closed, the form leaves its border where it was, whatever MoveWithForm is told.
    std::vector<RECT> before = Rects();
    Form->Close();
    win::testing::ProcessMessages();
    // Once the form is closed, the border records it and ignores moves, resizes and restores until
    // the form is shown again.
    EXPECT_TRUE(B()->FormClosed());
    EXPECT_TRUE(AllBlank()) << "closed";
    B()->MoveWithForm(300, 300);
    B()->SetBoundsWithForm();
    B()->Restoring();
    // Only the top window's left edge and the right window's top edge are compared; together they
    // would shift under any move.
    EXPECT_EQ(Rects().front().Left, before.front().Left);
    EXPECT_EQ(Rects().back().Top, before.back().Top);
    EXPECT_TRUE(AllBlank());
    // Shown again, it is the form's border once more.
    Form->Show();
    win::testing::ProcessMessages();
    EXPECT_FALSE(B()->FormClosed());
    EXPECT_TRUE(NoneBlank());
}

// The border looks the same before and after a trip through another state, in both modes.
TEST_F(FormBorder, MinimizeOrMaximizeAndRestoreGiveTheSamePicture) {
    // Both stretch kinds are tried with both minimize and maximize, each on a freshly built form.
    for (TKvStretchKind kind : {TKvStretchKind::skAuto, TKvStretchKind::skTile}) {
        for (WPARAM cmd : {win::SC_MINIMIZE, win::SC_MAXIMIZE}) {
            SCOPED_TRACE(std::string(kind == TKvStretchKind::skTile ? "tiled" : "stretched") +
                         (cmd == win::SC_MINIMIZE ? ", minimize" : ", maximize"));
            MakeBordered([&](TKvFormLayerBorder* b) { b->SetStretchKind(kind); });
            gfx::TBitmap32 before, after;
            // A whole-desktop capture catches any change in the border's picture as well as in its
            // place.
            win::testing::CaptureDesktop(before);
            std::vector<RECT> rects = Rects();
            // Two round trips show that leaving and restoring a state does not build up changes
            // from one trip to the next.
            for (int round = 0; round < 2; ++round) {
                win::SendMessage(Form->Handle(), win::WM_SYSCOMMAND, cmd, 0);
                win::testing::ProcessMessages();
                win::SendMessage(Form->Handle(), win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
                win::testing::ProcessMessages();
            }
            win::testing::CaptureDesktop(after);
            for (size_t i = 0; i < rects.size(); ++i)
                EXPECT_EQ(Str(Rects()[i]), Str(rects[i]));
            ASSERT_EQ(after.Width(), before.Width());
            int diff = 0;
            for (int y = 0; y < before.Height(); ++y)
                for (int x = 0; x < before.Width(); ++x)
                    diff += before.Pixel(x, y) != after.Pixel(x, y);
            EXPECT_EQ(diff, 0);
            Driver.reset();
            delete B();
            delete Form;
            FForms.clear();
        }
    }
}

TEST_F(FormBorder, ChangingTheModeAfterATiledShowBringsTheInflateBack) {
    MakeBordered([](TKvFormLayerBorder* b) { b->SetStretchKind(TKvStretchKind::skTile); });
    // Tiled mode places the left window with no inflate: 8 wide, from row 100, 300 high.
    EXPECT_EQ(Str(WinRect(B()->LeftBorder)), Str(gfx::Bounds(92, 100, 8, 300)));
    B()->SetStretchKind(TKvStretchKind::skAuto);
    // After the mode changes, SetBoundsWithForm lays the windows out again, and the stored inflate
    // of 5 gives back 13 wide from row 105 and 290 high.
    B()->SetBoundsWithForm();
    EXPECT_EQ(Str(WinRect(B()->LeftBorder)), Str(gfx::Bounds(92, 105, 13, 290)));
    EXPECT_EQ(Str(WinRect(B()->TopBorder)), Str(gfx::Bounds(92, 92, 416, 13)));
}

TEST_F(FormBorder, ShowingAgainAfterAMinimizeLetsTheNextMinimizeBlank) {
    MakeBordered();
    B()->Minimizing();
    EXPECT_TRUE(AllBlank());
    // Show between two Minimizing calls must leave the border able to blank again on the second
    // one.
    B()->Show();
    EXPECT_TRUE(NoneBlank());
    B()->Minimizing();
    EXPECT_TRUE(AllBlank());
    B()->Restoring();
    EXPECT_TRUE(NoneBlank());
}

TEST_F(FormBorder, TransparentWindowsLetTheMouseThrough) {
    // A window under the border, so the point has something to land on.
    TForm* under = MakeForm(20, 20, 600, 500);
    under->Show();
    win::testing::ProcessMessages();
    MakeBordered();
    RECT fr;
    win::GetWindowRect(Form->Handle(), &fr);
    POINT pt;
    // The search avoids the form's rectangle, so the point lies on border pixels that show outside
    // the form.
    ASSERT_TRUE(ShowingPoint(B()->TopBorder, fr, pt));
    RECT ur;
    win::GetWindowRect(under->Handle(), &ur);
    ASSERT_TRUE(ur.Contains(pt)) << pt.X << ", " << pt.Y;
    // GA_ROOT turns whatever child of the form lies under the point into the form itself.
    EXPECT_EQ(win::GetAncestor(win::WindowFromPoint(pt), win::GA_ROOT), under->Handle());
    // All three extended styles must be set together; the mask keeps any other styles out of the
    // comparison.
    EXPECT_EQ(win::DWORD(win::GetWindowLong(B()->TopBorder->Handle(), win::GWL_EXSTYLE)) &
                  (win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT | win::WS_EX_TOOLWINDOW),
              win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT | win::WS_EX_TOOLWINDOW);
}

TEST_F(FormBorder, PressingANonTransparentBorderDragsTheFormWithoutActivatingTheBorder) {
    MakeBordered([](TKvFormLayerBorder* b) { b->SetTransparent(false); });
    RECT fr;
    win::GetWindowRect(Form->Handle(), &fr);
    POINT pt;
    ASSERT_TRUE(ShowingPoint(B()->TopBorder, fr, pt));
    EXPECT_EQ(win::WindowFromPoint(pt), B()->TopBorder->Handle());
    // A border window must refuse activation on a click, or pressing it would take the focus from
    // the form.
    EXPECT_EQ(win::SendMessage(B()->TopBorder->Handle(), win::WM_MOUSEACTIVATE,
                               WPARAM(Form->Handle()), 0),
              win::MA_NOACTIVATE);
    HWND active = win::GetActiveWindow();
    // The press lands on a showing border pixel outside the form. The release is 30 right and 20
    // down, so the form ends at (130, 120).
    win::testing::Press(pt.X, pt.Y);
    win::testing::MoveMouse(pt.X + 10, pt.Y + 5);
    win::testing::MoveMouse(pt.X + 30, pt.Y + 20);
    win::testing::Release(pt.X + 30, pt.Y + 20);
    win::testing::ProcessMessages();
    EXPECT_EQ(Form->Left(), 130);
    EXPECT_EQ(Form->Top(), 120);
    // The windows follow the drag: the top is at (122, 112), and the right one at 130 + 400 − 5 =
    // 525 spans 300 + 16 = 316 rows.
    EXPECT_EQ(Str(WinRect(B()->TopBorder)), Str(gfx::Bounds(122, 112, 416, 13)));
    EXPECT_EQ(Str(WinRect(B()->RightBorder)), Str(gfx::Bounds(525, 112, 13, 316)));
    EXPECT_NE(win::GetActiveWindow(), B()->TopBorder->Handle());
    EXPECT_EQ(win::GetActiveWindow(), active);
    EXPECT_TRUE(BehindForm());

    // With dragging off, a press moves nothing.
    B()->SetDragEnabled(false);
    // The windows are shown again for the form with no title-bar control list.
    B()->ShowWithForm(nullptr);
    ASSERT_TRUE(ShowingPoint(B()->TopBorder, fr, pt));
    // The form's rectangle is read again after the drag, so the point found next avoids the form
    // where it now stands.
    win::GetWindowRect(Form->Handle(), &fr);
    ASSERT_TRUE(ShowingPoint(B()->TopBorder, fr, pt));
    win::testing::Press(pt.X, pt.Y);
    win::testing::MoveMouse(pt.X + 30, pt.Y + 20);
    win::testing::Release(pt.X + 30, pt.Y + 20);
    win::testing::ProcessMessages();
    // With dragging off, the same press, move and release leaves the form's left edge where the
    // last drag put it.
    EXPECT_EQ(Form->Left(), 130);
}

TEST_F(FormBorder, BorderWindowsPassOnlyTheCaptionMoveToTheForm) {
    MakeBordered([](TKvFormLayerBorder* b) { b->SetTransparent(false); });
    std::vector<WPARAM> seen;
    TWndMethod old = Form->WindowProc;
    // The hook swallows every system command the form receives and logs its WParam. All other
    // messages go to the original window procedure.
    Form->WindowProc = [&](TMessage& m) {
        if (m.Msg == win::WM_SYSCOMMAND) {
            seen.push_back(m.WParam);
            return;
        }
        old(m);
    };
    // Three commands are sent to the left window. The test requires that only the raw 0xF012 one
    // is passed on.
    for (WPARAM cmd : {win::SC_CLOSE, WPARAM(0xF012), win::SC_MINIMIZE})
        win::SendMessage(B()->LeftBorder->Handle(), win::WM_SYSCOMMAND, cmd, 0);
    Form->WindowProc = old;
    EXPECT_EQ(seen, (std::vector<WPARAM>{0xF012}));
    // The close command sent to the border window must not destroy that window either.
    EXPECT_TRUE(win::IsWindow(B()->LeftBorder->Handle()));
    // (95, 120) lies inside the not-transparent left window, which spans columns 92 to 105. A hit
    // test there answers HTOBJECT.
    EXPECT_EQ(
        win::SendMessage(B()->LeftBorder->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(95, 120)),
        win::HTOBJECT);
}

// Showing the border again from inside a border window's own press (the form re-shows its
// border while a drag starts) replaces the windows; the pressed one goes only once its
// handler has returned.
TEST_F(FormBorder, WindowsReplacedUnderTheirOwnHandlerGoAfterIt) {
    MakeBordered([](TKvFormLayerBorder* b) { b->SetTransparent(false); });
    TWndMethod old = Form->WindowProc;
    int reshows = 0;
    Form->WindowProc = [&](TMessage& m) {
        // The low four bits of a system command's WParam are masked off, so any variant of SC_MOVE
        // triggers the re-show.
        if (m.Msg == win::WM_SYSCOMMAND && (m.WParam & 0xFFF0) == win::SC_MOVE) {
            ++reshows;
            // ShowWithForm makes new border windows while the old top window is still inside its
            // own press handling.
            B()->ShowWithForm(nullptr);
            return;
        }
        old(m);
    };
    // The component reference turns false when the old top window is freed, so the test can see
    // that it went, and when.
    TComponentRef<TkvFormLayerWindow> pressed(B()->TopBorder);
    HWND pressedHandle = pressed->Handle();
    RECT fr;
    win::GetWindowRect(Form->Handle(), &fr);
    POINT pt;
    ASSERT_TRUE(ShowingPoint(B()->TopBorder, fr, pt));
    win::testing::Click(pt.X, pt.Y);
    win::testing::ProcessMessages();
    Form->WindowProc = old;
    EXPECT_EQ(reshows, 1);
    // The old top window is freed once its handler returns and the queue is drained; its handle is
    // invalid by then too.
    EXPECT_FALSE(pressed) << "the replaced window was never freed";
    EXPECT_FALSE(win::IsWindow(pressedHandle));
    ASSERT_NE(B()->TopBorder, nullptr);
    EXPECT_TRUE(BehindForm());
}

TEST_F(FormBorder, AFormDestroyedFirstTakesTheWindowsWithIt) {
    MakeBordered([](TKvFormLayerBorder* b) { b->SetTransparent(false); });
    TComponentRef<TkvFormLayerWindow> top(B()->TopBorder);
    HWND topHandle = top->Handle();
    // The driver is freed first so that it does not outlive the form it was built on.
    Driver.reset();
    delete Form;
    FForms.clear();
    EXPECT_FALSE(top);
    EXPECT_FALSE(win::IsWindow(topHandle));
    EXPECT_EQ(B()->Form(), nullptr);
    EXPECT_EQ(B()->TopBorder, nullptr);
    // Everything the skinned form could still call is harmless.
    B()->MoveWithForm(10, 10);
    B()->SetBoundsWithForm();
    B()->ShowWithForm(nullptr);
    B()->Show();
    B()->Hide();
    B()->Minimizing();
    B()->Restoring();
    B()->ReAlign();
    B()->CheckFormAlpha(true);
    win::testing::ProcessMessages();
}

TEST_F(FormBorder, ABorderDestroyedFirstLeavesTheFormsEventsWorking) {
    Form = MakeForm();
    std::vector<std::string> log;
    // The form's own OnClose and OnShow handlers log their calls. After the border goes, they must
    // still fire, in order.
    Form->OnClose = [&](TObject*, TCloseAction&) { log.push_back("close"); };
    Form->OnShow = [&](TObject*) { log.push_back("show"); };
    Border = new TKvFormLayerBorder(nullptr);
    Driver = std::make_unique<TBorderDriver>(Form, Border.Get());
    Form->Show();
    win::testing::ProcessMessages();
    TComponentRef<TkvFormLayerWindow> top(B()->TopBorder);
    // The border is freed while the driver still holds it and the form is still shown; the
    // border's windows go with it.
    delete B();
    EXPECT_FALSE(top);
    Form->Close();
    Form->Show();
    // A move after the border has gone must not reach the freed border's windows.
    Form->SetBounds(10, 10, 200, 200);
    win::testing::ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"show", "close", "show"}));
}

TEST_F(FormBorder, AWindowTellsItsBorderWhenFreedAlone) {
    MakeBordered();
    // Freeing one window alone clears the border's field for it, so the border never points at a
    // freed window.
    delete B()->LeftBorder;
    EXPECT_EQ(B()->LeftBorder, nullptr);
    Form->SetBounds(120, 120, 400, 300);
    win::testing::ProcessMessages();
    B()->Hide();
    B()->Show();
    // Moves need all four; the next Show makes them anew.
    B()->ShowWithForm(nullptr);
    ASSERT_NE(B()->LeftBorder, nullptr);
    // The new left window is placed for the form's current 400x300 at (120, 120): 112 across, 120
    // + 5 = 125 down, 13 wide, 300 − 10 = 290 high.
    EXPECT_EQ(Str(WinRect(B()->LeftBorder)), Str(gfx::Bounds(112, 125, 13, 290)));
}

TEST_F(FormBorder, BorderOfATopmostFormStaysBehindIt) {
    MakeBordered([](TKvFormLayerBorder*) {});
    // The form's style changes after the border windows exist, so ShowWithForm runs again to
    // rebuild them for it.
    Form->SetFormStyle(TFormStyle::fsStayOnTop);
    B()->ShowWithForm(nullptr);
    EXPECT_TRUE(BehindForm());
    for (auto* w : Windows())
        EXPECT_TRUE(win::GetWindowLong(w->Handle(), win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    Form->SetBounds(130, 130, 400, 300);
    win::testing::ProcessMessages();
    EXPECT_TRUE(BehindForm());
}

// A title-bar control that fills its rectangle with one opaque colour and logs its clicks.
class TSwatch : public TVaDiroNCCtrlBase {
public:
    // The swatch sits at (40, 4) and is 20x20, so window point (50, 14) falls inside it and (30,
    // 14) falls outside.
    explicit TSwatch(TComponent* AOwner) : TVaDiroNCCtrlBase(AOwner) {
        Pos()->SetXValue(40);
        Pos()->SetYValue(4);
        Pos()->SetWidth(20);
        Pos()->SetHeight(20);
        OnLMouseDown = [this](TObject*) { Log.push_back("down"); };
        OnLMouseUp = [this](TObject*) { Log.push_back("up"); };
    }
    void Paint(gfx::TBitmap32* Canvas) override {
        // The base painting runs first and the solid fill last, so the swatch's colour shows over
        // whatever the base drew.
        TVaDiroNCCtrlBase::Paint(Canvas);
        ++Paints;
        // The hook runs inside the paint, so tests can do things while a paint is under way.
        if (OnPaint) OnPaint();
        Canvas->FillRectS(gfx::Bounds(Pos()->X(), Pos()->Y(), GetWidth(), GetHeight()), kColour);
    }
    static constexpr gfx::TColor32 kColour = 0xFFE01020;
    std::vector<std::string> Log;
    int Paints = 0;
    std::function<void()> OnPaint;
};

// A not-transparent border with a 30-pixel top, whose form keeps a title-bar list.
class FormBorderControls : public FormBorder {
protected:
    void SetUp() override {
        FormBorder::SetUp();
        // The list is made before the form and the swatch. TearDown frees it last, after the base
        // teardown has freed the forms.
        List = std::make_unique<TKvNCCtrlList>();
        Form = MakeForm();
        Swatch = new TSwatch(Form);
        List->Add(Swatch);
        Border = new TKvFormLayerBorder(nullptr);
        B()->SetTransparent(false);
        // A 30-pixel top gives the top window room for the swatch, which reaches row 24.
        B()->Size()->SetTop(30);
        // The driver is given the list, so the border takes the list's controls onto its windows.
        Driver = std::make_unique<TBorderDriver>(Form, Border.Get(), List.get());
        Form->Show();
        win::testing::ProcessMessages();
    }
    void TearDown() override {
        Driver.reset();
        // The border goes before the base teardown, while the form and the list still exist for
        // the controls to return to.
        delete B();
        FormBorder::TearDown();
        List.reset();
    }
    // The swatch's colour shows on the top window at window point (x, y).
    bool SwatchShowsAt(int x, int y) {
        gfx::TBitmap32 img;
        // PixelS is used, so a point that lies outside the image returns something other than the
        // swatch's colour.
        return win::ComposeWindowImage(B()->TopBorder->Handle(), img) &&
               img.PixelS(x, y) == TSwatch::kColour;
    }
    std::unique_ptr<TKvNCCtrlList> List;
    TSwatch* Swatch = nullptr;
};

TEST_F(FormBorderControls, AControlOnTheTopSideIsPaintedThereAndTakesItsClicks) {
    EXPECT_TRUE(SwatchShowsAt(50, 14));
    EXPECT_FALSE(SwatchShowsAt(30, 14));
    // While the border is shown, the control paints into the top window and still knows the form
    // it came from.
    EXPECT_EQ(Swatch->FForm, B()->TopBorder);
    EXPECT_EQ(Swatch->FSourceForm.Get(), Form);
    // Moved to another side, it shows there instead.
    RECT top = WinRect(B()->TopBorder);
    // Moving the mouse to the point before clicking lets the control see the pointer over it
    // before the press.
    win::testing::MoveMouse(top.Left + 50, top.Top + 14);
    win::testing::Click(top.Left + 50, top.Top + 14);
    win::testing::ProcessMessages();
    EXPECT_EQ(Swatch->Log, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(Form->Left(), 100) << "a click a control takes does not drag the form";
    // Off the control, the press drags the form again.
    RECT fr;
    win::GetWindowRect(Form->Handle(), &fr);
    POINT pt;
    ASSERT_TRUE(ShowingPoint(B()->TopBorder, fr, pt));
    // The point must lie outside the swatch's 20x20 square at window (40, 4), or the press would
    // go to the control.
    ASSERT_FALSE(gfx::Bounds(top.Left + 40, top.Top + 4, 20, 20).Contains(pt));
    win::testing::Press(pt.X, pt.Y);
    win::testing::MoveMouse(pt.X + 20, pt.Y + 10);
    win::testing::Release(pt.X + 20, pt.Y + 10);
    win::testing::ProcessMessages();
    // A press, then a move 20 right and a release, drags the form from 100 to 120, and the
    // swatch's log stays at two entries.
    EXPECT_EQ(Form->Left(), 120);
    EXPECT_EQ(Swatch->Log.size(), 2u);
    EXPECT_TRUE(SwatchShowsAt(50, 14));
}

TEST_F(FormBorderControls, AControlOnAnotherSideShowsOnlyThere) {
    Swatch->SetPutSide(TSideKind::skdLeft);
    Swatch->Pos()->SetXValue(5);
    // The border is shown again with the list, so the control's new side takes effect.
    B()->ShowWithForm(List.get());
    EXPECT_FALSE(SwatchShowsAt(50, 14));
    EXPECT_EQ(Swatch->FForm, B()->LeftBorder);
    gfx::TBitmap32 img;
    ASSERT_TRUE(win::ComposeWindowImage(B()->LeftBorder->Handle(), img));
    // The left window is 13 wide: the swatch shows up to its edge.
    EXPECT_EQ(img.Width(), 13);
    // The swatch starts at column 5 and is 20 wide, but the left window is only 13 wide, so column
    // 12 shows it while column 4 lies left of it.
    EXPECT_EQ(img.PixelS(12, 14), TSwatch::kColour) << Hex(img.PixelS(12, 14));
    EXPECT_NE(img.PixelS(4, 14), TSwatch::kColour);
}

// Painting runs no messages: a message posted before a repaint is still waiting after it, so
// nothing it would do (freeing and re-making the windows) can happen under the paint.
TEST_F(FormBorderControls, PaintingRunsNoMessages) {
    bool ran = false;
    constexpr UINT kRecreate = win::WM_USER + 77;
    TWndMethod old = Form->WindowProc;
    // The custom message makes the border windows anew when the form handles it, so the test can
    // tell whether it ran.
    Form->WindowProc = [&](TMessage& m) {
        if (m.Msg == kRecreate) {
            ran = true;
            B()->ShowWithForm(List.get());
            return;
        }
        old(m);
    };
    TComponentRef<TkvFormLayerWindow> top(B()->TopBorder);
    int paints = Swatch->Paints;
    // Each paint posts the message rather than sending it, so it runs only when the queue is next
    // drained.
    Swatch->OnPaint = [&] { win::PostMessage(Form->Handle(), kRecreate, 0, 0); };
    // MM_NCINVALIDATE is sent, so the repaint it causes is finished when SendMessage returns.
    win::SendMessage(B()->TopBorder->Handle(), MM_NCINVALIDATE, 0, 0);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(top);
    EXPECT_EQ(Swatch->Paints, paints + 1);
    // The hook is cleared before the queue is drained, so the repaints that follow do not post the
    // message again.
    Swatch->OnPaint = nullptr;
    win::testing::ProcessMessages();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(top) << "the windows were made anew by the message";
    EXPECT_TRUE(SwatchShowsAt(50, 14));
    Form->WindowProc = old;
}

TEST_F(FormBorderControls, ControlsGoBackToTheirFormWhenTheWindowsGo) {
    ASSERT_EQ(Swatch->FForm, B()->TopBorder);
    // Made anew, the windows take the control over again; it never names a freed window.
    B()->ShowWithForm(List.get());
    EXPECT_EQ(Swatch->FForm, B()->TopBorder);
    EXPECT_EQ(Swatch->FSourceForm.Get(), Form);
    delete B();
    // Once the border is freed, the control is handed back to its own form.
    EXPECT_EQ(Swatch->FForm, Form);
    Swatch->Invalidate(); // reaches the form, not a freed window
    win::testing::ProcessMessages();
}

TEST_F(FormBorderControls, AListDestroyedFirstIsNoLongerUsed) {
    // Freeing the list clears the border's link to it, so the border reads nothing from a freed
    // list.
    List.reset();
    EXPECT_EQ(B()->NCCtrlList(), nullptr);
    win::SendMessage(B()->TopBorder->Handle(), MM_NCINVALIDATE, 0, 0);
    RECT top = WinRect(B()->TopBorder);
    // A click where the swatch was painted must reach no control once the list is gone.
    win::testing::Click(top.Left + 50, top.Top + 14);
    win::testing::ProcessMessages();
    EXPECT_TRUE(Swatch->Log.empty());
}

TEST_F(FormBorderControls, ARightAlignedControlIsShiftedOnceForTheBorderWidth) {
    Swatch->Pos()->SetAlign(TNCCtrlAlign::caRight);
    Swatch->Pos()->SetXValue(40);
    // The control is right-aligned, and its XValue is shifted for the border window being wider
    // than the form.
    B()->ShowWithForm(List.get());
    // The control's own form gives X, the border window is 16 wider: 16 comes off XValue.
    EXPECT_EQ(Swatch->Pos()->XValue(), 24);
    // A second ShowWithForm and a CheckFormAlpha must not shift again: 40 − 16 = 24 stays at 24,
    // not 8.
    B()->ShowWithForm(List.get());
    B()->CheckFormAlpha(true);
    EXPECT_EQ(Swatch->Pos()->XValue(), 24);
    // 400 − 24 = 376, and five pixels on, 381 falls inside the swatch's 20-pixel width.
    int x = 400 - 24;
    EXPECT_TRUE(SwatchShowsAt(x + 5, 14));
    delete B();
    // When the border goes, the control's XValue returns to its value before the shift.
    EXPECT_EQ(Swatch->Pos()->XValue(), 40);
}

// The usual ownership: border and control are components of the form, the list outlives it.
TEST_F(FormBorderControls, AFormOwningItsBorderTakesBorderWindowsAndControlsWithIt) {
    Driver.reset();
    // The fixture's border, which has no owner, is freed together with its driver before one owned
    // by the form replaces it.
    delete B();
    Border = new TKvFormLayerBorder(Form);
    B()->SetTransparent(false);
    // With no driver, InitFrame ties the border to the form, and ShowWithForm with the list makes
    // the windows and takes the control onto them.
    B()->InitFrame(Form);
    B()->ShowWithForm(List.get());
    ASSERT_EQ(Swatch->FForm, B()->TopBorder);
    HWND top = B()->TopBorder->Handle();
    TComponentRef<TSwatch> swatch(Swatch);
    // Deleting the form frees its components: the border, the border's windows and the swatch,
    // each seen through its reference.
    delete Form;
    FForms.clear();
    EXPECT_FALSE(Border);
    EXPECT_FALSE(swatch);
    EXPECT_FALSE(win::IsWindow(top));
    // The freed swatch no longer appears in the list, which outlives the form.
    EXPECT_EQ(List->Count(), 0);
}

} // namespace
