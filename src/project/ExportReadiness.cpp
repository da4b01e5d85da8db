#include "project/ExportReadiness.h"

#include <QAction>
#include <QWidget>
#include <algorithm>

void ExportReadiness::setControls(QAction *fileExport, QWidget *exportButton1)
{
    m_fileExport = fileExport;
    m_exportButton = exportButton1;
}

bool ExportReadiness::canExport() const
{
    return std::any_of(m_planets.cbegin(), m_planets.cend(), [](const planetRecord &r) { return r.isShown(); });
}

void ExportReadiness::validateExport()
{
    const bool can = canExport();
    if (m_fileExport)
        m_fileExport->setEnabled(can);
    if (m_exportButton)
        m_exportButton->setEnabled(can);
}
