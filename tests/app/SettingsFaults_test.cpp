// The store against other programs and a hostile environment: files it did
// not make stay as they are, concurrent first starts fill each file once,
// and whatever keeps the settings from being saved is told to the user.
#include "Settings_fixture.h"

#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsNotice.h"
#include "platform/files/Files.h"
#include "platform/ui/Alert.h"
#include "support/Eventually.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <sqlite3.h>

#include <functional>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using core::SettingsProblem;
using settingsdb::exec;
using settingsdb::query;
using settingsdb::readAll;
using settingsdb::writeAll;

namespace {

// Runs `work` in a child process, as `uid` when given (root only); its exit
// code is the result, 255 when it could not run.
int inChild(const std::function<int()> &work, uid_t uid = uid_t(-1))
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (uid != uid_t(-1) && (setgid(gid_t(uid)) != 0 || setuid(uid) != 0))
            _exit(255);
        _exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The store's start-up in a child: the problem it found, as a number
// (0 none, 1 + the kind).
int problemAtStartUp()
{
    core::SettingsStore store(QStringLiteral("Orrery"), {});
    store.openCreateDB0();
    store.openCreateDB1();
    store.openCreateDB2();
    store.populateDB2();
    store.populateDB1();
    store.populateDB0();
    store.saveData0(QStringLiteral("640"), QStringLiteral("Width0"));
    return store.problem() ? 1 + int(store.problem()->kind) : 0;
}

int code(SettingsProblem::Kind kind)
{
    return 1 + int(kind);
}

} // namespace

TEST_F(SettingsFixture, AnEmptyFileAnotherProgramIsFillingIsLeftToIt)
{
    // The other program holds the file's write lock and has made a table of
    // its own, not yet on disk: the file is still 0 bytes.
    writeAll(path(0), {});
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path(0)).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; CREATE TABLE theirs (x); INSERT INTO theirs VALUES ('kept')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    startUp();
    EXPECT_FALSE(store->populateDB0());
    EXPECT_EQ(store->windowArray, QStringList(12, "0"));
    EXPECT_TRUE(QFile::exists(path(0)));
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->kind, SettingsProblem::Kind::Locked);
    EXPECT_EQ(store->problem()->path, path(0));

    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(query(path(0), "SELECT x FROM theirs"), (QList<QStringList>{{"kept"}}));
    EXPECT_EQ(query(path(0), "SELECT count(*) FROM sqlite_master WHERE name='Windows'")[0][0], "0");

    // The next start finds the file theirs and leaves it so.
    restart();
    startUp();
    EXPECT_EQ(query(path(0), "SELECT count(*) FROM sqlite_master WHERE name='Windows'")[0][0], "0");
    EXPECT_EQ(query(path(1), "SELECT count(*) FROM Preferences")[0][0], "99");
}

TEST_F(SettingsFixture, AStartWithEveryFileLockedGoesOnWithTheDefaultsAndTellsOfTheFirst)
{
    startUp();
    // Another program holds all three files for the whole next start-up.
    exec(path(1), "UPDATE Preferences SET value='40' WHERE field='Value04'");
    std::vector<sqlite3 *> holders;
    for (int file = 0; file < 3; ++file) {
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path(file)).constData(), &other), SQLITE_OK);
        holders.push_back(other);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    restart();
    startUp();
    EXPECT_FALSE(store->populateDB0());
    EXPECT_FALSE(store->saveData1("70", "Value04"));
    EXPECT_EQ(store->windowArray, QStringList(12, "0"));
    EXPECT_EQ(store->checkboxArray, QStringList(24, "0"));
    EXPECT_EQ(store->compressionPercent(), 85);
    ASSERT_TRUE(store->problem());
    EXPECT_EQ(store->problem()->kind, SettingsProblem::Kind::Locked);
    // The first file the start-up reads is General's.
    EXPECT_EQ(store->problem()->path.toStdString(), path(2).toStdString());
    EXPECT_EQ(core::SettingsNotice::informativeText(*store->problem()).toStdString(),
              QString("“%1” is locked by another program. Changes to the settings last only until you quit.")
                  .arg(path(2))
                  .toStdString());

    // Once the other program lets go, the files answer again.
    for (sqlite3 *other : holders) {
        EXPECT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    EXPECT_TRUE(store->saveData1("70", "Value04"));
    EXPECT_EQ(query(path(1), "SELECT value FROM Preferences WHERE field='Value04'")[0][0], "70");
}

TEST_F(SettingsFixture, ConcurrentFirstStartsFillEachFileExactlyOnce)
{
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        testenv::freshHome();
        QDir().mkpath(core::filePathA("Orrery"));
        // Three starts released together through one pipe.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int c = 0; c < 3; ++c) {
            const pid_t pid = fork();
            if (pid == 0) {
                ::close(gate[1]);
                char byte;
                if (::read(gate[0], &byte, 1) != 0)
                    _exit(2);
                _exit(problemAtStartUp() == 0 ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]); // end of file for all three at once
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(query(path(0), "SELECT count(*) FROM Windows")[0][0], "12");
        EXPECT_EQ(query(path(1), "SELECT count(*) FROM Preferences")[0][0], "99");
        EXPECT_EQ(query(path(2), "SELECT count(*) FROM General")[0][0], "24");
    }
}

TEST_F(SettingsFixture, ReadOnlyFilesAndFoldersAreReportedAndKeptAsTheyWere)
{
    startUp();
    // Root may write anything: the check runs as an ordinary user then.
    uid_t uid = uid_t(-1);
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "no unprivileged user to run as";
        uid = nobody->pw_uid;
        for (QString dir = core::filePathA("Orrery"); dir.startsWith(testenv::home()); dir = QFileInfo(dir).path())
            QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
        for (int f = 0; f < 3; ++f)
            QFile::setPermissions(path(f), QFile::permissions(path(f)) | QFile::ReadOther);
    }
    const QByteArray before = readAll(path(0));
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

    // A file that cannot be written.
    QFile::setPermissions(path(0), readOnly);
    EXPECT_EQ(inChild(problemAtStartUp, uid), code(SettingsProblem::Kind::ReadOnly));
    EXPECT_EQ(readAll(path(0)), before);

    // A folder that cannot be written: no journal, no new file.
    const QString folder = core::filePathA("Orrery");
    QFile::remove(path(2));
    QFile::setPermissions(folder, readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    const int inFolder = inChild(problemAtStartUp, uid);
    EXPECT_TRUE(inFolder == code(SettingsProblem::Kind::FolderReadOnly) ||
                inFolder == code(SettingsProblem::Kind::ReadOnly))
        << inFolder;
    EXPECT_FALSE(QFile::exists(path(2)));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
}

TEST_F(SettingsFixture, WithoutAHomeFolderTheSettingsLiveInMemory)
{
    // HOME empty: the home comes from the password database.
    ::setenv("HOME", "", 1);
    ::unsetenv("XDG_DATA_HOME");
    const passwd *pw = getpwuid(getuid());
    ASSERT_TRUE(pw);
    EXPECT_EQ(files::applicationSupportFolder(), QString::fromLocal8Bit(pw->pw_dir) + "/.local/share");
    EXPECT_EQ(qgetenv("HOME"), QByteArray(pw->pw_dir));
    testenv::freshHome();

    // A user the password database does not know has no home at all.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as an unknown user";
    const int result = inChild(
        [] {
            ::unsetenv("HOME");
            ::unsetenv("XDG_DATA_HOME");
            if (!files::applicationSupportFolder().isEmpty() || !core::filePath0("Orrery").isEmpty())
                return 100;
            core::SettingsStore store(QStringLiteral("Orrery"), {});
            store.openCreateDB0();
            store.populateDB1();
            store.saveData1(QStringLiteral("70"), QStringLiteral("Value04"));
            if (store.preferenceArray.size() != 99 || store.compressionPercent() != 85)
                return 101;
            return store.problem() ? 1 + int(store.problem()->kind) : 0;
        },
        uid_t(54321));
    EXPECT_EQ(result, code(SettingsProblem::Kind::NoHome));
    EXPECT_FALSE(QFile::exists("/Orrery"));
    EXPECT_FALSE(QFile::exists("//.local/share/Orrery"));
}

TEST_F(SettingsFixture, TheUserIsToldOncePerRunAfterTheWindowShows)
{
    QWidget window;
    window.resize(800, 600);
    core::SettingsNotice notice(*store, &window);
    writeAll(path(1), QByteArray(4096, '\x5a'));
    startUp(); // found before the window shows: kept until it does
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.findChild<ui::Alert *>("settingsAlert"));

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    notice.windowShown();
    ASSERT_EVENTUALLY(window.findChild<ui::Alert *>("settingsAlert"));
    auto *alert = window.findChild<ui::Alert *>("settingsAlert");
    EXPECT_EQ(alert->messageText(), "Settings cannot be saved");
    EXPECT_EQ(alert->informativeText(),
              QString("“%1” is damaged or is not a settings file. Changes to the settings last only until you quit.")
                  .arg(path(1)));
    alert->buttons().first()->click();
    ASSERT_EVENTUALLY(!window.findChild<ui::Alert *>("settingsAlert"));

    // Later failures are left to the commands that save; none is told twice.
    writeAll(path(2), QByteArray(4096, '\x5a'));
    store->saveData2("1", "Value01");
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.findChild<ui::Alert *>("settingsAlert"));

    SettingsProblem none{SettingsProblem::Kind::NoHome, {}};
    EXPECT_EQ(core::SettingsNotice::informativeText(none),
              "Your user has no home folder, so the settings are kept only until you quit.");
}
