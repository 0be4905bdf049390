/*
 * Builds the pack of scaled renders by walking every folder, then every catalogue row, reading
 * each render's PNG bytes and decoding them only to check the picture. A render must match the
 * row's size scaled by the folder's percent, and its strip past the last frame must be fully
 * transparent. Each accepted render becomes an entry that carries the row's 100 % size and
 * fingerprint, and the raw file bytes are attached before the pack is written.
 */
#include "ScaledPack.h"

#include "core/uGR32_Png.h"
#include "core/uVaDiroIntf.h"
#include "resources/uVaDiroResDM.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>

namespace skinpack {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail("cannot open " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::vector<uint8_t> BuildScaledPack(const std::vector<TCatalogueRow>& rows,
                                     const std::vector<uint64_t>& hashes,
                                     const std::vector<std::pair<int, fs::path>>& folders) {
    // Row r's fingerprint is read as hashes[r], so the two vectors must be the same length.
    if (hashes.size() != rows.size()) Fail("one fingerprint is needed for each catalogue row");
    std::vector<std::vector<uint8_t>> files;
    std::vector<vadiro::TKvScaledImage> entries;
    // Entries come out grouped by folder, in the order the folders were given, and by catalogue
    // order within each.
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
            // nearbyint in the default rounding mode sends halves to even. At 150 %, width 15
            // gives 22.5, which becomes 22, while width 25 gives 37.5, which becomes 38.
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
    // Each loop pass pushes one file and one entry, so index i pairs them. The pack stores the
    // undecoded PNG bytes.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].Png = files[i];
    return vadiro::WriteScaledImagePack(entries);
}

} // namespace skinpack
