/*
 * Skins the owner's menu items by measuring and painting each into an in-memory picture of its
 * popup menu window, then handing that picture to the window as a per-pixel-alpha layered window.
 * A thread-local WH_CALLWNDPROC hook exists while at least one run-time skin lives. It sees each
 * menu-class window's WM_CREATE, strips the class drop shadow, subclasses the window with
 * MenuWndProc and lets every skin take over newly made items. MeasureMenuItem sizes items.
 * AdvancedDrawItemHandler finds or rebuilds the window's record in TMenuWnds, restores the item's
 * background, calls PaintMenuItem and pushes the picture to the screen. lCanERASEBKGND links
 * measuring, drawing and the window procedure.
 */
#include "forms/uVaDiroMenu.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <strings.h>

namespace vadiro {

using namespace vcl;
using namespace win;
using gfx::TBitmap32;

int gMenuFontQuality = 0;

namespace {

// --- The process-wide hook and the subclassed menu windows ---

HHOOK hMenuHook = nullptr;
// The procedure each subclassed menu window had before: per window, so that a window of
// another procedure is never given the wrong one; an entry goes with its window.
std::map<HWND, WNDPROC> lMenuOldWndProcs;
// Set false by every measure and back to true at the end of a draw; while false, MenuWndProc
// reports WM_ERASEBKGND as handled and swallows WM_NCPAINT, so the window's own painting cannot
// cover the layered picture.
bool lCanERASEBKGND = true;
// The settings as they were before the hook turned them off.
BOOL lOldSPI_SETSELECTIONFADE = 1, lOldSPI_SETMENUFADE = 1, lOldSPI_SETMENUANIMATION = 1;
// The living skin components: a menu window that goes drops its records from each.
std::vector<TVaDiroMenu*>& Skins() {
    // Constructors append and destructors erase; the hook is installed when this list goes from
    // empty to one entry and removed when it empties again.
    static std::vector<TVaDiroMenu*> skins;
    return skins;
}

// A window with no stored procedure falls back to DefWindowProc. WM_NCDESTROY drops the window's
// entry and every skin's record of it, and is still passed on afterwards so the original procedure
// sees it.
LRESULT MenuWndProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto it = lMenuOldWndProcs.find(hWnd);
    WNDPROC old = it != lMenuOldWndProcs.end() ? it->second : nullptr;
    if (!lCanERASEBKGND) {
        if (Msg == WM_ERASEBKGND) return 1;
        if (Msg == WM_NCPAINT) return 0;
    }
    if (Msg == WM_NCDESTROY) {
        lMenuOldWndProcs.erase(hWnd);
        for (TVaDiroMenu* s : Skins())
            s->MenuWnds()->Remove(hWnd);
    }
    return old ? CallWindowProc(old, hWnd, Msg, wParam, lParam)
               : DefWindowProc(hWnd, Msg, wParam, lParam);
}

LRESULT WindowsHook(int code, WPARAM wParam, LPARAM lParam) {
    // Chained first, so other hooks see every message whatever this one does with it.
    LRESULT result = CallNextHookEx(hMenuHook, code, wParam, lParam);
    if (code != HC_ACTION) return result;
    auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (!cwp || cwp->message != WM_CREATE) return result;
    // GetClassName truncates to the buffer; the length check of six rejects any other name before
    // the case-insensitive compare with kMenuClassName.
    char name[21] = {};
    int len = GetClassName(cwp->hwnd, name, sizeof name);
    if (len != 6 || strcasecmp(name, kMenuClassName) != 0) return result;
    LONG_PTR style = GetClassLong(cwp->hwnd, GCL_STYLE);
    // CS_DROPSHADOW is a class style, so this changes the class itself; the test keeps it to one
    // SetClassLong per class.
    if (style & CS_DROPSHADOW) SetClassLong(cwp->hwnd, GCL_STYLE, style & ~LONG_PTR(CS_DROPSHADOW));
    auto current = reinterpret_cast<WNDPROC>(GetWindowLong(cwp->hwnd, GWL_WNDPROC));
    // Without this test a window seen twice would store MenuWndProc as its own old procedure and
    // call itself endlessly.
    if (current != &MenuWndProc) {
        lMenuOldWndProcs[cwp->hwnd] = current;
        SetWindowLong(cwp->hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuWndProc));
    }
    // Items made since the skins took over their owners' items, before they are measured.
    for (TVaDiroMenu* s : std::vector<TVaDiroMenu*>(Skins()))
        s->SetupOwnerDrawnItems();
    return result;
}

BOOL GetSetting(UINT action) {
    // Starts at 1, so a failed query reads as on and RemoveHook later turns the setting back on.
    BOOL value = 1;
    SystemParametersInfo(action, 0, &value, 0);
    return value;
}

// Process-local: no profile write, no broadcast.
void SetSetting(UINT action, BOOL value) {
    // These SET actions carry the value in the pointer argument itself, not through a pointer to
    // it.
    SystemParametersInfo(action, 0, reinterpret_cast<void*>(intptr_t(value)), 0);
}

void InstallHook() {
    // The old values are read before anything is turned off, so RemoveHook can give each back.
    lOldSPI_SETSELECTIONFADE = GetSetting(SPI_GETSELECTIONFADE);
    lOldSPI_SETMENUFADE = GetSetting(SPI_GETMENUFADE);
    lOldSPI_SETMENUANIMATION = GetSetting(SPI_GETMENUANIMATION);
    SetSetting(SPI_SETSELECTIONFADE, 0);
    SetSetting(SPI_SETMENUFADE, 0);
    SetSetting(SPI_SETMENUANIMATION, 0);
    // A null module and the current thread id make the hook thread-local: only menus of the thread
    // that made the first skin are caught.
    hMenuHook = SetWindowsHookEx(WH_CALLWNDPROC, &WindowsHook, nullptr, GetCurrentThreadId());
    lCanERASEBKGND = true;
}

void RemoveHook() {
    if (hMenuHook) UnhookWindowsHookEx(hMenuHook);
    hMenuHook = nullptr;
    SetSetting(SPI_SETSELECTIONFADE, lOldSPI_SETSELECTIONFADE);
    SetSetting(SPI_SETMENUFADE, lOldSPI_SETMENUFADE);
    SetSetting(SPI_SETMENUANIMATION, lOldSPI_SETMENUANIMATION);
    // Windows still subclassed keep working: the procedure passes everything on.
    lCanERASEBKGND = true;
}

TCustomForm* MainForm() {
    // Null when there is no Application; Scaled and the font scaling then get a null form.
    return Application ? Application->MainForm() : nullptr;
}

const TBitmap32* StoreImage(const TKvResID& ResID) {
    // An empty ID yields null without asking the resource manager.
    if (ResID.empty()) return nullptr;
    return TVaDiroResManagerObj()->GetImageByName(ResID, true);
}

// A frame of a 3-frame strip, ready to blend; null when the strip or the frame is missing.
struct TStrip {
    TDynVaDiroImage Frames;
    explicit TStrip(const TKvResID& ResID) {
        // Frames are used by PaintMenuItem as 0 enabled, 1 selected and 2 disabled; each is set to
        // blend so its transparent pixels keep what lies beneath.
        if (const TBitmap32* img = StoreImage(ResID)) SpliteImg(img, 3, Frames);
        for (auto& f : Frames)
            if (f) f->SetDrawMode(gfx::TDrawMode::dmBlend);
    }
    const TBitmap32* Frame(size_t i) const {
        return i < Frames.size() && Frames[i] && !Frames[i]->Empty() ? Frames[i].get() : nullptr;
    }
};

// Round to nearest, halves to even.
int RoundEven(double v) {
    return int(std::nearbyint(v));
}

} // namespace

bool MenuHookInstalled() {
    return hMenuHook != nullptr;
}

int MenuHookWindowCount() {
    // Windows subclassed and not yet destroyed, since an entry leaves on WM_NCDESTROY.
    return int(lMenuOldWndProcs.size());
}

// --- TMenuWnds ---

TMenuWnds::TMenuWnds() = default;
TMenuWnds::~TMenuWnds() {
    Clear();
}

PMenuWnd TMenuWnds::Add(const TMenuWndRec& Data) {
    // Fresh bitmaps with copies of Data's, so the caller keeps its own; the record sits behind a
    // unique_ptr, so the returned pointer stays valid across later Adds until the record is
    // removed or purged.
    auto rec = std::make_unique<TMenuWndRec>();
    rec->Handle = Data.Handle;
    rec->hBit = std::make_unique<TBitmap32>();
    if (Data.hBit) rec->hBit->Assign(*Data.hBit);
    rec->BgBmp32 = std::make_unique<TBitmap32>();
    if (Data.BgBmp32) rec->BgBmp32->Assign(*Data.BgBmp32);
    FList.push_back(std::move(rec));
    return FList.back().get();
}

void TMenuWnds::Purge() {
    // A window that is gone is never confused with a later one: handles are not reused and
    // IsWindow fails for a destroyed window.
    for (size_t i = FList.size(); i-- > 0;) {
        HWND h = FList[i]->Handle;
        // A record of a merely hidden window is dropped too, so a menu shown again gets its
        // picture rebuilt. Walking backward keeps erasure from skipping a record.
        if (!IsWindow(h) || !IsWindowVisible(h)) FList.erase(FList.begin() + ptrdiff_t(i));
    }
}

PMenuWnd TMenuWnds::Find(HWND Handle) {
    Purge();
    for (auto& r : FList)
        if (r->Handle == Handle) return r.get();
    return nullptr;
}

TBitmap32* TMenuWnds::GetHBITMAP(HWND Handle) {
    PMenuWnd r = Find(Handle);
    return r ? r->hBit.get() : nullptr;
}

TBitmap32* TMenuWnds::GetBgPng(HWND Handle) const {
    // Unlike Find, no purge: this may return the background of a hidden window.
    for (auto& r : FList)
        if (r->Handle == Handle) return r->BgBmp32.get();
    return nullptr;
}

void TMenuWnds::Remove(HWND Handle) {
    // Removes every record of the handle, not just the first.
    std::erase_if(FList, [&](const auto& r) { return r->Handle == Handle; });
}

void TMenuWnds::Clear() {
    FList.clear();
}

// --- TVaDiroMenu ---

TVaDiroMenu::TVaDiroMenu(TComponent* AOwner)
    : TComponent(AOwner), FOwner(AOwner), FMenuWnds(std::make_unique<TMenuWnds>()),
      FFont(std::make_unique<TFont>()), FHotFont(std::make_unique<TFont>()) {
    RegisterVaDiroMenuClasses();
    FFont->SetSize(9);
    FHotFont->SetColor(gfx::clWhite);
    FHotFont->SetSize(9);
    // At design time nothing is hooked or taken over; only the design branch of Notification acts.
    if (!ComponentState().Contains(TComponentStateFlag::csDesigning)) {
        if (Skins().empty()) InstallHook();
        Skins().push_back(this);
        SetupMenus();
        SetupMenuItems();
    }
}

TVaDiroMenu::~TVaDiroMenu() {
    // Clears the pictures first. Only a skin that registered itself unhooks its items;
    // CleanupMenuItem erases the back entry each time, so the loop ends, and the last skin removes
    // the hook.
    Destroying();
    FMenuWnds->Clear();
    auto& skins = Skins();
    if (auto it = std::find(skins.begin(), skins.end(), this); it != skins.end()) {
        skins.erase(it);
        while (!FMenuItemList.empty())
            CleanupMenuItem(FMenuItemList.back());
        if (skins.empty()) RemoveHook();
    }
}

void TVaDiroMenu::SetFont(const TFont* Value) {
    FFont->Assign(Value);
}

void TVaDiroMenu::SetHotFont(const TFont* Value) {
    FHotFont->Assign(Value);
}

void TVaDiroMenu::Loaded() {
    TComponent::Loaded();
    // Menus streamed in after construction are made owner-drawn here, at design time as well.
    SetupMenus();
    if (!ComponentState().Contains(TComponentStateFlag::csDesigning)) SetupMenuItems();
}

// Without a designer to set it beforehand, the owner's menus are made owner-drawn here, at run
// time too: otherwise no item would ever reach the skin.
void TVaDiroMenu::SetupMenus() {
    if (!FOwner) return;
    for (int i = 0; i < FOwner->ComponentCount(); ++i)
        if (auto* m = dynamic_cast<TMenu*>(FOwner->Components(i))) m->SetOwnerDraw(true);
}

void TVaDiroMenu::SetupMenuItems() {
    if (!FOwner) return;
    for (int i = 0; i < FOwner->ComponentCount(); ++i)
        if (auto* item = dynamic_cast<TMenuItem*>(FOwner->Components(i))) SetupMenuItem(item);
}

void TVaDiroMenu::SetupOwnerDrawnItems() {
    if (!FOwner) return;
    for (int i = 0; i < FOwner->ComponentCount(); ++i) {
        auto* item = dynamic_cast<TMenuItem*>(FOwner->Components(i));
        // An item with OnAdvancedDrawItem set belongs to this skin, another skin or the
        // application, and is skipped.
        if (!item || item->OnAdvancedDrawItem) continue;
        // A menu made owner-drawn now would be rebuilt under its open window: left alone.
        if (TMenu* m = item->GetParentMenu(); m && m->OwnerDraw()) SetupMenuItem(item);
    }
}

void TVaDiroMenu::SetupMenuItem(TMenuItem* Item) {
    // Never replaces an existing handler. The handlers capture this, so FreeNotification makes
    // Notification unhook the item before it dies, and the list check keeps a second take-over
    // from adding a duplicate.
    if (!Item || Item->OnAdvancedDrawItem) return;
    Item->OnAdvancedDrawItem = [this](TObject* Sender, TCanvas* ACanvas, gfx::TRect ARect,
                                      TOwnerDrawState State) {
        AdvancedDrawItemHandler(Sender, ACanvas, ARect, State);
    };
    Item->OnMeasureItem = [this](TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) {
        MeasureMenuItem(Sender, ACanvas, Width, Height);
    };
    Item->FreeNotification(this);
    if (std::find(FMenuItemList.begin(), FMenuItemList.end(), Item) == FMenuItemList.end())
        FMenuItemList.push_back(Item);
    // Its menu must be owner-drawn for the events to be asked (a menu of another owner too).
    if (TMenu* m = Item->GetParentMenu()) m->SetOwnerDraw(true);
}

void TVaDiroMenu::CleanupMenuItem(TMenuItem* Item) {
    auto it = std::find(FMenuItemList.begin(), FMenuItemList.end(), Item);
    // Only listed items are touched, so handlers set by the application or another skin are never
    // cleared.
    if (it == FMenuItemList.end()) return;
    FMenuItemList.erase(it);
    Item->OnAdvancedDrawItem = nullptr;
    Item->OnMeasureItem = nullptr;
    Item->RemoveFreeNotification(this);
}

void TVaDiroMenu::DrawMenuItem(TMenuItem* Item) {
    SetupMenuItem(Item);
}

void TVaDiroMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (ComponentState().Contains(TComponentStateFlag::csDesigning)) {
        // At design time only inserts matter: this component's own insert makes all the owner's
        // menus owner-drawn, a newly dropped menu is made owner-drawn.
        if (Operation != TOperation::opInsert) return;
        if (AComponent == this)
            SetupMenus();
        else if (auto* m = dynamic_cast<TMenu*>(AComponent))
            m->SetOwnerDraw(true);
        return;
    }
    // A component announced while it is being built is not a menu item yet; such items are
    // taken over as a menu window opens, or by DrawMenuItem or SetupMenuItems.
    auto* item = dynamic_cast<TMenuItem*>(AComponent);
    if (!item) {
        // The record of a removed item goes whatever its state (it may be half destroyed).
        if (Operation == TOperation::opRemove) {
            // Compared by address only, with no call into the half-destroyed component.
            auto it = std::find(FMenuItemList.begin(), FMenuItemList.end(), AComponent);
            if (it != FMenuItemList.end()) FMenuItemList.erase(it);
        }
        return;
    }
    if (Operation == TOperation::opRemove)
        CleanupMenuItem(item);
    else
        SetupMenuItem(item);
}

int TVaDiroMenu::Scaled(int Pixels) const {
    // Every size is scaled by the main form's DPI.
    return GetDPIScaledPixels(MainForm(), Pixels);
}

bool TVaDiroMenu::IsFirstMeauItem(const TMenuItem* Item) {
    // First when no visible sibling comes before it; a parent-less item counts as first and a
    // hidden item never does. Siblings [A hidden, B visible]: B is first.
    if (!Item || !Item->Visible()) return false;
    TMenuItem* p = Item->Parent();
    if (!p) return true;
    for (int i = 0; i < p->Count() && p->Items(i) != Item; ++i)
        if (p->Items(i)->Visible()) return false;
    return true;
}

bool TVaDiroMenu::IsLastMenuItem(const TMenuItem* Item) {
    if (!Item || !Item->Visible()) return false;
    TMenuItem* p = Item->Parent();
    if (!p) return true;
    for (int i = p->Count() - 1; i >= 0 && p->Items(i) != Item; --i)
        if (p->Items(i)->Visible()) return false;
    return true;
}

bool TVaDiroMenu::MenuIsRightToLeft(const TMenuItem* Item) {
    TMenu* m = Item ? Item->GetParentMenu() : nullptr;
    return m && m->IsRightToLeft();
}

bool TVaDiroMenu::IsInTopMainMenu(const TMenuItem* Item) {
    // Items of the menu bar itself have the TMainMenu as parent component and are left to the
    // system's drawing by both handlers.
    return Item && dynamic_cast<TMainMenu*>(Item->GetParentComponent()) != nullptr;
}

void TVaDiroMenu::MeasureMenuItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) {
    auto* Item = dynamic_cast<TMenuItem*>(Sender);
    if (!Item || !ACanvas || Item->ComponentState().Contains(TComponentStateFlag::csDestroying))
        return;
    lCanERASEBKGND = false;
    int BO = Scaled(FBorderOffset), GW = Scaled(FGlyphBarWidth);
    if (Item->IsLine()) {
        Height = Scaled(3);
        return;
    }
    if (IsInTopMainMenu(Item)) return;
    ACanvas->Font()->Assign(FFont.get());
    SetDPIScaledFont(MainForm(), *ACanvas->Font());
    // At 100% with BO 6 and GW 31, a caption 60 wide gives 60 + 12 + 31 = 103.
    Width = ACanvas->TextWidth(StripHotkey(Item->Caption())) + 2 * BO + GW;
    // The shortcut is drawn right-aligned N4 in from the caption's right edge: it gets room of
    // its own (a gap of two blanks and N4 + N1) so that it never runs into the caption.
    if (Item->ShortCut() != scNone)
        Width +=
            ACanvas->TextWidth("  " + ShortCutToText(Item->ShortCut())) + Scaled(4) + Scaled(1);
    // Height is the highlight image's height plus BO/2: an image 24 high with BO 6 gives 27.
    // Without the image the height stays as passed in, but the border padding below is still
    // added.
    if (const TBitmap32* hi = StoreImage(Fmenu_hilight); hi && !hi->Empty())
        Height = hi->Height() + BO / 2;
    bool first = IsFirstMeauItem(Item), last = IsLastMenuItem(Item);
    // Padding for the first and last items: an only item gets the full BO (27 + 6 = 33); a first
    // or last one gets BO/2 (30).
    if (first && last)
        Height += BO;
    else if (first || last)
        Height += BO / 2;
}

void TVaDiroMenu::UpdateWindow(HWND Wnd, const gfx::TRect& R, TBitmap32& Bits) {
    HDC src = CreateBitmapDC(&Bits);
    if (!src) return;
    POINT dst{R.Left, R.Top}, size{R.Width(), R.Height()}, at{0, 0};
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    // The whole bitmap, from its origin, becomes the window's image at its screen position; a
    // failed DC leaves the window as it was.
    UpdateLayeredWindow(Wnd, nullptr, &dst, &size, src, &at, 0, &blend, ULW_ALPHA);
    DeleteDC(src);
}

void TVaDiroMenu::AdvancedDrawItemHandler(TObject* Sender, TCanvas* ACanvas, gfx::TRect ARect,
                                          TOwnerDrawState State) {
    auto* Item = dynamic_cast<TMenuItem*>(Sender);
    if (!Item || !ACanvas) return;
    HWND wnd = WindowFromDC(ACanvas->Handle());
    if (!IsWindow(wnd) || IsInTopMainMenu(Item)) return;
    FMenuWindowHandle = wnd;
    RECT R;
    GetWindowRect(wnd, &R);
    if (R.Width() <= 0 || R.Height() <= 0) return;
    LONG_PTR ex = GetWindowLong(wnd, GWL_EXSTYLE);
    // Made layered once, on the first item drawn into the window.
    if (!(ex & WS_EX_LAYERED)) SetWindowLong(wnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    int BO = Scaled(FBorderOffset), BW = Scaled(FBorderWidth);
    // The item rectangle comes in client coordinates; the picture is of the whole window, so
    // it moves by where the client area lies in the window (the menu window's frame).
    POINT origin{0, 0};
    // Window at (100,200) with client origin (103,203): the item rectangle moves by (3,3).
    ClientToScreen(wnd, &origin);
    gfx::TRect rect = ARect;
    rect.Offset(origin.X - R.Left, origin.Y - R.Top);
    gfx::TRect ItemBgRect = rect;
    bool last = IsLastMenuItem(Item);
    // With BO 6 the first item's background starts 3 pixels lower and the last ends 3 higher,
    // keeping the highlight off the padding MeasureMenuItem added.
    if (IsFirstMeauItem(Item)) ItemBgRect.Top += BO / 2;
    if (last) ItemBgRect.Bottom -= BO / 2;

    PMenuWnd rec = FMenuWnds->Find(wnd);
    // A new or resized window gets a fresh record; the background is BW smaller on every side and
    // clamped at zero.
    if (!rec || rec->hBit->Width() != R.Width() || rec->hBit->Height() != R.Height()) {
        if (rec) FMenuWnds->Remove(wnd);
        TMenuWndRec data;
        data.Handle = wnd;
        data.hBit = std::make_unique<TBitmap32>(R.Width(), R.Height());
        data.BgBmp32 = std::make_unique<TBitmap32>(std::max(0, R.Width() - 2 * BW),
                                                   std::max(0, R.Height() - 2 * BW));
        if (const TBitmap32* bk = StoreImage(Fmenu_bk); bk && !data.BgBmp32->Empty())
            StretchBitmap(*bk, *data.BgBmp32, true);
        // The whole background at once, frame included; each item then renews its own part.
        data.BgBmp32->SetDrawMode(gfx::TDrawMode::dmOpaque);
        data.hBit->Draw(BW, BW, *data.BgBmp32);
        rec = FMenuWnds->Add(data);
    }
    TBitmap32& bits = *rec->hBit;
    TBitmap32& bg = *rec->BgBmp32;
    bg.SetDrawMode(gfx::TDrawMode::dmOpaque);
    gfx::TRect under = rect;
    // The background is drawn at (BW,BW), so shifting by -BW picks the matching part; copying it
    // opaque erases the item's old state before painting.
    under.Offset(-BW, -BW);
    bits.Draw(rect.Left, rect.Top, under, bg);

    // Painting may run code that frees this component; alive then reads null. The record is looked
    // up again because Find purges.
    TComponentRef<TComponent> alive(this);
    PaintMenuItem(Item, bits, ItemBgRect, State);
    if (!alive) return;
    rec = FMenuWnds->Find(wnd);
    if (!rec) return;
    bool selected = State.Contains(TOwnerDrawStateFlag::odSelected);
    // The item that was highlighted is now drawn plain; ARect is compared in client coordinates,
    // as it was stored.
    bool unhilite = !selected && rec->HiliteShown && rec->HiliteRect == ARect;
    if (selected) {
        rec->HiliteShown = true;
        rec->HiliteRect = ARect;
    } else if (unhilite) {
        rec->HiliteShown = false;
    }
    // A first paint pushes the picture once, with its last item, instead of once per item;
    // selections and unhighlights push at once.
    if (last || selected || unhilite) UpdateWindow(wnd, gfx::TRect(R), *rec->hBit);
    lCanERASEBKGND = true;
}

void TVaDiroMenu::PaintMenuItem(TMenuItem* Item, TBitmap32& Bitmap, const gfx::TRect& Rect,
                                TOwnerDrawState State) {
    if (!Item) return;
    int BO = Scaled(FBorderOffset), GW = Scaled(FGlyphBarWidth);
    int N1 = Scaled(1), N4 = Scaled(4);
    gfx::TRect GlyphRect = Rect;
    GlyphRect.Right = Rect.Left + GW;
    // At 100% on an item 0..200 wide: glyph bar 0..31, caption 32..188.
    gfx::TRect CaptionRect{Rect.Left + GW + N1, Rect.Top, Rect.Right - 2 * BO, Rect.Bottom};
    bool selected = State.Contains(TOwnerDrawStateFlag::odSelected);
    bool enabled = Item->Enabled() && !State.Contains(TOwnerDrawStateFlag::odDisabled) &&
                   !State.Contains(TOwnerDrawStateFlag::odGrayed);
    bool hasSub = Item->Count() > 0;

    TStrip arrow(FMenu_SubArrow);
    auto drawArrow = [&](size_t frame) {
        const TBitmap32* f = arrow.Frame(frame);
        if (!f) return;
        // Right edge 200, arrow 8 wide, BO 6: x = 200 - 18 = 182. Height 22 and arrow 9 give 6.5,
        // rounded to 6.
        int x = Rect.Right - (f->Width() + N4 + BO);
        int y = RoundEven((Rect.Height() - f->Height()) / 2.0 + Rect.Top);
        Bitmap.Draw(x, y, *f);
    };
    auto drawGlyph = [&] {
        // The mark shows only when checked and no image of the item fills the glyph bar; the
        // check's first frame sizes it, with the radio's as fallback.
        if (!State.Contains(TOwnerDrawStateFlag::odChecked)) return;
        TCustomImageList* images = Item->GetImageList();
        if (images && Item->ImageIndex() >= 0 && Item->ImageIndex() < images->Count()) return;
        TStrip check(FMenu_Check), radio(FMenu_Radio);
        const TBitmap32* cf = check.Frame(0);
        if (!cf) cf = radio.Frame(0);
        if (!cf) return;
        int x = (GlyphRect.Width() - cf->Width()) / 2 + GlyphRect.Left + N1;
        int y = RoundEven((GlyphRect.Height() - cf->Height()) / 2.0 + GlyphRect.Top) + N1;
        size_t frame = selected && enabled ? 1 : enabled ? 0 : 2;
        const TBitmap32* f = Item->RadioItem() ? radio.Frame(frame) : check.Frame(frame);
        if (f) Bitmap.Draw(x, y, *f);
    };

    if (selected && enabled) {
        gfx::TRect hr = Rect;
        // The highlight is inset BO/2 + N1 at the sides and N1 top and bottom, then stretched to
        // that size.
        hr.Left += BO / 2 + N1;
        hr.Right -= BO / 2 + N1;
        hr.Top += N1;
        hr.Bottom -= N1;
        if (hr.Width() > 0 && hr.Height() > 0)
            if (auto hi = ResizeImg(StoreImage(Fmenu_hilight), hr.Width(), hr.Height())) {
                hi->SetDrawMode(gfx::TDrawMode::dmBlend);
                Bitmap.Draw(hr.Left, hr.Top, *hi);
            }
        if (hasSub)
            drawArrow(1);
        else
            drawGlyph();
    } else {
        if (hasSub)
            drawArrow(enabled ? 0 : 2);
        else
            drawGlyph();
    }

    if (TCustomImageList* images = Item->GetImageList();
        images && Item->ImageIndex() >= 0 && Item->ImageIndex() < images->Count()) {
        TBitmap32 scaled;
        // In high-DPI mode a scaled copy is drawn when it can be made; otherwise the image list
        // draws at its native size. Both are centered in the glyph bar and on the item's height.
        if (AppIsHighDPIMode() &&
            GetDPIScaledImageList(MainForm(), images, Item->ImageIndex(), scaled)) {
            scaled.SetDrawMode(gfx::TDrawMode::dmBlend);
            int x = RoundEven((GlyphRect.Width() - scaled.Width()) / 2.0 + GlyphRect.Left);
            int y = RoundEven((Rect.Height() - scaled.Height()) / 2.0 + Rect.Top);
            Bitmap.Draw(x, y, scaled);
        } else {
            int x = RoundEven((GlyphRect.Width() - images->Width()) / 2.0 + GlyphRect.Left);
            int y = RoundEven((Rect.Height() - images->Height()) / 2.0 + Rect.Top);
            images->Draw(Bitmap, x, y, Item->ImageIndex(), true);
        }
    }

    if (Item->IsLine()) {
        gfx::TColor32 c = gfx::Color32(FLineColor);
        // A one-pixel line N1 below the top, inset BO/2 + N1 from the left and BO/2 + 2·N1 from
        // the right; no text follows.
        Bitmap.FillRect(Rect.Left + BO / 2 + N1, Rect.Top + N1, Rect.Right - BO / 2 - 2 * N1,
                        Rect.Top + N1 + 1, c);
        return;
    }

    // The hot font takes the normal font's size so selected text keeps its size; the local copy
    // keeps DPI scaling and color changes off the properties.
    FHotFont->SetSize(FFont->Size());
    TFont font;
    font.Assign(selected || State.Contains(TOwnerDrawStateFlag::odHotLight) ? FHotFont.get()
                                                                            : FFont.get());
    SetDPIScaledFont(MainForm(), font);
    if (!enabled) font.SetColor(13551034);
    if (Item->Default()) {
        auto style = font.Style();
        style.Include(TFontStyle::fsBold);
        font.SetStyle(style);
    }
    unsigned flags = MenuIsRightToLeft(Item) ? 38 : 36;
    HDC dc = CreateBitmapDC(&Bitmap);
    if (!dc) return;
    {
        TCanvas canvas(dc);
        canvas.Font()->Assign(&font);
        canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        HDC h = canvas.Handle();
        RECT cr = CaptionRect;
        DrawText(h, Item->Caption(), &cr, flags);
        if (Item->ShortCut() != scNone) {
            // The shortcut goes into the caption rectangle pulled in by N4 and is right-aligned
            // over the caption.
            RECT sr = CaptionRect;
            sr.Right -= N4;
            DrawText(h, ShortCutToText(Item->ShortCut()), &sr, flags | gfx::DT_RIGHT);
        }
    }
    // The canvas went out of scope above, before its DC is deleted.
    DeleteDC(dc);
}

// --- Streaming ---

void RegisterVaDiroMenuClasses() {
    // A function-local static runs the registration once even though every constructor calls this.
    // Each Default matches the field's initializer in the class.
    static const bool done = [] {
        // About only shows in the designer: never written.
        vcl::RegisterClass<TVaDiroMenu, TComponent>("TVaDiroMenu")
            .Enumeration<TKvAboutInfo>("About", &TVaDiroMenu::About, &TVaDiroMenu::SetAbout,
                                       {"aiVaDiroComponent"})
            .Stored(false)
            .Object<TFont>("Font", &TVaDiroMenu::Font)
            .Object<TFont>("HotFont", &TVaDiroMenu::HotFont)
            .Color("LineColor", &TVaDiroMenu::LineColor, &TVaDiroMenu::SetLineColor)
            .Default(gfx::TColor(12895428))
            .String("Menu_bk", &TVaDiroMenu::Menu_bk, &TVaDiroMenu::SetMenu_bk)
            .Default("VaDiroMenu_bk")
            .String("Menu_hilight", &TVaDiroMenu::Menu_hilight, &TVaDiroMenu::SetMenu_hilight)
            .Default("VaDiroMenu_hilight")
            .String("Menu_Check", &TVaDiroMenu::Menu_Check, &TVaDiroMenu::SetMenu_Check)
            .Default("VaDiroMenu_icon_check")
            .String("Menu_Radio", &TVaDiroMenu::Menu_Radio, &TVaDiroMenu::SetMenu_Radio)
            .Default("VaDiroMenu_icon_radio")
            .String("Menu_SubArrow", &TVaDiroMenu::Menu_SubArrow, &TVaDiroMenu::SetMenu_SubArrow)
            .Default("VaDiroMenu_sub_arrow")
            .Integer("BorderOffset", &TVaDiroMenu::BorderOffset, &TVaDiroMenu::SetBorderOffset)
            .Default(6)
            .Integer("BorderWidth", &TVaDiroMenu::BorderWidth, &TVaDiroMenu::SetBorderWidth)
            .Default(0)
            .Integer("GlyphBarWidth", &TVaDiroMenu::GlyphBarWidth, &TVaDiroMenu::SetGlyphBarWidth)
            .Default(31);
        return true;
    }();
    (void)done;
}

} // namespace vadiro
