/*
 * Makes pictures from other pictures, mostly by drawing on an image::Canvas. The usual path is to
 * work out the result's size, make an image of that size, open a canvas on it and draw the source
 * at a computed place. Positions are in points from the lower-left corner with y upward. Plain
 * mirroring and the screen and view grabs work on whole bitmaps instead. No state is kept between
 * calls.
 */
#include "toolkit/ImageComposition.h"

#include "core/helpers/SharedHelpers.h"
#include "platform/image/Canvas.h"
#include "platform/image/Drawing.h"
#include "platform/image/ImageFiles.h"
#include "platform/image/TiffPages.h"
#include "platform/log/SystemLog.h"
#include "platform/screen/ScreenCapture.h"
#include "platform/text/NumberText.h"

#include <QPixmap>
#include <QWidget>

namespace toolkit {

image::Image takeScreenshot(bool withCursor)
{
    QImage desktop = screen::grabDesktop();
    if (withCursor)
        desktop = appendMouseCursor(desktop);
    // Tested after the cursor step, so it covers a null picture from either the grab or the cursor
    // drawing.
    if (desktop.isNull())
        return image::Image(QSizeF(0, 0), {});
    return image::Image::fromBitmap(std::move(desktop));
}

QImage appendMouseCursor(const QImage &screenPicture)
{
    return screen::withCursor(screenPicture, screen::currentCursor());
}

image::Image createImage(QSizeF size, const image::RGBColor &color)
{
    const image::PointImage filled = core::createColorImage(size, color);
    return filled.isNull() ? image::Image() : image::Image::fromPointImage(filled);
}

image::Image clipImage(image::Image image, const QRectF &rect)
{
    {
        image::Canvas canvas(image);
        // Painting a transparent colour in the ordinary way would change nothing; the Clear mode
        // is what erases the pixels.
        canvas.fillRect(rect, Qt::transparent, image::Composite::Clear);
    }
    return image;
}

image::Image borderImage(const image::Image &image, double bx, double by, const image::RGBColor &color)
{
    // The border lies on both sides of each axis: 100 by 50 with bx 10 and by 5 becomes 120 by 60.
    const QSizeF size(image.size().width() + 2 * bx, image.size().height() + 2 * by);
    if (!image.isValid() || !image::pixelSizeFor(size)) {
        syslogx::write(QStringLiteral("Invalid Image"));
        return {};
    }
    image::Image out = image::Image::plain(size);
    image::Canvas canvas(out, 1.0);
    canvas.fillRect(QRectF(QPointF(0, 0), size), color.toQColor());
    canvas.setHighInterpolation(true);
    // The fill also covers the area under the image. Copy replaces it there, whereas blending
    // would let the border colour show through transparent parts.
    canvas.drawImage(image, QRectF(QPointF(bx, by), image.size()), image::Composite::Copy);
    return out;
}

image::Image watermarkImage(image::Image image, const QString &text, double x, double y, const image::RGBColor &color,
                            const QString &fontName, const QVariant &fontSize, qint32 corner)
{
    const double size = fontSize.typeId() == QMetaType::QString ? double(text::floatValue(fontSize.toString()))
                                                                : double(fontSize.toFloat());
    const image::TextStyle style = image::TextStyle::named(fontName, size, color.toQColor());
    // The text is measured first because the right and top corners are placed by subtracting its
    // width and height.
    const QSizeF t = style.measure(text);
    const double w = image.size().width(), h = image.size().height();
    QPointF at;
    // The point is the text's lower-left corner. On a 200 by 100 image, text of 50 by 10 with x
    // and y of 5 goes to (145, 85) for corner 2: 200 - 50 - 5 and 100 - 10 - 5.
    switch (corner) {
    case 1:
        at = QPointF(x, h - t.height() - y);
        break;
    case 2:
        at = QPointF(w - t.width() - x, h - t.height() - y);
        break;
    case 3:
        at = QPointF(x, y);
        break;
    case 4:
        at = QPointF(w - t.width() - x, y);
        break;
    default:
        // Leaves before a canvas is opened, so the image is not touched.
        return image;
    }
    image::Canvas canvas(image);
    canvas.drawText(text, style, at);
    return image;
}

image::Image imageCrop1(const image::Image &image, const QRectF &source, QSizeF size)
{
    image::Image out = image::bitmapCanvas(size);
    // A size that gives no bitmap ends here, before a canvas is opened on a nil image.
    if (!out)
        return out;
    image::Canvas canvas(out, 1.0);
    canvas.drawImage(image, QPointF(0, 0), source);
    return out;
}

image::Image rotateImage(const image::Image &image, float angle)
{
    const QSizeF size = image.size();
    QRectF rect(QPointF(0, 0), size);
    QSizeF turned = size;
    QTransform transform;
    // At angle 0 the rectangle, the size and the identity transform stay as set above, and the
    // image is drawn straight.
    if (angle != 0) {
        const QTransform rotation = QTransform().rotate(double(angle));
        turned = rotation.mapRect(rect).size();
        // Centres the unturned image in the new box. At 90 degrees, 100 by 50 needs a box of 50 by
        // 100, so the corner moves to (-25, 25) and both centres meet at (25, 50). The negative
        // corner is expected, as the rotation brings the image back inside.
        rect.moveTopLeft(QPointF((turned.width() - size.width()) / 2, (turned.height() - size.height()) / 2));
        const QPointF c(turned.width() / 2, turned.height() / 2);
        // QTransform products apply from left to right: the centre goes to the origin, the turn
        // happens there, and the centre goes back.
        transform = QTransform::fromTranslate(-c.x(), -c.y()) * rotation * QTransform::fromTranslate(c.x(), c.y());
    }
    image::Image out = image::bitmapCanvas(turned);
    if (!out)
        return out;
    image::Canvas canvas(out, 1.0);
    canvas.concat(transform);
    canvas.drawImage(image, rect, image::Composite::Copy);
    return out;
}

image::Image imageWithSubviews(QWidget *view)
{
    if (!view)
        return {};
    QImage shot = view->grab().toImage();
    if (shot.isNull())
        return image::Image::plain(QSizeF(view->size()));
    // The view's size in points now carries the scale alone. At a device ratio of 2, a 100 by 50
    // view gives 200 by 100 pixels in an image still 100 by 50 points.
    shot.setDevicePixelRatio(1.0);
    return image::Image(QSizeF(view->size()), {std::move(shot)});
}

image::Image overImage1(const image::Image &base, const QString &path, const image::Image &over, QPointF point)
{
    QList<QImage> reps = image::fileRepresentations(path);
    QList<QSize> sizes;
    for (const QImage &rep : reps)
        sizes.append(rep.size());
    const QSize largest = image::largestPixelSize(sizes);
    if (largest.isEmpty())
        return {};
    // The representations are moved away here, so their sizes have to be gathered beforehand.
    image::Image out(QSizeF(largest), std::move(reps));
    image::Canvas canvas(out, 1.0);
    // The base is drawn at its own size from the lower-left corner, not stretched to the picture
    // beneath.
    canvas.drawImage(base, QRectF(QPointF(0, 0), base.size()));
    canvas.drawImage(over, point, QRectF(QPointF(0, 0), base.size()));
    return out;
}

image::Image overImage2(const image::Image &base, const image::Image &over, QPointF point)
{
    return image::overlay(base, over, point);
}

QByteArray convertImageData(const image::Image &image)
{
    return image::encodeTiffPages(image.representations());
}

image::Image dropshadowImage(const image::Image &image, float blur, const image::RGBColor &color)
{
    // Room for a spread of one blur plus the quarter blur by which the shadow is lowered. A blur
    // of 4 gives a margin of 5, so 100 by 100 grows to 110 by 110.
    const float margin = blur * 1.25f;
    const QSizeF size = image.size();
    const QSizeF shadowed(size.width() + double(2 * margin), size.height() + double(2 * margin));
    image::Image out = image::Image::plain(shadowed);
    // At the image's own density, not the screen's: its pixels stay its pixels.
    image::Canvas canvas(out, image.density());
    canvas.save();
    canvas.setHighInterpolation(true);
    canvas.setShadow(image::Shadow{QPointF(0, -0.25 * double(blur)), double(blur), color.toQColor()});
    canvas.drawImage(image, QRectF(QPointF(margin, margin), size));
    canvas.restore();
    return out;
}

image::Image flipHImage(const image::Image &image)
{
    // Only the best representation is mirrored; the result holds that single bitmap and drops the
    // others.
    const QImage rep = image.bestRepresentation();
    return rep.isNull() ? image::Image() : image::Image::fromBitmap(rep.mirrored(true, false));
}

image::Image flipVImage(const image::Image &image)
{
    const QImage rep = image.bestRepresentation();
    return rep.isNull() ? image::Image() : image::Image::fromBitmap(rep.mirrored(false, true));
}

image::Image flipImage(const image::Image &image, double sx, double sy)
{
    const QSizeF size = image.size();
    image::Image out = image::bitmapCanvas(size);
    if (!out)
        return out;
    image::Canvas canvas(out, 1.0);
    canvas.setHighInterpolation(true);
    // Mirrored about the image's own middle, so the drawing stays inside it.
    const double tx = sx < 0 ? size.width() : 0;
    const double ty = sy < 0 ? size.height() : 0;
    // The scale comes first, so the shift is not scaled with it. At width 100 and sx -1, x = 30
    // goes to -30 and then to 70.
    canvas.concat(QTransform::fromScale(sx, sy) * QTransform::fromTranslate(tx, ty));
    canvas.drawImage(image, QPointF(0, 0), QRectF(QPointF(0, 0), size));
    return out;
}

} // namespace toolkit
