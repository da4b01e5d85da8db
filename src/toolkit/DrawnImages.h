#pragma once

#include "platform/image/Color.h"
#include "platform/image/Image.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

class QWidget;
namespace text {
class StyledText;
}

// New images made by drawing: text on tiles and on transparent images,
// solid rectangles and circles, images through a rounded clip. A size that
// gives no bitmap (a side under one pixel, not finite, or above the pixel
// limit) gives nil. A font name that names no font draws in the default
// font and in black, whatever colour was asked for.
namespace toolkit {

// A tile of the size filled with the colour, the text centred on it in
// Helvetica 12, white.
image::Image stringImage0(const QString &text, const image::RGBColor &fill, QSizeF size);
// The same in Helvetica 14 in the text colour.
image::Image stringImage2(const QString &text, const image::RGBColor &fill, const image::RGBColor &textColor,
                          QSizeF size);
// The image redrawn through a rounded rectangle over (0, 0, size); the
// result has the image's own size.
image::Image roundCorners0(const image::Image &source, QSizeF size, double xRadius, double yRadius);
image::Image roundCorners2(const image::Image &source, QSizeF size, double xRadius, double yRadius);
// An ellipse touching the four sides, filled with the colour, on transparent.
image::Image drawCircle(QSizeF size, const image::RGBColor &color);
// The text in the named font and the colour on transparent, as large as the text.
image::Image textImage(const QString &text, const QString &fontName, double fontSize, const image::RGBColor &color);
// The text in the named font, white, at (x, y) on a transparent image as
// high as the text and x wider.
image::Image fontImage(const QString &text, const QString &fontName, double fontSize, double x, double y);
// The view's size, the text flush left and centred vertically.
image::Image fontImage2(const QWidget *view, const QString &text, const QString &fontName, double fontSize,
                        const image::RGBColor &color);
// The styled text drawn into the rectangle (points, y upward), laid out in
// its width from its top edge and cut to it, on a transparent image of the
// text's own natural size.
image::Image makeAttributedImage(const text::StyledText &text, const QRectF &rect);
// A bitmap of the size filled with the colour.
image::Image fillRectanble(QSizeF size, const image::RGBColor &color);
// A circle of the diameter filled with the colour, on transparent.
image::Image fillCircle(double diameter, const image::RGBColor &color);

} // namespace toolkit
