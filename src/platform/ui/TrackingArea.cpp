/*
 * Reports a widget's enter and leave events to an owner through an event filter; each area is a
 * child of its view, so it dies with the view.
 */
#include "platform/ui/TrackingArea.h"

#include <QEvent>
#include <QWidget>

namespace ui {

TrackingArea::TrackingArea(QWidget *view, TrackingOwner *owner, QVariantMap userInfo)
    : QObject(view), m_view(view), m_owner(owner), m_userInfo(std::move(userInfo))
{
    view->installEventFilter(this);
}

TrackingArea *TrackingArea::add(QWidget *view, TrackingOwner *owner, QVariantMap userInfo)
{
    // The constructor dereferences the view, so null must stop here.
    if (!view)
        return nullptr;
    return new TrackingArea(view, owner, std::move(userInfo));
}

QList<TrackingArea *> TrackingArea::areasOf(const QWidget *view)
{
    if (!view)
        return {};
    // Direct children only: areas on nested widgets are not listed.
    return view->findChildren<TrackingArea *>(QString(), Qt::FindDirectChildrenOnly);
}

void TrackingArea::remove(TrackingArea *area)
{
    // Deleting it takes it off the view's children and event filters.
    delete area;
}

bool TrackingArea::eventFilter(QObject *obj, QEvent *e)
{
    if (obj != m_view || !m_owner)
        return false;
    if (e->type() == QEvent::Enter)
        m_owner->mouseEntered(*this);
    else if (e->type() == QEvent::Leave)
        m_owner->mouseExited(*this);
    // Returning false lets the view still receive the event.
    return false;
}

} // namespace ui
