/*
 * Draws small images from text, plain colours and existing pictures. Most functions create a
 * transparent bitmap, draw on it through a canvas and return it; when the bitmap cannot be made
 * they return the empty image at once, so callers should test the result. The plain text images
 * differ in how they choose size and position before calling textOnClear, while tiles and rounded
 * corners are left to the image layer.
 */
#include "toolkit/DrawnImages.h"

#include "core/helpers/SharedHelpers.h"
#include "platform/image/Canvas.h"
#include "platform/image/Drawing.h"
#include "platform/text/StyledText.h"

#include <QWidget>

namespace toolkit {

namespace {

const QString kHelvetica = QStringLiteral("Helvetica");

// The text on a transparent bitmap of `size`, its lower-left corner at `at`.
image::Image textOnClear(const QString &text, const image::TextStyle &style, QSizeF size, QPointF at)
{
    image::Image out = image::bitmapCanvas(size);
    if (!out)
        return out;
    image::Canvas canvas(out, 1.0);
    canvas.drawText(text, style, at);
    return out;
}

} // namespace

image::Image stringImage0(const QString &text, const image::RGBColor &fill, QSizeF size)
{
    return image::textTile(text, fill.toQColor(), size, image::TextStyle::named(kHelvetica, 12, Qt::white));
}

image::Image stringImage2(const QString &text, const image::RGBColor &fill, const image::RGBColor &textColor,
                          QSizeF size)
{
    return image::textTile(text, fill.toQColor(), size, image::TextStyle::named(kHelvetica, 14, textColor.toQColor()));
}

image::Image roundCorners0(const image::Image &source, QSizeF size, double xRadius, double yRadius)
{
    return image::roundedClip(source, size, xRadius, yRadius);
}

image::Image roundCorners2(const image::Image &source, QSizeF size, double xRadius, double yRadius)
{
    return image::roundedClip(source, size, xRadius, yRadius);
}

image::Image drawCircle(QSizeF size, const image::RGBColor &color)
{
    image::Image out = image::bitmapCanvas(size);
    if (!out)
        return out;
    image::Canvas canvas(out, 1.0);
    canvas.setHighInterpolation(true);
    const QRectF all(QPointF(0, 0), size);
    QPainterPath ellipse;
    ellipse.setFillRule(Qt::OddEvenFill);
    // Corner radii of half the width and height leave no straight edges, so the rounded rectangle
    // is an ellipse: 40 by 20 gets radii 20 and 10. The clip must be set before the fill.
    ellipse.addRoundedRect(all, size.width() / 2, size.height() / 2);
    canvas.clip(ellipse);
    canvas.fillRect(all, color.toQColor());
    return out;
}

image::Image textImage(const QString &text, const QString &fontName, double fontSize, const image::RGBColor &color)
{
    const image::TextStyle style = image::TextStyle::named(fontName, fontSize, color.toQColor());
    // The bitmap is exactly the measured size of the text, so the text starts at the origin.
    return textOnClear(text, style, style.measure(text), QPointF(0, 0));
}

image::Image fontImage(const QString &text, const QString &fontName, double fontSize, double x, double y)
{
    const image::TextStyle style = image::TextStyle::named(fontName, fontSize, Qt::white);
    const QSizeF t = style.measure(text);
    // The width grows by x but the height does not grow by y: text 50 wide with x = 10 gives an
    // image 60 wide, while y moves the text within its own height.
    return textOnClear(text, style, QSizeF(t.width() + x, t.height()), QPointF(x, y));
}

image::Image fontImage2(const QWidget *view, const QString &text, const QString &fontName, double fontSize,
                        const image::RGBColor &color)
{
    // The view supplies only the size, but it is read at once, so null has to leave first.
    if (!view)
        return {};
    const QSizeF size(view->size());
    const image::TextStyle style = image::TextStyle::named(fontName, fontSize, color.toQColor());
    // Half of the spare height goes below the text: in a view 40 high, text 16 high starts at 12.
    // Text taller than the view gets a negative start and is cut at both edges.
    return textOnClear(text, style, size, QPointF(0, (size.height() - style.measure(text).height()) / 2));
}

image::Image makeAttributedImage(const text::StyledText &text, const QRectF &rect)
{
    // The bitmap takes the text's own size, while rect sets where the text starts, its line width
    // and the area it may paint.
    image::Image out = image::bitmapCanvas(text::size(text));
    if (!out)
        return out;
    image::Canvas canvas(out, 1.0);
    canvas.paintDownward(rect, [&](QPainter &p) {
        p.setClipRect(rect, Qt::IntersectClip);
        text::draw(p, text, rect.topLeft(), rect.width());
    });
    return out;
}

image::Image fillRectanble(QSizeF size, const image::RGBColor &color)
{
    const image::PointImage filled = core::createColorImage(size, color);
    return filled.isNull() ? image::Image() : image::Image::fromPointImage(filled);
}

// Fills a square first, then clips it with radii of half its side, which leaves a circle. If the
// square cannot be made, the empty image is passed on without clipping.
image::Image fillCircle(double diameter, const image::RGBColor &color)
{
    image::Image square = fillRectanble(QSizeF(diameter, diameter), color);
    if (!square)
        return square;
    return image::roundedClip(square, QSizeF(diameter, diameter), diameter * 0.5, diameter * 0.5);
}

} // namespace toolkit
