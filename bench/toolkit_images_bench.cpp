#include "platform/image/Blur.h"
#include "toolkit/ImageComposition.h"
#include "toolkit/ImageSizes.h"

#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// 100-megapixel pictures, written once per run.
QString bigPicture(const char *format)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orrery-bench-images-XXXXXX"));
    QString path = dir.path() + QStringLiteral("/big.") + QLatin1String(format);
    if (!QFile::exists(path)) {
        QImage grey(10000, 10000, QImage::Format_Grayscale8);
        grey.fill(128);
        QImageWriter writer(path, format);
        if (QByteArray(format) == "tif")
            writer.setCompression(1);
        writer.write(grey);
    }
    return path;
}

image::Image filled(int w, int h, const QColor &color)
{
    QImage bits(w, h, QImage::Format_ARGB32_Premultiplied);
    bits.fill(color);
    return image::Image::fromBitmap(bits);
}

} // namespace

// The size of a 100-megapixel file, read from its header.
static void BM_SizeOf100MegapixelFile(benchmark::State &state, const char *format)
{
    const QString path = bigPicture(format);
    for (auto _ : state) {
        const QSizeF size = toolkit::getImageSize(path);
        if (size != QSizeF(10000, 10000))
            state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK_CAPTURE(BM_SizeOf100MegapixelFile, jpeg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SizeOf100MegapixelFile, tiff, "tif")->Unit(benchmark::kMillisecond);

// A 4096 x 4096 picture into a 1024 box.
static void BM_Resize4096Into1024(benchmark::State &state)
{
    image::Image input = filled(4096, 4096, QColor(20, 120, 200));
    for (auto _ : state) {
        input.setSize(QSizeF(4096, 4096));
        const image::Image out = toolkit::resizeLargerImage(input, 1024);
        benchmark::DoNotOptimize(out.bestRepresentation().constBits());
    }
}
BENCHMARK(BM_Resize4096Into1024)->Unit(benchmark::kMillisecond);

// Two 2560 x 1600 pictures, the upper one half transparent.
static void BM_Composite2560x1600(benchmark::State &state)
{
    const image::Image base = filled(2560, 1600, Qt::red);
    const image::Image over = filled(2560, 1600, QColor(0, 0, 255, 128));
    for (auto _ : state) {
        const image::Image out = toolkit::overImage2(base, over, QPointF(0, 0));
        benchmark::DoNotOptimize(out.bestRepresentation().constBits());
    }
}
BENCHMARK(BM_Composite2560x1600)->Unit(benchmark::kMillisecond);

// A drop shadow on a 1024 x 1024 picture.
static void BM_DropShadow1024(benchmark::State &state)
{
    const image::Image input = filled(1024, 1024, Qt::white);
    for (auto _ : state) {
        const image::Image out = toolkit::dropshadowImage(input, 8, image::RGBColor{0, 0, 0, 0.6f});
        benchmark::DoNotOptimize(out.bestRepresentation().constBits());
    }
}
BENCHMARK(BM_DropShadow1024)->Unit(benchmark::kMillisecond);

// The shared Gaussian blur on 1024 x 1024 RGBA, as colour filters use it.
static void BM_GaussianBlurRgba1024(benchmark::State &state)
{
    QImage picture(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 100, 50, 180));
    for (auto _ : state) {
        image::gaussianBlur(picture, 4);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_GaussianBlurRgba1024)->Unit(benchmark::kMillisecond);
