#pragma once

#include <QImage>
#include <QSizeF>

namespace image {

// An image of a size in points over a bitmap. Images drawn by the program
// have one pixel per point, the pixel size being the point size truncated
// toward zero; a fitted thumbnail may show a bitmap at another point size.
class PointImage {
public:
    PointImage() = default;
    // A new, fully transparent image backed by a bitmap of
    // trunc(width) x trunc(height) pixels (8 bits per sample with alpha, premultiplied ARGB32).
    // Sizes that are not finite, negative or beyond kMaxSide give a null bitmap.
    explicit PointImage(QSizeF pointSize);
    PointImage(QImage bitmap, QSizeF pointSize);

    static constexpr int kMaxSide = 32768;
    static constexpr qint64 kMaxPixels = qint64(16384) * 16384;

    // The pixel size of a point size, with the guards above; (0, 0) when refused.
    static QSize pixelSizeFor(QSizeF pointSize);

    bool isNull() const { return m_bitmap.isNull(); }
    QSizeF size() const { return m_size; }
    void setSize(QSizeF s) { m_size = s; }
    const QImage &bitmap() const { return m_bitmap; }
    QImage &bitmap() { return m_bitmap; }

private:
    QImage m_bitmap;
    QSizeF m_size;
};

} // namespace image
