#pragma once

#include <cstdint>
#include <string>

namespace qo::diag
{

// The operating-system services the log needs, with one implementation per platform.
class Platform
{
public:
    struct LocalTime
    {
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
    };

    // The brand's "diag" folder in the user's application-data folder, created where missing
    // (errors ignored); empty when the application-data folder is unknown.
    static std::string prepareDiagFolder(const std::string& brand);
    static std::string joinPath(const std::string& folder, const std::string& name);

    static unsigned long processId() noexcept;
    // The id the system's own tools show for the thread; stack sections use the same id.
    static unsigned long currentThreadId() noexcept;
    static LocalTime localTime() noexcept;
    // Milliseconds of a monotonic clock, to the system's tick (a few milliseconds).
    static uint64_t tickCountMs() noexcept;
};

} // namespace qo::diag
