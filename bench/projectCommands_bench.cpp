// Save and Open of a 10 000-planet composition through the program's own
// commands (the jobs behind the progress sheet), the sheet's time to the
// screen, and what an open costs in memory. Needs an X display with OpenGL
// (xvfb-run). Targets: save under 250 ms, open under 400 ms, the sheet on
// screen within 100 ms, an open adding under 100 MB, a refused 16 MiB planet
// list costing no more than its size.
#include "app/AppDelegate.h"
#include "planets/PlanetEditor.h"
#include "platform/files/Files.h"
#include "project/PackageWriter.h"
#include "project/ProgressSheet.h"
#include "project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "project/format/ProjectFormat.h"
#include "shell/IntroductionWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

namespace {

project::CompositionValues composition(int count)
{
    project::CompositionValues v;
    v.documentWidth = QStringLiteral("1200");
    v.documentHeight = QStringLiteral("800");
    v.cameraSettings = QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    for (int i = 0; i < count; ++i)
        v.planets.append(planets::planetRecord(
            QString::number(1700000000 + i), QStringLiteral("Planet ") + QString::number(i),
            i % 3 ? QStringLiteral("1") : QStringLiteral("0"), QString::number(i % 83), QString::number(i % 49),
            QString::number(i * 1.5, 'f', 6), QString::number(-i * 0.25, 'f', 6), QString::number(i % 100),
            QStringLiteral("24"), image::RGBColor{float(i % 256) / 255.f, 0.5f, 0.25f, 1.f}));
    return v;
}

// The packages of these benchmarks, removed at the end of the process.
QString scratch()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orrery-bench-commands-XXXXXX"));
    return dir.path();
}

struct Program {
    app::AppDelegate d;
    QString package;
    Program()
    {
        d.start({});
        d.introductionWindow()->close();
        package = scratch() + QStringLiteral("/10k.qdx");
        project::writePackage(project::encodePackage(composition(10000)), package, d.projectCommands().appFolder(),
                              nullptr);
    }
};

// Left to the end of the process: it must not outlive the application.
Program &program()
{
    static Program *p = new Program;
    return *p;
}

void BM_OpenPackage10k(benchmark::State &state)
{
    Program &p = program();
    // The first open, into an empty composition: what it adds to the process.
    const long before = statusKb("VmRSS");
    p.d.projectCommands().openProject3(p.package);
    state.counters["added_MB"] = double(statusKb("VmRSS") - before) / 1024.0;
    if (p.d.planetEditor().planetArray().size() != 10000)
        state.SkipWithError("the package did not open");
    for (auto _ : state)
        p.d.projectCommands().openProject3(p.package);
}
BENCHMARK(BM_OpenPackage10k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SavePackage10k(benchmark::State &state)
{
    Program &p = program();
    p.d.projectCommands().openProject3(p.package);
    const QString target = scratch() + QStringLiteral("/save.qdx");
    for (auto _ : state)
        p.d.projectCommands().saveAsProject3(target);
    if (!files::exists(target + QStringLiteral("/data1.xml")))
        state.SkipWithError("nothing was saved");
    files::removeItem(target);
}
BENCHMARK(BM_SavePackage10k)->Unit(benchmark::kMillisecond)->Iterations(10);

// From the command to the sheet's first paint.
void BM_SheetOnScreen(benchmark::State &state)
{
    Program &p = program();
    project::ProgressSheet &sheet = p.d.progressSheet();
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 shownAfter = -1;
        auto shown =
            QObject::connect(&sheet, &project::ProgressSheet::sheetShown, [&] { shownAfter = clock.nsecsElapsed(); });
        auto closed = QObject::connect(&sheet, &project::ProgressSheet::sheetClosed, &loop, &QEventLoop::quit);
        clock.start();
        sheet.exportAsPNG2(QStringLiteral("/nowhere"));
        loop.exec();
        QObject::disconnect(shown);
        QObject::disconnect(closed);
        state.SetIterationTime(double(shownAfter) / 1e9);
    }
}
BENCHMARK(BM_SheetOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A 16 MiB planet list that fails its checks: the peak memory it costs.
void BM_RefusedPlanetList16MiB(benchmark::State &state)
{
    const QString package = scratch() + QStringLiteral("/refused.qdx");
    project::writePackage(project::encodePackage(composition(0)), package, scratch(), nullptr);
    QByteArray junk("bplist00");
    junk.append(QByteArray(16 * 1024 * 1024 - junk.size(), '\x5f'));
    files::removeItem(package + QStringLiteral("/data1.xml"));
    files::writeFileAtomically(package + QStringLiteral("/data1.xml"), junk);
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmHWM");
        project::ReadError error;
        if (project::readPackage(package, &error))
            state.SkipWithError("the junk was taken");
        peak = std::max(peak, statusKb("VmHWM") - before);
    }
    state.counters["peak_added_MB"] = double(peak) / 1024.0;
    files::removeItem(package);
}
BENCHMARK(BM_RefusedPlanetList16MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
