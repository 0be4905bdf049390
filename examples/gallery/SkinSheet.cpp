#include "examples/gallery/SkinSheet.h"

#include "core/uVaDiroIntf.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "resources/uVaDiroResDM.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace gallery {

namespace {

constexpr int kSheetWidth = 1600;
constexpr int kMargin = 12;
constexpr int kGap = 4;    // between frames
constexpr int kLabel = 18; // height of an image's caption line
constexpr int kCheck = 8;  // checkerboard square

// One image's block on the sheet: its caption and its frames at both scales.
struct TBlock {
    std::string Caption;
    std::vector<std::unique_ptr<vadiro::TVaDiroImage>> Normal, Double;
    int Width = 0, Height = 0;
};

// The frames of a built-in image at the current screen scale, cut as components cut them.
std::vector<std::unique_ptr<vadiro::TVaDiroImage>> Frames(const vadiro::TBuiltInImageLayout& L) {
    vadiro::TPngPictures strip;
    strip.SetCount(L.Frames);
    strip.SetMultiLineMode(L.Vertical);
    strip.SetImage(L.ResID);
    std::vector<std::unique_ptr<vadiro::TVaDiroImage>> frames;
    for (int i = 0; i < L.Frames; ++i) {
        auto frame = std::make_unique<vadiro::TVaDiroImage>();
        if (strip.GetImageByIndex(i, frame.get())) frames.push_back(std::move(frame));
    }
    return frames;
}

int RowWidth(const std::vector<std::unique_ptr<vadiro::TVaDiroImage>>& frames) {
    int w = 0;
    for (const auto& f : frames)
        w += f->Width() + kGap;
    return std::max(0, w - kGap);
}

int RowHeight(const std::vector<std::unique_ptr<vadiro::TVaDiroImage>>& frames) {
    int h = 0;
    for (const auto& f : frames)
        h = std::max(h, f->Height());
    return h;
}

void DrawRow(gfx::TBitmap32& sheet, int x, int y,
             const std::vector<std::unique_ptr<vadiro::TVaDiroImage>>& frames) {
    for (const auto& f : frames) {
        // Opaque images replace, the others blend: each frame as a component would draw it.
        sheet.Draw(x, y, *f);
        x += f->Width() + kGap;
    }
}

// The 200 % frames come from the store's own scaled variants, as a 200 % screen gets them.
std::vector<TBlock> MakeBlocks() {
    std::vector<TBlock> blocks;
    for (const auto& layout : vadiro::BuiltInImageLayouts()) {
        TBlock b;
        b.Caption = std::string(layout.ResID) + " (" + std::to_string(layout.Frames) + ")";
        b.Normal = Frames(layout);
        blocks.push_back(std::move(b));
    }
    const bool highDpi = vadiro::gActiveHighDPI;
    const int ppi = vcl::Screen->PixelsPerInch();
    vadiro::gActiveHighDPI = true;
    vcl::Screen->SetPixelsPerInch(192);
    size_t i = 0;
    for (const auto& layout : vadiro::BuiltInImageLayouts())
        blocks[i++].Double = Frames(layout);
    vadiro::gActiveHighDPI = highDpi;
    vcl::Screen->SetPixelsPerInch(ppi);
    return blocks;
}

} // namespace

void RenderSkinContactSheet(gfx::TBitmap32& Sheet) {
    std::vector<TBlock> blocks = MakeBlocks();
    // Measure the captions with the sheet's font, then flow the blocks into rows.
    gfx::TBitmap32 probe(1, 1);
    vcl::TBitmap32Canvas measure(probe);
    measure.Font()->SetName("Segoe UI");
    measure.Font()->SetSize(8);
    for (auto& b : blocks) {
        b.Width = std::max({measure.TextWidth(b.Caption), RowWidth(b.Normal), RowWidth(b.Double)});
        b.Height = kLabel + RowHeight(b.Normal) + kGap + RowHeight(b.Double);
    }
    struct TPlace {
        int X, Y;
    };
    std::vector<TPlace> places;
    int x = kMargin, y = kMargin, rowHeight = 0;
    for (const auto& b : blocks) {
        if (x > kMargin && x + b.Width > kSheetWidth - kMargin) {
            x = kMargin;
            y += rowHeight + 2 * kMargin;
            rowHeight = 0;
        }
        places.push_back({x, y});
        x += b.Width + 2 * kMargin;
        rowHeight = std::max(rowHeight, b.Height);
    }
    Sheet.SetSize(kSheetWidth, y + rowHeight + kMargin);
    for (int py = 0; py < Sheet.Height(); ++py)
        for (int px = 0; px < Sheet.Width(); ++px)
            Sheet.SetPixel(px, py, ((px / kCheck + py / kCheck) & 1) ? 0xFFFFFFFF : 0xFFE8EBEE);
    vcl::TBitmap32Canvas canvas(Sheet);
    canvas.Font()->Assign(measure.Font());
    canvas.Font()->SetColor(gfx::TColor(0x00302520));
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TBlock& b = blocks[i];
        const TPlace p = places[i];
        canvas.TextOut(p.X, p.Y, b.Caption);
        DrawRow(Sheet, p.X, p.Y + kLabel, b.Normal);
        DrawRow(Sheet, p.X, p.Y + kLabel + RowHeight(b.Normal) + kGap, b.Double);
    }
}

} // namespace gallery
