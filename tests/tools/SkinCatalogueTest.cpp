/*
 * Tests ReadCatalogue on the shipped catalogue and on small texts. Rows may carry a trailing note
 * and may end in CRLF, and blank lines are skipped. A bad row throws ECatalogueError with the
 * source name and row number. A text with no data rows throws too.
 */
#include "Catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using skinpack::ECatalogueError;
using skinpack::ReadCatalogue;

// The name given here becomes the "cat.tsv:" prefix of every error.
std::vector<skinpack::TCatalogueRow> Read(const std::string& text) {
    std::istringstream in(text);
    return ReadCatalogue(in, "cat.tsv");
}

// Rows need the first 7 of these columns; the note is optional.
const char* const kHeader = "#index\tidentifier\twidth\theight\tdrawmode\tframes\tlayout\tnote\n";

TEST(SkinCatalogue, ReadsTheShippedCatalogue) {
    std::ifstream in(VADIRO_SKIN_DIR "/catalogue.tsv", std::ios::binary);
    ASSERT_TRUE(in);
    auto rows = ReadCatalogue(in, "catalogue.tsv");
    // Row 1 is the second data row. Adding or removing a catalogue row changes the 84.
    ASSERT_EQ(rows.size(), 84u);
    EXPECT_EQ(rows[1].ID, "VaDiroButton");
    EXPECT_EQ(rows[1].Width, 340);
    EXPECT_EQ(rows[1].Height, 27);
    EXPECT_EQ(rows[1].Frames, 5);
    EXPECT_TRUE(rows[1].Blend);
    EXPECT_FALSE(rows[1].Vertical);
}

TEST(SkinCatalogue, RowsWithAndWithoutNoteAndWindowsLineEnds) {
    // The first row ends in CRLF and the blank line yields no row. The last row's note holds a tab
    // and still reads.
    auto rows = Read(std::string(kHeader) + "0\tA\t20\t60\tdmOpaque\t3\tvertical\r\n"
                                            "\n"
                                            "1\tB_2\t5\t5\tdmBlend\t1\tsingle\tnote\twith tab\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ID, "A");
    EXPECT_FALSE(rows[0].Blend);
    EXPECT_TRUE(rows[0].Vertical);
    EXPECT_EQ(rows[0].Frames, 3);
    EXPECT_EQ(rows[1].ID, "B_2");
}

// Each bad row is refused with its row number (the header is row 1, the bad row is row 2),
// never read past its cells or taken as its leading number.
TEST(SkinCatalogue, BadRowsNameTheirRow) {
    // A trailing tab makes an empty seventh cell, so the error is about the layout, not the column
    // count. Numbers with units, fractions, a leading space or too many digits are refused. A
    // single layout refuses 2 frames and a horizontal one refuses 0 and 11. An index of 1 on the
    // first data row is out of order.
    struct Case {
        const char* row;
        const char* message;
    } const cases[] = {
        {"0\tA\t10\t10\tdmBlend", "too few columns (5 of 7)"},
        {"0\tA\t10\t10\tdmBlend\t1", "too few columns (6 of 7)"},
        {"0", "too few columns (1 of 7)"},
        {"0\tA\t10\t10\tdmBlend\t1\t", "layout \"\""},
        {"0\tA\t1px\t10\tdmBlend\t1\tsingle", "bad width \"1px\""},
        {"0\tA\t10\t1.9\tdmBlend\t1\tsingle", "bad height \"1.9\""},
        {"0\tA\t10\t10\tdmBlend\t\tsingle", "bad frames \"\""},
        {"x\tA\t10\t10\tdmBlend\t1\tsingle", "bad index \"x\""},
        {" 0\tA\t10\t10\tdmBlend\t1\tsingle", "bad index \" 0\""},
        {"0\tA\t99999999999\t10\tdmBlend\t1\tsingle", "bad width \"99999999999\""},
        {"0\tA\t0\t10\tdmBlend\t1\tsingle", "size 0 x 10"},
        {"0\tA\t-5\t10\tdmBlend\t1\tsingle", "size -5 x 10"},
        {"0\tA\t100000\t10\tdmBlend\t1\tsingle", "size 100000 x 10"},
        {"0\tA\"b\t10\t10\tdmBlend\t1\tsingle", "identifier \"A\"b\""},
        {"0\t\t10\t10\tdmBlend\t1\tsingle", "identifier \"\""},
        {"0\tA\t10\t10\tblend\t1\tsingle", "draw mode \"blend\""},
        {"0\tA\t10\t10\tdmBlend\t1\tdiagonal", "layout \"diagonal\""},
        {"0\tA\t10\t10\tdmBlend\t2\tsingle", "frames 2"},
        {"0\tA\t10\t10\tdmBlend\t0\thorizontal", "frames 0"},
        {"0\tA\t10\t10\tdmBlend\t11\thorizontal", "frames 11"},
        {"1\tA\t10\t10\tdmBlend\t1\tsingle", "rows out of order"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        try {
            Read(std::string(kHeader) + c.row + "\n");
            ADD_FAILURE() << "accepted";
        } catch (const ECatalogueError& e) {
            // The whole message must match, including the source name and row 2.
            EXPECT_EQ(std::string(e.what()), std::string("cat.tsv:2: ") + c.message);
        }
    }
}

TEST(SkinCatalogue, EmptyCatalogueIsRefused) {
    // A text holding only blank lines, a header or comment lines has no data rows, and each one
    // throws.
    for (const char* text : {"", "\n\n", kHeader, "\r\n# only comments\r\n"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Read(text), ECatalogueError);
    }
}

} // namespace
