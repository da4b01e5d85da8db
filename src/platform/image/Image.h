#pragma once

#include "platform/image/PointImage.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <memory>
#include <optional>

namespace image {

// The most pixels an image that the program makes may have (8192 x 8192).
constexpr qint64 kMaxPixels = qint64(1) << 26;

// The whole pixels of a size in points at a density (pixels per point), each
// side truncated toward zero. None when a side is not finite, not positive,
// truncates to no pixel, or the count is above kMaxPixels.
std::optional<QSize> pixelSizeFor(QSizeF points, qreal density = 1.0);

// The size that fits `size` into a box of side x side: the longer side
// becomes exactly `side` and the shape stays (smaller sizes are enlarged).
// None when a side of either is not finite or not positive.
std::optional<QSizeF> squareBoxSize(QSizeF size, double side);

// An image: a size in points and any number of bitmaps (representations),
// each with a pixel size of its own. Copies are references to one image, so
// a change of size or representations is seen by every holder, as with the
// platform's image objects. A default-made Image is nil.
class Image {
public:
    Image() = default;
    // A plain image: the size and no representation until something draws into it.
    static Image plain(QSizeF size);
    Image(QSizeF size, QList<QImage> representations);
    // One bitmap at one pixel per point.
    static Image fromBitmap(QImage bitmap);
    static Image fromPointImage(const PointImage &image);
    static Image fromPointImage(PointImage &&image);
    // The bitmap that is drawn, at the image's point size; null bitmap when none.
    PointImage toPointImage() const;

    bool isNull() const { return !m_data; }
    explicit operator bool() const { return bool(m_data); }
    // Whether both refer to one image.
    bool isSameAs(const Image &other) const { return m_data == other.m_data; }

    QSizeF size() const { return m_data ? m_data->size : QSizeF(); }
    void setSize(QSizeF size);
    const QList<QImage> &representations() const;
    void addRepresentation(QImage bitmap);
    void setRepresentations(QList<QImage> bitmaps);

    // The platform can draw it: at least one representation with pixels.
    bool isValid() const;
    // The representation that drawing uses: the one with the most pixels
    // (the first of equals); a null bitmap when there is none.
    QImage bestRepresentation() const;
    // Pixels per point of the best representation, across the width; 1 when
    // there is none or the image has no width.
    qreal density() const;

private:
    struct Data {
        QSizeF size;
        QList<QImage> representations;
    };
    std::shared_ptr<Data> m_data;
};

} // namespace image
