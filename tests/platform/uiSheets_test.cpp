/*
 * Runs sheets, alerts, popovers and scripted file panels in live Qt windows and checks where they
 * stand, what code their completions get and where the keyboard ends up. The geometry and
 * completion tests share a plain 800 x 600 window and mostly read the result straight after a
 * call. The keyboard tests use a second fixture that logs focus changes, because there the answer
 * comes later through the event loop and has to be waited for. Their table cases share one
 * fixture, so a round has to close its windows and restore the starting state before the next
 * begins. The last test swaps the global file dialog service for a scripted one and back.
 */
#include "platform/ui/Alert.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Sheet.h"
#include "support/Eventually.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Gives a test a shown window whose top left corner is at (100, 120) on the screen. The expected
// positions are written as sums with these numbers, so a change to the geometry here changes
// nearly every test built on it.
struct SheetFixture : testing::Test {
    void SetUp() override
    {
        // Without a frame the window's geometry and its outer rectangle are the same, so no title
        // bar height enters the expected positions.
        window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        window->setGeometry(100, 120, 800, 600);
        window->show();
    }
    void TearDown() override { window.reset(); }

    // The fixed width makes the centring exact: a sheet 300 wide over a window 800 wide starts
    // (800 - 300) / 2 = 250 from the window's left edge. The dialog has no parent when it is
    // handed out.
    QDialog *fixedSheet(QSize size)
    {
        auto *d = new QDialog;
        d->setFixedSize(size);
        return d;
    }

    std::unique_ptr<QWidget> window;
};

// A window that lowers its sheets as the drawn title bar needs.
QRectF lowered(QWidget *, QWidget *, const QRectF &r)
{
    // The rectangle's y counts upward from the window's bottom edge, so subtracting 25 moves the
    // sheet down the screen: 600 becomes 575, and the sheet's top goes from 120 to 145.
    return r.translated(0, -25);
}

TEST_F(SheetFixture, SheetHangsFromThePositionersRectangleAndFollowsTheWindow)
{
    // With no positioner set the rectangle is a line of no height along the window's top edge: y
    // is 600, the window's full height measured from its bottom.
    EXPECT_EQ(ui::proposedSheetRect(window.get()), QRectF(0, 600, 800, 0));

    QDialog *sheet = fixedSheet({300, 200});
    ui::beginSheet(sheet, window.get());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->geometry().topLeft(), QPoint(100 + 250, 120));
    ui::endSheet(sheet);

    // The positioner is set while no sheet is attached, so the next opening has to use it. The
    // same dialog is opened again, which also shows that ending a sheet leaves it reusable.
    ui::setSheetPositioner(window.get(), lowered);
    ui::beginSheet(sheet, window.get());
    EXPECT_EQ(sheet->geometry(), QRect(100 + 250, 120 + 25, 300, 200));
    EXPECT_EQ(ui::attachedSheet(window.get()), sheet);

    // Nothing in ui is called between moving the window and reading the sheet, and no events are
    // run: the sheet has to follow within the move itself.
    window->move(40, 60);
    EXPECT_EQ(sheet->geometry().topLeft(), QPoint(40 + 250, 60 + 25));
    // The wider window gives (1000 - 300) / 2 = 350. The extra height does not show in the sheet's
    // y, since the sheet hangs from the top edge, which stays where it was.
    window->resize(1000, 700);
    EXPECT_EQ(sheet->geometry().topLeft(), QPoint(40 + 350, 60 + 25));
    ui::endSheet(sheet);
    EXPECT_EQ(ui::attachedSheet(window.get()), nullptr);
}

TEST_F(SheetFixture, SheetThatChangesSizeWhileShownStaysCentred)
{
    QDialog *sheet = fixedSheet({196, 100});
    ui::beginSheet(sheet, window.get());
    // Centred, a sheet 196 wide starts at (800 - 196) / 2 = 302. The test stops here if that
    // fails, as the later checks measure the change from this position.
    ASSERT_EQ(sheet->geometry().topLeft(), QPoint(100 + 302, 120));

    // Widening by its own hand, as a sheet whose content grows does.
    sheet->setFixedSize(396, 100);
    // The sheet is put back in the centre in answer to its own resize, so events run before the
    // position is read. At 396 wide the offset is (800 - 396) / 2 = 202, and at 96 wide it is 352.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->geometry(), QRect(100 + 202, 120, 396, 100));
    sheet->setFixedSize(96, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->geometry(), QRect(100 + 352, 120, 96, 60));

    // Reopened, it is still followed.
    ui::endSheet(sheet);
    ui::beginSheet(sheet, window.get());
    sheet->setFixedSize(296, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->geometry().topLeft(), QPoint(100 + 252, 120));
    ui::endSheet(sheet);
}

// A completion belongs to one opening. The pairs record which opening's completion ran and with
// what code, so a completion left over from the first opening would show up as an extra entry with
// a 1.
TEST_F(SheetFixture, CompletionRunsOnceWithTheResultAndOnlyForItsOwnOpening)
{
    QDialog *sheet = fixedSheet({200, 100});
    std::vector<std::pair<int, int>> calls; // (opening, code)
    ui::beginSheet(sheet, window.get(), [&](int code) { calls.push_back({1, code}); });
    ui::endSheet(sheet, 7);
    ui::endSheet(sheet, 8); // already ended: the first opening's completion does not run again
    ui::beginSheet(sheet, window.get(), [&](int code) { calls.push_back({2, code}); });
    // The sheet is dismissed through QDialog's own reject() here and not through endSheet, and the
    // completion must still run, with ui::kModalResponseCancel as its code.
    sheet->reject();
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 7}, {2, ui::kModalResponseCancel}}));
}

TEST_F(SheetFixture, ContentViewOutlivesItsSheetAndEscapeGoesToTheCancelHandler)
{
    // A QPointer turns null when its object is destroyed, which lets the test ask after the sheet
    // is gone whether the label went with it.
    QPointer<QLabel> content = new QLabel(QStringLiteral("name"));
    int cancels = 0;
    {
        auto *sheet = new ui::Sheet;
        sheet->setContentView(content);
        sheet->begin(window.get());
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(sheet->isVisible()) << "no cancel handler: Escape leaves the sheet alone";
        // The handler replaces the sheet's indifference to Escape. It ends the sheet itself, so
        // one key press must give one count and a hidden sheet.
        sheet->setCancelHandler([&] {
            ++cancels;
            sheet->end(ui::kModalResponseCancel);
        });
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(cancels, 1);
        delete sheet;
    }
    // A Qt parent deletes its children, so the label survives only if the sheet releases it before
    // its own destruction ends. It must come back without a parent, ready for another sheet.
    ASSERT_TRUE(content);
    EXPECT_EQ(content->parent(), nullptr);

    auto *next = new ui::Sheet(window.get());
    next->setContentView(content);
    EXPECT_EQ(content->parentWidget(), next);
    // Taking the view out hands it to the caller before the sheet dies. From then on the test owns
    // the label and has to delete it.
    EXPECT_EQ(next->takeContentView(), content.data());
    delete next;
    EXPECT_TRUE(content);
    delete content.data();
}

// The answer is 1000 plus the button's position in the order of adding, so a click on the third
// button gives 1002. Return answers with the first button. Escape answers with the second of two
// buttons, 1001, but with a single button it gives that one's 1000.
TEST_F(SheetFixture, AlertButtonsAnswerInOrderAndKeysPickTheSafeOne)
{
    // One alert and the way it is answered. When a key is given, `click` is not read.
    struct Case {
        int buttons;
        Qt::Key key; // Qt::Key_unknown: click the button of `click`
        int click;
        int expected;
    };
    const Case cases[] = {
        {2, Qt::Key_unknown, 0, 1000}, {2, Qt::Key_unknown, 1, 1001}, {3, Qt::Key_unknown, 2, 1002},
        {2, Qt::Key_Return, 0, 1000},  {2, Qt::Key_Escape, 0, 1001},  {1, Qt::Key_Escape, 0, 1000},
    };
    for (const Case &c : cases) {
        // The alert is held through a QPointer because it deletes itself once answered; a plain
        // pointer could not be tested afterwards.
        QPointer<ui::Alert> alert = new ui::Alert;
        alert->setMessageText(QStringLiteral("Delete the planet?"));
        alert->setInformativeText(QStringLiteral("It cannot be undone."));
        for (int i = 0; i < c.buttons; ++i)
            alert->addButtonWithTitle(QStringLiteral("B%1").arg(i));
        int answer = -1;
        int calls = 0;
        alert->beginSheetModalForWindow(window.get(), [&](int code) {
            answer = code;
            ++calls;
        });
        // Checked before any input, since a click on an alert that is not attached to the window
        // would prove nothing about sheets.
        ASSERT_EQ(ui::attachedSheet(window.get()), alert.data());
        if (c.key == Qt::Key_unknown)
            QTest::mouseClick(alert->buttons().at(c.click), Qt::LeftButton);
        else
            QTest::keyClick(alert->buttons().first(), c.key);
        EXPECT_EQ(answer, c.expected) << c.buttons << " buttons, key " << c.key << ", click " << c.click;
        EXPECT_EQ(calls, 1);
        // Deferred deletion waits for an event loop, and none runs here, so the pending deletions
        // are carried out by hand before the pointer is tested.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alert) << "an alert sheet deletes itself after its completion";
    }
}

// An alert that was given no button gets one when it begins as a sheet, since otherwise nothing
// could be clicked to end it. Its answer is the same as that of a first button added by hand.
TEST_F(SheetFixture, AlertWithoutButtonsGetsOk)
{
    auto *alert = new ui::Alert;
    int answer = 0;
    alert->beginSheetModalForWindow(window.get(), [&](int code) { answer = code; });
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().first()->text(), QStringLiteral("OK"));
    alert->buttons().first()->click();
    EXPECT_EQ(answer, ui::kAlertFirstButtonReturn);
}

TEST_F(SheetFixture, PopoverStandsAtThePreferredEdgeOrFlipsWhenThereIsNoRoom)
{
    auto *anchor = new QPushButton(QStringLiteral("Light"), window.get());
    anchor->setGeometry(20, 300, 80, 24);
    anchor->show();
    // The content has no parent and a fixed size. Its width of 200 is what decides below whether
    // there is room beside the anchor.
    QPointer<QWidget> content = new QWidget;
    content->setFixedSize(200, 120);

    ui::Popover pop;
    pop.setContentView(content);
    int shown = 0, closed = 0;
    QObject::connect(&pop, &ui::Popover::didShow, [&] { ++shown; });
    QObject::connect(&pop, &ui::Popover::didClose, [&] { ++closed; });

    pop.showRelativeTo(anchor, Qt::RightEdge);
    ASSERT_TRUE(pop.isShown());
    EXPECT_EQ(pop.shownEdge(), Qt::RightEdge);
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // QRect::right() is the last column inside the rectangle, so the first free one is right() +
    // 1. The anchor covers the columns 120 to 199 on the screen and the popover starts at 200.
    EXPECT_EQ(pop.geometry().left(), a.right() + 1);
    // The centre of a QRect is rounded to whole pixels, so heights of different parity may differ
    // by one.
    EXPECT_NEAR(pop.geometry().center().y(), a.center().y(), 1);
    pop.close();
    EXPECT_EQ(closed, 1);

    // Near the right edge of the screen the popover goes to the left.
    const QRect screen = window->screen()->availableGeometry();
    // The + 1 again comes from right() being inside the rectangle: the window's last column lands
    // on the last available column of the screen.
    window->move(screen.right() - window->width() + 1, window->y());
    // The anchor goes to x = 800 - 80 - 4 = 716, which leaves 4 pixels to its right, far fewer
    // than the 200 the content needs.
    anchor->move(window->width() - anchor->width() - 4, 300);
    pop.showRelativeTo(anchor, Qt::RightEdge);
    EXPECT_EQ(pop.shownEdge(), Qt::LeftEdge);
    const QRect b(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    EXPECT_EQ(pop.geometry().right(), b.left() - 1);
    EXPECT_EQ(shown, 2);

    // Setting no content releases the old one even while the popover is on screen. It returns
    // without a parent, so the test deletes it.
    pop.setContentView(nullptr);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->parent(), nullptr);
    delete content.data();
}

TEST_F(SheetFixture, APressClosesThePopoverOnlyOutsideItAndTheWindowsItOpened)
{
    auto *anchor = new QPushButton(QStringLiteral("Camera"), window.get());
    anchor->setGeometry(20, 300, 80, 24);
    anchor->show();
    auto *other = new QPushButton(QStringLiteral("Other"), window.get());
    other->setGeometry(300, 500, 80, 24);
    other->show();
    ui::Popover pop;
    auto *inside = new QPushButton(QStringLiteral("inside"));
    pop.setContentView(inside);
    // The anchor opens and closes it, as the main panel's buttons do.
    int anchorClicks = 0, otherClicks = 0;
    // The toggle is what makes the anchor a special case. If its press closed the popover before
    // the click arrived, this handler would find it closed and open it again.
    QObject::connect(anchor, &QPushButton::clicked, [&] {
        ++anchorClicks;
        if (pop.isShown())
            pop.close();
        else
            pop.showRelativeTo(anchor, Qt::RightEdge);
    });
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });

    QTest::mouseClick(anchor, Qt::LeftButton);
    ASSERT_TRUE(pop.isShown());
    EXPECT_EQ(pop.windowHandle()->transientParent(), window->windowHandle());
    QTest::mouseClick(inside, Qt::LeftButton);
    EXPECT_TRUE(pop.isShown());

    // A dialog it opened takes clicks and it stays; a window it did not
    // open closes it.
    QDialog own(&pop);
    QWidget stranger(nullptr, Qt::Tool);
    QPushButton ownButton(QStringLiteral("in the dialog"), &own),
        strangerButton(QStringLiteral("elsewhere"), &stranger);
    // The dialog has to come first: the click in the unrelated window closes the popover, and
    // after that there would be nothing left to keep open.
    for (QPushButton *b : {&ownButton, &strangerButton}) {
        SCOPED_TRACE(b->text().toStdString());
        b->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(b->window()));
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(pop.isShown(), b == &ownButton);
        b->window()->close();
    }

    // Its anchor closes it with one click and does not open it again.
    QTest::mouseClick(anchor, Qt::LeftButton);
    ASSERT_TRUE(pop.isShown());
    QTest::mouseClick(anchor, Qt::LeftButton);
    EXPECT_FALSE(pop.isShown());
    // One click before the loop and two after it all reached the anchor, so the press that closes
    // the popover is not swallowed.
    EXPECT_EQ(anchorClicks, 3);

    // A press elsewhere closes it and still reaches what it pressed.
    QTest::mouseClick(anchor, Qt::LeftButton);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(pop.isShown());
    EXPECT_EQ(otherClicks, 1);

    // Escape in its content closes it.
    QTest::mouseClick(anchor, Qt::LeftButton);
    ASSERT_TRUE(pop.isShown());
    QTest::keyClick(inside, Qt::Key_Escape);
    EXPECT_FALSE(pop.isShown());
}

// Keys as the window system sends them: to the window with the focus, where
// a modal sheet drops those of the windows it blocks.
void typeIntoFocus(const char *text)
{
    // The focus window is looked up again for each character, since a key may move the focus. A
    // window must have the focus at the time, so callers first wait until it has arrived.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(QGuiApplication::focusWindow(), *c);
}

// A click on `w` as the X11 platform handles it: the press itself is
// dropped when a sheet blocks the window, but the window is activated.
void clickOn(QWidget *w)
{
    // `w` must be a shown top-level widget, because a plain child widget usually has no window
    // handle of its own.
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    w->windowHandle()->requestActivate();
}

// Runs what an activation sets off: 0 ms timers, posted and window events.
void settleEvents()
{
    // One pass is not enough: an event handled in it may start a timer or post an event that runs
    // in a later pass. Ten passes give such chains time to end.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A main window with a field of its own and a sheet over it whose name field
// has the keyboard, as the planet creation sheet has.
struct SheetKeyboard : testing::Test {
    void SetUp() override
    {
        main = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        auto *layout = new QVBoxLayout(main.get());
        mainField = new QLineEdit(main.get());
        anchor = new QPushButton(QStringLiteral("Camera"), main.get());
        layout->addWidget(mainField);
        layout->addWidget(anchor);
        main->setGeometry(100, 120, 800, 600);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        mainField->setFocus();
        popover.setContentView(popoverField.get());
        // The popover serves as the connection's context, so the connection ends with it, while
        // the list that the handler writes to still exists.
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &popover,
                         [this](QWindow *w) { focusSeen.push_back(w); });
    }
    void TearDown() override
    {
        popover.close();
        // The pointer is null when the test has already deleted its sheet, and deleting null does
        // nothing.
        delete sheet.data();
        main.reset();
    }

    // Opens a fresh sheet and returns once its field has the keyboard. The sheet of an earlier
    // round must be gone by now, since assigning the new field destroys the one that sheet was
    // showing.
    void openSheet()
    {
        sheet = new ui::Sheet(main.get());
        nameField = std::make_unique<QLineEdit>();
        name = nameField.get();
        sheet->setContentView(name);
        sheet->setFixedSize(340, 168);
        sheet->setCancelHandler([this] {
            ++cancels;
            sheet->end(ui::kModalResponseCancel);
        });
        sheet->begin(main.get());
        // Showing the sheet does not by itself guarantee that it is active with the field focused,
        // so both are asked for and then waited for.
        sheet->activateWindow();
        name->setFocus();
        ASSERT_EVENTUALLY(QApplication::focusWidget() == name);
    }

    // Tells whether `w` had the focus at some moment since the list was last cleared. Looking at
    // the final state alone could not tell a focus that went away and came back from a click that
    // had no effect yet.
    bool focusCameTo(QWidget *w) const
    {
        return std::find(focusSeen.begin(), focusSeen.end(), w->windowHandle()) != focusSeen.end();
    }

    std::unique_ptr<QWidget> main;
    QLineEdit *mainField = nullptr;
    QPushButton *anchor = nullptr;
    // May hold null, which Qt reports when no window of the program has the focus. The pointers
    // are compared and not followed, so an entry may outlast its window.
    std::vector<QWindow *> focusSeen;
    // The content views belong to the test, not to the windows that show them.
    std::unique_ptr<QLineEdit> popoverField = std::make_unique<QLineEdit>();
    std::unique_ptr<QLineEdit> nameField;
    // Declared after the field it shows and after the focus list, so it is destroyed before either
    // of them.
    ui::Popover popover;
    QPointer<ui::Sheet> sheet;
    QLineEdit *name = nullptr;
    int cancels = 0;
};

// A click on what the sheet blocks gives the keyboard back to the sheet's
// field: what is typed after it arrives there and Escape cancels the sheet.
// A window the sheet does not block keeps the keyboard it took.
TEST_F(SheetKeyboard, AClickThatTheSheetBlocksGivesTheKeyboardBackToTheSheet)
{
    // What is clicked and what should follow. Each case sets one of the two functions: `before`
    // for windows that the sheet finds on screen, `after` for those that need the open sheet or
    // come later than it.
    struct Case {
        const char *what;
        // Makes what is clicked (before the sheet opens or after) and returns it.
        std::function<QWidget *(SheetKeyboard &)> before, after;
        bool blocked;
    };
    // Owns the window that an `after` function makes. It is declared ahead of the table because
    // the lambdas there refer to it.
    std::unique_ptr<QWidget> keep;
    const Case cases[] = {
        {"the main window: its title bar, menu bar or scene", [](SheetKeyboard &f) { return f.main.get(); }, {}, true},
        {"a popover left on screen",
         [](SheetKeyboard &f) -> QWidget * {
             f.popover.showRelativeTo(f.anchor, Qt::RightEdge);
             return &f.popover;
         },
         {},
         true},
        {"a dialog the sheet opened",
         {},
         [&keep](SheetKeyboard &f) -> QWidget * {
             // A window-modal sheet blocks its parent window and that window's ancestors, but not
             // its own children, so this dialog may keep the keyboard.
             keep = std::make_unique<QDialog>(f.sheet.data());
             new QLineEdit(keep.get());
             keep->show();
             return keep.get();
         },
         false},
        {"a window of the program's own that the sheet does not block",
         {},
         [&keep](SheetKeyboard &) -> QWidget * {
             // Without a parent this window is outside the family of windows that a window-modal
             // sheet blocks.
             keep = std::make_unique<QWidget>();
             new QLineEdit(keep.get());
             keep->show();
             return keep.get();
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *clicked = c.before ? c.before(*this) : nullptr;
        openSheet();
        typeIntoFocus("Ma");
        if (c.after)
            clicked = c.after(*this);
        ASSERT_TRUE(clicked && clicked->isVisible());
        // Drops the changes caused by opening the windows, so that what is found later comes from
        // the click.
        focusSeen.clear();

        clickOn(clicked);
        if (c.blocked) {
            // Both halves are needed: the clicked window must have had the focus, and the field
            // must have it again. The second half alone is already true before the click is
            // handled.
            ASSERT_EVENTUALLY(focusCameTo(clicked) && QApplication::focusWidget() == name);
            EXPECT_EQ(QApplication::activeWindow(), sheet.data());
            // The field still holds "Ma" from before the click, so "Mars" shows that the first
            // part was kept and the new keys were added behind it.
            typeIntoFocus("rs");
            EXPECT_EQ(name->text(), QStringLiteral("Mars"));
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
            EXPECT_EQ(cancels, 1);
            EXPECT_FALSE(sheet->isVisible());
        } else {
            ASSERT_EVENTUALLY(QApplication::activeWindow() == clicked);
            // This case expects nothing to happen, so there is no condition to wait for. The
            // events are run to give a late refocus the chance to show itself.
            settleEvents();
            EXPECT_EQ(QApplication::activeWindow(), clicked) << "the sheet took the keyboard from it";
            EXPECT_EQ(name->text(), QStringLiteral("Ma"));
            // The dialog in `keep` is a child of the sheet in one case. It has to go before the
            // sheet, which would otherwise delete it while `keep` still owns it.
            keep.reset();
            sheet->end(ui::kModalResponseCancel);
        }
        EXPECT_TRUE(mainField->text().isEmpty()) << "keys reached the blocked window";
        popover.close();
        delete sheet.data();
        cancels = 0;
        // The next round starts as the first did, with the main window active and no sheet.
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
}

// With a modal window over the sheet (an alert, a folder chooser the sheet
// opened), a click on the sheet or on the main window gives the keyboard to
// that window on top, and Escape reaches it.
TEST_F(SheetKeyboard, AModalWindowOverTheSheetTakesTheKeyboardBack)
{
    struct Case {
        const char *what;
        // Opens the window over the sheet and returns the control that has its keyboard.
        std::function<QWidget *(SheetKeyboard &)> open;
    };
    // Filled only by the second case; in the alert's round it stays empty and resetting it does
    // nothing.
    std::unique_ptr<QDialog> chooser;
    const Case cases[] = {
        {"an alert over the sheet",
         [](SheetKeyboard &f) -> QWidget * {
             auto *alert = new ui::Alert;
             alert->setMessageText(QStringLiteral("The name is taken."));
             // The alert begins on the main window while the sheet is already attached there. No
             // button was added, so the control returned is the one it gives itself.
             alert->beginSheetModalForWindow(f.main.get(), {});
             return alert->buttons().first();
         }},
        {"a folder chooser the sheet opened",
         [&chooser](SheetKeyboard &f) -> QWidget * {
             chooser = std::make_unique<QDialog>(f.sheet.data());
             // Application modality also blocks the sheet, although the sheet is this dialog's
             // parent.
             chooser->setWindowModality(Qt::ApplicationModal);
             auto *path = new QLineEdit(chooser.get());
             chooser->show();
             path->setFocus();
             return path;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openSheet();
        QWidget *control = c.open(*this);
        // An alert deletes itself after its answer, so the window is watched through a QPointer.
        // The check after Escape accepts either a deleted window or a hidden one.
        QPointer<QWidget> top = control->window();
        top->activateWindow();
        ASSERT_EVENTUALLY(QApplication::focusWidget() == control);
        // Both windows underneath are clicked in turn without reopening anything, so the window on
        // top has to win the keyboard back twice.
        for (QWidget *clicked : {static_cast<QWidget *>(sheet.data()), main.get()}) {
            focusSeen.clear();
            clickOn(clicked);
            ASSERT_EVENTUALLY(focusCameTo(clicked) && QApplication::focusWidget() == control)
                << "after a click on " << clicked->metaObject()->className();
        }
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        EXPECT_TRUE(!top || !top->isVisible());
        EXPECT_TRUE(sheet->isVisible());
        // Escape answered the window on top; had it reached the sheet as well, the cancel handler
        // would have counted it.
        EXPECT_EQ(cancels, 0);
        // The chooser is a child of the sheet and the alert may still be waiting for its deferred
        // deletion, so both are cleared away before the sheet is deleted.
        chooser.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete sheet.data();
    }
}

// Creating the scripted service makes it the current one and destroying it brings back the
// previous one, which is why it lives in a block of its own. Comparing addresses shows that the
// same object is back.
TEST(FileDialogService, ScriptedServiceStandsInAndRestoresTheDefault)
{
    ui::FileDialogService *before = &ui::fileDialogs();
    {
        ui::ScriptedFileDialogs scripted;
        EXPECT_EQ(&ui::fileDialogs(), &scripted);
        scripted.answer(QStringLiteral("/tmp/a/picture.png"));
        ui::FileDialogRequest save;
        save.mode = ui::FileDialogRequest::Mode::Save;
        save.allowedExtensions = {QStringLiteral("png")};
        // The request goes through ui::fileDialogs(), the way other code reaches the service. The
        // one queued answer is used up here, so the second run finds none and counts as cancelled.
        // Both requests are recorded.
        const ui::FileDialogResult first = ui::fileDialogs().runModal(nullptr, save);
        EXPECT_TRUE(first.accepted);
        EXPECT_EQ(first.path(), QStringLiteral("/tmp/a/picture.png"));
        EXPECT_EQ(first.directory, QStringLiteral("/tmp/a"));
        const ui::FileDialogResult second = ui::fileDialogs().runModal(nullptr, save);
        EXPECT_FALSE(second.accepted) << "nothing queued: cancelled";
        ASSERT_EQ(scripted.requests.size(), 2);
        EXPECT_EQ(scripted.requests.first().allowedExtensions, QStringList{QStringLiteral("png")});
    }
    EXPECT_EQ(&ui::fileDialogs(), before);
}

} // namespace
