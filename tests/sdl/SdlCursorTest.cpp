// Colour cursors on a real (virtual) X server: a cursor made from an image shows over its
// control with its hot spot and its pixels (premultiplied, as X cursors are), and the arrow
// comes back when it is destroyed while showing.
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
// clang-format on

namespace {

using namespace win;
using sdltest::TXServer;

class SdlCursor : public sdltest::TRealWindowTest<false> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        Dpy = XOpenDisplay(Server->Name().c_str());
        ASSERT_NE(Dpy, nullptr);
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(100, 100, 200, 150);
        Form->Show();
        ASSERT_TRUE(Pump([&] { return Sdl->NativeWindow(Form->Handle()) != 0; }));
    }
    void TearDown() override {
        Form.reset();
        if (Dpy) XCloseDisplay(Dpy);
        Dpy = nullptr;
        TRealWindowTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done) { return sdltest::PumpUntil(*Sdl, done); }
    // The cursor the X server shows now: width, height, hot spot and the first pixel.
    struct TShown {
        int W = 0, H = 0, HotX = 0, HotY = 0;
        uint32_t First = 0;
    };
    TShown Shown() {
        TShown s;
        if (XFixesCursorImage* img = XFixesGetCursorImage(Dpy)) {
            s = {img->width, img->height, img->xhot, img->yhot, uint32_t(img->pixels[0])};
            XFree(img);
        }
        return s;
    }
    Display* Dpy = nullptr;
    std::unique_ptr<vcl::TForm> Form;
};

TEST_F(SdlCursor, ImageCursorShowsWithItsHotSpotAndGoesWithIt) {
    int ev = 0, err = 0;
    if (!XFixesQueryExtension(Dpy, &ev, &err)) GTEST_SKIP() << "no XFIXES";
    gfx::TBitmap32 img;
    img.SetSize(12, 10);
    img.Clear(0x80FF0000); // half-transparent red
    HCURSOR h = CreateCursorFromBitmap(img, 3, 4);
    ASSERT_NE(h, nullptr);
    vcl::Screen->SetCursors(1, h);
    Form->SetCursor(1);
    Server->MovePointer(150, 150);
    TShown s;
    EXPECT_TRUE(Pump([&] {
        s = Shown();
        return s.W == 12 && s.H == 10;
    })) << s.W
        << "x" << s.H;
    EXPECT_EQ(s.HotX, 3);
    EXPECT_EQ(s.HotY, 4);
    EXPECT_EQ(s.First, 0x80800000u); // premultiplied
    // Destroyed while it shows: the arrow takes its place.
    vcl::Screen->SetCursors(1, nullptr);
    EXPECT_TRUE(Pump([&] {
        s = Shown();
        return !(s.W == 12 && s.H == 10);
    }));
    Form->SetCursor(vcl::crDefault);
}

} // namespace
