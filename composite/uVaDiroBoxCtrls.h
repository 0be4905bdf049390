// The skinned list box: a border panel framing an owner-drawn list whose own scroll bars never
// show, with a skinned scroll bar made only while the items overflow and kept in step with the
// list both ways.
#pragma once

#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"
#include "controls/uVaDiroScrollBar.h"
#include "core/uVaDiroIntf.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

namespace vadiro {

class TVaDiroCustomListBox;

// The tallest a list box makes itself for its RowCount.
inline constexpr int kMaxListBoxHeight = 32767;

using TKvListBoxKeyEvent = vcl::TKeyEvent;
using TKvListBoxKeyPressEvent = vcl::TKeyPressEvent;

// Draws one line of text in R, vertically centred, HorOffset + 2 pixels from R's left edge and
// clipped to R. Nothing for empty text.
void KVDrawText3(vcl::TCanvas& Canvas, const std::string& S, const TRect& R, int HorOffset);

// The list inside a skinned list box. It paints double-buffered with every item drawn by its
// skinned list box, has no non-client area, and hands its input to the skinned list box first.
class TKvListBox : public vcl::TListBox {
public:
    explicit TKvListBox(vcl::TComponent* AOwner);

    // Pixels the item text is shifted to the left.
    int HorizontalExtentValue() const { return FHorizontalExtentValue; }
    void SetHorizontalExtentValue(int Value) { FHorizontalExtentValue = Value; }
    // The list is a combo box's drop-down (its items are one pixel narrower).
    bool PopupListBox() const { return FPopupListBox; }
    void SetPopupListBox(bool Value) { FPopupListBox = Value; }
    gfx::TColor ItemSelectedColor() const { return FItemSelectedColor; }
    void SetItemSelectedColor(gfx::TColor Value) { FItemSelectedColor = Value; }
    gfx::TColor ItemSelectedFontColor() const { return FItemSelectedFontColor; }
    void SetItemSelectedFontColor(gfx::TColor Value) { FItemSelectedFontColor = Value; }
    gfx::TColor ItemBackgroundColor() const { return FItemBackgroundColor; }
    void SetItemBackgroundColor(gfx::TColor Value) { FItemBackgroundColor = Value; }
    // Follows the list's own font colour whenever that font changes.
    gfx::TColor ItemNormalFontColor() const { return FItemNormalFontColor; }
    void SetItemNormalFontColor(gfx::TColor Value) { FItemNormalFontColor = Value; }

    // The skinned list box this list belongs to; cleared when that goes first.
    TVaDiroCustomListBox* SkinListBox = nullptr;

protected:
    void WndProc(vcl::TMessage& Message) override;
    void Dispatch(vcl::TMessage& Message) override;
    void DrawItem(int Index, TRect Rect, vcl::TOwnerDrawState State) override;
    void CreateWnd() override;
    void Click() override;
    void DblClick() override;
    void KeyDown(win::WORD& Key, vcl::TShiftState Shift) override;
    void KeyUp(win::WORD& Key, vcl::TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
    void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void DoEnter() override;
    void DoExit() override;

    int FHorizontalExtentValue = 0;

private:
    void PaintBuffered();

    bool FStopDraw = false;
    bool FPopupListBox = false;
    gfx::TColor FItemSelectedFontColor = gfx::clHighlightText;
    gfx::TColor FItemBackgroundColor = gfx::clWindow;
    gfx::TColor FItemSelectedColor = gfx::clHighlight;
    gfx::TColor FItemNormalFontColor = gfx::clBlack;
    int FLastWidth = -1;
};

// The skinned list box's behaviour: layout, the scroll bar's life and the inner list's events.
class TVaDiroCustomListBox : public TVaDiroBorderPanel {
public:
    explicit TVaDiroCustomListBox(vcl::TComponent* AOwner);
    ~TVaDiroCustomListBox() override;

    // The vertical (or, with columns, horizontal) skinned bar while the items overflow; none
    // otherwise.
    TVaDiroScrollBar* ScrollBar() const { return FScrollBar; }
    // Reserved: never made.
    TVaDiroScrollBar* HScrollBar() const { return nullptr; }
    TKvListBox* ListBox() const { return FListBox; }

    int Columns() const;
    // Also re-kinds the scroll bar.
    void SetColumns(int Value);
    int RowCount() const { return FRowCount; }
    // Non-zero sizes the control to that many rows (rows x item height + 4).
    void SetRowCount(int Value);
    TAlignment Alignment() const { return FAlignment; }
    // Only stored: drawing ignores it.
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    int DefaultItemHeight() const { return FDefaultItemHeight; }
    void SetDefaultItemHeight(int Value);
    vcl::TStrings* Items() const;
    void SetItems(const vcl::TStrings* Value);
    int ItemIndex() const;
    void SetItemIndex(int Value);
    bool MultiSelect() const;
    void SetMultiSelect(bool Value);
    vcl::TFont* ListBoxFont() const;
    void SetListBoxFont(const vcl::TFont* Value);
    int ListBoxTabOrder() const;
    void SetListBoxTabOrder(int Value);
    bool ListBoxTabStop() const;
    void SetListBoxTabStop(bool Value);
    vcl::TDragMode ListBoxDragMode() const;
    void SetListBoxDragMode(vcl::TDragMode Value);
    vcl::TDragKind ListBoxDragKind() const;
    void SetListBoxDragKind(vcl::TDragKind Value);
    vcl::TCursor ListBoxDragCursor() const;
    void SetListBoxDragCursor(vcl::TCursor Value);
    vcl::TPopupMenu* ListBoxPopupMenu() const;
    void SetListBoxPopupMenu(vcl::TPopupMenu* Value);

    int SelCount() const;
    int TopIndex() const;
    void SetTopIndex(int Value);
    bool Selected(int Index) const;
    void SetSelected(int Index, bool Value);
    int ItemAtPos(TPoint Pos, bool Existing) const;
    TRect ItemRect(int Item) const;
    void Clear();

    // Draws item Index of the inner list on Canvas (the list's own canvas) at Rect: through an
    // item-sized bitmap filled with the selection or item colour, then OnDrawItem or the text.
    void DrawDefaultItem(vcl::TCanvas& Canvas, int Index, vcl::TOwnerDrawState State,
                         const TRect& Rect);
    // The state an item is drawn in.
    vcl::TOwnerDrawState ItemDrawState(int Index);
    // Makes, feeds or removes the scroll bar to match the inner list.
    void UpDateScrollBar();

    void ScaleControlsForDpi(int NewPPI) override;
    // Leaves out the inner list and the scroll bar: the control makes them itself.
    void GetChildren(const std::function<void(vcl::TComponent*)>& Proc,
                     vcl::TComponent* Root) override;

    vcl::TNotifyEvent OnListBoxClick;
    vcl::TNotifyEvent OnListBoxDblClick;
    vcl::TMouseEvent OnListBoxMouseDown;
    vcl::TMouseMoveEvent OnListBoxMouseMove;
    vcl::TMouseEvent OnListBoxMouseUp;
    TKvListBoxKeyEvent OnListBoxKeyDown;
    TKvListBoxKeyEvent OnListBoxKeyUp;
    TKvListBoxKeyPressEvent OnListBoxKeyPress;
    TKvDrawSkinItemEvent OnDrawItem;
    // The inner list's own drag events (Sender: the inner list). Without OnListBoxDragOver the
    // list accepts no drop.
    vcl::TDragDropEvent OnListBoxDragDrop;
    vcl::TDragOverEvent OnListBoxDragOver;
    vcl::TStartDragEvent OnListBoxStartDrag;
    vcl::TEndDragEvent OnListBoxEndDrag;
    // Stored only: the list box never raises them.
    vcl::TNotifyEvent OnUpButtonClick;
    vcl::TNotifyEvent OnDownButtonClick;
    vcl::TNotifyEvent OnCheckButtonClick;

protected:
    friend class TKvListBox;
    virtual void CalcRects();
    virtual void ListBoxMouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    virtual void ListBoxMouseMove(vcl::TShiftState Shift, int X, int Y);
    virtual void ListBoxMouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
    virtual void ListBoxClick();
    virtual void ListBoxDblClick();
    virtual void ListBoxKeyDown(win::WORD& Key, vcl::TShiftState Shift);
    virtual void ListBoxKeyUp(win::WORD& Key, vcl::TShiftState Shift);
    virtual void ListBoxKeyPress(char32_t& Key);
    virtual void ListBoxEnter();
    virtual void ListBoxExit();
    virtual void ListBoxMouseEnter();
    virtual void ListBoxMouseLeave();
    virtual void ListBoxCreateWnd();
    // Sees every message of the inner list first; Pass false drops it.
    virtual void ListBoxWProc(vcl::TMessage& Message, bool& Pass);

    void DrawBody(TBitmap32& Bitmap) override;
    void Dispatch(vcl::TMessage& Message) override;
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

    int FRowCount = 0;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    int FDefaultItemHeight = 20;
    bool FResizeing = false;

private:
    void ShowScrollBar();
    void HideScrollBar();
    void SBChange(vcl::TObject* Sender);
    void FreeItemCanvas();

    TVaDiroScrollBar* FScrollBar = nullptr;
    TKvListBox* FListBox = nullptr;
    std::unique_ptr<gfx::TBitmap32> FItemBitmap;
    win::HDC FItemDC = nullptr;
    std::unique_ptr<vcl::TCanvas> FItemCanvas;
};

// The skinned list box with its properties published.
class TVaDiroListBox : public TVaDiroCustomListBox {
public:
    explicit TVaDiroListBox(vcl::TComponent* AOwner);
};

// Registers the stored properties of the skinned list box (done by its constructor): a program that
// reads a form file naming it before making one calls this first.
void RegisterVaDiroBoxCtrlsClasses();

} // namespace vadiro
