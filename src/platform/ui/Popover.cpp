/*
 * Shows a frameless tool window beside an anchor, with an arrow pointing at it, and closes it once
 * that place or the focus is lost. Showing picks an edge, sizes and places the window, and records
 * m_edge and m_arrowAt, from which both the mask and the painting build the same outline. While
 * the popover is visible an application-wide event filter looks for presses elsewhere and for
 * changes to the anchor. The filter goes on in showEvent and off in hideEvent, which also reports
 * the close.
 */
#include "platform/ui/Popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace ui {
namespace {

// Corner radius in pixels; it also sets how near to a corner the arrow may come.
constexpr int kRadius = 6;

Qt::Edge opposite(Qt::Edge e)
{
    switch (e) {
    case Qt::LeftEdge:
        return Qt::RightEdge;
    case Qt::RightEdge:
        return Qt::LeftEdge;
    case Qt::TopEdge:
        return Qt::BottomEdge;
    case Qt::BottomEdge:
        return Qt::TopEdge;
    }
    return Qt::RightEdge;
}

// The popover's top-left for an edge of the anchor rectangle (global).
QPoint placeAt(const QRect &a, const QSize &s, Qt::Edge e)
{
    // The popover touches the anchor without covering it. QRect's right() is the last pixel
    // inside, so an anchor at left 100 and 50 wide ends at 149 and the popover starts at 150. On
    // the left side, an anchor at 300 and a width of 200 give 100.
    switch (e) {
    case Qt::RightEdge:
        return QPoint(a.right() + 1, a.center().y() - s.height() / 2);
    case Qt::LeftEdge:
        return QPoint(a.left() - s.width(), a.center().y() - s.height() / 2);
    case Qt::TopEdge:
        return QPoint(a.center().x() - s.width() / 2, a.top() - s.height());
    case Qt::BottomEdge:
        return QPoint(a.center().x() - s.width() / 2, a.bottom() + 1);
    }
    return a.topLeft();
}

// Tests only the direction that leads away from the anchor. The other one needs no test, as the
// popover can slide along the anchor.
bool fitsAlong(const QRect &r, const QRect &screen, Qt::Edge e)
{
    if (e == Qt::LeftEdge || e == Qt::RightEdge)
        return r.left() >= screen.left() && r.right() <= screen.right();
    return r.top() >= screen.top() && r.bottom() <= screen.bottom();
}

} // namespace

Popover::Popover(QWidget *parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    // A window does not take its parent's font and palette by default; this makes it do so.
    setAttribute(Qt::WA_WindowPropagation);
    // The layout has to exist before applyEdge(), which sets its margins.
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    applyEdge(Qt::RightEdge);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || !isVisible())
            return;
        // Focus passing between two of our windows may leave none for a
        // moment: only a lasting loss means another application took it.
        QTimer::singleShot(0, this, [this] {
            if (QGuiApplication::applicationState() != Qt::ApplicationActive)
                close();
        });
    });
}

Popover::~Popover()
{
    // Needed when the popover is destroyed while visible: the base destructors no longer reach
    // this class's hideEvent().
    if (m_watching)
        qApp->removeEventFilter(this);
    // The content view belongs to its owner.
    setContentView(nullptr);
}

void Popover::setContentView(QWidget *content)
{
    if (m_content == content)
        return;
    // The old view goes back to its owner hidden and without a parent, so it no longer dies with
    // the popover.
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
    }
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        content->show();
    }
}

// Changes the margins and with them the size the popover wants, so adjustSize() has to follow
// before it is placed. On the anchor's right edge, for instance, the left margin is the wider one.
void Popover::applyEdge(Qt::Edge edge)
{
    m_edge = edge;
    const int m = 8;
    // The arrow stands on the side that faces the anchor.
    switch (edge) {
    case Qt::RightEdge:
        layout()->setContentsMargins(m + kArrow, m, m, m);
        break;
    case Qt::LeftEdge:
        layout()->setContentsMargins(m, m, m + kArrow, m);
        break;
    case Qt::TopEdge:
        layout()->setContentsMargins(m, m, m, m + kArrow);
        break;
    case Qt::BottomEdge:
        layout()->setContentsMargins(m, m + kArrow, m, m);
        break;
    }
}

void Popover::showRelativeTo(QWidget *anchor, Qt::Edge preferredEdge)
{
    if (anchor)
        showRelativeToRect(anchor->rect(), anchor, preferredEdge);
}

void Popover::showRelativeToRect(const QRect &rectInAnchor, QWidget *anchor, Qt::Edge preferredEdge)
{
    if (!anchor)
        return;
    m_anchor = anchor;
    const QRect a(anchor->mapToGlobal(rectInAnchor.topLeft()), rectInAnchor.size());
    QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    // Without a screen, a square of 10000 pixels around the anchor stands in, so that the tests
    // below still have limits.
    const QRect avail =
        screen ? screen->availableGeometry() : QRect(a.center() - QPoint(5000, 5000), QSize(10000, 10000));

    Qt::Edge edge = preferredEdge;
    applyEdge(edge);
    adjustSize();
    QRect r(placeAt(a, size(), edge), size());
    // The opposite edge is tried only when the preferred one lacks room, and is kept only if it
    // fits.
    if (!fitsAlong(r, avail, edge)) {
        const Qt::Edge other = opposite(edge);
        applyEdge(other);
        adjustSize();
        const QRect r2(placeAt(a, size(), other), size());
        if (fitsAlong(r2, avail, other)) {
            edge = other;
            r = r2;
        } else {
            // Neither side fits, so the preferred one is used after all. Margins and size must be
            // put back, as r was computed with them.
            applyEdge(edge);
            adjustSize();
        }
    }
    // Keep the whole popover on the screen, sliding along the anchor.
    QPoint p = r.topLeft();
    // On a screen from 0 to 799 a popover 300 wide may start at 500 at most. One 1000 wide would
    // get an upper limit of -200; std::max raises it to 0, which keeps the range valid and the
    // left side visible.
    p.setX(std::clamp(p.x(), avail.left(), std::max(avail.left(), avail.right() - r.width() + 1)));
    p.setY(std::clamp(p.y(), avail.top(), std::max(avail.top(), avail.bottom() - r.height() + 1)));
    // Taken after the clamping, so the arrow still meets the anchor. With the anchor's centre at y
    // 40 and a height of 200 the top would be -60; it is moved to 0 and the arrow sits at 40
    // instead of 100.
    const QPoint anchorCentre = a.center() - p;
    m_arrowAt = (edge == Qt::LeftEdge || edge == Qt::RightEdge) ? anchorCentre.y() : anchorCentre.x();
    // The window manager keeps the popover over the anchor's window.
    QWidget *host = anchor->window();
    if (host != this && host->windowHandle()) {
        // The native window has to exist before it can be given a transient parent, and that
        // should be in place before it is first shown.
        create();
        if (QWindow *own = windowHandle())
            own->setTransientParent(host->windowHandle());
    }
    move(p);
    show();
    raise();
    // Typing and Escape go to the popover at once, as they did to a popup.
    activateWindow();
    // The mask depends on the edge and the arrow too, which can change while the size stays the
    // same, and then Qt sends no resize. The handler doesn't use its argument, so null will do.
    resizeEvent(nullptr);
    update();
    emit didShow();
}

// The window without the strip that the arrow takes up on the side facing the anchor.
QRect Popover::bodyRect() const
{
    QRect b = rect();
    switch (m_edge) {
    case Qt::RightEdge:
        b.setLeft(kArrow);
        break;
    case Qt::LeftEdge:
        b.setRight(b.right() - kArrow);
        break;
    case Qt::TopEdge:
        b.setBottom(b.bottom() - kArrow);
        break;
    case Qt::BottomEdge:
        b.setTop(kArrow);
        break;
    }
    return b;
}

namespace {

// Builds the outline of body and arrow in the popover's coordinates, with the arrow's centre at
// `at` along the side.
QPainterPath shapeOf(const QRectF &body, Qt::Edge edge, qreal at)
{
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    QPolygonF arrow;
    const qreal a = Popover::kArrow;
    const bool vertical = edge == Qt::LeftEdge || edge == Qt::RightEdge;
    const qreal lo = (vertical ? body.top() : body.left()) + kRadius + a;
    const qreal hi = (vertical ? body.bottom() : body.right()) - kRadius - a;
    // Keeps the whole base of the arrow on the straight part between the rounded corners. On a
    // side too short for that hi falls below lo, and the arrow stays at lo.
    at = std::clamp(at, lo, std::max(lo, hi));
    switch (edge) {
    case Qt::RightEdge:
        // The base reaches one pixel into the body so that the two shapes overlap and unite into
        // one outline. The tip is at 0 because the body starts kArrow pixels in on this side.
        arrow << QPointF(body.left() + 1, at - a) << QPointF(0, at) << QPointF(body.left() + 1, at + a);
        break;
    case Qt::LeftEdge:
        arrow << QPointF(body.right() - 1, at - a) << QPointF(body.right() + a, at)
              << QPointF(body.right() - 1, at + a);
        break;
    case Qt::TopEdge:
        arrow << QPointF(at - a, body.bottom() - 1) << QPointF(at, body.bottom() + a)
              << QPointF(at + a, body.bottom() - 1);
        break;
    case Qt::BottomEdge:
        arrow << QPointF(at - a, body.top() + 1) << QPointF(at, 0) << QPointF(at + a, body.top() + 1);
        break;
    }
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    return path.united(tip).simplified();
}

} // namespace

void Popover::resizeEvent(QResizeEvent *)
{
    // No compositor is assumed: the rounded shape and the arrow are a mask.
    const QPainterPath path = shapeOf(QRectF(bodyRect()).adjusted(0, 0, 1, 1), m_edge, m_arrowAt);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shapeOf(QRectF(bodyRect()).adjusted(0.5, 0.5, -0.5, -0.5), m_edge, m_arrowAt);
    // Fills the pixels that the mask lets through but the outline does not fully cover, so the
    // smoothed edge blends into grey.
    p.fillRect(rect(), QColor(90, 90, 94));
    p.setPen(QPen(QColor(110, 110, 116), 1));
    p.setBrush(palette().color(QPalette::Window).lighter(112));
    p.drawPath(path);
}

// Climbs from window to parent window, so a press in a dialog opened from the popover, or in one
// opened from that dialog, does not close it. Null belongs to no popover.
bool Popover::owns(const QWidget *w) const
{
    // A window it opened has it (or one of its windows) as parent.
    for (const QWidget *win = w ? w->window() : nullptr; win;
         win = win->parentWidget() ? win->parentWidget()->window() : nullptr) {
        if (win == this)
            return true;
    }
    return false;
}

// A press on an enabled anchor leaves the popover open, and the anchor's own handling decides what
// follows. A disabled anchor counts as outside.
bool Popover::isOnAnchor(const QWidget *w) const
{
    return m_anchor && m_anchor->isEnabled() && (w == m_anchor || m_anchor->isAncestorOf(w));
}

bool Popover::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        // An application filter also sees events for QWindows, for which the cast would be wrong.
        if (watched->isWidgetType()) {
            const auto *w = static_cast<const QWidget *>(watched);
            if (!owns(w) && !isOnAnchor(w))
                close();
        }
        break;
    case QEvent::Move:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // The arrow would point at nothing.
        if (m_anchor && watched != this && (watched == m_anchor || watched == m_anchor->window()))
            close();
        break;
    default:
        break;
    }
    // Nothing is swallowed: the press that closes the popover still reaches the widget it was
    // aimed at.
    return false;
}

void Popover::keyPressEvent(QKeyEvent *e)
{
    // Escape ends here and is not passed on to the parent; other keys take the usual way.
    if (e->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QFrame::keyPressEvent(e);
}

void Popover::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // Show events can come more than once for one showing, for instance when a window is restored;
    // the flag keeps installing and removing in pairs.
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void Popover::hideEvent(QHideEvent *e)
{
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    QFrame::hideEvent(e);
    // Sent from here so that it follows however the popover was hidden. It comes last, with the
    // filter off and the flag cleared, so a slot that shows the popover again starts from a
    // consistent state.
    emit didClose();
}

} // namespace ui
