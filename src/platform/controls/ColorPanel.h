#pragma once

#include <QColor>
#include <functional>

class QColorDialog;
class QObject;
class QWidget;

// The program's one colour dialog, shared by every colour well. It sends
// each change as it happens; Cancel sends the colour it started with once
// more, so the owner is back where it was. Opening it for another owner
// keeps what the first one got.
namespace controls {

using Send = std::function<void(const QColor &)>;

// Shows the dialog beside `well`'s window, starting at `start`, for
// `owner`: what its changes are for, the well itself unless told. The
// dialog never outlives its owner: when the owner goes, the dialog closes.
void open(QWidget *well, const QColor &start, Send send, QObject *owner = nullptr);
// The dialog while it is open (for any owner), else null.
QColorDialog *dialog();
// The owner the dialog now sends to, or null.
QObject *owner();
// The owner's colour changed from outside: the dialog shows it, sending
// nothing. Does nothing when the dialog serves another owner.
void follow(QObject *owner, const QColor &color);
// The owner has nothing left to edit: the dialog closes, sending nothing.
// Does nothing when the dialog serves another owner.
void release(QObject *owner);

} // namespace controls
