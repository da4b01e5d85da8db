/*
 * Checks which window the Close command acts on. For each way of asking, a fresh delegate is
 * started and Close is given with the tour active, which must hide the tour and leave the main
 * window up. Ctrl+W in the main window must then hide that window and call terminate once.
 * Delegate turns the end of the program into a number the test can read.
 */
#include "app/AppDelegate.h"
#include "shell/ActiveWindow.h"
#include "shell/IntroductionWindow.h"
#include "shell/Menus.h"
#include "shell/mainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Delegate : public app::AppDelegate {
public:
    int terminations = 0;
    void terminate() override { ++terminations; }
};

} // namespace

TEST(CloseWindow, CloseClosesTheWindowTheUserIsInAndOnlyTheMainWindowEndsTheProgram)
{
    enum class Way { KeyInTheTour, MenuChosenFromTheTour };
    for (const Way way : {Way::KeyInTheTour, Way::MenuChosenFromTheTour}) {
        const char *what = way == Way::KeyInTheTour ? "Ctrl+W in the tour" : "File, Close from the tour";
        // Each pass ends with the main window closed, so the next way needs a delegate of its own.
        Delegate d;
        d.start({});
        QWidget *tour = d.introductionWindow();
        ASSERT_TRUE(tour->isVisible()) << what;
        ASSERT_TRUE(testwindows::activate(tour)) << what;
        if (way == Way::KeyInTheTour) {
            QTest::keyClick(tour, Qt::Key_W, Qt::ControlModifier);
        } else {
            // The press on the bar opens the menu, and the window manager
            // activates the main window; the menu is closed and opened again
            // before Close is chosen.
            QMenuBar *bar = d.mainWindowView()->menuBar();
            QMenu *file = d.menus().fileMenu;
            const QPoint title = bar->actionGeometry(file->menuAction()).center();
            QTest::mousePress(bar, Qt::LeftButton, {}, title);
            ASSERT_EQ(QApplication::activePopupWidget(), file) << what;
            file->close();
            ASSERT_TRUE(testwindows::activate(d.window())) << what;
            QTest::mousePress(bar, Qt::LeftButton, {}, title);
            ASSERT_EQ(QApplication::activePopupWidget(), file) << what;
            // The click lands at the centre of the Close item, in the menu's own coordinates, so
            // the command is chosen by mouse as a user would and not by trigger().
            QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(d.menus().fileClose).center());
        }
        EXPECT_FALSE(tour->isVisible()) << what;
        EXPECT_TRUE(d.window()->isVisible()) << what;
        EXPECT_EQ(d.terminations, 0) << what;

        // In the main window, Close closes it, and that ends the program.
        ASSERT_TRUE(testwindows::activate(d.window())) << what;
        QTest::keyClick(d.window(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(d.window()->isVisible()) << what;
        EXPECT_EQ(d.terminations, 1) << what;
    }
}
