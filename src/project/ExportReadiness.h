#pragma once

#include "planets/PlanetList.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

// Export is offered exactly while at least one planet is shown: the File
// menu's Export item and the main window's export button follow the list.
class ExportReadiness {
public:
    explicit ExportReadiness(const planets::PlanetList &planetArray) : m_planets(planetArray) {}

    void setControls(QAction *fileExport, QWidget *exportButton1);

    // Whether some record's "state" is exactly "1".
    bool canExport() const;
    // Enables or disables the Export item, then the export button.
    void validateExport();

private:
    const planets::PlanetList &m_planets;
    QPointer<QAction> m_fileExport;
    QPointer<QWidget> m_exportButton;
};
