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

const std::set<std::string> kAllowed{
    "TForm",           "TVaDiroPanel",    "TVaDiroBorderPanel", "TVaDiroLabel",
    "TVaDiroCheckBox", "TVaDiroRadioBox", "TVaDiroSwitchButton"};

// Each control clicked and given a space.
void Exercise(TCustomForm* form) {
    std::vector<TComponentRef<TControl>> controls;
    fuzzstream::Collect(form, controls);
    for (auto& c : controls) {
        if (!c || !c->Visible()) continue;
        const TPoint p = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
        win::testing::Click(p.X, p.Y);
        win::testing::Key(win::VK_SPACE);
        win::testing::ProcessMessages(20000);
    }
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
    return fuzzstream::RunOne(data, size, kAllowed, Exercise);
}
