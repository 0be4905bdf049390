/*
 * Implements child scrolling for windowed controls, a scroll bar control and a list box that keeps
 * its own items. The scroll bar holds Min, Max, PageSize and Position, copies them into the
 * window's bar and turns WM_HSCROLL and WM_VSCROLL into OnScroll and a clamped position. The list
 * box keeps text, data, height and selection flag per item in FList and answers the LB_ messages
 * itself in DefaultHandler. Its TListBoxStrings and selection properties call Perform with those
 * same messages, so both paths follow one set of rules. Insertion, deletion, keys, drags and
 * type-ahead search keep the top index, caret, anchor and current selection consistent, and
 * UpdateScroll mirrors the top index into the window's bar.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <climits>
#include <cstdint>

using namespace win;

namespace vcl {

// Children scroll with the window's pixels: windowed ones are moved by ScrollWindow (their
// bounds follow from WM_WINDOWPOSCHANGED), the others here.
void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
    // A shown window lets ScrollWindow move both the pixels and the windowed children; a hidden
    // one has its windowed children moved one by one below.
    bool isVisible = FHandle && IsWindowVisible(FHandle);
    if (isVisible) ScrollWindow(FHandle, DeltaX, DeltaY, nullptr, nullptr);
    // Moving a child can run code that frees this control; the loop and Realign stop once it is
    // gone.
    TComponentRef<TWinControl> alive(this);
    for (int i = 0; i < ControlCount() && alive; ++i) {
        TControl* c = Controls(i);
        auto* wc = dynamic_cast<TWinControl*>(c);
        // Children without a window of their own only change their stored position.
        if (!wc || !wc->FHandle) {
            c->FLeft += DeltaX;
            c->FTop += DeltaY;
        } else if (!isVisible) {
            SetWindowPos(wc->FHandle, nullptr, wc->FLeft + DeltaX, wc->FTop + DeltaY, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (alive) Realign();
}

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    // The system's height of a horizontal scroll bar, as a new bar is horizontal.
    FHeight = GetSystemMetrics(SM_CYHSCROLL);
    FTabStop = true;
    FControlStyle = TControlStyle{TControlStyleFlag::csFramed, TControlStyleFlag::csDoubleClicks,
                                  TControlStyleFlag::csOpaque};
}

void TScrollBar::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // The window shows a standard bar along the chosen axis; dropping the redraw class styles
    // spares a full repaint on every resize.
    Params.Style |= FKind == TScrollBarKind::sbVertical ? WS_VSCROLL : WS_HSCROLL;
    Params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TScrollBar::CreateWnd() {
    TWinControl::CreateWnd();
    // The range and position set before the window existed are copied into it now.
    UpdateScrollInfo();
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    if (FKind == Value) return;
    FKind = Value;
    // A bar laid along the other axis: its sides swap.
    SetBounds(FLeft, FTop, FHeight, FWidth);
    if (HandleAllocated()) RecreateWnd();
}

int TScrollBar::MaxPosition() const {
    // The highest position with a full page shown, e.g. Min 0, Max 100, PageSize 10 gives 91; with
    // no page it is Max, and never below Min.
    return std::max(FMin, FPageSize > 0 ? FMax - FPageSize + 1 : FMax);
}

void TScrollBar::UpdateScrollInfo() {
    if (!FHandle) return;
    SCROLLINFO si;
    // The bar is the whole control: it is greyed, never taken away, when nothing scrolls.
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = FMin;
    si.nMax = FMax;
    // A negative page size is given to the window as 0.
    si.nPage = UINT(std::max(FPageSize, 0));
    si.nPos = FPosition;
    SetScrollInfo(FHandle, FKind == TScrollBarKind::sbVertical ? SB_VERT : SB_HORZ, &si, true);
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    FMin = AMin;
    // A Max below Min is raised to Min, so the range holds at least one position.
    FMax = std::max(AMax, AMin);
    // A page larger than the range, Max - Min + 1, is dropped; 64-bit arithmetic keeps that width
    // from overflowing near the int limits.
    if (int64_t(FPageSize) > int64_t(FMax) - FMin + 1) FPageSize = 0;
    // The position is clamped into [Min, MaxPosition], so a range change can move it.
    int pos = std::clamp(APosition, FMin, MaxPosition());
    bool changed = pos != FPosition;
    FPosition = pos;
    UpdateScrollInfo();
    // OnChange fires only when the position moved, not for a change of range alone.
    if (changed) Change();
}

void TScrollBar::SetPageSize(int Value) {
    // A negative page, one larger than the range or an unchanged one is ignored. Otherwise
    // SetParams re-clamps the position for the new page.
    if (Value < 0 || int64_t(Value) > int64_t(FMax) - FMin + 1 || Value == FPageSize) return;
    FPageSize = Value;
    SetParams(FPosition, FMin, FMax);
}

void TScrollBar::Change() {
    FireEvent(this, OnChange, this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
    FireEvent(this, OnScroll, this, ScrollCode, ScrollPos);
}

void TScrollBar::DoScroll(TMessage& Message) {
    int pos = FPosition;
    // The low word holds the SB_ code; for thumb codes the high word holds a 16-bit position.
    WORD code = LOWORD(Message.WParam);
    switch (code) {
    case SB_LINEUP:
        pos -= FSmallChange;
        break;
    case SB_LINEDOWN:
        pos += FSmallChange;
        break;
    case SB_PAGEUP:
        pos -= FLargeChange;
        break;
    case SB_PAGEDOWN:
        pos += FLargeChange;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The message carries 16 bits; the bar knows the whole position.
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(FHandle, FKind == TScrollBarKind::sbVertical ? SB_VERT : SB_HORZ, &si))
            pos = si.nTrackPos;
        break;
    }
    case SB_TOP:
        pos = FMin;
        break;
    case SB_BOTTOM:
        // Max is clamped back to MaxPosition below, so with a page the bar stops where the last
        // page shows.
        pos = FMax;
        break;
    default:
        break;
    }
    pos = std::clamp(pos, FMin, MaxPosition());
    // Indexed by the SB_ codes, which run from SB_LINEUP (0) to SB_ENDSCROLL (8) in this order;
    // any higher code reaches no OnScroll.
    static const TScrollCode codes[] = {
        TScrollCode::scLineUp,   TScrollCode::scLineDown, TScrollCode::scPageUp,
        TScrollCode::scPageDown, TScrollCode::scPosition, TScrollCode::scTrack,
        TScrollCode::scTop,      TScrollCode::scBottom,   TScrollCode::scEndScroll};
    TComponentRef<TScrollBar> alive(this);
    // OnScroll may change pos or free the bar. SB_ENDSCROLL also sets the position, usually
    // unchanged.
    if (code <= SB_ENDSCROLL) Scroll(codes[code], pos);
    if (alive) SetPosition(pos);
    Message.Result = 0;
}

void TScrollBar::Dispatch(TMessage& Message) {
    // Both scroll messages go to DoScroll only; the base class never sees them.
    if (Message.Msg == WM_HSCROLL || Message.Msg == WM_VSCROLL) return DoScroll(Message);
    TWinControl::Dispatch(Message);
}

} // namespace vcl

// --- The list box ---

namespace vcl {

namespace {

// Only the ASCII letters A to Z are lowered; other bytes, UTF-8 included, stay, so list searches
// ignore case for ASCII only.
std::string LowerAscii(std::string_view S) {
    std::string r(S);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

// The prefix must already be lower case; only the first prefix-length bytes of S are lowered and
// compared.
bool StartsWithNoCase(const std::string& S, const std::string& LowerPrefix) {
    return S.size() >= LowerPrefix.size() &&
           LowerAscii(S.substr(0, LowerPrefix.size())) == LowerPrefix;
}

// Encodes one code point in UTF-8; e.g. U+00E9 gives the bytes 0xC3 0xA9.
void AppendUtf8(std::string& S, char32_t C) {
    if (C < 0x80) {
        S += char(C);
    } else if (C < 0x800) {
        S += char(0xC0 | (C >> 6));
        S += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        S += char(0xE0 | (C >> 12));
        S += char(0x80 | ((C >> 6) & 0x3F));
        S += char(0x80 | (C & 0x3F));
    } else {
        S += char(0xF0 | (C >> 18));
        S += char(0x80 | ((C >> 12) & 0x3F));
        S += char(0x80 | ((C >> 6) & 0x3F));
        S += char(0x80 | (C & 0x3F));
    }
}

// Floor division, for item positions above the top item.
int FloorDiv(int A, int B) {
    // Rounds towards minus infinity for a positive B: -1 / 20 gives -1, -20 / 20 gives -1, -21 /
    // 20 gives -2.
    return A >= 0 ? A / B : -((-A + B - 1) / B);
}

} // namespace

// TListBoxStrings

int TListBoxStrings::Count() const {
    // The LB_ messages here are answered by the list box's DefaultHandler, so the strings and the
    // box share one list.
    return int(FListBox->Perform(LB_GETCOUNT, 0, 0));
}

std::string TListBoxStrings::Strings(int Index) const {
    std::string s;
    // The LParam of LB_GETTEXT points to a std::string, not a character buffer. A bad index yields
    // LB_ERR and raises the index error.
    if (FListBox->Perform(LB_GETTEXT, WPARAM(Index), LPARAM(&s)) == LB_ERR) IndexError(Index);
    return s;
}

TObject* TListBoxStrings::Objects(int Index) const {
    // The index is checked first, as LB_ERR could not be told apart from stored data.
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return reinterpret_cast<TObject*>(FListBox->Perform(LB_GETITEMDATA, WPARAM(Index), 0));
}

void TListBoxStrings::SetObjects(int Index, TObject* AObject) {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    FListBox->Perform(LB_SETITEMDATA, WPARAM(Index), LPARAM(AObject));
}

int TListBoxStrings::Add(const std::string& S) {
    // Always appends and returns the new item's index.
    return int(FListBox->Perform(LB_ADDSTRING, 0, LPARAM(&S)));
}

void TListBoxStrings::Insert(int Index, const std::string& S) {
    // Index equal to Count is allowed and appends.
    if (Index < 0 || Index > Count()) IndexError(Index);
    FListBox->Perform(LB_INSERTSTRING, WPARAM(Index), LPARAM(&S));
}

void TListBoxStrings::Delete(int Index) {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    FListBox->Perform(LB_DELETESTRING, WPARAM(Index), 0);
}

void TListBoxStrings::Clear() {
    FListBox->Perform(LB_RESETCONTENT, 0, 0);
}

int TListBoxStrings::IndexOf(const std::string& S) const {
    // A start of -1 makes the search begin at item 0 and cover every item.
    return int(FListBox->Perform(LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(&S)));
}

void TListBoxStrings::SetUpdateState(bool Updating) {
    // While updating, insertions and deletions skip scroll updates and repaints; ending the update
    // does both once.
    FListBox->FUpdating = Updating;
    if (!Updating) {
        FListBox->UpdateScroll();
        FListBox->Invalidate();
    }
}

// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TCustomControl(AOwner), FItems(std::make_unique<TListBoxStrings>(this)) {
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = gfx::clWindow;
    FParentColor = false;
    // Clicks are selection changes (OnClick), not button releases.
    FControlStyle = TControlStyle{TControlStyleFlag::csCaptureMouse,
                                  TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csOpaque};
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // With columns the list scrolls sideways, otherwise up and down.
    Params.Style |= FColumns > 0 ? WS_HSCROLL : WS_VSCROLL;
}

void TCustomListBox::CreateWnd() {
    TCustomControl::CreateWnd();
    // UpdateScroll does nothing before a window exists, so it runs once the window is made.
    UpdateScroll();
}

void TCustomListBox::SetItems(const TStrings* Value) {
    FItems->Assign(Value);
}

int TCustomListBox::ItemIndex() {
    // With multiple selection the item index is the caret, not a selected item.
    return int(Perform(IsMulti() ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int Value) {
    if (ItemIndex() == Value) return;
    if (IsMulti())
        Perform(LB_SETCARETINDEX, WPARAM(Value), 0);
    else
        Perform(LB_SETCURSEL, WPARAM(Value), 0);
}

void TCustomListBox::SetItemHeight(int Value) {
    // Heights outside 1 to kMaxListItemHeight are ignored. SetTop then holds the top index within
    // the new limits, as what fits has changed.
    if (Value < 1 || Value > kMaxListItemHeight || Value == FItemHeight) return;
    FItemHeight = Value;
    SetTop(FTopIndex);
    UpdateScroll();
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    // Entering variable height measures every item through OnMeasureItem, starting from
    // ItemHeight; results are clamped to 1 to kMaxListItemHeight.
    if (FStyle == TListBoxStyle::lbOwnerDrawVariable)
        for (int i = 0; i < Count(); ++i) {
            int h = FItemHeight;
            MeasureItem(i, h);
            FList[size_t(i)].Height = std::clamp(h, 1, kMaxListItemHeight);
        }
    SetTop(FTopIndex);
    UpdateScroll();
    Invalidate();
}

void TCustomListBox::SetColumns(int Value) {
    Value = std::max(0, Value);
    if (Value == FColumns) return;
    // Only a change between zero and non-zero columns swaps the scroll style, so only then is the
    // window recreated.
    bool restyle = (Value > 0) != (FColumns > 0);
    FColumns = Value;
    if (restyle && HandleAllocated()) RecreateWnd();
    FTopIndex = -1; // re-aligned to a column by SetTop
    // Because the top index is -1 here, SetTop(0) cannot return early as unchanged.
    SetTop(0);
    UpdateScroll();
    Invalidate();
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (Value == FMultiSelect) return;
    // The selection carries over as far as the new mode can hold it.
    if (Value) {
        for (auto& it : FList)
            it.Sel = false;
        if (FCurSel >= 0) FList[size_t(FCurSel)].Sel = true;
        FCaret = FAnchor = FCurSel;
    } else {
        // Leaving it keeps the caret item as the current item only when it is selected; otherwise
        // nothing stays selected.
        FCurSel = (FCaret >= 0 && FCaret < Count() && FList[size_t(FCaret)].Sel) ? FCaret : -1;
        for (auto& it : FList)
            it.Sel = false;
        FCaret = FAnchor = FCurSel;
    }
    FMultiSelect = Value;
    Invalidate();
}

void TCustomListBox::SetExtendedSelect(bool Value) {
    FExtendedSelect = Value;
}

bool TCustomListBox::Selected(int Index) {
    LRESULT r = Perform(LB_GETSEL, WPARAM(Index), 0);
    // An invalid index throws rather than reading as unselected.
    if (r == LB_ERR) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return r > 0;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
    if (Index < 0 || Index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    // With multiple selection LB_SETSEL carries the flag in WParam and the index in LParam.
    // Otherwise deselecting affects only the current item.
    if (IsMulti())
        Perform(LB_SETSEL, WPARAM(Value), LPARAM(Index));
    else if (Value)
        SetItemIndex(Index);
    else if (ItemIndex() == Index)
        SetItemIndex(-1);
}

void TCustomListBox::ClearSelection() {
    if (IsMulti())
        Perform(LB_SETSEL, 0, -1);
    else
        SetItemIndex(-1);
}

void TCustomListBox::SelectAll() {
    // Does nothing with single selection.
    if (IsMulti()) Perform(LB_SETSEL, 1, -1);
}

int TCustomListBox::ItemHeightOf(int Index) const {
    // The index is not checked; with variable heights it must name an existing item.
    return FStyle == TListBoxStyle::lbOwnerDrawVariable ? FList[size_t(Index)].Height : FItemHeight;
}

int TCustomListBox::RowsPerColumn() {
    // Example: client height 100 and item height 16 give 6 rows; never fewer than 1.
    return std::max(1, ClientHeight() / FItemHeight);
}

int TCustomListBox::ColumnWidth() {
    // Example: 300 pixels and 4 columns give 75; zero columns count as one.
    return std::max(1, ClientWidth() / std::max(1, FColumns));
}

int TCustomListBox::VisibleRows() {
    if (FColumns > 0) return RowsPerColumn();
    if (FStyle != TListBoxStyle::lbOwnerDrawVariable)
        return std::max(1, ClientHeight() / FItemHeight);
    // Counts the items from the top that fit wholly, e.g. heights 20, 30 and 40 in 60 pixels give
    // 2, at least 1.
    int h = ClientHeight(), sum = 0, n = 0;
    for (int i = FTopIndex; i < Count(); ++i) {
        sum += ItemHeightOf(i);
        if (sum > h) break;
        ++n;
    }
    return std::max(1, n);
}

int TCustomListBox::MaxTopIndex() {
    int n = Count();
    if (n == 0) return 0;
    if (FColumns > 0) {
        int rows = RowsPerColumn();
        // Example: 25 items in 6 rows fill 5 columns. With 4 shown, the top can reach (5 - 4) * 6
        // = 6.
        int cols = (n + rows - 1) / rows;
        int shown = std::max(1, ClientWidth() / ColumnWidth());
        return std::max(0, cols - shown) * rows;
    }
    if (FStyle != TListBoxStyle::lbOwnerDrawVariable)
        return std::max(0, n - std::max(1, ClientHeight() / FItemHeight));
    int h = ClientHeight(), sum = 0, t = n;
    // Walks back from the last item while items still fit. The min keeps the top on an item when
    // even the last item alone is taller than the client area.
    while (t > 0 && sum + ItemHeightOf(t - 1) <= h)
        sum += ItemHeightOf(--t);
    return std::min(t, n - 1);
}

void TCustomListBox::SetTop(int Value) {
    Value = std::clamp(Value, 0, MaxTopIndex());
    // In columns the top is moved back to a column start, e.g. 13 with 6 rows becomes 12.
    if (FColumns > 0) Value -= Value % RowsPerColumn();
    if (Value == FTopIndex) return;
    FTopIndex = Value;
    UpdateScroll();
    Invalidate();
}

void TCustomListBox::MakeVisible(int Index) {
    if (Index < 0 || Index >= Count()) return;
    if (FColumns > 0) {
        int rows = RowsPerColumn();
        int shown = std::max(1, ClientWidth() / ColumnWidth());
        // The item's column and the top column. The list scrolls by whole columns just far enough
        // that the item's column shows.
        int col = Index / rows, top = FTopIndex / rows;
        if (col < top)
            SetTop(col * rows);
        else if (col >= top + shown)
            SetTop((col - shown + 1) * rows);
        return;
    }
    if (Index < FTopIndex) {
        SetTop(Index);
        return;
    }
    // Adds heights from the top through Index, then drops items from the top until the sum fits.
    // E.g. 16-pixel items in 100 pixels, top 0, index 8: 144 drops to 96 at top 3.
    int h = ClientHeight(), sum = 0;
    for (int i = FTopIndex; i <= Index; ++i)
        sum += ItemHeightOf(i);
    int t = FTopIndex;
    while (sum > h && t < Index)
        sum -= ItemHeightOf(t++);
    SetTop(t);
}

void TCustomListBox::UpdateScroll() {
    // SetScrollInfo can resize the client area and send WM_SIZE, which would call back here; the
    // flag stops that recursion.
    if (!HandleAllocated() || FUpdating || FInScrollUpdate) return;
    FInScrollUpdate = true;
    // Showing or hiding the bar changes the client area, which changes what fits: settle.
    for (int pass = 0; pass < 3; ++pass) {
        TRect before = ClientRect();
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (FColumns > 0) {
            int rows = RowsPerColumn();
            // The range counts columns, e.g. 25 items in 6 rows give nMax 4; the position is the
            // top column.
            si.nMax = std::max(0, (Count() + rows - 1) / rows - 1);
            si.nPage = UINT(std::max(1, ClientWidth() / ColumnWidth()));
            si.nPos = FTopIndex / rows;
            SetScrollInfo(Handle(), SB_HORZ, &si, true);
        } else {
            si.nMax = std::max(0, Count() - 1);
            si.nPage = UINT(VisibleRows());
            si.nPos = FTopIndex;
            SetScrollInfo(Handle(), SB_VERT, &si, true);
        }
        // An unchanged client area means the bar settled.
        if (ClientRect() == before) break;
        // The top index is held within the new limits directly, since SetTop's own scroll update
        // would return at the guard.
        int top = std::clamp(FTopIndex, 0, MaxTopIndex());
        if (FColumns > 0) top -= top % RowsPerColumn();
        FTopIndex = top;
    }
    FInScrollUpdate = false;
}

TRect TCustomListBox::ItemRect(int Index) {
    TRect r{};
    // An index the box rejects gives an empty rectangle.
    if (Perform(LB_GETITEMRECT, WPARAM(Index), LPARAM(&r)) == LB_ERR) return TRect{};
    return r;
}

// Points outside the client area give -1. Empty space inside it gives -1 when Existing is set,
// otherwise Count.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
    TRect client = ClientRect();
    if (!client.Contains(Pos)) return -1;
    int n = Count();
    int found = -1;
    if (FColumns > 0) {
        int rows = RowsPerColumn();
        // A row past the last whole row of a column finds no item.
        int col = Pos.X / ColumnWidth(), row = Pos.Y / FItemHeight;
        if (row < rows) {
            int i = FTopIndex + col * rows + row;
            if (i < n) found = i;
        }
    } else if (FStyle != TListBoxStyle::lbOwnerDrawVariable) {
        int i = FTopIndex + Pos.Y / FItemHeight;
        if (i < n) found = i;
    } else {
        int y = 0;
        // With variable heights the item edges are added up from the top until the point falls
        // inside one or the client area ends.
        for (int i = FTopIndex; i < n && y < client.Bottom; ++i) {
            int h = ItemHeightOf(i);
            if (Pos.Y >= y && Pos.Y < y + h) {
                found = i;
                break;
            }
            y += h;
        }
    }
    if (found >= 0) return found;
    return Existing ? -1 : n;
}

TOwnerDrawState TCustomListBox::ItemState(int Index) {
    TOwnerDrawState s;
    // The current item counts as selected only with single selection; with multiple selection each
    // item's flag counts.
    bool sel = IsMulti() ? FList[size_t(Index)].Sel : Index == FCurSel;
    if (sel) s.Include(TOwnerDrawStateFlag::odSelected);
    // The focus mark needs both the caret and keyboard focus.
    if (Index == FCaret && Focused()) s.Include(TOwnerDrawStateFlag::odFocused);
    if (!Enabled()) s.Include(TOwnerDrawStateFlag::odDisabled);
    return s;
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
    FireEvent(this, OnMeasureItem, this, Index, Height);
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
    // OnDrawItem runs only for an owner-draw style; otherwise, or without a handler, the default
    // drawing below is used.
    if (FStyle != TListBoxStyle::lbStandard && OnDrawItem) {
        FireEvent(this, OnDrawItem, this, Index, Rect, State);
        return;
    }
    TCanvas* c = Canvas();
    bool sel = State.Contains(TOwnerDrawStateFlag::odSelected);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(sel ? gfx::clHighlight : FColor);
    c->FillRect(Rect);
    c->Font()->SetColor(sel ? gfx::clHighlightText : Font()->Color());
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    const std::string& text = FList[size_t(Index)].Text;
    // Text starts 2 pixels from the left and is centred vertically, clipped to the item.
    c->TextRect(Rect, Rect.Left + 2, Rect.Top + (Rect.Height() - c->TextHeight(text)) / 2, text);
    if (State.Contains(TOwnerDrawStateFlag::odFocused)) c->DrawFocusRect(Rect);
}

void TCustomListBox::Paint() {
    int n = Count();
    TRect client = ClientRect();
    TComponentRef<TCustomListBox> alive(this);
    int last = n - 1;
    if (FColumns > 0) {
        int rows = RowsPerColumn();
        // One more column than fits wholly, so a partly shown column on the right is drawn too.
        int shown = ClientWidth() / ColumnWidth() + 1;
        last = std::min(last, FTopIndex + shown * rows - 1);
    }
    for (int i = FTopIndex; i <= last && alive; ++i) {
        TRect r = ItemRect(i);
        // Item rectangles come from LB_GETITEMRECT; drawing stops at the first item below the
        // client area or beyond its right edge.
        if (FColumns <= 0 && r.Top >= client.Bottom) break;
        if (r.Left >= client.Right) break;
        // The canvas font is reset for each item, since an OnDrawItem handler may change it.
        Canvas()->Font()->Assign(Font());
        DrawItem(i, r, ItemState(i));
    }
}

int TCustomListBox::InsertItem(int Index, const std::string& S) {
    int n = Count();
    // An index outside 0 to Count appends.
    if (Index < 0 || Index > n) Index = n;
    TItem item;
    item.Text = S;
    item.Height = FItemHeight;
    FList.insert(FList.begin() + Index, std::move(item));
    // Indexes at or after the insertion point move up one, e.g. caret 3 and insertion at 2 give 4;
    // -1 stays.
    auto shift = [Index](int& v) {
        if (v >= Index) ++v;
    };
    shift(FCurSel);
    shift(FCaret);
    shift(FAnchor);
    if (FStyle == TListBoxStyle::lbOwnerDrawVariable) {
        TComponentRef<TCustomListBox> alive(this);
        int h = FItemHeight;
        MeasureItem(Index, h);
        // OnMeasureItem may free the box or remove items, so both are checked before the height is
        // stored.
        if (!alive) return Index;
        if (Index < Count()) FList[size_t(Index)].Height = std::clamp(h, 1, kMaxListItemHeight);
    }
    // During an update, scrolling and repainting wait for the update's end.
    if (!FUpdating) {
        UpdateScroll();
        Invalidate();
    }
    return Index;
}

void TCustomListBox::SelectOnly(int Index) {
    for (auto& it : FList)
        it.Sel = false;
    // An index of -1 only clears the selection.
    if (Index >= 0 && Index < Count()) FList[size_t(Index)].Sel = true;
}

void TCustomListBox::SelectRange(int From, int To, bool Value) {
    if (From > To) std::swap(From, To);
    From = std::max(From, 0);
    // The range is ordered and clamped to the list, so out-of-range ends are allowed.
    To = std::min(To, Count() - 1);
    for (int i = From; i <= To; ++i)
        FList[size_t(i)].Sel = Value;
}

void TCustomListBox::NotifyClick() {
    Click();
}

void TCustomListBox::MoveCaret(int Index, TShiftState Shift, bool FromKey) {
    if (Index < 0 || Index >= Count()) return;
    bool shift = Shift.Contains(TShiftStateFlag::ssShift);
    bool ctrl = Shift.Contains(TShiftStateFlag::ssCtrl);
    bool notify = true;
    // With single selection a key that lands on the current item does not notify; a click always
    // does.
    if (!IsMulti()) {
        notify = !FromKey || Index != FCurSel;
        FCurSel = Index;
        FAnchor = Index;
    } else if (!IsExtended()) {
        // Simple multiple selection: a click toggles; keys only move the focus.
        if (FromKey) {
            notify = false;
        } else {
            FList[size_t(Index)].Sel = !FList[size_t(Index)].Sel;
            FAnchor = Index;
        }
    } else if (shift) {
        // A missing anchor is taken from the caret, or from the item itself.
        if (FAnchor < 0 || FAnchor >= Count()) FAnchor = FCaret >= 0 ? FCaret : Index;
        // Shift alone replaces the selection with the anchor range; with Ctrl the range is added.
        if (!ctrl) SelectOnly(-1);
        SelectRange(FAnchor, Index, true);
    } else if (ctrl) {
        if (FromKey) {
            notify = false;
        } else {
            FList[size_t(Index)].Sel = !FList[size_t(Index)].Sel;
            FAnchor = Index;
        }
    } else {
        // A plain move selects only the item.
        SelectOnly(Index);
        FAnchor = Index;
    }
    FCaret = Index;
    MakeVisible(Index);
    Invalidate();
    // A click is announced when the button comes up, as the selection may still follow a drag.
    if (notify && !FromKey)
        FClickOnUp = true;
    else if (notify)
        NotifyClick();
}

void TCustomListBox::HandleKey(WORD Key) {
    int n = Count();
    if (n == 0) return;
    TShiftState shift;
    // GetKeyState is negative while the key is down.
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(TShiftStateFlag::ssShift);
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(TShiftStateFlag::ssCtrl);
    // Keys move from the caret with multiple selection and from the current item otherwise.
    int cur = IsMulti() ? FCaret : FCurSel;
    int rows = VisibleRows();
    bool columns = FColumns > 0;
    int target;
    switch (Key) {
    case VK_SPACE:
        // Space works only with multiple selection.
        if (!IsMulti()) return;
        if (cur < 0) cur = 0;
        if (!IsExtended()) {
            FCaret = cur;
            FList[size_t(cur)].Sel = !FList[size_t(cur)].Sel;
            Invalidate();
            NotifyClick();
            return;
        }
        // In extended mode Space acts as a click on the caret item, with the held modifiers.
        MoveCaret(cur, shift, false);
        return;
    case VK_UP:
        target = cur < 0 ? 0 : cur - 1;
        break;
    case VK_DOWN:
        target = cur < 0 ? 0 : cur + 1;
        break;
    case VK_LEFT:
        // In columns left and right move one whole column, which is rows items.
        target = cur < 0 ? 0 : cur - (columns ? rows : 1);
        break;
    case VK_RIGHT:
        target = cur < 0 ? 0 : cur + (columns ? rows : 1);
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = n - 1;
        break;
    case VK_PRIOR:
        if (columns)
            target = cur - rows * std::max(1, ClientWidth() / ColumnWidth());
        else
            target = cur != FTopIndex ? FTopIndex : cur - std::max(1, rows - 1);
        break;
    case VK_NEXT: {
        if (columns) {
            target = cur + rows * std::max(1, ClientWidth() / ColumnWidth());
            break;
        }
        int lastShown = std::min(n - 1, FTopIndex + rows - 1);
        // The first Page Down goes to the last item shown; from there it moves on a page less one,
        // e.g. 6 rows, top 10: 12 goes to 15, then 15 to 20.
        target = cur != lastShown ? lastShown : cur + std::max(1, rows - 1);
        break;
    }
    default:
        return;
    }
    // Every target is clamped to the list before the caret moves.
    target = std::clamp(target, 0, n - 1);
    MoveCaret(target, shift, true);
}

void TCustomListBox::HandleChar(char32_t Ch) {
    int n = Count();
    // Control characters and DEL do not search.
    if (n == 0 || Ch < 0x20 || Ch == 0x7F) return;
    if (Ch == U' ' && IsMulti()) return; // Space toggles or selects there (key down)
    uint64_t now = GetTickCount64();
    // Characters typed within kListBoxSearchDelay extend the search text; a longer pause starts it
    // anew.
    if (now - FLastSearch >= kListBoxSearchDelay) FSearch.clear();
    FLastSearch = now;
    AppendUtf8(FSearch, Ch);
    // The same character again goes on to the next item it begins; a longer prefix may stay on
    // the current item.
    std::string first;
    AppendUtf8(first, Ch);
    bool repeated = true;
    // Checks whether the search text is only the same character repeated.
    for (size_t i = 0; i < FSearch.size(); i += first.size())
        if (FSearch.compare(i, first.size(), first) != 0) repeated = false;
    std::string prefix = repeated ? first : FSearch;
    int cur = IsMulti() ? FCaret : FCurSel;
    // The search begins after start and wraps. Starting at the caret moves on to the next match;
    // starting one before it lets the current item match again. A start of -2 counts as -1 in the
    // handler.
    int start = repeated ? cur : cur - 1;
    LRESULT found = Perform(LB_FINDSTRING, WPARAM(start), LPARAM(&prefix));
    if (found == LB_ERR) return;
    // With simple multiple selection typing moves only the caret.
    if (IsMulti() && !IsExtended()) {
        FCaret = int(found);
        MakeVisible(FCaret);
        Invalidate();
        return;
    }
    MoveCaret(int(found), TShiftState{}, true);
}

void TCustomListBox::HandleScroll(bool Vertical, WORD Code) {
    bool columns = FColumns > 0;
    // Only the bar for the current layout scrolls: vertical without columns, horizontal with them.
    if (Vertical == columns) return;
    // In columns a line is a whole column and a page is every column shown.
    int unit = columns ? RowsPerColumn() : 1;
    int page = columns ? std::max(1, ClientWidth() / ColumnWidth()) * unit : VisibleRows();
    switch (Code) {
    case SB_LINEUP:
        SetTop(FTopIndex - unit);
        break;
    case SB_LINEDOWN:
        SetTop(FTopIndex + unit);
        break;
    case SB_PAGEUP:
        SetTop(FTopIndex - page);
        break;
    case SB_PAGEDOWN:
        SetTop(FTopIndex + page);
        break;
    case SB_TOP:
        SetTop(0);
        break;
    case SB_BOTTOM:
        SetTop(MaxTopIndex());
        break;
    default:
        break;
    }
}

void TCustomListBox::TrackMouse(int X, int Y) {
    int n = Count();
    // With simple multiple selection dragging selects nothing.
    if (n == 0 || (IsMulti() && !IsExtended())) return;
    TRect client = ClientRect();
    int idx;
    // Beyond an edge the list scrolls one item (or column) towards the pointer.
    if (FColumns <= 0 && Y < 0) {
        SetTop(FTopIndex - 1);
        idx = FTopIndex;
    } else if (FColumns <= 0 && Y >= client.Bottom) {
        SetTop(FTopIndex + 1);
        idx = std::min(n - 1, FTopIndex + VisibleRows() - 1);
    } else {
        // The pointer is clamped into the client area, so a drag beside the list still selects the
        // nearest item.
        TPoint p{std::clamp(X, 0, std::max(0, client.Right - 1)),
                 std::clamp(Y, 0, std::max(0, client.Bottom - 1))};
        idx = ItemAtPos(p, false);
        // Empty space below the last item maps to the last item.
        if (idx >= n) idx = n - 1;
    }
    // Nothing is done until the pointer reaches another item.
    if (idx < 0 || idx == FCaret) return;
    if (!IsMulti()) {
        FCurSel = FCaret = FAnchor = idx;
    } else {
        // Without Ctrl held at the press, the drag keeps only the range from anchor to pointer;
        // with Ctrl it adds to the other selected items.
        if (!FTrackCtrl) SelectOnly(-1);
        SelectRange(FAnchor < 0 ? idx : FAnchor, idx, true);
        FCaret = idx;
    }
    MakeVisible(idx);
    Invalidate();
    // The click is announced when the button comes up.
    FClickOnUp = true;
}

void TCustomListBox::Dispatch(TMessage& Message) {
    TComponentRef<TCustomListBox> alive(this);
    switch (Message.Msg) {
    case WM_SIZE:
        TCustomControl::Dispatch(Message);
        if (!alive) return;
        // A WM_SIZE caused by UpdateScroll's own bar change is settled there and is not handled
        // again.
        if (!FInScrollUpdate) {
            SetTop(FTopIndex); // what fits changed: held within the new limits
            UpdateScroll();
        }
        Invalidate();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // Focus and enabled state change the drawing, so the items are repainted.
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(Message);
        if (alive) Invalidate();
        return;
    default:
        break;
    }
    TCustomControl::Dispatch(Message);
}

void TCustomListBox::DefaultHandler(TMessage& Message) {
    TComponentRef<TCustomListBox> alive(this);
    const int n = Count();
    auto valid = [n](WPARAM i) { return int(i) >= 0 && int(i) < n; };
    switch (Message.Msg) {
    case LB_ADDSTRING:
        // LParam points to a std::string.
        Message.Result = InsertItem(n, *reinterpret_cast<const std::string*>(Message.LParam));
        return;
    case LB_INSERTSTRING: {
        int i = int(Message.WParam);
        // An index above the count fails; a negative one appends.
        if (i > n) {
            Message.Result = LB_ERR;
            return;
        }
        Message.Result =
            InsertItem(i < 0 ? n : i, *reinterpret_cast<const std::string*>(Message.LParam));
        return;
    }
    case LB_DELETESTRING: {
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        int i = int(Message.WParam);
        FList.erase(FList.begin() + i);
        // Indexes after the removed item move down. If the current item was removed, it becomes
        // -1; caret and anchor stay, clamped to the new end, e.g. 5 items with caret 4, removing 4
        // leaves caret 3.
        auto fix = [i, this](int& v, bool keep) {
            if (v > i)
                --v;
            else if (v == i)
                v = keep ? std::min(v, Count() - 1) : -1;
        };
        fix(FCurSel, false);
        fix(FCaret, true);
        fix(FAnchor, true);
        // The top index is held within the limits of the shorter list.
        SetTop(FTopIndex);
        if (!FUpdating) {
            UpdateScroll();
            Invalidate();
        }
        // Answers with the number of items left.
        Message.Result = Count();
        return;
    }
    case LB_RESETCONTENT:
        FList.clear();
        FCurSel = FCaret = FAnchor = -1;
        FTopIndex = 0;
        if (!FUpdating) {
            UpdateScroll();
            Invalidate();
        }
        Message.Result = 0;
        return;
    case LB_GETCOUNT:
        Message.Result = n;
        return;
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        if (Message.Msg == LB_GETTEXT && Message.LParam)
            *reinterpret_cast<std::string*>(Message.LParam) = FList[Message.WParam].Text;
        Message.Result = LRESULT(FList[Message.WParam].Text.size());
        return;
    case LB_GETITEMDATA:
        Message.Result = valid(Message.WParam) ? LRESULT(FList[Message.WParam].Data) : LB_ERR;
        return;
    case LB_SETITEMDATA:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        FList[Message.WParam].Data = reinterpret_cast<TObject*>(Message.LParam);
        Message.Result = 0;
        return;
    case LB_GETCURSEL:
        // With multiple selection the caret is answered.
        Message.Result = IsMulti() ? FCaret : FCurSel;
        return;
    case LB_SETCURSEL:
        if (IsMulti()) {
            Message.Result = LB_ERR;
            return;
        }
        // An invalid index such as -1 clears the selection but still answers LB_ERR.
        if (!valid(Message.WParam)) {
            FCurSel = -1;
            Invalidate();
            Message.Result = LB_ERR;
            return;
        }
        // Current item, caret and anchor move together, and the item is scrolled into view.
        FCurSel = FCaret = FAnchor = int(Message.WParam);
        MakeVisible(FCurSel);
        Invalidate();
        Message.Result = FCurSel;
        return;
    case LB_GETSEL:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        // The multiple-selection flag, or 1 only for the current item.
        Message.Result = IsMulti()                        ? FList[Message.WParam].Sel
                         : int(Message.WParam) == FCurSel ? 1
                                                          : 0;
        return;
    case LB_SETSEL:
        // LParam must be -1 or a valid index.
        if (!IsMulti() || (int(Message.LParam) != -1 && !valid(WPARAM(Message.LParam)))) {
            Message.Result = LB_ERR;
            return;
        }
        if (int(Message.LParam) == -1)
            SelectRange(0, n - 1, Message.WParam != 0);
        else
            FList[size_t(Message.LParam)].Sel = Message.WParam != 0;
        Invalidate();
        Message.Result = 0;
        return;
    case LB_SELITEMRANGE:
        if (!IsMulti()) {
            Message.Result = LB_ERR;
            return;
        }
        // LParam holds the first and last index in its low and high 16 bits; SelectRange orders
        // and clamps them.
        SelectRange(LOWORD(uintptr_t(Message.LParam)), HIWORD(uintptr_t(Message.LParam)),
                    Message.WParam != 0);
        Invalidate();
        Message.Result = 0;
        return;
    case LB_GETSELCOUNT:
        if (!IsMulti()) {
            Message.Result = LB_ERR;
            return;
        }
        Message.Result =
            std::count_if(FList.begin(), FList.end(), [](const TItem& i) { return i.Sel; });
        return;
    case LB_GETCARETINDEX:
        Message.Result = FCaret;
        return;
    case LB_SETCARETINDEX:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        FCaret = int(Message.WParam);
        MakeVisible(FCaret);
        Invalidate();
        Message.Result = 0;
        return;
    case LB_GETANCHORINDEX:
        Message.Result = FAnchor;
        return;
    case LB_SETANCHORINDEX:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        FAnchor = int(Message.WParam);
        Message.Result = 0;
        return;
    case LB_GETTOPINDEX:
        Message.Result = FTopIndex;
        return;
    case LB_SETTOPINDEX:
        // An empty list accepts any index, which SetTop clamps to 0.
        if (n > 0 && !valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        SetTop(int(Message.WParam));
        Message.Result = 0;
        return;
    case LB_GETITEMHEIGHT:
        // With fixed heights every index answers ItemHeight.
        Message.Result = FStyle == TListBoxStyle::lbOwnerDrawVariable && valid(Message.WParam)
                             ? FList[Message.WParam].Height
                             : FItemHeight;
        return;
    case LB_SETITEMHEIGHT: {
        int h = int(Message.LParam);
        if (h < 1 || h > kMaxListItemHeight) {
            Message.Result = LB_ERR;
            return;
        }
        // With variable heights one item's height changes; otherwise the height of all items.
        if (FStyle == TListBoxStyle::lbOwnerDrawVariable) {
            if (!valid(Message.WParam)) {
                Message.Result = LB_ERR;
                return;
            }
            FList[Message.WParam].Height = h;
            SetTop(FTopIndex);
            UpdateScroll();
            Invalidate();
        } else {
            SetItemHeight(h);
        }
        Message.Result = 0;
        return;
    }
    case LB_GETITEMRECT: {
        if (!valid(Message.WParam) || !Message.LParam) {
            Message.Result = LB_ERR;
            return;
        }
        int i = int(Message.WParam);
        TRect r;
        if (FColumns > 0) {
            int rows = RowsPerColumn(), cw = ColumnWidth();
            int k = i - FTopIndex;
            // Positions are relative to the top. Floor division puts items before the top into
            // negative columns, e.g. 6 rows, top 12, item 5: k -7 gives column -2, row 5.
            int col = FloorDiv(k, rows), row = k - col * rows;
            // Clamping to half the int range leaves room to add a column width or item height
            // without overflow.
            int x = int(std::clamp<int64_t>(int64_t(col) * cw, INT32_MIN / 2, INT32_MAX / 2));
            r = gfx::Rect(x, row * FItemHeight, x + cw, (row + 1) * FItemHeight);
        } else if (FStyle != TListBoxStyle::lbOwnerDrawVariable) {
            // Far from the top an item's place lies beyond the coordinates: held at their end.
            int64_t y64 = int64_t(i - FTopIndex) * FItemHeight;
            int y = int(std::clamp<int64_t>(y64, INT32_MIN / 2, INT32_MAX / 2));
            r = gfx::Rect(0, y, ClientWidth(), y + FItemHeight);
        } else {
            int64_t y64 = 0;
            // Adds the heights between the top and the item; items above the top get negative
            // positions.
            if (i >= FTopIndex)
                for (int k = FTopIndex; k < i; ++k)
                    y64 += ItemHeightOf(k);
            else
                for (int k = i; k < FTopIndex; ++k)
                    y64 -= ItemHeightOf(k);
            int y = int(std::clamp<int64_t>(y64, INT32_MIN / 2, INT32_MAX / 2));
            r = gfx::Rect(0, y, ClientWidth(), y + ItemHeightOf(i));
        }
        *reinterpret_cast<TRect*>(Message.LParam) = r;
        Message.Result = 1;
        return;
    }
    case LB_ITEMFROMPOINT: {
        TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        int i = ItemAtPos(p, true);
        if (i >= 0) {
            Message.Result = MAKELPARAM(i, 0);
        } else {
            // The nearest item, flagged as outside.
            int near = n == 0 ? 0 : std::clamp(FTopIndex + FloorDiv(p.Y, FItemHeight), 0, n - 1);
            // The high word 1 marks a point outside every item. The guess uses the fixed row
            // height and floor division, e.g. top 10, y -5, height 16 gives 9.
            Message.Result = MAKELPARAM(near, 1);
        }
        return;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        Message.Result = LB_ERR;
        if (n == 0 || !Message.LParam) return;
        // The key is lowered as the items are compared, and a null LParam fails.
        std::string key = LowerAscii(*reinterpret_cast<const std::string*>(Message.LParam));
        int start = int(Message.WParam);
        // An invalid start counts as -1. The search runs from start + 1 and wraps, ending on start
        // itself, e.g. 5 items from 3 check 4, 0, 1, 2, 3.
        if (start < -1 || start >= n) start = -1;
        for (int k = 1; k <= n; ++k) {
            int i = (start + k) % n;
            const std::string& s = FList[size_t(i)].Text;
            bool hit =
                Message.Msg == LB_FINDSTRING ? StartsWithNoCase(s, key) : LowerAscii(s) == key;
            if (hit) {
                Message.Result = i;
                return;
            }
        }
        return;
    }
    case WM_GETDLGCODE:
        // Arrow keys and characters go to the box, not to dialog navigation.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Taking the focus can run handlers that free the box.
        if (!Focused() && CanFocus()) {
            SetFocus();
            if (!alive) return;
        }
        TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        TShiftState shift;
        if (Message.WParam & MK_SHIFT) shift.Include(TShiftStateFlag::ssShift);
        if (Message.WParam & MK_CONTROL) shift.Include(TShiftStateFlag::ssCtrl);
        // Tracking starts with the press; whether Ctrl was held is kept for the drag.
        FTracking = true;
        FClickOnUp = false;
        FTrackCtrl = shift.Contains(TShiftStateFlag::ssCtrl);
        int i = ItemAtPos(p, true);
        if (i >= 0) MoveCaret(i, shift, false);
        // A double click counts only on an item.
        if (alive && Message.Msg == WM_LBUTTONDBLCLK && i >= 0) DblClick();
        return;
    }
    case WM_MOUSEMOVE:
        // Only drags with the left button held change the selection.
        if (FTracking && (Message.WParam & MK_LBUTTON))
            TrackMouse(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        return;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: {
        // Release, cancel mode and loss of capture all end tracking. Click fires only if the
        // selection changed since the press.
        bool click = FTracking && FClickOnUp;
        FTracking = false;
        FClickOnUp = false;
        if (click) {
            NotifyClick();
            if (!alive) return;
        }
        // The base class still handles these messages.
        TCustomControl::DefaultHandler(Message);
        return;
    }
    case WM_KEYDOWN:
        HandleKey(WORD(Message.WParam));
        return;
    case WM_CHAR:
        HandleChar(char32_t(Message.WParam));
        return;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        WORD code = LOWORD(Message.WParam);
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
            // The message carries 16 bits of the position; the bar's own drag knows all of it.
            int pos = HIWORD(Message.WParam);
            SCROLLINFO si;
            si.fMask = SIF_TRACKPOS;
            bool vertical = Message.Msg == WM_VSCROLL;
            // The full track position is used only when its low 16 bits match the message, so a
            // stale value is ignored.
            if (HandleAllocated() && GetScrollInfo(Handle(), vertical ? SB_VERT : SB_HORZ, &si) &&
                (si.nTrackPos & 0xFFFF) == pos)
                pos = si.nTrackPos;
            // In columns the position counts columns and is turned into an item index.
            if (vertical == (FColumns <= 0)) SetTop(FColumns > 0 ? pos * RowsPerColumn() : pos);
        } else {
            HandleScroll(Message.Msg == WM_VSCROLL, code);
        }
        Message.Result = 0;
        return;
    }
    case WM_MOUSEWHEEL: {
        int delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
        // One notch of 120 gives 3 lines; turning the wheel away from the user gives a positive
        // delta and scrolls towards the top. In columns each message moves one column.
        int lines = delta * 3 / WHEEL_DELTA;
        if (FColumns > 0)
            SetTop(FTopIndex - (delta > 0 ? 1 : -1) * RowsPerColumn());
        else
            SetTop(FTopIndex - lines);
        Message.Result = 0;
        return;
    }
    default:
        break;
    }
    TCustomControl::DefaultHandler(Message);
}

// Adds only a constructor to the list box.
TListBox::TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

} // namespace vcl
