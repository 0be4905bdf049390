/*
 * Writes screenshots of the skinned message box in five kinds, and of a stack of three
 * notifications, into the directory Out under the headless backend. Each message box runs modally,
 * so the capture happens in an Application->OnIdle handler that finds the visible message form,
 * saves the desktop under its window rectangle and closes it with mrOk. SaveArea copies a
 * rectangle out of a full desktop capture, and SaveShot writes it, reporting a failure to stderr.
 * The result is 0 only when every picture was written.
 */
#include "ShowcasePopups.h"

#include "popups/uVaDiroMessageBox.h"
#include "popups/uVaDiroPopupMessage.h"

#include "platform/win/HeadlessBackend.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>

namespace gallery {

namespace {

namespace fs = std::filesystem;
namespace wt = win::testing;

// Returns false when writing throws, and prints the path when it succeeds.
bool SaveShot(const gfx::TBitmap32& Img, const fs::path& File) {
    try {
        wt::SaveCapture(Img, File);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not write %s: %s\n", File.c_str(), e.what());
        return false;
    }
    std::printf("  %s\n", File.c_str());
    return true;
}

// The desktop under a rectangle.
bool SaveArea(const win::RECT& Area, const fs::path& File) {
    gfx::TBitmap32 desk, shot(Area.Width(), Area.Height());
    wt::CaptureDesktop(desk);
    for (int y = 0; y < Area.Height(); ++y)
        for (int x = 0; x < Area.Width(); ++x)
            shot.SetPixel(x, y, desk.Pixel(Area.Left + x, Area.Top + y));
    return SaveShot(shot, File);
}

} // namespace

int RenderPopupShots(const fs::path& Out) {
    using vadiro::TKvMsgBoxButton;
    using vadiro::TKvMsgBoxIcon;
    std::error_code ec;
    // The error_code overload reports failure without throwing; a directory that already exists is
    // not an error.
    fs::create_directories(Out, ec);
    if (ec) return 1;
    struct Kind {
        const char* Name;
        TKvMsgBoxIcon Icon;
        vadiro::TKvMsgBoxButtons Buttons;
        const char* Text;
        bool Again;
    } kinds[] = {
        {"none", TKvMsgBoxIcon::biNone, {TKvMsgBoxButton::mbOK}, "The file was saved.", false},
        {"warning",
         TKvMsgBoxIcon::biWarning,
         {TKvMsgBoxButton::mbOK, TKvMsgBoxButton::mbCancel},
         "The disk is almost full.\r\nContinue anyway?",
         true},
        {"error",
         TKvMsgBoxIcon::biError,
         {TKvMsgBoxButton::mbAbort, TKvMsgBoxButton::mbRetry, TKvMsgBoxButton::mbIgnore},
         "The device does not answer.",
         false},
        {"information",
         TKvMsgBoxIcon::biInformation,
         {TKvMsgBoxButton::mbOK},
         "A new version is ready.",
         false},
        {"confirmation",
         TKvMsgBoxIcon::biConfirmation,
         {TKvMsgBoxButton::mbYes, TKvMsgBoxButton::mbNo, TKvMsgBoxButton::mbCancel},
         "Save the changes before closing?",
         false},
    };
    int failed = 0;
    for (const Kind& k : kinds) {
        // Set on the first capture, so later idle calls do nothing, and checked afterwards to tell
        // whether the box ever appeared.
        bool shot = false;
        const fs::path file = Out / (std::string("gallery_msgbox_") + k.Name + ".png");
        // The box is modal: it is pictured and answered from the idle step of its own loop.
        vcl::Application->OnIdle = [&](vcl::TObject*, bool&) {
            if (shot) return;
            for (int i = 0; i < vcl::Screen->FormCount(); ++i)
                if (auto* f = dynamic_cast<vadiro::TVaDiroMessageForm*>(vcl::Screen->Forms(i));
                    f && f->HandleAllocated() && win::IsWindowVisible(f->Handle())) {
                    shot = true;
                    wt::AdvanceTime(100); // the skinned frame shows a moment after the window
                    win::RECT r;
                    win::GetWindowRect(f->Handle(), &r);
                    if (!SaveArea(r, file)) ++failed;
                    // Closing the form ends its modal loop, which lets KvMessageBox return.
                    f->SetModalResult(vcl::mrOk);
                    return;
                }
        };
        bool again = false;
        vadiro::KvMessageBox("VaDiro", k.Text, k.Icon, k.Buttons, k.Again, again);
        vcl::Application->OnIdle = nullptr;
        // A box that was never pictured counts as a failure.
        if (!shot) ++failed;
    }

    auto* popups = new vadiro::TVaDiroPopupMessage(nullptr);
    popups->SetClosePause(0);
    popups->Popup("Backup", "The backup finished without errors.",
                  vadiro::TKvMessageIcon::miSuccess);
    popups->Popup("Upload", "Two files could not be sent. They will be tried again later.",
                  vadiro::TKvMessageIcon::miFailue);
    popups->Popup("Updates", "Three updates are ready to install.",
                  vadiro::TKvMessageIcon::miInformation);
    wt::AdvanceTime(400); // faded in
    win::RECT area{};
    // Takes the union of all the notification windows' rectangles.
    for (auto* f : popups->List()) {
        win::RECT r;
        win::GetWindowRect(f->Handle(), &r);
        // The area starts empty, so the first rectangle seeds it; otherwise the union would reach
        // back to (0, 0).
        if (area.Width() == 0) area = r;
        area.Left = std::min(area.Left, r.Left);
        area.Top = std::min(area.Top, r.Top);
        area.Right = std::max(area.Right, r.Right);
        area.Bottom = std::max(area.Bottom, r.Bottom);
    }
    // An empty area, for instance when no notification window exists, counts as a failure.
    if (area.Width() <= 0 || !SaveArea(area, Out / "gallery_notifications.png")) ++failed;
    delete popups;
    wt::ProcessMessages();
    return failed == 0 ? 0 : 1;
}

} // namespace gallery
