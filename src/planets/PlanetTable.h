#pragma once

#include "planets/CellEditHandlers.h"

#include <QPointer>
#include <memory>

class PlanetTableView;
class sceneView;
namespace shell {
class PanelControls;
}

namespace planets {

class PlanetList;
class PlanetScene;

// The planet table as the program wires it: the view of the list, its nine
// column handlers, and the panel controls both of them drive. The program
// and the test rigs make it the same way.
class PlanetTable {
public:
    // `scene` and `panel` may be null. The view is a child of `parent`.
    PlanetTable(PlanetList &planets, PlanetScene *scene, shell::PanelControls *panel, QWidget *parent = nullptr);
    ~PlanetTable();
    PlanetTable(const PlanetTable &) = delete;
    PlanetTable &operator=(const PlanetTable &) = delete;

    PlanetTableView &view() const { return *m_view; }
    CellEditHandlers &handlers() const { return *m_handlers; }

    // The scene's picks select rows and its drags move the planets' fields.
    void followScene(sceneView &scene);

private:
    QPointer<PlanetTableView> m_view; // owned by its parent widget, else by this
    std::unique_ptr<CellEditHandlers> m_handlers;
};

} // namespace planets
