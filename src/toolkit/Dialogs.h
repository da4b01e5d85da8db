#pragma once

#include <QString>
#include <optional>

class QObject;

namespace toolkit {

// The text that input() answers for Cancel, by which callers tell a
// cancelled dialog from a typed text.
inline const QString kInputCancelled = QStringLiteral("UW5459KV");

// A modal alert with a message, an informative text and a one-line field
// holding defaultValue. "Rename" answers the field's text (the empty text
// for an empty field), "Cancel" kInputCancelled, any other ending none.
std::optional<QString> input(const QString &message, const QString &defaultValue, const QString &informative);

// An action that does nothing.
void temp1Clicked(QObject *sender);

} // namespace toolkit
