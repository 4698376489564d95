#include "diag/platform/FreezeDumpWriter.h"

#include <windows.h>

#include <dbghelp.h>

namespace qo::diag
{

// The dump does not need the sampled stacks: the minidump carries every thread's own.
bool FreezeDumpWriter::write(const std::string& path, const std::vector<ThreadSampler::Thread>&)
{
    // Loaded at run time, so a system without a usable debug-help library only loses the dump.
    using WriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                    PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
    HMODULE dbghelp = LoadLibraryA("dbghelp.dll");
    if (dbghelp == nullptr)
        return false;
    auto writeDump =
        reinterpret_cast<WriteDump>(reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
    if (writeDump == nullptr)
        return false;

    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithThreadInfo, nullptr, nullptr,
              nullptr);
    CloseHandle(file);
    return true;
}

} // namespace qo::diag
