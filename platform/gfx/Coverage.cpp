/*
 * Clips a coverage mask placed with its top-left pixel at (x, y) against the destination bitmap,
 * and hands each visible row segment to the row kernel with the matching slice of the mask. It
 * announces the change once, and only after at least one row was merged.
 */
#include "platform/gfx/Coverage.h"

#include "platform/gfx/PixelKernels.h"

#include <algorithm>

namespace gfx {

void FillCoverage(TBitmap32& dest, int x, int y, const TCoverageView& mask, TColor32 color) {
    if (mask.Bits == nullptr || mask.Width <= 0 || mask.Height <= 0) return;
    // The mask's rectangle on dest, computed wide so that far-off placements cannot overflow.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + mask.Width, dest.Width());
    const int64_t bottom = std::min<int64_t>(int64_t(y) + mask.Height, dest.Height());
    // An empty intersection returns here without calling Changed, so a mask placed wholly outside
    // the bitmap announces nothing.
    if (left >= right || top >= bottom) return;

    for (int64_t dy = top; dy < bottom; ++dy) {
        // dy - y is the mask row that lands on bitmap row dy, and left - x skips the mask columns
        // clipped on the left. With y = -3, bitmap row 0 reads mask row 3.
        const uint8_t* cover = mask.Bits + (dy - y) * mask.Stride;
        detail::MergeCoverageRow(dest.ScanLine(int(dy)) + left, cover + (left - x),
                                 int(right - left), color);
    }
    dest.Changed();
}

} // namespace gfx
