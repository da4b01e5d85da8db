#include "platform/files/FolderReplace.h"

#include "platform/files/Access.h"
#include "platform/files/Files.h"
#include "platform/files/NestedWait.h"
#include "platform/log/SystemLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace files {

// What a filled staging folder holds, by name: each entry's type, and a
// regular file's size.
struct HeldEntry {
    QByteArray name;
    mode_t type;
    off_t size;
};

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

const char stagingTag[] = ".orrery-new";
const char setAsideTag[] = ".orrery-old";
static_assert(sizeof stagingTag == sizeof setAsideTag);

// The longest name a file system takes, in bytes.
constexpr qsizetype nameMax = 255;
// What of that the names beside a target leave for its name.
constexpr qsizetype nameRoom = nameMax - 1 - qsizetype(sizeof stagingTag - 1) - 1 - uniqueSuffixLength;

// What the names beside `target` take of its name: all of it, or where the
// names would pass nameMax, its first bytes (whole characters) and a digest
// of the whole name, which keeps two long names that begin alike apart.
QString namePart(const QString &target)
{
    QString name = QFileInfo(target).fileName();
    const QByteArray bytes = QFile::encodeName(name);
    if (bytes.size() <= nameRoom)
        return name;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
    qsizetype cut = nameRoom - 1 - digest.size();
    // A continuation byte starts no character.
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return QFile::decodeName(bytes.left(cut) + '~' + digest);
}

// The hidden name beside `target` that a replacement's items start with:
// the fixed name itself (an earlier version's) or it, "-" and a unique suffix.
QString besideBase(const QString &target, const char *tag)
{
    return QLatin1Char('.') + namePart(target) + QLatin1String(tag);
}

bool isBesideName(const QString &base, const QString &name)
{
    return name == base || (name.size() == base.size() + 1 + uniqueSuffixLength && name.startsWith(base) &&
                            name[base.size()] == QLatin1Char('-'));
}

QString freshBesidePath(const QString &target, const char *tag)
{
    return uniqueName(QFileInfo(target).absolutePath() + QLatin1Char('/') + besideBase(target, tag) + QLatin1Char('-'));
}

// Renames without replacing; answers 0 or the errno. The seam may fail it first.
int renameStep(Step step, const QString &from, const QString &to)
{
    if (const int err = injectedFault(step, to))
        return err;
    return renameNoReplace(from, to);
}

// Makes the renames in a folder last through a power cut.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Takes the folder's replacement lock (an flock, shared by every process),
// waiting up to `waitMs` for another holder. Answers the descriptor that
// holds it, or -1 when the folder takes no lock (then nothing is waited
// for); `busy` tells whether another still held it when the wait ended.
int lockFolder(const QString &folder, int waitMs, bool *busy, bool eventsRunning = false)
{
    *busy = false;
    if (injectedFault(Step::Lock, folder))
        return -1;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(1);
    // One for the whole wait, not each pause: what it puts off runs once.
    EventfulPause eventful;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            *busy = errno == EWOULDBLOCK;
            ::close(fd);
            return -1;
        }
        if (eventsRunning)
            eventful(pause);
        else
            std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return fd;
}

void unlockFolder(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// What changes in a folder's own status when an entry comes or goes.
struct FolderStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    nlink_t links = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FolderStamp &o) const
    {
        return dev == o.dev && ino == o.ino && links == o.links && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FolderStamp> folderStamp(const QString &folder)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return std::nullopt;
    return FolderStamp{st.st_dev, st.st_ino, st.st_nlink, st.st_size, st.st_mtim, st.st_ctim};
}

// Targets whose folder this process last left with nothing of theirs beside
// them, with the folder's stamp then. While the stamp holds, nothing came
// since, and a save need not read the folder again (one of many thousands
// of entries takes a while to read).
std::mutex g_clearMutex;
std::map<QString, FolderStamp> g_clear;

bool knownClear(const QString &target)
{
    const auto now = folderStamp(QFileInfo(target).absolutePath());
    const std::lock_guard<std::mutex> hold(g_clearMutex);
    const auto it = g_clear.find(target);
    return now && it != g_clear.end() && it->second == *now;
}

void noteClear(const QString &target, bool clear)
{
    const auto now = clear ? folderStamp(QFileInfo(target).absolutePath()) : std::nullopt;
    const std::lock_guard<std::mutex> hold(g_clearMutex);
    if (now)
        g_clear[target] = *now;
    else
        g_clear.erase(target);
}

// The target whose replacement set `name` aside, in `parent`; empty when
// the name is no set-aside one, or when it took a long name's first bytes
// and digest, which cannot be turned back into the name.
QString setAsideTarget(const QString &parent, const QString &name)
{
    if (!name.startsWith(QLatin1Char('.')))
        return {};
    const QLatin1String tag(setAsideTag);
    const QString dashed = tag + QLatin1Char('-');
    // The name's end: the tag, or the tag, "-" and a unique suffix.
    qsizetype end = name.size() - dashed.size() - uniqueSuffixLength;
    if (name.endsWith(tag))
        end = name.size() - tag.size();
    else if (end < 0 || QStringView(name).mid(end, dashed.size()) != dashed)
        return {};
    if (end <= 1)
        return {};
    const QString part = name.mid(1, end - 1);
    const QString target = parent + QLatin1Char('/') + part;
    // A digest's part is as long as the room lets it be and ends in "~"
    // and 16 hex digits; a name of its own so made is not told apart.
    static const QRegularExpression digest(QStringLiteral("~[0-9a-f]{16}$"));
    if (QFile::encodeName(part).size() >= nameRoom - 3 && digest.match(part).hasMatch())
        return {};
    return isBesideName(besideBase(target, setAsideTag), name) ? target : QString();
}

// The owner of the item at `path` itself; noOwner where there is none.
uid_t ownerOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : noOwner;
}

// Whether the item at `path`, set aside under a name of `target`'s, may go
// back in its place: only one a save of this program may have set aside.
bool mayPutBack(const QString &path, const QString &target)
{
    const uid_t owner = ownerOf(path);
    if (isSaversItem(owner))
        return true;
    syslogx::write(QStringLiteral("“%1” belongs to user %2, not to the one saving, and was not put back as “%3”.")
                       .arg(path)
                       .arg(owner)
                       .arg(target));
    return false;
}

// Puts back at `target`, when it is missing, an item that a replacement of
// it set aside, and removes whatever else replacements of it left among
// `names` (of the target's folder); answers whether nothing is left. An
// item set aside goes only once the target is there again.
bool settleTarget(const QString &target, const QStringList &names, bool *putBack)
{
    const QString parent = QFileInfo(target).absolutePath();
    const QString base = QLatin1Char('.') + namePart(target);
    const QString staging = base + QLatin1String(stagingTag);
    const QString setAside = base + QLatin1String(setAsideTag);
    QStringList leftovers;
    bool clear = true;
    for (const QString &name : names) {
        if (!name.startsWith(base))
            continue;
        const QString path = parent + QLatin1Char('/') + name;
        if (isBesideName(setAside, name) && !exists(target)) {
            if (!mayPutBack(path, target) || renameNoReplace(path, target) != 0)
                clear = false;
            else if (putBack)
                *putBack = true;
            continue;
        }
        if (isBesideName(setAside, name) || isBesideName(staging, name))
            leftovers << path;
    }
    const uid_t packageOwner = ownerOf(target);
    for (const QString &path : leftovers)
        clear = removeOwnItem(path, packageOwner) && clear;
    return clear;
}

// Sorts out what replacements cut short left in the target's folder: the
// target's own leftovers (an item set aside put back while the target is
// missing, the rest removed), and an item set aside by a replacement of
// another name that is free (put back, the rest of that one's removed: a
// save cut short whose note could not be written is known by nothing
// else). `putBack` tells whether an item came back at `target` itself.
// Answers whether nothing of the target's and no such item is left. Run
// with the folder's lock held, so nothing found is still in use.
bool recoverTarget(const QString &target, bool *putBack = nullptr)
{
    if (putBack)
        *putBack = false;
    if (exists(target) && knownClear(target))
        return true;
    const QString parent = QFileInfo(target).absolutePath();
    // One read of the folder, for hidden names only: it may hold thousands
    // of others.
    const auto names = listFolderStartingWith(parent, QStringLiteral("."), true);
    if (!names) {
        noteClear(target, false);
        return false;
    }
    bool clear = settleTarget(target, *names, putBack);
    for (const QString &name : *names) {
        if (!name.contains(QLatin1String(setAsideTag)))
            continue;
        const QString other = setAsideTarget(parent, name);
        if (other.isEmpty() || other == target || exists(other))
            continue;
        settleTarget(other, *names, nullptr);
        clear = exists(other) && clear;
    }
    syncFolder(parent);
    noteClear(target, clear);
    return clear;
}

// Notes the target in a journal entry of its own; answers the entry's path.
QString note(const QString &journalFolder, const QString &target, QString *error)
{
    if (!createFolder(journalFolder)) {
        setError(error, QStringLiteral("The folder %1 cannot be created.").arg(journalFolder));
        return {};
    }
    // Written in place under a name of its own: another process's start
    // never meets a half-made entry under a temporary name.
    QString entry = uniqueName(journalFolder + QStringLiteral("/Replacing-"));
    if (!writeNewFile(entry, target.toUtf8(), error))
        return {};
    return entry;
}

// How long a save waits for another one in the same folder.
constexpr int lockWaitMs = 10000;

// The errno of a read of the folder at `path` itself (no link followed)
// that fails; 0 where it can be read, or is no folder.
int folderReadError(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno == ENOTDIR || errno == ELOOP || errno == ENOENT ? 0 : errno;
}

// Whether the item at `path` itself (no link followed) is one a replacement
// given `ownNames` may take away; `readError` as isReplaceable's.
bool replaceableItem(const QString &path, const QStringList &ownNames, int *readError = nullptr)
{
    if (readError)
        *readError = 0;
    if (ownNames.isEmpty())
        return true;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return false;
    const auto names = listFolder(path, false);
    if (!names && readError)
        *readError = folderReadError(path);
    if (!names)
        return false;
    return names->isEmpty() || std::any_of(ownNames.begin(), ownNames.end(), [&](const QString &name) {
               struct stat entry;
               return names->contains(name) &&
                      ::lstat(QFile::encodeName(path + QLatin1Char('/') + name).constData(), &entry) == 0 &&
                      S_ISREG(entry.st_mode);
           });
}

QString notReplaceableText(const QString &target)
{
    return QStringLiteral("“%1” is not a package, and was not replaced.").arg(target);
}

QString unreadableText(const QString &target, int err)
{
    return QStringLiteral("“%1” cannot be read (%2), and was not replaced.").arg(target, errnoText(err));
}

// Of a package that its target's file system cannot keep as it is to be.
QString cannotBeSavedThere(const QString &target, const QString &why)
{
    return QStringLiteral("“%1” cannot be saved there: %2.").arg(QFileInfo(target).fileName(), why);
}

QString modesNotKeptAt(const QString &target)
{
    return cannotBeSavedThere(target, modesNotKeptText());
}

QString renameLosesAt(const QString &target)
{
    return cannotBeSavedThere(target, renameLosesContentsText());
}

using Held = std::vector<HeldEntry>;

// The entry names of the open folder `fd`, "." and ".." left out, read
// from the file system (a FUSE folder's entries looked up by name may come
// from the kernel's cache, which a rename moves along); none where `fd`
// cannot list it.
std::optional<std::set<QByteArray>> namesIn(int fd)
{
    const int listing = ::dup(fd);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return std::nullopt;
    }
    ::rewinddir(dir);
    std::set<QByteArray> names;
    while (const dirent *e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.insert(QByteArray(e->d_name));
    ::closedir(dir);
    return names;
}

// What the open folder `fd` holds now.
std::optional<Held> heldIn(int fd)
{
    const auto names = namesIn(fd);
    if (!names)
        return std::nullopt;
    Held held;
    for (const QByteArray &name : *names) {
        struct stat st;
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            held.push_back({name, st.st_mode & S_IFMT, S_ISREG(st.st_mode) ? st.st_size : 0});
    }
    return held;
}

// A descriptor of the folder at `path` to look into: one that lists it,
// or where the saver may not list it, one that looks entries up only.
int openToLookInto(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(p.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether the open folder `fd` still holds each entry of `held`, listed
// and looked up; a folder that the saver may not list is looked up only,
// and an entry it may not look up counts as there, as nothing says
// otherwise.
bool holdsAll(int fd, const Held &held)
{
    const auto listed = namesIn(fd);
    for (const HeldEntry &entry : held) {
        struct stat st;
        if (listed && !listed->count(entry.name))
            return false;
        if (::fstatat(fd, entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != EACCES)
                return false;
        } else if ((st.st_mode & S_IFMT) != entry.type || (S_ISREG(st.st_mode) && st.st_size != entry.size)) {
            return false;
        }
    }
    return true;
}

// Whether the open item `fd` is the one at `path`.
bool isAt(int fd, const QString &path)
{
    struct stat open;
    struct stat there;
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &there) == 0 &&
           open.st_dev == there.st_dev && open.st_ino == there.st_ino;
}

// Folders, by path, device and inode, where this run has seen a rename
// keep what a folder holds: most do, and a probe costs a rename each save.
// One that loses it is probed again each time, as another drive may come
// to the same numbers.
using FolderKey = std::tuple<QString, dev_t, ino_t>;
std::set<FolderKey> g_renameKeeps;

std::optional<FolderKey> folderKey(const QString &folder)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return std::nullopt;
    return FolderKey{folder, st.st_dev, st.st_ino};
}

} // namespace

QString renameLosesContentsText()
{
    return QStringLiteral("its file system loses what a folder holds when the folder is renamed");
}

bool isReplaceable(const QString &target, const QStringList &ownNames, int *readError)
{
    if (readError)
        *readError = 0;
    const QString path = followingLinks(target);
    return !path.isEmpty() && replaceableItem(path, ownNames, readError);
}

bool isStagingName(const QString &target, const QString &name)
{
    return isBesideName(besideBase(target, stagingTag), name);
}

bool isSetAsideName(const QString &target, const QString &name)
{
    return isBesideName(besideBase(target, setAsideTag), name);
}

void recoverReplacements(const QString &journalFolder, const QString &target)
{
    // A folder whose lock is held has a replacement under way; it clears up
    // after itself, and its journal entry stays for it. One that takes no
    // lock may have one under way too: its entry stays for a later start.
    auto recover = [](const QString &path) {
        const QString parent = QFileInfo(path).absolutePath();
        if (!isDirectory(parent))
            return true;
        bool busy = false;
        const int lock = lockFolder(parent, 0, &busy);
        if (lock < 0)
            return false;
        recoverTarget(path);
        unlockFolder(lock);
        return true;
    };
    if (!journalFolder.isEmpty()) {
        const QDir dir(journalFolder);
        const auto entries = dir.entryInfoList({QStringLiteral("Replacing-*")}, QDir::Files | QDir::Hidden);
        for (const QFileInfo &e : entries) {
            QByteArray noted;
            QString why;
            if (readRegularFile(e.absoluteFilePath(), qint64(64) * 1024, &noted, &why)) {
                const QString path = QString::fromUtf8(noted);
                // Only an absolute path is ours; anything else is ignored.
                if (QDir::isAbsolutePath(path) && absolute(path) == path && !recover(path))
                    continue;
            }
            QFile::remove(e.absoluteFilePath());
        }
    }
    if (!target.isEmpty())
        recover(absolute(target));
}

bool putBackSetAside(const QString &target, FolderReplacement::Wait wait)
{
    const QString path = followingLinks(target);
    if (path.isEmpty() || exists(path))
        return false;
    // A look without the lock first: the lock is waited for only where
    // there is something to put back.
    const QString parent = QFileInfo(path).absolutePath();
    const auto names = listFolderStartingWith(parent, besideBase(path, setAsideTag), true);
    if (!names ||
        std::none_of(names->begin(), names->end(), [&](const QString &name) { return isSetAsideName(path, name); }))
        return false;
    bool busy = false;
    const int lock = lockFolder(parent, lockWaitMs, &busy, wait == FolderReplacement::Wait::EventsRunning);
    if (lock < 0)
        return false;
    bool putBack = false;
    recoverTarget(path, &putBack);
    unlockFolder(lock);
    return putBack;
}

FolderReplacement::FolderReplacement(const QString &target, const QString &journalFolder, Wait wait,
                                     QStringList ownNames, std::optional<AccessSnapshot> bound)
    : m_journalFolder(journalFolder), m_ownNames(std::move(ownNames)), m_bound(std::move(bound))
{
    if (target.isEmpty()) {
        m_error = errnoText(ENOENT);
        return;
    }
    m_target = followingLinks(target, &m_error);
    if (m_target.isEmpty())
        return;
    m_umask = processUmask();
    const QString parent = QFileInfo(m_target).absolutePath();
    if (!isDirectory(parent)) {
        m_error = errnoText(ENOENT);
        return;
    }
    bool busy = false;
    m_lock = lockFolder(parent, lockWaitMs, &busy, wait == Wait::EventsRunning);
    if (busy) {
        m_error = QStringLiteral("Another save into the folder “%1” has not finished.").arg(parent);
        return;
    }
    // What a replacement of this target cut short earlier left goes first;
    // without the lock it may be another's work under way, and stays for a
    // later save or start that holds the lock.
    bool putBack = false;
    m_clear = m_lock >= 0 && recoverTarget(m_target, &putBack);
    if (putBack) {
        // Whoever asked for this replacement saw nothing there: what came
        // back is not replaced unasked.
        m_error = QStringLiteral("“%1”, set aside by a save that was cut short, is back in its place and was "
                                 "not replaced.")
                      .arg(QFileInfo(m_target).fileName());
        end();
        return;
    }
    if (!replaceableItem(m_target, m_ownNames)) {
        m_error = refusal(m_target);
        end();
        return;
    }
    if (!m_journalFolder.isEmpty()) {
        // A full or read-only settings folder costs the note only: a save cut
        // short then is made whole by the next save into the folder, or an
        // open or save of its name.
        QString why;
        m_journalEntry = note(m_journalFolder, m_target, &why);
        if (m_journalEntry.isEmpty())
            syslogx::write(QStringLiteral("The save of “%1” goes on without a journal note: %2").arg(m_target, why));
    }
    int err = injectedFault(Step::Stage, m_target);
    for (int attempt = 0; !err && m_staging.isEmpty() && attempt < 100; ++attempt) {
        const QString path = freshBesidePath(m_target, stagingTag);
        // Private until the commit gives it the old one's access.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            m_staging = m_stagingMade = path;
        else if (errno != EEXIST)
            err = errno;
    }
    if (m_staging.isEmpty()) {
        m_error =
            QStringLiteral("The folder “%1” cannot be written to: %2.").arg(parent, errnoText(err ? err : EEXIST));
        end();
        return;
    }
    // Made private, which a file system that keeps modes of its own may not
    // be: nothing is written into one more open than the package is to be.
    const int fd = ::open(QFile::encodeName(m_staging).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool closed = fd >= 0 && closeMadeItem(fd, m_staging, 0700, intendedMode(m_target, m_umask));
    if (fd >= 0)
        ::close(fd);
    if (!closed) {
        m_refusedFileSystem = fd >= 0;
        m_error = fd >= 0 ? modesNotKeptAt(m_target) : errnoText(errno);
        end();
    }
}

bool FolderReplacement::stageFile(const QString &name, const QByteArray &data, QString *error)
{
    if (m_staging.isEmpty()) {
        setError(error, m_error);
        return false;
    }
    QString why;
    if (writeFileAtomically(m_staging + QLatin1Char('/') + name, data, &why, 0600,
                            0700 | intendedMode(m_target, m_umask, name)))
        return true;
    if (why == modesNotKeptText()) {
        // The package, not a file in it, is what cannot be saved there.
        m_refusedFileSystem = true;
        why = modesNotKeptAt(m_target);
    }
    setError(error, why);
    return false;
}

bool FolderReplacement::renamesKeepWhatIsStaged(int staged, const Held &held, QString *error)
{
    const auto key = folderKey(QFileInfo(m_target).absolutePath());
    {
        const std::lock_guard<std::mutex> hold(g_clearMutex);
        if (key && g_renameKeeps.count(*key))
            return true;
    }
    const QString probe = freshBesidePath(m_target, stagingTag);
    if (const int err = renameStep(Step::Probe, m_staging, probe)) {
        setError(error, errnoText(err));
        return false;
    }
    m_staging = m_stagingMade = probe;
    const bool keeps = holdsAll(staged, held);
    if (key && keeps) {
        const std::lock_guard<std::mutex> hold(g_clearMutex);
        g_renameKeeps.insert(*key);
    }
    if (!keeps) {
        m_refusedFileSystem = true;
        setError(error, renameLosesAt(m_target));
    }
    return keeps;
}

void FolderReplacement::keepAside(const QString &path)
{
    const QFileInfo target(m_target);
    const QString suffix = target.suffix().isEmpty() ? QString() : QLatin1Char('.') + target.suffix();
    const QString stem =
        target.absolutePath() + QLatin1Char('/') + target.completeBaseName() + QStringLiteral(" (kept");
    for (int n = 1; n <= 100; ++n) {
        const QString to = stem + (n > 1 ? QStringLiteral(" %1)").arg(n) : QStringLiteral(")")) + suffix;
        const int err = renameNoReplace(path, to);
        if (err == 0) {
            m_keptAside = to;
            syslogx::write(QStringLiteral("What was at “%1” is kept at “%2”.").arg(m_target, to));
            return;
        }
        if (err != EEXIST && err != ENOTEMPTY)
            break;
    }
}

void FolderReplacement::refuseSwapped(const QString &old, bool exchanged, QString *error)
{
    m_error = refusal(old);
    setError(error, m_error);
    int err = injectedFault(Step::PutBack, m_target);
    if (!err)
        err = exchanged ? exchangeNames(m_staging, m_target) : renameNoReplace(old, m_target);
    if (err) {
        syslogx::write(
            QStringLiteral("“%1” could not be put back in place from “%2”: %3").arg(m_target, old, errnoText(err)));
        m_clear = false;
        // It is someone's, and never a leftover: it goes where no recovery
        // looks, and the error says where.
        keepAside(old);
        if (!m_keptAside.isEmpty())
            m_error += QStringLiteral(" It could not go back there, and is now at “%1”.").arg(m_keptAside);
        setError(error, m_error);
        // Where it could not move, under the staging name it is not
        // removed, and set aside it comes back with the note.
        if (exchanged)
            m_staging.clear();
        else if (m_keptAside.isEmpty())
            m_journalEntry.clear();
    }
    end();
    syncFolder(QFileInfo(m_target).absolutePath());
}

QString FolderReplacement::refusal(const QString &item)
{
    m_refusedTarget = true;
    m_refusedReadError = folderReadError(item);
    return m_refusedReadError ? unreadableText(m_target, m_refusedReadError) : notReplaceableText(m_target);
}

FolderReplacement::~FolderReplacement()
{
    end();
}

void FolderReplacement::end()
{
    if (!m_staging.isEmpty()) {
        // Given the old package's owner by the commit, where root saves.
        removeOwnItem(m_staging, ownerOf(m_target));
        m_staging.clear();
    }
    // With the lock still held: the next save here knows, while the folder
    // stays as it is, that nothing of the target's is beside it.
    if (m_clear)
        noteClear(m_target, !exists(m_stagingMade) && !exists(m_setAsideMade));
    m_clear = false;
    if (!m_journalEntry.isEmpty()) {
        QFile::remove(m_journalEntry);
        m_journalEntry.clear();
    }
    unlockFolder(m_lock);
    m_lock = -1;
}

bool FolderReplacement::commit(QString *error)
{
    if (m_staging.isEmpty()) {
        setError(error, m_error);
        return false;
    }
    const QString parent = QFileInfo(m_target).absolutePath();
    auto failWith = [&](const QString &why) {
        m_error = why;
        setError(error, m_error);
        end();
        syncFolder(parent);
        return false;
    };
    auto fail = [&](int err) {
        m_refusedFileSystem = err == modesNotKept;
        return failWith(err == modesNotKept ? modesNotKeptAt(m_target) : errnoText(err));
    };
    // Held open across the renames: what is judged after them is this
    // save's folder, wherever another save may have moved it since.
    const int staged = openToLookInto(m_staging);
    if (staged < 0)
        return fail(errno);
    const auto closeStaged = qScopeGuard([staged] { ::close(staged); });
    const auto held = heldIn(staged);
    if (!held)
        return fail(EIO);
    // Nothing at the target moves before a rename here is known to keep
    // what a folder holds.
    QString why;
    if (!renamesKeepWhatIsStaged(staged, *held, &why))
        return failWith(why);
    if (const int err = takeAccess(m_target, m_staging, m_umask, m_bound ? &*m_bound : nullptr))
        return fail(err);
    // The new files reach the disk before a name points at them.
    syncFolder(m_staging);
    std::optional<AccessSnapshot> given = readAccess(m_staging);

    QString old;
    if (!exists(m_target)) {
        if (const int err = renameStep(Step::MoveIn, m_staging, m_target))
            return fail(err);
    } else {
        int err = injectedFault(Step::Exchange, m_target);
        if (!err)
            err = exchangeNames(m_staging, m_target);
        if (isRenameFlagRefused(err)) {
            // No exchange here: set the old one aside, then move the new one in.
            old = m_setAsideMade = freshBesidePath(m_target, setAsideTag);
            if ((err = renameStep(Step::SetAside, m_target, old)))
                return fail(err);
            // What came to the target since the look before staging is
            // judged now that it can no longer change.
            if (!replaceableItem(old, m_ownNames)) {
                refuseSwapped(old, false, error);
                return false;
            }
            if ((err = renameStep(Step::MoveIn, m_staging, m_target))) {
                renameNoReplace(old, m_target);
                return fail(err);
            }
        } else if (err) {
            return fail(err);
        } else if (!replaceableItem(m_staging, m_ownNames)) {
            refuseSwapped(m_staging, true, error);
            return false;
        } else {
            // The staging folder's name now holds the old one.
            old = m_staging;
        }
    }
    m_staging.clear();
    m_committed = std::move(given);
    syncFolder(parent);
    // Where another save (one without the lock) took the target since, what
    // is in this folder is that one's to judge.
    if (!holdsAll(staged, *held) && isAt(staged, m_target)) {
        // The swap lost what was staged: what it moved from the target
        // stays, where no recovery takes it for a leftover.
        m_refusedFileSystem = true;
        m_clear = false;
        if (const auto key = folderKey(parent)) {
            const std::lock_guard<std::mutex> hold(g_clearMutex);
            g_renameKeeps.erase(*key);
        }
        QString kept;
        if (!old.isEmpty()) {
            keepAside(old);
            if (!m_keptAside.isEmpty())
                kept = QStringLiteral(" What was there is now at “%1”.").arg(m_keptAside);
            else
                m_journalEntry.clear();
        }
        return failWith(renameLosesAt(m_target) + kept);
    }
    if (!old.isEmpty() && !injectedFault(Step::RemoveOld, old))
        removeOwnItem(old, ownerOf(m_target));
    syncFolder(parent);
    // An old item that could not be removed stays noted: the next start
    // removes it.
    if (!old.isEmpty() && exists(old))
        m_journalEntry.clear();
    end();
    return true;
}

} // namespace files
