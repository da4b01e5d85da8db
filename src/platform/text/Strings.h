#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <optional>

// Text rules that several areas share: whole-text pattern matches, the
// case-blind replacement and a strict UTF-8 reader.
namespace text {

// Every occurrence of `find`, compared without regard to case, replaced by
// `replacement`; the text itself when it or `find` is empty.
QString replaceIgnoringCase(const QString &text, const QString &find, const QString &replacement);

// An expression that matches only whole texts: "12\n" does not match "[0-9]+".
// Compile it once and keep it where many texts are tested.
QRegularExpression wholeTextPattern(const QString &pattern, bool caseSensitive = true);
bool matchesWhole(const QString &text, const QRegularExpression &wholeTextPattern);

// The text without the characters at either end for which `trim` holds.
template <typename Trim> QString trimmedBy(const QString &text, Trim trim)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trim(text[begin]))
        ++begin;
    while (end > begin && trim(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The text of UTF-8 bytes (a leading byte-order mark dropped); none when the
// bytes are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

} // namespace text
