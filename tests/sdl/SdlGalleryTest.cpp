// The skinned gallery in a real (virtual) X server, driven through XTEST: each system button
// hovered and pressed (their looks saved as pictures), maximize and restore by the button,
// minimize by the button and restore from outside, a drag by the title bar, a resize by an
// edge, and close; after each step the screen shows what the window system composed.
#include "examples/gallery/Gallery.h"
#include "forms/uVaDiroNCButton.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace win;
using gallery::TGalleryForm;
using namespace sdltest;
using vadiro::TNCButtonState;
using vadiro::TVaDiroSystemButton;
using Clock = std::chrono::steady_clock;

class SdlGallery : public sdltest::TRealWindowTest<true> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        Form = std::make_unique<TGalleryForm>(nullptr);
        Form->SkinFrame();
        Form->SetLeft(60);
        Form->SetTop(60);
        Form->Show();
        ASSERT_TRUE(PumpUntil(*Sdl, [&] {
            return Sdl->NativeWindow(Form->Handle()) && !Form->AlphaBlend();
        })) << "the form never showed";
    }
    void TearDown() override {
        Form.reset();
        TRealWindowTest::TearDown();
    }
    RECT FormRect() { return WindowRectOf(Form->Handle()); }
    // The screen point at the middle of a title-bar control.
    POINT Centre(const vadiro::TVaDiroNCCtrlBase* C) {
        const RECT r = FormRect(), c = C->GetRect();
        return {r.Left + (c.Left + c.Right) / 2, r.Top + std::max(0, (c.Top + c.Bottom) / 2)};
    }
    ::testing::AssertionResult ScreenMatches() {
        return TRealWindowTest::ScreenMatches(Form->Handle());
    }
    // The form's part of the screen, saved as a picture beside the test binary.
    void SaveScreen(const std::string& Name) {
        gfx::TBitmap32 shot;
        if (!Server->ReadScreen(FormRect(), shot)) return;
        std::filesystem::create_directories("sdl_gallery");
        win::testing::SaveCapture(shot, std::filesystem::path("sdl_gallery") / (Name + ".png"));
    }

    std::unique_ptr<TGalleryForm> Form;
};

} // namespace

TEST_F(SdlGallery, SystemButtonsLightUpWhenHoveredAndPressed) {
    const gallery::TFormSkin& s = Form->Skin();
    const std::pair<TVaDiroSystemButton*, const char*> buttons[] = {
        {s.Minimize, "minimize"}, {s.Maximize, "maximize"}, {s.Close, "close"}};
    EXPECT_TRUE(ScreenMatches());
    SaveScreen("gallery");
    for (auto [b, name] : buttons) {
        SCOPED_TRACE(name);
        const POINT p = Centre(b);
        Server->MovePointer(p.X, p.Y);
        ASSERT_TRUE(PumpUntil(*Sdl, [&] { return b->State() == TNCButtonState::bsHot; }));
        EXPECT_TRUE(ScreenMatches());
        SaveScreen(std::string(name) + "_hot");
        Server->Button(1, true);
        ASSERT_TRUE(PumpUntil(*Sdl, [&] { return b->State() == TNCButtonState::bsPressed; }));
        EXPECT_TRUE(ScreenMatches());
        SaveScreen(std::string(name) + "_pressed");
        // Let go outside the button: nothing happens, and the button is no longer lit.
        Server->MovePointer(p.X, p.Y + 150);
        Server->Button(1, false);
        ASSERT_TRUE(PumpUntil(*Sdl, [&] { return b->State() == TNCButtonState::bsNormal; }));
    }
    EXPECT_TRUE(IsWindowVisible(Form->Handle()));
    EXPECT_FALSE(IsZoomed(Form->Handle()));
}

TEST_F(SdlGallery, MaximizeRestoreMinimizeAndClose) {
    const gallery::TFormSkin& s = Form->Skin();
    const RECT normal = FormRect();
    auto click = [&](const vadiro::TVaDiroNCCtrlBase* b) {
        const POINT p = Centre(b);
        Server->MovePointer(p.X, p.Y);
        PumpUntil(
            *Sdl, [&] { return b->CursorEnter(); }, 5);
        Server->Button(1, true);
        Server->Button(1, false);
    };
    click(s.Maximize);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return IsZoomed(Form->Handle()) != 0; })) << "no maximize";
    EXPECT_TRUE(ScreenMatches());
    SaveScreen("maximized");
    click(s.Maximize); // now the restore button
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return FormRect() == normal; })) << "no restore";
    EXPECT_TRUE(ScreenMatches());
    click(s.Minimize);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return IsIconic(Form->Handle()) != 0; })) << "no minimize";
    // Restored from outside, as a task bar would.
    ShowWindow(Form->Handle(), SW_RESTORE);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return !IsIconic(Form->Handle()) && FormRect() == normal; }));
    EXPECT_TRUE(ScreenMatches());
    // Dragged by the title bar (beside the caption), then sized by its right edge.
    const RECT r = FormRect();
    const int titleX = r.Left + s.Caption->GetRect().Right + 4;
    Drag({titleX, r.Top + 12}, {titleX + 40, r.Top + 42});
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return FormRect().Left == r.Left + 40; })) << "no drag";
    EXPECT_EQ(FormRect().Top, r.Top + 30);
    const RECT moved = FormRect();
    Drag({moved.Right - 2, moved.Top + 150}, {moved.Right + 38, moved.Top + 150});
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return FormRect().Width() == moved.Width() + 40; }))
        << "no resize";
    EXPECT_TRUE(ScreenMatches());
    SaveScreen("moved_and_sized");
    click(s.Close);
    EXPECT_TRUE(PumpUntil(*Sdl, [&] { return !IsWindowVisible(Form->Handle()); })) << "not closed";
}
