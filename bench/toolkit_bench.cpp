/*
 * Times the text searches and the folder listing on two fixtures: a long repeated text and a
 * folder of empty files. Each fixture is a static built at its first use and then shared, so the
 * benchmarks must only read them. Whichever benchmark asks first bears the cost of building.
 */
#include "toolkit/FileHelpers.h"
#include "toolkit/TextSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Targets: every search and count under 50 ms on a 10 MB text; countFiles and
// getFileContents under 20 ms on a folder of 10 000 entries.
namespace {

// About 10 MB (UTF-16 code units) of prose with addresses, links and line breaks.
const QString &bigText()
{
    static const QString text = [] {
        const QString line = QStringLiteral("The cat scattered, ann@example.com wrote (see https://example.org/n?q=1). "
                                            "Words and more words, \"quoted\" and plain.\n");
        QString t;
        // The loop stops at the first whole line past the target, so the spare line avoids a
        // reallocation: 86 207 lines of 116 units make 10 000 012.
        t.reserve(qsizetype(10) * 1000 * 1000 + line.size());
        while (t.size() < qsizetype(10) * 1000 * 1000)
            t += line;
        return t;
    }();
    return text;
}

void BM_NthCount(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::NthCount(bigText(), QStringLiteral(" ")));
}
BENCHMARK(BM_NthCount)->Unit(benchmark::kMillisecond);

void BM_NthStringLastPiece(benchmark::State &state)
{
    // Counted before the timed loop, so that only the lookup is measured.
    const qint64 last = toolkit::NthCount(bigText(), QStringLiteral(" ")) - 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::NthString(bigText(), QStringLiteral(" "), last));
}
BENCHMARK(BM_NthStringLastPiece)->Unit(benchmark::kMillisecond);

void BM_CountOccurences(benchmark::State &state)
{
    // The text holds "Words" and "words" but not "WORDS", so hits depend on case being ignored.
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::countOccurencesinText(QStringLiteral("WORDS"), bigText()));
}
BENCHMARK(BM_CountOccurences)->Unit(benchmark::kMillisecond);

void BM_CountOccurrences2(benchmark::State &state)
{
    // As a substring "cat" occurs twice per line, the second time inside "scattered".
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::countOccurrences2(bigText(), QStringLiteral("cat")));
}
BENCHMARK(BM_CountOccurrences2)->Unit(benchmark::kMillisecond);

void BM_CountWords(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::countWords(bigText()));
}
BENCHMARK(BM_CountWords)->Unit(benchmark::kMillisecond);

void BM_StringContainsMissing(benchmark::State &state)
{
    // With no match to stop at, the search has to go through the whole text.
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::stringContains(bigText(), QStringLiteral("absent needle")));
}
BENCHMARK(BM_StringContainsMissing)->Unit(benchmark::kMillisecond);

void BM_Replace(benchmark::State &state)
{
    // Both words have five letters, so replacing one by the other keeps the text's length.
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::Replace(bigText(), QStringLiteral("WORDS"), QStringLiteral("terms")));
}
BENCHMARK(BM_Replace)->Unit(benchmark::kMillisecond);

void BM_RemoveAll(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::removeAll(bigText(), QStringLiteral("and")));
}
BENCHMARK(BM_RemoveAll)->Unit(benchmark::kMillisecond);

void BM_HarvestEmail(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::harvestEmail(QStringLiteral(" "), bigText()));
}
BENCHMARK(BM_HarvestEmail)->Unit(benchmark::kMillisecond);

void BM_HarvestURL(benchmark::State &state)
{
    // Between spaces, the link still carries the closing bracket and full stop that follow it.
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::harvestURL(QStringLiteral(" "), bigText()));
}
BENCHMARK(BM_HarvestURL)->Unit(benchmark::kMillisecond);

// A folder of 10 000 entries, one in ten hidden.
const QString &bigFolder()
{
    // Static, so the folder outlives every benchmark and is removed at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orrery-bench-folder-XXXXXX"));
    static const bool filled = [] {
        for (int i = 0; i < 10000; ++i) {
            // Multiples of ten get the hidden name: 20 gives ".hidden20", 21 gives "file21.txt".
            QFile f(dir.path() + (i % 10 ? QStringLiteral("/file%1.txt") : QStringLiteral("/.hidden%1")).arg(i));
            if (!f.open(QIODevice::WriteOnly))
                return false;
        }
        return true;
    }();
    // One file that cannot be created leaves the path empty instead of passing off a partly filled
    // folder as complete.
    static const QString path = filled ? dir.path() : QString();
    return path;
}

void BM_CountFiles(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::countFiles(bigFolder()));
    // Runs after the timed loop and puts the count in the report, which shows whether hidden
    // entries were included.
    state.SetLabel(std::to_string(toolkit::countFiles(bigFolder())) + " entries");
}
BENCHMARK(BM_CountFiles)->Unit(benchmark::kMillisecond);

void BM_GetFileContents(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::getFileContents(bigFolder()));
}
BENCHMARK(BM_GetFileContents)->Unit(benchmark::kMillisecond);

} // namespace
