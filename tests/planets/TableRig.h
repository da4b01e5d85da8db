/*
 * Sets up a planet list and the table over it in a window that is left unshown. Members are built
 * in the order they stand, so the list, scene, panel and window exist before the wiring that takes
 * them, and the view and handlers are fetched from that wiring. The constructor then lays out the
 * window, fills the list and reloads the table last.
 */
#pragma once

// A planet table wired as the program wires it, with a scene that records
// what it is asked and stand-ins for the controls of the main window.

#include "planets/PlanetTable.h"
#include "shell/PanelControls.h"
#include "support/FakeScene.h"
#include "tableView1/CellControls.h"
#include "tableView1/PlanetTableView.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace rig {

inline planets::planetRecord planet(const QString &tsecs, const QString &state = QStringLiteral("1"))
{
    return planets::planetRecord::newPlanet(tsecs, QStringLiteral("P") + tsecs)
        .with(planets::planetRecord::State, state);
}

struct TableRig {
    planets::PlanetList planets;
    // Stands before statusLabel1, which becomes its child: the label is destroyed first and leaves
    // its parent, while the reverse order would have the window delete a member.
    QWidget window;
    QPushButton allButton1{QStringLiteral("All")};
    QPushButton deletePlanetButton1{QStringLiteral("Delete")};
    QPushButton exportButton1{QStringLiteral("Export")};
    QLabel statusLabel1{QStringLiteral("Invalid value")};
    QAction planetDelete{QStringLiteral("Delete")};
    QAction fileExport{QStringLiteral("Export")};
    FakeScene scene; // its log: the scene calls, in order
    shell::PanelControls panel{planets,
                               {&planetDelete, &deletePlanetButton1, &allButton1, &fileExport, &exportButton1}};
    planets::PlanetTable wiring{planets, &scene, &panel, &window};
    tableview::PlanetTableView *table = &wiring.view();
    planets::CellEditHandlers &handlers = wiring.handlers();

    explicit TableRig(int count = 0)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(table);
        layout->addWidget(&statusLabel1);
        statusLabel1.hide();
        handlers.setStatusLabel(&statusLabel1);
        // A count of 2 gives "1000" and "1001", both in state "1".
        for (int i = 0; i < count; ++i)
            planets.append(planet(QString::number(1000 + i)));
        window.resize(1100, 500);
        table->reloadData();
    }

    template <class T> T *control(int row, int column) const
    {
        // Null when the control is not a T, so callers must check.
        return qobject_cast<T *>(table->controlAt(row, column));
    }
};

} // namespace rig
