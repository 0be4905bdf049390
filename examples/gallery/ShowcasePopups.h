// The gallery's popups: a message box of each kind and a stack of notifications, as pictures.
#pragma once

#include <filesystem>

namespace gallery {

// Writes gallery_msgbox_<kind>.png for every icon kind and gallery_notifications.png (three
// stacked notifications) into Out, on the headless desktop. 0 on success.
int RenderPopupShots(const std::filesystem::path& Out);

} // namespace gallery
