#pragma once

#include "platform/image/Image.h"

#include <QList>
#include <QSize>
#include <QString>

// Picture files as the platform's bitmap reader sees them: one bitmap per
// image that the file holds (every page of a TIFF, the first frame of a GIF
// or other animation), none when the file is not a picture. The format is
// told by the content, not by the name.
namespace image {

// Each image's pixel size, from the file's headers, never by decoding (for
// MNG and ICNS, whose Qt readers tell none, the largest picture's size once).
// A picture larger than
// kMaxDecodePixels, or pictures that together hold more pixels than that,
// give nothing, with `error` set: the file is refused as too large.
QList<QSize> fileRepresentationSizes(const QString &path, QString *error = nullptr);
// Each image decoded; one that cannot be decoded (damaged) is left out. A
// file refused as too large gives nothing, before any picture is decoded.
QList<QImage> fileRepresentations(const QString &path, QString *error = nullptr);
// The largest width and, on its own, the largest height; (0, 0) for none.
QSize largestPixelSize(const QList<QSize> &sizes);

// The file's images in one image of one point per pixel of the largest
// width and height; an image of 0 x 0 points without representations when
// the file holds no picture.
Image imageFromFile(const QString &path, QString *error = nullptr);
// The largest pixel width and height of the file's images, without decoding.
QSize imageFileSize(const QString &path);

} // namespace image
