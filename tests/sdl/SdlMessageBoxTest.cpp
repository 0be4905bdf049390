// A message box in a real window: the user answers it with a click on one of its buttons
// (through XTEST), and the box returns that button's result.
#include "controls/uVaDiroButton.h"
#include "platform/vcl/ExtCtrls.h"
#include "popups/uVaDiroMessageBox.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace win;
using sdltest::TXServer;

class SdlMessageBox : public sdltest::TRealWindowTest<false> {
protected:
    void TearDown() override {
        if (vcl::Application) vcl::Application->OnIdle = nullptr;
        TRealWindowTest::TearDown();
    }
};

TEST_F(SdlMessageBox, AClickOnNoReturnsItsResult) {
    using vadiro::TKvMsgBoxButton;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    bool clicked = false, timedOut = false;
    // Keeps the modal loop's idle step coming while the test waits for the window to show.
    auto ticker = std::make_unique<vcl::TTimer>(nullptr);
    ticker->SetInterval(50);
    ticker->SetEnabled(true);
    vcl::Application->OnIdle = [&](vcl::TObject*, bool&) {
        Sdl->Present();
        vadiro::TVaDiroMessageForm* box = nullptr;
        for (int i = 0; i < vcl::Screen->FormCount(); ++i)
            if (auto* f = dynamic_cast<vadiro::TVaDiroMessageForm*>(vcl::Screen->Forms(i))) box = f;
        if (Clock::now() > deadline) {
            timedOut = true;
            if (box) box->SetModalResult(vcl::mrAbort);
            return;
        }
        if (clicked || !box || !box->HandleAllocated() || !Sdl->NativeWindow(box->Handle())) return;
        // The skinned frame is shown (and takes clicks) once the form is no longer held
        // transparent.
        if (box->AlphaBlend() && box->AlphaBlendValue() == 0) return;
        std::vector<vadiro::TVaDiroButton*> buttons;
        for (int i = 0; i < box->FBottomPanel->ControlCount(); ++i)
            if (auto* b = dynamic_cast<vadiro::TVaDiroButton*>(box->FBottomPanel->Controls(i)))
                buttons.push_back(b);
        std::sort(buttons.begin(), buttons.end(),
                  [](auto* a, auto* b) { return a->Left() < b->Left(); });
        if (buttons.size() != 2) return;
        gfx::TPoint p = buttons[1]->ClientToScreen({buttons[1]->Width() / 2, 10});
        Server->Focus(Sdl->NativeWindow(box->Handle()));
        Server->MovePointer(p.X - 50, p.Y + 40);
        Server->MovePointer(p.X, p.Y);
        Server->Button(1, true);
        Server->Button(1, false);
        clicked = true;
    };
    const int result =
        vadiro::KvMessageBox("Question", "Keep the changes?", vadiro::TKvMsgBoxIcon::biConfirmation,
                             {TKvMsgBoxButton::mbYes, TKvMsgBoxButton::mbNo});
    vcl::Application->OnIdle = nullptr;
    ticker.reset();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, 7);
}

} // namespace
