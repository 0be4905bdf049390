/*
 * Tests the image list's stored form, its raw pixel block, and the lookup of items by identifier.
 * SampleList builds a two-item list whose first item carries an identifier, a description, pixels
 * and blend mode, while the second keeps every default. Several tests write that list out and read
 * it back, or edit the written text before reading it. The maximum image size is global state: one
 * test lowers it and restores the default before its last assertion. The index tests check lookups
 * against a plain first-to-last walk after moves, deletes and open updates.
 */
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroPng.h"

#include "platform/gfx/ImageLimits.h"
#include "platform/vcl/Streaming.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace vadiro;
using gfx::TColor32;
using testing_support::Hex;

namespace {

// kClear has zero alpha but nonzero colour bits, so a round trip that changed fully transparent
// pixels would fail the exact comparisons.
constexpr TColor32 kRed = 0xFFFF0000, kHalfBlue = 0x800000FF, kClear = 0x00123456;

// A 3 x 2 image whose pixels differ in every channel.
void FillSample(TBitmap32& b) {
    // The second row adds alpha 0x7F and an all-zero pixel, so each channel and alpha value is
    // checked.
    testing_support::FillPixels(b, {{kRed, kHalfBlue, kClear}, {0xFF010203, 0x7F040506, 0}});
}

// The ASSERTs only leave this helper, not the calling test; pixels are compared as Hex so a
// failure prints readable values.
void ExpectSamePixels(const TBitmap32& a, const TBitmap32& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(Hex(a.Pixel(x, y)), Hex(b.Pixel(x, y))) << x << "," << y;
}

std::unique_ptr<TVaDiroImageList> SampleList() {
    auto list = std::make_unique<TVaDiroImageList>(nullptr);
    list->SetName("VaDiroImageListMain");
    TVaDiroBitmapItem* a = list->Bitmaps()->Add();
    a->SetResID("VaDiroButton");
    a->SetDescription("button strip");
    FillSample(*a->Bitmap());
    a->Bitmap()->SetDrawMode(gfx::TDrawMode::dmBlend);
    // The second item keeps the defaults, so the stored form shows which properties are left out
    // when unset.
    TVaDiroBitmapItem* b = list->Bitmaps()->Add(); // no identifier, opaque, empty
    (void)b;
    return list;
}

// --- Stored form ---

TEST(ImageListStream, RoundTripsThroughBothFormsWithPixelsAndSettings) {
    auto list = SampleList();
    const std::string text = vcl::WriteComponentToText(list.get());
    // Written only when set: the second item has no ResID, Description or DrawMode lines.
    EXPECT_NE(text.find("object VaDiroImageListMain: TVaDiroImageList"), std::string::npos);
    EXPECT_NE(text.find("ResID = 'VaDiroButton'"), std::string::npos) << text;
    EXPECT_NE(text.find("Bitmap.DrawMode = dmBlend"), std::string::npos) << text;
    // The second item's default draw mode must not be written, and the first item's is dmBlend, so
    // the text should not contain dmOpaque at all.
    EXPECT_EQ(text.find("dmOpaque"), std::string::npos) << text;
    EXPECT_NE(text.find("Bitmap.ResamplerClassName = 'TNearestResampler'"), std::string::npos);
    // The identifier was found above, so equal first and last positions mean exactly one ResID
    // line.
    EXPECT_EQ(text.find("ResID"), text.rfind("ResID")) << "one item carries an identifier";

    // The same expectations must hold after a binary round trip and after a text round trip.
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        TVaDiroImageList back(nullptr);
        if (binary)
            vcl::ReadComponentFromBinary(vcl::WriteComponentToBinary(list.get()), &back);
        else
            vcl::ReadComponentFromText(text, &back);
        ASSERT_EQ(back.Count(), 2);
        TVaDiroBitmapItem* a = back.Bitmaps()->Items(0);
        EXPECT_EQ(a->ResID(), "VaDiroButton");
        EXPECT_EQ(a->Description(), "button strip");
        EXPECT_EQ(a->Bitmap()->DrawMode(), gfx::TDrawMode::dmBlend);
        ExpectSamePixels(*a->Bitmap(), *list->Bitmap(0));
        EXPECT_EQ(back.Bitmap(1)->DrawMode(), gfx::TDrawMode::dmOpaque);
        EXPECT_TRUE(back.Bitmap(1)->Empty());
    }
}

TEST(ImageListStream, DataBlockIsLittleEndianSizeThenPixels) {
    TBitmap32 b;
    FillSample(b);
    const std::vector<uint8_t> data = EncodeBitmapData(b);
    // An 8-byte header plus 3 x 2 pixels at 4 bytes each gives 32 bytes.
    ASSERT_EQ(data.size(), 8u + 3 * 2 * 4);
    // kRed, 0xFFFF0000, stored low byte first, becomes the bytes 00 00 FF FF.
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 12),
              (std::vector<uint8_t>{3, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFF}))
        << "width, height, then the first pixel as bytes B, G, R, A";
    TBitmap32 back;
    DecodeBitmapData(data, back);
    ExpectSamePixels(b, back);
}

// Writes the width and height in host byte order, then fills the pixel bytes with 0xAB.
std::vector<uint8_t> Header(int32_t w, int32_t h, size_t pixelBytes) {
    std::vector<uint8_t> d(8 + pixelBytes, 0xAB);
    std::memcpy(d.data(), &w, 4);
    std::memcpy(d.data() + 4, &h, 4);
    return d;
}

// Every case must throw EReadError whose message contains the reason text, and must leave the 3 x
// 2 sample untouched.
TEST(ImageListStream, BadDataBlocksAreRefusedAndLeaveTheImage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        const char* reason;
    } cases[] = {
        {"empty", {}, "fewer than its 8-byte header"},
        {"truncated header", {2, 0, 0, 0, 2}, "fewer than its 8-byte header"},
        {"negative width", Header(-1, 2, 0), "negative size"},
        {"negative height", Header(2, int32_t(0x80000000), 0), "negative size"},
        {"pixels missing", Header(2, 2, 12), "needs 24"},
        {"pixels left over", Header(2, 2, 20), "needs 24"},
        {"header only for 1 x 1", Header(1, 1, 0), "needs 12"},
        {"size overflowing 32 bits", Header(0x7FFFFFFF, 0x7FFFFFFF, 4), "too large"},
        {"size above the image limit", Header(1 << 15, 1 << 14, 0), "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap32 b;
        FillSample(b);
        try {
            DecodeBitmapData(c.data, b);
            ADD_FAILURE() << "accepted";
        } catch (const vcl::EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // The sample is still 3 wide with kRed at its origin, so a failed decode never partly
        // overwrote it.
        EXPECT_EQ(b.Width(), 3);
        EXPECT_EQ(b.Pixel(0, 0), kRed);
    }
    // A zero-sized block is a valid empty image.
    TBitmap32 b;
    FillSample(b);
    // A zero width with no pixel bytes is accepted even though the height is 5, and it empties the
    // image.
    DecodeBitmapData(Header(0, 5, 0), b);
    EXPECT_TRUE(b.Empty());
}

TEST(ImageListStream, ALoweredImageLimitRefusesABlockTheDefaultTakes) {
    TBitmap32 b;
    FillSample(b); // 3 x 2
    const std::vector<uint8_t> data = EncodeBitmapData(b);
    // The sample has 3 x 2 = 6 pixels: a limit of 5 refuses it and a limit of 6 accepts it, so the
    // limit is inclusive.
    gfx::SetMaxImagePixels(5);
    TBitmap32 back;
    EXPECT_THROW(DecodeBitmapData(data, back), vcl::EReadError);
    gfx::SetMaxImagePixels(6);
    EXPECT_NO_THROW(DecodeBitmapData(data, back));
    // The default is restored before the ASSERTs in ExpectSamePixels, which could leave the test
    // early and keep the lowered limit for later tests.
    gfx::SetMaxImagePixels(gfx::kDefaultMaxImagePixels);
    ExpectSamePixels(b, back);
}

TEST(ImageListStream, BadBlockInAStreamRaisesAReadErrorNamingTheProperty) {
    auto list = SampleList();
    std::string text = vcl::WriteComponentToText(list.get());
    // Claim a 4 x 2 image over the 3 x 2 pixels.
    const size_t at = text.find("Bitmap.Data = {");
    ASSERT_NE(at, std::string::npos);
    // Skips the 15 characters of "Bitmap.Data = {". The first hex pair is the low byte of the
    // width, 03.
    const size_t hex = text.find_first_of("0123456789ABCDEF", at + 15);
    ASSERT_EQ(text.substr(hex, 2), "03");
    // The width becomes 4, so the block claims 4 x 2 pixels but holds the bytes of only 3 x 2.
    text[hex + 1] = '4';
    TVaDiroImageList back(nullptr);
    try {
        vcl::ReadComponentFromText(text, &back);
        FAIL() << "accepted";
    } catch (const vcl::EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("Bitmap.Data"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("4 x 2"), std::string::npos) << e.what();
    }
}

TEST(ImageListStream, UnknownResamplerIsAReadError) {
    auto list = SampleList();
    std::string text = vcl::WriteComponentToText(list.get());
    const size_t at = text.find("TNearestResampler");
    // 17 is the length of "TNearestResampler".
    text.replace(at, 17, "TBogusResampler");
    TVaDiroImageList back(nullptr);
    EXPECT_THROW(vcl::ReadComponentFromText(text, &back), vcl::EReadError);
}

TEST(ImageListStream, FormsCarryingTheEmptyPngComponentCanBeRead) {
    // The class is registered before reading so the binary reader can create the component from
    // its stored class name.
    RegisterVaDiroPngClass();
    vcl::TComponent host(nullptr);
    host.SetName("Form1");
    // The PNG component is created with the host as its owner, so it is written as the host's
    // child.
    auto* png = new TVaDiroPng(&host);
    png->SetName("VaDiroPng1");
    vcl::TComponent back(nullptr);
    vcl::ReadComponentFromBinary(vcl::WriteComponentToBinary(&host), &back);
    ASSERT_EQ(back.ComponentCount(), 1);
    EXPECT_NE(dynamic_cast<TVaDiroPng*>(back.FindComponent("VaDiroPng1")), nullptr);
}

// --- Items and the identifier index ---

TEST(ImageListItems, AssignCopiesIdentifierDescriptionPixelsAndSettings) {
    auto list = SampleList();
    TVaDiroImageList other(nullptr);
    TVaDiroBitmapItem* dst = other.Bitmaps()->Add();
    dst->Assign(list->Bitmaps()->Items(0));
    EXPECT_EQ(dst->ResID(), "VaDiroButton");
    EXPECT_EQ(dst->Description(), "button strip");
    EXPECT_EQ(dst->Bitmap()->DrawMode(), gfx::TDrawMode::dmBlend);
    ExpectSamePixels(*dst->Bitmap(), *list->Bitmap(0));
    // Different pointers show that Assign copied the image rather than sharing it.
    EXPECT_NE(dst->Bitmap(), list->Bitmap(0)) << "a copy, not the same image";
    // Whole lists copy item by item.
    other.SetBitmaps(list->Bitmaps());
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Bitmaps()->IndexOfResID("vadirobutton"), 0);
}

// Only surrounding whitespace, including tabs and line ends, is trimmed; an inner space or an
// extra character still fails. Non-ASCII letters match only byte for byte.
TEST(ImageListItems, IdentifiersMatchTrimmedAndAsciiCaseInsensitively) {
    TVaDiroImageList list(nullptr);
    list.Bitmaps()->Add()->SetResID("VaDiroButton");
    list.Bitmaps()->Add()->SetResID("Ärger");
    struct Case {
        const char* asked;
        int index;
    } cases[] = {{"VaDiroButton", 0},
                 {"vadirobutton", 0},
                 {" \tVADIROBUTTON \r\n", 0},
                 {"VaDiro Button", -1},
                 {"VaDiroButton_", -1},
                 {"Ärger", 1},
                 {"äRGER", -1}, // only ASCII letters fold
                 {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(list.Bitmaps()->IndexOfResID(c.asked), c.index) << '"' << c.asked << '"';
}

// The index must answer what a walk from the first item would, whatever the lists went
// through: items added, renamed, deleted, reordered, moved between two lists or out of both,
// inside and outside updates of either list.
TEST(ImageListItems, IndexAlwaysAgreesWithAWalkFromTheStart) {
    TVaDiroImageList lists[2] = {TVaDiroImageList(nullptr), TVaDiroImageList(nullptr)};
    // The names collide after trimming and folding ("a" and "A", "B" and " b "), and one is empty,
    // so the index must return the first match, as walk does.
    const char* names[] = {"a", "B", " b ", "c", "A", ""};
    auto walk = [&](TVaDiroBitmapCollection* items, const std::string& id) {
        for (int i = 0; i < items->Count(); ++i)
            if (KvResIDKey(items->Items(i)->ResID()) == KvResIDKey(id)) return i;
        return -1;
    };
    // The fixed seed makes any failing step reproducible.
    std::mt19937 rng(7);
    int updates[2] = {0, 0};
    for (int step = 0; step < 1500; ++step) {
        const int which = int(rng() % 2);
        TVaDiroBitmapCollection* items = lists[which].Bitmaps();
        TVaDiroBitmapCollection* other = lists[1 - which].Bitmaps();
        const int n = items->Count();
        // Eleven operations are drawn; adding and moving each take two of the eleven slots, so
        // lists both grow and trade items.
        switch (rng() % 11) {
        case 0:
        case 1:
            items->Add()->SetResID(names[rng() % 6]);
            break;
        case 2:
            if (n) items->Items(int(rng() % n))->SetResID(names[rng() % 6]);
            break;
        case 3:
            if (n) items->Delete(int(rng() % n));
            break;
        case 4:
            if (n)
                delete items->Items(int(rng() % n)); // a plain delete, unannounced inside updates
            break;
        case 5:
            if (n) items->Items(int(rng() % n))->SetIndex(int(rng() % n));
            break;
        case 6:
            // Insert returns the base item type, so it is cast to set the identifier.
            static_cast<TVaDiroBitmapItem*>(items->Insert(int(rng() % (n + 1))))
                ->SetResID(names[rng() % 6]);
            break;
        case 7:
            // EndUpdate is only called while the count for that list is above zero, so ends never
            // outnumber begins. Updates may still be open at the end.
            if (updates[which] > 0 && rng() % 2) {
                items->EndUpdate();
                --updates[which];
            } else {
                items->BeginUpdate();
                ++updates[which];
            }
            break;
        case 8:
        case 9:
            // Moved to the other list, carrying its identifier.
            if (n) items->Items(int(rng() % n))->SetCollection(other);
            break;
        case 10:
            // Taken out of every list, then freed.
            if (n) {
                vcl::TCollectionItem* item = items->Items(int(rng() % n));
                item->SetCollection(nullptr);
                delete item;
            }
            break;
        }
        // After every step, each name is looked up in both lists, because a move changes the
        // source list and the target list.
        for (TVaDiroImageList& list : lists)
            for (const char* id : names)
                ASSERT_EQ(list.Bitmaps()->IndexOfResID(id), walk(list.Bitmaps(), id))
                    << "step " << step << " list " << (&list - lists) << " id '" << id << "'";
    }
}

// An item moved out and another added inside an update leave the count as it was; the item
// moved in is found under its own identifier.
TEST(ImageListItems, MovesInsideAnUpdateKeepTheIndexRight) {
    TVaDiroImageList a(nullptr), b(nullptr);
    a.Bitmaps()->Add()->SetResID("x");
    a.Bitmaps()->Add()->SetResID("y");
    b.Bitmaps()->Add()->SetResID("z");
    ASSERT_EQ(a.Bitmaps()->IndexOfResID("y"), 1);
    ASSERT_EQ(b.Bitmaps()->IndexOfResID("z"), 0);
    a.Bitmaps()->BeginUpdate();
    b.Bitmaps()->BeginUpdate();
    // Inside both updates, x goes to the end of b, and b becomes z, x.
    a.Bitmaps()->Items(0)->SetCollection(b.Bitmaps());
    a.Bitmaps()->Add()->SetResID("w");
    // a is now y, w, z and b is x, so z is found at 2 in a under its own identifier.
    b.Bitmaps()->Items(0)->SetCollection(a.Bitmaps());
    EXPECT_EQ(a.Bitmaps()->IndexOfResID("x"), -1);
    EXPECT_EQ(a.Bitmaps()->IndexOfResID("y"), 0);
    EXPECT_EQ(a.Bitmaps()->IndexOfResID("w"), 1);
    EXPECT_EQ(a.Bitmaps()->IndexOfResID("z"), 2) << "moved in, under its own identifier";
    EXPECT_EQ(a.Bitmaps()->IndexOfResID(""), -1);
    EXPECT_EQ(b.Bitmaps()->IndexOfResID("x"), 0);
    EXPECT_EQ(b.Bitmaps()->IndexOfResID("z"), -1);
    a.Bitmaps()->EndUpdate();
    b.Bitmaps()->EndUpdate();
}

TEST(ImageListItems, ItemsMovedToAnotherListLeaveTheIndex) {
    TVaDiroImageList a(nullptr), b(nullptr);
    a.Bitmaps()->Add()->SetResID("x");
    a.Bitmaps()->Add()->SetResID("y");
    ASSERT_EQ(a.Bitmaps()->IndexOfResID("y"), 1);
    // Outside any update, the move must at once shift y to 0 in a and add x to b.
    a.Bitmaps()->Items(0)->SetCollection(b.Bitmaps());
    EXPECT_EQ(a.Bitmaps()->IndexOfResID("x"), -1);
    EXPECT_EQ(a.Bitmaps()->IndexOfResID("y"), 0);
    EXPECT_EQ(b.Bitmaps()->IndexOfResID("x"), 0);
}

TEST(ImageListItems, ImagesOutliveTheirItemForHoldersOfAReference) {
    TVaDiroImageList list(nullptr);
    TVaDiroBitmapItem* item = list.Bitmaps()->Add();
    FillSample(*item->Bitmap());
    // BitmapRef shares ownership, so the image outlives the item that Clear frees.
    std::shared_ptr<TVaDiroImage> held = item->BitmapRef();
    list.Bitmaps()->Clear();
    EXPECT_EQ(held->Pixel(0, 0), kRed);
}

} // namespace
