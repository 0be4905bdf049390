// Streams arbitrary bytes, as a binary form (starting "TPF0") or as the text form, into a form
// holding skinned list boxes and scroll bars, then shows and paints it on a headless desktop,
// clicks, drags, scrolls and types into each control and paints again. Every stored property of
// these controls (ranges, positions, pages, item heights, row counts, columns, items and the
// selected index) reaches its setter, the layout and the painters with whatever value the bytes
// give it. A read must either succeed or throw a filer error; nothing may crash, hang or
// allocate without bound.
#include "composite/uVaDiroBoxCtrls.h"
#include "controls/uVaDiroScrollBar.h"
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
namespace wt = win::testing;

const std::set<std::string> kAllowed{"TForm", "TVaDiroListBox", "TVaDiroScrollBar"};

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
    wt::ProcessMessages(20000);
    std::vector<TComponentRef<TControl>> controls;
    Collect(form, controls);
    for (auto& c : controls) {
        if (!c || !c->Visible()) continue;
        const TPoint p = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
        const TPoint end = c->ClientToScreen({c->Width() - 2, c->Height() - 2});
        wt::Press(p.X, p.Y);
        wt::MoveMouse(end.X, end.Y);
        wt::MoveMouse(end.X + 40, end.Y + 40);
        wt::Release(end.X + 40, end.Y + 40);
        wt::MoveMouse(p.X, p.Y);
        wt::Wheel(-120);
        wt::Wheel(240);
        for (int vk : {win::VK_DOWN, win::VK_END, win::VK_NEXT, win::VK_HOME, win::VK_RIGHT})
            wt::Key(vk);
        wt::TypeText("ab");
        wt::ProcessMessages(20000);
        wt::AdvanceTime(200); // arrow and page repeats
        wt::ProcessMessages(20000);
    }
    wt::MoveMouse(0, 0);
    form->SetBounds(form->Left() + 3, form->Top() + 5, form->Width() + 37, form->Height() - 11);
    form->Invalidate();
    wt::ProcessMessages(20000);
    form->Hide();
    wt::ProcessMessages(20000);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    wt::ResetDesktop();
    // The controls register their classes when first constructed.
    TForm host(nullptr);
    new vadiro::TVaDiroListBox(&host);
    new vadiro::TVaDiroScrollBar(&host);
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
