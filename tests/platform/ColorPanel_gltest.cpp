#include "platform/controls/ColorPanel.h"
#include "platform/controls/ColorWell.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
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

} // namespace
