// Antialiased vector drawing on skin images: the fill and outline settings that components
// publish (TKvBrush, TKvPen), a brush for applications (TKvStrokeBrush), and the renderer of
// SVG path data (TKvSVGPathRenderer).
#pragma once

#include "platform/gfx/Bitmap32.h"
#include "platform/gfx/Color32.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vadiro {

// How an outline is drawn: solid, dotted or dashed. The lengths of dots and dashes belong to
// the control that draws them (gfx::TStrokeStyle::Dashes).
enum class TKvPenStyle { psSolid, psDot, psDash };

// What a path renderer draws: the fill, the stroke.
enum class TKvSVGPathColor { pcFill, pcStroke };

// Which of fill and stroke a path renderer draws.
using TKvSVGPathColors = vcl::TSet<TKvSVGPathColor>;

// Registers TKvBrush and TKvPen with their published properties for streaming (once).
void RegisterVaDiroGraphicsClasses();

// Fill settings: a colour and whether the fill is drawn at all. Every setter that changes a
// value announces it through OnChanged.
class TKvBrush : public vcl::TPersistent {
public:
    TKvBrush();
    ~TKvBrush() override;
    TKvBrush(const TKvBrush&) = delete;
    TKvBrush& operator=(const TKvBrush&) = delete;

    // Copies Color and Visible from another brush through the setters, so each value that
    // changes is announced; a pen copies Width and Style too from another pen. Other sources
    // raise vcl::EConvertError.
    void Assign(const vcl::TPersistent* Source) override;

    gfx::TColor Color() const { return FColor; }
    void SetColor(gfx::TColor value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);

    // Assigning the handler only stores it.
    vcl::TNotifyEvent OnChanged;

protected:
    // Raises OnChanged when a handler is assigned.
    virtual void DoChanged();

private:
    gfx::TColor FColor = 9134950; // $008B6366
    bool FVisible = true;
};

// Outline settings: a brush's colour and visibility with a width in pixels and a style.
class TKvPen : public TKvBrush {
public:
    TKvPen();
    ~TKvPen() override;

    void Assign(const vcl::TPersistent* Source) override;

    int Width() const { return FWidth; }
    void SetWidth(int value);
    TKvPenStyle Style() const { return FStyle; }
    void SetStyle(TKvPenStyle value);

private:
    int FWidth = 1;
    TKvPenStyle FStyle = TKvPenStyle::psSolid;
};

// A solid brush that carries a stroke width for the application's own use. Drawn, it fills the
// closed figures of a figure set in its colour and leaves out the unclosed one; StrokeWidth
// takes no part in drawing. The library itself does not use it.
class TKvStrokeBrush {
public:
    TKvStrokeBrush();
    virtual ~TKvStrokeBrush();
    TKvStrokeBrush(const TKvStrokeBrush&) = delete;
    TKvStrokeBrush& operator=(const TKvStrokeBrush&) = delete;

    gfx::TColor32 FillColor() const { return FFillColor; }
    void SetFillColor(gfx::TColor32 value);
    gfx::TFillRule FillMode() const { return FFillMode; }
    void SetFillMode(gfx::TFillRule value);
    float StrokeWidth() const { return FStrokeWidth; }
    void SetStrokeWidth(float value);

    // Fills the closed figures of `figureSet` onto dest; an unclosed figure is left out.
    virtual void DrawFigureSet(gfx::TBitmap32& dest, const gfx::TVectorPath& figureSet) const;

    // Raised after a setter changed a value.
    std::function<void(TKvStrokeBrush* sender)> OnChanged;

protected:
    void Changed();

private:
    gfx::TColor32 FFillColor = gfx::clWhite32;
    gfx::TFillRule FFillMode = gfx::TFillRule::frEvenOdd;
    float FStrokeWidth = 1.0f;
};

// Path data the renderer cannot read: a missing first move, an unknown command character, the
// text ending where a number is needed, or a path of more points than the renderer draws
// (TKvSVGPathRenderer::kMaxPathPoints). The message names the fault.
class EKvPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number that cannot be converted: "'<text>' is not a valid floating point value".
using vcl::EConvertError;

// Draws SVG path data onto an image, antialiased: every figure set (the figures from one move
// command to the next) on its own, filled by the even-odd rule in FillColor at opacity Alpha,
// then stroked opaque in StrokeColor with mitred joins (miter limit 4) and flat ends, both
// composited over the image (gfx::FillCoverage). Setting Path draws; the
// other setters only store.
//
// Path data: commands M L H V C S Q T A Z, upper case for absolute and lower case for relative
// coordinates, numbers separated by blanks, a comma allowed only between the two numbers of a
// point. A number after a command repeats it, after a move as a line; after a close it is an
// error. Arcs are drawn as elliptical arcs.
//
// Curves are flattened into lines a tenth of a pixel from the curve where they can show on the
// image, and into their chords where they cannot. One path makes at most kMaxPathPoints
// points, in all its figure sets together: a path that needs more raises EKvPathError
// "Path too complex (more than N points)". What drawing costs grows with the points, and faster
// than them when many lines cross, so the budget keeps a hostile path from painting for
// minutes or taking gigabytes; a shape's outline needs far fewer.
class TKvSVGPathRenderer : public vcl::TPersistent {
public:
    // The most points one path may be flattened into.
    static constexpr size_t kMaxPathPoints = 4096;

    // A renderer drawing onto `bitmap32`, which must outlive it.
    explicit TKvSVGPathRenderer(gfx::TBitmap32& bitmap32);
    ~TKvSVGPathRenderer() override;
    TKvSVGPathRenderer(const TKvSVGPathRenderer&) = delete;
    TKvSVGPathRenderer& operator=(const TKvSVGPathRenderer&) = delete;

    gfx::TColor FillColor() const { return FFillColor; }
    void SetFillColor(gfx::TColor value) { FFillColor = value; }
    // Stroke width in pixels; 0 or less draws no stroke.
    int StrokeWidth() const { return FStrokeWidth; }
    void SetStrokeWidth(int value) { FStrokeWidth = value; }
    gfx::TColor StrokeColor() const { return FStrokeColor; }
    void SetStrokeColor(gfx::TColor value) { FStrokeColor = value; }
    // Opacity of the fill; the stroke is always opaque.
    uint8_t Alpha() const { return FAlpha; }
    void SetAlpha(uint8_t value) { FAlpha = value; }
    const std::string& Path() const { return FPath; }
    // Stores a text that differs from the stored one and draws it (Refresh); the same text
    // again draws nothing. Errors of Refresh propagate, the new text stays stored.
    void SetPath(const std::string& value);
    TKvSVGPathColors Colors() const { return FColors; }
    void SetColors(TKvSVGPathColors value) { FColors = value; }

    // Takes the fill and stroke from the current settings (replacing those of an earlier
    // Refresh) and draws Path.
    void Refresh();

    // Reads `path` and draws each figure set as it ends, with the fill and stroke of the last
    // Refresh (none before the first). Throws EKvPathError or EConvertError on bad data; the
    // figure sets ended before the fault stay drawn, the one being read is not.
    virtual void RenderPath(std::string_view path);

    // The points the last RenderPath made: those of the figure sets it drew and of the one it
    // was reading when it stopped; never more than kMaxPathPoints.
    size_t PointCount() const { return FPointCount; }

private:
    struct TFillSettings {
        gfx::TColor32 Color;
    };
    struct TStrokeSettings {
        gfx::TColor32 Color;
        gfx::TStrokeStyle Style;
    };

    void EndFigureSet(const gfx::TVectorPath& figureSet);

    gfx::TBitmap32& FBitmap32;
    std::optional<TFillSettings> FFill;
    std::optional<TStrokeSettings> FStroke;
    gfx::TColor FFillColor = gfx::clWhite;
    int FStrokeWidth = 1;
    gfx::TColor FStrokeColor = gfx::clBlue;
    uint8_t FAlpha = 255;
    std::string FPath;
    TKvSVGPathColors FColors{TKvSVGPathColor::pcFill, TKvSVGPathColor::pcStroke};
    size_t FPointCount = 0;
};

} // namespace vadiro
