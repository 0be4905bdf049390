// What applications draw and take pictures with: the form's canvas and OnPaint, GetFormImage
// and PaintTo.
#include "VclTestUtil.h"

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;
using gfx::TColor32;

namespace {

const TColor32 kRed = gfx::clRed32, kBlue = gfx::clBlue32, kLime = gfx::clLime32;
const TColor32 kWhite = gfx::clWhite32, kBlack = gfx::clBlack32;
const TColor32 kYellow = gfx::Color32(gfx::clYellow);

// Fills itself in one colour.
class TSolidGraphic : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    TColor Fill = gfx::clRed;

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(gfx::Rect(0, 0, Width(), Height()));
    }
};

// A windowed control: its colour as background, a blue square inset by 2.
class TInsetWin : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(gfx::clBlue);
        Canvas()->FillRect(gfx::Rect(2, 2, Width() - 2, Height() - 2));
    }
};

TColor32 ScreenPixel(int x, int y) {
    gfx::TBitmap32 img;
    wt::CaptureDesktop(img);
    return img.Pixel(x, y);
}

TColor32 Pixel(TBitmap& b, int x, int y) {
    return b.ScanLine(y)[x] | 0xFF000000u;
}

} // namespace

class FormPaint : public TVclTest {
protected:
    // A white borderless form at (100, 100), 60 x 40, with a red windowless control at
    // (10, 10, 10, 10) and a windowed one at (40, 10, 10, 10) (lime, blue inside).
    TForm* MakeScene() {
        TForm* form = MakeForm(100, 100, 60, 40);
        form->SetBorderStyle(TBorderStyle::bsNone);
        form->SetColor(gfx::clWhite);
        auto* g = new TSolidGraphic(form);
        g->SetBounds(10, 10, 10, 10);
        g->SetParent(form);
        auto* w = new TInsetWin(form);
        w->SetBounds(40, 10, 10, 10);
        w->SetColor(gfx::clLime);
        w->SetParent(form);
        return form;
    }
};

TEST_F(FormPaint, OnPaintDrawsOverTheBackgroundAndUnderTheControls) {
    TForm* form = MakeScene();
    int paints = 0;
    form->OnPaint = [&](TObject* sender) {
        ++paints;
        TCanvas* c = static_cast<TForm*>(sender)->Canvas();
        EXPECT_TRUE(c->HandleAllocated());
        c->Brush()->SetColor(gfx::clBlue);
        c->FillRect(gfx::Rect(0, 0, 60, 25)); // under both controls
    };
    form->Show();
    wt::ProcessMessages();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(ScreenPixel(105, 105), kBlue);  // OnPaint over the background
    EXPECT_EQ(ScreenPixel(105, 130), kWhite); // background where OnPaint did not draw
    EXPECT_EQ(ScreenPixel(115, 115), kRed);   // windowless control over OnPaint
    EXPECT_EQ(ScreenPixel(140, 10 + 100), kLime);
    EXPECT_EQ(ScreenPixel(145, 115), kBlue);
    EXPECT_FALSE(form->Canvas()->HandleAllocated()); // the paint DC is let go
}

TEST_F(FormPaint, CanvasDrawsOutsidePaintingUntilTheNextPaint) {
    TForm* form = MakeScene();
    form->Show();
    wt::ProcessMessages();
    TCanvas* c = form->Canvas();
    c->Brush()->SetColor(gfx::clLime);
    c->FillRect(gfx::Rect(0, 0, 5, 5));
    EXPECT_EQ(c->Pixels(2, 2), gfx::clLime);
    EXPECT_EQ(ScreenPixel(102, 102), kLime);
    EXPECT_EQ(ScreenPixel(106, 106), kWhite);
    // Moving lets the DC go; the canvas takes a new one at the new place.
    form->SetBounds(200, 100, 60, 40);
    wt::ProcessMessages();
    c->Brush()->SetColor(gfx::clRed);
    c->FillRect(gfx::Rect(0, 0, 5, 5));
    EXPECT_EQ(ScreenPixel(202, 102), kRed);
    form->Invalidate();
    wt::ProcessMessages();
    EXPECT_EQ(ScreenPixel(202, 102), kWhite);
}

TEST_F(FormPaint, FormImageIsTheClientAreaAsTheScreenShowsIt) {
    for (TBorderStyle style : {TBorderStyle::bsNone, TBorderStyle::bsSizeable}) {
        TForm* form = MakeScene();
        form->SetBorderStyle(style);
        form->SetBounds(100, 100, 140, 100); // room for a frame around the same client area
        form->OnPaint = [&](TObject*) {
            form->Canvas()->Brush()->SetColor(gfx::clYellow);
            form->Canvas()->FillRect(gfx::Rect(0, 30, 20, 35));
        };
        // Before it shows: painted all the same.
        std::unique_ptr<TBitmap> hidden = form->GetFormImage();
        form->Show();
        wt::ProcessMessages();
        std::unique_ptr<TBitmap> image = form->GetFormImage();
        ASSERT_EQ(image->Width(), form->ClientWidth());
        ASSERT_EQ(image->Height(), form->ClientHeight());
        ASSERT_EQ(hidden->Width(), image->Width());
        gfx::TBitmap32 desk;
        wt::CaptureDesktop(desk);
        gfx::TPoint o = form->ClientOrigin();
        int wrong = 0, wrongHidden = 0;
        for (int y = 0; y < image->Height(); ++y)
            for (int x = 0; x < image->Width(); ++x) {
                TColor32 want = desk.Pixel(o.X + x, o.Y + y) | 0xFF000000u;
                wrong += Pixel(*image, x, y) != want;
                wrongHidden += Pixel(*hidden, x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wrongHidden, 0);
        EXPECT_EQ(Pixel(*image, 15, 15), kRed);
        EXPECT_EQ(Pixel(*image, 45, 15), kBlue);
        EXPECT_EQ(Pixel(*image, 5, 32), kYellow);
        delete form;
    }
}

TEST_F(FormPaint, PaintToDrawsTheControlAndItsChildrenAtAPlace) {
    TForm* form = MakeForm(100, 100, 200, 100);
    auto* panel = new TInsetWin(form); // blue inside, lime border of 2
    panel->SetColor(gfx::clLime);
    panel->SetBounds(5, 5, 30, 20);
    panel->SetParent(form);
    auto* g = new TSolidGraphic(form); // under the blue square of the panel's own painting
    g->SetBounds(0, 0, 4, 4);
    g->SetParent(panel);
    auto* inner = new TInsetWin(form);
    inner->SetColor(gfx::clYellow);
    inner->SetBounds(20, 10, 20, 20); // runs past the panel: cut to it
    inner->SetParent(panel);

    gfx::TBitmap32 img(50, 40);
    img.Clear(kBlack);
    TBitmap32Canvas canvas(img);
    panel->PaintTo(&canvas, 7, 3);    // not shown yet: painted all the same
    EXPECT_EQ(img.Pixel(7, 3), kRed); // the windowless child at the panel's corner
    EXPECT_EQ(img.Pixel(8 + 3, 3 + 1), kLime);
    EXPECT_EQ(img.Pixel(7 + 10, 3 + 5), kBlue);
    EXPECT_EQ(img.Pixel(7 + 20, 3 + 10), kYellow); // the windowed child's border
    EXPECT_EQ(img.Pixel(7 + 25, 3 + 15), kBlue);   // and its inside
    EXPECT_EQ(img.Pixel(7 + 29, 3 + 19), kBlue);   // the last pixel of the panel
    EXPECT_EQ(img.Pixel(7 + 30, 3 + 15), kBlack);  // nothing beyond it
    EXPECT_EQ(img.Pixel(6, 3), kBlack);
    EXPECT_EQ(img.Pixel(7, 2), kBlack);

    // Into a DC at a negative place: only what falls inside.
    img.Clear(kBlack);
    win::HDC dc = win::CreateBitmapDC(&img);
    panel->PaintTo(dc, -20, -10);
    win::DeleteDC(dc);
    EXPECT_EQ(img.Pixel(0, 0), kYellow);
    EXPECT_EQ(img.Pixel(5, 5), kBlue);
    EXPECT_EQ(img.Pixel(10, 10), kBlack);
}
