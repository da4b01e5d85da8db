#pragma once

#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace image {

// Runs fn(begin, end) over [0, count) in a few parts at once; small jobs
// (under about a quarter of a million pixels of `work`) stay on the calling
// thread. The range is cut into many chunks that the calling thread and Qt's
// shared pool take one by one, so a helper the system starts late finds its
// share already done instead of holding everyone up; fn is only called while
// the calling thread is still waiting here.
template <typename F> void parallelFor(int count, qint64 work, F fn)
{
    const int threads =
        work < (qint64(1) << 18) ? 1 : std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(8, count));
    if (threads <= 1) {
        fn(0, count);
        return;
    }
    struct Chunks {
        std::atomic<int> next{0}, done{0};
    };
    const int chunks = std::min(count, threads * 8);
    const auto state = std::make_shared<Chunks>();
    const auto run = [state, chunks, count, &fn] {
        for (int c = state->next.fetch_add(1); c < chunks; c = state->next.fetch_add(1)) {
            fn(int(qint64(count) * c / chunks), int(qint64(count) * (c + 1) / chunks));
            if (state->done.fetch_add(1) + 1 == chunks)
                state->done.notify_all();
        }
    };
    for (int i = 1; i < threads; ++i)
        QThreadPool::globalInstance()->start(run);
    run();
    for (int d = state->done.load(); d != chunks; d = state->done.load())
        state->done.wait(d);
}

} // namespace image
