/*
 * Shows notification windows stacked up the work area. Popup measures the text, works out the
 * window's height and position from the work area and the last open window, builds a
 * TVaDiroPopupForm with an optional icon panel and button, shows it without activating it and
 * appends it to FList. Each form runs a 100 ms timer that starts the fade-out once FClosePause ms
 * have passed, and a 10 ms timer that moves the alpha by 10 per tick. Moving the mouse onto a form
 * stops both timers. Closing frees the form, and its OnClose handler removes it from FList through
 * a component reference that is checked before use, so the handler does nothing once the component
 * is gone.
 */
#include "popups/uVaDiroPopupMessage.h"

#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroPanel.h"
#include "core/uKvComm.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>

namespace vadiro {

using vcl::TComponentRef;
using vcl::TObject;

namespace {

// Milliseconds from the system tick counter, kept as 64 bits. CloseTimer subtracts two of these
// readings to measure the pause.
uint64_t Now() {
    return win::GetTickCount64();
}

} // namespace

// --- TMsgButton --------------------------------------------------------------------------------

TMsgButton::TMsgButton()
    : FFont(std::make_unique<vcl::TFont>()), FHotFont(std::make_unique<vcl::TFont>()),
      FPictures(std::make_unique<TPngPictures>()) {
    // The button image is one strip cut into 5 frames: frame 0 is normal, 1 is hot, 2 is pressed
    // and 3 is disabled.
    FPictures->SetImage("VaDiroButton");
    FPictures->SetCount(5);
    FPictures->SetNormal(0);
    FPictures->SetHot(1);
    FPictures->SetPressed(2);
    FPictures->SetDisable(3);
    FPictures->SetActive(true);
}

TMsgButton::~TMsgButton() = default;

void TMsgButton::Assign(const vcl::TPersistent* Source) {
    // Copies every setting into this button's own font and picture objects, so two buttons never
    // share them. Assigning a button to itself returns at once, and any other source goes to the
    // base class.
    if (auto* s = dynamic_cast<const TMsgButton*>(Source)) {
        if (s == this) return;
        FVisible = s->FVisible;
        FFont->Assign(s->FFont.get());
        FHotFont->Assign(s->FHotFont.get());
        FCaption = s->FCaption;
        FPictures->Assign(s->FPictures.get());
        return;
    }
    vcl::TPersistent::Assign(Source);
}

// --- TVaDiroPopupForm --------------------------------------------------------------------------

TVaDiroPopupForm::TVaDiroPopupForm(vcl::TComponent* AOwner, int X, int Y, int AClosePause,
                                   bool ActiveAnimate)
    : vcl::TForm(AOwner), FClosePause(AClosePause), FActiveAnimate(ActiveAnimate) {
    SetKeyPreview(true);
    SetBorderIcons({});
    SetBorderStyle(vcl::TBorderStyle::bsDialog);
    Font()->SetSize(9);
    SetFormStyle(vcl::TFormStyle::fsStayOnTop);
    if (X < -9999) {
        SetPosition(vcl::TPosition::poScreenCenter);
    } else {
        SetPosition(vcl::TPosition::poDesigned);
        SetLeft(X);
        SetTop(Y);
    }
    // With animation on, the window starts fully transparent and the 10 ms timer raises the alpha
    // by 10 per tick: 10, 20, … 250, then 260 is clamped to 255 and the timer stops, so the
    // fade-in takes 26 ticks.
    if (FActiveAnimate) {
        SetAlphaBlend(true);
        SetAlphaBlendValue(0);
        FAnimate = new vcl::TTimer(this);
        FAnimate->SetInterval(10);
        FAnimate->OnTimer = [this](TObject* s) { AnimateTimer(s); };
        FAnimate->SetEnabled(true);
    }
    // The timer polls every 100 ms instead of firing once, so a mouse leave can restart the pause
    // just by resetting FPopupTime. A pause of 0 leaves the timer off, and the window stays until
    // it is closed.
    FTimer = new vcl::TTimer(this);
    FTimer->SetInterval(100);
    FTimer->OnTimer = [this](TObject* s) { CloseTimer(s); };
    FTimer->SetEnabled(AClosePause != 0);
    FPopupTime = Now();

    // This object draws the frame and a 27 px title bar; Popup adds the same 27 to the window
    // height.
    FVaDiroForm = new TVaDiroForm(this);
    FVaDiroForm->SetTag(99999);
    FVaDiroForm->SetActiveGradient(false);
    FVaDiroForm->SetRoundWindow(false);
    FVaDiroForm->SetDoubleFrame(false);
    FVaDiroForm->SetEraseBackGround(true);
    FVaDiroForm->SetTitleHeight(27);
    // The close button gets explicit X 22 and Y 4 values instead of its default place.
    FCloseNCButton = new TVaDiroSystemButton(this);
    FCloseNCButton->SetCloseImage("VaDiroTips_close");
    FCloseNCButton->Pos()->SetUseDefault(false);
    FCloseNCButton->Pos()->SetXValue(22);
    FCloseNCButton->Pos()->SetYValue(4);
    FCaption = new TVaDiroNCLabel(this);
    FMsg = new TVaDiroLabel(this);
    FMsg->SetParent(this);
}

TVaDiroPopupForm::~TVaDiroPopupForm() = default;

void TVaDiroPopupForm::CreateParams(vcl::TCreateParams& Params) {
    // The inherited style is replaced by a plain popup. From the inherited extended style only the
    // layered bit is kept, which alpha blending needs, and the tool-window bit keeps the window
    // off the taskbar. No parent window is set.
    vcl::TForm::CreateParams(Params);
    Params.Style = win::WS_POPUP;
    Params.ExStyle = win::WS_EX_TOOLWINDOW | (Params.ExStyle & win::WS_EX_LAYERED);
    Params.WndParent = nullptr;
}

void TVaDiroPopupForm::Dispatch(vcl::TMessage& Message) {
    switch (Message.Msg) {
    // The base handler runs first in every case. Entering the window stops the close countdown and
    // any fade in either direction and snaps the window to opaque, so a window that is fading out
    // comes back.
    case vcl::CM_MOUSEENTER:
        vcl::TForm::Dispatch(Message);
        FTimer->SetEnabled(false);
        if (FActiveAnimate) {
            FBlendHide = false;
            SetAlphaBlendValue(255);
            FAnimate->SetEnabled(false);
        }
        return;
    // Leaving the window restarts the full pause from now, but only when a pause is set; otherwise
    // the window stays until it is closed.
    case vcl::CM_MOUSELEAVE:
        vcl::TForm::Dispatch(Message);
        if (FClosePause != 0) {
            FBlendHide = false;
            FPopupTime = Now();
            FTimer->SetEnabled(true);
        }
        return;
    // The non-client area is repainted so the custom title bar shows as soon as the window does.
    case vcl::CM_SHOWINGCHANGED:
        vcl::TForm::Dispatch(Message);
        if (HandleAllocated()) win::SendMessage(Handle(), win::WM_NCPAINT, 0, 0);
        return;
    default:
        vcl::TForm::Dispatch(Message);
    }
}

// Moves the alpha by 10 in the direction FBlendHide selects. A fade-out from 255 goes 245 … 5; the
// next step gives -5, which sets 0, stops the timer and closes the window, and DoClose then frees
// it.
void TVaDiroPopupForm::AnimateTimer(TObject*) {
    const int a = AlphaBlendValue();
    if (FBlendHide) {
        const int v = a - 10;
        if (v > 0) {
            SetAlphaBlendValue(uint8_t(v));
        } else {
            SetAlphaBlendValue(0);
            FAnimate->SetEnabled(false);
            Close();
        }
    } else {
        const int v = a + 10;
        if (v < 255) {
            SetAlphaBlendValue(uint8_t(v));
        } else {
            SetAlphaBlendValue(255);
            FAnimate->SetEnabled(false);
        }
    }
}

void TVaDiroPopupForm::CloseTimer(TObject*) {
    // Waits until FClosePause ms have passed since FPopupTime; a negative pause counts as 0. With
    // 5000 ms and 100 ms polling, the fade-out starts on the first tick at or after 5000 ms.
    // Without animation, the window closes at once.
    if (Now() - FPopupTime < uint64_t(std::max(FClosePause, 0))) return;
    FTimer->SetEnabled(false);
    FBlendHide = true;
    if (FActiveAnimate)
        FAnimate->SetEnabled(true);
    else
        Close();
}

void TVaDiroPopupForm::DoClose(vcl::TCloseAction& Action) {
    // Whatever the inherited handling chose, the action becomes caFree, so every closed popup
    // frees itself.
    vcl::TForm::DoClose(Action);
    Action = vcl::TCloseAction::caFree;
}

// --- TVaDiroPopupMessage -----------------------------------------------------------------------

TVaDiroPopupMessage::TVaDiroPopupMessage(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FTextFont(std::make_unique<vcl::TFont>()),
      FTitleFont(std::make_unique<vcl::TFont>()), FButton(std::make_unique<TMsgButton>()) {}

TVaDiroPopupMessage::~TVaDiroPopupMessage() {
    // The windows close with the component: their handlers lead back here. They go once the
    // messages already queued are handled, as one of them may be running its own handler now.
    std::vector<TVaDiroPopupForm*> list;
    // Swapping leaves FList empty before any window is touched.
    list.swap(FList);
    for (TVaDiroPopupForm* f : list) {
        // With the handler cleared, a closing window cannot call back into this component while it
        // is being destroyed.
        f->OnClose = nullptr;
        f->Hide();
        f->Release();
    }
}

void TVaDiroPopupMessage::Forget(TVaDiroPopupForm* Form) {
    // Removes every entry for Form. A form that is not in the list changes nothing.
    FList.erase(std::remove(FList.begin(), FList.end(), Form), FList.end());
}

TVaDiroPopupForm* TVaDiroPopupMessage::Popup(const std::string& ACaption,
                                             const std::string& AText) {
    // An OrgX of 0 selects the stacking placement, and an empty ID is stored on the form.
    return Popup(ACaption, AText, TKvMessageIcon::miNone, "", 0, 0);
}

TVaDiroPopupForm* TVaDiroPopupMessage::Popup(const std::string& ACaption, const std::string& AText,
                                             TKvMessageIcon AIcon) {
    return Popup(ACaption, AText, AIcon, "", 0, 0);
}

TVaDiroPopupForm* TVaDiroPopupMessage::PopupXY(const std::string& ACaption,
                                               const std::string& AText, TKvMessageIcon AIcon,
                                               int OrgX, int OrgY) {
    return Popup(ACaption, AText, AIcon, "", OrgX, OrgY);
}

int TVaDiroPopupMessage::GetMsgHeight(const std::string& AText, int MaxWidth) const {
    // Draws nothing: it measures on a 1×1 scratch bitmap with the text font scaled to the main
    // form's DPI. DT_CALCRECT with word breaks keeps the width at MaxWidth and moves r's bottom to
    // the wrapped height. If no DC can be made, r keeps height 0 and the result is 0. The inner
    // braces destroy the canvas before its DC is deleted.
    gfx::TRect r{0, 0, MaxWidth, 0};
    TBitmap32 scratch(1, 1);
    if (win::HDC dc = win::CreateBitmapDC(&scratch)) {
        {
            vcl::TCanvas canvas(dc);
            canvas.Font()->Assign(FTextFont.get());
            SetDPIScaledFont(vcl::Application->MainForm(), *canvas.Font());
            win::DrawText(canvas.Handle(), AText, &r, gfx::DT_CALCRECT | gfx::DT_WORDBREAK);
        }
        win::DeleteDC(dc);
    }
    return r.Height();
}

TVaDiroPopupForm* TVaDiroPopupMessage::Popup(const std::string& ACaption, const std::string& AText,
                                             TKvMessageIcon AIcon, const std::string& AID, int OrgX,
                                             int OrgY) {
    vcl::TCustomForm* mainForm = vcl::Application->MainForm();
    // S scales design pixels to the main form's DPI; FWidth is given in design pixels.
    auto S = [mainForm](int n) { return GetDPIScaledPixels(mainForm, n); };
    const int W = S(FWidth);
    TKvResID icon;
    // miNone, or an icon kind with no resource name set, leaves icon empty, and then no icon panel
    // is made.
    switch (AIcon) {
    case TKvMessageIcon::miSuccess:
        icon = FIcon_Success;
        break;
    case TKvMessageIcon::miFailue:
        icon = FIcon_Failue;
        break;
    case TKvMessageIcon::miInformation:
        icon = FIcon_Information;
        break;
    case TKvMessageIcon::miNone:
        break;
    }
    int IconX = 0, IconY = 0, IconW = 0, IconH = 0;
    if (!icon.empty())
        if (TVaDiroImage* img = TVaDiroResManagerObj()->GetImageByName(icon, true)) {
            IconW = img->Width();
            IconH = img->Height();
            IconX = 10;
            IconY = 20;
        }
    // An image that is not found, or one that is 0 pixels wide, also drops the icon.
    if (IconW == 0) icon.clear();
    // The text gets the width left after the icon and a margin on each side. With W 228, no icon
    // and an offset of 10: 228 − 10 − 10 = 208. With a 32 px icon: 228 − (10 + 32 + 10) − 10 =
    // 166.
    const int MaxWidth = W - (IconX + IconW + FTextOffsetX) - FTextOffsetX;
    const int TextH = GetMsgHeight(AText, MaxWidth);
    const int H = std::max(IconH, TextH);
    // The content height is the taller of icon and text, below which FMinHeight applies, plus the
    // top offset and the 27 px title. With the defaults and 30 px of text: 100 + 20 + 27 = 147.
    // With 120 px of text: 120 + 20 + 20 + 27 = 187. A visible button adds 35.
    int Total = H < FMinHeight ? FMinHeight + FTextOffsetY + 27 : H + 20 + FTextOffsetY + 27;
    if (FButton->Visible()) Total += 35;
    // Windows are placed by the height they will have on screen, so stacked ones never
    // overlap at a screen scale above 100 %.
    const int Height = S(Total);
    const gfx::TRect wa = vcl::Screen->WorkAreaRect();
    int X, Y;
    // The left edge is taken from OrgX but capped so the window fits inside the work area's right
    // edge, and the bottom sits 1 px above OrgY. All other open windows are closed first.
    if (OrgX > 0) {
        X = std::min(OrgX, wa.Right - W) - 1;
        Y = OrgY - Height - 1;
        while (!FList.empty()) {
            TVaDiroPopupForm* last = FList.back();
            last->Close();
            Forget(last); // also when its close was refused
        }
    } else if (FList.empty()) {
        X = wa.Right - W - 1;
        Y = wa.Bottom - Height - 1;
    } else {
        // The next window sits above the last one with a 1 px gap (892 − 147 − 1 = 744 in the
        // example). A window that would cross the top of the work area starts a new column at the
        // bottom: one window width further left when FAutoAlign is set, otherwise back at the
        // right edge.
        TVaDiroPopupForm* Last = FList.back();
        X = Last->Left();
        Y = Last->Top() - Height - 1;
        if (Y < wa.Top) {
            X = FAutoAlign ? Last->Left() - W - 1 : wa.Right - W - 1;
            Y = wa.Bottom - Height - 1;
        }
    }
    // The Application owns the form; this component keeps track of it only through FList.
    auto* f = new TVaDiroPopupForm(vcl::Application, X, Y, FClosePause, FActiveAnimate);
    f->SetID(AID);
    f->SetHeight(Height);
    f->SetWidth(W);
    // The handlers reach the component through this reference and do nothing once Get() gives
    // null.
    TComponentRef<TVaDiroPopupMessage> self(this);
    auto click = [self](TObject* Sender) {
        if (TVaDiroPopupMessage* m = self.Get()) m->DoDlgOnClick(Sender);
    };
    if (!icon.empty()) {
        // The icon is a transparent panel painted with the image, and clicking it counts as
        // clicking the message.
        auto* p = new TVaDiroPanel(f);
        p->SetParent(f);
        p->SetAlpha(0);
        p->SetBorderSides({});
        p->SetBackgroundImage(icon);
        p->SetBounds(IconX, IconY, IconW, IconH);
        p->OnClick = click;
    }
    f->FVaDiroForm->SetTitlerColor(FTitileColor);
    f->FVaDiroForm->SetColor(FClientColor);
    f->FCaption->SetFont(FTitleFont.get());
    SetDPIScaledFont(mainForm, *f->FCaption->Font());
    f->FCaption->SetCaption(ACaption);
    f->FCaption->Light()->SetActive(false);
    f->FMsg->SetAutoSize(false);
    f->FMsg->SetWordWap(true);
    f->FMsg->Light()->SetActive(false);
    f->FMsg->Font()->Assign(FTextFont.get());
    SetDPIScaledFont(mainForm, *f->FMsg->Font());
    f->FMsg->SetCaption(AText);
    // The label's bounds are the measured ones: it sits right of the icon, FTextOffsetY from the
    // top.
    f->FMsg->SetBounds(IconX + IconW + FTextOffsetX, FTextOffsetY, MaxWidth, TextH);
    f->FMsg->OnClick = click;
    if (FButton->Visible()) {
        auto* b = new TVaDiroButton(f);
        b->SetParent(f);
        b->Font()->Assign(FButton->Font());
        SetDPIScaledFont(mainForm, *b->Font());
        b->SetHotFont(FButton->HotFont());
        SetDPIScaledFont(mainForm, *b->HotFont());
        b->SetPictures(FButton->Pictures());
        // The button is placed S(31) above the bottom, centred, and anchored to the bottom-left
        // corner.
        b->SetTop(f->Height() - b->Height() - S(31));
        b->SetLeft((f->Width() - b->Width()) / 2);
        b->SetAnchors({vcl::TAnchorKind::akLeft, vcl::TAnchorKind::akBottom});
        b->SetCaption(FButton->Caption());
        b->OnClick = [self](TObject* Sender) {
            if (TVaDiroPopupMessage* m = self.Get()) m->DoButtonClick(Sender);
        };
    }
    // The window is shown without taking focus from the active window. Setting Visible afterwards
    // brings the form's own state in line, and WM_NCPAINT draws the title bar.
    win::ShowWindow(f->Handle(), win::SW_SHOWNOACTIVATE);
    f->SetVisible(true);
    win::SendMessage(f->Handle(), win::WM_NCPAINT, 0, 0);
    f->OnClose = [self](TObject* Sender, vcl::TCloseAction&) {
        if (TVaDiroPopupMessage* m = self.Get()) m->DoDlgOnClose(Sender);
    };
    f->OnClick = click;
    // FList stays in creation order, and the stacking in later calls starts from its back.
    FList.push_back(f);
    return f;
}

void TVaDiroPopupMessage::DoDlgOnClick(TObject* Sender) {
    // The handler is copied before the call, so the callable keeps running even if the handler
    // replaces or clears OnClick.
    if (OnClick) {
        vcl::TNotifyEvent call = OnClick;
        call(Sender);
    }
}

void TVaDiroPopupMessage::DoButtonClick(TObject* Sender) {
    // The component and the button's parent are held by references taken before the user handler
    // runs, since that handler may free either of them.
    TComponentRef<TVaDiroPopupMessage> self(this);
    auto* button = dynamic_cast<vcl::TControl*>(Sender);
    TComponentRef<vcl::TWinControl> parent(button ? button->Parent() : nullptr);
    if (OnButtonClick) {
        vcl::TNotifyEvent call = OnButtonClick;
        call(Sender);
    }
    // The handler may have freed the component, which closed its windows already.
    if (!self) return;
    // The form is closed only if it is still listed; the handler may already have closed it.
    if (auto* f = dynamic_cast<TVaDiroPopupForm*>(parent.Get());
        f && std::find(FList.begin(), FList.end(), f) != FList.end())
        f->Close();
}

void TVaDiroPopupMessage::DoDlgOnClose(TObject* Sender) {
    TComponentRef<TVaDiroPopupMessage> self(this);
    if (OnClose) {
        vcl::TNotifyEvent call = OnClose;
        call(Sender);
    }
    // Sender is the form whose OnClose Popup set. The entry is dropped only if the user handler
    // left the component alive.
    if (self) Forget(static_cast<TVaDiroPopupForm*>(Sender));
}

} // namespace vadiro
