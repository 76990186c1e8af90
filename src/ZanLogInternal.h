// What the files of the event-log report share: the text of the report's first line and a few formatters.
// Not for use outside the ZanLog files.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace Corvane::ZanLogDetail {

constexpr const char *kAuthPrefix = "Auth Code: ";

// Keeps the code and body of the report this process just wrote: a check of that file right after compares its
// bytes with the body instead of computing the same code again.
void rememberWrittenReport(std::string authCode, std::string body);

inline std::string toHexLower(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%x", value);
    return buffer;
}

// Thread-safe local time; the format is "%Y/%m/%d %H:%M:%S".
inline std::string formatLocalTime(std::time_t seconds)
{
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) {
        return "n.a.";
    }
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof(buffer), "%Y/%m/%d %H:%M:%S", &parts);
    return std::string(buffer, length);
}

inline std::int64_t systemSecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace Corvane::ZanLogDetail
