// Small helpers shared by the test suites.
#pragma once

#include "platform/gfx/Bitmap32.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A folder of its own under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

private:
    std::filesystem::path FPath;
};

// An image filled from a list of rows of pixels.
void FillPixels(gfx::TBitmap32& bmp, const std::vector<std::vector<gfx::TColor32>>& rows);

// "$AARRGGBB", for readable failure messages.
std::string Hex(gfx::TColor32 c);

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

} // namespace testing_support
