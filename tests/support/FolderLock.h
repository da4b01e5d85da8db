#pragma once

#include <QFile>
#include <QString>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

// Another process in the middle of a save: it holds a folder's replacement
// lock (the flock every save into the folder takes).
namespace folderlock {

// A child process that takes the lock of `folder` and holds it for `holdMs`,
// or until it is released, whichever comes first. Tests release it on what
// they wait for, not after a time, so that a slow machine changes nothing;
// `holdMs` only ends a wait that never comes.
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
        release();
        m_poll.reset();
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    // Whether the child took the lock.
    bool holding() const { return m_holding; }

    // Lets the lock go: once this returns, the child has ended.
    void release()
    {
        if (m_poll)
            m_poll->stop(); // not deleted: this may be its own timeout
        if (m_stop >= 0)
            ::close(m_stop);
        m_stop = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    // Releases the lock once `done` holds, checked from this thread's event
    // loop, which a wait that runs events runs too.
    void releaseWhen(std::function<bool()> done)
    {
        m_poll = std::make_unique<QTimer>();
        m_poll->setInterval(5);
        QObject::connect(m_poll.get(), &QTimer::timeout, [this, done = std::move(done)] {
            if (done())
                release();
        });
        m_poll->start();
    }

private:
    static void closeAll(const int (&fds)[2])
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }

    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_holding = false;
    std::unique_ptr<QTimer> m_poll;
};

} // namespace folderlock
