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

// The ranges the recolouring routines read the numbers in: a hue shift of up to a full turn
// either way (degrees), saturation and brightness changes of -100..100 percent. The numbers may
// come from a settings file, so the routines take any int: saturation and brightness beyond
// their range count as its end, and a hue shift beyond a full turn by what it leaves over.
inline constexpr int kHSBMaxHue = 360;
inline constexpr int kHSBMaxPercent = 100;

// The recolouring every skinned form applies when it rebuilds its colours and background.
// Written by the skin settings; GUI thread only.
extern THSBRec gHSB;

} // namespace vadiro
