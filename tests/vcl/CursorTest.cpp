// Cursors: colour cursors made from images, the screen's list of cursors, the screen's cursor
// standing for every control's own, and the standard identities on the backend's shapes.
#include "VclTestUtil.h"

using namespace vcl;
using namespace vcltest;
namespace wt = win::testing;
using win::TCursorShape;

namespace {

// Builds a heap bitmap of the given size filled with one colour. Returning a unique_ptr lets
// callers pass `*Image(...)` as a temporary, including for the zero-sized and oversized cases the
// refusal test feeds in.
std::unique_ptr<gfx::TBitmap32> Image(int w, int h, gfx::TColor32 c) {
    auto b = std::make_unique<gfx::TBitmap32>();
    b->SetSize(w, h);
    b->Clear(c);
    return b;
}

// Turns a handle into the integer form that `Headless().CustomCursor()` reports, so the two can be
// compared; 0 there means no custom cursor is up.
uintptr_t Value(win::HCURSOR h) {
    return reinterpret_cast<uintptr_t>(h);
}

class Cursors : public TVclTest {
protected:
    // The screen cursor is reset to crDefault first so that it does not override the control's
    // own. The control sits at (10, 10, 100, 50) in the form's client area, and pumping messages
    // makes it show before any test moves the mouse.
    void SetUp() override {
        TVclTest::SetUp();
        Screen->SetCursor(crDefault);
        Form = MakeForm(100, 100, 300, 200);
        Ctl = new TLogWin(Form);
        Ctl->SetParent(Form);
        Ctl->SetBounds(10, 10, 100, 50);
        Form->Show();
        wt::ProcessMessages();
    }
    // Restores crDefault and empties slots 1 and 2 of the screen's cursor list, so a stored cursor
    // or a screen override does not carry into the next test.
    void TearDown() override {
        Screen->SetCursor(crDefault);
        for (TCursor i : {1, 2})
            Screen->SetCursors(i, nullptr);
        TVclTest::TearDown();
    }
    TForm* Form = nullptr;
    TLogWin* Ctl = nullptr;
};

TEST_F(Cursors, MadeFromAnImageWithAHotSpot) {
    auto src = Image(16, 12, 0x80FF0000);
    // The hot spot (40, -3) lies outside the 16 x 12 image. The expectations below show it is
    // clamped to (15, 0): x to width - 1, y up to 0.
    win::HCURSOR h = win::CreateCursorFromBitmap(*src, 40, -3);
    ASSERT_NE(h, nullptr);
    src->Clear(0); // the cursor keeps its own copy
    gfx::TBitmap32 got;
    win::POINT hot;
    ASSERT_TRUE(win::GetCursorImage(h, got, hot));
    EXPECT_EQ(got.Width(), 16);
    EXPECT_EQ(got.Height(), 12);
    // The alpha byte 0x80 survives as well as the colour, so a half transparent pixel stays half
    // transparent.
    EXPECT_EQ(got.Pixel(3, 3), 0x80FF0000u);
    EXPECT_EQ(hot.X, 15); // clamped into the image
    EXPECT_EQ(hot.Y, 0);
    EXPECT_TRUE(win::DestroyCursor(h));
    // Once destroyed, the handle is dead: reading its image fails and a second destroy returns
    // false.
    EXPECT_FALSE(win::GetCursorImage(h, got, hot));
    EXPECT_FALSE(win::DestroyCursor(h));
    // Standard cursors are shared and stay.
    EXPECT_FALSE(win::DestroyCursor(win::LoadCursor(nullptr, win::IDC_ARROW)));
}

TEST_F(Cursors, RefusesEmptyAndOversizedImages) {
    struct TCase {
        // The cases are no width and height, no width alone, and one past kMaxCursorSide in each
        // direction.
        int W, H;
    } cases[] = {{0, 0}, {0, 5}, {win::kMaxCursorSide + 1, 1}, {1, win::kMaxCursorSide + 1}};
    for (auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.W) + "x" + std::to_string(k.H));
        EXPECT_EQ(win::CreateCursorFromBitmap(*Image(k.W, k.H, 0xFF000000), 0, 0), nullptr);
    }
    // An image exactly kMaxCursorSide on each side is accepted, so the limit is inclusive.
    win::HCURSOR big =
        win::CreateCursorFromBitmap(*Image(win::kMaxCursorSide, win::kMaxCursorSide, 0), 0, 0);
    EXPECT_NE(big, nullptr);
    win::DestroyCursor(big);
}

TEST_F(Cursors, CustomCursorShowsOverItsControl) {
    win::HCURSOR h = win::CreateCursorFromBitmap(*Image(8, 8, 0xFF00FF00), 2, 2);
    Screen->SetCursors(1, h);
    EXPECT_EQ(Screen->Cursors(1), h);
    // Cursor index 1 selects the handle stored in the screen's slot 1, not a standard shape.
    Ctl->SetCursor(1);
    TPoint c = Centre(Ctl);
    // The control's cursor only goes up after the pointer is over it and the move has been
    // processed.
    wt::MoveMouse(c.X, c.Y);
    wt::ProcessMessages();
    EXPECT_EQ(wt::Headless().CustomCursor(), Value(h));
    EXPECT_EQ(win::GetCursor(), h);
    // Off the control, the form's (default) arrow.
    wt::MoveMouse(c.X, Form->ClientToScreen({0, 150}).Y);
    // Client y 150 is below the control, which covers y 10 to 60, so the form's own crDefault
    // applies.
    wt::ProcessMessages();
    EXPECT_EQ(wt::Headless().CustomCursor(), 0u);
    EXPECT_EQ(wt::Headless().CursorShape(), TCursorShape::Arrow);
    // Replacing the stored cursor destroys the old one; destroying the one showing puts the
    // arrow up.
    win::HCURSOR h2 = win::CreateCursorFromBitmap(*Image(4, 4, 0xFF0000FF), 0, 0);
    // Storing h2 in the occupied slot destroys h, as the failing GetCursorImage shows. The cursor
    // shown only changes on the next move over the control.
    Screen->SetCursors(1, h2);
    gfx::TBitmap32 img;
    win::POINT hot;
    EXPECT_FALSE(win::GetCursorImage(h, img, hot));
    wt::MoveMouse(c.X, c.Y);
    wt::ProcessMessages();
    EXPECT_EQ(wt::Headless().CustomCursor(), Value(h2));
    // Emptying the slot while its cursor is showing takes the custom cursor down at once, with no
    // mouse move.
    Screen->SetCursors(1, nullptr);
    EXPECT_EQ(wt::Headless().CustomCursor(), 0u);
    EXPECT_EQ(win::GetCursor(), win::LoadCursor(nullptr, win::IDC_ARROW));
}

TEST_F(Cursors, ScreenCursorStandsForEveryControlsOwn) {
    Ctl->SetCursor(crIBeam);
    TPoint c = Centre(Ctl);
    wt::MoveMouse(c.X, c.Y);
    wt::ProcessMessages();
    EXPECT_EQ(wt::Headless().CursorShape(), TCursorShape::IBeam);
    // A screen cursor other than crDefault replaces the shape at once. It still holds after a move
    // inside the control, which would otherwise bring back the control's IBeam.
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(wt::Headless().CursorShape(), TCursorShape::Wait);
    wt::MoveMouse(c.X + 5, c.Y);
    wt::ProcessMessages();
    EXPECT_EQ(wt::Headless().CursorShape(), TCursorShape::Wait);
    // Set back, the control's own returns at once, without a move.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(wt::Headless().CursorShape(), TCursorShape::IBeam);
}

TEST_F(Cursors, StandardIdentitiesOnTheBackendsShapes) {
    struct TCase {
        TCursor Cursor;
        TCursorShape Shape;
    } cases[] = {
        {crArrow, TCursorShape::Arrow},
        {crCross, TCursorShape::Cross},
        {crIBeam, TCursorShape::IBeam},
        {crSizeNESW, TCursorShape::SizeNESW},
        {crSizeNS, TCursorShape::SizeNS},
        {crSizeNWSE, TCursorShape::SizeNWSE},
        {crSizeWE, TCursorShape::SizeWE},
        {crUpArrow, TCursorShape::UpArrow},
        {crHourGlass, TCursorShape::Wait},
        {crDrag, TCursorShape::Arrow},
        {crNoDrop, TCursorShape::No},
        {crHSplit, TCursorShape::SizeWE},
        {crVSplit, TCursorShape::SizeNS},
        {crMultiDrag, TCursorShape::Arrow},
        {crSQLWait, TCursorShape::AppStarting},
        {crNo, TCursorShape::No},
        {crAppStart, TCursorShape::AppStarting},
        {crHelp, TCursorShape::Help},
        {crHandPoint, TCursorShape::Hand},
        {crSizeAll, TCursorShape::SizeAll},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.Cursor);
        Screen->SetCursor(crDefault);
        // Forcing the backend to a shape other than the expected one (Help when Cross is expected,
        // Cross otherwise) means the check below passes only if SetCursor itself set the shape.
        // Going back to crDefault first makes each SetCursor a real change.
        wt::Headless().SetCursorShape(TCursorShape::Cross == k.Shape ? TCursorShape::Help
                                                                     : TCursorShape::Cross);
        Screen->SetCursor(k.Cursor);
        EXPECT_EQ(wt::Headless().CursorShape(), k.Shape);
        // Standard identities use the backend's shapes and never a custom cursor.
        EXPECT_EQ(wt::Headless().CustomCursor(), 0u);
    }
    // crNone hides the pointer: a cursor with nothing to see.
    Screen->SetCursor(crNone);
    // crNone does not map to a shape. It puts up a custom cursor handle, which is read back here.
    uintptr_t none = wt::Headless().CustomCursor();
    ASSERT_NE(none, 0u);
    gfx::TBitmap32 img;
    win::POINT hot;
    ASSERT_TRUE(win::GetCursorImage(reinterpret_cast<win::HCURSOR>(none), img, hot));
    // The top byte is alpha, as in 0x80FF0000 above, so 0 means the pixel is fully transparent.
    EXPECT_EQ(img.Pixel(0, 0) >> 24, 0u);
}

} // namespace
