#include "platform/files/Access.h"
#include "platform/files/Files.h"
#include "platform/files/FolderReplace.h"
#include "platform/log/SystemLog.h"
#include "support/FileModes.h"
#include "support/FileSystems.h"
#include "support/FileTrees.h"
#include "support/FolderLock.h"
#include "support/OtherUser.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

using filemodes::Mode;
using filemodes::modeOf;
using testenv::newFolder;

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
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(row.err)))) << error.toStdString();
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

// The new item takes the modes of the old one: the folder's, and each
// file's by its name. A file the old one lacked gets the folder's rights
// for a new file less the umask, and an item where there was none the
// defaults less the umask.
TEST(FolderReplace, TheNewItemTakesTheModesOfTheOldOne)
{
    const struct {
        mode_t folder;
        mode_t file;
    } table[] = {{0700, 0600}, {0750, 0640}, {0755, 0644}, {0500, 0400}, {0777, 0666}};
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
            EXPECT_EQ(modeOf(target), Mode{row.folder});
            EXPECT_EQ(modeOf(target + "/data1.xml"), Mode{row.file});
            EXPECT_EQ(modeOf(target + "/data2.xml"), Mode{row.file});
            EXPECT_EQ(modeOf(target + "/data3.xml"), Mode{row.folder & 0666 & ~currentUmask()});
            EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
        }

    const mode_t was = ::umask(077);
    const QString dir = newFolder("u");
    QString error;
    const bool made = replace(dir + "/orbit.qdx", dir + "/journal", newPackage, &error);
    ::umask(was);
    ASSERT_TRUE(made) << error.toStdString();
    EXPECT_EQ(modeOf(dir + "/orbit.qdx"), Mode{0700});
    for (const auto &[name, data] : newPackage)
        EXPECT_EQ(modeOf(dir + "/orbit.qdx/" + name), Mode{0600}) << name.toStdString();
}

namespace {

// Gives the item the ACL entries of `spec` (setfacl's form).
bool setAcl(const QString &path, const QString &spec)
{
    return QProcess::execute("setfacl", {"-m", spec, path}) == 0;
}

// The item's ACL entries (a folder's default ones too) as getfacl writes
// them, one line each, joined by commas; empty when it has none beyond its
// mode.
QString aclOf(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    if (::lgetxattr(p.constData(), "system.posix_acl_access", nullptr, 0) < 0 &&
        ::lgetxattr(p.constData(), "system.posix_acl_default", nullptr, 0) < 0)
        return {};
    QProcess getfacl;
    getfacl.start("getfacl", {"-c", "-n", "-p", "-E", path});
    getfacl.waitForFinished();
    return QString::fromUtf8(getfacl.readAllStandardOutput()).trimmed().split('\n').join(',');
}

struct Owner {
    uid_t uid;
    gid_t gid;
};

Owner ownerOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_uid, st.st_gid};
}

// The ids the next test gives to a package's owner, its group, and to a
// user and a group that its ACLs name; none of them need exist.
constexpr uid_t owner = 4343;
constexpr gid_t ownersGroup = 4343;
constexpr gid_t projectGroup = 4242;
constexpr uid_t namedUser = 4545;
constexpr gid_t namedGroup = 4646;

const char ownerSavesTest[] = "FolderReplaceOwnerChild.DISABLED_Save";

// Who may list the package, read a file of it or write one: before the save
// and after it, each of these may do no more than before.
const struct Probe {
    const char *who;
    otheruser::User user;
} probes[] = {
    {"a member of the package's group", {4747, 4747, {projectGroup}}},
    {"a member of the owner's group", {4848, ownersGroup, {}}},
    {"the user its ACLs name", {namedUser, 4949, {}}},
    {"a member of the group its ACLs name", {5050, 5050, {namedGroup}}},
    {"anyone else", {5151, 5151, {}}},
};

// What each probe may do with the package at `target`, in probes' order:
// list it, read data1.xml, write data1.xml. Empty, with `why`, where no
// probe could run.
std::vector<bool> accessOfProbes(const QString &target, QString *why)
{
    std::vector<bool> out;
    for (const Probe &probe : probes)
        for (const auto &[item, flags] :
             {std::pair{target, O_RDONLY | O_DIRECTORY}, std::pair{target + "/data1.xml", O_RDONLY},
              std::pair{target + "/data1.xml", O_WRONLY}}) {
            const auto may = otheruser::canOpen(probe.user, item, flags, why);
            if (!may)
                return {};
            out.push_back(*may);
        }
    return out;
}

} // namespace

// The save of the next test as the package's owner, run as that user.
TEST(FolderReplaceOwnerChild, DISABLED_Save)
{
    const QString target = qEnvironmentVariable("ORRERY_TEST_TARGET");
    ASSERT_FALSE(target.isEmpty());
    QString error;
    EXPECT_TRUE(replace(target, QFileInfo(target).absolutePath() + "/journal", newPackage, &error))
        << error.toStdString();
}

// Who may read a package never widens: it keeps its owner where the saver
// may set it (root), its group where the saver may (root; an owner in it),
// else nobody gains: the group and others get what both had; its ACLs by
// name and the folder's default ACL, else its mode opens it to no one the
// ACL kept out. Each row is checked by the modes and ACLs, and by what
// users of every kind may do before the save and after it.
TEST(FolderReplace, WhoMayReadThePackageNeverWidens)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the packages here belong to another user, which only root can arrange";
    const bool haveSetfacl = !QStandardPaths::findExecutable("setfacl").isEmpty();
    enum Saver { Root, OwnerInGroup, OwnerOutside };
    const QString named = "u:4545:rX,d:u:4545:rX";
    const QString namedGroupAcl = "g:4646:rwX,m::rX";
    const struct {
        const char *what;
        mode_t folder, file;
        QString acl; // given to the folder and to each file
        Saver saver;
        bool aclRefused;
        // The new package's; an empty ACL: as the old one's.
        mode_t wantFolder, wantFile;
        gid_t wantGroup;
        QString wantFolderAcl, wantFileAcl;
    } table[] = {
        {"private, saved by root", 0700, 0600, {}, Root, false, 0700, 0600, projectGroup, {}, {}},
        {"group kept by root", 0750, 0640, {}, Root, false, 0750, 0640, projectGroup, {}, {}},
        {"group kept by an owner in it", 0750, 0640, {}, OwnerInGroup, false, 0750, 0640, projectGroup, {}, {}},
        {"group not the owner's to give", 0750, 0640, {}, OwnerOutside, false, 0700, 0600, ownersGroup, {}, {}},
        {"open, group not the owner's", 0775, 0664, {}, OwnerOutside, false, 0755, 0644, ownersGroup, {}, {}},
        {"group shut out, not the owner's", 0705, 0604, {}, OwnerOutside, false, 0700, 0600, ownersGroup, {}, {}},
        {"group shut out, kept by an owner in it",
         0705,
         0604,
         {},
         OwnerInGroup,
         false,
         0705,
         0604,
         projectGroup,
         {},
         {}},
        {"ACL naming a user", 0750, 0640, named, Root, false, 0750, 0640, projectGroup, {}, {}},
        {"ACL naming a group, with a mask", 0700, 0600, namedGroupAcl, Root, false, 0750, 0640, projectGroup, {}, {}},
        {"ACL naming a user, group not the owner's", 0750, 0640, named, OwnerOutside, false, 0750, 0640, ownersGroup,
         "user::rwx,user:4545:r-x,group::---,mask::r-x,other::---,default:user::rwx,default:user:4545:r-x,"
         "default:group::---,default:mask::r-x,default:other::---",
         "user::rw-,user:4545:r--,group::---,mask::r--,other::---"},
        {"ACL naming a user, group shut out, not the owner's", 0705, 0604, named, OwnerOutside, false, 0750, 0640,
         ownersGroup,
         "user::rwx,user:4545:r-x,group::---,mask::r-x,other::---,default:user::rwx,default:user:4545:r-x,"
         "default:group::---,default:mask::r-x,default:other::---",
         "user::rw-,user:4545:r--,group::---,mask::r--,other::---"},
        {"ACL shutting out the owner's group, group not the owner's", 0755, 0644, "g:4343:---", OwnerOutside, false,
         0755, 0644, ownersGroup, "user::rwx,group::---,group:4343:---,mask::r-x,other::r-x",
         "user::rw-,group::---,group:4343:---,mask::r--,other::r--"},
        {"ACL with a mask below the group entry, group not the owner's", 0775, 0664, "g:4343:rwX,m::rX", OwnerOutside,
         false, 0755, 0644, ownersGroup, "user::rwx,group::r-x,group:4343:rwx,mask::r-x,other::r-x",
         "user::rw-,group::r--,group:4343:rw-,mask::r--,other::r--"},
        {"ACL naming a user refused", 0750, 0640, named, Root, true, 0700, 0600, projectGroup, "-", "-"},
        {"ACL naming a group refused, open to all", 0755, 0644, "g:4646:rwX", Root, true, 0755, 0644, projectGroup, "-",
         "-"},
    };
    QStringList notRun;
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        if (!row.acl.isEmpty() && !haveSetfacl) {
            notRun << QString(row.what) + ": setfacl is not installed";
            continue;
        }
        // Beyond the test's private home, where the package's owner can
        // reach it; the owner may add items beside its package.
        QTemporaryDir base(QDir::tempPath() + "/orrery-access-XXXXXX");
        const QString dir = base.path();
        ::chmod(QFile::encodeName(dir).constData(), 0755);
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), owner, ownersGroup), 0) << std::strerror(errno);
        const QString target = dir + "/orbit.qdx";
        makeTree(target, oldPackage);
        QStringList items = {target};
        for (const auto &[name, data] : oldPackage)
            items << target + "/" + name;
        for (const QString &item : items) {
            const QByteArray i = QFile::encodeName(item);
            ASSERT_EQ(::chown(i.constData(), owner, projectGroup), 0);
            ::chmod(i.constData(), item == target ? row.folder : row.file);
            // The files take the entries that are not a folder's defaults.
            const QStringList entries = row.acl.split(',', Qt::SkipEmptyParts);
            const QStringList spec = item == target ? entries : entries.filter(QRegularExpression("^(?!d:)"));
            if (!spec.isEmpty()) {
                ASSERT_TRUE(setAcl(item, spec.join(',')));
            }
        }
        const QString oldFolderAcl = aclOf(target);
        const QString oldFileAcl = aclOf(target + "/data1.xml");
        QString why;
        // Without other users only the modes and ACLs are checked, and
        // only where root saves.
        const std::vector<bool> before = accessOfProbes(target, &why);
        if (before.empty()) {
            notRun << QString(row.what) + (row.saver == Root ? " by access: " : ": ") + why;
            if (row.saver != Root)
                continue;
        }

        Faults faults;
        if (row.aclRefused)
            faults.f.atStep = [](files::Step step, const QString &) { return step == files::Step::Acl ? ENOTSUP : 0; };
        if (row.saver == Root) {
            QString error;
            ASSERT_TRUE(replace(target, dir + "/journal", newPackage, &error)) << error.toStdString();
        } else {
            const otheruser::User saver{owner, ownersGroup,
                                        row.saver == OwnerInGroup ? std::vector<gid_t>{projectGroup}
                                                                  : std::vector<gid_t>{}};
            const auto saved = otheruser::runTestAs(saver, ownerSavesTest, {"ORRERY_TEST_TARGET=" + target}, &why);
            if (!saved) {
                notRun << QString(row.what) + ": " + why;
                continue;
            }
            ASSERT_TRUE(*saved) << "the owner's save failed: its output is above";
        }

        EXPECT_EQ(readTree(target), newPackage);
        EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
        EXPECT_EQ(modeOf(target), Mode{row.wantFolder});
        for (const char *name : {"data1.xml", "data2.xml"})
            EXPECT_EQ(modeOf(target + "/" + name), Mode{row.wantFile}) << name;
        for (const QString &item : {target, target + "/data1.xml", target + "/data3.xml"}) {
            EXPECT_EQ(ownerOf(item).uid, owner) << item.toStdString();
            EXPECT_EQ(ownerOf(item).gid, row.wantGroup) << item.toStdString();
        }
        const auto wanted = [](const QString &want, const QString &old) {
            return want == "-" ? QString() : want.isEmpty() ? old : want;
        };
        EXPECT_EQ(aclOf(target), wanted(row.wantFolderAcl, oldFolderAcl));
        EXPECT_EQ(aclOf(target + "/data1.xml"), wanted(row.wantFileAcl, oldFileAcl));
        // A file the old package lacked opens to no more than its namesakes.
        EXPECT_EQ(Mode{modeOf(target + "/data3.xml").bits & ~row.wantFile}, Mode{0});

        if (before.empty())
            continue;
        const std::vector<bool> after = accessOfProbes(target, &why);
        ASSERT_EQ(after.size(), before.size()) << why.toStdString();
        for (size_t i = 0; i < after.size(); ++i) {
            const char *what[] = {"lists the package", "reads data1.xml", "writes data1.xml"};
            EXPECT_TRUE(before[i] || !after[i]) << probes[i / 3].who << " now " << what[i % 3];
        }
    }
    if (!notRun.isEmpty())
        GTEST_SKIP() << "rows that could not run: " << notRun.join("; ").toStdString();
}

// Where nothing was at the target, the new folder and its files get what a
// folder and files made in its place get: the defaults less the umask, or
// the parent folder's default ACL.
TEST(FolderReplace, ANewItemGetsWhatItemsMadeInItsPlaceGet)
{
    const struct {
        const char *what;
        mode_t umask;
        QString parentAcl;
        bool setGroupId; // the parent's: mkdir gives it to a folder made there
    } table[] = {
        {"umask 022", 022, {}, false},
        {"umask 077", 077, {}, false},
        {"a default ACL closed to others", 022, "d:u::rwx,d:g::r-x,d:o::---,d:u:4545:rwx", false},
        {"a folder with the set-group-id bit", 022, {}, true},
        {"a folder with the set-group-id bit and a default ACL", 027, "d:u::rwx,d:g::r-x,d:o::---", true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString dir = newFolder("fresh");
        if (!row.parentAcl.isEmpty() && !setAcl(dir, row.parentAcl))
            GTEST_SKIP() << "no ACL can be set here";
        if (row.setGroupId)
            ::chmod(QFile::encodeName(dir).constData(), 02755);
        const mode_t was = ::umask(row.umask);
        QString error;
        const bool made = replace(dir + "/orbit.qdx", dir + "/journal", newPackage, &error);
        ::mkdir(QFile::encodeName(dir + "/like").constData(), 0777);
        ::close(::open(QFile::encodeName(dir + "/like/file").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        ::umask(was);
        ASSERT_TRUE(made) << error.toStdString();
        EXPECT_EQ(modeOf(dir + "/orbit.qdx"), modeOf(dir + "/like"));
        EXPECT_EQ(aclOf(dir + "/orbit.qdx"), aclOf(dir + "/like"));
        for (const auto &[name, data] : newPackage) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(modeOf(dir + "/orbit.qdx/" + name), modeOf(dir + "/like/file"));
            EXPECT_EQ(aclOf(dir + "/orbit.qdx/" + name), aclOf(dir + "/like/file"));
        }
    }
}

namespace {

// Gives a package made of `tree` the modes, and each item the ACL entries
// of `acl` where given: the folder's, then its files' (setfacl's form).
bool makePackage(const QString &target, const Tree &tree, mode_t folder, mode_t file, const QString &folderAcl = {},
                 const QString &fileAcl = {})
{
    if (!makeTree(target, tree))
        return false;
    for (const auto &[name, data] : tree) {
        const QString item = target + "/" + name;
        if (::chmod(QFile::encodeName(item).constData(), file) != 0 || (!fileAcl.isEmpty() && !setAcl(item, fileAcl)))
            return false;
    }
    return ::chmod(QFile::encodeName(target).constData(), folder) == 0 &&
           (folderAcl.isEmpty() || setAcl(target, folderAcl));
}

} // namespace

// Bound by the package it was read from (the one a user opened), the new
// item is no more open than that was, nor than what it replaces, wherever
// another folder or none stands at the target: modes meet, and an ACL only
// one of them had goes, the bits opening the item to no one either kept
// out. An ACL both had the same stays. The same package still there keeps
// the access its owner gives it now.
TEST(FolderReplace, ABoundKeepsTheNewItemWithinThePackageItWasReadFrom)
{
    if (QStandardPaths::findExecutable("setfacl").isEmpty())
        GTEST_SKIP() << "setfacl is not installed";
    const QString readable = "u:4545:r-x";
    const struct {
        const char *what;
        // The package read for the bound: modes and ACLs.
        mode_t folder, file;
        QString folderAcl, fileAcl;
        // What stands at the target by the time of the save, in place of it.
        std::function<bool(const QString &dir, const QString &target)> change;
        mode_t wantFolder, wantFile;
        bool keepsTheAcl; // the package's; else none at all
    } table[] = {
        {"another 0777 folder holding a 0666 data1.xml",
         0700,
         0600,
         {},
         {},
         [](const QString &dir, const QString &t) {
             return QFile::rename(t, dir + "/away.qdx") && makePackage(t, {{"data1.xml", "theirs"}}, 0777, 0666);
         },
         0700,
         0600,
         false},
        {"nothing at the target",
         0700,
         0600,
         {},
         {},
         [](const QString &, const QString &t) { return files::removeItem(t); },
         0700,
         0600,
         false},
        {"another folder whose ACL names its user",
         0700,
         0600,
         {},
         {},
         [](const QString &dir, const QString &t) {
             return QFile::rename(t, dir + "/away.qdx") &&
                    makePackage(t, {{"data1.xml", "theirs"}, {"data2.xml", "theirs"}}, 0770, 0660, "u:5151:rwx",
                                "u:5151:rw-");
         },
         0700,
         0600,
         false},
        {"the package's ACL, against a folder without one", 0750, 0640, readable, "u:4545:r--",
         [](const QString &dir, const QString &t) {
             return QFile::rename(t, dir + "/away.qdx") && makePackage(t, {{"data1.xml", "x"}}, 0755, 0644);
         },
         0700, 0600, false},
        {"a copy of the package, ACLs and all", 0750, 0640, readable, "u:4545:r--",
         [](const QString &dir, const QString &t) {
             return QFile::rename(t, dir + "/away.qdx") &&
                    makePackage(t, oldPackage, 0750, 0640, "u:4545:r-x", "u:4545:r--");
         },
         0750, 0640, true},
        {"the same package, its owner's modes widened since",
         0700,
         0600,
         {},
         {},
         [](const QString &, const QString &t) { return makePackage(t, oldPackage, 0755, 0644); },
         0755,
         0644,
         false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString dir = newFolder("bound");
        const QString target = dir + "/orbit.qdx";
        ASSERT_TRUE(makePackage(target, oldPackage, row.folder, row.file, row.folderAcl, row.fileAcl));
        const QString packageAcl = aclOf(target);
        const QString packageFileAcl = aclOf(target + "/data1.xml");
        const std::optional<files::AccessSnapshot> bound = files::readAccess(target);
        ASSERT_TRUE(bound);
        ASSERT_TRUE(row.change(dir, target));

        QString error;
        {
            files::FolderReplacement r(target, dir + "/journal", files::FolderReplacement::Wait::Blocking, {}, bound);
            ASSERT_FALSE(r.stagingFolder().isEmpty()) << r.error().toStdString();
            makeTree(r.stagingFolder(), newPackage);
            ASSERT_TRUE(r.commit(&error)) << error.toStdString();
            ASSERT_TRUE(r.committedAccess());
            EXPECT_TRUE(files::isSameFolder(*r.committedAccess(), target)) << "what it put there is known";
            EXPECT_FALSE(files::isSameFolder(*bound, target));
        }
        EXPECT_EQ(readTree(target), newPackage);
        EXPECT_EQ(modeOf(target), Mode{row.wantFolder});
        EXPECT_EQ(aclOf(target), row.keepsTheAcl ? packageAcl : QString());
        for (const auto &[name, data] : newPackage) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(modeOf(target + "/" + name), Mode{row.wantFile});
            // data3.xml, which the package lacked, gets the folder's rights
            // for a new file, as without a bound.
            if (!row.keepsTheAcl) {
                EXPECT_EQ(aclOf(target + "/" + name), QString());
            } else if (name != "data3.xml") {
                EXPECT_EQ(aclOf(target + "/" + name), packageFileAcl);
            }
        }
    }
}

// The staging folder is private from its making, beside any package. A
// mode that cannot be given fails the replacement where the new item would
// be more open than it is to be (the old one whole, nothing left beside
// it); where it would be no more open (a file system that keeps no modes
// of its own), the replacement goes on.
TEST(FolderReplace, StagingIsPrivateAndAModeNotGivenFailsWhereItWouldOpenTheItem)
{
    for (const bool hadOld : {true, false}) {
        SCOPED_TRACE(hadOld ? "onto a private package" : "onto nothing");
        const QString dir = newFolder("p");
        const QString target = dir + "/orbit.qdx";
        if (hadOld) {
            makeTree(target, oldPackage);
            for (const auto &[name, data] : oldPackage)
                ::chmod(QFile::encodeName(target + "/" + name).constData(), 0600);
            ::chmod(QFile::encodeName(target).constData(), 0700);
        }
        Faults faults;
        faults.f.atStep = [](files::Step step, const QString &) { return step == files::Step::Modes ? EPERM : 0; };
        files::FolderReplacement r(target, dir + "/journal");
        ASSERT_FALSE(r.stagingFolder().isEmpty()) << r.error().toStdString();
        EXPECT_EQ(modeOf(r.stagingFolder()), Mode{0700});
        // Files made more open than the private package's.
        makeTree(r.stagingFolder(), newPackage);
        for (const auto &[name, data] : newPackage)
            ::chmod(QFile::encodeName(r.stagingFolder() + "/" + name).constData(), 0644);
        QString error;
        EXPECT_EQ(r.commit(&error), !hadOld);
        if (hadOld) {
            EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EPERM)));
            EXPECT_EQ(readTree(target), oldPackage);
        } else {
            EXPECT_EQ(readTree(target), newPackage);
            EXPECT_EQ(modeOf(target), Mode{0700});
        }
        EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
    }
}

namespace {

// Where a file system that keeps modes of its own acts, in a save.
enum Places { AtStaging = 1, AtFiles = 2, AtCommit = 4, Everywhere = 7 };

// The modes a file system gives what is made on it, and whether it then
// takes a chmod.
struct OwnModes {
    mode_t folder = 0755;
    mode_t file = 0644;
    bool takesChmod = false;
};

// The staged files beside `target` that hold data while they are open to
// its group or others.
QStringList exposedWhileStaged(const QString &target)
{
    QStringList exposed;
    const QString dir = QFileInfo(target).absolutePath();
    for (const QString &name : others(dir, {}))
        if (files::isStagingName(target, name))
            for (const QString &file : others(dir + "/" + name, {})) {
                const QString path = dir + "/" + name + "/" + file;
                if (QFileInfo(path).size() > 0 && (modeOf(path).bits & 077))
                    exposed << file;
            }
    return exposed;
}

// Stands in for such a file system at `places` of a replacement of
// `target`: the staging folder and the staged files are made with its own
// modes, which a chmod then changes or not; a mode given at the commit is
// reported done and leaves the item as it was unless it takes a chmod.
// What it finds open while it holds data goes into `exposed`.
void keepOwnModes(Faults &faults, const QString &target, int places, OwnModes own = {},
                  const std::shared_ptr<QStringList> &exposed = nullptr)
{
    auto before = std::make_shared<std::map<QString, mode_t>>();
    auto made = std::make_shared<std::set<QString>>();
    faults.f.atStep = [=](files::Step step, const QString &path) {
        if (exposed)
            *exposed << exposedWhileStaged(target);
        const QByteArray p = QFile::encodeName(path);
        // A chmod taken: only the modes of its making are its own.
        if (step == files::Step::Modes && own.takesChmod)
            made->insert(path);
        if (step == files::Step::Modes && (places & AtCommit) && !own.takesChmod)
            (*before)[path] = modeOf(path).bits;
        if (step != files::Step::ModeGiven || (own.takesChmod && !made->insert(path).second))
            return 0;
        if (before->count(path)) {
            ::chmod(p.constData(), before->at(path));
            before->erase(path);
        } else if ((places & AtStaging) && files::isStagingName(target, QFileInfo(path).fileName())) {
            ::chmod(p.constData(), own.folder);
        } else if ((places & AtFiles) && QFileInfo(path).fileName().startsWith(".data")) {
            ::chmod(p.constData(), own.file);
        }
        return 0;
    };
}

} // namespace

// What a save makes comes out with its file system's own modes. Where it
// is more open than it is to be, it is given its mode before anything is
// written into it; where the file system keeps its own all the same, more
// open than the package it replaces may be, the save stops at once and the
// old package stays whole with nothing beside it. A new package, and one
// no more open than the file system's own, keeps what the file system
// gives, as every new item there does.
TEST(FolderReplace, AModeThatDoesNotTakeStopsTheSave)
{
    const QString notKept = files::modesNotKeptText();
    const OwnModes chmodTaken{0755, 0644, true};
    const OwnModes everyItemOpen{0777, 0777, false};
    const OwnModes foldersAndFilesAlike{0755, 0755, false};
    const struct {
        const char *what;
        int places;
        OwnModes own;
        mode_t folder, file; // the old package's; 0: none there
        // The stage that fails: 0 none, else the place.
        int fails;
        mode_t wantFolder, wantFile; // where it saves
    } table[] = {
        {"the staging folder, of a private package", AtStaging, {}, 0700, 0600, AtStaging, 0, 0},
        {"a staged file, of a package open to read but private files", AtFiles, {}, 0755, 0600, AtFiles, 0, 0},
        {"the commit, of a private package", AtCommit, {}, 0700, 0600, AtCommit, 0, 0},
        {"everywhere, of a package as open as its own modes", Everywhere, {}, 0755, 0644, 0, 0755, 0644},
        {"everywhere, of a new package", Everywhere, {}, 0, 0, 0, 0755, 0644},
        {"every item 0777, of a new package", Everywhere, everyItemOpen, 0, 0, 0, 0777, 0777},
        {"folders and files 0755, of a new package", Everywhere, foldersAndFilesAlike, 0, 0, 0, 0755, 0755},
        {"every item 0777, of a private package", Everywhere, everyItemOpen, 0700, 0600, AtStaging, 0, 0},
        {"folders and files 0755, of a private package", Everywhere, foldersAndFilesAlike, 0700, 0600, AtStaging, 0, 0},
        {"made wider with a chmod taken, of a private package", Everywhere, chmodTaken, 0700, 0600, 0, 0700, 0600},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const mode_t was = ::umask(022);
        const QString dir = newFolder("own");
        const QString target = dir + "/orbit.qdx";
        if (row.folder) {
            makeTree(target, oldPackage);
            for (const auto &[name, data] : oldPackage)
                ::chmod(QFile::encodeName(target + "/" + name).constData(), row.file);
            ::chmod(QFile::encodeName(target).constData(), row.folder);
        }
        Faults faults;
        auto exposed = std::make_shared<QStringList>();
        keepOwnModes(faults, target, row.places, row.own, exposed);
        bool staged = false;
        bool committed = false;
        QString error;
        {
            files::FolderReplacement r(target, dir + "/journal");
            if (!r.stagingFolder().isEmpty()) {
                staged = true;
                for (const auto &[name, data] : newPackage)
                    if (!(staged = r.stageFile(name, data, &error)))
                        break;
                // Made more open than the package by whatever made it: the
                // commit's mode alone can close it.
                if (staged && row.places == AtCommit)
                    for (const auto &[name, data] : newPackage)
                        ::chmod(QFile::encodeName(r.stagingFolder() + "/" + name).constData(), 0644);
                committed = staged && r.commit(&error);
            } else {
                error = r.error();
            }
            EXPECT_EQ(r.refusedFileSystem(), row.fails != 0);
        }
        ::umask(was);
        EXPECT_EQ(staged, row.fails != AtStaging && row.fails != AtFiles);
        EXPECT_EQ(committed, row.fails == 0) << error.toStdString();
        if (row.fails) {
            EXPECT_EQ(error, "“orbit.qdx” cannot be saved there: " + notKept + ".");
            EXPECT_EQ(readTree(target), oldPackage);
        } else {
            EXPECT_EQ(readTree(target), newPackage);
            EXPECT_EQ(modeOf(target), Mode{row.wantFolder});
            EXPECT_EQ(modeOf(target + "/data1.xml"), Mode{row.wantFile});
        }
        if (row.own.takesChmod) {
            EXPECT_EQ(*exposed, QStringList());
        }
        EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
    }
}

// The save of the next test, as the package's owner outside its group,
// through a mount that makes new items 0705 and 0604 and keeps those: the
// first staged file the commit reaches, which holds data by then, is kept
// at ORRERY_TEST_EVIDENCE.
TEST(FolderReplaceOwnerChild, DISABLED_SaveThroughOwnModes)
{
    const QString target = qEnvironmentVariable("ORRERY_TEST_TARGET");
    const QByteArray evidence = qgetenv("ORRERY_TEST_EVIDENCE");
    ASSERT_FALSE(target.isEmpty());
    Faults faults;
    keepOwnModes(faults, target, Everywhere, {0705, 0604, false});
    const auto ownModes = faults.f.atStep;
    faults.f.atStep = [&](files::Step step, const QString &path) {
        if (step == files::Step::Modes && QFileInfo(path).fileName().startsWith("data"))
            (void)::link(QFile::encodeName(path).constData(), evidence.constData());
        return ownModes(step, path);
    };
    bool saved = false;
    QString error;
    {
        files::FolderReplacement r(target, QFileInfo(target).absolutePath() + "/journal");
        saved = !r.stagingFolder().isEmpty();
        error = r.error();
        for (const auto &[name, data] : newPackage)
            saved = saved && r.stageFile(name, data, &error);
        saved = saved && r.commit(&error);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "“orbit.qdx” cannot be saved there: " + files::modesNotKeptText() + ".");
}

// Where the saver cannot keep the package's group, the commit shuts its
// members out; through a mount that keeps modes of its own, no staged file
// is ever open to them meanwhile: the save stops before a byte is staged.
TEST(FolderReplace, AStagedFileIsNeverOpenToWhomTheCommitShutsOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the package here belongs to another user, which only root can arrange";
    QTemporaryDir base(QDir::tempPath() + "/orrery-staged-XXXXXX");
    const QString dir = base.path();
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), owner, ownersGroup), 0) << std::strerror(errno);
    const QString target = dir + "/orbit.qdx";
    makeTree(target, oldPackage);
    for (const auto &[name, data] : oldPackage) {
        const QByteArray file = QFile::encodeName(target + "/" + name);
        ASSERT_EQ(::chown(file.constData(), owner, projectGroup), 0);
        ::chmod(file.constData(), 0604);
    }
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), owner, projectGroup), 0);
    ::chmod(QFile::encodeName(target).constData(), 0705);
    const QString evidence = dir + "/evidence";
    QString why;
    const otheruser::User saver{owner, ownersGroup, {}};
    const auto passed =
        otheruser::runTestAs(saver, "FolderReplaceOwnerChild.DISABLED_SaveThroughOwnModes",
                             {"ORRERY_TEST_TARGET=" + target, "ORRERY_TEST_EVIDENCE=" + evidence}, &why);
    if (!passed)
        GTEST_SKIP() << why.toStdString();
    EXPECT_TRUE(*passed) << "the owner's save: its output is above";
    const otheruser::User &groupMember = probes[0].user;
    if (files::exists(evidence)) {
        const auto reads = otheruser::canOpen(groupMember, evidence, O_RDONLY, &why);
        ASSERT_TRUE(reads) << why.toStdString();
        EXPECT_FALSE(*reads) << "a member of the package's group read a staged file";
    }
    EXPECT_EQ(readTree(target), oldPackage);
    EXPECT_EQ(others(dir, {"orbit.qdx", "journal", "evidence"}), QStringList());
}

// The same through real mounts that make new items 0755 and 0644: bindfs
// that ignores every chmod, which saves only a package no more open than
// that and a new one, and bindfs that takes a chmod, which saves a private
// package private throughout.
TEST(FolderReplace, AMountThatIgnoresModesSavesOnlyWhatItKeepsAsClosed)
{
    const struct Row {
        mode_t folder, file; // the old package's; 0: none there
        bool saves;
        mode_t wantFolder, wantFile;
    } ignoring[] = {{0700, 0600, false, 0, 0},
                    {0755, 0600, false, 0, 0},
                    {0755, 0644, true, 0755, 0644},
                    {0, 0, true, 0755, 0644}},
      taking[] = {{0700, 0600, true, 0700, 0600}, {0750, 0640, true, 0750, 0640}, {0, 0, true, 0755, 0644}};
    const struct {
        const char *what;
        QStringList options;
        std::vector<Row> rows;
    } mounts[] = {
        {"ignoring chmod",
         {"--chmod-ignore", "--create-with-perms=u=rwX,g=rX,o=rX"},
         {std::begin(ignoring), std::end(ignoring)}},
        {"taking chmod", {"--create-with-perms=u=rwX,g=rX,o=rX"}, {std::begin(taking), std::end(taking)}},
    };
    int rows = 0;
    for (const auto &mount : mounts) {
        SCOPED_TRACE(mount.what);
        const QString source = newFolder("mount-source");
        filesystems::FuseFolder fuse(source, testenv::scratch() + QString("/mount-%1").arg(++rows), mount.options);
        if (!fuse.mounted)
            GTEST_SKIP() << fuse.why.toStdString();
        for (const Row &row : mount.rows) {
            SCOPED_TRACE(testing::Message() << std::oct << row.folder << "/" << row.file);
            // A name of its own: the mount may show a name's old modes for a while.
            const QString name = QString("orbit-%1.qdx").arg(++rows);
            const QString mine = source + "/" + name;
            if (row.folder) {
                makeTree(mine, oldPackage);
                for (const auto &[name, data] : oldPackage)
                    ::chmod(QFile::encodeName(mine + "/" + name).constData(), row.file);
                ::chmod(QFile::encodeName(mine).constData(), row.folder);
            }
            const QString target = fuse.path + "/" + name;
            auto exposed = std::make_shared<QStringList>();
            Faults faults;
            faults.f.renameFlags = RenameFlags::None;
            faults.f.atStep = [&](files::Step, const QString &) {
                *exposed << exposedWhileStaged(target);
                return 0;
            };
            const mode_t was = ::umask(022);
            QString error;
            bool ok = false;
            {
                files::FolderReplacement r(target, testenv::scratch() + "/journal");
                ok = !r.stagingFolder().isEmpty();
                error = r.error();
                for (const auto &[file, data] : newPackage)
                    ok = ok && r.stageFile(file, data, &error);
                ok = ok && r.commit(&error);
            }
            ::umask(was);
            EXPECT_EQ(ok, row.saves) << error.toStdString();
            if (!row.saves) {
                EXPECT_EQ(error, "“" + name + "” cannot be saved there: " + files::modesNotKeptText() + ".");
                EXPECT_EQ(readTree(mine), oldPackage);
                EXPECT_EQ(modeOf(mine), Mode{row.folder});
            } else {
                EXPECT_EQ(readTree(mine), newPackage);
                EXPECT_EQ(modeOf(mine), Mode{row.wantFolder});
                EXPECT_EQ(modeOf(mine + "/data1.xml"), Mode{row.wantFile});
            }
            // Where a package is replaced, nothing staged was ever more
            // open than it, while it held data.
            if (row.folder && (row.folder & 077) == 0) {
                EXPECT_EQ(*exposed, QStringList());
            }
            EXPECT_EQ(others(source, {}).filter(QRegularExpression("^\\.")), QStringList());
        }
    }
}

// Given the names of its own files, a replacement takes away only a folder
// that holds one of them or nothing; anything else at the target (a folder
// of documents, through a link too, or a file) stops it before anything is
// made, and so does one that comes to the target while it stages: that is
// put back. Either way what is there stays whole and nothing is left beside it.
TEST(FolderReplace, OnlyAFolderOfItsOwnIsReplaced)
{
    const QStringList own = {"data1.xml", "data2.xml", "data3.xml"};
    const Tree documents = {{"thesis.txt", "chapter one"}};
    const Tree photos = {{"photo.jpg", "jpeg"}};
    const auto makeDocuments = [&](const QString &folder) {
        makeTree(folder, documents);
        makeTree(folder + "/sub", photos);
    };
    const Tree aFile = {{"orbit.qdx", "text"}};
    enum When { Before, WhileStaging };
    const struct {
        const char *what;
        std::function<void(const QString &dir, const QString &target)> make;
        When when;
        // What is left where it was refused: the files of this folder (of
        // the test's folder where empty), and of its "sub" where there is one.
        const char *keptIn;
        Tree kept;
    } table[] = {
        {"nothing", [](const QString &, const QString &) {}, Before, nullptr, {}},
        {"an empty folder", [](const QString &, const QString &t) { QDir().mkpath(t); }, Before, nullptr, {}},
        {"a package with a file added by hand",
         [](const QString &, const QString &t) { makeTree(t, oldPackage); },
         Before,
         nullptr,
         {}},
        {"a folder of documents", [&](const QString &, const QString &t) { makeDocuments(t); }, Before, "orbit.qdx",
         documents},
        {"a folder of documents with a folder named as a package's file",
         [&](const QString &, const QString &t) {
             makeDocuments(t);
             makeTree(t + "/data1.xml", photos);
         },
         Before, "orbit.qdx", documents},
        {"a link to a folder of documents",
         [&](const QString &d, const QString &t) {
             makeDocuments(d + "/docs");
             QFile::link("docs", t);
         },
         Before, "docs", documents},
        {"a plain file", [&](const QString &d, const QString &) { makeTree(d, aFile); }, Before, "", aFile},
        {"a folder of documents moved there while staging",
         [&](const QString &d, const QString &t) {
             makeDocuments(d + "/docs");
             ::rename(QFile::encodeName(d + "/docs").constData(), QFile::encodeName(t).constData());
         },
         WhileStaging, "orbit.qdx", documents},
        {"a file moved there while staging",
         [&](const QString &d, const QString &t) {
             makeTree(d, {{"note", "text"}});
             ::rename(QFile::encodeName(d + "/note").constData(), QFile::encodeName(t).constData());
         },
         WhileStaging, "", aFile},
    };
    for (const RenameFlags flags : allFlagModes)
        for (const auto &row : table) {
            SCOPED_TRACE(testing::Message() << flagsName(flags) << ", " << row.what);
            Faults faults;
            faults.f.renameFlags = flags;
            const QString dir = newFolder("own");
            const QString target = dir + "/orbit.qdx";
            if (row.when == Before)
                row.make(dir, target);
            bool replaced = false;
            bool refused = false;
            bool staged = false;
            QString error;
            {
                files::FolderReplacement r(target, dir + "/journal", files::FolderReplacement::Wait::Blocking, own);
                if ((staged = !r.stagingFolder().isEmpty())) {
                    makeTree(r.stagingFolder(), newPackage);
                    if (row.when == WhileStaging)
                        row.make(dir, target);
                    replaced = r.commit(&error);
                } else {
                    error = r.error();
                }
                refused = r.refusedTarget();
            }
            EXPECT_EQ(replaced, !row.keptIn) << error.toStdString();
            EXPECT_EQ(refused, !!row.keptIn);
            // What is there already is refused before anything is made.
            EXPECT_EQ(staged, !row.keptIn || row.when == WhileStaging);
            if (!row.keptIn) {
                EXPECT_EQ(readTree(target), newPackage);
                continue;
            }
            EXPECT_EQ(error, "“" + files::followingLinks(target) + "” is not a package, and was not replaced.");
            const QString kept = dir + "/" + row.keptIn;
            EXPECT_EQ(readTree(kept), row.kept);
            if (row.kept == documents) {
                EXPECT_EQ(readTree(kept + "/sub"), photos);
            }
            EXPECT_EQ(besideOf(target), QStringList());
            EXPECT_EQ(others(dir + "/journal", {}), QStringList());
        }
}

// A file system that keeps no ACLs (ramfs): packages are made and replaced,
// keeping their modes.
TEST(FolderReplace, OnAFileSystemWithoutAclsModesAreKept)
{
    const QString dir = newFolder("ramfs");
    if (::mount("ramfs", QFile::encodeName(dir).constData(), "ramfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        GTEST_SKIP() << "no ramfs can be mounted here: " << std::strerror(errno);
    const QString target = dir + "/orbit.qdx";
    QString error;
    EXPECT_TRUE(replace(target, dir + "/journal", oldPackage, &error)) << error.toStdString();
    EXPECT_EQ(modeOf(target), Mode{0777 & ~currentUmask()});
    ::chmod(QFile::encodeName(target).constData(), 0750);
    ::chmod(QFile::encodeName(target + "/data1.xml").constData(), 0640);
    EXPECT_TRUE(replace(target, dir + "/journal", newPackage, &error)) << error.toStdString();
    EXPECT_EQ(readTree(target), newPackage);
    EXPECT_EQ(modeOf(target), Mode{0750});
    EXPECT_EQ(modeOf(target + "/data1.xml"), Mode{0640});
    EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
    ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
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
    } table[] = {{5000, true}, {60000, false}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.holdMs);
        const QString dir = QTemporaryDir(testenv::scratch() + "/w-XXXXXX").path();
        const QString target = dir + "/orbit.qdx";
        makeTree(target, oldPackage);
        folderlock::Holder other(dir, row.holdMs);
        ASSERT_TRUE(other.holding());
        int ticks = 0;
        if (row.freed)
            other.releaseWhen([&] { return ticks > 10; });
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

// Drives that give every item modes of their own, as most USB sticks and
// external disks are mounted: a new package saves there with the drive's
// modes, and saves again over itself.
TEST(FolderReplace, ADriveWithModesOfItsOwnTakesANewPackage)
{
    const struct {
        const char *what;
        QStringList options;
        mode_t folder, file;
    } table[] = {
        {"ntfs-3g's defaults", {}, 0777, 0777},
        {"ntfs-3g with a umask", {"uid=0", "gid=0", "umask=022"}, 0755, 0755},
        {"ntfs-3g with fmask=133", {"fmask=133"}, 0777, 0644},
    };
    int mounts = 0;
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString dir = newFolder("drive");
        filesystems::ImageMount drive("ntfs", dir + "/drive.img", dir + QString("/mount-%1").arg(++mounts),
                                      row.options);
        if (!drive.mounted)
            GTEST_SKIP() << drive.why.toStdString();
        const QString target = drive.path + "/orbit.qdx";
        const mode_t was = ::umask(022);
        QString error;
        const Tree again = {{"data1.xml", "again one"}, {"data2.xml", "again two"}, {"data3.xml", "again three"}};
        const bool made = replace(target, dir + "/journal", newPackage, &error);
        const bool saved = made && replace(target, dir + "/journal", again, &error);
        ::umask(was);
        EXPECT_TRUE(saved) << error.toStdString();
        EXPECT_EQ(readTree(target), saved ? again : made ? newPackage : Tree{});
        EXPECT_EQ(modeOf(target), Mode{row.folder});
        EXPECT_EQ(modeOf(target + "/data1.xml"), Mode{row.file});
        EXPECT_EQ(others(drive.path, {"orbit.qdx"}), QStringList());
    }
}

namespace {

// Stands in for a file system whose rename of a folder leaves it empty:
// at each step in `steps`, the folder about to be renamed (the staging
// folder, the old package where it is set aside) loses its files.
void emptyRenamedFolders(Faults &faults, const QString &target, const std::set<files::Step> &steps)
{
    const auto empty = [](const QString &folder) {
        for (const QString &name : others(folder, {}))
            QFile::remove(folder + "/" + name);
    };
    faults.f.atStep = [=](files::Step step, const QString &) {
        if (!steps.count(step))
            return 0;
        const QString dir = QFileInfo(target).absolutePath();
        if (step != files::Step::SetAside)
            for (const QString &name : others(dir, {}))
                if (files::isStagingName(target, name))
                    empty(dir + "/" + name);
        if (step == files::Step::SetAside)
            empty(target);
        return 0;
    };
}

} // namespace

// Where a rename empties the folder it renames, the save finds out before
// anything at the target moves: it stops, the old package whole and
// nothing beside it. Where the swap itself loses what was staged, the save
// fails, and what was at the target stays under a name no recovery takes.
TEST(FolderReplace, ARenameThatEmptiesAFolderNeverCostsThePackage)
{
    const QString loses = "“orbit.qdx” cannot be saved there: " + files::renameLosesContentsText() + ".";
    const std::set<files::Step> everyRename = {files::Step::Probe, files::Step::Exchange, files::Step::SetAside,
                                               files::Step::MoveIn};
    const std::set<files::Step> theSwapAlone = {files::Step::Exchange, files::Step::MoveIn};
    const struct {
        const char *what;
        std::set<files::Step> steps;
        bool hadOld;
    } table[] = {
        {"every rename, onto a package", everyRename, true},
        {"every rename, onto nothing", everyRename, false},
        {"the swap alone, onto a package", theSwapAlone, true},
    };
    for (const RenameFlags flags : {RenameFlags::All, RenameFlags::None})
        for (const auto &row : table) {
            SCOPED_TRACE(testing::Message() << flagsName(flags) << ", " << row.what);
            const QString dir = newFolder("empties");
            const QString target = dir + "/orbit.qdx";
            if (row.hadOld)
                makeTree(target, oldPackage);
            Faults faults;
            faults.f.renameFlags = flags;
            emptyRenamedFolders(faults, target, row.steps);
            QString error;
            bool refused = false;
            QString kept;
            {
                files::FolderReplacement r(target, dir + "/journal");
                ASSERT_FALSE(r.stagingFolder().isEmpty()) << r.error().toStdString();
                makeTree(r.stagingFolder(), newPackage);
                EXPECT_FALSE(r.commit(&error));
                refused = r.refusedFileSystem();
                kept = r.keptAside();
            }
            EXPECT_TRUE(refused);
            EXPECT_TRUE(error.startsWith(loses)) << error.toStdString();
            files::recoverReplacements(dir + "/journal", target);
            if (row.steps == everyRename) {
                EXPECT_EQ(error, loses);
                EXPECT_EQ(kept, QString());
                EXPECT_EQ(readTree(target), row.hadOld ? oldPackage : Tree{});
                EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), QStringList());
                continue;
            }
            // The old package, whole, where the error says it is, and there
            // still after a recovery and a save that fails the same way.
            EXPECT_EQ(kept, dir + "/orbit (kept).qdx");
            EXPECT_EQ(error, loses + " What was there is now at “" + kept + "”.");
            EXPECT_EQ(readTree(kept), oldPackage);
            EXPECT_FALSE(replace(target, dir + "/journal", newPackage, &error));
            EXPECT_EQ(readTree(kept), oldPackage);
        }
}

// The same on a real FAT drive through fusefat, whose rename of a folder
// leaves it empty: a save over a package there, and of a new one, is
// refused before anything moves.
TEST(FolderReplace, OnADriveThatEmptiesARenamedFolderNothingIsLost)
{
    const QString dir = newFolder("fat");
    filesystems::ImageMount drive("fat", dir + "/fat.img", dir + "/mount");
    if (!drive.mounted)
        GTEST_SKIP() << drive.why.toStdString();
    const QString loses = files::renameLosesContentsText();
    const QString old = drive.path + "/old.qdx";
    makeTree(old, oldPackage);
    for (const QString &target : {old, drive.path + "/new.qdx"}) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(replace(target, dir + "/journal", newPackage, &error));
        EXPECT_TRUE(error.contains(loses)) << error.toStdString();
    }
    EXPECT_EQ(readTree(old), oldPackage);
    EXPECT_EQ(others(drive.path, {"old.qdx"}), QStringList());
}

namespace {

// Gives every item of the tree at `path`, links too, to `uid`.
void giveTree(const QString &path, uid_t uid, gid_t gid)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString();
    if (QFileInfo(path).isSymLink() || !QFileInfo(path).isDir())
        return;
    for (const QString &name : files::listFolder(path, false).value_or(QStringList()))
        giveTree(path + "/" + name, uid, gid);
}

// The saver's own folder, which what others plant points links at.
QString saversFolder()
{
    QString mine = newFolder("mine");
    makeTree(mine, {{"secret", "s"}, {"kept", "k"}});
    makeTree(mine + "/private", {{"inner", "i"}});
    ::chmod(QFile::encodeName(mine + "/kept").constData(), 0444);
    ::chmod(QFile::encodeName(mine + "/private").constData(), 0500);
    return mine;
}

} // namespace

// Another user plants trees under the names a save leaves beside its
// target, in a folder open to all, sticky or not, with links in them to
// the saver's own folder: a save and a recovery there leave each whole
// (nothing in it removed or changed), put none back in place of a missing
// package, and the system log names each.
TEST(FolderReplace, ATreeOfAnotherUserBesideTheTargetIsLeftWholeAndLogged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the planted trees belong to another user, which only root can arrange";
    const QStringList planted = {".gone.qdx.orrery-old-Pl4nt3", ".orbit.qdx.orrery-new-Pl4nt1",
                                 ".orbit.qdx.orrery-old-Pl4nt2"};
    for (const mode_t shared : {mode_t(01777), mode_t(0777)})
        for (const bool bySave : {true, false}) {
            SCOPED_TRACE(testing::Message() << std::oct << shared << (bySave ? ", a save" : ", a recovery"));
            const QString dir = newFolder("planted");
            ::chmod(QFile::encodeName(dir).constData(), shared);
            const QString target = dir + "/orbit.qdx";
            QString error;
            ASSERT_TRUE(replace(target, {}, oldPackage, &error)) << error.toStdString();
            const QString mine = saversFolder();
            std::map<QString, std::map<QString, QString>> before;
            for (const QString &name : planted) {
                const QString tree = dir + "/" + name;
                makeTree(tree, oldPackage);
                makeTree(tree + "/sub", {{"x", "x"}});
                ASSERT_TRUE(QFile::link(mine, tree + "/sub/mine"));
                ASSERT_TRUE(QFile::link(mine + "/kept", tree + "/kept"));
                giveTree(tree, owner, ownersGroup);
                before[name] = filetrees::snapshot(tree);
            }
            const auto mineBefore = filetrees::snapshot(mine);
            syslogx::Capture log;
            if (bySave) {
                ASSERT_TRUE(replace(target, dir + "/journal", newPackage, &error)) << error.toStdString();
            } else {
                files::recoverReplacements(dir + "/journal", target);
            }
            EXPECT_EQ(readTree(target), bySave ? newPackage : oldPackage);
            for (const QString &name : planted) {
                SCOPED_TRACE(name.toStdString());
                EXPECT_EQ(filetrees::snapshot(dir + "/" + name), before[name]);
                EXPECT_EQ(log.messages().filter(dir + "/" + name + "”").size(), 1)
                    << log.messages().join('\n').toStdString();
            }
            EXPECT_FALSE(files::exists(dir + "/gone.qdx"));
            EXPECT_EQ(filetrees::snapshot(mine), mineBefore);
            EXPECT_EQ(others(dir, {"orbit.qdx", "journal"}), planted);
        }
}

// Root saving another user's package removes the old one, the owner's, all
// the same, and a staging folder the commit gave to that owner; a folder
// of the package that turns into a link to root's own folder as it is
// removed goes as a link.
TEST(FolderReplace, RootSavingAnotherUsersPackageRemovesTheOldOneFollowingNoLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the package belongs to another user, which only root can arrange";
    const struct {
        const char *what;
        RenameFlags flags;
        files::Step fails;
    } table[] = {
        {"exchanged", RenameFlags::All, files::Step::ReadFile},
        {"set aside", RenameFlags::NoExchange, files::Step::ReadFile},
        {"an exchange that fails", RenameFlags::All, files::Step::Exchange},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString dir = newFolder("theirs");
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), owner, ownersGroup), 0);
        const QString target = dir + "/orbit.qdx";
        makeTree(target, oldPackage);
        makeTree(target + "/added/sub", {{"x", "x"}});
        giveTree(target, owner, ownersGroup);
        const QString mine = saversFolder();
        const auto mineBefore = filetrees::snapshot(mine);
        int swapped = 0;
        Faults faults;
        faults.f.renameFlags = row.flags;
        faults.f.atStep = [&](files::Step step, const QString &path) {
            if (step == files::Step::Remove && path.endsWith("/added/sub")) {
                const QByteArray p = QFile::encodeName(path);
                EXPECT_EQ(::rename(p.constData(), QFile::encodeName(dir + "/moved").constData()), 0);
                EXPECT_EQ(::symlink(QFile::encodeName(mine).constData(), p.constData()), 0);
                ++swapped;
            }
            return step == row.fails ? EIO : 0;
        };
        syslogx::Capture log;
        QString error;
        const bool saved = replace(target, dir + "/journal", newPackage, &error);
        EXPECT_EQ(saved, row.fails != files::Step::Exchange) << error.toStdString();
        EXPECT_EQ(readTree(target), saved ? newPackage : oldPackage);
        EXPECT_EQ(ownerOf(target).uid, owner);
        EXPECT_EQ(swapped, saved ? 1 : 0);
        EXPECT_EQ(besideOf(target), QStringList());
        EXPECT_EQ(filetrees::snapshot(mine), mineBefore);
        EXPECT_EQ(log.messages(), QStringList());
    }
}

// A folder of documents that came to the target while a save staged, and
// that cannot go back there (another item took the target first), is never
// taken for a leftover: it stays under a name of its own, which the error
// gives, through the next start's recovery and a later save of that name.
TEST(FolderReplace, DocumentsThatCannotGoBackAreKeptWhole)
{
    const Tree documents = {{"thesis.txt", "chapter one"}, {"notes.txt", "two"}};
    const QStringList own = {"data1.xml", "data2.xml", "data3.xml"};
    for (const RenameFlags flags : {RenameFlags::All, RenameFlags::None}) {
        SCOPED_TRACE(flagsName(flags));
        const QString dir = newFolder("back");
        const QString journal = dir + "/journal";
        const QString target = dir + "/orbit.qdx";
        makeTree(target, oldPackage);
        Faults faults;
        faults.f.renameFlags = flags;
        faults.f.atStep = [&](files::Step step, const QString &) {
            if (step != files::Step::PutBack)
                return 0;
            // The exchange back fails of itself; a rename back finds the
            // target taken.
            if (flags == RenameFlags::All)
                return EIO;
            makeTree(dir, {{"orbit.qdx", "another's"}});
            return 0;
        };
        QString error;
        QString kept;
        {
            files::FolderReplacement r(target, journal, files::FolderReplacement::Wait::Blocking, own);
            ASSERT_FALSE(r.stagingFolder().isEmpty()) << r.error().toStdString();
            makeTree(r.stagingFolder(), newPackage);
            QFile::rename(target, dir + "/moved.qdx");
            makeTree(target, documents);
            EXPECT_FALSE(r.commit(&error));
            EXPECT_TRUE(r.refusedTarget());
            kept = r.keptAside();
        }
        EXPECT_EQ(kept, dir + "/orbit (kept).qdx");
        EXPECT_EQ(error, "“" + target +
                             "” is not a package, and was not replaced. It could not go back there, and is "
                             "now at “" +
                             kept + "”.");
        EXPECT_EQ(readTree(kept), documents);
        faults.f.atStep = nullptr;
        files::recoverReplacements(journal);
        files::recoverReplacements(journal, target);
        if (!files::isDirectory(target))
            QFile::remove(target);
        EXPECT_TRUE(replace(target, journal, newPackage, &error)) << error.toStdString();
        EXPECT_EQ(readTree(kept), documents);
        EXPECT_EQ(readTree(dir + "/moved.qdx"), oldPackage);
        EXPECT_EQ(others(dir, {"orbit.qdx", "orbit (kept).qdx", "moved.qdx", "journal"}), QStringList());
    }
}

// A new folder in a package takes the package folder's set-group-id bit,
// as a folder made there would, where the package is new and where it
// replaces one.
TEST(FolderReplace, ANewSubfolderTakesTheSetGroupIdBit)
{
    for (const bool hadOld : {false, true}) {
        SCOPED_TRACE(hadOld ? "onto a package" : "onto nothing");
        const QString dir = newFolder("sgid");
        ::chmod(QFile::encodeName(dir).constData(), 02755);
        const QString target = dir + "/orbit.qdx";
        if (hadOld)
            makeTree(target, oldPackage);
        QString error;
        files::FolderReplacement r(target, dir + "/journal");
        ASSERT_FALSE(r.stagingFolder().isEmpty()) << r.error().toStdString();
        makeTree(r.stagingFolder(), newPackage);
        ASSERT_EQ(::mkdir(QFile::encodeName(r.stagingFolder() + "/images").constData(), 0700), 0);
        ASSERT_TRUE(r.commit(&error)) << error.toStdString();
        EXPECT_EQ(modeOf(target).bits & S_ISGID, mode_t(S_ISGID));
        EXPECT_EQ(modeOf(target + "/images").bits & S_ISGID, mode_t(S_ISGID));
    }
}
