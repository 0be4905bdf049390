// Text on device contexts: fonts selected into DCs, text colours and background mode, and the
// platform's text drawing and measuring, on top of the graphics layer's text engine.
#include "platform/win/Internal.h"

#include <utility>

namespace win {

using namespace detail;

namespace {

// Looks up the DC's selected font handle in the system's font table. A null font, or a handle the
// table no longer holds, falls back to SystemFontDesc(). The description is then resolved through
// the graphics layer.
gfx::TFontRef FontOf(const TDCState& state) {
    auto& fonts = Sys().Fonts;
    auto it = state.Font ? fonts.find(reinterpret_cast<uintptr_t>(state.Font)) : fonts.end();
    return gfx::ResolveFont(it == fonts.end() ? SystemFontDesc() : it->second);
}

// Opaque is set only when the mode is exactly OPAQUE. The background colour is copied whatever the
// mode.
gfx::TTextPaint PaintOf(const TDCState& state) {
    gfx::TTextPaint paint;
    paint.Color = gfx::Color32(state.TextColor);
    paint.Opaque = state.BkMode == OPAQUE;
    paint.BkColor = gfx::Color32(state.BkColor);
    return paint;
}

// Runs `draw` on the DC's pixels with its origin and clip, and announces the change.
template <class F> bool DrawOnDC(HDC dc, F draw) {
    TDCTarget t;
    // A DC with no pixel target returns false before `draw` runs and before DCChanged, so nothing
    // is announced.
    if (!GetDCTarget(dc, &t)) return false;
    gfx::TTextTarget target(*t.Bitmap, t.Origin, t.Clip.Rects());
    draw(target);
    DCChanged(dc);
    return true;
}

} // namespace

// This is the description FontOf uses for every DC that has no known font selected.
gfx::TFontDesc SystemFontDesc() {
    gfx::TFontDesc desc;
    desc.Name = "Segoe UI";
    desc.Height = -12; // 9 points at 96 pixels per inch
    return desc;
}

HFONT CreateFontIndirect(const gfx::TFontDesc& desc) {
    // The description is stored by value under a fresh handle. FontOf and SelectObject find it
    // again by that key.
    uintptr_t h = NewHandle();
    Sys().Fonts[h] = desc;
    return reinterpret_cast<HFONT>(h);
}

HFONT SelectObject(HDC dc, HFONT font) {
    TDCState* state = DCStateOf(dc);
    if (!state) return nullptr;
    HFONT old = state->Font;
    // A handle missing from the font table selects nullptr, which means the system font. The
    // previous handle is still returned. An unknown DC returns nullptr and changes nothing.
    state->Font = Sys().Fonts.count(reinterpret_cast<uintptr_t>(font)) ? font : nullptr;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    TDCState* state = DCStateOf(dc);
    if (!state) return gfx::clNone;
    // std::exchange stores the new colour and returns the old one. An unknown DC gets clNone and
    // no change.
    return std::exchange(state->TextColor, color);
}

COLORREF GetTextColor(HDC dc) {
    const TDCState* state = DCStateOf(dc);
    return state ? state->TextColor : gfx::clNone;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    TDCState* state = DCStateOf(dc);
    if (!state) return gfx::clNone;
    return std::exchange(state->BkColor, color);
}

COLORREF GetBkColor(HDC dc) {
    const TDCState* state = DCStateOf(dc);
    return state ? state->BkColor : gfx::clNone;
}

int SetBkMode(HDC dc, int mode) {
    TDCState* state = DCStateOf(dc);
    // Any mode other than TRANSPARENT or OPAQUE is refused with 0 and leaves the state as it was.
    // An unknown DC also gets 0.
    if (!state || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(state->BkMode, mode);
}

int GetBkMode(HDC dc) {
    const TDCState* state = DCStateOf(dc);
    return state ? state->BkMode : 0;
}

int DrawText(HDC dc, std::string_view text, RECT* rect, UINT format) {
    const TDCState* state = DCStateOf(dc);
    if (!state || !rect) return 0;
    const gfx::TFontRef font = FontOf(*state);
    // DT_CALCRECT only measures, and it returns before DrawOnDC. It therefore needs no pixels and
    // never calls DCChanged.
    if (format & gfx::DT_CALCRECT) return gfx::CalcTextRect(*font, text, *rect, format);
    int height = 0;
    // A DC without pixels (none so far) still measures.
    if (!DrawOnDC(dc, [&](const gfx::TTextTarget& target) {
            height = gfx::DrawText(target, *font, text, *rect, format, PaintOf(*state));
        }))
        return 0;
    // The height comes from the graphics layer's DrawText. It is 0 when the DC had no target.
    return height;
}

bool TextOut(HDC dc, int x, int y, std::string_view text) {
    const TDCState* state = DCStateOf(dc);
    if (!state) return false;
    const gfx::TFontRef font = FontOf(*state);
    return DrawOnDC(dc, [&](const gfx::TTextTarget& target) {
        gfx::TextOut(target, x, y, *font, text, PaintOf(*state));
    });
}

bool GetTextExtentPoint32(HDC dc, std::string_view text, gfx::TSize* size) {
    const TDCState* state = DCStateOf(dc);
    if (!state || !size) return false;
    *size = gfx::TextExtent(*FontOf(*state), text);
    return true;
}

bool GetTextMetrics(HDC dc, gfx::TTextMetric* metric) {
    const TDCState* state = DCStateOf(dc);
    if (!state || !metric) return false;
    *metric = FontOf(*state)->Metrics();
    return true;
}

} // namespace win
