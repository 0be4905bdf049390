// A skinned form in a real (virtual) X server: dragged by its title bar, sized by an edge and
// a corner, maximized by a double click on the title bar, all with input injected through
// XTEST; after each gesture the screen shows what the window system composed, wherever the
// desktop below does not show through.
#include "forms/uVaDiroForm.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace win;
using namespace sdltest;
using Clock = std::chrono::steady_clock;

class SdlSkinForm : public sdltest::TRealWindowTest<true> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(100, 100, 300, 200);
        Skin = new vadiro::TVaDiroForm(Form.get());
        Skin->SetTitlerColor(gfx::TColor(0x00C08020));
        Skin->SetColor(gfx::TColor(0x00E0E8F0));
        Skin->SetActiveGradient(false);
        Form->Show();
        // Shown skinned: it turns opaque once its first showing is done.
        ASSERT_TRUE(PumpUntil(*Sdl, [&] {
            return Sdl->NativeWindow(Form->Handle()) && !Form->AlphaBlend();
        })) << "the form never showed";
    }
    void TearDown() override {
        Form.reset();
        TRealWindowTest::TearDown();
    }
    RECT FormRect() { return WindowRectOf(Form->Handle()); }
    ::testing::AssertionResult ScreenMatches() {
        return TRealWindowTest::ScreenMatches(Form->Handle());
    }
    // The window at its place and size, the native window with it, and the screen showing it.
    ::testing::AssertionResult SettlesAt(const RECT& want) {
        if (!PumpUntil(*Sdl, [&] { return FormRect() == want; })) {
            RECT r = FormRect();
            return ::testing::AssertionFailure() << "the form is at (" << r.Left << ", " << r.Top
                                                 << ") " << r.Width() << " x " << r.Height();
        }
        POINT native;
        if (!Server->WindowOrigin(Sdl->NativeWindow(Form->Handle()), native) ||
            native != want.TopLeft())
            return ::testing::AssertionFailure() << "the native window is elsewhere";
        return ScreenMatches();
    }

    std::unique_ptr<vcl::TForm> Form;
    vadiro::TVaDiroForm* Skin = nullptr;
};

} // namespace

TEST_F(SdlSkinForm, TheSkinnedFormShowsAsComposed) {
    EXPECT_TRUE(ScreenMatches());
    // The title colour is on the screen, not a frame of the window system.
    gfx::TBitmap32 shot;
    RECT r = FormRect();
    ASSERT_TRUE(Server->ReadScreen(gfx::Bounds(r.Left + 150, r.Top + 5, 1, 1), shot));
    EXPECT_EQ(shot.Pixel(0, 0) & 0xFFFFFF, 0x2080C0u);
}

TEST_F(SdlSkinForm, DraggedByItsTitleBar) {
    RECT before = FormRect();
    Drag({before.Left + 150, before.Top + 12}, {before.Left + 210, before.Top + 52});
    EXPECT_TRUE(SettlesAt(gfx::Bounds(before.Left + 60, before.Top + 40, 300, 200)));
}

TEST_F(SdlSkinForm, SizedByAnEdgeAndACorner) {
    RECT r = FormRect();
    Drag({r.Right - 2, r.Top + 100}, {r.Right + 38, r.Top + 100});
    EXPECT_TRUE(SettlesAt(gfx::Bounds(r.Left, r.Top, 340, 200)));
    r = FormRect();
    Drag({r.Right - 3, r.Bottom - 3}, {r.Right + 27, r.Bottom + 17});
    EXPECT_TRUE(SettlesAt(gfx::Bounds(r.Left, r.Top, 370, 220)));
    // The rounded shape follows the new size: the corner pixel is cut again.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetWindowRgn(Form->Handle(), rgn);
    EXPECT_FALSE(PtInRegion(rgn, 369, 219));
    EXPECT_TRUE(PtInRegion(rgn, 369, 110));
    DeleteObject(rgn);
}

TEST_F(SdlSkinForm, MaximizedByADoubleClickOnItsTitleBar) {
    const RECT normal = FormRect();
    MONITORINFO mi;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(Form->Handle(), MONITOR_DEFAULTTONEAREST), &mi));
    POINT p{normal.Left + 150, normal.Top + 12};
    Server->MovePointer(p.X, p.Y);
    for (int i = 0; i < 2; ++i) {
        Server->Button(1, true);
        Server->Button(1, false);
    }
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return IsZoomed(Form->Handle()) != 0; })) << "no maximize";
    EXPECT_TRUE(SettlesAt(mi.rcWork));
    // Again on the title bar: back to where it was.
    Server->MovePointer(mi.rcWork.Left + 150, mi.rcWork.Top + 12);
    for (int i = 0; i < 2; ++i) {
        Server->Button(1, true);
        Server->Button(1, false);
    }
    EXPECT_TRUE(SettlesAt(normal));
}
