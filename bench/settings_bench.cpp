#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/WindowFrameStore.h"
#include "shell/PreferencesView.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <vector>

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

// The start-up with the first `range(0)` settings files held locked by
// another program the whole time: the store gives up on them and goes on
// with the defaults.
static void BM_StartUpWithLockedFiles(benchmark::State &state)
{
    Store s;
    std::vector<sqlite3 *> holders;
    for (const QString &p : {core::filePath0(kApp), core::filePath1(kApp), core::filePath2(kApp)}) {
        if (int(holders.size()) == state.range(0))
            break;
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(p).constData(), &db);
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("could not lock a settings file");
        holders.push_back(db);
    }
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.resize(700, 500);
    for (auto _ : state) {
        core::SettingsStore store(kApp, s.view.settingsControls());
        store.openCreateDB0();
        store.openCreateDB1();
        store.openCreateDB2();
        store.populateDB2();
        store.populateDB1();
        core::WindowFrameStore frames(store, &window);
        frames.populateDB0();
        if (state.range(0) > 0 && !store.problem())
            state.SkipWithError("a locked file went unnoticed");
    }
    for (sqlite3 *db : holders) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_StartUpWithLockedFiles)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
