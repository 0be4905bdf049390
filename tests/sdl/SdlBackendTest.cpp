// The SDL backend on a real (virtual) X server: the gallery form and its half-transparent
// layered badge as the screen shows them, with a compositor and without one; input injected
// through XTEST reaching controls as messages; the move loop moving the native window; the
// monitors, the clipboard; and how an application picks its backend.
#include "platform/win/SdlBackend.h"
#include "examples/gallery/Gallery.h"
#include "platform/win/HeadlessBackend.h"
#include "tests/sdl/SdlTestUtil.h"
#include "tests/sdl/XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace win;
using gallery::TDemoButton;
using gallery::TGalleryForm;
using namespace sdltest;
using Clock = std::chrono::steady_clock;

// The open menu windows, top first.
std::vector<HWND> OpenMenus() {
    std::vector<HWND> menus;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char cls[16] = {};
        GetClassName(w, cls, sizeof cls);
        if (std::strcmp(cls, "#32768") == 0 && IsWindowVisible(w)) menus.push_back(w);
    }
    return menus;
}

// A menu loop runs inside the dispatch of the input that opened it: the test's steps run from
// a timer inside that loop. Each tick calls gMenuStep until it answers true (done), then the
// loop is ended.
std::function<bool()> gMenuStep;
void MenuTick(HWND, UINT, uintptr_t id, DWORD) {
    if (gMenuStep && !gMenuStep()) return;
    KillTimer(nullptr, id);
    gMenuStep = nullptr;
    EndMenu();
}

// Xvfb for the whole suite; a composited one or a plain one.
template <bool Composite> class TSdlDesktop : public TRealWindowTest<Composite> {
protected:
    using Base = TRealWindowTest<Composite>;
    using Base::Sdl;
    using Base::Server;
    void SetUp() override {
        Base::SetUp();
        if (Base::Stopped()) return;
        Form = std::make_unique<TGalleryForm>(nullptr);
        Form->Show();
        ASSERT_TRUE(PumpUntil(*Sdl, [&] {
            return Sdl->NativeWindow(Form->Handle()) && Sdl->NativeWindow(Form->Badge());
        })) << "the form and its badge never got native windows";
    }
    void TearDown() override {
        Form.reset();
        Base::TearDown();
    }
    RECT FormRect() { return WindowRectOf(Form->Handle()); }
    gfx::TPoint Centre(vcl::TControl* c) {
        return c->ClientToScreen({c->Width() / 2, c->Height() / 2});
    }
    void Click(gfx::TPoint p) {
        Server->MovePointer(p.X, p.Y);
        Server->Button(1, true);
        Server->Button(1, false);
    }

    std::unique_ptr<TGalleryForm> Form;
};

using SdlComposited = TSdlDesktop<true>;
using SdlShaped = TSdlDesktop<false>;

TEST_F(SdlComposited, FormAndHalfTransparentBadgeAppearAsComposed) {
    ASSERT_EQ(Sdl->AlphaMode(), TSdlAlphaMode::Composited);
    // The badge really is blended: its plate is neither the form's face nor its own colour.
    gfx::TBitmap32 desk;
    win::testing::CaptureDesktop(desk);
    RECT f = FormRect();
    gfx::TColor32 plate =
        desk.Pixel(f.Left + TGalleryForm::kBadgeX + 20, f.Top + TGalleryForm::kBadgeY + 20);
    EXPECT_NE(plate, gfx::Color32(gfx::clBtnFace));
    EXPECT_NE(plate, TGalleryForm::kBadgeColor | 0xFF000000u);
    EXPECT_TRUE(ScreenMatches(f));
}

TEST_F(SdlComposited, ClickReachesTheButtonAndTheScreenShowsIt) {
    Click(Centre(Form->Button()));
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Form->Button()->Clicks() == 1; }))
        << "the click never reached the button";
    EXPECT_EQ(Form->Button()->Caption(), "Clicked 1 time");
    EXPECT_TRUE(ScreenMatches(FormRect()));
}

TEST_F(SdlComposited, HoverFollowsThePointerInAndOutOfTheWindow) {
    gfx::TPoint c = Centre(Form->Button());
    Server->MovePointer(c.X, c.Y);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Form->Button()->Hot(); }));
    // Off every window of ours: only the display's leave event tells.
    Server->MovePointer(1010, 750);
    EXPECT_TRUE(PumpUntil(*Sdl, [&] { return !Form->Button()->Hot(); }));
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt, (POINT{1010, 750}));
}

// Moves that stay inside the window: the display reports them in the window's own
// coordinates, and the control under the pointer must follow each one.
TEST_F(SdlComposited, HoverFollowsThePointerBetweenControlsInsideTheWindow) {
    auto* second = new TDemoButton(Form.get());
    second->SetParent(Form.get());
    second->SetBounds(12, 180, 160, 40);
    TDemoButton* first = Form->Button();
    // Enters on the form's bare face, below both buttons.
    gfx::TPoint bare = Form->ClientToScreen({92, 250});
    gfx::TPoint firstEdge = first->ClientToScreen({130, 25});
    struct TStep {
        gfx::TPoint At;
        bool FirstHot, SecondHot;
    };
    const TStep steps[] = {
        {bare, false, false},          {Centre(first), true, false}, {firstEdge, true, false},
        {Centre(second), false, true}, {Centre(first), true, false}, {bare, false, false},
        {Centre(second), false, true},
    };
    int i = 0;
    for (const TStep& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        Server->MovePointer(s.At.X, s.At.Y);
        POINT pt{};
        ASSERT_TRUE(PumpUntil(*Sdl,
                              [&] {
                                  GetCursorPos(&pt);
                                  return pt == POINT{s.At.X, s.At.Y} &&
                                         first->Hot() == s.FirstHot && second->Hot() == s.SecondHot;
                              }))
            << "pointer at " << pt.X << ", " << pt.Y << "; first hot " << first->Hot()
            << ", second hot " << second->Hot();
        EXPECT_EQ(WindowFromPoint(pt), s.FirstHot    ? first->Handle()
                                       : s.SecondHot ? second->Handle()
                                                     : Form->Handle());
    }
    // The form moves under the resting pointer; the next moves are measured from its new place.
    RECT r = FormRect();
    SetWindowPos(Form->Handle(), nullptr, r.Left + 37, r.Top + 23, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil(*Sdl, [&] {
        POINT native;
        return Server->WindowOrigin(Sdl->NativeWindow(Form->Handle()), native) &&
               native == FormRect().TopLeft();
    }));
    for (TDemoButton* b : {first, second, first}) {
        gfx::TPoint c = Centre(b);
        Server->MovePointer(c.X, c.Y);
        EXPECT_TRUE(PumpUntil(
            *Sdl, [&] { return first->Hot() == (b == first) && second->Hot() == (b == second); }))
            << (b == first ? "first" : "second") << " after the move";
    }
}

TEST_F(SdlComposited, KeysAndTextReachTheFocusedControlOnce) {
    Click(Centre(Form->KeyBox()));
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Form->KeyBox()->Focused(); }));
    struct TCase {
        std::vector<const char*> Keys; // pressed in order, released in reverse
        std::vector<int> Vks;          // key-down messages
        std::u32string Typed;
    };
    const TCase cases[] = {
        {{"a"}, {'A'}, U"a"},
        {{"Shift_L", "b"}, {VK_SHIFT, 'B'}, U"B"},
        {{"7"}, {'7'}, U"7"},
        {{"space"}, {VK_SPACE}, U" "},
        {{"comma"}, {VK_OEM_COMMA}, U","},
        {{"Shift_L", "slash"}, {VK_SHIFT, VK_OEM_2}, U"?"},
        {{"Return"}, {VK_RETURN}, U""},
        {{"F5"}, {VK_F1 + 4}, U""},
        {{"Left"}, {VK_LEFT}, U""},
        {{"Delete"}, {VK_DELETE}, U""},
        {{"KP_Add"}, {VK_ADD}, U"+"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Keys.back());
        Form->KeyBox()->ClearInput();
        Form->KeyBox()->SetFocus(); // arrows move the focus on to the next control
        for (const char* k : c.Keys)
            ASSERT_TRUE(Server->Key(k, true));
        for (auto it = c.Keys.rbegin(); it != c.Keys.rend(); ++it)
            Server->Key(*it, false);
        auto& box = *Form->KeyBox();
        ASSERT_TRUE(PumpUntil(*Sdl,
                              [&] {
                                  return box.Keys().size() >= c.Vks.size() &&
                                         box.Typed().size() >= c.Typed.size() &&
                                         !GetAsyncKeyState(c.Vks.back());
                              }))
            << box.Keys().size() << " keys, " << box.Typed().size() << " characters";
        // Anything typed twice would have arrived with the release.
        PumpUntil(
            *Sdl, [] { return false; }, 0.1);
        EXPECT_EQ(box.Keys(), c.Vks);
        EXPECT_EQ(box.Typed(), c.Typed);
    }
}

TEST_F(SdlComposited, WheelTurnsReachTheFocusedControl) {
    Click(Centre(Form->KeyBox()));
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Form->KeyBox()->Focused(); }));
    std::vector<int> deltas;
    Form->KeyBox()->OnMouseWheel = [&](vcl::TObject*, vcl::TShiftState, int delta, gfx::TPoint,
                                       bool& handled) {
        deltas.push_back(delta);
        handled = true;
    };
    for (int button : {4, 4, 5}) { // X11: 4 turns away from the user, 5 towards
        Server->Button(button, true);
        Server->Button(button, false);
    }
    EXPECT_TRUE(PumpUntil(*Sdl, [&] { return deltas.size() >= 3; }));
    EXPECT_EQ(deltas, (std::vector<int>{WHEEL_DELTA, WHEEL_DELTA, -WHEEL_DELTA}));
}

TEST_F(SdlComposited, DraggingTheCaptionMovesTheNativeWindowAndItsBadge) {
    RECT before = FormRect();
    gfx::TPoint grab{before.Left + 80, before.Top + 12}; // on the default caption
    // The whole gesture is queued first: the move loop runs inside the dispatch of the press
    // and returns only with the release.
    Server->MovePointer(grab.X, grab.Y);
    Server->Button(1, true);
    for (int step = 1; step <= 4; ++step)
        Server->MovePointer(grab.X + 15 * step, grab.Y + 10 * step);
    Server->Button(1, false);
    ASSERT_TRUE(PumpUntil(
        *Sdl,
        [&] { return FormRect().Left == before.Left + 60 && FormRect().Top == before.Top + 40; }))
        << "the form is at " << FormRect().Left << ", " << FormRect().Top;
    POINT native;
    ASSERT_TRUE(Server->WindowOrigin(Sdl->NativeWindow(Form->Handle()), native));
    EXPECT_EQ(native, FormRect().TopLeft());
    RECT badge;
    GetWindowRect(Form->Badge(), &badge);
    EXPECT_EQ(badge.Left, FormRect().Left + TGalleryForm::kBadgeX);
    EXPECT_TRUE(ScreenMatches(FormRect()));
}

// The File menu opened by a click on the bar, its Recent submenu by resting the pointer on
// Recent; the screen, form and menus together, agrees with the window system's composition.
// A context menu from a right-click on the form's face likewise.
TEST_F(SdlComposited, MenusOpenedByTheMouseAppearAsComposed) {
    struct TCase {
        const char* Name;
        size_t Menus; // open menu windows the picture shows
    } cases[] = {{"menu bar", 2}, {"context menu", 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool bar = c.Menus == 2;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        bool opened = false, hovered = false, matched = false, done = false;
        std::string why = "no menu opened";
        RECT recent{}, sub{};
        gMenuStep = [&] {
            if (Clock::now() > deadline) return true;
            std::vector<HWND> menus = OpenMenus();
            if (menus.empty()) return false;
            opened = true;
            if (bar && !hovered) {
                // The dropdown is open: rest the pointer on Recent.
                if (!GetMenuItemRect(nullptr, Form->FileMenu()->Handle(), 3, &recent)) return false;
                Server->MovePointer((recent.Left + recent.Right) / 2,
                                    (recent.Top + recent.Bottom) / 2);
                hovered = true;
                return false;
            }
            if (menus.size() < c.Menus) return false; // the hover delay runs
            if (bar) GetWindowRect(menus.front(), &sub);
            RECT area = FormRect();
            for (HWND m : menus) {
                RECT r;
                GetWindowRect(m, &r);
                area = gfx::Rect(std::min(area.Left, r.Left), std::min(area.Top, r.Top),
                                 std::max(area.Right, r.Right), std::max(area.Bottom, r.Bottom));
            }
            Sdl->Present();
            matched = ScreenAgrees(*Server, area, 3, why);
            return matched;
        };
        SetTimer(nullptr, 0, 100, MenuTick);
        if (bar) {
            RECT file;
            ASSERT_TRUE(GetMenuItemRect(Form->Handle(), Form->MainMenu()->Handle(), 0, &file));
            Click({(file.Left + file.Right) / 2, (file.Top + file.Bottom) / 2});
        } else {
            gfx::TPoint face = Form->ClientToScreen({TGalleryForm::kFaceX, TGalleryForm::kFaceY});
            Server->MovePointer(face.X, face.Y);
            Server->Button(3, true);
            Server->Button(3, false);
        }
        ASSERT_TRUE(PumpUntil(
            *Sdl,
            [&] {
                done = !gMenuStep;
                return done && OpenMenus().empty();
            },
            90))
            << "the menu loop never ended";
        EXPECT_TRUE(opened);
        EXPECT_TRUE(matched) << why;
        if (bar) {
            // The submenu lies beside its item.
            EXPECT_GE(sub.Left, recent.Right - 8);
            EXPECT_LE(std::abs(sub.Top - recent.Top), 8);
        }
        EXPECT_EQ(Form->LastCommand(), ""); // ended, nothing chosen
        // Away from the menus before the next case.
        Server->MovePointer(1010, 750);
        EXPECT_TRUE(PumpUntil(*Sdl, [] {
            POINT pt;
            GetCursorPos(&pt);
            return pt == POINT{1010, 750};
        }));
    }
}

TEST_F(SdlComposited, ResizingTheFormResizesWhatTheScreenShows) {
    RECT before = FormRect();
    SetWindowPos(Form->Handle(), nullptr, 0, 0, before.Width() + 90, before.Height() + 60,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(ScreenMatches(FormRect()));
    SetWindowPos(Form->Handle(), nullptr, 0, 0, before.Width() - 100, before.Height() - 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(ScreenMatches(FormRect()));
    // The strip the form gave up shows the desktop again.
    gfx::TBitmap32 desktop, strip;
    ASSERT_TRUE(Server->ReadScreen(gfx::Bounds(1020, 760, 1, 1), desktop));
    ASSERT_TRUE(Server->ReadScreen(
        gfx::Rect(before.Right - 40, before.Top, before.Right, before.Top + 20), strip));
    for (int x = 0; x < strip.Width(); ++x)
        EXPECT_EQ(Hex(strip.Pixel(x, 10)), Hex(desktop.Pixel(0, 0))) << x;
}

TEST_F(SdlComposited, MinimisingHidesTheWindowAndRestoringShowsItAgain) {
    RECT r = FormRect();
    gfx::TBitmap32 desktop, spot;
    ASSERT_TRUE(Server->ReadScreen(gfx::Bounds(1020, 760, 1, 1), desktop));
    ShowWindow(Form->Handle(), SW_MINIMIZE);
    // Where the form's caption was, the desktop shows.
    EXPECT_TRUE(PumpUntil(*Sdl, [&] {
        return Server->ReadScreen(gfx::Bounds(r.Left + 40, r.Top + 10, 1, 1), spot) &&
               spot.Pixel(0, 0) == desktop.Pixel(0, 0);
    })) << Hex(spot.Pixel(0, 0));
    ShowWindow(Form->Handle(), SW_RESTORE);
    EXPECT_EQ(FormRect(), r);
    EXPECT_TRUE(ScreenMatches(r));
}

// With no window manager there is no task bar to restore a minimised window from: the
// application activating it brings it back, and the windows it owns go and come with it.
TEST_F(SdlComposited, MinimisedWithoutAWindowManagerComesBackWhenActivated) {
    ASSERT_FALSE(Sdl->WindowManager()); // picom composites, it manages no windows
    struct TCase {
        const char* Name;
        std::function<void(HWND)> Activate;
    };
    const TCase cases[] = {
        {"SetActiveWindow", [](HWND h) { SetActiveWindow(h); }},
        {"SetForegroundWindow", [](HWND h) { SetForegroundWindow(h); }},
        {"ShowWindow(SW_SHOW)", [](HWND h) { ShowWindow(h, SW_SHOW); }},
    };
    RECT r = FormRect();
    unsigned long form = Sdl->NativeWindow(Form->Handle());
    unsigned long badge = Sdl->NativeWindow(Form->Badge());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowWindow(Form->Handle(), SW_MINIMIZE);
        ASSERT_TRUE(
            PumpUntil(*Sdl, [&] { return !Server->Viewable(form) && !Server->Viewable(badge); }))
            << "form shown " << Server->Viewable(form) << ", badge shown "
            << Server->Viewable(badge);
        // Nothing brings it back by itself.
        PumpUntil(
            *Sdl, [] { return false; }, 0.2);
        ASSERT_TRUE(IsIconic(Form->Handle()));
        EXPECT_FALSE(Server->Viewable(badge));
        c.Activate(Form->Handle());
        ASSERT_TRUE(PumpUntil(*Sdl,
                              [&] {
                                  return !IsIconic(Form->Handle()) && Server->Viewable(form) &&
                                         Server->Viewable(badge);
                              }))
            << "iconic " << IsIconic(Form->Handle()) << ", form shown " << Server->Viewable(form)
            << ", badge shown " << Server->Viewable(badge);
        EXPECT_EQ(FormRect(), r);
        EXPECT_EQ(GetActiveWindow(), Form->Handle());
        EXPECT_TRUE(ScreenMatches(r));
    }
}

// A plain window of one colour, over part of the form.
LRESULT PlainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProc(h, msg, wp, lp);
}

// Registers the plain window class (once; classes outlive backends).
void RegisterPlain() {
    WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "SdlTestPlain";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_HIGHLIGHT + 1));
    RegisterClass(wc);
}

TEST_F(SdlComposited, ZOrderAndTopmostBandAreKeptOnScreen) {
    RegisterPlain();
    RECT f = FormRect();
    HWND other = CreateWindowEx(0, "SdlTestPlain", "", WS_POPUP | WS_VISIBLE, f.Left + 250,
                                f.Top + 150, 300, 200, nullptr, 0, nullptr, nullptr);
    ASSERT_TRUE(other);
    RECT all = gfx::UnionRect(f, gfx::Bounds(f.Left + 250, f.Top + 150, 300, 200));
    EXPECT_TRUE(ScreenMatches(all)) << "the new window on top";
    SetActiveWindow(Form->Handle()); // comes to the top, its badge above it
    EXPECT_EQ(GetTopWindow(nullptr), Form->Badge());
    EXPECT_TRUE(ScreenMatches(all)) << "the form raised";
    SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetActiveWindow(Form->Handle());
    EXPECT_EQ(GetTopWindow(nullptr), other);
    EXPECT_TRUE(ScreenMatches(all)) << "the topmost window above the active form";
    DestroyWindow(other);
    EXPECT_TRUE(ScreenMatches(all)) << "the window gone";
}

TEST_F(SdlComposited, FocusMovedByTheDisplayActivatesThatWindow) {
    RegisterPlain();
    HWND other = CreateWindowEx(0, "SdlTestPlain", "", WS_POPUP | WS_VISIBLE, 700, 500, 200, 100,
                                nullptr, 0, nullptr, nullptr);
    ASSERT_TRUE(other);
    SetActiveWindow(Form->Handle());
    // Our own request for the form goes out first and is answered.
    ASSERT_TRUE(PumpUntil(*Sdl, [&] { return Sdl->NativeWindow(other) != 0; }));
    PumpUntil(
        *Sdl, [] { return false; }, 0.2);
    ASSERT_EQ(GetActiveWindow(), Form->Handle());
    Server->Focus(Sdl->NativeWindow(other)); // as a window manager's switch would
    EXPECT_TRUE(PumpUntil(*Sdl, [&] { return GetActiveWindow() == other; }));
    DestroyWindow(other);
}

TEST_F(SdlComposited, GetMessageSleepsUntilTheNextTimerOnTheRealClock) {
    win::testing::ProcessMessages();
    Sdl->Present();
    uint64_t start = GetTickCount64();
    SetTimer(Form->Handle(), 7, 60, nullptr);
    MSG m;
    int r;
    // Nothing else is due: the wait ends with the timer, never with "nothing can arrive".
    while ((r = GetMessage(&m, nullptr, 0, 0)) == 1 && m.message != WM_TIMER)
        DispatchMessage(&m);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_GE(GetTickCount64() - start, 60u);
    KillTimer(Form->Handle(), 7);
}

TEST_F(SdlComposited, MonitorsAndClipboardComeFromTheDisplay) {
    std::vector<TMonitorDesc> m = Sdl->Monitors();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].Bounds, gfx::Rect(0, 0, 1024, 768));
    EXPECT_EQ(m[0].WorkArea, gfx::Rect(0, 0, 1024, 768)); // no panels
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);

    ASSERT_TRUE(OpenClipboard(Form->Handle()));
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(SetClipboardText("grüße"));
    std::string text;
    EXPECT_TRUE(GetClipboardText(&text));
    EXPECT_EQ(text, "grüße");
    CloseClipboard();
}

// The monitor's scale: the display's own density (Xvfb gives its outputs no physical size, so
// SDL measures none and 100 % stands), or VADIRO_SCALE when it holds a valid scale.
TEST_F(SdlComposited, MonitorScaleComesFromTheDisplayOrTheOverride) {
    const char* old = std::getenv("VADIRO_SCALE");
    std::optional<std::string> saved;
    if (old) saved = old;
    struct TCase {
        const char* Env;
        int Want;
    };
    const TCase cases[] = {
        {nullptr, 96}, {"150", 144}, {"2", 192}, {"175%", 168}, {"huge", 96}, {"900", 96}, {"", 96},
    };
    for (const TCase& c : cases) {
        if (c.Env)
            setenv("VADIRO_SCALE", c.Env, 1);
        else
            unsetenv("VADIRO_SCALE");
        std::vector<TMonitorDesc> m = Sdl->Monitors();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].PixelsPerInch, c.Want) << (c.Env ? c.Env : "(unset)");
        EXPECT_EQ(m[0].Bounds, gfx::Rect(0, 0, 1024, 768));
    }
    if (saved)
        setenv("VADIRO_SCALE", saved->c_str(), 1);
    else
        unsetenv("VADIRO_SCALE");
}

// Without a compositor the badge is cut to its non-zero alpha and shown opaque.
TEST_F(SdlShaped, BadgeIsCutToItsAlphaOverTheForm) {
    ASSERT_EQ(Sdl->AlphaMode(), TSdlAlphaMode::Shaped);
    RECT f = FormRect();
    RECT b;
    GetWindowRect(Form->Badge(), &b);
    gfx::TBitmap32 form, badge, screen;
    ASSERT_TRUE(ComposeWindowImage(Form->Handle(), form));
    ASSERT_TRUE(ComposeWindowImage(Form->Badge(), badge));
    int bad = 0;
    ASSERT_TRUE(PumpUntil(*Sdl,
                          [&] {
                              if (!Server->ReadScreen(b, screen)) return false;
                              bad = 0;
                              for (int y = 0; y < b.Height(); ++y)
                                  for (int x = 0; x < b.Width(); ++x) {
                                      gfx::TColor32 p = badge.Pixel(x, y);
                                      gfx::TColor32 want =
                                          (p >> 24)
                                              ? p
                                              : form.Pixel(b.Left - f.Left + x, b.Top - f.Top + y);
                                      bad += screen.Pixel(x, y) != (want | 0xFF000000u);
                                  }
                              return bad == 0;
                          }))
        << bad << " pixels of the badge differ";
}

// --- Choosing the backend (no display needed) -------------------------------------------

TEST(SdlChoice, ArgumentsThenEnvironmentPickTheBackend) {
    struct TCase {
        std::vector<const char*> Args;
        const char* Env;
        TBackendChoice Want;
    };
    const TCase cases[] = {
        {{}, nullptr, TBackendChoice::Auto},
        {{"--sdl"}, nullptr, TBackendChoice::Sdl},
        {{"--headless"}, "sdl", TBackendChoice::Headless},
        {{"--sdl", "--headless"}, nullptr, TBackendChoice::Headless},
        {{"--out", "x"}, "headless", TBackendChoice::Headless},
        {{}, "sdl", TBackendChoice::Sdl},
        {{}, "vulkan", TBackendChoice::Auto},
        {{"sdl"}, nullptr, TBackendChoice::Auto}, // not an option
    };
    const char* old = std::getenv("VADIRO_BACKEND");
    std::string saved = old ? old : "";
    for (const TCase& c : cases) {
        std::vector<char*> argv{const_cast<char*>("app")};
        for (const char* a : c.Args)
            argv.push_back(const_cast<char*>(a));
        if (c.Env)
            setenv("VADIRO_BACKEND", c.Env, 1);
        else
            unsetenv("VADIRO_BACKEND");
        EXPECT_EQ(BackendChoice(int(argv.size()), argv.data()), c.Want)
            << (c.Args.empty() ? "" : c.Args[0]) << " / " << (c.Env ? c.Env : "-");
    }
    if (old)
        setenv("VADIRO_BACKEND", saved.c_str(), 1);
    else
        unsetenv("VADIRO_BACKEND");
}

TEST(SdlChoice, WithoutADisplayAutoIsHeadlessAndForcedSdlFails) {
    {
        TDisplayEnv none(nullptr);
        InstallBackend(TBackendChoice::Auto);
        EXPECT_NE(dynamic_cast<THeadlessBackend*>(&Backend()), nullptr);
    }
    {
        TDisplayEnv missing(":9999"); // no server there
        EXPECT_THROW(InstallBackend(TBackendChoice::Sdl), std::runtime_error);
        InstallBackend(TBackendChoice::Auto);
        EXPECT_NE(dynamic_cast<THeadlessBackend*>(&Backend()), nullptr);
    }
    win::testing::ResetDesktop();
}

} // namespace
