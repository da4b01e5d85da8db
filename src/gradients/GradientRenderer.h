#pragma once

#include "gradients/GradientStop.h"
#include "platform/image/Gradient.h"
#include "platform/image/PointImage.h"

#include <QSizeF>

namespace gradients {

// Gradient images: a new image of a point size, one pixel per point (the
// size truncated toward zero), starting transparent, with a linear
// gradient painted over all of it at an angle in degrees (0 left to right,
// 90 bottom to top, 270 top to bottom). Stops are painted by Gradient's
// rule: colours held before the first and beyond the last location,
// per-component sRGB interpolation between neighbours, alpha included.
// No gradient, or one without stops, leaves the image transparent. A size
// that is not finite or too large for a bitmap gives an image without one.

// The gradient form: draws a gradient the caller already has (may be null).
image::PointImage makeGradientImage(const image::Gradient *gradient, QSizeF size, double angle);

// A stop list converted by gradientFromStops under the standard names.
image::PointImage makeGradientImage(const colorArray &stops, QSizeF size, double angle);

// The stop-list form: the stops read under the given names.
image::PointImage createGradientImage(const colorArray &stops, const StopKeys &keys, QSizeF size, double angle);

// A style of the gradient library (an index without one paints nothing).
image::PointImage makeStyleImage(qint64 styleIndex, QSizeF size, double angle);

// What an object that renders its own stop list carries: the list, the
// stop built last and the names under which its stops hold their values
// (empty until setStopKeys()).
struct GradientStopFields {
    gradients::colorArray colorArray;
    gradientStop dict;
    QString key1a, key1b, key1c, key1d, key1e;

    // "red", "green", "blue", "alpha", "position".
    void setStopKeys();
    // Builds a stop under the present names (position with six decimals),
    // makes it dict and appends it.
    void appendStop(int red, int green, int blue, int alpha, double position);
    // The stop-list form over these fields.
    image::PointImage createGradientImage(QSizeF size, double angle) const;
};

} // namespace gradients
