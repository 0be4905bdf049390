/*
 * Implements the drawing layer: font, pen and brush objects that report edits through OnChange,
 * stream registration of their properties, and a canvas that draws into a 32-bit bitmap reached
 * through a DC handle. Each drawing method first asks Target for a TDCTarget, which creates and
 * prepares the handle when needed. It then shifts its coordinates by the target's Origin and
 * writes only inside each rectangle of the target's clip region. It ends with Finish, which
 * reports the DC change and fires the canvas's OnChange. TBitmap owns a TBitmap32 image, creates a
 * TBitmap32Canvas over it on first use and forwards that canvas's changes to its own OnChange; its
 * Draw copies or colour-keys its pixels into another canvas by nearest-pixel stretching.
 */
#include "platform/vcl/Graphics.h"

#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vcl {

namespace {

using gfx::TColor32;

// Dash patterns of one-pixel pens, in pixels on and off.
const std::vector<int>& DashPattern(TPenStyle Style) {
    // The empty pattern is returned for every other style, so DashOn treats solid, clear and
    // inside-frame pens as drawing every pixel.
    static const std::vector<int> none;
    static const std::vector<int> dash = {18, 6};
    static const std::vector<int> dot = {3, 3};
    static const std::vector<int> dashDot = {9, 6, 3, 6};
    static const std::vector<int> dashDotDot = {9, 3, 3, 3, 3, 3};
    switch (Style) {
    case TPenStyle::psDash:
        return dash;
    case TPenStyle::psDot:
        return dot;
    case TPenStyle::psDashDot:
        return dashDot;
    case TPenStyle::psDashDotDot:
        return dashDotDot;
    default:
        return none;
    }
}

// Every dash pattern repeats within this many pixels, so a line's phase is kept below it.
constexpr int kPhaseCycle = 24;

// Whether pixel `Phase` of a styled line is drawn.
bool DashOn(const std::vector<int>& Pattern, int Phase) {
    // With no pattern every pixel is drawn.
    if (Pattern.empty()) return true;
    int total = 0;
    for (int n : Pattern)
        total += n;
    // Example: psDashDot totals 24; Phase 13 leaves 13, which passes the 9 on-pixels with 4 left,
    // and 4 falls inside the following 6 off-pixels at odd index 1, so the pixel is not drawn.
    int at = Phase % total;
    for (size_t i = 0; i < Pattern.size(); ++i) {
        if (at < Pattern[i]) return i % 2 == 0;
        at -= Pattern[i];
    }
    return true;
}

// A rectangle given by a caller: corners held within the window system's coordinate limits,
// so that no sum of them overflows, and in order.
TRect Normalized(TRect r) {
    // Clamping comes before the swap, so an out-of-range corner is first pulled to the limit and
    // then put in order; afterwards Left <= Right and Top <= Bottom.
    r = {win::ClampCoord(r.Left), win::ClampCoord(r.Top), win::ClampCoord(r.Right),
         win::ClampCoord(r.Bottom)};
    if (r.Right < r.Left) std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
    return r;
}

// Moves a rectangle from canvas to target coordinates by the DC origin, adding in 64 bits and
// clamping so that a large origin plus a large coordinate cannot wrap. Corner order is kept, so
// callers normalize first when needed.
TRect ToTarget(const win::TDCTarget& T, TRect r) {
    r.Left = win::ClampCoord(int64_t(r.Left) + T.Origin.X);
    r.Right = win::ClampCoord(int64_t(r.Right) + T.Origin.X);
    r.Top = win::ClampCoord(int64_t(r.Top) + T.Origin.Y);
    r.Bottom = win::ClampCoord(int64_t(r.Bottom) + T.Origin.Y);
    return r;
}

// Puts the `From` part of `Source` (target coordinates of its image) into `To` of the target,
// nearest pixel by pixel centres when the sizes differ, inside the target's clip only: Put(dst,
// src) combines one pixel. Source pixels outside the source image leave the destination alone.
// Only the visible part is visited, so a huge destination rectangle costs nothing more.
TPoint ToTarget(const win::TDCTarget& T, int X, int Y) {
    // The point form of the same shift, used by Pixels and SetPixels before testing the clip.
    return {win::ClampCoord(int64_t(X) + T.Origin.X), win::ClampCoord(int64_t(Y) + T.Origin.Y)};
}

template <class F>
void StretchInto(const win::TDCTarget& T, const TRect& To, const gfx::TBitmap32& Source,
                 const TRect& From, F Put) {
    if (To.IsEmpty() || From.IsEmpty()) return;
    // Sizes are held in 64 bits because the centre mapping below multiplies an offset by a source
    // size.
    const int64_t fw = From.Width(), fh = From.Height(), tw = To.Width(), th = To.Height();
    for (const TRect& clip : T.Clip.Rects()) {
        TRect part;
        if (!gfx::IntersectRect(part, clip, To)) continue;
        for (int y = part.Top; y < part.Bottom; ++y) {
            // Nearest source row for the centre of destination row y. Example: a 4-row source into
            // 2 rows gives (1*4)/4 = 1 for the first row and (3*4)/4 = 3 for the second, so source
            // rows 1 and 3 are used.
            int64_t sy = From.Top + (2 * int64_t(y - To.Top) + 1) * fh / (2 * th);
            if (sy < 0 || sy >= Source.Height()) continue;
            const TColor32* src = Source.ScanLine(int(sy));
            TColor32* dst = T.Bitmap->ScanLine(y);
            for (int x = part.Left; x < part.Right; ++x) {
                int64_t sx = From.Left + (2 * int64_t(x - To.Left) + 1) * fw / (2 * tw);
                if (sx < 0 || sx >= Source.Width()) continue;
                Put(dst[x], src[sx]);
            }
        }
    }
}

} // namespace

// --- Registration ---------------------------------------------------------------------------

void RegisterGraphicsClasses() {
    // The static flag makes registration run once. Each TFont, TPen and TBrush constructor calls
    // this, so the classes are registered before any of them is streamed.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClass<TGraphicsObject, TPersistent>("TGraphicsObject");
    RegisterClass<TFont, TGraphicsObject>("TFont")
        .Integer("Charset", &TFont::Charset, &TFont::SetCharset)
        .Color("Color", &TFont::Color, &TFont::SetColor)
        .Integer("Height", &TFont::Height, &TFont::SetHeight)
        .String("Name", &TFont::Name, &TFont::SetName)
        .Integer("Size", &TFont::Size, &TFont::SetSize)
        .Stored(false)
        .Set<TFontStyle>("Style", &TFont::Style, &TFont::SetStyle,
                         {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
        .Enumeration<TFontQuality>("Quality", &TFont::Quality, &TFont::SetQuality,
                                   {"fqDefault", "fqDraft", "fqProof", "fqNonAntialiased",
                                    "fqAntialiased", "fqClearType", "fqClearTypeNatural"})
        .Default(TFontQuality::fqDefault);
    // The declared defaults match the pen's and brush's own setters: a black, solid, one-pixel pen
    // and a white, solid brush.
    RegisterClass<TPen, TGraphicsObject>("TPen")
        .Color("Color", &TPen::Color, &TPen::SetColor)
        .Default(gfx::clBlack)
        .Enumeration<TPenStyle>(
            "Style", &TPen::Style, &TPen::SetStyle,
            {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"})
        .Default(TPenStyle::psSolid)
        .Integer("Width", &TPen::Width, &TPen::SetWidth)
        .Default(1);
    RegisterClass<TBrush, TGraphicsObject>("TBrush")
        .Color("Color", &TBrush::Color, &TBrush::SetColor)
        .Default(gfx::clWhite)
        .Enumeration<TBrushStyle>("Style", &TBrush::Style, &TBrush::SetStyle,
                                  {"bsSolid", "bsClear"})
        .Default(TBrushStyle::bsSolid);
}

// --- TGraphicsObject ------------------------------------------------------------------------

void TGraphicsObject::Changed() {
    // Calls the handler with the object itself; does nothing when no handler is set.
    if (OnChange) OnChange(this);
}

// --- TFont ----------------------------------------------------------------------------------

TFont::TFont() {
    RegisterGraphicsClasses();
}

// Every font setter except SetColor builds a changed copy of the description and passes it here. A
// value equal to the current one does nothing. A different value drops the resolved handle, so the
// next Handle call resolves the new description, and fires Changed once.
void TFont::SetDesc(const gfx::TFontDesc& Value) {
    if (Value == FDesc) return;
    FDesc = Value;
    FHandle.reset();
    Changed();
}

void TFont::SetName(const std::string& Value) {
    gfx::TFontDesc d = FDesc;
    d.Name = Value;
    SetDesc(d);
}

void TFont::SetSize(int Value) {
    gfx::TFontDesc d = FDesc;
    d.SetSize(Value);
    SetDesc(d);
}

void TFont::SetHeight(int Value) {
    gfx::TFontDesc d = FDesc;
    d.Height = Value;
    SetDesc(d);
}

void TFont::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

TFontStyles TFont::Style() const {
    TFontStyles s;
    if (FDesc.Bold) s.Include(TFontStyle::fsBold);
    if (FDesc.Italic) s.Include(TFontStyle::fsItalic);
    if (FDesc.Underline) s.Include(TFontStyle::fsUnderline);
    if (FDesc.StrikeOut) s.Include(TFontStyle::fsStrikeOut);
    return s;
}

void TFont::SetStyle(TFontStyles Value) {
    gfx::TFontDesc d = FDesc;
    d.Bold = Value.Contains(TFontStyle::fsBold);
    d.Italic = Value.Contains(TFontStyle::fsItalic);
    d.Underline = Value.Contains(TFontStyle::fsUnderline);
    d.StrikeOut = Value.Contains(TFontStyle::fsStrikeOut);
    SetDesc(d);
}

void TFont::SetCharset(TFontCharset Value) {
    gfx::TFontDesc d = FDesc;
    d.Charset = Value;
    SetDesc(d);
}

void TFont::SetQuality(TFontQuality Value) {
    gfx::TFontDesc d = FDesc;
    d.Quality = Value;
    SetDesc(d);
}

// Non-positive values are ignored. A new resolution drops the resolved handle but fires no
// Changed, so listeners are not told.
void TFont::SetPixelsPerInch(int Value) {
    if (Value <= 0 || Value == FDesc.PixelsPerInch) return;
    FDesc.PixelsPerInch = Value;
    FHandle.reset();
}

const gfx::TFontRef& TFont::Handle() const {
    // The handle is resolved lazily on first use after any description change and then cached.
    if (!FHandle) FHandle = gfx::ResolveFont(FDesc);
    return FHandle;
}

// Assigning a font to itself returns at once. Description and colour are always copied. Only when
// either one differed is the source's resolved handle taken over, which may be empty and then
// resolves later, and Changed fired.
void TFont::Assign(const TPersistent* Source) {
    if (auto* f = dynamic_cast<const TFont*>(Source)) {
        if (f == this) return;
        bool changed = f->FDesc != FDesc || f->FColor != FColor;
        FDesc = f->FDesc;
        FColor = f->FColor;
        if (changed) {
            FHandle = f->FHandle;
            Changed();
        }
        return;
    }
    TGraphicsObject::Assign(Source);
}

// --- TPen and TBrush ------------------------------------------------------------------------

TPen::TPen() {
    RegisterGraphicsClasses();
}

void TPen::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TPen::SetWidth(int Value) {
    // Widths below one become one, so 0 or -3 both give a one-pixel pen.
    Value = std::max(Value, 1);
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TPen::Assign(const TPersistent* Source) {
    if (auto* p = dynamic_cast<const TPen*>(Source)) {
        // Equal pens fire no change event.
        if (p->FColor == FColor && p->FWidth == FWidth && p->FStyle == FStyle) return;
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

TBrush::TBrush() {
    RegisterGraphicsClasses();
}

void TBrush::SetColor(TColor Value) {
    // Setting a colour also makes the brush solid. On a clear brush, even the same colour switches
    // it to solid and fires Changed.
    if (Value == FColor && FStyle != TBrushStyle::bsClear) return;
    FColor = Value;
    FStyle = TBrushStyle::bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TBrush::Assign(const TPersistent* Source) {
    if (auto* b = dynamic_cast<const TBrush*>(Source)) {
        // Equal brushes fire no change event.
        if (b->FColor == FColor && b->FStyle == FStyle) return;
        FColor = b->FColor;
        FStyle = b->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// --- Text formats ---------------------------------------------------------------------------

unsigned TextFormatFlags(TTextFormat Format) {
    using enum TTextFormats;
    struct TMap {
        TTextFormats Format;
        unsigned Flag;
    };
    static const TMap map[] = {
        {tfBottom, gfx::DT_BOTTOM},
        {tfCalcRect, gfx::DT_CALCRECT},
        {tfCenter, gfx::DT_CENTER},
        {tfEditControl, gfx::DT_EDITCONTROL},
        {tfEndEllipsis, gfx::DT_END_ELLIPSIS},
        {tfPathEllipsis, gfx::DT_PATH_ELLIPSIS},
        {tfExpandTabs, gfx::DT_EXPANDTABS},
        {tfLeft, gfx::DT_LEFT},
        {tfNoClip, gfx::DT_NOCLIP},
        {tfNoPrefix, gfx::DT_NOPREFIX},
        {tfRight, gfx::DT_RIGHT},
        {tfSingleLine, gfx::DT_SINGLELINE},
        {tfTop, gfx::DT_TOP},
        {tfVerticalCenter, gfx::DT_VCENTER},
        {tfWordBreak, gfx::DT_WORDBREAK},
        {tfWordEllipsis, gfx::DT_WORD_ELLIPSIS},
    };
    // Each set member found in the table adds its DT_ flag; for example {tfCenter, tfSingleLine}
    // gives DT_CENTER | DT_SINGLELINE. Members missing from the table add nothing.
    unsigned flags = 0;
    for (const TMap& m : map)
        if (Format.Contains(m.Format)) flags |= m.Flag;
    return flags;
}

// --- TGraphic -------------------------------------------------------------------------------

void TGraphic::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    Changed();
}

void TGraphic::Changed() {
    if (OnChange) OnChange(this);
}

// --- TCanvas --------------------------------------------------------------------------------

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()) {}

// Delegates to the default constructor so that font, pen and brush exist, then adopts the given
// DC.
TCanvas::TCanvas(win::HDC DC) : TCanvas() {
    FHandle = DC;
}

TCanvas::~TCanvas() {
    // The DC is given nullptr in place of the canvas's font before that font is deleted.
    if (FHandle && FSelectedFont) win::SelectObject(FHandle, nullptr);
    if (FSelectedFont) win::DeleteObject(FSelectedFont);
}

win::HDC TCanvas::Handle() {
    // CreateHandle runs only when there is no handle. The text state is then synced on every call,
    // so code using the raw DC sees the current font, colours and background mode.
    if (!FHandle) CreateHandle();
    if (FHandle) SelectTextState();
    return FHandle;
}

void TCanvas::SelectTextState() {
    // The DC draws and measures text as the canvas does, for code that works on the handle.
    if (!FSelectedFont || !(FSelectedDesc == FFont->Desc())) {
        if (FSelectedFont) win::DeleteObject(FSelectedFont);
        FSelectedDesc = FFont->Desc();
        FSelectedFont = win::CreateFontIndirect(FSelectedDesc);
    }
    win::SelectObject(FHandle, FSelectedFont);
    win::SetTextColor(FHandle, FFont->Color());
    win::SetBkColor(FHandle, FBrush->Color());
    // A clear brush makes text backgrounds transparent; any other style paints them with the brush
    // colour.
    win::SetBkMode(FHandle,
                   FBrush->Style() == TBrushStyle::bsClear ? win::TRANSPARENT : win::OPAQUE);
}

void TCanvas::SetHandle(win::HDC Value) {
    // Only the handle is replaced; the font object already created stays owned by the canvas.
    FHandle = Value;
}

bool TCanvas::Target(win::TDCTarget& T) {
    win::HDC dc = Handle();
    // Fails when there is no handle, no target for it, or a target without a bitmap. Every drawing
    // method returns without drawing in that case.
    return dc && win::GetDCTarget(dc, &T) && T.Bitmap;
}

void TCanvas::Finish() {
    // Tells the window system the DC's contents changed, then fires the canvas's own OnChange.
    if (FHandle) win::DCChanged(FHandle);
    Changed();
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

void TCanvas::FillTarget(win::TDCTarget& T, const TRect& Rect, TColor32 Color) {
    // The rectangle is put in order and shifted to the target, then filled piecewise within each
    // clip rectangle it meets.
    TRect r = ToTarget(T, Normalized(Rect));
    if (r.IsEmpty()) return;
    for (const TRect& clip : T.Clip.Rects()) {
        TRect part;
        if (gfx::IntersectRect(part, clip, r)) T.Bitmap->FillRectS(part, Color);
    }
}

void TCanvas::FillRect(const TRect& Rect) {
    // A clear brush fills nothing and fires no change.
    if (FBrush->Style() == TBrushStyle::bsClear) return;
    win::TDCTarget t;
    if (!Target(t)) return;
    FillTarget(t, Rect, gfx::Color32(FBrush->Color()));
    Finish();
}

void TCanvas::FrameRect(const TRect& Rect) {
    if (FBrush->Style() == TBrushStyle::bsClear) return;
    TRect r = Normalized(Rect);
    if (r.IsEmpty()) return;
    win::TDCTarget t;
    if (!Target(t)) return;
    TColor32 c = gfx::Color32(FBrush->Color());
    // Four one-pixel strips along the inside of the rectangle. Example: (0,0,4,3) fills row 0, row
    // 2, column 0 and column 3. Corner pixels are filled twice with the same colour.
    FillTarget(t, {r.Left, r.Top, r.Right, r.Top + 1}, c);
    FillTarget(t, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, c);
    FillTarget(t, {r.Left, r.Top, r.Left + 1, r.Bottom}, c);
    FillTarget(t, {r.Right - 1, r.Top, r.Right, r.Bottom}, c);
    Finish();
}

// Bresenham from From to To without the end pixel. Pens wider than one pixel put a square of
// their width on every step; one-pixel pens follow their dash pattern, which Phase carries on
// from line to line.
void TCanvas::Line(win::TDCTarget& T, TPoint From, TPoint To, int& Phase) {
    // Endpoints are clamped so that box growth and step counting stay in range.
    From = {win::ClampCoord(From.X), win::ClampCoord(From.Y)};
    To = {win::ClampCoord(To.X), win::ClampCoord(To.Y)};
    const int w = FPen->Width();
    const std::vector<int>& pattern =
        w == 1 ? DashPattern(FPen->Style()) : DashPattern(TPenStyle::psSolid);
    const TColor32 c = gfx::Color32(FPen->Color());
    // Only the clip rectangles the line's box meets are looked at.
    int lo = -(w / 2), hi = w - w / 2;
    TRect box = Normalized({From.X, From.Y, To.X, To.Y});
    // The line's bounding box grown by the pen square, in target coordinates, so clip rectangles
    // it misses can be skipped.
    box = ToTarget(T, {box.Left + lo, box.Top + lo, box.Right + hi, box.Bottom + hi});
    std::vector<TRect> clips;
    for (const TRect& r : T.Clip.Rects()) {
        TRect part;
        if (gfx::IntersectRect(part, r, box)) clips.push_back(part);
    }
    if (clips.empty()) {
        // When nothing is visible, the phase still advances by the step count, the larger of the
        // two distances, so a following segment continues the dash pattern as if this one had been
        // drawn.
        Phase = int(
            (Phase + std::max(std::abs(int64_t(To.X) - From.X), std::abs(int64_t(To.Y) - From.Y))) %
            kPhaseCycle);
        return;
    }
    // Fills the pen square at canvas point (x, y), limited to the clip rectangles the line meets.
    auto plot = [&](int x, int y) {
        TRect dot = ToTarget(T, {x + lo, y + lo, x + hi, y + hi});
        for (const TRect& r : clips) {
            TRect part;
            if (gfx::IntersectRect(part, r, dot)) T.Bitmap->FillRectS(part, c);
        }
    };
    if (From.X == To.X || From.Y == To.Y) {
        // Straight across or down: only the steps whose square meets the clips are taken.
        TRect b = clips.front();
        for (const TRect& r : clips)
            b = gfx::UnionRect(b, r);
        // The union of the visible clips, shifted back to canvas coordinates to bound the steps.
        b.Offset(-T.Origin.X, -T.Origin.Y);
        bool across = From.Y == To.Y;
        int from = across ? From.X : From.Y, to = across ? To.X : To.Y;
        int step = to > from ? 1 : -1, n = std::abs(to - from);
        // A square at position p meets [b.Left, b.Right) exactly when p + hi > b.Left and p + lo <
        // b.Right, which gives these exclusive bounds.
        int lowEdge = (across ? b.Left : b.Top) - hi, highEdge = (across ? b.Right : b.Bottom) - lo;
        // Steps k with lowEdge < from + step * k < highEdge.
        int k0 = step > 0 ? std::max(0, lowEdge + 1 - from) : std::max(0, from - highEdge + 1);
        int k1 = step > 0 ? std::min(n, highEdge - from) : std::min(n, from - lowEdge);
        for (int k = k0; k < k1; ++k)
            if (DashOn(pattern, int((Phase + int64_t(k)) % kPhaseCycle)))
                across ? plot(from + step * k, From.Y) : plot(From.X, from + step * k);
        // The phase advances by the full length, skipped steps included, so it matches the
        // diagonal path.
        Phase = int((Phase + int64_t(n)) % kPhaseCycle);
        return;
    }
    // dy is kept negative as the error update below expects, and 64-bit values keep 2 * err from
    // overflowing for long lines.
    int64_t dx = std::abs(int64_t(To.X) - From.X), dy = -std::abs(int64_t(To.Y) - From.Y);
    int sx = From.X < To.X ? 1 : -1, sy = From.Y < To.Y ? 1 : -1;
    int64_t err = dx + dy;
    int x = From.X, y = From.Y;
    // The loop stops on reaching To before plotting it, so the end pixel is left out. The phase
    // advances on every step, drawn or not.
    while (x != To.X || y != To.Y) {
        if (DashOn(pattern, Phase)) plot(x, y);
        Phase = (Phase + 1) % kPhaseCycle;
        int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void TCanvas::LineTo(int X, int Y) {
    // The pen position moves even when the pen is clear or nothing can be drawn.
    TPoint from = FPenPos;
    FPenPos = {X, Y};
    if (FPen->Style() == TPenStyle::psClear) return;
    win::TDCTarget t;
    if (!Target(t)) return;
    // Each LineTo restarts its dash pattern at phase 0.
    int phase = 0;
    Line(t, from, {X, Y}, phase);
    Finish();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    TRect r = Normalized({X1, Y1, X2, Y2});
    win::TDCTarget t;
    if (!Target(t)) return;
    bool pen = FPen->Style() != TPenStyle::psClear;
    if (FBrush->Style() != TBrushStyle::bsClear) {
        // With a pen the fill covers the whole rectangle and the outline then draws over its
        // edges. Without a pen the right column and bottom row are left unfilled; for example
        // (0,0,10,10) fills (0,0,9,9).
        TRect inside = pen ? r : TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
        FillTarget(t, inside, gfx::Color32(FBrush->Color()));
    }
    if (pen && !r.IsEmpty()) {
        // The outline runs on the last column and row inside the rectangle. The four sides share
        // one phase so the dashes continue round the corners, and each side stops short of the
        // corner the next one starts on.
        int l = r.Left, tp = r.Top, rt = r.Right - 1, bt = r.Bottom - 1;
        int phase = 0;
        if (l == rt || tp == bt) {
            // A rectangle one pixel thin is its own outline.
            Line(t, {l, tp}, {rt + (tp == bt ? 1 : 0), bt + (tp == bt ? 0 : 1)}, phase);
        } else {
            Line(t, {l, tp}, {rt, tp}, phase);
            Line(t, {rt, tp}, {rt, bt}, phase);
            Line(t, {rt, bt}, {l, bt}, phase);
            Line(t, {l, bt}, {l, tp}, phase);
        }
    }
    Finish();
}

void TCanvas::DrawFocusRect(const TRect& Rect) {
    TRect r = Normalized(Rect);
    if (r.IsEmpty()) return;
    win::TDCTarget t;
    if (!Target(t)) return;
    // Each pixel of the frame once; the dots sit where x + y is even on the target, so that
    // adjoining focus rectangles keep one pattern. Only the part within the clip is walked.
    TRect vis = t.Clip.Bounds();
    vis.Offset(-t.Origin.X, -t.Origin.Y);
    // vis is the clip's bounds in canvas coordinates cut to the rectangle. Nothing visible returns
    // before Finish, so no change is reported.
    if (!gfx::IntersectRect(vis, vis, r)) return;
    auto toggle = [&](int x, int y) {
        TPoint p{x + t.Origin.X, y + t.Origin.Y};
        if (((p.X + p.Y) & 1) != 0 || !t.Clip.Contains(p)) return;
        // XOR flips the colour channels and keeps the top byte, so drawing the same focus
        // rectangle twice restores the pixels.
        t.Bitmap->SetPixel(p.X, p.Y, t.Bitmap->Pixel(p.X, p.Y) ^ 0x00FFFFFFu);
    };
    const int top = r.Top, bottom = r.Bottom - 1, left = r.Left, right = r.Right - 1;
    for (int x = vis.Left; x < vis.Right; ++x) {
        if (top >= vis.Top) toggle(x, top);
        // The bottom row is skipped for a one-row rectangle, and the right column below for a
        // one-column one; toggling a pixel twice would undo it.
        if (bottom > top && bottom < vis.Bottom) toggle(x, bottom);
    }
    // The sides run between the top and bottom rows, which the loop above already covered.
    for (int y = std::max(vis.Top, top + 1); y < std::min(vis.Bottom, bottom); ++y) {
        if (left >= vis.Left) toggle(left, y);
        if (right > left && right < vis.Right) toggle(right, y);
    }
    Finish();
}

TColor TCanvas::Pixels(int X, int Y) {
    win::TDCTarget t;
    if (!Target(t)) return gfx::clNone;
    TPoint p = ToTarget(t, X, Y);
    // Points outside the clip, like a missing target, read as clNone.
    if (!t.Clip.Contains(p)) return gfx::clNone;
    return gfx::WinColor(t.Bitmap->Pixel(p.X, p.Y));
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
    win::TDCTarget t;
    if (!Target(t)) return;
    TPoint p = ToTarget(t, X, Y);
    if (!t.Clip.Contains(p)) return;
    t.Bitmap->SetPixel(p.X, p.Y, gfx::Color32(Value));
    Finish();
}

TRect TCanvas::ClipRect() {
    win::TDCTarget t;
    if (!Target(t)) return {};
    TRect b = t.Clip.Bounds();
    // An empty clip, like a missing target, gives an empty rectangle.
    if (b.IsEmpty()) return {};
    b.Offset(-t.Origin.X, -t.Origin.Y);
    return b;
}

gfx::TTextPaint TCanvas::TextPaint() const {
    gfx::TTextPaint p;
    p.Color = gfx::Color32(FFont->Color());
    // Text is drawn opaque with the brush colour behind it unless the brush is clear.
    p.Opaque = FBrush->Style() != TBrushStyle::bsClear;
    p.BkColor = gfx::Color32(FBrush->Color());
    return p;
}

void TCanvas::TextOut(int X, int Y, std::string_view Text) {
    // The font is resolved before checking the target, because the pen position below needs its
    // text width either way.
    const gfx::TResolvedFont& font = *FFont->Handle();
    win::TDCTarget t;
    if (Target(t)) {
        gfx::TTextTarget target(*t.Bitmap, t.Origin, t.Clip.Rects());
        gfx::TextOut(target, X, Y, font, Text, TextPaint());
        Finish();
    }
    // The pen moves to the end of the text even when nothing was drawn: at X = 10 with text 42
    // pixels wide it lands at 52.
    FPenPos = {win::ClampCoord(int64_t(X) + gfx::TextWidth(font, Text)), Y};
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, std::string_view Text) {
    win::TDCTarget t;
    if (!Target(t)) return;
    // The brush fills the whole rectangle first, then text is drawn transparently and clipped to
    // the rectangle as well as to the DC's clip.
    if (FBrush->Style() != TBrushStyle::bsClear) FillTarget(t, Rect, gfx::Color32(FBrush->Color()));
    win::TRegion clip = t.Clip;
    clip.Intersect(win::TRegion(ToTarget(t, Normalized(Rect))));
    gfx::TTextPaint paint = TextPaint();
    paint.Opaque = false; // the rectangle is the background
    gfx::TTextTarget target(*t.Bitmap, t.Origin, clip.Rects());
    gfx::TextOut(target, X, Y, *FFont->Handle(), Text, paint);
    Finish();
}

int TCanvas::TextRect(TRect& Rect, std::string_view Text, TTextFormat Format) {
    // Converts the format set to DT_ flags and goes through DrawText, so tfCalcRect only measures
    // and updates Rect.
    return DrawText(*this, Text, Rect, TextFormatFlags(Format));
}

TSize TCanvas::TextExtent(std::string_view Text) const {
    return gfx::TextExtent(*FFont->Handle(), Text);
}

int TCanvas::TextWidth(std::string_view Text) const {
    return gfx::TextWidth(*FFont->Handle(), Text);
}

int TCanvas::TextHeight(std::string_view /*Text*/) const {
    // Every string gives the font's line height, whatever its content.
    return FFont->Metrics().tmHeight;
}

bool TCanvas::GetTextMetrics(gfx::TTextMetric& Metric) const {
    Metric = FFont->Metrics();
    // Always succeeds, since the metrics come from the font object.
    return true;
}

std::vector<int> TCanvas::CharWidths(std::string_view Text) const {
    return gfx::CharWidths(*FFont->Handle(), Text);
}

void TCanvas::Draw(int X, int Y, const TGraphic* Graphic) {
    // A null or empty graphic is ignored; otherwise it is drawn at its own size with its top-left
    // at (X, Y).
    if (!Graphic || Graphic->Empty()) return;
    Graphic->Draw(*this, gfx::Bounds(X, Y, Graphic->Width(), Graphic->Height()));
}

void TCanvas::Draw(int X, int Y, const gfx::TBitmap32& Image) {
    Draw(X, Y, Image.BoundsRect(), Image);
}

void TCanvas::Draw(int X, int Y, const TRect& SourceRect, const gfx::TBitmap32& Image) {
    TRect from;
    // The source rectangle is cut to the image first; a source wholly off the image draws nothing.
    if (!gfx::IntersectRect(from, SourceRect, Image.BoundsRect())) return;
    win::TDCTarget t;
    if (!Target(t)) return;
    // The part of the source rectangle that lies on the image keeps its place.
    TPoint at = {win::ClampCoord(int64_t(X) + from.Left - SourceRect.Left),
                 win::ClampCoord(int64_t(Y) + from.Top - SourceRect.Top)};
    // Example: SourceRect (-5,0,10,10) on an 8x8 image gives from (0,0,8,8), placed at X+5 so the
    // pixels stay where the full source rectangle would have put them.
    TRect dst = ToTarget(t, gfx::Bounds(at.X, at.Y, from.Width(), from.Height()));
    for (const TRect& clip : t.Clip.Rects()) {
        TRect part;
        if (!gfx::IntersectRect(part, clip, dst)) continue;
        TRect src = part;
        // Shifts the visible target piece back to the matching area of the image.
        src.Offset(from.Left - dst.Left, from.Top - dst.Top);
        t.Bitmap->Draw(part.Left, part.Top, src, Image);
    }
    Finish();
}

void TCanvas::StretchDraw(const TRect& Rect, const TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    // The graphic decides how to fit itself into Rect.
    Graphic->Draw(*this, Rect);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect) {
    TRect d = Normalized(Dest);
    // Only Dest is put in order; an empty source rectangle copies nothing.
    if (d.IsEmpty() || SourceRect.IsEmpty()) return;
    win::TDCTarget st, dt;
    if (!Source.Target(st) || !Target(dt)) return;
    // A copy of the source part that lies on its image first: both canvases may share one
    // image. As in a block transfer, the source's clip does not limit what is read.
    TRect from = ToTarget(st, SourceRect), in;
    if (!gfx::IntersectRect(in, from, st.Bitmap->BoundsRect())) return;
    gfx::TBitmap32 part(in.Width(), in.Height());
    gfx::StretchCopy(part, part.BoundsRect(), *st.Bitmap, in);
    // from becomes relative to the copy, whose (0,0) is the image's in.Left/in.Top. Parts of it
    // beyond the copy map to pixels that StretchInto skips, leaving the destination unchanged
    // there.
    from.Offset(-in.Left, -in.Top);
    // Copied pixels replace the destination's, all four channels, stretched to Dest by nearest
    // pixel.
    StretchInto(dt, ToTarget(dt, d), part, from, [](TColor32& dst, TColor32 src) { dst = src; });
    Finish();
}

int DrawText(TCanvas& Canvas, std::string_view Text, TRect& Rect, unsigned Flags) {
    const gfx::TResolvedFont& font = *Canvas.Font()->Handle();
    // With DT_CALCRECT only the rectangle is measured and updated, and nothing is drawn.
    if (Flags & gfx::DT_CALCRECT) return gfx::CalcTextRect(font, Text, Rect, Flags);
    win::TDCTarget t;
    if (!Canvas.Target(t)) {
        // Nothing to draw on: the height is still the caller's answer.
        TRect r = Rect;
        return gfx::CalcTextRect(font, Text, r, Flags & ~gfx::DT_CALCRECT);
    }
    gfx::TTextTarget target(*t.Bitmap, t.Origin, t.Clip.Rects());
    // The canvas's text colours and brush decide the paint, and the drawn height is returned.
    int h = gfx::DrawText(target, font, Text, Rect, Flags, Canvas.TextPaint());
    Canvas.Finish();
    return h;
}

// --- TBitmap32Canvas ------------------------------------------------------------------------

TBitmap32Canvas::TBitmap32Canvas(gfx::TBitmap32& Image)
    : FImage(&Image), FDC(win::CreateBitmapDC(&Image)) {
    // The canvas draws through a DC it created over the given image. Its brush starts clear, so
    // fills draw nothing and text has no background until a style is set.
    SetHandle(FDC);
    Brush()->SetStyle(TBrushStyle::bsClear);
}

TBitmap32Canvas::~TBitmap32Canvas() {
    // Only the DC this canvas created is deleted; the image belongs to the caller.
    if (FDC) win::DeleteDC(FDC);
}

// --- TBitmap --------------------------------------------------------------------------------

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int AWidth, int AHeight) {
    SetSize(AWidth, AHeight);
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int AWidth, int AHeight) {
    // Negative sizes become zero. The overlapping top-left part of the old content is kept and the
    // new area is white; for example, 4x4 to 6x2 keeps the top two rows of four columns and fills
    // columns 4 and 5 with white.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == Width() && AHeight == Height()) return;
    gfx::TBitmap32 old;
    old.Assign(FImage);
    FImage.SetSize(AWidth, AHeight);
    FImage.Clear(gfx::clWhite32);
    int w = std::min(old.Width(), AWidth), h = std::min(old.Height(), AHeight);
    if (w > 0 && h > 0) gfx::StretchCopy(FImage, {0, 0, w, h}, old, {0, 0, w, h});
    Changed();
}

void TBitmap::MakeOpaque() {
    // Sets the top byte of every pixel to 0xFF, so all pixels become fully opaque.
    for (int y = 0; y < FImage.Height(); ++y) {
        gfx::TColor32* row = FImage.ScanLine(y);
        for (int x = 0; x < FImage.Width(); ++x)
            row[x] |= 0xFF000000u;
    }
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FPixelFormat) return;
    FPixelFormat = Value;
    // Only a switch to pf24bit changes pixels; other formats keep them as they are.
    if (Value == TPixelFormat::pf24bit) MakeOpaque();
    Changed();
}

TCanvas* TBitmap::Canvas() {
    if (!FCanvas) {
        // The canvas is created on first use; the TBitmap32Canvas constructor leaves its brush
        // clear, so the brush is made solid here.
        FCanvas = std::make_unique<TBitmap32Canvas>(FImage);
        // A bitmap's canvas has the platform's solid white brush.
        FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        // Drawing on the canvas fires the bitmap's own Changed.
        FCanvas->OnChange = [this](TObject*) { Changed(); };
    }
    return FCanvas.get();
}

gfx::TColor32* TBitmap::ScanLine(int Y) {
    // Rows outside the image throw std::out_of_range instead of returning a pointer.
    if (Y < 0 || Y >= Height()) throw std::out_of_range("Scan line index out of range");
    return FImage.ScanLine(Y);
}

const gfx::TColor32* TBitmap::ScanLine(int Y) const {
    if (Y < 0 || Y >= Height()) throw std::out_of_range("Scan line index out of range");
    return FImage.ScanLine(Y);
}

TColor TBitmap::TransparentColor() const {
    if (FTransparentColor != gfx::clDefault) return FTransparentColor;
    if (Empty()) return gfx::clDefault;
    // Without an explicit colour the bottom-left pixel gives the key; an empty bitmap gives
    // clDefault.
    return gfx::WinColor(FImage.Pixel(0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (Value == FTransparentColor) return;
    FTransparentColor = Value;
    Changed();
}

void TBitmap::Assign(const TPersistent* Source) {
    if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
        if (b == this) return;
        // Pixels, pixel format and transparency settings are copied, and Changed fires even when
        // they were equal.
        FImage.SetSize(b->Width(), b->Height());
        if (!b->Empty())
            gfx::StretchCopy(FImage, FImage.BoundsRect(), b->FImage, b->FImage.BoundsRect());
        FPixelFormat = b->FPixelFormat;
        FTransparent = b->FTransparent;
        FTransparentColor = b->FTransparentColor;
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::Assign(const gfx::TBitmap32& Source) {
    FImage.SetSize(Source.Width(), Source.Height());
    if (!Source.Empty()) gfx::StretchCopy(FImage, FImage.BoundsRect(), Source, Source.BoundsRect());
    // The pixel format is kept, so a pf24bit bitmap makes the copied pixels opaque.
    if (FPixelFormat == TPixelFormat::pf24bit) MakeOpaque();
    Changed();
}

void TBitmap::AssignTo(gfx::TBitmap32& Dest) const {
    // Dest is resized first; an empty bitmap returns before Dest.Changed.
    Dest.SetSize(Width(), Height());
    if (Empty()) return;
    gfx::StretchCopy(Dest, Dest.BoundsRect(), FImage, FImage.BoundsRect());
    // For pf24bit, the copy in Dest is made opaque while this bitmap's own pixels stay as they
    // are.
    if (FPixelFormat == TPixelFormat::pf24bit)
        for (int y = 0; y < Dest.Height(); ++y) {
            gfx::TColor32* row = Dest.ScanLine(y);
            for (int x = 0; x < Dest.Width(); ++x)
                row[x] |= 0xFF000000u;
        }
    Dest.Changed();
}

void TBitmap::AssignTo(TPersistent* Dest) const {
    TGraphic::AssignTo(Dest);
}

void TBitmap::Draw(TCanvas& ACanvas, const TRect& Rect) const {
    TRect r = Normalized(Rect);
    // The whole image is stretched into the rectangle put in order; an empty rectangle or image
    // draws nothing.
    if (r.IsEmpty() || Empty()) return;
    win::TDCTarget t;
    if (!ACanvas.Target(t)) return;
    const TRect to = ToTarget(t, r);
    // Opaque: all four channels are copied as a block transfer does, 24-bit pixels as opaque.
    // Transparent: pixels of the transparent colour leave the canvas alone.
    const TColor32 alpha = FPixelFormat == TPixelFormat::pf24bit ? 0xFF000000u : 0;
    if (!FTransparent) {
        StretchInto(t, to, FImage, FImage.BoundsRect(),
                    [alpha](TColor32& dst, TColor32 src) { dst = src | alpha; });
    } else {
        // Pixels are compared to the key as RGB colours, so the alpha byte never affects the
        // match.
        const TColor key = gfx::ColorToRGB(TransparentColor());
        StretchInto(t, to, FImage, FImage.BoundsRect(), [alpha, key](TColor32& dst, TColor32 src) {
            if (gfx::WinColor(src) != key) dst = src | alpha;
        });
    }
    ACanvas.Finish();
}

} // namespace vcl
