#pragma once

#include <algorithm>
#include <chrono>
#include <limits>

namespace qo::bench
{

// Best of several timed runs, in ns per frame: the minimum is the figure least disturbed by
// whatever else the machine does.
template <typename RunBlocks>
double bestNsPerFrame(int blockSize, RunBlocks&& runBlocks, int blocksPerRun = 400, int runs = 15)
{
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < runs; ++r)
    {
        const auto start = std::chrono::steady_clock::now();
        runBlocks(blocksPerRun);
        const auto ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ns / ((double)blocksPerRun * blockSize));
    }
    return best;
}

} // namespace qo::bench
