/*
 * Implements a skinned scroll bar whose parts are laid out and painted from named skin images. The
 * range setters keep Position inside [Min, Max - PageSize + 1]. CalcRects maps that position onto
 * a thumb centre between a first and a last centre (Offset1, Offset2), and CalcValue maps a
 * dragged offset back to a position. A press on an arrow or the thumb is captured in
 * CaptureButton, and presses on the arrows or the track start the TMID_ScrollRepeat timer, whose
 * WM_TIMER ticks in Dispatch repeat the step that TimerMode names. Events go through Fire and are
 * followed by TComponentRef checks, because any handler may free the bar.
 */
#include "controls/uVaDiroScrollBar.h"

#include "core/uKvComm.h"
#include "core/uKvGr32Lib.h"
#include "platform/vcl/Streaming.h"
#include "resources/uVaDiroResManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vadiro {

using namespace win;
using vcl::TComponentRef;
using vcl::TMessage;
using vcl::TScrollBarKind;

namespace {

// Rounds to nearest, halves to even (the default rounding mode).
// The last position a page fits from (Max without a page), free of overflow at the ends of the
// integer range.
int64_t UpperBound(int Max, int Page) {
    // Example: Max 100 with Page 10 gives 91, so the page covers 91..100; the sum is done in 64
    // bits so Max near INT_MAX or Page near INT_MIN cannot overflow.
    return Page != 0 ? int64_t(Max) - Page + 1 : Max;
}

// Saturates a 64-bit result back into int, so sums like Position + Delta stop at the int limits
// instead of wrapping.
int ClampInt(int64_t v) {
    return int(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Example: 72.5 gives 72 and 73.5 gives 74.
int RoundEven(double v) {
    return int(std::nearbyint(v));
}

TVaDiroImage* Image(const TKvResID& Id) {
    return TVaDiroResManagerObj()->GetImageByName(Id, true);
}

// Half-open test: a point on the right or bottom edge lies outside, so two touching parts never
// both claim a pixel.
bool HitPart(const TRect& R, int X, int Y) {
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

// The published properties, registered once for component streaming. The range comes before
// the position so that a stored position is read into its own range.
void RegisterScrollBarClass() {
    // Runs on every call, ahead of the once-only block, so the base control classes are registered
    // before this one is registered against TVaDiroCustomControl.
    RegisterVaDiroCtrlsClasses();
    // A function-local static is initialised exactly once, even when several threads reach it, so
    // repeated constructor calls register the properties only once.
    static const bool done = [] {
        using B = TVaDiroScrollBar;
        auto c = vcl::RegisterClass<B, TVaDiroCustomControl>("TVaDiroScrollBar");
        c.Enumeration<TScrollBarKind>("Kind", &B::Kind, &B::SetKind, {"sbHorizontal", "sbVertical"})
            .Default(TScrollBarKind::sbHorizontal)
            .Integer("Min", &B::Min, &B::SetMin)
            .Default(0)
            .Integer("Max", &B::Max, &B::SetMax)
            .Default(100)
            .Integer("PageSize", &B::PageSize, &B::SetPageSize)
            .Default(0)
            .Integer("Position", &B::Position, &B::SetPosition)
            .Default(0)
            .Integer("SmallChange", &B::SmallChange, &B::SetSmallChange)
            .Default(1)
            .Integer("LargeChange", &B::LargeChange, &B::SetLargeChange)
            .Default(1)
            .Boolean("AutoHide", &B::AutoHide, &B::SetAutoHide)
            .Default(false)
            .Boolean("CanFocused", &B::CanFocused, &B::SetCanFocused)
            .Default(false);
// Each image property defaults to "VaDiro" plus its name, matching the ids the constructor gives,
// so a fresh bar carries its default values.
#define VADIRO_SB_PROP(Name)                                                                       \
    c.String(#Name, &B::Name, &B::Set##Name).Default(std::string("VaDiro" #Name));
        VADIRO_SB_PROP(Scrollbar_bar_down)
        VADIRO_SB_PROP(Scrollbar_bar_highlight)
        VADIRO_SB_PROP(Scrollbar_bar_normal)
        VADIRO_SB_PROP(Scrollbar_bkg)
        VADIRO_SB_PROP(Scrollbar_horzbar_down)
        VADIRO_SB_PROP(Scrollbar_horzbar_highlight)
        VADIRO_SB_PROP(Scrollbar_horzbar_normal)
        VADIRO_SB_PROP(Scrollbar_horz_bkg)
        VADIRO_SB_PROP(Scrollbar_arrowup_normal)
        VADIRO_SB_PROP(Scrollbar_arrowup_highlight)
        VADIRO_SB_PROP(Scrollbar_arrowup_down)
        VADIRO_SB_PROP(Scrollbar_arrowdown_normal)
        VADIRO_SB_PROP(Scrollbar_arrowdown_highlight)
        VADIRO_SB_PROP(Scrollbar_arrowdown_down)
        VADIRO_SB_PROP(Scrollbar_arrowleft_normal)
        VADIRO_SB_PROP(Scrollbar_arrowleft_highlight)
        VADIRO_SB_PROP(Scrollbar_arrowleft_down)
        VADIRO_SB_PROP(Scrollbar_arrowright_normal)
        VADIRO_SB_PROP(Scrollbar_arrowright_highlight)
        VADIRO_SB_PROP(Scrollbar_arrowright_down)
#undef VADIRO_SB_PROP
        return true;
    }();
    (void)done;
}

} // namespace

void RegisterVaDiroScrollBarClasses() {
    RegisterScrollBarClass();
}

TVaDiroScrollBar::TVaDiroScrollBar(vcl::TComponent* AOwner)
    : TVaDiroCustomControl(AOwner), FScrollbar_bar_down("VaDiroScrollbar_bar_down"),
      FScrollbar_bar_highlight("VaDiroScrollbar_bar_highlight"),
      FScrollbar_bar_normal("VaDiroScrollbar_bar_normal"), FScrollbar_bkg("VaDiroScrollbar_bkg"),
      FScrollbar_horzbar_down("VaDiroScrollbar_horzbar_down"),
      FScrollbar_horzbar_highlight("VaDiroScrollbar_horzbar_highlight"),
      FScrollbar_horzbar_normal("VaDiroScrollbar_horzbar_normal"),
      FScrollbar_horz_bkg("VaDiroScrollbar_horz_bkg"),
      FScrollbar_arrowup_normal("VaDiroScrollbar_arrowup_normal"),
      FScrollbar_arrowup_highlight("VaDiroScrollbar_arrowup_highlight"),
      FScrollbar_arrowup_down("VaDiroScrollbar_arrowup_down"),
      FScrollbar_arrowdown_normal("VaDiroScrollbar_arrowdown_normal"),
      FScrollbar_arrowdown_highlight("VaDiroScrollbar_arrowdown_highlight"),
      FScrollbar_arrowdown_down("VaDiroScrollbar_arrowdown_down"),
      FScrollbar_arrowleft_normal("VaDiroScrollbar_arrowleft_normal"),
      FScrollbar_arrowleft_highlight("VaDiroScrollbar_arrowleft_highlight"),
      FScrollbar_arrowleft_down("VaDiroScrollbar_arrowleft_down"),
      FScrollbar_arrowright_normal("VaDiroScrollbar_arrowright_normal"),
      FScrollbar_arrowright_highlight("VaDiroScrollbar_arrowright_highlight"),
      FScrollbar_arrowright_down("VaDiroScrollbar_arrowright_down") {
    // Registers the properties on first construction, so a bar made in code can be streamed
    // without an earlier explicit call.
    RegisterScrollBarClass();
    SetColor(gfx::clWhite);
    SetTabStop(false);
    // 200 by 19 suits the default horizontal kind; a later WM_SIZE sets the height to the track
    // image's own height.
    SetBounds(Left(), Top(), 200, 19);
}

TVaDiroScrollBar::~TVaDiroScrollBar() {
    // Undoes the FreeNotification taken in SetBindingWinControl, so the bound control keeps no
    // pointer to a freed bar.
    if (FBindingWinControl) FBindingWinControl->RemoveFreeNotification(this);
}

// --- Properties ---

#define VADIRO_SB_SETTER(Name)                                                                     \
    void TVaDiroScrollBar::Set##Name(const TKvResID& AValue) {                                     \
        if (F##Name == AValue) return;                                                             \
        F##Name = AValue;                                                                          \
        Invalidate();                                                                              \
    }
// Each generated setter skips the repaint when the id is unchanged.
VADIRO_SB_SETTER(Scrollbar_bar_down)
VADIRO_SB_SETTER(Scrollbar_bar_highlight)
VADIRO_SB_SETTER(Scrollbar_bar_normal)
VADIRO_SB_SETTER(Scrollbar_bkg)
VADIRO_SB_SETTER(Scrollbar_horzbar_down)
VADIRO_SB_SETTER(Scrollbar_horzbar_highlight)
VADIRO_SB_SETTER(Scrollbar_horzbar_normal)
VADIRO_SB_SETTER(Scrollbar_horz_bkg)
VADIRO_SB_SETTER(Scrollbar_arrowup_normal)
VADIRO_SB_SETTER(Scrollbar_arrowup_highlight)
VADIRO_SB_SETTER(Scrollbar_arrowdown_normal)
VADIRO_SB_SETTER(Scrollbar_arrowdown_highlight)
VADIRO_SB_SETTER(Scrollbar_arrowdown_down)
VADIRO_SB_SETTER(Scrollbar_arrowleft_normal)
VADIRO_SB_SETTER(Scrollbar_arrowleft_highlight)
VADIRO_SB_SETTER(Scrollbar_arrowleft_down)
VADIRO_SB_SETTER(Scrollbar_arrowright_normal)
VADIRO_SB_SETTER(Scrollbar_arrowright_highlight)
VADIRO_SB_SETTER(Scrollbar_arrowright_down)
#undef VADIRO_SB_SETTER

// Only stored: the pressed up arrow is seen at the next repaint.
void TVaDiroScrollBar::SetScrollbar_arrowup_down(const TKvResID& AValue) {
    FScrollbar_arrowup_down = AValue;
}

void TVaDiroScrollBar::SetPosition(int AValue) {
    // The lower bound wins when a page larger than the range leaves no room.
    AValue = std::max(FMin, ClampInt(std::min<int64_t>(AValue, UpperBound(FMax, FPageSize))));
    // An unchanged position neither repaints nor fires OnChange.
    if (AValue == FPosition) return;
    FPosition = AValue;
    Invalidate();
    Fire(OnChange);
}

void TVaDiroScrollBar::SetRange(int AMin, int AMax, int APosition, int APageSize) {
    // In the designer the stored properties stand as they are and are not overwritten by a host's
    // runtime range.
    if (IsDesigning(this)) return;
    // SetPosition below may fire OnChange, and a handler can free the bar; the check after it
    // stops before any member is touched.
    TComponentRef<TVaDiroScrollBar> alive(this);
    FMin = AMin;
    FMax = AMax;
    // A page below nothing means no page.
    FPageSize = std::max(APageSize, 0);
    // Example: AMin 0, AMax 99, page 20 gives 80, so APosition 90 goes through SetPosition(80) and
    // fires OnChange only if the old position was not already 80.
    int64_t upper = UpperBound(AMax, FPageSize);
    if (APosition < AMin)
        SetPosition(FMin);
    else if (APosition > upper)
        SetPosition(ClampInt(upper));
    else
        FPosition = APosition;
    if (!alive) return;
    // With AutoHide the bar is shown exactly while there is a page; nothing is done when
    // visibility already matches.
    if (FAutoHide && Visible() != (FPageSize != 0)) {
        SetVisible(FPageSize != 0);
        // The parent re-aligns on the TMID_ScrollRealign tick 50 ms later, which Dispatch handles
        // by nudging the height.
        if (Align() != vcl::TAlign::alNone) StartTimer(TMID_ScrollRealign, 50);
    }
    Invalidate();
}

void TVaDiroScrollBar::SetPageSize(int AValue) {
    // Example: Min 0, Max 99, Position 90 gives a range of 100, so a page of 10 is taken (100 >=
    // 100) and 11 is refused; a refused value leaves the old page but still repaints.
    if (AValue >= 0 && int64_t(FMax) - FMin + 1 >= int64_t(AValue) + FPosition) FPageSize = AValue;
    Invalidate();
}

void TVaDiroScrollBar::SetMax(int AValue) {
    FMax = AValue;
    // Keep Position at most the last position a page still fits from, measured from Min (the
    // range does not start at 0 in general).
    int64_t upper = UpperBound(FMax, FPageSize);
    // Checked against the upper bound first and Min second, so Min wins when the page leaves no
    // room; no OnChange either way.
    if (FPosition > upper) FPosition = ClampInt(upper);
    if (FPosition < FMin) FPosition = FMin;
    Invalidate();
}

void TVaDiroScrollBar::SetMin(int AValue) {
    FMin = AValue;
    // Only raises Position to the new Min; Position is not checked against the upper bound here,
    // and OnChange does not fire.
    if (FPosition < FMin) FPosition = FMin;
    Invalidate();
}

void TVaDiroScrollBar::SetSmallChange(int AValue) {
    FSmallChange = AValue;
    Invalidate();
}

void TVaDiroScrollBar::SetLargeChange(int AValue) {
    FLargeChange = AValue;
    Invalidate();
}

void TVaDiroScrollBar::SetKind(TScrollBarKind AValue) {
    if (AValue != FKind) {
        FKind = AValue;
        Invalidate();
    }
    bool vertical = FKind == TScrollBarKind::sbVertical;
    // Runs even when the kind is unchanged, so setting the same kind still turns a bar of the
    // wrong shape; for example a 200 by 19 bar made vertical becomes 19 by 200.
    if ((vertical && Width() > Height()) || (!vertical && Height() > Width()))
        SetBounds(Left(), Top(), Height(), Width());
}

void TVaDiroScrollBar::SetAutoHide(bool AValue) {
    FAutoHide = AValue;
    // Turning AutoHide off does not show the bar again; only SetRange or an explicit SetVisible
    // brings it back.
    if (AValue) SetVisible(false);
}

void TVaDiroScrollBar::SetCanFocused(bool AValue) {
    FCanFocused = AValue;
    // Keyboard and wheel handling in KeyDown and Dispatch is gated on FCanFocused, so this flag
    // also turns those on and off.
    SetTabStop(AValue);
}

void TVaDiroScrollBar::SetBindingWinControl(vcl::TWinControl* AValue) {
    if (FBindingWinControl == AValue) return;
    // Drops the notification on the old control before taking one on the new, so only the bound
    // control can clear the pointer.
    if (FBindingWinControl) FBindingWinControl->RemoveFreeNotification(this);
    FBindingWinControl = AValue;
    if (AValue) AValue->FreeNotification(this);
}

void TVaDiroScrollBar::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TVaDiroCustomControl::Notification(AComponent, Operation);
    // Clears the pointer when the bound control is freed, so the destructor never calls into a
    // freed control.
    if (Operation == vcl::TOperation::opRemove && AComponent == FBindingWinControl)
        FBindingWinControl = nullptr;
}

void TVaDiroScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TVaDiroCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Any size change repaints, because CalcRects lays the parts out from the current Width and
    // Height during painting.
    Invalidate();
}

int TVaDiroScrollBar::GetRealSize() {
    if (FKind == TScrollBarKind::sbHorizontal) {
        TVaDiroImage* img = Image(FScrollbar_horz_bkg);
        return img ? img->Height() : Height();
    }
    TVaDiroImage* img = Image(FScrollbar_bkg);
    return img ? img->Width() : Width();
}

// --- Geometry ---

void TVaDiroScrollBar::CalcRects() {
    int W = Width(), H = Height();
    // Minimum thumb length: 21 pixels at the bar's DPI scale; it applies even when the track is
    // shorter, so the thumb can then overrun the track.
    int tmin = GetDPIScaledPixels(this, 21);
    bool horz = FKind == TScrollBarKind::sbHorizontal;
    TVaDiroImage* A = Image(horz ? FScrollbar_arrowleft_normal : FScrollbar_arrowup_normal);
    // Without the arrow image the rectangles keep their last layout, and the hit tests use that
    // layout.
    if (!A) return;
    TRect track;
    if (horz) {
        // Horizontal: DOWNBUTTON sits at the left and UPBUTTON at the right, both as wide as the
        // arrow image; vertical: DOWNBUTTON at the top and UPBUTTON at the bottom.
        FButtons[DOWNBUTTON].R = gfx::Rect(0, 0, A->Width(), A->Height());
        FButtons[UPBUTTON].R = gfx::Rect(W - A->Width(), 0, W, H);
        track = gfx::Rect(A->Width(), 0, W - A->Width(), H);
    } else {
        FButtons[DOWNBUTTON].R = gfx::Rect(0, 0, W, A->Height());
        FButtons[UPBUTTON].R = gfx::Rect(0, H - A->Height(), W, H);
        track = gfx::Rect(0, A->Height(), W, H - A->Height());
    }
    NewTrackArea = track;
    int trackLen = horz ? track.Width() : track.Height();
    int len;
    double ratio;
    if (FPageSize != 0) {
        int64_t range = int64_t(FMax) - FMin + 1;
        // Never longer than the track (a page larger than the range).
        double l = range == 0 ? 0.0 : double(trackLen) * FPageSize / double(range);
        len = RoundEven(std::clamp(l, 0.0, double(std::max(trackLen, 0))));
        len = std::max(len, tmin);
        int64_t XMax = UpperBound(FMax, FPageSize);
        // Progress runs from Min to the last position a page fits from, so Position 91 with Min 0,
        // Max 100, Page 10 gives ratio 1 and puts the thumb at the far end.
        double done = double(int64_t(FPosition) - FMin), span = double(XMax - FMin);
        // When the page leaves no room to move, a horizontal thumb sits at the far end and a
        // vertical one at the start.
        if (horz)
            ratio = FMin < XMax ? done / span : 1.0;
        else
            ratio = XMax - FMin >= 1 ? done / span : 0.0;
    } else {
        len = tmin;
        // Without a page the thumb has the minimum length and the ratio spans the full Min..Max
        // range.
        ratio =
            FMax == FMin ? 0.0 : double(int64_t(FPosition) - FMin) / double(int64_t(FMax) - FMin);
    }
    // A non-finite ratio puts the thumb at the start, and anything outside 0..1 is pulled back
    // into the track.
    ratio = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
    // The thumb spans its whole length: an odd length keeps its last pixel, and the last centre
    // leaves the thumb's far half (the larger one) inside the track.
    int start = horz ? track.Left : track.Top;
    int end = horz ? track.Right : track.Bottom;
    Offset1 = start + len / 2;
    Offset2 = end - (len - len / 2);
    // Example: W 200, arrow width 17, len 21: track 17..183, Offset1 27, Offset2 172; ratio 0.5
    // gives 72.5, rounded to 72, so the centre is 99 and the thumb covers 89..110.
    BOffset = RoundEven((Offset2 - Offset1) * ratio);
    int centre = Offset1 + BOffset;
    int t0 = centre - len / 2;
    if (horz)
        FButtons[THUMB].R = gfx::Rect(t0, track.Top, t0 + len, track.Bottom);
    else
        FButtons[THUMB].R = gfx::Rect(track.Left, t0, track.Right, t0 + len);
}

int TVaDiroScrollBar::CalcValue(int AOffset) {
    auto clamp01 = [](double r) {
        // NaN counts as the far end, so a broken offset drives the position to the top of the
        // range.
        if (std::isnan(r)) return 1.0;
        return std::clamp(r, 0.0, 1.0);
    };
    if (FPageSize != 0) {
        bool horz = FKind == TScrollBarKind::sbHorizontal;
        // Uses the thumb length from the last layout, so it must have been laid out (MouseDown
        // calls CalcRects) before a drag reaches here.
        const TRect& t = FButtons[THUMB].R;
        int len = horz ? t.Width() : t.Height();
        int start = horz ? NewTrackArea.Left : NewTrackArea.Top;
        int end = horz ? NewTrackArea.Right : NewTrackArea.Bottom;
        Offset1 = start + len / 2;
        Offset2 = end - (len - len / 2);
        int span = Offset2 - Offset1;
        // AOffset is the pointer's travel since the grip, and OldBOffset is the thumb's centre
        // offset at the grip. Example: span 145, OldBOffset 72, travel +29 gives r = 101/145, and
        // with Min 0, Max 100, Page 10 that is 91 steps times r, 63.4, so position 63.
        double r = span > 0 ? double(AOffset + OldBOffset) / span : 0.0;
        double steps = double(int64_t(FMax) - FMin - FPageSize + 1);
        return ClampInt(int64_t(std::nearbyint(steps * clamp01(r))) + FMin);
    }
    // Without a page, Offset1 and Offset2 come from the last CalcRects, and MouseMove has already
    // added OldBOffset to AOffset.
    int span = Offset2 - Offset1;
    double r = span > 0 ? double(AOffset) / span : 0.0;
    return ClampInt(int64_t(std::nearbyint(double(int64_t(FMax) - FMin) * clamp01(r))) + FMin);
}

// --- Painting ---

bool TVaDiroScrollBar::IsFocusedBar() {
    return FCanFocused && Focused();
}

void TVaDiroScrollBar::DrawBody(TBitmap32& Bitmap) {
    if (Width() <= 0 || Height() <= 0) return;
    TVaDiroImage* leftH = Image(FScrollbar_arrowleft_highlight);
    TVaDiroImage* upH = Image(FScrollbar_arrowup_highlight);
    TVaDiroImage* horzBkg = Image(FScrollbar_horz_bkg);
    TVaDiroImage* vertBkg = Image(FScrollbar_bkg);
    // Needs all four base images; if any is missing nothing is drawn at all, not even the thumb.
    if (!leftH || !upH || !horzBkg || !vertBkg) return;
    CalcRects();
    bool horz = FKind == TScrollBarKind::sbHorizontal;
    if (horz) {
        int w = Width() - 2 * leftH->Width();
        if (w > 0) {
            // The track background is stretched over the space between the two arrows, never below
            // its own size; the horizontal kind takes both arrow widths from the left arrow's
            // highlight image.
            w = std::max(w, horzBkg->Width());
            if (auto img = ResizeHorzImg(horzBkg, w, 0)) Bitmap.Draw(leftH->Width(), 0, *img);
        }
    } else {
        int h = Height() - 2 * upH->Height();
        if (h > 0) {
            h = std::max(h, vertBkg->Height());
            if (auto img = ResizeVertImg(vertBkg, h)) Bitmap.Draw(0, upH->Height(), *img);
        }
    }
    bool focused = IsFocusedBar();
    auto drawAlong = [&](TVaDiroImage* img, const TRect& R) {
        if (!img) return;
        int len = horz ? R.Width() : R.Height();
        if (len <= 0) return;
        auto part = horz ? ResizeHorzImg(img, len, 0) : ResizeVertImg(img, len);
        if (part) Bitmap.Draw(R.Left, R.Top, *part);
    };
    // A disabled bar shows only its track and arrows; MouseDown likewise ignores its thumb.
    if (Enabled()) {
        const TkvControlButton& t = FButtons[THUMB];
        // A focusable bar that has the focus draws its thumb pressed; otherwise pressed beats
        // hover, and hover beats normal.
        const TKvResID& id =
            (t.Down || focused) ? (horz ? FScrollbar_horzbar_down : FScrollbar_bar_down)
            : t.MouseIn         ? (horz ? FScrollbar_horzbar_highlight : FScrollbar_bar_highlight)
                                : (horz ? FScrollbar_horzbar_normal : FScrollbar_bar_normal);
        drawAlong(Image(id), t.R);
    }
    auto drawArrow = [&](int I, const TKvResID& Down, const TKvResID& Hot, const TKvResID& Normal) {
        const TkvControlButton& b = FButtons[I];
        const TKvResID* id = nullptr;
        // An arrow is drawn only while pressed, hovered, focused or while the mouse is anywhere
        // over the bar, so the arrows vanish when the pointer leaves.
        if (b.Down || focused)
            id = &Down;
        else if (b.MouseIn)
            id = &Hot;
        else if (FMouseInClientRect)
            id = &Normal;
        if (id) drawAlong(Image(*id), b.R);
    };
    if (horz) {
        // UPBUTTON raises the position, so it takes the right arrow when horizontal and the down
        // arrow when vertical.
        drawArrow(UPBUTTON, FScrollbar_arrowright_down, FScrollbar_arrowright_highlight,
                  FScrollbar_arrowright_normal);
        drawArrow(DOWNBUTTON, FScrollbar_arrowleft_down, FScrollbar_arrowleft_highlight,
                  FScrollbar_arrowleft_normal);
    } else {
        drawArrow(UPBUTTON, FScrollbar_arrowdown_down, FScrollbar_arrowdown_highlight,
                  FScrollbar_arrowdown_normal);
        drawArrow(DOWNBUTTON, FScrollbar_arrowup_down, FScrollbar_arrowup_highlight,
                  FScrollbar_arrowup_normal);
    }
}

// --- Mouse ---

bool TVaDiroScrollBar::Fire(const vcl::TNotifyEvent& Event) {
    // The reference is taken before the handler runs, so it can report whether the handler freed
    // the bar.
    TComponentRef<TVaDiroScrollBar> alive(this);
    vcl::FireEvent(this, Event, this);
    return bool(alive);
}

void TVaDiroScrollBar::StartTimer(uintptr_t Id, unsigned Ms) {
    // Without a window handle no timer starts. Win32 SetTimer with an id already running on the
    // same window replaces that timer, which is how the 11 ms start later becomes a 50 ms repeat.
    if (HandleAllocated()) SetTimer(Handle(), Id, Ms, nullptr);
}

void TVaDiroScrollBar::StopTimer(uintptr_t Id) {
    if (HandleAllocated()) KillTimer(Handle(), Id);
}

void TVaDiroScrollBar::StepBy(int Delta) {
    // The sum is taken in 64 bits, so a large SmallChange or LargeChange saturates instead of
    // wrapping; SetPosition then clamps it to the range.
    SetPosition(ClampInt(int64_t(FPosition) + Delta));
}

void TVaDiroScrollBar::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TVaDiroScrollBar> alive(this);
    // The base handler runs first and may free the bar, hence the alive check before any member is
    // read.
    TVaDiroCustomControl::MouseDown(Button, Shift, X, Y);
    if (!alive || Button != vcl::TMouseButton::mbLeft) return;
    MouseD = true;
    MX = X;
    MY = Y;
    CalcRects();
    // Each press starts with no repeat, and WaitMode makes the first timer tick only switch the
    // timer to its 50 ms repeat.
    TimerMode = 0;
    WaitMode = true;
    // The thumb is tested first, so where it overlaps an arrow the thumb wins; the first hit is
    // captured until MouseUp.
    for (int i : {THUMB, UPBUTTON, DOWNBUTTON}) {
        // A disabled bar has no thumb to take hold of.
        if (i == THUMB && !Enabled()) continue;
        if (HitPart(FButtons[i].R, X, Y)) {
            CaptureButton = i;
            ButtonDown(i);
            return;
        }
    }
    if (!HitPart(NewTrackArea, X, Y)) return;
    const TRect& t = FButtons[THUMB].R;
    int thumbStart = FKind == TScrollBarKind::sbHorizontal ? t.Left : t.Top;
    // A track click before the thumb pages back (TimerMode 3); any other track point pages forward
    // (TimerMode 4). The repeat in Dispatch keeps paging until the thumb reaches the pointer.
    if (Along(X, Y) < thumbStart) {
        StepBy(-FLargeChange);
        if (!alive) return;
        TimerMode = 3;
        StartTimer(TMID_ScrollRepeat, 11);
        // OnPageUp and OnPageDown fire after the step, so handlers see the new position.
        Fire(OnPageUp);
    } else {
        StepBy(FLargeChange);
        if (!alive) return;
        TimerMode = 4;
        StartTimer(TMID_ScrollRepeat, 11);
        Fire(OnPageDown);
    }
}

void TVaDiroScrollBar::ButtonDown(int I) {
    TComponentRef<TVaDiroScrollBar> alive(this);
    FButtons[I].Down = true;
    Invalidate();
    if (I == UPBUTTON) {
        // A handler for the arrow replaces the built-in step; if the handler frees the bar, no
        // timer is started.
        if (OnUpButtonClick) {
            if (!Fire(OnUpButtonClick)) return;
        } else {
            StepBy(FSmallChange);
            if (!alive) return;
        }
        // TimerMode 2 repeats the up arrow and 1 the down arrow; Dispatch reads the same codes.
        TimerMode = 2;
        StartTimer(TMID_ScrollRepeat, 11);
    } else if (I == DOWNBUTTON) {
        if (OnDownButtonClick) {
            if (!Fire(OnDownButtonClick)) return;
        } else {
            StepBy(-FSmallChange);
            if (!alive) return;
        }
        TimerMode = 1;
        StartTimer(TMID_ScrollRepeat, 11);
    } else {
        // Records the grip point along the bar, the thumb's centre offset and the position, which
        // MouseMove and CalcValue measure the drag from.
        OMPos = Along(MX, MY);
        OldBOffset = BOffset;
        OldPosition = FPosition;
        FDown = true;
        Invalidate();
    }
}

void TVaDiroScrollBar::ButtonUp(int I) {
    FButtons[I].Down = false;
    // A part still under the pointer keeps its hover look after release.
    if (ActiveButton != I) FButtons[I].MouseIn = false;
    Invalidate();
    if (I == THUMB)
        FDown = false;
    else
        StopTimer(TMID_ScrollRepeat);
}

void TVaDiroScrollBar::TestActive(int X, int Y) {
    int hit = -1;
    for (int i : {THUMB, UPBUTTON, DOWNBUTTON})
        if (HitPart(FButtons[i].R, X, Y)) {
            hit = i;
            break;
        }
    // While a part is captured, only that part can be active. Example: dragging the thumb over an
    // arrow leaves no part active, so the arrow does not light up.
    if (CaptureButton != -1 && hit != CaptureButton) hit = -1;
    if (hit == ActiveButton) return;
    OldActiveButton = ActiveButton;
    ActiveButton = hit;
    if (OldActiveButton != -1) {
        FButtons[OldActiveButton].MouseIn = false;
        // The repeat pauses while the pointer is off the held arrow.
        if (OldActiveButton != THUMB && FButtons[OldActiveButton].Down)
            StopTimer(TMID_ScrollRepeat);
    }
    if (ActiveButton != -1) {
        FButtons[ActiveButton].MouseIn = true;
        // Returning to a held arrow resumes the repeat at 50 ms, without the first short tick.
        if (ActiveButton != THUMB && FButtons[ActiveButton].Down) StartTimer(TMID_ScrollRepeat, 50);
    }
    Invalidate();
}

void TVaDiroScrollBar::MouseMove(vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TVaDiroScrollBar> alive(this);
    MX = X;
    // The last pointer position is kept for the track repeat, which checks it on every tick.
    MY = Y;
    TestActive(X, Y);
    if (FDown) {
        int along = Along(X, Y);
        // With a page, CalcValue adds OldBOffset itself; without one it is added here, so both
        // paths pass the same offset from the first centre.
        int off = FPageSize != 0 ? along - OMPos : along + OldBOffset - OMPos;
        SetPosition(CalcValue(off));
        if (!alive) return;
    }
    // The base handler runs after the position update, so it sees the new position.
    TVaDiroCustomControl::MouseMove(Shift, X, Y);
}

void TVaDiroScrollBar::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
    TComponentRef<TVaDiroScrollBar> alive(this);
    TVaDiroCustomControl::MouseUp(Button, Shift, X, Y);
    if (!alive || Button != vcl::TMouseButton::mbLeft) return;
    MouseD = false;
    // Codes 3 and 4 are the track repeats, which no captured part owns; arrow repeats stop in
    // ButtonUp.
    if (TimerMode > 2) {
        StopTimer(TMID_ScrollRepeat);
        TimerMode = 0;
    }
    int released = CaptureButton;
    CaptureButton = -1;
    if (released != -1) {
        ButtonUp(released);
        // OnLastChange fires on every release of the thumb, even when the drag left the position
        // unchanged.
        if (released == THUMB) Fire(OnLastChange);
    }
}

void TVaDiroScrollBar::MouseEnter() {
    if (IsDesigning(this)) return;
    FMouseInClientRect = true;
    Invalidate();
}

void TVaDiroScrollBar::MouseLeave() {
    if (IsDesigning(this)) return;
    FMouseInClientRect = false;
    // The active part keeps its hover state while a part is captured or the thumb is dragged,
    // since the pointer may come back before release.
    if (ActiveButton != -1 && CaptureButton == -1 && !FDown) {
        FButtons[ActiveButton].MouseIn = false;
        ActiveButton = -1;
    }
    if (MouseD && TimerMode > 3) {
        StopTimer(TMID_ScrollRepeat);
        TimerMode = 0;
    }
    Invalidate();
}

// --- Keyboard, wheel, timers ---

void TVaDiroScrollBar::KeyDown(WORD& Key, vcl::TShiftState Shift) {
    TComponentRef<TVaDiroScrollBar> alive(this);
    TVaDiroCustomControl::KeyDown(Key, Shift);
    // Arrow keys act only on a focusable bar: left and up decrease by SmallChange, right and down
    // increase.
    if (!alive || !FCanFocused) return;
    if (Key == VK_LEFT || Key == VK_UP)
        StepBy(-FSmallChange);
    else if (Key == VK_RIGHT || Key == VK_DOWN)
        StepBy(FSmallChange);
}

void TVaDiroScrollBar::Dispatch(TMessage& Message) {
    TComponentRef<TVaDiroScrollBar> alive(this);
    switch (Message.Msg) {
    case vcl::CM_WANTSPECIALKEY:
        // VK_LEFT to VK_DOWN covers the four arrow keys; answering 1 claims them for the bar so
        // they reach KeyDown.
        if (FCanFocused && Message.WParam >= VK_LEFT && Message.WParam <= VK_DOWN) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_MOUSEWHEEL:
        // An unfocused or unfocusable bar ignores the wheel without passing the message on.
        if (!FCanFocused || !Focused()) return; // dropped
        // Rolling toward the user (negative delta) moves the position up by SmallChange and
        // rolling away moves it down; a zero delta counts as toward.
        StepBy(GET_WHEEL_DELTA_WPARAM(Message.WParam) <= 0 ? FSmallChange : -FSmallChange);
        Message.Result = 0;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A focusable bar takes the focus first; a click it could not take the focus with is
        // swallowed. A bar that is not focusable leaves the focus where it is (with its host).
        if (FCanFocused && !Focused() && !IsDesigning(this)) {
            // FClicksDisabled blocks any CN_COMMAND that arrives while SetFocus runs, and is
            // cleared again once the focus has been taken.
            FClicksDisabled = true;
            if (CanFocus()) SetFocus();
            if (!alive) return;
            FClicksDisabled = false;
            if (!Focused()) return;
        }
        break;
    case vcl::CN_COMMAND:
        if (FClicksDisabled) return;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TVaDiroCustomControl::Dispatch(Message);
        // Focus changes repaint because a focused, focusable bar draws its thumb and arrows
        // pressed.
        if (alive) Invalidate();
        return;
    case WM_SIZE: {
        TVaDiroCustomControl::Dispatch(Message);
        if (!alive) return;
        // The bar is as thick as its track image.
        if (FKind == TScrollBarKind::sbHorizontal) {
            TVaDiroImage* img = Image(FScrollbar_horz_bkg);
            // A missing track image makes the bar 0 pixels thick.
            int h = img ? img->Height() : 0;
            if (Height() != h) SetHeight(h);
        } else {
            TVaDiroImage* img = Image(FScrollbar_bkg);
            int w = img ? img->Width() : 0;
            if (Width() != w) SetWidth(w);
        }
        return;
    }
    case WM_TIMER:
        if (Message.WParam == TMID_ScrollRealign) {
            StopTimer(TMID_ScrollRealign);
            // Shrinking and regrowing by one pixel makes the aligned parent lay out again after
            // AutoHide changed visibility; the timer is stopped first, so this runs once.
            SetHeight(Height() - 1);
            if (alive) SetHeight(Height() + 1);
            return;
        }
        if (Message.WParam == TMID_ScrollRepeat) {
            TVaDiroCustomControl::Dispatch(Message);
            if (!alive) return;
            // The first tick after a press only switches to the 50 ms repeat rate, without
            // stepping.
            if (WaitMode) {
                WaitMode = false;
                StartTimer(TMID_ScrollRepeat, 50);
                return;
            }
            switch (TimerMode) {
            case 1:
                // Arrow repeats keep firing at the ends of the range too; SetPosition then leaves
                // the position as it is and fires no OnChange.
                if (OnDownButtonClick)
                    Fire(OnDownButtonClick);
                else
                    StepBy(-FSmallChange);
                break;
            case 2:
                if (OnUpButtonClick)
                    Fire(OnUpButtonClick);
                else
                    StepBy(FSmallChange);
                break;
            case 3:
            case 4: {
                // Refreshes hover and layout from the last pointer position, since the thumb has
                // moved since the previous tick.
                TestActive(MX, MY);
                CalcRects();
                const TRect& t = FButtons[THUMB].R;
                bool horz = FKind == TScrollBarKind::sbHorizontal;
                int along = Along(MX, MY);
                // The repeat stops once the thumb reaches the pointer. Example: paging forward
                // with the pointer at 150 keeps going while the thumb ends at or before 150.
                bool go = TimerMode == 3 ? along < (horz ? t.Left : t.Top)
                                         : along >= (horz ? t.Right : t.Bottom);
                if (!go) {
                    StopTimer(TMID_ScrollRepeat);
                    TimerMode = 0;
                    break;
                }
                bool up = TimerMode == 3;
                StepBy(up ? -FLargeChange : FLargeChange);
                if (!alive) return;
                Fire(up ? OnPageUp : OnPageDown);
                break;
            }
            default:
                break;
            }
            return;
        }
        break;
    default:
        break;
    }
    // Every other message, and every timer id not handled above, goes to the base control.
    TVaDiroCustomControl::Dispatch(Message);
}

} // namespace vadiro
