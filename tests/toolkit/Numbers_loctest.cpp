/*
 * Checks how the toolkit turns sizes into text and text into numbers under different locales. Size
 * texts and the highest value must come out the same everywhere, while the numeric test accepts
 * just the decimal point of the user's locale.
 */
#include "toolkit/FileHelpers.h"
#include "toolkit/TextSearch.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace toolkit;

// Runs under C.UTF-8 and again under de_DE.UTF-8: the toolkit's number texts
// are the same in both, except where the user's locale is the point.

TEST(ToolkitNumbers, SizeTextsIgnoreTheLocale)
{
    // Unit 0 gives KB, 1 gives MB, and 2, 3 and 7 give GB, in steps of 1000: 2500000 / 1000000 is
    // 2.5MB. Text counts by its leading number, or as 0 without one.
    struct Case {
        QVariant size;
        qint64 unit;
        const char *text;
    } cases[] = {
        {QStringLiteral("0"), 0, "0.0KB"},      {QStringLiteral("1536"), 0, "1.5KB"},
        {qint64(2500000), 1, "2.5MB"},          {qint64(1500000000), 7, "1.5GB"},
        {QStringLiteral("999"), 1, "0.0MB"},    {QStringLiteral("  2048 bytes"), 0, "2.0KB"},
        {QStringLiteral("bytes"), 0, "0.0KB"},  {QStringLiteral("-1500"), 0, "-1.5KB"},
        {qint64(123456789012LL), 2, "123.5GB"}, {1.5e9, 3, "1.5GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translateSize(c.size, c.unit), QString::fromUtf8(c.text)) << c.text;
}

TEST(ToolkitNumbers, HighestValueReadsTextsTheSameEverywhere)
{
    // Reading "1,5" stops at the comma and gives 1, also where the comma is the decimal point.
    EXPECT_EQ(getHighestFloat({QStringLiteral("0.25"), QStringLiteral("1,5")}), 1.0);
    EXPECT_EQ(getHighestFloat({QStringLiteral("12.5"), 3}), 12.5);
}

TEST(ToolkitNumbers, NumericFollowsTheUserLocale)
{
    const QLocale locale = QLocale::system();
    const QString point = locale.decimalPoint();
    const QString other = point == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    EXPECT_TRUE(isNumeric(QStringLiteral("12")));
    EXPECT_TRUE(isNumeric(QStringLiteral("-3")));
    EXPECT_TRUE(isNumeric(QStringLiteral("1") + point + QStringLiteral("5")));
    EXPECT_FALSE(isNumeric(QStringLiteral("1") + other + QStringLiteral("5")));
    for (const char *no : {"", "abc", "12abc", " 12", "12 ", "1.2.3", "inf", "nan"})
        EXPECT_FALSE(isNumeric(QString::fromUtf8(no))) << no;
    // Fixed texts prove that the German locale is really in force. The checks above take their
    // separator from the locale, so they would also pass if it had fallen back to another.
    if (qEnvironmentVariable("ORRERY_TEST_LC_ALL") == QLatin1String("de_DE.UTF-8")) {
        EXPECT_TRUE(isNumeric(QStringLiteral("0,25")));
        EXPECT_FALSE(isNumeric(QStringLiteral("0.25")));
    }
}
