// A replacement of the framework's popup list that tells the form owning a popup menu when its
// menu loop starts, when the menu closes and when the loop ends (CM_ENTER_MENU_LOOP,
// CM_MENU_CLOSED, CM_EXIT_MENU_LOOP), so that a skinned form can follow menus it opened.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace vadiro {

// The popup list while it is replaced.
class TPopupListEx : public vcl::TPopupList {
public:
    TPopupListEx();
    ~TPopupListEx() override;
    void WndProc(vcl::TMessage& Message) override;
    // The form told of the running menu loop: the form of the popup menu's PopupComponent,
    // else the first form among the menu's owners, else the active form; null when none.
    static vcl::TCustomForm* MenuForm();

private:
    friend void TryUnHookPopupList();
    friend void FreeOrphans();
    // Given back: the list lives on until what was posted to its window has arrived (the
    // command of an item chosen in a loop it owned), then frees itself.
    void Release();
    int FDepth = 0;                  // WndProc calls running
    bool FInLoop = false;            // a menu loop owned by the window runs
    bool FReleased = false;          // given back, waiting to free itself
    bool FFree = false;              // to be freed when the outermost WndProc returns
    win::HWND FReleaseWnd = nullptr; // its window when it was given back
};

// Frees replacements given back whose windows are gone (their posted messages cannot arrive).
void FreeOrphans();

// Replaces the global popup list (on the first call) and counts the callers; each call is
// matched by one TryUnHookPopupList.
void HookPopupList();
// Gives the framework's list back when the last caller releases it. Popup menus that were
// created while the replacement was in use move back with it. The replacement itself goes once
// the messages posted to its window have arrived, so a caller may release it from inside a
// menu loop or one of its messages and the chosen item's command still arrives. Extra calls do
// nothing.
void TryUnHookPopupList();
// How many callers hold the replacement.
int PopupListHookedCount();

} // namespace vadiro
