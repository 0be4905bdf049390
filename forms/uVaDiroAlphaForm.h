// The alpha form: turns its owner form into a borderless layered window whose whole look is
// one picture with per-pixel alpha (a skin image stretched to the form, with the form's
// title-bar controls on top). A press anywhere no title-bar control takes moves the window;
// bands along the edges size it. Transparent pixels let clicks through.
#pragma once

#include "forms/uKvStdCtrl.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "platform/gfx/Bitmap32.h"

#include <memory>

namespace vadiro {

class TVaDiroAlphaForm : public TKvHookWindowProc {
public:
    explicit TVaDiroAlphaForm(vcl::TComponent* AOwner);
    ~TVaDiroAlphaForm() override;

    // Composes the picture and hands it to the window now.
    void Invalidate() { DrawSelf(); }
    const TKvResID& Background() const { return FBackground; }
    void SetBackground(const TKvResID& Value);
    bool EnabledMove() const { return FEnabledMove; }
    void SetEnabledMove(bool Value) { FEnabledMove = Value; }
    int HitTestWidth() const { return FHitTestWidth; }
    void SetHitTestWidth(int Value) { FHitTestWidth = Value; }
    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo) {}
    // The registered title-bar controls.
    TKvNCCtrlList* NCCtrlList() const { return FNCCtrlList.get(); }

    // When set, receives a copy of every composed picture (not owned).
    gfx::TBitmap32* SaveBitmap = nullptr;

    void NewWndProc(vcl::TMessage& Message) override;

protected:
    void DrawSelf();
    bool DoNCLButton(bool Down);
    // Makes the form borderless and layered (again, after its window was made anew).
    void PrepareForm();

    std::shared_ptr<TKvNCCtrlList> FNCCtrlList;
    TKvResID FBackground = "VaDiroPreview_bkg";
    bool FEnabledMove = true;
    int FHitTestWidth = 10;
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
};

} // namespace vadiro
