/*
 * Follows a launch from the settings files through the first show of the window to the events that
 * come after it. The tests drive WatchedDelegate, whose run() brackets start() with a flag, so
 * that each recorded handler or opened path can be told apart as during or after the launch. Tests
 * about stored state start two delegates in turn and look at what the second one takes over from
 * the first. What reaches the delegate through the event loop is waited for before it is counted.
 */
#include "Settings_fixture.h"
#include "app/AppDelegate.h"
#include "core/settings/SettingsStore.h"
#include "planets/PlanetEditor.h"
#include "platform/bundle/Bundle.h"
#include "scene/screenView.h"
#include "shell/IntroductionWindow.h"
#include "shell/Menus.h"
#include "shell/PreferencesView.h"
#include "shell/mainView.h"
#include "shell/mainWindow.h"
#include "shell/mainWindowController.h"
#include "support/Eventually.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using app::AppDelegate;

namespace {

// Records what the launch does and when, through the operations it calls.
class WatchedDelegate : public AppDelegate {
public:
    // The two flags are sampled at the moment of the call, since both would read true by the time
    // a test looks at them.
    struct Opened {
        QString path;
        bool launchEnded;
        bool windowVisible;
    };
    QList<Opened> opened;
    QStringList handlersRun; // window handlers, with the phase they ran in
    // True only while start() runs; both the "@launch" suffix and launchEnded are derived from it.
    bool inStart = false;
    int terminations = 0;

    void terminate() override { ++terminations; }

    void openProject2(const QString &path) override
    {
        // The call is recorded and not passed to the base class, so a test can hand over paths
        // without having project files behind them.
        opened.append({path, !inStart, window() && window()->isVisible()});
    }
    // A move during start() is stored as "windowDidMove@launch". Since count() compares whole
    // strings, count("windowDidMove") finds only the runs after the launch.
    void note(const char *name) { handlersRun << QString::fromLatin1(name) + (inStart ? "@launch" : ""); }
    // This handler and windowDidBecomeKey are only noted. The others go on to the base class after
    // the note, so the work it does for them still takes place.
    void windowDidMove() override { note("windowDidMove"); }
    void windowWillResize() override
    {
        note("windowWillResize");
        AppDelegate::windowWillResize();
    }
    void windowDidEndLiveResize() override
    {
        note("windowDidEndLiveResize");
        AppDelegate::windowDidEndLiveResize();
    }
    void windowDidReize() override
    {
        note("windowDidReize");
        AppDelegate::windowDidReize();
    }
    void windowWillClose() override
    {
        note("windowWillClose");
        AppDelegate::windowWillClose();
    }
    void windowDidBecomeKey() override { note("windowDidBecomeKey"); }
    void windowWillEnterFullscreen() override
    {
        note("windowWillEnterFullscreen");
        AppDelegate::windowWillEnterFullscreen();
    }
    void windowDidEnterFullscreen() override
    {
        note("windowDidEnterFullscreen");
        AppDelegate::windowDidEnterFullscreen();
    }
    void windowDidExitFullscreen() override
    {
        note("windowDidExitFullscreen");
        AppDelegate::windowDidExitFullscreen();
    }

    // What the window looked like, and what was read, when it was first shown.
    struct AtShow {
        bool seen = false;
        QRect geometry;
        qsizetype windows = 0, preferences = 0, checkboxes = 0;
        bool observed = false; // a window handler had been connected
    } atShow;

    // An event filter sees the Show event before the window handles it, so the geometry and row
    // counts are those in force just before the window appears. Only the first show is sampled,
    // because seen blocks later ones. The event then goes to the base class, whose answer decides
    // whether it is filtered out.
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (obj == window() && e->type() == QEvent::Show && !atShow.seen) {
            atShow.seen = true;
            atShow.geometry = window()->geometry();
            atShow.windows = settings().windowArray.size();
            atShow.preferences = settings().preferenceArray.size();
            atShow.checkboxes = settings().checkboxArray.size();
        }
        return AppDelegate::eventFilter(obj, e);
    }

    void run(const QStringList &paths = {})
    {
        // The filter has to be in place before start(), which shows the window; installed later,
        // it would miss the first Show event and atShow.seen would stay false.
        window()->installEventFilter(this);
        inStart = true;
        start(paths);
        inStart = false;
    }
};

} // namespace

TEST(Launch, FirstStartMakesTheFolderAndShowsTheWindowAndTheTour)
{
    // Without this check, finding the folder after the launch would not prove that the launch made
    // it.
    ASSERT_FALSE(QDir(testenv::appFolder()).exists());
    WatchedDelegate d;
    d.run();
    EXPECT_EQ(d.appName, bundle::infoValue("CFBundleExecutable"));
    EXPECT_EQ(d.readAppname(), "Orrery");
    EXPECT_TRUE(QDir(testenv::appFolder()).exists());
    ASSERT_TRUE(d.window());
    EXPECT_TRUE(d.window()->isVisible());
    EXPECT_TRUE(d.introductionWindow()->isVisible());
    EXPECT_TRUE(d.introductionWindowOpen);
}

TEST(Launch, SettingsAreCreatedAndReadBeforeTheWindowShows)
{
    WatchedDelegate d;
    d.run();
    for (int file = 0; file < 3; ++file)
        EXPECT_TRUE(QFile::exists(QStringLiteral("%1/Data%2.data").arg(testenv::appFolder()).arg(file)));
    ASSERT_TRUE(d.atShow.seen);
    EXPECT_EQ(d.atShow.windows, core::SettingsStore::kWindowRows);
    EXPECT_EQ(d.atShow.preferences, core::SettingsStore::kPreferenceRows);
    EXPECT_EQ(d.atShow.checkboxes, core::SettingsStore::kGeneralRows);
    // Equal frames mean that the window was placed before it was shown and did not jump
    // afterwards.
    EXPECT_EQ(d.atShow.geometry, d.window()->geometry());
}

TEST(Launch, TheStoredFrameIsAppliedBeforeTheWindowShowsAndSavedOnClose)
{
    QRect placed;
    {
        // The inner block destroys the first delegate before the second is made, so the second has
        // to get the frame from what was stored.
        WatchedDelegate first;
        first.run();
        first.window()->setGeometry(130, 170, 900, 640);
        first.window()->close(); // saves the frame
        placed = first.window()->geometry();
    }
    const auto rows =
        settingsdb::query(testenv::appFolder() + "/Data0.data", "SELECT value FROM Windows WHERE field = 'Width0'");
    // One row must match, and its value is compared as text: the width of 900 given to setGeometry
    // is stored as "900". This checks the saving by itself, before the second launch tests the
    // reading.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0], "900");

    WatchedDelegate second;
    second.run();
    ASSERT_TRUE(second.atShow.seen);
    EXPECT_EQ(second.atShow.geometry.size(), placed.size());
    EXPECT_EQ(second.atShow.geometry.topLeft(), placed.topLeft());
}

TEST(Launch, HidingTheIntroductionKeepsTheTourClosed)
{
    {
        WatchedDelegate first;
        first.run();
        // The tour's own box stores the option at once.
        first.introductionWindow()->noshowButton7->click();
        // The tour's button and this box in the preference sheet stand for the same option, so a
        // click on one must show in the other.
        EXPECT_TRUE(first.accessoryView1p()->generalCheckbox(2)->isChecked());
        first.window()->close();
    }
    WatchedDelegate d;
    d.run();
    EXPECT_TRUE(d.window()->isVisible());
    EXPECT_FALSE(d.introductionWindow()->isVisible());
    EXPECT_FALSE(d.introductionWindowOpen);
    // With the tour never shown, closing the main window must still end the program once, and must
    // not bring the tour up.
    d.window()->close();
    EXPECT_EQ(d.terminations, 1);
    EXPECT_FALSE(d.introductionWindow()->isVisible());
}

TEST(Launch, InitialStateWhenTheLaunchHasEnded)
{
    WatchedDelegate d;
    d.run();
    EXPECT_TRUE(d.canEnterFull);
    EXPECT_EQ(d.screenview()->currentColor(), 0); // currentBackground
    EXPECT_EQ(d.introductionWindow()->currentPage(), 1);
    EXPECT_EQ(d.planetEditor().popovers().lightColor(), image::RGBColor::white());
    EXPECT_TRUE(d.menuArray().isEmpty());

    const shell::Menus &m = d.menus();
    EXPECT_TRUE(m.sceneColorTransparent->isChecked());
    // Transparent is the one background item that starts checked; the other three colours and the
    // hidden axes start off.
    for (QAction *a : {m.sceneColorWhite, m.sceneColorBlack, m.sceneColorDNB, m.sceneHideaxes})
        EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
    // Texts are set, formats filled with the program's name.
    EXPECT_EQ(m.fileMenu->title(), bundle::localizedString("makeMenuFile"));
    EXPECT_EQ(m.appQuit->text(), bundle::fillFormat(bundle::localizedString("makeMenuAppQuit"), {"Orrery"}));
    // The main window stands in the Window menu under the program's name.
    EXPECT_EQ(m.windowMenu->actions().last()->text(), "Orrery");

    // The tour: page 1's text, and an orange disc with "1" as its badge.
    auto *tour = d.introductionWindow();
    EXPECT_EQ(tour->introductionLabel7->text(),
              bundle::fillFormat(bundle::localizedString("introductionDescript1"), {"Orrery"}));
    EXPECT_TRUE(tour->introductionLabel7->text().contains("Orrery"));
    EXPECT_EQ(tour->noshowButton7->text(), bundle::localizedString("controlIntroductionDont"));
    const QImage badge = tour->countView7->pixmap().toImage();
    ASSERT_EQ(badge.size(), QSize(32, 32));
    EXPECT_EQ(badge.pixelColor(0, 0).alpha(), 0); // rounded off
    // This point is at mid-height and 12 pixels left of the centre, so it is inside a disc of
    // radius 16 but outside the columns searched for the digit below. It should show the plain
    // fill.
    EXPECT_EQ(badge.pixelColor(4, 16).rgb(), QColor(255, 128, 0).rgb());
    bool white = false;
    // One bright pixel in the middle of the badge is enough, which keeps the test independent of
    // the font. The orange fill cannot pass for the digit: its lightness is (255 + 0) / 2, about
    // 127, far below 240.
    for (int x = 10; x < 22 && !white; ++x)
        for (int y = 6; y < 26 && !white; ++y)
            white = badge.pixelColor(x, y).lightness() > 240;
    EXPECT_TRUE(white) << "no digit drawn on the badge";

    // The preference sheet's texts and its first tab.
    shell::PreferencesView *prefs = d.accessoryView1p();
    EXPECT_EQ(prefs->tabView1p()->currentIndex(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(prefs->tabView1p()->tabText(i),
                  bundle::localizedString(QStringLiteral("controlPreferencesTabName%1").arg(i)));
    EXPECT_EQ(prefs->generalCheckbox(12)->text(), bundle::localizedString("controlPreferencesGeneral12"));
    EXPECT_EQ(prefs->defaultButton2p()->text(), bundle::localizedString("controlPreferencesExportfolderDefault"));
}

TEST(Launch, NoWindowHandlerRunsDuringTheLaunch)
{
    // The observations come after the placement and the showing of the
    // window, so neither runs a handler.
    WatchedDelegate d;
    d.run();
    // Only names noted while inStart was set carry the suffix, so handlers that run after start()
    // returns do not fail this test.
    for (const QString &h : d.handlersRun)
        EXPECT_FALSE(h.endsWith("@launch")) << h.toStdString();
}

TEST(Launch, TheFirstHandedOverPathReachesTheReaderAfterTheLaunch)
{
    // Given on a command line: relative to the present folder.
    const QStringList paths = {"one.qdx", testenv::scratch() + "/two.qdx", testenv::scratch() + "/three.qdx"};
    WatchedDelegate d;
    d.run(paths);
    // The path may only be opened once the event loop runs again, so nothing may be recorded when
    // start() has just returned.
    EXPECT_TRUE(d.opened.isEmpty()) << "opened during the launch call";
    ASSERT_EVENTUALLY_EQ(d.opened.size(), 1);
    // The wait above ends as soon as one path has arrived; these 20 ms give a second one the time
    // to show up and fail the next check.
    QTest::qWait(20);
    ASSERT_EQ(d.opened.size(), 1) << "only the first path is opened";
    EXPECT_EQ(d.opened[0].path, QDir::current().absoluteFilePath("one.qdx"));
    EXPECT_TRUE(d.opened[0].launchEnded);
    EXPECT_TRUE(d.opened[0].windowVisible);
    // No snapshot is taken for a hand-over.
    EXPECT_TRUE(d.menuArray().isEmpty());
    EXPECT_TRUE(d.menus().fileNew->isEnabled());
}

TEST(Launch, NoPathsOpenNothing)
{
    WatchedDelegate d;
    d.run({});
    // Opening is deferred to the event loop, so an empty list right after run() would prove
    // nothing without this wait.
    QTest::qWait(20);
    EXPECT_TRUE(d.opened.isEmpty());
    d.applicationOpenFiles({});
    EXPECT_TRUE(d.opened.isEmpty());
}

TEST(Launch, ClosingTheMainWindowClosesTheTourAndEndsTheProgram)
{
    WatchedDelegate d;
    d.run();
    ASSERT_TRUE(d.introductionWindow()->isVisible());
    EXPECT_TRUE(d.applicationShouldTerminateAfterLastWindowClosed());
    d.window()->close();
    EXPECT_EQ(d.terminations, 1);
    EXPECT_FALSE(d.introductionWindow()->isVisible());
    EXPECT_FALSE(d.introductionWindowOpen);
    // Closing the tour along with the main window must not run the main window's closing handler a
    // second time.
    EXPECT_EQ(d.handlersRun.count("windowWillClose"), 1);
}

TEST(Launch, QuitAndCloseItemsEndTheProgramThroughTheWindow)
{
    for (const char *item : {"appQuit", "fileClose"}) {
        WatchedDelegate d;
        d.run();
        // The tour is on screen as well, and Close goes to the active window, so the main window
        // is made active first.
        d.window()->activateWindow();
        d.menus().actionNamed(item)->trigger();
        EXPECT_EQ(d.terminations, 1) << item;
        EXPECT_FALSE(d.window()->isVisible()) << item;
        EXPECT_EQ(d.handlersRun.count("windowWillClose"), 1) << item;
    }
}

TEST(Launch, TheFullScreenItemRunsEachFullScreenHandlerOnce)
{
    WatchedDelegate d;
    d.run();
    QAction *item = d.menus().windowFullscreen;
    item->trigger();
    // The change of state may arrive after trigger() returns, so it is waited for; the handler
    // announcing it must have run by then.
    ASSERT_EVENTUALLY_EQ(d.handlersRun.count("windowDidEnterFullscreen"), 1);
    EXPECT_EQ(d.handlersRun.count("windowWillEnterFullscreen"), 1);
    item->trigger();
    ASSERT_EVENTUALLY_EQ(d.handlersRun.count("windowDidExitFullscreen"), 1);
    // The same item leads out of full screen, and leaving must not run the entering handler again.
    EXPECT_EQ(d.handlersRun.count("windowWillEnterFullscreen"), 1);
}

TEST(Launch, TheTitleBarAndTheSizeFieldsAsTheLaunchLeavesThem)
{
    WatchedDelegate d;
    d.run();
    const int W = d.window()->width();
    shell::mainWindowController &c = d.mainController();
    ASSERT_TRUE(c.titleLabel0 && c.closeButton0 && c.minButton0 && c.maxButton0 && c.fullButton0);
    // The label spans the window, 25 high, its bottom edge 28 below the top.
    EXPECT_EQ(c.titleLabel0->geometry(), QRect(0, 28 - 25, W, 25));
    EXPECT_EQ(c.titleLabel0->text(), "Orrery");
    // The full-screen button 20 in from the right and 20 below the top, shown.
    EXPECT_EQ(c.fullButton0->geometry(), QRect(W - 20, 20 - 14, 14, 14));
    EXPECT_TRUE(c.fullButton0->isVisible());
    // Since y grows downwards, a bottom edge at 20 and a height of 16 put the button's top at 4.
    EXPECT_EQ(c.closeButton0->geometry(), QRect(8, 20 - 16, 14, 16));
    // The size fields show the document area less its rim, in whole numbers.
    shell::mainWindow *w = d.mainWindowView();
    EXPECT_EQ(w->widthField1->text(), QString::number(w->topView1->width() - 2));
    EXPECT_EQ(w->heightField1->text(), QString::number(w->topView1->height() - 2));
    // Built once: a second build adds nothing.
    const qsizetype children = w->mainview->children().size();
    // The new title shows that a second call leaves the label's text alone, besides adding no
    // child widgets.
    c.buildTitleBar("again");
    EXPECT_EQ(w->mainview->children().size(), children);
    EXPECT_EQ(c.titleLabel0->text(), "Orrery");
}

TEST(Launch, EachWindowEventRunsItsHandlerOnce)
{
    WatchedDelegate d;
    d.run();
    QWidget *w = d.window();
    // Events still pending from the launch are delivered first and then cleared from the list, so
    // that the counts below start from zero.
    QTest::qWait(50);
    d.handlersRun.clear();
    w->move(w->pos() + QPoint(30, 20));
    ASSERT_EVENTUALLY_EQ(d.handlersRun.count("windowDidMove"), 1);
    w->resize(w->size() + QSize(40, 30));
    ASSERT_EVENTUALLY_EQ(d.handlersRun.count("windowDidReize"), 1);
    // A repeated handler could come late, after the waits above have been satisfied. The counts
    // are read again after a pause, which also shows that the resize was not reported as another
    // move.
    QTest::qWait(50);
    EXPECT_EQ(d.handlersRun.count("windowDidMove"), 1);
    EXPECT_EQ(d.handlersRun.count("windowDidReize"), 1);
    // The resize reached the size fields through the main window's handler.
    EXPECT_EQ(d.mainWindowView()->widthField1->text(), QString::number(d.mainWindowView()->topView1->width() - 2));
}

// A start with a stored frame larger than the first one draws the resize
// indicator at the window's real corner, and nowhere else: the picture is
// the one a fresh resize to the same size draws.
TEST(Launch, TheResizeIndicatorStandsAtTheCornerOfAStoredFrame)
{
    {
        WatchedDelegate first;
        first.run();
        first.window()->setGeometry(100, 80, 1400, 1040);
        first.window()->close();
    }
    WatchedDelegate second;
    second.run();
    second.introductionWindow()->close();
    QWidget *w = second.window();
    // The pictures are compared pixel by pixel, so the test stops here if the stored size was not
    // applied in full.
    ASSERT_EQ(w->size(), QSize(1400, 1040));
    QApplication::processEvents();
    const QImage started = w->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Asking for the size the window already has would cause no resize event. Going one pixel
    // narrower and back causes real ones and ends at the same 1400 by 1040.
    w->resize(w->width() - 1, w->height());
    w->resize(1400, 1040);
    QApplication::processEvents();
    const QImage resized = w->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The corners of the first window and of this one.
    const QSize firstSize(1000 + 2 + 40, 600 + 2 + 262);
    // The first size works out as 1042 by 864, so the squares compared cover x 1028 to 1041, y 850
    // to 863, and x 1386 to 1399, y 1026 to 1039. An indicator left at the old corner would show
    // in the first square, a missing one in the second.
    for (const QPoint corner : {QPoint(firstSize.width(), firstSize.height()), QPoint(1400, 1040)}) {
        SCOPED_TRACE(corner.x());
        int differing = 0;
        for (int y = corner.y() - 14; y < corner.y(); ++y)
            for (int x = corner.x() - 14; x < corner.x(); ++x) {
                const QColor a = started.pixelColor(x, y), b = resized.pixelColor(x, y);
                // A pixel counts as different when one of its channels is off by more than 8; two
                // such pixels out of the 196 in a square are tolerated.
                if (std::abs(a.red() - b.red()) > 8 || std::abs(a.green() - b.green()) > 8 ||
                    std::abs(a.blue() - b.blue()) > 8)
                    ++differing;
            }
        EXPECT_LE(differing, 2);
    }
    // And the indicator's strokes are there: grey over the black corner.
    int grey = 0;
    // Two pictures that both lack the indicator would also match, so the strokes are looked for in
    // the picture taken after the start. At least 10 of the 196 pixels must be brighter than 40.
    for (int y = 1040 - 14; y < 1040; ++y)
        for (int x = 1400 - 14; x < 1400; ++x)
            if (qGray(started.pixel(x, y)) > 40)
                ++grey;
    EXPECT_GE(grey, 10);
}
