/*
 * Tests a skin settings component that reads and writes a Config.xml below an installation
 * folder's Skin folder, falls back to a per-user configuration folder, confines background
 * pictures to the Custom folder, and broadcasts skin changes to registered forms. The SkinSettings
 * fixture gives each test its own installation and user folders, points XDG_CONFIG_HOME at the
 * latter, and resets the process-wide gHSB, because it outlives any one component. TearDown
 * unregisters every form, clears the save hook, restores the environment and makes read-only
 * folders writable again. Most tests write a file with ConfigXml built from kFullFile, load it,
 * and compare Take's snapshot against Defaults() with the expected changes applied.
 */
#include "resources/uVaDiroRes.h"

#include "core/uKvFormSkinVar.h"
#include "forms/uKvFormBorder.h"
#include "forms/uKvMessages.h"
#include "forms/uVaDiroHelper.h"
#include "platform/vcl/Streaming.h"
#include "support/TestUtil.h"
#include "vcl/VclTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace vcl;
using namespace vadiro;
using testing_support::TempDir;
using vcltest::gEvents;
namespace fs = std::filesystem;

namespace {

// The registry never looks into a skin component: distinct addresses stand in for them.
char gSkinObjects[8];
// N must stay below 8, the size of gSkinObjects; each index gives a different address, so registry
// entries made with different indexes never compare equal.
TVaDiroForm* Skin(int N) {
    return reinterpret_cast<TVaDiroForm*>(&gSkinObjects[N]);
}

// The twelve value elements in the order the file holds them, with the text of a full file.
const std::vector<std::pair<std::string, std::string>> kFullFile = {
    {"Style", "1"},         {"FormBg", "pic.jpg"},     {"DefaultSkinOrder", "3"},
    {"HitTestWidth", "7"},  {"GradientHeight", "100"}, {"TitleHeight", "31"},
    {"TitlerColor", "255"}, {"Color", "-16777201"},    {"FramWidth", "4"},
    {"HSB_H", "-20"},       {"HSB_S", "15"},           {"HSB_B", "-30"},
};

// A settings file holding Elements below Form, in that order.
std::string ConfigXml(const std::vector<std::pair<std::string, std::string>>& Elements) {
    // Names and texts go in unescaped, so a text holding markup such as "<b>30</b>" becomes child
    // elements rather than text; for {{"TitleHeight", "31"}} the body is the one line "
    // <TitleHeight>31</TitleHeight>".
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<VaDiroRes><Config><Custom><Form>\n";
    for (const auto& [name, text] : Elements)
        s += "  <" + name + ">" + text + "</" + name + ">\n";
    return s + "</Form></Custom></Config></VaDiroRes>\n";
}

std::string ReadText(const fs::path& Path) {
    // Binary mode keeps the bytes as stored; a file that cannot be opened yields an empty string.
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& Path, const std::string& Text) {
    // Missing parent folders are made first, so a test can write anywhere below its own folders in
    // one call.
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
}

bool AnyMentions(const std::vector<std::string>& Errors, const std::string& What) {
    // A plain substring test, since load messages are only known to contain the element name, not
    // to equal it.
    for (const auto& e : Errors)
        if (e.find(What) != std::string::npos) return true;
    return false;
}

// Every value a load can change, to compare sets of settings at once.
struct TSnapshot {
    // The field order is the order Take and Defaults fill them in by aggregate initialization;
    // reordering a field means changing both.
    int Style, DefaultSkinOrder, HitTestWidth, GradientHeight, TitleHeight;
    gfx::TColor TitlerColor, Color;
    int FramWidth;
    THSBRec HSB;
    std::string CustomPictureName, CustomPicture;
    // The defaulted comparison checks every member, and operator<< lets a failing EXPECT_EQ print
    // both snapshots readably.
    friend bool operator==(const TSnapshot&, const TSnapshot&) = default;
    friend std::ostream& operator<<(std::ostream& o, const TSnapshot& s) {
        return o << "{Style " << s.Style << ", Order " << s.DefaultSkinOrder << ", HitTest "
                 << s.HitTestWidth << ", Gradient " << s.GradientHeight << ", Title "
                 << s.TitleHeight << ", TitlerColor " << s.TitlerColor << ", Color " << s.Color
                 << ", Fram " << s.FramWidth << ", HSB " << s.HSB.H << "/" << s.HSB.S << "/"
                 << s.HSB.B << ", name '" << s.CustomPictureName << "', picture '"
                 << s.CustomPicture << "'}";
    }
};

TSnapshot Take(const TVaDiroRes& Res) {
    // The recolouring is copied from the global gHSB, not from Res, so a snapshot shows what any
    // load last left there.
    const TKvFormSkinRes& f = *Res.Form();
    return {int(f.Style()),
            f.DefaultSkinOrder(),
            f.HitTestWidth(),
            f.GradientHeight(),
            f.TitleHeight(),
            f.TitlerColor(),
            f.Color(),
            f.FramWidth(),
            gHSB,
            f.CustomPictureName(),
            f.CustomPicture()};
}

// A fresh component's settings.
TSnapshot Defaults() {
    // These must match what a newly constructed component holds: the missing-element and
    // unreadable-file tests rely on them for every setting the file did not supply, with the
    // recolouring all zero and no picture.
    return {0, 0, 5, 168, 27, 16761926, 15920353, 2, {}, "", ""};
}

// An installation folder and a user configuration folder of the test's own, and a log of the
// skin-change messages that registered forms receive.
class SkinSettings : public vcltest::TVclTest {
protected:
    void SetUp() override {
        TVclTest::SetUp();
        // Both variables are saved, including whether they were set at all, because several tests
        // set or unset them and TearDown restores each exactly.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            FSavedEnv[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        Install = Dir / "app";
        UserConfig = Dir / "config";
        fs::create_directories(Install);
        // Pointing the user folder into the test's own folder keeps every fallback save away from
        // the real home directory.
        setenv("XDG_CONFIG_HOME", UserConfig.c_str(), 1);
        // gHSB is shared by the whole process, so each test starts from zero recolouring.
        gHSB = {};
    }
    void TearDown() override {
        // A hook left from a test that throws in it would break every later save.
        SetKvConfigBeforeRenameHook(nullptr);
        // Always removing the first entry until the count is zero empties the registry even though
        // removal shifts the remaining items down.
        while (TKvFormSkinHelperObj()->Count() > 0)
            TKvFormSkinHelperObj()->Remove(TKvFormSkinHelperObj()->Items(0)->Form);
        // A variable that was unset before the test is unset again rather than set to an empty
        // value.
        for (const auto& [name, value] : FSavedEnv)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        gHSB = {};
        // Folders a test made read-only must be removable.
        std::error_code ec;
        // The error_code overloads keep an unreadable folder from throwing mid-walk; symlinks are
        // skipped so permissions are never changed on targets outside the test folder.
        for (auto it = fs::recursive_directory_iterator(Dir.Path(), ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        // The recursive iterator does not visit the root folder itself, so its permissions are
        // restored separately.
        fs::permissions(Dir.Path(), fs::perms::owner_all, fs::perm_options::add, ec);
        TVclTest::TearDown();
    }

    // A settings component on the test's installation folder, loaded from it.
    std::unique_ptr<TVaDiroRes> MakeRes(bool Load = true) {
        // A null owner leaves the unique_ptr as the only owner.
        auto res = std::make_unique<TVaDiroRes>(nullptr);
        // The installation folder is set before any load, otherwise the component would read below
        // the executable's folder.
        res->SetInstallFolder(Install.string());
        // Passing false lets a test install handlers or call LoadConfig itself, to see the errors
        // returned.
        if (Load) res->Load();
        return res;
    }
    fs::path ConfigFile() const { return Install / "Skin" / "Config.xml"; }
    fs::path CustomFolder() const { return Install / "Skin" / "Custom"; }
    fs::path DefaultPicture() const { return Install / "Skin" / "Default" / "skin_bk_leaf.jpg"; }
    void MakeDefaultPicture() const { WriteText(DefaultPicture(), "jpeg"); }

    // A shown form, registered as skinned, whose window procedure logs the skin-change
    // message under Name (and then runs OnSkin, when set for that name).
    TForm* CountingForm(const std::string& Name, int SkinIndex = 0) {
        TForm* f = MakeForm();
        f->SetName(Name);
        f->Show();
        // The previous window procedure is kept and called after logging, so the form still
        // handles every message normally.
        auto old = f->WindowProc;
        f->WindowProc = [this, old, Name](TMessage& Message) {
            if (Message.Msg == MM_SKINRESCHANGED) {
                gEvents.push_back(Name);
                if (auto it = OnSkin.find(Name); it != OnSkin.end() && it->second) it->second();
            } else if (Message.Msg == win::WM_USER + 7) {
                gEvents.push_back(Name + " posted");
            }
            old(Message);
        };
        // The form is registered with the given skin address; TearDown removes it again.
        TKvFormSkinHelperObj()->Add(f, Skin(SkinIndex));
        return f;
    }
    void CheckTheUserFolderTakesOver(const std::function<void()>& Lock);
    // Counts log entries without a space, that is skin-change messages only; for {"F", "F posted"}
    // it gives 1, so form names must not contain spaces.
    int Broadcasts() const {
        int n = 0;
        for (const auto& e : gEvents)
            n += e.find(' ') == std::string::npos;
        return n;
    }

    TempDir Dir;
    fs::path Install, UserConfig;
    // Keyed by form name; CountingForm runs the callback after logging that form's skin-change
    // message.
    std::map<std::string, std::function<void()>> OnSkin;

private:
    std::map<std::string, std::optional<std::string>> FSavedEnv;
};

// --- The file ---------------------------------------------------------------------------------

TEST_F(SkinSettings, EverySettingSurvivesASaveAndALoad) {
    // The picture must exist inside the Custom folder, or the load would take the default picture
    // instead of keeping the name.
    WriteText(CustomFolder() / "pic.jpg", "jpeg");
    auto res = MakeRes();
    TKvFormSkinRes& f = *res->Form();
    // The update bracket groups the nine setters into one change.
    f.BeginUpdate();
    f.SetStyle(TVaDiroStyle::ssPicture);
    f.SetCustomPictureName("pic.jpg");
    f.SetDefaultSkinOrder(3);
    f.SetHitTestWidth(7);
    f.SetGradientHeight(100);
    f.SetTitleHeight(31);
    f.SetTitlerColor(255);
    f.SetColor(gfx::clBtnFace);
    f.SetFramWidth(4);
    f.EndUpdate();
    // The recolouring is set on the global directly, since it belongs to no component, and the
    // save writes it with the other values.
    gHSB = {-20, 15, -30};
    ASSERT_TRUE(res->SaveConfig());
    const TSnapshot saved = Take(*res);

    // The file holds the twelve values in their order, as element texts.
    {
        const std::string text = ReadText(ConfigFile());
        // rfind with position 0 only matches at the start, so this checks the declaration is the
        // very first text.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
        size_t at = 0;
        for (const auto& [name, value] : kFullFile) {
            const std::string element = "<" + name + ">" + value + "</" + name + ">";
            // Searching from the last match checks order as well as presence; the position moves
            // only on a match, so one missing element does not fail all the rest.
            const size_t found = text.find(element, at);
            EXPECT_NE(found, std::string::npos) << element << " in order in\n" << text;
            if (found != std::string::npos) at = found;
        }
    }
    // Nothing but the file is left in its folder.
    int entries = 0;
    // Only regular files are counted, so a leftover temporary file from the save would make this
    // two.
    for (const auto& e : fs::directory_iterator(Install / "Skin"))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);

    // Cleared so that the recolouring the next load shows can only come from the file.
    gHSB = {};
    auto again = MakeRes();
    EXPECT_TRUE(again->LoadErrors().empty());
    // The loaded picture is the resolved full path, checked on its own and then copied into the
    // expected snapshot so the remaining fields compare in one step.
    EXPECT_EQ(Take(*again).CustomPicture, fs::canonical(CustomFolder() / "pic.jpg").string());
    TSnapshot expected = saved;
    expected.CustomPicture = Take(*again).CustomPicture;
    EXPECT_EQ(Take(*again), expected);
}

// A missing element costs only its own setting: the others still load, and the one missing is
// reported.
TEST_F(SkinSettings, AnElementMissingKeepsItsSettingAndTheRestLoads) {
    WriteText(CustomFolder() / "pic.jpg", "jpeg");
    MakeDefaultPicture();
    // Canonical paths are used because the component reports resolved paths, which would differ
    // from these if the temporary folder is reached through a link.
    const std::string pic = fs::canonical(CustomFolder() / "pic.jpg").string();
    const std::string leaf = fs::canonical(DefaultPicture()).string();
    // What loading kFullFile gives, with its Color text expected back as gfx::clBtnFace and its
    // FormBg resolved inside the Custom folder.
    const TSnapshot full = {1,         3,  7, 100, 31, 255, gfx::clBtnFace, 4, {-20, 15, -30},
                            "pic.jpg", pic};
    // Set before each load, so a missing recolouring element is seen to keep the value already
    // there rather than reset it to zero.
    const THSBRec before = {1, 2, 3};
    // What each element's absence leaves in place of its value.
    const std::map<std::string, std::function<void(TSnapshot&)>> keeps = {
        {"Style", [](TSnapshot& s) { s.Style = 0; }},
        {"FormBg",
         [&](TSnapshot& s) {
             // Without FormBg the default picture is taken, both its name and its resolved path.
             s.CustomPictureName = "skin_bk_leaf.jpg";
             s.CustomPicture = leaf;
         }},
        {"DefaultSkinOrder", [](TSnapshot& s) { s.DefaultSkinOrder = 0; }},
        {"HitTestWidth", [](TSnapshot& s) { s.HitTestWidth = 5; }},
        {"GradientHeight", [](TSnapshot& s) { s.GradientHeight = 168; }},
        {"TitleHeight", [](TSnapshot& s) { s.TitleHeight = 27; }},
        {"TitlerColor", [](TSnapshot& s) { s.TitlerColor = 16761926; }},
        {"Color", [](TSnapshot& s) { s.Color = 15920353; }},
        {"FramWidth", [](TSnapshot& s) { s.FramWidth = 2; }},
        {"HSB_H", [&](TSnapshot& s) { s.HSB.H = before.H; }},
        {"HSB_S", [&](TSnapshot& s) { s.HSB.S = before.S; }},
        {"HSB_B", [&](TSnapshot& s) { s.HSB.B = before.B; }},
    };
    // Every element needs an entry, or keeps.at below would throw for the one left out.
    ASSERT_EQ(keeps.size(), kFullFile.size());
    for (size_t skip = 0; skip < kFullFile.size(); ++skip) {
        const std::string& missing = kFullFile[skip].first;
        SCOPED_TRACE(missing);
        auto elements = kFullFile;
        // Each pass removes exactly one element from a fresh copy of the twelve.
        elements.erase(elements.begin() + long(skip));
        WriteText(ConfigFile(), ConfigXml(elements));
        gHSB = before;
        // Not loaded yet, so the error handler is in place before LoadConfig runs.
        auto res = MakeRes(false);
        std::vector<std::string> reported;
        res->OnLoadError = [&](TObject*, const std::string& m) { reported.push_back(m); };
        const auto errors = res->LoadConfig();
        TSnapshot expected = full;
        keeps.at(missing)(expected);
        EXPECT_EQ(Take(*res), expected);
        // Exactly one message, which names the missing element; the handler received the same list
        // in the same order and LoadErrors keeps it.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(missing), std::string::npos) << errors[0];
        EXPECT_EQ(reported, errors);
        EXPECT_EQ(res->LoadErrors(), errors);
    }
}

// Values that are not whole decimal numbers of the setting's range leave the setting as it
// was, and say so; the recolouring numbers are taken to the end of their range.
TEST_F(SkinSettings, GarbageValuesKeepTheirSettingAndAreReported) {
    struct Case {
        std::string element, text;
        // Otherwise the value the setting takes; HSB values beyond their range are taken at its
        // end, as with "500" becoming 360 and "101" becoming 100.
        std::optional<int> taken; // nothing: refused
    };
    const Case cases[] = {
        {"TitleHeight", "abc", {}},
        {"TitleHeight", "12abc", {}},
        {"TitleHeight", "0x1F", {}},
        {"TitleHeight", "1e3", {}},
        {"TitleHeight", "", {}},
        {"TitleHeight", "+5", {}},
        {"TitleHeight", "3.5", {}},
        {"TitleHeight", "- 5", {}},
        {"TitleHeight", "\xd9\xa3", {}}, // an Arabic-Indic digit
        {"TitleHeight", "<b>30</b>", {}},
        {"TitleHeight", "99999999999999999999", {}},
        {"TitleHeight", "5000", {}},
        {"TitleHeight", "-1", {}},
        {"TitleHeight", "\n  40\t ", 40},
        {"TitleHeight", "0", 0},
        {"TitleHeight", "&#52;&#50;", 42},
        {"Style", "2", {}},
        {"Style", "-1", {}},
        {"FramWidth", "-1", {}},
        {"Color", "2147483648", {}},
        {"Color", "-2147483648", -2147483647 - 1},
        {"HSB_H", "500", 360},
        {"HSB_H", "-999", -360},
        {"HSB_S", "101", 100},
        {"HSB_B", "-2147483648", -100},
        {"HSB_B", "9999999999", {}},
        {"HSB_S", "x", {}},
    };
    const std::map<std::string, std::function<int(const TVaDiroRes&)>> read = {
        {"TitleHeight", [](const TVaDiroRes& r) { return r.Form()->TitleHeight(); }},
        {"Style", [](const TVaDiroRes& r) { return int(r.Form()->Style()); }},
        {"FramWidth", [](const TVaDiroRes& r) { return r.Form()->FramWidth(); }},
        {"Color", [](const TVaDiroRes& r) { return r.Form()->Color(); }},
        {"HSB_H", [](const TVaDiroRes&) { return gHSB.H; }},
        {"HSB_S", [](const TVaDiroRes&) { return gHSB.S; }},
        {"HSB_B", [](const TVaDiroRes&) { return gHSB.B; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element + " = '" + c.text + "'");
        auto elements = kFullFile;
        // An empty FormBg adds no message of its own, so any message comes from the element under
        // test.
        elements[1].second = "";
        for (auto& [name, text] : elements)
            if (name == c.element) text = c.text;
        WriteText(ConfigFile(), ConfigXml(elements));
        // A non-zero starting recolouring shows whether a refused HSB value left it alone.
        gHSB = {7, 7, 7};
        auto res = MakeRes(false);
        // Read before loading, so a refused value is compared against what the component already
        // held.
        const int before = read.at(c.element)(*res);
        const auto errors = res->LoadConfig();
        EXPECT_EQ(read.at(c.element)(*res), c.taken.value_or(before));
        // The other settings load all the same.
        EXPECT_EQ(res->Form()->GradientHeight(), 100);
        // HSB_H keeps its 7 only when this case refuses HSB_H; every other case loads the file's
        // -20 for it.
        EXPECT_EQ(gHSB.H == 7, c.element == "HSB_H" && !c.taken);
        // A clamped HSB value is taken yet still reported, so it joins the refused cases in
        // expecting one message.
        const bool clamped = c.taken && c.element.rfind("HSB", 0) == 0;
        if (!c.taken || clamped) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.element), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0];
        }
    }
}

// A file that holds no readable settings leaves every setting as it was, is reported, and is
// treated as no file: the default picture is taken up and applied. Nothing throws, and a
// huge file is refused before it is read.
TEST_F(SkinSettings, AFileWithoutReadableSettingsIsReportedAndChangesNothing) {
    const std::string full = ConfigXml(kFullFile);
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;
        std::string reported;
    };
    const Case cases[] = {
        {"truncated", [&](const fs::path& p) { WriteText(p, full.substr(0, full.size() / 2)); },
         "not well-formed"},
        {"cut inside a value",
         [&](const fs::path& p) { WriteText(p, full.substr(0, full.find("<TitleHeight>") + 14)); },
         "not well-formed"},
        {"not XML at all", [](const fs::path& p) { WriteText(p, "TitleHeight=31\n"); },
         "not well-formed"},
        {"binary", [](const fs::path& p) { WriteText(p, std::string("\x00\xff\xfe<\x01", 5)); },
         "not well-formed"},
        {"empty", [](const fs::path& p) { WriteText(p, ""); }, "not well-formed"},
        {"without Config",
         [](const fs::path& p) { WriteText(p, "<VaDiroRes><Custom><Form/></Custom></VaDiroRes>"); },
         "Config"},
        {"without Form",
         [](const fs::path& p) {
             WriteText(p, "<VaDiroRes><Config><Custom/></Config></VaDiroRes>");
         },
         "Form"},
        {"nested 120000 deep",
         [](const fs::path& p) {
             std::string s;
             for (int i = 0; i < 120000; ++i)
                 s += "<a>";
             for (int i = 0; i < 120000; ++i)
                 s += "</a>";
             WriteText(p, s);
         },
         "Config"},
        {"50 MB",
         [](const fs::path& p) {
             WriteText(p, "");
             // Only the size matters, since the file must be refused from its size before any byte
             // is read.
             fs::resize_file(p, uintmax_t(50) << 20); // sparse: costs no disk
         },
         "larger than"},
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "x"); }, "regular"},
        {"a FIFO (never waited on)",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path());
             // Opening a FIFO for reading would block until a writer came, so it must be refused
             // from its type alone.
             ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
         },
         "regular"},
    };
    // A default picture is present, so each failed load is expected to take it up.
    MakeDefaultPicture();
    const std::string leaf = fs::canonical(DefaultPicture()).string();
    // F logs one entry for each broadcast a load sends.
    CountingForm("F");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all clears whatever the previous case left at the path: a file, a folder or a
        // FIFO.
        fs::remove_all(ConfigFile());
        c.make(ConfigFile());
        gHSB = {1, 2, 3};
        auto res = MakeRes(false);
        // Cleared after MakeRes so that only the broadcast of LoadConfig itself is counted.
        gEvents.clear();
        std::vector<std::string> errors;
        ASSERT_NO_THROW(errors = res->LoadConfig());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.reported), std::string::npos) << errors[0];
        TSnapshot expected = Defaults();
        expected.HSB = {1, 2, 3};
        expected.CustomPictureName = "skin_bk_leaf.jpg";
        expected.CustomPicture = leaf;
        EXPECT_EQ(Take(*res), expected);
        // Exactly one broadcast: the failed load still applies the default picture once.
        EXPECT_EQ(gEvents, (vcltest::Strings{"F"}));
    }
}

// The reader refuses oversized text before it parses it, whatever the text.
TEST_F(SkinSettings, OversizedTextIsRefusedUnparsed) {
    auto res = MakeRes(false);
    std::string text = ConfigXml(kFullFile);
    // Padding with spaces keeps the text well-formed, so only its length can cause the refusal.
    text.resize(kMaxConfigFileSize + 1, ' ');
    const auto errors = KvParseConfigText(*res, text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("larger than"), std::string::npos);
    EXPECT_EQ(Take(*res), Defaults());
    // One byte less is read.
    text.resize(kMaxConfigFileSize);
    // At exactly the limit the text is parsed; kFullFile's missing pic.jpg is not reported, as a
    // missing picture never is.
    EXPECT_TRUE(KvParseConfigText(*res, text).empty());
    EXPECT_EQ(res->Form()->TitleHeight(), 31);
}

TEST_F(SkinSettings, ElementNamesMatchInAnyLetterCaseAnywhereBelowTheirParent) {
    // The file uses other letter cases and puts Wrapper and Group between elements and their
    // parents, so matching must ignore case and depth.
    WriteText(ConfigFile(), "<?xml version=\"1.0\"?><vadirores><Wrapper><CONFIG><custom>"
                            "<FORM><Group><TITLEHEIGHT>44</TITLEHEIGHT></Group>"
                            "<hsb_h>12</hsb_h><framwidth>6</framwidth></FORM>"
                            "</custom></CONFIG></Wrapper></vadirores>");
    auto res = MakeRes();
    EXPECT_EQ(res->Form()->TitleHeight(), 44);
    EXPECT_EQ(res->Form()->FramWidth(), 6);
    EXPECT_EQ(gHSB.H, 12);
    // The elements not in the file are reported, nothing else.
    EXPECT_EQ(res->LoadErrors().size(), 9u);
    EXPECT_FALSE(AnyMentions(res->LoadErrors(), "TitleHeight"));
}

// --- The background picture -------------------------------------------------------------------

// Only pictures inside the skin's Custom folder are opened; a name that leads anywhere else
// is reported and the default picture is taken instead.
TEST_F(SkinSettings, TheBackgroundPictureMustLieInsideTheCustomFolder) {
    MakeDefaultPicture();
    const fs::path outside = Dir / "elsewhere";
    WriteText(outside / "secret.jpg", "jpeg");
    WriteText(Install / "Skin" / "outside.jpg", "jpeg");
    WriteText(CustomFolder() / "inside.jpg", "jpeg");
    WriteText(CustomFolder() / "sub" / "deeper.jpg", "jpeg");
    // link_out and dir_out lead out of the Custom folder, while link_in is a relative link to a
    // picture inside it.
    fs::create_symlink(outside / "secret.jpg", CustomFolder() / "link_out.jpg");
    fs::create_directory_symlink(outside, CustomFolder() / "dir_out");
    fs::create_symlink("inside.jpg", CustomFolder() / "link_in.jpg");
    const std::string leaf = fs::canonical(DefaultPicture()).string();
    struct Case {
        std::string formBg;
        std::string picture; // below the Custom folder; empty: the default picture
        bool reported;
    };
    // The default picture reached through "../Default" is still refused, because only the resolved
    // location inside Custom counts; a name that only leaves and re-enters Custom textually, or a
    // missing file, is not reported.
    const Case cases[] = {
        {(outside / "secret.jpg").string(), "", true},
        {"../outside.jpg", "", true},
        {"../Default/skin_bk_leaf.jpg", "", true},
        {"sub/../../outside.jpg", "", true},
        {"link_out.jpg", "", true},
        {"dir_out/secret.jpg", "", true},
        {"inside.jpg", "inside.jpg", false},
        {"sub/deeper.jpg", "sub/deeper.jpg", false},
        {"link_in.jpg", "inside.jpg", false},
        {"gone.jpg", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("FormBg '" + c.formBg + "'");
        auto elements = kFullFile;
        elements[1].second = c.formBg;
        WriteText(ConfigFile(), ConfigXml(elements));
        auto res = MakeRes();
        if (c.picture.empty()) {
            EXPECT_EQ(res->Form()->CustomPicture(), leaf);
            EXPECT_EQ(res->Form()->CustomPictureName(), "skin_bk_leaf.jpg");
        } else {
            EXPECT_EQ(res->Form()->CustomPicture(),
                      fs::canonical(CustomFolder() / c.picture).string());
            // For a link inside the folder the resolved path is the target, while the stored name
            // stays the one the file gave.
            EXPECT_EQ(res->Form()->CustomPictureName(), c.formBg);
        }
        // Only refused names are reported, with exactly one message each.
        EXPECT_EQ(AnyMentions(res->LoadErrors(), "FormBg"), c.reported);
        EXPECT_EQ(res->LoadErrors().size(), c.reported ? 1u : 0u);
    }
}

// A default picture that is a link out of its folder is not taken either.
TEST_F(SkinSettings, ADefaultPictureLinkedFromElsewhereIsNotTaken) {
    WriteText(Dir / "elsewhere.jpg", "jpeg");
    fs::create_directories(DefaultPicture().parent_path());
    // The default picture is a symlink to a file outside the Skin folder, and then neither a name
    // nor a path is taken.
    fs::create_symlink(Dir / "elsewhere.jpg", DefaultPicture());
    auto res = MakeRes();
    EXPECT_EQ(res->Form()->CustomPicture(), "");
    EXPECT_EQ(res->Form()->CustomPictureName(), "");
}

// A picture missing from the Custom folder gives way to the default picture, whose name is
// then what the next save stores.
TEST_F(SkinSettings, AMissingPictureFallsBackToTheDefaultOne) {
    for (bool elementPresent : {true, false}) {
        SCOPED_TRACE(elementPresent ? "FormBg names a missing file" : "no FormBg element");
        // Removing the Skin folder also removes the default picture left by the previous pass.
        fs::remove_all(Install / "Skin");
        auto elements = kFullFile;
        if (!elementPresent) elements.erase(elements.begin() + 1);
        WriteText(ConfigFile(), ConfigXml(elements));

        // Without a default picture both settings stay.
        auto res = MakeRes(false);
        // A name set before loading shows that, with no default picture to take, a missing element
        // or missing file leaves the name as it was.
        res->Form()->SetCustomPictureName("mine.jpg");
        res->Load();
        EXPECT_EQ(res->Form()->CustomPictureName(), "mine.jpg");
        EXPECT_EQ(res->Form()->CustomPicture(), "");

        MakeDefaultPicture();
        res->Load();
        EXPECT_EQ(res->Form()->CustomPictureName(), "skin_bk_leaf.jpg");
        EXPECT_EQ(res->Form()->CustomPicture(), fs::canonical(DefaultPicture()).string());
        // Only a missing element is reported; a FormBg naming a missing file falls back silently.
        EXPECT_EQ(res->LoadErrors().size(), elementPresent ? 0u : 1u);
        ASSERT_TRUE(res->SaveConfig());
        // The save stores the default picture's name, so the fallback becomes what the file holds.
        EXPECT_NE(ReadText(ConfigFile()).find("<FormBg>skin_bk_leaf.jpg</FormBg>"),
                  std::string::npos);
    }
}

// Without a file the defaults stay, the default picture is taken up, and that is applied.
TEST_F(SkinSettings, WithoutAFileTheDefaultPictureIsTakenAndApplied) {
    MakeDefaultPicture();
    CountingForm("F");
    auto res = MakeRes(false);
    gEvents.clear();
    int changed = 0;
    res->Form()->OnChanged = [&](TObject*) { ++changed; };
    EXPECT_TRUE(res->LoadConfig().empty());
    TSnapshot expected = Defaults();
    expected.CustomPictureName = "skin_bk_leaf.jpg";
    expected.CustomPicture = fs::canonical(DefaultPicture()).string();
    EXPECT_EQ(Take(*res), expected);
    EXPECT_EQ(gEvents, (vcltest::Strings{"F"}));
    // Taking up the default picture is applied once, which runs OnChanged once and sends one
    // broadcast.
    EXPECT_EQ(changed, 1);
    // A file that loads applies nothing.
    ASSERT_TRUE(res->SaveConfig());
    gEvents.clear();
    // The saved file now names the default picture, so loading it changes nothing and nothing is
    // applied.
    EXPECT_TRUE(res->LoadConfig().empty());
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(gEvents.empty());
}

// --- Saving -----------------------------------------------------------------------------------

// A save broken off after the new file is written but before it replaces the old one leaves
// the old file whole, with its permissions.
TEST_F(SkinSettings, ASaveBrokenOffBeforeTheRenameLeavesTheOldFile) {
    auto res = MakeRes();
    res->Form()->SetTitleHeight(31);
    ASSERT_TRUE(res->SaveConfig());
    // Unusual permissions on the old file show whether a replace keeps them.
    fs::permissions(ConfigFile(), fs::perms(0640));
    const std::string old = ReadText(ConfigFile());

    res->Form()->SetTitleHeight(45);
    std::string written;
    // The hook runs with the fully written temporary file just before it would replace the old
    // one; it must sit in the same folder, and throwing stands for the save being broken off.
    SetKvConfigBeforeRenameHook([&](const std::string& temp) {
        EXPECT_EQ(fs::path(temp).parent_path(), ConfigFile().parent_path());
        written = ReadText(temp);
        throw std::runtime_error("power cut");
    });
    // The failure comes back as false rather than as the exception.
    EXPECT_FALSE(res->SaveConfig());
    EXPECT_NE(written.find("<TitleHeight>45</TitleHeight>"), std::string::npos) << written;
    EXPECT_NE(written.find("</VaDiroRes>"), std::string::npos);
    EXPECT_EQ(ReadText(ConfigFile()), old);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(Install / "Skin"))
        entries += e.is_regular_file();
    // The temporary file is removed, leaving only the old file.
    EXPECT_EQ(entries, 1);

    SetKvConfigBeforeRenameHook(nullptr);
    ASSERT_TRUE(res->SaveConfig());
    EXPECT_NE(ReadText(ConfigFile()).find("<TitleHeight>45</TitleHeight>"), std::string::npos);
    // The replaced file keeps the 0640 set on the old one.
    EXPECT_EQ(fs::status(ConfigFile()).permissions(), fs::perms(0640));
}

// Where the installation folder cannot be written, the settings go to the user's
// configuration folder, and are read back from there. Lock makes the folder unwritable.
void SkinSettings::CheckTheUserFolderTakesOver(const std::function<void()>& Lock) {
    // The user's file lies below XDG_CONFIG_HOME, which SetUp pointed into the test folder.
    const fs::path user = UserConfig / "VaDiro" / "Skin" / "Config.xml";
    Lock();
    auto res = MakeRes();
    // Once the installation cannot be written, the component names the user's file as its
    // configuration file.
    EXPECT_EQ(res->ConfigFileName(), user.string());
    // Until the user's file exists, the one shipped with the installation is read.
    std::error_code ec;
    // Only the read-only Skin case ships a file, with TitleHeight 33, so this check runs just
    // there.
    if (fs::is_regular_file(ConfigFile(), ec)) {
        EXPECT_EQ(res->Form()->TitleHeight(), 33);
    }
    res->Form()->SetTitleHeight(38);
    ASSERT_TRUE(res->SaveConfig());
    EXPECT_NE(ReadText(user).find("<TitleHeight>38</TitleHeight>"), std::string::npos);
    auto again = MakeRes();
    // A new component finds the user's file and reads the saved value from it.
    EXPECT_EQ(again->Form()->TitleHeight(), 38);
}

TEST_F(SkinSettings, AFileWhereTheSkinFolderGoesSendsTheSettingsToTheUser) {
    // A regular file where the Skin folder should be stops that folder from being made.
    CheckTheUserFolderTakesOver([&] { WriteText(Install / "Skin", "in the way"); });
}

TEST_F(SkinSettings, AReadOnlyInstallationSendsTheSettingsToTheUser) {
    // Root ignores permission bits, so the locked folders would stay writable and the fallback
    // would never happen.
    if (geteuid() == 0) GTEST_SKIP() << "read-only folders are writable for root";
    {
        SCOPED_TRACE("a read-only installation folder");
        CheckTheUserFolderTakesOver([&] { fs::permissions(Install, fs::perms(0555)); });
    }
    // Restoring write access and removing the user folder lets the second case start with no user
    // file.
    fs::permissions(Install, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(UserConfig);
    {
        SCOPED_TRACE("a read-only Skin folder with the shipped file");
        CheckTheUserFolderTakesOver([&] {
            // The shipped file is written before the Skin folder is locked, since WriteText could
            // not write it afterwards.
            WriteText(ConfigFile(), ConfigXml({{"TitleHeight", "33"}}));
            fs::permissions(Install / "Skin", fs::perms(0555));
        });
    }
}

TEST_F(SkinSettings, TheUserFolderComesFromTheEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/conf", "/h", "/x/conf/VaDiro/Skin/Config.xml"},
        {"relative/conf", "/h", "/h/.config/VaDiro/Skin/Config.xml"},
        {nullptr, "/h", "/h/.config/VaDiro/Skin/Config.xml"},
        {nullptr, nullptr, ""},
    };
    auto res = MakeRes(false);
    // The same component answers each case, so the name is worked out from the environment at each
    // call; TearDown restores both variables.
    for (const Case& c : cases) {
        c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(res->UserXmlFileName(), c.expected);
    }
}

// A save that can go nowhere says so.
TEST_F(SkinSettings, ASaveThatCannotBeWrittenReportsFailure) {
    WriteText(Install / "Skin", "in the way");
    // Files block both the installation's Skin folder and the user's VaDiro folder, so neither can
    // be made.
    WriteText(UserConfig / "VaDiro", "in the way too");
    auto res = MakeRes();
    EXPECT_FALSE(res->SaveConfig());
    // With neither variable set there is no user file to fall back to, so Save also fails.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(res->Save());
}

// The executable's folder is the installation folder.
TEST_F(SkinSettings, TheInstallationFolderIsTheExecutables) {
    TVaDiroRes res(nullptr);
    // On Linux this link names the running executable.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(res.InstallFolder(), exe.parent_path().string());
    EXPECT_EQ(res.XmlFileName(), (exe.parent_path() / "Skin" / "Config.xml").string());
}

// --- Change steps and the broadcast -----------------------------------------------------------

TEST_F(SkinSettings, OnlyARealChangeOfANotifyingSettingIsApplied) {
    CountingForm("F");
    auto res = MakeRes();
    TKvFormSkinRes& f = *res->Form();
    int changed = 0;
    // OnChanged must name the skin settings object itself as sender.
    f.OnChanged = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &f);
        ++changed;
    };
    struct Case {
        std::string what;
        std::function<void()> act;
        int broadcasts;
    };
    // The cases run in order on one component, so each starts from what the previous left; "A.jpg"
    // after "a.jpg" counts as a change, because the comparison respects letter case, and repeating
    // it does not.
    const Case cases[] = {
        {"TitleHeight to its value", [&] { f.SetTitleHeight(f.TitleHeight()); }, 0},
        {"TitleHeight", [&] { f.SetTitleHeight(f.TitleHeight() + 1); }, 1},
        {"HitTestWidth", [&] { f.SetHitTestWidth(f.HitTestWidth() + 1); }, 1},
        {"GradientHeight", [&] { f.SetGradientHeight(f.GradientHeight() + 1); }, 1},
        {"DefaultSkinOrder", [&] { f.SetDefaultSkinOrder(f.DefaultSkinOrder() + 1); }, 1},
        {"Color", [&] { f.SetColor(f.Color() + 1); }, 1},
        {"TitlerColor", [&] { f.SetTitlerColor(f.TitlerColor() + 1); }, 1},
        {"Style", [&] { f.SetStyle(TVaDiroStyle::ssPicture); }, 1},
        {"FramWidth", [&] { f.SetFramWidth(f.FramWidth() + 1); }, 1},
        {"FramWidth -1", [&] { f.SetFramWidth(-1); }, 0},
        {"CustomPicture", [&] { f.SetCustomPicture("a.jpg"); }, 1},
        {"CustomPicture in other letters", [&] { f.SetCustomPicture("A.jpg"); }, 1},
        {"CustomPicture to its value", [&] { f.SetCustomPicture("A.jpg"); }, 0},
        {"FillStyle", [&] { f.SetFillStyle(TKvFillStyle::mfsTile); }, 0},
        {"ActiveGradient", [&] { f.SetActiveGradient(false); }, 0},
        {"DoubleFrame", [&] { f.SetDoubleFrame(false); }, 0},
        {"RoundWindow", [&] { f.SetRoundWindow(false); }, 0},
        {"FlatFrame", [&] { f.SetFlatFrame(true); }, 0},
        {"CustomPictureName", [&] { f.SetCustomPictureName("n.jpg"); }, 0},
        {"three changes in one update",
         [&] {
             f.BeginUpdate();
             f.SetTitleHeight(50);
             f.SetColor(1);
             f.SetFramWidth(9);
             f.EndUpdate();
         },
         1},
        {"nested updates",
         [&] {
             f.BeginUpdate();
             f.BeginUpdate();
             f.SetTitleHeight(51);
             f.EndUpdate();
             f.SetTitleHeight(52);
             f.EndUpdate();
         },
         1},
        {"an update that changes nothing",
         [&] {
             // Even an empty update bracket applies once when it closes.
             f.BeginUpdate();
             f.EndUpdate();
         },
         1},
        {"an EndUpdate too many", [&] { f.EndUpdate(); }, 0},
        {"changes while locked, and the unlock",
         [&] {
             // Changes made while locked are not applied, and unlocking applies nothing either.
             f.Lock();
             f.SetTitleHeight(60);
             f.UnLock();
         },
         0},
        {"ApplyDefault", [&] { res->ApplyDefault(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gEvents.clear();
        changed = 0;
        c.act();
        EXPECT_EQ(Broadcasts(), c.broadcasts);
        // Each broadcast comes with exactly one OnChanged call.
        EXPECT_EQ(changed, c.broadcasts);
    }
    // ApplyDefault, the last case, restores the defaults that earlier cases changed.
    EXPECT_EQ(f.FramWidth(), 2);
    EXPECT_EQ(f.TitleHeight(), 27);
    EXPECT_EQ(f.CustomPicture(), "");
}

TEST_F(SkinSettings, ApplyDefaultRestoresEverySettingAndTheRecolouring) {
    auto res = MakeRes();
    // Loading the full file moves every setting and the recolouring away from its default.
    KvParseConfigText(*res, ConfigXml(kFullFile));
    ASSERT_EQ(gHSB, (THSBRec{-20, 15, -30}));
    res->Form()->SetCustomPicture("x.jpg");
    res->ApplyDefault();
    TSnapshot expected = Defaults();
    // The stored picture name is not one of the defaults.
    expected.CustomPictureName = res->Form()->CustomPictureName();
    EXPECT_EQ(Take(*res), expected);

    // At design time it does nothing, and a change writes the file instead of broadcasting.
    CountingForm("F");
    gEvents.clear();
    // Designing is turned on after F is registered, so an empty log proves no broadcast was sent.
    res->SetDesigning(true);
    res->Form()->SetTitleHeight(40);
    res->ApplyDefault();
    // At design time ApplyDefault leaves the 40 set just before, which the file written by that
    // change holds.
    EXPECT_EQ(res->Form()->TitleHeight(), 40);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_NE(ReadText(ConfigFile()).find("<TitleHeight>40</TitleHeight>"), std::string::npos);
}

// The process-wide style has no component to apply: its changes run OnChanged only.
TEST_F(SkinSettings, TheProcessWideStyleOnlyNotifies) {
    ASSERT_NE(gKvFormStyle, nullptr);
    CountingForm("F");
    gEvents.clear();
    int changed = 0;
    // Two changes, the second back to the first value, each run OnChanged once while no form hears
    // of either.
    gKvFormStyle->OnChanged = [&](TObject*) { ++changed; };
    const int title = gKvFormStyle->TitleHeight();
    gKvFormStyle->SetTitleHeight(title + 1);
    gKvFormStyle->SetTitleHeight(title);
    gKvFormStyle->OnChanged = nullptr;
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(gEvents.empty());
    // The process-wide style has no owner.
    EXPECT_EQ(gKvFormStyle->GetOwner(), nullptr);
}

// Apply reaches every registered form, the last registered first, letting pending messages
// run before each; a form destroyed meanwhile is skipped.
TEST_F(SkinSettings, ApplyReachesEveryFormAndSkipsOneDestroyedOnTheWay) {
    auto res = MakeRes();
    TForm* f0 = CountingForm("F0", 0);
    TForm* f1 = CountingForm("F1", 1);
    CountingForm("F2", 2);
    TForm* f3 = CountingForm("F3", 3);
    // A design-time entry names no form.
    TKvFormSkinHelperObj()->Add(nullptr, Skin(4));
    // Draining the queue first keeps messages from showing the forms out of the log.
    win::testing::ProcessMessages();
    gEvents.clear();
    // Posted before Apply, this message must run before F3's skin message, showing that pending
    // messages are processed first.
    win::PostMessage(f3->Handle(), win::WM_USER + 7, 0, 0);
    res->Apply();
    EXPECT_EQ(gEvents, (vcltest::Strings{"F3 posted", "F3", "F2", "F1", "F0"}));

    // F2's handler destroys F1, further down the walk.
    TComponentRef<TForm> gone(f1);
    // The walk goes F3, F2, F1, F0, so F1 is destroyed before its turn and must not be reached.
    OnSkin["F2"] = [&] { delete f1; };
    gEvents.clear();
    res->Apply();
    EXPECT_EQ(gEvents, (vcltest::Strings{"F3", "F2", "F0"}));
    EXPECT_EQ(gone.Get(), nullptr);
    (void)f0;
}

// A form's handler may free the settings component whose change is being applied: the walk
// goes on to the other forms, and the setter that started it returns without touching it.
TEST_F(SkinSettings, TheComponentFreedDuringItsOwnBroadcast) {
    // Ownership is released because F1's handler deletes the component; the unique_ptr would
    // otherwise free it a second time.
    TVaDiroRes* res = MakeRes().release();
    CountingForm("F0", 0);
    CountingForm("F1", 1);
    int changed = 0;
    res->Form()->OnChanged = [&](TObject*) { ++changed; };
    TComponentRef<TVaDiroRes> alive(res);
    OnSkin["F1"] = [&] { delete res; };
    gEvents.clear();
    // F1, registered last, hears first and frees the component; F0 is still reached, and
    // OnChanged, which comes after the walk, never runs.
    res->Form()->SetTitleHeight(99);
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(gEvents, (vcltest::Strings{"F1", "F0"}));
    EXPECT_EQ(changed, 0);
}

// --- Form files -------------------------------------------------------------------------------

// Read from a form file, the component takes the settings file over the stored values; with
// UseSkinFile false it writes the stored values into the file instead.
TEST_F(SkinSettings, AfterAFormFileTheSettingsFileWinsUnlessUseSkinFileIsOff) {
    // The settings file holds only TitleHeight 31, so the form file's 50 conflicts with it.
    WriteText(ConfigFile(), ConfigXml({{"TitleHeight", "31"}}));
    for (bool useFile : {true, false}) {
        SCOPED_TRACE(useFile ? "UseSkinFile" : "not UseSkinFile");
        auto res = MakeRes();
        const std::string text = std::string("object SkinRes: TVaDiroRes\n"
                                             "  Form.TitleHeight = 50\n"
                                             "  Form.FillStyle = mfsTile\n"
                                             "  UseSkinFile = ") +
                                 (useFile ? "True" : "False") + "\nend\n";
        // Reading the form file ends by either loading the settings file or, with UseSkinFile
        // false, writing the form file's values into it.
        ReadComponentFromText(text, res.get());
        EXPECT_EQ(res->Form()->TitleHeight(), useFile ? 31 : 50);
        // FillStyle is not in the settings file, so the form file's value stays either way.
        EXPECT_EQ(res->Form()->FillStyle(), TKvFillStyle::mfsTile);
        // In the true case the file still holds its 31; in the false case it now holds the form
        // file's 50.
        EXPECT_NE(ReadText(ConfigFile()).find(useFile ? "31" : "<TitleHeight>50</TitleHeight>"),
                  std::string::npos);
    }
}

// The border is a component of the form; the settings name it in the form file and let go of it
// when it is destroyed, so that nothing paints with a freed border.
TEST_F(SkinSettings, TheImageBorderIsNamedInTheFormFileAndForgottenWhenDestroyed) {
    TForm* form = MakeForm();
    form->SetName("MainForm");
    // The form owns both the border and the settings component, so reading the form file back
    // creates both again.
    auto* border = new TKvFormLayerBorder(form);
    border->SetName("Shadow");
    auto* res = new TVaDiroRes(form);
    res->SetName("SkinRes");
    res->SetInstallFolder(Install.string());
    res->Form()->SetImageBorder(border);

    // The border is written by its component name, so it can be found again when the form file is
    // read.
    const std::string text = WriteComponentToText(form);
    EXPECT_NE(text.find("Form.ImageBorder = Shadow"), std::string::npos) << text;

    // Both are destroyed so that the read below must create them anew from the text.
    delete res;
    delete border;
    ReadComponentFromText(text, form);
    res = dynamic_cast<TVaDiroRes*>(form->FindComponent("SkinRes"));
    border = dynamic_cast<TKvFormLayerBorder*>(form->FindComponent("Shadow"));
    ASSERT_TRUE(res && border) << text;
    // After the read, the stored name is resolved to the new border object.
    EXPECT_EQ(res->Form()->ImageBorder(), border);

    // Destroying the border notifies the settings component, which drops its reference to it.
    delete border;
    EXPECT_EQ(res->Form()->ImageBorder(), nullptr);
}

} // namespace
