#include "planets/PlanetTable.h"

#include "tableView1/PlanetTableView.h"

namespace planets {

PlanetTable::PlanetTable(PlanetList &planets, PlanetScene *scene, shell::PanelControls *panel, QWidget *parent)
    : m_view(new tableview::PlanetTableView(planets, parent))
{
    m_view->setObjectName(QStringLiteral("tableView1"));
    m_view->setPanelControls(panel);
    m_handlers = std::make_unique<CellEditHandlers>(planets, *m_view, scene, panel);
    m_view->setHandlers(m_handlers.get());
}

PlanetTable::~PlanetTable()
{
    if (!m_view)
        return;
    // A view placed in a window may outlive the handlers: it sends nothing more.
    m_view->setHandlers(nullptr);
    if (!m_view->parent())
        delete m_view.data();
}

} // namespace planets
