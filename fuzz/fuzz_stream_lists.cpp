// Streams arbitrary bytes, as a binary form (starting "TPF0") or as the text form, into a form
// holding skinned list boxes and scroll bars, then shows and paints it on a headless desktop,
// clicks, drags, scrolls and types into each control and paints again. Every stored property of
// these controls (ranges, positions, pages, item heights, row counts, columns, items and the
// selected index) reaches its setter, the layout and the painters with whatever value the bytes
// give it. A read must either succeed or throw a filer error; nothing may crash, hang or
// allocate without bound.
#include "composite/uVaDiroBoxCtrls.h"
#include "controls/uVaDiroScrollBar.h"
#include "fuzz/StreamHarness.h"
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

// Each control clicked, dragged from and past its corner, scrolled by the wheel and typed into.
void Exercise(TCustomForm* form) {
    std::vector<TComponentRef<TControl>> controls;
    fuzzstream::Collect(form, controls);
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
    return fuzzstream::RunOne(data, size, kAllowed, Exercise);
}
