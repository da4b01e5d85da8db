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
    if (!view)
        return nullptr;
    return new TrackingArea(view, owner, std::move(userInfo));
}

QList<TrackingArea *> TrackingArea::areasOf(const QWidget *view)
{
    QList<TrackingArea *> out;
    if (!view)
        return out;
    for (TrackingArea *a : view->findChildren<TrackingArea *>(QString(), Qt::FindDirectChildrenOnly))
        if (!a->m_removed)
            out.append(a);
    return out;
}

void TrackingArea::remove(TrackingArea *area)
{
    if (!area)
        return;
    area->m_removed = true;
    if (area->m_view)
        area->m_view->removeEventFilter(area);
    delete area;
}

bool TrackingArea::eventFilter(QObject *obj, QEvent *e)
{
    if (obj != m_view || m_removed || !m_owner)
        return false;
    if (e->type() == QEvent::Enter)
        m_owner->mouseEntered(*this);
    else if (e->type() == QEvent::Leave)
        m_owner->mouseExited(*this);
    return false;
}

} // namespace ui
