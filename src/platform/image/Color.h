#pragma once

#include <QColor>

namespace image {

// A colour as the program stores it: calibrated RGB components in single
// precision, 0 to 1, with alpha.
struct RGBColor {
    float red = 0.f;
    float green = 0.f;
    float blue = 0.f;
    float alpha = 1.f;

    static constexpr RGBColor white() { return {1.f, 1.f, 1.f, 1.f}; }
    static constexpr RGBColor black() { return {0.f, 0.f, 0.f, 1.f}; }
    static constexpr RGBColor blue_() { return {0.f, 0.f, 1.f, 1.f}; }
    static RGBColor fromQColor(const QColor &c);
    // Components outside 0..1 are clamped for display.
    QColor toQColor() const;

    friend bool operator==(const RGBColor &, const RGBColor &) = default;
};

} // namespace image
