#pragma once

#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <memory>

class QAction;
class QWidget;

namespace shell {

// The menu bar of the main window: the application menu (named after the
// program), File, Edit, Planet, Scene, Window and Help. Every menu and item
// the rest of the code reaches is a non-owning outlet here; the menu bar owns
// them. Enabled states and check marks are set by code only: nothing here
// validates items on its own.
class Menus {
public:
    // `appName` titles the application menu; the texts of the other menus and
    // items come later, from makeNSMenu.
    explicit Menus(const QString &appName);
    ~Menus();
    Menus(const Menus &) = delete;
    Menus &operator=(const Menus &) = delete;

    // The menu bar, before and after it is handed over.
    QMenuBar *menuBar() const { return bar(); }
    // Hands the menu bar to the window that shows it (it then owns it).
    QMenuBar *releaseMenuBar() { return m_bar.release(); }

    // One row of the menu table: the outlet's name, its text key and whether
    // the text is a format filled with the application name.
    struct Row {
        const char *outlet;
        const char *key;
        bool format;
    };
    // The 72 rows in the order makeNSMenu sets them: six menus, then 66 items.
    static const QList<Row> &rows();

    // The menu or item of an outlet by name; null for an unknown name.
    QMenu *menuNamed(const QString &outlet) const;
    QAction *actionNamed(const QString &outlet) const;

    // Sets every title from the localised texts; the three format keys are
    // filled with `appName`.
    void makeNSMenu(const QString &appName);

    // Puts a window in the Window menu under `title` (addWindowsItem).
    QAction *addWindowsItem(QWidget *window, const QString &title);

    // The Scene menu's backdrop item of a backdropIndex (0 to 5), else null.
    QAction *backdropItem(int backdropIndex) const;
    // Clears the check marks of the six backdrop items.
    void sceneColorAllOff();

    QMenu *appMenu = nullptr;

    // Menus.
    QMenu *fileMenu = nullptr, *editMenu = nullptr, *planetMenu = nullptr, *sceneMenu = nullptr, *windowMenu = nullptr,
          *helpMenu = nullptr;

    // Application menu.
    QAction *appAbout = nullptr, *appHideapp = nullptr, *appQuit = nullptr, *appPreferences = nullptr,
            *appServices = nullptr, *appHideothers = nullptr, *appShowall = nullptr;
    // File menu.
    QAction *fileNew = nullptr, *fileOpen = nullptr, *fileClose = nullptr, *fileSave = nullptr, *fileSaveAs = nullptr,
            *fileExport = nullptr, *filePrintsetup = nullptr, *filePrint = nullptr;
    // Edit menu and its five groups.
    QAction *editUndo = nullptr, *editRedo = nullptr, *editCut = nullptr, *editCopy = nullptr, *editPaste = nullptr,
            *editPastematch = nullptr, *editDelete = nullptr, *editSelectall = nullptr, *editFind = nullptr,
            *editSpelling = nullptr, *editSubstitute = nullptr, *editTransform = nullptr, *editSpeech = nullptr;
    QAction *editFindfind = nullptr, *editFindreplace = nullptr, *editFindnext = nullptr, *editFindprev = nullptr,
            *editFinduseselect = nullptr, *editFindjump = nullptr;
    QAction *editSpellshow = nullptr, *editSpellcheckdoc = nullptr, *editSpellcheckspell = nullptr,
            *editSpellcheckgrammar = nullptr, *editSpellcorrect = nullptr;
    QAction *editSubstshow = nullptr, *editSubstsmartcopy = nullptr, *editSubstsmartquotes = nullptr,
            *editSubstsmartdashes = nullptr, *editSubstsmartlinks = nullptr, *editSubstdata = nullptr,
            *editSubsttext = nullptr;
    QAction *editTransupper = nullptr, *editTranslower = nullptr, *editTranscapital = nullptr;
    QAction *editSpeechstart = nullptr, *editSpeechstop = nullptr;
    // Window menu; windowFullscreen is ours (the full-screen button hides
    // with the title bar, so the menu and F11 offer it too).
    QAction *windowMinimize = nullptr, *windowZoom = nullptr, *windowBringfront = nullptr;
    QAction *windowFullscreen = nullptr;
    // Planet menu.
    QAction *planetCreate = nullptr, *planetDelete = nullptr;
    // Scene menu; sceneColors holds the six backdrop items.
    QAction *sceneHideaxes = nullptr, *sceneColors = nullptr, *sceneColorTransparent = nullptr,
            *sceneColorWhite = nullptr, *sceneColorBlack = nullptr, *sceneColorDNB = nullptr, *sceneColorDDNB = nullptr,
            *sceneColorDDDNB = nullptr;
    // Help menu.
    QAction *helpUserguide = nullptr, *helpSupport = nullptr;

private:
    QMenuBar *bar() const;

    std::unique_ptr<QMenuBar> m_bar;
};

} // namespace shell
