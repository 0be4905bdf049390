// The gallery demo. With a display it opens the gallery form in a real window and runs until
// the form is closed; without one (or with --headless) it renders the form and a few of its
// states headless and writes them as PNG files into --out (default ./out/gallery).
//
//   vadiro_gallery [--out DIR] [--headless | --sdl]     (or VADIRO_BACKEND=headless|sdl)
#include "examples/gallery/Gallery.h"
#include "examples/gallery/SkinSheet.h"

#include "platform/win/HeadlessBackend.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

bool MakeFolder(const fs::path& out) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) std::fprintf(stderr, "cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return !ec;
}

bool Save(const gfx::TBitmap32& img, const fs::path& file) {
    try {
        win::testing::SaveCapture(img, file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not write %s: %s\n", file.c_str(), e.what());
        return false;
    }
    std::printf("  %s\n", file.c_str());
    return true;
}

// Renders the form headless in the states a user would bring it to, one picture each.
int RenderHeadless(gallery::TGalleryForm& form, const fs::path& out) {
    using namespace win::testing;
    form.Show();
    ProcessMessages();
    auto centre = [](vcl::TControl* c) {
        return c->ClientToScreen({c->Width() / 2, c->Height() / 2});
    };
    const gfx::TPoint button = centre(form.Button()), keys = centre(form.KeyBox());
    struct TShot {
        const char* File;
        std::function<void()> Before;
    };
    const TShot shots[] = {
        {"gallery.png", [] {}},
        {"gallery_button_hot.png", [&] { MoveMouse(button.X, button.Y); }},
        {"gallery_button_pressed.png", [&] { Press(button.X, button.Y); }},
        {"gallery_button_clicked.png", [&] { Release(button.X, button.Y); }},
        {"gallery_typed.png",
         [&] {
             Click(keys.X, keys.Y);
             TypeText("Hello, VaDiro \u00e9\u00e8");
         }},
    };
    for (const TShot& s : shots) {
        s.Before();
        ProcessMessages();
        gfx::TBitmap32 img;
        CaptureWindow(form.Handle(), img);
        if (!Save(img, out / s.File)) return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    fs::path out = "out";
    bool outGiven = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
            outGiven = true;
        }
    if (!outGiven) out /= "gallery";
    try {
        vcl::Application->Initialize(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vadiro_gallery: %s\n", e.what());
        return 1;
    }
    const bool headless = vcl::Application->Headless();
    if (headless) {
        if (!MakeFolder(out)) return 1;
        std::printf("VaDiro gallery (headless), written to %s:\n", fs::absolute(out).c_str());
        // Before any form exists, so that the sheet's 200 % frames follow the screen alone.
        gfx::TBitmap32 sheet;
        gallery::RenderSkinContactSheet(sheet);
        if (!Save(sheet, out / "skin_contact_sheet.png")) return 1;
    }
    auto* form = vcl::Application->CreateForm<gallery::TGalleryForm>();
    if (headless) return RenderHeadless(*form, out);
    form->SetPosition(vcl::TPosition::poScreenCenter);
    vcl::Application->Run();
    return 0;
}
