#pragma once

#include <fstream>
#include <map>
#include <string>

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace qo::test
{

// Which of a thread's context switches to count: a voluntary one ends a wait (the thread slept
// and something woke it), an involuntary one is the scheduler taking the processor from a thread
// that was running, which on a busy or virtual machine says more about the machine.
enum class Switches
{
    all,
    wakeUps
};

// How often a thread of this process has been switched in, as the kernel counts it, or -1 once
// it has ended.
inline long long contextSwitches(pid_t thread, Switches which = Switches::all)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    if (!status)
        return -1;
    long long total = 0;
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            (which == Switches::all && line.rfind("nonvoluntary_ctxt_switches:", 0) == 0))
            total += std::stoll(line.substr(line.find(':') + 1));
    return total;
}

// Every thread of this process with its context switches so far.
inline std::map<pid_t, long long> contextSwitchesByThread(Switches which = Switches::all)
{
    std::map<pid_t, long long> result;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
            {
                const auto thread = (pid_t)std::stol(entry->d_name);
                const auto switches = contextSwitches(thread, which);
                if (switches >= 0)
                    result[thread] = switches;
            }
        closedir(tasks);
    }
    return result;
}

// The switches between two counts, of the threads that did not exist at `before`: the threads
// something started in between. A thread that began after `start` counts from zero.
inline long long wakeUpsOfNewThreads(const std::map<pid_t, long long>& before,
                                     const std::map<pid_t, long long>& start,
                                     const std::map<pid_t, long long>& end)
{
    long long total = 0;
    for (const auto& [thread, switches] : end)
        if (before.count(thread) == 0)
        {
            const auto begun = start.find(thread);
            total += switches - (begun == start.end() ? 0 : begun->second);
        }
    return total;
}

// The threads new since `before` with their switches between `start` and `end`, one
// "name (id): count" line each, to show which thread keeps waking.
inline std::string describeNewThreads(const std::map<pid_t, long long>& before,
                                      const std::map<pid_t, long long>& start,
                                      const std::map<pid_t, long long>& end)
{
    std::string lines;
    for (const auto& [thread, switches] : end)
        if (before.count(thread) == 0)
        {
            std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
            std::string name;
            std::getline(comm, name);
            const auto begun = start.find(thread);
            lines += name + " (" + std::to_string(thread) +
                     "): " + std::to_string(switches - (begun == start.end() ? 0 : begun->second)) + "\n";
        }
    return lines;
}

inline pid_t currentThreadId()
{
    return (pid_t)syscall(SYS_gettid);
}

} // namespace qo::test
