/*
 * Builds the menu tree in the constructor, giving menus and items object names but mostly empty
 * texts, and fills the texts afterwards from a table that pairs those names with text keys. The
 * object name is thus the link between table and tree, and the lookups search the bar for it. The
 * public pointers refer to the same objects, which the bar owns, first held by this class and
 * later by the window it is released to. Backdrop marks and window entries are handled by separate
 * methods.
 */
#include "shell/Menus.h"

#include "platform/bundle/Bundle.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>
#include <iterator>

namespace shell {

// Each outlet must equal an object name set in the constructor, since makeNSMenu finds its target
// by that name and skips a row that matches nothing. The application menu and the full-screen item
// have no row: the first gets its title in the constructor, the second its text at the end of
// makeNSMenu. The list is built on the first call and shared after that.
const QList<Menus::Row> &Menus::rows()
{
    static const QList<Row> table = {
        {"fileMenu", "makeMenuFile", false},
        {"editMenu", "makeMenuEdit", false},
        {"planetMenu", "makeMenuPlanet", false},
        {"sceneMenu", "makeMenuScene", false},
        {"windowMenu", "makeMenuWindow", false},
        {"helpMenu", "makeMenuHelp", false},
        {"appAbout", "makeMenuAppAbout", true},
        {"appHideapp", "makeMenuAppHide", true},
        {"appQuit", "makeMenuAppQuit", true},
        {"appPreferences", "makeMenuAppPreferences", false},
        {"appServices", "makeMenuAppServices", false},
        {"appHideothers", "makeMenuAppHideothers", false},
        {"appShowall", "makeMenuAppShowall", false},
        {"fileNew", "makeMenuFileNew", false},
        {"fileOpen", "makeMenuFileOpen", false},
        {"fileClose", "makeMenuFileClose", false},
        {"fileSave", "makeMenuFileSave", false},
        {"fileSaveAs", "makeMenuFileSaveAs", false},
        {"fileExport", "makeMenuFileExport", false},
        {"filePrintsetup", "makeMenuFilePrintsetup", false},
        {"filePrint", "makeMenuFilePrint", false},
        {"editUndo", "makeMenuEditUndo", false},
        {"editRedo", "makeMenuEditRedo", false},
        {"editCut", "makeMenuEditCut", false},
        {"editCopy", "makeMenuEditCopy", false},
        {"editPaste", "makeMenuEditPaste", false},
        {"editPastematch", "makeMenuEditPastematch", false},
        {"editDelete", "makeMenuEditDelete", false},
        {"editSelectall", "makeMenuEditSelectall", false},
        {"editFind", "makeMenuEditFind", false},
        {"editSpelling", "makeMenuEditSpelling", false},
        {"editSubstitute", "makeMenuEditSubstitute", false},
        {"editTransform", "makeMenuEditTransform", false},
        {"editSpeech", "makeMenuEditSpeech", false},
        {"editFindfind", "makeMenuEditFindFind", false},
        {"editFindreplace", "makeMenuEditFindReplace", false},
        {"editFindnext", "makeMenuEditFindNext", false},
        {"editFindprev", "makeMenuEditFindPrev", false},
        {"editFinduseselect", "makeMenuEditFindUseselect", false},
        {"editFindjump", "makeMenuEditFindJump", false},
        {"editSpellshow", "makeMenuEditSpellShow", false},
        {"editSpellcheckdoc", "makeMenuEditSpellCheckdoc", false},
        {"editSpellcheckspell", "makeMenuEditSpellCheckspell", false},
        {"editSpellcheckgrammar", "makeMenuEditSpellCheckgram", false},
        {"editSpellcorrect", "makeMenuEditSpellCorrect", false},
        {"editSubstshow", "makeMenuSubstShow", false},
        {"editSubstsmartcopy", "makeMenuSubstSmartcopy", false},
        {"editSubstsmartquotes", "makeMenuSubstSmartquo", false},
        {"editSubstsmartdashes", "makeMenuSubstSmartdash", false},
        {"editSubstsmartlinks", "makeMenuSubstSmartlinks", false},
        {"editSubstdata", "makeMenuSubstData", false},
        {"editSubsttext", "makeMenuSubstText", false},
        {"editTransupper", "makeMenuEditTransformUpp", false},
        {"editTranslower", "makeMenuEditTransformLow", false},
        {"editTranscapital", "makeMenuEditTransformCap", false},
        {"editSpeechstart", "makeMenuEditSpeechStart", false},
        {"editSpeechstop", "makeMenuEditSpeechStop", false},
        {"windowMinimize", "makeMenuWindowMinimize", false},
        {"windowZoom", "makeMenuWindowZoom", false},
        {"windowBringfront", "makeMenuWindowBringfront", false},
        {"planetCreate", "makeMenuPlanetCreate", false},
        {"planetDelete", "makeMenuPlanetDelete", false},
        {"sceneHideaxes", "makeMenuSceneHideAxes", false},
        {"sceneColors", "makeMenuSceneColors", false},
        {"sceneColorTransparent", "makeMenuSceneColorTransparnet", false},
        {"sceneColorWhite", "makeMenuSceneColorWhite", false},
        {"sceneColorBlack", "makeMenuSceneColorBlack", false},
        {"sceneColorDNB", "makeMenuSceneColorDarkNavyBlue", false},
        {"sceneColorDDNB", "makeMenuSceneColorDarkDarkNavyBlue", false},
        {"sceneColorDDDNB", "makeMenuSceneColorDarkDarkDarkNavyBlue", false},
        {"helpUserguide", "makeMenuHelpUserguide", false},
        {"helpSupport", "makeMenuHelpSupport", false},
    };
    return table;
}

// The order matters at two points: a group's items must exist before the loop that disables them,
// and the loop over all actions comes last because findChildren returns only what exists by then.
// Its connection is the first on each item's triggered signal, so it runs before handlers added
// later: choosing an unmarked sceneHideaxes toggles it on, the lambda receives true and sets it
// back to false. setChecked does not emit triggered, so this cannot loop.
Menus::Menus(const QString &appName) : m_bar(std::make_unique<QMenuBar>())
{
    m_bar->setObjectName(QStringLiteral("menuBar"));
    m_bar->setAccessibleName(QStringLiteral("menuBar"));
    // Qt would move a menu bar into a desktop-wide one where the desktop has
    // one; ours stands inside the window, under the drawn title bar.
    m_bar->setNativeMenuBar(false);

    // Makes a menu in the bar, or a submenu when a parent is given. Either way the new menu
    // becomes a child of the widget it is added to, so the bar owns the whole tree and a recursive
    // findChild on it reaches submenus too.
    auto menu = [this](QMenu *parent, const char *name) {
        QMenu *m = parent ? parent->addMenu(QString()) : m_bar->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        m->setAccessibleName(QLatin1String(name));
        return m;
    };
    auto item = [](QMenu *in, const char *name, const QKeySequence &keys = {}) {
        QAction *a = in->addAction(QString());
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            // The bar stands for the whole program: its keys work in every
            // window (a modal sheet or dialog blocks them, as it blocks the bar).
            a->setShortcutContext(Qt::ApplicationShortcut);
        }
        return a;
    };
    // An item that opens a group of further items.
    auto group = [&](QMenu *in, QMenu *sub, const char *name) {
        // A submenu appears in its parent through its menuAction, which gets the item's name here,
        // while the submenu keeps a name of its own. So "editFind" is the action and
        // "editFindMenu" the submenu; menuNamed finds nothing for "editFind", and makeNSMenu sets
        // the text on the action, which is also the submenu's title.
        QAction *a = sub->menuAction();
        a->setObjectName(QLatin1String(name));
        // addMenu has already put this action in the parent; adding it again moves it to the end
        // instead of showing it twice.
        in->addAction(a);
        return a;
    };

    appMenu = menu(nullptr, "appMenu");
    appMenu->setTitle(appName);
    fileMenu = menu(nullptr, "fileMenu");
    editMenu = menu(nullptr, "editMenu");
    planetMenu = menu(nullptr, "planetMenu");
    sceneMenu = menu(nullptr, "sceneMenu");
    windowMenu = menu(nullptr, "windowMenu");
    helpMenu = menu(nullptr, "helpMenu");

    appAbout = item(appMenu, "appAbout");
    appMenu->addSeparator();
    appPreferences = item(appMenu, "appPreferences", QKeySequence(QStringLiteral("Ctrl+,")));
    appMenu->addSeparator();
    appServices = item(appMenu, "appServices");
    appMenu->addSeparator();
    appHideapp = item(appMenu, "appHideapp");
    appHideothers = item(appMenu, "appHideothers");
    appShowall = item(appMenu, "appShowall");
    appMenu->addSeparator();
    appQuit = item(appMenu, "appQuit", QKeySequence(QStringLiteral("Ctrl+Q")));
    // NoRole keeps these three where they are placed: with Qt's default role, macOS may move items
    // into the application menu by their text.
    appQuit->setMenuRole(QAction::NoRole);
    appAbout->setMenuRole(QAction::NoRole);
    appPreferences->setMenuRole(QAction::NoRole);
    // No desktop services to offer here, and no other applications to hide.
    appServices->setEnabled(false);
    appHideothers->setEnabled(false);
    appShowall->setEnabled(false);

    fileNew = item(fileMenu, "fileNew", QKeySequence(QStringLiteral("Ctrl+N")));
    fileOpen = item(fileMenu, "fileOpen", QKeySequence(QStringLiteral("Ctrl+O")));
    fileMenu->addSeparator();
    fileClose = item(fileMenu, "fileClose", QKeySequence(QStringLiteral("Ctrl+W")));
    fileSave = item(fileMenu, "fileSave", QKeySequence(QStringLiteral("Ctrl+S")));
    fileSaveAs = item(fileMenu, "fileSaveAs", QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    fileExport = item(fileMenu, "fileExport", QKeySequence(QStringLiteral("Ctrl+E")));
    fileMenu->addSeparator();
    filePrintsetup = item(fileMenu, "filePrintsetup");
    filePrint = item(fileMenu, "filePrint", QKeySequence(QStringLiteral("Ctrl+P")));

    // Undo, Cut, Copy, Paste and Select All take the platform's standard key, while Redo is fixed:
    // the standard Redo key would be Ctrl+Y on Windows, not Ctrl+Shift+Z.
    editUndo = item(editMenu, "editUndo", QKeySequence::Undo);
    editRedo = item(editMenu, "editRedo", QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    editMenu->addSeparator();
    editCut = item(editMenu, "editCut", QKeySequence::Cut);
    editCopy = item(editMenu, "editCopy", QKeySequence::Copy);
    editPaste = item(editMenu, "editPaste", QKeySequence::Paste);
    editPastematch = item(editMenu, "editPastematch", QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    editDelete = item(editMenu, "editDelete");
    editSelectall = item(editMenu, "editSelectall", QKeySequence::SelectAll);
    editMenu->addSeparator();
    QMenu *find = menu(editMenu, "editFindMenu");
    editFind = group(editMenu, find, "editFind");
    QMenu *spelling = menu(editMenu, "editSpellingMenu");
    editSpelling = group(editMenu, spelling, "editSpelling");
    QMenu *substitute = menu(editMenu, "editSubstituteMenu");
    editSubstitute = group(editMenu, substitute, "editSubstitute");
    QMenu *transform = menu(editMenu, "editTransformMenu");
    editTransform = group(editMenu, transform, "editTransform");
    QMenu *speech = menu(editMenu, "editSpeechMenu");
    editSpeech = group(editMenu, speech, "editSpeech");

    editFindfind = item(find, "editFindfind");
    editFindreplace = item(find, "editFindreplace");
    editFindnext = item(find, "editFindnext");
    editFindprev = item(find, "editFindprev");
    editFinduseselect = item(find, "editFinduseselect");
    editFindjump = item(find, "editFindjump");
    editSpellshow = item(spelling, "editSpellshow");
    editSpellcheckdoc = item(spelling, "editSpellcheckdoc");
    editSpellcheckspell = item(spelling, "editSpellcheckspell");
    editSpellcheckgrammar = item(spelling, "editSpellcheckgrammar");
    editSpellcorrect = item(spelling, "editSpellcorrect");
    editSubstshow = item(substitute, "editSubstshow");
    editSubstsmartcopy = item(substitute, "editSubstsmartcopy");
    editSubstsmartquotes = item(substitute, "editSubstsmartquotes");
    editSubstsmartdashes = item(substitute, "editSubstsmartdashes");
    editSubstsmartlinks = item(substitute, "editSubstsmartlinks");
    editSubstdata = item(substitute, "editSubstdata");
    editSubsttext = item(substitute, "editSubsttext");
    editTransupper = item(transform, "editTransupper");
    editTranslower = item(transform, "editTranslower");
    editTranscapital = item(transform, "editTranscapital");
    editSpeechstart = item(speech, "editSpeechstart");
    editSpeechstop = item(speech, "editSpeechstop");
    // Nothing in the program offers finding, spelling, substitutions,
    // transformations or speech: the groups and their items stand disabled.
    for (QMenu *m : {find, spelling, substitute, transform, speech}) {
        m->menuAction()->setEnabled(false);
        for (QAction *a : m->actions())
            a->setEnabled(false);
    }

    planetCreate = item(planetMenu, "planetCreate", QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    planetDelete = item(planetMenu, "planetDelete");

    sceneHideaxes = item(sceneMenu, "sceneHideaxes");
    sceneHideaxes->setCheckable(true);
    QMenu *colors = menu(sceneMenu, "sceneColorsMenu");
    sceneColors = group(sceneMenu, colors, "sceneColors");
    sceneColorTransparent = item(colors, "sceneColorTransparent");
    sceneColorWhite = item(colors, "sceneColorWhite");
    sceneColorBlack = item(colors, "sceneColorBlack");
    sceneColorDNB = item(colors, "sceneColorDNB");
    sceneColorDDNB = item(colors, "sceneColorDDNB");
    sceneColorDDDNB = item(colors, "sceneColorDDDNB");
    // Check marks are code's to set, so the items are checkable but not
    // exclusive: the backdrop actions clear all six and mark their own.
    for (QAction *a : colors->actions())
        a->setCheckable(true);

    windowMinimize = item(windowMenu, "windowMinimize", QKeySequence(QStringLiteral("Ctrl+M")));
    windowZoom = item(windowMenu, "windowZoom");
    // F11 itself belongs to the main window (it works with the menu bar
    // hidden in full screen); the item only shows it.
    windowFullscreen = item(windowMenu, "windowFullscreen");
    windowMenu->addSeparator();
    windowBringfront = item(windowMenu, "windowBringfront");
    // addWindowsItem appends to this menu, so window entries gather below this separator; while
    // there are none, QMenu does not draw a trailing separator.
    windowMenu->addSeparator();

    helpUserguide = item(helpMenu, "helpUserguide");
    helpSupport = item(helpMenu, "helpSupport");

    // Checkable actions toggle themselves when chosen; the marks are code's
    // to set, so undo Qt's toggle before the action's handler runs.
    for (QAction *a : m_bar->findChildren<QAction *>())
        if (a->isCheckable())
            QObject::connect(
                a, &QAction::triggered, a, [a](bool checked) { a->setChecked(!checked); }, Qt::DirectConnection);
}

// Deletes the bar only if it was not released; after releaseMenuBar the window that took it owns
// the bar and its menus.
Menus::~Menus() = default;

// addMenu made the bar the parent of fileMenu, which the second way relies on. The outlets are
// plain pointers that are not cleared when the menus are destroyed, so after a release this may be
// called only while the bar is still alive.
QMenuBar *Menus::bar() const
{
    // Once released, the bar is found through a menu it holds.
    return m_bar ? m_bar.get() : (fileMenu ? qobject_cast<QMenuBar *>(fileMenu->parent()) : nullptr);
}

QMenu *Menus::menuNamed(const QString &outlet) const
{
    QMenuBar *b = bar();
    return b ? b->findChild<QMenu *>(outlet) : nullptr;
}

QAction *Menus::actionNamed(const QString &outlet) const
{
    QMenuBar *b = bar();
    return b ? b->findChild<QAction *>(outlet) : nullptr;
}

// Running it again replaces the texts in place. Window entries carry the name "windowItem", which
// is not in the table, so they keep the titles they were given.
void Menus::makeNSMenu(const QString &appName)
{
    for (const Row &row : rows()) {
        const QString outlet = QLatin1String(row.outlet);
        QString text = bundle::localizedString(QLatin1String(row.key));
        if (row.format)
            text = bundle::fillFormat(text, {appName});
        if (QMenu *m = menuNamed(outlet))
            m->setTitle(text);
        else if (QAction *a = actionNamed(outlet))
            a->setText(text);
    }
    // QMenu shows what follows a tab in the shortcut column, so F11 appears there without a
    // shortcut being registered on this item.
    if (windowFullscreen)
        windowFullscreen->setText(bundle::localizedString(QStringLiteral("makeMenuWindowFullscreen")) +
                                  QStringLiteral("\tF11"));
}

QAction *Menus::backdropItem(int backdropIndex) const
{
    // The position in this array is the backdropIndex: 0 gives sceneColorTransparent, 3 gives
    // sceneColorDNB, and -1 or 6 gives null. Reordering it would change which item each index
    // marks.
    QAction *const items[] = {sceneColorTransparent, sceneColorWhite, sceneColorBlack,
                              sceneColorDNB,         sceneColorDDNB,  sceneColorDDDNB};
    return backdropIndex >= 0 && backdropIndex < int(std::size(items)) ? items[backdropIndex] : nullptr;
}

void Menus::sceneColorAllOff()
{
    // The bound must equal the length of the array in backdropItem: with a seventh item there,
    // that one would keep its mark, while a larger bound would only meet nulls.
    for (int i = 0; i < 6; ++i)
        if (QAction *item = backdropItem(i))
            item->setChecked(false);
}

// The entry is added after the constructor's loop has run, so nothing undoes Qt's toggle for it
// and it looks after its own mark. The window is the context of the connection, so destroying it
// cuts the connection and the captured pointer is not used afterwards. The entry itself belongs to
// the Window menu and is not removed with the window.
QAction *Menus::addWindowsItem(QWidget *window, const QString &title)
{
    QAction *a = windowMenu->addAction(title);
    a->setObjectName(QStringLiteral("windowItem"));
    a->setCheckable(true);
    a->setChecked(true);
    QObject::connect(a, &QAction::triggered, window, [a, window] {
        // Choosing a marked entry makes Qt clear the mark; this sets it again.
        a->setChecked(true);
        // showNormal brings back a minimised window, and also takes a maximised or full-screen one
        // back to normal size. raise only changes the stacking, so activateWindow is needed for
        // the keyboard focus.
        window->showNormal();
        window->raise();
        window->activateWindow();
    });
    return a;
}

} // namespace shell
