#include "platform/image/ImageFiles.h"

#include "platform/image/ImageCodecs.h"
#include "platform/image/PictureHeaders.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <functional>

namespace image {
namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

const QString &tooLarge()
{
    static const QString text = QStringLiteral("the picture is too large");
    return text;
}

// GIF and JPEG 2000 go to the program's own decoders, which Qt lacks or
// falls short in.
OwnFormat ownFormatOfFile(QFile &file)
{
    return file.open(QIODevice::ReadOnly) ? ownFormatOf(file.peek(16)) : OwnFormat::None;
}

// Visits the file's images in order; `visit` gets the reader placed on each
// and returns false to stop.
void forEachImage(const QString &path, const std::function<bool(QImageReader &)> &visit)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return;
    // An animation is one picture: its first frame.
    const int count = reader.supportsAnimation() ? 1 : std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if ((i > 0 && !reader.jumpToImage(i)) || !visit(reader))
            break;
    }
}

// All the pictures of one file together hold at most as many pixels as one
// picture at the cap: a small file of many pages cannot take more.
struct PixelBudget {
    qint64 left = kMaxDecodePixels;
    bool take(QSize size)
    {
        left -= qint64(std::max(size.width(), 0)) * std::max(size.height(), 0);
        return left >= 0;
    }
};

} // namespace

QList<QSize> fileRepresentationSizes(const QString &path, QString *error)
{
    QList<QSize> sizes;
    // Regular files only: a FIFO or a device would block or never end.
    if (!QFileInfo(path).isFile())
        return sizes;
    QFile file(path);
    if (const OwnFormat own = ownFormatOfFile(file); own != OwnFormat::None) {
        if (const std::optional<QSize> size = ownFormatSize(own, &file))
            sizes.append(*size);
        else
            setError(error, QStringLiteral("damaged or too large"));
        return sizes;
    }
    PixelBudget budget;
    bool refused = false;
    forEachImage(path, [&](QImageReader &reader) {
        QSize size = reader.size();
        // A reader that measures only by decoding: the file's headers tell
        // the size of all its pictures at once.
        const bool whole = !size.isValid();
        if (whole)
            size = sizeFromHeaders(reader.format(), &file).value_or(QSize());
        if (size.width() < 1 || size.height() < 1)
            return !whole;
        refused = !withinPixelCap(size) || !budget.take(size);
        if (!refused)
            sizes.append(size);
        return !refused && !whole;
    });
    if (refused) {
        setError(error, tooLarge());
        sizes.clear();
    }
    return sizes;
}

QList<QImage> fileRepresentations(const QString &path, QString *error)
{
    QList<QImage> images;
    if (!QFileInfo(path).isFile())
        return images;
    QFile file(path);
    if (ownFormatOfFile(file) != OwnFormat::None) {
        file.close();
        QImage image = readImageFile(path, error);
        if (!image.isNull())
            images.append(std::move(image));
        return images;
    }
    file.close();
    // The headers first: a file over the budget is refused before any of
    // its pictures is decoded.
    QString refusal;
    fileRepresentationSizes(path, &refusal);
    if (!refusal.isEmpty()) {
        setError(error, refusal);
        return images;
    }
    PixelBudget budget;
    bool refused = false;
    forEachImage(path, [&](QImageReader &reader) {
        QImage image = readPicture(reader, error);
        refused = !budget.take(image.size());
        if (!refused && !image.isNull())
            images.append(std::move(image));
        return !refused;
    });
    if (refused) {
        setError(error, tooLarge());
        images.clear();
    }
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

Image imageFromFile(const QString &path, QString *error)
{
    QList<QImage> reps = fileRepresentations(path, error);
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
