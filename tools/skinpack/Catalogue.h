// The skin catalogue: one tab-separated row per skin image (index, identifier, width, height,
// draw mode, frames, layout, note), read strictly so that a typo stops the build with the row
// that holds it instead of packing a wrong skin.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace skinpack {

struct TCatalogueRow {
    int Index = 0;
    std::string ID;
    int Width = 0, Height = 0;
    bool Blend = true;
    int Frames = 1;
    bool Vertical = false;
};

// What a catalogue can be wrong about; the text names the source and the row.
class ECatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Images larger than this on a side are refused: a skin image is small, and the packer
// allocates width x height pixels for each row.
inline constexpr int kMaxImageSide = 16384;

// Reads the rows of a catalogue. Blank lines and lines starting with '#' are skipped; Windows
// line ends are accepted. Name is used in error messages ("name:row: ...").
std::vector<TCatalogueRow> ReadCatalogue(std::istream& In, const std::string& Name);

} // namespace skinpack
