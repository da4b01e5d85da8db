#pragma once

#include "platform/image/Image.h"

#include <QSizeF>
#include <QString>

// Picture files read into images of one point per pixel, their sizes, and
// resized copies of images.
namespace toolkit {

// The file's images (every page of a TIFF, the first frame of a GIF) in an
// image whose point size is their largest pixel width and height; 0 x 0
// points and no representation when the path holds no picture.
image::Image getImage(const QString &path);
// The largest pixel width and height of the file's images, read from the
// headers without decoding; (0, 0) when the path holds no picture.
QSizeF getImageSize(const QString &path);
QSizeF getimageSize(const QString &path);
// The pixel size of the image's first representation; (0, 0) when it has none.
QSizeF getSizeFromImage(const image::Image &image);

// A new plain image of `newSize` with the input drawn across it. The
// input's own size becomes newSize as well. An input that cannot be drawn,
// or a size with a side that is zero, negative, not finite or above the
// pixel limit, gives nil and the log line "Invalid Image".
image::Image imageResize(image::Image image, QSizeF newSize);
// The same into a box of side x side: the longer side becomes `side`.
image::Image resizeLargerImage(image::Image image, double side);
image::Image imageResizeW(image::Image image, double side);
image::Image imageResize144(image::Image image);
image::Image imageResize128(image::Image image);
image::Image imageResize96(image::Image image);
image::Image imageResize80(image::Image image);

// The input scaled by `scale` as an image view of that size shows it,
// encoded as JPEG (type 0) or TIFF (any other type) and decoded again; the
// input is unchanged. Nil when the scaled size gives no bitmap.
image::Image resize(const image::Image &image, double scale, qint64 type);

// Reads the source picture, resizes it to `size`, encodes it by the export
// format code (1 BMP, 2 GIF, 3 JPEG, 4 JPEG 2000, 5 PNG, 6 TIFF; JPEG and
// JPEG 2000 at `quality`, 0 to 1) and writes it to the destination,
// replacing what is there. Nothing is written for another code or when no
// picture can be read; a failed write goes unreported.
void exportImages(const QString &source, const QString &destination, qint64 formatCode, QSizeF size, double quality);

} // namespace toolkit
