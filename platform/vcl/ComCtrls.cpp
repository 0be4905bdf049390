/*
 * Implements a tab strip that lays out its own tabs and answers the tab-control messages from that
 * layout, and a page control whose tabs stand for its pages with a visible tab. Geometry queries
 * (TabRect, DisplayRect, IndexOfTabAt) go through Perform to DefaultHandler, so a subclass's
 * Dispatch sees every one of them. A user's selection runs UserSelect, which sends TCN_SELCHANGING
 * and then TCN_SELCHANGE to the control itself as CN_NOTIFY; Dispatch turns these into CanChange
 * and Change. TPageControl keeps FPages in page order plus FActivePage, and sets FCurSel to the
 * active page's tab index, counting only pages with visible tabs. Pages join and leave only
 * through TTabSheet::SetPageControl, which calls InsertPage and RemovePage.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/Streaming.h"

#include <algorithm>

namespace vcl {

using namespace win;

namespace {
// The margin around the tab strip and the frame around the display area.
constexpr int kStripMargin = 2;
// TCM_ADJUSTRECT insets all four sides by this, and PaintWindow draws the frame 2 pixels outside
// the display area, so the frame lies inside the inset.
constexpr int kFrame = 4;
} // namespace

void RegisterComCtrlsClasses() {
    // The base control classes are registered first, so TWinControl, named as the parent below, is
    // known before these classes derive from it.
    RegisterControlClasses();
    // The function-local static runs the registration only once per process, although every tab
    // control and tab sheet constructor calls this function.
    static const bool done = [] {
        using C = TCustomTabControl;
        // The Default given after each property is the value its field starts with in the class,
        // so a freshly made control matches every listed default.
        RegisterClass<TCustomTabControl, TWinControl>("TCustomTabControl")
            .Enumeration<TTabPosition>("TabPosition", &C::TabPosition, &C::SetTabPosition,
                                       {"tpTop", "tpBottom", "tpLeft", "tpRight"})
            .Default(TTabPosition::tpTop)
            .Boolean("MultiLine", &C::MultiLine, &C::SetMultiLine)
            .Default(false)
            .Integer("TabHeight", &C::TabHeight, &C::SetTabHeight)
            .Default(0)
            .Integer("TabWidth", &C::TabWidth, &C::SetTabWidth)
            .Default(0)
            .Boolean("HotTrack", &C::HotTrack, &C::SetHotTrack)
            .Default(false)
            .Boolean("OwnerDraw", &C::OwnerDraw, &C::SetOwnerDraw)
            .Default(false);
        // TTabControl and TPageControl publish nothing beyond what they inherit from
        // TCustomTabControl.
        RegisterClass<TTabControl, TCustomTabControl>("TTabControl");
        RegisterClass<TPageControl, TCustomTabControl>("TPageControl");
        // A tab sheet derives from TWinControl, not from the tab control; its TabVisible default
        // of true matches FTabVisible's initial value.
        RegisterClass<TTabSheet, TWinControl>("TTabSheet")
            .Boolean("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible)
            .Default(true);
        return true;
    }();
    (void)done;
}

// --- TCustomTabControl ---------------------------------------------------------------------

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TWinControl(AOwner) {
    // Registering from the constructor means that creating a control also registers the classes,
    // even when no one registered them explicitly.
    RegisterComCtrlsClasses();
    // Replacing the style set drops TControl's csCaptureMouse and csClickEvents, so this control
    // neither captures the mouse on a press nor raises Click; csAcceptsControls makes CreateParams
    // add WS_CLIPCHILDREN, and csDoubleClicks stops WndProc from turning double clicks into
    // presses.
    FControlStyle =
        TControlStyle{TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csDoubleClicks};
    FTabStop = true;
    FColor = gfx::clBtnFace;
    FParentColor = false;
    FWidth = 289;
    FHeight = 193;
}

void TCustomTabControl::SetTabPosition(TTabPosition Value) {
    // Each of these two setters changes the layout, so it relays out through TabsChanged. Setting
    // the value it already has does nothing.
    if (FTabPosition == Value) return;
    FTabPosition = Value;
    TabsChanged();
}

void TCustomTabControl::SetMultiLine(bool Value) {
    if (FMultiLine == Value) return;
    FMultiLine = Value;
    TabsChanged();
}

void TCustomTabControl::SetTabHeight(int Value) {
    // Negative heights become 0. The pair is sent as TCM_SETITEMSIZE, whose handler stores it and
    // relays out, so a subclass that handles that message sees every size change made through
    // these setters.
    FTabHeight = std::max(0, Value);
    Perform(TCM_SETITEMSIZE, 0, MAKELPARAM(FTabWidth, FTabHeight));
}

void TCustomTabControl::SetTabWidth(int Value) {
    // Sends the current height together with the new width, because TCM_SETITEMSIZE always sets
    // both sides.
    FTabWidth = std::max(0, Value);
    Perform(TCM_SETITEMSIZE, 0, MAKELPARAM(FTabWidth, FTabHeight));
}

void TCustomTabControl::SetOwnerDraw(bool Value) {
    // Only repaints; the layout does not depend on this flag.
    FOwnerDraw = Value;
    Invalidate();
}

void TCustomTabControl::SetHotTrack(bool Value) {
    FHotTrack = Value;
    // Turning hot tracking off clears the hot tab, so no caption stays in the hot colour.
    if (!Value) SetHotIndex(-1);
}

void TCustomTabControl::SetHotIndex(int Value) {
    // The equality check stops a repaint on every mouse move within the same tab.
    if (FHotIndex == Value) return;
    FHotIndex = Value;
    Invalidate();
}

void TCustomTabControl::SetStyle(TTabStyle Value) {
    FStyle = Value;
    Invalidate();
}

int TCustomTabControl::IndexOfTabAt(int X, int Y) {
    // Goes through TCM_HITTEST so that a subclass's answer counts; the flags field of the info is
    // left at 0.
    TTCHitTestInfo info;
    info.pt = {X, Y};
    return int(Perform(TCM_HITTEST, 0, LPARAM(&info)));
}

TRect TCustomTabControl::TabRect(int Index) {
    TRect r;
    // An all-zero rectangle comes back for an index without a tab, and also when a handler leaves
    // the answer at 0.
    if (Perform(TCM_GETITEMRECT, WPARAM(Index), LPARAM(&r)) == 0) return TRect{};
    return r;
}

TRect TCustomTabControl::DisplayRect() {
    // Starts from the whole control (0,0,FWidth,FHeight) and lets TCM_ADJUSTRECT shrink it. For
    // example, at 289x193 with one row of 18-pixel tabs on top, the frame insets by 4 and the
    // strip adds 2+18 at the top, giving (4,24,285,189).
    TRect r = gfx::Bounds(0, 0, FWidth, FHeight);
    Perform(TCM_ADJUSTRECT, 0, LPARAM(&r));
    return r;
}

void TCustomTabControl::AdjustClientRect(TRect& Rect) {
    // AlignControls passes its rectangle through here, so aligned children such as the alClient
    // pages fill the display area instead of covering the tabs.
    Rect = DisplayRect();
}

bool TCustomTabControl::CanChange() {
    // Starting from true lets a handler that leaves the flag alone permit the change. When
    // FireEvent itself returns false, the change is refused whatever the flag says.
    bool allow = true;
    if (!FireEvent(this, OnChanging, this, allow)) return false;
    return allow;
}

void TCustomTabControl::Change() {
    FireEvent(this, OnChange, this);
}

void TCustomTabControl::TabsChanged() {
    // Clamps the selection into the new tab range: with 3 tabs, FCurSel 5 becomes 2, and with no
    // tabs it becomes -1. The control then recomputes the rectangles, realigns the children to the
    // display area (which may have changed), and repaints.
    if (FCurSel >= TabCount()) FCurSel = TabCount() - 1;
    Layout();
    Realign();
    Invalidate();
}

bool TCustomTabControl::UserSelect(int Index) {
    // Refuses an index outside the tabs or the tab already selected. alive notices whether a
    // handler destroyed the control; after a refusal or a destruction nothing more runs.
    if (Index < 0 || Index >= TabCount() || Index == FCurSel) return false;
    TComponentRef<TCustomTabControl> alive(this);
    NMHDR hdr;
    // With no window yet, hwndFrom is null, so selection works before the handle exists.
    hdr.hwndFrom = HandleAllocated() ? FHandle : nullptr;
    hdr.code = TCN_SELCHANGING;
    // FPendingSel holds the target only while TCN_SELCHANGING is asked, so an OnChanging handler
    // can see which tab is coming; it is reset whether the change is refused or goes ahead.
    FPendingSel = Index;
    if (Perform(CN_NOTIFY, 0, LPARAM(&hdr)) != 0 || !alive) {
        if (alive) FPendingSel = -1;
        return false;
    }
    // The new selection goes through TCM_SETCURSEL, which sends no notifications, so a subclass
    // sees it like a selection made from code. TCN_SELCHANGE then raises Change.
    Perform(TCM_SETCURSEL, WPARAM(Index));
    if (!alive) return false;
    FPendingSel = -1;
    hdr.code = TCN_SELCHANGE;
    Perform(CN_NOTIFY, 0, LPARAM(&hdr));
    return true;
}

// The control's own layout: what a subclass reports for drawing does not move the tabs.
int TCustomTabControl::HitTest(TPoint P) {
    // When the tab count no longer matches the rectangles, the layout is out of date, so it is
    // rebuilt before testing. Tabs do not overlap, so the first match is the answer.
    if (int(FRects.size()) != TabCount()) Layout();
    for (int i = 0; i < int(FRects.size()); ++i)
        if (PtInRect(&FRects[size_t(i)], P)) return i;
    return -1;
}

int TCustomTabControl::ItemHeight() {
    // A fixed height from TCM_SETITEMSIZE wins. Otherwise the text height plus 6 is used, with 18
    // as the least: a 13-pixel font gives 19, and a 10-pixel font gives 18.
    if (FItemHeight > 0) return FItemHeight;
    TCanvas c;
    c.SetFont(Font());
    return std::max(18, c.TextHeight("Ag") + 6);
}

int TCustomTabControl::ItemLength(int Index) {
    // The caption width plus 12, with 42 as the least: a 20-pixel caption gives 42 and a 50-pixel
    // one gives 62. Layout calls this twice per tab, so each caption is measured twice.
    if (FItemWidth > 0) return FItemWidth;
    TCanvas c;
    c.SetFont(Font());
    return std::max(42, c.TextWidth(TabCaption(Index)) + 12);
}

// Tabs run along the tab edge from the margin; with MultiLine a tab that would pass the far
// margin starts a new row, otherwise tabs past it are cut off by the control's edge.
void TCustomTabControl::Layout() {
    // The first pass gives each tab a row and an offset along the strip; the second turns these
    // into rectangles for the tab position.
    int n = TabCount();
    FRects.assign(size_t(n), TRect{});
    bool vertical = FTabPosition == TTabPosition::tpLeft || FTabPosition == TTabPosition::tpRight;
    int h = ItemHeight();
    // The usable length of the strip: along the top at width 289, this is 285.
    int span = (vertical ? FHeight : FWidth) - 2 * kStripMargin;
    std::vector<int> row(static_cast<size_t>(n)), pos(static_cast<size_t>(n));
    int r = 0, p = 0;
    for (int i = 0; i < n; ++i) {
        int len = ItemLength(i);
        // p > 0 keeps a tab longer than the whole strip alone on its row instead of opening an
        // empty row. Example with a span of 285 and three 100-pixel tabs: the third would reach
        // 300, so it starts row 1 at offset 0.
        if (FMultiLine && p > 0 && p + len > span) {
            ++r;
            p = 0;
        }
        row[size_t(i)] = r;
        pos[size_t(i)] = p;
        p += len;
    }
    // With no tabs the row count stays 1, but TCM_ADJUSTRECT reserves no strip when TabCount is 0.
    FRows = n > 0 ? r + 1 : 1;
    for (int i = 0; i < n; ++i) {
        // a and b run along the strip from the margin. Rows stack away from the tab edge, each h
        // deep: on top, row k spans y from 2+k*h to 2+(k+1)*h. Bottom and right count rows inward
        // from the far edge, and left and right use a and b as y.
        int a = kStripMargin + pos[size_t(i)];
        int b = a + ItemLength(i);
        int k = row[size_t(i)];
        TRect& rc = FRects[size_t(i)];
        switch (FTabPosition) {
        case TTabPosition::tpTop:
            rc = {a, kStripMargin + k * h, b, kStripMargin + (k + 1) * h};
            break;
        case TTabPosition::tpBottom:
            rc = {a, FHeight - kStripMargin - (k + 1) * h, b, FHeight - kStripMargin - k * h};
            break;
        case TTabPosition::tpLeft:
            rc = {kStripMargin + k * h, a, kStripMargin + (k + 1) * h, b};
            break;
        case TTabPosition::tpRight:
            rc = {FWidth - kStripMargin - (k + 1) * h, a, FWidth - kStripMargin - k * h, b};
            break;
        }
    }
}

void TCustomTabControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SIZE:
        // Relays out before the base handling, which realigns the children through
        // AdjustClientRect; DisplayRect needs the FRows that Layout sets.
        Layout();
        break;
    case CN_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
        if (!hdr) break;
        if (hdr->code == TCN_SELCHANGING) {
            // A 1 refuses; UserSelect treats any non-zero answer as a refusal. Returning here
            // keeps the notification away from the base handling.
            Message.Result = CanChange() ? 0 : 1;
            return;
        }
        if (hdr->code == TCN_SELCHANGE) {
            Change();
            Message.Result = 0;
            return;
        }
        break;
    }
    case CM_FONTCHANGED:
        // The base handling first repaints and hands the font to the children; TabsChanged then
        // relays out with the new text sizes.
        TWinControl::Dispatch(Message);
        TabsChanged();
        return;
    case WM_MOUSEMOVE:
        // Afterwards the message goes on to the base handling, so the mouse-move events still
        // fire.
        if (FHotTrack)
            SetHotIndex(HitTest({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}));
        break;
    case CM_MOUSELEAVE:
        // Clears the hot tab whether or not HotTrack is on. The base handling then tells the
        // parent and fires OnMouseLeave.
        SetHotIndex(-1);
        break;
    default:
        break;
    }
    TWinControl::Dispatch(Message);
}

void TCustomTabControl::DefaultHandler(TMessage& Message) {
    // Answers the TCM_* messages from the control's own state; anything else goes to the window's
    // default procedure through TWinControl::DefaultHandler.
    switch (Message.Msg) {
    case TCM_GETITEMCOUNT:
        Message.Result = TabCount();
        return;
    case TCM_GETROWCOUNT:
        Message.Result = FRows;
        return;
    case TCM_GETCURSEL:
        Message.Result = FCurSel;
        return;
    case TCM_SETCURSEL: {
        int i = int(Message.WParam);
        // Answers the previous selection. An index out of range answers -1 and changes nothing; -1
        // itself is accepted and clears the selection. With 3 tabs, 3 is refused and 2 is taken.
        Message.Result = FCurSel;
        if (i < -1 || i >= TabCount()) {
            Message.Result = -1;
            return;
        }
        FCurSel = i;
        Invalidate();
        return;
    }
    case TCM_GETITEMRECT: {
        int i = int(Message.WParam);
        auto* r = reinterpret_cast<TRect*>(Message.LParam);
        // Rebuilds a stale layout first, as HitTest does.
        if (int(FRects.size()) != TabCount()) Layout();
        if (!r || i < 0 || i >= int(FRects.size())) {
            Message.Result = 0;
            return;
        }
        *r = FRects[size_t(i)];
        Message.Result = 1;
        return;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TTCHitTestInfo*>(Message.LParam);
        Message.Result = -1;
        if (!info) return;
        Message.Result = HitTest(info->pt);
        return;
    }
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<TRect*>(Message.LParam);
        if (!r) return;
        // The strip is the margin plus one item height per row: for two rows of 18-pixel tabs on
        // the left, Left moves by 4 for the frame and then by 38.
        int strip = TabCount() > 0 ? kStripMargin + FRows * ItemHeight() : 0;
        *r = {r->Left + kFrame, r->Top + kFrame, r->Right - kFrame, r->Bottom - kFrame};
        switch (FTabPosition) {
        case TTabPosition::tpTop:
            r->Top += strip;
            break;
        case TTabPosition::tpBottom:
            r->Bottom -= strip;
            break;
        case TTabPosition::tpLeft:
            r->Left += strip;
            break;
        case TTabPosition::tpRight:
            r->Right -= strip;
            break;
        }
        // A control too small for its frame and strip gets a display area of zero width or height,
        // never an inverted one.
        if (r->Right < r->Left) r->Right = r->Left;
        if (r->Bottom < r->Top) r->Bottom = r->Top;
        return;
    }
    case TCM_SETITEMSIZE: {
        // Answers the previous size, packed the same way as the request.
        Message.Result = MAKELPARAM(FItemWidth, FItemHeight);
        FItemWidth = std::max(0, int(LOWORD(uintptr_t(Message.LParam))));
        FItemHeight = std::max(0, int(HIWORD(uintptr_t(Message.LParam))));
        TabsChanged();
        return;
    }
    case WM_LBUTTONDOWN: {
        // Each step checks alive, because focus handlers and OnChanging can destroy the control.
        // The control takes the focus before selecting, so the keyboard can go on paging. A press
        // off every tab does nothing, and the press never reaches the window's default procedure.
        TComponentRef<TCustomTabControl> alive(this);
        TPoint pt{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        // The control's own hit test: the point is already in its layout's terms.
        int i = HitTest(pt);
        if (!alive) return;
        if (i >= 0) {
            if (CanFocus()) SetFocus();
            if (alive) UserSelect(i);
        }
        return;
    }
    case WM_GETDLGCODE:
        // Asking for the arrows stops TWinControl's key handling from passing them to the form as
        // dialog navigation.
        Message.Result = DLGC_WANTARROWS;
        return;
    case WM_KEYDOWN: {
        // Right, Down and Ctrl+PageDown step forward; Left, Up and Ctrl+PageUp step back. Other
        // keys, and any key when there are no tabs, fall to the default handling.
        WORD key = WORD(Message.WParam);
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        int n = TabCount();
        if (n == 0) break;
        int step = 0;
        if (key == VK_RIGHT || key == VK_DOWN || (ctrl && key == VK_NEXT)) step = 1;
        if (key == VK_LEFT || key == VK_UP || (ctrl && key == VK_PRIOR)) step = -1;
        if (step == 0) break;
        // Ctrl+PageDown wraps round; the arrows stop at the ends.
        int next = FCurSel + step;
        // Wrap example with 3 tabs: from tab 2, Ctrl+PageDown goes to 3 and then 0, and from tab
        // 0, Ctrl+PageUp goes to -1 and then 2. With nothing selected (-1), Right picks tab 0 and
        // Left is dropped.
        if (ctrl && (key == VK_NEXT || key == VK_PRIOR)) next = ((next % n) + n) % n;
        if (next >= 0 && next < n) UserSelect(next);
        return;
    }
    default:
        break;
    }
    TWinControl::DefaultHandler(Message);
}

void TCustomTabControl::PaintWindow(HDC DC) {
    // Fills the whole control with its colour, draws the frame 2 pixels outside the display area,
    // then draws each tab from TabRect, so a subclass's rectangles are used for drawing.
    TCanvas c(DC);
    c.SetFont(Font());
    c.Brush()->SetColor(FColor);
    c.FillRect(gfx::Bounds(0, 0, FWidth, FHeight));
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Pen()->SetColor(gfx::clBtnShadow);
    TRect d = DisplayRect();
    d = {d.Left - 2, d.Top - 2, d.Right + 2, d.Bottom + 2};
    c.Rectangle(d);
    for (int i = 0; i < TabCount(); ++i) {
        TRect r = TabRect(i);
        // Tabs that the reported layout leaves empty are not drawn.
        if (r.Width() <= 0 || r.Height() <= 0) continue;
        if (i == FCurSel) {
            c.Brush()->SetStyle(TBrushStyle::bsSolid);
            c.Brush()->SetColor(gfx::clWindow);
            c.FillRect(r);
            c.Brush()->SetStyle(TBrushStyle::bsClear);
        }
        c.Rectangle(r);
        // The hot colour goes only to a tab that is not also the selected one.
        c.Font()->SetColor(i == FHotIndex && i != FCurSel ? gfx::clHotLight : Font()->Color());
        std::string s = TabCaption(i);
        // Centres the caption; for a 60-pixel tab and 40-pixel text, it starts 10 pixels in.
        c.TextOut(r.Left + (r.Width() - c.TextWidth(s)) / 2,
                  r.Top + (r.Height() - c.TextHeight(s)) / 2, s);
    }
}

// --- TTabControl ---------------------------------------------------------------------------

TTabControl::TTabControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

void TTabControl::AddTab(const std::string& Caption) {
    FTabs.push_back(Caption);
    // The first tab added becomes the selection when none is selected.
    if (FCurSel < 0) FCurSel = 0;
    TabsChanged();
}

void TTabControl::ClearTabs() {
    FTabs.clear();
    // The selection is set to -1 before TabsChanged, which would clamp it the same way.
    FCurSel = -1;
    TabsChanged();
}

// --- TTabSheet -----------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
    RegisterComCtrlsClasses();
    // A page starts hidden and client-aligned: the page control shows only the active page, and
    // alignment fills the display area through AdjustClientRect.
    FControlStyle = TControlStyle{TControlStyleFlag::csAcceptsControls};
    FAlign = TAlign::alClient;
    FVisible = false;
    FParentColor = true;
}

TTabSheet::~TTabSheet() {
    // Leaving through SetPageControl takes the page out of FPages and lets the control pick
    // another active page, so no pointer to this page stays behind.
    SetPageControl(nullptr);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
    // Order: leave the old control (RemovePage picks a new active page and clears FPageControl),
    // move the window under the new parent, then InsertPage, which sets FPageControl.
    if (FPageControl == Value) return;
    if (FPageControl) FPageControl->RemovePage(this);
    SetParent(Value);
    if (Value) Value->InsertPage(this);
}

void TTabSheet::SetParentComponent(TComponent* Value) {
    // A page read from a form file joins the page control it is read into.
    if (auto* pc = dynamic_cast<TPageControl*>(Value))
        SetPageControl(pc);
    else
        TWinControl::SetParentComponent(Value);
}

int TTabSheet::PageIndex() const {
    // A page whose FPageControl is set is always in that control's FPages, so the linear search
    // finds it.
    if (!FPageControl) return -1;
    auto& p = FPageControl->FPages;
    return int(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(int Value) {
    if (!FPageControl) return;
    auto& p = FPageControl->FPages;
    int cur = PageIndex();
    // Clamps into the page range: with 4 pages, 9 becomes 3 and -2 becomes 0. Erasing first and
    // then inserting at Value leaves the page at exactly that index.
    Value = std::clamp(Value, 0, int(p.size()) - 1);
    if (cur == Value) return;
    p.erase(p.begin() + cur);
    p.insert(p.begin() + Value, this);
    FPageControl->TabsChanged();
}

void TTabSheet::SetTabVisible(bool Value) {
    if (FTabVisible == Value) return;
    FTabVisible = Value;
    if (FPageControl) {
        TPageControl* pc = FPageControl;
        // Hiding the active page's tab moves to the next page with a visible tab, wrapping, or to
        // none. This goes through SetActivePage, so no OnChanging or OnChange fires.
        if (!Value && pc->FActivePage == this)
            pc->SetActivePage(pc->FindNextPage(this, true, true));
        pc->TabsChanged();
        // Recomputed after TabsChanged, because the set of visible tabs changed and the active
        // page's tab index may have moved.
        pc->FCurSel = pc->FActivePage ? pc->FActivePage->TabIndex() : -1;
    }
}

int TTabSheet::TabIndex() const {
    if (!FPageControl || !FTabVisible) return -1;
    // Counts the visible tabs before this page: for pages A, B (tab hidden) and C, C gets tab
    // index 1.
    int k = 0;
    for (TTabSheet* p : FPageControl->FPages) {
        if (p == this) return k;
        if (p->FTabVisible) ++k;
    }
    return -1;
}

void TTabSheet::SetText(const std::string& Value) {
    TWinControl::SetText(Value);
    // A new caption changes the tab's length, so the page control relays out.
    if (FPageControl) FPageControl->TabsChanged();
}

// --- TPageControl --------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

TPageControl::~TPageControl() {
    // Pages still here are owned elsewhere; they no longer belong to this control.
    for (TTabSheet* p : FPages)
        p->FPageControl = nullptr;
    // The page pointers are cleared directly instead of through RemovePage, so during destruction
    // no new active page is chosen and no relayout runs.
    FPages.clear();
    FActivePage = nullptr;
}

int TPageControl::TabCount() const {
    // Only pages with a visible tab count as tabs.
    int n = 0;
    for (TTabSheet* p : FPages)
        if (p->FTabVisible) ++n;
    return n;
}

std::string TPageControl::TabCaption(int Index) const {
    TTabSheet* p = PageForTab(Index);
    // A tab index with no page gives an empty caption.
    return p ? p->Caption() : std::string();
}

// The inverse of TTabSheet::TabIndex: it skips hidden tabs and gives null for -1 or for an index
// past the last visible tab.
TTabSheet* TPageControl::PageForTab(int TabIndex) const {
    int k = 0;
    for (TTabSheet* p : FPages) {
        if (!p->FTabVisible) continue;
        if (k == TabIndex) return p;
        ++k;
    }
    return nullptr;
}

void TPageControl::InsertPage(TTabSheet* Page) {
    // New pages go at the end. TabsChanged runs before SetActivePage, and only a first page with a
    // visible tab becomes active on its own.
    FPages.push_back(Page);
    Page->FPageControl = this;
    TabsChanged();
    if (!FActivePage && Page->FTabVisible) SetActivePage(Page);
}

void TPageControl::RemovePage(TTabSheet* Page) {
    // The successor is chosen while the page is still in the list, because FindNextPage starts
    // from its PageIndex; a page that finds only itself leaves no active page.
    TTabSheet* next = FActivePage == Page ? FindNextPage(Page, true, true) : FActivePage;
    if (next == Page) next = nullptr;
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    Page->FPageControl = nullptr;
    if (FActivePage == Page) FActivePage = nullptr;
    // Runs even when another page stays active, so FCurSel follows the tab indices that shifted
    // when this page left.
    SetActivePage(next);
    TabsChanged();
}

int TPageControl::ActivePageIndex() const {
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int Value) {
    // An index out of range selects no page.
    SetActivePage(Value >= 0 && Value < PageCount() ? FPages[size_t(Value)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* Page) {
    // A page of another control is ignored. This is selection from code, so no OnChanging or
    // OnChange fires.
    if (Page && Page->FPageControl != this) return;
    FActivePage = Page;
    FCurSel = Page ? Page->TabIndex() : -1;
    ShowActivePage();
    Invalidate();
}

void TPageControl::ShowActivePage() {
    // The focus must not stay in a page that hides: it goes to the tabs, where the keyboard
    // can go on paging.
    HWND focus = GetFocus();
    // Looks for a non-active page that holds the focus, either its own window or a window inside
    // it.
    for (TTabSheet* p : FPages)
        if (p != FActivePage && p->HandleAllocated() && focus &&
            (focus == p->Handle() || IsChild(p->Handle(), focus))) {
            if (CanFocus()) SetFocus();
            break;
        }
    if (FActivePage) {
        // Brought to the front before showing, so the page lies on top of its siblings.
        FActivePage->BringToFront();
        FActivePage->SetVisible(true);
    }
    // Iterates over a copy, so that handlers run by SetVisible cannot disturb the loop if they
    // change FPages.
    for (TTabSheet* p : std::vector<TTabSheet*>(FPages))
        if (p != FActivePage) p->SetVisible(false);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) {
    int n = PageCount();
    if (n == 0) return nullptr;
    int start = CurPage ? CurPage->PageIndex() : -1;
    // Without a usable start, the search begins at the last page going forward or at page 0 going
    // back, so the first step lands on page 0 or on the last page.
    if (start < 0 || start >= n) start = GoForward ? n - 1 : 0;
    int i = start;
    // Visits each page once and tests CurPage itself last, so a sole qualifying page returns
    // itself. With 4 pages, going forward from page 3 tries 0 first.
    for (int k = 0; k < n; ++k) {
        i = GoForward ? (i + 1) % n : (i + n - 1) % n;
        TTabSheet* p = FPages[size_t(i)];
        if (!CheckTabVisible || p->FTabVisible) return p;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
    TTabSheet* p = FindNextPage(FActivePage, GoForward, CheckTabVisible);
    // Goes through UserSelect, so OnChanging can refuse. Nothing happens when only the active page
    // qualifies, or when the page found has a hidden tab (possible when CheckTabVisible is false).
    if (p && p != FActivePage && p->TabIndex() >= 0) UserSelect(p->TabIndex());
}

void TPageControl::Change() {
    TComponentRef<TPageControl> alive(this);
    // Runs after TCN_SELCHANGE, when FCurSel already holds the new tab. The page is shown before
    // OnChange fires, so handlers see the new ActivePage.
    TTabSheet* p = PageForTab(FCurSel);
    if (p != FActivePage) {
        FActivePage = p;
        ShowActivePage();
    }
    if (alive) TCustomTabControl::Change();
}

int TPageControl::DialogKeyPageStep(const TMessage& Message) const {
    // GetKeyState's sign bit is set while a key is down: Ctrl must be held and Alt must not be.
    if (Message.Msg != CM_DIALOGKEY || GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
        return 0;
    int step = 0;
    switch (WORD(Message.WParam)) {
    case VK_TAB:
        step = GetKeyState(VK_SHIFT) >= 0 ? 1 : -1;
        break;
    case VK_NEXT:
        step = 1;
        break;
    case VK_PRIOR:
        step = -1;
        break;
    default:
        return 0;
    }
    // Only while the focus is here or on a control inside: the form offers the key to every
    // control.
    HWND focus = GetFocus();
    if (!HandleAllocated() || !focus || (focus != FHandle && !IsChild(FHandle, focus))) return 0;
    return step;
}

void TPageControl::Dispatch(TMessage& Message) {
    if (int step = DialogKeyPageStep(Message)) {
        // Result 1 tells the sender the key was used; TWinControl::Broadcast stops at the first
        // non-zero answer, so no other control sees the key.
        SelectNextPage(step > 0);
        Message.Result = 1;
        return;
    }
    TCustomTabControl::Dispatch(Message);
}

} // namespace vcl
