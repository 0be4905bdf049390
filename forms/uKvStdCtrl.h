// The base of components that see every message of their form before the form does.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

#include <memory>

namespace vadiro {

// A non-visual component that takes over its owner form's window procedure: every message of
// the form passes through NewWndProc first, and the base NewWndProc hands it on to the
// procedure that was in place before. Several hooks on one form chain, the newest first; each
// takes itself out of the chain when destroyed, in whatever order that happens.
class TKvHookWindowProc : public vcl::TComponent {
public:
    // Hooks AOwner when it is a form and this component is not being designed.
    explicit TKvHookWindowProc(vcl::TComponent* AOwner);
    ~TKvHookWindowProc() override;

    // The hooked form; null at design time and when the owner is not a form.
    vcl::TForm* DestForm() const { return FDestForm; }

    // Receives every message of the form. Overrides handle what they want and call this base
    // to pass a message on to the form; without a hooked form it does nothing.
    virtual void NewWndProc(vcl::TMessage& Message);

private:
    struct TLink;
    struct TThunk;
    void Unhook();

    // Where NewWndProc forwards to: the form's procedure as it was when this hook was
    // installed, or, once a hook installed before this one is gone, what that hook forwarded to.
    vcl::TWndMethod FOldWindowProc;
    vcl::TForm* FDestForm = nullptr;
    // The form's WindowProc, taken while the form is whole: this hook may be destroyed while
    // the form's destructor runs, when the form is no longer a TForm.
    vcl::TWndMethod* FFormWindowProc = nullptr;
    // Shared with the procedure installed in the form; it outlives this component, so that a
    // copy of that procedure still held somewhere passes messages straight on.
    std::shared_ptr<TLink> FLink;
};

} // namespace vadiro
