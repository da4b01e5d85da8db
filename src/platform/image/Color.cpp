/*
 * Converts between the program's float colour and Qt's, limiting components on the way to Qt.
 */
#include "platform/image/Color.h"

#include <algorithm>
#include <cmath>

namespace image {

namespace {
float clamp01(float v)
{
    // std::clamp would let a NaN through; an infinity also becomes 0 here, not 1.
    if (!std::isfinite(v))
        return 0.f;
    return std::clamp(v, 0.f, 1.f);
}
} // namespace

RGBColor RGBColor::fromQColor(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return {float(rgb.redF()), float(rgb.greenF()), float(rgb.blueF()), float(rgb.alphaF())};
}

QColor RGBColor::toQColor() const
{
    return QColor::fromRgbF(clamp01(red), clamp01(green), clamp01(blue), clamp01(alpha));
}

} // namespace image
