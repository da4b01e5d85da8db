#include "platform/image/ImageCodecs.h"
#include "support/PlanetPicture.h"

#include <QBuffer>
#include <QImageWriter>
#include <benchmark/benchmark.h>

// Each encoder at 5036 x 2300 on shaded planets over transparency, with
// Qt's own writer for the same format in the same run as the reference.
// Targets: PNG under 0.3 s and 8x faster than Qt's default PNG at no more
// than 1.5x its size; TIFF and BMP under 0.2 s; JPEG under 0.15 s; GIF
// under 1.0 s; lossless JPEG 2000 under 0.6 s.
namespace {

const QImage &picture()
{
    static const QImage p = planetPicture(5036, 2300);
    return p;
}

void encode(benchmark::State &state, image::EncodeFormat format, double quality)
{
    const QImage &p = picture();
    qint64 bytes = 0;
    for (auto _ : state) {
        QString error;
        const QByteArray data = image::encodeImage(p, format, quality, &error);
        if (data.isEmpty())
            state.SkipWithError(error.toUtf8().constData());
        bytes = data.size();
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

void qtWriter(benchmark::State &state, const char *format, int quality, int compression)
{
    const QImage &p = picture();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (quality >= 0)
            writer.setQuality(quality);
        if (compression >= 0)
            writer.setCompression(compression);
        if (!writer.write(p))
            state.SkipWithError(writer.errorString().toUtf8().constData());
        bytes = data.size();
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

using image::EncodeFormat;
BENCHMARK_CAPTURE(encode, PNG, EncodeFormat::PNG, 1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(qtWriter, PNG_Qt_default, "png", -1, -1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(encode, TIFF, EncodeFormat::TIFF, 1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(qtWriter, TIFF_Qt_LZW, "tiff", -1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, BMP, EncodeFormat::BMP, 1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(qtWriter, BMP_Qt_24bit, "bmp", -1, -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, JPEG_85, EncodeFormat::JPEG, 0.85)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(qtWriter, JPEG_Qt_85, "jpeg", 85, -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, GIF, EncodeFormat::GIF, 1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(encode, JPEG2000_lossless, EncodeFormat::JPEG2000, 1.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(encode, JPEG2000_85, EncodeFormat::JPEG2000, 0.85)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
