// Renders a few pictures with VaDiro's image code and writes them as PNG files:
// a skin-like button strip, its screen-scale variants, a rotated copy with antialiased edges,
// and all of them over a checkerboard so that their transparency shows.
#include <vadiro/VaDiro.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace gfx;

namespace {

// A rounded button face in three states side by side, with a soft 1-pixel edge.
void MakeButtonStrip(TBitmap32& strip) {
    const int fw = 40, fh = 24, radius = 5;
    const TColor32 faces[3] = {0xFF2D7FF9, 0xFF5A9BFF, 0xFF1F5FC0}; // normal, hot, pressed
    strip.SetSize(fw * 3, fh);
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                // Distance outside the rounded rectangle, for a one-pixel antialiased edge.
                const double cx = std::clamp(x + 0.5, double(radius), double(fw - radius));
                const double cy = std::clamp(y + 0.5, double(radius), double(fh - radius));
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
                const double cover = std::clamp(0.5 - d, 0.0, 1.0);
                if (cover <= 0) continue;
                // A slight vertical sheen.
                const double light = 1.0 + 0.25 * (1.0 - double(y) / fh) - 0.1;
                TColor32 c = faces[f];
                auto ch = [&](int shift) {
                    return uint8_t(std::min(255.0, ((c >> shift) & 0xFF) * light));
                };
                strip.SetPixel(f * fw + x, y,
                               Color32(ch(16), ch(8), ch(0), uint8_t(std::lround(255 * cover))));
            }
    strip.SetDrawMode(TDrawMode::dmBlend);
}

void Checkerboard(TBitmap32& bmp, int w, int h) {
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.SetPixel(x, y, ((x / 8 + y / 8) % 2) ? 0xFFFFFFFF : 0xFFD8D8D8);
}

bool Save(const TBitmap32& bmp, const std::filesystem::path& path) {
    if (!vadiro::SaveBitmap32ToPNG(bmp, true, clBlack32, path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    std::printf("  %s (%d x %d)\n", path.c_str(), bmp.Width(), bmp.Height());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "out";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) out = argv[++i];
    out /= "samples";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("VaDiro samples, written to %s:\n", std::filesystem::absolute(out).c_str());

    TBitmap32 strip;
    MakeButtonStrip(strip);
    bool ok = Save(strip, out / "button_strip_100.png");

    // Screen-scale variants, as the image store makes them.
    TBitmap32 variants[3];
    const float factors[3] = {1.5f, 2.0f, 3.0f};
    const char* names[3] = {"button_strip_150.png", "button_strip_200.png", "button_strip_300.png"};
    for (int i = 0; i < 3; ++i) {
        vadiro::ResizeBitmap32(strip, variants[i], factors[i]);
        variants[i].SetDrawMode(TDrawMode::dmBlend);
        ok = Save(variants[i], out / names[i]) && ok;
    }

    // The hot frame cut out of the strip and turned by 30 degrees about its centre.
    TBitmap32 rotated(64, 64);
    TAffineTransformation t;
    t.SrcRect = Rect(40, 0, 80, 24);
    t.Translate(-60, -12);
    t.Rotate(30);
    t.Translate(32, 32);
    strip.SetResampler(std::make_unique<TLinearResampler>(TPixelAccessMode::pamTransparentEdge));
    vadiro::EightPassTransfer(rotated, strip, t);
    rotated.SetDrawMode(TDrawMode::dmBlend);
    ok = Save(rotated, out / "rotated_hot_frame.png") && ok;

    // Everything over a checkerboard.
    TBitmap32 sheet;
    Checkerboard(sheet, 380, 230);
    int x = 8;
    sheet.Draw(x, 8, strip);
    int y = 40;
    for (auto& v : variants) {
        sheet.Draw(x, y, v);
        y += v.Height() + 8;
    }
    sheet.Draw(300, 8, rotated);
    ok = Save(sheet, out / "contact_sheet.png") && ok;
    return ok ? 0 : 1;
}
