/*
 * Builds a skinned list box in two layers: TKvListBox, an owner-drawn native list with no frame or
 * native scroll bars, and TVaDiroCustomListBox, a bordered panel that owns it, places it inside
 * its frame and adds its own skinned scroll bar when the rows overflow. The inner list passes
 * paint, input, focus and click callbacks to the panel through its SkinListBox pointer, which the
 * panel clears in its destructor. The panel fires its public events and draws each item through an
 * item-sized offscreen bitmap. After any call that can run outside code, a TComponentRef liveness
 * check guards every further touch of the object.
 */
#include "composite/uVaDiroBoxCtrls.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace vadiro {

using namespace win;
using vcl::TComponentRef;
using vcl::TMessage;
using vcl::TOwnerDrawStateFlag;

namespace {

// The published properties, registered once for component streaming. Items come before
// ItemIndex so that a stored index finds its item.
void RegisterBoxCtrlsClasses() {
    // The border panel it builds on, with the skinned control bases.
    RegisterVaDiroPanelClasses();
    // The function-local static runs the registration on the first call only; later calls, made by
    // every constructor, do nothing more.
    static const bool done = [] {
        using B = TVaDiroCustomListBox;
        vcl::RegisterClass<TVaDiroCustomListBox, TVaDiroBorderPanel>("TVaDiroCustomListBox");
        // The published properties hang on TVaDiroListBox but use the accessors of its base B;
        // TVaDiroCustomListBox itself gets only a class entry.
        vcl::RegisterClass<TVaDiroListBox, TVaDiroCustomListBox>("TVaDiroListBox")
            .Integer("Columns", &B::Columns, &B::SetColumns)
            .Default(0)
            .Integer("RowCount", &B::RowCount, &B::SetRowCount)
            .Default(0)
            .Enumeration<TAlignment>("Alignment", &B::Alignment, &B::SetAlignment,
                                     {"taLeftJustify", "taRightJustify", "taCenter"})
            .Default(TAlignment::taLeftJustify)
            .Integer("DefaultItemHeight", &B::DefaultItemHeight, &B::SetDefaultItemHeight)
            .Default(20)
            .Boolean("MultiSelect", &B::MultiSelect, &B::SetMultiSelect)
            .Default(false)
            .Object<vcl::TStrings>("Items", [](B& b) -> vcl::TStrings* { return b.Items(); })
            .Integer("ItemIndex", &B::ItemIndex, &B::SetItemIndex)
            .Default(-1)
            .Object<vcl::TFont>("ListBoxFont", [](B& b) -> vcl::TFont* { return b.ListBoxFont(); })
            .Integer("ListBoxTabOrder", &B::ListBoxTabOrder, &B::SetListBoxTabOrder)
            .Default(0)
            .Boolean("ListBoxTabStop", &B::ListBoxTabStop, &B::SetListBoxTabStop)
            .Default(true)
            .Enumeration<vcl::TDragMode>("ListBoxDragMode", &B::ListBoxDragMode,
                                         &B::SetListBoxDragMode, {"dmManual", "dmAutomatic"})
            .Default(vcl::TDragMode::dmManual)
            .Enumeration<vcl::TDragKind>("ListBoxDragKind", &B::ListBoxDragKind,
                                         &B::SetListBoxDragKind, {"dkDrag", "dkDock"})
            .Default(vcl::TDragKind::dkDrag)
            .Integer("ListBoxDragCursor", &B::ListBoxDragCursor, &B::SetListBoxDragCursor)
            .Default(vcl::crDrag)
            .Component<vcl::TPopupMenu>("ListBoxPopupMenu", &B::ListBoxPopupMenu,
                                        &B::SetListBoxPopupMenu);
        return true;
    }();
    (void)done;
}

} // namespace

// Public entry to the once-only registration; calling it again has no further effect.
void RegisterVaDiroBoxCtrlsClasses() {
    RegisterBoxCtrlsClasses();
}

// Draws S once, clipped to R, starting 2 pixels in from R.Left plus HorOffset and centred
// vertically; an empty string draws nothing. For R.Top 0, height 20 and text height 13: y = 0 + 10
// - 6 = 4.
void KVDrawText3(vcl::TCanvas& Canvas, const std::string& S, const TRect& R, int HorOffset) {
    if (S.empty()) return;
    int x = R.Left + HorOffset + 2;
    int y = R.Top + R.Height() / 2 - Canvas.TextHeight(S) / 2;
    // An odd font height moves the text up one pixel, e.g. height -11 turns y = 4 into 3.
    if (std::abs(Canvas.Font()->Height()) % 2 == 1) --y;
    Canvas.TextRect(R, x, y, S);
}

// --- TKvListBox ---------------------------------------------------------------------------

TKvListBox::TKvListBox(vcl::TComponent* AOwner) : vcl::TListBox(AOwner) {
    // Owner-drawn fixed style sends every item through DrawItem; the control style set next
    // replaces the inherited one as a whole.
    SetStyle(vcl::TListBoxStyle::lbOwnerDrawFixed);
    FControlStyle =
        vcl::TControlStyle{vcl::TControlStyleFlag::csCaptureMouse, vcl::TControlStyleFlag::csOpaque,
                           vcl::TControlStyleFlag::csDoubleClicks};
}

// The skin sees each message first; native handling is skipped when it clears Pass or when the
// list was destroyed meanwhile.
void TKvListBox::WndProc(TMessage& Message) {
    if (SkinListBox) {
        TComponentRef<TKvListBox> alive(this);
        bool pass = true;
        SkinListBox->ListBoxWProc(Message, pass);
        if (!pass || !alive) return;
    }
    vcl::TListBox::WndProc(Message);
}

// Double-buffered paint: background and items go into a bitmap one pixel larger than the client
// area, which is then copied to the window in one blit.
void TKvListBox::PaintBuffered() {
    TComponentRef<TKvListBox> alive(this);
    // The skinned bar follows what the list shows before it is shown.
    if (SkinListBox) SkinListBox->UpDateScrollBar();
    if (!alive || !HandleAllocated()) return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    if (!dc) return;
    TRect client = ClientRect();
    gfx::TBitmap32 bmp(client.Width() + 1, client.Height() + 1);
    HDC mem = CreateBitmapDC(&bmp);
    // While FStopDraw is set, WM_ERASEBKGND fills the memory DC with clWindow instead of doing
    // nothing.
    FStopDraw = true;
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0);
    // A nonzero WParam sends this WM_PAINT through Dispatch to the base paint, drawing the items
    // into the memory DC.
    if (alive) Perform(WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
    if (alive) FStopDraw = false;
    if (alive) BitBlt(dc, 0, 0, client.Width(), client.Height(), mem, 0, 0, SRCCOPY);
    // The memory DC is local, so it is deleted even when the list died during painting; only
    // EndPaint and the blit need the object.
    DeleteDC(mem);
    if (alive) EndPaint(Handle(), &ps);
}

void TKvListBox::Dispatch(TMessage& Message) {
    TComponentRef<TKvListBox> alive(this);
    switch (Message.Msg) {
    case WM_NCCALCSIZE: // no frame and no native scroll bars: the window is all client
        Message.Result = 0;
        return;
    // With no non-client area every point counts as client, so presses on the edge still reach the
    // list.
    case WM_NCHITTEST:
        Message.Result = HTCLIENT;
        return;
    case WM_NCPAINT:
        Message.Result = 0;
        return;
    case WM_ERASEBKGND:
        if (FStopDraw && Message.WParam) {
            vcl::TCanvas c(reinterpret_cast<HDC>(Message.WParam));
            c.Brush()->SetColor(gfx::clWindow);
            c.FillRect(ClientRect());
        }
        // Outside the buffered paint the whole window is painted at once: nothing to erase.
        Message.Result = 1;
        return;
    case WM_PAINT:
        // WParam 0 is the system's paint request and is buffered; a nonzero WParam is
        // PaintBuffered's own call and goes to the base.
        if (Message.WParam == 0) {
            PaintBuffered();
            return;
        }
        break;
    case WM_MOUSEWHEEL:
        // The wheel is taken over only when a skinned bar exists: one line per wheel message
        // whatever the delta (240 still moves one line), sideways when the list has columns.
        if (SkinListBox && SkinListBox->ScrollBar()) {
            int delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
            Perform(Columns() > 0 ? WM_HSCROLL : WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN,
                    0);
            if (alive && SkinListBox) SkinListBox->UpDateScrollBar();
            Message.Result = 0;
            return;
        }
        break;
    // Messages that change the item count re-evaluate the skinned bar after the base has applied
    // them.
    case vcl::LB_ADDSTRING:
    case vcl::LB_INSERTSTRING:
    case vcl::LB_DELETESTRING:
    case vcl::LB_RESETCONTENT:
        vcl::TListBox::Dispatch(Message);
        if (alive && SkinListBox) SkinListBox->UpDateScrollBar();
        return;
    case vcl::CM_FONTCHANGED:
        vcl::TListBox::Dispatch(Message);
        // The list's font colour becomes the normal item text colour that DrawDefaultItem uses.
        if (alive) FItemNormalFontColor = Font()->Color();
        return;
    case WM_SIZE:
        vcl::TListBox::Dispatch(Message);
        if (!alive) return;
        // Text shifted left keeps its right end where it was when the list narrows or widens.
        if (FLastWidth >= 0 && FHorizontalExtentValue > 0 && Width() != FLastWidth) {
            // Narrowing 200 to 150 with an extent of 30 gives 30 + 200 - 150 = 80; widening 150 to
            // 250 then gives 80 - 100, held at 0.
            FHorizontalExtentValue = std::max(0, FHorizontalExtentValue + FLastWidth - Width());
            Invalidate();
        }
        FLastWidth = Width();
        return;
    default:
        break;
    }
    vcl::TListBox::Dispatch(Message);
}

// With a skin, the State passed in is ignored and recomputed by ItemDrawState.
void TKvListBox::DrawItem(int Index, TRect Rect, vcl::TOwnerDrawState State) {
    if (!SkinListBox) {
        vcl::TListBox::DrawItem(Index, Rect, State);
        return;
    }
    SkinListBox->DrawDefaultItem(*Canvas(), Index, SkinListBox->ItemDrawState(Index), Rect);
}

void TKvListBox::CreateWnd() {
    vcl::TListBox::CreateWnd();
    // Sets the width baseline the WM_SIZE shift compares against.
    FLastWidth = Width();
    if (SkinListBox) SkinListBox->ListBoxCreateWnd();
}

// Like the handlers below, the skin is told first and the base, which fires the list's own event,
// runs only if the list still exists.
void TKvListBox::Click() {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxClick();
    if (alive) vcl::TListBox::Click();
}

void TKvListBox::DblClick() {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxDblClick();
    if (alive) vcl::TListBox::DblClick();
}

void TKvListBox::KeyDown(WORD& Key, vcl::TShiftState Shift) {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxKeyDown(Key, Shift);
    if (alive) vcl::TListBox::KeyDown(Key, Shift);
}

void TKvListBox::KeyUp(WORD& Key, vcl::TShiftState Shift) {
    // The skinned list box's key-up handling is never called from here.
    vcl::TListBox::KeyUp(Key, Shift);
}

void TKvListBox::KeyPress(char32_t& Key) {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxKeyPress(Key);
    if (alive) vcl::TListBox::KeyPress(Key);
}

void TKvListBox::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxMouseDown(Button, Shift, X, Y);
    if (alive) vcl::TListBox::MouseDown(Button, Shift, X, Y);
}

void TKvListBox::MouseMove(vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxMouseMove(Shift, X, Y);
    if (alive) vcl::TListBox::MouseMove(Shift, X, Y);
}

void TKvListBox::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxMouseUp(Button, Shift, X, Y);
    if (alive) vcl::TListBox::MouseUp(Button, Shift, X, Y);
}

void TKvListBox::MouseEnter() {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxMouseEnter();
    if (alive) vcl::TListBox::MouseEnter();
}

void TKvListBox::MouseLeave() {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxMouseLeave();
    if (alive) vcl::TListBox::MouseLeave();
}

void TKvListBox::DoEnter() {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxEnter();
    if (alive) vcl::TListBox::DoEnter();
}

void TKvListBox::DoExit() {
    TComponentRef<TKvListBox> alive(this);
    if (SkinListBox) SkinListBox->ListBoxExit();
    if (alive) vcl::TListBox::DoExit();
}

// --- TVaDiroCustomListBox -----------------------------------------------------------------

TVaDiroCustomListBox::TVaDiroCustomListBox(vcl::TComponent* AOwner) : TVaDiroBorderPanel(AOwner) {
    // Registering here makes the classes known before any form streams this control.
    RegisterBoxCtrlsClasses();
    Font()->SetName("Tahoma");
    Font()->SetColor(gfx::clWindowText);
    Font()->SetStyle({});
    SetColor(gfx::clWhite);
    SetBounds(Left(), Top(), 120, 120);
    SetAlpha(255);
    SetTransparent(false);
    // The inner list is owned and parented by the panel and linked back through SkinListBox; the
    // destructor deletes it explicitly.
    FListBox = new TKvListBox(this);
    FListBox->SkinListBox = this;
    FListBox->SetItemHeight(FDefaultItemHeight);
    FListBox->SetParent(this);
    FListBox->SetVisible(true);
    // Drag events are re-raised on the panel while the inner list stays the sender S.
    FListBox->OnDragDrop = [this](vcl::TObject* S, vcl::TObject* Source, int X, int Y) {
        vcl::FireEvent(this, OnListBoxDragDrop, S, Source, X, Y);
    };
    FListBox->OnDragOver = [this](vcl::TObject* S, vcl::TObject* Source, int X, int Y,
                                  vcl::TDragState State, bool& Accept) {
        // Without an OnListBoxDragOver handler every drag is refused, so the list accepts drops
        // only when one is set.
        if (!OnListBoxDragOver) {
            Accept = false;
            return;
        }
        vcl::FireEvent(this, OnListBoxDragOver, S, Source, X, Y, State, Accept);
    };
    FListBox->OnStartDrag = [this](vcl::TObject* S, vcl::TDragObject*& DragObject) {
        vcl::FireEvent(this, OnListBoxStartDrag, S, DragObject);
    };
    FListBox->OnEndDrag = [this](vcl::TObject* S, vcl::TObject* Target, int X, int Y) {
        vcl::FireEvent(this, OnListBoxEndDrag, S, Target, X, Y);
    };
    // Lays the list out inside the frame; there is no bar yet.
    CalcRects();
}

TVaDiroCustomListBox::~TVaDiroCustomListBox() {
    // The inner list and the bar go first, while this object is still whole for their last
    // messages.
    if (FListBox) FListBox->SkinListBox = nullptr;
    delete FScrollBar;
    delete FListBox;
    FreeItemCanvas();
}

int TVaDiroCustomListBox::Columns() const {
    // FListBox may be null here once Notification has cleared it.
    return FListBox ? FListBox->Columns() : 0;
}

void TVaDiroCustomListBox::SetColumns(int Value) {
    if (!FListBox) return;
    FListBox->SetColumns(Value);
    UpDateScrollBar();
}

void TVaDiroCustomListBox::SetRowCount(int Value) {
    // FRowCount is kept even for 0; 0 leaves the height alone and turns off the fixed-rows
    // exception in UpDateScrollBar.
    FRowCount = Value;
    // Rows of the list plus the frame band and the list's one-pixel inset on both sides, so
    // that the last row shows whole.
    // A count no window could show is held at the tallest height a control takes.
    if (Value != 0 && FListBox) {
        // Ten rows of 20 with NCSize 2 give 200 + 2 * 3 = 206; 64-bit arithmetic keeps a huge
        // count from overflowing before the clamp.
        int64_t h = int64_t(Value) * FListBox->ItemHeight() + 2 * (int64_t(NCSize()) + 1);
        SetHeight(int(std::clamp<int64_t>(h, 0, kMaxListBoxHeight)));
    }
    UpDateScrollBar();
}

void TVaDiroCustomListBox::SetDefaultItemHeight(int Value) {
    // Stored so the value is also there when no list exists to take it.
    FDefaultItemHeight = Value;
    if (FListBox) FListBox->SetItemHeight(Value);
}

// Like the accessors that follow, this needs the inner list; only the column, row-count and
// item-height setters and the bar code check for it.
vcl::TStrings* TVaDiroCustomListBox::Items() const {
    return FListBox->Items();
}

void TVaDiroCustomListBox::SetItems(const vcl::TStrings* Value) {
    FListBox->SetItems(Value);
    UpDateScrollBar();
}

int TVaDiroCustomListBox::ItemIndex() const {
    return FListBox->ItemIndex();
}
void TVaDiroCustomListBox::SetItemIndex(int Value) {
    FListBox->SetItemIndex(Value);
}
bool TVaDiroCustomListBox::MultiSelect() const {
    return FListBox->MultiSelect();
}
void TVaDiroCustomListBox::SetMultiSelect(bool Value) {
    FListBox->SetMultiSelect(Value);
}
vcl::TFont* TVaDiroCustomListBox::ListBoxFont() const {
    return FListBox->Font();
}
void TVaDiroCustomListBox::SetListBoxFont(const vcl::TFont* Value) {
    FListBox->SetFont(Value);
}
int TVaDiroCustomListBox::ListBoxTabOrder() const {
    return FListBox->TabOrder();
}
void TVaDiroCustomListBox::SetListBoxTabOrder(int Value) {
    FListBox->SetTabOrder(Value);
}
bool TVaDiroCustomListBox::ListBoxTabStop() const {
    return FListBox->TabStop();
}
void TVaDiroCustomListBox::SetListBoxTabStop(bool Value) {
    FListBox->SetTabStop(Value);
}
vcl::TDragMode TVaDiroCustomListBox::ListBoxDragMode() const {
    return FListBox->DragMode();
}
void TVaDiroCustomListBox::SetListBoxDragMode(vcl::TDragMode Value) {
    FListBox->SetDragMode(Value);
}
vcl::TDragKind TVaDiroCustomListBox::ListBoxDragKind() const {
    return FListBox->DragKind();
}
void TVaDiroCustomListBox::SetListBoxDragKind(vcl::TDragKind Value) {
    FListBox->SetDragKind(Value);
}
vcl::TCursor TVaDiroCustomListBox::ListBoxDragCursor() const {
    return FListBox->DragCursor();
}
void TVaDiroCustomListBox::SetListBoxDragCursor(vcl::TCursor Value) {
    FListBox->SetDragCursor(Value);
}
vcl::TPopupMenu* TVaDiroCustomListBox::ListBoxPopupMenu() const {
    return FListBox->PopupMenu();
}
void TVaDiroCustomListBox::SetListBoxPopupMenu(vcl::TPopupMenu* Value) {
    FListBox->SetPopupMenu(Value);
}
int TVaDiroCustomListBox::SelCount() const {
    return FListBox->SelCount();
}
int TVaDiroCustomListBox::TopIndex() const {
    return FListBox->TopIndex();
}
void TVaDiroCustomListBox::SetTopIndex(int Value) {
    FListBox->SetTopIndex(Value);
}
bool TVaDiroCustomListBox::Selected(int Index) const {
    return FListBox->Selected(Index);
}
void TVaDiroCustomListBox::SetSelected(int Index, bool Value) {
    FListBox->SetSelected(Index, Value);
}
int TVaDiroCustomListBox::ItemAtPos(TPoint Pos, bool Existing) const {
    return FListBox->ItemAtPos(Pos, Existing);
}
TRect TVaDiroCustomListBox::ItemRect(int Item) const {
    return FListBox->ItemRect(Item);
}

void TVaDiroCustomListBox::Clear() {
    FListBox->Clear();
    UpDateScrollBar();
}

// An index outside the items gets an empty state. Single-select: only ItemIndex shows selected,
// plus focused when the list has focus; e.g. ItemIndex 2 on an unfocused list marks item 2
// selected only.
vcl::TOwnerDrawState TVaDiroCustomListBox::ItemDrawState(int Index) {
    vcl::TOwnerDrawState s;
    if (!FListBox || Index < 0 || Index >= FListBox->Count()) return s;
    int current = FListBox->ItemIndex();
    bool focused = FListBox->Focused();
    if (FListBox->MultiSelect()) {
        // With several selectable items ItemIndex is only the focused one: it shows selected
        // when it is.
        if (FListBox->Selected(Index)) s.Include(TOwnerDrawStateFlag::odSelected);
        if (Index == current && focused) s.Include(TOwnerDrawStateFlag::odFocused);
    } else if (Index == current) {
        s.Include(TOwnerDrawStateFlag::odSelected);
        if (focused) s.Include(TOwnerDrawStateFlag::odFocused);
    }
    return s;
}

void TVaDiroCustomListBox::DrawDefaultItem(vcl::TCanvas& Canvas, int Index,
                                           vcl::TOwnerDrawState State, const TRect& Rect) {
    // Nothing is drawn for an index outside the items or an empty rectangle.
    if (!FListBox || Index < 0 || Index >= FListBox->Count()) return;
    int w = Rect.Width(), h = Rect.Height();
    if (w <= 0 || h <= 0) return;
    TComponentRef<TVaDiroCustomListBox> alive(this);
    // One item-sized bitmap with its canvas serves every item of the same size: the canvas's
    // font is resolved again only when the font changes.
    if (!FItemCanvas || FItemBitmap->Width() != w || FItemBitmap->Height() != h) {
        FreeItemCanvas();
        FItemBitmap = std::make_unique<gfx::TBitmap32>(w, h);
        FItemDC = CreateBitmapDC(FItemBitmap.get());
        FItemCanvas = std::make_unique<vcl::TCanvas>(FItemDC);
    }
    vcl::TCanvas& c = *FItemCanvas;
    TRect r = gfx::Rect(0, 0, w, h);
    // A PopupListBox item is drawn one pixel narrower on the right.
    if (FListBox->PopupListBox()) r.Right -= 1;
    // The text font comes from the panel's Font on every item, while the colours come from the
    // inner list's item colours.
    c.Font()->SetName(Font()->Name());
    c.Font()->SetStyle(Font()->Style());
    c.Font()->SetSize(Font()->Size());
    c.Font()->SetCharset(Font()->Charset());
    bool sel = State.Contains(TOwnerDrawStateFlag::odSelected);
    c.Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    c.Brush()->SetColor(sel ? FListBox->ItemSelectedColor() : FListBox->ItemBackgroundColor());
    c.Font()->SetColor(sel ? FListBox->ItemSelectedFontColor() : FListBox->ItemNormalFontColor());
    c.FillRect(r);
    TRect r1 = r;
    r1.Left += 2;
    r1.Right -= 2;
    // The handler draws into the item canvas with r1, inset 2 pixels on each side; if it destroys
    // the panel or frees the canvas, the blit is skipped.
    if (OnDrawItem) {
        vcl::FireEvent(this, OnDrawItem, FListBox, c, Index, w, h, r1, State);
        if (!alive || !FItemCanvas) return;
    } else {
        c.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
        // A clear brush keeps the text from repainting the filled background; the negative extent
        // shifts text left as the list scrolls sideways.
        KVDrawText3(c, FListBox->Items()->Strings(Index), r1, -FListBox->HorizontalExtentValue());
    }
    BitBlt(Canvas.Handle(), Rect.Left, Rect.Top, w, h, FItemDC, 0, 0, SRCCOPY);
}

void TVaDiroCustomListBox::FreeItemCanvas() {
    // The canvas goes before the DC it draws on, the DC before the bitmap it uses.
    FItemCanvas.reset();
    if (FItemDC) DeleteDC(FItemDC);
    FItemDC = nullptr;
    FItemBitmap.reset();
}

void TVaDiroCustomListBox::CalcRects() {
    if (!FListBox) return;
    int N = NCSize(), W = Width(), H = Height();
    // The list sits one pixel inside the frame band: N 2 in a 120 x 120 panel gives (3, 3, 117,
    // 117).
    TRect list = gfx::Rect(N + 1, N + 1, W - N - 1, H - N - 1);
    if (FScrollBar && FScrollBar->Visible()) {
        int S = FScrollBar->GetRealSize();
        if (Columns() < 1) {
            // A vertical bar of width 17 there gets left 120 - 17 - 4 + 1 = 100, top 3, height
            // 114, and the list ends at x 100.
            FScrollBar->SetBounds(W - S - 2 * N + 1, N + 1, S, H - 2 * N - 2);
            list.Right = FScrollBar->Left();
        } else {
            FScrollBar->SetBounds(N + 1, H - S - 2 * N + 1, W - 2 * N - 2, S);
            list.Bottom = FScrollBar->Top();
        }
    }
    // During DPI scaling the list's bounds are left to the scaling itself.
    if (!FResizeing) FListBox->SetBoundsRect(list);
}

void TVaDiroCustomListBox::UpDateScrollBar() {
    if (!FListBox || !FListBox->HandleAllocated()) return;
    HWND h = FListBox->Handle();
    int count = FListBox->Count();
    // At least 1, so a zero item height cannot divide by zero below.
    int itemHeight = std::max(1, FListBox->ItemHeight());
    int mn = 0, mx = 0, pos = 0, page = 0;
    bool need = false;
    if (Columns() < 1) {
        // A list holding exactly RowCount items shows all rows, so no vertical bar is wanted.
        if (!(FRowCount > 0 && count == FRowCount)) {
            GetScrollRange(h, SB_VERT, &mn, &mx);
            pos = GetScrollPos(h, SB_VERT);
            // Whole visible rows: a list 100 high with items 20 high shows 5, so a sixth item
            // needs the bar when the native range is not empty.
            page = FListBox->Height() / itemHeight;
            need = mn < mx && mx >= pos && page < count;
        }
    } else {
        GetScrollRange(h, SB_HORZ, &mn, &mx);
        pos = GetScrollPos(h, SB_HORZ);
        page = Columns();
        // Height 100, item height 20 and 2 columns show 10 items; the eleventh asks for the bar.
        need = mn < mx && mx >= pos && mx >= page &&
               (FListBox->Height() / itemHeight) * Columns() < count;
    }
    if (need) {
        vcl::TScrollBarKind kind =
            Columns() < 1 ? vcl::TScrollBarKind::sbVertical : vcl::TScrollBarKind::sbHorizontal;
        // A bar of the other kind (the columns changed) is made again.
        if (FScrollBar && FScrollBar->Kind() != kind) HideScrollBar();
        if (!FScrollBar) ShowScrollBar();
        // FScrollBar is read again after each call that could let Notification clear it.
        if (!FScrollBar) return;
        // The skinned bar copies the native range and position, and pages by one page.
        FScrollBar->SetRange(mn, mx, pos, page);
        if (FScrollBar) FScrollBar->SetLargeChange(page);
        return;
    }
    // Hiding is a no-op when there is no bar.
    HideScrollBar();
}

void TVaDiroCustomListBox::ShowScrollBar() {
    auto* bar = new TVaDiroScrollBar(this);
    FScrollBar = bar;
    // Built hidden and configured first, then shown; CalcRects then narrows the list beside it.
    bar->SetVisible(false);
    bar->SetKind(Columns() <= 0 ? vcl::TScrollBarKind::sbVertical
                                : vcl::TScrollBarKind::sbHorizontal);
    bar->SetBounds(0, 0, Columns() <= 0 ? 20 : 100, Columns() <= 0 ? 100 : 20);
    bar->SetPageSize(0);
    bar->SetTransparent(false);
    bar->SetMin(0);
    bar->SetPosition(0);
    bar->SetColor(Color());
    bar->OnChange = [this](vcl::TObject* Sender) { SBChange(Sender); };
    bar->SetParent(this);
    bar->SetVisible(true);
    CalcRects();
    bar->Invalidate();
}

void TVaDiroCustomListBox::HideScrollBar() {
    if (!FScrollBar) return;
    TVaDiroScrollBar* bar = FScrollBar;
    // The field is cleared before deleting so notifications during deletion and the following
    // CalcRects see no bar, giving the list back the full width.
    FScrollBar = nullptr;
    delete bar;
    CalcRects();
}

void TVaDiroCustomListBox::SBChange(vcl::TObject*) {
    if (!FListBox || !FScrollBar) return;
    // The top item is set directly: a scroll message would carry only 16 bits of the position.
    int pos = FScrollBar->Position();
    // With columns the position counts columns: position 3 with 5 visible rows sets top index 15.
    FListBox->SetTopIndex(Columns() < 1 ? pos : pos * FListBox->VisibleRows());
}

void TVaDiroCustomListBox::ScaleControlsForDpi(int NewPPI) {
    // FResizeing keeps CalcRects from moving the inner list while the base scales the children.
    FResizeing = true;
    TVaDiroBorderPanel::ScaleControlsForDpi(NewPPI);
    FResizeing = false;
}

void TVaDiroCustomListBox::GetChildren(const std::function<void(vcl::TComponent*)>& Proc,
                                       vcl::TComponent* Root) {
    TVaDiroBorderPanel::GetChildren(
        [&](vcl::TComponent* C) {
            // The inner list and the bar are built in code, so only other children are passed on
            // as streamed children.
            if (C != FListBox && C != FScrollBar) Proc(C);
        },
        Root);
}

void TVaDiroCustomListBox::DrawBody(TBitmap32& Bitmap) {
    TVaDiroBorderPanel::DrawBody(Bitmap);
}

void TVaDiroCustomListBox::Dispatch(TMessage& Message) {
    TComponentRef<TVaDiroCustomListBox> alive(this);
    // A resize lays the children out again, re-evaluates the bar and repaints it, with a liveness
    // check after the base handler.
    if (Message.Msg == WM_SIZE) {
        TVaDiroBorderPanel::Dispatch(Message);
        if (!alive) return;
        CalcRects();
        UpDateScrollBar();
        if (alive && FScrollBar) FScrollBar->Invalidate();
        return;
    }
    TVaDiroBorderPanel::Dispatch(Message);
}

void TVaDiroCustomListBox::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TVaDiroBorderPanel::Notification(AComponent, Operation);
    if (Operation != vcl::TOperation::opRemove) return;
    // References to components freed elsewhere are dropped, so later calls find null instead of a
    // freed object.
    if (AComponent == FScrollBar) FScrollBar = nullptr;
    if (AComponent == FListBox) FListBox = nullptr;
}

void TVaDiroCustomListBox::ListBoxMouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                            int Y) {
    // The input events are fired with the panel, not the inner list, as sender.
    vcl::FireEvent(this, OnListBoxMouseDown, this, Button, Shift, X, Y);
}

void TVaDiroCustomListBox::ListBoxMouseMove(vcl::TShiftState Shift, int X, int Y) {
    vcl::FireEvent(this, OnListBoxMouseMove, this, Shift, X, Y);
}

void TVaDiroCustomListBox::ListBoxMouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                          int Y) {
    vcl::FireEvent(this, OnListBoxMouseUp, this, Button, Shift, X, Y);
}

void TVaDiroCustomListBox::ListBoxClick() {
    vcl::FireEvent(this, OnListBoxClick, this);
}

void TVaDiroCustomListBox::ListBoxDblClick() {
    vcl::FireEvent(this, OnListBoxDblClick, this);
}

void TVaDiroCustomListBox::ListBoxKeyDown(WORD& Key, vcl::TShiftState Shift) {
    vcl::FireEvent(this, OnListBoxKeyDown, this, Key, Shift);
}

void TVaDiroCustomListBox::ListBoxKeyUp(WORD& Key, vcl::TShiftState Shift) {
    vcl::FireEvent(this, OnListBoxKeyUp, this, Key, Shift);
}

void TVaDiroCustomListBox::ListBoxKeyPress(char32_t& Key) {
    vcl::FireEvent(this, OnListBoxKeyPress, this, Key);
}

void TVaDiroCustomListBox::ListBoxEnter() {
    // Focus changes call UpdateFrame with false first and hover changes with true; the second
    // argument is true on entering and false on leaving.
    UpdateFrame(false, true);
}
void TVaDiroCustomListBox::ListBoxExit() {
    UpdateFrame(false, false);
}
void TVaDiroCustomListBox::ListBoxMouseEnter() {
    UpdateFrame(true, true);
}
void TVaDiroCustomListBox::ListBoxMouseLeave() {
    UpdateFrame(true, false);
}
void TVaDiroCustomListBox::ListBoxCreateWnd() {}
// By default every message passes on to the native list.
void TVaDiroCustomListBox::ListBoxWProc(TMessage&, bool& Pass) {
    Pass = true;
}

// --- TVaDiroListBox -----------------------------------------------------------------------

TVaDiroListBox::TVaDiroListBox(vcl::TComponent* AOwner) : TVaDiroCustomListBox(AOwner) {}

} // namespace vadiro
