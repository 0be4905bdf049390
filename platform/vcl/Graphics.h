// Fonts, pens, brushes, the canvas that draws through a device context (a window's or a
// bitmap's), graphics and the platform bitmap. Drawing reaches the pixels through the window
// system's DC target (origin and clip) and tells it of every change; text goes through the
// graphics layer's text engine with the canvas font. GUI thread only.
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/Color32.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Text.h"
#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

using gfx::TColor;
using gfx::TPoint;
using gfx::TRect;
using gfx::TSize;

// Registers TFont, TPen and TBrush with their published properties for component streaming.
// Runs once; constructing any of them runs it.
void RegisterGraphicsClasses();

// Base of fonts, pens and brushes: a persistent value that announces its changes.
class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    // Fires OnChange.
    virtual void Changed();
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
using gfx::TFontQuality;
using TFontCharset = uint8_t;

// A font: the platform's description plus a colour. Height is in pixels (negative: the
// character height, the usual form; positive: the cell height); Size is in points at
// PixelsPerInch. Setters fire OnChange when the value changes. The resolved face (Handle) is
// cached and resolved again only after a change.
class TFont : public TGraphicsObject {
public:
    TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const std::string& Name() const { return FDesc.Name; }
    void SetName(const std::string& Value);
    // Points: -MulDiv(Height, 72, PixelsPerInch).
    int Size() const { return FDesc.Size(); }
    // Height := -MulDiv(Value, PixelsPerInch, 72).
    void SetSize(int Value);
    int Height() const { return FDesc.Height; }
    void SetHeight(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles Style() const;
    void SetStyle(TFontStyles Value);
    TFontCharset Charset() const { return FDesc.Charset; }
    void SetCharset(TFontCharset Value);
    TFontQuality Quality() const { return FDesc.Quality; }
    void SetQuality(TFontQuality Value);
    // The resolution between Size and Height. Changing it keeps Height (the pixels drawn), so
    // Size reads differently afterwards; no OnChange.
    int PixelsPerInch() const { return FDesc.PixelsPerInch; }
    void SetPixelsPerInch(int Value);

    // The description the text engine resolves (without the colour).
    const gfx::TFontDesc& Desc() const { return FDesc; }
    // The resolved face, resolved on first use after a change.
    const gfx::TFontRef& Handle() const;
    // The text metrics of the resolved face.
    const gfx::TTextMetric& Metrics() const { return Handle()->Metrics(); }

    // Copies another font (all attributes and colour); one OnChange when anything changed.
    void Assign(const TPersistent* Source) override;

private:
    void SetDesc(const gfx::TFontDesc& Value);

    gfx::TFontDesc FDesc;
    TColor FColor = gfx::clWindowText;
    mutable gfx::TFontRef FHandle;
};

// Pen styles in the platform's order. The dashed styles apply to one-pixel pens; wider pens
// draw solid, as on the platform. psInsideFrame draws as psSolid.
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// The pen lines and outlines are drawn with.
class TPen : public TGraphicsObject {
public:
    TPen();
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Pixels; values below 1 count as 1.
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);

    void Assign(const TPersistent* Source) override;

private:
    TColor FColor = gfx::clBlack;
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
};

// Brush styles in the platform's order; only solid and clear are drawn.
enum class TBrushStyle { bsSolid, bsClear };

// The brush areas and text backgrounds are filled with.
class TBrush : public TGraphicsObject {
public:
    TBrush();
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;

    TColor Color() const { return FColor; }
    // Setting a colour on a clear brush makes it solid, as on the platform.
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);

    void Assign(const TPersistent* Source) override;

private:
    TColor FColor = gfx::clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

// The DrawText flags as a set, for TCanvas::TextRect.
enum class TTextFormats {
    tfBottom,
    tfCalcRect,
    tfCenter,
    tfEditControl,
    tfEndEllipsis,
    tfPathEllipsis,
    tfExpandTabs,
    tfLeft,
    tfNoClip,
    tfNoPrefix,
    tfRight,
    tfSingleLine,
    tfTop,
    tfVerticalCenter,
    tfWordBreak,
    tfWordEllipsis,
};
using TTextFormat = TSet<TTextFormats>;
// The DT_* flags of a text format.
unsigned TextFormatFlags(TTextFormat Format);

class TCanvas;

// Something that can draw itself onto a canvas: the platform bitmap, and later image formats.
class TGraphic : public TPersistent {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void SetHeight(int Value) = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }
    // Drawn with the transparent colour's pixels left out.
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);

    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    // Draws the graphic into Rect of the canvas, stretched to its size.
    virtual void Draw(TCanvas& ACanvas, const TRect& Rect) const = 0;
    virtual void Changed();

    bool FTransparent = false;
};

// A canvas: pen, brush and font, and the drawing operations, through a device context. It does
// not own the DC it is given (SetHandle); descendants may make one on demand (CreateHandle).
// Without a DC drawing does nothing and measuring still works. Coordinates are the DC's.
class TCanvas : public TPersistent {
public:
    TCanvas();
    explicit TCanvas(win::HDC DC);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The DC, made by CreateHandle when there is none, with the canvas's font, text colour and
    // background (from the brush) selected into it, so that the DC's own text functions draw
    // as the canvas does.
    win::HDC Handle();
    void SetHandle(win::HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() const { return FFont.get(); }
    TPen* Pen() const { return FPen.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    // Copy into the canvas's own font, pen and brush.
    void SetFont(const TFont* Value) { FFont->Assign(Value); }
    void SetPen(const TPen* Value) { FPen->Assign(Value); }
    void SetBrush(const TBrush* Value) { FBrush->Assign(Value); }

    // Fills Rect with the brush; nothing with a clear brush.
    void FillRect(const TRect& Rect);
    // A one-pixel frame around the inside of Rect in the brush colour; nothing with a clear
    // brush.
    void FrameRect(const TRect& Rect);
    // Outline with the pen on the pixels (X1..X2-1, Y1..Y2-1), inside filled with the brush.
    // With a clear pen the filled area is one pixel smaller to the right and bottom, as on the
    // platform.
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    // Inverts every other pixel of the one-pixel frame of Rect; drawing it again restores it.
    void DrawFocusRect(const TRect& Rect);

    void MoveTo(int X, int Y) { FPenPos = {X, Y}; }
    // A line with the pen from PenPos to (X, Y), the end pixel excluded; PenPos moves there.
    void LineTo(int X, int Y);
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint Value) { FPenPos = Value; }

    // The pixel's colour ($00BBGGRR), or clNone outside the clip or without a DC.
    TColor Pixels(int X, int Y);
    void SetPixels(int X, int Y, TColor Value);
    // The clip's bounding box in canvas coordinates; empty without a DC.
    TRect ClipRect();

    // One line of text with its cell's top-left at (X, Y) in the font colour, over the brush
    // colour unless the brush is clear. PenPos moves to the end of the text.
    void TextOut(int X, int Y, std::string_view Text);
    // TextOut clipped to Rect; a solid brush first fills all of Rect.
    void TextRect(const TRect& Rect, int X, int Y, std::string_view Text);
    // DrawText with the flags of Format (see gfx::DrawText); with tfCalcRect only measures into
    // Rect. Returns the height of the text.
    int TextRect(TRect& Rect, std::string_view Text, TTextFormat Format);
    TSize TextExtent(std::string_view Text) const;
    int TextWidth(std::string_view Text) const;
    // The cell height of the font (tmHeight), whatever the text.
    int TextHeight(std::string_view Text) const;
    bool GetTextMetrics(gfx::TTextMetric& Metric) const;
    // The advance of every character (code point) of one line; they add up to TextWidth.
    std::vector<int> CharWidths(std::string_view Text) const;

    // The graphic at its own size with its top-left at (X, Y).
    void Draw(int X, int Y, const TGraphic* Graphic);
    // A 32-bit image, combined by its own draw mode, combine mode and master alpha.
    void Draw(int X, int Y, const gfx::TBitmap32& Image);
    // The SourceRect part of a 32-bit image with its top-left at (X, Y), drawn as above.
    void Draw(int X, int Y, const TRect& SourceRect, const gfx::TBitmap32& Image);
    void StretchDraw(const TRect& Rect, const TGraphic* Graphic);
    // Copies Source's SourceRect into Dest, stretched (nearest pixel) when the sizes differ;
    // all four channels are copied.
    void CopyRect(const TRect& Dest, TCanvas& Source, const TRect& SourceRect);

    // Lock count, for code that marks a canvas busy while it draws in steps.
    void Lock() { ++FLockCount; }
    void Unlock() {
        if (FLockCount > 0) --FLockCount;
    }
    int LockCount() const { return FLockCount; }

    // The colour text is painted with, over the brush colour unless the brush is clear.
    gfx::TTextPaint TextPaint() const;

    // Fired after every drawing operation.
    TNotifyEvent OnChange;

protected:
    // Called when a DC is needed and there is none; the base makes none.
    virtual void CreateHandle() {}
    virtual void Changed();

private:
    friend class TBitmap;
    friend int DrawText(TCanvas&, std::string_view, TRect&, unsigned);
    bool Target(win::TDCTarget& T);
    void Finish();
    void FillTarget(win::TDCTarget& T, const TRect& Rect, gfx::TColor32 Color);
    void Line(win::TDCTarget& T, TPoint From, TPoint To, int& Phase);

    // Puts the font, the text colour and the brush's background into the DC.
    void SelectTextState();

    win::HDC FHandle = nullptr;
    win::HFONT FSelectedFont = nullptr; // made from FSelectedDesc, owned
    gfx::TFontDesc FSelectedDesc;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TPoint FPenPos;
    int FLockCount = 0;
};

// The platform's DrawText on a canvas: its font, its brush (a clear brush draws no background),
// its DC's origin and clip. Returns the height of the text; with DT_CALCRECT only measures.
int DrawText(TCanvas& Canvas, std::string_view Text, TRect& Rect, unsigned Flags);

// A canvas over a 32-bit image, through a bitmap DC of its own. Its brush starts clear, so text
// drawn on a transparent image becomes text with alpha, not text on a box; setting a brush
// colour makes the brush solid. The image must outlive the canvas.
class TBitmap32Canvas : public TCanvas {
public:
    explicit TBitmap32Canvas(gfx::TBitmap32& Image);
    ~TBitmap32Canvas() override;

    gfx::TBitmap32& Image() const { return *FImage; }

private:
    gfx::TBitmap32* FImage;
    win::HDC FDC = nullptr;
};

// Pixel formats of the platform bitmap.
enum class TPixelFormat { pf24bit, pf32bit };

// The platform bitmap, backed by a 32-bit image: 24-bit and empty when made, new pixels opaque
// white. A 24-bit bitmap has no alpha: every pixel reads opaque (Pixels, Draw, assigning it to a
// 32-bit image). Its canvas has the platform's solid white brush.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int AWidth, int AHeight);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const override { return FImage.Width(); }
    int Height() const override { return FImage.Height(); }
    void SetWidth(int Value) override { SetSize(Value, Height()); }
    void SetHeight(int Value) override { SetSize(Width(), Value); }
    // Keeps the pixels the old and the new size share; new pixels are opaque white.
    void SetSize(int AWidth, int AHeight);

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Going to 24 bits makes every pixel opaque; going to 32 bits keeps the pixels.
    void SetPixelFormat(TPixelFormat Value);

    // The canvas drawing on the bitmap (made on first use, owned).
    TCanvas* Canvas();
    // Row Y as 32-bit pixels ($AARRGGBB) whatever the pixel format; a 24-bit bitmap ignores
    // the alpha bytes. std::out_of_range for a row outside the bitmap.
    gfx::TColor32* ScanLine(int Y);
    const gfx::TColor32* ScanLine(int Y) const;

    // The colour left out when Transparent; by default (clDefault) the bottom-left pixel's.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);

    // From another TBitmap (size, format, pixels, transparency).
    void Assign(const TPersistent* Source) override;
    // From a 32-bit image: size and pixels (alpha dropped when 24-bit).
    void Assign(const gfx::TBitmap32& Source);
    // Into a 32-bit image: size and pixels, alpha 255 when 24-bit.
    void AssignTo(gfx::TBitmap32& Dest) const;

protected:
    void Draw(TCanvas& ACanvas, const TRect& Rect) const override;
    void AssignTo(TPersistent* Dest) const override;

private:
    void MakeOpaque();

    gfx::TBitmap32 FImage;
    TPixelFormat FPixelFormat = TPixelFormat::pf24bit;
    TColor FTransparentColor = gfx::clDefault;
    std::unique_ptr<TBitmap32Canvas> FCanvas;
};

} // namespace vcl
