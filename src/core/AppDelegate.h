#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class PreferencesView;

namespace ui {
class WindowEvents;
}
class QAction;
class QLineEdit;
class QWidget;

class sceneView;
class screenView;
class BackgroundView10;
class mainWindow;
class mainWindowController;
class PlanetTableView;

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
class Menus;
class PanelControls;
class MenuStatus;
class IntroductionWindow;
class PreferencesSheet;
class SceneMenu;
class HelpCommands;
class PictureCommands;
} // namespace shell

namespace core {

class SettingsStore;
class SettingsNotice;
class WindowFrameStore;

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
    void saveMenuStatus();
    void loadMenuStatus();
    const QStringList &menuArray() const;

    // --- outlets ------------------------------------------------------------
    QWidget *window() const;
    SettingsStore &settings() const { return *settings_; }
    WindowFrameStore &frames() const { return *frames_; }
    PreferencesView *accessoryView1p() const { return accessoryView1p_.get(); }
    QWidget *gradationWindow() const { return gradationWindow_.get(); }
    QWidget *searchWindow() const { return searchWindow_.get(); }
    shell::Menus &menus() const { return *menus_; }
    // The planet editor: planetArray, the creation sheet, the two popovers.
    planets::PlanetEditor &planetEditor() const { return *planetEditor_; }
    sceneView *sceneview() const { return sceneview_; }
    screenView *screenview() const { return screenview_; }
    BackgroundView10 *backview10() const { return backview10_; }
    mainWindow *mainWindowView() const { return mainWindow_.get(); }
    mainWindowController &mainController() const { return *mainController_; }
    PlanetTableView *tableView1() const { return tableView1_; }
    // projectpath and the gather / apply seam of Save and Open.
    project::ProjectDocument &document() const { return *document_; }
    // Save, Save As and Open.
    project::ProjectCommands &projectCommands() const { return *projectCommands_; }

    // Enables Export and the export button exactly while a planet is shown.
    void validateExport();
    // The picture export, and the sheet behind which long commands run.
    project::ExportCommand &exportCommand() const;
    project::ProgressSheet &progressSheet() const { return *progressSheet_; }
    shell::IntroductionWindow *introductionWindow() const { return introductionWindow_.get(); }
    // The Scene menu, the Help pages, the open-picture panel and printing.
    shell::SceneMenu &sceneMenu() const { return *sceneMenu_; }
    shell::HelpCommands &helpCommands() const { return *helpCommands_; }
    shell::PictureCommands &pictureCommands() const { return *pictureCommands_; }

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

    std::unique_ptr<shell::Menus> menus_;
    std::unique_ptr<shell::MenuStatus> menuStatus_;
    std::unique_ptr<shell::IntroductionWindow> introductionWindow_;

    // The main window and its part of the application object: the drawn
    // title bar, the window handlers, the size fields.
    std::unique_ptr<mainWindow> mainWindow_;
    std::unique_ptr<mainWindowController> mainController_;

    // The preference sheet's content, the settings store that fills it, and
    // the frame store with the two windows whose frames it keeps.
    std::unique_ptr<PreferencesView> accessoryView1p_;
    std::unique_ptr<shell::PreferencesSheet> preferences_; // after the view: it hands the view back first
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<SettingsNotice> settingsNotice_;
    std::unique_ptr<QWidget> gradationWindow_;
    std::unique_ptr<QWidget> searchWindow_;
    std::unique_ptr<WindowFrameStore> frames_;

    // Layers of the document area, children of the main window.
    BackgroundView10 *backview10_ = nullptr;
    screenView *screenview_ = nullptr;
    sceneView *sceneview_ = nullptr;
    PlanetTableView *tableView1_ = nullptr; // a child of the main window
    std::unique_ptr<shell::PanelControls> panelControls_;
    std::unique_ptr<planets::PlanetTable> planetTable_;
    std::unique_ptr<project::ProgressSheet> progressSheet_;
    std::unique_ptr<project::PictureExport> export_;
    std::unique_ptr<planets::PlanetScene> planetScene_;
    std::unique_ptr<planets::PlanetEditor> planetEditor_;
    std::unique_ptr<project::ProjectDocument> document_;
    std::unique_ptr<project::ProjectCommands> projectCommands_;
    std::unique_ptr<shell::SceneMenu> sceneMenu_;
    std::unique_ptr<shell::HelpCommands> helpCommands_;
    std::unique_ptr<shell::PictureCommands> pictureCommands_;

    bool launched_ = false;
    bool closing_ = false;
};

} // namespace core
