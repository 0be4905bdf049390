// Notification windows that slide up from the bottom-right corner of the work area, fade in,
// stay a while (paused while the mouse is over them) and fade out.
#pragma once

#include "controls/uVaDiroLabel.h"
#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroNCButton.h"
#include "forms/uVaDiroNCLabel.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vadiro {

// miNone shows no icon; each other value selects the matching Icon_ resource name.
enum class TKvMessageIcon { miSuccess, miFailue, miInformation, miNone };

// The optional button of every notification.
class TMsgButton : public vcl::TPersistent {
public:
    TMsgButton();
    ~TMsgButton() override;
    void Assign(const vcl::TPersistent* Source) override;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    vcl::TFont* Font() const { return FFont.get(); }
    void SetFont(const vcl::TFont* Value) { FFont->Assign(Value); }
    vcl::TFont* HotFont() const { return FHotFont.get(); }
    void SetHotFont(const vcl::TFont* Value) { FHotFont->Assign(Value); }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    TPngPictures* Pictures() const { return FPictures.get(); }
    void SetPictures(const TPngPictures* Value) { FPictures->Assign(Value); }

private:
    // Off by default. When it is on, every new popup gets a button and is 35 design pixels taller.
    bool FVisible = false;
    std::unique_ptr<vcl::TFont> FFont;
    std::unique_ptr<vcl::TFont> FHotFont;
    std::string FCaption = "OK";
    std::unique_ptr<TPngPictures> FPictures;
};

// One notification window; it frees itself when closed.
class TVaDiroPopupForm : public vcl::TForm {
public:
    // X below -9999 centres the window; AClosePause 0 keeps it until closed.
    TVaDiroPopupForm(vcl::TComponent* AOwner, int X, int Y, int AClosePause, bool ActiveAnimate);
    ~TVaDiroPopupForm() override;

    const std::string& ID() const { return FID; }
    void SetID(const std::string& Value) { FID = Value; }
    // Fading out (or about to close).
    bool BlendHide() const { return FBlendHide; }

    // Popup sets up these child objects directly after it constructs the form.
    TVaDiroSystemButton* FCloseNCButton = nullptr;
    TVaDiroForm* FVaDiroForm = nullptr;
    TVaDiroNCLabel* FCaption = nullptr;
    TVaDiroLabel* FMsg = nullptr;

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void Dispatch(vcl::TMessage& Message) override;
    void DoClose(vcl::TCloseAction& Action) override;

private:
    void AnimateTimer(vcl::TObject* Sender);
    void CloseTimer(vcl::TObject* Sender);

    // Set when the close pause has run out; a mouse enter or leave clears it again.
    bool FBlendHide = false;
    // The pause in milliseconds before the fade-out; 0 keeps the timer off.
    int FClosePause = 0;
    // The tick count the pause is measured from: set at creation and again on each mouse leave.
    uint64_t FPopupTime = 0;
    vcl::TTimer* FTimer = nullptr;
    // Created only when animation is on; every use of it is guarded by FActiveAnimate.
    vcl::TTimer* FAnimate = nullptr;
    // Any string the caller passes to Popup; this code only stores it.
    std::string FID;
    bool FActiveAnimate = false;
};

// Shows notification windows stacked up from the bottom-right corner of the work area. Its open
// windows close with it.
class TVaDiroPopupMessage : public vcl::TComponent {
public:
    explicit TVaDiroPopupMessage(vcl::TComponent* AOwner);
    ~TVaDiroPopupMessage() override;

    // The short forms pass no icon or the given icon, an empty ID and origin 0, 0, which selects
    // the stacked placement.
    TVaDiroPopupForm* Popup(const std::string& ACaption, const std::string& AText);
    TVaDiroPopupForm* Popup(const std::string& ACaption, const std::string& AText,
                            TKvMessageIcon AIcon);
    // OrgX > 0 places the window's right at OrgX and its bottom at OrgY (closing the others).
    TVaDiroPopupForm* Popup(const std::string& ACaption, const std::string& AText,
                            TKvMessageIcon AIcon, const std::string& AID, int OrgX, int OrgY);
    // Like the full Popup with an empty ID.
    TVaDiroPopupForm* PopupXY(const std::string& ACaption, const std::string& AText,
                              TKvMessageIcon AIcon, int OrgX, int OrgY);
    // The height AText needs wrapped at MaxWidth in TextFont.
    int GetMsgHeight(const std::string& AText, int MaxWidth) const;
    // The open notifications, oldest first.
    const std::vector<TVaDiroPopupForm*>& List() const { return FList; }

    // Read only while Popup runs, so a change affects only later windows; the same holds for the
    // other settings.
    bool ActiveAnimate() const { return FActiveAnimate; }
    void SetActiveAnimate(bool Value) { FActiveAnimate = Value; }
    int ClosePause() const { return FClosePause; }
    void SetClosePause(int Value) { FClosePause = Value; }
    bool HeapUp() const { return FHeapUp; }
    void SetHeapUp(bool Value) { FHeapUp = Value; }
    bool AutoAlign() const { return FAutoAlign; }
    void SetAutoAlign(bool Value) { FAutoAlign = Value; }
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value) { FMinHeight = Value; }
    // In design pixels; Popup scales it to the main form's DPI.
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    gfx::TColor TitileColor() const { return FTitileColor; }
    void SetTitileColor(gfx::TColor Value) { FTitileColor = Value; }
    gfx::TColor ClientColor() const { return FClientColor; }
    void SetClientColor(gfx::TColor Value) { FClientColor = Value; }
    vcl::TFont* TitleFont() const { return FTitleFont.get(); }
    void SetTitleFont(const vcl::TFont* Value) { FTitleFont->Assign(Value); }
    vcl::TFont* TextFont() const { return FTextFont.get(); }
    void SetTextFont(const vcl::TFont* Value) { FTextFont->Assign(Value); }
    // The text's gap from the icon or left edge, and again on the right.
    int TextOffsetX() const { return FTextOffsetX; }
    void SetTextOffsetX(int Value) { FTextOffsetX = Value; }
    // The text's distance from the top; it is also added to the window height.
    int TextOffsetY() const { return FTextOffsetY; }
    void SetTextOffsetY(int Value) { FTextOffsetY = Value; }
    // Names of images looked up in the resource manager; an empty name means no icon.
    const TKvResID& Icon_Success() const { return FIcon_Success; }
    void SetIcon_Success(const TKvResID& Value) { FIcon_Success = Value; }
    const TKvResID& Icon_Failue() const { return FIcon_Failue; }
    void SetIcon_Failue(const TKvResID& Value) { FIcon_Failue = Value; }
    const TKvResID& Icon_Information() const { return FIcon_Information; }
    void SetIcon_Information(const TKvResID& Value) { FIcon_Information = Value; }
    TMsgButton* Button() const { return FButton.get(); }
    // Copies the settings; the component keeps its own button object.
    void SetButton(const TMsgButton* Value) { FButton->Assign(Value); }

    // Sender is the clicked button. After the handler runs, that button's window is closed if it
    // is still open.
    vcl::TNotifyEvent OnButtonClick;
    // Sender is the popup form that is closing.
    vcl::TNotifyEvent OnClose;
    // Sender is the form, its message label or its icon panel.
    vcl::TNotifyEvent OnClick;

private:
    void DoDlgOnClick(vcl::TObject* Sender);
    void DoButtonClick(vcl::TObject* Sender);
    void DoDlgOnClose(vcl::TObject* Sender);
    void Forget(TVaDiroPopupForm* Form);

    TKvResID FIcon_Information = "VaDiroMsgIcon_Info";
    TKvResID FIcon_Success = "VaDiroMsgIcon_OK";
    // Passed unchanged to each new form's frame as the client colour.
    gfx::TColor FClientColor = 15920353;
    int FWidth = 228;
    bool FHeapUp = true;
    TKvResID FIcon_Failue = "VaDiroMsgIcon_Error";
    gfx::TColor FTitileColor = 16761926;
    int FTextOffsetX = 10;
    int FTextOffsetY = 20;
    std::unique_ptr<vcl::TFont> FTextFont;
    std::unique_ptr<vcl::TFont> FTitleFont;
    // The open forms in creation order. Entries are removed when their form closes or when the
    // origin placement closes them all.
    std::vector<TVaDiroPopupForm*> FList;
    int FClosePause = 5000;
    bool FActiveAnimate = true;
    bool FAutoAlign = true;
    std::unique_ptr<TMsgButton> FButton;
    // In design pixels: content shorter than this is padded up to it.
    int FMinHeight = 100;
};

} // namespace vadiro
