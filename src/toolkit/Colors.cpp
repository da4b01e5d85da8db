/*
 * Converts colours between component arrays, hexadecimal text and the drawing layer's form, and
 * builds images from gradients, glyphs and filters. Conversions that need RGB go through
 * rgbaComponents, which folds grey into RGB and gives nothing for a pattern; the callers here then
 * fall back to black. The drawn images share one path: work out a pixel size, paint premultiplied
 * pixels, then wrap them in an image that keeps the requested size. The filter functions narrow
 * their parameter to single precision and render the result at once. No state is kept between
 * calls, so their order does not matter.
 */
#include "toolkit/Colors.h"

#include "platform/image/Drawing.h"
#include "platform/text/Fonts.h"
#include "platform/text/StyledText.h"
#include "toolkit/Fonts.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace toolkit {

namespace {

// A pattern colour has no components and comes out as opaque black.
image::RGBColor toRGBColor(const Color &color)
{
    const auto c = color.rgbaComponents().value_or(std::array<double, 4>{0, 0, 0, 1});
    return {float(c[0]), float(c[1]), float(c[2]), float(c[3])};
}

bool isUpperHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Takes both letter cases, unlike isUpperHexDigit. The -1 for a non-digit is what ends the
// scanning loops in convertHTMLtoRGBColor.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

// Calibrated and sRGB components are returned as they are, with no conversion between the two
// spaces. A grey keeps its alpha in the second slot, so {0.5, 0.8, 0, 0} becomes {0.5, 0.5, 0.5,
// 0.8}.
std::optional<std::array<double, 4>> Color::rgbaComponents() const
{
    switch (space) {
    case Space::CalibratedRGB:
    case Space::SRGB:
        return components;
    case Space::Grey:
        return std::array<double, 4>{components[0], components[0], components[0], components[1]};
    case Space::Pattern:
        break;
    }
    return std::nullopt;
}

QString getHexStringForColor(const Color &color)
{
    const auto c = color.rgbaComponents();
    if (!c)
        return QStringLiteral("000000");
    QString text;
    for (int i = 0; i < 3; ++i) {
        // A channel of 0.5 gives 127.5, truncates to 127 and prints as "7F". The finite check
        // comes first because clamp lets a NaN through and casting that to int is undefined; an
        // infinite channel also prints as "00".
        const double v = (*c)[std::size_t(i)] * 255.0;
        // Truncated toward zero, then kept to two digits.
        const int channel = std::isfinite(v) ? int(std::clamp(std::trunc(v), 0.0, 255.0)) : 0;
        text += QStringLiteral("%1").arg(channel, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

Color convertHTMLtoRGBColor(const QString &text)
{
    std::uint32_t value = 0;
    if (!text.isNull()) {
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i < n && text.at(i) == u'#') {
            ++i;
            // The short form: exactly three digits, each doubled, whatever
            // follows them ("#F80;" as a style sheet has it).
            qsizetype digits = 0;
            // The whole run of digits is counted, so "#FF8800" is not taken for the short form by
            // its first three.
            while (i + digits < n && hexValue(text.at(i + digits)) >= 0)
                ++digits;
            // Multiplying a digit by 17 doubles it: in "#F80" F gives 255, 8 gives 136 and 0 gives
            // 0, which makes 0xFF8800.
            if (digits == 3) {
                for (qsizetype k = i; k < i + 3; ++k)
                    value = value << 8 | std::uint32_t(hexValue(text.at(k)) * 17);
                // Moving to the end keeps the general loop below from appending the same digits
                // again.
                i = n;
            }
        } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
            i += 2;
        }
        bool overflow = false;
        for (; i < n && hexValue(text.at(i)) >= 0; ++i) {
            // Once the top four bits are in use, the next shift would drop them. The flag
            // remembers this while the loop reads on, and the held value 0xFFFFFFFF then comes out
            // as white.
            if (value > 0x0FFFFFFFu)
                overflow = true;
            value = value << 4 | std::uint32_t(hexValue(text.at(i)));
        }
        if (overflow)
            value = 0xFFFFFFFFu;
    }
    // Only the low 24 bits count, so "0x80FF0000" is plain red and the alpha stays 1.
    return Color::rgb(double((value >> 16) & 0xFF) / 255.0, double((value >> 8) & 0xFF) / 255.0,
                      double(value & 0xFF) / 255.0, 1.0);
}

// The length is tested before any character is read, so an empty text is simply false. Whatever
// getHexStringForColor returns passes, while "#f80" fails here although convertHTMLtoRGBColor can
// read it.
bool isValidHexadecimal(const QString &text)
{
    if (text.size() == 6)
        return std::all_of(text.begin(), text.end(), isUpperHexDigit);
    if (text.size() == 4 && text.at(0) == u'#')
        return std::all_of(text.begin() + 1, text.end(), isUpperHexDigit);
    return false;
}

// The number of components follows the space: four for RGB, two for grey, none for a pattern. Look
// at the space before indexing them.
CGColor NSColorToCGColor(const Color &color)
{
    CGColor out;
    out.space = color.space;
    switch (color.space) {
    case Color::Space::CalibratedRGB:
    case Color::Space::SRGB:
        out.components.assign(color.components.begin(), color.components.end());
        break;
    case Color::Space::Grey:
        out.components = {color.components[0], color.components[1]};
        break;
    case Color::Space::Pattern:
        break;
    }
    return out;
}

// Alpha is counted in hundredths, so 50 gives 0.5, while the colour channels count to 255.
Color makeColor(int red, int green, int blue, int alpha)
{
    return Color::rgb(double(float(red) / 255.f), double(float(green) / 255.f), double(float(blue) / 255.f),
                      double(float(alpha) / 100.f));
}

Color getBasicColor(long long index)
{
    switch (index) {
    case 1:
        return Color::rgb(1, 1, 1);
    case 2:
        return Color::rgb(1, 0, 0);
    case 3:
        return Color::rgb(0, 0, 1);
    default:
        return Color::rgb(0, 0, 0);
    }
}

image::Image createGradientImage(QSizeF size, const Color &startColor, const Color &endColor, int angle)
{
    const std::optional<QSize> pixels = image::pixelSizeFor(size);
    if (!pixels)
        return {};
    QImage bits(*pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it is cleared before anything is painted on it.
    bits.fill(Qt::transparent);
    // A pattern colour becomes an opaque black stop.
    const auto stop = [](const Color &c, double location) {
        const auto v = c.rgbaComponents().value_or(std::array<double, 4>{0, 0, 0, 1});
        return image::Gradient::Stop{v[0], v[1], v[2], v[3], location};
    };
    image::Gradient({stop(startColor, 0.0), stop(endColor, 1.0)}).paint(bits, bits.rect(), double(angle));
    return image::Image(size, {bits});
}

image::Image gradientText(const QString &text, const QString &fontName, double fontSize,
                          const image::Gradient &gradient, double angle, bool bold, bool italic)
{
    // The default font is substituted before the traits are applied, so it gets bold and italic as
    // well.
    const QFont font =
        makeBolItalicFont(text::fontWithName(fontName, fontSize).value_or(text::defaultFont()), bold, italic);
    const text::StyledText styled(
        text, {{text::StyledText::FontAttribute, font},
               {text::StyledText::ForegroundColorAttribute, QVariant::fromValue(image::RGBColor::white())}});
    const text::Layout layout(styled);
    // Empty text is given zero size outright, whatever the layout would report for it.
    const QSizeF size = text.isEmpty() ? QSizeF(0, 0) : layout.size();
    const std::optional<QSize> pixels = image::pixelSizeFor(size);
    // With no usable pixel size the result still carries the measured size, unlike
    // createGradientImage, which returns an empty image.
    if (!pixels)
        return image::Image::plain(size);

    // The glyphs as a mask: white text whose coverage is the alpha that lets
    // the gradient through.
    QImage mask(*pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the mask is read; a QImage should not be used as
        // a source while a painter is still active on it.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        layout.draw(p, QPointF(0, 0));
    }
    QImage bits(*pixels, QImage::Format_ARGB32_Premultiplied);
    bits.fill(Qt::transparent);
    gradient.paint(bits, bits.rect(), angle);
    {
        QPainter p(&bits);
        // DestinationIn keeps the gradient and multiplies it by the mask's alpha. A pixel half
        // covered by a glyph edge keeps half of its gradient, and one outside the glyphs becomes
        // transparent.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    return image::Image(size, {bits});
}

image::FilterImage convertCIImage(const image::Image &image)
{
    return image::FilterImage::fromImage(image.bestRepresentation());
}

image::Image getCheckboard(double square, double width, double height, const Color &color0, const Color &color1)
{
    const image::PointImage board = image::checkerboard(square, width, height, toRGBColor(color0), toRGBColor(color1));
    if (board.isNull())
        return {};
    return image::Image::fromPointImage(board);
}

// The round trip through float rounds the radius to single precision before the filter sees it;
// the three filters below treat their parameter the same way.
image::Image getHeightField(const image::FilterImage &image, double radius)
{
    return image::renderFilterImage(image::heightFieldFromMask(image, double(float(radius))));
}

image::Image getShadedMaterial(const image::FilterImage &image, const image::FilterImage &shading, double scale)
{
    return image::renderFilterImage(image::shadedMaterial(image, shading, double(float(scale))));
}

image::Image bloomIt(const image::FilterImage &image, double radius)
{
    return image::renderFilterImage(image::bloom(image, double(float(radius))));
}

image::Image changeHue(const image::FilterImage &image, double angle)
{
    return image::renderFilterImage(image::hueAdjust(image, double(float(angle))));
}

} // namespace toolkit
