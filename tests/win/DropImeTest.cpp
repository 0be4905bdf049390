// Files dropped from outside (WM_DROPFILES and its HDROP) and text composed with the input
// method (the WM_IME_ messages, input contexts).
#include "WinTestUtil.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace win;
using namespace wintest;
namespace wt = win::testing;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

class DropFiles : public TWinTest {
protected:
    void TearDown() override {
        // Only the first test sets Dir, so cleanup runs only when a directory was made. remove_all
        // takes the nested long path and the non-ASCII file with it.
        if (!Dir.empty()) fs::remove_all(Dir);
        TWinTest::TearDown();
    }
    fs::path Dir;
};

// Copying through iterators works whether u8string yields std::string or a char8_t string. The
// result is plain bytes, comparable with what DragQueryFile writes.
std::string Utf8(const fs::path& p) {
    auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

TEST_F(DropFiles, TwoFilesWithLongAndNonAsciiNamesReachTheAcceptingParent) {
    // Real files: one whose path is far longer than 260 characters, one with non-ASCII names.
    Dir = fs::temp_directory_path() / ("vadiro-drop-" + std::to_string(::getpid()));
    fs::path longDir = Dir;
    // Four 90-character segments push the path past 360 characters, which the ASSERT_GT below
    // checks.
    for (int i = 0; i < 4; ++i)
        longDir /= std::string(90, char('a' + i));
    fs::create_directories(longDir);
    fs::path longFile = longDir / "long-name.txt";
    fs::path wide = Dir / fs::u8path("Überblick – 概要 😀.txt");
    std::ofstream(longFile) << "x";
    std::ofstream(wide) << "y";
    Strings names{Utf8(longFile), Utf8(wide)};
    ASSERT_GT(names[0].size(), 360u);

    HWND top = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND child = MakeWindow(10, 10, 100, 100, WS_CHILD | WS_VISIBLE, 0, kLog, top);
    DragAcceptFiles(top, true);
    HDROP got = nullptr;
    // The handler only keeps the HDROP and returns false, so WM_DROPFILES still reaches default
    // handling and the log.
    gHandler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_DROPFILES) {
            EXPECT_EQ(h, top);
            got = reinterpret_cast<HDROP>(w);
        }
        return false;
    };
    wt::DropFiles(150, 150, names); // over the child, which does not take files itself
    wt::ProcessMessages();
    // The drop at (150, 150) lands on the child, which spans screen x 110 to 210. It is delivered
    // only to top, the window that accepts files.
    EXPECT_TRUE(Names(child, {"WM_DROPFILES"}).empty());
    ASSERT_NE(got, nullptr);
    // An index of 0xFFFFFFFF asks for the number of files instead of a name.
    ASSERT_EQ(DragQueryFile(got, 0xFFFFFFFF, nullptr, 0), 2u);
    for (UINT i = 0; i < 2; ++i) {
        // With a null buffer the call returns the name's length in bytes without the terminator.
        // The second call therefore passes len + 1 so the terminator fits.
        UINT len = DragQueryFile(got, i, nullptr, 0);
        ASSERT_EQ(len, names[i].size());
        std::string buf(len + 1, '\0');
        EXPECT_EQ(DragQueryFile(got, i, buf.data(), len + 1), len);
        buf.resize(len);
        EXPECT_EQ(buf, names[i]);
        EXPECT_TRUE(fs::exists(fs::u8path(buf)));
    }
    // A buffer too small gets whole characters only, terminated.
    char small[8];
    std::string wideName = names[1];
    UINT n = DragQueryFile(got, 1, small, sizeof small);
    // sizeof small is 8, so at most 7 name bytes fit before the terminator at small[n].
    EXPECT_LE(n, 7u);
    EXPECT_EQ(std::string(small, n), wideName.substr(0, n));
    EXPECT_EQ(small[n], '\0');
    POINT pt;
    EXPECT_TRUE(DragQueryPoint(got, &pt));
    // The point is in top's client coordinates: the drop point (150, 150) minus the popup's origin
    // (100, 100).
    EXPECT_EQ(pt, (POINT{50, 50}));
    // Index 2 is past the two files and yields 0.
    EXPECT_EQ(DragQueryFile(got, 2, nullptr, 0), 0u);
    // Finished: the handle is refused from then on.
    DragFinish(got);
    EXPECT_EQ(DragQueryFile(got, 0xFFFFFFFF, nullptr, 0), 0u);
    EXPECT_EQ(DragQueryFile(got, 0, small, sizeof small), 0u);
    EXPECT_FALSE(DragQueryPoint(got, &pt));
    DragFinish(got);
    // A handle that no drop produced is refused like a finished one: the count reads 0.
    EXPECT_EQ(DragQueryFile(reinterpret_cast<HDROP>(uintptr_t(0x1234)), 0xFFFFFFFF, nullptr, 0),
              0u);
}

TEST_F(DropFiles, AWindowThatDoesNotAcceptFilesGetsNothing) {
    HWND top = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    DragAcceptFiles(top, true);
    // Turning acceptance off again cancels the earlier call. Neither the drop on top nor the one
    // on the bare desktop produces WM_DROPFILES.
    DragAcceptFiles(top, false);
    wt::DropFiles(150, 150, {"/tmp/a"});
    wt::DropFiles(900, 900, {"/tmp/b"}); // on the bare desktop
    wt::ProcessMessages();
    EXPECT_TRUE(Names(top, {"WM_DROPFILES"}).empty());
}

TEST_F(DropFiles, MalformedNamesAndTinyBuffersAreReadSafely) {
    HWND top = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    DragAcceptFiles(top, true);
    HDROP got = nullptr;
    gHandler = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (m == WM_DROPFILES) got = reinterpret_cast<HDROP>(w);
        return false;
    };
    // Three continuation bytes followed by 0xFF, which is not valid UTF-8. The second name is
    // empty.
    std::string bad = "\x80\x80\x80\xff";
    wt::DropFiles(150, 150, {bad, ""});
    // Only one WM_DROPFILES arrives, so got holds the handle for the first drop.
    wt::DropFiles(150, 150, {}); // nothing dropped: no message
    wt::ProcessMessages();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(Names(top, {"WM_DROPFILES"}).size(), 1u);
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(DragQueryFile(got, 0, buf, 0), 0u); // no room at all: nothing written
    EXPECT_EQ(buf[0], 'x');
    // A one-byte buffer holds only the terminator, so 0 is returned and buf[0] becomes NUL.
    EXPECT_EQ(DragQueryFile(got, 0, buf, 1), 0u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(DragQueryFile(got, 0, buf, 3), 0u); // a cut never falls before a continuation byte
    // With room for 3 bytes the cut falls before 0xFF, which is not a continuation byte, so all
    // three 0x80 bytes are copied. With room for only 2 the cut fell before the third 0x80 and
    // backed off to nothing.
    EXPECT_EQ(DragQueryFile(got, 0, buf, 4), 3u);
    EXPECT_EQ(std::string(buf, 3), "\x80\x80\x80");
    // The full length of 4 bytes is reported even though the name is malformed.
    EXPECT_EQ(DragQueryFile(got, 0, nullptr, 0), 4u);
    EXPECT_EQ(DragQueryFile(got, 1, nullptr, 0), 0u);
    EXPECT_EQ(DragQueryFile(got, 1, buf, 4), 0u);
    DragFinish(got);
}

class Ime : public TWinTest {};

TEST_F(Ime, MalformedTextArrivesAsReplacementCharacters) {
    HWND h = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    SetFocus(h);
    // One pass uses the window's context and one detaches it, so committed text must reach WM_CHAR
    // both ways.
    for (bool withContext : {true, false}) {
        SCOPED_TRACE(withContext);
        // Detaching returns the previous context, which is put back at the end of the pass.
        HIMC old = withContext ? nullptr : ImmAssociateContext(h, nullptr);
        gLog.clear();
        // The literal is split because a hex escape consumes every following hex digit, and 'a' is
        // one.
        wt::Commit("\xff"
                   "a"
                   "\xe4\xbd");
        wt::ProcessMessages();
        std::u32string typed;
        for (const TLogEntry& e : gLog)
            if (e.Msg == WM_CHAR) typed += char32_t(e.WParam);
        // The expectation gives one U+FFFD for 0xFF and one for each byte of the incomplete
        // two-byte tail.
        EXPECT_EQ(typed, U"\xFFFD"
                         U"a"
                         U"\xFFFD\xFFFD");
        if (old) ImmAssociateContext(h, old);
    }
    // A short buffer gets whole characters of the result only.
    HIMC imc = ImmGetContext(h);
    wt::Commit("\xe4\xbd\xa0\xe5\xa5\xbd"); // two three-byte characters
    wt::ProcessMessages();
    char buf[8] = {};
    // The result is six bytes. A 5-byte buffer takes only the first three-byte character, and a
    // 2-byte buffer takes none.
    EXPECT_EQ(ImmGetCompositionString(imc, GCS_RESULTSTR, buf, 5), 3);
    EXPECT_EQ(ImmGetCompositionString(imc, GCS_RESULTSTR, buf, 2), 0);
    // An unknown index returns -1.
    EXPECT_EQ(ImmGetCompositionString(imc, 0x1234, buf, 8), -1);
}

TEST_F(Ime, CompositionSessionCommitsItsText) {
    HWND h = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    SetFocus(h);
    Strings seen;
    gHandler = [&](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT&) {
        if (m != WM_IME_COMPOSITION) return false;
        HIMC imc = ImmGetContext(w);
        // The result string is read when the lParam flags it; otherwise the in-progress
        // composition string is read.
        DWORD which = (lp & GCS_RESULTSTR) ? GCS_RESULTSTR : GCS_COMPSTR;
        long len = ImmGetCompositionString(imc, which, nullptr, 0);
        // A negative length is clamped to 0 before sizing the string.
        std::string s(size_t(std::max(len, 0L)), '\0');
        ImmGetCompositionString(imc, which, s.data(), DWORD(s.size()));
        // Each entry records the kind, the text, the cursor position from GCS_CURSORPOS and the
        // message's wParam.
        seen.push_back((which == GCS_RESULTSTR ? "result " : "comp ") + s + " " +
                       std::to_string(ImmGetCompositionString(imc, GCS_CURSORPOS, nullptr, 0)) +
                       " " + std::to_string(wp));
        ImmReleaseContext(w, imc);
        return false; // the default handling turns the result into characters
    };
    // Where the composition shows: client (10, 20) is screen (110, 120).
    HIMC imc = ImmGetContext(h);
    COMPOSITIONFORM cf;
    cf.dwStyle = CFS_RECT;
    cf.ptCurrentPos = {10, 20};
    cf.rcArea = gfx::Rect(0, 20, 300, 40);
    EXPECT_TRUE(ImmSetCompositionWindow(imc, &cf));
    // The backend's text-input rectangle is one pixel wide at the current position. It is 20
    // pixels high, the height of rcArea from 20 to 40.
    EXPECT_EQ(wt::Headless().TextInputRect(), gfx::Rect(110, 120, 111, 140));
    gfx::TFontDesc font;
    font.Name = "Serif";
    EXPECT_TRUE(ImmSetCompositionFont(imc, &font));
    gfx::TFontDesc back;
    EXPECT_TRUE(ImmGetCompositionFont(imc, &back));
    EXPECT_EQ(back.Name, "Serif");
    ImmReleaseContext(h, imc);

    gLog.clear();
    wt::Compose("ni", 2);
    wt::Compose("你", 1);
    wt::Commit("你好");
    wt::ProcessMessages();
    // Three WM_IME_COMPOSITION messages (two Compose calls and the commit) come first. One
    // WM_IME_CHAR per committed character precedes the end message, and both WM_CHAR messages
    // arrive after it.
    EXPECT_EQ(Names(h, {"WM_IME_STARTCOMPOSITION", "WM_IME_COMPOSITION", "WM_IME_ENDCOMPOSITION",
                        "WM_IME_CHAR", "WM_CHAR"}),
              (Strings{"WM_IME_STARTCOMPOSITION", "WM_IME_COMPOSITION", "WM_IME_COMPOSITION",
                       "WM_IME_COMPOSITION", "WM_IME_CHAR", "WM_IME_CHAR", "WM_IME_ENDCOMPOSITION",
                       "WM_CHAR", "WM_CHAR"}));
    // The cursor position goes 2, then 1, then 0 for the result.
    EXPECT_EQ(seen, (Strings{"comp ni 2 110", "comp 你 1 20320", "result 你好 0 20320"}));
    std::u32string typed;
    for (const TLogEntry& e : gLog)
        if (e.Msg == WM_CHAR) typed += char32_t(e.WParam);
    EXPECT_EQ(typed, U"你好");

    // A composition given up ends without a result.
    gLog.clear();
    wt::Compose("a", 1);
    // An empty composition with cursor 0 sends one more WM_IME_COMPOSITION and then ends, with no
    // WM_CHAR.
    wt::Compose("", 0);
    wt::ProcessMessages();
    EXPECT_EQ(Names(h, {"WM_IME_STARTCOMPOSITION", "WM_IME_COMPOSITION", "WM_IME_ENDCOMPOSITION",
                        "WM_CHAR"}),
              (Strings{"WM_IME_STARTCOMPOSITION", "WM_IME_COMPOSITION", "WM_IME_COMPOSITION",
                       "WM_IME_ENDCOMPOSITION"}));
}

TEST_F(Ime, AWindowWithoutAContextTakesCommittedTextAsCharacters) {
    HWND h = MakeWindow(100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    SetFocus(h);
    HIMC def = ImmGetContext(h);
    ASSERT_NE(def, nullptr);
    // Detaching returns the default context, after which the window reports none.
    EXPECT_EQ(ImmAssociateContext(h, nullptr), def);
    EXPECT_EQ(ImmGetContext(h), nullptr);
    gLog.clear();
    wt::Compose("mi", 2);
    wt::Commit("密");
    wt::ProcessMessages();
    // Without a context the composition sends no IME messages at all, yet the committed text still
    // arrives as WM_CHAR.
    EXPECT_EQ(Names(h, {"WM_IME_STARTCOMPOSITION", "WM_IME_COMPOSITION", "WM_CHAR"}),
              Strings{"WM_CHAR"});
    // Given back, it composes again.
    EXPECT_EQ(ImmAssociateContext(h, def), nullptr);
    EXPECT_EQ(ImmGetContext(h), def);
    HIMC own = ImmCreateContext();
    // Associating a created context returns the default it replaces.
    EXPECT_EQ(ImmAssociateContext(h, own), def);
    EXPECT_EQ(ImmGetContext(h), own);
    // A created context can be destroyed once; the second call fails.
    EXPECT_TRUE(ImmDestroyContext(own));
    EXPECT_FALSE(ImmDestroyContext(own));
    EXPECT_FALSE(ImmDestroyContext(def)); // the shared default stays
    // Destroying the associated context leaves the window with none. Its composition string then
    // reads as -1.
    EXPECT_EQ(ImmGetContext(h), nullptr);
    EXPECT_EQ(ImmGetCompositionString(own, GCS_COMPSTR, nullptr, 0), -1);
    // Reassociating the default returns nullptr, the empty slot left by the destroyed context.
    EXPECT_EQ(ImmAssociateContext(h, def), nullptr);
}

} // namespace
