#pragma once

#include <QString>
#include <string>

// Number texts read and written the same way whatever the user's locale.
namespace text {

// Reads a text as the platform's floatValue does: leading blanks, then the
// leading decimal number with an optional exponent, parsed straight to single
// precision; 0 when the text starts with no number. "inf", "nan" and hex
// floats are not numbers. Out-of-range magnitudes give +-inf or +-0 as
// strtof would.
float floatValue(const QString &text);
double doubleValue(const QString &text);
// The leading integer (intValue, longLongValue): leading blanks, optional
// sign, digits; saturated at the type's range; 0 when there is none.
int intValue(const QString &text);
long long longLongValue(const QString &text);

// Whole-text rules: an optional sign, digits, at most one point, at least
// one digit after it ("5", "-5", "+.5", "0.25"; not "5.", "1e3", "5\n").
bool isNumberText(const QString &text);
// "1", "610"; not "0", "007", "+5".
bool isPositiveIntegerText(const QString &text);

// printf-style texts under the C locale.
QString formatF(double value);   // "%f"
QString format01f(double value); // "%0.1f"
QString format00f(double value); // "%0.0f"
QString format02f(double value); // "%0.2f"
QString formatG(double value);   // "%g"
// Shortest text that reads back to the same single-precision value, with
// at most seven significant digits ("%.7g" style, no exponent below 1e7).
QString formatFloat(float value);
// The digits of formatFloat written without an exponent ("0.00001234567",
// "12345670000"), so that the whole-text number rule accepts them; empty
// for a value that is not finite.
QString formatFloatPlain(float value);
// "%.9g" of a float: enough digits to give back the same float.
QString formatFloatExact(float value);

} // namespace text
