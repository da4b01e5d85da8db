#include "app/AppDelegate.h"
#include "core/settings/SettingsStore.h"
#include "planets/PlanetEditor.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/ProgressIndicator.h"
#include "project/ExportCommand.h"
#include "project/PackageWriter.h"
#include "project/ProgressSheet.h"
#include "project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "project/format/ProjectFormat.h"
#include "scene/sceneView.h"
#include "shell/IntroductionWindow.h"
#include "shell/Menus.h"
#include "shell/PreferencesView.h"
#include "shell/mainWindow.h"
#include "shell/mainWindowController.h"
#include "support/FileModes.h"
#include "support/FileSystems.h"
#include "support/FileTrees.h"
#include "support/FolderLock.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"
#include "tableView1/PlanetTableView.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using app::AppDelegate;
using project::ProgressSheet;

namespace {

const QString appName = QStringLiteral("Orrery");

QString text(const char *key)
{
    return bundle::fillFormat(bundle::localizedString(QString::fromLatin1(key)), {appName});
}

struct AppRig {
    ui::ScriptedFileDialogs panels;
    AppDelegate d;
    int finished = 0;
    int sheetsShown = 0;
    QStringList menuArrayAtJob; // the snapshot as each job began
    explicit AppRig(const QStringList &paths = {})
    {
        d.start(paths);
        d.introductionWindow()->close();
        QObject::connect(&d.projectCommands(), &project::ProjectCommands::commandFinished, [this] { ++finished; });
        QObject::connect(&d.progressSheet(), &ProgressSheet::sheetShown, [this] {
            ++sheetsShown;
            menuArrayAtJob = d.menuArray();
        });
    }
    QString documents() const { return files::documentsFolder(); }
    bool waitFinished(int count = 1)
    {
        return QTest::qWaitFor([&] { return finished >= count && !d.progressSheet().isShowing(); }, 10000);
    }
    // Save As to `package`, the panel answered with it; whether it ended.
    bool saveAs(const QString &package)
    {
        panels.answer(package);
        d.menus().fileSaveAs->trigger();
        return waitFinished(finished + 1);
    }
    QString titleLabel() const { return d.mainController().titleLabel0->text(); }
    QString projectpath() const { return d.document().projectpath(); }
    // The alert hanging on the main window, once it shows.
    ui::Alert *alert(const char *name)
    {
        ui::Alert *a = nullptr;
        (void)QTest::qWaitFor([&] { return (a = d.window()->findChild<ui::Alert *>(name)) && a->isVisible(); }, 5000);
        return a;
    }
    QList<bool> menuStates() const
    {
        QList<bool> states;
        for (const shell::Menus::Row &row : shell::Menus::rows())
            if (QAction *a = d.menus().actionNamed(row.outlet))
                states << a->isEnabled();
        return states;
    }
};

project::PackageFiles packageOf(const QString &width, int planets, bool lastHidden, const QString &height = "500")
{
    project::CompositionValues v;
    v.documentWidth = width;
    v.documentHeight = height;
    v.backdropIndex = 3;
    v.cameraSettings = QStringList{"50.0", "40.0", "1.000000", "2.000000", "400.000000", "1", "0"};
    v.lightX = 5;
    v.lightColor = image::RGBColor{1, 0.5, 0.25};
    for (int i = 0; i < planets; ++i) {
        const bool hidden = lastHidden && i == planets - 1;
        v.planets.append(planets::planetRecord(QString::number(1000 + i), "p" + QString::number(i), hidden ? "0" : "1",
                                               "0", "1", "10", "20", "0", "24", image::RGBColor{0, 0, 1}));
    }
    return project::encodePackage(v);
}

QString writtenPackage(const QString &path, const QString &width, int planets, bool lastHidden = false)
{
    EXPECT_TRUE(project::writePackage(packageOf(width, planets, lastHidden), path, testenv::appFolder(), nullptr));
    return path;
}

QStringList sceneSettingsIn(const QString &package)
{
    QByteArray data;
    files::readRegularFile(package + "/data2.xml", 1 << 20, &data);
    return project::decodeSceneSettings(data).value_or(QStringList());
}

} // namespace

// Ctrl+S with no package shows Save As with the panel's texts; the package
// holds the three files; the title names it; a later Save writes there with
// no panel and no snapshot.
TEST(ProjectCommands, SaveWithoutAPackageIsSaveAsAndThenSavesInPlace)
{
    AppRig rig;
    const QList<bool> before = rig.menuStates();
    QStringList snapshotDuringPanel;
    rig.panels.onRequest = [&](const ui::FileDialogRequest &) { snapshotDuringPanel = rig.d.menuArray(); };
    rig.panels.answer(rig.documents() + "/orbit");
    rig.d.menus().fileSave->trigger();
    ASSERT_EQ(rig.panels.requests.size(), 1);
    const ui::FileDialogRequest &r = rig.panels.requests.first();
    EXPECT_EQ(r.mode, ui::FileDialogRequest::Mode::Save);
    EXPECT_EQ(r.title, text("saveDocumentMessage"));
    EXPECT_EQ(r.message, text("saveDocumentWindow"));
    EXPECT_EQ(r.fileName, bundle::localizedString("saveDocumentFile"));
    EXPECT_EQ(r.directory, rig.documents());
    EXPECT_EQ(r.allowedExtensions, QStringList{"qdx"});
    EXPECT_TRUE(r.canCreateDirectories);
    EXPECT_FALSE(r.confirmsOverwrite) << "replacing is asked, or refused, by Save As itself";
    EXPECT_EQ(snapshotDuringPanel.size(), 20);
    ASSERT_TRUE(rig.waitFinished());

    const QString package = rig.documents() + "/orbit.qdx";
    EXPECT_EQ(QDir(package).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"data1.xml", "data2.xml", "data3.xml"}));
    EXPECT_EQ(rig.titleLabel(), "Orrery: orbit");
    EXPECT_EQ(rig.projectpath(), package);
    EXPECT_TRUE(rig.d.menuArray().isEmpty());
    EXPECT_EQ(rig.menuStates(), before);
    // The light popover was never opened: its well's white is stored.
    QByteArray data3;
    ASSERT_TRUE(files::readRegularFile(package + "/data3.xml", 1 << 20, &data3));
    EXPECT_EQ(project::decodeLightColorList(data3), image::RGBColor::white());

    rig.d.mainWindowView()->widthField1->setText("8o0");
    rig.d.menus().fileSave->trigger();
    ASSERT_TRUE(rig.waitFinished(2));
    EXPECT_EQ(rig.panels.requests.size(), 1) << "no panel for a known package";
    EXPECT_TRUE(rig.menuArrayAtJob.isEmpty()) << "and no snapshot";
    EXPECT_EQ(sceneSettingsIn(package).value(0), "8o0");
    EXPECT_EQ(rig.d.window()->windowTitle(), "Orrery: orbit");

    // A package removed since then: Save asks again.
    files::removeItem(package);
    rig.d.menus().fileSave->trigger();
    EXPECT_EQ(rig.panels.requests.size(), 2);
}

// What taskbars and window lists show is the drawn title, after every
// command that changes it.
TEST(ProjectCommands, TheWindowTitleFollowsTheDrawnTitle)
{
    AppRig rig;
    const QString saturn = writtenPackage(testenv::scratch() + "/saturn.qdx", "900", 1);
    const struct {
        const char *command;
        QString answer;
        QString title;
    } table[] = {
        {"launch", {}, "Orrery"},          {"fileSaveAs", rig.documents() + "/orbit", "Orrery: orbit"},
        {"fileSave", {}, "Orrery: orbit"}, {"fileOpen", saturn, "Orrery: saturn"},
        {"fileNew", {}, "Orrery"},
    };
    int count = 0;
    for (const auto &row : table) {
        SCOPED_TRACE(row.command);
        if (QLatin1String(row.command) == QLatin1String("fileNew")) {
            rig.d.menus().fileNew->trigger();
            ui::Alert *confirm = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (confirm = rig.d.window()->findChild<ui::Alert *>()); }, 5000));
            confirm->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.titleLabel() == row.title; }, 5000));
        } else if (QLatin1String(row.command) != QLatin1String("launch")) {
            if (!row.answer.isEmpty())
                rig.panels.answer(row.answer);
            rig.d.menus().actionNamed(row.command)->trigger();
            ASSERT_TRUE(rig.waitFinished(++count));
        }
        EXPECT_EQ(rig.titleLabel(), row.title);
        EXPECT_EQ(rig.d.window()->windowTitle(), row.title);
    }
}

// Open then Save writes a package's document size back as it was, from the
// smallest a package may hold to sizes larger than the screen; the window
// and the scene (what Export writes) take that size too.
TEST(ProjectCommands, OpenThenSaveKeepsTheDocumentSize)
{
    AppRig rig;
    const QSize sizes[] = {{401, 301}, {500, 350}, {610, 420}, {3000, 1400}, {6400, 6400}};
    int count = 0;
    for (const QSize size : sizes) {
        const QString w = QString::number(size.width()), h = QString::number(size.height());
        SCOPED_TRACE((w + " x " + h).toStdString());
        const QString package = testenv::scratch() + "/size" + w + "x" + h + ".qdx";
        ASSERT_TRUE(project::writePackage(packageOf(w, 1, false, h), package, testenv::appFolder(), nullptr));
        rig.panels.answer(package);
        rig.d.menus().fileOpen->trigger();
        ASSERT_TRUE(rig.waitFinished(++count));
        EXPECT_EQ(rig.d.window()->size(), size + QSize(42, 264));
        EXPECT_EQ(rig.d.sceneview()->size(), size);
        EXPECT_EQ(rig.d.mainWindowView()->widthField1->text(), w);
        EXPECT_EQ(rig.d.mainWindowView()->heightField1->text(), h);

        rig.d.menus().fileSave->trigger();
        ASSERT_TRUE(rig.waitFinished(++count));
        const QStringList saved = sceneSettingsIn(package);
        EXPECT_EQ(saved.mid(0, 2), QStringList({w, h}));
    }
}

// A cancelled panel gives the menus back and changes nothing else.
TEST(ProjectCommands, CancelledPanelsChangeNothing)
{
    for (const char *item : {"fileSaveAs", "fileOpen"}) {
        SCOPED_TRACE(item);
        AppRig rig;
        rig.d.menus().fileExport->setEnabled(false);
        const QList<bool> before = rig.menuStates();
        const QString title = rig.titleLabel();
        rig.panels.cancel();
        rig.d.menus().actionNamed(item)->trigger();
        EXPECT_EQ(rig.panels.requests.size(), 1);
        QTest::qWait(50);
        EXPECT_EQ(rig.sheetsShown, 0);
        EXPECT_EQ(rig.menuStates(), before);
        EXPECT_TRUE(rig.d.menuArray().isEmpty());
        EXPECT_EQ(rig.titleLabel(), title);
        EXPECT_TRUE(rig.projectpath().isEmpty());
    }
}

// Save As starts in the export folder and Open in the open folder; a folder
// that is gone falls back to Documents.
TEST(ProjectCommands, PanelsStartInTheirFoldersOrInDocuments)
{
    AppRig rig;
    const QString exports = testenv::scratch() + "/exports";
    const QString opens = testenv::scratch() + "/opens";
    QDir().mkpath(exports);
    QDir().mkpath(opens);
    const struct {
        QString openFolder, exportFolder, expectOpen, expectSave;
    } table[] = {
        {opens, exports, opens, exports},
        {opens + "/gone", exports + "/gone", rig.documents(), rig.documents()},
        {"0", "", rig.documents(), rig.documents()},
    };
    for (const auto &row : table) {
        rig.d.settings().preferenceArray[0] = row.openFolder;
        rig.d.settings().preferenceArray[1] = row.exportFolder;
        rig.panels.requests.clear();
        rig.d.menus().fileOpen->trigger();
        rig.d.menus().fileSaveAs->trigger();
        ASSERT_EQ(rig.panels.requests.size(), 2);
        EXPECT_EQ(rig.panels.requests[0].directory, row.expectOpen);
        EXPECT_EQ(rig.panels.requests[1].directory, row.expectSave);
    }
    const ui::FileDialogRequest &open = rig.panels.requests[0];
    EXPECT_EQ(open.mode, ui::FileDialogRequest::Mode::OpenFile);
    EXPECT_EQ(open.title, text("openDocTitle"));
    EXPECT_EQ(open.message, text("openDocMessage"));
    EXPECT_EQ(open.packageExtensions, QStringList{"qdx"});
    EXPECT_FALSE(open.allowsMultipleSelection);
    EXPECT_FALSE(open.canCreateDirectories);
}

// Onto an existing package: asked first; No goes back to the panel, Replace
// leaves exactly the three new files.
TEST(ProjectCommands, SaveAsOntoAPackageAsksBeforeReplacingIt)
{
    AppRig rig;
    const QString package = writtenPackage(rig.documents() + "/orbit.qdx", "700", 1);
    QFile extra(package + "/notes.txt");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    const auto old = filetrees::readTree(package);

    rig.panels.answer(package);
    rig.d.menus().fileSaveAs->trigger();
    ui::Alert *ask = rig.alert("replaceAlert");
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->messageText().contains("orbit.qdx"));
    rig.panels.answer(package);
    ask->buttonForReturn(ui::kAlertSecondButtonReturn)->click();
    ASSERT_EQ(rig.panels.requests.size(), 2) << "back to the panel";
    EXPECT_EQ(rig.panels.requests[1].directory, rig.documents());
    EXPECT_EQ(rig.panels.requests[1].fileName, "orbit.qdx");
    EXPECT_EQ(filetrees::readTree(package), old);

    ask = rig.alert("replaceAlert");
    ASSERT_NE(ask, nullptr);
    ask->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
    ASSERT_TRUE(rig.waitFinished());
    EXPECT_EQ(QDir(package).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"data1.xml", "data2.xml", "data3.xml"}));
    EXPECT_EQ(sceneSettingsIn(package).value(0), rig.d.mainWindowView()->widthField1->text());
    EXPECT_TRUE(rig.d.menuArray().isEmpty());
}

// Open applies the package and makes it the current one; Save is enabled
// after Save As and Open even when it was off before the snapshot.
TEST(ProjectCommands, OpenAppliesThePackageAndEnablesSave)
{
    AppRig rig;
    const QString package = writtenPackage(testenv::scratch() + "/saturn.qdx", "900", 3, true);
    rig.d.menus().fileSave->setEnabled(false);
    rig.panels.answer(package);
    rig.d.menus().fileOpen->trigger();
    ASSERT_TRUE(rig.waitFinished());
    EXPECT_EQ(rig.titleLabel(), "Orrery: saturn");
    EXPECT_EQ(rig.projectpath(), package);
    EXPECT_TRUE(rig.d.menus().fileSave->isEnabled());
    EXPECT_TRUE(rig.d.menuArray().isEmpty());
    EXPECT_EQ(rig.d.planetEditor().planetArray().size(), 3);
    EXPECT_EQ(rig.d.mainWindowView()->widthField1->text(), "900");
    EXPECT_EQ(rig.d.tableView1()->model()->rowCount(), 3);

    rig.d.menus().fileSave->setEnabled(false);
    rig.panels.answer(testenv::scratch() + "/copy.qdx");
    rig.d.menus().fileSaveAs->trigger();
    ASSERT_TRUE(rig.waitFinished(2));
    EXPECT_TRUE(rig.d.menus().fileSave->isEnabled());
    EXPECT_EQ(rig.titleLabel(), "Orrery: copy");
    // What was read is what a save right away stores: the planets, hidden
    // one included, and the light colour.
    QByteArray data1, data3;
    ASSERT_TRUE(files::readRegularFile(testenv::scratch() + "/copy.qdx/data1.xml", 1 << 20, &data1));
    ASSERT_TRUE(files::readRegularFile(testenv::scratch() + "/copy.qdx/data3.xml", 1 << 20, &data3));
    const auto planets = project::decodePlanetList(data1);
    ASSERT_TRUE(planets);
    ASSERT_EQ(planets->size(), 3);
    EXPECT_EQ(planets->at(2).state(), "0");
    EXPECT_EQ(project::decodeLightColorList(data3), (image::RGBColor{1, 0.5, 0.25}));
}

// Planets stored hidden stay hidden: the table's box, the record and the
// export's readiness agree.
TEST(ProjectCommands, PlanetsStoredHiddenStayHidden)
{
    AppRig rig;
    const QString package = writtenPackage(testenv::scratch() + "/dark.qdx", "900", 1, true);
    rig.panels.answer(package);
    rig.d.menus().fileOpen->trigger();
    ASSERT_TRUE(rig.waitFinished());
    ASSERT_EQ(rig.d.planetEditor().planetArray().size(), 1);
    EXPECT_FALSE(rig.d.planetEditor().planetArray().records().first().isShown());
    EXPECT_FALSE(rig.d.menus().fileExport->isEnabled());
    EXPECT_FALSE(rig.d.mainWindowView()->exportButton1->isEnabled());
}

// A damaged package, a missing file, a plain file, a loop of links, no
// package at all, a file too large or a package that changes at every read:
// one alert that says in plain words what is wrong, then exactly why, and
// nothing changes.
TEST(ProjectCommands, AFailedOpenShowsWhyAndChangesNothing)
{
    AppRig rig;
    const QString good = writtenPackage(testenv::scratch() + "/good.qdx", "900", 2);
    rig.panels.answer(good);
    rig.d.menus().fileOpen->trigger();
    ASSERT_TRUE(rig.waitFinished());

    const auto overwrite = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QString damaged = writtenPackage(testenv::scratch() + "/damaged.qdx", "800", 5);
    overwrite(damaged + "/data2.xml", "<?xml version=\"1.0\"?><plist><array><string>1</str");
    const QString trailer = writtenPackage(testenv::scratch() + "/trailer.qdx", "800", 5);
    {
        QByteArray data1;
        ASSERT_TRUE(files::readRegularFile(trailer + "/data1.xml", 1 << 20, &data1));
        overwrite(trailer + "/data1.xml", data1.left(data1.size() - 8));
    }
    const QString missing = writtenPackage(testenv::scratch() + "/missing.qdx", "800", 5);
    QFile::remove(missing + "/data1.xml");
    const QString plainFile = testenv::scratch() + "/x.qdx";
    overwrite(plainFile, "not a package");
    const QString loop = testenv::scratch() + "/loop.qdx";
    ASSERT_TRUE(QFile::link("loop.qdx", loop));
    const QString large = writtenPackage(testenv::scratch() + "/large.qdx", "800", 5);
    {
        QFile big(large + "/data1.xml");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(project::maxPlanetListBytes + 1));
    }
    // Saved over before each read of its settings, by turns with two widths.
    const QString changing = writtenPackage(testenv::scratch() + "/changing.qdx", "800", 5);
    QByteArray settings[2];
    ASSERT_TRUE(files::readRegularFile(changing + "/data2.xml", 1 << 20, &settings[0]));
    settings[1] = QByteArray(settings[0]).replace("<string>800</string>", "<string>801</string>");
    ASSERT_NE(settings[1], settings[0]);
    const QString isDamaged = text("openFailedDamaged");
    const QString isGone = bundle::localizedString("openFailedMissing");
    const struct {
        QString path;
        QString plain;
        QString named;
    } table[] = {
        {damaged, isDamaged, "data2.xml"},
        {trailer, isDamaged, "data1.xml"},
        {missing, isDamaged, "data1.xml"},
        {plainFile, isDamaged, "x.qdx"},
        {loop, isDamaged,
         "loop.qdx” cannot be opened: it cannot be read as a folder (" + files::errnoText(ELOOP) + ")"},
        {testenv::scratch() + "/none.qdx", isGone, "none.qdx"},
        {large, text("openFailedTooLarge"), "data1.xml” cannot be opened: it is larger than 64 MiB"},
        {changing, bundle::localizedString("openFailedChanging"), "changing.qdx"},
    };
    int count = 1;
    for (const auto &row : table) {
        SCOPED_TRACE(row.path.toStdString());
        filetrees::ScopedFaults faults;
        int reads = 0;
        if (row.path == changing)
            faults.f.atStep = [&](files::Step step, const QString &path) {
                if (step == files::Step::ReadFile && path.endsWith("/data2.xml")) {
                    EXPECT_TRUE(filetrees::makeTree(changing, {{"data2.xml", settings[++reads % 2]}}));
                }
                return 0;
            };
        const QList<bool> before = rig.menuStates();
        rig.panels.answer(row.path);
        rig.d.menus().fileOpen->trigger();
        ui::Alert *alert = rig.alert("projectFailureAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->messageText(), bundle::fillFormat(bundle::localizedString("openFailedMsg"),
                                                           {QFileInfo(row.path).completeBaseName()}));
        const QStringList lines = alert->informativeText().split('\n');
        ASSERT_EQ(lines.size(), 2) << alert->informativeText().toStdString();
        EXPECT_EQ(lines[0], row.plain);
        EXPECT_TRUE(lines[1].contains(row.named)) << lines[1].toStdString();
        EXPECT_FALSE(rig.d.progressSheet().isShowing());
        alert->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
        ASSERT_TRUE(rig.waitFinished(++count));
        EXPECT_EQ(rig.d.planetEditor().planetArray().size(), 2);
        EXPECT_EQ(rig.d.mainWindowView()->widthField1->text(), "900");
        EXPECT_EQ(rig.titleLabel(), "Orrery: good");
        EXPECT_EQ(rig.projectpath(), good);
        EXPECT_EQ(rig.menuStates(), before);
        EXPECT_TRUE(rig.d.menuArray().isEmpty());
    }
    // The panel is told what to say of a plain file it refuses.
    ASSERT_TRUE(rig.panels.requests.last().notPackageText);
    EXPECT_EQ(rig.panels.requests.last().notPackageText("x.qdx"),
              bundle::fillFormat(bundle::localizedString("openDocNotPackage"), {"x.qdx", appName}));
}

// A save that fails keeps the package at the target, the path, the title
// and the Save item, and tells the user why.
TEST(ProjectCommands, AFailedSaveKeepsEverythingAndSaysWhy)
{
    AppRig rig;
    const QString package = rig.documents() + "/orbit.qdx";
    ASSERT_TRUE(rig.saveAs(package));
    const auto saved = filetrees::readTree(package);
    rig.d.mainWindowView()->widthField1->setText("1234");

    const struct {
        files::Step step;
        bool logged;
    } table[] = {{files::Step::WriteFile, false}, {files::Step::Exchange, true}};
    int count = 1;
    for (const auto &row : table) {
        filetrees::ScopedFaults faults;
        faults.f.atStep = [&](files::Step s, const QString &) { return s == row.step ? ENOSPC : 0; };
        syslogx::Capture log;
        rig.d.menus().fileSave->trigger();
        ui::Alert *alert = rig.alert("projectFailureAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->messageText().contains("orbit"));
        EXPECT_TRUE(alert->informativeText().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        alert->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
        ASSERT_TRUE(rig.waitFinished(++count));
        EXPECT_EQ(filetrees::readTree(package), saved);
        EXPECT_EQ(rig.projectpath(), package);
        EXPECT_EQ(rig.titleLabel(), "Orrery: orbit");
        EXPECT_TRUE(rig.d.menus().fileSave->isEnabled());
        EXPECT_EQ(log.contains("Unable to move file: " + QString::fromLocal8Bit(std::strerror(ENOSPC))), row.logged);
    }
}

namespace {

// Counts the paints of the widgets it watches.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// Another process is in the middle of a save into the package's folder
// until the sheet's spinner has turned a few times: the save waits with the
// progress sheet up and repainting, and then saves.
TEST(ProjectCommands, ASaveWaitingForABusyFolderKeepsTheSheetPainting)
{
    AppRig rig;
    const QString package = rig.documents() + "/orbit.qdx";
    ASSERT_TRUE(rig.saveAs(package));
    rig.d.mainWindowView()->widthField1->setText("1234");

    PaintCounter spinner;
    int paintsAtShown = -1, paintsWithLock = -1;
    QObject::connect(&rig.d.progressSheet(), &ProgressSheet::sheetShown, &spinner, [&] {
        rig.d.progressSheet().indicator()->installEventFilter(&spinner);
        paintsAtShown = spinner.paints;
    });
    filetrees::ScopedFaults faults;
    faults.f.atStep = [&](files::Step s, const QString &) {
        if (s == files::Step::Stage) // the first step once the folder's lock is taken
            paintsWithLock = spinner.paints;
        return 0;
    };
    folderlock::Holder other(rig.documents(), 8000);
    ASSERT_TRUE(other.holding());
    other.releaseWhen([&] { return paintsAtShown >= 0 && spinner.paints - paintsAtShown > 3; });
    rig.d.menus().fileSave->trigger();
    ASSERT_TRUE(rig.waitFinished(2));
    ASSERT_GE(paintsAtShown, 0);
    EXPECT_GT(paintsWithLock - paintsAtShown, 3) << "paints while the save waited";
    EXPECT_EQ(sceneSettingsIn(package).value(0), "1234");
    EXPECT_EQ(rig.projectpath(), package);
    EXPECT_EQ(rig.d.window()->findChild<ui::Alert *>("projectFailureAlert"), nullptr);
}

// The progress sheet hangs 25 points under the main window's top edge.
TEST(ProjectCommands, TheSheetHangsUnderTheTitleBar)
{
    AppRig rig;
    QRect sheet, window;
    QObject::connect(&rig.d.progressSheet(), &ProgressSheet::sheetShown, [&] {
        sheet = rig.d.progressSheet().sheetWindow()->geometry();
        window = rig.d.window()->geometry();
    });
    rig.panels.answer(rig.documents() + "/orbit.qdx");
    rig.d.menus().fileSaveAs->trigger();
    ASSERT_TRUE(rig.waitFinished());
    EXPECT_EQ(sheet.size(), QSize(400, 114));
    EXPECT_EQ(sheet.top() - window.top(), 25);
    EXPECT_EQ(sheet.center().x(), window.center().x());
}

// Packages handed over at launch: the first opens once the window shows,
// with no snapshot; the rest are ignored.
TEST(ProjectCommands, TheFirstPackageHandedOverOpens)
{
    const QString a = writtenPackage(testenv::scratch() + "/a.qdx", "900", 2);
    const QString b = writtenPackage(testenv::scratch() + "/b.qdx", "800", 4);
    AppRig rig({a, b});
    ASSERT_TRUE(rig.waitFinished());
    QTest::qWait(50);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_EQ(rig.projectpath(), a);
    EXPECT_EQ(rig.d.planetEditor().planetArray().size(), 2);
    EXPECT_TRUE(rig.menuArrayAtJob.isEmpty());
    EXPECT_TRUE(rig.panels.requests.isEmpty());
}

namespace {

void createPlanet(AppDelegate &d, const QString &name)
{
    d.menus().planetCreate->trigger();
    QTest::keyClicks(d.planetEditor().nameField3(), name);
    d.planetEditor().createButton3()->click();
}

QStringList planetNamesIn(const QString &package)
{
    QByteArray data;
    files::readRegularFile(package + "/data1.xml", 1 << 20, &data);
    QStringList names;
    for (const planets::planetRecord &p : project::decodePlanetList(data).value_or(planets::PlanetRecords()))
        names << p.name();
    return names;
}

} // namespace

// New starts an untitled composition, asked first or not: Save then asks
// where, and the package saved before keeps its planets.
TEST(ProjectCommands, NewForgetsThePackageSoTheNextSaveAsksWhere)
{
    for (const bool asks : {true, false}) {
        SCOPED_TRACE(asks ? "New asks first" : "New without asking");
        AppRig rig;
        rig.d.accessoryView1p()->generalCheckbox(5)->setChecked(!asks);
        createPlanet(rig.d, "Mars");
        const QString package = rig.documents() + (asks ? "/orbit.qdx" : "/orbit2.qdx");
        rig.panels.answer(package);
        rig.d.menus().fileSaveAs->trigger();
        ASSERT_TRUE(rig.waitFinished());
        ASSERT_EQ(planetNamesIn(package), QStringList{"Mars"});
        const auto saved = filetrees::readTree(package);

        rig.d.menus().fileNew->trigger();
        if (asks) {
            ui::Alert *confirm = rig.alert("alertSheet");
            ASSERT_NE(confirm, nullptr);
            confirm->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
        }
        ASSERT_TRUE(rig.d.planetEditor().planetArray().isEmpty());
        EXPECT_TRUE(rig.projectpath().isEmpty());
        EXPECT_EQ(rig.titleLabel(), "Orrery");
        EXPECT_TRUE(rig.d.menuArray().isEmpty());

        rig.panels.cancel();
        rig.d.menus().fileSave->trigger();
        ASSERT_EQ(rig.panels.requests.size(), 2) << "Save wrote without asking";
        EXPECT_EQ(rig.panels.requests.last().mode, ui::FileDialogRequest::Mode::Save);
        EXPECT_EQ(filetrees::readTree(package), saved);
        EXPECT_TRUE(rig.d.menuArray().isEmpty());
    }
}

// Open ends with Export and its button following the planets read, over
// the state the menu snapshot held from before the package.
TEST(ProjectCommands, ExportFollowsThePlanetsOfTheOpenedPackage)
{
    const QString shown = writtenPackage(testenv::scratch() + "/shown.qdx", "900", 1);
    const QString empty = writtenPackage(testenv::scratch() + "/empty.qdx", "900", 0);
    const QString hidden = writtenPackage(testenv::scratch() + "/hidden.qdx", "900", 1, true);
    const struct {
        const char *what;
        bool planetBefore;
        QString package;
        bool exportAfter;
    } table[] = {
        {"empty start, a shown planet read", false, shown, true},
        {"a planet before, no planet read", true, empty, false},
        {"a planet before, a hidden planet read", true, hidden, false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        AppRig rig;
        if (row.planetBefore)
            createPlanet(rig.d, "Mars");
        ASSERT_EQ(rig.d.menus().fileExport->isEnabled(), row.planetBefore);
        rig.panels.answer(row.package);
        rig.d.menus().fileOpen->trigger();
        ASSERT_TRUE(rig.waitFinished());
        EXPECT_EQ(rig.d.menus().fileExport->isEnabled(), row.exportAfter);
        EXPECT_EQ(rig.d.mainWindowView()->exportButton1->isEnabled(), row.exportAfter);

        // What the item says is what Export does: its sheet opens only
        // when there is a planet to export.
        rig.d.menus().fileExport->trigger();
        ui::Alert *sheet = rig.d.exportCommand().formatSheet();
        EXPECT_EQ(sheet != nullptr, row.exportAfter);
        if (sheet)
            sheet->buttonForReturn(ui::kAlertSecondButtonReturn)->click();
        EXPECT_TRUE(rig.d.menuArray().isEmpty());
    }
}

// A save killed between setting the old package aside and moving the new
// one in, where no note of it could be written, leaves the old package
// only under a hidden name beside its own. Open of the name opens it, Save
// As onto the name asks before replacing it, and a save of another
// package in the folder puts it back: each time the old package is whole
// at its name again, or the user is asked.
TEST(ProjectCommands, APackageACutShortSaveSetAsideComesBack)
{
    const auto old = packageOf("700", 2, false);
    const filetrees::Tree oldTree = {{"data1.xml", old.data1}, {"data2.xml", old.data2}, {"data3.xml", old.data3}};
    const auto staged = packageOf("900", 1, false);
    const filetrees::Tree stagedTree = {
        {"data1.xml", staged.data1}, {"data2.xml", staged.data2}, {"data3.xml", staged.data3}};
    enum class Command { Open, SaveAs, SaveOther };
    const struct {
        const char *what;
        Command command;
    } table[] = {{"Open of the name", Command::Open},
                 {"Save As onto the name", Command::SaveAs},
                 {"Save of another package in the folder", Command::SaveOther}};
    int row = 0;
    for (const auto &r : table) {
        SCOPED_TRACE(r.what);
        AppRig rig;
        const QString dir = testenv::scratch() + "/cut" + QString::number(++row);
        QDir().mkpath(dir);
        const QString package = dir + "/orbit.qdx";
        const QString other = dir + "/other.qdx";
        if (r.command == Command::SaveOther) {
            ASSERT_TRUE(rig.saveAs(other));
        }
        ASSERT_TRUE(filetrees::leaveCutShort(package, oldTree, stagedTree));

        const int finished = rig.finished;
        auto settled = [&] {
            return QTest::qWaitFor(
                [&] {
                    return (rig.finished > finished && !rig.d.progressSheet().isShowing()) ||
                           rig.d.window()->findChild<ui::Alert *>();
                },
                10000);
        };
        switch (r.command) {
        case Command::Open:
            rig.panels.answer(package);
            rig.d.menus().fileOpen->trigger();
            break;
        case Command::SaveAs:
            rig.panels.answer(package);
            rig.d.menus().fileSaveAs->trigger();
            break;
        case Command::SaveOther:
            rig.d.mainWindowView()->widthField1->setText("1234");
            rig.d.menus().fileSave->trigger();
            break;
        }
        ASSERT_TRUE(settled());
        EXPECT_EQ(rig.d.window()->findChild<ui::Alert *>("projectFailureAlert"), nullptr);
        EXPECT_EQ(filetrees::readTree(package), oldTree);
        EXPECT_EQ(filetrees::besideOf(package), QStringList());
        switch (r.command) {
        case Command::Open:
            EXPECT_EQ(rig.projectpath(), package);
            EXPECT_EQ(rig.d.mainWindowView()->widthField1->text(), "700");
            EXPECT_EQ(rig.d.planetEditor().planetArray().size(), 2);
            break;
        case Command::SaveAs: {
            ui::Alert *ask = rig.alert("replaceAlert");
            ASSERT_NE(ask, nullptr);
            rig.panels.cancel();
            ask->buttonForReturn(ui::kAlertSecondButtonReturn)->click();
            EXPECT_EQ(filetrees::readTree(package), oldTree);
            break;
        }
        case Command::SaveOther:
            EXPECT_EQ(sceneSettingsIn(other).value(0), "1234");
            EXPECT_EQ(rig.projectpath(), other);
            break;
        }
        EXPECT_EQ(filetrees::others(dir, {"orbit.qdx", "other.qdx"}), QStringList());
    }
}

// Ctrl+S replaces only a package: a folder of documents that a link was
// pointed at or that was moved to the package's path, or a file there,
// stays as it is, and an alert names it, says that it is no package and
// points to Save As; the composition stays as it was. An empty folder and
// a package with a file added by hand are packages, and are replaced.
TEST(ProjectCommands, SaveReplacesOnlyAPackage)
{
    const filetrees::Tree documents = {{"thesis.txt", "chapter one"}};
    const filetrees::Tree photos = {{"photo.jpg", "jpeg"}};
    const auto makeDocuments = [&](const QString &folder) {
        filetrees::makeTree(folder, documents);
        filetrees::makeTree(folder + "/sub", photos);
    };
    const struct {
        const char *what;
        bool throughLink;
        // Changes what is at the package's path, or where its link leads.
        std::function<void(const QString &dir, const QString &real)> change;
        const char *kept; // where documents stay, in the folder; none: replaced
    } table[] = {
        {"a link pointed at a folder of documents", true,
         [&](const QString &dir, const QString &) {
             makeDocuments(dir + "/docs");
             QFile::remove(dir + "/proj.qdx");
             QFile::link("docs", dir + "/proj.qdx");
         },
         "docs"},
        {"a folder of documents moved to the path", false,
         [&](const QString &dir, const QString &real) {
             QFile::rename(real, dir + "/moved.qdx");
             makeDocuments(dir + "/docs");
             QFile::rename(dir + "/docs", real);
         },
         "proj.qdx"},
        {"a plain file at the path", false,
         [](const QString &, const QString &real) {
             files::removeItem(real);
             filetrees::makeTree(QFileInfo(real).absolutePath(), {{"proj.qdx", "text"}});
         },
         "proj.qdx"},
        {"an empty folder at the path", false,
         [](const QString &, const QString &real) {
             files::removeItem(real);
             QDir().mkpath(real);
         },
         nullptr},
        {"a package with a file added by hand", false,
         [](const QString &, const QString &real) {
             filetrees::makeTree(real, {{"notes.txt", "mine"}});
         },
         nullptr},
    };
    int rows = 0;
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        AppRig rig;
        const QString dir = testenv::scratch() + "/own" + QString::number(++rows);
        QDir().mkpath(dir);
        const QString real = dir + (row.throughLink ? "/real.qdx" : "/proj.qdx");
        writtenPackage(real, "700", 1);
        const QString path = dir + "/proj.qdx";
        if (row.throughLink) {
            ASSERT_TRUE(QFile::link("real.qdx", path));
        }
        rig.d.document().setProjectpath(path);
        rig.d.mainController().setTitle("Orrery: proj");
        row.change(dir, real);
        const auto before = filetrees::readTree(row.kept ? dir + "/" + row.kept : dir);
        const auto moved = filetrees::readTree(dir + "/moved.qdx");

        rig.d.mainWindowView()->widthField1->setText("1234");
        rig.d.menus().fileSave->trigger();
        EXPECT_EQ(rig.panels.requests.size(), 0);
        if (!row.kept) {
            ASSERT_TRUE(rig.waitFinished());
            EXPECT_EQ(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList({"data1.xml", "data2.xml", "data3.xml"}));
            EXPECT_EQ(sceneSettingsIn(path).value(0), "1234");
            continue;
        }
        ui::Alert *alert = rig.alert("projectFailureAlert");
        ASSERT_NE(alert, nullptr);
        const QString place = QFileInfo(dir + "/" + row.kept).absoluteFilePath();
        EXPECT_TRUE(alert->messageText().contains("proj")) << alert->messageText().toStdString();
        EXPECT_EQ(alert->informativeText(),
                  bundle::fillFormat(bundle::localizedString("saveNotPackage"), {place, appName}));
        alert->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.d.progressSheet().isShowing() && rig.finished > 0; }, 10000));
        EXPECT_EQ(filetrees::readTree(dir + "/" + row.kept), before);
        if (filetrees::readTree(dir + "/" + row.kept).count("thesis.txt")) {
            EXPECT_EQ(filetrees::readTree(dir + "/" + row.kept + "/sub"), photos);
        }
        EXPECT_EQ(filetrees::readTree(dir + "/moved.qdx"), moved);
        EXPECT_EQ(QFileInfo(path).isSymLink(), row.throughLink);
        EXPECT_EQ(filetrees::besideOf(path), QStringList());
        EXPECT_EQ(rig.projectpath(), path);
        EXPECT_EQ(rig.titleLabel(), "Orrery: proj");
        EXPECT_EQ(rig.d.mainWindowView()->widthField1->text(), "1234");
    }
}

// Save As onto a name where something other than a package is, a link to
// a folder of documents too: an alert names the place (where the link
// leads) and says that it is no package, which is left as it is; OK goes
// back to the panel.
TEST(ProjectCommands, SaveAsOntoSomethingElseRefusesItAndGoesBackToThePanel)
{
    AppRig rig;
    const QString dir = rig.documents();
    filetrees::makeTree(dir + "/docs", {{"thesis.txt", "chapter one"}});
    ASSERT_TRUE(QFile::link("docs", dir + "/link.qdx"));
    filetrees::makeTree(dir, {{"file.qdx", "text"}});
    int asked = 0;
    for (const QString name : {"link.qdx", "file.qdx"}) {
        SCOPED_TRACE(name.toStdString());
        rig.panels.answer(dir + "/" + name);
        rig.d.menus().fileSaveAs->trigger();
        ui::Alert *alert = rig.alert("notPackageAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(rig.d.window()->findChild<ui::Alert *>("replaceAlert"), nullptr);
        const QString place = name == "link.qdx" ? dir + "/docs" : dir + "/" + name;
        EXPECT_TRUE(alert->messageText().contains(name)) << alert->messageText().toStdString();
        EXPECT_EQ(alert->informativeText(),
                  bundle::fillFormat(bundle::localizedString("replaceNotPackageInformative"), {place, appName}));
        rig.panels.cancel();
        alert->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
        asked += 2;
        ASSERT_EQ(rig.panels.requests.size(), asked) << "back to the panel";
        EXPECT_EQ(rig.panels.requests.last().fileName, name);
        EXPECT_EQ(rig.sheetsShown, 0);
        QPointer<ui::Alert> gone(alert);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !gone; }, 5000));
    }
    EXPECT_EQ(filetrees::readTree(dir + "/docs"), (filetrees::Tree{{"thesis.txt", "chapter one"}}));
    EXPECT_EQ(filetrees::readTree(dir).at("file.qdx"), "text");
    EXPECT_TRUE(QFileInfo(dir + "/link.qdx").isSymLink());
}

// A save that the drive cannot keep as it is to be, or that meets a folder
// of documents it cannot put back, says so of the package, and what to do:
// save elsewhere; or where the documents now are. The composition, its
// path and the title stay.
TEST(ProjectCommands, ASaveThatCannotBeKeptThereSaysWhatToDo)
{
    const filetrees::Tree documents = {{"thesis.txt", "chapter one"}};
    const QString elsewhere = bundle::fillFormat(bundle::localizedString("saveElsewhere"), {appName});
    const struct {
        const char *what;
        files::RenameFlags flags;
        // The seam, given the package's folder and path.
        std::function<int(const QString &dir, const QString &path, files::Step, const QString &)> atStep;
        QString says; // the alert's text, "%1" the package's folder
    } table[] = {
        {"a drive that makes its folders open to all", files::RenameFlags::None,
         [](const QString &, const QString &path, files::Step step, const QString &at) {
             if (step == files::Step::ModeGiven && files::isStagingName(path, QFileInfo(at).fileName()))
                 ::chmod(QFile::encodeName(at).constData(), 0777);
             return 0;
         },
         "“proj.qdx” cannot be saved there: " + files::modesNotKeptText() + ". " + elsewhere},
        {"a drive whose rename empties a folder", files::RenameFlags::None,
         [](const QString &dir, const QString &path, files::Step step, const QString &) {
             if (step == files::Step::Probe)
                 for (const QString &name : filetrees::others(dir, {}))
                     if (files::isStagingName(path, name))
                         for (const QString &file : filetrees::others(dir + "/" + name, {}))
                             QFile::remove(dir + "/" + name + "/" + file);
             return 0;
         },
         "“proj.qdx” cannot be saved there: " + files::renameLosesContentsText() + ". " + elsewhere},
        {"documents that came while it saved and cannot go back", files::RenameFlags::All,
         [&](const QString &dir, const QString &path, files::Step step, const QString &) {
             if (step == files::Step::Probe) {
                 QFile::rename(path, dir + "/moved.qdx");
                 filetrees::makeTree(path, documents);
             }
             return step == files::Step::PutBack ? EIO : 0;
         },
         bundle::fillFormat(bundle::localizedString("saveNotPackage"), {"%1/proj.qdx", appName}) + " " +
             bundle::fillFormat(bundle::localizedString("saveKeptAside"), {"%1/proj (kept).qdx"})},
    };
    int rows = 0;
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        AppRig rig;
        const QString dir = testenv::scratch() + "/kept" + QString::number(++rows);
        QDir().mkpath(dir);
        // Saved elsewhere: no save has been into this folder yet.
        const QString path = dir + "/proj.qdx";
        ASSERT_TRUE(QFile::rename(writtenPackage(dir + "-first.qdx", "700", 1), path));
        ::chmod(QFile::encodeName(path).constData(), 0700);
        rig.d.document().setProjectpath(path);
        rig.d.mainController().setTitle("Orrery: proj");
        const auto before = filetrees::readTree(path);

        filetrees::ScopedFaults faults;
        faults.f.renameFlags = row.flags;
        faults.f.atStep = [&](files::Step step, const QString &at) { return row.atStep(dir, path, step, at); };
        rig.d.mainWindowView()->widthField1->setText("1234");
        rig.d.menus().fileSave->trigger();
        ui::Alert *alert = rig.alert("projectFailureAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->messageText(), "The project “proj” could not be saved.");
        EXPECT_EQ(alert->informativeText(), row.says.arg(dir));
        alert->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
        ASSERT_TRUE(rig.waitFinished());
        if (files::exists(dir + "/moved.qdx")) {
            EXPECT_EQ(filetrees::readTree(dir + "/moved.qdx"), before);
            EXPECT_EQ(filetrees::readTree(dir + "/proj (kept).qdx"), documents);
        } else {
            EXPECT_EQ(filetrees::readTree(path), before);
        }
        EXPECT_EQ(filetrees::besideOf(path), QStringList());
        EXPECT_EQ(rig.projectpath(), path);
        EXPECT_EQ(rig.titleLabel(), "Orrery: proj");
        EXPECT_EQ(rig.d.mainWindowView()->widthField1->text(), "1234");
    }
}

// Ctrl+S writes the package that the Open read, where the path goes through
// a linked folder: to a link whose target climbs out of the linked folder
// with "..", with a package and with no folder where the path's text would
// lead, and along a path typed with ".." through a linked folder, handed
// over at launch. The package read takes the save, the link stays a link,
// and the package the path's text names stays as it was.
TEST(ProjectCommands, ASaveWritesThePackageThatTheOpenRead)
{
    const struct {
        const char *what;
        const char *open; // in the row's folder, as the next two
        const char *real;
        const char *named; // none: no folder there
        bool atLaunch;
    } table[] = {
        {"a link in a linked folder, a package where its text leads", "home/Documents/current.qdx",
         "data/projects/v3.qdx", "home/projects/v3.qdx", false},
        {"a link in a linked folder, no folder where its text leads", "home/Documents/current.qdx",
         "data/projects/v3.qdx", nullptr, false},
        {"\"..\" through a linked folder, handed over at launch", "home/inner/../v3.qdx", "data/deep/v3.qdx",
         "home/v3.qdx", true},
    };
    int rows = 0;
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString dir = testenv::scratch() + "/where" + QString::number(++rows);
        for (const char *folder : {"/data/docs", "/data/deep/inner", "/home"})
            QDir().mkpath(dir + folder);
        ASSERT_TRUE(QFile::link("../data/docs", dir + "/home/Documents"));
        ASSERT_TRUE(QFile::link("../projects/v3.qdx", dir + "/data/docs/current.qdx"));
        ASSERT_TRUE(QFile::link("../data/deep/inner", dir + "/home/inner"));
        QDir().mkpath(QFileInfo(dir + "/" + row.real).absolutePath());
        if (row.named)
            QDir().mkpath(QFileInfo(dir + "/" + row.named).absolutePath());
        const QString real = writtenPackage(dir + "/" + row.real, "700", 2);
        const QString named = row.named ? writtenPackage(dir + "/" + row.named, "800", 1) : QString();
        const auto namedBefore = row.named ? filetrees::readTree(named) : filetrees::Tree();
        const QString path = dir + "/" + row.open;

        AppRig rig(row.atLaunch ? QStringList{path} : QStringList());
        if (!row.atLaunch) {
            rig.panels.answer(path);
            rig.d.menus().fileOpen->trigger();
        }
        ASSERT_TRUE(rig.waitFinished());
        EXPECT_EQ(rig.d.mainWindowView()->widthField1->text(), "700");
        EXPECT_EQ(rig.projectpath(), path);

        rig.d.mainWindowView()->widthField1->setText("1234");
        rig.d.menus().fileSave->trigger();
        ASSERT_TRUE(rig.waitFinished(2)) << [&] {
            const auto *alert = rig.d.window()->findChild<ui::Alert *>("projectFailureAlert");
            return alert ? "the save failed: " + alert->informativeText().toStdString() : std::string();
        }();
        EXPECT_EQ(sceneSettingsIn(real).value(0), "1234");
        EXPECT_EQ(filetrees::besideOf(real), QStringList());
        EXPECT_TRUE(QFileInfo(dir + "/data/docs/current.qdx").isSymLink());
        if (row.named) {
            EXPECT_EQ(filetrees::readTree(named), namedBefore);
            EXPECT_EQ(filetrees::others(QFileInfo(named).absolutePath(), {QFileInfo(named).fileName()}),
                      row.atLaunch ? QStringList({"Documents", "inner"}) : QStringList());
        } else {
            EXPECT_FALSE(files::exists(dir + "/home/projects"));
        }
    }
}

namespace {

void setModes(const QString &package, mode_t folder, mode_t file)
{
    for (const QString &name : QDir(package).entryList(QDir::Files | QDir::Hidden))
        ::chmod(QFile::encodeName(package + "/" + name).constData(), file);
    ::chmod(QFile::encodeName(package).constData(), folder);
}

} // namespace

// In a folder that others may write, Ctrl+S writes over the package it
// opened or last saved; another folder standing at its place (moved there,
// or where its link now leads) is replaced only once the user agrees, in
// an alert that names the place, Cancel the default. Cancel writes nothing
// and keeps the composition as it was; Replace saves there no more openly
// than the package opened was, and so does a save where nothing is left
// at the place its link leads to, unasked. Each save is the package known from then
// on: the next Ctrl+S asks nothing, and keeps the modes its owner gives it.
TEST(ProjectCommands, SaveAsksBeforeWritingOverAnotherFolderAtThePackagesPlace)
{
    const struct {
        const char *what;
        bool throughLink;
        // Changes what is at the package's path, or where its link leads.
        std::function<void(const QString &dir, const QString &real)> change;
        const char *place; // where the save lands, in the folder
        bool asks;
        mode_t folderMode, fileMode; // of what it saved
    } table[] = {
        {"an empty 0777 folder at the path", false,
         [](const QString &dir, const QString &real) {
             QFile::rename(real, dir + "/away.qdx");
             QDir().mkpath(real);
             ::chmod(QFile::encodeName(real).constData(), 0777);
         },
         "proj.qdx", true, 0700, 0600},
        {"a 0777 folder holding only a 0666 data1.xml", false,
         [](const QString &dir, const QString &real) {
             QFile::rename(real, dir + "/away.qdx");
             filetrees::makeTree(real, {{"data1.xml", "theirs"}});
             setModes(real, 0777, 0666);
         },
         "proj.qdx", true, 0700, 0600},
        {"a link re-pointed at an empty 0777 folder", true,
         [](const QString &dir, const QString &) {
             QDir().mkpath(dir + "/theirs");
             ::chmod(QFile::encodeName(dir + "/theirs").constData(), 0777);
             QFile::remove(dir + "/proj.qdx");
             QFile::link("theirs", dir + "/proj.qdx");
         },
         "theirs", true, 0700, 0600},
        {"a link re-pointed at another package", true,
         [](const QString &dir, const QString &) {
             writtenPackage(dir + "/other.qdx", "800", 2);
             setModes(dir + "/other.qdx", 0755, 0644);
             QFile::remove(dir + "/proj.qdx");
             QFile::link("other.qdx", dir + "/proj.qdx");
         },
         "other.qdx", true, 0700, 0600},
        {"the package replaced by a whole copy of itself", false,
         [](const QString &dir, const QString &real) {
             ASSERT_TRUE(files::copyItem(real, dir + "/copy.qdx"));
             QFile::rename(real, dir + "/away.qdx");
             QFile::rename(dir + "/copy.qdx", real);
         },
         "proj.qdx", true, 0700, 0600},
        {"a link whose package was removed", true,
         [](const QString &, const QString &real) { ASSERT_TRUE(files::removeItem(real)); }, "real.qdx", false, 0700,
         0600},
        {"the same package, its owner's modes changed", false,
         [](const QString &, const QString &real) { setModes(real, 0750, 0640); }, "proj.qdx", false, 0750, 0640},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        AppRig rig;
        const QString dir = testenv::newFolder("shared");
        ::chmod(QFile::encodeName(dir).constData(), 0777);
        const QString real = dir + (row.throughLink ? "/real.qdx" : "/proj.qdx");
        writtenPackage(real, "700", 1);
        setModes(real, 0700, 0600);
        const QString path = dir + "/proj.qdx";
        if (row.throughLink) {
            ASSERT_TRUE(QFile::link("real.qdx", path));
        }
        rig.panels.answer(path);
        rig.d.menus().fileOpen->trigger();
        ASSERT_TRUE(rig.waitFinished());
        row.change(dir, real);
        const QString place = dir + "/" + row.place;
        const auto before = filetrees::readTree(place);
        const filemodes::Mode modeBefore = filemodes::modeOf(place);
        const auto away = filetrees::readTree(dir + "/away.qdx");
        const auto realBefore = filetrees::readTree(real);

        rig.d.mainWindowView()->widthField1->setText("1234");
        rig.d.menus().fileSave->trigger();
        if (row.asks) {
            ui::Alert *ask = rig.alert("replacedSinceAlert");
            ASSERT_NE(ask, nullptr);
            EXPECT_EQ(ask->messageText(), bundle::fillFormat(bundle::localizedString("saveReplacedMsg"), {"proj.qdx"}));
            EXPECT_EQ(ask->informativeText(),
                      bundle::fillFormat(bundle::localizedString("saveReplacedInformative"), {place, appName}));
            // Return answers Cancel.
            QPointer<ui::Alert> gone(ask);
            QTest::keyClick(ask, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !gone; }, 5000));
            EXPECT_FALSE(rig.d.progressSheet().isShowing()) << "no save began";
            EXPECT_EQ(rig.sheetsShown, 1);
            EXPECT_EQ(filetrees::readTree(place), before);
            EXPECT_EQ(filemodes::modeOf(place), modeBefore);
            EXPECT_EQ(rig.projectpath(), path);
            EXPECT_EQ(rig.titleLabel(), "Orrery: proj");
            EXPECT_EQ(rig.d.mainWindowView()->widthField1->text(), "1234");

            rig.d.menus().fileSave->trigger();
            ask = rig.alert("replacedSinceAlert");
            ASSERT_NE(ask, nullptr);
            ask->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
        }
        ASSERT_TRUE(rig.waitFinished(2));
        EXPECT_EQ(rig.d.window()->findChild<ui::Alert *>("projectFailureAlert"), nullptr);
        const auto savedModes = [&](const char *width) {
            EXPECT_EQ(QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList({"data1.xml", "data2.xml", "data3.xml"}));
            EXPECT_EQ(sceneSettingsIn(place).value(0), width);
            EXPECT_EQ(filemodes::modeOf(place), filemodes::Mode{row.folderMode});
            for (const char *name : {"/data1.xml", "/data2.xml", "/data3.xml"})
                EXPECT_EQ(filemodes::modeOf(place + name), filemodes::Mode{row.fileMode}) << name;
        };
        savedModes("1234");
        EXPECT_EQ(filetrees::readTree(dir + "/away.qdx"), away);
        if (real != place) {
            EXPECT_EQ(filetrees::readTree(real), realBefore);
        }
        EXPECT_EQ(rig.projectpath(), path);
        EXPECT_EQ(rig.titleLabel(), "Orrery: proj");

        // What was saved is the package known now.
        rig.d.mainWindowView()->widthField1->setText("1235");
        rig.d.menus().fileSave->trigger();
        ASSERT_TRUE(rig.waitFinished(3));
        EXPECT_EQ(rig.d.window()->findChild<ui::Alert *>("replacedSinceAlert"), nullptr);
        savedModes("1235");

        // And a folder put in its place is asked about again.
        ASSERT_TRUE(QFile::rename(place, place + ".saved"));
        QDir().mkpath(place);
        rig.d.menus().fileSave->trigger();
        ui::Alert *ask = rig.alert("replacedSinceAlert");
        ASSERT_NE(ask, nullptr);
        ask->buttonForReturn(ui::kAlertSecondButtonReturn)->click();
        EXPECT_EQ(filetrees::others(place, {}), QStringList());
    }
}

// A folder there that cannot be read (another user's private package) is
// no package to be refused as such: Ctrl+S and Save As say that it cannot
// be read, why in the system's words, and where (a link followed); it
// stays as it is.
TEST(ProjectCommands, AFolderThatCannotBeReadIsSaidToBeSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    AppRig rig;
    const QString dir = rig.documents();
    const QString theirs = dir + "/theirs.qdx";
    const filetrees::Tree tree = {{"data1.xml", "theirs"}};
    ASSERT_TRUE(filetrees::makeTree(theirs, tree));
    for (const QString &item : {theirs + "/data1.xml", theirs})
        ASSERT_EQ(::chown(QFile::encodeName(item).constData(), 4343, 4343), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link("theirs.qdx", dir + "/link.qdx"));
    const QString why = files::errnoText(EACCES);
    const struct {
        const char *what;
        const char *name;
        bool saveAs;
    } table[] = {{"Ctrl+S", "theirs.qdx", false},
                 {"Ctrl+S through a link", "link.qdx", false},
                 {"Save As", "theirs.qdx", true},
                 {"Save As through a link", "link.qdx", true}};
    int failed = 0;
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString path = dir + "/" + row.name;
        const filesystems::OwnerRightsOnly ownerRights;
        if (!ownerRights.binding())
            GTEST_SKIP() << "root's rights cannot be lowered here";
        if (row.saveAs) {
            rig.panels.answer(path);
            rig.d.menus().fileSaveAs->trigger();
            ui::Alert *alert = rig.alert("notPackageAlert");
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->messageText(),
                      bundle::fillFormat(bundle::localizedString("replaceUnreadableMsg"), {row.name}));
            EXPECT_EQ(alert->informativeText(),
                      bundle::fillFormat(bundle::localizedString("replaceUnreadableInformative"), {theirs, why}));
            const qsizetype panels = rig.panels.requests.size();
            rig.panels.cancel();
            alert->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
            EXPECT_EQ(rig.panels.requests.size(), panels + 1) << "back to the panel";
        } else {
            rig.d.document().setProjectpath(path);
            rig.d.menus().fileSave->trigger();
            ui::Alert *alert = rig.alert("projectFailureAlert");
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->informativeText(),
                      bundle::fillFormat(bundle::localizedString("saveUnreadable"), {theirs, why}));
            alert->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
            ASSERT_TRUE(rig.waitFinished(++failed));
            EXPECT_EQ(rig.projectpath(), path);
        }
        EXPECT_EQ(rig.sheetsShown, failed);
    }
    EXPECT_EQ(filetrees::readTree(theirs), tree);
    EXPECT_EQ(filetrees::besideOf(theirs), QStringList());
}
