// Drawing, deleting and reading back the scene view on this machine's
// OpenGL (run under xvfb-run: -s "-screen 0 2560x1600x24").
#include "scene/sceneView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<sceneView> shownView(QSize size)
{
    auto view = std::make_unique<sceneView>();
    view->resize(size);
    view->show();
    QElapsedTimer waited;
    waited.start();
    while (!(view->windowHandle() && view->windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!view->windowHandle() || !view->windowHandle()->isExposed() || !view->drawsOnScreen())
        return nullptr;
    return view;
}

enum class Layout {
    Spread,  // anywhere in view, radius 24: many cut into one another
    Apart,   // on a jittered grid filling the view, none touching
    Surfaced // apart, each with a surface
};

// Planets over what the camera sees, at depths around the origin.
void addPlanets(sceneView &view, int count, Layout layout, quint32 seed)
{
    QRandomGenerator rng(seed);
    const double aspect = double(view.width()) / view.height();
    const double tan225 = 0.41421356;
    // The grid: n x m x k cells over the view's box at z = -200..200.
    const double boxH = 2 * 500 * tan225, boxW = boxH * std::max(aspect, 1.0), boxD = 400;
    const double cellSide = std::cbrt(boxW * boxH * boxD / count);
    const int nx = std::max(1, int(std::ceil(boxW / cellSide))), ny = std::max(1, int(std::ceil(boxH / cellSide)));
    for (int i = 0; i < count; ++i) {
        double x, y, z, r;
        if (layout != Layout::Spread) {
            r = cellSide * 0.3;
            const double jitter = cellSide * 0.2;
            x = -boxW / 2 + cellSide * (i % nx + 0.5) + (rng.generateDouble() - 0.5) * 2 * jitter;
            y = -boxH / 2 + cellSide * ((i / nx) % ny + 0.5) + (rng.generateDouble() - 0.5) * 2 * jitter;
            z = 200 - cellSide * (i / (nx * ny) + 0.5) + (rng.generateDouble() - 0.5) * 2 * jitter;
        } else {
            z = rng.bounded(400.0) - 200.0;
            const double halfH = (500.0 - z) * tan225;
            const double halfW = halfH * std::max(aspect, 1.0);
            x = rng.bounded(2 * halfW) - halfW;
            y = rng.bounded(2 * halfH) - halfH;
            r = 24;
        }
        const image::RGBColor colour{float(rng.generateDouble()), float(rng.generateDouble()), 0.5f, 1.f};
        view.createPlanet2(QString::number(i), colour, 0, layout == Layout::Surfaced ? 1 + i % 48 : 0,
                           QString::number(x), QString::number(y), QString::number(z), QString::number(r));
    }
}

// One frame: the scene drawn into the view's surface, finished.
void drawFrame(sceneView &view)
{
    view.drawNow();
}

void frames(benchmark::State &state, QSize size, Layout layout)
{
    auto view = shownView(size);
    if (!view) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    addPlanets(*view, int(state.range(0)), layout, 7);
    drawFrame(*view); // uploads the textures once
    const auto node = view->scene().rootNode()->childrenNamed("planet0").front();
    double dx = 0.5;
    for (auto _ : state) {
        // Each frame follows a change, as while a planet is dragged.
        const auto p = node->position();
        node->setPosition({p.x + dx, p.y, p.z});
        dx = -dx;
        drawFrame(*view);
    }
    state.counters["planets"] = double(state.range(0));
}

// Planets that stand apart, as in a composed system.
void BM_Frame800x600(benchmark::State &state)
{
    frames(state, QSize(800, 600), Layout::Apart);
}
BENCHMARK(BM_Frame800x600)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Planets heaped into one another: every fragment computes its own depth.
void BM_Frame800x600Heaped(benchmark::State &state)
{
    frames(state, QSize(800, 600), Layout::Spread);
}
BENCHMARK(BM_Frame800x600Heaped)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Frame2518x1150Textured(benchmark::State &state)
{
    frames(state, QSize(2518, 1150), Layout::Surfaced);
}
BENCHMARK(BM_Frame2518x1150Textured)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DeletePlanetsOneByOne(benchmark::State &state)
{
    sceneView view;
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            view.createPlanet(QString::number(i), "0", "0", "0", "24");
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            view.deletePlanet(QString::number(i));
    }
    state.counters["planets"] = double(n);
}
BENCHMARK(BM_DeletePlanetsOneByOne)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ReadBack5036x2300(benchmark::State &state)
{
    auto view = shownView(QSize(5036, 2300));
    if (!view) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    addPlanets(*view, 100, Layout::Surfaced, 11);
    // The export reads back the picture that the window shows.
    view->drawNow();
    for (auto _ : state) {
        const QImage picture = view->grabScene();
        benchmark::DoNotOptimize(picture.constBits());
        if (picture.size() != QSize(5036, 2300))
            state.SkipWithError("wrong picture size");
    }
}
BENCHMARK(BM_ReadBack5036x2300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
