// Shared by the picture-file targets: decode the input as the open-picture
// panel does, check what comes back, and read its size from the header the
// way the image-size readers do.
#pragma once

#include "platform/image/ImageCodecs.h"
#include "platform/image/ImageFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace fuzzimage {

// `ours` tells whether the bytes start as the format under test does; the
// other formats are Qt's own readers' and are left alone.
template <class Ours> int run(const uint8_t *data, size_t size, Ours ours)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!ours(bytes))
        return -1;
    QString error;
    const QImage picture = image::decodeImage(bytes, &error);
    if (picture.isNull() == error.isEmpty())
        std::abort(); // a refusal always says why, a success never does
    if (!picture.isNull() && qint64(picture.width()) * picture.height() > image::kMaxDecodePixels)
        std::abort();

    // One scratch file for the run, gone when it ends.
    static const struct Scratch {
        QString path = QDir::tempPath() + QStringLiteral("/orrery-fuzz-image-%1").arg(getpid());
        ~Scratch() { QFile::remove(path); }
    } scratch;
    const QString &path = scratch.path;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        (void)image::fileRepresentationSizes(path);
    }
    return 0;
}

} // namespace fuzzimage
