// What Font.cpp and Text.cpp share about a resolved font; not installed, not for users.
#pragma once

#include "platform/gfx/Font.h"

#include <pango/pangocairo.h>

namespace gfx::detail {

struct TFontImpl {
    TFontDesc Desc;
    std::string Family;
    double PixelSize = 0;
    TTextMetric Metrics;
    uint64_t Id = 0;
    PangoContext* Context = nullptr;       // a reference is held
    PangoFontDescription* Pango = nullptr; // owned
    bool Antialias = true;

    TFontImpl() = default;
    TFontImpl(const TFontImpl&) = delete;
    TFontImpl& operator=(const TFontImpl&) = delete;
    ~TFontImpl();
};

// Empties the laid-out text cache (defined with the text functions).
void ClearTextRunCache();

} // namespace gfx::detail
