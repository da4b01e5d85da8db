// Whole-list commands of the planet editor on a large system, with the
// scene and table left out: what the editor itself costs.
#include "planets/PlanetEditor.h"
#include "shell/PanelControls.h"

#include <QPushButton>
#include <benchmark/benchmark.h>

namespace {

planets::PlanetRecords bigSystem(int n)
{
    planets::PlanetRecords list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(planets::planetRecord::newPlanet(QString::number(1700000000 + i), QStringLiteral("p%1").arg(i)));
    return list;
}

void BM_ShowAll(benchmark::State &state)
{
    int reloads = 0;
    planets::PlanetEditorLinks links;
    links.reloadTable = [&reloads] { ++reloads; };
    planets::PlanetEditor editor(links);
    editor.planetList().reset(bigSystem(int(state.range(0))));
    for (auto _ : state)
        editor.all1Clicked();
    state.counters["reloads/op"] = benchmark::Counter(reloads, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowAll)->Arg(10000)->Unit(benchmark::kMillisecond);

// Show all and hide all in turn: every record is rebuilt at every click.
void BM_ShowHideAll(benchmark::State &state)
{
    QPushButton all;
    all.setCheckable(true);
    planets::PlanetEditor editor({});
    shell::PanelControls panel(editor.planetArray(), {nullptr, nullptr, &all, nullptr, nullptr});
    editor.setPanelControls(&panel);
    editor.planetList().reset(bigSystem(int(state.range(0))));
    for (auto _ : state) {
        all.toggle();
        editor.all1Clicked();
    }
}
BENCHMARK(BM_ShowHideAll)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NewIdentifier(benchmark::State &state)
{
    const planets::PlanetRecords list = bigSystem(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(planets::PlanetEditor::newIdentifier(list, 1700000000));
}
BENCHMARK(BM_NewIdentifier)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
