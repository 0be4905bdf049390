/*
 * Tests the image list: adding and cutting pictures into cells, editing, size rules, copying,
 * drawing with gray, blend, background and mask effects, change notification through links and
 * OnChange, and the stored binary block and its round trip through form files. Most tests build a
 * small list with the helpers below, run one operation, and compare every pixel as a flat vector.
 * Colours are 32-bit values with alpha in the top byte, so 0x80 in kHalfGreen is half alpha. The
 * link tests rely on OnChange coming after every registered link, and on a change being announced
 * only once at the outermost EndUpdate.
 */
#include "platform/vcl/ImgList.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using gfx::TBitmap32;
using gfx::TColor32;
using testing_support::Hex;

namespace {

// kHalfGreen has alpha 0x80, which makes compositing results in the drawing tests land between two
// colours. kClear is fully transparent black.
constexpr TColor32 kRed = 0xFFFF0000, kHalfGreen = 0x8000FF00, kWhite = 0xFFFFFFFF,
                   kClear = 0x00000000, kBlue = 0xFF0000FF;

// A w x h image whose pixel (x, y) is Fill(x, y).
std::unique_ptr<TBitmap32> Picture(int w, int h, const std::function<TColor32(int, int)>& Fill) {
    // Every pixel is written by Fill, so nothing depends on the bitmap's initial contents.
    auto b = std::make_unique<TBitmap32>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->SetPixel(x, y, Fill(x, y));
    return b;
}

// A 2 x 2 list holding one image: red, half-transparent green / white, transparent.
std::unique_ptr<TImageList> SmallList() {
    auto list = std::make_unique<TImageList>(2, 2);
    TBitmap32 b(2, 2);
    // Rows are listed top to bottom, so (0,0) is red, (1,0) half green, (0,1) white and (1,1)
    // transparent.
    testing_support::FillPixels(b, {{kRed, kHalfGreen}, {kWhite, kClear}});
    list->Add(b);
    return list;
}

std::vector<TColor32> Pixels(const TBitmap32& b) {
    // Bits are read row by row over Width times Height pixels; a 2 x 2 image gives four entries in
    // reading order.
    return {b.Bits(), b.Bits() + size_t(b.Width()) * size_t(b.Height())};
}

// The first pixel of every image of the list, for checking order.
std::vector<TColor32> Firsts(const TCustomImageList& l) {
    std::vector<TColor32> out;
    // Only pixel (0,0) of each image is read; ColourList fills each image with a single colour, so
    // that pixel identifies it.
    for (int i = 0; i < l.Count(); ++i)
        out.push_back(l.Images(i)->Pixel(0, 0));
    return out;
}

// A list of images each filled with one colour, taken from `colours`.
std::unique_ptr<TImageList> ColourList(const std::vector<TColor32>& colours) {
    auto list = std::make_unique<TImageList>(4, 4);
    for (TColor32 c : colours) {
        TBitmap32 b(4, 4);
        // Each 4 x 4 picture matches the cell size exactly, so each Add makes one image.
        b.Clear(c);
        list->Add(b);
    }
    return list;
}

} // namespace

// --- Adding and editing ----------------------------------------------------------------------

TEST(ImageList, StripsAreCutIntoWholeCellsAndSmallPicturesPadded) {
    TImageList list(nullptr);
    // A list built without explicit sizes starts with 16 x 16 cells.
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
    list.SetSize(4, 3);
    // 11 columns: two whole 4-wide cells, the last 3 columns left out; 5 rows: 2 cut.
    auto strip = Picture(11, 5, [](int x, int y) { return TColor32(0xFF000000u | x << 8 | y); });
    // Add returns the index of the first image it made, here 0, even though two images are added.
    EXPECT_EQ(list.Add(*strip), 0);
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TBitmap32* img = list.Images(i);
        ASSERT_EQ(img->Width(), 4);
        ASSERT_EQ(img->Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(img->Pixel(x, y), strip->Pixel(i * 4 + x, y))
                    << i << " " << x << "," << y;
    }
    // A picture smaller than a cell: one image at the top-left, the rest transparent.
    auto small = Picture(2, 1, [](int, int) { return kBlue; });
    EXPECT_EQ(list.Add(*small), 2);
    ASSERT_EQ(list.Count(), 3);
    // A 4 x 3 cell has 12 pixels; only the first two of the top row are covered by the 2 x 1
    // picture.
    EXPECT_EQ(Pixels(*list.Images(2)),
              (std::vector<TColor32>{kBlue, kBlue, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // An empty picture adds nothing.
    TBitmap32 empty;
    // -1 means nothing was added, and Count stays 3.
    EXPECT_EQ(list.Add(empty), -1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(ImageList, MaskedAddsKeyOutOneColourAndPlatformBitmapsComeIn) {
    TImageList list(2, 1);
    // A 24-bit platform bitmap is opaque whatever its alpha bytes say; fuchsia is keyed out.
    TBitmap bmp(4, 1);
    // Pixels 0 and 2 both carry fuchsia in their colour bytes with different alpha bytes; both are
    // keyed out, showing alpha plays no part in the match.
    bmp.ScanLine(0)[0] = 0x00FF00FF;
    bmp.ScanLine(0)[1] = 0x00102030;
    bmp.ScanLine(0)[2] = 0x7FFF00FF;
    bmp.ScanLine(0)[3] = 0x00405060;
    // A 4-pixel-wide bitmap cut into 2 x 1 cells gives two images; the return is the first one's
    // index.
    EXPECT_EQ(list.AddMasked(&bmp, gfx::clFuchsia), 0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(Pixels(*list.Images(0)), (std::vector<TColor32>{0, 0xFF102030}));
    EXPECT_EQ(Pixels(*list.Images(1)), (std::vector<TColor32>{0, 0xFF405060}));

    // clDefault keys the bottom-left pixel's colour; a 32-bit image keeps its alpha.
    TBitmap32 b(2, 2);
    testing_support::FillPixels(b, {{kHalfGreen, 0x40123456}, {0x80123456, kRed}});
    TImageList tall(2, 2);
    // The bottom-left pixel is 0x80123456, so 0x40123456 at the top right is keyed out too, though
    // its alpha differs; kHalfGreen and kRed keep their alpha.
    tall.AddMasked(b, gfx::clDefault);
    EXPECT_EQ(Pixels(*tall.Images(0)), (std::vector<TColor32>{kHalfGreen, 0, 0, kRed}));
    // clNone keys nothing.
    tall.AddMasked(b, gfx::clNone);
    EXPECT_EQ(Pixels(*tall.Images(1)), Pixels(b));

    // A mask bitmap: its non-black pixels make the image's transparent.
    TBitmap mask(2, 1), img(2, 1);
    img.ScanLine(0)[0] = 0xFF112233;
    img.ScanLine(0)[1] = 0xFF445566;
    mask.ScanLine(0)[0] = 0xFF000000;
    mask.ScanLine(0)[1] = 0xFFFFFFFF;
    // This adds to the 2 x 1 list, after the two images above, so the result is image 2.
    list.Add(&img, &mask);
    EXPECT_EQ(Pixels(*list.Images(2)), (std::vector<TColor32>{0xFF112233, 0}));
}

TEST(ImageList, ReplaceDeleteMoveAndClear) {
    const TColor32 a = 0xFF0000AA, b = 0xFF0000BB, c = 0xFF0000CC, d = 0xFF0000DD;
    struct Case {
        const char* what;
        std::function<void(TImageList&)> edit;
        std::vector<TColor32> after;
    } cases[] = {
        {"move forward", [](TImageList& l) { l.Move(0, 2); }, {b, c, a, d}},
        {"move back", [](TImageList& l) { l.Move(3, 1); }, {a, d, b, c}},
        {"move in place", [](TImageList& l) { l.Move(1, 1); }, {a, b, c, d}},
        {"delete", [](TImageList& l) { l.Delete(1); }, {a, c, d}},
        {"delete all", [](TImageList& l) { l.Delete(-1); }, {}},
        {"clear", [](TImageList& l) { l.Clear(); }, {}},
        {"replace",
         [](TImageList& l) {
             // A 9 x 4 picture holds two whole 4 x 4 cells, yet Replace uses only the first.
             TBitmap32 n(9, 4); // a strip: only its first cell replaces
             n.Clear(0xFF00EE00);
             l.Replace(2, n);
         },
         {a, b, 0xFF00EE00, d}},
        {"replace masked",
         [](TImageList& l) {
             TBitmap32 n(4, 4);
             n.Clear(0xFF00EE00);
             // The key colour is compared to the image's colours, so a cell filled only with that
             // colour is wholly transparent and its first pixel reads 0.
             l.ReplaceMasked(0, n, TColor(0x00EE00));
         },
         {0, b, c, d}},
        {"insert",
         [](TImageList& l) {
             // Two cells wide, so Insert puts two images at index 1 and pushes b onwards.
             TBitmap32 n(8, 4);
             n.Clear(0xFF00EE00);
             l.Insert(1, n);
         },
         {a, 0xFF00EE00, 0xFF00EE00, b, c, d}},
    };
    for (const auto& tc : cases) {
        auto list = ColourList({a, b, c, d});
        tc.edit(*list);
        EXPECT_EQ(Firsts(*list), tc.after) << tc.what;
    }
    // Indices outside the list raise and change nothing.
    auto list = ColourList({a, b});
    TBitmap32 n(4, 4);
    int changes = 0;
    // The counter shows that a refused call raises before any change is announced.
    list->OnChange = [&](TObject*) { ++changes; };
    EXPECT_THROW(list->Delete(2), EListError);
    EXPECT_THROW(list->Delete(-2), EListError);
    // With two images the largest valid target is 1, so Move(0, 2) is refused.
    EXPECT_THROW(list->Move(0, 2), EListError);
    EXPECT_THROW(list->Move(-1, 0), EListError);
    EXPECT_THROW(list->Replace(2, n), EListError);
    // Insert at 3 on a two-image list is refused.
    EXPECT_THROW(list->Insert(3, n), EListError);
    EXPECT_EQ(Firsts(*list), (std::vector<TColor32>{a, b}));
    EXPECT_EQ(changes, 0);
}

TEST(ImageList, SizeChangesClearTheImagesAndBadSizesAreRefused) {
    auto list = ColourList({0xFF000001, 0xFF000002});
    // Setting a side to the value it already has is no change and keeps the images.
    list->SetWidth(4); // unchanged: images stay
    EXPECT_EQ(list->Count(), 2);
    list->SetHeight(5);
    EXPECT_EQ(list->Count(), 0);
    // 32768 on either side is refused, and so is 32767 x 32767, where each side alone passes but
    // the cell as a whole does not; the constructor refuses the same sizes.
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {32768, 1}, {1, 32768}, {32767, 32767}}) {
        EXPECT_THROW(list->SetSize(w, h), EInvalidOperation) << w << " x " << h;
        EXPECT_THROW(TImageList(w, h), EInvalidOperation) << w << " x " << h;
    }
    // After the refused calls the last accepted size, 4 x 5, is still in place.
    EXPECT_EQ(list->Width(), 4);
    EXPECT_EQ(list->Height(), 5);
}

TEST(ImageList, GetBitmapCopiesOrAnswersFalse) {
    auto list = SmallList();
    TBitmap32 copy;
    ASSERT_TRUE(list->GetBitmap(0, copy));
    EXPECT_EQ(Pixels(copy), (std::vector<TColor32>{kRed, kHalfGreen, kWhite, kClear}));
    TBitmap bmp;
    // Copying into a platform bitmap gives it a 32-bit format, and alpha survives, as the half
    // green shows.
    ASSERT_TRUE(list->GetBitmap(0, &bmp));
    EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(bmp.ScanLine(0)[1], kHalfGreen);
    TBitmap32 untouched(1, 1);
    untouched.Clear(kBlue);
    // Index 1 is past the single image; false comes back and the target keeps its blue pixel and 1
    // x 1 size.
    EXPECT_FALSE(list->GetBitmap(1, untouched));
    EXPECT_FALSE(list->GetBitmap(-1, untouched));
    EXPECT_EQ(untouched.Pixel(0, 0), kBlue);
    EXPECT_EQ(list->Images(1), nullptr);
}

TEST(ImageList, AssignCopiesSizeSettingsAndImagesInOneChange) {
    auto src = SmallList();
    src->SetBkColor(gfx::clRed);
    src->SetDrawingStyle(TDrawingStyle::dsSelected);
    src->SetColorDepth(TColorDepth::cd24Bit);
    TImageList dst(nullptr);
    int changes = 0;
    dst.OnChange = [&](TObject*) { ++changes; };
    // Assign copies size, settings and images yet fires OnChange only once.
    dst.Assign(src.get());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dst.Width(), 2);
    EXPECT_EQ(dst.Height(), 2);
    EXPECT_EQ(dst.BkColor(), gfx::clRed);
    EXPECT_EQ(dst.DrawingStyle(), TDrawingStyle::dsSelected);
    EXPECT_EQ(dst.ColorDepth(), TColorDepth::cd24Bit);
    ASSERT_EQ(dst.Count(), 1);
    EXPECT_NE(dst.Images(0), src->Images(0)) << "the images are copies";
    // Dropping the source before reading the copy shows the copy owns its pixels.
    src.reset();
    EXPECT_EQ(Pixels(*dst.Images(0)), (std::vector<TColor32>{kRed, kHalfGreen, kWhite, kClear}));
    TStringList other;
    // Only another image list can be assigned; a string list raises EConvertError.
    EXPECT_THROW(dst.Assign(&other), EConvertError);
}

// --- Drawing ---------------------------------------------------------------------------------

// Disabled images are luminance gray, (77 R + 150 G + 29 B + 128) div 256, at alpha
// (A + 1) div 2, composited "over" the background: pinned on a 2 x 2 image.
TEST(ImageListDraw, EnabledAndGrayedOverTransparentAndOpaqueBackgrounds) {
    // With the gray rule, red becomes (77 x 255 + 128) div 256 = 77 = 0x4D at alpha (255 + 1) div
    // 2 = 0x80, giving 0x804D4D4D; half green becomes 0x95 at alpha (128 + 1) div 2 = 0x40.
    auto list = SmallList();
    struct Case {
        const char* what;
        bool enabled;
        TColor32 back;
        std::vector<TColor32> expected;
    } cases[] = {
        {"enabled on transparent", true, 0, {kRed, kHalfGreen, kWhite, kClear}},
        {"enabled on black", true, 0xFF000000, {kRed, 0xFF008000, kWhite, 0xFF000000}},
        {"grayed on transparent", false, 0, {0x804D4D4D, 0x40959595, 0x80FFFFFF, 0}},
        {"grayed on white", false, kWhite, {0xFFA6A6A6, 0xFFE4E4E4, kWhite, kWhite}},
        {"grayed on black", false, 0xFF000000, {0xFF272727, 0xFF252525, 0xFF808080, 0xFF000000}},
    };
    for (const auto& tc : cases) {
        // Straight onto an image, and through a canvas over one, at an offset.
        TBitmap32 direct(2, 2), viaCanvas(3, 3);
        direct.Clear(tc.back);
        viaCanvas.Clear(tc.back);
        list->Draw(direct, 0, 0, 0, tc.enabled);
        {
            TBitmap32Canvas canvas(viaCanvas);
            list->Draw(canvas, 1, 1, 0, tc.enabled);
        }
        EXPECT_EQ(Pixels(direct), tc.expected) << tc.what;
        std::vector<TColor32> part = {viaCanvas.Pixel(1, 1), viaCanvas.Pixel(2, 1),
                                      viaCanvas.Pixel(1, 2), viaCanvas.Pixel(2, 2)};
        EXPECT_EQ(part, tc.expected) << tc.what << " (canvas)";
        EXPECT_EQ(viaCanvas.Pixel(0, 0), tc.back) << tc.what << ": drawn outside the cell";
    }
    // The luminance weights: pure blue is the darkest primary, white stays white.
    TImageList one(1, 1);
    TBitmap32 blue(1, 1);
    blue.Clear(kBlue);
    one.Add(blue);
    TBitmap32 out(1, 1);
    one.Draw(out, 0, 0, 0, false);
    // Pure blue grays to (29 x 255 + 128) div 256 = 29 = 0x1D at alpha 0x80.
    EXPECT_EQ(Hex(out.Pixel(0, 0)), Hex(0x801D1D1D));
}

TEST(ImageListDraw, StylesMaskAndBackgroundColour) {
    auto list = SmallList();
    // The blend colour is blue: focus moves 64/255 toward it, so red's red channel falls to 0xBF
    // and its blue rises to 0x40, while alpha is unchanged and a clear pixel stays clear.
    list->SetBlendColor(gfx::clBlue);
    struct Case {
        const char* what;
        TDrawingStyle style;
        TImageType type;
        TColor bk;
        std::vector<TColor32> expected;
    } cases[] = {
        {"focus: 64/255 toward the blend colour, alpha kept",
         TDrawingStyle::dsFocus,
         TImageType::itImage,
         gfx::clNone,
         {0xFFBF0040, 0x8000BF40, 0xFFBFBFFF, kClear}},
        {"selected: 128/255",
         TDrawingStyle::dsSelected,
         TImageType::itImage,
         gfx::clNone,
         {0xFF7F0080, 0x80007F80, 0xFF7F7FFF, kClear}},
        {"normal with a background colour fills the cell",
         TDrawingStyle::dsNormal,
         TImageType::itImage,
         gfx::clYellow,
         {kRed, 0xFF7FFF00, kWhite, 0xFFFFFF00}},
        {"transparent ignores the background colour",
         TDrawingStyle::dsTransparent,
         TImageType::itImage,
         gfx::clYellow,
         {kRed, kHalfGreen, kWhite, kClear}},
        {"mask: black where there is alpha",
         TDrawingStyle::dsNormal,
         TImageType::itMask,
         gfx::clNone,
         {0xFF000000, 0xFF000000, 0xFF000000, kWhite}},
    };
    for (const auto& tc : cases) {
        // The background colour is set per case and carried into the next, so each case must set
        // its own.
        list->SetBkColor(tc.bk);
        TBitmap32 out(2, 2);
        // Each output starts transparent, as a fresh 2 x 2 bitmap.
        list->Draw(out, 0, 0, 0, tc.style, tc.type, true);
        std::vector<std::string> got, want;
        // Comparing hex strings makes a failing case print readable colours.
        for (TColor32 c : Pixels(out))
            got.push_back(Hex(c));
        for (TColor32 c : tc.expected)
            want.push_back(Hex(c));
        EXPECT_EQ(got, want) << tc.what;
    }
}

TEST(ImageListDraw, IndicesOutsideTheListAndClippedPositionsDrawNothingOrTheVisiblePart) {
    auto list = SmallList();
    TBitmap32 out(2, 2);
    out.Clear(kBlue);
    // -1 and indices at or past Count draw nothing and raise nothing.
    for (int index : {-1, 1, 1000})
        list->Draw(out, 0, 0, index, true);
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kBlue, kBlue, kBlue, kBlue}));
    // Partly off the image: only the overlapping pixel (the image's bottom-right) is drawn.
    list->Draw(out, -1, -1, 0, true);
    EXPECT_EQ(Pixels(out), (std::vector<TColor32>{kBlue, kBlue, kBlue, kBlue}));
    list->Draw(out, 1, 1, 0, true);
    // At (1,1) only the image's top-left, red, lands on the output.
    EXPECT_EQ(out.Pixel(1, 1), kRed);
    // Positions far off the image, where position plus size leaves the int range.
    const std::vector<TColor32> before = Pixels(out);
    // Each position plus the 2-pixel size passes the int limits; both the direct and the canvas
    // path must clip without wrapping into view.
    for (auto [x, y] :
         {std::pair{INT32_MAX, 0}, {0, INT32_MAX}, {INT32_MIN, 0}, {INT32_MAX - 1, INT32_MIN}}) {
        list->Draw(out, x, y, 0, false);
        TBitmap32Canvas canvas(out);
        list->Draw(canvas, x, y, 0, true);
    }
    EXPECT_EQ(Pixels(out), before);
    TCanvas noDC;
    // A canvas with no drawing surface is given to Draw; the test only requires that this returns.
    list->Draw(noDC, 0, 0, 0, true); // nothing to draw on
}

// --- Change links ----------------------------------------------------------------------------

namespace {

struct LinkLog {
    std::vector<std::string> Events;
    // A link that logs "<name> <sender's name or nil>".
    std::unique_ptr<TChangeLink> Link(const std::string& name) {
        // The link is returned as a unique pointer so tests can destroy it at a chosen moment.
        auto l = std::make_unique<TChangeLink>();
        TChangeLink* raw = l.get();
        // raw is captured to check that the link's own Sender equals the list passed in; a
        // mismatch is logged as "(wrong sender)".
        l->OnChange = [this, name, raw](TObject* Sender) {
            auto* list = dynamic_cast<TCustomImageList*>(Sender);
            Events.push_back(name + " " + (list ? list->Name() : "nil") +
                             (raw->Sender() == list ? "" : " (wrong sender)"));
        };
        return l;
    }
};

} // namespace

TEST(ImageListLinks, EveryChangeReachesEveryLinkThenOnChange) {
    LinkLog log;
    auto list = ColourList({0xFF000001});
    list->SetName("Icons");
    auto a = log.Link("a"), b = log.Link("b");
    // Registering through the list and setting the sender on the link are two routes to the same
    // attachment.
    list->RegisterChanges(a.get());
    b->SetSender(list.get());
    // A second registration of a is ignored, so the count stays 2.
    list->RegisterChanges(a.get()); // once only
    EXPECT_EQ(list->ChangeLinkCount(), 2);
    list->OnChange = [&](TObject*) { log.Events.push_back("OnChange"); };
    TBitmap32 img(4, 4);
    // Each edit runs on the list the previous edits left: Delete and Move need the images added
    // before them, and SetSize works on a list Clear has just emptied.
    std::function<void()> edits[] = {
        [&] { list->Add(img); },
        [&] { list->AddMasked(img, gfx::clBlack); },
        [&] { list->Replace(0, img); },
        [&] { list->Move(0, 1); },
        [&] { list->Delete(0); },
        [&] { list->Clear(); },
        [&] { list->SetBkColor(gfx::clRed); },
        [&] { list->SetDrawingStyle(TDrawingStyle::dsFocus); },
        [&] { list->SetSize(8, 8); },
    };
    for (auto& edit : edits) {
        log.Events.clear();
        edit();
        // Links are told in the order they were attached, then OnChange last, each exactly once
        // per edit.
        EXPECT_EQ(log.Events, (std::vector<std::string>{"a Icons", "b Icons", "OnChange"}));
    }
    // Clearing an empty list or setting an unchanged value is no change.
    log.Events.clear();
    // The list is already empty and the background is already red, so neither call announces
    // anything.
    list->Clear();
    list->SetBkColor(gfx::clRed);
    EXPECT_TRUE(log.Events.empty());
    // Unregistered links hear nothing more.
    b->SetSender(nullptr);
    list->UnRegisterChanges(a.get());
    EXPECT_EQ(a->Sender(), nullptr);
    list->Add(img);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"OnChange"}));
}

TEST(ImageListLinks, UpdatesAreAnnouncedOnceAtTheOutermostEnd) {
    LinkLog log;
    // The list has no name, so the log shows "a " with an empty name.
    auto list = ColourList({});
    auto a = log.Link("a");
    a->SetSender(list.get());
    TBitmap32 img(4, 4);
    list->BeginUpdate();
    list->Add(img);
    list->BeginUpdate();
    list->Add(img);
    list->Move(0, 1);
    list->EndUpdate();
    // Ending the inner update announces nothing while the outer one is still open.
    EXPECT_TRUE(log.Events.empty());
    list->Delete(0);
    list->EndUpdate();
    // Three edits inside nested updates produce a single announcement.
    EXPECT_EQ(log.Events, (std::vector<std::string>{"a "}));
    // An update without a change announces nothing; a stray EndUpdate is ignored.
    log.Events.clear();
    list->BeginUpdate();
    list->EndUpdate();
    // The extra EndUpdate must not push the counter below zero, otherwise the next Add would stay
    // silent.
    list->EndUpdate();
    EXPECT_EQ(list->UpdateCount(), 0);
    list->Add(img);
    EXPECT_EQ(log.Events.size(), 1u);
}

TEST(ImageListLinks, ListAndLinkMayDieInEitherOrder) {
    TBitmap32 img(4, 4);
    {
        // The list first: the link is left without a sender and may still be destroyed.
        auto link = std::make_unique<TChangeLink>();
        auto list = ColourList({});
        link->SetSender(list.get());
        // Destroying the list clears the link's sender, so the later SetSender(nullptr) has no
        // list to reach.
        list.reset();
        EXPECT_EQ(link->Sender(), nullptr);
        link->SetSender(nullptr);
    }
    {
        // The link first: the list forgets it and goes on changing safely.
        auto list = ColourList({});
        auto link = std::make_unique<TChangeLink>();
        link->SetSender(list.get());
        // Destroying the link detaches it, so the list's count drops to 0 and Add does not reach
        // the destroyed link.
        link.reset();
        EXPECT_EQ(list->ChangeLinkCount(), 0);
        list->Add(img);
    }
    {
        // A list owned by a form goes with the form; the link outlives both.
        TChangeLink link;
        auto owner = std::make_unique<TComponent>(nullptr);
        auto* list = new TImageList(owner.get());
        link.SetSender(list);
        // The owner deletes the list, and the list clears the link's sender on its way out.
        owner.reset();
        EXPECT_EQ(link.Sender(), nullptr);
    }
    {
        // Moving a link from one list to another.
        auto one = ColourList({}), two = ColourList({});
        TChangeLink link;
        int calls = 0;
        // A call from two adds 1 and a call from one adds 100, so a total of 1 proves that only
        // two told the link.
        link.OnChange = [&](TObject* s) { calls += s == two.get() ? 1 : 100; };
        link.SetSender(one.get());
        one->RegisterChanges(&link);
        // Registering with a second list moves the link, detaching it from the first.
        two->RegisterChanges(&link);
        EXPECT_EQ(one->ChangeLinkCount(), 0);
        one->Add(img);
        two->Add(img);
        EXPECT_EQ(calls, 1);
    }
}

TEST(ImageListLinks, HandlersMayDeleteLinksOrTheListWhileBeingTold) {
    TBitmap32 img(4, 4);
    {
        // The first link deletes the second and itself; neither is called afterwards.
        auto list = ColourList({});
        auto first = std::make_unique<TChangeLink>();
        auto second = std::make_unique<TChangeLink>();
        int secondCalls = 0;
        second->OnChange = [&](TObject*) { ++secondCalls; };
        // The handler destroys both links during the notification; the list must not touch either
        // afterwards.
        first->OnChange = [&](TObject*) {
            second.reset();
            first.reset();
        };
        first->SetSender(list.get());
        second->SetSender(list.get());
        list->Add(img);
        EXPECT_EQ(secondCalls, 0);
        // Both links detached themselves on destruction, so none remain.
        EXPECT_EQ(list->ChangeLinkCount(), 0);
    }
    {
        // A link deletes the list: the other links and OnChange are not reached.
        auto list = ColourList({});
        TChangeLink killer, after;
        int afterCalls = 0, onChange = 0;
        // Resetting the unique pointer destroys the list from within its own notification.
        killer.OnChange = [&](TObject*) { list.reset(); };
        after.OnChange = [&](TObject*) { ++afterCalls; };
        list->OnChange = [&](TObject*) { ++onChange; };
        killer.SetSender(list.get());
        after.SetSender(list.get());
        list->Add(img);
        // The unique pointer was reset by the handler, which is why it is null here.
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(killer.Sender(), nullptr);
        EXPECT_EQ(after.Sender(), nullptr);
        EXPECT_EQ(afterCalls + onChange, 0);
    }
}

// --- Stored form -----------------------------------------------------------------------------

namespace {

std::vector<uint8_t> Block(int32_t w, int32_t h, int32_t n, size_t pixelBytes) {
    // The 16-byte header is the four signature bytes, then width, height and count as 32-bit
    // values, followed by pixelBytes bytes of 0x5A filler; Block(2, 2, 1, 15) is 31 bytes.
    std::vector<uint8_t> d(16 + pixelBytes, 0x5A);
    std::memcpy(d.data(), "VIL1", 4);
    auto put = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    put(4, w);
    put(8, h);
    put(12, n);
    return d;
}

std::string ReadErrorOf(TCustomImageList& list, const std::vector<uint8_t>& data) {
    try {
        // Only EReadError is caught; any other exception escapes and fails the test.
        list.ReadData(data);
    } catch (const EReadError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ImageListStream, BlockIsSignatureSizesCountThenLittleEndianPixels) {
    auto list = SmallList();
    const std::vector<uint8_t> data = list->WriteData();
    // No filler bytes; the pixels are appended below.
    std::vector<uint8_t> expected = Block(2, 2, 1, 0);
    for (TColor32 c : {kRed, kHalfGreen, kWhite, kClear})
        for (int i = 0; i < 4; ++i)
            expected.push_back(uint8_t(c >> (8 * i)));
    EXPECT_EQ(data, expected);
    TImageList copy(nullptr);
    // Reading replaces the default 16 x 16 size with the block's 2 x 2.
    copy.ReadData(data);
    EXPECT_EQ(copy.Width(), 2);
    EXPECT_EQ(copy.Height(), 2);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(Pixels(*copy.Images(0)), Pixels(*list->Images(0)));
    // An empty list's block has no pixels.
    TImageList none(3, 5);
    // Three images wide and five high with count 0: the header alone is 16 bytes.
    EXPECT_EQ(none.WriteData(), Block(3, 5, 0, 0));
}

TEST(ImageListStream, BadBlocksAreRefusedBeforeAnythingChanges) {
    // kMaxImageSide is one below the 32768 in the "side too large" message.
    const int32_t big = TCustomImageList::kMaxImageSide;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        const char* message;
    } cases[] = {
        {"empty", {}, "the block has 0 bytes, fewer than its 16-byte header"},
        {"truncated header", {'V', 'I', 'L', '1', 2, 0, 0}, "fewer than its 16-byte header"},
        {"other signature",
         [] {
             auto d = Block(1, 1, 0, 0);
             d[3] = '2';
             return d;
         }(),
         "unknown signature"},
        {"zero width", Block(0, 1, 0, 0), "invalid image size 0 x 1"},
        {"negative height", Block(4, -4, 1, 64), "invalid image size 4 x -4"},
        {"side too large", Block(big + 1, 1, 0, 0), "invalid image size 32768 x 1"},
        {"negative count", Block(1, 1, -1, 0), "negative image count -1"},
        {"count past the limit", Block(1, 1, TCustomImageList::kMaxImages + 1, 0), "too many"},
        {"cell too large", Block(big, big, 0, 0), "are too large"},
        // 2^14 x 2^14 x 2^20 pixels overflow 32 bits several times over.
        {"pixels in all too large", Block(16384, 16384, 1 << 20, 0), "are too large"},
        {"one byte short", Block(2, 2, 1, 15),
         "the block has 31 bytes where 1 images of 2 x 2 "
         "need 32"},
        {"one byte long", Block(2, 2, 1, 17), "need 32"},
        {"count lies", Block(2, 2, 3, 16), "need 64"},
    };
    for (const auto& tc : cases) {
        auto list = SmallList();
        int changes = 0;
        list->OnChange = [&](TObject*) { ++changes; };
        // Each case starts from a fresh one-image 2 x 2 list and must leave it exactly as it was.
        std::string err = ReadErrorOf(*list, tc.data);
        EXPECT_NE(err.find(tc.message), std::string::npos) << tc.what << ": " << err;
        // rfind from position 0 checks that the message begins with the prefix.
        EXPECT_EQ(err.rfind("Image list data: ", 0), 0u) << tc.what;
        EXPECT_EQ(list->Count(), 1) << tc.what;
        EXPECT_EQ(list->Width(), 2) << tc.what;
        EXPECT_EQ(changes, 0) << tc.what;
    }
}

namespace {

// A form-like root holding an image list.
std::unique_ptr<TComponent> RootWithList(TImageList*& list) {
    RegisterImageListClasses();
    auto root = std::make_unique<TComponent>(nullptr);
    root->SetName("DataModule1");
    list = new TImageList(root.get());
    list->SetName("Icons");
    // The 4 x 2 picture added next fills two 2 x 2 cells, so the list holds two images.
    list->SetSize(2, 2);
    TBitmap32 b(4, 2);
    // 0x01020304 has alpha 0x01, so a near-transparent pixel must survive both stream formats.
    testing_support::FillPixels(b, {{kRed, kHalfGreen, kBlue, 0x01020304}, {kWhite, kClear, 0, 0}});
    list->Add(b);
    list->SetDrawingStyle(TDrawingStyle::dsTransparent);
    list->SetBkColor(gfx::clYellow);
    return root;
}

} // namespace

TEST(ImageListStream, RoundTripsThroughFormFilesInBothForms) {
    TImageList* list = nullptr;
    auto root = RootWithList(list);
    const std::string text = WriteComponentToText(root.get());
    // The text form is checked for the object header, size, style and pixel block.
    EXPECT_NE(text.find("object Icons: TImageList"), std::string::npos) << text;
    EXPECT_NE(text.find("Height = 2"), std::string::npos) << text;
    EXPECT_NE(text.find("DrawingStyle = dsTransparent"), std::string::npos) << text;
    EXPECT_NE(text.find("Bitmap = {"), std::string::npos) << text;
    // ImageType is left at its default, so its absence shows defaults are skipped.
    EXPECT_EQ(text.find("ImageType"), std::string::npos) << "defaults are not written";

    testing_support::TempDir dir;
    for (TStreamFormat format : {TStreamFormat::sfBinary, TStreamFormat::sfText}) {
        // Each format writes its own file in the temporary directory, read back as a new root with
        // no owner.
        auto path = dir / (format == TStreamFormat::sfText ? "icons.txt" : "icons.bin");
        WriteComponentFile(path, root.get(), format);
        std::unique_ptr<TComponent> copy(ReadComponentFile(path, nullptr));
        auto* read = dynamic_cast<TImageList*>(copy->FindComponent("Icons"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Width(), 2);
        EXPECT_EQ(read->Height(), 2);
        EXPECT_EQ(read->DrawingStyle(), TDrawingStyle::dsTransparent);
        EXPECT_EQ(read->BkColor(), gfx::clYellow);
        ASSERT_EQ(read->Count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(Pixels(*read->Images(i)), Pixels(*list->Images(i))) << i;
    }
}

TEST(ImageListStream, ABadBlockInAFormIsAReadErrorNamingTheProperty) {
    TImageList* list = nullptr;
    auto root = RootWithList(list);
    std::string text = WriteComponentToText(root.get());
    // The count says 9 images where the block holds 2 (the header's hex lies on one line).
    const std::string header = "56494C31"
                               "02000000"
                               "02000000"
                               "02000000";
    const size_t at = text.find(header);
    ASSERT_NE(at, std::string::npos) << text;
    // 24 hex characters are 12 bytes, past the signature, width and height, so this overwrites the
    // count with 9.
    text.replace(at + 24, 8, "09000000");
    try {
        std::unique_ptr<TComponent> copy(ReadComponentFromText(text, nullptr));
        FAIL() << "read";
    } catch (const EReadError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("Bitmap"), std::string::npos) << msg;
        // Nine 2 x 2 images need 16 + 9 x 16 = 160 bytes, and the error message names the Bitmap
        // property.
        EXPECT_NE(msg.find("need 160"), std::string::npos) << msg;
    }
    // A size the setter refuses is a read error too.
    std::string bad = WriteComponentToText(root.get());
    // "Height = 2" is exactly 10 characters, so the replacement swaps only the value for 0.
    bad.replace(bad.find("Height = 2"), 10, "Height = 0");
    EXPECT_THROW(std::unique_ptr<TComponent>(ReadComponentFromText(bad, nullptr)), EReadError);
}
