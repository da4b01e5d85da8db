#pragma once

#include "platform/image/Canvas.h"
#include "platform/image/Image.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

// Drawing operations that several parts of the program share, on images in
// points with y upward. Each returns a new image unless it says otherwise.
namespace image {

// An image of the size backed by a transparent bitmap of one pixel per
// point; nil when the size gives no bitmap (see pixelSizeFor).
Image bitmapCanvas(QSizeF size);

// A tile of the size filled with `fill`, the text centred on it in the
// style, neither wrapped nor scaled (a text larger than the tile is cut
// equally by its edges), then moved by `shift` (y upward).
Image textTile(const QString &text, const QColor &fill, QSizeF size, const TextStyle &style, QPointF shift = {});

// The source redrawn through a rounded rectangle over (0, 0, clipSize) with
// the two corner radii; the result has the source's own size and is
// transparent outside the clip.
Image roundedClip(const Image &source, QSizeF clipSize, double xRadius, double yRadius);

// The base with `over` laid on it whole, its lower-left corner at `point`;
// the base's size and density, what falls outside cut. When the caller
// hands over its only reference to the base, the base's bitmap is drawn on
// in place instead of being copied.
Image overlay(Image base, const Image &over, QPointF point);

// A plain image of `newSize` with `source` drawn across it whole by copy
// with high interpolation. The source's own size becomes newSize, as the
// platform's resize does. Nil (and the source untouched) when the source
// cannot be drawn or the size gives no bitmap.
Image resizeTo(Image source, QSizeF newSize);

} // namespace image
