// The alpha form in real windows on a composited X server, over a plain form of one colour:
// transparent pixels of its picture show that form, opaque ones the picture, half-transparent
// ones a blend of the two; a drag by an opaque part moves the window, and a click through a
// transparent pixel reaches the form below.
#include "examples/gallery/ShowcasePages.h"
#include "forms/uVaDiroAlphaForm.h"
#include "forms/uVaDiroNCButton.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "resources/uVaDiroResManager.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace win;
using namespace sdltest;

constexpr gfx::TColor32 kOpaque = 0xFFC03020u;
constexpr gfx::TColor32 kHalf = 0x802040E0u;
// The form below, $00BBGGRR.
constexpr vcl::TColor kBelow = 0x0030A040;
constexpr gfx::TColor32 kBelow32 = 0xFF40A030u;
constexpr int kW = 240, kH = 160;
// Parts of the picture, in form coordinates: a hole on the left, a half-transparent pane on
// the right, opaque round them.
const gfx::TRect kHole{20, 20, 100, 140};
const gfx::TRect kPane{140, 20, 220, 140};

int Channel(gfx::TColor32 c, int shift) {
    return int((c >> shift) & 0xFF);
}

// c is `expected` to within `tolerance` per colour channel.
bool Near(gfx::TColor32 c, gfx::TColor32 expected, int tolerance = 3) {
    for (int s : {0, 8, 16})
        if (std::abs(Channel(c, s) - Channel(expected, s)) > tolerance) return false;
    return true;
}

// The half-transparent colour over the form below.
gfx::TColor32 Blend() {
    const int a = int(kHalf >> 24);
    gfx::TColor32 r = 0xFF000000u;
    for (int s : {0, 8, 16})
        r |= gfx::TColor32((Channel(kHalf, s) * a + Channel(kBelow32, s) * (255 - a) + 127) / 255)
             << s;
    return r;
}

class SdlAlphaForm : public TRealWindowTest<true> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        if (Sdl->AlphaMode() != TSdlAlphaMode::Composited)
            GTEST_SKIP() << "no compositor: the picture's alpha cannot be blended";
        // The picture at the form's own size, so that stretching it changes nothing.
        auto face = std::make_shared<vadiro::TVaDiroImage>(kW, kH);
        face->Clear(kOpaque);
        face->FillRect(kHole.Left, kHole.Top, kHole.Right, kHole.Bottom, 0);
        face->FillRect(kPane.Left, kPane.Top, kPane.Right, kPane.Bottom, kHalf);
        vadiro::TVaDiroResManagerObj()->OnGetImage =
            [face](vcl::TObject*, const std::string& id,
                   std::shared_ptr<vadiro::TVaDiroImage>& image) {
                if (id == "SdlAlphaFace") image = face;
            };
        Below = std::make_unique<vcl::TForm>(nullptr);
        Below->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Below->SetColor(kBelow);
        Below->SetBounds(100, 100, 500, 360);
        BelowProc = Below->WindowProc;
        Below->WindowProc = [this](vcl::TMessage& m) {
            if (m.Msg == WM_LBUTTONDOWN) ++BelowPresses;
            BelowProc(m);
        };
        Below->Show();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Alpha = new vadiro::TVaDiroAlphaForm(Form.get());
        Alpha->SaveBitmap = &Saved;
        Alpha->SetBackground("SdlAlphaFace");
        Form->SetBounds(180, 150, kW, kH);
        Form->Show();
        ASSERT_TRUE(PumpUntil(*Sdl, [&] {
            return Sdl->NativeWindow(Below->Handle()) && Sdl->NativeWindow(Form->Handle()) &&
                   Saved.Width() == kW;
        })) << "the alpha form never showed its picture";
    }
    void TearDown() override {
        if (Alpha) Alpha->SaveBitmap = nullptr;
        Form.reset();
        Alpha = nullptr;
        if (Below) Below->WindowProc = BelowProc;
        Below.reset();
        vadiro::TVaDiroResManagerObj()->OnGetImage = nullptr;
        TRealWindowTest::TearDown();
    }
    RECT FormRect() { return WindowRectOf(Form->Handle()); }

    std::unique_ptr<vcl::TForm> Below;
    vcl::TWndMethod BelowProc;
    int BelowPresses = 0;
    std::unique_ptr<vcl::TForm> Form;
    vadiro::TVaDiroAlphaForm* Alpha = nullptr; // owned by Form
    gfx::TBitmap32 Saved;
};

TEST_F(SdlAlphaForm, PictureIsBlendedOverTheFormBelowADragMovesItAndClicksPassTheHole) {
    const RECT before = FormRect();
    // The form below is opaque under the whole alpha form, so the window system's own
    // composition tells every pixel there; the compositor must show the same.
    std::string why;
    EXPECT_TRUE(PumpUntil(*Sdl, [&] { return ScreenAgrees(*Server, before, 3, why); })) << why;
    gfx::TBitmap32 shot;
    ASSERT_TRUE(Server->ReadScreen(before, shot));
    win::testing::SaveCapture(shot, std::filesystem::path("sdl_alpha_form.png"));
    struct Probe {
        const char* Name;
        int X, Y;
        gfx::TColor32 Expected;
    } probes[] = {
        {"opaque", 10, 80, kOpaque},
        {"hole", 60, 80, kBelow32},
        {"half", 180, 80, Blend()},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(shot.Pixel(p.X, p.Y), p.Expected))
            << p.Name << ": screen " << Hex(shot.Pixel(p.X, p.Y)) << ", expected "
            << Hex(p.Expected);

    // A drag by the opaque part between hole and pane moves the window; the gesture is queued
    // whole (the move loop runs inside the press and returns with the release).
    const POINT grab{before.Left + 120, before.Top + 80};
    Drag(grab, {grab.X + 60, grab.Y + 40});
    ASSERT_TRUE(PumpUntil(
        *Sdl,
        [&] { return FormRect().Left == before.Left + 60 && FormRect().Top == before.Top + 40; }))
        << "the form is at " << FormRect().Left << ", " << FormRect().Top;
    EXPECT_EQ(BelowPresses, 0);
    // At its new place the screen again shows what the window system composed.
    const RECT after = FormRect();
    EXPECT_TRUE(PumpUntil(*Sdl, [&] { return ScreenAgrees(*Server, after, 3, why); })) << why;

    // A click through the hole is the form below's, and the alpha form stays where it is.
    Server->MovePointer(after.Left + 60, after.Top + 80);
    Server->Button(1, true);
    Server->Button(1, false);
    EXPECT_TRUE(PumpUntil(*Sdl, [&] { return BelowPresses == 1; }))
        << "the form below got " << BelowPresses << " presses";
    EXPECT_EQ(FormRect().Left, after.Left);
    EXPECT_EQ(FormRect().Top, after.Top);
}

// The gallery's picture-shaped widget on a light wallpaper, as a person meets it: the screen
// shows what the window system composed, a press on the card beside its text drags it, the
// close button lights under the pointer and closes it.
class SdlAlphaWidget : public TRealWindowTest<true> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        if (Sdl->AlphaMode() != TSdlAlphaMode::Composited)
            GTEST_SKIP() << "no compositor: the picture's alpha cannot be blended";
        Wallpaper = std::make_unique<vcl::TForm>(nullptr);
        Wallpaper->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Wallpaper->SetColor(vcl::TColor(0x00E3DED8));
        Wallpaper->SetBounds(40, 40, 600, 440);
        Wallpaper->Show();
        Form.reset(gallery::NewAlphaWidget(nullptr, 120, 100));
        Form->Show();
        ASSERT_TRUE(PumpUntil(*Sdl, [&] {
            return Sdl->NativeWindow(Wallpaper->Handle()) && Sdl->NativeWindow(Form->Handle());
        })) << "the widget never showed";
    }
    void TearDown() override {
        Form.reset();
        Wallpaper.reset();
        TRealWindowTest::TearDown();
    }
    RECT FormRect() { return WindowRectOf(Form->Handle()); }
    // The screen round the widget, saved beside the test binary with the gallery's pictures.
    void SaveScreen(const std::string& Name) {
        const RECT r = FormRect();
        gfx::TBitmap32 shot;
        if (!Server->ReadScreen(gfx::Rect(r.Left - 20, r.Top - 20, r.Right + 20, r.Bottom + 20),
                                shot))
            return;
        std::filesystem::create_directories("sdl_gallery");
        win::testing::SaveCapture(shot, std::filesystem::path("sdl_gallery") / (Name + ".png"));
    }

    std::unique_ptr<vcl::TForm> Wallpaper;
    std::unique_ptr<vcl::TForm> Form;
};

TEST_F(SdlAlphaWidget, ShowsItsShapeMovesByTheCardAndClosesByItsButton) {
    const RECT before = FormRect();
    EXPECT_TRUE(ScreenMatches(Form->Handle()));
    SaveScreen("alpha_form");
    // Beside the dial the picture is transparent: the wallpaper shows there.
    gfx::TBitmap32 corner;
    ASSERT_TRUE(Server->ReadScreen(gfx::Bounds(before.Left + 20, before.Top + 10, 1, 1), corner));
    EXPECT_TRUE(Near(corner.Pixel(0, 0), 0xFFD8DEE3u)) << Hex(corner.Pixel(0, 0));
    // Dragged by the card below its text.
    const POINT grab{before.Left + 60, before.Top + 185};
    Drag(grab, {grab.X + 80, grab.Y + 20});
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return FormRect().Left == before.Left + 80; }))
        << "the widget is at " << FormRect().Left << ", " << FormRect().Top;
    EXPECT_EQ(FormRect().Top, before.Top + 20);
    EXPECT_TRUE(ScreenMatches(Form->Handle()));
    // The close button, found by its place on the card, closes the widget.
    vadiro::TVaDiroSystemButton* close = nullptr;
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<vadiro::TVaDiroSystemButton*>(Form->Components(i))) close = b;
    ASSERT_NE(close, nullptr);
    const RECT r = FormRect(), c = close->GetRect();
    const POINT middle{r.Left + (c.Left + c.Right) / 2, r.Top + (c.Top + c.Bottom) / 2};
    Server->MovePointer(middle.X - 20, middle.Y + 30);
    Server->MovePointer(middle.X, middle.Y);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return close->State() == vadiro::TNCButtonState::bsHot; }));
    EXPECT_TRUE(ScreenMatches(Form->Handle()));
    SaveScreen("alpha_form_close_hot");
    Server->Button(1, true);
    Server->Button(1, false);
    EXPECT_TRUE(PumpUntil(*Sdl, [&] { return !IsWindowVisible(Form->Handle()); })) << "not closed";
}

} // namespace
