/*
 * Checks gradient background views by building their images and reading pixels back. A view is
 * sized first, then refreshMe or awakeFromNib builds its image, and the checks look at that image
 * or at what the view paints from it; before such a build the view holds no image. Painting is
 * done over a sentinel colour, so untouched pixels can be told from painted ones.
 */
#include "Background/GradientBackgroundView.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QRgb kUnpainted = qRgb(1, 2, 3);

// What the view paints, over a sentinel colour, without any background.
QImage rendered(QWidget &view)
{
    QImage out(view.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(kUnpainted);
    // Empty flags leave out the window background and child widgets, which would otherwise be
    // drawn over the sentinel and make untouched pixels look painted.
    view.render(&out, QPoint(), QRegion(), QWidget::RenderFlags());
    return out;
}

bool painted(const QImage &img, int x, int y)
{
    return img.pixel(x, y) != kUnpainted;
}

} // namespace

TEST(GradientBackgroundView, RebuildingLeavesExactlyTheViewsStops)
{
    background::BackgroundView10 view;
    EXPECT_EQ(view.objectName(), "backview10");
    EXPECT_EQ(view.image(), nullptr);
    EXPECT_TRUE(view.colorArray().isEmpty());
    EXPECT_TRUE(view.key1a().isEmpty());
    view.resize(50, 40);
    // Building four times shows that old stops are replaced: piled up, they would be 12 and not 3.
    for (int i = 0; i < 4; ++i)
        view.refreshMe();
    ASSERT_EQ(view.colorArray().size(), 3);
    const char *expected[3][4] = {
        {"0", "0", "255", "0.083336"}, {"0", "0", "168", "0.228819"}, {"0", "181", "255", "0.980001"}};
    for (int i = 0; i < 3; ++i) {
        const gradients::gradientStop &s = view.colorArray()[i];
        EXPECT_EQ(s.value("red"), expected[i][0]);
        EXPECT_EQ(s.value("green"), expected[i][1]);
        EXPECT_EQ(s.value("blue"), expected[i][2]);
        EXPECT_EQ(s.value("alpha"), "100");
        EXPECT_EQ(s.value("position"), expected[i][3]);
    }
    EXPECT_EQ(view.dict(), view.colorArray().back());
    EXPECT_EQ(view.key1a(), "red");
    EXPECT_EQ(view.key1e(), "position");
}

// Sizes in the table other than 500 x 300 belong to images that do not follow the view's size in
// that direction.
TEST(GradientBackgroundView, EachViewRendersItsSizeAndAngle)
{
    struct Case {
        std::unique_ptr<background::gradientBackgroundView> view;
        const char *name;
        QSizeF size;
    };
    Case cases[] = {
        {std::make_unique<background::BackgroundView1>(), "BackgroundView1", {500, 300}},
        {std::make_unique<background::BackgroundView10>(), "backview10", {500, 300}},
        {std::make_unique<background::BackgroundView11>(), "BackgroundView11", {6500, 300}},
        {std::make_unique<background::BackgroundView12>(), "BackgroundView12", {356, 6500}},
        {std::make_unique<background::BackgroundView13>(), "BackgroundView13", {500, 300}},
        {std::make_unique<background::BackgroundView14>(), "BackgroundView14", {356, 6500}},
    };
    for (Case &c : cases) {
        c.view->resize(500, 300);
        c.view->awakeFromNib();
        // Ends the test before the lines below would read through a null pointer.
        ASSERT_NE(c.view->image(), nullptr) << c.name;
        EXPECT_EQ(c.view->objectName(), c.name);
        EXPECT_EQ(c.view->image()->size(), c.size) << c.name;
        EXPECT_EQ(c.view->image()->bitmap().size(), c.size.toSize()) << c.name;
    }
    // The colours and directions: 10 runs top to bottom, its first colour
    // held down to 0.083336; 12 left to right; 1 at 60 degrees (its top
    // right is the far end).
    const QImage v10 = cases[1].view->image()->bitmap();
    EXPECT_EQ(v10.pixel(0, 0), qRgb(0, 0, 255));
    // Row 20 of 300 lies at about 0.07, still before the first stop at 0.083336, while row 299
    // lies beyond the last one at 0.980001, so both show pure stop colours.
    EXPECT_EQ(v10.pixel(499, 20), qRgb(0, 0, 255));
    EXPECT_EQ(v10.pixel(250, 299), qRgb(0, 181, 255));
    const QImage v12 = cases[3].view->image()->bitmap();
    EXPECT_EQ(v12.pixel(0, 3000), qRgb(218, 236, 252));
    EXPECT_EQ(v12.pixel(355, 10), qRgb(207, 233, 252));
    const QImage v1 = cases[0].view->image()->bitmap();
    EXPECT_EQ(v1.pixel(0, 299), qRgb(9, 38, 80));
    EXPECT_EQ(v1.pixel(499, 0), qRgb(17, 51, 66));
    const QImage v13 = cases[4].view->image()->bitmap();
    EXPECT_EQ(v13.pixel(7, 0), qRgb(181, 254, 1));
    EXPECT_EQ(v13.pixel(7, 299), qRgb(105, 144, 1));
}

TEST(GradientBackgroundView, DrawsNothingBeforeItsFirstImage)
{
    background::BackgroundView13 view;
    view.resize(30, 20);
    const QImage img = rendered(view);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_FALSE(painted(img, x, y));
}

TEST(GradientBackgroundView, ImageIsAnchoredAtTheBottomLeftAndClipped)
{
    // 356 x 6500 in a 500 x 300 view: only the leftmost 356 points are
    // painted, with the image's bottom rows.
    background::BackgroundView14 view;
    view.resize(500, 300);
    view.awakeFromNib();
    const QImage img = rendered(view);
    const QImage source = view.image()->bitmap();
    for (int y : {0, 150, 299}) {
        EXPECT_TRUE(painted(img, 0, y));
        EXPECT_TRUE(painted(img, 355, y));
        EXPECT_FALSE(painted(img, 356, y));
        EXPECT_FALSE(painted(img, 499, y));
        // View row y shows image row 6200 + y: the view's bottom row 299 falls on 6499, the last
        // row of the image.
        EXPECT_EQ(img.pixel(100, y), source.pixel(100, 6500 - 300 + y)) << y;
    }
    EXPECT_EQ(img.pixel(10, 299), qRgb(207, 233, 252));
}

// Resizing alone leaves the image as it was; refreshMe is what brings it to the new size.
TEST(GradientBackgroundView, KeepsItsOldImageUntilRebuilt)
{
    background::BackgroundView10 view;
    view.resize(100, 80);
    view.awakeFromNib();
    view.resize(200, 150);
    // Drawn at the bottom left at its old size; the rest stays unpainted.
    QImage img = rendered(view);
    EXPECT_EQ(view.image()->size(), QSizeF(100, 80));
    // The image covers columns 0 to 99 and, with 150 - 80 = 70, rows 70 to 149, so the checks sit
    // on both sides of its right and top edges.
    EXPECT_TRUE(painted(img, 0, 149));
    EXPECT_TRUE(painted(img, 99, 70));
    EXPECT_FALSE(painted(img, 100, 149));
    EXPECT_FALSE(painted(img, 0, 69));
    EXPECT_EQ(img.pixel(50, 70), qRgb(0, 0, 255)); // the old image's top row

    view.refreshMe();
    EXPECT_EQ(view.image()->size(), QSizeF(200, 150));
    img = rendered(view);
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(199, 149), qRgb(0, 181, 255));

    // A view without area renders an image without pixels and draws nothing.
    view.resize(0, 0);
    view.refreshMe();
    // The image object exists even without an area; it is empty, which isNull reports, and the
    // pointer itself is not null.
    ASSERT_NE(view.image(), nullptr);
    EXPECT_TRUE(view.image()->isNull());
}
