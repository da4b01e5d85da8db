/*
 * Checks the conversions between text and numbers: lenient readers that take the number at the
 * start of a text, strict rules that judge a whole text, and formatters with fixed output. The
 * readers give 0 where no number starts and do not fail on what follows one. The groups are tied
 * together by reading formatted text back and by holding it against the strict rule.
 */
#include "platform/text/NumberText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace text;

// Leading white space is skipped and reading stops at the first character that cannot continue the
// number. So "1e" gives 1, as its exponent has no digits, "0x10" gives the 0 before the x, and
// "1,5" gives 1 because a comma is no decimal point.
TEST(NumberText, FloatValueReadsTheLeadingNumber)
{
    struct Case {
        const char *text;
        float value;
    } cases[] = {
        {"0.25", 0.25f}, {"  12.5abc", 12.5f}, {"\t-3", -3.f}, {"+.5", 0.5f}, {"5.", 5.f},       {"1e3", 1000.f},
        {"1e", 1.f},     {"2E-2x", 0.02f},     {"abc", 0.f},   {"", 0.f},     {".", 0.f},        {"-", 0.f},
        {"inf", 0.f},    {"nan", 0.f},         {"0x10", 0.f},  {"1,5", 1.f},  {"134.5", 134.5f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(floatValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The first text lies just above the midpoint between 1 and the next float. A double would round
// it onto the midpoint, and the tie would then go to 1; reading straight to float goes up.
TEST(NumberText, FloatValueParsesStraightToSinglePrecision)
{
    // Rounding through double first would give a different float here.
    EXPECT_EQ(floatValue(QStringLiteral("1.00000005960464477539062500001")), 1.00000011920928955078125f);
    EXPECT_EQ(floatValue(QStringLiteral("0.1")), 0.1f);
    // The largest float is about 3.4e38, so this overflows to infinity.
    EXPECT_TRUE(std::isinf(floatValue(QStringLiteral("1e39"))));
    EXPECT_LT(floatValue(QStringLiteral("-1e39")), 0.f);
    EXPECT_EQ(floatValue(QStringLiteral("1e-60")), 0.f);
    // Underflow without an exponent is still tiny, and overflow with a negative exponent still huge.
    EXPECT_EQ(floatValue(QStringLiteral("0.") + QString(60, QLatin1Char('0')) + QStringLiteral("1")), 0.f);
    EXPECT_EQ(floatValue(QStringLiteral("-0.") + QString(60, QLatin1Char('0')) + QStringLiteral("1")), -0.f);
    // One followed by 60 zeros, times 1e-10, is 1e50 and still too large: neither the digits nor
    // the exponent alone decides.
    EXPECT_TRUE(std::isinf(floatValue(QStringLiteral("1") + QString(60, QLatin1Char('0')) + QStringLiteral("e-10"))));
    EXPECT_TRUE(std::isinf(floatValue(QStringLiteral("1") + QString(42, QLatin1Char('0')))));
}

// Stricter than floatValue: the whole text must be the number, with digits after any point and no
// exponent, spaces, trailing newline or digits of other scripts.
TEST(NumberText, NumberTextRule)
{
    for (const char *ok : {"5", "-5", "+.5", "0.25", "007", "-0.0"})
        EXPECT_TRUE(isNumberText(QString::fromUtf8(ok))) << ok;
    for (const char *bad : {"", "5.", ".", "-", "+", "1e3", "1,5", " 5", "5 ", "5\n", "--5", "1.2.3", "٣"})
        EXPECT_FALSE(isNumberText(QString::fromUtf8(bad))) << bad;
}

// Stricter again: no sign and no leading zero, so "007" passes the rule above but not this one.
TEST(NumberText, PositiveIntegerRule)
{
    for (const char *ok : {"1", "610", "2518"})
        EXPECT_TRUE(isPositiveIntegerText(QString::fromUtf8(ok))) << ok;
    for (const char *bad : {"0", "007", "+5", "-5", "5.0", "", "5\n", " 5"})
        EXPECT_FALSE(isPositiveIntegerText(QString::fromUtf8(bad))) << bad;
}

TEST(NumberText, FormatsIgnoreTheUserLocale)
{
    EXPECT_EQ(formatF(134.5), QStringLiteral("134.500000"));
    EXPECT_EQ(format01f(45), QStringLiteral("45.0"));
    EXPECT_EQ(format00f(1218), QStringLiteral("1218"));
    EXPECT_EQ(formatFloat(12.5f), QStringLiteral("12.5"));
    EXPECT_EQ(formatFloat(100.f), QStringLiteral("100"));
    EXPECT_EQ(formatFloat(1.f / 3.f), QStringLiteral("0.3333333"));
    EXPECT_EQ(formatFloat(1e20f), QStringLiteral("1e+20"));
    // Checked by reading it back, not by its text: the exact form must restore the same float.
    EXPECT_EQ(floatValue(formatFloatExact(0.1f)), 0.1f);
}

// Plain text keeps the seven significant digits of formatFloat but writes the zeros out:
// 1.2345678e-8 becomes 0.00000001234568.
TEST(NumberText, FormatFloatPlainWritesNoExponent)
{
    const struct {
        float value;
        const char *text;
    } cases[] = {
        {12.5f, "12.5"},      {-0.25f, "-0.25"},           {1.2345678e-8f, "0.00000001234568"},
        {-1e-5f, "-0.00001"}, {1e15f, "1000000000000000"}, {-1.234567e10f, "-12345670000"},
        {1.5e7f, "15000000"}, {123456.7f, "123456.7"},     {0.f, "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = formatFloatPlain(c.value);
        EXPECT_EQ(text, QLatin1String(c.text));
        EXPECT_TRUE(isNumberText(text));
        // Compared with formatFloat's text and not with the value itself, since seven digits may
        // not restore every float.
        EXPECT_EQ(floatValue(text), floatValue(formatFloat(c.value)));
    }
    EXPECT_TRUE(isNumberText(formatFloatPlain(std::numeric_limits<float>::max())));
    // Infinity and NaN have no plain form and give an empty text, which isNumberText refuses.
    EXPECT_EQ(formatFloatPlain(std::numeric_limits<float>::infinity()), QString());
    EXPECT_EQ(formatFloatPlain(std::nanf("")), QString());
}

TEST(NumberText, IntValue)
{
    EXPECT_EQ(intValue(QStringLiteral(" 42px")), 42);
    EXPECT_EQ(intValue(QStringLiteral("-7")), -7);
    EXPECT_EQ(intValue(QStringLiteral("x")), 0);
    EXPECT_EQ(intValue(QStringLiteral("99999999999")), std::numeric_limits<int>::max());
    EXPECT_EQ(intValue(QStringLiteral("-99999999999")), std::numeric_limits<int>::min());
    // The 64-bit reading keeps what the 32-bit one clamps, and clamps at its own ends.
    EXPECT_EQ(longLongValue(QStringLiteral(" -5000000000s")), -5000000000LL);
    EXPECT_EQ(longLongValue(QStringLiteral("+9223372036854775807")), std::numeric_limits<long long>::max());
    EXPECT_EQ(longLongValue(QStringLiteral("9223372036854775808")), std::numeric_limits<long long>::max());
    EXPECT_EQ(longLongValue(QStringLiteral("-9223372036854775808")), std::numeric_limits<long long>::min());
    EXPECT_EQ(longLongValue(QStringLiteral("-99999999999999999999999")), std::numeric_limits<long long>::min());
    // Reading stops at the point, with no rounding and no exponent.
    EXPECT_EQ(longLongValue(QStringLiteral("1.9e3")), 1);
    EXPECT_EQ(longLongValue(QStringLiteral("")), 0);
}

// Overflow goes by value, not length: 42 behind 25 zeros has more digits than the largest value
// and still reads as 42.
TEST(NumberText, LongLongValueSaturates)
{
    struct Case {
        const char *text;
        long long value;
    } cases[] = {
        {"\t+1536 bytes", 1536},
        {"-12", -12},
        {"", 0},
        {"-", 0},
        {"1.5e9", 1},
        {"9223372036854775807", std::numeric_limits<long long>::max()},
        {"9223372036854775808", std::numeric_limits<long long>::max()},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
        {"-99999999999999999999999", std::numeric_limits<long long>::min()},
        {"000000000000000000000000042", 42},
    };
    for (const auto &c : cases)
        EXPECT_EQ(longLongValue(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(intValue(QStringLiteral("-99999999999")), std::numeric_limits<int>::min());
}
