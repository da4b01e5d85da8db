/*
 * Reads numbers from the start of a text and writes them in printf styles, independently of the
 * user's locale. The floating-point readers first copy the leading number into a plain ASCII
 * string, then convert that straight to the requested type; the integer readers accumulate digits
 * themselves and saturate. The whole-text checks convert nothing and do not skip blanks. The
 * writers share one function that switches the calling thread to a C numeric locale and back, and
 * the exponent-free form is derived from the text of the seven-digit form.
 */
#include "platform/text/NumberText.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <string_view>

namespace text {
namespace {

// QChar::isDigit would also accept digits of other scripts, which the narrowing casts to char in
// leadingNumber could not carry.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isLeadingBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\v') || c.category() == QChar::Separator_Space;
}

// The span [start, end) of the leading decimal number after blanks, or an
// empty span. The sign is included.
std::string leadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isLeadingBlank(text[i]))
        ++i;
    std::string out;
    // A minus is copied but a plus is dropped, because std::from_chars rejects a leading plus.
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            out += '-';
        ++i;
    }
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        out += char(text[i].unicode());
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        std::string frac = ".";
        qsizetype j = i + 1;
        qsizetype fd = 0;
        while (j < n && isAsciiDigit(text[j])) {
            frac += char(text[j].unicode());
            ++j;
            ++fd;
        }
        // The point is taken when a digit stands on either side: "5." and ".5" pass, a lone "."
        // yields no number.
        if (fd > 0 || digits > 0) {
            out += frac;
            digits += fd;
            i = j;
        }
    }
    if (digits == 0)
        return {};
    // The exponent counts only when it has digits, so "12em" reads as 12 and "1e+" as 1. It is
    // written with a lower-case e, the one letter decimalExponent searches for.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        std::string exp = "e";
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
            exp += char(text[j].unicode());
            ++j;
        }
        qsizetype ed = 0;
        while (j < n && isAsciiDigit(text[j])) {
            exp += char(text[j].unicode());
            ++j;
            ++ed;
        }
        if (ed > 0)
            out += exp;
    }
    return out;
}

// The power of ten of the number's first significant digit ("0.001" -> -3,
// "250" -> 2), telling an underflow from an overflow.
long long decimalExponent(const std::string &s)
{
    const auto epos = s.find('e');
    long long exponent = 0;
    if (epos != std::string::npos) {
        std::size_t i = epos + 1;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        // The cap stops a very long exponent from overflowing while keeping its sign and its huge
        // size.
        for (; i < s.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (s[i] - '0'), 1LL << 40);
        if (negative)
            exponent = -exponent;
    }
    const std::string_view mantissa = std::string_view(s).substr(0, epos);
    const auto first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return exponent;
    // Without a point the mantissa's end serves as its position. For "250" that gives 3 - 0 - 1 =
    // 2; for "0.001" the first significant digit is at 4 and the point at 1, giving -3.
    const auto point = std::min(mantissa.find('.'), mantissa.size());
    return exponent + (first < point ? (long long)(point - first) - 1 : -(long long)(first - point));
}

// Parsing directly as T rounds once; going through double for a float could round twice and land
// on a neighbouring value.
template <typename T> T parseLeading(const QString &text)
{
    const std::string s = leadingNumber(text);
    if (s.empty())
        return T(0);
    T value = 0;
    const char *first = s.data();
    const char *last = s.data() + s.size();
    auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched on overflow or underflow: tell them apart
        // by the exponent's sign and the mantissa's magnitude, as strtof would report.
        const bool negative = s[0] == '-';
        // "1e-60" as a float has exponent -60 and becomes zero. "0.0001e50" has -4 + 50 = 46 and
        // becomes infinity. The minus sign survives in both cases.
        if (decimalExponent(s) < 0)
            return negative ? -T(0) : T(0);
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    }
    if (res.ec != std::errc())
        return T(0);
    return value;
}

// The format must consume exactly one double, the only argument passed.
QString cFormat(const char *fmt, double value)
{
    // snprintf under a private C locale: never the user's decimal comma.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    // uselocale affects the calling thread alone, and the previous locale has to be put back
    // before returning to the caller.
    locale_t old = uselocale(cLocale);
    // The longest text from the formats used below is "%f" of the lowest double: a sign, 309
    // digits, a point and 6 decimals, 317 characters.
    char buf[512];
    const int len = std::snprintf(buf, sizeof buf, fmt, value);
    uselocale(old);
    if (len < 0)
        return {};
    if (len < int(sizeof buf))
        return QString::fromLatin1(buf, len);
    QByteArray big(len + 1, '\0');
    old = uselocale(cLocale);
    std::snprintf(big.data(), big.size(), fmt, value);
    uselocale(old);
    return QString::fromLatin1(big.constData(), len);
}

} // namespace

float floatValue(const QString &text)
{
    return parseLeading<float>(text);
}

double doubleValue(const QString &text)
{
    return parseLeading<double>(text);
}

long long longLongValue(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isLeadingBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulated as a negative number, whose range reaches one further.
    constexpr long long lowest = std::numeric_limits<long long>::min();
    long long v = 0;
    bool saturated = false;
    while (i < n && isAsciiDigit(text[i])) {
        const int digit = text[i].unicode() - '0';
        // Both tests run before v changes, so no step overflows: the first keeps v * 10 in range,
        // the second checks that subtracting the digit still fits.
        if (!saturated && (v < lowest / 10 || v * 10 < lowest + digit))
            saturated = true;
        if (!saturated)
            v = v * 10 - digit;
        ++i;
    }
    if (saturated)
        return negative ? lowest : std::numeric_limits<long long>::max();
    if (negative)
        return v;
    // 9223372036854775808 reaches the lowest value exactly and has no positive counterpart, so it
    // saturates; with a minus sign it is returned as it is.
    return v == lowest ? std::numeric_limits<long long>::max() : -v;
}

// Reads in the wider type and then clamps: "3000000000" gives 2147483647 instead of wrapping
// around.
int intValue(const QString &text)
{
    return int(
        std::clamp<long long>(longLongValue(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isNumberText(const QString &text)
{
    // ^[-+]?[0-9]*\.?[0-9]+$ over the whole text.
    const qsizetype n = text.size();
    if (n == 0)
        return false;
    qsizetype i = 0;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))
        ++i;
    qsizetype before = 0;
    while (i < n && isAsciiDigit(text[i])) {
        ++i;
        ++before;
    }
    // The text ended without a point, so the digits seen so far must make the number; a lone sign
    // fails here.
    if (i == n)
        return before > 0;
    if (text[i] != QLatin1Char('.'))
        return false;
    ++i;
    qsizetype after = 0;
    while (i < n && isAsciiDigit(text[i])) {
        ++i;
        ++after;
    }
    return i == n && after > 0;
}

// Length is not limited, so an accepted text may exceed long long, where longLongValue saturates.
bool isPositiveIntegerText(const QString &text)
{
    if (text.isEmpty() || text[0] < QLatin1Char('1') || text[0] > QLatin1Char('9'))
        return false;
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

QString formatF(double value)
{
    return cFormat("%f", value);
}
QString format01f(double value)
{
    return cFormat("%0.1f", value);
}
QString format00f(double value)
{
    return cFormat("%0.0f", value);
}

QString formatG(double value)
{
    return cFormat("%g", value);
}
QString format02f(double value)
{
    return cFormat("%0.2f", value);
}

QString formatFloat(float value)
{
    // Gives the printf words for infinities and NaN.
    if (!std::isfinite(value))
        return cFormat("%g", double(value));
    return cFormat("%.7g", double(value));
}

QString formatFloatPlain(float value)
{
    if (!std::isfinite(value))
        return {};
    QString g = formatFloat(value);
    const qsizetype e = g.indexOf(QLatin1Char('e'));
    // "%.7g" writes an exponent only below 1e-4 or from 1e7 up; other values are already plain.
    if (e < 0)
        return g;
    // "-1.234567e-08": the digits and the point's shift, written out.
    const bool negative = g.startsWith(QLatin1Char('-'));
    QString digits = g.left(e);
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('.'));
    const int exponent = g.mid(e + 1).toInt();
    QString out;
    if (exponent < 0) {
        // "1.5e-07" has digits "15" and exponent -7, so six zeros follow the point: "0.00000015".
        out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
        while (out.endsWith(QLatin1Char('0')))
            out.chop(1);
    } else if (exponent + 1 >= digits.size()) {
        // 16777216 arrives as "1.677722e+07": seven digits and exponent 7 call for one more zero,
        // "16777220".
        out = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        out = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    }
    return negative ? QLatin1Char('-') + out : out;
}

// 0.1f gives "0.100000001" here, where formatFloat gives "0.1".
QString formatFloatExact(float value)
{
    return cFormat("%.9g", double(value));
}

} // namespace text
