#include "forms/uKvPopupListEx.h"

#include "forms/uKvMessages.h"

#include <vector>

namespace vadiro {

using namespace vcl;
using namespace win;

namespace {

int lHookedCount = 0;
TPopupListEx* lNewPopupList = nullptr;
TPopupList* lOldPopupList = nullptr;
// Replacements given back and waiting for their posted messages.
std::vector<TPopupListEx*> lReleased;
// Posted by a released list to its own window: WParam 0 first, then once more with 1 so that
// the second arrives after anything posted in between (a loop's WM_COMMAND comes right after
// WM_EXITMENULOOP).
const UINT CM_RELEASE_POPUPLIST = WM_USER + 0x0B5A;

} // namespace

// A released list whose window is gone (a posted message can no longer arrive) is freed here.
void FreeOrphans() {
    for (size_t i = lReleased.size(); i-- > 0;) {
        TPopupListEx* l = lReleased[i];
        if (l->FDepth == 0 && !IsWindow(l->FReleaseWnd)) delete l; // leaves lReleased
    }
}

TPopupListEx::TPopupListEx() = default;
TPopupListEx::~TPopupListEx() {
    std::erase(lReleased, this);
}

void TPopupListEx::Release() {
    FReleased = true;
    FReleaseWnd = Window();
    lReleased.push_back(this);
    // Inside a loop the first step waits for WM_EXITMENULOOP.
    if (!FInLoop) PostMessage(Window(), CM_RELEASE_POPUPLIST, 0, 0);
}

TCustomForm* TPopupListEx::MenuForm() {
    if (TPopupMenu* menu = ActivePopupMenu()) {
        if (auto* c = dynamic_cast<TControl*>(menu->PopupComponent()))
            if (TCustomForm* f = GetParentForm(c)) return f;
        for (TComponent* o = menu->Owner(); o; o = o->Owner())
            if (auto* f = dynamic_cast<TCustomForm*>(o)) return f;
    }
    return Screen ? Screen->ActiveForm() : nullptr;
}

void TPopupListEx::WndProc(TMessage& Message) {
    ++FDepth;
    // Freed at the end of the outermost call when a handler gave the list back meanwhile.
    struct TLeave {
        TPopupListEx* Self;
        ~TLeave() {
            if (--Self->FDepth == 0 && Self->FFree) delete Self;
        }
    } leave{this};
    if (Message.Msg == CM_RELEASE_POPUPLIST) {
        if (!FReleased) return;
        if (Message.WParam == 0)
            PostMessage(Window(), CM_RELEASE_POPUPLIST, 1, 0);
        else
            FFree = true;
        return;
    }
    if (Message.Msg == WM_ENTERMENULOOP) FInLoop = true;
    if (Message.Msg == WM_EXITMENULOOP) {
        FInLoop = false;
        if (FReleased) PostMessage(Window(), CM_RELEASE_POPUPLIST, 0, 0);
    }
    // A released list passes the messages of its last loop on, but no longer as the library's.
    UINT msg = 0;
    if (Message.Msg == WM_MENUSELECT && Message.LParam == 0 && HIWORD(Message.WParam) == 0xFFFF)
        msg = CM_MENU_CLOSED;
    else if (Message.Msg == WM_ENTERMENULOOP)
        msg = CM_ENTER_MENU_LOOP;
    else if (Message.Msg == WM_EXITMENULOOP)
        msg = CM_EXIT_MENU_LOOP;
    if (msg && !FReleased) {
        if (TCustomForm* form = MenuForm()) form->Perform(msg, Message.WParam, Message.LParam);
    }
    TPopupList::WndProc(Message);
}

void HookPopupList() {
    FreeOrphans();
    if (lHookedCount == 0) {
        lOldPopupList = PopupList;
        lNewPopupList = new TPopupListEx;
        for (int i = 0; i < lOldPopupList->Count(); ++i)
            lNewPopupList->Add(lOldPopupList->Items(i));
        PopupList = lNewPopupList;
    }
    ++lHookedCount;
}

void TryUnHookPopupList() {
    if (lHookedCount <= 0) return;
    if (--lHookedCount > 0) return;
    TPopupListEx* mine = lNewPopupList;
    lNewPopupList = nullptr;
    // Menus registered meanwhile belong to the framework's list from now on.
    for (int i = 0; i < mine->Count(); ++i)
        lOldPopupList->Add(mine->Items(i));
    if (PopupList == mine) PopupList = lOldPopupList;
    lOldPopupList = nullptr;
    FreeOrphans();
    mine->Release();
}

int PopupListHookedCount() {
    return lHookedCount;
}

} // namespace vadiro
