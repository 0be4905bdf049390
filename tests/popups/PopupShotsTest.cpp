// The gallery's popup pictures: every message box kind and the notification stack are written
// as images that show a skinned window (not an empty desktop).
#include "ShowcasePopups.h"

#include "platform/win/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(PopupShots, WritesABoxOfEachKindAndTheStack) {
    win::testing::ResetDesktop();
    const fs::path out =
        fs::temp_directory_path() /
        ("vadiro_popup_shots_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(out);
    ASSERT_EQ(gallery::RenderPopupShots(out), 0);
    for (const char* name : {"gallery_msgbox_none.png", "gallery_msgbox_warning.png",
                             "gallery_msgbox_error.png", "gallery_msgbox_information.png",
                             "gallery_msgbox_confirmation.png", "gallery_notifications.png"}) {
        const fs::path file = out / name;
        ASSERT_TRUE(fs::exists(file)) << name;
        EXPECT_GT(fs::file_size(file), 500u) << name;
    }
    if (!std::getenv("VADIRO_KEEP_SHOTS")) fs::remove_all(out);
    win::testing::ResetDesktop();
}
