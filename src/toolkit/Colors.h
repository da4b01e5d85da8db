#pragma once

#include "platform/image/Filters.h"
#include "platform/image/Gradient.h"
#include "platform/image/Image.h"

#include <QSizeF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// Colours in their several forms, gradient images and single image filters.
namespace toolkit {

// A colour: its space and its components in double precision, kept as
// given (not clamped). A pattern colour has no components.
struct Color {
    enum class Space { CalibratedRGB, SRGB, Grey, Pattern };
    Space space = Space::CalibratedRGB;
    std::array<double, 4> components{0, 0, 0, 1}; // r, g, b, a; a grey uses white, alpha

    static Color rgb(double r, double g, double b, double a = 1.0, Space space = Space::CalibratedRGB)
    {
        return {space, {r, g, b, a}};
    }
    static Color grey(double white, double alpha = 1.0) { return {Space::Grey, {white, alpha, 0, 0}}; }
    static Color pattern() { return {Space::Pattern, {0, 0, 0, 0}}; }

    // Red, green, blue and alpha in calibrated RGB; none for a pattern.
    std::optional<std::array<double, 4>> rgbaComponents() const;
};

// A colour in the drawing layer's terms: its space and its components,
// alpha included, in their order.
struct CGColor {
    Color::Space space = Color::Space::CalibratedRGB;
    std::vector<double> components;
};

// "RRGGBB" in upper-case hexadecimal, each channel times 255 truncated and
// kept within 0..255; "000000" for a colour without RGB components.
QString getHexStringForColor(const Color &color);
// The text read as a hexadecimal number (blanks first skipped, then a "#"
// or a 0x prefix; reading stops at the first non-digit; past 32 bits it
// holds at the largest value); "#" with exactly three digits is expanded
// whatever follows them ("#F80" and "#F80;" are FF8800). A null text or no
// digits give black.
Color convertHTMLtoRGBColor(const QString &text);
// Six upper-case hexadecimal digits, or "#" and three.
bool isValidHexadecimal(const QString &text);
CGColor NSColorToCGColor(const Color &color);
// red/255, green/255, blue/255 and alpha/100, each in single precision, unclamped.
Color makeColor(int red, int green, int blue, int alpha);
// 0 black, 1 white, 2 red, 3 blue, anything else black.
Color getBasicColor(long long index);

// A new image of the size filled with the two-colour gradient at the angle
// (degrees, 0 left to right, 90 bottom to top).
image::Image createGradientImage(QSizeF size, const Color &startColor, const Color &endColor, int angle);

// The text's glyphs filled with the gradient at the angle (degrees), on a
// transparent image exactly as large as the text in the named font (the
// default font when none has the name) with the bold and italic traits.
// Outside the glyphs the image stays transparent; an empty text gives an
// image of no size.
image::Image gradientText(const QString &text, const QString &fontName, double fontSize,
                          const image::Gradient &gradient, double angle, bool bold, bool italic);

// The filters' input: the image's best bitmap as premultiplied pixels over
// its own extent.
image::FilterImage convertCIImage(const image::Image &image);
// A checkerboard of the size whose top-left square is color0.
image::Image getCheckboard(double square, double width, double height, const Color &color0, const Color &color1);
image::Image getHeightField(const image::FilterImage &image, double radius);
image::Image getShadedMaterial(const image::FilterImage &image, const image::FilterImage &shading, double scale);
image::Image bloomIt(const image::FilterImage &image, double radius);
// The angle is in radians.
image::Image changeHue(const image::FilterImage &image, double angle);

} // namespace toolkit
