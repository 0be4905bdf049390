// The process-wide recolouring numbers of skinned forms.
#pragma once

#include <cstdint>

namespace vadiro {

// A hue shift, a saturation change and a brightness change; all 0 means no recolouring.
struct THSBRec {
    int32_t H = 0;
    int32_t S = 0;
    int32_t B = 0;
    bool IsZero() const { return H == 0 && S == 0 && B == 0; }
    friend bool operator==(const THSBRec&, const THSBRec&) = default;
};

// The recolouring every skinned form applies when it rebuilds its colours and background.
// Written by the skin settings; GUI thread only.
extern THSBRec gHSB;

} // namespace vadiro
