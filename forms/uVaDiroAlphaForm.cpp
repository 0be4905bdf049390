/*
 * The alpha form component hooks its owner form's window procedure, keeps the window layered and
 * borderless, and composes one per-pixel-alpha picture for it: the background image stretched to
 * the form, then each visible title-bar control painted on top, handed over through
 * UpdateLayeredWindow. Each message reaches the form first; afterwards creation, sizing, timer and
 * invalidation messages redraw, hit tests map edge bands to sizing codes, and mouse messages go to
 * the registered title-bar controls. Registrations restart a 50 ms one-shot timer, so a burst of
 * them leads to one draw. A handler may destroy this component, so a component reference is
 * checked after calls that can run other code.
 */
#include "forms/uVaDiroAlphaForm.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "forms/uKvMessages.h"
#include "forms/uVaDiroNCImage.h"
#include "platform/vcl/Forms.h"
#include "resources/uVaDiroResManager.h"

namespace vadiro {

using namespace win;

namespace {
// Id of the deferred-draw timer; it is killed when it fires, so each SetTimer gives one draw.
constexpr uintptr_t kDrawTimer = 10;
} // namespace

TVaDiroAlphaForm::TVaDiroAlphaForm(vcl::TComponent* AOwner)
    : TKvHookWindowProc(AOwner), FNCCtrlList(std::make_shared<TKvNCCtrlList>()) {
    if (DestForm() && !IsDesigning(this)) {
        DestForm()->SetBorderStyle(vcl::TBorderStyle::bsNone);
        PrepareForm();
    }
}

TVaDiroAlphaForm::~TVaDiroAlphaForm() = default;

void TVaDiroAlphaForm::PrepareForm() {
    vcl::TForm* f = DestForm();
    if (!f) return;
    HWND h = f->Handle();
    LONG_PTR ex = GetWindowLong(h, GWL_EXSTYLE);
    // Styles are written only when they differ, so calling this on a prepared window changes
    // nothing.
    if (!(ex & WS_EX_LAYERED)) SetWindowLong(h, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    LONG_PTR st = GetWindowLong(h, GWL_STYLE);
    if (st & WS_SYSMENU) SetWindowLong(h, GWL_STYLE, st & ~LONG_PTR(WS_SYSMENU));
}

void TVaDiroAlphaForm::SetBackground(const TKvResID& Value) {
    if (FBackground == Value) return;
    FBackground = Value;
    DrawSelf();
}

// Composes without letting other messages run: a message handled in the middle of a draw could
// start another draw or free a control being painted.
void TVaDiroAlphaForm::DrawSelf() {
    vcl::TForm* f = DestForm();
    if (!f || IsDesigning(this)) return;
    TVaDiroImage* image = TVaDiroResManagerObj()->GetImageByName(FBackground, true);
    // With no image or an empty form the window keeps its last picture.
    if (!image) return;
    int w = f->Width(), h = f->Height();
    if (w <= 0 || h <= 0) return;
    gfx::TBitmap32 bmp(w, h);
    StretchBitmap(*image, bmp, false);
    // References are gathered first because painting one control may free another; a freed control
    // reads null and is skipped. Later components paint over earlier ones.
    std::vector<vcl::TComponentRef<TVaDiroNCCtrlBase>> ctrls;
    for (int i = 0; i < f->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TVaDiroNCCtrlBase*>(f->Components(i))) ctrls.emplace_back(c);
    for (auto& ref : ctrls)
        if (TVaDiroNCCtrlBase* c = ref.Get(); c && c->Visible()) c->Paint(&bmp);
    if (SaveBitmap) SaveBitmap->Assign(bmp);
    // Run before every update so that a window whose extended style was reset is layered again.
    PrepareForm();
    POINT pos{f->Left(), f->Top()};
    POINT size{w, h};
    POINT src{0, 0};
    HDC dc = CreateBitmapDC(&bmp);
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    UpdateLayeredWindow(f->Handle(), nullptr, &pos, &size, dc, &src, 0x1FFFFFFF, &blend, ULW_ALPHA);
    DeleteDC(dc);
}

bool TVaDiroAlphaForm::DoNCLButton(bool Down) {
    vcl::TComponentRef<vcl::TComponent> alive(this);
    // The first visible control under the cursor takes the press, an NCImage only when it captures
    // the mouse. True tells the caller the press was used; with no taker the picture is still
    // redrawn and false is returned.
    for (auto& ref : FNCCtrlList->Snapshot()) {
        TVaDiroNCCtrlBase* c = ref.Get();
        if (!c || !c->Visible() || !c->CursorEnter()) continue;
        if (auto* i = dynamic_cast<TVaDiroNCImage*>(c); i && !i->CaptureMouse()) continue;
        if (Down)
            c->LMouseDown();
        else
            c->LMouseUp();
        if (alive) DrawSelf();
        return true;
    }
    DrawSelf();
    return false;
}

void TVaDiroAlphaForm::NewWndProc(vcl::TMessage& Message) {
    vcl::TComponentRef<vcl::TComponent> alive(this);
    // The form handles the message first; that may destroy this component, so alive is tested
    // before DestForm is read.
    TKvHookWindowProc::NewWndProc(Message);
    vcl::TForm* f = alive ? DestForm() : nullptr;
    if (!f) return;
    switch (Message.Msg) {
    case WM_CREATE:
        // A window made anew (RecreateWnd) must be layered again and given its picture.
        PrepareForm();
        SetTimer(f->Handle(), kDrawTimer, 50, nullptr);
        break;
    case WM_SIZE:
        DrawSelf();
        break;
    case WM_NCHITTEST: {
        // A maximized form keeps the hit-test result the form gave.
        if (f->WindowState() == vcl::TWindowState::wsMaximized) break;
        // Screen point made window-relative. With t = 10 on a 300 by 200 form, (295, 100) lies in
        // {290, 10, 300, 190}, giving HTRIGHT; points in no band keep the form's result.
        POINT p{GET_X_LPARAM(Message.LParam) - f->Left(), GET_Y_LPARAM(Message.LParam) - f->Top()};
        int W = f->Width(), H = f->Height(), t = FHitTestWidth;
        const struct {
            TRect R;
            LRESULT Code;
        } zones[] = {
            {{0, 0, t, t}, HTTOPLEFT},
            {{t, 0, W - t, t}, HTTOP},
            {{W - t, 0, W, t}, HTTOPRIGHT},
            {{W - t, t, W, H - t}, HTRIGHT},
            {{W - t, H - t, W, H}, HTBOTTOMRIGHT},
            {{t, H - t, W - t, H}, HTBOTTOM},
            {{0, H - t, t, H}, HTBOTTOMLEFT},
            {{0, t, t, H - t}, HTLEFT},
        };
        for (const auto& z : zones)
            if (PtInRect(&z.R, p)) {
                Message.Result = z.Code;
                break;
            }
        break;
    }
    case WM_TIMER:
        if (Message.WParam == kDrawTimer) {
            KillTimer(f->Handle(), kDrawTimer);
            DrawSelf();
        }
        break;
    case WM_MOUSEMOVE: {
        POINT p = f->ClientToScreen({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        for (auto& ref : FNCCtrlList->Snapshot()) {
            // A move handler may free this component, so alive is checked before each control.
            if (!alive) return;
            if (TVaDiroNCCtrlBase* c = ref.Get()) c->NCMouseMove(p);
        }
        break;
    }
    case WM_LBUTTONDOWN:
        if (!DoNCLButton(true) && alive && FEnabledMove) {
            // No control took the press: capture is released and the press becomes a window move
            // through WM_SYSCOMMAND.
            ReleaseCapture();
            SendMessage(f->Handle(), WM_SYSCOMMAND, 0xF011, 0);
        }
        break;
    case WM_LBUTTONUP:
        DoNCLButton(false);
        break;
    case MM_NCINVALIDATE:
        DrawSelf();
        break;
    case MM_INSERTNCCTRL:
        // Not its ParentObject: the alpha form draws the controls itself.
        if (FNCCtrlList->InsertFromMessage(Message.WParam, nullptr, false)) {
            // Restarting the timer pushes the draw to 50 ms after the last registration.
            KillTimer(f->Handle(), kDrawTimer);
            SetTimer(f->Handle(), kDrawTimer, 50, nullptr);
        }
        break;
    case MM_DESTORYNCCTRL: {
        // The control is taken out first and freed from a second message; only once it is
        // gone does a draw leave it out of the picture (every control the form owns is drawn).
        bool known = TVaDiroNCCtrlBase::FromMessageParam(Message.WParam) != nullptr;
        if (!FNCCtrlList->RemoveFromMessage(Message.WParam, f->Handle()) && known && alive &&
            !TVaDiroNCCtrlBase::FromMessageParam(Message.WParam))
            DrawSelf();
        break;
    }
    default:
        break;
    }
}

} // namespace vadiro
