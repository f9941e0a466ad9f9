#pragma once

// Internals shared by the world's rendering code.

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace VnWorldDetail {

// A 64-bit mix with no visible pattern: the source of the specimen's lattice and the frames' noise.
inline uint64_t mix(uint64_t aValue)
{
    aValue += 0x9E3779B97F4A7C15ull;
    aValue = (aValue ^ (aValue >> 30)) * 0xBF58476D1CE4E5B9ull;
    aValue = (aValue ^ (aValue >> 27)) * 0x94D049BB133111EBull;
    return aValue ^ (aValue >> 31);
}

// Runs aRows(first, count) over aHeight rows: on the calling thread for small work, else shared
// among up to four threads (frames are rendered while the rest of the program runs too).
inline void parallelRows(int aHeight, qint64 aWork, qint64 aThreshold, const std::function<void(int, int)>& aRows)
{
    const int threads = aWork < aThreshold ? 1 : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const int per = (aHeight + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        const int first = t * per;
        const int count = std::min(per, aHeight - first);
        if (count > 0)
            workers.emplace_back(aRows, first, count);
    }
    aRows(0, std::min(per, aHeight));
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace VnWorldDetail
