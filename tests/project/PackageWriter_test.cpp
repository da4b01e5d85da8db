#include "platform/files/Files.h"
#include "platform/files/FolderReplace.h"
#include "project/PackageWriter.h"
#include "support/FileTrees.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <linux/fs.h>
#include <map>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using filetrees::readTree;
using filetrees::Tree;

Tree treeOf(const project::PackageFiles &p)
{
    return {{"data1.xml", p.data1}, {"data2.xml", p.data2}, {"data3.xml", p.data3}};
}

project::PackageFiles composition(const QString &width, int planets = 0)
{
    project::CompositionValues v;
    v.documentWidth = width;
    v.documentHeight = QStringLiteral("600");
    v.cameraSettings = QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    project::PackageFiles files = project::encodePackage(v);
    // Bulk for a planet list that takes a while to write.
    files.data1.append(QByteArray(qsizetype(planets) * 300, 'p'));
    return files;
}

using Faults = filetrees::ScopedFaults;

// A folder that refuses new entries, for root too (which ignores modes).
struct ReadOnlyFolder {
    QString path;
    bool immutable = false;
    explicit ReadOnlyFolder(const QString &p) : path(p)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        if (::geteuid() == 0)
            immutable = setFlag(true);
    }
    ~ReadOnlyFolder()
    {
        if (immutable)
            setFlag(false);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool refuses() const { return ::geteuid() != 0 || immutable; }
    bool setFlag(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
};

} // namespace

TEST(PackageWriter, WritesExactlyTheThreeFilesAndReplacesAWholeFolder)
{
    const QString app = testenv::appFolder();
    const QString dir = testenv::scratch();
    const QString target = dir + "/orbit.qdx";
    const auto first = composition("800");
    QString reason;
    ASSERT_TRUE(project::writePackage(first, target, app, &reason)) << reason.toStdString();
    EXPECT_EQ(readTree(target), treeOf(first));

    // Something added by hand and a leftover staging folder both go.
    QFile extra(target + "/notes.txt");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    QDir().mkpath(project::stagingFolder(app) + "/old stuff");
    const auto second = composition("900");
    ASSERT_TRUE(project::writePackage(second, target, app, &reason));
    EXPECT_EQ(readTree(target), treeOf(second));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
    EXPECT_FALSE(files::exists(project::stagingFolder(app)));
}

// A disk that fills half-way through a file, a read-only target folder and
// a target on another file system.
TEST(PackageWriter, AFailedSaveKeepsTheOldPackageAndSaysWhy)
{
    const QString app = testenv::appFolder();
    const QString dir = QTemporaryDir(testenv::scratch() + "/w-XXXXXX").path();
    QDir().mkpath(dir);
    const QString target = dir + "/orbit.qdx";
    const auto old = composition("800");
    ASSERT_TRUE(project::writePackage(old, target, app, nullptr));
    const auto next = composition("900", 100);

    for (const qint64 space : {next.data1.size() / 2, next.data1.size() + next.data2.size() / 2}) {
        Faults faults;
        faults.f.spaceLeft = space;
        QString reason;
        EXPECT_FALSE(project::writePackage(next, target, app, &reason));
        EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << reason.toStdString();
        EXPECT_EQ(readTree(target), treeOf(old));
        EXPECT_FALSE(files::exists(project::stagingFolder(app)));
        EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
    }

    {
        ReadOnlyFolder ro(dir);
        if (ro.refuses()) {
            QString reason;
            EXPECT_FALSE(project::writePackage(next, target, app, &reason));
            EXPECT_FALSE(reason.isEmpty());
            EXPECT_EQ(readTree(target), treeOf(old));
            EXPECT_FALSE(files::exists(project::stagingFolder(app)));
        }
    }
    EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());

    QTemporaryDir shm("/dev/shm/orrery-test-XXXXXX");
    if (shm.isValid()) {
        const QString there = shm.path() + "/orbit.qdx";
        ASSERT_TRUE(project::writePackage(old, there, app, nullptr));
        QString reason;
        ASSERT_TRUE(project::writePackage(next, there, app, &reason)) << reason.toStdString();
        EXPECT_EQ(readTree(there), treeOf(next));
        EXPECT_EQ(filetrees::others(shm.path(), {"orbit.qdx"}), QStringList());
    }
}

// ---- saves killed at any moment ---------------------------------------------

// The child side (disabled: the kill tests run it): saves as told by the environment and is killed by its
// own seam at the step it is given, or by the parent while it runs.
TEST(PackageWriterKillChild, DISABLED_Save)
{
    const QByteArray target = qgetenv("ORRERY_KILL_TARGET");
    if (target.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    files::setExchangeDisabled(qEnvironmentVariableIntValue("ORRERY_KILL_NOEXCHANGE") != 0);
    const int killAt = qEnvironmentVariableIntValue("ORRERY_KILL_STEP");
    int step = 0;
    files::FaultInjection faults;
    faults.atStep = [&](files::Step, const QString &) {
        if (++step == killAt)
            ::raise(SIGKILL);
        return 0;
    };
    files::setFaultInjection(&faults);
    const QString app = QString::fromLocal8Bit(qgetenv("ORRERY_KILL_APP"));
    const int rounds = qEnvironmentVariableIntValue("ORRERY_KILL_ROUNDS");
    std::cout << "ready" << std::endl;
    for (int i = 0; i < std::max(1, rounds); ++i)
        ASSERT_TRUE(project::writePackage(composition(i % 2 ? "901" : "900", 200), QString::fromLocal8Bit(target), app,
                                          nullptr));
    files::setFaultInjection(nullptr);
}

namespace {

struct KillRig {
    QString dir = QTemporaryDir(testenv::scratch() + "/k-XXXXXX").path();
    QString target = dir + "/orbit.qdx";
    QString app = testenv::appFolder();
    project::PackageFiles old = composition("800");
    KillRig()
    {
        QDir().mkpath(dir);
        EXPECT_TRUE(project::writePackage(old, target, app, nullptr));
    }
    // Starts the child; answers whether it finished on its own.
    bool runChild(int killStep, bool noExchange, int rounds, int killAfterUs)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORRERY_KILL_TARGET", target);
        env.insert("ORRERY_KILL_APP", app);
        env.insert("ORRERY_KILL_STEP", QString::number(killStep));
        env.insert("ORRERY_KILL_NOEXCHANGE", noExchange ? "1" : "0");
        env.insert("ORRERY_KILL_ROUNDS", QString::number(rounds));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=PackageWriterKillChild.DISABLED_Save", "--gtest_also_run_disabled_tests"});
        EXPECT_TRUE(child.waitForStarted(10000));
        if (killAfterUs >= 0) {
            while (!child.readAllStandardOutput().contains("ready") && child.state() == QProcess::Running)
                child.waitForReadyRead(100);
            QThread::usleep(ulong(killAfterUs));
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        EXPECT_TRUE(child.waitForFinished(30000));
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    // After the kill, and again after the next start's recovery: the old
    // package or a new one, whole.
    void expectWhole(const std::vector<Tree> &allowed, bool beforeRecovery)
    {
        if (beforeRecovery && !files::exists(target)) {
            // Only a file system without exchange has this moment, and then the
            // old package waits beside the target.
            EXPECT_TRUE(files::exists(files::setAsidePath(target)));
        } else {
            const Tree now = readTree(target);
            EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), now) != allowed.end());
        }
        if (beforeRecovery)
            return;
        EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
    }
};

} // namespace

TEST(PackageWriter, ASaveKilledAtAnyStepLeavesTheOldPackageOrTheNewOne)
{
    const auto next = treeOf(composition("900", 200));
    for (const bool noExchange : {false, true}) {
        SCOPED_TRACE(noExchange ? "without exchange" : "with exchange");
        KillRig rig;
        bool finished = false;
        int step = 1;
        for (; !finished && step < 40; ++step) {
            SCOPED_TRACE(step);
            finished = rig.runChild(step, noExchange, 1, -1);
            rig.expectWhole({treeOf(rig.old), next}, true);
            project::recoverInterruptedSaves(rig.app); // the next start
            rig.expectWhole({treeOf(rig.old), next}, false);
            // Back to the old one for the next round.
            ASSERT_TRUE(project::writePackage(rig.old, rig.target, rig.app, nullptr));
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(step, 5);
    }
}

TEST(PackageWriter, ASaveKilledAtRandomMomentsLeavesAWholePackage)
{
    KillRig rig;
    const std::vector<Tree> allowed = {treeOf(rig.old), treeOf(composition("900", 200)),
                                       treeOf(composition("901", 200))};
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        rig.runChild(0, i % 3 == 2, 1000, 150 + i * 397);
        rig.expectWhole(allowed, true);
        project::recoverInterruptedSaves(rig.app);
        rig.expectWhole(allowed, false);
    }
}
