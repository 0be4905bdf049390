// A fresh headless desktop per test, an event log, and small controls that log what they see.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/win/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vcltest {

using Strings = std::vector<std::string>;

// What the controls of a test saw, in order.
extern Strings gEvents;

class TVclTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A visible form at (x, y), owned by nothing (the test deletes it).
    vcl::TForm* MakeForm(int x = 100, int y = 100, int w = 400, int h = 300);
    std::vector<vcl::TComponentRef<vcl::TForm>> FForms;
};

// Logs its mouse events as "<Name> down" and so on, and its enter and leave.
void LogMouse(vcl::TControl* Control);

// A windowed control that takes the focus.
class TLogWin : public vcl::TCustomControl {
public:
    explicit TLogWin(vcl::TComponent* AOwner);
    ~TLogWin() override;
};

// A windowless control.
class TLogGraphic : public vcl::TGraphicControl {
public:
    explicit TLogGraphic(vcl::TComponent* AOwner);
    ~TLogGraphic() override;
};

// The screen point at the centre of a control.
gfx::TPoint Centre(vcl::TControl* Control);

} // namespace vcltest
