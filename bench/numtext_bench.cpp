/*
 * Times turning one short negative decimal text into a number, over and over.
 */
#include "platform/text/NumberText.h"

#include <benchmark/benchmark.h>

static void BM_FloatValue(benchmark::State &state)
{
    const QString text = QStringLiteral("-1234.5678");
    for (auto _ : state)
        benchmark::DoNotOptimize(text::floatValue(text));
}
BENCHMARK(BM_FloatValue);
