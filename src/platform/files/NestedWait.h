#pragma once

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace files {

// A wait on the main thread that keeps handling events (a save waiting for
// another's lock), for as long as the object lives. Meanwhile what the user
// does in any window (clicks, keys, the wheel, drags, closes) is dropped,
// never put off until after it: a press dropped takes its moves, its
// release and its repeats with it, even once the wait has ended, and a
// press begun before the wait ends there over no widget. Painting, timers
// and queued calls go on; whatever of them would start a command (a panel,
// a sheet, an alert, a save) goes through afterwards.
class NestedWait {
public:
    NestedWait();
    ~NestedWait();
    NestedWait(const NestedWait &) = delete;
    NestedWait &operator=(const NestedWait &) = delete;

    // Whether the calling thread is the main one, the only one a NestedWait
    // may be made on.
    static bool possibleHere();
    // Whether one is under way on the main thread.
    static bool underWay();
    // Runs `f` now, or while a wait is under way, once the outermost has
    // ended and the event loop is back; dropped if `context` is gone first.
    static void afterwards(QObject *context, std::function<void()> f);

private:
    bool m_active = false;
};

// The pauses of one wait (for a folder's lock, for a package to hold still):
// each lets its time pass handling the thread's events where it has an event
// loop, else sleeps. On the main thread one NestedWait lasts from the first
// pause to the object's end, so what the user does meanwhile is dropped.
// What may run in the pauses is painting and the window system's other
// events, timers (a spinner's turn, a progress sheet's show fallback and
// first paint, whose job then queues behind the one waiting here, a focus
// given back, a status text cleared, the end of a live resize, a closed
// sheet's views taken back) and queued calls (another job's sheet closing,
// its alerts held till after). A command's panel, sheet, alert or save that
// a timer would open goes through NestedWait::afterwards.
class EventfulPause {
public:
    void operator()(std::chrono::milliseconds pause);

private:
    std::optional<NestedWait> m_wait;
};

} // namespace files
