#include "forms/uKvPopupListEx.h"

#include "forms/uKvMessages.h"

namespace vadiro {

using namespace vcl;
using namespace win;

namespace {

int lHookedCount = 0;
TPopupListEx* lNewPopupList = nullptr;
TPopupList* lOldPopupList = nullptr;

} // namespace

TPopupListEx::TPopupListEx() = default;
TPopupListEx::~TPopupListEx() = default;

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
            if (--Self->FDepth == 0 && Self->FReleased) delete Self;
        }
    } leave{this};
    UINT msg = 0;
    if (Message.Msg == WM_MENUSELECT && Message.LParam == 0 && HIWORD(Message.WParam) == 0xFFFF)
        msg = CM_MENU_CLOSED;
    else if (Message.Msg == WM_ENTERMENULOOP)
        msg = CM_ENTER_MENU_LOOP;
    else if (Message.Msg == WM_EXITMENULOOP)
        msg = CM_EXIT_MENU_LOOP;
    if (msg) {
        if (TCustomForm* form = MenuForm()) form->Perform(msg, Message.WParam, Message.LParam);
    }
    TPopupList::WndProc(Message);
}

void HookPopupList() {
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
    if (mine->FDepth > 0)
        mine->FReleased = true;
    else
        delete mine;
}

int PopupListHookedCount() {
    return lHookedCount;
}

} // namespace vadiro
