/*
 * Tests the DPI helpers that scale numbers, rectangles, points and fonts by a control's or the
 * screen's density, and the helpers that find a window's monitor work area and whether a window is
 * hung. Each test first sets the global high-DPI flag and the screen's density, then asks the
 * helpers. Both settings are process-wide, so the fixture resets the simulated desktop before each
 * test and restores both settings afterwards.
 */
#include "core/uKvComm.h"
#include "core/uVaDiroIntf.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <memory>

using namespace gfx;
using namespace vadiro;

namespace {

// High-DPI mode and the screen's density for one test, put back afterwards.
class ScreenScale : public ::testing::Test {
protected:
    void SetUp() override { win::testing::ResetDesktop(); }
    void TearDown() override {
        // Without this reset the flag and a non-96 density would leak into the next test's
        // expectations.
        gActiveHighDPI = false;
        vcl::Screen->SetPixelsPerInch(96);
    }
    // A form (no window needed) at the given density.
    std::unique_ptr<vcl::TForm> FormAt(int ppi) {
        auto form = std::make_unique<vcl::TForm>(nullptr);
        // The form's own density takes effect even where the screen's is left alone, as in the
        // font test at 144.
        form->ScaleForPPI(ppi);
        return form;
    }
};

TEST_F(ScreenScale, ScalesByTheDensityOfTheControlWhenHighDpiIsOn) {
    gActiveHighDPI = true;
    vcl::Screen->SetPixelsPerInch(144);
    auto form = FormAt(144);
    // 144 / 96 = 1.5.
    EXPECT_DOUBLE_EQ(GetDPIScaleValue(form.get()), 1.5);
    EXPECT_TRUE(AppInHighDPIMode());
    struct Case {
        int in, out;
    } cases[] = {{27, 41}, {-27, -41}, {0, 0}, {1, 2}, {2, 3}, {100, 150}};
    // 27 × 1.5 = 40.5 gives 41, and -40.5 gives -41; 1 × 1.5 = 1.5 gives 2.
    for (const auto& c : cases)
        EXPECT_EQ(GetDPIScaledPixels(form.get(), c.in), c.out) << c.in << " (halves away from 0)";
    EXPECT_EQ(GetDPIScaledPixels(form.get(), TRect{1, 2, 27, 100}), (TRect{2, 3, 41, 150}));
    EXPECT_EQ(GetDPIScaledPixels(form.get(), TPoint{-27, 27}), (TPoint{-41, 41}));
    // 12 -> 18 pixels -> 13.5 points, which rounds to the even 14; 9 -> 14 -> 10.5 -> 10.
    EXPECT_EQ(GetDPIScaledFontSize(form.get(), 12), 14);
    EXPECT_EQ(GetDPIScaledFontSize(form.get(), 9), 10);
}

TEST_F(ScreenScale, EverythingIsTheIdentityWhileHighDpiIsOff) {
    vcl::Screen->SetPixelsPerInch(192);
    auto form = FormAt(192);
    // With the flag off the scale is 1.0 even at 192 dpi and even without a control.
    EXPECT_DOUBLE_EQ(GetDPIScaleValue(form.get()), 1.0);
    EXPECT_DOUBLE_EQ(GetDPIScaleValue(nullptr), 1.0);
    EXPECT_FALSE(AppInHighDPIMode());
    EXPECT_EQ(GetDPIScaledPixels(form.get(), 27), 27);
    EXPECT_EQ(GetDPIScaledPixels(nullptr, TRect{1, 2, 3, 4}), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(GetDPIScaledFontSize(form.get(), 12), 12);
    vcl::TFont font;
    font.SetSize(9);
    SetDPIScaledFont(form.get(), font);
    EXPECT_EQ(font.Size(), 9);
}

TEST_F(ScreenScale, WithoutAControlTheScreenDensityCounts) {
    gActiveHighDPI = true;
    vcl::Screen->SetPixelsPerInch(120);
    // 120 / 96 = 1.25, taken from the screen because no control is given.
    EXPECT_DOUBLE_EQ(GetDPIScaleValue(nullptr), 1.25);
    EXPECT_EQ(GetDPIScaledPixels(nullptr, 10), 13); // 12.5 rounds away from zero
    vcl::Screen->SetPixelsPerInch(96);
    EXPECT_FALSE(AppInHighDPIMode()) << "a 96 dpi screen is not a scaled one";
    EXPECT_EQ(GetDPIScaledFontSize(nullptr, 12), 12);
}

TEST_F(ScreenScale, ScaledFontsKeepTheirOwnStyleAndColour) {
    gActiveHighDPI = true;
    auto form = FormAt(144);
    vcl::TFont main, hot;
    main.SetName("Tahoma");
    main.SetSize(10);
    SetDPIScaledFont(form.get(), main);
    // 10 points × 1.5 = 15.
    EXPECT_EQ(main.Size(), 15);
    hot.SetStyle({vcl::TFontStyle::fsUnderline});
    hot.SetColor(clRed);
    // Copies the size and name from main but keeps hot's own style and colour.
    SetDPIScaledFont(main, hot);
    EXPECT_EQ(hot.Size(), 15);
    EXPECT_EQ(hot.Name(), "Tahoma");
    EXPECT_EQ(hot.Style(), vcl::TFontStyles({vcl::TFontStyle::fsUnderline}));
    EXPECT_EQ(hot.Color(), clRed);
}

TEST_F(ScreenScale, WorkAreaOfTheMonitorHoldingTheWindow) {
    // Two monitors: an 800 x 600 one whose work area ends at 560, and a second one to its right
    // whose work area starts at y = 30.
    win::testing::ResetDesktop({{{0, 0, 800, 600}, {0, 0, 800, 560}, true},
                                {{800, 0, 1824, 768}, {800, 30, 1824, 768}, false}});
    auto form = FormAt(96);
    // Left = 900 puts the form on the second monitor.
    form->SetBounds(900, 100, 50, 50);
    win::HWND w = form->Handle();
    ASSERT_TRUE(w);
    // true asks for the work area, false for the whole monitor.
    EXPECT_EQ(GetMonitorWorkArea(w, true), (TRect{800, 30, 1824, 768}));
    EXPECT_EQ(GetMonitorWorkArea(w, false), (TRect{800, 0, 1824, 768}));
    EXPECT_FALSE(IsHungAppWindowNT(w));
    form.reset();
    // After reset the window is destroyed, so the handle no longer names a live window.
    EXPECT_TRUE(IsHungAppWindowNT(w)) << "a window that is gone is not waited for";

    win::testing::ResetDesktop({{{0, 0, 640, 480}, {0, 0, 640, 440}, true}});
    // With no window the single monitor's areas are returned.
    EXPECT_EQ(GetMonitorWorkArea(nullptr, true), (TRect{0, 0, 640, 440}));
    EXPECT_EQ(GetMonitorWorkArea(nullptr, false), (TRect{0, 0, 640, 480}));
}

} // namespace
