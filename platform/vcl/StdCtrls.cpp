#include "platform/vcl/StdCtrls.h"

#include <algorithm>

using namespace win;

namespace vcl {

// Children scroll with the window's pixels: windowed ones are moved by ScrollWindow (their
// bounds follow from WM_WINDOWPOSCHANGED), the others here.
void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
    bool isVisible = FHandle && IsWindowVisible(FHandle);
    if (isVisible) ScrollWindow(FHandle, DeltaX, DeltaY, nullptr, nullptr);
    TComponentRef<TWinControl> alive(this);
    for (int i = 0; i < ControlCount() && alive; ++i) {
        TControl* c = Controls(i);
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !wc->FHandle) {
            c->FLeft += DeltaX;
            c->FTop += DeltaY;
        } else if (!isVisible) {
            SetWindowPos(wc->FHandle, nullptr, wc->FLeft + DeltaX, wc->FTop + DeltaY, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (alive) Realign();
}

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = GetSystemMetrics(SM_CYHSCROLL);
    FTabStop = true;
    FControlStyle = TControlStyle{TControlStyleFlag::csFramed, TControlStyleFlag::csDoubleClicks,
                                  TControlStyleFlag::csOpaque};
}

void TScrollBar::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style |= FKind == TScrollBarKind::sbVertical ? WS_VSCROLL : WS_HSCROLL;
    Params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TScrollBar::CreateWnd() {
    TWinControl::CreateWnd();
    UpdateScrollInfo();
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    if (FKind == Value) return;
    FKind = Value;
    // A bar laid along the other axis: its sides swap.
    SetBounds(FLeft, FTop, FHeight, FWidth);
    if (HandleAllocated()) RecreateWnd();
}

int TScrollBar::MaxPosition() const {
    return std::max(FMin, FPageSize > 0 ? FMax - FPageSize + 1 : FMax);
}

void TScrollBar::UpdateScrollInfo() {
    if (!FHandle) return;
    SCROLLINFO si;
    // The bar is the whole control: it is greyed, never taken away, when nothing scrolls.
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = FMin;
    si.nMax = FMax;
    si.nPage = UINT(std::max(FPageSize, 0));
    si.nPos = FPosition;
    SetScrollInfo(FHandle, FKind == TScrollBarKind::sbVertical ? SB_VERT : SB_HORZ, &si, true);
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    FMin = AMin;
    FMax = std::max(AMax, AMin);
    if (int64_t(FPageSize) > int64_t(FMax) - FMin + 1) FPageSize = 0;
    int pos = std::clamp(APosition, FMin, MaxPosition());
    bool changed = pos != FPosition;
    FPosition = pos;
    UpdateScrollInfo();
    if (changed) Change();
}

void TScrollBar::SetPageSize(int Value) {
    if (Value < 0 || int64_t(Value) > int64_t(FMax) - FMin + 1 || Value == FPageSize) return;
    FPageSize = Value;
    SetParams(FPosition, FMin, FMax);
}

void TScrollBar::Change() {
    FireEvent(this, OnChange, this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
    FireEvent(this, OnScroll, this, ScrollCode, ScrollPos);
}

void TScrollBar::DoScroll(TMessage& Message) {
    int pos = FPosition;
    WORD code = LOWORD(Message.WParam);
    switch (code) {
    case SB_LINEUP:
        pos -= FSmallChange;
        break;
    case SB_LINEDOWN:
        pos += FSmallChange;
        break;
    case SB_PAGEUP:
        pos -= FLargeChange;
        break;
    case SB_PAGEDOWN:
        pos += FLargeChange;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message carries 16 bits; the bar knows the whole position.
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(FHandle, FKind == TScrollBarKind::sbVertical ? SB_VERT : SB_HORZ, &si))
            pos = si.nTrackPos;
        break;
    }
    case SB_TOP:
        pos = FMin;
        break;
    case SB_BOTTOM:
        pos = FMax;
        break;
    default:
        break;
    }
    pos = std::clamp(pos, FMin, MaxPosition());
    static const TScrollCode codes[] = {
        TScrollCode::scLineUp,   TScrollCode::scLineDown, TScrollCode::scPageUp,
        TScrollCode::scPageDown, TScrollCode::scPosition, TScrollCode::scTrack,
        TScrollCode::scTop,      TScrollCode::scBottom,   TScrollCode::scEndScroll};
    TComponentRef<TScrollBar> alive(this);
    if (code <= SB_ENDSCROLL) Scroll(codes[code], pos);
    if (alive) SetPosition(pos);
    Message.Result = 0;
}

void TScrollBar::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_HSCROLL || Message.Msg == WM_VSCROLL) return DoScroll(Message);
    TWinControl::Dispatch(Message);
}

} // namespace vcl
