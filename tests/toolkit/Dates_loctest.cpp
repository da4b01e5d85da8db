/*
 * Checks date texts, conversions between seconds and calendar dates, and timecodes, mostly with
 * tables of input and expected text. Functions that depend on the zone or the present moment take
 * a Clock, so a test can fix both and does not rely on the machine's settings. The `in` helper
 * fixes only the zone for conversions that are given their moment, and `at` also stops the time. A
 * few checks use the default clock and can therefore only test a range or a form.
 */
#include "toolkit/Dates.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace toolkit;

namespace {

Clock in(const char *zone)
{
    // The second member, the source of the present moment, stays empty because the functions
    // called with this clock are handed their seconds or date.
    return Clock{QTimeZone(zone), {}};
}

// A clock stopped at a moment given in UTC.
Clock at(const char *zone, const QDateTime &utc)
{
    // The lambda copies the moment, so the clock stays usable after this function has returned.
    return Clock{QTimeZone(zone), [utc] { return utc; }};
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(Dates, ZonesUsedByTheTestsAreInstalled)
{
    // Etc/GMT-1 lies one hour east of UTC, since these zone names carry the opposite sign to the
    // usual notation. It has no summer time, which makes it a fixed offset to compare with Berlin.
    for (const char *z : {"UTC", "Etc/GMT-1", "Europe/Berlin", "America/Sao_Paulo"})
        ASSERT_TRUE(QTimeZone(z).isValid()) << z << ": tzdata is missing";
}

TEST(Dates, MakeDateInEveryStyle)
{
    // Styles 0 to 7 each have their own language or order of parts. Other numbers, negative ones
    // too, give the same text as style 0.
    struct Case {
        qint64 style;
        const char *expected;
    } cases[] = {
        {0, "November 5, 2014"}, {1, "5 November, 2014"}, {2, "5 de noviembre de 2014"}, {3, "le 5 novembre 2014"},
        {4, "2014年11月5日"},    {5, "5. November 2014"}, {6, "5 de novembro de 2014"},  {7, "5 novembre, 2014"},
        {8, "November 5, 2014"}, {9, "November 5, 2014"}, {-1, "November 5, 2014"},
    };
    // The expected texts hold characters outside ASCII and are decoded explicitly as UTF-8 before
    // comparing.
    for (const auto &c : cases)
        EXPECT_EQ(makeDate(2014, 11, 5, c.style), QString::fromUtf8(c.expected)) << c.style;
}

TEST(Dates, MakeDateMonthNamesAndOddNumbers)
{
    EXPECT_EQ(makeDate(2020, 3, 1, 3), QString::fromUtf8("le 1 mars 2020"));
    EXPECT_EQ(makeDate(2020, 8, 15, 3), QString::fromUtf8("le 15 août 2020"));
    EXPECT_EQ(makeDate(2020, 3, 9, 5), QString::fromUtf8("9. März 2020"));
    EXPECT_EQ(makeDate(2020, 3, 9, 6), QString::fromUtf8("9 de março de 2020"));
    EXPECT_EQ(makeDate(2020, 12, 31, 4), QString::fromUtf8("2020年12月31日"));
    // A month with no name leaves the platform's text for nothing in its place.
    EXPECT_EQ(makeDate(2014, 0, 5, 0), "(null) 5, 2014");
    EXPECT_EQ(makeDate(2014, 13, 5, 2), "5 de (null) de 2014");
    // Year and day stand as given.
    EXPECT_EQ(makeDate(-44, 3, 0, 1), "0 March, -44");
    // Only the month is looked up in a table. Day and year are printed unchecked, and the year
    // keeps 64 bits.
    EXPECT_EQ(makeDate(123456789012LL, 1, 99, 0), "January 99, 123456789012");
}

TEST(Dates, GetDateOrdersThePartsByStyle)
{
    // 2014-03-07 09:05:03 local time, in three zones.
    const struct {
        const char *zone;
        // The second and third counts are 3600 lower than the first because both zones are one
        // hour ahead of UTC on this date, Berlin being still on winter time. All three therefore
        // show the same local clock reading.
        const char *secs;
    } moments[] = {{"UTC", "1394183103"}, {"Etc/GMT-1", "1394179503"}, {"Europe/Berlin", "1394179503"}};
    const struct {
        // Styles 1 to 6 go through three orders of the parts, each with a four-digit and then a
        // two-digit year. Unknown styles behave like style 1.
        qint64 style;
        const char *expected;
    } styles[] = {
        {1, "2014-03-07 09:05:03"}, {2, "14-03-07 09:05:03"}, {3, "03-07-2014 09:05:03"}, {4, "03-07-14 09:05:03"},
        {5, "07-03-2014 09:05:03"}, {6, "07-03-14 09:05:03"}, {0, "2014-03-07 09:05:03"}, {8, "2014-03-07 09:05:03"},
    };
    for (const auto &m : moments)
        for (const auto &s : styles)
            EXPECT_EQ(getDate(m.secs, s.style, in(m.zone)), s.expected) << m.zone << " style " << s.style;
}

TEST(Dates, SecondsTextsKeepSixtyFourBits)
{
    // Before 1970 is negative, not a huge unsigned count; after 2106 does not wrap.
    EXPECT_EQ(getDate("-1", 1, in("UTC")), "1969-12-31 23:59:59");
    EXPECT_EQ(getDate("-5000000000", 1, in("UTC")), "1811-07-23 15:06:40");
    EXPECT_EQ(getDate("5000000000", 1, in("UTC")), "2128-06-11 08:53:20");
    // The moment is the start of 2200, and a two-digit year shows only its last two digits, 00.
    EXPECT_EQ(getDate("7258118400", 2, in("UTC")), "00-01-01 00:00:00");
    // The leading integer counts, and no integer is 0.
    EXPECT_EQ(getDate("  86399 seconds", 1, in("UTC")), "1970-01-01 23:59:59");
    EXPECT_EQ(getDate("", 1, in("UTC")), "1970-01-01 00:00:00");
    EXPECT_EQ(getDate("abc", 1, in("Etc/GMT-1")), "1970-01-01 01:00:00");
    // Beyond what a date can hold: nothing.
    EXPECT_EQ(getDate("99999999999999999999", 1, in("UTC")), "");
    // The largest 64-bit count of seconds cannot be turned into the milliseconds QDateTime counts
    // in without overflowing, so the list of parts is empty.
    EXPECT_TRUE(getDateComponents(std::numeric_limits<qint64>::max(), in("UTC")).isEmpty());

    EXPECT_EQ(convertDateToSecs(utc(2200, 1, 1, 0, 0, 0)), 7258118400LL);
    EXPECT_EQ(convertDateToSecs(utc(1969, 12, 31, 23, 59, 59)), -1);
    // Truncated toward zero.
    EXPECT_EQ(convertDateToSecs(QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC)), -1);
    EXPECT_EQ(convertDateToSecs(QDateTime::fromMSecsSinceEpoch(1999, Qt::UTC)), 1);
    // An invalid date gives 0, the same answer as the epoch itself, so a caller has to check
    // validity beforehand if the difference matters.
    EXPECT_EQ(convertDateToSecs(QDateTime()), 0);

    // QDateTime compares moments, not zones, so only the instant matters here. The local reading
    // is checked separately below.
    EXPECT_EQ(convertSecsToDate("-5", in("UTC")), QDateTime::fromSecsSinceEpoch(-5, Qt::UTC));
    EXPECT_EQ(convertSecsToDate("1394183103xyz", in("Europe/Berlin")).toSecsSinceEpoch(), 1394183103);
    EXPECT_EQ(convertSecsToDate("1394183103", in("Europe/Berlin")).time(), QTime(10, 5, 3));
}

TEST(Dates, DateComponentsInLocalTime)
{
    // The parts run from year to second and carry no leading zeros: "1", not "01".
    EXPECT_EQ(getDateComponents(0, in("Etc/GMT-1")), QStringList({"1970", "1", "1", "1", "0", "0"}));
    EXPECT_EQ(getDateComponents(0, in("UTC")), QStringList({"1970", "1", "1", "0", "0", "0"}));
    EXPECT_EQ(getDateComponents(-1, in("UTC")), QStringList({"1969", "12", "31", "23", "59", "59"}));
    // Berlin springs from 01:59:59 CET to 03:00:00 CEST.
    EXPECT_EQ(getDateComponents(1396141199, in("Europe/Berlin")), QStringList({"2014", "3", "30", "1", "59", "59"}));
    EXPECT_EQ(getDateComponents(1396141200, in("Europe/Berlin")), QStringList({"2014", "3", "30", "3", "0", "0"}));
}

TEST(Dates, CalendarDatesToSeconds)
{
    struct Case {
        // The result is the moment the given day begins in the clock's zone. For Berlin, 30 and 31
        // March 2014 are 82800 seconds apart, 23 hours, because the first of them lost an hour.
        // Adding 86400 per day would be wrong there.
        const char *zone;
        qint64 y, m, d;
        qint64 expected;
    } cases[] = {
        {"UTC", 1970, 1, 1, 0},
        {"UTC", 1969, 12, 31, -86400},
        {"Etc/GMT-1", 1970, 1, 1, -3600},
        {"Europe/Berlin", 2014, 3, 30, 1396134000}, // the day the clocks spring forward
        {"Europe/Berlin", 2014, 3, 31, 1396216800}, // and the first day of summer time
        {"Europe/Berlin", 2014, 10, 26, 1414274400},
        {"UTC", 2014, 13, 1, 1420070400}, // month 13 is January of the next year
        {"UTC", 2014, 3, 0, 1393545600},  // day 0 is the last day of February
        {"UTC", 2200, 1, 1, 7258118400LL},
        // São Paulo skipped midnight on 2018-11-04: the day began at 01:00.
        {"America/Sao_Paulo", 2018, 11, 4, 1541300400},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertCalendarTsecs(c.y, c.m, c.d, in(c.zone)), c.expected)
            << c.zone << " " << c.y << "-" << c.m << "-" << c.d;
    // A calendar date goes round through the components, year 0 included.
    for (qint64 year : {qint64(-500), qint64(0), qint64(1), qint64(1600), qint64(2106), qint64(30000)}) {
        // 29 February is chosen because it tests leap years as well: in a common year it rolls
        // over to 1 March.
        const qint64 secs = convertCalendarTsecs(year, 2, 29, in("UTC"));
        const QStringList parts = getDateComponents(secs, in("UTC"));
        // Year 0 counts as an ordinary leap year between -1 and 1, whereas QDate itself has no
        // year 0. -500 is divisible by 100 but not by 400, so it is a common year.
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        EXPECT_EQ(parts.mid(0, 3), QStringList({QString::number(year), leap ? "2" : "3", leap ? "29" : "1"})) << year;
    }
    // Numbers no calendar holds give 0.
    EXPECT_EQ(convertCalendarTsecs(std::numeric_limits<qint64>::max(), 1, 1, in("UTC")), 0);
    EXPECT_EQ(convertCalendarTsecs(2014, std::numeric_limits<qint64>::min(), 1, in("UTC")), 0);
}

TEST(Dates, PresentMomentFromTheClock)
{
    // The moment is the very second Berlin's clocks jump, so the local hour is 3 although UTC plus
    // the winter offset would say 2.
    const Clock berlin = at("Europe/Berlin", utc(2014, 3, 30, 1, 0, 0)); // 03:00 CEST
    EXPECT_EQ(getCurrentSecs(berlin), 1396141200);
    EXPECT_EQ(getCurrentComponents(berlin), QStringList({"2014", "3", "30", "3", "0", "0"}));
    // The real clock: within a few seconds of now.
    EXPECT_NEAR(double(getCurrentSecs()), double(QDateTime::currentSecsSinceEpoch()), 5);
    EXPECT_EQ(getCurrentComponents().size(), 6);
}

TEST(Dates, CurrentTimeIsATwelveHourClock)
{
    struct Case {
        int h, m, s;
        const char *expected;
    } cases[] = {
        {0, 7, 9, "12:07:09 AM"},  {9, 5, 3, "09:05:03 AM"},   {11, 30, 0, "11:30:00 AM"}, {12, 5, 0, "12:05:00 PM"},
        {13, 0, 0, "01:00:00 PM"}, {21, 9, 59, "09:09:59 PM"}, {22, 0, 0, "10:00:00 PM"},  {23, 59, 59, "11:59:59 PM"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getCurrentTime(at("UTC", utc(2014, 3, 7, c.h, c.m, c.s))), c.expected) << c.expected;
    // Local time: 23:30 UTC is half past midnight one hour east.
    EXPECT_EQ(getCurrentTime(at("Etc/GMT-1", utc(2014, 3, 7, 23, 30, 0))), "12:30:00 AM");
    // The real time is unknown to the test, so only the suffix can be checked.
    EXPECT_TRUE(getCurrentTime().endsWith(" AM") || getCurrentTime().endsWith(" PM"));
}

TEST(Dates, TimecodesInWholeSeconds)
{
    struct Case {
        double t;
        const char *expected;
    } cases[] = {
        {0, "00:00:00"},    {59, "00:00:59"},     {60, "00:01:00"},   {3599, "00:59:59"},
        {3600, "01:00:00"}, {3725, "01:02:05"},   {59.9, "00:00:59"}, {360000, "100:00:00"},
        {-5, "-00:00:05"},  {-3725, "-01:02:05"}, {-0.5, "00:00:00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(getTimecode1(c.t), c.expected) << c.t;
        EXPECT_EQ(getTimecode3(c.t), c.expected) << c.t;
    }
    // The first takes numeric texts and any number, read in double precision.
    EXPECT_EQ(getTimecode1(QStringLiteral("3725")), "01:02:05");
    // Text is read up to the first character that does not belong to a number, so the "s" is
    // ignored and 75.9 is cut to 75.
    EXPECT_EQ(getTimecode1(QStringLiteral(" 75.9s")), "00:01:15");
    EXPECT_EQ(getTimecode1(QStringLiteral("1e3")), "00:16:40");
    EXPECT_EQ(getTimecode1(QStringLiteral("abc")), "00:00:00");
    EXPECT_EQ(getTimecode1(QVariant()), "00:00:00");
    EXPECT_EQ(getTimecode1(60), "00:01:00");
    // 4660 hours are 16776000 seconds, and the remaining 1217 are 20 minutes and 17 seconds.
    EXPECT_EQ(getTimecode1(qint64(16777217)), "4660:20:17"); // one second more than a float holds
}

TEST(Dates, TimecodesWithFractions)
{
    struct Case {
        double t;
        // `two` drops trailing zeros and the point with them, while `four` always has two
        // decimals. Rounding comes before the split into minutes and hours, so 59.999 with two
        // decimals carries into 00:01:00.00 and 3599.999 carries up to a full hour. -0.001 keeps
        // its sign in `two`, but in `four` it rounds to zero and loses it.
        const char *two, *four;
    } cases[] = {
        {75.5, "00:01:15.5", "00:01:15.50"},
        {5.5, "00:00:05.5", "00:00:05.50"},
        {62, "00:01:02", "00:01:02.00"},
        {3725, "01:02:05", "01:02:05.00"},
        {0.25, "00:00:00.25", "00:00:00.25"},
        // Rounded before padding: never "010.00" and never "60".
        {9.999, "00:00:09.999", "00:00:10.00"},
        {9.9999999, "00:00:10", "00:00:10.00"},
        {59.999, "00:00:59.999", "00:01:00.00"},
        {59.9999999, "00:01:00", "00:01:00.00"},
        {3599.999, "00:59:59.999", "01:00:00.00"},
        {1e-7, "00:00:00", "00:00:00.00"},
        {-5.5, "-00:00:05.5", "-00:00:05.50"},
        {-0.001, "-00:00:00.001", "00:00:00.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(getTimecode2(c.t), c.two) << c.t;
        EXPECT_EQ(getTimecode4(c.t), c.four) << c.t;
    }
}

TEST(Dates, TimecodesOfUnusableDurationsAreEmpty)
{
    // 1e300 is finite but far too large for an integer count of seconds, so it is treated like
    // infinity and NaN.
    for (double t : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        EXPECT_EQ(getTimecode1(t), "") << t;
        EXPECT_EQ(getTimecode2(t), "") << t;
        EXPECT_EQ(getTimecode3(t), "") << t;
        EXPECT_EQ(getTimecode4(t), "") << t;
    }
    EXPECT_EQ(getTimecode1(QStringLiteral("inf")), "00:00:00"); // not a number text
}
