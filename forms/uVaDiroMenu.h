// Skinned drop-down and popup menus: every menu item of the owner is measured and drawn from
// skin images, and each menu window is turned into a per-pixel-alpha layered window whose
// whole picture is composed in memory. A window hook catches the creation of every popup menu
// window to take away the drop shadow and to hold back the window's own background painting
// while the skin draws.
#pragma once

#include "core/uVaDiroIntf.h"
#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"

#include <memory>
#include <vector>

namespace vadiro {

// The composed picture of one popup menu window.
struct TMenuWndRec {
    win::HWND Handle = nullptr;
    std::unique_ptr<gfx::TBitmap32> hBit;    // the whole window
    std::unique_ptr<gfx::TBitmap32> BgBmp32; // the stretched background
    // Where the highlighted item lies while the window shows a highlight: drawing that item
    // unselected must give the window its picture again even when it is not the last item.
    bool HiliteShown = false;
    gfx::TRect HiliteRect;
};
using PMenuWnd = TMenuWndRec*;

// The pictures of the menu windows a skin has drawn, one record per window.
class TMenuWnds : public vcl::TObject {
public:
    TMenuWnds();
    ~TMenuWnds() override;
    TMenuWnds(const TMenuWnds&) = delete;
    TMenuWnds& operator=(const TMenuWnds&) = delete;

    // Stores a record of Data's window and window picture with a copy of its background.
    PMenuWnd Add(const TMenuWndRec& Data);
    // The picture of Handle's window (null when none). Records of windows that are no longer
    // visible, or no longer exist, are dropped first.
    gfx::TBitmap32* GetHBITMAP(win::HWND Handle);
    // The record of Handle's window, after the same purge; null when none.
    PMenuWnd Find(win::HWND Handle);
    // The background of Handle's window (null when none).
    gfx::TBitmap32* GetBgPng(win::HWND Handle) const;
    // Drops the record of a window that is going.
    void Remove(win::HWND Handle);
    void Clear();
    int Count() const { return int(FList.size()); }

private:
    void Purge();
    std::vector<std::unique_ptr<TMenuWndRec>> FList;
};

// Antialiasing level of menu captions. Captions are always drawn antialiased by the platform's
// text renderer; the value is kept for applications that set it.
extern int gMenuFontQuality;

// Draws the menus of its owner from skin images. Items are taken over when the component is
// made and when it is loaded, and items made later as a menu window opens when their menu is
// owner-drawn already (every menu of the owner at the time the component was made is); others
// are taken over by DrawMenuItem (or SetupMenuItems). An item whose OnAdvancedDrawItem the
// application set keeps its own drawing.
class TVaDiroMenu : public vcl::TComponent {
public:
    explicit TVaDiroMenu(vcl::TComponent* AOwner);
    ~TVaDiroMenu() override;

    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo Value) { FAboutInfo = Value; }
    vcl::TFont* Font() const { return FFont.get(); }
    void SetFont(const vcl::TFont* Value);
    vcl::TFont* HotFont() const { return FHotFont.get(); }
    void SetHotFont(const vcl::TFont* Value);
    gfx::TColor LineColor() const { return FLineColor; }
    void SetLineColor(gfx::TColor Value) { FLineColor = Value; }
    const TKvResID& Menu_bk() const { return Fmenu_bk; }
    void SetMenu_bk(const TKvResID& Value) { Fmenu_bk = Value; }
    const TKvResID& Menu_hilight() const { return Fmenu_hilight; }
    void SetMenu_hilight(const TKvResID& Value) { Fmenu_hilight = Value; }
    const TKvResID& Menu_Check() const { return FMenu_Check; }
    void SetMenu_Check(const TKvResID& Value) { FMenu_Check = Value; }
    const TKvResID& Menu_Radio() const { return FMenu_Radio; }
    void SetMenu_Radio(const TKvResID& Value) { FMenu_Radio = Value; }
    const TKvResID& Menu_SubArrow() const { return FMenu_SubArrow; }
    void SetMenu_SubArrow(const TKvResID& Value) { FMenu_SubArrow = Value; }
    int BorderOffset() const { return FBorderOffset; }
    void SetBorderOffset(int Value) { FBorderOffset = Value; }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value) { FBorderWidth = Value; }
    int GlyphBarWidth() const { return FGlyphBarWidth; }
    void SetGlyphBarWidth(int Value) { FGlyphBarWidth = Value; }

    // Takes over one item made at run time (the title-bar main menu's copies).
    void DrawMenuItem(vcl::TMenuItem* Item);
    // Takes over every menu item the owner owns (those not taken yet).
    void SetupMenuItems();
    // Takes over the owner's items not taken yet whose menus are owner-drawn (done as every menu
    // window is made, before its items are measured).
    void SetupOwnerDrawnItems();
    // How many items this component draws.
    int MenuItemCount() const { return int(FMenuItemList.size()); }
    TMenuWnds* MenuWnds() const { return FMenuWnds.get(); }
    // The menu window of the last drawn item.
    win::HWND MenuWindowHandle() const { return FMenuWindowHandle; }

    static bool IsFirstMeauItem(const vcl::TMenuItem* Item);
    static bool IsLastMenuItem(const vcl::TMenuItem* Item);
    static bool MenuIsRightToLeft(const vcl::TMenuItem* Item);
    static bool IsInTopMainMenu(const vcl::TMenuItem* Item);

    // The handlers given to the items.
    void MeasureMenuItem(vcl::TObject* Sender, vcl::TCanvas* ACanvas, int& Width, int& Height);
    void AdvancedDrawItemHandler(vcl::TObject* Sender, vcl::TCanvas* ACanvas, gfx::TRect ARect,
                                 vcl::TOwnerDrawState State);
    // Paints one item into a window picture within Rect.
    void PaintMenuItem(vcl::TMenuItem* Item, gfx::TBitmap32& Bitmap, const gfx::TRect& Rect,
                       vcl::TOwnerDrawState State);

protected:
    void Loaded() override;
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    void SetupMenus();
    void SetupMenuItem(vcl::TMenuItem* Item);
    void CleanupMenuItem(vcl::TMenuItem* Item);
    int Scaled(int Pixels) const;
    // The layered window gets the composed picture.
    void UpdateWindow(win::HWND Wnd, const gfx::TRect& R, gfx::TBitmap32& Bits);

    std::vector<vcl::TMenuItem*> FMenuItemList;
    vcl::TComponent* FOwner = nullptr;
    std::unique_ptr<TMenuWnds> FMenuWnds;
    TKvResID Fmenu_bk = "VaDiroMenu_bk";
    TKvResID Fmenu_hilight = "VaDiroMenu_hilight";
    win::HWND FMenuWindowHandle = nullptr;
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
    int FBorderOffset = 6;
    std::unique_ptr<vcl::TFont> FFont;
    int FGlyphBarWidth = 31;
    gfx::TColor FLineColor = 12895428;
    TKvResID FMenu_Check = "VaDiroMenu_icon_check";
    TKvResID FMenu_Radio = "VaDiroMenu_icon_radio";
    TKvResID FMenu_SubArrow = "VaDiroMenu_sub_arrow";
    int FBorderWidth = 0;
    int FFirstMenuItemIndex = 0, FLastMenuItemIndex = 0; // reserved
    std::unique_ptr<vcl::TFont> FHotFont;
};

// Registers TVaDiroMenu with its published properties for streaming (once).
void RegisterVaDiroMenuClasses();

// --- The process-wide menu hook ---
// Installed with the first skin component outside design mode and removed with the last. While
// installed, the selection fade, menu fade and menu animation settings of this process are off;
// removal gives each back the value it had before.
bool MenuHookInstalled();
// Menu windows currently subclassed by the hook.
int MenuHookWindowCount();

} // namespace vadiro
