#include "gradients/GradientLibrary.h"
#include "gradients/GradientRenderer.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct RefStop {
    double r, g, b, a, loc; // 0..255 channels, alpha 0..1
};

// An independent evaluation of the gradient formula: pixel centres
// projected on the direction (y up), location 0 and 1 at the centres of
// the rearmost and foremost corner pixels; the ramp over the stops in
// location order, colours held before the first and after the last.
QColor reference(std::vector<RefStop> stops, int w, int h, double angle, int x, int row)
{
    std::stable_sort(stops.begin(), stops.end(), [](const RefStop &a, const RefStop &b) { return a.loc < b.loc; });
    const double rad = angle * M_PI / 180.0;
    const double ux = std::cos(rad), uy = std::sin(rad);
    auto proj = [&](double px, double py) { return px * ux + py * uy; };
    double lo = 1e300, hi = -1e300;
    for (double cx : {0.5, w - 0.5})
        for (double cy : {0.5, h - 0.5}) {
            lo = std::min(lo, proj(cx, cy));
            hi = std::max(hi, proj(cx, cy));
        }
    const double p = proj(x + 0.5, h - row - 0.5);
    const double t = hi - lo > 1e-9 ? (p - lo) / (hi - lo) : 0.5;
    RefStop c = stops.front();
    if (t >= stops.back().loc) {
        c = stops.back();
    } else if (t > stops.front().loc) {
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            const RefStop &a = stops[i], &b = stops[i + 1];
            if (t >= a.loc && t < b.loc) {
                const double f = (t - a.loc) / (b.loc - a.loc);
                c = {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f, t};
                break;
            }
        }
    }
    return QColor(qRound(c.r), qRound(c.g), qRound(c.b), qRound(c.a * 255));
}

gradients::colorArray toStops(const std::vector<RefStop> &ref)
{
    gradients::colorArray stops;
    for (const RefStop &s : ref)
        stops.append(gradients::makeStop(gradients::StopKeys::standard(), int(s.r), int(s.g), int(s.b),
                                         qRound(s.a * 100), s.loc));
    return stops;
}

QColor pixel(const image::PointImage &img, int x, int row)
{
    return QColor::fromRgba(qUnpremultiply(img.bitmap().pixel(x, row)));
}

int maxDifference(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

bool allTransparent(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != 0)
                return false;
    return true;
}

const std::vector<RefStop> kBlackWhite = {{0, 0, 0, 1, 0}, {255, 255, 255, 1, 1}};

} // namespace

TEST(GradientRenderer, ImageHasThePointSizeAndOnePixelPerPointTruncated)
{
    struct Case {
        QSizeF size;
        QSize pixels;
    } cases[] = {{{64, 64}, {64, 64}}, {{64.9, 50.5}, {64, 50}}, {{1, 300}, {1, 300}}, {{128, 128}, {128, 128}}};
    for (const Case &c : cases) {
        const image::PointImage img = gradients::makeGradientImage(toStops(kBlackWhite), c.size, 270);
        EXPECT_EQ(img.size(), c.size);
        EXPECT_EQ(img.bitmap().size(), c.pixels);
        EXPECT_TRUE(img.bitmap().hasAlphaChannel());
    }
}

TEST(GradientRenderer, AxisAnglesPutTheEndColoursOnTheEdges)
{
    // 0 left to right, 90 bottom to top, 180 right to left, 270 top to bottom.
    const int w = 40, h = 30;
    struct Case {
        double angle;
        QPoint black, white; // a pixel of the row or column that must be exact
        bool rows;
    } cases[] = {
        {270, {0, 0}, {0, h - 1}, true},  {90, {0, h - 1}, {0, 0}, true},  {0, {0, 0}, {w - 1, 0}, false},
        {180, {w - 1, 0}, {0, 0}, false}, {-90, {0, 0}, {0, h - 1}, true}, {630, {0, 0}, {0, h - 1}, true},
    };
    for (const Case &c : cases) {
        const image::PointImage img = gradients::makeGradientImage(toStops(kBlackWhite), QSizeF(w, h), c.angle);
        const int n = c.rows ? w : h;
        for (int i = 0; i < n; ++i) {
            const QPoint b = c.rows ? QPoint(i, c.black.y()) : QPoint(c.black.x(), i);
            const QPoint wh = c.rows ? QPoint(i, c.white.y()) : QPoint(c.white.x(), i);
            ASSERT_EQ(img.bitmap().pixel(b), qRgb(0, 0, 0)) << c.angle;
            ASSERT_EQ(img.bitmap().pixel(wh), qRgb(255, 255, 255)) << c.angle;
        }
    }
}

TEST(GradientRenderer, MatchesTheReferenceAtManyAnglesAndSizes)
{
    const std::vector<std::vector<RefStop>> gradients = {
        kBlackWhite,
        // The main window's blues: held ends at both sides.
        {{0, 0, 255, 1, 0.083336}, {0, 0, 168, 1, 0.228819}, {0, 181, 255, 1, 0.980001}},
        // Listed out of location order, with a translucent stop.
        {{78, 15, 1, 1, 0},
         {94, 5, 0, 0.4, 0.9},
         {230, 190, 68, 1, 0.317652},
         {196, 126, 54, 0.7, 0.5},
         {51, 15, 1, 1, 1}},
    };
    const double angles[] = {0, 17, 45, 60, 90, 135, 200, 270, 315, 359.5};
    const QSize sizes[] = {{64, 64}, {37, 91}, {128, 20}, {3, 2}};
    for (size_t g = 0; g < gradients.size(); ++g)
        for (double angle : angles)
            for (QSize size : sizes) {
                const image::PointImage img = gradients::makeGradientImage(toStops(gradients[g]), QSizeF(size), angle);
                int worst = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x)
                        worst = std::max(worst, maxDifference(pixel(img, x, y), reference(gradients[g], size.width(),
                                                                                          size.height(), angle, x, y)));
                // Premultiplied storage costs a level or two on translucent pixels.
                EXPECT_LE(worst, 3) << "gradient " << g << " angle " << angle << " size " << size.width() << "x"
                                    << size.height();
            }
}

TEST(GradientRenderer, ColoursBeyondTheFirstAndLastStopAreHeldExactly)
{
    const std::vector<RefStop> stops = {{0, 0, 255, 1, 0.083336}, {0, 0, 168, 1, 0.228819}, {0, 181, 255, 1, 0.980001}};
    for (double angle : {270.0, 0.0, 60.0, 233.0}) {
        const int w = 150, h = 120;
        const image::PointImage img = gradients::makeGradientImage(toStops(stops), QSizeF(w, h), angle);
        const double rad = angle * M_PI / 180.0;
        const double ux = std::cos(rad), uy = std::sin(rad);
        double lo = 1e300, hi = -1e300;
        for (double cx : {0.5, w - 0.5})
            for (double cy : {0.5, h - 0.5}) {
                lo = std::min(lo, cx * ux + cy * uy);
                hi = std::max(hi, cx * ux + cy * uy);
            }
        int below = 0, beyond = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double t = ((x + 0.5) * ux + (h - y - 0.5) * uy - lo) / (hi - lo);
                // Stay clear of rounding right at the stop.
                if (t < float(0.083336) - 1e-6) {
                    ++below;
                    ASSERT_EQ(img.bitmap().pixel(x, y), qRgb(0, 0, 255)) << angle << " " << x << "," << y;
                } else if (t > float(0.980001) + 1e-6) {
                    ++beyond;
                    ASSERT_EQ(img.bitmap().pixel(x, y), qRgb(0, 181, 255)) << angle << " " << x << "," << y;
                }
            }
        EXPECT_GT(below, 0);
        EXPECT_GT(beyond, 0);
    }
}

TEST(GradientRenderer, AlphaGivesPartialOpacity)
{
    // alpha 50 % everywhere: half-opaque pixels of the stop's colour.
    gradients::colorArray stops;
    stops.append(gradients::makeStop(gradients::StopKeys::standard(), 255, 0, 0, 50, 0));
    stops.append(gradients::makeStop(gradients::StopKeys::standard(), 255, 0, 0, 50, 1));
    const image::PointImage img = gradients::makeGradientImage(stops, QSizeF(16, 16), 45);
    const QColor c = pixel(img, 7, 9);
    EXPECT_NEAR(c.alpha(), 128, 1);
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 0);
    // Alpha runs per component too: transparent to opaque.
    gradients::colorArray fade;
    fade.append(gradients::makeStop(gradients::StopKeys::standard(), 0, 0, 0, 0, 0));
    fade.append(gradients::makeStop(gradients::StopKeys::standard(), 0, 0, 0, 100, 1));
    const image::PointImage f = gradients::makeGradientImage(fade, QSizeF(1, 101), 270);
    EXPECT_EQ(qAlpha(f.bitmap().pixel(0, 0)), 0);
    EXPECT_NEAR(qAlpha(f.bitmap().pixel(0, 50)), 128, 1);
    EXPECT_EQ(qAlpha(f.bitmap().pixel(0, 100)), 255);
}

TEST(GradientRenderer, EqualLocationsMakeAHardEdgeInListOrder)
{
    gradients::colorArray stops;
    stops.append(gradients::makeStop(gradients::StopKeys::standard(), 255, 0, 0, 100, 0));
    stops.append(gradients::makeStop(gradients::StopKeys::standard(), 255, 0, 0, 100, 0.5));
    stops.append(gradients::makeStop(gradients::StopKeys::standard(), 0, 0, 255, 100, 0.5));
    stops.append(gradients::makeStop(gradients::StopKeys::standard(), 0, 0, 255, 100, 1));
    const image::PointImage img = gradients::makeGradientImage(stops, QSizeF(11, 1), 0); // t = x / 10
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(img.bitmap().pixel(x, 0), qRgb(255, 0, 0)) << x;
    for (int x = 5; x < 11; ++x)
        EXPECT_EQ(img.bitmap().pixel(x, 0), qRgb(0, 0, 255)) << x;
}

TEST(GradientRenderer, NoStopsOrNoGradientPaintNothing)
{
    const image::PointImage none =
        gradients::makeGradientImage(static_cast<const image::Gradient *>(nullptr), QSizeF(20.5, 10), 270);
    EXPECT_EQ(none.size(), QSizeF(20.5, 10));
    ASSERT_EQ(none.bitmap().size(), QSize(20, 10));
    EXPECT_TRUE(allTransparent(none.bitmap()));

    EXPECT_TRUE(allTransparent(gradients::makeGradientImage(gradients::colorArray(), QSizeF(8, 8), 60).bitmap()));
    for (qint64 index : {85, 139, 140, -1})
        EXPECT_TRUE(allTransparent(gradients::makeStyleImage(index, QSizeF(8, 8), 270).bitmap())) << index;

    // One stop: its colour everywhere.
    gradients::colorArray one;
    one.append(gradients::makeStop(gradients::StopKeys::standard(), 10, 20, 30, 100, 0.4));
    const QImage solid = gradients::makeGradientImage(one, QSizeF(5, 5), 33).bitmap();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(solid.pixel(x, y), qRgb(10, 20, 30));
}

TEST(GradientRenderer, UnusableSizesGiveAnImageWithoutABitmap)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QSizeF sizes[] = {{0.5, 10}, {10, 0},    {-5, 10},       {nan, 10},
                            {10, inf}, {1e9, 1e9}, {40000, 40000}, {32768, 4096}};
    for (QSizeF s : sizes) {
        const image::PointImage img = gradients::makeStyleImage(4, s, 270);
        EXPECT_TRUE(img.isNull()) << s.width() << "x" << s.height();
    }
    // A non-finite angle paints as 0 degrees.
    const QImage a = gradients::makeGradientImage(toStops(kBlackWhite), QSizeF(8, 2), nan).bitmap();
    const QImage b = gradients::makeGradientImage(toStops(kBlackWhite), QSizeF(8, 2), 0).bitmap();
    EXPECT_EQ(a, b);
}

TEST(GradientRenderer, StopListFormReadsTheStopsUnderTheReceiversNames)
{
    // The library's gradient and its stop list give the same picture.
    for (qint64 index = 0; index < gradients::gradientLibrary::kGradientCount; ++index) {
        gradients::gradientLibrary library;
        const image::Gradient g = library.getGradient(index);
        const QImage viaGradient = gradients::makeGradientImage(&g, QSizeF(24, 24), 270).bitmap();
        const QImage viaStops =
            gradients::createGradientImage(library.colorArray(), gradients::StopKeys::standard(), QSizeF(24, 24), 270)
                .bitmap();
        ASSERT_EQ(viaGradient, viaStops) << index;
    }

    // Other names: the values are looked up under them.
    gradients::GradientStopFields fields;
    fields.key1a = "r";
    fields.key1b = "g";
    fields.key1c = "b";
    fields.key1d = "a";
    fields.key1e = "p";
    fields.appendStop(0, 255, 0, 100, 0);
    EXPECT_EQ(fields.dict.value("g"), "255");
    EXPECT_EQ(fields.dict.value("p"), "0.000000");
    EXPECT_EQ(fields.createGradientImage(QSizeF(2, 2), 0).bitmap().pixel(0, 0), qRgb(0, 255, 0));
    // Under the standard names those stops have no values: all read 0,
    // a transparent black.
    EXPECT_EQ(gradients::createGradientImage(fields.colorArray, gradients::StopKeys::standard(), QSizeF(2, 2), 0)
                  .bitmap()
                  .pixel(0, 0),
              0u);
}

TEST(GradientPainter, PaintsOnlyItsRectangle)
{
    QImage target(30, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(qRgb(1, 2, 3));
    image::Gradient g({{1, 0, 0, 1, 0}, {0, 0, 1, 1, 1}});
    const QRect area(5, 4, 10, 8);
    g.paint(target, area, 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            if (!area.contains(x, y)) {
                ASSERT_EQ(target.pixel(x, y), qRgb(1, 2, 3)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(target.pixel(5, 4), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(14, 11), qRgb(0, 0, 255));

    // A rectangle partly outside the image keeps its geometry.
    QImage clipped(10, 1, QImage::Format_ARGB32_Premultiplied);
    clipped.fill(0);
    g.paint(clipped, QRect(-10, 0, 21, 1), 0); // x = 0 is the middle of the ramp
    EXPECT_NEAR(qRed(clipped.pixel(0, 0)), 128, 1);
    EXPECT_NEAR(qBlue(clipped.pixel(0, 0)), 128, 1);
    EXPECT_EQ(clipped.pixel(9, 0), qRgb(13, 0, 242));
}

TEST(GradientRenderer, LargeImagesFillWholeRowsAlike)
{
    // Over a million pixels the rows are filled by another path; every pixel
    // of a row, to the odd last one, has the colour of that row.
    const gradients::colorArray stops = gradients::styleStops(1);
    const QImage narrow = gradients::makeGradientImage(stops, QSizeF(3, 1000), 270).bitmap();
    const QImage wide = gradients::makeGradientImage(stops, QSizeF(1203, 1000), 270).bitmap();
    for (int y = 0; y < 1000; ++y) {
        const QRgb expected = narrow.pixel(0, y);
        const QRgb *row = reinterpret_cast<const QRgb *>(wide.constScanLine(y));
        for (int x = 0; x < 1203; ++x)
            ASSERT_EQ(row[x], expected) << x << "," << y;
    }
}
