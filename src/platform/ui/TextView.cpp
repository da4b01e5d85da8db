#include "platform/ui/TextView.h"

#include "platform/image/Color.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace ui {
namespace {

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// What the document holds for a character: every break is one block
// separator, and the document's own frame marks cannot be shown.
QChar shown(QChar c)
{
    if (isBreak(c))
        return QChar::ParagraphSeparator;
    if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
        return QChar::ReplacementCharacter;
    return c;
}

QTextCharFormat formatOf(const StyledText::Attributes &attributes)
{
    QTextCharFormat format;
    const auto font = attributes.constFind(StyledText::FontAttribute);
    if (font != attributes.constEnd() && font->canConvert<QFont>())
        format.setFont(font->value<QFont>());
    const auto color = attributes.constFind(StyledText::ForegroundColorAttribute);
    if (color != attributes.constEnd() && color->canConvert<RGBColor>())
        format.setForeground(color->value<RGBColor>().toQColor());
    return format;
}

// The document's characters, block separators as U+2029, without the last one.
QString documentText(const QTextDocument *document)
{
    return document->toRawText();
}

} // namespace

TextView::TextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_rendering)
            takeEdit();
    });
}

void TextView::setString(const QString &text)
{
    StyledText next = m_storage;
    next.replaceCharacters(0, next.length(), text);
    setTextStorage(next);
}

TextRange TextView::selectedRange() const
{
    const QTextCursor c = textCursor();
    const qsizetype n = m_storage.length();
    const qsizetype a = std::min<qsizetype>(c.anchor(), n);
    const qsizetype p = std::min<qsizetype>(c.position(), n);
    return {std::min(a, p), std::abs(a - p)};
}

void TextView::setSelectedRange(TextRange range)
{
    const qsizetype n = m_storage.length();
    const qsizetype begin = std::clamp<qsizetype>(range.location, 0, n);
    const qsizetype end = std::clamp<qsizetype>(begin + std::max<qsizetype>(range.length, 0), begin, n);
    QTextCursor c(document());
    c.setPosition(int(begin));
    c.setPosition(int(end), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TextView::setTextStorage(const StyledText &text)
{
    const TextRange kept = selectedRange();
    m_storage = text;
    render();
    setSelectedRange(kept);
}

void TextView::render()
{
    m_rendering = true;
    QTextDocument *doc = document();
    doc->clear();
    QTextCursor c(doc);
    c.beginEditBlock();
    const QString &s = m_storage.string();
    qsizetype at = 0;
    for (const StyledText::Run &run : m_storage.runs()) {
        const QTextCharFormat format = formatOf(run.attributes);
        if (at == 0) {
            c.setBlockCharFormat(format);
            c.setCharFormat(format);
        }
        QString piece;
        for (qsizetype i = at; i < at + run.length; ++i) {
            const QChar ch = shown(s[i]);
            if (ch != QChar::ParagraphSeparator) {
                piece += ch;
                continue;
            }
            c.insertText(piece, format);
            piece.clear();
            c.insertBlock(QTextBlockFormat(), format);
        }
        c.insertText(piece, format);
        at += run.length;
    }
    c.endEditBlock();
    m_rendering = false;
}

void TextView::takeEdit()
{
    // The document changed under the user's hands: find the changed span by
    // comparing with the storage as the document shows it.
    const QString now = documentText(document());
    const QString &old = m_storage.string();
    qsizetype prefix = 0;
    const qsizetype common = std::min(now.size(), old.size());
    while (prefix < common && now[prefix] == shown(old[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && now[now.size() - 1 - suffix] == shown(old[old.size() - 1 - suffix]))
        ++suffix;
    QString added = now.mid(prefix, now.size() - prefix - suffix);
    if (added.isEmpty() && old.size() - prefix - suffix == 0)
        return;
    added.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    m_storage.replaceCharacters(prefix, old.size() - prefix - suffix, added);
}

} // namespace ui
