/*
 * Builds and shows a skinned modal message box, and keeps the style settings that every box reads
 * when it is built. A TVaDiroMessageBoxStyle component publishes its fonts, glow, pictures and
 * frame through the file-level lMB_* variables, and its caption setters write into the same
 * variables. TVaDiroMessageForm reads those variables in its constructor, so a style change only
 * reaches boxes created afterwards. The full KvMessageBox overload creates the form, places the
 * icon and the message (wrapping long text), sizes the window, and adds the optional check box and
 * the buttons. It then runs ShowModal and copies the check box state back to the caller.
 */
#include "popups/uVaDiroMessageBox.h"

#include "controls/uVaDiroButton.h"
#include "controls/uVaDiroCheckBox.h"
#include "core/uKvComm.h"

#include <algorithm>
#include <array>

namespace vadiro {

using vcl::TFont;

namespace {

// Indexed by TKvMsgBoxIcon. The empty first entry means no icon panel is created and the text
// starts at the left margin.
constexpr std::array<const char*, 5> IconIDs = {"", "VaDiroMsgIcon_Info", "VaDiroMsgIcon_Error",
                                                "VaDiroMsgIcon_OK", "VaDiroMsgIcon_Question"};
// Built-in captions, indexed by TKvMsgBoxButton. GetButtonCaption falls back to these when no
// override is set.
constexpr std::array<const char*, 7> kButtonCaptions = {"确定", "是",   "否",  "取消",
                                                        "中止", "重试", "忽略"};
// Modal result of each button kind, indexed by TKvMsgBoxButton in the same order as
// kButtonCaptions.
constexpr std::array<int, 7> ModalResults = {1, 6, 7, 2, 3, 4, 5};
constexpr const char* kAgainCaption = "下次不再显示";

// The shared settings. The object references all belong to one style component, so they are
// kept as that component: when it is freed the boxes built afterwards use the built-in
// defaults rather than freed objects.
TVaDiroMessageBoxStyle* lMB_Style = nullptr;
// Read only in the TVaDiroMessageForm constructor, so changing it affects boxes built after the
// change.
bool lMB_HideLine = false;
// Caption overrides per button kind. An empty slot means the built-in caption is used, so setting
// an empty string restores the default.
std::array<std::string, 7> lMB_DefineButtonText;
std::string lMB_DefineDonotShowAgainText;

// Copies the frame settings field by field. The form constructor applies the same list to its
// TVaDiroForm.
void CopyFormStyle(const TKvFormSkinRes* From, TKvFormSkinRes* To) {
    To->SetActiveGradient(From->ActiveGradient());
    To->SetDoubleFrame(From->DoubleFrame());
    To->SetFillStyle(From->FillStyle());
    To->SetFlatFrame(From->FlatFrame());
    To->SetRoundWindow(From->RoundWindow());
    To->SetImageBorder(From->ImageBorder());
    To->SetTitleHeight(From->TitleHeight());
    To->SetTitlerColor(From->TitlerColor());
    To->SetColor(From->Color());
    To->SetFramWidth(From->FramWidth());
    To->SetHitTestWidth(From->HitTestWidth());
    To->SetGradientHeight(From->GradientHeight());
    To->SetStyle(From->Style());
    To->SetCustomPicture(From->CustomPicture());
}

} // namespace

// --- TVaDiroMessageBoxStyle --------------------------------------------------------------------

TVaDiroMessageBoxStyle::TVaDiroMessageBoxStyle(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FCaptionFont(std::make_unique<TFont>()),
      FCaptionLight(std::make_unique<TKvLightClass>()), FMessageFont(std::make_unique<TFont>()),
      FMessageLight(std::make_unique<TKvLightClass>()),
      FForm(std::make_unique<TKvFormSkinRes>(nullptr)),
      FButtonPictures(std::make_unique<TPngPictures>()), FButtonFont(std::make_unique<TFont>()),
      FButtonHotFont(std::make_unique<TFont>()) {
    // The button image strip has 5 frames. The state setters pick frames 0 to 3 for normal, hot,
    // pressed and disabled.
    FButtonPictures->SetImage("VaDiroButton");
    FButtonPictures->SetCount(5);
    FButtonPictures->SetNormal(0);
    FButtonPictures->SetHot(1);
    FButtonPictures->SetPressed(2);
    FButtonPictures->SetDisable(3);
    FButtonPictures->SetActive(true);
    FCaptionFont->SetSize(9);
    FCaptionFont->SetStyle({vcl::TFontStyle::fsBold});
    FButtonFont->SetSize(9);
    FButtonHotFont->SetSize(9);
    // Only the fields are filled here, not the lMB_DefineButtonText slots. Boxes keep the built-in
    // captions until a setter runs.
    FDefineOKButtonText = kButtonCaptions[0];
    FDefineYesButtonText = kButtonCaptions[1];
    FDefineNoButtonText = kButtonCaptions[2];
    FDefineCancelButtonText = kButtonCaptions[3];
    FDefineAbortButtonText = kButtonCaptions[4];
    FDefineRetryButtonText = kButtonCaptions[5];
    FDefineIgnoreButtonText = kButtonCaptions[6];
    FDefineDonotShowAgainText = kAgainCaption;
    // The most recently constructed style becomes the one every new box reads. It also resets the
    // shared hide-line flag to false.
    lMB_Style = this;
    lMB_HideLine = false;
}

TVaDiroMessageBoxStyle::~TVaDiroMessageBoxStyle() {
    // Clears the shared pointer only if this style is still current. Freeing an older style leaves
    // a newer one in place, and freeing the current one leaves no style until another is created.
    if (lMB_Style == this) lMB_Style = nullptr;
}

void TVaDiroMessageBoxStyle::SetForm(const TKvFormSkinRes* Value) {
    // A null Value is ignored and the current frame settings stay.
    if (Value) CopyFormStyle(Value, FForm.get());
}

void TVaDiroMessageBoxStyle::SetHideLine(bool Value) {
    FHideLine = Value;
    // Mirrored to the shared flag so that boxes built later hide or show the line above the
    // buttons.
    lMB_HideLine = Value;
}

// Each generated setter stores the caption in the field and in the shared slot for its button
// index. The slot is what the boxes read.
#define KV_CAPTION_SETTER(Name, Index)                                                             \
    void TVaDiroMessageBoxStyle::SetDefine##Name##ButtonText(const std::string& Value) {           \
        FDefine##Name##ButtonText = Value;                                                         \
        lMB_DefineButtonText[Index] = Value;                                                       \
    }
KV_CAPTION_SETTER(OK, 0)
KV_CAPTION_SETTER(Yes, 1)
KV_CAPTION_SETTER(No, 2)
KV_CAPTION_SETTER(Cancel, 3)
KV_CAPTION_SETTER(Abort, 4)
KV_CAPTION_SETTER(Retry, 5)
KV_CAPTION_SETTER(Ignore, 6)
#undef KV_CAPTION_SETTER

void TVaDiroMessageBoxStyle::SetDefineDonotShowAgainText(const std::string& Value) {
    FDefineDonotShowAgainText = Value;
    // An empty value makes GetAgainFlagCaption fall back to the built-in text.
    lMB_DefineDonotShowAgainText = Value;
}

// --- Helpers -----------------------------------------------------------------------------------

int ModalResultOf(TKvMsgBoxButton Button) {
    // Indexed by the enum value, so it relies on the enum order matching ModalResults.
    return ModalResults[size_t(Button)];
}

std::string GetButtonCaption(TKvMsgBoxButton Button) {
    const std::string& s = lMB_DefineButtonText[size_t(Button)];
    return s.empty() ? kButtonCaptions[size_t(Button)] : s;
}

std::string GetAgainFlagCaption() {
    return lMB_DefineDonotShowAgainText.empty() ? kAgainCaption : lMB_DefineDonotShowAgainText;
}

// --- TVaDiroMessageForm ------------------------------------------------------------------------

TVaDiroMessageForm::TVaDiroMessageForm(vcl::TComponent* AOwner, int X, int Y) : vcl::TForm(AOwner) {
    SetKeyPreview(true);
    SetBorderIcons({});
    SetBorderStyle(vcl::TBorderStyle::bsDialog);
    Font()->SetSize(9);
    // Any X below -9999 centres the form and ignores Y. The shorter KvMessageBox overloads pass
    // -100000 for this.
    if (X < -9999) {
        SetPosition(vcl::TPosition::poScreenCenter);
    } else {
        SetPosition(vcl::TPosition::poDesigned);
        SetLeft(X);
        SetTop(Y);
    }
    FVaDiroForm = new TVaDiroForm(this);
    FVaDiroForm->SetTag(99999);
    FVaDiroForm->SetActiveGradient(false);
    FVaDiroForm->SetRoundWindow(false);
    // These global form-style values are applied first. A style component, if present, overrides
    // them further down.
    if (gKvFormStyle) {
        FVaDiroForm->SetColor(gKvFormStyle->Color());
        FVaDiroForm->SetCustomPicture(gKvFormStyle->CustomPicture());
        FVaDiroForm->SetFramWidth(gKvFormStyle->FramWidth());
        FVaDiroForm->SetHitTestWidth(gKvFormStyle->HitTestWidth());
        FVaDiroForm->SetStyle(gKvFormStyle->Style());
        FVaDiroForm->SetTitlerColor(gKvFormStyle->TitlerColor());
    }
    FVaDiroForm->Options()->SetMinimizeToTaskbar(false);

    FCloseNCButton = new TVaDiroSystemButton(this);
    FCloseNCButton->SetCloseImage("VaDiroTips_close");
    FCloseNCButton->Pos()->SetUseDefault(false);
    FCloseNCButton->Pos()->SetXValue(22);
    FCloseNCButton->Pos()->SetYValue(4);

    FCaption = new TVaDiroNCLabel(this);
    FCaption->Font()->SetSize(9);
    FCaption->Font()->SetStyle({vcl::TFontStyle::fsBold});
    FCaption->SetEllipsisPosition(TEllipsisPosition::epEndEllipsis);

    FBottomPanel = new TVaDiroPanel(this);
    FBottomPanel->SetParent(this);
    FBottomPanel->SetAlign(vcl::TAlign::alBottom);
    FBottomPanel->SetHeight(35);
    // Hiding the line makes the bottom panel transparent and borderless. Otherwise only its top
    // border is drawn.
    if (lMB_HideLine) {
        FBottomPanel->SetAlpha(0);
        FBottomPanel->SetBorderSides({});
    } else {
        FBottomPanel->SetBorderSides({TSide::sdTop});
    }
    FBottomPanel->SetDoubleBorder(false);

    FMsg = new TVaDiroLabel(this);
    FMsg->SetParent(this);

    // Copied from the current style at construction time. Without a style, the fonts and frame
    // keep the defaults set above.
    if (TVaDiroMessageBoxStyle* s = lMB_Style) {
        FMsg->Font()->Assign(s->MessageFont());
        FCaption->SetFont(s->CaptionFont());
        FMsg->SetLight(s->MessageLight());
        FCaption->SetLight(s->CaptionLight());
        const TKvFormSkinRes* f = s->Form();
        FVaDiroForm->SetActiveGradient(f->ActiveGradient());
        FVaDiroForm->SetDoubleFrame(f->DoubleFrame());
        FVaDiroForm->SetFillStyle(f->FillStyle());
        FVaDiroForm->SetFlatFrame(f->FlatFrame());
        FVaDiroForm->SetRoundWindow(f->RoundWindow());
        FVaDiroForm->SetImageBorder(f->ImageBorder());
        FVaDiroForm->SetTitleHeight(f->TitleHeight());
        FVaDiroForm->SetTitlerColor(f->TitlerColor());
        FVaDiroForm->SetColor(f->Color());
        FVaDiroForm->SetFramWidth(f->FramWidth());
        FVaDiroForm->SetHitTestWidth(f->HitTestWidth());
        FVaDiroForm->SetGradientHeight(f->GradientHeight());
        FVaDiroForm->SetStyle(f->Style());
        FVaDiroForm->SetCustomPicture(f->CustomPicture());
    }
}

TVaDiroMessageForm::~TVaDiroMessageForm() = default;

void TVaDiroMessageForm::CreateParams(vcl::TCreateParams& Params) {
    vcl::TForm::CreateParams(Params);
}

// The base class handles the message first. After a showing change, the non-client area is
// repainted explicitly so the skinned frame, caption and close button get drawn.
void TVaDiroMessageForm::Dispatch(vcl::TMessage& Message) {
    vcl::TForm::Dispatch(Message);
    if (Message.Msg == vcl::CM_SHOWINGCHANGED && HandleAllocated())
        win::SendMessage(Handle(), win::WM_NCPAINT, 0, 0);
}

void TVaDiroMessageForm::KeyDown(win::WORD& Key, vcl::TShiftState Shift) {
    // Only the copy shortcut copies: Ctrl with the C key. (99 is NumPad 3, not a letter.)
    if (Shift.Contains(vcl::TShiftStateFlag::ssCtrl) && Key == 'C') {
        // The copied text is the caption line followed by the message, each ending in CRLF.
        std::string text = FCaption->Caption() + "\r\n" + FMsg->Caption() + "\r\n";
        // If the window handle does not exist yet, the clipboard is opened without an owner
        // window. The clipboard is closed only when it was opened.
        if (win::OpenClipboard(HandleAllocated() ? Handle() : nullptr)) {
            win::EmptyClipboard();
            win::SetClipboardText(text);
            win::CloseClipboard();
        }
    }
}

// --- KvMessageBox ------------------------------------------------------------------------------

int KvMessageBox(const std::string& ACaption, const std::string& AMessage, TKvMsgBoxIcon AIcon,
                 TKvMsgBoxButtons Buttons) {
    bool scratch = false;
    // The scratch flag receives the check box state, which is never read. -100000 centres the box.
    return KvMessageBox(ACaption, AMessage, AIcon, Buttons, false, scratch, -100000, -100000);
}

int KvMessageBox(const std::string& ACaption, const std::string& AMessage, TKvMsgBoxIcon AIcon,
                 TKvMsgBoxButtons Buttons, bool AShowAgainFlag, bool& AShowAgainFlagValue) {
    return KvMessageBox(ACaption, AMessage, AIcon, Buttons, AShowAgainFlag, AShowAgainFlagValue,
                        -100000, -100000);
}

int KvMessageBox(const std::string& ACaption, const std::string& AMessage, TKvMsgBoxIcon AIcon,
                 TKvMsgBoxButtons Buttons, bool AShowAgainFlag, bool& AShowAgainFlagValue, int PosX,
                 int PosY) {
    using B = TKvMsgBoxButton;
    // The unique_ptr destroys the form when the function returns or throws.
    std::unique_ptr<TVaDiroMessageForm> owner(new TVaDiroMessageForm(vcl::Application, PosX, PosY));
    TVaDiroMessageForm* f = owner.get();
    // Every pixel size below goes through S, so the layout scales with the form's DPI.
    auto S = [f](int n) { return GetDPIScaledPixels(f, n); };
    // An empty set shows a single OK button, so ButtonCount is at least 1 from here on.
    if (Buttons.Empty()) Buttons = {B::mbOK};
    const int ButtonWidth = S(70), ButtonHeight = S(27), ButtonSpacing = S(10);
    const int ButtonCount = Buttons.Count();
    // With S(n) = n and 2 buttons: 70*2 + 10 = 150.
    const int ButtonGroupWidth =
        ButtonCount == 0 ? 0 : ButtonWidth * ButtonCount + (ButtonCount - 1) * ButtonSpacing;
    f->FCaption->SetCaption(ACaption);
    const std::string IconID = IconIDs[size_t(AIcon)];
    int TextTop = S(25), TextLeft;
    if (!IconID.empty()) {
        auto* icon = new TVaDiroPanel(f);
        icon->SetParent(f);
        icon->SetAlpha(0);
        icon->SetBorderSides({});
        icon->SetBackgroundImage(IconID);
        // The icon is centred on the label's current vertical midpoint, at least S(15) from the
        // top. The label has no caption yet, so this uses its initial bounds.
        int IconTop = std::max(f->FMsg->Top() + f->FMsg->Height() / 2 - S(20), S(15));
        icon->SetBounds(S(10), IconTop, S(40), S(40));
        TextLeft = S(65);
        // For multi-line messages (containing CR), the text top is aligned with the icon top
        // instead of the default S(25).
        if (AMessage.find('\r') != std::string::npos) TextTop = IconTop;
    } else {
        TextLeft = S(10);
    }
    f->FMsg->SetAutoSize(true);
    f->FMsg->SetCaption(AMessage);
    f->FMsg->SetLeft(TextLeft);
    f->FMsg->SetTop(TextTop);
    // A long line would make the dialog wider than the screen: wrap it within the work area
    // of the monitor the dialog shows on.
    {
        gfx::TRect wa = vcl::Screen->WorkAreaRect();
        if (vcl::TMonitor* m = f->Monitor()) wa = m->WorkareaRect();
        // The wrap width leaves room for TextLeft and margins and is at least S(100). For example,
        // a 1920-wide work area with TextLeft 65 gives 1920 - 65 - 60 - 40 = 1755.
        const int MaxText = std::max(S(100), wa.Width() - TextLeft - S(60) - S(40));
        if (f->FMsg->Width() > MaxText) {
            gfx::TRect r{0, 0, MaxText, 0};
            TBitmap32 scratch(1, 1);
            // DT_CALCRECT only measures. It keeps the width at MaxText and sets r's height to the
            // wrapped text height, using the label's font on a scratch bitmap DC. The inner scope
            // frees the canvas before its DC is deleted.
            if (win::HDC dc = win::CreateBitmapDC(&scratch)) {
                {
                    vcl::TCanvas canvas(dc);
                    canvas.Font()->Assign(f->FMsg->Font());
                    win::DrawText(canvas.Handle(), AMessage, &r,
                                  gfx::DT_CALCRECT | gfx::DT_WORDBREAK);
                }
                win::DeleteDC(dc);
            }
            // Auto-size is switched off so the label keeps the measured wrap bounds.
            f->FMsg->SetAutoSize(false);
            f->FMsg->SetWordWap(true);
            f->FMsg->SetBounds(TextLeft, TextTop, MaxText, r.Height());
        }
    }
    const int TextRight = f->FMsg->Left() + f->FMsg->Width();
    f->SetClientHeight(S(60) + ButtonHeight + f->FMsg->Height());
    // The window is wide enough for the wider of the text and the button group, plus S(60). For
    // example, TextRight 265 and a group width of 150 give 325.
    f->SetClientWidth(ButtonGroupWidth < TextRight ? S(60) + TextRight : S(60) + ButtonGroupWidth);
    // Default is OK, else Yes, else Retry. Cancel is Cancel, else No, else OK. A chosen kind that
    // is not in Buttons marks no button.
    const B DefaultButton = Buttons.Contains(B::mbOK)    ? B::mbOK
                            : Buttons.Contains(B::mbYes) ? B::mbYes
                                                         : B::mbRetry;
    const B CancelButton = Buttons.Contains(B::mbCancel) ? B::mbCancel
                           : Buttons.Contains(B::mbNo)   ? B::mbNo
                                                         : B::mbOK;
    TVaDiroCheckBox* AgainFlagBox = nullptr;
    int ButtonX;
    if (AShowAgainFlag) {
        AgainFlagBox = new TVaDiroCheckBox(f->FBottomPanel);
        AgainFlagBox->SetParent(f->FBottomPanel);
        AgainFlagBox->SetChecked(AShowAgainFlagValue);
        const std::string text = GetAgainFlagCaption();
        AgainFlagBox->SetCaption(text);
        // The check box width is the caption width on the form canvas plus S(30). It is placed at
        // the left, centred vertically in the bottom panel.
        const int W = f->Canvas()->TextWidth(text) + S(30);
        const int top = (f->FBottomPanel->Height() - AgainFlagBox->Height()) / 2;
        AgainFlagBox->SetBounds(S(5), top, W, AgainFlagBox->Height());
        if (f->ClientWidth() < W) f->SetClientWidth(S(30) + W);
        // Widens the form when the right-aligned buttons would overlap the check box. For example,
        // with width 325, group 150 and W = 110: 325 - 150 - 40 = 135, which is not below 5 + 110
        // = 115, so the width is kept.
        if (f->ClientWidth() - ButtonGroupWidth - S(40) <
            AgainFlagBox->Left() + AgainFlagBox->Width())
            f->SetClientWidth(S(40) + W + ButtonGroupWidth);
        // With the check box shown, the buttons are right-aligned (325 - 150 - 8 = 167). Without
        // it they are centred ((325 - 150) / 2 = 87).
        ButtonX = f->ClientWidth() - ButtonGroupWidth - S(8);
    } else {
        ButtonX = (f->ClientWidth() - ButtonGroupWidth) / 2;
    }
    // Limits the title so it ends with an ellipsis before reaching the close button's area.
    f->FCaption->SetMaxWidth(f->ClientWidth() - f->FCaption->Pos()->XValue() -
                             f->FCloseNCButton->Pos()->XValue() - S(5));
    // Buttons are centred vertically in the bottom panel, one pixel lower.
    const int ButtonTop = (f->FBottomPanel->Height() - ButtonHeight) / 2 + 1;
    TVaDiroMessageBoxStyle* style = lMB_Style;
    // Buttons are created in enum order, left to right, whatever order the caller listed them in.
    for (int k = 0; k < 7; ++k) {
        const B kind = B(k);
        if (!Buttons.Contains(kind)) continue;
        auto* b = new TVaDiroButton(f->FBottomPanel);
        b->SetParent(f->FBottomPanel);
        if (style) {
            b->SetPictures(style->ButtonPictures());
            b->Font()->Assign(style->ButtonFont());
            b->SetHotFont(style->ButtonHotFont());
        }
        b->SetCaption(GetButtonCaption(kind));
        b->SetModalResult(ModalResults[size_t(k)]);
        // The default button also takes the first focus: a focused button answers Enter
        // itself, so the first button in tab order would otherwise win over the default.
        if (kind == DefaultButton) {
            b->SetDefault(true);
            f->SetActiveControl(b);
        }
        if (kind == CancelButton) b->SetCancel(true);
        b->SetBounds(ButtonX, ButtonTop, ButtonWidth, ButtonHeight);
        ButtonX += ButtonWidth + ButtonSpacing;
    }
    f->SetFormStyle(vcl::TFormStyle::fsStayOnTop);
    const int Result = f->ShowModal();
    // The check box exists exactly when AShowAgainFlag is set, so it is non-null here. The
    // caller's value is updated only in that case.
    if (AShowAgainFlag) AShowAgainFlagValue = AgainFlagBox->Checked();
    return Result;
}

} // namespace vadiro
