/*
 * Draws attributed strings on white paper and checks size and appearance by counting pixels, with
 * no reference pictures. A test starts from the attributes of plain, adds its own with put, and
 * has render paint the text at kOrigin. The pixel helpers then reduce the image to boxes, rows and
 * bands, which are compared with the numbers of size and Layout. Colours are chosen so that text,
 * lines and shadows can be told apart. The tests need Liberation Sans, since the line height and
 * several tolerances rest on its metrics.
 */
#include "platform/text/Fonts.h"
#include "platform/text/StyledText.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

using namespace text;

namespace {

// The QVariant holds the very type deduced at the call: a literal 4 is stored as an int, a
// LineStyle as the enum itself. Whoever reads the attribute meets that type.
template <typename T> void put(text::StyledText::Attributes &a, const QString &name, const T &value)
{
    a.insert(name, QVariant::fromValue(value));
}

// Holds just a font and a colour, so that a test which adds one more attribute to the map can put
// any difference down to that attribute.
text::StyledText::Attributes plain(double size = 40, QColor color = Qt::black)
{
    text::StyledText::Attributes a;
    put(a, text::StyledText::FontAttribute, *text::fontWithName("Liberation Sans", size));
    put(a, text::StyledText::ForegroundColorAttribute, color);
    return a;
}

// The margin keeps ink that reaches left of or above the text inside the image. Positions read
// from pixels have to have it subtracted before they are compared with layout numbers.
constexpr QPointF kOrigin(20, 20);

// The size is in logical units: the default at dpr 2 allocates 1800 x 600 pixels, and the origin
// falls on pixel 40, 40. Callers that read pixels must scale layout numbers by dpr themselves.
QImage render(const text::StyledText &text, double width = 0, qreal dpr = 1, QSize size = {900, 300})
{
    QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // A new QImage has undefined contents, and the colour tests below take opaque white as the
    // paper.
    img.fill(Qt::white);
    QPainter p(&img);
    draw(p, text, kOrigin, width);
    return img;
}

// The match is exact and ignores alpha, so an antialiased pixel, blended with its neighbour's
// colour, does not count.
bool isColor(QRgb px, QColor c)
{
    return qRed(px) == c.red() && qGreen(px) == c.green() && qBlue(px) == c.blue();
}

// Rows in which at least `minRun` pixels in a row have exactly the colour.
std::vector<int> rowsOf(const QImage &img, QColor c, int minRun)
{
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < img.width(); ++x) {
            // Any other pixel sets the run back to zero, so separate pieces do not add up: a row
            // with stretches of 3 and 4 pixels has a best of 4, not 7.
            run = isColor(img.pixel(x, y), c) ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= minRun)
            rows.push_back(y);
    }
    return rows;
}

// Consecutive rows gathered into bands (first, last).
std::vector<std::pair<int, int>> bands(const std::vector<int> &rows)
{
    // The rows must come in ascending order, as rowsOf delivers them. Rows 60, 61, 65 become (60,
    // 61) and (65, 65).
    std::vector<std::pair<int, int>> out;
    for (int r : rows) {
        if (!out.empty() && out.back().second + 1 == r)
            out.back().second = r;
        else
            out.push_back({r, r});
    }
    return out;
}

// How strongly a pixel on white leans to pure red: 0 none, 255 full.
int redness(QRgb px)
{
    // Red over white lowers green and blue alike, so half coverage, about (255, 127, 127), gives
    // 128. Black and greys have equal channels and give 0.
    return qGreen(px) == qBlue(px) && qRed(px) > qGreen(px) ? qRed(px) - qGreen(px) : 0;
}

bool isInk(QRgb px)
{
    // The limit of 250 leaves out the faintest antialiasing, which would otherwise widen the boxes
    // by a pixel.
    return qRed(px) < 250 || qGreen(px) < 250 || qBlue(px) < 250;
}

// The bounding box of the pixels a test picks.
template <typename Pick> QRect boxOf(const QImage &img, Pick pick)
{
    // Uniting a null rectangle with another yields the other, so the first picked pixel starts the
    // box. If none is picked the box stays empty, which the tests for drawing nothing rely on.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pick(img.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace

// An empty string has no line at all, so even its height is zero and not that of one blank line.
TEST(StyledTextDraw, EmptyTextTakesNoRoomAndDrawsNothing)
{
    const text::StyledText empty;
    EXPECT_EQ(size(empty), QSizeF(0, 0));
    const QImage img = render(empty);
    EXPECT_TRUE(boxOf(img, isInk).isEmpty());
}

TEST(StyledTextDraw, SizeFollowsLinesKernAndSpacing)
{
    const QSizeF one = size(text::StyledText("abcdefghij", plain(20)));
    EXPECT_GT(one.width(), 50);
    EXPECT_NEAR(one.height(), 20 * 1.149, 1.5); // Liberation Sans: ascent, descent and line gap
    text::StyledText::Attributes kerned = plain(20);
    put(kerned, text::StyledText::KernAttribute, 4);
    // The kern of 4 follows each of the ten characters, the last one included: 10 * 4 = 40.
    // Leaving out the last would give 36 and fail.
    EXPECT_NEAR(size(text::StyledText("abcdefghij", kerned)).width() - one.width(), 40, 1);

    // The widest line sets the width, so the short second line adds height only.
    const QSizeF two = size(text::StyledText("abcdefghij\nabc", plain(20)));
    EXPECT_DOUBLE_EQ(two.width(), one.width());
    EXPECT_NEAR(two.height(), 2 * one.height(), 0.01);
    text::StyledText::Attributes spaced = plain(20);
    // The 10 goes between lines and not after the last: three lines have two gaps, hence the 20
    // added below.
    put(spaced, text::StyledText::ParagraphStyleAttribute, ParagraphStyle{Alignment::Natural, 10});
    EXPECT_NEAR(size(text::StyledText("abcdefghij\nabc\nx", spaced)).height(), 3 * one.height() + 20, 0.01);
    // Every kind of line break.
    for (const char *text : {"a\rb", "a\r\nb", "a\u2029b", "a\u2028b"})
        EXPECT_NEAR(size(text::StyledText(QString::fromUtf8(text), plain(20))).height(), 2 * one.height(), 0.01)
            << text;
}

TEST(StyledTextDraw, AlignmentPlacesLinesInTheWidth)
{
    const double width = 600;
    const auto inkSpan = [&](Alignment align, const char *text) {
        text::StyledText::Attributes a = plain(30);
        put(a, text::StyledText::ParagraphStyleAttribute, ParagraphStyle{align, 0});
        const QImage img = render(text::StyledText(text, a), width);
        const QRect box = boxOf(img, isInk);
        // QRect::right() is the last column inside the box, so the 1 turns it into an outer edge.
        // Ink in columns 20 to 29 gives the pair 0 and 10.
        return std::pair(box.left() - kOrigin.x(), box.right() + 1 - kOrigin.x());
    };
    const auto [l0, l1] = inkSpan(Alignment::Left, "Hello");
    const auto [c0, c1] = inkSpan(Alignment::Center, "Hello");
    const auto [r0, r1] = inkSpan(Alignment::Right, "Hello");
    EXPECT_LT(l0, 5);
    EXPECT_NEAR((c0 + c1) / 2.0, width / 2, 3);
    EXPECT_NEAR(r1, width, 4);
    EXPECT_NEAR(r1 - r0, l1 - l0, 1);
    // Justified lines reach the right edge, but the last one.
    text::StyledText::Attributes j = plain(30);
    put(j, text::StyledText::ParagraphStyleAttribute, ParagraphStyle{Alignment::Justified, 0});
    const text::StyledText para("one two three four five six seven eight nine ten eleven twelve", j);
    Layout layout(para, width);
    // With a single line, the first and the last would be the same one, and the two expectations
    // at the end would contradict each other.
    ASSERT_GE(layout.lineCount(), 2);
    QImage img(900, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    layout.draw(p, kOrigin);
    // The painter lives on to the end of the test, so painting is closed here before the pixels
    // are read.
    p.end();
    // Baselines count from the top of the text, so the origin is added to get an image row.
    const int firstBaseline = int(kOrigin.y() + layout.baseline(0));
    const int lastBaseline = int(kOrigin.y() + layout.baseline(layout.lineCount() - 1));
    // The 20 rows above a baseline hold letters of that line only, as the line before has its
    // baseline about 34 rows higher (30 * 1.149). Copying from column 0 keeps the x positions of
    // the full image.
    const QRect firstLine = boxOf(img.copy(0, firstBaseline - 20, 900, 20), isInk);
    const QRect lastLine = boxOf(img.copy(0, lastBaseline - 20, 900, 20), isInk);
    EXPECT_NEAR(firstLine.right() + 1 - kOrigin.x(), width, 4);
    EXPECT_LT(lastLine.right() + 1 - kOrigin.x(), width - 30);
}

TEST(StyledTextDraw, UnderlinesAndStrikethroughsByRows)
{
    // Neither line colour is the black of the text, so underline and strikethrough rows can be
    // found apart from the glyphs and from each other.
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 128, 0);
    struct Case {
        LineStyle underline, strike;
        int underlineBands, strikeBands;
    } cases[] = {
        {LineStyle::Single, LineStyle::None, 1, 0},   {LineStyle::Double, LineStyle::None, 2, 0},
        {LineStyle::None, LineStyle::Single, 0, 1},   {LineStyle::None, LineStyle::Double, 0, 2},
        {LineStyle::Double, LineStyle::Double, 2, 2},
    };
    for (qreal dpr : {1.0, 2.0}) {
        for (const auto &c : cases) {
            text::StyledText::Attributes a = plain(40);
            put(a, text::StyledText::UnderlineStyleAttribute, c.underline);
            put(a, text::StyledText::UnderlineColorAttribute, red);
            put(a, text::StyledText::StrikethroughStyleAttribute, c.strike);
            put(a, text::StyledText::StrikethroughColorAttribute, blue);
            const text::StyledText text("HHHHHHHH", a);
            const Layout layout(text);
            const int width = int(layout.size().width() * dpr);
            const QImage img = render(text, 0, dpr);
            const int baseline = int((kOrigin.y() + layout.baseline(0)) * dpr);
            // Only a line running under the whole text reaches nine tenths of its width; the
            // missing tenth allows for blended ends. For the strikethrough this also demands that
            // it is painted over the letters, as black stems on top would break the run.
            const auto under = bands(rowsOf(img, red, width * 9 / 10));
            const auto strike = bands(rowsOf(img, blue, width * 9 / 10));
            ASSERT_EQ(int(under.size()), c.underlineBands) << "dpr " << dpr;
            ASSERT_EQ(int(strike.size()), c.strikeBands) << "dpr " << dpr;
            for (const auto &b : under)
                EXPECT_GE(b.first, baseline) << "underlines lie below the baseline";
            for (const auto &b : strike) {
                EXPECT_LT(b.second, baseline);
                // The 40 is the font size: the band has to start less than 24 rows above the
                // baseline, or 48 at dpr 2.
                EXPECT_GT(b.first, baseline - int(40 * 0.6 * dpr)) << "strikethroughs cross the letters' middle";
            }
            if (under.size() == 2) {
                EXPECT_GT(under[1].first, under[0].second + 1) << "a gap between the two lines";
            }
        }
    }
    // Without a colour of its own, a line takes the text's colour.
    text::StyledText::Attributes a = plain(40, green);
    put(a, text::StyledText::UnderlineStyleAttribute, LineStyle::Single);
    const text::StyledText text("HHHHHHHH", a);
    // The letters are green too, but the gaps between them break their runs, so the underline
    // alone is long enough to count.
    EXPECT_EQ(bands(rowsOf(render(text), green, int(size(text).width() * 0.9))).size(), 1u);
}

TEST(StyledTextDraw, StrokeOnlyTextIsHollow)
{
    const QColor red(255, 0, 0);
    const auto middleRow = [&](double strokeWidth) {
        text::StyledText::Attributes a = plain(160, red);
        put(a, text::StyledText::StrokeWidthAttribute, strokeWidth);
        put(a, text::StyledText::StrokeColorAttribute, QColor(Qt::black));
        const QImage img = render(text::StyledText("I", a), 0, 1, {300, 300});
        const QRect glyph = boxOf(img, isInk);
        const int y = glyph.center().y();
        int runs = 0, reds = 0;
        bool inInk = false;
        for (int x = glyph.left(); x <= glyph.right(); ++x) {
            const QRgb px = img.pixel(x, y);
            if (isInk(px) && !inInk)
                ++runs;
            inInk = isInk(px);
            // Only pure red scores 255, so pixels blended with the stroke or the paper are not
            // taken for fill.
            reds += redness(px) == 255;
        }
        return std::pair(runs, reds);
    };
    const auto [hollowRuns, hollowReds] = middleRow(3);
    EXPECT_EQ(hollowRuns, 2) << "two outline edges with paper between them";
    EXPECT_EQ(hollowReds, 0) << "no fill";
    // The sign picks the mode: a positive width strokes only, a negative one strokes and fills,
    // and zero leaves the plain fill.
    const auto [filledRuns, filledReds] = middleRow(-3);
    EXPECT_EQ(filledRuns, 1);
    EXPECT_GT(filledReds, 5) << "filled inside the outline";
    const auto [plainRuns, plainReds] = middleRow(0);
    EXPECT_EQ(plainRuns, 1);
    // The black stroke covers part of the fill, so more pure red remains without it.
    EXPECT_GT(plainReds, filledReds);
}

TEST(StyledTextDraw, ShadowIsOffsetAndBlurred)
{
    const auto draw = [](double blur) {
        text::StyledText::Attributes a = plain(80);
        put(a, text::StyledText::ShadowAttribute, Shadow{image::RGBColor{1, 0, 0, 1}, QSizeF(12, -12), blur});
        return render(text::StyledText("H", a), 0, 1, {300, 300});
    };
    const QImage sharp = draw(0);
    const QRect text = boxOf(sharp, [](QRgb px) { return qRed(px) < 60 && qGreen(px) < 60; });
    // The text hides part of its shadow, but the shadow still sticks out at the right and below,
    // which is enough to show its full box. The limit of 128 puts an edge where about half a pixel
    // is covered.
    const QRect shadow = boxOf(sharp, [](QRgb px) { return redness(px) > 128; });
    ASSERT_FALSE(text.isEmpty());
    // A negative height is downward: the shadow lies right of and below the text.
    EXPECT_NEAR(shadow.left() - text.left(), 12, 1);
    EXPECT_NEAR(shadow.bottom() - text.bottom(), 12, 1);
    EXPECT_NEAR(shadow.width(), text.width(), 1);

    const QImage soft = draw(8);
    const QRect blurred = boxOf(soft, [](QRgb px) { return redness(px) > 0; });
    const QRect sharpAll = boxOf(sharp, [](QRgb px) { return redness(px) > 0; });
    // The blur has to spread the shadow by more than 3 pixels a side on average, counting even the
    // faintest tint.
    EXPECT_GT(blurred.width(), sharpAll.width() + 6);
    EXPECT_GT(blurred.height(), sharpAll.height() + 6);
    // Counts pixels that are neither paper nor solid shadow. A sharp shadow has them only along
    // its antialiased edges, a blurred one across a wide border.
    const auto partial = [](const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += redness(img.pixel(x, y)) > 20 && redness(img.pixel(x, y)) < 200;
        return n;
    };
    EXPECT_GT(partial(soft), 4 * partial(sharp)) << "soft edges";
    // A clear shadow draws nothing.
    text::StyledText::Attributes a = plain(80);
    put(a, text::StyledText::ShadowAttribute, Shadow{image::RGBColor{1, 0, 0, 0}, QSizeF(12, -12), 0});
    EXPECT_TRUE(
        boxOf(render(text::StyledText("H", a), 0, 1, {300, 300}), [](QRgb px) { return redness(px) > 0; }).isEmpty());
}

TEST(StyledTextDraw, BaselineOffsetLiftsTheGlyphs)
{
    const auto top = [](double offset) {
        text::StyledText::Attributes a = plain(40);
        put(a, text::StyledText::BaselineOffsetAttribute, offset);
        return boxOf(render(text::StyledText("H", a)), isInk).top();
    };
    // Rows count downward, so text lifted by 6 has a top that is smaller by 6. A negative offset
    // lowers the text.
    EXPECT_EQ(top(0) - top(6), 6);
    EXPECT_EQ(top(-4) - top(0), 4);
}

TEST(StyledTextDraw, RunsKeepTheirOwnFontsAndColours)
{
    // No letter of either word reaches below the baseline, so the bottoms of the two colour boxes
    // can stand for it at the end.
    text::StyledText t("small BIG", plain(16, QColor(0, 0, 255)));
    t.addAttribute(text::StyledText::FontAttribute, *text::fontWithName("Liberation Sans", 48), 6, 3);
    t.addAttribute(text::StyledText::ForegroundColorAttribute, QColor(255, 0, 0), 6, 3);
    const Layout layout(t);
    // The larger run sets the height of the whole line.
    EXPECT_GT(layout.size().height(), 48);
    const QImage img = render(t);
    const QRect blue = boxOf(img, [](QRgb px) { return qBlue(px) > 200 && qRed(px) < 60; });
    const QRect red = boxOf(img, [](QRgb px) { return redness(px) > 200; });
    EXPECT_LT(blue.right(), red.left());
    EXPECT_GT(red.height(), 2 * blue.height());
    // Both sit on one baseline.
    EXPECT_NEAR(blue.bottom(), red.bottom(), 1);
}
