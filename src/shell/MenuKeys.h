#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QMenuBar;
class QShortcut;
class QWidget;

namespace shell {

class Menus;

// The keyboard side of the menu bar, which stands for the whole program
// although it sits in the main window:
// - every item's key works in any window of the program; a dialog that is
//   the active window keeps the keys for its own controls, and a window-modal
//   sheet already blocks the menu bar;
// - a key of an item outside the Edit menu wins over a control's own binding
//   (a text field takes Ctrl+E as "end of line" on X11); the Edit items' keys
//   stay with the field, which binds them to the same commands;
// - F10 opens the first menu and Alt with a menu's letter opens that menu,
//   in the main window;
// - keyWindow() is the window a window command such as Close acts on: the
//   active one, except that a press on the menu bar, which activates the
//   main window, leaves it on the window that was active before.
class MenuKeys : public QObject {
    Q_OBJECT
public:
    MenuKeys(Menus &menus, QWidget *mainWindow);
    ~MenuKeys() override;

    QWidget *keyWindow() const;

    // The letter that opens each menu of the bar with Alt, in bar order:
    // the first letter of its title that no menu before it took.
    QList<QChar> menuLetters() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the menu bar takes a key the focused control would take.
    bool claimsKey(const QKeyEvent *event) const;
    void updateLetters();
    void dropLetterKeys();
    void openMenu(int index);
    void noteActivated(QWidget *window);

    Menus &m_menus;
    QPointer<QMenuBar> m_bar;
    QPointer<QWidget> m_mainWindow;
    QList<QPointer<QAction>> m_keyedItems;   // items with a key, outside the Edit menu
    QList<QPointer<QShortcut>> m_letterKeys; // owned by the main window
    QPointer<QWidget> m_keyWindow;
    bool m_barPressedFromElsewhere = false;
};

} // namespace shell
