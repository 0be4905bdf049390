// Skinned menus in real windows: the gallery's context menu opened by a right-click through
// XTEST, its submenu opened by resting the pointer on its item, an item chosen by keyboard;
// both menu windows are layered and show their composed pictures on screen.
#include "examples/gallery/Gallery.h"
#include "forms/uVaDiroMenu.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace win;
using gallery::TGalleryForm;
using namespace sdltest;
using Clock = std::chrono::steady_clock;

// The menu loop and its hover delay want a longer wait than the other tests.
bool Pump(TSdlBackend& backend, const std::function<bool()>& done, double seconds = 20) {
    return PumpUntil(backend, done, seconds);
}

std::vector<HWND> OpenMenus() {
    std::vector<HWND> menus;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassName(w, cls, sizeof cls);
        if (std::strcmp(cls, "#32768") == 0 && IsWindowVisible(w)) menus.push_back(w);
    }
    return menus;
}

// The menu loop runs inside the dispatch of the right-click: the steps run from a timer in it.
std::function<bool()> gStep;
void Tick(HWND, UINT, uintptr_t id, DWORD) {
    if (gStep && !gStep()) return;
    KillTimer(nullptr, id);
    gStep = nullptr;
}

// The share of a window's opaque picture pixels that the screen shows (to within 3 per
// channel: the compositor's premultiplied rounding).
double ScreenShows(TXServer& x, HWND wnd, const gfx::TBitmap32& pic) {
    RECT r;
    GetWindowRect(wnd, &r);
    gfx::TBitmap32 screen;
    if (!x.ReadScreen(r, screen)) return 0;
    int opaque = 0, same = 0;
    for (int y = 0; y < pic.Height() && y < screen.Height(); ++y)
        for (int i = 0; i < pic.Width() && i < screen.Width(); ++i) {
            gfx::TColor32 p = pic.Pixel(i, y);
            if ((p >> 24) != 255) continue;
            ++opaque;
            gfx::TColor32 s = screen.Pixel(i, y);
            bool ok = true;
            for (int sh = 0; sh < 24; sh += 8)
                ok = ok && std::abs(int((p >> sh) & 0xFF) - int((s >> sh) & 0xFF)) <= 3;
            same += ok;
        }
    return opaque ? double(same) / opaque : 0;
}

class SdlMenu : public sdltest::TRealWindowTest<true> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        Form = std::make_unique<TGalleryForm>(nullptr);
        Form->Show();
        ASSERT_TRUE(Pump(*Sdl, [&] { return Sdl->NativeWindow(Form->Handle()) != 0; }));
    }
    void TearDown() override {
        Form.reset();
        TRealWindowTest::TearDown();
    }
    std::unique_ptr<TGalleryForm> Form;
};

TEST_F(SdlMenu, SubmenuOpensByHoverAndAnItemIsChosenByKeyboard) {
    vadiro::TVaDiroMenu* skin = nullptr;
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* s = dynamic_cast<vadiro::TVaDiroMenu*>(Form->Components(i))) skin = s;
    ASSERT_NE(skin, nullptr);
    vcl::TMenuItem* insert = Form->ContextMenu()->Items()->Find("Insert");
    ASSERT_NE(insert, nullptr);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    enum { kOpen, kHover, kSub, kKeys } stage = kOpen;
    bool layered = false;
    double shownTop = 0, shownSub = 0;
    gStep = [&] {
        if (Clock::now() > deadline) return true;
        std::vector<HWND> menus = OpenMenus();
        switch (stage) {
        case kOpen: {
            if (menus.size() != 1) return false;
            RECT r;
            if (!GetMenuItemRect(nullptr, Form->ContextMenu()->Handle(), 4, &r)) return false;
            Server->MovePointer((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            stage = kHover;
            return false;
        }
        case kHover:
            if (menus.size() < 2) return false; // the hover delay runs
            stage = kSub;
            return false;
        case kSub: {
            Sdl->Present();
            layered = true;
            for (HWND m : menus)
                layered = layered && (GetWindowLong(m, GWL_EXSTYLE) & WS_EX_LAYERED);
            HWND sub = menus.front(), top = menus.back();
            gfx::TBitmap32 *subPic = skin->MenuWnds()->GetHBITMAP(sub),
                           *topPic = skin->MenuWnds()->GetHBITMAP(top);
            if (!subPic || !topPic) return true;
            shownSub = ScreenShows(*Server, sub, *subPic);
            shownTop = ScreenShows(*Server, top, *topPic);
            if (shownSub < 0.99 || shownTop < 0.99) return false; // not yet on screen
            // Down selects the submenu's first item, Down again the second, Return takes it.
            for (const char* k : {"Down", "Down", "Return"}) {
                Server->Key(k, true);
                Server->Key(k, false);
            }
            stage = kKeys;
            return true;
        }
        case kKeys:
            return true;
        }
        return true;
    };
    SetTimer(nullptr, 0, 100, Tick);
    gfx::TPoint face = Form->ClientToScreen({TGalleryForm::kFaceX, TGalleryForm::kFaceY});
    Server->MovePointer(face.X, face.Y);
    Server->Button(3, true);
    Server->Button(3, false);
    ASSERT_TRUE(Pump(
        *Sdl, [&] { return !gStep && OpenMenus().empty() && !Form->LastCommand().empty(); }, 90))
        << "stage " << int(stage) << ", on screen " << shownTop << " / " << shownSub;
    EXPECT_TRUE(layered);
    EXPECT_GE(shownTop, 0.99);
    EXPECT_GE(shownSub, 0.99);
    EXPECT_EQ(Form->LastCommand(), "Symbol");
    // The menu windows went, and their pictures with them.
    EXPECT_EQ(skin->MenuWnds()->Count(), 0);
    EXPECT_EQ(vadiro::MenuHookWindowCount(), 0);
}

} // namespace
