// The library's own window messages and the shared form-state bits. The numbers are fixed:
// applications send and handle these messages by number.
#pragma once

// The messages of skinned controls and the form-state bits are declared with the shared
// vocabulary, which every skinned control includes.
#include "core/uVaDiroIntf.h"
#include "platform/win/Messages.h"

namespace vadiro {

// --- Messages of skinned forms (0x0BD2 is not used) ---

// Repaint the form's frame (WParam 0).
inline constexpr win::UINT MM_NCINVALIDATE = 0x0BD3;
// The recolouring changed: rebuild the backgrounds and repaint (WParam 0).
inline constexpr win::UINT MM_HSBCHANGED = 0x0BD4;
// The shared skin settings changed: take them over (WParam 0).
inline constexpr win::UINT MM_SKINRESCHANGED = 0x0BD5;
// A title-bar control (in WParam) asks its form to list it.
inline constexpr win::UINT MM_INSERTNCCTRL = 0x0BD6;
// A title-bar control (in WParam) asks its form to drop and free it.
inline constexpr win::UINT MM_DESTORYNCCTRL = 0x0BD7;
// A drop-down dialog component (in WParam) announces itself to its owner form. The tray icon's
// notification message shares this number; it only ever reaches the tray icon's own window.
inline constexpr win::UINT MM_INSERTMenuDlg = 0x0BD8;
// The counterpart of MM_INSERTMenuDlg; nothing sends or handles it yet.
inline constexpr win::UINT MM_DESTORYMenuDlg = 0x0BD9;

// --- Menu loop notifications, performed on the active form by the popup list ---

// A menu closed; WParam and LParam are those of the WM_MENUSELECT that announced it.
inline constexpr win::UINT CM_MENU_CLOSED = 0xCB59;
// WM_ENTERMENULOOP passed on, with its parameters.
inline constexpr win::UINT CM_ENTER_MENU_LOOP = 0xCB5A;
// WM_EXITMENULOOP passed on, with its parameters.
inline constexpr win::UINT CM_EXIT_MENU_LOOP = 0xCB5B;

} // namespace vadiro
