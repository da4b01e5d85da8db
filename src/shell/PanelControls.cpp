/*
 * Turns changes in the planet table into enabled states of menu items and buttons. The selection
 * drives deletion and the row count drives All, while export is asked of the planet list itself.
 * The controls are held as guarded pointers, so one that was not given or has since been destroyed
 * is skipped.
 */
#include "shell/PanelControls.h"

#include "planets/model/PlanetList.h"
#include "shell/Menus.h"
#include "shell/mainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>

namespace shell {

PanelControls::Controls PanelControls::Controls::of(const Menus &menus, const mainWindow &window)
{
    // Filled by position, so the order must follow the fields of Controls.
    return {menus.planetDelete, window.deletePlanetButton1, window.allButton1, menus.fileExport, window.exportButton1};
}

PanelControls::PanelControls(const planets::PlanetList &planets, const Controls &controls)
    : m_planets(planets), m_planetDelete(controls.planetDelete), m_deleteButton(controls.deletePlanetButton1),
      m_allButton(controls.allButton1), m_fileExport(controls.fileExport), m_exportButton(controls.exportButton1)
{
}

void PanelControls::afterSelectionChange(bool rowSelected)
{
    if (m_planetDelete)
        m_planetDelete->setEnabled(rowSelected);
    if (m_deleteButton)
        m_deleteButton->setEnabled(rowSelected);
}

void PanelControls::afterCellEdit(bool rowSelected)
{
    afterSelectionChange(rowSelected);
}

void PanelControls::afterRowCount(int rows)
{
    if (m_allButton)
        m_allButton->setEnabled(rows >= 1);
    validateExport();
}

void PanelControls::afterRemoval()
{
    if (m_deleteButton)
        m_deleteButton->setEnabled(false);
}

void PanelControls::afterEmptying()
{
    afterRemoval();
    if (m_allButton) {
        m_allButton->setEnabled(false);
        // With the button checked, allChecked() is true, so an emptied system is back to showing
        // all; setChecked works on a disabled button too.
        m_allButton->setChecked(true);
    }
}

bool PanelControls::canExport() const
{
    return m_planets.anyShown();
}

void PanelControls::validateExport()
{
    const bool can = canExport();
    if (m_fileExport)
        m_fileExport->setEnabled(can);
    if (m_exportButton)
        m_exportButton->setEnabled(can);
}

bool PanelControls::allChecked() const
{
    return !m_allButton || m_allButton->isChecked();
}

} // namespace shell
