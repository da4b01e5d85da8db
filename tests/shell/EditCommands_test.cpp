#include "ActiveWindow.h"
#include "platform/ui/Popover.h"
#include "shell/EditCommands.h"
#include "shell/Menus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using shell::EditCommands;
using shell::Menus;

namespace {

// The main window with a field (a table cell or a size field), a popover
// with a field, and a window-modal sheet with a field.
struct EditFixture : ::testing::Test {
    std::unique_ptr<Menus> menus = std::make_unique<Menus>(QStringLiteral("Orrery"));
    QWidget main;
    QLineEdit *mainField = new QLineEdit;
    QPushButton *button = new QPushButton("Export…");
    // A popover's content view stays its owner's: the fixture keeps it.
    std::unique_ptr<QLineEdit> popoverContent = std::make_unique<QLineEdit>();
    ui::Popover popover{&main};
    QLineEdit *popoverField = popoverContent.get();
    std::unique_ptr<QDialog> sheet;
    QLineEdit *sheetField = nullptr;
    std::unique_ptr<EditCommands> edit;

    void SetUp() override
    {
        auto *rows = new QVBoxLayout(&main);
        rows->addWidget(menus->releaseMenuBar());
        rows->addWidget(mainField);
        rows->addWidget(button);
        popover.setContentView(popoverField);
        edit = std::make_unique<EditCommands>(*menus);
        main.show();
        ASSERT_TRUE(testwindows::activate(&main));
    }
    void TearDown() override
    {
        if (sheet)
            sheet->hide();
        popover.close();
    }

    // Gives the keyboard to the field of a place: "main", "popover", "sheet".
    QLineEdit *focus(const std::string &place)
    {
        QLineEdit *field = mainField;
        if (place == "popover") {
            popover.showRelativeTo(button, Qt::BottomEdge);
            field = popoverField;
        } else if (place == "sheet") {
            sheet = std::make_unique<QDialog>(&main);
            sheet->setWindowModality(Qt::WindowModal);
            sheetField = new QLineEdit(sheet.get());
            sheet->show();
            field = sheetField;
        }
        QWidget *window = field->window();
        EXPECT_TRUE(testwindows::activate(window)) << place;
        field->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), field) << place;
        return field;
    }

    QList<QAction *> textItems() const
    {
        return {menus->editUndo,  menus->editRedo,       menus->editCut,    menus->editCopy,
                menus->editPaste, menus->editPastematch, menus->editDelete, menus->editSelectall};
    }
    // The enabled items, by name.
    QStringList enabled() const
    {
        QStringList out;
        for (QAction *a : textItems())
            if (a->isEnabled())
                out << a->objectName();
        return out;
    }
};

} // namespace

TEST_F(EditFixture, EachItemDoesWhatItsKeysDoInTheFocusedField)
{
    const struct {
        QAction *Menus::*item;
        const char *text;
        bool allSelected; // else nothing is selected, the cursor at the end
        const char *textAfter;
        const char *selectedAfter;
        const char *clipboardAfter; // the clipboard holds "Io" before each case
    } cases[] = {
        {&Menus::editSelectall, "Mars", false, "Mars", "Mars", "Io"},
        {&Menus::editCut, "Mars", true, "", "", "Mars"},
        {&Menus::editCopy, "Mars", true, "Mars", "Mars", "Mars"},
        {&Menus::editPaste, "Mars", true, "Io", "", "Io"},
        {&Menus::editPaste, "Mars", false, "MarsIo", "", "Io"},
        {&Menus::editPastematch, "Mars", true, "Io", "", "Io"},
        {&Menus::editDelete, "Mars", true, "", "", "Io"},
    };
    for (const std::string place : {"main", "popover", "sheet"}) {
        QLineEdit *field = focus(place);
        for (const auto &k : cases) {
            QAction *item = menus.get()->*k.item;
            const std::string what = place + " " + item->objectName().toStdString();
            QApplication::clipboard()->setText(QStringLiteral("Io"));
            field->setText(QLatin1String(k.text));
            if (k.allSelected)
                field->selectAll();
            else
                field->deselect();
            ASSERT_TRUE(item->isEnabled()) << what;
            item->trigger();
            EXPECT_EQ(field->text(), QLatin1String(k.textAfter)) << what;
            EXPECT_EQ(field->selectedText(), QLatin1String(k.selectedAfter)) << what;
            EXPECT_EQ(QApplication::clipboard()->text(), QLatin1String(k.clipboardAfter)) << what;
        }
        // Undo and Redo walk the field's own history.
        field->setText(QStringLiteral("Mars"));
        field->selectAll();
        QTest::keyClicks(field, "Io");
        ASSERT_TRUE(menus->editUndo->isEnabled()) << place;
        menus->editUndo->trigger();
        EXPECT_EQ(field->text(), QStringLiteral("Mars")) << place;
        ASSERT_TRUE(menus->editRedo->isEnabled()) << place;
        menus->editRedo->trigger();
        EXPECT_EQ(field->text(), QStringLiteral("Io")) << place;
        if (sheet)
            sheet->hide();
        popover.close();
    }
}

TEST_F(EditFixture, EachItemIsEnabledOnlyWhileItCanAct)
{
    // No text control holds the keyboard.
    button->setFocus();
    EXPECT_EQ(enabled(), QStringList());

    QLineEdit *field = focus("main");
    QApplication::clipboard()->setText(QStringLiteral("Io"));
    field->setText(QStringLiteral("Mars")); // a set text has no undo
    field->deselect();
    EXPECT_EQ(enabled(), (QStringList{"editPaste", "editPastematch", "editSelectall"}));

    // A selection enables Cut, Copy and Delete; an edit enables Undo.
    field->setSelection(0, 2);
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_EQ(field->text(), "xrs");
    field->selectAll();
    EXPECT_EQ(enabled(), (QStringList{"editUndo", "editCut", "editCopy", "editPaste", "editPastematch", "editDelete",
                                      "editSelectall"}));
    menus->editUndo->trigger();
    EXPECT_TRUE(menus->editRedo->isEnabled());

    // An empty clipboard leaves nothing to paste.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(menus->editPaste->isEnabled());
    EXPECT_FALSE(menus->editPastematch->isEnabled());

    // A read-only field can only be copied from and selected.
    QApplication::clipboard()->setText(QStringLiteral("Io"));
    field->setReadOnly(true);
    field->selectAll();
    edit->validate(); // as the menu does when it opens
    EXPECT_EQ(enabled(), (QStringList{"editCopy", "editSelectall"}));

    // An empty field: nothing to select.
    field->setReadOnly(false);
    field->clear();
    EXPECT_FALSE(menus->editSelectall->isEnabled());

    // Focus leaving for a button takes every item along.
    button->setFocus();
    EXPECT_EQ(enabled(), QStringList());

    // What has no target in the program stays disabled.
    for (QAction *group :
         {menus->editFind, menus->editSpelling, menus->editSubstitute, menus->editTransform, menus->editSpeech}) {
        EXPECT_FALSE(group->isEnabled()) << group->objectName().toStdString();
        for (QAction *a : group->menu()->actions())
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }
}
