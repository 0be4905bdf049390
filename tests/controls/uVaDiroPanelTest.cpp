// Panels and labels: the panel's translucent body, border lines, gradients and client insets;
// the border panel's frame following the mouse and the focus; the label's measuring, text
// layout and rounded background; form-file round trips.
#include "controls/uVaDiroPanel.h"
#include "controls/uVaDiroLabel.h"
#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/gfx/Text.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"
#include "support/TestUtil.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <string>

using namespace vcl;
using namespace vadiro;
using testing_support::Hex;
namespace wt = win::testing;

namespace {

// Tests the skinned panel, border panel and label by painting them on a form filled with kBack and
// reading pixels from their buffers. PlainForm supplies the known background. Put creates a
// control that is owned by and parented to the same window, then places it. ProcessMessages runs
// the paint that fills Buffer. Expected colours are built from kBack with the gfx blend helpers,
// while InkColumns and Measure locate and size text without relying on exact glyph shapes.
// TTestPanel and TTestBorderPanel expose AdjustClientRect, and BorderPanelTest compares the frame
// band with the stretched frame picture.
constexpr TColor kBack = 0x204060; // what the test form paints: $00BBGGRR

// Exposes what tests look at.
class TTestPanel : public TVaDiroPanel {
public:
    using TVaDiroPanel::TVaDiroPanel;
    // Runs the panel's AdjustClientRect on its full 0..Width by 0..Height rectangle, which is how
    // the tests read the inset the border lines leave.
    TRect Adjusted() {
        TRect r = gfx::Rect(0, 0, Width(), Height());
        AdjustClientRect(r);
        return r;
    }
};

class TTestBorderPanel : public TVaDiroBorderPanel {
public:
    using TVaDiroBorderPanel::TVaDiroBorderPanel;
    // The same for the border panel, whose inset follows NCSize rather than its lines.
    TRect Adjusted() {
        TRect r = gfx::Rect(0, 0, Width(), Height());
        AdjustClientRect(r);
        return r;
    }
};

// The size the label measures its caption at.
gfx::TSize Measure(TFont* Font, const std::string& Text) {
    // A 1 x 1 bitmap only provides a DC to select the font into; nothing is drawn.
    TBitmap32 b(1, 1);
    win::HDC dc = win::CreateBitmapDC(&b);
    gfx::TSize s{};
    {
        TCanvas c(dc);
        // Copies the font's attributes into this canvas, so the control's font is left as it was.
        c.Font()->Assign(Font);
        // cx comes from CalcTextWidthW and cy from CalcTextHeightW; the tests compare both with
        // the label's automatic size.
        s = {CalcTextWidthW(c.Handle(), Text), CalcTextHeightW(c.Handle(), Text)};
    }
    // The canvas's scope has ended, so the DC can be deleted.
    win::DeleteDC(dc);
    return s;
}

// Columns of the image holding a pixel that differs from Back; {-1, -1} when none does.
std::pair<int, int> InkColumns(const TBitmap32& B, gfx::TColor32 Back) {
    int first = -1, last = -1;
    // Works column by column: the inner break stops at the first differing pixel of a column, so
    // each column is counted once, first keeps the leftmost ink column and last the rightmost.
    for (int x = 0; x < B.Width(); ++x)
        for (int y = 0; y < B.Height(); ++y)
            if (B.Pixel(x, y) != Back) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    // For text drawn over columns 3 to 15 this gives {3, 15}; an image made only of Back gives
    // {-1, -1}.
    return {first, last};
}

class PanelTest : public vcltest::TVclTest {
protected:
    // A shown form painting kBack all over.
    TForm* PlainForm() {
        TForm* f = MakeForm(100, 100, 400, 300);
        f->SetBorderStyle(TBorderStyle::bsNone);
        // Fills the whole client area with kBack, so any pixel of a transparent control with
        // nothing drawn over it equals Color32(kBack).
        f->OnPaint = [f](TObject*) {
            f->Canvas()->Brush()->SetColor(kBack);
            f->Canvas()->FillRect(f->ClientRect());
        };
        f->Show();
        return f;
    }
    template <class T> T* Put(TWinControl* Parent, int X, int Y, int W, int H) {
        // Parent is also the owner, so deleting the form or the parent frees the control.
        auto* c = new T(Parent);
        c->SetParent(Parent);
        c->SetBounds(X, Y, W, H);
        return c;
    }
};

// --- The panel --------------------------------------------------------------------------------

TEST_F(PanelTest, NewPanelIsTranslucentWhiteWithADoubleBorder) {
    TForm* f = PlainForm();
    auto* p = new TVaDiroPanel(f);
    // The default size of a new panel, before the test resizes it.
    EXPECT_EQ(p->Width(), 185);
    EXPECT_EQ(p->Height(), 114);
    p->SetParent(f);
    // At 20 x 12, every case below lies within two pixels of some edge or in the body.
    p->SetBounds(10, 10, 20, 12);
    wt::ProcessMessages();
    const TBitmap32& b = p->Buffer();
    const gfx::TColor32 back = gfx::Color32(kBack);
    // Translucent white blended over the form's colour gives the expected body.
    const gfx::TColor32 body = gfx::BlendColor32(0xC0FFFFFF, back);
    const gfx::TColor32 outer = gfx::Color32(TColor(0x00D9CBBA));
    // The outer line covers every edge pixel, a white line runs one pixel in, and the body starts
    // two pixels in: (1, 1) to (18, 10) is the white ring, (2, 2) to (17, 9) the body.
    struct Case {
        int X, Y;
        gfx::TColor32 Want;
    } cases[] = {{0, 0, outer},      {19, 5, outer},      {5, 11, outer},      {0, 11, outer},
                 {1, 1, 0xFFFFFFFF}, {18, 1, 0xFFFFFFFF}, {1, 10, 0xFFFFFFFF}, {18, 10, 0xFFFFFFFF},
                 {2, 2, body},       {17, 9, body},       {10, 6, body}};
    for (const Case& c : cases)
        EXPECT_EQ(Hex(b.Pixel(c.X, c.Y)), Hex(c.Want)) << c.X << ", " << c.Y;
}

TEST_F(PanelTest, ClientAreaLeavesRoomForTheBorderLines) {
    TForm* f = PlainForm();
    const TSides all{TSide::sdLeft, TSide::sdTop, TSide::sdRight, TSide::sdBottom};
    struct Case {
        bool Double;
        TSides Sides;
        TRect Want;
    } cases[] = {
        {true, all, {2, 2, 98, 48}},
        {false, all, {1, 1, 99, 49}},
        {true, TSides{TSide::sdTop, TSide::sdRight}, {0, 2, 98, 50}},
        {true, TSides{}, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        // A fresh panel for each case, so no earlier setting carries over; deleting it also frees
        // the child it owns.
        auto* p = Put<TTestPanel>(f, 0, 0, 100, 50);
        p->SetDoubleBorder(c.Double);
        p->SetBorderSides(c.Sides);
        EXPECT_EQ(p->Adjusted(), c.Want) << c.Double << " " << c.Sides.Bits();
        // And an aligned child follows it.
        auto* child = Put<TVaDiroPanel>(p, 0, 0, 10, 10);
        child->SetAlign(TAlign::alClient);
        // alClient places the child exactly on the adjusted rectangle.
        EXPECT_EQ(child->BoundsRect(), c.Want);
        delete p;
    }
    // The border panel keeps NCSize free on every side, whatever its lines.
    auto* bp = Put<TTestBorderPanel>(f, 0, 0, 100, 50);
    // With no lines and a single border the inset is still 2 on every side, and it then follows
    // NCSize: 5 gives {5, 5, 95, 45}.
    bp->SetBorderSides(TSides{});
    bp->SetDoubleBorder(false);
    EXPECT_EQ(bp->Adjusted(), gfx::Rect(2, 2, 98, 48));
    bp->SetNCSize(5);
    EXPECT_EQ(bp->Adjusted(), gfx::Rect(5, 5, 95, 45));
}

TEST_F(PanelTest, CustomDrawOnlyForTranslucentPanels) {
    TForm* f = PlainForm();
    // At alpha 200 the panel calls OnCustomDraw once while painting; at 255 the handler is never
    // called.
    for (int alpha : {200, 255}) {
        auto* p = Put<TVaDiroPanel>(f, 0, 0, 30, 30);
        p->SetAlpha(uint8_t(alpha));
        int calls = 0;
        p->OnCustomDraw = [&](TObject*, TBitmap32& B) {
            ++calls;
            // A single pixel at (5, 5) marks where the handler drew, checked in the finished
            // buffer.
            B.FillRect(5, 5, 6, 6, 0xFF00FF00);
        };
        wt::ProcessMessages();
        EXPECT_EQ(calls, alpha == 200 ? 1 : 0) << alpha;
        if (alpha == 200) {
            EXPECT_EQ(Hex(p->Buffer().Pixel(5, 5)), Hex(0xFF00FF00));
        }
        delete p;
    }
}

TEST_F(PanelTest, HorizontalCentredGradientFadesOutToBothSides) {
    TForm* f = PlainForm();
    auto* p = Put<TVaDiroPanel>(f, 0, 0, 200, 20);
    // No border lines and full alpha, so every buffer pixel is gradient.
    p->SetBorderSides(TSides{});
    p->SetAlpha(255);
    p->SetBackgroundFillType(TKvPngFillType::ftGradient);
    p->SetGradientDirection(TGradientDirection::gdHorizontal);
    // As TColor, 0x0000FF is red and 0xFF0000 blue; in the ARGB buffer they read 0xFFFF0000 and
    // 0xFF0000FF.
    p->SetGradientStartColor(0x0000FF); // red
    p->SetGradientEndColor(0xFF0000);   // blue
    wt::ProcessMessages();
    const TBitmap32& b = p->Buffer();
    // sz = 120: (-20, 0, 100, H) ends in red at 99, (100, 0, 220, H) starts in red at 100.
    EXPECT_EQ(Hex(b.Pixel(99, 10)), Hex(0xFFFF0000));
    EXPECT_EQ(Hex(b.Pixel(100, 10)), Hex(0xFFFF0000));
    // Blue grows toward both edges, equally on both sides; the cut-off ends never reach it.
    for (int k : {10, 50, 99}) {
        const gfx::TColor32 l = b.Pixel(99 - k, 10), r = b.Pixel(100 + k, 10);
        EXPECT_NEAR(gfx::BlueComponent(l), gfx::BlueComponent(r), 1) << k;
        EXPECT_NEAR(gfx::BlueComponent(l), k * 255 / 119, 2) << k;
    }
    // The 200-pixel panel ends 100 pixels from the seam, short of the 120-pixel halves, so column
    // 0 never reaches full blue.
    EXPECT_LT(gfx::BlueComponent(b.Pixel(0, 0)), 255);
    // The colour is the same down each column.
    EXPECT_EQ(b.Pixel(0, 0), b.Pixel(0, 19));
}

TEST_F(PanelTest, VerticalCentredGradientOfSizeZeroStillFillsTheLowerHalf) {
    TForm* f = PlainForm();
    auto* p = Put<TVaDiroPanel>(f, 0, 0, 10, 40);
    p->SetBorderSides(TSides{});
    p->SetAlpha(255);
    p->SetBackgroundFillType(TKvPngFillType::ftGradient);
    // No direction or alignment is set here; with the defaults, the rows below show the split.
    p->SetGradientSize(0);
    p->SetGradientStartColor(0x0000FF);
    p->SetGradientEndColor(0xFF0000);
    wt::ProcessMessages();
    const TBitmap32& b = p->Buffer();
    // Rows 0..19 keep kBack: at size 0 the panel draws nothing in the upper half.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(Hex(b.Pixel(3, y)), Hex(gfx::Color32(kBack))) << y;
    // Row 20 starts in the start colour and row 39 ends in the end colour, with each row the same
    // across its width.
    EXPECT_EQ(Hex(b.Pixel(3, 20)), Hex(0xFFFF0000));
    EXPECT_EQ(Hex(b.Pixel(3, 39)), Hex(0xFF0000FF));
    EXPECT_EQ(Hex(b.Pixel(9, 30)), Hex(b.Pixel(0, 30)));
}

TEST_F(PanelTest, BackgroundOffsetShowsAtTheNextRepaint) {
    TForm* f = PlainForm();
    auto* p = Put<TVaDiroPanel>(f, 0, 0, 60, 60);
    p->SetBorderSides(TSides{});
    p->SetAlpha(255);
    p->SetColor(gfx::clWhite);
    p->SetBackgroundImage("VaDiroMsgIcon_OK");
    wt::ProcessMessages();
    // Checks that the resource exists; without it the pixel comparisons below would compare
    // nothing meaningful.
    TVaDiroImage* icon = TVaDiroResManagerObj()->GetImageByName("VaDiroMsgIcon_OK", true);
    ASSERT_NE(icon, nullptr);
    TBitmap32 atZero;
    atZero.Assign(p->Buffer());
    // Changing the offset keeps the buffer valid, so the old picture stays until something
    // repaints.
    p->SetBackgroundOffsetX(15);
    wt::ProcessMessages();
    EXPECT_TRUE(p->BufferValid());
    EXPECT_EQ(p->Buffer().Pixel(20, 20), atZero.Pixel(20, 20));
    p->Invalidate();
    wt::ProcessMessages();
    // Now the picture sits 15 pixels further right.
    for (int x : {10, 20, 30})
        EXPECT_EQ(Hex(p->Buffer().Pixel(x + 15, 20)), Hex(atZero.Pixel(x, 20))) << x;
    // Column 5 now lies left of the picture and shows the panel's white colour.
    EXPECT_EQ(Hex(p->Buffer().Pixel(5, 20)), Hex(0xFFFFFFFF));
}

TEST_F(PanelTest, SettersRepaintOnlyOnAChange) {
    TForm* f = PlainForm();
    auto* p = Put<TVaDiroPanel>(f, 0, 0, 30, 30);
    wt::ProcessMessages();
    ASSERT_TRUE(p->BufferValid());
    // 255 is already the border alpha, so nothing is invalidated.
    p->SetBorderAlpha(255);
    EXPECT_TRUE(p->BufferValid());
    // A different value drops the buffer for the next paint.
    p->SetBorderAlpha(100);
    EXPECT_FALSE(p->BufferValid());
    wt::ProcessMessages();
    const gfx::TColor32 body = gfx::BlendColor32(0xC0FFFFFF, gfx::Color32(kBack));
    // The line colour at alpha 100 is blended over the body rather than the form, so the body also
    // lies under the border line at (0, 15).
    const gfx::TColor32 expect =
        gfx::BlendColor32(gfx::SetAlpha(gfx::Color32(TColor(0x00D9CBBA)), 100), body);
    EXPECT_EQ(Hex(p->Buffer().Pixel(0, 15)), Hex(expect));
}

TEST_F(PanelTest, CaptionIsCentredWhenVisible) {
    TForm* f = PlainForm();
    auto* p = Put<TVaDiroPanel>(f, 0, 0, 120, 40);
    p->SetBorderSides(TSides{});
    p->SetAlpha(255);
    p->SetCaption("Mid");
    wt::ProcessMessages();
    // A caption alone is not drawn: CaptionVisible starts off, so no column differs from white.
    EXPECT_EQ(InkColumns(p->Buffer(), 0xFFFFFFFF), std::make_pair(-1, -1));
    p->SetCaptionVisible(true);
    wt::ProcessMessages();
    auto [first, last] = InkColumns(p->Buffer(), 0xFFFFFFFF);
    const int tw = Measure(p->Font(), "Mid").cx;
    ASSERT_GE(first, 0);
    // Centred in 120 pixels, a 30-pixel caption starts near 45 and ends near 74.
    EXPECT_NEAR(first, (120 - tw) / 2, 2);
    EXPECT_NEAR(last, (120 - tw) / 2 + tw - 1, 3);
}

// --- The border panel -------------------------------------------------------------------------

class BorderPanelTest : public PanelTest {
protected:
    // The frame picture Name stretched over W x H, as the panel lays it.
    static void Frame(const std::string& Name, int W, int H, TBitmap32& Out) {
        // Sized first, so the picture is stretched over exactly W x H.
        Out.SetSize(W, H);
        TVaDiroImage* image = TVaDiroResManagerObj()->GetImageByName(Name, true);
        ASSERT_NE(image, nullptr);
        StretchBitmap(*image, Out, false);
    }
    // Whether the panel's 2-pixel band shows the picture Name.
    static std::string BandDiff(TVaDiroBorderPanel* P, const std::string& Name) {
        TBitmap32 ref;
        Frame(Name, P->Width(), P->Height(), ref);
        const TBitmap32& b = P->Buffer();
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                // Only pixels within two of an edge are compared, because the inside shows what
                // lies under the panel.
                const bool band = x < 2 || y < 2 || x >= b.Width() - 2 || y >= b.Height() - 2;
                if (band && b.Pixel(x, y) != ref.Pixel(x, y))
                    return std::to_string(x) + "," + std::to_string(y) + ": " + Hex(b.Pixel(x, y)) +
                           " not " + Hex(ref.Pixel(x, y));
            }
        // An empty result means the whole band matches the picture.
        return {};
    }
};

TEST_F(BorderPanelTest, FrameBandTakesThePictureAndTheInsideShowsThroughIt) {
    TForm* f = PlainForm();
    auto* p = Put<TVaDiroBorderPanel>(f, 20, 20, 40, 30);
    wt::ProcessMessages();
    // Neither hovered nor focused, the band shows the normal picture.
    EXPECT_EQ(BandDiff(p, "VaDiroBorderNormal"), "");
    // Alpha 0: the inside is what lies under the panel, even right inside the band.
    for (auto [x, y] : {std::pair{2, 2}, {20, 15}, {37, 27}})
        EXPECT_EQ(Hex(p->Buffer().Pixel(x, y)), Hex(gfx::Color32(kBack))) << x << "," << y;
}

TEST_F(BorderPanelTest, HotFrameFollowsTheMouse) {
    TForm* f = PlainForm();
    auto* p = Put<TVaDiroBorderPanel>(f, 20, 20, 40, 30);
    wt::ProcessMessages();
    const TPoint in = vcltest::Centre(p);
    // Moving onto the centre makes the panel hot: OverControl is set and the band shows the hot
    // picture.
    wt::MoveMouse(in.X, in.Y);
    wt::ProcessMessages();
    EXPECT_TRUE(p->OverControl());
    EXPECT_EQ(BandDiff(p, "VaDiroBorderHot"), "");
    wt::MoveMouse(in.X + 100, in.Y + 100);
    wt::ProcessMessages();
    EXPECT_FALSE(p->OverControl());
    EXPECT_EQ(BandDiff(p, "VaDiroBorderNormal"), "");

    // With the hot frame off, hovering still sets OverControl but the band stays normal.
    p->SetActiveHotFrame(false);
    wt::MoveMouse(in.X, in.Y);
    wt::ProcessMessages();
    EXPECT_TRUE(p->OverControl());
    EXPECT_EQ(BandDiff(p, "VaDiroBorderNormal"), "");
}

// A panel that leaves the mouse to its descendants still sets the hot frame on its own enter
// (when it has no focus); its own leave must take it off again.
TEST_F(BorderPanelTest, WithoutCMMouseTheHotFrameStillGoesOffOnLeave) {
    TForm* f = PlainForm();
    auto* p = Put<TVaDiroBorderPanel>(f, 20, 20, 40, 30);
    // The mouse is left to descendants, yet the panel's own enter and leave still switch
    // OverControl.
    p->SetCMMouse(false);
    wt::ProcessMessages();
    const TPoint in = vcltest::Centre(p);
    wt::MoveMouse(in.X, in.Y);
    wt::ProcessMessages();
    EXPECT_TRUE(p->OverControl());
    wt::MoveMouse(in.X + 100, in.Y + 100);
    wt::ProcessMessages();
    EXPECT_FALSE(p->OverControl());
    EXPECT_EQ(BandDiff(p, "VaDiroBorderNormal"), "");

    // What a descendant sets through UpdateFrame is its own to clear.
    p->UpdateFrame(true, true);
    wt::MoveMouse(in.X, in.Y);
    wt::ProcessMessages();
    p->UpdateFrame(true, true);
    wt::MoveMouse(in.X + 100, in.Y + 100);
    wt::ProcessMessages();
    EXPECT_TRUE(p->OverControl());

    // With the focus flag set, enter changes nothing.
    p->UpdateFrame(true, false);
    p->UpdateFrame(false, true);
    wt::MoveMouse(in.X, in.Y);
    wt::ProcessMessages();
    EXPECT_FALSE(p->OverControl());
    EXPECT_EQ(BandDiff(p, "VaDiroBorderHot"), "");
    p->UpdateFrame(false, false);
    wt::ProcessMessages();
    EXPECT_EQ(BandDiff(p, "VaDiroBorderNormal"), "");
}

// --- Two levels of parent background ----------------------------------------------------------

TEST_F(PanelTest, TransparentPanelOverAPictureCarriesItIntoALabel) {
    // A gradient form, so the panel and the label have a background that varies with position.
    TForm* f = MakeForm(100, 100, 200, 150);
    f->SetBorderStyle(TBorderStyle::bsNone);
    f->OnPaint = [f](TObject*) {
        FillGradient(*f->Canvas(), 0x0000C0, 0xC08000, f->ClientRect(), true);
    };
    f->Show();
    auto* p = Put<TVaDiroPanel>(f, 20, 20, 150, 100);
    // Alpha 96 is 0x60, so the expected panel pixel is yellow at that alpha over the gradient.
    p->SetAlpha(96);
    p->SetColor(0x00FFFF);
    auto* l = new TVaDiroLabel(f);
    l->SetParent(p);
    l->SetAutoSize(false);
    l->SetBounds(10, 10, 120, 30);
    l->SetCaption("Hi");
    wt::ProcessMessages();
    // The panel: the form's gradient under a translucent yellow.
    TBitmap32 form;
    // The form's gradient is drawn again at full size to read the pixel under panel (50, 50),
    // which is form (70, 70).
    form.SetSize(200, 150);
    {
        win::HDC dc = win::CreateBitmapDC(&form);
        {
            TCanvas c(dc);
            FillGradient(c, 0x0000C0, 0xC08000, gfx::Rect(0, 0, 200, 150), true);
        }
        win::DeleteDC(dc);
    }
    const gfx::TColor32 under = form.Pixel(20 + 50, 20 + 50);
    EXPECT_EQ(Hex(p->Buffer().Pixel(50, 50)), Hex(gfx::BlendColor32(0x60FFFF00, under)));
    // The label: the panel's finished picture where its text leaves it alone.
    for (int x : {60, 100, 119})
        for (int y : {0, 15, 29})
            EXPECT_EQ(Hex(l->Buffer().Pixel(x, y)), Hex(p->Buffer().Pixel(10 + x, 10 + y)))
                << x << "," << y;
    // And the text shows at the left.
    auto [first, last] = InkColumns(l->Buffer(), l->Buffer().Pixel(119, 29));
    (void)last;
    // Ink is found against the label's corner pixel, which the loop above showed is the panel's
    // picture; the caption "Hi" must start within the first 5 columns, left of every sampled
    // column.
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 5);
}

// --- The label --------------------------------------------------------------------------------

TEST_F(PanelTest, LabelMeasuresItsCaption) {
    TForm* f = PlainForm();
    auto* l = new TVaDiroLabel(f);
    l->SetParent(f);
    // Going from "a" to the empty caption measures it again, giving width 0.
    l->SetCaption("a");
    l->SetCaption("");
    EXPECT_EQ(l->Width(), 0); // an empty caption
    l->SetCaption("Measured text");
    const gfx::TSize s = Measure(l->Font(), "Measured text");
    EXPECT_GT(s.cx, 20);
    // With AutoSize on, the width and height are the measured text size.
    EXPECT_EQ(l->Width(), s.cx);
    EXPECT_EQ(l->Height(), s.cy);

    // An ellipsis turns AutoSize off; turning it back on measures at once.
    l->SetEllipsisPosition(TEllipsisPosition::epEndEllipsis);
    EXPECT_FALSE(l->AutoSize());
    // AutoSize is off now, so the width set here holds through the longer caption.
    l->SetWidth(30);
    l->SetCaption("Measured text, longer");
    EXPECT_EQ(l->Width(), 30);
    // Turning AutoSize back on measures the current caption at once.
    l->SetAutoSize(true);
    EXPECT_EQ(l->Width(), Measure(l->Font(), "Measured text, longer").cx);

    // A rounded background makes it opaque and keeps its size.
    l->SetRoundBackground(true);
    EXPECT_EQ(l->Alpha(), 255);
    const int w = l->Width();
    l->SetCaption("x");
    EXPECT_EQ(l->Width(), w);
    l->SetRoundBackground(false);
    EXPECT_EQ(l->Width(), Measure(l->Font(), "x").cx);
}

TEST_F(PanelTest, LabelFontChangeAtRunTimeNeitherResizesNorRepaints) {
    TForm* f = PlainForm();
    auto* l = new TVaDiroLabel(f);
    l->SetParent(f);
    l->SetCaption("Font");
    wt::ProcessMessages();
    const int w = l->Width();
    ASSERT_TRUE(l->BufferValid());
    // Doubling the font size at run time leaves both the width and the buffer as they were.
    l->Font()->SetSize(l->Font()->Size() * 2);
    EXPECT_EQ(l->Width(), w);
    EXPECT_TRUE(l->BufferValid());
}

TEST_F(PanelTest, LabelAlignsItsText) {
    TForm* f = PlainForm();
    struct Case {
        TAlignment Align;
        int Lo, Hi; // where the first ink column may lie
    } cases[] = {
        {TAlignment::taLeftJustify, 0, 3},
        {TAlignment::taCenter, 50, 75},
        {TAlignment::taRightJustify, 100, 140},
    };
    for (const Case& c : cases) {
        // A fresh 150 x 30 label for each alignment, with AutoSize off so the text does not shrink
        // the box.
        auto* l = Put<TVaDiroLabel>(f, 0, 0, 150, 30);
        l->SetAutoSize(false);
        l->SetBounds(0, 0, 150, 30);
        l->SetAlignmentHorizontal(c.Align);
        l->SetCaption("Ab");
        wt::ProcessMessages();
        const int tw = Measure(l->Font(), "Ab").cx;
        // Ink is any pixel that differs from kBack; centred, a caption about 20 pixels wide starts
        // near (150 - 20) / 2 = 65.
        auto [first, last] = InkColumns(l->Buffer(), gfx::Color32(kBack));
        EXPECT_GE(first, c.Lo) << int(c.Align);
        EXPECT_LE(first, c.Hi) << int(c.Align);
        // The ink spans no more than the measured width.
        EXPECT_LE(last - first, tw) << int(c.Align);
        delete l;
    }
}

TEST_F(PanelTest, LabelWrapsCentredTextIntoARectOfItsHeight) {
    TForm* f = PlainForm();
    auto* l = Put<TVaDiroLabel>(f, 0, 0, 80, 50);
    l->SetAutoSize(false);
    l->SetBounds(0, 0, 80, 50);
    // With word wrap on and centring both ways, the text rect is one text height tall and centred
    // in the 50-pixel height; with h = 16 it is (0, 17, 80, 33).
    l->SetWordWap(true);
    l->SetAlignmentVertical(TVerticalAlignment::taVerticalCenter);
    l->SetAlignmentHorizontal(TAlignment::taCenter);
    l->SetCaption("Wrapped words here");
    wt::ProcessMessages();
    const int h = Measure(l->Font(), "Wrapped words here").cy;
    EXPECT_EQ(l->LastTextRect(), gfx::Rect(0, (50 - h) / 2, 80, (50 - h) / 2 + h));
    EXPECT_EQ(l->LastTextFlags(), gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_WORDBREAK);

    // An ellipsis adds its flag and cuts what does not fit.
    l->SetWordWap(false);
    l->SetAlignmentVertical(TVerticalAlignment::taAlignTop);
    l->SetAlignmentHorizontal(TAlignment::taLeftJustify);
    // With only an end ellipsis, the flags hold no centring or wrap, and the ink stays within the
    // 80 columns.
    l->SetEllipsisPosition(TEllipsisPosition::epEndEllipsis);
    l->SetCaption("A caption far too long for eighty pixels");
    wt::ProcessMessages();
    EXPECT_EQ(l->LastTextFlags(), gfx::DT_END_ELLIPSIS);
    auto [first, last] = InkColumns(l->Buffer(), gfx::Color32(kBack));
    EXPECT_GE(first, 0);
    EXPECT_LT(last, 80);
}

TEST_F(PanelTest, LabelGlowLiesAroundTheText) {
    TForm* f = PlainForm();
    auto* plain = Put<TVaDiroLabel>(f, 0, 0, 10, 10);
    plain->SetCaption("Glow");
    auto* glow = Put<TVaDiroLabel>(f, 0, 40, 10, 10);
    // Only the second label glows; both get the same caption and measure alike.
    glow->Light()->SetColor(0x00FFFF);
    glow->Light()->SetBlurRadius(3);
    glow->Light()->SetActive(true);
    glow->SetCaption("Glow");
    wt::ProcessMessages();
    ASSERT_EQ(glow->Width(), plain->Width()); // measured alike
    int differ = 0;
    // Counts differing pixels over the plain label's area; more than 10 means the glow changed
    // pixels around the text.
    for (int y = 0; y < plain->Height(); ++y)
        for (int x = 0; x < plain->Width(); ++x)
            differ += plain->Buffer().Pixel(x, y) != glow->Buffer().Pixel(x, y);
    EXPECT_GT(differ, 10);
}

TEST_F(PanelTest, RoundBackgroundLeavesTheCornersToTheParent) {
    TForm* f = PlainForm();
    auto* l = Put<TVaDiroLabel>(f, 0, 0, 40, 20);
    l->SetColor(0xFFFFFF);
    l->SetRoundSize(8);
    l->SetRoundBackground(true);
    l->SetBounds(0, 0, 40, 20);
    wt::ProcessMessages();
    // The corners show the form's kBack, while the mid-edge pixels (20, 0) and (0, 10) are the
    // label's white.
    EXPECT_EQ(Hex(l->Buffer().Pixel(0, 0)), Hex(gfx::Color32(kBack)));
    EXPECT_EQ(Hex(l->Buffer().Pixel(39, 19)), Hex(gfx::Color32(kBack)));
    EXPECT_EQ(Hex(l->Buffer().Pixel(20, 0)), Hex(0xFFFFFFFF));
    EXPECT_EQ(Hex(l->Buffer().Pixel(0, 10)), Hex(0xFFFFFFFF));
}

// --- Form files -------------------------------------------------------------------------------

// The border panel and the label construct with Alpha 0 while 192 is the declared default: a
// value of 192 must still be written, or it would come back as 0.
TEST_F(PanelTest, AlphaSurvivesAFormFileWhateverTheClassConstructsWith) {
    TForm* f = PlainForm();
    f->SetName("PanelForm");
    auto* p = Put<TVaDiroPanel>(f, 0, 0, 50, 50);
    p->SetName("P");
    // Alpha 0 differs from the declared 192, so the panel's value has to be written.
    p->SetAlpha(0);
    p->SetGradientAlign(TGradientAlign::gaRight);
    p->SetBorderSides(TSides{TSide::sdTop});
    auto* bp = Put<TVaDiroBorderPanel>(f, 60, 0, 50, 50);
    bp->SetName("BP");
    bp->SetAlpha(192);
    bp->SetBorderEffectHot("MyHot");
    auto* l = Put<TVaDiroLabel>(f, 0, 60, 50, 20);
    l->SetName("L");
    l->SetAlpha(192);
    l->SetCaption("Read me");
    l->SetWordWap(true);
    l->Light()->SetActive(true);
    // Never given an alpha, so it keeps the 0 it was built with and must read back as 0.
    auto* plain = Put<TVaDiroBorderPanel>(f, 60, 60, 50, 50);
    plain->SetName("Plain");
    // Writes the form with all four children as text.
    const std::string text = WriteComponentToText(f);
    // The originals are freed, so reading can create components under the same names.
    delete p;
    delete bp;
    delete l;
    delete plain;
    ReadComponentFromText(text, f);
    auto* rp = dynamic_cast<TVaDiroPanel*>(f->FindComponent("P"));
    auto* rbp = dynamic_cast<TVaDiroBorderPanel*>(f->FindComponent("BP"));
    auto* rl = dynamic_cast<TVaDiroLabel*>(f->FindComponent("L"));
    auto* rplain = dynamic_cast<TVaDiroBorderPanel*>(f->FindComponent("Plain"));
    // Prints the written text on failure, to show what was stored.
    ASSERT_TRUE(rp && rbp && rl && rplain) << text;
    EXPECT_EQ(rp->Alpha(), 0);
    EXPECT_EQ(rp->GradientAlign(), TGradientAlign::gaRight);
    EXPECT_EQ(rp->BorderSides(), TSides{TSide::sdTop});
    EXPECT_EQ(rbp->Alpha(), 192) << text;
    EXPECT_EQ(rbp->BorderEffectHot(), "MyHot");
    EXPECT_EQ(rl->Alpha(), 192) << text;
    EXPECT_TRUE(rl->WordWap());
    EXPECT_TRUE(rl->Light()->Active());
    // The label's width is measured again from its caption after loading.
    EXPECT_EQ(rl->Width(), Measure(rl->Font(), "Read me").cx); // measured after loading
    EXPECT_EQ(rplain->Alpha(), 0);
}

} // namespace

namespace {

// Sizes and offsets come from form files as they stand: extreme ones must paint without
// overflowing anything.
TEST_F(PanelTest, ExtremeGradientSizesAndOffsetsPaintSafely) {
    TForm* f = PlainForm();
    struct Case {
        TGradientDirection Direction;
        TGradientAlign Align;
        int Size;
    } cases[] = {
        {TGradientDirection::gdHorizontal, TGradientAlign::gaCenter, 2147483647},
        {TGradientDirection::gdHorizontal, TGradientAlign::gaRight, 2147483647},
        {TGradientDirection::gdVertical, TGradientAlign::gaCenter, 2147483647},
        {TGradientDirection::gdVertical, TGradientAlign::gaLeft, -2147483647 - 1},
        {TGradientDirection::gdHorizontal, TGradientAlign::gaLeft, -50},
    };
    // Each case paints once at 40 x 20, with the size at an end of the int range or below zero.
    for (const Case& c : cases) {
        auto* p = Put<TVaDiroPanel>(f, 0, 0, 40, 20);
        p->SetBorderSides(TSides{});
        p->SetAlpha(255);
        p->SetBackgroundFillType(TKvPngFillType::ftGradient);
        p->SetGradientDirection(c.Direction);
        p->SetGradientAlign(c.Align);
        p->SetGradientSize(c.Size);
        p->SetGradientStartColor(0x0000FF);
        p->SetGradientEndColor(0xFF0000);
        wt::ProcessMessages();
        const gfx::TColor32 mid = p->Buffer().Pixel(20, 10);
        // For a positive centred size far larger than the panel, the middle pixel reads as the
        // start colour.
        if (c.Size > 0 && c.Align == TGradientAlign::gaCenter) {
            EXPECT_EQ(Hex(mid), Hex(0xFFFF0000)) << c.Size; // all start colour, near enough
        }
        delete p;
    }
    auto* p = Put<TVaDiroPanel>(f, 0, 0, 40, 20);
    p->SetBackgroundImage("VaDiroMsgIcon_OK");
    // Offsets at both ends of the int range only have to paint; no pixel is compared.
    for (int offset : {2147483647, -2147483647 - 1}) {
        p->SetBackgroundOffsetX(offset);
        p->SetBackgroundOffsetY(offset);
        p->Invalidate();
        wt::ProcessMessages();
    }
}

} // namespace
