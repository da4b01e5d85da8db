/*
 * Builds the export command and the export job and joins them through callbacks: the command
 * starts an export on the progress sheet, and the job asks the command for the user's choices. The
 * settings, menu status and sheet are captured by reference, so they must outlive both objects.
 */
#include "project/PictureExport.h"

#include "core/settings/SettingsStore.h"
#include "project/ExportCommand.h"
#include "project/ExportJob.h"
#include "project/ProgressSheet.h"
#include "shell/MenuStatus.h"

namespace project {

PictureExport::PictureExport(QWidget *window, const core::SettingsStore &settings, scene3d::SceneWidget *sceneView,
                             std::function<int()> backdropIndex, shell::MenuStatus &menuStatus, ProgressSheet &sheet)
{
    // The settings are read at each export: the preference sheet may have
    // changed them since.
    ExportLinks links;
    links.window = window;
    links.exportFormat = [&settings] { return settings.exportFormat(); };
    links.exportFolder = [&settings] { return settings.exportFolder(); };
    links.compressionPercent = [&settings] { return settings.compressionPercent(); };
    links.includeBackgroundByDefault = [&settings] { return settings.includeBackgroundByDefault(); };
    // Copied here, because the job takes the original by move further down.
    links.currentBackground = backdropIndex;
    links.saveMenuStatus = [&menuStatus] { return menuStatus.saveMenuStatus(); };
    links.loadMenuStatus = [&menuStatus] { menuStatus.loadMenuStatus(); };
    links.startExport = [&sheet](int code, const QString &path) { ExportJob::startIn(sheet, code, path); };
    m_command = std::make_unique<ExportCommand>(std::move(links));

    ExportJobLinks job;
    job.window = window;
    job.sceneView = sceneView;
    // The job's callbacks keep this bare pointer; it stays good because m_command is declared
    // before m_job and so is destroyed after it.
    ExportCommand *command = m_command.get();
    job.includeBackground = [command] { return command->includeBackground(); };
    job.compression = [command] { return command->compression(); };
    job.currentBackground = std::move(backdropIndex);
    job.loadMenuStatus = [&menuStatus] { menuStatus.loadMenuStatus(); };
    job.whenSheetClosed = [&sheet](std::function<void()> f) { sheet.whenClosed(std::move(f)); };
    m_job = std::make_unique<ExportJob>(std::move(job));
    m_job->installIn(sheet);
}

// Defined here, where ExportCommand and ExportJob are complete types, as the unique_ptr members
// need to delete them.
PictureExport::~PictureExport() = default;

} // namespace project
