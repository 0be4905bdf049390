#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "core/uVaDiroIntf.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/HeadlessBackend.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace gfx;
using namespace vadiro;
using testing_support::Hex;

namespace {

constexpr TColor32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kHalfGreen = 0x8000FF00,
                   kWhite = 0xFFFFFFFF;

// Every channel within one step of the expected colour.
::testing::AssertionResult Near(TColor32 got, TColor32 want) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 1)
            return ::testing::AssertionFailure() << Hex(got) << " is not near " << Hex(want);
    return ::testing::AssertionSuccess();
}

// The screen at 144 pixels per inch, in high-DPI mode unless a test turns it off; put back
// afterwards.
class ImageListScale : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::ResetDesktop();
        gActiveHighDPI = true;
        vcl::Screen->SetPixelsPerInch(144);
        FForm = std::make_unique<vcl::TForm>(nullptr);
        FForm->ScaleForPPI(144);
        // One 16 x 16 image: red left half, blue right half.
        FList = std::make_unique<vcl::TImageList>(nullptr);
        TBitmap32 b(16, 16);
        b.FillRect(0, 0, 8, 16, kRed);
        b.FillRect(8, 0, 16, 16, kBlue);
        FList->Add(b);
    }
    void TearDown() override {
        gActiveHighDPI = false;
        vcl::Screen->SetPixelsPerInch(96);
    }
    std::unique_ptr<vcl::TForm> FForm;
    std::unique_ptr<vcl::TImageList> FList;
};

} // namespace

TEST_F(ImageListScale, ScaledCopyIsTheImageResizedByTheDensity) {
    for (const vcl::TControl* control : {static_cast<const vcl::TControl*>(FForm.get()),
                                         static_cast<const vcl::TControl*>(nullptr)}) {
        TBitmap32 dest;
        ASSERT_TRUE(GetDPIScaledImageList(control, FList.get(), 0, dest));
        ASSERT_EQ(dest.Width(), 24);
        ASSERT_EQ(dest.Height(), 24);
        EXPECT_EQ(dest.DrawMode(), TDrawMode::dmBlend);
        // Away from the seam and the edges the halves keep their colours.
        for (int y = 2; y < 22; ++y) {
            for (int x = 2; x < 10; ++x)
                EXPECT_TRUE(Near(dest.Pixel(x, y), kRed)) << x << "," << y;
            for (int x = 14; x < 22; ++x)
                EXPECT_TRUE(Near(dest.Pixel(x, y), kBlue)) << x << "," << y;
        }
        // The PNG form carries the same pixels, alpha included.
        TPngImage png;
        ASSERT_TRUE(GetDPIScaledImageList(control, FList.get(), 0, png));
        ASSERT_EQ(png.Width(), 24u);
        ASSERT_EQ(png.Height(), 24u);
        EXPECT_EQ(png.ColorType, TPngColorType::RGBAlpha);
        EXPECT_EQ(png.Pixels(), std::vector<TColor32>(dest.Bits(), dest.Bits() + 24 * 24));
    }
    // An index outside the list gives a transparent copy of the scaled size.
    TBitmap32 none;
    ASSERT_TRUE(GetDPIScaledImageList(FForm.get(), FList.get(), 5, none));
    ASSERT_EQ(none.Width(), 24);
    for (int i = 0; i < 24 * 24; ++i)
        ASSERT_EQ(none.Bits()[i] >> 24, 0u) << i;
}

TEST_F(ImageListScale, NoCopyWithoutAScaleOrWithoutAList) {
    auto untouched = [](const TBitmap32& b) { return b.Width() == 1 && b.Pixel(0, 0) == kWhite; };
    TBitmap32 dest(1, 1);
    dest.Clear(kWhite);
    TPngImage png;
    // No list: nothing to draw, and no crash.
    EXPECT_FALSE(GetDPIScaledImageList(FForm.get(), nullptr, 0, dest));
    EXPECT_FALSE(GetDPIScaledImageList(FForm.get(), nullptr, 0, png));
    EXPECT_TRUE(untouched(dest));
    // A 96 ppi control in high-DPI mode: scale 1.
    vcl::TForm plain(nullptr);
    EXPECT_FALSE(GetDPIScaledImageList(&plain, FList.get(), 0, dest));
    // High-DPI mode off: scale 1 even on the 144 ppi screen.
    gActiveHighDPI = false;
    EXPECT_FALSE(GetDPIScaledImageList(FForm.get(), FList.get(), 0, dest));
    EXPECT_FALSE(GetDPIScaledImageList(nullptr, FList.get(), 0, png));
    EXPECT_TRUE(untouched(dest));
    EXPECT_EQ(png.Width(), 0u);
}

TEST(GetPngFromImageList, AlphaListsKeepAlphaOthersAreKeyedByFuchsia) {
    vcl::TImageList list(2, 2);
    TBitmap32 b(2, 2);
    testing_support::FillPixels(b, {{kRed, kHalfGreen}, {kWhite, 0}});
    list.Add(b);
    struct Case {
        vcl::TColorDepth depth;
        int index;
        std::vector<TColor32> expected;
    } cases[] = {
        {vcl::TColorDepth::cd32Bit, 0, {kRed, kHalfGreen, kWhite, 0}},
        {vcl::TColorDepth::cd32Bit, 1, {0, 0, 0, 0}},
        // Half green over fuchsia is opaque; the untouched fuchsia becomes transparent.
        {vcl::TColorDepth::cd24Bit, 0, {kRed, 0xFF7F807F, kWhite, 0x00FF00FF}},
        {vcl::TColorDepth::cdDeviceDependent, -1, {0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF}},
    };
    for (const auto& tc : cases) {
        list.SetColorDepth(tc.depth);
        const TPngImage png = GetPngFromImageList(list, tc.index);
        ASSERT_EQ(png.Width(), 2u);
        ASSERT_EQ(png.Height(), 2u);
        EXPECT_EQ(png.ColorType, TPngColorType::RGBAlpha);
        std::vector<std::string> got, want;
        for (TColor32 c : png.Pixels())
            got.push_back(Hex(c));
        for (TColor32 c : tc.expected)
            want.push_back(Hex(c));
        EXPECT_EQ(got, want) << int(tc.depth) << " " << tc.index;
    }
}
