#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

class QWidget;

// The window notifications the program listens to, made from Qt's events:
// move, start and end of a live resize, resize, will close, will enter /
// did enter / did exit full screen, and become key. Each reaches its
// listeners once per event: a repeated Qt event that changes nothing (a
// second resize to the same size, a second close, a second activation)
// is not reported again.
//
// Qt cannot tell a resize by the user from one by the program, so a live
// resize is announced by whoever lets the user resize (the window's edges,
// see BorderlessFrame): the first resize after beginLiveResize() starts it,
// and it ends when the user lets go (endLiveResize) or, when a window
// manager took the drag over and will not tell, after a short quiet time.
// Resizes made by code (setting a frame, zoom, full screen) are resizes
// only.
namespace ui {

class WindowEvents : public QObject {
    Q_OBJECT
public:
    explicit WindowEvents(QWidget *window);
    ~WindowEvents() override;

    QWidget *window() const { return m_window; }

    // The user has taken an edge of the window. With endsByQuietTime the
    // live resize ends once no resize has come for quietInterval().
    void beginLiveResize(bool endsByQuietTime = false);
    // The user let go. A live resize that never resized anything ends
    // silently.
    void endLiveResize();
    bool inLiveResize() const { return m_resize == Resize::Live; }
    void setQuietInterval(int ms) { m_quietMs = ms; }
    int quietInterval() const { return m_quietMs; }

    // Full screen on the window's screen; the will / did notifications
    // surround the change of frame.
    void toggleFullScreen();
    void enterFullScreen();
    void exitFullScreen();
    bool isFullScreen() const { return m_fullScreen; }

signals:
    void didMove();
    void willStartLiveResize();
    void didEndLiveResize();
    void didResize();
    void willClose();
    void willEnterFullScreen();
    void didEnterFullScreen();
    void didExitFullScreen();
    void didBecomeKey();

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    enum class Resize { Idle, Armed, Live };
    void finishLiveResize();

    QPointer<QWidget> m_window;
    QSize m_lastSize;
    QPoint m_lastPos;
    bool m_active = false;
    bool m_closing = false;
    Resize m_resize = Resize::Idle;
    bool m_endsByQuietTime = false;
    QTimer m_quiet;
    int m_quietMs = 350;
    bool m_fullScreen = false;
    QRect m_normalGeometry;
};

} // namespace ui
