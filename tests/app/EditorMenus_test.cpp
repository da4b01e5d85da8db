// The editor's commands reached through the real menu bar: the menu status
// snapshot is taken before each sheet or alert and given back after it.
#include "app/AppDelegate.h"
#include "planets/PlanetEditor.h"
#include "scene/sceneView.h"
#include "shell/MenuStatus.h"
#include "shell/Menus.h"
#include "shell/PreferencesView.h"
#include "tableView1/PlanetTableView.h"

#include "platform/ui/Alert.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Sheet.h"
#include "project/ExportCommand.h"
#include "shell/mainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList enabledStates(app::AppDelegate &d)
{
    shell::MenuStatus probe(d.menus());
    QStringList out;
    for (const auto &item : probe.slotItems())
        out << (item && item->isEnabled() ? "1" : "0");
    return out;
}

ui::Alert *openAlert(QWidget *window)
{
    return qobject_cast<ui::Alert *>(ui::attachedSheet(window));
}

TEST(EditorMenus, SnapshotAroundTheCreationSheetAndTheNewAlert)
{
    app::AppDelegate d;
    d.start({});
    planets::PlanetEditor &editor = d.planetEditor();
    d.menus().fileSave->setEnabled(false); // one item off, so the restore has something to keep
    const QStringList before = enabledStates(d);
    ASSERT_EQ(before.size(), shell::MenuStatus::slotCount);

    // Create, then Cancel.
    d.menus().planetCreate->trigger();
    ASSERT_TRUE(editor.planetAddSheet() && editor.planetAddSheet()->isVisible());
    EXPECT_EQ(d.menuArray(), before);
    EXPECT_FALSE(d.menus().planetCreate->isEnabled());
    EXPECT_FALSE(d.menus().fileNew->isEnabled());
    QTest::mouseClick(editor.cancelButton3(), Qt::LeftButton);
    EXPECT_EQ(enabledStates(d), before);

    // Create with a typed name: the field reports through the application object.
    d.menus().planetCreate->trigger();
    QTest::keyClicks(editor.nameField3(), "Ceres");
    ASSERT_TRUE(editor.createButton3()->isEnabled());
    QTest::keyClick(editor.nameField3(), Qt::Key_Return);
    ASSERT_EQ(editor.planetArray().size(), 1);
    // After the restore, Export follows the list: the new planet is shown.
    QStringList withPlanet = before;
    withPlanet[8] = withPlanet[16] = QStringLiteral("1"); // the Export item's two slots
    EXPECT_EQ(enabledStates(d), withPlanet);
    EXPECT_TRUE(d.menus().fileExport->isEnabled());

    // New asks first; its second button changes nothing but the restore.
    d.menus().fileNew->trigger();
    ui::Alert *box = openAlert(d.window());
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(d.menus().fileNew->isEnabled());
    QTest::mouseClick(box->buttonForReturn(1001), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(editor.planetArray().size(), 1);
    EXPECT_TRUE(d.menus().fileNew->isEnabled());
    EXPECT_TRUE(d.menuArray().isEmpty()); // the snapshot is used up

    // Confirmed, it empties the system and gives the snapshot back.
    d.menus().fileNew->trigger();
    box = openAlert(d.window());
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->buttonForReturn(1000), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(editor.planetArray().isEmpty());
    EXPECT_TRUE(d.menus().fileNew->isEnabled());
    EXPECT_TRUE(d.menuArray().isEmpty());
    EXPECT_FALSE(d.menus().fileExport->isEnabled());
}

TEST(EditorMenus, DeleteWithNoRowSelectedTakesNoSnapshot)
{
    app::AppDelegate d;
    d.start({});
    d.menus().planetDelete->setEnabled(true);
    d.menus().planetDelete->trigger();
    EXPECT_EQ(openAlert(d.window()), nullptr);
    EXPECT_TRUE(d.menuArray().isEmpty());
    EXPECT_TRUE(d.menus().fileNew->isEnabled());
}

} // namespace

namespace {

TEST(EditorMenus, NewFollowsThePreferenceSheetsLiveBox)
{
    app::AppDelegate d;
    d.start({});
    d.planetEditor().popovers().xField4()->setText("9");
    d.accessoryView1p()->generalCheckbox(5)->setChecked(true);
    d.menus().fileNew->trigger();
    EXPECT_EQ(openAlert(d.window()), nullptr);
    EXPECT_TRUE(d.menuArray().isEmpty()); // no snapshot taken
    EXPECT_EQ(d.planetEditor().popovers().xField4()->text(), "0.000000");
}

} // namespace

namespace {

TEST(EditorMenus, DeleteAsksFirstThenRemovesTheSelectedRowsPlanet)
{
    app::AppDelegate d;
    d.start({});
    planets::PlanetEditor &editor = d.planetEditor();
    for (const char *name : {"Io", "Europa"}) {
        d.menus().planetCreate->trigger();
        QTest::keyClicks(editor.nameField3(), name);
        QTest::keyClick(editor.nameField3(), Qt::Key_Return);
    }
    ASSERT_EQ(editor.planetArray().size(), 2);
    d.tableView1()->selectRowIndexes(0);
    ASSERT_EQ(d.tableView1()->selectedRow(), 0);
    const QStringList before = enabledStates(d);

    // Cancelled: nothing but the restore.
    d.menus().planetDelete->trigger();
    ui::Alert *box = openAlert(d.window());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->messageText().contains("Io"));
    EXPECT_FALSE(d.menus().planetDelete->isEnabled());
    QTest::mouseClick(box->buttonForReturn(1001), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(editor.planetArray().size(), 2);
    EXPECT_EQ(enabledStates(d), before);

    // Confirmed: the selected row's planet goes, and its sphere with it.
    const QString id = editor.planetArray().first().tsecs();
    d.menus().planetDelete->trigger();
    box = openAlert(d.window());
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->buttonForReturn(1000), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(editor.planetArray().size(), 1);
    EXPECT_EQ(editor.planetArray().first().name(), "Europa");
    EXPECT_TRUE(d.sceneview()->scene().rootNode()->childrenNamed("planet" + id).empty());
    EXPECT_TRUE(d.menuArray().isEmpty());
    EXPECT_TRUE(d.menus().fileNew->isEnabled());
}

} // namespace

namespace {

// Between the format sheet and the save panel that follows it, the main
// window takes clicks while the export holds the menu snapshot. A command
// started there is refused: the export's snapshot stays the one waiting,
// and when the panel is cancelled every item comes back as it was.
TEST(EditorMenus, ACommandStartedWhileTheExportWaitsForItsPanelIsRefused)
{
    const struct {
        const char *what;
        QPushButton *shell::mainWindow::*button;
    } takers[] = {
        {"New Planet", &shell::mainWindow::createPlanetButton1},
        {"Delete, which asks first", &shell::mainWindow::deletePlanetButton1},
        {"Export", &shell::mainWindow::exportButton1},
    };
    for (const auto &taker : takers) {
        SCOPED_TRACE(taker.what);
        ui::ScriptedFileDialogs panels;
        app::AppDelegate d;
        d.start({});
        planets::PlanetEditor &editor = d.planetEditor();
        d.menus().planetCreate->trigger();
        QTest::keyClicks(editor.nameField3(), "Mars");
        QTest::keyClick(editor.nameField3(), Qt::Key_Return);
        d.tableView1()->selectRowIndexes(0);
        const QStringList before = enabledStates(d);
        ASSERT_EQ(before[8], "1"); // Export

        panels.cancel();
        d.menus().fileExport->trigger();
        ui::Alert *formats = d.exportCommand().formatSheet();
        ASSERT_NE(formats, nullptr);
        formats->buttonForReturn(ui::kAlertFirstButtonReturn)->click();
        ASSERT_TRUE(panels.requests.isEmpty()) << "the panel came at once: no gap to test";

        (d.mainWindowView()->*taker.button)->click();
        EXPECT_EQ(ui::attachedSheet(d.window()), nullptr) << "a second command started";
        EXPECT_FALSE(editor.planetAddSheet() && editor.planetAddSheet()->isVisible());
        EXPECT_EQ(d.menuArray(), before) << "the waiting snapshot was replaced";

        QDeadlineTimer deadline(5000);
        while (panels.requests.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(panels.requests.isEmpty()) << "the save panel never came";
        EXPECT_EQ(enabledStates(d), before);
        EXPECT_TRUE(d.menuArray().isEmpty());
        EXPECT_EQ(editor.planetArray().size(), 1);
    }
}

} // namespace
