// The skinned form: client area, hit testing, frame and client painting, the window shape,
// settings and the repaint after a change.
#include "uVaDiroFormTestUtil.h"

#include "core/uKvFormSkinVar.h"
#include "forms/uKvFormBorder.h"
#include "forms/uVaDiroHelper.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroRes.h"
#include "resources/uVaDiroResManager.h"

#include <sstream>

using namespace vcl;
using namespace vadiro;
using namespace formtest;
namespace wt = win::testing;
using gfx::TColor32;

// --- Client area ---

TEST_F(SkinForm, NCCalcSizeFollowsEachFrameSetting) {
    struct TCase {
        const char* Name;
        int FramWidth, TitleHeight;
        bool Maximized;
        win::RECT Expected; // the client rectangle of a 400 x 300 window at (0, 0)
    };
    const TCase cases[] = {
        {"defaults", 2, 27, false, gfx::Rect(2, 27, 398, 298)},
        {"no frame", 0, 27, false, gfx::Rect(0, 27, 400, 300)},
        {"one pixel", 1, 27, false, gfx::Rect(1, 27, 399, 299)},
        {"wide frame", 6, 40, false, gfx::Rect(6, 40, 394, 294)},
        {"no title", 2, 0, false, gfx::Rect(2, 0, 398, 298)},
        {"negative title counts as 0", 2, -8, false, gfx::Rect(2, 0, 398, 298)},
        {"title taller than the window", 2, 500, false, gfx::Rect(2, 300, 398, 300)},
        {"maximized: no frame", 2, 27, true, gfx::Rect(0, 27, 400, 300)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm* form = MakeForm(100, 100, 400, 300);
        auto* skin = new TVaDiroForm(form);
        skin->SetFramWidth(c.FramWidth);
        skin->SetTitleHeight(c.TitleHeight);
        form->Show();
        if (c.Maximized) form->SetWindowState(TWindowState::wsMaximized);
        win::RECT r = gfx::Rect(0, 0, 400, 300);
        win::SendMessage(form->Handle(), win::WM_NCCALCSIZE, 0, reinterpret_cast<win::LPARAM>(&r));
        EXPECT_EQ(r, c.Expected);
        // The window's own client area was computed the same way.
        if (!c.Maximized) {
            win::RECT wr, cr;
            win::GetWindowRect(form->Handle(), &wr);
            win::GetClientRect(form->Handle(), &cr);
            win::POINT o{0, 0};
            win::ClientToScreen(form->Handle(), &o);
            EXPECT_EQ(gfx::Bounds(o.X - wr.Left, o.Y - wr.Top, cr.Width(), cr.Height()),
                      c.Expected);
        }
        delete form;
        FForms.clear();
    }
}

TEST_F(SkinForm, NarrowWindowGetsAnEmptyClientNotANegativeOne) {
    TForm* form = MakeSkinned(100, 100, 400, 300);
    win::RECT r = gfx::Rect(0, 0, 3, 40);
    win::SendMessage(form->Handle(), win::WM_NCCALCSIZE, 0, reinterpret_cast<win::LPARAM>(&r));
    EXPECT_EQ(r, gfx::Rect(2, 27, 2, 38));
}

// --- Hit testing ---

namespace {

struct THitCase {
    int X, Y;               // window coordinates
    win::LRESULT Sizeable;  // sizeable form, normal state
    win::LRESULT Single;    // bsSingle: no resize zones
    win::LRESULT Maximized; // maximized: no resize zones, no frame
};

} // namespace

class SkinFormHitTest : public SkinForm, public ::testing::WithParamInterface<int> {};

TEST_P(SkinFormHitTest, ZonesCaptionAndClient) {
    const int ppi = GetParam();
    // The work area is 400 x 300, so that the maximized form answers at the same points.
    wt::ResetDesktop({{gfx::Rect(0, 0, 1920, 1080), gfx::Rect(0, 0, 400, 300), true, ppi}});
    THighDPI dpi(ppi != 96);
    // The title height is scaled; the frame width and the resize zones are not.
    const int T = ppi == 96 ? 27 : 41;
    using namespace win;
    const THitCase cases[] = {
        {2, 2, HTTOPLEFT, HTCAPTION, HTCAPTION},
        {0, 4, HTTOPLEFT, HTCAPTION, HTCAPTION},
        {200, 2, HTTOP, HTCAPTION, HTCAPTION},
        {397, 2, HTTOPRIGHT, HTCAPTION, HTCAPTION},
        {397, 150, HTRIGHT, HTCLIENT, HTCLIENT},
        {397, 297, HTBOTTOMRIGHT, HTCLIENT, HTCLIENT},
        {200, 297, HTBOTTOM, HTCLIENT, HTCLIENT},
        {2, 297, HTBOTTOMLEFT, HTCLIENT, HTCLIENT},
        {2, 150, HTLEFT, HTCLIENT, HTCLIENT},
        {0, 150, HTLEFT, HTNOWHERE, HTCLIENT},
        {399, 150, HTRIGHT, HTNOWHERE, HTCLIENT},
        {200, 299, HTBOTTOM, HTNOWHERE, HTCLIENT},
        {5, 150, HTCLIENT, HTCLIENT, HTCLIENT},
        {200, 10, HTCAPTION, HTCAPTION, HTCAPTION},
        {200, T - 1, HTCAPTION, HTCAPTION, HTCAPTION},
        {200, T, HTCLIENT, HTCLIENT, HTCLIENT},
        {380, 20, HTCAPTION, HTCAPTION, HTCAPTION}, // where title-bar buttons sit
        {400, 150, HTNOWHERE, HTNOWHERE, HTNOWHERE},
        {-1, 150, HTNOWHERE, HTNOWHERE, HTNOWHERE},
    };
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant == 0 ? "sizeable" : variant == 1 ? "bsSingle" : "maximized");
        TForm* form = MakeForm(100, 100, 400, 300);
        if (variant == 1) form->SetBorderStyle(TBorderStyle::bsSingle);
        if (ppi != 96) {
            form->ScaleForPPI(ppi);
            form->SetBounds(100, 100, 400, 300);
        }
        new TVaDiroForm(form);
        ShowSkinned(form);
        if (variant == 2) form->SetWindowState(TWindowState::wsMaximized);
        win::RECT wr = WindowRect(form);
        ASSERT_EQ(wr.Width(), 400);
        ASSERT_EQ(wr.Height(), 300);
        for (const THitCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "(" << c.X << ", " << c.Y << ")");
            win::LRESULT want = variant == 0 ? c.Sizeable : variant == 1 ? c.Single : c.Maximized;
            EXPECT_EQ(HitAt(form, c.X, c.Y), want);
        }
        delete form;
        FForms.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SkinFormHitTest, ::testing::Values(96, 144));

TEST_F(SkinForm, NegativeHitTestWidthCountsAsNoZone) {
    TForm* form = MakeSkinned(100, 100, 400, 300);
    Skin(form)->SetHitTestWidth(-5);
    EXPECT_EQ(Skin(form)->HitTestWidth(), 0);
    EXPECT_EQ(HitAt(form, 0, 0), win::HTCAPTION);
    EXPECT_EQ(HitAt(form, 0, 150), win::HTNOWHERE);
}

// --- Painting ---

namespace {

const TColor32 kOuter = gfx::Color32(0, 0, 0, 128);
const TColor32 kInner = gfx::Color32(255, 255, 255, 176);

TColor32 Over(TColor32 line, TColor32 base) {
    return gfx::MergeColor32(line, base) | 0xFF000000u;
}

} // namespace

TEST_F(SkinForm, ColourStyleFrameAndClientPixels) {
    // Plain colours (no gradient) on a 40 x 30 form: title 8, frame 2.
    TForm* form = MakeForm(100, 100, 40, 30);
    auto* skin = new TVaDiroForm(form);
    skin->SetTitleHeight(8);
    skin->SetActiveGradient(false);
    skin->SetTitlerColor(gfx::clRed);
    skin->SetColor(gfx::clBlue);
    ShowSkinned(form);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    const TColor32 title = gfx::clRed32, body = gfx::clBlue32, desk = DesktopColour();
    struct TPx {
        int X, Y;
        TColor32 Want;
    } px[] = {
        // Rounded corners: the region cuts the corner pixel.
        {0, 0, desk},
        {39, 0, desk},
        {0, 29, desk},
        {39, 29, desk},
        // Title: outer and inner lines, corner pixels, then the title colour.
        {10, 0, Over(kOuter, title)},
        {0, 5, Over(kOuter, title)},
        {39, 5, Over(kOuter, title)},
        {10, 1, Over(kInner, title)},
        {1, 5, Over(kInner, title)},
        {38, 5, Over(kInner, title)},
        {1, 1, Over(kOuter, title)},
        {38, 1, Over(kOuter, title)},
        {2, 2, Over(kInner, title)},
        {37, 2, Over(kInner, title)},
        {10, 5, title},
        {10, 7, title},
        // Side strips: the lines over the body colour; the client in the body colour.
        {0, 15, Over(kOuter, body)},
        {1, 15, Over(kInner, body)},
        {39, 15, Over(kOuter, body)},
        {38, 15, Over(kInner, body)},
        {2, 15, body},
        {20, 8, body},
        {37, 27, body},
        // Bottom strip.
        {20, 29, Over(kOuter, body)},
        {20, 28, Over(kInner, body)},
        {1, 28, Over(kOuter, body)},
        {38, 28, Over(kOuter, body)},
    };
    for (const TPx& p : px)
        EXPECT_EQ(img.Pixel(p.X, p.Y), p.Want) << "(" << p.X << ", " << p.Y << ")";
}

TEST_F(SkinForm, ColourStyleGradientRunsFromTheWindowTopIntoTheClient) {
    TForm* form = MakeForm(100, 100, 60, 60);
    auto* skin = new TVaDiroForm(form);
    skin->SetTitleHeight(10);
    skin->SetGradientHeight(20);
    skin->SetTitlerColor(gfx::clWhite);
    skin->SetColor(gfx::clBlack);
    skin->SetFlatFrame(true);
    ShowSkinned(form);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    // Row y of the window has the gradient's step y; below 20 rows the body colour.
    int last = 256;
    for (int y = 0; y < 20; ++y) {
        int v = int(img.Pixel(30, y) & 0xFF);
        EXPECT_LT(v, last) << y;
        EXPECT_EQ(img.Pixel(30, y), img.Pixel(5, y)) << y;
        last = v;
    }
    EXPECT_EQ(img.Pixel(30, 0), gfx::clWhite32);
    EXPECT_EQ(img.Pixel(30, 25), gfx::clBlack32);
    // The frame strips show the client's colours of their rows (no seam at the frame).
    EXPECT_EQ(img.Pixel(0, 15), img.Pixel(30, 15));
    EXPECT_EQ(img.Pixel(59, 40), img.Pixel(30, 40));
}

TEST_F(SkinForm, PictureStyleTilesOnePictureOverFrameAndClient) {
    // A 3 x 3 picture of distinct colours, tiled from the window's top-left corner: title,
    // strips and client show one seamless tiling, each pixel painted from it once.
    gfx::TBitmap32 pic(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            pic.SetPixel(x, y, gfx::Color32(uint8_t(40 * x + 20), uint8_t(40 * y + 20), 200));
    TVaDiroResManagerObj()->AddRes(pic, "FormTestTile", "");
    TForm* form = MakeForm(100, 100, 30, 25);
    auto* skin = new TVaDiroForm(form);
    skin->SetStyle(TVaDiroStyle::ssPicture);
    skin->SetFillStyle(TKvFillStyle::mfsTile);
    skin->SetCustomPicture("FormTestTile");
    skin->SetTitleHeight(7);
    skin->SetFlatFrame(true);
    skin->SetRoundWindow(false);
    ShowSkinned(form);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(img.Pixel(x, y), pic.Pixel(x % 3, y % 3)) << x << ", " << y;
    // Grown past the margin, the background is built again with the same placement.
    form->SetBounds(100, 100, 50, 45);
    wt::ProcessMessages();
    wt::CaptureWindow(form->Handle(), img);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(img.Pixel(x, y), pic.Pixel(x % 3, y % 3)) << x << ", " << y;
    TVaDiroResManagerObj()->Delete("FormTestTile");
}

TEST_F(SkinForm, PictureStyleKeepTitlerColourFillsTheTitleAndKeepsItsLines) {
    gfx::TBitmap32 pic(4, 4);
    pic.Clear(gfx::clLime32);
    TVaDiroResManagerObj()->AddRes(pic, "FormTestLime", "");
    TForm* form = MakeForm(100, 100, 40, 30);
    auto* skin = new TVaDiroForm(form);
    skin->SetStyle(TVaDiroStyle::ssPicture);
    skin->SetFillStyle(TKvFillStyle::mfsTile);
    skin->SetCustomPicture("FormTestLime");
    skin->SetTitleHeight(8);
    skin->SetKeepTitlerColor(true);
    skin->SetTitlerColor(gfx::clRed);
    ShowSkinned(form);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(10, 5), gfx::clRed32);
    EXPECT_EQ(img.Pixel(10, 0), Over(kOuter, gfx::clRed32));
    EXPECT_EQ(img.Pixel(0, 15), Over(kOuter, gfx::clLime32));
    EXPECT_EQ(img.Pixel(20, 15), gfx::clLime32);
    TVaDiroResManagerObj()->Delete("FormTestLime");
}

TEST_F(SkinForm, KeepFrameColourAndFlatFrame) {
    TForm* form = MakeForm(100, 100, 40, 30);
    auto* skin = new TVaDiroForm(form);
    skin->SetTitleHeight(8);
    skin->SetActiveGradient(false);
    skin->SetColor(gfx::clBlue);
    skin->SetKeepFrameColor(true);
    skin->SetFrameColor(gfx::clYellow);
    skin->SetDoubleFrame(false);
    ShowSkinned(form);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(0, 15), gfx::Color32(gfx::clYellow));
    EXPECT_EQ(img.Pixel(1, 15), gfx::clBlue32); // no inner line
    // FramWidth 0 turns the frame flat: no lines, the client reaches the edges.
    skin->SetFramWidth(0);
    EXPECT_TRUE(skin->FlatFrame());
    skin->Repaint();
    wt::ProcessMessages();
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(0, 15), gfx::clBlue32);
    EXPECT_EQ(ClientOffset(form), (win::POINT{0, 8}));
}

// --- Settings ---

TEST_F(SkinForm, SettersOnlyStoreAndRejectNegativeSizes) {
    TForm* form = MakeSkinned(100, 100, 400, 300);
    TVaDiroForm* skin = Skin(form);
    EXPECT_EQ(skin->TitleHeight(), 27);
    EXPECT_EQ(skin->FramWidth(), 2);
    EXPECT_EQ(skin->HitTestWidth(), 5);
    EXPECT_EQ(skin->GradientHeight(), 168);
    EXPECT_TRUE(skin->Active());
    skin->SetTitleHeight(-1);
    skin->SetGradientHeight(-30);
    skin->SetHitTestWidth(-2);
    skin->SetFramWidth(-1);
    EXPECT_EQ(skin->TitleHeight(), 0);
    EXPECT_EQ(skin->GradientHeight(), 0);
    EXPECT_EQ(skin->HitTestWidth(), 0);
    EXPECT_EQ(skin->FramWidth(), 2);
    skin->SetTitlerColor(gfx::clGreen);
    EXPECT_EQ(skin->NCBkColor(), gfx::clGreen);
    // Nothing reached the screen yet: the client area is where it was.
    EXPECT_EQ(ClientOffset(form), (win::POINT{2, 27}));
    skin->Repaint();
    wt::ProcessMessages();
    EXPECT_EQ(ClientOffset(form), (win::POINT{2, 0}));
}

TEST_F(SkinForm, NegativeSizesFromAFormFileCountAsZero) {
    auto* form = new TForm(nullptr);
    FForms.emplace_back(form);
    form->SetName("Form1");
    std::string text = "object Form1: TForm\n"
                       "  Left = 100\n  Top = 100\n  Width = 200\n  Height = 150\n"
                       "  object Skin1: TVaDiroForm\n"
                       "    TitleHeight = -12\n    GradientHeight = -3\n    HitTestWidth = -7\n"
                       "    FramWidth = 3\n    Options.DragFullWindows = wkActive\n"
                       "  end\nend\n";
    ReadFormText(form, text);
    TVaDiroForm* skin = Skin(form);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->TitleHeight(), 0);
    EXPECT_EQ(skin->GradientHeight(), 0);
    EXPECT_EQ(skin->HitTestWidth(), 0);
    EXPECT_EQ(skin->RealFrameWidth(), 3);
    EXPECT_EQ(skin->Options()->DragFullWindows(), TDragFullWindowsKind::wkActive);
    // Shown, the form paints without a title and with no negative sizes anywhere.
    ShowSkinned(form);
    EXPECT_EQ(ClientOffset(form), (win::POINT{3, 0}));
}

TEST_F(SkinForm, AFormFileLinksTheSkinFormToItsSettings) {
    auto* form = new TForm(nullptr);
    FForms.emplace_back(form);
    form->SetName("Form1");
    ReadFormText(form, "object Form1: TForm\n"
                       "  object Res1: TVaDiroRes\n  end\n"
                       "  object Border1: TKvFormLayerBorder\n    Transparent = False\n  end\n"
                       "  object Skin1: TVaDiroForm\n    SkinRes = Res1\n"
                       "    ImageBorder = Border1\n"
                       "    GradientHeight = 20\n  end\nend\n");
    TVaDiroForm* skin = Skin(form);
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->SkinRes(), nullptr);
    EXPECT_EQ(skin->SkinRes()->Name(), "Res1");
    ASSERT_NE(skin->ImageBorder(), nullptr);
    EXPECT_FALSE(skin->ImageBorder()->Transparent());
    // The shared settings win over the form's own.
    EXPECT_EQ(skin->GradientHeight(), skin->SkinRes()->Form()->GradientHeight());
}

TEST_F(SkinForm, NestedChangesRepaintOnceAndReachTheScreenOnce) {
    TForm* form = MakeForm(100, 100, 60, 50);
    auto* skin = new TCountingSkin(form);
    skin->SetActiveGradient(false);
    skin->SetTitleHeight(10);
    ShowSkinned(form);
    int changed = 0;
    skin->Changed = [&](TObject*) { ++changed; };
    skin->NCPaints = skin->ClientPaints = 0;
    skin->BeginChange();
    skin->BeginChange();
    skin->SetColor(gfx::clLime);
    skin->SetTitlerColor(gfx::clRed);
    skin->SetTitleHeight(14); // moves the client area too
    skin->EndChange();
    EXPECT_EQ(changed, 0);
    skin->EndChange();
    EXPECT_EQ(changed, 1);
    skin->RefreshSkin(); // takes the colours over into the backgrounds
    wt::ProcessMessages();
    wt::AdvanceTime(100);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(skin->NCPaints, 1);
    EXPECT_EQ(skin->ClientPaints, 1);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(30, 12), gfx::clRed32);
    EXPECT_EQ(img.Pixel(30, 30), gfx::clLime32);
    EXPECT_EQ(ClientOffset(form), (win::POINT{2, 14}));
}

// --- Window shape and the class brush ---

TEST_F(SkinForm, RegionFollowsSizeAndSettings) {
    TForm* form = MakeSkinned(100, 100, 200, 100);
    win::HWND h = form->Handle();
    // Rounded: the corner pixel is cut, its neighbours along the edge are not.
    auto covered = [&](int x, int y) {
        win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
        win::GetWindowRgn(h, r);
        bool in = win::PtInRegion(r, x, y);
        win::DeleteObject(r);
        return in;
    };
    EXPECT_FALSE(covered(0, 0));
    EXPECT_FALSE(covered(199, 99));
    EXPECT_TRUE(covered(199, 50));
    EXPECT_FALSE(covered(200, 50));
    form->SetBounds(100, 100, 300, 150);
    wt::ProcessMessages();
    wt::AdvanceTime(60);
    EXPECT_FALSE(covered(299, 149));
    EXPECT_TRUE(covered(299, 100));
    EXPECT_TRUE(covered(150, 149));
    EXPECT_FALSE(covered(300, 100));
    // A one-pixel frame keeps square bottom corners.
    Skin(form)->SetFramWidth(1);
    Skin(form)->Repaint();
    wt::ProcessMessages();
    EXPECT_FALSE(covered(0, 0));
    EXPECT_TRUE(covered(0, 149));
    EXPECT_TRUE(covered(299, 149));
    // Maximized: a plain rectangle.
    form->SetWindowState(TWindowState::wsMaximized);
    wt::ProcessMessages();
    wt::AdvanceTime(60);
    win::RECT wr;
    win::GetWindowRect(h, &wr);
    EXPECT_TRUE(covered(0, 0));
    EXPECT_TRUE(covered(wr.Width() - 1, wr.Height() - 1));
    // The window lost its caption styles: the system draws no frame of its own.
    EXPECT_EQ(win::GetWindowLong(h, win::GWL_STYLE) & win::LONG_PTR(win::WS_CAPTION), 0);
}

TEST_F(SkinForm, EachFormDeletesOnlyItsOwnClassBrush) {
    TForm* a = MakeSkinned(100, 100, 200, 100);
    TForm* b = MakeSkinned(400, 100, 200, 100);
    Skin(a)->SetColor(gfx::clRed);
    Skin(a)->RefreshSkin();
    wt::ProcessMessages();
    // The last form to build its shape installed its brush; the other keeps its own alive.
    auto live = [](win::HWND h) {
        auto brush = reinterpret_cast<win::HBRUSH>(win::GetClassLong(h, win::GCL_HBRBACKGROUND));
        if (!brush) return true;
        gfx::TBitmap32 bmp(2, 2);
        win::HDC dc = win::CreateBitmapDC(&bmp);
        win::RECT r = gfx::Rect(0, 0, 2, 2);
        bool ok = win::FillRect(dc, &r, brush) != 0;
        win::DeleteDC(dc);
        return ok;
    };
    win::HWND hb = b->Handle();
    EXPECT_NE(win::GetClassLong(hb, win::GCL_HBRBACKGROUND), 0);
    delete a;
    EXPECT_TRUE(live(hb));
    // The class brush is b's or none; b rebuilding or going leaves no stale brush behind.
    Skin(b)->RefreshSkin();
    wt::ProcessMessages();
    EXPECT_TRUE(live(hb));
    TForm* c = MakeSkinned(100, 300, 200, 100);
    win::HWND hc = c->Handle();
    delete b;
    EXPECT_TRUE(live(hc));
    delete c;
    FForms.clear();
}

// --- Shared skin settings ---

TEST_F(SkinForm, SharedSettingsReachTheLinkedFormsOnly) {
    TForm* form = MakeForm(100, 100, 60, 50);
    auto* skin = new TVaDiroForm(form);
    skin->SetActiveGradient(false);
    skin->SetTitleHeight(10);
    TForm* other = MakeForm(300, 100, 60, 50);
    auto* otherSkin = new TVaDiroForm(other);
    ShowSkinned(form);
    ShowSkinned(other);
    auto* res = new TVaDiroRes(form);
    TKvFormSkinRes* s = res->Form();
    s->BeginUpdate();
    s->SetColor(gfx::clLime);
    s->SetTitlerColor(gfx::clRed);
    s->SetTitleHeight(20);
    s->SetHitTestWidth(9);
    s->EndUpdate();
    wt::ProcessMessages();
    // Not linked yet: nothing changed.
    EXPECT_EQ(skin->Color(), gfx::TColor(15920353));
    skin->SetSkinRes(res);
    wt::ProcessMessages();
    EXPECT_EQ(skin->Color(), gfx::clLime);
    EXPECT_EQ(skin->TitlerColor(), gfx::clRed);
    // Only the colours, the picture, the gradient and the style are taken over.
    EXPECT_EQ(skin->TitleHeight(), 10);
    EXPECT_EQ(skin->HitTestWidth(), 5);
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(30, 5), gfx::clRed32);
    EXPECT_EQ(img.Pixel(30, 30), gfx::clLime32);
    // A change of the settings is broadcast and reaches the screen.
    s->SetColor(gfx::clBlue);
    wt::ProcessMessages();
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(30, 30), gfx::clBlue32);
    EXPECT_EQ(otherSkin->Color(), gfx::TColor(15920353));
    // The global style follows the form that repainted last.
    EXPECT_EQ(gKvFormStyle->Color(), gfx::clBlue);
    EXPECT_EQ(gKvFormStyle->TitlerColor(), gfx::clRed);
    // The library's own dialogs (Tag 99999) leave it alone.
    otherSkin->SetTag(99999);
    otherSkin->SetColor(gfx::clYellow);
    otherSkin->Repaint();
    EXPECT_EQ(gKvFormStyle->Color(), gfx::clBlue);
    otherSkin->SetTag(0);
    otherSkin->Repaint();
    EXPECT_EQ(gKvFormStyle->Color(), gfx::clYellow);
    delete res;
    EXPECT_EQ(skin->SkinRes(), nullptr);
}

// --- Added to and removed from a showing form ---

TEST_F(SkinForm, ASkinAddedToAShowingFormTakesItsFrameAtOnceAndGivesItBack) {
    TForm* form = MakeForm(100, 100, 300, 200);
    form->Show();
    wt::ProcessMessages();
    const win::POINT plain = ClientOffset(form);
    const win::LONG_PTR style = win::GetWindowLong(form->Handle(), win::GWL_STYLE);
    ASSERT_NE(plain, (win::POINT{2, 27}));
    auto* skin = new TVaDiroForm(form);
    wt::ProcessMessages();
    EXPECT_EQ(ClientOffset(form), (win::POINT{2, 27}));
    EXPECT_EQ(HitAt(form, 2, 2), win::HTTOPLEFT);
    win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(win::GetWindowRgn(form->Handle(), rgn), 0);
    delete skin;
    wt::ProcessMessages();
    EXPECT_EQ(ClientOffset(form), plain);
    EXPECT_EQ(win::GetWindowLong(form->Handle(), win::GWL_STYLE), style);
    EXPECT_EQ(win::GetWindowRgn(form->Handle(), rgn), 0);
    win::DeleteObject(rgn);
    // The window system paints its own frame again: the caption text colour shows.
    gfx::TBitmap32 img;
    wt::CaptureWindow(form->Handle(), img);
    EXPECT_EQ(img.Pixel(0, 0), gfx::Color32(gfx::TColor(win::GetSysColor(win::COLOR_WINDOWFRAME))));
}
