/*
 * Gives the menu bar its keyboard access and remembers which window commands act on. An event
 * filter on the whole application settles shortcut conflicts, tracks window activation and renews
 * the Alt letters when a menu title changes. menuLetters() picks the letters, updateLetters()
 * makes shortcuts from them and openMenu() opens the menu at the same index.
 * m_barPressedFromElsewhere carries a press on the bar over to the activation that follows it.
 */
#include "shell/MenuKeys.h"

#include "shell/Menus.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

namespace shell {

MenuKeys::MenuKeys(Menus &menus, QWidget *mainWindow) : m_menus(menus), m_bar(menus.menuBar()), m_mainWindow(mainWindow)
{
    if (!m_bar)
        return;
    // Edit items are left out so that a focused text field keeps its own editing keys.
    const QList<QAction *> editItems = menus.editMenu ? menus.editMenu->findChildren<QAction *>() : QList<QAction *>();
    for (QAction *a : m_bar->findChildren<QAction *>())
        if (!a->shortcuts().isEmpty() && !editItems.contains(a))
            m_keyedItems << a;
    if (m_mainWindow) {
        auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), m_mainWindow);
        f10->setObjectName(QStringLiteral("menuBarKey"));
        connect(f10, &QShortcut::activated, this, [this] { openMenu(0); });
    }
    updateLetters();
    qApp->installEventFilter(this);
}

MenuKeys::~MenuKeys()
{
    qApp->removeEventFilter(this);
    dropLetterKeys();
}

void MenuKeys::dropLetterKeys()
{
    // The main window owns these shortcuts and may have destroyed them already; the QPointer is
    // then null and the delete does nothing.
    for (const QPointer<QShortcut> &key : m_letterKeys)
        delete key.data();
    m_letterKeys.clear();
}

QWidget *MenuKeys::keyWindow() const
{
    // A hidden or destroyed window no longer counts, and the active window takes its place.
    if (m_keyWindow && m_keyWindow->isVisible())
        return m_keyWindow;
    return QApplication::activeWindow();
}

QList<QChar> MenuKeys::menuLetters() const
{
    QList<QChar> letters;
    if (!m_bar)
        return letters;
    for (const QAction *a : m_bar->actions()) {
        QChar pick;
        if (a->menu())
            for (const QChar c : a->text())
                if (c.isLetterOrNumber() && !letters.contains(c.toLower())) {
                    pick = c.toLower();
                    break;
                }
        // Adds an entry even when no letter was found, as a null QChar, so that index i here is
        // still action i on the bar. With File, Edit and Format the result is f, e and o, since f
        // is taken.
        letters << pick;
    }
    return letters;
}

void MenuKeys::updateLetters()
{
    // Old shortcuts go first: two on the same key would be ambiguous, and Qt then sends activated
    // for neither.
    dropLetterKeys();
    if (!m_mainWindow)
        return;
    const QList<QChar> letters = menuLetters();
    for (int i = 0; i < letters.size(); ++i) {
        if (letters[i].isNull())
            continue;
        auto *key = new QShortcut(QKeySequence(QStringLiteral("Alt+") + letters[i].toUpper()), m_mainWindow);
        key->setObjectName(QStringLiteral("menuLetterKey"));
        connect(key, &QShortcut::activated, this, [this, i] { openMenu(i); });
        m_letterKeys << key;
    }
}

void MenuKeys::openMenu(int index)
{
    // The index was captured when the shortcut was made, and the bar may hold fewer menus by now.
    if (!m_bar || index < 0 || index >= m_bar->actions().size())
        return;
    QAction *menu = m_bar->actions().at(index);
    if (menu->isEnabled() && menu->isVisible())
        m_bar->setActiveAction(menu);
}

bool MenuKeys::claimsKey(const QKeyEvent *event) const
{
    // Drops the keypad flag so that Ctrl+1 on the keypad matches an item whose shortcut is Ctrl+1.
    const QKeySequence typed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (const QPointer<QAction> &item : m_keyedItems)
        if (item && item->isEnabled() && item->isVisible() && item->shortcuts().contains(typed))
            return true;
    return false;
}

void MenuKeys::noteActivated(QWidget *window)
{
    // Children hear their window's activation too; menus and tool tips are
    // never the window a command means.
    if (!window->isWindow() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
        return;
    // A press on the bar from another window sets the flag; the main window's activation then
    // clears it and leaves m_keyWindow alone. The next activation of the main window counts as
    // usual.
    if (m_barPressedFromElsewhere && m_bar && window == m_bar->window())
        m_barPressedFromElsewhere = false;
    else
        m_keyWindow = window;
}

bool MenuKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!claimsKey(key))
            return false;
        // A dialog keeps its keys for its own controls; elsewhere the item
        // wins over what the focused control would make of the key.
        if (qobject_cast<QDialog *>(QApplication::activeWindow()))
            key->accept();
        else
            key->ignore();
        // Keeps the focused control from seeing the event, where it could accept it and so switch
        // the shortcut off. Accepted, the key goes on as an ordinary key press; ignored, the menu
        // item's shortcut runs.
        return true;
    }
    case QEvent::MouseButtonPress:
        // The press on the bar activates the main window; the window the
        // user was in stays the one window commands act on.
        if (m_bar && watched == m_bar)
            m_barPressedFromElsewhere = QApplication::activeWindow() != m_bar->window();
        else if (watched->isWidgetType() && !qobject_cast<QMenu *>(watched))
            m_barPressedFromElsewhere = false;
        break;
    case QEvent::WindowActivate:
        if (watched->isWidgetType())
            noteActivated(static_cast<QWidget *>(watched));
        break;
    case QEvent::ActionChanged:
        // Titles arrive after the bar is made; each menu's letter follows.
        if (watched == m_bar)
            updateLetters();
        break;
    default:
        break;
    }
    // Everything but a claimed shortcut key is only watched and goes on to its receiver.
    return false;
}

} // namespace shell
