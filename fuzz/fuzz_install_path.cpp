// The installation folder comes from the environment or from a file in the user's
// configuration folder. The first input byte picks where: $VADIRO_HOME (its value is the rest
// of the input up to a NUL), or the install-path file (its content is the rest). The lookup
// must give a folder with a trailing separator and no NUL, or nothing, and read no more of the
// file than a line.
#include "core/uKvComm.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

const std::string& ConfigDir() {
    static const std::string dir = [] {
        const auto root = std::filesystem::temp_directory_path() /
                          ("vadiro-fuzz-install-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "vadiro");
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        return root.string();
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = ConfigDir() + "/vadiro/install-path";
    const std::string rest(reinterpret_cast<const char*>(data) + (size ? 1 : 0),
                           size ? size - 1 : 0);
    if (size && (data[0] & 1)) {
        setenv("VADIRO_HOME", rest.c_str(), 1);
    } else {
        unsetenv("VADIRO_HOME");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << rest;
    }
    const std::string path = vadiro::GetVaDiroInstallPath();
    if (!path.empty() && (path.back() != '/' || path.find('\0') != std::string::npos)) std::abort();
    if (path.size() > 4097 && !(size && (data[0] & 1))) std::abort();
    return 0;
}
