/*
 * Checks how window frames are turned into rows of the Windows table in file 0 and back into
 * window positions. The fixture starts a store and a 400 x 300 window on an 800 x 800 screen;
 * tests then store a frame or move a window, call the frame store, and compare the Qt geometry
 * with rows read straight from the file. Stored Top counts upward from the screen's bottom to the
 * window's lower edge, while Qt's y counts downward, so y = 800 - Top - Height.
 */
#include "Settings_fixture.h"

#include "core/settings/WindowFrameStore.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <limits>

using core::WindowFrameStore;
using settingsdb::query;
using settingsdb::readAll;
using settingsdb::writeAll;

namespace {

// The owner deletes the window as its parent. Without a frame, the geometry set here is also the
// outer frame, so no decoration margins enter the expected numbers.
QWidget *makeWindow(QWidget *owner, QRect geometry)
{
    auto *w = new QWidget(owner, Qt::Window | Qt::FramelessWindowHint);
    w->setGeometry(geometry);
    return w;
}

} // namespace

class WindowFrameFixture : public SettingsFixture {
protected:
    void SetUp() override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        // The offscreen platform's one screen; the expected frames below rely on it.
        ASSERT_EQ(screen->availableGeometry(), QRect(0, 0, 800, 800));
        startUp();
        window = makeWindow(&owner, QRect(10, 10, 400, 300));
        frames = std::make_unique<WindowFrameStore>(*store, window);
    }

    // Gives width, height, left and top in that order; set is the digit that ends the field name,
    // as in Width1. A missing row yields an empty string, which shows up as a mismatch in the
    // comparison.
    QStringList windowRows(int set)
    {
        QStringList values;
        for (const char *name : {"Width", "Height", "Left", "Top"})
            values << query(path(0), QStringLiteral("SELECT value FROM Windows WHERE field='%1%2'")
                                         .arg(QLatin1String(name))
                                         .arg(set))
                          .value(0)
                          .value(0);
        return values;
    }

    // Writes set 0, the main window's, and needs exactly the order that windowRows returns.
    void storeFrame(const QStringList &values)
    {
        const char *names[] = {"Width0", "Height0", "Left0", "Top0"};
        for (int i = 0; i < 4; ++i)
            store->saveData0(values[i], names[i]);
    }

    // Declared before frames so that it is destroyed after it: the frame store goes first, then
    // the owner with its child windows.
    QWidget owner;
    QWidget *window = nullptr;
    std::unique_ptr<WindowFrameStore> frames;
};

// Seven significant digits are kept: 123456.78 becomes 123456.8, while 2560.25 has only six and
// stays whole.
TEST(WindowFrameConvention, CoordinatesAreSinglePrecisionTexts)
{
    struct Case {
        double value;
        const char *text;
    } cases[] = {
        {640, "640"},         {0, "0"}, {-20, "-20"}, {100.5, "100.5"}, {1.0 / 3, "0.3333333"}, {123456.78, "123456.8"},
        {2560.25, "2560.25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowFrameStore::coordinateText(c.value), c.text) << c.value;
}

// Here y counts downward. A frame may hang over an edge as long as its title bar can be reached;
// otherwise it is pushed back against the nearest screen's edge. Far right gives 800 + 1024 - 400
// = 1424, and far below the second gives 768 - 300 = 468. A frame taller than the screen is
// aligned at the top, leaving its lower part outside.
TEST(WindowFrameConvention, TitleBarIsKeptOnSomeScreen)
{
    const QList<QRectF> screens = {QRectF(0, 0, 800, 600), QRectF(800, 0, 1024, 768)};
    struct Case {
        const char *name;
        QRectF frame, expected;
    } cases[] = {
        {"on the first screen", QRectF(100, 100, 400, 300), QRectF(100, 100, 400, 300)},
        {"on the second screen", QRectF(1200, 500, 400, 300), QRectF(1200, 500, 400, 300)},
        {"spanning both", QRectF(600, 50, 400, 300), QRectF(600, 50, 400, 300)},
        {"partly off the left, title bar grippable", QRectF(-300, 100, 400, 300), QRectF(-300, 100, 400, 300)},
        {"far right", QRectF(9000, 100, 400, 300), QRectF(1424, 100, 400, 300)},
        {"title bar above the top", QRectF(100, -100, 400, 300), QRectF(100, 0, 400, 300)},
        {"below the first screen only", QRectF(100, 650, 400, 300), QRectF(100, 300, 400, 300)},
        {"far below the second", QRectF(1000, 5000, 400, 300), QRectF(1000, 468, 400, 300)},
        {"taller than the screen", QRectF(100, -500, 400, 900), QRectF(100, 0, 400, 900)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowFrameStore::keepTitleBarOnScreen(c.frame, screens), c.expected) << c.name;
}

TEST_F(WindowFrameFixture, FirstStartCentresTheWindowAndStoresThatFrame)
{
    // No frame has been stored yet, so the window keeps its own size and only its position is
    // chosen.
    frames->populateDB0();
    // ((800 - 400) / 2, (800 - 300) / 2) counted upward from the bottom.
    EXPECT_EQ(window->geometry(), QRect(200, 250, 400, 300));
    EXPECT_EQ(windowRows(0), (QStringList{"400", "300", "200", "250"}));
    EXPECT_EQ(store->windowArray.size(), 12);
}

TEST_F(WindowFrameFixture, AStoredFrameIsAppliedUnlessCentringIsOn)
{
    storeFrame({"500", "350", "30", "40"});
    frames->populateDB0();
    EXPECT_EQ(window->geometry(), QRect(30, 800 - 40 - 350, 500, 350));
    EXPECT_EQ(windowRows(0), (QStringList{"500", "350", "30", "40"}));

    // With centerWindowAtLaunch on: centred at the window's own size, nothing stored.
    view->generalCheckbox(1)->setChecked(true);
    // A size other than the stored 500 x 350 shows which one is used: (800 - 300) / 2 = 250 and
    // (800 - 200) / 2 = 300.
    window->setGeometry(0, 0, 300, 200);
    frames->populateDB0();
    EXPECT_EQ(window->geometry(), QRect(250, 300, 300, 200));
    EXPECT_EQ(windowRows(0), (QStringList{"500", "350", "30", "40"}));
}

TEST_F(WindowFrameFixture, UnusableStoredFramesAreCentredAndRewritten)
{
    // One bad value spoils the whole frame. Zero and negative sizes, plain text, nan and inf are
    // refused, and so is 1e39, which is finite as a double but beyond the single-precision range.
    const QStringList cases[] = {
        {"0", "350", "30", "40"},      {"500", "-1", "30", "40"},  {"abc", "350", "30", "40"},
        {"nan", "350", "30", "40"},    {"inf", "350", "30", "40"}, {"500", "350", "1e39", "40"},
        {"500", "350", "30", "-1e39"},
    };
    for (const QStringList &stored : cases) {
        SCOPED_TRACE(stored.join(' ').toStdString());
        storeFrame(stored);
        // Centring uses the window's current size, so each case starts again from 400 x 300.
        window->setGeometry(0, 0, 400, 300);
        frames->populateDB0();
        EXPECT_EQ(window->geometry(), QRect(200, 250, 400, 300));
        EXPECT_EQ(windowRows(0), (QStringList{"400", "300", "200", "250"}));
    }
}

// The stored bottom edge is converted first and the result then moved. In the first case y = 800 -
// 40 - 300 = 460 is kept and left 5000 becomes 800 - 400 = 400; in the second y = 5500 becomes 800
// - 300 = 500. Sizes beyond the screen are cut to 800 x 800.
TEST_F(WindowFrameFixture, FramesOffEveryScreenOrTooLargeAreBroughtBack)
{
    struct Case {
        QStringList stored; // width, height, left, bottom (upward)
        QRect expected;
    } cases[] = {
        {{"400", "300", "5000", "40"}, QRect(400, 460, 400, 300)},
        {{"400", "300", "-5000", "-5000"}, QRect(0, 500, 400, 300)},
        {{"400", "300", "100", "600"}, QRect(100, 0, 400, 300)}, // title bar above the top edge
        {{"1e7", "1e7", "0", "0"}, QRect(0, 0, 800, 800)},
        {{"400", "300", "-300", "40"}, QRect(-300, 460, 400, 300)}, // grippable: left alone
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.join(' ').toStdString());
        storeFrame(c.stored);
        frames->populateDB0();
        EXPECT_EQ(window->geometry(), c.expected);
        // The stored frame is not rewritten at start-up.
        EXPECT_EQ(windowRows(0), c.stored);
    }
}

TEST_F(WindowFrameFixture, AnUnreadableTableLeavesTheWindowWhereItWas)
{
    // These bytes lack the SQLite header, so the table cannot be read.
    writeAll(path(0), QByteArray(1024, '\x33'));
    const QByteArray before = readAll(path(0));
    // Neither the fixture's position nor a centred one, so any move by populateDB0 would show.
    window->setGeometry(12, 34, 420, 310);
    frames->populateDB0();
    EXPECT_EQ(window->geometry(), QRect(12, 34, 420, 310));
    frames->saveWindowFrame();
    EXPECT_EQ(readAll(path(0)), before);
}

// Moves and the end of a resize write a window's row; closing writes nothing. Each call touches
// its own set only, so the others keep their zeros or last values. For the main window Top = 800 -
// 80 - 330 = 390.
TEST_F(WindowFrameFixture, SavingWritesTheCurrentFrameOfEachWindow)
{
    QWidget *gradation = makeWindow(&owner, QRect(50, 60, 320, 240));
    QWidget *search = makeWindow(&owner, QRect(5, 500, 200, 100));
    WindowFrameStore all(*store, window, gradation, search);

    window->show();
    window->move(70, 80);
    window->resize(450, 330);
    all.saveWindowFrame();
    EXPECT_EQ(windowRows(0), (QStringList{"450", "330", "70", "390"}));
    EXPECT_EQ(windowRows(1), (QStringList{"0", "0", "0", "0"}));

    all.gradationDidMove();
    EXPECT_EQ(windowRows(1), (QStringList{"320", "240", "50", "500"}));
    gradation->setGeometry(0, 0, 100, 100);
    // The new 100 x 100 geometry must not reach the file here; the row changes only at the resize
    // call below, to Top = 800 - 0 - 100 = 700.
    all.gradationWillClose();
    EXPECT_EQ(windowRows(1), (QStringList{"320", "240", "50", "500"}));
    all.gradationDidEndLiveResize();
    EXPECT_EQ(windowRows(1), (QStringList{"100", "100", "0", "700"}));

    all.searchWillClose();
    EXPECT_EQ(windowRows(2), (QStringList{"0", "0", "0", "0"}));
    all.searchDidEndLiveResize();
    EXPECT_EQ(windowRows(2), (QStringList{"200", "100", "5", "200"}));
    search->move(6, 400);
    all.searchDidMove();
    EXPECT_EQ(windowRows(2), (QStringList{"200", "100", "6", "300"}));
    EXPECT_EQ(windowRows(0), (QStringList{"450", "330", "70", "390"}));

    // Only the main window's frame is ever applied.
    restart();
    // frames and all were built on the store that restart destroyed, so from here on only next is
    // used.
    store->populateDB2();
    WindowFrameStore next(*store, window, gradation, search);
    // Differs from the stored set 1, so applying that row by mistake would be noticed.
    gradation->setGeometry(1, 2, 3, 4);
    next.populateDB0();
    EXPECT_EQ(gradation->geometry(), QRect(1, 2, 3, 4));
    EXPECT_EQ(window->geometry(), QRect(70, 80, 450, 330));
}

TEST_F(WindowFrameFixture, TheStoreObservesItsTwoFurtherWindowsItself)
{
    QWidget *gradation = makeWindow(&owner, QRect(50, 60, 320, 240));
    QWidget *search = makeWindow(&owner, QRect(5, 500, 200, 100));
    auto all = std::make_unique<WindowFrameStore>(*store, window, gradation, search);
    all->observeWindows();
    gradation->show();
    search->show();
    // Delivers the events caused by showing the windows before the moves under test begin.
    QCoreApplication::processEvents();

    const QStringList moved{"320", "240", "40", "490"};
    // No frame store method is called after a move; the row must follow from the window's own
    // events, hence the wait. Top = 800 - 70 - 240 = 490.
    gradation->move(40, 70);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowRows(1) == moved; })) << windowRows(1).join(' ').toStdString();
    search->move(8, 450);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return windowRows(2) == QStringList{"200", "100", "8", "250"};
    })) << windowRows(2).join(' ').toStdString();

    // Gone with the store: a later move reaches nothing.
    all.reset();
    gradation->move(41, 71);
    // Gives a leftover observer its chance to write; it would store left 41 and top 489.
    QCoreApplication::processEvents();
    EXPECT_EQ(windowRows(1), moved);
}
