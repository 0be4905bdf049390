// The packer's check of the renders for scaled screens: a render it packs has the store's size
// and transparent pixels after the last frame; anything else stops the build, naming the file.
#include "ScaledPack.h"

#include "core/uGR32_Png.h"
#include "core/uVaDiroIntf.h"
#include "resources/uVaDiroResDM.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A strip of 4 frames, 6 x 2 (frames of 1 pixel, 2 columns left over), and a 2 x 2 picture. At
// 150 % they are 9 x 3 (frames of 2 pixels, column 8 left over) and 3 x 3.
std::vector<skinpack::TCatalogueRow> Rows() {
    // Dot sets Index 1 while Strip keeps its default Index.
    skinpack::TCatalogueRow strip, dot;
    strip.ID = "Strip";
    strip.Width = 6;
    strip.Height = 2;
    strip.Frames = 4;
    dot.Index = 1;
    dot.ID = "Dot";
    dot.Width = dot.Height = 2;
    return {strip, dot};
}

// Columns from TransparentFrom on become 0, fully transparent. The default 1 << 30 is past any
// width, so nothing is cleared. A failed save ends this helper through ASSERT_TRUE.
void Save(const fs::path& Path, int W, int H, gfx::TColor32 Fill, int TransparentFrom = 1 << 30) {
    vadiro::TVaDiroImage image(W, H);
    image.Clear(Fill);
    for (int y = 0; y < H; ++y)
        for (int x = TransparentFrom; x < W; ++x)
            image.SetPixel(x, y, 0);
    ASSERT_TRUE(vadiro::SaveBitmap32ToPNG(image, true, 0, Path));
}

std::vector<uint8_t> Bytes(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SkinpackScaled, PacksRendersOfTheStoresSizeWithTheirFingerprints) {
    TempDir dir;
    // The strip's 150 % size, 9 x 3, with column 8, after the last frame, transparent.
    Save(dir / "Strip.png", 9, 3, 0xFF336699, 8);
    Save(dir / "Dot.png", 3, 3, 0x80FF0000);
    // The fingerprints 11 and 22 go to the rows in order and come back as SourceHash.
    const auto pack = skinpack::BuildScaledPack(Rows(), {11, 22}, {{150, dir.Path()}});
    const auto images = vadiro::ReadScaledImagePack(pack);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].ResID, "Strip");
    EXPECT_EQ(images[0].Percent, 150);
    EXPECT_EQ(images[0].SourceWidth, 6);
    EXPECT_EQ(images[0].SourceHeight, 2);
    EXPECT_EQ(images[0].SourceHash, 11u);
    // The render is stored unchanged, so its bytes equal the file on disk.
    EXPECT_EQ(std::vector<uint8_t>(images[0].Png.begin(), images[0].Png.end()),
              Bytes(dir / "Strip.png"))
        << "the file as it is";
    EXPECT_EQ(images[1].ResID, "Dot");
    EXPECT_EQ(images[1].SourceHash, 22u);
}

TEST(SkinpackScaled, BadRendersStopThePackingNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> spoil;
        const char* message;
    } cases[] = {
        {"the strip at twice the 100 % size rounded up",
         [](const TempDir& d) { Save(d / "Strip.png", 10, 3, 0xFF336699, 8); },
         "Strip.png: the PNG is 10 x 3, the store's variant is 9 x 3"},
        {"a coloured column after the last frame",
         [](const TempDir& d) { Save(d / "Strip.png", 9, 3, 0xFF336699); },
         "Strip.png: a pixel after the last frame is not transparent"},
        {"a missing render", [](const TempDir& d) { fs::remove(d / "Dot.png"); }, "cannot open"},
        {"a file that is no PNG",
         [](const TempDir& d) {
             // Four bytes lacking the PNG signature. The empty expected message matches any text,
             // so only the throw itself is checked.
             testing_support::WriteFile(d / "Dot.png", {'G', 'I', 'F', '8'});
         },
         ""},
    };
    // Each case starts from a fresh folder with two valid renders and spoils one thing, so a throw
    // can only come from that change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Save(dir / "Strip.png", 9, 3, 0xFF336699, 8);
        Save(dir / "Dot.png", 3, 3, 0x80FF0000);
        c.spoil(dir);
        try {
            skinpack::BuildScaledPack(Rows(), {11, 22}, {{150, dir.Path()}});
            ADD_FAILURE() << "packed";
        } catch (const std::exception& e) {
            // A containment check: the expected words need only appear somewhere in the thrown
            // text.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
