#include "support/ImagePixels.h"
#include "toolkit/ImageComposition.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A frameless red square at (x, y) in the screen's points.
std::unique_ptr<QWidget> redSquare(int x, int y, int side)
{
    auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::red);
    w->setPalette(p);
    w->setGeometry(x, y, side, side);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
}

// The screenshot's pixel at (x, y) from the top-left corner.
QColor pixel(const image::Image &shot, int x, int y)
{
    return shot.bestRepresentation().pixelColor(x, y);
}

// Waits until the screenshot shows red at the point, as the X server draws
// the window a little after it is mapped.
image::Image shotShowingRed(int x, int y, bool withCursor)
{
    image::Image shot;
    for (int i = 0; i < 100; ++i) {
        shot = toolkit::takeScreenshot(withCursor);
        if (shot.isValid() && pixel(shot, x, y) == QColor(Qt::red))
            break;
        QTest::qWait(20);
    }
    return shot;
}

// The number of pixels in a square around (x, y) that differ between two shots.
int differences(const image::Image &a, const image::Image &b, int x, int y, int r)
{
    int n = 0;
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i)
            n += pixel(a, i, j) != pixel(b, i, j);
    return n;
}

bool scaled()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
}

} // namespace

TEST(Screenshot, TheWholeScreenOnePointPerPixel)
{
    if (scaled())
        GTEST_SKIP() << "the 1x case";
    const auto square = redSquare(100, 100, 60);
    const image::Image shot = shotShowingRed(130, 130, false);
    ASSERT_TRUE(shot.isValid());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(shot.size(), QSizeF(screen));
    EXPECT_EQ(shot.bestRepresentation().size(), screen);
    EXPECT_EQ(pixel(shot, 101, 101), QColor(Qt::red));
    EXPECT_NE(pixel(shot, 98, 98), QColor(Qt::red));
}

TEST(Screenshot, TheCursorIsDrawnAtThePointer)
{
    if (scaled())
        GTEST_SKIP() << "the 1x case";
    const auto square = redSquare(300, 300, 200);
    QCursor::setPos(400, 400);
    QTest::qWait(50);
    const image::Image bare = shotShowingRed(350, 350, false);
    const image::Image withCursor = shotShowingRed(350, 350, true);
    ASSERT_TRUE(bare.isValid() && withCursor.isValid());
    // The cursor shows round the pointer, and nowhere far from it.
    EXPECT_GT(differences(bare, withCursor, 400, 400, 6), 3);
    EXPECT_EQ(differences(bare, withCursor, 320, 470, 6), 0);
}

TEST(Screenshot, AtTwiceTheScaleInDevicePixels)
{
    if (!scaled()) {
        // Runs this test again in a process of its own with the scale factor set.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=Screenshot.AtTwiceTheScaleInDevicePixels")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        return;
    }
    const auto square = redSquare(100, 100, 60); // 120 x 120 device pixels at (200, 200)
    QCursor::setPos(130, 130);
    QTest::qWait(50);
    const image::Image bare = shotShowingRed(260, 260, false);
    ASSERT_TRUE(bare.isValid());
    const QScreen *screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(bare.bestRepresentation().size(), screen->geometry().size() * 2);
    EXPECT_EQ(pixel(bare, 202, 202), QColor(Qt::red));
    EXPECT_EQ(pixel(bare, 318, 318), QColor(Qt::red));
    EXPECT_NE(pixel(bare, 196, 196), QColor(Qt::red));
    const image::Image withCursor = shotShowingRed(210, 210, true);
    // The pointer at (130, 130) points is at (260, 260) in the picture.
    EXPECT_GT(differences(bare, withCursor, 260, 260, 8), 3);
    EXPECT_EQ(differences(bare, withCursor, 130, 130, 8), 0);
}
