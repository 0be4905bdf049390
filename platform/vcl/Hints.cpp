/*
 * Splits hint strings at '|' into short and long parts, and provides a hint window: a topmost
 * popup without a parent that takes no focus and lets the pointer through. ActivateHint shows it
 * at a given rect. CalcHintRect measures word-wrapped text with the same insets and flags Paint
 * draws with, so a measured rect fits the painted text.
 */
#include "platform/vcl/Hints.h"

#include "platform/gfx/Text.h"

namespace vcl {

using namespace win;

THintWindowClass HintWindowClass = &HintWindowFactory<THintWindow>;

std::string GetShortHint(const std::string& Hint) {
    // Only the first '|' counts: "a|b|c" gives short "a" and long "b|c"; without a bar both return
    // the whole hint.
    size_t bar = Hint.find('|');
    return bar == std::string::npos ? Hint : Hint.substr(0, bar);
}

std::string GetLongHint(const std::string& Hint) {
    size_t bar = Hint.find('|');
    return bar == std::string::npos ? Hint : Hint.substr(bar + 1);
}

namespace {

// The text's distance from the window's left and top edges (inside the frame).
constexpr int kTextLeft = 3;
constexpr int kTextTop = 2;
constexpr unsigned kHintTextFlags = gfx::DT_LEFT | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX;

} // namespace

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    FVisible = false; // shown by ActivateHint only, never by the parent chain
    FColor = gfx::clInfoBk;
    FParentColor = false;
    FParentFont = false;
    FParentShowHint = false;
    FFont->SetColor(gfx::clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_CLIPSIBLINGS;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
    Params.ClassStyle |= CS_DROPSHADOW;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& Hint, void*) {
    // The text wraps at MaxWidth less both side insets, at least 1 pixel. For MaxWidth 300 it
    // wraps at 294, and text measuring 120x32 gives a 126x36 rect at the origin.
    TRect r{0, 0, std::max(MaxWidth - 2 * kTextLeft, 1), 0};
    gfx::CalcTextRect(*FFont->Handle(), Hint, r, kHintTextFlags | gfx::DT_CALCRECT);
    return {0, 0, r.Right + 2 * kTextLeft, r.Bottom + 2 * kTextTop};
}

void THintWindow::ActivateHint(const TRect& Rect, const std::string& Hint) {
    ActivateHintData(Rect, Hint, nullptr);
}

void THintWindow::ActivateHintData(const TRect& Rect, const std::string& Hint, void*) {
    FText = Hint;
    SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    HWND h = Handle();
    SetWindowText(h, Hint);
    // Shows the window topmost at Rect without activating it.
    SetWindowPos(h, HWND_TOPMOST, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    FActive = true;
    Invalidate();
}

void THintWindow::ReleaseHandle() {
    FActive = false;
    DestroyHandle();
}

void THintWindow::Dispatch(TMessage& Message) {
    // The pointer passes through to whatever lies below.
    if (Message.Msg == WM_NCHITTEST) {
        Message.Result = HTTRANSPARENT;
        return;
    }
    TCustomControl::Dispatch(Message);
}

void THintWindow::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // Setting the colour also makes the brush solid again after the previous Paint left it clear.
    c->Brush()->SetColor(FColor);
    c->FillRect(r);
    // FrameRect draws in the brush colour, hence the switch.
    c->Brush()->SetColor(gfx::clWindowFrame);
    c->FrameRect(r);
    TRect t{r.Left + kTextLeft, r.Top + kTextTop, r.Right - kTextLeft, r.Bottom};
    // A clear brush makes DrawText draw no background over the fill.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    DrawText(*c, FText, t, kHintTextFlags);
}

} // namespace vcl
