// The library's own window messages and the shared form-state bits. The numbers are fixed:
// applications send and handle these messages by number.
#pragma once

#include "platform/win/Messages.h"

namespace vadiro {

// --- Messages of skinned controls ---

// Reserved for a control that takes the focus when captured; nothing sends or handles it yet.
inline constexpr win::UINT CWM_CaptureFocus = 0x0BD0;
// The parent's background changed: repaint body and frame against it (WParam 0).
inline constexpr win::UINT CWM_CheckParentBg = 0x0BD1;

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

// --- Shared constants of skinned forms ---

// The WM_SYSCOMMAND code that starts dragging a form: SC_MOVE with HTCAPTION in its low bits.
inline constexpr win::WPARAM WM_F012 = 0xF012;
static_assert(WM_F012 == (win::SC_MOVE | win::WPARAM(win::HTCAPTION)));
// Bits of a skinned form's FormState. FS_SIZING is never set by the library.
inline constexpr unsigned FS_SIZING = 0x0001;
// A minimize has begun.
inline constexpr unsigned FS_ANIMMINIMIZING = 0x0100;
// A restore has begun.
inline constexpr unsigned FS_ANIMRESTORING = 0x0200;

} // namespace vadiro
