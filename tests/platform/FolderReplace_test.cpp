#include "platform/files/Files.h"
#include "platform/files/FolderReplace.h"
#include "support/FileTrees.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace {

using filetrees::makeTree;
using filetrees::others;
using filetrees::readTree;
using filetrees::Tree;

const Tree oldPackage = {{"data1.xml", "old one"}, {"data2.xml", "old two"}, {"added by hand", "x"}};
const Tree newPackage = {{"data1.xml", "new one"}, {"data2.xml", "new two"}, {"data3.xml", "new three"}};

struct Faults : filetrees::ScopedFaults {
    ~Faults() { files::setExchangeDisabled(false); }
};

} // namespace

// With the exchange and without it, onto nothing and onto an old package:
// the target ends as the new package alone, with nothing left beside it.
TEST(FolderReplace, PutsTheNewFolderInPlaceOfTheOldWhole)
{
    for (const bool exchange : {true, false})
        for (const bool hadOld : {true, false}) {
            SCOPED_TRACE(testing::Message() << "exchange " << exchange << ", old " << hadOld);
            Faults faults;
            files::setExchangeDisabled(!exchange);
            const QString dir = QTemporaryDir(testenv::scratch() + "/r-XXXXXX").path();
            const QString journal = dir + "/journal";
            const QString target = dir + "/orbit.qdx";
            if (hadOld)
                makeTree(target, oldPackage);
            makeTree(dir + "/staging", newPackage);
            QString error;
            ASSERT_TRUE(files::replaceFolder(dir + "/staging", target, journal, &error)) << error.toStdString();
            EXPECT_EQ(readTree(target), newPackage);
            EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
            EXPECT_EQ(others(journal, {}), QStringList());
        }
}

// A step that fails leaves the old package byte for byte, nothing beside
// it, the staged folder gone and the system's reason in the error.
TEST(FolderReplace, AFailedStepLeavesTheOldPackageAsItWas)
{
    const struct {
        files::Step step;
        bool exchange;
        int err;
    } table[] = {
        {files::Step::MoveBeside, true, EACCES}, {files::Step::Exchange, true, EIO},
        {files::Step::SetAside, false, EROFS},   {files::Step::MoveIn, false, ENOSPC},
        {files::Step::CopyFile, true, ENOSPC}, // on the copy from another file system
    };
    for (const auto &row : table) {
        SCOPED_TRACE(int(row.step));
        Faults faults;
        files::setExchangeDisabled(!row.exchange);
        faults.f.atStep = [&](files::Step s, const QString &) {
            if (row.step == files::Step::CopyFile && s == files::Step::MoveBeside)
                return EXDEV;
            return s == row.step ? row.err : 0;
        };
        const QString dir = QTemporaryDir(testenv::scratch() + "/f-XXXXXX").path();
        const QString target = dir + "/orbit.qdx";
        makeTree(target, oldPackage);
        makeTree(dir + "/staging", newPackage);
        QString error;
        EXPECT_FALSE(files::replaceFolder(dir + "/staging", target, dir + "/journal", &error));
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(row.err)));
        EXPECT_EQ(readTree(target), oldPackage);
        EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
        EXPECT_EQ(others(dir + "/journal", {}), QStringList());
    }
}

// Staged on one file system, saved onto another (a tmpfs): the new package
// is copied beside the target, then swapped in.
TEST(FolderReplace, CopiesAcrossFileSystems)
{
    struct stat home, shm;
    if (::stat(QFile::encodeName(testenv::scratch()).constData(), &home) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        home.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    QTemporaryDir other("/dev/shm/orrery-test-XXXXXX");
    ASSERT_TRUE(other.isValid());
    const QString target = other.path() + "/orbit.qdx";
    makeTree(target, oldPackage);
    const QString staging = testenv::scratch() + "/staging";
    makeTree(staging, newPackage);
    QString error;
    ASSERT_TRUE(files::replaceFolder(staging, target, testenv::scratch() + "/journal", &error)) << error.toStdString();
    EXPECT_EQ(readTree(target), newPackage);
    EXPECT_FALSE(files::exists(staging));
    EXPECT_EQ(others(other.path(), {"orbit.qdx"}), QStringList());
}

// What a replacement cut short left is sorted out by the next start (the
// journal) or the next save of that target.
TEST(FolderReplace, RecoveryPutsBackWhatWasSetAsideAndClearsLeftovers)
{
    const QString dir = QTemporaryDir(testenv::scratch() + "/c-XXXXXX").path();
    const QString journal = dir + "/journal";

    // Cut between setting the old one aside and moving the new one in.
    const QString a = dir + "/a.qdx";
    makeTree(a, oldPackage);
    ASSERT_TRUE(QDir().rename(a, files::setAsidePath(a)));
    makeTree(files::stagedBesidePath(a), newPackage);
    QDir().mkpath(journal);
    {
        QFile note(journal + "/Replacing-1");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(a.toUtf8());
    }
    // Cut after the swap, before the old one went.
    const QString b = dir + "/b.qdx";
    makeTree(b, newPackage);
    makeTree(files::setAsidePath(b), oldPackage);
    // A note that names no absolute path is ignored.
    {
        QFile note(journal + "/Replacing-2");
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("../../etc");
    }

    files::recoverReplacements(journal);
    EXPECT_EQ(readTree(a), oldPackage);
    EXPECT_FALSE(files::exists(files::stagedBesidePath(a)));
    EXPECT_TRUE(files::exists(files::setAsidePath(b))); // not in the journal
    EXPECT_EQ(others(journal, {}), QStringList());

    // The next save of b clears what is beside it.
    files::recoverReplacements(journal, b);
    EXPECT_EQ(readTree(b), newPackage);
    EXPECT_EQ(others(dir, {"a.qdx", "b.qdx", "journal"}), QStringList());
}
