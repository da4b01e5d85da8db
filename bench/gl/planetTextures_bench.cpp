// Opening compositions whose planets have many different radii, through the
// program's own Open, up to the first frame on screen: the time it takes
// and the peak memory it adds. Style textures are shared between radii, so
// neither grows with the number of distinct radii. Needs an X display with
// OpenGL (xvfb-run). Run one case per process (--benchmark_filter) for
// peaks that owe nothing to an earlier case.
#include "app/AppDelegate.h"
#include "platform/files/Files.h"
#include "project/PackageWriter.h"
#include "project/ProjectCommands.h"
#include "project/format/ProjectFormat.h"
#include "scene/sceneView.h"
#include "shell/IntroductionWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

namespace {

// `count` planets, each with a surface and a style, spread over the view,
// with radii drawn from [minRadius, maxRadius) (a fixed seed).
project::CompositionValues composition(int count, double minRadius, double maxRadius)
{
    QRandomGenerator random(33);
    project::CompositionValues v;
    v.documentWidth = QStringLiteral("1200");
    v.documentHeight = QStringLiteral("800");
    v.cameraSettings = QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    for (int i = 0; i < count; ++i) {
        const double radius = count <= 64 ? minRadius + i : random.bounded(maxRadius - minRadius) + minRadius;
        v.planets.append(planets::planetRecord(
            QString::number(1700000000 + i), QStringLiteral("Planet ") + QString::number(i), QStringLiteral("1"),
            QString::number(1 + i % 82), QString::number(1 + i % 48), QString::number(i % 200 * 4.0 - 400, 'f', 6),
            QString::number(i / 200 % 200 * 3.0 - 300, 'f', 6), QString::number(-(i % 7) * 10.0, 'f', 6),
            QString::number(radius, 'f', 6), image::RGBColor{float(i % 256) / 255.f, 0.5f, 0.25f, 1.f}));
    }
    return v;
}

app::AppDelegate &program()
{
    // Left to the end of the process: it must not outlive the application.
    static app::AppDelegate *d = [] {
        auto *p = new app::AppDelegate;
        p->start({});
        p->introductionWindow()->close();
        return p;
    }();
    return *d;
}

void openAndDraw(benchmark::State &state, const project::CompositionValues &values, const char *name)
{
    app::AppDelegate &d = program();
    const QString package = QDir::tempPath() + QStringLiteral("/orrery-bench-") + QLatin1String(name) + ".qdx";
    files::removeItem(package);
    project::writePackage(project::encodePackage(values), package, d.projectCommands().appFolder(), nullptr);
    d.sceneview()->drawNow();
    resetPeak();
    const long before = statusKb("VmRSS");
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        d.projectCommands().openProject3(package);
        state.counters["opened_s"] = double(clock.nsecsElapsed()) / 1e9; // before the first frame
        d.sceneview()->drawNow();
        seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
    }
    state.counters["peak_added_MB"] = double(statusKb("VmHWM") - before) / 1024.0;
    state.counters["open_s"] = seconds;
    if (d.sceneview()->scene().rootNode()->childCount() < size_t(values.planets.size()))
        state.SkipWithError("the package did not open");
    files::removeItem(package);
}

// 40 planets of radius 600 to 639, of 40 styles: a data1.xml of a few kilobytes.
void BM_Open40LargePlanets(benchmark::State &state)
{
    openAndDraw(state, composition(40, 600, 640), "40-large");
}
BENCHMARK(BM_Open40LargePlanets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Open10kPlanetsOfRandomRadii(benchmark::State &state)
{
    openAndDraw(state, composition(10000, 2, 40), "10k-random");
}
BENCHMARK(BM_Open10kPlanetsOfRandomRadii)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Open44kPlanetsOfRandomRadii(benchmark::State &state)
{
    openAndDraw(state, composition(44200, 2, 40), "44k-random");
}
BENCHMARK(BM_Open44kPlanetsOfRandomRadii)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
