// The whole picture export of a 6400 x 6400 document at scale 1: read-back,
// backdrop, encoding and the write, on this machine's OpenGL (run under
// xvfb-run -s "-screen 0 2560x1600x24"). Target for PNG: under 3 s, with a
// peak memory under four copies of the picture.
#include "project/ExportJob.h"
#include "scene/sceneView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// Resident and peak resident memory of the process in bytes (/proc/self/status).
qint64 statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size())) * 1024;
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ExportDocument6400(benchmark::State &state)
{
    const int code = int(state.range(0));
    const bool include = state.range(1) != 0;
    sceneView view;
    view.resize(6400, 6400);
    view.show();
    QElapsedTimer waited;
    waited.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 40; ++i) {
        const double x = (i % 8 - 3.5) * 55, y = double(i / 8 - 2) * 55;
        view.createPlanet2(QString::number(i), image::RGBColor{0.8f, 0.6f, 0.4f, 1.f}, 0, 1 + i % 48,
                           QString::number(x), QString::number(y), QStringLiteral("0"), QStringLiteral("22"));
    }
    QTemporaryDir dir;
    project::ExportJobLinks links;
    links.sceneView = &view;
    links.includeBackground = [include] { return include; };
    links.compression = [] { return 0.85; };
    links.currentBackground = [] { return 3; };
    project::ExportJob job(std::move(links));
    const QString path = dir.path() + "/picture";
    job.run(code, path); // warm: textures uploaded, shaders built
    const qint64 pictureBytes = qint64(6400) * 6400 * 4;
    double copies = 0;
    for (auto _ : state) {
        const qint64 before = statusBytes("VmRSS:");
        resetPeak();
        job.run(code, path);
        copies = double(statusBytes("VmHWM:") - before) / double(pictureBytes);
    }
    if (QFile(path).size() == 0)
        state.SkipWithError("nothing was written");
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
    state.counters["peak_copies"] = copies;
}
BENCHMARK(BM_ExportDocument6400)
    ->ArgsProduct({{5}, {0, 1}})
    ->ArgsProduct({{1, 2, 3, 4, 6}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
