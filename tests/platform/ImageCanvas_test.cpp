/*
 * Checks the image model, the canvas that draws on it, text and fonts, blurring, TIFF writing and
 * the reading of picture files. Most tests paint a small image with flat colours and then compare
 * single pixels through testpix::at, which counts rows from the bottom, while QImage counts them
 * from the top. The drawing tests let the Canvas go out of scope before they look at the image,
 * and new tests should do the same. The blur is also compared with a slow, direct Gaussian
 * computed in this file.
 */
#include "platform/image/Blur.h"
#include "platform/image/Canvas.h"
#include "platform/image/Drawing.h"
#include "platform/image/Image.h"
#include "platform/image/ImageFiles.h"
#include "platform/image/TiffPages.h"
#include "platform/text/Fonts.h"
#include "support/ImagePixels.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using image::Canvas;
using image::Composite;
using image::Image;
using testpix::near;

// An Image is a handle: a size or bitmap set through one copy shows in the others. Code that needs
// an independent picture has to build a new one, because assignment does not make it.
TEST(ImageModel, CopiesShareOneImage)
{
    Image a = Image::plain(QSizeF(10, 20));
    Image b = a;
    b.setSize(QSizeF(3, 4));
    EXPECT_EQ(a.size(), QSizeF(3, 4));
    EXPECT_TRUE(a.isSameAs(b));
    EXPECT_FALSE(a.isValid()); // a plain image has nothing to draw yet
    b.addRepresentation(QImage(3, 4, QImage::Format_ARGB32));
    EXPECT_TRUE(a.isValid());
    EXPECT_TRUE(Image().isNull());
    EXPECT_FALSE(Image().isValid());
    // A bitmap without pixels is no representation that can be drawn.
    EXPECT_FALSE(Image(QSizeF(5, 5), {QImage()}).isValid());
}

TEST(ImageModel, BestRepresentationAndDensity)
{
    // The bitmap with more pixels is chosen although it comes second in the list. Density is
    // pixels per point, here 100 / 50 = 2, and an image without bitmaps counts as 1.
    Image img(QSizeF(50, 25), {QImage(50, 25, QImage::Format_ARGB32), QImage(100, 50, QImage::Format_ARGB32)});
    EXPECT_EQ(img.bestRepresentation().size(), QSize(100, 50));
    EXPECT_DOUBLE_EQ(img.density(), 2.0);
    EXPECT_DOUBLE_EQ(Image::plain(QSizeF(5, 5)).density(), 1.0);
}

TEST(ImageModel, PixelSizeGuards)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions are cut off, not rounded: 100.9 becomes 100. That is also why a width of 0.5 is
    // refused below, as it would leave no pixels.
    EXPECT_EQ(image::pixelSizeFor(QSizeF(100.9, 50.2)), QSize(100, 50));
    EXPECT_EQ(image::pixelSizeFor(QSizeF(10, 10), 2.0), QSize(20, 20));
    // 8192 x 8192, or 67,108,864 pixels, is still accepted, and one more column is refused in the
    // loop below.
    EXPECT_EQ(image::pixelSizeFor(QSizeF(8192, 8192)), QSize(8192, 8192));
    for (QSizeF bad : {QSizeF(0, 10), QSizeF(10, -1), QSizeF(0.5, 10), QSizeF(inf, 10), QSizeF(10, nan),
                       QSizeF(8193, 8192), QSizeF(1e12, 1)})
        EXPECT_FALSE(image::pixelSizeFor(bad)) << bad.width() << "x" << bad.height();
}

TEST(ImageModel, SquareBoxSize)
{
    // The longer side becomes the side of the box and the other keeps the proportion, so small
    // pictures are enlarged as well: 50 x 25 in a box of 128 grows by 2.56 to 128 x 64, and 100 x
    // 150 in 80 becomes 53.33 x 80.
    struct Case {
        QSizeF in;
        double side;
        QSizeF out;
    } cases[] = {
        {{400, 200}, 128, {128, 64}}, {{200, 400}, 128, {64, 128}},         {{300, 300}, 128, {128, 128}},
        {{50, 25}, 128, {128, 64}},   {{100, 150}, 80, {80.0 * 2 / 3, 80}}, {{150, 100}, 144, {144, 96}},
    };
    for (const Case &c : cases) {
        const std::optional<QSizeF> got = image::squareBoxSize(c.in, c.side);
        ASSERT_TRUE(got);
        EXPECT_DOUBLE_EQ(got->width(), c.out.width());
        EXPECT_DOUBLE_EQ(got->height(), c.out.height());
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero sides would lead to a division by zero. NaN needs its own cases because it fails every
    // ordering comparison, so a check such as side <= 0 would let it through.
    for (auto [in, side] : {std::pair{QSizeF(0, 10), 64.0},
                            {QSizeF(10, 10), 0.0},
                            {QSizeF(10, 10), -5.0},
                            {QSizeF(nan, 10), 64.0},
                            {QSizeF(10, 10), nan}})
        EXPECT_FALSE(image::squareBoxSize(in, side));
}

TEST(Canvas, PointsRunUpwardFromTheBottomLeft)
{
    // The plain image starts without a bitmap, and drawing gives it exactly one, at one pixel a
    // point. A rectangle from 0 to 3 covers rows 0, 1 and 2 from the bottom, so row 3 must stay
    // clear.
    Image img = Image::plain(QSizeF(10, 10));
    {
        Canvas c(img);
        ASSERT_TRUE(c.isValid());
        c.fillRect(QRectF(0, 0, 10, 3), Qt::red);
    }
    ASSERT_EQ(img.representations().size(), 1);
    EXPECT_EQ(img.bestRepresentation().size(), QSize(10, 10));
    EXPECT_TRUE(near(testpix::at(img, 5, 0), Qt::red));
    EXPECT_TRUE(near(testpix::at(img, 5, 2), Qt::red));
    EXPECT_EQ(testpix::at(img, 5, 3).alpha(), 0);
    EXPECT_EQ(testpix::at(img, 5, 9).alpha(), 0);
}

TEST(Canvas, ImagesDrawUprightAtTheirPlace)
{
    // 4 x 2 points: the top row blue, the bottom row red.
    QImage bits(4, 2, QImage::Format_ARGB32_Premultiplied);
    // Two different rows are needed to notice a picture drawn upside down, which a single colour
    // would hide.
    bits.fill(Qt::red);
    for (int x = 0; x < 4; ++x)
        bits.setPixelColor(x, 0, Qt::blue);
    const Image src = Image::fromBitmap(bits);
    Image dst = Image::plain(QSizeF(10, 10));
    {
        Canvas c(dst);
        // The point is the lower-left corner of the drawn picture, which then covers columns 3 to
        // 6 and rows 5 and 6.
        c.drawImage(src, QPointF(3, 5), QRectF(0, 0, 4, 2));
    }
    EXPECT_TRUE(near(testpix::at(dst, 3, 5), Qt::red));
    EXPECT_TRUE(near(testpix::at(dst, 6, 6), Qt::blue));
    EXPECT_EQ(testpix::at(dst, 3, 7).alpha(), 0);
    EXPECT_EQ(testpix::at(dst, 2, 5).alpha(), 0);
    // A source rectangle beyond the image draws only the part inside it, in place.
    Image part = Image::plain(QSizeF(10, 10));
    {
        Canvas c(part);
        // Source rectangles run upward too. Of the 10 x 10 asked for from (2, 1), only 2 x 1
        // points lie in the 4 x 2 image, in its upper, blue row. They keep their size and are not
        // stretched to fill the rest.
        c.drawImage(src, QPointF(0, 0), QRectF(2, 1, 10, 10));
    }
    EXPECT_TRUE(near(testpix::at(part, 0, 0), Qt::blue));
    EXPECT_TRUE(near(testpix::at(part, 1, 0), Qt::blue));
    EXPECT_EQ(testpix::at(part, 2, 0).alpha(), 0);
    EXPECT_EQ(testpix::at(part, 0, 1).alpha(), 0);
}

TEST(Canvas, CopyReplacesAndSourceOverBlends)
{
    // Half-transparent blue over opaque red stays opaque when blended, as 128 + 255 x (1 -
    // 128/255) = 255. Copy puts the source's own alpha of 128 in its place.
    const Image half = testpix::solid(4, 4, QColor(0, 0, 255, 128));
    for (auto [op, alpha] : {std::pair{Composite::Copy, 128}, {Composite::SourceOver, 255}}) {
        Image dst = testpix::solid(4, 4, Qt::red);
        {
            Canvas c(dst);
            c.drawImage(half, QRectF(0, 0, 4, 4), op);
        }
        EXPECT_NEAR(testpix::at(dst, 1, 1).alpha(), alpha, 1);
    }
    Image cleared = testpix::solid(4, 4, Qt::red);
    {
        Canvas c(cleared);
        // Clear removes what is there whatever the colour, so the opaque black leaves an alpha of
        // 0.
        c.fillRect(QRectF(1, 1, 2, 2), Qt::black, Composite::Clear);
    }
    EXPECT_EQ(testpix::at(cleared, 1, 1).alpha(), 0);
    EXPECT_EQ(testpix::at(cleared, 0, 0), QColor(Qt::red));
}

TEST(Canvas, ClipPathsHaveSoftEdges)
{
    Image img = Image::plain(QSizeF(40, 40));
    {
        Canvas c(img);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, 40, 40));
        c.clip(circle);
        c.fillRect(QRectF(0, 0, 40, 40), Qt::green);
    }
    EXPECT_EQ(testpix::at(img, 0, 0).alpha(), 0);
    EXPECT_EQ(testpix::at(img, 20, 20).alpha(), 255);
    // Row 34 has its centre 14.5 points from that of the circle, whose edge crosses it near x =
    // 6.2 and x = 33.8. Pixels there are partly covered, and with a hard clip none would have an
    // alpha between 0 and 255.
    int partial = 0;
    for (int x = 0; x < 40; ++x) {
        const int a = testpix::at(img, x, 34).alpha();
        partial += a > 0 && a < 255;
    }
    EXPECT_GT(partial, 0);
}

TEST(Canvas, TransformsActInUpwardPoints)
{
    // A marker in the lower-left corner, turned 90 degrees counter-clockwise
    // about the centre, lands in the lower-right corner.
    QImage bits(10, 10, QImage::Format_ARGB32_Premultiplied);
    bits.fill(Qt::white);
    bits.setPixelColor(0, 9, Qt::black);
    const Image src = Image::fromBitmap(bits);
    Image dst = Image::plain(QSizeF(10, 10));
    {
        Canvas c(dst);
        // Qt applies the left factor of a product first: move the centre to the origin, turn, move
        // back. The marker's centre goes from (0.5, 0.5) to (-4.5, -4.5), then (4.5, -4.5), then
        // (9.5, 0.5). With y running upward, a positive angle turns counter-clockwise.
        c.concat(QTransform::fromTranslate(-5, -5) * QTransform().rotate(90) * QTransform::fromTranslate(5, 5));
        c.drawImage(src, QRectF(0, 0, 10, 10), Composite::Copy);
    }
    EXPECT_TRUE(near(testpix::at(dst, 9, 0), Qt::black, 10));
    EXPECT_TRUE(near(testpix::at(dst, 0, 0), Qt::white, 10));
}

TEST(Canvas, DrawsOnAnImageAtItsOwnDensity)
{
    Image img(QSizeF(10, 10), {QImage(20, 20, QImage::Format_ARGB32_Premultiplied)});
    {
        // A new QImage has undefined pixels, so it is filled first. QImage copies on write, so
        // filling rep does not touch the image until the bitmap is set again.
        QImage rep = img.bestRepresentation();
        rep.fill(Qt::red);
        img.setRepresentations({rep});
    }
    {
        Canvas c(img);
        EXPECT_DOUBLE_EQ(c.density(), 2.0);
        // Five points are ten pixels at density 2, so pixel 9 is the last blue one and pixel 10 is
        // still red. The bitmap keeps its 20 x 20 pixels.
        c.fillRect(QRectF(0, 0, 5, 5), Qt::blue);
    }
    EXPECT_EQ(img.bestRepresentation().size(), QSize(20, 20));
    EXPECT_TRUE(near(testpix::at(img, 9, 9), Qt::blue));
    EXPECT_TRUE(near(testpix::at(img, 10, 10), Qt::red));
    // A size with no pixels gives a canvas that draws nothing.
    Image none = Image::plain(QSizeF(0, 10));
    Canvas c(none);
    EXPECT_FALSE(c.isValid());
}

TEST(Canvas, HighInterpolationAveragesWhenReducing)
{
    // One-pixel stripes, black and white: reduced four times they average to grey
    // instead of picking one colour.
    QImage bits(400, 4, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 4; ++y)
            bits.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    const Image src = Image::fromBitmap(bits);
    Image dst = Image::plain(QSizeF(100, 1));
    {
        // Four source columns fall on each target column, two black and two white, with a mean of
        // 127.5. Picking a single column would give 0 or 255, far outside the tolerance of 20.
        Canvas c(dst);
        c.setHighInterpolation(true);
        c.drawImage(src, QRectF(0, 0, 100, 1), Composite::Copy);
    }
    for (int x : {10, 50, 90})
        EXPECT_NEAR(testpix::at(dst, x, 0).red(), 128, 20) << x;
}

TEST(Canvas, TextSitsOnItsLowerLeftCorner)
{
    const image::TextStyle style = image::TextStyle::named(QStringLiteral("DejaVu Sans"), 20, Qt::black);
    // The margin of 10 points on each side leaves room for ink that strays out of the box; without
    // it such ink would be cut off and never counted.
    const QSizeF t = style.measure(QStringLiteral("MMMM"));
    ASSERT_GT(t.width(), 20);
    Image img = Image::plain(QSizeF(t.width() + 20, t.height() + 20));
    {
        Canvas c(img);
        c.drawText(QStringLiteral("MMMM"), style, QPointF(10, 10));
    }
    // Ink inside the text's box, none below or left of it.
    int inside = 0, outside = 0;
    const QImage bits = img.bestRepresentation();
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) {
            const bool ink = bits.pixelColor(x, y).alpha() > 0;
            // Turns a QImage row into a height above the bottom edge: in a bitmap 40 rows high,
            // row 39 becomes 0. The extra pixel allowed at the right and top is for a box whose
            // size is not whole.
            const int up = bits.height() - 1 - y;
            const bool inBox = x >= 10 && x < 10 + t.width() + 1 && up >= 10 && up < 10 + t.height() + 1;
            (inBox ? inside : outside) += ink;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST(Fonts, NamesAreFoundOrNot)
{
    EXPECT_TRUE(text::fontWithName(QStringLiteral("DejaVu Sans"), 12));
    EXPECT_FALSE(text::fontWithName(QStringLiteral("No Such Font Anywhere"), 12));
    EXPECT_FALSE(text::fontWithName(QString(), 12));
    EXPECT_EQ(text::fontWithName(QStringLiteral("DejaVu Sans"), 14)->pixelSize(), 14);
    // No such font: the default font, and black whatever colour was asked for.
    const image::TextStyle style = image::TextStyle::named(QStringLiteral("No Such Font Anywhere"), 30, Qt::red);
    EXPECT_EQ(style.color, QColor(Qt::black));
    // The size asked for is dropped along with the colour: 30 becomes 12. This differs from
    // fontWithName, which returns nothing for an unknown name and leaves the fallback to its
    // caller.
    EXPECT_EQ(style.font.pixelSize(), 12);
}

TEST(Blur, SpreadsAndKeepsTheTotal)
{
    // A patch of 5 x 5 at full value, centred on pixel 30, sums to 6,375. It sits far from the
    // edges because whatever spreads past them is lost, which would lower the total.
    for (double sigma : {0.8, 3.0, 8.0}) {
        QImage a(61, 61, QImage::Format_Alpha8);
        a.fill(0);
        for (int y = 28; y < 33; ++y)
            for (int x = 28; x < 33; ++x)
                a.scanLine(y)[x] = 255;
        long before = 0, after = 0;
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 61; ++x)
                before += a.constScanLine(y)[x];
        image::gaussianBlur(a, sigma);
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 61; ++x)
                after += a.constScanLine(y)[x];
        EXPECT_NEAR(double(after), double(before), before * 0.05) << sigma;
        // Symmetric about the centre and falling off from it.
        EXPECT_NEAR(a.constScanLine(30)[20], a.constScanLine(30)[40], 2) << sigma;
        EXPECT_NEAR(a.constScanLine(20)[30], a.constScanLine(40)[30], 2) << sigma;
        // The distance grows with sigma but stays inside the 61 pixels: for sigma 8 it is 19,
        // which gives column 49.
        EXPECT_GT(a.constScanLine(30)[30], a.constScanLine(30)[30 + int(2 * sigma) + 3]) << sigma;
        // With a small sigma the middle of the patch lies too far from its edges to lose much and
        // can stay at or near 255, so only the wide blurs are required to lower it.
        if (sigma > 2) {
            EXPECT_LT(a.constScanLine(30)[30], 255) << sigma;
        }
    }
    // A sigma of zero or NaN must leave the picture as it was.
    QImage untouched(5, 5, QImage::Format_ARGB32_Premultiplied);
    untouched.fill(Qt::red);
    image::gaussianBlur(untouched, 0);
    image::gaussianBlur(untouched, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(untouched.pixelColor(0, 0), QColor(Qt::red));
}

namespace {

// A sampled Gaussian of standard deviation sigma over rows then columns, zero
// beyond the edges, on one channel (`offset` bytes into each pixel of `ch`).
std::vector<double> referenceBlur(const QImage &in, int ch, int offset, double sigma)
{
    // Weights are taken out to four standard deviations, where the curve has fallen to about
    // 0.0003 of its peak. Sigma 2 gives r = 8 and 17 weights.
    const int w = in.width(), h = in.height(), r = int(std::ceil(sigma * 4));
    std::vector<double> k(std::size_t(2 * r + 1)), plane(std::size_t(w) * h), tmp(plane.size(), 0.0);
    double *const kc = k.data() + r; // kc[i] for i in -r..r
    double total = 0;
    for (int i = -r; i <= r; ++i)
        total += kc[i] = std::exp(-0.5 * i * i / (sigma * sigma));
    // Dividing by the total makes the weights sum to 1, so a flat area well inside the picture
    // keeps its level.
    for (double &v : k)
        v /= total;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plane[std::size_t(y) * w + x] = in.constScanLine(y)[x * ch + offset];
    // Clamping the range skips neighbours beyond the edge, which is the same as counting them as
    // zero. The weights are not scaled up to make up for it, so the result darkens towards the
    // edges.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i)
                tmp[std::size_t(y) * w + x] += kc[i - x] * plane[std::size_t(y) * w + i];
    // The plane is reused as the output of the second pass, which adds to it, so the input values
    // have to be cleared first.
    std::fill(plane.begin(), plane.end(), 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j)
                plane[std::size_t(y) * w + x] += kc[j - y] * tmp[std::size_t(j) * w + x];
    return plane;
}

} // namespace

TEST(Blur, FollowsTheGaussianAcrossEveryEdgeOfItsWork)
{
    // Sizes that leave part-filled blocks of rows and strips of columns for
    // both formats, and boxes wider than the picture.
    struct Case {
        int w, h;
        QImage::Format format;
        double sigma;
    };
    // Both formats appear in wide and tall shapes, so neither direction goes untested. In the 19 x
    // 7 case the reference reaches 160 pixels each way, far past every edge.
    const Case cases[] = {
        {1, 1, QImage::Format_Alpha8, 3.0},
        {70, 33, QImage::Format_ARGB32_Premultiplied, 2.0},
        {70, 33, QImage::Format_ARGB32_Premultiplied, 5.5},
        {33, 70, QImage::Format_ARGB32_Premultiplied, 4.0},
        {130, 67, QImage::Format_Alpha8, 3.0},
        {67, 130, QImage::Format_Alpha8, 6.0},
        {19, 7, QImage::Format_ARGB32_Premultiplied, 40.0},
        {5, 300, QImage::Format_Alpha8, 1.2},
        {300, 3, QImage::Format_Alpha8, 4500.0}, // boxes past the single-precision means
    };
    for (const Case &c : cases) {
        QImage img(c.w, c.h, c.format);
        const int ch = c.format == QImage::Format_Alpha8 ? 1 : 4;
        // Soft blobs with a different picture in every channel, premultiplied.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                uint8_t *p = img.scanLine(y) + std::ptrdiff_t(x) * ch;
                // This stays between 0 and 1, and each colour below is alpha times another factor
                // in that range. No colour therefore exceeds its alpha, as premultiplied pixels
                // require. With one channel the inner loop does not run and the only byte is the
                // alpha.
                const double a = 0.5 + 0.5 * std::sin(x * 0.13) * std::cos(y * 0.09);
                p[ch - 1] = uint8_t(std::lround(255 * a));
                for (int i = 0; i + 1 < ch; ++i)
                    p[i] = uint8_t(std::lround(255 * a * (0.5 + 0.5 * std::sin(x * 0.07 * (i + 1) + y * 0.05))));
            }
        // The references have to be computed before the blur, which overwrites the picture in
        // place. They stay unrounded, so the measured error includes the blur's own rounding.
        std::vector<std::vector<double>> want;
        want.reserve(std::size_t(ch));
        for (int i = 0; i < ch; ++i)
            want.push_back(referenceBlur(img, ch, i, c.sigma));
        image::gaussianBlur(img, c.sigma);
        ASSERT_EQ(img.format(), c.format);
        double worst = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int i = 0; i < ch; ++i)
                    worst = std::max(worst, std::abs(img.constScanLine(y)[x * ch + i] -
                                                     want[std::size_t(i)][std::size_t(y) * c.w + x]));
        // Three boxes stand in for the Gaussian: up to about 7 levels off at the
        // sharp step of the picture's edge, and a level for the roundings.
        EXPECT_LE(worst, 10.0) << c.w << "x" << c.h << " sigma " << c.sigma << " channels " << ch;
    }
}

TEST(TiffPages, EveryBitmapBecomesAPage)
{
    QImage a(100, 20, QImage::Format_ARGB32);
    a.fill(QColor(255, 0, 0, 128));
    QImage b(30, 80, QImage::Format_RGB32);
    b.fill(Qt::blue);
    // The two pages differ in size, format and transparency, so a writer that applies the first
    // page's properties to all of them is caught.
    QByteArray data = image::encodeTiffPages({a, b});
    ASSERT_FALSE(data.isEmpty());
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "tiff");
    EXPECT_EQ(reader.imageCount(), 2);
    const QImage first = reader.read();
    EXPECT_EQ(first.size(), QSize(100, 20));
    EXPECT_NEAR(first.pixelColor(5, 5).alpha(), 128, 1);
    EXPECT_NEAR(first.pixelColor(5, 5).red(), 255, 2);
    // Pages are numbered from zero, so this is the second one.
    ASSERT_TRUE(reader.jumpToImage(1));
    EXPECT_EQ(reader.read().pixelColor(3, 3), QColor(Qt::blue));
    // No bitmaps, or only one without pixels, gives empty data and not a TIFF without pages.
    EXPECT_TRUE(image::encodeTiffPages({}).isEmpty());
    EXPECT_TRUE(image::encodeTiffPages({QImage()}).isEmpty());
}

// Supplies a helper that puts bytes into the scratch directory. The QFile closes when the helper
// returns, so the content is written out before the path is used. A file of the same name is
// replaced.
class ImageFilesTest : public testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        QString path = testenv::scratch() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

TEST_F(ImageFilesTest, AnAnimationIsItsFirstFrame)
{
    // A 3 x 3 GIF of two frames: white in the first, black in the second.
    const QByteArray gif = QByteArray::fromHex(
        "47494638396103000300800000000000ffffff21ff0b4e45545343415045322e30030100000021f904000a0000002c00000000"
        "020002000002040cc330050021f904000a0000002c00000000030003000002080441100441104401003b");
    const QString path = write(QStringLiteral("two.gif"), gif);
    // The number of pictures and the number of sizes must match: one each, although the file has
    // two frames.
    const QList<QImage> reps = image::fileRepresentations(path);
    ASSERT_EQ(reps.size(), 1);
    EXPECT_EQ(reps[0].size(), QSize(3, 3));
    EXPECT_EQ(reps[0].pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image::fileRepresentationSizes(path), QList<QSize>{QSize(3, 3)});
}

TEST(Drawing, OverlayKeepsTheBaseAndCutsTheRest)
{
    const Image base = testpix::solid(10, 10, Qt::red);
    const Image over = testpix::solid(20, 20, Qt::blue);
    // The 20 x 20 picture placed at (5, 5) would reach to 25, but the result keeps the base's 10 x
    // 10. It must be a new image, since drawing through a copied handle would change the base as
    // well.
    const Image out = image::overlay(base, over, QPointF(5, 5));
    EXPECT_EQ(out.size(), QSizeF(10, 10));
    EXPECT_TRUE(near(testpix::at(out, 4, 4), Qt::red));
    EXPECT_TRUE(near(testpix::at(out, 5, 5), Qt::blue));
    EXPECT_TRUE(near(testpix::at(out, 9, 9), Qt::blue));
    // The base is not changed.
    EXPECT_TRUE(near(testpix::at(base, 9, 9), Qt::red));
    EXPECT_FALSE(out.isSameAs(base));
}

TEST(Canvas, ShadowsLieUnderWhatIsDrawn)
{
    const Image square = testpix::solid(20, 20, Qt::white);
    // Copy is tried too because it replaces what lies beneath: the shadow still has to appear
    // around the square.
    for (Composite op : {Composite::SourceOver, Composite::Copy}) {
        Image img = Image::plain(QSizeF(60, 60));
        {
            Canvas c(img);
            // The offset runs upward like all points, so -10 moves the shadow down. The square
            // spans 20 to 40 and its shadow 10 to 30. Height 15 is therefore well inside the
            // shadow, while 45 is 15 points above its top.
            c.setShadow(image::Shadow{QPointF(0, -10), 4, QColor(0, 0, 0, 200)});
            c.drawImage(square, QRectF(20, 20, 20, 20), op);
        }
        EXPECT_TRUE(near(testpix::at(img, 30, 30), Qt::white)) << int(op);
        // Below the square, 5 points down: the shadow; as far above: almost nothing.
        EXPECT_GT(testpix::at(img, 30, 15).alpha(), 100) << int(op);
        EXPECT_LT(testpix::at(img, 30, 45).alpha(), 20) << int(op);
    }
}
