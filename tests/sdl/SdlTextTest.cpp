// The SDL backend's readers of outside text that need no display: typed text as UTF-8, and the
// VADIRO_SCALE override and the display's measured density as a monitor's pixels per inch.
#include "platform/win/SdlBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

using win::PixelsPerInchOfDpi;
using win::ScaleOverridePixelsPerInch;
using win::Utf8CodePoints;

std::string Codes(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " U+%04X", unsigned(c));
        out += buf;
    }
    return out;
}

std::string Codes(const std::vector<char32_t>& v) {
    return Codes(std::u32string(v.begin(), v.end()));
}

TEST(SdlText, Utf8DecodesWellFormedTextAndReplacesEveryMalformedPart) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::u32string Want;
    };
    const char32_t R = 0xFFFD;
    const TCase cases[] = {
        // Well formed, each length at its ends.
        {"empty", "", U""},
        {"ascii", "aZ~\x7F", U"aZ~\x7F"},
        {"two bytes", "\xC2\x80\xC3\xA9\xDF\xBF", U"\u0080\u00E9\u07FF"},
        {"three bytes", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD", U"\u0800\u20AC\uFFFD"},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U"\uD7FF\uE000"},
        {"four bytes", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         U"\U00010000\U0001F600\U0010FFFF"},
        // Overlong forms: each byte that cannot start or continue one is replaced.
        {"overlong slash, two bytes", "\xC0\xAF", {R, R}},
        {"overlong NUL, two bytes", "\xC0\x80", {R, R}},
        {"overlong, C1", "\xC1\xBF", {R, R}},
        {"overlong, three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"overlong, three bytes at the top", "\xE0\x9F\xBF", {R, R, R}},
        {"overlong, four bytes", "\xF0\x80\x80\xAF", {R, R, R, R}},
        {"overlong, four bytes at the top", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
        // Surrogates, alone and as a pair written out in UTF-8.
        {"high surrogate", "\xED\xA0\x80", {R, R, R}},
        {"low surrogate", "\xED\xBF\xBF", {R, R, R}},
        {"surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}},
        // Past U+10FFFF, and lead bytes of the old five- and six-byte forms.
        {"U+110000", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"F5 lead", "\xF5\x80\x80\x80", {R, R, R, R}},
        {"F7 lead", "\xF7\xBF\xBF\xBF", {R, R, R, R}},
        {"five bytes", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        {"six bytes", "\xFC\x84\x80\x80\x80\x80", {R, R, R, R, R, R}},
        {"FE and FF", "\xFE\xFF", {R, R}},
        // Stray continuation bytes.
        {"lone continuation",
         "a\x80"
         "b",
         {U'a', R, U'b'}},
        {"continuations", "\x80\xBF\x80", {R, R, R}},
        // Truncated: the cut part is one replacement, and what follows is read afresh.
        {"cut two bytes at the end", "a\xC3", {U'a', R}},
        {"cut three bytes at the end", "\xE2\x82", {R}},
        {"cut four bytes at the end", "\xF0\x9F\x98", {R}},
        {"cut four bytes, one left", "\xF0", {R}},
        {"cut by ascii",
         "\xE2\x82"
         "A",
         {R, U'A'}},
        {"cut by a new lead", "\xF0\x9F\xC3\xA9", {R, U'\u00E9'}},
        {"cut by a bad second byte", "\xE2\x28\xA1", {R, U'(', R}},
        {"cut twice", "\xE2\x82\xE2\x82\xAC", {R, U'\u20AC'}},
    };
    for (const TCase& c : cases) {
        std::vector<char32_t> got = Utf8CodePoints(c.Bytes);
        EXPECT_EQ(Codes(got), Codes(c.Want)) << c.Name;
    }
}

TEST(SdlText, Utf8NeverReadsPastItsText) {
    // A lead byte at the very end of a view into longer text: the bytes after the view stay
    // unread (ASan would report a read past a heap buffer of the exact size).
    std::string all = "x\xF0\x9F\x98\x80";
    for (size_t cut = 1; cut <= all.size(); ++cut) {
        std::unique_ptr<char[]> exact(new char[cut]);
        std::copy_n(all.data(), cut, exact.get());
        std::vector<char32_t> got = Utf8CodePoints(std::string_view(exact.get(), cut));
        std::u32string want = cut == 1 ? U"x" : cut == all.size() ? U"x\U0001F600" : U"x\uFFFD";
        EXPECT_EQ(Codes(got), Codes(want)) << cut << " bytes";
    }
}

TEST(SdlScale, OverrideIsAPercentageOrAFactorWithinReason) {
    struct TCase {
        const char* Value;
        int Want; // pixels per inch, 0: ignored
    };
    const TCase cases[] = {
        {"100", 96},
        {"150", 144},
        {"125%", 120},
        {"200 %", 0}, // the sign belongs to the number
        {" 175 ", 168},
        {"137.5", 132},
        {"1", 96},
        {"1.5", 144},
        {"2", 192},
        {"1.25", 120},
        {"0.5", 48},
        {"50", 48},
        {"500", 480},
        {"5", 480},
        {"1.33", 128},
        {"0150", 144},
        {"1.", 96},
        {".5", 48},
        // Out of range.
        {"0", 0},
        {"0.4", 0},
        {"49", 0},
        {"9", 0}, // a factor of 9: 900 %
        {"501", 0},
        {"1e2", 0},
        {"99999999999999999999999", 0},
        // Not numbers.
        {"", 0},
        {"  ", 0},
        {"%", 0},
        {".", 0},
        {"-150", 0},
        {"+150", 0},
        {"1.5x", 0},
        {"1,5", 0},
        {"1.2.3", 0},
        {"150%%", 0},
        {"high", 0},
        {"nan", 0},
        {"inf", 0},
        {"0x96", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ScaleOverridePixelsPerInch(c.Value), c.Want) << '"' << c.Value << '"';
}

TEST(SdlScale, MeasuredDensityRoundsToAStepOfAQuarter) {
    struct TCase {
        float Dpi;
        int Want;
    };
    const TCase cases[] = {
        {0, 96},      {-1, 96},   {96, 96},   {91.8f, 96}, {72, 96},   {60, 96},
        {107.9f, 96}, {108, 120}, {120, 120}, {141, 144},  {163, 168}, {192, 192},
        {282, 288},   {500, 480}, {501, 96},  {49.9f, 96}, {3000, 96}, {1e30f, 96},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PixelsPerInchOfDpi(c.Dpi), c.Want) << c.Dpi;
    EXPECT_EQ(PixelsPerInchOfDpi(std::numeric_limits<float>::quiet_NaN()), 96);
    EXPECT_EQ(PixelsPerInchOfDpi(std::numeric_limits<float>::infinity()), 96);
}

} // namespace
