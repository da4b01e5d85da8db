/*
 * Provides case-blind replacement, whole-text pattern matching and strict UTF-8 decoding as thin
 * layers over Qt.
 */
#include "platform/text/Strings.h"

#include <QStringDecoder>

namespace text {

QString replaceIgnoringCase(const QString &text, const QString &find, const QString &replacement)
{
    // An empty search text would match at every position.
    if (text.isEmpty() || find.isEmpty())
        return text;
    QString out = text;
    out.replace(find, replacement, Qt::CaseInsensitive);
    return out;
}

QRegularExpression wholeTextPattern(const QString &pattern, bool caseSensitive)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression expression(QRegularExpression::anchoredPattern(pattern), options);
    expression.optimize();
    return expression;
}

bool matchesWhole(const QString &text, const QRegularExpression &wholeTextPattern)
{
    // hasMatch also accepts partial matches, so the expression must come from wholeTextPattern. An
    // invalid one matches nothing.
    return wholeTextPattern.isValid() && wholeTextPattern.match(text).hasMatch();
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Storing into a QString runs the conversion, so hasError is meaningful only afterwards.
    // Stateless makes a sequence cut off at the end an error.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace text
