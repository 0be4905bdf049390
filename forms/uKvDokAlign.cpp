#include "forms/uKvDokAlign.h"

#include "core/uKvComm.h"

#include <algorithm>

namespace vadiro {

using namespace win;
using vcl::TAnchorKind;
using vcl::TMessage;

namespace {
// What stays on the screen of a hidden form.
constexpr int kStrip = 2;
} // namespace

TKvDokAlign::TKvDokAlign(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    Ftimer = new vcl::TTimer(this);
    Ftimer->SetInterval(30);
    Ftimer->OnTimer = [this](vcl::TObject* Sender) { fOnTimer(Sender); };
    Ftimer->SetEnabled(true);
    FForm = dynamic_cast<vcl::TForm*>(AOwner);
    if (FForm) {
        FForm->FreeNotification(this);
        FOldWndMethod = FForm->WindowProc;
        FForm->WindowProc = [this](TMessage& M) { WndProc(M); };
    }
}

TKvDokAlign::~TKvDokAlign() {
    delete Ftimer;
    Ftimer = nullptr;
    if (FForm) FForm->WindowProc = FOldWndMethod;
}

void TKvDokAlign::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    vcl::TComponent::Notification(AComponent, Operation);
    if (Operation == vcl::TOperation::opRemove && AComponent == FForm) FForm = nullptr;
}

void TKvDokAlign::SetActive(bool Value) {
    FActive = Value;
    if (Ftimer) Ftimer->SetEnabled(Value);
}

// Docking acts only on an active component over a form in its normal state: a minimized or
// maximized form must not be dragged about by the timer.
bool TKvDokAlign::Working() const {
    return FActive && FForm && !IsDesigning(this) &&
           FForm->WindowState() == vcl::TWindowState::wsNormal;
}

vcl::TRect TKvDokAlign::WorkArea() {
    if (vcl::TMonitor* m = FForm ? FForm->Monitor() : nullptr) return m->WorkareaRect();
    return {};
}

void TKvDokAlign::WndProc(TMessage& Message) {
    if (Working()) {
        if (Message.Msg == WM_SHOWWINDOW) {
            vcl::TRect r =
                gfx::Bounds(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
            // A form hidden at a side lies mostly off its work area, often on the neighbouring
            // monitor: a docked form is classified against the area it docked in.
            struct TKeep {
                bool& Flag;
                ~TKeep() { Flag = false; }
            } keep{FKeepDockArea};
            FKeepDockArea = !FCurAnchors.Empty() && !FDockArea.IsEmpty();
            FForm->Perform(WM_MOVING, 0, LPARAM(&r));
        } else if (Message.Msg == WM_MOVING) {
            WMMoving(Message);
            return;
        }
    }
    if (FOldWndMethod) FOldWndMethod(Message);
}

void TKvDokAlign::WMMoving(TMessage& Msg) {
    if (auto* r = reinterpret_cast<vcl::TRect*>(Msg.LParam)) DoAlign(*r);
}

// The bounds are the work area itself, wherever it lies on the desktop (a second monitor, a
// panel on the left). The move loop places the window by its top-left corner, so a clamp at
// the left or right edge moves the whole rectangle and the width stays.
void TKvDokAlign::DoAlign(vcl::TRect& ARect) {
    vcl::TRect wa = FKeepDockArea ? FDockArea : WorkArea();
    FDockArea = wa;
    int w = FForm->Width(), h = FForm->Height();
    if (FAnchors.Contains(TAnchorKind::akLeft)) {
        ARect.Left = std::min(std::max(wa.Left, ARect.Left), wa.Right - w);
        ARect.Right = ARect.Left + w;
    }
    if (FAnchors.Contains(TAnchorKind::akTop)) {
        ARect.Top = std::min(std::max(wa.Top, ARect.Top), wa.Bottom - h);
        ARect.Bottom = ARect.Top + h;
    }
    if (FAnchors.Contains(TAnchorKind::akRight)) {
        ARect.Right = std::min(std::max(wa.Left + w, ARect.Right), wa.Right);
        ARect.Left = ARect.Right - w;
    }
    FCurAnchors = {};
    if (ARect.Left == wa.Left) FCurAnchors.Include(TAnchorKind::akLeft);
    if (ARect.Right == wa.Right) FCurAnchors.Include(TAnchorKind::akRight);
    if (ARect.Top == wa.Top && FCurAnchors.Empty()) FCurAnchors.Include(TAnchorKind::akTop);
    if (FCurAnchors.Empty() && FForm->Left() + w > wa.Right)
        FCurAnchors.Include(TAnchorKind::akRight);
    Ftimer->SetEnabled(!FCurAnchors.Empty());
}

HWND TKvDokAlign::FindCurHWMD(const vcl::TPoint& Pos) {
    HWND h = WindowFromPoint(Pos);
    if (!h || !FForm) return nullptr;
    POINT p{};
    GetCursorPos(&p);
    vcl::TPoint c = FForm->ScreenToClient(p);
    vcl::TRect cr = FForm->ClientRect();
    if (PtInRect(&cr, c)) return FForm->Handle();
    return h;
}

void TKvDokAlign::fOnTimer(vcl::TObject*) {
    // A hidden form is left where it is: the next showing classifies it again.
    if (!Working() || !FForm->Visible()) return;
    POINT p{};
    GetCursorPos(&p);
    bool over = FindCurHWMD(p) == FForm->Handle();
    // The area the form docked in: once hidden it may lie mostly on a neighbouring monitor.
    vcl::TRect wa = FDockArea;
    auto on = [&](TAnchorKind k) { return FCurAnchors.Contains(k) && FAnchors.Contains(k); };
    if (on(TAnchorKind::akLeft)) FForm->SetLeft(over ? wa.Left : wa.Left + kStrip - FForm->Width());
    if (on(TAnchorKind::akTop)) FForm->SetTop(over ? wa.Top : wa.Top + kStrip - FForm->Height());
    if (on(TAnchorKind::akRight))
        FForm->SetLeft(over ? wa.Right - FForm->Width() : wa.Right - kStrip);
}

} // namespace vadiro
