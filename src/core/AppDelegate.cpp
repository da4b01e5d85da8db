#include "core/AppDelegate.h"

#include "core/SettingsStore.h"
#include "core/SharedHelpers.h"
#include "core/WindowFrameStore.h"
#include "planets/PlanetEditor.h"
#include "planets/SceneViewScene.h"
#include "scene/sceneView.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/WindowEvents.h"
#include "shell/IntroductionWindow.h"
#include "shell/MenuStatus.h"
#include "shell/Menus.h"
#include "shell/PreferencesView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

// Call sites marked "WIRE(<area>)" are where a component of another area is
// created or called once it exists; until then the step does nothing.

namespace core {


AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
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
    // WIRE(mainwin): the main window with mainView, topView1, the size
    //   fields and the window-event adapter; it takes the menu bar under its
    //   drawn title bar. Until then a plain stand-in window does.
    placeholderWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    placeholderWindow_->setObjectName(QStringLiteral("mainWindow"));
    placeholderWindow_->setAccessibleName(QStringLiteral("mainWindow"));
    placeholderWindow_->setWindowTitle(name);
    placeholderWindow_->resize(1000, 700);
    auto *column = new QVBoxLayout(placeholderWindow_.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setMenuBar(menus_->releaseMenuBar());
    // WIRE(grad): BackgroundView10 (backview10) inside the main window.
    // The scene view fills the stand-in window for now.
    // WIRE(mainwin): it goes into topView1, over screenView (WIRE(scene)).
    sceneview_ = new sceneView(placeholderWindow_.get());
    sceneview_->setObjectName(QStringLiteral("sceneview"));
    column->addWidget(sceneview_, 1);
    planetScene_ = std::make_unique<planets::SceneViewScene>(*sceneview_);
    // The planet editor, the creation sheet (nameField3, titlebox3) and the
    // light and camera popovers (xField4 ... zField5).
    {
        planets::PlanetEditorLinks links;
        links.window = placeholderWindow_.get();
        links.scene = planetScene_.get();
        // WIRE(table): links.reloadTable and links.selectedRow.
        links.saveMenuStatus = [this] { saveMenuStatus(); };
        links.loadMenuStatus = [this] { loadMenuStatus(); };
        // WIRE(export): links.validateExport.
        // The live value of an option is its box in the preference sheet.
        links.deleteWithoutConfirmation = [this] { return accessoryView1p_->generalCheckbox(3)->isChecked(); };
        links.newSystemWithoutConfirmation = [this] { return accessoryView1p_->generalCheckbox(5)->isChecked(); };
        // WIRE(mainwin): setTitleLabel (titleLabel0), deletePlanetButton1,
        //   allButton1, statusLabel1.
        links.appName = name;
        planetEditor_ = std::make_unique<planets::PlanetEditor>(std::move(links));
    }
    // WIRE(table): the planet table inside the main panel.
    // WIRE(plist): the project package reader and writer.

    // Two further windows whose frames the frame store keeps; nothing shows them.
    gradationWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    gradationWindow_->setObjectName(QStringLiteral("gradationWindow"));
    searchWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    searchWindow_->setObjectName(QStringLiteral("searchWindow"));
    frames_ = std::make_unique<WindowFrameStore>(*settings_, window(), gradationWindow_.get(), searchWindow_.get());

    introductionWindow_ = std::make_unique<shell::IntroductionWindow>();
    QObject::connect(introductionWindow_->noshowButton7, &QCheckBox::clicked, this,
                     &AppDelegate::dontshow7Clicked);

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
    // 2. WIRE(mainwin): the bottom content border of 22 points.
}

void AppDelegate::applicationWillFinishLaunching()
{
    // 1. The in-memory lists start empty.
    settings_->windowArray.clear();
    settings_->preferenceArray.clear();
    settings_->checkboxArray.clear();
    menuStatus_ = std::make_unique<shell::MenuStatus>(*menus_);
    planetEditor_->mutablePlanetArray().clear();

    // 2.
    canEnterFull = true;

    // 3. Application name, folder, settings files and tables, the main
    //    window placed and shown, the tour shown.
    screenOptions(true);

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
    //     size (deletePlanetButton1 names the small font's family, which is
    //     the same family here).
    {
        const QFont system = QApplication::font();
        const qreal regular = QFontInfo(system).pixelSize();
        shell::IntroductionWindow::setButtonText(Qt::white, system.family(), regular,
                                                 introductionWindow_->noshowButton7);
        // WIRE(mainwin/table): the same for deletePlanetButton1 and allButton1.
    }
    // 12. The title of titlebox3 in blue.
    {
        QPalette p = planetEditor_->titlebox3()->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
        planetEditor_->titlebox3()->setPalette(p);
    }
    // 13. WIRE(mainwin): widthField1/heightField1 show topView1's size - 2 ("%0.0f").
    // 14. WIRE(grad): backview10->refreshMe(); WIRE(scene): screenview->refreshMe().

    // 15.
    currentBackground = 0;
    currentPage = 1;

    // 16. The tour's page badge: an orange "1" on a disc.
    introductionWindow_->countView7->setPixmap(QPixmap::fromImage(shell::IntroductionWindow::roundCorners7(
        shell::IntroductionWindow::stringImage7(QStringLiteral("1"), QColor(255, 128, 0)), QSizeF(16, 16))));

    // 17. The tour's first text, a format of the program's name.
    introductionWindow_->introductionLabel7->setText(
        bundle::fillFormat(bundle::localizedString(QStringLiteral("introductionDescript1")), {appName}));
    const QImage page1 = bundle::image(QStringLiteral("01_intro"));
    if (!page1.isNull())
        introductionWindow_->introView7->setPixmap(QPixmap::fromImage(page1));

    // 18.
    menus_->sceneColorTransparent->setChecked(true);

    // 19. The light colour lives with the light popover.
    lightColor = QColor(Qt::white);
    planetEditor_->popovers().setLightColor(RGBColor::white());

    // 20.
    addToolTips();

    // 21.
    accessoryView1p_->tabView1p()->setCurrentIndex(0);

    launched_ = true;
}

void AppDelegate::screenOptions(bool)
{
    // 1. The program's name comes from the bundle, never from argv[0].
    appName = bundle::infoValue(QStringLiteral("CFBundleExecutable"));
    // 2.
    createAppFolder();
    // 3.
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
    // 6.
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
    if (!fileExists(path))
        createFolder(path);
}

void AppDelegate::applicationOpenFiles(const QStringList &paths)
{
    // No menu status snapshot is taken for this opening.
    if (!paths.isEmpty())
        openProject2(paths.first());
}

void AppDelegate::openProject2(const QString &)
{
    // WIRE(plist): the project reader's entry.
}

void AppDelegate::makeNSMenu()
{
    menus_->makeNSMenu(appName);
}

void AppDelegate::makeNSControls()
{
    // WIRE(export): accessoryLabel1.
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

QWidget *AppDelegate::window() const
{
    // WIRE(mainwin): the main window component's window.
    return placeholderWindow_.get();
}

void AppDelegate::observeWindows()
{
    // Through the window-event adapter, which reports each event once.
    // WIRE(mainwin): the main window component's own adapter, once it lands.
    if (!mainWindowEvents_)
        mainWindowEvents_ = new ui::WindowEvents(window());
    ui::WindowEvents *w = mainWindowEvents_;
    connect(w, &ui::WindowEvents::didMove, this, [this] { windowDidMove(); });
    connect(w, &ui::WindowEvents::willStartLiveResize, this, [this] { windowWillResize(); });
    connect(w, &ui::WindowEvents::didEndLiveResize, this, [this] { windowDidEndLiveResize(); });
    connect(w, &ui::WindowEvents::didResize, this, [this] { windowDidReize(); });
    connect(w, &ui::WindowEvents::willClose, this, [this] { windowWillClose(); });
    connect(w, &ui::WindowEvents::willEnterFullScreen, this, [this] { windowWillEnterFullscreen(); });
    connect(w, &ui::WindowEvents::didEnterFullScreen, this, [this] { windowDidEnterFullscreen(); });
    connect(w, &ui::WindowEvents::didExitFullScreen, this, [this] { windowDidExitFullscreen(); });
    auto *g = new ui::WindowEvents(gradationWindow_.get());
    connect(g, &ui::WindowEvents::didMove, this, [this] { gradationDidMove(); });
    connect(g, &ui::WindowEvents::didEndLiveResize, this, [this] { gradationDidEndLiveResize(); });
    connect(g, &ui::WindowEvents::willClose, this, [this] { gradationWillClose(); });
    auto *f = new ui::WindowEvents(searchWindow_.get());
    connect(f, &ui::WindowEvents::didMove, this, [this] { searchDidMove(); });
    connect(f, &ui::WindowEvents::didEndLiveResize, this, [this] { searchDidEndLiveResize(); });
    connect(f, &ui::WindowEvents::willClose, this, [this] { searchWillClose(); });
    // The become-key observation of awakeFromNib rides on the same adapter.
    connect(w, &ui::WindowEvents::didBecomeKey, this, [this] { windowDidBecomeKey(); });
}

void AppDelegate::buildTitleBar()
{
    // WIRE(mainwin): build titleLabel0, closeButton0, minButton0, maxButton0,
    // fullButton0 once; hide fullButton0 unless canEnterFull; refreshMain.
}

QList<QLineEdit *> AppDelegate::delegatedTextFields() const
{
    // In this order: nameField3, widthField1, heightField1 (WIRE(mainwin)),
    // xField4, yField4, zField4, xfovField5, yfovField5, xField5, yField5, zField5.
    QList<QLineEdit *> fields = planetEditor_->delegatedTextFields();
    // WIRE(mainwin): fields.insert(1, widthField1); fields.insert(2, heightField1);
    return fields;
}

void AppDelegate::becomeDelegates()
{
    // WIRE(mainwin): delegate of the main window (sheets 25 points lower).
    for (QLineEdit *field : delegatedTextFields()) {
        if (!field)
            continue;
        QObject::connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
        QObject::connect(field, &QLineEdit::returnPressed, this,
                         [this, field] { controlTextViewDoCommandBySelector(field, QStringLiteral("insertNewline:")); });
    }
}

void AppDelegate::controlTextDidChange(QLineEdit *field)
{
    // The creation sheet's name field and the popover fields; the size
    // fields change nothing here.
    planetEditor_->controlTextDidChange(field);
}

bool AppDelegate::controlTextViewDoCommandBySelector(QLineEdit *, const QString &)
{
    // WIRE(mainwin): Return in widthField1 or heightField1 applies the size.
    return false;
}

// --- window events --------------------------------------------------------

void AppDelegate::windowWillResize()
{
    // WIRE(mainwin): relayout of the title bar, redraw, refreshMain.
}

void AppDelegate::windowDidEndLiveResize()
{
    // WIRE(mainwin): relayout, redraw, refreshMain.
    frames_->saveWindowFrame();
    // WIRE(grad): backview10 refreshMe; WIRE(scene): screenview refreshMe.
}

void AppDelegate::windowDidReize()
{
    // WIRE(mainwin/grad/scene): see windowDidEndLiveResize, and the size fields.
}

void AppDelegate::windowWillClose()
{
    if (closing_)
        return;
    closing_ = true;
    if (introductionWindowOpen && introductionWindow_) {
        introductionWindow_->close();
        introductionWindowOpen = false;
    }
    frames_->saveWindowFrame();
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
    // WIRE(mainwin)
}

void AppDelegate::windowDidEnterFullscreen()
{
    // WIRE(mainwin/grad/scene)
}

void AppDelegate::windowDidExitFullscreen()
{
    // WIRE(mainwin/grad/scene)
}

// The frame store's handlers of the two further windows.
void AppDelegate::gradationDidMove() { frames_->gradationDidMove(); }
void AppDelegate::gradationDidEndLiveResize() { frames_->gradationDidEndLiveResize(); }
void AppDelegate::gradationWillClose() { frames_->gradationWillClose(); }
void AppDelegate::searchDidMove() { frames_->searchDidMove(); }
void AppDelegate::searchDidEndLiveResize() { frames_->searchDidEndLiveResize(); }
void AppDelegate::searchWillClose() { frames_->searchWillClose(); }

// --- menu actions -----------------------------------------------------------

void AppDelegate::connectMenuActions()
{
    const shell::Menus &m = *menus_;
    const struct {
        QAction *item;
        void (AppDelegate::*action)();
    } table[] = {
        {m.appAbout, &AppDelegate::aboutApp},
        {m.appPreferences, &AppDelegate::preferencesApp},
        {m.appHideapp, &AppDelegate::hideApp},
        {m.appQuit, &AppDelegate::quitApp},
        {m.fileNew, &AppDelegate::newDocument},
        {m.fileOpen, &AppDelegate::openDocument},
        {m.fileClose, &AppDelegate::closeWindow},
        {m.fileSave, &AppDelegate::saveDocument},
        {m.fileSaveAs, &AppDelegate::saveDocumentAs},
        {m.fileExport, &AppDelegate::exportFile},
        {m.filePrintsetup, &AppDelegate::pageSetup},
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
        {m.windowZoom, &AppDelegate::zoomWindow},
        {m.windowFullscreen, &AppDelegate::toggleFullScreen},
        {m.windowBringfront, &AppDelegate::bringAllToFront},
        {m.helpUserguide, &AppDelegate::userguideHelp},
        {m.helpSupport, &AppDelegate::supportHelp},
    };
    for (const auto &row : table)
        QObject::connect(row.item, &QAction::triggered, this, row.action);
}

// WIRE(settings): openPreferences.
void AppDelegate::preferencesApp() {}
void AppDelegate::newDocument()
{
    planetEditor_->createNewSystem1();
}
// WIRE(plist): openProject1.
void AppDelegate::openDocument() {}
// WIRE(plist): saveProject1.
void AppDelegate::saveDocument() {}
// WIRE(plist): saveAsProject1.
void AppDelegate::saveDocumentAs() {}
// Printing is a later area: printPlain.
void AppDelegate::printDocument() {}
// WIRE(export): FileExport1.
void AppDelegate::exportFile() {}
void AppDelegate::creatingPlanet()
{
    planetEditor_->openPlanetCreation();
}
void AppDelegate::deletingPlanet()
{
    planetEditor_->deletPlanet1();
}
// The Scene menu and Help are a later area.
void AppDelegate::hideaxesScene() {}
void AppDelegate::colortransparentPlanet() {}
void AppDelegate::colorwhitePlanet() {}
void AppDelegate::colorblackPlanet() {}
void AppDelegate::colordnbPlanet() {}
void AppDelegate::colorddnbPlanet() {}
void AppDelegate::colordddnbPlanet() {}
void AppDelegate::userguideHelp() {}
void AppDelegate::supportHelp() {}
void AppDelegate::pageSetup() {}
void AppDelegate::aboutApp()
{
    QMessageBox::about(window(), menus_->appAbout->text(),
                       QStringLiteral("%1 %2").arg(appName, bundle::infoValue(QStringLiteral("CFBundleShortVersionString"))));
}

void AppDelegate::hideApp()
{
    if (QWidget *w = window())
        w->showMinimized();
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
    // WIRE(mainwin): miniaturize through the title bar's action.
    if (QWidget *w = window())
        w->showMinimized();
}

void AppDelegate::zoomWindow()
{
    // WIRE(mainwin): zoom through the title bar's action.
}

void AppDelegate::toggleFullScreen()
{
    // The adapter surrounds the change with its will / did notifications.
    if (mainWindowEvents_)
        mainWindowEvents_->toggleFullScreen();
}

void AppDelegate::bringAllToFront()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->raise();
    if (QWidget *w = window())
        w->activateWindow();
}

void AppDelegate::dontshow7Clicked()
{
    // hideIntroductionAtLaunch follows the box at once and is stored.
    const bool on = introductionWindow_->noshowButton7->isChecked();
    accessoryView1p_->generalCheckbox(2)->setChecked(on);
    settings_->saveData2(on ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("Value02"));
}

} // namespace core
