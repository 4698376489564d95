#include "diag/platform/Platform.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qo::diag
{

namespace
{
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"))
        return home;
    if (const auto* entry = getpwuid(getuid()))
        return entry->pw_dir;
    return {};
}

bool isFolder(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The same folder JUCE calls the user application-data directory, so the log sits beside the
// presets and settings: JUCE 7 reads XDG_CONFIG_HOME only from ~/.config/user-dirs.dirs (never
// from the environment) and falls back to ~/.config.
std::string applicationDataFolder(const std::string& home)
{
    std::ifstream dirs(home + "/.config/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);)
    {
        line = trimmed(line);
        if (line.rfind("XDG_CONFIG_HOME", 0) != 0)
            continue;

        auto value = line.substr(line.find('=') == std::string::npos ? line.size() : line.find('=') + 1);
        for (auto at = value.find("$HOME"); at != std::string::npos; at = value.find("$HOME", at))
        {
            value.replace(at, 5, home);
            at += home.size();
        }
        value = trimmed(value);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (isFolder(value))
            return value;
    }
    return home + "/.config";
}
} // namespace

std::string Platform::prepareDiagFolder(const std::string& brand)
{
    const auto home = homeFolder();
    if (home.empty())
        return {};

    const auto appData = applicationDataFolder(home);
    const auto brandFolder = appData + "/" + brand;
    const auto folder = brandFolder + "/diag";
    mkdir(appData.c_str(), 0700);
    mkdir(brandFolder.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    return folder;
}

std::string Platform::joinPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

unsigned long Platform::processId() noexcept
{
    return (unsigned long)getpid();
}

unsigned long Platform::currentThreadId() noexcept
{
    return (unsigned long)gettid();
}

Platform::LocalTime Platform::localTime() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, (int)(now.tv_nsec / 1000000)};
}

uint64_t Platform::tickCountMs() noexcept
{
    // The coarse clock (the scheduler's tick, as Windows' tick count) is precise enough for
    // heartbeats counted in seconds and costs the audio thread no read of the time-stamp counter.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
}

} // namespace qo::diag
