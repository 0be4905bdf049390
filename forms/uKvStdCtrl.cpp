#include "forms/uKvStdCtrl.h"

#include <utility>

namespace vadiro {

// What the procedure installed in the form knows of its hook.
struct TKvHookWindowProc::TLink {
    // The hook while it lives; null once it is destroyed.
    TKvHookWindowProc* Hook = nullptr;
    // Where messages go once the hook is gone.
    vcl::TWndMethod Next;
};

// The procedure a hook installs in its form. It is a type of its own so that a hook being
// destroyed can recognise the hooks in the form's chain and take itself out of the middle.
struct TKvHookWindowProc::TThunk {
    std::shared_ptr<TLink> Link;
    void operator()(vcl::TMessage& Message) const {
        // The copies keep the link and the next procedure alive if the hook is destroyed while
        // the message is being handled.
        std::shared_ptr<TLink> link = Link;
        if (TKvHookWindowProc* hook = link->Hook) {
            hook->NewWndProc(Message);
        } else if (link->Next) {
            vcl::TWndMethod next = link->Next;
            next(Message);
        }
    }
};

TKvHookWindowProc::TKvHookWindowProc(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {
    if (ComponentState().Contains(vcl::TComponentStateFlag::csDesigning)) return;
    auto* form = dynamic_cast<vcl::TForm*>(AOwner);
    if (!form) return;
    FDestForm = form;
    FFormWindowProc = &form->WindowProc;
    FOldWindowProc = form->WindowProc;
    FLink = std::make_shared<TLink>();
    FLink->Hook = this;
    form->WindowProc = TThunk{FLink};
}

TKvHookWindowProc::~TKvHookWindowProc() {
    // Whether this hook was installed is what counts, not whether the component is being
    // designed now.
    if (FDestForm) Unhook();
}

void TKvHookWindowProc::NewWndProc(vcl::TMessage& Message) {
    // On a copy: the hook may be destroyed while the form handles the message.
    vcl::TWndMethod proc = FOldWindowProc;
    if (proc) proc(Message);
}

void TKvHookWindowProc::Unhook() {
    // Follow the chain from the form: each hook's procedure leads to the hook before it. Where
    // this hook's procedure is found, whatever held it now gets what this hook forwarded to;
    // hooks destroyed earlier but still in the chain are dropped on the way.
    vcl::TWndMethod* slot = FFormWindowProc;
    while (const TThunk* thunk = slot->target<TThunk>()) {
        TLink* link = thunk->Link.get();
        if (link == FLink.get()) {
            *slot = FOldWindowProc;
            break;
        }
        if (!link->Hook) {
            vcl::TWndMethod next = link->Next;
            *slot = std::move(next);
            continue;
        }
        slot = &link->Hook->FOldWindowProc;
    }
    // A procedure that is not a hook's (one installed by other code) may still hold this
    // hook's procedure, out of sight: from now on that passes messages straight on.
    FLink->Next = std::move(FOldWindowProc);
    FLink->Hook = nullptr;
    FOldWindowProc = nullptr;
    FDestForm = nullptr;
    FFormWindowProc = nullptr;
}

} // namespace vadiro
