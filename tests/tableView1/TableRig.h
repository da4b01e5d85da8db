/*
 * Builds a working planet table around one shared PlanetList, so a test can edit cells and look at
 * the outcome. Edits pass through CellEditHandlers, whose scene callbacks append a line of text to
 * `scene` instead of drawing, while the table and the handlers both call back into the same
 * ExportReadiness. Tests reach the cell widgets through control().
 */
#pragma once

// A planet table wired as the program wires it, with a scene that records
// what it is asked and stand-ins for the controls of the main window.

#include "planets/CellEditHandlers.h"
#include "planets/Validators.h"
#include "project/ExportReadiness.h"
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

// The name comes from the id: planet("1000") is called P1000.
inline planetRecord planet(const QString &tsecs, const QString &state = QStringLiteral("1"))
{
    return planetRecord::newPlanet(tsecs, QStringLiteral("P") + tsecs).with(planetRecord::State, state);
}

// The value rules of the text columns, the editor's own.
inline CellEditHandlers::Validators validators()
{
    CellEditHandlers::Validators v;
    v.validateAddText = planets::validateAddText;
    v.validatePosNegFloat = planets::validatePosNegFloat;
    v.validatePosRadius = planets::validatePosRadius;
    return v;
}

// Member order matters: each initialiser uses members declared above it, and destruction runs in
// reverse, so the handlers and readiness go before the window, and the planet list goes last.
struct TableRig {
    PlanetList planets;
    QWidget window;
    QPushButton allButton1{QStringLiteral("All")};
    QPushButton deletePlanetButton1{QStringLiteral("Delete")};
    QPushButton exportButton1{QStringLiteral("Export")};
    QLabel statusLabel1{QStringLiteral("Invalid value")};
    QAction planetDelete{QStringLiteral("Delete")};
    QAction fileExport{QStringLiteral("Export")};
    QStringList scene; // the scene calls, in order
    ExportReadiness readiness{planets};
    // Owned by `window` as its parent, which deletes it.
    PlanetTableView *table = new PlanetTableView(planets, &window);
    CellEditHandlers handlers{planets, *table, sceneCalls(), validators(), [this] { readiness.validateExport(); }};

    explicit TableRig(int count = 0)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(table);
        // The layout makes the window this label's parent, but the label is a member declared
        // later, so it is destroyed first and leaves the window's children before the window
        // deletes the rest.
        layout->addWidget(&statusLabel1);
        statusLabel1.hide();
        table->setHandlers(&handlers);
        table->setAllButton(&allButton1);
        table->setDeletionControls(&planetDelete, &deletePlanetButton1);
        table->setValidateExport([this] { readiness.validateExport(); });
        readiness.setControls(&fileExport, &exportButton1);
        handlers.setStatusLabel(&statusLabel1);
        handlers.setDeletionControls(&planetDelete, &deletePlanetButton1);
        // Ids count up from 1000: TableRig(3) holds 1000, 1001 and 1002. They are added before
        // reloadData() below, which shows them.
        for (int i = 0; i < count; ++i)
            planets.append(planet(QString::number(1000 + i)));
        window.resize(1100, 500);
        table->reloadData();
    }

    CellEditHandlers::Scene sceneCalls()
    {
        // The callbacks capture `this`, so they are valid only while the rig lives.
        CellEditHandlers::Scene s;
        s.updatePlanet = [this](const QString &id, const RGBColor &c, int style, int surface, const QString &x,
                                const QString &y, const QString &z, const QString &r) {
            // Gives lines such as "update 1000 #ff0000 0 5 1 2 3 4": id, colour, style, surface,
            // then x, y, z and r as the text received.
            scene << QStringLiteral("update %1 %2 %3 %4 %5 %6 %7 %8")
                         .arg(id, c.toQColor().name())
                         .arg(style)
                         .arg(surface)
                         .arg(x, y, z, r);
        };
        s.updateStatus = [this](const QString &id, int state) {
            scene << QStringLiteral("status %1 %2").arg(id).arg(state);
        };
        return s;
    }

    template <class T> T *control(int row, int column) const
    {
        // Null when the cell's control is of another type, so a test should check before using it.
        return qobject_cast<T *>(table->controlAt(row, column));
    }
};

} // namespace rig
