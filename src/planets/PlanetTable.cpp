/*
 * Builds the planet table's view together with its cell handlers and ties their lifetimes. Edits
 * reach the handlers from the view, picks and drags from the scene once followScene has connected
 * it.
 */
#include "planets/PlanetTable.h"

#include "scene/sceneView.h"
#include "tableView1/PlanetTableView.h"

namespace planets {

PlanetTable::PlanetTable(PlanetList &planets, PlanetScene *scene, shell::PanelControls *panel, QWidget *parent)
    : m_view(new PlanetTableView(planets, parent))
{
    m_view->setObjectName(QStringLiteral("tableView1"));
    m_view->setPanelControls(panel);
    // The handlers keep a reference to the view, so the view is made first and they are attached
    // to it afterwards.
    m_handlers = std::make_unique<CellEditHandlers>(planets, *m_view, scene, panel);
    m_view->setHandlers(m_handlers.get());
}

PlanetTable::~PlanetTable()
{
    if (!m_view)
        return;
    // A view placed in a window may outlive the handlers: it sends nothing more.
    m_view->setHandlers(nullptr);
    // A view with a parent is deleted by that parent; only a parentless one is deleted here.
    if (!m_view->parent())
        delete m_view.data();
}

void PlanetTable::followScene(sceneView &scene)
{
    CellEditHandlers *handlers = m_handlers.get();
    QObject::connect(&scene, &sceneView::hitText1Selected, m_view,
                     [handlers](const QString &tsecs) { handlers->hitText1Selected(tsecs); });
    QObject::connect(&scene, &sceneView::updateTextPostion, m_view,
                     [handlers](const QString &tsecs, const QString &x, const QString &y, const QString &z) {
                         handlers->updateTextPostion(tsecs, x, y, z);
                     });
}

} // namespace planets
