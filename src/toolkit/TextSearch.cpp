/*
 * Splits, counts, cuts, builds and tests texts through small functions that keep no state between
 * calls. Both harvesting functions share one routine, which cuts free text at the separator and at
 * line feeds, cleans the pieces that hold the mark, and keeps those that pass the address or link
 * test. Random values come in through a RandomSource, so a caller can drive the digit functions
 * with chosen numbers. The name and title tests are put together from Left, stringContains and
 * validateSpace.
 */
#include "toolkit/TextSearch.h"

#include "platform/text/NumberText.h"
#include "platform/text/Strings.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace toolkit {
namespace {

const QString kBlank = QStringLiteral(" ");

// Calls `fn` with each piece of the text split at every occurrence of the
// separator, scanning forward; no pieces when either is empty.
template <typename Fn> void forEachPiece(QStringView text, QStringView separator, Fn fn)
{
    if (text.isEmpty() || separator.isEmpty())
        return;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = separator.size() == 1 ? text.indexOf(separator.front(), from, Qt::CaseSensitive)
                                                   : text.indexOf(separator, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        fn(text.mid(from, at - from));
        from = at + separator.size();
    }
    // The rest after the last separator is a piece too, empty when the text ends in one: "a b "
    // gives "a", "b" and "".
    fn(text.mid(from));
}

// The text with every character case-folded as a case-blind comparison folds
// it; none in the rare case where folding would change the text's length.
std::optional<QString> caseFolded(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            o[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1]));
            // A pair that folds to a single unit would shorten the text and shift every later
            // index, so the caller gets nothing and searches the original.
            if (!QChar::requiresSurrogates(f))
                return std::nullopt;
            o[i] = QChar::highSurrogate(f);
            o[i + 1] = QChar::lowSurrogate(f);
            ++i;
            continue;
        }
        const char32_t f = QChar::toCaseFolded(char32_t(c));
        if (QChar::requiresSurrogates(f))
            return std::nullopt;
        o[i] = char16_t(f);
    }
    return out;
}

// Two empty texts match as equals, while an empty part is not found in a text that has characters.
bool contains(QStringView text, QStringView part)
{
    if (text == part)
        return true;
    return !part.isEmpty() && text.size() > part.size() && text.indexOf(part, 0, Qt::CaseSensitive) >= 0;
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The e-mail rule: a dot-atom or quoted local part, and a host name or an
// address literal.
const QString kEmailPattern = QStringLiteral(
    R"RE((?:[a-z0-9!#$%\&'*+/=?\^_`{|}~-]+(?:\.[a-z0-9!#$%\&'*+/=?\^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))RE");

enum class Harvest { Email, Link };

// A harvested piece without the characters that surround addresses in prose;
// links keep "/n" and "?", which belong to paths and queries.
QString cleaned(QStringView piece, Harvest kind)
{
    QString out(piece.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype n = 0;
    // "/n" goes first, as a whole, scanning forward; then the single characters.
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (kind == Harvest::Email && piece[i] == QLatin1Char('/') && i + 1 < piece.size() &&
            piece[i + 1] == QLatin1Char('n')) {
            ++i;
            continue;
        }
        o[n++] = piece[i].unicode();
    }
    qsizetype kept = 0;
    // Compacts in place: kept never passes i, so no unit is overwritten before it is read.
    // "(word)," becomes "word".
    for (qsizetype i = 0; i < n; ++i) {
        switch (o[i]) {
        case u',':
        case u' ':
        case u'\'':
        case u')':
        case u'(':
        case u'[':
        case u']':
        case u'"':
            continue;
        case u'?':
            if (kind == Harvest::Email)
                continue;
            break;
        default:
            break;
        }
        o[kept++] = o[i];
    }
    out.truncate(kept);
    return out;
}

QString harvest(const QString &separator, const QString &text, Harvest kind)
{
    const QChar mark = kind == Harvest::Email ? QLatin1Char('@') : QLatin1Char(':');
    QString result;
    const auto take = [&](QStringView piece) {
        QString candidate = cleaned(piece, kind);
        // One final dot is the end of a sentence: a piece ending in ".." keeps one.
        if (candidate.endsWith(QLatin1Char('.')))
            candidate.chop(1);
        if (kind == Harvest::Email ? NSStringIsValidEmail(candidate) : validateURL(candidate)) {
            result += candidate;
            result += QLatin1Char('\n');
        }
    };
    // Cleaning only removes characters: a piece without "@" (or ":") cannot pass.
    if (separator.size() == 1) {
        // Line feeds become the separator: with a one-character separator both
        // simply end a piece. Only pieces holding the mark matter, so the scan
        // jumps from mark to mark and widens each to its piece.
        const char16_t sep = separator.front().unicode();
        const char16_t m = mark.unicode();
        if (m == sep || m == u'\n')
            return result; // the mark always ends a piece, so no piece holds it
        const QStringView all(text);
        const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype n = text.size();
        const auto ends = [&](qsizetype i) { return p[i] == sep || p[i] == u'\n'; };
        qsizetype from = 0; // just past the last piece looked at
        // With ";" as separator and "hi;a@b\nc", the mark is at 4, start moves back to 3, end
        // stops at the line feed at 6, and the next scan begins at 7.
        while (from < n) {
            const qsizetype at = all.indexOf(mark, from);
            if (at < 0)
                break;
            qsizetype start = at, end = at + 1;
            while (start > from && !ends(start - 1))
                --start;
            while (end < n && !ends(end))
                ++end;
            take(all.mid(start, end - start));
            // The whole piece is passed over, so one that holds two marks is taken once.
            from = end + 1;
        }
        return result;
    }
    // A line feed has no case: the plain replacement is Replace's, only quicker.
    const QString joined = separator.isEmpty() ? QString() : QString(text).replace(QLatin1Char('\n'), separator);
    forEachPiece(joined, separator, [&](QStringView piece) {
        if (piece.contains(mark))
            take(piece);
    });
    return result;
}

// Whether any code point of the text is in the given categories.
template <typename Test> bool anyCodePoint(const QString &text, Test test)
{
    // Works on whole code points, since one half of a surrogate pair does not carry the
    // character's category. An empty text gives false.
    for (char32_t u : text.toUcs4())
        if (test(QChar::category(u)))
            return true;
    return false;
}

// Relies on the order of QChar's category values, where marks, numbers and letters each form one
// unbroken range. Numbers include signs such as one half.
bool isAlphanumericCategory(QChar::Category c)
{
    return (c >= QChar::Mark_NonSpacing && c <= QChar::Mark_Enclosing) ||
           (c >= QChar::Number_DecimalDigit && c <= QChar::Number_Other) ||
           (c >= QChar::Letter_Uppercase && c <= QChar::Letter_Other);
}

bool isPunctuationCategory(QChar::Category c)
{
    return c >= QChar::Punctuation_Connector && c <= QChar::Punctuation_Other;
}

// Judges one UTF-16 unit. The block from U+00A1 to U+00FF counts as a whole, so an accented letter
// such as U+00E9 is special; the underscore is left to the caller.
bool isSpecial(char16_t u, bool underscoreSpecial)
{
    static const QString typographic = QString::fromUtf16(u"\u2018\u2019\u201A\u201C\u201D\u201E\u2020\u2021\u2030"
                                                          u"\u2039\u203A\u2660\u2663\u2665\u2666\u203E\u2190"
                                                          u"\u2191\u2192\u2193\u2122\u2013\u2014");
    static const QString ascii = QStringLiteral("!#$%&()*+,-./:;<=>?@[]`{|}~\"\\'");
    if (u >= 0xA1 && u <= 0xFF)
        return true;
    if (u == u'_')
        return underscoreSpecial;
    return ascii.contains(QChar(u)) || typographic.contains(QChar(u));
}

} // namespace

RandomSource systemRandom()
{
    return [] { return std::uint32_t(::arc4random()); };
}

qint64 NthCount(const QString &text, const QString &separator)
{
    if (text.isEmpty() || separator.isEmpty())
        return 0;
    qint64 count = 1;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, at + separator.size()))
        ++count;
    return count;
}

// Walks past index separators, then takes the text up to the next one: in "a,b,c", index 1 starts
// at 2 and ends at 3, giving "b". An empty result can also be an empty piece; NthCount tells the
// two apart.
QString NthString(const QString &text, const QString &separator, qint64 index)
{
    if (index < 0 || text.isEmpty() || separator.isEmpty())
        return {};
    qsizetype from = 0;
    for (qint64 i = 0; i < index; ++i) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            return {};
        from = at + separator.size();
    }
    const qsizetype end = text.indexOf(separator, from);
    return text.mid(from, end < 0 ? -1 : end - from);
}

qint32 countOccurencesinText(const QString &needle, const QString &text)
{
    if (needle.isEmpty() || needle.size() > text.size())
        return 0;
    // Folded texts keep every index, so a plain search of them finds what a
    // case-blind search finds, several times faster.
    const auto folded = caseFolded(text);
    const auto foldedNeedle = caseFolded(needle);
    qint64 count = 0;
    if (folded && foldedNeedle) {
        // Going on after the whole match keeps hits from overlapping: "aa" occurs twice in "aaaa".
        // The original needle's length serves here because folding keeps lengths.
        for (qsizetype at = folded->indexOf(*foldedNeedle); at >= 0;
             at = folded->indexOf(*foldedNeedle, at + needle.size()))
            ++count;
    } else {
        for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
            ++count;
    }
    return qint32(std::min<qint64>(count, std::numeric_limits<qint32>::max()));
}

qint64 countOccurrences2(const QString &text, const QString &word)
{
    qint64 count = 0;
    // An empty word counts the empty pieces, so "a", two blanks and "b" give 1.
    if (word.isEmpty()) {
        forEachPiece(text, kBlank, [&](QStringView piece) { count += piece.isEmpty() ? 1 : 0; });
        return count;
    }
    // A piece holds no blank, so neither does a word inside one. Every match
    // lies in one piece: count it and go on after that piece.
    if (word.contains(QLatin1Char(' ')))
        return 0;
    // For "a" in "aa aab b", the match at 0 counts and the blank at 2 moves the search to 3; that
    // match counts, the next blank is at 6, and nothing follows: 2.
    for (qsizetype at = text.indexOf(word); at >= 0;) {
        ++count;
        const qsizetype blank = text.indexOf(QLatin1Char(' '), at + word.size());
        // Without this stop, -1 + 1 would restart the search at the beginning and never end.
        if (blank < 0)
            break;
        at = text.indexOf(word, blank + 1);
    }
    return count;
}

// Only a piece that is nothing but one of the listed signs is dropped: "Hi , there." gives "Hi",
// "," and "there.", so 2. A line feed does not separate: "a\nb" is one word.
qint64 countWords(const QString &text)
{
    qint64 count = 0;
    forEachPiece(text, kBlank, [&](QStringView piece) {
        const bool notAWord = piece.isEmpty() || piece == u" " || piece == u"\n" || piece == u"." || piece == u"'" ||
                              piece == u"," || piece == u"\"";
        if (!notAWord)
            ++count;
    });
    return count;
}

QString Left(const QString &text, qint64 n)
{
    if (n < 1 || n > text.size())
        return {};
    return text.left(qsizetype(n));
}

QString Mid(const QString &text, qint64 start, qint64 count)
{
    // Subtracting count, at least 1 here, avoids the overflow that start + count could have. For
    // "abcdef", start 2 with count 3 gives "cde"; start 4 exceeds 6 - 3 and gives "".
    if (start < 0 || count < 1 || start > text.size() - count)
        return {};
    return text.mid(qsizetype(start), qsizetype(count));
}

bool stringContains(const QString &text, const QString &part)
{
    return contains(text, part);
}

// Each value passes through single precision, so a number 0.1 comes back slightly above 0.1 as a
// double. Starting at 0.0 leaves negative values out, and a not-a-number fails the comparison and
// is passed over.
double getHighestFloat(const QVariantList &values)
{
    double best = 0.0;
    for (const QVariant &v : values) {
        const float f = v.typeId() == QMetaType::QString ? text::floatValue(v.toString()) : v.toFloat();
        if (double(f) > best)
            best = double(f);
    }
    return best;
}

QString Replace(const QString &text, const QString &find, const QString &replacement)
{
    return text::replaceIgnoringCase(text, find, replacement);
}

// Matches case, unlike Replace, and makes one forward pass: removing "ab" from "aabb" leaves "ab".
QString removeAll(const QString &text, const QString &part)
{
    if (part.isEmpty())
        return text;
    return QString(text).remove(part, Qt::CaseSensitive);
}

QString RemoveLines(const QString &text)
{
    return text::trimmedBy(text, isLineBreak);
}

// Reverses by grapheme, so a letter and its combining accent keep their order. The bounds, 0, 1
// and 2 for "ab", delimit the pieces, which are copied from last to first.
QString reverseText(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::vector<qsizetype> bounds{0};
    while (finder.toNextBoundary() > 0)
        bounds.push_back(finder.position());
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    QString out;
    out.reserve(text.size());
    for (std::size_t i = bounds.size() - 1; i > 0; --i)
        out += QStringView(text).mid(bounds[i - 1], bounds[i] - bounds[i - 1]);
    return out;
}

QString repeatLetters(const QString &text, qint64 length)
{
    if (length <= 0 || text.isEmpty())
        return {};
    QString out;
    out.reserve(qsizetype(length));
    while (out.size() + text.size() <= length)
        out += text;
    // Adds the missing part, for "ab" and 5 one unit after two whole copies. A text longer than
    // length gets here with nothing copied and is simply cut.
    out += QStringView(text).left(qsizetype(length) - out.size());
    return out;
}

QString repeatPhrase(const QString &text, qint64 count, bool addBlank)
{
    QString out;
    if (count <= 0)
        return out;
    out.reserve(qsizetype(count) * (text.size() + (addBlank ? 1 : 0)));
    for (qint64 i = 0; i < count; ++i) {
        out += text;
        if (addBlank)
            out += QLatin1Char(' ');
    }
    return out;
}

QString getRandomNum(qint64 count, const RandomSource &random)
{
    QString out;
    if (count <= 0)
        return out;
    out.reserve(qsizetype(count));
    for (qint64 i = 0; i < count; ++i)
        out += QChar(u'0' + char16_t(random() % 10));
    return out;
}

qint64 genRandom(qint64 minimum, qint64 maximum, const RandomSource &random)
{
    // The limit of 2^31 keeps the remainder at most 2^31 - 1, which fits a qint32.
    if (maximum < 1 || maximum > (qint64(1) << 31) || minimum >= maximum)
        return 0;
    // Remainders below the minimum lead to another draw: for 5 and 8 the remainder is 0 to 7, and
    // 0 to 4 are drawn again. The source has to vary, as a constant 2 would loop here for ever.
    for (;;) {
        const qint32 value = qint32(std::uint32_t(qint64(random()) % maximum));
        if (value >= minimum)
            return value;
    }
}

QString harvestEmail(const QString &separator, const QString &text)
{
    return harvest(separator, text, Harvest::Email);
}

QString harvestURL(const QString &separator, const QString &text)
{
    return harvest(separator, text, Harvest::Link);
}

// The whole text must match, so surrounding words or a final full stop make it fail; harvest drops
// one final dot before asking. The pattern is built once and kept.
bool NSStringIsValidEmail(const QString &text)
{
    // Without regard to case: "Ann@Example.COM" is an address.
    static const QRegularExpression email = text::wholeTextPattern(kEmailPattern, false);
    return text::matchesWhole(text, email);
}

bool isValidEmail(const QString &text)
{
    return NSStringIsValidEmail(text);
}

bool validateURL(const QString &text)
{
    return stringContains(text, QStringLiteral("http://")) || stringContains(text, QStringLiteral("https://"));
}

bool isInteger2(const QString &text)
{
    // "0" has to be accepted here, because the positive test refuses it, as it does for the "0"
    // left of "-0".
    if (text == QLatin1String("0"))
        return true;
    if (Left(text, 1) == QLatin1String("-"))
        return text::isPositiveIntegerText(text.mid(1));
    return text::isPositiveIntegerText(text);
}

bool isNumeric(const QString &text)
{
    // Outer white space is refused first, so the result does not depend on whether the locale's
    // parser skips it.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    QLocale locale = QLocale::system();
    // Group separators are refused, so "1,000" is no number where the comma groups digits.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    // Infinity and not-a-number can parse successfully and are refused here.
    return ok && std::isfinite(value);
}

bool validateAlphanumeric(const QString &text)
{
    // Trimming letters, marks and digits from both ends leaves something
    // exactly when the text holds any other character.
    return anyCodePoint(text, [](QChar::Category c) { return !isAlphanumericCategory(c); });
}

bool stringNotContainsPunctuations(const QString &text)
{
    return !anyCodePoint(text, isPunctuationCategory);
}

bool stringNotContainsSpecial(const QString &text, bool underscoreSpecial)
{
    for (QChar c : text)
        if (isSpecial(c.unicode(), underscoreSpecial))
            return false;
    return true;
}

bool validateSpace(const QString &text)
{
    return countOccurencesinText(kBlank, text) == 0;
}

// The minimum of three counts UTF-16 units. A dot is refused anywhere, so "a.b" fails here but
// passes validTitle, which bars a dot only at the start.
bool validateName(const QString &text)
{
    return text.size() >= 3 && !stringContains(text, QStringLiteral(".")) && validateSpace(text) &&
           Left(text, 1) != kBlank && !stringContains(text, QStringLiteral("http:"));
}

bool validTitle(const QString &text)
{
    return text.size() >= 3 && Left(text, 1) != QLatin1String(".") && validateSpace(text) && Left(text, 1) != kBlank;
}

} // namespace toolkit
