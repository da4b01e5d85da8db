#include "Settings_fixture.h"

#include "core/helpers/SharedHelpers.h"

#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/log/SystemLog.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <functional>

using settingsdb::exec;
using settingsdb::query;
using settingsdb::readAll;
using settingsdb::writeAll;

namespace {

QStringList valueKeys(int count)
{
    QStringList keys;
    for (int k = 1; k <= count; ++k)
        keys << QStringLiteral("Value%1").arg(k, 2, 10, QLatin1Char('0'));
    return keys;
}

const QStringList kWindowKeys = {"Width0", "Height0", "Left0",  "Top0",    "Width1", "Height1",
                                 "Left1",  "Top1",    "Width2", "Height2", "Left2",  "Top2"};

QString documents()
{
    return files::documentsFolder();
}

QStringList comboItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QString valueOf(const QString &path, const QString &table, const QString &field)
{
    const auto rows = query(path, QStringLiteral("SELECT value FROM %1 WHERE field='%2'").arg(table, field));
    return rows.isEmpty() ? QStringLiteral("<none>") : rows.first().first();
}

} // namespace

// ---------------------------------------------------------------------------
// Creating and reading

TEST_F(SettingsFixture, FirstStartCreatesEachFileWithItsTableAndDefaultRows)
{
    startUp();

    struct Expect {
        int file;
        const char *table;
        const char *sql;
        QStringList keys;
    } expected[] = {
        {0, "Windows", "CREATE TABLE Windows (ID INTEGER PRIMARY KEY AUTOINCREMENT, field text, value text)",
         kWindowKeys},
        {1, "Preferences", "CREATE TABLE Preferences (ID INTEGER PRIMARY KEY AUTOINCREMENT,field text,value text)",
         valueKeys(99)},
        {2, "General", "CREATE TABLE General (ID INTEGER PRIMARY KEY AUTOINCREMENT,field text,value text)",
         valueKeys(24)},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.table);
        const auto schema =
            query(path(e.file),
                  QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name='%1'").arg(QLatin1String(e.table)));
        ASSERT_EQ(schema.size(), 1);
        EXPECT_EQ(schema[0][1], QLatin1String(e.sql));

        const auto rows = query(
            path(e.file), QStringLiteral("SELECT ID, field, value FROM %1 ORDER BY rowid").arg(QLatin1String(e.table)));
        ASSERT_EQ(rows.size(), e.keys.size());
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], (QStringList{QString::number(i + 1), e.keys[i], "0"}));
    }

    // The lists, padded by nothing: the tables were complete.
    EXPECT_EQ(store->checkboxArray, QStringList(24, "0"));
    ASSERT_EQ(store->preferenceArray.size(), 99);
    EXPECT_EQ(store->preferenceArray[0], documents());
    EXPECT_EQ(store->preferenceArray[1], documents());
    EXPECT_EQ(store->preferenceArray.mid(2), QStringList(97, "0"));
    EXPECT_TRUE(store->populateDB0());
    EXPECT_EQ(store->windowArray, QStringList(12, "0"));

    // The controls of the preference sheet, at their fallbacks.
    EXPECT_EQ(view->openField1p()->text(), documents());
    EXPECT_EQ(view->destField2p()->text(), documents());
    EXPECT_EQ(comboItems(view->systempopup1p()),
              (QStringList{"Documents", bundle::localizedString("controlPreferencesOpenOther")}));
    EXPECT_EQ(comboItems(view->systempopup2p()),
              (QStringList{"Documents", bundle::localizedString("controlPreferencesExportOther")}));
    EXPECT_EQ(view->systempopup1p()->currentIndex(), 0);
    EXPECT_EQ(comboItems(view->exportPopup1p()),
              (QStringList{bundle::localizedString("controlPreferencesExportingSelection"), "BMP", "GIF", "JPEG",
                           "JPEG 2000", "PNG", "TIFF"}));
    EXPECT_EQ(view->exportPopup1p()->currentIndex(), 0);
    EXPECT_EQ(view->compressSlider2p()->value(), 85);
    EXPECT_EQ(view->compressLabel2p()->text(), "85%");
    for (int n = 1; n <= 12; ++n)
        EXPECT_FALSE(view->generalCheckbox(n)->isChecked()) << n;
}

TEST_F(SettingsFixture, LaterStartsCreateNothingAndReadTheStoredValuesInRowOrder)
{
    startUp();
    store->saveData2("1", "Value03");
    store->saveData2("1", "Value12");
    store->saveData1("6", "Value03");
    store->saveData0("812", "Width0");
    // Rows taken away by someone else are not put back.
    exec(path(2), "DELETE FROM General WHERE field IN ('Value20','Value21','Value22','Value23','Value24')");
    const QByteArray before[3] = {readAll(path(0)), readAll(path(1)), readAll(path(2))};

    restart();
    startUp();
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(readAll(path(f)), before[f]) << f;
    EXPECT_EQ(query(path(2), "SELECT count(*) FROM General")[0][0], "19");

    ASSERT_EQ(store->checkboxArray.size(), 24); // the missing rows read as "0"
    EXPECT_EQ(store->checkboxArray[2], "1");
    EXPECT_EQ(store->checkboxArray[11], "1");
    EXPECT_EQ(store->checkboxArray.count("1"), 2);
    EXPECT_TRUE(view->generalCheckbox(3)->isChecked());
    EXPECT_TRUE(view->generalCheckbox(12)->isChecked());
    EXPECT_TRUE(store->deleteWithoutConfirmation());
    EXPECT_EQ(view->exportPopup1p()->currentIndex(), 6);
    EXPECT_TRUE(store->populateDB0());
    EXPECT_EQ(store->windowArray[0], "812");
}

TEST_F(SettingsFixture, AnEmptyFileLeftByAnEarlierOpenIsCreatedWithItsRows)
{
    QDir().mkpath(QFileInfo(path(1)).path());
    writeAll(path(1), {});
    startUp();
    EXPECT_EQ(query(path(1), "SELECT count(*) FROM Preferences")[0][0], "99");
}

TEST_F(SettingsFixture, ReadersAndUpdatesNeverCreateAMissingFile)
{
    // Were an empty file left here, the next start would not create the rows.
    store->populateDB1();
    store->populateDB2();
    EXPECT_FALSE(store->populateDB0());
    store->saveData1("70", "Value04");
    for (int f = 0; f < 3; ++f)
        EXPECT_FALSE(QFile::exists(path(f))) << f;
    EXPECT_EQ(store->preferenceArray.size(), 99);
    EXPECT_EQ(view->compressSlider2p()->value(), 85);
}

TEST_F(SettingsFixture, NoApplicationFolderMeansNoFilesAndDefaults)
{
    // The folder's place is taken by a file: nothing can be created under it.
    QDir(core::filePathA("Orrery")).removeRecursively();
    writeAll(core::filePathA("Orrery"), "not a folder");
    startUp();
    EXPECT_FALSE(store->populateDB0());
    EXPECT_EQ(store->preferenceArray[0], documents());
    EXPECT_EQ(store->checkboxArray, QStringList(24, "0"));
    EXPECT_EQ(readAll(core::filePathA("Orrery")), "not a folder");
}

// ---------------------------------------------------------------------------
// Damaged and foreign files

TEST_F(SettingsFixture, DamagedOrForeignFilesAreReadAsDefaultsAndLeftAsTheyWere)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path, const QString &table)> make;
        bool readable;                        // the select itself succeeds
        int failedUpdates = readable ? 0 : 3; // logged; a file that cannot be opened logs nothing
    } cases[] = {
        {"garbage", [](const QString &p, const QString &) { writeAll(p, QByteArray(4096, '\x5a')); }, false},
        {"a folder in its place", [](const QString &p, const QString &) { QDir().mkpath(p); }, false, 0},
        {"truncated header",
         [](const QString &p, const QString &) { writeAll(p, QByteArray("SQLite format 3\0", 16)); }, false},
        {"foreign database",
         [](const QString &p, const QString &) {
             exec(p, "CREATE TABLE notes (body text); INSERT INTO notes VALUES ('x')");
         },
         false},
        {"two columns only",
         [](const QString &p, const QString &t) {
             exec(p, QStringLiteral("CREATE TABLE %1 (field text, value text); INSERT INTO %1 VALUES ('Value50','1')")
                         .arg(t));
         },
         true},
        {"NULL values",
         [](const QString &p, const QString &t) {
             exec(p, QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, field text, value text);"
                                    "INSERT INTO %1 (field, value) VALUES ('Value01', NULL), ('Value02', NULL),"
                                    "('Value03', NULL), ('Value04', NULL)")
                         .arg(t));
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testenv::freshHome();
        QDir().mkpath(core::filePathA("Orrery"));
        const QString tables[3] = {"Windows", "Preferences", "General"};
        QByteArray before[3];
        for (int f = 0; f < 3; ++f) {
            c.make(path(f), tables[f]);
            before[f] = readAll(path(f));
        }
        restart();
        syslogx::Capture log;
        startUp();
        EXPECT_EQ(store->populateDB0(), c.readable);
        if (!c.readable) {
            store->saveData1("70", "Value04");
            store->saveData2("1", "Value01");
            store->saveData0("640", "Width0");
        }

        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(readAll(path(f)), before[f]) << "file " << f;
        EXPECT_EQ(store->windowArray.size(), 12);
        ASSERT_EQ(store->preferenceArray.size(), 99);
        EXPECT_EQ(store->preferenceArray[0], documents());
        EXPECT_EQ(store->checkboxArray, QStringList(24, "0"));
        EXPECT_EQ(view->compressSlider2p()->value(), 85);
        EXPECT_EQ(view->exportPopup1p()->currentIndex(), 0);
        EXPECT_EQ(view->exportPopup1p()->count(), 7);
        EXPECT_FALSE(store->centerWindowAtLaunch());
        const QStringList failed = log.messages().filter("Error while creating update statement");
        EXPECT_EQ(failed.size(), c.failedUpdates) << log.messages().join("\n").toStdString();
        // The files are at fault: the user hears of it.
        ASSERT_EQ(store->problem().has_value(), !c.readable);
        if (!c.readable) {
            EXPECT_EQ(store->problem()->kind, core::SettingsProblem::Kind::Damaged);
        }
    }
}

TEST_F(SettingsFixture, AFailedUpdateWritesSQLitesMessageToTheSystemLog)
{
    QDir().mkpath(core::filePathA("Orrery"));
    writeAll(path(1), QByteArray(2048, '\x01'));
    exec(path(2), "CREATE TABLE other (x)");
    syslogx::Capture log;
    store->saveData1("70", "Value04");
    store->saveData2("1", "Value02");
    EXPECT_EQ(log.messages().filter("Error while creating"),
              (QStringList{"Error while creating update statement. 'file is not a database'",
                           "Error while creating update statement. 'no such table: General'"}));
}

// ---------------------------------------------------------------------------
// Updates

TEST_F(SettingsFixture, UpdatesStoreTheirTextsAsGivenByKey)
{
    startUp();
    const QString texts[] = {
        "70",
        "/home/o'brien/Pictures",
        "x'); DROP TABLE Preferences; --",
        QString::fromUtf8("/home/jos\xc3\xa9/\xe5\x9b\xbe\xe7\x89\x87"),
        "",
    };
    for (const QString &text : texts) {
        store->saveData1(text, "Value01");
        EXPECT_EQ(valueOf(path(1), "Preferences", "Value01"), text.isEmpty() ? QString("") : text);
        store->preferenceArray.clear();
        store->populateDB1();
        // A folder that does not exist reads as Documents; the table keeps the text.
        EXPECT_EQ(store->preferenceArray[0], documents());
    }
    EXPECT_EQ(query(path(1), "SELECT count(*) FROM Preferences")[0][0], "99");

    // A key that names no row changes nothing and adds nothing.
    const QByteArray before = readAll(path(0));
    syslogx::Capture log;
    store->saveData0("5", "Width9");
    store->saveData0("5", "width0");
    EXPECT_EQ(readAll(path(0)), before);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(SettingsFixture, EditingAnEntryOutsideTheListIsIgnored)
{
    startUp();
    const QStringList before = store->preferenceArray;
    store->editData1(-1, "x");
    store->editData1(99, "x");
    store->editData2(24, "x");
    EXPECT_EQ(store->preferenceArray, before);
    store->editData1(2, "5");
    store->editData2(23, "1");
    EXPECT_EQ(store->preferenceArray[2], "5");
    EXPECT_EQ(store->checkboxArray[23], "1");
}

// ---------------------------------------------------------------------------
// What the readers put into the preference sheet

TEST_F(SettingsFixture, StoredFoldersResolveToThemselvesOrToDocuments)
{
    startUp();
    const QString pictures = testenv::home() + "/Pictures of Saturn";
    const QString gone = testenv::home() + "/gone";
    QDir().mkpath(pictures);
    struct Case {
        QString stored, resolved, popupTitle;
    } cases[] = {
        {pictures, pictures, "Pictures of Saturn"},
        {gone, documents(), "Documents"},
        {"0", documents(), "Documents"},
        {"", documents(), "Documents"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        store->saveData1(c.stored, "Value01");
        store->saveData1(c.stored, "Value02");
        store->preferenceArray.clear();
        store->populateDB1();
        EXPECT_EQ(store->preferenceArray[0], c.resolved);
        EXPECT_EQ(store->preferenceArray[1], c.resolved);
        EXPECT_EQ(store->openFolder(), c.resolved);
        EXPECT_EQ(store->exportFolder(), c.resolved);
        EXPECT_EQ(view->openField1p()->text(), c.resolved);
        EXPECT_EQ(view->destField2p()->text(), c.resolved);
        EXPECT_EQ(view->systempopup1p()->count(), 2);
        EXPECT_EQ(view->systempopup1p()->itemText(0), c.popupTitle);
        EXPECT_EQ(view->systempopup2p()->itemText(0), c.popupTitle);
        EXPECT_EQ(view->systempopup1p()->currentIndex(), 0);
        // The table keeps what was stored until the next Save.
        EXPECT_EQ(valueOf(path(1), "Preferences", "Value01"), c.stored);
    }
}

TEST_F(SettingsFixture, ExportFormatAndCompressionTakeTheirFallbacks)
{
    startUp();
    struct Case {
        const char *format;
        int index;
        const char *compression;
        int percent;
    } cases[] = {
        {"5", 5, "40", 40},  {"0", 0, "0", 85},     {"6", 6, "", 85},     {"1", 1, "100", 100}, {"7", 0, "250", 100},
        {"-1", 0, "-5", 85}, {"abc", 0, "abc", 85}, {" 3", 3, " 60", 60}, {"", 0, "1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.compression);
        store->saveData1(c.format, "Value03");
        store->saveData1(c.compression, "Value04");
        store->preferenceArray.clear();
        store->populateDB1();
        EXPECT_EQ(view->exportPopup1p()->count(), 7);
        EXPECT_EQ(view->exportPopup1p()->currentIndex(), c.index);
        EXPECT_EQ(store->exportFormat(), c.index);
        EXPECT_EQ(view->compressSlider2p()->value(), c.percent);
        EXPECT_EQ(view->compressLabel2p()->text(), QString::number(c.percent) + "%");
        EXPECT_EQ(store->compressionPercent(), c.percent);
    }
    EXPECT_EQ(view->compressSlider2p()->minimum(), 1);
    EXPECT_EQ(view->compressSlider2p()->maximum(), 100);
}

TEST_F(SettingsFixture, GeneralBoxesAreTheLiveOptions)
{
    startUp();
    const char *stored[12] = {"1", "1", "0", "1", "0", "1", "2", "abc", " 1", "", "0", "1"};
    for (int k = 0; k < 12; ++k)
        store->saveData2(stored[k], QStringLiteral("Value%1").arg(k + 1, 2, 10, QLatin1Char('0')));
    store->checkboxArray.clear();
    store->populateDB2();
    const bool on[12] = {true, true, false, true, false, true, false, false, true, false, false, true};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(view->generalCheckbox(k + 1)->isChecked(), on[k]) << "box " << k + 1;
    EXPECT_TRUE(store->centerWindowAtLaunch());
    EXPECT_TRUE(store->hideIntroductionAtLaunch());
    EXPECT_FALSE(store->deleteWithoutConfirmation());
    EXPECT_TRUE(store->includeBackgroundByDefault());
    EXPECT_FALSE(store->newSystemWithoutConfirmation());

    // A box changed and not saved acts at once; the next read restores it.
    view->generalCheckbox(3)->setChecked(true);
    EXPECT_TRUE(store->deleteWithoutConfirmation());
    EXPECT_EQ(valueOf(path(2), "General", "Value03"), "0");
    store->checkboxArray.clear();
    store->populateDB2();
    EXPECT_FALSE(store->deleteWithoutConfirmation());
}

TEST_F(SettingsFixture, NamedSettingsReachTheirRowEntryAndBoxInOneCall)
{
    startUp();
    for (const core::NamedSetting &s : core::kGeneralSettings) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(QLatin1String(s.key), core::rowKey(s.index));
        EXPECT_EQ(view->generalCheckbox(s.checkbox)->objectName(),
                  QStringLiteral("generalCheckbox%1p").arg(s.checkbox, 2, 10, QLatin1Char('0')));
    }
    for (const core::NamedSetting &s : core::kPreferenceSettings)
        EXPECT_EQ(QLatin1String(s.key), core::rowKey(s.index)) << s.name;

    // Each option on its own: its box, its stored row and nothing else.
    const core::GeneralOption options[] = {
        core::GeneralOption::CenterWindowAtLaunch, core::GeneralOption::HideIntroductionAtLaunch,
        core::GeneralOption::DeleteWithoutConfirmation, core::GeneralOption::IncludeBackgroundByDefault,
        core::GeneralOption::NewSystemWithoutConfirmation};
    for (core::GeneralOption o : options) {
        const core::NamedSetting &s = core::setting(o);
        SCOPED_TRACE(s.name);
        store->setOption(o, true);
        EXPECT_TRUE(view->generalCheckbox(s.checkbox)->isChecked());
        EXPECT_EQ(valueOf(path(2), "General", s.key), "1");
        for (core::GeneralOption other : options)
            EXPECT_EQ(store->option(other), other == o);
        store->setOption(o, false);
        EXPECT_EQ(valueOf(path(2), "General", s.key), "0");
    }

    store->setOption(core::GeneralOption::HideIntroductionAtLaunch, true);
    store->setPreference(core::Preference::ExportFormat, QStringLiteral("4"));
    EXPECT_EQ(store->exportFormat(), 4);
    restart();
    startUp();
    EXPECT_TRUE(store->hideIntroductionAtLaunch());
    EXPECT_EQ(store->preference(core::Preference::ExportFormat), QStringLiteral("4"));
    EXPECT_EQ(valueOf(path(1), "Preferences", "Value03"), "4");
}
