#include "platform/controls/ColorPanel.h"
#include "platform/controls/ColorWell.h"
#include "platform/ui/FocusReturn.h"
#include "platform/ui/Popover.h"
#include "support/Eventually.h"

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The colour dialog stands beside the small window of the well that opened
// it (a popover), on whichever side the screen has room, never over it.
TEST(ColorPanel, StandsBesideTheWellsWindowWhereTheScreenHasRoom)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *what;
        int left;
    } cases[] = {
        {"room on the right", screen.left() + 40},
        {"room on the left only", screen.right() - 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget holder(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        controls::ColorWell well(&holder);
        well.setGeometry(20, 20, 44, 24);
        holder.setGeometry(c.left, screen.top() + 200, 240, 180);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        QTest::mouseClick(&well, Qt::LeftButton);
        QColorDialog *panel = controls::dialog();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        EXPECT_FALSE(panel->frameGeometry().intersects(holder.frameGeometry()))
            << "the dialog covers the well's window";
        EXPECT_TRUE(screen.contains(panel->frameGeometry()));
        panel->reject();
    }
}

// On a real X server with no window manager the dialog's window going
// leaves X's focus to no one: the popover whose well opened it takes the
// keyboard back, not the main window behind it, so Escape then closes it.
TEST(ColorPanel, ThePopoverHoldsTheKeyboardAgainOnceTheDialogCloses)
{
    QWidget main;
    auto *button = new QPushButton(QStringLiteral("Light"), &main);
    (new QVBoxLayout(&main))->addWidget(button);
    main.setGeometry(200, 200, 400, 300);
    ui::FocusReturn focusReturn(&main);
    main.show();
    main.activateWindow();
    ASSERT_EVENTUALLY(QApplication::activeWindow() == &main);

    controls::ColorWell well;
    ui::Popover popover;
    popover.setContentView(&well);
    const struct {
        const char *what;
        void (*close)(QColorDialog *);
    } closers[] = {
        {"Cancel", [](QColorDialog *d) { d->reject(); }},
        {"OK", [](QColorDialog *d) { d->accept(); }},
    };
    for (const auto &c : closers) {
        SCOPED_TRACE(c.what);
        popover.showRelativeTo(button, Qt::RightEdge);
        ASSERT_EVENTUALLY(QApplication::activeWindow() == &popover);
        QTest::mouseClick(&well, Qt::LeftButton);
        QColorDialog *panel = controls::dialog();
        ASSERT_NE(panel, nullptr);
        ASSERT_EVENTUALLY(QApplication::activeWindow() == panel);
        c.close(panel);
        ASSERT_EVENTUALLY(QApplication::activeWindow() == &popover);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(popover.isShown());
        ASSERT_EVENTUALLY(QApplication::activeWindow() == &main);
    }
}

} // namespace
