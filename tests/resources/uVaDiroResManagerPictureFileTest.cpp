// The store's picture files: Windows bitmaps load like the other formats, and a path that is
// not a regular file is refused at once instead of blocking the painter.
#include "resources/uVaDiroResManager.h"

#include "platform/gfx/BmpImage.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

using namespace vadiro;
using testing_support::Hex;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// A bottom-up BITMAPINFOHEADER file of 24 or 32 bits; rows given top first as pixels.
std::vector<uint8_t> BmpFile(int bits, const std::vector<std::vector<gfx::TColor32>>& rows) {
    const uint32_t w = uint32_t(rows[0].size()), h = uint32_t(rows.size());
    const uint32_t stride = (w * uint32_t(bits) + 31) / 32 * 4;
    std::vector<uint8_t> f(54 + stride * h, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put(2, uint32_t(f.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, h, 4);
    put(26, 1, 2);
    put(28, uint32_t(bits), 2);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            put(54 + (h - 1 - y) * stride + x * uint32_t(bits / 8), rows[y][x], bits / 8);
    return f;
}

class StorePictureFiles : public ::testing::Test {
protected:
    void SetUp() override { S->SetImageList(List.get()); }
    void TearDown() override {
        S.reset();
        List.reset();
        FreeVaDiroResDM();
        SetDefaultResDMStream(BuiltInResDMStream());
    }
    std::unique_ptr<TVaDiroImageList> List = std::make_unique<TVaDiroImageList>(nullptr);
    std::unique_ptr<TVaDiroResManager> S = std::make_unique<TVaDiroResManager>();
    TempDir Dir;
};

} // namespace

TEST_F(StorePictureFiles, BitmapsLoadWithTheirAlphaAndTheDrawModeStays) {
    testing_support::WriteFile(Dir / "plain.BMP",
                               BmpFile(24, {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFF102030}}));
    testing_support::WriteFile(Dir / "alpha.bmp", BmpFile(32, {{0x80FF0000, 0x00000000}}));
    EXPECT_EQ(S->AddRes((Dir / "plain.BMP").string(), "", ""), 0);
    const TVaDiroImage* plain = List->Bitmaps()->Items(0)->Bitmap();
    EXPECT_EQ(List->Bitmaps()->Items(0)->ResID(), "plain");
    ASSERT_EQ(plain->Width(), 2);
    ASSERT_EQ(plain->Height(), 2);
    EXPECT_EQ(Hex(plain->Pixel(1, 0)), Hex(0xFF00FF00));
    EXPECT_EQ(Hex(plain->Pixel(0, 1)), Hex(0xFF0000FF));

    TVaDiroImage* alpha = S->GetImageByName((Dir / "alpha.bmp").string(), true);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(Hex(alpha->Pixel(0, 0)), Hex(0x80FF0000));
    EXPECT_EQ(Hex(alpha->Pixel(1, 0)), Hex(0x00000000));
    EXPECT_EQ(alpha->DrawMode(), TVaDiroImage().DrawMode()) << "only a PNG sets the draw mode";

    testing_support::WriteFile(Dir / "rle.bmp", [] {
        auto f = BmpFile(24, {{0}});
        f[30] = 1; // BI_RLE8
        return f;
    }());
    EXPECT_THROW(S->AddRes((Dir / "rle.bmp").string(), "", ""), gfx::EBmpError);
}

TEST_F(StorePictureFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    for (const char* name : {"pipe.png", "pipe.jpg", "pipe.bmp"}) {
        SCOPED_TRACE(name);
        const fs::path fifo = Dir / name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_THROW(S->AddRes(fifo.string(), "", ""), std::runtime_error);
        EXPECT_EQ(S->GetImageByName(fifo.string(), true), nullptr);
    }
}

// Refresh makes the design-time file from the default list only where nothing is: a FIFO in its
// place is neither written to nor read from, either of which would wait for a peer forever.
TEST_F(StorePictureFiles, RefreshOfAFifoReportsTheFileMissingWithoutWaiting) {
    const fs::path fifo = Dir / "res.tmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        S->Refresh(fifo.string());
        FAIL() << "a FIFO was taken for the file";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not found VaDiroDesignTimeRes.tmp file!");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}
