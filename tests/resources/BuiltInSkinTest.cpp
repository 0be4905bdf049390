/*
 * Checks the skin compiled into the library against catalogue.tsv in the artwork folder: the main
 * image list holds the catalogue's 84 images in the same order, with the listed sizes and draw
 * modes. The stored form must carry each image as a data block 8 bytes longer than 4 bytes a
 * pixel. The frame layouts must follow the catalogue, and the button strip must cut into 68-pixel
 * states. Rows and list items are matched by index, so the catalogue file and the built-in list
 * must keep the same order.
 */
#include "core/uVaDiroIntf.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"
#include "resources/uVaDiroResManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vadiro;

namespace {

// One catalogue row; Blend holds only when the mode column reads dmBlend.
struct TRow {
    std::string ID;
    int Width = 0, Height = 0;
    bool Blend = true;
};

// The skin's catalogue as the artwork folder lists it.
std::vector<TRow> Catalogue() {
    // A missing file yields no rows, and the count assertion then fails.
    std::ifstream in(VADIRO_SKIN_DIR "/catalogue.tsv");
    std::vector<TRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream cells(line);
        std::string index, id, w, h, mode;
        // The columns read are index, identifier, width, height and draw mode; any further columns
        // are ignored here.
        std::getline(cells, index, '\t');
        std::getline(cells, id, '\t');
        std::getline(cells, w, '\t');
        std::getline(cells, h, '\t');
        std::getline(cells, mode, '\t');
        // stoi throws if a width or height cell is not a number.
        rows.push_back({id, std::stoi(w), std::stoi(h), mode == "dmBlend"});
    }
    return rows;
}

TEST(BuiltInSkin, TheMainListHoldsTheCatalogueInStoredOrder) {
    TVaDiroResManager* store = TVaDiroResManagerObj();
    TVaDiroImageList* list = VaDiroResDM()->VaDiroImageListMain();
    ASSERT_EQ(store->ImageList(), list);
    const auto rows = Catalogue();
    ASSERT_EQ(rows.size(), 84u);
    ASSERT_EQ(list->Count(), 84);
    // The first and last identifiers pin both ends of the stored order.
    EXPECT_EQ(store->IndexOfRes("VaDiroSlides"), 83);
    EXPECT_EQ(store->IndexOfRes("VaDiroCheckBox"), 0);
    int opaque = 0;
    for (int i = 0; i < 84; ++i) {
        const auto& row = rows[size_t(i)];
        SCOPED_TRACE(row.ID);
        TVaDiroBitmapItem* item = list->Bitmaps()->Items(i);
        EXPECT_EQ(item->ResID(), row.ID);
        EXPECT_EQ(item->Description(), "");
        const TVaDiroImage* img = item->Bitmap();
        ASSERT_EQ(img->Width(), row.Width);
        ASSERT_EQ(img->Height(), row.Height);
        EXPECT_EQ(img->ResamplerClassName(), "TNearestResampler");
        EXPECT_EQ(img->DrawMode(), row.Blend ? gfx::TDrawMode::dmBlend : gfx::TDrawMode::dmOpaque);
        // Opaque images are checked pixel by pixel for full alpha in the top byte.
        if (!row.Blend) {
            ++opaque;
            for (int y = 0; y < img->Height(); ++y)
                for (int x = 0; x < img->Width(); ++x)
                    ASSERT_EQ(img->Pixel(x, y) >> 24, 0xFFu) << x << "," << y;
        }
        EXPECT_EQ(TrimDPIScaleText(row.ID), row.ID) << "no scale suffixes";
    }
    // Exactly three catalogue rows are opaque.
    EXPECT_EQ(opaque, 3);
}

TEST(BuiltInSkin, TheStoredFormCarriesEachImageAsAnExactDataBlock) {
    std::span<const uint8_t> form = BuiltInResDMStream();
    ASSERT_GE(form.size(), 4u);
    // The stream must open with the TPF0 signature of a binary form before it is converted to
    // text.
    EXPECT_EQ(std::string(form.begin(), form.begin() + 4), "TPF0");
    const std::string text = vcl::ObjectBinaryToText(form);
    EXPECT_EQ(text.rfind("object VaDiroResDM: TVaDiroResDM", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("object VaDiroImageListMain: TVaDiroImageList"), std::string::npos);
    EXPECT_EQ(text.find("Description"), std::string::npos) << "no item sets a description";

    // The "VaDiroButton" item's Data block: 8 + 340 x 27 x 4 bytes, written as hex digits.
    const size_t at = text.find("ResID = 'VaDiroButton'");
    ASSERT_NE(at, std::string::npos);
    const size_t open = text.find("Bitmap.Data = {", at);
    const size_t close = text.find('}', open);
    ASSERT_NE(close, std::string::npos);
    size_t digits = 0;
    // Counting starts just past the 15 characters of "Bitmap.Data = {" and skips line breaks and
    // spaces.
    for (size_t i = open + 15; i < close; ++i)
        digits += std::isxdigit(static_cast<unsigned char>(text[i])) ? 1 : 0;
    // Two hex digits a byte: 8 + 340 × 27 × 4 = 36728 bytes.
    EXPECT_EQ(digits / 2, 36728u);
    TVaDiroImageList* list = VaDiroResDM()->VaDiroImageListMain();
    for (int i = 0; i < list->Count(); ++i) {
        const TVaDiroImage& img = *list->Bitmap(i);
        EXPECT_EQ(EncodeBitmapData(img).size(), 8u + size_t(img.Width()) * img.Height() * 4) << i;
    }
}

TEST(BuiltInSkin, LayoutsFollowTheCatalogue) {
    auto layouts = BuiltInImageLayouts();
    ASSERT_EQ(layouts.size(), 84u);
    TVaDiroImageList* list = VaDiroResDM()->VaDiroImageListMain();
    int vertical = 0;
    for (size_t i = 0; i < layouts.size(); ++i) {
        EXPECT_EQ(list->Bitmaps()->Items(int(i))->ResID(), layouts[i].ResID);
        const TVaDiroImage& img = *list->Bitmap(int(i));
        const int side = layouts[i].Vertical ? img.Height() : img.Width();
        // Each frame must be at least one pixel along the strip's axis.
        EXPECT_GE(side / layouts[i].Frames, 1) << layouts[i].ResID;
        vertical += layouts[i].Vertical ? 1 : 0;
    }
    EXPECT_EQ(layouts[1].Frames, 5) << "VaDiroButton";
    // The button strip has 5 frames, and exactly two images are laid out vertically.
    EXPECT_EQ(vertical, 2);
}

// A strip of 340 pixels in 5 frames gives 68 pixels a frame; each of the four state getters must
// return a 68 by 27 frame.
TEST(BuiltInSkin, TheButtonStripCutsIntoItsStates) {
    TPngPictures strip;
    strip.SetCount(5);
    strip.SetImage("VaDiroButton");
    TVaDiroImage frame;
    for (auto get : {&TPngPictures::GetNormalImage, &TPngPictures::GetHotImage,
                     &TPngPictures::GetPressedImage, &TPngPictures::GetDisableImage}) {
        ASSERT_TRUE((strip.*get)(&frame));
        EXPECT_EQ(frame.Width(), 68);
        EXPECT_EQ(frame.Height(), 27);
    }
    EXPECT_EQ(strip.GetSingleWidth(), 68);
}

} // namespace
