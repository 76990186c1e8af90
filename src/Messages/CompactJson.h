// Compact JSON text appended to a buffer: the same text as json::dump() with no indent, written without the
// library's writer (a character at a time through an output adapter), for replies written once per request
// or once per stream cycle.
#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <string>
#include <string_view>

namespace Corvane::CompactJson {

// A JSON string. Text that is not valid UTF-8 raises the library's type error 316.
void appendString(std::string &out, std::string_view text);

// A member name and its colon: names are fixed ASCII texts without quote or backslash.
inline void appendKey(std::string &out, std::string_view key)
{
    out += '"';
    out += key;
    out += "\":";
}

inline void appendBool(std::string &out, bool value)
{
    out += value ? "true" : "false";
}

template <typename Number>
void appendNumber(std::string &out, Number number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// Any value; floats and binary values are written by the library.
void appendValue(std::string &out, const nlohmann::json &value);

} // namespace Corvane::CompactJson
