// Common colour helpers of the library.
#pragma once

#include "platform/gfx/Color32.h"

#include <cstdint>

namespace vadiro {

// A web colour as a platform colour: $RRGGBB becomes $00BBGGRR; a value with a non-zero top
// byte ($RRGGBBAA) has all four bytes reversed.
gfx::TColor WebColorToTColor(int32_t webcolor);

// The three low bytes of Color as they are (system colours are not resolved).
void TColor2RGB(gfx::TColor Color, uint8_t& R, uint8_t& G, uint8_t& B);

} // namespace vadiro
