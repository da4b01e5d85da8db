#include "core/AppDelegate.h"

#include "Background/GradientBackgroundView.h"
#include "core/SettingsNotice.h"
#include "core/SettingsStore.h"
#include "core/SharedHelpers.h"
#include "core/WindowFrameStore.h"
#include "planets/PlanetEditor.h"
#include "planets/PlanetTable.h"
#include "planets/SceneViewScene.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/WindowEvents.h"
#include "project/ExportCommand.h"
#include "project/ExportJob.h"
#include "project/PictureExport.h"
#include "project/ProgressSheet.h"
#include "project/ProjectCommands.h"
#include "project/ProjectDocument.h"
#include "scene/sceneView.h"
#include "scene/screenView.h"
#include "shell/AboutBox.h"
#include "shell/DropView.h"
#include "shell/HelpCommands.h"
#include "shell/IntroductionWindow.h"
#include "shell/MenuStatus.h"
#include "shell/Menus.h"
#include "shell/PanelControls.h"
#include "shell/PictureCommands.h"
#include "shell/PreferencesSheet.h"
#include "shell/PreferencesView.h"
#include "shell/SceneMenu.h"
#include "shell/mainView.h"
#include "shell/mainWindow.h"
#include "shell/mainWindowController.h"
#include "tableView1/PlanetTableView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace core {

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    loadInterface();
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::loadInterface()
{
    // The menu bar's application menu carries the program's name from the
    // start; makeNSMenu sets every other text.
    const QString name = bundle::infoValue(QStringLiteral("CFBundleExecutable"));
    menus_ = std::make_unique<shell::Menus>(name);
    menuStatus_ = std::make_unique<shell::MenuStatus>(*menus_);

    // The preference sheet's controls, filled by the settings store.
    accessoryView1p_ = std::make_unique<PreferencesView>();
    settings_ = std::make_unique<SettingsStore>(name, accessoryView1p_->settingsControls());
    // The main window: mainView with the drawn title bar's place, the menu
    // bar under it, the document area, the table's place and the panel.
    mainWindow_ = std::make_unique<mainWindow>();
    mainWindow_->setWindowTitle(name);
    mainWindow_->setMenuBar(menus_->releaseMenuBar());
    settingsNotice_ = std::make_unique<SettingsNotice>(*settings_, mainWindow_.get());
    mainController_ = std::make_unique<mainWindowController>(*mainWindow_);
    // The document area's layers, bottom to top: the gradient background,
    // the backdrop, the scene (drawn over a transparent background).
    backview10_ = new BackgroundView10;
    backview10_->setObjectName(QStringLiteral("backview10"));
    mainWindow_->topView1->addLayer(backview10_);
    screenview_ = new screenView;
    screenview_->setObjectName(QStringLiteral("screenview"));
    mainWindow_->topView1->addLayer(screenview_);
    sceneview_ = new sceneView;
    sceneview_->setObjectName(QStringLiteral("sceneview"));
    mainWindow_->topView1->addLayer(sceneview_);
    planetScene_ = std::make_unique<planets::SceneViewScene>(*sceneview_);
    // The views painted for the document area's size rebuild when it
    // changes, the gradient first.
    connect(mainController_.get(), &mainWindowController::documentAreaChanged, backview10_,
            &BackgroundView10::refreshMe);
    connect(mainController_.get(), &mainWindowController::documentAreaChanged, screenview_, &screenView::refreshMe);
    // The planet editor, the creation sheet (nameField3, titlebox3) and the
    // light and camera popovers (xField4 ... zField5).
    {
        planets::PlanetEditorLinks links;
        links.window = mainWindow_.get();
        links.scene = planetScene_.get();
        // The table is made right after the editor, whose list it shows.
        links.reloadTable = [this] {
            if (tableView1_)
                tableView1_->reloadData();
        };
        links.selectedRow = [this] { return tableView1_ ? tableView1_->selectedRow() : -1; };
        links.saveMenuStatus = [this] { saveMenuStatus(); };
        links.loadMenuStatus = [this] { loadMenuStatus(); };
        // The store reads the live options from the preference sheet's boxes.
        links.deleteWithoutConfirmation = [this] { return settings_->deleteWithoutConfirmation(); };
        links.newSystemWithoutConfirmation = [this] { return settings_->newSystemWithoutConfirmation(); };
        links.setTitleLabel = [this](const QString &title) {
            if (QLabel *label = mainController_->titleLabel0)
                label->setText(title);
        };
        links.statusLabel1 = mainWindow_->statusLabel1;
        links.appName = name;
        planetEditor_ = std::make_unique<planets::PlanetEditor>(std::move(links));
    }
    // The controls that follow the list and the table's selection, then the
    // planet table between the document area and the main panel with its
    // nine column handlers.
    panelControls_ = std::make_unique<shell::PanelControls>(planetEditor_->planetArray(),
                                                            shell::PanelControls::Controls::of(*menus_, *mainWindow_));
    planetEditor_->setPanelControls(panelControls_.get());
    planetTable_ =
        std::make_unique<planets::PlanetTable>(planetEditor_->planetList(), planetScene_.get(), panelControls_.get());
    tableView1_ = &planetTable_->view();
    planetTable_->handlers().setStatusLabel(mainWindow_->statusLabel1,
                                            [editor = planetEditor_.get()] { editor->hideStatus1(); });
    mainWindow_->setPlanetTable(tableView1_);
    planetTable_->followScene(*sceneview_);
    // The composition as a document: the package path and the seam between
    // a package and the values' owners.
    document_ = std::make_unique<project::ProjectDocument>(planetEditor_->planetList(), *planetScene_,
                                                           planetEditor_->popovers(), *screenview_, *mainController_,
                                                           *menus_, *tableView1_);
    // Save, Save As and Open behind the progress sheet, which the export
    // shares.
    progressSheet_ = std::make_unique<project::ProgressSheet>(mainWindow_.get(), name);
    projectCommands_ = std::make_unique<project::ProjectCommands>(*document_, *progressSheet_, *menuStatus_, *menus_,
                                                                  *mainController_, *tableView1_, *settings_, name);
    // A job that threw leaves no snapshot waiting.
    progressSheet_->setFailureHandler([this](project::ProgressSheet::Entry, const QString &) { loadMenuStatus(); });

    // The picture export, over the backdrop the backdrop view keeps.
    const auto backdrop = [this] { return int(screenview_->currentColor()); };
    export_ = std::make_unique<project::PictureExport>(mainWindow_.get(), *settings_, sceneview_, backdrop,
                                                       *menuStatus_, *progressSheet_);

    // Two further windows whose frames the frame store keeps; nothing shows them.
    gradationWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    gradationWindow_->setObjectName(QStringLiteral("gradationWindow"));
    searchWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    searchWindow_->setObjectName(QStringLiteral("searchWindow"));
    frames_ = std::make_unique<WindowFrameStore>(*settings_, window(), gradationWindow_.get(), searchWindow_.get());
    connect(mainController_.get(), &mainWindowController::frameSettled, this, [this] { frames_->saveWindowFrame(); });

    // The main panel's buttons.
    planetEditor_->connectPanelButtons(*mainWindow_);
    connect(mainWindow_->exportButton1, &QPushButton::clicked, &export_->command(),
            &project::ExportCommand::exportClicked);

    preferences_ = std::make_unique<shell::PreferencesSheet>(
        *accessoryView1p_, *settings_,
        shell::PreferencesSheet::MenuSnapshot{[this] { saveMenuStatus(); }, [this] { loadMenuStatus(); }}, window());

    // The Scene menu draws through the backdrop view, which keeps the index.
    sceneMenu_ = std::make_unique<shell::SceneMenu>(
        *menus_, shell::SceneMenu::Backdrop{[this](int index) { screenview_->setColor(index); },
                                            [this](bool show) { screenview_->hideAxes(show); }, backdrop});
    helpCommands_ = std::make_unique<shell::HelpCommands>(
        shell::HelpCommands::Links{window(), [this] { saveMenuStatus(); }, [this] { loadMenuStatus(); }, {}});
    {
        shell::PictureCommands::Links links;
        links.window = window();
        links.appName = name;
        links.saveMenuStatus = [this] { saveMenuStatus(); };
        links.loadMenuStatus = [this] { loadMenuStatus(); };
        links.openFolder = [this] { return settings_->openFolder(); };
        // The print shows what the export writes over the backdrop colour.
        links.composition = [this, backdrop] { return project::ExportJob::composition(sceneview_, true, backdrop()); };
        pictureCommands_ = std::make_unique<shell::PictureCommands>(std::move(links));
    }

    introductionWindow_ = std::make_unique<shell::IntroductionWindow>();
    // The tour shown at launch closes before the main window's frame is saved.
    connect(mainController_.get(), &mainWindowController::closing, this, [this] {
        if (introductionWindowOpen) {
            introductionWindow_->close();
            introductionWindowOpen = false;
        }
    });
    QObject::connect(introductionWindow_->noshowButton7, &QCheckBox::clicked, this, &AppDelegate::dontshow7Clicked);
    QObject::connect(introductionWindow_->dropView, &shell::DropView::openImage2, this, &AppDelegate::openImage2);

    connectMenuActions();
}

void AppDelegate::start(const QStringList &paths)
{
    awakeFromNib();
    applicationWillFinishLaunching();
    applicationDidFinishLaunching();
    // The hand-over arrives once the launch call has ended and the event
    // loop runs: the settings are read and the main window is showing.
    if (paths.isEmpty())
        return;
    QStringList absolute;
    for (const QString &path : paths)
        absolute << QDir::current().absoluteFilePath(path);
    QTimer::singleShot(0, this, [this, absolute] { applicationOpenFiles(absolute); });
}

void AppDelegate::awakeFromNib()
{
    // 1. windowDidBecomeKey: is observed with the other window events; the
    //    window-event adapter delivers each event once.
    // 2. The main window's bottom border, 22 points.
    mainWindow_->setContentBorderThickness(22, Qt::BottomEdge);
}

void AppDelegate::applicationWillFinishLaunching()
{
    // 1. The in-memory lists start empty.
    settings_->windowArray.clear();
    settings_->preferenceArray.clear();
    settings_->checkboxArray.clear();
    *menuStatus_ = shell::MenuStatus(*menus_);
    planetEditor_->planetList().clear();
    // The table counts its rows at launch too: export starts disabled.
    tableView1_->reloadData();

    // 2. Full screen is offered.
    canEnterFull = true;

    // 3. Application name, folder, settings files and tables, the main
    //    window placed and shown, the tour shown.
    screenOptions(true);
    // A save cut short in an earlier run gets its package back first.
    projectCommands_->recoverInterruptedSaves();

    // 4. Interface texts; some are formats of appName, set by step 3.
    makeNSMenu();
    makeNSControls();

    // 5. The main window in the Window menu under the program's name.
    if (QWidget *w = window())
        menus_->addWindowsItem(w, appName);

    // 6. Window events, only now that the window is placed: the placement
    //    runs none of their handlers.
    observeWindows();

    // 7.-9. The drawn title bar, once; the full-screen button hidden when
    //    full screen is not offered; the main view's picture.
    buildTitleBar();

    // 10. Delegate of the main window and of the eleven text fields.
    becomeDelegates();

    // 11. Three button titles in white in the system font at its regular
    //     size: the tour's do-not-show box, the delete and All buttons.
    introductionWindow_->setLaunchStyle();
    mainWindow_->setLaunchStyle();
    // 12. The creation sheet's title box in blue.
    planetEditor_->setLaunchStyle();
    // 13. The document size fields: the document area's size minus 2.
    mainController_->updateSizeFields();
    // 14. Both views rebuild for the window's present size.
    backview10_->refreshMe();
    screenview_->refreshMe();

    // 15.-17. The backdrop view starts at index 0, the checkerboard: it is
    //     the one keeper of currentBackground. The tour's page 1: an orange
    //     badge and the first text, a format of the program's name.
    introductionWindow_->showFirstPage(appName);

    // 18. The check mark on the transparent backdrop (the axes stay shown).
    menus_->sceneColorTransparent->setChecked(true);

    // 19. The light colour lives in the light popover's colour well.
    planetEditor_->popovers().setLightColor(image::RGBColor::white());

    // 20. Tool tips (there are none to add).
    addToolTips();

    // 21. The preference sheet opens on its first tab.
    accessoryView1p_->tabView1p()->setCurrentIndex(0);

    launched_ = true;
}

void AppDelegate::screenOptions(bool)
{
    // 1. The program's name comes from the bundle, never from argv[0].
    appName = bundle::infoValue(QStringLiteral("CFBundleExecutable"));
    // 2. The application folder, when missing.
    createAppFolder();
    // 3. Each missing settings file, with its default rows.
    settings_->openCreateDB0();
    settings_->openCreateDB1();
    settings_->openCreateDB2();
    // 4. General first: its boxes decide the placement and the tour.
    settings_->populateDB2();
    settings_->populateDB1();
    frames_->populateDB0(); // places the main window: stored frame or centred
    settings_->setMain();
    // 5. Shown only now, after step 4 placed it.
    if (QWidget *w = window())
        w->setVisible(true);
    settingsNotice_->windowShown();
    // 6. The tour, unless hideIntroductionAtLaunch is on.
    const bool hideIntroduction = settings_->hideIntroductionAtLaunch();
    if (!hideIntroduction) {
        introductionWindow_->setWindowTitle(appName);
        // Over the middle of the main window, where the eye already is.
        if (QWidget *w = window())
            introductionWindow_->move(w->frameGeometry().center() - introductionWindow_->rect().center());
        introductionWindow_->setVisible(true);
        introductionWindowOpen = true;
    }
}

void AppDelegate::createAppFolder()
{
    createAppFolderPath(filePathA(appName));
}

void AppDelegate::createAppFolderPath(const QString &path)
{
    if (!path.isEmpty() && !fileExists(path))
        createFolder(path);
}

void AppDelegate::applicationOpenFiles(const QStringList &paths)
{
    // No menu status snapshot is taken for this opening.
    if (!paths.isEmpty())
        openProject2(paths.first());
}

void AppDelegate::openProject2(const QString &path)
{
    progressSheet_->openProject2(path);
}

void AppDelegate::makeNSMenu()
{
    menus_->makeNSMenu(appName);
}

void AppDelegate::makeNSControls()
{
    export_->command().setControlTexts();
    introductionWindow_->noshowButton7->setText(bundle::localizedString(QStringLiteral("controlIntroductionDont")));
    accessoryView1p_->setControlTexts();
}

void AppDelegate::saveMenuStatus()
{
    menuStatus_->saveMenuStatus();
}

void AppDelegate::loadMenuStatus()
{
    menuStatus_->loadMenuStatus();
}

const QStringList &AppDelegate::menuArray() const
{
    return menuStatus_->menuArray();
}

void AppDelegate::validateExport()
{
    panelControls_->validateExport();
}

project::ExportCommand &AppDelegate::exportCommand() const
{
    return export_->command();
}

QWidget *AppDelegate::window() const
{
    return mainWindow_.get();
}

void AppDelegate::observeWindows()
{
    // Through the window-event adapter, which reports each event once.
    ui::WindowEvents *w = mainWindow_->events();
    connect(w, &ui::WindowEvents::didMove, this, [this] { windowDidMove(); });
    connect(w, &ui::WindowEvents::willStartLiveResize, this, [this] { windowWillResize(); });
    connect(w, &ui::WindowEvents::didEndLiveResize, this, [this] { windowDidEndLiveResize(); });
    connect(w, &ui::WindowEvents::didResize, this, [this] { windowDidReize(); });
    connect(w, &ui::WindowEvents::willClose, this, [this] { windowWillClose(); });
    connect(w, &ui::WindowEvents::willEnterFullScreen, this, [this] { windowWillEnterFullscreen(); });
    connect(w, &ui::WindowEvents::didEnterFullScreen, this, [this] { windowDidEnterFullscreen(); });
    connect(w, &ui::WindowEvents::didExitFullScreen, this, [this] { windowDidExitFullscreen(); });
    // The frame store's two further windows report to the store itself.
    frames_->observeWindows();
    // The become-key observation of awakeFromNib rides on the same adapter.
    connect(w, &ui::WindowEvents::didBecomeKey, this, [this] { windowDidBecomeKey(); });
}

void AppDelegate::buildTitleBar()
{
    // 7. Built once, for the window's frame as placed; 8. the full-screen
    // button hidden unless offered; 9. the main view's picture.
    mainController_->canEnterFull = canEnterFull;
    mainController_->buildTitleBar(appName);
    if (!canEnterFull)
        mainController_->fullButton0->hide();
    mainWindow_->mainview->refreshMain();
}

QList<QLineEdit *> AppDelegate::delegatedTextFields() const
{
    // In this order: nameField3, widthField1, heightField1,
    // xField4, yField4, zField4, xfovField5, yfovField5, xField5, yField5, zField5.
    QList<QLineEdit *> fields = planetEditor_->delegatedTextFields();
    fields.insert(qMin(qsizetype(1), fields.size()), mainWindow_->heightField1);
    fields.insert(qMin(qsizetype(1), fields.size()), mainWindow_->widthField1);
    return fields;
}

void AppDelegate::becomeDelegates()
{
    // The main window's delegate: every sheet hangs 25 points lower.
    mainController_->becomeWindowDelegate();
    for (QLineEdit *field : delegatedTextFields()) {
        if (!field)
            continue;
        QObject::connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
        QObject::connect(field, &QLineEdit::returnPressed, this, [this, field] {
            controlTextViewDoCommandBySelector(field, QStringLiteral("insertNewline:"));
        });
    }
}

void AppDelegate::controlTextDidChange(QLineEdit *field)
{
    // The creation sheet's name field and the popover fields; the size
    // fields change nothing here.
    planetEditor_->controlTextDidChange(field);
}

bool AppDelegate::controlTextViewDoCommandBySelector(QLineEdit *field, const QString &command)
{
    // Return in a document size field applies the size; nothing else is handled.
    return mainController_->controlTextViewDoCommandBySelector(field, command);
}

// --- window events --------------------------------------------------------

// The main window's handlers are its controller's; the frame store, the
// background and the backdrop come in through its hooks.
void AppDelegate::windowWillResize()
{
    mainController_->windowWillResize();
}

void AppDelegate::windowDidEndLiveResize()
{
    mainController_->windowDidEndLiveResize();
}

void AppDelegate::windowDidReize()
{
    mainController_->windowDidReize();
}

void AppDelegate::windowWillClose()
{
    if (closing_)
        return;
    closing_ = true;
    // The tour closes first, then the frame is saved.
    mainController_->windowWillClose();
    // Closing the main window ends the program.
    if (applicationShouldTerminateAfterLastWindowClosed())
        terminate();
}

void AppDelegate::terminate()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void AppDelegate::windowWillEnterFullscreen()
{
    mainController_->windowWillEnterFullscreen();
}

void AppDelegate::windowDidEnterFullscreen()
{
    mainController_->windowDidEnterFullscreen();
}

void AppDelegate::windowDidExitFullscreen()
{
    mainController_->windowDidExitFullscreen();
}

// --- menu actions -----------------------------------------------------------

void AppDelegate::connectMenuActions()
{
    const shell::Menus &m = *menus_;
    const struct {
        QAction *item;
        void (AppDelegate::*action)();
    } table[] = {
        {m.appPreferences, &AppDelegate::preferencesApp},
        {m.appQuit, &AppDelegate::quitApp},
        {m.fileNew, &AppDelegate::newDocument},
        {m.fileOpen, &AppDelegate::openDocument},
        {m.fileClose, &AppDelegate::closeWindow},
        {m.fileSave, &AppDelegate::saveDocument},
        {m.fileSaveAs, &AppDelegate::saveDocumentAs},
        {m.fileExport, &AppDelegate::exportFile},
        {m.filePrint, &AppDelegate::printDocument},
        {m.planetCreate, &AppDelegate::creatingPlanet},
        {m.planetDelete, &AppDelegate::deletingPlanet},
        {m.sceneHideaxes, &AppDelegate::hideaxesScene},
        {m.sceneColorTransparent, &AppDelegate::colortransparentPlanet},
        {m.sceneColorWhite, &AppDelegate::colorwhitePlanet},
        {m.sceneColorBlack, &AppDelegate::colorblackPlanet},
        {m.sceneColorDNB, &AppDelegate::colordnbPlanet},
        {m.sceneColorDDNB, &AppDelegate::colorddnbPlanet},
        {m.sceneColorDDDNB, &AppDelegate::colordddnbPlanet},
        {m.windowMinimize, &AppDelegate::minimizeWindow},
        {m.windowFullscreen, &AppDelegate::toggleFullScreen},
        {m.helpUserguide, &AppDelegate::userguideHelp},
        {m.helpSupport, &AppDelegate::supportHelp},
    };
    for (const auto &row : table)
        QObject::connect(row.item, &QAction::triggered, this, row.action);
    // Items that are their component's alone.
    mainWindow *w = mainWindow_.get();
    shell::PictureCommands *pictures = pictureCommands_.get();
    connect(m.appAbout, &QAction::triggered, w,
            [this, w] { shell::AboutBox::present(appName, menus_->appAbout->text(), w); });
    connect(m.appHideapp, &QAction::triggered, w, &mainWindow::miniaturize);
    connect(m.filePrintsetup, &QAction::triggered, w, [pictures] { pictures->pageSetup(); });
    connect(m.windowZoom, &QAction::triggered, w, &mainWindow::zoom);
    connect(m.windowBringfront, &QAction::triggered, w, &mainWindow::bringAllToFront);
}

void AppDelegate::preferencesApp()
{
    preferences_->openPreferences();
}
void AppDelegate::newDocument()
{
    planetEditor_->createNewSystem1();
}
void AppDelegate::openDocument()
{
    projectCommands_->openProject1();
}
void AppDelegate::saveDocument()
{
    projectCommands_->saveProject1();
}
void AppDelegate::saveDocumentAs()
{
    projectCommands_->saveAsProject1();
}
void AppDelegate::printDocument()
{
    pictureCommands_->printPlain();
}
void AppDelegate::exportFile()
{
    export_->command().FileExport1();
}
void AppDelegate::creatingPlanet()
{
    planetEditor_->openPlanetCreation();
}
void AppDelegate::deletingPlanet()
{
    planetEditor_->deletPlanet1();
}
void AppDelegate::hideaxesScene()
{
    sceneMenu_->hideaxesScene();
}
void AppDelegate::colortransparentPlanet()
{
    sceneMenu_->colortransparentPlanet();
}
void AppDelegate::colorwhitePlanet()
{
    sceneMenu_->colorwhitePlanet();
}
void AppDelegate::colorblackPlanet()
{
    sceneMenu_->colorblackPlanet();
}
void AppDelegate::colordnbPlanet()
{
    sceneMenu_->colordnbPlanet();
}
void AppDelegate::colorddnbPlanet()
{
    sceneMenu_->colorddnbPlanet();
}
void AppDelegate::colordddnbPlanet()
{
    sceneMenu_->colordddnbPlanet();
}
void AppDelegate::userguideHelp()
{
    helpCommands_->userguideHelp();
}
void AppDelegate::supportHelp()
{
    helpCommands_->supportHelp();
}
void AppDelegate::quitApp()
{
    // Quitting closes the main window, which ends the program after its
    // close handler has saved the frame.
    if (QWidget *w = window())
        w->close();
    else
        QCoreApplication::quit();
}

void AppDelegate::closeWindow()
{
    if (QWidget *w = QApplication::activeWindow(); w && w != window())
        w->close();
    else
        quitApp();
}

void AppDelegate::minimizeWindow()
{
    mainWindow_->miniaturize();
}

void AppDelegate::toggleFullScreen()
{
    // The adapter surrounds the change with its will / did notifications.
    mainWindow_->toggleFullScreen();
}

void AppDelegate::dontshow7Clicked()
{
    // hideIntroductionAtLaunch follows the box at once and is stored.
    const bool on = introductionWindow_->noshowButton7->isChecked();
    settings_->setOption(core::GeneralOption::HideIntroductionAtLaunch, on);
}

void AppDelegate::openImage2(const QString &path)
{
    pictureCommands_->openImage2(path);
}

} // namespace core
