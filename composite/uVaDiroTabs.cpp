/*
 * Skinned tab strip and its pages, painted into 32-bit bitmaps instead of by the platform. The
 * page control builds a full-size bitmap each paint, with the parent's image under it
 * (Transparent) or its colour, then has DrawTab compose each visible tab from a state picture, an
 * icon, the caption and the OnKvDrawTab hook, and copies the result to the window. Tab rects are
 * moved by FTabsOffset when the platform reports them, and click points are moved back before the
 * platform sees them, so drawing and hit testing agree. Each sheet builds its own background from
 * the control's picture or its colour, blends FColor over it at FAlpha and may add a frame;
 * CWM_CheckParentBg tells the control and its sheets to rebuild.
 */
#include "composite/uVaDiroTabs.h"

#include "core/uBitmapHelper.h"
#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "forms/uVaDiroHelper.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>

namespace vadiro {

using namespace win;
using gfx::TBitmap32;
using gfx::TRect;
using vcl::TComponentRef;
using vcl::TMessage;
using vcl::TTabPosition;

namespace {

// Copies Src into Dest with Src's top-left at (X, Y), clipped.
void CopyAt(const TBitmap32& Src, TBitmap32& Dest, int X, int Y) {
    // Clips pixel by pixel, so any offset works: a negative X or Y copies Src's interior, e.g. X =
    // -R.Left puts Src's pixel at R.Left on Dest's column 0.
    for (int y = 0; y < Src.Height(); ++y) {
        int dy = y + Y;
        if (dy < 0 || dy >= Dest.Height()) continue;
        for (int x = 0; x < Src.Width(); ++x) {
            int dx = x + X;
            if (dx >= 0 && dx < Dest.Width()) Dest.SetPixel(dx, dy, Src.Pixel(x, y));
        }
    }
}

// Wraps Bmp in a temporary memory DC, copies it at full size to DC's origin, then deletes that DC.
void BlitTo(HDC DC, TBitmap32& Bmp) {
    HDC mem = CreateBitmapDC(&Bmp);
    BitBlt(DC, 0, 0, Bmp.Width(), Bmp.Height(), mem, 0, 0, SRCCOPY);
    DeleteDC(mem);
}

} // namespace

// The common-control classes are registered on each call; the skinned ones only once, through the
// static initialised by the lambda.
void RegisterVaDiroTabsClasses() {
    vcl::RegisterComCtrlsClasses();
    static const bool done = [] {
        using P = TVaDiroPageControl;
        using S = TVaDiroCustomTabSheet;
        vcl::RegisterClass<TVaDiroPageControl, vcl::TPageControl>("TVaDiroPageControl")
            .Boolean("Transparent", &P::Transparent, &P::SetTransparent)
            .Default(true)
            .String("TabNormalPicture", &P::TabNormalPicture, &P::SetTabNormalPicture)
            .String("TabHotPicture", &P::TabHotPicture, &P::SetTabHotPicture)
            .String("TabDownPicture", &P::TabDownPicture, &P::SetTabDownPicture)
            .Integer("DefaultItemHeight", &P::DefaultItemHeight, &P::SetDefaultItemHeight)
            .Default(26)
            .Boolean("TextInHorizontal", &P::TextInHorizontal, &P::SetTextInHorizontal)
            .Default(false)
            .Boolean("TabWidthAutoSize", &P::TabWidthAutoSize, &P::SetTabWidthAutoSize)
            .Default(false);
        // Alpha is streamed as an integer and clamped on read, so 300 becomes 255 and -5 becomes
        // 0.
        vcl::RegisterClass<TVaDiroCustomTabSheet, vcl::TTabSheet>("TVaDiroCustomTabSheet")
            .Integer(
                "Alpha", [](S& s) { return int(s.Alpha()); },
                [](S& s, int v) { s.SetAlpha(uint8_t(std::clamp(v, 0, 255))); })
            .Default(192)
            .String("TabNormalImage", &S::TabNormalImage, &S::SetTabNormalImage)
            .String("TabDownImage", &S::TabDownImage, &S::SetTabDownImage)
            .String("TabHotImage", &S::TabHotImage, &S::SetTabHotImage)
            .Boolean("FrameVisible", &S::FrameVisible, &S::SetFrameVisible)
            .Default(true)
            .Color("FrameColor", &S::FrameColor, &S::SetFrameColor);
        // Adds no properties of its own; it takes those registered for its parent class.
        vcl::RegisterClass<TVaDiroTabSheet, TVaDiroCustomTabSheet>("TVaDiroTabSheet");
        return true;
    }();
    (void)done;
}

// --- TVaDiroPageControl --------------------------------------------------------------------

TVaDiroPageControl::TVaDiroPageControl(vcl::TComponent* AOwner)
    : vcl::TPageControl(AOwner), FTabCaptionOffset(std::make_unique<TKvBtnItemOffset>(this)),
      FTabImageOffset(std::make_unique<TKvBtnItemOffset>(this)),
      FTabsOffset(std::make_unique<TKvBtnItemOffset>(this)), FBgBit(std::make_unique<TBitmap32>()),
      FCaptionLight(std::make_unique<TKvLightClass>()), FFontActive(std::make_unique<vcl::TFont>()),
      FFontHot(std::make_unique<vcl::TFont>()) {
    // The caption starts 5 pixels in from the tab's corner on each axis before DrawTab scales that
    // for DPI.
    FTabCaptionOffset->SetX(5);
    FTabCaptionOffset->SetY(5);
    FColor = gfx::clBtnFace;
    FControlStyle.Include(vcl::TControlStyleFlag::csOpaque);
    // Only a running program joins the helper's list; FRegistered lets the destructor remove
    // exactly what was added.
    if (!IsDesigning(this)) {
        TKvWinControlHelperObj()->Add(this);
        FRegistered = true;
    }
}

TVaDiroPageControl::~TVaDiroPageControl() {
    if (FRegistered) TKvWinControlHelperObj()->Remove(this);
}

bool TVaDiroPageControl::Designing() const {
    return IsDesigning(this);
}

bool TVaDiroPageControl::HasTabsOffset() const {
    return FTabsOffset->X() > 0 || FTabsOffset->Y() > 0;
}

void TVaDiroPageControl::SetTransparent(bool Value) {
    FTransparent = Value;
    Invalidate();
}

void TVaDiroPageControl::SetTabNormalPicture(const TKvResID& Value) {
    if (FTabNormalPicture == Value) return;
    FTabNormalPicture = Value;
    Invalidate();
}

void TVaDiroPageControl::SetTabHotPicture(const TKvResID& Value) {
    if (FTabHotPicture == Value) return;
    FTabHotPicture = Value;
    Invalidate();
}

void TVaDiroPageControl::SetTabDownPicture(const TKvResID& Value) {
    if (FTabDownPicture == Value) return;
    FTabDownPicture = Value;
    Invalidate();
}

void TVaDiroPageControl::SetDefaultItemHeight(int Value) {
    FDefaultItemHeight = Value;
    UpDateTabs();
}

void TVaDiroPageControl::SetTextInHorizontal(bool Value) {
    FTextInHorizontal = Value;
    Invalidate();
}

void TVaDiroPageControl::SetTabWidthAutoSize(bool Value) {
    FTabWidthAutoSize = Value;
    UpDateTabs();
    Invalidate();
}

// Both sizes are scaled for DPI. With auto-size the width is the control's width shared among all
// pages less one pixel, e.g. 400 wide with 3 pages gives 132; no pages counts as one, and negative
// sizes become 0.
void TVaDiroPageControl::SetItemSize(int AWidth, int AHeight) {
    int w = GetDPIScaledPixels(this, AWidth);
    int h = GetDPIScaledPixels(this, AHeight);
    if (FTabWidthAutoSize) w = FWidth / std::max(1, PageCount()) - 1;
    Perform(vcl::TCM_SETITEMSIZE, 0, MAKELPARAM(std::max(0, w), std::max(0, h)));
}

void TVaDiroPageControl::UpDateTabs() {
    // A tab height of 0 or less falls back to FDefaultItemHeight.
    SetItemSize(TabWidth(), TabHeight() > 0 ? TabHeight() : FDefaultItemHeight);
    Realign();
}

// Does nothing when already hidden or when no page shows a tab. Saves position, multi-line and
// height for ShowTabs, moves side tabs to the top and shrinks the strip to one pixel high.
void TVaDiroPageControl::HideTabs() {
    if (FHideTabs) return;
    bool any = false;
    for (auto* p : FPages)
        any = any || p->TabVisible();
    if (!any) return;
    FOLdTabPosition = TabPosition();
    FOldMultiLine = MultiLine();
    FOldTabHeight = TabHeight();
    if (FOLdTabPosition == TTabPosition::tpLeft || FOLdTabPosition == TTabPosition::tpRight)
        SetTabPosition(TTabPosition::tpTop);
    SetMultiLine(false);
    SetTabHeight(1);
    FHideTabs = true;
}

// Restores what HideTabs saved, then forgets the saved height by setting it to -1.
void TVaDiroPageControl::ShowTabs() {
    if (!FHideTabs) return;
    SetTabPosition(FOLdTabPosition);
    SetMultiLine(FOldMultiLine);
    FHideTabs = false;
    SetTabHeight(FOldTabHeight);
    // No remembered height: the default one, not the never-set TabRect (whose height is 0).
    if (FOldTabHeight <= 0) SetItemSize(TabWidth(), FDefaultItemHeight);
    FOldTabHeight = -1;
    Realign();
}

// Clearing FUpdateChanged lets the next Change invalidate each sheet again; the active sheet is
// also told to rebuild its background.
void TVaDiroPageControl::RefreshSheets() {
    for (auto* p : FPages)
        if (auto* s = dynamic_cast<TVaDiroCustomTabSheet*>(p)) s->FUpdateChanged = false;
    if (FActivePage && FActivePage->HandleAllocated())
        SendMessage(FActivePage->Handle(), CWM_CheckParentBg, 0, 0);
}

// With OnKvTabChanging set, that handler alone decides through allow, seeing FNewTabSheet as the
// target; a FireEvent result of false refuses the change too.
bool TVaDiroPageControl::CanChange() {
    if (OnKvTabChanging) {
        bool allow = true;
        if (!vcl::FireEvent(this, OnKvTabChanging, this, FNewTabSheet, allow)) return false;
        return allow;
    }
    return vcl::TPageControl::CanChange();
}

void TVaDiroPageControl::Change() {
    // The base Change can run handlers that free this control; alive is checked before any member
    // is touched.
    TComponentRef<TVaDiroPageControl> alive(this);
    vcl::TPageControl::Change();
    if (!alive || Designing()) return;
    // The newly active sheet is invalidated once, until RefreshSheets or CWM_CheckParentBg clears
    // its flag.
    if (auto* s = dynamic_cast<TVaDiroCustomTabSheet*>(FActivePage); s && !s->FUpdateChanged) {
        s->FUpdateChanged = true;
        s->Invalidate();
    }
}

// i counts all pages and j only those with visible tabs, since GetItemRect takes tab positions:
// with page 1 hidden, tab j=1 is page 2. A point on no tab leaves FActiveTab at PageCount and
// FActiveTabIndex at -1.
void TVaDiroPageControl::TestActive(int X, int Y, bool MouseDown) {
    if (FHideTabs) return;
    FOldActiveTab = FActiveTab;
    FOldActiveTabIndex = FActiveTabIndex;
    FActiveTab = PageCount();
    FActiveTabIndex = -1;
    int j = 0;
    for (int i = 0; i < PageCount(); ++i) {
        if (!Pages(i)->TabVisible()) continue;
        TRect r = GetItemRect(j);
        if (PtInRect(&r, POINT{X, Y})) {
            FActiveTab = i;
            FActiveTabIndex = j;
            break;
        }
        ++j;
    }
    // A press on the page already hovered changes nothing, nor does any point that keeps the same
    // hot tab.
    if (MouseDown && FActiveTab == FOldActiveTab) return;
    if (FActiveTabIndex == FOldActiveTabIndex) return;
    int sel = TabIndex();
    // The tab that lost the hover is repainted, and its sheet's button flags cleared, unless it is
    // the selected tab.
    if (FOldActiveTabIndex >= 0 && FOldActiveTabIndex != sel && FOldActiveTab >= 0 &&
        FOldActiveTab < PageCount()) {
        if (auto* s = dynamic_cast<TVaDiroCustomTabSheet*>(Pages(FOldActiveTab))) {
            s->ButtonMouseIn = false;
            s->ButtonMouseDown = false;
        }
        Invalidate();
    }
    // The newly hovered tab repaints unless it is the selected one, which already shows the down
    // picture.
    if (FActiveTabIndex >= 0 && FActiveTabIndex != sel && FActiveTab < PageCount()) Invalidate();
}

void TVaDiroPageControl::WndProc(TMessage& Message) {
    // The platform lays the tabs out where they were before the shift: points come back by it.
    if (!Designing() && HasTabsOffset()) {
        if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) {
            int x = GET_X_LPARAM(Message.LParam) - FTabsOffset->X();
            int y = GET_Y_LPARAM(Message.LParam) - FTabsOffset->Y();
            Message.LParam = MAKELPARAM(x, y);
        } else if (Message.Msg == vcl::TCM_HITTEST && Message.LParam) {
            auto* info = reinterpret_cast<vcl::TTCHitTestInfo*>(Message.LParam);
            info->pt.X -= FTabsOffset->X();
            info->pt.Y -= FTabsOffset->Y();
        }
    }
    vcl::TPageControl::WndProc(Message);
}

void TVaDiroPageControl::Dispatch(TMessage& Message) {
    // Several branches run the base or event handlers that may free this control; alive guards
    // what follows them.
    TComponentRef<TVaDiroPageControl> alive(this);
    switch (Message.Msg) {
    // With WParam 0 the caller asks for the page area of a window rect; the base's answer is
    // widened to nearly the whole control, e.g. top tabs give a page area from 7 pixels above the
    // base's top down to the full width and height.
    case vcl::TCM_ADJUSTRECT: {
        vcl::TPageControl::Dispatch(Message);
        auto* r = reinterpret_cast<TRect*>(Message.LParam);
        if (!r || Message.WParam != 0) return;
        int cw = FWidth, ch = FHeight;
        switch (TabPosition()) {
        case TTabPosition::tpTop:
            *r = {0, r->Top - 7, cw, ch};
            break;
        case TTabPosition::tpBottom:
            *r = {0, r->Top + 1, cw, r->Bottom + 3};
            break;
        case TTabPosition::tpLeft:
            *r = {r->Left - 3 - (FHideTabs ? 1 : 0), r->Top - 5, cw - 1, ch - 1};
            break;
        case TTabPosition::tpRight:
            *r = {r->Left - 3, r->Top - 5, r->Right + 3 + (FHideTabs ? 1 : 0), ch - 1};
            break;
        }
        // Never inverted, whatever the sizes.
        if (r->Bottom < r->Top) r->Bottom = r->Top;
        if (r->Right < r->Left) r->Right = r->Left;
        return;
    }
    // Only when the base succeeded and the style is tsTabs: each rect is nudged 2 pixels by tab
    // side, on one-line top tabs with auto-size the last tab reaches the control's right edge, and
    // at run time the tabs offset is added.
    case vcl::TCM_GETITEMRECT: {
        vcl::TPageControl::Dispatch(Message);
        auto* r = reinterpret_cast<TRect*>(Message.LParam);
        if (!Message.Result || !r || Style() != vcl::TTabStyle::tsTabs) return;
        switch (TabPosition()) {
        case TTabPosition::tpTop:
            if (!MultiLine()) {
                r->Left -= 2;
                r->Right -= 2;
                if (FTabWidthAutoSize && int(Message.WParam) == TabCount() - 1) r->Right = FWidth;
            }
            r->Top -= 2;
            r->Bottom -= 2;
            break;
        case TTabPosition::tpBottom:
            if (!MultiLine()) {
                r->Left -= 2;
                r->Right -= 2;
            }
            r->Top += 2;
            r->Bottom += 2;
            break;
        case TTabPosition::tpLeft:
            r->Left -= 2;
            r->Right -= 2;
            break;
        case TTabPosition::tpRight:
            r->Left += 2;
            r->Right += 2;
            break;
        }
        if (!Designing()) {
            r->Left += FTabsOffset->X();
            r->Right += FTabsOffset->X();
            r->Top += FTabsOffset->Y();
            r->Bottom += FTabsOffset->Y();
        }
        return;
    }
    case vcl::CN_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
        // A Result of 1 vetoes the change. A page that is not a TVaDiroTabSheet yields null and
        // the change is refused; if a handler frees the control, Message is left alone.
        if (hdr && hdr->code == vcl::TCN_SELCHANGING) {
            // The page named is the one the platform is about to select, whether a click or a
            // key started the change.
            FNewTabSheet = dynamic_cast<TVaDiroTabSheet*>(PageForTab(FPendingSel));
            bool allow = FNewTabSheet ? CanChange() : false;
            if (!alive) return;
            Message.Result = allow ? 0 : 1;
            return;
        }
        break;
    }
    // Repaints so the drawn selection follows a selection set by code.
    case vcl::TCM_SETCURSEL:
        vcl::TPageControl::Dispatch(Message);
        if (alive && !Designing()) Invalidate();
        return;
    // PaintWindow covers every pixel, so erasing is reported done and skipped.
    case WM_ERASEBKGND:
        Message.Result = 1;
        return;
    // A move or resize drops the buffer, then the base still handles the message.
    case WM_WINDOWPOSCHANGED:
        FBufferValid = false;
        break;
    // The parent's background changed: drop the buffer and repaint; the base never sees this
    // message.
    case CWM_CheckParentBg:
        FBufferValid = false;
        Invalidate();
        return;
    // Hover is re-tested after the base has handled the move or release, never as a press.
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        vcl::TPageControl::Dispatch(Message);
        if (alive && !Designing())
            TestActive(GET_X_LPARAM(Message.LParam) + (HasTabsOffset() ? FTabsOffset->X() : 0),
                       GET_Y_LPARAM(Message.LParam) + (HasTabsOffset() ? FTabsOffset->Y() : 0),
                       false);
        return;
    case WM_LBUTTONDOWN: {
        // The point was moved back for the platform; the hot tab is tested where it is drawn.
        int x = GET_X_LPARAM(Message.LParam) + (HasTabsOffset() ? FTabsOffset->X() : 0);
        int y = GET_Y_LPARAM(Message.LParam) + (HasTabsOffset() ? FTabsOffset->Y() : 0);
        vcl::TPageControl::Dispatch(Message);
        if (alive && !Designing()) TestActive(x, y, true);
        return;
    }
    // (-1, -1) lies in no tab, so the hover clears and the last hot tab repaints.
    case vcl::CM_MOUSELEAVE:
        vcl::TPageControl::Dispatch(Message);
        if (alive) TestActive(-1, -1, false);
        return;
    // A non-zero step moves to the next or previous page, and Result 1 marks the key as used.
    case vcl::CM_DIALOGKEY:
        if (int step = DialogKeyPageStep(Message)) {
            SelectNextPage(step > 0, true);
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    vcl::TPageControl::Dispatch(Message);
}

// Applies the streamed tab size once all properties are read, by the same rule as UpDateTabs.
void TVaDiroPageControl::Loaded() {
    vcl::TPageControl::Loaded();
    SetItemSize(TabWidth(), TabHeight() > 0 ? TabHeight() : FDefaultItemHeight);
    Realign();
}

void TVaDiroPageControl::Resize() {
    vcl::TPageControl::Resize();
    // Auto-sized tab widths depend on the control's width.
    if (FTabWidthAutoSize) UpDateTabs();
}

void TVaDiroPageControl::PaintWindow(HDC DC) {
    TComponentRef<TVaDiroPageControl> alive(this);
    // The bitmap is at least 1 by 1. FBgBit must be filled before the tabs are drawn, as
    // transparent tabs copy their slice of it.
    int w = std::max(1, FWidth), h = std::max(1, FHeight);
    TBitmap32 bmp(w, h);
    if (FTransparent && !Designing()) {
        FBgBit->SetSize(w, h);
        // Taking the parent's image can run code that frees this control, hence the alive check.
        GetParentImage(this, *FBgBit, BoundsRect());
        if (!alive) return;
        CopyAt(*FBgBit, bmp, 0, 0);
    } else {
        bmp.Clear(gfx::Color32(gfx::ColorToRGB(FColor)));
    }
    if (TabCount() > 0 && !FHideTabs) {
        int j = 0;
        int sel = TabIndex();
        // j counts only drawn tabs, so it matches the selected and hot tab indexes; pages being
        // destroyed are skipped as well.
        for (int i = 0; i < PageCount() && alive; ++i) {
            vcl::TTabSheet* p = Pages(i);
            if (!p->TabVisible() ||
                p->ComponentState().Contains(vcl::TComponentStateFlag::csDestroying))
                continue;
            DrawTab(i, j, GetItemRect(j), j == sel, j == FActiveTabIndex, bmp);
            ++j;
        }
    }
    if (alive) BlitTo(DC, bmp);
}

// TI is the page index and TabIdx the visible-tab index; a rect with no area, hidden tabs or a
// page index out of range draws nothing.
void TVaDiroPageControl::DrawTab(int TI, int TabIdx, const TRect& R, bool Active, bool MouseIn,
                                 TBitmap32& Dest) {
    int W = R.Width(), H = R.Height();
    if (W <= 0 || H <= 0 || FHideTabs || TI < 0 || TI >= PageCount()) return;
    TComponentRef<TVaDiroPageControl> alive(this);
    auto* sheet = dynamic_cast<TVaDiroCustomTabSheet*>(Pages(TI));
    TBitmap32 tab(W, H);
    bool designing = Designing();
    if (designing) {
        // At design time the tab is a flat fill, one colour for the selected tab and another for
        // the rest, with no pictures looked up.
        tab.Clear(gfx::Color32(Active ? 0x0000C7F9 : 0x00D4CEC1));
    } else if (FTransparent) {
        CopyAt(*FBgBit, tab, -R.Left, -R.Top);
    } else {
        tab.Clear(gfx::Color32(gfx::ColorToRGB(FColor)));
    }
    TVaDiroImage* icon = nullptr;
    if (!designing) {
        // Selected wins over hovered, which wins over normal, both for the strip picture and the
        // sheet's icon.
        const TKvResID& bg =
            Active ? FTabDownPicture : (MouseIn ? FTabHotPicture : FTabNormalPicture);
        TKvResID iconId;
        if (sheet)
            iconId = Active ? sheet->FTabDownImage
                            : (MouseIn ? sheet->FTabHotImage : sheet->FTabNormalImage);
        if (TVaDiroImage* img = TVaDiroResManagerObj()->GetImageByName(bg, true))
            StretchBitmap(*img, tab, true);
        if (!iconId.empty()) icon = TVaDiroResManagerObj()->GetImageByName(iconId, true);
    }
    if (icon) {
        int x = 0, y = 0;
        // With auto-size the icon is centred before the image offset is added, e.g. a 16x16 icon
        // in a 100x26 tab starts at (42, 5).
        if (FTabWidthAutoSize) {
            x = (W - icon->Width()) / 2;
            y = (H - icon->Height()) / 2;
        }
        tab.Draw(FTabImageOffset->X() + x, FTabImageOffset->Y() + y, *icon);
    }
    vcl::TBitmap32Canvas canvas(tab);
    vcl::TFont font;
    // Font by state: FFontActive, FFontHot or the page's own font, then scaled for DPI against the
    // page's font.
    font.Assign(Active ? FFontActive.get() : (MouseIn ? FFontHot.get() : Pages(TI)->Font()));
    SetDPIScaledFont(*Pages(TI)->Font(), font);
    canvas.SetFont(&font);
    canvas.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    int x = 0, y = 0;
    // Centring uses the width of "A", not of the caption, so text starts near the middle: a
    // 100-wide tab with an 8-pixel "A" gives x = 46 before the scaled caption offset.
    if (FTabWidthAutoSize) {
        x = (W - canvas.TextWidth("A")) / 2;
        y = (H - canvas.TextHeight("A")) / 2;
    }
    x += GetDPIScaledPixels(this, FTabCaptionOffset->X());
    y += GetDPIScaledPixels(this, FTabCaptionOffset->Y());
    std::string text = Pages(TI)->Caption();
    // A blurred glow is drawn under the caption first, then the caption over it.
    if (FCaptionLight->Active()) {
        TRect tr = gfx::Bounds(x, y, canvas.TextWidth(text), canvas.TextHeight(text));
        DrawEffectText(canvas, tr, text, gfx::DT_VCENTER | gfx::DT_SINGLELINE, 0,
                       FCaptionLight->Color(), FCaptionLight->BlurRadius(), false);
    }
    canvas.TextOut(x, y, text);
    if (OnKvDrawTab) {
        // The handler is copied before the call, so one that reassigns OnKvDrawTab does not
        // replace the running call; it may draw over tab before tab goes to Dest.
        TKvDrawTabEvent call = OnKvDrawTab;
        call(TabIdx, R, Active, MouseIn, tab);
        if (!alive) return;
    }
    CopyAt(tab, Dest, R.Left, R.Top);
}

// --- TVaDiroCustomTabSheet -----------------------------------------------------------------

TVaDiroCustomTabSheet::TVaDiroCustomTabSheet(vcl::TComponent* AOwner)
    : vcl::TTabSheet(AOwner), FBgBitmap(std::make_unique<TBitmap32>()),
      FParentBg(std::make_unique<TBitmap32>()) {
    // Registration runs its body once however many sheets are made. Sheets start white and do not
    // take their parent's colour.
    RegisterVaDiroTabsClasses();
    FColor = 0x00FFFFFF;
    FParentColor = false;
    FControlStyle.Include(vcl::TControlStyleFlag::csOpaque);
    if (!IsDesigning(this)) {
        TKvWinControlHelperObj()->Add(this);
        FRegistered = true;
    }
}

TVaDiroCustomTabSheet::~TVaDiroCustomTabSheet() {
    if (FRegistered) TKvWinControlHelperObj()->Remove(this);
    // Detaches from the page control so it no longer lists this sheet.
    SetPageControl(nullptr);
}

TVaDiroPageControl* TVaDiroCustomTabSheet::SkinPageControl() const {
    // Null when the owning page control is not a skinned one.
    return dynamic_cast<TVaDiroPageControl*>(PageControl());
}

void TVaDiroCustomTabSheet::SetAlpha(uint8_t Value) {
    if (FAlpha == Value) return;
    FAlpha = Value;
    FBufferValid = false;
    Invalidate();
}

void TVaDiroCustomTabSheet::SetTabNormalImage(const TKvResID& Value) {
    if (FTabNormalImage == Value) return;
    FTabNormalImage = Value;
    Invalidate();
}

void TVaDiroCustomTabSheet::SetTabDownImage(const TKvResID& Value) {
    if (FTabDownImage == Value) return;
    FTabDownImage = Value;
    Invalidate();
}

void TVaDiroCustomTabSheet::SetTabHotImage(const TKvResID& Value) {
    if (FTabHotImage == Value) return;
    FTabHotImage = Value;
    Invalidate();
}

void TVaDiroCustomTabSheet::CreateParams(vcl::TCreateParams& Params) {
    vcl::TTabSheet::CreateParams(Params);
    // No full redraw on resize; WM_SIZE decides what to repaint.
    Params.ClassStyle &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

// Sizes both bitmaps, at least 1 by 1; the parent background matches the page control's size. Only
// a see-through sheet (FAlpha below 255) on a transparent control takes the control's picture,
// otherwise it is the sheet's own colour.
void TVaDiroCustomTabSheet::CheckParentBg() {
    TVaDiroPageControl* pc = SkinPageControl();
    FBgBitmap->SetSize(std::max(1, FWidth), std::max(1, FHeight));
    int pw = pc ? pc->Width() : FWidth, ph = pc ? pc->Height() : FHeight;
    FParentBg->SetSize(std::max(1, pw), std::max(1, ph));
    bool designing = IsDesigning(this);
    if (!designing && FAlpha != 255 && pc && pc->Transparent()) {
        TBitmap32* bg = pc->GetBackgroundPicture();
        // The control paints before its pages; until it has, take its picture now.
        if (bg->Width() != pw || bg->Height() != ph) {
            bg->SetSize(std::max(1, pw), std::max(1, ph));
            GetParentImage(pc, *bg, pc->BoundsRect());
        }
        CopyAt(*bg, *FParentBg, 0, 0);
    } else {
        FParentBg->Clear(gfx::Color32(gfx::ColorToRGB(FColor)));
    }
}

// The control's picture is offset by the sheet's position so they line up: a sheet at (4, 30)
// shows the control's pixel (4, 30) at its corner. FColor is then blended over it at FAlpha, and
// the optional frame is one pixel wide.
void TVaDiroCustomTabSheet::BuildBitmap(bool WithFrame) {
    CheckParentBg();
    TBitmap32& b = *FBgBitmap;
    CopyAt(*FParentBg, b, -FLeft, -FTop);
    HDC dc = CreateBitmapDC(&b);
    ColorBlend(dc, gfx::Bounds(0, 0, b.Width(), b.Height()), FColor, FAlpha);
    DeleteDC(dc);
    if (WithFrame && FFrameVisible) {
        gfx::TColor32 c = gfx::Color32(gfx::ColorToRGB(FFrameColor));
        int W = b.Width(), H = b.Height();
        for (int x = 0; x < W; ++x) {
            b.SetPixel(x, 0, c);
            b.SetPixel(x, H - 1, c);
        }
        for (int y = 0; y < H; ++y) {
            b.SetPixel(0, y, c);
            b.SetPixel(W - 1, y, c);
        }
    }
    FBufferValid = true;
}

TBitmap32* TVaDiroCustomTabSheet::GetBackgroundPicture() {
    // Built only while empty, and then without the frame, since callers want the background alone.
    if (FBgBitmap->Width() == 0 || FBgBitmap->Height() == 0) BuildBitmap(false);
    return FBgBitmap.get();
}

void TVaDiroCustomTabSheet::PaintWindow(HDC DC) {
    // Rebuilt on every paint, whatever FBufferValid says.
    BuildBitmap(true);
    BlitTo(DC, *FBgBitmap);
}

void TVaDiroCustomTabSheet::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        Message.Result = 1;
        return;
    case WM_SIZE:
        vcl::TTabSheet::Dispatch(Message);
        FBufferValid = false;
        // Only a frame moves with size, so without one a resize needs no repaint.
        if (FFrameVisible) Invalidate();
        return;
    case vcl::CM_COLORCHANGED:
        vcl::TTabSheet::Dispatch(Message);
        FBufferValid = false;
        Invalidate();
        return;
    case CWM_CheckParentBg:
        // Ignored at design time; clearing FUpdateChanged lets the next Change invalidate this
        // sheet again.
        if (!IsDesigning(this)) {
            FBufferValid = false;
            FUpdateChanged = false;
            Invalidate();
        }
        return;
    default:
        break;
    }
    vcl::TTabSheet::Dispatch(Message);
}

} // namespace vadiro
