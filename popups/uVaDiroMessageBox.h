// The skinned message box: a modal dialog built from the library's skinned parts, and the
// style component that sets the look of every box shown while it exists.
#pragma once

#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"
#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroNCButton.h"
#include "forms/uVaDiroNCLabel.h"
#include "platform/vcl/Forms.h"
#include "resources/uVaDiroRes.h"

#include <memory>
#include <string>

namespace vadiro {

enum class TKvMsgBoxIcon { biNone, biWarning, biError, biInformation, biConfirmation };
enum class TKvMsgBoxButton { mbOK, mbYes, mbNo, mbCancel, mbAbort, mbRetry, mbIgnore };
using TKvMsgBoxButtons = vcl::TSet<TKvMsgBoxButton>;

// Sets fonts, glow, button pictures, captions and frame style of the message boxes built while
// it exists; the most recently created one wins.
class TVaDiroMessageBoxStyle : public vcl::TComponent {
public:
    explicit TVaDiroMessageBoxStyle(vcl::TComponent* AOwner);
    ~TVaDiroMessageBoxStyle() override;

    TPngPictures* ButtonPictures() const { return FButtonPictures.get(); }
    void SetButtonPictures(const TPngPictures* Value) { FButtonPictures->Assign(Value); }
    TKvFormSkinRes* Form() const { return FForm.get(); }
    // Copies the frame style (no Assign of its own: the set has a settings owner).
    void SetForm(const TKvFormSkinRes* Value);
    vcl::TFont* MessageFont() const { return FMessageFont.get(); }
    void SetMessageFont(const vcl::TFont* Value) { FMessageFont->Assign(Value); }
    TKvLightClass* MessageLight() const { return FMessageLight.get(); }
    void SetMessageLight(const TKvLightClass* Value) { FMessageLight->Assign(Value); }
    bool HideLine() const { return FHideLine; }
    void SetHideLine(bool Value);
    vcl::TFont* CaptionFont() const { return FCaptionFont.get(); }
    void SetCaptionFont(const vcl::TFont* Value) { FCaptionFont->Assign(Value); }
    vcl::TFont* ButtonFont() const { return FButtonFont.get(); }
    void SetButtonFont(const vcl::TFont* Value) { FButtonFont->Assign(Value); }
    vcl::TFont* ButtonHotFont() const { return FButtonHotFont.get(); }
    void SetButtonHotFont(const vcl::TFont* Value) { FButtonHotFont->Assign(Value); }
    TKvLightClass* CaptionLight() const { return FCaptionLight.get(); }
    void SetCaptionLight(const TKvLightClass* Value) { FCaptionLight->Assign(Value); }

    const std::string& DefineOKButtonText() const { return FDefineOKButtonText; }
    void SetDefineOKButtonText(const std::string& Value);
    const std::string& DefineYesButtonText() const { return FDefineYesButtonText; }
    void SetDefineYesButtonText(const std::string& Value);
    const std::string& DefineNoButtonText() const { return FDefineNoButtonText; }
    void SetDefineNoButtonText(const std::string& Value);
    const std::string& DefineCancelButtonText() const { return FDefineCancelButtonText; }
    void SetDefineCancelButtonText(const std::string& Value);
    const std::string& DefineAbortButtonText() const { return FDefineAbortButtonText; }
    void SetDefineAbortButtonText(const std::string& Value);
    const std::string& DefineRetryButtonText() const { return FDefineRetryButtonText; }
    void SetDefineRetryButtonText(const std::string& Value);
    const std::string& DefineIgnoreButtonText() const { return FDefineIgnoreButtonText; }
    void SetDefineIgnoreButtonText(const std::string& Value);
    const std::string& DefineDonotShowAgainText() const { return FDefineDonotShowAgainText; }
    void SetDefineDonotShowAgainText(const std::string& Value);

private:
    std::unique_ptr<vcl::TFont> FCaptionFont;
    std::unique_ptr<TKvLightClass> FCaptionLight;
    std::unique_ptr<vcl::TFont> FMessageFont;
    std::unique_ptr<TKvLightClass> FMessageLight;
    std::string FDefineOKButtonText;
    std::string FDefineNoButtonText;
    std::string FDefineAbortButtonText;
    std::string FDefineRetryButtonText;
    std::string FDefineCancelButtonText;
    std::string FDefineDonotShowAgainText;
    std::string FDefineYesButtonText;
    std::string FDefineIgnoreButtonText;
    std::unique_ptr<TKvFormSkinRes> FForm;
    std::unique_ptr<TPngPictures> FButtonPictures;
    std::unique_ptr<vcl::TFont> FButtonFont;
    std::unique_ptr<vcl::TFont> FButtonHotFont;
    bool FHideLine = false;
};

// The dialog window of a message box.
class TVaDiroMessageForm : public vcl::TForm {
public:
    // X below -9999 centres the dialog on the screen.
    TVaDiroMessageForm(vcl::TComponent* AOwner, int X, int Y);
    ~TVaDiroMessageForm() override;

    TVaDiroSystemButton* FCloseNCButton = nullptr;
    TVaDiroForm* FVaDiroForm = nullptr;
    TVaDiroNCLabel* FCaption = nullptr;
    TVaDiroLabel* FMsg = nullptr;
    TVaDiroPanel* FBottomPanel = nullptr;

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void Dispatch(vcl::TMessage& Message) override;
    void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
};

// The modal result of each button kind.
int ModalResultOf(TKvMsgBoxButton Button);
// The caption a button shows: the style's override if any, else the built-in one.
std::string GetButtonCaption(TKvMsgBoxButton Button);
std::string GetAgainFlagCaption();

// Shows a message box modally; the modal result of the button pressed (2 when closed otherwise).
// An empty Buttons set shows OK; PosX below -9999 centres the box.
int KvMessageBox(const std::string& ACaption, const std::string& AMessage, TKvMsgBoxIcon AIcon,
                 TKvMsgBoxButtons Buttons);
int KvMessageBox(const std::string& ACaption, const std::string& AMessage, TKvMsgBoxIcon AIcon,
                 TKvMsgBoxButtons Buttons, bool AShowAgainFlag, bool& AShowAgainFlagValue);
int KvMessageBox(const std::string& ACaption, const std::string& AMessage, TKvMsgBoxIcon AIcon,
                 TKvMsgBoxButtons Buttons, bool AShowAgainFlag, bool& AShowAgainFlagValue, int PosX,
                 int PosY);

} // namespace vadiro
