#include "project/ProjectCommands.h"

#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsStore.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/files/NestedWait.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FileDialogs.h"
#include "project/PackageWriter.h"
#include "project/ProgressSheet.h"
#include "project/ProjectDocument.h"
#include "shell/MenuStatus.h"
#include "shell/Menus.h"
#include "shell/PanelControls.h"
#include "shell/mainWindow.h"
#include "shell/mainWindowController.h"
#include "tableView1/PlanetTableView.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

namespace project {

namespace {
const QString packageExtension = QStringLiteral("qdx");

QString text(const char *key, const QString &appName = QString())
{
    const QString t = bundle::localizedString(QString::fromLatin1(key));
    return appName.isEmpty() ? t : bundle::fillFormat(t, {appName});
}

// A panel of the one package type, starting in `folder` while it exists,
// else in Documents. Only Save As may make folders.
ui::FileDialogRequest packagePanel(ui::FileDialogRequest::Mode mode, const QString &title, const QString &message,
                                   const QString &folder)
{
    ui::FileDialogRequest request;
    request.mode = mode;
    request.title = title;
    request.message = message;
    request.directory = files::exists(folder) ? folder : files::documentsFolder();
    request.allowedExtensions = {packageExtension};
    request.packageExtensions = {packageExtension};
    request.canCreateDirectories = mode == ui::FileDialogRequest::Mode::Save;
    // Whether what is there is replaced is asked, or refused, by the commands.
    request.confirmsOverwrite = false;
    return request;
}

// The place itself, where a link at `path` leads elsewhere.
QString placeOf(const QString &path)
{
    const QString real = files::followingLinks(path);
    return real.isEmpty() ? path : real;
}

// The panel allows one type only: a name that ends otherwise gets it.
QString withPackageExtension(const QString &path)
{
    if (QFileInfo(path).suffix().compare(packageExtension, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + packageExtension;
}
} // namespace

ProjectCommands::ProjectCommands(ProjectDocument &document, ProgressSheet &progress, shell::MenuStatus &menuStatus,
                                 shell::Menus &menus, shell::mainWindowController &mainWindow,
                                 tableview::PlanetTableView &table, shell::PanelControls &panel,
                                 const core::SettingsStore &settings, QString appName, QObject *parent)
    : QObject(parent), m_document(document), m_progress(progress), m_menuStatus(menuStatus), m_menus(menus),
      m_mainWindow(mainWindow), m_table(table), m_panel(panel), m_settings(settings), m_appName(std::move(appName))
{
    m_progress.setJob(ProgressSheet::Entry::Save, [this](const QString &path) { saveProject3(path); });
    m_progress.setJob(ProgressSheet::Entry::SaveAs, [this](const QString &path) { saveAsProject3(path); });
    m_progress.setJob(ProgressSheet::Entry::Open, [this](const QString &path) { openProject3(path); });
}

QString ProjectCommands::appFolder() const
{
    return core::filePathA(m_appName);
}

QWidget *ProjectCommands::window() const
{
    return &m_mainWindow.window();
}

void ProjectCommands::recoverInterruptedSaves()
{
    project::recoverInterruptedSaves(appFolder());
}

// --- Save, Save As -----------------------------------------------------------

void ProjectCommands::saveProject1()
{
    // The package in use, as long as something is still there.
    const QString path = m_document.projectpath();
    if (!files::exists(path)) {
        saveAsProject1();
        return;
    }
    // Another package put in its place, or a link pointed at another, is
    // replaced only once the user agrees; what is no package is refused
    // by the save, and where nothing is (a link that leads nowhere now)
    // the save makes the package anew.
    const auto &known = m_document.packageAccess();
    if (known && files::isDirectory(path) && isPackageAt(path) && !files::isSameFolder(*known, path))
        confirmSaveOver(path);
    else
        m_progress.saveProject2(path);
}

void ProjectCommands::confirmSaveOver(const QString &path)
{
    auto *alert = new ui::Alert(window());
    alert->setObjectName(QStringLiteral("replacedSinceAlert"));
    alert->setAlertStyle(ui::Alert::Style::Warning);
    alert->addButtonWithTitle(text("replacePackageYes"));
    // Return keeps what is there.
    alert->addButtonWithTitle(text("replacePackageNo"))->setDefault(true);
    alert->setMessageText(bundle::fillFormat(text("saveReplacedMsg"), {core::getfilename(path)}));
    alert->setInformativeText(notPackageText("saveReplacedInformative", path));
    QPointer<ProjectCommands> self(this);
    alert->beginSheetModalForWindow(window(), [self, path](int result) {
        if (self && result == ui::kAlertFirstButtonReturn)
            self->m_progress.saveProject2(path);
    });
}

void ProjectCommands::saveAsProject1()
{
    if (!m_menuStatus.saveMenuStatus())
        return;
    runSavePanel(m_settings.exportFolder(), text("saveDocumentFile"));
}

void ProjectCommands::runSavePanel(const QString &folder, const QString &name)
{
    ui::FileDialogRequest request =
        packagePanel(ui::FileDialogRequest::Mode::Save, text("saveDocumentMessage", m_appName),
                     text("saveDocumentWindow", m_appName), folder);
    request.fileName = name;
    const ui::FileDialogResult result = ui::fileDialogs().runModal(window(), request);
    if (!result.accepted || result.path().isEmpty()) {
        m_menuStatus.loadMenuStatus();
        return;
    }
    const QString path = withPackageExtension(result.path());
    // A package that a save of this name cut short had set aside comes back
    // first, so that replacing it is asked as for any other.
    putBackInterruptedSave(path);
    // A folder is no file to the panel: replacing a package is asked here,
    // and anything else is never replaced.
    int readError = 0;
    if (!files::exists(path))
        m_progress.saveAsProject2(path);
    else if (isPackageAt(path, &readError))
        confirmReplace(path);
    else
        refuseReplace(path, readError);
}

void ProjectCommands::refuseReplace(const QString &path, int readError)
{
    auto *alert = new ui::Alert(window());
    alert->setObjectName(QStringLiteral("notPackageAlert"));
    alert->setAlertStyle(ui::Alert::Style::Warning);
    alert->addButtonWithTitle(text("projectFailureOK"));
    if (readError) {
        alert->setMessageText(bundle::fillFormat(text("replaceUnreadableMsg"), {core::getfilename(path)}));
        alert->setInformativeText(unreadableText("replaceUnreadableInformative", path, files::errnoText(readError)));
    } else {
        alert->setMessageText(bundle::fillFormat(text("replaceNotPackageMsg"), {core::getfilename(path), m_appName}));
        alert->setInformativeText(notPackageText("replaceNotPackageInformative", path));
    }
    QPointer<ProjectCommands> self(this);
    alert->beginSheetModalForWindow(window(), [self, path](int) {
        if (self) // back to the panel, for another name
            self->runSavePanel(QFileInfo(path).absolutePath(), core::getfilename(path));
    });
}

QString ProjectCommands::unreadableText(const char *key, const QString &path, const QString &reason)
{
    return bundle::fillFormat(text(key), {placeOf(path), reason});
}

QString ProjectCommands::notPackageText(const char *key, const QString &path) const
{
    return bundle::fillFormat(text(key), {placeOf(path), m_appName});
}

void ProjectCommands::confirmReplace(const QString &path)
{
    auto *alert = new ui::Alert(window());
    alert->setObjectName(QStringLiteral("replaceAlert"));
    alert->setAlertStyle(ui::Alert::Style::Warning);
    alert->addButtonWithTitle(text("replacePackageYes"));
    alert->addButtonWithTitle(text("replacePackageNo"));
    alert->setMessageText(bundle::fillFormat(text("replacePackageMsg"), {core::getfilename(path)}));
    alert->setInformativeText(
        bundle::fillFormat(text("replacePackageInformative"), {core::getlastpath(QFileInfo(path).absolutePath())}));
    QPointer<ProjectCommands> self(this);
    alert->beginSheetModalForWindow(window(), [self, path](int result) {
        if (!self)
            return;
        if (result == ui::kAlertFirstButtonReturn)
            self->m_progress.saveAsProject2(path);
        else // back to the panel, where the user was
            self->runSavePanel(QFileInfo(path).absolutePath(), core::getfilename(path));
    });
}

bool ProjectCommands::save(const QString &path, bool withinKnown)
{
    const PackageFiles files = encodePackage(m_document.gather());
    QString reason;
    QString keptAside;
    WriteFailure failure = WriteFailure::None;
    std::optional<files::AccessSnapshot> saved;
    if (writePackage(files, path, appFolder(), &reason, &failure,
                     withinKnown ? m_document.packageAccess() : std::nullopt, &saved, &keptAside)) {
        m_document.setProjectpath(path);
        m_document.setPackageAccess(std::move(saved));
        return true;
    }
    if (failure == WriteFailure::NotMoved)
        syslogx::write(QStringLiteral("Unable to move file: %1").arg(reason));
    if (failure == WriteFailure::NotAPackage)
        reason = notPackageText("saveNotPackage", path);
    if (failure == WriteFailure::Unreadable)
        reason = unreadableText("saveUnreadable", path, reason);
    if (failure == WriteFailure::NotKeptThere)
        reason += QLatin1Char(' ') + text("saveElsewhere", m_appName);
    // What the save met at the target and could not put back is the user's.
    if (!keptAside.isEmpty())
        reason += QLatin1Char(' ') + bundle::fillFormat(text("saveKeptAside"), {keptAside});
    tellFailure("saveFailedMsg", path, reason);
    return false;
}

void ProjectCommands::saveProject3(const QString &path)
{
    // Nothing saved over the package in use is more open than it was.
    if (!save(path, true))
        return;
    enableSave();
    m_progress.whenClosed([this] { emit commandFinished(true); });
}

void ProjectCommands::saveAsProject3(const QString &path)
{
    const bool saved = save(path, false);
    // The command has ended either way: the menus come back first.
    m_menuStatus.loadMenuStatus();
    if (!saved)
        return;
    enableSave();
    setTitleLabel(path);
    m_progress.whenClosed([this] { emit commandFinished(true); });
}

// --- Open --------------------------------------------------------------------

void ProjectCommands::openProject1()
{
    if (!m_menuStatus.saveMenuStatus())
        return;
    ui::FileDialogRequest request = packagePanel(ui::FileDialogRequest::Mode::OpenFile, text("openDocTitle", m_appName),
                                                 text("openDocMessage", m_appName), m_settings.openFolder());
    request.notPackageText = [appName = m_appName](const QString &name) {
        return bundle::fillFormat(bundle::localizedString(QStringLiteral("openDocNotPackage")), {name, appName});
    };
    const ui::FileDialogResult result = ui::fileDialogs().runModal(window(), request);
    if (!result.accepted || result.path().isEmpty()) {
        m_menuStatus.loadMenuStatus();
        return;
    }
    m_progress.openProject2(result.path());
}

void ProjectCommands::openProject3(const QString &path)
{
    // A save of this name cut short may have left the package set aside.
    putBackInterruptedSave(path);
    // Which folder this is, taken before the read: a folder put in its place
    // meanwhile is never taken for the one read.
    std::optional<files::AccessSnapshot> opened = files::readAccess(path);
    // All three files are read and judged before anything changes. While
    // the package changes under the read, the window keeps painting.
    ReadError error;
    files::EventfulPause eventful;
    const std::optional<DecodedPackage> package =
        readPackage(path, &error, [&eventful](std::chrono::milliseconds pause) { eventful(pause); });
    if (!package) {
        m_menuStatus.loadMenuStatus();
        // In plain words first; what exactly is wrong after it.
        QString plain;
        if (error.kind == ReadError::Kind::Changing)
            plain = text("openFailedChanging");
        else if (error.kind == ReadError::Kind::TooLarge)
            plain = text("openFailedTooLarge", m_appName);
        else
            plain = files::exists(path) ? text("openFailedDamaged", m_appName) : text("openFailedMissing");
        tellFailure("openFailedMsg", path, plain + QLatin1Char('\n') + error.message());
        return;
    }
    m_document.apply(*package);
    m_table.reloadData();
    m_menuStatus.loadMenuStatus();
    m_document.setProjectpath(path);
    m_document.setPackageAccess(std::move(opened));
    enableSave();
    setTitleLabel(path);
    // After the restore, which gives Export the state it had before the
    // package: export follows the planets read.
    m_panel.validateExport();
    m_progress.whenClosed([this] { emit commandFinished(true); });
}

// --- endings -------------------------------------------------------------------

void ProjectCommands::enableSave()
{
    if (QAction *save = m_menus.fileSave)
        save->setEnabled(true);
}

void ProjectCommands::setTitleLabel(const QString &packagePath)
{
    m_mainWindow.setTitle(m_appName + QStringLiteral(": ") + core::getfilenameonly(packagePath));
}

void ProjectCommands::tellFailure(const char *messageKey, const QString &path, const QString &reason)
{
    // After the progress sheet, so that the alert hangs alone on the window.
    QPointer<ProjectCommands> self(this);
    const QString message = bundle::fillFormat(text(messageKey), {core::getfilenameonly(path)});
    m_progress.whenClosed([self, message, reason] {
        if (!self)
            return;
        auto *alert = new ui::Alert(self->window());
        alert->setObjectName(QStringLiteral("projectFailureAlert"));
        alert->setAlertStyle(ui::Alert::Style::Warning);
        alert->addButtonWithTitle(text("projectFailureOK"));
        alert->setMessageText(message);
        alert->setInformativeText(reason);
        alert->beginSheetModalForWindow(self->window(), [self](int) {
            if (self)
                emit self->commandFinished(false);
        });
    });
}

} // namespace project
