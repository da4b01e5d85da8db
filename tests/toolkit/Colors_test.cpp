/*
 * Checks colour conversions, generated images and picture filters against values worked out by
 * hand or rebuilt inside the test. The helpers build small known pictures and boil a comparison
 * down to four component checks or one worst channel difference. Filter tests wrap a QImage in a
 * FilterImage, run the filter and read pixels back, allowing a difference of 1 where rounding may
 * enter. The toolkit functions on top are tested for what they hand out: an Image whose point size
 * and bitmap belong together.
 */
#include "toolkit/Colors.h"

#include "platform/image/Blur.h"
#include "platform/image/Filters.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>

using toolkit::Color;

namespace {

// A colour that has no RGBA components fails at the ASSERT, before the optional is dereferenced.
// That ASSERT leaves only this helper, so the calling test carries on with its next check.
void expectRGB(const Color &c, double r, double g, double b, double a = 1.0)
{
    const auto v = c.rgbaComponents();
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR((*v)[0], r, 1e-6);
    EXPECT_NEAR((*v)[1], g, 1e-6);
    EXPECT_NEAR((*v)[2], b, 1e-6);
    EXPECT_NEAR((*v)[3], a, 1e-6);
}

QImage filled(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// A picture with every kind of pixel: colours, greys, translucent, clear.
QImage sampler()
{
    // Red and green stay below 256 here (63 * 4 = 252, 47 * 5 = 235), while blue wraps. Rows 40 to
    // 47 get alpha 200 to 235, the rows above are opaque.
    QImage img(64, 48, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, QColor::fromRgb((x * 4) % 256, (y * 5) % 256, (x * y) % 256, y < 40 ? 255 : y * 5));
    // Set after the loop, which would otherwise overwrite them. The clear pixel is the only one
    // with alpha 0, as the loop never goes below 200.
    img.setPixelColor(0, 0, QColor(128, 128, 128));
    img.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    return img;
}

// Walks the size of `a`, so `b` must be at least as large. Taking the maximum rather than a mean
// lets a single wrong pixel fail the caller.
int maxChannelDiff(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // For the premultiplied ARGB32 format, pixel() returns the stored premultiplied
            // values, so differences are measured on what the filter wrote and a clear pixel has
            // no hidden colour to disagree about.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

} // namespace

TEST(Colors, HexTextsOfColours)
{
    struct Case {
        Color color;
        const char *hex;
    };
    // Each channel is multiplied by 255, cut to an integer and held to 0..255. For the third case
    // 0.999 gives 254.745 and so FE, 0.5 gives 7F, and 0.0627 gives 15.99 and so 0F. NaN becomes
    // 00, and a pattern, which has no channels to read, becomes black.
    const Case cases[] = {
        {Color::rgb(1, 0, 0), "FF0000"},
        {Color::grey(0.5), "7F7F7F"}, // 127.5 truncated, not rounded
        {Color::rgb(0.999, 0.5, 0.0627), "FE7F0F"},
        {Color::rgb(2.0, -1.0, 0.25, 0.3), "FF003F"}, // out of range kept to two digits; alpha ignored
        {Color::rgb(NAN, 1, 1), "00FFFF"},
        {Color::pattern(), "000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toolkit::getHexStringForColor(c.color), c.hex) << c.hex;
}

TEST(Colors, HexTextsReadAsNumbers)
{
    // Outside the short form the leading hex digits are one number whose low 24 bits are the
    // colour. "F80" is 0x000F80, hence 0, 15, 128, and "12FF8800" loses its top byte. "#F80"
    // doubles each digit instead, giving FF, 88, 00. Reading stops at the first character that is
    // no hex digit, so "80G" is 0x80, and a text without digits is black.
    struct Case {
        QString text;
        int r, g, b;
    };
    // "#" and exactly three digits is the short form, whatever follows them.
    const Case cases[] = {
        {"FF8800", 255, 136, 0},  {"ff8800", 255, 136, 0}, {"  0xFF8800", 255, 136, 0}, {"#F80", 255, 136, 0},
        {"#FF8800", 255, 136, 0}, {"F80", 0, 15, 128},     {"12FF8800", 255, 136, 0},   {"FFFFFFFFFF", 255, 255, 255},
        {"zz", 0, 0, 0},          {"#", 0, 0, 0},          {QString(), 0, 0, 0},        {"80G", 0, 0, 128},
        {"#F80 ", 255, 136, 0},   {"#F80\n", 255, 136, 0}, {"#F80;", 255, 136, 0},      {"#FF8800;", 255, 136, 0},
        {"#F80G", 255, 136, 0},   {"#F8", 0, 0, 248},      {"#F800", 0, 248, 0},
    };
    for (const Case &c : cases) {
        // The checks sit in a shared helper, so without the trace a failure would not say which
        // text caused it.
        SCOPED_TRACE(c.text.toStdString());
        expectRGB(toolkit::convertHTMLtoRGBColor(c.text), c.r / 255.0, c.g / 255.0, c.b / 255.0);
    }
}

TEST(Colors, ValidHexTexts)
{
    // The validator is stricter than the parser above: six digits must come without "#", three
    // must come with it, and letters must be capitals. "#FF8800" and "ff8800" are therefore
    // refused although convertHTMLtoRGBColor reads both.
    for (const char *yes : {"FF8800", "#F80", "000000", "#ABC"})
        EXPECT_TRUE(toolkit::isValidHexadecimal(yes)) << yes;
    // The text with a trailing newline guards against a pattern whose end anchor also matches just
    // before a final line break.
    for (const char *no : {"ff8800", "#FF8800", "FF880", "FF8800\n", "", "#F8", "GG0000"})
        EXPECT_FALSE(toolkit::isValidHexadecimal(no)) << no;
}

TEST(Colors, MadeBasicAndConvertedColours)
{
    // Channels count from 0 to 255 but alpha is a percentage, so 50 becomes 0.5.
    expectRGB(toolkit::makeColor(255, 0, 0, 50), 1, 0, 0, 0.5);
    const auto big = toolkit::makeColor(510, 0, 0, 100).rgbaComponents();
    EXPECT_DOUBLE_EQ((*big)[0], 2.0); // kept, not clamped
    expectRGB(toolkit::getBasicColor(0), 0, 0, 0);
    expectRGB(toolkit::getBasicColor(1), 1, 1, 1);
    expectRGB(toolkit::getBasicColor(2), 1, 0, 0);
    expectRGB(toolkit::getBasicColor(3), 0, 0, 1);
    // Numbers outside 0 to 3, negative ones included, fall back to black.
    expectRGB(toolkit::getBasicColor(4), 0, 0, 0);
    expectRGB(toolkit::getBasicColor(-1), 0, 0, 0);

    // The component count follows the colour space: grey yields the level and alpha, RGB yields
    // three channels and alpha. Code reading the vector has to look at the space first.
    const toolkit::CGColor grey = toolkit::NSColorToCGColor(Color::grey(0.25, 0.5));
    EXPECT_EQ(grey.space, Color::Space::Grey);
    EXPECT_EQ(grey.components, (std::vector<double>{0.25, 0.5}));
    const toolkit::CGColor rgb = toolkit::NSColorToCGColor(Color::rgb(0.1, 0.2, 0.3, 0.4, Color::Space::SRGB));
    EXPECT_EQ(rgb.space, Color::Space::SRGB);
    EXPECT_EQ(rgb.components, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
}

TEST(Colors, GradientImagesKeepTheirPointSizeAndRunAtTheirAngle)
{
    // The fractional size separates two things: the image keeps 60.7 by 50.2 as its size in
    // points, while its bitmap is cut down to 60 by 50 whole pixels.
    const image::Image img =
        toolkit::createGradientImage(QSizeF(60.7, 50.2), Color::rgb(1, 0, 0), Color::rgb(0, 0, 1), 90);
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.size(), QSizeF(60.7, 50.2));
    const QImage bits = img.bestRepresentation();
    EXPECT_EQ(bits.size(), QSize(60, 50));
    // 90 degrees: the start colour at the bottom, the end colour at the top.
    EXPECT_EQ(bits.pixelColor(30, 49).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(bits.pixelColor(30, 0).rgb(), QColor(0, 0, 255).rgb());
    // A width of 0.5 leaves no whole pixel, and the answer is a null image rather than an empty
    // bitmap.
    EXPECT_TRUE(toolkit::createGradientImage(QSizeF(0.5, 10), Color::rgb(1, 0, 0), Color::rgb(0, 0, 1), 0).isNull());
}

TEST(Colors, CheckerboardStartsWithAFullSquareAtTheTopLeft)
{
    const image::Image board = toolkit::getCheckboard(20, 100, 60, Color::rgb(1, 1, 1), Color::rgb(0, 0, 0));
    ASSERT_TRUE(board.isValid());
    const QImage bits = board.bestRepresentation();
    ASSERT_EQ(bits.size(), QSize(100, 60));
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    struct Probe {
        int x, y;
        QRgb expected;
    };
    // A pixel is white when x / 20 + y / 20, in whole numbers, is even. For (99, 20) that is 4 +
    // 1, so black, and for (99, 59) it is 4 + 2, so white. The probes at 19 and 20 pin down the
    // exact boundary between squares.
    const Probe probes[] = {
        {0, 0, white},  {19, 19, white}, {20, 0, black},  {0, 20, black},  {20, 20, white},
        {99, 0, white}, {99, 20, black}, {99, 59, white}, {40, 40, white}, {60, 40, black},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(bits.pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(Filters, HueRotationKeepsGreysAndTurnsBack)
{
    const image::FilterImage in = image::FilterImage::fromImage(sampler());
    // 0 and a full turn leave the picture as it is.
    EXPECT_LE(maxChannelDiff(image::hueAdjust(in, 0).pixels, in.pixels), 1);
    EXPECT_LE(maxChannelDiff(image::hueAdjust(in, 2 * M_PI).pixels, in.pixels), 1);
    // Greys stay grey at any angle.
    const image::FilterImage grey = image::FilterImage::fromImage(filled(8, 8, QColor(90, 90, 90)));
    EXPECT_LE(maxChannelDiff(image::hueAdjust(grey, 1.3).pixels, grey.pixels), 1);
    // A turn and its opposite give the colours back where nothing clipped.
    const image::FilterImage soft = image::FilterImage::fromImage(filled(4, 4, QColor(150, 110, 120)));
    // The first result is already rounded to whole channel values before it is turned back, so the
    // comparison below grants one step of error.
    const image::FilterImage back = image::hueAdjust(image::hueAdjust(soft, 0.7), -0.7);
    EXPECT_LE(maxChannelDiff(back.pixels, soft.pixels), 1);
    // It does turn: red becomes something else.
    const QRgb turned =
        image::hueAdjust(image::FilterImage::fromImage(filled(2, 2, QColor(200, 60, 60))), 2.0).pixels.pixel(0, 0);
    // The checks before this one would also pass for a filter that returns its input, and this one
    // would not.
    EXPECT_GT(std::abs(qRed(turned) - 200), 40);
}

TEST(Filters, BloomAddsHalfItsBlurAndNeverDarkens)
{
    // An odd width leaves pixels past the last group of four.
    for (const QImage &picture : {sampler(), sampler().copy(0, 0, 63, 47)}) {
        // At 63 pixels a row has 15 groups of four and 3 pixels over, so a slip in handling the
        // remainder shows up in the second picture.
        const image::FilterImage in = image::FilterImage::fromImage(picture);
        const image::FilterImage out = image::bloom(in, 6);
        // The loops below use the input's coordinates on the output, so a different size has to
        // stop the test here.
        ASSERT_EQ(out.pixels.size(), in.pixels.size());
        EXPECT_EQ(out.extent, in.extent);
        // gaussianBlur works in place, so it gets its own copy and the input stays intact as the
        // reference for the comparison.
        QImage blurred = in.pixels.copy();
        image::gaussianBlur(blurred, 6);
        bool brighter = false;
        int worst = 0;
        for (int y = 0; y < in.pixels.height(); ++y)
            for (int x = 0; x < in.pixels.width(); ++x) {
                const QRgb p = in.pixels.pixel(x, y), q = out.pixels.pixel(x, y), b = blurred.pixel(x, y);
                // ASSERT rather than EXPECT, so a broken filter reports one pixel instead of
                // thousands.
                ASSERT_GE(qRed(q), qRed(p));
                ASSERT_GE(qGreen(q), qGreen(p));
                ASSERT_GE(qBlue(q), qBlue(p));
                ASSERT_GE(qAlpha(q), qAlpha(p));
                brighter = brighter || q != p;
                // The expected value is the input plus half the blur, capped at 255: 100 with a
                // blur of 60 gives 130, 200 with 180 gives 255. The int conversion below drops
                // fractions, so a difference under 2 still counts as 1 and passes.
                const auto want = [](int v, int extra) { return std::min(255.0, v + 0.5 * extra); };
                worst = std::max({worst, int(std::abs(qRed(q) - want(qRed(p), qRed(b)))),
                                  int(std::abs(qGreen(q) - want(qGreen(p), qGreen(b)))),
                                  int(std::abs(qBlue(q) - want(qBlue(p), qBlue(b)))),
                                  int(std::abs(qAlpha(q) - want(qAlpha(p), qAlpha(b))))});
            }
        EXPECT_TRUE(brighter);
        EXPECT_LE(worst, 1) << picture.width();
    }
}

TEST(Filters, HeightFieldRampsInwardFromTheMasksEdge)
{
    // A white disc of radius 40 on black.
    QImage mask = filled(120, 120, Qt::black);
    {
        // The inner block ends the painter before the mask is read. Antialiasing is off to leave a
        // hard edge of pure black and white, without grey pixels that would blur where the ramp
        // starts.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(60, 60), 40, 40);
    }
    const QImage field = image::heightFieldFromMask(image::FilterImage::fromImage(mask), 10).pixels;
    ASSERT_EQ(field.size(), mask.size());
    EXPECT_EQ(qRed(field.pixel(5, 5)), 0);     // outside
    EXPECT_EQ(qRed(field.pixel(60, 60)), 255); // deep inside
    EXPECT_EQ(qRed(field.pixel(60, 40)), 255); // 20 from the edge, beyond the radius
    // Non-decreasing from the edge inward, along a radius.
    int last = 0;
    // The disc's left edge lies at x = 20, so the walk starts two pixels outside it and ends at
    // the centre.
    for (int x = 18; x <= 60; ++x) {
        const int v = qRed(field.pixel(x, 60));
        EXPECT_GE(v, last) << x;
        last = v;
    }
    // x = 25 is 5 pixels inside the edge, about halfway up the 10 pixel ramp, so the value must
    // lie strictly between the two ends.
    EXPECT_GT(qRed(field.pixel(25, 60)), 0);
    EXPECT_LT(qRed(field.pixel(25, 60)), 255);
    // A mask filling the whole picture still falls to its border.
    const QImage full = image::heightFieldFromMask(image::FilterImage::fromImage(filled(40, 40, Qt::white)), 10).pixels;
    // What lies beyond the picture counts as outside the mask, so column 0 is near the foot of the
    // ramp, while the centre, 20 pixels from each border, has reached the top.
    EXPECT_LT(qRed(full.pixel(0, 20)), 40);
    EXPECT_EQ(qRed(full.pixel(20, 20)), 255);
}

TEST(Filters, AFlatFieldShadesToTheShadingImagesCentre)
{
    QImage shading(33, 33, QImage::Format_ARGB32_Premultiplied);
    // Red encodes the column and green the row, so an output pixel tells where in the shading
    // image it was looked up: red 112 means column 16.
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            shading.setPixelColor(x, y, QColor(x * 7, y * 7, 100));
    const image::FilterImage flat = image::FilterImage::fromImage(filled(20, 10, QColor(128, 128, 128)));
    const image::FilterImage out = image::shadedMaterial(flat, image::FilterImage::fromImage(shading), 10);
    // The output takes its size from the height field, not from the 33 by 33 shading image.
    ASSERT_EQ(out.pixels.size(), QSize(20, 10));
    EXPECT_EQ(out.pixels.pixel(10, 5), shading.pixel(16, 16));
    // A slope rising to the right tilts the normal left: the left half of the shading.
    QImage ramp(20, 10, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            ramp.setPixelColor(x, y, QColor(x * 12, x * 12, x * 12));
    const QRgb tilted =
        image::shadedMaterial(image::FilterImage::fromImage(ramp), image::FilterImage::fromImage(shading), 10)
            .pixels.pixel(10, 5);
    // Red grows with the column, so a value below the centre's 112 proves the lookup moved left.
    EXPECT_LT(qRed(tilted), qRed(shading.pixel(16, 16)));
}

TEST(Filters, FilterResultsAreImagesOfOnePixelPerPoint)
{
    const image::Image source = image::Image::fromBitmap(sampler());
    const image::FilterImage in = toolkit::convertCIImage(source);
    EXPECT_EQ(in.extent, QRect(0, 0, 64, 48));
    for (const image::Image &out : {toolkit::bloomIt(in, 4), toolkit::changeHue(in, 1), toolkit::getHeightField(in, 5),
                                    toolkit::getShadedMaterial(in, in, 10)}) {
        ASSERT_TRUE(out.isValid());
        EXPECT_EQ(out.size(), QSizeF(64, 48));
        EXPECT_EQ(out.bestRepresentation().size(), QSize(64, 48));
    }
    // An empty input passes through as a null image, so callers can test the result alone.
    EXPECT_TRUE(toolkit::bloomIt(image::FilterImage(), 4).isNull());
}

TEST(Colors, GradientTextShowsTheGradientInsideTheGlyphsOnly)
{
    // The stops put opaque red at position 0 and opaque blue at position 1.
    const image::Gradient redToBlue({{1, 0, 0, 1, 0}, {0, 0, 1, 1, 1}});
    const image::Image img =
        toolkit::gradientText(QStringLiteral("HH"), QStringLiteral("DejaVu Sans"), 60, redToBlue, 0, true, false);
    ASSERT_TRUE(img.isValid());
    const QImage bits = img.bestRepresentation();
    EXPECT_EQ(bits.size(), QSize(int(img.size().width()), int(img.size().height())));
    int inside = 0, clear = 0, leftRed = 0, rightBlue = 0;
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) {
            const QColor c = bits.pixelColor(x, y);
            // Only fully opaque and fully clear pixels are counted. Partly covered pixels on the
            // glyph edges fall in neither group, so antialiasing cannot tip the counts.
            if (c.alpha() == 255) {
                ++inside;
                // The gradient runs left to right: red on the left, blue on the right.
                if (x < bits.width() / 4 && c.red() > c.blue())
                    ++leftRed;
                if (x > 3 * bits.width() / 4 && c.blue() > c.red())
                    ++rightBlue;
            } else if (c.alpha() == 0) {
                ++clear;
            }
        }
    // The exact counts depend on how the font is rasterised, so the checks use low floors instead
    // of fixed numbers.
    EXPECT_GT(inside, 200);
    EXPECT_GT(clear, inside); // between and around the glyphs nothing is drawn
    EXPECT_GT(leftRed, 20);
    EXPECT_GT(rightBlue, 20);
    // An H's crossbar gap: above the bar, between the stems, stays clear.
    EXPECT_EQ(bits.pixelColor(bits.width() / 4, bits.height() / 4).alpha(), 0);

    // An empty text has no area, and the result is an invalid image of size zero.
    const image::Image none =
        toolkit::gradientText(QString(), QStringLiteral("DejaVu Sans"), 60, redToBlue, 0, false, false);
    EXPECT_EQ(none.size(), QSizeF(0, 0));
    EXPECT_FALSE(none.isValid());
}
