// Edge docking: a form dragged against the left, top or right edge of its monitor's work area
// stays there, slides out of sight (leaving a 2-pixel strip) while the mouse is away from it,
// and slides back when the mouse comes over the strip.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace vadiro {

// Docks its owner form at the edges of the work area of the form's monitor.
class TKvDokAlign : public vcl::TComponent {
public:
    explicit TKvDokAlign(vcl::TComponent* AOwner);
    ~TKvDokAlign() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // The edges at which docking is allowed (akLeft, akTop, akRight; akBottom has no effect).
    vcl::TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(vcl::TAnchors Value) { FAnchors = Value; }
    // The edges the form was last left touching.
    vcl::TAnchors CurAnchors() const { return FCurAnchors; }
    vcl::TTimer* Timer() const { return Ftimer; }
    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo) {}

    void WndProc(vcl::TMessage& Message);
    void WMMoving(vcl::TMessage& Msg);
    // One poll of the mouse: hides or shows the docked form.
    void fOnTimer(vcl::TObject* Sender);
    // The form's window when Pos lies in its client area, else the window at Pos.
    win::HWND FindCurHWMD(const vcl::TPoint& Pos);

protected:
    // Keeps ARect inside the work area at the allowed edges and notes the edges it touches.
    void DoAlign(vcl::TRect& ARect);
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
    bool Working() const;
    vcl::TRect WorkArea();

    bool FActive = true;
    vcl::TWndMethod FOldWndMethod;
    vcl::TForm* FForm = nullptr;
    vcl::TTimer* Ftimer = nullptr;
    vcl::TAnchors FCurAnchors;
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
    vcl::TAnchors FAnchors{vcl::TAnchorKind::akTop};
    // The work area the form was last aligned in.
    vcl::TRect FDockArea;
    // Set while a showing classifies a docked form against FDockArea.
    bool FKeepDockArea = false;
};

} // namespace vadiro
