#include "app/AppDelegate.h"

#include "Background/GradientBackgroundView.h"
#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsNotice.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/WindowFrameStore.h"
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
#include "shell/EditCommands.h"
#include "shell/HelpCommands.h"
#include "shell/IntroductionWindow.h"
#include "shell/MenuKeys.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace app {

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
    m_menus = std::make_unique<shell::Menus>(name);
    m_menuStatus = std::make_unique<shell::MenuStatus>(*m_menus);

    // The preference sheet's controls, filled by the settings store.
    m_accessoryView1p = std::make_unique<shell::PreferencesView>();
    m_settings = std::make_unique<core::SettingsStore>(name, m_accessoryView1p->settingsControls());
    // The main window: mainView with the drawn title bar's place, the menu
    // bar under it, the document area, the table's place and the panel.
    m_mainWindow = std::make_unique<shell::mainWindow>();
    m_mainWindow->setWindowTitle(name);
    m_mainWindow->setMenuBar(m_menus->releaseMenuBar());
    m_menuKeys = std::make_unique<shell::MenuKeys>(*m_menus, m_mainWindow.get());
    m_editCommands = std::make_unique<shell::EditCommands>(*m_menus);
    m_settingsNotice = std::make_unique<core::SettingsNotice>(*m_settings, m_mainWindow.get());
    m_mainController = std::make_unique<shell::mainWindowController>(*m_mainWindow);
    // The document area's layers, bottom to top: the gradient background,
    // the backdrop, the scene (drawn over a transparent background).
    m_backview10 = new background::BackgroundView10;
    m_backview10->setObjectName(QStringLiteral("backview10"));
    m_mainWindow->topView1->addLayer(m_backview10);
    m_screenview = new scene::screenView;
    m_screenview->setObjectName(QStringLiteral("screenview"));
    m_mainWindow->topView1->addLayer(m_screenview);
    m_sceneview = new scene::sceneView;
    m_sceneview->setObjectName(QStringLiteral("sceneview"));
    m_mainWindow->topView1->addLayer(m_sceneview);
    m_planetScene = std::make_unique<planets::SceneViewScene>(*m_sceneview);
    // The views painted for the document area's size rebuild when it
    // changes, the gradient first.
    connect(m_mainController.get(), &shell::mainWindowController::documentAreaChanged, m_backview10,
            &background::BackgroundView10::refreshMe);
    connect(m_mainController.get(), &shell::mainWindowController::documentAreaChanged, m_screenview,
            &scene::screenView::refreshMe);
    // The planet editor, the creation sheet (nameField3, titlebox3) and the
    // light and camera popovers (xField4 ... zField5).
    {
        planets::PlanetEditorLinks links;
        links.window = m_mainWindow.get();
        links.scene = m_planetScene.get();
        // The table is made right after the editor, whose list it shows.
        links.reloadTable = [this] {
            if (m_tableView1)
                m_tableView1->reloadData();
        };
        links.selectedRow = [this] { return m_tableView1 ? m_tableView1->selectedRow() : -1; };
        links.saveMenuStatus = [this] { return saveMenuStatus(); };
        links.loadMenuStatus = [this] { loadMenuStatus(); };
        // The store reads the live options from the preference sheet's boxes.
        links.deleteWithoutConfirmation = [this] { return m_settings->deleteWithoutConfirmation(); };
        links.newSystemWithoutConfirmation = [this] { return m_settings->newSystemWithoutConfirmation(); };
        links.setTitleLabel = [this](const QString &title) { m_mainController->setTitle(title); };
        links.forgetPackage = [this] {
            if (m_document)
                m_document->setProjectpath(QString());
        };
        links.statusLabel1 = m_mainWindow->statusLabel1;
        links.appName = name;
        m_planetEditor = std::make_unique<planets::PlanetEditor>(std::move(links));
    }
    // The controls that follow the list and the table's selection, then the
    // planet table between the document area and the main panel with its
    // nine column handlers.
    m_panelControls = std::make_unique<shell::PanelControls>(
        m_planetEditor->planetArray(), shell::PanelControls::Controls::of(*m_menus, *m_mainWindow));
    m_planetEditor->setPanelControls(m_panelControls.get());
    m_planetTable = std::make_unique<planets::PlanetTable>(m_planetEditor->planetList(), m_planetScene.get(),
                                                           m_panelControls.get());
    m_tableView1 = &m_planetTable->view();
    m_planetTable->handlers().setStatusLabel(m_mainWindow->statusLabel1,
                                             [editor = m_planetEditor.get()] { editor->hideStatus1(); });
    m_mainWindow->setPlanetTable(m_tableView1);
    m_planetTable->followScene(*m_sceneview);
    // The composition as a document: the package path and the seam between
    // a package and the values' owners.
    m_document = std::make_unique<project::ProjectDocument>(m_planetEditor->planetList(), *m_planetScene,
                                                            m_planetEditor->popovers(), *m_screenview,
                                                            *m_mainController, *m_menus, *m_tableView1);
    // Save, Save As and Open behind the progress sheet, which the export
    // shares.
    m_progressSheet = std::make_unique<project::ProgressSheet>(m_mainWindow.get(), name);
    m_projectCommands = std::make_unique<project::ProjectCommands>(*m_document, *m_progressSheet, *m_menuStatus,
                                                                   *m_menus, *m_mainController, *m_tableView1,
                                                                   *m_panelControls, *m_settings, name);
    // A job that threw leaves no snapshot waiting.
    m_progressSheet->setFailureHandler([this](project::ProgressSheet::Entry, const QString &) { loadMenuStatus(); });

    // The picture export, over the backdrop the backdrop view keeps.
    const auto backdrop = [this] { return int(m_screenview->currentColor()); };
    m_export = std::make_unique<project::PictureExport>(m_mainWindow.get(), *m_settings, m_sceneview, backdrop,
                                                        *m_menuStatus, *m_progressSheet);

    // Two further windows whose frames the frame store keeps; nothing shows them.
    m_gradationWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_gradationWindow->setObjectName(QStringLiteral("gradationWindow"));
    m_searchWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_searchWindow->setObjectName(QStringLiteral("searchWindow"));
    m_frames =
        std::make_unique<core::WindowFrameStore>(*m_settings, window(), m_gradationWindow.get(), m_searchWindow.get());
    connect(m_mainController.get(), &shell::mainWindowController::frameSettled, this,
            [this] { m_frames->saveWindowFrame(); });

    // The main panel's buttons.
    m_planetEditor->connectPanelButtons(*m_mainWindow);
    connect(m_mainWindow->exportButton1, &QPushButton::clicked, &m_export->command(),
            &project::ExportCommand::exportClicked);

    m_preferences = std::make_unique<shell::PreferencesSheet>(
        *m_accessoryView1p, *m_settings,
        shell::PreferencesSheet::MenuSnapshot{[this] { return saveMenuStatus(); }, [this] { loadMenuStatus(); }},
        window());

    // The Scene menu draws through the backdrop view, which keeps the index.
    m_sceneMenu = std::make_unique<shell::SceneMenu>(
        *m_menus, shell::SceneMenu::Backdrop{[this](int index) { m_screenview->setColor(index); },
                                             [this](bool show) { m_screenview->hideAxes(show); }, backdrop});
    m_helpCommands = std::make_unique<shell::HelpCommands>(
        shell::HelpCommands::Links{window(), [this] { return saveMenuStatus(); }, [this] { loadMenuStatus(); }, {}});
    {
        shell::PictureCommands::Links links;
        links.window = window();
        links.appName = name;
        links.saveMenuStatus = [this] { return saveMenuStatus(); };
        links.loadMenuStatus = [this] { loadMenuStatus(); };
        links.openFolder = [this] { return m_settings->openFolder(); };
        // The print shows what the export writes over the backdrop colour.
        links.composition = [this, backdrop] { return project::ExportJob::composition(m_sceneview, true, backdrop()); };
        m_pictureCommands = std::make_unique<shell::PictureCommands>(std::move(links));
    }

    m_introductionWindow = std::make_unique<shell::IntroductionWindow>();
    // The tour shown at launch closes before the main window's frame is saved.
    connect(m_mainController.get(), &shell::mainWindowController::closing, this, [this] {
        if (introductionWindowOpen) {
            m_introductionWindow->close();
            introductionWindowOpen = false;
        }
    });
    QObject::connect(m_introductionWindow->noshowButton7, &QCheckBox::clicked, this, &AppDelegate::dontshow7Clicked);
    QObject::connect(m_introductionWindow->dropView, &shell::DropView::openImage2, this, &AppDelegate::openImage2);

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
    m_mainWindow->setContentBorderThickness(22, Qt::BottomEdge);
}

void AppDelegate::applicationWillFinishLaunching()
{
    // 1. The in-memory lists start empty.
    m_settings->windowArray.clear();
    m_settings->preferenceArray.clear();
    m_settings->checkboxArray.clear();
    *m_menuStatus = shell::MenuStatus(*m_menus);
    m_planetEditor->planetList().clear();
    // The table counts its rows at launch too: export starts disabled.
    m_tableView1->reloadData();

    // 2. Full screen is offered.
    canEnterFull = true;

    // 3. Application name, folder, settings files and tables, the main
    //    window placed and shown, the tour shown.
    screenOptions(true);
    // A save cut short in an earlier run gets its package back first.
    m_projectCommands->recoverInterruptedSaves();

    // 4. Interface texts; some are formats of appName, set by step 3.
    makeNSMenu();
    makeNSControls();

    // 5. The main window in the Window menu under the program's name.
    if (QWidget *w = window())
        m_menus->addWindowsItem(w, appName);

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
    m_introductionWindow->setLaunchStyle();
    m_mainWindow->setLaunchStyle();
    // 12. The creation sheet's title box in blue.
    m_planetEditor->setLaunchStyle();
    // 13. The document size fields: the document area's size minus 2.
    m_mainController->updateSizeFields();
    // 14. Both views rebuild for the window's present size.
    m_backview10->refreshMe();
    m_screenview->refreshMe();

    // 15.-17. The backdrop view starts at index 0, the checkerboard: it is
    //     the one keeper of currentBackground. The tour's page 1: an orange
    //     badge and the first text, a format of the program's name.
    m_introductionWindow->showFirstPage(appName);

    // 18. The check mark on the transparent backdrop (the axes stay shown).
    m_menus->sceneColorTransparent->setChecked(true);

    // 19. The light colour lives in the light popover's colour well.
    m_planetEditor->popovers().setLightColor(image::RGBColor::white());

    // 20. Tool tips (there are none to add).
    addToolTips();

    // 21. The preference sheet opens on its first tab.
    m_accessoryView1p->tabView1p()->setCurrentIndex(0);

    m_launched = true;
}

void AppDelegate::screenOptions(bool)
{
    // 1. The program's name comes from the bundle, never from argv[0].
    appName = bundle::infoValue(QStringLiteral("CFBundleExecutable"));
    // 2. The application folder, when missing.
    createAppFolder();
    // 3. Each missing settings file, with its default rows.
    m_settings->openCreateDB0();
    m_settings->openCreateDB1();
    m_settings->openCreateDB2();
    // 4. General first: its boxes decide the placement and the tour.
    m_settings->populateDB2();
    m_settings->populateDB1();
    m_frames->populateDB0(); // places the main window: stored frame or centred
    m_settings->setMain();
    // 5. Shown only now, after step 4 placed it.
    if (QWidget *w = window())
        w->setVisible(true);
    m_settingsNotice->windowShown();
    // 6. The tour, unless hideIntroductionAtLaunch is on.
    const bool hideIntroduction = m_settings->hideIntroductionAtLaunch();
    if (!hideIntroduction) {
        m_introductionWindow->setWindowTitle(appName);
        // Over the middle of the main window, where the eye already is.
        if (QWidget *w = window())
            m_introductionWindow->move(w->frameGeometry().center() - m_introductionWindow->rect().center());
        m_introductionWindow->setVisible(true);
        introductionWindowOpen = true;
    }
}

void AppDelegate::createAppFolder()
{
    createAppFolderPath(core::filePathA(appName));
}

void AppDelegate::createAppFolderPath(const QString &path)
{
    if (!path.isEmpty() && !core::fileExists(path))
        core::createFolder(path);
}

void AppDelegate::applicationOpenFiles(const QStringList &paths)
{
    // No menu status snapshot is taken for this opening.
    if (!paths.isEmpty())
        openProject2(paths.first());
}

void AppDelegate::openProject2(const QString &path)
{
    m_progressSheet->openProject2(path);
}

void AppDelegate::makeNSMenu()
{
    m_menus->makeNSMenu(appName);
}

void AppDelegate::makeNSControls()
{
    m_export->command().setControlTexts();
    m_introductionWindow->noshowButton7->setText(bundle::localizedString(QStringLiteral("controlIntroductionDont")));
    m_accessoryView1p->setControlTexts();
}

bool AppDelegate::saveMenuStatus()
{
    return m_menuStatus->saveMenuStatus();
}

void AppDelegate::loadMenuStatus()
{
    m_menuStatus->loadMenuStatus();
}

const QStringList &AppDelegate::menuArray() const
{
    return m_menuStatus->menuArray();
}

void AppDelegate::validateExport()
{
    m_panelControls->validateExport();
}

project::ExportCommand &AppDelegate::exportCommand() const
{
    return m_export->command();
}

QWidget *AppDelegate::window() const
{
    return m_mainWindow.get();
}

void AppDelegate::observeWindows()
{
    // Through the window-event adapter, which reports each event once.
    ui::WindowEvents *w = m_mainWindow->events();
    connect(w, &ui::WindowEvents::didMove, this, [this] { windowDidMove(); });
    connect(w, &ui::WindowEvents::willStartLiveResize, this, [this] { windowWillResize(); });
    connect(w, &ui::WindowEvents::didEndLiveResize, this, [this] { windowDidEndLiveResize(); });
    connect(w, &ui::WindowEvents::didResize, this, [this] { windowDidReize(); });
    connect(w, &ui::WindowEvents::willClose, this, [this] { windowWillClose(); });
    connect(w, &ui::WindowEvents::willEnterFullScreen, this, [this] { windowWillEnterFullscreen(); });
    connect(w, &ui::WindowEvents::didEnterFullScreen, this, [this] { windowDidEnterFullscreen(); });
    connect(w, &ui::WindowEvents::didExitFullScreen, this, [this] { windowDidExitFullscreen(); });
    // The frame store's two further windows report to the store itself.
    m_frames->observeWindows();
    // The become-key observation of awakeFromNib rides on the same adapter.
    connect(w, &ui::WindowEvents::didBecomeKey, this, [this] { windowDidBecomeKey(); });
}

void AppDelegate::buildTitleBar()
{
    // 7. Built once, for the window's frame as placed; 8. the full-screen
    // button hidden unless offered; 9. the main view's picture.
    m_mainController->canEnterFull = canEnterFull;
    m_mainController->buildTitleBar(appName);
    if (!canEnterFull)
        m_mainController->fullButton0->hide();
    m_mainWindow->mainview->refreshMain();
}

QList<QLineEdit *> AppDelegate::delegatedTextFields() const
{
    // In this order: nameField3, widthField1, heightField1,
    // xField4, yField4, zField4, xfovField5, yfovField5, xField5, yField5, zField5.
    QList<QLineEdit *> fields = m_planetEditor->delegatedTextFields();
    fields.insert(qMin(qsizetype(1), fields.size()), m_mainWindow->heightField1);
    fields.insert(qMin(qsizetype(1), fields.size()), m_mainWindow->widthField1);
    return fields;
}

void AppDelegate::becomeDelegates()
{
    // The main window's delegate: every sheet hangs 25 points lower.
    m_mainController->becomeWindowDelegate();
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
    m_planetEditor->controlTextDidChange(field);
}

bool AppDelegate::controlTextViewDoCommandBySelector(QLineEdit *field, const QString &command)
{
    // Return in a document size field applies the size; nothing else is handled.
    return m_mainController->controlTextViewDoCommandBySelector(field, command);
}

// --- window events --------------------------------------------------------

// The main window's handlers are its controller's; the frame store, the
// background and the backdrop come in through its hooks.
void AppDelegate::windowWillResize()
{
    m_mainController->windowWillResize();
}

void AppDelegate::windowDidEndLiveResize()
{
    m_mainController->windowDidEndLiveResize();
}

void AppDelegate::windowDidReize()
{
    m_mainController->windowDidReize();
}

void AppDelegate::windowWillClose()
{
    if (m_closing)
        return;
    m_closing = true;
    // The tour closes first, then the frame is saved.
    m_mainController->windowWillClose();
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
    m_mainController->windowWillEnterFullscreen();
}

void AppDelegate::windowDidEnterFullscreen()
{
    m_mainController->windowDidEnterFullscreen();
}

void AppDelegate::windowDidExitFullscreen()
{
    m_mainController->windowDidExitFullscreen();
}

// --- menu actions -----------------------------------------------------------

void AppDelegate::connectMenuActions()
{
    const shell::Menus &m = *m_menus;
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
    shell::mainWindow *w = m_mainWindow.get();
    shell::PictureCommands *pictures = m_pictureCommands.get();
    connect(m.appAbout, &QAction::triggered, w,
            [this, w] { shell::AboutBox::present(appName, m_menus->appAbout->text(), w); });
    connect(m.appHideapp, &QAction::triggered, w, &shell::mainWindow::miniaturize);
    connect(m.filePrintsetup, &QAction::triggered, w, [pictures] { pictures->pageSetup(); });
    connect(m.windowZoom, &QAction::triggered, w, &shell::mainWindow::zoom);
    connect(m.windowBringfront, &QAction::triggered, w, &shell::mainWindow::bringAllToFront);
}

void AppDelegate::preferencesApp()
{
    m_preferences->openPreferences();
}
void AppDelegate::newDocument()
{
    m_planetEditor->createNewSystem1();
}
void AppDelegate::openDocument()
{
    m_projectCommands->openProject1();
}
void AppDelegate::saveDocument()
{
    m_projectCommands->saveProject1();
}
void AppDelegate::saveDocumentAs()
{
    m_projectCommands->saveAsProject1();
}
void AppDelegate::printDocument()
{
    m_pictureCommands->printPlain();
}
void AppDelegate::exportFile()
{
    m_export->command().FileExport1();
}
void AppDelegate::creatingPlanet()
{
    m_planetEditor->openPlanetCreation();
}
void AppDelegate::deletingPlanet()
{
    m_planetEditor->deletPlanet1();
}
void AppDelegate::hideaxesScene()
{
    m_sceneMenu->hideaxesScene();
}
void AppDelegate::colortransparentPlanet()
{
    m_sceneMenu->colortransparentPlanet();
}
void AppDelegate::colorwhitePlanet()
{
    m_sceneMenu->colorwhitePlanet();
}
void AppDelegate::colorblackPlanet()
{
    m_sceneMenu->colorblackPlanet();
}
void AppDelegate::colordnbPlanet()
{
    m_sceneMenu->colordnbPlanet();
}
void AppDelegate::colorddnbPlanet()
{
    m_sceneMenu->colorddnbPlanet();
}
void AppDelegate::colordddnbPlanet()
{
    m_sceneMenu->colordddnbPlanet();
}
void AppDelegate::userguideHelp()
{
    m_helpCommands->userguideHelp();
}
void AppDelegate::supportHelp()
{
    m_helpCommands->supportHelp();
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
    if (QWidget *w = m_menuKeys->keyWindow(); w && w != window())
        w->close();
    else
        quitApp();
}

void AppDelegate::minimizeWindow()
{
    m_mainWindow->miniaturize();
}

void AppDelegate::toggleFullScreen()
{
    // The adapter surrounds the change with its will / did notifications.
    m_mainWindow->toggleFullScreen();
}

void AppDelegate::dontshow7Clicked()
{
    // hideIntroductionAtLaunch follows the box at once and is stored.
    const bool on = m_introductionWindow->noshowButton7->isChecked();
    m_settings->setOption(core::GeneralOption::HideIntroductionAtLaunch, on);
}

void AppDelegate::openImage2(const QString &path)
{
    m_pictureCommands->openImage2(path);
}

} // namespace app
