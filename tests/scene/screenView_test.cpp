#include "scene/screenView.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

const QColor kLight(252, 252, 252); // 0.99
const QColor kDark(191, 191, 191);  // 0.75

QImage picture(screenView &v)
{
    return v.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool near(const QColor &a, const QColor &b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && a.alpha() == b.alpha();
}

// The square colour the checkerboard must show at a pixel, squares of `side` from the top left.
QColor squareAt(int x, int y, double side = 20)
{
    return ((int(x / side) + int(y / side)) % 2 == 0) ? kLight : kDark;
}

class ScreenViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(600, 420);
        view.hideAxes(false);
    }
    screenView view;
};

TEST_F(ScreenViewTest, NewViewShowsTheCheckerboardFromTheTopLeftAndTheAxes)
{
    screenView fresh;
    fresh.resize(600, 420);
    fresh.refreshMe();
    EXPECT_EQ(fresh.currentColor(), 0);
    EXPECT_TRUE(fresh.axesShown());

    view.refreshMe();
    const QImage img = picture(view);
    ASSERT_EQ(img.size(), QSize(600, 420));
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 3)
            ASSERT_TRUE(near(img.pixelColor(x, y), squareAt(x, y))) << x << "," << y;
    // Exact square edges: 19 is still the first square, 20 the next.
    EXPECT_TRUE(near(img.pixelColor(19, 0), kLight));
    EXPECT_TRUE(near(img.pixelColor(20, 0), kDark));
    EXPECT_TRUE(near(img.pixelColor(0, 20), kDark));
    EXPECT_TRUE(near(img.pixelColor(20, 20), kLight));
}

TEST_F(ScreenViewTest, SolidBackdropsFillTheViewAndOtherIndicesGiveTheCheckerboard)
{
    const std::pair<qint64, QColor> solids[] = {
        {1, QColor(255, 255, 255)}, {2, QColor(0, 0, 0)},     {3, QColor(20, 30, 80)},  {4, QColor(15, 10, 50)},
        {5, QColor(5, 5, 20)},      {6, QColor(255, 255, 0)}, {7, QColor(255, 128, 0)}, {8, QColor(0, 0, 255)},
    };
    for (const auto &[index, colour] : solids) {
        view.setColor(index);
        EXPECT_EQ(view.currentColor(), index);
        const QImage img = picture(view);
        for (QPoint p : {QPoint(0, 0), QPoint(599, 419), QPoint(300, 210), QPoint(17, 403)})
            EXPECT_TRUE(near(img.pixelColor(p), colour)) << "index " << index << " at " << p.x() << "," << p.y();
    }
    for (qint64 index : {9, -1, 0, 1000}) {
        view.setColor(index);
        EXPECT_EQ(view.currentColor(), index);
        const QImage img = picture(view);
        EXPECT_TRUE(near(img.pixelColor(5, 5), kLight)) << index;
        EXPECT_TRUE(near(img.pixelColor(25, 5), kDark)) << index;
    }
}

TEST_F(ScreenViewTest, TheCheckerboardStretchesWithTheViewUntilRefreshed)
{
    view.setColor(0);
    view.resize(1200, 840); // twice the size: the old image is only stretched
    QImage img = picture(view);
    EXPECT_TRUE(near(img.pixelColor(39, 5), kLight));
    EXPECT_TRUE(near(img.pixelColor(41, 5), kDark));
    view.refreshMe();
    img = picture(view);
    EXPECT_TRUE(near(img.pixelColor(21, 5), kDark));
    EXPECT_TRUE(near(img.pixelColor(1199, 839), squareAt(1199, 839)));
    // A solid colour comes out the same either way.
    view.setColor(3);
    view.resize(300, 200);
    EXPECT_TRUE(near(picture(view).pixelColor(150, 100), QColor(20, 30, 80)));
}

enum Channel { Red, Green, Blue };

// Pixels of `img` inside `r` in which one channel clearly leads (smoothed
// lines are partly white, so the hue is what tells them apart).
int countLike(const QImage &img, const QRect &r, Channel ch)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int v[3] = {c.red(), c.green(), c.blue()};
            n += (v[ch] - v[(ch + 1) % 3] > 60 && v[ch] - v[(ch + 2) % 3] > 60) ? 1 : 0;
        }
    return n;
}

TEST_F(ScreenViewTest, AxesMeetAtTheCentreWithTheirLabelsWhateverTheSize)
{
    const Channel red = Red, green = Green, blue = Blue;
    for (QSize size : {QSize(600, 420), QSize(1001, 777)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        view.resize(size);
        view.setColor(1); // white, so every coloured pixel belongs to the axes
        view.hideAxes(true);
        const QImage img = picture(view);
        const double cx = size.width() / 2.0, cy = size.height() / 2.0;
        const int x0 = int(cx), y0 = int(cy);
        // X: a red line to the right of the centre, 160 long, not beyond.
        EXPECT_GE(countLike(img, QRect(x0 + 2, y0 - 1, 140, 3), red), 140);
        EXPECT_EQ(countLike(img, QRect(x0 - 60, y0 - 3, 55, 7), red), 0);
        // Its head spreads 5 up and down near the tip.
        EXPECT_GT(countLike(img, QRect(x0 + 146, y0 - 5, 6, 2), red), 0);
        EXPECT_GT(countLike(img, QRect(x0 + 146, y0 + 3, 6, 2), red), 0);
        // Y: a green line upward (y grows down on the screen).
        EXPECT_GE(countLike(img, QRect(x0 - 1, y0 - 142, 3, 140), green), 140);
        EXPECT_EQ(countLike(img, QRect(x0 - 3, y0 + 5, 7, 55), green), 0);
        // Labels: X right of the X tip, Y above the Y tip, Z below-left of the centre.
        EXPECT_GT(countLike(img, QRect(x0 + 165, y0 - 8, 14, 18), red), 8);
        EXPECT_GT(countLike(img, QRect(x0 - 5, y0 - 183, 14, 18), green), 8);
        EXPECT_GT(countLike(img, QRect(x0 - 5, y0 + 8, 14, 18), blue), 8);
        // Nothing blue or green beyond the labels' own places.
        EXPECT_EQ(countLike(img, QRect(x0 + 30, y0 + 30, 100, 100), blue), 0);
    }

    view.hideAxes(false);
    const QImage plain = picture(view);
    EXPECT_EQ(countLike(plain, plain.rect(), Red), 0);
    EXPECT_EQ(countLike(plain, plain.rect(), Blue), 0);
    view.hideAxes(true);
    EXPECT_GT(countLike(picture(view), plain.rect(), Red), 100);
}

TEST(ScreenViewHelpers, CheckerboardAndTextHelpers)
{
    const image::PointImage board =
        screenView::getCheckboard(10, 35.5, 20, image::RGBColor{1, 0, 0, 1}, image::RGBColor{0, 0, 1, 1});
    ASSERT_FALSE(board.isNull());
    EXPECT_EQ(board.bitmap().size(), QSize(35, 20));
    EXPECT_EQ(board.bitmap().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(board.bitmap().pixelColor(10, 0), QColor(Qt::blue));
    EXPECT_EQ(board.bitmap().pixelColor(34, 19), QColor(Qt::red));
    EXPECT_EQ(board.bitmap().pixelColor(34, 9), QColor(Qt::blue));
    EXPECT_TRUE(screenView::getCheckboard(20, -5, 10, image::RGBColor::white(), image::RGBColor::black()).isNull());

    const auto text = screenView::makeAttributedText("X", "Helvetica", 16, image::RGBColor{0, 0, 1, 1});
    EXPECT_EQ(text.text, "X");
    EXPECT_EQ(text.font.pixelSize(), 16);
    EXPECT_EQ(text.color, QColor(Qt::blue));
}

} // namespace
