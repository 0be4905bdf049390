// The skinned form's links to its collaborators: the title-bar controls, the layered border
// and the shared skin settings. Every call into them is here.
#include "forms/uKvMessages.h"
#include "forms/uVaDiroForm.h"
#include "platform/vcl/Streaming.h"

#include "forms/uKvFormBorder.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "forms/uVaDiroNCImage.h"
#include "forms/uVaDiroNCLabel.h"
#include "resources/uVaDiroRes.h"

namespace vadiro {

using namespace win;

void RegisterVaDiroFormLinkProperties(vcl::TClassBuilder<TVaDiroForm>& Builder) {
    // A form file that names a settings component or a border for its skin form can be read.
    RegisterVaDiroResClasses();
    RegisterKvFormBorderClasses();
    Builder.Component<TVaDiroRes>("SkinRes", &TVaDiroForm::SkinRes, &TVaDiroForm::SetSkinRes);
    Builder.Component<TKvFormLayerBorder>("ImageBorder", &TVaDiroForm::ImageBorder,
                                          &TVaDiroForm::SetImageBorder);
}

// --- Shared skin settings ---

TVaDiroRes* TVaDiroForm::SkinRes() const {
    return static_cast<TVaDiroRes*>(FSkinRes.Get());
}

void TVaDiroForm::SetSkinRes(TVaDiroRes* Value) {
    if (Value == SkinRes()) return;
    FSkinRes = Value;
    if (Value) Value->FreeNotification(this);
    UseMainSkin();
}

void TVaDiroForm::UseMainSkin() {
    TVaDiroRes* res = SkinRes();
    if (!res || Designing()) return;
    TKvFormSkinRes* s = res->Form();
    FColor = s->Color();
    SetCustomPicture(s->CustomPicture());
    SetGradientHeight(s->GradientHeight());
    FStyle = s->Style();
    SetTitlerColor(s->TitlerColor());
    if (FStyle == TVaDiroStyle::ssColor)
        ResetBkColor();
    else
        ResetBkGraphic();
    ResetGKvFormStyle();
    DoChanged();
}

void TVaDiroForm::PictureChanged() {
    if (gKvFormStyle) gKvFormStyle->SetCustomPicture(FCustomPicture);
}

void TVaDiroForm::ResetGKvFormStyle() {
    if (!gKvFormStyle) return;
    gKvFormStyle->BeginUpdate();
    gKvFormStyle->SetColor(FColor);
    gKvFormStyle->SetCustomPicture(FCustomPicture);
    gKvFormStyle->SetFramWidth(FOldFramWidth);
    gKvFormStyle->SetHitTestWidth(FHitTestWidth);
    gKvFormStyle->SetStyle(FStyle);
    gKvFormStyle->SetTitlerColor(FTitlerColor);
    gKvFormStyle->EndUpdate();
}

// --- Layered border ---

TKvFormLayerBorder* TVaDiroForm::ImageBorder() const {
    return static_cast<TKvFormLayerBorder*>(FImageBorder.Get());
}

bool TVaDiroForm::HasBorder() const {
    return ImageBorder() != nullptr;
}

void TVaDiroForm::SetImageBorder(TKvFormLayerBorder* Value) {
    FImageBorder = Value;
    if (!Value) return;
    Value->FreeNotification(this);
    vcl::TForm* f = Form();
    if (Designing() || !f || !f->Visible()) return;
    Value->InitFrame(f);
    Value->CheckFormAlpha(false);
    Value->ShowWithForm(FNCCtrlList.get());
}

bool TVaDiroForm::BorderOpaque() const {
    TKvFormLayerBorder* b = ImageBorder();
    return b && !b->Transparent();
}

bool TVaDiroForm::BorderOwnsFrame() const {
    return FStyle == TVaDiroStyle::ssPicture && BorderOpaque();
}

void TVaDiroForm::BorderTileOffset(const TKvFrameMetrics& M, int& X, int& Y) const {
    TKvFormLayerBorder* b = ImageBorder();
    if (!b || b->StretchKind() != TKvStretchKind::skTile) return;
    X = M.Frame - b->Size()->Left();
    Y = M.Title - b->Size()->Top();
}

bool TVaDiroForm::BorderDo(TBorderOp Op, int X, int Y) {
    TKvFormLayerBorder* b = ImageBorder();
    vcl::TForm* f = Form();
    if (!b || !f) return false;
    switch (Op) {
    case TBorderOp::boInitAndShow:
        b->InitFrame(f);
        b->Show();
        break;
    case TBorderOp::boShowWithForm:
        b->CheckFormAlpha(false);
        b->ShowWithForm(FNCCtrlList.get());
        break;
    case TBorderOp::boSetBounds:
        b->SetBoundsWithForm();
        break;
    case TBorderOp::boMove:
        b->MoveWithForm(X, Y);
        break;
    case TBorderOp::boHide:
        b->Hide();
        break;
    case TBorderOp::boMinimizing:
    case TBorderOp::boIconic:
        b->Minimizing();
        break;
    case TBorderOp::boRestoring:
        b->Restoring();
        break;
    case TBorderOp::boReAlign:
        b->ReAlign();
        break;
    }
    return true;
}

void TVaDiroForm::BorderRelayNC(const vcl::TMessage& Message) {
    TKvFormLayerBorder* b = ImageBorder();
    if (!b || b->Transparent() || !b->TopBorder) return;
    b->TopBorder->Perform(MM_NCINVALIDATE, Message.WParam, Message.LParam);
}

// --- Title-bar controls ---

void TVaDiroForm::CreateNCCtrlList() {
    FNCCtrlList = std::make_shared<TKvNCCtrlList>();
}

bool TVaDiroForm::HookedCursor() {
    return gHookedCursor;
}

void TVaDiroForm::PaintTitleControls(gfx::TBitmap32& Title) {
    // A border that is not transparent paints every title-bar control on its own windows: the
    // title bar does not paint them a second time.
    if (!FNCCtrlList || BorderOpaque()) return;
    for (auto& ref : FNCCtrlList->Snapshot())
        if (TVaDiroNCCtrlBase* c = ref.Get(); c && c->Visible()) c->Paint(&Title);
}

void TVaDiroForm::NCMouseMoveAll(vcl::TMessage& Message) {
    if (!FNCCtrlList) return;
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    vcl::TComponentRef<vcl::TComponent> alive(this);
    for (auto& ref : FNCCtrlList->Snapshot()) {
        if (!alive) return;
        if (TVaDiroNCCtrlBase* c = ref.Get()) c->NCMouseMove(p);
    }
}

bool TVaDiroForm::DoNCLButton(bool Down) {
    if (FIgnoreNCHit || !FNCCtrlList) return false;
    // The walk takes a snapshot and lets no messages run: a control freed meanwhile reads as
    // null and is passed over.
    for (auto& ref : FNCCtrlList->Snapshot()) {
        TVaDiroNCCtrlBase* c = ref.Get();
        if (!c || !c->Visible() || !c->CursorEnter()) continue;
        // A caption or icon that does not capture the mouse leaves the press to the title
        // bar (or to a control behind it).
        if (auto* l = dynamic_cast<TVaDiroNCLabel*>(c); l && !l->CaptureMouse()) continue;
        if (auto* i = dynamic_cast<TVaDiroNCImage*>(c); i && !i->CaptureMouse()) continue;
        vcl::TComponentRef<vcl::TComponent> alive(this);
        if (Down)
            c->LMouseDown();
        else
            c->LMouseUp();
        if (alive)
            if (vcl::TForm* f = Form()) f->SetActiveControl(nullptr);
        return true;
    }
    return false;
}

bool TVaDiroForm::NCCtrlUnderCursor() {
    if (!FNCCtrlList) return false;
    for (auto& ref : FNCCtrlList->Snapshot())
        if (TVaDiroNCCtrlBase* c = ref.Get(); c && c->Visible() && c->CursorEnter()) return true;
    return false;
}

void TVaDiroForm::NCDPIChanged() {
    if (!FNCCtrlList) return;
    for (auto& ref : FNCCtrlList->Snapshot())
        if (TVaDiroNCCtrlBase* c = ref.Get()) c->DPIChanged();
}

void TVaDiroForm::InsertNCCtrl(vcl::TMessage& Message) {
    if (!FNCCtrlList) return;
    if (FNCCtrlList->InsertFromMessage(Message.WParam, this, true))
        if (vcl::TForm* f = Form()) f->Perform(MM_NCINVALIDATE, 0, 0);
}

void TVaDiroForm::RemoveNCCtrl(vcl::TMessage& Message) {
    // The control leaves the list at once (it is freed when the message comes back): the
    // title is painted without it.
    if (FNCCtrlList && FNCCtrlList->RemoveFromMessage(Message.WParam, FormHandle()))
        if (vcl::TForm* f = Form()) f->Perform(MM_NCINVALIDATE, 0, 0);
}

} // namespace vadiro
