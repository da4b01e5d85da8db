/*
 * Connects the Edit menu's items to whichever line edit has the focus. follow() moves the text and
 * selection connections to the newly focused field, and validate() sets each item's enabled state
 * from canAct(). A triggered item looks up the field again, asks canAct() once more and only then
 * calls act(). The clipboard's state is cached in m_clipboardHasText, which must be set before
 * validate() reads it.
 */
#include "shell/EditCommands.h"

#include "shell/Menus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

namespace shell {

namespace {

bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

EditCommands::EditCommands(Menus &menus)
    : m_items{{menus.editUndo, Undo},     {menus.editRedo, Redo},          {menus.editCut, Cut},
              {menus.editCopy, Copy},     {menus.editPaste, Paste},        {menus.editPastematch, PasteMatch},
              {menus.editDelete, Delete}, {menus.editSelectall, SelectAll}}
{
    for (const Item &item : m_items) {
        if (!item.action)
            continue;
        // The command is captured by value because the loop's item reference is gone by the time
        // the action fires. The second canAct() covers a field that changed after the last
        // validate().
        connect(item.action, &QAction::triggered, this, [this, command = item.command] {
            QLineEdit *field = target();
            if (field && canAct(command, field))
                act(command, field);
        });
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        m_clipboardHasText = clipboardHasText();
        validate();
    });
    if (menus.editMenu)
        connect(menus.editMenu, &QMenu::aboutToShow, this, &EditCommands::validate);
    // Comes before follow(), whose validate() needs the clipboard state to decide on Paste.
    m_clipboardHasText = clipboardHasText();
    follow(QApplication::focusWidget());
}

QLineEdit *EditCommands::target()
{
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

void EditCommands::follow(QWidget *now)
{
    // Without this, coming back to a field would add a second pair of connections and run
    // validate() twice for each change. Disconnecting from a field already destroyed does nothing.
    for (const QMetaObject::Connection &c : m_fieldConnections)
        disconnect(c);
    m_fieldConnections.clear();
    if (auto *field = qobject_cast<QLineEdit *>(now)) {
        // What a field can do changes with its text and its selection.
        m_fieldConnections << connect(field, &QLineEdit::textChanged, this, &EditCommands::validate)
                           << connect(field, &QLineEdit::selectionChanged, this, &EditCommands::validate);
    }
    validate();
}

bool EditCommands::canAct(Command command, const QLineEdit *field) const
{
    if (!field || !field->isEnabled())
        return false;
    const bool writable = !field->isReadOnly();
    // A password field never gives its text away.
    const bool readable = field->echoMode() == QLineEdit::Normal;
    switch (command) {
    case Undo:
        return writable && field->isUndoAvailable();
    case Redo:
        return writable && field->isRedoAvailable();
    case Cut:
        return writable && readable && field->hasSelectedText();
    case Copy:
        return readable && field->hasSelectedText();
    case Paste:
    case PasteMatch:
        return writable && m_clipboardHasText;
    case Delete:
        // Allowed in a password field, unlike Cut, because it puts nothing on the clipboard.
        return writable && field->hasSelectedText();
    case SelectAll:
        // Needs no writable field: the text of a read-only one can be selected too.
        return !field->text().isEmpty();
    }
    return false;
}

void EditCommands::act(Command command, QLineEdit *field)
{
    switch (command) {
    case Undo:
        field->undo();
        break;
    case Redo:
        field->redo();
        break;
    case Cut:
        field->cut();
        break;
    case Copy:
        field->copy();
        break;
    // A line edit holds plain text: both pastes paste the same.
    case Paste:
    case PasteMatch:
        field->paste();
        break;
    case Delete:
        // del() without a selection would remove the character after the cursor; canAct() lets
        // Delete through only with a selection.
        field->del();
        break;
    case SelectAll:
        field->selectAll();
        break;
    }
}

void EditCommands::validate()
{
    // With no line edit focused this is null, canAct() returns false for each command and the
    // whole set is disabled.
    const QLineEdit *field = target();
    for (const Item &item : m_items)
        if (item.action)
            item.action->setEnabled(canAct(item.command, field));
}

} // namespace shell
