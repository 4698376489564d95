/*
 * Formats a freeze report as plain text from threads that were sampled and symbolised beforehand,
 * so nothing here stops or inspects a thread. A header with the process id and thread count comes
 * first, then a section for each thread, and last the process's memory map, against which raw
 * addresses can be checked.
 */
#include "diag/platform/FreezeDumpWriter.h"

#include <cstdio>
#include <unistd.h>

namespace qo::diag
{

namespace
{
void writeThread(std::FILE* out, const ThreadSampler::Thread& thread)
{
    std::fprintf(out, "\nthread %lu \"%s\"\n  registers\n", thread.id, thread.name.c_str());
    // Rows hold four registers: indexes 0, 4, 8 begin one and 3, 7, 11 end one. The last register
    // also ends its row, so 23 registers give five full rows and one of three.
    for (size_t i = 0; i < thread.registers.size(); ++i)
        std::fprintf(out, "%s%-7s 0x%016llx%s", i % 4 == 0 ? "    " : "  ", thread.registers[i].name,
                     (unsigned long long)thread.registers[i].value,
                     i % 4 == 3 || i + 1 == thread.registers.size() ? "\n" : "");

    // The module offset is what addr2line and gdb take for a frame without a symbol name.
    std::fprintf(out, "  stack\n");
    for (size_t i = 0; i < thread.frames.size(); ++i)
    {
        const auto& frame = thread.frames[i];
        std::fprintf(out, "    #%-2zu 0x%016llx", i, (unsigned long long)frame.address);
        // An address of 0x7f10 in a module loaded at 0x7000 prints as +0xf10. Without a module
        // there is no base to subtract.
        if (frame.module.empty())
            std::fprintf(out, "  ?");
        else
            std::fprintf(out, "  %s+0x%llx", frame.module.c_str(),
                         (unsigned long long)(frame.address - frame.moduleBase));
        if (!frame.symbol.empty())
            std::fprintf(out, "  %s +0x%llx", frame.symbol.c_str(), (unsigned long long)frame.displacement);
        std::fprintf(out, "\n");
    }
}

void copyMemoryMap(std::FILE* out)
{
    std::fprintf(out, "\nmemory map (/proc/self/maps)\n");
    if (std::FILE* maps = std::fopen("/proc/self/maps", "r"))
    {
        char buffer[4096];
        // Copied in chunks until a read returns nothing, because files under /proc do not report
        // their length in advance.
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), maps)) > 0;)
            std::fwrite(buffer, 1, n, out);
        std::fclose(maps);
    }
}
} // namespace

bool FreezeDumpWriter::write(const std::string& path, const std::vector<ThreadSampler::Thread>& threads)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr)
        return false;

    std::fprintf(out, "freeze dump of process %lu, %zu other threads sampled\n", (unsigned long)getpid(),
                 threads.size());
    for (const auto& thread : threads)
        writeThread(out, thread);
    copyMemoryMap(out);
    std::fclose(out);
    return true;
}

} // namespace qo::diag
