/*
 * Test helpers: a uniquely named temporary folder removed with its contents, a bitmap filled from
 * rows of pixels, colour formatting and writing bytes to a file.
 */
#include "support/TestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace testing_support {

TempDir::TempDir() {
    std::random_device rd;
    // create_directory returns false when the name exists, so new random digits are drawn until a
    // folder of its own is made.
    for (;;) {
        auto p = std::filesystem::temp_directory_path() /
                 ("vadiro-test-" + std::to_string(rd()) + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            FPath = p;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(FPath, ec);
}

void FillPixels(gfx::TBitmap32& bmp, const std::vector<std::vector<gfx::TColor32>>& rows) {
    bmp.SetSize(rows.empty() ? 0 : int(rows[0].size()), int(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            bmp.SetPixel(int(x), int(y), rows[y][x]);
}

std::string Hex(gfx::TColor32 c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", unsigned(c));
    return buf;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace testing_support
