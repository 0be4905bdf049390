// Drives a layered border from the messages of a plain form, making the calls the skinned form
// makes: the first showing initialises and shows it, sizes re-cut it, moves and z-order
// changes re-place it, maximizing and minimizing blank it, restoring and showing unblank it,
// hiding blanks it. Header-only, so that the headless and the real-window suites share it.
#pragma once

#include "forms/uKvFormBorder.h"
#include "platform/vcl/Forms.h"

namespace bordertest {

class TBorderDriver {
public:
    TBorderDriver(vcl::TForm* Form, vadiro::TKvFormLayerBorder* Border,
                  vadiro::TKvNCCtrlList* List = nullptr)
        : FForm(Form), FBorder(Border), FList(List), FOld(Form->WindowProc) {
        Form->WindowProc = [this](vcl::TMessage& M) { WndProc(M); };
    }
    ~TBorderDriver() {
        if (vcl::TForm* f = FForm.Get()) f->WindowProc = FOld;
    }
    TBorderDriver(const TBorderDriver&) = delete;
    TBorderDriver& operator=(const TBorderDriver&) = delete;

private:
    void WndProc(vcl::TMessage& M) {
        using namespace win;
        vcl::TComponentRef<vcl::TForm> form(FForm.Get());
        vcl::TWndMethod old = FOld;
        old(M);
        vadiro::TKvFormLayerBorder* b = FBorder.Get();
        vcl::TForm* f = form.Get();
        if (!b || !f || !f->HandleAllocated()) return;
        HWND h = f->Handle();
        switch (M.Msg) {
        case WM_SHOWWINDOW:
            if (!M.WParam) {
                b->Hide();
            } else {
                b->InitFrame(f);
                if (!IsIconic(h) && !IsZoomed(h)) b->Show();
                if (!FShown) {
                    FShown = true;
                    b->ShowWithForm(FList);
                }
            }
            break;
        case WM_SIZE:
            if (M.WParam == SIZE_MINIMIZED)
                b->Minimizing();
            else
                b->SetBoundsWithForm();
            break;
        case WM_WINDOWPOSCHANGED: {
            auto* wp = reinterpret_cast<const WINDOWPOS*>(M.LParam);
            if (IsZoomed(h) || IsIconic(h))
                b->Minimizing();
            else if (wp)
                b->MoveWithForm(wp->x, wp->y);
            break;
        }
        case WM_SYSCOMMAND:
            switch (M.WParam & 0xFFF0) {
            case SC_MINIMIZE:
                b->Minimizing();
                break;
            case SC_MAXIMIZE:
                b->ReAlign();
                break;
            case SC_RESTORE:
                b->Restoring();
                b->ReAlign();
                b->MoveWithForm(f->Left(), f->Top());
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }

    vcl::TComponentRef<vcl::TForm> FForm;
    vcl::TComponentRef<vadiro::TKvFormLayerBorder> FBorder;
    vadiro::TKvNCCtrlList* FList;
    vcl::TWndMethod FOld;
    bool FShown = false;
};

} // namespace bordertest
