#include "core/settings/SettingsStore.h"

#include "core/helpers/SharedHelpers.h"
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

#include <algorithm>
#include <iterator>

namespace core {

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

const char *const kUnsetValue = "0";

// RAII for a prepared statement.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }

    bool bindText(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Long enough for another start of the program to fill a new file. It is
// the whole wait of a run for files that stay locked: files found locked
// share it (see noteResult), so a start-up with every file held by another
// program is not made to wait once per file.
constexpr qint64 kBusyWaitMs = 200;

void configure(sqlite3 *db, int (*busyHandler)(void *, int), void *context)
{
    sqlite3_busy_handler(db, busyHandler, context);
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

bool folderWritable(const QString &path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

// Whether the database holds nothing yet: no table of ours or of anyone's.
// -1 when it cannot be told.
int isEmptyDatabase(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    int result = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        result = sqlite3_column_int(stmt, 0) == 0 ? 1 : 0;
    sqlite3_finalize(stmt);
    return result;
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
    : m_appName(std::move(appName)), m_controls(controls), m_waitLeftMs(kBusyWaitMs)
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
    close();
    // Only create() may make the file: a reader or an update that finds no
    // file must not leave an empty one behind, which would stop the next
    // start from creating the file with its rows.
    if (path.isEmpty()) {
        noteProblem(SettingsProblem::Kind::NoHome, path);
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(name.constData(), &m_connection, flags, nullptr) != SQLITE_OK) {
        close();
        if (create)
            noteProblem(folderWritable(path) ? SettingsProblem::Kind::CannotCreate
                                             : SettingsProblem::Kind::FolderReadOnly,
                        path);
        else if (fileExists(path))
            noteProblem(SettingsProblem::Kind::Damaged, path);
        return false;
    }
    m_waitedThisOpen.invalidate();
    m_waitAllowedMs = m_lockedPaths.contains(path) ? 0 : m_waitLeftMs;
    configure(m_connection, &SettingsStore::busyWait, this);
    // SQLite opens a file it may not write for reading only, silently.
    if (sqlite3_db_readonly(m_connection, "main") == 1)
        noteProblem(SettingsProblem::Kind::ReadOnly, path);
    else if (!folderWritable(path))
        noteProblem(SettingsProblem::Kind::FolderReadOnly, path); // no room for the journal
    return true;
}

void SettingsStore::close()
{
    if (m_connection) {
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
    }
}

int SettingsStore::busyWait(void *context, int attempt)
{
    auto *self = static_cast<SettingsStore *>(context);
    if (!self->m_waitedThisOpen.isValid())
        self->m_waitedThisOpen.start();
    const qint64 left = self->m_waitAllowedMs - self->m_waitedThisOpen.elapsed();
    if (left <= 0)
        return 0;
    // Short steps first, as SQLite's own busy timeout takes them: a file
    // that another start is filling comes free within milliseconds.
    static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
    const int step = steps[std::min(attempt, int(std::size(steps)) - 1)];
    sqlite3_sleep(int(std::min<qint64>(step, left)));
    return 1;
}

void SettingsStore::noteProblem(SettingsProblem::Kind kind, const QString &path)
{
    if (kind == SettingsProblem::Kind::Locked) {
        m_lockedPaths.insert(path);
        if (m_waitedThisOpen.isValid())
            m_waitLeftMs = std::max<qint64>(0, m_waitLeftMs - m_waitedThisOpen.elapsed());
    }
    if (!m_loggedPaths.contains(path)) {
        m_loggedPaths.insert(path);
        static const char *const what[] = {"there is no home folder: settings are kept in memory",
                                           "cannot be created",
                                           "is in a folder that cannot be written",
                                           "cannot be written",
                                           "is locked by another program",
                                           "is damaged or is not a settings file"};
        syslogx::write(QStringLiteral("Settings file %1 %2").arg(path, QLatin1String(what[int(kind)])));
    }
    if (!m_problem)
        m_problem = SettingsProblem{kind, path};
}

// An answer from SQLite on the open file: what it tells of the file.
void SettingsStore::noteResult(int rc, const QString &path)
{
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        // Whoever held the lock let go: a later lock is waited for afresh.
        if (m_lockedPaths.remove(path))
            m_waitLeftMs = kBusyWaitMs;
        return;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        noteProblem(SettingsProblem::Kind::Locked, path);
        return;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        noteProblem(SettingsProblem::Kind::ReadOnly, path);
        return;
    case SQLITE_CANTOPEN:
        noteProblem(SettingsProblem::Kind::FolderReadOnly, path);
        return;
    default:
        noteProblem(SettingsProblem::Kind::Damaged, path);
    }
}

// ---------------------------------------------------------------------------
// Create procedure

void SettingsStore::create(const SettingsTable &table)
{
    const QString path = table.path(m_appName);
    if (path.isEmpty()) {
        noteProblem(SettingsProblem::Kind::NoHome, path);
        return;
    }
    if (fileExists(path) && !isEmptyRegularFile(path))
        return;
    if (!open(path, true))
        return;

    // Whether the file is still empty is decided under the write lock: of
    // several starts at once, exactly one fills it, and a file that another
    // program has begun to fill is left to it. Nothing is ever removed: an
    // empty file left behind is filled by the next start.
    int rc = sqlite3_exec(m_connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = rc == SQLITE_OK;
    const int empty = ok ? isEmptyDatabase(m_connection) : -1;
    if (ok && empty != 1) {
        ok = false;
        if (empty < 0)
            rc = sqlite3_errcode(m_connection);
        else
            rc = SQLITE_OK; // someone else's already
    } else if (ok) {
        rc = sqlite3_exec(m_connection, table.createSql, nullptr, nullptr, nullptr);
        ok = rc == SQLITE_OK;
        if (ok) {
            // Keys and values are bound, never pasted into the statement.
            Statement insert(m_connection, table.insertSql);
            ok = bool(insert);
            const QString unset = QLatin1String(kUnsetValue);
            for (const QString &key : table.keys()) {
                if (!ok)
                    break;
                ok = insert.bindText(1, key) && insert.bindText(2, unset) &&
                     sqlite3_step(insert.get()) == SQLITE_DONE && sqlite3_reset(insert.get()) == SQLITE_OK;
            }
            if (!ok)
                rc = sqlite3_errcode(m_connection);
        }
        if (ok) {
            rc = sqlite3_exec(m_connection, "COMMIT", nullptr, nullptr, nullptr);
            ok = rc == SQLITE_OK;
        }
    }
    if (!ok && sqlite3_get_autocommit(m_connection) == 0)
        exec(m_connection, "ROLLBACK");
    noteResult(rc, path);
    close();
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
    bool readAll = false;
    const QString path = table.path(m_appName);
    if (open(path)) {
        Statement select(m_connection, table.selectSql);
        if (!select)
            noteResult(sqlite3_errcode(m_connection), path);
        if (select) {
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
            noteResult(rc, path);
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
    read(*preferencesTable(), preferenceArray);

    const QString openFolder = resolveFolder(Preference::OpenFolder);
    if (m_controls.openField1p)
        m_controls.openField1p->setText(openFolder);
    fillFolderPopup(m_controls.systempopup1p, openFolder, "controlPreferencesOpenOther");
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
    read(*generalTable(), checkboxArray);
    for (int k = 0; k < int(m_controls.generalCheckboxes.size()); ++k)
        if (QCheckBox *box = m_controls.generalCheckboxes[k])
            box->setChecked(text::intValue(checkboxArray.at(k)) == 1);
}

QString SettingsStore::resolveFolder(Preference folder) const
{
    QString stored = preference(folder);
    if (!isUnset(stored) && fileExists(stored))
        return stored;
    return files::documentsFolder();
}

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
    const QString path = table.path(m_appName);
    if (!open(path))
        return false;
    bool stored = false;
    {
        Statement statement(m_connection, table.updateSql);
        if (!statement) {
            syslogx::write(QStringLiteral("Error while creating update statement. '%1'")
                               .arg(QString::fromUtf8(sqlite3_errmsg(m_connection))));
            noteResult(sqlite3_errcode(m_connection), path);
        } else if (statement.bindText(1, value) && statement.bindText(2, field)) {
            // A key that names no row changes nothing and is no failure; a
            // file that cannot take the change is reported.
            const int rc = sqlite3_step(statement.get());
            stored = rc == SQLITE_DONE;
            noteResult(rc, path);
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

int SettingsStore::exportFormatIndex(const QString &value)
{
    if (isUnset(value))
        return 0;
    const int index = text::intValue(value);
    return index >= 0 && index <= 6 ? index : 0;
}

int SettingsStore::compressionFromText(const QString &value)
{
    const int percent = isUnset(value) ? 0 : text::intValue(value);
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

bool SettingsStore::option(GeneralOption option) const
{
    const NamedSetting &s = setting(option);
    const QCheckBox *box = m_controls.generalCheckboxes[s.checkbox - 1];
    return box ? box->isChecked() : text::intValue(checkboxArray.value(s.index)) == 1;
}

void SettingsStore::setOption(GeneralOption option, bool on)
{
    const NamedSetting &s = setting(option);
    if (QCheckBox *box = m_controls.generalCheckboxes[s.checkbox - 1])
        box->setChecked(on);
    saveData2(on ? QStringLiteral("1") : QStringLiteral("0"), QLatin1String(s.key));
}

QString SettingsStore::preference(Preference preference) const
{
    return preferenceArray.value(setting(preference).index);
}

void SettingsStore::setPreference(Preference preference, const QString &value)
{
    const NamedSetting &s = setting(preference);
    editData1(s.index, value);
    saveData1(value, QLatin1String(s.key));
}

} // namespace core
