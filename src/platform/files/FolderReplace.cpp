#include "platform/files/FolderReplace.h"

#include "platform/files/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace files {
namespace {

bool g_exchangeDisabled = false;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString besideName(const QString &target, const char *tag)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1String(tag);
}

int renameWith(const QString &from, const QString &to, unsigned flags)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::syscall(SYS_renameat2, AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), flags) == 0)
        return 0;
    return errno;
}

// Renames with the flags; answers 0 or the errno. The seam may fail it first.
int renameStep(Step step, const QString &from, const QString &to, unsigned flags)
{
    if (const int err = injectedFault(step, to))
        return err;
    return renameWith(from, to, flags);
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

QString journalEntry(const QString &journalFolder, const QString &target)
{
    const QByteArray id = QCryptographicHash::hash(target.toUtf8(), QCryptographicHash::Sha1).toHex();
    return journalFolder + QStringLiteral("/Replacing-") + QString::fromLatin1(id.left(16));
}

bool note(const QString &journalFolder, const QString &target, QString *error)
{
    if (journalFolder.isEmpty())
        return true;
    if (!createFolder(journalFolder)) {
        setError(error, QStringLiteral("The folder %1 cannot be created.").arg(journalFolder));
        return false;
    }
    return writeFileAtomically(journalEntry(journalFolder, target), target.toUtf8(), error);
}

void unnote(const QString &journalFolder, const QString &target)
{
    if (!journalFolder.isEmpty())
        QFile::remove(journalEntry(journalFolder, target));
}

// Puts a set-aside item back when its target is missing, then removes
// whatever else a replacement left beside the target.
void recoverTarget(const QString &target)
{
    const QString aside = setAsidePath(target);
    if (exists(aside)) {
        if (!exists(target))
            renameWith(aside, target, RENAME_NOREPLACE);
        else
            removeItem(aside);
    }
    if (exists(stagedBesidePath(target)))
        removeItem(stagedBesidePath(target));
    syncFolder(QFileInfo(target).absolutePath());
}

} // namespace

QString stagedBesidePath(const QString &target)
{
    return besideName(absolute(target), ".orrery-new");
}

QString setAsidePath(const QString &target)
{
    return besideName(absolute(target), ".orrery-old");
}

void setExchangeDisabled(bool disabled)
{
    g_exchangeDisabled = disabled;
}

void recoverReplacements(const QString &journalFolder, const QString &target)
{
    if (!journalFolder.isEmpty()) {
        const QDir dir(journalFolder);
        const auto entries = dir.entryInfoList({QStringLiteral("Replacing-*")}, QDir::Files | QDir::Hidden);
        for (const QFileInfo &e : entries) {
            QByteArray noted;
            QString why;
            if (readRegularFile(e.absoluteFilePath(), qint64(64) * 1024, &noted, &why)) {
                const QString path = QString::fromUtf8(noted);
                // Only an absolute path is ours; anything else is ignored.
                if (QDir::isAbsolutePath(path) && absolute(path) == path)
                    recoverTarget(path);
            }
            QFile::remove(e.absoluteFilePath());
        }
    }
    if (!target.isEmpty())
        recoverTarget(absolute(target));
}

bool replaceFolder(const QString &stagedIn, const QString &targetIn, const QString &journalFolder, QString *error)
{
    const QString staged = absolute(stagedIn);
    const QString target = absolute(targetIn);
    const QString parent = QFileInfo(target).absolutePath();
    const QString beside = stagedBesidePath(target);
    const QString aside = setAsidePath(target);
    auto fail = [&](int err, const QString &text = QString()) {
        setError(error, text.isEmpty() ? errnoText(err) : text);
        removeItem(staged);
        return false;
    };

    if (!isDirectory(staged))
        return fail(0, QStringLiteral("The staged package is missing."));
    if (!isDirectory(parent))
        return fail(ENOENT);
    // A replacement of this target cut short earlier is finished first.
    recoverReplacements(journalFolder, target);
    if (!note(journalFolder, target, error)) {
        removeItem(staged);
        return false;
    }

    // Beside the target: a rename, or a copy from another file system.
    int err = renameStep(Step::MoveBeside, staged, beside, RENAME_NOREPLACE);
    if (err == EXDEV) {
        QString why;
        if (!copyItem(staged, beside, &why)) {
            removeItem(beside);
            unnote(journalFolder, target);
            return fail(0, why);
        }
        removeItem(staged);
        // The copy's files reach the disk before any name points at them.
        const int fd = ::open(QFile::encodeName(beside).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
        err = 0;
    }
    if (err) {
        unnote(journalFolder, target);
        return fail(err);
    }
    syncFolder(parent);

    auto undoBeside = [&](int e) {
        removeItem(beside);
        syncFolder(parent);
        unnote(journalFolder, target);
        setError(error, errnoText(e));
        return false;
    };

    QString leftover;
    if (!exists(target)) {
        if ((err = renameStep(Step::MoveIn, beside, target, RENAME_NOREPLACE)))
            return undoBeside(err);
    } else {
        err = g_exchangeDisabled ? EINVAL : renameStep(Step::Exchange, beside, target, RENAME_EXCHANGE);
        if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
            // No exchange here: set the old one aside, then move the new one in.
            if ((err = renameStep(Step::SetAside, target, aside, RENAME_NOREPLACE)))
                return undoBeside(err);
            if ((err = renameStep(Step::MoveIn, beside, target, RENAME_NOREPLACE))) {
                renameWith(aside, target, RENAME_NOREPLACE);
                return undoBeside(err);
            }
            syncFolder(parent);
            if (!injectedFault(Step::RemoveOld, aside))
                removeItem(aside);
            leftover = aside;
        } else if (err) {
            return undoBeside(err);
        } else {
            // `beside` now holds the old one.
            syncFolder(parent);
            if (!injectedFault(Step::RemoveOld, beside))
                removeItem(beside);
            leftover = beside;
        }
    }
    syncFolder(parent);
    // An old item that could not be removed stays noted: the next start
    // removes it.
    if (leftover.isEmpty() || !exists(leftover))
        unnote(journalFolder, target);
    return true;
}

} // namespace files
