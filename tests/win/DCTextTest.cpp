// Text on device contexts: selected fonts, colours and background mode, drawing and measuring,
// and the caption text of the default frame.
#include "WinTestUtil.h"

#include "support/TestUtil.h"

using namespace win;
using namespace wintest;
namespace wt = win::testing;

namespace {

// The bounding box of the pixels that differ from `background`; empty when none do.
RECT InkBox(const gfx::TBitmap32& bmp, gfx::TColor32 background, const RECT& area) {
    // The box starts inverted, with left at the area's right edge and top at its bottom, so the
    // first differing pixel pulls every side in. A lone pixel at (5, 3) gives {5, 3, 6, 4}. If no
    // pixel differs, the box stays inverted, IsEmpty holds and an all-zero RECT is returned.
    RECT box{area.Right, area.Bottom, area.Left, area.Top};
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (bmp.Pixel(x, y) != background) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box.IsEmpty() ? RECT{} : box;
}

// A white 120 x 40 image with a DC on it.
struct DCFixture : TWinTest {
    gfx::TBitmap32 image{120, 40};
    HDC dc = nullptr;
    void SetUp() override {
        TWinTest::SetUp();
        image.Clear(gfx::clWhite32);
        // The image is cleared before the DC is created, so every test starts from all-white
        // pixels. TearDown deletes the DC before the base class tears down.
        dc = CreateBitmapDC(&image);
    }
    void TearDown() override {
        DeleteDC(dc);
        TWinTest::TearDown();
    }
};

} // namespace

TEST_F(DCFixture, TextStateStartsAtTheSystemDefaultsAndFollowsSaveAndRestore) {
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextColor(dc), gfx::clBlack);
    EXPECT_EQ(GetBkColor(dc), gfx::clWhite);
    HFONT big = CreateFontIndirect({.Name = "Tahoma", .Height = -24});
    // SelectObject returns the font it replaces, so a fresh DC reports nullptr here.
    EXPECT_EQ(SelectObject(dc, big), nullptr) << "the system font was selected";
    const int saved = SaveDC(dc);
    SetTextColor(dc, gfx::clRed);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, nullptr);
    RestoreDC(dc, saved);
    EXPECT_EQ(GetTextColor(dc), gfx::clBlack);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    // Selecting nullptr hands back whatever was selected. Getting big back proves RestoreDC
    // reselected the saved font, undoing the nullptr selection made after SaveDC.
    EXPECT_EQ(SelectObject(dc, nullptr), big);
    EXPECT_EQ(SetBkMode(dc, 7), 0) << "no such mode";
    EXPECT_EQ(SetBkMode(nullptr, TRANSPARENT), 0);
    EXPECT_TRUE(DeleteObject(big));
}

TEST_F(DCFixture, DrawingAndMeasuringUseTheSelectedFont) {
    gfx::TSize small{}, large{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Wg", &small));
    HFONT big = CreateFontIndirect({.Name = "Tahoma", .Height = -24});
    SelectObject(dc, big);
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Wg", &large));
    EXPECT_GT(large.cx, small.cx);
    gfx::TTextMetric tm{};
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, large.cy);

    // An empty rectangle at (10, 5). With DT_CALCRECT, DrawText only widens it to fit the text and
    // returns the height.
    RECT calc{10, 5, 10, 5};
    const int h = DrawText(dc, "Wg", &calc, gfx::DT_SINGLELINE | gfx::DT_CALCRECT);
    EXPECT_EQ(h, large.cy);
    EXPECT_EQ(calc.Width(), large.cx);
    EXPECT_TRUE(InkBox(image, gfx::clWhite32, image.BoundsRect()).IsEmpty())
        << "measuring draws nothing";

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, gfx::clBlue);
    RECT r{10, 5, 110, 35};
    DrawText(dc, "Wg", &r, gfx::DT_SINGLELINE);
    const RECT ink = InkBox(image, gfx::clWhite32, image.BoundsRect());
    ASSERT_FALSE(ink.IsEmpty());
    // One pixel of slack on each side lets glyph ink overhang the measured cell horizontally.
    // Vertically the ink must stay inside it.
    EXPECT_GE(ink.Left, calc.Left - 1);
    EXPECT_LE(ink.Right, calc.Right + 1);
    EXPECT_GE(ink.Top, calc.Top);
    EXPECT_LE(ink.Bottom, calc.Bottom);
    // White also has a blue component of 255, so background pixels inside the box pass too. The
    // check fails only if some pixel took another colour, such as an opaque fill or black text.
    for (int y = ink.Top; y < ink.Bottom; ++y)
        for (int x = ink.Left; x < ink.Right; ++x)
            ASSERT_EQ(gfx::BlueComponent(image.Pixel(x, y)), 255) << "blue ink on white";

    // A deleted font falls back to the system font instead of failing.
    DeleteObject(big);
    gfx::TSize fallback{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Wg", &fallback));
    // Same width as before big was selected, so the deleted font measures as the system font.
    EXPECT_EQ(fallback.cx, small.cx);
}

TEST_F(DCFixture, OpaqueModeFillsTheCellAndTheClipHolds) {
    SetBkColor(dc, gfx::clLime);
    IntersectClipRect(dc, 0, 0, 60, 40);
    // Sixteen M's run past the 60-pixel clip. In the default OPAQUE mode the character cell is
    // filled with the lime background colour.
    ASSERT_TRUE(TextOut(dc, 0, 0, "MMMMMMMMMMMMMMMM"));
    // The top byte is forced on so only the colour channels are compared.
    EXPECT_EQ(image.Pixel(1, 1) | 0xFF000000u, 0xFF00FF00u) << "the cell is filled";
    EXPECT_EQ(image.Pixel(70, 1), gfx::clWhite32) << "nothing beyond the clip";
    // With a null DC, TextOut returns false and DrawText returns 0.
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "x"));
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(DrawText(nullptr, "x", &r, 0), 0);
}

class DefaultCaption : public TWinTest {};

TEST_F(DefaultCaption, ShowsTheWindowTextBeforeTheButtons) {
    HWND titled = MakeWindow(10, 10, 220, 80, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND untitled = MakeWindow(10, 120, 220, 80, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetWindowText(titled, "Hello");
    SetWindowText(untitled, "");
    wt::ProcessMessages();
    auto captionInk = [](HWND h) {
        gfx::TBitmap32 img;
        EXPECT_TRUE(ComposeWindowImage(h, img));
        // The caption band left of the buttons, with the caption colour as background.
        const int top = GetSystemMetrics(SM_CYFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
        // The band spans x = 8 to 120 and drops two rows at each end of the caption. The
        // background sample at (7, top + 2) lies just left of it.
        const RECT band{8, top + 2, 120, top + cap - 2};
        return InkBox(img, img.Pixel(7, top + 2), band);
    };
    EXPECT_FALSE(captionInk(titled).IsEmpty());
    EXPECT_TRUE(captionInk(untitled).IsEmpty());
}
