// The main window under a real X display (Xvfb, no window manager): the
// drawn title bar, hover, dragging, relayout, full screen, the document size
// fields and the placement of sheets.
//
// Mouse events go through the window system interface, never the real
// pointer, so that tests sharing the display cannot disturb each other.
#define QTEST_QPA_MOUSE_HANDLING
#include "platform/bundle/Bundle.h"
#include "platform/ui/Alert.h"
#include "platform/ui/BorderlessFrame.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/WindowEvents.h"
#include "shell/mainView.h"
#include "shell/mainWindow.h"
#include "shell/mainWindowController.h"
#include "support/Eventually.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Gives each test a shown, active main window with its controller attached, and a log of the
// controller's signals in `calls`. The log entries are plain names for the signals:
// "saveWindowFrame" for frameSettled, "backview10" and "screenview" for documentAreaChanged,
// "closeIntroduction" for closing.
struct MainWindowFixture : testing::Test {
    void SetUp() override
    {
        window = std::make_unique<shell::mainWindow>();
        window->move(100, 100);
        window->show();
        // Exposure and activation arrive as events from the X server. Going on without them would
        // let key presses and pointer moves reach a window that is not ready.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        c = std::make_unique<shell::mainWindowController>(*window);
        QObject::connect(c.get(), &shell::mainWindowController::frameSettled,
                         [this] { calls.push_back("saveWindowFrame"); });
        QObject::connect(c.get(), &shell::mainWindowController::documentAreaChanged,
                         [this] { calls.push_back("backview10"); });
        // A second receiver of the same signal. Qt calls receivers in the order of connection, so
        // one documentAreaChanged logs "backview10" and then "screenview"; the order checks below
        // depend on it.
        QObject::connect(c.get(), &shell::mainWindowController::documentAreaChanged,
                         [this] { calls.push_back("screenview"); });
        QObject::connect(c.get(), &shell::mainWindowController::closing,
                         [this] { calls.push_back("closeIntroduction"); });
        c->observeWindow();
        c->buildTitleBar(QStringLiteral("Orrery"));
        c->becomeWindowDelegate();
        c->updateSizeFields();
        // Setting up may emit signals too, and tests that expect an empty or exact log must start
        // from nothing.
        calls.clear();
    }
    void TearDown() override
    {
        // The controller was built on a reference to the window, so it has to go first.
        c.reset();
        window.reset();
    }

    // A control's frame with the origin at the window's bottom left.
    QRectF bottomLeft(const QWidget *w) const
    {
        const QRect g = w->geometry();
        // geometry() is relative to the parent, so this holds for controls whose parent starts at
        // the window's own corner. A button 16 high at y = 4 in a window 864 high gives 864 - (4 +
        // 16) = 844, which is H - 20.
        return QRectF(g.x(), window->height() - (g.y() + g.height()), g.width(), g.height());
    }

    // The buttons keep their distance to the top edge, and the full-screen button its distance to
    // the right edge as well. The label's lower edge stays at H - 28 while its height is the
    // caller's to state: the tests expect 25 when the bar is first built or comes back from full
    // screen, and 24 after a resize or a zoom.
    void expectTitleBarFor(double labelHeight)
    {
        const double W = window->width(), H = window->height();
        EXPECT_EQ(bottomLeft(c->closeButton0), QRectF(8, H - 20, 14, 16));
        EXPECT_EQ(bottomLeft(c->minButton0), QRectF(28, H - 20, 14, 16));
        EXPECT_EQ(bottomLeft(c->maxButton0), QRectF(48, H - 20, 14, 16));
        EXPECT_EQ(bottomLeft(c->titleLabel0), QRectF(0, H - 28, W, labelHeight));
        EXPECT_EQ(bottomLeft(c->fullButton0), QRectF(W - 20, H - 20, 14, 14));
    }

    // A drag by the pointer's screen position: the widget may move under it.
    void dragBy(QWidget *w, QPoint from, QPoint by)
    {
        // Taken before the press, as a fixed point on the screen from which both moves are
        // measured.
        const QPoint start = w->mapToGlobal(from);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        // Mapped back at every step, as the window may have followed the step before. With a drag
        // of (40, 30) the first move is (20, 15); once the window has moved that far, the end
        // point lies only (20, 15) from `from` in the widget's own coordinates.
        QTest::mouseMove(w, w->mapFromGlobal(start + by / 2));
        QTest::mouseMove(w, w->mapFromGlobal(start + by));
        QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(start + by));
    }

    // The pointer comes into the window at a point, as the window system
    // tells it: an Enter, then the move. QTest's moves alone never enter the
    // window, and without the Enter the first move over a control enters
    // nothing (Qt starts tracking the control under the pointer only then).
    void pointerEntersAt(QPoint at)
    {
        QWindow *w = window->windowHandle();
        // The local and the scene position are the same point, since the event goes to the
        // top-level window itself.
        QEnterEvent enter(at, at, w->mapToGlobal(at));
        QCoreApplication::sendEvent(w, &enter);
        QTest::mouseMove(window.get(), at);
    }

    // Red text is how a size field shows that its entry was refused.
    bool isRed(QLineEdit *f) const { return f->palette().color(QPalette::Text) == QColor(Qt::red); }

    std::unique_ptr<shell::mainWindow> window;
    std::unique_ptr<shell::mainWindowController> c;
    std::vector<std::string> calls;
};

TEST_F(MainWindowFixture, TitleBarStandsWhereTheWindowsFrameSaysAndFollowsResizes)
{
    // The document area has a border of 1 on each side and the window adds 40 x 262 around it:
    // 1000 + 2 + 40 = 1042 and 600 + 2 + 262 = 864. Most sizes in these tests follow from these
    // sums, as document + 42 by document + 264.
    EXPECT_EQ(window->size(), QSize(1042, 864)) << "a 1000 x 600 document";
    expectTitleBarFor(25);
    EXPECT_EQ(c->titleLabel0->text(), QStringLiteral("Orrery"));
    EXPECT_EQ(c->titleLabel0->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    for (QWidget *w : {(QWidget *)c->titleLabel0, (QWidget *)c->closeButton0, (QWidget *)c->minButton0,
                       (QWidget *)c->maxButton0, (QWidget *)c->fullButton0})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(c->closeButton0->image(), bundle::image(QStringLiteral("close-active-color")));
    // Two null images compare equal, so without this check the comparison above would also pass if
    // the picture could not be loaded.
    EXPECT_FALSE(c->closeButton0->image().isNull());

    window->resize(1300, 900);
    expectTitleBarFor(24);
    // 1300 - 42 = 1258 and 900 - 264 = 636.
    EXPECT_EQ(window->widthField1->text(), QStringLiteral("1258"));
    EXPECT_EQ(window->heightField1->text(), QStringLiteral("636"));
    // A relayout has to replace the label's tracking area. If it added another one, areas would
    // pile up with each resize.
    EXPECT_EQ(ui::TrackingArea::areasOf(c->titleLabel0).size(), 1);
}

TEST_F(MainWindowFixture, HoveringAnyOfTheThreeButtonsSwitchesAllThree)
{
    const QImage full = c->fullButton0->image();
    auto images = [this] {
        return std::vector<QImage>{c->closeButton0->image(), c->minButton0->image(), c->maxButton0->image()};
    };
    const std::vector<QImage> normal = {bundle::image("close-active-color"), bundle::image("minimize-active-color"),
                                        bundle::image("zoom-active-color")};
    const std::vector<QImage> rollover = {bundle::image("close-rollover-color"),
                                          bundle::image("minimize-rollover-color"),
                                          bundle::image("zoom-rollover-color")};
    // Starts well away from the buttons, so that the first move onto one is a real crossing of its
    // edge.
    pointerEntersAt(QPoint(400, 200));
    for (shell::TitleBarButton *b : {c->closeButton0, c->minButton0, c->maxButton0}) {
        // The pointer really moves: over the button, then back over the band.
        QTest::mouseMove(window.get(), b->geometry().center());
        ASSERT_EVENTUALLY(images() == rollover) << b->objectName().toStdString();
        QTest::mouseMove(window.get(), QPoint(400, 200));
        ASSERT_EVENTUALLY(images() == normal) << b->objectName().toStdString();
    }
    QTest::mouseMove(window.get(), c->fullButton0->geometry().center());
    // Nothing is expected to change, so there is no condition to wait for. The pause gives a wrong
    // switch time to show.
    QTest::qWait(50);
    EXPECT_EQ(images(), normal) << "the full-screen button has no hover";
    EXPECT_EQ(c->fullButton0->image(), full);
}

TEST_F(MainWindowFixture, WindowDragsByTheTitleLabelOnlyWhileThePointerIsOverIt)
{
    const QPoint start = window->pos();
    pointerEntersAt(QPoint(500, 300));
    // The pointer's place decides whether the window can be dragged: off outside the label, on
    // over it. The switch comes with the tracking events, hence the polling.
    ASSERT_EVENTUALLY(!window->isMovableByWindowBackground());
    dragBy(window->mainview, QPoint(500, 300), QPoint(40, 30));
    EXPECT_EQ(window->pos(), start) << "the background does not move the window";

    // With a height of 25 the label covers y = 3 to 28 from the top, so y = 14 is inside it.
    QTest::mouseMove(window.get(), QPoint(500, 14));
    ASSERT_EVENTUALLY(window->isMovableByWindowBackground());
    dragBy(c->titleLabel0, QPoint(500, 10), QPoint(40, 30));
    EXPECT_EQ(window->pos(), start + QPoint(40, 30));

    QTest::mouseMove(window.get(), QPoint(500, 300));
    ASSERT_EVENTUALLY(!window->isMovableByWindowBackground());
    EXPECT_TRUE(calls.empty()) << "a move saves nothing";
}

TEST_F(MainWindowFixture, LiveResizeRelaysOutOnEveryStepAndSavesTheFrameOnceAtTheEnd)
{
    // Two pixels inside the right edge, near enough for the press to grab the edge and start a
    // resize.
    const QPoint edge(window->width() - 2, 400);
    QTest::mousePress(window->mainview, Qt::LeftButton, {}, edge);
    for (int dx = 20; dx <= 200; dx += 20) {
        // Plain local coordinates are enough here, unlike in dragBy(): the left edge stays put
        // while the right one is dragged, so local positions do not shift.
        QTest::mouseMove(window->mainview, edge + QPoint(dx, 0));
        EXPECT_EQ(window->widthField1->text(), QString::number(1000 + dx)) << "the fields follow the drag";
    }
    QTest::mouseRelease(window->mainview, Qt::LeftButton, {}, edge + QPoint(200, 0));
    EXPECT_EQ(window->width(), 1242);
    expectTitleBarFor(24);
    // Ten steps but one save, so the frame is not written while the drag is going on.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "saveWindowFrame"), 1);
    EXPECT_EQ(calls.back(), "screenview");
    // The one save is third from the end, followed by a single documentAreaChanged, so the frame
    // is settled before the receivers of the new area hear of it.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"saveWindowFrame", "backview10", "screenview"}));
    EXPECT_EQ(ui::TrackingArea::areasOf(c->titleLabel0).size(), 1) << "one tracking area after a long resize";
    EXPECT_EQ(window->topView1->size(), QSize(1202, 602));
}

TEST_F(MainWindowFixture, ASizeEnteredInFullScreenOrZoomLeavesThatStateFirst)
{
    for (const char *state : {"full screen", "zoom"}) {
        SCOPED_TRACE(state);
        if (std::string(state) == "zoom")
            window->zoom();
        else
            window->toggleFullScreen();
        // Makes sure the state was really entered; otherwise the checks that it was left would
        // pass for nothing.
        ASSERT_TRUE(window->isInFullScreen() || window->isZoomed());
        // The fields show the document as it stands, larger than a typed
        // size may be.
        EXPECT_EQ(window->widthField1->text(), QString::number(window->topView1->width() - 2));
        EXPECT_EQ(window->heightField1->text(), QString::number(window->topView1->height() - 2));
        window->widthField1->setText(QStringLiteral("900"));
        window->heightField1->setText(QStringLiteral("500"));
        // Return is sent for the width field alone, yet the new height must be taken too. The
        // second round therefore starts from a 900 x 500 document, not from the fixture's 1000 x
        // 600.
        EXPECT_TRUE(c->controlTextViewDoCommandBySelector(window->widthField1, QStringLiteral("insertNewline:")));
        EXPECT_FALSE(window->isInFullScreen());
        EXPECT_FALSE(window->isZoomed());
        // The controller keeps a full-screen flag of its own, which must agree with the window's
        // state again.
        EXPECT_FALSE(c->enteringFull);
        EXPECT_TRUE(c->titleLabel0->isVisible());
        EXPECT_EQ(window->topView1->size(), QSize(902, 502));
        EXPECT_EQ(window->widthField1->text(), QStringLiteral("900"));
        EXPECT_EQ(window->heightField1->text(), QStringLiteral("500"));
    }
}

TEST_F(MainWindowFixture, FullScreenHidesTheTitleBarAndTheFieldsShowTheDocumentArea)
{
    const QRect before = window->geometry();
    QTest::mouseClick(c->fullButton0, Qt::LeftButton);
    // The whole screen, not the available area that a zoom fills.
    const QSize screen = window->screen()->geometry().size();
    EXPECT_TRUE(c->enteringFull);
    EXPECT_EQ(window->size(), screen);
    for (QWidget *w : {(QWidget *)c->titleLabel0, (QWidget *)c->closeButton0, (QWidget *)c->minButton0,
                       (QWidget *)c->maxButton0, (QWidget *)c->fullButton0})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // The fields show the document as it stands, beyond the range for
    // typing too: the size its layers (and so Export) have.
    EXPECT_EQ(window->widthField1->text(), QString::number(screen.width() - 42));
    EXPECT_EQ(window->heightField1->text(), QString::number(screen.height() - 264));
    EXPECT_EQ(window->topView1->documentRect().size(), QSize(screen.width() - 42, screen.height() - 264));
    EXPECT_EQ(window->mainview->myImage()->bitmap().size(), screen) << "the band is rendered at the new size";
    // Full screen must not be saved as the window's frame.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "saveWindowFrame"), 0);

    // The button hid with the title bar: F11 brings the window back.
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_FALSE(c->enteringFull);
    EXPECT_EQ(window->geometry(), before);
    for (QWidget *w : {(QWidget *)c->titleLabel0, (QWidget *)c->closeButton0, (QWidget *)c->minButton0,
                       (QWidget *)c->maxButton0, (QWidget *)c->fullButton0})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    // The bar is back at the height of 25 that it had when first built, not the 24 that a resize
    // gives.
    expectTitleBarFor(25);
    EXPECT_EQ(window->widthField1->text(), QStringLiteral("1000"));
    EXPECT_EQ(window->heightField1->text(), QStringLiteral("600"));

    // Without the full-screen capability its button stays hidden.
    c->canEnterFull = false;
    window->toggleFullScreen();
    window->toggleFullScreen();
    EXPECT_TRUE(c->titleLabel0->isVisible());
    EXPECT_FALSE(c->fullButton0->isVisible());
}

TEST_F(MainWindowFixture, F11ToggledByAMenuItemOfTheWindowTogglesOnce)
{
    auto *bar = new QMenuBar;
    QAction *item = bar->addMenu(QStringLiteral("Window"))->addAction(QStringLiteral("Full Screen"));
    // The window also answers F11 without a menu, as the test above shows, so one key press could
    // arrive twice. Two toggles would cancel out and leave the window as it was, which the first
    // check below would catch.
    item->setShortcut(QKeySequence(Qt::Key_F11));
    QObject::connect(item, &QAction::triggered, window.get(), &shell::mainWindow::toggleFullScreen);
    // The window takes ownership of the menu bar.
    window->setMenuBar(bar);
    QTest::keyClick(window->widthField1, Qt::Key_F11);
    EXPECT_TRUE(window->isInFullScreen());
    QTest::keyClick(window->widthField1, Qt::Key_F11);
    EXPECT_FALSE(window->isInFullScreen());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "saveWindowFrame"), 0);
}

TEST_F(MainWindowFixture, ReturnInASizeFieldAppliesOnlyAcceptedSizes)
{
    struct Case {
        bool widthField; // Return pressed in the width field, else the height field
        const char *width;
        const char *height;
        bool applied;
    };
    // Typed sizes run from 610 to 2518 in width and from 420 to 1150 in height, ends included, and
    // the cases sit on both sides of each end. The text must be a plain whole number: a leading
    // zero, a decimal point, a space, letters or nothing at all is refused.
    const Case cases[] = {
        {true, "1000", "600", true},
        {true, "610", "600", true},
        {true, "2518", "600", true},
        {true, "609", "600", false},
        {true, "2519", "600", false},
        {true, "0", "600", false},
        {true, "0800", "600", false},
        {true, "800.0", "600", false},
        {true, "wide", "600", false},
        {true, "", "600", false},
        {true, " 800", "600", false},
        {false, "1000", "420", true},
        {false, "1000", "1150", true},
        {false, "1000", "419", false},
        {false, "1000", "1151", false},
        // The other field is applied as well, so it must hold a size too.
        {true, "900", "5000", false},
        // Unless it shows the document's size as it stands.
        {true, "900", "1200", true},
        {false, "99999", "500", false},
    };
    for (const Case &k : cases) {
        // The document starts 1100 x 600, so even the "1000" by "600" case has to change the
        // window.
        window->setGeometry(100, 600, 1042 + 100, 864); // room above for the tallest size
        if (QLatin1String(k.height) == QLatin1String("1200"))
            window->setGeometry(100, 600 + 864 - 1464, 1042 + 100, 1464); // a document 1200 high
        // Fills both fields from the window as it now stands, before the case types over them.
        c->updateSizeFields();
        window->widthField1->setText(QLatin1String(k.width));
        window->heightField1->setText(QLatin1String(k.height));
        const QRectF frameBefore = window->frameRect();
        QLineEdit *field = k.widthField ? window->widthField1 : window->heightField1;
        QLineEdit *other = k.widthField ? window->heightField1 : window->widthField1;
        // Cleared this late because setGeometry() above can itself cause signals.
        calls.clear();
        // True for refused sizes as well: the controller has dealt with Return either way, and the
        // field is not to act on it.
        EXPECT_TRUE(c->controlTextViewDoCommandBySelector(field, QStringLiteral("insertNewline:")));
        const std::string what =
            std::string(k.widthField ? "width" : "height") + " field, " + k.width + " x " + k.height;
        if (k.applied) {
            const int w = QString::fromLatin1(k.width).toInt(), h = QString::fromLatin1(k.height).toInt();
            EXPECT_EQ(window->topView1->size(), QSize(w + 2, h + 2)) << what;
            EXPECT_EQ(window->size(), QSize(w + 42, h + 264)) << what;
            // The same bottom-left corner, unless the window would then
            // stand off the screen's free area: then it is moved into it.
            const QRect free = window->screen()->availableGeometry();
            // The rectangle tested is the window with its lower edge kept at 600 + 864 = 1464. For
            // a document 1150 high the window is 1414 high and its top lands at 50. frameRect()
            // counts y upwards, so its topLeft(), the smallest x and y, is the lower left corner
            // on the screen.
            if (free.contains(QRect(QPoint(100, 600 + 864 - window->height()), window->size())))
                EXPECT_EQ(window->frameRect().topLeft(), frameBefore.topLeft()) << what << ": same bottom-left corner";
            else
                EXPECT_TRUE(free.contains(window->geometry())) << what;
            EXPECT_EQ(window->widthField1->text(), QString::number(w)) << what;
            EXPECT_EQ(window->heightField1->text(), QString::number(h)) << what;
            EXPECT_FALSE(isRed(field)) << what;
            // The background picture is rendered again for the new size and not stretched.
            EXPECT_EQ(window->mainview->myImage()->bitmap().size(), window->size()) << what;
            const std::vector<std::string> tail(calls.end() - 2, calls.end());
            EXPECT_EQ(tail, (std::vector<std::string>{"backview10", "screenview"})) << what;
            // A typed size changes the document area but does not report a settled frame.
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "saveWindowFrame"), 0) << what;
        } else {
            EXPECT_EQ(window->size(), QSize(1142, 864)) << what;
            // The field at fault may be the one where Return was not pressed, as with "900" by
            // "5000" confirmed in the width field.
            EXPECT_TRUE(isRed(field) || isRed(other)) << what;
            EXPECT_EQ(window->widthField1->text(), QLatin1String(k.width)) << what << ": the text stays";
            EXPECT_TRUE(calls.empty()) << what;
        }
        // Back to black for the next case.
        for (QLineEdit *f : {window->widthField1, window->heightField1}) {
            // The red outlasts a refused entry, so without this a later refusal could pass on the
            // colour of an earlier one.
            QPalette p = f->palette();
            p.setColor(QPalette::Text, Qt::black);
            f->setPalette(p);
        }
    }
}

TEST_F(MainWindowFixture, OtherCommandsAndFieldsAreLeftToTheFieldAndARedFieldStaysRed)
{
    // Far too small to be accepted, so any validation would turn it red.
    window->widthField1->setText(QStringLiteral("5"));
    // False leaves the command to the field's own handling.
    EXPECT_FALSE(c->controlTextViewDoCommandBySelector(window->widthField1, QStringLiteral("insertTab:")));
    EXPECT_FALSE(isRed(window->widthField1)) << "Tab does not validate";
    QLineEdit elsewhere;
    EXPECT_FALSE(c->controlTextViewDoCommandBySelector(&elsewhere, QStringLiteral("insertNewline:")));

    // Return itself reaches the controller through the field.
    QObject::connect(window->widthField1, &QLineEdit::returnPressed, c.get(),
                     [this] { c->controlTextViewDoCommandBySelector(window->widthField1, "insertNewline:"); });
    QTest::keyClick(window->widthField1, Qt::Key_Return);
    EXPECT_TRUE(isRed(window->widthField1));
    // 1100 - 42 = 1058, a width that is accepted. The next Return takes the rewritten text as it
    // stands and clears the red.
    window->resize(1100, 864); // a resize rewrites the text, not the colour
    EXPECT_EQ(window->widthField1->text(), QStringLiteral("1058"));
    EXPECT_TRUE(isRed(window->widthField1));
    QTest::keyClick(window->widthField1, Qt::Key_Return);
    EXPECT_FALSE(isRed(window->widthField1));
}

// A window resized for a document stands inside the screen's free area when
// it fits there; one larger than that keeps its left end and its title bar
// on the screen.
TEST_F(MainWindowFixture, AResizedWindowStandsOnTheScreen)
{
    const QRect free = window->screen()->availableGeometry();
    // The lower left corner is kept first, then the window is moved onto the screen. The first row
    // has its lower edge at 40 + 864 = 904; a window 1150 + 264 = 1414 high would have its top at
    // -510, so it comes down to the free area's top. The third is 742 x 764: its top at 200 + 864
    // - 764 = 300 is kept, and only x is pulled in from the right.
    const struct {
        QPoint at;
        const char *width, *height;
        QPoint expected; // (-1, -1): anywhere inside the free area
    } table[] = {
        // Would reach above the screen: down to its top.
        {{100, 40}, "1000", "1150", {100, free.top()}},
        // From the centred start, a package's 2000 x 1100.
        {{(free.width() - 1042) / 2, (free.height() - 864) / 2}, "2000", "1100", {-1, -1}},
        // Off the right edge only.
        {{2000, 200}, "700", "500", {free.right() + 1 - 742, 200 + 864 - 764}},
        // Larger than the screen: the top-left corner on it.
        {{300, 200}, "3000", "1400", free.topLeft()},
        {{300, 200}, "6400", "6400", free.topLeft()},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.width) + " x " + row.height);
        // Each row starts from the same window size, so that the height lost or gained is counted
        // from 864.
        window->setGeometry(QRect(row.at, QSize(1042, 864)));
        // Takes sizes beyond what the fields accept when typed, such as 3000 x 1400 or 6400 x
        // 6400.
        c->openDocumentSize(QLatin1String(row.width), QLatin1String(row.height), true, true);
        const QSize size(QString::fromLatin1(row.width).toInt() + 42, QString::fromLatin1(row.height).toInt() + 264);
        EXPECT_EQ(window->size(), size);
        if (row.expected == QPoint(-1, -1))
            EXPECT_TRUE(free.contains(window->geometry()));
        else
            EXPECT_EQ(window->pos(), row.expected);
        // The document keeps its size however the window stands.
        EXPECT_EQ(window->widthField1->text(), QLatin1String(row.width));
        EXPECT_EQ(window->heightField1->text(), QLatin1String(row.height));
    }
}

TEST_F(MainWindowFixture, SheetsHang25PointsUnderTheWindowsTopEdge)
{
    // y runs upwards in this rectangle, so 25 points lower is 600 - 25 = 575. The alert's geometry
    // further down is in Qt's coordinates, where the same distance is added.
    EXPECT_EQ(c->windowWillPositionSheetUsingRect(window.get(), nullptr, QRectF(10, 600, 300, 0)),
              QRectF(10, 575, 300, 0));
    auto *alert = new ui::Alert;
    alert->setMessageText(QStringLiteral("Start a new planet system?"));
    alert->addButtonWithTitle(QStringLiteral("OK"));
    alert->addButtonWithTitle(QStringLiteral("Cancel"));
    int answer = 0;
    // The call returns while the alert is still up; the code of the pressed button comes later
    // through the callback, once the click below has been handled.
    alert->beginSheetModalForWindow(window.get(), [&](int code) { answer = code; });
    EXPECT_EQ(alert->geometry().top(), window->geometry().top() + 25);
    // Centres of whole-pixel rectangles are rounded, so one pixel of difference is allowed.
    EXPECT_NEAR(alert->geometry().center().x(), window->geometry().center().x(), 1);
    QTest::mouseClick(alert->buttonForReturn(ui::kAlertSecondButtonReturn), Qt::LeftButton);
    EXPECT_EQ(answer, ui::kAlertSecondButtonReturn);
}

TEST_F(MainWindowFixture, TheCloseButtonClosesTheWindowThroughItsCloseHandlingOnce)
{
    QTest::mouseClick(c->closeButton0, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // Comparing the whole log shows that each signal came once and in this order, closing before
    // the last report of the frame, with no relayout in between.
    EXPECT_EQ(calls, (std::vector<std::string>{"closeIntroduction", "saveWindowFrame"}));
}

TEST_F(MainWindowFixture, ZoomFillsTheScreenAndComesBack)
{
    const QRect before = window->geometry();
    QTest::mouseClick(c->maxButton0, Qt::LeftButton);
    // The zoom keeps to the screen's available area, where full screen takes all of it.
    EXPECT_EQ(window->geometry(), window->screen()->availableGeometry());
    expectTitleBarFor(24);
    // The same button undoes the zoom, and neither direction reports a settled frame.
    QTest::mouseClick(c->maxButton0, Qt::LeftButton);
    EXPECT_EQ(window->geometry(), before);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "saveWindowFrame"), 0);
}

} // namespace

// The smallest window holds the smallest document a package may hold, and
// its panel shows every control whole, the status text too: each button's
// title fits inside its frame and no control covers another.
TEST_F(MainWindowFixture, TheSmallestWindowShowsEveryControlWhole)
{
    // Smaller than the 610 x 420 that the fields accept when typed, as openDocumentSize() has a
    // lower limit of its own.
    c->openDocumentSize(QStringLiteral("401"), QStringLiteral("301"), true, true);
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_EQ(window->size(), QSize(401 + 42, 301 + 264));
    EXPECT_EQ(window->widthField1->text(), QStringLiteral("401"));
    EXPECT_EQ(window->heightField1->text(), QStringLiteral("301"));

    // Both sizes are tried with and without the status text, because the text takes room in the
    // panel and can push the other controls about.
    for (const QSize size : {window->minimumSize(), QSize(1042, 864)})
        for (const bool status : {false, true}) {
            SCOPED_TRACE(std::to_string(size.width()) + (status ? " with the status text" : ""));
            window->resize(size);
            window->statusLabel1->setVisible(status);
            QWidget *panel = window->findChild<QWidget *>(QStringLiteral("mainPanel"));
            ASSERT_NE(panel, nullptr);
            // Let the panel settle its rows and the table give up the height.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // Layout changes are posted as events, so they have to be run before the
                    // heights mean anything. The table and the panel share a fixed total height:
                    // what one gains the other gives up. The panel's lower edge must also end 14
                    // above the window's.
                    QApplication::processEvents();
                    return panel->height() + window->tableArea()->height() ==
                               shell::mainWindow::kTableHeight + shell::mainWindow::kPanelHeight &&
                           panel->mapTo(window.get(), QPoint(0, panel->height())).y() == size.height() - 14;
                },
                2000));
            EXPECT_EQ(window->topView1->size(), size - QSize(40, 262)) << "the rows keep the document's allowance";
            // Controls have to stay 20 clear of the left and right edges.
            const QRect inWindow = window->rect().adjusted(20, 0, -20, 0);
            QList<QWidget *> controls;
            // The search goes down through nested widgets, so controls inside inner containers are
            // found as well. Hidden ones are left out, which is why the count depends on the
            // status text.
            for (QWidget *w : panel->findChildren<QWidget *>())
                if (w->isVisible() &&
                    (qobject_cast<QPushButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QLabel *>(w)))
                    controls << w;
            // Six buttons, two fields, "Size", "×" and the status text.
            EXPECT_EQ(controls.size(), status ? 11 : 10);
            for (QWidget *w : controls) {
                // Positions are mapped to the window, since controls with different parents cannot
                // be compared by their own geometry.
                const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
                const std::string name = (w->objectName() + " " + w->property("text").toString()).toStdString();
                EXPECT_TRUE(inWindow.contains(r)) << name << " at " << r.x() << "," << r.y() << " " << r.width();
                // A field is measured against "6400", the largest size opened in these tests, with
                // 8 pixels to spare, and not against the text it holds now.
                if (auto *f = qobject_cast<QLineEdit *>(w))
                    EXPECT_LE(QFontMetrics(f->font()).horizontalAdvance(QStringLiteral("6400")),
                              f->contentsRect().width() - 8);
                else
                    EXPECT_GE(w->width(), w->sizeHint().width()) << name;
                if (auto *b = qobject_cast<QPushButton *>(w)) {
                    QStyleOptionButton option;
                    option.initFrom(b);
                    option.text = b->text();
                    // The style says how much room its borders and padding leave for the title. A
                    // button can be wide enough as a whole and still cut its text off.
                    const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
                    EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), contents.width())
                        << b->text().toStdString();
                    EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()), b->contentsRect().width());
                }
                // A widget lies inside its ancestors by nature, so such pairs are skipped.
                // Rectangles that only touch do not intersect and are allowed.
                for (QWidget *other : controls)
                    if (other != w && !w->isAncestorOf(other) && !other->isAncestorOf(w)) {
                        const QRect o(other->mapTo(window.get(), QPoint(0, 0)), other->size());
                        EXPECT_FALSE(r.intersects(o))
                            << w->objectName().toStdString() << " and " << other->objectName().toStdString();
                    }
            }
        }
}
