/*
 * Makes new images by opening a Canvas on a target image and drawing into it. None of these
 * functions calls end(): the bitmap reaches the target when the local canvas is destroyed, after
 * the return value is formed. They therefore depend on copies of an Image sharing one picture.
 */
#include "platform/image/Drawing.h"

namespace image {

Image bitmapCanvas(QSizeF size)
{
    if (!pixelSizeFor(size))
        return {};
    return Image::plain(size);
}

Image textTile(const QString &text, const QColor &fill, QSizeF size, const TextStyle &style, QPointF shift)
{
    Image tile = bitmapCanvas(size);
    if (!tile)
        return tile;
    Canvas canvas(tile, 1.0);
    canvas.fillRect(QRectF(QPointF(0, 0), size), fill);
    const QSizeF t = style.measure(text);
    // Half the spare room goes on each side: text 40 wide on a tile of 100 starts at 30, text 120
    // wide at -10.
    canvas.drawText(text, style, QPointF((size.width() - t.width()) / 2, (size.height() - t.height()) / 2) + shift);
    return tile;
}

Image roundedClip(const Image &source, QSizeF clipSize, double xRadius, double yRadius)
{
    Image out = Image::plain(source.size());
    Canvas canvas(out, 1.0);
    canvas.setHighInterpolation(true);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(QRectF(QPointF(0, 0), clipSize), xRadius, yRadius);
    canvas.clip(path);
    canvas.drawImage(source, QRectF(QPointF(0, 0), source.size()));
    return out;
}

Image overlay(Image base, const Image &over, QPointF point)
{
    const QSizeF size = base.size();
    QImage rep = base.bestRepresentation();
    const qreal density = rep.isNull() ? 1.0 : base.density();
    base = Image(); // when it was the last reference, rep is now the bitmap's only one
    // The whole base over a transparent image is the base itself.
    Image out(size, rep.isNull() ? QList<QImage>{} : QList<QImage>{std::move(rep)});
    Canvas canvas(out, density);
    canvas.drawImage(over, QRectF(point, over.size()));
    return out;
}

Image resizeTo(Image source, QSizeF newSize)
{
    if (!source.isValid() || !pixelSizeFor(newSize))
        return {};
    Image out = Image::plain(newSize);
    // Resized before drawing, because the source rectangle below is read in the source's own
    // points and has to span it exactly.
    source.setSize(newSize);
    Canvas canvas(out, 1.0);
    canvas.setHighInterpolation(true);
    canvas.drawImage(source, QPointF(0, 0), QRectF(QPointF(0, 0), newSize), Composite::Copy);
    return out;
}

} // namespace image
