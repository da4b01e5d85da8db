#pragma once

#include "platform/image/Image.h"

#include <QColor>
#include <QImage>
#include <cstdlib>

// Pixel reads for image tests, in the images' own y-up pixels.
namespace testpix {

// The unpremultiplied colour of pixel (x, y) of the image's drawn bitmap,
// y counted upward from the bottom row.
inline QColor at(const image::Image &image, int x, int y)
{
    const QImage bits = image.bestRepresentation();
    return bits.pixelColor(x, bits.height() - 1 - y);
}

// Whether each channel is within `tolerance` levels of the expected colour.
inline bool near(const QColor &got, const QColor &want, int tolerance = 3)
{
    return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance && std::abs(got.alpha() - want.alpha()) <= tolerance;
}

// A bitmap filled with one colour, one pixel per point.
inline image::Image solid(int w, int h, const QColor &color)
{
    QImage bits(w, h, QImage::Format_ARGB32_Premultiplied);
    bits.fill(color);
    return image::Image::fromBitmap(bits);
}

} // namespace testpix
