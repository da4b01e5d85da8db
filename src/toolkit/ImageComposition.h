#pragma once

#include "platform/image/Color.h"
#include "platform/image/Image.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

class QWidget;

// Images taken apart and put together: the screen, borders, watermarks,
// crops, rotation, mirroring, overlays, shadows. clipImage and
// watermarkImage draw into the image they are given and return it; the
// others leave their arguments alone and return a new image.
namespace toolkit {

// Everything on the screens, one point per pixel, with the cursor drawn in
// when asked; an image without a representation where the screen cannot be read.
image::Image takeScreenshot(bool withCursor);
// The screen picture with the cursor drawn in, its hot spot on the pointer
// (in the picture's pixels); the picture unchanged where the cursor cannot be read.
QImage appendMouseCursor(const QImage &screenPicture);

// The size filled with the colour, as the shared solid-colour image.
image::Image createImage(QSizeF size, const image::RGBColor &color);
// The rectangle made fully transparent; the same image.
image::Image clipImage(image::Image image, const QRectF &rect);
// A new image bordered by bx and by points of the colour; the image's own
// transparent parts stay transparent. Nil and "Invalid Image" for an image
// that cannot be drawn or a bordered size that gives no bitmap.
image::Image borderImage(const image::Image &image, double bx, double by, const image::RGBColor &color);
// The text drawn in a corner (1 top left, 2 top right, 3 bottom left,
// 4 bottom right) inset by x and y; another corner draws nothing. The font
// size is read as a single-precision number from a number or a number text.
image::Image watermarkImage(image::Image image, const QString &text, double x, double y, const image::RGBColor &color,
                            const QString &fontName, const QVariant &fontSize, qint32 corner);
// The part `source` of the image on a new image of `size`, from its
// lower-left corner.
image::Image imageCrop1(const image::Image &image, const QRectF &source, QSizeF size);
// The image turned by `angle` degrees counter-clockwise about its centre,
// on an image the size of the turned rectangle's bounding box.
image::Image rotateImage(const image::Image &image, float angle);
// The view and its subviews as they draw, at the view's density.
image::Image imageWithSubviews(QWidget *view);
// The picture at the path as the bottom layer (at its largest pixel size),
// the base over it, the over image at the point (drawn with the base's
// size as its source). Nil when the path holds no picture.
image::Image overImage1(const image::Image &base, const QString &path, const image::Image &over, QPointF point);
// The base's size with the over image laid on it at the point.
image::Image overImage2(const image::Image &base, const image::Image &over, QPointF point);
// Every representation as one TIFF, a page each; empty for none.
QByteArray convertImageData(const image::Image &image);
// The image with a shadow of the blur radius and colour, a quarter of the
// blur below it, on an image larger by 1.25 blur on every side; the image's
// own density is kept.
image::Image dropshadowImage(const image::Image &image, float blur, const image::RGBColor &color);
// The image's bitmap mirrored left to right, or top to bottom; one point per pixel.
image::Image flipHImage(const image::Image &image);
image::Image flipVImage(const image::Image &image);
// A new image of the same size with the image drawn through the scale: a
// negative scale mirrors across that axis within the image, so (-1, 1)
// flips horizontally, (1, -1) vertically and (-1, -1) turns it half round.
image::Image flipImage(const image::Image &image, double sx, double sy);

} // namespace toolkit
