/*
 * Loads pictures, reports their sizes, resizes them and writes them out in another format. The
 * square-box functions share one helper that computes the size and passes it to imageResize, which
 * the export also uses after loading. A failed resize leaves a line in the system log and gives a
 * nil image, which callers test before going on.
 */
#include "toolkit/ImageSizes.h"

#include "platform/files/Files.h"
#include "platform/image/Canvas.h"
#include "platform/image/Drawing.h"
#include "platform/image/ImageCodecs.h"
#include "platform/image/ImageFiles.h"
#include "platform/image/TiffPages.h"
#include "platform/log/SystemLog.h"

namespace toolkit {

namespace {

// The JPEG encoder's own default quality, as libjpeg has it.
constexpr double kDefaultJpegQuality = 0.75;

void logInvalid()
{
    syslogx::write(QStringLiteral("Invalid Image"));
}

image::Image squareBoxResize(image::Image image, double side)
{
    if (!image.isValid()) {
        logInvalid();
        return {};
    }
    // No size means the box cannot be applied to this image, and it is handled like an invalid
    // image.
    const std::optional<QSizeF> size = image::squareBoxSize(image.size(), side);
    if (!size) {
        logInvalid();
        return {};
    }
    // A failure in this call is logged there, so it is not logged again here.
    return imageResize(std::move(image), *size);
}

} // namespace

image::Image getImage(const QString &path)
{
    return image::imageFromFile(path);
}

QSizeF getImageSize(const QString &path)
{
    return QSizeF(image::imageFileSize(path));
}

QSizeF getimageSize(const QString &path)
{
    return QSizeF(image::imageFileSize(path));
}

QSizeF getSizeFromImage(const image::Image &image)
{
    // The first representation that is not null decides, not the largest. The result is in pixels,
    // so it can differ from the image's size in points.
    for (const QImage &rep : image.representations())
        if (!rep.isNull())
            return QSizeF(rep.size());
    return {0, 0};
}

image::Image imageResize(image::Image image, QSizeF newSize)
{
    image::Image out = image::resizeTo(std::move(image), newSize);
    if (!out)
        logInvalid();
    return out;
}

image::Image resizeLargerImage(image::Image image, double side)
{
    return squareBoxResize(std::move(image), side);
}

image::Image imageResizeW(image::Image image, double side)
{
    // Limits by the same square box as resizeLargerImage, not by width alone.
    return squareBoxResize(std::move(image), side);
}

image::Image imageResize144(image::Image image)
{
    return squareBoxResize(std::move(image), 144);
}

image::Image imageResize128(image::Image image)
{
    return squareBoxResize(std::move(image), 128);
}

image::Image imageResize96(image::Image image)
{
    return squareBoxResize(std::move(image), 96);
}

image::Image imageResize80(image::Image image)
{
    return squareBoxResize(std::move(image), 80);
}

image::Image resize(const image::Image &image, double scale, qint64 type)
{
    const QSizeF size = image.size();
    // The scale applies to the size in points: 200 by 100 at 0.5 gives a frame of 100 by 50.
    const QSizeF frame(size.width() * scale, size.height() * scale);
    image::Image view = image::bitmapCanvas(frame);
    if (!view) {
        logInvalid();
        return {};
    }
    {
        // The view scales its image proportionally up or down, centred.
        image::Canvas canvas(view, 1.0);
        canvas.setHighInterpolation(true);
        if (size.width() > 0 && size.height() > 0) {
            const QSizeF fitted = size.scaled(frame, Qt::KeepAspectRatio);
            const QPointF at((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2);
            canvas.drawImage(image, QRectF(at, fitted));
        }
    }
    // Read after the block above has ended the canvas, so the drawing is finished.
    const QImage bitmap = view.bestRepresentation();
    // The bitmap is encoded and decoded again, so the caller gets the picture as the format keeps
    // it. JPEG, used for type 0, loses some detail and has no transparency.
    const QByteArray data = type == 0 ? image::encodeImage(bitmap, image::EncodeFormat::JPEG, kDefaultJpegQuality)
                                      : image::encodeTiffPages({bitmap});
    const QImage decoded = image::decodeImage(data);
    return decoded.isNull() ? image::Image() : image::Image::fromBitmap(decoded);
}

void exportImages(const QString &source, const QString &destination, qint64 formatCode, QSizeF size, double quality)
{
    // The range is tested on the 64-bit value before it is narrowed to int; otherwise 4294967297
    // could pass as 1.
    const std::optional<image::EncodeFormat> format =
        formatCode >= 1 && formatCode <= 6 ? image::encodeFormatFromCode(int(formatCode)) : std::nullopt;
    // This runs before the format is checked, so a picture that fails to resize is logged even
    // when the code is unknown.
    const image::Image resized = imageResize(getImage(source), size);
    if (!resized || !format)
        return;
    const QByteArray data = image::encodeImage(resized.bestRepresentation(), *format, double(float(quality)));
    // Empty data means the encoding failed; nothing is written then, and a file already at the
    // destination stays.
    if (!data.isEmpty())
        files::writeFileAtomically(destination, data);
}

} // namespace toolkit
