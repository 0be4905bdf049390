/*
 * Implements the corner button, a colour button whose defaults give a white, rounded, fully
 * bordered face and whose Corners set chooses which corners are rounded. DrawBody builds the face
 * in a bitmap seeded from Dst. It lays a rounded fill in the state colour, then a stroked outline
 * when a rounded corner meets two bordered sides, then opaque squares over unrounded corners. Next
 * it draws bands BorderWidth thick along each side, and last the icon and caption through the
 * colour button's FaceRects and DrawIconAndCaption.
 */
#include "controls/uVaDiroCornerButton.h"

#include "core/uKvComm.h"
#include "platform/gfx/VectorPath.h"
#include "platform/vcl/Streaming.h"

#include <algorithm>

namespace vadiro {

namespace {

// The function-local static makes these classes register only once.
void RegisterCornerButtonClassesOnce() {
    static const bool done = [] {
        using T = TVaDiroCornerButton;
        vcl::RegisterClass<TVaDiroCustomCornerButton, TVaDiroCustomColorButton>(
            "TVaDiroCustomCornerButton");
        // The colours keep the colour button's declared defaults, which a new corner button
        // does not have: the writer compares with a new corner button, so they are written.
        vcl::RegisterClass<T, TVaDiroCustomCornerButton>("TVaDiroCornerButton")
            .Integer("Alpha", &T::Alpha, &T::SetAlpha)
            .Default(255)
            .Boolean("CaptionVisible", &T::CaptionVisible, &T::SetCaptionVisible)
            .Object<TKvBtnItemOffset>("CaptionOffset", &T::CaptionOffset)
            .Object<TKvBtnItemOffset>("ImageOffset", &T::ImageOffset)
            .String("Image", &T::Image, &T::SetImage)
            .Default("")
            .String("HotImage", &T::HotImage, &T::SetHotImage)
            .Default("")
            .Color("NormalColor", &T::NormalColor, &T::SetNormalColor)
            .Default(gfx::TColor(3691775))
            .Color("PressedColor", &T::PressedColor, &T::SetPressedColor)
            .Default(gfx::TColor(1710749))
            .Color("HotColor", &T::HotColor, &T::SetHotColor)
            .Default(gfx::TColor(4408288))
            .Color("BorderColor", &T::BorderColor, &T::SetBorderColor)
            .Default(gfx::TColor(14666683))
            .Set<TSide>("BorderSides", &T::BorderSides, &T::SetBorderSides, kSideNames)
            .Default(TSides{})
            .Boolean("RoundFrame", &T::RoundFrame, &T::SetRoundFrame)
            .Default(false)
            .Integer("RoundSize", &T::RoundSize, &T::SetRoundSize)
            .Default(3)
            .Boolean("SmoothRound", &T::SmoothRound, &T::SetSmoothRound)
            .Default(true)
            .Integer("BorderWidth", &T::BorderWidth, &T::SetBorderWidth)
            .Default(1)
            .Set<TKvCorner>("Corners", &T::Corners, &T::SetCorners, kKvCornerNames)
            .Default(TKvCorners{TKvCorner::TopLeft, TKvCorner::TopRight, TKvCorner::BottomLeft,
                                TKvCorner::BottomRight});
        return true;
    }();
    (void)done;
}

} // namespace

// The colour button classes are registered first, since they are the parents.
void RegisterCornerButtonClasses() {
    RegisterColorButtonClasses();
    RegisterCornerButtonClassesOnce();
}

TVaDiroCustomCornerButton::TVaDiroCustomCornerButton(vcl::TComponent* AOwner)
    : TVaDiroCustomColorButton(AOwner) {
    RegisterCornerButtonClasses();
    // By default all four sides are bordered and the frame is a smooth rounded one of size 10.
    FBorderSides = {TSide::sdLeft, TSide::sdTop, TSide::sdRight, TSide::sdBottom};
    FNormalColor = 16777215; // white
    FHotColor = 13603668;    // $00CF9354
    FPressedColor = 16742922;
    FBorderColor = 16742922; // $00FF7A0A
    Font()->SetColor(16742922);
    FHotFont->SetColor(gfx::clWhite);
    FBorderWidth = 1;
    FRoundSize = 10;
    FPressedOffset = 0;
    FSmoothRound = true;
    FRoundFrame = true;
}

void TVaDiroCustomCornerButton::SetCorners(TKvCorners Value) {
    if (Value == FCorners) return;
    FCorners = Value;
    Invalidate();
}

void TVaDiroCustomCornerButton::SetBorderWidth(int Value) {
    if (Value == FBorderWidth) return;
    FBorderWidth = Value;
    Invalidate();
}

void TVaDiroCustomCornerButton::DrawBody(TBitmap32& Dst) {
    const TRect R = ClientRect();
    const int W = R.Width(), H = R.Height();
    TBitmap32 tmp(W, H);
    tmp.BeginUpdate();
    tmp.Draw(0, 0, Dst);
    // A radius beyond half the shorter side, or a border wider than the button, draws what
    // the largest one would (and keeps a stored value from costing unbounded drawing).
    const int r = std::clamp(FRoundSize, 0, std::max(0, std::min(W, H) / 2));
    // The border width is held between 0 and the longer side.
    const int BW = std::clamp(FBorderWidth, 0, std::max(W, H));
    const gfx::TColor32 bg = StateColor32();
    // An opaque copy of the fill, used to square off corners and to paint unbordered bands.
    const gfx::TColor32 bgSolid = gfx::SetAlpha(bg, 255);
    const gfx::TColor32 border = gfx::SetAlpha(gfx::Color32(FBorderColor), 255);
    const bool L = FBorderSides.Contains(TSide::sdLeft), T = FBorderSides.Contains(TSide::sdTop),
               Rt = FBorderSides.Contains(TSide::sdRight),
               B = FBorderSides.Contains(TSide::sdBottom);
    const bool TL = FCorners.Contains(TKvCorner::TopLeft),
               TR = FCorners.Contains(TKvCorner::TopRight),
               BL = FCorners.Contains(TKvCorner::BottomLeft),
               BR = FCorners.Contains(TKvCorner::BottomRight);
    // Lines from (x1, y) to (x2, y) or (x, y1) to (x, y2), the end point excluded.
    auto hline = [&](int x1, int x2, int y, gfx::TColor32 c) { tmp.FillRect(x1, y, x2, y + 1, c); };
    auto vline = [&](int x, int y1, int y2, gfx::TColor32 c) { tmp.FillRect(x, y1, x + 1, y2, c); };

    // The fill is rounded at all four corners; unrounded corners are squared off below.
    gfx::FillPath(tmp, KvRoundRectPath({0, 0, double(W), double(H)}, r), bg);

    int bo = 0;
    // The outline is stroked only if some rounded corner has both of its neighbouring sides
    // bordered. bo then becomes the radius and sets how far borders are carried across square
    // corners in the band code.
    if ((TL && L && T) || (TR && Rt && T) || (BR && Rt && B) || (BL && L && B)) {
        gfx::TVectorPath shape = KvRoundRectPath({0.2, 0.2, W - 0.2, H - 0.2}, r);
        // Stroked as an open line along the outline.
        gfx::TVectorPath outline;
        // Copies each figure's points into an open path, moving to the first point and drawing
        // lines through the rest.
        for (const gfx::TPathFigure& f : shape.Figures())
            for (size_t i = 0; i < f.Points.size(); ++i)
                i == 0 ? outline.MoveTo(f.Points[i]) : outline.LineTo(f.Points[i]);
        gfx::TStrokeStyle style;
        // The stroke is 1.35 times the clamped border width, so a BW of 1 gives 1.35 pixels.
        style.Width = BW * 1.35;
        style.Join = gfx::TJoinStyle::jsMiter;
        style.End = gfx::TEndStyle::esButt;
        style.MiterLimit = 4;
        gfx::StrokePath(tmp, outline, border, style);
        bo = r;
    }

    const bool allSides = L && T && Rt && B;
    // Each unrounded corner gets an opaque r by r square over the rounded fill. When all four
    // sides are bordered, border lines also trace that corner's outer edges.
    if (!TL) {
        tmp.FillRect(0, 0, r, r, bgSolid);
        if (allSides) {
            vline(0, 0, r + 1, border);
            hline(0, r + 1, 0, border);
        }
    }
    if (!TR) {
        tmp.FillRect(W - r, 0, W, r, bgSolid);
        if (allSides) {
            vline(W - 1, 0, r + 1, border);
            hline(W - r, W + 1, 0, border);
        }
    }
    if (!BL) {
        tmp.FillRect(0, H - r, r, H, bgSolid);
        if (allSides) {
            vline(0, H - r, H + 1, border);
            hline(0, r + 1, H - 1, border);
        }
    }
    if (!BR) {
        tmp.FillRect(W - r, H - r, W, H, bgSolid);
        if (allSides) {
            vline(W - 1, H - r - 1, H + 1, border);
            hline(W - r - 1, W + 1, H - 1, border);
        }
    }

    // Side bands: a bordered side in the border colour; an unbordered one in the fill, after
    // the neighbouring borders are carried across its square corners.
    {
        // The left band uses the border colour if the left side is bordered, else the opaque fill.
        const gfx::TColor32 c = L ? border : bgSolid;
        // Without a left border, the top and bottom borders are carried to x 0 across square
        // corners, bo pixels long and one row for each unit of BW.
        if (!L)
            for (int i = 0; i < BW; ++i) {
                if (!TL && T) hline(0, bo, i, border);
                if (!BL && B) hline(0, bo, H - 1 - i, border);
            }
        // BW columns from x 0 inward, skipping r rows at each rounded end. With r 10, H 30 and
        // both left corners rounded, each column spans y 10 to 20.
        for (int i = 0; i < BW; ++i)
            vline(i, TL ? r : 0, H - (BL ? r : 0), c);
    }
    {
        const gfx::TColor32 c = T ? border : bgSolid;
        // Without a top border, the left and right borders are carried up to y 0 across square top
        // corners, bo pixels long.
        if (!T)
            for (int i = 0; i < BW; ++i) {
                if (!TL && L) vline(i, 0, bo, border);
                if (!TR && Rt) vline(W - 1 - i, 0, bo, border);
            }
        for (int i = 0; i < BW; ++i)
            hline(TL ? r : 0, W - (TR ? r : 0), i, c);
    }
    {
        const gfx::TColor32 c = Rt ? border : bgSolid;
        // Without a right border, the top and bottom borders are carried to the right edge across
        // square corners.
        if (!Rt)
            for (int i = 0; i < BW; ++i) {
                if (!TR && T) hline(W - bo, W, i, border);
                if (!BR && B) hline(W - bo, W, H - 1 - i, border);
            }
        // BW columns from W - 1 inward. The top starts at BW, not 0, when the top-right corner is
        // square.
        for (int i = 0; i < BW; ++i)
            vline(W - 1 - i, TR ? r : BW, H - (BR ? r : 0), c);
    }
    {
        const gfx::TColor32 c = B ? border : bgSolid;
        // Without a bottom border, the side borders are carried down to the bottom edge from H -
        // bo - 1.
        if (!B)
            for (int i = 0; i < BW; ++i) {
                if (!BL && L) vline(i, H - bo - 1, H, border);
                if (!BR && Rt) vline(W - 1 - i, H - bo - 1, H, border);
            }
        for (int i = 0; i < BW; ++i)
            hline(BL ? r : 0, W - (BR ? r : 0), H - 1 - i, c);
    }

    TRect Cr, Ir;
    FaceRects(Cr, Ir);
    // A RightCut of 0 keeps the full caption width. No focus frame or custom paint step follows
    // here.
    DrawIconAndCaption(tmp, Cr, Ir, 0);
    DrawDesignFrame(tmp);
    Dst.Draw(0, 0, tmp);
    tmp.EndUpdate();
}

TVaDiroCornerButton::TVaDiroCornerButton(vcl::TComponent* AOwner)
    : TVaDiroCustomCornerButton(AOwner) {}

} // namespace vadiro
