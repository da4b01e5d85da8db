/*
 * Keeps settings as text in three SQLite tables and carries them between disk, string lists in
 * memory and the preference controls. A SettingsTable describes each table, so one create, one
 * read and one update routine serve all three. The openCreateDB calls belong before the populateDB
 * calls, because reading and updating refuse to make a missing file. The populateDB calls fill the
 * lists, and the typed getters at the end turn list entries into usable values with a fallback for
 * unset ones. The single connection is shared state, but each operation opens it and closes it
 * again before returning.
 */
#include "core/SettingsStore.h"

#include "core/SharedHelpers.h"
#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/log/SystemLog.h"
#include "platform/text/NumberText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <sqlite3.h>

namespace core {

// What the shared routines need to know about one table. The two writing statements take their
// parameters in opposite order: insertSql binds the key first and then the value, updateSql the
// value first and then the key. `keys` decides which rows a new file gets and in what order, while
// `rows` is the least number of entries a read delivers.
struct SettingsTable {
    QString (*path)(const QString &appName);
    const char *createSql;
    const char *insertSql;
    const char *selectSql;
    const char *updateSql;
    QStringList (*keys)();
    int rows;
};

namespace {

// Yields twelve keys grouped by window: Width0, Height0, Left0, Top0, then Width1 and so on to
// Top2. The order matters because entries are later addressed by their position, so a new key
// inserted in the middle would shift those after it.
QStringList windowKeys()
{
    QStringList keys;
    for (int w = 0; w < 3; ++w)
        for (const char *name : {"Width", "Height", "Left", "Top"})
            keys << QLatin1String(name) + QString::number(w);
    return keys;
}

QStringList valueKeys(int count)
{
    QStringList keys;
    for (int k = 0; k < count; ++k)
        keys << rowKey(k);
    return keys;
}

QStringList preferenceKeys()
{
    return valueKeys(SettingsStore::kPreferenceRows);
}
QStringList generalKeys()
{
    return valueKeys(SettingsStore::kGeneralRows);
}

// Text stored in every new row and used to fill gaps on reading. It doubles as the "never set"
// mark, so a preference whose real value is 0 cannot be told apart from one that was never chosen.
const char *const kUnsetValue = "0";

// RAII for a prepared statement.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql)
    {
        // A failed prepare leaves the object false instead of throwing, so callers test it before
        // binding. Finalising a null statement does nothing, which keeps the destructor valid in
        // that case too.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalise the same statement twice.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }

    // Parameter indexes count from 1, as SQLite numbers them. A null QString is bound as empty
    // text and not as SQL NULL, since the converted byte array still points at an empty string.
    bool bindText(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; `utf8` is gone when this returns, while
        // the statement is stepped only afterwards.
        return sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void configure(sqlite3 *db)
{
    // Waits up to 250 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 250);
    // The rollback journal still guards every write against a crash of the
    // program; only the waits for the disk go (several milliseconds each on
    // a slow disk, for a handful of small rows).
    exec(db, "PRAGMA synchronous=OFF");
}

void padTo(QStringList &list, int rows)
{
    while (list.size() < rows)
        list << QLatin1String(kUnsetValue);
}

// A file that holds nothing at all: what SQLite's open leaves behind where
// there was no file, or an earlier creation that could not finish.
bool isEmptyRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() == 0;
}

// Only ever called on a file that this run has just made from nothing.
void removeDatabaseFile(const QString &path)
{
    QFile::remove(path);
    // SQLite names the rollback journal after the database. One left behind would lie beside the
    // next file made at this path.
    QFile::remove(path + QLatin1String("-journal"));
}

// ---------------------------------------------------------------------------
// The three tables

const SettingsTable *windowsTable()
{
    static const SettingsTable table{
        &filePath0,
        "CREATE TABLE IF NOT EXISTS Windows (ID INTEGER PRIMARY KEY AUTOINCREMENT, field text, value text)",
        "INSERT INTO Windows (field,value) values (?,?)",
        "Select * From Windows",
        "update Windows set value=? where field=?",
        &windowKeys,
        SettingsStore::kWindowRows,
    };
    return &table;
}

const SettingsTable *preferencesTable()
{
    static const SettingsTable table{
        &filePath1,
        "CREATE TABLE IF NOT EXISTS Preferences (ID INTEGER PRIMARY KEY AUTOINCREMENT,field text,value text)",
        "INSERT INTO Preferences (field,value) values (?,?)",
        "Select * From Preferences",
        "update Preferences set value=? where field=?",
        &preferenceKeys,
        SettingsStore::kPreferenceRows,
    };
    return &table;
}

const SettingsTable *generalTable()
{
    static const SettingsTable table{
        &filePath2,
        "CREATE TABLE IF NOT EXISTS General (ID INTEGER PRIMARY KEY AUTOINCREMENT,field text,value text)",
        "INSERT INTO General (field,value) values (?,?)",
        "Select * From General",
        "update General set value=? where field=?",
        &generalKeys,
        SettingsStore::kGeneralRows,
    };
    return &table;
}

} // namespace

SettingsStore::SettingsStore(QString appName, PreferenceControls controls)
    : m_appName(std::move(appName)), m_controls(controls)
{
}

SettingsStore::~SettingsStore()
{
    close();
}

// ---------------------------------------------------------------------------
// Connection

bool SettingsStore::open(const QString &path, bool create)
{
    // Drops a connection still held, so that assigning the new handle cannot leak the old one.
    close();
    // Only create() may make the file: a reader or an update that finds no
    // file must not leave an empty one behind, which would stop the next
    // start from creating the file with its rows.
    const QByteArray name = QFile::encodeName(path);
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // SQLite usually hands out a handle even when opening fails, and it has to be released;
    // close() does so and also resets the member to null.
    if (sqlite3_open_v2(name.constData(), &m_connection, flags, nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    configure(m_connection);
    return true;
}

void SettingsStore::close()
{
    if (m_connection) {
        // The _v2 form tolerates statements that are not yet finalised: the connection then lives
        // on until the last of them goes. read() depends on this, as its select statement is still
        // in scope when it closes.
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Create procedure

void SettingsStore::create(const SettingsTable &table)
{
    const QString path = table.path(m_appName);
    // An empty file counts as missing and gets its table and rows. A file with any content is left
    // as it is, even if rows are absent from it.
    const bool leftEmpty = isEmptyRegularFile(path);
    if (fileExists(path) && !leftEmpty)
        return;
    if (!open(path, true))
        return;

    // Table and rows go into one transaction, so the file ends up with all its keys or with none
    // of them.
    bool ok = exec(m_connection, "BEGIN") && exec(m_connection, table.createSql);
    if (ok) {
        // Keys and values are bound, never pasted into the statement.
        Statement insert(m_connection, table.insertSql);
        // If the prepare failed, the loop below stops at its first key and the failure takes the
        // rollback path.
        ok = bool(insert);
        const QString unset = QLatin1String(kUnsetValue);
        for (const QString &key : table.keys()) {
            if (!ok)
                break;
            // The reset is required between rows: SQLite refuses to bind to a statement that has
            // been stepped and not reset.
            ok = insert.bindText(1, key) && insert.bindText(2, unset) && sqlite3_step(insert.get()) == SQLITE_DONE &&
                 sqlite3_reset(insert.get()) == SQLITE_OK;
        }
    }
    ok = ok && exec(m_connection, "COMMIT");
    // If BEGIN itself failed there is nothing to roll back; the resulting error is ignored.
    if (!ok)
        exec(m_connection, "ROLLBACK");
    close();
    // A half-made file would never be made again; take away what this call
    // created so that the next start tries afresh.
    if (!ok)
        removeDatabaseFile(path);
}

void SettingsStore::openCreateDB0()
{
    create(*windowsTable());
}
void SettingsStore::openCreateDB1()
{
    create(*preferencesTable());
}
void SettingsStore::openCreateDB2()
{
    create(*generalTable());
}

// ---------------------------------------------------------------------------
// Read procedure

bool SettingsStore::read(const SettingsTable &table, QStringList &list)
{
    // Becomes true only when stepping ends in SQLITE_DONE. A missing file, a failed prepare or an
    // error halfway through the rows gives false, though the list is still padded to its minimum
    // length.
    bool readAll = false;
    if (open(table.path(m_appName))) {
        Statement select(m_connection, table.selectSql);
        if (select) {
            // Columns count from 0 in the order ID, field, value, so the value is column 2 and at
            // least three columns are needed.
            const bool hasValueColumn = sqlite3_column_count(select.get()) >= 3;
            int rc;
            while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
                // A foreign table without a third column, or a NULL there,
                // reads as unset.
                const auto *text = hasValueColumn ? sqlite3_column_text(select.get(), 2) : nullptr;
                list << (text ? QString::fromUtf8(reinterpret_cast<const char *>(text),
                                                  sqlite3_column_bytes(select.get(), 2))
                              : QLatin1String(kUnsetValue));
            }
            readAll = rc == SQLITE_DONE;
        }
        close();
    }
    // Readers address the entries by position: a short or unreadable table
    // must not leave them reading past the end.
    padTo(list, table.rows);
    return readAll;
}

bool SettingsStore::populateDB0()
{
    return read(*windowsTable(), windowArray);
}

void SettingsStore::populateDB1()
{
    // The result is not needed here: padding guarantees the entries, and unset ones are replaced
    // by defaults below.
    read(*preferencesTable(), preferenceArray);

    const QString openFolder = resolveFolder(Preference::OpenFolder);
    if (m_controls.openField1p)
        m_controls.openField1p->setText(openFolder);
    fillFolderPopup(m_controls.systempopup1p, openFolder, "controlPreferencesOpenOther");
    // Puts the resolved folder back into the list in memory only. If the stored folder has
    // vanished, say an unplugged disk, this run uses the documents folder while the row on disk
    // keeps the old path.
    editData1(setting(Preference::OpenFolder).index, openFolder);

    const QString exportFolder = resolveFolder(Preference::ExportFolder);
    if (m_controls.destField2p)
        m_controls.destField2p->setText(exportFolder);
    fillFolderPopup(m_controls.systempopup2p, exportFolder, "controlPreferencesExportOther");
    editData1(setting(Preference::ExportFolder).index, exportFolder);

    if (QComboBox *popup = m_controls.exportPopup1p) {
        // Filled afresh each time, so repeated reads keep exactly seven items.
        popup->clear();
        popup->addItems({bundle::localizedString(QStringLiteral("controlPreferencesExportingSelection")),
                         QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("JPEG"),
                         QStringLiteral("JPEG 2000"), QStringLiteral("PNG"), QStringLiteral("TIFF")});
        // The item order above is the stored number's meaning: "5" selects PNG, and 0 the
        // localized first entry. Reordering the items would change what existing files mean.
        popup->setCurrentIndex(exportFormatIndex(preference(Preference::ExportFormat)));
    }

    const int percent = compressionFromText(preference(Preference::CompressionPercent));
    if (m_controls.compressSlider2p)
        m_controls.compressSlider2p->setValue(percent);
    if (m_controls.compressLabel2p)
        m_controls.compressLabel2p->setText(QString::number(percent) + QLatin1Char('%'));
}

void SettingsStore::populateDB2()
{
    // The at(k) below needs an entry for each checkbox, so there must be no more checkboxes than
    // kGeneralRows, the length that read() pads to.
    read(*generalTable(), checkboxArray);
    for (int k = 0; k < int(m_controls.generalCheckboxes.size()); ++k)
        if (QCheckBox *box = m_controls.generalCheckboxes[k])
            box->setChecked(numtext::intValue(checkboxArray.at(k)) == 1);
}

// Checks the disk on every call, so a folder removed during the run falls back to the documents
// folder at the next request.
QString SettingsStore::resolveFolder(Preference folder) const
{
    QString stored = preference(folder);
    if (!isUnset(stored) && fileExists(stored))
        return stored;
    return files::documentsFolder();
}

// Item 0 is the current folder, shown by its last path component, and item 1 the "other" entry.
// Selecting item 0 afterwards makes the popup show the folder in use.
void fillFolderPopup(QComboBox *popup, const QString &folder, const char *otherKey)
{
    if (!popup)
        return;
    const QFileIconProvider icons;
    const QIcon icon = icons.icon(QFileInfo(folder));
    popup->clear();
    popup->setIconSize(QSize(16, 16));
    popup->addItem(icon, getlastpath(folder));
    popup->addItem(bundle::localizedString(QLatin1String(otherKey)));
    popup->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------
// Update procedure

bool SettingsStore::update(const SettingsTable &table, const QString &value, const QString &field)
{
    if (!open(table.path(m_appName)))
        return false;
    bool stored = false;
    {
        Statement statement(m_connection, table.updateSql);
        // The prepare fails, for instance, when the file exists but lacks the table. The message
        // is fetched here because it belongs to the connection, which is closed below.
        if (!statement) {
            syslogx::write(QStringLiteral("Error while creating update statement. '%1'")
                               .arg(QString::fromUtf8(sqlite3_errmsg(m_connection))));
        } else if (statement.bindText(1, value) && statement.bindText(2, field)) {
            // A key that names no row changes nothing and is no failure.
            stored = sqlite3_step(statement.get()) == SQLITE_DONE;
        }
    } // finalised before the close
    close();
    return stored;
}

bool SettingsStore::saveData0(const QString &value, const QString &field)
{
    return update(*windowsTable(), value, field);
}
bool SettingsStore::saveData1(const QString &value, const QString &field)
{
    return update(*preferencesTable(), value, field);
}
bool SettingsStore::saveData2(const QString &value, const QString &field)
{
    return update(*generalTable(), value, field);
}

// Changes the list only; saveData1 is what reaches the disk. An index outside the list, as before
// the first populateDB1, is ignored.
void SettingsStore::editData1(qint64 index, const QString &text)
{
    if (index >= 0 && index < preferenceArray.size())
        preferenceArray[index] = text;
}

void SettingsStore::editData2(qint64 index, const QString &text)
{
    if (index >= 0 && index < checkboxArray.size())
        checkboxArray[index] = text;
}

// ---------------------------------------------------------------------------
// Values as their readers use them

bool SettingsStore::isUnset(const QString &value)
{
    return value.isEmpty() || value == QLatin1String(kUnsetValue);
}

// Accepts 0 to 6, the positions in the export popup. "4" gives 4, while "7", "-1" and unset text
// give 0.
int SettingsStore::exportFormatIndex(const QString &value)
{
    if (isUnset(value))
        return 0;
    const int index = numtext::intValue(value);
    return index >= 0 && index <= 6 ? index : 0;
}

// Anything below 1 counts as not chosen and yields the default, and larger numbers are capped:
// "40" gives 40, "250" gives 100, "0" and "-5" give kDefaultCompression.
int SettingsStore::compressionFromText(const QString &value)
{
    const int percent = isUnset(value) ? 0 : numtext::intValue(value);
    if (percent < 1)
        return kDefaultCompression;
    return percent > 100 ? 100 : percent;
}

QString SettingsStore::openFolder() const
{
    return resolveFolder(Preference::OpenFolder);
}

QString SettingsStore::exportFolder() const
{
    return resolveFolder(Preference::ExportFolder);
}

int SettingsStore::exportFormat() const
{
    return exportFormatIndex(preference(Preference::ExportFormat));
}

int SettingsStore::compressionPercent() const
{
    return compressionFromText(preference(Preference::CompressionPercent));
}

// The checkbox, where there is one, outranks the list, so a click counts before it is saved.
// Checkbox numbers start at 1, hence the subtraction, whereas `index` is used directly as a list
// position.
bool SettingsStore::option(GeneralOption option) const
{
    const NamedSetting &s = setting(option);
    const QCheckBox *box = m_controls.generalCheckboxes[s.checkbox - 1];
    return box ? box->isChecked() : numtext::intValue(checkboxArray.value(s.index)) == 1;
}

void SettingsStore::setOption(GeneralOption option, bool on)
{
    const NamedSetting &s = setting(option);
    if (QCheckBox *box = m_controls.generalCheckboxes[s.checkbox - 1])
        box->setChecked(on);
    saveData2(on ? QStringLiteral("1") : QStringLiteral("0"), QLatin1String(s.key));
}

// A position beyond the list yields an empty string, which isUnset() accepts as unset. The getters
// above therefore return their defaults even before populateDB1 has run.
QString SettingsStore::preference(Preference preference) const
{
    return preferenceArray.value(setting(preference).index);
}

// Updates the list before the file and drops the result of the write, so the getters see the new
// value in this run even if it could not be stored.
void SettingsStore::setPreference(Preference preference, const QString &value)
{
    const NamedSetting &s = setting(preference);
    editData1(s.index, value);
    saveData1(value, QLatin1String(s.key));
}

} // namespace core
