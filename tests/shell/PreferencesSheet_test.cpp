/*
 * Drives the preferences sheet against a live view and settings store, and checks the outcome in
 * three places: the controls, the store's current values, and the rows in the SQLite files, read
 * through a connection of their own. The fixture opens and fills the databases before it builds
 * the sheet. From there a test opens the sheet, changes controls and ends with save, close or a
 * key press. Two counters tell whether the menu state was taken at opening and put back at
 * closing. File dialogs are scripted, and the save failure handler can be replaced.
 */
#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsStore.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Sheet.h"
#include "shell/PreferencesSheet.h"
#include "shell/PreferencesView.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <sqlite3.h>

using shell::PreferencesSheet;

namespace {

const QString kApp = QStringLiteral("Orrery");

// The sheet over a real view and store in the test's own HOME, on a plain
// window, with the snapshot calls counted.
class PreferencesSheetTest : public testing::Test {
protected:
    // The order matters: SQLite creates a database file but not its folder, so the folder comes
    // first, and the tables are filled before the sheet is built on the store. The two callbacks
    // capture `this`, and since gtest builds a new fixture for each test, the counters start at
    // zero every time.
    PreferencesSheetTest()
    {
        window.resize(900, 700);
        window.show();
        core::createFolder(core::filePathA(kApp));
        store.openCreateDB0();
        store.openCreateDB1();
        store.openCreateDB2();
        store.populateDB2();
        store.populateDB1();
        PreferencesSheet::MenuSnapshot menus;
        menus.saveMenuStatus = [this] {
            ++saves;
            return true;
        };
        menus.loadMenuStatus = [this] { ++loads; };
        sheet = std::make_unique<PreferencesSheet>(view, store, menus, &window);
    }

    // The stored rows as they stand in the files.
    static QStringList storedValues(const QString &path, const char *table)
    {
        // A file that does not open or a statement that does not compile leaves this list empty,
        // so callers that index it rely on the rows being there.
        QStringList values;
        sqlite3 *db = nullptr;
        // Read-only, so that looking at a missing file cannot create it.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            // SQLite cannot bind a table name as a parameter, hence the concatenation. Ordering by
            // ID ties a position in the list to one setting.
            const QByteArray sql = QByteArray("SELECT value FROM ") + table + " ORDER BY ID";
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            // Finalizing a null statement does nothing, which covers a failed prepare. The handle
            // below is closed after a failed open too, because SQLite may hand one out even then.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return values;
    }
    // Positions 0 to 3 are the open folder, the export folder, the format index and the quality.
    QStringList storedPreferences() { return storedValues(core::filePath1(kApp), "Preferences"); }
    // Box n of the view is at position n - 1.
    QStringList storedOptions() { return storedValues(core::filePath2(kApp), "General"); }

    QWidget window;
    shell::PreferencesView view;
    // Built from the view's controls, so `view` has to be declared above it.
    core::SettingsStore store{kApp, view.settingsControls()};
    // Declared after the window, the view and the store, so it is destroyed before the objects it
    // was given.
    std::unique_ptr<PreferencesSheet> sheet;
    int saves = 0;
    int loads = 0;
};

} // namespace

TEST_F(PreferencesSheetTest, OpensOnceAsASheetOfTheWindowWithTheSnapshotTaken)
{
    sheet->openPreferences();
    ASSERT_TRUE(sheet->isPreferencesOpen());
    ASSERT_NE(sheet->preferenceSheet(), nullptr);
    EXPECT_EQ(sheet->preferenceSheet()->size(), QSize(620, 530));
    EXPECT_EQ(ui::attachedSheet(&window), sheet->preferenceSheet());
    // The view is not the sheet's content itself: it sits inside the content widget that
    // preferenceView() returns.
    EXPECT_EQ(view.parentWidget(), sheet->preferenceView());
    EXPECT_TRUE(view.isVisibleTo(sheet->preferenceSheet()));
    EXPECT_EQ(saves, 1);

    ui::Sheet *first = sheet->preferenceSheet();
    sheet->openPreferences(); // a second open does nothing
    EXPECT_EQ(sheet->preferenceSheet(), first);
    EXPECT_EQ(saves, 1);

    sheet->close1pClicked();
    EXPECT_FALSE(sheet->isPreferencesOpen());
    // The sheet object is still there after the close, only hidden; the reopening test below
    // relies on that as well.
    EXPECT_FALSE(sheet->preferenceSheet()->isVisible());
    EXPECT_EQ(loads, 1);
}

TEST_F(PreferencesSheetTest, SaveStoresEveryControlInItsRow)
{
    struct Case {
        const char *name;
        QString openFolder;
        QString exportFolder;
        int format;
        int quality;
        unsigned boxes; // bit n-1 is box n
        QStringList preferences;
    };
    const QString docs = files::documentsFolder();
    const QString here = testenv::scratch();
    QDir().mkpath(here);
    // The cases share one store, so each must overwrite what the one before left. 0xFE0 has bits 5
    // to 11 set, which is boxes 6 to 12; coming after 0xFFF, it also proves that boxes 1 to 5 are
    // written back to "0".
    const Case cases[] = {
        {"no format, empty folder", QString(), here, 0, 85, 0x000, {QString(), here, "0", "85"}},
        {"TIFF at full quality", here, docs, 6, 100, 0xFFF, {here, docs, "6", "100"}},
        {"PNG, the last boxes only", docs, here, 5, 1, 0xFE0, {docs, here, "5", "1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counters run on through the loop, and the checks below expect one snapshot and one
        // restore per round.
        saves = loads = 0;
        sheet->openPreferences();
        view.openField1p()->setText(c.openFolder);
        view.destField2p()->setText(c.exportFolder);
        view.exportPopup1p()->setCurrentIndex(c.format);
        view.compressSlider2p()->setValue(c.quality);
        for (int n = 1; n <= 12; ++n)
            view.generalCheckbox(n)->setChecked(c.boxes & (1u << (n - 1)));
        sheet->save1pClicked();

        EXPECT_FALSE(sheet->isPreferencesOpen());
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(loads, 1);
        // mid() returns fewer items when rows are missing, so an unreadable table shows as a
        // mismatch and not as a bad index.
        EXPECT_EQ(storedPreferences().mid(0, 4), c.preferences);
        const QStringList options = storedOptions();
        for (int n = 1; n <= 12; ++n)
            EXPECT_EQ(options.at(n - 1), (c.boxes & (1u << (n - 1))) ? "1" : "0") << "box " << n;
        // The lists the program reads hold the saved values, the folders resolved.
        EXPECT_EQ(store.openFolder(), c.openFolder.isEmpty() ? docs : c.openFolder);
        EXPECT_EQ(store.exportFormat(), c.format);
        EXPECT_EQ(store.compressionPercent(), c.quality);
    }
}

TEST_F(PreferencesSheetTest, CloseStoresNothingButTheBoxesActAtOnceUntilTheNextOpening)
{
    // Box 3 drives this setting. If it were already on, the check after the close would prove
    // nothing.
    ASSERT_FALSE(store.deleteWithoutConfirmation());
    sheet->openPreferences();
    view.generalCheckbox(3)->setChecked(true);
    view.compressSlider2p()->setValue(40);
    view.exportPopup1p()->setCurrentIndex(2);
    sheet->close1pClicked();

    EXPECT_TRUE(store.deleteWithoutConfirmation()); // live for the run
    EXPECT_EQ(storedOptions().at(2), "0");
    // The untouched quality row holds "0" while the store reports 85, so the raw row and the value
    // in use are not the same thing. The slider's 40 reached neither of them.
    EXPECT_EQ(storedPreferences().at(3), "0");
    EXPECT_EQ(store.compressionPercent(), 85);

    sheet->openPreferences(); // the stored values again, in every control
    EXPECT_FALSE(view.generalCheckbox(3)->isChecked());
    EXPECT_FALSE(store.deleteWithoutConfirmation());
    EXPECT_EQ(view.compressSlider2p()->value(), 85);
    EXPECT_EQ(view.compressLabel2p()->text(), "85%");
    // Back from 2 to the stored 0. The seven items match the format indexes 0 to 6 that the save
    // test uses.
    EXPECT_EQ(view.exportPopup1p()->currentIndex(), 0);
    EXPECT_EQ(view.exportPopup1p()->count(), 7);
}

TEST_F(PreferencesSheetTest, SliderShowsItsValueWithAPercentSign)
{
    sheet->openPreferences();
    // No save happens here: the label has to follow the slider's change itself, not the opening of
    // the sheet.
    view.compressSlider2p()->setValue(100);
    EXPECT_EQ(view.compressLabel2p()->text(), "100%");
    view.compressSlider2p()->setValue(1);
    EXPECT_EQ(view.compressLabel2p()->text(), "1%");
}

TEST_F(PreferencesSheetTest, FolderPopupsAskForAFolderOnTheirSecondItemOnly)
{
    // Stands in for the folder panel: it records the requests and replies with what cancel() or
    // answer() has set beforehand, so no test waits for a user.
    ui::ScriptedFileDialogs dialogs;
    const QString chosen = testenv::scratch() + QStringLiteral("/Pictures out");
    QDir().mkpath(chosen);
    const QString gone = testenv::scratch() + QStringLiteral("/gone");
    sheet->openPreferences();
    QComboBox *popup = view.systempopup2p();
    QLineEdit *field = view.destField2p();

    // Item 0 is the folder itself: nothing happens.
    popup->setCurrentIndex(0);
    // setCurrentIndex() from code does not emit `activated`, so the handler is called by hand
    // after each change of index.
    sheet->systempop2pSelected();
    EXPECT_TRUE(dialogs.requests.isEmpty());

    // Cancel: the field stays, the popup shows the folder again. A folder
    // that no longer exists starts the panel in Documents.
    field->setText(gone);
    popup->setCurrentIndex(1);
    // The reply has to be set before the handler runs, because the request is made and answered
    // inside that call.
    dialogs.cancel();
    sheet->systempop2pSelected();
    ASSERT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(dialogs.requests[0].mode, ui::FileDialogRequest::Mode::OpenFolder);
    EXPECT_EQ(dialogs.requests[0].directory, files::documentsFolder());
    EXPECT_EQ(field->text(), gone);
    EXPECT_EQ(popup->currentIndex(), 0);

    // OK: the field takes the folder; the popup shows it with the Other item.
    field->setText(testenv::scratch());
    popup->setCurrentIndex(1);
    dialogs.answer(chosen);
    sheet->systempop2pSelected();
    ASSERT_EQ(dialogs.requests.size(), 2);
    // A folder that exists is where the panel starts, unlike the missing one above.
    EXPECT_EQ(dialogs.requests[1].directory, testenv::scratch());
    EXPECT_EQ(field->text(), chosen);
    // Still two items: the chosen folder replaces the first entry and is not added to the list.
    ASSERT_EQ(popup->count(), 2);
    EXPECT_EQ(popup->itemText(0), "Pictures out");
    EXPECT_EQ(popup->itemText(1), bundle::localizedString("preferencesOther"));
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_TRUE(view.openField1p()->text() != chosen); // the other group is untouched

    // The default button gives Documents; nothing is stored.
    sheet->default2pClicked();
    EXPECT_EQ(field->text(), files::documentsFolder());
    EXPECT_EQ(popup->itemText(0), core::getlastpath(files::documentsFolder()));
    // Row 1 keeps its initial "0" after both a chosen folder and the default button; these change
    // the controls, and writing is left to save.
    EXPECT_EQ(storedPreferences().at(1), "0");
}

TEST_F(PreferencesSheetTest, ChoosingTheShownItemThroughThePopupStillActs)
{
    ui::ScriptedFileDialogs dialogs;
    sheet->openPreferences();
    QComboBox *popup = view.systempopup1p();
    popup->setCurrentIndex(1);
    dialogs.cancel();
    // `activated` comes also when the chosen item is the one already shown.
    emit popup->activated(1);
    EXPECT_EQ(dialogs.requests.size(), 1);
    EXPECT_EQ(popup->currentIndex(), 0);
}

TEST_F(PreferencesSheetTest, ReopenedAtOnceTheSheetStaysCompleteAfterTheDelayedDetach)
{
    sheet->openPreferences();
    // QPointer turns null if the sheet is deleted, so the comparison below does not read a
    // dangling pointer.
    QPointer<ui::Sheet> first = sheet->preferenceSheet();
    sheet->close1pClicked();
    sheet->openPreferences();
    ASSERT_TRUE(sheet->isPreferencesOpen());
    QPointer<QWidget> content = sheet->preferenceView();
    ASSERT_NE(sheet->preferenceSheet(), first.data());

    // Past the delay of the first sheet's detach, the new sheet still holds its view.
    QTest::qWait(PreferencesSheet::kDetachDelayMs + 200);
    ASSERT_TRUE(content);
    EXPECT_EQ(sheet->preferenceSheet()->contentView(), content.data());
    EXPECT_EQ(view.parentWidget(), content.data());
    EXPECT_TRUE(view.isVisibleTo(sheet->preferenceSheet()));
    EXPECT_TRUE(view.saveButton1p()->isVisibleTo(sheet->preferenceSheet()));

    // A plain close lets the content go after the delay, and the view survives it.
    sheet->close1pClicked();
    ui::Sheet *closed = sheet->preferenceSheet();
    // Polled with a limit of 3 s, as the content is let go by a timer some time after
    // close1pClicked() has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed->contentView() == nullptr; }, 3000));
    EXPECT_EQ(view.parentWidget(), content.data());
}

TEST_F(PreferencesSheetTest, EscapeClosesWithoutStoring)
{
    sheet->openPreferences();
    view.generalCheckbox(7)->setChecked(true);
    // The key goes to the sheet, not to a control, and has the effects of a close: the menu state
    // is restored once and row 6, for box 7, keeps "0".
    QTest::keyClick(sheet->preferenceSheet(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isPreferencesOpen());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(storedOptions().at(6), "0");
}

TEST_F(PreferencesSheetTest, AFileThatCannotBeWrittenIsNamedOnceAndTheRestIsStored)
{
    // A damaged preferences file: its four rows fail, the twelve options still go in.
    const QString damaged = core::filePath1(kApp);
    {
        // The inner scope closes the file, so the bytes are flushed before the sheet tries to
        // write. A run of 'x' lacks the SQLite header, so statements on this file fail.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    }
    QStringList named;
    int told = 0;
    // Replaces the alert with a recorder. Four rows fail in one file, yet the handler must run
    // once and list the path once.
    sheet->setSaveFailureHandler([&](const QStringList &files) {
        named = files;
        ++told;
    });
    syslogx::Capture log;
    sheet->openPreferences();
    view.generalCheckbox(1)->setChecked(true);
    sheet->save1pClicked();

    EXPECT_EQ(told, 1);
    EXPECT_EQ(named, QStringList{damaged});
    // A failed write does not hold the sheet open, and the menu state is restored as after a good
    // save.
    EXPECT_FALSE(sheet->isPreferencesOpen());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(storedOptions().at(0), "1");
    int lines = 0;
    for (const QString &m : log.messages())
        lines += m.startsWith(QStringLiteral("Error while creating update statement.")) ? 1 : 0;
    EXPECT_EQ(lines, 4);
    // The file is left as it was.
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(4096, 'x'));
}

TEST_F(PreferencesSheetTest, TheDefaultFailureAlertHangsOnTheWindow)
{
    const QString damaged = core::filePath2(kApp);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(2048, 'y'));
    }
    // No handler is set here, so the failure takes the default path. The damaged file is the
    // options file this time.
    sheet->openPreferences();
    sheet->save1pClicked();
    QDialog *alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // findChild() gives null until the alert exists, so the lookup is repeated inside the
            // wait.
            alert = window.findChild<QDialog *>(QStringLiteral("preferencesSaveFailedAlert"));
            return alert && alert->isVisible();
        },
        3000));
    bool names = false;
    for (QLabel *label : alert->findChildren<QLabel *>())
        names = names || label->text().contains(damaged);
    EXPECT_TRUE(names);
    QTest::keyClick(alert, Qt::Key_Return);
}

TEST_F(PreferencesSheetTest, ReturnSavesFromAnyControlAndSpacePressesTheFocusedButton)
{
    sheet->openPreferences();
    // A control on a hidden page cannot take the keyboard focus, so the page is brought forward
    // before setFocus().
    view.tabView1p()->setCurrentIndex(1);
    view.defaultButton1p()->setFocus();
    QTest::keyClick(view.defaultButton1p(), Qt::Key_Space);
    EXPECT_EQ(view.openField1p()->text(), files::documentsFolder());
    EXPECT_TRUE(sheet->isPreferencesOpen());

    view.tabView1p()->setCurrentIndex(2);
    view.exportPopup1p()->setFocus();
    view.exportPopup1p()->setCurrentIndex(4);
    // Return in the popup must save and close, not just be used up by the popup; format 4 in row 2
    // proves that the save ran.
    QTest::keyClick(view.exportPopup1p(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isPreferencesOpen());
    EXPECT_EQ(storedPreferences().at(2), "4");
}
