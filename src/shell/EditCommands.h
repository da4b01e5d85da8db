#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QAction;
class QLineEdit;
class QWidget;

namespace shell {

class Menus;

// The Edit menu's eight text commands: Undo, Redo, Cut, Copy, Paste, Paste
// and Match Style, Delete and Select All act on the text field that holds
// the keyboard, as its own keys do, and each item is enabled only while it
// can act there (Undo while the field can undo, Paste while the clipboard
// holds text, Cut, Copy and Delete while text is selected). It follows the
// focus, the field's text and selection, and the clipboard.
class EditCommands : public QObject {
    Q_OBJECT
public:
    explicit EditCommands(Menus &menus);

    // The field the commands act on: the focused line edit, else null.
    static QLineEdit *target();

    // Sets every item's enabled state from the present target.
    void validate();

private:
    enum Command { Undo, Redo, Cut, Copy, Paste, PasteMatch, Delete, SelectAll };
    bool canAct(Command command, const QLineEdit *field) const;
    static void act(Command command, QLineEdit *field);
    void follow(QWidget *now);

    struct Item {
        QPointer<QAction> action;
        Command command;
    };
    QList<Item> m_items;
    QList<QMetaObject::Connection> m_fieldConnections;
    bool m_clipboardHasText = false; // asked once per clipboard change
};

} // namespace shell
