// Title-bar buttons: push and toggle buttons drawn from a state strip with an optional caption,
// and the system buttons (close, minimize, maximize/restore) that send the form its commands.
#pragma once

#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroNCCtrlBase.h"
#include "platform/vcl/Graphics.h"

#include <memory>
#include <string>

namespace vadiro {

enum class TNCButtonState { bsNormal, bsHot, bsPressed };
enum class TSystemButtonKind { bkClose, bkMinimize, bkMaximize };

// A title-bar button: state strip, optional caption, latching (Down, GroupIndex, AllowAllUp).
class TVaDiroCustomNCButton : public TVaDiroNCCtrlBase {
public:
    explicit TVaDiroCustomNCButton(vcl::TComponent* AOwner);
    ~TVaDiroCustomNCButton() override;

    TPngPictures* Picture() const { return FPicture.get(); }
    // Copies another strip's settings (nothing when given the own strip).
    void SetPicture(const TPngPictures* Value);
    TNCButtonState State() const { return FState; }
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value) { FGroupIndex = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // The cursor shown while hovering; 0 leaves the cursor alone.
    vcl::TCursor Cursor() const { return FCursor; }
    void SetCursor(vcl::TCursor Value) { FCursor = Value; }
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
    vcl::TFont* Font() const { return FFont.get(); }
    void SetFont(const vcl::TFont* Value);
    // The caption font while hot or pressed.
    vcl::TFont* HotFont() const { return FHotFont.get(); }
    void SetHotFont(const vcl::TFont* Value);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    TKvOffset* CaptionOffset() const { return FCaptionOffset.get(); }
    void SetCaptionOffset(const TKvOffset* Value);

    virtual void DoPictureChanged(vcl::TObject* Sender);
    // Releases the other buttons of the same group on the same form.
    virtual void TurnSiblingsOff();
    // Fires OnClick when enabled.
    virtual void Click();

    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove() override;
    void LMouseDown() override;
    void LMouseUp() override;
    void Paint(gfx::TBitmap32* Canvas) override;

    vcl::TNotifyEvent OnClick;

protected:
    // Shows the hover cursor and tells the skinned form to leave it alone.
    void HookCursor();
    void UnhookCursor();

    std::unique_ptr<TPngPictures> FPicture;
    TNCButtonState FState = TNCButtonState::bsNormal;
    bool FDown = false;
    int FGroupIndex = 0;
    bool FEnabled = true;
    vcl::TCursor FCursor = 0;
    bool FAllowAllUp = false;
    std::unique_ptr<vcl::TFont> FFont;
    std::unique_ptr<vcl::TFont> FHotFont;
    std::string FCaption;
    std::unique_ptr<TKvOffset> FCaptionOffset;
};

// A title-bar button with its caption, caption offset and fonts published.
class TVaDiroNCButton : public TVaDiroCustomNCButton {
public:
    using TVaDiroCustomNCButton::TVaDiroCustomNCButton;
};

// Close, minimize or maximize/restore: placed against the right edge by default and sending
// WM_SYSCOMMAND to its form (or the form a border window acts for) when clicked.
class TVaDiroSystemButton : public TVaDiroCustomNCButton {
public:
    explicit TVaDiroSystemButton(vcl::TComponent* AOwner);

    TSystemButtonKind Kind() const { return FKind; }
    void SetKind(TSystemButtonKind Value);
    const TKvResID& CloseImage() const { return FCloseImage; }
    void SetCloseImage(const TKvResID& Value);
    const TKvResID& MinimizeImage() const { return FMinimizeImage; }
    void SetMinimizeImage(const TKvResID& Value);
    const TKvResID& MaximizeImage() const { return FMaximizeImage; }
    void SetMaximizeImage(const TKvResID& Value);
    const TKvResID& RestoresizeImage() const { return FRestoresizeImage; }
    void SetRestoresizeImage(const TKvResID& Value);

    // The strip's image (and, with Pos.UseDefault, the position) for the kind.
    virtual void ResetDestImage();
    void DoPictureChanged(vcl::TObject* Sender) override;
    void LMouseUp() override;
    void Paint(gfx::TBitmap32* Canvas) override;

private:
    // The window the commands go to.
    win::HWND TargetWindow() const;
    bool TargetMaximized() const;

    TSystemButtonKind FKind = TSystemButtonKind::bkClose;
    TKvResID FMaximizeImage;
    TKvResID FMinimizeImage;
    TKvResID FCloseImage;
    TKvResID FRestoresizeImage;
};

// Registers the stored properties of the classes above (done by their constructors).
void RegisterNCButtonClasses();

} // namespace vadiro
