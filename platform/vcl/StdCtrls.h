// Standard controls over the window system's own facilities: the scroll bar control and the
// list box.
#pragma once

#include "platform/vcl/Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

enum class TScrollBarKind { sbHorizontal, sbVertical };
enum class TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// A scroll bar control: a window whose whole area is the window system's scroll bar (a
// horizontal or vertical one). User scrolling raises OnScroll (which may change the position it
// is about to take) and then OnChange when the position changed.
class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);

    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    int PageSize() const { return FPageSize; }
    int SmallChange() const { return FSmallChange; }
    int LargeChange() const { return FLargeChange; }
    void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
    void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
    void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
    // Accepted when it fits the range (Max - Min + 1); the position is then held within it.
    void SetPageSize(int Value);
    void SetSmallChange(int Value) { FSmallChange = Value; }
    void SetLargeChange(int Value) { FLargeChange = Value; }
    // Stores the range (Max raised to Min) and the position held within it; OnChange when the
    // position changed.
    void SetParams(int APosition, int AMin, int AMax);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    virtual void Change();
    virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);

private:
    int MaxPosition() const;
    void UpdateScrollInfo();
    void DoScroll(TMessage& Message);

    TScrollBarKind FKind = TScrollBarKind::sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FPageSize = 0;
    int FSmallChange = 1;
    int FLargeChange = 1;
};

// --- The list box ---

// The list box messages, with the platform's numbers. Strings travel by pointer: LB_ADDSTRING,
// LB_INSERTSTRING, LB_FINDSTRING and LB_FINDSTRINGEXACT take a const std::string* in LParam,
// LB_GETTEXT a std::string* to fill. Failures answer LB_ERR.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SELITEMRANGE = 0x019B;
inline constexpr UINT LB_SETANCHORINDEX = 0x019C;
inline constexpr UINT LB_GETANCHORINDEX = 0x019D;
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
inline constexpr LRESULT LB_ERR = -1;
// Typed characters within this many milliseconds of each other make one search prefix.
inline constexpr unsigned kListBoxSearchDelay = 500;
// The tallest item a list box takes, as on the platform; taller heights are refused.
inline constexpr int kMaxListItemHeight = 255;

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

class TCustomListBox;

// The list box's strings: every change goes to the list box as a list box message, so that a
// control replacing the list box's window procedure sees each one.
class TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TCustomListBox* ListBox) : FListBox(ListBox) {}
    int Count() const override;
    std::string Strings(int Index) const override;
    TObject* Objects(int Index) const override;
    void SetObjects(int Index, TObject* AObject) override;
    int Add(const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    int IndexOf(const std::string& S) const override;

protected:
    void SetUpdateState(bool Updating) override;

private:
    TCustomListBox* FListBox;
};

// A list of text items in one column (scrolling down) or in Columns columns (scrolling across),
// with single, simple multiple (MultiSelect) or extended (MultiSelect and ExtendedSelect: Shift
// and Ctrl) selection, keyboard navigation, search by typing, the wheel and the window's own
// scroll bar. Owner-drawn styles draw their items through DrawItem / OnDrawItem; the variable
// one asks each item's height when it is added (MeasureItem / OnMeasureItem).
class TCustomListBox : public TCustomControl {
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* Items() const { return FItems.get(); }
    // Copies Value's strings and objects.
    void SetItems(const TStrings* Value);
    int Count() const { return int(FList.size()); }
    // The selected item (single selection) or the item with the focus rectangle (multiple); -1
    // for none. Setting it scrolls it into view.
    int ItemIndex();
    void SetItemIndex(int Value);
    int TopIndex() { return int(Perform(LB_GETTOPINDEX, 0, 0)); }
    // Held so that the last page is full (single column) and at a column's first item.
    void SetTopIndex(int Value) { Perform(LB_SETTOPINDEX, WPARAM(Value), 0); }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value);
    // Selected items with multiple selection; -1 with single selection.
    int SelCount() { return int(Perform(LB_GETSELCOUNT, 0, 0)); }
    bool Selected(int Index);
    void SetSelected(int Index, bool Value);
    // The item at a client point; -1 (Existing) or Count() (not Existing) when none is there.
    int ItemAtPos(TPoint Pos, bool Existing);
    // The item's rectangle in client coordinates (also for items out of view); empty outside
    // the list.
    TRect ItemRect(int Index);
    void Clear() { FItems->Clear(); }
    void ClearSelection();
    void SelectAll();
    // Items that fit whole in the client area from TopIndex on (at least 1).
    int VisibleRows();

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    friend class TListBoxStrings;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DefaultHandler(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void Paint() override;
    // Draws one item on Canvas: OnDrawItem in the owner-drawn styles when set, else the text
    // on the selection or window colour, with a focus rectangle on the focused item.
    virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    // The state an item is drawn in.
    TOwnerDrawState ItemState(int Index);

private:
    struct TItem {
        std::string Text;
        TObject* Data = nullptr;
        bool Sel = false;
        int Height = 0;
    };
    bool IsMulti() const { return FMultiSelect; }
    bool IsExtended() const { return FMultiSelect && FExtendedSelect; }
    int RowsPerColumn();
    int ColumnWidth();
    int MaxTopIndex();
    int ItemHeightOf(int Index) const;
    void SetTop(int Value);
    void MakeVisible(int Index);
    void UpdateScroll();
    int InsertItem(int Index, const std::string& S);
    void SelectOnly(int Index);
    void SelectRange(int From, int To, bool Value);
    void MoveCaret(int Index, TShiftState Shift, bool FromKey);
    void HandleKey(WORD Key);
    void HandleChar(char32_t Ch);
    void HandleScroll(bool Vertical, WORD Code);
    void TrackMouse(int X, int Y);
    void NotifyClick();

    std::unique_ptr<TListBoxStrings> FItems;
    std::vector<TItem> FList;
    int FItemHeight = 16;
    TListBoxStyle FStyle = TListBoxStyle::lbStandard;
    int FColumns = 0;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    int FTopIndex = 0;
    int FCurSel = -1; // single selection
    int FCaret = -1;
    int FAnchor = -1;
    bool FTracking = false;
    bool FTrackCtrl = false;
    bool FClickOnUp = false;
    bool FUpdating = false;
    bool FInScrollUpdate = false;
    std::string FSearch;
    uint64_t FLastSearch = 0;
};

// The list box with its properties published.
class TListBox : public TCustomListBox {
public:
    explicit TListBox(TComponent* AOwner);
};

} // namespace vcl
