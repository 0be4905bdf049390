// Affine transformations of an image region, and the transfer of a transformed source into a
// destination through the source's resampler and draw settings.
#pragma once

#include "platform/gfx/Bitmap32.h"

namespace gfx {

// Maps source coordinates to destination coordinates; operations apply after those already
// added (Translate then Scale scales the translated position).
class TAffineTransformation {
public:
    // The source region that is transformed, in source pixels.
    TRect SrcRect;

    void Clear(); // back to the identity
    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    void Scale(double s) { Scale(s, s); }
    // Rotates by `degrees` about (cx, cy); positive angles turn counter-clockwise on screen.
    void Rotate(double degrees, double cx = 0, double cy = 0);

    TFloatPoint Transform(TFloatPoint p) const;
    TFloatPoint ReverseTransform(TFloatPoint p) const;
    // The destination-space bounds of SrcRect's four corners.
    TFloatRect GetTransformedBounds() const;

    // x' = A x + C y + E,  y' = B x + D y + F.
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
};

// Transfers the transformed SrcRect of `source` into `dest`. Each destination pixel whose
// centre maps into the source region takes the sample there (the source's resampler) and is
// combined by the source's draw mode, combine mode and master alpha. `passes` repeats the
// combine onto the same destination, as that many transfers in a row would (the source does
// not change between them). With a transparent-edge resampler, pixels along the region's
// edges are covered in proportion to how much of them lies inside.
void Transform(TBitmap32& dest, const TBitmap32& source, const TAffineTransformation& t,
               int passes = 1);

namespace detail {
// Transform without its shortcuts for scaling: every pixel sampled and combined on its own.
// Transform must give exactly these pixels; the tests hold the two side by side.
void TransformGeneral(TBitmap32& dest, const TBitmap32& source, const TAffineTransformation& t,
                      int passes = 1);
} // namespace detail

} // namespace gfx
