#pragma once

#include "diag/platform/ThreadSampler.h"

#include <string>
#include <vector>

namespace qo::diag
{

// Writes the dump file of a freeze report: on Windows a minidump of the process, on Linux a
// text file with each sampled thread's registers and stack and the process's memory map.
class FreezeDumpWriter
{
public:
    // False when nothing was written (no dump facility, or the file cannot be created).
    static bool write(const std::string& path, const std::vector<ThreadSampler::Thread>& threads);
};

} // namespace qo::diag
