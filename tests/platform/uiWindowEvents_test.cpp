/*
 * Feeds a borderless window with resizes, moves, closes and mouse drags and checks which
 * notifications come out and in what order. The window's events pass through WindowEvents, which
 * drops repeats and marks live resizes; BorderlessFrame turns drags into geometry changes of the
 * same window, which then show up through the same adapter. A recorder writes every notification
 * into a log, and taking the log empties it, so each check sees what happened since the one
 * before. Two short tests at the end cover tracking areas and the conversion between frame and
 * geometry.
 */
#include "platform/ui/BorderlessFrame.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/WindowEvents.h"
#include "platform/ui/WindowFrame.h"
#include "support/Eventually.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every notification of the adapter, in the order it came.
struct Recorder {
    // The handlers keep the address of this object, so a Recorder must not be copied or moved once
    // it is connected. The fixture therefore holds it through a pointer.
    explicit Recorder(ui::WindowEvents *ev)
    {
        // Makes one handler per signal that appends the given name. The name is kept as a pointer,
        // which works because string literals live as long as the program.
        auto rec = [this](const char *name) { return [this, name] { log.push_back(name); }; };
        QObject::connect(ev, &ui::WindowEvents::didMove, rec("move"));
        QObject::connect(ev, &ui::WindowEvents::willStartLiveResize, rec("startLive"));
        QObject::connect(ev, &ui::WindowEvents::didEndLiveResize, rec("endLive"));
        QObject::connect(ev, &ui::WindowEvents::didResize, rec("resize"));
        QObject::connect(ev, &ui::WindowEvents::willClose, rec("close"));
        QObject::connect(ev, &ui::WindowEvents::willEnterFullScreen, rec("willEnterFull"));
        QObject::connect(ev, &ui::WindowEvents::didEnterFullScreen, rec("didEnterFull"));
        QObject::connect(ev, &ui::WindowEvents::didExitFullScreen, rec("didExitFull"));
        QObject::connect(ev, &ui::WindowEvents::didBecomeKey, rec("key"));
    }
    // What came since the last take; activation only where a test asks,
    // since the event loop may activate the window at any time.
    std::vector<std::string> take(bool withKey = false)
    {
        // A vector that was moved from is left in an unspecified state, so it is cleared before
        // new entries are added.
        auto out = std::move(log);
        log.clear();
        if (!withKey)
            std::erase(out, "key");
        return out;
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Builds the window, the adapter on it, the frame that works through the adapter, and the
// recorder, in that order, since each step needs the ones before it.
struct WindowEventsFixture : testing::Test {
    void SetUp() override
    {
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        // The minimum width of 200 is what stops the drag of the left edge in the edge test.
        window->setMinimumSize(200, 150);
        window->setGeometry(100, 100, 640, 480);
        window->show();
        events = new ui::WindowEvents(window.get());
        frame = new ui::BorderlessFrame(window.get(), events);
        // The recorder is connected after the window is shown, so the moves and resizes of the
        // setup do not stand in the log.
        rec = std::make_unique<Recorder>(events);
    }
    std::unique_ptr<QWidget> window;
    ui::WindowEvents *events = nullptr;
    ui::BorderlessFrame *frame = nullptr;
    std::unique_ptr<Recorder> rec;
};

TEST_F(WindowEventsFixture, EachEventIsReportedOnce)
{
    window->resize(700, 500);
    window->resize(700, 500);
    // Qt sends no resize event when the size stays the same, so the second resize call alone would
    // not test the filter. An event with equal old and new sizes is sent by hand for that.
    QResizeEvent same(QSize(700, 500), QSize(700, 500));
    QApplication::sendEvent(window.get(), &same); // a repeated Qt event changes nothing
    window->move(150, 90);
    QMoveEvent sameMove(QPoint(150, 90), QPoint(150, 90));
    QApplication::sendEvent(window.get(), &sameMove);
    EXPECT_EQ(rec->take(), (Log{"resize", "move"}));

    QEvent activate(QEvent::WindowActivate);
    QEvent deactivate(QEvent::WindowDeactivate);
    // The window may or may not be active at this point. Deactivating it first gives a known
    // start, so the first activation must be reported and the repeated one must not.
    QApplication::sendEvent(window.get(), &deactivate);
    QApplication::sendEvent(window.get(), &activate);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(rec->take(true), Log{"key"});

    window->close();
    QCloseEvent again;
    // The window is already closed, so this second close event must add nothing. Showing the
    // window is what makes the next close count again.
    QApplication::sendEvent(window.get(), &again);
    EXPECT_EQ(rec->take(), Log{"close"});
    window->show();
    window->close();
    EXPECT_EQ(rec->take(), Log{"close"}) << "a window shown again closes again";
}

// Grabbing an edge does not announce a live resize; the first change of size does, just before its
// own "resize". The end is reported only for a live resize that was announced, so a grab without
// movement leaves no trace.
TEST_F(WindowEventsFixture, LiveResizeStartsWithTheFirstResizeAndEndsWhenTheUserLetsGo)
{
    window->resize(650, 480); // by code: a resize only
    events->beginLiveResize();
    events->endLiveResize(); // taken and let go without resizing: nothing
    events->beginLiveResize();
    window->resize(660, 480);
    window->resize(670, 490);
    events->endLiveResize();
    // The live resize has already ended, so this call must not add a second "endLive".
    events->endLiveResize();
    EXPECT_EQ(rec->take(), (Log{"resize", "startLive", "resize", "resize", "endLive"}));
}

TEST_F(WindowEventsFixture, LiveResizeHandedToAWindowManagerEndsAfterAQuietTime)
{
    events->setQuietInterval(60);
    // The true says that a window manager does the resizing. The program does not learn when the
    // button is released, so the end is taken from a pause in the resizes, and endLiveResize is
    // not called here.
    events->beginLiveResize(true);
    window->resize(660, 480);
    // The 20 ms pause is shorter than the quiet time of 60 ms, so both resizes belong to one live
    // resize and the log holds one start and one end.
    QTest::qWait(20);
    window->resize(680, 480);
    EXPECT_TRUE(events->inLiveResize());
    ASSERT_EVENTUALLY(!events->inLiveResize(), 2000);
    EXPECT_EQ(rec->take(), (Log{"startLive", "resize", "resize", "endLive"}));
}

// Going to full screen may also move the window, so the log is not compared as a whole. What
// counts is that the notifications stand at its ends, that there is a single resize and that no
// live resize is reported.
TEST_F(WindowEventsFixture, FullScreenFillsTheScreenAndComesBackToTheSameFrame)
{
    const QRect before = window->geometry();
    events->toggleFullScreen();
    EXPECT_TRUE(events->isFullScreen());
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    Log log = rec->take();
    // At least three entries are due: the two full screen notifications and the resize between
    // them. The check also protects front() and back(), which need a log that is not empty.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "willEnterFull");
    EXPECT_EQ(log.back(), "didEnterFull");
    EXPECT_EQ(std::count(log.begin(), log.end(), "resize"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "startLive"), 0);

    events->toggleFullScreen();
    EXPECT_FALSE(events->isFullScreen());
    EXPECT_EQ(window->geometry(), before);
    log = rec->take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "didExitFull");
    EXPECT_EQ(std::count(log.begin(), log.end(), "resize"), 1);
}

TEST_F(WindowEventsFixture, DraggingAnEdgeResizesLiveAndTheBackgroundMovesOnlyWhenAllowed)
{
    auto *background = new QLabel(window.get());
    // The label starts 10 rows down and leaves the top of the window uncovered.
    background->setGeometry(0, 10, 640, 24);
    background->show();
    ui::BorderlessFrame::setMouseDownCanMoveWindow(background, true);

    EXPECT_EQ(frame->edgesAt({639, 200}), Qt::RightEdge);
    // The point lies 9 pixels inside the last column, 639, and the last row, 479, and still counts
    // as the corner, where both edges are reported together.
    EXPECT_EQ(frame->edgesAt({630, 470}), Qt::RightEdge | Qt::BottomEdge);
    EXPECT_EQ(frame->edgesAt({0, 0}), Qt::LeftEdge | Qt::TopEdge);
    EXPECT_EQ(frame->edgesAt({300, 200}), Qt::Edges());

    // Right edge, 60 to the right, then let go.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(638, 200));
    // The two steps of 30 pixels take the width from 640 to 670 and then to 700, which gives the
    // two resizes in the log. The left edge stays put, so positions inside the window and on the
    // screen shift alike.
    QTest::mouseMove(window.get(), QPoint(668, 200));
    QTest::mouseMove(window.get(), QPoint(698, 200));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(698, 200));
    EXPECT_EQ(window->size(), QSize(700, 480));
    EXPECT_EQ(rec->take(), (Log{"startLive", "resize", "resize", "endLive"}));

    // The left edge cannot make the window smaller than its minimum.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(1, 200));
    // The pointer goes 649 pixels to the right, which would leave a width of 700 - 649 = 51. The
    // width stops at 200, and the right edge must stay at column 799: the clamp has to hold back
    // the left edge and not push the window along.
    QTest::mouseMove(window.get(), QPoint(650, 200));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(650, 200));
    EXPECT_EQ(window->width(), 200);
    EXPECT_EQ(window->geometry().right(), 100 + 700 - 1);
    rec->take();

    const QPoint start = window->pos();
    // Marking the label as draggable is not enough; the frame must also allow moving by the
    // background, which is off until it is set below.
    QTest::mousePress(background, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(background, QPoint(130, 30));
    QTest::mouseRelease(background, Qt::LeftButton, {}, QPoint(130, 30));
    EXPECT_EQ(window->pos(), start) << "not movable by its background";

    frame->setMovableByWindowBackground(true);
    QTest::mousePress(background, Qt::LeftButton, {}, QPoint(100, 10));
    // The window moves by the difference between the two points, 30 across and 20 down. The end
    // point lies below the label, which is 24 high, and the drag still counts.
    QTest::mouseMove(background, QPoint(130, 30));
    QTest::mouseRelease(background, Qt::LeftButton, {}, QPoint(130, 30));
    EXPECT_EQ(window->pos(), start + QPoint(30, 20));
    EXPECT_EQ(rec->take(), Log{"move"});
}

TEST_F(WindowEventsFixture, ZoomFillsTheAvailableAreaAndGoesBack)
{
    const QRect before = window->geometry();
    // Zoom is a toggle. It fills the area that the desktop leaves free, not the whole screen as
    // full screen does, and the second call returns to the remembered geometry.
    frame->zoom();
    EXPECT_EQ(window->geometry(), window->screen()->availableGeometry());
    EXPECT_TRUE(frame->isZoomed());
    frame->zoom();
    EXPECT_EQ(window->geometry(), before);
}

// Notes the "sender" entry of the area behind each call, so a test can check both how often it was
// called and that the user info came through.
struct CountingOwner : ui::TrackingOwner {
    void mouseEntered(const ui::TrackingArea &a) override
    {
        entered.push_back(a.userInfo().value("sender").toString());
    }
    void mouseExited(const ui::TrackingArea &a) override { exited.push_back(a.userInfo().value("sender").toString()); }
    QStringList entered, exited;
};

TEST(TrackingArea, ReportsEnterAndExitWithItsUserInfoUntilRemoved)
{
    QLabel label;
    CountingOwner owner;
    auto *first = ui::TrackingArea::add(&label, &owner, {{"sender", "titleLabel"}});
    // Enter and leave events are sent by hand, so the label need not be shown and the mouse
    // pointer plays no part.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(&label, &enter);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(owner.entered, QStringList{"titleLabel"});
    EXPECT_EQ(owner.exited, QStringList{"titleLabel"});

    ui::TrackingArea::remove(first);
    ui::TrackingArea::add(&label, &owner, {{"sender", "titleLabel"}});
    EXPECT_EQ(ui::TrackingArea::areasOf(&label).size(), 1);
    // The total becomes 2: one from the first area and one from its replacement. If the removed
    // area still reported, this event would count twice and give 3.
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(owner.entered.size(), 2);
}

TEST(WindowFrame, FrameYIsTheBottomEdgeAboveTheScreensBottom)
{
    // A 1600-high screen: a window whose top is at 400 and that is 600 high
    // has its bottom edge 600 points above the bottom of the screen.
    const QRectF g(100, 400, 800, 600);
    const QRectF f = ui::frameFromGeometry(g, 1600);
    EXPECT_EQ(f, QRectF(100, 600, 800, 600));
    // The way back uses the same sum: 1600 - 600 - 600 = 400, the top the window started with.
    EXPECT_EQ(ui::geometryFromFrame(f, 1600), g);
}

} // namespace
