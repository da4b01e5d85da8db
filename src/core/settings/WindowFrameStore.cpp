#include "core/settings/WindowFrameStore.h"

#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsStore.h"
#include "platform/text/NumberText.h"
#include "platform/ui/WindowEvents.h"
#include "platform/ui/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {
namespace {

// Windows keeps four rows per window, in this order, suffixed 0, 1 or 2.
const char *const kRowNames[4] = {"Width", "Height", "Left", "Top"};

// The bottom edge of the primary screen in Qt coordinates: the line from
// which the stored y counts upward (the primary screen's height when it
// stands at the origin).
double primaryBottom()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 0;
    const QRect g = primary->geometry();
    return double(g.y()) + double(g.height());
}

QList<QRectF> availableScreens()
{
    QList<QRectF> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << QRectF(screen->availableGeometry());
    return areas;
}

bool isFinite(const QRectF &f)
{
    return std::isfinite(f.x()) && std::isfinite(f.y()) && std::isfinite(f.width()) && std::isfinite(f.height());
}

double distanceBetween(const QRectF &a, const QRectF &b)
{
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

// Larger than every screen together is no size a window needs: such a size
// is cut to the area all screens span.
QRectF clampSize(QRectF frame, const QList<QRectF> &screens)
{
    if (screens.isEmpty())
        return frame;
    QRectF all;
    for (const QRectF &s : screens)
        all = all.united(s);
    frame.setWidth(std::min(frame.width(), all.width()));
    frame.setHeight(std::min(frame.height(), all.height()));
    return frame;
}

} // namespace

WindowFrameStore::WindowFrameStore(SettingsStore &store, QWidget *window, QWidget *gradationWindow,
                                   QWidget *searchWindow)
    : m_store(store), m_window(window), m_gradationWindow(gradationWindow), m_searchWindow(searchWindow)
{
}

WindowFrameStore::~WindowFrameStore()
{
    // The adapters go first: no notification reaches a store that is gone.
    for (const QPointer<ui::WindowEvents> &events : std::as_const(m_events))
        delete events.data();
}

void WindowFrameStore::observeWindows()
{
    struct Handlers {
        QWidget *window;
        void (WindowFrameStore::*didMove)();
        void (WindowFrameStore::*didEndLiveResize)();
        void (WindowFrameStore::*willClose)();
    };
    const Handlers windows[] = {
        {m_gradationWindow, &WindowFrameStore::gradationDidMove, &WindowFrameStore::gradationDidEndLiveResize,
         &WindowFrameStore::gradationWillClose},
        {m_searchWindow, &WindowFrameStore::searchDidMove, &WindowFrameStore::searchDidEndLiveResize,
         &WindowFrameStore::searchWillClose},
    };
    for (const Handlers &h : windows) {
        if (!h.window)
            continue;
        auto *events = new ui::WindowEvents(h.window);
        m_events.append(events);
        QObject::connect(events, &ui::WindowEvents::didMove, events, [this, f = h.didMove] { (this->*f)(); });
        QObject::connect(events, &ui::WindowEvents::didEndLiveResize, events,
                         [this, f = h.didEndLiveResize] { (this->*f)(); });
        QObject::connect(events, &ui::WindowEvents::willClose, events, [this, f = h.willClose] { (this->*f)(); });
    }
}

QString WindowFrameStore::coordinateText(double value)
{
    return text::formatFloat(float(value));
}

// ---------------------------------------------------------------------------
// Writing

void WindowFrameStore::saveFrame(QWidget *window, int set)
{
    if (!window)
        return;
    const QRectF f = ui::frameFromGeometry(QRectF(window->frameGeometry()), primaryBottom());
    const double values[4] = {f.width(), f.height(), f.x(), f.y()};
    for (int i = 0; i < 4; ++i)
        m_store.saveData0(coordinateText(values[i]), QLatin1String(kRowNames[i]) + QString::number(set));
}

void WindowFrameStore::saveWindowFrame()
{
    saveFrame(m_window, 0);
}
void WindowFrameStore::gradationSaveFrame()
{
    saveFrame(m_gradationWindow, 1);
}
void WindowFrameStore::searchSaveFrame()
{
    saveFrame(m_searchWindow, 2);
}

// ---------------------------------------------------------------------------
// Placing the main window at start-up

void WindowFrameStore::populateDB0()
{
    // Filled once per run; a second call must not leave stale entries first.
    m_store.windowArray.clear();
    if (!m_store.populateDB0() || !m_window)
        return; // unreadable: the window keeps the frame it was made with

    const QStringList &rows = m_store.windowArray;
    const QRectF stored(text::floatValue(rows.at(2)), text::floatValue(rows.at(3)), text::floatValue(rows.at(0)),
                        text::floatValue(rows.at(1)));

    if (m_store.centerWindowAtLaunch()) {
        centre();
        return;
    }
    if (stored.width() > 0 && stored.height() > 0 && isFinite(stored)) {
        const QList<QRectF> screens = availableScreens();
        const QRectF geometry = ui::geometryFromFrame(stored, primaryBottom());
        applyFrame(keepTitleBarOnScreen(clampSize(geometry, screens), screens));
        return;
    }
    // No usable frame: centre, and store the result so the next start has one.
    centre();
    saveWindowFrame();
}

void WindowFrameStore::centre()
{
    // Centred by the size of the last screen's visible area, counted from the
    // origin of the screen coordinates.
    const QSizeF screen = getScreensize(false);
    const QSizeF size = m_window->frameGeometry().size();
    const QRectF centred((screen.width() - size.width()) * 0.5, (screen.height() - size.height()) * 0.5, size.width(),
                         size.height());
    applyFrame(keepTitleBarOnScreen(ui::geometryFromFrame(centred, primaryBottom()), availableScreens()));
}

void WindowFrameStore::applyFrame(const QRectF &qtFrame)
{
    // move() places the outer frame, resize() sets the inside: take the
    // decoration (none for the borderless main window) off the size.
    const QSize decoration = m_window->frameGeometry().size() - m_window->geometry().size();
    m_window->resize(std::max(1, int(std::lround(qtFrame.width())) - decoration.width()),
                     std::max(1, int(std::lround(qtFrame.height())) - decoration.height()));
    m_window->move(int(std::lround(qtFrame.x())), int(std::lround(qtFrame.y())));
}

QRectF WindowFrameStore::keepTitleBarOnScreen(const QRectF &frame, const QList<QRectF> &screens)
{
    if (screens.isEmpty())
        return frame;
    const double titleHeight = std::min(kTitleBarHeight, frame.height());
    const QRectF titleBar(frame.x(), frame.y(), frame.width(), titleHeight);
    // Enough of the bar to grab it and reach the window buttons.
    const double grip = std::min(frame.width(), 64.0);
    for (const QRectF &s : screens) {
        const QRectF on = titleBar.intersected(s);
        if (on.height() >= titleHeight - 0.5 && on.width() >= grip - 0.5)
            return frame;
    }

    // Onto the screen the window overlaps most, else the nearest one.
    const QRectF *target = nullptr;
    double best = 0;
    for (const QRectF &s : screens) {
        const QRectF on = frame.intersected(s);
        const double area = on.width() * on.height();
        if (area > best) {
            best = area;
            target = &s;
        }
    }
    if (!target) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const QRectF &s : screens) {
            const double d = distanceBetween(frame, s);
            if (d < nearest) {
                nearest = d;
                target = &s;
            }
        }
    }
    const QRectF &s = *target;
    QRectF moved = frame;
    const double x = frame.width() <= s.width() ? std::clamp(frame.x(), s.left(), s.right() - frame.width()) : s.left();
    const double y =
        frame.height() <= s.height() ? std::clamp(frame.y(), s.top(), s.bottom() - frame.height()) : s.top();
    moved.moveTo(x, y);
    return moved;
}

} // namespace core
