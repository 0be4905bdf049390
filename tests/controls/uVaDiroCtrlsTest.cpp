// The skinned control base: transparent controls show exactly what lies under them (a form's
// own painting, windowless siblings, a skinned parent's buffer), follow moves and background
// changes, paint in a fixed order, keep or rebuild their buffer as placed, and answer the
// library's messages.
#include "controls/uVaDiroCtrls.h"
#include "core/uKvComm.h"
#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroHelper.h"
#include "resources/uVaDiroResManager.h"
#include "support/TestUtil.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using namespace vadiro;
using testing_support::Hex;
using vcltest::gEvents;
namespace wt = win::testing;

namespace {

// Checks TVaDiroCustomControl and its helpers against pixel references. Most tests build a
// borderless form whose OnPaint draws a horizontal gradient, place probes and windowless blocks on
// it, and pump messages so painting happens. They then compare the control's Buffer or a window
// capture with a bitmap that PaintReference draws the same way. TProbe records each DrawBody call
// in Bodies and gEvents, so a test can tell a redrawn body from a reused buffer. FirstDifference
// reports the first mismatching pixel as text, so assertions compare it with the empty string. The
// fixture's FA and FB are read at every form paint, so changing them and invalidating the form
// gives controls a new background.
constexpr TColor kLeft = 0x0000C0;   // red
constexpr TColor kRight = 0xC08000;  // a blue
constexpr TColor kLeft2 = 0x00C000;  // green
constexpr TColor kRight2 = 0x4040FF; // a pink

// A skinned control that logs its pipeline and can draw a body: a translucent band over the
// upper half, so that its buffer differs from its background.
class TProbe : public TVaDiroCustomControl {
public:
    // Tag starts each gEvents entry, so a test with a panel probe and an inner probe can tell
    // whose body ran.
    explicit TProbe(TComponent* AOwner, std::string Tag = "probe")
        : TVaDiroCustomControl(AOwner), FTag(std::move(Tag)) {}
    // When set, DrawBody blends a band over the upper half, so the buffer no longer equals the
    // captured background; tests use this to see that the body lands on top of it.
    bool DrawBand = false;
    // Counts DrawBody calls; comparing it before and after a repaint shows whether the body was
    // redrawn or the existing buffer was reused.
    int Bodies = 0;
    // Exposes the base class's flag that DelayRefresh sets while sizing continues; the delay test
    // reads it after each resize and time step.
    bool StopDrawBody() const { return FStopDrawBody; }
    using TVaDiroCustomControl::Dispatch;

protected:
    // Runs inside the base paint pipeline after the background is in place, as
    // PipelineRunsBackgroundThenBodyThenCopy checks, so Bitmap already holds the parent's picture
    // when the band is blended over it.
    void DrawBody(TBitmap32& Bitmap) override {
        ++Bodies;
        gEvents.push_back(FTag + " body");
        if (DrawBand)
            for (int y = 0; y < Bitmap.Height() / 2; ++y)
                for (int x = 0; x < Bitmap.Width(); ++x)
                    Bitmap.SetPixel(x, y, gfx::MergeColor32(0x80FFFF00, Bitmap.Pixel(x, y)));
    }

private:
    std::string FTag;
};

// A windowless control that paints a solid block with a one-pixel frame.
class TBlock : public TGraphicControl {
public:
    explicit TBlock(TComponent* AOwner) : TGraphicControl(AOwner) {}

protected:
    void Paint() override {
        // Same colours and the same fill-then-frame order as PaintReference's blocks, so a
        // captured block matches the reference pixel for pixel.
        Canvas()->Brush()->SetColor(0x00FFFF); // yellow
        Canvas()->FillRect(gfx::Rect(0, 0, Width(), Height()));
        Canvas()->Brush()->SetColor(0x000000);
        Canvas()->FrameRect(gfx::Rect(0, 0, Width(), Height()));
    }
};

// What the form paints: a horizontal gradient over its client area, and any blocks.
void PaintReference(TBitmap32& Ref, int W, int H, TColor A, TColor B,
                    const std::vector<TRect>& Blocks = {}) {
    // Ref takes the form's full client size, so FirstDifference can index it at any control
    // offset.
    Ref.SetSize(W, H);
    win::HDC dc = win::CreateBitmapDC(&Ref);
    {
        // The canvas lives in its own scope, so it is finished with the DC before DeleteDC below.
        TCanvas canvas(dc);
        // Same call and horizontal flag as the form's OnPaint, so the reference gradient equals
        // what the form draws at every pixel.
        FillGradient(canvas, A, B, gfx::Rect(0, 0, W, H), true);
        for (const TRect& r : Blocks) {
            canvas.Brush()->SetColor(0x00FFFF);
            canvas.FillRect(r);
            canvas.Brush()->SetColor(0x000000);
            canvas.FrameRect(r);
        }
    }
    win::DeleteDC(dc);
}

// The first pixel where Image differs from Ref at (X, Y) on, as text; empty when none does.
std::string FirstDifference(const TBitmap32& Image, const TBitmap32& Ref, int X, int Y) {
    // Scans Image row by row and reads Ref shifted by (X, Y), so Ref must cover X + width and Y +
    // height. For a 40 x 30 image at (30, 20), image pixel (0, 0) is compared with Ref (30, 20)
    // and (39, 29) with Ref (69, 49).
    for (int y = 0; y < Image.Height(); ++y)
        for (int x = 0; x < Image.Width(); ++x)
            if (Image.Pixel(x, y) != Ref.Pixel(X + x, Y + y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + Hex(Image.Pixel(x, y)) + " instead of " +
                       Hex(Ref.Pixel(X + x, Y + y));
    // Returning an empty string on a match lets EXPECT_EQ against "" print the location and both
    // colours when the comparison fails.
    return {};
}

// Fixture whose GradientForm gives every test a known background to compare controls against.
class SkinnedControl : public vcltest::TVclTest {
protected:
    // A shown form of 200 x 150 client pixels painting a gradient from A to B.
    TForm* GradientForm() {
        TForm* f = MakeForm(100, 100, 200, 150);
        f->SetBorderStyle(TBorderStyle::bsNone);
        f->SetClientWidth(200);
        f->SetClientHeight(150);
        // Captures this, so FA and FB are read at each paint rather than when the handler is set;
        // a test changes them and invalidates the form to give its controls a new background.
        f->OnPaint = [this, f](TObject*) {
            FillGradient(*f->Canvas(), FA, FB, f->ClientRect(), true);
        };
        // Shown here, so the first ProcessMessages in a test paints the form and the controls
        // placed on it.
        f->Show();
        return f;
    }
    // kLeft and kRight until a test switches them to the second pair.
    TColor FA = kLeft, FB = kRight;
};

TEST_F(SkinnedControl, TransparentOnAFormShowsTheFormsOwnPainting) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(30, 20, 40, 30);
    // Pumps messages so the form and the probe paint; the probe's buffer is filled during this
    // call.
    wt::ProcessMessages();
    TBitmap32 ref;
    PaintReference(ref, 200, 150, kLeft, kRight);
    // Buffer pixel (0, 0) must equal the form's pixel at (30, 20), and so on over the whole 40 x
    // 30 control.
    EXPECT_EQ(FirstDifference(c->Buffer(), ref, 30, 20), "");
    // And the screen shows the buffer.
    TBitmap32 screen;
    // The capture checks the last pipeline step, the copy of the buffer to the window, separately
    // from the buffer itself.
    wt::CaptureWindow(c->Handle(), screen);
    ASSERT_EQ(screen.Width(), 40);
    EXPECT_EQ(FirstDifference(screen, ref, 30, 20), "");
}

TEST_F(SkinnedControl, TransparentOverAWindowlessSiblingShowsIt) {
    TForm* f = GradientForm();
    auto* block = new TBlock(f);
    block->SetParent(f);
    block->SetBounds(20, 10, 30, 25);
    auto* away = new TBlock(f); // not under the control: never asked
    away->SetParent(f);
    away->SetBounds(150, 100, 20, 20);
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(30, 20, 40, 30);
    wt::ProcessMessages();
    TBitmap32 ref;
    // The reference draws both blocks, but the one at (150, 100) lies outside the control's
    // columns 30..69 and rows 20..49, so it never enters the comparison.
    PaintReference(ref, 200, 150, kLeft, kRight,
                   {gfx::Bounds(20, 10, 30, 25), gfx::Bounds(150, 100, 20, 20)});
    EXPECT_EQ(FirstDifference(c->Buffer(), ref, 30, 20), "");
    // Neither the form nor the block may be left with csPaintCopy set once the control has its
    // picture of them.
    EXPECT_FALSE(f->ControlState().Contains(TControlStateFlag::csPaintCopy));
    EXPECT_FALSE(block->ControlState().Contains(TControlStateFlag::csPaintCopy));
}

TEST_F(SkinnedControl, InsideATransparentPanelShowsThePanelsFinishedBuffer) {
    TForm* f = GradientForm();
    auto* panel = new TProbe(f, "panel");
    // The band makes the panel's finished buffer differ from the bare form picture, so the inner
    // probe shows whether it copies that finished buffer or recaptures the form.
    panel->DrawBand = true;
    panel->SetParent(f);
    panel->SetBounds(10, 10, 120, 100);
    auto* inner = new TProbe(f, "inner");
    inner->SetParent(panel);
    inner->SetBounds(15, 35, 50, 40); // across the panel's band edge at y = 50
    wt::ProcessMessages();
    TBitmap32 ref;
    PaintReference(ref, 200, 150, kLeft, kRight);
    // The panel: the form's gradient with its band over it.
    TBitmap32 panelRef(120, 100);
    // Copies the panel's 120 x 100 area at (10, 10) out of the form reference, then blends the
    // same band over rows 0..49.
    panelRef.Draw(panelRef.BoundsRect(), gfx::Bounds(10, 10, 120, 100), ref);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x)
            panelRef.SetPixel(x, y, gfx::MergeColor32(0x80FFFF00, panelRef.Pixel(x, y)));
    EXPECT_EQ(FirstDifference(panel->Buffer(), panelRef, 0, 0), "");
    // Inner rows 0..14 lie at panel rows 35..49 inside the band and rows 15..39 below it, so a
    // background taken from the form alone would already fail at row 0.
    EXPECT_EQ(FirstDifference(inner->Buffer(), panelRef, 15, 35), "");

    // Repainting the inner control copies the panel's buffer: the panel does not paint again.
    const int panelBodies = panel->Bodies;
    // Only the inner window is invalidated; panel->Bodies staying at panelBodies shows the inner
    // probe took the panel's existing buffer without a new panel body.
    inner->Invalidate();
    wt::ProcessMessages();
    EXPECT_EQ(panel->Bodies, panelBodies);
    EXPECT_EQ(FirstDifference(inner->Buffer(), panelRef, 15, 35), "");
}

TEST_F(SkinnedControl, MovedOrToldOfANewBackgroundItPaintsTheNewOne) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(30, 20, 40, 30);
    wt::ProcessMessages();
    TBitmap32 ref;
    PaintReference(ref, 200, 150, kLeft, kRight);

    // A move alone repaints at the new place: the buffer now matches the reference at (110, 90),
    // not at the old offset.
    c->SetBounds(110, 90, 40, 30);
    wt::ProcessMessages();
    EXPECT_EQ(FirstDifference(c->Buffer(), ref, 110, 90), "");
    TBitmap32 screen;
    wt::CaptureWindow(c->Handle(), screen);
    EXPECT_EQ(FirstDifference(screen, ref, 110, 90), "");

    // FA and FB feed the form's OnPaint, so this changes the background the form actually draws.
    FA = kLeft2;
    FB = kRight2;
    f->Invalidate();
    // CWM_CheckParentBg tells the control its background changed; after the pump both its buffer
    // and the screen show the second gradient.
    win::PostMessage(c->Handle(), CWM_CheckParentBg, 0, 0);
    wt::ProcessMessages();
    // Redraws ref with the new colours, so the comparisons below use them.
    PaintReference(ref, 200, 150, kLeft2, kRight2);
    EXPECT_EQ(FirstDifference(c->Buffer(), ref, 110, 90), "");
    wt::CaptureWindow(c->Handle(), screen);
    EXPECT_EQ(FirstDifference(screen, ref, 110, 90), "");
}

TEST_F(SkinnedControl, SkinnedParentRefreshesItsWindowedChildren) {
    TForm* f = GradientForm();
    auto* panel = new TProbe(f, "panel");
    panel->SetParent(f);
    panel->SetBounds(10, 10, 120, 100);
    auto* inner = new TProbe(f, "inner");
    inner->SetParent(panel);
    inner->SetBounds(10, 10, 30, 30);
    // A plain TKvCustomControl child, not skinned, to see that the message reaches it as well.
    auto* plain = new TKvCustomControl(f);
    plain->SetParent(panel);
    plain->SetBounds(60, 10, 30, 30);
    // A windowless child, which must never get the message.
    auto* block = new TBlock(f);
    block->SetParent(panel);
    block->SetBounds(60, 60, 10, 10);
    wt::ProcessMessages();

    std::vector<std::string> seen;
    // Wraps a child's WindowProc to record each CWM_CheckParentBg it sees, then passes every
    // message on to the old handler.
    auto watch = [&](TControl* c, std::string name) {
        TWndMethod old = c->WindowProc;
        c->WindowProc = [&seen, old, name](TMessage& m) {
            if (m.Msg == CWM_CheckParentBg) seen.push_back(name);
            old(m);
        };
    };
    watch(inner, "inner");
    watch(plain, "plain");
    watch(block, "block");
    // With true, no child receives the message, even after the pump.
    panel->RefreshSubControl(true);
    wt::ProcessMessages();
    EXPECT_TRUE(seen.empty());
    // With false the message is posted to each windowed child: nothing arrives before the pump,
    // then inner and plain each get it once, in that order, and the windowless block never does.
    panel->RefreshSubControl(false);
    EXPECT_TRUE(seen.empty()); // posted, not sent
    wt::ProcessMessages();
    EXPECT_EQ(seen, (std::vector<std::string>{"inner", "plain"}));

    // The panel's new colour reaches the child once it is told.
    panel->SetTransparent(false);
    panel->SetColor(0x336699);
    panel->RefreshSubControl(false);
    wt::ProcessMessages();
    // Inner is still transparent, so its pixel (5, 5) shows the panel's new solid colour converted
    // to 32 bits.
    EXPECT_EQ(inner->Buffer().Pixel(5, 5), gfx::Color32(TColor(0x336699)));
}

TEST_F(SkinnedControl, PipelineRunsBackgroundThenBodyThenCopy) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(30, 20, 40, 30);
    // With the band drawn, the screen must differ from the bare background at (0, 0), which shows
    // the body sits on top.
    c->DrawBand = true;
    TBitmap32 ref;
    PaintReference(ref, 200, 150, kLeft, kRight);
    // Both handlers are set before the first pump, so the very first paint runs through them.
    c->OnBackgroundChanging = [&](TObject*, TBitmap32&, bool&) { gEvents.push_back("changing"); };
    // The bitmap passed here is compared with the form reference at the control's offset, and the
    // result shows whether the parent's picture was already in place.
    c->OnBackgroundChanged = [&](TObject*, TBitmap32& b) {
        // The background is in place before the body.
        gEvents.push_back(FirstDifference(b, ref, 30, 20).empty() ? "background" : "no background");
    };
    wt::ProcessMessages();
    // One paint logs exactly this: the changing hook, then the finished background, then the body.
    EXPECT_EQ(gEvents, (vcltest::Strings{"changing", "background", "probe body"}));
    // The copy to the window comes last: the screen shows the body over the background.
    TBitmap32 screen;
    wt::CaptureWindow(c->Handle(), screen);
    // The window shows the buffer exactly, so the copy ran after the body.
    EXPECT_EQ(FirstDifference(screen, c->Buffer(), 0, 0), "");
    EXPECT_NE(screen.Pixel(0, 0), ref.Pixel(30, 20));

    // A handler that paints the background itself replaces the parent's picture.
    gEvents.clear();
    c->DrawBand = false;
    // Setting handled makes the control keep what the handler filled instead of the parent's
    // picture.
    c->OnBackgroundChanging = [&](TObject*, TBitmap32& b, bool& handled) {
        b.Clear(0xFF102030);
        handled = true;
    };
    // Cleared, so the checker above, tied to the old reference, does not run again.
    c->OnBackgroundChanged = nullptr;
    c->Invalidate();
    wt::ProcessMessages();
    // Without the band, the handler's fill makes up the whole buffer, so any inner pixel shows it.
    EXPECT_EQ(c->Buffer().Pixel(7, 7), 0xFF102030u);
}

TEST_F(SkinnedControl, OpaqueControlFillsItsColour) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(30, 20, 40, 30);
    // A new probe starts transparent, with white as its colour.
    EXPECT_TRUE(c->Transparent());
    EXPECT_EQ(c->Color(), gfx::clWhite);
    wt::ProcessMessages();
    // Transparent only takes effect at the next repaint; Color repaints by itself.
    c->SetTransparent(false);
    // The buffer stays valid: the change to Transparent waits for some other repaint.
    EXPECT_TRUE(c->BufferValid());
    c->SetColor(0x00FF00);
    // SetColor drops the buffer itself, and the next repaint applies both changes.
    EXPECT_FALSE(c->BufferValid());
    wt::ProcessMessages();
    // 0x00FF00 has green in the middle byte, so it reads 0xFF00FF00 with full alpha in the buffer,
    // checked at both corners.
    EXPECT_EQ(c->Buffer().Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(c->Buffer().Pixel(39, 29), 0xFF00FF00u);
}

TEST_F(SkinnedControl, OnlyAControlStickingOutRepaintsOnEveryPaint) {
    TForm* f = GradientForm();
    auto* inside = new TProbe(f);
    inside->SetParent(f);
    inside->SetBounds(10, 10, 40, 30);
    auto* out = new TProbe(f);
    out->SetParent(f);
    out->SetBounds(180, 10, 40, 30); // 20 pixels past the right edge
    wt::ProcessMessages();
    const int in0 = inside->Bodies, out0 = out->Bodies;
    // Three window-level invalidations that do not go through the control's own Invalidate.
    for (int i = 0; i < 3; ++i) {
        win::InvalidateRect(inside->Handle(), nullptr, false);
        win::InvalidateRect(out->Handle(), nullptr, false);
        wt::ProcessMessages();
    }
    // The control inside the client area reuses its buffer for each of them.
    EXPECT_EQ(inside->Bodies, in0);
    // The one reaching 20 pixels past the 200-pixel client redraws its body each time, once per
    // loop pass.
    EXPECT_EQ(out->Bodies, out0 + 3);
    // The control's own Invalidate does rebuild the body, exactly once.
    inside->Invalidate();
    wt::ProcessMessages();
    EXPECT_EQ(inside->Bodies, in0 + 1);
}

TEST_F(SkinnedControl, EraseBackgroundCopiesTheBufferOnlyWhenAsked) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(10, 10, 8, 8);
    c->SetTransparent(false);
    // As TColor, 0x0000FF is red, which the 32-bit buffer holds as 0xFFFF0000; the 8 x 8 control
    // matches the 8 x 8 target.
    c->SetColor(0x0000FF);
    wt::ProcessMessages();
    struct TCase {
        bool Erase;
        win::LPARAM LParam;
        bool Copies;
    };
    // Only EraseBackground on with LParam 1 copies the buffer into the DC; LParam 0 or
    // EraseBackground off leaves the black target untouched.
    for (TCase k : {TCase{true, 1, true}, TCase{true, 0, false}, TCase{false, 1, false}}) {
        TBitmap32 target(8, 8);
        target.Clear(0xFF000000);
        win::HDC dc = win::CreateBitmapDC(&target);
        c->SetEraseBackground(k.Erase);
        // The message returns 1 in all three cases, whether or not it copies.
        EXPECT_EQ(c->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), k.LParam), 1);
        win::DeleteDC(dc);
        EXPECT_EQ(target.Pixel(3, 3), k.Copies ? 0xFFFF0000u : 0xFF000000u)
            << k.Erase << " " << k.LParam;
    }
}

TEST_F(SkinnedControl, InvalidateNCSendsNothingWithoutABorder) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(10, 10, 20, 20);
    wt::ProcessMessages();
    int ncpaints = 0;
    TWndMethod old = c->WindowProc;
    c->WindowProc = [&](TMessage& m) {
        if (m.Msg == win::WM_NCPAINT) ++ncpaints;
        old(m);
    };
    // The control has no border, so there is no non-client area to repaint and no WM_NCPAINT may
    // arrive.
    c->InvalidateNC();
    // Performed directly, so its effect on the buffer shows without a pump.
    c->Perform(CWM_CheckParentBg, 0, 0);
    EXPECT_EQ(ncpaints, 0);
    // The background message leaves the buffer invalid.
    EXPECT_FALSE(c->BufferValid());
    // Restores the handler before the locals that the lambda captures by reference go out of
    // scope.
    c->WindowProc = old;
}

TEST_F(SkinnedControl, DelayRefreshHoldsTheBodyUntilSizingPauses) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(10, 10, 20, 20);
    // Set before the first paint, so every resize below waits for sizing to pause.
    c->SetDelayRefresh(true);
    wt::ProcessMessages();
    const int bodies = c->Bodies;
    // Ten resizes 5 ms apart; the body stays held after each one.
    for (int i = 1; i <= 10; ++i) {
        c->SetBounds(10, 10, 20 + i, 20);
        EXPECT_TRUE(c->StopDrawBody());
        wt::AdvanceTime(5);
    }
    EXPECT_TRUE(c->StopDrawBody()); // 5 ms after the last
    // Now 9 ms after the last resize: still held.
    wt::AdvanceTime(4);
    EXPECT_TRUE(c->StopDrawBody());
    const int during = c->Bodies;
    wt::AdvanceTime(1); // 10 ms after the last
    // At 10 ms the hold lifts, so the delay counts from the last resize and not the first.
    EXPECT_FALSE(c->StopDrawBody());
    wt::ProcessMessages();
    // Exactly one body is drawn once the hold lifts.
    EXPECT_EQ(c->Bodies, during + 1);
    EXPECT_GE(during, bodies);
}

TEST_F(SkinnedControl, RegistryHoldsEverySkinnedControlWhileItLives) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    // Registration happens at construction, before any parent is set.
    auto* l = new TVaDiroCustomLayerControl(f);
    EXPECT_GE(TKvWinControlHelperObj()->IndexOf(c), 0);
    EXPECT_GE(TKvWinControlHelperObj()->IndexOf(l), 0);
    delete c;
    delete l;
    // Deleting both empties the registry, so no other skinned control may be alive at this point.
    EXPECT_EQ(TKvWinControlHelperObj()->Count(), 0);
}

TEST_F(SkinnedControl, FreedFromItsOwnBackgroundHandler) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(10, 10, 20, 20);
    // The reference clears when the component is freed, which lets the test see the deletion
    // without touching c.
    TComponentRef<TProbe> ref(c);
    // The handler runs inside the paint pipeline, between the background and the body.
    c->OnBackgroundChanged = [&](TObject*, TBitmap32&) { delete c; };
    wt::ProcessMessages();
    EXPECT_FALSE(ref);
    // The pipeline must stop after the handler; a DrawBody call would have logged "probe body".
    EXPECT_TRUE(gEvents.empty()); // no body after the handler freed the control
}

TEST_F(SkinnedControl, DpiChangeReachesTheHandler) {
    TForm* f = GradientForm();
    auto* c = new TProbe(f);
    c->SetParent(f);
    int ppi = 0;
    c->OnDPIChanged = [&](TObject*, int NewPPI) { ppi = NewPPI; };
    // Scaling calls the handler with the new pixels per inch before it returns.
    c->ScaleForPPI(144);
    EXPECT_EQ(ppi, 144);
}

TEST_F(SkinnedControl, LayerControlCapturesOnlyWhenAsked) {
    TForm* f = GradientForm();
    auto* l = new TVaDiroCustomLayerControl(f);
    l->SetParent(f);
    // Width 0 leaves nothing to capture, so the redraw flag stays set.
    l->SetBounds(30, 20, 0, 30);
    wt::ProcessMessages();
    EXPECT_TRUE(l->RedrawBackground()); // nothing to capture at width 0
    l->SetTransparent(true);
    // Transparent and 40 wide, the next paint captures the form and clears the flag.
    l->SetBounds(30, 20, 40, 30);
    wt::ProcessMessages();
    EXPECT_FALSE(l->RedrawBackground());
    TBitmap32 ref;
    PaintReference(ref, 200, 150, kLeft, kRight);
    // Both the layer's Bitmap and its Buffer hold the form's picture at (30, 20).
    EXPECT_EQ(FirstDifference(l->Bitmap(), ref, 30, 20), "");
    EXPECT_EQ(FirstDifference(l->Buffer(), ref, 30, 20), "");
    // The background message sets the flag again, so the next paint recaptures.
    l->Perform(CWM_CheckParentBg, 0, 0);
    EXPECT_TRUE(l->RedrawBackground());
}

// A skin form that counts its client paints.
class TCountingSkin : public TVaDiroForm {
public:
    using TVaDiroForm::TVaDiroForm;
    // Counts DrawClient calls, so the test can tell whether a control's repaint made the skin form
    // paint again.
    int ClientPaints = 0;
    void DrawClient(win::HDC DC) override {
        ++ClientPaints;
        TVaDiroForm::DrawClient(DC);
    }
};

// On a skinned form, in either style, framed or not, a transparent control shows exactly the
// background the skin form paints under it, copied from the skin form's finished picture: the
// form does not paint again for it.
TEST_F(SkinnedControl, OnASkinnedFormShowsTheFormsBackground) {
    // A 37 x 23 picture whose colour changes with each position, tiled by the skin so any wrong
    // offset shows up in the comparison.
    gfx::TBitmap32 art(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            art.SetPixel(x, y, gfx::Color32(uint8_t(x * 7), uint8_t(y * 11), uint8_t(x * y)));
    // Registered under a test name and deleted at the end, so the resource manager is left as it
    // was.
    TVaDiroResManagerObj()->AddRes(art, "CtrlsTestArt", "");
    // Four runs: colour and picture style, each with a sizeable border and with none.
    for (TVaDiroStyle style : {TVaDiroStyle::ssColor, TVaDiroStyle::ssPicture})
        for (TBorderStyle border : {TBorderStyle::bsSizeable, TBorderStyle::bsNone}) {
            SCOPED_TRACE(::testing::Message()
                         << "style " << int(style) << " border " << int(border));
            TForm* form = MakeForm(100, 100, 220, 160);
            form->SetBorderStyle(border);
            auto* skin = new TCountingSkin(form);
            skin->SetStyle(style);
            skin->SetFillStyle(TKvFillStyle::mfsTile);
            skin->SetCustomPicture("CtrlsTestArt");
            skin->SetFramWidth(2);
            skin->SetTitleHeight(27);
            form->Show();
            wt::ProcessMessages();
            wt::AdvanceTime(40); // the skinned form turns opaque
            wt::ProcessMessages();
            TBitmap32 shown;
            // The finished window, frame and title included, serves as the reference.
            wt::CaptureWindow(form->Handle(), shown);
            win::RECT wr;
            win::GetWindowRect(form->Handle(), &wr);
            win::POINT o{0, 0};
            win::ClientToScreen(form->Handle(), &o);
            // ox and oy are where the client area starts inside the window capture, for example 2
            // and 27 for the framed picture form.
            const int ox = o.X - wr.Left, oy = o.Y - wr.Top;

            auto* c = new TProbe(form);
            c->SetParent(form);
            c->SetBounds(10, 10, 40, 30);
            wt::ProcessMessages();
            // The control at client (10, 10) must match the capture at (ox + 10, oy + 10).
            EXPECT_EQ(FirstDifference(c->Buffer(), shown, ox + 10, oy + 10), "");
            if (style == TVaDiroStyle::ssPicture && border == TBorderStyle::bsSizeable) {
                // The client area starts after the frame and the title.
                EXPECT_EQ(ox, 2);
                EXPECT_EQ(oy, 27);
                // The background picture is laid in window coordinates: client (10, 10) plus the
                // 2-pixel frame and the 27-pixel title gives (12, 37).
                EXPECT_EQ(c->Buffer().Pixel(0, 0), skin->BackgroundPicture()->Pixel(12, 37));
            }
            const int paints = skin->ClientPaints;
            c->Invalidate();
            wt::ProcessMessages();
            // The repaint takes the skin form's existing picture, so ClientPaints does not change.
            EXPECT_EQ(skin->ClientPaints, paints);
            EXPECT_EQ(FirstDifference(c->Buffer(), shown, ox + 10, oy + 10), "");
            // Deleting the form frees the skin and the probe it owns before the next run.
            delete form;
        }
    TVaDiroResManagerObj()->Delete("CtrlsTestArt");
}

TEST(ParentImage, WithoutAParentIsWhite) {
    TBitmap32 b(4, 3);
    b.Clear(0xFF000000);
    // No owner and no parent.
    TProbe orphan(nullptr);
    // Without a parent, the bitmap is filled white.
    GetParentImage(&orphan, b, gfx::Rect(0, 0, 4, 3));
    EXPECT_EQ(b.Pixel(3, 2), 0xFFFFFFFFu);
    // A null control gives the same white.
    GetParentImage(nullptr, b, gfx::Rect(0, 0, 4, 3));
    EXPECT_EQ(b.Pixel(0, 0), 0xFFFFFFFFu);
}

// The canvas forms: a plain form parent paints itself and the siblings beneath; no parent gives
// white over the rectangle's size (GetParentImage) or the canvas's clip (GetParentImageEx).
TEST_F(SkinnedControl, CanvasCapturesLetThePlainParentPaint) {
    TForm* f = GradientForm();
    auto* block = new TBlock(f);
    block->SetParent(f);
    block->SetBounds(20, 10, 30, 25);
    auto* c = new TProbe(f);
    c->SetParent(f);
    c->SetBounds(30, 20, 40, 30);
    wt::ProcessMessages();
    TBitmap32 ref;
    PaintReference(ref, 200, 150, kLeft, kRight, {gfx::Bounds(20, 10, 30, 25)});
    // Variant 0 passes the control's bounds and variant 1 leaves the area to GetParentImageEx;
    // both must yield the form's gradient with the block.
    for (int variant = 0; variant < 2; ++variant) {
        TBitmap32 target(40, 30);
        win::HDC dc = win::CreateBitmapDC(&target);
        {
            TCanvas canvas(dc);
            if (variant == 0)
                GetParentImage(c, canvas, c->BoundsRect());
            else
                GetParentImageEx(c, canvas);
        }
        win::DeleteDC(dc);
        EXPECT_EQ(FirstDifference(target, ref, 30, 20), "") << variant;
    }
    TProbe orphan(nullptr);
    TBitmap32 target(10, 10);
    target.Clear(0xFF000000);
    win::HDC dc = win::CreateBitmapDC(&target);
    {
        TCanvas canvas(dc);
        // Only the 4 x 3 rectangle turns white; (4, 3), just outside it, stays black.
        GetParentImage(&orphan, canvas, gfx::Rect(0, 0, 4, 3));
        EXPECT_EQ(target.Pixel(3, 2), 0xFFFFFFFFu);
        EXPECT_EQ(target.Pixel(4, 3), 0xFF000000u);
        // The Ex form whitens the canvas's whole clip, here all of the 10 x 10 target.
        GetParentImageEx(&orphan, canvas);
        EXPECT_EQ(target.Pixel(9, 9), 0xFFFFFFFFu);
    }
    win::DeleteDC(dc);
}

TEST_F(SkinnedControl, PaintControlsPutsWindowlessChildrenOntoADC) {
    TForm* f = GradientForm();
    auto* block = new TBlock(f);
    block->SetParent(f);
    block->SetBounds(20, 10, 30, 25);
    wt::ProcessMessages();
    TBitmap32 target(200, 150);
    target.Clear(0xFF000000);
    win::HDC dc = win::CreateBitmapDC(&target);
    // Offset (5, 5) shifts each child, so the block at (20, 10) lands at (25, 15) in the target.
    PaintControls(dc, f, false, gfx::TPoint{5, 5}, 0);
    win::DeleteDC(dc);
    TBitmap32 ref;
    PaintReference(ref, 200, 150, kLeft, kRight, {gfx::Bounds(20, 10, 30, 25)});
    TBitmap32 part(30, 25);
    // Cuts the block's 30 x 25 area out of the target to compare it with the reference block.
    part.Draw(part.BoundsRect(), gfx::Bounds(25, 15, 30, 25), target);
    EXPECT_EQ(FirstDifference(part, ref, 20, 10), "");
    EXPECT_EQ(target.Pixel(10, 10), 0xFF000000u); // outside the child: untouched
}

} // namespace
