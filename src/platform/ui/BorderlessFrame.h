#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;

// What a window frame would do for a window without one: resizing by its
// edges (and a resize indicator in the corner), moving by its background
// while that is allowed, zoom and minimise. Where a window manager offers
// to move or resize, it is asked; where none is (Xvfb), the window moves and
// resizes itself.
namespace ui {

class WindowEvents;

class BorderlessFrame : public QObject {
    Q_OBJECT
public:
    BorderlessFrame(QWidget *window, WindowEvents *events);
    ~BorderlessFrame() override;

    // While on, a press on a background widget starts moving the window.
    void setMovableByWindowBackground(bool movable) { m_movable = movable; }
    bool isMovableByWindowBackground() const { return m_movable; }
    // Marks the widgets that count as the window's background.
    static void setMouseDownCanMoveWindow(QWidget *widget, bool can);
    static bool mouseDownCanMoveWindow(const QWidget *widget);

    void setResizable(bool resizable) { m_resizable = resizable; }
    bool isResizable() const { return m_resizable; }
    void setShowsResizeIndicator(bool shows);
    static constexpr int kBorder = 5;
    static constexpr int kCorner = 14;

    // The edges a point (window coordinates) would resize.
    Qt::Edges edgesAt(const QPoint &pos) const;

    void miniaturize();
    // Between the frame the user gave and the screen's available area.
    void zoom();
    bool isZoomed() const;

    bool isMoving() const { return m_drag == Drag::Move; }
    bool isResizing() const { return m_drag == Drag::Resize; }

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    enum class Drag { None, Move, Resize };
    bool ours(QObject *obj) const;
    void setEdgeCursor(Qt::Edges edges);
    // The indicator in the window's bottom-right corner, over everything.
    void placeIndicator();
    QRect resized(const QPoint &globalPos) const;

    QPointer<QWidget> m_window;
    QPointer<WindowEvents> m_events;
    QWidget *m_grip = nullptr;
    bool m_movable = false;
    bool m_resizable = true;
    Drag m_drag = Drag::None;
    Qt::Edges m_edges;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
    bool m_cursorSet = false;
    QRect m_userFrame;
};

} // namespace ui
