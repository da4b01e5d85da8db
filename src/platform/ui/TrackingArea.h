#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QWidget;

// A tracking area: enter and exit of the pointer over a view, reported to an
// owner together with the area's user information. A view may hold several;
// removing one stops its reports.
namespace ui {

class TrackingArea;

class TrackingOwner {
public:
    virtual ~TrackingOwner() = default;
    virtual void mouseEntered(const TrackingArea &area) = 0;
    virtual void mouseExited(const TrackingArea &area) = 0;
};

class TrackingArea : public QObject {
    Q_OBJECT
public:
    // Adds an area over the whole of `view`; the view owns it.
    static TrackingArea *add(QWidget *view, TrackingOwner *owner, QVariantMap userInfo);
    static QList<TrackingArea *> areasOf(const QWidget *view);
    // Removes and deletes an area.
    static void remove(TrackingArea *area);

    const QVariantMap &userInfo() const { return m_userInfo; }
    QWidget *view() const { return m_view; }

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    TrackingArea(QWidget *view, TrackingOwner *owner, QVariantMap userInfo);
    QPointer<QWidget> m_view;
    TrackingOwner *m_owner;
    QVariantMap m_userInfo;
};

} // namespace ui
