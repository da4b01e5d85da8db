/*
 * Converts sizes in points to whole pixels and keeps a picture's size and bitmaps in one shared
 * block, so a setter called on one copy shows through the others. Drawing, validity and density
 * all go through bestRepresentation(), which scans the list anew on each call. A nil image has no
 * block: its setters do nothing and its readers give empty results.
 */
#include "platform/image/Image.h"

#include <cmath>

namespace image {

std::optional<QSize> pixelSizeFor(QSizeF points, qreal density)
{
    const double w = points.width() * density;
    const double h = points.height() * density;
    // The comparisons are written so that a NaN fails too. With each side at most 2^26, the
    // product below stays within 2^52 and cannot overflow 64 bits.
    if (!std::isfinite(w) || !std::isfinite(h) || !(w >= 1) || !(h >= 1) || w > double(kMaxPixels) ||
        h > double(kMaxPixels))
        return std::nullopt;
    const qint64 pw = qint64(std::trunc(w));
    const qint64 ph = qint64(std::trunc(h));
    if (pw * ph > kMaxPixels)
        return std::nullopt;
    return QSize(int(pw), int(ph));
}

std::optional<QSizeF> squareBoxSize(QSizeF size, double side)
{
    const double w = size.width(), h = size.height();
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (!positive(w) || !positive(h) || !positive(side))
        return std::nullopt;
    // For 400 x 200 and side 100 the scale is 4, giving 100 x 50. Equal sides take the second
    // return.
    if (w > h)
        return QSizeF(side, h / (w / side));
    return QSizeF(w / (h / side), side);
}

Image Image::plain(QSizeF size)
{
    return Image(size, {});
}

Image::Image(QSizeF size, QList<QImage> representations)
    : m_data(std::make_shared<Data>(Data{size, std::move(representations)}))
{
}

Image Image::fromBitmap(QImage bitmap)
{
    // Read before the move below empties the bitmap.
    const QSizeF size(bitmap.size());
    return Image(size, bitmap.isNull() ? QList<QImage>{} : QList<QImage>{std::move(bitmap)});
}

Image Image::fromPointImage(const PointImage &image)
{
    if (image.isNull())
        return Image(image.size(), {});
    return Image(image.size(), {image.bitmap()});
}

Image Image::fromPointImage(PointImage &&image)
{
    if (image.isNull())
        return Image(image.size(), {});
    const QSizeF size = image.size();
    return Image(size, {std::move(image.bitmap())});
}

PointImage Image::toPointImage() const
{
    return PointImage(bestRepresentation(), size());
}

void Image::setSize(QSizeF size)
{
    if (m_data)
        m_data->size = size;
}

const QList<QImage> &Image::representations() const
{
    // Outlives the call, so a nil image can return a reference too.
    static const QList<QImage> none;
    return m_data ? m_data->representations : none;
}

void Image::addRepresentation(QImage bitmap)
{
    if (m_data && !bitmap.isNull())
        m_data->representations.append(std::move(bitmap));
}

void Image::setRepresentations(QList<QImage> bitmaps)
{
    if (m_data)
        m_data->representations = std::move(bitmaps);
}

bool Image::isValid() const
{
    return !bestRepresentation().isNull();
}

QImage Image::bestRepresentation() const
{
    const QImage *best = nullptr;
    for (const QImage &rep : representations()) {
        if (rep.isNull() || rep.width() <= 0 || rep.height() <= 0)
            continue;
        // Multiplied in 64 bits, since large sides would overflow int.
        if (!best || qint64(rep.width()) * rep.height() > qint64(best->width()) * best->height())
            best = &rep;
    }
    return best ? *best : QImage();
}

qreal Image::density() const
{
    const QImage best = bestRepresentation();
    const double w = size().width();
    if (best.isNull() || !(w > 0) || !std::isfinite(w))
        return 1.0;
    // A bitmap 200 pixels wide on 100 points gives 2.
    return best.width() / w;
}

} // namespace image
