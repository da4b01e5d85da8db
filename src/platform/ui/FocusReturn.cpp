#include "platform/ui/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace ui {

FocusReturn::FocusReturn(QWidget *mainWindow, QObject *parent) : QObject(parent), m_main(mainWindow)
{
    qApp->installEventFilter(this);
}

FocusReturn::~FocusReturn()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // Only the program's own secondary windows; tool tips and the
        // like never held the focus.
        const Qt::WindowType type = w->windowType();
        if (w->isWindow() && w != m_main &&
            (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Popup || type == Qt::Window || type == Qt::Tool))
            // After the close is done: another window may take the focus then.
            QTimer::singleShot(0, this, &FocusReturn::giveBack);
    }
    return QObject::eventFilter(watched, event);
}

void FocusReturn::giveBack()
{
    if (!m_main || !m_main->isVisible() || m_main->isMinimized())
        return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    QWidget *active = QApplication::activeWindow();
    if (active && active != m_main && active->isVisible())
        return;
    if (active != m_main)
        m_main->activateWindow();
    // The widget that had the focus before gets it again; else the window.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != m_main) {
        if (QWidget *f = m_main->focusWidget())
            f->setFocus(Qt::ActiveWindowFocusReason);
        else
            m_main->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace ui
