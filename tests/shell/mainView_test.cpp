#include "shell/mainView.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QColor pixel(const mainView &v, int x, int yFromTop)
{
    return v.myImage()->bitmap().pixelColor(x, yFromTop);
}

TEST(MainView, PictureIsBlackWithTheBandAlongItsTop24Points)
{
    mainView v;
    v.resize(800, 600);
    EXPECT_EQ(v.myImage(), nullptr) << "no picture before the first rendering";
    v.refreshMain();
    ASSERT_NE(v.myImage(), nullptr);
    EXPECT_EQ(v.myImage()->bitmap().size(), QSize(800, 600));
    EXPECT_EQ(v.myImage()->size(), QSizeF(800, 600));

    // Black from y = 0 to 576 (bottom-up), the band from 576 to 600.
    for (int row : {24, 300, 599})
        EXPECT_EQ(pixel(v, 400, row), QColor(Qt::black)) << "row " << row;
    // Inside the band (rows 0..23 from the top, position 0 at the top):
    // black at the very edge, then the greys of the stops down to the
    // darkest at the bottom.
    EXPECT_EQ(pixel(v, 400, 0), QColor(Qt::black));
    EXPECT_NEAR(pixel(v, 400, 1).red(), 99, 4);
    EXPECT_NEAR(pixel(v, 400, 11).red(), 72, 4);
    EXPECT_NEAR(pixel(v, 400, 12).red(), 53, 4);
    EXPECT_NEAR(pixel(v, 400, 23).red(), 41, 3);
    EXPECT_EQ(pixel(v, 400, 11).red(), pixel(v, 400, 11).blue()) << "grey";
    EXPECT_EQ(pixel(v, 0, 11), pixel(v, 799, 11)) << "the band is even across";
}

TEST(MainView, RepeatedRenderingsKeepExactlySixStopsAndTheSamePicture)
{
    mainView v;
    v.resize(640, 480);
    v.refreshMain();
    const QImage first = v.myImage()->bitmap();
    for (int i = 0; i < 20; ++i)
        v.refreshMain();
    ASSERT_EQ(v.colorArray().size(), 6);
    EXPECT_EQ(v.myImage()->bitmap(), first);
    // The texts stay as they are, "0.0f" included.
    EXPECT_EQ(v.colorArray().first().value(v.key1e()), QStringLiteral("0.0f"));
    EXPECT_EQ(v.colorArray().at(1).value(v.key1a()), QStringLiteral("239"));
    EXPECT_EQ(v.colorArray().last().value(v.key1e()), QStringLiteral("1.000000"));
    EXPECT_EQ(v.dict(), v.colorArray().last());
    for (const auto &stop : v.colorArray())
        EXPECT_EQ(stop.value(v.key1d()), QStringLiteral("100"));
}

TEST(MainView, OverImageDrawsTheOverlayFromItsLowerLeftCorner)
{
    const image::PointImage base = mainView::createColorImage(QSizeF(10, 10), image::RGBColor::black());
    const image::PointImage red = mainView::createColorImage(QSizeF(4, 2), image::RGBColor{1, 0, 0, 1});
    const image::PointImage out = mainView::overImage2(base, red, QPointF(3, 1));
    // y upward: rows 1 and 2 from the bottom are rows 7 and 8 from the top.
    EXPECT_EQ(out.bitmap().pixelColor(3, 8), QColor(Qt::red));
    EXPECT_EQ(out.bitmap().pixelColor(6, 7), QColor(Qt::red));
    EXPECT_EQ(out.bitmap().pixelColor(3, 9), QColor(Qt::black));
    EXPECT_EQ(out.bitmap().pixelColor(3, 6), QColor(Qt::black));
    EXPECT_EQ(out.bitmap().pixelColor(7, 8), QColor(Qt::black));
}

TEST(MainView, ClickOnTheBackgroundIsTakenAndGoesNoFurther)
{
    struct Parent : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent *) override { ++presses; }
    } parent;
    auto *v = new mainView(&parent);
    parent.resize(300, 200);
    v->resize(300, 200);
    parent.show();
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(parent.presses, 0);
}

} // namespace
