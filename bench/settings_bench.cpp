#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/WindowFrameStore.h"
#include "shell/PreferencesView.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

const QString kApp = QStringLiteral("Orrery");

void removeSettingsFiles()
{
    for (const QString &p : {core::filePath0(kApp), core::filePath1(kApp), core::filePath2(kApp)})
        QFile::remove(p);
}

struct Store {
    Store() : store(kApp, view.settingsControls())
    {
        QDir().mkpath(core::filePathA(kApp));
        store.openCreateDB0();
        store.openCreateDB1();
        store.openCreateDB2();
    }
    shell::PreferencesView view;
    core::SettingsStore store;
};

} // namespace

// A first start: the three files with all their default rows.
static void BM_FirstStartCreatesThreeFiles(benchmark::State &state)
{
    Store s;
    for (auto _ : state) {
        state.PauseTiming();
        removeSettingsFiles();
        state.ResumeTiming();
        s.store.openCreateDB0();
        s.store.openCreateDB1();
        s.store.openCreateDB2();
    }
}
BENCHMARK(BM_FirstStartCreatesThreeFiles)->Unit(benchmark::kMillisecond);

// Reading all three tables, as the start-up does, with the preference
// sheet's controls filled and the main window placed.
static void BM_ReadAllThreeTables(benchmark::State &state)
{
    Store s;
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.resize(700, 500);
    core::WindowFrameStore frames(s.store, &window);
    frames.populateDB0(); // stores the centred frame once
    for (auto _ : state) {
        s.store.checkboxArray.clear();
        s.store.preferenceArray.clear();
        s.store.populateDB2();
        s.store.populateDB1();
        frames.populateDB0();
        s.store.setMain();
    }
}
BENCHMARK(BM_ReadAllThreeTables)->Unit(benchmark::kMillisecond);

// One update: open, prepare, bind, step, close.
static void BM_SingleUpdate(benchmark::State &state)
{
    Store s;
    int i = 0;
    for (auto _ : state)
        s.store.saveData1(QString::number(++i % 100), QStringLiteral("Value04"));
}
BENCHMARK(BM_SingleUpdate)->Unit(benchmark::kMillisecond);

// The main window's frame: four updates.
static void BM_SaveWindowFrame(benchmark::State &state)
{
    Store s;
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 700, 500);
    core::WindowFrameStore frames(s.store, &window);
    for (auto _ : state)
        frames.saveWindowFrame();
}
BENCHMARK(BM_SaveWindowFrame)->Unit(benchmark::kMillisecond);
