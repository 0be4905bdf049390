// The gallery: one form showing the library's controls in their states, and a layered window
// with per-pixel alpha over it. Each component the library gains joins it.
#pragma once

#include "examples/gallery/SkinnedForms.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PaintBox32.h"

#include <functional>
#include <string>
#include <vector>

namespace gallery {

// Button faces in their four states (normal, hot, pressed, disabled), drawn side by side.
class TStatesBox : public vcl::TCustomPaintBox32 {
public:
    explicit TStatesBox(vcl::TComponent* AOwner);

protected:
    void DoPaintBuffer() override;
};

// A button that follows the mouse (hot, pressed) and counts its clicks.
class TDemoButton : public vcl::TCustomControl {
public:
    explicit TDemoButton(vcl::TComponent* AOwner);
    int Clicks() const { return FClicks; }
    bool Hot() const { return FHot; }
    bool Pressed() const { return FPressed; }
    void Click() override;
    // The face colour of the current state.
    gfx::TColor FaceColor() const;

protected:
    void Paint() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;

private:
    int FClicks = 0;
    bool FHot = false;
    bool FPressed = false;
};

// A focusable one-line typing box: the text typed into it, and a blinking caret at its end
// while it has the focus. It remembers the keys pressed on it (for the tests that drive it).
class TKeyBox : public vcl::TCustomControl {
public:
    explicit TKeyBox(vcl::TComponent* AOwner);
    const std::u32string& Typed() const { return FTyped; }
    // Virtual keys of the key-down messages, in order.
    const std::vector<int>& Keys() const { return FKeys; }
    void ClearInput();
    // Whether the caret is drawn now (it blinks while the box has the focus).
    bool CaretShown() const { return FCaretOn && FFocused; }

protected:
    void Paint() override;
    void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void Dispatch(vcl::TMessage& Message) override;

private:
    // Shows the caret and starts its blinking over (after input, so that it never hides what
    // was just typed).
    void RestartCaret();
    std::u32string FTyped;
    std::vector<int> FKeys;
    vcl::TTimer* FCaretTimer = nullptr;
    bool FCaretOn = true;
    bool FFocused = false;
};

// The skin showcase as a control of its own: a skinned form paints its client area itself, so
// the showcase cannot live in the form's OnPaint. It lays its picture over what lies under it.
class TShowcaseView : public vcl::TCustomControl {
public:
    explicit TShowcaseView(vcl::TComponent* AOwner);
    // Draws the picture at (0, 0) of the canvas.
    std::function<void(vcl::TCanvas& Canvas)> OnDraw;

protected:
    void Paint() override;
};

// The gallery form. Its lower part, painted in OnPaint, shows the built-in skin's images on a
// colour gradient; its layered badge (a half-transparent rounded plate with text) lies over
// the right of that part, so that what is under it shows through, and follows the form. A menu
// bar (File, View, Help) and a context menu on the form's face run actions of an action list.
class TGalleryForm : public vcl::TForm {
public:
    explicit TGalleryForm(vcl::TComponent* AOwner);
    ~TGalleryForm() override;

    // Gives the form the skin: frame, shadow, icon, caption, system buttons, a title-bar badge
    // and label, and the menu bar's entries as title-bar buttons. Once only; not undone.
    void SkinFrame();
    TStatesBox* States() const { return FStates; }
    // The skin on the form: frame, shadow, icon, caption, system buttons; and the title bar's
    // badge and label.
    const TFormSkin& Skin() const { return FSkin; }
    vadiro::TVaDiroNCButton* TitleBadge() const { return FTitleBadge; }
    vadiro::TVaDiroNCLabel* TitleLabel() const { return FTitleLabel; }
    // The title-bar buttons standing for the menu bar's entries, in order.
    const std::vector<vadiro::TVaDiroNCButton*>& TitleMenus() const { return FTitleMenus; }
    TDemoButton* Button() const { return FButton; }
    TKeyBox* KeyBox() const { return FKeyBox; }
    win::HWND Badge() const { return FBadge; }
    vcl::TMainMenu* MainMenu() const { return FMainMenu; }
    vcl::TPopupMenu* ContextMenu() const { return FContextMenu; }
    // The File menu and its Recent submenu.
    vcl::TMenuItem* FileMenu() const { return FFileMenu; }
    vcl::TMenuItem* RecentMenu() const { return FRecentMenu; }
    // View > Next colour scheme: left to the program, which owns the skinned forms.
    std::function<void()> OnNextScheme;
    // The caption of the last command run from a menu (without hotkey marks), "" before any.
    const std::string& LastCommand() const { return FLastCommand; }
    // Where the badge lies relative to the form's window (below the menu bar, over the message
    // icons of the showcase).
    static constexpr int kBadgeX = 330, kBadgeY = 220, kBadgeW = 170, kBadgeH = 100;
    // Where the context menu's face lies free of controls, in client coordinates.
    static constexpr int kFaceX = 100, kFaceY = 240;
    // The badge's plate colour: straight alpha, half transparent.
    static constexpr gfx::TColor32 kBadgeColor = 0x802050E0;
    // The skin showcase, in client coordinates.
    static constexpr int kShowcaseX = 12, kShowcaseY = 176, kShowcaseW = 488;

protected:
    void Dispatch(vcl::TMessage& Message) override;
    void DoShow() override;

private:
    void PlaceBadge();
    // Makes and shows the badge window at the form's scale, unless it exists.
    void MakeBadge();
    // OnPaint: the skin showcase.
    void PaintShowcase(vcl::TCanvas& Canvas);
    // The showcase's picture, made on first painting at the size it is drawn.
    gfx::TBitmap32 FShowcase;
    TFormSkin FSkin;
    vadiro::TVaDiroNCButton* FTitleBadge = nullptr;
    vadiro::TVaDiroNCLabel* FTitleLabel = nullptr;
    std::vector<vadiro::TVaDiroNCButton*> FTitleMenus;
    TStatesBox* FStates = nullptr;
    TShowcaseView* FShowcaseView = nullptr;
    TDemoButton* FButton = nullptr;
    TKeyBox* FKeyBox = nullptr;
    win::HWND FBadge = nullptr;
    void MakeMenus();
    vcl::TAction* NewAction(const std::string& Caption, vcl::TShortCut Key = vcl::scNone);
    vcl::TMenuItem* NewItem(vcl::TMenuItem* Parent, const std::string& Caption,
                            vcl::TBasicAction* Action = nullptr);
    vcl::TActionList* FActions = nullptr;
    vcl::TMainMenu* FMainMenu = nullptr;
    vcl::TPopupMenu* FContextMenu = nullptr;
    vcl::TMenuItem* FFileMenu = nullptr;
    vcl::TMenuItem* FRecentMenu = nullptr;
    std::string FLastCommand;
};

} // namespace gallery
