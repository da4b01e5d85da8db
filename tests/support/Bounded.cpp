/*
 * Runs a test's work in a forked child and reports how it ended. The child takes on its limits
 * before it calls the work, then turns the result into an exit code. The parent waits and maps
 * that code, or the signal that killed the child, to an Outcome. What the work changes in memory
 * stays in the child.
 */
#include "support/Bounded.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORRERY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORRERY_ASAN 1
#endif
#endif

namespace bounded {
namespace {

// run() takes any other exit code for a crash.
constexpr int kPassed = 0, kFailed = 1, kOutOfMemory = 86;

long statmPages(int field)
{
    long values[2] = {0, 0};
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &values[0], &values[1]) != 2)
            values[0] = values[1] = 0;
        std::fclose(f);
    }
    return values[field];
}

long residentBytes()
{
    return statmPages(1) * sysconf(_SC_PAGESIZE);
}

[[noreturn]] void child(const std::function<bool()> &work, long memoryMiB, int seconds)
{
    const long ceiling = memoryMiB * 1024 * 1024;
    const long baseline = residentBytes();
#ifndef ORRERY_ASAN
    // A hard stop as well: the sanitizers reserve terabytes of address space.
    const rlim_t space = rlim_t(statmPages(0) * sysconf(_SC_PAGESIZE) + 2 * ceiling + (256L << 20));
    // With memoryMiB 64 the address space may grow by 2 * 64 + 256 = 384 MiB from its present
    // size.
    const rlimit limit{space, space};
    setrlimit(RLIMIT_AS, &limit);
#endif
    // SIGALRM, left unhandled, kills the child, which run() reports as TimedOut; 0 seconds sets no
    // limit.
    alarm(unsigned(seconds));
    // Resident memory is watched from a thread: an allocation the address
    // space allows can still be too much.
    std::thread([=] {
        for (;;) {
            if (residentBytes() - baseline > ceiling)
                _exit(kOutOfMemory);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }).detach();
    int code = kFailed;
    try {
        code = work() ? kPassed : kFailed;
    } catch (const std::bad_alloc &) {
        code = kOutOfMemory;
    }
    // _exit() flushes no stdio buffers, so output of the work would be lost without this.
    std::fflush(nullptr);
    _exit(code);
}

} // namespace

std::string Result::describe() const
{
    // Indexed by outcome, so the order must match the enumerators.
    const char *names[] = {"passed", "failed", "ran out of its memory ceiling", "ran out of time", "crashed"};
    return std::string(names[int(outcome)]) + " (peak " + std::to_string(peakMiB) + " MiB)";
}

Result run(const std::function<bool()> &work, long memoryMiB, int seconds)
{
    // Text still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        child(work, memoryMiB, seconds);
    // Starts as Crashed with peak 0, which is what a failed fork or wait returns.
    Result r;
    if (pid < 0)
        return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return r;
    // Linux gives ru_maxrss in KiB; the division rounds down.
    r.peakMiB = usage.ru_maxrss / 1024;
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        r.outcome = code == kPassed        ? Outcome::Passed
                    : code == kFailed      ? Outcome::Failed
                    : code == kOutOfMemory ? Outcome::OutOfMemory
                                           : Outcome::Crashed;
    } else if (WIFSIGNALED(status)) {
        r.outcome = WTERMSIG(status) == SIGALRM ? Outcome::TimedOut : Outcome::Crashed;
    }
    return r;
}

} // namespace bounded
