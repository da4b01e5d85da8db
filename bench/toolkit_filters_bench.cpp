// The toolkit's image filters at the sizes they are asked for: bloom and hue
// on 2560 x 1600, height field and shaded material on 1024 x 1024, and the
// checkerboard of 2560 x 1600.
#include "platform/image/Blur.h"
#include "platform/image/Filters.h"
#include "toolkit/Colors.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// Twelve discs in a row over transparency, their hues 30 degrees apart from 0 to 330. At 2560 x
// 1600 the radius is about 267 and the centres are 197 apart, so neighbours overlap and the first
// one runs past the left edge.
QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv(i * 30, 200, 230));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(w * (i + 1) / 13.0, h / 2.0), h / 6.0, h / 6.0);
    }
    return img;
}

// An opaque white disc on black, used as a mask. Its radius is a third of the side, about 341 of
// 1024, which leaves a black margin all round.
QImage disc(int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(side / 2.0, side / 2.0), side / 3.0, side / 3.0);
    return img;
}

void BM_Bloom2560x1600(benchmark::State &state)
{
    // Drawn and converted once, outside the timing. The benchmarks here report wall-clock time, so
    // work a filter hands to other threads would count as well.
    const image::FilterImage in = image::FilterImage::fromImage(picture(2560, 1600));
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::bloomIt(in, 10));
}
BENCHMARK(BM_Bloom2560x1600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Hue2560x1600(benchmark::State &state)
{
    const image::FilterImage in = image::FilterImage::fromImage(picture(2560, 1600));
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::changeHue(in, 1.2));
}
BENCHMARK(BM_Hue2560x1600)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeightField1024(benchmark::State &state)
{
    const image::FilterImage in = image::FilterImage::fromImage(disc(1024));
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::getHeightField(in, 20));
}
BENCHMARK(BM_HeightField1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShadedMaterial1024(benchmark::State &state)
{
    // The height field is prepared beforehand with the same mask and the same 20 as in the height
    // field benchmark, so the loop times the shading alone.
    const image::FilterImage field = image::heightFieldFromMask(image::FilterImage::fromImage(disc(1024)), 20);
    const image::FilterImage shading = image::FilterImage::fromImage(picture(256, 256));
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::getShadedMaterial(field, shading, 10));
}
BENCHMARK(BM_ShadedMaterial1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Checkerboard2560x1600(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            toolkit::getCheckboard(20, 2560, 1600, toolkit::Color::grey(0.99), toolkit::Color::grey(0.75)));
}
BENCHMARK(BM_Checkerboard2560x1600)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {
void BM_BlurAlone2560x1600(benchmark::State &state)
{
    const QImage in = picture(2560, 1600);
    for (auto _ : state) {
        // The blur works in place, so each pass needs a fresh deep copy; otherwise it would blur
        // the previous result again. The time therefore includes copying about 16 MB.
        QImage copy = in.copy();
        image::gaussianBlur(copy, 10);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BlurAlone2560x1600)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
