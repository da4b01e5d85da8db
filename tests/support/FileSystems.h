#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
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
