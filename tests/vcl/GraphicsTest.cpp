/*
 * Exercises the graphics layer from fonts, pens and brushes up to canvases and bitmaps. Each
 * canvas test draws on an image cleared to a known backdrop and then judges the result by pixels
 * alone: InkBounds gives where something was drawn, CountNot gives how much, and single Pixel
 * reads give what. Font, pen and brush tests check defaults, unit conversion, OnChange
 * notification, Assign and text streaming through a registered component. A fixture builds a popup
 * with a child on the headless desktop so that canvases over window DCs can be checked against a
 * capture of the top window. The last groups cover TBitmap pixel formats, copying, stretching and
 * transparency, and how a canvas's state reaches its DC.
 */
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streaming.h"

#include "platform/win/HeadlessBackend.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace vcl;
using gfx::TColor32;
using testing_support::Hex;

namespace {

// Backdrop that every TImageCanvas is cleared to unless given another; any pixel that differs from
// it counts as ink.
constexpr TColor32 kBack = 0xFF102030;

// The smallest rectangle holding every pixel that is not `back`; empty when there is none.
TRect InkBounds(const gfx::TBitmap32& b, TColor32 back) {
    // Starts inverted, with Left and Top at the far edges and Right and Bottom at zero, so the
    // first ink pixel sets all four; a lone ink pixel at (3,2) yields {3,2,4,3}, because Right and
    // Bottom are exclusive.
    TRect r{b.Width(), b.Height(), 0, 0};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != back) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    // With no ink the rectangle stays inverted and empty, and it is replaced by a default TRect so
    // callers can compare it with an empty rectangle.
    return r.IsEmpty() ? TRect{} : r;
}

// Edges may coincide, so a rectangle counts as inside itself.
bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

// Counts the pixels that are not `c`; each comparison adds 0 or 1.
int CountNot(const gfx::TBitmap32& b, TColor32 c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += b.Pixel(x, y) != c;
    return n;
}

// A small opaque image with a canvas over it.
struct TImageCanvas {
    // Image is declared before Canvas, and members are built in declaration order, so the bitmap
    // exists before the canvas is constructed over it.
    gfx::TBitmap32 Image;
    TBitmap32Canvas Canvas;
    TImageCanvas(int w, int h, TColor32 back = kBack) : Image(w, h), Canvas(Image) {
        // Cleared after both members are built, so every test starts from one uniform colour.
        Image.Clear(back);
    }
};

} // namespace

// --- Fonts, pens and brushes ----------------------------------------------------------------

TEST(Font, DefaultsAreThePlatformsAndSizeAndHeightConvertAtItsResolution) {
    TFont f;
    EXPECT_EQ(f.Name(), "Tahoma");
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Color(), gfx::clWindowText);
    EXPECT_EQ(f.PixelsPerInch(), 96);
    EXPECT_TRUE(f.Style().Empty());
    EXPECT_EQ(f.Charset(), gfx::DEFAULT_CHARSET);

    // The expected heights equal -round(Size * Ppi / 72): 10 pt at 96 ppi is 13.33 and gives -13,
    // 9 pt at 120 ppi gives exactly -15, and 8 pt at 144 ppi gives -16. Reading Size back must
    // return the size that was set.
    struct {
        int Ppi, Size, Height;
    } cases[] = {{96, 9, -12}, {96, 10, -13}, {96, 12, -16}, {120, 9, -15}, {144, 8, -16}};
    for (auto c : cases) {
        TFont g;
        g.SetPixelsPerInch(c.Ppi);
        g.SetSize(c.Size);
        EXPECT_EQ(g.Height(), c.Height) << c.Ppi << " ppi, " << c.Size << " pt";
        EXPECT_EQ(g.Size(), c.Size);
    }
    // The resolution keeps the pixels: the size reads at the new resolution.
    TFont h;
    h.SetHeight(-16);
    // The height is kept when the resolution changes, so Size is recomputed: 16 pixels at 192 ppi
    // is 16 * 72 / 192 = 6 pt.
    h.SetPixelsPerInch(192);
    EXPECT_EQ(h.Height(), -16);
    EXPECT_EQ(h.Size(), 6);
}

TEST(Font, ChangesAreAnnouncedOnceAndOnlyWhenTheValueChanges) {
    TFont f;
    int changes = 0;
    // The handler also checks that the font passes itself as the sender.
    f.OnChange = [&](TObject* s) {
        EXPECT_EQ(s, &f);
        ++changes;
    };
    struct {
        const char* What;
        std::function<void()> Set;
    } steps[] = {
        {"name", [&] { f.SetName("Segoe UI"); }},
        {"size", [&] { f.SetSize(12); }},
        {"height", [&] { f.SetHeight(-20); }},
        {"colour", [&] { f.SetColor(gfx::clRed); }},
        {"style",
         [&] {
             // Two styles are set at once, and this counts as one change.
             f.SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
         }},
        {"charset", [&] { f.SetCharset(gfx::GB2312_CHARSET); }},
        {"quality", [&] { f.SetQuality(TFontQuality::fqNonAntialiased); }},
    };
    // Each setter runs twice. The first call must announce exactly one change, and the second,
    // which stores the same value, must announce none. Size 12 at 96 ppi makes the height -16, so
    // the later -20 height step is still a real change.
    for (auto& s : steps) {
        changes = 0;
        s.Set();
        EXPECT_EQ(changes, 1) << s.What;
        s.Set();
        EXPECT_EQ(changes, 1) << s.What << " again";
    }
    EXPECT_EQ(f.Style(), (TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline}));
}

TEST(Font, AssignCopiesEverythingOnceAndTheResolvedFaceFollows) {
    TFont a, b;
    a.SetName("Segoe UI");
    a.SetHeight(-15);
    a.SetColor(gfx::clBlue);
    a.SetStyle({TFontStyle::fsItalic});
    a.SetCharset(gfx::GB2312_CHARSET);
    a.SetQuality(TFontQuality::fqAntialiased);
    a.SetPixelsPerInch(120);
    // The resolved face is cached, so reading Handle twice with no change in between returns the
    // same reference.
    gfx::TFontRef before = b.Handle();
    EXPECT_EQ(b.Handle(), before) << "cached until a change";
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.Assign(&a);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.Desc(), a.Desc());
    EXPECT_EQ(b.Color(), gfx::clBlue);
    EXPECT_EQ(b.Size(), a.Size());
    // After Assign the cache must be dropped: the new handle differs and describes a's settings.
    EXPECT_NE(b.Handle(), before);
    EXPECT_EQ(b.Handle()->Desc(), a.Desc());
    b.Assign(&a);
    // Assigning an identical font again must not notify.
    EXPECT_EQ(changes, 1) << "nothing changed";

    TPen pen;
    // Assign accepts only a font source; a pen throws EConvertError.
    EXPECT_THROW(b.Assign(&pen), EConvertError);
}

TEST(PenAndBrush, DefaultsAssignAndAColourMakesAClearBrushSolid) {
    TPen p;
    EXPECT_EQ(p.Color(), gfx::clBlack);
    EXPECT_EQ(p.Width(), 1);
    EXPECT_EQ(p.Style(), TPenStyle::psSolid);
    // A zero width reads back as 1.
    p.SetWidth(0);
    EXPECT_EQ(p.Width(), 1);
    TPen q;
    q.SetColor(gfx::clRed);
    q.SetWidth(3);
    q.SetStyle(TPenStyle::psDot);
    int changes = 0;
    p.OnChange = [&](TObject*) { ++changes; };
    p.Assign(&q);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(p.Color(), gfx::clRed);
    EXPECT_EQ(p.Width(), 3);
    EXPECT_EQ(p.Style(), TPenStyle::psDot);

    TBrush b;
    EXPECT_EQ(b.Color(), gfx::clWhite);
    EXPECT_EQ(b.Style(), TBrushStyle::bsSolid);
    // Setting a colour on a clear brush switches it to solid even when the colour is the one it
    // already has; Assign, in contrast, copies the clear style through.
    b.SetStyle(TBrushStyle::bsClear);
    b.SetColor(gfx::clWhite);
    EXPECT_EQ(b.Style(), TBrushStyle::bsSolid) << "even with the same colour";
    TBrush c;
    c.SetStyle(TBrushStyle::bsClear);
    b.Assign(&c);
    EXPECT_EQ(b.Style(), TBrushStyle::bsClear);
}

namespace {

// A component publishing a font, a pen and a brush, as controls do.
class TPainter : public TComponent {
public:
    using TComponent::TComponent;
    // The accessors return pointers to the members, which RegisterPainter uses as object
    // properties; their names become the prefixes written in the text, such as "Font.Name".
    TFont* Font() { return &FFont; }
    TPen* Pen() { return &FPen; }
    TBrush* Brush() { return &FBrush; }

private:
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
};

void RegisterPainter() {
    RegisterClass<TPainter, TComponent>("TPainter")
        .Object<TFont>("Font", &TPainter::Font)
        .Object<TPen>("Pen", &TPainter::Pen)
        .Object<TBrush>("Brush", &TPainter::Brush);
}

} // namespace

TEST(GraphicsStreaming, FontPenAndBrushStreamAsSubObjects) {
    RegisterPainter();
    TPainter a(nullptr);
    a.Font()->SetName("Segoe UI");
    a.Font()->SetSize(12);
    a.Font()->SetColor(gfx::clHighlight);
    a.Font()->SetStyle({TFontStyle::fsBold, TFontStyle::fsStrikeOut});
    a.Pen()->SetStyle(TPenStyle::psDashDot);
    a.Brush()->SetStyle(TBrushStyle::bsClear);
    // At 96 ppi, 12 pt is stored as height -16. Size is left out because Height already carries
    // it, and values still at their defaults, such as the pen width, are not written.
    std::string text = WriteComponentToText(&a);
    EXPECT_NE(text.find("Font.Name = 'Segoe UI'"), std::string::npos) << text;
    EXPECT_NE(text.find("Font.Height = -16"), std::string::npos) << text;
    EXPECT_NE(text.find("Font.Color = clHighlight"), std::string::npos) << text;
    EXPECT_NE(text.find("Font.Style = [fsBold, fsStrikeOut]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Font.Size"), std::string::npos) << "the height says it";
    EXPECT_EQ(text.find("Pen.Width"), std::string::npos) << "defaults are not written";
    EXPECT_NE(text.find("Pen.Style = psDashDot"), std::string::npos) << text;

    TPainter b(nullptr);
    ReadComponentFromText(text, &b);
    EXPECT_EQ(b.Font()->Desc(), a.Font()->Desc());
    EXPECT_EQ(b.Font()->Color(), gfx::clHighlight);
    EXPECT_EQ(b.Pen()->Style(), TPenStyle::psDashDot);
    EXPECT_EQ(b.Brush()->Style(), TBrushStyle::bsClear);
    // Reading the text back and writing it again must give identical text, so the round trip loses
    // nothing.
    EXPECT_EQ(WriteComponentToText(&b), text);
}

// --- Shapes ---------------------------------------------------------------------------------

TEST(CanvasShapes, FillRectFrameRectAndRectangleCoverTheirPixels) {
    const TColor32 red = gfx::Color32(gfx::clRed), blue = gfx::Color32(gfx::clBlue);
    TImageCanvas c(8, 8);
    c.Canvas.Brush()->SetColor(gfx::clRed);
    // The right and bottom edges are exclusive: {1,2,4,5} fills 3 by 3 = 9 pixels.
    c.Canvas.FillRect({1, 2, 4, 5});
    EXPECT_EQ(InkBounds(c.Image, kBack), gfx::Rect(1, 2, 4, 5));
    EXPECT_EQ(CountNot(c.Image, kBack), 9);
    EXPECT_EQ(c.Image.Pixel(1, 2), red);

    TImageCanvas f(8, 8);
    f.Canvas.Brush()->SetColor(gfx::clRed);
    // FrameRect uses the brush colour. A 4 by 3 frame has 12 pixels, and removing the 2 by 1
    // interior leaves 10.
    f.Canvas.FrameRect({1, 1, 5, 4});
    EXPECT_EQ(InkBounds(f.Image, kBack), gfx::Rect(1, 1, 5, 4));
    EXPECT_EQ(CountNot(f.Image, kBack), 10) << "the 4 by 3 frame without its 2 inner pixels";
    EXPECT_EQ(f.Image.Pixel(2, 2), kBack);

    // Pen outline on X1..X2-1, brush inside.
    TImageCanvas r(8, 8);
    r.Canvas.Pen()->SetColor(gfx::clBlue);
    r.Canvas.Brush()->SetColor(gfx::clRed);
    // The pen draws the outline on columns 1 and 5 and rows 1 and 4, and the brush fills the 3 by
    // 2 inside.
    r.Canvas.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(InkBounds(r.Image, kBack), gfx::Rect(1, 1, 6, 5));
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 6; ++x) {
            bool edge = x == 1 || x == 5 || y == 1 || y == 4;
            EXPECT_EQ(r.Image.Pixel(x, y), edge ? blue : red) << x << "," << y;
        }

    // A clear pen: the fill is one pixel smaller to the right and bottom.
    TImageCanvas n(8, 8);
    n.Canvas.Pen()->SetStyle(TPenStyle::psClear);
    n.Canvas.Brush()->SetColor(gfx::clRed);
    // With the pen clear, the fill covers only x 1..4 and y 1..3.
    n.Canvas.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(InkBounds(n.Image, kBack), gfx::Rect(1, 1, 5, 4));
}

TEST(CanvasShapes, AClearBrushFillsNothing) {
    TImageCanvas c(8, 8);
    c.Canvas.Brush()->SetColor(gfx::clRed);
    c.Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Canvas.FillRect({0, 0, 8, 8});
    c.Canvas.FrameRect({0, 0, 8, 8});
    EXPECT_EQ(CountNot(c.Image, kBack), 0);
    // With a clear brush, only the pen outline of the 5 by 4 rectangle is drawn: 2*5 + 2*4 - 4 =
    // 14 pixels.
    c.Canvas.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(InkBounds(c.Image, kBack), gfx::Rect(1, 1, 6, 5));
    EXPECT_EQ(CountNot(c.Image, kBack), 14) << "the outline only";
}

TEST(CanvasShapes, LinesLeaveOutTheEndPixelAndFollowThePenStyle) {
    TImageCanvas c(30, 4);
    c.Canvas.MoveTo(0, 1);
    // The end point is excluded, so x 0..23 are drawn, and the pen position moves to the end
    // point.
    c.Canvas.LineTo(24, 1);
    EXPECT_EQ(c.Canvas.PenPos(), gfx::Point(24, 1));
    EXPECT_EQ(InkBounds(c.Image, kBack), gfx::Rect(0, 1, 24, 2));

    struct {
        TPenStyle Style;
        const char* Row; // the first 24 pixels: x drawn, . not
    } cases[] = {
        {TPenStyle::psSolid, "xxxxxxxxxxxxxxxxxxxxxxxx"},
        {TPenStyle::psDot, "xxx...xxx...xxx...xxx..."},
        {TPenStyle::psDash, "xxxxxxxxxxxxxxxxxx......"},
        {TPenStyle::psDashDot, "xxxxxxxxx......xxx......"},
        {TPenStyle::psClear, "........................"},
    };
    // From the rows: dot is 3 on and 3 off, dash is 18 on and 6 off, and dash-dot is 9 on, 6 off,
    // 3 on and 6 off.
    for (auto& k : cases) {
        TImageCanvas d(30, 3);
        d.Canvas.Pen()->SetStyle(k.Style);
        d.Canvas.MoveTo(0, 1);
        d.Canvas.LineTo(24, 1);
        std::string row;
        for (int x = 0; x < 24; ++x)
            row += d.Image.Pixel(x, 1) == kBack ? '.' : 'x';
        EXPECT_EQ(row, k.Row) << int(k.Style);
    }

    // The pattern runs on from where the line starts, also outside the image, and a line far
    // longer than the image costs only what shows.
    struct {
        TPoint From, To;
        const char* Row;
    } runs[] = {
        {{-3, 1}, {24, 1}, "...xxx...xxx...xxx...xxx"},
        {{26, 1}, {-1, 1}, "xxx...xxx...xxx...xxx..."},
        {{-(1 << 27) - 3, 1}, {1 << 27, 1}, ".xxx...xxx...xxx...xxx.."},
    };
    // The pattern is counted from the start point, not from the image edge. From -3, pixels -3..-1
    // take the first on run, so x 0..2 are off. Going leftwards from 26, x=0 sits 26 steps in, 26
    // mod 6 = 2, which is on. From -(2^27)-3, x=0 sits (2^27 + 3) mod 6 = 5 steps in, which is
    // off, so that row opens with a single dot.
    for (auto& k : runs) {
        TImageCanvas d(24, 3);
        d.Canvas.Pen()->SetStyle(TPenStyle::psDot);
        d.Canvas.MoveTo(k.From.X, k.From.Y);
        d.Canvas.LineTo(k.To.X, k.To.Y);
        std::string row;
        for (int x = 0; x < 24; ++x)
            row += d.Image.Pixel(x, 1) == kBack ? '.' : 'x';
        EXPECT_EQ(row, k.Row) << k.From.X;
    }

    // A wide pen is solid whatever its style, centred on the line.
    TImageCanvas w(12, 12);
    // A width of 3 overrides the dot style. The segment spreads one pixel each way, including past
    // both ends, which gives x 1..9 by y 4..6: 9 * 3 = 27 pixels.
    w.Canvas.Pen()->SetWidth(3);
    w.Canvas.Pen()->SetStyle(TPenStyle::psDot);
    w.Canvas.MoveTo(2, 5);
    w.Canvas.LineTo(9, 5);
    EXPECT_EQ(InkBounds(w.Image, kBack), gfx::Rect(1, 4, 10, 7));
    EXPECT_EQ(CountNot(w.Image, kBack), 27);
}

TEST(CanvasShapes, FocusRectangleInvertsEveryOtherFramePixelAndTogglesBack) {
    // Partly or wholly outside the image too; a huge one costs only what shows.
    const int huge = 1 << 30;
    // Cases include a one-pixel-wide rectangle, one with its left edge outside the image, and a
    // huge one whose frame lies entirely outside, where frame is 0 and at most one changed pixel
    // passes.
    for (TRect r : {TRect{1, 1, 9, 7}, TRect{2, 3, 3, 8}, TRect{0, 4, 10, 5}, TRect{-5, 2, 5, 8},
                    TRect{-huge, -huge, huge, huge}}) {
        TImageCanvas c(10, 10);
        gfx::TBitmap32 before;
        before.Assign(c.Image);
        c.Canvas.DrawFocusRect(r);
        int changed = 0, frame = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                // A pixel is on the frame when it lies in r and on its first or last row or
                // column; this is computed even for parts outside the image, though only pixels
                // 0..9 are visited.
                bool onFrame = r.Contains({x, y}) &&
                               (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1);
                frame += onFrame;
                TColor32 p = c.Image.Pixel(x, y);
                if (p == before.Pixel(x, y)) continue;
                ++changed;
                EXPECT_TRUE(onFrame) << x << "," << y;
                // XOR with 0x00FFFFFF flips the colour bits and leaves the top byte untouched.
                EXPECT_EQ(p, before.Pixel(x, y) ^ 0x00FFFFFFu) << "inverted, alpha kept";
                // Neighbours along the frame are never both inverted.
                EXPECT_EQ(c.Image.PixelS(x + 1, y), before.PixelS(x + 1, y));
            }
        // Every other frame pixel is inverted: for {1,1,9,7} the frame has 2*8 + 2*6 - 4 = 24
        // pixels, so 12 or 13 change.
        EXPECT_GE(changed, frame / 2);
        EXPECT_LE(changed, frame / 2 + 1);
        // Inversion undoes itself, so drawing the same rectangle again must restore the backdrop.
        c.Canvas.DrawFocusRect(r);
        EXPECT_EQ(CountNot(c.Image, kBack), 0) << "drawn twice, the frame is back";
    }
}

// --- Text -----------------------------------------------------------------------------------

TEST(CanvasText, InkLiesWithinTheExtentAndBoldIsWider) {
    for (int height : {-11, -16, -24}) {
        TImageCanvas c(120, 60);
        c.Canvas.Font()->SetHeight(height);
        c.Canvas.Font()->SetColor(gfx::clWhite);
        // All the measuring calls must agree: the extent equals TextWidth and TextHeight, its
        // height equals tmHeight, and the per-character widths sum to its width.
        TSize ext = c.Canvas.TextExtent("Wg");
        EXPECT_EQ(ext.cx, c.Canvas.TextWidth("Wg"));
        EXPECT_EQ(ext.cy, c.Canvas.TextHeight("Wg"));
        gfx::TTextMetric tm;
        ASSERT_TRUE(c.Canvas.GetTextMetrics(tm));
        EXPECT_EQ(ext.cy, tm.tmHeight);
        std::vector<int> widths = c.Canvas.CharWidths("Wg");
        ASSERT_EQ(widths.size(), 2u);
        EXPECT_EQ(widths[0] + widths[1], ext.cx);

        c.Canvas.TextOut(10, 7, "Wg");
        // TextOut advances the pen position by the text width and leaves y unchanged.
        EXPECT_EQ(c.Canvas.PenPos(), gfx::Point(10 + ext.cx, 7));
        TRect ink = InkBounds(c.Image, kBack);
        ASSERT_FALSE(ink.IsEmpty());
        EXPECT_TRUE(Inside(ink, gfx::Bounds(10, 7, ext.cx, ext.cy)))
            << height << ": ink " << ink.Left << "," << ink.Top << "," << ink.Right << ","
            << ink.Bottom << " extent " << ext.cx << "x" << ext.cy;
        // W reaches the cap height and g descends, so the ink must be taller than half the cell.
        EXPECT_GT(ink.Height(), ext.cy / 2) << "the descender of g and the cap of W";
    }
    TImageCanvas c(10, 10);
    int regular = c.Canvas.TextWidth("Caption text");
    c.Canvas.Font()->SetStyle({TFontStyle::fsBold});
    EXPECT_GT(c.Canvas.TextWidth("Caption text"), regular);
}

TEST(CanvasText, ASolidBrushGivesTextItsCellAsBackgroundAndAClearOneNone) {
    const TColor32 yellow = gfx::Color32(gfx::clYellow);
    TImageCanvas c(80, 30);
    c.Canvas.Brush()->SetColor(gfx::clYellow);
    c.Canvas.TextOut(5, 4, "Hi");
    TSize ext = c.Canvas.TextExtent("Hi");
    // A solid brush paints the whole text cell, so the ink bounds are exactly the cell, including
    // its top-left corner.
    EXPECT_EQ(InkBounds(c.Image, kBack), gfx::Bounds(5, 4, ext.cx, ext.cy));
    EXPECT_EQ(c.Image.Pixel(5, 4), yellow) << "the cell's corner is background";

    TImageCanvas t(80, 30);
    t.Canvas.Brush()->SetColor(gfx::clYellow);
    t.Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    t.Canvas.TextOut(5, 4, "Hi");
    EXPECT_EQ(t.Image.Pixel(5, 4), kBack);
    // With a clear brush, no brush-coloured pixel may appear anywhere, yet the glyphs must still
    // be drawn.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_NE(t.Image.Pixel(x, y), yellow);
    EXPECT_FALSE(InkBounds(t.Image, kBack).IsEmpty());
}

TEST(CanvasText, TextRectClipsToItsRectangle) {
    // Clear brush: ink only inside the rectangle, although the text runs past it.
    TImageCanvas c(200, 40);
    c.Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Canvas.Font()->SetHeight(-16);
    const TRect r{10, 5, 40, 15};
    // The text starts at x 4, left of the rectangle's left edge at 10, so the ink must begin
    // exactly at that edge.
    c.Canvas.TextRect(r, 4, 2, "Wide text that runs on");
    TRect ink = InkBounds(c.Image, kBack);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_TRUE(Inside(ink, r));
    EXPECT_EQ(ink.Left, r.Left) << "text starting left of the rectangle is cut at its edge";

    // Solid brush: the whole rectangle is background.
    TImageCanvas s(60, 30);
    s.Canvas.Brush()->SetColor(gfx::clLime);
    // With a solid brush, the whole rectangle is background, down to its last pixel at (49,19).
    s.Canvas.TextRect({5, 5, 50, 20}, 7, 6, "ab");
    EXPECT_EQ(InkBounds(s.Image, kBack), gfx::Rect(5, 5, 50, 20));
    EXPECT_EQ(s.Image.Pixel(49, 19), gfx::Color32(gfx::clLime));

    // The flags form: measuring and drawing agree, and drawing stays in the rectangle.
    TImageCanvas d(120, 80);
    d.Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    TRect calc{0, 0, 50, 0};
    // The rectangle is 50 wide and 0 high. With tfCalcRect, TextRect returns the wrapped height
    // and stores it in the rectangle's bottom without drawing anything.
    int h = d.Canvas.TextRect(calc, "one two three four five",
                              {TTextFormats::tfWordBreak, TTextFormats::tfCalcRect});
    EXPECT_EQ(h, calc.Height());
    int line = d.Canvas.TextHeight("x");
    // The height must be a whole number of lines, and more than one line, because the words wrap
    // at 50 pixels.
    EXPECT_EQ(h % line, 0);
    EXPECT_GT(h, line) << "wrapped";
    EXPECT_EQ(CountNot(d.Image, kBack), 0) << "measuring draws nothing";
    TRect box{0, 0, 50, 80};
    // Drawing without tfCalcRect in a taller box returns the same height and keeps the ink within
    // the measured rectangle.
    EXPECT_EQ(d.Canvas.TextRect(box, "one two three four five", {TTextFormats::tfWordBreak}), h);
    TRect drawn = InkBounds(d.Image, kBack);
    EXPECT_TRUE(Inside(drawn, {0, 0, 50, h}));
    // DrawText on the canvas reads the same.
    TRect again{0, 0, 50, 80};
    EXPECT_EQ(
        DrawText(d.Canvas, "one two three four five", again, gfx::DT_WORDBREAK | gfx::DT_CALCRECT),
        h);
    // Each format flag maps to the matching DT_ bit.
    EXPECT_EQ(TextFormatFlags({TTextFormats::tfCenter, TTextFormats::tfVerticalCenter,
                               TTextFormats::tfSingleLine, TTextFormats::tfEndEllipsis}),
              gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
}

TEST(CanvasText, TextOnATransparentImageIsTextWithAlpha) {
    // The comment at the construction says the new image is transparent; the canvas over it starts
    // with a clear brush.
    gfx::TBitmap32 img(60, 24); // transparent
    TBitmap32Canvas c(img);
    EXPECT_EQ(c.Brush()->Style(), TBrushStyle::bsClear);
    c.Font()->SetColor(gfx::clRed);
    c.Font()->SetHeight(-16);
    c.TextOut(2, 2, "Wg");
    int solid = 0, partial = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            TColor32 p = img.Pixel(x, y);
            // Zero pixels are untouched. Every other pixel must carry the font colour, with only
            // its alpha varying.
            if (p == 0) continue;
            EXPECT_EQ(p & 0x00FFFFFFu, 0x00FF0000u) << "text colour at " << x << "," << y;
            (gfx::AlphaComponent(p) == 255 ? solid : partial) += 1;
        }
    EXPECT_GT(solid, 0);
    EXPECT_GT(partial, 0) << "antialiased edges carry alpha";
    // No background box is drawn.
    EXPECT_EQ(img.Pixel(1, 1), 0u) << "no background box";
}

// --- Canvas over window DCs -----------------------------------------------------------------

namespace {

class CanvasOnWindow : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::ResetDesktop();
        // The static flag registers the window class only on the first SetUp in the process, while
        // the desktop is reset before every test.
        static bool registered = false;
        if (!registered) {
            win::WNDCLASS wc;
            wc.lpfnWndProc = win::DefWindowProc;
            wc.hbrBackground = win::GetSysColorBrush(win::COLOR_WINDOW);
            wc.lpszClassName = "GraphicsTest";
            win::RegisterClass(wc);
            registered = true;
        }
        // A 100 by 80 popup with a 30 by 25 child at (10,20) in its client area; the child's
        // pixels therefore appear in a capture of the top window offset by (10,20).
        Top = win::CreateWindowEx(0, "GraphicsTest", "", win::WS_POPUP | win::WS_VISIBLE, 50, 40,
                                  100, 80, nullptr, 0, nullptr, nullptr);
        Child = win::CreateWindowEx(0, "GraphicsTest", "", win::WS_CHILD | win::WS_VISIBLE, 10, 20,
                                    30, 25, Top, 0, nullptr, nullptr);
        ASSERT_TRUE(Top && Child);
        // Pending messages are run before any test captures the window.
        win::testing::ProcessMessages();
    }
    void TearDown() override { win::testing::ResetDesktop(); }

    // The top-level window as the screen shows it.
    void Capture(gfx::TBitmap32& b) { win::testing::CaptureWindow(Top, b); }

    win::HWND Top = nullptr, Child = nullptr;
};

} // namespace

TEST_F(CanvasOnWindow, DrawingOnAChildClipsToItAndUsesItsOrigin) {
    gfx::TBitmap32 before;
    Capture(before);
    const TColor32 back = before.Pixel(0, 0);
    win::HDC dc = win::GetDC(Child);
    {
        // The canvas lives in this block, so it is destroyed before ReleaseDC gives the DC back.
        TCanvas c(dc);
        EXPECT_EQ(c.ClipRect(), gfx::Rect(0, 0, 30, 25));
        c.Brush()->SetColor(gfx::clRed);
        // The oversized fill is clipped to the child: the capture shows ink only at {10,20,40,45},
        // the child's place in the top window.
        c.FillRect({-1000, -1000, 1000, 1000});
        c.SetPixels(0, 0, gfx::clBlue);
        EXPECT_EQ(c.Pixels(0, 0), gfx::clBlue);
        // A read outside the clip returns clNone instead of a colour.
        EXPECT_EQ(c.Pixels(30, 0), gfx::clNone) << "outside the clip";
    }
    win::ReleaseDC(Child, dc);
    gfx::TBitmap32 after;
    Capture(after);
    EXPECT_EQ(InkBounds(after, back), gfx::Rect(10, 20, 40, 45));
    EXPECT_EQ(after.Pixel(10, 20), gfx::Color32(gfx::clBlue));
    EXPECT_EQ(after.Pixel(39, 44), gfx::Color32(gfx::clRed));
}

TEST_F(CanvasOnWindow, TheCanvasFollowsTheClipAndOriginSetOnItsDC) {
    gfx::TBitmap32 before;
    Capture(before);
    const TColor32 back = before.Pixel(0, 0);
    win::HDC dc = win::GetDC(Top);
    TCanvas c(dc);
    c.Brush()->SetColor(gfx::clRed);
    // Set on the DC after the canvas was made, as a parent painting for a child does.
    int saved = win::SaveDC(dc);
    // The origin and clip are set on the DC behind the canvas. ClipRect still reports them in
    // logical units, {0,0,6,4}, and the fill lands at device {20,10,26,14}.
    win::SetViewportOrgEx(dc, 20, 10, nullptr);
    win::IntersectClipRect(dc, 0, 0, 6, 4);
    EXPECT_EQ(c.ClipRect(), gfx::Rect(0, 0, 6, 4));
    c.FillRect({-50, -50, 50, 50});
    // Restoring the DC also restores the clip and origin the canvas reports, so the next pixel
    // lands at the window's top-left corner.
    win::RestoreDC(dc, saved);
    EXPECT_EQ(c.ClipRect(), gfx::Rect(0, 0, 100, 80));
    c.SetPixels(0, 0, gfx::clBlue);
    win::ReleaseDC(Top, dc);
    gfx::TBitmap32 after;
    Capture(after);
    EXPECT_EQ(after.Pixel(0, 0), gfx::Color32(gfx::clBlue));
    // The blue pixel is painted over with the backdrop so that InkBounds measures only the clipped
    // fill.
    after.SetPixel(0, 0, back);
    EXPECT_EQ(InkBounds(after, back), gfx::Rect(20, 10, 26, 14));
}

TEST_F(CanvasOnWindow, TextAndLinesStayInsideTheWindowAndTheParentSeesThem) {
    gfx::TBitmap32 before;
    Capture(before);
    const TColor32 back = before.Pixel(0, 0);
    win::HDC dc = win::GetDC(Child);
    {
        TCanvas c(dc);
        c.Font()->SetHeight(-20);
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        // The text starts left of the child and the line runs from -50 to 500 on the child's last
        // row, 24, so the ink spans the child's whole width, 10..40 in the top window.
        c.TextOut(-5, 3, "A long line of text");
        c.MoveTo(-50, 24);
        c.LineTo(500, 24);
    }
    win::ReleaseDC(Child, dc);
    gfx::TBitmap32 after;
    Capture(after);
    TRect ink = InkBounds(after, back);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_TRUE(Inside(ink, {10, 20, 40, 45}));
    EXPECT_EQ(ink.Left, 10);
    EXPECT_EQ(ink.Right, 40);

    // A canvas of the parent reads what the child's canvas drew, at the child's offset.
    win::HDC pdc = win::GetDC(Top);
    TCanvas p(pdc);
    // (10,44) in the parent is (0,24) in the child, where the line was drawn in the default black
    // pen; (9,44) lies just outside the child.
    EXPECT_EQ(p.Pixels(10, 44), gfx::clBlack);
    EXPECT_EQ(p.Pixels(9, 44), gfx::WinColor(back));
    win::ReleaseDC(Top, pdc);
}

// --- Graphics and the platform bitmap -------------------------------------------------------

TEST(Bitmap, NewPixelsAreWhiteAndResizingKeepsWhatRemains) {
    TBitmap b(4, 3);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.ScanLine(y)[x], gfx::clWhite32);
    b.Canvas()->Brush()->SetColor(gfx::clRed);
    b.Canvas()->FillRect({0, 0, 4, 3});
    // Shrinking to 2 rows and widening to 6 columns keeps the red of the surviving 4 by 2 area and
    // makes the new columns white; rows 2 and -1 then throw.
    b.SetSize(6, 2);
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(b.ScanLine(1)[3], gfx::Color32(gfx::clRed));
    EXPECT_EQ(b.ScanLine(1)[4], gfx::clWhite32);
    EXPECT_THROW(b.ScanLine(2), std::out_of_range);
    EXPECT_THROW(b.ScanLine(-1), std::out_of_range);
}

TEST(Bitmap, A24BitBitmapReadsOpaqueAndA32BitOneKeepsAlpha) {
    gfx::TBitmap32 src(2, 1);
    src.SetPixel(0, 0, 0x80336699);
    src.SetPixel(1, 0, 0x00000000);
    struct {
        TPixelFormat Format;
        TColor32 P0, P1;
    } cases[] = {
        {TPixelFormat::pf24bit, 0xFF336699, 0xFF000000},
        {TPixelFormat::pf32bit, 0x80336699, 0x00000000},
    };
    for (auto& k : cases) {
        TBitmap b;
        b.SetPixelFormat(k.Format);
        // A 24-bit bitmap forces alpha to opaque on the way out, even for a fully transparent
        // pixel, while a 32-bit bitmap returns what it was given.
        b.Assign(src);
        gfx::TBitmap32 out;
        b.AssignTo(out);
        ASSERT_EQ(out.Width(), 2);
        EXPECT_EQ(Hex(out.Pixel(0, 0)), Hex(k.P0));
        EXPECT_EQ(Hex(out.Pixel(1, 0)), Hex(k.P1));
        // Raw writes to a 24-bit row still read opaque.
        b.ScanLine(0)[0] = 0x10ABCDEF;
        b.AssignTo(out);
        EXPECT_EQ(gfx::AlphaComponent(out.Pixel(0, 0)),
                  k.Format == TPixelFormat::pf24bit ? 255 : 0x10);
    }
    TBitmap b;
    b.SetPixelFormat(TPixelFormat::pf32bit);
    b.Assign(src);
    // The round trip through 24 bits replaces the transparent pixel's alpha with opaque, and
    // switching back does not restore it.
    b.SetPixelFormat(TPixelFormat::pf24bit);
    b.SetPixelFormat(TPixelFormat::pf32bit);
    EXPECT_EQ(b.ScanLine(0)[1], 0xFF000000u) << "24 bits dropped the alpha for good";
}

TEST(Bitmap, AssignDrawStretchDrawAndTransparentColour) {
    TBitmap a(3, 2);
    a.SetPixelFormat(TPixelFormat::pf32bit);
    a.Canvas()->Brush()->SetColor(gfx::clRed);
    a.Canvas()->FillRect({0, 0, 3, 2});
    // (0,1) is the bottom-left pixel of the 3 by 2 image, which becomes the default transparent
    // colour.
    a.Canvas()->SetPixels(0, 1, gfx::clBlue);
    a.SetTransparent(true);
    TBitmap b;
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.Assign(&a);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.TransparentColor(), gfx::clBlue) << "the bottom-left pixel's by default";
    b.Canvas()->SetPixels(2, 0, gfx::clLime);
    // Drawing on b's canvas fires more changes, while a's pixel stays red, so Assign did not share
    // the pixels.
    EXPECT_GT(changes, 1) << "drawing on the canvas changes the bitmap";
    EXPECT_EQ(a.Canvas()->Pixels(2, 0), gfx::clRed) << "a copy";

    // Transparent: the blue pixel leaves the destination alone.
    TImageCanvas d(8, 8);
    // At offset (2,3), the blue source pixel (0,1) lands on (2,4) and is skipped, and the lime
    // pixel (2,0) lands on (4,3). The bounds still cover the full 3 by 2 area.
    d.Canvas.Draw(2, 3, &b);
    EXPECT_EQ(d.Image.Pixel(2, 4), kBack);
    EXPECT_EQ(d.Image.Pixel(3, 4), gfx::Color32(gfx::clRed));
    EXPECT_EQ(d.Image.Pixel(4, 3), gfx::Color32(gfx::clLime));
    EXPECT_EQ(InkBounds(d.Image, kBack), gfx::Rect(2, 3, 5, 5));

    // Opaque and stretched to twice the size.
    b.SetTransparent(false);
    TImageCanvas s(8, 8);
    // 3 by 2 is stretched into 6 by 4, so each source pixel becomes a 2 by 2 block: blue covers x
    // 1..2, y 3..4, lime covers x 5..6, y 1..2, and red covers x 3..4, y 3..4.
    s.Canvas.StretchDraw({1, 1, 7, 5}, &b);
    EXPECT_EQ(InkBounds(s.Image, kBack), gfx::Rect(1, 1, 7, 5));
    EXPECT_EQ(s.Image.Pixel(1, 4), gfx::Color32(gfx::clBlue));
    EXPECT_EQ(s.Image.Pixel(2, 3), gfx::Color32(gfx::clBlue));
    EXPECT_EQ(s.Image.Pixel(6, 1), gfx::Color32(gfx::clLime));
    EXPECT_EQ(s.Image.Pixel(3, 3), gfx::Color32(gfx::clRed));

    TPen pen;
    EXPECT_THROW(b.Assign(&pen), EConvertError);
}

TEST(Bitmap, CopyRectAndImagesDrawByTheirOwnDrawMode) {
    TImageCanvas src(4, 4, gfx::Color32(gfx::clRed));
    src.Canvas.SetPixels(0, 0, gfx::clBlue);
    TImageCanvas d(10, 10);
    // A 2 by 2 source is copied into a 4 by 4 destination, so the blue corner pixel covers
    // (2,2)..(3,3).
    d.Canvas.CopyRect({2, 2, 6, 6}, src.Canvas, {0, 0, 2, 2});
    EXPECT_EQ(InkBounds(d.Image, kBack), gfx::Rect(2, 2, 6, 6));
    EXPECT_EQ(d.Image.Pixel(3, 3), gfx::Color32(gfx::clBlue));
    EXPECT_EQ(d.Image.Pixel(4, 3), gfx::Color32(gfx::clRed));

    // Within one image, overlapping.
    d.Canvas.CopyRect({3, 3, 7, 7}, d.Canvas, {2, 2, 6, 6});
    EXPECT_EQ(d.Image.Pixel(4, 4), gfx::Color32(gfx::clBlue));
    EXPECT_EQ(d.Image.Pixel(2, 2), gfx::Color32(gfx::clBlue));

    // A destination far larger than what shows costs only what shows.
    const int huge = 1 << 28;
    // Source {1,1,3,3} holds no blue, so the whole visible image must turn red.
    d.Canvas.CopyRect({-huge, -huge, huge, huge}, src.Canvas, {1, 1, 3, 3});
    EXPECT_EQ(CountNot(d.Image, gfx::Color32(gfx::clRed)), 0);
    TBitmap b(2, 2);
    b.Canvas()->SetPixels(1, 1, gfx::clBlue);
    // The image lies just right of and below the huge rectangle's centre, which is its
    // bottom-right quarter, where the 2 by 2 bitmap's blue (1,1) pixel falls.
    d.Canvas.StretchDraw({-huge, -huge, huge, huge}, &b);
    EXPECT_EQ(d.Image.Pixel(0, 0), gfx::Color32(gfx::clBlue)) << "the bottom-right quarter";

    gfx::TBitmap32 half(2, 1);
    half.Clear(0x80FFFFFF);
    half.SetDrawMode(gfx::TDrawMode::dmBlend);
    TImageCanvas e(4, 4, 0xFF000000);
    e.Canvas.Draw(1, 1, half);
    // In blend mode the drawn pixel is exactly what BlendColor32 gives for the same two colours,
    // and pixels outside the 2 by 1 image are untouched.
    EXPECT_EQ(e.Image.Pixel(1, 1), gfx::BlendColor32(0x80FFFFFF, 0xFF000000));
    EXPECT_EQ(e.Image.Pixel(0, 1), 0xFF000000u);

    // A part of an image keeps its place when it reaches past the image.
    gfx::TBitmap32 quad(2, 2);
    quad.Clear(0xFF00FF00);
    quad.SetPixel(1, 1, 0xFF0000FF);
    TImageCanvas g(4, 4);
    // The source part starts at x -1, outside quad, so its column 0 lands at x 2 and not at 1: the
    // ink covers {2,1,4,3}, and quad's (1,1) lands at (3,2).
    g.Canvas.Draw(1, 1, gfx::Rect(-1, 0, 2, 2), quad);
    EXPECT_EQ(InkBounds(g.Image, kBack), gfx::Rect(2, 1, 4, 3));
    EXPECT_EQ(g.Image.Pixel(3, 2), 0xFF0000FFu);
}

TEST(CanvasHandle, CarriesTheCanvasFontAndTextColoursIntoTheDC) {
    gfx::TBitmap32 image(60, 30);
    TBitmap32Canvas canvas(image);
    canvas.Font()->SetHeight(-28);
    canvas.Font()->SetColor(gfx::clRed);
    // Handle must leave the canvas font and colours selected in the DC, so measuring through the
    // DC matches the canvas.
    win::HDC dc = canvas.Handle();
    gfx::TSize viaDC{};
    ASSERT_TRUE(win::GetTextExtentPoint32(dc, "Wg", &viaDC));
    EXPECT_EQ(viaDC.cx, canvas.TextWidth("Wg"));
    EXPECT_EQ(viaDC.cy, canvas.TextHeight("Wg"));
    EXPECT_EQ(win::GetTextColor(dc), gfx::clRed);
    EXPECT_EQ(win::GetBkMode(dc), win::TRANSPARENT) << "the image canvas starts with a clear brush";
    canvas.Brush()->SetColor(gfx::clYellow);
    canvas.Font()->SetHeight(-12);
    // Setting a brush colour makes the brush solid, so the DC turns opaque with that colour, and
    // the new height must be selected again for the widths to match.
    dc = canvas.Handle();
    EXPECT_EQ(win::GetBkMode(dc), win::OPAQUE);
    EXPECT_EQ(win::GetBkColor(dc), gfx::clYellow);
    ASSERT_TRUE(win::GetTextExtentPoint32(dc, "Wg", &viaDC));
    EXPECT_EQ(viaDC.cx, canvas.TextWidth("Wg")) << "a changed font is selected anew";
}
