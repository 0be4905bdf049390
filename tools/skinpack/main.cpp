// Packs the built-in skin: reads the catalogue of skin images and their PNGs, builds the
// default data module with its image list, and writes the module's stored form ("TPF0"
// binary) as a file and as a C++ source that embeds it in the library.
//
//   vadiro_skinpack --catalogue skins/default/catalogue.tsv --png-dir skins/default/png
//                   [--binary out.bin] [--cpp out.cpp]
#include "core/uGR32_Png.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TCatalogueRow {
    int Index = 0;
    std::string ID;
    int Width = 0, Height = 0;
    bool Blend = true;
    int Frames = 1;
    bool Vertical = false;
};

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    return cells;
}

std::vector<TCatalogueRow> ReadCatalogue(const fs::path& file) {
    std::ifstream in(file);
    if (!in) Fail("cannot open " + file.string());
    std::vector<TCatalogueRow> rows;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A checkout with Windows line ends still packs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto cells = SplitTabs(line);
        if (cells.size() < 5)
            Fail(file.string() + ":" + std::to_string(lineNo) + ": too few columns");
        TCatalogueRow row;
        try {
            row.Index = std::stoi(cells[0]);
            row.Width = std::stoi(cells[2]);
            row.Height = std::stoi(cells[3]);
            row.Frames = std::stoi(cells[5]);
        } catch (const std::exception&) {
            Fail(file.string() + ":" + std::to_string(lineNo) + ": bad number");
        }
        row.ID = cells[1];
        // Identifiers go into generated C++ as they are, so only plain names are taken.
        if (row.ID.empty() ||
            row.ID.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
            Fail(file.string() + ":" + std::to_string(lineNo) + ": identifier " + row.ID);
        if (cells[4] != "dmBlend" && cells[4] != "dmOpaque")
            Fail(file.string() + ":" + std::to_string(lineNo) + ": draw mode " + cells[4]);
        row.Blend = cells[4] == "dmBlend";
        if (cells[6] != "horizontal" && cells[6] != "vertical" && cells[6] != "single")
            Fail(file.string() + ":" + std::to_string(lineNo) + ": layout " + cells[6]);
        row.Vertical = cells[6] == "vertical";
        if (row.Frames < 1 || (cells[6] == "single" && row.Frames != 1))
            Fail(file.string() + ":" + std::to_string(lineNo) + ": frames " + cells[5]);
        if (row.Index != int(rows.size()))
            Fail(file.string() + ":" + std::to_string(lineNo) + ": rows out of order");
        rows.push_back(row);
    }
    if (rows.empty()) Fail(file.string() + ": no images");
    return rows;
}

// The default data module with every catalogue image, in catalogue order.
std::unique_ptr<vadiro::TVaDiroResDM> BuildModule(const std::vector<TCatalogueRow>& rows,
                                                  const fs::path& pngDir) {
    vadiro::RegisterVaDiroResDMClasses();
    auto dm = std::make_unique<vadiro::TVaDiroResDM>(nullptr);
    dm->SetName("VaDiroResDM");
    auto* list = new vadiro::TVaDiroImageList(dm.get());
    list->SetName("VaDiroImageListMain");
    for (const auto& row : rows) {
        vadiro::TVaDiroImage image;
        bool alpha = false;
        vadiro::LoadPNGintoBitmap32(image, pngDir / (row.ID + ".png"), alpha);
        if (image.Width() != row.Width || image.Height() != row.Height)
            Fail(row.ID + ": the PNG is " + std::to_string(image.Width()) + " x " +
                 std::to_string(image.Height()) + ", the catalogue says " +
                 std::to_string(row.Width) + " x " + std::to_string(row.Height));
        if (!row.Blend)
            for (int y = 0; y < image.Height(); ++y)
                for (int x = 0; x < image.Width(); ++x)
                    if ((image.Pixel(x, y) >> 24) != 0xFF)
                        Fail(row.ID + ": an opaque image with a translucent pixel");
        image.SetDrawMode(row.Blend ? gfx::TDrawMode::dmBlend : gfx::TDrawMode::dmOpaque);
        image.SetResamplerClassName("TNearestResampler");
        auto* item = list->Bitmaps()->Add();
        item->SetResID(row.ID);
        item->SetBitmap(image);
    }
    return dm;
}

void WriteBinary(const fs::path& file, const std::vector<uint8_t>& data) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) Fail("cannot write " + file.string());
}

void WriteCpp(const fs::path& file, const std::vector<uint8_t>& data,
              const std::vector<TCatalogueRow>& rows) {
    std::ofstream out(file);
    out << "// Generated by vadiro_skinpack from skins/default: do not edit.\n"
           "#include \"resources/uVaDiroResDM.h\"\n\n"
           "namespace {\n\n"
           "const unsigned char kBuiltInResDM[] = {\n";
    char buf[8];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", unsigned(data[i]));
        out << buf << ((i % 24 == 23) ? "\n" : "");
    }
    out << "};\n\n"
           "const vadiro::TBuiltInImageLayout kLayouts[] = {\n";
    for (const auto& row : rows)
        out << "    {\"" << row.ID << "\", " << row.Frames << ", "
            << (row.Vertical ? "true" : "false") << "},\n";
    out << "};\n\n"
           "} // namespace\n\n"
           "std::span<const vadiro::TBuiltInImageLayout> vadiro::BuiltInImageLayouts() {\n"
           "    return kLayouts;\n"
           "}\n\n"
           "std::span<const uint8_t> vadiro::BuiltInResDMStream() {\n"
           "    return {kBuiltInResDM, sizeof kBuiltInResDM};\n"
           "}\n";
    if (!out) Fail("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv) {
    fs::path catalogue, pngDir, binary, cpp;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--catalogue")
            catalogue = argv[i + 1];
        else if (opt == "--png-dir")
            pngDir = argv[i + 1];
        else if (opt == "--binary")
            binary = argv[i + 1];
        else if (opt == "--cpp")
            cpp = argv[i + 1];
        else {
            std::cerr << "vadiro_skinpack: unknown option " << opt << "\n";
            return 2;
        }
    }
    if (catalogue.empty() || pngDir.empty() || (binary.empty() && cpp.empty())) {
        std::cerr << "usage: vadiro_skinpack --catalogue FILE --png-dir DIR [--binary OUT] "
                     "[--cpp OUT]\n";
        return 2;
    }
    try {
        auto rows = ReadCatalogue(catalogue);
        auto dm = BuildModule(rows, pngDir);
        std::vector<uint8_t> data = vcl::WriteComponentToBinary(dm.get());
        if (!binary.empty()) WriteBinary(binary, data);
        if (!cpp.empty()) WriteCpp(cpp, data, rows);
    } catch (const std::exception& e) {
        std::cerr << "vadiro_skinpack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
