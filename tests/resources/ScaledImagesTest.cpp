// The renders of the built-in skin for scaled screens: the pack that holds them, and the store
// handing them out as scale variants.
#include "core/uGR32_Png.h"
#include "core/uVaDiroIntf.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"
#include "resources/uVaDiroResManager.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vadiro;
using testing_support::Hex;
using testing_support::TempDir;

namespace {

::testing::AssertionResult SamePixels(const TBitmap32& A, const TBitmap32& B) {
    // Returns a failure naming either both sizes or the first differing pixel, so the gtest
    // message shows where the images part.
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return ::testing::AssertionFailure() << A.Width() << " x " << A.Height() << " against "
                                             << B.Width() << " x " << B.Height();
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.Pixel(x, y) != B.Pixel(x, y))
                return ::testing::AssertionFailure()
                       << "at " << x << "," << y << ": " << Hex(A.Pixel(x, y)) << " against "
                       << Hex(B.Pixel(x, y));
    return ::testing::AssertionSuccess();
}

using TImagePtr = std::unique_ptr<TVaDiroImage>;

// Decodes PNG bytes into a fresh image; the alpha flag the loader reports is not used.
TImagePtr Decode(std::span<const uint8_t> Png) {
    auto image = std::make_unique<TVaDiroImage>();
    bool alpha = false;
    LoadPNGintoBitmap32(*image, Png, alpha);
    return image;
}

// Resizes a copy of Source by Factor; the result is the reference the store's resized variants are
// compared with.
TImagePtr Resized(const TBitmap32& Source, float Factor) {
    TVaDiroImage copy;
    copy.Assign(Source);
    auto out = std::make_unique<TVaDiroImage>();
    ResizeBitmap32(copy, *out, Factor);
    return out;
}

// A pack of two small entries, PNGs of a 2 x 1 picture.
std::vector<uint8_t> SmallPack(std::vector<uint8_t>& Png) {
    TVaDiroImage picture;
    // A 2 by 1 picture, one opaque pixel and one half-transparent.
    testing_support::FillPixels(picture, {{0xFF112233, 0x80445566}});
    gfx::TPngImage png;
    EXPECT_TRUE(SaveBitmap32ToPNG(picture, png));
    std::ostringstream bytes;
    png.SaveToStream(bytes);
    const std::string text = bytes.str();
    // Png receives the encoded bytes so the caller can compare them with what is read back.
    Png.assign(text.begin(), text.end());
    // The first entry carries the PNG and a full 64-bit fingerprint; the second carries no PNG at
    // all.
    TKvScaledImage a{"Glyph", 200, 1, 1, 0x0123456789ABCDEFull, Png};
    TKvScaledImage b{"Other_2", 300, 3, 4, 7, {}};
    const std::vector<TKvScaledImage> images{a, b};
    return WriteScaledImagePack(images);
}

// --- The pack ---

TEST(ScaledImagePack, WritesAndReadsBackEveryField) {
    std::vector<uint8_t> png;
    const std::vector<uint8_t> pack = SmallPack(png);
    const auto images = ReadScaledImagePack(pack);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].ResID, "Glyph");
    EXPECT_EQ(images[0].Percent, 200);
    EXPECT_EQ(images[0].SourceWidth, 1);
    EXPECT_EQ(images[0].SourceHeight, 1);
    EXPECT_EQ(images[0].SourceHash, 0x0123456789ABCDEFull);
    EXPECT_EQ(std::vector<uint8_t>(images[0].Png.begin(), images[0].Png.end()), png);
    EXPECT_EQ(images[1].ResID, "Other_2");
    EXPECT_EQ(images[1].Percent, 300);
    EXPECT_EQ(images[1].SourceWidth, 3);
    EXPECT_EQ(images[1].SourceHeight, 4);
    EXPECT_TRUE(images[1].Png.empty());
    // An empty list round-trips to an empty list.
    EXPECT_TRUE(ReadScaledImagePack(WriteScaledImagePack({})).empty());
}

TEST(ScaledImagePack, EveryTruncationIsARefusalNotACrash) {
    std::vector<uint8_t> png;
    const std::vector<uint8_t> pack = SmallPack(png);
    // Every proper prefix of the pack, from 0 bytes up to one byte short, must throw EReadError.
    for (size_t n = 0; n < pack.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(pack.begin(), pack.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(ReadScaledImagePack(cut), vcl::EReadError);
    }
}

TEST(ScaledImagePack, MalformedPacksNameWhatIsWrong) {
    std::vector<uint8_t> png;
    const std::vector<uint8_t> good = SmallPack(png);
    // Offsets in the first entry: name length at 12, name 13..17, percent 18, width 20,
    // height 24, fingerprint 28, PNG length 36, PNG from 40.
    auto patch = [&](size_t At, std::vector<uint8_t> Bytes) {
        // Returns a copy of the good pack with Bytes written from offset At.
        std::vector<uint8_t> p = good;
        for (size_t i = 0; i < Bytes.size(); ++i)
            p[At + i] = Bytes[i];
        return p;
    };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> manyEntries = good;
    // Sets the entry count in bytes 8 to 11 to 4294967295.
    manyEntries[8] = manyEntries[9] = manyEntries[10] = manyEntries[11] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        const char* message;
    } cases[] = {
        {"another kind of file", patch(0, {'T', 'P', 'F', '0'}), "not a scaled image pack"},
        {"a later version", patch(4, {2}), "version 2"},
        {"more entries than bytes", manyEntries, "4294967295 entries cannot fit"},
        {"bytes after the last entry", trailing, "1 bytes after the last entry"},
        {"an empty identifier", patch(12, {0}), "entry 0: bad identifier"},
        {"a path as identifier", patch(13, {'.', '.', '/', 'x', 'y'}), "entry 0: bad identifier"},
        {"a scale that has no renders", patch(18, {125, 0}), "entry 0 (Glyph): scale 125 %"},
        {"an empty source", patch(20, {0, 0, 0, 0}), "entry 0 (Glyph): size 0 x 1"},
        {"a source too large", patch(20, {0xFF, 0xFF, 0xFF, 0xFF}), "entry 0 (Glyph): size"},
        {"a PNG past the end", patch(36, {0xFF, 0xFF, 0xFF, 0x7F}), "the PNG runs past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadScaledImagePack(c.data);
            ADD_FAILURE() << "read";
        } catch (const vcl::EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(ScaledImagePack, WriterRefusesWhatTheReaderWould) {
    // The writer refuses an empty identifier, one with a space, one of 256 characters (the length
    // is a single byte, so 255 is the most), scale 175 and a zero width.
    const TKvScaledImage bad[] = {{"", 200, 1, 1, 0, {}},
                                  {"a b", 200, 1, 1, 0, {}},
                                  {std::string(256, 'a'), 200, 1, 1, 0, {}},
                                  {"Glyph", 175, 1, 1, 0, {}},
                                  {"Glyph", 200, 0, 1, 0, {}}};
    for (const auto& entry : bad) {
        SCOPED_TRACE(entry.ResID + " " + std::to_string(entry.Percent));
        EXPECT_THROW(WriteScaledImagePack(std::span(&entry, 1)), std::invalid_argument);
    }
}

// --- The built-in renders ---

struct TRow {
    std::string ID;
    int Width = 0, Height = 0, Frames = 1;
    bool Vertical = false;
};

std::vector<TRow> Catalogue() {
    std::ifstream in(VADIRO_SKIN_DIR "/catalogue.tsv");
    std::vector<TRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream cells(line);
        std::string index, id, w, h, mode, frames, layout;
        // Reads seven tab-separated columns, the last two being frames and layout.
        for (std::string* cell : {&index, &id, &w, &h, &mode, &frames, &layout})
            std::getline(cells, *cell, '\t');
        rows.push_back({id, std::stoi(w), std::stoi(h), std::stoi(frames), layout == "vertical"});
    }
    return rows;
}

// The pack must hold three renders for each of the 84 catalogue images, at 150, 200 and 300 %.
// Each render records its base image's size and fingerprint, decodes to the size a resize would
// give, and matches pixel for pixel the PNG shipped in that scale's folder.
TEST(BuiltInScaledImages, EveryCatalogueImageHasItsThreeRendersAtTheStoresSizes) {
    const auto images = ReadScaledImagePack(BuiltInScaledImagesStream());
    const auto rows = Catalogue();
    ASSERT_EQ(rows.size(), 84u);
    ASSERT_EQ(images.size(), 3 * rows.size());
    // A module of its own, so the base images compared are the built-in ones.
    std::unique_ptr<TVaDiroResDM> dm(CreateVaDiroResDM());
    TVaDiroBitmapCollection* items = dm->VaDiroImageListMain()->Bitmaps();
    const std::map<int, std::string> folders{{150, "png@1.5x"}, {200, "png@2x"}, {300, "png@3x"}};
    for (const auto& row : rows)
        for (const auto& [percent, folder] : folders) {
            SCOPED_TRACE(row.ID + " at " + std::to_string(percent));
            const TKvScaledImage* render = FindScaledImage(row.ID, percent);
            ASSERT_NE(render, nullptr);
            const TVaDiroImage* base = items->Items(items->IndexOfResID(row.ID))->Bitmap();
            EXPECT_EQ(render->SourceWidth, base->Width());
            EXPECT_EQ(render->SourceHeight, base->Height());
            EXPECT_EQ(render->SourceHash, ScaledImageSourceHash(*base));
            const TImagePtr image = Decode(render->Png);
            const TImagePtr resized = Resized(*base, float(percent / 100.0));
            EXPECT_EQ(image->Width(), resized->Width());
            EXPECT_EQ(image->Height(), resized->Height());
            TVaDiroImage file;
            bool alpha = false;
            LoadPNGintoBitmap32(
                file, std::filesystem::path(VADIRO_SKIN_DIR) / folder / (row.ID + ".png"), alpha);
            EXPECT_TRUE(SamePixels(*image, file)) << "the shipped file";
        }
    // There is no render at 125 % and none for an unknown identifier. Lookup ignores case and
    // surrounding blanks.
    EXPECT_EQ(FindScaledImage("VaDiroCheckBox", 125), nullptr);
    EXPECT_EQ(FindScaledImage("NoSuchImage", 200), nullptr);
    EXPECT_NE(FindScaledImage("  vadirocheckbox ", 200), nullptr) << "compared as identifiers are";
}

// --- The store ---

// A store over a default module of its own, on a screen of the pixels per inch given.
class ScaledStore : public ::testing::Test {
protected:
    // Tests call SetUp again to start a case afresh; resetting the pointers frees the previous
    // module and store.
    void SetUp() override {
        Module.reset(CreateVaDiroResDM());
        S = std::make_unique<TVaDiroResManager>();
        S->SetImageList(Module->VaDiroImageListMain());
    }
    void TearDown() override {
        gActiveHighDPI = false;
        vcl::Screen->SetPixelsPerInch(96);
        S.reset();
        Module.reset();
        // Restores the built-in pack in case a test replaced it.
        SetScaledImagesStream(BuiltInScaledImagesStream());
    }
    // 144 ppi is 150 %, 192 is 200 % and 288 is 300 %.
    void ScaleTo(int ppi) {
        gActiveHighDPI = true;
        vcl::Screen->SetPixelsPerInch(ppi);
    }
    const TVaDiroImage& Base(const std::string& ID) const {
        return *S->ImageList()->Bitmaps()->Items(S->IndexOfRes(ID))->Bitmap();
    }
    static TImagePtr Render(const std::string& ID, int Percent) {
        const TKvScaledImage* render = FindScaledImage(ID, Percent);
        EXPECT_NE(render, nullptr);
        // After a recorded failure an empty image is returned, so later comparisons fail instead
        // of dereferencing null.
        return render ? Decode(render->Png) : std::make_unique<TVaDiroImage>();
    }

    std::unique_ptr<TVaDiroResDM> Module;
    std::unique_ptr<TVaDiroResManager> S;
};

// A 68 by 17 check box gives 102 by 26 at 150 % (25.5 rounds up), 136 by 34 at 200 % and 204 by 51
// at 300 %. The 340 by 27 button gives 510 by 40 at 150 %, since 40.5 rounds to even.
TEST_F(ScaledStore, BuiltInImageAtARenderedScaleIsTheRender) {
    struct Case {
        int ppi, percent;
        const char* id;
        int w, h;
    } cases[] = {{144, 150, "VaDiroCheckBox", 102, 26},
                 {192, 200, "VaDiroCheckBox", 136, 34},
                 {288, 300, "VaDiroCheckBox", 204, 51},
                 {192, 200, "VaDiroBorderHot", 70, 70}, // drawn opaque
                 {144, 150, "VaDiroButton", 510, 40}};  // 40.5 rounds to even
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.percent));
        ScaleTo(c.ppi);
        const int before = S->ImageList()->Count();
        TVaDiroImage* img = S->GetImageByName(c.id, true);
        ASSERT_NE(img, nullptr);
        // The first lookup appends one item, under the base identifier plus the scale suffix and
        // described as AutoAdd.
        ASSERT_EQ(S->ImageList()->Count(), before + 1);
        TVaDiroBitmapItem* item = S->ImageList()->Bitmaps()->Items(before);
        EXPECT_EQ(item->Bitmap(), img);
        EXPECT_EQ(item->ResID(), IncludeDPIScaleText(c.id, KvResDPIScaleForScale(c.ppi / 96.0)));
        EXPECT_EQ(item->Description(), "AutoAdd");
        EXPECT_EQ(img->DrawMode(), gfx::TDrawMode::dmBlend) << "as a resized variant";
        EXPECT_EQ(img->Width(), c.w);
        EXPECT_EQ(img->Height(), c.h);
        EXPECT_TRUE(SamePixels(*img, *Render(c.id, c.percent)));
        // The variant must be the render, not a plain resize of the base.
        EXPECT_FALSE(SamePixels(*img, *Resized(Base(c.id), float(c.percent / 100.0))))
            << "not the resize";
        // A second lookup returns the same image and adds no item.
        EXPECT_EQ(S->GetImageByName(c.id, true), img) << "kept";
    }
}

// Frames of 17 pixels at 150 % are cut at 25 (102 div 4): each frame of the render lies in its
// cell at the same place, where a resized strip drifts half a pixel a frame.
TEST_F(ScaledStore, FramesOfTheRenderCutWhole) {
    ScaleTo(144);
    TVaDiroImage* img = S->GetImageByName("VaDiroCheckBox", true);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->Width(), 102);
    // 102 / 4 = 25, so columns 100 and 101 lie past the last cell.
    const int pitch = img->Width() / 4;
    // Returns the leftmost and rightmost columns with non-zero alpha inside a frame's cell, or
    // (pitch, −1) if the cell is empty.
    auto box = [&](int frame) {
        int left = pitch, right = -1;
        for (int y = 0; y < img->Height(); ++y)
            for (int x = 0; x < pitch; ++x)
                if (img->Pixel(frame * pitch + x, y) >> 24) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    for (int frame = 1; frame < 4; ++frame)
        EXPECT_EQ(box(frame), box(0)) << frame;
    for (int y = 0; y < img->Height(); ++y)
        for (int x = 4 * pitch; x < img->Width(); ++x)
            EXPECT_EQ(img->Pixel(x, y) >> 24, 0u) << "after the last frame, " << x << "," << y;
}

// Scales without renders, 125 and 175 %, get resized variants. Once the application replaces the
// check box with its own picture, the 200 % variant is a resize of that picture, because Base
// reads the replaced image.
TEST_F(ScaledStore, OtherScalesAndOtherPicturesAreResized) {
    TempDir dir;
    const auto file = dir / "check.png";
    TVaDiroImage mine(68, 17);
    mine.Clear(0xFF20A040);
    ASSERT_TRUE(SaveBitmap32ToPNG(mine, true, 0, file));
    struct Case {
        const char* what;
        int ppi;
        float factor;
        bool replace;
    } cases[] = {{"125 %", 120, 1.25f, false},
                 {"175 %", 168, 1.75f, false},
                 {"the application's own picture at 200 %", 192, 2.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh module for each case, so a replaced image does not carry over into the next one.
        SetUp();
        if (c.replace) {
            ASSERT_GE(S->ReplaceRes("VaDiroCheckBox", file.string(), "", ""), 0);
        }
        ScaleTo(c.ppi);
        TVaDiroImage* img = S->GetImageByName("VaDiroCheckBox", true);
        ASSERT_NE(img, nullptr);
        EXPECT_TRUE(SamePixels(*img, *Resized(Base("VaDiroCheckBox"), c.factor)));
    }
}

// Only the replaced icon loses its render; an untouched one still gets its render at 200 %.
TEST_F(ScaledStore, AnotherSkinReadIntoTheListIsResized) {
    // The same identifiers with other pixels, as a skin file read by Refresh would bring.
    TVaDiroImage other(40, 40);
    other.Clear(0xFF808000);
    S->ReplaceRes("VaDiroMsgIcon_Info", other);
    ScaleTo(192);
    EXPECT_TRUE(SamePixels(*S->GetImageByName("VaDiroMsgIcon_Info", true), *Resized(other, 2.0f)));
    EXPECT_TRUE(
        SamePixels(*S->GetImageByName("VaDiroMsgIcon_OK", true), *Render("VaDiroMsgIcon_OK", 200)))
        << "the untouched images keep their renders";
}

// An item the application adds under the @DPI200 identifier is used at 200 % in place of the
// render.
TEST_F(ScaledStore, DrawnVariantOfTheApplicationWinsOverTheRender) {
    TVaDiroImage drawn(136, 34);
    drawn.Clear(0xFF0000FF);
    S->AddRes(drawn, "VaDiroCheckBox@DPI200", "mine");
    ScaleTo(192);
    EXPECT_TRUE(SamePixels(*S->GetImageByName("VaDiroCheckBox", true), drawn));
}

TEST_F(ScaledStore, GrayAndRestoreTreatTheRenderAsAResizedVariant) {
    ScaleTo(192);
    const TImagePtr render = Render("VaDiroRadiobtn", 200);
    TVaDiroImage gray;
    gray.Assign(*render);
    for (int y = 0; y < gray.Height(); ++y)
        for (int x = 0; x < gray.Width(); ++x) {
            const uint32_t c = gray.Pixel(x, y);
            // The weights add up to 256, so white stays 255: (255 × 256) >> 8 = 255. Alpha is
            // kept.
            const uint32_t v =
                (((c >> 16) & 0xFF) * 61 + ((c >> 8) & 0xFF) * 174 + (c & 0xFF) * 21) >> 8;
            gray.SetPixel(x, y, (c & 0xFF000000u) | v << 16 | v << 8 | v);
        }
    TVaDiroImage* variant = S->MakeGrayscaleImageByID("VaDiroRadiobtn", true);
    ASSERT_NE(variant, nullptr);
    EXPECT_TRUE(SamePixels(*variant, gray));
    S->MakeGrayscaleImageByID("VaDiroRadiobtn", true);
    // Graying twice must give the same pixels as graying once.
    EXPECT_TRUE(SamePixels(*variant, gray)) << "twice is once";
    S->RestoreImageByID("VaDiroRadiobtn", true);
    EXPECT_TRUE(SamePixels(*variant, *render));
    // A base grayed at 100 % is no longer the picture the render was drawn from.
    S->RestoreImageByID("VaDiroRadiobtn", false);
    ScaleTo(96);
    S->MakeGrayscaleImageByID("VaDiroRadiobtn", false);
    ScaleTo(288);
    TVaDiroImage* at300 = S->GetImageByName("VaDiroRadiobtn", true);
    // With the base grayed, the 300 % variant is a resize of that gray base rather than the
    // render.
    EXPECT_TRUE(SamePixels(*at300, *Resized(Base("VaDiroRadiobtn"), 3.0f)));
    S->RestoreImageByID("VaDiroRadiobtn", true);
    EXPECT_TRUE(SamePixels(*at300, *Render("VaDiroRadiobtn", 300)));
}

// A pack one byte short is refused; the previous pack stays, with the same size, and its renders
// are still used.
TEST_F(ScaledStore, UnreadablePackIsRefusedAndTheRendersStay) {
    const std::span<const uint8_t> built = BuiltInScaledImagesStream();
    const std::vector<uint8_t> truncated(built.begin(), built.end() - 1);
    EXPECT_THROW(SetScaledImagesStream(truncated), vcl::EReadError);
    EXPECT_EQ(ScaledImagesStream().size(), built.size());
    ScaleTo(192);
    EXPECT_TRUE(
        SamePixels(*S->GetImageByName("VaDiroCheckBox", true), *Render("VaDiroCheckBox", 200)));
}

TEST_F(ScaledStore, PackWithoutTheRenderOrWithABrokenOneGivesResizedVariants) {
    const std::span<const uint8_t> built = BuiltInScaledImagesStream();
    // The first entry is VaDiroCheckBox at 150 %: header 12 bytes, then the name's length and
    // 14 letters, percent, size, fingerprint and length (22 bytes), so its PNG starts at 49.
    std::vector<uint8_t> badPng(built.begin(), built.end());
    ASSERT_EQ(std::string(badPng.begin() + 13, badPng.begin() + 27), "VaDiroCheckBox");
    // Scrambles bytes 57 to 248, leaving the PNG's first 8 bytes intact so the data still begins
    // as a PNG and fails only while decoding.
    for (size_t i = 49 + 8; i < 49 + 200; ++i)
        badPng[i] ^= 0x5A;
    struct Case {
        const char* what;
        std::vector<uint8_t> pack;
    } cases[] = {{"a PNG that cannot be decoded", badPng}, {"no pack", {}}};
    // Both a broken render and an empty pack must fall back to a 1.5× resize of the base.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SetScaledImagesStream(c.pack);
        ScaleTo(144);
        TVaDiroImage* img = S->GetImageByName("VaDiroCheckBox", true);
        ASSERT_NE(img, nullptr);
        EXPECT_TRUE(SamePixels(*img, *Resized(Base("VaDiroCheckBox"), 1.5f)));
    }
    // Puts the built-in pack back, which the final lookup then depends on.
    SetScaledImagesStream(built);
    EXPECT_NE(FindScaledImage("VaDiroCheckBox", 150), nullptr) << "the built-in pack again";
}

} // namespace
