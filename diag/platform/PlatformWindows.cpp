/*
 * Answers the log's questions about folders, ids and time with direct Win32 calls, and keeps no
 * state between them.
 */
#include "diag/platform/Platform.h"

#include <windows.h>

namespace qo::diag
{

std::string Platform::prepareDiagFolder(const std::string& brand)
{
    char appData[260];
    const DWORD length = GetEnvironmentVariableA("APPDATA", appData, sizeof(appData));
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // required, so 260 or more means there is no usable path.
    if (length == 0 || length >= sizeof(appData))
        return {};

    const std::string brandFolder = std::string(appData, length) + "\\" + brand;
    const std::string folder = brandFolder + "\\diag";
    // The parent comes first because each call creates one level only; a folder that already
    // exists merely makes its call fail.
    CreateDirectoryA(brandFolder.c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string Platform::joinPath(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

unsigned long Platform::processId() noexcept
{
    return GetCurrentProcessId();
}

unsigned long Platform::currentThreadId() noexcept
{
    return GetCurrentThreadId();
}

Platform::LocalTime Platform::localTime() noexcept
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

uint64_t Platform::tickCountMs() noexcept
{
    // The 64-bit count does not wrap after about 49.7 days as the 32-bit one does.
    return GetTickCount64();
}

} // namespace qo::diag
