#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tableview {
class PlanetTableView;
}
namespace core {
class SettingsStore;
}
namespace shell {
class MenuStatus;
class Menus;
class PanelControls;
class mainWindowController;
} // namespace shell

namespace project {

class ProgressSheet;
class ProjectDocument;

// Save, Save As and Open, and the packages the file manager hands over.
// Each command finds its package (a panel, or the package in use), runs
// the writer or the reader as the job of the progress sheet, and ends by
// making that package the current one. A save that fails keeps the package
// at the target, the path, the title and the Save item as they were; an
// open that fails changes nothing. Either tells the user why in an alert.
class ProjectCommands : public QObject {
    Q_OBJECT
public:
    ProjectCommands(ProjectDocument &document, ProgressSheet &progress, shell::MenuStatus &menuStatus,
                    shell::Menus &menus, shell::mainWindowController &mainWindow, tableview::PlanetTableView &table,
                    shell::PanelControls &panel, const core::SettingsStore &settings, QString appName,
                    QObject *parent = nullptr);

    // The File menu's commands.
    void saveProject1();
    void saveAsProject1();
    void openProject1();

    // The jobs behind the progress sheet.
    void saveProject3(const QString &path);
    void saveAsProject3(const QString &path);
    void openProject3(const QString &path);

    // Puts back a package that a save cut short had set aside (at start-up).
    void recoverInterruptedSaves();

    // The application folder: it keeps the note of a save under way.
    QString appFolder() const;

signals:
    // A save or an open has ended, well or not (after its sheet and alert).
    void commandFinished(bool succeeded);

private:
    // Runs the Save As panel, from `folder` with `name` proposed.
    void runSavePanel(const QString &folder, const QString &name);
    void confirmReplace(const QString &path);
    // Save onto another package than the one opened or last saved: asked.
    void confirmSaveOver(const QString &path);
    // Save As onto something that is no package, or onto a folder that
    // cannot be read (`readError`): said, and back to the panel.
    void refuseReplace(const QString &path, int readError = 0);
    // The text of `key`, filled with the place at `path` and the app's name.
    QString notPackageText(const char *key, const QString &path) const;
    // The text of `key`, filled with the place at `path` and the reason it
    // cannot be read.
    static QString unreadableText(const char *key, const QString &path, const QString &reason);
    // Saves to `path` and makes it the package in use; `withinKnown`: no
    // more open than the package opened or last saved.
    bool save(const QString &path, bool withinKnown);
    void tellFailure(const char *messageKey, const QString &path, const QString &reason);
    void setTitleLabel(const QString &packagePath);
    void enableSave();
    QWidget *window() const;

    ProjectDocument &m_document;
    ProgressSheet &m_progress;
    shell::MenuStatus &m_menuStatus;
    shell::Menus &m_menus;
    shell::mainWindowController &m_mainWindow;
    tableview::PlanetTableView &m_table;
    shell::PanelControls &m_panel;
    const core::SettingsStore &m_settings;
    QString m_appName;
};

} // namespace project
