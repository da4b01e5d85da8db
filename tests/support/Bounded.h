#pragma once

#include <functional>
#include <string>

// Runs work that hostile input could make unbounded in a child process of
// its own, under a memory ceiling and a time limit, so that a bomb fails
// the test instead of taking the machine down.
namespace bounded {

enum class Outcome { Passed, Failed, OutOfMemory, TimedOut, Crashed };

struct Result {
    Outcome outcome = Outcome::Crashed;
    long peakMiB = 0; // the child's peak resident memory, the parent's pages it started with included
    std::string describe() const;
};

// `work` returns true when what it checked holds. The ceiling counts the
// resident memory the child gains while it runs (and, outside sanitizer
// builds, its address space too).
Result run(const std::function<bool()> &work, long memoryMiB, int seconds);

} // namespace bounded
