/*
 * Points the environment at a temporary directory, then creates the application and runs the
 * registered benchmarks.
 */
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

// Benchmarks run with a throwaway HOME so that they never touch real settings.
int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orrery-bench-XXXXXX"));
    ::setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
    ::setenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share").constData(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // Qt adopts the locale from the environment here, so LC_ALL has to be set before.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
