// The skinned form: settings, backgrounds, frame and client painting. The message side is in
// uVaDiroFormMessages.cpp.
#include "forms/uVaDiroForm.h"
#include "forms/uVaDiroNCButton.h"
#include "forms/uVaDiroNCImage.h"
#include "forms/uVaDiroNCLabel.h"
#include "forms/uVaDiroNCMessage.h"

#include "core/uBitmapHelper.h"
#include "core/uKvComm.h"
#include "core/uKvFormSkinVar.h"
#include "core/uKvGr32Lib.h"
#include "forms/uKvMessages.h"
#include "forms/uVaDiroHelper.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>
#include <vector>

namespace vadiro {

using namespace win;

// The properties that name collaborators (uVaDiroFormLinks.cpp).
void RegisterVaDiroFormLinkProperties(vcl::TClassBuilder<TVaDiroForm>& Builder);

namespace {

// A copy of an image's pixels into a platform bitmap and back, for the picture softening that
// works on platform bitmaps.
void CopyToBitmap(const gfx::TBitmap32& Src, vcl::TBitmap& Dest) {
    Dest.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    Dest.SetSize(Src.Width(), Src.Height());
    for (int y = 0; y < Src.Height(); ++y)
        std::copy_n(Src.ScanLine(y), Src.Width(), Dest.ScanLine(y));
}

void CopyFromBitmap(const vcl::TBitmap& Src, gfx::TBitmap32& Dest) {
    Dest.SetSize(Src.Width(), Src.Height());
    for (int y = 0; y < Src.Height(); ++y) {
        const gfx::TColor32* s = Src.ScanLine(y);
        gfx::TColor32* d = Dest.ScanLine(y);
        for (int x = 0; x < Src.Width(); ++x)
            d[x] = s[x] | 0xFF000000u;
    }
}

// A line colour over an opaque pixel: the straight-alpha "over" of a translucent colour onto
// an opaque one moves each channel toward the colour by its alpha.
inline gfx::TColor32 LineOver(gfx::TColor32 Line, gfx::TColor32 Dst) {
    if ((Dst >> 24) == 255) return gfx::LerpColor32(Line | 0xFF000000u, Dst, Line >> 24);
    return gfx::MergeColor32(Line, Dst);
}

// Frame lines: each listed pixel is blended once with the colour listed for it last, so that
// where two lines meet the corner is not darkened twice.
class TFrameLines {
public:
    explicit TFrameLines(gfx::TBitmap32& B)
        : FB(B), FMask(size_t(B.Width()) * size_t(B.Height()), 0) {}
    // A horizontal or vertical line from A that covers A and stops one pixel short of B.
    void Line(int x1, int y1, int x2, int y2, uint8_t colour) {
        if (y1 == y2) {
            for (int x = x1; x != x2; x += (x2 > x1 ? 1 : -1))
                Pixel(x, y1, colour);
        } else if (x1 == x2) {
            for (int y = y1; y != y2; y += (y2 > y1 ? 1 : -1))
                Pixel(x1, y, colour);
        }
    }
    void Pixel(int x, int y, uint8_t colour) {
        if (x < 0 || y < 0 || x >= FB.Width() || y >= FB.Height()) return;
        size_t i = size_t(y) * size_t(FB.Width()) + size_t(x);
        if (!FMask[i]) FTouched.push_back(i);
        FMask[i] = colour;
    }
    void Flush(gfx::TColor32 C1, gfx::TColor32 C2) {
        gfx::TColor32* bits = FB.Bits();
        // Lines mostly run over pixels of one colour: the last blend of each line colour is
        // kept for the next pixel.
        gfx::TColor32 from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
        bool known[3] = {false, false, false};
        for (size_t i : FTouched) {
            const uint8_t c = FMask[i];
            if (!known[c] || from[c] != bits[i]) {
                from[c] = bits[i];
                to[c] = LineOver(c == 1 ? C1 : C2, bits[i]);
                known[c] = true;
            }
            bits[i] = to[c];
        }
    }

private:
    gfx::TBitmap32& FB;
    std::vector<uint8_t> FMask;
    std::vector<size_t> FTouched;
};

// Copies the part of Src at (SrcX, SrcY) that fits into Dest at (DX, DY), row by row; what
// lies outside either image is left alone.
void CopyPixels(gfx::TBitmap32& Dest, int DX, int DY, const gfx::TBitmap32& Src, int SrcX, int SrcY,
                int W, int H) {
    gfx::TRect d;
    if (!gfx::IntersectRect(d, gfx::Bounds(DX, DY, W, H), Dest.BoundsRect())) return;
    gfx::TRect s = gfx::Bounds(SrcX + d.Left - DX, SrcY + d.Top - DY, d.Width(), d.Height());
    gfx::TRect si;
    if (!gfx::IntersectRect(si, s, Src.BoundsRect())) return;
    d.Offset(si.Left - s.Left, si.Top - s.Top);
    for (int y = 0; y < si.Height(); ++y)
        std::copy_n(Src.ScanLine(si.Top + y) + si.Left, si.Width(),
                    Dest.ScanLine(d.Top + y) + d.Left);
}

// Copies an image onto a window DC: straight into the DC's pixels, clip rectangle by clip
// rectangle (one copy, no buffer), or through BitBlt where the DC gives no direct access.
void BlitTo(HDC DC, int X, int Y, gfx::TBitmap32& Image) {
    if (Image.Empty()) return;
    TDCTarget t;
    if (GetDCTarget(DC, &t) && t.Bitmap) {
        const gfx::TRect at =
            gfx::Bounds(t.Origin.X + X, t.Origin.Y + Y, Image.Width(), Image.Height());
        bool any = false;
        for (gfx::TRect part : t.Clip.Rects()) {
            if (!gfx::IntersectRect(part, part, at) ||
                !gfx::IntersectRect(part, part, t.Bitmap->BoundsRect()))
                continue;
            CopyPixels(*t.Bitmap, part.Left, part.Top, Image, part.Left - at.Left,
                       part.Top - at.Top, part.Width(), part.Height());
            any = true;
        }
        if (any) DCChanged(DC);
        return;
    }
    HDC src = CreateBitmapDC(&Image);
    if (!src) return;
    BitBlt(DC, X, Y, Image.Width(), Image.Height(), src, 0, 0, SRCCOPY);
    DeleteDC(src);
}

int MonitorWidthOf(HWND H) {
    MONITORINFO mi;
    HMONITOR m = H ? MonitorFromWindow(H, MONITOR_DEFAULTTONEAREST)
                   : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    return (m && GetMonitorInfo(m, &mi)) ? mi.rcMonitor.Width() : 0;
}

} // namespace

void RegisterVaDiroFormClasses() {
    static const bool done = [] {
        vcl::RegisterClass<TVaDiroFormOptions, vcl::TPersistent>("TVaDiroFormOptions")
            .Boolean("MinimizeToTaskbar", &TVaDiroFormOptions::MinimizeToTaskbar,
                     &TVaDiroFormOptions::SetMinimizeToTaskbar)
            .Default(false)
            .Boolean("HideInTaskbar", &TVaDiroFormOptions::HideInTaskbar,
                     &TVaDiroFormOptions::SetHideInTaskbar)
            .Default(false)
            .Enumeration<TDragFullWindowsKind>(
                "DragFullWindows", &TVaDiroFormOptions::DragFullWindows,
                &TVaDiroFormOptions::SetDragFullWindows, {"wkSystem", "wkActive", "wkDisable"})
            .Default(TDragFullWindowsKind::wkSystem);
        auto builder = vcl::RegisterClass<TVaDiroForm, vcl::TComponent>("TVaDiroForm");
        builder.Boolean("FlatFrame", &TVaDiroForm::FlatFrame, &TVaDiroForm::SetFlatFrame)
            .Default(false)
            .Integer("TitleHeight", &TVaDiroForm::TitleHeight, &TVaDiroForm::SetTitleHeight)
            .Default(27)
            .Color("TitlerColor", &TVaDiroForm::TitlerColor, &TVaDiroForm::SetTitlerColor)
            .Default(gfx::TColor(16761926))
            .Color("Color", &TVaDiroForm::Color, &TVaDiroForm::SetColor)
            .Default(gfx::TColor(15920353))
            .Object<TVaDiroFormOptions>("Options", &TVaDiroForm::Options)
            .Boolean("RoundWindow", &TVaDiroForm::RoundWindow, &TVaDiroForm::SetRoundWindow)
            .Default(true)
            .Integer("FramWidth", &TVaDiroForm::RealFrameWidth, &TVaDiroForm::SetFramWidth)
            .Default(2)
            .Color("FrameColor", &TVaDiroForm::FrameColor, &TVaDiroForm::SetFrameColor)
            .Default(gfx::TColor(0))
            .Enumeration<TKvFillStyle>("FillStyle", &TVaDiroForm::FillStyle,
                                       &TVaDiroForm::SetFillStyle,
                                       {"mfsBlur", "mfsTile", "mfsStretch", "mfs9Block"})
            .Default(TKvFillStyle::mfsBlur)
            .Integer("HitTestWidth", &TVaDiroForm::HitTestWidth, &TVaDiroForm::SetHitTestWidth)
            .Default(5)
            .Boolean("EraseBackGround", &TVaDiroForm::EraseBackGround,
                     &TVaDiroForm::SetEraseBackGround)
            .Default(false)
            .Integer("GradientHeight", &TVaDiroForm::GradientHeight,
                     &TVaDiroForm::SetGradientHeight)
            .Default(168)
            .String("CustomPicture", &TVaDiroForm::CustomPicture, &TVaDiroForm::SetCustomPicture)
            .Default("")
            .Enumeration<TVaDiroStyle>("Style", &TVaDiroForm::Style, &TVaDiroForm::SetStyle,
                                       {"ssColor", "ssPicture"})
            .Default(TVaDiroStyle::ssColor)
            .Boolean("ActiveGradient", &TVaDiroForm::ActiveGradient,
                     &TVaDiroForm::SetActiveGradient)
            .Default(true)
            .Boolean("DoubleFrame", &TVaDiroForm::DoubleFrame, &TVaDiroForm::SetDoubleFrame)
            .Default(true)
            .Boolean("KeepTitlerColor", &TVaDiroForm::KeepTitlerColor,
                     &TVaDiroForm::SetKeepTitlerColor)
            .Default(false)
            .Boolean("KeepFrameColor", &TVaDiroForm::KeepFrameColor,
                     &TVaDiroForm::SetKeepFrameColor)
            .Default(false);
        RegisterVaDiroFormLinkProperties(builder);
        // The title-bar controls a form file names beside its skin form.
        RegisterNCButtonClasses();
        RegisterNCLabelClasses();
        RegisterNCImageClasses();
        RegisterNCMessageClasses();
        return true;
    }();
    (void)done;
}

// --- TVaDiroFormOptions ---

TVaDiroFormOptions::TVaDiroFormOptions() {
    RegisterVaDiroFormClasses();
}

void TVaDiroFormOptions::AssignTo(vcl::TPersistent* Dest) const {
    auto* d = dynamic_cast<TVaDiroFormOptions*>(Dest);
    if (!d) return vcl::TPersistent::AssignTo(Dest);
    d->FMinimizeToTaskbar = FMinimizeToTaskbar;
    d->FHideInTaskbar = FHideInTaskbar;
    d->FDragFullWindows = FDragFullWindows;
}

// --- TVaDiroForm: life ---

TVaDiroForm::TVaDiroForm(vcl::TComponent* AOwner) : TKvHookWindowProc(AOwner) {
    RegisterVaDiroFormClasses();
    CreateNCCtrlList();
    FOptions = std::make_unique<TVaDiroFormOptions>();
    FColorBgBitmap = std::make_unique<gfx::TBitmap32>();
    FColorBkGraphic = std::make_unique<gfx::TBitmap32>();
    FPictureBgBitmap = std::make_unique<gfx::TBitmap32>();
    FPictureBkGraphic = std::make_unique<gfx::TBitmap32>();
    TKvFormSkinHelperObj()->Add(DestForm(), this);
    FOldFramWidth = FFramWidth;
    if (Designing()) return;
    FActive = true;
    vcl::TForm* form = Form();
    if (!form) return;
    FOldBorderIcons = form->BorderIcons();
    FOldWS = form->WindowState();
    if (!AppIsHighDPIMode()) form->SetScaled(false);
    if (vcl::Application)
        FMainWindowHook = vcl::Application->HookMainWindow(
            [this](vcl::TMessage& Message) { return MainWindowHook(Message); });
    // A form that has its window already takes the skinned frame at once.
    ApplyFrameGeometry();
}

TVaDiroForm::~TVaDiroForm() {
    if (FMainWindowHook && vcl::Application) vcl::Application->UnhookMainWindow(FMainWindowHook);
    // From here on every message goes straight to the form.
    FReleasing = true;
    vcl::TForm* form = Form();
    HWND h = FormHandle();
    if (h && !form->ComponentState().Contains(vcl::TComponentStateFlag::csDestroying)) {
        // A skin removed from a form that stays: the form shows with its alpha, its styles,
        // its shape and a frame of its own again.
        ReleaseTransparent();
        if (FRemovedStyle)
            SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | LONG_PTR(FRemovedStyle));
        SetWindowRgn(h, nullptr, true);
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    if (h)
        for (uintptr_t id : {kTimerNCRepaint, kTimerShown, kTimerMenu, kTimerIconic})
            KillTimer(h, id);
    if (FBgDefBrush) {
        // The class is shared by every form of its kind: the brush leaves it only when it is
        // still this form's.
        if (h && reinterpret_cast<HBRUSH>(GetClassLong(h, GCL_HBRBACKGROUND)) == FBgDefBrush)
            SetClassLong(h, GCL_HBRBACKGROUND, 0);
        DeleteObject(FBgDefBrush);
        FBgDefBrush = nullptr;
    }
    TKvFormSkinHelperObj()->Remove(DestForm(), this);
    FNCCtrlList.reset();
}

bool TVaDiroForm::Designing() const {
    return ComponentState().Contains(vcl::TComponentStateFlag::csDesigning);
}

HWND TVaDiroForm::FormHandle() const {
    vcl::TForm* f = Form();
    return (f && f->HandleAllocated()) ? f->Handle() : nullptr;
}

void TVaDiroForm::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TKvHookWindowProc::Notification(AComponent, Operation);
    if (Operation != vcl::TOperation::opRemove) return;
    if (AComponent == FSkinRes.Get()) FSkinRes = nullptr;
    if (AComponent == FImageBorder.Get()) FImageBorder = nullptr;
}

// --- Settings ---

void TVaDiroForm::SetTitleHeight(int Value) {
    FTitleHeight = std::max(0, Value);
}

void TVaDiroForm::SetTitlerColor(gfx::TColor Value) {
    FTitlerColor = Value;
    FNCBkColor = Value;
}

void TVaDiroForm::SetFramWidth(int Value) {
    if (Value < 0 || Value == FFramWidth) return;
    FFramWidth = Value;
    if (Value == 0) FFlatFrame = true;
    FOldFramWidth = Value;
}

void TVaDiroForm::SetHitTestWidth(int Value) {
    FHitTestWidth = std::max(0, Value);
}

void TVaDiroForm::SetGradientHeight(int Value) {
    FGradientHeight = std::max(0, Value);
}

void TVaDiroForm::SetCustomPicture(const std::string& Value) {
    if (Value == FCustomPicture) return;
    FCustomPicture = Value;
    PictureChanged();
}

gfx::TBitmap32* TVaDiroForm::BackgroundPicture() const {
    return FStyle == TVaDiroStyle::ssColor ? FColorBkGraphic.get() : FPictureBkGraphic.get();
}

TKvFrameMetrics TVaDiroForm::FrameMetrics() const {
    TKvFrameMetrics m;
    vcl::TForm* f = Form();
    m.Title = std::max(0, GetDPIScaledPixels(f, FTitleHeight));
    HWND h = FormHandle();
    bool zoomed = h && IsZoomed(h);
    // A layered border that is not transparent draws the frame of a picture-style form: the
    // form then has no frame lines, strips, resize zones or rounded corners of its own. This is
    // worked out here on every use; the settings stay as the application made them.
    bool border = BorderOwnsFrame();
    m.Frame = (zoomed || border) ? 0 : std::max(0, FOldFramWidth);
    m.HitTest = border ? 0 : FHitTestWidth;
    m.Flat = border || FFlatFrame;
    m.Round = !border && FRoundWindow;
    m.Gradient = FActiveGradient;
    m.GradientRows = std::max(0, GetDPIScaledPixels(f, FGradientHeight));
    return m;
}

bool TVaDiroForm::WindowSize(int& W, int& H) const {
    HWND h = FormHandle();
    RECT r;
    if (!h || !GetWindowRect(h, &r)) return false;
    W = r.Width();
    H = r.Height();
    return true;
}

// --- Change handling ---

void TVaDiroForm::BeginChange() {
    ++FChangeCount;
}

void TVaDiroForm::EndChange() {
    if (FChangeCount <= 0) return;
    if (--FChangeCount == 0) DoChanged();
}

void TVaDiroForm::InvalidateNC() {
    if (vcl::TForm* f = Form()) f->Perform(MM_NCINVALIDATE, 0, 0);
}

void TVaDiroForm::RefreshSkin() {
    if (vcl::TForm* f = Form()) f->Perform(MM_HSBCHANGED, 0, 0);
}

void TVaDiroForm::Restoring() {
    StartRestoring();
}

void TVaDiroForm::BroadcastMsg(UINT Msg) {
    vcl::TForm* f = Form();
    if (!f) return;
    for (int i = 0; i < f->ControlCount(); ++i)
        if (auto* w = dynamic_cast<vcl::TWinControl*>(f->Controls(i)); w && w->HandleAllocated())
            PostMessage(w->Handle(), Msg, 0, 0);
}

void TVaDiroForm::ApplyFrameGeometry() {
    HWND h = FormHandle();
    if (!h || !FActive || IsIconic(h)) return;
    TKvFrameMetrics m = FrameMetrics();
    int W = 0, H = 0;
    WindowSize(W, H);
    if (std::min(m.Title, H) == FCalcTitle && m.Frame == FCalcFrame) return;
    SetWindowPos(h, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TVaDiroForm::DoChanged() {
    if (Designing() || FChangeCount > 0 || FDoChanging) return;
    FDoChanging = true;
    vcl::TComponentRef<vcl::TComponent> alive(this);
    try {
        // The frame and the client area are invalidated, not painted here: together with a
        // changed client area or window shape they reach the screen in one paint.
        if (HWND h = FormHandle(); h && FActive) {
            ApplyFrameGeometry();
            FRgnChanged = true;
            RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        }
        if (Tag() != 99999) ResetGKvFormStyle();
        // Every skinned windowed control repaints against the new background; the walk takes
        // a snapshot since a repaint may run code that changes the registry.
        for (auto& ref : TKvWinControlHelperObj()->Snapshot())
            if (vcl::TWinControl* c = ref.Get(); c && c->HandleAllocated())
                RedrawWindow(c->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    } catch (...) {
        if (alive) FDoChanging = false;
        throw;
    }
    if (!alive) return;
    FDoChanging = false;
    vcl::FireEvent(this, Changed, this);
}

// --- Backgrounds ---

void TVaDiroForm::FillColorBk(gfx::TBitmap32& Dest, int W, int H, const TKvFrameMetrics& M) {
    Dest.SetSize(W, H);
    Dest.Clear(gfx::Color32(FClientBkColor));
    // The gradient starts at the window's top edge: the client area begins T rows below it.
    if (M.Gradient) Dest.Draw(0, -M.Title, *FColorBgBitmap);
}

void TVaDiroForm::EnsureColorBk(int W, int H, const TKvFrameMetrics& M) {
    // Moved to a wider monitor (or never built): the gradient strip is made again.
    if (M.Gradient && FColorBgBitmap->Width() < MonitorWidthOf(FormHandle()) + 10) {
        ResetBkColor();
        return;
    }
    if (FColorBkGraphic->Width() < W || FColorBkGraphic->Height() < H)
        FillColorBk(*FColorBkGraphic, W + 10, H + 10, M);
}

void TVaDiroForm::ResetBkColor() {
    if (Designing()) return;
    FColorBkGraphic->BeginUpdate();
    if (!gHSB.IsZero()) {
        FNCBkColor = MakeHSBColor(FTitlerColor, gHSB.H, gHSB.S, gHSB.B);
        FClientBkColor = MakeHSBColor(FColor, gHSB.H, gHSB.S, gHSB.B);
    } else {
        FNCBkColor = FTitlerColor;
        FClientBkColor = FColor;
    }
    int W = 0, H = 0;
    WindowSize(W, H);
    TKvFrameMetrics m = FrameMetrics();
    if (m.Gradient) {
        int g = m.GradientRows;
        FColorBgBitmap->SetSize(std::max(MonitorWidthOf(FormHandle()), W) + 10, g);
        if (g > 0) {
            // One column is computed and repeated across.
            gfx::TBitmap32 column(1, g);
            {
                vcl::TBitmap32Canvas canvas(column);
                FillGradient(canvas, FNCBkColor, FClientBkColor, gfx::Rect(0, 0, 1, g), false);
            }
            for (int y = 0; y < g; ++y) {
                gfx::TColor32* row = FColorBgBitmap->ScanLine(y);
                std::fill(row, row + FColorBgBitmap->Width(), column.Pixel(0, y));
            }
        }
    }
    FillColorBk(*FColorBkGraphic, W + 10, H + 10, m);
    FColorBkGraphic->EndUpdate();
}

void TVaDiroForm::BuildPictureBk(int W, int H, bool Soften) {
    gfx::TBitmap32& pic = *FPictureBgBitmap;
    gfx::TBitmap32& bk = *FPictureBkGraphic;
    int x = FPictureOffsetX, y = FPictureOffsetY;
    switch (FFillStyle) {
    case TKvFillStyle::mfsBlur:
        if (Soften && !pic.Empty()) {
            vcl::TBitmap bmp;
            CopyToBitmap(pic, bmp);
            MakeBmp(bmp, FPictureBgColor, {TSmoothSide::ssRight, TSmoothSide::ssBottom});
            CopyFromBitmap(bmp, pic);
        }
        bk.SetSize(W + 10, H + 10);
        bk.Clear(gfx::Color32(FPictureBgColor));
        bk.Draw(x, y, pic);
        break;
    case TKvFillStyle::mfsTile:
        FPictureBgColor = gfx::clWhite;
        bk.SetSize(W + 10, H + 10);
        bk.Clear(gfx::Color32(FPictureBgColor));
        if (!pic.Empty()) {
            // The tiling keeps the phase the offset gives it, and starts at or before the edge
            // so that no strip before the first tile stays unpainted.
            auto phase = [](int v, int n) { return ((v % n) + n) % n - (v % n ? n : 0); };
            TileBitmap(pic, bk, phase(x, pic.Width()), phase(y, pic.Height()));
        }
        break;
    case TKvFillStyle::mfsStretch:
        FPictureBgColor = gfx::clWhite;
        bk.SetSize(W + 10, H + 10);
        bk.Clear(gfx::Color32(FPictureBgColor));
        AutoStretchBitmap(&pic, &bk, true, 0);
        break;
    case TKvFillStyle::mfs9Block:
        FPictureBgColor = gfx::clWhite;
        bk.SetSize(W, H);
        bk.Clear(gfx::Color32(FPictureBgColor));
        if (!pic.Empty()) StretchBitmap(pic, bk, false);
        break;
    }
}

void TVaDiroForm::ResetBkGraphic() {
    if (Designing() || FCustomPicture.empty()) return;
    TVaDiroImage* image = TVaDiroResManagerObj()->GetImageByName(FCustomPicture, true);
    FPictureBgBitmap->BeginUpdate();
    FPictureBkGraphic->BeginUpdate();
    if (image) FPictureBgBitmap->Assign(*image);
    if (!gHSB.IsZero()) ApplyHSL(*FPictureBgBitmap, gHSB.H, gHSB.S, gHSB.B);
    TKvFrameMetrics m = FrameMetrics();
    FPictureOffsetX = FPictureOffsetY = 0;
    BorderTileOffset(m, FPictureOffsetX, FPictureOffsetY);
    int W = 0, H = 0;
    WindowSize(W, H);
    BuildPictureBk(W, H, true);
    FPictureBkGraphic->EndUpdate();
    FPictureBgBitmap->EndUpdate();
}

// --- Painting ---

void TVaDiroForm::DrawNCBoderSide(gfx::TBitmap32& B, TNCBoderSideKind Kind,
                                  const TKvFrameMetrics& M) const {
    HWND h = FormHandle();
    if (M.Flat || M.Frame <= 0 || (h && IsZoomed(h)) || B.Empty()) return;
    TFrameLines lines(B);
    const int L = 0, Tp = 0, R = B.Width() - 1;
    const int Bt = Kind == TNCBoderSideKind::skTitle ? B.Height() : B.Height() - 1;
    constexpr uint8_t C1 = 1, C2 = 2;
    const bool inner = FDoubleFrame;
    switch (Kind) {
    case TNCBoderSideKind::skTitle:
        lines.Line(L, Tp, R, Tp, C1);
        lines.Line(L, Tp, L, Bt, C1);
        lines.Line(R, Tp, R, Bt, C1);
        if (inner) {
            lines.Line(L + 1, Tp + 1, R - 1, Tp + 1, C2);
            lines.Line(L + 1, Tp + 1, L + 1, Bt, C2);
            lines.Line(R - 1, Tp + 1, R - 1, Bt, C2);
        }
        if (M.Round) {
            lines.Pixel(1, 1, C1);
            lines.Pixel(R - 1, 1, C1);
            if (M.Frame > 1 && inner) {
                lines.Pixel(2, 2, C2);
                lines.Pixel(R - 2, 2, C2);
            }
        }
        break;
    case TNCBoderSideKind::skLeft:
        // The side strips stop where the bottom strip begins, so their lines run their whole
        // height.
        lines.Line(L, Tp, L, B.Height(), C1);
        if (inner) lines.Line(L + 1, Tp, L + 1, B.Height(), C2);
        break;
    case TNCBoderSideKind::skRight:
        lines.Line(R, Tp, R, B.Height(), C1);
        if (inner) lines.Line(R - 1, Tp, R - 1, B.Height(), C2);
        break;
    case TNCBoderSideKind::skBottom:
        lines.Line(L, Bt, R, Bt, C1);
        lines.Line(L, Bt - 1, L, 2, C1);
        lines.Line(R, Bt - 1, R, 2, C1);
        if (inner) lines.Line(L + 1, Bt - 1, R - 1, Bt - 1, C2);
        if (M.Round) {
            lines.Pixel(1, Bt - 1, C1);
            lines.Pixel(R - 1, Bt - 1, C1);
        }
        break;
    }
    gfx::TColor32 c1 = FKeepFrameColor ? gfx::Color32(FFrameColor) : gfx::Color32(0, 0, 0, 128);
    lines.Flush(c1, gfx::Color32(255, 255, 255, 176));
}

void TVaDiroForm::DrawNCRect() {
    vcl::TForm* form = Form();
    HWND h = FormHandle();
    if (!form || !h || form->BorderStyle() == vcl::TBorderStyle::bsNone || !IsWindowVisible(h))
        return;
    int W = 0, H = 0;
    if (!WindowSize(W, H) || W <= 0 || H <= 0) return;
    TKvFrameMetrics m = FrameMetrics();
    // The frame is painted with the geometry the client area was computed with, so that frame
    // and client never overlap or leave a gap between them.
    if (FCalcTitle >= 0) m.Title = FCalcTitle;
    if (FCalcFrame >= 0) m.Frame = FCalcFrame;
    const int T = std::min(m.Title, H);
    const int F = std::min(m.Frame, std::min(W / 2, H - T));
    const int sideH = std::max(0, H - T - F);
    const bool colour = FStyle == TVaDiroStyle::ssColor;
    if (colour) {
        EnsureColorBk(W, H, m);
    } else if (FPictureBkGraphic->Width() < W || FPictureBkGraphic->Height() < H ||
               FFillStyle == TKvFillStyle::mfsStretch || FFillStyle == TKvFillStyle::mfs9Block) {
        BuildPictureBk(W, H, false);
    }
    HDC dc = GetWindowDC(h);
    if (!dc) return;
    int saved = SaveDC(dc);
    gfx::TBitmap32 bmp;
    // Title.
    if (T > 0) {
        bmp.SetSize(W, T);
        if (colour) {
            if (m.Gradient) {
                bmp.Clear(gfx::Color32(FClientBkColor));
                bmp.Draw(0, 0, *FColorBgBitmap);
            } else {
                bmp.Clear(gfx::Color32(FNCBkColor));
            }
        } else if (FKeepTitlerColor) {
            bmp.Clear(gfx::Color32(FTitlerColor));
        } else {
            CopyPixels(bmp, 0, 0, *FPictureBkGraphic, 0, 0, W, T);
        }
        PaintTitleControls(bmp);
        if (!colour || !FKeepTitlerColor) DrawNCBoderSide(bmp, TNCBoderSideKind::skTitle, m);
        BlitTo(dc, 0, 0, bmp);
    }
    // Left, right and bottom strips; each pixel of the frame belongs to one of them.
    if (F > 0) {
        gfx::TBitmap32& bk = colour ? *FColorBkGraphic : *FPictureBkGraphic;
        // Where the strips lie on the background: it is in client coordinates in the colour
        // style, in window coordinates in the picture style.
        const int oy = colour ? T : 0;
        auto strip = [&](int x, int y, int w, int hh, TNCBoderSideKind kind, int sx) {
            if (w <= 0 || hh <= 0) return;
            bmp.SetSize(w, hh);
            bmp.Clear(gfx::Color32(colour ? FClientBkColor : FPictureBgColor));
            CopyPixels(bmp, 0, 0, bk, sx, y - oy, w, hh);
            DrawNCBoderSide(bmp, kind, m);
            BlitTo(dc, x, y, bmp);
        };
        // The colour background's side strips are its first and last columns.
        int rightSrc = colour ? std::max(0, bk.Width() - F) : W - F;
        strip(0, T, F, sideH, TNCBoderSideKind::skLeft, 0);
        strip(W - F, T, F, sideH, TNCBoderSideKind::skRight, rightSrc);
        strip(0, H - F, W, F, TNCBoderSideKind::skBottom, 0);
    }
    RestoreDC(dc, saved);
    ReleaseDC(h, dc);
}

void TVaDiroForm::DrawClient(HDC DC) {
    int W = 0, H = 0;
    if (!DC || !WindowSize(W, H)) return;
    TKvFrameMetrics m = FrameMetrics();
    if (FCalcTitle >= 0) m.Title = FCalcTitle;
    if (FCalcFrame >= 0) m.Frame = FCalcFrame;
    if (FStyle == TVaDiroStyle::ssColor) {
        EnsureColorBk(W, H, m);
        BlitTo(DC, 0, 0, *FColorBkGraphic);
    } else {
        if (FPictureBkGraphic->Width() < W || FPictureBkGraphic->Height() < H ||
            FFillStyle == TKvFillStyle::mfsStretch || FFillStyle == TKvFillStyle::mfs9Block)
            BuildPictureBk(W, H, false);
        POINT o = ClientOrigin();
        BlitTo(DC, -o.X, -o.Y, *FPictureBkGraphic);
    }
}

POINT TVaDiroForm::ClientOrigin() const {
    HWND h = FormHandle();
    RECT wr;
    POINT o{0, 0};
    if (!h || !GetWindowRect(h, &wr) || !ClientToScreen(h, &o)) return {0, 0};
    return {o.X - wr.Left, o.Y - wr.Top};
}

void TVaDiroForm::DrawERASEBKGND(HDC DC) {
    if (!DC) return;
    if (FStyle == TVaDiroStyle::ssColor) {
        BlitTo(DC, 0, 0, *FColorBkGraphic);
    } else {
        POINT o = ClientOrigin();
        BlitTo(DC, -o.X, -o.Y, *FPictureBkGraphic);
    }
}

void TVaDiroForm::CreateNewRegion() {
    if (Designing() || FRgnChanging) return;
    HWND h = FormHandle();
    vcl::TForm* form = Form();
    if (!h || !form) return;
    FRgnChanging = true;
    form->DisableAlign();
    struct TGuard {
        TVaDiroForm* Self;
        vcl::TForm* Form;
        ~TGuard() {
            Form->EnableAlign();
            Self->FRgnChanging = false;
        }
    } guard{this, form};
    if (!FRgnChanged) return;
    FRgnChanged = false;
    int W = 0, H = 0;
    if (!WindowSize(W, H)) return;
    TKvFrameMetrics m = FrameMetrics();
    HRGN rgn;
    if (!m.Round || IsZoomed(h)) {
        rgn = CreateRectRgn(0, 0, W + 1, H + 1);
    } else {
        rgn = CreateRoundRectRgn(0, 0, W + 1, H + 1, 4, 4);
        if (m.Frame <= 1 && !m.Flat) {
            // A one-pixel frame keeps square bottom corners.
            HRGN bottom = CreateRectRgn(0, H - 10, W + 1, H + 1);
            CombineRgn(rgn, rgn, bottom, RGN_OR);
            DeleteObject(bottom);
        }
    }
    // The paint that follows covers what the new shape shows, so the window is not invalidated
    // again (which would paint the frame a second time).
    SetWindowRgn(h, rgn, false);
    DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
    if (style & (WS_BORDER | WS_DLGFRAME)) {
        FRemovedStyle |= style & (WS_BORDER | WS_DLGFRAME);
        SetWindowLong(h, GWL_STYLE, LONG_PTR(style & ~(WS_BORDER | WS_DLGFRAME)));
    }
    // The class background: a brush of this form's own, so that no other form of the class
    // deletes it, and this form deletes only its own.
    HBRUSH old = FBgDefBrush;
    FBgDefBrush =
        CreateSolidBrush(FStyle == TVaDiroStyle::ssColor ? FClientBkColor : FPictureBgColor);
    SetClassLong(h, GCL_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(FBgDefBrush));
    if (old) DeleteObject(old);
    LONG_PTR cs = GetClassLong(h, GCL_STYLE);
    if (cs & LONG_PTR(CS_VREDRAW | CS_HREDRAW))
        SetClassLong(h, GCL_STYLE, cs & ~LONG_PTR(CS_VREDRAW | CS_HREDRAW));
}

} // namespace vadiro
