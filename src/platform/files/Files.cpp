#include "platform/files/Files.h"

#include "platform/files/Access.h"
#include "platform/log/SystemLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace files {
namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

FaultInjection *g_faults = nullptr;

bool lexists(const QByteArray &p)
{
    struct stat st;
    return ::lstat(p.constData(), &st) == 0;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

std::optional<std::vector<QByteArray>> rawEntries(const QByteArray &p, bool followLink, const QByteArray &prefix = {})
{
    // O_DIRECTORY refuses anything but a folder before it is opened, so a FIFO cannot block.
    const int fd =
        ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (!prefix.isEmpty() && std::strncmp(e->d_name, prefix.constData(), size_t(prefix.size())) != 0)
            continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

// renameat2 with the flags; 0 or the errno. The seam refuses the flags a
// file system without them would.
int renameWithFlags(const QByteArray &from, const QByteArray &to, unsigned flags)
{
    if (g_faults && flags &&
        (g_faults->renameFlags == RenameFlags::None ||
         (g_faults->renameFlags == RenameFlags::NoExchange && (flags & RENAME_EXCHANGE))))
        return EINVAL;
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags) == 0)
        return 0;
    return errno;
}

int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    const int err = renameWithFlags(from, to, RENAME_NOREPLACE);
    if (!isRenameFlagRefused(err))
        return err;
    if (lexists(to))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

void keepTimes(const QByteArray &p, const struct stat &st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Writes the bytes, short writes included. The seam's space runs out here,
// as a full disk's would.
bool writeAll(int fd, const char *data, ssize_t size, QString *error)
{
    for (ssize_t done = 0; done < size;) {
        size_t chunk = size_t(size - done);
        if (g_faults && g_faults->spaceLeft >= 0) {
            chunk = std::min(chunk, size_t(g_faults->spaceLeft));
            if (chunk == 0) {
                setError(error, errnoText(ENOSPC));
                return false;
            }
        }
        const ssize_t w = ::write(fd, data + done, chunk);
        if (w > 0 && g_faults && g_faults->spaceLeft >= 0)
            g_faults->spaceLeft -= w;
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0) {
            setError(error, errnoText(errno));
            return false;
        }
        done += w;
    }
    return true;
}

// Writes the data, syncs and closes the file; false with the system's
// reason at the first step that fails (a disk that is full or failing may
// say so only when the data reach it).
bool writeAndClose(int fd, const QByteArray &data, QString *error)
{
    bool ok = writeAll(fd, data.constData(), data.size(), error);
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
        setError(error, errnoText(errno));
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        setError(error, errnoText(errno));
        ok = false;
    }
    return ok;
}

bool copyRegularFile(const QByteArray &from, const QByteArray &to, const struct stat &st, bool *made, QString *error)
{
    if (const int err = injectedFault(Step::CopyFile, QFile::decodeName(to))) {
        setError(error, errnoText(err));
        return false;
    }
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        setError(error, errnoText(errno));
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        setError(error, errnoText(errno));
        ::close(in);
        return false;
    }
    *made = true;
    bool ok = true;
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            setError(error, errnoText(errno));
            ok = false;
        }
        if (r <= 0 || !(ok = writeAll(out, buf.data(), r, error)))
            break;
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        setError(error, errnoText(errno));
        ok = false;
    }
    if (ok)
        keepTimes(to, st);
    return ok;
}

bool copyLink(const QByteArray &from, const QByteArray &to, const struct stat &st, bool *made, QString *error)
{
    QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(from.constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size()) {
        setError(error, n < 0 ? errnoText(errno) : QStringLiteral("A link changed while it was copied."));
        return false;
    }
    target.truncate(qsizetype(n));
    if (::symlink(target.constData(), to.constData()) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    *made = true;
    keepTimes(to, st);
    return true;
}

// Copies `from` to `to`; `made` tells whether `to` was created, so that a
// failed copy removes only what it made.
bool copyTree(const QByteArray &from, const QByteArray &to, bool *made, QString *error)
{
    struct stat st;
    if (::lstat(from.constData(), &st) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode))
        return copyLink(from, to, st, made, error);
    if (S_ISREG(st.st_mode))
        return copyRegularFile(from, to, st, made, error);
    if (S_ISFIFO(st.st_mode)) {
        if (::mkfifo(to.constData(), st.st_mode & 07777) != 0) {
            setError(error, errnoText(errno));
            return false;
        }
        *made = true;
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, QStringLiteral("%1 is a device or socket and cannot be copied.").arg(QFile::decodeName(from)));
        return false;
    }
    // Owner access while filling it; the folder's own mode once it is full.
    if (::mkdir(to.constData(), (st.st_mode & 07777) | S_IRWXU) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    *made = true;
    const auto names = rawEntries(from, false);
    if (!names) {
        setError(error, QStringLiteral("The folder %1 cannot be read.").arg(QFile::decodeName(from)));
        return false;
    }
    for (const QByteArray &name : *names) {
        bool inner = false;
        if (!copyTree(joined(from, name), joined(to, name), &inner, error))
            return false;
    }
    ::chmod(to.constData(), st.st_mode & 07777);
    keepTimes(to, st);
    return true;
}

// Reads up to `size` bytes, short reads included; -1 on an error.
ssize_t readFull(int fd, char *data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t r = ::read(fd, data + got, size - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += size_t(r);
    }
    return ssize_t(got);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    const int fa = ::open(a.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int fb = ::open(b.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> bufA(1 << 16);
    std::vector<char> bufB(1 << 16);
    while (same) {
        const ssize_t ra = readFull(fa, bufA.data(), bufA.size());
        const ssize_t rb = readFull(fb, bufB.data(), bufB.size());
        same = ra >= 0 && ra == rb && std::memcmp(bufA.data(), bufB.data(), size_t(ra)) == 0;
        if (ra <= 0)
            break;
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

std::optional<QByteArray> linkTarget(const QByteArray &p)
{
    QByteArray target(4097, '\0');
    const ssize_t n = ::readlink(p.constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size())
        return std::nullopt;
    target.truncate(qsizetype(n));
    return target;
}

// Whether `copy` holds what `original` holds: the same kinds of item, names,
// link targets and file contents.
bool sameTree(const QByteArray &original, const QByteArray &copy)
{
    struct stat so;
    struct stat sc;
    if (::lstat(original.constData(), &so) != 0 || ::lstat(copy.constData(), &sc) != 0)
        return false;
    if ((so.st_mode & S_IFMT) != (sc.st_mode & S_IFMT))
        return false;
    if (S_ISREG(so.st_mode))
        return so.st_size == sc.st_size && sameBytes(original, copy);
    if (S_ISLNK(so.st_mode)) {
        const auto a = linkTarget(original);
        return a && a == linkTarget(copy);
    }
    if (!S_ISDIR(so.st_mode))
        return true;
    auto a = rawEntries(original, false);
    auto b = rawEntries(copy, false);
    if (!a || !b)
        return false;
    std::sort(a->begin(), a->end());
    std::sort(b->begin(), b->end());
    if (*a != *b)
        return false;
    for (const QByteArray &name : *a)
        if (!sameTree(joined(original, name), joined(copy, name)))
            return false;
    return true;
}

// Whether `inner` is `outer` or lies inside it, judged on the real paths.
bool isInside(const QString &inner, const QString &outer)
{
    const QString o = QFileInfo(outer).canonicalFilePath();
    QString i = QFileInfo(inner).absoluteFilePath();
    // The destination does not exist yet: judge by its nearest existing parent.
    while (!QFileInfo::exists(i)) {
        const QString up = QFileInfo(i).absolutePath();
        if (up == i)
            break;
        i = up;
    }
    i = QFileInfo(i).canonicalFilePath();
    if (o.isEmpty() || i.isEmpty())
        return false;
    return i == o || i.startsWith(o.endsWith(QLatin1Char('/')) ? o : o + QLatin1Char('/'));
}

QString withoutTrailingSlashes(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == QLatin1Char('/'))
        --end;
    return path.left(end);
}

} // namespace

void setFaultInjection(FaultInjection *faults)
{
    g_faults = faults;
}

int injectedFault(Step step, const QString &path)
{
    return g_faults && g_faults->atStep ? g_faults->atStep(step, path) : 0;
}

QString modesNotKeptText()
{
    return QStringLiteral("its file system keeps modes of its own, and would leave it open to more people than it "
                          "is to be");
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool settleHomeFolder()
{
    // Qt makes "//.local/share" of an unset or empty HOME; the password
    // database knows the user's home all the same.
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return true;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        qputenv("HOME", QByteArray(pw->pw_dir));
        return true;
    }
    return false;
}

QString applicationSupportFolder()
{
    const bool home = settleHomeFolder();
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!home && !dataHome.startsWith(QLatin1Char('/')))
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString documentsFolder()
{
    settleHomeFolder();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool exists(const QString &path)
{
    if (path.isEmpty())
        return false;
    return lexists(QFile::encodeName(path));
}

bool isDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool createFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(path);
}

bool isProtectedPath(const QString &path)
{
    if (path.isEmpty())
        return true;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean == QLatin1String("/") || clean == QDir::cleanPath(QDir::homePath());
}

bool isSaversItem(uid_t owner, uid_t packageOwner)
{
    const uid_t me = ::geteuid();
    return owner == me || (me == 0 && packageOwner != noOwner && owner == packageOwner);
}

namespace {

// How a removal treats what it meets.
struct Removal {
    // Folders of this user's are made 0700 so that they can be emptied.
    bool openFolders = false;
    // Only an item that isSaversItem goes, judged at the top.
    bool saversOnly = false;
    uid_t packageOwner = noOwner;
};

constexpr int deepestRemoval = 256;

// Whether an entry of the folder `parent` keeps its name while this process
// works on it: no one else may write the folder (this user's, with no write
// right for its group or others, which also bounds an ACL's entries), or it
// is sticky, root's or this user's, and the entry this user's.
bool nameStaysIn(const struct stat &parent, const struct stat &entry)
{
    const uid_t me = ::geteuid();
    if (parent.st_uid == me && !(parent.st_mode & (S_IWGRP | S_IWOTH)))
        return true;
    return (parent.st_mode & S_ISVTX) && (parent.st_uid == me || parent.st_uid == 0) && entry.st_uid == me;
}

// Opens the folder `name` of `parentFd` to read it, following no link. One
// of this user's that its owner may not read is made 0700 first, where
// `openFolders`: through the /proc name of an O_PATH descriptor of it, else
// by its name where that cannot change meanwhile. -1 otherwise.
int openFolderAt(int parentFd, const struct stat &parent, const char *name, bool openFolders)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES || !openFolders)
        return fd;
    // O_PATH needs no right on the folder itself.
    const int at = ::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0)
        return -1;
    struct stat st;
    bool opened = false;
    if (::fstat(at, &st) == 0 && st.st_uid == ::geteuid()) {
        // A descriptor of O_PATH takes no fchmod: its /proc name reaches the
        // same folder, whatever is at its name now.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(at);
        opened = ::chmod(self.constData(), 0700) == 0;
        struct stat now;
        if (!opened && nameStaysIn(parent, st) && ::fstatat(parentFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(now.st_mode) && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            opened = ::fchmodat(parentFd, name, 0700, 0) == 0;
    }
    const int out = opened ? ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ::close(at);
    return out;
}

bool sameItem(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the entry `name` of `parentFd` (its status `parent`; `path` names
// it for the seam and the log) as it is now: a folder with everything in
// it, anything else, a link too, by its name.
bool removeAt(int parentFd, const struct stat &parent, const QByteArray &name, const QByteArray &path,
              const Removal &removal, int depth)
{
    if (g_faults && injectedFault(Step::Remove, QFile::decodeName(path)))
        return false;
    struct stat st;
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const auto notSavers = [&](uid_t owner) {
        if (depth > 0 || !removal.saversOnly || isSaversItem(owner, removal.packageOwner))
            return false;
        syslogx::write(QStringLiteral("“%1” belongs to user %2, not to the one saving, and was left where it is.")
                           .arg(QFile::decodeName(path))
                           .arg(owner));
        return true;
    };
    if (notSavers(st.st_uid))
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parentFd, name.constData(), 0) == 0;
    if (depth > deepestRemoval)
        return false;
    const int fd = openFolderAt(parentFd, parent, name.constData(), removal.openFolders);
    if (fd < 0) {
        // No folder any more: a link or a file came to its name, which goes.
        if (errno == ELOOP || errno == ENOTDIR)
            return depth > 0 && ::unlinkat(parentFd, name.constData(), 0) == 0;
        return false;
    }
    struct stat own;
    if (::fstat(fd, &own) != 0 || notSavers(own.st_uid)) {
        ::close(fd);
        return false;
    }
    // This user's alone while it is emptied: no one else adds to it or
    // changes a name in it meanwhile.
    if (removal.openFolders && own.st_uid == ::geteuid() && (own.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) == 0)
        ::fstat(fd, &own);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<QByteArray> names;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    bool ok = true;
    for (const QByteArray &entry : names)
        ok = removeAt(::dirfd(dir), own, entry, joined(path, entry), removal, depth + 1) && ok;
    ::closedir(dir);
    // Only the folder emptied: another that came to its name stays.
    struct stat now;
    return ok && ::fstatat(parentFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameItem(now, own) &&
           ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0;
}

// Removes the item at `path` itself from its folder's descriptor.
bool removeTree(const QString &path, const Removal &removal)
{
    if (isProtectedPath(path))
        return false;
    QString full = withoutTrailingSlashes(path);
    if (!QDir::isAbsolutePath(full))
        full = QDir::currentPath() + QLatin1Char('/') + full;
    const QByteArray name = QFile::encodeName(lastPathComponent(full));
    if (name.isEmpty() || name == "/" || name == "." || name == "..")
        return false;
    const int parentFd =
        ::open(QFile::encodeName(deletingLastPathComponent(full)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    struct stat parent;
    const bool ok =
        ::fstat(parentFd, &parent) == 0 && removeAt(parentFd, parent, name, QFile::encodeName(full), removal, 0);
    ::close(parentFd);
    return ok;
}

} // namespace

bool removeItem(const QString &path)
{
    return removeTree(path, Removal{});
}

bool removeOwnItem(const QString &path, uid_t packageOwner)
{
    return removeTree(path, Removal{true, true, packageOwner});
}

namespace {

// The folder at `path` as the system finds it, written out in full: each
// link on the way followed and each ".." taken from the folder it is in.
// Where a folder does not exist yet, it and what follows it are written as
// they are, but for a "." or "..", which the system cannot pass there.
// Empty, with the errno, where the system stops.
QByteArray realFolder(const QByteArray &path, int *err)
{
    if (char *real = ::realpath(path.constData(), nullptr)) {
        QByteArray out(real);
        ::free(real);
        return out;
    }
    *err = errno;
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    const QByteArray last = trimmed.mid(slash + 1);
    if (*err != ENOENT || slash < 0 || last.isEmpty() || last == "." || last == "..")
        return {};
    const QByteArray up = realFolder(slash == 0 ? QByteArray("/") : trimmed.left(slash), err);
    return up.isEmpty() ? up : joined(up, last);
}

} // namespace

QString followingLinks(const QString &path, QString *error)
{
    if (path.isEmpty()) {
        setError(error, errnoText(ENOENT));
        return {};
    }
    QByteArray at = QFile::encodeName(path);
    if (!at.startsWith('/'))
        at = joined(QFile::encodeName(QDir::currentPath()), at);
    // As many links as the system itself follows in one path.
    for (int hops = 0; hops < 40; ++hops) {
        while (at.size() > 1 && at.endsWith('/'))
            at.chop(1);
        const qsizetype slash = at.lastIndexOf('/');
        const QByteArray name = at.mid(slash + 1);
        // A path that ends in "." or ".." names a folder, which is no link.
        const bool wholeFolder = name.isEmpty() || name == "." || name == "..";
        int err = 0;
        const QByteArray folder = realFolder(wholeFolder ? at : slash == 0 ? QByteArray("/") : at.left(slash), &err);
        if (folder.isEmpty()) {
            setError(error, errnoText(err));
            return {};
        }
        if (wholeFolder)
            return QFile::decodeName(folder);
        const QByteArray item = joined(folder, name);
        const auto target = linkTarget(item);
        if (!target)
            return QFile::decodeName(item);
        at = target->startsWith('/') ? *target : joined(folder, *target);
    }
    setError(error, errnoText(ELOOP));
    return {};
}

QString uniqueName(const QString &prefix)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = prefix;
    for (int i = 0; i < uniqueSuffixLength; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

std::optional<QStringList> listFolder(const QString &path, bool followLink)
{
    return listFolderStartingWith(path, QString(), followLink);
}

std::optional<QStringList> listFolderStartingWith(const QString &path, const QString &prefix, bool followLink)
{
    if (path.isEmpty())
        return std::nullopt;
    const auto raw = rawEntries(QFile::encodeName(path), followLink, QFile::encodeName(prefix));
    if (!raw)
        return std::nullopt;
    QStringList names;
    names.reserve(qsizetype(raw->size()));
    for (const QByteArray &name : *raw)
        names << QFile::decodeName(name);
    return names;
}

bool isPackage(const QString &path, const QStringList &extensions)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && extensions.contains(info.suffix(), Qt::CaseInsensitive);
}

std::optional<qint64> itemSize(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_size);
}

QString lastPathComponent(const QString &path)
{
    QString head = withoutTrailingSlashes(path);
    if (head == QLatin1String("/"))
        return head;
    return head.mid(head.lastIndexOf(QLatin1Char('/')) + 1);
}

QString appendingPathComponent(const QString &path, const QString &component)
{
    qsizetype start = 0;
    while (start < component.size() && component[start] == QLatin1Char('/'))
        ++start;
    QString tail = withoutTrailingSlashes(component.mid(start));
    QString head = withoutTrailingSlashes(path);
    if (head.isEmpty())
        return tail;
    if (tail.isEmpty())
        return head;
    return head == QLatin1String("/") ? head + tail : head + QLatin1Char('/') + tail;
}

QString deletingLastPathComponent(const QString &path)
{
    QString head = withoutTrailingSlashes(path);
    if (head == QLatin1String("/"))
        return head;
    const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return withoutTrailingSlashes(head.left(slash));
}

QString appendingPathExtension(const QString &path, const QString &extension)
{
    QString head = withoutTrailingSlashes(path);
    if (extension.isEmpty())
        return head;
    return head + QLatin1Char('.') + extension;
}

bool isRenameFlagRefused(int err)
{
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

int renameNoReplace(const QString &from, const QString &to)
{
    return renameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

int exchangeNames(const QString &a, const QString &b)
{
    return renameWithFlags(QFile::encodeName(a), QFile::encodeName(b), RENAME_EXCHANGE);
}

bool copyItem(const QString &source, const QString &destination, QString *error)
{
    if (source.isEmpty() || destination.isEmpty()) {
        setError(error, QStringLiteral("An empty path cannot be copied."));
        return false;
    }
    if (exists(destination)) {
        setError(error, QStringLiteral("An item already exists at %1.").arg(destination));
        return false;
    }
    const QByteArray s = QFile::encodeName(source);
    if (!lexists(s)) {
        setError(error, QStringLiteral("%1 does not exist.").arg(source));
        return false;
    }
    const QFileInfo info(source);
    if (info.isDir() && !info.isSymLink() && isInside(destination, source)) {
        setError(error, QStringLiteral("%1 cannot be copied into itself.").arg(source));
        return false;
    }
    bool made = false;
    if (!copyTree(s, QFile::encodeName(destination), &made, error)) {
        if (made)
            removeItem(destination);
        return false;
    }
    return true;
}

bool moveItem(const QString &source, const QString &destination, QString *error)
{
    if (source.isEmpty() || destination.isEmpty()) {
        setError(error, QStringLiteral("An empty path cannot be moved."));
        return false;
    }
    const QByteArray s = QFile::encodeName(source);
    const QByteArray d = QFile::encodeName(destination);
    if (!lexists(s)) {
        setError(error,
                 QStringLiteral("“%1” couldn’t be moved because it doesn’t exist.").arg(QFileInfo(source).fileName()));
        return false;
    }
    if (lexists(d)) {
        setError(error, QStringLiteral("“%1” couldn’t be moved because an item with the same name already exists.")
                            .arg(QFileInfo(source).fileName()));
        return false;
    }
    const int err = renameNoReplace(s, d);
    if (!err)
        return true;
    if (err != EXDEV) {
        setError(error, errnoText(err));
        return false;
    }
    // Across file systems: copy, then remove the source only once the copy is whole.
    if (!copyItem(source, destination, error))
        return false;
    if (!sameTree(s, d)) {
        removeItem(destination);
        setError(error, QStringLiteral("The copy of %1 does not match the original.").arg(source));
        return false;
    }
    removeItem(source);
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error, unsigned newMode,
                         unsigned mostOpen)
{
    if (const int err = injectedFault(Step::WriteFile, path)) {
        setError(error, errnoText(err));
        return false;
    }
    const QString final = followingLinks(path, error);
    if (final.isEmpty())
        return false;
    const QByteArray f = QFile::encodeName(final);
    struct stat st;
    const bool replacing = ::stat(f.constData(), &st) == 0;
    if (replacing && !S_ISREG(st.st_mode)) {
        setError(error,
                 S_ISDIR(st.st_mode) ? errnoText(EISDIR) : QStringLiteral("%1 is not a regular file.").arg(final));
        return false;
    }
    if (replacing && ::access(f.constData(), W_OK) != 0) {
        setError(error, errnoText(errno));
        return false;
    }
    const QFileInfo info(final);
    const QString prefix = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = QFile::encodeName(uniqueName(prefix));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(newMode & 0777));
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        setError(error, errnoText(errno));
        return false;
    }
    if (replacing) {
        ::fchmod(fd, st.st_mode & 07777);
    } else if (!closeMadeItem(fd, QFile::decodeName(temp), mode_t(newMode & 0777), mode_t(mostOpen))) {
        // Made more open than it may be, by a file system that keeps modes
        // of its own: the data never reach it.
        setError(error, modesNotKeptText());
        ::close(fd);
        ::unlink(temp.constData());
        return false;
    }
    bool ok = writeAndClose(fd, data, error);
    if (ok && ::rename(temp.constData(), f.constData()) != 0) {
        setError(error, errnoText(errno));
        ok = false;
    }
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

bool writeNewFile(const QString &path, const QByteArray &data, QString *error)
{
    if (const int err = injectedFault(Step::WriteFile, path)) {
        setError(error, errnoText(err));
        return false;
    }
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, errnoText(errno));
        return false;
    }
    const bool ok = writeAndClose(fd, data, error);
    if (!ok)
        ::unlink(p.constData());
    return ok;
}

namespace {

bool readFault(QString *error, ReadFault *fault, ReadFault kind, const QString &text)
{
    setError(error, text);
    if (fault)
        *fault = kind;
    return false;
}

ReadFault faultOfErrno(int err)
{
    return err == ENOENT || err == ESTALE ? ReadFault::Missing : ReadFault::Refused;
}

// The open file at `path` (taken from `folderFd` when relative; AT_FDCWD:
// the current folder) when it is a regular file, with its status; else -1.
// With `followLink` false a link at the path is refused, never opened.
int openRegularAt(int folderFd, const QString &path, bool followLink, struct stat *st, QString *error, ReadFault *fault)
{
    if (fault)
        *fault = ReadFault::None;
    const QByteArray p = QFile::encodeName(path);
    // O_NONBLOCK so that a FIFO cannot hang the open; the fstat below judges
    // what a followed link leads to.
    const int fd = ::openat(folderFd, p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int err = errno;
        struct stat link;
        if (!followLink && err == ELOOP && ::fstatat(folderFd, p.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(link.st_mode)) {
            readFault(error, fault, ReadFault::Link, QStringLiteral("it is a link"));
            return -1;
        }
        readFault(error, fault, faultOfErrno(err), errnoText(err));
        return -1;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        readFault(error, fault, ReadFault::Refused, QStringLiteral("not a regular file"));
        return -1;
    }
    return fd;
}

bool readRegularFileAt(int folderFd, const QString &path, bool followLink, qint64 maxBytes, QByteArray *out,
                       QString *error, ReadFault *fault)
{
    struct stat st;
    const int fd = openRegularAt(folderFd, path, followLink, &st, error, fault);
    if (fd < 0)
        return false;
    if (st.st_size > maxBytes) {
        ::close(fd);
        return readFault(error, fault, ReadFault::TooLarge, QStringLiteral("file too large"));
    }
    QByteArray data;
    data.resize(qsizetype(st.st_size));
    const qint64 got = readFull(fd, data.data(), size_t(st.st_size));
    // A file that grew while read is refused rather than silently cut.
    char extra;
    const qint64 more = got < 0 ? 0 : readFull(fd, &extra, 1);
    const int err = errno;
    ::close(fd);
    if (got < 0 || more < 0)
        return readFault(error, fault, faultOfErrno(err), errnoText(err));
    if (more > 0)
        return readFault(error, fault, ReadFault::Changed, QStringLiteral("the file grew while it was read"));
    data.resize(qsizetype(got));
    *out = std::move(data);
    return true;
}

} // namespace

bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *error, ReadFault *fault)
{
    return readRegularFileAt(AT_FDCWD, path, true, maxBytes, out, error, fault);
}

OpenFolder::OpenFolder(const QString &path) : m_path(path)
{
    if (path.isEmpty()) {
        m_openError = ENOENT;
        return;
    }
    // O_PATH asks no more of the folder than reading its files by path does
    // (search access); O_DIRECTORY refuses anything else before it is opened.
    m_fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        m_openError = errno;
}

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OpenFolder::mayRead(const QString &name, QString *error, ReadFault *fault) const
{
    if (m_fd < 0)
        return readFault(error, fault, ReadFault::Refused, errnoText(EBADF));
    if (const int err = injectedFault(Step::ReadFile, appendingPathComponent(m_path, name)))
        return readFault(error, fault, faultOfErrno(err), errnoText(err));
    return true;
}

bool OpenFolder::readRegularFile(const QString &name, qint64 maxBytes, QByteArray *out, QString *error,
                                 ReadFault *fault) const
{
    return mayRead(name, error, fault) && readRegularFileAt(m_fd, name, false, maxBytes, out, error, fault);
}

bool OpenFolder::holds(const QString &name, const QByteArray &bytes, QString *error, ReadFault *fault) const
{
    if (!mayRead(name, error, fault))
        return false;
    struct stat st;
    const int fd = openRegularAt(m_fd, name, false, &st, error, fault);
    if (fd < 0)
        return false;
    // In small pieces: a second copy of a large file is never held.
    bool same = st.st_size == bytes.size();
    char piece[64 * 1024];
    qint64 at = 0;
    qint64 got = 0;
    while (same && (got = readFull(fd, piece, sizeof piece)) > 0) {
        same = at + got <= bytes.size() && std::memcmp(piece, bytes.constData() + at, size_t(got)) == 0;
        at += got;
    }
    const int err = errno;
    ::close(fd);
    if (same && got < 0)
        return readFault(error, fault, faultOfErrno(err), errnoText(err));
    if (!same || at != bytes.size())
        return readFault(error, fault, ReadFault::Changed, QStringLiteral("the file changed since it was read"));
    return true;
}

} // namespace files
