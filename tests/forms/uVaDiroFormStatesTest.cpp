// The skinned form's window states: the maximized size on the form's own monitor, minimize and
// restore with the flash suppression and the application's alpha, showing and hiding; and the
// picture backgrounds that follow the window's size.
#include "uVaDiroFormTestUtil.h"

#include "core/uBitmapHelper.h"
#include "core/uKvFormSkinVar.h"
#include "resources/uVaDiroResManager.h"

#include <functional>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using namespace formtest;
namespace wt = win::testing;

namespace {

// Two monitors: the primary with a taskbar at the bottom, a second one to its right with a
// bar at its top and a taskbar on its left.
std::vector<win::TMonitorDesc> TwoMonitors() {
    // Each entry gives a monitor's rectangle, its work area, whether it is the primary one and its
    // pixels per inch. The second work area starts 60 pixels right of its monitor's left edge and
    // 30 below its top, so a maximized form there is 1220 x 994 and not the full monitor.
    return {{gfx::Rect(0, 0, 1920, 1080), gfx::Rect(0, 0, 1920, 1040), true, 96},
            {gfx::Rect(1920, 0, 3200, 1024), gfx::Rect(1980, 30, 3200, 1024), false, 96}};
}

// Drains the message queue, moves the test clock 60 ms on and drains again. Anything posted or
// timed during the first pass is then handled before a test looks at the window.
void Settle() {
    wt::ProcessMessages();
    wt::AdvanceTime(60);
    wt::ProcessMessages();
}

// SendMessage delivers the command synchronously, and the settle afterwards lets the state change
// and its repaint finish before the caller checks.
void SysCommand(TForm* Form, win::WPARAM Cmd) {
    win::SendMessage(Form->Handle(), win::WM_SYSCOMMAND, Cmd, 0);
    Settle();
}

} // namespace

// Adds nothing: the tests use the form makers and helpers of SkinForm.
class SkinFormStates : public SkinForm {};

// --- Maximized size ---

TEST_F(SkinFormStates, MaximizeCoversTheWorkAreaOfTheFormsOwnMonitor) {
    wt::ResetDesktop(TwoMonitors());
    struct TCase {
        const char* Name;
        int X, Y;
        // The expected window rectangle when maximized, which is the work area of the monitor the
        // form starts on.
        win::RECT Work;
    } cases[] = {
        {"primary", 100, 100, gfx::Rect(0, 0, 1920, 1040)},
        {"second", 2100, 100, gfx::Rect(1980, 30, 3200, 1024)},
    };
    // Each case builds its own form and deletes it at the end, then clears FForms so the list
    // keeps no pointer to the deleted form.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeSkinned(c.X, c.Y, 400, 300);
        SysCommand(form, win::SC_MAXIMIZE);
        EXPECT_TRUE(win::IsZoomed(form->Handle()));
        EXPECT_EQ(WindowRect(form), c.Work);
        // No frame while maximized: the client runs to the edges below the title.
        EXPECT_EQ(ClientOffset(form), (win::POINT{0, 27}));
        // While maximized, FramWidth reports 0, but RealFrameWidth keeps the configured 2 so that
        // restoring can bring the frame back.
        EXPECT_EQ(Skin(form)->FramWidth(), 0);
        EXPECT_EQ(Skin(form)->RealFrameWidth(), 2);
        // Restored, it is back where it was, with its frame.
        SysCommand(form, win::SC_RESTORE);
        // gfx::Bounds takes a position and a size, unlike gfx::Rect, which takes edges: the
        // restored window is 400 x 300 at (c.X, c.Y).
        EXPECT_EQ(WindowRect(form), gfx::Bounds(c.X, c.Y, 400, 300));
        EXPECT_EQ(ClientOffset(form), (win::POINT{2, 27}));
        EXPECT_EQ(Skin(form)->FramWidth(), 2);
        // Minimized and then maximized, it comes back on the monitor it was minimized from.
        SysCommand(form, win::SC_MINIMIZE);
        // Maximizing here goes through the window state and not a system command, while the window
        // is still minimized.
        form->SetWindowState(TWindowState::wsMaximized);
        Settle();
        EXPECT_EQ(WindowRect(form), c.Work);
        delete form;
        FForms.clear();
    }
}

TEST_F(SkinFormStates, AMaximizedFormKeepsItsSizeOverHideAndShow) {
    TForm* form = MakeSkinned(100, 100, 400, 300);
    SysCommand(form, win::SC_MAXIMIZE);
    const win::RECT work = gfx::Rect(0, 0, 1920, 1040);
    ASSERT_EQ(WindowRect(form), work);
    for (int i = 0; i < 3; ++i) {
        form->Hide();
        Settle();
        form->Show();
        Settle();
        // The loop index goes into the failure message, so a size lost only on a later round shows
        // which round lost it.
        EXPECT_EQ(WindowRect(form), work) << i;
    }
}

TEST_F(SkinFormStates, AFormDesignedMaximizedShowsMaximizedWithoutFrame) {
    TForm* form = MakeForm(100, 100, 400, 300);
    form->SetWindowState(TWindowState::wsMaximized);
    new TVaDiroForm(form);
    ShowSkinned(form);
    EXPECT_EQ(WindowRect(form), gfx::Rect(0, 0, 1920, 1040));
    EXPECT_EQ(ClientOffset(form), (win::POINT{0, 27}));
    SysCommand(form, win::SC_RESTORE);
    EXPECT_EQ(WindowRect(form), gfx::Bounds(100, 100, 400, 300));
}

TEST_F(SkinFormStates, MinimumTrackSizeLeavesRoomForTheTitle) {
    struct TCase {
        bool Flat;
        int MinW, MinH;
        win::POINT Expected;
    } cases[] = {{false, 0, 0, {120, 33}}, {true, 0, 0, {120, 57}}, {false, 200, 90, {200, 90}}};
    for (const TCase& c : cases) {
        TForm* form = MakeForm(100, 100, 400, 300);
        auto* skin = new TVaDiroForm(form);
        skin->SetFlatFrame(c.Flat);
        form->Constraints()->SetMinWidth(c.MinW);
        form->Constraints()->SetMinHeight(c.MinH);
        ShowSkinned(form);
        win::MINMAXINFO mmi;
        win::SendMessage(form->Handle(), win::WM_GETMINMAXINFO, 0,
                         reinterpret_cast<win::LPARAM>(&mmi));
        EXPECT_EQ(mmi.ptMinTrackSize, c.Expected);
        // Sizing below it stops there.
        form->SetBounds(100, 100, 10, 10);
        Settle();
        EXPECT_EQ(WindowRect(form), gfx::Bounds(100, 100, c.Expected.X, c.Expected.Y));
        delete form;
        FForms.clear();
    }
}

// --- Minimize, restore and the application's alpha ---

namespace {

// Name is used for the trace and also to spot the minimize step in the loop below, so the
// "minimize" text must match what Min() returns.
struct TStep {
    std::string Name;
    std::function<void(TForm*)> Run;
};

TStep Min() {
    return {"minimize", [](TForm* f) { SysCommand(f, win::SC_MINIMIZE); }};
}
TStep Max() {
    return {"maximize", [](TForm* f) { SysCommand(f, win::SC_MAXIMIZE); }};
}
TStep Restore() {
    return {"restore", [](TForm* f) { SysCommand(f, win::SC_RESTORE); }};
}
TStep Normal() {
    return {"WindowState normal", [](TForm* f) {
                f->SetWindowState(TWindowState::wsNormal);
                Settle();
            }};
}
// Alpha 255 turns alpha blending off, and anything below turns it on; the value is stored in both
// cases.
TStep Alpha(int Value) {
    return {"alpha " + std::to_string(Value), [Value](TForm* f) {
                f->SetAlphaBlend(Value < 255);
                f->SetAlphaBlendValue(uint8_t(Value));
                Settle();
            }};
}
TStep HideShow() {
    return {"hide and show", [](TForm* f) {
                f->Hide();
                Settle();
                f->Show();
                Settle();
            }};
}

} // namespace

TEST_F(SkinFormStates, TheFormShowsTheAlphaTheApplicationSetLast) {
    struct TCase {
        const char* Name;
        // Also the value the final alpha is compared with. A case that ends opaque, like the last
        // one, expects 255 and no alpha blending.
        int StartAlpha; // 255: no AlphaBlend
        std::vector<TStep> Steps;
        int Expected;
        bool Zoomed;
    };
    // "maximized, minimized, restored" expects Zoomed, because restoring from minimized brings
    // back the maximized state. An alpha set while minimized (150) or after a restore (120)
    // replaces the one the form started with.
    const TCase cases[] = {
        {"minimize and restore", 200, {Min(), Restore()}, 200, false},
        {"twice", 200, {Min(), Restore(), Min(), Restore()}, 200, false},
        {"opaque form", 255, {Min(), Restore()}, 255, false},
        {"restored by its window state", 200, {Min(), Normal()}, 200, false},
        {"changed while minimized", 200, {Min(), Alpha(150), Restore()}, 150, false},
        {"changed after a restore, then hidden and shown",
         200,
         {Min(), Restore(), Alpha(120), HideShow()},
         120,
         false},
        {"changed after showing, then hidden and shown", 200, {Alpha(90), HideShow()}, 90, false},
        {"maximized, minimized, restored", 180, {Max(), Min(), Restore()}, 180, true},
        {"maximized, restored, minimized, restored",
         180,
         {Max(), Restore(), Min(), Restore(), Alpha(255)},
         255,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(100, 100, 300, 200);
        form->SetAlphaBlend(c.StartAlpha < 255);
        form->SetAlphaBlendValue(uint8_t(c.StartAlpha));
        auto* skin = new TVaDiroForm(form);
        ShowSkinned(form);
        for (const TStep& s : c.Steps) {
            SCOPED_TRACE(s.Name);
            s.Run(form);
            // After each minimize the form is blended at alpha 0 and FS_ANIMMINIMIZING is set in
            // FormState. Later checks show that the value from before is kept and given back.
            if (s.Name == "minimize") {
                // Minimizing shows nothing of the form.
                EXPECT_TRUE(form->AlphaBlend());
                EXPECT_EQ(form->AlphaBlendValue(), 0);
                EXPECT_NE(skin->FormState() & FS_ANIMMINIMIZING, 0u);
            }
        }
        EXPECT_EQ(win::IsZoomed(form->Handle()), c.Zoomed);
        EXPECT_FALSE(win::IsIconic(form->Handle()));
        EXPECT_EQ(form->AlphaBlend(), c.Expected < 255);
        EXPECT_EQ(form->AlphaBlendValue(), c.Expected);
        // The screen agrees.
        gfx::TBitmap32 img;
        ASSERT_TRUE(win::ComposeWindowImage(form->Handle(), img));
        // The top byte of a composed 32-bit pixel is its alpha, so shifting by 24 leaves the alpha
        // the screen actually uses.
        EXPECT_EQ(img.Pixel(150, 100) >> 24, unsigned(c.Expected));
        delete form;
        FForms.clear();
    }
}

TEST_F(SkinFormStates, FirstShowingIsTransparentUntilTheFormIsSkinned) {
    TForm* form = MakeForm(100, 100, 300, 200);
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(210);
    new TVaDiroForm(form);
    form->Show();
    wt::ProcessMessages();
    gfx::TBitmap32 img;
    EXPECT_TRUE(form->AlphaBlend());
    EXPECT_EQ(form->AlphaBlendValue(), 0);
    // Composition can fail while the form is fully transparent, so the screen is checked here only
    // when an image was produced. After showing, it must succeed.
    if (win::ComposeWindowImage(form->Handle(), img)) {
        EXPECT_EQ(img.Pixel(150, 100) >> 24, 0u);
    }
    // After 29 ms the form is still at alpha 0; 2 ms later, 31 ms in all, it has its own value of
    // 210.
    wt::AdvanceTime(29);
    EXPECT_EQ(form->AlphaBlendValue(), 0);
    wt::AdvanceTime(2);
    EXPECT_EQ(form->AlphaBlendValue(), 210);
    ASSERT_TRUE(win::ComposeWindowImage(form->Handle(), img));
    EXPECT_EQ(img.Pixel(150, 100) >> 24, 210u);
}

TEST_F(SkinFormStates, WithoutBlockUIFlashMinimizingLeavesTheAlphaAlone) {
    TForm* form = MakeForm(100, 100, 300, 200);
    auto* skin = new TVaDiroForm(form);
    // With the flash suppression off, minimizing never touches the alpha, yet restoring still sets
    // FS_ANIMRESTORING.
    skin->SetBlockUIFlash(false);
    ShowSkinned(form);
    SysCommand(form, win::SC_MINIMIZE);
    EXPECT_FALSE(form->AlphaBlend());
    SysCommand(form, win::SC_RESTORE);
    EXPECT_FALSE(form->AlphaBlend());
    EXPECT_NE(skin->FormState() & FS_ANIMRESTORING, 0u);
}

TEST_F(SkinFormStates, DestroyingTheSkinWhileMinimizedGivesTheAlphaBack) {
    TForm* form = MakeForm(100, 100, 300, 200);
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(77);
    auto* skin = new TVaDiroForm(form);
    ShowSkinned(form);
    SysCommand(form, win::SC_MINIMIZE);
    ASSERT_EQ(form->AlphaBlendValue(), 0);
    // Deleting the skin while the form is blended at 0 gives back the 77 it held before
    // minimizing, so the form does not stay invisible.
    delete skin;
    EXPECT_EQ(form->AlphaBlendValue(), 77);
}

// --- Backgrounds that follow the size ---

namespace {

// A 3 x 3 picture of nine colours.
void AddNinePicture(const std::string& ResID) {
    // Pixel (x, y) gets red 60x + 30, green 60y + 30 and blue 90; for example (2, 1) is red 150,
    // green 90. Nine computes the same colour, so tests can name a cell of the picture without
    // reading it back.
    gfx::TBitmap32 pic(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            pic.SetPixel(x, y, gfx::Color32(uint8_t(60 * x + 30), uint8_t(60 * y + 30), 90));
    // The picture is registered under ResID, and the test that adds it deletes it at its end so
    // later tests cannot find it.
    TVaDiroResManagerObj()->AddRes(pic, ResID, "");
}

gfx::TColor32 Nine(int x, int y) {
    return gfx::Color32(uint8_t(60 * x + 30), uint8_t(60 * y + 30), 90);
}

} // namespace

TEST_F(SkinFormStates, NineBlockPictureFollowsEverySize) {
    AddNinePicture("FormTestNine");
    TForm* form = MakeForm(100, 100, 130, 40);
    auto* skin = new TVaDiroForm(form);
    skin->SetStyle(TVaDiroStyle::ssPicture);
    skin->SetFillStyle(TKvFillStyle::mfs9Block);
    skin->SetCustomPicture("FormTestNine");
    // A flat frame without round corners leaves every window pixel to the picture, so each corner
    // of the window shows a corner cell.
    skin->SetFlatFrame(true);
    skin->SetRoundWindow(false);
    skin->SetTitleHeight(6);
    ShowSkinned(form);
    // (The window stays above its minimum tracking size, 120 by the title height + 30.)
    for (auto size : {win::POINT{130, 40}, win::POINT{134, 42}, win::POINT{200, 90}}) {
        // 130 x 40, 134 x 42 and 200 x 90 change both the width and the height, so the middle cell
        // is stretched across several different sizes.
        form->SetBounds(100, 100, size.X, size.Y);
        Settle();
        gfx::TBitmap32 img;
        wt::CaptureWindow(form->Handle(), img);
        SCOPED_TRACE(::testing::Message() << size.X << " x " << size.Y);
        EXPECT_EQ(img.Pixel(0, 0), Nine(0, 0));
        EXPECT_EQ(img.Pixel(size.X - 1, 0), Nine(2, 0));
        EXPECT_EQ(img.Pixel(0, size.Y - 1), Nine(0, 2));
        EXPECT_EQ(img.Pixel(size.X - 1, size.Y - 1), Nine(2, 2));
        EXPECT_EQ(img.Pixel(size.X / 2, size.Y / 2), Nine(1, 1));
        EXPECT_EQ(img.Pixel(size.X / 2, 0), Nine(1, 0)); // the title shows the top edge
        EXPECT_EQ(img.Pixel(size.X / 2, 2), Nine(1, 1)); // and the centre below it
    }
    TVaDiroResManagerObj()->Delete("FormTestNine");
}

TEST_F(SkinFormStates, AnUnknownPictureLeavesThePreviousOne) {
    AddNinePicture("FormTestKeep");
    TForm* form = MakeForm(100, 100, 30, 24);
    auto* skin = new TVaDiroForm(form);
    skin->SetStyle(TVaDiroStyle::ssPicture);
    skin->SetFillStyle(TKvFillStyle::mfsTile);
    skin->SetCustomPicture("FormTestKeep");
    skin->SetFlatFrame(true);
    skin->SetRoundWindow(false);
    ShowSkinned(form);
    // The name is not registered, so the picture from before stays. Tiled from (0, 0), pixel (4,
    // 1) is cell (1, 1) and (15, 20) is cell (0, 2).
    skin->SetCustomPicture("NoSuchPicture");
    skin->RefreshSkin();
    Settle();
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(4, 1), Nine(1, 1));
    EXPECT_EQ(img.Pixel(15, 20), Nine(0, 2));
    TVaDiroResManagerObj()->Delete("FormTestKeep");
}

TEST_F(SkinFormStates, RecolouringReachesTitleAndBody) {
    TForm* form = MakeForm(100, 100, 60, 50);
    auto* skin = new TVaDiroForm(form);
    skin->SetActiveGradient(false);
    skin->SetTitleHeight(10);
    skin->SetColor(gfx::TColor(0x00204080));
    skin->SetTitlerColor(gfx::TColor(0x00C08040));
    ShowSkinned(form);
    // gHSB is a shared hue, saturation and brightness shift that RefreshSkin applies; the old
    // value is put back once the skin has been rebuilt.
    THSBRec old = gHSB;
    gHSB = {120, 10, -20};
    skin->RefreshSkin();
    Settle();
    gHSB = old;
    // The expected colours use the same shift on the configured colours. The window pixel (30, 5)
    // is in the 10-row title, and (30, 30) is in the body.
    gfx::TColor body = MakeHSBColor(gfx::TColor(0x00204080), 120, 10, -20);
    gfx::TColor title = MakeHSBColor(gfx::TColor(0x00C08040), 120, 10, -20);
    EXPECT_EQ(skin->ClientBkColor(), body);
    EXPECT_EQ(skin->NCBkColor(), title);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(30, 5), gfx::Color32(title));
    EXPECT_EQ(img.Pixel(30, 30), gfx::Color32(body));
}

TEST_F(SkinFormStates, AMainFormOffTheTaskbarMinimizesThroughTheApplication) {
    auto* form = Application->CreateForm<TForm>();
    FForms.emplace_back(form);
    ASSERT_EQ(Application->MainForm(), form);
    form->SetBounds(100, 100, 300, 200);
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(160);
    new TVaDiroForm(form);
    // With the main form off the taskbar, minimizing goes through the application. The form must
    // still end up iconic, at alpha 0.
    Application->SetMainFormOnTaskBar(false);
    ShowSkinned(form);
    SysCommand(form, win::SC_MINIMIZE);
    EXPECT_TRUE(win::IsIconic(form->Handle()));
    EXPECT_EQ(form->AlphaBlendValue(), 0);
    SysCommand(form, win::SC_RESTORE);
    // Setting the taskbar option back to true happens before the checks, so a failed check cannot
    // leave the application changed.
    Application->SetMainFormOnTaskBar(true);
    EXPECT_FALSE(win::IsIconic(form->Handle()));
    EXPECT_TRUE(form->AlphaBlend());
    EXPECT_EQ(form->AlphaBlendValue(), 160);
}
