// The skinned page control: the platform's tab logic with every pixel painted here (the parent's
// picture under the control, tabs from skin images with icons, captions and glow), fixed
// geometry adjustments per tab position, a shifted tab row, a hot tab, and a tab-changing event
// naming the page about to show. Its sheets tint the control's background with their colour.
#pragma once

#include "controls/uKvCustomButton.h"
#include "core/uVaDiroIntf.h"
#include "platform/gfx/Bitmap32.h"
#include "platform/vcl/ComCtrls.h"

#include <functional>
#include <memory>

namespace vadiro {

class TVaDiroTabSheet;
class TVaDiroCustomTabSheet;

using TKvTabChangingEvent =
    std::function<void(vcl::TObject* Sender, TVaDiroTabSheet* TabSheet, bool& AllowChange)>;
using TKvDrawTabEvent = std::function<void(int TabIndex, const gfx::TRect& ARect, bool Active,
                                           bool MouseIn, gfx::TBitmap32& Bmp32)>;

// The skinned page control.
class TVaDiroPageControl : public vcl::TPageControl {
public:
    explicit TVaDiroPageControl(vcl::TComponent* AOwner);
    ~TVaDiroPageControl() override;

    // The parent's picture under the control, as last painted.
    gfx::TBitmap32* BackgroundPicture() { return GetBackgroundPicture(); }
    gfx::TBitmap32* GetBackgroundPicture() { return FBgBit.get(); }

    // Tabs at the top, one line, one pixel high, until ShowTabs brings the old layout back.
    void HideTabs();
    void ShowTabs();
    bool TabsHidden() const { return FHideTabs; }
    // Asks every page to repaint against the control's background again.
    void RefreshSheets();
    // Applies TabWidth and TabHeight (DefaultItemHeight when 0) for the current pixel density.
    void UpDateTabs();
    // Sends the DPI-scaled tab size to the platform (AutoSize: width shared by the pages).
    void SetItemSize(int AWidth, int AHeight);
    // The tab rectangle of a visible tab index as drawn (adjusted and shifted).
    gfx::TRect GetItemRect(int Index) { return TabRect(Index); }
    // The page index of the hot tab (PageCount when none) and its tab index (-1 when none).
    int ActiveTab() const { return FActiveTab; }
    int ActiveTabIndex() const { return FActiveTabIndex; }

    TKvLightClass* CaptionLight() const { return FCaptionLight.get(); }
    void SetCaptionLight(const TKvLightClass* Value) { FCaptionLight->Assign(Value); }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TKvBtnItemOffset* TabImageOffset() const { return FTabImageOffset.get(); }
    void SetTabImageOffset(const TKvBtnItemOffset* Value) { FTabImageOffset->Assign(Value); }
    TKvBtnItemOffset* TabCaptionOffset() const { return FTabCaptionOffset.get(); }
    void SetTabCaptionOffset(const TKvBtnItemOffset* Value) { FTabCaptionOffset->Assign(Value); }
    TKvBtnItemOffset* TabsOffset() const { return FTabsOffset.get(); }
    void SetTabsOffset(const TKvBtnItemOffset* Value) { FTabsOffset->Assign(Value); }
    const TKvResID& TabNormalPicture() const { return FTabNormalPicture; }
    void SetTabNormalPicture(const TKvResID& Value);
    const TKvResID& TabHotPicture() const { return FTabHotPicture; }
    void SetTabHotPicture(const TKvResID& Value);
    const TKvResID& TabDownPicture() const { return FTabDownPicture; }
    void SetTabDownPicture(const TKvResID& Value);
    int DefaultItemHeight() const { return FDefaultItemHeight; }
    void SetDefaultItemHeight(int Value);
    // Stored; drawing does not use it.
    bool TextInHorizontal() const { return FTextInHorizontal; }
    void SetTextInHorizontal(bool Value);
    bool TabWidthAutoSize() const { return FTabWidthAutoSize; }
    void SetTabWidthAutoSize(bool Value);
    vcl::TFont* FontActive() const { return FFontActive.get(); }
    void SetFontActive(const vcl::TFont* Value) { FFontActive->Assign(Value); }
    vcl::TFont* FontHot() const { return FFontHot.get(); }
    void SetFontHot(const vcl::TFont* Value) { FFontHot->Assign(Value); }
    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo) {}

    TKvTabChangingEvent OnKvTabChanging;
    TKvDrawTabEvent OnKvDrawTab;

protected:
    friend class TVaDiroCustomTabSheet;
    bool CanChange() override;
    void Change() override;
    void WndProc(vcl::TMessage& Message) override;
    void Dispatch(vcl::TMessage& Message) override;
    void Loaded() override;
    void Resize() override;
    // Updates the hot tab for a client point; (-1, -1) clears it.
    void TestActive(int X, int Y, bool MouseDown);
    // Paints everything: the background, then each visible tab.
    void PaintWindow(win::HDC DC) override;
    void DrawTab(int TI, int TabIndex, const gfx::TRect& R, bool Active, bool MouseIn,
                 gfx::TBitmap32& Dest);
    bool Designing() const;

    gfx::TRect TabRect_{}; // never set
    bool FHideTabs = false;
    vcl::TTabPosition FOLdTabPosition = vcl::TTabPosition::tpTop;
    bool FOldMultiLine = false;
    int FOldTabHeight = -1;
    int FActiveTab = -1;
    int FOldActiveTab = -1;
    int FActiveTabIndex = -1;
    int FOldActiveTabIndex = -1;
    int FDefaultItemHeight = 26;
    bool FTextInHorizontal = false;
    TKvResID FTabNormalPicture = "VaDiroTab_button_normal";
    TKvResID FTabDownPicture = "VaDiroTab_button_down";
    TKvResID FTabHotPicture = "VaDiroTab_button_hot";
    std::unique_ptr<TKvBtnItemOffset> FTabCaptionOffset;
    std::unique_ptr<TKvBtnItemOffset> FTabImageOffset;
    bool FTransparent = true;
    bool FTabWidthAutoSize = false;
    std::unique_ptr<TKvBtnItemOffset> FTabsOffset;
    TVaDiroTabSheet* FNewTabSheet = nullptr;
    std::unique_ptr<gfx::TBitmap32> FBgBit;
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
    bool FBufferValid = false;
    std::unique_ptr<TKvLightClass> FCaptionLight;
    std::unique_ptr<vcl::TFont> FFontActive;
    std::unique_ptr<vcl::TFont> FFontHot;

private:
    bool FRegistered = false;
    bool HasTabsOffset() const;
};

// A page of the skinned page control: the control's background under it, tinted with Color at
// opacity Alpha, with an optional one-pixel frame.
class TVaDiroCustomTabSheet : public vcl::TTabSheet {
public:
    explicit TVaDiroCustomTabSheet(vcl::TComponent* AOwner);
    ~TVaDiroCustomTabSheet() override;

    // What children on the page take their background from.
    gfx::TBitmap32* BackgroundPicture() { return GetBackgroundPicture(); }
    gfx::TBitmap32* GetBackgroundPicture();

    // Color (white by default) tints the page at this opacity.
    uint8_t Alpha() const { return FAlpha; }
    void SetAlpha(uint8_t Value);
    const TKvResID& TabNormalImage() const { return FTabNormalImage; }
    void SetTabNormalImage(const TKvResID& Value);
    const TKvResID& TabDownImage() const { return FTabDownImage; }
    void SetTabDownImage(const TKvResID& Value);
    const TKvResID& TabHotImage() const { return FTabHotImage; }
    void SetTabHotImage(const TKvResID& Value);
    bool FrameVisible() const { return FFrameVisible; }
    void SetFrameVisible(bool Value) { FFrameVisible = Value; }
    gfx::TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(gfx::TColor Value) { FFrameColor = Value; }
    TKvAboutInfo About() const { return FAboutInfo; }
    void SetAbout(TKvAboutInfo) {}

protected:
    friend class TVaDiroPageControl;
    // Sizes the buffers and takes the control's background (or the sheet colour) again.
    virtual void CheckParentBg();
    void CreateParams(vcl::TCreateParams& Params) override;
    void Dispatch(vcl::TMessage& Message) override;
    void PaintWindow(win::HDC DC) override;
    void BuildBitmap(bool WithFrame);
    TVaDiroPageControl* SkinPageControl() const;

    bool FBufferValid = false;
    bool FUpdateChanged = false;
    std::unique_ptr<gfx::TBitmap32> FBgBitmap;
    std::unique_ptr<gfx::TBitmap32> FParentBg;
    uint8_t FAlpha = 192;
    TKvResID FTabNormalImage;
    TKvResID FTabDownImage;
    TKvResID FTabHotImage;
    TKvAboutInfo FAboutInfo = TKvAboutInfo::aiVaDiroComponent;
    bool FFrameVisible = true;
    gfx::TColor FFrameColor = 0x00CBC5B6;
    gfx::TRect ButtonRect{};
    bool ButtonMouseIn = false;
    bool ButtonMouseDown = false;

private:
    bool FRegistered = false;
};

class TVaDiroTabSheet : public TVaDiroCustomTabSheet {
public:
    explicit TVaDiroTabSheet(vcl::TComponent* AOwner) : TVaDiroCustomTabSheet(AOwner) {}
};

// Registers the stored properties of the skinned page control and its sheets (done by their
// constructors): a program that reads a form file naming them before making one calls this.
void RegisterVaDiroTabsClasses();

} // namespace vadiro
