/*
 * Tests for TVaDiroResManager, the store that resolves image identifiers to TVaDiroImage objects.
 * They cover the "@DPI" suffix helpers, lookup in the main list, scaled variants built on demand,
 * files loaded into the run-time list, the OnGetImage hook, grayscale with backup and restore, and
 * reload or refresh from the data module. The Store fixture gives each test a fresh manager bound
 * to its own list. ScaleTo switches the process-wide high-DPI flag and the screen's pixels per
 * inch. TearDown resets those globals and the default module stream, because later tests and the
 * process-wide store read them.
 */
#include "resources/uVaDiroResManager.h"

#include "core/uGR32_Png.h"
#include "core/uVaDiroIntf.h"
#include "platform/gfx/JpegImage.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"
#include "support/PngBuilder.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace vadiro;
using gfx::TColor32;
using testing_support::Hex;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Colours are ARGB with alpha in the top byte. kBlue has alpha 0x80, so the grayscale tests can
// check that alpha comes through unchanged.
constexpr TColor32 kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0x800000FF;

// Builds a w by h image filled with one colour. It uses dmBlend unless told otherwise, so the
// tests can check that a scaled or loaded copy keeps the draw mode.
std::shared_ptr<TVaDiroImage> Solid(int w, int h, TColor32 c,
                                    gfx::TDrawMode mode = gfx::TDrawMode::dmBlend) {
    auto b = std::make_shared<TVaDiroImage>(w, h);
    b->Clear(c);
    b->SetDrawMode(mode);
    return b;
}

// Three pixels of different colours in a row; gray of them is distinct from each.
std::shared_ptr<TVaDiroImage> Colourful() {
    auto b = std::make_shared<TVaDiroImage>();
    testing_support::FillPixels(*b, {{kRed, kGreen, kBlue}});
    b->SetDrawMode(gfx::TDrawMode::dmBlend);
    return b;
}

// Saves with the second argument true, which the file tests treat as writing alpha. ASSERT_TRUE
// inside a void helper only leaves this helper; the calling test goes on running after a failed
// save.
void WritePng(const fs::path& path, const TBitmap32& b) {
    ASSERT_TRUE(SaveBitmap32ToPNG(b, true, 0, path));
}

// A store of its own over a list of its own, at 96 dpi, outside high-DPI mode.
class Store : public ::testing::Test {
protected:
    // The manager is pointed at a list that belongs to this fixture, so AddRes and IndexOfRes act
    // on List and Item(i) can inspect the results directly.
    void SetUp() override {
        List = std::make_unique<TVaDiroImageList>(nullptr);
        S = std::make_unique<TVaDiroResManager>();
        S->SetImageList(List.get());
    }
    // S goes before List because the store was handed List's pointer. FreeVaDiroResDM and the
    // built-in stream undo tests that made a module from their own stored form. Without this
    // reset, a later test, including the process-wide store, would see that form.
    void TearDown() override {
        gActiveHighDPI = false;
        vcl::Screen->SetPixelsPerInch(96);
        S.reset();
        List.reset();
        FreeVaDiroResDM();
        SetDefaultResDMStream(BuiltInResDMStream());
    }
    // A scale only takes effect when gActiveHighDPI is set. Setting the pixels per inch alone
    // leaves lookups at 100 %, as one test checks.
    void ScaleTo(int ppi) {
        gActiveHighDPI = true;
        vcl::Screen->SetPixelsPerInch(ppi);
    }
    int Count() const { return List->Count(); }
    // Index i is the item's position in the main list, so tests can compare a returned pointer
    // with the image an item owns.
    TVaDiroBitmapItem* Item(int i) const { return List->Bitmaps()->Items(i); }

    std::unique_ptr<TVaDiroImageList> List;
    std::unique_ptr<TVaDiroResManager> S;
};

// --- Scale suffixes ---

TEST(ScaleSuffix, SuffixFunctionsFollowTheFirstUpperCaseMarker) {
    // id is the input. text is the suffix the helpers find, trimmed is the identifier without it,
    // and scale is the level parsed from it.
    struct Case {
        std::string id, text, trimmed;
        TKvResDPIScale scale;
    } cases[] = {
        {"VaDiroButton", "", "VaDiroButton", TKvResDPIScale::ds100},
        {"VaDiroButton@DPI150", "@DPI150", "VaDiroButton", TKvResDPIScale::ds150},
        {"VaDiroButton@DPI200", "@DPI200", "VaDiroButton", TKvResDPIScale::ds200},
        {"VaDiroButton@DPI300x", "@DPI300", "VaDiroButton", TKvResDPIScale::ds300},
        {"a@DPI150@DPI300", "@DPI150", "a", TKvResDPIScale::ds150},
        {"VaDiroButton@dpi150", "", "VaDiroButton@dpi150", TKvResDPIScale::ds100},
        {"VaDiroButton@DPI100", "@DPI100", "VaDiroButton", TKvResDPIScale::ds100},
        {"VaDiroButton@DPI125", "@DPI125", "VaDiroButton", TKvResDPIScale::ds100},
        {"x@DPI", "@DPI", "x", TKvResDPIScale::ds100},
    };
    // Each case shows that only the first upper-case "@DPI" counts. Trailing characters after the
    // digits are dropped from the text ("@DPI300x" gives "@DPI300"). A suffix with no recognised
    // number ("@DPI125", "@DPI") is still cut off but maps to ds100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetDPIScaleTextFromResID(c.id), c.text);
        EXPECT_EQ(TrimDPIScaleText(c.id), c.trimmed);
        EXPECT_EQ(GetDPIScaleFromResID(c.id), c.scale);
    }
    // ds100 has no suffix, so IncludeDPIScaleText with ds100 strips the old suffix and adds
    // nothing, leaving "b".
    EXPECT_EQ(KvResDPIScaleToText(TKvResDPIScale::ds100), "");
    EXPECT_EQ(IncludeDPIScaleText("b@DPI300", TKvResDPIScale::ds150), "b@DPI150");
    EXPECT_EQ(IncludeDPIScaleText("b@DPI300", TKvResDPIScale::ds100), "b");
    EXPECT_EQ(TextToKvResDPIScale("@dpi200"), TKvResDPIScale::ds100);
}

// The cases pin the levels: 1.0 stays ds100, 1.25 up to 1.99 give ds150, 1.995 and 2.0 give ds200,
// and 2.995 and above give ds300, with nothing beyond ds300.
TEST(ScaleSuffix, LevelOfAScreenScale) {
    struct Case {
        double scale;
        TKvResDPIScale level;
    } cases[] = {{0.5, TKvResDPIScale::ds100},  {1.0, TKvResDPIScale::ds100},
                 {1.25, TKvResDPIScale::ds150}, {1.75, TKvResDPIScale::ds150},
                 {1.99, TKvResDPIScale::ds150}, {1.995, TKvResDPIScale::ds200},
                 {2.0, TKvResDPIScale::ds200},  {2.995, TKvResDPIScale::ds300},
                 {4.0, TKvResDPIScale::ds300}};
    for (const auto& c : cases)
        EXPECT_EQ(KvResDPIScaleForScale(c.scale), c.level) << c.scale;
}

TEST(ScaleSuffix, SmallHelpers) {
    TBitmap32 b(3, 2);
    // The expected size is a fixed 54 plus six 4-byte pixels (3 by 2), and a null image counts as
    // zero bytes.
    EXPECT_EQ(GetVaDiroImageBytes(&b), 54 + 24);
    EXPECT_EQ(GetVaDiroImageBytes(nullptr), 0);
    // Each double is truncated toward zero: 1.9 gives 1, -1.9 gives -1, 2.5 gives 2 and -0.5 gives
    // 0.
    EXPECT_EQ(FloatRectToRect({1.9, -1.9, 2.5, -0.5}), (gfx::TRect{1, -1, 2, 0}));
}

// Rectangles may come from a form file: every double gives a defined int (UBSan checks the
// conversion), truncated toward zero within range and held at the nearest end beyond it.
TEST(ScaleSuffix, FloatRectToRectSaturatesOutOfRangeValues) {
    // Values just past the int range saturate (2147483647.9 and 2147483648.0 both give kMax,
    // -2147483648.9 gives kMin). Infinities are held at the ends and NaN of either sign gives 0.
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int expected;
    } cases[] = {
        {2147483647.0, kMax},
        {2147483647.9, kMax},
        {2147483648.0, kMax},
        {1e300, kMax},
        {inf, kMax},
        {-2147483648.0, kMin},
        {-2147483648.9, kMin},
        {-2147483649.0, kMin},
        {-1e300, kMin},
        {-inf, kMin},
        {nan, 0},
        {-nan, 0},
        {-0.9, 0},
        {2147483646.5, 2147483646},
    };
    // Each value goes through all four fields in turn, so every field is checked for the same
    // saturation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatRectToRect({c.value, 0, 0, 0}).Left, c.expected);
        EXPECT_EQ(FloatRectToRect({0, c.value, 0, 0}).Top, c.expected);
        EXPECT_EQ(FloatRectToRect({0, 0, c.value, 0}).Right, c.expected);
        EXPECT_EQ(FloatRectToRect({0, 0, 0, c.value}).Bottom, c.expected);
    }
}

// --- Lookup ---

TEST_F(Store, LookupIsCaseAndBlankInsensitiveAndReturnsTheSameObject) {
    // With an empty description, the item is the first in the list, so Item(0) holds the image the
    // lookup must hand back.
    S->AddRes(*Solid(2, 2, kRed), "VaDiroButton", "");
    TVaDiroImage* img = S->GetImageByName("VaDiroButton", true);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img, Item(0)->Bitmap());
    // Case and surrounding blanks (spaces, tab, newline) are ignored. A longer name such as
    // "VaDiroButtons" does not match by prefix.
    for (const char* asked : {"vadirobutton", "  VADIROBUTTON\t", "\nVaDiroButton "})
        EXPECT_EQ(S->GetImageByName(asked, true), img) << asked;
    EXPECT_EQ(S->GetImageByName("VaDiroButtons", true), nullptr);
    // GetImageRefByName shares the very object the plain lookup returns, even with UseDPIImage
    // false at 100 %.
    EXPECT_EQ(S->GetImageRefByName("vadirobutton", false).get(), img);
}

TEST_F(Store, LowerCaseMarkerIsNotAScaleVariant) {
    // 144 ppi is 1.5, so a real variant would be ds150. The lower-case marker is simply part of an
    // unknown identifier.
    ScaleTo(144);
    S->AddRes(*Solid(10, 10, kRed), "VaDiroButton", "");
    TVaDiroImage* img = S->GetImageByName("VaDiroButton@dpi150", true);
    EXPECT_EQ(img, nullptr) << "no item of that identifier, and no variant is made from it";
    // The count stays 1, which proves no scaled copy was made from the base "VaDiroButton".
    EXPECT_EQ(Count(), 1);
}

TEST_F(Store, DuplicateAddIsAppendedButTheFirstItemKeepsWinning) {
    // AddRes does not reject a second item whose trimmed, case-folded identifier matches an
    // existing one. It appends it and returns the new index 1.
    S->AddRes(*Solid(1, 1, kRed), "Dup", "first");
    EXPECT_EQ(S->AddRes(*Solid(1, 1, kGreen), " dup ", "second"), 1);
    EXPECT_EQ(Count(), 2);
    // Lookup returns the first match, so the red item wins until Delete removes it and the green
    // one at index 1 becomes the first match.
    EXPECT_EQ(S->IndexOfRes("DUP"), 0);
    EXPECT_EQ(S->GetImageByName("Dup", true)->Pixel(0, 0), kRed);
    S->Delete("dup");
    EXPECT_EQ(S->GetImageByName("Dup", true)->Pixel(0, 0), kGreen);
}

TEST_F(Store, EmptyIdentifierGivesNoneWithoutAskingTheHook) {
    int calls = 0;
    // The hook counts its calls. Here it leaves the image untouched, so any call would show up in
    // calls without changing results.
    S->OnGetImage = [&](vcl::TObject*, const std::string&, std::shared_ptr<TVaDiroImage>&) {
        ++calls;
    };
    S->AddRes(*Solid(1, 1, kRed), "", "an item without identifier");
    // Blank-only identifiers trim to empty. They never match the item stored without an identifier
    // and never reach the hook.
    for (const char* asked : {"", "   ", "\t\r\n"})
        EXPECT_EQ(S->GetImageByName(asked, true), nullptr);
    EXPECT_EQ(calls, 0);
}

TEST_F(Store, HookSeesTheUntrimmedIdentifierAndMaySupplyAnImageThatStaysAlive) {
    S->AddRes(*Solid(1, 1, kRed), "Known", "");
    std::vector<std::pair<std::string, bool>> seen;
    // The hook is called after the store's own lookup, with the image found so far (or null). It
    // may overwrite that image. The sender is the store itself.
    S->OnGetImage = [&](vcl::TObject* sender, const std::string& id,
                        std::shared_ptr<TVaDiroImage>& image) {
        EXPECT_EQ(sender, S.get());
        seen.emplace_back(id, image != nullptr);
        // Only a miss is filled in, so "Known" keeps its list image while "Unknown" gets a fresh
        // green one with no other owner.
        if (!image) image = Solid(1, 1, kGreen);
    };
    TVaDiroImage* known = S->GetImageByName(" known ", true);
    TVaDiroImage* made = S->GetImageByName("Unknown", true);
    ASSERT_EQ(seen.size(), 2u);
    // The hook receives the identifier exactly as asked, blanks included, although the store
    // matched " known " after trimming.
    EXPECT_EQ(seen[0], (std::pair<std::string, bool>{" known ", true}));
    EXPECT_EQ(seen[1], (std::pair<std::string, bool>{"Unknown", false}));
    EXPECT_EQ(known, Item(0)->Bitmap());
    ASSERT_NE(made, nullptr);
    // The hook's own image is kept by the store for callers that hold the plain pointer.
    EXPECT_EQ(made->Pixel(0, 0), kGreen);
}

// A hook may hand back one image of its own for many identifiers and many times; it lives as
// long as any identifier still names it.
TEST_F(Store, HookImageHandedOutUnderSeveralIdentifiersLivesWhileOneNamesIt) {
    // The weak pointer lets the test see when the last shared owner of the hook's image goes away,
    // without keeping it alive itself.
    std::weak_ptr<TVaDiroImage> watch;
    S->OnGetImage = [&](vcl::TObject*, const std::string& id,
                        std::shared_ptr<TVaDiroImage>& image) {
        // "none" gets no image; every other identifier gets the one shared image, made again only
        // after the previous one has expired.
        if (id == "none") return;
        auto shared = watch.lock();
        if (!shared) watch = shared = Solid(1, 1, kBlue);
        image = shared;
    };
    TVaDiroImage* a = S->GetImageByName("a", true);
    // "a" and "b" resolve to the same object, and asking for "a" again hands it back unchanged.
    EXPECT_EQ(S->GetImageByName("b", true), a);
    EXPECT_EQ(S->GetImageByName("a", true), a);
    EXPECT_EQ(Hex(a->Pixel(0, 0)), Hex(kBlue));
    EXPECT_EQ(S->GetImageByName("none", true), nullptr);
    // The hook keeps only a weak pointer, so the image is alive here only because the store still
    // holds it for "a" and "b".
    EXPECT_FALSE(watch.expired());
    // The hook now gives nothing for either identifier: the image is let go.
    S->OnGetImage = [](vcl::TObject*, const std::string&, std::shared_ptr<TVaDiroImage>& image) {
        image.reset();
    };
    // Once the hook gives null for "a", the store drops its reference for that identifier. The
    // entry for "b" still holds the object until "b" is asked for and also gets null.
    EXPECT_EQ(S->GetImageByName("a", true), nullptr);
    EXPECT_FALSE(watch.expired()) << "still named by b";
    EXPECT_EQ(S->GetImageByName("b", true), nullptr);
    EXPECT_TRUE(watch.expired());
}

// --- Screen-scale variants ---

TEST_F(Store, AtOneHundredPercentOrOutsideHighDpiTheBaseIsReturnedAndNothingAdded) {
    // The base is 10 by 10, so any variant would change the size and show up as a second item.
    S->AddRes(*Solid(10, 10, kRed), "VaDiroButton", "");
    vcl::Screen->SetPixelsPerInch(144); // scaled screen, but high-DPI mode off
    EXPECT_EQ(S->GetImageByName("VaDiroButton", true), Item(0)->Bitmap());
    ScaleTo(96);
    EXPECT_EQ(S->GetImageByName("VaDiroButton", true), Item(0)->Bitmap());
    // At 96 ppi in high-DPI mode there is no scale suffix, so GetResIDByDPIScale reports -1 and no
    // item is searched for.
    EXPECT_EQ(S->GetResIDByDPIScale("VaDiroButton"), -1);
    EXPECT_EQ(Count(), 1);
}

TEST_F(Store, FirstScaledLookupGeneratesTheVariantOnceForEachLevel) {
    // A 10 by 6 base makes rounding visible in both directions: 120 ppi (1.25) gives 12 by 8, 191
    // ppi (about 1.99) stays ds150 and gives 20 by 12, and 384 ppi (4.0) is held at ds300 and
    // gives 40 by 24.
    S->AddRes(*Solid(10, 6, kRed), "VaDiroButton", "base");
    struct Case {
        int ppi;
        const char* id;
        int w, h;
    } cases[] = {{120, "VaDiroButton@DPI150", 12, 8}, // 12.5 and 7.5 round to even
                 {144, "VaDiroButton@DPI150", 15, 9},  {191, "VaDiroButton@DPI150", 20, 12},
                 {192, "VaDiroButton@DPI200", 20, 12}, {288, "VaDiroButton@DPI300", 30, 18},
                 {384, "VaDiroButton@DPI300", 40, 24}};
    // Cases run in order on one store, so the 150 level is made at 120 ppi and then remade in
    // place at 144 and 191. That is why each step adds at most one item.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ppi);
        ScaleTo(c.ppi);
        const int before = Count();
        TVaDiroImage* img = S->GetImageByName("VaDiroButton", true);
        ASSERT_NE(img, nullptr);
        const int index = S->IndexOfRes(c.id);
        ASSERT_GE(index, 1);
        EXPECT_EQ(img, Item(index)->Bitmap());
        // Generated variants are marked "AutoAdd" in their description and keep the base's dmBlend
        // draw mode. The centre pixel checks that the fill survived scaling.
        EXPECT_EQ(Item(index)->Description(), "AutoAdd");
        EXPECT_EQ(img->DrawMode(), gfx::TDrawMode::dmBlend);
        EXPECT_EQ(img->Width(), c.w);
        EXPECT_EQ(img->Height(), c.h);
        EXPECT_EQ(Hex(img->Pixel(c.w / 2, c.h / 2)), Hex(kRed));
        const int after = Count();
        EXPECT_LE(after - before, 1);
        // The second lookup at the same scale returns the same image and adds nothing.
        EXPECT_EQ(S->GetImageByName("vadirobutton", true), img);
        EXPECT_EQ(Count(), after);
        // Without UseDPIImage the base comes back.
        EXPECT_EQ(S->GetImageByName("VaDiroButton", false), Item(0)->Bitmap());
    }
    // Base plus the 150, 200 and 300 variants. The 384 ppi case reuses the 300 level.
    EXPECT_EQ(Count(), 4) << "one variant for each of the three levels";
}

TEST_F(Store, DrawnVariantIsUsedAsItIs) {
    S->AddRes(*Solid(10, 10, kRed), "Glyph", "");
    // The drawn variant is 16 by 16, not the 12.5 that scaling the base would give. This shows it
    // is returned as drawn, not rescaled to the screen.
    S->AddRes(*Solid(16, 16, kGreen), "Glyph@DPI150", "drawn");
    ScaleTo(120);
    EXPECT_EQ(S->GetImageByName("Glyph", true), Item(1)->Bitmap());
    EXPECT_EQ(Count(), 2);
}

// Made from a lower drawn variant, the new one has the screen's scale, not that scale on top
// of the source's.
TEST_F(Store, VariantMadeFromALowerVariantComesOutAtTheRequestedScale) {
    S->AddRes(*Solid(10, 10, kRed), "Glyph", "");
    S->AddRes(*Solid(15, 15, kGreen), "Glyph@DPI150", "drawn at 150 %");
    // No 200 variant exists. The 150 drawing is the nearest lower source, and the target size
    // still comes from the base width (10 at 200 % is 20, not 15 at 200 % which would be 30).
    ScaleTo(192);
    TVaDiroImage* img = S->GetImageByName("Glyph", true);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img, Item(S->IndexOfRes("Glyph@DPI200"))->Bitmap());
    EXPECT_EQ(img->Width(), 20) << "10 pixels at 200 %";
    EXPECT_EQ(Hex(img->Pixel(10, 10)), Hex(kGreen)) << "made from the 150 % drawing";
    // An identifier that carries its own suffix counts as drawn at that scale too.
    S->AddRes(*Solid(30, 30, kBlue), "Mark@DPI300", "");
    // ScaleTo is repeated for clarity; the screen is already at 192 ppi.
    ScaleTo(192);
    TVaDiroImage* mark = S->GetImageByName("Mark@DPI300", true);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark, Item(S->IndexOfRes("Mark@DPI200"))->Bitmap());
    EXPECT_EQ(mark->Width(), 20);
}

TEST_F(Store, GeneratedVariantIsMadeAgainWhenTheScaleChangesWithinItsLevel) {
    S->AddRes(*Solid(20, 20, kRed), "Glyph", "");
    // 120 and 168 ppi (1.25 and 1.75) both fall in ds150. The one "Glyph@DPI150" item is
    // regenerated at 20 * 1.25 = 25 and then 20 * 1.75 = 35 pixels.
    ScaleTo(120);
    TVaDiroImage* at125 = S->GetImageByName("Glyph", true);
    ASSERT_NE(at125, nullptr);
    EXPECT_EQ(at125->Width(), 25);
    ScaleTo(168);
    TVaDiroImage* at175 = S->GetImageByName("Glyph", true);
    EXPECT_EQ(at175, at125) << "the same item and image object, made again in place";
    EXPECT_EQ(at175->Width(), 35);
    EXPECT_EQ(Count(), 2);
    // Nor is a generated variant ever the source of another.
    ScaleTo(192);
    // At 192 ppi the new 200 variant is 40 = 20 * 2, made from the 20-pixel base. The 35-pixel
    // generated 150 variant is not used as its source.
    EXPECT_EQ(S->GetImageByName("Glyph", true)->Width(), 40);
}

// --- Files ---

class StoreFiles : public Store {
protected:
    // Each file test gets its own temporary folder, so written images and list files do not leak
    // between tests.
    TempDir Dir;
};

TEST_F(StoreFiles, IdentifierNamingAFileLoadsItOnceIntoTheRunTimeList) {
    const std::string path = (Dir / "pic.png").string();
    WritePng(path, *Solid(4, 3, kBlue));
    // An identifier that is an existing file path is loaded from disk. It is kept in the run-time
    // list, not the main list the fixture inspects.
    TVaDiroImage* img = S->GetImageByName(path, true);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Width(), 4);
    EXPECT_EQ(img->DrawMode(), gfx::TDrawMode::dmBlend) << "the PNG has an alpha channel";
    EXPECT_EQ(Hex(img->Pixel(1, 1)), Hex(kBlue));
    // The second lookup returns the cached object and loads nothing more, which is why the
    // run-time count stays 1.
    EXPECT_EQ(S->GetImageByName(path, true), img);
    EXPECT_EQ(S->RunTimeImageList()->Count(), 1);
    EXPECT_EQ(S->IndexOfFileName_RunTime(path), 0);
    EXPECT_EQ(Count(), 0) << "the main list is not touched";
    // An opaque PNG gives an opaque image.
    const std::string opaque = (Dir / "opaque.png").string();
    ASSERT_TRUE(SaveBitmap32ToPNG(*Solid(2, 2, kRed), false, 0, opaque));
    // A PNG written without alpha loads as dmOpaque, in contrast to the dmBlend of the first file.
    EXPECT_EQ(S->GetImageByName(opaque, true)->DrawMode(), gfx::TDrawMode::dmOpaque);
}

TEST_F(StoreFiles, DeletingACachedFileMakesTheNextLookupLoadItAgain) {
    const std::string path = (Dir / "pic.png").string();
    WritePng(path, *Solid(2, 2, kRed));
    std::shared_ptr<TVaDiroImage> first = S->GetImageRefByName(path, true);
    ASSERT_NE(first, nullptr);
    // The file on disk changes to green. The cached red copy is still what a lookup returns until
    // the cache entry is deleted.
    WritePng(path, *Solid(2, 2, kGreen));
    EXPECT_EQ(S->GetImageByName(path, true)->Pixel(0, 0), kRed) << "cached";
    // Delete by file path removes the run-time entry. The next lookup must read the file again and
    // sees green.
    S->Delete(path);
    EXPECT_EQ(S->RunTimeImageList()->Count(), 0);
    TVaDiroImage* again = S->GetImageByName(path, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Pixel(0, 0), kGreen);
    // first still shares the old object, so deleting the cache entry neither frees it nor
    // overwrites its pixels.
    EXPECT_EQ(first->Pixel(0, 0), kRed) << "the earlier holder keeps its pixels";
}

TEST_F(StoreFiles, FileBesideTheExecutableIsFoundByItsRelativeName) {
    // The executable's folder is found through the Linux /proc link. The file name includes the
    // process id so parallel runs do not collide.
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string name = "store-test-" + std::to_string(::getpid()) + ".png";
    WritePng(exeDir / name, *Solid(3, 3, kGreen));
    // From another working folder, so that the name is not found relative to it first.
    const fs::path cwd = fs::current_path();
    fs::current_path(Dir.Path());
    TVaDiroImage* img = S->GetImageByName(name, true);
    // The working folder is restored and the file removed before any ASSERT. A failing ASSERT
    // would leave the test early, leaving both behind for other tests.
    fs::current_path(cwd);
    fs::remove(exeDir / name);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Pixel(0, 0), kGreen);
    // The run-time entry is keyed by the executable folder joined with the name, not by the bare
    // relative name that was asked for.
    EXPECT_EQ(S->IndexOfFileName_RunTime((exeDir / name).string()), 0)
        << "cached under the joined path";
}

// Whether a path names a file is remembered between look-ups; a file made or removed later
// shows once its folder reports the change, and after a refresh of the store in any case.
TEST_F(StoreFiles, FileMadeAfterTheFirstLookupIsFoundAfterRefresh) {
    const std::string path = (Dir / "late.PNG").string();
    // Two misses on a path that does not exist yet. The store may remember that the path is not a
    // file.
    EXPECT_EQ(S->GetImageByName(path, true), nullptr);
    EXPECT_EQ(S->GetImageByName(path, true), nullptr) << "asked again, still none";
    WritePng(path, *Solid(2, 2, kGreen));
    const fs::path listFile = Dir / "list.tmp";
    // A minimal text form of a one-item image list. Refresh replaces the main list with it, which
    // also clears what the store remembered about files.
    std::ofstream(listFile)
        << "object L: TVaDiroImageList\n  Bitmaps = <\n    item\n"
           "      ResID = 'One'\n      Bitmap.Data = {0100000001000000FF0000FF}\n"
           "    end>\nend\n";
    S->Refresh(listFile.string());
    TVaDiroImage* img = S->GetImageByName(path, true);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Pixel(0, 0), kGreen);
    // After Refresh both kinds of identifier work: the file path now loads, and "One" from the
    // refreshed list is found.
    EXPECT_NE(S->GetImageByName("One", true), nullptr) << "list identifiers still resolve";
}

TEST_F(StoreFiles, FileMadeOrRemovedInAWatchedFolderIsSeenWithoutRefresh) {
    const std::string path = (Dir / "pic.png").string();
    // The first miss sets up the folder watch that later reports the new file, so no Refresh is
    // needed.
    EXPECT_EQ(S->GetImageByName(path, true), nullptr);
    WritePng(path, *Solid(2, 2, kRed));
    TVaDiroImage* img = S->GetImageByName(path, true);
    ASSERT_NE(img, nullptr) << "the folder reported the new file";
    EXPECT_EQ(img->Pixel(0, 0), kRed);
    fs::remove(path);
    // Removing the file alone leaves the cached image. Delete drops it, and the watch keeps the
    // next lookup from finding a stale entry.
    S->Delete(path);
    EXPECT_EQ(S->GetImageByName(path, true), nullptr) << "the folder reported the removal";
    // Beside the executable too: a relative name missing at first, then written there.
    const fs::path exeDir = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string name = "store-late-" + std::to_string(::getpid()) + ".png";
    const fs::path cwd = fs::current_path();
    fs::current_path(Dir.Path());
    // The relative name is missing both in the working folder (Dir) and beside the executable, so
    // this lookup fails before the file is written.
    EXPECT_EQ(S->GetImageByName(name, true), nullptr);
    WritePng(exeDir / name, *Solid(3, 3, kGreen));
    TVaDiroImage* beside = S->GetImageByName(name, true);
    // Restore and clean up before the ASSERT, for the same reason as in the earlier test beside
    // the executable.
    fs::current_path(cwd);
    fs::remove(exeDir / name);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->Pixel(0, 0), kGreen);
}

TEST_F(StoreFiles, ScaledFileCopyIsNotReusedAtAnotherScale) {
    const std::string path = (Dir / "pic.png").string();
    WritePng(path, *Solid(20, 20, kRed));
    ScaleTo(120);
    // A 20-pixel file at 120 ppi gives a 25-pixel copy, cached under the path plus "@DPI150" in
    // the run-time list.
    TVaDiroImage* img = S->GetImageByName(path, true);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Width(), 25);
    EXPECT_EQ(S->IndexOfFileName_RunTime(path + "@DPI150"), 0);
    ScaleTo(168);
    // At 168 ppi the same level's entry is remade at 35 pixels, not returned at 25. The run-time
    // list still holds a single entry.
    EXPECT_EQ(S->GetImageByName(path, true)->Width(), 35);
    EXPECT_EQ(S->RunTimeImageList()->Count(), 1);
}

TEST_F(StoreFiles, UndecodableFileGivesNoImageAndIsNotReadAgainUntilItChanges) {
    // A PNG with one byte of its pixel data broken, and the same PNG intact: equal in size.
    const std::vector<uint8_t> good =
        testing_support::PngBuilder(2, 1, 8, 2).Rows({{255, 0, 0, 0, 255, 0}}).Build();
    // Only one byte is flipped, so the broken and intact files have the same size. That matters
    // for the size-and-time check further down.
    std::vector<uint8_t> bad = good;
    bad[bad.size() - 20] ^= 0xFF;
    const fs::path path = Dir / "broken.png";
    testing_support::WriteFile(path, bad);
    // The write time of the broken file is kept so it can be put back later, making the intact
    // file look unchanged.
    const auto stamp = fs::last_write_time(path);

    int hookCalls = 0;
    S->OnGetImage = [&](vcl::TObject*, const std::string&, std::shared_ptr<TVaDiroImage>&) {
        ++hookCalls;
    };
    // Three lookups stand for repeated paints. None throws or caches anything, and the hook is
    // still asked each time.
    for (int paint = 0; paint < 3; ++paint) {
        TVaDiroImage* img = nullptr;
        EXPECT_NO_THROW(img = S->GetImageByName(path.string(), true));
        EXPECT_EQ(img, nullptr);
    }
    EXPECT_EQ(S->RunTimeImageList()->Count(), 0);
    EXPECT_EQ(hookCalls, 3) << "asked once per lookup, with the identifier";

    // The intact picture under the same size and time is not looked at: no second decode.
    testing_support::WriteFile(path, good);
    // Same size and restored time: the store treats the file as the one that failed and does not
    // decode it again, so the lookup still gives null.
    fs::last_write_time(path, stamp);
    EXPECT_EQ(S->GetImageByName(path.string(), true), nullptr);
    // Once the file changes it is read again.
    fs::last_write_time(path, stamp + std::chrono::seconds(5));
    TVaDiroImage* img = S->GetImageByName(path.string(), true);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(Hex(img->Pixel(0, 0)), Hex(0xFFFF0000));
}

// A file looked up by name passes the hook twice, here under the same identifier (its path):
// the image the hook made on the first pass and let through on the second is what the caller
// gets, and it must live on after the lookup although the hook keeps no reference.
TEST_F(StoreFiles, HookImageLetThroughTwiceUnderOneIdentifierStaysAlive) {
    const std::string path = (Dir / "pic.png").string();
    WritePng(path, *Solid(2, 2, kRed));
    std::vector<std::string> seen;
    S->OnGetImage = [&](vcl::TObject*, const std::string& id,
                        std::shared_ptr<TVaDiroImage>& image) {
        // The order of calls is recorded; a file lookup reaches the hook twice, both times with
        // the path.
        seen.push_back(id);
        // Replaces the store's own image, lets anything else through.
        if (image && S->RunTimeImageList()->Bitmaps()->IndexOfImage(image.get()) >= 0)
            image = Solid(3, 1, kGreen);
    };
    TVaDiroImage* img = S->GetImageByName(path, true);
    ASSERT_EQ(seen, (std::vector<std::string>{path, path}));
    ASSERT_NE(img, nullptr);
    // Width 3 proves the caller got the hook's image, not the 2 by 2 file image, although no one
    // but the store still refers to it.
    EXPECT_EQ(img->Width(), 3);
    EXPECT_EQ(Hex(img->Pixel(2, 0)), Hex(kGreen));
    // Asked again, the hook makes another image and the first one may go; the new one lives.
    TVaDiroImage* again = S->GetImageByName(path, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Hex(again->Pixel(0, 0)), Hex(kGreen));
    // Once the hook lets the store's own image through, nothing of its own is kept.
    S->OnGetImage = [](vcl::TObject*, const std::string&, std::shared_ptr<TVaDiroImage>&) {};
    // With a hook that changes nothing, the lookup hands back the run-time list's own item again,
    // so no hook image is kept in its place.
    EXPECT_EQ(S->GetImageByName(path, true), S->RunTimeImageList()->Bitmaps()->Items(0)->Bitmap());
}

TEST_F(StoreFiles, AddResFromAFileNamesTheItemAfterTheFileAndReplaceKeepsTheName) {
    WritePng(Dir / "ok.png", *Solid(2, 2, kRed));
    WritePng(Dir / "other.png", *Solid(5, 1, kGreen));
    // An empty identifier makes the item's ResID the file name without folder and extension
    // ("ok"). The description is stored as given.
    EXPECT_EQ(S->AddRes((Dir / "ok.png").string(), "", "desc"), 0);
    EXPECT_EQ(Item(0)->ResID(), "ok");
    EXPECT_EQ(Item(0)->Description(), "desc");
    TVaDiroImage* img = Item(0)->Bitmap();
    // ReplaceRes finds "OK" case-insensitively and returns its index 0. It loads the new file but
    // keeps the old ResID and description, ignoring "new" and "new desc".
    EXPECT_EQ(S->ReplaceRes("OK", (Dir / "other.png").string(), "new", "new desc"), 0);
    EXPECT_EQ(Item(0)->ResID(), "ok");
    EXPECT_EQ(Item(0)->Description(), "desc");
    EXPECT_EQ(Item(0)->Bitmap(), img) << "loaded into the item's own image";
    EXPECT_EQ(img->Width(), 5);
    // Replacing an identifier that does not exist returns -1 without reading the file.
    EXPECT_EQ(S->ReplaceRes("missing", (Dir / "other.png").string(), "", ""), -1);
}

TEST_F(StoreFiles, JpegFilesLoadOpaque) {
    gfx::TJpegImage jpeg;
    jpeg.SetSize(6, 4);
    std::fill(jpeg.Pixels().begin(), jpeg.Pixels().end(), 0xFF808080u);
    // The upper-case ".JPG" extension checks that file type and ResID both come from the name
    // regardless of case.
    jpeg.SaveToFile(Dir / "photo.JPG");
    EXPECT_EQ(S->AddRes((Dir / "photo.JPG").string(), "", ""), 0);
    EXPECT_EQ(Item(0)->ResID(), "photo");
    const TVaDiroImage* img = Item(0)->Bitmap();
    ASSERT_EQ(img->Width(), 6);
    // JPEG has no alpha, so every pixel is loaded fully opaque. The blue byte is only checked
    // within 2 of 0x80 because of lossy coding.
    EXPECT_EQ(img->Pixel(3, 2) >> 24, 0xFFu);
    EXPECT_NEAR(int(img->Pixel(3, 2) & 0xFF), 0x80, 2) << "JPEG is lossy, grey stays grey";
    // Three bytes are only the start of a JPEG. AddRes lets the decoder's EJpegError through,
    // while a paint-time lookup of the same path swallows it and returns null.
    testing_support::WriteFile(Dir / "bad.jpg", {0xFF, 0xD8, 0xFF});
    EXPECT_THROW(S->AddRes((Dir / "bad.jpg").string(), "", ""), gfx::EJpegError);
    EXPECT_EQ(S->GetImageByName((Dir / "bad.jpg").string(), false), nullptr)
        << "a broken file gives no image while painting";
}

TEST_F(StoreFiles, AddResRefusesFilesItCannotRead) {
    // The "BM" header is not a PNG or JPEG the store reads, so AddRes gives a plain runtime_error.
    // A cut PNG header and a missing file both give EPngError.
    testing_support::WriteFile(Dir / "pic.bmp", {'B', 'M', 0, 0});
    testing_support::WriteFile(Dir / "bad.png", {0x89, 'P', 'N', 'G'});
    EXPECT_THROW(S->AddRes((Dir / "pic.bmp").string(), "", ""), std::runtime_error);
    EXPECT_THROW(S->AddRes((Dir / "bad.png").string(), "", ""), gfx::EPngError);
    EXPECT_THROW(S->AddRes((Dir / "missing.png").string(), "", ""), gfx::EPngError);
    S->AddRes(*Solid(1, 1, kRed), "kept", "");
    // A failed replace leaves the existing item's pixels and the item count as they were.
    EXPECT_THROW(S->ReplaceRes("kept", (Dir / "bad.png").string(), "", ""), gfx::EPngError);
    EXPECT_EQ(Item(0)->Bitmap()->Pixel(0, 0), kRed);
    EXPECT_EQ(Count(), 1);
}

// --- Holders of images across changes ---

TEST_F(Store, HeldImagesStayValidAcrossDeleteReplaceAndTheirChangesShow) {
    S->AddRes(*Solid(2, 2, kRed), "Strip", "");
    // Two kinds of holder: a shared reference and a plain pointer to the same object. ChangeCount
    // is saved so each change can be seen to advance it.
    std::shared_ptr<TVaDiroImage> held = S->GetImageRefByName("Strip", true);
    TVaDiroImage* raw = S->GetImageByName("Strip", true);
    uint64_t seen = S->ChangeCount();

    // Replaced in place: the same object shows the new pixels at once.
    EXPECT_EQ(S->ReplaceRes("strip", *Solid(3, 3, kGreen)), 0);
    EXPECT_EQ(raw, held.get());
    EXPECT_EQ(held->Pixel(2, 2), kGreen);
    EXPECT_NE(S->ChangeCount(), seen);
    seen = S->ChangeCount();

    // Delete takes the item out of the list but not from a shared holder. ChangeCount tells
    // holders to fetch again, and a later replace of "Strip" finds nothing and returns -1.
    S->Delete("Strip");
    EXPECT_EQ(held->Pixel(2, 2), kGreen) << "still readable by its holder";
    EXPECT_NE(S->ChangeCount(), seen) << "and the holder can tell it must fetch again";
    EXPECT_EQ(S->GetImageByName("Strip", true), nullptr);
    EXPECT_EQ(S->ReplaceRes("Strip", *Solid(1, 1, kRed)), -1);
}

// --- Grayscale and restore ---

TEST_F(Store, GrayTwiceEqualsGrayOnceAndRestoreBringsTheColoursBack) {
    S->AddRes(*Colourful(), "Icon", "");
    // Graying works on the item's own image and first stores the colours under "Icon_$Bak$",
    // appended as item 1.
    TVaDiroImage* gray = S->MakeGrayscaleImageByID("Icon", true);
    ASSERT_EQ(gray, Item(0)->Bitmap());
    // (255 * 61) >> 8 = 60, (255 * 174) >> 8 = 173, (255 * 21) >> 8 = 20; alpha kept.
    EXPECT_EQ(Hex(gray->Pixel(0, 0)), Hex(0xFF3C3C3C));
    EXPECT_EQ(Hex(gray->Pixel(1, 0)), Hex(0xFFADADAD));
    EXPECT_EQ(Hex(gray->Pixel(2, 0)), Hex(0x80141414));
    EXPECT_EQ(S->IndexOfRes("Icon_$Bak$"), 1);

    // A second graying does not back up the gray pixels over the colour ones. The count stays 2
    // and the values stay those of one pass.
    EXPECT_EQ(S->MakeGrayscaleImageByID("icon", true), gray);
    EXPECT_EQ(Hex(gray->Pixel(0, 0)), Hex(0xFF3C3C3C));
    EXPECT_EQ(Hex(gray->Pixel(2, 0)), Hex(0x80141414));
    EXPECT_EQ(Count(), 2) << "one backup";

    // Restore copies the backup's colours back into the same object, so the pointer taken earlier
    // shows red, green and half-alpha blue again.
    S->RestoreImageByID("Icon", true);
    EXPECT_EQ(Hex(gray->Pixel(0, 0)), Hex(kRed));
    EXPECT_EQ(Hex(gray->Pixel(1, 0)), Hex(kGreen));
    EXPECT_EQ(Hex(gray->Pixel(2, 0)), Hex(kBlue));
    // An unknown identifier gives null for graying, and restore does nothing for it.
    EXPECT_EQ(S->MakeGrayscaleImageByID("None", true), nullptr);
    S->RestoreImageByID("None", true); // nothing to do
}

TEST_F(Store, BackupIsKeptAndRefreshedUnderTheBackupName) {
    S->AddRes(*Solid(1, 1, kRed), "Pic", "");
    // The first backup appends "Pic_$Bak$". The second, after the replace, overwrites that same
    // item with green instead of adding another.
    S->BackupImageByID("Pic");
    S->ReplaceRes("Pic", *Solid(1, 1, kGreen));
    S->BackupImageByID("Pic");
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Item(1)->ResID(), "Pic_$Bak$");
    EXPECT_EQ(Item(1)->Bitmap()->Pixel(0, 0), kGreen);
    // Backing up an unknown identifier adds nothing.
    S->BackupImageByID("Nothing");
    EXPECT_EQ(Count(), 2);
}

// At a scaled screen the variant is grayed; the base item must keep its own size and both get
// their colours back.
TEST_F(Store, GrayAndRestoreAtAScaledScreenKeepTheBaseImageUnscaled) {
    TVaDiroImage base;
    // A 4 by 2 base, red on the left and green on the right, so pixel (7, 3) of the 200 % copy
    // lands in the green half.
    testing_support::FillPixels(base, {{kRed, kRed, kGreen, kGreen}, {kRed, kRed, kGreen, kGreen}});
    base.SetDrawMode(gfx::TDrawMode::dmBlend);
    S->AddRes(base, "Icon", "");
    ScaleTo(192);
    // At 192 ppi, graying acts on the generated 8-pixel variant.
    TVaDiroImage* variant = S->MakeGrayscaleImageByID("Icon", true);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->Width(), 8);
    EXPECT_EQ(Hex(variant->Pixel(0, 0)), Hex(0xFF3C3C3C));
    S->MakeGrayscaleImageByID("Icon", true);
    // The base is fetched without UseDPIImage to show that graying at scale never swapped the base
    // for a scaled copy.
    TVaDiroImage* baseImg = S->GetImageByName("Icon", false);
    EXPECT_EQ(baseImg->Width(), 4) << "the base item is never replaced by a scaled copy";
    EXPECT_EQ(Hex(variant->Pixel(0, 0)), Hex(0xFF3C3C3C));

    // Restore brings back colours for both the base and the variant, and each keeps its own size.
    S->RestoreImageByID("Icon", true);
    EXPECT_EQ(baseImg->Width(), 4);
    EXPECT_EQ(Hex(baseImg->Pixel(0, 0)), Hex(kRed));
    EXPECT_EQ(variant->Width(), 8);
    EXPECT_EQ(Hex(variant->Pixel(0, 0)), Hex(kRed));
    EXPECT_EQ(Hex(variant->Pixel(7, 3)), Hex(kGreen));
    // After restore the variant is still the same object returned for a scaled lookup.
    EXPECT_EQ(S->GetImageByName("Icon", true), variant);
}

TEST_F(Store, VariantMadeFromAGrayBaseGetsItsColoursBackOnRestore) {
    S->AddRes(*Solid(4, 4, kRed), "Icon", "");
    // The base is grayed at 100 %, so the variant generated later at 192 ppi inherits the gray.
    S->MakeGrayscaleImageByID("Icon", true); // at 100 %
    ScaleTo(192);
    TVaDiroImage* variant = S->GetImageByName("Icon", true);
    EXPECT_EQ(Hex(variant->Pixel(1, 1)), Hex(0xFF3C3C3C)) << "made from the gray base";
    // Restore must colour the variant too, although it was made from gray pixels. The base keeps
    // its 4-pixel width.
    S->RestoreImageByID("Icon", true);
    EXPECT_EQ(Hex(variant->Pixel(1, 1)), Hex(kRed));
    EXPECT_EQ(S->GetImageByName("Icon", false)->Width(), 4);
}

TEST_F(Store, VariantGrayedAgainAtAScaledScreenStillGetsItsColoursBack) {
    S->AddRes(*Solid(4, 4, kRed), "Icon", "");
    S->MakeGrayscaleImageByID("Icon", true); // at 100 %: the base is gray
    ScaleTo(192);
    // At 100 % the base was grayed and backed up. Graying again at 192 ppi acts on a variant built
    // from that gray base.
    TVaDiroImage* variant = S->MakeGrayscaleImageByID("Icon", true); // made from the gray base
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(Hex(variant->Pixel(1, 1)), Hex(0xFF3C3C3C));
    // Both the variant and the base go back to red, so the backup taken at 100 % still serves the
    // variant.
    S->RestoreImageByID("Icon", true);
    EXPECT_EQ(Hex(variant->Pixel(1, 1)), Hex(kRed));
    EXPECT_EQ(Hex(S->GetImageByName("Icon", false)->Pixel(1, 1)), Hex(kRed));
}

TEST_F(Store, DrawnVariantKeepsItsOwnColoursAside) {
    S->AddRes(*Solid(4, 4, kRed), "Icon", "");
    // A drawn 200 variant exists, so graying at 192 ppi acts on it and leaves the base alone.
    S->AddRes(*Solid(8, 8, kGreen), "Icon@DPI200", "drawn");
    ScaleTo(192);
    TVaDiroImage* variant = S->MakeGrayscaleImageByID("Icon", true);
    ASSERT_EQ(variant, Item(1)->Bitmap());
    EXPECT_EQ(Hex(variant->Pixel(7, 7)), Hex(0xFFADADAD));
    EXPECT_EQ(Hex(Item(0)->Bitmap()->Pixel(0, 0)), Hex(kRed)) << "the base is not grayed";
    // The drawn variant's backup name carries the suffix after "_$Bak$", and it holds the green
    // drawing, not the base's red.
    const int backup = S->IndexOfRes("Icon_$Bak$@DPI200");
    ASSERT_GE(backup, 0);
    EXPECT_EQ(Hex(Item(backup)->Bitmap()->Pixel(7, 7)), Hex(kGreen));
    // Graying twice and then restoring must bring back the 8-pixel green drawing, not the 4-pixel
    // red base scaled up.
    S->MakeGrayscaleImageByID("Icon", true);
    S->RestoreImageByID("Icon", true);
    EXPECT_EQ(variant->Width(), 8);
    EXPECT_EQ(Hex(variant->Pixel(7, 7)), Hex(kGreen)) << "its drawing, not the base enlarged";
}

// --- Update counting ---

TEST_F(Store, BeginAndEndUpdateCountOnTheMainList) {
    // BeginUpdate and EndUpdate pass straight to the main list's Bitmaps collection. Nesting
    // counts up to 2 and back down to 0.
    S->BeginUpdate();
    S->BeginUpdate();
    EXPECT_EQ(List->Bitmaps()->UpdateCount(), 2);
    S->EndUpdate();
    S->EndUpdate();
    EXPECT_EQ(List->Bitmaps()->UpdateCount(), 0);
}

// --- The default data module, the design-time file, Refresh and Reload ---

// The stored form of a module holding the given images.
std::vector<uint8_t>
ModuleForm(const std::vector<std::pair<std::string, std::shared_ptr<TVaDiroImage>>>& images) {
    // A module laid out like the default one: named "VaDiroResDM" with a list
    // "VaDiroImageListMain" created with the module as owner. Its binary stored form is what
    // SetDefaultResDMStream accepts.
    TVaDiroResDM module(nullptr);
    module.SetName("VaDiroResDM");
    auto* list = new TVaDiroImageList(&module);
    list->SetName("VaDiroImageListMain");
    for (const auto& [id, img] : images) {
        TVaDiroBitmapItem* item = list->Bitmaps()->Add();
        item->SetResID(id);
        item->SetBitmap(*img);
    }
    return vcl::WriteComponentToBinary(&module);
}

// VADIRO_HOME for one test.
class ScopedHome {
public:
    // Any earlier value is remembered so the destructor can put it back, or remove the variable if
    // there was none.
    explicit ScopedHome(const fs::path& dir) {
        if (const char* v = std::getenv("VADIRO_HOME")) FOld = v;
        ::setenv("VADIRO_HOME", dir.c_str(), 1);
    }
    ~ScopedHome() {
        if (FOld)
            ::setenv("VADIRO_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("VADIRO_HOME");
    }

private:
    // Empty when VADIRO_HOME was unset before the test.
    std::optional<std::string> FOld;
};

TEST_F(StoreFiles, DefaultModuleIsMadeFromTheStoredFormGiven) {
    // An empty stream still gives a module named "VaDiroResDM" with an empty main list, rather
    // than a null list.
    SetDefaultResDMStream({});
    TVaDiroResDM* empty = CreateVaDiroResDM();
    EXPECT_EQ(empty->Name(), "VaDiroResDM");
    ASSERT_NE(empty->VaDiroImageListMain(), nullptr);
    EXPECT_EQ(empty->VaDiroImageListMain()->Count(), 0);
    delete empty;

    SetDefaultResDMStream(ModuleForm({{"VaDiroButton", Solid(2, 1, kRed)}}));
    std::unique_ptr<TVaDiroResDM> module(CreateVaDiroResDM());
    ASSERT_NE(module->VaDiroImageListMain(), nullptr);
    ASSERT_EQ(module->VaDiroImageListMain()->Count(), 1);
    EXPECT_EQ(module->VaDiroImageListMain()->Bitmap(0)->Pixel(1, 0), kRed);

    std::vector<uint8_t> broken = ModuleForm({{"VaDiroButton", Solid(2, 1, kRed)}});
    // Cutting the last six bytes leaves the stored form incomplete, so reading it throws
    // EReadError.
    broken.resize(broken.size() - 6);
    SetDefaultResDMStream(broken);
    // Deleting inside the check frees the module in case no exception comes.
    EXPECT_THROW(delete CreateVaDiroResDM(), vcl::EReadError);
}

TEST_F(StoreFiles, ReloadMakesTheModuleAgainAndHeldImagesSurvive) {
    SetDefaultResDMStream(ModuleForm({{"VaDiroButton", Solid(2, 1, kRed)}}));
    FreeVaDiroResDM();
    // A manager made without SetImageList uses the default module's main list, which is freshly
    // built from the stream set above.
    TVaDiroResManager store; // on the default module
    ASSERT_EQ(store.ImageList(), VaDiroResDM()->VaDiroImageListMain());
    std::shared_ptr<TVaDiroImage> held = store.GetImageRefByName("VaDiroButton", true);
    ASSERT_NE(held, nullptr);
    store.ReplaceRes("VaDiroButton", *Solid(1, 1, kGreen));
    const uint64_t seen = store.ChangeCount();

    // Reload frees the old module and builds it again from the stream. held keeps its green
    // replacement while the store shows the stored red again, and ChangeCount moves.
    store.Reload();
    EXPECT_EQ(held->Pixel(0, 0), kGreen) << "the holder's image outlives the old module";
    EXPECT_NE(store.ChangeCount(), seen);
    ASSERT_EQ(store.ImageList(), VaDiroResDM()->VaDiroImageListMain());
    EXPECT_EQ(store.GetImageByName("VaDiroButton", true)->Pixel(1, 0), kRed) << "as stored";
    EXPECT_EQ(VaDiroResDM()->Name(), "VaDiroResDM");

    // Once the module is gone the store finds nothing, without failing.
    FreeVaDiroResDM();
    EXPECT_EQ(store.ImageList(), nullptr);
    EXPECT_EQ(store.GetImageByName("VaDiroButton", true), nullptr);
    EXPECT_EQ(store.AddRes(*Solid(1, 1, kRed), "x", ""), -1);
}

TEST_F(StoreFiles, ResetDefaultDataWritesTheListAndRefreshReadsItBack) {
    // ResetDefaultData writes into VADIRO_HOME, so pointing it at the temporary folder keeps the
    // real one untouched.
    ScopedHome home(Dir.Path());
    SetDefaultResDMStream(ModuleForm({{"One", Solid(1, 1, kRed)}, {"Two", Solid(2, 2, kBlue)}}));
    FreeVaDiroResDM();
    TVaDiroResManager store;
    store.ResetDefaultData();
    const fs::path file = Dir / "VaDiroDesignTimeRes.tmp";
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file);
    std::string first;
    // Only the first line of the text form is checked. A trailing carriage return is cut off so
    // CRLF line ends also pass.
    std::getline(in, first);
    EXPECT_EQ(first.substr(0, first.find_last_not_of('\r') + 1),
              "object VaDiroImageListMain: TVaDiroImageList");

    std::shared_ptr<TVaDiroImage> held = store.GetImageRefByName("One", true);
    // These changes are made after the file was written, so the Refresh below must undo both of
    // them.
    store.AddRes(*Solid(1, 1, kGreen), "Three", "");
    store.ReplaceRes("One", *Solid(1, 1, kGreen));
    // Refresh with no argument reads the file ResetDefaultData wrote. The list ends with exactly
    // the file's two items; "Three" is gone and "One" is red again.
    store.Refresh();
    TVaDiroImageList* list = store.ImageList();
    ASSERT_EQ(list->Count(), 2) << "every item replaced by the file's";
    EXPECT_EQ(store.IndexOfRes("Three"), -1);
    EXPECT_EQ(store.GetImageByName("One", true)->Pixel(0, 0), kRed);
    EXPECT_EQ(Hex(store.GetImageByName("Two", true)->Pixel(1, 1)), Hex(kBlue));
    EXPECT_EQ(held->Pixel(0, 0), kGreen) << "the old image is still the holder's";
}

TEST_F(StoreFiles, RefreshKeepsTheMainListsNameWhateverTheFileCallsIt) {
    SetDefaultResDMStream(ModuleForm({{"One", Solid(1, 1, kRed)}}));
    FreeVaDiroResDM();
    TVaDiroResManager store;
    const fs::path file = Dir / "other.tmp";
    // The list in this file is called "Renamed". After Refresh the main list keeps its name and
    // stays the module's VaDiroImageListMain.
    std::ofstream(file) << "object Renamed: TVaDiroImageList\n  Bitmaps = <\n    item\n"
                           "      ResID = 'Two'\n      Bitmap.Data = {0100000001000000FF0000FF}\n"
                           "    end>\nend\n";
    store.Refresh(file.string());
    EXPECT_EQ(store.ImageList()->Name(), "VaDiroImageListMain");
    EXPECT_EQ(VaDiroResDM()->VaDiroImageListMain(), store.ImageList());
    EXPECT_EQ(Hex(store.GetImageByName("Two", true)->Pixel(0, 0)), Hex(0xFF0000FF));
}

TEST_F(StoreFiles, RefreshMakesTheMissingFileFromTheDefaultListFirst) {
    SetDefaultResDMStream(ModuleForm({{"One", Solid(1, 1, kRed)}}));
    FreeVaDiroResDM();
    TVaDiroResManager store;
    const fs::path file = Dir / "project.tmp";
    store.AddRes(*Solid(1, 1, kGreen), "Added", "");
    // The file does not exist yet, so Refresh writes it from the current list first and then reads
    // it back. That is why "Added" survives at index 1.
    store.Refresh(file.string());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(store.IndexOfRes("Added"), 1) << "the file holds the default list as it was";
}

TEST_F(StoreFiles, RefreshAndResetReportTheirErrors) {
    TVaDiroResManager store;
    // The store is made first and the module freed afterwards, so ResetDefaultData finds no module
    // and throws with that message.
    FreeVaDiroResDM();
    try {
        store.ResetDefaultData();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "VaDiroResDM is not assigned");
    }
    try {
        // A path inside a folder that does not exist cannot be created, so Refresh reports the
        // missing file.
        store.Refresh((Dir / "no-such-folder" / "x.tmp").string());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not found VaDiroDesignTimeRes.tmp file!");
    }
    // A file that is not a valid list: the streaming's error.
    S->AddRes(*Solid(1, 1, kRed), "kept", "");
    const std::string text = vcl::WriteComponentToText(List.get());
    const fs::path file = Dir / "bad.tmp";
    // The first half of a valid text form ends mid-object, so the streaming reader throws
    // EReadError.
    std::ofstream(file) << text.substr(0, text.size() / 2);
    EXPECT_THROW(S->Refresh(file.string()), vcl::EReadError);
    // A complete form whose item's bitmap data is cut short also fails in the reader with
    // EReadError.
    std::ofstream(file, std::ios::trunc)
        << "object X: TVaDiroImageList\n  Bitmaps = <\n    item\n"
           "      Bitmap.Data = {0100000001000000}\n    end>\nend\n";
    EXPECT_THROW(S->Refresh(file.string()), vcl::EReadError);
}

TEST(StoreObj, ProcessWideStoreIsMadeOnceOnTheDefaultModule) {
    // TVaDiroResManagerObj returns the same store on every call, bound to the default module's
    // main list. An unknown identifier gives null.
    TVaDiroResManager* store = TVaDiroResManagerObj();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(TVaDiroResManagerObj(), store);
    EXPECT_EQ(store->ImageList(), VaDiroResDM()->VaDiroImageListMain());
    EXPECT_EQ(store->GetImageByName("NoSuchImage", true), nullptr);
}

} // namespace
