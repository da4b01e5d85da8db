// The planet table with ten thousand planets: a reload and one drag step
// (scene callback, new record, reload, selection) each under 2 ms; building
// the style and surface menus once under 50 ms.
#include "planets/CellEditHandlers.h"
#include "project/ExportReadiness.h"
#include "tableView1/PlanetTableView.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPlanets = 10000;
// A generous table in a large main window: eighteen rows in view.
constexpr int kTableWidth = 1100, kTableHeight = 560;

QImage swatch(int index, QSizeF size, double)
{
    QImage img(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    g.setInterpolationMode(QGradient::ComponentInterpolation);
    g.setColorAt(0, QColor::fromHsv(index * 4 % 360, 200, 255));
    g.setColorAt(0.5, QColor::fromHsv(index * 7 % 360, 150, 180));
    g.setColorAt(1, QColor::fromHsv(index * 11 % 360, 255, 90));
    p.fillRect(img.rect(), g);
    return img;
}

struct Rig {
    PlanetList planets;
    ExportReadiness readiness{planets};
    PlanetTableView table{planets};
    CellEditHandlers handlers{planets, table, {}, {}, [this] { readiness.validateExport(); }};
    Rig()
    {
        for (int i = 0; i < kPlanets; ++i)
            planets << planetRecord::newPlanet(QString::number(1700000000 + i), QStringLiteral("Planet %1").arg(i));
        table.setSwatchPainter(swatch);
        table.setHandlers(&handlers);
        table.setValidateExport([this] { readiness.validateExport(); });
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
        rig.planets[kPlanets / 2] = rig.planets[kPlanets / 2].with(planetRecord::XValue, QString::number(++i));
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
        rig.planets[kPlanets / 2] = rig.planets[kPlanets / 2].with(planetRecord::XValue, QString::number(++i));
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
            rig.planets.removeLast();
        else
            rig.planets << planetRecord::newPlanet(QStringLiteral("1"), QStringLiteral("new"));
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
        styleMetalMenu1_03 style({}, swatch);
        surfaceMetalMenu1_04 surface({});
        benchmark::DoNotOptimize(style.count() + surface.count());
    }
}
BENCHMARK(BM_BuildMenus)->Unit(benchmark::kMillisecond);

} // namespace
