#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

namespace testwindows {

// Activates a window and waits until the application takes it as its
// active window (a tool window counts as active at once when its parent
// is, long before it holds the keyboard). Whether it got there.
inline bool activate(QWidget *window, int timeoutMs = 5000)
{
    window->activateWindow();
    const QDeadlineTimer deadline(timeoutMs);
    while (QApplication::activeWindow() != window && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QApplication::activeWindow() == window;
}

} // namespace testwindows
