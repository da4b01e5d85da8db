/*
 * Watches one window through an event filter and turns Qt's raw events into signals, comparing
 * them with the last known size, position, active and closing state so that repeats stay silent. A
 * live resize is a small state machine: beginLiveResize() arms it, the first real size change
 * makes it live, and finishLiveResize() returns it to idle, called by endLiveResize(), the quiet
 * timer or the entry into full screen. The filter swallows no event, so the window still handles
 * them itself.
 */
#include "platform/ui/WindowEvents.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace ui {

WindowEvents::WindowEvents(QWidget *window) : QObject(window), m_window(window)
{
    m_lastSize = window->size();
    m_lastPos = window->pos();
    m_active = window->isActiveWindow();
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (m_endsByQuietTime)
            finishLiveResize();
    });
    window->installEventFilter(this);
}

WindowEvents::~WindowEvents() = default;

void WindowEvents::beginLiveResize(bool endsByQuietTime)
{
    if (m_resize == Resize::Live)
        return;
    m_resize = Resize::Armed;
    m_endsByQuietTime = endsByQuietTime;
    // With the default m_quietMs of 350 this first wait is 2000 ms; once live, the filter restarts
    // the timer with 350 ms at each change of size.
    if (endsByQuietTime)
        m_quiet.start(std::max(m_quietMs, 2000)); // time for the first resize to come
}

void WindowEvents::endLiveResize()
{
    finishLiveResize();
}

void WindowEvents::finishLiveResize()
{
    m_quiet.stop();
    // Read before the state is cleared: listeners of didEndLiveResize() then find inLiveResize()
    // false, and a resize that was only armed ends without a signal.
    const bool wasLive = m_resize == Resize::Live;
    m_resize = Resize::Idle;
    m_endsByQuietTime = false;
    if (wasLive)
        emit didEndLiveResize();
}

bool WindowEvents::eventFilter(QObject *obj, QEvent *e)
{
    if (obj != m_window)
        return false;
    switch (e->type()) {
    case QEvent::Move:
        if (m_window->pos() != m_lastPos) {
            m_lastPos = m_window->pos();
            emit didMove();
        }
        break;
    case QEvent::Resize:
        if (m_window->size() != m_lastSize) {
            m_lastSize = m_window->size();
            // Filters run before the window's layout sees the event: lay the
            // contents out now, so that listeners find them at the new size.
            if (QLayout *layout = m_window->layout())
                layout->setGeometry(m_window->rect());
            if (m_resize == Resize::Armed) {
                // Set before the signal, so that its listeners already find inLiveResize() true.
                m_resize = Resize::Live;
                emit willStartLiveResize();
            }
            emit didResize();
            if (m_resize == Resize::Live && m_endsByQuietTime)
                m_quiet.start(m_quietMs);
        }
        break;
    case QEvent::Show:
        m_closing = false;
        break;
    case QEvent::Close:
        if (!m_closing) {
            m_closing = true;
            emit willClose();
        }
        break;
    case QEvent::WindowActivate:
        if (!m_active) {
            m_active = true;
            emit didBecomeKey();
        }
        break;
    case QEvent::WindowDeactivate:
        // Losing activation sends no signal; clearing the flag lets the next activation be
        // reported.
        m_active = false;
        break;
    default:
        break;
    }
    return false;
}

void WindowEvents::toggleFullScreen()
{
    if (m_fullScreen)
        exitFullScreen();
    else
        enterFullScreen();
}

void WindowEvents::enterFullScreen()
{
    if (m_fullScreen || !m_window)
        return;
    // Comes first, or an armed resize would take the change to full screen for the user's drag.
    finishLiveResize();
    emit willEnterFullScreen();
    m_fullScreen = true;
    // Saved before the state and geometry change, since exitFullScreen() puts this rectangle back.
    m_normalGeometry = m_window->geometry();
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    // A window manager takes the state; with none (Xvfb) the frame does it.
    m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
    if (screen)
        m_window->setGeometry(screen->geometry());
    emit didEnterFullScreen();
}

void WindowEvents::exitFullScreen()
{
    if (!m_fullScreen || !m_window)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
    m_window->setGeometry(m_normalGeometry);
    m_fullScreen = false;
    emit didExitFullScreen();
}

} // namespace ui
