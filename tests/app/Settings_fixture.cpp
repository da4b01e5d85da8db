/*
 * Gives settings tests a store bound to a real view, plus helpers that reach the data files
 * without that store. The constructor makes the application folder and calls restart, which pairs
 * a new view with a new store; startUp then opens and loads the databases. The settingsdb
 * functions open the file anew on each call, so tests see what is really on disk.
 */
#include "Settings_fixture.h"

#include "core/helpers/SharedHelpers.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

SettingsFixture::SettingsFixture()
{
    QDir().mkpath(core::filePathA(QStringLiteral("Orrery")));
    restart();
}

void SettingsFixture::restart()
{
    // The store was built from the old view's controls, so it goes before the next assignment
    // destroys that view.
    store.reset();
    view = std::make_unique<shell::PreferencesView>();
    store = std::make_unique<core::SettingsStore>(QStringLiteral("Orrery"), view->settingsControls());
}

void SettingsFixture::startUp()
{
    store->openCreateDB0();
    store->openCreateDB1();
    store->openCreateDB2();
    store->populateDB2();
    store->populateDB1();
}

QString SettingsFixture::path(int file) const
{
    switch (file) {
    case 0:
        return core::filePath0(QStringLiteral("Orrery"));
    case 1:
        return core::filePath1(QStringLiteral("Orrery"));
    default:
        return core::filePath2(QStringLiteral("Orrery"));
    }
}

namespace settingsdb {

QList<QStringList> query(const QString &path, const QString &sql)
{
    QList<QStringList> rows;
    sqlite3 *db = nullptr;
    // Read-only, so a missing file is reported as a failure instead of being created empty.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return rows;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto *t = sqlite3_column_text(stmt, c);
                row << (t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QStringLiteral("<null>"));
            }
            rows << row;
        }
    }
    // The statement goes first, since sqlite3_close refuses with SQLITE_BUSY while one is open;
    // after a failed prepare it is null and this does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

void exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    // A failed assertion returns from this function only; the calling test runs on.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace settingsdb
