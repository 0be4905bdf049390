/*
 * Checks that the library's own window-message numbers all differ from one another and stay
 * outside the framework's component-message range.
 */
#include "forms/uKvMessages.h"
#include "platform/vcl/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vadiro;

namespace {

TEST(LibraryMessages, NumbersAreDistinct) {
    std::vector<win::UINT> all = {CWM_CaptureFocus, CWM_CheckParentBg,  MM_NCINVALIDATE,
                                  MM_HSBCHANGED,    MM_SKINRESCHANGED,  MM_INSERTNCCTRL,
                                  MM_DESTORYNCCTRL, MM_INSERTMenuDlg,   MM_DESTORYMenuDlg,
                                  CM_MENU_CLOSED,   CM_ENTER_MENU_LOOP, CM_EXIT_MENU_LOOP};
    // Sorting puts equal numbers side by side, so adjacent_find returns end() only when all twelve
    // numbers differ.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // None of them is a message of the component model itself.
    for (win::UINT m : all)
        EXPECT_TRUE(m < vcl::CM_BASE || m > vcl::CM_TABSTOPCHANGED) << m;
}

} // namespace
