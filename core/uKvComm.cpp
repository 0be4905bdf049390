#include "core/uKvComm.h"

namespace vadiro {

gfx::TColor WebColorToTColor(int32_t webcolor) {
    const uint32_t v = uint32_t(webcolor);
    if ((v >> 24) == 0) return gfx::TColor(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
    return gfx::TColor(((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24));
}

void TColor2RGB(gfx::TColor Color, uint8_t& R, uint8_t& G, uint8_t& B) {
    const uint32_t v = uint32_t(Color);
    R = uint8_t(v);
    G = uint8_t(v >> 8);
    B = uint8_t(v >> 16);
}

} // namespace vadiro
