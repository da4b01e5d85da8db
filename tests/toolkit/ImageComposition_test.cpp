/*
 * Checks the functions that build pictures from other pictures: borders, watermarks, crops, turns,
 * flips, overlays, shadows, TIFF data and snapshots. Small images with known colours go in, and
 * single pixels of the result are compared through testpix::at, whose y counts upward from the
 * bottom row, while QImage rows count downward. clipImage and watermarkImage draw into the image
 * they are given and return that same image; the crop, turn, flip and overlay functions are
 * expected to give a new one. Input that cannot be drawn gives an invalid image, an unchanged one
 * or a transparent one, depending on the function.
 */
#include "core/helpers/SharedHelpers.h"
#include "platform/image/ImageFiles.h"
#include "platform/log/SystemLog.h"
#include "support/ImagePixels.h"
#include "support/TestEnv.h"
#include "toolkit/ImageComposition.h"

#include <QBuffer>
#include <QImageReader>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using image::Image;
using testpix::near;

namespace {

const image::RGBColor kRed{1, 0, 0, 1};
const image::RGBColor kBlack{0, 0, 0, 1};

// A picture whose lower-left pixel is black, on white.
Image marked(int w, int h)
{
    // The mark is a block of two by two pixels. Its lowest row is h - 1 in QImage's downward
    // count, which is y = 0 for testpix::at, so w and h must be at least 2.
    QImage bits(w, h, QImage::Format_ARGB32_Premultiplied);
    bits.fill(Qt::white);
    bits.setPixelColor(0, h - 1, Qt::black);
    bits.setPixelColor(1, h - 1, Qt::black);
    bits.setPixelColor(0, h - 2, Qt::black);
    bits.setPixelColor(1, h - 2, Qt::black);
    return Image::fromBitmap(bits);
}

// The box of reddish pixels, with y turned upward: in an image 100 high, row 89 becomes y = 10.
// White fails the green limit and faint edge pixels fail the alpha limit. Without any ink the box
// stays empty.
QRect inkBox(const Image &img)
{
    const QImage bits = img.bestRepresentation();
    QRect box;
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.pixelColor(x, y).alpha() > 40 && bits.pixelColor(x, y).red() > 128 &&
                bits.pixelColor(x, y).green() < 100)
                box |= QRect(x, bits.height() - 1 - y, 1, 1);
    return box;
}

} // namespace

TEST(Composition, SolidAndClearedImages)
{
    const Image solid = toolkit::createImage(QSizeF(10, 5), kRed);
    EXPECT_EQ(solid.bestRepresentation(), core::createColorImage(QSizeF(10, 5), kRed).bitmap());

    Image img = testpix::solid(20, 20, Qt::blue);
    // Clears the rectangle instead of keeping it: columns and rows 5 to 9 become transparent, so
    // (7, 7) is empty and (4, 4) is still blue.
    const Image same = toolkit::clipImage(img, QRectF(5, 5, 5, 5));
    EXPECT_TRUE(same.isSameAs(img));
    EXPECT_EQ(testpix::at(img, 7, 7).alpha(), 0);
    EXPECT_EQ(testpix::at(img, 4, 4), QColor(Qt::blue));
    const QImage before = img.bestRepresentation();
    // A rectangle wholly outside the image changes nothing.
    toolkit::clipImage(img, QRectF(100, 100, 5, 5));
    EXPECT_EQ(img.bestRepresentation(), before);
}

TEST(Composition, Borders)
{
    QImage bits(100, 50, QImage::Format_ARGB32_Premultiplied);
    bits.fill(Qt::green);
    // One transparent pixel inside the picture, to see later whether the border colour fills in
    // behind it.
    bits.setPixelColor(50, 25, Qt::transparent);
    const Image src = Image::fromBitmap(bits);

    const Image same = toolkit::borderImage(src, 0, 0, kRed);
    EXPECT_EQ(same.size(), QSizeF(100, 50));
    // Both sides are brought to one format first, because comparing QImages also takes the pixel
    // format into account.
    EXPECT_EQ(same.bestRepresentation().convertToFormat(QImage::Format_ARGB32),
              bits.convertToFormat(QImage::Format_ARGB32));

    const Image framed = toolkit::borderImage(src, 10, 5, kRed);
    // The border is added on both sides: 100 + 2 * 10 = 120 and 50 + 2 * 5 = 60. The source starts
    // at (10, 5), so (2, 30) and (60, 2) lie in the frame and (20, 20) in the picture.
    EXPECT_EQ(framed.size(), QSizeF(120, 60));
    EXPECT_TRUE(near(testpix::at(framed, 2, 30), Qt::red));
    EXPECT_TRUE(near(testpix::at(framed, 60, 2), Qt::red));
    EXPECT_TRUE(near(testpix::at(framed, 20, 20), Qt::green));
    // The source's own transparency stays: the colour does not show through.
    EXPECT_EQ(testpix::at(framed, 60, 49 - 25 + 5).alpha(), 0);

    // No image, an image without pixels, a border of -60 that would leave a width of 100 - 120 =
    // -20, and one far too large.
    for (auto [img, bx] : {std::pair{Image(), 1.0}, {Image::plain(QSizeF(10, 10)), 1.0}, {src, -60.0}, {src, 1e9}}) {
        // A new capture in each pass, so the list must hold exactly one message per call.
        syslogx::Capture log;
        EXPECT_FALSE(toolkit::borderImage(img, bx, 1, kRed));
        EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Invalid Image")});
    }
}

// The last argument picks the corner: 3 is the lower left, 2 the upper right, and 7 matches none
// and draws nothing. The size may be given as a number or as a text.
TEST(Composition, WatermarksInTheFourCorners)
{
    const QString font = QStringLiteral("DejaVu Sans");
    const QColor red(Qt::red);
    Image lowerLeft = testpix::solid(200, 100, Qt::white);
    EXPECT_TRUE(
        toolkit::watermarkImage(lowerLeft, QStringLiteral("Mark"), 10, 10, kRed, font, 20.0, 3).isSameAs(lowerLeft));
    const QRect a = inkBox(lowerLeft);
    EXPECT_NEAR(a.left(), 10, 3);
    EXPECT_NEAR(a.top(), 10, 6); // y upward: top() is the lowest ink row

    Image upperRight = testpix::solid(200, 100, Qt::white);
    toolkit::watermarkImage(upperRight, QStringLiteral("Mark"), 10, 10, kRed, font, QStringLiteral("20"), 2);
    const QRect b = inkBox(upperRight);
    // The text ends 10 from the right and the top: 200 - 10 - 1 = 189 and 100 - 10 - 1 = 89. The
    // tolerances leave room for the space around the letters.
    EXPECT_NEAR(b.right(), 189, 3);
    EXPECT_NEAR(b.bottom(), 89, 6);
    EXPECT_EQ(b.width(), a.width()); // the same size read from a number text

    Image other = testpix::solid(200, 100, Qt::white);
    const QImage before = other.bestRepresentation();
    toolkit::watermarkImage(other, QStringLiteral("Mark"), 10, 10, kRed, font, 20.0, 7);
    EXPECT_EQ(other.bestRepresentation(), before);
}

TEST(Composition, CropRotateAndFlip)
{
    const Image src = marked(100, 50);
    // A size larger than the part leaves the top and right transparent.
    const Image crop = toolkit::imageCrop1(src, QRectF(0, 0, 40, 20), QSizeF(60, 30));
    // The part of 40 by 20 sits unscaled in the lower-left corner of the 60 by 30 result. So (30,
    // 10) is inside it, (50, 10) lies to its right and (10, 25) above it.
    EXPECT_EQ(crop.size(), QSizeF(60, 30));
    EXPECT_TRUE(near(testpix::at(crop, 0, 0), Qt::black));
    EXPECT_TRUE(near(testpix::at(crop, 30, 10), Qt::white));
    EXPECT_EQ(testpix::at(crop, 50, 10).alpha(), 0);
    EXPECT_EQ(testpix::at(crop, 10, 25).alpha(), 0);

    const Image same = toolkit::rotateImage(src, 0);
    EXPECT_EQ(same.size(), QSizeF(100, 50));
    // Even a turn by 0 gives an image of its own, so drawing into the result leaves the source
    // alone.
    EXPECT_FALSE(same.isSameAs(src));
    const Image quarter = toolkit::rotateImage(src, 90);
    // Compared with a tolerance, since the turned size comes from floating-point arithmetic.
    EXPECT_NEAR(quarter.size().width(), 50, 1e-9);
    EXPECT_NEAR(quarter.size().height(), 100, 1e-9);
    // Counter-clockwise: the lower-left corner goes to the lower right.
    EXPECT_TRUE(near(testpix::at(quarter, 49, 0), Qt::black, 40));
    const Image eighth = toolkit::rotateImage(testpix::solid(40, 40, Qt::white), 45);
    // The result grows to hold the whole turned square, whose diagonal is 40 * 1.414, about 56.57.
    EXPECT_NEAR(eighth.size().width(), 40 * std::sqrt(2.0), 1e-4);

    struct Case {
        double sx, sy;
        // Where the mark ends up, with y upward. A scale of -1 mirrors its axis: x goes from 0 to
        // 99, y from 0 to 49.
        QPoint mark;
    } flips[] = {{-1, -1, {99, 49}}, {-1, 1, {99, 0}}, {1, -1, {0, 49}}, {1, 1, {0, 0}}};
    for (const Case &c : flips) {
        const Image flipped = toolkit::flipImage(src, c.sx, c.sy);
        EXPECT_EQ(flipped.size(), QSizeF(100, 50));
        EXPECT_TRUE(near(testpix::at(flipped, c.mark.x(), c.mark.y()), Qt::black, 40)) << c.sx << "," << c.sy;
        // The middle must still be white, so a flip that moved the picture out of the frame would
        // be noticed.
        EXPECT_TRUE(near(testpix::at(flipped, 50, 25), Qt::white, 40)) << c.sx << "," << c.sy;
    }

    // Scales and angles that are not numbers draw nothing rather than garbage.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // flipImage keeps the size and leaves the image transparent, while rotateImage gives no image
    // at all, as its size depends on the angle.
    const Image none = toolkit::flipImage(src, nan, 1);
    EXPECT_EQ(none.size(), QSizeF(100, 50));
    EXPECT_EQ(testpix::at(none, 50, 25).alpha(), 0);
    EXPECT_FALSE(toolkit::rotateImage(src, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(toolkit::rotateImage(src, float(nan)));

    const Image h = toolkit::flipHImage(src);
    EXPECT_TRUE(near(testpix::at(h, 99, 0), Qt::black));
    // Mirroring twice must restore the picture pixel for pixel, so no smoothing may creep in.
    EXPECT_EQ(toolkit::flipHImage(h).bestRepresentation(), src.bestRepresentation());
    EXPECT_TRUE(near(testpix::at(toolkit::flipVImage(src), 0, 49), Qt::black));
}

TEST(Composition, Overlays)
{
    const Image base = testpix::solid(40, 20, Qt::red);
    QImage bits(60, 60, QImage::Format_ARGB32_Premultiplied);
    bits.fill(Qt::blue);
    // Row 59 is the bottom row. The green pixel shows which corner of the larger image is kept
    // when it is cut.
    bits.setPixelColor(0, 59, Qt::green); // the over image's lower-left corner
    const Image over = Image::fromBitmap(bits);
    const Image laid = toolkit::overImage2(base, over, QPointF(0, 0));
    // The result has the base's size, and the 60 by 60 image over it is cut at the top and right.
    // The base itself is not drawn into, as the last check shows.
    EXPECT_EQ(laid.size(), QSizeF(40, 20));
    EXPECT_TRUE(near(testpix::at(laid, 0, 0), Qt::green));
    EXPECT_TRUE(near(testpix::at(laid, 39, 19), Qt::blue));
    EXPECT_TRUE(near(testpix::at(base, 0, 0), Qt::red));

    // The file's picture at the bottom, the base over it, then the over
    // image cut to the base's size.
    QImage file(80, 40, QImage::Format_ARGB32);
    file.fill(Qt::yellow);
    const QString path = testenv::scratch() + QStringLiteral("/bottom.png");
    ASSERT_TRUE(file.save(path));
    const Image small = testpix::solid(10, 10, Qt::blue);
    const Image layers = toolkit::overImage1(base, path, small, QPointF(50, 5));
    // The file sets the size. The base covers x 0 to 39 and y 0 to 19, the small image x 50 to 59
    // and y 5 to 14, and the yellow file shows everywhere else.
    EXPECT_EQ(layers.size(), QSizeF(80, 40));
    EXPECT_TRUE(near(testpix::at(layers, 5, 5), Qt::red));
    EXPECT_TRUE(near(testpix::at(layers, 70, 35), Qt::yellow));
    EXPECT_TRUE(near(testpix::at(layers, 55, 10), Qt::blue));
    EXPECT_FALSE(toolkit::overImage1(base, testenv::scratch() + QStringLiteral("/none.png"), small, {}));
}

TEST(Composition, TiffDataHoldsEveryRepresentation)
{
    QImage a(100, 20, QImage::Format_ARGB32), b(30, 80, QImage::Format_ARGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    QByteArray data = toolkit::convertImageData(Image(QSizeF(100, 80), {a, b}));
    // The buffer works on data directly and does not copy it, so data has to outlive both the
    // buffer and the reader.
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // Each bitmap becomes an image of its own in the file, in the order given and at its own pixel
    // size: the first is 100 by 20 although the image measures 100 by 80.
    EXPECT_EQ(reader.imageCount(), 2);
    EXPECT_EQ(reader.size(), QSize(100, 20));
    // An image that has a size but no bitmap gives no data.
    EXPECT_TRUE(toolkit::convertImageData(Image::plain(QSizeF(4, 4))).isEmpty());
}

TEST(Composition, DropShadows)
{
    const Image src = testpix::solid(40, 40, Qt::white);
    const Image flat = toolkit::dropshadowImage(src, 0, kBlack);
    EXPECT_EQ(flat.size(), QSizeF(40, 40));
    EXPECT_TRUE(near(testpix::at(flat, 0, 0), Qt::white));

    const Image shadowed = toolkit::dropshadowImage(src, 8, kBlack);
    // A blur of 8 adds 10 on every side, so 40 becomes 60 and the picture covers 10 to 49 each
    // way.
    EXPECT_EQ(shadowed.size(), QSizeF(60, 60));
    EXPECT_TRUE(near(testpix::at(shadowed, 30, 30), Qt::white));
    // Below the image the shadow is darker than at the same distance above it.
    const int below = testpix::at(shadowed, 30, 7).alpha();
    const int above = testpix::at(shadowed, 30, 52).alpha();
    EXPECT_GT(below, above + 10);
    EXPECT_GT(above, 0);
    EXPECT_EQ(testpix::at(shadowed, 0, 0).alpha() < below, true);

    // An image of two pixels per point keeps them: its size in points and
    // its density, whatever the screen's scale.
    QImage dense(80, 80, QImage::Format_ARGB32_Premultiplied);
    dense.fill(Qt::white);
    const Image retina(QSizeF(40, 40), {dense});
    const Image out = toolkit::dropshadowImage(retina, 8, kBlack);
    EXPECT_EQ(out.size(), QSizeF(60, 60));
    // 120 pixels for 60 points: still two per point, in the added margin too.
    EXPECT_EQ(out.bestRepresentation().size(), QSize(120, 120));
}

TEST(Composition, ViewSnapshots)
{
    QWidget view;
    view.resize(60, 40);
    view.setAutoFillBackground(true);
    QPalette pal = view.palette();
    pal.setColor(QPalette::Window, Qt::blue);
    view.setPalette(pal);
    // Declared after the view, so it is destroyed first and leaves its parent; otherwise the view
    // would delete an object on the stack.
    QWidget child(&view);
    child.setGeometry(0, 0, 20, 10); // top-left in the view
    child.setAutoFillBackground(true);
    QPalette cp = child.palette();
    cp.setColor(QPalette::Window, Qt::red);
    child.setPalette(cp);
    const Image shot = toolkit::imageWithSubviews(&view);
    EXPECT_EQ(shot.size(), QSizeF(60, 40));
    // Widgets count y from the top, so the child covers y 30 to 39 in the snapshot and (5, 35)
    // lies inside it.
    EXPECT_TRUE(near(testpix::at(shot, 5, 35), Qt::red));
    EXPECT_TRUE(near(testpix::at(shot, 50, 5), Qt::blue));
    // A null view is allowed and gives no image.
    EXPECT_FALSE(toolkit::imageWithSubviews(nullptr));
}

TEST(Composition, NoScreenOffscreen)
{
    // The offscreen platform has no screen to read and no cursor.
    const Image shot = toolkit::takeScreenshot(true);
    EXPECT_FALSE(shot.isValid());
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    // With no cursor to draw, the picture comes back unchanged.
    EXPECT_EQ(toolkit::appendMouseCursor(picture), picture);
}
