#include "platform/files/Files.h"
#include "platform/files/FolderReplace.h"
#include "platform/log/SystemLog.h"
#include "support/FileSystems.h"
#include "support/FileTrees.h"
#include "support/FolderLock.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using filetrees::besideOf;
using filetrees::leaveCutShort;
using filetrees::makeTree;
using filetrees::nameOfBytes;
using filetrees::others;
using filetrees::readTree;
using filetrees::Tree;

const Tree oldPackage = {{"data1.xml", "old one"}, {"data2.xml", "old two"}, {"added by hand", "x"}};
const Tree newPackage = {{"data1.xml", "new one"}, {"data2.xml", "new two"}, {"data3.xml", "new three"}};

using Faults = filetrees::ScopedFaults;
using files::RenameFlags;
using filetrees::flagsName;

const RenameFlags allFlagModes[] = {RenameFlags::All, RenameFlags::NoExchange, RenameFlags::None};

QString newFolder(const char *tag)
{
    QString dir = QTemporaryDir(testenv::scratch() + "/" + tag + "-XXXXXX").path();
    QDir().mkpath(dir);
    return dir;
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

// Fills a replacement's staging folder and commits it.
bool replace(const QString &target, const QString &journal, const Tree &tree, QString *error)
{
    files::FolderReplacement r(target, journal);
    if (r.stagingFolder().isEmpty()) {
        *error = r.error();
        return false;
    }
    makeTree(r.stagingFolder(), tree);
    return r.commit(error);
}

// With the exchange and without it, onto nothing and onto an old package:
// the target ends as the new package alone, with nothing left beside it.
TEST(FolderReplace, PutsTheNewFolderInPlaceOfTheOldWhole)
{
    for (const RenameFlags flags : allFlagModes)
        for (const bool hadOld : {true, false}) {
            SCOPED_TRACE(testing::Message() << flagsName(flags) << ", old " << hadOld);
            Faults faults;
            faults.f.renameFlags = flags;
            const QString dir = QTemporaryDir(testenv::scratch() + "/r-XXXXXX").path();
            QDir().mkpath(dir);
            const QString journal = dir + "/journal";
            const QString target = dir + "/orbit.qdx";
            if (hadOld)
                makeTree(target, oldPackage);
            QString error;
            ASSERT_TRUE(replace(target, journal, newPackage, &error)) << error.toStdString();
            EXPECT_EQ(readTree(target), newPackage);
            EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
            EXPECT_EQ(others(journal, {}), QStringList());
        }
}

// A step that fails leaves the old package byte for byte, nothing beside
// it, no journal entry and the system's reason in the error.
TEST(FolderReplace, AFailedStepLeavesTheOldPackageAsItWas)
{
    const struct {
        files::Step step;
        RenameFlags flags;
        int err;
    } table[] = {
        {files::Step::Stage, RenameFlags::All, EACCES},          {files::Step::Exchange, RenameFlags::All, EIO},
        {files::Step::SetAside, RenameFlags::NoExchange, EROFS}, {files::Step::MoveIn, RenameFlags::NoExchange, ENOSPC},
        {files::Step::SetAside, RenameFlags::None, EROFS},       {files::Step::MoveIn, RenameFlags::None, ENOSPC},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(testing::Message() << int(row.step) << ", " << flagsName(row.flags));
        Faults faults;
        faults.f.renameFlags = row.flags;
        faults.f.atStep = [&](files::Step s, const QString &) { return s == row.step ? row.err : 0; };
        const QString dir = QTemporaryDir(testenv::scratch() + "/f-XXXXXX").path();
        const QString target = dir + "/orbit.qdx";
        makeTree(target, oldPackage);
        QString error;
        EXPECT_FALSE(replace(target, dir + "/journal", newPackage, &error));
        EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(std::strerror(row.err)))) << error.toStdString();
        EXPECT_EQ(readTree(target), oldPackage);
        EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
        EXPECT_EQ(others(dir + "/journal", {}), QStringList());
    }
}

namespace {

// Leftovers of every kind in one folder, sorted out.
void recoveryRound()
{
    const QString dir = QTemporaryDir(testenv::scratch() + "/c-XXXXXX").path();
    const QString journal = dir + "/journal";
    auto noteIn = [&](const QString &entry, const QByteArray &path) {
        QDir().mkpath(journal);
        QFile note(journal + "/" + entry);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(path);
    };

    // Cut between setting the old one aside and moving the new one in, in
    // both layouts.
    for (const QString &name : {QStringLiteral("a.qdx"), QStringLiteral("e.qdx")}) {
        const bool earlier = name == "e.qdx";
        const QString path = dir + "/" + name;
        makeTree(dir + "/." + name + (earlier ? ".orrery-old" : ".orrery-old-Xy12Zw"), oldPackage);
        makeTree(dir + "/." + name + (earlier ? ".orrery-new" : ".orrery-new-Ab34Cd"), newPackage);
        noteIn(earlier ? "Replacing-0123456789abcdef" : "Replacing-Qw12Er", path.toUtf8());
    }
    // Cut after the swap, before the old one went.
    const QString b = dir + "/b.qdx";
    makeTree(b, newPackage);
    makeTree(dir + "/.b.qdx.orrery-new-Gh56Jk", oldPackage);
    // Not a replacement's: another package's name and a longer suffix.
    makeTree(dir + "/.a.qdx.orrery-old-Xy12Zw.qdx", oldPackage);
    // A note that names no absolute path is ignored.
    noteIn("Replacing-2", "../../etc");

    files::recoverReplacements(journal);
    EXPECT_EQ(readTree(dir + "/a.qdx"), oldPackage);
    EXPECT_EQ(readTree(dir + "/e.qdx"), oldPackage);
    EXPECT_EQ(others(journal, {}), QStringList());
    EXPECT_EQ(others(dir, {"a.qdx", "e.qdx", "b.qdx", "journal", ".a.qdx.orrery-old-Xy12Zw.qdx"}),
              QStringList({".b.qdx.orrery-new-Gh56Jk"})); // b was not in the journal

    // The next save of b clears what is beside it.
    files::recoverReplacements(journal, b);
    EXPECT_EQ(readTree(b), newPackage);
    EXPECT_EQ(others(dir, {"a.qdx", "e.qdx", "b.qdx", "journal", ".a.qdx.orrery-old-Xy12Zw.qdx"}), QStringList());
}

} // namespace

// What a replacement cut short left is sorted out by the next start (the
// journal) or the next save of that target, in this version's names and an
// earlier one's, where the file system takes rename flags and where it
// takes none; names of other targets are left alone.
TEST(FolderReplace, RecoveryPutsBackWhatWasSetAsideAndClearsLeftovers)
{
    for (const RenameFlags flags : {RenameFlags::All, RenameFlags::None}) {
        SCOPED_TRACE(flagsName(flags));
        Faults faults;
        faults.f.renameFlags = flags;
        recoveryRound();
    }
}

// The new item takes the modes of the one it replaces: the folder's, and
// each file's by its name. A file the old one lacked, and an item where
// there was none, get the defaults less the umask.
TEST(FolderReplace, TheNewItemTakesTheModesOfTheOldOne)
{
    const struct {
        mode_t folder;
        mode_t file;
    } table[] = {{0700, 0600}, {0750, 0640}, {0755, 0644}, {0500, 0400}};
    const mode_t fresh = 0666 & ~currentUmask();
    for (const RenameFlags flags : allFlagModes)
        for (const auto &row : table) {
            SCOPED_TRACE(testing::Message() << flagsName(flags) << std::oct << ", folder " << row.folder);
            Faults faults;
            faults.f.renameFlags = flags;
            const QString dir = newFolder("m");
            const QString target = dir + "/orbit.qdx";
            makeTree(target, oldPackage);
            for (const auto &[name, data] : oldPackage)
                ::chmod(QFile::encodeName(target + "/" + name).constData(), row.file);
            ::chmod(QFile::encodeName(target).constData(), row.folder);
            QString error;
            ASSERT_TRUE(replace(target, dir + "/journal", newPackage, &error)) << error.toStdString();
            EXPECT_EQ(readTree(target), newPackage);
            EXPECT_EQ(modeOf(target), row.folder);
            EXPECT_EQ(modeOf(target + "/data1.xml"), row.file);
            EXPECT_EQ(modeOf(target + "/data2.xml"), row.file);
            EXPECT_EQ(modeOf(target + "/data3.xml"), fresh);
            EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
        }

    const mode_t was = ::umask(077);
    const QString dir = newFolder("u");
    QString error;
    const bool made = replace(dir + "/orbit.qdx", dir + "/journal", newPackage, &error);
    ::umask(was);
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_EQ(modeOf(dir + "/orbit.qdx"), mode_t(0700));
    for (const auto &[name, data] : newPackage)
        EXPECT_EQ(modeOf(dir + "/orbit.qdx/" + name), mode_t(0600)) << name.toStdString();
}

// Names up to the file system's limit of 255 bytes: what a replacement
// makes beside the target fits the limit, cuts no character in two, is
// found again by the recovery, and is never taken for another long name's
// that begins alike.
TEST(FolderReplace, NamesAtTheLengthLimitReplaceAndRecover)
{
    for (const int bytes : {236, 237, 240, 255})
        for (const int ascii : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, " << ascii << " plain letters first");
            const QString name = nameOfBytes(bytes, ascii);
            ASSERT_EQ(QFile::encodeName(name).size(), bytes);
            const QString dir = newFolder("n");
            const QString target = dir + "/" + name;
            const QString journal = dir + "/journal";
            QStringList made;
            Faults faults;
            faults.f.renameFlags = RenameFlags::None; // the old one is set aside under a name of its own
            faults.f.atStep = [&](files::Step step, const QString &path) {
                if (step == files::Step::SetAside)
                    made << QFileInfo(path).fileName();
                return 0;
            };
            for (const Tree &tree : {oldPackage, newPackage}) {
                files::FolderReplacement r(target, journal);
                ASSERT_FALSE(r.stagingFolder().isEmpty()) << r.error().toStdString();
                made << QFileInfo(r.stagingFolder()).fileName();
                makeTree(r.stagingFolder(), tree);
                QString error;
                ASSERT_TRUE(r.commit(&error)) << error.toStdString();
                EXPECT_EQ(readTree(target), tree);
            }
            ASSERT_EQ(made.size(), 3);
            for (const QString &n : made) {
                SCOPED_TRACE(n.toStdString());
                EXPECT_LE(QFile::encodeName(n).size(), 255);
                EXPECT_FALSE(n.contains(QChar::ReplacementCharacter));
                EXPECT_TRUE(files::isStagingName(target, n) || files::isSetAsideName(target, n));
            }
            EXPECT_TRUE(files::isSetAsideName(target, made[2]));
            EXPECT_EQ(others(dir, {name, "journal"}), QStringList());

            // Cut short between setting the old one aside and moving the new
            // one in, beside a long name that begins alike and is missing too.
            const QString twin = dir + "/" + nameOfBytes(bytes, ascii, QLatin1Char('y'));
            EXPECT_FALSE(files::isSetAsideName(twin, made[2]));
            ASSERT_EQ(
                ::rename(QFile::encodeName(target).constData(), QFile::encodeName(dir + "/" + made[2]).constData()), 0);
            makeTree(dir + "/" + made[0], newPackage);
            files::recoverReplacements(journal, twin);
            EXPECT_FALSE(files::exists(twin));
            files::recoverReplacements(journal, target);
            EXPECT_EQ(readTree(target), newPackage);
            EXPECT_EQ(others(dir, {name, "journal"}), QStringList());
        }
}

// Where the folder takes no lock, a replacement still saves but leaves
// what it finds beside the target, and the start leaves a noted target's
// leftovers and their note: they may be another process's work under way.
// Once the lock can be taken they go.
TEST(FolderReplace, WithoutTheLockLeftoversStayForALaterRecovery)
{
    const QString dir = newFolder("l");
    const QString journal = dir + "/journal";
    const QString target = dir + "/orbit.qdx";
    const QString noted = dir + "/noted.qdx";
    makeTree(target, oldPackage);
    const QStringList leftovers = {".noted.qdx.orrery-old-Ef34Gh", ".orbit.qdx.orrery-new-Ab12Cd"};
    for (const QString &name : leftovers)
        makeTree(dir + "/" + name, oldPackage);
    QDir().mkpath(journal);
    makeTree(journal, {{"Replacing-Qw12Er", noted.toUtf8()}});
    {
        Faults faults;
        faults.f.atStep = [](files::Step step, const QString &) { return step == files::Step::Lock ? ENOLCK : 0; };
        QString error;
        ASSERT_TRUE(replace(target, journal, newPackage, &error)) << error.toStdString();
        EXPECT_EQ(readTree(target), newPackage);
        files::recoverReplacements(journal, target);
        EXPECT_FALSE(files::exists(noted));
        EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), leftovers);
        EXPECT_EQ(others(journal, {}), QStringList({"Replacing-Qw12Er"}));
    }
    files::recoverReplacements(journal, target);
    EXPECT_EQ(readTree(noted), oldPackage);
    EXPECT_EQ(others(dir, {"orbit.qdx", "noted.qdx", "journal"}), QStringList());
    EXPECT_EQ(others(journal, {}), QStringList());
}

// A journal that cannot be written costs the note only: the replacement
// goes on, and the system log says why.
TEST(FolderReplace, AJournalThatCannotBeWrittenDoesNotStopAReplacement)
{
    const QString dir = newFolder("j");
    const QString target = dir + "/orbit.qdx";
    makeTree(target, oldPackage);
    syslogx::Capture log;
    QString error;
    ASSERT_TRUE(replace(target, "/dev/null/journal", newPackage, &error)) << error.toStdString();
    EXPECT_EQ(readTree(target), newPackage);
    EXPECT_EQ(others(dir, {"orbit.qdx"}), QStringList());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith("The save of “" + target + "” goes on without a journal note"))
        << log.messages()[0].toStdString();
}

// Another process in the middle of a save holds the folder: a replacement
// that waits with events running lets the thread's timers run all along,
// starts once the folder is free, and when it never is within the wait,
// gives up with the message a blocking wait gives.
TEST(FolderReplace, AWaitForABusyFolderKeepsEventsRunning)
{
    const struct {
        int holdMs;
        bool freed;
    } table[] = {{2000, true}, {60000, false}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.holdMs);
        const QString dir = QTemporaryDir(testenv::scratch() + "/w-XXXXXX").path();
        const QString target = dir + "/orbit.qdx";
        makeTree(target, oldPackage);
        folderlock::Holder other(dir, row.holdMs);
        ASSERT_TRUE(other.holding());
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        files::FolderReplacement r(target, dir + "/journal", files::FolderReplacement::Wait::EventsRunning);
        EXPECT_GT(ticks, 10);
        ticker.stop();
        if (row.freed) {
            ASSERT_FALSE(r.stagingFolder().isEmpty()) << r.error().toStdString();
            makeTree(r.stagingFolder(), newPackage);
            QString error;
            ASSERT_TRUE(r.commit(&error)) << error.toStdString();
            EXPECT_EQ(readTree(target), newPackage);
        } else {
            EXPECT_TRUE(r.stagingFolder().isEmpty());
            EXPECT_EQ(r.error(), "Another save into the folder “" + dir + "” has not finished.");
            EXPECT_EQ(readTree(target), oldPackage);
        }
        EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
    }
}

// A replacement stages only once the folder is sorted out: a package that
// a save cut short had set aside under another name that is free comes
// back there whole, with what that save staged gone, even when the folder
// was left clear before; a name so long that its set-aside one took a
// digest cannot be known and stays set aside, as does an old one whose
// target is there. Without the lock nothing is touched.
TEST(FolderReplace, AReplacementPutsBackWhatASaveOfAnotherNameSetAside)
{
    const QString dir = newFolder("o");
    const QString target = dir + "/orbit.qdx";
    QString error;
    ASSERT_TRUE(replace(target, {}, oldPackage, &error)) << error.toStdString();
    ASSERT_TRUE(replace(target, {}, newPackage, &error)) << error.toStdString(); // the folder known clear

    const struct {
        QString name;
        bool comesBack;
    } table[] = {
        {"plain.qdx", true}, {nameOfBytes(236), true}, {nameOfBytes(237, 1), false}, {nameOfBytes(255), false}};
    for (const auto &row : table)
        ASSERT_TRUE(leaveCutShort(dir + "/" + row.name, oldPackage, newPackage));
    makeTree(dir + "/kept.qdx", newPackage);
    makeTree(dir + "/.kept.qdx.orrery-old-Qw12Er", oldPackage);
    const QStringList before = others(dir, {"orbit.qdx", "kept.qdx"});
    ASSERT_EQ(before.size(), 9);

    {
        Faults faults;
        faults.f.atStep = [](files::Step step, const QString &) { return step == files::Step::Lock ? ENOLCK : 0; };
        ASSERT_TRUE(replace(target, {}, oldPackage, &error)) << error.toStdString();
        EXPECT_EQ(others(dir, {"orbit.qdx", "kept.qdx"}), before);
    }
    ASSERT_TRUE(replace(target, {}, newPackage, &error)) << error.toStdString();
    EXPECT_EQ(readTree(target), newPackage);
    EXPECT_EQ(readTree(dir + "/kept.qdx"), newPackage);
    for (const auto &row : table) {
        SCOPED_TRACE(QFile::encodeName(row.name).size());
        const QString path = dir + "/" + row.name;
        EXPECT_EQ(files::exists(path), row.comesBack);
        if (row.comesBack) {
            EXPECT_EQ(readTree(path), oldPackage);
            continue;
        }
        // Its own open or save puts it back.
        EXPECT_EQ(besideOf(path).size(), 2);
        EXPECT_TRUE(files::putBackSetAside(path));
        EXPECT_EQ(readTree(path), oldPackage);
        EXPECT_EQ(besideOf(path), QStringList());
    }
    QStringList names;
    for (const auto &row : table)
        names << row.name;
    EXPECT_EQ(others(dir, names + QStringList({"orbit.qdx", "kept.qdx"})),
              QStringList({".kept.qdx.orrery-old-Qw12Er"}));
}

// A replacement whose target was set aside by one cut short, in a folder
// that nothing noted: its caller saw nothing there, so the old package
// comes back and is not replaced; the error says so. The next replacement,
// asked for knowing it is there, replaces it.
TEST(FolderReplace, AReplacementThatPutsItsTargetBackDoesNotReplaceIt)
{
    for (const RenameFlags flags : {RenameFlags::All, RenameFlags::None}) {
        SCOPED_TRACE(flagsName(flags));
        const QString dir = newFolder("b");
        const QString target = dir + "/orbit.qdx";
        ASSERT_TRUE(leaveCutShort(target, oldPackage, newPackage));
        Faults faults;
        faults.f.renameFlags = flags;
        QString error;
        EXPECT_FALSE(replace(target, dir + "/journal", newPackage, &error));
        EXPECT_EQ(error, "“orbit.qdx”, set aside by a save that was cut short, is back in its place and was not "
                         "replaced.");
        EXPECT_EQ(readTree(target), oldPackage);
        EXPECT_EQ(others(dir, {"orbit.qdx"}), QStringList());
        ASSERT_TRUE(replace(target, dir + "/journal", newPackage, &error)) << error.toStdString();
        EXPECT_EQ(readTree(target), newPackage);
        EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
    }
}

// An open or a save of a name that looks free puts back what a save of it
// cut short had set aside, through a link too, and answers that it did;
// not where the folder takes no lock, and not where the target is there.
TEST(FolderReplace, PuttingBackASetAsidePackageTakesTheLock)
{
    const struct {
        const char *what;
        bool throughLink;
        bool lock;
        bool targetThere;
        bool putBack;
    } table[] = {
        {"the package's own path", false, true, false, true},
        {"a link to it", true, true, false, true},
        {"a folder that takes no lock", false, false, false, false},
        {"a package at the target", false, true, true, false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString dir = newFolder("p");
        const QString target = dir + "/real/orbit.qdx";
        QDir().mkpath(dir + "/real");
        ASSERT_TRUE(leaveCutShort(target, oldPackage, newPackage));
        if (row.targetThere)
            makeTree(target, newPackage);
        ASSERT_TRUE(QFile::link("real/orbit.qdx", dir + "/orbit.qdx"));
        Faults faults;
        if (!row.lock)
            faults.f.atStep = [](files::Step step, const QString &) { return step == files::Step::Lock ? ENOLCK : 0; };
        EXPECT_EQ(files::putBackSetAside(row.throughLink ? dir + "/orbit.qdx" : target), row.putBack);
        EXPECT_EQ(besideOf(target).size(), row.putBack ? 0 : 2);
        if (row.putBack) {
            EXPECT_EQ(readTree(target), oldPackage);
        }
        EXPECT_EQ(readTree(target).empty(), !row.putBack && !row.targetThere);
        EXPECT_TRUE(QFileInfo(dir + "/orbit.qdx").isSymLink());
    }
}

// An old package set aside that cannot be moved back (here a mount point,
// which no rename moves) stays whole beside its missing target: nothing
// of it is removed as a leftover.
TEST(FolderReplace, ASetAsidePackageThatCannotBePutBackIsKept)
{
    const QString dir = newFolder("k");
    const QString target = dir + "/orbit.qdx";
    ASSERT_TRUE(leaveCutShort(target, oldPackage, newPackage));
    const QStringList setAside = besideOf(target).filter(".orrery-old-");
    ASSERT_EQ(setAside.size(), 1);
    filesystems::FullDisk mount(dir + "/" + setAside[0]);
    if (!mount.mounted)
        GTEST_SKIP() << "no file system can be mounted here";
    makeTree(mount.path, oldPackage);
    files::recoverReplacements(QString(), target);
    EXPECT_FALSE(files::exists(target));
    EXPECT_EQ(readTree(mount.path), oldPackage);
    EXPECT_EQ(besideOf(target), setAside);
}
