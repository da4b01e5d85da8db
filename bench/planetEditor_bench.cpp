// Whole-list commands of the planet editor on a large system, with the
// scene and table left out: what the editor itself costs.
#include "planets/PlanetEditor.h"

#include <benchmark/benchmark.h>

namespace {

PlanetList bigSystem(int n)
{
    PlanetList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(planetRecord::newPlanet(QString::number(1700000000 + i), QStringLiteral("p%1").arg(i)));
    return list;
}

void BM_ShowAll(benchmark::State &state)
{
    int reloads = 0;
    planets::PlanetEditorLinks links;
    links.reloadTable = [&reloads] { ++reloads; };
    planets::PlanetEditor editor(links);
    editor.mutablePlanetArray() = bigSystem(int(state.range(0)));
    for (auto _ : state)
        editor.all1Clicked();
    state.counters["reloads/op"] = benchmark::Counter(reloads, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowAll)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NewIdentifier(benchmark::State &state)
{
    const PlanetList list = bigSystem(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(planets::PlanetEditor::newIdentifier(list, 1700000000));
}
BENCHMARK(BM_NewIdentifier)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
