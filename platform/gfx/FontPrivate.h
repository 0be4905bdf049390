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
    // One layout for all text in this font, laid out with one line of text after another (see
    // Text.cpp): no layout is made and destroyed per line, nor its font description set again.
    // LaidOut is the serial number of the line it holds, 0 for none.
    mutable PangoLayout* Layout = nullptr; // owned
    mutable uint64_t LaidOut = 0;

    TFontImpl() = default;
    TFontImpl(const TFontImpl&) = delete;
    TFontImpl& operator=(const TFontImpl&) = delete;
    ~TFontImpl();
};

// Empties the laid-out text cache (defined with the text functions).
void ClearTextRunCache();

} // namespace gfx::detail
