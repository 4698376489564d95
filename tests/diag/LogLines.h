#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace qo::test
{

// The messages of a diagnostic log file, without the time and thread prefix.
inline std::vector<std::string> logMessages(const std::string& path)
{
    std::vector<std::string> messages;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        const auto prefixEnd = line.find("] ");
        messages.push_back(prefixEnd == std::string::npos ? line : line.substr(prefixEnd + 2));
    }
    return messages;
}

inline int countStartingWith(const std::vector<std::string>& messages, const std::string& start)
{
    int count = 0;
    for (const auto& message : messages)
        count += message.rfind(start, 0) == 0 ? 1 : 0;
    return count;
}

} // namespace qo::test
