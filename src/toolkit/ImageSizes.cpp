#include "toolkit/ImageSizes.h"

#include "platform/image/Canvas.h"
#include "platform/image/Drawing.h"
#include "platform/image/ImageFiles.h"
#include "platform/image/TiffPages.h"
#include "platform/log/SystemLog.h"

namespace toolkit {

namespace {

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
    const std::optional<QSizeF> size = image::squareBoxSize(image.size(), side);
    if (!size) {
        logInvalid();
        return {};
    }
    return imageResize(std::move(image), *size);
}

} // namespace

image::Image getImage(const QString &path)
{
    return image::readImageFile(path);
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

} // namespace toolkit
