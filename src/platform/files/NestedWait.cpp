#include "platform/files/NestedWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <thread>
#include <utility>
#include <vector>

namespace files {
namespace {

// Drops what the user does while a wait is under way, and after it the rest
// of the gestures it dropped. An application filter sees every event of the
// main thread before its receiver, the window-system ones at the window
// first; those are handled, not held back, so none of them comes later.
class InputDrop : public QObject {
public:
    using QObject::QObject;

    void setWaiting(bool waiting)
    {
        m_waiting = waiting;
        if (waiting)
            // In front of every other filter (a menu bar's among them).
            QCoreApplication::instance()->installEventFilter(this);
        else
            endIfDone();
    }

    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        if (e == m_instead)
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick: {
            const auto button = static_cast<QMouseEvent *>(e)->button();
            if (!m_waiting) {
                // Its release never came: a new press starts afresh.
                m_droppedButtons &= ~button;
                return false;
            }
            m_droppedButtons |= button;
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
            return release(receiver, static_cast<QMouseEvent *>(e));
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseMove:
            return m_waiting || (static_cast<QMouseEvent *>(e)->buttons() & m_droppedButtons);
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: {
            // A key's shortcut check comes before its press, and a matched
            // shortcut leaves no press: either notes the key.
            auto *k = static_cast<QKeyEvent *>(e);
            if (m_waiting)
                m_droppedKeys.insert(k->key());
            else if (!k->isAutoRepeat())
                m_droppedKeys.remove(k->key());
            if (!m_droppedKeys.contains(k->key()))
                return false;
            // Taken by the window, so that no shortcut matches it: its press
            // then comes here and is dropped too.
            if (e->type() == QEvent::ShortcutOverride)
                e->accept();
            return true;
        }
        case QEvent::KeyRelease: {
            // Others end a press made before the wait: a window that held
            // the keyboard then sees its key come up.
            const auto *k = static_cast<QKeyEvent *>(e);
            if (!m_droppedKeys.contains(k->key()))
                return false;
            if (!k->isAutoRepeat()) {
                m_droppedKeys.remove(k->key());
                endIfDone();
            }
            return true;
        }
        case QEvent::Shortcut:
        // Text an input method made of keys.
        case QEvent::InputMethod:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return drop(e);
        case QEvent::Close:
            // Only the window system's: the program's own closes go on.
            return e->spontaneous() && drop(e);
        default:
            return false;
        }
    }

private:
    bool drop(QEvent *e) const
    {
        if (!m_waiting)
            return false;
        // Refused, so that nothing is taken as done (a drag, a close).
        e->ignore();
        return true;
    }

    bool release(QObject *receiver, QMouseEvent *e)
    {
        if (m_droppedButtons & e->button()) {
            m_droppedButtons &= ~e->button();
            endIfDone();
            return true;
        }
        if (!m_waiting)
            return false;
        // A press begun before the wait ends here, far from every widget: it
        // acts on nothing and leaves nothing held down.
        const QPointF nowhere(-1e6, -1e6);
        QMouseEvent instead(e->type(), nowhere, nowhere, nowhere, e->button(), e->buttons(), e->modifiers(),
                            e->pointingDevice());
        m_instead = &instead;
        QCoreApplication::sendEvent(receiver, &instead);
        m_instead = nullptr;
        return true;
    }

    void endIfDone()
    {
        if (!m_waiting && !m_droppedButtons && m_droppedKeys.isEmpty())
            QCoreApplication::instance()->removeEventFilter(this);
    }

    bool m_waiting = false;
    // Pressed during a wait and not yet released.
    Qt::MouseButtons m_droppedButtons;
    QSet<int> m_droppedKeys;
    const QEvent *m_instead = nullptr;
};

int g_depth = 0;
QPointer<InputDrop> g_drop;
std::vector<std::pair<QPointer<QObject>, std::function<void()>>> g_afterwards;

} // namespace

bool NestedWait::possibleHere()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool NestedWait::underWay()
{
    return g_depth > 0;
}

NestedWait::NestedWait()
{
    if (!possibleHere())
        return;
    m_active = true;
    if (++g_depth > 1)
        return;
    if (!g_drop)
        g_drop = new InputDrop(QCoreApplication::instance());
    g_drop->setWaiting(true);
}

NestedWait::~NestedWait()
{
    if (!m_active || --g_depth > 0)
        return;
    if (g_drop)
        g_drop->setWaiting(false);
    // Queued: they run once the command that waited has returned to the
    // event loop, and wait again if another wait has begun by then.
    for (auto &[context, f] : std::exchange(g_afterwards, {}))
        if (QObject *c = context.data())
            QMetaObject::invokeMethod(
                c, [context = context, f = std::move(f)]() mutable { afterwards(context.data(), std::move(f)); },
                Qt::QueuedConnection);
}

void NestedWait::afterwards(QObject *context, std::function<void()> f)
{
    if (!f)
        return;
    if (underWay())
        g_afterwards.emplace_back(context, std::move(f));
    else
        f();
}

void EventfulPause::operator()(std::chrono::milliseconds pause)
{
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher()) {
        if (!m_wait && NestedWait::possibleHere())
            m_wait.emplace();
        QEventLoop loop;
        bool passed = false;
        QTimer::singleShot(pause, &loop, [&] {
            passed = true;
            loop.quit();
        });
        // Input too: held back, it would be carried out after the wait; the
        // NestedWait drops it.
        loop.exec();
        // Otherwise the loop was ended from outside (the application quits):
        // the wait goes on.
        if (passed)
            return;
    }
    std::this_thread::sleep_for(pause);
}

} // namespace files
