#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>

// Text operations of the toolkit: splitting and counting, substrings,
// replacing, reversing and repeating, random digits, harvesting addresses and
// links from free text, and yes/no tests on texts. Lengths and indexes count
// UTF-16 code units; nothing reports an error: unusable input gives "", 0 or
// false.
namespace toolkit {

// A source of 32-bit random values; the system's arc4random unless a test gives its own.
using RandomSource = std::function<std::uint32_t()>;
RandomSource systemRandom();

// Splitting at a separator (literal, case-sensitive); empty pieces count.
qint64 NthCount(const QString &text, const QString &separator);
// The piece at `index`; "" below 0 or past the last piece.
QString NthString(const QString &text, const QString &separator, qint64 index);
// Non-overlapping occurrences, without regard to case; 0 for an empty needle.
qint32 countOccurencesinText(const QString &needle, const QString &text);
// The blank-separated pieces that hold `word`.
qint64 countOccurrences2(const QString &text, const QString &word);
// The blank-separated pieces that are words (not "", "\n", ".", "'", ",", a quote).
qint64 countWords(const QString &text);
QString Left(const QString &text, qint64 n);
QString Mid(const QString &text, qint64 start, qint64 count);
bool stringContains(const QString &text, const QString &part);
// The greatest single-precision value of the texts and numbers above 0.0; 0.0 when none is.
double getHighestFloat(const QVariantList &values);

QString Replace(const QString &text, const QString &find, const QString &replacement);
QString removeAll(const QString &text, const QString &part);
// Line breaks trimmed from both ends; inner ones stay.
QString RemoveLines(const QString &text);
// The text's user-perceived characters in reverse order.
QString reverseText(const QString &text);
// The text repeated from its start and cut at `length` ("ab", 5: "ababa").
QString repeatLetters(const QString &text, qint64 length);
QString repeatPhrase(const QString &text, qint64 count, bool addBlank);
// `count` random decimal digits.
QString getRandomNum(qint64 count, const RandomSource &random = systemRandom());
// A random whole number from max(0, minimum) to maximum - 1, for
// 1 <= maximum <= 2^31 and minimum < maximum; 0 outside those limits.
qint64 genRandom(qint64 minimum, qint64 maximum, const RandomSource &random = systemRandom());

// The e-mail addresses and the web links in free text, each followed by a line feed.
QString harvestEmail(const QString &separator, const QString &text);
QString harvestURL(const QString &separator, const QString &text);

bool NSStringIsValidEmail(const QString &text);
bool isValidEmail(const QString &text);
bool validateURL(const QString &text);
// "0", "12", "-12"; not "-0", "007", "+12".
bool isInteger2(const QString &text);
// Whether the user's locale reads the text as a number.
bool isNumeric(const QString &text);
// Whether the text holds a character other than a letter, mark or digit:
// NO for "abc123" and for the empty text, YES for "abc 123".
bool validateAlphanumeric(const QString &text);
bool stringNotContainsPunctuations(const QString &text);
bool stringNotContainsSpecial(const QString &text, bool underscoreSpecial);
// No blank (U+0020) in the text.
bool validateSpace(const QString &text);
bool validateName(const QString &text);
bool validTitle(const QString &text);

} // namespace toolkit
