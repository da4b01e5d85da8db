/*
 * Checks the bundled surface pictures: that each number from 1 to 48 loads a distinct map twice as
 * wide as high, and that loading into a box keeps this shape.
 */
#include "platform/bundle/Bundle.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
QString surfaceName(int n)
{
    // Pads the number to three digits with zeros: 7 gives Surface007.
    return QStringLiteral("Surface%1").arg(n, 3, 10, QLatin1Char('0'));
}
} // namespace

TEST(SurfaceImages, AllFortyEightShipAsFullEquirectangularMaps)
{
    QSet<quint64> seen;
    for (int n = 1; n <= 48; ++n) {
        SCOPED_TRACE(surfaceName(n).toStdString());
        const QImage img = bundle::image(surfaceName(n));
        ASSERT_FALSE(img.isNull());
        EXPECT_GE(img.width(), 1024);
        EXPECT_EQ(img.width(), 2 * img.height());
        // Every map is a picture of its own.
        quint64 sum = 0;
        // Samples every fifth pixel of every seventh row. Multiplying before adding makes the sum
        // depend on order as well as colour, and overflow merely wraps in the unsigned type.
        for (int y = 0; y < img.height(); y += 7)
            for (int x = 0; x < img.width(); x += 5)
                sum = sum * 31 + img.pixel(x, y);
        EXPECT_FALSE(seen.contains(sum));
        seen.insert(sum);
    }
    // The numbers just outside the range must find nothing.
    EXPECT_TRUE(bundle::image(surfaceName(0)).isNull());
    EXPECT_TRUE(bundle::image(surfaceName(49)).isNull());
}

TEST(SurfaceImages, ScaledDecodingFitsTheBox)
{
    EXPECT_EQ(bundle::image(QStringLiteral("Surface001"), QSize(128, 128)).size(), QSize(128, 64));
    EXPECT_EQ(bundle::image(QStringLiteral("Surface001"), QSize(64, 64)).size(), QSize(64, 32));
    // A default QSize is invalid, not a request for full size.
    EXPECT_TRUE(bundle::image(QStringLiteral("Surface001"), QSize()).isNull());
    EXPECT_TRUE(bundle::image(QStringLiteral("NoSuchSurface"), QSize(64, 32)).isNull());
}
