#include "gradients/GradientLibrary.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const int kStopCounts[gradients::gradientLibrary::kGradientCount] = {
    7, 9,  10, 5, 7, 4, 7, 5, 4, 7, 7, 7, 3, 4, 5, 3, 9, 5, 4, 5, 5, 3, 4, 5, 7, 7, 3, 5,  4,
    3, 3,  3,  4, 3, 5, 5, 4, 4, 4, 5, 6, 5, 3, 4, 7, 3, 6, 4, 3, 5, 4, 4, 6, 5, 4, 7, 10, 10,
    7, 12, 6,  4, 7, 4, 7, 4, 7, 3, 3, 5, 7, 5, 5, 7, 7, 4, 3, 3, 5, 3, 3, 3, 3, 6, 6};

const QSet<int> kNotAscending = {9, 19, 27, 44, 46, 52, 56, 57, 58, 64, 83};

bool matches(const char *pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern))).match(text).hasMatch();
}

double positionOf(const gradients::TableStop &s)
{
    return QString::fromLatin1(s.position).remove(QLatin1Char('f')).toDouble();
}

struct Row {
    int red, green, blue;
    const char *position;
};

void expectRows(int index, const std::vector<Row> &rows)
{
    const gradients::TableGradient *g = gradients::builtInGradient(index);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->count, int(rows.size())) << index;
    for (int i = 0; i < g->count; ++i) {
        EXPECT_EQ(QString::fromLatin1(g->stops[i].red), QString::number(rows[i].red)) << index << ":" << i;
        EXPECT_EQ(QString::fromLatin1(g->stops[i].green), QString::number(rows[i].green)) << index << ":" << i;
        EXPECT_EQ(QString::fromLatin1(g->stops[i].blue), QString::number(rows[i].blue)) << index << ":" << i;
        EXPECT_STREQ(g->stops[i].alpha, "100");
        EXPECT_STREQ(g->stops[i].position, rows[i].position) << index << ":" << i;
    }
}

} // namespace

TEST(GradientTable, HoldsEightyFiveGradientsOfTheGivenLengths)
{
    int total = 0;
    for (int index = 0; index < gradients::gradientLibrary::kSlotCount; ++index) {
        const gradients::TableGradient *g = gradients::builtInGradient(index);
        if (index >= gradients::gradientLibrary::kGradientCount) {
            EXPECT_EQ(g, nullptr) << index;
            continue;
        }
        ASSERT_NE(g, nullptr) << index;
        EXPECT_EQ(g->count, kStopCounts[index]) << index;
        total += g->count;
    }
    EXPECT_EQ(total, 438);
    EXPECT_EQ(gradients::builtInGradient(-1), nullptr);
    EXPECT_EQ(gradients::builtInGradient(qint64(1) << 40), nullptr);
}

TEST(GradientTable, TextsKeepTheirForms)
{
    int sixDecimals = 0, short_ = 0;
    QStringList seven, zeroF, plainZero, plainOne;
    QSet<int> red, green, blue;
    for (int index = 0; index < gradients::gradientLibrary::kGradientCount; ++index) {
        const gradients::TableGradient *g = gradients::builtInGradient(index);
        for (int i = 0; i < g->count; ++i) {
            const gradients::TableStop &s = g->stops[i];
            for (const char *channel : {s.red, s.green, s.blue}) {
                const QString t = QString::fromLatin1(channel);
                ASSERT_TRUE(matches("0|[1-9][0-9]{0,2}", t)) << index << ":" << i << " " << channel;
                ASSERT_LE(t.toInt(), 255);
            }
            red.insert(QString::fromLatin1(s.red).toInt());
            green.insert(QString::fromLatin1(s.green).toInt());
            blue.insert(QString::fromLatin1(s.blue).toInt());
            EXPECT_STREQ(s.alpha, "100");
            const QString p = QString::fromLatin1(s.position);
            const QString where = QStringLiteral("%1:%2").arg(index).arg(i);
            if (matches("[01]\\.[0-9]{6}", p))
                ++sixDecimals;
            else if (matches("0\\.[0-9]{1,2}", p))
                ++short_;
            else if (matches("0\\.[0-9]{7}", p))
                seven << p;
            else if (p == "0.0f")
                zeroF << where;
            else if (p == "0")
                plainZero << where;
            else if (p == "1")
                plainOne << where;
            else
                ADD_FAILURE() << "position text " << p.toStdString() << " at " << where.toStdString();
        }
    }
    EXPECT_EQ(sixDecimals, 398);
    EXPECT_EQ(short_, 32);
    EXPECT_EQ(seven, QStringList({"0.1815645", "0.3808985"}));
    EXPECT_EQ(zeroF, QStringList({"1:0", "3:0", "25:0"}));
    EXPECT_EQ(plainZero, QStringList({"5:0"}));
    EXPECT_EQ(plainOne, QStringList({"39:4", "62:6"}));
    for (const QSet<int> *channel : {&red, &green, &blue}) {
        EXPECT_TRUE(channel->contains(0));
        EXPECT_TRUE(channel->contains(255));
    }
}

TEST(GradientTable, PositionsEndAtOneStartAtZeroAndAscendButInElevenGradients)
{
    for (int index = 0; index < gradients::gradientLibrary::kGradientCount; ++index) {
        const gradients::TableGradient *g = gradients::builtInGradient(index);
        QSet<double> seen;
        bool ascending = true;
        for (int i = 0; i < g->count; ++i) {
            const double p = positionOf(g->stops[i]);
            EXPECT_GE(p, 0.0);
            EXPECT_LE(p, 1.0);
            EXPECT_FALSE(seen.contains(p)) << index << " repeats " << p;
            seen.insert(p);
            if (i > 0 && p <= positionOf(g->stops[i - 1]))
                ascending = false;
        }
        EXPECT_EQ(ascending, !kNotAscending.contains(index)) << index;
        EXPECT_EQ(positionOf(g->stops[g->count - 1]), 1.0) << index;
        const char *last = g->stops[g->count - 1].position;
        EXPECT_STREQ(last, index == 39 || index == 62 ? "1" : "1.000000") << index;
        const char *first = g->stops[0].position;
        switch (index) {
        case 2:
            EXPECT_STREQ(first, "0.012365");
            break;
        case 45:
            EXPECT_STREQ(first, "0.001054");
            break;
        case 53:
            EXPECT_STREQ(first, "0.002165");
            break;
        default:
            EXPECT_EQ(positionOf(g->stops[0]), 0.0) << index;
        }
        // Where a gradient lists stops out of order, its first stop still
        // lies lowest, so the colour held before it is that of the first.
        for (int i = 1; i < g->count; ++i)
            EXPECT_LT(positionOf(g->stops[0]), positionOf(g->stops[i])) << index;
    }
}

TEST(GradientTable, KeepsTheGivenGradients)
{
    expectRows(0, {{158, 86, 34, "0.000000"},
                   {158, 101, 52, "0.129849"},
                   {158, 122, 52, "0.274545"},
                   {202, 222, 241, "0.518391"},
                   {0, 99, 122, "0.685990"},
                   {0, 63, 82, "0.825692"},
                   {0, 42, 58, "1.000000"}});
    expectRows(1, {{223, 0, 0, "0.0f"},
                   {255, 119, 0, "0.097182"},
                   {255, 236, 0, "0.210858"},
                   {255, 118, 0, "0.338128"},
                   {186, 0, 0, "0.498662"},
                   {255, 118, 0, "0.662885"},
                   {255, 217, 0, "0.779051"},
                   {255, 135, 0, "0.892161"},
                   {223, 0, 0, "1.000000"}});
    expectRows(2, {{224, 91, 19, "0.012365"},
                   {89, 214, 255, "0.097352"},
                   {232, 115, 0, "0.195023"},
                   {102, 203, 255, "0.311477"},
                   {215, 78, 29, "0.423694"},
                   {85, 207, 243, "0.514888"},
                   {232, 60, 0, "0.617664"},
                   {157, 237, 255, "0.735859"},
                   {171, 41, 0, "0.868392"},
                   {81, 197, 255, "1.000000"}});
    expectRows(9, {{78, 15, 1, "0.000000"},
                   {94, 5, 0, "0.1"},
                   {94, 5, 0, "0.9"},
                   {230, 190, 68, "0.317652"},
                   {196, 126, 54, "0.500000"},
                   {247, 201, 79, "0.713574"},
                   {51, 15, 1, "1.000000"}});
    expectRows(84, {{1, 1, 0, "0.000000"},
                    {21, 39, 12, "0.249984"},
                    {19, 30, 8, "0.522260"},
                    {96, 181, 38, "0.859466"},
                    {169, 232, 70, "0.983408"},
                    {232, 240, 190, "1.000000"}});
    // Gradient 56 lists its locations in this order.
    const gradients::TableGradient *g56 = gradients::builtInGradient(56);
    const double order56[] = {0, 0.7, 0.18, 0.42, 0.55, 0.62, 0.88, 0.345962, 0.5, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(positionOf(g56->stops[i]), order56[i]) << i;
}

TEST(GradientLibrary, StartsEmptyAndHoldsTheStopsAskedForLast)
{
    gradients::gradientLibrary library;
    EXPECT_TRUE(library.colorArray().isEmpty());
    EXPECT_TRUE(library.dict().isEmpty());
    EXPECT_TRUE(library.key1a().isEmpty());
    EXPECT_TRUE(library.key1e().isEmpty());

    const image::Gradient g0 = library.getGradient(0);
    ASSERT_EQ(g0.stopCount(), 7);
    EXPECT_EQ(g0.stops()[0].red, double(158.f / 255.f));
    EXPECT_NE(g0.stops()[0].red, 158.0 / 255.0); // single-precision quotient
    EXPECT_EQ(g0.stops()[0].green, double(86.f / 255.f));
    EXPECT_EQ(g0.stops()[0].location, 0.0);
    EXPECT_EQ(g0.stops()[6].blue, double(58.f / 255.f));
    EXPECT_EQ(g0.stops()[6].location, 1.0);
    EXPECT_EQ(library.key1a(), "red");
    EXPECT_EQ(library.key1b(), "green");
    EXPECT_EQ(library.key1c(), "blue");
    EXPECT_EQ(library.key1d(), "alpha");
    EXPECT_EQ(library.key1e(), "position");

    library.getGradient(9);
    const image::Gradient g84 = library.getGradient(84);
    EXPECT_EQ(g84.stopCount(), 6);
    ASSERT_EQ(library.colorArray().size(), 6);
    EXPECT_EQ(library.colorArray().front().value("red"), "1");
    EXPECT_EQ(library.dict(), library.colorArray().back());
    EXPECT_EQ(library.dict().value("position"), "1.000000");

    // An index without stops empties the list but keeps the last stop built.
    const gradients::gradientStop last = library.dict();
    for (qint64 index : {qint64(85), qint64(139), qint64(140), qint64(-1), qint64(1) << 40}) {
        EXPECT_TRUE(library.getGradient(index).isEmpty()) << index;
        EXPECT_TRUE(library.colorArray().isEmpty()) << index;
        EXPECT_EQ(library.dict(), last);
    }
    for (qint64 index : {83, 84})
        EXPECT_FALSE(library.getGradient(index).isEmpty());
    for (int index = gradients::gradientLibrary::kFirstMenuStyle; index <= gradients::gradientLibrary::kLastMenuStyle;
         ++index)
        EXPECT_EQ(library.getGradient(index).stopCount(), kStopCounts[index]) << index;
}

TEST(GradientLibrary, LocationsReachTheGradientInListOrderInSinglePrecision)
{
    gradients::gradientLibrary library;
    const image::Gradient g9 = library.getGradient(9);
    const double listed[] = {0, 0.1, 0.9, 0.317652, 0.5, 0.713574, 1};
    ASSERT_EQ(g9.stopCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g9.stops()[size_t(i)].location, double(float(listed[i]))) << i;
    EXPECT_NEAR(g9.stops()[2].location, 0.89999998, 1e-8);

    EXPECT_EQ(library.getGradient(1).stops()[0].location, 0.0);  // "0.0f"
    EXPECT_EQ(library.getGradient(5).stops()[0].location, 0.0);  // "0"
    EXPECT_EQ(library.getGradient(39).stops()[4].location, 1.0); // "1"
    EXPECT_EQ(library.getGradient(62).stops()[6].location, 1.0);
    EXPECT_EQ(library.getGradient(2).stops()[0].location, double(float(0.012365)));
    // 255 is exactly 1, alpha 100 exactly 1.
    const image::Gradient g1 = library.getGradient(1);
    EXPECT_EQ(g1.stops()[1].red, 1.0);
    EXPECT_EQ(g1.stops()[1].blue, 0.0);
    EXPECT_EQ(g1.stops()[1].alpha, 1.0);

    library.getGradient(9);
    EXPECT_EQ(gradients::styleStops(9), library.colorArray());
}

TEST(GradientFromStops, ReadsTextsByTheNumberRules)
{
    struct Case {
        const char *red, *alpha, *position;
        double r, a, loc;
    } cases[] = {
        {"255", "100", "1.000000", 1.0, 1.0, 1.0},
        {"  51", "50", "0.25", double(51.f / 255.f), 0.5, 0.25},
        {"+51", "100", "0.5x", double(51.f / 255.f), 1.0, 0.5},
        {"12abc", "abc", "0.0f", double(12.f / 255.f), 0.0, 0.0},
        {"", "", "", 0.0, 0.0, 0.0},
        {"-17", "100", "  .75", double(-17.f / 255.f), 1.0, 0.75},
    };
    for (const Case &c : cases) {
        gradients::gradientStop stop;
        stop.insert("red", c.red);
        stop.insert("alpha", c.alpha);
        stop.insert("position", c.position);
        // "green" and "blue" missing: they read 0.
        const image::Gradient g = gradients::gradientFromStops({stop});
        ASSERT_EQ(g.stopCount(), 1);
        EXPECT_EQ(g.stops()[0].red, c.r) << c.red;
        EXPECT_EQ(g.stops()[0].green, 0.0);
        EXPECT_EQ(g.stops()[0].alpha, c.a) << c.alpha;
        EXPECT_EQ(g.stops()[0].location, double(float(c.loc))) << c.position;
    }
    EXPECT_TRUE(gradients::gradientFromStops({}).isEmpty());
}
