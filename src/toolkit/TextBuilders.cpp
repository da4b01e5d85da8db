/*
 * Builds small strings, styled texts and free file paths, and rewrites the content of a text view.
 * The two view edits read the selection and the string first, put a complete new content into the
 * view, and set the selection last, since its position refers to the new text. Both unique-name
 * functions share one search and differ just in the counter text they hand to it.
 */
#include "toolkit/TextBuilders.h"

#include "platform/files/Files.h"
#include "platform/text/Fonts.h"
#include "platform/text/StyledText.h"
#include "platform/ui/TextView.h"

#include <QFont>
#include <vector>

namespace toolkit {
namespace {

// The default font stands in when Helvetica is unavailable; the requested size is not passed on to
// it.
QFont helvetica(double size)
{
    return text::fontWithName(QStringLiteral("Helvetica"), size).value_or(text::defaultFont());
}

text::StyledText::Attributes styled(const image::RGBColor &colour, double fontSize)
{
    return {{text::StyledText::ForegroundColorAttribute, QVariant::fromValue(colour)},
            {text::StyledText::FontAttribute, helvetica(fontSize)}};
}

// Counts up from 0 without an upper limit, so it returns only once a free path turns up.
template <typename Counter>
QString firstFreePath(const QString &folder, const QString &name, const QString &extension, Counter counter)
{
    for (qint64 k = 0;; ++k) {
        QString candidate =
            files::appendingPathExtension(files::appendingPathComponent(folder, name + counter(k)), extension);
        // Free means nothing at all there, a dangling link included: writing
        // to a link's path would follow it.
        if (!files::exists(candidate))
            return candidate;
    }
}

} // namespace

text::StyledText textAttributes(const QString &title, const image::RGBColor &titleColour, const QString &body,
                                const image::RGBColor &bodyColour)
{
    text::StyledText text(title, styled(titleColour, 13));
    text.append(text::StyledText(QStringLiteral("\n")));
    text.append(text::StyledText(body, styled(bodyColour, 11)));
    return text;
}

// With "abcd", bc selected at {1, 2} and "XY" inserted, the text becomes "aXYbcd" and the
// selection {3, 2}, which is bc again.
void insertStringTextview(ui::TextView &view, const QString &text)
{
    const ui::TextRange selection = view.selectedRange();
    const QString s = view.string();
    view.setString(s.left(selection.location) + text + s.mid(selection.location));
    view.setSelectedRange({selection.location + text.size(), selection.length});
}

void syntaxHighlight1(ui::TextView &view, const QStringList &words, const image::RGBColor &colour)
{
    const qsizetype caret = view.selectedRange().location;
    const QString s = view.string();
    // Every match of every word, overlapping ones too, marks its characters.
    std::vector<bool> marked(std::size_t(s.size()), false);
    for (const QString &word : words) {
        if (word.isEmpty())
            continue;
        // Stepping by one and not by the word's length finds overlapping matches: "aa" in "aaa"
        // matches at 0 and 1 and marks all three characters.
        for (qsizetype at = s.indexOf(word); at >= 0; at = s.indexOf(word, at + 1))
            std::fill(marked.begin() + at, marked.begin() + at + word.size(), true);
    }
    const text::StyledText::Attributes coloured{
        {text::StyledText::ForegroundColorAttribute, QVariant::fromValue(colour)}};
    text::StyledText text;
    // Each pass appends one run of equally marked characters. The run holds at least the character
    // at i, so i moves on every time.
    for (qsizetype i = 0; i < s.size();) {
        qsizetype end = i;
        while (end < s.size() && marked[std::size_t(end)] == marked[std::size_t(i)])
            ++end;
        text.append(
            text::StyledText(s.mid(i, end - i), marked[std::size_t(i)] ? coloured : text::StyledText::Attributes()));
        i = end;
    }
    text.addAttribute(text::StyledText::FontAttribute, helvetica(14), 0, text.length());
    view.setTextStorage(text);
    // The selection comes back as a bare caret at its old start; at 0 nothing is set.
    if (caret > 0)
        view.setSelectedRange({caret, 0});
}

QString makeSpace(qint64 count)
{
    return count > 0 ? QString(qsizetype(count), QLatin1Char(' ')) : QString();
}

QString appendMe(const QString &first, const QString &second)
{
    return first + second;
}

QString appendNum(const QString &first, const QString &second)
{
    return appendMe(first, second);
}

QString makeFilename(const QString &name, const QString &extension)
{
    return name + QLatin1Char('.') + extension;
}

QString doubleQuote(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString makeUniqueName(const QString &folder, const QString &name, const QString &extension)
{
    return firstFreePath(folder, name, extension, [](qint64 k) { return k == 0 ? QString() : QString::number(k); });
}

// Three digits are a minimum width: 7 gives "007" and 1000 gives "1000".
QString makeUniqueName2(const QString &folder, const QString &name, const QString &extension)
{
    return firstFreePath(folder, name, extension,
                         [](qint64 k) { return QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')); });
}

} // namespace toolkit
