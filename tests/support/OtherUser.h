#pragma once

#include <QString>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace otheruser {

// Runs `body` in a forked child that is user `uid` in group `gid` with the
// supplementary `groups` alone; answers whether it returned true, or
// nothing, with `why`, when no child could become that user (only root can).
// The body reports through its answer and stderr: the child's test
// assertions reach no one.
inline std::optional<bool> runAs(uid_t uid, gid_t gid, const std::vector<gid_t> &groups,
                                 const std::function<bool()> &body, QString *why)
{
    constexpr int cannot = 77;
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
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(cannot);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == cannot) {
        *why = QStringLiteral("this system does not let root become another user");
        return std::nullopt;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace otheruser
