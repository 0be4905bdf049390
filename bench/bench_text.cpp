// Text: laying out and drawing a 12-character caption into a 100 x 30 button buffer, new each
// time (layout, shaping and rasterising) and repeated (the cache), and measuring a caption with
// a warm cache; beside pango and cairo drawing the same caption straight into a cairo surface
// with one reused layout (the peer, premultiplied and without our straight-alpha combine).
#include "core/uKvComm.h"
#include "platform/gfx/Text.h"
#include "platform/vcl/Graphics.h"
#include "support/Ratios.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <vector>

// The smoke run of the test suite runs under LeakSanitizer: fontconfig keeps parts of its
// configuration for the life of the process (the suppressions of tests/lsan.supp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr unsigned kCaptionFlags = gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE;

gfx::TFontRef CaptionFont() {
    gfx::TFontDesc desc;
    desc.Name = "Segoe UI";
    desc.SetSize(9);
    return gfx::ResolveFont(desc);
}

// "Caption 0042": a caption the cache has not seen for a while (the cache keeps fewer than
// the 10000 names cycled through).
void NextCaption(char (&buf)[16], unsigned& counter) {
    std::snprintf(buf, sizeof buf, "Caption %04u", counter++ % 10000u);
}

void BM_DrawNewCaption(benchmark::State& state) {
    gfx::TFontRef font = CaptionFont();
    gfx::TBitmap32 buffer(100, 30);
    buffer.Clear(gfx::Color32(0xF0, 0xF0, 0xF0));
    gfx::TTextTarget target(buffer);
    unsigned counter = 0;
    char caption[16];
    for (auto _ : state) {
        NextCaption(caption, counter);
        gfx::TRect r{0, 0, 100, 30};
        benchmark::DoNotOptimize(gfx::DrawText(target, *font, caption, r, kCaptionFlags));
    }
}

void BM_DrawRepeatedCaption(benchmark::State& state) {
    gfx::TFontRef font = CaptionFont();
    gfx::TBitmap32 buffer(100, 30);
    buffer.Clear(gfx::Color32(0xF0, 0xF0, 0xF0));
    gfx::TTextTarget target(buffer);
    for (auto _ : state) {
        gfx::TRect r{0, 0, 100, 30};
        benchmark::DoNotOptimize(gfx::DrawText(target, *font, "Caption 0042", r, kCaptionFlags));
    }
}

void BM_TextWidthWarm(benchmark::State& state) {
    gfx::TFontRef font = CaptionFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx::TextWidth(*font, "Caption 0042"));
}

void BM_PangoCairoNewCaption(benchmark::State& state) {
    gfx::TFontRef font = CaptionFont();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 30);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font->Family().c_str());
    pango_font_description_set_absolute_size(desc, font->PixelSize() * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    unsigned counter = 0;
    char caption[16];
    for (auto _ : state) {
        NextCaption(caption, counter);
        pango_layout_set_text(layout, caption, -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, (100 - w) / 2, (30 - h) / 2);
        pango_cairo_show_layout(cr, layout);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_font_options_destroy(options);
    pango_font_description_free(desc);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Effect text: the glow of a caption (radius 2) on a 100 x 30 bitmap, the text drawn over it.
void BM_DrawEffectText(benchmark::State& state) {
    vcl::TBitmap bmp(100, 30);
    for (auto _ : state) {
        state.PauseTiming();
        for (int y = 0; y < 30; ++y)
            std::fill_n(bmp.ScanLine(y), 100, gfx::TColor32(0xFFFFFFFF));
        state.ResumeTiming();
        vadiro::DrawEffectText(*bmp.Canvas(), gfx::TRect{0, 0, 100, 30}, "Caption 0042",
                               kCaptionFlags, 0, gfx::clBlue, 2, true);
        benchmark::DoNotOptimize(bmp.ScanLine(0));
    }
}

// The floor: copying the button buffer's bytes.
void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> a(100 * 30, 1), b(100 * 30);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DrawEffectText);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_DrawNewCaption);
BENCHMARK(BM_DrawRepeatedCaption);
BENCHMARK(BM_TextWidthWarm);
BENCHMARK(BM_PangoCairoNewCaption);

const bool kRatios = [] {
    bench_support::RegisterRatio("new caption / pango+cairo, 100x30", "BM_DrawNewCaption",
                                 "BM_PangoCairoNewCaption");
    bench_support::RegisterRatio("repeated caption / new caption", "BM_DrawRepeatedCaption",
                                 "BM_DrawNewCaption");
    bench_support::RegisterRatio("new caption / memcpy, 100x30", "BM_DrawNewCaption", "BM_Memcpy");
    bench_support::RegisterRatio("effect text / pango+cairo caption, 100x30", "BM_DrawEffectText",
                                 "BM_PangoCairoNewCaption");
    bench_support::RegisterRatio("effect text / memcpy, 100x30", "BM_DrawEffectText", "BM_Memcpy");
    return true;
}();

} // namespace
