// The layered shadow border of a skinned form: four top-level layered windows, one per side,
// drawn from one skin image, that lie directly behind the form and follow its moves, sizes and
// states. Transparent (the default) they are pure decoration and let the mouse through; not
// transparent they drag the form and can host title-bar controls.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vadiro {

class TKvNCCtrlList;
class TVaDiroNCCtrlBase;
class TKvFormLayerBorder;

// How the border image fills the border area: stretched (nine-block) or tiled.
enum class TKvStretchKind { skAuto, skTile };
// The side a border window stands for.
enum class TkvFormLayerBorderType { mpflLeft, mpflTop, mpflRight, mpflBottom };

// Four widths, one per side (8 each by default). Setters store without notification.
class TKvBorderSize : public vcl::TPersistent {
public:
    TKvBorderSize() = default;
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Right() const { return FRight; }
    int Bottom() const { return FBottom; }
    void SetLeft(int Value) { FLeft = Value; }
    void SetTop(int Value) { FTop = Value; }
    void SetRight(int Value) { FRight = Value; }
    void SetBottom(int Value) { FBottom = Value; }
    int Width() const { return FLeft + FRight; }
    int Height() const { return FTop + FBottom; }
    void Assign(const vcl::TPersistent* Source) override;

private:
    int FRight = 8;
    int FBottom = 8;
    int FTop = 8;
    int FLeft = 8;
};

// One side of the border: a borderless top-level layered tool window owned by the border.
// It shows its side's image by per-pixel alpha; blanking gives it alpha 0 rather than hiding
// it, so it keeps its place in the z-order.
class TkvFormLayerWindow : public vcl::TForm {
public:
    // A window for AForm's border, in the border's mode; BorderType mpflLeft, Drag off.
    TkvFormLayerWindow(TKvFormLayerBorder* AOwner, vcl::TForm* AForm, bool Transparent);
    ~TkvFormLayerWindow() override;

    TkvFormLayerBorderType BorderType() const { return FBorderType; }
    void SetBorderType(TkvFormLayerBorderType Value) { FBorderType = Value; }
    // Whether a press that no title-bar control takes starts moving the form.
    bool Drag() const { return FDrag; }
    void SetDrag(bool Value) { FDrag = Value; }
    // The skinned form this window borders (null once that form is destroyed).
    vcl::TForm* Form() const { return FForm.Get(); }

    // Blanks the window (alpha 0) / shows its image again. Named apart from the form's own
    // DoHide and DoShow, which the window system calls on every show and hide: blanking is
    // the border's decision alone.
    void DoHideLayer();
    void DoShowLayer();
    bool IsHided() const { return FHided; }
    // Hands the side image (with this side's title-bar controls painted on it) to the window
    // as its layered content; AFlag other than 0 gives it alpha 0.
    void DrawSelf(int AFlag);
    // The title-bar control under the cursor receives the button; the window is redrawn. True
    // when a control took it.
    bool DoNCLButton(bool Down);

protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void WndProc(vcl::TMessage& Message) override;
    void Dispatch(vcl::TMessage& Message) override;

private:
    friend class TKvFormLayerBorder;
    void MMINVALIDATE(vcl::TMessage& Message);
    // Hover tracking of the title-bar controls after a non-client mouse move.
    void NCMouseMove();
    // Takes a control of this side over: it paints into and measures against this window and
    // acts for its form (FSourceForm); a control aligned right has RightShift taken off its
    // XValue.
    void AdoptControl(TVaDiroNCCtrlBase* Ctrl, int RightShift);
    int ShiftOf(TVaDiroNCCtrlBase* Ctrl) const;
    // Gives every control taken over back to its form.
    void ReleaseControls();
    struct TAdopted {
        vcl::TComponentRef<TVaDiroNCCtrlBase> Ctrl;
        int Shift;
    };
    std::vector<TAdopted> FAdopted;
    bool FTransparent = true;
    TkvFormLayerBorderType FBorderType = TkvFormLayerBorderType::mpflLeft;
    bool FDrag = false;
    bool FHided = false;
    vcl::TComponentRef<TKvFormLayerBorder> FOwner;
    bool FFixedFlash = false;
    vcl::TComponentRef<vcl::TForm> FForm;
    vcl::TComponentRef<TKvFormLayerBorder> FLayerBorder;
    // Messages of this window being handled now: while above 0 the border lets go of the
    // window by Release rather than deleting it under its own handler.
    int FHandling = 0;
};

// A soft shadow or glow around a form, made of four layered windows cut from one skin image.
// The skinned form drives it: InitFrame and Show when the form first shows, SetBoundsWithForm
// on sizes, MoveWithForm on moves, Minimizing/Restoring/ReAlign on state changes, Hide.
//
// When the image store has no image named Image, the side windows keep their sizes and places
// but are wholly transparent: they show nothing and let every click through (title-bar
// controls of a not-transparent border still show and work on them).
class TKvFormLayerBorder : public vcl::TComponent {
public:
    explicit TKvFormLayerBorder(vcl::TComponent* AOwner);
    ~TKvFormLayerBorder() override;

    // Once per border: remembers the form and chains into its OnClose and OnShow.
    void InitFrame(vcl::TForm* AForm);
    // Makes the four windows anew for a form rectangle and places them around it.
    void Show(int X, int Y, int AWidth, int AHeight);
    // Unblanks the windows (unless the form was closed).
    void Show();
    // Takes NCItems as the title-bar list and shows around the form's rectangle.
    void ShowWithForm(TKvNCCtrlList* NCItems);
    // Cuts the images for a new size and re-places the windows.
    void SetBounds(int X, int Y, int AWidth, int AHeight);
    // The form's WM_SIZE: blanks for a maximized form, else follows the form's rectangle.
    void SetBoundsWithForm();
    // Re-places the windows for the form at (ALeft, ATop), without redrawing them.
    void MoveWithForm(int ALeft, int ATop);
    // Blanks the windows.
    void Hide();
    void Minimizing();
    void Restoring();
    // Minimizing for a maximized form, else Restoring.
    void ReAlign();
    // With AUpdate, redraws the windows of a visible border.
    void CheckFormAlpha(bool AUpdate);
    // Frees the four windows; the next Show makes new ones.
    void FreeLayerWindow();

    bool DragEnabled() const { return FDragEnabled; }
    void SetDragEnabled(bool Value) { FDragEnabled = Value; }
    TKvStretchKind StretchKind() const { return FStretchKind; }
    void SetStretchKind(TKvStretchKind Value) { FStretchKind = Value; }
    // The border image's resource identifier; the images are cut again at the next Show or
    // SetBounds.
    const TKvResID& Image() const { return FImage; }
    void SetImage(const TKvResID& Value);
    // How far the border reaches out of the form on each side.
    TKvBorderSize* Size() const { return FSize.get(); }
    void SetSize(const TKvBorderSize* Value) { FSize->Assign(Value); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // How far each side window reaches under the form (magnitudes are used). A transparent
    // tiled border lies wholly outside the form whatever these say; the values stay as set.
    TKvBorderSize* InflateSize() const { return FInflateSize.get(); }
    void SetInflateSize(const TKvBorderSize* Value) { FInflateSize->Assign(Value); }

    // The skinned form's title-bar list (not owned).
    TKvNCCtrlList* NCCtrlList() const;
    void SetNCCtrlList(TKvNCCtrlList* Value);
    // A slot for the skinned form; the border does not use it.
    vcl::TObject* VaDiroForm() const { return FVaDiroForm; }
    void SetVaDiroForm(vcl::TObject* Value) { FVaDiroForm = Value; }
    // The form, once InitFrame ran (null after the form is destroyed).
    vcl::TForm* Form() const { return FForm.Get(); }
    bool Visible() const { return FVisible; }
    bool Minimized() const { return FMinimized; }
    bool Hidden() const { return FHide; }
    bool FormClosed() const { return FFormClosed; }

    // The side image of a side (null before the first Show); sized as its window.
    const gfx::TBitmap32* SideImage(TkvFormLayerBorderType Side) const;

    TkvFormLayerWindow* LeftBorder = nullptr;
    TkvFormLayerWindow* TopBorder = nullptr;
    TkvFormLayerWindow* RightBorder = nullptr;
    TkvFormLayerWindow* BottomBorder = nullptr;

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    friend class TkvFormLayerWindow;
    struct TEffectiveInflate {
        int L, T, R, B;
    };
    TEffectiveInflate EffectiveInflate() const;
    void InitFrameImages(int AWidth, int AHeight);
    win::HWND ZOrderAfter();
    void PlaceWindows(int X, int Y, int AWidth, int AHeight, bool Deferred);
    void PlaceWindowsNow(int X, int Y, int AWidth, int AHeight, bool Deferred);
    bool WindowsExist() const;
    bool FormIconic();
    bool FormZoomed();
    TkvFormLayerWindow* MakeWindow(TkvFormLayerBorderType Side);
    void ForEachWindow(void (TkvFormLayerWindow::*Fn)());

    TKvStretchKind FStretchKind = TKvStretchKind::skAuto;
    bool FTransparent = true;
    bool FMinimized = false;
    bool FDragEnabled = true;
    bool FHide = false;
    bool FFormClosed = false;
    struct TListRef;
    std::unique_ptr<TListRef> FNCCtrlList;
    int FBorderEmbedOffset = 2;
    vcl::TObject* FVaDiroForm = nullptr;
    std::unique_ptr<TKvBorderSize> FInflateSize;
    bool FNeedReCreateLayerWindow = true;
    bool FInited = false;
    vcl::TComponentRef<vcl::TForm> FForm;
    // The form as its free notification names it (its weak reference reads null by then).
    vcl::TComponent* FFormWatched = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    std::unique_ptr<gfx::TBitmap32> LeftImage, TopImage, RightImage, BottomImage;
    TKvResID FImage;
    std::unique_ptr<TKvBorderSize> FSize;
    bool FVisible = false;
    bool FActive = true;
    bool FPlacing = false;
    // What the side images were last cut for; a SetBounds for the same size, settings and
    // store content keeps them (and the windows' content) as they are.
    struct TCutKey {
        int W = -1, H = -1, SL = 0, ST = 0, SR = 0, SB = 0, IL = 0, IT = 0, IR = 0, IB = 0;
        bool Transparent = false;
        TKvStretchKind Kind = TKvStretchKind::skAuto;
        TKvResID Image;
        uint64_t StoreChange = 0;
        bool operator==(const TCutKey&) const = default;
    };
    TCutKey CutKey(int AWidth, int AHeight) const;
    TCutKey FCut;
};

// Registers the stored properties of the border and its sizes (done by the border's
// constructor).
void RegisterKvFormBorderClasses();

} // namespace vadiro
