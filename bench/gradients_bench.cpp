#include "Background/GradientBackgroundView.h"
#include "gradients/GradientLibrary.h"
#include "gradients/GradientRenderer.h"

#include <benchmark/benchmark.h>

// The style menu's swatches: gradients 1 to 82, each 128 x 128 at 270 degrees.
static void BM_StyleSwatches128(benchmark::State &state)
{
    for (auto _ : state) {
        gradients::gradientLibrary library;
        for (int index = gradients::gradientLibrary::kFirstMenuStyle;
             index <= gradients::gradientLibrary::kLastMenuStyle; ++index) {
            const image::Gradient g = library.getGradient(index);
            image::PointImage img = gradients::makeGradientImage(&g, QSizeF(128, 128), 270);
            benchmark::DoNotOptimize(img.bitmap().constBits());
        }
    }
}
BENCHMARK(BM_StyleSwatches128)->Unit(benchmark::kMillisecond);

// The main window's gradient view rebuilt at 2560 x 1440.
static void BM_BackgroundView10Refresh(benchmark::State &state)
{
    BackgroundView10 view;
    view.resize(2560, 1440);
    for (auto _ : state) {
        view.refreshMe();
        benchmark::DoNotOptimize(view.image()->bitmap().constBits());
    }
}
BENCHMARK(BM_BackgroundView10Refresh)->Unit(benchmark::kMillisecond);

// A planet texture: a side of 2 pi r points for r = 150, at 270 degrees.
static void BM_PlanetTexture(benchmark::State &state)
{
    const double side = 2 * M_PI * 150;
    for (auto _ : state) {
        image::PointImage img = gradients::makeStyleImage(44, QSizeF(side, side), 270);
        benchmark::DoNotOptimize(img.bitmap().constBits());
    }
}
BENCHMARK(BM_PlanetTexture)->Unit(benchmark::kMillisecond);

// An oblique angle over a large image, the slowest path.
static void BM_Oblique2560x1440(benchmark::State &state)
{
    const gradients::colorArray stops = gradients::styleStops(59);
    for (auto _ : state) {
        image::PointImage img = gradients::makeGradientImage(stops, QSizeF(2560, 1440), 60);
        benchmark::DoNotOptimize(img.bitmap().constBits());
    }
}
BENCHMARK(BM_Oblique2560x1440)->Unit(benchmark::kMillisecond);

// Drawing the main window's gradient view at 2560 x 1440 (no re-render).
static void BM_BackgroundView10Paint(benchmark::State &state)
{
    BackgroundView10 view;
    view.resize(2560, 1440);
    view.refreshMe();
    QImage target(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BackgroundView10Paint)->Unit(benchmark::kMillisecond);
