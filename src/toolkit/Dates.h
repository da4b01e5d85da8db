#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>
#include <functional>
#include <optional>

// Dates, calendar dates, seconds since 1970 and durations as texts.
// Calendar dates are Gregorian, in the clock's time zone. Seconds since
// 1970 are signed 64-bit counts: moments before 1970 are negative, and
// nothing wraps in 2106. A moment beyond what a date can hold gives the
// empty text, an empty list or 0.
namespace toolkit {

// Where the date operations take "now" and local time from. The default
// is the system's local time and the real clock; tests hand in a fixed
// moment and a zone of their own.
struct Clock {
    std::optional<QTimeZone> zone;  // none: the system's local time zone
    std::function<QDateTime()> now; // none: the real clock
};

// Seconds since 1970 of a date, truncated toward zero; 0 for an invalid date.
qint64 convertDateToSecs(const QDateTime &date);
// Seconds since 1970 of 00:00:00 local time on a calendar date (or the first
// moment of that day where the clocks skip midnight). Months and days out
// of range carry over (month 13 is January of the next year, day 0 the last
// day of the month before). Year 0 is the year before 1.
qint64 convertCalendarTsecs(qint64 year, qint64 month, qint64 day, const Clock &clock = {});
// The moment a text of seconds since 1970 names (its leading integer, 0
// when it has none), in the clock's time zone.
QDateTime convertSecsToDate(const QString &secsText, const Clock &clock = {});

// A date written out: styles 0 and 1 English, 2 Spanish, 3 French,
// 4 Japanese, 5 German, 6 Portuguese, 7 Italian; others as 0. A month
// outside 1 to 12 shows as "(null)".
QString makeDate(qint64 year, qint64 month, qint64 day, qint64 style);

// The present moment's seconds since 1970.
qint64 getCurrentSecs(const Clock &clock = {});

// Year, month, day, hour, minute and second as decimal texts without
// leading zeros.
QStringList getDateComponents(qint64 secs, const Clock &clock = {});
QStringList getCurrentComponents(const Clock &clock = {});

// "2014-03-07 09:05:03" with the date parts ordered by style: 1 (and any
// other) year-month-day, 2 short year-month-day, 3 month-day-year,
// 4 month-day-short year, 5 day-month-year, 6 day-month-short year. The
// short year is the last two digits of the year.
QString getDate(const QString &secsText, qint64 style, const Clock &clock = {});

// The present time of day on a 12-hour clock: "12:07:09 AM", "01:00:00 PM".
QString getCurrentTime(const Clock &clock = {});

// A duration in seconds as hours:minutes:seconds. 1 takes a number or a
// numeric text and 3 a number, both in whole seconds ("01:02:05"); 2 keeps
// the fraction in its shortest form ("00:01:15.5"); 4 gives two decimals
// ("01:02:05.00"). Seconds are rounded before they are padded, and a
// rounding up to 60 carries into the minutes. A negative duration has a
// leading minus ("-00:00:05"); one that is not finite, or too long for a
// count of hours, gives the empty text.
QString getTimecode1(const QVariant &duration);
QString getTimecode2(double duration);
QString getTimecode3(double duration);
QString getTimecode4(double duration);

} // namespace toolkit
