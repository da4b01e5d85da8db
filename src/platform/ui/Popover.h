#pragma once

#include <QFrame>
#include <QPointer>

// A popover: a frameless tool window anchored to a control, with an arrow
// that points at it. It holds a content view that its owner keeps. It
// closes as a transient popover does: on Escape, on a press anywhere but in
// itself or in a window it opened (a colour dialog stays usable beside it),
// when its anchor's window moves or hides, or when another application
// takes the focus. The press that closes it goes on to what was pressed. A
// press on its anchor is left to the anchor, whose action opens or closes
// it. Not a Qt::Popup: a popup closes at the first click in any other
// window, its own dialogs included.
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
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void applyEdge(Qt::Edge edge);
    QRect bodyRect() const;
    // Whether `w` is in this popover or in a window it opened.
    bool owns(const QWidget *w) const;
    bool isOnAnchor(const QWidget *w) const;

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_anchor;
    Qt::Edge m_edge = Qt::RightEdge;
    int m_arrowAt = 0; // centre of the arrow along its edge, in popover coordinates
    bool m_watching = false;
};

} // namespace ui
