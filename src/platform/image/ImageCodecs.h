#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class QImageReader;

// Picture files in memory: the six formats the program writes, and the
// readers Qt lacks (GIF through giflib, JPEG 2000 through OpenJPEG).
// Every encoder takes any QImage format; alpha is kept where the format
// has it. The large encoders share the work over all cores.
namespace image {

// Numbered as the export format codes of the settings and the format sheet.
enum class EncodeFormat { BMP = 1, GIF = 2, JPEG = 3, JPEG2000 = 4, PNG = 5, TIFF = 6 };

// The format of a code 1..6; nothing for any other code.
std::optional<EncodeFormat> encodeFormatFromCode(int code);
// "bmp", "gif", "jpg", "jp2", "png", "tif": the extension a new name gets.
QString fileExtension(EncodeFormat format);
// The extensions the system's type database gives the format's files, the
// one above first: a name that ends in any of them is kept as typed.
QStringList fileExtensions(EncodeFormat format);

// The whole file in memory; empty with `error` set when the picture cannot
// be encoded (null or too large for the format, a library failure).
//   BMP   32 bits per pixel with alpha, BITMAPV5HEADER with bit-field masks.
//   GIF   GIF89a, 255 colours from libimagequant with dithering, one
//         transparent index for pixels under half opacity.
//   JPEG  quality round(quality * 100) in 1..100; no alpha: the colour is
//         laid over black, so transparent areas come out black.
//   JPEG 2000  a JP2 file with four components; lossless (reversible 5/3)
//         when round(quality * 100) is 100, else a rate fitted to it.
//   PNG   8-bit RGBA, the "up" filter, fast deflate in parallel stripes.
//   TIFF  8-bit RGBA with unassociated alpha, LZW.
// `quality` (0..1) matters to JPEG and JPEG 2000 only.
QByteArray encodeImage(const QImage &picture, EncodeFormat format, double quality, QString *error = nullptr);

// The quality in whole percent that JPEG and JPEG 2000 use for `quality`.
int qualityPercent(double quality);
// The compression ratio (raw size / coded size) JPEG 2000 aims at below
// 100 %: it halves for every 8 points of quality, from 1.09 at 99 % to
// about 5000 at 1 %.
double jpeg2000Ratio(int percent);

// Decodes any picture file that Qt reads, plus GIF (the first frame, its
// transparent index as alpha 0) and JPEG 2000 (JP2 files and bare code
// streams). Null with `error` set on damaged input, a picture larger than
// kMaxDecodePixels, or a JPEG 2000 file whose layout would take more than
// kMaxJpeg2000DecodeBytes to decode.
QImage decodeImage(const QByteArray &data, QString *error = nullptr);
// Reads and decodes a file of at most kMaxFileBytes.
QImage readImageFile(const QString &path, QString *error = nullptr);
// Every picture read through Qt's readers comes through here: the picture
// the reader is placed on, refused from its header when larger than
// kMaxDecodePixels and otherwise read whatever its size up to the cap.
QImage readPicture(QImageReader &reader, QString *error = nullptr);

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// The fuzzers run under a memory ceiling of their own: the same bounds at a
// smaller scale.
constexpr qint64 kMaxDecodePixels = qint64(2048) * 2048;
#else
constexpr qint64 kMaxDecodePixels = qint64(16384) * 16384;
#endif
// What decoding a JPEG 2000 picture may take, the decoder's tables and the
// picture included: 24 bytes a pixel of the cap, room for four 32-bit
// samples, the picture's own four bytes and the decoder's tables for each
// pixel of the largest picture.
constexpr qint64 kMaxJpeg2000DecodeBytes = 24 * kMaxDecodePixels;
// What one picture at the cap takes at 64 bits a pixel (16-bit samples):
// the most any read through Qt's readers may allocate.
constexpr qint64 kMaxDecodeBytes = 8 * kMaxDecodePixels;
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

} // namespace image
