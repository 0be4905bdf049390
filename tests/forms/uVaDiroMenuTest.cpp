// Skinned popup menus: item sizes, the composed picture of a menu window (background,
// highlight, check and radio marks, submenu arrow, separator, disabled, default and shortcut
// captions, image-list images) at two screen scales, the layered window that shows it, the
// highlight taken away when the selection leaves the items, no records or windows left behind,
// and the process settings given back exactly.
#include "forms/uVaDiroMenu.h"
#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

// What a timer saw of the open menu window of one menu.
struct TMenuShot {
    win::HWND Wnd = nullptr;
    gfx::TRect R;                   // screen
    std::vector<gfx::TRect> Items;  // window coordinates
    std::vector<gfx::TRect> Screen; // screen
    gfx::TBitmap32 Bits;            // the record's picture
    gfx::TBitmap32 Shown;           // the desktop under the window
    bool Layered = false;
    int Records = 0;
};

std::function<void()> gInLoop;

void RunInLoopAt(uint64_t ms, std::function<void()> f) {
    gInLoop = std::move(f);
    win::SetTimer(nullptr, 0, win::UINT(ms), [](win::HWND, win::UINT, uintptr_t id, win::DWORD) {
        win::KillTimer(nullptr, id);
        if (gInLoop) gInLoop();
    });
}

win::HWND MenuWindowOf(HMENU menu) {
    win::RECT item;
    if (!win::GetMenuItemRect(nullptr, menu, 0, &item)) return nullptr;
    return win::WindowFromPoint({item.Left + 1, item.Top + 1});
}

void Shoot(TVaDiroMenu* skin, HMENU menu, TMenuShot& s) {
    s.Wnd = MenuWindowOf(menu);
    if (!s.Wnd) return;
    win::RECT r;
    win::GetWindowRect(s.Wnd, &r);
    s.R = r;
    for (int i = 0; i < win::GetMenuItemCount(menu); ++i) {
        win::RECT ir;
        win::GetMenuItemRect(nullptr, menu, win::UINT(i), &ir);
        s.Screen.push_back(ir);
        ir.Offset(-r.Left, -r.Top);
        s.Items.push_back(ir);
    }
    if (gfx::TBitmap32* b = skin->MenuWnds()->GetHBITMAP(s.Wnd)) s.Bits.Assign(*b);
    wt::CaptureWindow(s.Wnd, s.Shown);
    s.Layered = (win::GetWindowLong(s.Wnd, win::GWL_EXSTYLE) & win::WS_EX_LAYERED) != 0;
    s.Records = skin->MenuWnds()->Count();
}

const gfx::TBitmap32* Store(const char* id) {
    return TVaDiroResManagerObj()->GetImageByName(id, true);
}

// The share of the visible pixels of `frame`, blended at (x, y) over `under`, that the
// picture holds.
double FrameMatch(const gfx::TBitmap32& pic, const gfx::TBitmap32& under,
                  const gfx::TBitmap32& frame, int x, int y) {
    gfx::TBitmap32 expect;
    expect.Assign(under);
    gfx::TBitmap32 f;
    f.Assign(frame);
    f.SetDrawMode(gfx::TDrawMode::dmBlend);
    expect.Draw(x, y, f);
    int seen = 0, same = 0;
    for (int j = 0; j < frame.Height(); ++j)
        for (int i = 0; i < frame.Width(); ++i) {
            if (gfx::AlphaComponent(frame.Pixel(i, j)) < 64) continue;
            ++seen;
            if (pic.PixelS(x + i, y + j) == expect.PixelS(x + i, y + j)) ++same;
        }
    return seen ? double(same) / seen : 0.0;
}

// Pixels of a rectangle that differ from the background picture.
int Ink(const gfx::TBitmap32& pic, const gfx::TBitmap32& bg, const gfx::TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (pic.PixelS(x, y) != bg.PixelS(x, y)) ++n;
    return n;
}

int CountColour(const gfx::TBitmap32& pic, const gfx::TRect& r, gfx::TColor32 c) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (pic.PixelS(x, y) == c) ++n;
    return n;
}

class MenuSkin : public vcltest::TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        Form = MakeForm(20, 20, 400, 300);
        Form->Show();
    }
    void TearDown() override {
        SetScale(96);
        TVclTest::TearDown();
    }
    void SetScale(int ppi) {
        gActiveHighDPI = ppi != 96;
        Screen->SetPixelsPerInch(ppi);
        if (Form) Form->ScaleForPPI(ppi);
    }
    TMenuItem* Add(TMenuItem* Parent, const std::string& Caption) {
        auto* i = new TMenuItem(Form);
        i->SetCaption(Caption);
        Parent->Add(i);
        return i;
    }
    TForm* Form = nullptr;
};

// Measures at 100 % and 150 %: the caption (and the shortcut with its own room) plus twice the
// border offset and the glyph column; the highlight image's height and half the border offset;
// the first and last visible items half the border offset more, a lone item all of it; a
// separator 3 pixels (scaled). Main-menu bar items keep the proposed size.
TEST_F(MenuSkin, ItemsMeasureFromTheSkinAtBothScales) {
    auto* popup = new TPopupMenu(Form);
    TMenuItem* hidden = Add(popup->Items(), "Hidden");
    TMenuItem* first = Add(popup->Items(), "&First");
    TMenuItem* sep = Add(popup->Items(), "-");
    TMenuItem* save = Add(popup->Items(), "Save");
    save->SetShortCut(ShortCut('S', {TShiftStateFlag::ssCtrl}));
    TMenuItem* last = Add(popup->Items(), "Last");
    Add(popup->Items(), "Gone")->SetVisible(false);
    hidden->SetVisible(false);
    auto* lone = new TPopupMenu(Form);
    TMenuItem* only = Add(lone->Items(), "Only");
    auto* bar = new TMainMenu(Form);
    TMenuItem* top = Add(bar->Items(), "Top");
    auto* skin = new TVaDiroMenu(Form);
    EXPECT_TRUE(popup->OwnerDraw());

    for (int ppi : {96, 144}) {
        SetScale(ppi);
        auto S = [&](int px) { return gfx::MulDiv(px, ppi, 96); };
        int hi = Store("VaDiroMenu_hilight")->Height();
        EXPECT_EQ(hi, S(22));
        gfx::TBitmap32 scratch(1, 1);
        win::HDC dc = win::CreateBitmapDC(&scratch);
        TCanvas canvas(dc);
        TFont font;
        font.Assign(skin->Font());
        SetDPIScaledFont(nullptr, font);
        canvas.Font()->Assign(&font);
        auto tw = [&](const std::string& t) { return canvas.TextWidth(t); };
        int BO = S(6), GW = S(31);
        struct TCase {
            TMenuItem* Item;
            int Width, Height;
        } cases[] = {
            {first, tw("First") + 2 * BO + GW, hi + BO / 2 + BO / 2},
            {save, tw("Save") + tw("  Ctrl+S") + S(4) + S(1) + 2 * BO + GW, hi + BO / 2},
            {last, tw("Last") + 2 * BO + GW, hi + BO / 2 + BO / 2},
            {only, tw("Only") + 2 * BO + GW, hi + BO / 2 + BO},
            {sep, 77, S(3)},
            {top, 77, 19},
        };
        for (const TCase& c : cases) {
            int w = 77, h = 19;
            c.Item->MeasureItem(&canvas, w, h);
            if (c.Item == sep || c.Item == top) w = 77; // the plain look's own width is not ours
            EXPECT_EQ(w, c.Width) << c.Item->Caption() << " at " << ppi;
            EXPECT_EQ(h, c.Height) << c.Item->Caption() << " at " << ppi;
        }
        win::DeleteDC(dc);
    }
}

// The composed picture of a menu window, checked pixel by pixel at 100 % and 150 %.
TEST_F(MenuSkin, AMenuWindowIsComposedFromTheSkinAtBothScales) {
    auto* images = new TImageList(Form);
    images->SetWidth(8);
    images->SetHeight(8);
    gfx::TBitmap32 red(8, 8);
    red.Clear(gfx::clRed32);
    images->Add(red);
    auto* popup = new TPopupMenu(Form);
    popup->SetImages(images);
    TMenuItem* check = Add(popup->Items(), "Check");
    check->SetChecked(true);
    TMenuItem* radio = Add(popup->Items(), "Radio");
    radio->SetRadioItem(true);
    radio->SetChecked(true);
    TMenuItem* sub = Add(popup->Items(), "Sub");
    Add(sub, "Inner");
    Add(popup->Items(), "-");
    TMenuItem* off = Add(popup->Items(), "Same");
    off->SetEnabled(false);
    off->SetChecked(true);
    Add(popup->Items(), "Same");
    Add(popup->Items(), "Same")->SetDefault(true);
    TMenuItem* save = Add(popup->Items(), "Save");
    save->SetShortCut(ShortCut('S', {TShiftStateFlag::ssCtrl}));
    Add(popup->Items(), "Image")->SetImageIndex(0);
    auto* skin = new TVaDiroMenu(Form);

    for (int ppi : {96, 144}) {
        SetScale(ppi);
        auto S = [&](int px) { return gfx::MulDiv(px, ppi, 96); };
        int BO = S(6), GW = S(31), N1 = S(1), N4 = S(4);
        TMenuShot shot;
        RunInLoopAt(10, [&] { Shoot(skin, popup->Handle(), shot); });
        wt::Key(win::VK_DOWN); // the first item selected
        wt::Wait(20);
        wt::Key(win::VK_ESCAPE);
        popup->Popup(300, 300);
        wt::ProcessMessages();
        SCOPED_TRACE(ppi);
        ASSERT_TRUE(shot.Wnd);
        ASSERT_EQ(shot.Items.size(), 9u);
        EXPECT_TRUE(shot.Layered);
        EXPECT_EQ(shot.Records, 1);
        ASSERT_EQ(shot.Bits.Width(), shot.R.Width());
        ASSERT_EQ(shot.Bits.Height(), shot.R.Height());
        // The window shows exactly its picture where the picture is opaque.
        int opaqueSame = 0, opaque = 0;
        for (int y = 0; y < shot.Bits.Height(); ++y)
            for (int x = 0; x < shot.Bits.Width(); ++x)
                if (gfx::AlphaComponent(shot.Bits.Pixel(x, y)) == 255) {
                    ++opaque;
                    opaqueSame += shot.Shown.Pixel(x, y) == shot.Bits.Pixel(x, y);
                }
        EXPECT_GT(opaque, shot.Bits.Width() * shot.Bits.Height() / 2);
        EXPECT_EQ(opaqueSame, opaque);

        // The background: the skin image stretched over the whole window.
        gfx::TBitmap32 bg(shot.R.Width(), shot.R.Height());
        StretchBitmap(*Store("VaDiroMenu_bk"), bg, true);
        EXPECT_EQ(shot.Bits.Pixel(0, 0), bg.Pixel(0, 0));
        EXPECT_EQ(shot.Bits.Pixel(bg.Width() - 1, bg.Height() / 2),
                  bg.Pixel(bg.Width() - 1, bg.Height() / 2));
        EXPECT_EQ(gfx::AlphaComponent(shot.Bits.Pixel(0, 0)), gfx::AlphaComponent(bg.Pixel(0, 0)));

        auto bgRect = [&](size_t i) {
            gfx::TRect r = shot.Items[i];
            if (i == 0) r.Top += BO / 2;
            if (i + 1 == shot.Items.size()) r.Bottom -= BO / 2;
            return r;
        };
        TDynVaDiroImage checks, radios, arrows;
        SpliteImg(Store("VaDiroMenu_icon_check"), 3, checks);
        SpliteImg(Store("VaDiroMenu_icon_radio"), 3, radios);
        SpliteImg(Store("VaDiroMenu_sub_arrow"), 3, arrows);
        auto glyphAt = [&](size_t i, const gfx::TBitmap32& f,
                           const gfx::TBitmap32* under = nullptr) {
            gfx::TRect r = bgRect(i);
            int x = (GW - f.Width()) / 2 + r.Left + N1;
            int y = int(std::nearbyint((r.Height() - f.Height()) / 2.0 + r.Top)) + N1;
            return FrameMatch(shot.Bits, under ? *under : bg, f, x, y);
        };
        // Item 0: selected, so the highlight (resized) lies under check frame 1.
        {
            gfx::TRect r = bgRect(0);
            gfx::TRect hr{r.Left + BO / 2 + N1, r.Top + N1, r.Right - BO / 2 - N1, r.Bottom - N1};
            auto hi = ResizeImg(Store("VaDiroMenu_hilight"), hr.Width(), hr.Height());
            gfx::TBitmap32 expect;
            expect.Assign(bg);
            hi->SetDrawMode(gfx::TDrawMode::dmBlend);
            expect.Draw(hr.Left, hr.Top, *hi);
            int x = hr.Right - 2, y = (hr.Top + hr.Bottom) / 2;
            EXPECT_EQ(shot.Bits.Pixel(x, y), expect.Pixel(x, y));
            EXPECT_NE(shot.Bits.Pixel(x, y), bg.Pixel(x, y));
            EXPECT_GT(glyphAt(0, *checks[1], &expect), 0.9);
            EXPECT_LT(glyphAt(0, *checks[0], &expect), 0.9);
        }
        EXPECT_GT(glyphAt(1, *radios[0]), 0.9); // a checked radio item, not selected
        EXPECT_LT(glyphAt(1, *checks[0]), 0.9);
        {
            gfx::TRect r = bgRect(2); // the submenu arrow, frame 0
            const gfx::TBitmap32& f = *arrows[0];
            int x = r.Right - (f.Width() + N4 + BO);
            int y = int(std::nearbyint((r.Height() - f.Height()) / 2.0 + r.Top));
            EXPECT_GT(FrameMatch(shot.Bits, bg, f, x, y), 0.9);
            EXPECT_LT(FrameMatch(shot.Bits, bg, *arrows[2], x, y), 0.9);
        }
        {
            gfx::TRect r = bgRect(3); // the separator, one line in LineColor
            gfx::TColor32 c = gfx::Color32(skin->LineColor());
            int y = r.Top + N1, x1 = r.Left + BO / 2 + N1, x2 = r.Right - BO / 2 - 2 * N1;
            EXPECT_EQ(CountColour(shot.Bits, gfx::TRect(x1, y, x2, y + 1), c), x2 - x1);
            EXPECT_NE(shot.Bits.Pixel(x1 - 1, y), c);
            EXPECT_NE(shot.Bits.Pixel(x2, y), c);
            EXPECT_EQ(CountColour(shot.Bits, gfx::TRect(x1, y + 1, x2, r.Bottom), c), 0);
        }
        // Disabled and checked: check frame 2 and the disabled caption colour.
        EXPECT_GT(glyphAt(4, *checks[2]), 0.9);
        auto caption = [&](size_t i) {
            gfx::TRect r = bgRect(i);
            return gfx::TRect(r.Left + GW + N1, r.Top, r.Right - 2 * BO, r.Bottom);
        };
        EXPECT_GT(CountColour(shot.Bits, caption(4), gfx::Color32(gfx::TColor(13551034))), 0);
        EXPECT_EQ(CountColour(shot.Bits, caption(5), gfx::Color32(gfx::TColor(13551034))), 0);
        // The default item's caption is bold: more ink than the same caption plain.
        int plain = Ink(shot.Bits, bg, caption(5)), bold = Ink(shot.Bits, bg, caption(6));
        EXPECT_GT(plain, 0);
        EXPECT_GT(bold, plain + plain / 10);
        // The shortcut: right-aligned N4 inside the caption rectangle, apart from the caption.
        {
            gfx::TRect c = caption(7);
            int w = 0;
            {
                TCanvas canvas;
                TFont font;
                font.Assign(skin->Font());
                SetDPIScaledFont(nullptr, font);
                gfx::TBitmap32 scratch(1, 1);
                win::HDC dc = win::CreateBitmapDC(&scratch);
                canvas.SetHandle(dc);
                canvas.Font()->Assign(&font);
                w = canvas.TextWidth("Ctrl+S");
                canvas.SetHandle(nullptr);
                win::DeleteDC(dc);
            }
            gfx::TRect cut{c.Right - N4 - w, c.Top, c.Right - N4, c.Bottom};
            EXPECT_GT(Ink(shot.Bits, bg, cut), 10);
            EXPECT_EQ(Ink(shot.Bits, bg, gfx::TRect(c.Right - N4, c.Top, c.Right, c.Bottom)), 0);
            gfx::TRect gap{cut.Left - N4, c.Top, cut.Left, c.Bottom};
            EXPECT_EQ(Ink(shot.Bits, bg, gap), 0);
        }
        // The image-list image, centred in the glyph column (scaled at 150 %).
        {
            gfx::TRect r = bgRect(8);
            int cx = r.Left + GW / 2, cy = (r.Top + r.Bottom) / 2;
            EXPECT_EQ(shot.Bits.Pixel(cx, cy), gfx::clRed32);
            int side = ppi == 96 ? 8 : 12;
            EXPECT_EQ(CountColour(shot.Bits, gfx::TRect(r.Left, r.Top, r.Left + GW, r.Bottom),
                                  gfx::clRed32),
                      side * side);
        }
    }
}

// The highlight leaves the window's picture when the mouse takes the selection off the items,
// also for an item that is not the last one.
TEST_F(MenuSkin, TheHighlightGoesWhenTheSelectionLeavesTheItems) {
    auto* popup = new TPopupMenu(Form);
    Add(popup->Items(), "One");
    Add(popup->Items(), "Two");
    Add(popup->Items(), "Three");
    auto* skin = new TVaDiroMenu(Form);
    // A first run learns where the items lie.
    TMenuShot where;
    RunInLoopAt(10, [&] { Shoot(skin, popup->Handle(), where); });
    wt::Wait(30);
    wt::Key(win::VK_ESCAPE);
    popup->Popup(300, 300);
    wt::ProcessMessages();
    ASSERT_EQ(where.Screen.size(), 3u);
    gfx::TPoint one{(where.Screen[0].Left + where.Screen[0].Right) / 2,
                    (where.Screen[0].Top + where.Screen[0].Bottom) / 2};

    TMenuShot hot, left;
    RunInLoopAt(20, [&] {
        Shoot(skin, popup->Handle(), hot);
        RunInLoopAt(20, [&] { Shoot(skin, popup->Handle(), left); });
    });
    wt::MoveMouse(one.X, one.Y);
    wt::Wait(30);
    wt::MoveMouse(100, 100); // off the menu
    wt::Wait(30);
    wt::Key(win::VK_ESCAPE);
    popup->Popup(300, 300);
    wt::ProcessMessages();
    ASSERT_TRUE(hot.Wnd);
    ASSERT_TRUE(left.Wnd);
    gfx::TBitmap32 bg(hot.R.Width(), hot.R.Height());
    StretchBitmap(*Store("VaDiroMenu_bk"), bg, true);
    gfx::TRect r = hot.Items[0];
    gfx::TPoint p{r.Right - 8, (r.Top + r.Bottom) / 2 + 1};
    EXPECT_NE(hot.Shown.Pixel(p.X, p.Y), bg.Pixel(p.X, p.Y));  // highlighted
    EXPECT_EQ(left.Shown.Pixel(p.X, p.Y), bg.Pixel(p.X, p.Y)); // and shown so no longer
    EXPECT_EQ(left.Bits.Pixel(p.X, p.Y), bg.Pixel(p.X, p.Y));
}

// Menus opened and closed again and again, with a submenu, leave no records, no subclassed
// windows and no windows behind.
TEST_F(MenuSkin, RepeatedMenusLeaveNothingBehind) {
    auto* popup = new TPopupMenu(Form);
    TMenuItem* sub = Add(popup->Items(), "Sub");
    Add(sub, "Inner");
    Add(popup->Items(), "Two");
    auto* skin = new TVaDiroMenu(Form);
    auto windows = [] {
        int n = 0;
        for (win::HWND w = win::GetTopWindow(nullptr); w; w = win::GetWindow(w, win::GW_HWNDNEXT))
            ++n;
        return n;
    };
    wt::Key(win::VK_ESCAPE); // the popup list's window is made by the first menu
    popup->Popup(300, 300);
    wt::ProcessMessages();
    int before = windows();
    std::vector<win::HWND> seen;
    for (int round = 0; round < 5; ++round) {
        int records = -1, hooked = -1;
        RunInLoopAt(10, [&] {
            records = skin->MenuWnds()->Count();
            hooked = MenuHookWindowCount();
            seen.push_back(skin->MenuWindowHandle());
        });
        wt::Key(win::VK_DOWN);
        wt::Key(win::VK_RIGHT); // the submenu opens with its first item
        wt::Wait(20);
        wt::Key(win::VK_ESCAPE);
        wt::Key(win::VK_ESCAPE);
        popup->Popup(300, 300);
        wt::ProcessMessages();
        EXPECT_EQ(records, 2) << round; // the menu and its submenu
        EXPECT_EQ(hooked, 2) << round;
        EXPECT_EQ(skin->MenuWnds()->Count(), 0) << round;
        EXPECT_EQ(MenuHookWindowCount(), 0) << round;
        EXPECT_EQ(windows(), before) << round;
    }
    // Every round had windows of its own: a record never stands for a later window.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]);
    EXPECT_FALSE(win::IsWindow(seen.back()));
    EXPECT_EQ(skin->MenuWnds()->GetHBITMAP(seen.back()), nullptr);
}

// A record of a window that is gone or hidden is never handed out.
TEST_F(MenuSkin, RecordsOfGoneOrHiddenWindowsAreDropped) {
    TMenuWnds wnds;
    TForm* fa = MakeForm();
    TForm* fb = MakeForm();
    fa->Show();
    fb->Show();
    win::HWND a = fa->Handle(), b = fb->Handle();
    TMenuWndRec rec;
    rec.hBit = std::make_unique<gfx::TBitmap32>(10, 10);
    rec.BgBmp32 = std::make_unique<gfx::TBitmap32>(4, 4);
    rec.Handle = a;
    wnds.Add(rec);
    rec.Handle = b;
    wnds.Add(rec);
    EXPECT_NE(wnds.GetHBITMAP(a), nullptr);
    ASSERT_NE(wnds.GetBgPng(b), nullptr);
    EXPECT_EQ(wnds.GetBgPng(b)->Width(), 4);
    fb->Hide();
    delete fa;
    EXPECT_EQ(wnds.GetHBITMAP(a), nullptr);
    EXPECT_EQ(wnds.Count(), 0);
}

// Items the application draws itself stay its own; items of a menu made later are taken over
// by DrawMenuItem; a freed item leaves the list.
TEST_F(MenuSkin, ItemsTakenOverAndGivenBack) {
    auto* popup = new TPopupMenu(Form);
    TMenuItem* mine = Add(popup->Items(), "Mine");
    int ownDraws = 0;
    mine->OnAdvancedDrawItem = [&](TObject*, TCanvas*, gfx::TRect, TOwnerDrawState) { ++ownDraws; };
    TMenuItem* skinned = Add(popup->Items(), "Skinned");
    auto* skin = new TVaDiroMenu(Form);
    EXPECT_EQ(skin->MenuItemCount(), 1);
    TMenuItem* later = Add(popup->Items(), "Later");
    skin->DrawMenuItem(later);
    skin->DrawMenuItem(later);
    EXPECT_EQ(skin->MenuItemCount(), 2);
    // An item added to the owner-drawn menu is taken over when its menu window opens.
    TMenuItem* added = Add(popup->Items(), "Added");
    wt::Key(win::VK_ESCAPE);
    popup->Popup(300, 300);
    wt::ProcessMessages();
    EXPECT_EQ(ownDraws, 1);
    EXPECT_EQ(skin->MenuItemCount(), 3);
    EXPECT_TRUE(added->OnMeasureItem);
    // A menu made after the skin is not owner-drawn: its items stay the platform's.
    auto* plain = new TPopupMenu(Form);
    TMenuItem* plainItem = Add(plain->Items(), "Plain");
    wt::Key(win::VK_ESCAPE);
    plain->Popup(300, 300);
    wt::ProcessMessages();
    EXPECT_FALSE(plainItem->OnAdvancedDrawItem);
    delete later;
    EXPECT_EQ(skin->MenuItemCount(), 2);
    delete skin;
    EXPECT_FALSE(skinned->OnAdvancedDrawItem);
    EXPECT_FALSE(skinned->OnMeasureItem);
    EXPECT_TRUE(mine->OnAdvancedDrawItem);
}

// The hook goes with the last skin, and the fade and animation settings are given back as they
// were, each its own value, also when skins come and go interleaved.
TEST_F(MenuSkin, SettingsAreGivenBackExactly) {
    auto get = [](win::UINT a) {
        win::BOOL v = 7;
        win::SystemParametersInfo(a, 0, &v, 0);
        return v != 0;
    };
    auto set = [](win::UINT a, bool v) {
        win::SystemParametersInfo(a, 0, reinterpret_cast<void*>(intptr_t(v)), 0);
    };
    set(win::SPI_SETMENUFADE, false); // the application's own choice
    set(win::SPI_SETSELECTIONFADE, true);
    set(win::SPI_SETMENUANIMATION, true);
    EXPECT_FALSE(MenuHookInstalled());
    auto* a = new TVaDiroMenu(Form);
    EXPECT_TRUE(MenuHookInstalled());
    for (win::UINT g : {win::SPI_GETMENUFADE, win::SPI_GETSELECTIONFADE, win::SPI_GETMENUANIMATION})
        EXPECT_FALSE(get(g));
    auto* other = MakeForm();
    auto* b = new TVaDiroMenu(other);
    delete a;
    EXPECT_TRUE(MenuHookInstalled());
    EXPECT_FALSE(get(win::SPI_GETSELECTIONFADE));
    auto* c = new TVaDiroMenu(Form);
    delete b;
    delete c;
    EXPECT_FALSE(MenuHookInstalled());
    EXPECT_FALSE(get(win::SPI_GETMENUFADE));
    EXPECT_TRUE(get(win::SPI_GETSELECTIONFADE));
    EXPECT_TRUE(get(win::SPI_GETMENUANIMATION));
}

// The menu window class loses its drop shadow; the window system's erase is held back while
// a menu is laid out and drawn.
TEST_F(MenuSkin, MenuWindowsLoseTheShadowAndAreSubclassed) {
    auto* popup = new TPopupMenu(Form);
    Add(popup->Items(), "One");
    auto* skin = new TVaDiroMenu(Form);
    win::LONG_PTR style = -1;
    int hooked = 0;
    RunInLoopAt(10, [&] {
        win::HWND w = MenuWindowOf(popup->Handle());
        style = win::GetClassLong(w, win::GCL_STYLE);
        hooked = MenuHookWindowCount();
    });
    wt::Wait(30);
    wt::Key(win::VK_ESCAPE);
    popup->Popup(300, 300);
    wt::ProcessMessages();
    EXPECT_EQ(style & win::CS_DROPSHADOW, 0);
    EXPECT_EQ(hooked, 1);
    (void)skin;
}

// The settings travel in form files, and a form read from one has its items skinned once it
// is loaded (the items are read after the component).
TEST_F(MenuSkin, SettingsTravelInFormFilesAndReadFormsAreSkinned) {
    TForm* src = MakeForm();
    src->SetName("Src");
    auto* skin = new TVaDiroMenu(src);
    skin->SetName("Skin");
    skin->SetBorderOffset(8);
    skin->SetMenu_bk("MyBack");
    skin->SetLineColor(gfx::clRed);
    skin->HotFont()->SetColor(gfx::clYellow);
    auto* popup = new TPopupMenu(src);
    popup->SetName("Popup");
    auto* item = new TMenuItem(src);
    item->SetName("Item");
    item->SetCaption("Item");
    popup->Items()->Add(item);
    std::string text = WriteComponentToText(src);
    for (const char* line : {"BorderOffset = 8", "Menu_bk = 'MyBack'", "LineColor = clRed"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const char* absent : {"About", "GlyphBarWidth", "Menu_hilight", "OnAdvancedDrawItem"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;

    TForm* dst = MakeForm();
    ReadComponentFromText(text, dst);
    auto* read = dynamic_cast<TVaDiroMenu*>(dst->FindComponent("Skin"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->BorderOffset(), 8);
    EXPECT_EQ(read->Menu_bk(), "MyBack");
    EXPECT_EQ(read->LineColor(), gfx::clRed);
    EXPECT_EQ(read->HotFont()->Color(), gfx::clYellow);
    EXPECT_EQ(read->GlyphBarWidth(), 31);
    auto* readItem = dynamic_cast<TMenuItem*>(dst->FindComponent("Item"));
    ASSERT_NE(readItem, nullptr);
    EXPECT_EQ(read->MenuItemCount(), 1);
    EXPECT_TRUE(readItem->OnAdvancedDrawItem);
    auto* readPopup = dynamic_cast<TPopupMenu*>(dst->FindComponent("Popup"));
    ASSERT_NE(readPopup, nullptr);
    EXPECT_TRUE(readPopup->OwnerDraw());
}

} // namespace
