#include "ActiveWindow.h"
#include "platform/bundle/Bundle.h"
#include "shell/MenuKeys.h"
#include "shell/Menus.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using shell::MenuKeys;
using shell::Menus;

namespace {

const QString kApp = QStringLiteral("Orrery");

// A text field with emacs-style bindings on every Ctrl key, as X11's line
// edits have on Ctrl+E: it claims each such key before shortcuts see it.
class GreedyField : public QLineEdit {
public:
    QStringList keysTaken;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ShortcutOverride && (static_cast<QKeyEvent *>(e)->modifiers() & Qt::ControlModifier)) {
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->modifiers() & Qt::ControlModifier) && e->key() != Qt::Key_Control && e->key() != Qt::Key_Shift)
            keysTaken << QKeySequence(e->keyCombination()).toString();
        QLineEdit::keyPressEvent(e);
    }
};

// The main window with the menu bar and a field, and a second window of
// the program standing for the tour.
struct MenuKeysFixture : ::testing::Test {
    std::unique_ptr<Menus> menus = std::make_unique<Menus>(kApp);
    QWidget main;
    QWidget tour;
    GreedyField *field = new GreedyField;
    std::unique_ptr<MenuKeys> keys;
    QHash<QAction *, int> fired;

    void SetUp() override
    {
        menus->makeNSMenu(kApp);
        auto *rows = new QVBoxLayout(&main);
        rows->addWidget(menus->releaseMenuBar());
        rows->addWidget(field);
        keys = std::make_unique<MenuKeys>(*menus, &main);
        for (QAction *a : keyedItems())
            QObject::connect(a, &QAction::triggered, [this, a] { ++fired[a]; });
        main.show();
        tour.resize(300, 200);
        tour.show();
    }
    void TearDown() override { closeMenus(); }
    static void closeMenus()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Every item with a key outside the Edit menu, whose keys are the
    // fields' own.
    QList<QAction *> keyedItems() const
    {
        QList<QAction *> out;
        const QList<QAction *> edit = menus->editMenu->findChildren<QAction *>();
        for (QAction *a : menus->menuBar()->findChildren<QAction *>())
            if (!a->shortcut().isEmpty() && !edit.contains(a))
                out << a;
        return out;
    }
    void activate(QWidget *w) { ASSERT_TRUE(testwindows::activate(w)); }
    // The items each key fired, as "key -> item" lines.
    QStringList pressEach(QWidget *receiver)
    {
        QStringList out;
        for (QAction *a : keyedItems()) {
            fired.clear();
            QTest::keySequence(receiver, a->shortcut());
            for (auto it = fired.cbegin(); it != fired.cend(); ++it)
                out << a->shortcut().toString() + " -> " + it.key()->objectName() +
                           (it.value() > 1 ? QStringLiteral(" x%1").arg(it.value()) : QString());
        }
        return out;
    }
    QStringList eachKeyFiresItsOwnItem() const
    {
        QStringList out;
        for (QAction *a : keyedItems())
            out << a->shortcut().toString() + " -> " + a->objectName();
        return out;
    }
};

} // namespace

TEST_F(MenuKeysFixture, EveryItemsKeyWorksInEveryWindowOfTheProgram)
{
    ASSERT_GE(keyedItems().size(), 11);
    const QStringList expected = eachKeyFiresItsOwnItem();
    for (const bool inTour : {true, false}) {
        QWidget *window = inTour ? &tour : &main;
        activate(window);
        EXPECT_EQ(pressEach(window), expected) << (inTour ? "tour" : "main window");
    }
}

TEST_F(MenuKeysFixture, ASheetOrADialogKeepsTheKeysFromTheMenuBar)
{
    // A window-modal sheet blocks the bar, from its own window and from the tour.
    QDialog sheet(&main);
    sheet.setWindowModality(Qt::WindowModal);
    auto *sheetField = new QLineEdit(&sheet);
    sheet.show();
    activate(&sheet);
    sheetField->setFocus();
    EXPECT_EQ(pressEach(sheetField), QStringList());
    activate(&tour);
    EXPECT_EQ(pressEach(&tour), QStringList());
    sheet.hide();

    // A dialog that is not modal keeps them while it is the active window;
    // the keys reach its own controls as typed.
    QDialog dialog(&main);
    auto *dialogField = new GreedyField;
    (new QVBoxLayout(&dialog))->addWidget(dialogField);
    dialog.show();
    activate(&dialog);
    dialogField->setFocus();
    EXPECT_EQ(pressEach(dialogField), QStringList());
    EXPECT_TRUE(dialogField->keysTaken.contains("Ctrl+E"));
    activate(&tour);
    EXPECT_EQ(pressEach(&tour), eachKeyFiresItsOwnItem());
}

TEST_F(MenuKeysFixture, MenuKeysWinOverAFieldsOwnBindingsAndTypingIsUnchanged)
{
    activate(&main);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(pressEach(field), eachKeyFiresItsOwnItem());
    EXPECT_EQ(field->keysTaken, QStringList());

    // Letters type as ever; an Edit key is the field's own command.
    field->clear();
    QTest::keyClicks(field, "Io");
    EXPECT_EQ(field->text(), "Io");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->keysTaken, QStringList{"Ctrl+A"});
    EXPECT_EQ(field->selectedText(), "Io");

    // A disabled item leaves its key to the field.
    menus->fileExport->setEnabled(false);
    fired.clear();
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(fired.value(menus->fileExport), 0);
    EXPECT_EQ(field->keysTaken.last(), "Ctrl+E");
}

TEST_F(MenuKeysFixture, F10AndAltWithAMenusLetterOpenTheMenuWithItsTitleAsItWas)
{
    // Each menu takes the first letter of its title that no menu before took.
    const QList<QChar> letters = keys->menuLetters();
    const QList<QChar> expected = {'o', 'f', 'e', 'p', 's', 'w', 'h'};
    EXPECT_EQ(letters, expected);
    const QList<QAction *> bar = menus->menuBar()->actions();
    ASSERT_EQ(bar.size(), expected.size());

    activate(&main);
    field->setFocus();
    const struct {
        QKeySequence keys;
        QMenu *menu;
    } cases[] = {
        {QKeySequence(Qt::Key_F10), menus->appMenu}, {QKeySequence("Alt+O"), menus->appMenu},
        {QKeySequence("Alt+F"), menus->fileMenu},    {QKeySequence("Alt+E"), menus->editMenu},
        {QKeySequence("Alt+P"), menus->planetMenu},  {QKeySequence("Alt+S"), menus->sceneMenu},
        {QKeySequence("Alt+W"), menus->windowMenu},  {QKeySequence("Alt+H"), menus->helpMenu},
    };
    for (const auto &c : cases) {
        QTest::keySequence(field, c.keys);
        EXPECT_EQ(QApplication::activePopupWidget(), c.menu) << c.keys.toString().toStdString();
        closeMenus();
        activate(&main);
    }
    // The titles read as the text table has them, with no mnemonic marks.
    EXPECT_EQ(menus->fileMenu->title(), bundle::localizedString("makeMenuFile"));
    for (QAction *a : bar)
        EXPECT_FALSE(a->text().contains('&')) << a->text().toStdString();

    // A title that changes takes its letter along; the keys stay in the
    // main window.
    menus->fileMenu->setTitle("Document");
    EXPECT_EQ(keys->menuLetters().at(1), QChar('d'));
    QTest::keySequence(field, QKeySequence("Alt+D"));
    EXPECT_EQ(QApplication::activePopupWidget(), menus->fileMenu);
    closeMenus();
    activate(&tour);
    QTest::keySequence(&tour, QKeySequence(Qt::Key_F10));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenuKeysFixture, WindowCommandsActOnTheWindowTheUserWasIn)
{
    activate(&tour);
    EXPECT_EQ(keys->keyWindow(), &tour);
    activate(&main);
    EXPECT_EQ(keys->keyWindow(), &main);

    // A press on the bar makes the window manager activate the main window
    // (here once the menu has closed); the tour stays the window commands
    // act on, and a second press, now in the active main window, keeps it so.
    QMenuBar *bar = menus->menuBar();
    const QPoint file = bar->actionGeometry(menus->fileMenu->menuAction()).center();
    activate(&tour);
    QTest::mousePress(bar, Qt::LeftButton, {}, file);
    closeMenus();
    activate(&main);
    EXPECT_EQ(keys->keyWindow(), &tour);
    QTest::mousePress(bar, Qt::LeftButton, {}, file);
    closeMenus();
    EXPECT_EQ(keys->keyWindow(), &tour);

    // A press anywhere else in the main window makes it the one again.
    activate(&tour);
    QTest::mouseClick(field, Qt::LeftButton);
    activate(&main);
    EXPECT_EQ(keys->keyWindow(), &main);

    // Once the remembered window has gone, the active one is meant.
    activate(&tour);
    QTest::mousePress(bar, Qt::LeftButton, {}, file);
    closeMenus();
    activate(&main);
    tour.hide();
    EXPECT_EQ(keys->keyWindow(), &main);
}
