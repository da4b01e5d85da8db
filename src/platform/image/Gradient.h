#pragma once

#include "platform/image/PointImage.h"

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <vector>

namespace image {

// A linear colour gradient in sRGB: colours at locations, kept in the order
// they were given (the order is not sorted and may not ascend).
//
// Painting rule, for any stop list:
// - the stops are taken in ascending location order; stops at equal
//   locations keep their given order and make a hard edge there;
// - from 0 to the lowest location the colour of that stop holds, from the
//   highest location to 1 the colour of that stop holds;
// - between neighbouring stops each component (alpha included) changes
//   linearly with the location, on unpremultiplied sRGB values;
// - locations outside 0..1 are clamped to it, and a location that is not a
//   number counts as 0;
// - a gradient without stops paints nothing; one stop paints its colour.
class Gradient {
public:
    struct Stop {
        double red = 0, green = 0, blue = 0, alpha = 1; // 0..1
        double location = 0;
    };

    Gradient() = default;
    explicit Gradient(std::vector<Stop> stops) : m_stops(std::move(stops)) {}

    void addStop(const Stop &stop) { m_stops.push_back(stop); }
    const std::vector<Stop> &stops() const { return m_stops; }
    int stopCount() const { return int(m_stops.size()); }
    bool isEmpty() const { return m_stops.empty(); }

    // The colour at a location (0..1), by the painting rule; unpremultiplied.
    Stop colorAt(double location) const;

    // Paints the gradient over `rect` of `target` (pixel coordinates, y
    // down), replacing the pixels there; pixels outside the rectangle are
    // left alone. The angle is in degrees, counter-clockwise with y up: 0
    // runs left to right, 90 bottom to top, 270 top to bottom. Location 0
    // lies on the line perpendicular to the direction through the centre of
    // the rearmost corner pixel, location 1 on the one through the centre of
    // the foremost corner pixel, so both end colours reach the image. A
    // non-finite angle counts as 0. The target must be
    // Format_ARGB32_Premultiplied; an empty gradient leaves it unchanged.
    void paint(QImage &target, const QRect &rect, double angleDegrees) const;

    friend bool operator==(const Gradient &a, const Gradient &b)
    {
        if (a.m_stops.size() != b.m_stops.size())
            return false;
        for (size_t i = 0; i < a.m_stops.size(); ++i) {
            const Stop &s = a.m_stops[i], &t = b.m_stops[i];
            if (s.red != t.red || s.green != t.green || s.blue != t.blue || s.alpha != t.alpha ||
                s.location != t.location)
                return false;
        }
        return true;
    }

private:
    std::vector<Stop> m_stops;
};

// A new image of a point size, one pixel per point (the size truncated),
// starting transparent, with the gradient painted over all of it at the
// angle. An absent or empty gradient leaves it transparent. A size that is
// not finite, negative, or beyond kMaxGradientPixels gives an image with
// no bitmap (of the requested size where that size is finite).
PointImage gradientImage(const Gradient *gradient, QSizeF pointSize, double angleDegrees);

// The most pixels one gradient image may hold (256 MiB of bitmap).
inline constexpr qint64 kMaxGradientPixels = qint64(1) << 26;

} // namespace image
