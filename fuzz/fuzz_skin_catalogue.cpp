// Feeds arbitrary text to the skin catalogue reader: it must take the rows or refuse the
// catalogue with ECatalogueError, never crash, and never accept a row the packer cannot use.
#include "Catalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const auto rows = skinpack::ReadCatalogue(in, "fuzz.tsv");
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& r = rows[i];
            if (r.Index != int(i) || r.ID.empty() || r.Width < 1 || r.Height < 1 ||
                r.Width > skinpack::kMaxImageSide || r.Height > skinpack::kMaxImageSide ||
                r.Frames < 1 || r.Frames > (r.Vertical ? r.Height : r.Width))
                std::abort();
        }
    } catch (const skinpack::ECatalogueError&) {
    }
    return 0;
}
