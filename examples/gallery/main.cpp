// The gallery demo. With a display it opens the gallery form in a real window and runs until
// the form is closed; without one (or with --headless) it renders the form and a few of its
// states headless and writes them as PNG files into --out (default ./out/gallery).
//
//   vadiro_gallery [--out DIR] [--headless | --sdl]     (or VADIRO_BACKEND=headless|sdl)
#include "examples/gallery/ControlsForm.h"
#include "examples/gallery/Gallery.h"
#include "examples/gallery/ShowcasePages.h"
#include "examples/gallery/ShowcasePopups.h"
#include "examples/gallery/SkinSheet.h"
#include "examples/gallery/SkinnedForms.h"

#include "core/uKvComm.h"
#include "core/uVaDiroIntf.h"
#include "resources/uVaDiroRes.h"

#include "platform/win/HeadlessBackend.h"

#include <algorithm>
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

// The screen under the form and every open menu, as one picture.
gfx::TBitmap32 gMenuShot;
win::HWND gMenuForm = nullptr;

void CaptureOpenMenus() {
    win::RECT area;
    win::GetWindowRect(gMenuForm, &area);
    int menus = 0;
    for (win::HWND w = win::GetTopWindow(nullptr); w; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        char cls[16] = {};
        win::GetClassName(w, cls, sizeof cls);
        win::RECT r;
        if (std::strcmp(cls, "#32768") != 0 || !win::IsWindowVisible(w) ||
            !win::GetWindowRect(w, &r))
            continue;
        ++menus;
        area.Left = std::min(area.Left, r.Left);
        area.Top = std::min(area.Top, r.Top);
        area.Right = std::max(area.Right, r.Right);
        area.Bottom = std::max(area.Bottom, r.Bottom);
    }
    if (menus == 0) return; // nothing open: no picture
    gfx::TBitmap32 desk;
    win::testing::CaptureDesktop(desk);
    gMenuShot.SetSize(area.Width(), area.Height());
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x)
            gMenuShot.SetPixel(x, y, desk.Pixel(area.Left + x, area.Top + y));
}

// Queues the gesture that opens a menu, waits out the submenu hover delay on the virtual clock
// and captures the screen while the menu loop runs; the loop is then ended.
bool CaptureMenu(gallery::TGalleryForm& form, const std::function<void()>& gesture,
                 const fs::path& file) {
    using namespace win::testing;
    gMenuShot.SetSize(0, 0);
    gMenuForm = form.Handle();
    win::DWORD delay = 400;
    win::SystemParametersInfo(win::SPI_GETMENUSHOWDELAY, 0, &delay, 0);
    win::SetTimer(nullptr, 0, delay + 200, [](win::HWND, win::UINT, uintptr_t id, win::DWORD) {
        win::KillTimer(nullptr, id);
        CaptureOpenMenus();
        win::EndMenu();
    });
    gesture();
    Wait(delay + 400);
    ProcessMessages();
    if (gMenuShot.Width() == 0) {
        std::fprintf(stderr, "no menu opened for %s\n", file.c_str());
        return false;
    }
    return Save(gMenuShot, file);
}

// The skinned forms beside the gallery form, sharing one set of skin settings.
struct TSkinnedForms {
    vadiro::TVaDiroRes* Settings = nullptr;
    gallery::TSkinnedForm* Forms[2] = {};
    int Scheme = 0;
};

TSkinnedForms MakeSkinnedForms(gallery::TGalleryForm& owner) {
    TSkinnedForms s;
    s.Settings = new vadiro::TVaDiroRes(&owner);
    s.Forms[0] = new gallery::TSkinnedForm(&owner, "Skinned form", s.Settings);
    s.Forms[1] = new gallery::TSkinnedForm(&owner, "Another skinned form", s.Settings);
    // To the right of the gallery form, one below the other, within the screen's work area.
    const gfx::TRect work = vcl::Screen->WorkAreaRect();
    const int x = std::min(owner.Left() + owner.Width() + 40, work.Right - 360);
    s.Forms[0]->SetBounds(x, owner.Top(), 300, 190);
    s.Forms[1]->SetBounds(x + 40, owner.Top() + 230, 300, 190);
    for (auto* f : s.Forms)
        f->Show();
    return s;
}

// The skinned forms with their shadows over the desktop, captured after each colour scheme.
int RenderSkinnedForms(TSkinnedForms& skinned, const fs::path& out) {
    using namespace win::testing;
    // The borders appear shortly after their forms: let that time pass on the virtual clock.
    AdvanceTime(100);
    win::RECT area{};
    for (auto* f : skinned.Forms) {
        win::RECT r;
        win::GetWindowRect(f->Handle(), &r);
        if (area.Width() == 0) area = r;
        area.Left = std::min(area.Left, r.Left);
        area.Top = std::min(area.Top, r.Top);
        area.Right = std::max(area.Right, r.Right);
        area.Bottom = std::max(area.Bottom, r.Bottom);
    }
    // Room for the shadows all round.
    area = {area.Left - 24, area.Top - 24, area.Right + 24, area.Bottom + 24};
    // The headless desktop is black, which would hide the shadows: a light wallpaper window
    // at the bottom of the z-order stands in for a desktop picture.
    auto* wallpaper = new vcl::TForm(skinned.Settings->Owner());
    wallpaper->SetBorderStyle(vcl::TBorderStyle::bsNone);
    wallpaper->SetColor(gfx::TColor(0x00E3DED8));
    wallpaper->SetBounds(area.Left, area.Top, area.Width(), area.Height());
    wallpaper->Show();
    win::SetWindowPos(wallpaper->Handle(), win::HWND_BOTTOM, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    ProcessMessages();
    const char* files[] = {"gallery_skinned_forms.png", "gallery_skinned_forest.png",
                           "gallery_skinned_recoloured.png"};
    for (int i = 0; i < gallery::ColorSchemeCount() && i < 3; ++i) {
        gallery::ApplyColorScheme(skinned.Settings, i);
        ProcessMessages();
        gfx::TBitmap32 desk, shot(area.Width(), area.Height());
        CaptureDesktop(desk);
        for (int y = 0; y < area.Height(); ++y)
            for (int x = 0; x < area.Width(); ++x)
                shot.SetPixel(x, y, desk.Pixel(area.Left + x, area.Top + y));
        if (!Save(shot, out / files[i])) return 1;
    }
    gallery::ApplyColorScheme(skinned.Settings, 0);
    return 0;
}

// The form with its shadow, on a light wallpaper window standing in for a desktop picture (the
// headless desktop is black, which would hide the shadow).
bool SaveWithShadow(vcl::TForm& form, const fs::path& file) {
    using namespace win::testing;
    win::RECT r;
    win::GetWindowRect(form.Handle(), &r);
    const int margin = vadiro::GetDPIScaledPixels(&form, 24);
    // Within the desktop: the margin of a form near its edge is cut.
    const int deskW = win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN);
    const int deskH = win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN);
    const win::RECT area{std::max(0, r.Left - margin), std::max(0, r.Top - margin),
                         std::min(deskW, r.Right + margin), std::min(deskH, r.Bottom + margin)};
    // A window of no owner (a form would be owned by the main form, and so stay above it),
    // painted once as a layered window.
    static const char* kClass = "VaDiroGalleryWallpaper";
    win::WNDCLASS wc;
    wc.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
        return win::DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = kClass;
    win::RegisterClass(wc); // fails harmlessly when registered already
    win::HWND wallpaper =
        win::CreateWindowEx(win::WS_EX_LAYERED | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE,
                            kClass, "", win::WS_POPUP, area.Left, area.Top, area.Width(),
                            area.Height(), nullptr, 0, nullptr, nullptr);
    gfx::TBitmap32 plain(area.Width(), area.Height());
    plain.Clear(0xFFD8DEE3);
    win::HDC dc = win::CreateBitmapDC(&plain);
    win::POINT size{area.Width(), area.Height()}, src{0, 0};
    win::BLENDFUNCTION blend;
    blend.AlphaFormat = win::AC_SRC_ALPHA;
    win::UpdateLayeredWindow(wallpaper, nullptr, nullptr, &size, dc, &src, 0, &blend,
                             win::ULW_ALPHA);
    win::DeleteDC(dc);
    win::SetWindowPos(wallpaper, win::HWND_BOTTOM, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE |
                          win::SWP_SHOWWINDOW);
    ProcessMessages();
    gfx::TBitmap32 desk, shot(area.Width(), area.Height());
    CaptureDesktop(desk);
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x)
            shot.SetPixel(x, y, desk.Pixel(area.Left + x, area.Top + y));
    win::DestroyWindow(wallpaper);
    ProcessMessages();
    return Save(shot, file);
}

// Renders the form headless in the states a user would bring it to, one picture each.
int RenderHeadless(gallery::TGalleryForm& form, const fs::path& out) {
    using namespace win::testing;
    form.Show();
    ProcessMessages();
    // The skinned frame turns opaque a moment after showing, and its shadow follows.
    AdvanceTime(100);
    ProcessMessages();
    auto centre = [](vcl::TControl* c) {
        return c->ClientToScreen({c->Width() / 2, c->Height() / 2});
    };
    const gfx::TPoint button = centre(form.Button()), keys = centre(form.KeyBox());
    struct TShot {
        const char* File;
        std::function<void()> Before;
    };
    if (!SaveWithShadow(form, out / "gallery.png")) return 1;
    const TShot shots[] = {
        {"gallery_window.png", [] {}},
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
    // The menus, each captured from inside its menu loop: the File menu opened by a click on
    // the bar with its Recent submenu opened by hovering, then the context menu of a
    // right-click on the form's face.
    // The File entry is a title-bar button of the skinned form.
    if (form.TitleMenus().empty()) return 1;
    win::RECT wr;
    win::GetWindowRect(form.Handle(), &wr);
    win::RECT file = form.TitleMenus()[0]->GetRect();
    file = {wr.Left + file.Left, wr.Top + file.Top, wr.Left + file.Right, wr.Top + file.Bottom};
    const int recentRow = 3; // Open, Save, a separator, Recent
    const gfx::TPoint recent{file.Left + 40, file.Bottom + 1 + 20 * (recentRow - 1) + 8 + 10};
    const gfx::TPoint face = form.ClientToScreen({form.kFaceX, form.kFaceY});
    const TShot menus[] = {
        {"gallery_menu_bar.png",
         [&] {
             Click((file.Left + file.Right) / 2, (file.Top + file.Bottom) / 2);
             MoveMouse(recent.X, recent.Y);
         }},
        {"gallery_context_menu.png",
         [&] {
             Click(face.X, face.Y, 1);
             MoveMouse(face.X + 30, face.Y + 10); // over Copy
         }},
    };
    for (const TShot& s : menus) {
        if (!CaptureMenu(form, s.Before, out / s.File)) return 1;
    }
    TSkinnedForms skinned = MakeSkinnedForms(form);
    if (int rc = RenderSkinnedForms(skinned, out)) return rc;
    // The skinned controls in their states, on a form of their own.
    auto* controls = new gallery::TControlsForm(&form, skinned.Settings);
    // Right of the other skinned forms, on the same screen.
    controls->SetLeft(skinned.Forms[1]->Left() + skinned.Forms[1]->Width() + 60);
    controls->SetTop(40);
    controls->Show();
    ProcessMessages();
    AdvanceTime(100);
    return SaveWithShadow(*controls, out / "gallery_controls.png") ? 0 : 1;
}

// The skinned gallery form on screens of 150 % and 200 %: a fresh desktop whose monitor has
// that scale, with the application in high-DPI mode, so that the frame, the title-bar
// controls and the skin images follow it.
int RenderScaled(const fs::path& out) {
    using namespace win::testing;
    const std::pair<int, const char*> scales[] = {{144, "gallery@150.png"},
                                                  {192, "gallery@200.png"}};
    const bool highDpi = vadiro::gActiveHighDPI;
    const int screenPpi = vcl::Screen->PixelsPerInch();
    for (auto [ppi, file] : scales) {
        // Only the forms go: the application and its hidden windows stay for the next one.
        while (vcl::Application->MainForm())
            delete vcl::Application->MainForm();
        // Two monitors side by side: the form is made on the first (100 %) and moved onto the
        // second, which has the scale, as a user would drag it there; it then scales itself.
        win::TMonitorDesc m0 = Headless().Monitors().front();
        win::TMonitorDesc m1 = m0;
        m1.Primary = false;
        m1.PixelsPerInch = ppi;
        const int w = m0.Bounds.Width();
        m1.Bounds = {m0.Bounds.Left + w, m0.Bounds.Top, m0.Bounds.Right + w, m0.Bounds.Bottom};
        m1.WorkArea = {m0.WorkArea.Left + w, m0.WorkArea.Top, m0.WorkArea.Right + w,
                       m0.WorkArea.Bottom};
        ResetDesktop({m0, m1});
        vadiro::gActiveHighDPI = true;
        vcl::Screen->SetPixelsPerInch(ppi);
        auto* form = vcl::Application->CreateForm<gallery::TGalleryForm>();
        form->SkinFrame();
        form->Show();
        ProcessMessages();
        form->SetLeft(m1.Bounds.Left + 60);
        ProcessMessages();
        AdvanceTime(100);
        ProcessMessages();
        if (!SaveWithShadow(*form, out / file)) return 1;
    }
    vadiro::gActiveHighDPI = highDpi;
    vcl::Screen->SetPixelsPerInch(screenPpi);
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
    form->SkinFrame();
    if (headless) {
        if (int rc = RenderHeadless(*form, out)) return rc;
        // A message box of each kind and a stack of notifications.
        if (int rc = gallery::RenderPopupShots(out)) return rc;
        // The picture-shaped alpha form.
        if (int rc = gallery::RenderAlphaFormShot(out / "gallery_alpha_form.png")) return rc;
        std::printf("  %s\n", (out / "gallery_alpha_form.png").c_str());
        return RenderScaled(out);
    }
    form->SetPosition(vcl::TPosition::poScreenCenter);
    form->Show();
    TSkinnedForms skinned = MakeSkinnedForms(*form);
    // The skinned controls on a form of their own, left of the gallery form where there is room.
    auto* controls = new gallery::TControlsForm(form, skinned.Settings);
    controls->SetLeft(
        std::max(vcl::Screen->WorkAreaRect().Left, form->Left() - controls->Width() - 40));
    // Level with it where it fits, else as high as the work area lets the whole form show.
    controls->SetTop(
        std::max(vcl::Screen->WorkAreaRect().Top,
                 std::min(form->Top(), vcl::Screen->WorkAreaRect().Bottom - controls->Height())));
    controls->Show();
    // The picture-shaped alpha form under the gallery form (the skinned forms stand to its
    // right), kept on the screen.
    const gfx::TRect work = vcl::Screen->WorkAreaRect();
    vcl::TForm* widget = gallery::NewAlphaWidget(form, 0, 0);
    widget->SetLeft(form->Left() + (form->Width() - widget->Width()) / 2);
    widget->SetTop(std::max(
        work.Top, std::min(form->Top() + form->Height() + 24, work.Bottom - widget->Height())));
    widget->Show();
    form->OnNextScheme = [&skinned] {
        skinned.Scheme = (skinned.Scheme + 1) % gallery::ColorSchemeCount();
        gallery::ApplyColorScheme(skinned.Settings, skinned.Scheme);
    };
    vcl::Application->Run();
    return 0;
}
