#pragma once

#include <QFrame>
#include <QPointer>

// A popover: a Qt::Popup frame anchored to a control, with an arrow that
// points at it. It holds a content view that its owner keeps. A click
// outside closes it, as a transient popover would; a click on its own
// anchor button closes it and presses the button too, so that the button
// that opened it also closes it (Qt would swallow that click).
namespace ui {

class Popover : public QFrame {
    Q_OBJECT
public:
    explicit Popover(QWidget *parent = nullptr);
    ~Popover() override;

    void setContentView(QWidget *content);
    QWidget *contentView() const { return m_content; }

    // Shows the popover beside `anchor` (its whole rectangle), on the
    // preferred edge when it fits on the screen, else on the opposite edge.
    void showRelativeTo(QWidget *anchor, Qt::Edge preferredEdge);
    void showRelativeToRect(const QRect &rectInAnchor, QWidget *anchor, Qt::Edge preferredEdge);
    bool isShown() const { return isVisible(); }
    // The edge of the anchor the popover stands at, once shown.
    Qt::Edge shownEdge() const { return m_edge; }
    QWidget *anchor() const { return m_anchor; }

    static constexpr int kArrow = 9;

signals:
    void didShow();
    void didClose();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void applyEdge(Qt::Edge edge);
    QRect bodyRect() const;

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_anchor;
    Qt::Edge m_edge = Qt::RightEdge;
    int m_arrowAt = 0; // centre of the arrow along its edge, in popover coordinates
};

} // namespace ui
