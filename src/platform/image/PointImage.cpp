/*
 * Turns a size in points into a transparent bitmap of one pixel per point, leaving the bitmap null
 * when the size is refused.
 */
#include "platform/image/PointImage.h"

#include <cmath>

namespace image {

QSize PointImage::pixelSizeFor(QSizeF pointSize)
{
    const double w = pointSize.width();
    const double h = pointSize.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0 || w >= kMaxSide + 1 || h >= kMaxSide + 1)
        return {0, 0};
    const int pw = int(std::trunc(w));
    const int ph = int(std::trunc(h));
    // Both sides can pass while the area fails: 32768 x 32768 is 2^30 pixels, four times
    // kMaxPixels.
    if (qint64(pw) * ph > kMaxPixels)
        return {0, 0};
    return {pw, ph};
}

PointImage::PointImage(QSizeF pointSize) : m_size(pointSize)
{
    const QSize px = pixelSizeFor(pointSize);
    if (px.isEmpty())
        return;
    m_bitmap = QImage(px, QImage::Format_ARGB32_Premultiplied);
    if (!m_bitmap.isNull())
        m_bitmap.fill(Qt::transparent);
}

PointImage::PointImage(QImage bitmap, QSizeF pointSize) : m_bitmap(std::move(bitmap)), m_size(pointSize) {}

} // namespace image
