/*
 * Draws a skinned frame around a form as four layered popup windows, one per side, and keeps them
 * placed and painted as the form moves, resizes, minimizes, maximizes and closes.
 * TKvFormLayerBorder cuts one border image, the form's size plus its border sizes, into top,
 * bottom, left and right pieces. Each TkvFormLayerWindow pushes its piece to the screen with
 * UpdateLayeredWindow and paints on it the non-client controls of its side. InitFrame runs first
 * so the form's close and show are tracked; Show cuts the images and makes and places the windows,
 * and SetBounds, MoveWithForm, Minimizing and Restoring keep them in step.
 */
#include "forms/uKvFormBorder.h"

#include "core/uKvGr32Lib.h"
#include "forms/uKvMessages.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vadiro {

using namespace win;
using vcl::TComponentRef;
using vcl::TForm;
using vcl::TMessage;

namespace {

// The pixels of `work` in [x, x + w) x [y, y + h) (clipped to it) as a new image.
std::unique_ptr<gfx::TBitmap32> CutRect(const gfx::TBitmap32& work, int x, int y, int w, int h) {
    // A negative width or height gives an empty image; rows and columns that fall outside work are
    // skipped, so those parts of the result keep whatever a new bitmap holds.
    auto out = std::make_unique<gfx::TBitmap32>(std::max(0, w), std::max(0, h));
    for (int row = 0; row < out->Height(); ++row) {
        int sy = y + row;
        if (sy < 0 || sy >= work.Height()) continue;
        // Example: work 100 wide, x = 90 and w = 20 give x0 = 90 and x1 = 100, so ten pixels are
        // copied to columns 0 to 9; with x = -5 and w = 20, x0 = 0 and x1 = 15, and the copy lands
        // from result column 5.
        int x0 = std::max(x, 0), x1 = std::min(x + out->Width(), work.Width());
        if (x1 <= x0) continue;
        std::memcpy(out->ScanLine(row) + (x0 - x), work.ScanLine(sy) + x0,
                    size_t(x1 - x0) * sizeof(gfx::TColor32));
    }
    return out;
}

// Passed as the colour key to UpdateLayeredWindow together with ULW_ALPHA only, so the per-pixel
// alpha of the image decides what shows.
constexpr COLORREF kLayerColorKey = 0x1FFFFFFF;
constexpr WPARAM kMoveFromBorder = 0xF011; // SC_MOVE with a low bit: the move loop of the form
// The one system command a border window passes on to its form (see WndProc).
constexpr WPARAM kMoveFromCaption = 0xF012;

} // namespace

// --- TKvBorderSize --------------------------------------------------------------------------

void TKvBorderSize::Assign(const vcl::TPersistent* Source) {
    // Only another TKvBorderSize is copied, field by field; any other source is handed to
    // TPersistent::Assign.
    if (auto* s = dynamic_cast<const TKvBorderSize*>(Source)) {
        FLeft = s->FLeft;
        FTop = s->FTop;
        FRight = s->FRight;
        FBottom = s->FBottom;
        return;
    }
    vcl::TPersistent::Assign(Source);
}

// --- TkvFormLayerWindow ---------------------------------------------------------------------

TkvFormLayerWindow::TkvFormLayerWindow(TKvFormLayerBorder* AOwner, TForm* AForm, bool Transparent)
    : TForm(AOwner), FTransparent(Transparent), FOwner(AOwner), FForm(AForm), FLayerBorder(AOwner) {
    // Owned by the border component, so it goes with it; borderless and unscaled, and kept on top
    // only when the form it serves is.
    SetScaled(false);
    SetBorderStyle(vcl::TBorderStyle::bsNone);
    SetPosition(vcl::TPosition::poScreenCenter);
    SetFormStyle(AForm && AForm->FormStyle() == vcl::TFormStyle::fsStayOnTop
                     ? vcl::TFormStyle::fsStayOnTop
                     : vcl::TFormStyle::fsNormal);
}

// Hands back every control it adopted before it goes, restoring their form and X position.
TkvFormLayerWindow::~TkvFormLayerWindow() {
    ReleaseControls();
}

namespace {

// Matches a control's PutSide to the side a window draws; a value not listed matches no side.
bool OnSide(TSideKind Put, TkvFormLayerBorderType Side) {
    switch (Put) {
    case TSideKind::skdLeft:
        return Side == TkvFormLayerBorderType::mpflLeft;
    case TSideKind::skdTop:
        return Side == TkvFormLayerBorderType::mpflTop;
    case TSideKind::skdRight:
        return Side == TkvFormLayerBorderType::mpflRight;
    case TSideKind::skdBottom:
        return Side == TkvFormLayerBorderType::mpflBottom;
    }
    return false;
}

} // namespace

// Redirects a control to paint and act on this window. Taken straight from its form, it remembers
// that form and, when right-aligned, has its X moved by RightShift, which is recorded so
// ReleaseControls can add it back. A control already adopted by this window is left alone, so
// repeated paints never shift it twice.
void TkvFormLayerWindow::AdoptControl(TVaDiroNCCtrlBase* Ctrl, int RightShift) {
    if (Ctrl->FForm == this) return;
    if (auto* prev = dynamic_cast<TkvFormLayerWindow*>(Ctrl->FForm)) {
        // Handed on from another border window: it keeps the form it acts for and its shift.
        std::erase_if(prev->FAdopted, [Ctrl](const TAdopted& a) { return a.Ctrl.Get() == Ctrl; });
        FAdopted.push_back({Ctrl, prev->ShiftOf(Ctrl)});
    } else {
        Ctrl->FSourceForm = Ctrl->FForm;
        // Example: with Size Left and Right of 8, DrawSelf passes 16, so a right-aligned control
        // at X 30 moves to 14, and release returns it to 30.
        int shift = Ctrl->Pos()->Align() == TNCCtrlAlign::caRight ? RightShift : 0;
        if (shift) Ctrl->Pos()->SetXValue(Ctrl->Pos()->XValue() - shift);
        FAdopted.push_back({Ctrl, shift});
    }
    Ctrl->FForm = this;
}

// Linear search of the adopted list; a control not adopted here has a shift of 0.
int TkvFormLayerWindow::ShiftOf(TVaDiroNCCtrlBase* Ctrl) const {
    for (const TAdopted& a : FAdopted)
        if (a.Ctrl.Get() == Ctrl) return a.Shift;
    return 0;
}

void TkvFormLayerWindow::ReleaseControls() {
    // The controls this window took over go back to the form they act for, so that none is
    // left naming a window that no longer exists.
    std::vector<TAdopted> adopted = std::move(FAdopted);
    // The list is moved out first, so FAdopted is empty afterwards; entries whose control is gone,
    // or whose control now names another window, are skipped and keep the form they have.
    for (const TAdopted& a : adopted) {
        TVaDiroNCCtrlBase* c = a.Ctrl.Get();
        if (!c || c->FForm != this) continue;
        c->FForm = c->FSourceForm.Get();
        if (a.Shift) c->Pos()->SetXValue(c->Pos()->XValue() + a.Shift);
    }
}

void TkvFormLayerWindow::CreateParams(vcl::TCreateParams& Params) {
    TForm::CreateParams(Params);
    // A plain popup with no frame; layered so that DrawSelf can hand it whole images with
    // per-pixel alpha, and a tool window so that it stays off the taskbar.
    Params.Style = WS_POPUP;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_LAYERED;
    // Transparent windows let the mouse through; the others take it without ever becoming
    // the active window.
    Params.ExStyle |= FTransparent ? WS_EX_TRANSPARENT : WS_EX_NOACTIVATE;
    // Owned by the main form, a border window of the main form would be held above it.
    TForm* form = FForm.Get();
    if (form && vcl::Application && vcl::Application->MainForm() == form)
        Params.WndParent = nullptr;
    // CS_OWNDC gives the window its own device context and CS_DBLCLKS lets it receive double-click
    // messages.
    Params.ClassStyle |= CS_OWNDC | CS_DBLCLKS;
}

void TkvFormLayerWindow::DoHideLayer() {
    // Hiding keeps the window and its position: DrawSelf(1) pushes the image with a constant alpha
    // of 0.
    FHided = true;
    DrawSelf(1);
}

void TkvFormLayerWindow::DoShowLayer() {
    FHided = false;
    // The hidden flag is cleared before drawing, since DrawSelf blanks a window whose FHided is
    // set whatever flag it is given.
    DrawSelf(0);
}

// A non-zero AFlag or a hidden window draws blank. The side image is copied, so painting controls
// never touches the border's cut; controls are painted only in the opaque mode and only on a
// window that is not blank.
void TkvFormLayerWindow::DrawSelf(int AFlag) {
    TKvFormLayerBorder* border = FLayerBorder.Get();
    if (!border) return;
    const gfx::TBitmap32* side = border->SideImage(FBorderType);
    if (!side) return;
    bool blank = AFlag != 0 || FHided;
    // No message is pumped here: whatever runs meanwhile could free this window or re-cut the
    // side image under the paint.
    gfx::TBitmap32 content;
    content.Assign(*side);
    TKvNCCtrlList* list = border->NCCtrlList();
    // Every control of this side is adopted, visible or not, so one that becomes visible later
    // already acts on this window.
    if (!blank && !border->FTransparent && list) {
        // Painting a control can run code that frees this window: alive is checked after each
        // paint, and the border is looked up again after the loop.
        TComponentRef<TkvFormLayerWindow> alive(this);
        int rightShift = std::max(0, border->FSize->Left()) + std::max(0, border->FSize->Right());
        for (auto& ref : list->Snapshot()) {
            TVaDiroNCCtrlBase* c = ref.Get();
            if (!c || !OnSide(c->PutSide(), FBorderType)) continue;
            AdoptControl(c, rightShift);
            if (!c->Visible()) continue;
            c->Paint(&content);
            if (!alive) return;
        }
        border = FLayerBorder.Get();
        if (!border) return;
    }
    // The window is updated at its own current screen corner; PlaceWindows moves the windows
    // without resizing them, so their size comes only from the image given here.
    HWND h = Handle();
    if (!h) return;
    RECT r;
    GetWindowRect(h, &r);
    POINT dst{r.Left, r.Top};
    POINT size{content.Width(), content.Height()};
    POINT at{0, 0};
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    // A blank window keeps its image but shows none of it.
    blend.SourceConstantAlpha = blank ? 0 : 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    if (content.Empty()) {
        // Nothing to show: the window shrinks to nothing where it stands.
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // The device context made from content is deleted as soon as the layered window has been
    // updated from it.
    HDC dc = CreateBitmapDC(&content);
    UpdateLayeredWindow(h, nullptr, &dst, &size, dc, &at, kLayerColorKey, &blend, ULW_ALPHA);
    DeleteDC(dc);
}

// Gives the click to the first visible control the cursor is inside, then repaints so its pressed
// or released look shows. The result, whether a control took the click, decides in Dispatch
// whether the press drags the form.
bool TkvFormLayerWindow::DoNCLButton(bool Down) {
    TComponentRef<TkvFormLayerWindow> alive(this);
    bool took = false;
    TKvFormLayerBorder* border = FLayerBorder.Get();
    if (TKvNCCtrlList* list = border ? border->NCCtrlList() : nullptr) {
        for (auto& ref : list->Snapshot()) {
            TVaDiroNCCtrlBase* c = ref.Get();
            if (!c || !c->Visible() || !c->CursorEnter()) continue;
            took = true;
            if (Down)
                c->LMouseDown();
            else
                c->LMouseUp();
            break;
        }
    }
    if (alive) DrawSelf(0);
    return took;
}

// Every live control in the list, whichever side it sits on, gets the cursor's screen position, so
// each can follow the mouse entering and leaving it.
void TkvFormLayerWindow::NCMouseMove() {
    TKvFormLayerBorder* border = FLayerBorder.Get();
    TKvNCCtrlList* list = border ? border->NCCtrlList() : nullptr;
    if (!list) return;
    win::POINT p{};
    GetCursorPos(&p);
    for (auto& ref : list->Snapshot())
        if (TVaDiroNCCtrlBase* c = ref.Get()) c->NCMouseMove(p);
}

void TkvFormLayerWindow::MMINVALIDATE(TMessage&) {
    DrawSelf(0);
}

// FHandling counts nested handlers so that FreeLayerWindow does not delete a window whose handler
// is still running; the count is lowered only if the window still exists afterwards.
void TkvFormLayerWindow::WndProc(TMessage& Message) {
    TComponentRef<TkvFormLayerWindow> alive(this);
    ++FHandling;
    if (Message.Msg == WM_SYSCOMMAND) {
        // Only the caption move goes on to the form; a border window has no system commands.
        if (Message.WParam == kMoveFromCaption)
            if (TForm* f = FForm.Get(); f && f->HandleAllocated())
                Message.Result =
                    SendMessage(f->Handle(), WM_SYSCOMMAND, Message.WParam, Message.LParam);
    } else {
        TForm::WndProc(Message);
    }
    if (alive) --FHandling;
}

// Routes the non-client mouse to the controls or to the form's move loop and keeps the window from
// ever becoming active.
void TkvFormLayerWindow::Dispatch(TMessage& Message) {
    TComponentRef<TkvFormLayerWindow> alive(this);
    switch (Message.Msg) {
    case WM_NCHITTEST:
        TForm::Dispatch(Message);
        // Every point is non-client, so the mouse arrives as non-client messages.
        Message.Result = HTOBJECT;
        return;
    case WM_MOUSEACTIVATE:
        Message.Result = MA_NOACTIVATE;
        return;
    case WM_NCLBUTTONDOWN: {
        Message.WParam = WPARAM(-1);
        // A press that no control takes, on a window that allows dragging, starts the form's own
        // move loop; capture is released first so that loop can take the mouse.
        bool took = DoNCLButton(true);
        if (!alive || took || !FDrag) return;
        if (TForm* f = FForm.Get(); f && f->HandleAllocated()) {
            ReleaseCapture();
            SendMessage(f->Handle(), WM_SYSCOMMAND, kMoveFromBorder, 0);
        }
        return;
    }
    case WM_NCLBUTTONUP:
        Message.WParam = WPARAM(-1);
        DoNCLButton(false);
        return;
    case WM_NCMOUSEMOVE:
        TForm::Dispatch(Message);
        if (alive) NCMouseMove();
        return;
    case MM_NCINVALIDATE:
        MMINVALIDATE(Message);
        return;
    case WM_WINDOWPOSCHANGED:
        // The form-level handling (its canvas and the like) has nothing to do here.
        TWinControl::Dispatch(Message);
        return;
    default:
        TForm::Dispatch(Message);
    }
}

// --- TKvFormLayerBorder ---------------------------------------------------------------------

struct TKvFormLayerBorder::TListRef {
    // The list is reached through its lifetime token: Get returns null once the list is gone, and
    // also while none was ever set, since an empty weak_ptr counts as expired.
    TKvNCCtrlList* List = nullptr;
    std::weak_ptr<const void> Alive;
    TKvNCCtrlList* Get() const { return Alive.expired() ? nullptr : List; }
};

TKvFormLayerBorder::TKvFormLayerBorder(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FNCCtrlList(std::make_unique<TListRef>()),
      FInflateSize(std::make_unique<TKvBorderSize>()), FImage("VaDiroSlider_Zez_light_bkg"),
      FSize(std::make_unique<TKvBorderSize>()) {
    // The registration runs only once however many borders are made, through the static in
    // RegisterKvFormBorderClasses.
    RegisterKvFormBorderClasses();
    // Stored as 5, 5, -5, -5; EffectiveInflate takes absolute values, so each side inflates by 5.
    FInflateSize->SetLeft(5);
    FInflateSize->SetTop(5);
    FInflateSize->SetRight(-5);
    FInflateSize->SetBottom(-5);
}

TKvFormLayerBorder::~TKvFormLayerBorder() {
    Destroying();
    FreeLayerWindow();
}

void TKvFormLayerBorder::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    vcl::TComponent::Notification(AComponent, Operation);
    if (Operation != vcl::TOperation::opRemove) return;
    // A freed window's slot is cleared so that no later call reaches it through the border.
    for (TkvFormLayerWindow** w : {&LeftBorder, &TopBorder, &RightBorder, &BottomBorder})
        if (*w == AComponent) *w = nullptr;
    if (AComponent && AComponent == FFormWatched) {
        FFormWatched = nullptr;
        // The windows go with the form they border.
        FreeLayerWindow();
        FForm = nullptr;
    }
}

TKvNCCtrlList* TKvFormLayerBorder::NCCtrlList() const {
    return FNCCtrlList->Get();
}

// The list is held only weakly: its Lifetime token lets NCCtrlList report null once the list is
// freed.
void TKvFormLayerBorder::SetNCCtrlList(TKvNCCtrlList* Value) {
    FNCCtrlList->List = Value;
    FNCCtrlList->Alive = Value ? Value->Lifetime() : std::weak_ptr<const void>();
}

void TKvFormLayerBorder::SetImage(const TKvResID& Value) {
    if (Value != FImage) FImage = Value;
}

void TKvFormLayerBorder::SetTransparent(bool Value) {
    FTransparent = Value;
    FBorderEmbedOffset = Value ? 2 : 20;
}

const gfx::TBitmap32* TKvFormLayerBorder::SideImage(TkvFormLayerBorderType Side) const {
    switch (Side) {
    case TkvFormLayerBorderType::mpflLeft:
        return LeftImage.get();
    case TkvFormLayerBorderType::mpflTop:
        return TopImage.get();
    case TkvFormLayerBorderType::mpflRight:
        return RightImage.get();
    case TkvFormLayerBorderType::mpflBottom:
        return BottomImage.get();
    }
    return nullptr;
}

void TKvFormLayerBorder::InitFrame(TForm* AForm) {
    // Runs once per border; a second call, or one with no form, does nothing.
    if (FInited || !AForm) return;
    FInited = true;
    FForm = AForm;
    FFormWatched = AForm;
    AForm->FreeNotification(this);
    // The chained handlers hold the border weakly: a border freed before its form leaves
    // them passing the events straight to the form's earlier handlers.
    TComponentRef<TKvFormLayerBorder> self(this);
    // The form's existing close and show handlers still run first; the border only adds its closed
    // flag, which makes Show, SetBounds and the other followers do nothing while the form is
    // closed.
    vcl::TCloseEvent oldClose = AForm->OnClose;
    AForm->OnClose = [self, oldClose](vcl::TObject* Sender, vcl::TCloseAction& Action) {
        if (oldClose) oldClose(Sender, Action);
        if (TKvFormLayerBorder* b = self.Get()) b->FFormClosed = true;
    };
    vcl::TNotifyEvent oldShow = AForm->OnShow;
    AForm->OnShow = [self, oldShow](vcl::TObject* Sender) {
        if (oldShow) oldShow(Sender);
        if (TKvFormLayerBorder* b = self.Get()) b->FFormClosed = false;
    };
}

// Example: inflate 5, 5, -5, -5 gives 5 on each side; a transparent border with skTile gives 0 on
// each side.
TKvFormLayerBorder::TEffectiveInflate TKvFormLayerBorder::EffectiveInflate() const {
    // A transparent tiled border lies wholly outside the form: a tile cut under the form would
    // show through nowhere. The user's values stay as they are for the other modes.
    if (FTransparent && FStretchKind == TKvStretchKind::skTile) return {0, 0, 0, 0};
    return {std::abs(FInflateSize->Left()), std::abs(FInflateSize->Top()),
            std::abs(FInflateSize->Right()), std::abs(FInflateSize->Bottom())};
}

TKvFormLayerBorder::TCutKey TKvFormLayerBorder::CutKey(int AWidth, int AHeight) const {
    TCutKey k;
    TEffectiveInflate i = EffectiveInflate();
    k.W = AWidth;
    k.H = AHeight;
    k.SL = FSize->Left();
    k.ST = FSize->Top();
    k.SR = FSize->Right();
    k.SB = FSize->Bottom();
    k.IL = i.L;
    k.IT = i.T;
    k.IR = i.R;
    k.IB = i.B;
    k.Transparent = FTransparent;
    k.Kind = FStretchKind;
    k.Image = FImage;
    // The resource store's change count is part of the key, so a change in the store forces a new
    // cut even when nothing else differs.
    k.StoreChange = TVaDiroResManagerObj()->ChangeCount();
    return k;
}

void TKvFormLayerBorder::InitFrameImages(int AWidth, int AHeight) {
    LeftImage.reset();
    TopImage.reset();
    RightImage.reset();
    BottomImage.reset();
    FCut = CutKey(AWidth, AHeight);
    int SL = std::max(0, FSize->Left()), ST = std::max(0, FSize->Top());
    int SR = std::max(0, FSize->Right()), SB = std::max(0, FSize->Bottom());
    TEffectiveInflate inf = EffectiveInflate();
    // Each side is clamped to kMaxWindowSide, and an area over kMaxPixels leaves work empty, so
    // every image is cut empty and DrawSelf shrinks each window to nothing.
    int nw = std::clamp(AWidth + SL + SR, 0, kMaxWindowSide);
    int nh = std::clamp(AHeight + ST + SB, 0, kMaxWindowSide);
    // The whole border area; its (0, 0) lies at the form's top-left minus (SL, ST). Without a
    // border image it stays transparent.
    gfx::TBitmap32 work;
    if (int64_t(nw) * nh <= gfx::TBitmap32::kMaxPixels) work.SetSize(nw, nh);
    nw = work.Width();
    nh = work.Height();
    if (!work.Empty())
        if (TVaDiroImage* image = TVaDiroResManagerObj()->GetImageByName(FImage, true);
            image && !image->Empty()) {
            // skAuto stretches the border image over the whole area; skTile repeats it.
            if (FStretchKind == TKvStretchKind::skAuto)
                StretchBitmap(*image, work, false);
            else
                TileBitmap(*image, work);
        }
    // Example: a 200 x 100 form with Size 8 on each side and inflate 5 gives a 216 x 116 area; top
    // and bottom are 216 x 13, from rows 0 and 103. Opaque sides are 13 x 116 and overlap the
    // corners; transparent sides are 13 x 90, starting at row 13.
    int topH = std::min(nh, inf.T + ST), botH = std::min(nh, inf.B + SB);
    int leftW = std::min(nw, inf.L + SL), rightW = std::min(nw, inf.R + SR);
    TopImage = CutRect(work, 0, 0, nw, topH);
    BottomImage = CutRect(work, 0, nh - botH, nw, botH);
    if (FTransparent) {
        // The side windows stand between the top and bottom windows: they show the rows that
        // lie there on the screen.
        int sideH = std::max(0, nh - topH - botH);
        LeftImage = CutRect(work, 0, topH, leftW, sideH);
        RightImage = CutRect(work, nw - rightW, topH, rightW, sideH);
    } else {
        LeftImage = CutRect(work, 0, 0, leftW, nh);
        RightImage = CutRect(work, nw - rightW, 0, rightW, nh);
    }
}

// Placement needs all four windows; while any slot is empty nothing is placed until Show makes a
// new set.
bool TKvFormLayerBorder::WindowsExist() const {
    return LeftBorder && TopBorder && RightBorder && BottomBorder;
}

bool TKvFormLayerBorder::FormIconic() {
    TForm* f = FForm.Get();
    return f && f->HandleAllocated() && IsIconic(f->Handle());
}

// Without a window handle the form's WindowState answers instead.
bool TKvFormLayerBorder::FormZoomed() {
    TForm* f = FForm.Get();
    if (!f) return false;
    if (f->HandleAllocated()) return IsZoomed(f->Handle());
    return f->WindowState() == vcl::TWindowState::wsMaximized;
}

// Each window is checked through a reference before its call, so one freed by an earlier call is
// skipped; the order is top, bottom, left, right.
void TKvFormLayerBorder::ForEachWindow(void (TkvFormLayerWindow::*Fn)()) {
    for (TkvFormLayerWindow* w : {TopBorder, BottomBorder, LeftBorder, RightBorder}) {
        TComponentRef<TkvFormLayerWindow> ref(w);
        if (ref) (ref.Get()->*Fn)();
    }
}

// Each slot is cleared before its window goes, so the notification of that free finds nothing left
// to clear. FNeedReCreateLayerWindow is set even when no window existed.
void TKvFormLayerBorder::FreeLayerWindow() {
    for (TkvFormLayerWindow** slot : {&LeftBorder, &RightBorder, &TopBorder, &BottomBorder}) {
        TkvFormLayerWindow* w = *slot;
        *slot = nullptr;
        if (!w) continue;
        if (w->FHandling > 0) {
            // Its own handler is running: it goes once that has returned, blank meanwhile.
            w->FLayerBorder = nullptr;
            w->FOwner = nullptr;
            if (w->HandleAllocated()) ShowWindow(w->Handle(), SW_HIDE);
            if (w->Owner()) w->Owner()->RemoveComponent(w);
            w->Release();
        } else {
            delete w;
        }
    }
    FNeedReCreateLayerWindow = true;
}

// Made with the border as owner and the form of this moment; FreeNotification lets Notification
// clear the slot when the window is freed.
TkvFormLayerWindow* TKvFormLayerBorder::MakeWindow(TkvFormLayerBorderType Side) {
    auto* w = new TkvFormLayerWindow(this, FForm.Get(), FTransparent);
    w->SetBorderType(Side);
    w->SetDrag(FDragEnabled);
    w->FreeNotification(this);
    return w;
}

// Picks the window the border windows go behind: the form itself, so the frame sits just under it;
// HWND_TOPMOST for a topmost form, which is raised first; or, for a minimized stay-on-top form,
// the window above it. Null when the form has no handle, which places without reordering.
HWND TKvFormLayerBorder::ZOrderAfter() {
    TForm* f = FForm.Get();
    HWND H = f && f->HandleAllocated() ? f->Handle() : nullptr;
    if (!H) return nullptr;
    constexpr UINT raise =
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    if (f->FormStyle() == vcl::TFormStyle::fsStayOnTop) {
        // Only the active stay-on-top form is pushed back to topmost here.
        if (H == GetActiveWindow()) SetWindowPos(H, HWND_TOPMOST, 0, 0, 0, 0, raise);
        if (IsIconic(H)) return GetWindow(H, GW_HWNDPREV);
        return H;
    }
    if (DWORD(GetWindowLong(H, GWL_EXSTYLE)) & WS_EX_TOPMOST) {
        SetWindowPos(H, HWND_TOPMOST, 0, 0, 0, 0, raise);
        return HWND_TOPMOST;
    }
    return H;
}

void TKvFormLayerBorder::PlaceWindows(int X, int Y, int AWidth, int AHeight, bool Deferred) {
    // Raising a topmost form tells the form it moved, and the form asks for its border to be
    // placed again: that request is this one.
    if (!WindowsExist() || !TopImage || FPlacing) return;
    FPlacing = true;
    TComponentRef<TKvFormLayerBorder> alive(this);
    PlaceWindowsNow(X, Y, AWidth, AHeight, Deferred);
    // The flag is cleared only if the border survived the placement.
    if (alive) FPlacing = false;
}

void TKvFormLayerBorder::PlaceWindowsNow(int X, int Y, int AWidth, int AHeight, bool Deferred) {
    HWND after = ZOrderAfter();
    if (!WindowsExist()) return;
    TEffectiveInflate inf = EffectiveInflate();
    // Example: a form at (100, 50), 200 x 100, Size 8 and inflate 5: top at (92, 42), bottom at
    // (92, 145), left at (92, 42), right at (295, 42); a transparent skAuto frame puts its sides
    // at Y 55, under the 13-row top.
    int SL = std::max(0, FSize->Left()), ST = std::max(0, FSize->Top());
    int topH = TopImage->Height();
    int sideY = FTransparent ? Y - ST + topH : Y - ST;
    struct TPlace {
        TkvFormLayerWindow* W;
        int X, Y;
    };
    const TPlace places[] = {
        {TopBorder, X - SL, Y - ST},
        {BottomBorder, X - SL, Y + AHeight - inf.B},
        {LeftBorder, X - SL, sideY},
        {RightBorder, X + AWidth - inf.R, sideY},
    };
    // Deferred placement moves all four together in EndDeferWindowPos; once DeferWindowPos returns
    // null, the remaining windows are placed one by one with SetWindowPos.
    HDWP dwp = Deferred ? BeginDeferWindowPos(4) : nullptr;
    for (const TPlace& p : places) {
        HWND h = p.W->Handle();
        UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE;
        // With no reference window the Z order is kept; a window that is already topmost is not
        // reordered when placing at HWND_TOPMOST.
        if (!after ||
            (after == HWND_TOPMOST && (DWORD(GetWindowLong(h, GWL_EXSTYLE)) & WS_EX_TOPMOST)))
            flags |= SWP_NOZORDER;
        if (dwp)
            dwp = DeferWindowPos(dwp, h, after, p.X, p.Y, 0, 0, flags);
        else
            SetWindowPos(h, after, p.X, p.Y, 0, 0, flags);
    }
    if (dwp) EndDeferWindowPos(dwp);
    // Placing the frame at topmost lifts it over the form, so the form is raised back above it.
    if (after == HWND_TOPMOST)
        if (TForm* f = FForm.Get(); f && f->HandleAllocated())
            SetWindowPos(f->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                             SWP_NOSENDCHANGING);
}

// Rebuilds everything: images first, since DrawSelf reads them and PlaceWindows needs TopImage,
// then four new windows, drawn and placed at once rather than deferred.
void TKvFormLayerBorder::Show(int X, int Y, int AWidth, int AHeight) {
    if (FFormClosed) return;
    FWidth = AWidth;
    FHeight = AHeight;
    FVisible = true;
    FHide = false;
    // Shown again, the windows are no longer blanked by a minimize: the next one blanks them.
    FMinimized = false;
    InitFrameImages(AWidth, AHeight);
    FreeLayerWindow();
    LeftBorder = MakeWindow(TkvFormLayerBorderType::mpflLeft);
    RightBorder = MakeWindow(TkvFormLayerBorderType::mpflRight);
    TopBorder = MakeWindow(TkvFormLayerBorderType::mpflTop);
    BottomBorder = MakeWindow(TkvFormLayerBorderType::mpflBottom);
    TComponentRef<TKvFormLayerBorder> alive(this);
    ForEachWindow(&TkvFormLayerWindow::DoShowLayer);
    if (!alive) return;
    PlaceWindows(X, Y, AWidth, AHeight, false);
}

// Only unblanks the existing windows; nothing is cut or moved.
void TKvFormLayerBorder::Show() {
    if (FFormClosed) return;
    FHide = false;
    FMinimized = false;
    ForEachWindow(&TkvFormLayerWindow::DoShowLayer);
}

void TKvFormLayerBorder::ShowWithForm(TKvNCCtrlList* NCItems) {
    if (FFormClosed) return;
    SetNCCtrlList(NCItems);
    if (TForm* f = FForm.Get()) Show(f->Left(), f->Top(), f->Width(), f->Height());
}

// Re-cuts only when the key differs (size, border sizes, inflate, mode, image or store), then
// redraws each window; placement is deferred, and skipped while the form is minimized.
void TKvFormLayerBorder::SetBounds(int X, int Y, int AWidth, int AHeight) {
    if (!FVisible || FFormClosed) return;
    FWidth = AWidth;
    FHeight = AHeight;
    if (!TopImage || CutKey(AWidth, AHeight) != FCut) {
        InitFrameImages(AWidth, AHeight);
        TComponentRef<TKvFormLayerBorder> alive(this);
        for (TkvFormLayerWindow* w : {TopBorder, BottomBorder, LeftBorder, RightBorder}) {
            TComponentRef<TkvFormLayerWindow> ref(w);
            if (ref) ref->DrawSelf(0);
        }
        if (!alive) return;
    }
    if (!FormIconic()) PlaceWindows(X, Y, AWidth, AHeight, true);
}

void TKvFormLayerBorder::SetBoundsWithForm() {
    if (FFormClosed) return;
    TForm* f = FForm.Get();
    if (!f) return;
    // A maximized form shows no frame: its windows are blanked as if it were minimized.
    if (FormZoomed()) {
        Minimizing();
        return;
    }
    // An iconic form has nothing to place its border around: the images are cut when it is
    // restored.
    if (FormIconic()) return;
    // Restoring acts only after Minimizing, so a frame hidden by Hide stays hidden here.
    if (FHide) Restoring();
    if (FVisible && f->Visible()) SetBounds(f->Left(), f->Top(), f->Width(), f->Height());
}

// Only moves the windows: the images and sizes stay as they were cut.
void TKvFormLayerBorder::MoveWithForm(int ALeft, int ATop) {
    TForm* f = FForm.Get();
    if (!FVisible || FFormClosed || !f || !f->HandleAllocated() || !WindowsExist() ||
        FormIconic() || FHide)
        return;
    PlaceWindows(ALeft, ATop, f->Width(), f->Height(), true);
}

// Blanks without marking a minimize, so Restoring leaves the frame hidden; Show() brings it back.
void TKvFormLayerBorder::Hide() {
    ForEachWindow(&TkvFormLayerWindow::DoHideLayer);
    FHide = true;
}

// Blanking happens once; FVisible false also stops SetBounds, MoveWithForm and CheckFormAlpha
// until Restoring.
void TKvFormLayerBorder::Minimizing() {
    if (FMinimized) return;
    FMinimized = true;
    FHide = true;
    FVisible = false;
    ForEachWindow(&TkvFormLayerWindow::DoHideLayer);
}

void TKvFormLayerBorder::Restoring() {
    if (FFormClosed || !FMinimized) return;
    FMinimized = false;
    FHide = false;
    FVisible = true;
    ForEachWindow(&TkvFormLayerWindow::DoShowLayer);
}

void TKvFormLayerBorder::ReAlign() {
    if (FormZoomed())
        Minimizing();
    else
        Restoring();
}

// Redraws all four windows, only when asked and while the frame is visible.
void TKvFormLayerBorder::CheckFormAlpha(bool AUpdate) {
    if (!FVisible || !AUpdate) return;
    for (TkvFormLayerWindow* w : {TopBorder, BottomBorder, LeftBorder, RightBorder}) {
        TComponentRef<TkvFormLayerWindow> ref(w);
        if (ref) ref->DrawSelf(0);
    }
}

void RegisterKvFormBorderClasses() {
    // The static runs the registration once per process, however many borders call this function.
    static const bool done = [] {
        using vcl::RegisterClass;
        RegisterClass<TKvBorderSize, vcl::TPersistent>("TKvBorderSize")
            .Integer("Left", &TKvBorderSize::Left, &TKvBorderSize::SetLeft)
            .Default(8)
            .Integer("Top", &TKvBorderSize::Top, &TKvBorderSize::SetTop)
            .Default(8)
            .Integer("Right", &TKvBorderSize::Right, &TKvBorderSize::SetRight)
            .Default(8)
            .Integer("Bottom", &TKvBorderSize::Bottom, &TKvBorderSize::SetBottom)
            .Default(8);
        // The image is written whenever it names one, the built-in default included.
        RegisterClass<TKvFormLayerBorder, vcl::TComponent>("TKvFormLayerBorder")
            .Boolean("DragEnabled", &TKvFormLayerBorder::DragEnabled,
                     &TKvFormLayerBorder::SetDragEnabled)
            .Default(true)
            .Enumeration<TKvStretchKind>("StretchKind", &TKvFormLayerBorder::StretchKind,
                                         &TKvFormLayerBorder::SetStretchKind, {"skAuto", "skTile"})
            .Default(TKvStretchKind::skAuto)
            .String("Image", &TKvFormLayerBorder::Image, &TKvFormLayerBorder::SetImage)
            .Default("")
            .Object<TKvBorderSize>("Size", &TKvFormLayerBorder::Size)
            .Boolean("Transparent", &TKvFormLayerBorder::Transparent,
                     &TKvFormLayerBorder::SetTransparent)
            .Default(true)
            .Object<TKvBorderSize>("InflateSize", &TKvFormLayerBorder::InflateSize);
        return true;
    }();
    (void)done;
}

} // namespace vadiro
