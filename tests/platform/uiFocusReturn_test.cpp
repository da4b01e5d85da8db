#include "platform/ui/FocusReturn.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Sheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// A sheet, a dialog and a popover each leave the keyboard focus with the
// main window's field once they close, so the next keystroke lands there.
TEST(FocusReturn, TheMainWindowGetsTheFocusBackWhenAnotherWindowCloses)
{
    QWidget main;
    auto *layout = new QVBoxLayout(&main);
    auto *field = new QLineEdit(&main);
    layout->addWidget(field);
    main.resize(400, 300);
    ui::FocusReturn focusReturn(&main);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    field->setFocus();

    auto giveBackAfter = [&](QWidget *other, const char *what) {
        SCOPED_TRACE(what);
        other->show();
        other->activateWindow();
        QTest::qWait(20);
        other->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 2000));
        EXPECT_EQ(QApplication::activeWindow(), &main);
    };
    QDialog dialog(&main);
    dialog.setWindowModality(Qt::WindowModal);
    giveBackAfter(&dialog, "sheet");
    QWidget tool(&main, Qt::Tool);
    giveBackAfter(&tool, "dialog");
    ui::Popover popover;
    popover.setContentView(nullptr);
    giveBackAfter(&popover, "popover");
}

// A dialog opened from a popover that is still up (its colour dialog)
// leaves the focus with the popover, not the main window, so Escape and
// typing reach it.
TEST(FocusReturn, ADialogLeavesTheFocusWithThePopoverThatOpenedIt)
{
    QWidget main;
    main.resize(400, 300);
    ui::FocusReturn focusReturn(&main);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    ui::Popover popover;
    auto *field = new QLineEdit;
    popover.setContentView(field);
    popover.show();
    popover.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popover));
    QDialog dialog(&popover);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &popover; }, 2000));
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(QApplication::focusWidget(), field);
}
