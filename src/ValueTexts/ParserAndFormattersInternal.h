// What the files of the text formats share: the "n.a." text, bounded number scanning and printing, and the
// revision test. Not for use outside the ParserAndFormatters files.
#pragma once

#include "CapabilityFlags.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace Corvane::ParserAndFormattersDetail {

constexpr const char *kNotAvailable = "n.a.";

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Text scanning with the C library's "%d" and "%x" acceptance rules, but bounded: no read past the text and
// no overflow (a number beyond 32 bits reads as 2^32 - 1 whatever its sign, which callers reject or mask).
class Scanner {
public:
    explicit Scanner(std::string_view text) : _text(text) {}

    bool literal(char c)
    {
        if (_pos < _text.size() && _text[_pos] == c) {
            ++_pos;
            return true;
        }
        return false;
    }

    // Leading white space is skipped and not counted in `width`; a sign and a "0x" prefix are.
    bool number(unsigned base, std::size_t width, std::uint32_t &value)
    {
        while (_pos < _text.size() && isSpace(_text[_pos])) {
            ++_pos;
        }
        std::size_t end = _text.size();
        if (width != 0 && width < end - _pos) {
            end = _pos + width;
        }
        std::size_t p = _pos;
        bool negative = false;
        if (p < end && (_text[p] == '+' || _text[p] == '-')) {
            negative = _text[p] == '-';
            ++p;
        }
        if (base == 16 && p + 2 < end && _text[p] == '0' && (_text[p + 1] == 'x' || _text[p + 1] == 'X') &&
            digitValue(_text[p + 2], base) >= 0) {
            p += 2;
        }
        std::uint64_t magnitude = 0;
        bool overflow = false;
        const std::size_t first = p;
        while (p < end) {
            const int d = digitValue(_text[p], base);
            if (d < 0) {
                break;
            }
            magnitude = magnitude * base + static_cast<unsigned>(d);
            if (magnitude > std::numeric_limits<std::uint32_t>::max()) {
                magnitude = std::numeric_limits<std::uint32_t>::max();
                overflow = true;
            }
            ++p;
        }
        if (p == first) {
            return false;
        }
        _pos = p;
        const auto m = static_cast<std::uint32_t>(magnitude);
        value = negative && !overflow ? 0u - m : m;
        return true;
    }

    // Whether only white space is left (or nothing).
    bool onlySpaceLeft() const
    {
        for (std::size_t p = _pos; p < _text.size(); ++p) {
            if (!isSpace(_text[p])) {
                return false;
            }
        }
        return true;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    static int digitValue(char c, unsigned base)
    {
        const int d = hexDigit(c);
        return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
    }

    std::string_view _text;
    std::size_t _pos = 0;
};

// Reads up to `maxDigits` leading decimal digits of `text` from `pos`; `count` receives how many were read.
inline std::uint32_t readDigits(std::string_view text, std::size_t pos, std::size_t maxDigits, std::size_t &count)
{
    std::uint32_t value = 0;
    count = 0;
    while (pos < text.size() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
        ++pos;
        ++count;
    }
    return value;
}

// The C library's atoi, for texts of at most a few characters (no overflow possible there).
inline std::int64_t readAtoi(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\v' ||
                                 text[pos] == '\f' || text[pos] == '\r')) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::size_t count = 0;
    const std::int64_t value = readDigits(text, pos, 9, count);
    return negative ? -value : value;
}

template <typename... Args>
std::string printed(const char *format, Args... args)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n <= 0) {
        return {};
    }
    return std::string(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

inline bool protocolAtLeast28()
{
    return controllerHas(kShortSensorFirmwareVersionRevision);
}

} // namespace Corvane::ParserAndFormattersDetail
