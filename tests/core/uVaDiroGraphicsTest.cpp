#include "core/uVaDiroGraphics.h"
#include "platform/vcl/Streaming.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace gfx;
using namespace vadiro;
using testing_support::Hex;

namespace {

constexpr TColor32 kBlue = 0xFF0000FF;
constexpr TColor32 kWhite = 0xFFFFFFFF;

struct DrawSettings {
    TKvSVGPathColors Colors{TKvSVGPathColor::pcFill, TKvSVGPathColor::pcStroke};
    uint8_t Alpha = 255;
    int StrokeWidth = 1;
};

// A fresh 64 x 64 image (transparent, blend combine mode) with `path` drawn on it.
void Draw(TBitmap32& b, const std::string& path, const DrawSettings& s = {}) {
    if (b.Empty()) b.SetSize(64, 64);
    TKvSVGPathRenderer r(b);
    r.SetColors(s.Colors);
    r.SetAlpha(s.Alpha);
    r.SetStrokeWidth(s.StrokeWidth);
    r.SetPath(path);
}

std::vector<TColor32> Pixels(const TBitmap32& b) {
    return std::vector<TColor32>(b.Bits(), b.Bits() + size_t(b.Width()) * size_t(b.Height()));
}

int Drawn(const TBitmap32& b) {
    int n = 0;
    for (TColor32 c : Pixels(b))
        n += c != 0;
    return n;
}

const DrawSettings kFillOnly{{TKvSVGPathColor::pcFill}};
const DrawSettings kStrokeOnly{{TKvSVGPathColor::pcStroke}, 255, 2};

} // namespace

// ---------------------------------------------------------------------------------------------
// Brushes and pens

TEST(KvBrush, DefaultsAndChangeNotification) {
    TKvBrush brush;
    TKvPen pen;
    EXPECT_EQ(brush.Color(), 9134950);
    EXPECT_TRUE(brush.Visible());
    EXPECT_EQ(pen.Color(), 9134950);
    EXPECT_TRUE(pen.Visible());
    EXPECT_EQ(pen.Width(), 1);
    EXPECT_EQ(pen.Style(), TKvPenStyle::psSolid);

    std::vector<vcl::TObject*> senders;
    pen.OnChanged = [&](vcl::TObject* sender) { senders.push_back(sender); };
    // Each setter: once with the value it holds (silent), once with a new one (announced).
    pen.SetColor(9134950);
    pen.SetVisible(true);
    pen.SetWidth(1);
    pen.SetStyle(TKvPenStyle::psSolid);
    EXPECT_TRUE(senders.empty());
    pen.SetColor(clRed);
    pen.SetVisible(false);
    pen.SetWidth(3);
    pen.SetStyle(TKvPenStyle::psDash);
    EXPECT_EQ(senders, std::vector<vcl::TObject*>(4, &pen));
    EXPECT_EQ(pen.Color(), clRed);
    EXPECT_FALSE(pen.Visible());
    EXPECT_EQ(pen.Width(), 3);
    EXPECT_EQ(pen.Style(), TKvPenStyle::psDash);
}

TEST(KvBrush, AssignCopiesWhatBothKindsHaveThroughTheSetters) {
    TKvPen source;
    source.SetColor(clLime);
    source.SetVisible(false);
    source.SetWidth(5);
    source.SetStyle(TKvPenStyle::psDot);
    TKvBrush plain;
    plain.SetColor(clYellow);

    struct Case {
        const char* name;
        bool targetIsPen;
        const TKvBrush& from;
        int events, width;
        TKvPenStyle style;
        TColor color;
    } cases[] = {
        {"pen from pen", true, source, 4, 5, TKvPenStyle::psDot, clLime},
        {"pen from brush", true, plain, 1, 1, TKvPenStyle::psSolid, clYellow},
        {"brush from pen", false, source, 2, 0, TKvPenStyle::psSolid, clLime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKvPen pen;
        TKvBrush brush;
        TKvBrush& target = c.targetIsPen ? static_cast<TKvBrush&>(pen) : brush;
        int events = 0;
        target.OnChanged = [&](vcl::TObject*) { ++events; };
        target.Assign(&c.from);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(target.Color(), c.color);
        EXPECT_EQ(target.Visible(), c.from.Visible());
        if (c.targetIsPen) {
            EXPECT_EQ(pen.Width(), c.width);
            EXPECT_EQ(pen.Style(), c.style);
        }
        // Assigning again changes nothing and announces nothing.
        target.Assign(&c.from);
        EXPECT_EQ(events, c.events);
    }
    TKvBrush brush;
    vcl::TStringList other;
    EXPECT_THROW(brush.Assign(&other), vcl::EConvertError) << "only brushes copy into brushes";
}

TEST(KvBrush, PensStreamTheirSettings) {
    // A component holding a pen, written and read back through the text form.
    struct THolder : vcl::TComponent {
        explicit THolder(vcl::TComponent* owner) : vcl::TComponent(owner) {}
        TKvPen* Pen() { return &FPen; }
        TKvPen FPen;
    };
    RegisterVaDiroGraphicsClasses();
    vcl::RegisterClass<THolder, vcl::TComponent>("TKvPenHolder")
        .Object<TKvPen>("Pen", &THolder::Pen);
    THolder a(nullptr);
    a.SetName("Holder");
    a.Pen()->SetColor(clLime);
    a.Pen()->SetWidth(3);
    const std::string text = vcl::WriteComponentToText(&a);
    EXPECT_NE(text.find("Pen.Color = clLime"), std::string::npos) << text;
    EXPECT_NE(text.find("Pen.Visible = True"), std::string::npos) << "no declared default";
    EXPECT_NE(text.find("Pen.Width = 3"), std::string::npos) << text;
    EXPECT_EQ(text.find("Pen.Style"), std::string::npos) << "psSolid is the default";
    THolder b(nullptr);
    vcl::ReadComponentFromText(text, &b);
    EXPECT_EQ(b.Pen()->Color(), clLime);
    EXPECT_EQ(b.Pen()->Width(), 3);
}

TEST(KvBrush, AHandlerMayReplaceItselfWhileItRuns) {
    TKvBrush brush;
    std::string seen;
    const std::string word = "changed, and a text long enough to live on the heap";
    brush.OnChanged = [&brush, &seen, word](vcl::TObject*) {
        brush.OnChanged = nullptr; // destroys the stored handler, not the running one
        seen = word;
    };
    brush.SetVisible(false);
    EXPECT_EQ(seen, word);
    EXPECT_FALSE(brush.OnChanged);
}

TEST(KvStrokeBrush, FillsOnlyTheClosedFiguresAndAnnouncesChanges) {
    TKvStrokeBrush brush;
    EXPECT_EQ(brush.FillColor(), clWhite32);
    EXPECT_EQ(brush.FillMode(), TFillRule::frEvenOdd);
    EXPECT_EQ(brush.StrokeWidth(), 1.0f);
    int events = 0;
    brush.OnChanged = [&](TKvStrokeBrush* sender) {
        EXPECT_EQ(sender, &brush);
        ++events;
    };
    brush.SetStrokeWidth(1.0f);
    brush.SetFillColor(clWhite32);
    EXPECT_EQ(events, 0);
    brush.SetStrokeWidth(12.5f);
    brush.SetFillColor(clRed32);
    brush.SetFillMode(TFillRule::frNonZero);
    EXPECT_EQ(events, 3);

    // A closed square, then an unclosed one; the width takes no part.
    TVectorPath set;
    set.MoveTo({2, 2});
    set.LineTo({10, 2});
    set.LineTo({10, 10});
    set.LineTo({2, 10});
    set.ClosePath();
    set.MoveTo({20, 2});
    set.LineTo({28, 2});
    set.LineTo({28, 10});
    set.LineTo({20, 10});
    TBitmap32 b(32, 12);
    brush.DrawFigureSet(b, set);
    EXPECT_EQ(Hex(b.Pixel(5, 5)), Hex(clRed32));
    EXPECT_EQ(Hex(b.Pixel(11, 5)), Hex(0)); // no 12.5-pixel outline
    EXPECT_EQ(Hex(b.Pixel(24, 5)), Hex(0));
}

// ---------------------------------------------------------------------------------------------
// The renderer's settings

TEST(KvSVGPathRenderer, DefaultsAndSettersThatOnlyStore) {
    TBitmap32 b(8, 8);
    int changes = 0;
    b.OnChange = [&](TBitmap32*) { ++changes; };
    TKvSVGPathRenderer r(b);
    EXPECT_EQ(r.FillColor(), 16777215);
    EXPECT_EQ(r.StrokeWidth(), 1);
    EXPECT_EQ(r.StrokeColor(), 16711680);
    EXPECT_EQ(r.Alpha(), 255);
    EXPECT_EQ(r.Path(), "");
    EXPECT_EQ(r.Colors(), (TKvSVGPathColors{TKvSVGPathColor::pcFill, TKvSVGPathColor::pcStroke}));
    r.SetFillColor(clRed);
    r.SetStrokeColor(clLime);
    r.SetStrokeWidth(3);
    r.SetAlpha(7);
    r.SetColors({TKvSVGPathColor::pcStroke});
    r.SetPath(""); // the text it holds: nothing happens
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Drawn(b), 0);
}

TEST(KvSVGPathRenderer, SettingTheSamePathAgainDrawsNothingButRefreshDrawsAgain) {
    // A half-transparent fill shows every extra drawing.
    const DrawSettings half{{TKvSVGPathColor::pcFill}, 128};
    TBitmap32 b(20, 20);
    int changes = 0;
    b.OnChange = [&](TBitmap32*) { ++changes; };
    TKvSVGPathRenderer r(b);
    r.SetColors(half.Colors);
    r.SetAlpha(half.Alpha);
    r.SetPath("M 0 0 H 20 V 20 H 0 Z");
    EXPECT_EQ(Hex(b.Pixel(10, 10)), Hex(0x80FFFFFF));
    EXPECT_EQ(changes, 1);
    r.SetPath("M 0 0 H 20 V 20 H 0 Z");
    EXPECT_EQ(Hex(b.Pixel(10, 10)), Hex(0x80FFFFFF));
    EXPECT_EQ(changes, 1);
    // Refresh draws once more, with one fill: the first Refresh's brushes are not kept.
    r.Refresh();
    EXPECT_EQ(Hex(b.Pixel(10, 10)), Hex(0xC0FFFFFF));
    // It takes the settings as they are now.
    r.SetColors({});
    r.Refresh();
    EXPECT_EQ(Hex(b.Pixel(10, 10)), Hex(0xC0FFFFFF));
    // RenderPath alone draws with the brushes of the last Refresh.
    r.SetColors(half.Colors);
    r.Refresh();
    r.RenderPath("M 0 0 H 5 V 5 H 0 Z");
    EXPECT_EQ(Hex(b.Pixel(2, 2)), Hex(MergeColor32(0x80FFFFFF, b.Pixel(10, 10))));
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST(KvSVGPathRenderer, TriangleFilledWhiteWithABlueOutline) {
    TBitmap32 b;
    Draw(b, "M 10 10 L 50 10 L 50 50 Z");
    EXPECT_EQ(Hex(b.Pixel(40, 20)), Hex(kWhite)); // inside
    EXPECT_EQ(Hex(b.Pixel(20, 40)), Hex(0));      // outside, below the closing edge
    EXPECT_EQ(Hex(b.Pixel(30, 5)), Hex(0));
    // The one-pixel outline lies half on row 9 and half on row 10, over the fill (how much
    // of a pixel counts as half is the rasteriser's business: within 1/15).
    // On transparent pixels the coverage shows as alpha with the colour kept; over the white
    // fill as the mix of the two colours, opaque.
    auto partlyBlue = [](TColor32 c, TColor32 under) {
        const int cover = under ? 255 - RedComponent(c) : AlphaComponent(c);
        const bool colour = under ? BlueComponent(c) == 255 && AlphaComponent(c) == 255
                                  : (c & 0xFFFFFF) == 0x0000FF;
        return RedComponent(c) == GreenComponent(c) && std::abs(cover - 128) <= 10 && colour;
    };
    EXPECT_TRUE(partlyBlue(b.Pixel(30, 9), 0)) << Hex(b.Pixel(30, 9));
    EXPECT_TRUE(partlyBlue(b.Pixel(30, 10), kWhite)) << Hex(b.Pixel(30, 10));
    EXPECT_TRUE(partlyBlue(b.Pixel(50, 30), 0)) << Hex(b.Pixel(50, 30));
    EXPECT_TRUE(partlyBlue(b.Pixel(49, 30), kWhite)) << Hex(b.Pixel(49, 30));
}

TEST(KvSVGPathRenderer, ColorsChooseFillAndStroke) {
    struct Case {
        TKvSVGPathColors colors;
        TColor32 inside, edge;
    } cases[] = {
        {{TKvSVGPathColor::pcFill, TKvSVGPathColor::pcStroke}, kWhite, kBlue},
        {{TKvSVGPathColor::pcFill}, kWhite, 0},
        {{TKvSVGPathColor::pcStroke}, 0, kBlue},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        TBitmap32 b;
        Draw(b, "M 10 10 H 50 V 50 H 10 Z", {c.colors, 255, 2});
        EXPECT_EQ(Hex(b.Pixel(30, 30)), Hex(c.inside));
        EXPECT_EQ(Hex(b.Pixel(30, 9)), Hex(c.edge));
    }
}

TEST(KvSVGPathRenderer, NumbersAfterAMoveDrawLines) {
    TBitmap32 b;
    Draw(b, "M 10 10 50 10 50 50", kStrokeOnly);
    for (TPoint p : {TPoint{30, 9}, TPoint{30, 10}, TPoint{49, 30}, TPoint{50, 30}})
        EXPECT_EQ(Hex(b.Pixel(p.X, p.Y)), Hex(kBlue)) << p.X << "," << p.Y;
    EXPECT_EQ(Hex(b.Pixel(30, 30)), Hex(0));    // open: no closing edge
    EXPECT_EQ(Hex(b.Pixel(50, 9)), Hex(kBlue)); // mitred corner, not bevelled
    EXPECT_EQ(Hex(b.Pixel(8, 10)), Hex(0));     // flat end at the start
    // The open figure is still filled as if closed.
    TBitmap32 f;
    Draw(f, "M 10 10 50 10 50 50", kFillOnly);
    EXPECT_EQ(Hex(f.Pixel(45, 20)), Hex(kWhite));
    EXPECT_EQ(Hex(f.Pixel(20, 45)), Hex(0));
}

TEST(KvSVGPathRenderer, RelativePathsReachTheSamePointsAsTheirAbsoluteTwins) {
    struct Case {
        const char* absolute;
        const char* relative;
    } cases[] = {
        {"M 10 10 50 10 50 50", "m 10 10 40 0 0 40"},
        {"M 10 10 H 50 V 50 Z", "m 10 10 h 40 v 40 z"},
        {"M 10 10 C 20 0 40 0 50 10 S 60 40 50 50", "m 10 10 c 10 -10 30 -10 40 0 s 10 30 0 40"},
        {"M 10 30 Q 20 10 30 30 T 50 30", "m 10 30 q 10 -20 20 0 t 20 0"},
        {"M 10 30 A 20 15 30 0 1 50 30 L 30 55 Z", "m 10 30 a 20 15 30 0 1 40 0 l -20 25 z"},
        // After a close the current point is the figure's start.
        {"M 10 10 L 50 10 L 50 50 Z M 20 40 L 30 40 L 30 50 Z",
         "m 10 10 l 40 0 l 0 40 z m 10 30 l 10 0 l 0 10 z"},
        {"M 10 10 L 50 10 Z L 10 50", "M 10 10 l 40 0 z l 0 40"},
    };
    for (const Case& c : cases) {
        TBitmap32 a, r;
        Draw(a, c.absolute, {{TKvSVGPathColor::pcFill, TKvSVGPathColor::pcStroke}, 200, 2});
        Draw(r, c.relative, {{TKvSVGPathColor::pcFill, TKvSVGPathColor::pcStroke}, 200, 2});
        EXPECT_GT(Drawn(a), 100) << c.absolute;
        EXPECT_EQ(Pixels(a), Pixels(r)) << c.absolute << " | " << c.relative;
    }
}

TEST(KvSVGPathRenderer, SmoothCurvesReflectThePreviousControlPointOfTheirKind) {
    struct Case {
        const char* smooth;
        const char* spelledOut;
    } cases[] = {
        {"M 10 30 C 10 10 30 10 30 30 S 50 50 50 30",
         "M 10 30 C 10 10 30 10 30 30 C 30 50 50 50 50 30"},
        {"M 10 30 Q 20 10 30 30 T 50 30 T 60 50",
         "M 10 30 Q 20 10 30 30 Q 40 50 50 30 Q 60 10 60 50"},
        // With no curve of its kind before, the first control point is the current point.
        {"M 10 10 S 30 10 30 30", "M 10 10 C 10 10 30 10 30 30"},
        {"M 10 30 Q 20 10 30 30 L 40 30 T 50 30", "M 10 30 Q 20 10 30 30 L 40 30 Q 40 30 50 30"},
        {"M 10 30 C 10 10 30 10 30 30 T 50 30", "M 10 30 C 10 10 30 10 30 30 Q 30 30 50 30"},
    };
    for (const Case& c : cases) {
        TBitmap32 a, b;
        Draw(a, c.smooth, kStrokeOnly);
        Draw(b, c.spelledOut, kStrokeOnly);
        EXPECT_EQ(Pixels(a), Pixels(b)) << c.smooth;
    }
}

TEST(KvSVGPathRenderer, ArcsFollowTheirFlagsAndRadii) {
    struct Case {
        const char* path;
        std::vector<TPoint> filled, empty;
    } cases[] = {
        // Half circles about (30, 30): the sweep flag picks the side.
        {"M 10 30 A 20 20 0 0 1 50 30", {{30, 13}}, {{30, 45}}},
        {"M 10 30 A 20 20 0 0 0 50 30", {{30, 45}}, {{30, 13}}},
        // From (30, 10) to (10, 30): three quarters about (30, 30), or one about (10, 10).
        {"M 30 10 A 20 20 0 1 1 10 30", {{45, 30}, {30, 45}, {22, 22}}, {{12, 12}}},
        {"M 30 10 A 20 20 0 0 1 10 30", {{22, 22}}, {{45, 30}, {30, 45}}},
        // Radii too small grow until the arc fits: the half circle again.
        {"M 10 30 A 1 1 0 0 1 50 30", {{30, 13}}, {{30, 45}}},
        // A zero radius is a straight line; an arc to where it starts adds nothing.
        {"M 10 30 A 0 5 0 0 1 50 30 L 30 50 Z", {{30, 35}}, {{30, 25}}},
        {"M 10 30 A 5 5 0 0 1 10 30 L 50 30 L 30 50 Z", {{30, 35}}, {{30, 25}}},
    };
    for (const Case& c : cases) {
        TBitmap32 b;
        Draw(b, c.path, kFillOnly);
        for (TPoint p : c.filled)
            EXPECT_EQ(Hex(b.Pixel(p.X, p.Y)), Hex(kWhite)) << c.path << " @" << p.X << "," << p.Y;
        for (TPoint p : c.empty)
            EXPECT_EQ(Hex(b.Pixel(p.X, p.Y)), Hex(0)) << c.path << " @" << p.X << "," << p.Y;
    }
    // The relative end point is taken from the point before the arc.
    TBitmap32 a, r;
    Draw(a, "M 10 30 A 20 20 0 0 1 50 30 L 50 50", kStrokeOnly);
    Draw(r, "M 10 30 a 20 20 0 0 1 40 0 l 0 20", kStrokeOnly);
    EXPECT_EQ(Pixels(a), Pixels(r));
}

TEST(KvSVGPathRenderer, EachMoveStartsAFigureSetFilledOnItsOwn) {
    const char* nested = "M 0 0 L 20 0 L 20 20 L 0 20 Z M 5 5 L 15 5 L 15 15 L 5 15 Z";
    // One figure set whose outline runs round the inner square too: even-odd makes a hole.
    const char* holed = "M 0 0 L 20 0 L 20 20 L 0 20 L 0 0 L 5 5 L 15 5 L 15 15 L 5 15 L 5 5 Z";
    struct Case {
        const char* path;
        uint8_t alpha;
        TColor32 inner, ring;
    } cases[] = {
        {nested, 255, kWhite, kWhite},
        {holed, 255, 0, kWhite},
        // Half-transparent: the inner square is composited twice, the ring once.
        {nested, 128, 0xC0FFFFFF, 0x80FFFFFF},
    };
    for (const Case& c : cases) {
        TBitmap32 b;
        Draw(b, c.path, {{TKvSVGPathColor::pcFill}, c.alpha});
        EXPECT_EQ(Hex(b.Pixel(10, 10)), Hex(c.inner)) << c.path;
        EXPECT_EQ(Hex(b.Pixel(2, 10)), Hex(c.ring)) << c.path;
    }
}

TEST(KvSVGPathRenderer, HalfTransparentFillUnderAnOpaqueStroke) {
    // A square with a stroke 2 wide on its edges (rows 9 and 10 on top), filled at alpha 128,
    // onto transparent and opaque images in both combine modes: the fill composites over what
    // is there (half transparent on a transparent image), the stroke covers its pixels with
    // exactly its colour.
    struct Case {
        TCombineMode mode;
        TColor32 background, inside;
    } cases[] = {
        {TCombineMode::cmBlend, 0x00000000, 0x80FFFFFF},
        {TCombineMode::cmMerge, 0x00000000, 0x80FFFFFF},
        {TCombineMode::cmBlend, 0xFF000000, 0xFF808080},
        {TCombineMode::cmMerge, 0xFF000000, 0xFF808080},
    };
    for (const Case& c : cases) {
        TBitmap32 b(64, 64);
        b.Clear(c.background);
        b.SetCombineMode(c.mode);
        Draw(b, "M 10 10 H 50 V 50 H 10 Z",
             {{TKvSVGPathColor::pcFill, TKvSVGPathColor::pcStroke}, 128, 2});
        SCOPED_TRACE(Hex(c.background) + (c.mode == TCombineMode::cmMerge ? " merge" : " blend"));
        EXPECT_EQ(Hex(b.Pixel(30, 30)), Hex(c.inside));
        EXPECT_EQ(Hex(b.Pixel(11, 30)), Hex(c.inside));
        for (TPoint p :
             {TPoint{30, 9}, TPoint{30, 10}, TPoint{9, 9}, TPoint{50, 50}, TPoint{10, 30}})
            EXPECT_EQ(Hex(b.Pixel(p.X, p.Y)), Hex(kBlue)) << p.X << "," << p.Y;
        EXPECT_EQ(Hex(b.Pixel(30, 8)), Hex(c.background));
    }
}

// ---------------------------------------------------------------------------------------------
// Path data that cannot be read

TEST(KvSVGPathRenderer, BadPathDataRaisesTheRightError) {
    enum Kind { Path, Convert };
    struct Case {
        const char* path;
        Kind kind;
        const char* message;
    } cases[] = {
        {"X 10 10", Path, "Unknown first command (X)"},
        {"  10 10", Path, "Unknown first command (1)"},
        {"M 10", Path, "No Data"},
        {"M", Path, "No Data"},
        {"M 10 10 L", Path, "No Data"},
        {"M 10 10, 20 20", Path, "Unknown command (,)"},
        {"M 10 10 L 20 20 K", Path, "Unknown command (K)"},
        {"M 10 10 L 20 20 \xC3\xA9", Path, "Unknown command (\xC3\xA9)"},
        // Numbers after a close would repeat it without reading anything.
        {"M 10 10 L 20 20 Z 30 30", Path, "Unknown command (3)"},
        {"M 10 10 L 20 20 z-1", Path, "Unknown command (-)"},
        // The arc's flags are single characters: the text may end at either.
        {"M 0 0 A 5 5 0", Path, "No Data"},
        {"M 0 0 A 5 5 0 1", Path, "No Data"},
        {"M 0 0 A 5 5 0 1 1", Path, "No Data"},
        {"M 0 0 A 5 5 0 11", Path, "No Data"},
        {"M 1e 2", Convert, "'1e' is not a valid floating point value"},
        {"M - 2", Convert, "'-' is not a valid floating point value"},
        {"M 10 10 L ,5 5", Convert, "'' is not a valid floating point value"},
        {"M 10 10 L 20 .", Convert, "'' is not a valid floating point value"},
        {"M 1e999 2", Convert, "'1e999' is not a valid floating point value"},
        {"M 10 10 L 5 5 A 1 1 x 1 1 3 3", Convert, "'' is not a valid floating point value"},
    };
    auto check = [](const Case& c, auto&& render) {
        try {
            render();
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const EKvPathError& e) {
            EXPECT_EQ(c.kind, Path) << c.path;
            EXPECT_STREQ(e.what(), c.message) << c.path;
        } catch (const EConvertError& e) {
            EXPECT_EQ(c.kind, Convert) << c.path;
            EXPECT_STREQ(e.what(), c.message) << c.path;
        }
    };
    for (const Case& c : cases) {
        TBitmap32 b(16, 16);
        TKvSVGPathRenderer r(b);
        check(c, [&] { r.SetPath(c.path); });
        EXPECT_EQ(r.Path(), c.path);
        // The text in a buffer of exactly its size: reading a character past it is caught.
        const size_t n = std::strlen(c.path);
        std::unique_ptr<char[]> exact(new char[n]);
        std::memcpy(exact.get(), c.path, n);
        check(c, [&] { r.RenderPath(std::string_view(exact.get(), n)); });
    }
}

TEST(KvSVGPathRenderer, WhatTheTextAllowsBesideTheErrors) {
    // Each row draws the same square as "M 10 10 L 50 10 L 50 50 L 10 50 Z".
    const char* spellings[] = {
        "M 10,10 L 50,10 L 50 , 50 L 10,\t50 Z",
        " \t\r\nM10 10L50 10L50 50L10 50Z",
        "M +10 1e1 L 50.0 10 L 5e+1 50.00 L 100e-1 500E-1 z",
        "M10 10 L50 10 50 50 10 50Z",
    };
    TBitmap32 expected;
    Draw(expected, "M 10 10 L 50 10 L 50 50 L 10 50 Z");
    for (const char* s : spellings) {
        TBitmap32 b;
        Draw(b, s);
        EXPECT_EQ(Pixels(b), Pixels(expected)) << s;
    }
    // Empty or blank text draws nothing and raises nothing.
    for (const char* s : {"", " \t\r\n "}) {
        TBitmap32 b(8, 8);
        TKvSVGPathRenderer r(b);
        r.Refresh();
        r.RenderPath(s);
        EXPECT_EQ(Drawn(b), 0);
    }
}

TEST(KvSVGPathRenderer, FigureSetsEndedBeforeAnErrorStayDrawn) {
    TBitmap32 b(64, 64);
    int changes = 0;
    b.OnChange = [&](TBitmap32*) { ++changes; };
    TKvSVGPathRenderer r(b);
    EXPECT_THROW(r.SetPath("M 10 10 L 50 10 L 50 50 Z M 0 55 L 60 55 L 60 62 Z M 5 5 L"),
                 EKvPathError);
    EXPECT_EQ(Hex(b.Pixel(40, 20)), Hex(kWhite)); // the first set
    EXPECT_EQ(Hex(b.Pixel(55, 57)), Hex(kWhite)); // the second, ended by the third move
    EXPECT_EQ(changes, 1);
    // The figure set being read when the error comes is not drawn, even when the failing
    // operands are those of the move that would have ended it.
    for (const char* s :
         {"M 10 10 L 50 10 L 50 50 Z L 10 50 L 5", "M 10 10 L 50 10 L 50 50 Z M 5"}) {
        TBitmap32 c(64, 64);
        TKvSVGPathRenderer rc(c);
        EXPECT_THROW(rc.SetPath(s), EKvPathError);
        EXPECT_EQ(Drawn(c), 0) << s;
    }
}

TEST(KvSVGPathRenderer, HugeTextsAndExtremeCoordinates) {
    // A long text: one figure set of 100000 lines, and 20000 small figure sets. Both ask for
    // more points than one path may have: they end with the error, the figure sets ended within
    // the budget drawn.
    std::string lines = "M 0 0";
    for (int i = 0; i < 50000; ++i)
        lines += " L 1 1 L 63 63";
    std::string sets;
    for (int i = 0; i < 20000; ++i)
        sets += "M 1 1 L 2 2 ";
    TBitmap32 one, many;
    EXPECT_THROW(Draw(one, lines), EKvPathError);
    EXPECT_EQ(Drawn(one), 0) << "its one figure set never ended";
    EXPECT_THROW(Draw(many, sets), EKvPathError);
    EXPECT_GT(Drawn(many), 0);

    // Coordinates far beyond the image: the triangle's edge still runs through its diagonal.
    TBitmap32 t;
    Draw(t, "M -1e300 -1e300 L 1e300 1e300 L 1e300 -1e300 Z", kFillOnly);
    EXPECT_EQ(Hex(t.Pixel(40, 20)), Hex(kWhite));
    EXPECT_EQ(Hex(t.Pixel(20, 40)), Hex(0));

    // Whatever these draw, they end, and they raise nothing.
    const char* extreme[] = {
        "M 0 0 C 1e38 -1e38 -1e38 1e38 10 10 S 1e300 1e300 5 5",
        "M 0 0 A 1e300 1e300 0 1 1 10 10",
        "M 0 0 A 1e-300 1e-300 1e300 1 1 10 10",
        "M 0 0 A 1e300 1 45 0 0 1e300 -1e300",
        "m 3e38 3e38 l 3e38 3e38 l -3e38 0 z m -1e308 -1e308 l 1e308 1e308",
        "M 0 0 q 1e300 1e300 1e300 0 t 1e300 0 t -1e300 0",
        "M 0.000000000000000000000000000000000000000000001 5 L 5 5",
    };
    for (const char* s : extreme) {
        TBitmap32 b;
        EXPECT_NO_THROW(Draw(b, s)) << s;
    }
    TBitmap32 wide;
    EXPECT_NO_THROW(Draw(wide, "M 10 10 L 50 50", {{TKvSVGPathColor::pcStroke}, 255, INT_MAX}));
    EXPECT_EQ(Hex(wide.Pixel(0, 63)), Hex(kBlue));
}

// ---------------------------------------------------------------------------------------------
// The cost of a path

namespace {

// A zig-zag over the whole image, every line crossing the others: what makes a rasteriser
// slowest. `lines` lines after the move.
std::string ZigZag(int lines) {
    // The pattern repeats after 64 lines.
    std::string period;
    for (int i = 1; i <= 64; ++i)
        period += " L " + std::to_string(i * 7 % 64) + " " + std::to_string(i % 2 ? 64 : 0);
    std::string text = "M 0 0";
    text.reserve(text.size() + period.size() / 64 * size_t(lines + 64));
    for (int i = 0; i < lines / 64; ++i)
        text += period;
    for (int i = lines / 64 * 64 + 1; i <= lines; ++i)
        text += " L " + std::to_string(i * 7 % 64) + " " + std::to_string(i % 2 ? 64 : 0);
    return text;
}

// `count` cubic curves swinging across the image and back, each flattened into many lines.
std::string Curves(int count) {
    std::string text = "M 2 2";
    text.reserve(text.size() + 18 * size_t(count));
    for (int i = 0; i < count; ++i)
        text += i % 2 ? " C 62 2 2 62 2 2" : " C 2 62 62 2 62 62";
    return text;
}

} // namespace

TEST(KvSVGPathRenderer, APathMakesNoMorePointsThanTheBudget) {
    const size_t budget = TKvSVGPathRenderer::kMaxPathPoints;
    struct Case {
        const char* what;
        std::string text;
        bool fits;
    } cases[] = {
        {"a zig-zag of 2.8 MB", ZigZag(400000), false},
        {"100000 curves", Curves(100000), false},
        {"the move and budget - 1 lines", ZigZag(int(budget) - 1), true},
        {"one line more", ZigZag(int(budget)), false},
        {"many figure sets, one point too many together",
         [&] {
             std::string t;
             for (size_t i = 0; i < budget / 2; ++i)
                 t += "M 1 1 L 2 2 ";
             return t + "M 3 3";
         }(),
         false},
    };
    for (const auto& c : cases) {
        TBitmap32 b(64, 64);
        TKvSVGPathRenderer r(b);
        r.Refresh();
        if (c.fits) {
            EXPECT_NO_THROW(r.RenderPath(c.text)) << c.what;
            EXPECT_EQ(r.PointCount(), budget) << c.what;
            EXPECT_GT(Drawn(b), 0) << c.what;
            continue;
        }
        try {
            r.RenderPath(c.text);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EKvPathError& e) {
            EXPECT_STREQ(
                e.what(),
                ("Path too complex (more than " + std::to_string(budget) + " points)").c_str())
                << c.what;
        }
        EXPECT_LE(r.PointCount(), budget) << c.what;
        EXPECT_GT(r.PointCount(), budget - 128) << c.what << ": read up to the budget";
    }
}

TEST(KvSVGPathRenderer, CurvesBeyondTheImageCostOnePointAndChangeNothingOnIt) {
    // A triangle over the image's upper right half, closed by a big curve whose every control
    // point lies above the image (and the stroke's reach around it).
    const std::string outside = "M -100 -100 L 200 200 L 200 -100 C 100 -400 0 -400 -100 -100 Z";
    // The same figure with the curve drawn as its chord.
    const std::string chord = "M -100 -100 L 200 200 L 200 -100 L -100 -100 Z";
    for (const DrawSettings& s : {DrawSettings{}, kFillOnly, kStrokeOnly}) {
        TBitmap32 a, b;
        Draw(a, outside, s);
        Draw(b, chord, s);
        EXPECT_EQ(Pixels(a), Pixels(b));
        EXPECT_GT(Drawn(a), 100);
    }
    TBitmap32 image(64, 64);
    TKvSVGPathRenderer r(image);
    r.Refresh();
    r.RenderPath(outside);
    EXPECT_EQ(r.PointCount(), 4u);
    // A curve that reaches into the image is flattened finely.
    r.RenderPath("M 200 -100 C 100 -400 0 400 -100 -100");
    EXPECT_GT(r.PointCount(), 20u);
}
