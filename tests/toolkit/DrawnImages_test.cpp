#include "core/helpers/SharedHelpers.h"
#include "platform/text/StyledText.h"
#include "support/ImagePixels.h"
#include "toolkit/DrawnImages.h"

#include <QFontDatabase>
#include <QWidget>
#include <gtest/gtest.h>

using image::Image;
using testpix::near;

namespace {

const image::RGBColor kRed{1, 0, 0, 1};
const image::RGBColor kNavy{0.08f, 0.12f, 0.31f, 1};

// The box (y upward) of pixels that differ from `background`.
QRect inkBox(const Image &img, const QColor &background)
{
    const QImage bits = img.bestRepresentation();
    QRect box;
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (!near(bits.pixelColor(x, y), background, 40))
                box |= QRect(x, bits.height() - 1 - y, 1, 1);
    return box;
}

// Whether some pixel is close to the colour.
bool hasColor(const Image &img, const QColor &color, int tolerance = 40)
{
    const QImage bits = img.bestRepresentation();
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (near(bits.pixelColor(x, y), color, tolerance))
                return true;
    return false;
}

} // namespace

TEST(DrawnImages, TextTilesCentreTheirText)
{
    const Image tile = toolkit::stringImage0(QStringLiteral("12"), kNavy, QSizeF(40.7, 30.2));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile.size(), QSizeF(40.7, 30.2));
    EXPECT_EQ(tile.bestRepresentation().size(), QSize(40, 30));
    const QColor navy = kNavy.toQColor();
    EXPECT_TRUE(near(testpix::at(tile, 0, 0), navy, 1));
    EXPECT_TRUE(hasColor(tile, Qt::white, 60)); // Helvetica stands in as its metric twin, white
    const QRect ink = inkBox(tile, navy);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 20, 2.5);
    EXPECT_NEAR(ink.center().y(), 15, 3.5);

    // An empty text is the bare tile; a text wider than the tile is cut on both sides alike.
    EXPECT_TRUE(inkBox(toolkit::stringImage0(QString(), kNavy, QSizeF(20, 20)), navy).isEmpty());
    const Image wide = toolkit::stringImage2(QStringLiteral("WWWWWWWWWW"), kNavy, kRed, QSizeF(30, 20));
    const QRect cut = inkBox(wide, navy);
    EXPECT_EQ(cut.left(), 0);
    EXPECT_EQ(cut.right(), 29);
    EXPECT_TRUE(hasColor(wide, Qt::red));
}

TEST(DrawnImages, RoundedClips)
{
    const Image src = testpix::solid(100, 60, Qt::green);
    // Radii of half the size: an ellipse.
    const Image oval = toolkit::roundCorners0(src, QSizeF(100, 60), 50, 30);
    EXPECT_EQ(oval.size(), QSizeF(100, 60));
    EXPECT_EQ(testpix::at(oval, 1, 1).alpha(), 0);
    EXPECT_EQ(testpix::at(oval, 50, 30).alpha(), 255);
    EXPECT_EQ(testpix::at(oval, 1, 30).alpha(), 255);
    // Radii of 0: the plain rectangle.
    EXPECT_EQ(testpix::at(toolkit::roundCorners2(src, QSizeF(100, 60), 0, 0), 0, 0).alpha(), 255);
    // A smaller clip: only (0, 0, 40, 30) shows, rounded at its own corners.
    const Image small = toolkit::roundCorners0(src, QSizeF(40, 30), 10, 10);
    EXPECT_EQ(small.size(), QSizeF(100, 60));
    EXPECT_EQ(testpix::at(small, 20, 15).alpha(), 255);
    EXPECT_EQ(testpix::at(small, 60, 15).alpha(), 0);
    EXPECT_EQ(testpix::at(small, 39, 29).alpha(), 0);
    EXPECT_EQ(testpix::at(small, 0, 0).alpha(), 0);
}

TEST(DrawnImages, CirclesAndRectangles)
{
    const Image oval = toolkit::drawCircle(QSizeF(100, 50), kRed);
    EXPECT_EQ(oval.bestRepresentation().size(), QSize(100, 50));
    EXPECT_EQ(testpix::at(oval, 0, 0).alpha(), 0);
    EXPECT_EQ(testpix::at(oval, 99, 49).alpha(), 0);
    EXPECT_TRUE(near(testpix::at(oval, 50, 25), Qt::red));
    EXPECT_TRUE(near(testpix::at(oval, 2, 25), Qt::red, 60));  // touches the left side
    EXPECT_TRUE(near(testpix::at(oval, 50, 48), Qt::red, 60)); // and the top

    const Image disc = toolkit::fillCircle(40, kRed);
    EXPECT_EQ(disc.size(), QSizeF(40, 40));
    for (QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 39), QPoint(39, 39)})
        EXPECT_EQ(testpix::at(disc, corner.x(), corner.y()).alpha(), 0);
    EXPECT_TRUE(near(testpix::at(disc, 20, 20), Qt::red));

    // The same image as the shared solid-colour image.
    const Image rect = toolkit::fillRectanble(QSizeF(12.9, 7.2), kNavy);
    const image::PointImage shared = core::createColorImage(QSizeF(12.9, 7.2), kNavy);
    EXPECT_EQ(rect.size(), shared.size());
    EXPECT_EQ(rect.bestRepresentation(), shared.bitmap());

    // Sizes with no pixels give nothing.
    EXPECT_FALSE(toolkit::drawCircle(QSizeF(0, 10), kRed));
    EXPECT_FALSE(toolkit::fillCircle(0.5, kRed));
    EXPECT_FALSE(toolkit::stringImage0(QStringLiteral("x"), kRed, QSizeF(-1, 10)));
}

TEST(DrawnImages, TextOnTransparent)
{
    const QString font = QStringLiteral("DejaVu Sans");
    const Image small = toolkit::textImage(QStringLiteral("Orrery"), font, 12, kRed);
    const Image large = toolkit::textImage(QStringLiteral("Orrery"), font, 24, kRed);
    ASSERT_TRUE(small && large);
    EXPECT_GT(large.size().width(), small.size().width() * 1.6);
    EXPECT_GT(large.size().height(), small.size().height() * 1.6);
    EXPECT_EQ(testpix::at(small, 0, 0).alpha(), 0);
    EXPECT_TRUE(hasColor(large, Qt::red));

    // Ten points wider, the text flush right, white.
    const Image shifted = toolkit::fontImage(QStringLiteral("Orrery"), font, 24, 10, 0);
    EXPECT_NEAR(shifted.size().width(), large.size().width() + 10, 0.01);
    EXPECT_EQ(shifted.size().height(), large.size().height());
    const QRect ink = inkBox(shifted, Qt::transparent);
    EXPECT_GE(ink.left(), 10);
    EXPECT_TRUE(hasColor(shifted, Qt::white));

    // The view's size, the text centred up and down.
    QWidget view;
    view.resize(200, 60);
    const Image line = toolkit::fontImage2(&view, QStringLiteral("Orrery"), font, 20, kRed);
    EXPECT_EQ(line.size(), QSizeF(200, 60));
    const QRect row = inkBox(line, Qt::transparent);
    EXPECT_LT(row.left(), 4);
    EXPECT_NEAR(row.center().y(), 30, 6);

    // No such font: the default font in black, whatever colour was asked for.
    const Image fallback = toolkit::textImage(QStringLiteral("Orrery"), QStringLiteral("No Such Font"), 30, kRed);
    EXPECT_TRUE(hasColor(fallback, Qt::black));
    EXPECT_FALSE(hasColor(fallback, Qt::red));
}

TEST(DrawnImages, StyledTextInARectangle)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    const text::StyledText text(QStringLiteral("Orrery"),
                                {{text::StyledText::FontAttribute, font},
                                 {text::StyledText::ForegroundColorAttribute, QVariant::fromValue(kRed)}});
    const QSizeF natural = text::size(text);
    const Image whole = toolkit::makeAttributedImage(text, QRectF(QPointF(0, 0), natural));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.size(), natural);
    EXPECT_TRUE(hasColor(whole, Qt::red));
    // The rectangle places and cuts the text; it does not change the image's size.
    const Image right =
        toolkit::makeAttributedImage(text, QRectF(natural.width() / 2, 0, natural.width(), natural.height()));
    EXPECT_EQ(right.size(), natural);
    EXPECT_GE(inkBox(right, Qt::transparent).left(), int(natural.width() / 2) - 1);
    const Image outside = toolkit::makeAttributedImage(text, QRectF(natural.width(), 0, 50, natural.height()));
    EXPECT_TRUE(inkBox(outside, Qt::transparent).isEmpty());
    EXPECT_FALSE(toolkit::makeAttributedImage(text::StyledText(), QRectF(0, 0, 10, 10)));
}
