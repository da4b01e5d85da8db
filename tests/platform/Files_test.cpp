#include "platform/files/Files.h"
#include "support/FileModes.h"
#include "support/FileSystems.h"
#include "support/FileTrees.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Files, MoveNeverReplacesWhatIsAtTheTarget)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/a", "A");
    writeFile(dir + "/b", "B");
    QString error;
    EXPECT_FALSE(files::moveItem(dir + "/a", dir + "/b", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(dir + "/b"), "B");
    EXPECT_EQ(readAll(dir + "/a"), "A");
    EXPECT_TRUE(files::moveItem(dir + "/a", dir + "/c"));
    EXPECT_EQ(readAll(dir + "/c"), "A");
    EXPECT_FALSE(files::exists(dir + "/a"));
}

TEST(Files, MoveOfAFolderAndOfNothing)
{
    const QString dir = testenv::scratch();
    QDir().mkpath(dir + "/pkg/sub");
    writeFile(dir + "/pkg/sub/x", "X");
    EXPECT_TRUE(files::moveItem(dir + "/pkg", dir + "/moved"));
    EXPECT_EQ(readAll(dir + "/moved/sub/x"), "X");
    EXPECT_FALSE(files::moveItem(dir + "/nothing", dir + "/else"));
    EXPECT_FALSE(files::moveItem(QString(), dir + "/else"));
}

namespace {
// Whether listFolder takes a second argument of this type.
template <typename T>
concept listFolderTakes = requires(T t)
{
    files::listFolder(QString(), t);
};
} // namespace

// A listing by prefix gives the names that start with it; a prefix handed to listFolder does not compile, where
// it would have been taken for followLink and listed the whole folder.
TEST(Files, AListingByPrefixGivesOnlyTheNamesThatStartWithIt)
{
    static_assert(!listFolderTakes<const char *>);
    static_assert(!listFolderTakes<QString>);
    static_assert(listFolderTakes<bool>);
    const QString dir = testenv::scratch() + "/prefix";
    QDir().mkpath(dir);
    for (const char *name : {".a.qdx.orrery-old-Ab12Cd", ".a.qdx", "a.qdx", ".b.qdx.orrery-old-Ab12Cd"})
        writeFile(dir + "/" + name, "x");
    auto sorted = [](const std::optional<QStringList> &names) {
        EXPECT_TRUE(names);
        QStringList list = names.value_or(QStringList());
        list.sort();
        return list;
    };
    EXPECT_EQ(sorted(files::listFolderStartingWith(dir, ".a.qdx.")), QStringList({".a.qdx.orrery-old-Ab12Cd"}));
    EXPECT_EQ(sorted(files::listFolderStartingWith(dir, ".a")), QStringList({".a.qdx", ".a.qdx.orrery-old-Ab12Cd"}));
    EXPECT_EQ(sorted(files::listFolderStartingWith(dir, QString())).size(), 4);
    EXPECT_EQ(sorted(files::listFolder(dir)).size(), 4);
    EXPECT_FALSE(files::listFolderStartingWith(dir + "/a.qdx", "."));
}

TEST(Files, RemoveRefusesEmptyAndRoot)
{
    EXPECT_FALSE(files::removeItem(QString()));
    EXPECT_FALSE(files::removeItem(QStringLiteral("/")));
    const QString dir = testenv::scratch() + "/tree";
    QDir().mkpath(dir + "/a/b");
    writeFile(dir + "/a/b/f", "x");
    EXPECT_TRUE(files::removeItem(dir));
    EXPECT_FALSE(files::exists(dir));
}

// An item of our own goes whole, its read-only and closed folders too,
// with modes binding as they bind its owner; a link in it or at its path is
// removed, and what it leads to keeps its modes and what it holds.
TEST(Files, RemovingAnOwnItemOpensItsFoldersButFollowsNoLink)
{
    using filemodes::Mode;
    using filemodes::modeOf;
    const QString dir = testenv::newFolder("own");
    const QString outside = dir + "/outside";
    QDir().mkpath(outside);
    writeFile(outside + "/kept", "x");
    ::chmod(QFile::encodeName(outside).constData(), 0500);
    const QString item = dir + "/.orbit.qdx.orrery-old-Ab12Cd";
    QDir().mkpath(item + "/closed/inner");
    writeFile(item + "/closed/inner/f", "x");
    writeFile(item + "/data1.xml", "x");
    ASSERT_TRUE(QFile::link(outside, item + "/link"));
    ASSERT_TRUE(QFile::link(outside, dir + "/link.qdx"));
    for (const char *folder : {"/closed/inner", "/closed", ""})
        ::chmod(QFile::encodeName(item + folder).constData(), folder[0] ? 0 : 0500);
    {
        filesystems::OwnerRightsOnly asOwner;
        ASSERT_TRUE(asOwner.binding());
        EXPECT_TRUE(files::removeOwnItem(item));
        EXPECT_TRUE(files::removeOwnItem(dir + "/link.qdx"));
    }
    EXPECT_FALSE(files::exists(item));
    EXPECT_FALSE(files::exists(dir + "/link.qdx"));
    EXPECT_EQ(modeOf(outside), Mode{0500});
    EXPECT_EQ(readAll(outside + "/kept"), "x");
    ::chmod(QFile::encodeName(outside).constData(), 0700);
}

// An entry that another process turns into a link after its folder was read
// and before it is removed goes as a link: what it leads to keeps what it
// holds and its modes. So for a plain removal and for one of an item of the
// saver's own, there through folders that are read-only and closed.
TEST(Files, AnEntryThatBecomesALinkWhileItIsRemovedGoesAsALink)
{
    const struct {
        const char *what;
        bool own;
    } table[] = {{"removeItem", false}, {"removeOwnItem", true}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString dir = testenv::newFolder("race");
        const QString outside = dir + "/outside";
        filetrees::makeTree(outside, {{"kept", "k"}});
        filetrees::makeTree(outside + "/private", {{"secret", "s"}});
        ::chmod(QFile::encodeName(outside + "/kept").constData(), 0444);
        ::chmod(QFile::encodeName(outside + "/private").constData(), 0500);
        const QString item = dir + "/.orbit.qdx.orrery-new-Ab12Cd";
        filetrees::makeTree(item, {{"f", "x"}});
        filetrees::makeTree(item + "/sub/inner", {{"a", "x"}});
        filetrees::makeTree(item + "/deep/closed", {{"x", "x"}, {"y", "y"}});
        if (row.own) {
            ::chmod(QFile::encodeName(item + "/deep/closed").constData(), 0);
            ::chmod(QFile::encodeName(item + "/deep").constData(), 0500);
        }
        // Each swapped for a link to somewhere outside, as it is about to go.
        const std::map<QString, QString> swaps = {{item + "/sub", outside},
                                                  {item + "/f", outside + "/kept"},
                                                  {item + "/deep/closed/x", outside + "/private"}};
        const auto before = filetrees::snapshot(outside);
        int swapped = 0;
        filetrees::ScopedFaults faults;
        faults.f.atStep = [&](files::Step step, const QString &path) {
            const auto swap = swaps.find(path);
            if (step == files::Step::Remove && swap != swaps.end()) {
                const QByteArray p = QFile::encodeName(path);
                const QByteArray away = QFile::encodeName(dir + "/moved-" + QString::number(++swapped));
                EXPECT_EQ(::rename(p.constData(), away.constData()), 0) << path.toStdString();
                EXPECT_EQ(::symlink(QFile::encodeName(swap->second).constData(), p.constData()), 0);
            }
            return 0;
        };
        {
            filesystems::OwnerRightsOnly asOwner;
            ASSERT_TRUE(asOwner.binding());
            EXPECT_TRUE(row.own ? files::removeOwnItem(item) : files::removeItem(item));
        }
        EXPECT_EQ(swapped, 3);
        EXPECT_FALSE(files::exists(item));
        EXPECT_EQ(filetrees::snapshot(outside), before);
    }
}

// The removal of the next test, run in a mount namespace whose /proc is
// empty: what its owner may not read or write goes all the same, where no
// other user can change the names it goes by meanwhile.
TEST(FilesWithoutProc, DISABLED_ReadOnlyLeftoversGo)
{
    ASSERT_NE(::access("/proc/self/fd", F_OK), 0) << "/proc is there";
    const struct {
        const char *what;
        mode_t folder, item;
        bool removed;
    } table[] = {
        {"a closed item in a folder of the saver's", 0700, 0, true},
        {"a closed item in a sticky folder open to all", 01777, 0, true},
        {"a read-only item in a folder open to all", 0777, 0500, true},
        // Its mode could be changed only by its name, which another user may
        // point elsewhere meanwhile.
        {"a closed item in a folder open to all", 0777, 0, false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString folder = testenv::newFolder("noproc") + "/shared";
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), row.folder);
        const QString item = folder + "/.orbit.qdx.orrery-old-Ab12Cd";
        filetrees::makeTree(item, {{"data1.xml", "x"}});
        filetrees::makeTree(item + "/readonly/closed", {{"f", "x"}});
        filetrees::makeTree(item + "/closed", {{"g", "x"}});
        for (const char *file : {"/data1.xml", "/readonly/closed/f", "/closed/g"})
            ::chmod(QFile::encodeName(item + file).constData(), 0444);
        for (const auto &[sub, mode] : {std::pair{"/readonly/closed", 0}, std::pair{"/readonly", 0500},
                                        std::pair{"/closed", 0}, std::pair{"", int(row.item)}})
            ::chmod(QFile::encodeName(item + sub).constData(), mode_t(mode));
        {
            filesystems::OwnerRightsOnly asOwner;
            ASSERT_TRUE(asOwner.binding());
            EXPECT_EQ(files::removeOwnItem(item), row.removed);
        }
        EXPECT_EQ(files::exists(item), !row.removed);
    }
    // A sanitizer build's leak check at exit needs /proc, which is not
    // there: the child ends here, with what the test found.
    std::fflush(nullptr);
    ::_exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(Files, ReadOnlyLeftoversGoWithoutProc)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a mount namespace with an empty /proc here";
    if (QStandardPaths::findExecutable("unshare").isEmpty())
        GTEST_SKIP() << "unshare is not installed";
    const QStringList inNamespace = {"--mount", "--propagation", "private", "--", "sh", "-c"};
    QProcess probe;
    probe.start("unshare", inNamespace + QStringList{"mount -t tmpfs tmpfs /proc"});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace with an empty /proc can be made here: "
                     << probe.readAllStandardError().trimmed().toStdString();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start("unshare", inNamespace + QStringList{"mount -t tmpfs tmpfs /proc && exec \"$0\" \"$@\"",
                                                     QCoreApplication::applicationFilePath(),
                                                     "--gtest_filter=FilesWithoutProc.DISABLED_ReadOnlyLeftoversGo",
                                                     "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the removal without /proc failed: its output is above";
}

// A path is followed as the system follows it: a folder's links lead to
// its real folder and ".." goes up from there; a link at the end is
// followed, chains of them too, to a target that need not exist yet; a
// folder not there yet is written as it is, but a ".." past it cannot be,
// and a loop of links answers ELOOP.
TEST(Files, FollowingLinksGoesWhereTheSystemGoes)
{
    const QString base = QFileInfo(testenv::newFolder("links")).canonicalFilePath();
    ASSERT_FALSE(base.isEmpty());
    for (const char *folder : {"/data/docs", "/data/projects/v3.qdx", "/data/deep/inner", "/home/projects/v3.qdx"})
        QDir().mkpath(base + folder);
    const std::pair<const char *, const char *> links[] = {
        {"home/Documents", "../data/docs"},
        {"data/docs/current.qdx", "../projects/v3.qdx"},
        {"data/docs/new.qdx", "../projects/new.qdx"},
        {"home/inner", "../data/deep/inner"},
        {"home/chain.qdx", "Documents/current.qdx"},
        {"home/absolute.qdx", ""}, // to the real package by its full path
        {"home/loop.qdx", "loop.qdx"},
    };
    for (const auto &[link, target] : links) {
        const QString to = target[0] ? QString(target) : base + "/data/projects/v3.qdx";
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(base + "/" + link).constData()), 0)
            << link;
    }
    const struct {
        const char *path;
        const char *want; // in base; none: empty, with `err`
        int err;
    } table[] = {
        {"home/Documents/current.qdx", "data/projects/v3.qdx", 0},
        {"home/chain.qdx", "data/projects/v3.qdx", 0},
        {"home/absolute.qdx", "data/projects/v3.qdx", 0},
        {"home/inner/../v3.qdx", "data/deep/v3.qdx", 0},
        {"home/inner/../../projects/v3.qdx", "data/projects/v3.qdx", 0},
        {"home/Documents/new.qdx", "data/projects/new.qdx", 0},
        {"home/./projects//v3.qdx/", "home/projects/v3.qdx", 0},
        {"home/Documents", "data/docs", 0},
        {"home/inner/..", "data/deep", 0},
        {"home/missing/new.qdx", "home/missing/new.qdx", 0},
        {"home/missing/../v3.qdx", nullptr, ENOENT},
        {"home/loop.qdx", nullptr, ELOOP},
        {"home/loop.qdx/data1.xml", nullptr, ELOOP},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.path);
        QString error;
        EXPECT_EQ(files::followingLinks(base + "/" + row.path, &error).toStdString(),
                  row.want ? (base + "/" + row.want).toStdString() : std::string());
        EXPECT_EQ(error.toStdString(), row.err ? files::errnoText(row.err).toStdString() : std::string());
    }
}

TEST(Files, ReadRegularFileRefusesFifosAndOversizedFiles)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/small", "hello");
    QByteArray out;
    QString error;
    EXPECT_TRUE(files::readRegularFile(dir + "/small", 100, &out, &error));
    EXPECT_EQ(out, "hello");
    EXPECT_FALSE(files::readRegularFile(dir + "/small", 3, &out, &error));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    EXPECT_FALSE(files::readRegularFile(dir + "/fifo", 100, &out, &error)); // must not hang
    EXPECT_FALSE(files::readRegularFile(QStringLiteral("/dev/zero"), 100, &out, &error));
    EXPECT_FALSE(files::readRegularFile(dir + "/missing", 100, &out, &error));
}

// What stopped a read tells a caller whether another process replacing the
// file could be the cause. A file of /proc says it is empty and is not.
TEST(Files, AFailedReadSaysWhatStoppedIt)
{
    const QString dir = testenv::scratch();
    writeFile(dir + "/small", "hello");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    using files::ReadFault;
    const struct {
        QString path;
        qint64 cap;
        ReadFault fault;
    } table[] = {
        {dir + "/small", 100, ReadFault::None},
        {dir + "/small", 3, ReadFault::TooLarge},
        {dir + "/missing", 100, ReadFault::Missing},
        {dir + "/fifo", 100, ReadFault::Refused},
        {"/proc/self/status", 1 << 20, ReadFault::Changed},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.path.toStdString());
        QByteArray out;
        ReadFault fault = ReadFault::Refused;
        EXPECT_EQ(files::readRegularFile(row.path, row.cap, &out, nullptr, &fault), row.fault == ReadFault::None);
        EXPECT_EQ(fault, row.fault);
    }
}

// A file read again piece by piece matches only the very same bytes, over
// pieces of any size, and a file that cannot be read says why.
TEST(Files, AFolderTellsWhetherAFileStillHoldsWhatWasRead)
{
    const QString dir = testenv::scratch() + "/held";
    QDir().mkpath(dir);
    constexpr qsizetype differs = qsizetype(200) * 1024;
    QByteArray big(qsizetype(300) * 1024 + 7, 'x');
    big[differs] = 'y';
    writeFile(dir + "/big", big);
    writeFile(dir + "/small", "hello");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    QByteArray otherByte = big;
    otherByte[differs] = 'x';
    using files::ReadFault;
    const files::OpenFolder folder(dir);
    const struct {
        const char *name;
        QByteArray bytes;
        ReadFault fault;
    } table[] = {
        {"big", big, ReadFault::None},          {"small", "hello", ReadFault::None},
        {"big", otherByte, ReadFault::Changed}, {"big", big.left(big.size() - 1), ReadFault::Changed},
        {"big", big + "z", ReadFault::Changed}, {"small", "", ReadFault::Changed},
        {"missing", "", ReadFault::Missing},    {"fifo", "", ReadFault::Refused},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        ReadFault fault = ReadFault::Refused;
        EXPECT_EQ(folder.holds(row.name, row.bytes, nullptr, &fault), row.fault == ReadFault::None);
        EXPECT_EQ(fault, row.fault);
    }
}

TEST(Files, AtomicWriteAndStandardFolders)
{
    const QString path = testenv::scratch() + "/out.bin";
    EXPECT_TRUE(files::writeFileAtomically(path, "data"));
    EXPECT_EQ(readAll(path), "data");
    EXPECT_FALSE(files::writeFileAtomically(testenv::scratch() + "/no/such/dir/f", "x"));
    EXPECT_EQ(files::applicationSupportFolder(), testenv::home() + "/.local/share");
    EXPECT_EQ(files::documentsFolder(), testenv::home() + "/Documents");
}

// What a write onto a full disk reports is the system's reason, and the
// file there stays as it was; a link is written through and stays a link;
// a replaced file keeps its mode.
TEST(Files, AtomicWriteSaysWhyAndKeepsWhatWasThere)
{
    const QString dir = testenv::scratch();
    const QString path = dir + "/kept.bin";
    writeFile(path, "old");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_TRUE(QFile::link("kept.bin", dir + "/link.bin"));
    QString error;
    ASSERT_TRUE(files::writeFileAtomically(dir + "/link.bin", "new", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/link.bin").isSymLink());
    EXPECT_EQ(readAll(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(filemodes::Mode{st.st_mode & 0777}, filemodes::Mode{0640});
    EXPECT_FALSE(files::writeFileAtomically(dir, "x", &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EISDIR)));

    filesystems::FullDisk disk(dir + "/full");
    if (!disk.mounted)
        GTEST_SKIP() << "no small file system can be mounted here";
    writeFile(disk.path + "/kept.bin", "old");
    // Full to the last byte, and with a little room left that a larger file
    // overruns half-way through.
    const struct {
        off_t left;
        qsizetype size;
    } table[] = {{0, 1}, {0, 5000}, {0, 1 << 20}, {8192, 100000}};
    for (const auto &row : table) {
        SCOPED_TRACE(testing::Message() << row.left << " left, " << row.size << " written");
        files::removeItem(disk.path + "/filler");
        disk.fill(row.left);
        error.clear();
        EXPECT_FALSE(files::writeFileAtomically(disk.path + "/kept.bin", QByteArray(row.size, 'n'), &error));
        EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_EQ(readAll(disk.path + "/kept.bin"), "old");
        EXPECT_EQ(QDir(disk.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"filler", "kept.bin"}));
    }
}

TEST(Files, PathRules)
{
    struct Case {
        const char *path, *component, *joined, *last;
    } cases[] = {
        {"/tmp", "a", "/tmp/a", "tmp"}, {"/tmp/", "a", "/tmp/a", "tmp"},
        {"/", "a", "/a", "/"},          {"", "a", "a", ""},
        {"/tmp", "", "/tmp", "tmp"},    {"/tmp//", "/a/", "/tmp/a", "tmp"},
        {"x", "b.png", "x/b.png", "x"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(files::appendingPathComponent(c.path, c.component), QString(c.joined)) << c.path;
        EXPECT_EQ(files::lastPathComponent(c.path), QString(c.last)) << c.path;
    }
    EXPECT_EQ(files::appendingPathExtension("/a/img", "png"), "/a/img.png");
    EXPECT_EQ(files::appendingPathExtension("/a/img/", "png"), "/a/img.png");
    EXPECT_EQ(files::appendingPathExtension("/a/img", ""), "/a/img");
    EXPECT_TRUE(files::isProtectedPath(""));
    EXPECT_TRUE(files::isProtectedPath("/"));
    EXPECT_TRUE(files::isProtectedPath("//"));
    EXPECT_TRUE(files::isProtectedPath(QDir::homePath() + "/"));
    EXPECT_FALSE(files::isProtectedPath(testenv::scratch()));
}

TEST(Files, MoveAcrossFileSystemsChecksTheCopy)
{
    const QString dir = testenv::scratch();
    struct stat here;
    struct stat shm;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(dir).constData(), &here) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    QTemporaryDir other("/dev/shm/orrery-test-XXXXXX");
    ASSERT_TRUE(other.isValid());

    QDir().mkpath(dir + "/tree/sub");
    writeFile(dir + "/tree/sub/a", "A");
    ASSERT_EQ(::symlink("sub/a", QFile::encodeName(dir + "/tree/link").constData()), 0);
    EXPECT_TRUE(files::moveItem(dir + "/tree", other.path() + "/tree"));
    EXPECT_FALSE(files::exists(dir + "/tree"));
    EXPECT_EQ(readAll(other.path() + "/tree/sub/a"), "A");
    EXPECT_EQ(QFileInfo(other.path() + "/tree/link").symLinkTarget(), other.path() + "/tree/sub/a");

    // A socket cannot be copied: the move fails whole and the source stays.
    QDir().mkpath(dir + "/bad");
    writeFile(dir + "/bad/a", "A");
    ASSERT_TRUE(testenv::makeSocketFile(dir + "/bad/socket"));
    QString error;
    EXPECT_FALSE(files::moveItem(dir + "/bad", other.path() + "/bad", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(files::exists(other.path() + "/bad"));
    EXPECT_EQ(readAll(dir + "/bad/a"), "A");
}
