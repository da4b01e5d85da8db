#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

// File systems in states a test cannot otherwise reach.
namespace filesystems {

// A small tmpfs mounted at `path`; once filled to the last byte any write
// there fails as on a full disk. Mounting needs root; `mounted` tells whether
// it could be made (tests skip without it).
struct FullDisk {
    QString path;
    bool mounted = false;
    explicit FullDisk(const QString &where) : path(where)
    {
        QDir().mkpath(path);
        mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                          "size=256k,mode=0755") == 0;
    }
    ~FullDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Takes every page but `leave` bytes' worth, so that with none left even
    // a one-byte file cannot be made.
    void fill(off_t leave = 0) const
    {
        const int fd = ::open(QFile::encodeName(path + "/filler").constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return;
        const char page[4096] = {};
        while (::write(fd, page, sizeof page) > 0) {
        }
        while (::write(fd, page, 1) > 0) {
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (leave > 0 && size > leave)
            (void)::ftruncate(fd, size - leave);
        ::close(fd);
    }
};

// A FUSE folder: `source` mounted at `where` by bindfs, given `options`,
// for the life of the object. Its rename takes no flags, as network and
// cloud folders' do. Needs bindfs, /dev/fuse and the right to mount; `why`
// says what was missing (tests skip without it).
struct FuseFolder {
    QString path;
    bool mounted = false;
    QString why;
    FuseFolder(const QString &source, const QString &where, const QStringList &options = {}) : path(where)
    {
        QDir().mkpath(source);
        QDir().mkpath(path);
        if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty()) {
            why = QStringLiteral("bindfs is not installed");
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why = QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        QProcess bindfs;
        bindfs.start(QStringLiteral("bindfs"), options + QStringList{source, path});
        mounted =
            bindfs.waitForFinished(30000) && bindfs.exitStatus() == QProcess::NormalExit && bindfs.exitCode() == 0;
        if (!mounted)
            why = QStringLiteral("bindfs could not mount a folder here: ") +
                  QString::fromLocal8Bit(bindfs.readAllStandardError().trimmed());
    }
    ~FuseFolder()
    {
        if (mounted && ::umount2(QFile::encodeName(path).constData(), MNT_DETACH) != 0)
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), path});
    }
    FuseFolder(const FuseFolder &) = delete;
    FuseFolder &operator=(const FuseFolder &) = delete;
};

// A file system made in the image file `image` and mounted at `where` for
// the life of the object: "ntfs" through ntfs-3g (given `options`), "fat"
// through fusefat, as USB drives are. Needs the tools, /dev/fuse and the
// right to mount; `why` says what was missing (tests skip without it).
struct ImageMount {
    QString path;
    bool mounted = false;
    QString why;
    ImageMount(const QString &kind, const QString &image, const QString &where, const QStringList &options = {})
        : path(where)
    {
        QDir().mkpath(path);
        const bool ntfs = kind == QLatin1String("ntfs");
        const QString make = ntfs ? QStringLiteral("mkntfs") : QStringLiteral("mkfs.fat");
        const QString mount = ntfs ? QStringLiteral("ntfs-3g") : QStringLiteral("fusefat");
        for (const QString &tool : {make, mount})
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}).isEmpty()) {
                why = tool + QStringLiteral(" is not installed");
                return;
            }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why = QStringLiteral("/dev/fuse: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(32) << 20)) {
            why = QStringLiteral("no image file can be made at ") + image;
            return;
        }
        file.close();
        const auto run = [this](const QString &tool, const QStringList &args) {
            QProcess process;
            process.start(tool, args);
            const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                            process.exitCode() == 0;
            if (!ok)
                why = tool + QStringLiteral(" failed: ") +
                      QString::fromLocal8Bit(process.readAllStandardError().trimmed());
            return ok;
        };
        const QStringList makeArgs = ntfs ? QStringList{"-F", "-Q", "-q", image} : QStringList{image};
        QStringList mountArgs = ntfs ? QStringList{} : QStringList{"-o", "rw+"};
        if (!options.isEmpty())
            mountArgs << "-o" << options.join(',');
        mounted = run(make, makeArgs) && run(mount, mountArgs + QStringList{image, path});
    }
    ~ImageMount()
    {
        if (mounted && ::umount2(QFile::encodeName(path).constData(), MNT_DETACH) != 0)
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), path});
    }
    ImageMount(const ImageMount &) = delete;
    ImageMount &operator=(const ImageMount &) = delete;
};

// For the life of the object the calling thread checks file modes as the
// files' owner does, root included: without it root reads and writes past
// any mode, and a read-only folder would be no obstacle.
struct OwnerRightsOnly {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool changed = false;
    OwnerRightsOnly()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[0].effective &= ~(1u << cap);
        changed = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~OwnerRightsOnly()
    {
        if (changed)
            ::syscall(SYS_capset, &header, saved);
    }
    OwnerRightsOnly(const OwnerRightsOnly &) = delete;
    OwnerRightsOnly &operator=(const OwnerRightsOnly &) = delete;
    // Whether modes now bind this thread (always for a user other than root).
    bool binding() const { return ::geteuid() != 0 || changed; }
};

} // namespace filesystems
