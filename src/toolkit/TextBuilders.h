#pragma once

#include "platform/image/Color.h"
#include "platform/text/StyledText.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ui {
class TextView;
}

// Text builders of the toolkit (blanks, joined and quoted texts, file names,
// free paths, a two-line styled text) and edits of a text view's content.
namespace toolkit {

// title + "\n" + body: the title in Helvetica 13 and its colour, the body in
// Helvetica 11 and its colour; the line feed has no attributes.
text::StyledText textAttributes(const QString &title, const image::RGBColor &titleColour, const QString &body,
                                const image::RGBColor &bodyColour);
// Inserts the text before the selection, which stays on the same characters.
void insertStringTextview(ui::TextView &view, const QString &text);
// Colours every occurrence of every word (case-sensitive, inside longer words
// too) and sets the whole text in Helvetica 14.
void syntaxHighlight1(ui::TextView &view, const QStringList &words, const image::RGBColor &colour);

QString makeSpace(qint64 count);
QString appendMe(const QString &first, const QString &second);
QString appendNum(const QString &first, const QString &second);
// name + "." + extension, whatever the parts are.
QString makeFilename(const QString &name, const QString &extension);
QString doubleQuote(const QString &text);
// The first of folder/name.extension, folder/name1.extension, ... at which
// nothing exists; nothing is created.
QString makeUniqueName(const QString &folder, const QString &name, const QString &extension);
// The same with three-digit counters: name000, name001, ...
QString makeUniqueName2(const QString &folder, const QString &name, const QString &extension);

// Puts the object in the list's place at the index; an index outside the list changes nothing.
template <typename T> void editMutableArray(QList<T> &list, qint64 index, const T &object)
{
    if (index >= 0 && index < list.size())
        list[qsizetype(index)] = object;
}

} // namespace toolkit
