#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSize>

#include <optional>

// Pixel sizes read from the headers of the picture formats that the
// program decodes itself, or that Qt's readers measure only by decoding:
// never from the picture data, so that a tiny file claiming a huge
// picture costs nothing to measure.
namespace image {

enum class OwnFormat { None, Gif, Jp2, Codestream };

// Told by the first bytes (a dozen are enough).
OwnFormat ownFormatOf(const QByteArray &head);

// The size the program's decoder of `format` gives the picture in `file`
// (open for reading, seekable), from its headers alone: a GIF's logical
// screen once a first frame follows that can be drawn on it; a JP2 file's
// image header box, wherever the boxes before it put it; a code stream's
// grid less its offsets. Nothing when the headers are damaged or cut short,
// or the picture is larger than kMaxDecodePixels.
std::optional<QSize> ownFormatSize(OwnFormat format, QIODevice *file);

// The size of a picture in a format whose Qt reader measures only by
// decoding (`format` as the reader names it): MNG's frame, from its header
// chunk; ICNS's largest icon, from each icon's type or the header of the
// PNG or JPEG 2000 picture it holds. Nothing for any other format.
std::optional<QSize> sizeFromHeaders(const QByteArray &format, QIODevice *file);

// Whether a picture of `size` is within the program's pixel cap.
bool withinPixelCap(QSize size);

} // namespace image
