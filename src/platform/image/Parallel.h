#pragma once

#include <QtGlobal>

#include <algorithm>
#include <thread>
#include <vector>

namespace image {

// Runs fn(begin, end) over [0, count) in a few parts at once; small jobs
// (under about a quarter of a million pixels of `work`) stay on the calling
// thread.
template <typename F> void parallelFor(int count, qint64 work, F fn)
{
    const int threads =
        work < (qint64(1) << 18) ? 1 : std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(8, count));
    if (threads <= 1) {
        fn(0, count);
        return;
    }
    std::vector<std::thread> pool;
    const int step = (count + threads - 1) / threads;
    for (int begin = step; begin < count; begin += step)
        pool.emplace_back(fn, begin, std::min(count, begin + step));
    fn(0, std::min(count, step));
    for (std::thread &t : pool)
        t.join();
}

} // namespace image
