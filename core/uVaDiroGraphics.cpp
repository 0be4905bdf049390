#include "core/uVaDiroGraphics.h"

#include "platform/vcl/Streaming.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

namespace vadiro {

using gfx::TFloatPoint;
using gfx::TVectorPath;

// ---------------------------------------------------------------------------------------------
// Brushes and pens

void RegisterVaDiroGraphicsClasses() {
    static const bool done = [] {
        // Color and Visible declare no default: they are always written.
        vcl::RegisterClass<TKvBrush, vcl::TPersistent>("TKvBrush")
            .Color("Color", &TKvBrush::Color, &TKvBrush::SetColor)
            .Boolean("Visible", &TKvBrush::Visible, &TKvBrush::SetVisible);
        vcl::RegisterClass<TKvPen, TKvBrush>("TKvPen")
            .Integer("Width", &TKvPen::Width, &TKvPen::SetWidth)
            .Default(1)
            .Enumeration<TKvPenStyle>("Style", &TKvPen::Style, &TKvPen::SetStyle,
                                      {"psSolid", "psDot", "psDash"})
            .Default(TKvPenStyle::psSolid);
        return true;
    }();
    (void)done;
}

TKvBrush::TKvBrush() {
    RegisterVaDiroGraphicsClasses();
}
TKvBrush::~TKvBrush() = default;

void TKvBrush::Assign(const vcl::TPersistent* Source) {
    const auto* brush = dynamic_cast<const TKvBrush*>(Source);
    if (!brush) {
        vcl::TPersistent::Assign(Source);
        return;
    }
    SetColor(brush->Color());
    SetVisible(brush->Visible());
}

void TKvBrush::SetColor(gfx::TColor value) {
    if (value == FColor) return;
    FColor = value;
    DoChanged();
}

void TKvBrush::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    DoChanged();
}

void TKvBrush::DoChanged() {
    // A copy, so that a handler may replace OnChanged while it runs.
    if (vcl::TNotifyEvent handler = OnChanged) handler(this);
}

TKvPen::TKvPen() = default;
TKvPen::~TKvPen() = default;

void TKvPen::Assign(const vcl::TPersistent* Source) {
    TKvBrush::Assign(Source);
    if (const auto* pen = dynamic_cast<const TKvPen*>(Source)) {
        SetWidth(pen->Width());
        SetStyle(pen->Style());
    }
}

void TKvPen::SetWidth(int value) {
    if (value == FWidth) return;
    FWidth = value;
    DoChanged();
}

void TKvPen::SetStyle(TKvPenStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    DoChanged();
}

TKvStrokeBrush::TKvStrokeBrush() = default;
TKvStrokeBrush::~TKvStrokeBrush() = default;

void TKvStrokeBrush::SetFillColor(gfx::TColor32 value) {
    if (value == FFillColor) return;
    FFillColor = value;
    Changed();
}

void TKvStrokeBrush::SetFillMode(gfx::TFillRule value) {
    if (value == FFillMode) return;
    FFillMode = value;
    Changed();
}

void TKvStrokeBrush::SetStrokeWidth(float value) {
    if (value == FStrokeWidth) return;
    FStrokeWidth = value;
    Changed();
}

void TKvStrokeBrush::Changed() {
    if (auto handler = OnChanged) handler(this);
}

namespace {

// The closed figures of a figure set, or its unclosed one, as a path of their own.
TVectorPath SelectFigures(const TVectorPath& figureSet, bool closed) {
    TVectorPath result;
    for (const gfx::TPathFigure& f : figureSet.Figures()) {
        if (f.Closed != closed) continue;
        result.MoveTo(f.Points.front());
        for (size_t i = 1; i < f.Points.size(); ++i)
            result.LineTo(f.Points[i]);
        if (closed) result.ClosePath();
    }
    return result;
}

} // namespace

void TKvStrokeBrush::DrawFigureSet(gfx::TBitmap32& dest, const TVectorPath& figureSet) const {
    gfx::FillPath(dest, SelectFigures(figureSet, true), FFillColor, FFillMode);
}

// ---------------------------------------------------------------------------------------------
// Path data

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads path data as the renderer understands it and hands the geometry to a path, calling
// `endFigureSet` with each figure set as it ends.
class TPathReader {
public:
    // Curves are flattened finely only where they can show: within `area`. The whole text may
    // make at most `maxPoints` points; `pointCount` follows how many it has made so far.
    TPathReader(std::string_view text, const gfx::TFloatRect& area, size_t maxPoints,
                size_t& pointCount, std::function<void(const TVectorPath&)> endFigureSet)
        : FText(text), FEndFigureSet(std::move(endFigureSet)), FMaxPoints(maxPoints),
          FPointCount(pointCount) {
        FPath.SetFlattenArea(area);
        FPath.SetPointLimit(maxPoints);
        FPointCount = 0;
    }

    void Run();

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    char Cur() const { return FText[FPos]; }
    bool IsLast() const { return FPos + 1 == FText.size(); }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Cur()))
            ++FPos;
    }
    void SkipBlanksAndCommas() {
        while (!AtEnd() && (IsBlank(Cur()) || Cur() == ','))
            ++FPos;
    }
    // The character at the reading position as it is shown in a message: a whole UTF-8
    // sequence where one starts.
    std::string CharText() const;
    double Number();
    TFloatPoint Pair();
    // One character standing for a flag: "1" is true, anything else false.
    bool Flag();

    // A point read for the current command, made absolute.
    TFloatPoint Absolute(TFloatPoint p) const {
        return FRelative ? TFloatPoint{FCurrent.X + p.X, FCurrent.Y + p.Y} : p;
    }
    // Coordinates go to the path in single precision.
    static TFloatPoint Single(TFloatPoint p);
    void MoveTo(TFloatPoint p);
    void LineTo(TFloatPoint p);
    void CurveTo(TFloatPoint c1, TFloatPoint c2, TFloatPoint p);
    void ArcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, TFloatPoint p);
    void Perform(char command);
    // Draws the figure set read so far and starts a new one with what is left of the budget.
    void EndFigureSet();
    // Counts the points made; throws once the text has asked for more than the budget.
    void CheckBudget();

    std::string_view FText;
    std::function<void(const TVectorPath&)> FEndFigureSet;
    size_t FMaxPoints;
    size_t& FPointCount;
    size_t FPointsDrawn = 0; // in the figure sets ended so far
    size_t FPos = 0;
    TVectorPath FPath;
    TFloatPoint FCurrent;
    bool FRelative = false;
    // The control point a smooth curve reflects, when the command before was of its kind.
    std::optional<TFloatPoint> FCubicControl;
    std::optional<TFloatPoint> FQuadControl;
};

std::string TPathReader::CharText() const {
    const auto lead = static_cast<unsigned char>(Cur());
    size_t n = 1;
    if (lead >= 0xC0) {
        const size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        while (n < want && FPos + n < FText.size() &&
               (static_cast<unsigned char>(FText[FPos + n]) & 0xC0) == 0x80)
            ++n;
    }
    return std::string(FText.substr(FPos, n));
}

double TPathReader::Number() {
    if (AtEnd()) throw EKvPathError("No Data");
    const size_t start = FPos;
    if (Cur() == '+' || Cur() == '-') ++FPos;
    while (!AtEnd() && IsDigit(Cur()))
        ++FPos;
    if (!AtEnd() && Cur() == '.' && !IsLast()) {
        ++FPos;
        while (!AtEnd() && IsDigit(Cur()))
            ++FPos;
    }
    if (!AtEnd() && (Cur() == 'E' || Cur() == 'e') && !IsLast()) {
        ++FPos;
        if (!AtEnd() && (Cur() == '+' || Cur() == '-') && !IsLast()) ++FPos;
        while (!AtEnd() && IsDigit(Cur()))
            ++FPos;
    }
    const std::string_view text = FText.substr(start, FPos - start);
    // from_chars reads with a point whatever the locale, but takes no "+".
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

TFloatPoint TPathReader::Pair() {
    const double x = Number();
    SkipBlanksAndCommas();
    const double y = Number();
    SkipBlanks();
    return {x, y};
}

bool TPathReader::Flag() {
    // The flags are single characters; the text may end before them.
    if (AtEnd()) throw EKvPathError("No Data");
    return FText[FPos++] == '1';
}

TFloatPoint TPathReader::Single(TFloatPoint p) {
    // Pulled into the path's range first: a double beyond the float range has no float value.
    auto single = [](double v) {
        v = std::clamp(v, -TVectorPath::kMaxCoord, TVectorPath::kMaxCoord);
        return double(float(v));
    };
    return {single(p.X), single(p.Y)};
}

void TPathReader::MoveTo(TFloatPoint p) {
    FPath.MoveTo(Single(p));
    FCurrent = FPath.CurrentPoint();
}

void TPathReader::LineTo(TFloatPoint p) {
    FPath.LineTo(Single(p));
    FCurrent = FPath.CurrentPoint();
}

void TPathReader::CurveTo(TFloatPoint c1, TFloatPoint c2, TFloatPoint p) {
    FPath.CurveTo(Single(c1), Single(c2), Single(p));
    FCurrent = FPath.CurrentPoint();
}

// An elliptical arc from the current point to p, drawn as cubic curves of at most a quarter
// turn each, by the usual rules of the notation: radii that are too small grow until the arc
// fits, a zero radius gives a straight line, and an arc ending where it starts is left out.
void TPathReader::ArcTo(double rx, double ry, double rotation, bool largeArc, bool sweep,
                        TFloatPoint p) {
    p = Single(p);
    const TFloatPoint p0 = FCurrent;
    if (p0 == p) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        LineTo(p);
        return;
    }
    const double phi = std::fmod(rotation, 360.0) * std::numbers::pi / 180;
    const double cs = std::cos(phi), sn = std::sin(phi);
    const double hx = (p0.X - p.X) / 2, hy = (p0.Y - p.Y) / 2;
    const double x1 = cs * hx + sn * hy, y1 = -sn * hx + cs * hy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    const double cx = cs * cxp - sn * cyp + (p0.X + p.X) / 2;
    const double cy = sn * cxp + cs * cyp + (p0.Y + p.Y) / 2;
    const double theta1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
    double delta = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx) - theta1;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(delta) || !std::isfinite(rx) ||
        !std::isfinite(ry)) {
        // Radii too large to compute with: the arc cannot be told from its chord.
        LineTo(p);
        return;
    }
    const int parts = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / parts;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return TFloatPoint{cx + cs * ex - sn * ey, cy + sn * ex + cs * ey};
    };
    auto tangent = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return TFloatPoint{cs * ex - sn * ey, sn * ex + cs * ey};
    };
    double t = theta1;
    for (int i = 0; i < parts; ++i) {
        const double t2 = t + step;
        const TFloatPoint a = point(t), b = i + 1 == parts ? p : point(t2);
        const TFloatPoint da = tangent(t), db = tangent(t2);
        CurveTo({a.X + k * da.X, a.Y + k * da.Y}, {b.X - k * db.X, b.Y - k * db.Y}, b);
        t = t2;
    }
}

void TPathReader::Perform(char command) {
    std::optional<TFloatPoint> cubic, quad; // what the next smooth curve may reflect
    switch (command) {
    case 'M': {
        const TFloatPoint p = Absolute(Pair());
        EndFigureSet();
        MoveTo(p);
        break;
    }
    case 'L':
        LineTo(Absolute(Pair()));
        break;
    case 'H': {
        const double x = Number();
        SkipBlanks();
        LineTo({FRelative ? FCurrent.X + x : x, FCurrent.Y});
        break;
    }
    case 'V': {
        const double y = Number();
        SkipBlanks();
        LineTo({FCurrent.X, FRelative ? FCurrent.Y + y : y});
        break;
    }
    case 'C': {
        const TFloatPoint c1 = Absolute(Pair());
        const TFloatPoint c2 = Absolute(Pair());
        const TFloatPoint p = Absolute(Pair());
        CurveTo(c1, c2, p);
        cubic = Single(c2);
        break;
    }
    case 'S': {
        const TFloatPoint c2 = Absolute(Pair());
        const TFloatPoint p = Absolute(Pair());
        const TFloatPoint c1 = FCubicControl ? TFloatPoint{2 * FCurrent.X - FCubicControl->X,
                                                           2 * FCurrent.Y - FCubicControl->Y}
                                             : FCurrent;
        CurveTo(c1, c2, p);
        cubic = Single(c2);
        break;
    }
    case 'Q':
    case 'T': {
        TFloatPoint q;
        if (command == 'Q') {
            q = Single(Absolute(Pair()));
        } else {
            q = FQuadControl ? TFloatPoint{2 * FCurrent.X - FQuadControl->X,
                                           2 * FCurrent.Y - FQuadControl->Y}
                             : FCurrent;
        }
        const TFloatPoint p = Single(Absolute(Pair()));
        const TFloatPoint p0 = FCurrent;
        // The quadratic curve as the cubic one it equals.
        CurveTo({p0.X + 2.0 / 3 * (q.X - p0.X), p0.Y + 2.0 / 3 * (q.Y - p0.Y)},
                {p.X + 2.0 / 3 * (q.X - p.X), p.Y + 2.0 / 3 * (q.Y - p.Y)}, p);
        quad = q;
        break;
    }
    case 'A': {
        const TFloatPoint radii = Pair();
        const double rotation = Number();
        SkipBlanks();
        const bool largeArc = Flag();
        SkipBlanks();
        const bool sweep = Flag();
        SkipBlanks();
        const TFloatPoint p = Absolute(Pair());
        ArcTo(radii.X, radii.Y, rotation, largeArc, sweep, p);
        break;
    }
    case 'Z':
        FPath.ClosePath();
        FCurrent = FPath.CurrentPoint();
        break;
    }
    FCubicControl = cubic;
    FQuadControl = quad;
}

void TPathReader::EndFigureSet() {
    FEndFigureSet(FPath);
    FPointsDrawn += FPath.PointCount();
    FPath.Clear();
    FPath.SetPointLimit(FMaxPoints - FPointsDrawn);
}

void TPathReader::CheckBudget() {
    FPointCount = FPointsDrawn + FPath.PointCount();
    if (FPath.Overflowed())
        throw EKvPathError("Path too complex (more than " + std::to_string(FMaxPoints) +
                           " points)");
}

void TPathReader::Run() {
    SkipBlanks();
    if (AtEnd()) return;
    if (Cur() != 'M' && Cur() != 'm')
        throw EKvPathError("Unknown first command (" + CharText() + ")");
    FRelative = Cur() == 'm';
    ++FPos;
    SkipBlanks();
    // The first move is absolute whatever its case: there is no point before it.
    MoveTo(Pair());
    CheckBudget();
    char command = 'L';
    while (!AtEnd()) {
        const char c = Cur();
        if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
            // Another set of operands for the current command. A close takes none, so numbers
            // after it would repeat it for ever without reading anything.
            if (command == 'Z') throw EKvPathError("Unknown command (" + CharText() + ")");
        } else {
            if (std::string_view("MLHVCSQTAZmlhvcsqtaz").find(c) == std::string_view::npos)
                throw EKvPathError("Unknown command (" + CharText() + ")");
            FRelative = c >= 'a';
            command = FRelative ? char(c - 'a' + 'A') : c;
            ++FPos;
            SkipBlanks();
        }
        Perform(command);
        CheckBudget();
        if (command == 'M') command = 'L';
    }
    FEndFigureSet(FPath);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The renderer

TKvSVGPathRenderer::TKvSVGPathRenderer(gfx::TBitmap32& bitmap32) : FBitmap32(bitmap32) {}

TKvSVGPathRenderer::~TKvSVGPathRenderer() = default;

void TKvSVGPathRenderer::SetPath(const std::string& value) {
    if (value == FPath) return;
    FPath = value;
    Refresh();
}

void TKvSVGPathRenderer::Refresh() {
    FFill.reset();
    FStroke.reset();
    if (FColors.Contains(TKvSVGPathColor::pcFill))
        FFill = TFillSettings{gfx::SetAlpha(gfx::Color32(FFillColor), FAlpha)};
    if (FColors.Contains(TKvSVGPathColor::pcStroke)) {
        gfx::TStrokeStyle style;
        style.Width = FStrokeWidth;
        style.Join = gfx::TJoinStyle::jsMiter;
        style.End = gfx::TEndStyle::esButt;
        style.MiterLimit = 4;
        FStroke = TStrokeSettings{gfx::SetAlpha(gfx::Color32(FStrokeColor), 255), style};
    }
    RenderPath(FPath);
}

void TKvSVGPathRenderer::EndFigureSet(const TVectorPath& figureSet) {
    if (figureSet.Empty()) return;
    // Closed figures are drawn together and the unclosed last one on its own, by each brush
    // in turn: the fill, then the stroke.
    const TVectorPath closed = SelectFigures(figureSet, true);
    const TVectorPath open = SelectFigures(figureSet, false);
    if (FFill) {
        gfx::FillPath(FBitmap32, closed, FFill->Color, gfx::TFillRule::frEvenOdd);
        gfx::FillPath(FBitmap32, open, FFill->Color, gfx::TFillRule::frEvenOdd);
    }
    if (FStroke) {
        gfx::StrokePath(FBitmap32, closed, FStroke->Color, FStroke->Style);
        gfx::StrokePath(FBitmap32, open, FStroke->Color, FStroke->Style);
    }
}

void TKvSVGPathRenderer::RenderPath(std::string_view path) {
    // One change notification for the whole path, even when reading stops at a fault.
    struct TUpdate {
        gfx::TBitmap32& B;
        explicit TUpdate(gfx::TBitmap32& b) : B(b) { B.BeginUpdate(); }
        ~TUpdate() { B.EndUpdate(); }
    } update(FBitmap32);
    // Curves are flattened finely only where they can touch the bitmap, the reach of the
    // stroke's mitred joins (twice the width at miter limit 4; strokes are drawn at most 8192
    // wide) and of antialiasing included.
    const double reach = (FStroke ? 2 * std::clamp(FStroke->Style.Width, 0.0, 8192.0) : 0) + 8;
    const gfx::TFloatRect area{-reach, -reach, FBitmap32.Width() + reach,
                               FBitmap32.Height() + reach};
    TPathReader(path, area, kMaxPathPoints, FPointCount, [this](const TVectorPath& set) {
        EndFigureSet(set);
    }).Run();
}

} // namespace vadiro
