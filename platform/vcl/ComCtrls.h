// The tab control and the page control: a row (or rows) of tabs over a display area. The
// control lays its tabs out itself and answers the tab-control messages (TCM_*) with that
// layout, so a subclass adjusts geometry by handling those messages after the base has.
#pragma once

#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

namespace vcl {

// The tab-control messages, with the platform's numbers. TCM_GETITEMRECT: WParam the tab index,
// LParam a TRect* to fill (client coordinates); 0 when there is no such tab. TCM_HITTEST: LParam
// a TTCHitTestInfo*; answers the tab index or -1. TCM_ADJUSTRECT: WParam FALSE turns the client
// rectangle in *LParam into the display area. TCM_SETITEMSIZE: LParam MAKELPARAM(width, height);
// 0 leaves that side to the captions and the font.
inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
inline constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;
inline constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
// Notification codes the control sends itself as CN_NOTIFY (LParam an NMHDR*) when the user
// changes the tab: TCN_SELCHANGING first (a non-zero answer refuses), then TCN_SELCHANGE.
inline constexpr UINT TCN_FIRST = UINT(-550);
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

// Registers the tab and page controls with their published properties for component streaming.
// Runs once; constructing one runs it.
void RegisterComCtrlsClasses();

struct TTCHitTestInfo {
    TPoint pt;
    UINT flags = 0;
};

enum class TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum class TTabStyle { tsTabs, tsButtons, tsFlatButtons };
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Tabs with captions; the user selects one with the mouse, or with the arrows and Ctrl+PageDown
// or Ctrl+PageUp while the control has the focus.
class TCustomTabControl : public TWinControl {
public:
    explicit TCustomTabControl(TComponent* AOwner);

    int TabIndex() { return int(Perform(TCM_GETCURSEL)); }
    // Selects a tab from code (no OnChanging, no OnChange).
    void SetTabIndex(int Value) { Perform(TCM_SETCURSEL, WPARAM(Value)); }
    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition Value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool Value);
    // Fixed tab sizes; 0 leaves them to the captions and the font.
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    // Whether the tab under the mouse shows its caption in the hot colour.
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value);
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool Value);
    TTabStyle Style() const { return FStyle; }
    void SetStyle(TTabStyle Value);
    // The tab under a client point, or -1.
    int IndexOfTabAt(int X, int Y);
    // A tab's rectangle as the control reports it (TCM_GETITEMRECT); empty when none.
    TRect TabRect(int Index);
    // Where the pages go (TCM_ADJUSTRECT of the client rectangle).
    TRect DisplayRect();
    int RowCount() { return int(Perform(TCM_GETROWCOUNT)); }

    void AdjustClientRect(TRect& Rect) override;

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    // The captions of the tabs, in order.
    virtual int TabCount() const { return int(FTabs.size()); }
    virtual std::string TabCaption(int Index) const { return FTabs[size_t(Index)]; }
    // Whether the selection may change (raises OnChanging).
    virtual bool CanChange();
    // After the user changed the selection (raises OnChange).
    virtual void Change();
    // Recomputes the layout and repaints after tabs or sizes changed.
    void TabsChanged();
    // Lets the user select tab Index: asks TCN_SELCHANGING, selects, sends TCN_SELCHANGE.
    bool UserSelect(int Index);
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    void PaintWindow(HDC DC) override;

    std::vector<std::string> FTabs;
    int FCurSel = -1;
    // The tab a user's change is about to select, while TCN_SELCHANGING is asked; -1 otherwise.
    int FPendingSel = -1;
    // The tab under the mouse while HotTrack is on; -1 otherwise.
    int FHotIndex = -1;

private:
    void Layout();
    void SetHotIndex(int Value);
    int HitTest(TPoint P);
    int ItemHeight();
    int ItemLength(int Index);

    TTabPosition FTabPosition = TTabPosition::tpTop;
    TTabStyle FStyle = TTabStyle::tsTabs;
    bool FMultiLine = false;
    bool FHotTrack = false;
    bool FOwnerDraw = false;
    int FTabHeight = 0;
    int FTabWidth = 0;
    int FItemWidth = 0; // from TCM_SETITEMSIZE
    int FItemHeight = 0;
    int FRows = 1;
    std::vector<TRect> FRects;
};

// A tab control with its captions as a string list.
class TTabControl : public TCustomTabControl {
public:
    explicit TTabControl(TComponent* AOwner);
    void AddTab(const std::string& Caption);
    void ClearTabs();
};

class TPageControl;

// One page of a page control: it shows while its tab is selected and fills the display area.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    // The page's place among all pages; -1 without a page control.
    int PageIndex() const;
    void SetPageIndex(int Value);
    // Whether the page has a tab; a page without one is never shown by the user.
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    // The page's place among the tabs; -1 when its tab is hidden.
    int TabIndex() const;
    void SetText(const std::string& Value) override;
    void SetParentComponent(TComponent* Value) override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

// Pages with a tab each; the selected tab's page shows. Ctrl+Tab and Ctrl+Shift+Tab move to
// the next and previous page while the focus is inside the control.
class TPageControl : public TCustomTabControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;

    int PageCount() const { return int(FPages.size()); }
    TTabSheet* Pages(int Index) const { return FPages[size_t(Index)]; }
    TTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* Page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);
    // The next (or previous) page after CurPage, wrapping; only pages with visible tabs when
    // CheckTabVisible. Null when there is none.
    TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
    // Moves to the next page the user could pick, through CanChange and Change.
    void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
    // The page of a tab index, or null.
    TTabSheet* PageForTab(int TabIndex) const;

protected:
    friend class TTabSheet;
    int TabCount() const override;
    std::string TabCaption(int Index) const override;
    void Change() override;
    void Dispatch(TMessage& Message) override;
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void ShowActivePage();
    // For a CM_DIALOGKEY while the focus is on the control or inside it: 1 for Ctrl+Tab and
    // Ctrl+PageDown (the next page), -1 for Ctrl+Shift+Tab and Ctrl+PageUp, else 0.
    int DialogKeyPageStep(const TMessage& Message) const;

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
};

} // namespace vcl
