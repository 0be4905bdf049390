// Title-bar buttons on a skinned form: their frames for each state, latching and groups, the
// system buttons' places and the commands they send, captions that grow a button (badges),
// and hover that ends when the cursor goes straight from a button into the client area.
#include "uVaDiroFormTestUtil.h"

#include "forms/uVaDiroNCButton.h"

#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using namespace formtest;
using vcltest::gEvents;
namespace wt = win::testing;

class NCButton : public SkinForm {
protected:
    // A skinned form at (100, 100) with the three system buttons.
    TForm* MakeWithSystemButtons(int W = 400) {
        TForm* form = MakeForm(100, 100, W, 200);
        new TVaDiroForm(form);
        FMin = new TVaDiroSystemButton(form);
        FMin->SetKind(TSystemButtonKind::bkMinimize);
        FMax = new TVaDiroSystemButton(form);
        FMax->SetKind(TSystemButtonKind::bkMaximize);
        FClose = new TVaDiroSystemButton(form);
        ShowSkinned(form);
        gEvents.clear();
        return form;
    }
    // Logs the WM_SYSCOMMAND codes the form gets; those in Swallow go no further.
    void LogCommands(TForm* Form, std::vector<win::WPARAM> Swallow) {
        TWndMethod old = Form->WindowProc;
        Form->WindowProc = [this, old, Swallow](TMessage& m) {
            if (m.Msg == win::WM_SYSCOMMAND) {
                FCommands.push_back(m.WParam);
                for (win::WPARAM s : Swallow)
                    if (s == m.WParam) return;
            }
            old(m);
        };
    }
    // Screen point at window coordinates (X, Y) of the form.
    static win::POINT At(TForm* Form, int X, int Y) {
        win::RECT wr = WindowRect(Form);
        return {wr.Left + X, wr.Top + Y};
    }
    static void ClickAt(TForm* Form, int X, int Y) {
        win::POINT p = At(Form, X, Y);
        wt::MoveMouse(p.X, p.Y);
        wt::ProcessMessages();
        wt::Click(p.X, p.Y);
        wt::ProcessMessages();
    }
    // What a frame of a strip looks like drawn over Background.
    static void Expected(TPngPictures& Strip, int Index, gfx::TColor32 Background,
                         gfx::TBitmap32& Out) {
        gfx::TBitmap32 frame;
        EXPECT_TRUE(Strip.GetImageByIndex(Index, &frame));
        Out.SetSize(frame.Width(), frame.Height());
        Out.Clear(Background);
        frame.SetDrawMode(gfx::TDrawMode::dmBlend);
        Out.Draw(0, 0, frame);
    }
    TVaDiroSystemButton* FMin = nullptr;
    TVaDiroSystemButton* FMax = nullptr;
    TVaDiroSystemButton* FClose = nullptr;
    std::vector<win::WPARAM> FCommands;
};

TEST_F(NCButton, SystemButtonsSitSideBySideAgainstTheRightEdge) {
    MakeWithSystemButtons(400);
    EXPECT_EQ(FClose->GetRect(), gfx::TRect(360, -1, 399, 18));
    EXPECT_EQ(FMax->GetRect(), gfx::TRect(332, -1, 360, 18));
    EXPECT_EQ(FMin->GetRect(), gfx::TRect(304, -1, 332, 18));
    // A button placed by hand keeps its place when its kind changes.
    FMin->Pos()->SetUseDefault(false);
    FMin->Pos()->SetXValue(200);
    FMin->SetKind(TSystemButtonKind::bkClose);
    EXPECT_EQ(FMin->Pos()->XValue(), 200);
    EXPECT_EQ(FMin->Picture()->Image(), "VaDiroBtn_close");
}

// Each state draws its own frame of the strip: normal, hot, pressed, and disabled (the strip's
// disable frame), on an active or an inactive form alike.
TEST_F(NCButton, EachStateDrawsItsFrame) {
    TForm* form = MakeWithSystemButtons();
    struct TCase {
        const char* Name;
        bool Enabled;
        bool Down;
        bool Hover;
        int Frame;
    };
    const TCase cases[] = {{"normal", true, false, false, 0},
                           {"hot", true, false, true, 1},
                           {"pressed (latched)", true, true, false, 2},
                           {"disabled", false, false, true, 0}};
    const gfx::TColor32 bg = gfx::Color32(0x00804020);
    for (bool inactive : {false, true}) {
        TForm* other = nullptr;
        if (inactive) {
            other = MakeForm(600, 500, 100, 100);
            other->Show();
            wt::ProcessMessages();
            ASSERT_NE(win::GetActiveWindow(), form->Handle());
        }
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (inactive ? ", inactive form" : ""));
            auto* b = new TVaDiroNCButton(form);
            b->Picture()->SetImage("VaDiroBtn_close");
            b->Pos()->SetXValue(10);
            b->Pos()->SetYValue(3);
            b->SetEnabled(c.Enabled);
            b->SetDown(c.Down);
            if (c.Hover) b->MouseEnter();
            if (!c.Enabled) b->Picture()->SetDisable(2);
            gfx::TBitmap32 bar(80, 30);
            bar.Clear(bg);
            b->Paint(&bar);
            gfx::TBitmap32 want;
            Expected(*b->Picture(), c.Enabled ? c.Frame : 2, bg, want);
            int diff = 0;
            for (int y = 0; y < want.Height(); ++y)
                for (int x = 0; x < want.Width(); ++x)
                    diff += bar.Pixel(10 + x, 3 + y) != want.Pixel(x, y);
            EXPECT_EQ(diff, 0);
            EXPECT_EQ(bar.Pixel(5, 1), bg) << "nothing outside the button";
            delete b;
        }
        delete other;
    }
}

TEST_F(NCButton, SystemButtonsSendTheirCommands) {
    TForm* form = MakeWithSystemButtons();
    LogCommands(form, {win::SC_CLOSE, win::SC_MINIMIZE});
    int clicks = 0;
    FClose->OnClick = [&](TObject*) { ++clicks; };
    ClickAt(form, 380, 8);
    ClickAt(form, 318, 8);
    EXPECT_EQ(FCommands, (std::vector<win::WPARAM>{win::SC_CLOSE, win::SC_MINIMIZE}));
    EXPECT_EQ(clicks, 1) << "OnClick runs as well";
    // Maximize: the button then shows the restore image and restores.
    FCommands.clear();
    ClickAt(form, 346, 8);
    ASSERT_EQ(form->WindowState(), TWindowState::wsMaximized);
    gfx::TBitmap32 bar(10, 10);
    FMax->Paint(&bar);
    EXPECT_EQ(FMax->Picture()->Image(), "VaDiroBtn_restore");
    gfx::TRect r = FMax->GetRect();
    ClickAt(form, r.Left + 5, r.Top + 8);
    EXPECT_EQ(FCommands, (std::vector<win::WPARAM>{win::SC_MAXIMIZE, win::SC_RESTORE}));
    EXPECT_EQ(form->WindowState(), TWindowState::wsNormal);
    FMax->Paint(&bar);
    EXPECT_EQ(FMax->Picture()->Image(), "VaDiroBtn_max");
    // Disabled, a system button sends nothing and fires no OnClick, but OnLMouseUp still runs.
    FCommands.clear();
    FClose->SetEnabled(false);
    int ups = 0;
    FClose->OnLMouseUp = [&](TObject*) { ++ups; };
    ClickAt(form, 380, 8);
    EXPECT_TRUE(FCommands.empty());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ups, 1);
}

TEST_F(NCButton, GroupsLatchOneButtonAndAllowAllUpToggles) {
    TForm* form = MakeForm(100, 100, 400, 200);
    new TVaDiroForm(form);
    TVaDiroNCButton* b[2];
    for (int i = 0; i < 2; ++i) {
        b[i] = new TVaDiroNCButton(form);
        b[i]->Picture()->SetImage("VaDiroBtn_max");
        b[i]->Pos()->SetXValue(100 + 40 * i);
        b[i]->Pos()->SetYValue(2);
        b[i]->SetGroupIndex(1);
    }
    ShowSkinned(form);
    ClickAt(form, 110, 8);
    EXPECT_TRUE(b[0]->Down());
    ClickAt(form, 150, 8);
    EXPECT_FALSE(b[0]->Down());
    EXPECT_TRUE(b[1]->Down());
    EXPECT_EQ(b[0]->State(), TNCButtonState::bsNormal);
    // Clicking the latched one again keeps it down ...
    ClickAt(form, 150, 8);
    EXPECT_TRUE(b[1]->Down());
    EXPECT_EQ(b[1]->State(), TNCButtonState::bsPressed);
    // ... unless AllowAllUp, which toggles it.
    b[1]->SetAllowAllUp(true);
    ClickAt(form, 150, 8);
    EXPECT_FALSE(b[1]->Down());
    // A latched button stays pressed when the cursor leaves it.
    ClickAt(form, 110, 8);
    wt::MoveMouse(At(form, 250, 8).X, At(form, 250, 8).Y);
    wt::ProcessMessages();
    EXPECT_EQ(b[0]->State(), TNCButtonState::bsPressed);
}

// A badge: a button whose caption grows it to hold the count, in the hot font while hovered.
TEST_F(NCButton, CaptionsGrowTheButtonToTheirText) {
    TForm* form = MakeForm(100, 100, 400, 200);
    new TVaDiroForm(form);
    auto* badge = new TVaDiroNCButton(form);
    badge->Pos()->SetXValue(100);
    EXPECT_EQ(badge->GetWidth(), 0) << "no strip, no size";
    ShowSkinned(form);
    gfx::TBitmap32 bar(200, 30);
    TBitmap32Canvas c(bar);
    c.Font()->Assign(badge->Font());
    for (const char* count : {"3", "12", "1280"}) {
        badge->SetCaption(count);
        bar.Clear(gfx::clWhite32);
        badge->Paint(&bar);
        EXPECT_EQ(badge->GetWidth(), c.TextWidth(count)) << count;
        EXPECT_EQ(badge->GetHeight(), c.TextHeight(count));
    }
    // Shorter again: the button keeps its width.
    badge->SetCaption("1");
    badge->Paint(&bar);
    EXPECT_EQ(badge->GetWidth(), c.TextWidth("1280"));
    // The hot font draws while hovered.
    badge->HotFont()->SetColor(gfx::clRed);
    badge->Font()->SetColor(gfx::clBlack);
    badge->MouseEnter();
    bar.Clear(gfx::clWhite32);
    badge->Paint(&bar);
    bool red = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 100; x < 120; ++x) {
            gfx::TColor32 p = bar.Pixel(x, y);
            red |= gfx::RedComponent(p) > 200 && gfx::GreenComponent(p) < 80;
        }
    EXPECT_TRUE(red);
}

// Hover ends when the cursor goes from a button straight into the client area, at once: the
// window under the cursor is still the form, so nothing else would tell the button.
TEST_F(NCButton, HoverEndsWhenTheCursorMovesIntoTheClientArea) {
    TForm* form = MakeWithSystemButtons();
    FClose->SetCursor(crHandPoint);
    win::POINT p = At(form, 380, 8);
    wt::MoveMouse(p.X, p.Y);
    wt::ProcessMessages();
    ASSERT_EQ(FClose->State(), TNCButtonState::bsHot);
    EXPECT_TRUE(gHookedCursor);
    p = At(form, 380, 60);
    wt::MoveMouse(p.X, p.Y);
    wt::ProcessMessages();
    EXPECT_EQ(FClose->State(), TNCButtonState::bsNormal);
    EXPECT_FALSE(FClose->CursorEnter());
    EXPECT_FALSE(gHookedCursor);
}

TEST_F(NCButton, ButtonFreedFromItsOwnClickIsSafe) {
    TForm* form = MakeWithSystemButtons();
    LogCommands(form, {win::SC_CLOSE});
    TComponentRef<TVaDiroSystemButton> ref(FClose);
    FClose->OnClick = [&](TObject*) { delete ref.Get(); };
    ClickAt(form, 380, 8);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(FCommands.empty()) << "a freed button sends nothing";
}

// A button freed while it shows its hover cursor gives the cursor back to the form.
TEST_F(NCButton, FreedWhileHoveredReleasesTheCursor) {
    TForm* form = MakeWithSystemButtons();
    FClose->SetCursor(crHandPoint);
    win::POINT p = At(form, 380, 8);
    wt::MoveMouse(p.X, p.Y);
    wt::ProcessMessages();
    ASSERT_TRUE(gHookedCursor);
    delete FClose;
    EXPECT_FALSE(gHookedCursor);
    wt::MoveMouse(p.X - 100, p.Y + 60);
    wt::ProcessMessages();
    EXPECT_FALSE(gHookedCursor);
}
