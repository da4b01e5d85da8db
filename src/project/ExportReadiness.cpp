/*
 * Passes the planet list's shown state on to two controls whenever validateExport() is called; it
 * does not watch the list itself.
 */
#include "project/ExportReadiness.h"

#include <QAction>
#include <QWidget>

void ExportReadiness::setControls(QAction *fileExport, QWidget *exportButton1)
{
    m_fileExport = fileExport;
    m_exportButton = exportButton1;
}

bool ExportReadiness::canExport() const
{
    return m_planets.anyShown();
}

void ExportReadiness::validateExport()
{
    const bool can = canExport();
    // Either control may be unset or already destroyed; its QPointer is then null and it is
    // skipped.
    if (m_fileExport)
        m_fileExport->setEnabled(can);
    if (m_exportButton)
        m_exportButton->setEnabled(can);
}
