// A skinned button in a real window: pressed with the mouse through XTEST, it shows its pressed
// face on screen and clicks on release; with the focus, Space and Enter click it; as the cancel
// button, Escape clicks it while a sibling has the focus.
#include "controls/uVaDiroButton.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace win;
using sdltest::PumpUntil;
using sdltest::TXServer;

class SdlButton : public sdltest::TRealWindowTest<false> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(100, 100, 320, 200);
        Button = new vadiro::TVaDiroButton(Form.get());
        Button->SetParent(Form.get());
        Button->SetBounds(40, 40, 120, 34);
        Button->SetCaption("OK");
        Button->OnClick = [this](vcl::TObject*) { ++Clicks; };
        Other = new vadiro::TVaDiroButton(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(180, 40, 100, 34);
        Other->SetCaption("Other");
        Form->Show();
        ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Sdl->NativeWindow(Form->Handle()) != 0; }));
        Server->Focus(Sdl->NativeWindow(Form->Handle()));
    }
    void TearDown() override {
        Form.reset();
        TRealWindowTest::TearDown();
    }
    // The button's middle on the screen.
    POINT Middle(vcl::TControl* c) {
        gfx::TPoint p = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
        return {p.X, p.Y};
    }
    // The screen's pixel at the button's middle, a little left of its caption.
    bool FacePixel(gfx::TColor32& c) {
        gfx::TPoint p = Button->ClientToScreen({10, Button->Height() / 2});
        gfx::TBitmap32 px;
        if (!Server->ReadScreen(gfx::Bounds(p.X, p.Y, 1, 1), px)) return false;
        c = px.Pixel(0, 0);
        return true;
    }

    std::unique_ptr<vcl::TForm> Form;
    vadiro::TVaDiroButton* Button = nullptr;
    vadiro::TVaDiroButton* Other = nullptr;
    int Clicks = 0;
};

TEST_F(SdlButton, MouseShowsHotAndPressedFacesAndClicksOnRelease) {
    gfx::TColor32 normal = 0, hot = 0, pressed = 0;
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return FacePixel(normal) && normal != 0; }));
    // From outside the button onto it, as a user's pointer comes.
    POINT m = Middle(Button);
    Server->MovePointer(m.X - 100, m.Y + 60);
    Server->MovePointer(m.X, m.Y);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Button->IsHot() && FacePixel(hot) && hot != normal; }))
        << std::hex << "normal $" << normal << ", hot $" << hot;
    Server->Button(1, true);
    ASSERT_TRUE(PumpUntil(
        *Sdl, [&] { return Button->IsPressed() && FacePixel(pressed) && pressed != hot; }))
        << std::hex << "hot $" << hot << ", pressed $" << pressed;
    EXPECT_EQ(Clicks, 0);
    Server->Button(1, false);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Clicks == 1; }));
    // Pressed, then dragged off and released outside: no click.
    Server->Button(1, true);
    Server->MovePointer(m.X, m.Y + 80);
    Server->Button(1, false);
    PumpUntil(
        *Sdl, [&] { return !Button->IsPressed(); }, 2);
    EXPECT_EQ(Clicks, 1);
}

TEST_F(SdlButton, SpaceAndEnterClickTheFocusedButtonAndEscapeTheCancelOne) {
    Button->SetFocus();
    for (const char* key : {"space", "Return"}) {
        const int before = Clicks;
        ASSERT_TRUE(Server->Key(key, true));
        Server->Key(key, false);
        ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Clicks == before + 1; })) << key;
    }
    // The cancel button answers Escape while another button has the focus.
    Button->SetCancel(true);
    Other->SetFocus();
    Server->Key("Escape", true);
    Server->Key("Escape", false);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Clicks == 3; })) << "Escape did not click";
    PumpUntil(
        *Sdl, [] { return false; }, 0.3);
    EXPECT_EQ(Clicks, 3);
}

} // namespace
