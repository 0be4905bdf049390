/*
 * Scrolls a line of text leftward through a fixed-width area of the title bar whose right edge is
 * the control's position. Paint lays out FMessageRect, saves the title-bar pixels under it in
 * FBgCanvas and redraws the last strip. Each timer tick, DoScroll moves the text FStep pixels
 * left, builds a strip in FTextCanvas from that background plus the text, and blits it straight to
 * the window DC. With AllowClick, hovering switches to HotFont and an optional cursor, and a
 * release fires OnClick.
 */
#include "forms/uVaDiroNCMessage.h"

#include "core/uKvComm.h"
#include "forms/uVaDiroNCImage.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <cctype>

namespace vadiro {

namespace {

bool Blank(const std::string& S) {
    // Text made only of spaces and control bytes counts as blank and is never scrolled.
    return std::all_of(S.begin(), S.end(), [](unsigned char c) { return c <= ' '; });
}

} // namespace

TCustomVaDiroNCMessage::TCustomVaDiroNCMessage(vcl::TComponent* AOwner)
    : TVaDiroNCCtrlBase(AOwner), FFont(std::make_unique<vcl::TFont>()),
      FHotFont(std::make_unique<vcl::TFont>()) {
    RegisterNCMessageClasses();
    // With right alignment, the offset of 150 counts from the window's right edge, and the area
    // extends Width pixels leftward from there.
    FPos->SetAlign(TNCCtrlAlign::caRight);
    FPos->SetXValue(150);
    FPos->SetYValue(5);
    FHotFont->SetColor(gfx::clBlue);
    auto changed = [this](vcl::TObject*) {
        DoResetSize();
        Invalidate();
    };
    FFont->OnChange = changed;
    FHotFont->OnChange = changed;
    FTimerObj = std::make_unique<TSimpleTimer>();
    FTimerObj->SetEnabled(false);
    FTimerObj->SetInterval(FSpeed);
    FTimerObj->SetOnTimer([this](vcl::TObject*) { DoScroll(); });
    StartScroll();
}

TCustomVaDiroNCMessage::~TCustomVaDiroNCMessage() {
    FTimerObj.reset();
    // A control destroyed while showing its own cursor gives the cursor back to the skinned form.
    if (FMouseEnter && gHookedCursor) gHookedCursor = false;
}

void TCustomVaDiroNCMessage::DoResetSize() {
    gfx::TBitmap32 scratch(1, 1);
    vcl::TBitmap32Canvas c(scratch);
    c.Font()->Assign(FFont.get());
    FTextWidth = CalcTextWidthW(c.Handle(), FText);
    FTextHeight = CalcTextHeightW(c.Handle(), FText);
}

void TCustomVaDiroNCMessage::StartScroll() {
    // The text is remeasured and the background is rebuilt by the repaint; FDispX is kept, so the
    // text scrolls on from where it stood.
    if (Designing()) return;
    DoResetSize();
    Invalidate();
    FTimerObj->SetEnabled(true);
}

void TCustomVaDiroNCMessage::StopScroll() {
    FTimerObj->SetEnabled(false);
}

bool TCustomVaDiroNCMessage::Scrolling() const {
    return FTimerObj->Enabled();
}

void TCustomVaDiroNCMessage::SetActiveScroll(bool Value) {
    if (FActiveScroll == Value) return;
    FActiveScroll = Value;
    if (Value)
        StartScroll();
    else
        StopScroll();
}

void TCustomVaDiroNCMessage::SetText(const std::string& Value) {
    if (FText == Value) return;
    FText = Value;
    StartScroll();
}

void TCustomVaDiroNCMessage::SetWidth(int Value) {
    // The area's background is cached at its full width: a width from a form file must not
    // ask for more than any window can show.
    Value = std::clamp(Value, 0, win::kMaxWindowSide);
    if (FWidth == Value) return;
    FWidth = Value;
    StartScroll();
}

void TCustomVaDiroNCMessage::SetFont(const vcl::TFont* Value) {
    if (Value && Value != FFont.get()) FFont->Assign(Value);
}

void TCustomVaDiroNCMessage::SetHotFont(const vcl::TFont* Value) {
    if (Value && Value != FHotFont.get()) FHotFont->Assign(Value);
}

void TCustomVaDiroNCMessage::SetSpeed(unsigned Value) {
    if (FSpeed == Value) return;
    FSpeed = Value;
    FTimerObj->SetInterval(Value);
}

void TCustomVaDiroNCMessage::SetStep(int Value) {
    // For example, 0 becomes 1 and 300 becomes 255, so each tick moves the text.
    FStep = std::clamp(Value, 1, 255);
}

void TCustomVaDiroNCMessage::Click() {
    RunEvent(OnClick, this);
}

gfx::TRect TCustomVaDiroNCMessage::GetRect() const {
    return FMessageRect;
}

void TCustomVaDiroNCMessage::Paint(gfx::TBitmap32* Canvas) {
    TVaDiroNCCtrlBase::Paint(Canvas);
    if (!Canvas) return;
    DoResetSize();
    const int X = FPos->X();
    const int Y = FPos->Y();
    // The area is FWidth pixels left of the position and one text line high. For example, X 600,
    // Width 150 and text height 16 give (450, Y, 600, Y+16). GetRect returns this rectangle, so
    // hit tests use the last paint's layout.
    FMessageRect = {X - FWidth, Y, X, Y + FTextHeight};
    const int w = std::max(0, FWidth);
    FBgCanvas.SetSize(w, FTextHeight);
    FBgCanvas.Clear(0);
    // Only the part of the area that lies on the title bar: an area reaching past the
    // window's left edge has nothing to copy there.
    gfx::TRect src;
    if (gfx::IntersectRect(src, FMessageRect, Canvas->BoundsRect()))
        for (int y = src.Top; y < src.Bottom; ++y)
            std::copy_n(Canvas->ScanLine(y) + src.Left, src.Width(),
                        FBgCanvas.ScanLine(y - FMessageRect.Top) + (src.Left - FMessageRect.Left));
    // The strip already holds its own background, so drawing it opaque covers the text left at the
    // previous position.
    if (!FTextCanvas.Empty() && FNewX >= FMessageRect.Left && FNewX <= FMessageRect.Right) {
        FTextCanvas.SetDrawMode(gfx::TDrawMode::dmOpaque);
        Canvas->Draw(FNewX, Y, FTextCanvas);
    }
}

void TCustomVaDiroNCMessage::DoScroll() {
    // Until a paint has saved the background, the timer keeps ticking but nothing moves.
    if (Blank(FText) || FBgCanvas.Empty()) return;
    const gfx::TRect& R = FMessageRect;
    FDispX -= FStep;
    // Once the text's right end passes the area's left edge, loop mode restarts it at the right
    // edge; otherwise the timer stops. A position right of the area is pulled back to the edge.
    if (FDispX + FTextWidth < R.Left) {
        if (FLoopMode)
            FDispX = R.Right;
        else
            FTimerObj->SetEnabled(false);
    } else if (FDispX > R.Right) {
        FDispX = R.Right;
    }
    // The visible piece ends at the area's right edge; it never reaches outside the area,
    // whichever side of it the text stands.
    const int w = std::clamp(FDispX < R.Left ? FWidth : R.Right - FDispX, 0, FBgCanvas.Width());
    // For example, with an area of 450..600 and FDispX 500, w is 100. With FDispX 420, w is the
    // full 150 and the text is drawn at x = -30.
    if (w == 0) return;
    FTextCanvas.SetSize(w, FBgCanvas.Height());
    FBgCanvas.SetDrawMode(gfx::TDrawMode::dmOpaque);
    // The strip ends at the area's right edge, so its background is the rightmost w columns of the
    // saved copy.
    FTextCanvas.Draw(0, 0, gfx::Bounds(FBgCanvas.Width() - w, 0, w, FBgCanvas.Height()), FBgCanvas);
    const int x = FDispX > R.Left ? 0 : FDispX - R.Left;
    {
        vcl::TBitmap32Canvas c(FTextCanvas);
        c.Font()->Assign(FState == TNCButtonState::bsHot ? FHotFont.get() : FFont.get());
        c.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        c.TextOut(x, 0, FText);
    }
    FNewX = x < 0 ? R.Left : FDispX;
    // The strip reaches the window now, with no repaint; Paint later draws the same strip at
    // FNewX.
    BlitToWindow();
}

void TCustomVaDiroNCMessage::BlitToWindow() {
    if (!FVisible || !FForm || !FForm->HandleAllocated() || win::IsIconic(FForm->Handle())) return;
    win::HWND h = FForm->Handle();
    win::HDC dc = win::GetWindowDC(h);
    if (!dc) return;
    if (win::HDC src = win::CreateBitmapDC(&FTextCanvas)) {
        win::BitBlt(dc, FNewX, FMessageRect.Top, FTextCanvas.Width(), FTextCanvas.Height(), src, 0,
                    0, win::SRCCOPY);
        win::DeleteDC(src);
    }
    win::ReleaseDC(h, dc);
}

void TCustomVaDiroNCMessage::MouseEnter() {
    if (!FVisible || !FAllowClick) return;
    FState = TNCButtonState::bsHot;
    // Cursor 0 means the control has no cursor of its own, and the system cursor stays.
    if (FCursor != 0) {
        win::SetCursor(vcl::Screen->Cursors(FCursor));
        gHookedCursor = true;
    }
    TVaDiroNCCtrlBase::MouseEnter();
}

void TCustomVaDiroNCMessage::MouseLeave() {
    if (!FVisible || !FAllowClick) return;
    FState = TNCButtonState::bsNormal;
    if (gHookedCursor) {
        gHookedCursor = false;
        win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
    }
    TVaDiroNCCtrlBase::MouseLeave();
}

void TCustomVaDiroNCMessage::MouseMove() {
    if (!FVisible || !FAllowClick || FCursor == 0) return;
    win::HCURSOR want = vcl::Screen->Cursors(FCursor);
    if (win::GetCursor() == want) return;
    gHookedCursor = false;
    win::SetCursor(want);
    gHookedCursor = true;
}

void TCustomVaDiroNCMessage::LMouseDown() {
    if (!FVisible) return;
    // Without AllowClick, a press acts like one on the bare title bar: the window drags and
    // OnLMouseDown does not fire.
    if (!FAllowClick) {
        NCStartFormDrag(FForm);
        return;
    }
    FState = TNCButtonState::bsHot;
    TVaDiroNCCtrlBase::LMouseDown();
}

void TCustomVaDiroNCMessage::LMouseUp() {
    // Without AllowClick, the release still reaches the base and OnLMouseUp, but it is no click.
    if (!FVisible || !FAllowClick) {
        TVaDiroNCCtrlBase::LMouseUp();
        return;
    }
    TBusy busy(this);
    FState = TNCButtonState::bsHot;
    TVaDiroNCCtrlBase::LMouseUp();
    // OnClick fires after OnLMouseUp, and only when that handler left the control alive.
    if (busy.Alive()) Click();
}

void RegisterNCMessageClasses() {
    static const bool done = [] {
        RegisterNCCtrlBaseClasses();
        using vcl::RegisterClass;
        RegisterClass<TCustomVaDiroNCMessage, TVaDiroNCCtrlBase>("TCustomVaDiroNCMessage");
        // Only the concrete class gets stored properties; the custom base is registered by name
        // alone.
        RegisterClass<TVaDiroNCMessage, TCustomVaDiroNCMessage>("TVaDiroNCMessage")
            .Boolean("ActiveScroll", &TVaDiroNCMessage::ActiveScroll,
                     &TVaDiroNCMessage::SetActiveScroll)
            .Default(true)
            .Boolean("AllowClick", &TVaDiroNCMessage::AllowClick, &TVaDiroNCMessage::SetAllowClick)
            .Default(false)
            .String("Text", &TVaDiroNCMessage::Text, &TVaDiroNCMessage::SetText)
            .Object<vcl::TFont>("Font", &TVaDiroNCMessage::Font)
            .Object<vcl::TFont>("HotFont", &TVaDiroNCMessage::HotFont)
            .Boolean("LoopMode", &TVaDiroNCMessage::LoopMode, &TVaDiroNCMessage::SetLoopMode)
            .Default(true)
            .Integer("Speed", &TVaDiroNCMessage::Speed, &TVaDiroNCMessage::SetSpeed)
            .Default(100)
            .Integer("Step", &TVaDiroNCMessage::Step, &TVaDiroNCMessage::SetStep)
            .Default(2)
            .Integer("Width", &TVaDiroNCMessage::Width, &TVaDiroNCMessage::SetWidth)
            .Integer("Cursor", &TVaDiroNCMessage::Cursor, &TVaDiroNCMessage::SetCursor)
            .Default(-21);
        return true;
    }();
    (void)done;
}

} // namespace vadiro
