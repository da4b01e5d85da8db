#include "platform/image/ImageFiles.h"

#include "platform/image/ImageCodecs.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <functional>

namespace image {
namespace {

quint32 bigEndian32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// GIF and JPEG 2000 go to the program's own decoders, which Qt lacks or
// falls short in; their sizes come from the first bytes of the file.
struct OwnFormat {
    bool is = false;
    QSize size;
};

OwnFormat ownFormat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(4096);
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    if ((head.startsWith("GIF87a") || head.startsWith("GIF89a")) && head.size() >= 10)
        return {true, QSize(b[6] | b[7] << 8, b[8] | b[9] << 8)};
    static const QByteArray jp2("\x00\x00\x00\x0cjP  \r\n\x87\n", 12);
    if (head.startsWith(jp2)) {
        // The image header box: height, then width.
        const qsizetype at = head.indexOf("ihdr");
        if (at < 0 || at + 12 > head.size())
            return {true, QSize()};
        return {true, QSize(int(bigEndian32(b + at + 8)), int(bigEndian32(b + at + 4)))};
    }
    if (head.startsWith(QByteArray("\xff\x4f\xff\x51", 4)) && head.size() >= 24) {
        // The code stream's SIZ segment: the grid's size less its offsets.
        const qint64 w = qint64(bigEndian32(b + 8)) - bigEndian32(b + 16);
        const qint64 h = qint64(bigEndian32(b + 12)) - bigEndian32(b + 20);
        return {true, QSize(int(std::clamp<qint64>(w, 0, INT_MAX)), int(std::clamp<qint64>(h, 0, INT_MAX)))};
    }
    return {};
}

// Visits the file's images in order; `visit` gets the reader placed on each.
void forEachImage(const QString &path, const std::function<void(QImageReader &)> &visit)
{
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

// A file whose format tells no size without decoding is decoded only up to
// this many bytes: a size is asked for without the cost of a huge picture.
constexpr qint64 kDecodeForSizeLimit = qint64(16) * 1024 * 1024;

} // namespace

QList<QSize> fileRepresentationSizes(const QString &path)
{
    QList<QSize> sizes;
    // Regular files only: a FIFO or a device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile())
        return sizes;
    const bool mayDecode = info.size() <= kDecodeForSizeLimit;
    if (const OwnFormat own = ownFormat(path); own.is) {
        const QSize size = own.size.isValid() && !own.size.isEmpty() ? own.size
                           : mayDecode                               ? readImageFile(path).size()
                                                                     : QSize();
        if (!size.isEmpty())
            sizes.append(size);
        return sizes;
    }
    forEachImage(path, [&](QImageReader &reader) {
        QSize size = reader.size();
        if (!size.isValid() && mayDecode) // a format that does not tell its size without decoding
            size = reader.read().size();
        if (size.width() > 0 && size.height() > 0)
            sizes.append(size);
    });
    return sizes;
}

QList<QImage> fileRepresentations(const QString &path)
{
    QList<QImage> images;
    if (!QFileInfo(path).isFile())
        return images;
    if (ownFormat(path).is) {
        QImage image = readImageFile(path);
        if (!image.isNull())
            images.append(std::move(image));
        return images;
    }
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

Image imageFromFile(const QString &path)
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
