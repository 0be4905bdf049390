// Packs the built-in skin: reads the catalogue of skin images and their PNGs, builds the
// default data module with its image list, and writes the module's stored form ("TPF0"
// binary) as a file and as a C++ source that embeds it in the library. With --scaled it also
// packs the renders of the skin for scaled screens (a folder for each of 150, 200 and 300 %)
// into the pack of scaled images, which the C++ source embeds as well.
//
//   vadiro_skinpack --catalogue skins/default/catalogue.tsv --png-dir skins/default/png
//                   [--scaled 150=skins/default/png@1.5x --scaled 200=... --scaled 300=...]
//                   [--binary out.bin] [--scaled-binary out.pack] [--cpp out.cpp]
#include "Catalogue.h"
#include "core/uGR32_Png.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroImageList.h"
#include "resources/uVaDiroResDM.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using skinpack::TCatalogueRow;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

std::vector<TCatalogueRow> ReadCatalogue(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail("cannot open " + file.string());
    return skinpack::ReadCatalogue(in, file.string());
}

// The default data module with every catalogue image, in catalogue order; the fingerprint of
// each image's pixels goes to hashes.
std::unique_ptr<vadiro::TVaDiroResDM> BuildModule(const std::vector<TCatalogueRow>& rows,
                                                  const fs::path& pngDir,
                                                  std::vector<uint64_t>& hashes) {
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
        hashes.push_back(vadiro::ScaledImageSourceHash(image));
        auto* item = list->Bitmaps()->Add();
        item->SetResID(row.ID);
        item->SetBitmap(image);
    }
    return dm;
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail("cannot open " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The renders for scaled screens: every catalogue image in each folder, at the size the store
// gives that image's variant, with the pixels after the last frame transparent.
std::vector<uint8_t> BuildScaledPack(const std::vector<TCatalogueRow>& rows,
                                     const std::vector<uint64_t>& hashes,
                                     const std::vector<std::pair<int, fs::path>>& folders) {
    std::vector<std::vector<uint8_t>> files;
    std::vector<vadiro::TKvScaledImage> entries;
    for (const auto& [percent, folder] : folders)
        for (size_t r = 0; r < rows.size(); ++r) {
            const TCatalogueRow& row = rows[r];
            const fs::path file = folder / (row.ID + ".png");
            files.push_back(ReadBytes(file));
            vadiro::TVaDiroImage image;
            bool alpha = false;
            vadiro::LoadPNGintoBitmap32(image, std::span<const uint8_t>(files.back()), alpha);
            // The rounding of the store's resize: to the nearest pixel, halves to even.
            const int w = int(std::nearbyint(row.Width * (percent / 100.0)));
            const int h = int(std::nearbyint(row.Height * (percent / 100.0)));
            if (image.Width() != w || image.Height() != h)
                Fail(file.string() + ": the PNG is " + std::to_string(image.Width()) + " x " +
                     std::to_string(image.Height()) + ", the store's variant is " +
                     std::to_string(w) + " x " + std::to_string(h));
            // Frames are cut at (side div frames); what lies after the last is never drawn.
            const int usedW = row.Vertical ? w : w / row.Frames * row.Frames;
            const int usedH = row.Vertical ? h / row.Frames * row.Frames : h;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((x >= usedW || y >= usedH) && (image.Pixel(x, y) >> 24) != 0)
                        Fail(file.string() + ": a pixel after the last frame is not transparent");
            vadiro::TKvScaledImage entry;
            entry.ResID = row.ID;
            entry.Percent = percent;
            entry.SourceWidth = row.Width;
            entry.SourceHeight = row.Height;
            entry.SourceHash = hashes[r];
            entries.push_back(std::move(entry));
        }
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].Png = files[i];
    return vadiro::WriteScaledImagePack(entries);
}

void WriteBinary(const fs::path& file, const std::vector<uint8_t>& data) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) Fail("cannot write " + file.string());
}

void WriteArray(std::ostream& out, const char* name, const std::vector<uint8_t>& data) {
    out << "const unsigned char " << name << "[] = {\n";
    char buf[8];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%u,", unsigned(data[i]));
        out << buf << ((i % 24 == 23) ? "\n" : "");
    }
    // A C++ array has at least one element; the span below gives the real size.
    out << (data.empty() ? "0" : "") << "};\n\n";
}

void WriteCpp(const fs::path& file, const std::vector<uint8_t>& data,
              const std::vector<uint8_t>& scaled, const std::vector<TCatalogueRow>& rows) {
    std::ofstream out(file);
    out << "// Generated by vadiro_skinpack from skins/default: do not edit.\n"
           "#include \"resources/uVaDiroResDM.h\"\n\n"
           "namespace {\n\n";
    WriteArray(out, "kBuiltInResDM", data);
    WriteArray(out, "kBuiltInScaled", scaled);
    out << "const vadiro::TBuiltInImageLayout kLayouts[] = {\n";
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
           "}\n\n"
           "std::span<const uint8_t> vadiro::BuiltInScaledImagesStream() {\n"
           "    return {kBuiltInScaled, "
        << scaled.size()
        << "};\n"
           "}\n";
    if (!out) Fail("cannot write " + file.string());
}

} // namespace

int main(int argc, char** argv) {
    fs::path catalogue, pngDir, binary, scaledBinary, cpp;
    std::vector<std::pair<int, fs::path>> scaledDirs;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--catalogue")
            catalogue = argv[i + 1];
        else if (opt == "--png-dir")
            pngDir = argv[i + 1];
        else if (opt == "--binary")
            binary = argv[i + 1];
        else if (opt == "--scaled-binary")
            scaledBinary = argv[i + 1];
        else if (opt == "--cpp")
            cpp = argv[i + 1];
        else if (opt == "--scaled") {
            const std::string value = argv[i + 1];
            const size_t eq = value.find('=');
            const std::string percent = value.substr(0, eq);
            if (eq == std::string::npos ||
                (percent != "150" && percent != "200" && percent != "300")) {
                std::cerr << "vadiro_skinpack: --scaled takes 150=DIR, 200=DIR or 300=DIR\n";
                return 2;
            }
            scaledDirs.emplace_back(std::stoi(percent), value.substr(eq + 1));
        } else {
            std::cerr << "vadiro_skinpack: unknown option " << opt << "\n";
            return 2;
        }
    }
    if (catalogue.empty() || pngDir.empty() || (binary.empty() && cpp.empty())) {
        std::cerr
            << "usage: vadiro_skinpack --catalogue FILE --png-dir DIR [--scaled PERCENT=DIR]... "
               "[--binary OUT] [--scaled-binary OUT] [--cpp OUT]\n";
        return 2;
    }
    try {
        auto rows = ReadCatalogue(catalogue);
        std::vector<uint64_t> hashes;
        auto dm = BuildModule(rows, pngDir, hashes);
        std::vector<uint8_t> data = vcl::WriteComponentToBinary(dm.get());
        const std::vector<uint8_t> scaled =
            scaledDirs.empty() ? std::vector<uint8_t>() : BuildScaledPack(rows, hashes, scaledDirs);
        if (!binary.empty()) WriteBinary(binary, data);
        if (!scaledBinary.empty()) WriteBinary(scaledBinary, scaled);
        if (!cpp.empty()) WriteCpp(cpp, data, scaled, rows);
    } catch (const std::exception& e) {
        std::cerr << "vadiro_skinpack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
