#include "core/uKvComm.h"

#include "platform/gfx/Coverage.h"
#include "platform/gfx/Transform.h"

#include "controls/uVaDiroCtrls.h"
#include "core/uGR32_Png.h"
#include "core/uVaDiroIntf.h"
#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroHelper.h"
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vadiro {

gfx::TColor WebColorToTColor(int32_t webcolor) {
    const uint32_t v = uint32_t(webcolor);
    if ((v >> 24) == 0) return gfx::TColor(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
    return gfx::TColor(((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24));
}

void TColor2RGB(gfx::TColor Color, uint8_t& R, uint8_t& G, uint8_t& B) {
    const uint32_t v = uint32_t(Color);
    R = uint8_t(v);
    G = uint8_t(v >> 8);
    B = uint8_t(v >> 16);
}

namespace {

// One pass of the box blur over a line of n pixels, step apart: each colour channel becomes the
// average of the window of 2 * radius + 1 pixels around it, the first and last pixel standing in
// beyond the ends; alpha stays. The window slides: each step adds the pixel entering it and drops
// the one leaving, so a pass costs the same for any radius. Sums are 64-bit, as a radius may be
// INT_MAX; positions beyond the line are clamped to its ends in 64 bits too.
void BlurLine(gfx::TColor32* first, int n, std::ptrdiff_t step, int radius,
              std::vector<gfx::TColor32>& scratch) {
    scratch.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        scratch[size_t(i)] = first[i * step];
    const int64_t r = radius, d = 2 * r + 1, last = n - 1;
    auto channel = [](gfx::TColor32 c, int k) { return int64_t((c >> (8 * k)) & 0xFF); };
    auto at = [&](int64_t i) { return scratch[size_t(std::clamp<int64_t>(i, 0, last))]; };
    // The window of pixel 0: the first pixel itself and r times standing in on the left, the
    // next pixels up to r of them, and the last pixel for whatever lies beyond the end.
    const int64_t inside = std::min(r, last);
    int64_t sum[3];
    for (int c = 0; c < 3; ++c) {
        sum[c] = (r + 1) * channel(scratch.front(), c) + (r - inside) * channel(scratch.back(), c);
        for (int64_t i = 1; i <= inside; ++i)
            sum[c] += channel(scratch[size_t(i)], c);
    }
    // Most windows are small: their sums fit 32 bits, whose division is much cheaper.
    const bool narrow = d <= int64_t(INT32_MAX / 255);
    for (int x = 0; x < n; ++x) {
        gfx::TColor32 v = scratch[size_t(x)] & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const int64_t avg = narrow ? int64_t(uint32_t(sum[c]) / uint32_t(d)) : sum[c] / d;
            v |= gfx::TColor32(avg) << (8 * c);
        }
        first[x * step] = v;
        const gfx::TColor32 in = at(x + r + 1), out = at(x - r);
        for (int c = 0; c < 3; ++c)
            sum[c] += channel(in, c) - channel(out, c);
    }
}

bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) <= ' '; });
}

} // namespace

void KvBoxBlur(vcl::TBitmap& Bitmap, int radius, int rep) {
    const int w = Bitmap.Width(), h = Bitmap.Height();
    if (w <= 0 || h <= 0 || radius <= 0) return;
    std::vector<gfx::TColor32> scratch;
    for (int y = 0; y < h; ++y)
        for (int r = 0; r < rep; ++r)
            BlurLine(Bitmap.ScanLine(y), w, 1, radius, scratch);
    const std::ptrdiff_t stride = h > 1 ? Bitmap.ScanLine(1) - Bitmap.ScanLine(0) : 0;
    for (int x = 0; x < w; ++x)
        for (int64_t r = 0; r <= int64_t(rep); ++r)
            BlurLine(Bitmap.ScanLine(0) + x, h, stride, radius, scratch);
    for (int y = 0; y < h; ++y) {
        gfx::TColor32* p = Bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t g = uint8_t(
                (gfx::RedComponent(p[x]) + gfx::GreenComponent(p[x]) + gfx::BlueComponent(p[x])) /
                3);
            p[x] = gfx::Color32(g, g, g, gfx::AlphaComponent(p[x]));
        }
    }
}

void DrawEffectText(vcl::TCanvas& Canvas, const gfx::TRect& ARect, std::string_view Text,
                    unsigned Flags, int /*ShadowDistance*/, gfx::TColor ShadowColor, int BlurRadius,
                    bool /*TextVisible*/) {
    if (IsBlankText(Text)) return;
    const int w = ARect.Width(), h = ARect.Height();
    if (w <= 0 || h <= 0) return;
    const gfx::TRect local{0, 0, w, h};

    vcl::TBitmap background(w, h);
    background.Canvas()->CopyRect(local, Canvas, ARect);

    // The text in pure red on white, blurred and turned gray: 255 far from the glyphs, darker
    // on and near them.
    vcl::TBitmap mask(w, h);
    vcl::TCanvas& mc = *mask.Canvas();
    mc.SetFont(Canvas.Font());
    mc.Font()->SetColor(gfx::clRed);
    mc.Brush()->SetStyle(vcl::TBrushStyle::bsClear);
    gfx::TRect textRect = local;
    vcl::DrawText(mc, Text, textRect, Flags & ~gfx::DT_CALCRECT);
    KvBoxBlur(mask, 1, 2);

    const uint32_t glow = uint32_t(gfx::ColorToRGB(ShadowColor));
    const int g[3] = {int((glow >> 16) & 0xFF), int((glow >> 8) & 0xFF), int(glow & 0xFF)};
    // Each pass moves every channel monotonically toward a value it then keeps (it only falls
    // toward the glow from above and only rises toward it from below), so within 256 passes a
    // pass changes nothing, and neither can any pass after it: stopping there gives what
    // 2 * BlurRadius passes give, however large the radius.
    const int64_t passes = 2 * int64_t(BlurRadius);
    bool changed = true;
    for (int64_t pass = 0; pass < passes && changed; ++pass) {
        changed = false;
        for (int y = 0; y < h; ++y) {
            gfx::TColor32* p = background.ScanLine(y);
            const gfx::TColor32* m = mask.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int mv = gfx::RedComponent(m[x]);
                gfx::TColor32 out = p[x] & 0xFF000000u;
                // Blue, green, red of the pixel against the glow's blue, green, red; the shift
                // floors, so each pass pulls toward the glow colour.
                for (int c = 0; c < 3; ++c) {
                    const int v = int((p[x] >> (8 * c)) & 0xFF);
                    out |= gfx::TColor32(g[c] + (((v - g[c]) * mv) >> 8)) << (8 * c);
                }
                changed = changed || out != p[x];
                p[x] = out;
            }
        }
    }
    Canvas.Draw(ARect.Left, ARect.Top, &background);
}

int KvDrawSkinText(win::HDC DC, std::string_view AText, gfx::TRect& Bounds, unsigned Flag) {
    return win::DrawText(DC, AText, &Bounds, Flag);
}

int CalcTextWidthW(win::HDC DC, std::string_view Str) {
    gfx::TRect r{0, 0, 0, 0};
    KvDrawSkinText(DC, Str, r, gfx::DT_CALCRECT);
    return r.Width();
}

int CalcTextHeightW(win::HDC DC, std::string_view Str) {
    gfx::TRect r{0, 0, 0, 0};
    KvDrawSkinText(DC, Str, r, gfx::DT_CALCRECT);
    return r.Height();
}

namespace {

// Adds to `path` the quarter of the ellipse inscribed in `box` that starts at angle `from`
// (degrees, 0 at the right, 90 at the bottom on screen) and sweeps 90 degrees clockwise on
// screen, as one Bezier curve.
void QuarterArc(gfx::TVectorPath& path, const gfx::TFloatRect& box, int from) {
    const double k = 0.5522847498; // control distance of a quarter circle of radius 1
    const double cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
    const double rx = box.Width() / 2, ry = box.Height() / 2;
    auto at = [&](int deg) {
        const int q = ((deg % 360) + 360) % 360 / 90;
        static constexpr double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        return gfx::TFloatPoint{cx + rx * cs[q][0], cy + ry * cs[q][1]};
    };
    const gfx::TFloatPoint p0 = at(from), p1 = at(from + 90);
    // Tangents: along the direction of travel at each end.
    const gfx::TFloatPoint t0{(p1.X - cx) * k, (p1.Y - cy) * k};
    const gfx::TFloatPoint t1{(p0.X - cx) * k, (p0.Y - cy) * k};
    if (path.Empty())
        path.MoveTo(p0);
    else
        path.LineTo(p0);
    path.CurveTo({p0.X + t0.X, p0.Y + t0.Y}, {p1.X + t1.X, p1.Y + t1.Y}, p1);
}

// A rounded rectangle whose corners are quarter ellipses of radius `corner`.
gfx::TVectorPath RoundRectPath(const gfx::TFloatRect& r, double corner) {
    const double d = 2 * corner;
    gfx::TVectorPath path;
    QuarterArc(path, {r.Left, r.Top, r.Left + d, r.Top + d}, 180);
    QuarterArc(path, {r.Right - d, r.Top, r.Right, r.Top + d}, 270);
    QuarterArc(path, {r.Right - d, r.Bottom - d, r.Right, r.Bottom}, 0);
    QuarterArc(path, {r.Left, r.Bottom - d, r.Left + d, r.Bottom}, 90);
    path.ClosePath();
    return path;
}

} // namespace

gfx::TVectorPath CreateRoundRectangle(const gfx::TFloatRect& Rectangle, int radius) {
    return RoundRectPath(Rectangle, (radius / 2) / 2.0);
}

void FillGradient(vcl::TCanvas& Canvas, gfx::TColor Color1, gfx::TColor Color2,
                  const gfx::TRect& rect, bool Horizontal) {
    if (rect.IsEmpty()) return;
    // Only the part the canvas can show is made: a large rectangle must not cost an image of
    // its whole size.
    gfx::TRect visible;
    if (!gfx::IntersectRect(visible, rect, Canvas.ClipRect())) return;
    const uint32_t c1 = uint32_t(gfx::ColorToRGB(Color1)), c2 = uint32_t(gfx::ColorToRGB(Color2));
    const int64_t span = std::max<int64_t>(
        Horizontal ? int64_t(rect.Right) - rect.Left : int64_t(rect.Bottom) - rect.Top, 1);
    const int64_t step = int64_t(std::nearbyint(double(1 << 24) / double(span)));
    // The colour at step g. The products reach about 2^32 (255 * span * 2^24 / span), so they
    // are taken in 64 bits; the shift floors, also for falling channels. Over very long spans
    // the rounded step overshoots, so a channel is kept between its two ends.
    auto colorAt = [&](int64_t g) {
        uint8_t ch[3];
        for (int i = 0; i < 3; ++i) {
            const int64_t a = (c1 >> (8 * i)) & 0xFF, b = (c2 >> (8 * i)) & 0xFF;
            ch[i] = uint8_t(
                std::clamp(a + (((b - a) * g * step) >> 24), std::min(a, b), std::max(a, b)));
        }
        return gfx::Color32(ch[0], ch[1], ch[2]); // platform colours are R, G, B from the low byte
    };
    gfx::TBitmap32 work(visible.Width(), visible.Height());
    if (Horizontal) {
        gfx::TColor32* first = work.ScanLine(0);
        for (int x = visible.Left; x < visible.Right; ++x)
            first[x - visible.Left] = colorAt(int64_t(x) - rect.Left);
        for (int y = 1; y < work.Height(); ++y)
            std::copy(first, first + work.Width(), work.ScanLine(y));
    } else {
        for (int y = visible.Top; y < visible.Bottom; ++y) {
            gfx::TColor32* row = work.ScanLine(y - visible.Top);
            std::fill(row, row + work.Width(), colorAt(int64_t(y) - rect.Top));
        }
    }
    Canvas.Draw(visible.Left, visible.Top, work);
}

void DrawRoundRectangle(vcl::TCanvas& ACanvas, const gfx::TRect& R, gfx::TColor AColor,
                        int Radius) {
    const int w = R.Width(), h = R.Height();
    if (w <= 0 || h <= 0) return;
    // What lies under R, the shape drawn over it, and back.
    gfx::TBitmap32 image(w, h);
    vcl::TBitmap32Canvas imageCanvas(image);
    imageCanvas.CopyRect({0, 0, w, h}, ACanvas, R);
    const double r = std::clamp(double(Radius), 0.0, std::min(w, h) / 2.0);
    gfx::FillPath(image, RoundRectPath({0, 0, double(w), double(h)}, r), gfx::Color32(AColor));
    ACanvas.CopyRect(R, imageCanvas, {0, 0, w, h});
}

namespace {

// Where a picture of iw x ih goes in a W x H circle rectangle.
gfx::TFloatRect CirclePictureRect(double W, double H, double iw, double ih) {
    auto fitWidth = [&] { // width W, height in proportion, at the bottom
        const double h = ih - ih * std::abs(iw - W) / iw;
        return gfx::TFloatRect{0, H - h, W, H};
    };
    auto fitHeight = [&] { // height H, width in proportion, centred across
        const double w = iw - iw * std::abs(ih - H) / ih;
        return gfx::TFloatRect{(W - w) / 2, 0, (W + w) / 2, H};
    };
    if (iw <= W && ih <= H) {
        const double x = std::abs(W - iw) / 2;
        return {x, H - ih, x + iw, H};
    }
    if (iw >= W && ih <= H) return fitWidth();
    if (iw <= W && ih >= H) return fitHeight();
    if (iw < W || ih < H) return {0, 0, W, H};
    return iw < ih ? fitHeight() : fitWidth();
}

} // namespace

void DrawImageInCircle(win::HDC DC, const gfx::TRect& ACircleRect, const gfx::TBitmap32* AGPImage,
                       gfx::TColor BgColor) {
    const int W = ACircleRect.Width(), H = ACircleRect.Height();
    if (!DC || W <= 0 || H <= 0) return;
    // A: what lies under the circle.
    gfx::TBitmap32 under(W, H);
    win::HDC underDC = win::CreateBitmapDC(&under);
    win::BitBlt(underDC, 0, 0, W, H, DC, ACircleRect.Left, ACircleRect.Top, win::SRCCOPY);
    // B: the background colour with the picture over it, smoothly scaled.
    gfx::TBitmap32 face(W, H);
    face.Clear(gfx::Color32(BgColor));
    if (AGPImage && !AGPImage->Empty()) {
        gfx::TBitmap32 picture;
        picture.Assign(*AGPImage);
        picture.SetResampler(
            std::make_unique<gfx::TLinearResampler>(gfx::TPixelAccessMode::pamTransparentEdge));
        picture.SetDrawMode(gfx::TDrawMode::dmBlend);
        picture.SetCombineMode(gfx::TCombineMode::cmMerge);
        const gfx::TFloatRect to = CirclePictureRect(W, H, AGPImage->Width(), AGPImage->Height());
        gfx::TAffineTransformation t;
        t.SrcRect = picture.BoundsRect();
        t.Scale(to.Width() / picture.Width(), to.Height() / picture.Height());
        t.Translate(to.Left, to.Top);
        gfx::Transform(face, picture, t);
    }
    // The ellipse inscribed in (0, 0, W - 1, H - 1), filled with B over A.
    gfx::TBitmap32 mask(W, H);
    gfx::TVectorPath ellipse;
    const gfx::TFloatRect box{0, 0, double(W - 1), double(H - 1)};
    for (int from : {180, 270, 0, 90})
        QuarterArc(ellipse, box, from);
    ellipse.ClosePath();
    gfx::FillPath(mask, ellipse, gfx::clWhite32);
    for (int y = 0; y < H; ++y) {
        gfx::TColor32* out = under.ScanLine(y);
        const gfx::TColor32* in = face.ScanLine(y);
        const gfx::TColor32* m = mask.ScanLine(y);
        for (int x = 0; x < W; ++x)
            if (const unsigned cover = gfx::AlphaComponent(m[x]))
                out[x] =
                    gfx::MergeCoverage(in[x], cover * gfx::AlphaComponent(in[x]) / 255, out[x]);
    }
    win::BitBlt(DC, ACircleRect.Left, ACircleRect.Top, W, H, underDC, 0, 0, win::SRCCOPY);
    win::DeleteDC(underDC);
    win::DCChanged(DC);
}

void SetBitmapAlpha(vcl::TBitmap& Bmp, uint8_t Alpha) {
    Bmp.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    for (int y = 0; y < Bmp.Height(); ++y) {
        gfx::TColor32* p = Bmp.ScanLine(y);
        std::fill(p, p + Bmp.Width(), gfx::TColor32(Alpha) << 24);
    }
}

// --- Screen scale ---

bool AppIsHighDPIMode() {
    return gActiveHighDPI;
}

double GetDPIScaleValue(const vcl::TControl* Control) {
    if (!AppIsHighDPIMode()) return 1.0;
    int ppi = 0;
    if (Control)
        ppi = Control->CurrentPPI();
    else if (vcl::Application && vcl::Application->MainForm())
        ppi = vcl::Application->MainForm()->CurrentPPI();
    else if (vcl::Screen && vcl::Screen->ActiveForm())
        ppi = vcl::Screen->ActiveForm()->CurrentPPI();
    else if (vcl::Screen)
        ppi = vcl::Screen->PixelsPerInch();
    return ppi > 0 ? ppi / 96.0 : 1.0;
}

bool AppInHighDPIMode() {
    return GetDPIScaleValue(nullptr) > 1.0;
}

int GetDPIScaledPixels(const vcl::TControl* Control, int Pixels) {
    if (!AppIsHighDPIMode()) return Pixels;
    int ppi = Control ? Control->CurrentPPI() : (vcl::Screen ? vcl::Screen->PixelsPerInch() : 96);
    return gfx::MulDiv(Pixels, ppi, 96);
}

gfx::TRect GetDPIScaledPixels(const vcl::TControl* Control, const gfx::TRect& R) {
    return {GetDPIScaledPixels(Control, R.Left), GetDPIScaledPixels(Control, R.Top),
            GetDPIScaledPixels(Control, R.Right), GetDPIScaledPixels(Control, R.Bottom)};
}

gfx::TPoint GetDPIScaledPixels(const vcl::TControl* Control, const gfx::TPoint& P) {
    return {GetDPIScaledPixels(Control, P.X), GetDPIScaledPixels(Control, P.Y)};
}

int GetDPIScaledFontSize(const vcl::TControl* Control, int Size) {
    if (!AppIsHighDPIMode() || !AppInHighDPIMode()) return Size;
    // std::nearbyint rounds halves to even in the default rounding mode.
    return int(std::nearbyint(GetDPIScaledPixels(Control, Size) * 0.75));
}

void SetDPIScaledFont(const vcl::TControl* Control, vcl::TFont& Font) {
    if (AppIsHighDPIMode()) Font.SetSize(GetDPIScaledPixels(Control, Font.Size()));
}

void SetDPIScaledFont(const vcl::TFont& Source, vcl::TFont& Target) {
    if (!AppIsHighDPIMode()) return;
    auto style = Target.Style();
    auto color = Target.Color();
    Target.Assign(&Source);
    Target.SetStyle(style);
    Target.SetColor(color);
}

// --- Monitors and windows ---

void GetMonitorWorkArea(win::HWND Wnd, bool WorkArea, gfx::TRect& Result) {
    if (win::GetSystemMetrics(win::SM_CMONITORS) <= 1) {
        if (WorkArea)
            win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &Result, 0);
        else
            Result = {0, 0, win::GetSystemMetrics(win::SM_CXSCREEN),
                      win::GetSystemMetrics(win::SM_CYSCREEN)};
        return;
    }
    win::MONITORINFO info;
    if (win::GetMonitorInfo(win::MonitorFromWindow(Wnd, win::MONITOR_DEFAULTTONEAREST), &info))
        Result = WorkArea ? info.rcWork : info.rcMonitor;
}

gfx::TRect GetMonitorWorkArea(win::HWND Wnd, bool WorkArea) {
    gfx::TRect r;
    GetMonitorWorkArea(Wnd, WorkArea, r);
    return r;
}

void BringToFrontEx(win::HWND DestWindow) {
    // No foreground lock exists here, so the empty input that unlocks it elsewhere is not
    // needed.
    win::SetForegroundWindow(DestWindow);
}

bool IsHungAppWindowNT(win::HWND Wnd) {
    return !win::IsWindow(Wnd);
}

// --- Rectangles ---

bool IsNullRect(const gfx::TRect& R) {
    return R.Right - R.Left < 1 || R.Bottom - R.Top < 1;
}

bool RectInRect(const gfx::TRect& R1, const gfx::TRect& R2) {
    return R2.Contains(R1.TopLeft()) && R2.Contains(R1.BottomRight());
}

bool PointInRect(const gfx::TRect& R, const gfx::TPoint& P) {
    return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

void IncRect(gfx::TRect& R, int X, int Y) {
    R.Offset(X, Y);
}

std::string GetAbsolutePathEx(const std::string& BasePath, const std::string& RelativePath) {
    namespace fs = std::filesystem;
    const fs::path relative(RelativePath);
    fs::path joined = relative.is_absolute() ? relative : fs::path(BasePath) / relative;
    joined = joined.lexically_normal();
    std::string result = joined.string();
    // Folding "a/b/.." leaves "a/"; the folder is "a".
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

namespace {

std::string WithTrailingSeparator(std::string Path) {
    if (!Path.empty() && Path.back() != '/') Path += '/';
    return Path;
}

std::string EnvOrEmpty(const char* Name) {
    const char* v = std::getenv(Name);
    return v ? std::string(v) : std::string();
}

// The first line of a small regular file, or empty. The file is the user's, but it may be
// anything: a FIFO must not block start-up, a huge file must not be read whole, and a line
// that cannot be a folder (too long, or holding a NUL) names none.
std::string ReadFirstLine(const std::string& Path) {
    constexpr size_t kMaxLine = 4096; // PATH_MAX
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    std::string data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        data.resize(kMaxLine + 1);
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        data.resize(got);
    }
    ::close(fd);
    const size_t end = data.find('\n');
    if (end == std::string::npos && data.size() > kMaxLine) return {};
    data.resize(std::min(end, data.size()));
    if (data.find('\0') != std::string::npos) return {};
    return data;
}

} // namespace

std::string GetVaDiroInstallPath() {
    std::string home = EnvOrEmpty("VADIRO_HOME");
    if (!home.empty()) return WithTrailingSeparator(home);
    std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
    if (config.empty()) {
        std::string user = EnvOrEmpty("HOME");
        if (user.empty()) return {};
        config = user + "/.config";
    }
    std::string line = ReadFirstLine(config + "/vadiro/install-path");
    // A file written on another system may end its line with a carriage return.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return WithTrailingSeparator(line);
}

// --- Screen scale of image-list images ---

namespace {

// Image ItemIndex drawn enabled into a transparent image of the list's size, scaled by the
// factor into Dest; false when no copy is to be made.
bool ScaledImageListImage(const vcl::TControl* Control, const vcl::TCustomImageList* ImageList,
                          int ItemIndex, gfx::TBitmap32& Dest) {
    const double factor = GetDPIScaleValue(Control);
    if (!(factor > 1.0) || !ImageList) return false;
    gfx::TBitmap32 image(ImageList->Width(), ImageList->Height());
    image.SetDrawMode(gfx::TDrawMode::dmBlend);
    {
        vcl::TBitmap32Canvas canvas(image);
        ImageList->Draw(canvas, 0, 0, ItemIndex, true);
    }
    Dest.SetDrawMode(gfx::TDrawMode::dmBlend);
    ResizeBitmap32(image, Dest, float(factor));
    return true;
}

} // namespace

bool GetDPIScaledImageList(const vcl::TControl* Control, const vcl::TCustomImageList* ImageList,
                           int ItemIndex, gfx::TBitmap32& Dest) {
    return ScaledImageListImage(Control, ImageList, ItemIndex, Dest);
}

bool GetDPIScaledImageList(const vcl::TControl* Control, const vcl::TCustomImageList* ImageList,
                           int ItemIndex, gfx::TPngImage& Dest) {
    gfx::TBitmap32 scaled;
    if (!ScaledImageListImage(Control, ImageList, ItemIndex, scaled)) return false;
    gfx::TPngImage png;
    if (!SaveBitmap32ToPNG(scaled, png)) return false;
    Dest = std::move(png);
    return true;
}

} // namespace vadiro

// --- Parent background ----------------------------------------------------------------------

namespace vadiro {

namespace {

using vcl::TComponentRef;

void ShiftRect(gfx::TRect& R, const gfx::TPoint& By) {
    R.Left += By.X;
    R.Right += By.X;
    R.Top += By.Y;
    R.Bottom += By.Y;
}
using vcl::TControlStateFlag;

// The parent's own painting, without its children: the windowless ones beneath the control
// are painted after it, and those above it must not be.
struct TWinControlAccess : vcl::TWinControl {
    static void PaintWindowOf(vcl::TWinControl* Control, win::HDC DC) {
        (Control->*(&TWinControlAccess::PaintWindow))(DC);
    }
};

// Sets a control's paint-copy mark for a scope, and clears it at the end unless it was set
// before (or the control is gone).
class TPaintCopyMark {
public:
    explicit TPaintCopyMark(vcl::TControl* Control) : FControl(Control) {
        vcl::TControlState s = Control->ControlState();
        FWasSet = s.Contains(TControlStateFlag::csPaintCopy);
        s.Include(TControlStateFlag::csPaintCopy);
        Control->SetControlState(s);
    }
    ~TPaintCopyMark() {
        vcl::TControl* c = FControl.Get();
        if (!c || FWasSet) return;
        vcl::TControlState s = c->ControlState();
        s.Exclude(TControlStateFlag::csPaintCopy);
        c->SetControlState(s);
    }
    TPaintCopyMark(const TPaintCopyMark&) = delete;
    TPaintCopyMark& operator=(const TPaintCopyMark&) = delete;

private:
    TComponentRef<vcl::TControl> FControl;
    bool FWasSet = false;
};

// Saves a DC's state for a scope.
class TSavedDC {
public:
    explicit TSavedDC(win::HDC DC) : FDC(DC), FSaved(win::SaveDC(DC)) {}
    ~TSavedDC() { win::RestoreDC(FDC, FSaved); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    win::HDC FDC;
    int FSaved;
};

// The classic capture: the parent erases and paints itself onto DC, then each visible
// windowless sibling beneath Control that overlaps it paints itself, all placed so that
// Control's top-left lands on the DC's origin.
void ClassicCapture(vcl::TControl* Control, win::HDC DC) {
    vcl::TWinControl* parent = Control->Parent();
    if (!parent || !DC) return;
    TComponentRef<vcl::TWinControl> parentAlive(parent);
    TComponentRef<vcl::TControl> controlAlive(Control);
    TPaintCopyMark parentMark(parent);
    const gfx::TRect selfR = Control->BoundsRect();
    const int X = -Control->Left(), Y = -Control->Top();
    win::POINT org{0, 0};
    win::GetViewportOrgEx(DC, &org);
    {
        TSavedDC saved(DC);
        win::SetViewportOrgEx(DC, org.X + X, org.Y + Y, nullptr);
        const gfx::TRect client = parent->ClientRect();
        win::IntersectClipRect(DC, 0, 0, client.Width(), client.Height());
        parent->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(DC), 0);
        if (parentAlive) TWinControlAccess::PaintWindowOf(parent, DC);
    }
    if (!parentAlive) return;
    // The siblings beneath Control in stacking order: those before it in the parent's list.
    std::vector<TComponentRef<vcl::TControl>> below;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        vcl::TControl* c = parent->Controls(i);
        if (c == Control) break;
        below.emplace_back(c);
    }
    for (auto& ref : below) {
        vcl::TControl* c = ref.Get();
        if (!parentAlive) return;
        if (!c || c->Parent() != parent || !c->Visible()) continue;
        if (dynamic_cast<vcl::TWinControl*>(c)) continue;
        gfx::TRect inter;
        if (!gfx::IntersectRect(inter, c->BoundsRect(), selfR)) continue;
        TPaintCopyMark mark(c);
        TSavedDC saved(DC);
        win::SetViewportOrgEx(DC, org.X + c->Left() + X, org.Y + c->Top() + Y, nullptr);
        win::IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
        c->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC), 0);
    }
}

// The finished background picture of the skin form Skin on Form, and where the form's client
// area lies in it: the colour style's picture starts at the client area, the picture style's
// at the window's top-left, so the client area lies in it where it lies in the window (after
// the frame and the title, when the form has them). Taking the window's own client origin
// keeps the pixels exactly those the skin form paints under the control, whatever decides
// the frame (border style, maximizing, a layered border drawing it). Null without a picture.
const TBitmap32* SkinFormPicture(vcl::TForm* Form, TVaDiroForm* Skin, gfx::TPoint& Shift) {
    Shift = {0, 0};
    const TBitmap32* picture = Skin ? Skin->BackgroundPicture() : nullptr;
    if (!picture || picture->Empty()) return nullptr;
    if (Skin->Style() == TVaDiroStyle::ssPicture && Form->HandleAllocated()) {
        win::HWND h = Form->Handle();
        win::RECT wr;
        win::POINT o{0, 0};
        if (win::GetWindowRect(h, &wr) && win::ClientToScreen(h, &o))
            Shift = {o.X - wr.Left, o.Y - wr.Top};
    }
    return picture;
}

// The finished picture a skinned parent offers for the control's rectangle R (shifted into
// the picture's coordinates), or null.
const TBitmap32* ParentPicture(vcl::TControl* Control, gfx::TRect& R) {
    vcl::TWinControl* parent = Control->Parent();
    if (IsDesigning(Control)) return nullptr;
    if (auto* form = dynamic_cast<vcl::TForm*>(parent)) {
        PFormSkinHelperData entry = TKvFormSkinHelperObj()->Get(form);
        if (!entry || !entry->VaDiroObj) return nullptr;
        gfx::TPoint shift{0, 0};
        const TBitmap32* pic = SkinFormPicture(form, entry->VaDiroObj, shift);
        if (pic) ShiftRect(R, shift);
        return pic;
    }
    if (auto* skinned = dynamic_cast<TVaDiroCustomControl*>(parent))
        return skinned->GetBackgroundPicture();
    return nullptr;
}

void FillWhite(vcl::TCanvas& Dest, const gfx::TRect& R) {
    Dest.Brush()->SetStyle(vcl::TBrushStyle::bsSolid);
    Dest.Brush()->SetColor(gfx::clWhite);
    Dest.FillRect(R);
}

gfx::TRect CanvasClip(vcl::TCanvas& Dest) {
    win::RECT clip{0, 0, 0, 0};
    if (win::HDC dc = Dest.Handle()) win::GetClipBox(dc, &clip);
    return clip;
}

} // namespace

void GetParentImage(vcl::TControl* Control, gfx::TBitmap32& Dest, const gfx::TRect& ARect) {
    if (!Control || !Control->Parent()) {
        Dest.FillRect(0, 0, Dest.Width(), Dest.Height(), 0xFFFFFFFF);
        return;
    }
    gfx::TRect R = ARect;
    const TBitmap32* source = ParentPicture(Control, R);
    if (source && R.Width() > 0 && R.Height() > 0) {
        Dest.Draw(Dest.BoundsRect(), R, *source);
        return;
    }
    win::HDC dc = win::CreateBitmapDC(&Dest);
    if (!dc) return;
    struct TDeleteDC {
        win::HDC DC;
        ~TDeleteDC() { win::DeleteDC(DC); }
    } release{dc};
    ClassicCapture(Control, dc);
}

void GetParentImage(vcl::TControl* Control, vcl::TCanvas& Dest, const gfx::TRect& ARect) {
    if (!Control || !Control->Parent()) {
        FillWhite(Dest, gfx::Rect(0, 0, ARect.Width(), ARect.Height()));
        return;
    }
    win::HDC dc = Dest.Handle();
    if (!dc) return;
    const TBitmap32* source = nullptr;
    gfx::TRect R = ARect;
    if (!IsDesigning(Control))
        if (auto* form = dynamic_cast<vcl::TForm*>(Control->Parent())) {
            // Found by class name among the form's components, with the title unscaled.
            for (int i = 0; i < form->ComponentCount() && !source; ++i) {
                vcl::TComponent* c = form->Components(i);
                std::string name = c->ClassName();
                for (char& ch : name)
                    ch = char(std::toupper(static_cast<unsigned char>(ch)));
                if (name != "TVADIROFORM") continue;
                gfx::TPoint shift{0, 0};
                source = SkinFormPicture(form, dynamic_cast<TVaDiroForm*>(c), shift);
                ShiftRect(R, shift);
                break;
            }
        }
    if (source) {
        const gfx::TRect clip = CanvasClip(Dest);
        auto* src = const_cast<TBitmap32*>(source);
        if (win::HDC sdc = win::CreateBitmapDC(src)) {
            win::BitBlt(dc, clip.Left, clip.Top, clip.Width(), clip.Height(), sdc, R.Left, R.Top,
                        win::SRCCOPY);
            win::DeleteDC(sdc);
        }
        return;
    }
    ClassicCapture(Control, dc);
}

void GetParentImageEx(vcl::TControl* Control, vcl::TCanvas& Dest) {
    if (!Control || !Control->Parent()) {
        const gfx::TRect clip = CanvasClip(Dest);
        FillWhite(Dest, gfx::Rect(0, 0, clip.Width(), clip.Height()));
        return;
    }
    ClassicCapture(Control, Dest.Handle());
}

void DrawParentImage(vcl::TControl* Control, gfx::TBitmap32& Dest, const gfx::TRect& ARect) {
    GetParentImage(Control, Dest, ARect);
}

void DrawParentImage(vcl::TControl* Control, vcl::TCanvas& Dest, const gfx::TRect& ARect) {
    GetParentImage(Control, Dest, ARect);
}

void PaintControls(win::HDC DC, vcl::TWinControl* OwnerControl, bool /*ChangeCache*/,
                   const gfx::TPoint& Offset, unsigned /*AHandle*/) {
    if (!DC || !OwnerControl) return;
    if (!(OwnerControl->Visible() || IsDesigning(OwnerControl)) ||
        OwnerControl->ControlCount() == 0)
        return;
    TComponentRef<vcl::TWinControl> ownerAlive(OwnerControl);
    win::RECT clip{0, 0, 0, 0};
    win::GetClipBox(DC, &clip);
    auto qualifies = [&](vcl::TControl* c) {
        if (!c || c->Parent() != OwnerControl) return false;
        if (!(c->Visible() || IsDesigning(c))) return false;
        if (dynamic_cast<vcl::TWinControl*>(c)) return false;
        if (c->Width() < 1 || c->Height() < 1) return false;
        if (c->ControlStyle().Contains(vcl::TControlStyleFlag::csNoDesignVisible)) return false;
        if (c->ComponentState().Contains(vcl::TComponentStateFlag::csDestroying)) return false;
        gfx::TRect inter;
        return gfx::IntersectRect(inter, c->BoundsRect(), clip);
    };
    std::vector<TComponentRef<vcl::TControl>> kids;
    for (int i = 0; i < OwnerControl->ControlCount(); ++i)
        kids.emplace_back(OwnerControl->Controls(i));

    gfx::TBitmap32 memory;
    win::HDC mem = nullptr;
    struct TRelease {
        win::HDC& DC;
        ~TRelease() {
            if (DC) win::DeleteDC(DC);
        }
    } release{mem};
    std::vector<vcl::TControl*> painted;
    for (auto& ref : kids) {
        if (!ownerAlive) return;
        vcl::TControl* c = ref.Get();
        if (!qualifies(c)) continue;
        if (!mem) {
            memory.SetSize(OwnerControl->Width(), OwnerControl->Height());
            mem = win::CreateBitmapDC(&memory);
            if (!mem) return;
        }
        if (!c->ControlStyle().Contains(vcl::TControlStyleFlag::csOpaque)) {
            gfx::TBitmap32 under(c->Width(), c->Height());
            win::HDC udc = win::CreateBitmapDC(&under);
            if (udc) {
                {
                    vcl::TCanvas canvas(udc);
                    GetParentImage(c, canvas, c->BoundsRect());
                }
                win::DeleteDC(udc);
            }
            memory.Draw(c->Left(), c->Top(), under);
        }
        if (!ref) continue;
        {
            TSavedDC saved(mem);
            win::SetViewportOrgEx(mem, c->Left(), c->Top(), nullptr);
            win::IntersectClipRect(mem, 0, 0, c->Width(), c->Height());
            const bool copy = OwnerControl->ControlState().Contains(TControlStateFlag::csPaintCopy);
            std::optional<TPaintCopyMark> mark;
            if (copy) mark.emplace(c);
            c->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(mem), 0);
        }
        if (ref) painted.push_back(c);
    }
    if (!mem) return;
    for (auto& ref : kids) {
        vcl::TControl* c = ref.Get();
        if (!c || std::find(painted.begin(), painted.end(), c) == painted.end()) continue;
        if (win::GetPixel(mem, c->Left(), c->Top()) == 0x00FF00FF) continue;
        win::BitBlt(DC, c->Left() + Offset.X, c->Top() + Offset.Y, c->Width(), c->Height(), mem,
                    c->Left(), c->Top(), win::SRCCOPY);
    }
}

bool IsDesigning(const vcl::TComponent* C) {
    return C->ComponentState().Contains(vcl::TComponentStateFlag::csDesigning);
}

} // namespace vadiro
