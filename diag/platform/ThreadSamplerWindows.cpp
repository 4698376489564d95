/*
 * Lists the system's threads, picks those of this process other than the caller, and pauses each
 * just long enough to copy its registers. The stack walk then starts from that copy, and each
 * frame is given its module and symbol name. The debug-help library behind the walk is set up on
 * the first sampling and reused afterwards; it is not thread-safe, so samplings must not overlap.
 */
#include "diag/platform/ThreadSampler.h"

#include <windows.h>

#include <dbghelp.h>
#include <tlhelp32.h>

#include <cstring>

namespace qo::diag
{

namespace
{
constexpr int maxFrames = 40;
constexpr DWORD threadAccess = THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION;

std::string moduleName(DWORD64 address, DWORD64& base)
{
    HMODULE module = nullptr;
    // The lookup accepts any address inside a module, not just its start. The reference count
    // stays unchanged, so no FreeLibrary is owed for the handle.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &module))
        return {};

    // A module handle is its load address. It is stored before the name is fetched, so the base is
    // kept even when the name cannot be read.
    base = reinterpret_cast<DWORD64>(module);
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0)
        return {};
    const std::string full(path, length);
    const auto slash = full.find_last_of("\\/");
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

ThreadSampler::Frame symbolise(HANDLE process, DWORD64 address)
{
    ThreadSampler::Frame frame;
    frame.address = address;
    frame.module = moduleName(address, frame.moduleBase);

    // SYMBOL_INFO ends in a one-character name array, so the 255 extra bytes let the name run on
    // past the structure.
    alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + 255];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    std::memset(storage, 0, sizeof(storage));
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 255;
    DWORD64 displacement = 0;
    if (SymFromAddr(process, address, &displacement, symbol))
    {
        // The length is capped at what the buffer can hold: a reported 300 copies 255 characters.
        frame.symbol.assign(symbol->Name, symbol->NameLen < 255 ? symbol->NameLen : 255);
        frame.displacement = displacement;
    }
    return frame;
}

// The context is taken by value because StackWalk64 alters it while unwinding; the caller's
// registers stay as they were sampled.
std::vector<ThreadSampler::Frame> walk(HANDLE process, HANDLE thread, CONTEXT context)
{
    STACKFRAME64 frame{};
    frame.AddrPC.Offset = context.Rip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context.Rbp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context.Rsp;
    frame.AddrStack.Mode = AddrModeFlat;

    std::vector<ThreadSampler::Frame> frames;
    for (int i = 0; i < maxFrames; ++i)
    {
        // The first successful call yields the starting frame itself, so frame 0 is the
        // interrupted instruction. The walk ends on failure, at a zero address or after 40 frames.
        if (!StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, thread, &frame, &context, nullptr,
                         SymFunctionTableAccess64, SymGetModuleBase64, nullptr) ||
            frame.AddrPC.Offset == 0)
            break;
        frames.push_back(symbolise(process, frame.AddrPC.Offset));
    }
    return frames;
}

void addRegisters(ThreadSampler::Thread& thread, const CONTEXT& c)
{
    thread.registers = {{"rax", c.Rax}, {"rbx", c.Rbx}, {"rcx", c.Rcx},   {"rdx", c.Rdx}, {"rsi", c.Rsi},
                        {"rdi", c.Rdi}, {"rbp", c.Rbp}, {"rsp", c.Rsp},   {"r8", c.R8},   {"r9", c.R9},
                        {"r10", c.R10}, {"r11", c.R11}, {"r12", c.R12},   {"r13", c.R13}, {"r14", c.R14},
                        {"r15", c.R15}, {"rip", c.Rip}, {"efl", c.EFlags}};
}
} // namespace

ThreadSampler::~ThreadSampler() = default;

std::vector<ThreadSampler::Thread> ThreadSampler::sampleOtherThreads()
{
    HANDLE process = GetCurrentProcess();
    if (!ready)
    {
        // Deferred loading puts off reading a module's symbols until they are needed, which keeps
        // the setup short.
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
        SymInitialize(process, nullptr, TRUE);
        ready = true;
    }

    std::vector<Thread> threads;
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check in the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;

    const DWORD processId = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        // The calling thread must be skipped: once it suspended itself, it could not go on to
        // resume itself.
        if (entry.th32OwnerProcessID != processId || entry.th32ThreadID == self)
            continue;

        // A thread may have ended since the snapshot was taken; it is then left out.
        HANDLE handle = OpenThread(threadAccess, FALSE, entry.th32ThreadID);
        if (handle == nullptr)
            continue;

        // Suspended only while its registers are read: a thread stopped in the loader or the
        // heap would otherwise block the symbol handler that the walk below needs.
        CONTEXT context{};
        // The flags choose which register groups GetThreadContext fills in; the walk and the
        // register list need both the control and the integer group.
        context.ContextFlags = CONTEXT_FULL;
        bool haveContext = false;
        // Suspensions are counted and -1 means failure, so the resume undoes exactly this one and
        // a thread that was already suspended stays so.
        if (SuspendThread(handle) != static_cast<DWORD>(-1))
        {
            haveContext = GetThreadContext(handle, &context) != FALSE;
            ResumeThread(handle);
        }

        if (haveContext)
        {
            Thread thread;
            thread.id = entry.th32ThreadID;
            addRegisters(thread, context);
            thread.frames = walk(process, handle, context);
            threads.push_back(std::move(thread));
        }
        CloseHandle(handle);
    }
    CloseHandle(snapshot);
    return threads;
}

} // namespace qo::diag
