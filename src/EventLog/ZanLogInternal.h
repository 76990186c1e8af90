// What the files of the event-log report share: the text of the report's first line and a few formatters.
// Not for use outside the ZanLog files.
#pragma once

#include <charconv>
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

// At least two digits, as "%02u" writes them; `out` has room for eleven characters.
inline char *appendTwoDigits(char *out, std::uint32_t value)
{
    if (value < 10) {
        *out++ = '0';
    }
    return std::to_chars(out, out + 10, value).ptr;
}

// Appends the local time as "%Y/%m/%d %H:%M:%S" (thread-safe), or "n.a." for a time the system cannot convert.
// The digits are written by hand, the same as strftime writes them: a log with calendar times has one per line.
inline void appendLocalTime(std::string &out, std::time_t seconds)
{
    std::tm parts{};
    if (localtime_r(&seconds, &parts) == nullptr) {
        out += "n.a.";
        return;
    }
    const long year = static_cast<long>(parts.tm_year) + 1900;
    if (year < 1000 || year > 9999) {
        char buffer[64];
        out.append(buffer, std::strftime(buffer, sizeof(buffer), "%Y/%m/%d %H:%M:%S", &parts));
        return;
    }
    char text[32];
    char *t = appendTwoDigits(text, static_cast<std::uint32_t>(year / 100));
    t = appendTwoDigits(t, static_cast<std::uint32_t>(year % 100));
    *t++ = '/';
    t = appendTwoDigits(t, static_cast<std::uint32_t>(parts.tm_mon + 1));
    *t++ = '/';
    t = appendTwoDigits(t, static_cast<std::uint32_t>(parts.tm_mday));
    *t++ = ' ';
    t = appendTwoDigits(t, static_cast<std::uint32_t>(parts.tm_hour));
    *t++ = ':';
    t = appendTwoDigits(t, static_cast<std::uint32_t>(parts.tm_min));
    *t++ = ':';
    t = appendTwoDigits(t, static_cast<std::uint32_t>(parts.tm_sec));
    out.append(text, t);
}

inline std::string formatLocalTime(std::time_t seconds)
{
    std::string text;
    appendLocalTime(text, seconds);
    return text;
}

inline std::int64_t systemSecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace Corvane::ZanLogDetail
