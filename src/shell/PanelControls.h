#pragma once

#include <QPointer>

class QAction;
class QAbstractButton;

namespace planets {
class PlanetList;
}

class mainWindow;

namespace shell {

class Menus;

// The one owner of the enabled states of the main panel's planet controls
// and their menu twins: the delete button and Planet ▸ Delete, the All
// button, the export button and File ▸ Export. Each state changes only
// through the named transitions below (the menu status snapshot restores
// the menu items on its own, and validateExport follows it where export
// must match the list again). A control left null is skipped.
class PanelControls {
public:
    struct Controls {
        QAction *planetDelete = nullptr;
        QAbstractButton *deletePlanetButton1 = nullptr;
        QAbstractButton *allButton1 = nullptr; // checkable: on while all are shown
        QAction *fileExport = nullptr;
        QAbstractButton *exportButton1 = nullptr;

        // The program's own: the Planet and File menus' items and the main panel's buttons.
        static Controls of(const Menus &menus, const mainWindow &window);
    };

    PanelControls(const planets::PlanetList &planets, const Controls &controls);

    // The table's selection changed: deletion is offered exactly while a
    // row is selected.
    void afterSelectionChange(bool rowSelected);
    // An accepted cell edit: the edited row may stay selected, and deletion
    // follows whether a row still is.
    void afterCellEdit(bool rowSelected);
    // The table counted its rows: All is offered exactly while there is a
    // planet, and export is checked again.
    void afterRowCount(int rows);
    // A planet went: the delete button is off; the menu item keeps its state.
    void afterRemoval();
    // The system was emptied: the delete button off, All off and in its on state.
    void afterEmptying();

    // validateExport: Export is offered exactly while a planet is shown.
    void validateExport();
    bool canExport() const;

    // The All button's state: on (or no button) means show all.
    bool allChecked() const;

private:
    const planets::PlanetList &m_planets;
    QPointer<QAction> m_planetDelete;
    QPointer<QAbstractButton> m_deleteButton;
    QPointer<QAbstractButton> m_allButton;
    QPointer<QAction> m_fileExport;
    QPointer<QAbstractButton> m_exportButton;
};

} // namespace shell
