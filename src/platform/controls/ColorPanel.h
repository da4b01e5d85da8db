#pragma once

#include <QColor>
#include <functional>

class QColorDialog;
class QWidget;

// The program's one colour dialog, shared by every colour well. It sends
// each change as it happens; Cancel sends the colour it started with once
// more, so the owner is back where it was. Opening it for another owner
// keeps what the first one got.
namespace controls {

using Send = std::function<void(const QColor &)>;

// Shows the dialog for `owner`, starting at `start`. The dialog stops
// sending when the owner goes.
void open(QWidget *owner, const QColor &start, Send send);
// The dialog while it is open (for any owner), else null.
QColorDialog *dialog();
// The owner the dialog now sends to, or null.
QWidget *owner();
// The owner's colour changed from outside: the dialog shows it, sending
// nothing. Does nothing when the dialog serves another owner.
void follow(QWidget *owner, const QColor &color);

} // namespace controls
