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

// What the document holds for each character, one for one: a break is a
// block separator, except the CR of a CR LF, which stays on its line as an
// invisible character so that the pair shows as one break; the document's
// own frame marks cannot be shown.
QString shownText(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            out[i] = QChar(0x200B);
        else if (isBreak(c))
            out[i] = QChar::ParagraphSeparator;
        else if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
            out[i] = QChar::ReplacementCharacter;
        else
            out[i] = c;
    }
    return out;
}

QTextCharFormat formatOf(const text::StyledText::Attributes &attributes)
{
    QTextCharFormat format;
    const auto font = attributes.constFind(text::StyledText::FontAttribute);
    if (font != attributes.constEnd() && font->canConvert<QFont>())
        format.setFont(font->value<QFont>());
    const auto color = attributes.constFind(text::StyledText::ForegroundColorAttribute);
    if (color != attributes.constEnd() && color->canConvert<image::RGBColor>())
        format.setForeground(color->value<image::RGBColor>().toQColor());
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
    text::StyledText next = m_storage;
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

void TextView::setTextStorage(const text::StyledText &text)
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
    const QString shown = shownText(m_storage.string());
    qsizetype at = 0;
    for (const text::StyledText::Run &run : m_storage.runs()) {
        const QTextCharFormat format = formatOf(run.attributes);
        if (at == 0) {
            c.setBlockCharFormat(format);
            c.setCharFormat(format);
        }
        qsizetype from = at;
        for (qsizetype i = at; i < at + run.length; ++i) {
            if (shown[i] != QChar::ParagraphSeparator)
                continue;
            c.insertText(shown.mid(from, i - from), format);
            c.insertBlock(QTextBlockFormat(), format);
            from = i + 1;
        }
        c.insertText(shown.mid(from, at + run.length - from), format);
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
    const QString was = shownText(old);
    qsizetype prefix = 0;
    const qsizetype common = std::min(now.size(), was.size());
    while (prefix < common && now[prefix] == was[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && now[now.size() - 1 - suffix] == was[was.size() - 1 - suffix])
        ++suffix;
    QString added = now.mid(prefix, now.size() - prefix - suffix);
    if (added.isEmpty() && was.size() - prefix - suffix == 0)
        return;
    added.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    m_storage.replaceCharacters(prefix, old.size() - prefix - suffix, added);
    // An edit can part a CR from its LF: show the storage anew where the two no longer agree.
    // Later, not inside the document's own change signal.
    if (shownText(m_storage.string()) != now)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (shownText(m_storage.string()) == documentText(document()))
                    return;
                const TextRange kept = selectedRange();
                render();
                setSelectedRange(kept);
            },
            Qt::QueuedConnection);
}

} // namespace ui
