#include "platform/files/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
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

} // namespace

void setFaultInjection(FaultInjection *faults)
{
    g_faults = faults;
}

int injectedFault(Step step, const QString &path)
{
    return g_faults && g_faults->atStep ? g_faults->atStep(step, path) : 0;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString documentsFolder()
{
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

bool removeItem(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean == QLatin1String("/") || clean == QDir::homePath())
        return false;
    QFileInfo info(clean);
    if (info.isDir() && !info.isSymLink())
        return QDir(clean).removeRecursively();
    return QFile::remove(clean);
}

bool copyItem(const QString &source, const QString &destination, QString *error)
{
    if (exists(destination)) {
        setError(error, QStringLiteral("An item already exists at %1.").arg(destination));
        return false;
    }
    QFileInfo info(source);
    if (!info.exists()) {
        setError(error, QStringLiteral("%1 does not exist.").arg(source));
        return false;
    }
    if (!info.isDir()) {
        if (const int err = injectedFault(Step::CopyFile, destination)) {
            setError(error, errnoText(err));
            return false;
        }
        QFile in(source);
        if (!in.copy(destination)) {
            setError(error, in.errorString());
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(destination)) {
        setError(error, QStringLiteral("Could not create the folder %1.").arg(destination));
        return false;
    }
    QDir dir(source);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        if (!copyItem(e.absoluteFilePath(), destination + QLatin1Char('/') + e.fileName(), error))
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
    if (::syscall(SYS_renameat2, AT_FDCWD, s.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    if (err == ENOSYS || err == EINVAL) {
        // No renameat2 here: link-free fallback with the existence check above.
        if (::rename(s.constData(), d.constData()) == 0)
            return true;
        err = errno;
    }
    if (err != EXDEV) {
        setError(error, errnoText(err));
        return false;
    }
    // Across file systems: copy, then remove the source only once the copy is whole.
    if (!copyItem(source, destination, error)) {
        removeItem(destination);
        return false;
    }
    removeItem(source);
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    if (const int err = injectedFault(Step::WriteFile, path)) {
        setError(error, errnoText(err));
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        setError(error, f.errorString());
        return false;
    }
    if (g_faults && g_faults->spaceLeft >= 0 && data.size() > g_faults->spaceLeft) {
        // The disk fills half-way through this file.
        f.write(data.constData(), g_faults->spaceLeft);
        g_faults->spaceLeft = 0;
        f.cancelWriting();
        setError(error, errnoText(ENOSPC));
        return false;
    }
    if (g_faults && g_faults->spaceLeft >= 0)
        g_faults->spaceLeft -= data.size();
    if (f.write(data) != data.size()) {
        setError(error, f.errorString());
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        setError(error, f.errorString());
        return false;
    }
    return true;
}

bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *error)
{
    const QByteArray p = QFile::encodeName(path);
    // O_NONBLOCK so that a FIFO cannot hang the open; O_NOFOLLOW is not used:
    // a link to a regular file is fine, the fstat below judges the target.
    const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, errnoText(errno));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, QStringLiteral("not a regular file"));
        return false;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        setError(error, QStringLiteral("file too large"));
        return false;
    }
    QByteArray data;
    data.resize(qsizetype(st.st_size));
    qint64 got = 0;
    while (got < st.st_size) {
        const ssize_t r = ::read(fd, data.data() + got, size_t(st.st_size - got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            setError(error, errnoText(errno));
            return false;
        }
        if (r == 0)
            break;
        got += r;
    }
    // A file that grew while read is refused rather than silently cut.
    char extra;
    const ssize_t more = ::read(fd, &extra, 1);
    ::close(fd);
    if (more > 0) {
        setError(error, QStringLiteral("file too large"));
        return false;
    }
    data.resize(qsizetype(got));
    *out = std::move(data);
    return true;
}

} // namespace files
