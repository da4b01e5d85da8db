#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another process in the middle of a save: it holds a folder's replacement
// lock (the flock every save into the folder takes).
namespace folderlock {

// A child process that takes the lock of `folder` and holds it for `holdMs`,
// or until the holder is destroyed, whichever comes first.
class Holder {
public:
    Holder(const QString &folder, int holdMs)
    {
        const QByteArray path = QFile::encodeName(folder);
        int ready[2], stop[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(stop, O_CLOEXEC) != 0) {
            closeAll(ready);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only calls a forked child of a threaded process may make. The
            // parent's end of `stop` must close here too, or its close
            // would not wake the child.
            ::close(stop[1]);
            ::close(ready[0]);
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const char took = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
            (void)!::write(ready[1], &took, 1);
            pollfd wake{stop[0], POLLIN, 0};
            ::poll(&wake, 1, holdMs);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        char took = '0';
        if (m_pid > 0 && ::read(ready[0], &took, 1) == 1)
            m_holding = took == '1';
        ::close(ready[0]);
    }
    ~Holder()
    {
        if (m_stop >= 0)
            ::close(m_stop);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    // Whether the child took the lock.
    bool holding() const { return m_holding; }

private:
    static void closeAll(const int (&fds)[2])
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }

    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_holding = false;
};

} // namespace folderlock
