#include "platform/screen/ScreenCapture.h"

#include <QColor>
#include <gtest/gtest.h>

// A 4 x 4 cursor: red, its hot spot marked green at (1, 2).
static screen::Cursor cursorAt(QPoint position, QSize desktop)
{
    screen::Cursor c;
    c.image = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    c.image.fill(Qt::red);
    c.image.setPixelColor(1, 2, Qt::green);
    c.hotSpot = QPoint(1, 2);
    c.position = position;
    c.desktop = desktop;
    return c;
}

TEST(ScreenCapture, TheCursorsHotSpotLandsOnThePointer)
{
    QImage desktop(100, 80, QImage::Format_ARGB32_Premultiplied);
    desktop.fill(Qt::black);
    const QImage out = screen::withCursor(desktop, cursorAt(QPoint(50, 40), desktop.size()));
    EXPECT_EQ(out.pixelColor(50, 40), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(49, 38), QColor(Qt::red)); // the cursor's top-left corner
    EXPECT_EQ(out.pixelColor(48, 40), QColor(Qt::black));
    EXPECT_EQ(desktop.pixelColor(50, 40), QColor(Qt::black)); // the input is not changed

    // A picture at half the desktop's pixels: position and cursor scale with it.
    QImage half(50, 40, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::black);
    const QImage scaled = screen::withCursor(half, cursorAt(QPoint(50, 40), QSize(100, 80)));
    EXPECT_NE(scaled.pixelColor(25, 19), QColor(Qt::black));
    EXPECT_EQ(scaled.pixelColor(27, 22), QColor(Qt::black));

    // No cursor, no change.
    EXPECT_EQ(screen::withCursor(desktop, std::nullopt), desktop);
    EXPECT_TRUE(screen::withCursor(QImage(), cursorAt(QPoint(1, 1), QSize(4, 4))).isNull());
}
