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

// A float as the library writes it: its shortest digits, "null" for NaN and the infinities.
void appendFloat(std::string &out, double number);

// Any value; binary values are written by the library.
void appendValue(std::string &out, const nlohmann::json &value);

// An array's elements in order, each appended as compact text by `writeElement(out, element)`.
template <class Writer>
void appendEach(std::string &out, const nlohmann::json &list, Writer &&writeElement)
{
    out += '[';
    bool first = true;
    for (const nlohmann::json &element : list) {
        if (!first) {
            out += ',';
        }
        first = false;
        writeElement(out, element);
    }
    out += ']';
}

// An object's members in order with one more member, `key`, whose value `writeMember(out)` appends as compact
// text, put in at its place among the names (replacing a member of that name).
template <class Writer>
void appendObjectWith(std::string &out, const nlohmann::json &object, std::string_view key, Writer &&writeMember)
{
    out += '{';
    bool first = true;
    bool added = false;
    const auto separate = [&] {
        if (!first) {
            out += ',';
        }
        first = false;
    };
    for (const auto &[name, value] : object.get_ref<const nlohmann::json::object_t &>()) {
        const std::string_view view(name);
        if (!added && view >= key) {
            separate();
            appendString(out, key);
            out += ':';
            writeMember(out);
            added = true;
        }
        if (view == key) {
            continue;
        }
        separate();
        appendString(out, view);
        out += ':';
        appendValue(out, value);
    }
    if (!added) {
        separate();
        appendString(out, key);
        out += ':';
        writeMember(out);
    }
    out += '}';
}

} // namespace Corvane::CompactJson
