#include "platform/files/Files.h"
#include "platform/files/FolderReplace.h"
#include "platform/log/SystemLog.h"
#include "project/PackageWriter.h"
#include "support/FileModes.h"
#include "support/FileSystems.h"
#include "support/FileTrees.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

using filetrees::makeTree;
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

using files::RenameFlags;
using filetrees::flagsName;

using testenv::newFolder;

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

    // Something added by hand goes, and so do the leftovers of a save cut
    // short beside the target.
    QFile extra(target + "/notes.txt");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    QDir().mkpath(dir + "/.orbit.qdx.orrery-new-Ab12Cd/old stuff");
    const auto second = composition("900");
    ASSERT_TRUE(project::writePackage(second, target, app, &reason));
    EXPECT_EQ(readTree(target), treeOf(second));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
    EXPECT_EQ(filetrees::others(app, {}), QStringList());
}

// A disk that fills half-way through a file, a read-only target folder and
// a target on another file system.
TEST(PackageWriter, AFailedSaveKeepsTheOldPackageAndSaysWhy)
{
    const QString app = testenv::appFolder();
    const QString dir = newFolder("w");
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
        EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
    }

    {
        ReadOnlyFolder ro(dir);
        if (ro.refuses()) {
            // Nothing can be staged beside the target: the save says so.
            QString reason;
            EXPECT_FALSE(project::writePackage(next, target, app, &reason));
            EXPECT_TRUE(reason.startsWith("The folder “" + dir + "” cannot be written to: ")) << reason.toStdString();
            EXPECT_EQ(readTree(target), treeOf(old));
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

// A package whose folders are read-only, as copied from read-only media, and
// read-only leftovers of an earlier run (its fixed names and ours, noted
// in the journal or not): the start clears what is noted, and every save
// succeeds and leaves nothing beside the package.
TEST(PackageWriter, AReadOnlyPackageOrLeftoverNeverBlocksASave)
{
    filesystems::OwnerRightsOnly owner;
    if (!owner.binding())
        GTEST_SKIP() << "file modes do not bind this process";
    const QString app = testenv::appFolder();
    const QString dir = newFolder("ro");
    const QString target = dir + "/orbit.qdx";
    auto readOnly = [](const QString &folder) {
        makeTree(folder + "/inner", {{"notes", "x"}});
        for (const QString &f : {folder + "/inner", folder})
            ::chmod(QFile::encodeName(f).constData(), 0555);
    };
    ASSERT_TRUE(project::writePackage(composition("800"), target, app, nullptr));
    readOnly(target);
    for (const char *name : {"/.orbit.qdx.orrery-new", "/.orbit.qdx.orrery-old", "/.orbit.qdx.orrery-old-Ab12Cd"})
        readOnly(dir + name);
    QDir().mkpath(app);
    makeTree(app, {{"Replacing-0123456789abcdef", target.toUtf8()}});
    project::recoverInterruptedSaves(app); // the next start
    EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
    EXPECT_EQ(filetrees::others(app, {}), QStringList());

    readOnly(dir + "/.orbit.qdx.orrery-new-Zz99Yy"); // not noted: the next save clears it
    for (const QString width : {"900", "901", "902"}) {
        SCOPED_TRACE(width.toStdString());
        QString reason;
        ASSERT_TRUE(project::writePackage(composition(width), target, app, &reason)) << reason.toStdString();
        EXPECT_EQ(readTree(target), treeOf(composition(width)));
        EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
        EXPECT_EQ(filetrees::others(app, {}), QStringList());
        readOnly(target);
    }
}

// A package opened through a link (to it, or to another link) is saved
// where the link points; the link stays as it was. A link to a package not
// there yet makes it there.
TEST(PackageWriter, SavingThroughALinkReplacesThePackageItPointsTo)
{
    const QString app = testenv::appFolder();
    const QString dir = newFolder("ln");
    const QString real = dir + "/real/orbit.qdx";
    QDir().mkpath(dir + "/links");
    QDir().mkpath(dir + "/real");
    ASSERT_TRUE(project::writePackage(composition("800"), real, app, nullptr));
    ASSERT_TRUE(QFile::link("../real/orbit.qdx", dir + "/links/orbit.qdx"));
    ASSERT_TRUE(QFile::link("orbit.qdx", dir + "/links/chain.qdx"));
    ASSERT_TRUE(QFile::link(dir + "/real/new.qdx", dir + "/links/new.qdx"));
    const struct {
        const char *link;
        const char *linkText;
        const char *realName;
        const char *width;
    } table[] = {{"orbit.qdx", "../real/orbit.qdx", "orbit.qdx", "900"},
                 {"chain.qdx", "orbit.qdx", "orbit.qdx", "901"},
                 {"new.qdx", nullptr, "new.qdx", "902"}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.link);
        const QString link = dir + "/links/" + row.link;
        const QByteArray before = QFile::encodeName(QFileInfo(link).symLinkTarget());
        QString reason;
        ASSERT_TRUE(project::writePackage(composition(row.width), link, app, &reason)) << reason.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFile::encodeName(QFileInfo(link).symLinkTarget()), before);
        if (row.linkText) {
            char text[256] = {};
            ASSERT_GT(::readlink(QFile::encodeName(link).constData(), text, sizeof text - 1), 0);
            EXPECT_STREQ(text, row.linkText);
        }
        EXPECT_EQ(readTree(dir + "/real/" + row.realName), treeOf(composition(row.width)));
        EXPECT_EQ(filetrees::others(dir + "/links", {"orbit.qdx", "chain.qdx", "new.qdx"}), QStringList());
    }
    EXPECT_EQ(filetrees::others(dir + "/real", {"orbit.qdx", "new.qdx"}), QStringList());
}

// A folder at the target that the saver cannot read (another user's
// private package), there before the save or moved there while it stages,
// is refused as one that cannot be read, in the system's words, apart from
// one that is no package; either stays as it is, with nothing beside it.
TEST(PackageWriter, AFolderThatCannotBeReadIsRefusedForWhatItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const Tree theirs = {{"data1.xml", "theirs"}};
    const Tree documents = {{"thesis.txt", "chapter one"}};
    enum When { Before, WhileStaging };
    const struct {
        const char *what;
        const Tree &tree;
        bool private_;
        When when;
        project::WriteFailure failure;
        int readError;
    } table[] = {
        {"another user's private package", theirs, true, Before, project::WriteFailure::Unreadable, EACCES},
        {"another user's private package moved there while staging", theirs, true, WhileStaging,
         project::WriteFailure::Unreadable, EACCES},
        {"another user's folder of documents", documents, false, Before, project::WriteFailure::NotAPackage, 0},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString dir = newFolder("unreadable");
        const QString target = dir + "/orbit.qdx";
        const QString other = dir + "/theirs";
        ASSERT_TRUE(makeTree(other, row.tree));
        for (const QString &item : {other, other + "/" + row.tree.begin()->first})
            ASSERT_EQ(::chown(QFile::encodeName(item).constData(), 4343, 4343), 0);
        if (row.private_) {
            ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0700), 0);
        }
        if (row.when == Before)
            ASSERT_TRUE(QFile::rename(other, target));
        else
            ASSERT_TRUE(project::writePackage(composition("800"), target, testenv::appFolder(), nullptr));
        Faults faults;
        faults.f.atStep = [&](files::Step step, const QString &) {
            if (step == files::Step::Exchange && QFile::rename(target, dir + "/mine.qdx"))
                QFile::rename(other, target);
            return 0;
        };
        QString reason;
        project::WriteFailure failure = project::WriteFailure::None;
        int readError = -1;
        bool isPackage = true;
        {
            const filesystems::OwnerRightsOnly ownerRights;
            if (!ownerRights.binding())
                GTEST_SKIP() << "root's rights cannot be lowered here";
            isPackage = project::isPackageAt(target, &readError);
            EXPECT_FALSE(project::writePackage(composition("900"), target, testenv::appFolder(), &reason, &failure));
        }
        EXPECT_EQ(failure, row.failure);
        if (row.when == Before) {
            EXPECT_FALSE(isPackage);
            EXPECT_EQ(readError, row.readError);
        }
        if (row.readError) {
            EXPECT_EQ(reason, files::errnoText(row.readError));
        }
        EXPECT_EQ(readTree(target), row.tree);
        EXPECT_EQ(filetrees::besideOf(target), QStringList());
    }
}

// A real disk that fills during the save: the alert gets the system's own
// words, and the package saved before stays.
TEST(PackageWriter, AFullDiskIsReportedInTheSystemsWords)
{
    filesystems::FullDisk disk(testenv::scratch() + "/full");
    if (!disk.mounted)
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString app = testenv::appFolder();
    const QString target = disk.path + "/orbit.qdx";
    const auto old = composition("800");
    ASSERT_TRUE(project::writePackage(old, target, app, nullptr));
    disk.fill(8192); // the planet list overruns what is left half-way through
    QString reason;
    EXPECT_FALSE(project::writePackage(composition("900", 100), target, app, &reason));
    EXPECT_TRUE(reason.endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << reason.toStdString();
    EXPECT_EQ(readTree(target), treeOf(old));
    EXPECT_EQ(filetrees::others(disk.path, {"orbit.qdx", "filler"}), QStringList());
    EXPECT_EQ(filetrees::others(app, {}), QStringList());
}

namespace {

// A settings folder that cannot take a journal note: its path, with what
// keeps it so in `keep`; empty with the reason in `skip` where it cannot
// be made here.
struct SettingsFolderCase {
    const char *name;
    std::function<QString(std::vector<std::shared_ptr<void>> &keep, QString *skip)> settings;
};

const SettingsFolderCase settingsFolderCases[] = {
    {"NoSpaceAsTheSeamSays",
     [](auto &keep, QString *) {
         auto faults = std::make_shared<Faults>();
         QString app = testenv::appFolder();
         faults->f.atStep = [app](files::Step step, const QString &path) {
             return step == files::Step::WriteFile && path.startsWith(app + "/") ? ENOSPC : 0;
         };
         keep.push_back(faults);
         return app;
     }},
    {"AFullDisk",
     [](auto &keep, QString *skip) {
         auto disk = std::make_shared<filesystems::FullDisk>(testenv::scratch() + "/full-settings");
         keep.push_back(disk);
         if (!disk->mounted) {
             *skip = "no small file system can be mounted here";
             return QString();
         }
         QDir().mkpath(disk->path + "/Orrery");
         disk->fill();
         return disk->path + "/Orrery";
     }},
    {"AReadOnlyFolder",
     [](auto &keep, QString *skip) {
         QString app = newFolder("ro-settings");
         auto ro = std::make_shared<ReadOnlyFolder>(app);
         keep.push_back(ro);
         if (!ro->refuses())
             *skip = "the folder cannot be made read-only here";
         return app;
     }},
};

void PrintTo(const SettingsFolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class PackageWriterSettingsFolder : public testing::TestWithParam<SettingsFolderCase> {};

} // namespace

// A settings folder that is full or read-only costs a save its journal note
// only: the save succeeds and reads back, and the system log says why.
TEST_P(PackageWriterSettingsFolder, AFullOrReadOnlySettingsFolderDoesNotStopASave)
{
    const QString dir = newFolder("s");
    const QString target = dir + "/orbit.qdx";
    ASSERT_TRUE(project::writePackage(composition("800"), target, testenv::appFolder(), nullptr));
    std::vector<std::shared_ptr<void>> keep;
    QString skip;
    const QString app = GetParam().settings(keep, &skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const auto files = composition("900");
    syslogx::Capture log;
    QString reason;
    ASSERT_TRUE(project::writePackage(files, target, app, &reason)) << reason.toStdString();
    EXPECT_EQ(readTree(target), treeOf(files));
    EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith("The save of “" + target + "” goes on without a journal note: "))
        << log.messages()[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(SettingsFolders, PackageWriterSettingsFolder, testing::ValuesIn(settingsFolderCases),
                         [](const testing::TestParamInfo<SettingsFolderCase> &info) { return info.param.name; });

// Files that Open would refuse, for their size or their number of planets,
// are refused before anything is written; files at the caps pass.
TEST(PackageWriter, FilesTheReaderWouldRefuseAreNotWritten)
{
    const QString app = testenv::appFolder();
    const QString dir = newFolder("cap");
    const QString target = dir + "/orbit.qdx";
    const auto old = composition("800");
    ASSERT_TRUE(project::writePackage(old, target, app, nullptr));

    auto withPlanets = [](qsizetype count) {
        auto files = composition("900");
        files.planetCount = count;
        return files;
    };
    auto withList = [](qint64 size) {
        auto files = composition("900");
        files.data1 = QByteArray(qsizetype(size), 'p');
        return files;
    };
    EXPECT_TRUE(project::fitsReader(withPlanets(project::maxPlanets)));
    EXPECT_TRUE(project::fitsReader(withList(project::maxPlanetListBytes)));
    const struct {
        project::PackageFiles files;
        const char *says;
    } table[] = {{withPlanets(project::maxPlanets + 1), "The composition has 100001 planets; a project holds at most"},
                 {withList(project::maxPlanetListBytes + 1), "“data1.xml” would take 67108865 bytes"}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.says);
        QString reason;
        project::WriteFailure failure = project::WriteFailure::None;
        EXPECT_FALSE(project::writePackage(row.files, target, app, &reason, &failure));
        EXPECT_TRUE(reason.startsWith(row.says)) << reason.toStdString();
        EXPECT_EQ(failure, project::WriteFailure::NotWritten);
        EXPECT_EQ(readTree(target), treeOf(old));
        EXPECT_EQ(filetrees::others(dir, {"orbit.qdx"}), QStringList());
        EXPECT_EQ(filetrees::others(app, {}), QStringList());
    }
}

// ---- two processes saving at once -------------------------------------------

namespace {

constexpr int racePlanets = 300;
constexpr int raceRounds = 50;
constexpr int saverRounds = 150;

// One save of one process: every file of it tells who made it and which
// round (the light colour's green the round).
project::CompositionValues raceComposition(char who, int round)
{
    project::CompositionValues v;
    v.documentWidth = QString::number(1000 + round);
    v.documentHeight = who == 'A' ? QStringLiteral("600") : QStringLiteral("700");
    v.cameraSettings = QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    for (int i = 0; i < racePlanets; ++i)
        v.planets.append(planets::planetRecord::newPlanet(QString::number(i),
                                                          QStringLiteral("%1-%2-%3").arg(who).arg(round).arg(i)));
    const float green = float(round) / 256.f;
    v.lightColor = who == 'A' ? image::RGBColor{1.f, green, 0.f, 1.f} : image::RGBColor{0.f, green, 1.f, 1.f};
    return v;
}

// Who made the package and in which round, when it opens and all three
// files come from that one save; else why not (and why it did not open).
QString whoseSave(const QString &package, char *who, int *round, project::ReadError *openError = nullptr)
{
    project::ReadError error;
    const auto p = project::readPackage(package, &error);
    if (openError)
        *openError = error;
    if (!p)
        return "does not open: " + error.message();
    *who = p->heightText == "600" ? 'A' : p->heightText == "700" ? 'B' : '?';
    *round = p->widthText.toInt() - 1000;
    const auto made = raceComposition(*who, *round);
    if (*who == '?' || p->planets != made.planets || p->lightColor != made.lightColor)
        return "holds parts of different saves";
    return {};
}

// A saving child's side of a race: who it is, where it saves, once the
// parent has said go.
struct RaceChild {
    char who = 0;
    bool noLock = false;
    QString dir, app, shared;
    files::FaultInjection faults;
    RaceChild()
    {
        const QByteArray whoText = qgetenv("ORRERY_RACE_WHO");
        if (whoText.isEmpty())
            return;
        who = whoText[0];
        faults.renameFlags = files::RenameFlags(qEnvironmentVariableIntValue("ORRERY_RACE_FLAGS"));
        noLock = qEnvironmentVariableIntValue("ORRERY_RACE_NOLOCK") != 0;
        if (noLock)
            faults.atStep = [](files::Step step, const QString &) { return step == files::Step::Lock ? ENOLCK : 0; };
        files::setFaultInjection(&faults);
        dir = QString::fromLocal8Bit(qgetenv("ORRERY_RACE_DIR"));
        app = QString::fromLocal8Bit(qgetenv("ORRERY_RACE_APP"));
        shared = dir + "/shared.qdx";
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
    }
    ~RaceChild() { files::setFaultInjection(nullptr); }
    RaceChild(const RaceChild &) = delete;
    RaceChild &operator=(const RaceChild &) = delete;
};

} // namespace

// The child side (disabled: the race test runs it): saves 50 compositions
// of its own, each to a package of its own and to the one both processes
// share, and reads each back at once.
TEST(PackageWriterRaceChild, DISABLED_Save)
{
    RaceChild child;
    if (!child.who)
        GTEST_SKIP() << "run by the race test";
    const char who = child.who;
    const QString &app = child.app;
    const QString own = child.dir + "/" + who + ".qdx";
    const QString &shared = child.shared;
    const bool noLock = child.noLock;
    int failed = 0;
    for (int round = 0; round < raceRounds; ++round) {
        const auto files = project::encodePackage(raceComposition(who, round));
        QString why;
        char madeBy = 0;
        int madeIn = -1;
        if (!project::writePackage(files, own, app, &why)) {
            ADD_FAILURE() << "own save " << round << " failed: " << why.toStdString();
            ++failed;
        } else {
            const QString problem = whoseSave(own, &madeBy, &madeIn);
            EXPECT_TRUE(problem.isEmpty()) << "own package after save " << round << ": " << problem.toStdString();
            EXPECT_EQ(madeBy, who);
            EXPECT_EQ(madeIn, round);
        }
        if (!project::writePackage(files, shared, app, &why)) {
            ADD_FAILURE() << "shared save " << round << " failed: " << why.toStdString();
            ++failed;
        } else if (!noLock) {
            // The other process may have saved over it since: a whole save
            // of either, but one of this process only from this round.
            // Without the lock the other's saves run on during the read and
            // can meet it half-way: the shared package is judged at the end.
            const QString problem = whoseSave(shared, &madeBy, &madeIn);
            EXPECT_TRUE(problem.isEmpty()) << "shared package after save " << round << ": " << problem.toStdString();
            if (madeBy == who) {
                EXPECT_EQ(madeIn, round);
            }
        }
    }
    std::cout << "failed saves " << failed << std::endl;
}

// The child side of the open test (disabled: that test runs it): saves
// 150 compositions of its own into the shared package, one after another.
TEST(PackageWriterSaverChild, DISABLED_Save)
{
    RaceChild child;
    if (!child.who)
        GTEST_SKIP() << "run by the open test";
    int failed = 0;
    for (int round = 0; round < saverRounds; ++round) {
        QString why;
        if (!project::writePackage(project::encodePackage(raceComposition(child.who, round)), child.shared, child.app,
                                   &why)) {
            ADD_FAILURE() << "save " << round << " failed: " << why.toStdString();
            ++failed;
        }
    }
    std::cout << "failed saves " << failed << std::endl;
}

namespace {

// The two saving processes, A and B, started at one moment.
struct Race {
    QString dir = newFolder("race");
    QString app = testenv::appFolder();
    std::vector<std::unique_ptr<QProcess>> children;
    std::vector<QByteArray> output;

    // `childTest`: the test each child runs.
    Race(const char *childTest, RenameFlags flags, bool noLock = false)
    {
        // Without the lock two first saves of one package can meet; the
        // replacing saves are what is under test.
        if (noLock) {
            EXPECT_TRUE(project::writePackage(project::encodePackage(raceComposition('A', 0)), dir + "/shared.qdx", app,
                                              nullptr));
        }
        for (const char *who : {"A", "B"}) {
            auto child = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ORRERY_RACE_WHO", who);
            env.insert("ORRERY_RACE_DIR", dir);
            env.insert("ORRERY_RACE_APP", app);
            env.insert("ORRERY_RACE_FLAGS", QString::number(int(flags)));
            env.insert("ORRERY_RACE_NOLOCK", noLock ? "1" : "0");
            child->setProcessEnvironment(env);
            child->setProcessChannelMode(QProcess::MergedChannels);
            child->start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.DISABLED_Save").arg(childTest), "--gtest_also_run_disabled_tests"});
            EXPECT_TRUE(child->waitForStarted(10000));
            children.push_back(std::move(child));
        }
        output.resize(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            while (!output[i].contains("ready") && children[i]->state() == QProcess::Running)
                if (children[i]->waitForReadyRead(10000))
                    output[i] += children[i]->readAll();
    }
    void go()
    {
        // Both start at once: the word reaches each child only once written out.
        for (auto &child : children)
            child->write("go\n");
        for (auto &child : children)
            EXPECT_TRUE(child->waitForBytesWritten(10000));
    }
    bool running()
    {
        return std::any_of(children.begin(), children.end(), [](auto &c) {
            c->waitForFinished(0); // takes in what it wrote and whether it ended
            return c->state() != QProcess::NotRunning;
        });
    }
    // Each child ended well and every save of it succeeded.
    void expectFinished()
    {
        for (size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(children[i]->state() == QProcess::NotRunning || children[i]->waitForFinished(120000));
            output[i] += children[i]->readAll();
            EXPECT_EQ(children[i]->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(children[i]->exitCode(), 0) << output[i].toStdString();
            EXPECT_TRUE(output[i].contains("failed saves 0")) << output[i].toStdString();
        }
    }
};

// One race of two children saving into a folder of its own.
void race(RenameFlags flags, bool noLock)
{
    Race race("PackageWriterRaceChild", flags, noLock);
    race.go();
    race.expectFinished();
    const QString &dir = race.dir;
    char who = 0;
    int round = -1;
    EXPECT_EQ(whoseSave(dir + "/shared.qdx", &who, &round), QString());
    EXPECT_EQ(round, raceRounds - 1);
    for (const char *name : {"/A.qdx", "/B.qdx"}) {
        EXPECT_EQ(whoseSave(dir + name, &who, &round), QString());
        EXPECT_EQ(who, name[1]);
        EXPECT_EQ(round, raceRounds - 1);
    }
    EXPECT_EQ(filetrees::others(dir, {"A.qdx", "B.qdx", "shared.qdx"}), QStringList());
    EXPECT_EQ(filetrees::others(race.app, {}), QStringList());
}

} // namespace

// A third process opens the shared package over and over while the two
// save into it: each read gives the three files of one save (a read that
// meets a save's swap, its files already removed or, without exchange, no
// package there for a moment, reads again), or says that the package kept
// changing while it was read.
TEST(PackageWriter, AnOpenDuringOtherSavesReadsOneSaveWhole)
{
    for (const bool noExchange : {false, true}) {
        SCOPED_TRACE(noExchange ? "without exchange" : "with exchange");
        Race race("PackageWriterSaverChild", noExchange ? RenameFlags::NoExchange : RenameFlags::All);
        const QString shared = race.dir + "/shared.qdx";
        ASSERT_TRUE(project::writePackage(project::encodePackage(raceComposition('A', 0)), shared, race.app, nullptr));
        int whole = 0;
        std::map<QString, int> failures;
        std::set<std::pair<char, int>> seen;
        race.go();
        while (race.running()) {
            char who = 0;
            int round = -1;
            project::ReadError error;
            const QString problem = whoseSave(shared, &who, &round, &error);
            if (problem.isEmpty()) {
                ++whole;
                seen.insert({who, round});
            } else {
                EXPECT_EQ(error.kind, project::ReadError::Kind::Changing) << problem.toStdString();
                ++failures[problem];
            }
        }
        race.expectFinished();
        // The reads fell among the saves.
        EXPECT_GT(seen.size(), 2u);
        std::string tally = std::to_string(whole) + " whole";
        for (const auto &[problem, count] : failures)
            tally += ", " + std::to_string(count) + " " + problem.toStdString();
        RecordProperty(noExchange ? "readsWithoutExchange" : "readsWithExchange", tally);
    }
}

// Two processes save 50 times each at the same moment into one folder:
// every save succeeds, each process's own package holds its own save right
// after it, the shared one always opens whole, and nothing is left over.
// So too where the file system takes no rename flags, and where the folder
// takes no lock (a save then leaves the other's work alone).
TEST(PackageWriter, TwoProcessesSavingAtOnceLoseNothing)
{
    const struct {
        RenameFlags flags;
        bool noLock;
    } table[] = {{RenameFlags::All, false}, {RenameFlags::None, false}, {RenameFlags::All, true}};
    for (const auto &row : table) {
        SCOPED_TRACE(testing::Message() << flagsName(row.flags) << (row.noLock ? ", no lock" : ""));
        race(row.flags, row.noLock);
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
    const int killAt = qEnvironmentVariableIntValue("ORRERY_KILL_STEP");
    int step = 0;
    files::FaultInjection faults;
    faults.renameFlags = files::RenameFlags(qEnvironmentVariableIntValue("ORRERY_KILL_FLAGS"));
    faults.atStep = [&](files::Step, const QString &) {
        if (++step == killAt)
            ::raise(SIGKILL);
        return 0;
    };
    files::setFaultInjection(&faults);
    const QString app = QString::fromLocal8Bit(qgetenv("ORRERY_KILL_APP"));
    const int rounds = qEnvironmentVariableIntValue("ORRERY_KILL_ROUNDS");
    std::cout << "ready" << std::endl;
    for (int i = 0; i < std::max(1, rounds); ++i) {
        ASSERT_TRUE(project::writePackage(composition(i % 2 ? "901" : "900", 200), QString::fromLocal8Bit(target), app,
                                          nullptr));
        std::cout << "saved" << std::endl;
    }
    files::setFaultInjection(nullptr);
}

namespace {

struct KillRig {
    QString dir;
    QString name;
    QString target = dir + "/" + name;
    // Where the child keeps its journal.
    QString app = testenv::appFolder();
    project::PackageFiles old = composition("800");
    // Run after each kill, before the recovery.
    std::function<void()> afterKill;
    explicit KillRig(const QString &folder = newFolder("k"), const QString &packageName = "orbit.qdx")
        : dir(folder), name(packageName)
    {
        QString why;
        EXPECT_TRUE(project::writePackage(old, target, testenv::appFolder(), &why)) << why.toStdString();
    }
    // Starts the child; answers whether it finished on its own. With
    // `killAfterUs` at 0 or more, kills it that long after it printed
    // `killAfter` ("ready" before its first save, "saved" after one).
    // `output` takes what it wrote.
    bool runChild(int killStep, RenameFlags flags, int rounds, int killAfterUs, QByteArray *output = nullptr,
                  const QByteArray &killAfter = "ready")
    {
        QByteArray wrote;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORRERY_KILL_TARGET", target);
        env.insert("ORRERY_KILL_APP", app);
        env.insert("ORRERY_KILL_STEP", QString::number(killStep));
        env.insert("ORRERY_KILL_FLAGS", QString::number(int(flags)));
        env.insert("ORRERY_KILL_ROUNDS", QString::number(rounds));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=PackageWriterKillChild.DISABLED_Save", "--gtest_also_run_disabled_tests"});
        EXPECT_TRUE(child.waitForStarted(10000));
        if (killAfterUs >= 0) {
            while (!(wrote += child.readAllStandardOutput()).contains(killAfter) && child.state() == QProcess::Running)
                child.waitForReadyRead(100);
            QThread::usleep(ulong(killAfterUs));
            // A child that ended has no id: kill(0) would kill this test's group.
            if (const pid_t pid = pid_t(child.processId()); pid > 0)
                ::kill(pid, SIGKILL);
        }
        EXPECT_TRUE(child.waitForFinished(30000));
        if (output)
            *output = wrote + child.readAllStandardOutput();
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    // After the kill, and again after the next start's recovery: the old
    // package or a new one, whole.
    void expectWhole(const std::vector<Tree> &allowed, bool beforeRecovery)
    {
        if (beforeRecovery && !files::exists(target)) {
            // Only a file system without exchange has this moment, and then the
            // old package waits beside the target.
            const auto names = files::listFolder(dir).value_or(QStringList());
            EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                    [&](const QString &n) { return files::isSetAsideName(target, n); }));
        } else {
            const Tree now = readTree(target);
            EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), now) != allowed.end());
        }
        if (beforeRecovery)
            return;
        EXPECT_EQ(filetrees::others(dir, {name}), QStringList());
        EXPECT_EQ(filetrees::others(app, {}), QStringList());
    }
    // Saves another composition over the package, then the old one again.
    void saveAgain()
    {
        QString why;
        ASSERT_TRUE(project::writePackage(composition("900"), target, app, &why)) << why.toStdString();
        EXPECT_EQ(readTree(target), treeOf(composition("900")));
        EXPECT_EQ(filetrees::others(dir, {name}), QStringList());
        ASSERT_TRUE(project::writePackage(old, target, app, &why)) << why.toStdString();
    }
    // Kills a save at each of its steps in turn until one finishes; after
    // each kill, and after `recover`, the old package or the new one, whole.
    void killAtEveryStep(RenameFlags flags, const std::function<void()> &recover)
    {
        const auto next = treeOf(composition("900", 200));
        bool finished = false;
        int step = 1;
        for (; !finished && step < 40; ++step) {
            SCOPED_TRACE(step);
            finished = runChild(step, flags, 1, -1);
            if (afterKill)
                afterKill();
            expectWhole({treeOf(old), next}, true);
            // On the same file system as the child's.
            Faults faults;
            faults.f.renameFlags = flags;
            recover();
            expectWhole({treeOf(old), next}, false);
            // Back to the old one for the next round.
            QString why;
            ASSERT_TRUE(project::writePackage(old, target, testenv::appFolder(), &why)) << why.toStdString();
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(step, 5);
    }
    // What the next start does.
    std::function<void()> nextStart()
    {
        return [this] { project::recoverInterruptedSaves(app); };
    }
    // What the next save into the folder does first, with the lock held.
    std::function<void()> nextSave()
    {
        return [this] { files::recoverReplacements(QString(), target); };
    }
};

} // namespace

TEST(PackageWriter, ASaveKilledAtAnyStepLeavesTheOldPackageOrTheNewOne)
{
    for (const RenameFlags flags : {RenameFlags::All, RenameFlags::NoExchange, RenameFlags::None}) {
        SCOPED_TRACE(flagsName(flags));
        KillRig rig;
        rig.killAtEveryStep(flags, rig.nextStart());
    }
}

// Beside a private package (0700, its files 0600), a save killed at any step
// leaves nothing that more people may read: what it stages is private from
// its making, and the new package takes the old one's modes.
TEST(PackageWriter, ASaveKilledAtAnyStepLeavesNothingMoreOpenBesideAPrivatePackage)
{
    KillRig rig;
    for (const QString &name : QDir(rig.target).entryList(QDir::Files | QDir::Hidden))
        ::chmod(QFile::encodeName(rig.target + "/" + name).constData(), 0600);
    ::chmod(QFile::encodeName(rig.target).constData(), 0700);
    const auto moreOpen = [&](const QString &path) {
        const mode_t bits = filemodes::modeOf(path).bits;
        return (bits & ~mode_t(QFileInfo(path).isDir() ? 0700 : 0600)) != 0;
    };
    rig.afterKill = [&] {
        QStringList open;
        for (const QString &name : filetrees::others(rig.dir, {})) {
            const QString item = rig.dir + "/" + name;
            if (name != rig.name && moreOpen(item))
                open << name;
            QDirIterator inside(item, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                                QDirIterator::Subdirectories);
            while (inside.hasNext())
                if (moreOpen(inside.next()))
                    open << inside.filePath().mid(rig.dir.size() + 1);
        }
        EXPECT_EQ(open, QStringList());
    };
    for (const RenameFlags flags : {RenameFlags::All, RenameFlags::None}) {
        SCOPED_TRACE(flagsName(flags));
        rig.killAtEveryStep(flags, rig.nextStart());
    }
    EXPECT_EQ(filemodes::modeOf(rig.target), filemodes::Mode{0700});
}

// A save whose journal note could not be written and that was cut short is
// made whole by the next save into the folder.
TEST(PackageWriter, ASaveKilledWithoutAJournalNoteIsMadeWholeByTheNextSave)
{
    for (const RenameFlags flags : {RenameFlags::All, RenameFlags::None}) {
        SCOPED_TRACE(flagsName(flags));
        KillRig rig;
        rig.app = "/dev/null/Orrery"; // no folder can be made there
        rig.killAtEveryStep(flags, rig.nextSave());
    }
}

// Each child saves until it is killed; none of its saves fails, and each
// mode sees saves succeed (the last child of each is killed after one).
TEST(PackageWriter, ASaveKilledAtRandomMomentsLeavesAWholePackage)
{
    KillRig rig;
    const std::vector<Tree> allowed = {treeOf(rig.old), treeOf(composition("900", 200)),
                                       treeOf(composition("901", 200))};
    std::map<RenameFlags, int> saved;
    for (int i = 0; i < 33; ++i) {
        SCOPED_TRACE(i);
        const auto flags = RenameFlags(i % 3);
        QByteArray output;
        // The last child of each mode is killed only after a save of its own,
        // however slow the machine: each mode must be seen to save.
        if (i < 30)
            rig.runChild(0, flags, 1000, 150 + i * 397, &output);
        else
            rig.runChild(0, flags, 1000, 150 + (i - 30) * 3001, &output, "saved");
        EXPECT_FALSE(output.contains("Failure")) << output.toStdString();
        saved[flags] += int(output.count("saved\n"));
        rig.expectWhole(allowed, true);
        Faults faults;
        faults.f.renameFlags = flags;
        project::recoverInterruptedSaves(rig.app);
        rig.expectWhole(allowed, false);
    }
    for (const RenameFlags flags : {RenameFlags::All, RenameFlags::NoExchange, RenameFlags::None}) {
        SCOPED_TRACE(flagsName(flags));
        EXPECT_GT(saved[flags], 0);
        RecordProperty(std::string("saves with ") + flagsName(flags), saved[flags]);
    }
}

// Names of 240 and 255 bytes, though what a save makes beside the package
// takes its name and more: the package saves, saves again, and a save killed
// at any step is made whole.
TEST(PackageWriter, NamesNearTheLengthLimitSaveAndSurviveAKill)
{
    for (const int bytes : {240, 255}) {
        SCOPED_TRACE(bytes);
        KillRig rig(newFolder("long"), filetrees::nameOfBytes(bytes, 1));
        ASSERT_EQ(QFile::encodeName(rig.name).size(), bytes);
        ASSERT_NO_FATAL_FAILURE(rig.saveAgain());
        rig.killAtEveryStep(RenameFlags::None, rig.nextStart());
    }
}

namespace {

// Whether the file system of `dir` refuses a rename with `flags`, as
// FUSE, NFS and SMB do.
bool refusesRenameFlag(const QString &dir, unsigned flags)
{
    const QByteArray a = QFile::encodeName(dir + "/.probe-a");
    const QByteArray b = QFile::encodeName(dir + "/.probe-b");
    // Onto a free name: the system itself answers EEXIST for a name taken.
    makeTree(dir, {{".probe-a", "a"}});
    if (flags & RENAME_EXCHANGE)
        makeTree(dir, {{".probe-b", "b"}});
    const bool refused = ::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), flags) != 0 &&
                         files::isRenameFlagRefused(errno);
    ::unlink(a.constData());
    ::unlink(b.constData());
    return refused;
}

} // namespace

// A FUSE folder (bindfs here; sshfs, rclone and the desktop's network
// folders are FUSE too), whose rename takes no flags, so that the saves
// take the plain renames: a package saves, saves again, and a save killed
// at any step is made whole. A bindfs that passes the flags through would
// test the flagged path once more: the seam then refuses them instead.
TEST(PackageWriter, APackageOnAFuseFolderSavesAndSurvivesAKill)
{
    filesystems::FuseFolder fuse(newFolder("fuse-source"), testenv::scratch() + "/fuse");
    if (!fuse.mounted)
        GTEST_SKIP() << fuse.why.toStdString();
    const bool noReplace = !refusesRenameFlag(fuse.path, RENAME_NOREPLACE);
    const bool exchange = !refusesRenameFlag(fuse.path, RENAME_EXCHANGE);
    const std::string taken = std::string(noReplace ? " RENAME_NOREPLACE" : "") + (exchange ? " RENAME_EXCHANGE" : "");
    RecordProperty("renameFlagsTakenByTheMount", taken.empty() ? " none" : taken);
    if (!taken.empty())
        std::cout << "bindfs takes" << taken << " here: the seam refuses the rename flags instead" << std::endl;
    const RenameFlags flags = taken.empty() ? RenameFlags::All : RenameFlags::None;
    KillRig rig(fuse.path);
    {
        Faults faults;
        faults.f.renameFlags = flags;
        ASSERT_NO_FATAL_FAILURE(rig.saveAgain());
    }
    rig.killAtEveryStep(flags, rig.nextStart());
}
