// The processor time an idle minute costs: the program's main window with
// its tour closed, beside a bare Qt window. Target: the main window costs
// what the bare one does (a few milliseconds), not whole cores. Needs an X
// display with OpenGL (xvfb-run); each case runs its event loop for a real
// minute.
#include "app/AppDelegate.h"
#include "shell/IntroductionWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Lets the window settle, then runs the event loop for the benchmark's
// seconds with nothing happening; the time is the processor time used.
void idleFor(benchmark::State &state)
{
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();
    for (auto _ : state) {
        const double before = processSeconds();
        QEventLoop loop;
        QTimer::singleShot(int(state.range(0) * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double used = processSeconds() - before;
        state.SetIterationTime(used);
        state.counters["cpu_ms_per_minute"] = used * 1000 * 60 / double(state.range(0));
    }
}

} // namespace

static void BM_IdleMinuteOfTheMainWindow(benchmark::State &state)
{
    app::AppDelegate d;
    d.start({});
    d.introductionWindow()->close();
    idleFor(state);
}
BENCHMARK(BM_IdleMinuteOfTheMainWindow)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_IdleMinuteOfABareWindow(benchmark::State &state)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    idleFor(state);
}
BENCHMARK(BM_IdleMinuteOfABareWindow)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
