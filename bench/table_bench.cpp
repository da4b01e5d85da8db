// The planet table with ten thousand planets: a reload and one drag step
// (scene callback, new record, reload, selection) each under 2 ms; building
// the style and surface menus once under 50 ms.
#include "planets/PlanetTable.h"
#include "platform/bundle/Bundle.h"
#include "shell/PanelControls.h"
#include "tableView1/PlanetTableView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPlanets = 10000;
// A generous table in a large main window: eighteen rows in view.
constexpr int kTableWidth = 1100, kTableHeight = 560;

struct Rig {
    planets::PlanetList planets;
    shell::PanelControls panel{planets, {}};
    planets::PlanetTable wiring{planets, nullptr, &panel};
    PlanetTableView &table = wiring.view();
    planets::CellEditHandlers &handlers = wiring.handlers();
    Rig()
    {
        planets::PlanetRecords list;
        for (int i = 0; i < kPlanets; ++i)
            list << planets::planetRecord::newPlanet(QString::number(1700000000 + i),
                                                     QStringLiteral("Planet %1").arg(i));
        planets.reset(list);
        table.resize(kTableWidth, kTableHeight);
        table.show();
        table.reloadData();
        table.selectRowIndexes(kPlanets / 2);
        QApplication::processEvents();
    }
};

void BM_TableReload(benchmark::State &state)
{
    Rig rig;
    int i = 0;
    for (auto _ : state) {
        rig.planets.replace(kPlanets / 2,
                            rig.planets[kPlanets / 2].with(planets::planetRecord::XValue, QString::number(++i)));
        rig.table.reloadData();
        QApplication::processEvents(); // the reload's paint
    }
}
BENCHMARK(BM_TableReload)->Unit(benchmark::kMillisecond);

// The same without the paint, to tell the two apart.
void BM_TableReloadNoPaint(benchmark::State &state)
{
    Rig rig;
    int i = 0;
    for (auto _ : state) {
        rig.planets.replace(kPlanets / 2,
                            rig.planets[kPlanets / 2].with(planets::planetRecord::XValue, QString::number(++i)));
        rig.table.reloadData();
    }
    QApplication::processEvents();
}
BENCHMARK(BM_TableReloadNoPaint)->Unit(benchmark::kMillisecond);

void BM_PaintNoSelection(benchmark::State &state)
{
    Rig rig;
    rig.table.deselectAll();
    for (auto _ : state)
        rig.table.viewport()->repaint(); // every row in view
}
BENCHMARK(BM_PaintNoSelection)->Unit(benchmark::kMillisecond);

void BM_TableReloadNewCount(benchmark::State &state)
{
    Rig rig;
    for (auto _ : state) {
        if (rig.planets.size() > kPlanets)
            rig.planets.removeAt(rig.planets.size() - 1);
        else
            rig.planets.append(planets::planetRecord::newPlanet(QStringLiteral("1"), QStringLiteral("new")));
        rig.table.reloadData();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_TableReloadNewCount)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State &state)
{
    Rig rig;
    const QString id = rig.planets[kPlanets - 1].tsecs();
    int i = 0;
    for (auto _ : state) {
        ++i;
        rig.handlers.updateTextPostion(id, QString::number(i * 0.5), QString::number(-i * 0.25), QStringLiteral("0"));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_BuildMenus(benchmark::State &state)
{
    for (auto _ : state) {
        styleMetalMenu1_03 style({});
        surfaceMetalMenu1_04 surface({});
        benchmark::DoNotOptimize(style.count() + surface.count());
    }
}
BENCHMARK(BM_BuildMenus)->Unit(benchmark::kMillisecond);

// What the surface menu's build costs most: decoding the 48 pictures at
// thumbnail size, one after the other.
void BM_DecodeThumbnailsSerially(benchmark::State &state)
{
    for (auto _ : state)
        for (int i = 1; i <= 48; ++i)
            benchmark::DoNotOptimize(bundle::image(surfaceMetalMenu1_04::surfaceName(i), QSize(64, 64)));
}
BENCHMARK(BM_DecodeThumbnailsSerially)->Unit(benchmark::kMillisecond);

} // namespace
