#include "platform/files/Access.h"

#include "platform/files/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace files {
namespace {

const char accessAclName[] = "system.posix_acl_access";
const char defaultAclName[] = "system.posix_acl_default";

// An ACL as the kernel keeps it in an attribute: a version, then entries of
// tag, permissions and id, little-endian.
struct Acl {
    struct Entry {
        quint16 tag;
        quint16 perm;
        quint32 id;
    };
    std::vector<Entry> entries;

    static constexpr qsizetype headSize = 4;
    static constexpr qsizetype entrySize = 8;

    static std::optional<Acl> parse(const QByteArray &bytes)
    {
        if (bytes.size() < headSize || (bytes.size() - headSize) % entrySize != 0 ||
            qFromLittleEndian<quint32>(bytes.constData()) != POSIX_ACL_XATTR_VERSION)
            return std::nullopt;
        Acl acl;
        for (qsizetype at = headSize; at < bytes.size(); at += entrySize) {
            const char *e = bytes.constData() + at;
            acl.entries.push_back(
                {qFromLittleEndian<quint16>(e), qFromLittleEndian<quint16>(e + 2), qFromLittleEndian<quint32>(e + 4)});
        }
        for (const int tag : {ACL_USER_OBJ, ACL_GROUP_OBJ, ACL_OTHER})
            if (!find(acl.entries, quint16(tag)))
                return std::nullopt;
        return acl;
    }

    QByteArray bytes() const
    {
        QByteArray out(headSize + entrySize * qsizetype(entries.size()), Qt::Uninitialized);
        qToLittleEndian<quint32>(POSIX_ACL_XATTR_VERSION, out.data());
        for (size_t i = 0; i < entries.size(); ++i) {
            char *e = out.data() + headSize + entrySize * qsizetype(i);
            qToLittleEndian<quint16>(entries[i].tag, e);
            qToLittleEndian<quint16>(entries[i].perm, e + 2);
            qToLittleEndian<quint32>(entries[i].id, e + 4);
        }
        return out;
    }

    template <typename Entries> static auto find(Entries &entries, quint16 tag) -> decltype(&entries[0])
    {
        for (auto &e : entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    }
    // One of the entries every ACL has.
    Entry &entry(quint16 tag) { return *find(entries, tag); }
    const Entry &entry(quint16 tag) const { return *find(entries, tag); }
    // What the mode's group bits stand for: the mask, where there is one.
    quint16 &groupClass()
    {
        Entry *mask = find(entries, ACL_MASK);
        return mask ? mask->perm : entry(ACL_GROUP_OBJ).perm;
    }
    quint16 groupClass() const { return Acl(*this).groupClass(); }

    mode_t modeBits() const
    {
        return mode_t(entry(ACL_USER_OBJ).perm & 7) << 6 | mode_t(groupClass() & 7) << 3 |
               mode_t(entry(ACL_OTHER).perm & 7);
    }
    // Narrows the ACL as the kernel narrows a folder's default ACL for an
    // item made in it with `mode`.
    void limitTo(mode_t mode)
    {
        entry(ACL_USER_OBJ).perm &= quint16(mode >> 6 & 7);
        groupClass() &= quint16(mode >> 3 & 7);
        entry(ACL_OTHER).perm &= quint16(mode & 7);
    }
    // For an item whose group is not the old one's: the old group's members
    // are others now and the new group's were others before, so neither
    // gets more than both had; and where an entry named the new group, its
    // members get no more than it gave them, through the mask.
    void limitForNewGroup(gid_t newGroup)
    {
        const quint16 mask = groupClass();
        const quint16 group = entry(ACL_GROUP_OBJ).perm & mask;
        const quint16 other = entry(ACL_OTHER).perm;
        quint16 named = 7;
        for (const Entry &e : entries)
            if (e.tag == ACL_GROUP && e.id == newGroup)
                named &= e.perm & mask;
        entry(ACL_OTHER).perm = other & group;
        entry(ACL_GROUP_OBJ).perm &= other & named;
    }
    // Permission bits that open the item without its ACL to no one it kept
    // out: others get no more than any named entry, the group no more than
    // others.
    mode_t bitsWithout() const
    {
        const quint16 mask = groupClass();
        quint16 other = entry(ACL_OTHER).perm;
        for (const Entry &e : entries)
            if (e.tag == ACL_USER || e.tag == ACL_GROUP)
                other &= e.perm & mask;
        const quint16 group = entry(ACL_GROUP_OBJ).perm & mask & other;
        return mode_t(entry(ACL_USER_OBJ).perm & 7) << 6 | mode_t(group & 7) << 3 | mode_t(other & 7);
    }
};

// An ACL attribute of the item at `path` (a link at its end followed where
// `follow`): none where it has none or its file system keeps none; `lost`
// where it has one that cannot be read or understood.
struct AclRead {
    std::optional<Acl> acl;
    bool lost = false;
};

AclRead readAcl(const QByteArray &path, const char *name, bool follow)
{
    auto get = [&](char *to, size_t size) {
        return follow ? ::getxattr(path.constData(), name, to, size) : ::lgetxattr(path.constData(), name, to, size);
    };
    // The attribute may grow between the two calls.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return {std::nullopt, errno != ENODATA && errno != ENOTSUP};
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = get(bytes.data(), size_t(size));
        if (got >= 0) {
            bytes.truncate(qsizetype(got));
            auto acl = Acl::parse(bytes);
            return {acl, !acl};
        }
        if (errno != ERANGE)
            return {std::nullopt, true};
    }
    return {std::nullopt, true};
}

// Clears the group bits down to the others' bits.
mode_t groupNoMoreThanOthers(mode_t mode)
{
    return mode & ~(070 & ~((mode & 07) << 3));
}

// For an item whose group is not the old one's (see limitForNewGroup): the
// group and others get what both had.
mode_t groupAndOthersMeet(mode_t mode)
{
    const mode_t both = mode >> 3 & mode & 07;
    return (mode & ~mode_t(077)) | both << 3 | both;
}

// Whether the item gives its group or others a right that `mode` does not:
// its owner's rights open it to no one else.
bool moreOpenThan(const struct stat &st, mode_t mode)
{
    return (st.st_mode & 077 & ~mode) != 0;
}

// What an item of the new package is to get.
struct Access {
    mode_t mode = 0;
    // The owner and group to give it, where it is to have the old one's.
    bool keepOwner = false;
    uid_t uid = 0;
    gid_t gid = 0;
    AclRead acl;
};

Access accessOf(const QByteArray &path, const struct stat &st)
{
    return {st.st_mode & 07777, true, st.st_uid, st.st_gid, readAcl(path, accessAclName, false)};
}

bool setAcl(int fd, const QString &path, const char *name, const Acl &acl)
{
    if (injectedFault(Step::Acl, path))
        return false;
    const QByteArray bytes = acl.bytes();
    return ::fsetxattr(fd, name, bytes.constData(), size_t(bytes.size()), 0) == 0;
}

// Whether the saver may give an item it owns the group `gid`.
bool inGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// The ACL an item given `want` is to take, once its group is `group` (kept
// or not).
std::optional<Acl> aclFor(const Access &want, bool groupKept, gid_t group)
{
    std::optional<Acl> acl = want.acl.acl;
    if (acl && !groupKept)
        acl->limitForNewGroup(group);
    return acl;
}

// The mode an item given `want` is to take, once its owner and group are
// kept or not and its ACL `acl` is set or not.
mode_t modeFor(const Access &want, bool ownerKept, bool groupKept, const std::optional<Acl> &acl, bool aclKept)
{
    mode_t mode = want.mode;
    if (!ownerKept)
        mode &= ~mode_t(S_ISUID);
    if (!groupKept)
        mode &= ~mode_t(S_ISGID);
    mode_t perms = mode & 0777;
    if (!aclKept)
        perms = acl ? acl->bitsWithout() : groupKept ? groupNoMoreThanOthers(perms) : groupAndOthersMeet(perms);
    else if (acl) // a chmod rewrites the ACL's entries of the mode: they must agree
        perms = acl->modeBits();
    else if (!groupKept)
        perms = groupAndOthersMeet(perms);
    return (mode & ~mode_t(0777)) | perms;
}

// The permission bits that giving `want` to an item the saver made leaves
// it, where its owner and group take as the saver's rights let them.
mode_t expectedBits(const Access &want)
{
    const uid_t me = ::geteuid();
    const bool ownerKept = !want.keepOwner || me == 0 || me == want.uid;
    const bool groupKept = !want.keepOwner || me == 0 || inGroup(want.gid);
    const auto acl = aclFor(want, groupKept, ::getegid());
    return modeFor(want, ownerKept, groupKept, acl, !want.acl.lost) & 0777;
}

// Gives the open item `fd` (at `path`) the access `want`, and a folder its
// default ACL `defaultAcl` where that is given. Answers 0, or where
// `bounded` the errno of a mode not given where that leaves the item more
// open than it is to be; an item not bounded keeps what its file system
// gives it.
int give(int fd, const QString &path, const Access &want, const std::optional<Acl> *defaultAcl, bool bounded)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    bool ownerKept = true;
    bool groupKept = true;
    if (want.keepOwner) {
        // Only root gives an item away; an owner may choose any group it is
        // in. Neither failing fails the save.
        if ((st.st_uid != want.uid || st.st_gid != want.gid) && ::fchown(fd, want.uid, want.gid) != 0)
            (void)::fchown(fd, uid_t(-1), want.gid);
        if (::fstat(fd, &st) != 0)
            return errno;
        ownerKept = st.st_uid == want.uid;
        groupKept = st.st_gid == want.gid;
    }

    const std::optional<Acl> acl = aclFor(want, groupKept, st.st_gid);
    bool aclKept = !want.acl.lost;
    if (acl)
        aclKept = setAcl(fd, path, accessAclName, *acl);
    // One the item got from its folder's default ACL goes too.
    if (!acl || !aclKept)
        (void)::fremovexattr(fd, accessAclName);
    const mode_t mode = modeFor(want, ownerKept, groupKept, acl, aclKept);

    if (defaultAcl) {
        std::optional<Acl> rule = *defaultAcl;
        if (rule && !groupKept)
            rule->limitForNewGroup(st.st_gid);
        if (!rule || !setAcl(fd, path, defaultAclName, *rule))
            (void)::fremovexattr(fd, defaultAclName);
    }

    int err = injectedFault(Step::Modes, path);
    if (!err && ::fchmod(fd, mode) != 0)
        err = errno;
    // Some file systems keep modes of their own: they refuse a mode (FUSE
    // network folders), or report it given and keep theirs (bindfs with
    // --chmod-ignore). Either costs nothing while the item is no more open
    // than it is to be; the item itself says which.
    (void)injectedFault(Step::ModeGiven, path);
    if (::fstat(fd, &st) != 0)
        return errno;
    if (!bounded || !moreOpenThan(st, mode))
        return 0;
    return err ? err : modesNotKept;
}

mode_t umaskNow()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Read as the library loads, before the program starts a thread.
const mode_t umaskAtLoad = umaskNow();

} // namespace

mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    return umaskAtLoad;
}

namespace {

// What the items of a package put at a target are to get.
struct Plan {
    QByteArray target;
    bool replacing = false;
    mode_t umask = 0;
    Access folder;
    std::optional<Acl> folderRule;

    Plan(const QString &path, mode_t umask) : target(QFile::encodeName(path)), umask(umask)
    {
        struct stat old;
        replacing = ::lstat(target.constData(), &old) == 0 && S_ISDIR(old.st_mode);
        if (replacing) {
            folder = accessOf(target, old);
            folderRule = readAcl(target, defaultAclName, false).acl;
            return;
        }
        // What a folder made in its place gets: its parent's default ACL
        // where there is one, else the umask's bits; and its parent's
        // set-group-id bit, as mkdir gives it.
        const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
        folderRule = readAcl(parent, defaultAclName, true).acl;
        folder.acl.acl = folderRule;
        folder.mode = folderRule ? folderRule->modeBits() : 0777 & ~umask;
        struct stat above;
        if (::stat(parent.constData(), &above) == 0 && (above.st_mode & S_ISGID))
            folder.mode |= S_ISGID;
    }

    // What an entry the old package lacked gets: a new file's rights within
    // the folder's, the owner and group of the folder.
    Access fresh(bool isFolder) const
    {
        const mode_t made = isFolder ? 0777 : 0666;
        const mode_t inherited = isFolder ? folder.mode & S_ISGID : 0;
        Access a = folder;
        if (!replacing && folderRule) {
            a.acl.acl = folderRule;
            a.acl.acl->limitTo(made);
            a.mode = a.acl.acl->modeBits() | inherited;
            return a;
        }
        a.mode = (folder.mode & made & ~umask) | inherited;
        if (a.acl.acl)
            a.acl.acl->limitTo(a.mode);
        return a;
    }

    // What the entry `name`, of the type in `type`, is to get: its old
    // namesake's where it had one of that type.
    Access entry(const QByteArray &name, mode_t type) const
    {
        struct stat was;
        const QByteArray namesake = target + '/' + name;
        if (replacing && ::lstat(namesake.constData(), &was) == 0 && (was.st_mode & S_IFMT) == type)
            return accessOf(namesake, was);
        return fresh(type == S_IFDIR);
    }
};

} // namespace

mode_t intendedMode(const QString &target, mode_t umask, const QString &name)
{
    const Plan plan(target, umask);
    if (!plan.replacing)
        return 0777;
    return expectedBits(name.isEmpty() ? plan.folder : plan.entry(QFile::encodeName(name), S_IFREG));
}

bool closeMadeItem(int fd, const QString &path, mode_t mode, mode_t mostOpen)
{
    (void)injectedFault(Step::ModeGiven, path);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (!moreOpenThan(st, mode))
        return true;
    // Made wider than asked (a mount's own modes for new items): given its
    // mode, which a file system that keeps modes of its own may not take.
    (void)::fchmod(fd, (st.st_mode & ~mode_t(077)) | (mode & 077));
    (void)injectedFault(Step::ModeGiven, path);
    return ::fstat(fd, &st) == 0 && !moreOpenThan(st, mostOpen);
}

namespace {

AclRead aclOf(const AccessSnapshot::Item &item)
{
    if (item.aclLost)
        return {std::nullopt, true};
    if (item.acl.isEmpty())
        return {};
    auto acl = Acl::parse(item.acl);
    return {acl, !acl};
}

AccessSnapshot::Item itemOf(const QByteArray &path, mode_t mode, bool follow)
{
    const AclRead read = readAcl(path, accessAclName, follow);
    return {mode, read.acl ? read.acl->bytes() : QByteArray(), read.lost};
}

bool sameAcl(const AclRead &a, const AclRead &b)
{
    if (a.lost || b.lost)
        return false;
    if (!a.acl || !b.acl)
        return !a.acl && !b.acl;
    return a.acl->bytes() == b.acl->bytes();
}

// Bits that open the item to no one its ACL kept out (see bitsWithout).
mode_t bitsWithin(const AclRead &acl, mode_t mode)
{
    return acl.acl ? acl.acl->bitsWithout() : acl.lost ? groupNoMoreThanOthers(mode & 0777) : mode & 0777;
}

// `want` for the entry `name` (the folder itself where empty) of type
// `type`, given no more than `bound` allows it: its namesake's access
// there, or the folder's rights for a new item.
Access within(Access want, const AccessSnapshot *bound, const QString &name, mode_t type)
{
    if (!bound)
        return want;
    AccessSnapshot::Item limit = bound->folder;
    AclRead limitAcl = aclOf(limit);
    const auto namesake = name.isEmpty() ? bound->entries.end() : bound->entries.find(name);
    if (namesake != bound->entries.end() && (namesake->second.mode & S_IFMT) == type) {
        limit = namesake->second;
        limitAcl = aclOf(limit);
    } else if (!name.isEmpty()) {
        const mode_t made = type == S_IFDIR ? 0777 : 0666;
        limit.mode &= made;
        if (limitAcl.acl)
            limitAcl.acl->limitTo(made);
    }
    const mode_t special = want.mode & limit.mode & 07000;
    if (sameAcl(want.acl, limitAcl)) {
        want.mode = special | (want.mode & limit.mode & 0777);
        if (want.acl.acl)
            want.acl.acl->limitTo(want.mode);
        return want;
    }
    // An ACL kept would open the item to whoever the other one left out.
    want.mode = special | (bitsWithin(want.acl, want.mode) & bitsWithin(limitAcl, limit.mode));
    want.acl = {};
    return want;
}

void setIdentity(AccessSnapshot &snapshot, const struct statx &sx)
{
    snapshot.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    snapshot.inode = sx.stx_ino;
    snapshot.bornSec = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : -1;
    snapshot.bornNsec = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_nsec : 0;
}

// The folder at `path`, a link followed.
bool statFolder(const QByteArray &path, struct statx *sx)
{
    return ::statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, sx) == 0 && S_ISDIR(sx->stx_mode);
}

} // namespace

std::optional<AccessSnapshot> readAccess(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    struct statx sx;
    if (path.isEmpty() || !statFolder(p, &sx))
        return std::nullopt;
    AccessSnapshot snapshot;
    setIdentity(snapshot, sx);
    snapshot.folder = itemOf(p, sx.stx_mode, true);
    const AclRead rule = readAcl(p, defaultAclName, true);
    if (rule.acl)
        snapshot.folderRule = rule.acl->bytes();
    for (const QString &name : listFolder(path).value_or(QStringList())) {
        const QByteArray entry = p + '/' + QFile::encodeName(name);
        struct stat st;
        if (::lstat(entry.constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            snapshot.entries[name] = itemOf(entry, st.st_mode, false);
    }
    return snapshot;
}

bool isSameFolder(const AccessSnapshot &snapshot, const QString &path)
{
    struct statx sx;
    if (path.isEmpty() || !statFolder(QFile::encodeName(path), &sx))
        return false;
    AccessSnapshot now;
    setIdentity(now, sx);
    return now.device == snapshot.device && now.inode == snapshot.inode &&
           (now.bornSec < 0 || snapshot.bornSec < 0 ||
            (now.bornSec == snapshot.bornSec && now.bornNsec == snapshot.bornNsec));
}

int takeAccess(const QString &target, const QString &staged, mode_t umask, const AccessSnapshot *bound)
{
    const QByteArray s = QFile::encodeName(staged);
    const Plan plan(target, umask);
    // The package still there keeps its present access: its owner may have
    // changed it since.
    if (bound && isSameFolder(*bound, target))
        bound = nullptr;
    const std::optional<Acl> boundRule =
        bound ? aclOf(AccessSnapshot::Item{0, bound->folderRule, false}).acl : std::nullopt;
    // A package there, or one remembered, bounds what the file system may
    // leave; a new package keeps what it gives.
    const bool bounded = plan.replacing || bound;

    const int folderFd = ::open(s.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return errno;
    int err = 0;
    // The folder comes last: once it is another user's (root saving for
    // them), nothing in it is touched by name any more.
    for (const QString &name : listFolder(staged, false).value_or(QStringList())) {
        const QByteArray n = QFile::encodeName(name);
        struct stat now;
        if (::fstatat(folderFd, n.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            err = errno;
            break;
        }
        // A link stays as it is, and is never followed.
        if (!S_ISREG(now.st_mode) && !S_ISDIR(now.st_mode))
            continue;
        const Access want = within(plan.entry(n, now.st_mode & S_IFMT), bound, name, now.st_mode & S_IFMT);
        const int fd = ::openat(folderFd, n.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            err = errno;
            break;
        }
        err = give(fd, staged + QLatin1Char('/') + name, want, nullptr, bounded);
        ::close(fd);
        if (err)
            break;
    }
    if (!err)
        err = give(folderFd, staged, within(plan.folder, bound, {}, S_IFDIR), bound ? &boundRule : &plan.folderRule,
                   bounded);
    ::close(folderFd);
    return err;
}

} // namespace files
