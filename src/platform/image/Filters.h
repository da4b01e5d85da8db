#pragma once

#include "platform/image/Color.h"
#include "platform/image/Image.h"
#include "platform/image/PointImage.h"

#include <QImage>
#include <QRect>

// Image filters on the CPU. A filter's picture is premultiplied pixels over
// an extent; every filter here keeps the extent of its main input. Pixel
// rows run top to bottom, while the filters' own geometry (normals, the
// checkerboard's anchor) is stated with y upward.
namespace image {

struct FilterImage {
    QImage pixels; // Format_ARGB32_Premultiplied
    QRect extent;  // in pixels; its size is the pixels' size
    bool isNull() const { return pixels.isNull(); }
    static FilterImage fromImage(const QImage &image);
};

// A new image of one pixel per point holding the filter's picture.
Image renderFilterImage(const FilterImage &image);

// Height field from a mask: the mask is the picture's grey over black (its
// premultiplied red, green and blue averaged), a pixel being inside where
// that is at least one half. The height of an inside pixel is a smooth ramp
// (3t² − 2t³) of t = d / radius, clamped to 1, where d is its Euclidean
// distance to the nearest pixel outside (beyond the extent counts as
// outside); outside pixels are 0. The result is opaque grey. A radius that
// is not positive or not finite makes every inside pixel 1.
FilterImage heightFieldFromMask(const FilterImage &mask, double radius);

// Shaded material: the height field's grey as heights in units of its own
// range, its gradient by central differences times `scale` giving the
// surface normal n = normalize(−scale·∂h/∂x, −scale·∂h/∂y, 1) (y upward),
// and n's x and y looked up in the shading image as in a sphere map: (−1,
// −1) its lower-left corner, (1, 1) its upper-right, (0, 0) its centre,
// sampled bilinearly. A flat field takes the shading image's centre colour.
FilterImage shadedMaterial(const FilterImage &heightField, const FilterImage &shading, double scale);

// Bloom: the picture plus `intensity` times its Gaussian blur of standard
// deviation `radius`, added on premultiplied values and kept within range;
// it never darkens a pixel and keeps the size.
FilterImage bloom(const FilterImage &image, double radius, double intensity = 0.5);

// Hue adjustment: a rotation by `angle` radians about the grey axis of
// unpremultiplied sRGB values, clamped to 0..1; greys stay as they are, and
// 0 and 2π leave every colour where it was.
FilterImage hueAdjust(const FilterImage &image, double angle);

// A checkerboard of squares of side `square` over width x height pixels,
// anchored at the top-left corner: each pixel takes the square its centre
// lies in, the top-left square is color0 and the colours alternate. Squares
// at the right and bottom edges may be cut. A side that is not positive or
// not finite counts as 1; a size that gives no bitmap gives a null image.
PointImage checkerboard(double square, double width, double height, const RGBColor &color0, const RGBColor &color1);

} // namespace image
