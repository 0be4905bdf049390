// The layered shadow border in real windows on a composited X server: the shadow is blended
// over the desktop by the compositor, and it follows the form when the user drags it.
#include "forms/uKvFormBorder.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "resources/uVaDiroResManager.h"
#include "support/BorderDriver.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace win;
using namespace sdltest;
using Clock = std::chrono::steady_clock;

// The shadow: one colour at half opacity all over the border area.
constexpr gfx::TColor32 kShadow = 0x80286EDCu;
constexpr int kX = 200, kY = 150, kW = 300, kH = 200;

RECT WinRectOf(vadiro::TkvFormLayerWindow* w) {
    RECT r{};
    if (w) GetWindowRect(w->Handle(), &r);
    return r;
}

int Channel(gfx::TColor32 c, int shift) {
    return int((c >> shift) & 0xFF);
}

// Every channel of c lies strictly between the desktop's and the shadow's.
bool Between(gfx::TColor32 c, gfx::TColor32 kDesktop) {
    for (int s : {0, 8, 16}) {
        int lo = std::min(Channel(kDesktop, s), Channel(kShadow, s));
        int hi = std::max(Channel(kDesktop, s), Channel(kShadow, s));
        if (lo == hi) continue;
        if (Channel(c, s) <= lo || Channel(c, s) >= hi) return false;
    }
    return true;
}

class SdlBorder : public sdltest::TRealWindowTest<true> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        if (Sdl->AlphaMode() != TSdlAlphaMode::Composited)
            GTEST_SKIP() << "no compositor: the shadow cannot be blended";
        auto shadow = std::make_shared<vadiro::TVaDiroImage>(16, 16);
        shadow->Clear(kShadow);
        vadiro::TVaDiroResManagerObj()->OnGetImage =
            [shadow](vcl::TObject*, const std::string& id,
                     std::shared_ptr<vadiro::TVaDiroImage>& image) {
                if (id == "TestShadow") image = shadow;
            };
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(kX, kY, kW, kH);
        Border = std::make_unique<vadiro::TKvFormLayerBorder>(nullptr);
        Border->SetImage("TestShadow");
        Driver = std::make_unique<bordertest::TBorderDriver>(Form.get(), Border.get());
        Form->Show();
        ASSERT_TRUE(PumpUntil(*Sdl, [&] {
            return Border->TopBorder && Sdl->NativeWindow(Form->Handle()) &&
                   Sdl->NativeWindow(Border->TopBorder->Handle()) &&
                   Sdl->NativeWindow(Border->LeftBorder->Handle());
        })) << "the form and its border never got native windows";
    }
    void TearDown() override {
        Driver.reset();
        Border.reset();
        Form.reset();
        vadiro::TVaDiroResManagerObj()->OnGetImage = nullptr;
        TRealWindowTest::TearDown();
    }
    RECT FormRect() {
        RECT r;
        GetWindowRect(Form->Handle(), &r);
        return r;
    }
    // The screen around the form: the form's rectangle grown by the border's 8 pixels.
    bool ReadAround(const RECT& form, gfx::TBitmap32& out) {
        return Server->ReadScreen(
            gfx::Rect(form.Left - 8, form.Top - 8, form.Right + 8, form.Bottom + 8), out);
    }

    std::unique_ptr<vcl::TForm> Form;
    std::unique_ptr<vadiro::TKvFormLayerBorder> Border;
    std::unique_ptr<bordertest::TBorderDriver> Driver;
};

TEST_F(SdlBorder, ShadowIsBlendedOverTheDesktopAndFollowsADraggedForm) {
    RECT before = FormRect();
    gfx::TBitmap32 shot;
    // The desktop as the screen shows it where no window lies (read again each round: the
    // compositor paints it once it runs).
    gfx::TColor32 desktop = 0;
    gfx::TBitmap32 corner;
    // The border shows, blended: beside each side of the form, neither desktop nor shadow.
    const POINT beside[] = {{before.Left + 100, before.Top - 4},
                            {before.Left + 100, before.Bottom + 4},
                            {before.Left - 4, before.Top + 80},
                            {before.Right + 4, before.Top + 80}};
    // The compositor paints the desktop some moments after it starts: its colour must have
    // held for a while before the border is judged against it.
    gfx::TColor32 seen = 0;
    auto seenSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil(
        *Sdl,
        [&] {
            if (!Server->ReadScreen(gfx::Bounds(2, 2, 1, 1), corner) || !ReadAround(before, shot))
                return false;
            desktop = corner.Pixel(0, 0);
            const auto now = std::chrono::steady_clock::now();
            if (desktop != seen) {
                seen = desktop;
                seenSince = now;
            }
            if (now - seenSince < std::chrono::milliseconds(300)) return false;
            for (POINT p : beside)
                if (!Between(shot.Pixel(p.X - before.Left + 8, p.Y - before.Top + 8), desktop))
                    return false;
            return true;
        }))
        << std::hex << "desktop $" << desktop << ", beside the top $" << shot.Pixel(108, 4)
        << ", bottom $" << shot.Pixel(108, shot.Height() - 4) << ", left $" << shot.Pixel(4, 88)
        << ", right $" << shot.Pixel(shot.Width() - 4, 88);
    gfx::TBitmap32 first;
    first.Assign(shot);

    // Drag the form by its caption; the gesture is queued whole (the move loop runs inside the
    // press and returns with the release).
    POINT grab{before.Left + 80, before.Top + 12};
    Server->MovePointer(grab.X, grab.Y);
    Server->Button(1, true);
    for (int step = 1; step <= 4; ++step)
        Server->MovePointer(grab.X + 30 * step, grab.Y + 20 * step);
    Server->Button(1, false);
    ASSERT_TRUE(PumpUntil(
        *Sdl,
        [&] { return FormRect().Left == before.Left + 120 && FormRect().Top == before.Top + 80; }))
        << "the form is at " << FormRect().Left << ", " << FormRect().Top;
    RECT after = FormRect();
    EXPECT_EQ(WinRectOf(Border->TopBorder).Left, after.Left - 8);

    // At its new place the border looks as it did at the old one (the desktop is the same
    // black under both), and where the old border lay and the form no longer covers, the
    // desktop shows again.
    std::string why;
    gfx::TBitmap32 moved;
    bool same = PumpUntil(*Sdl, [&] {
        if (!ReadAround(after, moved)) return false;
        int bad = 0;
        for (int y = 0; y < moved.Height(); ++y)
            for (int x = 0; x < moved.Width(); ++x) {
                bool ring = x < 8 || y < 8 || x >= moved.Width() - 8 || y >= moved.Height() - 8;
                if (!ring) continue;
                for (int s : {0, 8, 16})
                    if (std::abs(Channel(moved.Pixel(x, y), s) - Channel(first.Pixel(x, y), s)) >
                        3) {
                        if (!bad++)
                            why = "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                        break;
                    }
            }
        return bad == 0;
    });
    EXPECT_TRUE(same) << "the border at the new place differs " << why;
    gfx::TBitmap32 old;
    ASSERT_TRUE(Server->ReadScreen(gfx::Bounds(before.Left - 8, before.Top - 8, 16, 16), old));
    EXPECT_EQ(old.Pixel(4, 4), desktop);
}

} // namespace
