/*
 * Gives the test process a throwaway home folder and hands out paths inside it. One static pointer
 * owns the present folder: freshHome() replaces it and repoints the environment, home() reads it,
 * and scratch() and newFolder() build on home(). appFolder() asks Qt instead, which follows the
 * XDG_DATA_HOME set here.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testenv {
namespace {
std::unique_ptr<QTemporaryDir> &current()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setEnv(const char *name, const QString &value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

void freshHome()
{
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orrery-test-XXXXXX"));
    const QString h = dir->path();
    for (const char *sub : {".local/share", ".config", ".cache", ".local/state", "runtime", "Documents", "scratch"})
        QDir().mkpath(h + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(h + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("HOME", h);
    setEnv("XDG_DATA_HOME", h + QStringLiteral("/.local/share"));
    setEnv("XDG_CONFIG_HOME", h + QStringLiteral("/.config"));
    setEnv("XDG_CACHE_HOME", h + QStringLiteral("/.cache"));
    setEnv("XDG_STATE_HOME", h + QStringLiteral("/.local/state"));
    setEnv("XDG_RUNTIME_DIR", h + QStringLiteral("/runtime"));
    // Without a user-dirs file Qt's Documents is ~/Documents.
    ::unsetenv("XDG_DOCUMENTS_DIR");
    // Drops the previous QTemporaryDir, which deletes that folder from disk, so paths taken before
    // this call are dead after it.
    current() = std::move(dir);
}

QString home()
{
    return current() ? current()->path() : QDir::homePath();
}

QString scratch()
{
    return home() + QStringLiteral("/scratch");
}

QString newFolder(const char *tag)
{
    // The temporary QTemporaryDir removes its folder when this statement ends and leaves only a
    // unique name. mkpath() makes the folder again, and it then lasts as long as the home around
    // it.
    QString dir = QTemporaryDir(scratch() + QLatin1Char('/') + QLatin1String(tag) + QStringLiteral("-XXXXXX")).path();
    QDir().mkpath(dir);
    return dir;
}

QString appFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orrery");
}

bool makeSocketFile(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    // Refusing equality too keeps room for the closing zero that the cleared struct supplies.
    if (size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // bind() creates the file, which stays on disk after the descriptor is closed.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace testenv
