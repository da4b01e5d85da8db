#include "platform/image/ImageFiles.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <functional>

namespace image {
namespace {

// Visits the file's images in order; `visit` gets the reader placed on each.
void forEachImage(const QString &path, const std::function<void(QImageReader &)> &visit)
{
    if (!QFileInfo(path).isFile())
        return;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return;
    // An animation is one picture: its first frame.
    const int count = reader.supportsAnimation() ? 1 : std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        visit(reader);
    }
}

} // namespace

QList<QSize> fileRepresentationSizes(const QString &path)
{
    QList<QSize> sizes;
    forEachImage(path, [&](QImageReader &reader) {
        QSize size = reader.size();
        if (!size.isValid()) // a format that does not tell its size without decoding
            size = reader.read().size();
        if (size.width() > 0 && size.height() > 0)
            sizes.append(size);
    });
    return sizes;
}

QList<QImage> fileRepresentations(const QString &path)
{
    QList<QImage> images;
    forEachImage(path, [&](QImageReader &reader) {
        QImage image = reader.read();
        if (!image.isNull())
            images.append(std::move(image));
    });
    return images;
}

QSize largestPixelSize(const QList<QSize> &sizes)
{
    int w = 0, h = 0;
    for (const QSize &s : sizes) {
        w = std::max(w, s.width());
        h = std::max(h, s.height());
    }
    return {w, h};
}

Image readImageFile(const QString &path)
{
    QList<QImage> reps = fileRepresentations(path);
    QList<QSize> sizes;
    for (const QImage &rep : reps)
        sizes.append(rep.size());
    return Image(QSizeF(largestPixelSize(sizes)), std::move(reps));
}

QSize imageFileSize(const QString &path)
{
    return largestPixelSize(fileRepresentationSizes(path));
}

} // namespace image
