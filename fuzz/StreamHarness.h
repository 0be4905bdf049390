// What the fuzz targets that stream forms share: bytes read as a binary form (starting "TPF0")
// or as the text form, written out again in both forms, and, when a form came out, shown on the
// headless desktop, handed to the target's own exercise, resized, painted and hidden.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/HeadlessBackend.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzstream {

// Reads either form; Allowed, when not empty, limits the classes the bytes may create.
inline vcl::TComponent* Read(const uint8_t* data, size_t size,
                             const std::set<std::string>& Allowed = {}) {
    if (size >= 4 && std::memcmp(data, "TPF0", 4) == 0)
        return vcl::ReadComponentFromBinary(std::span(data, size), nullptr, nullptr, Allowed);
    return vcl::ReadComponentFromText(std::string_view(reinterpret_cast<const char*>(data), size),
                                      nullptr, nullptr, Allowed);
}

// Every control under Parent, children before their siblings' children, each held by a checked
// reference: an exercise may free controls through their own handlers.
inline void Collect(vcl::TWinControl* Parent, std::vector<vcl::TComponentRef<vcl::TControl>>& Out) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        Out.emplace_back(Parent->Controls(i));
        if (auto* w = dynamic_cast<vcl::TWinControl*>(Parent->Controls(i))) Collect(w, Out);
    }
}

// Shows the form, runs Exercise on it, then resizes it (the alignment and anchor rules run
// again), paints it into a capture and hides it.
inline void ShowAndPaint(vcl::TCustomForm* Form,
                         const std::function<void(vcl::TCustomForm*)>& Exercise = nullptr) {
    namespace wt = win::testing;
    Form->Show();
    wt::ProcessMessages(20000);
    if (Exercise) {
        Exercise(Form);
        wt::MoveMouse(0, 0);
        wt::ProcessMessages(20000);
    }
    Form->SetBounds(Form->Left() + 3, Form->Top() + 5, Form->Width() + 37, Form->Height() - 11);
    Form->Invalidate();
    wt::ProcessMessages(20000);
    gfx::TBitmap32 capture;
    wt::CaptureWindow(Form->Handle(), capture);
    Form->Hide();
    wt::ProcessMessages(20000);
}

// One fuzz input: read (a read either succeeds or throws a filer error), write back in both
// forms (a write may refuse what it cannot write, such as a name no longer unique after a
// setter ran), then show and exercise what was read. A control read alone is shown on a host
// form.
inline int RunOne(const uint8_t* data, size_t size, const std::set<std::string>& Allowed,
                  const std::function<void(vcl::TCustomForm*)>& Exercise = nullptr) {
    std::unique_ptr<vcl::TComponent> root;
    try {
        root.reset(Read(data, size, Allowed));
    } catch (const vcl::EFilerError&) {
        return 0;
    }
    try {
        vcl::WriteComponentToBinary(root.get());
        vcl::WriteComponentToText(root.get());
    } catch (const vcl::EFilerError&) {
    }
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(root.get())) {
        ShowAndPaint(form, Exercise);
    } else if (auto* control = dynamic_cast<vcl::TControl*>(root.get())) {
        vcl::TForm host(nullptr);
        host.SetBounds(10, 10, 400, 300);
        control->SetParent(&host);
        ShowAndPaint(&host, Exercise);
        control->SetParent(nullptr);
    }
    return 0;
}

} // namespace fuzzstream
