// Reads arbitrary bytes as the skin settings file into a settings component whose installation
// folder holds a custom and a default background picture, and a picture outside the skin.
// A read must never throw or crash; every setting must stay within what the file may set,
// and the background picture must be one of the skin's own.
#include "core/uKvFormSkinVar.h"
#include "platform/win/HeadlessBackend.h"
#include "resources/uVaDiroRes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path dir = [] {
        const fs::path root =
            fs::temp_directory_path() / ("vadiro-fuzz-config-" + std::to_string(getpid()));
        fs::create_directories(root / "Skin" / "Custom" / "sub");
        fs::create_directories(root / "Skin" / "Default");
        std::ofstream(root / "Skin" / "Custom" / "pic.jpg") << "jpeg";
        std::ofstream(root / "Skin" / "Custom" / "sub" / "deeper.jpg") << "jpeg";
        std::ofstream(root / "Skin" / "Default" / "skin_bk_leaf.jpg") << "jpeg";
        std::ofstream(root / "outside.jpg") << "jpeg";
        std::error_code ec;
        fs::create_symlink(root / "outside.jpg", root / "Skin" / "Custom" / "link.jpg", ec);
        return root;
    }();
    return dir;
}

bool Within(int Value, int Min, int Max) {
    return Value >= Min && Value <= Max;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    win::testing::ResetDesktop();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vadiro::TVaDiroRes* res = [] {
        auto* r = new vadiro::TVaDiroRes(nullptr);
        r->SetInstallFolder(Folder().string());
        return r;
    }();
    vadiro::gHSB = {};
    res->ApplyDefault();
    res->Form()->SetCustomPictureName("");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto errors = vadiro::KvParseConfigText(*res, text);
    for (const std::string& e : errors)
        if (e.empty()) std::abort();

    const vadiro::TKvFormSkinRes& f = *res->Form();
    if (!Within(f.TitleHeight(), 0, 4096) || !Within(f.HitTestWidth(), 0, 4096) ||
        !Within(f.GradientHeight(), 0, 4096) || !Within(f.FramWidth(), 0, 4096) ||
        !Within(int(f.Style()), 0, 1))
        std::abort();
    if (!Within(vadiro::gHSB.H, -vadiro::kHSBMaxHue, vadiro::kHSBMaxHue) ||
        !Within(vadiro::gHSB.S, -vadiro::kHSBMaxPercent, vadiro::kHSBMaxPercent) ||
        !Within(vadiro::gHSB.B, -vadiro::kHSBMaxPercent, vadiro::kHSBMaxPercent))
        std::abort();
    // Only the skin's own pictures are taken.
    const std::string skin = fs::canonical(Folder() / "Skin").string() + "/";
    const std::string& picture = f.CustomPicture();
    if (!picture.empty() && picture.rfind(skin, 0) != 0) std::abort();
    return 0;
}
