// Files dropped on a real window and the wheel under the pointer, through the SDL backend on a
// private X server. The drop arrives as SDL's own drop events, pushed into SDL's queue as its
// X11 drag-and-drop code would post them (a test cannot act as another program's drag source).
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"
#include "platform/win/SdlBackend.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

using namespace win;
using sdltest::TXServer;
namespace fs = std::filesystem;

// Fixture with a borderless 300x150 form at (100, 100) holding two 120x120 children: Left at
// client x 10 and Right at x 160. Dir names temporary files, which are removed after teardown.
class SdlDropWheel : public sdltest::TRealWindowTest<false> {
protected:
    void SetUp() override {
        TRealWindowTest::SetUp();
        if (Stopped()) return;
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(100, 100, 300, 150);
        // For i = 0 the child goes to Left at x 10, and for i = 1 to Right at x 160, leaving a
        // 30-pixel gap between them.
        for (int i = 0; i < 2; ++i) {
            auto* c = new vcl::TCustomControl(Form.get());
            c->SetBounds(10 + 150 * i, 10, 120, 120);
            c->SetParent(Form.get());
            (i ? Right : Left) = c;
        }
        Form->Show();
        // The form needs its native window before any pointer move or pushed SDL event can reach
        // it.
        ASSERT_TRUE(Pump([&] { return Sdl->NativeWindow(Form->Handle()) != 0; }));
    }
    void TearDown() override {
        Form.reset();
        TRealWindowTest::TearDown();
        // Dir stays empty in the wheel test, so only the drop test deletes anything.
        if (!Dir.empty()) fs::remove_all(Dir);
    }
    bool Pump(const std::function<bool()>& done) { return sdltest::PumpUntil(*Sdl, done); }
    gfx::TPoint Centre(vcl::TControl* c) {
        return c->ClientToScreen({c->Width() / 2, c->Height() / 2});
    }
    std::unique_ptr<vcl::TForm> Form;
    vcl::TCustomControl* Left = nullptr;
    vcl::TCustomControl* Right = nullptr;
    fs::path Dir;
};

TEST_F(SdlDropWheel, WheelTurnsTheControlUnderThePointerNotTheFocusedOne) {
    Left->SetTabStop(true);
    Left->SetFocus();
    // Focus is settled on Left first, so the final check proves that the wheel did not move it.
    ASSERT_TRUE(Pump([&] { return Left->Focused(); }));
    std::vector<std::string> seen;
    for (vcl::TCustomControl* c : {Left, Right})
        c->OnMouseWheel = [&seen, c, this](vcl::TObject*, vcl::TShiftState, int delta, gfx::TPoint,
                                           bool& handled) {
            seen.push_back((c == Left ? "left " : "right ") + std::to_string(delta));
            handled = true;
        };
    gfx::TPoint p = Centre(Right);
    Server->MovePointer(p.X, p.Y);
    // Waiting until the backend reports the new pointer position ensures the wheel is routed by
    // where the pointer is now.
    ASSERT_TRUE(Pump([&] {
        POINT at;
        return GetCursorPos(&at) && at == POINT{p.X, p.Y};
    }));
    // One notch is expected to arrive as a delta of -120.
    Server->Button(5, true); // X11: 5 turns towards the user
    Server->Button(5, false);
    EXPECT_TRUE(Pump([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{"right -120"});
    EXPECT_TRUE(Left->Focused());
}

TEST_F(SdlDropWheel, TwoFilesDroppedReachTheWindowThatAcceptsThem) {
    // The process id in the name keeps concurrent runs from sharing a directory.
    Dir = fs::temp_directory_path() / ("vadiro-sdl-drop-" + std::to_string(::getpid()));
    // Two 200-character levels make the first file's path longer than 400 bytes.
    fs::path longDir = Dir / std::string(200, 'd') / std::string(200, 'e');
    fs::create_directories(longDir);
    std::vector<std::string> names;
    // The second name is non-ASCII, so the drop must carry UTF-8 through unchanged. Both names are
    // stored as plain UTF-8 strings for comparison.
    for (fs::path p : {longDir / "long.txt", Dir / fs::u8path("Übersicht – 一覧 ✓.txt")}) {
        std::ofstream(p) << "x";
        auto s = p.u8string();
        names.emplace_back(s.begin(), s.end());
    }
    DragAcceptFiles(Form->Handle(), true);
    std::vector<std::string> got;
    POINT at;
    // Every message except WM_DROPFILES goes on to the form's previous handler.
    vcl::TWndMethod old = Form->WindowProc;
    // The handler below reaches into this test's locals: it goes before they do.
    struct TRestore {
        vcl::TForm* F;
        vcl::TWndMethod Old;
        ~TRestore() { F->WindowProc = Old; }
    } restore{Form.get(), old};
    Form->WindowProc = [&](vcl::TMessage& m) {
        if (m.Msg != WM_DROPFILES) return old(m);
        auto drop = reinterpret_cast<HDROP>(m.WParam);
        // An index of 0xFFFFFFFF asks for the number of files instead of a name.
        UINT n = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            // The length query excludes the terminator, hence the +1. The resize then trims the
            // buffer to the characters actually copied.
            std::string s(DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
            s.resize(DragQueryFile(drop, i, s.data(), UINT(s.size())));
            got.push_back(s);
        }
        DragQueryPoint(drop, &at);
        DragFinish(drop);
    };
    gfx::TPoint p = Centre(Right); // over a child: the form takes the files
    Server->MovePointer(p.X, p.Y);
    ASSERT_TRUE(Pump([&] {
        POINT cur;
        return GetCursorPos(&cur) && cur == POINT{p.X, p.Y};
    }));
    // The form is the focused window, or failing that the one under the pointer, and its id tags
    // every pushed event.
    Uint32 id =
        SDL_GetWindowID(SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : SDL_GetMouseFocus());
    auto push = [&](Uint32 type, const char* file) {
        SDL_Event e{};
        e.type = type;
        e.drop.windowID = id;
        // Each file name is a heap copy owned by the event, as in the drop events SDL posts
        // itself.
        e.drop.file = file ? SDL_strdup(file) : nullptr;
        SDL_PushEvent(&e);
    };
    // The sequence is begin, one event per file, then complete.
    push(SDL_DROPBEGIN, nullptr);
    for (const std::string& n : names)
        push(SDL_DROPFILE, n.c_str());
    push(SDL_DROPCOMPLETE, nullptr);
    ASSERT_TRUE(Pump([&] { return !got.empty(); }));
    EXPECT_EQ(got, names);
    for (const std::string& n : got)
        EXPECT_TRUE(fs::exists(fs::u8path(n)));
    // Right's centre is form client (220, 70), which is screen (320, 170) for a borderless form at
    // (100, 100).
    POINT client = Form->ScreenToClient(p);
    EXPECT_EQ(at, client);
}

} // namespace
