#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

namespace background {
class BackgroundView10;
}
namespace scene {
class sceneView;
class screenView;
} // namespace scene
namespace tableview {
class PlanetTableView;
}
class QLineEdit;
class QWidget;

namespace planets {
class PlanetEditor;
class PlanetScene;
class PlanetTable;
} // namespace planets

namespace project {
class ExportCommand;
class PictureExport;
class ProgressSheet;
class ProjectCommands;
class ProjectDocument;
} // namespace project

namespace shell {
class EditCommands;
class Menus;
class MenuKeys;
class PanelControls;
class MenuStatus;
class IntroductionWindow;
class PreferencesSheet;
class SceneMenu;
class HelpCommands;
class PictureCommands;
class PreferencesView;
class mainWindow;
class mainWindowController;
} // namespace shell

namespace core {
class SettingsStore;
class SettingsNotice;
class WindowFrameStore;
} // namespace core

namespace app {

// The application object. It owns the components of every area, wires each
// with narrow references when it makes them, and runs the launch in its
// fixed order. Each component keeps its own state; what lives here is the
// state the launch itself sets and the glue between components.
//
// Life of a run (main does exactly this):
//   AppDelegate d;            // loadInterface(): the components are made
//   d.start(paths);           // awakeFromNib(), applicationWillFinishLaunching(),
//                             // then the hand-over of `paths` is queued
//   app.exec();               // the hand-over arrives; closing the main window quits
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Runs awakeFromNib and the launch call, and queues the hand-over of
    // the files given on the command line for when the event loop runs.
    void start(const QStringList &paths);

    // --- start-up ---------------------------------------------------------
    void awakeFromNib();
    void applicationWillFinishLaunching();
    void screenOptions(bool on);
    void applicationDidFinishLaunching() {}
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // Ends the event loop (once the present event is done); the program then
    // returns from main with status 0.
    virtual void terminate();
    // Files handed over by the file manager: the first is opened as a
    // project package, the rest are ignored.
    void applicationOpenFiles(const QStringList &paths);
    bool applicationOpenFile(const QString &path) { return processFile(path); }
    bool processFile(const QString &) { return true; }
    QString readAppname() const { return appName; }
    void createAppFolder();
    void createAppFolderPath(const QString &path);
    void addToolTips() {}

    // The project reader's entry: opens the package at `path` behind the
    // progress sheet.
    virtual void openProject2(const QString &path);

    // --- interface texts and the menu status snapshot -----------------------
    void makeNSMenu();
    void makeNSControls();
    // False, starting nothing, while another command holds the snapshot.
    bool saveMenuStatus();
    void loadMenuStatus();
    const QStringList &menuArray() const;

    // --- outlets ------------------------------------------------------------
    QWidget *window() const;
    core::SettingsStore &settings() const { return *m_settings; }
    core::WindowFrameStore &frames() const { return *m_frames; }
    shell::PreferencesView *accessoryView1p() const { return m_accessoryView1p.get(); }
    QWidget *gradationWindow() const { return m_gradationWindow.get(); }
    QWidget *searchWindow() const { return m_searchWindow.get(); }
    shell::Menus &menus() const { return *m_menus; }
    // The planet editor: planetArray, the creation sheet, the two popovers.
    planets::PlanetEditor &planetEditor() const { return *m_planetEditor; }
    scene::sceneView *sceneview() const { return m_sceneview; }
    scene::screenView *screenview() const { return m_screenview; }
    background::BackgroundView10 *backview10() const { return m_backview10; }
    shell::mainWindow *mainWindowView() const { return m_mainWindow.get(); }
    shell::mainWindowController &mainController() const { return *m_mainController; }
    tableview::PlanetTableView *tableView1() const { return m_tableView1; }
    // projectpath and the gather / apply seam of Save and Open.
    project::ProjectDocument &document() const { return *m_document; }
    // Save, Save As and Open.
    project::ProjectCommands &projectCommands() const { return *m_projectCommands; }

    // Enables Export and the export button exactly while a planet is shown.
    void validateExport();
    // The picture export, and the sheet behind which long commands run.
    project::ExportCommand &exportCommand() const;
    project::ProgressSheet &progressSheet() const { return *m_progressSheet; }
    shell::IntroductionWindow *introductionWindow() const { return m_introductionWindow.get(); }
    // The Scene menu, the Help pages, the open-picture panel and printing.
    shell::SceneMenu &sceneMenu() const { return *m_sceneMenu; }
    shell::HelpCommands &helpCommands() const { return *m_helpCommands; }
    shell::PictureCommands &pictureCommands() const { return *m_pictureCommands; }

    // --- window events of the main window ------------------------------------
    // Virtual so that tests can watch when they run.
    virtual void windowDidBecomeKey() {}
    virtual void windowDidMove() {}
    virtual void windowWillResize();
    virtual void windowDidEndLiveResize();
    virtual void windowDidReize();
    virtual void windowWillClose();
    virtual void windowWillEnterFullscreen();
    virtual void windowDidEnterFullscreen();
    virtual void windowDidExitFullscreen();

    // --- delegate calls of the eleven text fields ---------------------------
    void controlTextDidChange(QLineEdit *field);
    // Return in a document size field; answers whether it was handled.
    bool controlTextViewDoCommandBySelector(QLineEdit *field, const QString &command);

    // --- state the launch sets ----------------------------------------------
    QString appName;
    bool canEnterFull = false;
    bool introductionWindowOpen = false;

public slots:
    // Menu actions; each hands over to the component whose command it is.
    void preferencesApp();
    void newDocument();
    void openDocument();
    void saveDocument();
    void saveDocumentAs();
    void printDocument();
    void exportFile();
    void creatingPlanet();
    void deletingPlanet();
    void hideaxesScene();
    void colortransparentPlanet();
    void colorwhitePlanet();
    void colorblackPlanet();
    void colordnbPlanet();
    void colorddnbPlanet();
    void colordddnbPlanet();
    void userguideHelp();
    void supportHelp();
    void quitApp();
    void closeWindow();
    void minimizeWindow();
    void toggleFullScreen();
    void dontshow7Clicked();
    // A picture dropped on the tour's drop view; nothing is done with it yet.
    void openImage2(const QString &path);

private:
    // What the interface file makes: every component, with its outlets
    // connected. Runs once, from the constructor.
    void loadInterface();
    void connectMenuActions();
    void observeWindows();
    void buildTitleBar();
    void becomeDelegates();
    QList<QLineEdit *> delegatedTextFields() const;

    std::unique_ptr<shell::Menus> m_menus;
    std::unique_ptr<shell::MenuStatus> m_menuStatus;
    // The bar's keys in every window, and the Edit menu's text commands.
    std::unique_ptr<shell::MenuKeys> m_menuKeys;
    std::unique_ptr<shell::EditCommands> m_editCommands;
    std::unique_ptr<shell::IntroductionWindow> m_introductionWindow;

    // The main window and its part of the application object: the drawn
    // title bar, the window handlers, the size fields.
    std::unique_ptr<shell::mainWindow> m_mainWindow;
    std::unique_ptr<shell::mainWindowController> m_mainController;

    // The preference sheet's content, the settings store that fills it, and
    // the frame store with the two windows whose frames it keeps.
    std::unique_ptr<shell::PreferencesView> m_accessoryView1p;
    std::unique_ptr<shell::PreferencesSheet> m_preferences; // after the view: it hands the view back first
    std::unique_ptr<core::SettingsStore> m_settings;
    std::unique_ptr<core::SettingsNotice> m_settingsNotice;
    std::unique_ptr<QWidget> m_gradationWindow;
    std::unique_ptr<QWidget> m_searchWindow;
    std::unique_ptr<core::WindowFrameStore> m_frames;

    // Layers of the document area, children of the main window.
    background::BackgroundView10 *m_backview10 = nullptr;
    scene::screenView *m_screenview = nullptr;
    scene::sceneView *m_sceneview = nullptr;
    tableview::PlanetTableView *m_tableView1 = nullptr; // a child of the main window
    std::unique_ptr<shell::PanelControls> m_panelControls;
    std::unique_ptr<planets::PlanetTable> m_planetTable;
    std::unique_ptr<project::ProgressSheet> m_progressSheet;
    std::unique_ptr<project::PictureExport> m_export;
    std::unique_ptr<planets::PlanetScene> m_planetScene;
    std::unique_ptr<planets::PlanetEditor> m_planetEditor;
    std::unique_ptr<project::ProjectDocument> m_document;
    std::unique_ptr<project::ProjectCommands> m_projectCommands;
    std::unique_ptr<shell::SceneMenu> m_sceneMenu;
    std::unique_ptr<shell::HelpCommands> m_helpCommands;
    std::unique_ptr<shell::PictureCommands> m_pictureCommands;

    bool m_launched = false;
    bool m_closing = false;
};

} // namespace app
