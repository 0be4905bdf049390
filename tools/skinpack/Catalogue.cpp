#include "Catalogue.h"

#include <charconv>
#include <string_view>

namespace skinpack {

namespace {

// Every cell between tabs, keeping empty ones: "a\tb\t" is three cells, so a row that ends in
// a tab is counted as having the column it lacks.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return cells;
        }
        cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// A whole cell of decimal digits: "1px", "1.9", " 1", "+1" and overflowing values are refused
// rather than read as their leading number.
bool ParseInt(std::string_view cell, int& value) {
    if (cell.empty()) return false;
    const char* end = cell.data() + cell.size();
    auto [ptr, ec] = std::from_chars(cell.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool IsPlainName(std::string_view id) {
    // Identifiers go into generated C++ as they are, so only plain names are taken.
    return !id.empty() &&
           id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                "abcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
}

} // namespace

std::vector<TCatalogueRow> ReadCatalogue(std::istream& In, const std::string& Name) {
    constexpr size_t kColumns = 7; // the note after them is optional
    std::vector<TCatalogueRow> rows;
    std::string line;
    int lineNo = 0;
    while (std::getline(In, line)) {
        ++lineNo;
        auto fail = [&](const std::string& what) {
            throw ECatalogueError(Name + ":" + std::to_string(lineNo) + ": " + what);
        };
        // A checkout with Windows line ends still packs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto cells = SplitTabs(line);
        if (cells.size() < kColumns)
            fail("too few columns (" + std::to_string(cells.size()) + " of " +
                 std::to_string(kColumns) + ")");
        TCatalogueRow row;
        struct {
            size_t column;
            int* value;
            const char* what;
        } const numbers[] = {{0, &row.Index, "index"},
                             {2, &row.Width, "width"},
                             {3, &row.Height, "height"},
                             {5, &row.Frames, "frames"}};
        for (const auto& n : numbers)
            if (!ParseInt(cells[n.column], *n.value))
                fail(std::string("bad ") + n.what + " \"" + std::string(cells[n.column]) + "\"");
        row.ID = std::string(cells[1]);
        if (!IsPlainName(row.ID)) fail("identifier \"" + row.ID + "\"");
        if (row.Width < 1 || row.Height < 1 || row.Width > kMaxImageSide ||
            row.Height > kMaxImageSide)
            fail("size " + std::to_string(row.Width) + " x " + std::to_string(row.Height));
        const std::string_view mode = cells[4], layout = cells[6];
        if (mode != "dmBlend" && mode != "dmOpaque")
            fail("draw mode \"" + std::string(mode) + "\"");
        row.Blend = mode == "dmBlend";
        if (layout != "horizontal" && layout != "vertical" && layout != "single")
            fail("layout \"" + std::string(layout) + "\"");
        row.Vertical = layout == "vertical";
        const int side = row.Vertical ? row.Height : row.Width;
        if (row.Frames < 1 || (layout == "single" && row.Frames != 1) || row.Frames > side)
            fail("frames " + std::to_string(row.Frames));
        if (row.Index != int(rows.size())) fail("rows out of order");
        rows.push_back(std::move(row));
    }
    if (rows.empty()) throw ECatalogueError(Name + ": no images");
    return rows;
}

} // namespace skinpack
