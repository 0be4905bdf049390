// Images embedded in the test program by vadiro_embed_images (see CMakeLists.txt): the block
// VaDiroTestImages holds data/app_badge.png, data/Opaque_Tile.png and a copy of the badge
// under an odd file name.
#include "vadiro_embedded/VaDiroTestImages.h"

#include "platform/gfx/BmpImage.h"
#include "platform/gfx/JpegImage.h"
#include "platform/gfx/PngImage.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"
#include "resources/uVaDiroResManager.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vadiro;
using testing_support::Hex;

namespace {

// The odd file name without its extension, as the block names the image.
const std::string kOddName = "we\"ird 'name' ?\?= $x %s {a} (*) \xc3\xa9";

// A store of its own over a list of its own.
class Embedded : public ::testing::Test {
protected:
    void SetUp() override {
        List = std::make_unique<TVaDiroImageList>(nullptr);
        S = std::make_unique<TVaDiroResManager>();
        S->SetImageList(List.get());
    }
    void TearDown() override {
        S.reset();
        List.reset();
    }
    int Count() const { return List->Count(); }
    TVaDiroBitmapItem* Item(int i) const { return List->Bitmaps()->Items(i); }

    const TKvEmbeddedImages* Block = vadiro_embedded::VaDiroTestImages();
    std::unique_ptr<TVaDiroImageList> List;
    std::unique_ptr<TVaDiroResManager> S;
};

TEST_F(Embedded, AddResTakesTheNamedImageOfTheBlockAsAFileWouldBeTaken) {
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(Block->Name(), "VaDiroTestImages");
    ASSERT_EQ(Block->Images().size(), 3u);

    // An empty identifier becomes the image's name; a PNG with alpha blends.
    EXPECT_EQ(S->AddRes(Block, "app_badge", "", "badge"), 0);
    EXPECT_EQ(Item(0)->ResID(), "app_badge");
    EXPECT_EQ(Item(0)->Description(), "badge");
    const TVaDiroImage* badge = Item(0)->Bitmap();
    ASSERT_EQ(badge->Width(), 3);
    ASSERT_EQ(badge->Height(), 2);
    EXPECT_EQ(badge->DrawMode(), gfx::TDrawMode::dmBlend);
    EXPECT_EQ(Hex(badge->Pixel(0, 0)), Hex(0xFFFF0000));
    EXPECT_EQ(Hex(badge->Pixel(1, 0)), Hex(0x800000FF)) << "straight alpha";
    EXPECT_EQ(badge->Pixel(2, 0) >> 24, 0u);
    EXPECT_EQ(Hex(badge->Pixel(1, 1)), Hex(0xFFFFFFFF));

    // Names compare as identifiers do; an opaque PNG stays opaque; the given identifier wins.
    EXPECT_EQ(S->AddRes(Block, " OPAQUE_tile\t", "Tile", ""), 1);
    EXPECT_EQ(Item(1)->ResID(), "Tile");
    const TVaDiroImage* tile = Item(1)->Bitmap();
    EXPECT_EQ(tile->DrawMode(), gfx::TDrawMode::dmOpaque);
    EXPECT_EQ(Hex(tile->Pixel(0, 0)), Hex(0xFFFFFF00));
    EXPECT_EQ(Hex(tile->Pixel(1, 1)), Hex(0xFF808080));
    EXPECT_EQ(S->GetImageByName("tile", true), tile);

    // A file name with quotes, a dollar, a trigraph and UTF-8 comes through byte for byte.
    EXPECT_EQ(S->AddRes(Block, kOddName, "", ""), 2);
    EXPECT_EQ(Item(2)->ResID(), kOddName);
    EXPECT_EQ(Hex(Item(2)->Bitmap()->Pixel(1, 0)), Hex(0x800000FF));
}

TEST_F(Embedded, BlocksAreFoundByTheirExactName) {
    EXPECT_EQ(FindEmbeddedImages("VaDiroTestImages"), Block);
    EXPECT_EQ(FindEmbeddedImages("vadirotestimages"), nullptr);
    EXPECT_EQ(FindEmbeddedImages(""), nullptr);
    // A second block under a taken name does not replace the first.
    static constexpr unsigned char byte[] = {0};
    static constexpr TKvEmbeddedImage one[] = {{"x", byte, 1}};
    static constexpr TKvEmbeddedImages twin("VaDiroTestImages", one);
    EXPECT_FALSE(RegisterEmbeddedImages(twin));
    EXPECT_EQ(FindEmbeddedImages("VaDiroTestImages"), Block);
}

// As loading a missing resource of a module does: an error naming it, and nothing added.
TEST_F(Embedded, MissingBlockOrImageRaisesAndAddsNothing) {
    struct Case {
        const char* what;
        const TKvEmbeddedImages* block;
        std::string name;
    } cases[] = {
        {"no block", nullptr, "app_badge"},
        {"unknown block", FindEmbeddedImages("NoSuchBlock"), "app_badge"},
        {"unknown image", Block, "missing"},
        {"the file name is not the resource name", Block, "app_badge.png"},
        {"empty name", Block, ""},
        {"blank name", Block, "  "},
    };
    const uint64_t changes = S->ChangeCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            S->AddRes(c.block, c.name, "id", "");
            ADD_FAILURE() << "no error";
        } catch (const EResNotFound& e) {
            EXPECT_EQ(std::string(e.what()), "Resource " + c.name + " not found");
        }
    }
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(S->ChangeCount(), changes);
}

// An embedded block is data like any file: what cannot be decoded raises the decoder's error.
TEST_F(Embedded, UnreadableImagesRaiseTheDecodersErrorAndAddNothing) {
    const TKvEmbeddedImage& badge = Block->Images()[0];
    ASSERT_GT(badge.Size, 40u);
    std::vector<unsigned char> corrupt(badge.Data, badge.Data + badge.Size);
    corrupt[corrupt.size() - 20] ^= 0xFF; // inside the compressed pixels
    static constexpr unsigned char jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16};
    static constexpr unsigned char text[] = {'h', 'e', 'l', 'l', 'o'};
    static constexpr unsigned char pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr unsigned char bmpStart[] = {'B', 'M', 0x3A, 0, 0, 0};
    const TKvEmbeddedImage images[] = {
        {"truncated", badge.Data, 40},
        {"corrupt", corrupt.data(), corrupt.size()},
        {"signature", pngSignature, sizeof pngSignature},
        {"jpeg", jpegStart, sizeof jpegStart},
        {"bmp", bmpStart, sizeof bmpStart},
        {"text", text, sizeof text},
        {"empty", text, 0},
    };
    const TKvEmbeddedImages block("Bad", images);
    EXPECT_THROW(S->AddRes(&block, "truncated", "", ""), gfx::EPngError);
    EXPECT_THROW(S->AddRes(&block, "corrupt", "", ""), gfx::EPngError);
    EXPECT_THROW(S->AddRes(&block, "signature", "", ""), gfx::EPngError);
    EXPECT_THROW(S->AddRes(&block, "jpeg", "", ""), gfx::EJpegError);
    EXPECT_THROW(S->AddRes(&block, "bmp", "", ""), gfx::EBmpError);
    for (const char* other : {"text", "empty"}) {
        try {
            S->AddRes(&block, other, "", "");
            ADD_FAILURE() << other << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("only PNG, JPEG and BMP"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(Count(), 0);
}

// A Windows bitmap embedded as bytes is recognised by its signature like PNG and JPEG.
TEST_F(Embedded, BitmapsAreReadByTheirSignature) {
    // 2 x 1, 24 bits, bottom-up: blue then red, each row padded to 4 bytes.
    static constexpr unsigned char bmp[] = {
        'B',  'M', 62, 0, 0, 0,    0, 0, 0, 0, 54, 0, 0, 0, // file header
        40,   0,   0,  0, 2, 0,    0, 0, 1, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
        8,    0,   0,  0, 0, 0,    0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, // info header
        0xFF, 0,   0,  0, 0, 0xFF, 0, 0};
    const TKvEmbeddedImage images[] = {{"pixels", bmp, sizeof bmp}};
    const TKvEmbeddedImages block("Bitmaps", images);
    ASSERT_EQ(S->AddRes(&block, "PIXELS", "", ""), 0);
    TVaDiroImage* image = S->GetImageByName("pixels", true);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width(), 2);
    EXPECT_EQ(image->Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image->Pixel(1, 0), 0xFFFF0000u);
}

} // namespace
