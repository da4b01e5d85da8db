#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Acting as another user, which only root can. A child forked from a
// process with threads may run only what is safe after fork (no Qt, no
// heap), so it either makes a few system calls or runs this test program
// anew.
namespace otheruser {

struct User {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // the supplementary groups, alone
};

namespace detail {

constexpr int cannotBecome = 77;
constexpr int cannotRun = 78;

// Forks a child that becomes `user` and runs `body` (safe after fork; its
// answer is the exit code); answers the child's exit code, or nothing with
// `why`.
template <typename Body> std::optional<int> inChild(const User &user, QString *why, Body body)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("only root can act as another user");
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = QStringLiteral("no child process can be made");
        return std::nullopt;
    }
    if (pid == 0) {
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 ||
            ::setresgid(user.gid, user.gid, user.gid) != 0 || ::setresuid(user.uid, user.uid, user.uid) != 0)
            ::_exit(cannotBecome);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return -1;
    if (WEXITSTATUS(status) == cannotBecome) {
        *why = QStringLiteral("this system does not let root become another user");
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

} // namespace detail

// Whether `user` can open the item at `path` with `flags` (O_RDONLY, or
// O_WRONLY: nothing is written); nothing, with `why`, where no child could
// become that user.
inline std::optional<bool> canOpen(const User &user, const QString &path, int flags, QString *why)
{
    const QByteArray p = QFile::encodeName(path);
    const char *item = p.constData();
    const auto code = detail::inChild(user, why, [item, flags] {
        const int fd = ::open(item, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        return fd >= 0 ? 0 : 1;
    });
    if (!code)
        return std::nullopt;
    return *code == 0;
}

// Runs this test program's test `test` (a DISABLED_ one, which the child
// runs) as `user`, with `env` added to the environment; answers whether it
// passed, or nothing with `why` where it could not run as that user. The
// program is run from its open file, so its folder need not be open to the
// user.
inline std::optional<bool> runTestAs(const User &user, const QString &test, const QStringList &env, QString *why)
{
    const int exe = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (exe < 0) {
        *why = QStringLiteral("this test program cannot be opened to run it again");
        return std::nullopt;
    }
    std::vector<QByteArray> args = {"child", "--gtest_filter=" + test.toUtf8(), "--gtest_also_run_disabled_tests"};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The user may not reach the parent's temporary folder.
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    for (const QString &entry : env)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    std::vector<QByteArray> vars;
    const QStringList entries = environment.toStringList();
    vars.reserve(size_t(entries.size()));
    for (const QString &entry : entries)
        vars.push_back(entry.toLocal8Bit());
    // Made before the fork: the child allocates nothing.
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    envp.reserve(vars.size() + 1);
    for (QByteArray &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const auto code = detail::inChild(user, why, [&] {
        if (::chdir("/") != 0)
            return detail::cannotRun;
        ::fexecve(exe, argv.data(), envp.data());
        return detail::cannotRun;
    });
    ::close(exe);
    if (!code)
        return std::nullopt;
    if (*code == detail::cannotRun) {
        *why = QStringLiteral("this test program cannot be run as another user");
        return std::nullopt;
    }
    return *code == 0;
}

} // namespace otheruser
