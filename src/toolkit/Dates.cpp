/*
 * Turns dates, counts of seconds and durations into text and back, in the zone and at the present
 * moment that the caller's Clock supplies. Counts of seconds pass through atSecs, which gives an
 * invalid date when they are out of range, and the text functions turn that into an empty result.
 * Calendar dates go the other way, through startOfDay, which copes with days that have no
 * midnight. The timecode functions differ in how they prepare the number and in the format
 * function they hand to timecodeText, which splits, rounds and carries. The tables are constant
 * and nothing is kept between calls.
 */
#include "toolkit/Dates.h"

#include "platform/text/NumberText.h"

#include <array>
#include <cmath>

namespace toolkit {
namespace {

// Whole seconds whose milliseconds still fit a QDateTime.
constexpr qint64 kMaxSecs = 9'000'000'000'000'000LL / 1000;
// Durations beyond this have no meaningful seconds left in a double.
constexpr double kMaxDuration = 1e15;

// The range is checked first because QDateTime stores milliseconds, and a larger count would
// overflow when multiplied by 1000. Callers must test the result with isValid.
QDateTime atSecs(qint64 secs, const Clock &clock)
{
    if (secs > kMaxSecs || secs < -kMaxSecs)
        return {};
    return clock.zone ? QDateTime::fromSecsSinceEpoch(secs, *clock.zone)
                      : QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
}

// A supplied moment may be in any zone; the conversion changes how it reads, not which moment it
// is.
QDateTime present(const Clock &clock)
{
    const QDateTime now = clock.now ? clock.now() : QDateTime::currentDateTimeUtc();
    return clock.zone ? now.toTimeZone(*clock.zone) : now.toLocalTime();
}

// QDate counts 1 BC as -1; the texts count it as year 0.
qint64 yearNumber(const QDate &d)
{
    return d.year() < 0 ? qint64(d.year()) + 1 : d.year();
}

// C++ division truncates toward zero, so one is taken off when there is a remainder and the signs
// differ: -1 / 12 is 0, but floorDiv(-1, 12) is -1. Month carrying into earlier years depends on
// this.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The first moment of a calendar day in the clock's zone: midnight, or
// where the clocks jump over midnight, the moment they land.
std::optional<qint64> startOfDay(const QDate &date, const Clock &clock)
{
    const QDateTime local =
        clock.zone ? QDateTime(date, QTime(0, 0), *clock.zone) : QDateTime(date, QTime(0, 0), Qt::LocalTime);
    if (local.isValid())
        return local.toSecsSinceEpoch();
    // Offsets are shorter than a day, so 24 hours before UTC midnight still lies before the jump.
    // Where the clocks go from 00:00 to 01:00 and the offset from -3 to -2 hours, subtracting the
    // old offset gives 03:00 UTC, which is 01:00 local time.
    const qint64 utcMidnight = QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const QDateTime dayBefore = atSecs(utcMidnight - 86400, clock);
    if (!dayBefore.isValid())
        return std::nullopt;
    // Midnight read with the offset in force before the jump.
    return utcMidnight - dayBefore.offsetFromUtc();
}

// Pads but never cuts, so 123 hours stay "123".
QString twoDigits(qint64 v)
{
    return v < 10 ? QLatin1Char('0') + QString::number(v) : QString::number(v);
}

using MonthNames = std::array<const char *, 12>;

// Both the month names and the format are UTF-8. Characters of the format other than the % pairs
// are copied as they stand.
struct DateStyle {
    const MonthNames *months;
    const char *format; // %d day, %m month name, %y year
};

const MonthNames kEnglish = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
const MonthNames kSpanish = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                             "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
const MonthNames kFrench = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                            "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const MonthNames kJapanese = {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"};
const MonthNames kGerman = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                            "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const MonthNames kPortuguese = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
const MonthNames kItalian = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                             "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

// The position in this table is the style number makeDate takes, so reordering entries changes
// what callers get. Entry 0 also serves styles outside the table.
const std::array<DateStyle, 8> kDateStyles = {{
    {&kEnglish, "%m %d, %y"},
    {&kEnglish, "%d %m, %y"},
    {&kSpanish, "%d de %m de %y"},
    {&kFrench, "le %d %m %y"},
    {&kJapanese, "%y年%m%d日"},
    {&kGerman, "%d. %m %y"},
    {&kPortuguese, "%d de %m de %y"},
    {&kItalian, "%d %m, %y"},
}};

// A seconds text rounded by `format`, and the minutes and hours it carries.
QString timecodeText(double t, const std::function<QString(double)> &format)
{
    // Casting a NaN or an infinity to an integer is undefined, so these leave before the hours are
    // computed.
    if (!std::isfinite(t) || std::abs(t) >= kMaxDuration)
        return {};
    // The call runs on the positive duration, so it goes only one level deep. In whole seconds -5
    // gives "-00:00:05", while -0.4 gives the same text as 0 and loses its minus.
    if (t < 0) {
        // A duration that rounds to nothing has no sign.
        const QString positive = timecodeText(-t, format);
        return positive.isEmpty() || positive == timecodeText(0, format) ? positive : QLatin1Char('-') + positive;
    }
    // For 3725 seconds this gives 1 hour with 125 left, then 2 minutes and 5 seconds: "01:02:05".
    qint64 h = qint64(std::floor(t / 3600));
    double rest = t - 3600.0 * double(h);
    if (rest < 0) { // t / 3600 rounded up to a whole hour
        --h;
        rest += 3600;
    }
    // The limits absorb floating-point error: minutes cannot reach 60 here, and seconds cannot
    // fall below 0.
    qint64 m = std::min<qint64>(59, qint64(std::floor(rest / 60)));
    double s = std::max(0.0, rest - 60.0 * double(m));
    QString secs = format(s);
    // Round first, pad after: 59.999 is "00:01:00.00", never "00:00:60.00".
    if (text::doubleValue(secs) >= 60) {
        secs = format(0);
        // With two decimals 3599.999 starts as 59 minutes and "60.00"; the carry makes the minutes
        // 60, then 0, and the hours 1, for "01:00:00.00".
        if (++m == 60) {
            m = 0;
            ++h;
        }
    }
    // The rounded text decides the padding, so 9.999 shown as "10.00" gets no extra zero, while
    // "5.25" becomes "05.25".
    if (text::doubleValue(secs) < 10)
        secs.prepend(QLatin1Char('0'));
    return twoDigits(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + secs;
}

// The cast drops the fraction, so 59.9 gives "59" and does not carry into the minutes.
QString wholeSeconds(double s)
{
    return QString::number(qint64(s));
}

} // namespace

// The answer 0 for an invalid date is the same as for the first second of 1970, so check the date
// beforehand if the difference matters.
qint64 convertDateToSecs(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() / 1000 : 0;
}

qint64 convertCalendarTsecs(qint64 year, qint64 month, qint64 day, const Clock &clock)
{
    // These limits keep the month arithmetic within 64 bits and the resulting year within an int.
    constexpr qint64 kMaxYear = 100'000'000, kMaxMonths = 1'000'000'000, kMaxDays = 100'000'000'000LL;
    // Compared as ranges: the magnitude of the smallest 64-bit value does not fit.
    const auto within = [](qint64 v, qint64 limit) { return v >= -limit && v <= limit; };
    if (!within(year, kMaxYear) || !within(month, kMaxMonths) || !within(day, kMaxDays))
        return 0;
    // Months are counted from zero across years. Year 2014, month 13 gives 24180, which divides
    // back into year 2015 and month 1.
    const qint64 months = year * 12 + (month - 1);
    const qint64 y = floorDiv(months, 12);
    const int m = int(months - y * 12) + 1;
    // QDate has no year 0, so year 0 is passed as -1 and earlier years shift with it, the reverse
    // of yearNumber.
    const QDate first(int(y <= 0 ? y - 1 : y), m, 1);
    // Starting from the first of the month lets any day count carry: day 0 adds -1 and lands on
    // the last day of the previous month. A year QDate cannot hold stays invalid and gives 0.
    const QDate date = first.addDays(day - 1);
    if (!date.isValid())
        return 0;
    return startOfDay(date, clock).value_or(0);
}

QDateTime convertSecsToDate(const QString &secsText, const Clock &clock)
{
    return atSecs(text::longLongValue(secsText), clock);
}

QString makeDate(qint64 year, qint64 month, qint64 day, qint64 style)
{
    // Style and month are both range-checked before they index a table.
    const DateStyle &st = kDateStyles[style >= 0 && style < qint64(kDateStyles.size()) ? style : 0];
    const QString monthName =
        month >= 1 && month <= 12 ? QString::fromUtf8((*st.months)[month - 1]) : QStringLiteral("(null)");
    const QString format = QString::fromUtf8(st.format);
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            // Stepping past the letter here keeps it out of the output. Any letter but d and m
            // stands for the year. Style 5 with 2014, 3, 7 gives "7. März 2014".
            const QChar what = format[++i];
            if (what == QLatin1Char('d'))
                out += QString::number(day);
            else if (what == QLatin1Char('m'))
                out += monthName;
            else
                out += QString::number(year);
        } else {
            out += format[i];
        }
    }
    return out;
}

qint64 getCurrentSecs(const Clock &clock)
{
    return convertDateToSecs(present(clock));
}

// The list has six entries or none, so check that it is not empty before indexing.
QStringList getDateComponents(qint64 secs, const Clock &clock)
{
    const QDateTime dt = atSecs(secs, clock);
    if (!dt.isValid())
        return {};
    const QDate d = dt.date();
    const QTime t = dt.time();
    return {QString::number(yearNumber(d)), QString::number(d.month()),  QString::number(d.day()),
            QString::number(t.hour()),      QString::number(t.minute()), QString::number(t.second())};
}

QStringList getCurrentComponents(const Clock &clock)
{
    // All six parts come from a single reading of the clock, so they cannot straddle a change of
    // minute or day.
    return getDateComponents(getCurrentSecs(clock), clock);
}

QString getDate(const QString &secsText, qint64 style, const Clock &clock)
{
    const QDateTime dt = convertSecsToDate(secsText, clock);
    if (!dt.isValid())
        return {};
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QString year = QString::number(yearNumber(d));
    // A year of one or two digits is left as it is, without padding.
    const QString shortYear = year.size() > 2 ? year.right(2) : year;
    const QString month = twoDigits(d.month());
    const QString day = twoDigits(d.day());
    QStringList parts;
    // Only the order and the year's length vary by style; the time is appended the same way for
    // all of them.
    switch (style) {
    case 2:
        parts = {shortYear, month, day};
        break;
    case 3:
        parts = {month, day, year};
        break;
    case 4:
        parts = {month, day, shortYear};
        break;
    case 5:
        parts = {day, month, year};
        break;
    case 6:
        parts = {day, month, shortYear};
        break;
    default:
        parts = {year, month, day};
        break;
    }
    return parts.join(QLatin1Char('-')) + QLatin1Char(' ') + twoDigits(t.hour()) + QLatin1Char(':') +
           twoDigits(t.minute()) + QLatin1Char(':') + twoDigits(t.second());
}

QString getCurrentTime(const Clock &clock)
{
    const QTime t = present(clock).time();
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return twoDigits(hour12) + QLatin1Char(':') + twoDigits(t.minute()) + QLatin1Char(':') + twoDigits(t.second()) +
           (t.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString getTimecode1(const QVariant &duration)
{
    double t = 0;
    // Texts are read by text::doubleValue. Other types rely on QVariant's own conversion, and one
    // that fails counts as 0 and shows as "00:00:00".
    if (duration.typeId() == QMetaType::QString || duration.typeId() == QMetaType::QByteArray) {
        t = text::doubleValue(duration.toString());
    } else {
        bool ok = false;
        const double v = duration.toDouble(&ok);
        t = ok ? v : 0;
    }
    return timecodeText(t, wholeSeconds);
}

QString getTimecode2(double duration)
{
    return timecodeText(duration, [](double s) {
        QString g = text::formatG(s);
        if (!g.contains(QLatin1Char('e')))
            return g;
        // Too small for "%g" without an exponent: plain decimals instead.
        QString f = text::formatF(s);
        // Zeros go first, then a bare point: "0.000010" becomes "0.00001" and "0.000000" becomes
        // "0". The point stops the loop before it reaches the whole digits.
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        if (f.endsWith(QLatin1Char('.')))
            f.chop(1);
        return f;
    });
}

QString getTimecode3(double duration)
{
    // The fraction goes before the split into hours and minutes. A value that is not finite passes
    // unchanged, so that timecodeText answers it with the empty text.
    return timecodeText(std::isfinite(duration) ? std::trunc(duration) : duration, wholeSeconds);
}

QString getTimecode4(double duration)
{
    return timecodeText(duration, text::format02f);
}

} // namespace toolkit
