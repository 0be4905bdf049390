// Fonts, measuring and text drawing. The checks are geometry and relations between calls
// (measure against draw, one flag against another), never glyph pixels of a font version.
#include "platform/gfx/Text.h"
#include "support/TestUtil.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace gfx;
using testing_support::Hex;

#ifdef VADIRO_LSAN_SUPPRESSIONS
// LeakSanitizer reads its defaults here: the suppressions of libraries that keep their
// process-wide caches (LSAN_OPTIONS still overrides).
extern "C" const char* __lsan_default_options() {
    // Adjacent string literals join, so the macro has to expand to a quoted path. The result is a
    // static string, so the pointer handed to the sanitizer stays valid for the whole process.
    return "suppressions=" VADIRO_LSAN_SUPPRESSIONS;
}
#endif

namespace {

// Fully opaque: the top byte is 0xFF. The low 24 bits are the colour, and the drawing tests
// compare those bits on their own, apart from alpha.
constexpr TColor32 kRed = 0xFFFF0000;

// A negative height is the em size in pixels. The default -11 matches 8 points at 96 pixels per
// inch, since MulDiv(8, 96, 72) rounds 10.67 to 11.
TFontDesc Desc(std::string name = "Tahoma", int height = -11) {
    TFontDesc d;
    d.Name = std::move(name);
    d.Height = height;
    return d;
}

// The bounding box of the pixels that differ from `background`; empty when none do.
TRect InkBox(const TBitmap32& bmp, TColor32 background = 0) {
    // Each differing pixel adds its own 1x1 rectangle, so Right and Bottom are exclusive. A single
    // inked pixel at (3,5) gives {3,5,4,6}.
    TRect box;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Pixel(x, y) != background) box = UnionRect(box, {x, y, x + 1, y + 1});
    return box;
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        n += (uint8_t(c) & 0xC0) != 0x80;
    return n;
}

// The bounding box of the pixels where two images of one size differ.
TRect DiffBox(const TBitmap32& a, const TBitmap32& b) {
    // Only the size of `a` is walked, so `b` must be at least as large. Callers pass two bitmaps
    // built with the same dimensions.
    TRect box;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) box = UnionRect(box, {x, y, x + 1, y + 1});
    return box;
}

bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
    // Exact equality of every pixel. The box is only empty when no pixel differs.
    return DiffBox(a, b).IsEmpty();
}

bool FamilyCoversLanguage(const std::string& family, const char* lang) {
    // Asks fontconfig for any installed font that has this family and supports `lang`. Only the
    // family is requested back, since the test needs nothing more than whether the list is
    // non-empty.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // A null config means the current default configuration. The returned set may be null, so it
    // is checked before `nfont` is read or it is destroyed.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    bool found = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pattern);
    return found;
}

// Each test gets its own default font: Tahoma at -11.
class TextTest : public ::testing::Test {
protected:
    TFontRef Font = ResolveFont(Desc());
    // A reference into the font's own metrics. It stays valid only while `Font` holds the font.
    // `Font` is declared first, so it is initialised before this reference binds to it.
    const TTextMetric& Tm = Font->Metrics();
};

} // namespace

// ---- font descriptions and resolution --------------------------------------------------

TEST(FontDesc, SizeAndHeightFollowThePlatformRounding) {
    // MulDiv rounds halves away from zero in both signs, so 1.5 gives 2 and -1.5 gives -2.
    // Division by zero returns -1 rather than failing.
    EXPECT_EQ(MulDiv(8, 96, 72), 11); // 10.67
    EXPECT_EQ(MulDiv(3, 1, 2), 2) << "halves away from zero";
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(5, 7, 0), -1);

    // SetSize stores minus the rounded pixel size. For 10pt at 96: 10*96/72 = 13.33, so the height
    // is -13. Size() rounds back: 13*72/96 = 9.75, giving 10. A negative point size flips the
    // sign: -16pt gives -21.33, which becomes the positive cell height 21.
    struct Case {
        int points, ppi, height;
    } cases[] = {{8, 96, -11}, {9, 96, -12}, {10, 96, -13}, {12, 120, -20}, {-16, 96, 21}};
    for (const Case& c : cases) {
        TFontDesc d;
        d.PixelsPerInch = c.ppi;
        d.SetSize(c.points);
        EXPECT_EQ(d.Height, c.height) << c.points << "pt at " << c.ppi;
        EXPECT_EQ(d.Size(), c.points);
    }
    TFontDesc cell;
    cell.Height = 16;
    // The font is left at its default pixels per inch; only the sign of the result is checked.
    EXPECT_LT(cell.Size(), 0) << "a cell height reads back as a negative size";
}

TEST(FontResolution, PlatformNamesResolveToInstalledFamilies) {
    // The empty name is included, so even a blank description must land on some installed family
    // that covers English.
    for (const char* name : {"Tahoma", "Segoe UI", "MS Sans Serif", "Arial", ""}) {
        std::string family = ResolveFontFamily(name);
        EXPECT_FALSE(family.empty()) << name;
        EXPECT_TRUE(FamilyCoversLanguage(family, "en")) << name << " -> " << family;
    }
    // Chinese family names, including one written in Chinese script, must map to a family that
    // covers simplified Chinese. ResolveFont has to agree with ResolveFontFamily on which family
    // that is.
    for (const char* name : {"Microsoft YaHei", "微软雅黑", "SimSun"}) {
        std::string family = ResolveFontFamily(name);
        EXPECT_TRUE(FamilyCoversLanguage(family, "zh-cn")) << name << " -> " << family;
        EXPECT_EQ(ResolveFont(Desc(name))->Family(), family);
    }
}

TEST(FontResolution, ResolvedFontsAreSharedAndOutliveACacheClear) {
    // Equal descriptions share one resolved font, so the references compare equal as pointers.
    TFontRef a = ResolveFont(Desc());
    EXPECT_EQ(ResolveFont(Desc()), a);
    TFontDesc other = Desc();
    // Only the charset differs, which is enough for a separate font. The height still comes out
    // the same.
    other.Charset = GB2312_CHARSET;
    TFontRef b = ResolveFont(other);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->Metrics().tmCharSet, GB2312_CHARSET) << "the charset is kept as data";
    EXPECT_EQ(b->Metrics().tmHeight, a->Metrics().tmHeight);

    // A measurement taken before the caches are cleared. The held reference `a` must keep
    // measuring the same width afterwards.
    int width = TextWidth(*a, "Kept across a clear");
    ClearFontCaches();
    EXPECT_EQ(TextWidth(*a, "Kept across a clear"), width);
    // After a clear, the same description gives a new font object. The old one lives on only
    // through `a`.
    EXPECT_NE(ResolveFont(Desc()), a) << "a cleared cache resolves anew";
}

TEST(FontMetrics, FollowTheHeightSignRuleAndTheStyle) {
    for (int height : {-8, -11, -13, -16, -24, -40}) {
        TFontRef f = ResolveFont(Desc("Tahoma", height));
        const TTextMetric& tm = f->Metrics();
        SCOPED_TRACE(height);
        // PixelSize is the em size, so a height of -11 gives 11.
        EXPECT_EQ(f->PixelSize(), -height) << "a negative height is the em size";
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // The height is the em size plus the internal leading. With -11, a tmHeight of 13 would
        // mean an internal leading of 2.
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight + height);
        EXPECT_GE(tm.tmInternalLeading, 0);
        EXPECT_GT(tm.tmDescent, 0);
        EXPECT_GE(tm.tmExternalLeading, 0);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        // The average character is narrower than the em, which gives a coarse sanity bound on the
        // metrics.
        EXPECT_LT(tm.tmAveCharWidth, -height);
    }
    // A positive height asks for a cell height, and up to one pixel may be lost to rounding.
    // Asking for 16 accepts a tmHeight of 15 or 16.
    for (int cell : {12, 16, 20, 31}) {
        const TTextMetric& tm = ResolveFont(Desc("Segoe UI", cell))->Metrics();
        EXPECT_LE(tm.tmHeight, cell) << "a positive height is the cell height";
        EXPECT_GE(tm.tmHeight, cell - 1) << cell;
    }
    TFontDesc styled = Desc();
    // All four style flags are set at once. Their metrics must all report the style, and bold must
    // give the FW_BOLD weight.
    styled.Bold = styled.Italic = styled.Underline = styled.StrikeOut = true;
    const TTextMetric& tm = ResolveFont(styled)->Metrics();
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_TRUE(tm.tmItalic && tm.tmUnderlined && tm.tmStruckOut);
    EXPECT_EQ(ResolveFont(Desc())->Metrics().tmWeight, FW_NORMAL);
    TFontDesc zero = Desc("Tahoma", 0);
    // A height of 0 gives 11 pixels, the same as 8 points at 96 per inch in the first test.
    EXPECT_EQ(ResolveFont(zero)->PixelSize(), 11) << "height 0 is the default 8 points";
}

// ---- measuring ---------------------------------------------------------------------------

TEST_F(TextTest, WidthsAddUpAndGrowWithTextAndWeight) {
    // Empty text has no width, but its extent is still one full line tall.
    EXPECT_EQ(TextWidth(*Font, ""), 0);
    EXPECT_EQ(TextExtent(*Font, ""), (TSize{0, Tm.tmHeight}));
    EXPECT_EQ(TextExtent(*Font, "Wg").cy, Tm.tmHeight);
    EXPECT_LT(TextWidth(*Font, "ii"), TextWidth(*Font, "WW"));
    EXPECT_LT(TextWidth(*Font, "File"), TextWidth(*Font, "File menu"));

    for (std::string text : {"Hello, World", "a\tb", "中文 and Latin", "e\u0301te\u0301"}) {
        std::vector<int> widths = CharWidths(*Font, text);
        int sum = 0;
        for (int w : widths)
            sum += w;
        // The per-character widths must add up exactly to the whole width, so no rounding is lost
        // between the two calls.
        EXPECT_EQ(sum, TextWidth(*Font, text)) << text;
        EXPECT_EQ(widths.size(), CodePoints(text)) << "one per code point";
    }
    // The first width of "iW" equals the width of "i" measured alone.
    EXPECT_EQ(CharWidths(*Font, "iW")[0], TextWidth(*Font, "i"));

    TFontDesc bold = Desc();
    bold.Bold = true;
    EXPECT_GT(TextWidth(*ResolveFont(bold), "Bold is wider"), TextWidth(*Font, "Bold is wider"));
}

TEST_F(TextTest, TheInkOfTextLiesWithinItsExtent) {
    // Each font and text pair is drawn at three sizes. "y|fW" reaches above the ascent and below
    // the baseline.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {{"Tahoma", "Wg"},
                 {"Segoe UI", "Wg"},
                 {"Arial", "Wg"},
                 {"Tahoma", "y|fW"},
                 {"Microsoft YaHei", "中文"}};
    for (const Case& c : cases) {
        const char* name = c.name;
        for (int height : {-11, -16, -27}) {
            TFontRef f = ResolveFont(Desc(name, height));
            // Builds a std::string from the single C string of the case.
            for (std::string text : {c.text}) {
                // The 120x80 bitmap with the origin at (20,10) leaves room for the -27 size. The
                // ink can then only be cut off by the extent check itself.
                TBitmap32 bmp(120, 80);
                TTextTarget target(bmp);
                TextOut(target, 20, 10, *f, text);
                TSize extent = TextExtent(*f, text);
                TRect ink = InkBox(bmp);
                SCOPED_TRACE(std::string(name) + " " + std::to_string(height) + " " + text);
                // ASSERT stops the test if nothing was drawn, because an empty box would pass
                // every bound below.
                ASSERT_FALSE(ink.IsEmpty());
                EXPECT_GE(ink.Left, 20);
                EXPECT_LE(ink.Right, 20 + extent.cx);
                EXPECT_GE(ink.Top, 10);
                EXPECT_LE(ink.Bottom, 10 + extent.cy);
            }
        }
    }
}

// ---- drawing -------------------------------------------------------------------------------

TEST_F(TextTest, TextOnATransparentBufferGetsAlphaAndOnOpaquePixelsBlends) {
    TBitmap32 clear(60, 20);
    // Drawn on the fresh bitmap, which the tests treat as transparent black (0).
    TextOut(TTextTarget(clear), 2, 2, *Font, "Wg&M", {kRed});
    int partial = 0, full = 0;
    for (int y = 0; y < clear.Height(); ++y)
        for (int x = 0; x < clear.Width(); ++x) {
            TColor32 c = clear.Pixel(x, y);
            if (c == 0) continue;
            EXPECT_EQ(c & 0xFFFFFF, kRed & 0xFFFFFF) << "text keeps its colour: " << Hex(c);
            (AlphaComponent(c) == 255 ? full : partial)++;
        }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0) << "grayscale antialiasing";

    TBitmap32 white(60, 20);
    white.Clear(clWhite32);
    TextOut(TTextTarget(white), 2, 2, *Font, "Wg&M", {kRed});
    for (int y = 0; y < white.Height(); ++y)
        for (int x = 0; x < white.Width(); ++x) {
            // Drawing onto opaque white must equal merging the transparent rendering over white,
            // pixel by pixel. Text on opaque pixels is just the coverage image composited in.
            TColor32 expected = MergeColor32(clear.Pixel(x, y), clWhite32);
            ASSERT_EQ(white.Pixel(x, y), expected) << x << "," << y;
        }

    TBitmap32 faint(60, 20);
    // An alpha of 100 in the colour must cap every pixel's alpha at 100. The inked area must stay
    // exactly the same as with the opaque colour.
    TextOut(TTextTarget(faint), 2, 2, *Font, "Wg&M", {SetAlpha(kRed, 100)});
    for (int y = 0; y < faint.Height(); ++y)
        for (int x = 0; x < faint.Width(); ++x)
            EXPECT_LE(AlphaComponent(faint.Pixel(x, y)), 100);
    EXPECT_EQ(InkBox(faint), InkBox(clear)) << "the colour's alpha scales the coverage";
}

TEST_F(TextTest, NonAntialiasedQualityGivesWholePixels) {
    TFontDesc d = Desc("Tahoma", -13);
    // Without antialiasing, coverage is all or nothing.
    d.Quality = TFontQuality::fqNonAntialiased;
    TBitmap32 bmp(80, 24);
    TextOut(TTextTarget(bmp), 1, 1, *ResolveFont(d), "Crisp 0.5 Wg");
    int ink = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            uint8_t a = AlphaComponent(bmp.Pixel(x, y));
            // Every pixel, inked or not, must have alpha 0 or 255.
            EXPECT_TRUE(a == 0 || a == 255) << int(a);
            ink += a == 255;
        }
    // A floor of more than 20 full pixels shows that the text was really drawn and not just left
    // empty.
    EXPECT_GT(ink, 20);
}

TEST_F(TextTest, ClippingOriginAndOpaqueBackgroundHold) {
    const std::string text = "Clipped text";
    TBitmap32 reference(100, 30);
    // The unclipped reference at (8,6). Its non-zero pixels say where the ink should land.
    TextOut(TTextTarget(reference), 8, 6, *Font, text);

    // The origin moves the text; the clip keeps every pixel outside it untouched.
    TBitmap32 bmp(100, 30);
    // A distinctive fill makes any touched pixel visible, including pixels that the text would
    // leave transparent.
    bmp.Clear(0x12345678);
    TRect clip{20, 8, 50, 16};
    // The origin {5,4} plus the position (3,2) puts the text at (8,6), where the reference drew
    // it. The clip is in bitmap coordinates, since it is compared directly with x and y.
    TextOut(TTextTarget(bmp, {5, 4}, clip), 3, 2, *Font, text);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            bool inside = clip.Contains({x, y});
            if (!inside)
                ASSERT_EQ(bmp.Pixel(x, y), 0x12345678u) << x << "," << y;
            else if (reference.Pixel(x, y) == 0)
                ASSERT_EQ(bmp.Pixel(x, y), 0x12345678u) << x << "," << y;
            else
                ASSERT_NE(bmp.Pixel(x, y), 0x12345678u) << x << "," << y;
        }

    // A region's rectangles clip as their union.
    TBitmap32 split(100, 30);
    // The two rectangles leave the columns 30 to 59 out of the clip. Those columns must stay 0,
    // and every other pixel must match the reference exactly.
    TextOut(TTextTarget(split, {0, 0}, std::vector<TRect>{{0, 0, 30, 30}, {60, 0, 100, 30}}), 8, 6,
            *Font, text);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(split.Pixel(x, y), (x >= 30 && x < 60) ? 0u : reference.Pixel(x, y));

    TBitmap32 opaque(100, 30);
    // Black text with the opaque flag on and a white background.
    TextOut(TTextTarget(opaque), 8, 6, *Font, text, {clBlack32, true, clWhite32});
    // The opaque background fills the text's cell and nothing else.
    const TRect cell = Bounds(8, 6, TextWidth(*Font, text), Tm.tmHeight);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            TColor32 c = opaque.Pixel(x, y);
            if (cell.Contains({x, y}))
                ASSERT_EQ(AlphaComponent(c), 255) << x << "," << y;
            else
                ASSERT_EQ(c & 0xFFFFFF, 0u) << "at most ink outside the cell: " << Hex(c);
        }
}

// ---- DrawText ------------------------------------------------------------------------------

TEST_F(TextTest, SingleLineAlignmentMatchesTextOutAndReturnsThePlatformHeight) {
    // The box is 100 wide and 40 tall, inside a 120x50 bitmap.
    const std::string text = "Caption";
    // The expected x and y are written in bitmap terms: (120 - w) / 2 equals 10 + (100 - w) / 2,
    // because both numerators have the same parity. The return value is the distance from the box
    // top to the bottom of the text. With h = 13 and DT_VCENTER, y = 37 / 2 = 18 and the result is
    // 18 - 5 + 13 = 26. With DT_BOTTOM it is the full 40.
    const TRect box{10, 5, 110, 45};
    const int w = TextWidth(*Font, text), h = Tm.tmHeight;
    struct Case {
        unsigned flags;
        int x, y, result;
    } cases[] = {
        {DT_SINGLELINE, 10, 5, h},
        {DT_SINGLELINE | DT_CENTER, (120 - w) / 2, 5, h},
        {DT_SINGLELINE | DT_RIGHT, 110 - w, 5, h},
        {DT_SINGLELINE | DT_VCENTER, 10, (50 - h) / 2, (50 - h) / 2 - 5 + h},
        {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 110 - w, 45 - h, 40},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, (120 - w) / 2, (50 - h) / 2, (50 - h) / 2 - 5 + h},
        {DT_VCENTER | DT_BOTTOM, 10, 5, h}, // vertical placement needs a single line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TBitmap32 drawn(120, 50), expected(120, 50);
        TRect r = box;
        // The return value and the pixels are checked together. Each aligned draw must equal
        // TextOut at the computed point.
        EXPECT_EQ(DrawText(TTextTarget(drawn), *Font, text, r, c.flags), c.result);
        EXPECT_EQ(r, box) << "drawing leaves the rectangle";
        TextOut(TTextTarget(expected), c.x, c.y, *Font, text);
        EXPECT_TRUE(SamePixels(drawn, expected));
    }
}

TEST_F(TextTest, CalcRectMeasuresWithoutDrawing) {
    TBitmap32 bmp(50, 50);
    // An empty rectangle at (3,4). DT_CALCRECT grows it right and down from that corner to fit the
    // text.
    TRect r{3, 4, 3, 4};
    EXPECT_EQ(DrawText(TTextTarget(bmp), *Font, "Measure me", r, DT_CALCRECT), Tm.tmHeight);
    EXPECT_EQ(r, Bounds(3, 4, TextWidth(*Font, "Measure me"), Tm.tmHeight));
    EXPECT_TRUE(InkBox(bmp).IsEmpty()) << "DT_CALCRECT draws nothing";

    // Line breaks count without DT_SINGLELINE; the widest line gives the width.
    r = {};
    // "\n", "\r\n" and "\r" each end one line, so "\r\n" does not count twice. This gives four
    // lines, and the width comes from "wide line".
    EXPECT_EQ(CalcTextRect(*Font, "a\nwide line\r\nb\rc", r, 0), 4 * Tm.tmHeight);
    EXPECT_EQ(r, Bounds(0, 0, TextWidth(*Font, "wide line"), 4 * Tm.tmHeight));
    r = {};
    CalcTextRect(*Font, "a\nwide line", r, DT_SINGLELINE);
    EXPECT_EQ(r, Bounds(0, 0, TextWidth(*Font, "a wide line"), Tm.tmHeight))
        << "on a single line a line break is a blank";

    r = {};
    // Empty text has no lines without DT_SINGLELINE. With DT_SINGLELINE it still has one line's
    // height.
    EXPECT_EQ(CalcTextRect(*Font, "", r, 0), 0);
    EXPECT_EQ(r, TRect{}) << "no text, no lines";
    r = {};
    CalcTextRect(*Font, "", r, DT_SINGLELINE);
    EXPECT_EQ(r, Bounds(0, 0, 0, Tm.tmHeight));
}

TEST_F(TextTest, WordBreakWrapsByWholeLinesAtTheRectangleWidth) {
    const std::string words[] = {"Skinning", "makes", "every", "control", "look", "alike"};
    // Two extra pixels let "Skinning makes" just fit on one line, while the next word has to wrap.
    const int width = TextWidth(*Font, "Skinning makes") + 2;
    std::string text;
    int previousLines = 0;
    for (const std::string& word : words) {
        // Grows the text one word at a time. Each added word may add at most one line.
        text += (text.empty() ? "" : " ") + word;
        TRect r{7, 9, 7 + width, 9};
        int height = CalcTextRect(*Font, text, r, DT_WORDBREAK);
        SCOPED_TRACE(text);
        // The return value equals the rectangle's new height, and the top stays where it was.
        EXPECT_EQ(height, r.Height());
        EXPECT_EQ(r.Top, 9);
        EXPECT_EQ(height % Tm.tmHeight, 0) << "whole lines";
        int lines = height / Tm.tmHeight;
        EXPECT_GE(lines, previousLines);
        EXPECT_LE(lines, previousLines + 1);
        EXPECT_LE(r.Width(), width) << "no line is wider than the rectangle";
        previousLines = lines;
    }
    EXPECT_GE(previousLines, 3);

    // What is drawn is the wrapped lines, each where TextOut puts it.
    TBitmap32 drawn(120, 60), expected(120, 60);
    TRect r{4, 2, 4 + width, 60};
    // Two lines come out. Each is right-aligned by its own width, without the blank at the break,
    // to the right edge at 4 + width.
    EXPECT_EQ(
        DrawText(TTextTarget(drawn), *Font, "Skinning makes every", r, DT_WORDBREAK | DT_RIGHT),
        2 * Tm.tmHeight);
    TextOut(TTextTarget(expected), 4 + width - TextWidth(*Font, "Skinning makes"), 2, *Font,
            "Skinning makes");
    TextOut(TTextTarget(expected), 4 + width - TextWidth(*Font, "every"), 2 + Tm.tmHeight, *Font,
            "every");
    EXPECT_TRUE(SamePixels(drawn, expected));

    // Text measured unwrapped fits its own width when wrapped (a button measures its caption,
    // then draws it word-broken into that rectangle).
    for (std::string caption : {"OK", "Save as...", "Two words\nand a second line", "确定 取消"}) {
        TRect measured{};
        const int height = CalcTextRect(*Font, caption, measured, 0);
        TRect wrapped{0, 0, measured.Right, 0};
        EXPECT_EQ(CalcTextRect(*Font, caption, wrapped, DT_WORDBREAK), height) << caption;
        EXPECT_EQ(wrapped, measured) << caption;
    }

    // Chinese text breaks between ideographs.
    TFontRef cjk = ResolveFont(Desc("Microsoft YaHei", -12));
    // Room for four ideographs plus one pixel, so eight ideographs, with no blanks, wrap into two
    // lines.
    TRect c{0, 0, TextWidth(*cjk, "剪切复制") + 1, 0};
    EXPECT_EQ(CalcTextRect(*cjk, "剪切复制粘贴全选", c, DT_WORDBREAK), 2 * cjk->Metrics().tmHeight);
}

TEST_F(TextTest, LongWordsOverflowUnlessTheEditControlBreaksThem) {
    const std::string word = "Unbreakablewordthatislong";
    // A third of the word's width, so no part of the word fits in a line on its own terms.
    const int width = TextWidth(*Font, word) / 3;
    TRect r{0, 0, width, 0};
    // DT_WORDBREAK alone never splits a word. The line stays whole, and the rectangle widens to
    // the full word.
    EXPECT_EQ(CalcTextRect(*Font, word, r, DT_WORDBREAK), Tm.tmHeight);
    EXPECT_EQ(r.Width(), TextWidth(*Font, word));

    r = {0, 0, width, 0};
    // With DT_EDITCONTROL the word is split inside itself. This needs at least three lines, and no
    // line may be wider than the rectangle.
    int height = CalcTextRect(*Font, word, r, DT_WORDBREAK | DT_EDITCONTROL);
    EXPECT_GE(height, 3 * Tm.tmHeight);
    EXPECT_LE(r.Width(), width);

    // The edit control shows no partly visible line: 2.5 lines of room show two.
    TBitmap32 bmp(200, 100);
    // Two and a half lines of room, for example 13 * 5 / 2 = 32 pixels. Only two whole lines of 26
    // pixels fit, so the return is two lines and no ink goes below them.
    TRect box{0, 0, width, Tm.tmHeight * 5 / 2};
    EXPECT_EQ(DrawText(TTextTarget(bmp), *Font, word, box, DT_WORDBREAK | DT_EDITCONTROL),
              2 * Tm.tmHeight);
    EXPECT_LE(InkBox(bmp).Bottom, 2 * Tm.tmHeight);
}

TEST_F(TextTest, EllipsisFitsTheWidth) {
    const std::string text = "A caption far too long for its rectangle";
    const std::string path = "C:\\Program Files\\VaDiro\\Skin\\Default\\background.png";
    // Every ellipsis style is tried at three widths on both a sentence and a backslash path.
    for (unsigned ellipsis : {DT_END_ELLIPSIS, DT_WORD_ELLIPSIS, DT_PATH_ELLIPSIS}) {
        for (int width : {40, 75, 140}) {
            for (const std::string& s : {text, path}) {
                SCOPED_TRACE(std::to_string(ellipsis) + " " + std::to_string(width) + " " + s);
                TRect r{0, 0, width, 20};
                CalcTextRect(*Font, s, r, DT_SINGLELINE | ellipsis);
                EXPECT_LE(r.Width(), width);
                // The lower bound allows at most one wide letter plus the ellipsis to be cut
                // beyond what the width forces.
                EXPECT_GT(r.Width(), width - TextWidth(*Font, "W...")) << "no more cut than needed";

                TBitmap32 bmp(300, 20);
                TRect d{0, 0, width, 20};
                // DT_NOCLIP removes the clipping. The ink must still end within the width, so the
                // truncation itself has to keep the text inside.
                DrawText(TTextTarget(bmp), *Font, s, d, DT_SINGLELINE | DT_NOCLIP | ellipsis);
                EXPECT_LE(InkBox(bmp).Right, width) << "drawn within the width, even unclipped";
            }
        }
    }
    // Text that fits is left alone.
    TRect r{0, 0, 200, 20};
    CalcTextRect(*Font, "Short", r, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(r.Width(), TextWidth(*Font, "Short"));
}

TEST_F(TextTest, PathEllipsisKeepsTheFileName) {
    const std::string path = "C:\\Program Files\\VaDiro\\Skin\\background.png";
    const std::string tail = "\\background.png";
    // Room for the file name plus a few leading characters, so part of the middle must be replaced
    // by the ellipsis.
    const int width = TextWidth(*Font, "C:\\Pro" + tail);
    TBitmap32 drawn(200, 20), expected(200, 20);
    TRect r{0, 0, width, 20};
    DrawText(TTextTarget(drawn), *Font, path, r, DT_SINGLELINE | DT_RIGHT | DT_PATH_ELLIPSIS);
    // The file name is drawn alone, right-aligned at the same edge. Beyond its first two pixels,
    // the two renderings must agree.
    TextOut(TTextTarget(expected), width - TextWidth(*Font, tail), 0, *Font, tail);
    // The file name sits at the right edge exactly as drawn alone (after its first pixels,
    // which may touch the ellipsis).
    TRect diff = DiffBox(drawn, expected);
    EXPECT_LE(diff.Right, width - TextWidth(*Font, tail) + 2);
    EXPECT_FALSE(InkBox(drawn).IsEmpty());
    EXPECT_GE(InkBox(drawn).Left, 0);
}

TEST_F(TextTest, EditControlEndEllipsisMarksHiddenLines) {
    const std::string text = "one two three four five six seven eight nine ten";
    // The box is one "one two three" wide and two lines tall, while the text needs more lines than
    // that.
    const int width = TextWidth(*Font, "one two three");
    TBitmap32 plain(200, 60), marked(200, 60);
    TRect box{0, 0, width, 2 * Tm.tmHeight};
    DrawText(TTextTarget(plain), *Font, text, box, DT_WORDBREAK | DT_EDITCONTROL);
    DrawText(TTextTarget(marked), *Font, text, box,
             DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    TRect diff = DiffBox(plain, marked);
    EXPECT_FALSE(diff.IsEmpty());
    // The first line is identical in both renderings. The ellipsis changes only the last visible
    // line, and it stays within the width.
    EXPECT_GE(diff.Top, Tm.tmHeight) << "only the last shown line changes";
    EXPECT_LE(InkBox(marked).Right, width);
}

TEST_F(TextTest, PrefixUnderlinesTheAccessKey) {
    // "&File" measures as "File".
    TRect r{};
    // The "&" is removed before measuring unless DT_NOPREFIX is set. With DT_NOPREFIX it is
    // measured as an ordinary character.
    CalcTextRect(*Font, "&File", r, DT_SINGLELINE);
    EXPECT_EQ(r.Width(), TextWidth(*Font, "File"));
    r = {};
    CalcTextRect(*Font, "&File", r, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.Width(), TextWidth(*Font, "&File"));

    // It draws as "File" plus an underline below the F only.
    TBitmap32 prefixed(60, 24), plain(60, 24);
    TRect a{2, 2, 60, 24}, b = a;
    DrawText(TTextTarget(prefixed), *Font, "&File", a, DT_SINGLELINE);
    DrawText(TTextTarget(plain), *Font, "File", b, DT_SINGLELINE | DT_NOPREFIX);
    TRect diff = DiffBox(prefixed, plain);
    ASSERT_FALSE(diff.IsEmpty()) << "an underline is drawn";
    // The only difference from plain "File" is the underline. It lies between the baseline (2 +
    // ascent) and the line bottom, and within one pixel of the F's width.
    EXPECT_GE(diff.Top, 2 + Tm.tmAscent) << "below the baseline";
    EXPECT_LE(diff.Bottom, 2 + Tm.tmHeight);
    EXPECT_GE(diff.Left, 2 - 1);
    EXPECT_LE(diff.Right, 2 + CharWidths(*Font, "File")[0] + 1) << "under the F";

    // "&&" is a literal "&"; a "&" at the end disappears.
    TBitmap32 amp(80, 24), ampExpected(80, 24);
    TRect c{0, 0, 80, 24};
    // "&&" gives one "&". The trailing lone "&" has nothing to mark, so it draws nothing.
    DrawText(TTextTarget(amp), *Font, "R&&D&", c, DT_SINGLELINE);
    TextOut(TTextTarget(ampExpected), 0, 0, *Font, "R&D");
    EXPECT_TRUE(SamePixels(amp, ampExpected));
}

TEST_F(TextTest, TabsExpandOnlyWhenAsked) {
    TRect r{};
    CalcTextRect(*Font, "a\tb", r, DT_SINGLELINE);
    // Without DT_EXPANDTABS the tab takes the width of one blank.
    EXPECT_EQ(r.Width(), TextWidth(*Font, "a b")) << "an unexpanded tab is a blank";
    r = {};
    CalcTextRect(*Font, "a\tb", r, DT_SINGLELINE | DT_EXPANDTABS);
    // An expanded tab reaches the stop at eight average character widths. "a" is narrower than
    // that, so "b" starts at 8 * tmAveCharWidth.
    EXPECT_EQ(r.Width(), 8 * Tm.tmAveCharWidth + TextWidth(*Font, "b"));
}

TEST_F(TextTest, DrawTextClipsToItsRectangleUnlessNoClip) {
    const std::string text = "Overflowing caption";
    // A 30x8 box, narrower than the caption and shorter than one line.
    TRect box{10, 4, 40, 12};
    TBitmap32 clipped(100, 30), unclipped(100, 30);
    TRect r = box;
    DrawText(TTextTarget(clipped), *Font, text, r, DT_SINGLELINE);
    r = box;
    DrawText(TTextTarget(unclipped), *Font, text, r, DT_SINGLELINE | DT_NOCLIP);
    TRect ink = InkBox(clipped);
    EXPECT_GE(ink.Left, box.Left);
    EXPECT_GE(ink.Top, box.Top);
    EXPECT_LE(ink.Right, box.Right);
    EXPECT_LE(ink.Bottom, box.Bottom);
    // Unclipped ink runs past the box to the right and below.
    EXPECT_GT(InkBox(unclipped).Right, box.Right);
    EXPECT_GT(InkBox(unclipped).Bottom, box.Bottom);

    // With the target's origin and clip, as a device context passes them.
    TBitmap32 viaOrigin(100, 30), direct(100, 30);
    TRect local{0, 0, 60, 20};
    // Local coordinates with origin {20,6} must give the same pixels as the shifted rectangle
    // drawn directly. The target's clip at x = 25 still applies even with DT_NOCLIP.
    DrawText(TTextTarget(viaOrigin, {20, 6}, TRect{25, 0, 100, 30}), *Font, text, local,
             DT_SINGLELINE | DT_NOCLIP);
    TRect moved{20, 6, 80, 26};
    DrawText(TTextTarget(direct, {0, 0}, TRect{25, 0, 100, 30}), *Font, text, moved,
             DT_SINGLELINE | DT_NOCLIP);
    EXPECT_TRUE(SamePixels(viaOrigin, direct));
    EXPECT_GE(InkBox(viaOrigin).Left, 25);
}

TEST_F(TextTest, MalformedTextIsDrawnNotTrusted) {
    // Byte sequences that are not valid or printable text. The explicit length 3 keeps the
    // embedded NUL, which the C-string constructor would stop at.
    const std::string bad[] = {std::string("\xff\xfe"
                                           "abc"),
                               std::string("ab\xc3"), std::string("a\0b", 3),
                               std::string("\xe2\x80\xa8line\x1b")};
    for (const std::string& s : bad) {
        TBitmap32 bmp(80, 20);
        TRect r{0, 0, 80, 20};
        // Each string is still one line tall, with a positive width and visible ink.
        EXPECT_EQ(DrawText(TTextTarget(bmp), *Font, s, r, DT_SINGLELINE), Tm.tmHeight);
        EXPECT_GT(TextWidth(*Font, s), 0);
        EXPECT_FALSE(InkBox(bmp).IsEmpty());
        // A NUL or a control character is still one character with its own width entry, so
        // "a\r\nb" has four.
        EXPECT_EQ(CharWidths(*Font, std::string("a\0b", 3)).size(), 3u);
        EXPECT_EQ(CharWidths(*Font, "a\r\nb").size(), 4u) << "control characters keep places";
    }
}

TEST(FontLimits, ExtremeSizesFromStreamedFormsStayBounded) {
    struct Case {
        int height, ppi;
    } cases[] = {{INT32_MIN, 96}, {INT32_MAX, 96}, {0, 0}, {0, INT32_MAX}, {-100000, 96}};
    for (const Case& c : cases) {
        TFontDesc d = Desc("Tahoma", c.height);
        d.PixelsPerInch = c.ppi;
        TFontRef f = ResolveFont(d);
        SCOPED_TRACE(c.height);
        // Every case must resolve to a pixel size between 1 and kMaxFontPixels with a positive
        // line height, and it must draw without failing.
        EXPECT_GE(f->PixelSize(), 1);
        EXPECT_LE(f->PixelSize(), kMaxFontPixels);
        EXPECT_GT(f->Metrics().tmHeight, 0);
        TBitmap32 bmp(40, 40);
        TRect r{0, 0, 40, 40};
        DrawText(TTextTarget(bmp), *f, "Wg", r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    TFontRef huge = ResolveFont(Desc("Tahoma", -100000));
    EXPECT_EQ(huge->PixelSize(), kMaxFontPixels);
    // The size is clamped, not scaled down per string. Measuring happens at kMaxFontPixels itself,
    // so two glyphs exceed it.
    EXPECT_GT(TextWidth(*huge, "Wg"), kMaxFontPixels) << "measured at the largest size";
}

TEST_F(TextTest, FontStylesDrawTheirLines) {
    TFontDesc underlined = Desc("Tahoma", -16), struck = underlined, plain = underlined;
    underlined.Underline = true;
    struck.StrikeOut = true;
    TFontRef p = ResolveFont(plain);
    const int ascent = p->Metrics().tmAscent;
    // Counts the rows where more than half of the pixels are inked. Such rows come from horizontal
    // lines, not from glyph stems.
    auto rowsWithInk = [](const TBitmap32& bmp, int y0, int y1) {
        int rows = 0;
        for (int y = y0; y < y1; ++y) {
            int n = 0;
            for (int x = 0; x < bmp.Width(); ++x)
                n += bmp.Pixel(x, y) != 0;
            rows += n > bmp.Width() / 2;
        }
        return rows;
    };
    // "n" has no descender and no full-width row, so plain text has no such rows below the
    // baseline. A struck-out line adds one above the baseline.
    const std::string text = "nnnnnnnn";
    const int w = TextWidth(*p, text);
    TBitmap32 a(w, 24), u(w, 24), s(w, 24);
    TextOut(TTextTarget(a), 0, 0, *p, text);
    TextOut(TTextTarget(u), 0, 0, *ResolveFont(underlined), text);
    TextOut(TTextTarget(s), 0, 0, *ResolveFont(struck), text);
    // Underlining does not change the measured width.
    EXPECT_EQ(TextWidth(*ResolveFont(underlined), text), w);
    // A line runs across below the baseline, or through the middle of the letters.
    EXPECT_EQ(rowsWithInk(a, ascent, 24), 0);
    EXPECT_GT(rowsWithInk(u, ascent, 24), 0);
    EXPECT_GT(rowsWithInk(s, 0, ascent), rowsWithInk(a, 0, ascent));
}

// Each font lays out all its lines in one layout, one line after another. Whatever that layout
// held before (another line, underlined access keys, tab stops), a line must come out exactly
// as the first line drawn with a newly resolved font does; lines measured earlier and drawn
// after others took the layout too; and a caption in another font is laid out in that font.
TEST(SharedLayout, LinesDrawAsWithAFreshFont) {
    // Builds one description per font, with all four style flags and the quality set explicitly.
    const auto desc = [](const char* name, int height, bool bold, bool italic, bool underline,
                         bool strike, TFontQuality quality) {
        TFontDesc d = Desc(name, height);
        d.Bold = bold;
        d.Italic = italic;
        d.Underline = underline;
        d.StrikeOut = strike;
        d.Quality = quality;
        return d;
    };
    const TFontQuality aa = TFontQuality::fqDefault, mono = TFontQuality::fqNonAntialiased;
    const TFontDesc fonts[] = {
        desc("Tahoma", -11, false, false, false, false, aa),
        desc("Tahoma", -16, true, false, false, false, aa),
        desc("Tahoma", -13, false, true, true, false, aa),
        desc("Courier New", -13, false, false, false, true, aa),
        desc("Tahoma", -12, false, false, false, false, mono),
    };
    constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // Each case names an index into `fonts`, a caption and DrawText flags. Together they cover
    // prefixes, tabs, wrapping, ellipses and non-antialiased output.
    const struct {
        size_t Font;
        const char* Text;
        unsigned Flags;
    } kCases[] = {
        {0, "Caption 0042", kCentred},
        {0, "&File && ffi", kCentred},
        {0, "Caption 0042", kCentred | DT_NOPREFIX},
        {0, "a\tb\tc", DT_EXPANDTABS},
        {0, "a\tb\tc", DT_SINGLELINE},
        {1, "Caption 0042", kCentred},
        {1, "wrapped words of a long caption", DT_WORDBREAK},
        {2, "Italic &underlined", kCentred},
        {2, "Italic underlined", kCentred | DT_NOPREFIX},
        {3, "Struck\ttab", DT_EXPANDTABS},
        {3, "C:\\folder\\file name.txt", DT_PATH_ELLIPSIS | DT_SINGLELINE},
        {4, "Whole pixels", kCentred},
        {4, "an end ellipsis cuts this", DT_END_ELLIPSIS | DT_SINGLELINE},
    };
    constexpr int kW = 120, kH = 60;
    // A fresh, untouched bitmap is used for every draw, so the bitmaps differ only in what
    // DrawText put there.
    const auto draw = [&](const TResolvedFont& font, size_t i) {
        auto bmp = std::make_unique<TBitmap32>(kW, kH);
        TRect r{2, 2, kW - 2, kH - 2};
        DrawText(TTextTarget(*bmp), font, kCases[i].Text, r, kCases[i].Flags);
        return bmp;
    };

    std::vector<std::unique_ptr<TBitmap32>> fresh;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        // Clearing before each reference makes every reference the first line a newly resolved
        // font lays out.
        ClearFontCaches();
        fresh.push_back(draw(*ResolveFont(fonts[kCases[i].Font]), i));
        // Stops if a reference is blank, because comparing empty images would prove nothing.
        ASSERT_FALSE(InkBox(*fresh.back()).IsEmpty()) << kCases[i].Text;
    }

    ClearFontCaches();
    // Holding these references keeps the fonts alive across the clears below, so their shared
    // layout carries state from one line to the next.
    std::vector<TFontRef> resolved;
    for (const TFontDesc& d : fonts)
        resolved.push_back(ResolveFont(d));
    const auto check = [&](size_t i, const char* how) {
        const auto bmp = draw(*resolved[kCases[i].Font], i);
        const TRect d = DiffBox(*bmp, *fresh[i]);
        EXPECT_TRUE(d.IsEmpty()) << how << ": \"" << kCases[i].Text << "\" differs in " << d.Left
                                 << "," << d.Top << " - " << d.Right << "," << d.Bottom;
    };
    // Forwards and backwards, every line laid out anew after the one before.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < std::size(kCases); ++k) {
            // In the backward pass, each case follows the case after it instead of the one before.
            // Every case is then drawn after two different predecessors.
            const size_t i = pass == 0 ? k : std::size(kCases) - 1 - k;
            ClearFontCaches(); // the laid-out lines go, the fonts held stay
            check(i, pass == 0 ? "forwards" : "backwards");
        }
    // Measured first, drawn after every other line of its font was measured.
    ClearFontCaches(); // the laid-out lines go, the fonts held stay
    // Measures every caption first. The check that follows then draws only the cases whose flags
    // are exactly kCentred or that include DT_NOPREFIX.
    for (const auto& c : kCases)
        TextWidth(*resolved[c.Font], c.Text);
    for (size_t i = 0; i < std::size(kCases); ++i)
        if (kCases[i].Flags == kCentred || (kCases[i].Flags & DT_NOPREFIX)) check(i, "measured");
    // From the cache.
    for (size_t i = 0; i < std::size(kCases); ++i)
        check(i, "again");
}
