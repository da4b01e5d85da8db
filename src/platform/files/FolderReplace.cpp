#include "platform/files/FolderReplace.h"

#include "platform/files/Files.h"
#include "platform/log/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace files {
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

// The hidden name beside `target` that a replacement's items start with:
// the fixed name itself (an earlier version's) or it, "-" and a unique suffix.
QString besideBase(const QString &target, const char *tag)
{
    return QLatin1Char('.') + QFileInfo(target).fileName() + QLatin1String(tag);
}

bool isBesideName(const QString &target, const char *tag, const QString &name)
{
    const QString base = besideBase(target, tag);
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

// Gives the new item the modes of the old one at `target`: the folder's, and
// each entry's that has a namesake of the same kind there. A private
// package stays private.
void takeModes(const QString &target, const QString &staging)
{
    const QByteArray t = QFile::encodeName(target);
    const QByteArray s = QFile::encodeName(staging);
    struct stat old;
    if (::lstat(t.constData(), &old) != 0 || !S_ISDIR(old.st_mode))
        return;
    for (const QString &name : listFolder(staging, false).value_or(QStringList())) {
        const QByteArray n = '/' + QFile::encodeName(name);
        struct stat was;
        struct stat now;
        if (::lstat((t + n).constData(), &was) == 0 && ::lstat((s + n).constData(), &now) == 0 &&
            !S_ISLNK(now.st_mode) && (was.st_mode & S_IFMT) == (now.st_mode & S_IFMT))
            ::chmod((s + n).constData(), was.st_mode & 07777);
    }
    ::chmod(s.constData(), old.st_mode & 07777);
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
int lockFolder(const QString &folder, int waitMs, bool *busy)
{
    *busy = false;
    if (injectedFault(Step::Lock, folder))
        return -1;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            *busy = errno == EWOULDBLOCK;
            ::close(fd);
            return -1;
        }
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

// Puts a set-aside item back when its target is missing, then removes
// whatever else replacements of the target left beside it. Run with the
// folder's lock held, so nothing found is still in use.
void recoverTarget(const QString &target)
{
    const QString parent = QFileInfo(target).absolutePath();
    const auto names = listFolder(parent, true);
    if (!names)
        return;
    QStringList leftovers;
    for (const QString &name : *names) {
        const QString path = parent + QLatin1Char('/') + name;
        if (isSetAsideName(target, name) && !exists(target) && renameNoReplace(path, target) == 0)
            continue;
        if (isSetAsideName(target, name) || isStagingName(target, name))
            leftovers << path;
    }
    for (const QString &path : leftovers)
        removeOwnItem(path);
    syncFolder(parent);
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

} // namespace

bool isStagingName(const QString &target, const QString &name)
{
    return isBesideName(target, stagingTag, name);
}

bool isSetAsideName(const QString &target, const QString &name)
{
    return isBesideName(target, setAsideTag, name);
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

FolderReplacement::FolderReplacement(const QString &target, const QString &journalFolder)
    : m_journalFolder(journalFolder)
{
    if (target.isEmpty()) {
        m_error = errnoText(ENOENT);
        return;
    }
    m_target = followingLinks(target, &m_error);
    if (m_target.isEmpty())
        return;
    const QString parent = QFileInfo(m_target).absolutePath();
    if (!isDirectory(parent)) {
        m_error = errnoText(ENOENT);
        return;
    }
    bool busy = false;
    m_lock = lockFolder(parent, lockWaitMs, &busy);
    if (busy) {
        m_error = QStringLiteral("Another save into the folder “%1” has not finished.").arg(parent);
        return;
    }
    // What a replacement of this target cut short earlier left goes first;
    // without the lock it may be another's work under way, and stays for a
    // later save or start that holds the lock.
    if (m_lock >= 0)
        recoverTarget(m_target);
    if (!m_journalFolder.isEmpty()) {
        // A full or read-only settings folder costs the note only: a save cut
        // short then is made whole by the next save of the target.
        QString why;
        m_journalEntry = note(m_journalFolder, m_target, &why);
        if (m_journalEntry.isEmpty())
            syslogx::write(QStringLiteral("The save of “%1” goes on without a journal note: %2").arg(m_target, why));
    }
    int err = injectedFault(Step::Stage, m_target);
    for (int attempt = 0; !err && m_staging.isEmpty() && attempt < 100; ++attempt) {
        const QString path = freshBesidePath(m_target, stagingTag);
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            m_staging = path;
        else if (errno != EEXIST)
            err = errno;
    }
    if (m_staging.isEmpty()) {
        m_error = QStringLiteral("The folder “%1” cannot be written to: %2").arg(parent, errnoText(err ? err : EEXIST));
        end();
    }
}

FolderReplacement::~FolderReplacement()
{
    end();
}

void FolderReplacement::end()
{
    if (!m_staging.isEmpty()) {
        removeOwnItem(m_staging);
        m_staging.clear();
    }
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
    auto fail = [&](int err) {
        m_error = errnoText(err);
        setError(error, m_error);
        end();
        syncFolder(parent);
        return false;
    };
    takeModes(m_target, m_staging);
    // The new files reach the disk before a name points at them.
    syncFolder(m_staging);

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
            old = freshBesidePath(m_target, setAsideTag);
            if ((err = renameStep(Step::SetAside, m_target, old)))
                return fail(err);
            if ((err = renameStep(Step::MoveIn, m_staging, m_target))) {
                renameNoReplace(old, m_target);
                return fail(err);
            }
        } else if (err) {
            return fail(err);
        } else {
            // The staging folder's name now holds the old one.
            old = m_staging;
        }
    }
    m_staging.clear();
    syncFolder(parent);
    if (!old.isEmpty() && !injectedFault(Step::RemoveOld, old))
        removeOwnItem(old);
    syncFolder(parent);
    // An old item that could not be removed stays noted: the next start
    // removes it.
    if (!old.isEmpty() && exists(old))
        m_journalEntry.clear();
    end();
    return true;
}

} // namespace files
