// Feeds arbitrary text to the SVG path renderer: it must draw or throw one of its two errors,
// never crash, hang, read out of bounds or allocate without bound. Texts of a megabyte and more
// reach the point budget of a path: it must hold, whatever the text asks for.
#include "core/uVaDiroGraphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exactly sized copy, so that reading one character past the text is caught.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    for (size_t i = 0; i < size; ++i)
        text[i] = char(data[i]);
    gfx::TBitmap32 bmp(48, 48);
    vadiro::TKvSVGPathRenderer renderer(bmp);
    renderer.SetAlpha(160);
    renderer.SetStrokeWidth(3);
    renderer.Refresh();
    try {
        renderer.RenderPath(std::string_view(text.get(), size));
    } catch (const vadiro::EKvPathError&) {
    } catch (const vadiro::EConvertError&) {
    }
    if (renderer.PointCount() > vadiro::TKvSVGPathRenderer::kMaxPathPoints) std::abort();
    return 0;
}
