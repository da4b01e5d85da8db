// One relayout of the main window after a resize at 2560 x 1440: the title
// bar laid out again, the main view's picture rendered (refreshMain), the
// size fields rewritten, and the main view repainted. Target: under 8 ms.
#include "shell/mainView.h"
#include "shell/mainWindow.h"
#include "shell/mainWindowController.h"

#include <QApplication>

#include <benchmark/benchmark.h>

static void BM_RelayoutAfterResize(benchmark::State &state)
{
    shell::mainWindow window;
    window.setGeometry(0, 0, 2560, 1440);
    window.show();
    shell::mainWindowController controller(window);
    controller.observeWindow();
    controller.buildTitleBar(QStringLiteral("Orrery"));
    QApplication::processEvents();

    bool narrow = false;
    for (auto _ : state) {
        // A real change of size each time, so that the resize is reported.
        narrow = !narrow;
        window.resize(narrow ? 2558 : 2560, 1440);
        window.mainview->repaint();
    }
    state.counters["width"] = window.width();
    state.counters["height"] = window.height();
}
BENCHMARK(BM_RelayoutAfterResize)->Unit(benchmark::kMillisecond);

static void BM_MakeGradation(benchmark::State &state)
{
    shell::mainView view;
    view.resize(2560, 1440);
    for (auto _ : state) {
        view.makeGradation();
        benchmark::DoNotOptimize(view.myImage());
    }
}
BENCHMARK(BM_MakeGradation)->Unit(benchmark::kMillisecond);
