// The skinned form: a component that takes over its form's frame. It paints the title bar, the
// frame strips and the client background itself, answers hit testing, cuts rounded corners,
// hosts the title-bar controls, keeps the maximized size on the form's monitor and hides the
// unskinned window while it is first shown or minimized.
#pragma once

#include "core/uVaDiroIntf.h"
#include "forms/uKvStdCtrl.h"
#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vadiro {

class TKvFormLayerBorder;
class TVaDiroRes;
class TKvNCCtrlList;
class TVaDiroNCCtrlBase;

// What the window shows while the user drags or sizes it by the frame.
enum class TDragFullWindowsKind {
    wkSystem,  // the system setting stands
    wkActive,  // full window contents for the duration of one drag
    wkDisable, // an outline for the duration of one drag
};

// Taskbar and dragging options of a skinned form.
class TVaDiroFormOptions : public vcl::TPersistent {
public:
    TVaDiroFormOptions();
    // A secondary form gets a taskbar button of its own when shown.
    bool MinimizeToTaskbar() const { return FMinimizeToTaskbar; }
    void SetMinimizeToTaskbar(bool Value) { FMinimizeToTaskbar = Value; }
    // The form shows as a tool window without a taskbar button.
    bool HideInTaskbar() const { return FHideInTaskbar; }
    void SetHideInTaskbar(bool Value) { FHideInTaskbar = Value; }
    TDragFullWindowsKind DragFullWindows() const { return FDragFullWindows; }
    void SetDragFullWindows(TDragFullWindowsKind Value) { FDragFullWindows = Value; }

protected:
    void AssignTo(vcl::TPersistent* Dest) const override;

private:
    bool FMinimizeToTaskbar = false;
    bool FHideInTaskbar = false;
    TDragFullWindowsKind FDragFullWindows = TDragFullWindowsKind::wkSystem;
};

// A saved pair of the form's AlphaBlend and AlphaBlendValue.
struct TKvAlphaBlend {
    bool Enabled = false;
    uint8_t Value = 255;
};

// Timer identities the skinned form sets on its form's window.
inline constexpr uintptr_t kTimerNCRepaint = 3332; // frame repaint after sizing pauses
inline constexpr uintptr_t kTimerShown = 3333;     // the form was shown: border and alpha
inline constexpr uintptr_t kTimerMenu = 3334;      // a title-bar menu item waits to open
inline constexpr uintptr_t kTimerIconic = 3335;    // keeps the border blank while iconic

// The frame geometry in effect, in window pixels.
struct TKvFrameMetrics {
    int Title = 0;      // T: the title bar height
    int Frame = 0;      // F: the width of the left, right and bottom strips
    int HitTest = 0;    // the width of the resize zones
    bool Flat = false;  // no frame lines
    bool Round = false; // rounded window corners
    bool Gradient = false;
    int GradientRows = 0; // G: the gradient height
};

// Gives an ordinary form a painted frame of its own. Setters only store: changes become
// visible with RefreshSkin, Repaint or EndChange.
class TVaDiroForm : public TKvHookWindowProc {
public:
    explicit TVaDiroForm(vcl::TComponent* AOwner);
    ~TVaDiroForm() override;

    // --- Settings ---
    bool FlatFrame() const { return FFlatFrame; }
    void SetFlatFrame(bool Value) { FFlatFrame = Value; }
    // Title bar height at 96 pixels per inch; a negative value counts as 0.
    int TitleHeight() const { return FTitleHeight; }
    void SetTitleHeight(int Value);
    gfx::TColor TitlerColor() const { return FTitlerColor; }
    void SetTitlerColor(gfx::TColor Value);
    gfx::TColor Color() const { return FColor; }
    void SetColor(gfx::TColor Value) { FColor = Value; }
    TVaDiroFormOptions* Options() const { return FOptions.get(); }
    void SetOptions(const TVaDiroFormOptions* Value) { FOptions->Assign(Value); }
    bool RoundWindow() const { return FRoundWindow; }
    void SetRoundWindow(bool Value) { FRoundWindow = Value; }
    // The frame width in effect (0 while maximized); setting it ignores negative values, turns
    // FlatFrame on for 0 and becomes the RealFrameWidth.
    int FramWidth() const { return FFramWidth; }
    void SetFramWidth(int Value);
    gfx::TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(gfx::TColor Value) { FFrameColor = Value; }
    TKvFillStyle FillStyle() const { return FFillStyle; }
    void SetFillStyle(TKvFillStyle Value) { FFillStyle = Value; }
    // Width of the resize zones along the edges; a negative value counts as 0.
    int HitTestWidth() const { return FHitTestWidth; }
    void SetHitTestWidth(int Value);
    bool EraseBackGround() const { return FEraseBackGround; }
    void SetEraseBackGround(bool Value) { FEraseBackGround = Value; }
    // Height of the title-to-body gradient at 96 pixels per inch; a negative value counts as 0.
    int GradientHeight() const { return FGradientHeight; }
    void SetGradientHeight(int Value);
    // The background picture's resource identifier (picture style).
    const std::string& CustomPicture() const { return FCustomPicture; }
    void SetCustomPicture(const std::string& Value);
    TVaDiroStyle Style() const { return FStyle; }
    void SetStyle(TVaDiroStyle Value) { FStyle = Value; }
    bool ActiveGradient() const { return FActiveGradient; }
    void SetActiveGradient(bool Value) { FActiveGradient = Value; }
    TVaDiroRes* SkinRes() const;
    void SetSkinRes(TVaDiroRes* Value);
    TKvFormLayerBorder* ImageBorder() const;
    void SetImageBorder(TKvFormLayerBorder* Value);
    bool DoubleFrame() const { return FDoubleFrame; }
    void SetDoubleFrame(bool Value) { FDoubleFrame = Value; }
    // Colour style: the title keeps its gradient but loses its frame lines. Picture style: the
    // title is filled with TitlerColor (not recoloured).
    bool KeepTitlerColor() const { return FKeepTitlerColor; }
    void SetKeepTitlerColor(bool Value) { FKeepTitlerColor = Value; }
    // The outer frame line is drawn in FrameColor, opaque.
    bool KeepFrameColor() const { return FKeepFrameColor; }
    void SetKeepFrameColor(bool Value) { FKeepFrameColor = Value; }

    // Skinning in force (false in the designer).
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    // Hide the form while it minimizes (and while it is first shown).
    bool BlockUIFlash() const { return FBlockUIFlash; }
    void SetBlockUIFlash(bool Value) { FBlockUIFlash = Value; }
    // The colours in effect, after recolouring.
    gfx::TColor ClientBkColor() const { return FClientBkColor; }
    gfx::TColor NCBkColor() const { return FNCBkColor; }
    gfx::TColor PictureBgColor() const { return FPictureBgColor; }
    // The finished client background: the colour style's in client coordinates (its pixel
    // (0, 0) is the client area's top-left), the picture style's in window coordinates.
    gfx::TBitmap32* BackgroundPicture() const;
    // The title-bar controls in paint order (not owned); null until the list is available.
    TKvNCCtrlList* NCCtrlList() const { return FNCCtrlList.get(); }
    // The configured frame width, also while maximized.
    int RealFrameWidth() const { return FOldFramWidth; }
    // FS_ANIMMINIMIZING or FS_ANIMRESTORING.
    unsigned FormState() const { return FFormState; }
    // The geometry the frame has now (settings, window state and layered border together).
    TKvFrameMetrics FrameMetrics() const;

    // --- Operations ---
    // Nest; the outermost EndChange repaints once.
    void BeginChange();
    void EndChange();
    void Repaint() { DoChanged(); }
    void Invalidate() { DoChanged(); }
    // Repaints the frame (MM_NCINVALIDATE).
    void InvalidateNC();
    // Rebuilds the backgrounds from the settings and the recolouring values, and repaints.
    void RefreshSkin();
    // Starts a restore: the form gets back the alpha the application gave it.
    void Restoring();
    // Posts Msg (WParam 0, LParam 0) to every direct windowed child of the form.
    void BroadcastMsg(win::UINT Msg);
    // Takes over the shared settings of SkinRes.
    void UseMainSkin();
    // Background builders of the colour and the picture style.
    void ResetBkColor();
    void ResetBkGraphic();
    // Paints the whole frame now.
    virtual void DrawNCRect();
    // Paints the client background into DC (client coordinates).
    virtual void DrawClient(win::HDC DC);
    // Copies the background into DC on WM_ERASEBKGND (EraseBackGround).
    void DrawERASEBKGND(win::HDC DC);

    // Copies CustomPicture into the global form style.
    virtual void PictureChanged();
    // Copies the six shared settings into the global form style.
    virtual void ResetGKvFormStyle();

    void NewWndProc(vcl::TMessage& Message) override;

    // Fired after a repaint of everything (DoChanged).
    vcl::TNotifyEvent Changed;

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
    void DoChanged();

private:
    // Message handlers; each returns true when it applied.
    bool WMNCCalcSize(vcl::TMessage& Message);
    bool WMNCHitTest(vcl::TMessage& Message);
    void WMGetMinMaxInfo(vcl::TMessage& Message);
    void WMWindowPosChanging(vcl::TMessage& Message);
    void WMWindowPosChanged(vcl::TMessage& Message);
    void WMNCLButtonDown(vcl::TMessage& Message);
    void WMNCLButtonDblClk(vcl::TMessage& Message);
    void WMSysCommand(vcl::TMessage& Message);
    void WMTimer(vcl::TMessage& Message);
    void CMShowingChanged(vcl::TMessage& Message);
    bool DoNCLButton(bool Down);
    void NCMouseMoveAll(vcl::TMessage& Message);
    bool MainWindowHook(vcl::TMessage& Message);
    void StartMinimizing();
    void StartRestoring();
    void CreateNewRegion();
    void NCInvalidate(vcl::TMessage& Message);
    void InsertNCCtrl(vcl::TMessage& Message);
    void RemoveNCCtrl(vcl::TMessage& Message);
    // Hides the form by alpha 0, keeping the application's alpha pair; nothing when it is held
    // already, so a second hold never overwrites the pair.
    void HoldTransparent();
    // Gives the form back the alpha pair the application set last.
    void ReleaseTransparent();
    // Where the client area lies in the window (the picture background is in window
    // coordinates).
    win::POINT ClientOrigin() const;
    // The window's size, whatever its state.
    bool WindowSize(int& W, int& H) const;
    // Frame painting pieces.
    void PaintTitleControls(gfx::TBitmap32& Title);
    void DrawNCBoderSide(gfx::TBitmap32& Bitmap, TNCBoderSideKind Kind,
                         const TKvFrameMetrics& M) const;
    void FillColorBk(gfx::TBitmap32& Dest, int W, int H, const TKvFrameMetrics& M);
    void EnsureColorBk(int W, int H, const TKvFrameMetrics& M);
    void BuildPictureBk(int W, int H, bool Soften);
    // Makes the window take the frame geometry in effect when it differs from the one its
    // client area was computed with.
    void ApplyFrameGeometry();
    // --- Links to the collaborators (uVaDiroFormLinks.cpp) ---
    // The layered border is not transparent: it takes the mouse and hosts title-bar controls.
    bool BorderOpaque() const;
    // The layered border draws the whole frame instead of the form (picture style).
    bool BorderOwnsFrame() const;
    // Where the picture lies on the background when the border tiles its image.
    void BorderTileOffset(const TKvFrameMetrics& M, int& X, int& Y) const;
    enum class TBorderOp {
        boInitAndShow, // InitFrame and Show, when the form shows
        boShowWithForm,
        boSetBounds, // SetBoundsWithForm
        boMove,      // MoveWithForm(X, Y)
        boHide,
        boMinimizing,
        boRestoring,
        boReAlign,
        boIconic, // Minimizing while the form is iconic
    };
    // Does Op on the layered border; false when there is none.
    bool BorderDo(TBorderOp Op, int X = 0, int Y = 0);
    bool HasBorder() const;
    // Relays a frame repaint to the top window of a border that is not transparent.
    void BorderRelayNC(const vcl::TMessage& Message);
    void CreateNCCtrlList();
    // Whether a title-bar control shows its own cursor.
    static bool HookedCursor();
    // Whether a control (not an image or a label) has the cursor inside it.
    bool NCCtrlUnderCursor();
    void NCDPIChanged();
    vcl::TForm* Form() const { return DestForm(); }
    win::HWND FormHandle() const;
    bool Designing() const;

    vcl::TBorderIcons FOldBorderIcons;
    int FHitTestWidth = 5;
    int FTitleHeight = 27;
    int FOldFramWidth = 2;
    int FFramWidth = 2;
    bool FActive = false;
    gfx::TColor FColor = gfx::TColor(15920353);
    gfx::TColor FTitlerColor = gfx::TColor(16761926);
    std::string FCustomPicture;
    gfx::TColor FClientBkColor = gfx::TColor(15920353);
    gfx::TColor FNCBkColor = gfx::TColor(16761926);
    TVaDiroStyle FStyle = TVaDiroStyle::ssColor;
    vcl::TComponentRef<vcl::TComponent> FSkinRes;
    std::unique_ptr<gfx::TBitmap32> FColorBgBitmap;
    std::unique_ptr<gfx::TBitmap32> FColorBkGraphic;
    std::unique_ptr<gfx::TBitmap32> FPictureBgBitmap;
    std::unique_ptr<gfx::TBitmap32> FPictureBkGraphic;
    gfx::TColor FPictureBgColor = gfx::TColor(0xFFFFFF);
    // Where the picture lies on the picture background; kept so that a rebuild for a larger
    // size lays it where the first build did.
    int FPictureOffsetX = 0;
    int FPictureOffsetY = 0;
    bool FActiveGradient = true;
    bool FRgnChanging = false;
    int FGradientHeight = 168;
    bool FFlatFrame = false;
    int FChangeCount = 0;
    bool FRoundWindow = true;
    unsigned FFormState = 0;
    // Shared so that its deleter is taken where the list's class is known.
    std::shared_ptr<TKvNCCtrlList> FNCCtrlList;
    TKvAlphaBlend FOldAlphaBlend;
    // Set while the form is held transparent and FOldAlphaBlend holds the application's pair.
    bool FAlphaHeld = false;
    TKvFillStyle FFillStyle = TKvFillStyle::mfsBlur;
    bool FMM_SKINRESCHANGED = false;
    bool FDoChanging = false;
    vcl::TComponentRef<vcl::TComponent> FImageBorder;
    std::unique_ptr<TVaDiroFormOptions> FOptions;
    bool FDoubleFrame = true;
    bool FIgnoreNCHit = false;
    bool FKeepTitlerColor = false;
    bool FEraseBackGround = false;
    bool FFixedStartFlash = false;
    vcl::TWindowState FOldWS = vcl::TWindowState::wsNormal;
    bool FKeepFrameColor = false;
    bool FRgnChanged = true;
    gfx::TColor FFrameColor = gfx::TColor(0);
    bool FBlockUIFlash = true;
    // The class background brush this form made; only this form deletes it.
    win::HBRUSH FBgDefBrush = nullptr;
    // The title height and frame width the client area was last computed with.
    int FCalcTitle = -1;
    int FCalcFrame = -1;
    // The application-window hook (0: none).
    int FMainWindowHook = 0;
    // The caption styles the skin took from the window, given back when it goes.
    win::DWORD FRemovedStyle = 0;
    // Set while the skin lets go of its form: messages pass straight on.
    bool FReleasing = false;
};

// Registers the stored properties of the skinned form, its options, the skin settings and the
// shadow border (done by the skinned form's constructor): a program that reads a form file
// naming them before making any calls this first.
void RegisterVaDiroFormClasses();

} // namespace vadiro
