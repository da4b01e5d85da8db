#include "project/format/ProjectFormat.h"

#include <benchmark/benchmark.h>

namespace {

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
    state.SetLabel(std::to_string(project::encodePlanetList(list).size()) + " bytes");
}
BENCHMARK(BM_EncodePlanetList)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DecodePlanetList(benchmark::State &state)
{
    const QByteArray data1 = project::encodePlanetList(planets(int(state.range(0))));
    for (auto _ : state) {
        auto back = project::decodePlanetList(data1);
        if (!back || back->size() != state.range(0))
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_DecodePlanetList)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
