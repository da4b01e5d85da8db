/*
 * Times the planet list's encoder and decoder on their own, then whole packages saved to a
 * temporary folder and opened again. The planets are built before the timing starts, encodePackage
 * turns them into a PackageFiles, writePackage puts that on disk, and readPackage brings it back
 * for checking. A failed save, open or decode is reported through SkipWithError, so that it can't
 * pass for a fast run. Two cases go beyond speed: the largest list a package takes, and a folder
 * crowded with unrelated files.
 */
#include "platform/files/Files.h"
#include "project/PackageWriter.h"
#include "project/format/ProjectFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Each value follows from the index alone, so every run gets the same list. Planet 100, for one,
// gets the texts "1", "17", "2", "150.000000", "-25.000000" and "0" after its name.
planets::PlanetRecords planets(int count)
{
    planets::PlanetRecords list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        list.append(planets::planetRecord(
            QString::number(1700000000 + i), QStringLiteral("Planet ") + n,
            i % 3 ? QStringLiteral("1") : QStringLiteral("0"), QString::number(i % 83), QString::number(i % 49),
            QString::number(i * 1.5, 'f', 6), QString::number(-i * 0.25, 'f', 6), QString::number(i % 100),
            QStringLiteral("24"), image::RGBColor{float(i % 256) / 255.f, 0.5f, 1.f - float(i % 7) / 7.f, 1.f}));
    }
    return list;
}

// Target: each under 150 ms for 10 000 planets.
void BM_EncodePlanetList(benchmark::State &state)
{
    const planets::PlanetRecords list = planets(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(project::encodePlanetList(list));
    // Encodes once more outside the timed loop, just to learn the size.
    state.SetLabel(std::to_string(project::encodePlanetList(list).size()) + " bytes");
}
BENCHMARK(BM_EncodePlanetList)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DecodePlanetList(benchmark::State &state)
{
    // Encoded ahead of the loop, which leaves only the decoding in the time.
    const QByteArray data1 = project::encodePlanetList(planets(int(state.range(0))));
    for (auto _ : state) {
        auto back = project::decodePlanetList(data1);
        if (!back || back->size() != state.range(0))
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_DecodePlanetList)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reader on a package on disk: its two reads of the three files and
// their comparison come on top of the decoding above.
void BM_ReadPackage(benchmark::State &state)
{
    // Deletes the folder and the package in it when the function ends, early returns included.
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("orbit.qdx"));
    project::CompositionValues v;
    v.planets = planets(int(state.range(0)));
    const project::PackageFiles files = project::encodePackage(v);
    // One save serves all passes, since reading leaves the package as it is.
    if (!project::writePackage(files, package, dir.filePath(QStringLiteral("app")), nullptr)) {
        state.SkipWithError("the package was not saved");
        return;
    }
    for (auto _ : state) {
        const auto read = project::readPackage(package);
        if (!read || read->planets.size() != state.range(0))
            state.SkipWithError("the package did not open");
        benchmark::DoNotOptimize(read);
    }
    state.SetLabel(std::to_string(files.data1.size()) + " bytes of planet list");
}
BENCHMARK(BM_ReadPackage)->Arg(10000)->Unit(benchmark::kMillisecond);

// The largest composition a package holds, every text and colour its own
// (names of 19 characters, numbers of seven digits): saved and opened again
// whole; one planet more is refused by Save with nothing written, and by
// Open when written all the same.
planets::PlanetRecords longPlanets(int count)
{
    planets::PlanetRecords list;
    list.reserve(count);
    // Index 0 is named "Planet number 00000"; the padding keeps names at 19 characters up to index
    // 99999. The steps of 0.001 and 0.00001 move the last of the seven digits. The colour divisors
    // 251, 241 and 239 are primes, so a colour comes back only after 14,457,349 planets.
    for (int i = 0; i < count; ++i)
        list.append(planets::planetRecord(
            QString::number(1700000000000LL + i), QStringLiteral("Planet number %1").arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("1"), QString::number(i % 83), QString::number(i % 49),
            QString::number(-1234.567 + i * 0.001, 'g', 7), QString::number(-2345.678 + i * 0.001, 'g', 7),
            QString::number(-3456.789 + i * 0.001, 'g', 7), QString::number(12.34567 + i * 0.00001, 'g', 7),
            image::RGBColor{float(i % 251) / 251.f, float(i % 241) / 241.f, float(i % 239) / 239.f, 1.f}));
    return list;
}

void BM_SaveAndOpenAtThePlanetLimit(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("limit.qdx"));
    project::CompositionValues v;
    v.documentWidth = QStringLiteral("1200");
    v.documentHeight = QStringLiteral("800");
    // Builds one planet too many and takes the last one off: the loop works exactly at the limit,
    // and the spare planet later steps past it.
    v.planets = longPlanets(project::maxPlanets + 1);
    const planets::planetRecord extra = v.planets.takeLast();
    qint64 bytes = 0;
    for (auto _ : state) {
        const project::PackageFiles files = project::encodePackage(v);
        bytes = files.data1.size();
        QString why;
        if (!project::writePackage(files, package, dir.filePath(QStringLiteral("app")), &why)) {
            state.SkipWithError(("the save at the limit failed: " + why).toStdString().c_str());
            return;
        }
        const auto back = project::readPackage(package);
        // Compares whole records, not just their number, so a single altered field fails the run.
        if (!back || back->planets != v.planets) {
            state.SkipWithError("the package at the limit did not open whole");
            return;
        }
    }
    state.SetLabel(std::to_string(project::maxPlanets) + " planets, a planet list of " + std::to_string(bytes) +
                   " bytes");

    v.planets.append(extra);
    project::PackageFiles past = project::encodePackage(v);
    // The loop left its package here; with it gone, a package found after the refused save can
    // only come from that save.
    files::removeItem(package);
    if (project::writePackage(past, package, dir.filePath(QStringLiteral("app")), nullptr) || files::exists(package))
        state.SkipWithError("one planet past the limit was saved");
    // Decodes the bytes directly, because the refused save leaves no package to open.
    if (project::decodePlanetList(past.data1))
        state.SkipWithError("one planet past the limit was read");
}
BENCHMARK(BM_SaveAndOpenAtThePlanetLimit)->Iterations(1)->Unit(benchmark::kMillisecond);

// Target: a save beside 20 000 other files within 10 % of one beside none
// (the save looks for its own leftovers beside the package). With the
// second argument 1 the folder changes before each save (a picture exported
// there, say), so that each save reads the folder's names once more.
void BM_SaveBesideOtherFiles(benchmark::State &state)
{
    QTemporaryDir dir;
    // Each file stays empty and is closed at the end of its turn, so 20 000 handles are never open
    // together.
    for (int i = 0; i < state.range(0); ++i) {
        QFile f(dir.filePath(QStringLiteral("picture %1.png").arg(i, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the folder could not be filled");
            return;
        }
    }
    project::CompositionValues v;
    v.documentWidth = QStringLiteral("1200");
    v.documentHeight = QStringLiteral("800");
    v.planets = planets(100);
    // Encoded once, so the loop times writePackage alone. The first pass creates the package,
    // later ones save over it.
    const project::PackageFiles files = project::encodePackage(v);
    const QString package = dir.filePath(QStringLiteral("orbit.qdx"));
    const QString app = dir.filePath(QStringLiteral(".app"));
    const QString other = dir.filePath(QStringLiteral("exported.png"));
    for (auto _ : state) {
        if (state.range(1)) {
            // The clock stands still while the folder is changed; only what the change costs the
            // save is counted.
            state.PauseTiming();
            // The unnamed QFile creates an empty file and closes it within the statement. Removing
            // it leaves the folder with the same names as before, yet modified.
            QFile(other).open(QIODevice::WriteOnly);
            QFile::remove(other);
            state.ResumeTiming();
        }
        QString why;
        if (!project::writePackage(files, package, app, &why)) {
            state.SkipWithError(("the save failed: " + why).toStdString().c_str());
            return;
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + " files beside it" +
                   (state.range(1) ? ", the folder changed before each save" : ""));
}
// Runs four cases: 0 or 20 000 files, each with the folder left alone and changed.
BENCHMARK(BM_SaveBesideOtherFiles)->ArgsProduct({{0, 20000}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace
