// Streams arbitrary bytes, as a binary form (starting "TPF0") or as the text form, into a form
// holding panels, border panels, labels, check boxes, radio boxes and switches, then shows and
// paints it on a headless desktop, hovers and clicks each control and paints again. Every
// stored property of these controls reaches its setter and the painters with whatever value
// the bytes give it. A read must either succeed or throw a filer error; nothing may crash,
// hang or allocate without bound.
#include "controls/uVaDiroCheckBox.h"
#include "controls/uVaDiroLabel.h"
#include "controls/uVaDiroPanel.h"
#include "controls/uVaDiroRadioBox.h"
#include "controls/uVaDiroSwitchButton.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Streaming.h"
#include "platform/win/HeadlessBackend.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace {

using namespace vcl;

const std::set<std::string> kAllowed{
    "TForm",           "TVaDiroPanel",    "TVaDiroBorderPanel", "TVaDiroLabel",
    "TVaDiroCheckBox", "TVaDiroRadioBox", "TVaDiroSwitchButton"};

TComponent* Read(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "TPF0", 4) == 0)
        return ReadComponentFromBinary(std::span(data, size), nullptr, nullptr, kAllowed);
    return ReadComponentFromText(std::string_view(reinterpret_cast<const char*>(data), size),
                                 nullptr, nullptr, kAllowed);
}

// Every control of the form, children before their siblings' children.
void Collect(TWinControl* Parent, std::vector<TComponentRef<TControl>>& Out) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        Out.emplace_back(Parent->Controls(i));
        if (auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i))) Collect(w, Out);
    }
}

void Exercise(TCustomForm* form) {
    form->Show();
    win::testing::ProcessMessages(20000);
    std::vector<TComponentRef<TControl>> controls;
    Collect(form, controls);
    for (auto& c : controls) {
        if (!c || !c->Visible()) continue;
        const TPoint p = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
        win::testing::Click(p.X, p.Y);
        win::testing::Key(win::VK_SPACE);
        win::testing::ProcessMessages(20000);
    }
    win::testing::MoveMouse(0, 0);
    form->SetBounds(form->Left() + 3, form->Top() + 5, form->Width() + 37, form->Height() - 11);
    form->Invalidate();
    win::testing::ProcessMessages(20000);
    form->Hide();
    win::testing::ProcessMessages(20000);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    win::testing::ResetDesktop();
    // The controls register their classes when first constructed.
    TForm host(nullptr);
    new vadiro::TVaDiroBorderPanel(&host);
    new vadiro::TVaDiroLabel(&host);
    new vadiro::TVaDiroCheckBox(&host);
    new vadiro::TVaDiroRadioBox(&host);
    new vadiro::TVaDiroSwitchButton(&host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<TComponent> root;
    try {
        root.reset(Read(data, size));
    } catch (const EFilerError&) {
        return 0;
    }
    try {
        WriteComponentToBinary(root.get());
        WriteComponentToText(root.get());
    } catch (const EFilerError&) {
    }
    if (auto* form = dynamic_cast<TCustomForm*>(root.get())) Exercise(form);
    return 0;
}
