// Row kernels of the pixel transfers, in plain and vector forms that give the same bits. The
// vector form in use is the widest the processor offers, picked once at run time; tests may
// pick a narrower one to hold every form against the plain one.
#pragma once

#include "platform/gfx/Color32.h"

#include <cstdint>

namespace gfx::detail {

enum class TSimdLevel { Plain, SSE2, AVX2, AVX512 };

// The widest form this processor runs.
TSimdLevel SupportedSimdLevel();
// The form in use: the supported one unless SetSimdLevel chose another.
TSimdLevel SimdLevel();
// Uses Level (at most the supported one) from now on.
void SetSimdLevel(TSimdLevel Level);

// The bilinear samples of one destination row. Pixel i mixes AboveA[i], AboveB[i] (the two
// columns it falls between, in the source row above) and BelowA[i], BelowB[i] (the same in the
// row below), the B column weighted ColW[i] (0..256) and the row below RowW. Colours are
// weighted by alpha when the four alphas differ, so that transparent neighbours lend no
// colour; equal alphas mix the colours plainly.
void BilinearRow(const TColor32* AboveA, const TColor32* AboveB, const TColor32* BelowA,
                 const TColor32* BelowB, const int32_t* ColW, uint32_t RowW, TColor32* Out, int N);

// Out[i] = Row[Index[i]] for the N entries of Index, each within 0 .. RowLength - 1.
void GatherRow(const TColor32* Row, int RowLength, const int32_t* Index, TColor32* Out, int N);

// BilinearRow with a row weight for each pixel, RowW[i], as a turned image samples.
void BilinearRowEach(const TColor32* AboveA, const TColor32* AboveB, const TColor32* BelowA,
                     const TColor32* BelowB, const int32_t* ColW, const int32_t* RowW,
                     TColor32* Out, int N);

// Source pixels S blended onto destination pixels D at each source alpha (full master
// alpha): every channel, alpha included, becomes D + round((S - D) * a / 255), done once
// (BlendRow) or eight times in a row (BlendRowEightPass).
void BlendRow(TColor32* D, const TColor32* S, int N);
void BlendRowEightPass(TColor32* D, const TColor32* S, int N);

// Colour merged over the N pixels at D through coverage Cover (0..255 each): a pixel of
// coverage 0 stays; any other takes MergeCoverage(Color, Div255Round(cover * alpha of Color)).
void MergeCoverageRow(TColor32* D, const uint8_t* Cover, int N, TColor32 Color);

// One pixel of BilinearRow, the reference every form matches.
TColor32 BilinearPixel(TColor32 c00, TColor32 c10, TColor32 c01, TColor32 c11, uint32_t wx,
                       uint32_t wy);

} // namespace gfx::detail
