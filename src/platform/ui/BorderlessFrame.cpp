/*
 * Watches the mouse through one event filter on the whole application and turns presses inside the
 * window into resizes or moves. A press is tested for an edge first and for movable background
 * second, and in both cases the window manager is asked before the class carries the drag itself.
 * Its own drags live in m_drag, m_edges, m_pressGlobal and m_startGeometry, which are set at the
 * press, read at each move and ended by the release. Between drags, mouse moves set only the edge
 * cursor, and zooming works apart from all this with the stored user frame.
 */
#include "platform/ui/BorderlessFrame.h"

#include "platform/ui/WindowEvents.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ui {
namespace {

// Dynamic property that marks a widget as background. A widget without it reads as an invalid
// QVariant, whose toBool() is false.
const char kBackgroundProperty[] = "ui_mouseDownCanMoveWindow";

// The resize indicator: three short diagonal strokes in the corner.
class ResizeIndicator : public QWidget {
public:
    explicit ResizeIndicator(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("resizeIndicator"));
        // The indicator is raised over the content, so without this it would be the target of
        // presses meant for the widget below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(BorderlessFrame::kCorner, BorderlessFrame::kCorner);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(150, 150, 150, 150), 1));
        // With a 14-pixel side s is 11, so the shortest stroke runs from (7.5, 11.5) to (11.5,
        // 7.5). The halves put the 1-pixel pen on pixel centres.
        const int s = width() - 3;
        for (int d : {4, 8, 12})
            p.drawLine(QPointF(s - d + 0.5, s + 0.5), QPointF(s + 0.5, s - d + 0.5));
    }
};

} // namespace

BorderlessFrame::BorderlessFrame(QWidget *window, WindowEvents *events)
    : QObject(window), m_window(window), m_events(events)
{
    // The filter sits on the application because a press is delivered to the child widget under
    // the pointer, which a filter on the window alone would not see.
    qApp->installEventFilter(this);
    m_grip = new ResizeIndicator(window);
    m_grip->hide();
}

BorderlessFrame::~BorderlessFrame()
{
    // The override cursor belongs to the whole application and would stay behind once this object
    // is gone.
    if (m_cursorSet)
        QGuiApplication::restoreOverrideCursor();
}

void BorderlessFrame::setMouseDownCanMoveWindow(QWidget *widget, bool can)
{
    if (widget)
        widget->setProperty(kBackgroundProperty, can);
}

bool BorderlessFrame::mouseDownCanMoveWindow(const QWidget *widget)
{
    return widget && (widget->isWindow() || widget->property(kBackgroundProperty).toBool());
}

void BorderlessFrame::setShowsResizeIndicator(bool shows)
{
    m_grip->setVisible(shows);
    // Resizes are ignored while the indicator is hidden, so its position may be out of date by
    // now.
    if (shows)
        placeIndicator();
}

void BorderlessFrame::placeIndicator()
{
    m_grip->move(m_window->width() - m_grip->width(), m_window->height() - m_grip->height());
    m_grip->raise();
}

// With an 800 x 600 window, x from 0 to 4 is the left edge and x from 795 to 799 the right one.
// The bottom-right corner reaches further: (790, 590) lies outside both 5-pixel borders but inside
// the 14-pixel square, so it gives right and bottom together. Points outside the window, and a
// window that is full screen or not resizable, give no edges.
Qt::Edges BorderlessFrame::edgesAt(const QPoint &pos) const
{
    Qt::Edges edges;
    if (!m_window || !m_resizable || m_window->isFullScreen() || (m_events && m_events->isFullScreen()))
        return edges;
    const int w = m_window->width();
    const int h = m_window->height();
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= w || pos.y() >= h)
        return edges;
    if (pos.x() < kBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= w - kBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= h - kBorder)
        edges |= Qt::BottomEdge;
    if (pos.x() >= w - kCorner && pos.y() >= h - kCorner)
        edges = Qt::RightEdge | Qt::BottomEdge;
    return edges;
}

// The application filter also sees events on their way to the QWindow. Those are not widgets, and
// rejecting them here keeps the cast valid.
bool BorderlessFrame::ours(QObject *obj) const
{
    if (!m_window || !obj->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(obj);
    return w->window() == m_window;
}

// Override cursors form a stack. m_cursorSet keeps at most one entry of ours on it: the first edge
// pushes, a change of edge replaces, and leaving the edges pops.
void BorderlessFrame::setEdgeCursor(Qt::Edges edges)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;
    if (edges && !m_cursorSet) {
        QGuiApplication::setOverrideCursor(shape);
        m_cursorSet = true;
    } else if (edges && m_cursorSet) {
        QGuiApplication::changeOverrideCursor(shape);
    } else if (!edges && m_cursorSet) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
}

// Works from the geometry at the press, not from the last step, so a pointer that overshoots a
// limit and comes back finds the edge under it again. QRect's right() is left + width - 1, hence
// the ones: a window at left 100 and 400 wide has right 499, and with a minimum width of 200 its
// left edge stops at 300. The opposite edge stays put.
QRect BorderlessFrame::resized(const QPoint &globalPos) const
{
    const QPoint d = globalPos - m_pressGlobal;
    QRect g = m_startGeometry;
    const QSize minSize = m_window->minimumSize().expandedTo(QSize(2 * kCorner, 2 * kCorner));
    const QSize maxSize = m_window->maximumSize();
    if (m_edges & Qt::LeftEdge)
        g.setLeft(std::clamp(g.left() + d.x(), g.right() + 1 - maxSize.width(), g.right() + 1 - minSize.width()));
    if (m_edges & Qt::RightEdge)
        g.setRight(std::clamp(g.right() + d.x(), g.left() - 1 + minSize.width(),
                              g.left() - 1 + std::min(maxSize.width(), 1 << 16)));
    if (m_edges & Qt::TopEdge)
        g.setTop(std::clamp(g.top() + d.y(), g.bottom() + 1 - maxSize.height(), g.bottom() + 1 - minSize.height()));
    if (m_edges & Qt::BottomEdge)
        g.setBottom(std::clamp(g.bottom() + d.y(), g.top() - 1 + minSize.height(),
                               g.top() - 1 + std::min(maxSize.height(), 1 << 16)));
    return g;
}

bool BorderlessFrame::eventFilter(QObject *obj, QEvent *e)
{
    const QEvent::Type t = e->type();
    // Not isVisible(): before the window shows, the indicator counts as
    // hidden, and a window placed at its stored size before showing would
    // keep the indicator at its first corner.
    if (t == QEvent::Resize && obj == m_window && !m_grip->isHidden()) {
        placeIndicator();
        return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease &&
        t != QEvent::Leave)
        return false;
    if (t == QEvent::Leave) {
        if (obj == m_window && m_drag == Drag::None)
            setEdgeCursor({});
        return false;
    }
    if (!ours(obj))
        return false;
    auto *me = static_cast<QMouseEvent *>(e);
    const QPoint global = me->globalPosition().toPoint();
    // The event's own position is relative to the child that got it, while edgesAt() needs window
    // coordinates.
    const QPoint local = global - m_window->geometry().topLeft();

    switch (t) {
    case QEvent::MouseButtonPress: {
        if (me->button() != Qt::LeftButton || m_drag != Drag::None)
            return false;
        const Qt::Edges edges = edgesAt(local);
        QWindow *handle = m_window->windowHandle();
        if (edges) {
            // Once the window manager takes over, m_drag stays None, so the moves and the release
            // below do not act on this resize.
            if (handle && handle->startSystemResize(edges)) {
                if (m_events)
                    m_events->beginLiveResize(true);
                return true;
            }
            m_drag = Drag::Resize;
            m_edges = edges;
            m_pressGlobal = global;
            m_startGeometry = m_window->geometry();
            if (m_events)
                m_events->beginLiveResize(false);
            return true;
        }
        if (m_movable && mouseDownCanMoveWindow(static_cast<QWidget *>(obj))) {
            if (handle && handle->startSystemMove())
                return true;
            m_drag = Drag::Move;
            m_pressGlobal = global;
            m_startGeometry = m_window->geometry();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove:
        if (m_drag == Drag::Move) {
            m_window->move(m_startGeometry.topLeft() + (global - m_pressGlobal));
            return true;
        }
        if (m_drag == Drag::Resize) {
            const QRect g = resized(global);
            if (g != m_window->geometry())
                m_window->setGeometry(g);
            return true;
        }
        // With a button held the pointer belongs to some widget's own drag, and the cursor is left
        // alone.
        if (me->buttons() == Qt::NoButton)
            setEdgeCursor(edgesAt(local));
        return false;
    case QEvent::MouseButtonRelease:
        if (me->button() != Qt::LeftButton || m_drag == Drag::None)
            return false;
        if (m_drag == Drag::Resize && m_events)
            m_events->endLiveResize();
        m_drag = Drag::None;
        setEdgeCursor(edgesAt(local));
        // The press was swallowed, so the widget must not see a release without it.
        return true;
    default:
        return false;
    }
}

void BorderlessFrame::miniaturize()
{
    if (m_window)
        m_window->showMinimized();
}

bool BorderlessFrame::isZoomed() const
{
    if (!m_window || !m_window->screen())
        return false;
    return m_window->geometry() == m_window->screen()->availableGeometry();
}

void BorderlessFrame::zoom()
{
    if (!m_window || !m_window->screen() || (m_events && m_events->isFullScreen()))
        return;
    const QRect avail = m_window->screen()->availableGeometry();
    // Going back needs a stored frame that differs from the available area, else the zoom would
    // have no visible effect.
    if (isZoomed() && m_userFrame.isValid() && m_userFrame != avail) {
        m_window->setGeometry(m_userFrame);
        return;
    }
    m_userFrame = m_window->geometry();
    // The minimum size is applied last and so wins over the screen: 600 pixels of available height
    // and a minimum of 700 give 700.
    const QSize size = avail.size().boundedTo(m_window->maximumSize()).expandedTo(m_window->minimumSize());
    m_window->setGeometry(QRect(avail.topLeft(), size));
}

} // namespace ui
