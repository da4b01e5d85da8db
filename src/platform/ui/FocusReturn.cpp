#include "platform/ui/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace ui {
namespace {

// The program's own windows that hold the keyboard; tool tips and the
// like never do.
bool holdsKeyboard(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return w->isWindow() &&
           (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Popup || type == Qt::Window || type == Qt::Tool);
}

} // namespace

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
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::WindowActivate && holdsKeyboard(w) && w->windowType() != Qt::Popup) {
        m_recent.removeIf([w](const QPointer<QWidget> &p) { return !p || p == w; });
        m_recent.prepend(w);
    } else if (event->type() == QEvent::Hide && w != m_main && holdsKeyboard(w)) {
        // After the close is done: another window may take the focus then.
        QTimer::singleShot(0, this, &FocusReturn::giveBack);
    }
    return QObject::eventFilter(watched, event);
}

QWidget *FocusReturn::heir() const
{
    for (const QPointer<QWidget> &w : m_recent)
        if (w && w->isVisible() && !w->isMinimized())
            return w;
    return m_main;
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
    QWidget *target = heir();
    if (active != target)
        target->activateWindow();
    // The widget that had the focus before gets it again; else the window.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != target) {
        if (QWidget *f = target->focusWidget())
            f->setFocus(Qt::ActiveWindowFocusReason);
        else
            target->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace ui
