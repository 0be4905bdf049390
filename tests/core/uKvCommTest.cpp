/*
 * Checks the rectangle helpers' edge rules, GetAbsolutePathEx's path joining, and where
 * GetVaDiroInstallPath finds the install folder. That folder comes from VADIRO_HOME or from the
 * install-path file under XDG_CONFIG_HOME. ScopedEnv sets or unsets those variables for each test
 * and restores them afterwards, so the tests leave the process environment as they found it.
 */
#include "core/uKvComm.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

using namespace gfx;
using namespace vadiro;

TEST(RectHelpers, InsideTestsDifferInHowTheyTreatEdges) {
    const TRect r{10, 20, 30, 40};
    EXPECT_FALSE(RectInRect(r, r)) << "the bottom-right corner lies outside, half-open";
    EXPECT_TRUE(RectInRect({10, 20, 29, 39}, r));
    EXPECT_FALSE(RectInRect({9, 20, 20, 30}, r));
    EXPECT_TRUE(PointInRect(r, {30, 40})) << "closed test";
    EXPECT_TRUE(PointInRect(r, {10, 20}));
    EXPECT_FALSE(PointInRect(r, {31, 40}));
    struct Case {
        TRect r;
        bool null;
    } cases[] = {
        {NullRect, true}, {{0, 0, 1, 1}, false}, {{5, 5, 4, 9}, true}, {{0, 0, 9, 0}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNullRect(c.r), c.null) << c.r.Left << "," << c.r.Right;
    TRect moved = r;
    // IncRect shifts both corners by the same offset, so the width and height stay at 20.
    IncRect(moved, -10, 5);
    EXPECT_EQ(moved, (TRect{0, 25, 20, 45}));
    EXPECT_EQ(RectWidth(r), 20);
    EXPECT_EQ(GetRectHeight(r), 20);
    EXPECT_FLOAT_EQ(GetRectWidth(TFloatRect{0.5, 0, 3, 1}), 2.5f);
}

TEST(GetAbsolutePathEx, ResolvesAgainstTheBaseFolder) {
    struct Case {
        // The cases show dot segments resolved, an absolute relative path winning outright, an
        // empty relative path giving the base without a slash, and an empty base passing the
        // relative path through.
        const char *base, *relative, *out;
    } cases[] = {
        {"/opt/app", "skin/a.png", "/opt/app/skin/a.png"},
        {"/opt/app/", "../lib/./b.png", "/opt/lib/b.png"},
        {"/opt/app", "/etc/c.png", "/etc/c.png"},
        {"/opt/app", "", "/opt/app"},
        {"", "d.png", "d.png"},
        {"/opt/app/x", "..", "/opt/app"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetAbsolutePathEx(c.base, c.relative), c.out) << c.base << " + " << c.relative;
}

namespace {

// Sets (or unsets, with nullopt) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : FName(name) {
        // The old value is copied into FOld at once, because the pointer from getenv may not stay
        // valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) FOld = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Restores exactly what was there, unsetting the variable if it was absent before.
    ~ScopedEnv() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

} // namespace

TEST(GetVaDiroInstallPath, ComesFromTheEnvironmentOrTheUserConfiguration) {
    testing_support::TempDir dir;
    const std::string config = (dir / "config").string();
    std::filesystem::create_directories(config + "/vadiro");
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    {
        ScopedEnv home("VADIRO_HOME", "/opt/vadiro");
        // VADIRO_HOME takes precedence and gains a trailing slash.
        EXPECT_EQ(GetVaDiroInstallPath(), "/opt/vadiro/");
    }
    ScopedEnv home("VADIRO_HOME", std::nullopt);
    EXPECT_EQ(GetVaDiroInstallPath(), "") << "nothing configured";
    // Only the first line is used, with its CR LF trimmed and a slash kept as it is.
    std::ofstream(config + "/vadiro/install-path") << "/srv/skins/\r\nignored\n";
    EXPECT_EQ(GetVaDiroInstallPath(), "/srv/skins/");
    std::ofstream(config + "/vadiro/install-path") << "";
    EXPECT_EQ(GetVaDiroInstallPath(), "");
}

// The install-path file is read at most one line deep: a line too long to be a folder or
// holding a NUL names no folder, a huge file is not read whole, and a FIFO in its place does
// not block.
TEST(GetVaDiroInstallPath, ReadsOnlyASaneFirstLineOfARegularFile) {
    testing_support::TempDir dir;
    const std::string config = (dir / "config").string();
    const std::string file = config + "/vadiro/install-path";
    std::filesystem::create_directories(config + "/vadiro");
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    ScopedEnv home("VADIRO_HOME", std::nullopt);
    struct Case {
        std::string content;
        std::string expected;
    } const cases[] = {
        {"/srv/skins", "/srv/skins/"},
        {std::string(4000, 'a') + "\nrest", std::string(4000, 'a') + "/"},
        {std::string(5000, 'a'), ""},
        {std::string(5000, 'a') + "\n", ""},
        {std::string("/srv\0/x\n", 9), ""},
        {"\n/srv/skins\n", ""},
        {"/srv/skins \r\n", "/srv/skins/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 20));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(GetVaDiroInstallPath(), c.expected);
    }
    std::filesystem::remove(file);
    // The same path is replaced by a FIFO and then a folder; neither may block the read or be
    // taken as a path.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(GetVaDiroInstallPath(), "") << "a FIFO names no folder and does not block";
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(GetVaDiroInstallPath(), "") << "nor does a folder";
}
